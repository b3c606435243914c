// The helper's report to the installer: UTF-16LE lines without a byte-order mark, each a letter, a blank
// and a text in the installer's language, one entry a line whatever its text holds.
#pragma once

#include <cstdio>
#include <string>

class Report {
 public:
  explicit Report(const wchar_t* path) : file_(_wfopen(path, L"wb")) {}
  ~Report() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;

  bool open() const { return file_ != nullptr; }
  void Line(wchar_t kind, const std::wstring& text) {
    std::wstring line = std::wstring(1, kind) + L" " + text;
    for (auto& character : line) {
      if (character == L'\r' || character == L'\n') character = L' ';
    }
    line += L"\r\n";
    std::fwrite(line.data(), sizeof(wchar_t), line.size(), file_);
    std::fflush(file_);
  }

 private:
  std::FILE* file_;
};
