// Looks at the grabber from outside, as a user would, and prints what it finds:
//   form <handle>        the grabber's hidden form window ("Kavrel to xml", class TForm1)
//   visible <0|1>        whether that form is shown (it never should be)
//   icon <0|1>           whether the notification area knows the form's icon with id 100
//   menu <0|1>           after a right click on the icon (the tray callback 0x0401 with
//                        WM_RBUTTONDOWN, only with --menu), whether the grabber opened a
//                        popup menu ("#32768") on its own thread
// With --exit it then chooses "Exit" (the menu's command to the form).
// It waits up to --wait-ms for the form to appear. Status 0 when the form was found.
//
//   tray_probe [--wait-ms MS] [--menu] [--close-menu] [--exit]
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct MenuSearch {
  DWORD thread = 0;
  HWND found = nullptr;
};

BOOL CALLBACK FindMenuWindow(HWND hwnd, LPARAM data) {
  auto* search = reinterpret_cast<MenuSearch*>(data);
  char name[16] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (std::string(name) == "#32768" && IsWindowVisible(hwnd) &&
      GetWindowThreadProcessId(hwnd, nullptr) == search->thread) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  long waitMs = 10000;
  bool menu = false;
  bool closeMenu = false;
  bool exitGrabber = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--wait-ms" && i + 1 < argc) {
      waitMs = std::atol(argv[++i]);
    } else if (arg == "--menu") {
      menu = true;
    } else if (arg == "--close-menu") {
      closeMenu = true;
    } else if (arg == "--exit") {
      exitGrabber = true;
    } else {
      std::fprintf(stderr, "usage: tray_probe [--wait-ms MS] [--menu] [--close-menu] [--exit]\n");
      return 2;
    }
  }
  HWND form = nullptr;
  for (long waited = 0; form == nullptr && waited <= waitMs; waited += 50) {
    form = FindWindowA("TForm1", "Kavrel to xml");
    if (form == nullptr) Sleep(50);
  }
  if (form == nullptr) {
    std::printf("form none\n");
    return 1;
  }
  std::printf("form %p\n", static_cast<void*>(form));
  std::printf("visible %d\n", IsWindowVisible(form) ? 1 : 0);

  // A modification that changes nothing succeeds only for an icon the shell knows.
  NOTIFYICONDATAA probe{};
  probe.cbSize = NOTIFYICONDATAA_V1_SIZE;
  probe.hWnd = form;
  probe.uID = 100;
  probe.uFlags = 0;
  // The form exists a moment before its icon is added, and a freshly started shell takes a
  // while to take icons: ask again until the same wait has passed.
  bool icon = Shell_NotifyIconA(NIM_MODIFY, &probe) != FALSE;
  for (long waited = 0; !icon && waited <= waitMs; waited += 50) {
    Sleep(50);
    icon = Shell_NotifyIconA(NIM_MODIFY, &probe) != FALSE;
  }
  std::printf("icon %d\n", icon ? 1 : 0);
  std::fflush(stdout);

  if (menu) {
    PostMessageA(form, WM_USER + 1, 100, WM_RBUTTONDOWN);
    MenuSearch search;
    search.thread = GetWindowThreadProcessId(form, nullptr);
    for (int tries = 0; search.found == nullptr && tries < 100; ++tries) {
      Sleep(50);
      EnumWindows(&FindMenuWindow, reinterpret_cast<LPARAM>(&search));
    }
    std::printf("menu %d\n", search.found != nullptr ? 1 : 0);
    std::fflush(stdout);
    if (search.found != nullptr && closeMenu) {
      // Escape closes the menu the way a user would, choosing nothing.
      PostMessageA(search.found, WM_KEYDOWN, VK_ESCAPE, 0);
      PostMessageA(form, WM_CANCELMODE, 0, 0);
    }
  }
  if (exitGrabber) PostMessageA(form, WM_COMMAND, 1, 0);  // the menu item "Exit"
  return 0;
}
