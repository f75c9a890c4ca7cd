#include "platform/pc_dir.h"

namespace platform {
namespace {

struct ListedSearch {
  std::vector<PcSearchRec> entries;
  size_t next = 0;
};

// Fills rec with the search's next entry, keeping rec's hold on the search.
int TakeEntry(ListedSearch& search, PcSearchRec& rec) {
  if (search.next >= search.entries.size()) return kFindNoMoreFiles;
  const std::shared_ptr<void> handle = rec.FindHandle;
  rec = search.entries[search.next++];
  rec.FindHandle = handle;
  return kFindOk;
}

}  // namespace

// Classic wildcard match with backtracking to the last "*".
bool WildcardMatch(std::string_view name, std::string_view pattern) {
  size_t n = 0, p = 0;
  size_t star_p = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    // A "*" in the pattern is always the wildcard, also where the name holds a "*" itself.
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (star_p != std::string_view::npos) {
      p = star_p + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  // The name is used up: what is left of the pattern may only take nothing.
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

bool PcMaskMatches(std::string_view name, std::string_view pattern) {
  if (WildcardMatch(name, pattern)) return true;
  // "name.*" also stands for "name" without an extension, as the PC's search has it.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return WildcardMatch(name, pattern.substr(0, pattern.size() - 2));
  }
  return false;
}

uint32_t ExcludedAttributes(uint32_t attr) {
  return (kFaHidden | kFaSysFile | kFaVolumeId | kFaDirectory) & ~attr;
}

int StartListedSearch(std::vector<PcSearchRec> entries, PcSearchRec& rec) {
  rec = PcSearchRec{};
  if (entries.empty()) return kFindNoMoreFiles;
  auto search = std::make_shared<ListedSearch>();
  search->entries = std::move(entries);
  rec.FindHandle = search;
  return TakeEntry(*search, rec);
}

int NextListedEntry(PcSearchRec& rec) {
  auto search = std::static_pointer_cast<ListedSearch>(rec.FindHandle);
  return search ? TakeEntry(*search, rec) : kFindNoMoreFiles;
}

uint32_t PackFileTime(const LocalDateTime& t) {
  if (t.year < 1980 || t.year > 2107) return 0;
  const uint32_t date = static_cast<uint32_t>(((t.year - 1980) << 9) | (t.month << 5) | t.day);
  const uint32_t time = static_cast<uint32_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
  return (date << 16) | time;
}

LocalDateTime UnpackFileTime(uint32_t packed) {
  LocalDateTime t;
  const uint32_t date = packed >> 16;
  const uint32_t time = packed & 0xFFFF;
  t.year = static_cast<int>(1980 + (date >> 9));
  t.month = static_cast<int>((date >> 5) & 15);
  t.day = static_cast<int>(date & 31);
  t.hour = static_cast<int>(time >> 11);
  t.minute = static_cast<int>((time >> 5) & 63);
  t.second = static_cast<int>((time & 31) * 2);
  return t;
}

}  // namespace platform
