// Receiver files behind handle numbers, and the component's handle operations.
#include "copier/PvrReceiver/file_handles.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace copier {

namespace {


// D (without its final "\" unless it is the root) and N of a resolved path.
void SplitResolved(const std::string& p, std::string& d, std::string& n) {
  d = TPvrReceiver::ExtractFilePath(p);
  if (d.size() > 1 && d.back() == '\\') d.pop_back();
  n = TPvrReceiver::ExtractFileName(p);
}

}  // namespace

std::string HandleErrorText(int32_t result) {
  switch (result) {
    case -kErrorFileNotFound: return "the file does not exist";
    case -kErrorTooManyOpenFiles: return "too many open files";
    case -kErrorAccessDenied: return "access denied (the file is read-only or in use)";
    case -kErrorInvalidHandle: return "invalid handle";
    case -kErrorNotEnoughMemory: return "not enough memory";
    case -kErrorInvalidParameter: return "invalid parameter";
    case -kErrorInvalidName: return "invalid name (no folder of that name, or no file name)";
    case -kErrorNegativeSeek: return "position before the start of the file";
    case -kErrorSeekOnDevice:
    case -kPvrNotConnected: return "the receiver is not connected";
    default: break;
  }
  const int32_t code = -result;
  if (code > kPvrDeviceErrorBase && code <= kPvrDeviceErrorBase + 0xFF) {
    switch (code - kPvrDeviceErrorBase) {
      case kReasonBadCheck: return "the receiver's reply failed its check value";
      case kReasonUnexpectedReply: return "the receiver refused the command";
      case kReasonNothingTransferred: return "the receiver did not answer";
      case kReasonMalformed: return "the receiver's reply was malformed";
      default: break;
    }
  }
  return "error " + std::to_string(code);
}

TFileListInfo* TPvrFileTable::FindHandle(int32_t Handle) {
  for (auto& rec : FFileList) {
    if (rec->Handle == Handle) return rec.get();
  }
  return nullptr;
}

int32_t TPvrFileTable::DeleteWithRetries(const std::string& P) {
  int32_t code = kPvrNotConnected;
  return protocol_.WithRetries([&] { return protocol_.DeleteExchange(P, code); }) ? 0 : protocol_.NegativeCode(code);
}

int32_t TPvrFileTable::FileCreate(const std::string& p) {
  std::string d, n;
  SplitResolved(p, d, n);
  // A name longer than a listing reports could be created but never found again, so every
  // later write would fail on an empty file: it is refused before anything is sent.
  if (d.empty() || n.empty() || n.size() > static_cast<size_t>(kEntryNameMax)) return -kErrorInvalidName;
  if (d != "\\" && !directory_.DirectoryExists(d)) {
    // A folder the receiver could not list is no missing folder: its cause is the listing's.
    return directory_.LookupFailure() != 0 ? -directory_.LookupFailure() : -kErrorInvalidName;
  }
  return OpenFile(p, fmCreate);
}

int32_t TPvrFileTable::FileOpen(const std::string& p, uint32_t Mode) {
  const uint32_t access = Mode & 15;
  if (access > 2) return -kErrorInvalidParameter;
  uint32_t sharing = Mode & 240;
  if (sharing == 0) sharing = fmShareExclusive;
  if (sharing >= 80) return -kErrorInvalidParameter;
  std::string d, n;
  SplitResolved(p, d, n);
  if (d.empty() || n.empty()) return -kErrorInvalidName;
  return OpenFile(p, access | sharing);
}

int32_t TPvrFileTable::OpenFile(const std::string& P, uint32_t Mode) {
  std::lock_guard<std::recursive_mutex> lock(FFileListLock);
  if (FFiles >= 0 && static_cast<int64_t>(FFileList.size()) >= FFiles) return -kErrorTooManyOpenFiles;

  if (Mode == fmCreate) {
    for (const auto& rec : FFileList) {
      if (rec->FileName == P) return -kErrorAccessDenied;
    }
    directory_.Forget(P);
    TPvrFileInfo existing;
    if (directory_.GetFileInfo(P, existing)) {
      if ((existing.Attr & faReadOnly) != 0) return -kErrorAccessDenied;
      const int32_t r = DeleteWithRetries(P);
      if (r != 0) return r;
    } else if (directory_.LookupFailure() != 0) {
      return -directory_.LookupFailure();  // whether a file is there to replace is unknown
    }
    TPvrFileInfo info;
    info.Name = TPvrReceiver::ExtractFileName(P);
    info.Size = 0;
    info.Attr = 0;
    info.Time = DateTimeToFileDate(clock_.Now());
    int32_t code = kPvrNotConnected;
    const bool ok = protocol_.WithRetries([&] {
      if (protocol_.WriteExchange(P, info, nullptr, 0, 0, code)) return true;
      // A half-made file goes before the next attempt.
      TPvrFileInfo half;
      int32_t ignored = 0;
      if (directory_.GetFileInfo(P, half)) protocol_.DeleteExchange(P, ignored);
      return false;
    });
    if (!ok) return protocol_.NegativeCode(code);
    std::unique_ptr<TFileListInfo> rec;
    try {
      rec = std::make_unique_for_overwrite<TFileListInfo>();  // the read-ahead buffer stays uncleared
    } catch (const std::bad_alloc&) {
      TPvrFileInfo created;
      int32_t ignored = 0;
      if (directory_.GetFileInfo(P, created)) protocol_.DeleteExchange(P, ignored);
      return -kErrorNotEnoughMemory;
    }
    rec->Handle = ++FLastHandle;
    rec->FileName = P;
    rec->Time = info.Time;
    rec->Mode = fmOpenReadWrite | fmShareExclusive;
    FFileList.push_back(std::move(rec));
    return FLastHandle;
  }

  const uint32_t access = Mode & 15;
  const uint32_t sharing = Mode & 240;
  for (const auto& rec : FFileList) {
    if (rec->FileName != P) continue;
    const uint32_t held = rec->Mode & 240;
    const bool conflict = (sharing & 16) != 0 || (held & 16) != 0 || (access == 2 && (held & 64) == 0) ||
                          (access == 0 && held == 48) || (access == 1 && (held & 32) != 0);
    if (conflict) return -kErrorAccessDenied;
  }
  // A file opened to read may take its entry from the search that found it; one opened to
  // write is looked up now, so its read-only bit is the receiver's present one.
  TPvrFileInfo info;
  const bool listed = access == 0 && directory_.TakeListed(P, info);
  if (!listed && !directory_.GetFileInfo(P, info)) return -kErrorFileNotFound;
  if ((info.Attr & faReadOnly) != 0 && (access == 1 || access == 2)) return -kErrorAccessDenied;
  std::unique_ptr<TFileListInfo> rec;
  try {
    rec = std::make_unique_for_overwrite<TFileListInfo>();  // the read-ahead buffer stays uncleared
  } catch (const std::bad_alloc&) {
    return -kErrorNotEnoughMemory;
  }
  rec->Handle = ++FLastHandle;
  rec->FileName = P;
  rec->Size = info.Size;
  rec->Attr = info.Attr;
  rec->Time = info.Time;
  rec->Mode = Mode;
  FFileList.push_back(std::move(rec));
  return FLastHandle;
}

void TPvrFileTable::FileClose(int32_t Handle) {
  std::lock_guard<std::recursive_mutex> lock(FFileListLock);
  for (auto it = FFileList.begin(); it != FFileList.end(); ++it) {
    if ((*it)->Handle == Handle) {
      FFileList.erase(it);
      return;
    }
  }
}

int64_t TPvrFileTable::FileSeek64(int32_t Handle, int64_t Offset, int Origin) {
  if (!protocol_.Connected()) return -kErrorSeekOnDevice;
  if (Origin < 0 || Origin > 2) return -kErrorInvalidParameter;
  std::lock_guard<std::recursive_mutex> lock(FFileListLock);
  TFileListInfo* rec = FindHandle(Handle);
  if (rec == nullptr) return -kErrorInvalidHandle;
  const int64_t base = Origin == 0 ? 0 : Origin == 1 ? rec->Position : rec->Size;
  if ((Offset > 0 && base > std::numeric_limits<int64_t>::max() - Offset)) return -kErrorInvalidParameter;
  const int64_t position = base + Offset;
  if (position < 0) return -kErrorNegativeSeek;
  rec->Position = position;
  return position;
}

int32_t TPvrFileTable::FileSeek(int32_t Handle, int32_t Offset, int Origin) {
  const int64_t r = FileSeek64(Handle, Offset, Origin);
  if (r < 0) return static_cast<int32_t>(r);
  if (r > std::numeric_limits<int32_t>::max()) return -kErrorInvalidParameter;
  return static_cast<int32_t>(r);
}

// The checks before a read or a write: an open handle, opened for that direction. Nothing
// is listed here: the handle keeps the file's entry from its opening, so a block costs the
// same in a folder of one file as in a folder of thousands.
int32_t TPvrFileTable::HandleForTransfer(int32_t Handle, bool write, TFileListInfo*& rec) {
  rec = FindHandle(Handle);
  if (rec == nullptr) return -kErrorInvalidHandle;
  const uint32_t access = rec->Mode & 15;
  if (access != (write ? 1u : 0u) && access != 2) return -kErrorAccessDenied;
  return 0;
}

int32_t TPvrFileTable::FileRead(int32_t Handle, void* Buffer, int32_t Count) {
  if (!protocol_.Connected()) return -kPvrNotConnected;
  if (Count < 0 || (Count > 0 && Buffer == nullptr)) return -kErrorInvalidParameter;
  std::lock_guard<std::recursive_mutex> lock(FFileListLock);
  TFileListInfo* rec = nullptr;
  if (const int32_t refused = HandleForTransfer(Handle, false, rec)) return refused;
  if (Count == 0) return 0;

  auto* dest = static_cast<uint8_t*>(Buffer);
  const int64_t startPosition = rec->Position;
  int32_t fromBuffer = 0;
  if (rec->BufferLength > 0 && rec->Position < rec->Size && rec->Position >= rec->BufferPosition &&
      rec->Position < rec->BufferPosition + rec->BufferLength) {
    const int64_t left = rec->BufferPosition + rec->BufferLength - rec->Position;
    fromBuffer = static_cast<int32_t>(std::min<int64_t>(Count, left));
    std::memcpy(dest, rec->Buffer.data() + (rec->Position - rec->BufferPosition), static_cast<size_t>(fromBuffer));
    rec->Position += fromBuffer;
    if (fromBuffer == Count) return fromBuffer;
  }

  // The rest comes from a read exchange, also at or past the size the handle knows: its
  // header is the file's entry as the receiver has it now, so a file that grows while it is
  // read is read to its new end, and a read at the real end gets 0 without a listing.
  const int64_t before = rec->Position;
  int32_t code = kPvrNotConnected;
  int32_t got = 0;
  const bool ok = protocol_.WithRetries([&] {
    rec->Position = before;
    return protocol_.ReadExchange(rec->FileName, rec->Position, *rec, dest + fromBuffer, Count - fromBuffer, got, code);
  });
  if (!ok) {
    // Nothing of this call counts: the position stays where the caller left it.
    rec->Position = startPosition;
    rec->BufferLength = 0;
    // Only a read the receiver refused asks the folder whether the file is still there.
    TPvrFileInfo info;
    if (code == MakeDeviceError(kReasonNothingTransferred) && protocol_.Connected() &&
        !directory_.GetFileInfo(rec->FileName, info) && directory_.LookupFailure() == 0) {
      return -kErrorFileNotFound;
    }
    return protocol_.NegativeCode(code);
  }
  if (rec->ReportedSize >= 0) rec->Size = rec->ReportedSize;
  // Bytes that arrived are in the file, whatever the header said before they were added.
  rec->Size = std::max(rec->Size, rec->Position);
  return fromBuffer + got;
}

int32_t TPvrFileTable::FileWrite(int32_t Handle, const void* Buffer, int32_t Count) {
  return Write(Handle, static_cast<const uint8_t*>(Buffer), nullptr, Count);
}

int32_t TPvrFileTable::FileWriteInPlace(int32_t Handle, void* Buffer, int32_t Count) {
  return Write(Handle, static_cast<const uint8_t*>(Buffer), static_cast<uint8_t*>(Buffer), Count);
}

int32_t TPvrFileTable::Write(int32_t Handle, const uint8_t* data, uint8_t* lent, int32_t Count) {
  if (!protocol_.Connected()) return -kPvrNotConnected;
  if (Count < 0 || (Count > 0 && data == nullptr)) return -kErrorInvalidParameter;
  std::lock_guard<std::recursive_mutex> lock(FFileListLock);
  TFileListInfo* rec = nullptr;
  if (const int32_t refused = HandleForTransfer(Handle, true, rec)) return refused;
  directory_.Forget(rec->FileName);
  // The size the handle knows is the file's: it was read at opening and every write through
  // this table updates it, so writes never leave a gap and the header needs no listing.
  if (rec->Position >= rec->Size) rec->Position = rec->Size;
  TPvrFileInfo info;
  info.Name = TPvrReceiver::ExtractFileName(rec->FileName);
  info.Size = rec->Size;
  info.Attr = rec->Attr;
  info.Time = rec->Time;

  int32_t code = kPvrNotConnected;
  const bool ok = protocol_.WithRetries([&] {
    return protocol_.WriteExchange(rec->FileName, info, Count > 0 ? data : nullptr, Count, rec->Position, code, lent);
  });
  if (!ok) return protocol_.NegativeCode(code);
  const int64_t end = rec->Position + Count;
  const std::string name = rec->FileName;
  for (auto& other : FFileList) {
    if (other->FileName != name) continue;
    other->Size = end;
    // Read-ahead data of this file may be stale now.
    other->BufferLength = 0;
  }
  rec->Position = end;
  return Count;
}

// Every write's header carries the handle's time, and the receiver stamps the file with it.
int32_t TPvrFileTable::FileSetTime(int32_t Handle, int32_t Time) {
  std::lock_guard<std::recursive_mutex> lock(FFileListLock);
  TFileListInfo* rec = FindHandle(Handle);
  if (rec == nullptr) return -kErrorInvalidHandle;
  rec->Time = Time;
  return 0;
}

// The component's handle operations resolve the path and leave the rest to the table.
int32_t TPvrReceiver::FileCreate(const std::string& Path) { return files_->FileCreate(ResolvePath(Path)); }
int32_t TPvrReceiver::FileOpen(const std::string& Path, uint32_t Mode) {
  return files_->FileOpen(ResolvePath(Path), Mode);
}
void TPvrReceiver::FileClose(int32_t Handle) { files_->FileClose(Handle); }
int64_t TPvrReceiver::FileSeek64(int32_t Handle, int64_t Offset, int Origin) {
  return files_->FileSeek64(Handle, Offset, Origin);
}
int32_t TPvrReceiver::FileSeek(int32_t Handle, int32_t Offset, int Origin) {
  return files_->FileSeek(Handle, Offset, Origin);
}
int32_t TPvrReceiver::FileRead(int32_t Handle, void* Buffer, int32_t Count) {
  return files_->FileRead(Handle, Buffer, Count);
}
int32_t TPvrReceiver::FileWrite(int32_t Handle, const void* Buffer, int32_t Count) {
  return files_->FileWrite(Handle, Buffer, Count);
}
int32_t TPvrReceiver::FileWriteInPlace(int32_t Handle, void* Buffer, int32_t Count) {
  return files_->FileWriteInPlace(Handle, Buffer, Count);
}
int32_t TPvrReceiver::FileSetTime(int32_t Handle, int32_t Time) { return files_->FileSetTime(Handle, Time); }
size_t TPvrReceiver::OpenFileCount() const { return files_->OpenFileCount(); }
int32_t TPvrReceiver::Files() const { return files_->Files(); }
void TPvrReceiver::SetFiles(int32_t value) { files_->SetFiles(value); }

}  // namespace copier
