/*
 * Checks the paths a run is set to write against the run's own files and returns a finished error
 * text, or an empty string when nothing clashes. GuideTargetClash holds one target against the
 * list from Named and then against the day file pattern; DayFolderClash applies that pattern to
 * the list itself. The pattern test compares names letter by letter but leaves folders to the
 * caller's compare, so different spellings of a folder can still match.
 */
#include "grabber/run/own_files.h"

#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc_dir.h"

namespace grabber {
namespace {

// The folder and the name of a path, cut at its last separator ("" and the path without one).
std::pair<std::string, std::string> SplitFolder(const std::string& path) {
  // The separator stays with the folder: "/w/VS1.xmltv-" gives "/w/" and "VS1.xmltv-", while "/w/"
  // gives an empty name part.
  const size_t cut = path.find_last_of(platform::PcPathSeparators());
  if (cut == std::string::npos) return {std::string(), path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values, which a plain char above 0x7F may have, hence
    // the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// What the file is, named for a message, and its path.
std::vector<std::pair<std::string, std::string>> Named(const OwnFiles& own) {
  std::vector<std::pair<std::string, std::string>> files{{"the settings file", own.settings},
                                                         {"the run log", own.log},
                                                         {"the run log", own.log + ".1"}};
  if (!own.lock.empty()) files.emplace_back("the run's lock file", own.lock);
  return files;
}

}  // namespace

bool IsDayFileName(const std::string& prefix, const std::string& path, const ComparePath& compare) {
  const auto [prefixFolder, prefixName] = SplitFolder(prefix);
  const auto [folder, name] = SplitFolder(path);
  constexpr std::string_view kHead = "Kavrel_";
  constexpr std::string_view kTail = ".xml";
  constexpr size_t kDigits = 8;
  // For the name part "VS1.xmltv-" this is 10 + 7 + 8 + 4 = 29. The exact length keeps the substr
  // calls below within the name and rules out extra characters at either end.
  const size_t wanted = prefixName.size() + kHead.size() + kDigits + kTail.size();
  if (name.size() != wanted) return false;
  const std::string_view rest = std::string_view(name).substr(prefixName.size());
  if (!SameLetters(std::string_view(name).substr(0, prefixName.size()), prefixName) ||
      !SameLetters(rest.substr(0, kHead.size()), kHead) || !SameLetters(rest.substr(kHead.size() + kDigits), kTail)) {
    return false;
  }
  for (const char c : rest.substr(kHead.size(), kDigits)) {
    if (c < '0' || c > '9') return false;
  }
  // A path without a folder counts as lying in ".", so prefix "" and path "Kavrel_20261218.xml"
  // match.
  return compare(prefixFolder.empty() ? "." : prefixFolder) == compare(folder.empty() ? "." : folder);
}

std::string GuideTargetClash(const OwnFiles& own, const std::string& key, const std::string& target,
                             const ComparePath& compare) {
  if (target.empty()) return {};
  const std::string wanted = compare(target);
  for (const auto& [what, path] : Named(own)) {
    if (!path.empty() && compare(path) == wanted) return key + " " + target + " is " + what + "; choose another file";
  }
  if (IsDayFileName(own.dayFilePrefix, target, compare)) {
    return key + " " + target + " is a day file of SingleDayFilePath " + own.dayFilePrefix + "; choose another file";
  }
  return {};
}

std::string DayFolderClash(const OwnFiles& own, const ComparePath& compare) {
  for (const auto& [what, path] : Named(own)) {
    // An empty path stands for a file the run does not have and is passed over.
    if (!path.empty() && IsDayFileName(own.dayFilePrefix, path, compare)) {
      return "SingleDayFilePath " + own.dayFilePrefix + " would make a day file of " + what + " " + path +
             "; choose another folder or name";
    }
  }
  return {};
}

}  // namespace grabber
