// The library's entry points over this process's receiver, for a caller that links the
// emulator instead of loading it. Start the receiver with TheReceiver().Init(settings) first:
// InitDevice then starts each new session with those settings instead of the environment's.
#pragma once

#include "pvrusb/entry_table.h"

namespace emulator {

const pvrusb::EntryTable& InProcessEntries();

}  // namespace emulator
