// The token and company code that the simulator can be told to expect, so that an installer can check a
// station's settings on site: a product list that carries others is refused as the service would refuse
// it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim_record.h"

namespace vigilato {

// Only what is given is checked.
struct ExpectedCredentials {
  std::optional<std::string> token;
  std::optional<std::string> company;
};

struct CredentialCheck {
  std::string token;    // the token the request carried (the first one that differs, if any does)
  std::string company;  // likewise for the company code
  std::optional<bool> token_matched;    // unset when no token was expected
  std::optional<bool> company_matched;  // unset when no company code was expected
  int refusal_status = 0;               // 401 (token) or 403 (company); 0 when accepted
  nlohmann::ordered_json refusal_body;  // {"erro": "..."} when refused
  bool Refused() const { return refusal_status != 0; }
};

// Checks every product of a list: one entry with another token or company code refuses the whole list,
// as nothing of a list is taken in part. A list without products carries neither, so it matches no
// expectation. A wrong token is reported before a wrong company code, as the service authenticates first.
CredentialCheck CheckCredentials(const ExpectedCredentials& expected,
                                 const std::vector<ReceivedProduct>& products);

nlohmann::json ExpectedCredentialsJson(const ExpectedCredentials& expected);  // the token masked

}  // namespace vigilato
