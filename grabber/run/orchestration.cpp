#include "grabber/run/orchestration.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "grabber/parse/string_rules.h"
#include "grabber/run/guide_file.h"
#include "grabber/run/profile_file.h"

namespace kavrel {
namespace fs = std::filesystem;

namespace {

constexpr int kPauseAfterTemporaryFile = 1000;
constexpr int kMaxLeadingLinesRemoved = 200;

std::string DateDigits(const platform::LocalDateTime& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", d.year % 10000, d.month % 100, d.day % 100);
  return text;
}

// Entry names of the folder part of prefix that start with its name part (the listing of
// prefix + "*.*"); nothing when the folder cannot be listed.
bool ListDayFolder(const std::string& prefix, std::vector<std::string>& names) {
  // "/" everywhere, and the platform's own separator ("\" on Windows).
  const char separators[] = {'/', static_cast<char>(fs::path::preferred_separator), '\0'};
  const size_t slash = prefix.find_last_of(separators);
  const std::string folder = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
  const std::string start = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    const std::string name = it->path().filename().string();
    if (name.compare(0, start.size(), start) == 0) names.push_back(name);
  }
  return true;
}

class Run {
 public:
  explicit Run(RunContext& ctx) : ctx_(ctx), s_(ctx.state), set_(ctx.state.Instellingen) {}

  RunResult Execute() {
    const int perDayMinimum = set_.MinimumProgsPerChannelPerDay * s_.AantalStations;
    const int totalMinimum = perDayMinimum * (set_.Download_Previous_Number_of_days + set_.Download_Comming_Number_of_days);
    LineList totaal, dag;
    RunResult result;
    s_.CreditLijst.clear();
    bool first = true;

    platform::LocalDateTime d = platform::AddDays(ctx_.clock.Now(), -(set_.Download_Previous_Number_of_days + 1));
    int offset = -(set_.Download_Previous_Number_of_days + 1);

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

    while (offset < set_.Download_Comming_Number_of_days) {
      ++offset;
      bool redownload = false;
      for (const std::string& entry : set_.ReDownloadDagen) {
        const auto number = ParseProfileInteger(entry);
        if (!number) throw RunError("'" + entry + "' is not a valid integer value (ReDownload_Days setting)");
        if (*number == offset) redownload = true;
      }
      d = platform::AddDays(d, 1);
      const std::string dayName = "Kavrel_" + DateDigits(d);
      const std::string dayFile = set_.SingleDayFilePath + dayName + ".xml";

      if (set_.LogConnect && set_.ReusePreviousFiles) Log("Er wordt nu gezocht naar het bestand : " + dayFile);

      bool loaded = false;
      std::vector<std::string> names;
      if (set_.ReusePreviousFiles && !redownload && ListDayFolder(set_.SingleDayFilePath, names)) {
        for (const std::string& name : names) {
          if (!Contains(name, dayName + ".xml")) continue;
          try {
            dag = LoadLines(dayFile);
            loaded = true;
          } catch (const RunError&) {
            loaded = false;
          }
        }
      }
      int count = CountProgrammeLines(dag);
      if (loaded && count < perDayMinimum) {
        loaded = false;
        if (set_.LogFailConnect) {
          Log("Bestand " + dayName + " wordt genegeerd omdat het aantal progammas (" + std::to_string(count) +
              ") kleiner is dan het minimum (" + std::to_string(perDayMinimum) + ")");
        }
      }
      if (loaded && set_.LogConnect) {
        Log("Bestand " + dayName + " is geladen, het heeft " + std::to_string(count) +
            " programmas, dat is meer dan het benodigd minimum (" + std::to_string(perDayMinimum) + ")");
      }
      if (set_.LogConnect && set_.ReusePreviousFiles && redownload) {
        Log("Bestand " + dayFile + " wordt genegeerd, en overnieuw gedownload");
      }

      if (!loaded && offset >= 0) {
        if (set_.LogConnect) Log("Bestand " + dayFile + " is niet gevonden, wordt nu geprobeerd te downloaden");
        try {
          ctx_.grabber.TvDataBinnenHalen(offset, dag);
        } catch (const std::exception&) {
          dag.clear();
        }
        count = CountProgrammeLines(dag);
        if (count < perDayMinimum && set_.LogFailConnect) {
          Log("Binnenhalen halen van dag:" + std::to_string(offset) + " is mislukt, er zijn:" + std::to_string(count) +
              " programmas gedownload, dat is minder dan het minimum van: " + std::to_string(perDayMinimum) +
              " programmas per dag");
          Log("Bestand " + dayName + " wordt niet opgeslagen omdat het aantal progammas (" + std::to_string(count) +
              ") kleiner is dan het minimum (" + std::to_string(perDayMinimum) + ")");
        }
        if (set_.SaveDayFiles && !Stopped() && count >= perDayMinimum) SaveLines(dag, dayFile);
        if (!Stopped() && count > 0) loaded = true;
      }

      if (!loaded) result.daysWithout.push_back(offset);
      if (loaded) {
        try {
          AppendDay(dag, totaal, first);
        } catch (const std::exception&) {
          if (set_.LogConnect || set_.LogFailConnect) Log(dayFile + " niet verwerkt");
        }
      }
    }

    totaal.push_back("</tv>");
    const std::string temporary = (ctx_.temporaryDir.empty() ? s_.ProgramDir : ctx_.temporaryDir) + "Kavrel_temp.xml";
    SaveLines(totaal, temporary);
    ctx_.pauser.Pause(kPauseAfterTemporaryFile);

    result.total = CountProgrammeLines(totaal);
    result.totalMinimum = totalMinimum;
    if (!ctx_.installTotalFile) {
      // The caller hands the total document on itself.
    } else if (!Stopped() && result.total > totalMinimum) {
      bool copied = false;
      try {
        copied = ReplaceFileSafely(temporary, set_.TotalEpgFileName, set_.OverWriteFileAfterComplete);
        result.installed = copied;
        if (copied && !set_.UpdateEPGMessageForm.empty()) SendUpdateEPGMessage(s_, ctx_.notifier, ctx_.log);
      } catch (const std::exception&) {
        copied = false;
      }
      if (!copied && set_.LogFailConnect) {
        Log(" Kopieren van de tijdelijk file (kvrl_temp.xml) naar " + set_.TotalEpgFileName + " is mislukt");
      }
    } else if (set_.LogFailConnect || set_.LogConnect) {
      Log("Kavrel_to_xml is gestopt, niks opgeslagen, te weinig programmas: " + std::to_string(result.total) +
          "=< " + std::to_string(totalMinimum));
    }
    if (set_.LogFailConnect || set_.LogConnect) {
      Log("Kavrel_to_xml is gestopt, totaal: " + std::to_string(result.total) +
          " programmas opgeslagen,  benodigde minimum is: " + std::to_string(totalMinimum));
    }
    s_.CreditLijst.clear();
    return result;
  }

 private:
  void Log(const std::string& message) { ctx_.log.SchrijfFOutLog(message); }
  bool Stopped() {
    if (!s_.UserStopped && ctx_.stop != nullptr && ctx_.stop->Requested()) s_.UserStopped = true;
    return s_.UserStopped;
  }

  // The first day keeps its head; later days lose their lines before the first programme
  // line (at most 201). Every day loses its closing line.
  static void AppendDay(LineList& dag, LineList& totaal, bool& first) {
    if (first) {
      first = false;
    } else {
      bool met = false;
      for (int c = 0; static_cast<int>(dag.size()) >= c && c <= kMaxLeadingLinesRemoved && !met;) {
        ++c;
        if (dag.empty()) throw std::out_of_range("day document without programme lines");
        if (IsProgrammeLine(dag.front())) {
          met = true;
        } else {
          dag.erase(dag.begin());
        }
      }
    }
    if (!dag.empty()) dag.pop_back();
    if (!dag.empty()) totaal.insert(totaal.end(), dag.begin(), dag.end());
  }

  RunContext& ctx_;
  KavrelState& s_;
  const Instellingen& set_;
};

}  // namespace

RunResult ZoekenNaarBestanden(RunContext& ctx) { return Run(ctx).Execute(); }

bool IsProgrammeLine(const std::string& line) { return Contains(line, "<programme"); }

int CountProgrammeLines(const LineList& lines) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), IsProgrammeLine));
}

LineList LinesOfText(const std::string& text) {
  LineList lines;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

LineList LoadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw RunError("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) throw RunError("cannot read " + path);
  return LinesOfText(content.str());
}

void SaveLines(const LineList& lines, const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw RunError("cannot create " + path);
  for (const std::string& line : lines) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.write("\r\n", 2);
  }
  out.close();
  if (out.fail()) throw RunError("cannot write " + path);
}

bool ReplaceFileSafely(const std::string& source, const std::string& target, bool keepUndeletable) {
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  if (keepUndeletable && fs::exists(status) && (status.permissions() & fs::perms::owner_write) == fs::perms::none) {
    return false;
  }
  const std::string partial = target + ".kavrel-new";
  if (!CopyGuideFile(source, partial, IsGzipName(target))) {
    fs::remove(partial, ec);
    return false;
  }
  fs::rename(partial, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    return false;
  }
  return true;
}

}  // namespace kavrel
