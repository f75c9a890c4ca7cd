// Looks at the grabber from outside, as a user would, and prints what it finds:
//   form <handle>        the grabber's hidden form window ("Kavrel to xml", class TForm1)
//   visible <0|1>        whether that form is shown (it never should be)
//   icon <0|1>           whether the notification area knows the form's icon with id 100
//   menu <0|1>           after a right click on the icon (the tray callback 0x0401 with
//                        WM_RBUTTONDOWN, only with --menu), whether the grabber opened a
//                        popup menu ("#32768") on its own thread
//   shown <n>            with --find-icon PROGRAM: at how many places of the screen the small
//                        icon MAINICON of PROGRAM is drawn (the notification area draws the
//                        tray icon there)
// With --exit it then chooses "Exit" (the menu's command to the form).
// It waits up to --wait-ms for the form to appear. Status 0 when the form was found.
//
//   tray_probe [--wait-ms MS] [--menu] [--close-menu] [--exit] [--find-icon PROGRAM]
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The pixels of an icon that hide what lies below them: drawn once on black and once on
// white, the pixels that come out the same. Each is (x, y, colour as 0x00RRGGBB).
struct OpaquePixel {
  int x, y;
  DWORD colour;
};

// A top-down 32-bit device-independent bitmap and a memory DC drawing into it.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC dc() const { return dc_; }
  bool ok() const { return bits_ != nullptr; }
  DWORD At(int x, int y) const { return bits_[y * width_ + x] & 0x00FFFFFF; }
  void Fill(DWORD colour) {
    for (int i = 0; i < width_ * height_; ++i) bits_[i] = colour;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  DWORD* bits_ = nullptr;
};

std::vector<OpaquePixel> OpaquePixels(HICON icon, int size) {
  std::vector<OpaquePixel> pixels;
  if (icon == nullptr) return pixels;
  Canvas black(size, size), white(size, size);
  if (!black.ok() || !white.ok()) return pixels;
  black.Fill(0x000000);
  white.Fill(0xFFFFFF);
  DrawIconEx(black.dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  DrawIconEx(white.dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      if (black.At(x, y) == white.At(x, y)) pixels.push_back({x, y, black.At(x, y)});
    }
  }
  return pixels;
}

// The places of the screen where every opaque pixel of the icon is found.
int PlacesOnScreen(const Canvas& screen, const std::vector<OpaquePixel>& pixels, int size) {
  if (pixels.size() < 16) return 0;  // nothing distinctive to look for
  int places = 0;
  for (int top = 0; top + size <= screen.height(); ++top) {
    for (int left = 0; left + size <= screen.width(); ++left) {
      bool all = true;
      for (const OpaquePixel& p : pixels) {
        if (screen.At(left + p.x, top + p.y) != p.colour) {
          all = false;
          break;
        }
      }
      if (all) ++places;
    }
  }
  return places;
}

// Looks for the program's small MAINICON on the screen until it is found or the wait has
// passed: the notification area draws a new icon a moment after it is added.
void FindIcons(const std::string& program, long waitMs) {
  const int size = GetSystemMetrics(SM_CXSMICON);
  HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HICON own = module == nullptr ? nullptr
                                : static_cast<HICON>(LoadImageA(module, "MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  const std::vector<OpaquePixel> ownPixels = OpaquePixels(own, size);
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  int shown = 0;
  for (long waited = 0; waited <= waitMs; waited += 200) {
    Canvas screen(width, height);
    HDC desktop = GetDC(nullptr);
    if (screen.ok() && desktop != nullptr) BitBlt(screen.dc(), 0, 0, width, height, desktop, 0, 0, SRCCOPY);
    if (desktop != nullptr) ReleaseDC(nullptr, desktop);
    shown = PlacesOnScreen(screen, ownPixels, size);
    if (shown > 0) break;
    Sleep(200);
  }
  std::printf("shown %d\n", shown);
  std::fflush(stdout);
  if (own != nullptr) DestroyIcon(own);
  if (module != nullptr) FreeLibrary(module);
}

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
  std::string iconProgram;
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
    } else if (arg == "--find-icon" && i + 1 < argc) {
      iconProgram = argv[++i];
    } else {
      std::fprintf(stderr, "usage: tray_probe [--wait-ms MS] [--menu] [--close-menu] [--exit] [--find-icon PROGRAM]\n");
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
  if (icon && !iconProgram.empty()) FindIcons(iconProgram, waitMs);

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
