// The entry point of the Firebird client library. On Linux the program links the client. On Windows it
// loads fbclient.dll when the database is first used: beside the executable first (where the installer
// puts the client the program ships), then in the folder
// of the Firebird installation registered in the registry, then along the DLL search path; the client
// must be Firebird 3 or later (its object interface) and of the program's own bitness, and talks to
// servers from 2.5 on.
#pragma once

#include <firebird/Interface.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace vigilato {

// No usable client was found; the message, for the log, names what was looked for and where.
class FirebirdClientUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The client's master interface. Raises FirebirdClientUnavailable when there is no usable client; the
// next call looks again, so a client put in place later is found without a restart.
Firebird::IMaster* FirebirdMasterInterface();

#ifdef _WIN32

// A place where the client may be: a full file name, or a bare one for the DLL search path. A place
// with no file (no installation registered) only appears in the message.
struct FirebirdClientPlace {
  std::filesystem::path file;
  std::string description;  // what the place is, in the message
  // The client shipped with the program has its own folder as its root (FIREBIRD), whatever another
  // installation set it to: it reads its message file from there and no configuration meant for another
  // version of Firebird.
  bool own_root = false;
};

// Where the program looks, in order.
std::vector<FirebirdClientPlace> FirebirdClientPlaces();

// The master interface of the first usable client among `places`; the library stays loaded for the life
// of the process. Raises FirebirdClientUnavailable saying what each place held.
Firebird::IMaster* LoadFirebirdClient(const std::vector<FirebirdClientPlace>& places);

#endif

}  // namespace vigilato
