// Continuing a copy that stopped halfway: which part of an existing destination a copy keeps,
// and the neighbour name under which a PC destination grows until it is complete.
#pragma once

#include <cstdint>
#include <string>

#include "copier/cli/receiver_port.h"

namespace copier {

// The name a PC destination is written under until its copy is complete and checked.
std::string PartialName(const std::string& dest_path);

// The bytes of an existing destination that a resumed copy keeps: its size, when it is shorter
// than the source (source_size) and its last block (up to block bytes) equals the source's
// bytes at the same place; 0 otherwise, and the copy starts anew. Both streams are left at
// the returned position.
int64_t ResumePoint(CopyStream& source, CopyStream& dest, int64_t source_size, int32_t block);

}  // namespace copier
