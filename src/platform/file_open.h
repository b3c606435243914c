// Opening a file by its path as the C library's fopen does. On Windows through the path's wide name, so
// a folder named in any language opens, whatever the ANSI code page.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>

namespace vigilato {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenedFile = std::unique_ptr<std::FILE, FileCloser>;

// `mode` as for fopen ("rb", "ab", ...); empty when the file cannot be opened.
OpenedFile OpenFile(const std::filesystem::path& path, const char* mode);

}  // namespace vigilato
