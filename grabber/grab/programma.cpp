#include "grabber/grab/programma.h"

#include "grabber/parse/string_rules.h"

namespace grabber {
namespace {

constexpr int kMaxCredits = 20;

// Blanks and control characters off both ends.
std::string TrimControls(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

}  // namespace

void CLearProgrammaTemp(KavrelState& state, int64_t index) {
  Programma_dataTp& slot = state.Programma_data[index];
  const int32_t channel = slot.KanaalNr;
  slot = Programma_dataTp{};
  slot.KanaalNr = channel;
}

void MaakCreditStringsVan(KavrelState& state, const std::string& credits) {
  state.CreditLijst.clear();
  std::string rest = credits;
  const std::string separator = Contains(credits, ",") ? ", " : ". ";
  for (int pass = 0; pass < kMaxCredits && !rest.empty(); ++pass) {
    std::string name;
    std::string tail;
    if (Contains(rest, ":")) {
      std::string label;
      std::string afterColon;
      SplitString(state.KeepDoubleSlash, rest, ":", label, afterColon);
      SplitString(state.KeepDoubleSlash, afterColon, separator, name, tail);
    } else if (Contains(rest, separator) || !Contains(rest, " en ")) {
      SplitString(state.KeepDoubleSlash, rest, separator, name, tail);
    } else {
      // " en " joins two names only when no separator is left.
      SplitString(state.KeepDoubleSlash, rest, " en ", name, tail);
    }
    name = TrimControls(name);
    if (name.empty() && tail.empty()) {
      name = rest;
    } else if (name.empty()) {
      name = tail;
      tail.clear();
    }
    state.CreditLijst.push_back(name);
    rest = TrimControls(tail);
  }
}

DetailSettings DetailSettingsOf(const Instellingen& settings) {
  DetailSettings detail;
  detail.UseStrictCharacters = settings.UseStrictCharacters;
  detail.Alternative = settings.Alternative;
  detail.Description = settings.Description;
  detail.Category = settings.Category;
  detail.Credits = settings.Credits;
  detail.Kenmerken = settings.Kenmerken;
  detail.OnderTitel = settings.OnderTitel;
  detail.AspectRatio = settings.AspectRatio;
  detail.KijkwijzerPath = settings.KijkwijzerPath;
  return detail;
}

}  // namespace grabber
