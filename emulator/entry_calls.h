// The parts of the library's entry points that hold no session: a raw packet taken apart
// for UsbWrite, the MJD conversions of ExtractMjd and MakeMjd, and the start offset of the
// transfer entry points. The C entry points and the receiver component's in-process test
// table both call these, so the two give the same answers.
#pragma once

#include <cstdint>

#include "pvrusb/packet.h"

namespace emulator {

// A whole packet as UsbWrite gets it: its declared length (header included) when the length
// fits the bytes given and the check value is right, with the command and the command's data;
// 0 otherwise.
int32_t UnframePacket(const void* data, int32_t length, pvrusb::ByteOrder order, uint32_t& command,
                      const uint8_t*& commandData, int32_t& commandLength);

// ExtractMjd: the date of a day number, each part written where a place is given; always 1.
int32_t ExtractMjd(int32_t mjd, uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* weekday);
// MakeMjd: the day number of a date, 0 for a month or day out of range.
int32_t MakeMjd(int32_t year, int32_t month, int32_t day);

// The 64-bit start offset the *Posi transfer entry points pass in two halves.
inline uint64_t JoinOffset(uint32_t high, uint32_t low) { return (static_cast<uint64_t>(high) << 32) | low; }

}  // namespace emulator
