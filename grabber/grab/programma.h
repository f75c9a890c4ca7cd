// Operations on the programme table and the credits list.
#pragma once

#include <string>

#include "grabber/kavrel_state.h"

namespace kavrel {

// Empties the sixteen text fields of slot index of Programma_data; KanaalNr stays.
// An index outside 0..20000 throws RangeError.
void CLearProgrammaTemp(KavrelState& state, int64_t index);

// Refills CreditLijst with the single names of a credits text (at most 20).
void MaakCreditStringsVan(KavrelState& state, const std::string& credits);

}  // namespace kavrel
