#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "platform/stop_request-win32.h"
#include "platform/tray.h"

// The grabber's presence on Windows: a form window that is never shown, carrying an icon in
// the notification area. The icon's tip shows the progress; a right click opens the menu
// "Exit" / "Continue". "Exit" asks the run to stop (the stop signal) and takes the icon away.
// The window's messages are handled whenever the thread waits (see the system pauser).

namespace platform {
namespace {

constexpr UINT kIconId = 100;
constexpr UINT kIconFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;  // 7
constexpr UINT kTrayCallback = WM_USER + 1;                   // 0x0401
constexpr UINT_PTR kMenuExit = 1;
constexpr UINT_PTR kMenuContinue = 2;

static_assert(kIconFlags == 7, "callback message, icon and tip");
static_assert(kTrayCallback == 0x0401, "the tray callback message");

class NotificationTray : public Tray {
 public:
  explicit NotificationTray(const TrayNames& names) {
    RegisterFormClass(names.windowClass);
    window_ = CreateWindowExA(0, names.windowClass.c_str(), names.caption.c_str(), WS_OVERLAPPED | WS_SYSMENU | WS_CAPTION, CW_USEDEFAULT,
                              CW_USEDEFAULT, 200, 100, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window_ == nullptr) return;
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    menu_ = CreatePopupMenu();
    AppendMenuA(menu_, MF_STRING, kMenuExit, "Exit");
    AppendMenuA(menu_, MF_STRING, kMenuContinue, "Continue");

    std::memset(&icon_, 0, sizeof icon_);
    icon_.cbSize = NOTIFYICONDATAA_V1_SIZE;  // the basic layout: tip of at most 63 characters
    icon_.hWnd = window_;
    icon_.uID = kIconId;
    icon_.uFlags = kIconFlags;
    icon_.uCallbackMessage = kTrayCallback;
    // The notification area shows small icons: the program's own image of that size, not its
    // large one shrunk.
    icon_.hIcon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), "MAINICON", IMAGE_ICON,
                                                GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                LR_DEFAULTCOLOR | LR_SHARED));
    if (icon_.hIcon == nullptr) icon_.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  }

  ~NotificationTray() override {
    Remove();
    if (window_ != nullptr) {
      SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
      DestroyWindow(window_);
    }
    if (menu_ != nullptr) DestroyMenu(menu_);
  }
  NotificationTray(const NotificationTray&) = delete;
  NotificationTray& operator=(const NotificationTray&) = delete;

  void SetTip(const std::string& text) override {
    if (window_ == nullptr || removed_) return;
    const std::string tip = TrayTipText(text);
    std::memset(icon_.szTip, 0, sizeof icon_.szTip);
    std::memcpy(icon_.szTip, tip.data(), tip.size());
    // The first tip adds the icon; every later one modifies it.
    if (Shell_NotifyIconA(added_ ? NIM_MODIFY : NIM_ADD, &icon_)) added_ = true;
  }

  void Remove() override {
    if (removed_) return;
    removed_ = true;
    if (added_) Shell_NotifyIconA(NIM_DELETE, &icon_);
    added_ = false;
  }

 private:
  static void RegisterFormClass(const std::string& windowClass) {
    WNDCLASSA wc{};
    if (GetClassInfoA(GetModuleHandleA(nullptr), windowClass.c_str(), &wc)) return;
    wc.lpfnWndProc = &NotificationTray::FormProcedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = windowClass.c_str();
    RegisterClassA(&wc);
  }

  static LRESULT CALLBACK FormProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* tray = reinterpret_cast<NotificationTray*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (tray != nullptr) {
      switch (msg) {
        case kTrayCallback:
          // The mouse message over the icon is in the second parameter; only a right press
          // opens the menu.
          if (static_cast<UINT>(lParam) == WM_RBUTTONDOWN) {
            tray->ShowMenu();
            return 0;
          }
          break;
        case WM_SYSCOMMAND:
          if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            ShowWindow(hwnd, SW_HIDE);
            return 0;
          }
          break;
        case WM_COMMAND:
          if (LOWORD(wParam) == kMenuExit) {
            tray->Exit();
            return 0;
          }
          if (LOWORD(wParam) == kMenuContinue) return 0;
          break;
        case WM_CLOSE:
          return 0;  // closing the form leaves the icon and the run alone
        default:
          break;
      }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }

  void ShowMenu() {
    POINT at{};
    GetCursorPos(&at);
    // The menu closes when the user clicks elsewhere only if its owner is in the foreground.
    SetForegroundWindow(window_);
    TrackPopupMenu(menu_, TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr);
    PostMessageA(window_, WM_NULL, 0, 0);
  }

  void Exit() {
    win32::RaiseStopRequest();
    Remove();
  }

  HWND window_ = nullptr;
  HMENU menu_ = nullptr;
  NOTIFYICONDATAA icon_{};
  bool added_ = false;
  bool removed_ = false;
};

}  // namespace

// Windows shows the tip in the notification area rather than on the error stream.
std::unique_ptr<Tray> MakeStatusTray(const TrayNames& names) { return std::make_unique<NotificationTray>(names); }

std::unique_ptr<Tray> MakeStatusTray(const TrayNames& names, std::FILE*) {
  return std::make_unique<NotificationTray>(names);
}

}  // namespace platform
