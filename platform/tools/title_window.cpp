// A stand-in for a program that waits for a window message: it shows a top-level window with
// the given title, prints "ready <window id>" once the window exists, then one line
// "message 0x845D wparam 1 lparam 1" per ClientMessage of type --message-type it gets,
// acknowledging each to the sender with a ClientMessage of type --ack-type. It ends after
// --count messages (status 0) or at --timeout-ms (status 1).
//
//   title_window --title TITLE --message-type ATOM --ack-type ATOM [--count N] [--timeout-ms MS] [--no-ack]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  std::string title, messageAtom, ackAtom;
  int count = 1;
  long timeoutMs = 10000;
  bool acknowledge = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--title" && i + 1 < argc) title = argv[++i];
    else if (arg == "--message-type" && i + 1 < argc) messageAtom = argv[++i];
    else if (arg == "--ack-type" && i + 1 < argc) ackAtom = argv[++i];
    else if (arg == "--count" && i + 1 < argc) count = std::atoi(argv[++i]);
    else if (arg == "--timeout-ms" && i + 1 < argc) timeoutMs = std::atol(argv[++i]);
    else if (arg == "--no-ack") acknowledge = false;
    else {
      messageAtom.clear();
      break;
    }
  }
  if (messageAtom.empty() || ackAtom.empty()) {
    std::fprintf(stderr,
                 "usage: title_window --title TITLE --message-type ATOM --ack-type ATOM [--count N] "
                 "[--timeout-ms MS] [--no-ack]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "title_window: cannot open the display\n");
    return 2;
  }
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 50, 0, 0, 0);
  // The title bytes go into both name properties as they are.
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
  XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes, static_cast<int>(title.size()));
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                  PropModeReplace, bytes, static_cast<int>(title.size()));
  XMapWindow(d, w);
  const Atom messageType = XInternAtom(d, messageAtom.c_str(), False);
  const Atom ackType = XInternAtom(d, ackAtom.c_str(), False);
  XSync(d, False);
  std::printf("ready 0x%lx\n", static_cast<unsigned long>(w));
  std::fflush(stdout);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int received = 0;
  while (received < count) {
    while (received < count && XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != ClientMessage || e.xclient.message_type != messageType) continue;
      std::printf("message 0x%lX wparam %ld lparam %ld\n", static_cast<unsigned long>(e.xclient.data.l[0]),
                  e.xclient.data.l[1], e.xclient.data.l[2]);
      std::fflush(stdout);
      ++received;
      if (acknowledge) {
        XEvent ack{};
        ack.xclient.type = ClientMessage;
        ack.xclient.window = static_cast<Window>(e.xclient.data.l[3]);
        ack.xclient.message_type = ackType;
        ack.xclient.format = 32;
        ack.xclient.data.l[0] = e.xclient.data.l[0];
        XSendEvent(d, ack.xclient.window, False, NoEventMask, &ack);
        XFlush(d);
      }
    }
    if (received >= count) break;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      std::printf("timeout\n");
      XCloseDisplay(d);
      return 1;
    }
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
  XSync(d, False);
  XCloseDisplay(d);
  return 0;
}
