/*
 * Holds the whole status page, markup, styles and script, as one constant text. In the browser,
 * refresh fetches /sim/state and hands the JSON to render, which rebuilds both tables and the
 * counters. The next fetch is scheduled one second after the last has ended, well or badly, so
 * fetches never overlap, and after a failure the old rows stay while the indicator shows the lost
 * connection. Ages are reckoned from the `now` in the state, not from the browser's clock. The
 * script's member names must match those of the state, including the names SimFaultsToJson writes.
 */
#include "sim_page.h"

namespace vigilato {
namespace {

// Everything the page shows comes from requests, so it is put into the document as text nodes only,
// never as markup.
constexpr std::string_view kPage = R"PAGE(<!DOCTYPE html>
<html lang="pt-BR">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Abastix · Simulador do serviço de preços</title>
<style>
  :root {
    --bg: #f3f5f8; --card: #ffffff; --ink: #1d2733; --muted: #6a7785; --line: #e3e8ee;
    --accent: #0f6bdc; --up: #c62828; --down: #2e7d32; --fresh: #fff6d6;
  }
  * { box-sizing: border-box; }
  body { margin: 0; font-family: "Segoe UI", "Noto Sans", "DejaVu Sans", Arial, sans-serif;
         background: var(--bg); color: var(--ink); }
  header { background: linear-gradient(90deg, #0b4fa8, #0f6bdc); color: #fff; padding: 18px 32px;
           display: flex; align-items: center; justify-content: space-between; flex-wrap: wrap; gap: 12px; }
  header h1 { margin: 0; font-size: 22px; font-weight: 600; letter-spacing: .2px; }
  header .sub { font-size: 13px; opacity: .85; margin-top: 3px; }
  .live { display: inline-flex; align-items: center; gap: 8px; font-size: 14px;
          background: rgba(255,255,255,.14); padding: 6px 12px; border-radius: 999px; }
  .dot { width: 10px; height: 10px; border-radius: 50%; background: #9e9e9e; }
  .live.on .dot { background: #4caf50; box-shadow: 0 0 0 3px rgba(76,175,80,.35); }
  .live.off .dot { background: #ff7043; }
  main { max-width: 1180px; margin: 24px auto; padding: 0 24px; }
  .cards { display: grid; grid-template-columns: repeat(auto-fit, minmax(180px, 1fr)); gap: 16px;
           margin-bottom: 20px; }
  .card { background: var(--card); border-radius: 10px; padding: 14px 18px;
          box-shadow: 0 1px 3px rgba(16,24,40,.08); }
  .card .label { color: var(--muted); font-size: 13px; }
  .card .value { font-size: 26px; font-weight: 600; margin-top: 4px; }
  .card.warn .value { color: var(--up); }
  .faults { display: none; background: #fdecea; color: #8a1c1c; border-radius: 10px; padding: 10px 16px;
            margin-bottom: 16px; font-size: 14px; }
  .faults.shown { display: block; }
  table { width: 100%; border-collapse: collapse; background: var(--card); border-radius: 10px;
          overflow: hidden; box-shadow: 0 1px 3px rgba(16,24,40,.08); }
  th { text-align: left; font-size: 12px; text-transform: uppercase; letter-spacing: .6px;
       color: var(--muted); background: #f8fafc; padding: 12px 16px; border-bottom: 1px solid var(--line); }
  td { padding: 12px 16px; border-bottom: 1px solid var(--line); font-size: 15px; vertical-align: middle; }
  tr:last-child td { border-bottom: none; }
  tr.fresh td { background: var(--fresh); transition: background 1s; }
  td.desc { font-weight: 600; }
  td.code { font-family: "DejaVu Sans Mono", Consolas, monospace; color: #3b4754; font-size: 14px; }
  th.num, td.price { text-align: right; white-space: nowrap; }
  td.price { font-size: 19px; font-weight: 700; font-variant-numeric: tabular-nums; }
  .move { font-size: 12px; font-weight: 600; margin-left: 6px; }
  .move.up { color: var(--up); } .move.down { color: var(--down); }
  .was { display: block; font-size: 12px; font-weight: 400; color: var(--muted); }
  td.when { color: var(--muted); font-size: 13px; white-space: nowrap; }
  td.when .ago { display: block; font-size: 12px; }
  .badge { display: inline-block; padding: 3px 10px; border-radius: 999px; font-size: 12px; font-weight: 600;
           background: #eceff1; color: #455a64; white-space: nowrap; }
  .badge.DIESEL { background: #fff3cd; color: #7a5b00; }
  .badge.GASOLINA { background: #fde2e1; color: #9b1c1c; }
  .badge.ETANOL { background: #def5e3; color: #1e6b34; }
  .empty { text-align: center; color: var(--muted); padding: 40px 16px; font-size: 15px; }
  h2 { font-size: 17px; margin: 28px 0 10px; }
  .check { color: var(--muted); font-size: 14px; margin: 0 0 12px; }
  .check b { color: var(--ink); }
  .ok { color: var(--down); font-weight: 600; } .bad { color: var(--up); font-weight: 600; }
  .howto { background: var(--card); border-radius: 10px; padding: 12px 18px; font-size: 14px; line-height: 1.5;
           box-shadow: 0 1px 3px rgba(16,24,40,.08); margin-top: 16px; }
  .howto code { font-family: "DejaVu Sans Mono", Consolas, monospace; background: #eef2f6; padding: 1px 5px;
                border-radius: 4px; }
  footer { color: var(--muted); font-size: 12px; text-align: center; margin: 18px 0 30px; }
</style>
</head>
<body>
<header>
  <div>
    <h1>Abastix · Simulador do serviço de preços</h1>
    <div class="sub">Último preço recebido de cada produto</div>
  </div>
  <div id="live" class="live"><span class="dot"></span><span id="live-text">conectando…</span></div>
</header>
<main>
  <div class="cards">
    <div class="card"><div class="label">Produtos</div><div class="value" id="count-products">0</div></div>
    <div class="card"><div class="label">Listas de produtos recebidas</div>
      <div class="value" id="count-lists">0</div></div>
    <div class="card" id="failures-card"><div class="label">Respostas com falha</div>
      <div class="value" id="count-failures">0</div></div>
    <div class="card" id="refused-card"><div class="label">Recusadas por token ou empresa</div>
      <div class="value" id="count-refused">0</div></div>
    <div class="card"><div class="label">Atualizado às</div><div class="value" id="updated">—</div></div>
  </div>
  <div class="faults" id="faults"></div>
  <table>
    <thead>
      <tr><th>Produto</th><th>Código de barras</th><th>Modalidade</th><th class="num">Preço</th>
          <th>Recebido em</th></tr>
    </thead>
    <tbody id="rows"><tr><td class="empty" colspan="5">Nenhum preço recebido ainda.</td></tr></tbody>
  </table>
  <h2>Token e código da empresa recebidos</h2>
  <p class="check">Esperados: token <b id="expected-token">—</b>, código da empresa <b id="expected-company">—</b></p>
  <table>
    <thead>
      <tr><th>Recebido em</th><th>Token</th><th>Código da empresa</th><th>Resultado</th></tr>
    </thead>
    <tbody id="credential-rows"><tr><td class="empty" colspan="4">Nenhuma lista de produtos recebida ainda.</td></tr>
    </tbody>
  </table>
  <div class="howto">
    <b>Apontar uma estação para o simulador:</b> anote o valor atual do parâmetro de host <code>20011</code>,
    defina <code>20011</code> como <code>Outros</code> (exatamente assim) e <code>20008</code> como o endereço do
    simulador, sem "/" no final (por exemplo <code id="howto-address">http://127.0.0.1:PORTA</code>).
    <b>Voltar ao serviço real:</b> restaure <code>20011</code> ao valor anterior (por exemplo vazio).
  </div>
  <footer>A página se atualiza a cada segundo.</footer>
</main>
<script>
"use strict";
const PRODUCT_LIST_PATH = "/api/v1/integracao/produto/lista";
const FRESH_MS = 5000;

function formatPrice(value) {
  if (typeof value !== "number" || !isFinite(value)) return "—";
  const [whole, fraction] = Math.abs(value).toFixed(6).split(".");
  let decimals = fraction.replace(/0+$/, "");
  if (decimals.length < 2) decimals = decimals.padEnd(2, "0");
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  return (value < 0 ? "-" : "") + "R$ " + grouped + "," + decimals;
}

function modalityLabel(modality) {
  if (!modality) return "—";
  const words = modality.toLowerCase().split("_").join(" ");
  return words.charAt(0).toUpperCase() + words.slice(1);
}

function two(n) { return String(n).padStart(2, "0"); }

function formatWhen(iso, now) {
  const when = new Date(iso);
  if (isNaN(when)) return { time: "—", ago: "" };
  const time = two(when.getHours()) + ":" + two(when.getMinutes()) + ":" + two(when.getSeconds());
  const sameDay = when.toDateString() === now.toDateString();
  const label = sameDay ? time : two(when.getDate()) + "/" + two(when.getMonth() + 1) + " " + time;
  const seconds = Math.max(0, Math.round((now - when) / 1000));
  let ago;
  if (seconds < 60) ago = "há " + seconds + " s";
  else if (seconds < 3600) ago = "há " + Math.floor(seconds / 60) + " min";
  else ago = "há " + Math.floor(seconds / 3600) + " h";
  return { time: label, ago: ago };
}

function cell(className, text) {
  const td = document.createElement("td");
  if (className) td.className = className;
  if (text !== undefined) td.textContent = text;
  return td;
}

function priceCell(product) {
  const td = cell("price", formatPrice(product.valor));
  const before = product.previousValor;
  if (typeof before === "number" && before !== product.valor) {
    const move = document.createElement("span");
    move.className = "move " + (product.valor > before ? "up" : "down");
    move.textContent = product.valor > before ? "▲" : "▼";
    td.appendChild(move);
    const was = document.createElement("span");
    was.className = "was";
    was.textContent = "antes " + formatPrice(before);
    td.appendChild(was);
  }
  return td;
}

function productRow(product, serverNow) {
  const tr = document.createElement("tr");
  const received = new Date(product.receivedAt);
  if (serverNow - received < FRESH_MS) tr.className = "fresh";
  tr.appendChild(cell("desc", product.descricaoProduto || "(sem descrição)"));
  tr.appendChild(cell("code", product.codigoBarras || product.identificadorExternoProduto));
  const modality = cell("modality");
  const badge = document.createElement("span");
  badge.className = "badge " + String(product.modalidadeProduto || "").split("_")[0];
  badge.textContent = modalityLabel(product.modalidadeProduto);
  modality.appendChild(badge);
  tr.appendChild(modality);
  tr.appendChild(priceCell(product));
  const when = formatWhen(product.receivedAt, serverNow);
  const whenCell = cell("when", when.time);
  const ago = document.createElement("span");
  ago.className = "ago";
  ago.textContent = when.ago;
  whenCell.appendChild(ago);
  tr.appendChild(whenCell);
  return tr;
}

function sum(counts) { return Object.values(counts || {}).reduce((a, b) => a + b, 0); }

function describeFaults(faults) {
  if (!faults) return "";
  const parts = [];
  if (faults.fixedStatus) parts.push("status " + faults.fixedStatus);
  if (faults.failureShare > 0) parts.push(Math.round(faults.failureShare * 100) + "% com status " + faults.failureStatus);
  if (faults.delayMs > 0) parts.push("atraso de " + faults.delayMs + " ms");
  if (faults.brokenBody) parts.push("corpo inválido");
  if (faults.objectBody) parts.push("objeto em vez de lista");
  if (faults.largeBodyBytes > 0) parts.push("corpo grande");
  if (faults.cutBody) parts.push("conexão cortada no corpo");
  return parts.length ? "Falhas simuladas ativas: " + parts.join(", ") + "." : "";
}

function matchText(matched) {
  if (matched === true) return "confere";
  if (matched === false) return "não confere";
  return "não verificado";
}

function credentialRow(seen, serverNow) {
  const tr = document.createElement("tr");
  const when = formatWhen(seen.receivedAt, serverNow);
  tr.appendChild(cell("when", when.time));
  tr.appendChild(cell("code", seen.token || "(nenhum)"));
  tr.appendChild(cell("code", seen.codigoEmpresa || "(nenhum)"));
  const parts = ["token " + matchText(seen.tokenMatched), "empresa " + matchText(seen.companyMatched)];
  const result = cell(seen.refused ? "bad" : "ok",
                      (seen.refused ? "Recusada (" + seen.answeredStatus + "): " : "Aceita: ") + parts.join(", "));
  tr.appendChild(result);
  return tr;
}

function renderCredentials(state, serverNow) {
  const expected = state.expected || {};
  document.getElementById("expected-token").textContent = expected.token || "qualquer um";
  document.getElementById("expected-company").textContent = expected.codigoEmpresa || "qualquer um";
  const rows = document.getElementById("credential-rows");
  const fragment = document.createDocumentFragment();
  const seenList = state.credentials || [];
  if (seenList.length === 0) {
    const tr = document.createElement("tr");
    const td = cell("empty", "Nenhuma lista de produtos recebida ainda.");
    td.colSpan = 4;
    tr.appendChild(td);
    fragment.appendChild(tr);
  }
  for (const seen of seenList) fragment.appendChild(credentialRow(seen, serverNow));
  rows.replaceChildren(fragment);
  const refused = state.refusedCount || 0;
  document.getElementById("count-refused").textContent = refused;
  document.getElementById("refused-card").className = refused > 0 ? "card warn" : "card";
  document.getElementById("howto-address").textContent = window.location.origin;
}

function render(state) {
  const serverNow = new Date(state.now);
  const products = (state.products || []).slice().sort((a, b) =>
      String(a.descricaoProduto).localeCompare(String(b.descricaoProduto), "pt-BR"));
  const rows = document.getElementById("rows");
  const fragment = document.createDocumentFragment();
  if (products.length === 0) {
    const tr = document.createElement("tr");
    const td = cell("empty", "Nenhum preço recebido ainda.");
    td.colSpan = 5;
    tr.appendChild(td);
    fragment.appendChild(tr);
  }
  for (const product of products) fragment.appendChild(productRow(product, serverNow));
  rows.replaceChildren(fragment);
  document.getElementById("count-products").textContent = products.length;
  document.getElementById("count-lists").textContent = (state.requestCounts || {})[PRODUCT_LIST_PATH] || 0;
  const failures = sum(state.failureCounts);
  document.getElementById("count-failures").textContent = failures;
  document.getElementById("failures-card").className = failures > 0 ? "card warn" : "card";
  document.getElementById("updated").textContent = formatWhen(state.now, serverNow).time;
  const faultText = describeFaults(state.faults);
  const faults = document.getElementById("faults");
  faults.textContent = faultText;
  faults.className = faultText ? "faults shown" : "faults";
  renderCredentials(state, serverNow);
}

function setLive(on) {
  document.getElementById("live").className = "live " + (on ? "on" : "off");
  document.getElementById("live-text").textContent = on ? "ao vivo" : "sem conexão com o simulador";
}

async function refresh() {
  try {
    const response = await fetch("/sim/state", { cache: "no-store" });
    if (!response.ok) throw new Error("status " + response.status);
    render(await response.json());
    setLive(true);
  } catch (error) {
    setLive(false);
  } finally {
    setTimeout(refresh, 1000);
  }
}

refresh();
</script>
</body>
</html>
)PAGE";

}  // namespace

std::string_view StatusPageHtml() { return kPage; }

}  // namespace vigilato
