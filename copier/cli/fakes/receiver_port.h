// Test doubles for the copy driver: a receiver port whose streams read and write the files of
// the one in-memory file system (platform/fakes/file_system.h), PC and receiver files alike.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "copier/cli/copy_driver.h"
#include "copier/cli/receiver_port.h"
#include "platform/clock.h"
#include "platform/fakes/clock.h"
#include "platform/fakes/file_system.h"

namespace copier {

// What the streams do beyond reading and writing the files, which are the fake file system's,
// keyed by the path the driver uses.
struct FakeDisk {
  // Fault injection, by path: reads fail once this many bytes were read; writes store at most
  // this many bytes in total.
  std::map<std::string, int64_t> readFailAfter;
  std::map<std::string, int64_t> writeLimit;
  std::map<std::string, int64_t> reportedSize;  // GetSize64 answers this instead
  std::map<std::string, int> throwOnRead;        // the read with this number (from 1) throws
  std::vector<std::string> opened;  // "R path" / "C path" in order
  std::vector<int32_t> readCounts;  // every Read's result, all streams
  std::vector<int32_t> writeCounts;
  platform::FakeTicks* ticks = nullptr;       // advanced by ticksPerRead on each Read
  uint32_t ticksPerRead = 0;
  // Kernel copies between two streams whose paths do not start with "#" (when on), and the
  // bytes each call moved.
  bool kernelCopy = false;
  std::vector<int64_t> kernelCopies;
  std::map<std::string, uint32_t> writeStamps;  // SetWriteStamp calls on streams, by path
  std::map<std::string, size_t> writeStampedAt;  // the file's size when its stamp was given
  // Writes past writeLimit store the whole block yet report nothing written (a lost reply).
  std::map<std::string, bool> storedButRefused;
};

class FakeStream : public CopyStream {
 public:
  FakeStream(FakeDisk& disk, std::map<std::string, std::string>& files, std::string path)
      : disk_(disk), files_(files), path_(std::move(path)) {}
  int32_t Read(void* buffer, int32_t count) override {
    auto thrower = disk_.throwOnRead.find(path_);
    if (thrower != disk_.throwOnRead.end() && ++reads_ == thrower->second) throw std::runtime_error("read");
    const std::string& data = files_[path_];
    int64_t available = static_cast<int64_t>(data.size()) - pos_;
    auto fail = disk_.readFailAfter.find(path_);
    last_error_ = 0;
    if (fail != disk_.readFailAfter.end() && pos_ + count > fail->second) {
      available = std::max<int64_t>(0, std::min<int64_t>(available, fail->second - pos_));
      if (available < count) last_error_ = -983044;
    }
    const int32_t n = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(available, count)));
    std::memcpy(buffer, data.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    if (last_error_ != 0) {
      pos_ -= n;
      disk_.readCounts.push_back(0);
      return 0;
    }
    disk_.readCounts.push_back(n);
    if (disk_.ticks) disk_.ticks->now += disk_.ticksPerRead;
    return n;
  }
  int32_t Write(const void* buffer, int32_t count) override {
    std::string& data = files_[path_];
    int32_t n = count;
    auto limit = disk_.writeLimit.find(path_);
    if (limit != disk_.writeLimit.end()) n = static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(count, limit->second - pos_)));
    data.resize(static_cast<size_t>(pos_));
    if (n < count && disk_.storedButRefused[path_]) {
      data.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
      n = 0;
    } else {
      data.append(static_cast<const char*>(buffer), static_cast<size_t>(n));
    }
    pos_ += n;
    last_error_ = n < count ? -983044 : 0;
    disk_.writeCounts.push_back(n);
    return n;
  }
  void SetWriteStamp(uint32_t packed) override {
    disk_.writeStamps[path_] = packed;
    disk_.writeStampedAt[path_] = files_[path_].size();
  }
  int64_t LastError() const override { return last_error_; }
  int64_t GetSize64() override {
    auto reported = disk_.reportedSize.find(path_);
    if (reported != disk_.reportedSize.end()) return reported->second;
    return static_cast<int64_t>(files_[path_].size());
  }
  int64_t Seek64(int64_t offset, int origin) override {
    const int64_t base = origin == 0 ? 0 : origin == 1 ? pos_ : static_cast<int64_t>(files_[path_].size());
    if (base + offset < 0) return -copier::kErrorNegativeSeek;
    pos_ = base + offset;
    return pos_;
  }
  int64_t KernelCopyFrom(CopyStream& source, int64_t count) override {
    auto* from = dynamic_cast<FakeStream*>(&source);
    if (!disk_.kernelCopy || from == nullptr || path_[0] == '#' || from->path_[0] == '#') {
      return kKernelCopyUnsupported;
    }
    const std::string& data = files_[from->path_];
    const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, static_cast<int64_t>(data.size()) - from->pos_));
    const std::string bytes = data.substr(static_cast<size_t>(from->pos_), static_cast<size_t>(n));
    from->pos_ += n;
    std::string& out = files_[path_];
    out.resize(static_cast<size_t>(pos_));
    out += bytes;
    pos_ += n;
    disk_.kernelCopies.push_back(n);
    return n;
  }

 private:
  FakeDisk& disk_;
  std::map<std::string, std::string>& files_;
  std::string path_;
  int64_t pos_ = 0;
  int64_t last_error_ = 0;
  int reads_ = 0;
};

class FakeReceiverPort : public ReceiverPort {
 public:
  struct Config {
    bool dllLoaded = true;
    int pumpsUntilConnected = 0;  // 0: connected at once
    bool startThrows = false;
    bool acceptTurbo = true;      // false: the receiver keeps turbo off
    bool startTaskResult = true;
    bool taskSucceeds = true;
    bool listThrows = false;
    int32_t searchCode = 0;  // SearchReceiver answers this code when not 0
    std::map<int32_t, std::string> searchTexts;  // SearchErrorText's words for a code
    std::string listError;   // not empty: the listing fails with this cause
    std::map<std::string, std::vector<ListedEntry>> listings;  // by the searched path

    // What happened, kept here because the driver frees the port before it ends.
    bool notificationStarted = false;
    int pumps = 0;
    int32_t listedWithAttr = 0;
    std::vector<bool> turboCalls;
    std::vector<std::string> tasks;
    bool destroyed = false;
    int cancels = 0;
    bool cancelEndsTask = true;
    // An assist transfer ends at the first pump after its percents are all read (none: at once).
    std::vector<int32_t> percents;
  };

  FakeReceiverPort(TEventHandler& handler, Config& config, FakeDisk& disk, platform::FakeFileSystem& files,
                   platform::FakeTicks& ticks)
      : handler_(handler), config_(config), disk_(disk), files_(files), ticks_(ticks) {}
  ~FakeReceiverPort() override { config_.destroyed = true; }

  bool DllLoaded() const override { return config_.dllLoaded; }
  void StartDeviceNotification() override {
    if (config_.startThrows) throw std::runtime_error("boom");
    handler_.ShowTryDetect();
    if (config_.pumpsUntilConnected == 0) {
      connected_ = true;
      handler_.ShowDeviceFound();
    } else {
      handler_.ShowWaiting();
    }
    config_.notificationStarted = true;
  }
  bool Connected() const override { return connected_; }
  bool TurboMode() const override { return turbo_; }
  void SetTurboMode(bool on) override {
    config_.turboCalls.push_back(on);
    if (config_.acceptTurbo || !on) turbo_ = on;
  }
  bool StartCopyTask(const std::string& source, const std::string& dest, int64_t offset) override {
    config_.tasks.push_back(source + " -> " + dest + (offset > 0 ? " from " + std::to_string(offset) : ""));
    taskOffset_ = offset;
    if (!config_.startTaskResult) return false;
    pendingTask_ = true;
    taskSource_ = source;
    taskDest_ = dest;
    return true;
  }
  void CancelCopyTask() override {
    ++config_.cancels;
    if (pendingTask_ && config_.cancelEndsTask) config_.taskSucceeds = false;
  }
  int32_t CopyTaskPercent() override {
    if (!pendingTask_ || config_.percents.empty()) return -1;
    const int32_t p = config_.percents.front();
    config_.percents.erase(config_.percents.begin());
    return p;
  }
  std::vector<ListedEntry> ListReceiver(const std::string& path, int32_t attr) override {
    config_.listedWithAttr = attr;
    if (config_.listThrows) throw std::runtime_error("date");
    if (!config_.listError.empty()) throw ListingError(config_.listError);
    auto it = config_.listings.find(path);
    return it == config_.listings.end() ? std::vector<ListedEntry>{} : it->second;
  }
  std::string SearchErrorText(int32_t code) const override {
    auto text = config_.searchTexts.find(code);
    return text == config_.searchTexts.end() ? "error " + std::to_string(code) : text->second;
  }
  int32_t SearchReceiver(const std::string& path, int32_t attr, std::vector<ListedEntry>& entries) override {
    config_.listedWithAttr = attr;
    if (config_.searchCode != 0) return config_.searchCode;
    entries = ListReceiver(path, attr);
    return entries.empty() ? copier::kFindNoMoreFiles : copier::kFindOk;
  }
  std::string ResolvePath(const std::string& path) const override {
    std::string p = path.size() > 1 && path[1] == ':' ? path.substr(2) : path;
    return p;
  }
  std::unique_ptr<CopyStream> OpenStream(const std::string& path, uint16_t mode) override {
    if (mode == kOpenPartialNew) {
      disk_.opened.push_back("N " + path);
      if (path.find("denied") != std::string::npos) throw std::runtime_error("Permission denied");
      if (files_.NameTaken(path)) throw std::runtime_error("File exists");
      files_.files[path].clear();
    } else if (mode == kOpenPartialTake || mode == kOpenPartialTakeEmpty || mode == kOpenPartialHold) {
      disk_.opened.push_back((mode == kOpenPartialTake ? "T " : mode == kOpenPartialHold ? "H " : "E ") + path);
      if (files_.foreign.count(path) != 0) throw std::runtime_error("Operation not permitted");
      if (files_.files.count(path) == 0) throw std::runtime_error("No such file or directory");
      if (mode == kOpenPartialTakeEmpty) files_.files[path].clear();
    } else if (mode == kOpenCreate) {
      disk_.opened.push_back("C " + path);
      if (path.find("denied") != std::string::npos || path.back() == '/' || path.back() == '\\') {
        throw std::runtime_error("Cannot create file " + path);
      }
      files_.files[path].clear();
    } else if (mode == kOpenReadWrite) {
      disk_.opened.push_back("W " + path);
      if (!files_.files.count(path)) throw std::runtime_error("Cannot open file " + path);
    } else {
      disk_.opened.push_back("R " + path);
      if (!files_.files.count(path)) throw std::runtime_error("Cannot open file " + path);
    }
    return std::make_unique<FakeStream>(disk_, files_.files, path);
  }
  void ProcessMessages() override {
    ++config_.pumps;
    if (!connected_ && config_.notificationStarted && config_.pumps >= config_.pumpsUntilConnected) {
      connected_ = true;
      handler_.ShowDeviceFound();
    }
    if (pendingTask_ && config_.percents.empty()) {
      pendingTask_ = false;
      if (config_.taskSucceeds) {
        std::string& out = files_.files[taskDest_];
        out = out.substr(0, static_cast<size_t>(taskOffset_)) + files_.files[taskSource_].substr(static_cast<size_t>(taskOffset_));
        handler_.HandleTaskDone();
      } else {
        handler_.HandleTaskFailed();
      }
    }
  }
  void WaitForMessage(uint32_t timeout_ms) override { ticks_.now += timeout_ms; }

 private:
  TEventHandler& handler_;
  Config& config_;
  FakeDisk& disk_;
  platform::FakeFileSystem& files_;
  platform::FakeTicks& ticks_;
  bool connected_ = false;
  bool turbo_ = false;
  bool pendingTask_ = false;
  std::string taskSource_, taskDest_;
  int64_t taskOffset_ = 0;
};

}  // namespace copier
