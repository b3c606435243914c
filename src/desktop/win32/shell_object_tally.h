// The Win32 shell's own tally of the GDI and USER objects it makes and releases, kept in a block of
// memory shared under a name made of the process's id, so that another program (vigilato-resources)
// reads it while the program runs. Windows counts a process's objects itself (GetGuiResources); Wine
// does not, and there the shell's tally is the only figure: a font, bitmap or window the shell forgets
// to release shows as a live count that keeps rising. It covers only what the shell's own code makes,
// not what the system's controls make inside themselves.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vigilato::win32_shell {

// GDI objects first, then USER objects. Device contexts are those the shell gets or makes for a moment
// (a screen DC to measure text, a memory DC to blend a picture, a paint DC); timers are counted with the
// USER objects, as a timer left running costs like one.
enum class ShellObject { kFont, kBrush, kBitmap, kDeviceContext, kWindow, kMenu, kIcon, kTimer };
inline constexpr std::size_t kShellObjectKinds = 8;

struct ShellObjectTally {
  std::array<std::int64_t, kShellObjectKinds> made{};
  std::array<std::int64_t, kShellObjectKinds> released{};

  // Made and not yet released.
  std::int64_t Live(ShellObject kind) const;
  std::int64_t LiveGdi() const;
  std::int64_t LiveUser() const;
  // Everything made since the process started, released or not: how much the shell churns.
  std::int64_t MadeInAll() const;
};

// Adds one object of `kind` made (or released) to this process's tally.
void AddToShellObjectTally(ShellObject kind, bool made);
ShellObjectTally ThisProcessShellObjects();
// The tally of another process (or this one) by its id; nothing when it keeps none (no shell, or a
// program that is not this one).
std::optional<ShellObjectTally> ShellObjectsOf(DWORD process_id);

}  // namespace vigilato::win32_shell
