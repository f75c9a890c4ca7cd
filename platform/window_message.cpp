/*
 * Wraps SendWindowMessageByTitle in an object that keeps the message types and time limit, so a
 * caller supplies only the title and the message.
 */
#include "platform/window_message.h"

#include <utility>

namespace platform {
namespace {

class SystemWindowMessenger : public WindowMessenger {
 public:
  SystemWindowMessenger(WindowMessageTypes types, int timeoutMs) : types_(std::move(types)), timeoutMs_(timeoutMs) {}
  NotifyResult SendByTitle(const std::string& title, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override {
    return SendWindowMessageByTitle(types_, title, message, wParam, lParam, timeoutMs_, &problem_);
  }
  std::string Problem() const override { return problem_; }

 private:
  WindowMessageTypes types_;
  int timeoutMs_;
  // SendByTitle does not reset this itself, so its text has meaning only after an Unavailable
  // result.
  std::string problem_;
};

}  // namespace

std::unique_ptr<WindowMessenger> MakeSystemWindowMessenger(WindowMessageTypes types, int timeoutMs) {
  return std::make_unique<SystemWindowMessenger>(std::move(types), timeoutMs);
}

}  // namespace platform
