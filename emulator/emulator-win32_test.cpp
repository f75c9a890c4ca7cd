// PVRUSB.DLL loaded the Windows way: background transfers against a program that frees the
// library early, and receiver names in the ANSI code page.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pvrusb/pvrusb.h"

namespace {

namespace fs = std::filesystem;

const char* const kLibrary = PVRSIM_LIBRARY_DIR "/PVRUSB.DLL";
constexpr UINT kDoneMessage = WM_COMMAND;
constexpr WPARAM kDoneCode = 0x4242;

using InitFn = PvrInitDeviceFn;
using PnpFn = PvrStartPnpNoticeFn;
using ReceiveFn = PvrUsbTaskFileReceiveFn;
using SendFn = PvrUsbTaskFileSendFn;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

DWORD WINAPI FreeOnThread(void* module) {
  FreeLibrary(static_cast<HMODULE>(module));
  return 0;
}

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("pvrsim_win_" + std::to_string(GetCurrentProcessId()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "disk" / "DataFiles");
    fs::create_directories(root_ / "pc");
    // The library reads its settings through the C runtime it shares with this program.
    _putenv_s("PVRSIM_DISK", (root_ / "disk").string().c_str());
    _putenv_s("PVRSIM_FAULTS", "");
    _putenv_s("PVRSIM_TRACE", "");
    window_ = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (window_ != nullptr) DestroyWindow(window_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  HMODULE Load() {
    HMODULE module = LoadLibraryA(kLibrary);
    EXPECT_NE(module, nullptr) << kLibrary;
    return module;
  }

  template <typename Fn>
  static Fn Entry(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }

  // Waits for the end message of a transfer, with a bound so a lost message fails the test.
  bool WaitForDone(LPARAM& result) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      MSG msg{};
      while (PeekMessageA(&msg, window_, 0, 0, PM_REMOVE)) {
        if (msg.message == kDoneMessage && msg.wParam == kDoneCode) {
          result = msg.lParam;
          return true;
        }
      }
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return false;
  }

  fs::path root_;
  HWND window_ = nullptr;
};

// Freeing the library while its transfer thread is still running (here: right after the
// start, with a file large enough to still be in copy) must neither wait forever nor pull
// the code from under the thread: the transfer finishes and its end message arrives.
TEST_F(LibraryTest, FreeingTheLibraryDuringATransferNeitherHangsNorStopsIt) {
  std::string data(24 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
  { std::ofstream(root_ / "disk" / "DataFiles" / "big.rec", std::ios::binary) << data; }

  HMODULE module = Load();
  ASSERT_NE(module, nullptr);
  auto init = Entry<InitFn>(module, "InitDevice");
  auto pnp = Entry<PnpFn>(module, "StartPnpNotice");
  auto receive = Entry<ReceiveFn>(module, "UsbTaskFileReceive");
  ASSERT_TRUE(init != nullptr && pnp != nullptr && receive != nullptr);
  ASSERT_EQ(init(), 1);
  ASSERT_EQ(pnp(window_), 1);
  const fs::path dest = root_ / "pc" / "big.rec";
  ASSERT_EQ(receive(dest.string().c_str(), "\\DataFiles\\big.rec", window_, static_cast<int32_t>(kDoneCode)), 1);

  HANDLE freer = CreateThread(nullptr, 0, &FreeOnThread, module, 0, nullptr);
  ASSERT_NE(freer, nullptr);
  const DWORD waited = WaitForSingleObject(freer, 20000);
  CloseHandle(freer);
  if (waited != WAIT_OBJECT_0) {
    // The process cannot end normally with the loader stuck; report and leave at once.
    std::fprintf(stderr, "FreeLibrary did not return within 20 s: the library waits for its own thread\n");
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
  }

  LPARAM result = 0;
  ASSERT_TRUE(WaitForDone(result)) << "no end message after the library was freed";
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(ReadAll(dest) == data) << "the copy is not the receiver's file";
}

// A program freeing the library as soon as the end message of the last transfer arrives,
// many times: each free returns at once.
TEST_F(LibraryTest, FreeingRightAfterTheEndMessageReturns) {
  { std::ofstream(root_ / "pc" / "small.rec", std::ios::binary) << "small file\r\n"; }
  for (int round = 0; round < 20; ++round) {
    HMODULE module = Load();
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(Entry<InitFn>(module, "InitDevice")(), 1);
    ASSERT_EQ(Entry<PnpFn>(module, "StartPnpNotice")(window_), 1);
    const fs::path source = root_ / "pc" / "small.rec";
    ASSERT_EQ(Entry<SendFn>(module, "UsbTaskFileSend")("\\DataFiles\\small.rec", source.string().c_str(), window_,
                                                        static_cast<int32_t>(kDoneCode)),
              1);
    LPARAM result = 0;
    ASSERT_TRUE(WaitForDone(result)) << "round " << round;
    ASSERT_EQ(result, 1);
    HANDLE freer = CreateThread(nullptr, 0, &FreeOnThread, module, 0, nullptr);
    ASSERT_NE(freer, nullptr);
    const DWORD waited = WaitForSingleObject(freer, 20000);
    CloseHandle(freer);
    if (waited != WAIT_OBJECT_0) {
      std::fprintf(stderr, "FreeLibrary did not return within 20 s in round %d\n", round);
      std::fflush(stderr);
      TerminateProcess(GetCurrentProcess(), 3);
    }
  }
  EXPECT_EQ(ReadAll(root_ / "disk" / "DataFiles" / "small.rec"), "small file\r\n");
}

// Receiver names are ANSI code page bytes: 0xE9 is U+00E9 and 0x80 is the euro sign U+20AC
// (the byte a plain Latin-1 reading gets wrong).
TEST_F(LibraryTest, ReceiverNamesAreReadInTheAnsiCodePage) {
  ASSERT_EQ(GetACP(), 1252u) << "the test names assume the Western code page";
  struct Case {
    const wchar_t* onDisk;
    const char* receiverPath;
  };
  const Case cases[] = {{L"caf\u00e9.rec", "\\DataFiles\\caf\xE9.rec"}, {L"\u20acuro.rec", "\\DataFiles\\\x80uro.rec"}};
  HMODULE module = Load();
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(Entry<InitFn>(module, "InitDevice")(), 1);
  ASSERT_EQ(Entry<PnpFn>(module, "StartPnpNotice")(window_), 1);
  int n = 0;
  for (const Case& c : cases) {
    const std::string content = "file " + std::to_string(++n) + "\r\n";
    { std::ofstream(root_ / "disk" / "DataFiles" / c.onDisk, std::ios::binary) << content; }
    const fs::path dest = root_ / "pc" / ("back" + std::to_string(n) + ".rec");
    ASSERT_EQ(Entry<ReceiveFn>(module, "UsbTaskFileReceive")(dest.string().c_str(), c.receiverPath, window_,
                                                             static_cast<int32_t>(kDoneCode)),
              1)
        << c.receiverPath;
    LPARAM result = 0;
    ASSERT_TRUE(WaitForDone(result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadAll(dest), content) << c.receiverPath;
  }
  FreeLibrary(module);
}

}  // namespace
