// Continuing a copy that stopped halfway: which part of an existing destination a copy keeps,
// and the neighbour name under which a PC destination grows until it is complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "copier/cli/receiver_port.h"

namespace copier {

// The name a PC destination is written under until its copy is complete and checked: a
// short hidden name in the destination's folder, made from a hash of the destination's name
// (so a later run with /R finds it again) and this program's marker, ".boxferry-<16 hex
// digits>.part". It fits any file system's name limit, whatever the destination's length.
std::string PartialName(const std::string& dest_path, std::string_view separators);
// The same with a random part, for when the derived name is taken by something else:
// ".boxferry-<16 hex digits>-<8 hex digits>.part".
std::string RandomPartialName(const std::string& dest_path, std::string_view separators, uint32_t random);

// True for a name this program gives partial files, in either form: ".boxferry-", 16 hex
// digits, an optional "-" and 8 hex digits, ".part". Such files are never copied as sources.
bool IsPartialName(std::string_view name);
// True for the form with a random part, which /R never takes up again.
bool IsRandomPartialName(std::string_view name);

// The blocks compared before a copy is resumed or taken as complete: at most this many.
inline constexpr int64_t kSampledBlocks = 10;

// The start of each sampled block of length bytes in blocks of block bytes: every block when
// there are at most kSampledBlocks, else the first, the last and eight evenly spaced between.
std::vector<int64_t> SampleBlocks(int64_t length, int32_t block);

// The bytes of an existing destination that a resumed copy keeps: its size, when it is shorter
// than the source (source_size) and its sampled blocks (SampleBlocks of what it holds, block
// bytes each) equal the source's bytes at the same places; 0 otherwise, and the copy starts
// anew. Both streams are left at the returned position.
int64_t ResumePoint(CopyStream& source, CopyStream& dest, int64_t source_size, int32_t block);

// True when the destination is as long as the source (source_size, above 0) and its sampled
// blocks equal the source's. The driver checks the date and time besides.
bool AlreadyComplete(CopyStream& source, CopyStream& dest, int64_t source_size, int32_t block);

}  // namespace copier
