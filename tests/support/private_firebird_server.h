// A Firebird server of one test's own on a free loopback port, run from a root of its own
// (scripts/firebird-loopback with a port), so the test may stop it and start it again without
// disturbing the tests that share the server on 3050:
//
//   PrivateFirebirdServer server(folder);
//   if (!server.Available()) GTEST_SKIP() << server.Reason();
//   ... server.DatabaseName(file), user "SYSDBA", password server.SysdbaPassword() ...
//   server.Stop();  ... server.Start();
//
// The server is stopped when the object goes (let go first when frozen). Under Wine the test program
// drives the same Linux server through Wine (support/linux_side.h).
#pragma once

#include <filesystem>
#include <string>

namespace vigilato::testing {

class PrivateFirebirdServer {
 public:
  // Starts the server; its state (root, lock files, log) lies in `state_dir`.
  explicit PrivateFirebirdServer(std::filesystem::path state_dir);
  ~PrivateFirebirdServer();
  PrivateFirebirdServer(const PrivateFirebirdServer&) = delete;
  PrivateFirebirdServer& operator=(const PrivateFirebirdServer&) = delete;

  bool Available() const { return available_; }
  const std::string& Reason() const { return reason_; }
  const std::string& SysdbaPassword() const { return password_; }
  // "127.0.0.1/PORT:" followed by the file's path.
  std::string DatabaseName(const std::filesystem::path& file) const;

  // True when the server answers afterwards.
  bool Start();
  // Ends the server process, with a hard stop when it does not end at once.
  void Stop();

  // Stops the server process in its tracks (SIGSTOP) and lets it go on (SIGCONT): while frozen it holds
  // its connections open and answers nothing, as a server that hangs does. The system still accepts new
  // connections on its port. True when the signal reached the process.
  bool Freeze();
  bool Thaw();

 private:
  bool RunScript(const std::string& action) const;
  // Sends the signal named (STOP, CONT) to the server process.
  bool Signal(const std::string& signal) const;

  std::filesystem::path state_dir_;
  int port_ = 0;
  bool available_ = false;
  bool frozen_ = false;
  std::string reason_;
  std::string password_;
};

}  // namespace vigilato::testing
