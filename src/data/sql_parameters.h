// Named parameters in SQL text: ":name" becomes the positional marker "?" the server understands.
// Quoted texts ('...' and "..."), quoted identifiers and comments (-- to the end of the line, /* ... */)
// are copied untouched, so a colon inside them is never taken for a parameter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vigilato {

struct PositionalSql {
  std::string sql;                 // the text with every parameter replaced by "?"
  std::vector<std::string> names;  // the parameter of each marker, in order, upper-cased (ASCII)
};

// A name is a letter, digit, '_' or '$' run after a colon; a colon followed by anything else stays as it
// is. The same name may occur several times: each occurrence is a marker of its own.
PositionalSql TranslateNamedParameters(std::string_view sql);

}  // namespace vigilato
