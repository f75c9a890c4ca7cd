/*
 * Offers one stream over two kinds of file: the constructor looks at the path, picks the receiver
 * or the PC backend and opens the file, and the destructor closes it. Backends answer transfers
 * with a byte count or a negative code plus a cause text. Read, Write and WriteInPlace run them
 * through Guarded, which turns exceptions into such a code, and then through Transferred, which
 * stores the outcome in FLastError and FLastErrorText. Opening and resizing report failure by
 * throwing instead.
 */
#include "copier/PvrReceiver/PvrFileStream.h"

#include "copier/PvrReceiver/protocol.h"
#include "copier/names/names.h"
#include "platform/file_system.h"
#include "platform/pc_file.h"

namespace copier {

namespace {

// A file on the receiver, through the component's handle operations.
class TReceiverBackend : public TStreamBackend {
 public:
  explicit TReceiverBackend(TPvrReceiver* receiver) : receiver_(receiver) {}

  int32_t Open(bool create, uint16_t Mode, const std::string& FileName, std::string& cause) override {
    // A missing receiver is caught here only. The failed open makes the stream's constructor
    // throw, so the other methods can use receiver_ unchecked.
    if (receiver_ == nullptr) {
      cause = HandleErrorText(-kErrorInvalidHandle);
      return -kErrorInvalidHandle;
    }
    const int32_t h = create ? receiver_->FileCreate(FileName) : receiver_->FileOpen(FileName, Mode);
    if (h >= 0) return h;
    // An invalid name gets a clearer text when length is the reason. The path is resolved first
    // and only its file name part is measured.
    if (h == -kErrorInvalidName && create &&
        TPvrReceiver::ExtractFileName(receiver_->ResolvePath(FileName)).size() > static_cast<size_t>(kEntryNameMax)) {
      cause = "the name is longer than the " + std::to_string(kEntryNameMax) + " characters a receiver keeps";
    } else {
      cause = HandleErrorText(h);
    }
    return h;
  }
  void Close(int32_t Handle) override { receiver_->FileClose(Handle); }
  int32_t Read(int32_t Handle, void* Buffer, int32_t Count, std::string& cause) override {
    return Failed(receiver_->FileRead(Handle, Buffer, Count), cause);
  }
  int32_t Write(int32_t Handle, const void* Buffer, int32_t Count, std::string& cause) override {
    return Failed(receiver_->FileWrite(Handle, Buffer, Count), cause);
  }
  // Buffer is not const, unlike in Write, so a caller must not count on its bytes staying the
  // same.
  int32_t WriteInPlace(int32_t Handle, void* Buffer, int32_t Count, std::string& cause) override {
    return Failed(receiver_->FileWriteInPlace(Handle, Buffer, Count), cause);
  }
  int32_t Seek(int32_t Handle, int32_t Offset, int Origin) override {
    return receiver_->FileSeek(Handle, Offset, Origin);
  }
  int64_t Seek64(int32_t Handle, int64_t Offset, int Origin) override {
    return receiver_->FileSeek64(Handle, Offset, Origin);
  }
  void SetSize64(int32_t Handle, int64_t NewSize) override {
    // A receiver file never gets a gap: it can only be cut.
    const int64_t position = Seek64(Handle, 0, 1);
    const int64_t size = Seek64(Handle, 0, 2);
    // The position goes back before the check, so a refused size leaves it where it was. With 1000
    // bytes in the file, 1500 throws here, while 400 moves to 400 and cuts there.
    Seek64(Handle, position, 0);
    if (NewSize > size) throw EPvrError(kErrorInvalidParameter, "Error on setting size.");
    const int64_t at = Seek64(Handle, NewSize, 0);
    if (at != NewSize) {
      // A negative seek result is a negated error code; a wrong position that is not negative
      // carries no code, so it counts as an invalid parameter.
      throw EPvrError(at < 0 ? static_cast<int32_t>(-at) : kErrorInvalidParameter, "Error on setting size.");
    }
    // Writing no bytes sets the file's end at the position.
    const int32_t r = receiver_->FileWrite(Handle, nullptr, 0);
    if (r != 0) throw EPvrError(-r, "Error on setting size.");
  }
  bool IsReceiver() const override { return true; }

 private:
  static int32_t Failed(int32_t r, std::string& cause) {
    if (r < 0) cause = HandleErrorText(r);
    return r;
  }

  // Not owned: it has to outlive the stream, and may be null until Open.
  TPvrReceiver* receiver_;
};

// A file on the PC, through the open files of the PC's file system.
class TPcBackend : public TStreamBackend {
 public:
  explicit TPcBackend(platform::FileSystem& files) : files_(files) {}

  int32_t Open(bool create, uint16_t Mode, const std::string& FileName, std::string& cause) override {
    // Partial modes are tested before create, because a mode can be both (the constructor counts
    // kFmPartialNew as creating) and FilePartialOpen needs to see the mode itself.
    const int32_t h = platform::IsPartialMode(Mode) ? files_.FilePartialOpen(FileName, Mode)
                      : create                        ? files_.FileCreate(FileName)
                                                      : files_.FileOpen(FileName, Mode);
    if (h < 0) cause = files_.FileErrorText();
    return h;
  }
  void Close(int32_t Handle) override { files_.FileClose(Handle); }
  int32_t Read(int32_t Handle, void* Buffer, int32_t Count, std::string& cause) override {
    return Failed(files_.FileRead(Handle, Buffer, Count), cause);
  }
  int32_t Write(int32_t Handle, const void* Buffer, int32_t Count, std::string& cause) override {
    const int32_t r = Failed(files_.FileWrite(Handle, Buffer, Count), cause);
    // A short write is no negative result, so Failed leaves cause empty and the text is made here.
    // With 512 of 4096 bytes written, Transferred still returns 512 but records -1 and this text.
    if (r >= 0 && r < Count) {
      cause = "only " + std::to_string(r) + " of " + std::to_string(Count) + " bytes were written: " +
              files_.FileErrorText();
    }
    return r;
  }
  int32_t Seek(int32_t Handle, int32_t Offset, int Origin) override {
    const int64_t r = files_.FileSeek(Handle, Offset, Origin);
    // A position above 2147483647 does not fit the result and is reported as -1, although the file
    // has moved there; larger files need Seek64.
    return r > 0x7FFFFFFF ? -1 : static_cast<int32_t>(r);
  }
  int64_t Seek64(int32_t Handle, int64_t Offset, int Origin) override { return files_.FileSeek(Handle, Offset, Origin); }
  void SetSize64(int32_t Handle, int64_t NewSize) override {
    // The seek comes first because FileSetEnd is given no size, only the handle. Unlike on the
    // receiver, a size beyond the present end is not refused here.
    if (Seek64(Handle, NewSize, 0) != NewSize || !files_.FileSetEnd(Handle)) throw EOSError(files_.FileErrorText());
  }
  bool IsReceiver() const override { return false; }

 private:
  int32_t Failed(int32_t r, std::string& cause) {
    if (r < 0) cause = files_.FileErrorText();
    return r;
  }

  platform::FileSystem& files_;
};

// A transfer that raises (for example over a receiver entry that is no valid date) counts as
// an invalid parameter; the exception's text is its cause.
template <typename Transfer>
int32_t Guarded(Transfer&& transfer, std::string& cause) {
  // Transfers report failure by their result, so exceptions must not get out to the caller. cause
  // is the same string the transfer fills, and the exception's text replaces what was in it.
  try {
    return transfer();
  } catch (const std::exception& e) {
    cause = e.what();
    return -kErrorInvalidParameter;
  }
}

}  // namespace

TPvrFileStream::TPvrFileStream(platform::FileSystem& PcFiles, TPvrReceiver* Receiver, uint16_t Mode,
                               const std::string& FileName)
    : FIsReceiver(copier::IsReceiverPath(FileName)), FReceiver(Receiver) {
  if (FIsReceiver) {
    FBackend = std::make_unique<TReceiverBackend>(FReceiver);
  } else {
    FBackend = std::make_unique<TPcBackend>(PcFiles);
  }
  // This decides which exception a failure raises as well as how the backend opens the file.
  const bool create = Mode == fmCreate || Mode == platform::kFmPartialNew;
  std::string cause;
  FHandle = FBackend->Open(create, Mode, FileName, cause);
  // The destructor does not run when a constructor throws, which is fine here: there is no open
  // handle, and FBackend frees itself.
  if (FHandle < 0) {
    if (create) throw EFCreateError("Cannot create file " + FileName, cause);
    throw EFOpenError("Cannot open file " + FileName, cause);
  }
}

TPvrFileStream::~TPvrFileStream() {
  // The backend still exists at this point, since members are destroyed after the destructor's
  // body.
  if (FHandle >= 0) FBackend->Close(FHandle);
}

// A negative r becomes a return of 0 with the code kept in FLastError, so callers that add up
// counts never add an error code.
int32_t TPvrFileStream::Transferred(int32_t r, int32_t Count, std::string cause) {
  if (r < 0) {
    FLastError = r;
    FLastErrorText = std::move(cause);
    return 0;
  }
  // A full transfer clears both fields, so they describe the latest transfer only.
  FLastError = r < Count ? -1 : 0;
  FLastErrorText = r < Count ? std::move(cause) : std::string();
  return r;
}

int32_t TPvrFileStream::Read(void* Buffer, int32_t Count) {
  std::string cause;
  const int32_t r = Guarded([&] { return FBackend->Read(FHandle, Buffer, Count, cause); }, cause);
  // A short read is the end of the file, not a failure.
  return Transferred(r, r < 0 ? Count : r, std::move(cause));
}

int32_t TPvrFileStream::Write(const void* Buffer, int32_t Count) {
  std::string cause;
  const int32_t r = Guarded([&] { return FBackend->Write(FHandle, Buffer, Count, cause); }, cause);
  return Transferred(r, Count, std::move(cause));
}

int32_t TPvrFileStream::WriteInPlace(void* Buffer, int32_t Count) {
  std::string cause;
  const int32_t r = Guarded([&] { return FBackend->WriteInPlace(FHandle, Buffer, Count, cause); }, cause);
  return Transferred(r, Count, std::move(cause));
}

// Seeks bypass Guarded and Transferred: an exception reaches the caller, and FLastError keeps its
// value from the last transfer.
int32_t TPvrFileStream::Seek(int32_t Offset, int Origin) { return FBackend->Seek(FHandle, Offset, Origin); }

int64_t TPvrFileStream::Seek64(int64_t Offset, int Origin) { return FBackend->Seek64(FHandle, Offset, Origin); }

int64_t TPvrFileStream::GetSize64() {
  // The size is found by moving to the end, so the old position must be put back or the next Read
  // would start at the end.
  const int64_t position = Seek64(0, 1);
  const int64_t size = Seek64(0, 2);
  Seek64(position, 0);
  return size;
}

void TPvrFileStream::SetSize64(int64_t NewSize) {
  // Refused for both backends before the position moves; the receiver's own check only catches
  // sizes that are too large.
  if (NewSize < 0) throw EPvrError(kErrorInvalidParameter, "Error on setting size.");
  FBackend->SetSize64(FHandle, NewSize);
}

}  // namespace copier
