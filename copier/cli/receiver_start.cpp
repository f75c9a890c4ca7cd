/*
 * Brings a run to a connected receiver, in this order: CreateReceiver makes the handler and the
 * port, ReceiverLibraryLoaded checks that port's library, and WaitForReceiver pumps its messages.
 * Result lines go to env.console, causes to env.errors. The port's events call the handler, so the
 * handler has to outlive the port.
 */
#include "copier/cli/receiver_start.h"

#include <exception>
#include <stdexcept>

#include "copier/cli/messages.h"

namespace copier {

std::string LibraryCause(const CopyEnvironment& env) {
  if (!env.libraryError.empty()) {
    return CauseLine("the receiver library " + env.libraryFile + " could not be loaded: " + env.libraryError);
  }
  return CauseLine("the receiver library " + env.libraryFile +
                   " was not found beside the program or on the library path.");
}

bool CreateReceiver(const CopyEnvironment& env, std::unique_ptr<TEventHandler>& handler,
                    std::unique_ptr<ReceiverPort>& receiver) {
  try {
    handler = std::make_unique<TEventHandler>(*env.console);
    receiver = env.makeReceiver(*handler);
    if (!receiver) throw std::runtime_error("no receiver");
  } catch (const std::exception& e) {
    // The port goes first, since its events are bound to the handler.
    receiver.reset();
    handler.reset();
    env.console->Print("Initalization error.");
    PrintCause(env.errors, e.what());
    return false;
  }
  return true;
}

bool ReceiverLibraryLoaded(const CopyEnvironment& env, const ReceiverPort& receiver) {
  if (receiver.DllLoaded()) return true;
  env.console->Print("Can not find PVRUSB.DLL.");
  if (env.errors == nullptr || env.libraryFile.empty()) return false;
  env.errors->Print(LibraryCause(env));
  // The install hint is for a library that was not found; one that failed to load has libraryError
  // set.
  if (env.libraryError.empty() && !env.librarySearchPlaces.empty()) {
    env.errors->Print(CauseLine("install the receiver maker's " + env.libraryFile + " beside the program (" +
                                env.programFolder + ") or " + env.librarySearchPlaces + "."));
  }
  return false;
}

WaitResult WaitForReceiver(const CopyEnvironment& env, ReceiverPort& receiver, const platform::StopSignal* stop) {
  try {
    receiver.StartDeviceNotification();
    while (!receiver.Connected()) {
      if (stop != nullptr && stop->Raised()) return WaitResult::kStopped;
      receiver.ProcessMessages();
      // Asked again because ProcessMessages may just have handled the arrival, and the run could
      // then sleep up to 100 ms for nothing.
      if (!receiver.Connected()) receiver.WaitForMessage(kWaitSliceMs);
    }
  } catch (const std::exception& e) {
    env.console->Print("Internal error.");
    PrintCause(env.errors, e.what());
    return WaitResult::kFailed;
  }
  return WaitResult::kConnected;
}

}  // namespace copier
