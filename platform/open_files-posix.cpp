#include <errno.h>
#include <stdio.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/open_files.h"

// Sharing is mapped onto advisory whole-file locks, which also conflict between two opens
// inside one process: exclusive and deny-read take an exclusive lock, deny-write a shared
// one, deny-none none.

namespace platform::open_files {
namespace {

thread_local int lastError = 0;

int32_t Fail() {
  lastError = errno;
  return -1;
}

int LockFor(uint32_t sharing) {
  switch (sharing) {
    case 0:
    case 16:
    case 48:
      return LOCK_EX;
    case 32:
      return LOCK_SH;
    default:
      return 0;
  }
}

}  // namespace

int32_t Open(const std::string& path, uint32_t mode) {
  const uint32_t access = mode & 15;
  const uint32_t sharing = mode & 240;
  int flags = 0;
  switch (access) {
    case 0: flags = O_RDONLY; break;
    case 1: flags = O_WRONLY; break;
    case 2: flags = O_RDWR; break;
    default: errno = EINVAL; return Fail();
  }
  if (sharing > 64) {
    errno = EINVAL;
    return Fail();
  }
  const int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return Fail();
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    errno = EISDIR;
    return Fail();
  }
  const int lock = LockFor(sharing);
  if (lock != 0 && flock(fd, lock | LOCK_NB) != 0) {
    const int e = errno == EWOULDBLOCK ? EACCES : errno;
    close(fd);
    errno = e;
    return Fail();
  }
  // Files opened only for reading are copy sources read from start to end: a larger
  // read-ahead suits them. A hint only, so its failure does not matter.
  if (access == 0) (void)posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

int32_t Create(const std::string& path) {
  // Lock before emptying, so a file another handle holds is not cut.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return Fail();
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    errno = EACCES;
    return Fail();
  }
  // A file that is already empty (a new one, mostly) is not cut again: ext4 marks a file
  // cut to zero for a flush of all its data at close, which made closing a freshly copied
  // large file take a large part of the copy time.
  struct stat st {};
  if (fstat(fd, &st) != 0 || (st.st_size != 0 && ftruncate(fd, 0) != 0)) {
    const int e = errno;
    close(fd);
    errno = e;
    return Fail();
  }
  return fd;
}

int32_t Read(int32_t handle, void* buffer, int32_t count) {
  if (count < 0) {
    errno = EINVAL;
    return Fail();
  }
  int32_t total = 0;
  auto* p = static_cast<char*>(buffer);
  while (total < count) {
    const ssize_t n = read(handle, p + total, static_cast<size_t>(count - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail();
    }
    if (n == 0) break;
    total += static_cast<int32_t>(n);
  }
  return total;
}

int32_t Write(int32_t handle, const void* buffer, int32_t count) {
  if (count < 0) {
    errno = EINVAL;
    return Fail();
  }
  int32_t total = 0;
  const auto* p = static_cast<const char*>(buffer);
  while (total < count) {
    const ssize_t n = write(handle, p + total, static_cast<size_t>(count - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes already written stay counted: the file holds them (a full disk mid-block).
      if (total > 0) {
        lastError = errno;
        return total;
      }
      return Fail();
    }
    total += static_cast<int32_t>(n);
  }
  return total;
}

int64_t Seek(int32_t handle, int64_t offset, int origin) {
  int whence = SEEK_SET;
  switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: errno = EINVAL; return Fail();
  }
  const off_t r = lseek(handle, static_cast<off_t>(offset), whence);
  if (r < 0) return Fail();
  return static_cast<int64_t>(r);
}

bool SetEnd(int32_t handle) {
  const off_t pos = lseek(handle, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(handle, pos) != 0) {
    Fail();
    return false;
  }
  return true;
}

void Close(int32_t handle) {
  if (handle >= 0) close(handle);
}

std::string LastErrorText() {
  char buf[256] = {0};
  // GNU strerror_r may return a static text instead of filling the buffer.
  const char* text = strerror_r(lastError, buf, sizeof buf);
  return text != nullptr ? std::string(text) : std::string(buf);
}

int32_t PartialOpen(const std::string& path, uint32_t mode) {
  if (!IsPartialMode(mode)) {
    errno = EINVAL;
    return Fail();
  }
  const bool create = mode == kFmPartialNew;
  // O_EXCL with O_CREAT never follows a link; O_NOFOLLOW keeps a taken file from being one.
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT | O_EXCL : 0);
  const int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) return Fail();
  struct stat st {};
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode) || (!create && (st.st_nlink != 1 || st.st_uid != geteuid()))) {
    // Not a file this program made: a folder, a device, a file with other names, another user's.
    error = EPERM;
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? EBUSY : errno;
  } else if (mode == kFmPartialTakeEmpty && st.st_size != 0 && ftruncate(fd, 0) != 0) {
    error = errno;
  }
  if (error != 0) {
    close(fd);
    errno = error;
    return Fail();
  }
  return fd;
}

int64_t KernelCopy(int32_t source, int32_t dest, int64_t count) {
  if (count < 0) {
    errno = EINVAL;
    return Fail();
  }
  // One call moves at most 1 GiB; callers loop until the end anyway.
  const size_t chunk = static_cast<size_t>(count < (int64_t{1} << 30) ? count : (int64_t{1} << 30));
  for (;;) {
    const ssize_t n = copy_file_range(source, nullptr, dest, nullptr, chunk, 0);
    if (n >= 0) return static_cast<int64_t>(n);
    if (errno == EINTR) continue;
    // Kernels and file systems that cannot copy between these two files say so before copying
    // anything: a system without the call, files on two file systems (before Linux 5.3), file
    // systems or file kinds that do not take part.
    if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOTSUP ||
        errno == EBADF) {
      lastError = errno;
      return kPcKernelCopyUnsupported;
    }
    return Fail();
  }
}

}  // namespace platform::open_files
