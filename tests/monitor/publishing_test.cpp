/*
 * Tests the publishing step against a simulated product service on loopback. Pending monitoring
 * rows, planted through WorkerStation in place of a detection pass, go out in a product-list
 * request and are marked ind_notificado "S" once the service has taken them. Most tests go through
 * the worker's EnviaAtualizacoes, and one calls PublicaAlteracoesPendentes directly to read its
 * outcome. They then compare the requests the simulator recorded with the rows in the database.
 * The step reads from a snapshot, so tests that plant rows between runs call
 * AtualizaTransacaoPesquisa before the next one.
 */
#include "publish/publishing_step.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "monitor/thread_monitora_preco.h"
#include "support/loopback_http_server.h"
#include "vigilato/build_config.h"
#include "worker_fixture.h"
#include "worker_station.h"

namespace vigilato {
namespace {

using testing::kProductListPath;
using testing::MonitorRow;
using testing::SmallStation;
using testing::WorkerStation;

// The entries of the latest product-list request the simulator received.
nlohmann::json LastProductList(const AbastixSimulator& simulator) {
  const std::vector<RecordedRequest> requests = simulator.Record().Requests();
  // Searches from the newest request backwards and skips requests for other paths.
  for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
    if (it->path == kProductListPath) return nlohmann::json::parse(it->body);
  }
  // A null JSON value has size 0 and nothing to iterate, so a caller that expected entries fails
  // on its count or list comparison.
  return nlohmann::json();
}

// Sorts the barcodes so that tests don't depend on the order of the entries; the expected list
// must be sorted as well. Repeats are kept, so a product sent twice shows up.
std::vector<std::string> SentBarcodes(const nlohmann::json& list) {
  std::vector<std::string> barcodes;
  for (const auto& entry : list) barcodes.push_back(entry.at("codigoBarras").get<std::string>());
  std::sort(barcodes.begin(), barcodes.end());
  return barcodes;
}

const std::string kFuelAlcool = "9000009";  // "ÁLCOOL COMBUSTÍVEL", tank "ALCOOL HIDRATADO"

TEST(EnviaAtualizacoes, SendsPendingRowsAndMarksThemNotified) {
  WorkerStation station(SmallStation());
  const std::set<std::string> shop = station.Barcodes("where ind_combustivel = 'N'");
  const std::string first = *shop.begin();
  const std::string second = *std::next(shop.begin());
  const std::string published = *std::next(shop.begin(), 2);
  station.PutMonitorRow(first, "AX", "N", Money::FromCount(54900), "S");
  station.PutMonitorRow(second, "AX", "N", Money::FromCount(70000), "N");
  // Already published: this row must neither be sent nor have its price touched, which the last
  // line of the test checks.
  station.PutMonitorRow(published, "AX", "S", Money::FromCount(12345), "N");
  station.PutMonitorRow(kFuelAlcool, "AX", "N", Money::FromCount(41990), "N");

  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.EnviaAtualizacoes();

  EXPECT_EQ(station.Simulator().Record().RequestCount(kProductListPath), 1);
  const nlohmann::json list = LastProductList(station.Simulator());
  EXPECT_EQ(SentBarcodes(list), (std::vector<std::string>{first, second, kFuelAlcool}));  // sorted
  const auto latest = station.Simulator().Record().Latest(first);
  ASSERT_TRUE(latest.has_value());
  // The row's count of 54900 ten-thousandths goes out as the decimal number 5.49.
  EXPECT_DOUBLE_EQ(latest->product.valor, 5.49);
  EXPECT_EQ(latest->product.status, "ATIVO");
  EXPECT_EQ(latest->product.tokenIntegracao, "d3m0-t0k3n-1nt3gr4c40-0001");
  EXPECT_EQ(latest->product.codigoEmpresa, "1001");
  EXPECT_EQ(latest->product.identificadorExternoProduto, first);
  const auto alcool = station.Simulator().Record().Latest(kFuelAlcool);
  ASSERT_TRUE(alcool.has_value());
  EXPECT_EQ(alcool->product.descricaoProduto, "ÁLCOOL COMBUSTÍVEL");
  EXPECT_EQ(alcool->product.modalidadeProduto, "OUTRO") << "the item selection has no tank description";
  EXPECT_EQ(alcool->product.ncm, "22071090");

  const std::map<std::string, MonitorRow> rows = station.MonitorRows();
  for (const std::string& cod_barra : {first, second, kFuelAlcool, published}) {
    EXPECT_EQ(rows.at(cod_barra).ind_notificado, "S") << cod_barra;
  }
  EXPECT_EQ(rows.at(first).ind_item_novo, "S") << "publishing writes no other column";
  EXPECT_EQ(rows.at(published).valor, Money::FromCount(12345));
}

// What a run tells the operator: where it sends, what the service took, and what still waits, also when
// the service refuses the request.
TEST(EnviaAtualizacoes, TheOutcomeTellsTheServiceTheProductsTakenAndTheRowsStillPending) {
  WorkerStation station(SmallStation());
  // There is no worker here to prepare the step, so the test fills in the inputs and opens the
  // connection itself before the first call.
  PublishingInputs inputs;
  inputs.sending_kind = SendingKind::kItem;
  inputs.nom_host_trabalho = station.Settings().Values().HostClone;
  station.Dm().ConectaBD(station.Settings().Values().AliasOrv);

  // With no row planted yet, the outcome still has to name the service address, while both counts
  // are 0.
  PublishingOutcome nothing = PublicaAlteracoesPendentes(station.Dm(), inputs);
  EXPECT_EQ(nothing.service_address, station.Simulator().BaseUrl());
  EXPECT_EQ(nothing.pending_rows, 0u);
  EXPECT_EQ(nothing.products_accepted, 0u);

  const std::set<std::string> shop = station.Barcodes("where ind_combustivel = 'N'");
  // The counts below rest on this number: 28 pending rows make two full batches of ten and one of
  // eight.
  ASSERT_EQ(shop.size(), 28u);
  for (const std::string& cod_barra : shop)
    station.PutMonitorRow(cod_barra, "AX", "N", Money::FromCount(10000));
  // If rows of other applications were counted, the pending number below would be 29 instead of
  // 28.
  station.PutMonitorRow(kFuelAlcool, "OF", "N", Money::FromCount(10000));  // another application's
  station.Dm().AtualizaTransacaoPesquisa();

  SimFaults refusing;
  refusing.fixed_status = 500;
  station.Simulator().SetFaults(refusing);
  // Passed in by reference so that it can still be read after the call throws; a returned outcome
  // would be lost with the exception.
  PublishingOutcome refused;
  EXPECT_ANY_THROW(PublicaAlteracoesPendentes(station.Dm(), inputs, refused));
  EXPECT_EQ(refused.pending_rows, 28u) << "counted before the request";
  EXPECT_EQ(refused.products_accepted, 0u);

  station.Simulator().SetFaults({});
  struct Run {
    std::size_t products_accepted;
    std::size_t pending_after;
  };
  // Each run takes at most ten rows, and pending_rows is what is left after it: 28 - 10 = 18, 18 -
  // 10 = 8, 8 - 8 = 0. The snapshot is refreshed before each run, so the rows marked earlier are
  // out of the count.
  for (const Run expected : {Run{10, 18}, Run{10, 8}, Run{8, 0}}) {
    station.Dm().AtualizaTransacaoPesquisa();
    const PublishingOutcome run = PublicaAlteracoesPendentes(station.Dm(), inputs);
    EXPECT_EQ(run.products_accepted, expected.products_accepted);
    EXPECT_EQ(run.pending_rows, expected.pending_after);
  }
}

TEST(EnviaAtualizacoes, FuelKindsAlsoSendTheFuelSelectionWithItsTank) {
  WorkerStation station(SmallStation(kTipoEnvioCombustivel));
  station.PutMonitorRow(kFuelAlcool, "AX", "N", Money::FromCount(41990), "N");
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.EnviaAtualizacoes();
  const nlohmann::json list = LastProductList(station.Simulator());
  // One pending row gives two entries in the same request, first from the fuel selection and then
  // from the item selection. Their order matters to the checks below, which tell the two apart by
  // modalidadeProduto.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].at("modalidadeProduto"), "ETANOL") << "the fuel selection looks at the tank";
  EXPECT_EQ(list[1].at("modalidadeProduto"), "OUTRO");
  EXPECT_EQ(station.MonitorRows().at(kFuelAlcool).ind_notificado, "S");
}

TEST(EnviaAtualizacoes, NothingPendingMeansNoRequest) {
  for (const char* tipo : {kTipoEnvioCombustivel, kTipoEnvioItem, kTipoEnvioCombustivelEItem, "outro"}) {
    SCOPED_TRACE(tipo);
    // A new station for each kind, so the simulator's request count starts from 0 each time.
    WorkerStation station(SmallStation(tipo));
    station.PutMonitorRow(kFuelAlcool, "AX", "S", Money::FromCount(41990), "N");
    TThreadMonitoraPreco worker(station.Dm(), station.Settings());
    EXPECT_NO_THROW(worker.EnviaAtualizacoes());
    EXPECT_EQ(station.Simulator().Record().RequestCount(kProductListPath), 0);
  }
}

TEST(EnviaAtualizacoes, AFailedRequestMarksNothing) {
  WorkerStation station(SmallStation());
  const std::set<std::string> shop = station.Barcodes("where ind_combustivel = 'N'");
  for (const std::string& cod_barra : shop)
    station.PutMonitorRow(cod_barra, "AX", "N", Money::FromCount(10000));
  struct Case {
    const char* name;
    SimFaults faults;
    const char* message_start;
  };
  // Three answers that must count as failures: an error status, a body that is not JSON, and valid
  // JSON that is an object where a list is needed. In each case the request did reach the service,
  // yet no row may be marked.
  SimFaults status_500;
  status_500.fixed_status = 500;
  SimFaults broken;
  broken.broken_body = true;
  SimFaults object;
  object.object_body = true;
  const Case cases[] = {
      {"status 500", status_500, "Falha de comunicação com o Serviço! "},
      {"broken body", broken, "Resposta do Serviço não é um JSON válido: "},
      {"object instead of a list", object, "Resposta do Serviço não é uma lista JSON"},
  };
  // The same worker runs all cases, so a failed run must also leave it able to send again;
  // otherwise the next case would not reach its own message.
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    station.Simulator().SetFaults(c.faults);
    try {
      worker.EnviaAtualizacoes();
      ADD_FAILURE() << "no error raised";
    } catch (const std::exception& error) {
      // Searching backwards from position 0 can match only at the start, so this checks the
      // beginning of the message and leaves the detail after it free.
      EXPECT_EQ(std::string(error.what()).rfind(c.message_start, 0), 0u) << error.what();
    }
    for (const auto& [cod_barra, row] : station.MonitorRows())
      EXPECT_EQ(row.ind_notificado, "N") << cod_barra;
  }
}

TEST(EnviaAtualizacoes, AnUnreachableServiceMarksNothing) {
  WorkerStation station(SmallStation());
  const std::string cod_barra = *station.Barcodes("where ind_combustivel = 'N'").begin();
  station.PutMonitorRow(cod_barra, "AX", "N", Money::FromCount(10000));
  // The failure now comes from the connection itself, before any answer, unlike the faults in the
  // test above.
  station.Simulator().Stop();  // nothing listens at its address any more
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  EXPECT_ANY_THROW(worker.EnviaAtualizacoes());
  EXPECT_EQ(station.MonitorRows().at(cod_barra).ind_notificado, "N");
}

TEST(EnviaAtualizacoes, RowsOfAnotherApplicationAreNeitherSentNorMarked) {
  WorkerStation station(SmallStation(kTipoEnvioCombustivelEItem));
  const std::set<std::string> shop = station.Barcodes("where ind_combustivel = 'N'");
  // More pending rows of the other application than a batch holds, so they would crowd out ours.
  for (const std::string& cod_barra : shop)
    station.PutMonitorRow(cod_barra, "OF", "N", Money::FromCount(10000));
  station.PutMonitorRow(kFuelAlcool, "OF", "N", Money::FromCount(10000));
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.EnviaAtualizacoes();
  EXPECT_EQ(station.Simulator().Record().RequestCount(kProductListPath), 0);

  // The last barcode in order: a batch filled in barcode order without regard to the application
  // would be full of the other application's rows before it got here.
  const std::string ours = *shop.rbegin();
  // The same barcode now has a pending row under each application. Marking by barcode alone would
  // also set the "OF" row to "S", which the loop at the end would catch.
  station.PutMonitorRow(ours, "AX", "N", Money::FromCount(20000));
  station.Dm().AtualizaTransacaoPesquisa();  // a fresh snapshot, as the next detection pass takes
  worker.EnviaAtualizacoes();
  EXPECT_EQ(SentBarcodes(LastProductList(station.Simulator())), std::vector<std::string>{ours});
  EXPECT_EQ(station.MonitorRows("AX").at(ours).ind_notificado, "S");
  for (const auto& [cod_barra, row] : station.MonitorRows("OF"))
    EXPECT_EQ(row.ind_notificado, "N") << cod_barra;
}

TEST(EnviaAtualizacoes, OneRunSendsAndMarksABatchOfTen) {
  WorkerStation station(SmallStation());
  const std::set<std::string> shop = station.Barcodes("where ind_combustivel = 'N'");
  for (const std::string& cod_barra : shop)
    station.PutMonitorRow(cod_barra, "AX", "N", Money::FromCount(10000));
  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.EnviaAtualizacoes();
  EXPECT_EQ(LastProductList(station.Simulator()).size(), 10u);
  // The number of marks must equal the number of entries sent: 10 of the 28 rows, with 18 left
  // pending.
  int notified = 0;
  for (const auto& [cod_barra, row] : station.MonitorRows()) notified += row.ind_notificado == "S" ? 1 : 0;
  EXPECT_EQ(notified, 10);
}

// The marks of one request are committed together; a mark the database refuses ends the step with its
// error, and the rows marked before it stay marked while it and the rows after it stay pending, so they
// go out again and no row the service has taken is sent twice.
TEST(EnviaAtualizacoes, ARefusedMarkKeepsTheMarksBeforeItAndLeavesTheRestPending) {
  WorkerStation station(SmallStation());
  const std::set<std::string> shop = station.Barcodes("where ind_combustivel = 'N'");
  for (const std::string& cod_barra : shop)
    station.PutMonitorRow(cod_barra, "AX", "N", Money::FromCount(10000));
  // The fifth mark is refused, whichever row it is.
  station.Exec("CREATE GENERATOR G_MARCAS");
  station.Exec("CREATE EXCEPTION E_MARCA 'marca recusada'");
  // The generator counts the marks, and Firebird doesn't take a generator's value back on
  // rollback. The value 5 therefore comes up once: when the refused row is tried again the count
  // is already past it and the mark goes through.
  station.Exec(
      "CREATE TRIGGER T_MARCA FOR TAB_MONITORAMENTO_PRECO BEFORE UPDATE AS BEGIN "
      "IF (NEW.IND_NOTIFICADO = 'S' AND GEN_ID(G_MARCAS, 1) = 5) THEN EXCEPTION E_MARCA; END");

  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  try {
    worker.EnviaAtualizacoes();
    ADD_FAILURE() << "no error raised";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("marca recusada"), std::string::npos) << error.what();
  }
  const nlohmann::json first = LastProductList(station.Simulator());
  ASSERT_EQ(first.size(), 10u);
  std::map<std::string, MonitorRow> rows = station.MonitorRows();
  std::set<std::string> marked_first;
  for (std::size_t i = 0; i < first.size(); ++i) {
    const std::string cod_barra = first[i].at("codigoBarras").get<std::string>();
    // Rows are marked in the order of the request's entries. Entries 0 to 3 get marks 1 to 4,
    // entry 4 meets the exception, and entries 5 to 9 are not reached, although the service took
    // all ten.
    EXPECT_EQ(rows.at(cod_barra).ind_notificado, i < 4 ? "S" : "N") << "entry " << i;
    if (i < 4) marked_first.insert(cod_barra);
  }

  // The next runs send what is left, the refused row among it, and never a row already marked.
  station.Dm().RecuperaAposFalha(false);  // as the cycle does after a failed step
  // Of 28 rows, 24 are still pending, which takes three runs of 10, 10 and 4. The remaining runs
  // must find nothing to send.
  for (int run = 0; run < 5; ++run) worker.EnviaAtualizacoes();
  std::map<std::string, int> times_sent;
  for (const RecordedRequest& request : station.Simulator().Record().Requests()) {
    for (const auto& entry : nlohmann::json::parse(request.body))
      ++times_sent[entry.at("codigoBarras").get<std::string>()];
  }
  for (const auto& [cod_barra, row] : station.MonitorRows()) EXPECT_EQ(row.ind_notificado, "S") << cod_barra;
  // Only the four rows marked in the first run must have gone out exactly once. The refused row
  // and the five after it are sent again, because their marks were never stored.
  for (const std::string& cod_barra : marked_first) EXPECT_EQ(times_sent[cod_barra], 1) << cod_barra;
}

// The three host parameters that say where the request goes are this host's own. This host has none
// of them, so the request goes to the service's production host (reached here on loopback); another
// host has all three, pointing at an address where nothing listens. Read without the host, they would
// send the request there, whichever host's rows the database gives first.
TEST(EnviaAtualizacoes, ReadsThisHostsParametersOnly) {
  WorkerStation station(SmallStation());
  const std::string cod_barra = *station.Barcodes("where ind_combustivel = 'N'").begin();
  station.PutMonitorRow(cod_barra, "AX", "N", Money::FromCount(54900));
  // Removes the three parameters for every host, so the rows inserted next for 'OUTRO' are the
  // only ones a look-up without the host could find.
  station.Exec("delete from tab_parametro_host where cod_parametro in (20007, 20008, 20011)");
  const std::map<int, std::string> other_host = {
      {20007, "H"},
      {20008, "http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort())},
      {20011, "Outros"}};
  for (const auto& [code, value] : other_host) {
    station.Exec("insert into tab_parametro_host (cod_parametro, nom_host, val_parametro) values (" +
                 std::to_string(code) + ", 'OUTRO', '" + value + "')");
  }

  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  const std::string production = build_config::kAbastixProductionUrl;
  // Cuts off the scheme. What is left must be a bare host name, because a port is appended to it
  // below.
  const std::string production_host = production.substr(production.find("://") + 3);
  // Leads connections meant for port 80 of the production host to the simulator's port on
  // loopback. The step still works with the production address, but the request stays on this
  // machine, where it can be counted.
  worker.SetHttpTransferSettings(HttpTransferSettings{
      5, {production_host + ":80:127.0.0.1:" + std::to_string(station.Simulator().Port())}});
  worker.EnviaAtualizacoes();
  EXPECT_EQ(station.Simulator().Record().RequestCount(kProductListPath), 1);
  EXPECT_EQ(station.MonitorRows().at(cod_barra).ind_notificado, "S");
}

// A row whose price changes while its old value is on the way to the service must not be marked as
// sent: it stays pending with the new price and goes out in the next run.
TEST(EnviaAtualizacoes, ARowChangedWhileItsRequestIsOnTheWayStaysPendingWithItsNewPrice) {
  WorkerStation station(SmallStation());
  const std::string cod_barra = *station.Barcodes("where ind_combustivel = 'N'").begin();
  // The two prices are 5.4321 and 5.4322, one count apart, so even the smallest difference Money
  // can hold must keep the row from being marked.
  const Money p1 = Money::FromCount(54321);
  const Money p2 = Money::FromCount(54322);
  station.PutMonitorRow(cod_barra, "AX", "N", p1);
  SimFaults slow;
  slow.delay_ms = 3000;  // the window in which the row changes; the answer is a normal one
  station.Simulator().SetFaults(slow);

  TThreadMonitoraPreco worker(station.Dm(), station.Settings());
  worker.DMConectar();
  // The call blocks until the slow answer arrives, so it runs on a second thread while this one
  // changes the row.
  auto run = std::async(std::launch::async, [&] { worker.EnviaAtualizacoes(); });
  // Once the simulator has recorded the request, the old price has already been sent. Changing the
  // row earlier could let the new price into the request, and the test would prove nothing.
  ASSERT_TRUE(
      testing::Eventually([&] { return station.Simulator().Record().RequestCount(kProductListPath) == 1; }));
  station.PutMonitorRow(cod_barra, "AX", "N", p2);
  // Waits for the run and rethrows any error from it. It also ends the other thread's use of the
  // worker before this thread calls it again.
  run.get();

  ASSERT_TRUE(station.Simulator().Record().Latest(cod_barra).has_value());
  EXPECT_DOUBLE_EQ(station.Simulator().Record().Latest(cod_barra)->product.valor, 5.4321);
  MonitorRow row = station.MonitorRows().at(cod_barra);
  // The service accepted the request, but for a price the row no longer holds. An "S" here would
  // mean the new price is never sent.
  EXPECT_EQ(row.ind_notificado, "N");
  EXPECT_EQ(row.valor, p2);

  station.Simulator().SetFaults({});
  // Takes a new snapshot so that the second run reads the changed price.
  station.Dm().AtualizaTransacaoPesquisa();
  worker.EnviaAtualizacoes();
  EXPECT_DOUBLE_EQ(station.Simulator().Record().Latest(cod_barra)->product.valor, 5.4322);
  row = station.MonitorRows().at(cod_barra);
  EXPECT_EQ(row.ind_notificado, "S");
  EXPECT_EQ(row.valor, p2);
}

}  // namespace
}  // namespace vigilato
