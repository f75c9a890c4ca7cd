/*
 * Takes a finished run to the program's exit status: it turns away a run that failed, was stopped
 * or has no programmes, converts the document to UTF-8, checks it, writes it out and then weighs
 * the missing days. The order matters. No byte goes out before the refusals and the XML check are
 * passed, and missing days are weighed last, so they change the status without holding the guide
 * back.
 */
#include "grabber/run/guide_delivery.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "grabber/messages.h"
#include "grabber/run/grabber_app.h"
#include "grabber/run/xmltv_utf8.h"

namespace grabber {

std::vector<int> FailedDays(const std::vector<int>& daysWithout, bool daysAskedFor, int lastDay) {
  if (daysAskedFor) return daysWithout;
  // The days at the end of the range that the site does not offer yet.
  int end = lastDay;
  while (std::find(daysWithout.begin(), daysWithout.end(), end) != daysWithout.end()) --end;
  // With lastDay 7 and days 2 and 7 missing, end has dropped to 6, so only 2 is kept. When the
  // whole range is missing, end lies before its first day and the list stays empty.
  std::vector<int> failed;
  for (const int d : daysWithout) {
    if (d <= end) failed.push_back(d);
  }
  return failed;
}

int DeliverGuide(int runStatus, const RunResult& result, bool stopped,
                 const GrabberOptions& options, platform::FileSystem& files, std::ostream& out,
                 std::ostream& errors, int lastDay, const XmlCheck* check, const std::string& neighbourSuffix) {
  if (runStatus == kExitFailed) return runStatus;
  if (stopped) {
    ErrorLine(errors, "the run was stopped; no guide written");
    return kExitNotInstalled;
  }
  if (result.total == 0) {
    ErrorLine(errors, "the guide has no programmes for the days asked for; no guide written");
    return kExitNotInstalled;
  }
  const std::string guide = XmltvDocumentInUtf8(result.document);
  // Made only when the caller gave no check; it lives until the function returns.
  const std::unique_ptr<XmlCheck> systemCheck = check == nullptr ? MakeSystemXmlCheck() : nullptr;
  std::string why;
  if (!(check != nullptr ? *check : *systemCheck).WellFormed(guide, why)) {
    ErrorLine(errors, "the guide is not well-formed XML (" + why + "); no guide written");
    return kExitNotInstalled;
  }
  if (!options.output.empty()) {
    // The UTF-8 guide goes safely into place; a file the user may not write is refused.
    why.clear();
    if (!ReplaceFileWithDocument(files, guide, options.output, true, &why, neighbourSuffix)) {
      ErrorLine(errors, why);
      return kExitFailed;
    }
  } else {
    // A value left by an earlier call would otherwise be reported as the cause. The flush comes
    // before the test of the stream because buffered bytes may fail only then.
    errno = 0;
    out.write(guide.data(), static_cast<std::streamsize>(guide.size()));
    out.flush();
    if (!out) {
      // The system's words for it: a reader that went away is "Broken pipe".
      const int cause = errno;
      ErrorLine(errors, std::string("cannot write the guide to standard output") +
                            (cause != 0 ? ": " + std::generic_category().message(cause) : std::string()));
      return kExitFailed;
    }
  }
  const std::vector<int> failed = FailedDays(result.daysWithout, options.days.has_value(), lastDay);
  if (!failed.empty()) {
    std::string days;
    for (const int d : failed) days += (days.empty() ? "" : ", ") + std::to_string(d);
    ErrorLine(errors, "warning: no programmes for the day(s) at offset " + days + " from today; the guide holds the other days");
    // The guide is already delivered here; only the status and the warning tell of the gap.
    return kExitNotInstalled;
  }
  return kExitInstalled;
}

}  // namespace grabber
