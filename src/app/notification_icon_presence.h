// Whether the program's notification-area icon is to be put up now. At log-on the program often starts
// before the desktop's notification area exists; the shell then looks again now and then, and puts the
// icon up as soon as the area is there. Kept free of any toolkit, so every shell decides alike.
#pragma once

namespace vigilato {

class NotificationIconPresence {
 public:
  // One look, with whether the notification area exists now. True exactly when the icon is to be shown
  // now: the area exists and the icon is not up yet. After a true answer the icon counts as up.
  bool IconDue(bool area_available) {
    if (icon_up_ || !area_available) return false;
    icon_up_ = true;
    return true;
  }

  // The icon is up: there is nothing left to look for.
  bool IconUp() const { return icon_up_; }

 private:
  bool icon_up_ = false;
};

}  // namespace vigilato
