// Files another process reads while this one rewrites them: the new content goes to a temporary file
// beside the target, which then replaces the target in one step (rename on POSIX systems, MoveFileEx
// with MOVEFILE_REPLACE_EXISTING on Windows). A reader sees the old file or the new one whole, never a
// part of either, and a writer that dies half-way leaves the old file as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vigilato {

// Writes `content` to `target` as above, making its folder when missing. Empty when it succeeded,
// otherwise what failed in the system's words.
std::string ReplaceFileAtomically(const std::filesystem::path& target, const std::string& content);

// The whole content of `file`; none when it cannot be opened or read (missing, no right to read).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

}  // namespace vigilato
