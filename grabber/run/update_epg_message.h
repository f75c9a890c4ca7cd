// Telling another program that a new total file is there: the UpdateEPG window message
// (0x845D with both parameters 1) to the window whose title the settings name.
#pragma once

#include <string>

#include "grabber/kavrel_state.h"
#include "grabber/run_log_sink.h"

namespace kavrel {

// Finds the receiving window by its title and delivers the message to it.
class EpgNotifier {
 public:
  virtual ~EpgNotifier() = default;
  // True when a window with that title was found and handled the message.
  virtual bool SendUpdateEpg(const std::string& windowTitle) = 0;
};

// Sends the message to the window named UpdateEPGMessageForm and logs the outcome.
void SendUpdateEPGMessage(const KavrelState& state, EpgNotifier& notifier, RunLogSink& log);

}  // namespace kavrel
