// The station's price-service client against the simulator, reached as the demo reaches it: the
// customisation "Outros" with the simulator's address. Both sides are real, so this shows that the
// simulator reads what the client sends and that the client reads what the simulator answers,
// compressed replies and injected faults included.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "abastix_simulator.h"
#include "publish/abastix_client.h"
#include "publish/abastix_error.h"
#include "sim_replies.h"
#include "support/sim_faults_builder.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

// Gives each test a simulator of its own, so recorded requests, products and faults start fresh
// and the exact counts below hold.
class ClientWithSimulatorTest : public ::testing::Test {
 protected:
  ClientWithSimulatorTest() : current_directory_(folder_.Path()) { simulator_.Start(); }

  // Needs a started simulator, which the constructor provides. The token set here is the one a
  // test later finds in the recorded product.
  std::unique_ptr<TAbastix> NewClient() {
    auto client = std::make_unique<TAbastix>("", simulator_.BaseUrl(), "Outros");
    client->SettokenIntegracao("tok-5f3a-9876");
    client->SetcodigoEmpresa("77");
    client->SetHttpTransferSettings(HttpTransferSettings{5, {}});
    return client;
  }

  // The barcode doubles as the external identifier, so tests can look the product up with
  // Latest(barcode). The count is in ten-thousandths of the currency unit: 54900 means 5.49.
  static void AddProduct(TAbastix& client, const std::string& barcode, const std::string& description,
                         const std::string& modality, std::int64_t count) {
    TListaProduto& entry = client.ListaProdutoRequest().New();
    entry.SetidentificadorExternoProduto(barcode);
    entry.SetcodigoBarras(barcode);
    entry.SetdescricaoProduto(description);
    entry.SetmodalidadeProduto(modality);
    entry.Setstatus("ATIVO");
    entry.Setncm("27101259");
    entry.Setvalor(Money::FromCount(count));
  }

  // The order of these members matters. The folder must exist before it becomes the current
  // directory, and destruction runs backwards: the simulator goes first, then the old directory is
  // restored, and the folder is removed last, when it is no longer the current one.
  testing::TempFolder folder_{"vigilato-sim-client"};
  testing::ScopedCurrentDirectory current_directory_;
  AbastixSimulator simulator_;
};

TEST_F(ClientWithSimulatorTest, ProductListIsTakenAndTheCompressedReplyIsRead) {
  std::unique_ptr<TAbastix> client = NewClient();
  // The accented letter and the inner quotes make the description depend on both sides agreeing on
  // encoding and JSON escaping.
  AddProduct(*client, "7891000100028", "ÓLEO DIESEL S10 \"PREMIUM\"", "DIESEL", 61990);
  AddProduct(*client, "7891000100011", "GASOLINA COMUM", "GASOLINA", 54900);
  ASSERT_TRUE(client->EnviarRequestListaProduto());

  const auto requests = simulator_.Record().Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Compares the text the client reports as sent with the raw body the simulator received.
  EXPECT_EQ(requests[0].body, client->LastResquest());
  bool asked_for_gzip = false;
  for (const auto& [name, value] : requests[0].headers) {
    asked_for_gzip = asked_for_gzip || (name == "Accept-Encoding" && value == "gzip, deflate");
  }
  EXPECT_TRUE(asked_for_gzip);

  const auto diesel = simulator_.Record().Latest("7891000100028");
  ASSERT_TRUE(diesel.has_value());
  EXPECT_EQ(diesel->product.descricaoProduto, "ÓLEO DIESEL S10 \"PREMIUM\"");
  EXPECT_EQ(diesel->product.modalidadeProduto, "DIESEL");
  // 61990 ten-thousandths went in, and 61990 / 10000 = 6.199 must come out of the JSON number.
  EXPECT_DOUBLE_EQ(diesel->product.valor, 6.199);
  EXPECT_EQ(diesel->product.tokenIntegracao, "tok-5f3a-9876");

  TListaProdutoResponse& reply = client->ListaProdutoResponse();
  ASSERT_EQ(reply.Count(), 2u);
  // The reply entries are expected in the order the products were added, diesel first.
  EXPECT_EQ(reply.GetItem(0).descricaoProduto(), "ÓLEO DIESEL S10 \"PREMIUM\"");
  EXPECT_EQ(reply.GetItem(0).valor(), Money::FromCount(61990));
  EXPECT_EQ(reply.GetItem(1).identificadorExternoProduto(), "7891000100011");
  EXPECT_EQ(reply.GetItem(1).valor(), Money::FromCount(54900));
}

TEST_F(ClientWithSimulatorTest, EveryInjectedFailureReachesTheClientAsAnErrorAndNothingIsTaken) {
  // A 201 is in the list although it is a 2xx status: the client must not read it as the service
  // having taken the prices.
  const SimFaults failures[] = {
      FaultsWith([](SimFaults& f) { f.fixed_status = 500; }),
      FaultsWith([](SimFaults& f) { f.fixed_status = 201; }),
      FaultsWith([](SimFaults& f) {
        f.fixed_status = 301;
        f.location = "http://127.0.0.1:9/";
      }),
      FaultsWith([](SimFaults& f) { f.broken_body = true; }),
      FaultsWith([](SimFaults& f) { f.object_body = true; }),
      FaultsWith([](SimFaults& f) { f.cut_body = true; }),
  };
  for (const SimFaults& faults : failures) {
    simulator_.SetFaults(faults);
    // A new client per fault keeps the request to one product, with nothing left over from the
    // failed send before it.
    std::unique_ptr<TAbastix> client = NewClient();
    AddProduct(*client, "100", "GASOLINA COMUM", "GASOLINA", 54900);
    // The cases have no names, so a failure prints the faults as JSON to show which one it was.
    EXPECT_THROW(client->EnviarRequestListaProduto(), AbastixError) << SimFaultsToJson(faults).dump();
  }
  // One simulator serves the whole loop, so its record adds up: six faults give six failures, and
  // product 100 must not have been stored by a single one of them.
  EXPECT_FALSE(simulator_.Record().Latest("100").has_value());
  EXPECT_EQ(simulator_.Record().FailureCount(kProductListPath), 6);
}

TEST_F(ClientWithSimulatorTest, ServerErrorMessageCarriesTheStatusLineAndBody) {
  simulator_.SetFaults(FaultsWith([](SimFaults& f) { f.fixed_status = 500; }));
  std::unique_ptr<TAbastix> client = NewClient();
  AddProduct(*client, "100", "GASOLINA COMUM", "GASOLINA", 54900);
  try {
    client->EnviarRequestListaProduto();
    FAIL() << "no error";
  } catch (const AbastixError& error) {
    // The whole text is compared, so the line ends and the simulator's own message are part of
    // what is checked.
    EXPECT_EQ(std::string(error.what()),
              "Falha de comunicação com o Serviço! HTTP/1.1 500 Internal Server Error\r\n"
              "Código de erro: 500\r\n"
              "Descrição: HTTP/1.1 500 Internal Server Error\r\n"
              "body: {\"status\":500,\"mensagem\":\"Falha simulada pelo abastix-sim.\"}");
  }
}

TEST_F(ClientWithSimulatorTest, LargeReplyIsReadWhole) {
  // 2 << 20 is 2,097,152 bytes, yet the reply must still parse as a list with the one product.
  simulator_.SetFaults(FaultsWith([](SimFaults& f) { f.large_body_bytes = 2 << 20; }));
  std::unique_ptr<TAbastix> client = NewClient();
  AddProduct(*client, "100", "GASOLINA COMUM", "GASOLINA", 54900);
  ASSERT_TRUE(client->EnviarRequestListaProduto());
  ASSERT_EQ(client->ListaProdutoResponse().Count(), 1u);
  EXPECT_EQ(client->ListaProdutoResponse().GetItem(0).valor(), Money::FromCount(54900));
  EXPECT_TRUE(simulator_.Record().Latest("100").has_value());
}

TEST_F(ClientWithSimulatorTest, ValidationCodesAndPostSaleAreAnswered) {
  std::unique_ptr<TAbastix> client = NewClient();
  TValidarCodigoRequest& code = client->ListaValidarCodigoRequest().New();
  code.SetcodigoColaborador("12");
  code.SetnomeColaborador("Ana");
  code.SetcodigoValidacao("V1");
  code.SetidentificadorExternoProduto("100");
  code.SetcodigoEmpresa("77");
  // The price is 5.49 and the quantity 10 (100000 / 10000). The simulator takes 0.10 off per unit,
  // giving 5.39 (53900), and 5.39 x 10 = 53.90 (539000) as the total.
  code.SetvalorVenda(Money::FromCount(54900));
  code.Setquantidade(Money::FromCount(100000));
  ASSERT_TRUE(client->EnviarRequestListaValidarCodigo());
  ASSERT_EQ(client->ListaValidarCodigoResponse().Count(), 1u);
  const TValidarCodigoResponse& reply = client->ListaValidarCodigoResponse().GetItem(0);
  EXPECT_EQ(reply.codigoValidacao(), "V1");
  EXPECT_EQ(reply.valorPorUnidadeDesconto(), Money::FromCount(53900));
  EXPECT_EQ(reply.valorVendaTotal(), Money::FromCount(539000));
  // Fatal, because the post-sale call below sends this key back.
  ASSERT_FALSE(reply.chaveAutenticacao().empty());

  EXPECT_TRUE(client->EnviarRequestPosVenda(reply.chaveAutenticacao()));
  EXPECT_EQ(simulator_.Record().RequestCount(kValidationCodeListPath), 1);
  EXPECT_EQ(simulator_.Record().RequestCount(kPostSalePath), 1);
  EXPECT_EQ(simulator_.Record().FailureCount(kPostSalePath), 0);
}

}  // namespace
}  // namespace vigilato
