// Shared pieces of the parse fuzz targets: a log sink that drops messages and a reader
// that takes setting bits and small numbers from the front of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "grabber/parse/run_log_sink.h"

namespace grabber::fuzz {

class DiscardLog : public RunLogSink {
 public:
  void SchrijfFOutLog(const std::string& message) override { last = message; }
  std::string last;
};

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The next byte, or 0 when the input is used up.
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Everything not yet taken.
  std::string Rest() {
    std::string rest(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_);
    pos_ = size_;
    return rest;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace grabber::fuzz
