// The programme record: one programme of a listing page with the fields its detail page
// adds, as plain texts (Windows-1252 program text, wide marks for other letters), and the run's
// table of the ratings the records point at. The XMLTV writer alone turns a record into bytes.
#pragma once

#include <cstdint>
#include <string>

#include "grabber/parse/fixed_table.h"

namespace grabber {

// One programme of one listing page. Empty text means absent.
struct Programma_dataTp {
  int32_t KanaalNr = 0;  // 1-based index into StationLijst
  std::string Titel;
  std::string BeginTijd;  // yyyymmddhhnnss, local time
  std::string EindTijd;   // yyyymmddhhnnss, local time
  // With Timezone=auto: the Dutch offset of each stamp (" +0100" or " +0200").
  std::string BeginZone;
  std::string EindZone;
  std::string Genre;
  std::string Inhoud;
  std::string TitelAflevering;
  std::string AfleveringsNummer;
  std::string Herhaling;      // "yes" or the start of an earlier showing
  std::string KijkwijzerNrs;  // rating slot numbers, each followed by ","
  std::string WebAdres;
  std::string Bijzonderheden;
  std::string Ondertiteling;
  std::string Beeldformaat;
  std::string Acteurs;
  std::string Schrijvers;
  std::string Presentatoren;
};

// One distinct Kijkwijzer rating seen during the current day grab.
struct KijkwijzerTp {
  std::string Waarde;  // normalised rating text
  std::string Icoon;   // picture address or local path
};

using KijkwijzerTable = FixedTable<KijkwijzerTp, 1, 130>;

}  // namespace grabber
