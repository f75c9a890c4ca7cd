// Xlib, loaded at run time: a program that sends no window message needs no X11 library, so
// a program runs on a machine without a desktop. Only the calls the window messages use.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "platform/dynlib.h"

namespace platform {

struct XlibCalls {
  decltype(&::XOpenDisplay) OpenDisplay;
  decltype(&::XCloseDisplay) CloseDisplay;
  decltype(&::XSetErrorHandler) SetErrorHandler;
  decltype(&::XGetWindowProperty) GetWindowProperty;
  decltype(&::XFree) Free;
  decltype(&::XQueryTree) QueryTree;
  decltype(&::XInternAtom) InternAtom;
  decltype(&::XCreateSimpleWindow) CreateSimpleWindow;
  decltype(&::XDestroyWindow) DestroyWindow;
  decltype(&::XSendEvent) SendEvent;
  decltype(&::XSync) Sync;
  decltype(&::XPending) Pending;
  decltype(&::XNextEvent) NextEvent;
};

// The X11 client library of the system (its run-time name, without the development link).
constexpr const char* kXlibFileName = "libX11.so.6";

struct Xlib {
  std::unique_ptr<DynamicLibrary> library;
  XlibCalls calls{};
};

// Loads the library `fileName` and looks up every call. nullptr when it cannot be loaded or
// lacks a call: `*problem` then says why, in the loader's words.
std::unique_ptr<Xlib> LoadXlib(const std::string& fileName, std::string* problem);

// The system's Xlib, loaded on first use and kept until the process ends (Xlib keeps handlers
// and state beyond any one call); later calls give the same answer.
const XlibCalls* SystemXlib(std::string* problem);

}  // namespace platform
