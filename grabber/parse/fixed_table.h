// Tables of fixed size with checked indexes, and the table of a page's lines: what the
// parsers and the grabber's record of a run share.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/calendar.h"

namespace kavrel {

// An index outside a table's range. It ends the current day grab; the run counts the day
// as failed.
class RangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// A table of fixed size with the index range First..Last; every access is checked.
template <typename T, int64_t First, int64_t Last>
class FixedTable {
 public:
  static constexpr int64_t kFirst = First;
  static constexpr int64_t kLast = Last;

  FixedTable() : slots_(static_cast<size_t>(Last - First + 1)) {}

  T& operator[](int64_t index) { return slots_[Offset(index)]; }
  const T& operator[](int64_t index) const { return slots_[Offset(index)]; }

  // Every slot back to its empty value.
  void Clear() {
    for (T& slot : slots_) slot = T{};
  }

 private:
  static size_t Offset(int64_t index) {
    if (index < First || index > Last) {
      throw RangeError("index " + std::to_string(index) + " outside " + std::to_string(First) +
                       ".." + std::to_string(Last));
    }
    return static_cast<size_t>(index - First);
  }

  std::vector<T> slots_;
};

// The lines of one page, slots 1..1000.
using PageLineTable = FixedTable<std::string, 1, 1000>;

// The wanted day that switches the day window of a page split off: 27 March 1976 00:00.
inline constexpr common::LocalDateTime GeenDagFilter{1976, 3, 27, 0, 0, 0, 0};

}  // namespace kavrel
