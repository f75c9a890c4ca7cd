#include "grabber/run/system_services.h"

#include "platform/update_epg.h"

namespace kavrel {
namespace {

// How long the grabber waits for the receiver of the UpdateEPG message to handle it.
constexpr int kUpdateEpgTimeoutMs = 5000;

class WindowMessageNotifier : public EpgNotifier {
 public:
  explicit WindowMessageNotifier(std::unique_ptr<platform::WindowMessenger> messenger)
      : messenger_(std::move(messenger)) {}
  bool SendUpdateEpg(const std::string& windowTitle) override {
    return messenger_->SendByTitle(windowTitle, platform::kUpdateEpgMessage, 1, 1) == platform::NotifyResult::Sent;
  }

 private:
  std::unique_ptr<platform::WindowMessenger> messenger_;
};

}  // namespace

std::unique_ptr<EpgNotifier> MakeSystemEpgNotifier() {
  return std::make_unique<WindowMessageNotifier>(platform::MakeSystemWindowMessenger(kUpdateEpgTimeoutMs));
}

}  // namespace kavrel
