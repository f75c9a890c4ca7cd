// A tray for tests: remembers every tip text and status line as it was given and how often
// it was removed.
#pragma once

#include <string>
#include <vector>

#include "platform/tray.h"

namespace platform {

class FakeTray : public Tray {
 public:
  void SetTip(const std::string& text) override {
    if (!removed) tips.push_back(text);
  }
  // The tip goes into tips as SetTip's; the status line into statusLines.
  void SetProgress(const std::string& text, const std::string& statusLine) override {
    if (removed) return;
    tips.push_back(text);
    statusLines.push_back(statusLine);
  }
  void Remove() override { ++removed; }

  // What the tip shows now (empty before the first tip).
  std::string Shown() const { return tips.empty() ? std::string() : TrayTipText(tips.back()); }

  std::vector<std::string> tips;
  std::vector<std::string> statusLines;
  int removed = 0;
};

}  // namespace platform
