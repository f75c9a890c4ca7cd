// Tables of fixed size with checked indexes, and the table of a page's lines: what the
// parsers and the grabber's record of a run share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>

#include "common/calendar.h"

namespace grabber {

// An index outside a table's range. It ends the current day grab; the run counts the day
// as failed.
class RangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// A table of fixed size with the index range First..Last; every access is checked. Slots
// take memory only once written: a slot never written reads as its empty value, so the
// 20,001 programme slots cost what a page's rows use. Growing never moves a slot, so a
// reference to one stays valid.
template <typename T, int64_t First, int64_t Last>
class FixedTable {
 public:
  static constexpr int64_t kFirst = First;
  static constexpr int64_t kLast = Last;

  T& operator[](int64_t index) {
    const size_t at = Offset(index);
    if (at >= slots_.size()) slots_.resize(at + 1);
    return slots_[at];
  }
  const T& operator[](int64_t index) const {
    const size_t at = Offset(index);
    if (at >= slots_.size()) return Empty();
    return slots_[at];
  }

  // Every slot back to its empty value.
  void Clear() { slots_.clear(); }

 private:
  static size_t Offset(int64_t index) {
    if (index < First || index > Last) {
      throw RangeError("index " + std::to_string(index) + " outside " + std::to_string(First) +
                       ".." + std::to_string(Last));
    }
    return static_cast<size_t>(index - First);
  }
  static const T& Empty() {
    static const T empty{};
    return empty;
  }

  std::deque<T> slots_;
};

// The lines of one page, slots 1..1000.
using PageLineTable = FixedTable<std::string, 1, 1000>;

// The wanted day that switches the day window of a page split off: 27 March 1976 00:00.
inline constexpr common::LocalDateTime GeenDagFilter{1976, 3, 27, 0, 0, 0, 0};

}  // namespace grabber
