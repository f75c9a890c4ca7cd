#include "grabber/run/day_file_check.h"

#include "grabber/grab/xmltv_writer.h"
#include "grabber/run/orchestration.h"

namespace kavrel {
namespace {

// The lines of a head before its first channel element, and the channel elements.
void SplitHead(const LineList& head, LineList& before, LineList& channels) {
  size_t k = 0;
  while (k < head.size() && head[k].rfind("<channel", 0) != 0) ++k;
  before.assign(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(k));
  channels.assign(head.begin() + static_cast<std::ptrdiff_t>(k), head.end());
}

}  // namespace

DayHeadMatch CompareDayHead(const KavrelState& state, const std::vector<std::string>& dag) {
  LineList wanted;
  XmltvHead(state, wanted);
  for (int64_t k = 1; k <= state.AantalStations; ++k) XmltvChannel(state, k, wanted);
  LineList wantedBefore, wantedChannels, before, channels;
  SplitHead(wanted, wantedBefore, wantedChannels);
  SplitHead(SplitDayDocument(dag).head, before, channels);
  if (channels != wantedChannels) return DayHeadMatch::kOtherChannels;
  if (before != wantedBefore) return DayHeadMatch::kOtherDeclaration;
  return DayHeadMatch::kSame;
}

}  // namespace kavrel
