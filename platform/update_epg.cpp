/*
 * Provides a WindowMessenger that forwards each SendByTitle to SendWindowMessageByTitle, adding
 * the timeout given when the messenger was made. Callers therefore choose the limit once, in
 * milliseconds, and not per message.
 */
#include "platform/update_epg.h"

namespace platform {
namespace {

class SystemWindowMessenger : public WindowMessenger {
 public:
  explicit SystemWindowMessenger(int timeoutMs) : timeoutMs_(timeoutMs) {}
  NotifyResult SendByTitle(const std::string& title, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override {
    return SendWindowMessageByTitle(title, message, wParam, lParam, timeoutMs_);
  }

 private:
  int timeoutMs_;
};

}  // namespace

std::unique_ptr<WindowMessenger> MakeSystemWindowMessenger(int timeoutMs) {
  return std::make_unique<SystemWindowMessenger>(timeoutMs);
}

}  // namespace platform
