// A stand-in for a media centre that waits for the UpdateEPG message (Windows): it creates a
// top-level window with the given title, prints "ready <window handle>" once the window
// exists, then one line "message 0x845D wparam 1 lparam 1" per UpdateEPG message it gets.
// It ends after --count messages (status 0) or at --timeout-ms (status 1).
//
//   epg_test_window --title TITLE [--count N] [--timeout-ms MS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr UINT kUpdateEpg = 0x845D;
int received = 0;
int wanted = 1;

LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kUpdateEpg) {
    std::printf("message 0x%X wparam %llu lparam %lld\n", msg, static_cast<unsigned long long>(wParam),
                static_cast<long long>(lParam));
    std::fflush(stdout);
    if (++received >= wanted) PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  std::string title;
  long timeoutMs = 10000;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--title" && i + 1 < argc) {
      title = argv[++i];
    } else if (arg == "--count" && i + 1 < argc) {
      wanted = std::atoi(argv[++i]);
    } else if (arg == "--timeout-ms" && i + 1 < argc) {
      timeoutMs = std::atol(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: epg_test_window --title TITLE [--count N] [--timeout-ms MS]\n");
      return 2;
    }
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = &WindowProcedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KavrelEpgTestWindow";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, wc.hInstance, nullptr);
  if (window == nullptr) {
    std::fprintf(stderr, "epg_test_window: no window (error %lu)\n", GetLastError());
    return 2;
  }
  std::printf("ready %p\n", static_cast<void*>(window));
  std::fflush(stdout);
  SetTimer(window, 1, static_cast<UINT>(timeoutMs), nullptr);
  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    if (msg.message == WM_TIMER && msg.hwnd == window) return 1;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return received >= wanted ? 0 : 1;
}
