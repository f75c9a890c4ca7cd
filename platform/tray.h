// A program's presence while it runs: a tip text that shows progress, removed at the end.
// Windows shows it as the tip of a notification-area icon. Linux has no such area here, so the
// tip is one status line on the error stream, rewritten in place, and only when that stream is
// a terminal: a script that captures the output sees nothing of it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

// The tip holds at most 63 characters (a 64-character buffer with its terminating zero).
constexpr std::size_t kTrayTipMaxLength = 63;

// The part of a text that a tip shows: its first 63 characters.
inline std::string TrayTipText(const std::string& text) { return text.substr(0, kTrayTipMaxLength); }

class Tray {
 public:
  virtual ~Tray() = default;
  // Shows the first 63 characters of text as the tip.
  virtual void SetTip(const std::string& text) = 0;
  // Shows text as the tip where the tip is an icon's (Windows); the status line on a
  // terminal shows statusLine instead, which may be longer than a tip and carry figures
  // (percent done, time left) the tip leaves out.
  virtual void SetProgress(const std::string& text, const std::string& statusLine) {
    (void)statusLine;
    SetTip(text);
  }
  // Takes the presence away; later tips are not shown.
  virtual void Remove() = 0;
};

// The program's names for its presence: on Windows the class and the caption of the hidden
// window that carries the icon (other programs may look for either); Linux does not use them.
struct TrayNames {
  std::string windowClass;
  std::string caption;
};

// The system's status presence: the notification-area icon on Windows, the status line on the
// standard error stream on Linux.
std::unique_ptr<Tray> MakeStatusTray(const TrayNames& names);
// The same; on Linux the status line goes to the given stream (which must outlive the tray).
std::unique_ptr<Tray> MakeStatusTray(const TrayNames& names, std::FILE* stream);

}  // namespace platform
