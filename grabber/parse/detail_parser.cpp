#include "grabber/parse/detail_parser.h"

#include "grabber/parse/string_rules.h"
#include "grabber/parse/text_cleaning.h"

namespace grabber {
namespace {

const char kInleiding[] = "<p class=\"inleiding\">";
const char kMeerLinks[] = "<p class=\"meerLinks\">";
const char kPictureStart[] = "img src=\"";
const char kDescriptionStart[] = "\" alt=\"";
const char kTagEnd[] = "\" />";

// What the helpers read and move: the settings, the page with its cursor, the split flag.
struct DetailRead {
  const DetailSettings& settings;
  DetailCursor page;
  bool& keepDoubleSlash;
};

void Clean(DetailRead& r, std::string& text) {
  VerwijderTekens(r.settings.UseStrictCharacters, r.keepDoubleSlash, text);
  VerwijderAlleSpecialeTekens(r.settings.UseStrictCharacters, r.settings.Alternative, text);
}

// Moves the cursor one line on and returns that line; past the page's last line there is
// no text, so a label at the end of the page reads an empty value.
const std::string& NextLine(DetailRead& r) {
  static const std::string kPastTheEnd;
  ++r.page.at;
  if (r.page.at > r.page.count) return kPastTheEnd;
  return r.page.lines[r.page.at];
}

// True when the cursor stands on the page's last line or past it. The end of the page
// counts as the closing marker of a paragraph or a name list, so one page that lacks its
// marker costs at most that programme's details.
bool AtPageEnd(const DetailRead& r) { return r.page.at >= r.page.count; }

// The cleaned text of a "<td><div>value</div></td>" cell.
std::string CellValue(DetailRead& r, const std::string& line) {
  std::string ignored;
  std::string value;
  if (Contains(line, "<td><div>")) SplitString(r.keepDoubleSlash, line, "<td><div>", ignored, value);
  if (Contains(value, "</")) SplitString(r.keepDoubleSlash, value, "</", value, ignored);
  Clean(r, value);
  return value;
}

// The paragraph lines after the description marker, up to the meerLinks line or the end of
// the page. Lines that hold a paragraph tag are skipped whole.
std::string ReadParagraphs(DetailRead& r, std::string& current) {
  std::string text;
  if (AtPageEnd(r)) return text;
  std::string line = NextLine(r);
  while (!Contains(line, kMeerLinks)) {
    if (!Contains(line, "<p") && !Contains(line, "<p>")) {
      std::string cleaned = line;
      Clean(r, cleaned);
      if (!text.empty() && !cleaned.empty()) text += "  ";
      text += cleaned;
    }
    if (AtPageEnd(r)) break;
    line = NextLine(r);
  }
  current = line;
  return text;
}

// The name lines of a credits label: they start two lines below it and end at "</div>" or
// at the end of the page; a name on the "</div>" line itself is not taken.
std::string ReadNames(DetailRead& r, std::string& current) {
  std::string names;
  if (r.page.at + 2 > r.page.count) {
    r.page.at = r.page.count;
    current.clear();
    return names;
  }
  r.page.at += 2;
  std::string line = r.page.lines[r.page.at];
  while (!Contains(line, "</div>")) {
    std::string name = ReplaceAll(ReplaceAll(line, "<br />", ""), "<div>", "");
    Clean(r, name);
    if (names.empty()) {
      names = name;
    } else {
      names += ", " + name;
    }
    if (AtPageEnd(r)) break;
    line = NextLine(r);
  }
  // The guide's "e.a." (and others) is dropped.
  names = ReplaceAll(names, "e.a.", "");
  names = ReplaceAll(names, " e.a", "");
  names = ReplaceAll(names, "e.a", "");
  current = line;
  return names;
}

// Clears the split flag however the rating read ends.
class DoubleSlashReset {
 public:
  explicit DoubleSlashReset(bool& keepDoubleSlash) : keepDoubleSlash_(keepDoubleSlash) {}
  ~DoubleSlashReset() { keepDoubleSlash_ = false; }
  DoubleSlashReset(const DoubleSlashReset&) = delete;
  DoubleSlashReset& operator=(const DoubleSlashReset&) = delete;

 private:
  bool& keepDoubleSlash_;
};

}  // namespace

void ProgrammaDetailsBinnenHalen_NewStyle(const DetailSettings& settings, DetailCursor page, RatingList ratings,
                                          Programma_dataTp& record, bool& keepDoubleSlash) {
  DetailRead r{settings, page, keepDoubleSlash};
  std::string current = page.lines[page.at];

  if (Contains(current, kInleiding) && settings.Description) {
    const std::string text = ReadParagraphs(r, current);
    record.Inhoud = text;
  }
  if (Contains(current, "Genre:") && settings.Category) {
    current = CellValue(r, NextLine(r));
    record.Genre = current;
  }
  if (Contains(current, "Acteurs:") && settings.Credits) {
    const std::string names = ReadNames(r, current);
    record.Acteurs = names;
  }
  if (Contains(current, "Presentatie:") && settings.Credits) {
    const std::string names = ReadNames(r, current);
    record.Presentatoren = names;
  }
  if (Contains(current, "Titel aflevering:")) {
    current = CellValue(r, NextLine(r));
    record.TitelAflevering = current;
  }
  if (Contains(current, "Kijkwijzer")) {
    current = page.lines[page.at];
    LeesKijkWijzerData_NewStyle(settings, ratings, keepDoubleSlash, current, record.KijkwijzerNrs);
  }
  if (Contains(current, "Bijzonderheden:") &&
      (settings.Kenmerken || settings.OnderTitel || settings.AspectRatio)) {
    current = CellValue(r, NextLine(r));
    record.Bijzonderheden = current;
    if (Contains(current, "Teletekst") && Contains(current, "ondertitel")) {
      record.Ondertiteling = "teletekst";
    }
    if (Contains(current, "Breedbeeld")) record.Beeldformaat = "16:9";
  }
}

void LeesKijkWijzerData_NewStyle(const DetailSettings& settings, RatingList ratings, bool& keepDoubleSlash,
                                 const std::string& line, std::string& numbers) {
  DoubleSlashReset reset(keepDoubleSlash);
  keepDoubleSlash = true;  // the picture address keeps its "//"

  std::string ignored;
  std::string tail;
  SplitString(keepDoubleSlash, line, kPictureStart, ignored, tail);  // no picture: tail stays empty
  std::string url;
  std::string rest;
  SplitString(keepDoubleSlash, tail, kDescriptionStart, url, rest);

  const std::string& path = settings.KijkwijzerPath;
  std::string icon;
  if (path == "[URL]") {
    icon = url;
  } else {
    const size_t slash = url.rfind('/');
    icon = path + (slash == std::string::npos ? url : url.substr(slash));
    icon = ReplaceAll(icon, "/", "\\", /*exactly=*/true);
  }

  std::string rating;
  SplitString(keepDoubleSlash, rest, kTagEnd, rating, ignored);
  VerwijderAlleSpecialeTekens(settings.UseStrictCharacters, settings.Alternative, rating);
  VerwijderTekens(settings.UseStrictCharacters, keepDoubleSlash, rating);
  for (const char* unwanted : {"/", "\\", ":", ".", "\"", " ", "(", ")"}) {
    rating = ReplaceAll(rating, unwanted, "");
  }
  for (char& c : rating) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (rating.empty()) return;

  for (int32_t i = 1; i <= ratings.count; ++i) {
    if (ratings.slots[i].Waarde == rating) {
      numbers += std::to_string(i) + ",";
      return;
    }
  }
  // A new rating; the slot access throws when the table is full.
  KijkwijzerTp& slot = ratings.slots[ratings.count + 1];
  slot.Waarde = rating;
  slot.Icoon = icon;
  ++ratings.count;
  numbers += std::to_string(ratings.count) + ",";
}

}  // namespace grabber
