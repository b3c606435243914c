// Keeps the station's integration token out of the client log: whoever reads the program's folder could
// otherwise publish prices as this station.
#pragma once

#include <string>
#include <string_view>

namespace vigilato {

// What the log shows instead of the token: "****" followed by its last four characters, or "****" alone
// for a token of four characters or fewer, which would otherwise be shown whole.
std::string MaskedToken(std::string_view token);

// `text` with every occurrence of the token, as written or as escaped inside a JSON string, replaced by
// MaskedToken. An empty token leaves the text as it is.
std::string MaskToken(std::string_view text, std::string_view token);

}  // namespace vigilato
