/*
 * Passes path and mode straight to fopen; its null becomes an empty OpenedFile.
 */
#include "platform/file_open.h"

namespace vigilato {

OpenedFile OpenFile(const std::filesystem::path& path, const char* mode) {
  return OpenedFile(std::fopen(path.c_str(), mode));
}

}  // namespace vigilato
