// The answers of the price service's three paths when no fault hits, built from the request body.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim_record.h"

namespace vigilato {

inline constexpr const char* kProductListPath = "/api/v1/integracao/produto/lista";
inline constexpr const char* kValidationCodeListPath = "/api/v1/integracao/validarcodigo/lista";
inline constexpr const char* kPostSalePath = "/api/v1/integracao/posvenda";

struct ServiceReply {
  int status = 200;
  nlohmann::ordered_json body;
  std::vector<ReceivedProduct> products;  // what a product list carried, in list order
};

// A JSON array of products: 200 with one reply entry per object of the list (elements that are not
// objects are skipped). Anything else: 400 with a message.
ServiceReply AnswerProductList(const std::string& body);

// A JSON array of validation codes: 200 with one reply per object, granting a fixed discount of 0.10 per
// unit; `key_sequence` numbers the authentication keys handed out. Anything else: 400.
ServiceReply AnswerValidationCodeList(const std::string& body, std::uint64_t& key_sequence);

// A JSON object: 200 with a confirmation. Anything else: 400.
ServiceReply AnswerPostSale(const std::string& body);

// A member read as text: a text as it is, a number or boolean as its JSON text, anything else empty.
std::string MemberText(const nlohmann::json& object, const char* name);
// A member read as a number: a number, or a text holding one; anything else 0.
double MemberNumber(const nlohmann::json& object, const char* name);

}  // namespace vigilato
