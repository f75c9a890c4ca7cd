// The component's life cycle: hidden window, device detection and identification, turbo
// mode and assist transfers.
#include "copier/PvrReceiver/PvrReceiver.h"

#include <cstring>

#include "common/calendar.h"
#include "copier/PvrReceiver/file_handles.h"
#include "copier/PvrReceiver/protocol.h"
#include "copier/PvrReceiver/search.h"
#include "copier/names/names.h"
#include "pvrusb/window.h"

namespace copier {

// Follows the receiver through window messages and runs the library's background copies. A
// receiver found at the start, by a device notice or by the poll timer leads to kCmdDeviceReady,
// where WMCommand identifies it, stops polling and sends the turbo wish; removal or a failed
// identification clears the identity and polls again. StartCopyTask takes four locks and, once a
// copy has started, keeps them after it returns, until an end message, a removal, a failed
// identification or the destructor releases them. FTaskRunning says whether they are held, so the
// two must change together, and on one thread, since a mutex must be unlocked by the thread that
// locked it.
int32_t MakeDeviceError(int32_t reason) { return reason == 0 ? 0 : kPvrDeviceErrorBase + reason; }

// The cast keeps the 32 bits as they are: a packed value with its top bit set comes out negative,
// and FileDateToDateTime casts it back before unpacking.
int32_t DateTimeToFileDate(const common::LocalDateTime& t) {
  return static_cast<int32_t>(common::PackFileTime(t));
}

bool FileDateToDateTime(int32_t packed, common::LocalDateTime& t) {
  const common::LocalDateTime r = common::UnpackFileTime(static_cast<uint32_t>(packed));
  // On an invalid value t keeps what the caller had in it.
  if (!common::IsValid(r)) return false;
  t = r;
  return true;
}

// Each part is built on the ones before it, so the order of the members in the class matters:
// protocol first, then the directory search, then the open files.
TPvrReceiver::TPvrReceiver(const pvrusbex::TPvrUsb& usb, platform::MessageLoop* loop, const platform::Clock& clock)
    : usb_(usb),
      protocol_(std::make_unique<TPvrProtocol>(usb, clock)),
      directory_(std::make_unique<TPvrDirectory>(*protocol_, clock)),
      files_(std::make_unique<TPvrFileTable>(*protocol_, *directory_, clock)),
      FDllLoaded(usb.PvrUsbLoaded()) {
  if (loop != nullptr) {
    FWindow = loop->NewWindow([this](uint32_t msg, uintptr_t w, intptr_t l) { return MainWndProc(msg, w, l); });
  }
  // Entry points of the library may be null one by one, so each is tested before its call, here
  // and below.
  if (FDllLoaded && usb_.InitDevice != nullptr) usb_.InitDevice();
}

TPvrReceiver::~TPvrReceiver() {
  if (FTimerId != 0 && FWindow) FWindow->KillTimer(1);
  FTimerId = 0;
  // A transfer still running holds the locks; they must be free before they are destroyed.
  if (FTaskRunning) {
    FTaskRunning = false;
    ReleaseTaskLocks();
  }
  files_->CloseAll();
  FWindow.reset();
}

void TPvrReceiver::SetApplicationExceptionHandler(std::function<void(const std::exception&)> handler) {
  exceptionHandler_ = std::move(handler);
}

uint8_t TPvrReceiver::AttemptRetry() const { return protocol_->AttemptRetry(); }
void TPvrReceiver::SetAttemptRetry(uint8_t value) { protocol_->SetAttemptRetry(value); }
bool TPvrReceiver::Connected() const { return protocol_->Connected(); }

void* TPvrReceiver::WindowHandle() const { return FWindow ? FWindow->Handle() : nullptr; }

// A value set while disconnected is only stored; kCmdDeviceReady later calls this again with
// FTurboMode itself, which then sends it. If the receiver refuses at that point, the stored wish
// stays for the next connection.
void TPvrReceiver::SetTurboMode(bool value) {
  if (protocol_->Connected()) {
    if (protocol_->TurboExchange(value)) FTurboMode = value;
  } else {
    FTurboMode = value;
  }
}

void TPvrReceiver::StartDeviceNotification() {
  if (!FDllLoaded) throw EPvrError(kPvrDllNotFound, "PVRUSB.DLL not found.");
  if (!FWindow) throw EPvrError(kPvrHandleNotAssigned, "Handle is not assigned.");
  if (FNotifyStarted) throw EPvrError(kPvrNotifyAlreadyStarted, "Device notification is already started.");
  Fire(OnBeforeNotifyDevice);
  const bool present = usb_.StartPnpNotice != nullptr && usb_.StartPnpNotice(FWindow->Handle()) != 0;
  // Set before the Send below, which may raise when identification fails. Polling is already
  // running again by then, so detection does count as started.
  FNotifyStarted = true;
  if (present) {
    FWindow->Send(platform::kWmCommand, kCmdDeviceReady, 0);
  } else {
    Fire(OnTryNotifyDevice);
    StartPollTimer();
  }
}

void TPvrReceiver::StartPollTimer() {
  if (FTimerId != 0) return;
  // Set first and taken back if no timer could be made, so that a later call can try again and
  // StopPollTimer has nothing to kill.
  FTimerId = 1;
  if (!FWindow || !FWindow->SetTimer(1, FPollInterval)) {
    FTimerId = 0;
    throw EOutOfResources("Not enough timers available");
  }
}

void TPvrReceiver::StopPollTimer() {
  if (FTimerId == 0) return;
  if (FWindow) FWindow->KillTimer(1);
  // With the id at 0, WMTimer also ignores a tick that was already queued.
  FTimerId = 0;
}

intptr_t TPvrReceiver::MainWndProc(uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
  try {
    return WndProc(Msg, WParam, LParam);
  } catch (const std::exception& e) {
    if (!exceptionHandler_) throw;
    exceptionHandler_(e);
    return 0;
  }
}

intptr_t TPvrReceiver::WndProc(uint32_t Msg, uintptr_t WParam, intptr_t LParam) {
  switch (Msg) {
    case platform::kWmDeviceChange:
      return WMDeviceChange(WParam, LParam);
    case platform::kWmCommand:
      return WMCommand(WParam, LParam);
    case platform::kWmTimer:
      return WMTimer(WParam, LParam);
    default:
      return DefaultHandler(Msg, WParam, LParam);
  }
}

intptr_t TPvrReceiver::DefaultHandler(uint32_t, uintptr_t, intptr_t) { return 0; }

intptr_t TPvrReceiver::WMDeviceChange(uintptr_t WParam, intptr_t LParam) {
  if (LParam == 0) return DefaultHandler(platform::kWmDeviceChange, WParam, LParam);
  const auto* block = reinterpret_cast<const uint8_t*>(LParam);
  uint32_t size = 0;
  uint32_t type = 0;
  // Size and type are copied out because the block comes as a bare address; memcpy needs no
  // alignment.
  std::memcpy(&size, block, 4);
  std::memcpy(&type, block + 4, 4);
  // The size must reach past the path's offset, otherwise there is no path to read.
  if (type != pvrusb::kDbtDevTypDeviceInterface || size <= pvrusb::kDbtDevicePathOffset) {
    return DefaultHandler(platform::kWmDeviceChange, WParam, LParam);
  }
  const char* devicePath = reinterpret_cast<const char*>(block + pvrusb::kDbtDevicePathOffset);
  if (WParam == pvrusb::kDbtDeviceArrival) {
    if (usb_.DeviceArrival != nullptr && usb_.DeviceArrival(devicePath) != 0) {
      FWindow->Send(platform::kWmCommand, kCmdDeviceReady, 0);
    }
    return 1;
  }
  if (WParam == pvrusb::kDbtDeviceRemoveComplete) {
    // The component disconnects and ends a running transfer first; the library is told of the
    // removal after that.
    FWindow->Send(platform::kWmCommand, kCmdDeviceRemoved, 0);
    if (usb_.DeviceRemoval != nullptr) usb_.DeviceRemoval(devicePath);
    return 1;
  }
  return DefaultHandler(platform::kWmDeviceChange, WParam, LParam);
}

// Both queries run under one hold of the command lock, so no other command comes between them. The
// version is asked only after the ids were read; on failure the fields may be partly filled, and
// the caller zeroes them.
bool TPvrReceiver::Identify() {
  TPvrProtocol& p = *protocol_;
  std::lock_guard<std::recursive_mutex> lock(p.Lock());
  return p.WithRetries([&] {
           return usb_.GetDeviceVidPid != nullptr && usb_.GetDeviceVidPid(&FVendorId, &FProductId) != 0;
         }) &&
         p.WithRetries([&] { return usb_.GetDeviceVersion != nullptr && usb_.GetDeviceVersion(&FVersion) != 0; });
}

// Call exactly once per started transfer, after clearing FTaskRunning: unlocking a mutex that is
// not held is undefined behaviour.
void TPvrReceiver::ReleaseTaskLocks() {
  FTaskLockA.unlock();
  files_->Lock().unlock();
  protocol_->Lock().unlock();
  FTaskLockB.unlock();
}

intptr_t TPvrReceiver::WMCommand(uintptr_t WParam, intptr_t LParam) {
  // The command number is in the low 16 bits, as usual for a command message.
  const uintptr_t command = WParam & 0xFFFF;
  switch (command) {
    case kCmdDeviceReady: {
      protocol_->SetConnected(true);
      StopPollTimer();
      if (!Identify()) {
        FVendorId = 0;
        FProductId = 0;
        FVersion = 0;
        // An unidentified receiver is not used: stay disconnected and keep polling.
        protocol_->SetConnected(false);
        if (FTaskRunning) {
          FTaskRunning = false;
          ReleaseTaskLocks();
          Fire(OnCopyFileFailed);
        }
        // Polling must resume before the throw, which leaves this function.
        StartPollTimer();
        throw EPvrError(kPvrNotConnected, "Can not connect to Receiver.");
      }
      SetTurboMode(FTurboMode);
      Fire(OnAfterNotifyDevice);
      return 1;
    }
    case kCmdDeviceRemoved: {
      // Disconnected before the events fire, so a handler that tries to start a new copy gets
      // false.
      protocol_->SetConnected(false);
      FVendorId = 0;
      FProductId = 0;
      FVersion = 0;
      if (FTaskRunning) {
        // The end message of the library may never come: end the transfer as failed.
        FTaskRunning = false;
        ReleaseTaskLocks();
        Fire(OnCopyFileFailed);
      }
      Fire(OnDeviceRemoved);
      StartPollTimer();
      return 1;
    }
    case kCmdSendDone:
    case kCmdReceiveDone: {
      // An end message may still arrive after a removal has ended the transfer; the locks are free
      // by then and must not be released twice.
      if (!FTaskRunning) return DefaultHandler(platform::kWmCommand, WParam, LParam);
      // Flag and locks are cleared before the event, so its handler can start the next copy at
      // once.
      FTaskRunning = false;
      ReleaseTaskLocks();
      // Only an LParam of 1 means success; any other value counts as a failure.
      Fire(LParam == 1 ? OnAfterCopyFile : OnCopyFileFailed);
      return 1;
    }
    default:
      return DefaultHandler(platform::kWmCommand, WParam, LParam);
  }
}

// While no receiver is there, each tick tries to open one. If that works, the arrival is reported
// without a path and the usual ready command follows, which stops the timer.
intptr_t TPvrReceiver::WMTimer(uintptr_t WParam, intptr_t LParam) {
  if (FTimerId == 0 || WParam != FTimerId) return DefaultHandler(platform::kWmTimer, WParam, LParam);
  if (usb_.TryDeviceOpen != nullptr && usb_.TryDeviceOpen() != 0 && usb_.DeviceArrival != nullptr &&
      usb_.DeviceArrival(nullptr) != 0) {
    FWindow->Send(platform::kWmCommand, kCmdDeviceReady, 0);
  }
  return 0;
}

bool TPvrReceiver::StartCopyTask(const std::string& SourcePath, const std::string& DestPath, int64_t Offset) {
  if (!protocol_->Connected() || FTaskRunning || Offset < 0) return false;
  // The library takes the offset as two 32-bit halves: 4294967301 (2^32 + 5) becomes high 1 and
  // low 5.
  const auto offsetHigh = static_cast<uint32_t>(static_cast<uint64_t>(Offset) >> 32);
  const auto offsetLow = static_cast<uint32_t>(static_cast<uint64_t>(Offset) & 0xFFFFFFFFu);
  const bool sourceOnReceiver = !SourcePath.empty() && SourcePath[0] == FDriveChar;
  const bool destOnReceiver = !DestPath.empty() && DestPath[0] == FDriveChar;
  // Exactly one side must begin with the drive character; PC to PC and receiver to receiver are
  // refused before any lock is taken.
  if (sourceOnReceiver == destOnReceiver) return false;
  // One lock order in the component: the open-file table before the command lock, as every
  // file operation takes them (it holds the table while it sends its commands).
  files_->Lock().lock();
  protocol_->Lock().lock();
  FTaskLockA.lock();
  FTaskLockB.lock();
  // Set before the event, so a handler that calls StartCopyTask again is turned away.
  FTaskRunning = true;
  Fire(OnBeforeCopyFile);
  // Stays 0 when the library lacks the needed entry point, which then takes the same way out as a
  // refused start.
  int32_t started = 0;
  void* window = FWindow ? FWindow->Handle() : nullptr;
  if (sourceOnReceiver) {
    const std::string receiverPath = ResolvePath(SourcePath);
    if (Offset > 0) {
      if (usb_.UsbTaskFileReceivePosi != nullptr) {
        started = usb_.UsbTaskFileReceivePosi(DestPath.c_str(), receiverPath.c_str(), window,
                                              static_cast<int32_t>(kCmdReceiveDone), offsetHigh, offsetLow);
      }
    } else if (usb_.UsbTaskFileReceive != nullptr) {
      started = usb_.UsbTaskFileReceive(DestPath.c_str(), receiverPath.c_str(), window,
                                        static_cast<int32_t>(kCmdReceiveDone));
    }
  } else {
    const std::string receiverPath = ResolvePath(DestPath);
    if (Offset > 0) {
      if (usb_.UsbTaskFileSendPosi != nullptr) {
        started = usb_.UsbTaskFileSendPosi(receiverPath.c_str(), SourcePath.c_str(), window,
                                           static_cast<int32_t>(kCmdSendDone), offsetHigh, offsetLow);
      }
    } else if (usb_.UsbTaskFileSend != nullptr) {
      started = usb_.UsbTaskFileSend(receiverPath.c_str(), SourcePath.c_str(), window,
                                     static_cast<int32_t>(kCmdSendDone));
    }
  }
  if (started == 0) {
    // A start that fails is reported by the result alone; OnCopyFileFailed does not fire.
    FTaskRunning = false;
    FTaskLockB.unlock();
    FTaskLockA.unlock();
    protocol_->Lock().unlock();
    files_->Lock().unlock();
    return false;
  }
  return true;
}

// Only passes on the request. The locks stay held until the library's end message arrives and
// WMCommand releases them.
bool TPvrReceiver::CancelCopyTask() {
  if (!FTaskRunning || usb_.UsbTaskCancel == nullptr) return false;
  return usb_.UsbTaskCancel() != 0;
}

int32_t TPvrReceiver::CopyTaskPercent() const {
  if (!FTaskRunning || usb_.UsbTaskGetPercent == nullptr) return -1;
  const int32_t percent = usb_.UsbTaskGetPercent();
  // Values outside 0 to 100 are taken as "cannot tell": 101 gives -1.
  return percent < 0 || percent > 100 ? -1 : percent;
}

// The copier:: prefix is needed: inside the class the bare name finds this method, which would
// call itself without end.
std::string TPvrReceiver::ExtractFileName(const std::string& Path) { return copier::ExtractFileName(Path); }
std::string TPvrReceiver::ExtractFilePath(const std::string& Path) { return copier::ExtractFilePath(Path); }
std::string TPvrReceiver::ExtractFileExt(const std::string& Path) { return copier::ExtractFileExt(Path); }

}  // namespace copier
