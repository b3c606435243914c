// When the program's notification-area icon is to be added: as soon as the area exists, and again at
// every later look until an add has succeeded; again after the area was made anew.
#include "app/notification_icon_presence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vigilato {
namespace {

// What one look finds: whether the area exists, whether an add tried then succeeds, and whether the
// area has just been made anew.
struct Look {
  bool area_available;
  bool add_succeeds = true;
  bool area_made_anew = false;
};

struct Looks {
  const char* name;
  std::vector<Look> looks;
  std::vector<bool> add_tried;  // at each look
  bool icon_up_at_the_end;
};

class NotificationIconPresenceTest : public ::testing::TestWithParam<Looks> {};

TEST_P(NotificationIconPresenceTest, AddsTheIconUntilAnAddSucceeds) {
  const Looks& looks = GetParam();
  NotificationIconPresence presence;
  std::vector<bool> tried;
  for (const Look& look : looks.looks) {
    if (look.area_made_anew) presence.AreaMadeAnew();
    const bool due = presence.AddDue(look.area_available);
    tried.push_back(due);
    if (due) presence.AddTried(look.add_succeeds);
  }
  EXPECT_EQ(tried, looks.add_tried);
  EXPECT_EQ(presence.IconUp(), looks.icon_up_at_the_end);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, NotificationIconPresenceTest,
    ::testing::Values(Looks{"AreaThereAtStart", {{true}}, {true}, true},
                      Looks{"AreaAppearsLater", {{false}, {false}, {true}}, {false, false, true}, true},
                      Looks{"AddedOnlyOnce", {{true}, {true}, {true}}, {true, false, false}, true},
                      Looks{"AreaGoneAfterTheIconIsUp",
                            {{false}, {true}, {false}, {true}},
                            {false, true, false, false},
                            true},
                      Looks{"AreaNeverThere", {{false}, {false}, {false}}, {false, false, false}, false},
                      Looks{"RefusedAddsAreTriedAgain",
                            {{true, false}, {true, false}, {true, true}, {true}},
                            {true, true, true, false},
                            true},
                      Looks{"StillRefused", {{true, false}, {true, false}}, {true, true}, false},
                      Looks{"AddedAgainAfterTheAreaIsMadeAnew",
                            {{true}, {true, false, true}, {true, true}, {true}},
                            {true, true, true, false},
                            true}),
    [](const ::testing::TestParamInfo<Looks>& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace vigilato
