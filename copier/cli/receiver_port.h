// What the copy driver needs from the receiver component and the file streams. The program
// wires these to TPvrReceiver and TPvrFileStream; the driver's tests use fakes. (What the
// driver does to PC files by name goes through platform::FileSystem.)
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "copier/PvrReceiver/result_codes.h"
#include "platform/pc_dir.h"
#include "platform/pc_file.h"

namespace copier {

// The attribute mask of a search that lists every kind of entry, on either side.
inline constexpr int32_t kAllEntries = platform::kFaAnyFile;

class TEventHandler;

// An open file on the PC or the receiver.
class CopyStream {
 public:
  virtual ~CopyStream() = default;
  // Bytes transferred; 0 on failure or at the end of the file.
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count) = 0;
  // Write that may use the buffer's bytes while it runs (they are back when it returns), so a
  // receiver stream frames its packets in the buffer instead of copying each block.
  virtual int32_t WriteInPlace(void* buffer, int32_t count) { return Write(buffer, count); }
  // 0 after a successful Read or Write, the failure code after a failed one.
  virtual int64_t LastError() const = 0;
  // What the failure code means for people (the system's or the receiver's text); may be empty.
  virtual std::string LastErrorText() const { return std::string(); }
  virtual int64_t GetSize64() = 0;
  // Origin 0 from the start, 1 from the current position, 2 from the end; the new position,
  // or a negative result when the stream cannot move there.
  virtual int64_t Seek64(int64_t offset, int origin) = 0;
  // Copies up to count bytes from the source's position to this stream's position inside the
  // system, without a buffer of ours, when both ends allow it. Returns the bytes copied (0 at
  // the end of the source), kCopyFailed, or kKernelCopyUnsupported when the buffer loop must do it.
  virtual int64_t KernelCopyFrom(CopyStream& source, int64_t count);
  // A receiver file's later writes stamp it with this packed date and time; a PC file is
  // stamped once complete (platform::FileSystem::SetFileTime), so PC streams ignore it.
  virtual void SetWriteStamp(uint32_t packed) { (void)packed; }
};

inline constexpr int64_t kCopyFailed = -1;
inline constexpr int64_t kKernelCopyUnsupported = -2;
inline int64_t CopyStream::KernelCopyFrom(CopyStream&, int64_t) { return kKernelCopyUnsupported; }

// One entry of a receiver directory search.
struct ListedEntry {
  std::string Name;
  int32_t Attr = 0;
  int32_t Time = 0;  // packed date and time
  int64_t Size = 0;
};

// A folder whose listing could not be read (the receiver did not answer, ...); what() is
// the cause for people.
class ListingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The words for a folder the user may not read, on the PC, in a copy and in a listing alike.
inline constexpr std::string_view kPermissionDenied = "permission denied";

// Open modes the driver uses (the platform's).
inline constexpr uint16_t kOpenReadExclusive = platform::kFmOpenRead | platform::kFmShareExclusive;
inline constexpr uint16_t kOpenCreate = platform::kFmCreate;
// Read and write, exclusive: an existing destination that a resumed copy continues.
inline constexpr uint16_t kOpenReadWrite = platform::kFmOpenReadWrite | platform::kFmShareExclusive;
// The partial file of a PC destination (see platform::FileSystem::FilePartialOpen): created
// anew, an earlier run's taken as it is or emptied, or held while the receiver library writes it.
inline constexpr uint16_t kOpenPartialNew = platform::kFmPartialNew;
inline constexpr uint16_t kOpenPartialTake = platform::kFmPartialTake;
inline constexpr uint16_t kOpenPartialTakeEmpty = platform::kFmPartialTakeEmpty;
inline constexpr uint16_t kOpenPartialHold = platform::kFmPartialHold;

class ReceiverPort {
 public:
  virtual ~ReceiverPort() = default;
  virtual bool DllLoaded() const = 0;
  // Starts device detection; the events report its progress. Throws on failure.
  virtual void StartDeviceNotification() = 0;
  virtual bool Connected() const = 0;
  virtual bool TurboMode() const = 0;
  virtual void SetTurboMode(bool on) = 0;
  // Starts an assist transfer from the byte offset on (0: the whole file); false when it
  // could not be started.
  virtual bool StartCopyTask(const std::string& source, const std::string& dest, int64_t offset) = 0;
  // Asks the running assist transfer to end after its block in progress (it then ends failed).
  virtual void CancelCopyTask() = 0;
  // The running assist transfer's progress in percent, -1 when the library cannot tell.
  virtual int32_t CopyTaskPercent() = 0;
  // Every entry of a receiver search (first/next/close) with the attribute mask. Throws
  // ListingError when the folder could not be listed, anything else when the search raises.
  virtual std::vector<ListedEntry> ListReceiver(const std::string& path, int32_t attr) = 0;
  // The same search for a listing, which must tell an empty result from a folder that could
  // not be read: the entries, and the code of the search's start (copier::kFindOk when something
  // matched, copier::kFindNoMoreFiles when nothing did, any other code when the folder could not
  // be read).
  virtual int32_t SearchReceiver(const std::string& path, int32_t attr, std::vector<ListedEntry>& entries) = 0;
  // What a code of SearchReceiver means, in words for people.
  virtual std::string SearchErrorText(int32_t code) const = 0;
  // The receiver's absolute form of a receiver path, to tell two spellings of one file.
  virtual std::string ResolvePath(const std::string& path) const = 0;
  // A stream on a PC or receiver file (kOpenReadExclusive or kOpenCreate). Throws when the
  // file cannot be opened or created; what() is then the cause for people.
  virtual std::unique_ptr<CopyStream> OpenStream(const std::string& path, uint16_t mode) = 0;
  // The message pump through which the receiver's events (arrival, the end of an assist
  // transfer) reach the handler: handles every pending message and returns.
  virtual void ProcessMessages() = 0;
  // Sleeps until a message may be there, at most the given time, so waits do not spin.
  virtual void WaitForMessage(uint32_t timeout_ms) = 0;
};

}  // namespace copier
