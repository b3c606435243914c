#include <string>

#include "platform/file_open.h"

namespace vigilato {

OpenedFile OpenFile(const std::filesystem::path& path, const char* mode) {
  // The mode is plain ASCII: widened character by character.
  const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  return OpenedFile(_wfopen(path.c_str(), wide_mode.c_str()));
}

}  // namespace vigilato
