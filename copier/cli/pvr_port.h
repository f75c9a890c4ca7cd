// The receiver port of the real program: the receiver component and its file streams.
#pragma once

#include <memory>

#include "copier/cli/copy_driver.h"
#include "copier/cli/receiver_port.h"
#include "copier/pvrusbex/pvrusbex.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/message_window.h"

namespace copier {

// Creates a TPvrReceiver on the loaded (or missing) vendor library and the application's
// message loop, with the handler's methods on its events; its file streams open PC files
// through pcFiles. Exceptions raised while the component handles a window message are printed
// as a console line.
std::unique_ptr<ReceiverPort> MakePvrReceiverPort(const pvrusbex::TPvrUsb& usb, platform::MessageLoop& loop,
                                                  const platform::Clock& clock, platform::Console& console,
                                                  platform::FileSystem& pcFiles, TEventHandler& handler);

}  // namespace copier
