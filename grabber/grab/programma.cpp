#include "grabber/grab/programma.h"

#include "grabber/grab/xmltv_writer.h"
#include "grabber/parse/dutch_time.h"
#include "grabber/parse/string_rules.h"
#include "grabber/parse/text_cleaning.h"

namespace grabber {
namespace {

constexpr int kMaxCredits = 20;
constexpr int kMaxRatingBlocks = 4;

// Blanks and control characters off both ends.
std::string TrimControls(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

// The single names of a credits text.
std::vector<std::string> CreditNames(KavrelState& state, const std::string& credits) {
  if (credits.empty()) return {};
  MaakCreditStringsVan(state, credits);
  return state.CreditLijst;
}

// The ratings of the slot numbers of a record (at most four).
std::vector<GuideRating> RatingsOf(KavrelState& state, const std::string& numbers) {
  std::vector<GuideRating> ratings;
  std::string rest = numbers;
  for (int blocks = 0; blocks < kMaxRatingBlocks && !rest.empty(); ++blocks) {
    std::string number;
    SplitString(state.KeepDoubleSlash, rest, ",", number, rest);
    int64_t slot = 0;
    try {
      slot = std::stoll(number);
    } catch (const std::exception&) {
      throw RangeError("rating number '" + number + "' is not a number");
    }
    const KijkwijzerTp& rating = state.KijkwijzerLijst[slot];
    ratings.push_back(GuideRating{rating.Waarde, rating.Icoon});
  }
  return ratings;
}

}  // namespace

GuideProgramme GuideProgrammeOf(KavrelState& state, const Programma_dataTp& r) {
  const Instellingen& settings = state.Instellingen;
  // Texts that cleaning left as XML text (strict mode) are decoded: the writer escapes them.
  const bool strict = settings.UseStrictCharacters;
  const auto text = [strict](const std::string& t) { return strict ? DecodeCharacterReferences(t) : t; };
  const auto zone = [&settings](const std::string& stamp, const std::string& found) {
    if (!settings.TimezoneAuto) return settings.Timezone;
    return found.empty() ? DutchZoneOfStamp(stamp) : found;
  };
  GuideProgramme p;
  p.channel = XmltvChannelId(state, r.KanaalNr);
  p.start = r.BeginTijd;
  p.stop = r.EindTijd;
  p.startZone = zone(r.BeginTijd, r.BeginZone);
  p.stopZone = zone(r.EindTijd, r.EindZone);
  p.title = text(r.Titel);
  if (settings.FastMode || !settings.DetailsWanted) return p;
  if (settings.Description) p.desc = text(r.Inhoud);
  if (settings.Episode && !r.TitelAflevering.empty()) {
    p.subtitleElement = settings.SubtitleFieldName;
    p.subtitle = text(r.TitelAflevering);
  }
  if (settings.Category) p.category = text(r.Genre);
  if (settings.Episode) p.episodeNumber = text(r.AfleveringsNummer);
  if (settings.OnderTitel) p.subtitles = r.Ondertiteling;
  if (settings.AspectRatio) p.aspect = text(r.Beeldformaat);
  if (settings.Credits && (!r.Acteurs.empty() || !r.Presentatoren.empty() || !r.Schrijvers.empty())) {
    p.credits = true;
    for (auto [names, into] : {std::pair{&r.Acteurs, &p.actors}, std::pair{&r.Schrijvers, &p.writers},
                               std::pair{&r.Presentatoren, &p.presenters}}) {
      for (const std::string& name : CreditNames(state, *names)) into->push_back(text(name));
    }
  }
  if (settings.Kenmerken) p.kenmerken = text(r.Bijzonderheden);
  if (settings.Website) p.url = r.WebAdres;
  if (settings.Kijkwijzer && !r.KijkwijzerNrs.empty()) {
    p.ratings = RatingsOf(state, r.KijkwijzerNrs);
    for (GuideRating& rating : p.ratings) rating.value = text(rating.value);
  }
  p.previouslyShown = r.Herhaling;
  return p;
}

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
