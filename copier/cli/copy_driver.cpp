#include "copier/cli/copy_driver.h"

#include <algorithm>
#include <exception>
#include <new>
#include <random>
#include <map>
#include <set>

#include "copier/cli/listing.h"
#include "copier/names/names.h"
#include "copier/cli/progress.h"
#include "copier/cli/resume.h"
#include "pvrusb/packet.h"
#include "platform/pc_dir.h"

namespace copier {
namespace {

constexpr int32_t kAllEntries = platform::kFaAnyFile;
constexpr uint32_t kDirectoryBit = platform::kFaDirectory;
constexpr uint32_t kWaitSliceMs = 100;
constexpr uint32_t kProgressEveryMs = 200;
// How long a cancelled assist transfer may take to end.
constexpr uint32_t kCancelWaitMs = 10000;
// Bytes one kernel copy call moves at most: large enough to cost nothing, small enough for
// the progress line to move.
constexpr int64_t kKernelCopyChunk = int64_t{64} << 20;
// The tail compared before an assist transfer is resumed (assist mode has no buffer size).
constexpr int32_t kAssistCompareBlock = 65536;

// The progress text on the open "Copy file" line while a terminal watches; erased with
// backspaces so only the result lines stay once the copy ends.
class ProgressLine {
 public:
  ProgressLine(platform::Console& console, const platform::TickSource& ticks, bool quiet)
      : console_(console), ticks_(ticks), enabled_(console.IsTerminal() && !quiet) {}

  // done: bytes at the destination; moved: the part of them this run copied.
  void Update(int64_t done, int64_t total, int64_t moved, uint32_t start_tick) {
    if (!enabled_) return;
    const uint32_t now = ticks_.Ticks();
    if (shown_ > 0 && now - last_tick_ < kProgressEveryMs) return;
    last_tick_ = now;
    const std::string text = FormatProgress(done, total, moved, now - start_tick);
    Erase();
    console_.Write(text);
    shown_ = text.size();
  }

  void Erase() {
    if (shown_ == 0) return;
    console_.Write(std::string(shown_, '\b') + std::string(shown_, ' ') + std::string(shown_, '\b'));
    shown_ = 0;
  }

 private:
  platform::Console& console_;
  const platform::TickSource& ticks_;
  bool enabled_;
  size_t shown_ = 0;
  uint32_t last_tick_ = 0;
};


class CopyDriver {
 public:
  CopyDriver(RunSettings& settings, const CopyEnvironment& env)
      : s_(settings),
        env_(env),
        console_(*env.console),
        ticks_(*env.ticks),
        progress_(console_, ticks_, settings.Quiet) {}

  int Run() {
    if (!s_.ParamsValid || s_.SourcePath.empty()) {
      console_.Print("Syntax error.");
      console_.Print("Invalid parameters.");
      ExplainSyntaxError();
      return kExitUsage;
    }
    if (s_.ListOnly) return RunListing(s_, env_);
    if (!StartUp()) return exit_status_;
    if (!BuildFileList()) return exit_status_;
    if (!GetBuffer()) return kExitFailed;
    const bool all_copied = CopyLoop();
    if (stopped_) return kExitStopped;
    return all_copied ? kExitOk : kExitFailed;
  }

 private:
  bool StartUp() {
    try {
      handler_ = std::make_unique<TEventHandler>(console_);
      receiver_ = env_.makeReceiver(*handler_);
      if (!receiver_) throw std::runtime_error("no receiver");
    } catch (const std::exception& e) {
      FreeObjects();
      console_.Print("Initalization error.");
      Cause(e.what());
      return false;
    }
    if (s_.DestPath.empty()) {
      // No destination: the working folder, where every file keeps its own name.
      std::string dir = env_.pcFiles->CurrentDirectory();
      const char sep = platform::PcPathSeparator();
      if (dir.empty() || dir.back() != sep) dir.push_back(sep);
      s_.DestPath = dir;
    }
    try {
      if (IsReceiverPath(s_.SourcePath) || IsReceiverPath(s_.DestPath)) {
        // Only a copy to or from the receiver needs its library.
        if (!receiver_->DllLoaded()) {
          FreeObjects();
          console_.Print("Can not find PVRUSB.DLL.");
          if (env_.errors != nullptr && !env_.libraryFile.empty()) env_.errors->Print(LibraryCause(env_));
          exit_status_ = kExitNoLibrary;
          return false;
        }
        device_mode_ = true;
        if (s_.AssistMode) s_.SmartTurbo = false;
        if (s_.SmartTurbo) s_.TurboRequested = true;
        receiver_->StartDeviceNotification();
        while (!receiver_->Connected()) {
          if (StopRequested()) {
            FreeObjects();
            console_.Print("Copy stopped.");
            Cause("stopped while waiting for the receiver");
            exit_status_ = kExitStopped;
            return false;
          }
          receiver_->ProcessMessages();
          if (!receiver_->Connected()) receiver_->WaitForMessage(kWaitSliceMs);
        }
      } else {
        device_mode_ = false;
        s_.TurboRequested = false;
        s_.AssistMode = false;
        s_.SmartTurbo = false;
      }
    } catch (const std::exception& e) {
      FreeObjects();
      console_.Print("Internal error.");
      Cause(e.what());
      return false;
    }
    return true;
  }

  bool BuildFileList() {
    try {
      // Kept are entries stamped at or after 00:00 of today moved by DayOffset days, that is on
      // that day or later. Counting in day numbers keeps any offset in range.
      const int64_t first_day = common::DayNumber(env_.clock->Now()) + s_.DayOffset;
      auto consider = [&](const std::string& name, uint32_t attr, uint32_t time) {
        listed_.insert(name);
        stamps_[name] = time;
        if (attr & kDirectoryBit) return;
        matched_files_ = true;
        if (s_.DateFilter && !StampedOnOrAfter(time, first_day)) return;
        file_list_.push_back(name);
      };
      if (IsReceiverPath(s_.SourcePath)) {
        for (const ListedEntry& e : receiver_->ListReceiver(s_.SourcePath, kAllEntries)) {
          consider(e.Name, static_cast<uint32_t>(e.Attr), static_cast<uint32_t>(e.Time));
        }
      } else {
        platform::PcSearchRec rec;
        int r = env_.pcFiles->FindFirst(s_.SourcePath, kAllEntries, rec);
        if (r == platform::kFindAccessDenied) {
          env_.pcFiles->FindClose(rec);
          throw ListingError("permission denied");
        }
        for (; r == platform::kFindOk; r = env_.pcFiles->FindNext(rec)) consider(rec.Name, rec.Attr, rec.Time);
        env_.pcFiles->FindClose(rec);
      }
    } catch (const ListingError& e) {
      file_list_.clear();
      FreeObjects();
      const SplitResult source = SplitPath(s_.SourcePath, platform::PcPathSeparators());
      console_.Print("Can not read folder \"" + Shown(source.dir) + "\": " + e.what() + ".");
      console_.Print("0 files copied.");
      return false;
    } catch (const std::exception& e) {
      file_list_.clear();
      FreeObjects();
      console_.Print("Internal error. Unable to create list.");
      Cause(s_.SourcePath, e.what());
      return false;
    }
    source_receiver_ = IsReceiverPath(s_.SourcePath);
    dest_receiver_ = IsReceiverPath(s_.DestPath);
    const SplitResult source = SplitPath(s_.SourcePath, platform::PcPathSeparators());
    const SplitResult dest = SplitPath(s_.DestPath, platform::PcPathSeparators());
    source_dir_ = source.dir;
    dest_dir_ = dest.dir;
    dest_mask_ = dest.name.empty() ? "*" : dest.name;
    // "." and ".." can only mean folders ("boxferry file ."); as a name mask they would give
    // every file an empty name.
    if (dest.name == "." || dest.name == "..") {
      dest_dir_ = dest.dir + dest.name + (dest_receiver_ ? '\\' : platform::PcPathSeparator());
      dest_mask_ = "*";
    }
    // An existing PC folder named without a final separator ("... out", "... /tmp") is that
    // folder, not a file name beside it.
    if (!dest_receiver_ && !dest.name.empty() && dest.name.find_first_of("*?") == std::string::npos &&
        IsPcFolder(s_.DestPath, dest.name)) {
      dest_dir_ = s_.DestPath + platform::PcPathSeparator();
      dest_mask_ = "*";
    }
    if (file_list_.empty()) {
      FreeObjects();
      // Files that only the date filter left out are no missing source: nothing was due.
      if (matched_files_ && s_.DateFilter) {
        console_.Print("0 files copied.");
        exit_status_ = kExitOk;
        return false;
      }
      console_.Print("File not found: \"" + Shown(s_.SourcePath) + "\".");
      console_.Print("0 files copied.");
      return false;
    }
    return true;
  }

  // The one buffer of the run, had before any file is opened so a refusal leaves every
  // destination as it was. Its memory is not written here: a large buffer for a small file
  // costs only what the copy uses.
  bool GetBuffer() {
    if (s_.AssistMode) return true;
    buffer_.reset(new (std::nothrow) uint8_t[static_cast<size_t>(s_.BufferSize)]);
    if (buffer_) return true;
    FreeObjects();
    console_.Print("Not enough memory for a buffer of " + std::to_string(s_.BufferSize) + " Bytes.");
    console_.Print("");
    console_.Print("0 files copied.");
    return false;
  }

  // A stripped name with nothing before its extension (or nothing at all) would be a hidden
  // or nameless file: it gets a neutral base name.
  static std::string NeutralIfEmpty(const std::string& stripped) {
    const std::string ext = ExtractFileExt(stripped);
    if (stripped.size() > ext.size()) return stripped;
    return "unnamed" + ext;
  }

  bool IsPcFolder(const std::string& path, const std::string& name) const {
    platform::PcSearchRec rec;
    const bool folder = env_.pcFiles->FindFirst(path, kAllEntries, rec) == platform::kFindOk &&
                        (rec.Attr & kDirectoryBit) != 0 && rec.Name == name;
    env_.pcFiles->FindClose(rec);
    return folder;
  }

  // PC names as the PC compares them: in any letter case where the file system ignores it
  // (Windows), byte for byte where it does not (Linux: a.rec and A.rec are two files).
  static std::string PcNameKey(const std::string& path) {
    return platform::PcPathSeparator() == '\\' ? Windows1252Upper(path) : path;
  }

  // The key under which a destination counts as written in this run.
  std::string DestKey(const std::string& dest_path) const {
    if (dest_receiver_) return "#" + receiver_->ResolvePath(dest_path);
    return PcNameKey(dest_path);
  }

  // A name that would not stay inside its folder: a separator of either side, ".", "..", or nothing.
  bool UnsafeName(const std::string& name, bool receiver_side) const {
    if (name.empty() || name == "." || name == "..") return true;
    const std::string_view seps = receiver_side ? kReceiverSeparators : platform::PcPathSeparators();
    return name.find_first_of(seps) != std::string::npos;
  }

  // False with the reason when the receiver cannot hold a file of this name: characters
  // outside its Windows-1252 names, or more than a listing reports (such a file could be made
  // but never found again).
  static bool ReceiverCanTake(const std::string& name, std::string& why) {
    std::string spelled;
    if (!PcTextToReceiver(name, spelled)) {
      why = "the receiver's names are Windows-1252 (Western European) characters";
      return false;
    }
    if (spelled.size() > static_cast<size_t>(pvrusb::kEntryNameMax)) {
      why = "the name is longer than the " + std::to_string(pvrusb::kEntryNameMax) + " characters a receiver keeps";
      return false;
    }
    return true;
  }

  bool SameFile(const std::string& source, const std::string& dest) const {
    if (source_receiver_) {
      if (source == dest) return true;
      return dest_receiver_ && receiver_->ResolvePath(source) == receiver_->ResolvePath(dest);
    }
    if (!dest_receiver_ && PcNameKey(source) == PcNameKey(dest)) return true;
    return !dest_receiver_ && env_.pcFiles->SameFile(source, dest);
  }

  void EndOpenLine() {
    if (line_open_) console_.Print("");
    line_open_ = false;
  }

  // Returns true when every listed file was copied.
  bool CopyLoop() {
    bool aborted = false;
    bool skipped = false;
    for (size_t index = 0; index < file_list_.size() && !aborted; ++index) {
      if (StopRequested()) {
        stopped_ = true;
        EndOpenLine();
        console_.Print("Copy stopped.");
        Cause("stopped before " + Shown(source_dir_ + file_list_[index]));
        break;
      }
      const std::string& name = file_list_[index];
      const std::string source_path = source_dir_ + name;
      std::string dest_name = MakeDestName(name, dest_mask_);
      if (s_.StripNames) {
        const std::string stripped = StripInvalidChars(dest_name);
        dest_name = stripped == dest_name ? stripped : NeutralIfEmpty(stripped);
      }
      if ((source_receiver_ && UnsafeName(name, true)) || UnsafeName(dest_name, dest_receiver_)) {
        EndOpenLine();
        console_.Print("Skipping unsafe name: \"" + Shown(name) + "\"");
        skipped = true;
        continue;
      }
      // A name the receiver cannot take is skipped with its reason; the other files go on.
      if (std::string why; dest_receiver_ && !ReceiverCanTake(dest_name, why)) {
        EndOpenLine();
        console_.Print("Skipping \"" + Shown(name) + "\": " + why + ".");
        skipped = true;
        continue;
      }
      const std::string dest_path = dest_dir_ + dest_name;
      if (SameFile(source_path, dest_path)) {
        EndOpenLine();
        console_.Print("Can not copy file " + Shown(source_path) + ".");
        console_.Print("Source and destination must be different.");
        break;
      }
      // Two sources that end up with one destination name would overwrite each other.
      if (!written_.insert(DestKey(dest_path)).second) {
        EndOpenLine();
        console_.Print("Skipping \"" + Shown(name) + "\": \"" + Shown(dest_path) + "\" was already written in this run.");
        skipped = true;
        continue;
      }
      if (!CopyOneFile(name, source_path, dest_path, aborted)) break;
      ++copied_;
    }
    if (device_mode_ && turbo_touched_) receiver_->SetTurboMode(false);
    FreeObjects();
    console_.Print("");
    console_.Print(std::to_string(copied_) + " files copied.");
    return !skipped && copied_ == file_list_.size();
  }

  // Steps of one file; false when the run must stop.
  bool CopyOneFile(const std::string& name, const std::string& source_path, const std::string& dest_path,
                   bool& aborted) {
    std::unique_ptr<CopyStream> source;
    std::unique_ptr<CopyStream> dest;
    int64_t file_size = 0;
    try {
      source = receiver_->OpenStream(source_path, kOpenReadExclusive);
      if (!source) throw std::runtime_error("no stream");
      file_size = source->GetSize64();
    } catch (const std::exception& e) {
      EndOpenLine();
      console_.Print("Can not open file " + Shown(source_path) + ".");
      Cause(source_path, e.what());
      return false;
    }
    // A PC destination grows under a partial name of its own until it is complete and
    // checked, so a failed copy never looks like a whole file.
    std::string write_path = dest_path;
    current_source_ = source_path;
    current_dest_ = dest_path;
    failure_.clear();
    std::string resume_note;
    int64_t offset = 0;
    already_complete_ = false;
    if (dest_receiver_) {
      if (s_.Resume) offset = OpenForResume(*source, file_size, {{dest_path, kOpenReadWrite}}, dest_path, dest, write_path, resume_note);
    } else {
      std::string reason;
      if (!receiver_->PcMayWrite(dest_path, reason) ||
          !OpenPartial(*source, file_size, dest_path, dest, write_path, offset, resume_note, reason)) {
        EndOpenLine();
        console_.Print("Can not create file " + Shown(dest_path) + ".");
        Cause(dest_path, reason);
        return false;
      }
      current_dest_ = write_path;
    }
    if (already_complete_) {
      ShowStatusOrEndLine();
      console_.Print(resume_note);
      Trace("complete " + dest_path + " " + std::to_string(file_size));
      return true;
    }
    std::unique_ptr<CopyStream> hold;  // keeps other runs off the partial file an assist transfer writes
    if (s_.AssistMode) {
      source.reset();
      dest.reset();
      if (!dest_receiver_) {
        try {
          hold = receiver_->OpenStream(write_path, kOpenPartialHold);
        } catch (const std::exception& e) {
          EndOpenLine();
          console_.Print("Can not create file " + Shown(dest_path) + ".");
          Cause(write_path, e.what());
          return false;
        }
      }
    }
    if (!s_.AssistMode && !dest) {
      try {
        dest = receiver_->OpenStream(write_path, kOpenCreate);
        if (!dest) throw std::runtime_error("no stream");
      } catch (const std::exception& e) {
        EndOpenLine();
        console_.Print("Can not create file " + Shown(dest_path) + ".");
        Cause(dest_path, e.what());
        return false;
      }
    }
    try {
      ShowStatusOrEndLine();
      if (!resume_note.empty()) console_.Print(resume_note);
      console_.Write("Copy file: " + Shown(name) + " (" +
                     std::to_string(file_size) + " Bytes)");
      line_open_ = true;
      if (dest && dest_receiver_) {
        // A receiver destination is stamped by every write: it carries the source's date and
        // time from the first block on.
        const auto stamp = stamps_.find(name);
        if (stamp != stamps_.end() && stamp->second != 0) dest->SetWriteStamp(stamp->second);
      }
      const uint32_t start_tick = ticks_.Ticks();
      bool ok = s_.AssistMode ? AssistCopy(source_path, write_path, offset, file_size, start_tick)
                              : StreamCopy(*source, *dest, file_size, offset, start_tick);
      hold.reset();
      ok = ok && Finish(dest, write_path, dest_path, offset + moved_);
      const uint32_t end_tick = ticks_.Ticks();
      if (ok) Trace(method_ + " " + source_path + " " + std::to_string(moved_));
      if (!ok) {
        console_.Print("");
        console_.Print(stopped_ ? "Copy stopped." : "Copy failed!");
        Cause(failure_);
        line_open_ = false;
        aborted = true;
        return false;
      }
      console_.Print("");
      console_.Write("Copy done: " + FormatElapsed(end_tick - start_tick));
      line_open_ = true;
    } catch (const std::exception& e) {
      progress_.Erase();
      console_.Print("");
      console_.Print("Copy failed!");
      Cause(source_path, e.what());
      line_open_ = false;
      aborted = true;
      return false;
    }
    return true;
  }

  // Names the argument that could not be used and shows the usage, on the error stream.
  void ExplainSyntaxError() {
    if (env_.errors == nullptr) return;
    if (!s_.Refused.empty()) {
      env_.errors->Print("boxferry: cannot use the argument \"" + Shown(s_.Refused) + "\".");
    } else {
      env_.errors->Print("boxferry: no Source given.");
    }
    env_.errors->Print("Usage: boxferry Source [Destination] [/A] [/B:Size] [/D | /D:Days] [/N] [/S | /S:Idle] "
                       "[/T] [/R] [/Q] [/L] [/?]");
    env_.errors->Print("In a shell, quote paths that start with \"#\" and paths with wildcards: "
                       "boxferry '#:\\DataFiles\\*.rec' recordings/");
  }

  // The cause behind a fixed result line, on the error stream: one line, so the fixed lines on
  // standard output stay as scripts read them.
  void Cause(const std::string& path, const std::string& why) { Cause(Shown(path) + ": " + why); }
  void Cause(const std::string& why) {
    if (env_.errors != nullptr && !why.empty()) env_.errors->Print("boxferry: " + why);
  }

  // "error N", and the stream's text of it when it has one.
  static std::string ErrorOf(const CopyStream& stream) {
    const std::string text = stream.LastErrorText();
    return "error " + std::to_string(stream.LastError()) + (text.empty() ? std::string() : ": " + text);
  }
  // Remembers why the current copy failed, for Cause; returns false for the caller to return.
  bool Failed(std::string why) {
    failure_ = std::move(why);
    return false;
  }

  void ShowStatusOrEndLine() {
    if (status_shown_) {
      EndOpenLine();
      return;
    }
    status_shown_ = true;
    if (device_mode_) {
      turbo_touched_ = true;
      try {
        receiver_->SetTurboMode(s_.TurboRequested);
      } catch (const std::exception&) {
        s_.TurboRequested = receiver_->TurboMode();
        throw;
      }
      s_.TurboRequested = receiver_->TurboMode();
    }
    console_.Write("Status: Turbo Mode = ");
    console_.Write(s_.TurboRequested ? "[ON], Assist Mode = " : "[OFF], Assist Mode = ");
    if (s_.AssistMode) {
      console_.Print("[ON], Buffer Size = [NONE]");
    } else {
      console_.Print("[OFF], Buffer Size = [" + std::to_string(s_.BufferSize) + " Byte]");
    }
  }

  // Copies from the streams' positions (offset, 0 for a new copy) to the end of the source.
  bool StreamCopy(CopyStream& source, CopyStream& dest, int64_t file_size, int64_t offset, uint32_t start_tick) {
    ProgressLine& progress = progress_;
    const int32_t block = s_.BufferSize;
    int64_t total = offset;
    moved_ = 0;
    method_ = "buffer copy";
    if (!source_receiver_ && !dest_receiver_) {
      const int64_t first = dest.KernelCopyFrom(source, kKernelCopyChunk);
      if (first != kKernelCopyUnsupported) {
        method_ = "kernel copy";
        for (int64_t k = first; k != 0; k = dest.KernelCopyFrom(source, kKernelCopyChunk)) {
          if (k < 0) {
            progress.Erase();
            return Failed("copying " + Shown(current_source_) + " to " + Shown(current_dest_) + " failed after " +
                          std::to_string(total) + " Bytes");
          }
          total += k;
          moved_ += k;
          progress.Update(total, file_size, moved_, start_tick);
          if (StopRequested()) {
            progress.Erase();
            return Stopped(total);
          }
        }
        progress.Erase();
        // As for the buffer loop: a source that grew while it was copied is copied whole.
        return total >= file_size || EndedEarly(total, file_size);
      }
    }
    int32_t n = 0;
    do {
      n = source.Read(buffer_.get(), block);
      if (n < block && source.LastError() != 0) {
        progress.Erase();
        return Failed("reading " + Shown(current_source_) + " failed after " + std::to_string(total) +
                      " Bytes (" + ErrorOf(source) + ")");
      }
      const int32_t written = dest.Write(buffer_.get(), n);
      if (written != n) {
        progress.Erase();
        // The count is what the file holds: the blocks before and the part of this one.
        const int32_t stored = written < 0 ? 0 : written;
        return Failed("writing " + Shown(current_dest_) + " failed after " + std::to_string(total + stored) +
                      " Bytes (" + std::to_string(stored) + " of " + std::to_string(n) + " Bytes written, " +
                      ErrorOf(dest) + ")");
      }
      total += n;
      moved_ += n;
      progress.Update(total, file_size, moved_, start_tick);
      if (n >= block && StopRequested()) {
        progress.Erase();
        return Stopped(total);
      }
      // The pause lets the remote control through between blocks; after the last block the
      // file is done and nothing waits.
      if (s_.SmartTurbo && n >= block) {
        receiver_->SetTurboMode(false);
        const uint32_t idle_start = ticks_.Ticks();
        const uint32_t idle = static_cast<uint32_t>(s_.IdleTime < 0 ? 0 : s_.IdleTime);
        while (ticks_.Ticks() - idle_start < idle && !StopRequested()) {
          receiver_->ProcessMessages();
          const uint32_t passed = ticks_.Ticks() - idle_start;
          if (passed < idle) receiver_->WaitForMessage(std::min(idle - passed, kWaitSliceMs));
        }
        receiver_->SetTurboMode(true);
      }
    } while (n >= block);
    progress.Erase();
    // Fewer bytes than the size at the start means the source ended early. More is a file
    // that grew while it was copied (a recording still being made), copied whole.
    return total >= file_size || EndedEarly(total, file_size);
  }

  bool StopRequested() const { return env_.stop != nullptr && env_.stop->Raised(); }

  // Ends the copy under way for a stop request; its partial file stays for /R.
  bool Stopped(int64_t total) {
    stopped_ = true;
    return Failed("stopped after " + std::to_string(total) + " Bytes" +
                  (dest_receiver_ ? std::string() : "; the partial file " + Shown(current_dest_) + " is kept for /R"));
  }

  bool EndedEarly(int64_t total, int64_t file_size) {
    return Failed(Shown(current_source_) + " ended after " + std::to_string(total) + " of " +
                  std::to_string(file_size) + " Bytes");
  }

  // The library's own transfer; the progress line follows the library's percentage. A stop
  // request cancels the transfer, which ends after its block in progress.
  bool AssistCopy(const std::string& source_path, const std::string& dest_path, int64_t offset, int64_t file_size,
                  uint32_t start_tick) {
    method_ = "assist copy";
    moved_ = 0;
    handler_->TaskDone = false;
    handler_->TaskFailed = false;
    if (!receiver_->StartCopyTask(source_path, dest_path, offset)) {
      return Failed("the receiver could not start the transfer of " + Shown(source_path) + " to " + Shown(dest_path));
    }
    bool cancelled = false;
    uint32_t cancel_tick = 0;
    int64_t done = offset;
    while (!handler_->TaskDone) {
      receiver_->ProcessMessages();
      if (handler_->TaskDone) break;
      if (StopRequested() && !cancelled) {
        receiver_->CancelCopyTask();
        cancelled = true;
        cancel_tick = ticks_.Ticks();
      }
      // A library that does not end a cancelled transfer is not waited for.
      if (cancelled && ticks_.Ticks() - cancel_tick >= kCancelWaitMs) break;
      const int32_t percent = receiver_->CopyTaskPercent();
      if (percent >= 0) {
        done = std::max(done, file_size / 100 * percent + file_size % 100 * percent / 100);
        progress_.Update(done, file_size, done - offset, start_tick);
      }
      receiver_->WaitForMessage(kWaitSliceMs);
    }
    progress_.Erase();
    if (cancelled) return Stopped(done);
    moved_ = file_size - offset;
    if (handler_->TaskFailed) return Failed("the receiver reported the transfer of " + Shown(source_path) + " failed");
    return true;
  }

  // A file a resumed copy may continue, and how it is opened.
  struct ResumeCandidate {
    std::string path;
    uint16_t mode;
  };

  // With /R: opens the destination a copy continues and returns the bytes it keeps. 0 leaves
  // dest empty: the copy starts anew (no destination, one that is not shorter than the
  // source, or one whose end differs from the source's bytes there). A PC destination found
  // under its final name moves to a partial name while it grows; write_path is the name the
  // kept bytes are under.
  int64_t OpenForResume(CopyStream& source, int64_t file_size, const std::vector<ResumeCandidate>& candidates,
                        const std::string& dest_path, std::unique_ptr<CopyStream>& dest, std::string& write_path,
                        std::string& note) {
    const int32_t block = s_.AssistMode ? kAssistCompareBlock : s_.BufferSize;
    for (const ResumeCandidate& candidate : candidates) {
      std::unique_ptr<CopyStream> found;
      try {
        found = receiver_->OpenStream(candidate.path, candidate.mode);
      } catch (const std::exception&) {
        continue;
      }
      if (!found) continue;
      const int64_t size = found->GetSize64();
      if (size == 0) continue;  // nothing to keep; a fuller candidate may follow
      const std::string shown =
          Shown(ExtractFileName(dest_path, dest_receiver_ ? kReceiverSeparators : platform::PcPathSeparators()));
      // A destination under its final name that already holds the whole file is left alone.
      if (candidate.path == dest_path && AlreadyComplete(source, *found, file_size, block)) {
        note = "Resume: " + shown + " already complete.";
        already_complete_ = true;
        return 0;
      }
      const int64_t kept = ResumePoint(source, *found, file_size, block);
      if (kept == 0) {
        if (size < file_size) note = "Resume: " + shown + " differs from the source; copied anew.";
        return 0;
      }
      std::string kept_path = candidate.path;
      if (!dest_receiver_ && candidate.path == dest_path) {
        found.reset();
        try {
          kept_path = MoveToPartial(dest_path);
          found = receiver_->OpenStream(kept_path, kOpenPartialTake);
          if (!found || found->Seek64(kept, 0) != kept) throw std::runtime_error("seek");
        } catch (const std::exception&) {
          source.Seek64(0, 0);
          return 0;
        }
      }
      note = "Resume: " + shown + " from " + std::to_string(kept) + " Bytes.";
      Trace("resume " + dest_path + " " + std::to_string(kept));
      dest = std::move(found);
      write_path = kept_path;
      return kept;
    }
    return 0;
  }

  // True when the run listed a PC file under this path, wrote it, or made it as a partial
  // file of another destination: such a name is never taken for a partial file.
  bool TakenByRun(const std::string& path) const {
    if (written_.count(DestKey(path)) != 0 || partials_.count(PcNameKey(path)) != 0) return true;
    if (source_receiver_) return false;
    const std::string name = ExtractFileName(path, platform::PcPathSeparators());
    return listed_.count(name) != 0 &&
           (PcNameKey(source_dir_ + name) == PcNameKey(path) || env_.pcFiles->SameFile(source_dir_ + name, path));
  }

  // The partial names to try for a destination: the one derived from its name (which /R
  // finds again) unless the run has a file of that name, then names with a random part.
  std::vector<std::string> PartialNames(const std::string& dest_path) {
    std::vector<std::string> names;
    const std::string derived = PartialName(dest_path, platform::PcPathSeparators());
    if (!TakenByRun(derived)) names.push_back(derived);
    for (int k = 0; k < 8; ++k) {
      names.push_back(RandomPartialName(dest_path, platform::PcPathSeparators(), static_cast<uint32_t>(random_())));
    }
    return names;
  }

  // Moves a shorter destination that /R continues to a partial name nothing has yet; throws
  // when it cannot.
  std::string MoveToPartial(const std::string& dest_path) {
    std::string reason;
    for (const std::string& name : PartialNames(dest_path)) {
      if (receiver_->RenamePcFileNoReplace(dest_path, name, reason)) {
        partials_.insert(PcNameKey(name));
        return name;
      }
      if (!receiver_->PcNameTaken(name)) break;
    }
    throw std::runtime_error(reason);
  }

  // Opens the partial file a PC destination grows in: with /R the one of an earlier run (or a
  // shorter destination) that the copy continues, else a new one. Never opens through a link
  // and never takes a file this program did not make, so no file of the user's or of this run
  // is replaced. False with the reason when no partial file can be had.
  bool OpenPartial(CopyStream& source, int64_t file_size, const std::string& dest_path,
                   std::unique_ptr<CopyStream>& dest, std::string& write_path, int64_t& offset, std::string& note,
                   std::string& reason) {
    const std::vector<std::string> names = PartialNames(dest_path);
    const std::string derived = PartialName(dest_path, platform::PcPathSeparators());
    const bool derived_usable = names.front() == derived;
    if (s_.Resume) {
      std::vector<ResumeCandidate> candidates;
      if (derived_usable) candidates.push_back({derived, kOpenPartialTake});
      candidates.push_back({dest_path, kOpenReadWrite});
      offset = OpenForResume(source, file_size, candidates, dest_path, dest, write_path, note);
      if (dest || already_complete_) {
        partials_.insert(PcNameKey(write_path));
        return true;
      }
    }
    for (const std::string& name : names) {
      try {
        dest = receiver_->OpenStream(name, kOpenPartialNew);
      } catch (const std::exception& e) {
        reason = e.what();
      }
      if (!dest && name == derived && receiver_->PcNameTaken(name)) {
        // An earlier run's partial file of this destination that no run holds now.
        try {
          dest = receiver_->OpenStream(name, kOpenPartialTakeEmpty);
        } catch (const std::exception&) {
          dest.reset();
        }
      }
      if (dest) {
        write_path = name;
        partials_.insert(PcNameKey(name));
        return true;
      }
      // A folder that refuses a new file refuses every name.
      if (!receiver_->PcNameTaken(name)) return false;
    }
    return false;
  }

  // Gives a PC destination its final name once its size shows the whole copy there (at
  // least the bytes expected); the neighbour file stays when that fails. Receiver files are
  // written under their names.
  bool Finish(std::unique_ptr<CopyStream>& dest, const std::string& write_path, const std::string& dest_path,
              int64_t expected) {
    if (write_path == dest_path) return true;
    int64_t size = -1;
    try {
      if (!dest) dest = receiver_->OpenStream(write_path, kOpenReadExclusive);
      if (dest) size = dest->GetSize64();
    } catch (const std::exception&) {
      size = -1;
    }
    dest.reset();
    if (size < expected) {
      return Failed(Shown(write_path) + " holds " + (size < 0 ? std::string("no readable size") : std::to_string(size) + " Bytes") +
                    " where " + std::to_string(expected) + " Bytes were written");
    }
    std::string reason;
    // The copy carries the source's date and time, as the library's transfers do.
    const auto stamp = stamps_.find(ExtractFileName(current_source_, source_receiver_ ? kReceiverSeparators
                                                                                        : platform::PcPathSeparators()));
    if (stamp != stamps_.end() && stamp->second != 0) receiver_->SetPcFileTime(write_path, stamp->second, reason);
    // A replaced file keeps its permissions (and owner): the copy takes the file's place, not its protection.
    if (!receiver_->KeepProtection(dest_path, write_path, reason)) {
      return Failed("can not give " + Shown(write_path) + " the permissions of " + Shown(dest_path) + ": " + reason);
    }
    if (receiver_->RenamePcFile(write_path, dest_path, reason)) return true;
    progress_.Erase();
    console_.Print("");
    console_.Write("Can not rename " + Shown(write_path) + ": " + reason);
    return false;
  }

  void Trace(const std::string& line) const {
    if (env_.trace) env_.trace(line);
  }

  void FreeObjects() {
    receiver_.reset();
    handler_.reset();
  }

  RunSettings& s_;
  const CopyEnvironment& env_;
  platform::Console& console_;
  const platform::TickSource& ticks_;
  std::unique_ptr<TEventHandler> handler_;
  std::unique_ptr<ReceiverPort> receiver_;
  int exit_status_ = kExitFailed;  // of a run that ends before the copy loop
  bool matched_files_ = false;     // the source pattern matched files (before the date filter)
  bool device_mode_ = false;
  bool source_receiver_ = false;
  bool dest_receiver_ = false;
  bool status_shown_ = false;
  bool turbo_touched_ = false;
  bool line_open_ = false;
  bool stopped_ = false;  // a stop request ended the run
  bool already_complete_ = false;  // with /R: the current file's destination is whole already
  std::vector<std::string> file_list_;
  std::string source_dir_, dest_dir_, dest_mask_;
  std::unique_ptr<uint8_t[]> buffer_;
  std::set<std::string> written_;
  std::set<std::string> listed_;    // every name the source listing gave
  std::map<std::string, uint32_t> stamps_;  // the listed names' packed dates and times
  std::set<std::string> partials_;  // every partial file the run made or took (PcNameKey)
  std::mt19937 random_{std::random_device{}()};
  size_t copied_ = 0;
  int64_t moved_ = 0;       // bytes the last copy moved
  std::string method_;      // how the last copy moved them
  std::string failure_;     // why the last copy failed, when it did so without an exception
  std::string current_source_, current_dest_;  // the paths of the copy under way
  ProgressLine progress_;
};

}  // namespace

std::string FormatElapsed(uint32_t milliseconds) {
  std::string text;
  uint32_t rest = milliseconds;
  const uint32_t hours = rest / 1000 / 60 / 60;
  if (hours > 0) text += std::to_string(hours) + " hour ";
  rest -= hours * 3600000;
  const uint32_t minutes = rest / 60000;
  if (minutes > 0) text += std::to_string(minutes) + " min ";
  rest -= minutes * 60000;
  const uint32_t seconds = rest / 1000;
  if (seconds > 0) text += std::to_string(seconds) + " sec ";
  rest -= seconds * 1000;
  if (rest > 0) text += std::to_string(rest) + " msec ";
  text += "(" + std::to_string(milliseconds) + " msec)";
  return text;
}

// A packed stamp that is no calendar date counts as older than any day.
bool StampedOnOrAfter(uint32_t packed, int64_t first_day) {
  const platform::LocalDateTime t = common::UnpackFileTime(packed);
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31) return false;
  return common::DayNumber(t) >= first_day;
}

std::string LibraryCause(const CopyEnvironment& env) {
  if (!env.libraryError.empty()) {
    return "boxferry: the receiver library " + env.libraryFile + " could not be loaded: " + env.libraryError;
  }
  return "boxferry: the receiver library " + env.libraryFile +
         " was not found beside the program or on the library path.";
}

int RunCopy(RunSettings settings, const CopyEnvironment& env) { return CopyDriver(settings, env).Run(); }

int BoxferryMain(const std::vector<std::string>& args, const SwitchRules& rules, const CopyEnvironment& env) {
  RunSettings settings;
  if (ParseCommandLine(args, rules, settings, *env.console) == ParseOutcome::kHelpShown) return kExitOk;
  return RunCopy(settings, env);
}

}  // namespace copier
