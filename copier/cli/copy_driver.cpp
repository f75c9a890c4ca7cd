// One copy run: its start, the copy loop over the file list, the steps of one file, the
// status and result lines, and the causes behind them on the error stream.
#include "copier/cli/copy_driver.h"

#include <exception>
#include <new>
#include <stdexcept>

#include "copier/cli/copy_run.h"
#include "copier/cli/listing.h"
#include "copier/cli/messages.h"
#include "copier/cli/receiver_start.h"
#include "copier/cli/resume.h"
#include "copier/names/names.h"
#include "platform/pc_dir.h"

namespace copier {

int CopyDriver::Run() {
  if (!s_.ParamsValid || s_.SourcePath.empty()) {
    console_.Print("Syntax error.");
    console_.Print("Invalid parameters.");
    ExplainSyntaxError(env_.errors, s_.Refused);
    return kExitUsage;
  }
  if (s_.ListOnly) return RunListing(s_, env_);
  if (!StartUp()) return exit_status_;
  if (!BuildFileList()) return exit_status_;
  if (!GetBuffer()) return kExitFailed;
  const bool all_copied = CopyLoop();
  // A stop that came with the last file (its output could not be written) is a stop too.
  if (stopped_ || StopRequested()) return kExitStopped;
  return all_copied ? kExitOk : kExitFailed;
}

bool CopyDriver::StartUp() {
  if (!CreateReceiver(env_, handler_, receiver_)) return false;
  if (s_.DestPath.empty()) {
    // No destination: the working folder, where every file keeps its own name.
    std::string dir = env_.pcFiles->CurrentDirectory();
    const char sep = platform::PcPathSeparator();
    if (dir.empty() || dir.back() != sep) dir.push_back(sep);
    s_.DestPath = dir;
  }
  if (IsReceiverPath(s_.SourcePath) || IsReceiverPath(s_.DestPath)) {
    // Only a copy to or from the receiver needs its library.
    if (!ReceiverLibraryLoaded(env_, *receiver_)) {
      FreeObjects();
      exit_status_ = kExitNoLibrary;
      return false;
    }
    device_mode_ = true;
    if (s_.AssistMode) s_.SmartTurbo = false;
    if (s_.SmartTurbo) s_.TurboRequested = true;
    const WaitResult waited = WaitForReceiver(env_, *receiver_, env_.stop);
    if (waited == WaitResult::kStopped) {
      FreeObjects();
      console_.Print("Copy stopped.");
      Cause("stopped while waiting for the receiver");
      exit_status_ = kExitStopped;
      return false;
    }
    if (waited == WaitResult::kFailed) {
      FreeObjects();
      return false;
    }
  } else {
    device_mode_ = false;
    s_.TurboRequested = false;
    s_.AssistMode = false;
    s_.SmartTurbo = false;
  }
  return true;
}

// The one buffer of the run, had before any file is opened so a refusal leaves every
// destination as it was. Its memory is not written here: a large buffer for a small file
// costs only what the copy uses (in pages of 2 MiB where the system gives them).
bool CopyDriver::GetBuffer() {
  if (s_.AssistMode) return true;
  buffer_ = platform::AllocateIoBuffer(static_cast<size_t>(s_.BufferSize));
  if (buffer_) return true;
  FreeObjects();
  console_.Print("Not enough memory for a buffer of " + std::to_string(s_.BufferSize) + " Bytes.");
  console_.Print("");
  console_.Print("0 files copied.");
  return false;
}

void CopyDriver::EndOpenLine() {
  if (line_open_) console_.Print("");
  line_open_ = false;
}

// Returns true when every listed file was copied.
bool CopyDriver::CopyLoop() {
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
    std::string dest_name = MakeDestName(name, dest_mask_, PcCharacters());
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
  if (!dest_receiver_) ReportOrphans();
  FreeObjects();
  console_.Print("");
  console_.Print(std::to_string(copied_) + " files copied.");
  return !skipped && copied_ == file_list_.size();
}

// Steps of one file; false when the run must stop.
bool CopyDriver::CopyOneFile(const std::string& name, const std::string& source_path, const std::string& dest_path,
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
    const platform::Status writable = env_.pcFiles->MayWrite(dest_path);
    std::string reason = writable.cause();
    if (!writable.ok() ||
        !OpenPartial(*source, file_size, dest_path, dest, write_path, offset, resume_note, reason)) {
      EndOpenLine();
      console_.Print("Can not create file " + Shown(dest_path) + ".");
      Cause(dest_path, reason);
      return false;
    }
    current_dest_ = write_path;
    // A partial file that replaces a file is as private as that file before any data is in it.
    if (write_path != dest_path && env_.pcFiles->NameTaken(dest_path)) {
      if (const platform::Status kept = env_.pcFiles->KeepProtection(dest_path, write_path); !kept.ok()) {
        EndOpenLine();
        console_.Print("Can not create file " + Shown(dest_path) + ".");
        Cause(write_path, "can not give it the permissions of " + Shown(dest_path) + ": " + kept.cause());
        return false;
      }
    }
  }
  if (already_complete_) {
    ShowStatusOrEndLine();
    // In place of the "Copy file" and "Copy done" lines, and ended like the latter.
    console_.Write(resume_note);
    line_open_ = true;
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
    // A receiver destination is stamped by the write that carries it: the stream copy gives
    // the last write the source's date and time, so an unfinished file never looks finished.
    dest_stamp_ = 0;
    if (const auto stamp = stamps_.find(name); dest_receiver_ && stamp != stamps_.end()) dest_stamp_ = stamp->second;
    const uint32_t start_tick = ticks_.Ticks();
    bool ok = s_.AssistMode ? AssistCopy(source_path, write_path, offset, file_size, start_tick)
                            : StreamCopy(*source, *dest, file_size, offset, start_tick);
    hold.reset();
    const bool copied = ok;
    ok = ok && Finish(dest, write_path, dest_path, offset + moved_);
    const uint32_t end_tick = ticks_.Ticks();
    if (ok) Trace(method_ + " " + source_path + " " + std::to_string(moved_));
    if (!ok) {
      console_.Print("");
      console_.Print(stopped_ ? "Copy stopped." : "Copy failed!");
      if (!copied) AddWhatTheDestinationHolds(dest, write_path, offset + moved_, file_size);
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

// The cause behind a fixed result line, on the error stream (see PrintCause).
void CopyDriver::Cause(const std::string& path, const std::string& why) { PrintCause(env_.errors, path, why); }
void CopyDriver::Cause(const std::string& why) { PrintCause(env_.errors, why); }

// Remembers why the current copy failed, for Cause; returns false for the caller to return.
bool CopyDriver::Failed(std::string why) {
  failure_ = std::move(why);
  return false;
}

void CopyDriver::ShowStatusOrEndLine() {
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

bool CopyDriver::StopRequested() const { return env_.stop != nullptr && env_.stop->Raised(); }

// Ends the copy under way for a stop request; its partial file stays for /R.
bool CopyDriver::Stopped() {
  stopped_ = true;
  return Failed("stopped");
}

// After a copy that stopped or failed: the destination's bytes, as the destination tells
// them once the copy's stream is closed (a block whose reply was lost may be there), of the
// source's size. counted is what the copy saw written, said as "at least" when the
// destination cannot be asked (a receiver that went away); a destination that cannot be
// asked and got nothing is not named.
void CopyDriver::AddWhatTheDestinationHolds(std::unique_ptr<CopyStream>& dest, const std::string& write_path,
                                            int64_t counted, int64_t file_size) {
  dest.reset();
  int64_t held = -1;
  try {
    if (auto reopened = receiver_->OpenStream(write_path, kOpenReadExclusive)) held = reopened->GetSize64();
  } catch (const std::exception&) {
    held = -1;
  }
  if (held < 0 && counted <= 0) return;
  const std::string bytes =
      (held < 0 ? "at least " + std::to_string(counted) : std::to_string(held)) + " of " + std::to_string(file_size);
  failure_ += std::string("; ") + (dest_receiver_ ? "the receiver file " : "the partial file ") + Shown(write_path) +
              " holds " + bytes + " Bytes and is kept for /R";
}

bool CopyDriver::EndedEarly(int64_t total, int64_t file_size) {
  return Failed(Shown(current_source_) + " ended after " + std::to_string(total) + " of " +
                std::to_string(file_size) + " Bytes");
}

// Partial files of other runs in the destination folder that no run holds and /R never takes
// up (the form with a random part) would lie there unseen: each is named with its size, so
// the user can remove it.
void CopyDriver::ReportOrphans() {
  std::vector<std::pair<std::string, int64_t>> orphans;
  platform::PcSearchRec rec;
  for (int r = env_.pcFiles->FindFirst(dest_dir_ + "*", kAllEntries, rec); r == platform::kFindOk;
       r = env_.pcFiles->FindNext(rec)) {
    if (IsRandomPartialName(rec.Name) && (rec.Attr & platform::kFaDirectory) == 0) orphans.emplace_back(rec.Name, rec.Size);
  }
  env_.pcFiles->FindClose(rec);
  for (const auto& [name, size] : orphans) {
    const std::string path = dest_dir_ + name;
    if (partials_.count(PcNameKey(path)) != 0) continue;
    try {
      // Taken only to see that no run holds it; the file stays as it is.
      if (!receiver_->OpenStream(path, kOpenPartialTake)) continue;
    } catch (const std::exception&) {
      continue;
    }
    Cause("a partial file no run uses: " + Shown(path) + " (" + std::to_string(size) +
          " Bytes); remove it when no copy is running");
  }
}

void CopyDriver::Trace(const std::string& line) const {
  if (env_.trace) env_.trace(line);
}

void CopyDriver::FreeObjects() {
  receiver_.reset();
  handler_.reset();
}

int RunCopy(RunSettings settings, const CopyEnvironment& env) { return CopyDriver(settings, env).Run(); }

int BoxferryMain(const std::vector<std::string>& args, const SwitchRules& rules, const CopyEnvironment& env) {
  RunSettings settings;
  if (ParseCommandLine(args, rules, settings, *env.console) == ParseOutcome::kHelpShown) return kExitOk;
  return RunCopy(settings, env);
}

}  // namespace copier
