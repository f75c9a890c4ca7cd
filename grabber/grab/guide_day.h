// One day of the guide as the run carries it: what made it (its date and channel list) and
// its programme records, in listing order per channel, their texts in UTF-8. A day's programmes are counted and
// days are joined by their records; the XMLTV writer (xmltv_writer.h) alone turns a day into
// bytes, once, where it leaves as a document (its day file, grabber mode's output, the total
// file). A day file of ours is read back into a day by ReadGuideDay, so writing the day again
// gives the same bytes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "grabber/parse/programme_record.h"

namespace grabber {

using LineList = std::vector<std::string>;

// One channel of a day: its XMLTV id and its display name.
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

// A programme's start or stop: the local date-time the listing gives and the offset from UTC
// it is shown with (none: the time is written without one).
struct GuideTime {
  common::LocalDateTime local{};
  std::optional<int> offsetMinutes;
  bool operator==(const GuideTime& other) const = default;
};

// The time as XMLTV writes it: yyyymmddhhnnss, followed by " +HHMM" or " -HHMM" when it has an
// offset.
std::string StampText(const GuideTime& time);

// The local time of a 14-digit stamp yyyymmddhhnnss; nothing for another text or a stamp that
// names no real date and time.
std::optional<common::LocalDateTime> LocalOfStamp(const std::string& stamp);

// The offset of " +HHMM" or " -HHMM" (hours 00..14, minutes 00..59) in minutes; nothing for an
// empty or any other text.
std::optional<int> OffsetOfText(const std::string& text);

// A stamp as StampText writes it; nothing when it does not start with a 14-digit stamp of a
// real local time followed by nothing or a blank. An offset text of another form after the
// blank (an older file's zone name) reads as none: the local time is what counts.
std::optional<GuideTime> GuideTimeOf(const std::string& text);

// The detail elements of a programme (outside fast mode).
struct GuideDetails {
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

  bool operator==(const GuideDetails& other) const = default;
};

// One programme of a day: its channel's id, its start and stop, its title and its details.
// Every text of a day is decoded text in UTF-8 (a character reference is its character; the
// writer escapes and encodes). Every field that is not empty is written; which fields a day
// keeps is decided when the programme is taken from the site (the settings' details), so a
// day read back from its file keeps what it holds. The details live apart, made on first use,
// so a day of titles alone stays small.
struct GuideProgramme {
  std::string channel;  // the channel's XMLTV id
  GuideTime start, stop;
  std::string title;

  GuideProgramme() = default;
  GuideProgramme(const GuideProgramme& other) { *this = other; }
  GuideProgramme(GuideProgramme&&) noexcept = default;
  GuideProgramme& operator=(const GuideProgramme& other);
  GuideProgramme& operator=(GuideProgramme&&) noexcept = default;

  // The details; none yet gives empty ones.
  const GuideDetails& Details() const;
  GuideDetails& Details();
  bool operator==(const GuideProgramme& other) const;

 private:
  std::unique_ptr<GuideDetails> details_;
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
// its order, and the closing line, every line ending with CR LF; stamps of 14 digits naming a
// real local time, with an offset (an offset text of another form reads as none). Anything
// else (a file cut short, text between elements, an element the writer does not make) gives
// nothing, so the day is fetched again.
std::optional<GuideDay> ReadGuideDay(const std::string& document, const common::LocalDateTime& date = {});

}  // namespace grabber
