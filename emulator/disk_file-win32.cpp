/*
 * Does the same work through Win32 calls, with the HANDLE kept in handle_ as an integer. Both
 * opens close the previous file first, and At supplies the position for each transfer, so callers
 * need no seek.
 */
#include <windows.h>

#include "emulator/disk_file.h"

namespace emulator {

namespace {

HANDLE Handle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The position is split into two 32-bit halves: 0x100000005 becomes Offset 5 and OffsetHigh 1.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

intptr_t Open(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  // The share flags let others read, write, rename or delete the file while it is open here.
  const HANDLE h = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? intptr_t{-1} : reinterpret_cast<intptr_t>(h);
}

}  // namespace

// The facts come from separate queries. If the size query fails the size is 0, and if the time
// query fails written stays unset, but the other facts are still returned.
std::optional<FileFacts> LookAt(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return std::nullopt;
  FileFacts f;
  f.dir = std::filesystem::is_directory(status);
  f.regular = std::filesystem::is_regular_file(status);
  if (f.regular) {
    f.size = std::filesystem::file_size(path, ec);
    if (ec) f.size = 0;
  }
  f.readOnly = (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
  const auto when = std::filesystem::last_write_time(path, ec);
  if (!ec) f.written = when;
  return f;
}

bool DiskFile::OpenRead(const std::filesystem::path& path) {
  Close();
  handle_ = Open(path, GENERIC_READ, OPEN_EXISTING);
  return IsOpen();
}

bool DiskFile::OpenWrite(const std::filesystem::path& path) {
  Close();
  // OPEN_ALWAYS creates a missing file and leaves the contents of an existing one in place.
  handle_ = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  return IsOpen();
}

void DiskFile::Close() {
  if (handle_ == kClosed) return;
  CloseHandle(Handle(handle_));
  handle_ = kClosed;
}

size_t DiskFile::ReadAt(uint64_t offset, uint8_t* into, size_t count) {
  size_t got = 0;
  while (IsOpen() && got < count) {
    // A request length is a 32-bit DWORD, so larger counts go in steps of at most 1 GiB. A plain
    // cast would turn 4 GiB into 0.
    const DWORD ask = count - got > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count - got);
    OVERLAPPED o = At(offset + got);
    DWORD n = 0;
    if (!ReadFile(Handle(handle_), into + got, ask, &n, &o) || n == 0) break;
    got += n;
  }
  return got;
}

// The pieces are written one after the other, offset running on across both, so a failure can
// leave the earlier bytes in the file. An empty piece needs no call.
bool DiskFile::WriteAt(uint64_t offset, const uint8_t* first, size_t firstCount, const uint8_t* second,
                       size_t secondCount) {
  const uint8_t* pieces[2] = {first, second};
  size_t counts[2] = {firstCount, secondCount};
  for (int i = 0; i < 2; ++i) {
    size_t done = 0;
    while (done < counts[i]) {
      if (!IsOpen()) return false;
      const DWORD ask = counts[i] - done > 0x40000000 ? 0x40000000 : static_cast<DWORD>(counts[i] - done);
      OVERLAPPED o = At(offset);
      DWORD n = 0;
      if (!WriteFile(Handle(handle_), pieces[i] + done, ask, &n, &o) || n == 0) return false;
      done += n;
      offset += n;
    }
  }
  return true;
}

}  // namespace emulator
