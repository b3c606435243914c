/*
 * Replaces a file by writing a temporary beside it and renaming that over the target, and reads
 * files whole. Failures come back as the failed call's name with the errno text, and the temporary
 * is unlinked after a failed write or rename.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/atomic_file.h"

namespace vigilato {
namespace {

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// One write may take only part of the content, so the loop goes on from the offset reached; a call
// interrupted by a signal is repeated.
bool WriteAll(int descriptor, const std::string& content) {
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = write(descriptor, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string ReplaceFileAtomically(const std::filesystem::path& target, const std::string& content) {
  std::error_code ignored;
  // The error can be ignored: a folder still missing makes open fail below, and a bare file name
  // has no folder to make.
  std::filesystem::create_directories(target.parent_path(), ignored);
  // One temporary name per process: two writers of one file never share a half-written temporary.
  const std::filesystem::path temporary =
      target.string() + ".tmp" + std::to_string(static_cast<long>(getpid()));
  const int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (descriptor < 0) return SystemError("open");
  const bool written = WriteAll(descriptor, content);
  // close and unlink may change errno, so the write's error is kept for the message.
  const int write_error = errno;
  close(descriptor);
  if (!written) {
    unlink(temporary.c_str());
    errno = write_error;
    return SystemError("write");
  }
  if (rename(temporary.c_str(), target.c_str()) != 0) {
    // The message is built before unlink can change errno.
    const std::string error = SystemError("rename");
    unlink(temporary.c_str());
    return error;
  }
  return "";
}

std::string ReplaceFileAtomically(const std::filesystem::path& target, const std::string& content,
                                  ReplaceWay /*way*/) {
  return ReplaceFileAtomically(target, content);
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return content;
}

}  // namespace vigilato
