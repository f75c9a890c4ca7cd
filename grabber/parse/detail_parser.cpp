#include "grabber/parse/detail_parser.h"

#include "grabber/parse/string_rules.h"
#include "grabber/parse/text_cleaning.h"

namespace kavrel {
namespace {

const char kInleiding[] = "<p class=\"inleiding\">";
const char kMeerLinks[] = "<p class=\"meerLinks\">";
const char kPictureStart[] = "img src=\"";
const char kDescriptionStart[] = "\" alt=\"";
const char kTagEnd[] = "\" />";

void Clean(KavrelState& state, std::string& text) {
  VerwijderTekens(state.Instellingen.UseStrictCharacters, state.KeepDoubleSlash, text);
  VerwijderAlleSpecialeTekens(state.Instellingen.UseStrictCharacters, state.Instellingen.Alternative, text);
}

// Moves the cursor one line on and returns that line; past the page's last line there is
// no text, so a label at the end of the page reads an empty value.
const std::string& NextLine(KavrelState& state) {
  static const std::string kPastTheEnd;
  ++state.DetailRegelNr;
  if (state.DetailRegelNr > state.AantalDetailRegels) return kPastTheEnd;
  return state.DetailRegels[state.DetailRegelNr];
}

// True when the cursor stands on the page's last line or past it. The end of the page
// counts as the closing marker of a paragraph or a name list, so one page that lacks its
// marker costs at most that programme's details.
bool AtPageEnd(const KavrelState& state) { return state.DetailRegelNr >= state.AantalDetailRegels; }

// The cleaned text of a "<td><div>value</div></td>" cell.
std::string CellValue(KavrelState& state, const std::string& line) {
  std::string ignored;
  std::string value;
  if (Contains(line, "<td><div>")) SplitString(state.KeepDoubleSlash, line, "<td><div>", ignored, value);
  if (Contains(value, "</")) SplitString(state.KeepDoubleSlash, value, "</", value, ignored);
  Clean(state, value);
  return value;
}

// The paragraph lines after the description marker, up to the meerLinks line or the end of
// the page. Lines that hold a paragraph tag are skipped whole.
std::string ReadParagraphs(KavrelState& state, std::string& current) {
  std::string text;
  if (AtPageEnd(state)) return text;
  std::string line = NextLine(state);
  while (!Contains(line, kMeerLinks)) {
    if (!Contains(line, "<p") && !Contains(line, "<p>")) {
      std::string cleaned = line;
      Clean(state, cleaned);
      if (!text.empty() && !cleaned.empty()) text += "  ";
      text += cleaned;
    }
    if (AtPageEnd(state)) break;
    line = NextLine(state);
  }
  current = line;
  return text;
}

// The name lines of a credits label: they start two lines below it and end at "</div>" or
// at the end of the page; a name on the "</div>" line itself is not taken.
std::string ReadNames(KavrelState& state, std::string& current) {
  std::string names;
  if (state.DetailRegelNr + 2 > state.AantalDetailRegels) {
    state.DetailRegelNr = state.AantalDetailRegels;
    current.clear();
    return names;
  }
  state.DetailRegelNr += 2;
  std::string line = state.DetailRegels[state.DetailRegelNr];
  while (!Contains(line, "</div>")) {
    std::string name = ReplaceAll(ReplaceAll(line, "<br />", ""), "<div>", "");
    Clean(state, name);
    if (names.empty()) {
      names = name;
    } else {
      names += ", " + name;
    }
    if (AtPageEnd(state)) break;
    line = NextLine(state);
  }
  // The guide's "e.a." (and others) is dropped.
  names = ReplaceAll(names, "e.a.", "");
  names = ReplaceAll(names, " e.a", "");
  names = ReplaceAll(names, "e.a", "");
  current = line;
  return names;
}

// Clears KeepDoubleSlash however the rating read ends.
class DoubleSlashReset {
 public:
  explicit DoubleSlashReset(KavrelState& state) : state_(state) {}
  ~DoubleSlashReset() { state_.KeepDoubleSlash = false; }
  DoubleSlashReset(const DoubleSlashReset&) = delete;
  DoubleSlashReset& operator=(const DoubleSlashReset&) = delete;

 private:
  KavrelState& state_;
};

}  // namespace

void ProgrammaDetailsBinnenHalen_NewStyle(KavrelState& state, int64_t n) {
  const Instellingen& settings = state.Instellingen;
  Programma_dataTp& record = state.Programma_data[n];
  std::string current = state.DetailRegels[state.DetailRegelNr];

  if (Contains(current, kInleiding) && settings.Description) {
    const std::string text = ReadParagraphs(state, current);
    record.Inhoud = text;
  }
  if (Contains(current, "Genre:") && settings.Category) {
    current = CellValue(state, NextLine(state));
    record.Genre = current;
  }
  if (Contains(current, "Acteurs:") && settings.Credits) {
    const std::string names = ReadNames(state, current);
    record.Acteurs = names;
  }
  if (Contains(current, "Presentatie:") && settings.Credits) {
    const std::string names = ReadNames(state, current);
    record.Presentatoren = names;
  }
  if (Contains(current, "Titel aflevering:")) {
    current = CellValue(state, NextLine(state));
    record.TitelAflevering = current;
  }
  if (Contains(current, "Kijkwijzer")) {
    current = state.DetailRegels[state.DetailRegelNr];
    LeesKijkWijzerData_NewStyle(state, current, record.KijkwijzerNrs);
  }
  if (Contains(current, "Bijzonderheden:") &&
      (settings.Kenmerken || settings.OnderTitel || settings.AspectRatio)) {
    current = CellValue(state, NextLine(state));
    record.Bijzonderheden = current;
    if (Contains(current, "Teletekst") && Contains(current, "ondertitel")) {
      record.Ondertiteling = "teletekst";
    }
    if (Contains(current, "Breedbeeld")) record.Beeldformaat = "16:9";
  }
}

void LeesKijkWijzerData_NewStyle(KavrelState& state, const std::string& line,
                                 std::string& ratings) {
  DoubleSlashReset reset(state);
  state.KeepDoubleSlash = true;  // the picture address keeps its "//"

  std::string ignored;
  std::string tail;
  SplitString(state.KeepDoubleSlash, line, kPictureStart, ignored, tail);  // no picture: tail stays empty
  std::string url;
  std::string rest;
  SplitString(state.KeepDoubleSlash, tail, kDescriptionStart, url, rest);

  const std::string& path = state.Instellingen.KijkwijzerPath;
  std::string icon;
  if (path == "[URL]") {
    icon = url;
  } else {
    const size_t slash = url.rfind('/');
    icon = path + (slash == std::string::npos ? url : url.substr(slash));
    icon = ReplaceAll(icon, "/", "\\", /*exactly=*/true);
  }

  std::string rating;
  SplitString(state.KeepDoubleSlash, rest, kTagEnd, rating, ignored);
  VerwijderAlleSpecialeTekens(state.Instellingen.UseStrictCharacters, state.Instellingen.Alternative, rating);
  VerwijderTekens(state.Instellingen.UseStrictCharacters, state.KeepDoubleSlash, rating);
  for (const char* unwanted : {"/", "\\", ":", ".", "\"", " ", "(", ")"}) {
    rating = ReplaceAll(rating, unwanted, "");
  }
  for (char& c : rating) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (rating.empty()) return;

  for (int32_t i = 1; i <= state.AantalKijkwijzer; ++i) {
    if (state.KijkwijzerLijst[i].Waarde == rating) {
      ratings += std::to_string(i) + ",";
      return;
    }
  }
  // A new rating; the slot access throws when the table is full.
  KijkwijzerTp& slot = state.KijkwijzerLijst[state.AantalKijkwijzer + 1];
  slot.Waarde = rating;
  slot.Icoon = icon;
  ++state.AantalKijkwijzer;
  ratings += std::to_string(state.AantalKijkwijzer) + ",";
}

}  // namespace kavrel
