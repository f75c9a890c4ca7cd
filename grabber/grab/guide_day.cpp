#include "grabber/grab/guide_day.h"

namespace grabber {
namespace {

bool StartsWith(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

}  // namespace

LineList DayLines(const GuideDay& day) {
  LineList lines = day.head;
  for (const LineList& element : day.programmes) lines.insert(lines.end(), element.begin(), element.end());
  lines.push_back(kXmltvClosingLine);
  return lines;
}

std::string DayText(const GuideDay& day) {
  size_t size = 0;
  for (const std::string& line : day.head) size += line.size() + 2;
  for (const LineList& element : day.programmes) {
    for (const std::string& line : element) size += line.size() + 2;
  }
  std::string content;
  content.reserve(size + 7);
  auto add = [&content](const std::string& line) {
    content += line;
    content += "\r\n";
  };
  for (const std::string& line : day.head) add(line);
  for (const LineList& element : day.programmes) {
    for (const std::string& line : element) add(line);
  }
  add(kXmltvClosingLine);
  return content;
}

std::string JoinLines(const LineList& lines) {
  size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 2;
  std::string content;
  content.reserve(size);
  for (const std::string& line : lines) {
    content += line;
    content += "\r\n";
  }
  return content;
}

std::optional<GuideDay> ReadGuideDay(const LineList& lines) {
  // An XML declaration may come before the head line.
  const size_t head = !lines.empty() && StartsWith(lines.front(), "<?xml") ? 1 : 0;
  if (lines.size() < head + 2 || lines.back() != kXmltvClosingLine || !StartsWith(lines[head], "<tv")) {
    return std::nullopt;
  }
  GuideDay day;
  day.head.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(head + 1));
  LineList* element = nullptr;  // the element being read, until its closing line
  const char* close = nullptr;
  for (size_t i = head + 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (close == nullptr) {
      if (StartsWith(line, "<channel")) {
        // Channel elements belong to the head: none may follow a programme.
        if (!day.programmes.empty()) return std::nullopt;
        element = &day.head;
        close = "</channel>";
      } else if (StartsWith(line, "<programme")) {
        element = &day.programmes.emplace_back();
        close = "</programme>";
      } else {
        return std::nullopt;  // text between elements
      }
    } else if (line == "</channel>" || line == "</programme>") {
      if (line != close) return std::nullopt;
      close = nullptr;
    } else if (StartsWith(line, "<channel") || StartsWith(line, "<programme")) {
      return std::nullopt;  // an element opened inside another
    }
    element->push_back(line);
  }
  if (close != nullptr) return std::nullopt;
  return day;
}

}  // namespace grabber
