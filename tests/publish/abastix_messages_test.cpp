/*
 * Checks the exact JSON text built for product, validation-code and post-sale requests, and how
 * product-list and validation-code-list replies are read back into typed entries. Request tests
 * fill an entry through its setters and compare the output character by character, so member order
 * and spacing are part of what they pin. Reply tests run the other way, from literal JSON through
 * the loaders to the getters. Money is given throughout as a count of ten-thousandths, so 54900
 * stands for 5.49. The last tests cover the list that holds the entries: its ownership, stable
 * references and index checks.
 */
#include "publish/abastix_messages.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "publish/abastix_error.h"

namespace vigilato {
namespace {

// Shared sample entry. The quotes inside the description make each exact comparison exercise
// escaping too, and the empty ncm shows that a blank text is still written. The token and company
// code are not set here because ToJsonRequest takes them as arguments.
TListaProduto GasolinaC() {
  TListaProduto entry;
  entry.SetdescricaoProduto("GASOLINA \"C\"");
  entry.Setncm("");
  entry.SetcodigoBarras("789");
  entry.Setstatus("ATIVO");
  entry.SetmodalidadeProduto("GASOLINA");
  entry.SetidentificadorExternoProduto("789");
  entry.Setvalor(Money::FromCount(54900));
  return entry;
}

// The order matters here: the token lands between ncm and codigoBarras, and the company code just
// before valor, although both come from arguments and not from the entry.
TEST(ProductEntryRequest, IsWrittenByteForByte) {
  EXPECT_EQ(GasolinaC().ToJsonRequest("T", "E"),
            R"({"descricaoProduto":"GASOLINA \"C\"","ncm":"","tokenIntegracao":"T","codigoBarras":"789",)"
            R"("status":"ATIVO","modalidadeProduto":"GASOLINA","identificadorExternoProduto":"789",)"
            R"("codigoEmpresa":"E","valor":5.49})");
}

// A default entry has a zero amount, written as a bare 0. Blank texts become "" and no member is
// dropped.
TEST(ProductEntryRequest, AnEmptyEntryKeepsEveryMember) {
  EXPECT_EQ(TListaProduto().ToJsonRequest("", ""),
            R"({"descricaoProduto":"","ncm":"","tokenIntegracao":"","codigoBarras":"","status":"",)"
            R"("modalidadeProduto":"","identificadorExternoProduto":"","codigoEmpresa":"","valor":0})");
}

// The setter receives real control characters, while the raw literals below hold the two-character
// escapes expected in the output. Accented letters must pass through unchanged. The closing brace
// in the last check proves that 70000 is written as 7, with no trailing decimals, and that valor
// ends the object.
TEST(ProductEntryRequest, EscapesControlCharactersAndKeepsAccents) {
  TListaProduto entry;
  entry.SetdescricaoProduto("ÓLEO\r\n2T\t\\");
  entry.Setvalor(Money::FromCount(70000));
  const std::string json = entry.ToJsonRequest("tök\"en", "E");
  EXPECT_NE(json.find(R"("descricaoProduto":"ÓLEO\r\n2T\t\\")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("tokenIntegracao":"tök\"en")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("valor":7})"), std::string::npos) << json;
}

TEST(ProductListRequest, JoinsTheEntriesInListOrder) {
  TListaProdutoRequest lista;
  EXPECT_EQ(MontaJsonListaProduto(lista, "T", "E"), "[]");
  lista.New() = GasolinaC();
  // New returns a reference to the entry inside the list, so these later setter calls change what
  // the list writes.
  auto& second = lista.New();
  second.SetcodigoBarras("1");
  second.Setvalor(Money::FromCount(5));
  EXPECT_EQ(MontaJsonListaProduto(lista, "T", "E"),
            "[" + GasolinaC().ToJsonRequest("T", "E") + "," + second.ToJsonRequest("T", "E") + "]");
  // Five counts are 5 / 10000 = 0.0005, which has to appear in plain decimal form and not as
  // 5e-04.
  EXPECT_NE(MontaJsonListaProduto(lista, "T", "E").find(R"("valor":0.0005})"), std::string::npos);
}

// Shared sample for the validation requests. The quantity is held as Money like the price, so
// 25000 means 2.5 units and 1234500 means 123.45.
TValidarCodigoRequest ValidationEntry() {
  TValidarCodigoRequest entry;
  entry.SetcodigoColaborador("12");
  entry.SetnomeColaborador("Ana");
  entry.SetsenhaColaborador("s3");
  entry.SetcodigoValidacao("V1");
  entry.SetidentificadorExternoProduto("789");
  entry.SetcodigoEmpresa("E");
  entry.SetvalorVenda(Money::FromCount(1234500));
  entry.Setquantidade(Money::FromCount(25000));
  return entry;
}

// The spacing is uneven on purpose of the comparison: a space follows each colon but only some of
// the commas, and tidying it would fail here. The collaborator code 12 is text in the entry yet is
// written without quotes, because it reads as a number.
TEST(ValidationCodeRequest, FollowsTheTemplateExactly) {
  EXPECT_EQ(ValidationEntry().MontaJson("T"),
            R"({"codigoColaborador": 12, "nomeColaborador": "Ana","senhaColaborador": "s3", )"
            R"("codigoValidacao": "V1","valorVenda": 123.45, "quantidade": 2.5,"codigoEmpresa": "E", )"
            R"("tokenIntegracao": "T","identificadorExternoProduto": "789"})");
}

// A collaborator code that is not a number is quoted and escaped. Written bare, the text 1, "x": 2
// would add a member of its own to the object.
TEST(ValidationCodeRequest, EscapesInsertedTextsSoTheBodyStaysJson) {
  TValidarCodigoRequest entry = ValidationEntry();
  entry.SetnomeColaborador("Zé \"Pé\"\n");
  entry.SetcodigoColaborador("1, \"x\": 2");
  const std::string json = entry.MontaJson("T\\");
  EXPECT_NE(json.find(R"("nomeColaborador": "Zé \"Pé\"\n",)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"({"codigoColaborador": "1, \"x\": 2", )"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("tokenIntegracao": "T\\",)"), std::string::npos) << json;
}

// An empty code written bare would leave nothing after the colon, so it becomes "". The 26
// characters compared are exactly the opening brace, this member, its comma and the space after
// it.
TEST(ValidationCodeRequest, AnEmptyCollaboratorCodeIsAnEmptyText) {
  EXPECT_EQ(TValidarCodigoRequest().MontaJson("").substr(0, 26), R"({"codigoColaborador": "", )");
}

// The expected text is built from the single-entry writer, so only the brackets, commas and order
// are under test. The second entry is left at its defaults to show that blank entries are not
// skipped.
TEST(ValidationCodeListRequest, JoinsTheEntriesInListOrder) {
  TListaValidarCodigoRequest lista;
  EXPECT_EQ(MontaJsonListaValidarCodigo(lista, "T"), "[]");
  lista.New() = ValidationEntry();
  lista.New();
  EXPECT_EQ(MontaJsonListaValidarCodigo(lista, "T"),
            "[" + ValidationEntry().MontaJson("T") + "," + TValidarCodigoRequest().MontaJson("T") + "]");
}

TEST(PostSaleRequest, FollowsTheTemplateExactly) {
  EXPECT_EQ(MontaJsonPosVenda("T", "K-1"), R"({ "tokenIntegracao": "T", "chaveAutenticacao": "K-1"})");
  EXPECT_EQ(MontaJsonPosVenda("a\"b", "c\\d"),
            R"({ "tokenIntegracao": "a\"b", "chaveAutenticacao": "c\\d"})");
}

// The reading rules, one element of a product-list reply per case.
struct ProductReadingCase {
  const char* element;
  const char* descricao;
  const char* status;
  // Expected amount in ten-thousandths, compared through Money::FromCount.
  std::int64_t valor_count;
};

// Supplies one table row to each run of the test below. A row that expects empty texts and 0
// describes a reply that loads without an exception but yields no usable value.
class ProductReplyReading : public ::testing::TestWithParam<ProductReadingCase> {};

TEST_P(ProductReplyReading, ReadsTheMembersLeniently) {
  TListaProduto entry;
  entry.LoadJson(GetParam().element);
  EXPECT_EQ(entry.descricaoProduto(), GetParam().descricao);
  EXPECT_EQ(entry.status(), GetParam().status);
  EXPECT_EQ(entry.valor(), Money::FromCount(GetParam().valor_count));
}

// Numeric texts are accepted with blanks around them, but "5,49" and "inf" give 0, while true
// counts as 1. Amounts halfway between two counts go to the even one: 0.00025 is 2.5 counts and
// becomes 2, 0.00035 is 3.5 and becomes 4, and 2.50005 is 25000.5 and becomes 25000. A byte that
// is not valid UTF-8 turns into the replacement character EF BF BD. Comments around the object are
// tolerated, and an element that is not an object reads as a blank entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductReplyReading,
    ::testing::Values(ProductReadingCase{R"({"descricaoProduto":"GÁS","status":"ATIVO","valor":5.49})", "GÁS",
                                         "ATIVO", 54900},
                      ProductReadingCase{R"({})", "", "", 0},
                      ProductReadingCase{R"({"valor":"5.49"})", "", "", 54900},
                      ProductReadingCase{R"({"valor":" 7 "})", "", "", 70000},
                      ProductReadingCase{R"({"valor":"5,49"})", "", "", 0},
                      ProductReadingCase{R"({"valor":"abc"})", "", "", 0},
                      ProductReadingCase{R"({"valor":"inf"})", "", "", 0},
                      ProductReadingCase{R"({"valor":true})", "", "", 10000},
                      ProductReadingCase{R"({"valor":false})", "", "", 0},
                      ProductReadingCase{R"({"valor":null})", "", "", 0},
                      ProductReadingCase{R"({"valor":[1]})", "", "", 0},
                      ProductReadingCase{R"({"valor":{"a":1}})", "", "", 0},
                      ProductReadingCase{R"({"valor":3})", "", "", 30000},
                      ProductReadingCase{R"({"valor":-1.25e1})", "", "", -125000},
                      ProductReadingCase{R"({"valor":0.00025})", "", "", 2},
                      ProductReadingCase{R"({"valor":0.00035})", "", "", 4},
                      ProductReadingCase{R"({"valor":2.50005})", "", "", 25000},
                      ProductReadingCase{R"({"valor":-0.00025})", "", "", -2},
                      ProductReadingCase{R"({"valor":0.00001})", "", "", 0},
                      ProductReadingCase{R"({"descricaoProduto":12,"status":true})", "12", "true", 0},
                      ProductReadingCase{R"({"descricaoProduto":5.5,"status":false})", "5.5", "false", 0},
                      ProductReadingCase{R"({"descricaoProduto":null,"status":{"a":1}})", "", "", 0},
                      ProductReadingCase{R"({"descricaoProduto":"a\nb \"c\""})", "a\nb \"c\"", "", 0},
                      ProductReadingCase{R"({"descricaoProduto":"\u00c9"})", "É", "", 0},
                      ProductReadingCase{"{\"descricaoProduto\":\"caf\xe9\"}", "caf\xEF\xBF\xBD", "", 0},
                      ProductReadingCase{R"(/* nota */ {"status":"X"} // fim)", "", "X", 0},
                      ProductReadingCase{R"(42)", "", "", 0}, ProductReadingCase{R"("texto")", "", "", 0},
                      ProductReadingCase{R"(null)", "", "", 0}));

TEST(ProductReplyReading, SetsEveryReadMemberAndLeavesTheModality) {
  // Starting from a filled entry shows that members absent from the reply are reset instead of
  // keeping old values: description and status end up empty. The modality is the exception,
  // staying GASOLINA even though the reply says ETANOL.
  TListaProduto entry = GasolinaC();
  entry.LoadJson(R"({"identificadorExternoProduto":"1","ncm":"27101259","codigoBarras":"2",)"
                 R"("modalidadeProduto":"ETANOL","valor":1})");
  EXPECT_EQ(entry.identificadorExternoProduto(), "1");
  EXPECT_EQ(entry.ncm(), "27101259");
  EXPECT_EQ(entry.codigoBarras(), "2");
  EXPECT_EQ(entry.descricaoProduto(), "");
  EXPECT_EQ(entry.status(), "");
  EXPECT_EQ(entry.valor(), Money::FromCount(10000));
  EXPECT_EQ(entry.modalidadeProduto(), "GASOLINA");
}

// Cut-off or empty text throws, unlike well-formed JSON of the wrong kind, such as 42 or null,
// which loads as a blank entry.
TEST(ProductReplyReading, RejectsTextThatIsNotJson) {
  TListaProduto entry;
  EXPECT_THROW(entry.LoadJson("{\"valor\":"), AbastixError);
  EXPECT_THROW(entry.LoadJson(""), AbastixError);
}

// The elements 7 and null still take a place as blank entries, so positions in the list match
// positions in the reply: "790" is found at index 3.
TEST(ProductListReply, FillsOneEntryPerElementInOrder) {
  TListaProdutoResponse lista;
  CarregaListaProdutoResponse(
      R"([{"identificadorExternoProduto":"789","valor":5.49},7,null,{"identificadorExternoProduto":"790"}])",
      lista);
  ASSERT_EQ(lista.Count(), 4u);
  EXPECT_EQ(lista.GetItem(0).identificadorExternoProduto(), "789");
  EXPECT_EQ(lista.GetItem(0).valor(), Money::FromCount(54900));
  EXPECT_EQ(lista.GetItem(1).identificadorExternoProduto(), "");
  EXPECT_EQ(lista.GetItem(1).valor(), Money{});
  EXPECT_EQ(lista.GetItem(2).identificadorExternoProduto(), "");
  EXPECT_EQ(lista.GetItem(3).identificadorExternoProduto(), "790");
}

TEST(ProductListReply, AnEmptyArrayIsAnEmptyList) {
  TListaProdutoResponse lista;
  CarregaListaProdutoResponse(" [ ] ", lista);
  EXPECT_EQ(lista.Count(), 0u);
}

// Well-formed replies of another kind, such as an object or the string "[]", fail the same way as
// broken text. An exception of another type would escape the handler and fail the test.
TEST(ProductListReply, FailsWhenTheReplyIsNotAnArray) {
  for (const char* reply :
       {"", "  \r\n", "{}", R"({"erro":"x"})", "\"[]\"", "null", "<html>erro</html>", "[{"}) {
    TListaProdutoResponse lista;
    try {
      CarregaListaProdutoResponse(reply, lista);
      ADD_FAILURE() << "accepted: " << reply;
    } catch (const AbastixError& error) {
      EXPECT_NE(std::string(error.what()).find("Resposta"), std::string::npos) << error.what();
    }
    // Reached after either outcome, since ADD_FAILURE does not leave the loop. For "[{", it shows
    // that no partly read entry stays behind.
    EXPECT_EQ(lista.Count(), 0u) << reply;
  }
}

// Validation replies follow the same money rules as products: the text "0.1" gives 1000 counts and
// true gives 10000. The unknown member "outro" is ignored, and the empty object becomes an entry
// with blank texts and zero amounts.
TEST(ValidationCodeListReply, ReadsTextsAndMoney) {
  TListaValidarCodigoResponse lista;
  CarregaListaValidarCodigoResponse(
      R"([{"codigoValidacao":"V1","nomeCliente":"Ana","chaveAutenticacao":"K","identificadorExternoProduto":"789",)"
      R"("valorPorUnidade":5.49,"valorPorUnidadeDesconto":"0.1","valorDescontoTotal":0.25,)"
      R"("valorVendaTotal":true,"quantidade":45.5,"outro":1},{}])",
      lista);
  ASSERT_EQ(lista.Count(), 2u);
  const TValidarCodigoResponse& first = lista.GetItem(0);
  EXPECT_EQ(first.codigoValidacao(), "V1");
  EXPECT_EQ(first.nomeCliente(), "Ana");
  EXPECT_EQ(first.chaveAutenticacao(), "K");
  EXPECT_EQ(first.identificadorExternoProduto(), "789");
  EXPECT_EQ(first.valorPorUnidade(), Money::FromCount(54900));
  EXPECT_EQ(first.valorPorUnidadeDesconto(), Money::FromCount(1000));
  EXPECT_EQ(first.valorDescontoTotal(), Money::FromCount(2500));
  EXPECT_EQ(first.valorVendaTotal(), Money::FromCount(10000));
  EXPECT_EQ(first.quantidade(), Money::FromCount(455000));
  EXPECT_EQ(lista.GetItem(1).chaveAutenticacao(), "");
  EXPECT_EQ(lista.GetItem(1).quantidade(), Money{});
  EXPECT_THROW(CarregaListaValidarCodigoResponse("{}", lista), AbastixError);
}

// An entry type that counts how many of it are alive, to see the list destroy what it owns.
struct Tracked {
  // Shared by every Tracked object, so the exact counts below hold only if none is alive when the
  // test starts.
  static inline int alive = 0;
  int id = 0;
  Tracked() { ++alive; }
  // Deleting the copies also leaves the type without moves, so the list has to compile and work
  // without ever copying or moving an entry.
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() { --alive; }
};

TEST(OwningList, NewAppendsAndTheListOwnsItsEntries) {
  {
    OwningList<Tracked> lista;
    EXPECT_EQ(lista.Count(), 0u);
    Tracked& first = lista.New();
    first.id = 1;
    lista.New().id = 2;
    // The first entry must keep its address after a second one is added, since callers hold on to
    // the reference that New returned.
    EXPECT_EQ(&lista.GetItem(0), &first);
    EXPECT_EQ(lista.GetItem(1).id, 2);
    EXPECT_EQ(lista.Count(), 2u);
    EXPECT_EQ(Tracked::alive, 2);

    auto replacement = std::make_unique<Tracked>();
    replacement->id = 3;
    // Three objects are alive just before this call. The list takes over the new one and destroys
    // the old one, so the reference first dangles from here on.
    lista.SetItem(0, std::move(replacement));
    EXPECT_EQ(Tracked::alive, 2) << "the replaced entry is destroyed";
    EXPECT_EQ(lista.GetItem(0).id, 3);
    EXPECT_EQ(lista.Count(), 2u);
  }
  // Leaving the block destroyed the list, and both remaining entries with it.
  EXPECT_EQ(Tracked::alive, 0);
}

// With one entry, index 1 equals Count and is already out of range: SetItem replaces and never
// appends. The final count shows that the rejected calls left the size unchanged.
TEST(OwningList, RejectsIndexesPastTheEndAndEmptyEntries) {
  TListaProdutoRequest lista;
  lista.New();
  EXPECT_THROW(lista.GetItem(1), std::out_of_range);
  EXPECT_THROW(lista.SetItem(1, std::make_unique<TListaProduto>()), std::out_of_range);
  EXPECT_THROW(lista.SetItem(0, nullptr), std::invalid_argument);
  EXPECT_EQ(lista.Count(), 1u);
}

}  // namespace
}  // namespace vigilato
