#include <windows.h>

#include <algorithm>
#include <exception>
#include <map>
#include <vector>

#include "platform/message_window.h"
#include "platform/timer_table.h"

// Message-only windows of the calling thread. Their handle is the real HWND, so a loaded
// library posts its messages and the system its device notifications to it as to any window. Timers follow the loop's tick source (the system tick count in the
// programs, a fake one in tests): a timer that falls due is posted as a real WM_TIMER.

namespace platform {
namespace {

constexpr char kWindowClass[] = "PlatformMessageWindow";

class Win32Loop;

class Win32Window : public MessageWindow {
 public:
  Win32Window(Win32Loop& loop, HWND hwnd, WindowProc proc) : loop_(loop), hwnd_(hwnd), proc_(std::move(proc)) {}
  ~Win32Window() override;
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  void* Handle() const override { return hwnd_; }
  bool Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) override {
    return PostMessageA(hwnd_, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)) != 0;
  }
  intptr_t Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  bool SetTimer(uint32_t id, uint32_t periodMs) override;
  bool KillTimer(uint32_t id) override;

  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  Win32Loop& loop_;
  HWND hwnd_;
  WindowProc proc_;
};

class Win32Loop : public MessageLoop {
 public:
  explicit Win32Loop(const TickSource& ticks) : timers_(ticks) { RegisterClassOnce(); }

  std::unique_ptr<MessageWindow> NewWindow(WindowProc proc) override {
    HWND hwnd = CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (hwnd == nullptr) return nullptr;
    auto window = std::make_unique<Win32Window>(*this, hwnd, std::move(proc));
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window.get()));
    return window;
  }

  void ProcessMessages() override {
    QueueDueTimers();
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      if (msg.message == WM_TIMER && IsOurs(msg.hwnd) && !timers_.Exists(msg.hwnd, static_cast<uint32_t>(msg.wParam))) {
        continue;  // the timer was stopped after this tick was queued
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      RethrowPending();
    }
    RethrowPending();
  }

  void WaitForMessage(uint32_t timeoutMs) override {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, timers_.TimeToNext(timeoutMs), QS_ALLINPUT);
  }

  bool SetTimer(HWND window, uint32_t id, uint32_t period) {
    timers_.Set(window, id, period);
    return true;
  }

  bool KillTimer(HWND window, uint32_t id) { return timers_.Kill(window, id); }

  void Forget(HWND window) { timers_.Forget(window); }

  // A C++ exception must not unwind through the system's dispatching code: the window
  // procedure keeps it here and the loop raises it again once the dispatch has returned.
  void Keep(std::exception_ptr e) {
    if (!pending_) pending_ = e;
  }
  void RethrowPending() {
    if (pending_) {
      std::exception_ptr e = pending_;
      pending_ = nullptr;
      std::rethrow_exception(e);
    }
  }

 private:
  static void RegisterClassOnce() {
    WNDCLASSA wc{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), kWindowClass, &wc)) return;
    wc.lpfnWndProc = &Win32Loop::WindowProcedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
  }

  static LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (window == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
    return window->Handle(msg, wParam, lParam);
  }

  bool IsOurs(HWND hwnd) const {
    char name[64] = {};
    return hwnd != nullptr && GetClassNameA(hwnd, name, sizeof name) > 0 && std::string(name) == kWindowClass;
  }

  // Like system timers, a timer that fell due several times still gives one message.
  void QueueDueTimers() {
    timers_.TakeDue([](HWND window, uint32_t id) { PostMessageA(window, WM_TIMER, id, 0); });
  }

  TimerTable<HWND> timers_;
  std::exception_ptr pending_;
};

Win32Window::~Win32Window() {
  loop_.Forget(hwnd_);
  SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

intptr_t Win32Window::Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  const LRESULT result = SendMessageA(hwnd_, msg, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  loop_.RethrowPending();
  return static_cast<intptr_t>(result);
}

bool Win32Window::SetTimer(uint32_t id, uint32_t periodMs) { return loop_.SetTimer(hwnd_, id, periodMs); }
bool Win32Window::KillTimer(uint32_t id) { return loop_.KillTimer(hwnd_, id); }

LRESULT Win32Window::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The system's own window housekeeping keeps its default handling.
  if (msg != kWmDeviceChange && msg != kWmCommand && msg != kWmTimer && msg < WM_USER) {
    return DefWindowProcA(hwnd_, msg, wParam, lParam);
  }
  try {
    return static_cast<LRESULT>(proc_(msg, static_cast<uintptr_t>(wParam), static_cast<intptr_t>(lParam)));
  } catch (...) {
    loop_.Keep(std::current_exception());
    return 0;
  }
}

}  // namespace

std::unique_ptr<MessageLoop> MakeMessageLoop(const TickSource& ticks) { return std::make_unique<Win32Loop>(ticks); }

}  // namespace platform
