// A stream over one file on the PC or on the receiver's disk; a name that begins with "#"
// lies on the receiver. The same copy loop thus serves all four directions.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "copier/PvrReceiver/PvrReceiver.h"
#include "platform/file_system.h"

namespace copier {

class EStreamError : public std::runtime_error {
 public:
  explicit EStreamError(const std::string& message, std::string cause = std::string())
      : std::runtime_error(message), Cause(std::move(cause)) {}
  std::string Cause;  // why, for people ("invalid name ..."); may be empty
};
// "Cannot create file NAME"
class EFCreateError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// "Cannot open file NAME"
class EFOpenError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
// A PC file operation failed (the system's error text).
class EOSError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a stream's file lies: the receiver (the component's handle operations) or the PC
// (the open files of the PC's file system). Chosen once, when the stream is made.
class TStreamBackend {
 public:
  virtual ~TStreamBackend() = default;
  // Creates (create) or opens the file: its handle, or a negative value with cause set.
  virtual int32_t Open(bool create, uint16_t Mode, const std::string& FileName, std::string& cause) = 0;
  virtual void Close(int32_t Handle) = 0;
  // Bytes transferred, or a negative value with cause set.
  virtual int32_t Read(int32_t Handle, void* Buffer, int32_t Count, std::string& cause) = 0;
  virtual int32_t Write(int32_t Handle, const void* Buffer, int32_t Count, std::string& cause) = 0;
  // Write, allowed to use the buffer's bytes while it runs (they are back when it returns).
  virtual int32_t WriteInPlace(int32_t Handle, void* Buffer, int32_t Count, std::string& cause) {
    return Write(Handle, Buffer, Count, cause);
  }
  virtual int32_t Seek(int32_t Handle, int32_t Offset, int Origin) = 0;
  virtual int64_t Seek64(int32_t Handle, int64_t Offset, int Origin) = 0;
  // Sets the file's end at NewSize (not negative); raises on failure.
  virtual void SetSize64(int32_t Handle, int64_t NewSize) = 0;
  virtual bool IsReceiver() const = 0;
};

class TPvrFileStream {
 public:
  // Mode: fmCreate (creates, replacing an existing file) or access | sharing.
  // Raises EFCreateError / EFOpenError when the file cannot be created / opened.
  // PcFiles opens a PC file (it must outlive the stream); Receiver may be null for PC files.
  TPvrFileStream(platform::FileSystem& PcFiles, TPvrReceiver* Receiver, uint16_t Mode, const std::string& FileName);
  ~TPvrFileStream();
  TPvrFileStream(const TPvrFileStream&) = delete;
  TPvrFileStream& operator=(const TPvrFileStream&) = delete;

  // Bytes transferred; 0 on any failure. A failure also sets LastError(), so a caller can
  // tell a failed transfer from the end of the file: Read returning 0 with LastError() == 0
  // is the end of the file; Write returning less than Count means the write failed.
  int32_t Read(void* Buffer, int32_t Count);
  int32_t Write(const void* Buffer, int32_t Count);
  // Write that may use the buffer's bytes while it runs and puts them back before it returns:
  // a receiver file's data packets are then framed inside the buffer, not copied.
  int32_t WriteInPlace(void* Buffer, int32_t Count);
  // The negative result of the failed Read/Write (a receiver error), -1 for a PC failure,
  // 0 after a successful one.
  int64_t LastError() const { return FLastError; }
  // Why the last Read/Write failed, for people (the receiver's or the system's error text,
  // or the text of an exception met on the way); empty after a successful one.
  const std::string& LastErrorText() const { return FLastErrorText; }

  // New position, or the negative result of the underlying operation.
  int32_t Seek(int32_t Offset, int Origin);
  int64_t Seek64(int64_t Offset, int Origin);
  int64_t GetSize64();
  void SetSize(int32_t NewSize) { SetSize64(NewSize); }
  // Raises EPvrError "Error on setting size." (receiver) or EOSError (PC) on failure. A
  // negative size, and for a receiver file a size above the current one (receiver files
  // never get a gap), are invalid parameters (kErrorInvalidParameter).
  void SetSize64(int64_t NewSize);

  // A receiver file's later writes stamp it with this packed date and time (a PC file is
  // stamped by its own means once complete); false when the receiver refuses.
  bool SetReceiverTime(int32_t Packed) {
    return FIsReceiver && FReceiver != nullptr && FReceiver->FileSetTime(FHandle, Packed) == 0;
  }
  bool IsReceiver() const { return FBackend->IsReceiver(); }
  // The platform's handle of a PC file (for copies the system does itself); -1 on the receiver.
  int32_t PcHandle() const { return FIsReceiver ? -1 : FHandle; }

 private:
  // Keeps the outcome of a transfer of Count wanted bytes; the bytes transferred, 0 on failure.
  int32_t Transferred(int32_t r, int32_t Count, std::string cause);

  bool FIsReceiver = false;
  int32_t FHandle = -1;
  TPvrReceiver* FReceiver = nullptr;
  std::unique_ptr<TStreamBackend> FBackend;
  int64_t FLastError = 0;
  std::string FLastErrorText;
};

}  // namespace copier
