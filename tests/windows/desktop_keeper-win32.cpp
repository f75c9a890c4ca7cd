// Keeps Wine's desktop up for a test run (Windows build, used by wintest in this folder).
//
// Wine closes a desktop about a second after the last program on it has ended, and a program
// that starts just then can find no desktop to make its windows on (CreateWindow fails with
// "no driver could be loaded"). The test programs start one after another, so now and then one
// would start in that second. This program stays on the desktop for the whole run: it makes a
// message-only window, writes "ready" to the file given, and then only answers messages until
// the Wine server ends it.
//
//   desktop_keeper READY_FILE
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: desktop_keeper READY_FILE\n");
    return 2;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = &DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "KavrelDesktopKeeper";
  RegisterClassA(&wc);
  // The keeper itself may start in the second the desktop closes: it tries again.
  HWND window = nullptr;
  for (int attempt = 0; attempt < 100 && window == nullptr; ++attempt) {
    window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    if (window == nullptr) Sleep(200);
  }
  if (window == nullptr) {
    std::fprintf(stderr, "desktop_keeper: no window (error %lu)\n", GetLastError());
    return 1;
  }
  FILE* ready = std::fopen(argv[1], "w");
  if (ready == nullptr) return 1;
  std::fputs("ready\n", ready);
  std::fclose(ready);
  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
