#include "grabber/run/guide_delivery.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "grabber/run/grabber_app.h"
#include "grabber/run/xmltv_utf8.h"

namespace kavrel {

int DeliverGuide(int runStatus, const RunResult& result, bool stopped, const std::string& temporaryFile,
                 const GrabberOptions& options, std::ostream& out, std::ostream& errors) {
  if (runStatus == kExitFailed) return runStatus;
  if (stopped) {
    errors << "kavreltoxml: the run was stopped; no guide written\n";
    return kExitNotInstalled;
  }
  if (result.total == 0) {
    errors << "kavreltoxml: the guide has no programmes for the days asked for; no guide written\n";
    return kExitNotInstalled;
  }
  std::ifstream in(temporaryFile, std::ios::binary);
  std::ostringstream document;
  document << in.rdbuf();
  if (!in || in.bad()) {
    errors << "kavreltoxml: cannot read " << temporaryFile << "\n";
    return kExitFailed;
  }
  const std::string guide = XmltvDocumentInUtf8(document.str());
  if (!options.output.empty()) {
    // The UTF-8 guide goes beside the temporary file first, then safely into place.
    const std::string converted = temporaryFile + ".utf8";
    std::ofstream file(converted, std::ios::binary | std::ios::trunc);
    file.write(guide.data(), static_cast<std::streamsize>(guide.size()));
    file.close();
    const bool written = !file.fail() && ReplaceFileSafely(converted, options.output, false);
    std::error_code ec;
    std::filesystem::remove(converted, ec);
    if (!written) {
      errors << "kavreltoxml: cannot write " << options.output << "\n";
      return kExitFailed;
    }
  } else {
    out.write(guide.data(), static_cast<std::streamsize>(guide.size()));
    out.flush();
    if (!out) {
      errors << "kavreltoxml: cannot write the guide to standard output\n";
      return kExitFailed;
    }
  }
  if (!result.daysWithout.empty()) {
    std::string days;
    for (const int d : result.daysWithout) days += (days.empty() ? "" : ", ") + std::to_string(d);
    errors << "kavreltoxml: warning: no programmes for the day(s) at offset " << days
           << " from today; the guide holds the other days\n";
    return kExitNotInstalled;
  }
  return kExitInstalled;
}

}  // namespace kavrel
