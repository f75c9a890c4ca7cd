// The background transfers (UsbTaskFileSend, UsbTaskFileReceive): one thread per task,
// which posts the end to the copier's window.
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "emulator/os.h"
#include "emulator/receiver.h"
#include "platform/native_path.h"
#include "pvrusb/packet.h"
#include "pvrusb/window.h"

namespace emulator {

using namespace pvrusb;  // the command codes

// Call this without holding mutex_: a running task locks it for every block, so the join would
// wait forever.
void Receiver::JoinTasks() {
  cancelTask_ = true;
  for (Task& t : tasks_) {
    if (t.thread.joinable()) t.thread.join();
  }
  tasks_.clear();
  cancelTask_ = false;
}

// StartTask calls this with mutex_ held. That cannot deadlock, because the done flag is set after
// RunTask has returned and taken its last lock.
void Receiver::ReapFinishedTasks() {
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    if (it->done->load()) {
      if (it->thread.joinable()) it->thread.join();
      it = tasks_.erase(it);
    } else {
      ++it;
    }
  }
}

int32_t Receiver::StartTask(bool toReceiver, const std::string& receiverPath, const std::string& pcPath,
                            void* window, int32_t message, uint64_t offset) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || unplugged_ || window == nullptr) return 0;
  const auto device = MapPath(settings_.disk, receiverPath);
  if (!device) return 0;
  std::error_code ec;
  const std::filesystem::path source = toReceiver ? platform::NativePath(pcPath) : *device;
  const std::filesystem::path dest = toReceiver ? *device : platform::NativePath(pcPath);
  // A bare file name has an empty parent path, so the current folder is checked in its place.
  if (!std::filesystem::is_regular_file(source, ec) || !std::filesystem::is_directory(dest.parent_path().empty() ? "." : dest.parent_path(), ec)) {
    return 0;
  }
  ReapFinishedTasks();
  // Held before the thread exists, so the window outlasts the transfer. RunTask releases it at its
  // end, or the handler below does when no thread starts.
  RetainWindow(window);
  taskPercent_ = 0;
  cancelTask_ = false;
  Task task;
  // Shared with the thread, so the flag stays valid while the Task is moved into the list.
  task.done = std::make_shared<std::atomic<bool>>(false);
  try {
    task.thread = std::thread(
        [this, toReceiver, dev = *device, pc = platform::NativePath(pcPath), window, message, offset, done = task.done] {
          RunTask(toReceiver, dev, pc, window, message, offset);
          *done = true;
        });
    tasks_.push_back(std::move(task));
  } catch (const std::exception&) {
    // No thread, no transfer: an error result, nothing thrown through the C interface.
    ReleaseWindow(window);
    return 0;
  }
  return 1;
}

// Only raises the flag. A task notices it before its next block and then posts the result 0; the
// flag is common to all tasks.
int32_t Receiver::CancelTask() {
  cancelTask_ = true;
  return 1;
}

void Receiver::RunTask(bool toReceiver, std::filesystem::path device, std::filesystem::path pc, void* window,
                       int32_t message, uint64_t offset) {
  const std::filesystem::path& source = toReceiver ? pc : device;
  const std::filesystem::path& dest = toReceiver ? device : pc;
  bool ok = false;
  {
    // Both streams are closed when this scope ends, so the files are free before the window hears
    // of the result.
    std::ifstream in(source, std::ios::binary);
    std::fstream out;
    std::error_code ec;
    if (offset == 0 || !std::filesystem::exists(dest, ec)) {
      out.open(dest, std::ios::out | std::ios::binary | std::ios::trunc);
    } else {
      // Opening for reading and writing keeps the bytes already there, which a resumed transfer
      // builds on.
      out.open(dest, std::ios::in | std::ios::out | std::ios::binary);
    }
    const uint64_t total = std::filesystem::file_size(source, ec);
    in.seekg(static_cast<std::streamoff>(offset));
    out.seekp(static_cast<std::streamoff>(offset));
    ok = static_cast<bool>(in) && static_cast<bool>(out);
    std::vector<char> block(kBlock);
    uint64_t done = offset;
    while (ok) {
      in.read(block.data(), static_cast<std::streamsize>(block.size()));
      const auto got = static_cast<uint64_t>(in.gcount());
      // A short last block sets the stream's fail state but still has bytes to write. The read
      // after it gives 0 and ends the loop with ok still true.
      if (got == 0) break;
      {
        // Held for the checks and the count only; the disk write below runs unlocked, so other
        // calls get their turn between blocks.
        std::lock_guard<std::mutex> lock(mutex_);
        if (unplugged_ || cancelTask_) {
          ok = false;
          break;
        }
        // The block crosses the cable as a data packet (offset and bytes), traced as one.
        Trace(toReceiver ? "recv" : "send", kCmdHddFileData, 8 + got);
        CountData(got);
        // Tested again after the count, under the same lock: a block during which the receiver
        // goes is not written.
        if (unplugged_) {
          ok = false;
          break;
        }
      }
      out.write(block.data(), static_cast<std::streamsize>(got));
      if (!out) ok = false;
      done += got;
      // The start offset counts as done: resuming at 500 of 1000 bytes and copying 250 shows 75.
      if (total > 0) taskPercent_ = static_cast<int32_t>(done * 100 / total);
    }
    out.close();
    if (ok) {
      // Cuts what an older, longer file had beyond the copied end. Size and time are set after the
      // close, since a late flush would write again and renew the time.
      std::filesystem::resize_file(dest, done, ec);
      const auto when = std::filesystem::last_write_time(source, ec);
      if (!ec) std::filesystem::last_write_time(dest, when, ec);
    }
  }
  PostToWindow(window, pvrusb::kWmCommand, static_cast<uintptr_t>(message), ok ? 1 : 0);
  ReleaseWindow(window);
}

}  // namespace emulator
