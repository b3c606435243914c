/*
 * Compares the token and company code of every product in a received list with the expected ones
 * and decides whether the list is refused, and with which status and body. CheckCredentials first
 * has CarriedValue choose one value to report for each field; Matches then looks at that value
 * alone, which is enough because CarriedValue returns a differing one whenever there is one.
 */
#include "sim_credentials.h"

#include "publish/token_mask.h"

namespace vigilato {
namespace {

// The value every product carries when all match, else the first one that differs from `expected`.
template <typename Member>
std::string CarriedValue(const std::vector<ReceivedProduct>& products,
                         const std::optional<std::string>& expected, Member member) {
  if (products.empty()) return {};
  if (expected) {
    for (const ReceivedProduct& product : products) {
      // With "A" expected and products carrying A, B, A this returns B, so one odd entry is both
      // reported and enough to fail the match.
      if (product.*member != *expected) return product.*member;
    }
  }
  return products.front().*member;
}

std::optional<bool> Matches(const std::vector<ReceivedProduct>& products,
                            const std::optional<std::string>& expected, const std::string& carried) {
  if (!expected) return std::nullopt;
  // The test for products is needed because an empty list carries an empty text, which would equal
  // an expected value that is empty too.
  return !products.empty() && carried == *expected;
}

}  // namespace

CredentialCheck CheckCredentials(const ExpectedCredentials& expected,
                                 const std::vector<ReceivedProduct>& products) {
  CredentialCheck check;
  check.token = CarriedValue(products, expected.token, &ReceivedProduct::tokenIntegracao);
  check.company = CarriedValue(products, expected.company, &ReceivedProduct::codigoEmpresa);
  check.token_matched = Matches(products, expected.token, check.token);
  check.company_matched = Matches(products, expected.company, check.company);
  // True only when the optional is set and holds false. An unset one means nothing was expected
  // and must not refuse the list, so `!check.token_matched` would be wrong here.
  if (check.token_matched == false) {
    check.refusal_status = 401;
    check.refusal_body = {{"erro", "Token de integração inválido."}};
  } else if (check.company_matched == false) {
    check.refusal_status = 403;
    check.refusal_body = {{"erro", "Código da empresa não confere com o token de integração."}};
  }
  return check;
}

nlohmann::json ExpectedCredentialsJson(const ExpectedCredentials& expected) {
  // A value that is not expected becomes null, which the status page shows as accepting any. Only
  // the token is masked; the company code is given in full.
  return {{"token", expected.token ? nlohmann::json(MaskedToken(*expected.token)) : nlohmann::json()},
          {"codigoEmpresa", expected.company ? nlohmann::json(*expected.company) : nlohmann::json()}};
}

}  // namespace vigilato
