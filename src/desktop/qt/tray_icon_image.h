// The program's tray icon: one drawing rendered at 16, 32, 48, 64, 128 and 256 pixels.
#pragma once

#include <QIcon>
#include <array>

#include "app/tray_status.h"

namespace vigilato::qt_shell {

inline constexpr std::array<int, 6> kTrayIconSizes{16, 32, 48, 64, 128, 256};

QIcon TrayIconImage();

// The same drawing with a badge in its lower right corner: green while monitoring runs, grey while it is
// paused, red after several failed cycles in a row.
QIcon TrayIconImage(TrayIconState state);

}  // namespace vigilato::qt_shell
