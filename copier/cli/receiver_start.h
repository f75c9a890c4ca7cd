// The receiver's start, shared by a copy and a listing: the receiver component is made with
// the run's event handler, its vendor library must be loaded, and the run waits until the
// receiver is connected. Each step prints its own result line and the cause behind it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "copier/cli/copy_driver.h"
#include "copier/cli/receiver_port.h"
#include "platform/stop_signal.h"

namespace copier {

// How long one wait for the receiver's messages lasts at most.
inline constexpr uint32_t kWaitSliceMs = 100;

// Why the receiver library could not be used, for the error stream: the loader's own reason
// for a library that exists but cannot be loaded, else where it was looked for.
std::string LibraryCause(const CopyEnvironment& env);

// Makes the handler of the receiver's events and the receiver component with the handler's
// methods assigned to its events. False, with both left empty, after "Initalization error."
// and the cause when the component cannot be made.
bool CreateReceiver(const CopyEnvironment& env, std::unique_ptr<TEventHandler>& handler,
                    std::unique_ptr<ReceiverPort>& receiver);

// False after "Can not find PVRUSB.DLL." and the cause when the receiver library is not loaded.
bool ReceiverLibraryLoaded(const CopyEnvironment& env, const ReceiverPort& receiver);

enum class WaitResult { kConnected, kStopped, kFailed };

// Starts device detection and handles the receiver's messages until it is connected.
// kStopped, without a message, when a stop request (stop, may be null) comes first; kFailed
// after "Internal error." and the cause when the component raises.
WaitResult WaitForReceiver(const CopyEnvironment& env, ReceiverPort& receiver, const platform::StopSignal* stop);

}  // namespace copier
