#include "grabber/run/orchestration.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "grabber/grab/xmltv_writer.h"
#include "grabber/messages.h"
#include "grabber/parse/string_rules.h"
#include "grabber/run/day_file_check.h"
#include "grabber/run/guide_file.h"
#include "grabber/run/output_target.h"
#include "grabber/run/profile_file.h"
#include "grabber/run/xmltv_utf8.h"
#include "platform/pc_dir.h"

namespace grabber {
namespace {

constexpr int kPauseAfterTotal = 1000;

// Entry names of the folder part of prefix that start with its name part (the listing of
// prefix + "*.*"); fails when the folder cannot be listed.
platform::Status ListDayFolder(platform::FileSystem& files, const std::string& prefix, std::vector<std::string>& names) {
  const size_t slash = prefix.find_last_of(platform::PcPathSeparators());
  const std::string folder = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
  const std::string start = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
  std::vector<std::string> entries;
  if (const platform::Status listed = files.ListFolder(folder, entries); !listed.ok()) return listed;
  for (const std::string& name : entries) {
    if (name.compare(0, start.size(), start) == 0) names.push_back(name);
  }
  return platform::Status();
}

class Run {
 public:
  explicit Run(RunContext& ctx)
      : ctx_(ctx),
        s_(ctx.state),
        set_(ctx.state.Instellingen),
        perDayMinimum_(set_.MinimumProgsPerChannelPerDay * s_.AantalStations),
        totalMinimum_(perDayMinimum_ * (set_.Download_Previous_Number_of_days + set_.Download_Comming_Number_of_days)) {
    if (ctx_.xmlCheck == nullptr) systemCheck_ = MakeSystemXmlCheck();
  }

  RunResult Execute() {
    RunResult result;
    result.totalMinimum = totalMinimum_;
    s_.CreditLijst.clear();
    s_.Vandaag = common::DateOnly(ctx_.clock.Now());
    LogStart();
    std::vector<GuideDay> totaal;
    // A stop ends the day loop too, so a stopped run ends after the day in progress.
    for (int offset = -set_.Download_Previous_Number_of_days; offset <= set_.Download_Comming_Number_of_days && !Stopped();
         ++offset) {
      GuideDay dag;
      const std::string dayFile = DayFileName(offset);
      if (GrabOrReuseDay(offset, dag)) {
        AddToTotal(dag, totaal, dayFile);
      } else {
        result.daysWithout.push_back(offset);
      }
    }
    MakeTotal(totaal, result);
    if (ctx_.installTotalFile) Deliver(result);
    if (set_.LogFailConnect || set_.LogConnect) {
      Log("Kavrel_to_xml is gestopt, totaal: " + std::to_string(result.total) +
          " programmas opgeslagen,  benodigde minimum is: " + std::to_string(totalMinimum_));
    }
    s_.CreditLijst.clear();
    return result;
  }

 private:
  common::LocalDateTime DateOf(int offset) const { return common::AddDays(s_.Vandaag, offset); }
  std::string DayName(int offset) const { return "Kavrel_" + DateDigits(DateOf(offset)); }
  std::string DayFileName(int offset) const { return set_.SingleDayFilePath + DayName(offset) + ".xml"; }

  // The run's opening lines in the log: what it uses and what it fetches.
  void LogStart() {
    if (set_.LogFailConnect || set_.LogConnect) Log("Kavrel_to_xml is gestart, build 76");
    if (set_.LogConnect) {
      Log("TotalEpgFileName = " + set_.TotalEpgFileName + ", SingleDayFilePath = " + set_.SingleDayFilePath);
    }
    if (set_.LogFailConnect && set_.ProxyHost != "0.0.0.0") {
      // The proxy password never goes into the log.
      Log("Proxy ip: " + set_.ProxyHost + ", Proxy port: " + std::to_string(set_.ProxyPort) +
          (!set_.ProxyUsername.empty() ? ", Proxy username: " + set_.ProxyUsername
                                       : std::string(", Geen Username en Wachtwoord ingesteld")));
    }
    if (set_.LogFailConnect && set_.ProxyHost == "0.0.0.0") Log("Geen proxy ingesteld");
    if (set_.LogFailConnect) Log(set_.FastMode ? "Fastmode ingesteld" : "Detailmode ingesteld");
    if (set_.LogConnect) {
      Log("Begonnen met zoeken naar bestanden, " + std::to_string(set_.Download_Previous_Number_of_days) +
          " dag(en) voor vandaag en " + std::to_string(set_.Download_Comming_Number_of_days) +
          " dag(en) na vandaag wordt geimporteerd");
    }
  }

  // True when the day is listed in ReDownload_Days: its day file is not reused.
  bool ToFetchAnew(int offset) const {
    bool redownload = false;
    for (const std::string& entry : set_.ReDownloadDagen) {
      const auto number = ParseInteger(entry);
      if (!number) throw RunError("'" + entry + "' is not a valid integer value (ReDownload_Days setting)");
      if (*number == offset) redownload = true;
    }
    return redownload;
  }

  // The day from its day file when that may be used, else fetched (today and later days).
  // True when dag holds a day for the total.
  bool GrabOrReuseDay(int offset, GuideDay& dag) {
    const bool redownload = ToFetchAnew(offset);
    const std::string dayName = DayName(offset), dayFile = DayFileName(offset);
    if (set_.LogConnect && set_.ReusePreviousFiles) Log("Er wordt nu gezocht naar het bestand : " + dayFile);
    bool loaded = false;
    if (set_.ReusePreviousFiles && !redownload) loaded = LoadReusableDay(dayName, dayFile, DateOf(offset), dag);
    if (loaded && set_.LogConnect) {
      Log("Bestand " + dayName + " is geladen, het heeft " + std::to_string(dag.ProgrammeCount()) +
          " programmas, dat is meer dan het benodigd minimum (" + std::to_string(perDayMinimum_) + ")");
    }
    if (set_.LogConnect && set_.ReusePreviousFiles && redownload) {
      Log("Bestand " + dayFile + " wordt genegeerd, en overnieuw gedownload");
    }
    if (loaded || offset < 0) return loaded;
    if (set_.LogConnect) Log("Bestand " + dayFile + " is niet gevonden, wordt nu geprobeerd te downloaden");
    const int count = FetchDay(offset, dag);
    if (count < perDayMinimum_ && set_.LogFailConnect) {
      Log("Binnenhalen halen van dag:" + std::to_string(offset) + " is mislukt, er zijn:" + std::to_string(count) +
          " programmas gedownload, dat is minder dan het minimum van: " + std::to_string(perDayMinimum_) +
          " programmas per dag");
      Log("Bestand " + dayName + " wordt niet opgeslagen omdat het aantal progammas (" + std::to_string(count) +
          ") kleiner is dan het minimum (" + std::to_string(perDayMinimum_) + ")");
    }
    if (set_.SaveDayFiles && !Stopped() && count >= perDayMinimum_) SaveDayFile(dag, dayFile);
    if (!Stopped() && count > 0) loaded = true;
    // A day that was to be fetched anew but could not be keeps its day file: a refresh
    // never costs a good day.
    if (redownload && set_.ReusePreviousFiles && !Stopped() && (count < perDayMinimum_ || count == 0)) {
      loaded = KeepDayFile(offset, dag) || loaded;
    }
    return loaded;
  }

  // Fetches the day into dag; the number of its programmes. A day that could not be fetched
  // has its cause on the error stream.
  int FetchDay(int offset, GuideDay& dag) {
    try {
      ctx_.grabber.TvDataBinnenHalen(offset, dag);
    } catch (const GrabGivenUp&) {
      throw;  // ends the run; the installed total file stays
    } catch (const std::exception& e) {
      dag.Clear();
      Cause("day " + std::to_string(offset) + " was not fetched", e);
      return 0;
    }
    const int count = dag.ProgrammeCount();
    // A day without programmes that the site's listing does hold failed: the site's
    // answers are its cause. A day past the listing is the normal end of the range, and
    // without channels nothing was asked for.
    if (count == 0 && !Stopped() && s_.AantalStations > 0) {
      const DayOutcome outcome = ctx_.grabber.LastDay();
      if (!outcome.pastTheListing) {
        ErrorText("day " + std::to_string(offset) + " was not fetched: " +
                  (outcome.lastFailure.empty() ? std::string("no channel gave a programme") : outcome.lastFailure));
      }
    }
    return count;
  }

  // The day file of a day that could not be fetched anew, in place of the fetch; true when
  // it could be used.
  bool KeepDayFile(int offset, GuideDay& dag) {
    GuideDay kept;
    const std::string dayName = DayName(offset), dayFile = DayFileName(offset);
    if (!LoadReusableDay(dayName, dayFile, DateOf(offset), kept)) return false;
    dag = std::move(kept);
    ErrorText("day " + std::to_string(offset) + " is taken from its day file " + dayFile + " (" +
              std::to_string(dag.ProgrammeCount()) + " programmes)");
    if (set_.LogFailConnect) {
      Log("Bestand " + dayName + " kon niet opnieuw worden gedownload, het bestaande bestand met " +
          std::to_string(dag.ProgrammeCount()) + " programmas wordt gebruikt");
    }
    return true;
  }

  // The total is built from whole days, whatever the mix of fetched and reused ones: the
  // channel list of the first usable day and the programmes of every day.
  void AddToTotal(GuideDay& dag, std::vector<GuideDay>& totaal, const std::string& dayFile) {
    try {
      totaal.push_back(std::move(dag));
    } catch (const std::exception& e) {
      if (set_.LogConnect || set_.LogFailConnect) Log(dayFile + " niet verwerkt");
      Cause(dayFile + " was not added to the guide", e);
    }
  }

  // The total document of the days, made once: the check and the total file (or the caller,
  // which hands it on) take these bytes, nothing writes them elsewhere or reads them back.
  void MakeTotal(std::vector<GuideDay>& days, RunResult& result) {
    for (const GuideDay& day : days) result.total += day.ProgrammeCount();
    result.document = TotalText(set_, days);
    days.clear();
    ctx_.pauser.Pause(kPauseAfterTotal);
  }

  // The total file replaced by the document when it holds enough programmes and is
  // well-formed XML; the UpdateEPG message after a replacement.
  void Deliver(RunResult& result) {
    if (Stopped() || result.total <= totalMinimum_ || result.total == 0) {
      // A guide without programmes is never installed, whatever the thresholds say.
      if (set_.LogFailConnect || set_.LogConnect) {
        Log("Kavrel_to_xml is gestopt, niks opgeslagen, te weinig programmas: " + std::to_string(result.total) +
            "=< " + std::to_string(totalMinimum_));
      }
      return;
    }
    std::string why;
    if (!Check().WellFormed(result.document, why)) {
      // Never one encoding declared and another written: a document that no XML reader
      // takes leaves the old total file in place.
      result.notWellFormed = why;
      if (set_.LogFailConnect || set_.LogConnect) {
        Log("De gids is geen correcte XML, " + set_.TotalEpgFileName + " wordt niet vervangen: " + why);
      }
      return;
    }
    bool copied = false;
    try {
      copied = ReplaceFileWithDocument(ctx_.files, result.document, set_.TotalEpgFileName,
                                       set_.OverWriteFileAfterComplete, &result.installError, ctx_.neighbourSuffix);
      result.installed = copied;
      if (copied && !set_.UpdateEPGMessageForm.empty()) SendUpdateEPGMessage(s_, ctx_.messenger, ctx_.log);
    } catch (const std::exception& e) {
      copied = false;
      if (result.installError.empty()) result.installError = e.what();
    }
    if (!copied && set_.LogFailConnect) {
      Log(" Kopieren van de tijdelijk file (kvrl_temp.xml) naar " + set_.TotalEpgFileName + " is mislukt");
    }
  }

  void Log(const std::string& message) { ctx_.log.SchrijfFOutLog(message); }
  // The cause of a failure the run goes on after, on the error stream: the log's fixed
  // lines stay as they are.
  void Cause(const std::string& what, const std::exception& e) {
    if (ctx_.errors != nullptr) ErrorLine(*ctx_.errors, WithCause(what, e.what()));
  }
  void ErrorText(const std::string& text) {
    if (ctx_.errors != nullptr) ErrorLine(*ctx_.errors, text);
  }

  const XmlCheck& Check() const { return ctx_.xmlCheck != nullptr ? *ctx_.xmlCheck : *systemCheck_; }

  // The day file of this day when it may go into the total document: whole, made for this
  // run's channel list, every programme on one of its channels, well-formed XML and with at
  // least the day's minimum of programmes; its day is brought to this run's form
  // (ReviewDayFile) and saved so.
  // A file that fails is named in the log with the reason.
  bool LoadReusableDay(const std::string& dayName, const std::string& dayFile, const common::LocalDateTime& date,
                       GuideDay& dag) {
    std::vector<std::string> names;
    if (const platform::Status listed = ListDayFolder(ctx_.files, set_.SingleDayFilePath, names); !listed.ok()) {
      // A missing folder is said at the run's start; any other cause once per run.
      if (listed.code() != platform::Status::Code::kNotFound && !dayFolderFailureSaid_) {
        ErrorText(WithCause("no day file is reused", listed.ToString()));
        dayFolderFailureSaid_ = true;
      }
      return false;
    }
    std::optional<DayFileReview> review;
    std::string content;
    for (const std::string& name : names) {
      if (!Contains(name, dayName + ".xml")) continue;
      review.reset();
      // A name listed beside the day file (another run's file in progress) while the day
      // file itself is missing is no failure.
      if (const platform::Status read = ctx_.files.ReadFile(dayFile, content); !read.ok()) {
        if (read.code() != platform::Status::Code::kNotFound) {
          ErrorText(WithCause("day file " + dayName + " is not reused", read.ToString()));
        }
        continue;
      }
      review = ReviewDayFile(s_, content, date);
      // A file cut short (a full disk, a crash while writing) is fetched again.
      if (review->match == DayFileMatch::kIncomplete && set_.LogFailConnect) {
        Log("Bestand " + dayName + " wordt genegeerd omdat het niet compleet is");
      }
    }
    dag.Clear();
    if (!review || review->match == DayFileMatch::kIncomplete) return false;
    std::string why;
    switch (review->match) {
      case DayFileMatch::kOtherChannels: why = "de zenders niet overeenkomen met de instellingen"; break;
      case DayFileMatch::kForeignChannel: why = "een programma een zender noemt die het bestand niet heeft"; break;
      case DayFileMatch::kOtherDate: why = "een programma op een andere dag begint"; break;
      case DayFileMatch::kIncomplete:
      case DayFileMatch::kSame:
      case DayFileMatch::kRewritten: {
        // The file as it was written, read in its own encoding: a file our writer did not
        // make (a hand-edited one) is no day of ours even when its records could be read.
        std::string cause;
        if (!Check().WellFormed(XmltvDocumentInUtf8(content), cause)) why = "het geen correcte XML is: " + cause;
        break;
      }
    }
    if (!why.empty()) {
      if (set_.LogFailConnect) Log("Bestand " + dayName + " wordt genegeerd omdat " + why);
      return false;
    }
    dag = std::move(review->day);
    if (review->match == DayFileMatch::kRewritten) {
      // Only what the file itself gives changed (the encoding, the head line, the offsets of
      // its local times): the day keeps its programmes, also a day the site no longer lists.
      if (set_.LogFailConnect) Log("Bestand " + dayName + " wordt herschreven volgens de instellingen");
      if (set_.SaveDayFiles) SaveDayFile(dag, dayFile);
    }
    const int count = dag.ProgrammeCount();
    if (count < perDayMinimum_) {
      if (set_.LogFailConnect) {
        Log("Bestand " + dayName + " wordt genegeerd omdat het aantal progammas (" + std::to_string(count) +
            ") kleiner is dan het minimum (" + std::to_string(perDayMinimum_) + ")");
      }
      return false;
    }
    return true;
  }

  // A day file that cannot be written (a missing folder, a full disk) costs only the file:
  // the day still goes into the total, and the cause goes into the log.
  void SaveDayFile(const GuideDay& dag, const std::string& dayFile) {
    try {
      SaveDocument(ctx_.files, DayText(set_, dag), dayFile, ctx_.neighbourSuffix);
    } catch (const RunError& e) {
      Log("Bestand " + dayFile + " is niet opgeslagen: " + e.what());
    }
  }

  bool Stopped() {
    if (!s_.UserStopped && ctx_.stop != nullptr && ctx_.stop->Raised()) s_.UserStopped = true;
    return s_.UserStopped;
  }

  RunContext& ctx_;
  KavrelState& s_;
  const Instellingen& set_;
  const int perDayMinimum_;  // programmes a day needs to be saved or reused
  const int totalMinimum_;   // programmes the total needs to be installed
  std::unique_ptr<XmlCheck> systemCheck_;
  bool dayFolderFailureSaid_ = false;
};

}  // namespace

std::string NeighbourSuffix(long processId) { return std::string(kNeighbourSuffix) + "-" + std::to_string(processId); }

RunResult ZoekenNaarBestanden(RunContext& ctx) { return Run(ctx).Execute(); }

void SaveDocument(platform::FileSystem& files, const std::string& content, const std::string& path,
                  const std::string& neighbourSuffix) {
  // Written beside the target and renamed over it: an interrupted or failed write never
  // leaves a short file under the target's name.
  const platform::Status written = files.WriteByRename(path, path + neighbourSuffix, content);
  if (!written.ok()) throw RunError(written.ToString());
}

bool ReplaceFileSafely(platform::FileSystem& files, const std::string& source, const std::string& target,
                       bool keepUndeletable, std::string* error, const std::string& neighbourSuffix) {
  std::string content;
  if (const platform::Status read = files.ReadFile(source, content); !read.ok()) {
    if (error != nullptr) *error = read.ToString();
    return false;
  }
  return ReplaceFileWithDocument(files, content, target, keepUndeletable, error, neighbourSuffix);
}

bool ReplaceFileWithDocument(platform::FileSystem& files, const std::string& document, const std::string& target,
                             bool keepUndeletable, std::string* error, const std::string& neighbourSuffix) {
  const std::optional<std::string> bytes = GuideFileBytes(document, IsGzipName(target));
  std::string why = "cannot compress the guide for " + target;
  if (bytes) {
    const platform::Status written = WriteToTarget(files, *bytes, target, neighbourSuffix, keepUndeletable);
    if (written.ok()) return true;
    why = written.ToString();
  }
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace grabber
