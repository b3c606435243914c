// The Windows test programs that open databases use the Firebird client the build ships, from the
// programs' folder (<build>/bin) with that folder as its root, as a program loads it from beside itself
// (its message file, so the server's errors read as text, lies there too). The test programs lie
// elsewhere, so the client is loaded before the tests: the program's own lookup then finds it among the
// loaded DLLs, by name.
#include <gtest/gtest.h>

#include "platform/firebird_client.h"
#include "support/built_program.h"
#include "support/linux_side.h"

namespace vigilato::testing {
namespace {

class ShippedFirebirdClient : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::filesystem::path client = LocalPath(BuiltProgram("fbclient.dll").generic_string());
    try {
      LoadFirebirdClient({{client, "o cliente que o build entrega", true}});
    } catch (const FirebirdClientUnavailable& error) {
      FAIL() << error.what();
    }
  }
};

const ::testing::Environment* const kShippedFirebirdClient =
    ::testing::AddGlobalTestEnvironment(new ShippedFirebirdClient);

}  // namespace
}  // namespace vigilato::testing
