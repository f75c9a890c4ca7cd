// The check value of the packets (CRC-16/CCITT: polynomial 0x1021, start value 0xFFFF, most
// significant bit first). Every byte of file data is checked twice, once when the receiver
// builds its packet and once when the copier checks it through GetCrc16, so on processors with
// carry-less multiplication the bytes are folded 64 at a time, or 256 at a time where the
// processor multiplies four pieces in one 512-bit instruction; the table serves the rest.
#include <cstddef>
#include <cstdint>

#include "emulator/disk.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define PVRSIM_CRC_FOLD 1
#include <immintrin.h>
#endif

namespace emulator {

namespace {

// The byte-at-a-time step from any register value.
uint16_t CrcBytes(uint16_t crc, const uint8_t* data, size_t count) {
  const auto& t = pvrusb::kCrcTables[0];
  for (size_t i = 0; i < count; ++i) crc = static_cast<uint16_t>((crc << 8) ^ t[(crc >> 8) ^ data[i]]);
  return crc;
}

#ifdef PVRSIM_CRC_FOLD

// x^n modulo the polynomial (x^16 + x^12 + x^5 + 1).
constexpr uint64_t XPowMod(unsigned n) {
  uint32_t r = 1;
  for (; n > 0; --n) {
    r <<= 1;
    if ((r & 0x10000u) != 0) r ^= 0x11021u;
  }
  return r;
}

// The message is a polynomial, its first byte's top bit the highest power; the check value is
// that polynomial times x^16 modulo the generator, after the start value is added to the first
// 16 bits. A 128-bit piece H*x^64 + L moved d bits towards the end is congruent to
// H*(x^(d+64) mod G) + L*(x^d mod G): two carry-less products of at most 79 bits, added to the
// piece found there. Four pieces move side by side 512 bits a step, then fold into one, which
// moves 128 bits a step; the last piece and the bytes after it go through the table.
#define PVRSIM_FOLD_TARGET __attribute__((target("pclmul,ssse3")))

// 16 bytes as a 128-bit number, the first byte the most significant.
PVRSIM_FOLD_TARGET inline __m128i LoadPiece(const uint8_t* p) {
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// piece moved by the distance k is made for, added to onto.
PVRSIM_FOLD_TARGET inline __m128i Fold(__m128i piece, __m128i k, __m128i onto) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(piece, k, 0x00), _mm_clmulepi64_si128(piece, k, 0x11)),
                       onto);
}

// The two constants of a move by d bits: x^d mod G in the low half, x^(d+64) mod G in the high.
template <unsigned d>
PVRSIM_FOLD_TARGET inline __m128i MoveBy() {
  constexpr uint64_t low = XPowMod(d);
  constexpr uint64_t high = XPowMod(d + 64);
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

// A 32-bit Windows caller may pass a stack aligned to 4 bytes only; the 16-byte values kept on
// the stack need 16.
#if defined(__i386__)
__attribute__((force_align_arg_pointer))
#endif
PVRSIM_FOLD_TARGET uint16_t CrcFold(const uint8_t* data, size_t count) {
  const __m128i k512 = MoveBy<512>();
  const __m128i k384 = MoveBy<384>();
  const __m128i k256 = MoveBy<256>();
  const __m128i k128 = MoveBy<128>();
  // The start value 0xFFFF adds to the message's first 16 bits.
  __m128i a = _mm_xor_si128(LoadPiece(data), _mm_set_epi64x(static_cast<long long>(0xFFFF000000000000ull), 0));
  __m128i b = LoadPiece(data + 16);
  __m128i c = LoadPiece(data + 32);
  __m128i d = LoadPiece(data + 48);
  size_t at = 64;
  for (; at + 64 <= count; at += 64) {
    a = Fold(a, k512, LoadPiece(data + at));
    b = Fold(b, k512, LoadPiece(data + at + 16));
    c = Fold(c, k512, LoadPiece(data + at + 32));
    d = Fold(d, k512, LoadPiece(data + at + 48));
  }
  __m128i v = Fold(a, k384, Fold(b, k256, Fold(c, k128, d)));
  for (; at + 16 <= count; at += 16) v = Fold(v, k128, LoadPiece(data + at));
  uint8_t last[16];
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), _mm_shuffle_epi8(v, reverse));
  return CrcBytes(CrcBytes(0, last, sizeof last), data + at, count - at);
}

bool CanFold() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
}

// The same folding four pieces per register (AVX-512 with VPCLMULQDQ). Not in the Windows
// library: its compilers cannot keep 64-byte values on the stack aligned.
#if defined(__x86_64__) && !defined(_WIN32)
#define PVRSIM_CRC_FOLD_WIDE 1
#define PVRSIM_WIDE_TARGET __attribute__((target("pclmul,ssse3,avx512f,avx512bw,vpclmulqdq")))

// 64 bytes as four 128-bit numbers, each with its first byte the most significant.
PVRSIM_WIDE_TARGET inline __m512i LoadWide(const uint8_t* p) {
  // Byte i of each 16 takes byte 15 - i.
  constexpr long long high = 0x0001020304050607ll, low = 0x08090A0B0C0D0E0Fll;
  const __m512i reverse = _mm512_set_epi64(high, low, high, low, high, low, high, low);
  return _mm512_shuffle_epi8(_mm512_loadu_si512(p), reverse);
}

PVRSIM_WIDE_TARGET inline __m512i FoldWide(__m512i pieces, __m512i k, __m512i onto) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(pieces, k, 0x00), _mm512_clmulepi64_epi128(pieces, k, 0x11),
                                   onto, 0x96);  // a ^ b ^ c
}

template <unsigned d>
PVRSIM_WIDE_TARGET inline __m512i MoveWideBy() {
  constexpr auto low = static_cast<long long>(XPowMod(d));
  constexpr auto high = static_cast<long long>(XPowMod(d + 64));
  return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

// Four registers hold 256 bytes and move 2048 bits a step; they fold into one register of
// four pieces, which moves 512 bits a step; its four pieces fold into one, and the 128-bit
// steps and the table finish as in CrcFold. count is at least 256.
PVRSIM_WIDE_TARGET uint16_t CrcFoldWide(const uint8_t* data, size_t count) {
  const __m512i k2048 = MoveWideBy<2048>();
  __m512i a = _mm512_xor_si512(LoadWide(data), _mm512_set_epi64(0, 0, 0, 0, 0, 0,
                                                                 static_cast<long long>(0xFFFF000000000000ull), 0));
  __m512i b = LoadWide(data + 64);
  __m512i c = LoadWide(data + 128);
  __m512i d = LoadWide(data + 192);
  size_t at = 256;
  for (; at + 256 <= count; at += 256) {
    a = FoldWide(a, k2048, LoadWide(data + at));
    b = FoldWide(b, k2048, LoadWide(data + at + 64));
    c = FoldWide(c, k2048, LoadWide(data + at + 128));
    d = FoldWide(d, k2048, LoadWide(data + at + 192));
  }
  __m512i v = FoldWide(a, MoveWideBy<1536>(), FoldWide(b, MoveWideBy<1024>(), FoldWide(c, MoveWideBy<512>(), d)));
  const __m512i k512 = MoveWideBy<512>();
  for (; at + 64 <= count; at += 64) v = FoldWide(v, k512, LoadWide(data + at));
  // (The masked extraction: the unmasked one starts from an undefined value that GCC warns of.)
  __m128i w = Fold(_mm512_maskz_extracti32x4_epi32(0xF, v, 0), MoveBy<384>(),
                   Fold(_mm512_maskz_extracti32x4_epi32(0xF, v, 1), MoveBy<256>(),
                        Fold(_mm512_maskz_extracti32x4_epi32(0xF, v, 2), MoveBy<128>(),
                             _mm512_maskz_extracti32x4_epi32(0xF, v, 3))));
  const __m128i k128 = MoveBy<128>();
  for (; at + 16 <= count; at += 16) w = Fold(w, k128, LoadPiece(data + at));
  uint8_t last[16];
  const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last), _mm_shuffle_epi8(w, reverse));
  return CrcBytes(CrcBytes(0, last, sizeof last), data + at, count - at);
}

bool CanFoldWide() {
  __builtin_cpu_init();
  return CanFold() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("vpclmulqdq");
}
#endif

#endif

}  // namespace

uint16_t Crc16(const uint8_t* data, size_t count) {
#ifdef PVRSIM_CRC_FOLD_WIDE
  static const bool wide = CanFoldWide();
  if (wide && count >= 256) return CrcFoldWide(data, count);
#endif
#ifdef PVRSIM_CRC_FOLD
  static const bool fold = CanFold();
  if (fold && count >= 64) return CrcFold(data, count);
#endif
  return pvrusb::Crc16(data, count);
}

}  // namespace emulator
