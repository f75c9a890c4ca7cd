/*
 * Opens the X11 library by file name and fills a table of function pointers from it, all or
 * nothing: one absent symbol rejects the whole library. SystemXlib does this once per process and
 * hands out the shared table.
 */
#include "platform/xlib-posix.h"

#include <memory>
#include <mutex>

#include "platform/dynlib.h"

namespace platform {
namespace {

template <typename Call>
bool Find(const DynamicLibrary& library, const char* name, Call* call, std::string* problem) {
  *call = reinterpret_cast<Call>(library.Symbol(name));
  // Writes through problem unchecked, so LoadXlib passes its own string and copies it out only if
  // its caller wants it.
  if (*call == nullptr) *problem = std::string("the X11 library lacks ") + name;
  return *call != nullptr;
}

}  // namespace

std::unique_ptr<Xlib> LoadXlib(const std::string& fileName, std::string* problem) {
  std::string why;
  auto loaded = std::make_unique<Xlib>();
  loaded->library = LoadDynamicLibrary(fileName);
  if (!loaded->library) {
    // The loader's words for a file that exists but cannot be loaded; otherwise where we looked.
    const std::string text = LastDynamicLibraryError();
    if (problem != nullptr) {
      *problem = "cannot load " + fileName + ": " +
                 (text.empty() ? "not found beside the program or on the library search path" : text);
    }
    return nullptr;
  }
  const DynamicLibrary& lib = *loaded->library;
  XlibCalls& c = loaded->calls;
  // The && chain stops at the first missing symbol, so that is the one reported: libc.so.6 fails
  // at XOpenDisplay.
  const bool complete =
      Find(lib, "XOpenDisplay", &c.OpenDisplay, &why) && Find(lib, "XCloseDisplay", &c.CloseDisplay, &why) &&
      Find(lib, "XSetErrorHandler", &c.SetErrorHandler, &why) &&
      Find(lib, "XGetWindowProperty", &c.GetWindowProperty, &why) && Find(lib, "XFree", &c.Free, &why) &&
      Find(lib, "XQueryTree", &c.QueryTree, &why) && Find(lib, "XInternAtom", &c.InternAtom, &why) &&
      Find(lib, "XCreateSimpleWindow", &c.CreateSimpleWindow, &why) &&
      Find(lib, "XDestroyWindow", &c.DestroyWindow, &why) && Find(lib, "XSendEvent", &c.SendEvent, &why) &&
      Find(lib, "XSync", &c.Sync, &why) && Find(lib, "XPending", &c.Pending, &why) &&
      Find(lib, "XNextEvent", &c.NextEvent, &why);
  if (!complete) {
    if (problem != nullptr) *problem = why + " (" + fileName + ")";
    return nullptr;
  }
  return loaded;
}

const XlibCalls* SystemXlib(std::string* problem) {
  static std::once_flag once;
  static const Xlib* xlib = nullptr;
  static std::string why;
  // A failure is remembered too: later calls return nullptr with the same reason and do not try
  // again. release() gives up ownership, so no destructor unloads the library at exit.
  std::call_once(once, [] { xlib = LoadXlib(kXlibFileName, &why).release(); });
  if (xlib == nullptr && problem != nullptr) *problem = why;
  return xlib != nullptr ? &xlib->calls : nullptr;
}

}  // namespace platform
