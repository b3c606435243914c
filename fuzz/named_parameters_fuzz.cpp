// SQL text as any bytes: the translation never fails, keeps every byte that is not a parameter, and
// gives one name for each marker it put in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/sql_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view sql(reinterpret_cast<const char*>(data), size);
  const vigilato::PositionalSql translated = vigilato::TranslateNamedParameters(sql);

  std::size_t name_bytes = 0;
  for (const auto& name : translated.names) {
    if (name.empty()) std::abort();
    name_bytes += name.size() + 1;  // ":" and the name became "?"
  }
  if (translated.sql.size() + name_bytes != sql.size() + translated.names.size()) std::abort();
  return 0;
}
