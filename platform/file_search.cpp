/*
 * Serves a search from a list of entries read beforehand: starting it moves the list into shared
 * state that rec.FindHandle owns, and each further call copies the next entry into rec. Copies of
 * a rec share that state and so one position.
 */
#include "platform/file_system.h"

namespace platform {
namespace {

struct ListedSearch {
  std::vector<PcSearchRec> entries;
  size_t next = 0;
};

// Fills rec with the search's next entry, keeping rec's hold on the search.
int TakeEntry(ListedSearch& search, PcSearchRec& rec) {
  if (search.next >= search.entries.size()) return kFindNoMoreFiles;
  // Copying an entry overwrites FindHandle too, which would drop rec's hold on the running search.
  const std::shared_ptr<void> handle = rec.FindHandle;
  rec = search.entries[search.next++];
  rec.FindHandle = handle;
  return kFindOk;
}

}  // namespace

uint32_t ExcludedAttributes(uint32_t attr) {
  // With attr 0 all four kinds are excluded; with kFaDirectory the other three still are.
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

}  // namespace platform
