#include "copier/PvrReceiver/PvrFileStream.h"

#include "copier/PvrReceiver/protocol.h"
#include "copier/names/names.h"
#include "platform/pc_file.h"

namespace pvr {

TPvrFileStream::TPvrFileStream(TPvrReceiver* Receiver, uint16_t Mode, const std::string& FileName)
    : FIsReceiver(copier::IsReceiverPath(FileName)), FReceiver(Receiver) {
  const bool create = Mode == fmCreate;
  if (FIsReceiver) {
    if (FReceiver == nullptr) {
      FHandle = -6;
    } else {
      FHandle = create ? FReceiver->FileCreate(FileName) : FReceiver->FileOpen(FileName, Mode);
    }
  } else {
    FHandle = create ? platform::PcFileCreate(FileName) : platform::PcFileOpen(FileName, Mode);
  }
  if (FHandle < 0) {
    std::string cause;
    if (!FIsReceiver) {
      cause = platform::PcLastErrorText();
    } else if (FHandle == -123 && create && FReceiver != nullptr &&
               TPvrReceiver::ExtractFileName(FReceiver->ResolvePath(FileName)).size() >
                   static_cast<size_t>(kEntryNameMax)) {
      cause = "the name is longer than the " + std::to_string(kEntryNameMax) + " characters a receiver keeps";
    } else {
      cause = HandleErrorText(FHandle);
    }
    if (create) throw EFCreateError("Cannot create file " + FileName, cause);
    throw EFOpenError("Cannot open file " + FileName, cause);
  }
}

TPvrFileStream::~TPvrFileStream() {
  if (FHandle < 0) return;
  if (FIsReceiver) {
    FReceiver->FileClose(FHandle);
  } else {
    platform::PcFileClose(FHandle);
  }
}

int32_t TPvrFileStream::Read(void* Buffer, int32_t Count) {
  int32_t r = -1;
  try {
    r = FIsReceiver ? FReceiver->FileRead(FHandle, Buffer, Count) : platform::PcFileRead(FHandle, Buffer, Count);
  } catch (const std::exception&) {
    r = -87;  // the receiver reported an entry that is no valid date
  }
  if (r < 0) {
    FLastError = r;
    return 0;
  }
  FLastError = 0;
  return r;
}

int32_t TPvrFileStream::Write(const void* Buffer, int32_t Count) {
  int32_t r = -1;
  try {
    r = FIsReceiver ? FReceiver->FileWrite(FHandle, Buffer, Count) : platform::PcFileWrite(FHandle, Buffer, Count);
  } catch (const std::exception&) {
    r = -87;
  }
  if (r < 0) {
    FLastError = r;
    return 0;
  }
  FLastError = r < Count ? -1 : 0;
  return r;
}

int32_t TPvrFileStream::Seek(int32_t Offset, int Origin) {
  if (FIsReceiver) return FReceiver->FileSeek(FHandle, Offset, Origin);
  const int64_t r = platform::PcFileSeek(FHandle, Offset, Origin);
  return r > 0x7FFFFFFF ? -1 : static_cast<int32_t>(r);
}

int64_t TPvrFileStream::Seek64(int64_t Offset, int Origin) {
  if (FIsReceiver) return FReceiver->FileSeek64(FHandle, Offset, Origin);
  return platform::PcFileSeek(FHandle, Offset, Origin);
}

int64_t TPvrFileStream::GetSize64() {
  const int64_t position = Seek64(0, 1);
  const int64_t size = Seek64(0, 2);
  Seek64(position, 0);
  return size;
}

void TPvrFileStream::SetSize64(int64_t NewSize) {
  constexpr int32_t kInvalidParameter = 87;
  if (NewSize < 0) throw EPvrError(kInvalidParameter, "Error on setting size.");
  if (FIsReceiver && NewSize > GetSize64()) throw EPvrError(kInvalidParameter, "Error on setting size.");
  const int64_t at = Seek64(NewSize, 0);
  if (at != NewSize) {
    if (FIsReceiver) throw EPvrError(at < 0 ? static_cast<int32_t>(-at) : kInvalidParameter, "Error on setting size.");
    throw EOSError(platform::PcLastErrorText());
  }
  if (FIsReceiver) {
    const int32_t r = FReceiver->FileWrite(FHandle, nullptr, 0);
    if (r != 0) throw EPvrError(-r, "Error on setting size.");
  } else if (!platform::PcSetEndOfFile(FHandle)) {
    throw EOSError(platform::PcLastErrorText());
  }
}

}  // namespace pvr
