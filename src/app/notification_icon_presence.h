// Whether the program's notification-area icon is to be added now. At log-on the program often starts
// before the desktop's notification area exists, and while the desktop's shell is still busy an add can
// be refused even where the area exists; the shell then looks again now and then, and tries again until
// an add has succeeded. The same after the area was made anew (the shell restarted). Kept free of any
// toolkit, so every shell decides alike.
#pragma once

namespace vigilato {

class NotificationIconPresence {
 public:
  // One look, with whether the notification area exists now: true when the icon is to be added now
  // (the area exists and the icon is not up).
  bool AddDue(bool area_available) const { return area_available && !icon_up_; }

  // How the add went; only a success counts the icon as up, so a refused one is tried again.
  void AddTried(bool succeeded) { icon_up_ = succeeded; }

  // The notification area was made anew: the icon has to be added again.
  void AreaMadeAnew() { icon_up_ = false; }

  // The icon is up: there is nothing left to look for.
  bool IconUp() const { return icon_up_; }

 private:
  bool icon_up_ = false;
};

}  // namespace vigilato
