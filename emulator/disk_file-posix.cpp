/*
 * Looks up file facts and reads and writes at explicit offsets through POSIX calls. handle_ holds
 * the descriptor, or kClosed when there is none, and both opens close the previous file first.
 * Each transfer passes its own offset, so no file position is shared between calls. On a closed
 * file ReadAt gives 0 and WriteAt gives false.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "emulator/disk_file.h"

namespace emulator {

namespace {

int Fd(intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

// stat follows symbolic links, so a link reports its target and a dangling one gives nothing.
std::optional<FileFacts> LookAt(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileFacts f;
  f.dir = S_ISDIR(st.st_mode);
  f.regular = S_ISREG(st.st_mode);
  f.size = f.regular ? static_cast<uint64_t>(st.st_size) : 0;
  f.readOnly = (st.st_mode & S_IWUSR) == 0;
  f.written = std::chrono::file_clock::from_sys(std::chrono::sys_time<std::chrono::nanoseconds>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  return f;
}

bool DiskFile::OpenRead(const std::filesystem::path& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

bool DiskFile::OpenWrite(const std::filesystem::path& path) {
  Close();
  // There is no O_TRUNC: an existing file keeps its bytes, and writes replace just the ranges they
  // cover.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

void DiskFile::Close() {
  if (handle_ == kClosed) return;
  ::close(Fd(handle_));
  handle_ = kClosed;
}

size_t DiskFile::ReadAt(uint64_t offset, uint8_t* into, size_t count) {
  size_t got = 0;
  while (IsOpen() && got < count) {
    const ssize_t n = ::pread(Fd(handle_), into + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    // End of file and a read error both end here, so a short count does not tell them apart.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

bool DiskFile::WriteAt(uint64_t offset, const uint8_t* first, size_t firstCount, const uint8_t* second,
                       size_t secondCount) {
  iovec pieces[2] = {{const_cast<uint8_t*>(first), firstCount}, {const_cast<uint8_t*>(second), secondCount}};
  int at = 0;
  while (IsOpen() && at < 2) {
    // Empty pieces are passed over first, because a write of 0 bytes counts as failure below.
    if (pieces[at].iov_len == 0) {
      ++at;
      continue;
    }
    const ssize_t n = ::pwritev(Fd(handle_), pieces + at, 2 - at, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    offset += static_cast<uint64_t>(n);
    // A write may stop anywhere in the two pieces. With pieces of 100 and 50 bytes and n = 120,
    // the first is used up and the second goes on at byte 20 with 30 left.
    for (auto left = static_cast<size_t>(n); left > 0 && at < 2;) {
      const size_t taken = left < pieces[at].iov_len ? left : pieces[at].iov_len;
      pieces[at].iov_base = static_cast<uint8_t*>(pieces[at].iov_base) + taken;
      pieces[at].iov_len -= taken;
      left -= taken;
      if (pieces[at].iov_len == 0) ++at;
    }
  }
  return at == 2;
}

}  // namespace emulator
