// The copy through two streams: the system's kernel copy between two PC files, else the
// buffer loop, with the smart turbo pause between blocks.
#include "copier/cli/copy_run.h"

#include <algorithm>

#include "copier/cli/receiver_start.h"
#include "copier/names/names.h"

namespace copier {
namespace {

// Bytes one kernel copy call moves at most: large enough to cost nothing, small enough for
// the progress line to move.
constexpr int64_t kKernelCopyChunk = int64_t{64} << 20;

}  // namespace

// "error N", and the stream's text of it when it has one.
std::string CopyDriver::ErrorOf(const CopyStream& stream) {
  const std::string text = stream.LastErrorText();
  return "error " + std::to_string(stream.LastError()) + (text.empty() ? std::string() : ": " + text);
}

// Copies from the streams' positions (offset, 0 for a new copy) to the end of the source.
bool CopyDriver::StreamCopy(CopyStream& source, CopyStream& dest, int64_t file_size, int64_t offset,
                            uint32_t start_tick) {
  ProgressLine& progress = progress_;
  const int32_t block = s_.BufferSize;
  int64_t total = offset;
  moved_ = 0;
  method_ = "buffer copy";
  if (!source_receiver_ && !dest_receiver_) {
    const int64_t first = dest.KernelCopyFrom(source, kKernelCopyChunk);
    if (first != kKernelCopyUnsupported) {
      method_ = "kernel copy";
      for (int64_t k = first; k != 0; k = dest.KernelCopyFrom(source, kKernelCopyChunk)) {
        if (k < 0) {
          progress.Erase();
          return Failed("copying " + Shown(current_source_) + " to " + Shown(current_dest_) + " failed");
        }
        total += k;
        moved_ += k;
        progress.Update(total, file_size, moved_, start_tick);
        if (StopRequested()) {
          progress.Erase();
          return Stopped();
        }
      }
      progress.Erase();
      // As for the buffer loop: a source that grew while it was copied is copied whole.
      return total >= file_size || EndedEarly(total, file_size);
    }
  }
  int32_t n = 0;
  do {
    n = source.Read(buffer_.get(), block);
    if (n < block && source.LastError() != 0) {
      progress.Erase();
      return Failed("reading " + Shown(current_source_) + " failed (" + ErrorOf(source) + ")");
    }
    // The last write (the short block) gives a receiver file the source's date and time.
    if (n < block && dest_stamp_ != 0) dest.SetWriteStamp(dest_stamp_);
    const int32_t written = dest.WriteInPlace(buffer_.get(), n);
    if (written != n) {
      progress.Erase();
      const int32_t stored = written < 0 ? 0 : written;
      moved_ += stored;
      return Failed("writing " + Shown(current_dest_) + " failed (" + std::to_string(stored) + " of " +
                    std::to_string(n) + " Bytes of the block written, " + ErrorOf(dest) + ")");
    }
    total += n;
    moved_ += n;
    progress.Update(total, file_size, moved_, start_tick);
    if (n >= block && StopRequested()) {
      progress.Erase();
      return Stopped();
    }
    // The pause lets the remote control through between blocks; after the last block the
    // file is done and nothing waits.
    if (s_.SmartTurbo && n >= block) {
      receiver_->SetTurboMode(false);
      const uint32_t idle_start = ticks_.Ticks();
      const uint32_t idle = static_cast<uint32_t>(s_.IdleTime < 0 ? 0 : s_.IdleTime);
      while (ticks_.Ticks() - idle_start < idle && !StopRequested()) {
        receiver_->ProcessMessages();
        const uint32_t passed = ticks_.Ticks() - idle_start;
        if (passed < idle) receiver_->WaitForMessage(std::min(idle - passed, kWaitSliceMs));
      }
      // A stop during the pause ends the copy here, turbo still off.
      if (StopRequested()) {
        progress.Erase();
        return Stopped();
      }
      receiver_->SetTurboMode(true);
    }
  } while (n >= block);
  progress.Erase();
  // Fewer bytes than the size at the start means the source ended early. More is a file
  // that grew while it was copied (a recording still being made), copied whole.
  return total >= file_size || EndedEarly(total, file_size);
}

}  // namespace copier
