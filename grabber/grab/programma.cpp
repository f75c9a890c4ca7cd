/*
 * Turns a record of the programme table into the programme a day keeps, and holds the helpers that
 * empty a record, cut credits into names and hand settings to the detail parser. GuideProgrammeOf
 * fills channel, times and title first, and stops there in fast mode or when no details are
 * wanted. Otherwise it gathers the wanted fields, cutting credits by way of CreditLijst and
 * looking ratings up in KijkwijzerLijst. CreditLijst is shared state that each cut overwrites, so
 * the names are copied out before the next text is cut.
 */
#include "grabber/grab/programma.h"

#include "grabber/grab/xmltv_writer.h"
#include "grabber/parse/dutch_time.h"
#include "grabber/parse/page_text.h"
#include "grabber/parse/string_rules.h"
#include "grabber/parse/text_cleaning.h"

namespace grabber {
namespace {

constexpr int kMaxCredits = 20;
constexpr int kMaxRatingBlocks = 4;

// Blanks and control characters off both ends.
std::string TrimControls(const std::string& text) {
  // The casts to unsigned char below matter: where char is signed, the bytes of accented letters
  // are negative and would be trimmed as controls. A text of blanks alone ends with first equal to
  // last and gives "".
  size_t first = 0;
  size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

// The single names of a credits text.
std::vector<std::string> CreditNames(KavrelState& state, const std::string& credits) {
  // An empty text returns before the cut, so CreditLijst then still holds the names of an earlier
  // text; only the returned list counts.
  if (credits.empty()) return {};
  MaakCreditStringsVan(state, credits);
  return state.CreditLijst;
}

// The ratings of the slot numbers of a record (at most four).
std::vector<GuideRating> RatingsOf(KavrelState& state, const std::string& numbers) {
  std::vector<GuideRating> ratings;
  std::string rest = numbers;
  // Text after the fourth number is ignored.
  for (int blocks = 0; blocks < kMaxRatingBlocks && !rest.empty(); ++blocks) {
    std::string number;
    SplitString(state.KeepDoubleSlash, rest, ",", number, rest);
    int64_t slot = 0;
    try {
      // stoll throws one exception type for text without a leading number and another for a value
      // too large; both end as a RangeError that names the text.
      slot = std::stoll(number);
    } catch (const std::exception&) {
      throw RangeError("rating number '" + number + "' is not a number");
    }
    // The table checks the slot itself: 1 to 130 pass, 0 and 131 throw RangeError.
    const KijkwijzerTp& rating = state.KijkwijzerLijst[slot];
    ratings.push_back(GuideRating{rating.Waarde, rating.Icoon});
  }
  return ratings;
}

// The time of a stamp the time rules made, shown with the offset of zone (" +0100", or empty).
GuideTime ProgrammeTime(const std::string& stamp, const std::string& zone) {
  const std::optional<common::LocalDateTime> local = LocalOfStamp(stamp);
  if (!local) throw RangeError("programme time '" + stamp + "' is no stamp yyyymmddhhnnss");
  return GuideTime{*local, OffsetOfText(zone)};
}

}  // namespace

GuideProgramme GuideProgrammeOf(KavrelState& state, const Programma_dataTp& r) {
  const Instellingen& settings = state.Instellingen;
  // Texts that cleaning left as XML text (strict mode) are decoded: the writer escapes them.
  const bool strict = settings.UseStrictCharacters;
  // Decoding happens only in strict mode; elsewhere it would turn text that merely looks like a
  // character reference into another character.
  const auto text = [strict](const std::string& t) {
    return ProgramTextToUtf8(strict ? DecodeCharacterReferences(t) : t);
  };
  // A fixed Timezone wins over everything. With auto, the offset found in listing order goes
  // before the stamp's own, because 02:30 occurs twice on the night summer time ends and the stamp
  // alone cannot tell +0200 from +0100.
  const auto zone = [&settings](const std::string& stamp, const std::string& found) {
    if (!settings.TimezoneAuto) return settings.Timezone;
    return found.empty() ? DutchZoneOfStamp(stamp) : found;
  };
  GuideProgramme p;
  p.channel = ProgramTextToUtf8(XmltvChannelId(state, r.KanaalNr));
  p.start = ProgrammeTime(r.BeginTijd, zone(r.BeginTijd, r.BeginZone));
  p.stop = ProgrammeTime(r.EindTijd, zone(r.EindTijd, r.EindZone));
  p.title = text(r.Titel);
  if (settings.FastMode || !settings.DetailsWanted) return p;
  GuideDetails d;
  if (settings.Description) d.desc = text(r.Inhoud);
  // Element name and text are set together, so a record without an episode title leaves both at
  // their defaults for the comparison at the end.
  if (settings.Episode && !r.TitelAflevering.empty()) {
    d.subtitleElement = settings.SubtitleFieldName;
    d.subtitle = text(r.TitelAflevering);
  }
  if (settings.Category) d.category = text(r.Genre);
  if (settings.Episode) d.episodeNumber = text(r.AfleveringsNummer);
  if (settings.OnderTitel) d.subtitles = ProgramTextToUtf8(r.Ondertiteling);
  if (settings.AspectRatio) d.aspect = text(r.Beeldformaat);
  if (settings.Credits && (!r.Acteurs.empty() || !r.Presentatoren.empty() || !r.Schrijvers.empty())) {
    d.credits = true;
    // The pairs hold pointers, so names are appended to the lists inside d. A role with an empty
    // text adds nothing, not the names of the role before it.
    for (auto [names, into] : {std::pair{&r.Acteurs, &d.actors}, std::pair{&r.Schrijvers, &d.writers},
                               std::pair{&r.Presentatoren, &d.presenters}}) {
      for (const std::string& name : CreditNames(state, *names)) into->push_back(text(name));
    }
  }
  if (settings.Kenmerken) d.kenmerken = text(r.Bijzonderheden);
  if (settings.Website) d.url = ProgramTextToUtf8(r.WebAdres);
  if (settings.Kijkwijzer && !r.KijkwijzerNrs.empty()) {
    d.ratings = RatingsOf(state, r.KijkwijzerNrs);
    // RatingsOf copies the table's texts as they are, so they are converted here like the other
    // fields.
    for (GuideRating& rating : d.ratings) {
      rating.value = text(rating.value);
      rating.icon = ProgramTextToUtf8(rating.icon);
    }
  }
  // No setting guards this field: a repeat text alone is enough to give the programme details.
  d.previouslyShown = ProgramTextToUtf8(r.Herhaling);
  // Details() is called only when some field differs from its default, so a programme with nothing
  // to add keeps its details untouched.
  if (!(d == GuideDetails{})) p.Details() = std::move(d);
  return p;
}

void CLearProgrammaTemp(KavrelState& state, int64_t index) {
  // The table checks index here, so a bad one throws before anything is changed.
  Programma_dataTp& slot = state.Programma_data[index];
  const int32_t channel = slot.KanaalNr;
  // The whole record is replaced, BeginZone and EindZone included, which is why the channel number
  // is saved first.
  slot = Programma_dataTp{};
  slot.KanaalNr = channel;
}

void MaakCreditStringsVan(KavrelState& state, const std::string& credits) {
  state.CreditLijst.clear();
  std::string rest = credits;
  // The separator is chosen once for the whole text. "J. Bos" has no comma, so it is cut at ". "
  // into "J" and "Bos".
  const std::string separator = Contains(credits, ",") ? ", " : ". ";
  for (int pass = 0; pass < kMaxCredits && !rest.empty(); ++pass) {
    std::string name;
    std::string tail;
    // The label before the colon is dropped, and the name after it is cut at the separator only:
    // "Presentatie: Anna Bos en Kees Dijk" stays one name.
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
    // When the cut yields nothing, the whole remainder becomes the name. When only the front is
    // empty, the tail does: ", Kees" gives "Kees". Either way the tail is empty afterwards, which
    // ends the loop.
    if (name.empty() && tail.empty()) {
      name = rest;
    } else if (name.empty()) {
      name = tail;
      tail.clear();
    }
    state.CreditLijst.push_back(name);
    // Trimming makes a remainder of blanks empty, so it ends the loop instead of adding an empty
    // name.
    rest = TrimControls(tail);
  }
}

// Copies field by field: a setting added to DetailSettings keeps its default until it is copied
// here too.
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
