#!/usr/bin/env python3
"""The simulator's status page in headless Chromium: after two product lists are posted, the rendered
page shows both products with their prices, and text from requests stays text. Told which token and
company code to expect, it shows the token masked and whether each list matched.

usage: sim_page_test.py ABASTIX_SIM_PROGRAM [--screenshot FILE.png]
Exits 77 (skipped) when Chromium is not installed."""

import json
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

SKIPPED = 77
PRODUCT_LIST_PATH = "/api/v1/integracao/produto/lista"
STATION_HEADERS = {
    "Content-Type": "application/json",
    "Content-Encoding": "utf-8",
    "User-Agent": "Mozilla/3.0 (compatible;Indy Library)",
    "Cache-Control": "no-cache",
}


TOKEN = "TOKEN-SECRET-1234"
COMPANY = "77"


def product(barcode, description, modality, price, company=COMPANY):
    return {"descricaoProduto": description, "ncm": "27101259", "tokenIntegracao": TOKEN,
            "codigoBarras": barcode, "status": "ATIVO", "modalidadeProduto": modality,
            "identificadorExternoProduto": barcode, "codigoEmpresa": company, "valor": price}


def post_products(base_url, products, expected_status=200):
    body = json.dumps(products, ensure_ascii=False).encode("utf-8")
    request = urllib.request.Request(base_url + PRODUCT_LIST_PATH, data=body, headers=STATION_HEADERS)
    try:
        with urllib.request.urlopen(request, timeout=30) as reply:
            status = reply.status
    except urllib.error.HTTPError as error:
        status = error.code
    if status != expected_status:
        raise RuntimeError("product list answered %d, not %d" % (status, expected_status))


def start_simulator(program):
    simulator = subprocess.Popen([program, "--port", "0", "--expect-token", TOKEN,
                                  "--expect-company", COMPANY], stdout=subprocess.PIPE, text=True)
    line = simulator.stdout.readline()
    match = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
    if not match:
        simulator.kill()
        raise RuntimeError("abastix-sim did not print its address: %r" % line)
    return simulator, "http://127.0.0.1:%s" % match.group(1)


def chromium(browser, profile, url, *extra):
    command = [browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile, "--virtual-time-budget=3000", *extra, url]
    return subprocess.run(command, capture_output=True, text=True, timeout=120)


def main():
    program = sys.argv[1]
    screenshot = sys.argv[sys.argv.index("--screenshot") + 1] if "--screenshot" in sys.argv else None
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        print("SKIPPED: Chromium is not installed (apt-get install --no-install-recommends chromium)")
        return SKIPPED

    simulator, base_url = start_simulator(program)
    try:
        post_products(base_url, [product("7891000100011", "GASOLINA COMUM", "GASOLINA", 5.49)])
        post_products(base_url, [product("7891000100028", "ÓLEO DIESEL S10", "DIESEL_ADITIVADA", 6.199),
                                 product("7891000100035", "<b>ÁGUA</b> MINERAL", "OUTRO", 3)])
        post_products(base_url, [product("7891000100042", "ETANOL RECUSADO", "ETANOL", 4.19, "<i>78</i>")], 403)
        with tempfile.TemporaryDirectory(prefix="sim-page-") as profile:
            dom = chromium(browser, profile, base_url + "/", "--dump-dom").stdout
            if screenshot:
                chromium(browser, profile, base_url + "/", "--screenshot=" + screenshot,
                         "--window-size=1280,640", "--hide-scrollbars")
    finally:
        simulator.terminate()
        simulator.wait(timeout=30)

    expected = ["GASOLINA COMUM", "R$ 5,49", "ÓLEO DIESEL S10", "R$ 6,199", "Diesel aditivada", "R$ 3,00",
                "7891000100028", "&lt;b&gt;ÁGUA&lt;/b&gt; MINERAL", "ao vivo",
                "****1234", "Aceita: token confere, empresa confere",
                "Recusada (403): token confere, empresa não confere", "&lt;i&gt;78&lt;/i&gt;", base_url]
    missing = [text for text in expected if text not in dom]
    # Text from a request must never become markup on the page.
    injected = "<b>ÁGUA</b>" in dom or "<i>78</i>" in dom
    if TOKEN in dom:
        print("rendered page:\n" + dom)
        print("FAILED: the page shows the token whole")
        return 1
    if "ETANOL RECUSADO" in dom.split('id="credential-rows"')[0]:
        print("rendered page:\n" + dom)
        print("FAILED: the refused list's product is shown as received")
        return 1
    if missing or injected:
        print("rendered page:\n" + dom)
        if missing:
            print("FAILED: the page does not show %s" % ", ".join(repr(text) for text in missing))
        if injected:
            print("FAILED: text from a request became markup")
        return 1
    print("the page shows both product lists' prices")
    return 0


if __name__ == "__main__":
    sys.exit(main())
