#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_message.h"

namespace platform {
namespace {

// Windows can vanish while we look at them; Xlib's default reaction to such an error ends the
// process. While a message is sent, errors are only noted here instead.
std::atomic<int> xErrors{0};
extern "C" int NoteXError(Display*, XErrorEvent*) {
  xErrors.fetch_add(1);
  return 0;
}

class ErrorTrap {
 public:
  ErrorTrap() : previous_(XSetErrorHandler(&NoteXError)) {}
  ~ErrorTrap() { XSetErrorHandler(previous_); }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  XErrorHandler previous_;
};

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

// The raw bytes of a text property, or nothing when the window has none.
std::optional<std::string> TextProperty(Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) != Success) {
    return std::nullopt;
  }
  std::optional<std::string> text;
  if (type != None && format == 8 && data != nullptr) text = std::string(reinterpret_cast<char*>(data), count);
  if (data != nullptr) XFree(data);
  return text;
}

bool HasProperty(Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool ok = XGetWindowProperty(d, w, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                                     &data) == Success;
  if (data != nullptr) XFree(data);
  return ok && type != None;
}

std::vector<Window> Children(Display* d, Window w) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> result;
  if (XQueryTree(d, w, &root, &parent, &children, &count) != 0 && children != nullptr) {
    result.assign(children, children + count);
  }
  if (children != nullptr) XFree(children);
  return result;
}

class TitleSearch {
 public:
  TitleSearch(Display* d, const std::string& title)
      : d_(d),
        title_(title),
        wmName_(XInternAtom(d, "WM_NAME", False)),
        netWmName_(XInternAtom(d, "_NET_WM_NAME", False)),
        wmState_(XInternAtom(d, "WM_STATE", False)) {}

  // The first top-level window from the top of the stacking order. With a window manager
  // the top-level windows are its frames, and the titled window is the client inside a frame
  // (the one with WM_STATE), so the frame's subtree is searched for it.
  std::optional<Window> Find() {
    const std::vector<Window> top = Children(d_, DefaultRootWindow(d_));
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
      if (Matches(*it)) return *it;
      if (HasProperty(d_, *it, wmState_)) continue;
      if (auto client = FindClient(*it)) return client;
    }
    return std::nullopt;
  }

 private:
  bool Matches(Window w) {
    for (Atom property : {netWmName_, wmName_}) {
      if (TextProperty(d_, w, property) == title_) return true;
    }
    return false;
  }

  std::optional<Window> FindClient(Window frame) {
    std::deque<std::pair<Window, int>> queue{{frame, 0}};
    while (!queue.empty()) {
      auto [w, depth] = queue.front();
      queue.pop_front();
      if (depth > 0 && HasProperty(d_, w, wmState_)) {
        if (Matches(w)) return w;
        continue;
      }
      if (depth < 3) {
        for (Window child : Children(d_, w)) queue.push_back({child, depth + 1});
      }
    }
    return std::nullopt;
  }

  Display* d_;
  const std::string& title_;
  Atom wmName_, netWmName_, wmState_;
};

}  // namespace

NotifyResult SendWindowMessageByTitle(const WindowMessageTypes& types, const std::string& title, uint32_t message,
                                      uintptr_t wParam, intptr_t lParam, int timeoutMs) {
  if (title.empty()) return NotifyResult::NotFound;
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return NotifyResult::NotFound;
  Display* d = display.get();
  ErrorTrap trap;

  const std::optional<Window> target = TitleSearch(d, title).Find();
  if (!target) return NotifyResult::NotFound;

  const Atom messageType = XInternAtom(d, types.message.c_str(), False);
  const Atom ackType = XInternAtom(d, types.acknowledgement.c_str(), False);
  const Window sender = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = *target;
  event.xclient.message_type = messageType;
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(message);
  event.xclient.data.l[1] = static_cast<long>(wParam);
  event.xclient.data.l[2] = static_cast<long>(lParam);
  event.xclient.data.l[3] = static_cast<long>(sender);
  const int errorsBefore = xErrors.load();
  XSendEvent(d, *target, False, NoEventMask, &event);
  XSync(d, False);
  if (xErrors.load() != errorsBefore) {  // the window went away before the message arrived
    XDestroyWindow(d, sender);
    return NotifyResult::NotFound;
  }

  // The recipient handles the message when it acknowledges; wait for that, but not forever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool acknowledged = false;
  while (!acknowledged) {
    while (!acknowledged && XPending(d) > 0) {
      XEvent reply;
      XNextEvent(d, &reply);
      acknowledged = reply.type == ClientMessage && reply.xclient.window == sender &&
                     reply.xclient.message_type == ackType;
    }
    if (acknowledged) break;
    // Rounded up, so the wait never ends a fraction of a millisecond early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
  XDestroyWindow(d, sender);
  XSync(d, False);
  return NotifyResult::Sent;
}

}  // namespace platform
