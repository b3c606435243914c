#include "desktop/win32/shell_object_tally.h"

#include <atomic>
#include <new>
#include <string>

namespace vigilato::win32_shell {
namespace {

// What a reader checks before it trusts a block: a block of another layout (another version of the
// program) is not read.
constexpr std::uint32_t kLayout = 0x56534F31;

// The same layout in 32-bit and 64-bit programs, so that either reads the other's.
struct SharedBlock {
  std::atomic<std::uint32_t> layout;
  std::array<std::atomic<std::int64_t>, kShellObjectKinds> made;
  std::array<std::atomic<std::int64_t>, kShellObjectKinds> released;
};
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the counts are shared between processes");
static_assert(sizeof(SharedBlock) == 8 + 2 * 8 * kShellObjectKinds);

std::wstring BlockName(DWORD process_id) {
  return L"Local\\VigilatoShellObjects." + std::to_wstring(process_id);
}

SharedBlock* MakeOwnBlock() {
  // The mapping's handle stays open for the life of the process: the block lives as long as it does.
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedBlock),
                                      BlockName(GetCurrentProcessId()).c_str());
  void* view =
      mapping != nullptr ? MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedBlock)) : nullptr;
  // Without shared memory the shell still counts, for itself only.
  static SharedBlock unshared{};
  SharedBlock* block = view != nullptr ? new (view) SharedBlock{} : &unshared;
  block->layout.store(kLayout);
  return block;
}

SharedBlock& OwnBlock() {
  static SharedBlock* const block = MakeOwnBlock();
  return *block;
}

ShellObjectTally Read(const SharedBlock& block) {
  ShellObjectTally tally;
  for (std::size_t kind = 0; kind < kShellObjectKinds; ++kind) {
    tally.made[kind] = block.made[kind].load(std::memory_order_relaxed);
    tally.released[kind] = block.released[kind].load(std::memory_order_relaxed);
  }
  return tally;
}

std::size_t IndexOf(ShellObject kind) { return static_cast<std::size_t>(kind); }

}  // namespace

std::int64_t ShellObjectTally::Live(ShellObject kind) const {
  return made[IndexOf(kind)] - released[IndexOf(kind)];
}

std::int64_t ShellObjectTally::LiveGdi() const {
  return Live(ShellObject::kFont) + Live(ShellObject::kBrush) + Live(ShellObject::kBitmap) +
         Live(ShellObject::kDeviceContext);
}

std::int64_t ShellObjectTally::LiveUser() const {
  return Live(ShellObject::kWindow) + Live(ShellObject::kMenu) + Live(ShellObject::kIcon) +
         Live(ShellObject::kTimer);
}

std::int64_t ShellObjectTally::MadeInAll() const {
  std::int64_t sum = 0;
  for (const std::int64_t count : made) sum += count;
  return sum;
}

void AddToShellObjectTally(ShellObject kind, bool made) {
  SharedBlock& block = OwnBlock();
  (made ? block.made : block.released)[IndexOf(kind)].fetch_add(1, std::memory_order_relaxed);
}

ShellObjectTally ThisProcessShellObjects() { return Read(OwnBlock()); }

std::optional<ShellObjectTally> ShellObjectsOf(DWORD process_id) {
  HANDLE mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, BlockName(process_id).c_str());
  if (mapping == nullptr) return std::nullopt;
  std::optional<ShellObjectTally> tally;
  if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(SharedBlock))) {
    const auto& block = *static_cast<const SharedBlock*>(view);
    if (block.layout.load() == kLayout) tally = Read(block);
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return tally;
}

}  // namespace vigilato::win32_shell
