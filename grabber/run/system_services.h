// Adapters from the platform's tray, stop signal and window messages to the grabber's
// interfaces, for the real program.
#pragma once

#include <memory>
#include <utility>
#include <string>

#include "grabber/grab/grab_loop.h"
#include "grabber/run/grabber_app.h"
#include "grabber/run/update_epg_message.h"
#include "platform/stop_signal.h"
#include "platform/tray.h"

namespace kavrel {

class StopSignalRequest : public StopRequest {
 public:
  explicit StopSignalRequest(const platform::StopSignal& signal) : signal_(signal) {}
  bool Requested() const override { return signal_.Raised(); }

 private:
  const platform::StopSignal& signal_;
};

class PlatformTray : public Tray {
 public:
  explicit PlatformTray(platform::Tray& tray) : tray_(tray) {}
  void UpdateIconText(const std::string& text) override { tray_.SetTip(text); }
  void Remove() override { tray_.Remove(); }

 private:
  platform::Tray& tray_;
};

// Sends the UpdateEPG message through the platform's window messages, waiting a bounded
// time for the receiver.
std::unique_ptr<EpgNotifier> MakeSystemEpgNotifier();

}  // namespace kavrel
