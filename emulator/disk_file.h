// A file of the emulated disk, read and written at given offsets: one system call a block,
// whatever the position was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace emulator {

// What a listing entry or a read needs to know of a file or folder (links followed), taken in
// one look where the system allows.
struct FileFacts {
  bool dir = false;
  bool regular = false;
  uint64_t size = 0;
  bool readOnly = false;  // the owner may not write it
  std::optional<std::filesystem::file_time_type> written;
};
std::optional<FileFacts> LookAt(const std::filesystem::path& path);

class DiskFile {
 public:
  DiskFile() = default;
  ~DiskFile() { Close(); }
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;

  bool OpenRead(const std::filesystem::path& path);
  // Opens for reading and writing; a missing file is created empty, an existing one kept.
  bool OpenWrite(const std::filesystem::path& path);
  void Close();
  bool IsOpen() const { return handle_ != kClosed; }

  // Up to count bytes from offset on; fewer at the end of the file or on an error.
  size_t ReadAt(uint64_t offset, uint8_t* into, size_t count);
  // first and then second, one after the other from offset on (in one call where the system
  // gathers); false unless every byte was written.
  bool WriteAt(uint64_t offset, const uint8_t* first, size_t firstCount, const uint8_t* second = nullptr,
               size_t secondCount = 0);

 private:
  static constexpr intptr_t kClosed = -1;
  intptr_t handle_ = kClosed;
};

}  // namespace emulator
