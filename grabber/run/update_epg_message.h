// Telling another program that a new total file is there: the UpdateEPG window message
// (0x845D with both parameters 1) to the window whose title the settings name.
#pragma once

#include <cstdint>
#include <string>

#include "grabber/kavrel_state.h"
#include "grabber/run_log_sink.h"
#include "platform/window_message.h"

namespace grabber {

// WM_APP + 0x45D: the UpdateEPG message that media centres know.
constexpr uint32_t kUpdateEpgMessage = 0x845D;
// How long the grabber waits for the receiver of the UpdateEPG message to handle it.
constexpr int kUpdateEpgTimeoutMs = 5000;
// The X11 atoms the message and its acknowledgement travel under on Linux.
platform::WindowMessageTypes UpdateEpgMessageTypes();

// Sends the message to the window named UpdateEPGMessageForm and logs the outcome.
void SendUpdateEPGMessage(const KavrelState& state, platform::WindowMessenger& messenger, RunLogSink& log);

}  // namespace grabber
