// The receiver's command and reply packets: header, command codes, the directory entry and
// the sizes both sides rely on. Multi-byte fields are read and written only through the
// library's Get/Put functions (the receiver's byte order; see wire.h for the helpers).
#pragma once

#include <cstdint>

namespace pvrusb {

// Packet header: 16-bit length of the whole packet, 16-bit check value over the bytes from
// byte 4 on, 32-bit command code; the data follows.
inline constexpr int32_t kPacketHeaderSize = 8;

// Command codes.
inline constexpr int32_t kCmdFail = 0x0001;
inline constexpr int32_t kCmdSuccess = 0x0002;
inline constexpr int32_t kCmdCancel = 0x0003;
inline constexpr int32_t kCmdTurbo = 0x0102;
inline constexpr int32_t kCmdHddDir = 0x1002;
inline constexpr int32_t kCmdHddDirPart = 0x1003;
inline constexpr int32_t kCmdHddDirEnd = 0x1004;
inline constexpr int32_t kCmdHddDelete = 0x1005;
inline constexpr int32_t kCmdHddFileSend = 0x1008;
inline constexpr int32_t kCmdHddFileHeader = 0x1009;
inline constexpr int32_t kCmdHddFileData = 0x100A;
inline constexpr int32_t kCmdHddFileEnd = 0x100B;

// Directory entry, in listings (kCmdHddDirPart) and as the header of a transfer
// (kCmdHddFileHeader): 16-bit Modified Julian Day, hour, minute, second, type, 64-bit size,
// the zero-terminated name, and a 32-bit attribute word whose top 8 bits are the entry's
// attribute bits (kAttr*).
inline constexpr int32_t kEntrySize = 114;
inline constexpr int32_t kEntryMjdOffset = 0;
inline constexpr int32_t kEntryHourOffset = 2;
inline constexpr int32_t kEntryMinuteOffset = 3;
inline constexpr int32_t kEntrySecondOffset = 4;
inline constexpr int32_t kEntryTypeOffset = 5;
inline constexpr int32_t kEntrySizeOffset = 6;
inline constexpr int32_t kEntryNameOffset = 14;
inline constexpr int32_t kEntryNameMax = 94;  // the longest name taken (bytes 14-107)
inline constexpr int32_t kEntryNameEnd = 109;  // always 0 in a header the copier sends
inline constexpr int32_t kEntryAttrOffset = 110;
inline constexpr int32_t kEntryAttrShift = 24;
inline constexpr uint8_t kEntryTypeDirectory = 1;
inline constexpr uint8_t kEntryTypeFile = 2;
// The attribute bits of an entry (the PC's file attribute bits).
inline constexpr uint32_t kAttrReadOnly = 1;
inline constexpr uint32_t kAttrHidden = 2;
inline constexpr uint32_t kAttrSysFile = 4;
inline constexpr uint32_t kAttrVolumeId = 8;
inline constexpr uint32_t kAttrDirectory = 16;
inline constexpr uint32_t kAttrArchive = 32;

// Transfer request (kCmdHddFileSend): direction byte, 16-bit path length + 1, the path with
// its zero, then the 64-bit start offset.
inline constexpr uint8_t kDirectionToPc = 1;
inline constexpr uint8_t kDirectionToReceiver = 0;

// Reply sizes: the most one read takes (and the largest packet), the limit of the short
// replies (turbo, delete), the copier's receive buffer, and the largest data block of a write.
inline constexpr int32_t kReplyLimit = 65535;
inline constexpr int32_t kShortReplyLimit = 16;
inline constexpr int32_t kReceiveBufferSize = 69631;
inline constexpr int32_t kWriteBlockSize = 0xFE00;

}  // namespace pvrusb
