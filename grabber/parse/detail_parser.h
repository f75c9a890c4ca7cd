// Reading a programme's detail page, as split into DetailRegels, into the record fields.
#pragma once

#include <string>

#include "grabber/kavrel_state.h"

namespace kavrel {

// Examines DetailRegels at the cursor DetailRegelNr for one of the detail labels and reads
// its value into slot n of Programma_data; moves the cursor past every line it consumes.
// Reading past slot 1000 throws RangeError.
void ProgrammaDetailsBinnenHalen_NewStyle(KavrelState& state, int64_t n);

// Reads the first rating picture of line, records the rating in KijkwijzerLijst (a new
// slot for a new rating text; a 131st throws RangeError) and appends its number and ","
// to ratings.
void LeesKijkWijzerData_NewStyle(KavrelState& state, const std::string& line,
                                 std::string& ratings);

}  // namespace kavrel
