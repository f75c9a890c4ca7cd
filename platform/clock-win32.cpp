#include <windows.h>

#include <cmath>

#include "platform/clock.h"
#include "platform/date_time-win32.h"

namespace platform {
namespace {

class SystemClock : public Clock {
 public:
  explicit SystemClock(bool utc) : utc_(utc) {}
  common::LocalDateTime Now() const override {
    SYSTEMTIME st{};
    if (utc_) {
      GetSystemTime(&st);
    } else {
      GetLocalTime(&st);
    }
    common::LocalDateTime t = win32::DateTimeOf(st);
    t.millisecond = st.wMilliseconds;
    return t;
  }

 private:
  bool utc_;
};

// Handles the window messages of the calling thread while it waits, as a program with a
// window must: the grabber's tray icon answers its menu during the start delay and the pauses
// of the run. A zero pause still handles what is waiting.
class SystemPauser : public Pauser {
 public:
  explicit SystemPauser(double scale) : scale_(scale < 0 ? 0 : scale) {}
  void Pause(int milliseconds) override {
    const double ms = milliseconds * scale_;
    const ULONGLONG deadline = GetTickCount64() + (ms > 0 ? static_cast<ULONGLONG>(std::ceil(ms)) : 0);
    for (;;) {
      MSG msg{};
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(msg.wParam));  // left for the program's own loop
          return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) return;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
  }

 private:
  double scale_;
};

// The system tick count: milliseconds since start, wrapping after 49.7 days like the
// copier's elapsed-time arithmetic expects.
class SystemTicks : public TickSource {
 public:
  uint32_t Ticks() const override { return static_cast<uint32_t>(GetTickCount()); }
};

}  // namespace

std::unique_ptr<Clock> MakeSystemClock() { return std::make_unique<SystemClock>(false); }
std::unique_ptr<Clock> MakeSystemUtcClock() { return std::make_unique<SystemClock>(true); }
std::unique_ptr<Pauser> MakeSystemPauser(double scale) { return std::make_unique<SystemPauser>(scale); }
std::unique_ptr<TickSource> MakeSystemTicks() { return std::make_unique<SystemTicks>(); }

}  // namespace platform
