#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/window_message.h"
#include "platform/xlib-posix.h"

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
  explicit ErrorTrap(const XlibCalls& x) : x_(x), previous_(x.SetErrorHandler(&NoteXError)) {}
  ~ErrorTrap() { x_.SetErrorHandler(previous_); }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

 private:
  const XlibCalls& x_;
  XErrorHandler previous_;
};

struct DisplayCloser {
  const XlibCalls* x;
  void operator()(Display* d) const { x->CloseDisplay(d); }
};

// The raw bytes of a text property, or nothing when the window has none.
std::optional<std::string> TextProperty(const XlibCalls& x, Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (x.GetWindowProperty(d, w, property, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) != Success) {
    return std::nullopt;
  }
  std::optional<std::string> text;
  if (type != None && format == 8 && data != nullptr) text = std::string(reinterpret_cast<char*>(data), count);
  if (data != nullptr) x.Free(data);
  return text;
}

bool HasProperty(const XlibCalls& x, Display* d, Window w, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool ok = x.GetWindowProperty(d, w, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                                     &data) == Success;
  if (data != nullptr) x.Free(data);
  return ok && type != None;
}

std::vector<Window> Children(const XlibCalls& x, Display* d, Window w) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> result;
  if (x.QueryTree(d, w, &root, &parent, &children, &count) != 0 && children != nullptr) {
    result.assign(children, children + count);
  }
  if (children != nullptr) x.Free(children);
  return result;
}

class TitleSearch {
 public:
  TitleSearch(const XlibCalls& x, Display* d, const std::string& title)
      : x_(x),
        d_(d),
        title_(title),
        wmName_(x.InternAtom(d, "WM_NAME", False)),
        netWmName_(x.InternAtom(d, "_NET_WM_NAME", False)),
        wmState_(x.InternAtom(d, "WM_STATE", False)) {}

  // The first top-level window from the top of the stacking order. With a window manager
  // the top-level windows are its frames, and the titled window is the client inside a frame
  // (the one with WM_STATE), so the frame's subtree is searched for it.
  std::optional<Window> Find() {
    const std::vector<Window> top = Children(x_, d_, DefaultRootWindow(d_));
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
      if (Matches(*it)) return *it;
      if (HasProperty(x_, d_, *it, wmState_)) continue;
      if (auto client = FindClient(*it)) return client;
    }
    return std::nullopt;
  }

 private:
  bool Matches(Window w) {
    for (Atom property : {netWmName_, wmName_}) {
      if (TextProperty(x_, d_, w, property) == title_) return true;
    }
    return false;
  }

  std::optional<Window> FindClient(Window frame) {
    std::deque<std::pair<Window, int>> queue{{frame, 0}};
    while (!queue.empty()) {
      auto [w, depth] = queue.front();
      queue.pop_front();
      if (depth > 0 && HasProperty(x_, d_, w, wmState_)) {
        if (Matches(w)) return w;
        continue;
      }
      if (depth < 3) {
        for (Window child : Children(x_, d_, w)) queue.push_back({child, depth + 1});
      }
    }
    return std::nullopt;
  }

  const XlibCalls& x_;
  Display* d_;
  const std::string& title_;
  Atom wmName_, netWmName_, wmState_;
};

}  // namespace

NotifyResult SendWindowMessageByTitle(const WindowMessageTypes& types, const std::string& title, uint32_t message,
                                      uintptr_t wParam, intptr_t lParam, int timeoutMs, std::string* problem) {
  if (title.empty()) return NotifyResult::NotFound;
  const XlibCalls* xlib = SystemXlib(problem);
  if (xlib == nullptr) return NotifyResult::Unavailable;
  const XlibCalls& x = *xlib;
  std::unique_ptr<Display, DisplayCloser> display(x.OpenDisplay(nullptr), DisplayCloser{&x});
  if (!display) return NotifyResult::NotFound;
  Display* d = display.get();
  ErrorTrap trap(x);

  const std::optional<Window> target = TitleSearch(x, d, title).Find();
  if (!target) return NotifyResult::NotFound;

  const Atom messageType = x.InternAtom(d, types.message.c_str(), False);
  const Atom ackType = x.InternAtom(d, types.acknowledgement.c_str(), False);
  const Window sender = x.CreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);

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
  x.SendEvent(d, *target, False, NoEventMask, &event);
  x.Sync(d, False);
  if (xErrors.load() != errorsBefore) {  // the window went away before the message arrived
    x.DestroyWindow(d, sender);
    return NotifyResult::NotFound;
  }

  // The recipient handles the message when it acknowledges; wait for that, but not forever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool acknowledged = false;
  while (!acknowledged) {
    while (!acknowledged && x.Pending(d) > 0) {
      XEvent reply;
      x.NextEvent(d, &reply);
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
  x.DestroyWindow(d, sender);
  x.Sync(d, False);
  return NotifyResult::Sent;
}

}  // namespace platform
