// Files another process reads while this one rewrites them: the new content goes to a temporary file
// beside the target, which then replaces the target in one step (rename on POSIX systems; on Windows a
// rename with POSIX semantics through the temporary's handle, which goes ahead while a reader holds the
// target open, or where the system has none, MoveFileEx with MOVEFILE_REPLACE_EXISTING tried again for a
// moment while a reader holds it). A reader sees the old file or the new one whole, never a part of
// either, and a writer that dies half-way leaves the old file as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vigilato {

// Writes `content` to `target` as above, making its folder when missing. Empty when it succeeded,
// otherwise what failed in the system's words.
std::string ReplaceFileAtomically(const std::filesystem::path& target, const std::string& content);

// The way of replacing, for the tests of each: the best the system has, or (Windows) MoveFileEx only, as
// on systems without the POSIX rename. The same on POSIX systems.
enum class ReplaceWay { kBest, kMoveOnly };
std::string ReplaceFileAtomically(const std::filesystem::path& target, const std::string& content,
                                  ReplaceWay way);
// How long MoveFileEx is tried while a reader holds the target: 20 times 25 ms.
inline constexpr int kReplaceAttempts = 20;
inline constexpr int kReplaceRetryMilliseconds = 25;

// The whole content of `file`; none when it cannot be opened or read (missing, no right to read).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

}  // namespace vigilato
