// A path as the text Qt's process and environment calls take.
#pragma once

#include <QString>
#include <filesystem>

namespace vigilato::testing {

inline QString PathText(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

}  // namespace vigilato::testing
