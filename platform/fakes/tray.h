// A tray for tests: remembers every tip text as it was given and how often it was removed.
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
  void Remove() override { ++removed; }

  // What the tip shows now (empty before the first tip).
  std::string Shown() const { return tips.empty() ? std::string() : TrayTipText(tips.back()); }

  std::vector<std::string> tips;
  int removed = 0;
};

}  // namespace platform
