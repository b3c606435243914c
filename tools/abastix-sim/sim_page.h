// The simulator's status page: one self-contained HTML document that polls /sim/state.
#pragma once

#include <string_view>

namespace vigilato {

std::string_view StatusPageHtml();

}  // namespace vigilato
