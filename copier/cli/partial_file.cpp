// Resuming (/R) and the partial file a PC destination grows in: which existing file a copy
// continues, and a partial name that no file of the user's or of this run has.
#include "copier/cli/copy_run.h"

#include <exception>
#include <stdexcept>

#include "copier/cli/resume.h"
#include "copier/names/names.h"
#include "platform/pc_dir.h"

namespace copier {
namespace {

// The tail compared before an assist transfer is resumed (assist mode has no buffer size).
constexpr int32_t kAssistCompareBlock = 65536;

}  // namespace

// With /R: opens the destination a copy continues and returns the bytes it keeps. 0 leaves
// dest empty: the copy starts anew (no destination, one that is not shorter than the
// source, or one whose end differs from the source's bytes there). A PC destination found
// under its final name moves to a partial name while it grows; write_path is the name the
// kept bytes are under.
int64_t CopyDriver::OpenForResume(CopyStream& source, int64_t file_size,
                                  const std::vector<ResumeCandidate>& candidates, const std::string& dest_path,
                                  std::unique_ptr<CopyStream>& dest, std::string& write_path, std::string& note) {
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
    // A destination under its final name that already holds the whole file, with the
    // source's date and time (which a copy gives it with its end), is left alone.
    if (candidate.path == dest_path && size == file_size) {
      found->Seek64(0, 0);
      if (!AlreadyComplete(source, *found, file_size, block)) {
        note = "Resume: " + shown + " differs from the source; copied anew.";
      } else if (const uint32_t stamp = SourceStamp(); stamp != 0 && DestStamp(dest_path) != stamp) {
        note = "Resume: " + shown + " has another date and time than the source; copied anew.";
      } else {
        note = "Resume: " + shown + " already complete.";
        already_complete_ = true;
      }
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

// The packed date and time the current source was listed with; 0 when unknown.
uint32_t CopyDriver::SourceStamp() const {
  const auto stamp = stamps_.find(
      ExtractFileName(current_source_, source_receiver_ ? kReceiverSeparators : platform::PcPathSeparators()));
  return stamp == stamps_.end() ? 0 : stamp->second;
}

// The packed date and time of an existing destination file, from its folder's listing; 0
// when it cannot be had.
uint32_t CopyDriver::DestStamp(const std::string& path) const {
  const std::string name = ExtractFileName(path, dest_receiver_ ? kReceiverSeparators : platform::PcPathSeparators());
  if (dest_receiver_) {
    try {
      for (const ListedEntry& e : receiver_->ListReceiver(path, kAllEntries)) {
        if (e.Name == name) return static_cast<uint32_t>(e.Time);
      }
    } catch (const std::exception&) {
      return 0;
    }
    return 0;
  }
  uint32_t stamp = 0;
  platform::PcSearchRec rec;
  for (int r = env_.pcFiles->FindFirst(path, kAllEntries, rec); r == platform::kFindOk && stamp == 0;
       r = env_.pcFiles->FindNext(rec)) {
    if (rec.Name == name) stamp = rec.Time;
  }
  env_.pcFiles->FindClose(rec);
  return stamp;
}

// True when the run listed a PC file under this path, wrote it, or made it as a partial
// file of another destination: such a name is never taken for a partial file.
bool CopyDriver::TakenByRun(const std::string& path) const {
  if (written_.count(DestKey(path)) != 0 || partials_.count(PcNameKey(path)) != 0) return true;
  if (source_receiver_) return false;
  const std::string name = ExtractFileName(path, platform::PcPathSeparators());
  return listed_.count(name) != 0 &&
         (PcNameKey(source_dir_ + name) == PcNameKey(path) || env_.pcFiles->SameFile(source_dir_ + name, path));
}

// The partial names to try for a destination: the one derived from its name (which /R
// finds again) unless the run has a file of that name, then names with a random part.
std::vector<std::string> CopyDriver::PartialNames(const std::string& dest_path) {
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
std::string CopyDriver::MoveToPartial(const std::string& dest_path) {
  platform::Status moved;
  for (const std::string& name : PartialNames(dest_path)) {
    moved = env_.pcFiles->RenameFileNoReplace(dest_path, name);
    if (moved.ok()) {
      partials_.insert(PcNameKey(name));
      return name;
    }
    if (!env_.pcFiles->NameTaken(name)) break;
  }
  throw std::runtime_error(moved.cause());
}

// Opens the partial file a PC destination grows in: with /R the one of an earlier run (or a
// shorter destination) that the copy continues, else a new one. Never opens through a link
// and never takes a file this program did not make, so no file of the user's or of this run
// is replaced. False with the reason when no partial file can be had.
bool CopyDriver::OpenPartial(CopyStream& source, int64_t file_size, const std::string& dest_path,
                             std::unique_ptr<CopyStream>& dest, std::string& write_path, int64_t& offset,
                             std::string& note, std::string& reason) {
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
    if (!dest && name == derived && env_.pcFiles->NameTaken(name)) {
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
    if (!env_.pcFiles->NameTaken(name)) return false;
  }
  return false;
}

}  // namespace copier
