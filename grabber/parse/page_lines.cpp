/*
 * Finds Dutch day headings in a page and cuts the page into numbered lines.
 * BepaalOfRegelIsGewensteDag is the test for one given day: ListsDay applies it line by line, and
 * SplitBodyIntoLines uses it to open the day window and, with the following day, to close it.
 * ZetHtmlBodyOmInStringList only supplies a store that writes to the table. HoldsDayHeading scans
 * by itself and accepts a heading that names any month.
 */
#include "grabber/parse/page_lines.h"

#include <cstdio>
#include <new>

#include "grabber/parse/string_rules.h"

namespace grabber {
namespace {

constexpr int32_t kMaxLines = static_cast<int32_t>(PageLineTable::kLast);

const char* const kMonths[12] = {"januari", "februari", "maart",     "april",   "mei",      "juni",
                                 "juli",    "augustus", "september", "oktober", "november", "december"};

}  // namespace

const char* DutchMonthName(int month) {
  if (month < 1 || month > 12) return "";
  return kMonths[month - 1];
}

bool BepaalOfRegelIsGewensteDag(const std::string& line, const common::LocalDateTime& day) {
  if (!Contains(line, "<h4>")) return false;
  char dayText[16];
  // The blank belongs to the match: "05 " is not found in "05januari", nor in "5 januari".
  std::snprintf(dayText, sizeof dayText, "%02d ", day.day % 100);
  if (!Contains(line, dayText)) return false;
  if (!Contains(line, DutchMonthName(day.month))) return false;
  char yearText[16];
  std::snprintf(yearText, sizeof yearText, "%04d", day.year % 10000);
  return Contains(line, yearText);
}

bool ListsDay(const std::string& body, const common::LocalDateTime& day) {
  for (const std::string& line : LinesOfText(body)) {
    if (BepaalOfRegelIsGewensteDag(line, day)) return true;
  }
  return false;
}

std::string DayOutsideTheGuideLine(int dag) {
  return "Lege dag, Dag = " + std::to_string(dag) + ", de gids heeft deze dag (nog) niet";
}

bool HoldsDayHeading(const std::string& body) {
  size_t lineStart = 0;
  while (lineStart < body.size()) {
    size_t lineEnd = body.find_first_of("\r\n", lineStart);
    // Text behind the last line end is examined too, unlike in SplitBodyIntoLines.
    if (lineEnd == std::string::npos) lineEnd = body.size();
    const std::string line = body.substr(lineStart, lineEnd - lineStart);
    if (Contains(line, "<h4>")) {
      for (const char* month : kMonths) {
        if (Contains(line, month)) return true;
      }
    }
    lineStart = lineEnd + 1;
  }
  return false;
}

void ZetHtmlBodyOmInStringList(RunLogSink& log, const std::string& body, PageLineTable& table,
                               int32_t& count, const common::LocalDateTime& day) {
  // The written return type matters: without it the lambda would return a copy, and the reference
  // that LineStore hands on would outlive it.
  const LineStore store = [&table](int32_t slot, std::string_view line) -> const std::string& {
    std::string& text = table[slot];
    text.assign(line);
    return text;
  };
  SplitBodyIntoLines(log, body, store, count, day);
}

void SplitBodyIntoLines(RunLogSink& log, const std::string& body, const LineStore& store,
                        int32_t& count, const common::LocalDateTime& day) {
  count = 0;
  const common::LocalDateTime nextDay = common::AddDays(day, 1);
  bool inWindow = day == GeenDagFilter;
  size_t lineStart = 0;
  for (;;) {
    // Tested before the next slot is taken, so slot 1001, which the table would refuse with a
    // RangeError, is never asked for.
    if (inWindow && count >= kMaxLines) break;
    const size_t lineEnd = body.find_first_of("\r\n", lineStart);
    if (lineEnd == std::string::npos) break;  // text behind the last line end is no line
    const bool lastCharacter = lineEnd + 1 == body.size();
    bool stop = false;
    try {
      if (!inWindow) {
        if (!lastCharacter &&
            BepaalOfRegelIsGewensteDag(body.substr(lineStart, lineEnd - lineStart), day)) {
          inWindow = true;  // the heading itself is not stored
        }
      } else {
        // Counted before storing, so a line whose store fails still uses up its slot and later
        // lines keep their numbers.
        ++count;
        if (lastCharacter) {
          stop = true;  // a final line end counts its slot but stores nothing
        } else {
          const std::string& stored =
              store(count, std::string_view(body).substr(lineStart, lineEnd - lineStart));
          // The next day's heading is the last line stored.
          stop = BepaalOfRegelIsGewensteDag(stored, nextDay);
        }
      }
    } catch (const std::bad_alloc&) {
      // The character is the line end's position counted from 1. stop is still false here, so a
      // next-day heading lost this way does not close the window.
      log.SchrijfFOutLog("Fout in Omzetten HTMLBody, character:" + std::to_string(lineEnd + 1) +
                         ",  regel:" + std::to_string(count));
    }
    if (stop) break;
    lineStart = lineEnd + 1;
  }
}

}  // namespace grabber
