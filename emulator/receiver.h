// The emulated receiver behind the library's entry points. Its members live by job:
// receiver.cpp (session and device life cycle), settings.cpp, hotplug.cpp (the watcher
// thread), commands.cpp (command handling), reply_queue.cpp, faults.cpp, trace.cpp and
// tasks.cpp (the background transfer threads).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "emulator/disk.h"
#include "emulator/disk_file.h"
#include "emulator/settings.h"

namespace emulator {

class Receiver {
 public:
  ~Receiver();

  // A fresh session (InitDevice): with the settings given in process, if any, else with those
  // of the environment.
  void Init();
  // A fresh session with these settings, which later sessions keep.
  void Init(const Settings& settings);
  int32_t StartPnpNotice(void* window);
  int32_t TryDeviceOpen();
  int32_t DeviceArrival(const char* path);
  void DeviceRemoval();
  int32_t Identify(uint32_t* vendor, uint32_t* product);
  int32_t Version(uint16_t* version);
  int32_t CommandSend(uint32_t command, const uint8_t* data, int32_t length);
  int32_t Read(uint8_t* buffer, int32_t limit);
  int32_t StartTask(bool toReceiver, const std::string& receiverPath, const std::string& pcPath, void* window,
                    int32_t message, uint64_t offset);
  int32_t TaskPercent() const { return taskPercent_.load(); }
  // The packet byte order of this session (also that of the Get/Put entry points).
  ByteOrder Order() const { return order_.load(); }
  int32_t CancelTask();

 private:
  enum class State { Idle, Listing, ReadHeader, ReadData, ReadEnd, WriteHeader, WriteData };

  bool Attached() const;
  void Reply(uint32_t command, const uint8_t* data = nullptr, size_t length = 0);
  void SendPacket(uint32_t command, std::vector<uint8_t> packet);  // data already at byte 8
  // A file-data reply whose fileBytes bytes stay in the file until it is read: head holds
  // the packet's header room and the block offset.
  void SendFileBlock(std::vector<uint8_t> head, size_t fileBytes);
  void Frame(uint8_t* packet, size_t size, uint32_t command, bool damaged) const;
  size_t ReadFileAt(uint64_t offset, uint8_t* into, size_t count);
  void CloseFile();  // staged blocks are written and pending file-data replies take their bytes first
  bool WriteStaged();  // the blocks taken but not written yet; false when the file refused them
  bool WriteWholePages(uint64_t at, const uint8_t* bytes, size_t count);
  std::vector<uint8_t> TakePacketBuffer(size_t size);
  void RecyclePacketBuffer(std::vector<uint8_t> packet);
  void ReplyFail();
  void Trace(const char* direction, uint32_t command, size_t length);
  void CountData(uint64_t bytes);  // may remove the receiver
  void Unplug();
  void JoinTasks();
  void ReapFinishedTasks();  // joins the transfer threads that have ended
  void StopWatch();
  void Watch();              // announces arrival and removal of the disk folder
  void Announce(uint32_t event);
  // The steps of command handling (commands.cpp).
  bool Accepts(const uint8_t* data, int32_t length) const;
  void Abandon();
  void SetTurbo(const uint8_t* data, size_t size);
  bool StartListing(const uint8_t* data, size_t size);
  void Acknowledge();
  void Delete(const uint8_t* data, size_t size);
  void TakeFileHeader(const uint8_t* data, size_t size);
  void TakeFileData(const uint8_t* data, size_t size);
  void EndWrite();
  bool FinishWrite();  // false when the last blocks could not be written
  void SendNextBlock();
  void HandleTransferRequest(const uint8_t* data, int32_t length);
  void RunTask(bool toReceiver, std::filesystem::path device, std::filesystem::path pc, void* window,
               int32_t message, uint64_t offset);

  void Start(const Settings& settings);

  mutable std::mutex mutex_;
  std::optional<Settings> given_;  // the settings given in process
  Settings settings_;
  std::ofstream trace_;
  bool open_ = false;
  bool unplugged_ = false;
  void* pnpWindow_ = nullptr;
  uint64_t replies_ = 0;
  uint64_t dataBytes_ = 0;
  // A reply waiting to be read. A file-data reply keeps its bytes in the file until then, so
  // they go from the file straight into the reader's buffer.
  struct Pending {
    std::vector<uint8_t> packet;  // empty: a lost reply
    size_t fileBytes = 0;         // bytes of the file that follow the packet's block offset
    bool damaged = false;         // its check value is spoilt when it is framed (faults)
  };
  std::deque<Pending> pending_;
  std::vector<std::vector<uint8_t>> spare_;   // buffers of packets already read, for reuse
  bool turbo_ = false;

  State state_ = State::Idle;
  std::vector<std::vector<uint8_t>> listParts_;
  size_t nextPart_ = 0;
  std::filesystem::path filePath_;
  DiskFile file_;
  uint64_t fileOffset_ = 0;
  uint64_t fileSize_ = 0;   // the end of the file being read, as last seen
  uint64_t writeEnd_ = 0;
  // File data taken by a write and not yet written to file_: the bytes after the last page
  // boundary the write reached, less than a page (see WriteWholePages).
  static constexpr uint64_t kPageSize = 4096;
  std::vector<uint8_t> staged_;
  std::optional<std::filesystem::file_time_type> writeTime_;

  struct Task {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Task> tasks_;
  std::atomic<ByteOrder> order_{ByteOrder::Big};
  uint64_t commands_ = 0;
  std::string writeName_;        // the name the transfer request asked for
  uint64_t writeOffset_ = 0;     // where the next data block of a write must start
  bool writeReadOnly_ = false;   // the header's attribute marks the file read-only
  std::thread watcher_;
  std::atomic<bool> stopWatch_{false};
  bool announced_ = false;       // the copier was told the receiver is there
  std::vector<uint8_t> arrival_;
  std::atomic<int32_t> taskPercent_{0};
  std::atomic<bool> cancelTask_{false};
  std::vector<uint8_t> removal_;  // the removal notification, valid until the next Init
};

Receiver& TheReceiver();

}  // namespace emulator
