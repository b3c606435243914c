// Where the build put its programs, for the tests that run them. Kept out of the tests' own files: a
// path of the build in a file's text makes that file miss the compiler cache in every other clone.
#pragma once

#include <filesystem>
#include <string_view>

namespace vigilato::testing {

// The program `name` (as its file is named) in the build's programs folder.
std::filesystem::path BuiltProgram(std::string_view name);

}  // namespace vigilato::testing
