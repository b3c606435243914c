// Who stands on an object of the connection and must hear from it before it ends: a query's statement
// and cursor before the connection detaches, its cursor before the transaction ends, a transaction
// before the connection closes. Each user holds a membership in its owner's list, and whichever of the
// two goes first cuts the link: the owner never reaches a user that has gone, and a user that outlives
// its owner is told so instead of reaching it.
#pragma once

#include <algorithm>
#include <vector>

namespace vigilato {

template <typename User>
class FbUsers {
 public:
  class Membership {
   public:
    Membership(FbUsers& users, User& user) : users_(&users), user_(user) { users_->members_.push_back(this); }
    ~Membership() {
      if (users_ != nullptr) users_->Forget(this);
    }
    Membership(const Membership&) = delete;
    Membership& operator=(const Membership&) = delete;

    // False once the owner has gone.
    bool OwnerAlive() const { return users_ != nullptr; }

   private:
    friend class FbUsers;
    FbUsers* users_;
    User& user_;
  };

  FbUsers() = default;
  ~FbUsers() {
    for (Membership* member : members_) member->users_ = nullptr;
  }
  FbUsers(const FbUsers&) = delete;
  FbUsers& operator=(const FbUsers&) = delete;

  // Calls `action` on each user, in the order they joined. A user that leaves meanwhile is not called
  // after it has left; one that joins meanwhile is not called.
  template <typename Action>
  void ForEach(Action&& action) {
    const std::vector<Membership*> joined = members_;
    for (Membership* member : joined) {
      if (std::find(members_.begin(), members_.end(), member) != members_.end()) action(member->user_);
    }
  }

 private:
  void Forget(Membership* member) {
    members_.erase(std::remove(members_.begin(), members_.end(), member), members_.end());
  }

  std::vector<Membership*> members_;
};

}  // namespace vigilato
