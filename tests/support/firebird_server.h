// The Firebird server on loopback for the tests that go through a server rather than the embedded
// engine. On Linux it is the installed one on 127.0.0.1:3050: Available() starts it when none is
// running (scripts/firebird-loopback; the test run stops it at the end). Under Wine it is the one the
// test run started for the Windows test programs (its state folder in VIGILATO_FIREBIRD_SERVER_STATE,
// its port in the file "port" there), and every database of theirs goes through it. Available() tells
// why when none can be had, so the test can skip:
//
//   LoopbackFirebirdServer server;
//   if (!server.Available()) GTEST_SKIP() << server.Reason();
//   ... server.DatabaseName(file), user "SYSDBA", password server.SysdbaPassword() ...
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
  // "127.0.0.1:" followed by the file's path on Linux; "127.0.0.1/PORT:" followed by the path the
  // server knows the file by under Wine.
  static std::string DatabaseName(const std::filesystem::path& file);
  static int Port();
  // The file's path as the server opens it.
  static std::string ServerPath(const std::filesystem::path& file);
  // Opens a folder's permissions so a server running under its own user can create files in it.
  static void ServerWritableFolder(const std::filesystem::path& folder);

 private:
  bool available_ = false;
  std::string reason_;
  std::string password_;
};

}  // namespace vigilato::testing
