// The Firebird server on loopback (127.0.0.1:3050) for the tests that go through a server rather than
// the embedded engine. Available() starts the server when none is running (scripts/firebird-loopback;
// the test run stops it at the end) and tells why when none can be had, so the test can skip:
//
//   LoopbackFirebirdServer server;
//   if (!server.Available()) GTEST_SKIP() << server.Reason();
//   ... "127.0.0.1:" + path, user "SYSDBA", password server.SysdbaPassword() ...
//
// A database for the server lies in a folder the server's user may write (see ServerWritableFolder);
// the embedded engine never opens it, so the two never share a file.
#pragma once

#include <filesystem>
#include <string>

namespace vigilato::testing {

class LoopbackFirebirdServer {
 public:
  LoopbackFirebirdServer();

  bool Available() const { return available_; }
  const std::string& Reason() const { return reason_; }
  const std::string& SysdbaPassword() const { return password_; }
  // "127.0.0.1:" followed by the file's path.
  static std::string DatabaseName(const std::filesystem::path& file);
  // Opens a folder's permissions so a server running under its own user can create files in it.
  static void ServerWritableFolder(const std::filesystem::path& folder);

 private:
  bool available_ = false;
  std::string reason_;
  std::string password_;
};

}  // namespace vigilato::testing
