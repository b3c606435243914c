// The list of an owner's users: a user that has gone is never reached, whichever goes first.
#include "data/fb_users.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace vigilato {
namespace {

struct Recorder {
  int id;
  std::vector<int>& calls;
  std::function<void()> on_call;
};

TEST(FbUsersTest, AUserThatGoesDuringTheWalkIsNotCalledAfterwards) {
  FbUsers<Recorder> users;
  std::vector<int> calls;
  Recorder first{1, calls, {}};
  std::optional<Recorder> second;
  second.emplace(Recorder{2, calls, {}});
  FbUsers<Recorder>::Membership first_in(users, first);
  auto second_in = std::make_optional<FbUsers<Recorder>::Membership>(users, *second);
  Recorder third{3, calls, {}};
  FbUsers<Recorder>::Membership third_in(users, third);
  // Releasing the first user's objects ends the second user.
  first.on_call = [&] {
    second_in.reset();
    second.reset();
  };

  users.ForEach([](Recorder& user) {
    user.calls.push_back(user.id);
    if (user.on_call) user.on_call();
  });

  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

TEST(FbUsersTest, AMembershipOutlivingItsListKnowsTheOwnerHasGone) {
  std::vector<int> calls;
  Recorder user{1, calls, {}};
  std::optional<FbUsers<Recorder>> users;
  users.emplace();
  const FbUsers<Recorder>::Membership membership(*users, user);
  EXPECT_TRUE(membership.OwnerAlive());
  users.reset();
  EXPECT_FALSE(membership.OwnerAlive());
}

}  // namespace
}  // namespace vigilato
