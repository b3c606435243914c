// When the program's notification-area icon is to be put up: once, as soon as the area exists.
#include "app/notification_icon_presence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vigilato {
namespace {

struct Looks {
  const char* name;
  std::vector<bool> area_available;  // what each look finds
  std::vector<bool> icon_due;        // what each look answers
};

class NotificationIconPresenceTest : public ::testing::TestWithParam<Looks> {};

TEST_P(NotificationIconPresenceTest, ShowsTheIconOnceWhenTheAreaIsThere) {
  const Looks& looks = GetParam();
  NotificationIconPresence presence;
  std::vector<bool> answers;
  for (const bool available : looks.area_available) answers.push_back(presence.IconDue(available));
  EXPECT_EQ(answers, looks.icon_due);
  const bool ever_available =
      std::find(looks.area_available.begin(), looks.area_available.end(), true) != looks.area_available.end();
  EXPECT_EQ(presence.IconUp(), ever_available);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, NotificationIconPresenceTest,
    ::testing::Values(
        Looks{"AreaThereAtStart", {true}, {true}},
        Looks{"AreaAppearsLater", {false, false, true}, {false, false, true}},
        Looks{"IconPutUpOnlyOnce", {true, true, true}, {true, false, false}},
        Looks{"AreaGoneAfterTheIconIsUp", {false, true, false, true}, {false, true, false, false}},
        Looks{"AreaNeverThere", {false, false, false}, {false, false, false}}),
    [](const ::testing::TestParamInfo<Looks>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vigilato
