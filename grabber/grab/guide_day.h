// One day of the guide as the run carries it: the head (the XML declaration when there is
// one, the head line and the channel elements) and each programme element apart, as the XMLTV
// writer made them. A day's programmes are counted and days are joined by their parts; no
// step searches the written text for them. The closing line is added where a day leaves as a
// document.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace grabber {

using LineList = std::vector<std::string>;

struct GuideDay {
  LineList head;
  std::vector<LineList> programmes;  // one programme element each

  void Clear() {
    head.clear();
    programmes.clear();
  }
  int ProgrammeCount() const { return static_cast<int>(programmes.size()); }
  bool operator==(const GuideDay& other) const { return head == other.head && programmes == other.programmes; }
};

inline constexpr const char* kXmltvClosingLine = "</tv>";

// The day as the lines of its document: head, programme elements, closing line.
LineList DayLines(const GuideDay& day);

// The day's document: every line ends with CR LF.
std::string DayText(const GuideDay& day);

// Lines joined to a document, every line ending with CR LF.
std::string JoinLines(const LineList& lines);

// A day document read from its lines, when it is one as the writer makes it: the head line
// (after an XML declaration when there is one), the channel elements, then the programme
// elements, each element closed before the next opens, and the closing line last. Anything
// else (a file cut short, text between elements) gives nothing.
std::optional<GuideDay> ReadGuideDay(const LineList& lines);

// True when ReadGuideDay takes the lines.
inline bool IsWholeDayDocument(const LineList& lines) { return ReadGuideDay(lines).has_value(); }

}  // namespace grabber
