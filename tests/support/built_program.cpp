/*
 * Joins the name to the compiled-in programs folder, without checking existence.
 */
#include "support/built_program.h"

namespace vigilato::testing {

std::filesystem::path BuiltProgram(std::string_view name) {
  return std::filesystem::path(VIGILATO_PROGRAM_DIR) / name;
}

}  // namespace vigilato::testing
