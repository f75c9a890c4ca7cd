// The receiver component against the emulated receiver, loaded through real dynamic loading
// from the bin folder, with its disk in a temporary folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "copier/PvrReceiver/PvrFileStream.h"
#include "copier/PvrReceiver/PvrReceiver.h"
#include "copier/PvrReceiver/protocol.h"
#include "copier/names/names.h"
#include "emulator/disk.h"
#include "platform/fakes/clock.h"
#include "platform/file_system.h"
#include "platform/message_window.h"
#include "platform/testing/environment.h"
#include "platform/testing/scratch_dir.h"
#include "pvrusb/wire.h"

namespace copier::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const char* const kLibrary = PVRSIM_LIBRARY_DIR "/libpvrusb.so";
// The component's local time and tick count start here.
constexpr common::LocalDateTime kTestNow{2024, 5, 17, 20, 30, 10, 0};
constexpr uint32_t kTestTicks = 5000;

std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spill(const fs::path& p, const std::string& data) { std::ofstream(p, std::ios::binary) << data; }

tm LocalMtime(const fs::path& p) {
  const auto sys = std::chrono::file_clock::to_sys(fs::last_write_time(p));
  const time_t t = std::chrono::system_clock::to_time_t(std::chrono::time_point_cast<std::chrono::seconds>(sys));
  return platform::testing::LocalTime(t);
}

// The file time the emulated receiver lists as this local date and time.
void SetLocalMtime(const fs::path& p, int y, int mo, int d, int h, int mi, int s) {
  fs::last_write_time(p, emulator::FileTimeOfLocal(common::LocalDateTime{y, mo, d, h, mi, s, 0}).value());
}

class Emulated : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("PVRSIM_KEEP") != nullptr) scratch.Keep();
    disk = root / "disk";
    pc = root / "pc";
    fs::create_directories(disk / "DataFiles");
    fs::create_directories(pc);
    platform::testing::SetEnvironment("PVRSIM_DISK", disk.c_str());
    platform::testing::SetEnvironment("PVRSIM_FAULTS", std::nullopt);
    platform::testing::SetEnvironment("PVRSIM_LIST_PART", std::nullopt);
    platform::testing::SetEnvironment("PVRSIM_BYTEORDER", std::nullopt);
    platform::testing::SetEnvironment("PVRSIM_TRACE", (root / "trace.txt").c_str());
  }
  void TearDown() override {
    receiver.reset();
    usb.Unload();
  }

  // Loads the library and creates the component (which reads the settings) and starts it.
  void Start(const std::string& faults = "") {
    if (!faults.empty()) platform::testing::SetEnvironment("PVRSIM_FAULTS", faults.c_str());
    ASSERT_TRUE(usb.Load(kLibrary)) << kLibrary;
    receiver = std::make_unique<TPvrReceiver>(usb, loop.get(), clock);
    receiver->OnTryNotifyDevice = [this] { events.push_back("try"); };
    receiver->OnAfterNotifyDevice = [this] { events.push_back("after"); };
    receiver->OnDeviceRemoved = [this] { events.push_back("removed"); };
    receiver->OnAfterCopyFile = [this] { events.push_back("copied"); };
    receiver->OnCopyFileFailed = [this] { events.push_back("copy-failed"); };
    receiver->StartDeviceNotification();
  }

  // Pumps until the event arrived (real time: the library's transfers run on a thread).
  bool PumpUntil(const std::string& event) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      loop->ProcessMessages();
      if (std::find(events.begin(), events.end(), event) != events.end()) return true;
      loop->WaitForMessage(20);
    }
    return false;
  }

  int TraceCount(const std::string& prefix) {
    std::ifstream in(root / "trace.txt");
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  // Reads the file through a buffer of the given size: from the second block of a read on,
  // a reply that fits in the buffer whole is taken in place.
  std::string CopyOut(const std::string& receiverPath, size_t bufferSize = 100000) {
    TPvrFileStream in(*pcFiles, receiver.get(), fmOpenRead | fmShareExclusive, receiverPath);
    std::string out;
    std::vector<char> buffer(bufferSize);
    for (;;) {
      const int32_t n = in.Read(buffer.data(), static_cast<int32_t>(buffer.size()));
      EXPECT_EQ(in.LastError(), 0);
      out.append(buffer.data(), static_cast<size_t>(n));
      if (n < static_cast<int32_t>(buffer.size())) break;
    }
    return out;
  }

  void CopyIn(const std::string& receiverPath, const std::string& data) {
    TPvrFileStream out(*pcFiles, receiver.get(), fmCreate, receiverPath);
    for (size_t at = 0; at < data.size(); at += 150000) {
      const auto n = static_cast<int32_t>(std::min<size_t>(150000, data.size() - at));
      ASSERT_EQ(out.Write(data.data() + at, n), n);
    }
  }

  // One raw command and the code of its reply (0 when none came or it did not parse).
  uint32_t Exchange(uint32_t code, const std::vector<uint8_t>& data) {
    if (usb.UsbCommandSend(static_cast<int32_t>(code), data.empty() ? nullptr : data.data(),
                           static_cast<int32_t>(data.size())) == 0) {
      return 0;
    }
    std::vector<uint8_t> reply(65535);
    const int32_t n = usb.UsbRead(reply.data(), 65535);
    const TReply r = ParseReply(usb, reply.data(), n);
    return r.ok ? r.code : 0;
  }

  // The data of a transfer request (direction 0 writes, 1 reads).
  std::vector<uint8_t> Request(uint8_t direction, const std::string& path, uint64_t offset = 0) {
    std::vector<uint8_t> request(path.size() + 12, 0);
    request[0] = direction;
    usb.Put16bit(&request[1], static_cast<uint16_t>(path.size() + 1));
    std::memcpy(&request[3], path.data(), path.size());
    usb.Put32bit(&request[path.size() + 4], static_cast<uint32_t>(offset >> 32));
    usb.Put32bit(&request[path.size() + 8], static_cast<uint32_t>(offset));
    return request;
  }

  // A write header for a file entry with this name and size, dated 17-5-2024 12:00:00.
  std::vector<uint8_t> Header(const std::string& name, uint64_t size) {
    std::vector<uint8_t> h(114, 0);
    usb.Put16bit(&h[0], static_cast<uint16_t>(usb.MakeMjd(2024, 5, 17)));
    h[2] = 12;
    h[5] = 2;
    usb.Put32bit(&h[6], static_cast<uint32_t>(size >> 32));
    usb.Put32bit(&h[10], static_cast<uint32_t>(size));
    std::memcpy(&h[14], name.data(), name.size());
    return h;
  }

  platform::ScratchDir scratch{"pvrsim"};
  fs::path root = scratch.Path(), disk, pc;
  pvrusbex::TPvrUsb usb;
  platform::FakeTicks ticks{kTestTicks};
  platform::FakeClock clock{kTestNow};
  std::unique_ptr<platform::MessageLoop> loop = platform::MakeMessageLoop(ticks);
  std::unique_ptr<TPvrReceiver> receiver;
  std::unique_ptr<platform::FileSystem> pcFiles = platform::MakeSystemFileSystem();
  std::vector<std::string> events;
};

TEST_F(Emulated, BindingResolvesAllEntryPoints) {
  ASSERT_TRUE(usb.Load(kLibrary));
  const pvrusbex::TPvrUsbEntries& e = usb;
  const void* const pointers[] = {
#define EMULATED_ENTRY_POINTER(ret, name, params) reinterpret_cast<const void*>(e.name),
      PVRUSB_ENTRY_POINTS(EMULATED_ENTRY_POINTER)
#undef EMULATED_ENTRY_POINTER
  };
  static_assert(std::size(pointers) == pvrusbex::kPvrUsbEntryCount);
  for (size_t i = 0; i < std::size(pointers); ++i) EXPECT_NE(pointers[i], nullptr) << pvrusbex::kPvrUsbEntryNames[i];
  usb.Unload();
  EXPECT_FALSE(usb.PvrUsbLoaded());
  EXPECT_EQ(usb.UsbRead, nullptr);
}

TEST_F(Emulated, LibraryLackingTheEntryPointsLoadsWithNullEntries) {
  ASSERT_TRUE(usb.Load("libm.so.6"));
  EXPECT_TRUE(usb.PvrUsbLoaded());
  EXPECT_EQ(usb.InitDevice, nullptr);
  EXPECT_EQ(usb.UsbTaskFileReceivePosi, nullptr);
  // The component copes: nothing is called through a missing entry point.
  receiver = std::make_unique<TPvrReceiver>(usb, loop.get(), clock);
  receiver->OnTryNotifyDevice = [this] { events.push_back("try"); };
  receiver->StartDeviceNotification();
  EXPECT_THAT(events, ElementsAre("try"));
  ticks.now += 1000;
  loop->ProcessMessages();
  EXPECT_FALSE(receiver->Connected());
}

TEST_F(Emulated, CheckValueAndByteOrder) {
  ASSERT_TRUE(usb.Load(kLibrary));
  EXPECT_EQ(usb.GetCrc16("123456789", 9), 0x29B1);  // CRC-16/CCITT
  uint8_t b[4] = {0, 0, 0, 0};
  usb.Put32bit(b, 0x01020304);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[3], 4);
  EXPECT_EQ(usb.Get16bit(b + 2), 0x0304);
  usb.Put24bit(b, 0xABCDEF);
  EXPECT_EQ(usb.Get24bit(b), 0xABCDEFu);
}

// The library folds long data many bytes at a time: its check value equals the table's (see
// wire_test) for every length up to a few folding steps, from every alignment, and for whole
// data packets.
TEST_F(Emulated, CheckValueOfEveryLengthAndAlignment) {
  ASSERT_TRUE(usb.Load(kLibrary));
  std::vector<uint8_t> data(pvrusb::kReplyLimit + 16);
  uint32_t x = 12345;
  for (uint8_t& byte : data) {
    x = x * 1103515245u + 12345u;
    byte = static_cast<uint8_t>(x >> 23);
  }
  for (size_t start = 0; start < 16; ++start) {
    for (size_t length = 1; length <= 700; ++length) {
      ASSERT_EQ(usb.GetCrc16(data.data() + start, static_cast<int32_t>(length)), pvrusb::Crc16(data.data() + start, length))
          << "start " << start << ", length " << length;
    }
  }
  for (const size_t length : {size_t{4 + 8 + pvrusb::kWriteBlockSize}, size_t{pvrusb::kReplyLimit - 4}}) {
    EXPECT_EQ(usb.GetCrc16(data.data() + 3, static_cast<int32_t>(length)), pvrusb::Crc16(data.data() + 3, length));
  }
}

struct MjdCase {
  int year, month, day;
  int32_t mjd;
  int weekday;  // 0 = Sunday
};

class MjdTable : public Emulated, public ::testing::WithParamInterface<MjdCase> {};

TEST_P(MjdTable, DatesAndDayNumbersConvertBothWays) {
  ASSERT_TRUE(usb.Load(kLibrary));
  const MjdCase& c = GetParam();
  EXPECT_EQ(usb.MakeMjd(c.year, c.month, c.day), c.mjd);
  uint16_t y = 0;
  uint8_t m = 0, d = 0, w = 9;
  usb.ExtractMjd(c.mjd, &y, &m, &d, &w);
  EXPECT_EQ(y, c.year);
  EXPECT_EQ(m, c.month);
  EXPECT_EQ(d, c.day);
  EXPECT_EQ(w, c.weekday);
}

INSTANTIATE_TEST_SUITE_P(Days, MjdTable,
                         ::testing::Values(MjdCase{1858, 11, 17, 0, 3}, MjdCase{2000, 1, 1, 51544, 6},
                                           MjdCase{2024, 2, 29, 60369, 4}, MjdCase{2024, 5, 17, 60447, 5},
                                           MjdCase{2038, 4, 22, 65535, 4}));

TEST_F(Emulated, ConnectsAtOnceWhenTheDiskExists) {
  Start();
  EXPECT_TRUE(receiver->Connected());
  EXPECT_THAT(events, ElementsAre("after"));
  EXPECT_NE(receiver->VendorId(), 0u);
  EXPECT_NE(receiver->Version(), 0);
}

TEST_F(Emulated, LateAttachIsFoundByThePollTimer) {
  const fs::path later = root / "later";
  platform::testing::SetEnvironment("PVRSIM_DISK", later.c_str());
  Start();
  EXPECT_FALSE(receiver->Connected());
  ticks.now += 1000;
  loop->ProcessMessages();
  EXPECT_FALSE(receiver->Connected());
  fs::create_directories(later);
  ticks.now += 1000;
  loop->ProcessMessages();
  EXPECT_TRUE(receiver->Connected());
  EXPECT_THAT(events, ElementsAre("try", "after"));
}

TEST_F(Emulated, ListsFilesFoldersAndTheParentWithSizesAndLocalTimes) {
  Spill(disk / "DataFiles" / "News.rec", std::string(1234, 'n'));
  SetLocalMtime(disk / "DataFiles" / "News.rec", 2023, 12, 31, 23, 59, 58);
  fs::create_directories(disk / "DataFiles" / "Series");
  Spill(disk / "DataFiles" / "locked.rec", "x");
  fs::permissions(disk / "DataFiles" / "locked.rec", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  Start();
  std::map<std::string, TPvrSearchRec> found;
  TPvrSearchRec rec;
  for (int32_t r = receiver->FindFirst("#:\\DataFiles\\*.*", faAnyFile, rec); r == 0; r = receiver->FindNext(rec)) {
    found[rec.Name] = rec;
  }
  receiver->FindClose(rec);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[".."].Attr, faDirectory);
  EXPECT_EQ(found["Series"].Attr & faDirectory, faDirectory);
  EXPECT_EQ(found["News.rec"].Size, 1234);
  EXPECT_EQ(found["News.rec"].Attr, 0);
  EXPECT_EQ(static_cast<uint32_t>(found["News.rec"].Time),
            (43u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u);
  EXPECT_EQ(found["News.rec"].DayOfWeek, 1) << "2023-12-31 is a Sunday";
  if (geteuid() != 0) {
    EXPECT_EQ(found["locked.rec"].Attr, faReadOnly);
    EXPECT_EQ(receiver->FileOpen("#:\\DataFiles\\locked.rec", fmOpenWrite), -5);
  }
  EXPECT_EQ(found["locked.rec"].Attr & faReadOnly, faReadOnly) << "the attribute follows the permission bits";
}

// One mask picks the same files on the receiver and on the PC, and a name without "*" or "?"
// picks that file alone: the receiver's search (through the emulated library) and the PC's
// search over folders holding the same names.
TEST_F(Emulated, MasksPickTheSameFilesOnBothSides) {
  // Accented names as the PC spells them (UTF-8); the receiver keeps them in Windows-1252,
  // one byte a letter. "?" is one letter on both sides.
  const std::string cafe = "caf\xC3\xA9.rec", cafes = "caf\xC3\xA9s.rec", a_umlaut = "\xC3\x84.rec",
                    a_umlaut_b = "\xC3\x84" "b.rec";
  const std::vector<std::string> names = {"Clip", "Clip.rec", "Clip.x.rec", "Clipper.rec", "Mol", "De Mol.rec",
                                          "Wie is de Mol", "flip.ts", "clip.rec", cafe, cafes, a_umlaut, a_umlaut_b};
  const struct {
    const char* mask;
    std::vector<std::string> want;  // in name order
  } cases[] = {
      {"Clip", {"Clip"}},
      {"Clip.rec", {"Clip.rec"}},
      {"Clip.*", {"Clip", "Clip.rec", "Clip.x.rec"}},
      {"?lip", {"Clip"}},
      {"?lip*", {"Clip", "Clip.rec", "Clip.x.rec", "Clipper.rec", "clip.rec", "flip.ts"}},
      {"*Mol", {"Mol", "Wie is de Mol"}},
      {"*Mol*", {"De Mol.rec", "Mol", "Wie is de Mol"}},
      {"*.rec", {"Clip.rec", "Clip.x.rec", "Clipper.rec", "De Mol.rec", cafe, cafes, "clip.rec", a_umlaut, a_umlaut_b}},
      {"*.*", {"Clip", "Clip.rec", "Clip.x.rec", "Clipper.rec", "De Mol.rec", "Mol", "Wie is de Mol", cafe, cafes,
               "clip.rec", "flip.ts", a_umlaut, a_umlaut_b}},
      {"C*p", {"Clip"}},
      {"Clip?rec", {"Clip.rec"}},
      {"caf?.rec", {cafe}},
      {"caf??.rec", {cafes}},
      {"?.rec", {a_umlaut}},
      {"??.rec", {a_umlaut_b}},
      {"?b.*", {a_umlaut_b}},
      {"*\xC3\xA9*", {cafe, cafes}},
  };
  fs::create_directories(disk / "M");
  for (const std::string& name : names) {
    std::string on_disk;
    ASSERT_TRUE(copier::Utf8ToWindows1252(name, on_disk)) << name;
    Spill(disk / "M" / on_disk, "x");
    Spill(pc / name, "x");
  }
  Start();
  auto pc_files = platform::MakeSystemFileSystem();
  for (const auto& c : cases) {
    std::vector<std::string> on_receiver, on_pc;
    TPvrSearchRec rec;
    std::string mask;
    ASSERT_TRUE(copier::Utf8ToWindows1252(c.mask, mask)) << c.mask;
    for (int32_t r = receiver->FindFirst("#:\\M\\" + mask, faAnyFile & ~faDirectory, rec); r == 0;
         r = receiver->FindNext(rec)) {
      on_receiver.push_back(copier::Windows1252ToUtf8(rec.Name));
    }
    receiver->FindClose(rec);
    platform::PcSearchRec pc_rec;
    for (int r = pc_files->FindFirst((pc / c.mask).string(), platform::kFaAnyFile & ~platform::kFaDirectory, pc_rec);
         r == platform::kFindOk; r = pc_files->FindNext(pc_rec)) {
      on_pc.push_back(pc_rec.Name);
    }
    pc_files->FindClose(pc_rec);
    std::sort(on_receiver.begin(), on_receiver.end());
    EXPECT_EQ(on_receiver, c.want) << "receiver, mask " << c.mask;
    EXPECT_EQ(on_pc, c.want) << "PC, mask " << c.mask;
  }
}

TEST_F(Emulated, BigFolderComesInSeveralListingParts) {
  fs::create_directories(disk / "Many");
  for (int i = 0; i < 1200; ++i) Spill(disk / "Many" / ("f" + std::to_string(i) + ".rec"), "");
  Start();
  int count = 0;
  TPvrSearchRec rec;
  for (int32_t r = receiver->FindFirst("#:\\Many\\*.rec", faAnyFile, rec); r == 0; r = receiver->FindNext(rec)) ++count;
  receiver->FindClose(rec);
  EXPECT_EQ(count, 1200);
  EXPECT_EQ(TraceCount("send 0x1003"), 3) << "574 entries fit in one part";
  EXPECT_EQ(TraceCount("send 0x1004"), 1);
}

TEST_F(Emulated, ReadsAndWritesBigFilesByteForByteAndKeepsTheTime) {
  const std::string big = Pattern(700001, 1);
  Spill(disk / "DataFiles" / "film.rec", big);
  Start();
  EXPECT_EQ(CopyOut("#:\\DataFiles\\film.rec"), big);
  EXPECT_GE(TraceCount("send 0x100a"), 11) << "blocks of at most 65024 bytes";
  EXPECT_EQ(CopyOut("#:\\DataFiles\\film.rec", size_t{1} << 20), big);

  const std::string other = Pattern(300007, 2);
  CopyIn("#:\\DataFiles\\copy.rec", other);
  EXPECT_EQ(Slurp(disk / "DataFiles" / "copy.rec"), other);
  const tm t = LocalMtime(disk / "DataFiles" / "copy.rec");
  EXPECT_EQ(t.tm_year + 1900, 2024);
  EXPECT_EQ(t.tm_mon + 1, 5);
  EXPECT_EQ(t.tm_mday, 17);
  EXPECT_EQ(t.tm_hour, 20);
  EXPECT_EQ(t.tm_min, 30);
  EXPECT_EQ(t.tm_sec, 10);
}

TEST_F(Emulated, RepliesOfChangingSizesCarryOnlyTheirOwnBytes) {
  // Reply packets reuse their buffers: short tails, tiny files and long blocks in turn.
  const std::string first = Pattern(3 * 65024 + 17, 4);
  const std::string tiny = Pattern(5, 5);
  const std::string second = Pattern(2 * 65024 + 65000, 6);
  Spill(disk / "DataFiles" / "a.rec", first);
  Spill(disk / "DataFiles" / "b.rec", tiny);
  Spill(disk / "DataFiles" / "c.rec", second);
  Start();
  EXPECT_EQ(CopyOut("#:\\DataFiles\\a.rec"), first);
  EXPECT_EQ(CopyOut("#:\\DataFiles\\b.rec"), tiny);
  EXPECT_EQ(CopyOut("#:\\DataFiles\\c.rec"), second);
  EXPECT_EQ(CopyOut("#:\\DataFiles\\b.rec"), tiny);
  EXPECT_EQ(CopyOut("#:\\DataFiles\\a.rec"), first);
}

// Data blocks read raw: a reader's limit cuts a block, a file that grew since the last block
// goes on to its new end, and a block already asked for keeps its bytes when the transfer is
// cancelled before it is read.
TEST_F(Emulated, RawDataBlocksFollowTheFileAndTheReadersLimit) {
  const std::string data = Pattern(100000, 8);
  const fs::path file = disk / "DataFiles" / "a.rec";
  Spill(file, data);
  Start();
  std::vector<uint8_t> reply(65535);
  struct Block {
    uint32_t code = 0;
    uint64_t offset = 0;
    std::string bytes;
  };
  const auto next = [&](int32_t limit) {
    Block b;
    if (usb.UsbCommandSend(0x0002, nullptr, 0) == 0) return b;
    const int32_t n = usb.UsbRead(reply.data(), limit);
    const TReply r = ParseReply(usb, reply.data(), n);
    if (!r.ok) return b;
    b.code = r.code;
    if (r.code == 0x100A && r.length >= 8) {
      b.offset = (uint64_t{usb.Get32bit(r.data)} << 32) | usb.Get32bit(r.data + 4);
      b.bytes.assign(reinterpret_cast<const char*>(r.data + 8), static_cast<size_t>(r.length - 8));
    }
    return b;
  };
  ASSERT_EQ(Exchange(0x1008, Request(1, "\\DataFiles\\a.rec")), 0x1009u);
  // Cut at 1,000 bytes: the header still gives the whole packet's length.
  ASSERT_EQ(usb.UsbCommandSend(0x0002, nullptr, 0), 1);
  ASSERT_EQ(usb.UsbRead(reply.data(), 1000), 1000);
  EXPECT_EQ(usb.Get16bit(reply.data()), 16 + 65024);
  EXPECT_EQ(usb.Get32bit(reply.data() + 4), 0x100Au);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data() + 16), 984), data.substr(0, 984));
  Block b = next(65535);
  EXPECT_EQ(b.code, 0x100Au);
  EXPECT_EQ(b.offset, 65024u);
  EXPECT_EQ(b.bytes, data.substr(65024));
  const std::string more = Pattern(5000, 9);
  std::ofstream(file, std::ios::binary | std::ios::app) << more;
  b = next(65535);
  EXPECT_EQ(b.code, 0x100Au) << "the file grew after its end was reached";
  EXPECT_EQ(b.offset, 100000u);
  EXPECT_EQ(b.bytes, more);
  EXPECT_EQ(next(65535).code, 0x100Bu);
  EXPECT_EQ(usb.UsbCommandSend(0x0002, nullptr, 0), 1);  // the end acknowledged

  ASSERT_EQ(Exchange(0x1008, Request(1, "\\DataFiles\\a.rec", 65024)), 0x1009u);
  ASSERT_EQ(usb.UsbCommandSend(0x0002, nullptr, 0), 1);
  ASSERT_EQ(usb.UsbCommandSend(0x0003, nullptr, 0), 1);
  Spill(file, "changed after the cancel");
  const int32_t n = usb.UsbRead(reply.data(), 65535);
  const TReply r = ParseReply(usb, reply.data(), n);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.code, 0x100Au);
  const std::string rest = (data + more).substr(65024);
  ASSERT_EQ(r.length, static_cast<int32_t>(8 + rest.size()));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data + 8), rest.size()), rest);
  const int32_t m = usb.UsbRead(reply.data(), 65535);
  EXPECT_EQ(ParseReply(usb, reply.data(), m).code, 0x0002u) << "the cancel's own reply";
}

TEST_F(Emulated, ReadFromAnUnalignedPositionAsksForTheBlockStart) {
  const std::string data = Pattern(5000, 3);
  Spill(disk / "f.rec", data);
  Start();
  TPvrFileStream in(*pcFiles, receiver.get(), 0, "#:\\f.rec");
  in.Seek64(1000, 0);
  std::string got(300, '\0');
  ASSERT_EQ(in.Read(got.data(), 300), 300);
  EXPECT_EQ(got, data.substr(1000, 300));
  EXPECT_EQ(TraceCount("recv 0x0003"), 1);
}

TEST_F(Emulated, SetSizeCutsAndDeleteRemoves) {
  Spill(disk / "DataFiles" / "a.rec", "0123456789");
  Start();
  {
    TPvrFileStream s(*pcFiles, receiver.get(), fmOpenReadWrite | fmShareExclusive, "#:\\DataFiles\\a.rec");
    s.SetSize64(4);
  }
  EXPECT_EQ(Slurp(disk / "DataFiles" / "a.rec"), "0123");
  int32_t code = -1;
  EXPECT_TRUE(receiver->DeleteFile(receiver->ResolvePath("#:\\DataFiles\\a.rec"), code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(fs::exists(disk / "DataFiles" / "a.rec"));
  EXPECT_FALSE(receiver->DeleteFile("\\DataFiles\\a.rec", code));
}

TEST_F(Emulated, ParentEscapesAreRefused) {
  Spill(root / "outside.txt", "secret");
  Start();
  const std::string path = "\\..\\outside.txt";
  std::vector<uint8_t> request(path.size() + 12, 0);
  request[0] = 1;
  usb.Put16bit(&request[1], static_cast<uint16_t>(path.size() + 1));
  std::memcpy(&request[3], path.data(), path.size());
  ASSERT_NE(usb.UsbCommandSend(0x1008, request.data(), static_cast<int32_t>(request.size())), 0);
  std::vector<uint8_t> reply(65535);
  const int32_t n = usb.UsbRead(reply.data(), 65535);
  const TReply r = ParseReply(usb, reply.data(), n);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.code, 0x0001u);
}

struct FaultCase {
  const char* faults;
};

class Faults : public Emulated, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(Faults, RetriesRecoverIdenticalData) {
  const std::string big = Pattern(400003, 4);
  Spill(disk / "DataFiles" / "in.rec", big);
  Start(GetParam().faults);
  ASSERT_TRUE(receiver->Connected());
  receiver->SetAttemptRetry(10);
  EXPECT_EQ(CopyOut("#:\\DataFiles\\in.rec"), big);
  // Two of the four blocks of each read come in place; fewer replies than the faults' period.
  EXPECT_EQ(CopyOut("#:\\DataFiles\\in.rec", 200000), big);
  const std::string other = Pattern(200003, 5);
  CopyIn("#:\\DataFiles\\out.rec", other);
  EXPECT_EQ(Slurp(disk / "DataFiles" / "out.rec"), other);
  EXPECT_GT(TraceCount("recv 0x1008"), 3) << "some exchanges were repeated";
}

INSTANTIATE_TEST_SUITE_P(Injected, Faults,
                         ::testing::Values(FaultCase{"crc=9"}, FaultCase{"drop=7"}, FaultCase{"crc=11,drop=13"}));

TEST_F(Emulated, UnplugDuringAStreamCopyIsAFailureAndARemoval) {
  const std::string big = Pattern(600000, 6);
  Spill(disk / "in.rec", big);
  Start("unplug-after=200000");
  TPvrFileStream in(*pcFiles, receiver.get(), fmOpenRead | fmShareExclusive, "#:\\in.rec");
  std::vector<char> buffer(100000);
  int64_t total = 0;
  int32_t n = 0;
  do {
    n = in.Read(buffer.data(), 100000);
    total += n;
  } while (n == 100000);
  EXPECT_LT(total, 600000);
  EXPECT_NE(in.LastError(), 0) << "the short read is a failure, not the end of the file";
  loop->ProcessMessages();
  EXPECT_FALSE(receiver->Connected());
  EXPECT_THAT(events, ElementsAre("after", "removed"));
  ticks.now += 1000;
  loop->ProcessMessages();
  EXPECT_FALSE(receiver->Connected()) << "the receiver stays away";
}

TEST_F(Emulated, AssistTransfersBothWaysEndWithTheCommandMessage) {
  const std::string up = Pattern(300000, 7);
  Spill(pc / "up.rec", up);
  Start();
  ASSERT_TRUE(receiver->StartCopyTask((pc / "up.rec").string(), "#:\\DataFiles\\up.rec"));
  ASSERT_TRUE(PumpUntil("copied"));
  EXPECT_EQ(Slurp(disk / "DataFiles" / "up.rec"), up);

  events.clear();
  const std::string down = Pattern(250000, 8);
  Spill(disk / "DataFiles" / "down.rec", down);
  ASSERT_TRUE(receiver->StartCopyTask("#:\\DataFiles\\down.rec", (pc / "down.rec").string()));
  ASSERT_TRUE(PumpUntil("copied"));
  EXPECT_EQ(Slurp(pc / "down.rec"), down);
  // The component is usable again after the transfer.
  TPvrFileInfo info;
  EXPECT_TRUE(receiver->GetFileInfo("#:\\DataFiles\\down.rec", info));
  EXPECT_EQ(info.Size, 250000);
}

TEST_F(Emulated, AssistTransferOfAMissingFileDoesNotStart) {
  Start();
  EXPECT_FALSE(receiver->StartCopyTask("#:\\DataFiles\\none.rec", (pc / "x.rec").string()));
  EXPECT_TRUE(receiver->Connected());
  TPvrFileInfo info;
  EXPECT_FALSE(receiver->GetFileInfo("#:\\DataFiles\\none.rec", info));
}

TEST_F(Emulated, UnplugDuringAnAssistTransferEndsItAsFailed) {
  Spill(pc / "up.rec", Pattern(500000, 9));
  Start("unplug-after=100000");
  ASSERT_TRUE(receiver->StartCopyTask((pc / "up.rec").string(), "#:\\up.rec"));
  ASSERT_TRUE(PumpUntil("copy-failed"));
  EXPECT_FALSE(receiver->Connected());
  EXPECT_EQ(std::count(events.begin(), events.end(), "copy-failed"), 1);
}

TEST_F(Emulated, AWriteHeaderNamingAnotherFileIsRefused) {
  Spill(disk / "DataFiles" / "Clip", "3 MB of film");
  Spill(disk / "DataFiles" / "Clip.rec", "0123456789");
  Start();
  ASSERT_EQ(Exchange(0x1008, Request(0, "\\DataFiles\\Clip", 10)), 0x0002u);
  EXPECT_EQ(Exchange(0x1009, Header("Clip.rec", 10)), 0x0001u) << "the header names another file";
  ASSERT_EQ(Exchange(0x1008, Request(0, "\\DataFiles\\Clip", 12)), 0x0002u);
  EXPECT_EQ(Exchange(0x1009, Header("Clip", 10)), 0x0001u) << "a size short of the offset would leave a gap";
  EXPECT_EQ(Slurp(disk / "DataFiles" / "Clip"), "3 MB of film");
  EXPECT_EQ(Slurp(disk / "DataFiles" / "Clip.rec"), "0123456789");

  // The header's own name, time and read-only bit are what the file gets.
  ASSERT_EQ(Exchange(0x1008, Request(0, "\\DataFiles\\new.rec")), 0x0002u);
  std::vector<uint8_t> header = Header("new.rec", 0);
  usb.Put32bit(&header[110], 1u << 24);
  ASSERT_EQ(Exchange(0x1009, header), 0x0002u);
  std::vector<uint8_t> block(8 + 3, 0);
  std::memcpy(&block[8], "abc", 3);
  ASSERT_EQ(Exchange(0x100A, block), 0x0002u);
  ASSERT_EQ(Exchange(0x100B, {}), 0x0002u);
  EXPECT_EQ(Slurp(disk / "DataFiles" / "new.rec"), "abc");
  const tm t = LocalMtime(disk / "DataFiles" / "new.rec");
  EXPECT_EQ(t.tm_year + 1900, 2024);
  EXPECT_EQ(t.tm_hour, 12);
  EXPECT_EQ(fs::status(disk / "DataFiles" / "new.rec").permissions() & fs::perms::owner_write, fs::perms::none);
  fs::permissions(disk / "DataFiles" / "new.rec", fs::perms::owner_write, fs::perm_options::add);
}

// Blocks a write has taken are in the file whatever ends the write: its end, a listing, a
// cancel, a new transfer, a block out of order, or more blocks than the receiver holds back
// at once.
TEST_F(Emulated, EveryBlockTakenIsInTheFileWhenTheWriteEnds) {
  Start();
  constexpr size_t kBlock = pvrusb::kWriteBlockSize;
  struct Case {
    const char* what;
    size_t blocks;
    uint32_t endCode;
    std::vector<uint8_t> endData;
    uint32_t endReply;
  };
  std::vector<uint8_t> outOfOrder(8 + 5, 'z');  // starts one byte past the end taken
  const std::string dir = "\\DataFiles";
  std::vector<uint8_t> listing(dir.begin(), dir.end());
  listing.push_back(0);
  const std::vector<Case> cases = {
      {"the end of the data", 3, 0x100B, {}, 0x0002},
      {"more blocks than are held back at once", 40, 0x100B, {}, 0x0002},
      {"a listing of the folder", 3, 0x1002, listing, 0x1003},
      {"a cancel", 5, 0x0003, {}, 0x0002},
      {"a read of the same file", 2, 0x1008, Request(1, "\\DataFiles\\a.rec"), 0x1009},
      {"a block out of order", 4, 0x100A, outOfOrder, 0x0001},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    const std::string data = Pattern(c.blocks * kBlock, seed++);
    ASSERT_EQ(Exchange(0x1008, Request(0, "\\DataFiles\\a.rec")), 0x0002u) << c.what;
    ASSERT_EQ(Exchange(0x1009, Header("a.rec", 0)), 0x0002u) << c.what;
    for (size_t b = 0; b < c.blocks; ++b) {
      std::vector<uint8_t> block(8 + kBlock);
      usb.Put32bit(&block[0], 0);
      usb.Put32bit(&block[4], static_cast<uint32_t>(b * kBlock));
      std::memcpy(&block[8], data.data() + b * kBlock, kBlock);
      ASSERT_EQ(Exchange(0x100A, block), 0x0002u) << c.what << ", block " << b;
    }
    std::vector<uint8_t> end = c.endData;
    if (c.endCode == 0x100A) usb.Put32bit(&end[4], static_cast<uint32_t>(c.blocks * kBlock + 1));
    EXPECT_EQ(Exchange(c.endCode, end), c.endReply) << c.what;
    EXPECT_TRUE(Slurp(disk / "DataFiles" / "a.rec") == data) << c.what;
    // The next case starts from an empty file.
    Exchange(0x0003, {});
    fs::resize_file(disk / "DataFiles" / "a.rec", 0);
  }
}

// Blocks of any size, from a write that starts inside a page (a resumed file), land byte for
// byte: the receiver writes whole pages and keeps the rest of a page for the next block.
TEST_F(Emulated, BlocksOfAnySizeFromAnyOffsetLandByteForByte) {
  Start();
  struct Case {
    const char* what;
    size_t offset;
    std::vector<size_t> blocks;
  };
  constexpr size_t kBlock = pvrusb::kWriteBlockSize;
  const std::vector<Case> cases = {
      {"small blocks inside one page", 0, {10, 20, 30}},
      {"small blocks across pages", 100, {1000, 3000, 4000, 1, 5000, 4096}},
      {"a block ending on a page boundary", 4000, {96, 4096, 8192}},
      {"full blocks from an odd offset", 5001, {kBlock, kBlock, kBlock, 7}},
      {"full and small blocks mixed", 4096, {kBlock, 3, kBlock, 4093, 1, kBlock}},
  };
  unsigned seed = 11;
  for (const Case& c : cases) {
    size_t total = 0;
    for (const size_t n : c.blocks) total += n;
    const std::string before = Pattern(c.offset, seed++);
    const std::string data = Pattern(total, seed++);
    Spill(disk / "DataFiles" / "b.rec", before);
    ASSERT_EQ(Exchange(0x1008, Request(0, "\\DataFiles\\b.rec", c.offset)), 0x0002u) << c.what;
    ASSERT_EQ(Exchange(0x1009, Header("b.rec", c.offset + total)), 0x0002u) << c.what;
    size_t at = 0;
    for (const size_t n : c.blocks) {
      std::vector<uint8_t> block(8 + n);
      usb.Put32bit(&block[0], 0);
      usb.Put32bit(&block[4], static_cast<uint32_t>(c.offset + at));
      std::memcpy(&block[8], data.data() + at, n);
      ASSERT_EQ(Exchange(0x100A, block), 0x0002u) << c.what << ", block at " << at;
      at += n;
    }
    EXPECT_EQ(Exchange(0x100B, {}), 0x0002u) << c.what;
    EXPECT_TRUE(Slurp(disk / "DataFiles" / "b.rec") == before + data) << c.what;
  }
}

TEST_F(Emulated, MalformedCommandsGetAnErrorReply) {
  Spill(disk / "DataFiles" / "a.rec", "0123456789");
  Start();
  const std::string dir = "\\DataFiles";
  const std::vector<uint8_t> unterminated(dir.begin(), dir.end());
  std::vector<uint8_t> twoZeros(unterminated);
  twoZeros.push_back(0);
  twoZeros.push_back(0);
  std::vector<uint8_t> longRequest = Request(1, "\\DataFiles\\a.rec");
  longRequest.push_back(0);
  std::vector<uint8_t> unterminatedRequest = Request(1, "\\DataFiles\\a.rec");
  unterminatedRequest[3 + dir.size() + 6] = 'x';  // the zero after the path
  struct Case {
    const char* what;
    uint32_t code;
    std::vector<uint8_t> data;
  };
  const std::vector<Case> cases = {
      {"listing path without its zero", 0x1002, unterminated},
      {"listing path with bytes after its zero", 0x1002, twoZeros},
      {"delete path without its zero", 0x1005, unterminated},
      {"turbo with three bytes", 0x0102, {0, 0, 1}},
      {"turbo with a value of 2", 0x0102, {0, 0, 0, 2}},
      {"acknowledge with data", 0x0002, {1}},
      {"transfer request with a byte too many", 0x1008, longRequest},
      {"transfer request whose path has no zero", 0x1008, unterminatedRequest},
      {"transfer request of another direction", 0x1008, Request(2, "\\DataFiles\\a.rec")},
      {"data block outside a transfer", 0x100A, std::vector<uint8_t>(9, 0)},
      {"header outside a transfer", 0x1009, Header("a.rec", 10)},
      {"unknown command", 0x4242, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Exchange(c.code, c.data), 0x0001u) << c.what;
  EXPECT_EQ(Slurp(disk / "DataFiles" / "a.rec"), "0123456789");
  // A block out of order within a write is refused too.
  ASSERT_EQ(Exchange(0x1008, Request(0, "\\DataFiles\\a.rec", 0)), 0x0002u);
  ASSERT_EQ(Exchange(0x1009, Header("a.rec", 10)), 0x0002u);
  std::vector<uint8_t> late(8 + 2, 'z');
  usb.Put32bit(&late[0], 0);
  usb.Put32bit(&late[4], 4);
  EXPECT_EQ(Exchange(0x100A, late), 0x0001u) << "a block must start where the last one ended";
  // More data than one packet holds cannot be sent at all.
  const std::vector<uint8_t> huge(65535 - 8 + 1, 0);
  EXPECT_EQ(usb.UsbCommandSend(0x1002, huge.data(), static_cast<int32_t>(huge.size())), 0);
  EXPECT_TRUE(receiver->Connected());
}

TEST_F(Emulated, LittleEndianPacketsCarryTheSameFiles) {
  platform::testing::SetEnvironment("PVRSIM_BYTEORDER", "little");
  const std::string big = Pattern(300001, 14);
  Spill(disk / "DataFiles" / "in.rec", big);
  SetLocalMtime(disk / "DataFiles" / "in.rec", 2024, 5, 17, 21, 15, 30);
  Start();
  ASSERT_TRUE(receiver->Connected());
  uint8_t b[4] = {0, 0, 0, 0};
  usb.Put32bit(b, 0x01020304);
  EXPECT_EQ(b[0], 4);
  EXPECT_EQ(b[3], 1);
  EXPECT_EQ(usb.Get16bit(b), 0x0304);
  TPvrFileInfo info;
  ASSERT_TRUE(receiver->GetFileInfo("#:\\DataFiles\\in.rec", info));
  EXPECT_EQ(info.Size, 300001);
  common::LocalDateTime when;
  ASSERT_TRUE(FileDateToDateTime(info.Time, when));
  EXPECT_EQ(when.year, 2024);
  EXPECT_EQ(when.hour, 21);
  EXPECT_EQ(CopyOut("#:\\DataFiles\\in.rec"), big);
  CopyIn("#:\\DataFiles\\out.rec", big);
  EXPECT_EQ(Slurp(disk / "DataFiles" / "out.rec"), big);
}

TEST_F(Emulated, ArrivalAndRemovalAreAnnouncedWithoutThePollTimer) {
  const fs::path later = root / "later";
  platform::testing::SetEnvironment("PVRSIM_DISK", later.c_str());
  Start();
  EXPECT_FALSE(receiver->Connected());
  fs::create_directories(later);
  // The poll timer's ticks never advance here: only the arrival notice can connect.
  ASSERT_TRUE(PumpUntil("after"));
  EXPECT_TRUE(receiver->Connected());
  fs::remove_all(later);
  ASSERT_TRUE(PumpUntil("removed"));
  EXPECT_FALSE(receiver->Connected());
  EXPECT_THAT(events, ElementsAre("try", "after", "removed"));
}

TEST_F(Emulated, UnplugAtACommandEndsTheExchangeAndRemovesTheReceiver) {
  Spill(disk / "DataFiles" / "a.rec", "0123456789");
  // Command 1 is the turbo setting of the connection; command 2 the first listing.
  Start("unplug-at=2");
  ASSERT_TRUE(receiver->Connected());
  TPvrFileInfo info;
  EXPECT_FALSE(receiver->GetFileInfo("#:\\DataFiles\\a.rec", info));
  loop->ProcessMessages();
  EXPECT_FALSE(receiver->Connected());
  EXPECT_THAT(events, ElementsAre("after", "removed"));
  EXPECT_EQ(TraceCount("recv 0x1002"), 0) << "the command never arrived";
}

}  // namespace
}  // namespace copier::testing
