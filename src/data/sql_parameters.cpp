#include "data/sql_parameters.h"

#include <cstddef>

#include "common/text.h"

namespace vigilato {
namespace {

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// The position just past the quoted run that starts at `start` (a doubled quote stays inside it). An
// unterminated run reaches the end of the text.
std::size_t EndOfQuoted(std::string_view sql, std::size_t start) {
  const char quote = sql[start];
  std::size_t i = start + 1;
  while (i < sql.size()) {
    if (sql[i] == quote) {
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

std::size_t EndOfLineComment(std::string_view sql, std::size_t start) {
  const std::size_t end = sql.find('\n', start);
  return end == std::string_view::npos ? sql.size() : end + 1;
}

std::size_t EndOfBlockComment(std::string_view sql, std::size_t start) {
  const std::size_t end = sql.find("*/", start + 2);
  return end == std::string_view::npos ? sql.size() : end + 2;
}

// The end of the run that cannot hold a parameter starting at `i`, or `i` itself when none starts there.
std::size_t EndOfUntouchedRun(std::string_view sql, std::size_t i) {
  const char c = sql[i];
  if (c == '\'' || c == '"') return EndOfQuoted(sql, i);
  const char next = i + 1 < sql.size() ? sql[i + 1] : '\0';
  if (c == '-' && next == '-') return EndOfLineComment(sql, i);
  if (c == '/' && next == '*') return EndOfBlockComment(sql, i);
  return i;
}

}  // namespace

PositionalSql TranslateNamedParameters(std::string_view sql) {
  PositionalSql result;
  result.sql.reserve(sql.size());
  std::size_t i = 0;
  while (i < sql.size()) {
    const std::size_t untouched_end = EndOfUntouchedRun(sql, i);
    if (untouched_end != i) {
      result.sql.append(sql.substr(i, untouched_end - i));
      i = untouched_end;
      continue;
    }
    if (sql[i] == ':' && i + 1 < sql.size() && IsNameCharacter(sql[i + 1])) {
      std::size_t name_end = i + 1;
      while (name_end < sql.size() && IsNameCharacter(sql[name_end])) ++name_end;
      result.names.push_back(UpperCaseAscii(sql.substr(i + 1, name_end - i - 1)));
      result.sql += '?';
      i = name_end;
      continue;
    }
    result.sql += sql[i];
    ++i;
  }
  return result;
}

}  // namespace vigilato
