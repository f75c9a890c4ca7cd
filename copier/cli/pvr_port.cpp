/*
 * Implements the copy driver's port and stream interfaces on top of the receiver classes. Paths
 * are converted on the way in, listed names on the way out, and stream errors become standard
 * exceptions the driver can catch. The port owns the one receiver object, and each stream it opens
 * is built on a bare pointer to it, so the port has to outlive its streams. The receiver's events
 * are tied to the handler in the constructor, before the driver can make a call.
 */
#include "copier/cli/pvr_port.h"

#include "copier/PvrReceiver/PvrFileStream.h"
#include "copier/PvrReceiver/PvrReceiver.h"
#include "copier/names/names.h"
#include "platform/file_system.h"
#include "platform/pc_file.h"

namespace copier {
namespace {

// The receiver's names are Windows-1252 bytes, the PC's are its own (UTF-8 on Linux): every
// receiver path the driver hands over and every name the receiver reports crosses here.
constexpr const char* kNoReceiverSpelling =
    "the name cannot be written on the receiver, whose names are Windows-1252 (Western European) characters";

// Converts only paths that start with "#"; a PC path comes back byte for byte. On Linux an "é" in
// a receiver path goes in as the two bytes C3 A9 and comes out as the single byte E9. A character
// without a Windows-1252 form throws, so no altered name reaches the receiver.
std::string ToReceiverPath(const std::string& path) {
  if (!IsReceiverPath(path)) return path;
  std::string converted;
  if (!PcTextToReceiver(path, converted)) throw std::runtime_error(kNoReceiverSpelling);
  return converted;
}

// One stream type serves both sides: the path decides whether the wrapped stream works on a PC
// file or on the receiver.
class PvrStream : public CopyStream {
 public:
  PvrStream(platform::FileSystem& pcFiles, copier::TPvrReceiver* receiver, uint16_t mode, const std::string& path)
      : pcFiles_(pcFiles), stream_(pcFiles, receiver, mode, path) {}
  int32_t Read(void* buffer, int32_t count) override { return stream_.Read(buffer, count); }
  int32_t Write(const void* buffer, int32_t count) override { return stream_.Write(buffer, count); }
  int32_t WriteInPlace(void* buffer, int32_t count) override { return stream_.WriteInPlace(buffer, count); }
  int64_t LastError() const override { return stream_.LastError(); }
  std::string LastErrorText() const override { return stream_.LastErrorText(); }
  int64_t GetSize64() override { return stream_.GetSize64(); }
  int64_t Seek64(int64_t offset, int origin) override { return stream_.Seek64(offset, origin); }
  // The cast keeps all 32 bits: a packed date with the top bit set merely turns negative, and
  // DestStamp casts listed times back the same way.
  void SetWriteStamp(uint32_t packed) override { stream_.SetReceiverTime(static_cast<int32_t>(packed)); }
  // Lets the operating system move the bytes when both ends are PC files. kKernelCopyUnsupported
  // tells the caller that this way is not available, which is different from a copy that failed.
  int64_t KernelCopyFrom(CopyStream& source, int64_t count) override {
    auto* from = dynamic_cast<PvrStream*>(&source);
    // A negative handle means there is no PC file on that side, as with a receiver path.
    if (from == nullptr || from->stream_.PcHandle() < 0 || stream_.PcHandle() < 0) return kKernelCopyUnsupported;
    const int64_t n = pcFiles_.FileKernelCopy(from->stream_.PcHandle(), stream_.PcHandle(), count);
    // Tested before the sign, so that "unsupported" is not folded into kCopyFailed. A result of
    // 4096 is passed on as 4096 bytes, and 0 stays 0.
    if (n == platform::kPcKernelCopyUnsupported) return kKernelCopyUnsupported;
    return n < 0 ? kCopyFailed : n;
  }

 private:
  platform::FileSystem& pcFiles_;
  copier::TPvrFileStream stream_;
};

class PvrReceiverPort : public ReceiverPort {
 public:
  PvrReceiverPort(const pvrusbex::TPvrUsb& usb, platform::MessageLoop& loop, const platform::Clock& clock,
                  platform::Console& console, platform::FileSystem& pcFiles, TEventHandler& handler)
      : loop_(loop), pcFiles_(pcFiles), receiver_(std::make_unique<copier::TPvrReceiver>(usb, &loop, clock)) {
    // The callbacks hold references to the handler and the console, so both must live as long as
    // the port.
    receiver_->OnBeforeNotifyDevice = [&handler] { handler.ShowTryDetect(); };
    receiver_->OnTryNotifyDevice = [&handler] { handler.ShowWaiting(); };
    receiver_->OnAfterNotifyDevice = [&handler] { handler.ShowDeviceFound(); };
    receiver_->OnAfterCopyFile = [&handler] { handler.HandleTaskDone(); };
    receiver_->OnCopyFileFailed = [&handler] { handler.HandleTaskFailed(); };
    receiver_->SetApplicationExceptionHandler([&console](const std::exception& e) { console.Print(e.what()); });
  }

  bool DllLoaded() const override { return receiver_->DllLoaded(); }
  void StartDeviceNotification() override { receiver_->StartDeviceNotification(); }
  bool Connected() const override { return receiver_->Connected(); }
  bool TurboMode() const override { return receiver_->TurboMode(); }
  void SetTurboMode(bool on) override { receiver_->SetTurboMode(on); }
  // Both paths are converted before the receiver is called, so a name it cannot hold throws and no
  // task is started.
  bool StartCopyTask(const std::string& source, const std::string& dest, int64_t offset) override {
    return receiver_->StartCopyTask(ToReceiverPath(source), ToReceiverPath(dest), offset);
  }

  void CancelCopyTask() override { receiver_->CancelCopyTask(); }
  int32_t CopyTaskPercent() override { return receiver_->CopyTaskPercent(); }

  std::vector<ListedEntry> ListReceiver(const std::string& path, int32_t attr) override {
    std::vector<ListedEntry> entries;
    bool folder_missing = false;
    const int32_t r = Search(path, attr, entries, folder_missing);
    // Has to come before the check of r: a missing folder is also reported as kFindPathNotFound,
    // which that check accepts as an empty listing.
    if (folder_missing) throw ListingError("not found");
    // Nothing matched, or no folder part: anything else means the folder itself could not be read.
    if (r != copier::kFindOk && r != copier::kFindNoMoreFiles && r != copier::kFindPathNotFound) {
      // Search codes carry the opposite sign to what HandleErrorText takes, so they are negated
      // here and in SearchErrorText.
      throw ListingError(copier::HandleErrorText(-r));
    }
    return entries;
  }

  std::string SearchErrorText(int32_t code) const override { return copier::HandleErrorText(-code); }

  // Gives the code back instead of throwing on it, so a missing folder shows up as
  // kFindPathNotFound. A path that cannot be converted still throws ListingError. Entries are
  // appended to the caller's vector, which is not cleared.
  int32_t SearchReceiver(const std::string& path, int32_t attr, std::vector<ListedEntry>& entries) override {
    bool folder_missing = false;
    return Search(path, attr, entries, folder_missing);
  }

  // The search; a folder the receiver refuses to list because it is not there gives
  // kFindPathNotFound with folder_missing set.
  int32_t Search(const std::string& path, int32_t attr, std::vector<ListedEntry>& entries, bool& folder_missing) {
    std::string receiver_path;
    if (!PcTextToReceiver(path, receiver_path)) {
      throw ListingError(kNoReceiverSpelling);
    }
    copier::TPvrSearchRec rec;
    // Kept apart from the loop's r, which is no longer kFindOk once even a complete listing has
    // ended.
    int32_t first = 0;
    try {
      first = receiver_->FindFirst(receiver_path, attr, rec);
      for (int32_t r = first; r == copier::kFindOk; r = receiver_->FindNext(rec)) {
        entries.push_back({ReceiverTextToPc(rec.Name), rec.Attr, rec.Time, rec.Size});
      }
    } catch (...) {
      // The search is closed on this path too before the exception goes on; the caller's vector
      // may already hold some entries.
      receiver_->FindClose(rec);
      throw;
    }
    receiver_->FindClose(rec);
    if (first == copier::MakeDeviceError(copier::kReasonUnexpectedReply)) {
      // The receiver answers a listing of a missing folder with a refusal: ask its parent.
      const std::string folder = FolderOf(receiver_path);
      // Connected is asked last because DirectoryExists may also say no when the connection has
      // dropped, and that must not be reported as a missing folder.
      if (!folder.empty() && !receiver_->DirectoryExists(folder) && receiver_->Connected()) {
        folder_missing = true;
        return copier::kFindPathNotFound;
      }
    }
    return first;
  }

  // The folder part of a receiver path without its final "\"; empty for the root.
  static std::string FolderOf(const std::string& path) {
    // "#:\DataFiles\*.rec" gives "#:\DataFiles\" here and "#:\DataFiles" after the loop.
    // "#:\*.rec" shrinks to "#:", which counts as the root, so its existence is never queried.
    std::string folder = copier::ExtractFilePath(path);
    while (!folder.empty() && folder.back() == '\\') folder.pop_back();
    if (folder.empty() || folder == "#:" || folder == "#") return std::string();
    return folder;
  }

  // A key for comparing paths: a path no receiver name can hold keeps its own spelling.
  std::string ResolvePath(const std::string& path) const override {
    std::string receiver_path;
    // Unlike ToReceiverPath this does not throw, since a comparison key is still needed for a name
    // the receiver cannot hold.
    return receiver_->ResolvePath(PcTextToReceiver(path, receiver_path) ? receiver_path : path);
  }

  std::unique_ptr<CopyStream> OpenStream(const std::string& path, uint16_t mode) override {
    try {
      return std::make_unique<PvrStream>(pcFiles_, receiver_.get(), mode, ToReceiverPath(path));
    } catch (const copier::EStreamError& e) {
      // Prefers the underlying cause to the general message, because OpenPartial takes what() as
      // its reason. The conversion error from ToReceiverPath is a plain runtime_error and passes
      // through unchanged.
      throw std::runtime_error(e.Cause.empty() ? std::string(e.what()) : e.Cause);
    }
  }

  // Runs the same loop the receiver was given in the constructor.
  void ProcessMessages() override { loop_.ProcessMessages(); }
  void WaitForMessage(uint32_t timeout_ms) override { loop_.WaitForMessage(timeout_ms); }

 private:
  platform::MessageLoop& loop_;
  platform::FileSystem& pcFiles_;
  std::unique_ptr<copier::TPvrReceiver> receiver_;
};

}  // namespace

// The one way to get a port from outside, which keeps the receiver classes out of the driver's
// sight. The caller owns the result and must keep the loop, console, file system and handler alive
// longer than it.
std::unique_ptr<ReceiverPort> MakePvrReceiverPort(const pvrusbex::TPvrUsb& usb, platform::MessageLoop& loop,
                                                  const platform::Clock& clock, platform::Console& console,
                                                  platform::FileSystem& pcFiles, TEventHandler& handler) {
  return std::make_unique<PvrReceiverPort>(usb, loop, clock, console, pcFiles, handler);
}

}  // namespace copier
