// The error box the desktop shows for an error no handler dealt with: the toolkit's standard critical
// message box with the error's message. No exception may cross the toolkit's event loop (nor a window
// procedure), so every window and menu handler runs its body through RunReportingErrors, and the
// program goes on after the box.
#pragma once

#include <string>
#include <utility>

#include "app/reporting_errors.h"

namespace vigilato {

inline constexpr const char* kErrorBoxTitle = "Vigilato";

// Shows `message` in a modal error box on the calling (main) thread. Each shell defines it with its
// toolkit (desktop/qt/qt_error_box.cpp, desktop/win32/win32_error_box.cpp); a program links one shell.
void ShowErrorBox(const std::string& message);

template <typename Body>
void RunReportingErrors(Body&& body) {
  RunReportingErrorsTo(std::forward<Body>(body), ShowErrorBox);
}

}  // namespace vigilato
