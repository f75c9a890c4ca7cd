#include <windows.h>

#include <stdio.h>

#include "platform/standard_streams.h"

namespace platform {
namespace {

// A stream is closed when the process has no handle for it (a GUI program started without
// redirection, or a parent that closed it). The C stream is then pointed at NUL, so writes to it
// go nowhere instead of failing or reaching a file opened later.
bool FillWhenClosed(DWORD which, FILE* stream, const char* mode) {
  const HANDLE handle = GetStdHandle(which);
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) return false;
  // When even NUL cannot be opened the stream stays closed; it was closed either way.
  static_cast<void>(freopen("NUL", mode, stream));
  return true;
}

}  // namespace

ClosedStandardStreams OpenClosedStandardStreams() {
  ClosedStandardStreams closed;
  closed.input = FillWhenClosed(STD_INPUT_HANDLE, stdin, "r");
  closed.output = FillWhenClosed(STD_OUTPUT_HANDLE, stdout, "w");
  closed.error = FillWhenClosed(STD_ERROR_HANDLE, stderr, "w");
  return closed;
}

}  // namespace platform
