// Operations on the programme table and the credits list, and what the detail parser takes
// of the run's settings.
#pragma once

#include <string>

#include "grabber/kavrel_state.h"
#include "grabber/parse/detail_parser.h"

namespace grabber {

// Empties the sixteen text fields of slot index of Programma_data; KanaalNr stays.
// An index outside 0..20000 throws RangeError.
void CLearProgrammaTemp(KavrelState& state, int64_t index);

// Refills CreditLijst with the single names of a credits text (at most 20).
void MaakCreditStringsVan(KavrelState& state, const std::string& credits);

// The settings the detail parser reads.
DetailSettings DetailSettingsOf(const Instellingen& settings);

}  // namespace grabber
