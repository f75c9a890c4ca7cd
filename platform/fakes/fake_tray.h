// A tray for tests: remembers every tip text as it was given and whether it was removed.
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
  void Remove() override { removed = true; }

  // What the tip shows now (empty before the first tip).
  std::string Shown() const { return tips.empty() ? std::string() : TrayTipText(tips.back()); }

  std::vector<std::string> tips;
  bool removed = false;
};

}  // namespace platform
