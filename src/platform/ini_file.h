// Private-profile INI files, with the semantics of the Windows private-profile functions on every
// system, so a file reads and writes the same on Linux and on Windows: every call reads the file anew;
// section and key names match without regard to case; the first of duplicate sections or keys wins; a
// value is one line. Files are Windows-1252 with CR LF line ends; the strings passed in and out are
// UTF-8.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vigilato {

class IniWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class IniFile {
 public:
  explicit IniFile(std::filesystem::path path);

  const std::filesystem::path& Path() const { return path_; }

  // The key's value: the text after "=", blanks around it and one pair of enclosing quotes removed.
  // `default_value` when the file, the section or the key is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value = {}) const;

  // True when the section exists and holds at least one key.
  bool SectionHasKeys(std::string_view section) const;

  // Section names in file order, each once (the spelling of its first occurrence).
  std::vector<std::string> SectionNames() const;

  // Replaces the key's line, or appends the key at the end of its section, appending the section at the
  // end of the file when missing; every other line stays. Line breaks in `value` become blanks, so a
  // value can never turn into other keys or sections. Throws IniWriteError "Unable to write to <path>".
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Writes several keys of one section, each as WriteString would, in one replacement of the file: a
  // failure leaves the file as it was, never some keys new and others old.
  struct KeyValue {
    std::string key;
    std::string value;
  };
  void WriteStrings(std::string_view section, const std::vector<KeyValue>& keys);

 private:
  std::filesystem::path path_;
};

}  // namespace vigilato
