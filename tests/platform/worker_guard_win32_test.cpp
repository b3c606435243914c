// The worker guard's mutex on Windows: made with rights that let nobody open it to keep it in being or
// change its rights; only its existence, which every host sees, says it is held.
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/worker_guard.h"
#include "support/temp_folder.h"

namespace vigilato {
namespace {

using testing::TempFolder;

TEST(WorkerGuardWin32, TheMutexGrantsNobodyMoreThanReadingItsRights) {
  TempFolder folder;
  const std::string name = (folder / "guard").string();
  const WorkerGuard guard(name);
  ASSERT_TRUE(guard.Held());
  const std::wstring mutex = WorkerGuardLockName(name);

  HANDLE reading = OpenMutexW(READ_CONTROL, FALSE, mutex.c_str());
  ASSERT_NE(reading, nullptr) << "the owner's READ_CONTROL, left by the OWNER RIGHTS entry: "
                              << GetLastError();
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(reading, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                            nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(reading);
  wchar_t* text = nullptr;
  ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
      descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr));
  const std::wstring sddl = text;
  LocalFree(text);
  LocalFree(descriptor);
  // Protected, one entry: the owner (the holder's account) may read the rights and nothing else; nobody
  // else is named, so nobody else opens it.
  EXPECT_TRUE(sddl == L"D:P(A;;RC;;;OW)" || sddl == L"D:P(A;;RC;;;S-1-3-4)")
      << std::string(sddl.begin(), sddl.end());

  const WorkerGuard second(name);
  EXPECT_TRUE(second.HeldElsewhere()) << "a mutex that cannot be opened is held elsewhere all the same";
  EXPECT_FALSE(second.MayRunWorker());
}

}  // namespace
}  // namespace vigilato
