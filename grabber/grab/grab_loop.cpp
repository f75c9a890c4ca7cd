#include "grabber/grab/grab_loop.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "grabber/messages.h"
#include "grabber/grab/programma.h"
#include "grabber/grab/site_watch.h"
#include "grabber/grab/xmltv_writer.h"
#include "grabber/parse/detail_parser.h"
#include "grabber/parse/dutch_time.h"
#include "grabber/parse/page_lines.h"
#include "grabber/parse/page_text.h"
#include "grabber/parse/string_rules.h"
#include "grabber/parse/text_cleaning.h"
#include "grabber/parse/time_conversion.h"
#include "platform/console.h"
#include "platform/pc_dir.h"

namespace grabber {
namespace {

// The site is spared by pauses before its requests only: a page from the run's cache, the
// reading of a page and the end of a day cost no pause.
constexpr int kPauseBeforeListing = 2000;
constexpr int kPauseBeforeDetail = 250;
constexpr int kPauseBeforeRetry = 7000;
// No real channel-day needs more listing pages; a site that always links to a next page
// cannot keep a run paging.
constexpr int kMaxPagesPerChannelDay = 30;

// One call of the loop: the locals of the grab and its steps.
class DayGrab {
 public:
  DayGrab(GrabContext& ctx, int dag, GuideDay& day)
      : ctx_(ctx),
        s_(ctx.state),
        set_(ctx.state.Instellingen),
        detailSettings_(DetailSettingsOf(set_)),
        dag_(dag),
        out_(day) {}

  void Run() {
    if (set_.LogConnect) Log("Binnenhalen tv programmas dag: " + std::to_string(dag_) + " is gestart");
    s_.AantalKijkwijzer = 0;
    s_.DagOffset = dag_ - 1;
    RemoveDownloadMarker();

    out_.Clear();
    ctx_.dayPastTheListing = false;
    ctx_.lastFailure.clear();
    out_.date = common::AddDays(s_.Vandaag, dag_);
    for (int64_t k = 1; k <= s_.AantalStations && !Stopped(); ++k) out_.channels.push_back(ChannelOf(s_, k));

    ChannelLoop();
    ReportChannelsWithoutTheDay();

    const bool stopped = Stopped();
    if (stopped) out_.Clear();
    if (set_.LogFailConnect && stopped) {
      Log("Binnenhalen tv programmas dag: " + std::to_string(dag_) + " is stopgezet door gebruiker");
    }
    if (set_.LogConnect) Log("Binnenhalen tv programmas dag: " + std::to_string(dag_) + " is gestopt");
  }

 private:
  bool Stopped() { return UserStoppedNow(ctx_); }
  // The marker of a finished download goes while a day is fetched; one that cannot be
  // removed says why (none there is the usual case).
  void RemoveDownloadMarker() {
    const platform::Status removed = ctx_.files.RemoveFile(s_.StartDir + platform::PcPathSeparator() + "DownloadOK.txt");
    if (!removed.ok() && removed.code() != platform::Status::Code::kNotFound && ctx_.errors != nullptr) {
      ErrorLine(*ctx_.errors, WithCause("the download marker stays", removed.ToString()));
    }
  }
  void Log(const std::string& message) { ctx_.log.SchrijfFOutLog(message); }
  std::string Day() const { return std::to_string(s_.DagOffset); }
  const StationLijstTp& Station(int64_t k) const { return s_.StationLijst[k]; }
  // The channel's name as the error stream and the terminal show it (the run log keeps the
  // program's own Windows-1252).
  std::string ConsoleName(int64_t k) const {
    return platform::Windows1252ForConsole(WideMarksReplaced(Station(k).StationNaam, "?"));
  }
  std::string ChannelTip(int64_t k) const {
    return "Downloading Channel: " + Station(k).StationNaam + " (" + Station(k).StationID + "), dag: " + Day();
  }
  // The tip while channel k is fetched (channelsDone of the day's channels done), with the
  // status line's figures where the run follows its progress.
  void ShowTip(int64_t k, int64_t channelsDone, const std::string& tip) {
    if (ctx_.progress == nullptr) {
      ctx_.tray.SetTip(tip);
      return;
    }
    // The run fetches the days 0 up to and including the coming days' count.
    const int days = std::max(set_.Download_Comming_Number_of_days + 1, dag_ + 1);
    const ProgressPoint at{k, channelsDone, s_.AantalStations, dag_, days};
    ctx_.tray.SetProgress(tip, ctx_.progress->StatusLine(at, ConsoleName(k)));
  }
  // Lines past the page's count read as empty.
  std::string Line(int64_t i) const {
    if (i < 1 || i > lineCount_) return std::string();
    return s_.LijstRegels[i];
  }

  void ChannelLoop() {
    int emptyCount = set_.RetriesOnEmptyPage + 1;
    for (int64_t k = 1; k <= s_.AantalStations && !Stopped();) {
      if (emptyCount > set_.RetriesOnEmptyPage) emptyCount = 0;
      nextPagePending_ = false;
      s_.DagOffset = dag_ - 1;
      if (ctx_.siteWatch != nullptr) ctx_.siteWatch->PassStarted();
      const int before = out_.ProgrammeCount();
      const bool repeat = PageLoop(k, emptyCount);
      programmesOfChannel_ += out_.ProgrammeCount() - before;
      if (!repeat) {
        ReportDroppedCharacters(k);
        ChannelDone(k);
      }
      try {
        ShowTip(k, repeat ? k - 1 : k, ChannelTip(k));
      } catch (const std::exception&) {
      }
      if (!repeat) ++k;
    }
  }

  // One line per channel and day whose texts held characters XML cannot hold: they were
  // dropped, the programmes kept.
  void ReportDroppedCharacters(int64_t k) {
    const int dropped = droppedCharacters_;
    droppedCharacters_ = 0;
    if (dropped == 0 || !set_.LogFailConnect) return;
    Log("Ongeldige tekens verwijderd, Kanaal = " + std::to_string(k) + ", (" + Station(k).StationNaam + ")" +
        " Dag = " + std::to_string(dag_) + ", " + std::to_string(dropped) + " teken(s) die XML niet toestaat");
  }

  // The progress line of a channel whose day is done: which of how many, its name, the day and
  // its programmes.
  void ChannelDone(int64_t k) {
    if (ctx_.progressLines != nullptr && !Stopped()) {
      ErrorLine(*ctx_.progressLines, "channel " + std::to_string(k) + " of " + std::to_string(s_.AantalStations) +
                                         " (" + ConsoleName(k) + "), day " +
                                         std::to_string(dag_) + ": " + std::to_string(programmesOfChannel_) +
                                         " programmes");
    }
    programmesOfChannel_ = 0;
  }

  // Channels whose listing lacks the day: one line for the day when that is every channel
  // (the day lies past what the guide offers), else one line for each of them.
  void ReportChannelsWithoutTheDay() {
    const bool pastTheListing = !withoutTheDay_.empty() && static_cast<int64_t>(withoutTheDay_.size()) == s_.AantalStations;
    ctx_.dayPastTheListing = pastTheListing;
    if (withoutTheDay_.empty() || !set_.LogFailConnect || Stopped()) return;
    if (pastTheListing) {
      Log(DayOutsideTheGuideLine(dag_));
      return;
    }
    for (int64_t k : withoutTheDay_) {
      Log("Lege dag, Kanaal = " + std::to_string(k) + ", (" + Station(k).StationNaam + ")" + " Dag = " +
          std::to_string(dag_) + ", de gids heeft deze dag (nog) niet");
    }
  }

  // The listing pages of channel k; true when the channel is to be grabbed again because
  // none of its pages held a programme row.
  bool PageLoop(int64_t k, int& emptyCount) {
    int64_t rowsOfPass = 0;
    while ((s_.DagOffset < dag_ || nextPagePending_) && !Stopped()) {
      if (!nextPagePending_) {
        s_.DagOffset = s_.DagOffset + 1;
        page_ = 1;
        pagesOfDay_ = 0;
        s_.EveningSeen = false;
        zones_.Reset();
      }
      ShowTip(k, k - 1, ChannelTip(k));
      if (set_.LogConnect) {
        Log("Begonnen met binnenhalen tv data van het kanaal met ID: " + Station(k).StationID + ",(" +
            Station(k).StationNaam + ")" + " van dag : " + Day());
      }
      int64_t n = 0;
      platform::HttpClientOptions options = ctx_.makeOptions(s_);
      // A stop ends a request in progress too. Asked from the client, possibly on a thread of
      // its own: only the request is read, nothing is changed.
      if (ctx_.stop != nullptr) options.stopRequested = [stop = ctx_.stop] { return stop->Raised(); };
      client_ = ctx_.http.Make(options);

      std::string page;
      StationLijstTp& station = s_.StationLijst[k];
      const bool laterPage = nextPagePending_;
      if (!nextPagePending_ && station.EerstePaginaGeladen) {
        page = station.EerstePagina;
        fetchOk_ = true;
      } else {
        ctx_.pauser.Pause(kPauseBeforeListing);
        page = Fetch(ListingAddress(s_, k, nextPagePending_ ? page_ : 0), k, nullptr);
      }
      const common::LocalDateTime dayDate = common::AddDays(s_.Vandaag, dag_);
      // Only a page that holds a day heading is kept: a notice or an error text kept here
      // would stand for every later day of the channel, and a repeat would read it again.
      if (fetchOk_ && !station.EerstePaginaGeladen && !nextPagePending_ && HoldsDayHeading(page)) {
        station.EerstePagina = page;
        station.EerstePaginaGeladen = true;
      }
      // A listing that has day headings but not this day's gives no row of the day, however
      // often it is read: the channel is not repeated and gets no line of its own here; the
      // end of the day reports it (ReportChannelsWithoutTheDay).
      if (!laterPage && fetchOk_ && HoldsDayHeading(page) && !ListsDay(page, dayDate)) {
        withoutTheDay_.push_back(k);
        client_.reset();
        return false;
      }
      // A site that answers a later page with the page it served before would have the same
      // rows read again and again: paging ends there.
      if (laterPage && fetchOk_ && page == previousPage_) {
        if (set_.LogFailConnect) {
          Log("Pagina nr:" + std::to_string(page_) + " is gelijk aan de vorige, Kanaal = " + std::to_string(k) + ", (" +
              Station(k).StationNaam + ")" + " Dag = " + Day() + ", volgende pagina's worden niet opgehaald");
        }
        nextPagePending_ = false;
        client_.reset();
        continue;
      }
      previousPage_ = page;
      lineCount_ = 0;
      if (fetchOk_) ZetHtmlBodyOmInStringList(ctx_.log, page, s_.LijstRegels, lineCount_, dayDate);

      ReadRows(k, n);
      rowsOfPass += n;
      // Every announced page is read, also after a page without rows for the day, up to the
      // page limit.
      ++pagesOfDay_;
      if (nextPagePending_ && pagesOfDay_ >= kMaxPagesPerChannelDay) {
        if (set_.LogFailConnect) {
          Log("Meer dan " + std::to_string(kMaxPagesPerChannelDay) + " pagina's, Kanaal = " + std::to_string(k) + ", (" +
              Station(k).StationNaam + ")" + " Dag = " + Day() + ", volgende pagina's worden niet opgehaald");
        }
        nextPagePending_ = false;
      }

      // Empty-page rule: count and report every empty page; the channel is repeated only
      // when its whole pass, all pages together, found no row, so the repeat always ends.
      if (n == 0) {
        ++emptyCount;
      } else {
        emptyCount = set_.RetriesOnEmptyPage + 1;
      }
      if (n == 0 && set_.LogFailConnect) {
        const std::string head = "Lege dag, Kanaal = " + std::to_string(k) + ", (" + Station(k).StationNaam + ")" +
                                 " Dag = " + Day();
        try {
          if (emptyCount <= set_.RetriesOnEmptyPage) {
            Log(head + ",  Pagina wordt overnieuw geprobeerd (retry empty page nr:" + std::to_string(emptyCount) + ")");
          } else {
            Log(head + ",  Pagina wordt niet overnieuw geprobeerd (retry empty page nr:" + std::to_string(emptyCount) +
                ")");
          }
        } catch (const std::exception&) {
        }
      }

      for (int64_t slot = 1; slot <= n; ++slot) {
        const Programma_dataTp& r = s_.Programma_data[slot];
        if (set_.IgnoreIncorrectTimedPrograms && r.BeginTijd == r.EindTijd) {
          if (set_.LogConnect) {
            Log("Ignoring Programme: " + QuoteForLog(r.Titel) + " begintijd: " + r.BeginTijd + " eindtijd: " + r.EindTijd);
          }
          continue;
        }
        GuideProgramme programme = GuideProgrammeOf(s_, r);
        droppedCharacters_ += XmlCharactersLost(programme);
        out_.programmes.push_back(std::move(programme));
      }
      client_.reset();
    }
    return rowsOfPass == 0 && emptyCount <= set_.RetriesOnEmptyPage;
  }

  // The client's own text of a failed request (address and reason), one line on the error
  // stream: the run log keeps its fixed line, this says why.
  void Cause(const std::exception& e) {
    ctx_.lastFailure = e.what();
    if (ctx_.errors != nullptr) ErrorLine(*ctx_.errors, e.what());
  }

  // Requests address by the fetch procedure; detailTitle is set for a detail page.
  std::string Fetch(const std::string& address, int64_t k, const std::string* detailTitle) {
    const std::string head = "Kanaal = " + std::to_string(k) + ", (" + Station(k).StationNaam + ")" + " Dag = " + Day();
    const std::string tail = detailTitle != nullptr ? " Detail site = " + QuoteForLog(*detailTitle) : std::string();
    std::string body;
    int retry = 0;
    std::string final;  // the cause of a failure no repeat changes
    std::string deadSite;  // why the site counts as dead
    fetchOk_ = Request(address, detailTitle == nullptr, body, final, deadSite);
    if (!fetchOk_ && set_.LogFailConnect) Log("Connectiefout, " + head + tail);
    // A stop also ends the retries of a failed request.
    while (!fetchOk_ && deadSite.empty() && retry < set_.RetriesOnFailedConnection && !Stopped()) {
      ++retry;
      ctx_.pauser.Pause(kPauseBeforeRetry);
      fetchOk_ = Request(address, detailTitle == nullptr, body, final, deadSite);
      if (!fetchOk_ && set_.LogFailConnect) {
        Log("Connectiefout, RetryNR " + std::to_string(retry) + " van : " + head + tail);
      }
    }
    // A run of failures that shows a dead site ends the run: every later page would only fail
    // the same way, with its retries and pauses.
    if (!deadSite.empty() && !Stopped()) throw GrabGivenUp(deadSite);
    // Such a failure ends the run after the retries of its request: no later request could
    // succeed, and trying every page and day would take hours.
    if (!fetchOk_ && !final.empty() && !Stopped()) throw GrabGivenUp(final);
    if (!fetchOk_) return std::string();
    // The one place a page becomes program text: decoded from the charset it declares.
    std::string text = PageToProgramText(body, client_->ContentType());
    WarnOfMislabelledPage(k, body, text);
    return text;
  }

  // A page whose bytes do not fit the charset it declares (Windows-1252 sent as UTF-8) loses
  // its accented letters to U+FFFD: said once a run for each channel, on the error stream and in
  // the run log. Replacement characters the page itself wrote are not counted.
  void WarnOfMislabelledPage(int64_t k, const std::string& body, const std::string& text) {
    static const std::string kReplacement = "&#65533;";
    const auto count = [](const std::string& in) {
      size_t n = 0;
      for (size_t at = in.find(kReplacement); at != std::string::npos; at = in.find(kReplacement, at + 1)) ++n;
      return n;
    };
    if (count(text) <= count(body) || !ctx_.mislabelled.insert(k).second) return;
    const auto warning = [&](const std::string& name) {
      return "warning: the pages of channel " + std::to_string(k) + " (" + name + ") hold bytes that are no " +
             DeclaredCharset(client_->ContentType(), body) + ", the charset they declare; such letters become U+FFFD";
    };
    if (ctx_.errors != nullptr) ErrorLine(*ctx_.errors, warning(ConsoleName(k)));
    if (set_.LogFailConnect) Log(warning(Station(k).StationNaam));
  }

  // One request. False on a failure: final then holds the cause of a failure no repeat changes
  // (else empty), deadSite why the site watch gives up on the site (else empty).
  bool Request(const std::string& address, bool listing, std::string& body, std::string& final, std::string& deadSite) {
    const int64_t started = Seconds();
    try {
      body = client_->Get(address);
      final.clear();
      if (ctx_.siteWatch != nullptr) ctx_.siteWatch->RequestSucceeded();
      return true;
    } catch (const std::exception& e) {
      final = FinalCause(e);
      if (final.empty()) Cause(e);
      if (ctx_.siteWatch != nullptr) deadSite = ctx_.siteWatch->RequestFailed(e.what(), listing, started, Seconds());
      return false;
    }
  }

  int64_t Seconds() const {
    const common::LocalDateTime t = ctx_.clock.Now();
    return SecondsOf(common::DayNumber(t), t.hour, t.minute, t.second);
  }

  static std::string FinalCause(const std::exception& e) {
    const auto* http = dynamic_cast<const platform::HttpError*>(&e);
    return http != nullptr && http->Failure() != platform::HttpFailure::kOther ? http->Cause() : std::string();
  }

  void ReadRows(int64_t k, int64_t& n) {
    int64_t i = 1;
    bool inTable = false;
    nextPagePending_ = false;
    while (i < lineCount_ - 1 && fetchOk_ && !Stopped() && !Contains(Line(i), "</body>")) {
      ++i;
      const std::string line = Line(i);

      if (Contains(line, "next_page=")) {
        std::string before, rest, number, after;
        SplitString(s_.KeepDoubleSlash, line, "next_page=", before, rest);
        SplitString(s_.KeepDoubleSlash, rest, "\">", number, after);
        const auto wanted = ParseInteger(number);
        if (wanted) {
          if (*wanted > page_) {
            nextPagePending_ = true;
            page_ = page_ + 1;
          }
        } else {
          nextPagePending_ = false;
        }
      }

      if (!inTable && Contains(line, "Programma:") && Contains(Line(i + 1), "Zender:")) inTable = true;
      if (inTable && Contains(line, "<tr") && !Contains(Line(i + 1), "<th") &&
          !Contains(line, "<tr class=\"progTip\"")) {
        inTable = false;
      }

      if (inTable && Contains(line, "<tr")) {
        ++n;
        CLearProgrammaTemp(s_, n);
        s_.Programma_data[n].KanaalNr = static_cast<int32_t>(k);
        if (Contains(line, "<tr class=\"progTip\"")) ++i;
        ++i;
        std::string before, rest, timeText, after;
        SplitString(s_.KeepDoubleSlash, Line(i), ">", before, rest);
        SplitString(s_.KeepDoubleSlash, rest, "<", timeText, after);
        {
          std::string start, stop;
          const RowDay row{s_.Vandaag, s_.DagOffset, set_.UseIntelligentTimeAnalyses, set_.LogFailConnect};
          MaakDatumStringVan(row, s_.EveningSeen, s_.KeepDoubleSlash, ctx_.log, timeText, start, stop);
          if (set_.TimezoneAuto) zones_.OfRow(start, stop, s_.Programma_data[n].BeginZone, s_.Programma_data[n].EindZone);
          s_.Programma_data[n].BeginTijd = start;
          s_.Programma_data[n].EindTijd = stop;
        }

        ++i;
        std::string link, title, linkRest, titleRest;
        SplitString(s_.KeepDoubleSlash, Line(i), "<a href=\"/", before, rest);
        SplitString(s_.KeepDoubleSlash, rest, "\">", link, linkRest);
        SplitString(s_.KeepDoubleSlash, linkRest, "<", title, titleRest);
        VerwijderTekens(set_.UseStrictCharacters, s_.KeepDoubleSlash, title);
        VerwijderAlleSpecialeTekens(set_.UseStrictCharacters, set_.Alternative, title);
        s_.Programma_data[n].Titel = title;

        if (!link.empty() && !set_.FastMode && set_.DetailsWanted) ReadDetailPage(k, n, link, title);
      }
    }
  }

  void ReadDetailPage(int64_t k, int64_t n, const std::string& link, const std::string& title) {
    ShowTip(k, k - 1, ChannelTip(k) + "\r" + WideMarksReplaced(title, "?"));
    ctx_.pauser.Pause(kPauseBeforeDetail);
    const std::string body = Fetch(s_.BaseURL + link, k, &title);
    s_.DetailRegels.Clear();
    if (fetchOk_) ZetHtmlBodyOmInStringList(ctx_.log, body, s_.DetailRegels, s_.AantalDetailRegels, GeenDagFilter);
    s_.DetailRegelNr = 0;
    while (s_.DetailRegelNr < s_.AantalDetailRegels && fetchOk_) {
      s_.DetailRegelNr = s_.DetailRegelNr + 1;
      ProgrammaDetailsBinnenHalen_NewStyle(detailSettings_, DetailCursor{s_.DetailRegels, s_.AantalDetailRegels, s_.DetailRegelNr},
                                           RatingList{s_.KijkwijzerLijst, s_.AantalKijkwijzer}, s_.Programma_data[n],
                                           s_.KeepDoubleSlash);
    }
    fetchOk_ = true;
  }

  GrabContext& ctx_;
  KavrelState& s_;
  const Instellingen& set_;
  const DetailSettings detailSettings_;
  const int dag_;
  GuideDay& out_;

  std::unique_ptr<platform::HttpClient> client_;
  bool nextPagePending_ = false;
  bool fetchOk_ = false;
  int page_ = 1;
  int pagesOfDay_ = 0;
  std::string previousPage_;  // the last listing page read in this pass
  std::vector<int64_t> withoutTheDay_;  // channels whose listing lacks the day, in order
  DutchZones zones_;          // the stamps' offsets of the channel-day, in listing order
  int droppedCharacters_ = 0;  // characters XML cannot hold, dropped from the channel's texts
  int32_t lineCount_ = 0;
  int64_t programmesOfChannel_ = 0;  // written for the channel so far, over its repeats
};

}  // namespace

bool UserStoppedNow(GrabContext& ctx) {
  if (!ctx.state.UserStopped && ctx.stop != nullptr && ctx.stop->Raised()) ctx.state.UserStopped = true;
  return ctx.state.UserStopped;
}

std::string PercentEncoded(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string ListingAddress(const KavrelState& state, int64_t k, int page) {
  // The key is one value of the query: a blank, "&" or "#" in it must not end it.
  std::string address = state.BaseURL + "zoeken/?trefwoord=Titel+of+trefwoord&interval=0&timeslot=0&station=" +
                        PercentEncoded(state.StationLijst[k].StationID) + "&" + "periode=7&genre&order=0";
  if (page > 0) address += "&next_page=" + std::to_string(page);
  return address;
}

void TvDataBinnenHalen(GrabContext& ctx, int dag, GuideDay& day) {
  DayGrab(ctx, dag, day).Run();
}

}  // namespace grabber
