// TPvrReceiver: one PVR receiver attached over USB, reached through the vendor library.
// It owns a hidden message window (device notifications, the 1000 ms poll timer and the
// library's end-of-transfer messages arrive there and are handled only while the program
// pumps its message loop), detects and identifies the receiver, switches turbo mode, starts
// the library's background transfers (assist mode), searches the receiver's directories
// and gives receiver files the interface of low-level file functions (handles).
//
// Everything runs on the thread that created the component.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "copier/PvrReceiver/result_codes.h"
#include "copier/pvrusbex/pvrusbex.h"
#include "platform/clock.h"
#include "platform/message_window.h"
#include "platform/pc_dir.h"
#include "platform/pc_file.h"
#include "pvrusb/packet.h"

namespace copier {

// Error codes shared by the component's operations (handle operations return negatives).
inline constexpr int32_t kPvrOk = 0;
inline constexpr int32_t kPvrNotConnected = 0xFFFFFF;        // also every command's start value
inline constexpr int32_t kPvrDeviceErrorBase = 0xF0000;      // + reason of a failed exchange
inline constexpr int32_t kPvrMaskError = 0xF00001;           // a mask raised during a search
inline constexpr int32_t kPvrNotifyAlreadyStarted = 0xF00002;
inline constexpr int32_t kPvrDllNotFound = 0xF00004;
inline constexpr int32_t kPvrHandleNotAssigned = kErrorInvalidHandle;

// Reasons of a failed exchange (the code is kPvrDeviceErrorBase + reason).
inline constexpr int32_t kReasonBadCheck = 1;
inline constexpr int32_t kReasonUnexpectedReply = 3;
inline constexpr int32_t kReasonNothingTransferred = 4;
inline constexpr int32_t kReasonMalformed = 5;

// 0 stays 0; any other reason n gives kPvrDeviceErrorBase + n.
int32_t MakeDeviceError(int32_t reason);

// What a negative handle result means, for people.
std::string HandleErrorText(int32_t result);

// Command numbers on the hidden window.
inline constexpr uintptr_t kCmdDeviceReady = 3000;
inline constexpr uintptr_t kCmdDeviceRemoved = 3001;
inline constexpr uintptr_t kCmdSendDone = 4000;     // end of a transfer to the receiver
inline constexpr uintptr_t kCmdReceiveDone = 4001;  // end of a transfer from the receiver

// Attribute bits and open modes: the platform's, as the receiver's file functions mirror
// the platform's.
inline constexpr int32_t faReadOnly = platform::kFaReadOnly;
inline constexpr int32_t faHidden = platform::kFaHidden;
inline constexpr int32_t faSysFile = platform::kFaSysFile;
inline constexpr int32_t faVolumeID = platform::kFaVolumeId;
inline constexpr int32_t faDirectory = platform::kFaDirectory;
inline constexpr int32_t faArchive = platform::kFaArchive;
inline constexpr int32_t faAnyFile = platform::kFaAnyFile;

inline constexpr uint32_t fmCreate = platform::kFmCreate;
inline constexpr uint32_t fmOpenRead = platform::kFmOpenRead;
inline constexpr uint32_t fmOpenWrite = platform::kFmOpenWrite;
inline constexpr uint32_t fmOpenReadWrite = platform::kFmOpenReadWrite;
inline constexpr uint32_t fmShareExclusive = platform::kFmShareExclusive;
inline constexpr uint32_t fmShareDenyWrite = platform::kFmShareDenyWrite;
inline constexpr uint32_t fmShareDenyRead = platform::kFmShareDenyRead;
inline constexpr uint32_t fmShareDenyNone = platform::kFmShareDenyNone;

// The component's exception: a message and a code.
class EPvrError : public std::runtime_error {
 public:
  EPvrError(int32_t code, const std::string& message) : std::runtime_error(message), ErrorCode(code) {}
  int32_t ErrorCode;
};

// A receiver date or time that is no calendar date-time.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The poll timer could not be created ("Not enough timers available").
class EOutOfResources : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Packed file date and time, the platform's (common::PackFileTime). 0 when the year lies
// outside 1980-2107.
int32_t DateTimeToFileDate(const common::LocalDateTime& t);
// The date-time of a packed value; false when it is no valid date-time.
bool FileDateToDateTime(int32_t packed, common::LocalDateTime& t);

class TPvrProtocol;
class TPvrListing;
class TPvrDirectory;
class TPvrFileTable;

// The search record of FindFirst / FindNext / FindClose.
struct TPvrSearchRec {
  int32_t Time = 0;        // packed date and time
  int32_t DayOfWeek = 0;   // the receiver's weekday + 1
  int64_t Size = 0;
  int32_t Attr = 0;        // faDirectory for directories
  std::string Name;        // as the receiver reports it; may hold "\" or "/" or be "." / ".."
  int32_t ExcludeAttr = -1;
  std::shared_ptr<TPvrListing> FindHandle;  // the open search; empty when none is open
};

struct TPvrFileInfo {
  std::string Name;
  int64_t Size = 0;
  int32_t Attr = 0;
  int32_t Time = 0;
  int32_t DayOfWeek = 0;
};

class TPvrReceiver {
 public:
  using TNotifyEvent = std::function<void()>;

  // usb: the loaded (or not loaded) vendor library; it must outlive the component.
  // loop: the application's message loop; null gives a component without a window
  //   (StartDeviceNotification then raises "Handle is not assigned.").
  // clock: local time for new files' stamps.
  TPvrReceiver(const pvrusbex::TPvrUsb& usb, platform::MessageLoop* loop, const platform::Clock& clock);
  virtual ~TPvrReceiver();
  TPvrReceiver(const TPvrReceiver&) = delete;
  TPvrReceiver& operator=(const TPvrReceiver&) = delete;

  // Events (unassigned when empty).
  TNotifyEvent OnBeforeNotifyDevice;
  TNotifyEvent OnTryNotifyDevice;
  TNotifyEvent OnAfterNotifyDevice;
  TNotifyEvent OnDeviceRemoved;
  TNotifyEvent OnBeforeCopyFile;
  TNotifyEvent OnAfterCopyFile;
  TNotifyEvent OnCopyFileFailed;  // also fired when the receiver goes away during a transfer

  // The application's exception handler: an exception raised while a window message is
  // handled (for example "Can not connect to Receiver.") goes there and the message counts
  // as handled. Without one, the exception propagates out of the pump or Send.
  void SetApplicationExceptionHandler(std::function<void(const std::exception&)> handler);

  // Properties.
  uint8_t AttemptRetry() const;
  void SetAttemptRetry(uint8_t value);
  int32_t Files() const;
  void SetFiles(int32_t value);
  bool TurboMode() const { return FTurboMode; }
  // Connected: sends the turbo command and keeps the value only when the receiver accepts
  // it. Not connected: keeps the value, sent when the receiver connects. Raises nothing.
  void SetTurboMode(bool value);

  bool Connected() const;
  bool DllLoaded() const { return FDllLoaded; }
  uint32_t VendorId() const { return FVendorId; }
  uint32_t ProductId() const { return FProductId; }
  uint16_t Version() const { return FVersion; }
  // The hidden window's handle (null without a window).
  void* WindowHandle() const;

  // Starts device detection. Raises EPvrError: "PVRUSB.DLL not found." (kPvrDllNotFound),
  // "Handle is not assigned." (6), "Device notification is already started."
  // (kPvrNotifyAlreadyStarted); EOutOfResources when the poll timer cannot be made.
  // A failed identification leaves the component not connected and polling again.
  void StartDeviceNotification();

  // Starts an assist transfer (exactly one path on the receiver). True when started; then
  // OnAfterCopyFile or OnCopyFileFailed fires during a later pump (OnCopyFileFailed also
  // when the receiver is removed before the end message). An Offset above 0 continues an
  // existing destination from that byte on (the library's transfers with a start position).
  bool StartCopyTask(const std::string& SourcePath, const std::string& DestPath, int64_t Offset = 0);
  // Asks the library to end the running assist transfer after its block in progress; the
  // transfer then ends as failed. False when no transfer runs or the library cannot cancel.
  bool CancelCopyTask();
  // The running assist transfer's progress in percent (0 to 100), from the library; -1 when
  // no transfer runs or the library cannot tell.
  int32_t CopyTaskPercent() const;

  // Paths and directory search. Receiver paths separate with "\" only: a "/" is a character of
  // a name (the command line turns the "/" of paths the user types into "\").
  std::string ResolvePath(const std::string& Path) const;
  std::string ExpandPath(const std::string& Path) const;
  int32_t FindFirst(const std::string& Path, int32_t Attr, TPvrSearchRec& Rec);
  int32_t FindNext(TPvrSearchRec& Rec);
  void FindClose(TPvrSearchRec& Rec);
  // The file or folder named by Path, its name compared exactly (wildcards are plain
  // characters here); only FindFirst treats a name as a mask.
  bool GetFileInfo(const std::string& Path, TPvrFileInfo& Info);
  bool DirectoryExists(const std::string& Path);
  // One delete exchange with the path as given (callers resolve it and retry).
  bool DeleteFile(const std::string& Path, int32_t& Code);

  // File handles: handle / byte count, or the negative of an error number.
  // A name longer than a listing reports (94 characters) is refused with -kErrorInvalidName before anything is sent.
  int32_t FileCreate(const std::string& Path);
  int32_t FileOpen(const std::string& Path, uint32_t Mode);
  void FileClose(int32_t Handle);
  int64_t FileSeek64(int32_t Handle, int64_t Offset, int Origin);
  // Positions above 2147483647 give -kErrorInvalidParameter (they do not fit the result).
  int32_t FileSeek(int32_t Handle, int32_t Offset, int Origin);
  int32_t FileRead(int32_t Handle, void* Buffer, int32_t Count);
  int32_t FileWrite(int32_t Handle, const void* Buffer, int32_t Count);
  // The same write, allowed to use the buffer's bytes while it runs: each data packet after
  // the first is framed inside the buffer instead of being copied. The buffer holds its own
  // bytes again when the call returns.
  int32_t FileWriteInPlace(int32_t Handle, void* Buffer, int32_t Count);
  // The packed date and time the handle's later writes give the file (a copy gives it its
  // source's); 0, or -6 for a handle not open.
  int32_t FileSetTime(int32_t Handle, int32_t Time);
  // Number of open receiver handles.
  size_t OpenFileCount() const;

  // Text methods on receiver paths.
  static std::string ExtractFileName(const std::string& Path);
  static std::string ExtractFilePath(const std::string& Path);
  static std::string ExtractFileExt(const std::string& Path);

 protected:
  virtual intptr_t WndProc(uint32_t Msg, uintptr_t WParam, intptr_t LParam);
  intptr_t DefaultHandler(uint32_t Msg, uintptr_t WParam, intptr_t LParam);

 private:
  intptr_t MainWndProc(uint32_t Msg, uintptr_t WParam, intptr_t LParam);
  intptr_t WMDeviceChange(uintptr_t WParam, intptr_t LParam);
  intptr_t WMCommand(uintptr_t WParam, intptr_t LParam);
  intptr_t WMTimer(uintptr_t WParam, intptr_t LParam);
  void StartPollTimer();
  void StopPollTimer();
  void ReleaseTaskLocks();
  void Fire(const TNotifyEvent& event) { if (event) event(); }
  bool Identify();

  const pvrusbex::TPvrUsb& usb_;
  std::function<void(const std::exception&)> exceptionHandler_;
  // The parts: the command protocol, the directory search over it and the open files.
  std::unique_ptr<TPvrProtocol> protocol_;
  std::unique_ptr<TPvrDirectory> directory_;
  std::unique_ptr<TPvrFileTable> files_;

  uint32_t FTimerId = 0;
  uint32_t FPollInterval = 1000;
  bool FNotifyStarted = false;
  std::recursive_mutex FTaskLockA;
  std::recursive_mutex FTaskLockB;
  bool FTaskRunning = false;
  char FDriveChar = '#';
  std::string FCurrentDir = "\\";
  bool FDllLoaded = false;
  std::unique_ptr<platform::MessageWindow> FWindow;
  uint32_t FVendorId = 0;
  uint32_t FProductId = 0;
  uint16_t FVersion = 0;
  bool FTurboMode = false;
};

}  // namespace copier
