// Reading a programme's detail page, as split into lines, into the programme record's fields.
// The parser is a function of its inputs: the settings it reads, the page with its cursor, the
// run's rating table, the record it fills and the split flag (SplitString).
#pragma once

#include <cstdint>
#include <string>

#include "grabber/parse/fixed_table.h"
#include "grabber/parse/programme_record.h"

namespace grabber {

// What the settings ask of the detail parser, with the settings' defaults: how texts are
// cleaned (UseStrictCharacters, Alternative), which fields are read and where rating pictures
// are (KijkwijzerPath).
struct DetailSettings {
  bool UseStrictCharacters = true;
  std::string Alternative = "&amp;";
  bool Description = false;
  bool Category = false;
  bool Credits = false;
  bool Kenmerken = false;
  bool OnderTitel = false;
  bool AspectRatio = false;
  std::string KijkwijzerPath = "[URL]";
};

// A detail page split into lines (slots 1..count of lines) and the parser's cursor into it.
struct DetailCursor {
  const PageLineTable& lines;  // DetailRegels
  int32_t count;               // AantalDetailRegels
  int32_t& at;                 // DetailRegelNr
};

// The run's rating table and the number of its slots in use (KijkwijzerLijst, AantalKijkwijzer).
struct RatingList {
  KijkwijzerTable& slots;
  int32_t& count;
};

// Examines the page at the cursor for one of the detail labels and reads its value into
// record; moves the cursor past every line it consumes. Reading past slot 1000 throws
// RangeError.
void ProgrammaDetailsBinnenHalen_NewStyle(const DetailSettings& settings, DetailCursor page, RatingList ratings,
                                          Programma_dataTp& record, bool& keepDoubleSlash);

// Reads the first rating picture of line, records the rating in the rating list (a new slot
// for a new rating text; a 131st throws RangeError) and appends its number and "," to
// numbers. keepDoubleSlash is clear afterwards, however the read ends.
void LeesKijkWijzerData_NewStyle(const DetailSettings& settings, RatingList ratings, bool& keepDoubleSlash,
                                 const std::string& line, std::string& numbers);

}  // namespace grabber
