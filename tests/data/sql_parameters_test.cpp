// Named parameters become positional markers only outside quoted texts, identifiers and comments.
#include "data/sql_parameters.h"

#include <gtest/gtest.h>

namespace vigilato {
namespace {

struct TranslationCase {
  const char* sql;
  const char* expected_sql;
  std::vector<std::string> expected_names;
};

void PrintTo(const TranslationCase& c, std::ostream* os) { *os << '"' << c.sql << '"'; }

class TranslateNamedParametersTest : public ::testing::TestWithParam<TranslationCase> {};

TEST_P(TranslateNamedParametersTest, TranslatesOnlyRealParameters) {
  const TranslationCase& c = GetParam();
  const PositionalSql result = TranslateNamedParameters(c.sql);
  EXPECT_EQ(result.sql, c.expected_sql);
  EXPECT_EQ(result.names, c.expected_names);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranslateNamedParametersTest,
    ::testing::Values(
        TranslationCase{"select 1 from rdb$database", "select 1 from rdb$database", {}},
        TranslationCase{"where a.cod_parametro = :cod_parametro and a.nom_host = :nom_host",
                        "where a.cod_parametro = ? and a.nom_host = ?",
                        {"COD_PARAMETRO", "NOM_HOST"}},
        // The same name twice: two markers, both bound to the one value.
        TranslationCase{"where x = :Cod or y = :COD", "where x = ? or y = ?", {"COD", "COD"}},
        TranslationCase{"values (:A,:b)", "values (?,?)", {"A", "B"}},
        // Quoted texts, with doubled quotes inside, keep their colons.
        TranslationCase{"where s = ':x' and t = 'it''s :y' and u = :z",
                        "where s = ':x' and t = 'it''s :y' and u = ?",
                        {"Z"}},
        // In dialect 1 a double-quoted run is a text: the subgroup filter writes names that way.
        TranslationCase{"where DES_SUBGRUPO_ITEM = \"A:B\" or v = :v",
                        "where DES_SUBGRUPO_ITEM = \"A:B\" or v = ?",
                        {"V"}},
        TranslationCase{"select 1 -- :not_a_parameter\nfrom t where a = :a",
                        "select 1 -- :not_a_parameter\nfrom t where a = ?",
                        {"A"}},
        TranslationCase{
            "select /* :skip \n :skip2 */ :p from t", "select /* :skip \n :skip2 */ ? from t", {"P"}},
        // A colon not followed by a name character stays.
        TranslationCase{
            "select a : b, ':' from t where c = :c;", "select a : b, ':' from t where c = ?;", {"C"}},
        // Unterminated quote or comment: the rest is copied as it is.
        TranslationCase{"where a = 'open :x", "where a = 'open :x", {}},
        TranslationCase{"where a = :a /* open :x", "where a = ? /* open :x", {"A"}},
        TranslationCase{"where a = :a$1_b", "where a = ?", {"A$1_B"}}, TranslationCase{":", ":", {}},
        TranslationCase{"", "", {}}));

}  // namespace
}  // namespace vigilato
