// The receiver's command handling: listings, deletes, reads and writes of files packet by
// packet.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "emulator/receiver.h"
#include "platform/native_path.h"
#include "pvrusb/packet.h"
#include "pvrusb/wire.h"

namespace emulator {

using namespace pvrusb;  // the command codes and the entry layout

namespace {

std::string PathText(const uint8_t* data, size_t length) {
  const auto* text = reinterpret_cast<const char*>(data);
  return std::string(text, strnlen(text, length));
}

// A path as a command carries it: not empty, its one zero byte the last of the data.
bool WellFormedPath(const uint8_t* data, size_t length) {
  return data != nullptr && length >= 2 && data[length - 1] == 0 &&
         strnlen(reinterpret_cast<const char*>(data), length) == length - 1;
}

std::string LastComponent(const std::string& path) {
  const size_t at = path.rfind('\\');
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

void Receiver::SendNextBlock() {
  // At the end seen so far the file is asked again: it may have grown since.
  if (fileOffset_ >= fileSize_) {
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(filePath_, ec);
    if (!ec) fileSize_ = size;
  }
  const uint64_t got = fileOffset_ < fileSize_ ? std::min(kBlock, fileSize_ - fileOffset_) : 0;
  if (got == 0) {
    state_ = State::ReadEnd;
    Reply(kCmdHddFileEnd);
    return;
  }
  // The packet's header room (8) and block offset (8); the bytes are read with the packet.
  std::vector<uint8_t> head = TakePacketBuffer(16);
  Store64(&head[8], fileOffset_, settings_.order);
  fileOffset_ += got;
  state_ = State::ReadData;
  SendFileBlock(std::move(head), static_cast<size_t>(got));
  CountData(got);
}

void Receiver::HandleTransferRequest(const uint8_t* data, int32_t length) {
  // Direction, path length (terminating zero included), path, 64-bit offset: nothing more.
  if (length < 13) return ReplyFail();
  const uint8_t direction = data[0];
  const size_t pathSpace = Load16(data + 1, settings_.order);
  if (pathSpace < 2 || 3 + pathSpace + 8 != static_cast<size_t>(length) || !WellFormedPath(data + 3, pathSpace)) {
    return ReplyFail();
  }
  const std::string path = PathText(data + 3, pathSpace);
  const uint64_t offset = Load64(data + 3 + pathSpace, settings_.order);
  const auto target = MapPath(settings_.disk, path);
  std::error_code ec;
  if (!target) return ReplyFail();
  filePath_ = *target;
  fileOffset_ = offset;
  if (direction == 1) {
    const std::optional<FileFacts> facts = LookAt(filePath_);
    if (!facts || !facts->regular || !file_.OpenRead(filePath_)) return ReplyFail();
    fileSize_ = facts->size;
    const Entry header = MakeEntry(filePath_, facts, settings_.order);
    state_ = State::ReadHeader;
    Reply(kCmdHddFileHeader, header.data(), header.size());
    return;
  }
  if (direction == 0) {
    if (!std::filesystem::is_directory(filePath_.parent_path(), ec) || std::filesystem::is_directory(filePath_, ec)) {
      return ReplyFail();
    }
    state_ = State::WriteHeader;
    writeEnd_ = offset;
    writeOffset_ = offset;
    writeName_ = LastComponent(path);
    Reply(kCmdSuccess);
    return;
  }
  ReplyFail();
}

// A command is taken when the receiver is there and it fits one packet.
bool Receiver::Accepts(const uint8_t* data, int32_t length) const {
  return open_ && !unplugged_ && length >= 0 && static_cast<size_t>(length) <= kMaxCommandData &&
         (length == 0 || data != nullptr);
}

// Whatever was going on ends: replies not read yet are dropped, an open file is closed.
void Receiver::Abandon() {
  pending_.clear();
  state_ = State::Idle;
  CloseFile();
}

void Receiver::SetTurbo(const uint8_t* data, size_t size) {
  pending_.clear();
  if (size != 4 || data[0] != 0 || data[1] != 0 || data[2] != 0 || data[3] > 1) return ReplyFail();
  turbo_ = data[3] != 0;
  Reply(kCmdSuccess);
}

// The folder's entries (a subfolder's with ".." first) cut into listing parts; false when
// there is no such folder.
bool Receiver::StartListing(const uint8_t* data, size_t size) {
  Abandon();
  if (!WellFormedPath(data, size)) {
    ReplyFail();
    return false;
  }
  std::error_code ec;
  const auto folder = MapPath(settings_.disk, PathText(data, size));
  if (!folder || !std::filesystem::is_directory(*folder, ec)) {
    ReplyFail();
    return false;
  }
  std::vector<Entry> entries;
  if (std::filesystem::weakly_canonical(*folder, ec) != std::filesystem::weakly_canonical(settings_.disk, ec)) {
    entries.push_back(MakeParentEntry(*folder, settings_.order));
  }
  for (const auto& item : std::filesystem::directory_iterator(*folder, ec)) {
    entries.push_back(MakeEntry(item.path(), settings_.order));
  }
  if (settings_.listing) settings_.listing(PathText(data, size), entries);
  listParts_.clear();
  for (size_t at = 0; at < entries.size(); at += settings_.listPartEntries) {
    std::vector<uint8_t> part;
    for (size_t i = at; i < entries.size() && i < at + settings_.listPartEntries; ++i) {
      part.insert(part.end(), entries[i].begin(), entries[i].end());
    }
    listParts_.push_back(std::move(part));
  }
  nextPart_ = 0;
  state_ = State::Listing;
  return true;
}

// The PC took the last reply: the next listing part or file block follows.
void Receiver::Acknowledge() {
  if (state_ == State::Listing) {
    if (nextPart_ < listParts_.size()) {
      const std::vector<uint8_t>& part = listParts_[nextPart_++];
      Reply(kCmdHddDirPart, part.data(), part.size());
    } else {
      state_ = State::Idle;
      Reply(kCmdHddDirEnd);
    }
  } else if (state_ == State::ReadHeader || state_ == State::ReadData) {
    SendNextBlock();
  } else if (state_ == State::ReadEnd) {
    state_ = State::Idle;  // the end was acknowledged; nothing more to say
    CloseFile();
  }
}

void Receiver::Delete(const uint8_t* data, size_t size) {
  pending_.clear();
  state_ = State::Idle;
  std::error_code ec;
  const auto target = WellFormedPath(data, size) ? MapPath(settings_.disk, PathText(data, size)) : std::nullopt;
  if (target && std::filesystem::is_regular_file(*target, ec) && std::filesystem::remove(*target, ec)) {
    Reply(kCmdSuccess);
  } else {
    ReplyFail();
  }
}

// The header describes the file being written: its own name (the request's), a file entry,
// a size that reaches the offset the write starts at (writes leave no gap), a real time of
// day, and byte 109 zero.
void Receiver::TakeFileHeader(const uint8_t* data, size_t size) {
  const bool shaped = state_ == State::WriteHeader && size == kEntrySize && data[pvrusb::kEntryNameEnd] == 0 &&
                      data[pvrusb::kEntryTypeOffset] == pvrusb::kEntryTypeFile;
  const std::string name =
      shaped ? PathText(data + pvrusb::kEntryNameOffset, pvrusb::kEntryAttrOffset - pvrusb::kEntryNameOffset)
             : std::string();
  writeTime_ = shaped ? HeaderTime(data, settings_.order) : std::nullopt;
  if (!shaped || name != writeName_ || Load64(data + pvrusb::kEntrySizeOffset, settings_.order) < writeOffset_ || !writeTime_) {
    state_ = State::Idle;
    return ReplyFail();
  }
  writeReadOnly_ =
      ((Load32(data + pvrusb::kEntryAttrOffset, settings_.order) >> pvrusb::kEntryAttrShift) & pvrusb::kAttrReadOnly) != 0;
  filePath_ = filePath_.parent_path() / platform::NativePath(name);
  staged_.reserve(kPageSize);
  if (!file_.OpenWrite(filePath_)) {
    state_ = State::Idle;
    return ReplyFail();
  }
  state_ = State::WriteData;
  Reply(kCmdSuccess);
}

// Blocks follow each other without gaps or overlaps, from the request's offset on.
void Receiver::TakeFileData(const uint8_t* data, size_t size) {
  if (state_ != State::WriteData || size <= 8 || Load64(data, settings_.order) != writeOffset_) {
    state_ = State::Idle;
    CloseFile();
    return ReplyFail();
  }
  const uint64_t at = Load64(data, settings_.order);
  const auto n = static_cast<uint64_t>(size - 8);
  if (!WriteWholePages(at, data + 8, size - 8)) {
    state_ = State::Idle;
    return ReplyFail();
  }
  writeEnd_ = std::max(writeEnd_, at + n);
  writeOffset_ = at + n;
  Reply(kCmdSuccess);
  CountData(n);
}

void Receiver::EndWrite() {
  if (state_ != State::WriteData) {
    state_ = State::Idle;
    return ReplyFail();
  }
  const bool written = FinishWrite();
  state_ = State::Idle;
  if (!written) return ReplyFail();
  Reply(kCmdSuccess);
}

int32_t Receiver::CommandSend(uint32_t command, const uint8_t* data, int32_t length) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!Accepts(data, length)) return 0;
  ++commands_;
  if (settings_.unplugAt && commands_ >= *settings_.unplugAt) {
    Unplug();
    return 0;
  }
  Trace("recv", command, static_cast<size_t>(length));
  const auto size = static_cast<size_t>(length);
  // Commands that carry no data must carry none.
  if ((command == kCmdSuccess || command == kCmdCancel || command == kCmdHddFileEnd) && length != 0) {
    Abandon();
    ReplyFail();
    return 1;
  }
  switch (command) {
    case kCmdTurbo:
      SetTurbo(data, size);
      break;
    case kCmdHddDir:
      if (StartListing(data, size)) Acknowledge();  // the first part at once
      break;
    case kCmdSuccess:
      Acknowledge();
      break;
    case kCmdCancel:
      state_ = State::Idle;
      CloseFile();
      Reply(kCmdSuccess);
      break;
    case kCmdFail:
      state_ = State::Idle;  // the PC gave up the transfer; no reply when it says why
      CloseFile();
      if (length != 4) ReplyFail();
      break;
    case kCmdHddDelete:
      Delete(data, size);
      break;
    case kCmdHddFileSend:
      Abandon();
      HandleTransferRequest(data, length);
      break;
    case kCmdHddFileHeader:
      TakeFileHeader(data, size);
      break;
    case kCmdHddFileData:
      TakeFileData(data, size);
      break;
    case kCmdHddFileEnd:
      EndWrite();
      break;
    default:
      ReplyFail();
      break;
  }
  return 1;
}

// A write's blocks of 65,024 bytes reach the file in whole pages, as a disk's own cache would
// write them: the bytes waiting in staged_ and the block's bytes up to the last page boundary
// it reaches are written in one call, straight from the block; the bytes after that boundary
// wait in staged_ until the next block fills their page. staged_ always lies within one page
// and ends where the block at starts. (A write that starts inside a page writes its first
// piece from there.)
bool Receiver::WriteWholePages(uint64_t at, const uint8_t* bytes, size_t count) {
  const uint64_t start = at - staged_.size();
  const uint64_t whole = (at + count) / kPageSize * kPageSize;
  if (whole <= at) {  // the block ends in the page staged_ lies in
    staged_.insert(staged_.end(), bytes, bytes + count);
    return true;
  }
  const auto direct = static_cast<size_t>(whole - at);
  if (!file_.WriteAt(start, staged_.data(), staged_.size(), bytes, direct)) {
    staged_.clear();  // the file refused the write: nothing of it is kept back
    return false;
  }
  staged_.assign(bytes + direct, bytes + count);
  return true;
}

// The bytes taken and not yet written go to their place in the file. Whatever ends the write
// (its end, a new command, a fault, a new session) writes them first, so the file holds every
// block taken before anything else sees it.
bool Receiver::WriteStaged() {
  if (staged_.empty()) return true;
  const bool written = file_.WriteAt(writeOffset_ - staged_.size(), staged_.data(), staged_.size());
  staged_.clear();
  return written;
}

// The file ends where the write ended, with the header's time and read-only bit.
bool Receiver::FinishWrite() {
  std::error_code ec;
  const bool written = WriteStaged();
  CloseFile();
  std::filesystem::resize_file(filePath_, writeEnd_, ec);
  if (writeTime_) std::filesystem::last_write_time(filePath_, *writeTime_, ec);
  if (writeReadOnly_) {
    std::filesystem::permissions(filePath_, std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove, ec);
  }
  return written;
}

}  // namespace emulator
