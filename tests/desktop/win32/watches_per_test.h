// A window watch (test::WhenWindowAppears) belongs to the test that set it: one whose window never came
// must not act in a later test, over that test's windows with the released objects its lambda holds.
#pragma once

#include <gtest/gtest.h>

#include "win32_station.h"

namespace vigilato::win32_shell::test {

class ForgetWatchesAfterEachTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { ForgetWatches(); }
};

// Called once before RUN_ALL_TESTS.
inline void ForgetWatchesAfterEachTestFromNowOn() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetWatchesAfterEachTest);
}

}  // namespace vigilato::win32_shell::test
