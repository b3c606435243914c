/*
 * Reads and edits an INI file while keeping the lines it does not understand. No content is held
 * between calls: a read loads the file afresh, splits it into lines, finds the section and parses
 * its lines one by one. A write does the same, changes the lines in memory and replaces the file
 * through a temporary. Names and values are handled as Windows-1252 bytes inside and converted
 * from and to UTF-8 at the public methods, so names are compared in the file's own encoding,
 * without regard to case.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/cp1252.h"

namespace vigilato {
namespace {

// What one raw line means. Blank lines, comments and lines without '=' are kOther; they delimit
// nothing and are written back as they stand.
struct IniLine {
  enum class Kind { kOther, kSection, kKey };
  Kind kind = Kind::kOther;
  std::string name;   // section or key name, trimmed (Windows-1252 bytes)
  std::string value;  // key value, trimmed and unquoted (Windows-1252 bytes)
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Takes off one matching pair of quotes: "abc" in quotes gives abc, two quotes alone give an empty
// value, and a single quote character stays because the length must be at least 2.
std::string_view Unquote(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front()) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

// Upper case of a Windows-1252 byte, accented letters included, as the Windows functions compare names.
char FoldCase(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Capitals lie 0x20 lower: é, 0xE9, becomes É, 0xC9. The division sign 0xF7 is left out, since
  // it would turn into the multiplication sign 0xD7.
  if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7)) {
    return static_cast<char>(byte - 0x20);
  }
  // These pairs are spaced differently; ÿ, for one, less 0x20 would be 0xDF, the letter ß.
  switch (byte) {
    case 0x9A:
      return '\x8A';  // š
    case 0x9C:
      return '\x8C';  // œ
    case 0x9E:
      return '\x8E';  // ž
    case 0xFF:
      return '\x9F';  // ÿ
    default:
      return c;
  }
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

IniLine ParseLine(std::string_view raw) {
  IniLine line;
  const std::string_view text = TrimBlanks(raw);
  if (text.empty() || text.front() == ';') return line;
  if (text.front() == '[') {
    const auto close = text.find(']');
    line.kind = IniLine::Kind::kSection;
    // For "[ABC]" the bracket closes at 4, so 3 characters are taken. Without a closing bracket
    // the rest of the line is the name; text after the bracket is ignored.
    line.name =
        TrimBlanks(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return line;
  }
  // The first '=' divides the line, so a=b=c is the key a with the value b=c.
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return line;
  line.kind = IniLine::Kind::kKey;
  line.name = TrimBlanks(text.substr(0, equals));
  line.value = Unquote(TrimBlanks(text.substr(equals + 1)));
  return line;
}

// Splits at CR LF, LF or CR; a final line end adds no empty line.
std::vector<std::string> SplitLines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    if (content[i] != '\r' && content[i] != '\n') continue;
    lines.emplace_back(content, start, i - start);
    // CR LF is one line end; without this skip it would add an empty line after each line.
    if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < content.size()) lines.emplace_back(content, start);
  return lines;
}

// Nothing when the file is missing or cannot be read (a folder in its place included).
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    if (in.bad()) return std::nullopt;
    return bytes;
  } catch (const std::exception&) {
    return std::nullopt;  // the stream library reports some read errors by throwing
  }
}

// An unreadable file gives no lines, so reads fall back to their defaults. WriteStrings calls
// ReadFileBytes itself because it must tell that case from an empty file.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  const auto bytes = ReadFileBytes(path);
  return bytes ? SplitLines(*bytes) : std::vector<std::string>{};
}

// A line break inside a name or value would start a new line in the file, which could then be read
// as another key or section.
std::string SingleLine(std::string_view value) {
  std::string out(value);
  std::replace_if(
      out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return out;
}

// Index range [begin, end) of the key lines of the first section named `section`; begin is the header.
struct SectionSpan {
  std::size_t header;
  std::size_t end;  // one past the section's last line before the next header
};

// Only the first section of that name counts; a later one with the same name is not merged. For
// the lines [A], x=1, [B], looking for A gives header 0 and end 2.
std::optional<SectionSpan> FindSection(const std::vector<std::string>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const IniLine line = ParseLine(lines[i]);
    if (line.kind != IniLine::Kind::kSection || !SameName(line.name, section)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && ParseLine(lines[end]).kind != IniLine::Kind::kSection) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

void WriteFileAtomically(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::string content;
  // Line ends are not kept by SplitLines, so the whole file comes out with CR LF, whatever it had
  // before.
  for (const auto& line : lines) content += line + "\r\n";
  auto temporary = path;
  // The temporary lies in the same folder, so the rename does not have to cross file systems.
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Flushing brings out errors of buffered data before the check; the enclosing block then
    // closes the stream ahead of the rename.
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw IniWriteError("Unable to write to " + path.string());
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw IniWriteError("Unable to write to " + path.string());
  }
}

// Replaces the key's line in the section, or appends it at the end of the section, appending the
// section at the end when it is missing.
void SetKeyLine(std::vector<std::string>& lines, const std::string& section_bytes, std::string_view key,
                std::string_view value) {
  const std::string key_bytes = Utf8ToCp1252(SingleLine(key));
  const std::string new_line = key_bytes + "=" + Utf8ToCp1252(SingleLine(value));
  // Looked up anew for each key, since an earlier insertion may have moved the lines.
  const auto span = FindSection(lines, section_bytes);
  if (!span) {
    lines.push_back("[" + section_bytes + "]");
    lines.push_back(new_line);
    return;
  }
  // Follows the last key seen, so a new key goes before the blank lines or comments that end the
  // section. With [A], x=1, an empty line and [B], it goes in at index 2; in a section without
  // keys, right below the header.
  std::size_t insert_at = span->header + 1;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    const IniLine line = ParseLine(lines[i]);
    if (line.kind != IniLine::Kind::kKey) continue;
    if (SameName(line.name, key_bytes)) {
      // The first match is replaced, the same one ReadString finds. The line takes the caller's
      // spelling of the key.
      lines[i] = new_line;
      return;
    }
    insert_at = i + 1;
  }
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_at), new_line);
}

}  // namespace

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view default_value) const {
  const auto lines = ReadLines(path_);
  const std::string wanted_section = Utf8ToCp1252(section);
  const std::string wanted_key = Utf8ToCp1252(key);
  const auto span = FindSection(lines, wanted_section);
  if (!span) return std::string(default_value);
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    const IniLine line = ParseLine(lines[i]);
    // A key present with an empty value returns the empty text, not the default.
    if (line.kind == IniLine::Kind::kKey && SameName(line.name, wanted_key)) return Cp1252ToUtf8(line.value);
  }
  return std::string(default_value);
}

bool IniFile::SectionHasKeys(std::string_view section) const {
  const auto lines = ReadLines(path_);
  const auto span = FindSection(lines, Utf8ToCp1252(section));
  if (!span) return false;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    if (ParseLine(lines[i]).kind == IniLine::Kind::kKey) return true;
  }
  return false;
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& raw : ReadLines(path_)) {
    const IniLine line = ParseLine(raw);
    if (line.kind != IniLine::Kind::kSection) continue;
    // Names differing only in case are listed once, in the first spelling. They are compared
    // before conversion because SameName folds Windows-1252 bytes, not UTF-8.
    const bool seen = std::any_of(names.begin(), names.end(),
                                  [&](const std::string& known) { return SameName(known, line.name); });
    if (!seen) names.push_back(line.name);
  }
  for (auto& name : names) name = Cp1252ToUtf8(name);
  return names;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  WriteStrings(section, {{std::string(key), std::string(value)}});
}

void IniFile::WriteStrings(std::string_view section, const std::vector<KeyValue>& keys) {
  // A file that exists but cannot be read must not be replaced by one holding only these keys.
  const auto bytes = ReadFileBytes(path_);
  std::error_code ignored;
  if (!bytes && std::filesystem::exists(path_, ignored))
    throw IniWriteError("Unable to write to " + path_.string());
  std::vector<std::string> lines = bytes ? SplitLines(*bytes) : std::vector<std::string>{};
  const std::string section_bytes = Utf8ToCp1252(SingleLine(section));
  // All keys are changed in memory first, so a single replacement of the file brings them in
  // together.
  for (const auto& [key, value] : keys) SetKeyLine(lines, section_bytes, key, value);
  WriteFileAtomically(path_, lines);
}

}  // namespace vigilato
