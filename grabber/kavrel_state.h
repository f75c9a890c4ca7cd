// The grabber's process-wide data: settings, channel table, programme and rating tables,
// page-line tables and the few values that pass from one step of a run to the next.
// It lives in one object so that a test can start from a fresh one; the tables keep their
// fixed sizes, live on the heap and check every index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/calendar.h"
#include "grabber/instellingen.h"
#include "grabber/parse/fixed_table.h"
#include "grabber/parse/programme_record.h"

namespace grabber {

// One channel of the settings file.
struct StationLijstTp {
  std::string StationID;     // the guide's station key; also the XMLTV channel id
  std::string StationNaam;   // display name
  std::string EerstePagina;  // first listing page, cached for the rest of the run
  bool EerstePaginaGeladen = false;
};

using StationTable = FixedTable<StationLijstTp, 0, 70>;
using ProgrammaTable = FixedTable<Programma_dataTp, 0, 20000>;

struct KavrelState {
  grabber::Instellingen Instellingen;

  StationTable StationLijst;  // slot 0 unused, channels in 1..AantalStations
  int32_t AantalStations = 0;

  ProgrammaTable Programma_data;  // slot n holds row n of the current listing page
  KijkwijzerTable KijkwijzerLijst;
  int32_t AantalKijkwijzer = 0;  // slots in use; reset at the start of every day grab

  PageLineTable LijstRegels;   // current listing page
  PageLineTable DetailRegels;  // current detail page
  int32_t AantalDetailRegels = 0;
  int32_t DetailRegelNr = 0;  // the detail parser's cursor into DetailRegels

  std::vector<std::string> CreditLijst;  // names of the last credits text cut

  bool KeepDoubleSlash = false;  // the next successful SplitString keeps a "//"

  // The run's today, taken once at the run's start where the day names are made: every
  // wanted date of the run is counted from it, so a run that crosses midnight still files
  // every day under its own date.
  common::LocalDateTime Vandaag{};
  int32_t DagOffset = 0;     // day being grabbed, in days from Vandaag
  bool EveningSeen = false;  // an evening programme was seen in this channel-day

  std::string BaseURL;       // guide root address, ending with "/"
  std::string DomainSuffix;  // "." + the guide's domain name; appended to ids with UseXMLTVIds
  std::string StartDir;      // working directory at start, no trailing separator
  std::string ProgramDir;    // program directory, with trailing separator
  bool UserStopped = false;
};

}  // namespace grabber
