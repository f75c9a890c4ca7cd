// One day of the guide as the run carries it: what made it (its date and channel list) and
// its programme records, in listing order per channel. A day's programmes are counted and
// days are joined by their records; the XMLTV writer (xmltv_writer.h) alone turns a day into
// bytes, once, where it leaves as a document (its day file, grabber mode's output, the total
// file). A day file of ours is read back into a day by ReadGuideDay, so writing the day again
// gives the same bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "grabber/parse/programme_record.h"

namespace grabber {

using LineList = std::vector<std::string>;

// One channel of a day: its XMLTV id and its display name (program text).
struct GuideChannel {
  std::string id;
  std::string name;
  bool operator==(const GuideChannel& other) const = default;
};

// One rating of a programme, looked up in the run's rating table when the programme was read.
struct GuideRating {
  std::string value;
  std::string icon;
  bool operator==(const GuideRating& other) const = default;
};

// One programme of a day: the record's texts (program text, decoded: the writer escapes
// them), its channel's id, its credits cut into names and its ratings. Every field that is
// not empty is written; which fields a day keeps is decided when the programme is taken from
// the site (the settings' details), so a day read back from its file keeps what it holds.
struct GuideProgramme {
  std::string channel;  // the channel's XMLTV id
  std::string start, stop;  // yyyymmddhhnnss, local time
  std::string startZone, stopZone;  // what follows each stamp: the offset, e.g. " +0100", or empty
  std::string title;
  std::string desc;
  std::string subtitleElement;  // the element the episode title goes in (SubtitleFieldName)
  std::string subtitle;
  std::string category;
  std::string episodeNumber;
  std::string subtitles;  // the type of the subtitles
  std::string aspect;
  bool credits = false;  // a credits element, even when none of its names is left
  std::vector<std::string> actors, writers, presenters;
  std::string kenmerken;
  std::string url;
  std::vector<GuideRating> ratings;
  std::string previouslyShown;  // "yes" or the start of an earlier showing

  bool operator==(const GuideProgramme& other) const = default;
};

struct GuideDay {
  common::LocalDateTime date{};
  std::vector<GuideChannel> channels;
  std::vector<GuideProgramme> programmes;

  void Clear() {
    channels.clear();
    programmes.clear();
  }
  int ProgrammeCount() const { return static_cast<int>(programmes.size()); }
  bool operator==(const GuideDay& other) const = default;
};

inline constexpr const char* kXmltvClosingLine = "</tv>";

// Lines joined to a document, every line ending with CR LF.
std::string JoinLines(const LineList& lines);

// A day file of ours read back into its day (date: the day it is the file of): an optional
// XML declaration naming UTF-8 or windows-1252 (none: Windows-1252 or ASCII alone), the head
// line, the channel elements, the programme elements with the elements the writer makes, in
// its order, and the closing line, every line ending with CR LF. Anything else (a file cut
// short, text between elements, an element the writer does not make) gives nothing, so the
// day is fetched again.
std::optional<GuideDay> ReadGuideDay(const std::string& document, const common::LocalDateTime& date = {});

}  // namespace grabber
