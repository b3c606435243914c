#include "platform/single_instance.h"

namespace vigilato {

// Apart from the desktop shell's own lock file, whose format is its toolkit's.
SingleInstanceGuard::SingleInstanceGuard(const std::filesystem::path& settings_folder)
    : lock_((settings_folder / "Vigilato.instance").native()) {}

}  // namespace vigilato
