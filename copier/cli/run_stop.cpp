/*
 * Passes text to the inner console and checks after each write; the first failure latches lost_
 * and raises the stop.
 */
#include "copier/cli/run_stop.h"

namespace copier {

void WatchedConsole::Write(std::string_view text) {
  if (lost_) return;
  inner_.Write(text);
  Check();
}

void WatchedConsole::Print(std::string_view text) {
  if (lost_) return;
  inner_.Print(text);
  Check();
}

void WatchedConsole::Check() {
  if (!failed_()) return;
  lost_ = true;
  stop_.OutputLost();
}

}  // namespace copier
