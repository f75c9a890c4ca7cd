#include "grabber/run/update_epg_message.h"

namespace kavrel {

void SendUpdateEPGMessage(const KavrelState& state, EpgNotifier& notifier, RunLogSink& log) {
  const Instellingen& s = state.Instellingen;
  if (notifier.SendUpdateEpg(s.UpdateEPGMessageForm)) {
    if (s.LogConnect) log.SchrijfFOutLog("UpdateEPG message verzonden naar: " + s.UpdateEPGMessageForm);
  } else if (s.LogFailConnect) {
    log.SchrijfFOutLog("UpdateEPG message is niet verzonden naar: " + s.UpdateEPGMessageForm);
  }
}

}  // namespace kavrel
