// Window messages for tests: the titles of the windows that exist, and every message sent.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/window_message.h"

namespace platform {

class FakeWindowMessenger : public WindowMessenger {
 public:
  struct Sent {
    std::string title;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
  };

  NotifyResult SendByTitle(const std::string& title, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override {
    if (!unavailable.empty()) return NotifyResult::Unavailable;
    if (title.empty() || windows.count(title) == 0) return NotifyResult::NotFound;
    sent.push_back({title, message, wParam, lParam});
    return NotifyResult::Sent;
  }

  std::string Problem() const override { return unavailable; }

  std::set<std::string> windows;  // titles of the windows on the fake desktop
  std::string unavailable;        // not empty: the window library "cannot be loaded", for this reason
  std::vector<Sent> sent;
};

}  // namespace platform
