// A console that collects everything in memory, for tests of console output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace platform {

class FakeConsole : public Console {
 public:
  explicit FakeConsole(bool terminal = false) : terminal_(terminal) {}

  void Write(std::string_view text) override { output_.append(text); }
  void Print(std::string_view text) override {
    output_.append(text);
    output_.push_back('\n');
  }
  bool IsTerminal() const override { return terminal_; }

  const std::string& Output() const { return output_; }
  // The output cut at line breaks; an unfinished last line is included.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::string current;
    for (char c : output_) {
      if (c == '\n') {
        lines.push_back(current);
        current.clear();
      } else {
        current.push_back(c);
      }
    }
    if (!current.empty()) lines.push_back(current);
    return lines;
  }
  void Clear() { output_.clear(); }

 private:
  bool terminal_;
  std::string output_;
};

}  // namespace platform
