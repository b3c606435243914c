// Windows redirects the writes of a 32-bit program without a manifest to a file of a system folder (the
// Windows folder, Program Files) to a per-user copy under the user's local application data
// (VirtualStore), and that program reads the copy from then on. A service, or any program with a
// manifest, reads the real file: the two can disagree. These are the places such copies of a file would
// be for the users of this machine. Elsewhere there is no such redirection: none.
#pragma once

#include <filesystem>
#include <vector>

namespace vigilato {

// The per-user copies `file` may have: for every user profile the machine lists, and for this process's
// own local application data. The paths are listed whether or not a copy is there.
std::vector<std::filesystem::path> VirtualStoreCopies(const std::filesystem::path& file);

}  // namespace vigilato
