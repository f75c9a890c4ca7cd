// The library's entry points as one table of function pointers, one slot per name of the
// list. The binding fills it by name from the loaded library; the emulator offers the same
// table over a receiver in the caller's own process; the tests' wrapper takes one table and
// gives back another.
#pragma once

#include "pvrusb/pvrusb.h"

namespace pvrusb {

struct EntryTable {
#define PVRUSB_ENTRY_SLOT(ret, name, params) Pvr##name##Fn name = nullptr;
  PVRUSB_ENTRY_POINTS(PVRUSB_ENTRY_SLOT)
#undef PVRUSB_ENTRY_SLOT
};

}  // namespace pvrusb
