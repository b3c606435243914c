#include <cwctype>
#include <string>

#include "platform/single_instance.h"

namespace vigilato {
namespace {

// A mutex name may not hold a backslash after its namespace, so the folder goes in as a digest of its
// full name in capitals (Windows' file names match without regard to case).
std::wstring MutexName(const std::filesystem::path& settings_folder) {
  std::error_code ignored;
  std::filesystem::path folder = std::filesystem::absolute(settings_folder, ignored).lexically_normal();
  std::wstring text = folder.wstring();
  while (text.size() > 3 && (text.back() == L'\\' || text.back() == L'/')) text.pop_back();
  for (wchar_t& character : text) character = static_cast<wchar_t>(std::towupper(character));
  const std::string digest = HexDigest(text);
  return L"Global\\Vigilato-" + std::wstring(digest.begin(), digest.end());
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const std::filesystem::path& settings_folder)
    : lock_(MutexName(settings_folder)) {}

}  // namespace vigilato
