// The system's own text of a Windows error code, for messages that name the cause.
#pragma once

#include <windows.h>

#include <string>

namespace platform::win32 {

// The text the system (or, when given, the module's message table first) has for code,
// without the line end it carries; empty when there is none.
std::string SystemMessageText(DWORD code, HMODULE module = nullptr);

}  // namespace platform::win32
