// Receiver files behind handle numbers. The receiver knows no open files: the table keeps
// position, size, mode and a read-ahead buffer per handle, and every read or write is a whole
// transfer exchange. Paths here are already resolved (see ResolvePath).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "copier/PvrReceiver/PvrReceiver.h"
#include "copier/PvrReceiver/protocol.h"
#include "copier/PvrReceiver/search.h"

namespace copier {

// One open receiver file.
struct TFileListInfo : TReadAhead {
  int32_t Handle = 0;
  std::string FileName;
  int64_t Size = 0;
  int32_t Attr = 0;
  int32_t Time = 0;
  uint32_t Mode = 0;
  int64_t Position = 0;
};

class TPvrFileTable {
 public:
  TPvrFileTable(TPvrProtocol& protocol, TPvrDirectory& directory, const platform::Clock& clock)
      : protocol_(protocol), directory_(directory), clock_(clock) {}

  // The most handles open at once; negative: no limit.
  int32_t Files() const { return FFiles; }
  void SetFiles(int32_t value) { FFiles = value; }
  std::recursive_mutex& Lock() { return FFileListLock; }

  int32_t FileCreate(const std::string& Resolved);
  int32_t FileOpen(const std::string& Resolved, uint32_t Mode);
  void FileClose(int32_t Handle);
  int64_t FileSeek64(int32_t Handle, int64_t Offset, int Origin);
  int32_t FileSeek(int32_t Handle, int32_t Offset, int Origin);
  int32_t FileRead(int32_t Handle, void* Buffer, int32_t Count);
  int32_t FileWrite(int32_t Handle, const void* Buffer, int32_t Count);
  // FileWrite that may use the buffer as room for packet heads (see WriteExchange); the
  // buffer holds its bytes again when the call returns.
  int32_t FileWriteInPlace(int32_t Handle, void* Buffer, int32_t Count);
  int32_t FileSetTime(int32_t Handle, int32_t Time);
  size_t OpenFileCount() const { return FFileList.size(); }
  void CloseAll() { FFileList.clear(); }

 private:
  TFileListInfo* FindHandle(int32_t Handle);
  // The checks before a read or a write (FFileListLock held).
  int32_t HandleForTransfer(int32_t Handle, bool write, TFileListInfo*& rec);
  // The write of both forms; lent is data itself when the caller lends the buffer.
  int32_t Write(int32_t Handle, const uint8_t* data, uint8_t* lent, int32_t Count);
  int32_t OpenFile(const std::string& P, uint32_t Mode);
  int32_t DeleteWithRetries(const std::string& P);

  TPvrProtocol& protocol_;
  TPvrDirectory& directory_;
  const platform::Clock& clock_;
  std::recursive_mutex FFileListLock;
  std::vector<std::unique_ptr<TFileListInfo>> FFileList;
  int32_t FLastHandle = 0;
  int32_t FFiles = -1;
};

}  // namespace copier
