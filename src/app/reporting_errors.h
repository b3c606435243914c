// Window handlers must not let an error escape into the toolkit's event loop: each runs its body
// through this, and an error is shown to the user (the shell's error box) and the program goes on.
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace vigilato {

inline constexpr const char* kUnknownErrorText = "Erro desconhecido";

template <typename Body, typename Report>
void RunReportingErrorsTo(Body&& body, Report&& report) {
  try {
    std::forward<Body>(body)();
  } catch (const std::exception& error) {
    report(std::string(error.what()));
  } catch (...) {
    report(std::string(kUnknownErrorText));
  }
}

}  // namespace vigilato
