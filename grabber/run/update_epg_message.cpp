/*
 * Sends the UpdateEPG message to the window named in the settings and turns the messenger's result
 * into run log lines. Nothing is returned or thrown here on failure, so the log is where the
 * outcome shows.
 */
#include "grabber/run/update_epg_message.h"

namespace grabber {

platform::WindowMessageTypes UpdateEpgMessageTypes() { return {"KAVREL_UPDATE_EPG", "KAVREL_UPDATE_EPG_ACK"}; }

void SendUpdateEPGMessage(const KavrelState& state, platform::WindowMessenger& messenger, RunLogSink& log) {
  const Instellingen& s = state.Instellingen;
  const platform::NotifyResult result = messenger.SendByTitle(s.UpdateEPGMessageForm, kUpdateEpgMessage, 1, 1);
  if (result == platform::NotifyResult::Sent) {
    if (s.LogConnect) log.SchrijfFOutLog("UpdateEPG message verzonden naar: " + s.UpdateEPGMessageForm);
    return;
  }
  // A missing window library is a set-up fault, not a missing window: always said.
  if (result == platform::NotifyResult::Unavailable) log.SchrijfFOutLog("UpdateEPG message: " + messenger.Problem());
  // An unavailable messenger also gets here, so with LogFailConnect on it leaves two lines: the
  // reason, then this one.
  if (s.LogFailConnect) log.SchrijfFOutLog("UpdateEPG message is niet verzonden naar: " + s.UpdateEPGMessageForm);
}

}  // namespace grabber
