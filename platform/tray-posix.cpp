#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/tray.h"

namespace platform {
namespace {

class ConsoleTray : public Tray {
 public:
  explicit ConsoleTray(std::FILE* stream) : stream_(stream), terminal_(isatty(fileno(stream)) == 1) {}

  void SetTip(const std::string& text) override { ShowLine(TrayTipText(text)); }

  void SetProgress(const std::string&, const std::string& statusLine) override { ShowLine(statusLine); }

  void Remove() override {
    if (removed_) return;
    removed_ = true;
    if (terminal_ && shown_) {
      std::fputs("\r\x1b[K", stream_);
      std::fflush(stream_);
    }
  }

 private:
  void ShowLine(std::string line) {
    if (!terminal_ || removed_) return;
    // A line wider than the terminal would wrap and the next "\r" could not take it back.
    winsize size{};
    if (ioctl(fileno(stream_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 && line.size() >= size.ws_col) {
      line.resize(size.ws_col - 1u);
    }
    // Control characters (the tip of a detail page holds a carriage return) would move the
    // cursor; bytes from 0x80 are written as they are.
    for (char& c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) c = ' ';
    }
    std::fputs(("\r" + line + "\x1b[K").c_str(), stream_);
    std::fflush(stream_);
    shown_ = true;
  }

  std::FILE* stream_;
  bool terminal_;
  bool shown_ = false;
  bool removed_ = false;
};

}  // namespace

std::unique_ptr<Tray> MakeStatusTray(const TrayNames& names) { return MakeStatusTray(names, stderr); }

std::unique_ptr<Tray> MakeStatusTray(const TrayNames&, std::FILE* stream) { return std::make_unique<ConsoleTray>(stream); }

}  // namespace platform
