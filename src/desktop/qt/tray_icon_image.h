// The program's tray icon: one drawing rendered at 16, 32, 48, 64, 128 and 256 pixels.
#pragma once

#include <QIcon>
#include <array>

namespace vigilato {

inline constexpr std::array<int, 6> kTrayIconSizes{16, 32, 48, 64, 128, 256};

QIcon TrayIconImage();

}  // namespace vigilato
