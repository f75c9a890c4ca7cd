#include "grabber/run/grabber_app.h"

#include <algorithm>
#include <filesystem>

#include "grabber/messages.h"
#include "grabber/grab/xmltv_writer.h"
#include "grabber/parse/dutch_time.h"
#include "grabber/parse/page_lines.h"
#include "grabber/run/day_files.h"
#include "grabber/run/home_path.h"
#include "grabber/run/orchestration.h"
#include "grabber/run/run_log.h"
#include "grabber/run/settings.h"
#include "grabber/run/settings_location.h"
#include "grabber/run/settings_text.h"
#include "platform/native_path.h"
#include "platform/pc_dir.h"

namespace grabber {
namespace fs = std::filesystem;

namespace {

constexpr int kStartDelay = 5000;
constexpr int kStartDelaySlice = 100;

class GrabLoopDayGrabber : public DayGrabber {
 public:
  explicit GrabLoopDayGrabber(GrabContext& ctx) : ctx_(ctx) {}
  void TvDataBinnenHalen(int dag, GuideDay& day) override {
    // A day the guide does not list costs one log line, not two empty passes per channel.
    if (DayOutsideTheGuide(ctx_.state, common::AddDays(ctx_.state.Vandaag, dag))) {
      day.Clear();
      ctx_.dayPastTheListing = true;
      ctx_.lastFailure.clear();
      if (ctx_.state.Instellingen.LogFailConnect) {
        ctx_.log.SchrijfFOutLog(DayOutsideTheGuideLine(dag));
      }
      return;
    }
    grabber::TvDataBinnenHalen(ctx_, dag, day);
  }
  DayOutcome LastDay() const override { return {ctx_.dayPastTheListing, ctx_.lastFailure}; }

 private:
  GrabContext& ctx_;
};

// The Dutch clock: the guide's days are Dutch calendar days, whatever the machine's zone.
class DutchClock : public platform::Clock {
 public:
  explicit DutchClock(const platform::Clock& utc) : utc_(utc) {}
  common::LocalDateTime Now() const override { return DutchLocalTime(utc_.Now()); }

 private:
  const platform::Clock& utc_;
};

bool StopRequested(const ProgramServices& services) {
  return services.stop != nullptr && services.stop->Raised();
}

// An error that ends the program goes to the error stream and, when the log can be
// written, to the run log too: a scheduled run or the Windows program has no error stream
// anyone reads.
void ReportError(const ProgramFiles& files, ProgramServices& services, const std::string& stream,
                 const std::string& logLine) {
  ErrorLine(services.errors, stream);
  try {
    RunLog(services.files, files.logPath, services.clock).SchrijfFOutLog(logLine);
  } catch (const std::exception&) {
  }
}

// The first guide target or day folder that names a file of the run itself, as a settings
// error; empty when there is none.
std::string OwnFileClash(const Instellingen& set, const ProgramFiles& files, const GrabberOptions* options,
                         const ComparePath& compare) {
  const OwnFiles own{files.iniPath, files.logPath, files.lockPath, set.SingleDayFilePath};
  std::string error = GuideTargetClash(own, "TotalEpgFileName", set.TotalEpgFileName, compare);
  if (error.empty() && options != nullptr) error = GuideTargetClash(own, "--output", options->output, compare);
  if (error.empty()) error = DayFolderClash(own, compare);
  return error;
}

// The day files' folder, said once at the start when it is missing or may not be written:
// otherwise each day would fail to save and only the run log would tell.
void CheckDayFolder(const Instellingen& set, platform::FileSystem& files, std::ostream& errors) {
  if (!set.SaveDayFiles) return;
  const size_t cut = set.SingleDayFilePath.find_last_of(platform::PcPathSeparators());
  const std::string folder = cut == std::string::npos ? "./" : set.SingleDayFilePath.substr(0, cut + 1);
  // Asked without its trailing separator, so a file of that name is seen as one.
  const platform::FileStatus status = files.Stat(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder);
  std::string problem;
  if (!status.exists) {
    problem = "does not exist";
  } else if (!status.folder) {
    problem = "is no folder";
  } else if (status.readOnly) {
    problem = "may not be written";
  }
  if (!problem.empty()) {
    ErrorLine(errors, "the day folder " + folder + " (SingleDayFilePath) " + problem + "; no day file is saved");
  }
}

}  // namespace

void StopAwarePauser::Pause(int milliseconds) {
  constexpr int kSlice = 100;
  for (int left = milliseconds; left > 0 && !stop_.Raised(); left -= kSlice) {
    inner_.Pause(left < kSlice ? left : kSlice);
  }
}

std::optional<double> PauseScale(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 1.0;
  try {
    size_t used = 0;
    const double value = std::stod(*text, &used);
    if (used != text->size() || !(value >= 0) || value > 1e6) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

ProgramFiles LocateFiles(const std::string& programPath, const std::string& currentDir, const std::string& iniOption,
                         const std::function<bool(const std::string&)>& fileExists) {
  ProgramFiles files;
  const fs::path program = platform::NativePath(programPath);
  fs::path folder = program.parent_path();
  fs::path log = program;
  log.replace_extension(".log");
  if (!iniOption.empty()) {
    const fs::path ini = fs::absolute(platform::NativePath(iniOption));
    files.iniPath = platform::NarrowPath(ini);
    files.iniNamed = true;
    folder = ini.parent_path();
    log = folder / program.filename();
    log.replace_extension(".log");
  } else {
    fs::path ini = program;
    ini.replace_extension(".INI");
    fs::path lower = program;
    lower.replace_extension(".ini");
    const std::string upperPath = platform::NarrowPath(ini);
    const std::string lowerPath = platform::NarrowPath(lower);
    files.iniPath = !fileExists(upperPath) && fileExists(lowerPath) ? lowerPath : upperPath;
  }
  files.logPath = platform::NarrowPath(log);
  files.programDir = platform::NarrowPath(folder);
  // The platform's own separator ("\" on Windows), like the paths around it.
  const auto isSep = [](char c) { return platform::PcPathSeparators().find(c) != std::string_view::npos; };
  if (files.programDir.empty() || !isSep(files.programDir.back())) files.programDir += platform::PcPathSeparator();
  files.startDir = currentDir;
  while (files.startDir.size() > 1 && isSep(files.startDir.back())) files.startDir.pop_back();
  return files;
}

bool ParseCommandLine(const std::vector<std::string>& args, std::string& iniOption, std::string& error) {
  GrabberOptions options;
  if (!ParseGrabberOptions("kavreltoxml", args, options, error)) return false;
  iniOption = options.iniPath;
  return true;
}

int RunGrabberProgram(KavrelState& state, const ProgramFiles& files, ProgramServices& services,
                      const GrabberOptions* options, RunResult* runResult) {
  state.UserStopped = false;
  state.StartDir = files.startDir;
  services.tray.SetTip("Kavrel Grabber,  Downloading Kavrel Data");
  state.BaseURL = kDefaultBaseURL;
  state.DomainSuffix = GuideDomainSuffix(kDefaultBaseURL);
  state.ProgramDir = files.programDir;
  int keepDayFilesDays = 0;
  try {
    if (files.iniNamed && !services.files.Stat(files.iniPath).exists) throw SettingsError("the file does not exist");
    const ProfileFile ini = ReadSettingsFile(services.files, files.iniPath);
    LeesIni(state, ini, files.iniPath, files.defaults);
    keepDayFilesDays = ReadKeepDayFilesDays(ini);
  } catch (const std::exception& e) {
    services.tray.Remove();
    ReportError(files, services, "settings file " + files.iniPath + ": " + e.what(),
                "Instellingen niet bruikbaar, " + files.iniPath + ": " + e.what());
    return kExitFailed;
  }
  ExpandHomeInSettings(state.Instellingen, files.homeDir);
  const bool grabberMode = options != nullptr && options->grabberMode;
  const int originalPreviousDays = state.Instellingen.Download_Previous_Number_of_days;
  const std::string ownFileError = OwnFileClash(state.Instellingen, files, options, services.comparePath);
  if (!ownFileError.empty()) {
    services.tray.Remove();
    ReportError(files, services, "settings file " + files.iniPath + ": " + ownFileError,
                "Instellingen niet bruikbaar, " + files.iniPath + ": " + ownFileError);
    return kExitFailed;
  }
  if (grabberMode) {
    ApplyDayOptions(*options, state.Instellingen.Download_Previous_Number_of_days,
                    state.Instellingen.Download_Comming_Number_of_days);
    if (!options->notify) state.Instellingen.UpdateEPGMessageForm.clear();
  }

  // The start delay, in slices so that a stop request is seen at once. A stop before the
  // run ends the program without a run: nothing is fetched, written or deleted.
  // Grabber mode has none: a media centre waits for the guide.
  for (int waited = 0; !grabberMode && waited < kStartDelay && !StopRequested(services); waited += kStartDelaySlice) {
    services.pauser.Pause(kStartDelaySlice);
  }
  if (StopRequested(services)) {
    state.UserStopped = true;
    services.tray.Remove();
    return kExitNotInstalled;
  }

  CheckDayFolder(state.Instellingen, services.files, services.errors);
  RunLog log(services.files, files.logPath, services.clock, &services.errors);
  MoveOldFiles(files, services.files, log, services.errors);
  const std::optional<DutchClock> dutchClock =
      services.utcClock != nullptr ? std::optional<DutchClock>(*services.utcClock) : std::nullopt;
  const platform::Clock& dayClock = dutchClock ? static_cast<const platform::Clock&>(*dutchClock) : services.clock;
  // Day files from long before today go, so the day folder does not grow for ever; a day the
  // call still needs (yesterday, for an --offset call too) is never one of them.
  const Instellingen& set = state.Instellingen;
  const common::LocalDateTime today = common::DateOnly(dayClock.Now());
  const int daysBack = std::max({0, originalPreviousDays, set.Download_Previous_Number_of_days});
  const int removed = RemoveOldDayFiles(services.files, set.SingleDayFilePath, common::AddDays(today, -daysBack),
                                        keepDayFilesDays, services.errors);
  if (removed > 0 && set.LogConnect) {
    log.SchrijfFOutLog(std::to_string(removed) + " oude dagbestanden verwijderd (KeepDayFilesDays=" +
                       std::to_string(keepDayFilesDays) + ")");
  }
  GrabContext grab{state, services.clock, services.pauser, log, services.files, services.tray, services.http, &LoadIdhttp,
                   services.stop, &services.errors};
  SiteWatch siteWatch;
  grab.siteWatch = &siteWatch;
  grab.progressLines = services.progressLines;
  RunProgress progress(services.clock);
  grab.progress = &progress;
  GrabLoopDayGrabber grabber(grab);
  RunContext run{state, dayClock, services.pauser, log, grabber, services.files, services.messenger, services.stop,
                 !grabberMode};
  run.neighbourSuffix = files.neighbourSuffix;
  run.errors = &services.errors;
  RunResult result;
  try {
    result = ZoekenNaarBestanden(run);
  } catch (const GrabGivenUp& e) {
    services.tray.Remove();
    ReportError(files, services, std::string("gave up: ") + e.what() + "; the installed guide is kept",
                std::string("Kavrel_to_xml is gestopt door een fout: ") + e.what());
    return kExitFailed;
  } catch (const std::exception& e) {
    services.tray.Remove();
    ReportError(files, services, std::string("the run ended with an error: ") + e.what(),
                std::string("Kavrel_to_xml is gestopt door een fout: ") + e.what());
    return kExitFailed;
  }
  try {
    services.tray.Remove();
  } catch (const std::exception&) {
  }
  if (!result.notWellFormed.empty()) {
    ErrorLine(services.errors, "the guide is not well-formed XML (" + result.notWellFormed + "); " +
                                   state.Instellingen.TotalEpgFileName + " is left as it was");
  }
  if (!result.installed && !result.installError.empty()) {
    ReportError(files, services, "the total file was not replaced: " + result.installError,
                "Kopieren mislukt: " + result.installError);
  }
  if (runResult != nullptr) *runResult = result;
  return result.installed ? kExitInstalled : kExitNotInstalled;
}

}  // namespace grabber
