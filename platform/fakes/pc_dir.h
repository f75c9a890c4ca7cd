// An in-memory PC directory tree for tests of code that searches PC folders.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc_dir.h"

#include "common/wildcard.h"

namespace platform {

// Answers folder searches from a map of folder path to entries. FindFirst copies the matching
// entries, sorted by name, into a State that the caller's record holds through FindHandle, and
// FindNext hands them out one at a time. Entries added later therefore don't show up in a running
// search. FindClose ends it, and the two counters let a test compare searches opened with searches
// closed.
class FakePcFileSystem : public PcFileSystem {
 public:
  // Adds an entry to the folder `dir` (written without a final "/").
  void Add(const std::string& dir, const std::string& name, uint32_t attr, int64_t size, uint32_t time) {
    PcSearchRec rec;
    rec.Name = name;
    rec.Attr = attr;
    rec.Size = size;
    rec.Time = time;
    folders_[dir].push_back(rec);
  }
  void SetCurrentDirectory(const std::string& dir) { current_ = dir; }
  // The folder exists but may not be read.
  void Deny(const std::string& dir) { denied_.push_back(dir); }
  void AddSameFile(const std::string& a, const std::string& b) { same_.emplace_back(a, b); }

  int FindFirst(const std::string& path, uint32_t attr, PcSearchRec& rec) override {
    // A record still holding a search is closed and counted here, so it can be reused; on failure
    // it stays blank, without a handle.
    FindClose(rec);
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? current_ : path.substr(0, slash);
    const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    if (std::find(denied_.begin(), denied_.end(), dir) != denied_.end()) return kFindAccessDenied;
    auto folder = folders_.find(dir);
    // A folder exists only once Add has put an entry in it.
    if (folder == folders_.end()) return kFindPathNotFound;
    // attr widens the search: with kFaDirectory alone, folders join the plain files, while hidden,
    // system and volume entries stay out.
    const uint32_t exclude = (kFaHidden | kFaSysFile | kFaVolumeId | kFaDirectory) & ~attr;
    auto state = std::make_shared<State>();
    for (const PcSearchRec& e : folder->second) {
      if (common::MatchesMask(e.Name, pattern, PcNamesAreUtf8() ? common::Characters::kUtf8 : common::Characters::kBytes) && (e.Attr & exclude) == 0) state->entries.push_back(e);
    }
    std::sort(state->entries.begin(), state->entries.end(),
              [](const PcSearchRec& a, const PcSearchRec& b) { return a.Name < b.Name; });
    if (state->entries.empty()) return kFindNoMoreFiles;
    ++searches_opened_;
    rec.FindHandle = state;
    return FindNext(rec);
  }
  int FindNext(PcSearchRec& rec) override {
    auto state = std::static_pointer_cast<State>(rec.FindHandle);
    if (!state || state->next >= state->entries.size()) return kFindNoMoreFiles;
    // The stored entry has no handle of its own, so copying it over rec would lose the search.
    const std::shared_ptr<void> handle = rec.FindHandle;
    rec = state->entries[state->next++];
    rec.FindHandle = handle;
    return kFindOk;
  }
  void FindClose(PcSearchRec& rec) override {
    // Closing a record twice counts once, as the reset below drops the handle.
    if (rec.FindHandle) ++searches_closed_;
    rec = PcSearchRec{};
  }
  std::string CurrentDirectory() const override { return current_; }
  bool SameFile(const std::string& a, const std::string& b) const override {
    for (const auto& [x, y] : same_) {
      if ((x == a && y == b) || (x == b && y == a)) return true;
    }
    return false;
  }

  int SearchesOpened() const { return searches_opened_; }
  int SearchesClosed() const { return searches_closed_; }

 private:
  std::vector<std::string> denied_;
  struct State {
    std::vector<PcSearchRec> entries;
    size_t next = 0;
  };
  std::map<std::string, std::vector<PcSearchRec>> folders_;
  std::vector<std::pair<std::string, std::string>> same_;
  std::string current_ = "/cwd";
  int searches_opened_ = 0;
  int searches_closed_ = 0;
};

}  // namespace platform
