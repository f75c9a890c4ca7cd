// Operations on the programme table and the credits list, what the detail parser takes of
// the run's settings, and the programme a day keeps of a record.
#pragma once

#include <string>

#include "grabber/grab/guide_day.h"
#include "grabber/kavrel_state.h"
#include "grabber/parse/detail_parser.h"

namespace grabber {

// Empties the sixteen text fields of slot index of Programma_data; KanaalNr stays.
// An index outside 0..20000 throws RangeError.
void CLearProgrammaTemp(KavrelState& state, int64_t index);

// Refills CreditLijst with the single names of a credits text (at most 20).
void MaakCreditStringsVan(KavrelState& state, const std::string& credits);

// The programme a day keeps of record r: the fields the settings want (the details only
// outside fast mode and with DetailsWanted), each text as decoded UTF-8 text (cleaning in strict
// mode leaves texts as XML text: "&" as &Alternative), the channel's XMLTV id, the credits cut into names
// (CreditLijst) and the ratings looked up in KijkwijzerLijst (a slot outside the table throws
// RangeError), and the offset rule's text after each stamp: Timezone, or with Timezone=auto the
// Dutch offsets the grab loop found in listing order (BeginZone, EindZone), else the stamp's own.
GuideProgramme GuideProgrammeOf(KavrelState& state, const Programma_dataTp& r);

// The settings the detail parser reads.
DetailSettings DetailSettingsOf(const Instellingen& settings);

}  // namespace grabber
