// A fake vendor library for tests of the receiver component: a table of entry points that
// play a small in-memory receiver (one map of paths to files), or replies scripted by the
// test, records every command and read, and injects faults into chosen replies.
// One FakeUsb exists at a time (the entry points are plain C functions).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "copier/pvrusbex/pvrusbex.h"
#include "platform/clock.h"
#include "platform/fakes/clock.h"
#include "pvrusb/mjd.h"
#include "pvrusb/packet.h"
#include "pvrusb/wire.h"

namespace pvr::testing {

// The tests' local time and tick count start here.
inline constexpr platform::LocalDateTime kTestNow{2024, 5, 17, 20, 30, 10, 0};
inline constexpr uint32_t kTestTicks = 5000;

// The defaults describe an ordinary file dated 2024-05-17 12:34:56, so a test sets just the fields
// it cares about on the reference that Add returns.
struct FakeFile {
  std::string data;
  bool dir = false;
  uint8_t attrBits = 0;  // top 8 bits of the attribute word
  int32_t mjd = 60447;   // 2024-05-17
  uint8_t hour = 12, minute = 34, second = 56;
  int64_t reportedSize = -1;  // listed instead of the data's size when not negative
};

// One command as the host sent it, with the payload bytes copied, so a test can inspect them after
// the caller's buffer is gone.
struct SentCommand {
  int32_t code = 0;
  std::vector<uint8_t> data;
};

// What Reply does to a finished packet: BadCheck flips bits in byte 3, Drop empties it so that one
// read returns 0, ShortLength makes the length field claim one byte more than the packet has, and
// TinyLength stores 7 there.
enum class Fault { None, BadCheck, Drop, ShortLength, TinyLength };

// Command acts as the receiver: it records the command, advances the state and usually queues one
// packet through Reply. Read then hands out the queued packets, oldest first. The entry points set
// in the constructor are captureless lambdas, because they must convert to plain function
// pointers, so they reach the object through the static current.
class FakeUsb {
 public:
  FakeUsb() {
    // The check comes before the assignment, so a refused second instance leaves the first one
    // installed; its destructor does not run, since its constructor threw.
    if (current != nullptr) throw std::logic_error("one FakeUsb at a time");
    current = this;
    auto& e = static_cast<pvrusbex::TPvrUsbEntries&>(usb);
    e.InitDevice = [] { return ++current->initCalls, int32_t{1}; };
    e.DeviceArrival = [](const char* path) {
      // A std::string must not be built from a null pointer, so a null path is recorded as a
      // marker text.
      current->arrivals.push_back(path != nullptr ? path : "<nil>");
      return current->arrival;
    };
    e.DeviceRemoval = [](const char* path) {
      current->removals.push_back(path != nullptr ? path : "<nil>");
      return int32_t{1};
    };
    e.GetDeviceVidPid = [](uint32_t* v, uint32_t* p) {
      ++current->vidPidCalls;
      // Counts down one per call: with vidPidFailures at 2, the first two calls return 0 and leave
      // both outputs untouched, and the third fills them in.
      if (current->vidPidFailures > 0) {
        --current->vidPidFailures;
        return int32_t{0};
      }
      *v = 0x11DB;
      *p = 0x1000;
      return int32_t{1};
    };
    e.StartPnpNotice = [](void* w) {
      current->window = w;
      return current->pnp;
    };
    e.TryDeviceOpen = [] { return ++current->tryOpenCalls, current->tryOpen; };
    e.GetDeviceVersion = [](uint16_t* v) {
      if (!current->versionOk) return int32_t{0};
      *v = pvrusb::kCmdTurbo;
      return int32_t{1};
    };
    e.UsbRead = [](void* buffer, int32_t limit) { return current->Read(static_cast<uint8_t*>(buffer), limit); };
    e.UsbCommandSend = [](int32_t code, const void* data, int32_t length) {
      return current->Command(code, static_cast<const uint8_t*>(data), length);
    };
    e.GetCrc16 = [](const void* d, int32_t n) { return pvrusb::Crc16(static_cast<const uint8_t*>(d), static_cast<size_t>(n)); };
    e.Get16bit = [](const void* p) { return pvrusb::Load16(static_cast<const uint8_t*>(p)); };
    e.Put16bit = [](void* p, uint16_t v) { pvrusb::Store16(static_cast<uint8_t*>(p), v); };
    e.Get32bit = [](const void* p) { return pvrusb::Load32(static_cast<const uint8_t*>(p)); };
    e.Put32bit = [](void* p, uint32_t v) { pvrusb::Store32(static_cast<uint8_t*>(p), v); };
    // Day 60447 gives 2024, 5, 17 and weekday 5, a Friday.
    e.ExtractMjd = [](int32_t mjd, uint16_t* y, uint8_t* m, uint8_t* d, uint8_t* w) {
      const std::chrono::sys_days day = pvrusb::kMjdEpoch + std::chrono::days{mjd};
      const std::chrono::year_month_day ymd{day};
      *y = static_cast<uint16_t>(static_cast<int>(ymd.year()));
      *m = static_cast<uint8_t>(static_cast<unsigned>(ymd.month()));
      *d = static_cast<uint8_t>(static_cast<unsigned>(ymd.day()));
      *w = static_cast<uint8_t>(std::chrono::weekday{day}.c_encoding());  // 0 = Sunday
      return int32_t{1};
    };
    // The inverse of ExtractMjd. The day is not checked against the month's length: 2024-02-30
    // yields the day number of 2024-03-01.
    e.MakeMjd = [](int32_t year, int32_t month, int32_t day) {
      const std::chrono::sys_days d{std::chrono::year{year} / static_cast<unsigned>(month) / static_cast<unsigned>(day)};
      return static_cast<int32_t>((d - pvrusb::kMjdEpoch).count());
    };
    // The task entry points record the request and return taskResult; no file is moved and no
    // message is posted to the window. Send takes the r argument first and receive takes it
    // second, but both write it on the left of the arrow.
    e.UsbTaskFileSend = [](const char* r, const char* p, void* w, int32_t msg) {
      current->tasks.push_back("send " + std::string(r) + " <- " + p + " msg " + std::to_string(msg));
      current->taskWindow = w;
      return current->taskResult;
    };
    e.UsbTaskFileReceive = [](const char* p, const char* r, void* w, int32_t msg) {
      current->tasks.push_back("receive " + std::string(r) + " -> " + p + " msg " + std::to_string(msg));
      current->taskWindow = w;
      return current->taskResult;
    };
    // The start position arrives in two halves and is widened before the shift, because shifting a
    // 32-bit value by 32 is undefined. High 1 and low 5 are recorded as 4294967301.
    e.UsbTaskFileSendPosi = [](const char* r, const char* p, void* w, int32_t msg, uint32_t high, uint32_t low) {
      current->tasks.push_back("send " + std::string(r) + " <- " + p + " msg " + std::to_string(msg) + " from " +
                               std::to_string((static_cast<uint64_t>(high) << 32) | low));
      current->taskWindow = w;
      return current->taskResult;
    };
    e.UsbTaskFileReceivePosi = [](const char* p, const char* r, void* w, int32_t msg, uint32_t high, uint32_t low) {
      current->tasks.push_back("receive " + std::string(r) + " -> " + p + " msg " + std::to_string(msg) + " from " +
                               std::to_string((static_cast<uint64_t>(high) << 32) | low));
      current->taskWindow = w;
      return current->taskResult;
    };
    usb.MarkLoaded(true);
  }
  // Frees the slot so that the next test can construct its own instance.
  ~FakeUsb() { current = nullptr; }
  // A copy's destructor would clear current while the original was still in use.
  FakeUsb(const FakeUsb&) = delete;
  FakeUsb& operator=(const FakeUsb&) = delete;

  // Adds a file (or folder) by its full receiver path.
  FakeFile& Add(const std::string& path, const std::string& data = std::string(), bool dir = false) {
    // Adding a path again replaces its data and dir but keeps the date, attribute bits and
    // reportedSize set earlier. The reference stays valid until the entry is erased, since map
    // nodes do not move. Give a folder's path without a final backslash, or Parent takes the
    // folder as its own parent.
    FakeFile& f = files[path];
    f.data = data;
    f.dir = dir;
    return f;
  }

  // Queues a scripted reply; while any are queued they answer instead of the model.
  void Script(uint32_t code, const std::vector<uint8_t>& data = {}) {
    // A queued packet goes out when the model would have replied, so a command that gets no reply
    // leaves the queue as it is. The model's state advances as usual behind the scripted answers.
    script.push_back(pvrusb::MakePacket(code, data.data(), data.size()));
  }
  void ScriptRaw(std::vector<uint8_t> packet) { script.push_back(std::move(packet)); }

  // Builds the entry used both in listings and as the header of a read. The buffer starts zeroed,
  // so a short name is followed by zeros; a longer one is cut at kEntryNameMax.
  static std::vector<uint8_t> MakeEntry(const std::string& name, const FakeFile& f) {
    std::vector<uint8_t> e(pvrusb::kEntrySize, 0);
    pvrusb::Store16(&e[pvrusb::kEntryMjdOffset], static_cast<uint16_t>(f.mjd));
    e[pvrusb::kEntryHourOffset] = f.hour;
    e[pvrusb::kEntryMinuteOffset] = f.minute;
    e[pvrusb::kEntrySecondOffset] = f.second;
    e[pvrusb::kEntryTypeOffset] = f.dir ? pvrusb::kEntryTypeDirectory : pvrusb::kEntryTypeFile;
    // Zero counts as an override: a 5-byte file with reportedSize 0 is listed as empty, while a
    // read still sends its 5 bytes.
    pvrusb::Store64(&e[pvrusb::kEntrySizeOffset],
                    f.reportedSize >= 0 ? static_cast<uint64_t>(f.reportedSize) : f.data.size());
    std::memcpy(&e[pvrusb::kEntryNameOffset], name.data(),
                std::min<size_t>(name.size(), pvrusb::kEntryNameMax));
    pvrusb::Store32(&e[pvrusb::kEntryAttrOffset], static_cast<uint32_t>(f.attrBits) << pvrusb::kEntryAttrShift);
    return e;
  }

  // Commands refused through sendFails are not in sent and so are not counted.
  int Count(int32_t code) const {
    int n = 0;
    for (const auto& s : sent) n += s.code == code ? 1 : 0;
    return n;
  }

  pvrusbex::TPvrUsb usb;
  std::map<std::string, FakeFile> files;
  // With 2 here, a folder of 5 entries is sent in parts of 2, 2 and 1.
  size_t listPartEntries = 574;
  bool reverseListing = false;  // lists a folder's entries in the opposite order
  // Must be above zero: NextBlock moves forward by this many bytes, and a zero would keep it at
  // the same offset.
  int32_t readBlock = pvrusb::kWriteBlockSize;
  std::deque<std::vector<uint8_t>> script;
  // Called for every reply the model or the script gives (1-based count, command code).
  std::function<Fault(uint64_t n, uint32_t code)> fault;
  // While set, Command returns 0 before it records anything, changes state or queues a reply.
  bool sendFails = false;

  std::vector<SentCommand> sent;
  // Holds the limit of each read, including reads that found nothing pending.
  std::vector<int32_t> readLimits;
  std::vector<std::string> arrivals, removals, tasks;
  int32_t pnp = 1, tryOpen = 0, arrival = 1, taskResult = 1;
  int vidPidFailures = 0, vidPidCalls = 0, tryOpenCalls = 0, initCalls = 0;
  bool versionOk = true, acceptTurbo = true;
  void* window = nullptr;
  void* taskWindow = nullptr;
  // Numbers the replies for the fault callback; scripted and dropped ones count too.
  uint64_t replies = 0;
  uint64_t listingBytes = 0;  // entry bytes of every listing part sent
  // The header of the last write transfer and the offsets of its data blocks.
  std::vector<uint8_t> lastHeader;
  // Cleared when a write request is accepted, so it describes the latest write transfer; a block
  // sent twice appears twice.
  std::vector<std::pair<uint64_t, size_t>> writtenBlocks;

 private:
  // Listing and Reading advance on the host's kCmdSuccess. A read ends through ReadEnd, where the
  // host's last confirmation gets no reply. A write goes from WriteHeader to WriteData once its
  // header is accepted.
  enum class State { Idle, Listing, Reading, ReadEnd, WriteHeader, WriteData };

  static std::string Parent(const std::string& path) {
    const size_t at = path.rfind('\\');
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
  }

  void Reply(uint32_t code, const std::vector<uint8_t>& data = {}) {
    std::vector<uint8_t> packet = pvrusb::MakePacket(code, data.data(), data.size());
    if (!script.empty()) {
      packet = std::move(script.front());
      script.pop_front();
    }
    ++replies;
    // The callback gets the code the model chose, even when a scripted packet has taken that
    // reply's place.
    const Fault f = fault ? fault(replies, code) : Fault::None;
    // The emptied packet is still queued, so the loss uses up one read and later replies keep
    // their order.
    if (f == Fault::Drop) packet.clear();
    // A raw scripted packet needs at least 4 bytes for this fault, and at least 2 for the length
    // faults below.
    if (f == Fault::BadCheck) packet[3] ^= 0x21;
    if (f == Fault::ShortLength) pvrusb::Store16(&packet[0], static_cast<uint16_t>(packet.size() + 1));
    if (f == Fault::TinyLength) pvrusb::Store16(&packet[0], 7);
    pending.push_back(std::move(packet));
  }

  int32_t Read(uint8_t* buffer, int32_t limit) {
    readLimits.push_back(limit);
    if (pending.empty()) return 0;
    std::vector<uint8_t> p = std::move(pending.front());
    pending.pop_front();
    if (p.empty()) return 0;  // a lost reply
    // One read takes one packet. What exceeds the limit is gone, not kept for the next read: a
    // 100-byte packet read with limit 64 loses 36 bytes.
    const size_t n = std::min(p.size(), static_cast<size_t>(limit));
    std::memcpy(buffer, p.data(), n);
    return static_cast<int32_t>(n);
  }

  // Sends the next piece of the file, or the end mark. With readBlock 4, a 10-byte file read from
  // 0 goes out as 4, 4 and 2 bytes, then the end; a start at or past the size gets the end at
  // once.
  void NextBlock() {
    const std::string& data = files[path_].data;
    if (offset >= data.size()) {
      state = State::ReadEnd;
      Reply(pvrusb::kCmdHddFileEnd);
      return;
    }
    const size_t n = std::min<size_t>(readBlock, data.size() - offset);
    std::vector<uint8_t> block(8 + n);  // the 64-bit offset, then the bytes
    pvrusb::Store64(block.data(), offset);
    std::memcpy(&block[8], data.data() + offset, n);
    offset += n;
    Reply(pvrusb::kCmdHddFileData, block);
  }

  int32_t Command(int32_t code, const uint8_t* data, int32_t length) {
    if (sendFails) return 0;
    sent.push_back(SentCommand{code, std::vector<uint8_t>(data, data + (data != nullptr ? length : 0))});
    // The payload read as text up to its first zero, with length as the bound in case there is
    // none.
    const std::string text = data != nullptr ? std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), static_cast<size_t>(length))) : std::string();
    switch (code) {
      case pvrusb::kCmdTurbo:
        Reply(acceptTurbo ? pvrusb::kCmdSuccess : pvrusb::kCmdFail);
        break;
      case pvrusb::kCmdHddDir: {
        // Drops what an abandoned listing left behind. The parts are built in full here, so later
        // changes to files do not alter a listing under way.
        parts.clear();
        std::vector<uint8_t> part;
        size_t inPart = 0;
        std::vector<std::pair<std::string, const FakeFile*>> listed;
        for (const auto& [p, f] : files) {
          // The requested folder must end in a backslash to match Parent. Direct children alone
          // match, and an unknown folder looks the same as an empty one.
          if (Parent(p) == text) listed.emplace_back(p.substr(text.size()), &f);
        }
        if (reverseListing) std::reverse(listed.begin(), listed.end());
        for (const auto& [name, f] : listed) {
          const auto e = MakeEntry(name, *f);
          part.insert(part.end(), e.begin(), e.end());
          if (++inPart == listPartEntries) {
            parts.push_back(part);
            part.clear();
            inPart = 0;
          }
        }
        // Skipped when the entries filled the parts exactly, so no empty part is sent.
        if (!part.empty()) parts.push_back(part);
        // Set before falling through, so the confirmation branch sends the first part, or the end
        // mark for an empty folder. Each later kCmdSuccess from the host fetches the next part.
        state = State::Listing;
        [[fallthrough]];
      }
      case pvrusb::kCmdSuccess:
        if (state == State::Listing) {
          if (parts.empty()) {
            state = State::Idle;
            Reply(pvrusb::kCmdHddDirEnd);
          } else {
            listingBytes += parts.front().size();
            Reply(pvrusb::kCmdHddDirPart, parts.front());
            parts.erase(parts.begin());
          }
        } else if (state == State::Reading) {
          NextBlock();
        } else if (state == State::ReadEnd) {
          state = State::Idle;
        }
        break;
      case pvrusb::kCmdCancel:
        state = State::Idle;
        // Packets queued earlier are not discarded, so the host reads those before this
        // confirmation.
        Reply(pvrusb::kCmdSuccess);
        break;
      case pvrusb::kCmdFail:
        state = State::Idle;
        break;
      case pvrusb::kCmdHddDelete:
        // Erases the exact path; entries below a deleted folder stay in the map.
        Reply(files.erase(text) != 0 ? pvrusb::kCmdSuccess : pvrusb::kCmdFail);
        break;
      case pvrusb::kCmdHddFileSend: {
        // The payload is a direction byte, a 16-bit name length, the name and a 64-bit offset.
        // With a length of 6 the name fills bytes 3 to 8 and the offset starts at 9. The name
        // itself is read up to its zero, so it must carry one.
        const size_t n = pvrusb::Load16(data + 1);
        path_ = std::string(reinterpret_cast<const char*>(data + 3));
        offset = pvrusb::Load64(data + 3 + n);
        if (data[0] == pvrusb::kDirectionToPc) {
          auto it = files.find(path_);
          if (it == files.end()) {
            Reply(pvrusb::kCmdFail);
            break;
          }
          // Just the header goes out now; the first data block waits for the host's kCmdSuccess.
          state = State::Reading;
          Reply(pvrusb::kCmdHddFileHeader, MakeEntry(path_.substr(Parent(path_).size()), it->second));
        } else {
          state = State::WriteHeader;
          // Starting at the offset makes a transfer without data blocks end there.
          writeEnd = offset;
          writtenBlocks.clear();
          Reply(pvrusb::kCmdSuccess);
        }
        break;
      }
      case pvrusb::kCmdHddFileHeader: {
        // Stored before the checks, so a test can also look at a refused header.
        lastHeader.assign(data, data + length);
        // Like a receiver, the file written is the one the header names; a header that
        // names another file than the request is refused.
        const auto* name = reinterpret_cast<const char*>(data + pvrusb::kEntryNameOffset);
        const std::string headerName(name, strnlen(name, pvrusb::kEntryNameMax + 1));
        if (length != pvrusb::kEntrySize || state != State::WriteHeader || headerName != path_.substr(Parent(path_).size())) {
          state = State::Idle;
          Reply(pvrusb::kCmdFail);
          break;
        }
        // Creates the entry if it is new and keeps existing data, which a write from a later
        // offset builds on. The header's date and attributes are not copied to the file.
        files[path_];
        state = State::WriteData;
        Reply(pvrusb::kCmdSuccess);
        break;
      }
      case pvrusb::kCmdHddFileData: {
        const uint64_t at = pvrusb::Load64(data);
        std::string& d = files[path_].data;
        const size_t n = static_cast<size_t>(length - 8);
        // Growing fills any gap with zeros. Existing bytes are overwritten in place, so a repeated
        // block does not lengthen the file.
        if (d.size() < at + n) d.resize(at + n);
        std::memcpy(&d[at], data + 8, n);
        writeEnd = std::max<uint64_t>(writeEnd, at + n);
        writtenBlocks.emplace_back(at, n);
        Reply(pvrusb::kCmdSuccess);
        break;
      }
      case pvrusb::kCmdHddFileEnd:
        // Cuts the file at the end of what was written: 100 bytes rewritten from offset 40 with
        // one 10-byte block become 50.
        files[path_].data.resize(writeEnd);
        state = State::Idle;
        Reply(pvrusb::kCmdSuccess);
        break;
      default:
        Reply(pvrusb::kCmdFail);
    }
    // Means that the command was accepted for sending; a refusal by the receiver arrives as a
    // kCmdFail reply.
    return 1;
  }

  static inline FakeUsb* current = nullptr;
  std::deque<std::vector<uint8_t>> pending;
  std::vector<std::vector<uint8_t>> parts;
  State state = State::Idle;
  std::string path_;
  // The next byte to send during a read; a write uses it just to set where writeEnd starts.
  uint64_t offset = 0;
  uint64_t writeEnd = 0;
};

}  // namespace pvr::testing
