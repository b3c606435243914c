// Who holds a named lock, as the refusal to run a second worker tells it.
#include "platform/lock_holder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <string>

#include "platform/named_lock.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

#ifndef _WIN32
TEST(LockHolder, TheProcessHoldingTheLockFileIsNamed) {
  const testing::TempFolder folder;
  const NamedLock::Name name = (folder / "worker.lock").native();
  {
    const NamedLock lock(name);
    ASSERT_TRUE(lock.Held());
    const std::string holder = DescribeLockHolder(name);
    EXPECT_EQ(holder.rfind("processo " + std::to_string(getpid()) + " (", 0), 0u) << holder;
  }
  // Let go (the file stays): nobody holds it.
  EXPECT_EQ(DescribeLockHolder(name), "");
  EXPECT_EQ(DescribeLockHolder((folder / "missing.lock").native()), "");
}
#else
TEST(LockHolder, AMutexsOwnerIsNotTold) {
  const NamedLock lock(L"Local\\vigilato-lock-holder-test");
  ASSERT_TRUE(lock.Held());
  EXPECT_EQ(DescribeLockHolder(L"Local\\vigilato-lock-holder-test"), "");
}
#endif

}  // namespace
}  // namespace vigilato
