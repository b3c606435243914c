/*
 * Makes uniquely named folders and switches the current directory for a scope, undoing both in
 * destructors that swallow errors, and reads and writes whole files in binary mode.
 */
#include "support/temp_folder.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vigilato::testing {
namespace {

// The random part keeps processes running at once apart; the counter keeps calls within one
// process apart.
std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  std::random_device entropy;
  return std::to_string(entropy()) + "-" + std::to_string(counter++);
}

}  // namespace

TempFolder::TempFolder(std::string_view prefix) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() / (std::string(prefix) + "-" + UniqueSuffix());
    // Returns false when the folder already exists, so a taken name leads to another attempt;
    // other errors throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = std::move(candidate);
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
  // Taking an error_code keeps a failed restore from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

void WriteFileBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open ends here too, since it leaves the stream in a failed state.
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string ReadFileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vigilato::testing
