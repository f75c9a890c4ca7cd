#include "grabber/run/update_epg_message.h"

namespace kavrel {

platform::WindowMessageTypes UpdateEpgMessageTypes() { return {"KAVREL_UPDATE_EPG", "KAVREL_UPDATE_EPG_ACK"}; }

void SendUpdateEPGMessage(const KavrelState& state, platform::WindowMessenger& messenger, RunLogSink& log) {
  const Instellingen& s = state.Instellingen;
  if (messenger.SendByTitle(s.UpdateEPGMessageForm, kUpdateEpgMessage, 1, 1) == platform::NotifyResult::Sent) {
    if (s.LogConnect) log.SchrijfFOutLog("UpdateEPG message verzonden naar: " + s.UpdateEPGMessageForm);
  } else if (s.LogFailConnect) {
    log.SchrijfFOutLog("UpdateEPG message is niet verzonden naar: " + s.UpdateEPGMessageForm);
  }
}

}  // namespace kavrel
