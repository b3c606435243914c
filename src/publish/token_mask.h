// Keeps the station's integration token out of the logs: whoever reads the program's folder could
// otherwise publish prices as this station.
#pragma once

#include <string>
#include <string_view>

namespace vigilato {

// What the log shows instead of the token: "****" followed by its last four characters, or "****" alone
// for a token of four characters or fewer, which would otherwise be shown whole.
std::string MaskedToken(std::string_view token);

// `text` with the value of every "tokenIntegracao" member masked, where the requests and the service's
// replies (quoted in error messages) carry the token: in JSON, and in JSON quoted inside a JSON string
// (\"tokenIntegracao\":\"...\"). Nothing else changes, so a short token such as "1001" leaves barcodes,
// prices and company codes that hold the same digits alone. A value whose last characters are escapes
// is masked as "****" alone.
std::string MaskTokenMembers(std::string_view text);

}  // namespace vigilato
