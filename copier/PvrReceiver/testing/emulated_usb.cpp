/*
 * Acts as the vendor's USB library in tests: a table of C entry points leads to the one live
 * EmulatedUsb, which drives an emulated receiver over a scratch folder. UsbCommandSend records a
 * command and passes it to the receiver; Deliver takes the reply at once, lets the listings, the
 * script and the fault hook change it, and queues it in pending_, from which UsbRead hands it out.
 * Restart and InitDevice apply settings_ and empty that queue. The four file transfer entry points
 * meet in Task, which records a line before it starts anything.
 */
#include "copier/PvrReceiver/testing/emulated_usb.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "emulator/disk.h"
#include "emulator/entry_calls.h"
#include "pvrusb/packet.h"
#include "pvrusb/wire.h"

namespace pvr::testing {
namespace {

namespace fs = std::filesystem;

// The entry points have no object argument, so they find their object here. The constructor sets
// it and the destructor clears it; an entry point may be called only in between.
EmulatedUsb* current = nullptr;

// A plain function with an entry point's signature that calls the member of that name on
// the current EmulatedUsb.
template <typename Fn>
struct Trampoline;
// Takes the entry point's type apart into result and arguments, so that Call has exactly the
// signature and calling convention the table expects. The member is a template argument, which
// gives each entry point a function of its own with no state to carry.
template <typename R, typename... A>
struct Trampoline<R(PVRUSB_CALL*)(A...)> {
  template <R (EmulatedUsb::*Member)(A...)>
  static R PVRUSB_CALL Call(A... args) {
    return (current->*Member)(args...);
  }
};

// A name that fills its whole field has no closing zero, so the search for the end is bounded by
// the field's length.
std::string EntryName(const uint8_t* entry) {
  const auto* name = reinterpret_cast<const char*>(entry + pvrusb::kEntryNameOffset);
  return std::string(name, strnlen(name, pvrusb::kEntryNameMax));
}

// The entries of a listing part, reordered by name.
void SortPart(std::vector<uint8_t>& data, bool reversed) {
  // Each entry is copied out whole, so its date, size and attributes move with its name. Bytes
  // after the last full entry are dropped. Names compare by byte value: "B.rec" comes before
  // "a.rec".
  std::vector<std::vector<uint8_t>> entries;
  for (size_t at = 0; at + pvrusb::kEntrySize <= data.size(); at += pvrusb::kEntrySize) {
    entries.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at),
                         data.begin() + static_cast<std::ptrdiff_t>(at + pvrusb::kEntrySize));
  }
  std::sort(entries.begin(), entries.end(), [reversed](const auto& a, const auto& b) {
    return reversed ? EntryName(b.data()) < EntryName(a.data()) : EntryName(a.data()) < EntryName(b.data());
  });
  data.clear();
  for (const auto& e : entries) data.insert(data.end(), e.begin(), e.end());
}

// Every file below the folder writable again, so the scratch folder can be removed.
void MakeWritable(const fs::path& folder) {
  // Errors go into ec and are not thrown, because this also runs in the destructor of EmulatedUsb,
  // where an exception would end the program.
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
  }
}

}  // namespace

std::vector<uint8_t> ListingEntry::Bytes() const {
  // The zero fill also ends every name that is shorter than its field.
  std::vector<uint8_t> e(pvrusb::kEntrySize, 0);
  pvrusb::Store16(&e[pvrusb::kEntryMjdOffset], static_cast<uint16_t>(mjd));
  e[pvrusb::kEntryHourOffset] = hour;
  e[pvrusb::kEntryMinuteOffset] = minute;
  e[pvrusb::kEntrySecondOffset] = second;
  e[pvrusb::kEntryTypeOffset] = dir ? pvrusb::kEntryTypeDirectory : pvrusb::kEntryTypeFile;
  pvrusb::Store64(&e[pvrusb::kEntrySizeOffset], size);
  // A longer name is cut at the field's length and then has no closing zero, which EntryName
  // allows for.
  std::memcpy(&e[pvrusb::kEntryNameOffset], name.data(), std::min<size_t>(name.size(), pvrusb::kEntryNameMax));
  // Widened before the shift, so that the top attribute bit does not land in the sign bit of an
  // int.
  pvrusb::Store32(&e[pvrusb::kEntryAttrOffset], static_cast<uint32_t>(attrBits) << pvrusb::kEntryAttrShift);
  return e;
}

EmulatedUsb::EmulatedUsb() {
  // Thrown before current is touched. The destructor does not run for an object whose constructor
  // threw, so the first instance stays in place.
  if (current != nullptr) throw std::logic_error("one EmulatedUsb at a time");
  current = this;
  // The disk is a folder inside the scratch folder and not the scratch folder itself, so
  // SetAttached can rename it to a neighbour that is still removed at the end.
  disk_ = scratch_.Path() / "disk";
  fs::create_directory(disk_);
  settings_.disk = disk_;
  auto& e = static_cast<pvrusbex::TPvrUsbEntries&>(usb);
// For InitDevice this becomes e.InitDevice =
// &Trampoline<PvrInitDeviceFn>::Call<&EmulatedUsb::InitDevice>. The members are declared from the
// same list, so a name added there also needs a definition in this file.
#define PVR_TESTING_FILL_ENTRY(ret, name, params) e.name = &Trampoline<Pvr##name##Fn>::Call<&EmulatedUsb::name>;
  PVRUSB_ENTRY_POINTS(PVR_TESTING_FILL_ENTRY)
#undef PVR_TESTING_FILL_ENTRY
  usb.MarkLoaded(true);
  // Comes after the disk folder is made and entered in settings_, since Restart hands those
  // settings to the receiver.
  Restart();
}

EmulatedUsb::~EmulatedUsb() {
  device_.reset();  // ends the receiver's threads before its disk goes
  // ScratchDir goes after this body, as a member, and files made read-only by a test could keep it
  // from removing the folder.
  MakeWritable(scratch_.Path());
  current = nullptr;
}

// Tests of the protocol alone never call InitDevice or StartPnpNotice: the receiver is
// attached from the start, as the component finds it.
void EmulatedUsb::Restart() {
  // The receiver object is made once and kept; a later Restart gives it a new Init. Replies still
  // waiting belong to the session before and are dropped, while queued script replies stay.
  if (!device_) device_ = std::make_unique<pvrsim::Receiver>();
  device_->Init(settings_);
  device_->TryDeviceOpen();
  pending_.clear();
}

void EmulatedUsb::SetListPartEntries(size_t entries) {
  // The receiver gets its settings through Init, so the new value needs a restart. Waiting replies
  // are lost by it, so call this between exchanges.
  settings_.listPartEntries = entries;
  Restart();
}

// --- the disk ---

fs::path EmulatedUsb::HostPath(const std::string& receiverPath) const {
  const auto path = pvrsim::MapPath(disk_, receiverPath);
  // A test path that cannot be mapped is a mistake in the test, so it throws instead of passing
  // for a missing file.
  if (!path) throw std::invalid_argument("no disk path for " + receiverPath);
  return *path;
}

void EmulatedUsb::AddFolder(const std::string& receiverPath) const { fs::create_directories(HostPath(receiverPath)); }

void EmulatedUsb::AddFile(const std::string& receiverPath, const std::string& content) const {
  const fs::path path = HostPath(receiverPath);
  // Makes the parent folders too, so a test can add "\\T\\film.rec" without AddFolder. A file
  // already there is replaced.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void EmulatedUsb::AppendFile(const std::string& receiverPath, const std::string& content) const {
  std::ofstream out(HostPath(receiverPath), std::ios::binary | std::ios::app);
  out << content;
  if (!out) throw std::runtime_error("cannot append to " + receiverPath);
}

void EmulatedUsb::SetReadOnly(const std::string& receiverPath) const {
  // All three write permissions go, while reading stays possible. MakeWritable later gives back
  // the owner's alone, which is enough for removal.
  fs::permissions(HostPath(receiverPath), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

void EmulatedUsb::SetTime(const std::string& receiverPath, const common::LocalDateTime& local) const {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so 2024-05-17 is stored as 124, 4 and 17.
  t.tm_year = local.year - 1900;
  t.tm_mon = local.month - 1;
  t.tm_mday = local.day;
  t.tm_hour = local.hour;
  t.tm_min = local.minute;
  t.tm_sec = local.second;
  // Leaves it to mktime whether daylight saving time applies on that date. A fixed 0 would move
  // summer times by an hour in zones that have it.
  t.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&t);
  // File times have a clock of their own whose epoch may differ from the system clock's, hence the
  // conversion.
  fs::last_write_time(HostPath(receiverPath),
                      std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(seconds)));
}

std::optional<std::string> EmulatedUsb::Content(const std::string& receiverPath) const {
  // Checked first because a stream on a missing file would just read as empty, and an empty file
  // must give "" and not nothing.
  if (!IsFile(receiverPath)) return std::nullopt;
  std::ifstream in(HostPath(receiverPath), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool EmulatedUsb::IsFile(const std::string& receiverPath) const {
  std::error_code ec;
  return fs::is_regular_file(HostPath(receiverPath), ec);
}

void EmulatedUsb::Remove(const std::string& receiverPath) const {
  const fs::path path = HostPath(receiverPath);
  // Read-only files inside a folder are made writable before the folder is removed. A path that
  // does not exist is no error in either step.
  MakeWritable(path);
  fs::remove_all(path);
}

void EmulatedUsb::SetAttached(bool attached) const {
  fs::path away = disk_;
  // The operator += adds to the last name without a separator, giving "disk-away" beside "disk";
  // /= would name a folder inside it.
  away += "-away";
  // Both renames look first at whether the disk is in place, so repeating a call with the same
  // value does nothing.
  if (attached && !fs::exists(disk_)) fs::rename(away, disk_);
  if (!attached && fs::exists(disk_)) fs::rename(disk_, away);
}

// --- scripted replies ---

void EmulatedUsb::Script(uint32_t code, const std::vector<uint8_t>& data) {
  script_.push_back(pvrusb::MakePacket(code, data.data(), data.size()));
}

// The bytes are queued as given, with no header put around them, so a test can send a packet that
// MakePacket would not build.
void EmulatedUsb::ScriptRaw(std::vector<uint8_t> packet) { script_.push_back(std::move(packet)); }

// Takes the receiver's reply to the command just sent (a command has at most one), lets the
// script replace or damage it, and queues it for UsbRead.
void EmulatedUsb::Deliver(uint32_t command, const uint8_t* data, int32_t length) {
  uint8_t* buffer = drain_.data();
  const int32_t n = device_->Read(buffer, static_cast<int32_t>(drain_.size()));
  // A command without a reply queues nothing and uses up no script entry.
  if (n <= 0) return;
  std::vector<uint8_t> packet(buffer, buffer + n);
  // Read before anything is replaced: the fault hook is told what the receiver answered, not what
  // the script put in its place.
  const uint32_t code = pvrusb::Load32(&packet[4]);
  if (command == pvrusb::kCmdHddDir && length > 0) {
    // The folder is taken from the command's own data, with or without a closing zero. It must
    // equal the key in listings to the letter, closing separator included.
    const std::string folder(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data),
                                                                          static_cast<size_t>(length)));
    const auto listing = listings.find(folder);
    // Only the reply to the opening command is replaced. The command for the next part has another
    // code, so the receiver's own end of the listing gets through. All entries go into one part,
    // whatever listPartEntries says.
    if (listing != listings.end()) {
      std::vector<uint8_t> part;
      for (const ListingEntry& entry : listing->second) {
        const std::vector<uint8_t> bytes = entry.Bytes();
        part.insert(part.end(), bytes.begin(), bytes.end());
      }
      packet = pvrusb::MakePacket(pvrusb::kCmdHddDirPart, part.data(), part.size());
    }
  }
  // Looks at the packet as it is by now, so replaced listings are sorted as well. Each part is
  // sorted by itself, so a folder that takes several parts is not in order as a whole.
  if (listingOrder != ListingOrder::AsListed && pvrusb::Load32(&packet[4]) == pvrusb::kCmdHddDirPart) {
    std::vector<uint8_t> part(packet.begin() + pvrusb::kPacketHeaderSize, packet.end());
    SortPart(part, listingOrder == ListingOrder::ByNameReversed);
    packet = pvrusb::MakePacket(pvrusb::kCmdHddDirPart, part.data(), part.size());
  }
  // Comes after the listing steps, so a queued reply wins over both and is passed on unsorted.
  if (!script_.empty()) {
    packet = std::move(script_.front());
    script_.pop_front();
  }
  ++replyCount;
  // A raw packet shorter than a header cannot be split into code and data. It is counted and
  // delivered but not recorded.
  if (packet.size() >= pvrusb::kPacketHeaderSize) {
    replies.push_back(ReplyRecord{pvrusb::Load32(&packet[4]),
                                  std::vector<uint8_t>(packet.begin() + pvrusb::kPacketHeaderSize, packet.end())});
  }
  const Fault f = fault ? fault(replyCount, code) : Fault::None;
  // The emptied packet is still queued, so exactly one read comes back with 0 bytes and the reply
  // after it is not affected.
  if (f == Fault::Drop) packet.clear();
  // XOR with a value other than zero changes the byte whatever it held, so the check value cannot
  // match by chance.
  if (f == Fault::BadCheck) packet[3] ^= 0x21;
  // The header declares one byte more than the packet has, so its end seems to be missing.
  if (f == Fault::ShortLength) pvrusb::Store16(&packet[0], static_cast<uint16_t>(packet.size() + 1));
  // A declared length of 7 does not even cover the command code, which takes up bytes 4 to 7.
  if (f == Fault::TinyLength) pvrusb::Store16(&packet[0], 7);
  pending_.push_back(std::move(packet));
}

// --- records ---

int EmulatedUsb::Count(int32_t code) const {
  return static_cast<int>(std::count_if(sent.begin(), sent.end(), [code](const SentCommand& s) { return s.code == code; }));
}

std::vector<uint8_t> EmulatedUsb::LastHeader() const {
  // Goes from the newest command back, so the first header met is the last one sent.
  for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
    if (it->code == pvrusb::kCmdHddFileHeader) return it->data;
  }
  return {};
}

std::vector<std::pair<uint64_t, size_t>> EmulatedUsb::WrittenBlocks() const {
  std::vector<std::pair<uint64_t, size_t>> blocks;
  for (const SentCommand& s : sent) {
    // A send command in the direction of the receiver begins a new write, so the blocks of an
    // earlier one are dropped and the result covers the last write alone.
    if (s.code == pvrusb::kCmdHddFileSend && !s.data.empty() && s.data[0] == pvrusb::kDirectionToReceiver) blocks.clear();
    // The data starts with an 8-byte file offset: a command of 1032 bytes for offset 0 gives the
    // pair 0 and 1024. Anything shorter has no full offset and is left out.
    if (s.code == pvrusb::kCmdHddFileData && s.data.size() >= 8) blocks.emplace_back(pvrusb::Load64(s.data.data()), s.data.size() - 8);
  }
  return blocks;
}

uint64_t EmulatedUsb::ListingBytes() const {
  uint64_t n = 0;
  // Adds up the replies as recorded, so listings and script replies put in by a test count too,
  // and so does a part that a fault then dropped.
  for (const ReplyRecord& r : replies) n += r.code == pvrusb::kCmdHddDirPart ? r.data.size() : 0;
  return n;
}

std::vector<std::string> EmulatedUsb::ListedNames() const {
  std::vector<std::string> names;
  for (const ReplyRecord& r : replies) {
    if (r.code != pvrusb::kCmdHddDirPart) continue;
    for (size_t at = 0; at + pvrusb::kEntrySize <= r.data.size(); at += pvrusb::kEntrySize) {
      names.push_back(EntryName(&r.data[at]));
    }
  }
  return names;
}

// replyCount is left alone, so the numbers given to the fault hook run on. The call counters and
// the lists of arrivals, removals and tasks stay as well.
void EmulatedUsb::ClearRecords() {
  sent.clear();
  readLimits.clear();
  replies.clear();
}

// --- the entry points ---

int32_t EmulatedUsb::InitDevice() {
  ++initCalls;
  // Unlike Restart this does not call TryDeviceOpen: a component that starts with InitDevice has
  // to attach the receiver itself.
  device_->Init(settings_);
  pending_.clear();
  return 1;
}

int32_t EmulatedUsb::DeviceArrival(const char* devicePath) {
  // A null path is written down as "<nil>", since a std::string must not be built from a null
  // pointer.
  arrivals.push_back(devicePath != nullptr ? devicePath : "<nil>");
  const int32_t r = device_->DeviceArrival(devicePath);
  // The receiver handles the arrival in any case; a set value changes just the answer.
  // StartPnpNotice and TryDeviceOpen work the same way.
  return arrival.value_or(r);
}

int32_t EmulatedUsb::DeviceRemoval(const char* devicePath) {
  removals.push_back(devicePath != nullptr ? devicePath : "<nil>");
  device_->DeviceRemoval();
  return 1;
}

int32_t EmulatedUsb::GetDeviceVidPid(uint32_t* vendorId, uint32_t* productId) {
  ++vidPidCalls;
  // Set to 2, the next two calls give 0 and leave both ids untouched, and the third reaches the
  // receiver.
  if (vidPidFailures > 0) {
    --vidPidFailures;
    return 0;
  }
  return device_->Identify(vendorId, productId);
}

// The receiver gets no window: its hot-plug watcher would post into the tests' message loop.
int32_t EmulatedUsb::StartPnpNotice(void* w) {
  window = w;
  const int32_t r = device_->StartPnpNotice(nullptr);
  return pnp.value_or(r);
}

int32_t EmulatedUsb::TryDeviceOpen() {
  ++tryOpenCalls;
  const int32_t r = device_->TryDeviceOpen();
  return tryOpen.value_or(r);
}

int32_t EmulatedUsb::GetDeviceVersion(uint16_t* version) {
  if (!versionOk) return 0;
  return device_->Version(version);
}

// A whole packet: its command goes the way of UsbCommandSend.
int32_t EmulatedUsb::UsbWrite(const void* data, int32_t length) {
  uint32_t command = 0;
  const uint8_t* commandData = nullptr;
  int32_t commandLength = 0;
  const int32_t declared = pvrsim::UnframePacket(data, length, device_->Order(), command, commandData, commandLength);
  if (declared == 0) return 0;
  // Going through UsbCommandSend means the command is recorded and answered like any other, and
  // sendFails applies here too. Success is reported as the packet's declared length, failure as 0.
  return UsbCommandSend(static_cast<int32_t>(command), commandData, commandLength) != 0 ? declared : 0;
}

int32_t EmulatedUsb::UsbRead(void* buffer, int32_t limit) {
  // Noted before the checks, so a read that finds nothing leaves its limit in the records too.
  readLimits.push_back(limit);
  if (pending_.empty() || buffer == nullptr || limit <= 0) return 0;
  std::vector<uint8_t> packet = std::move(pending_.front());
  pending_.pop_front();
  // One read takes one packet, and what does not fit is lost: with a limit of 64, a packet of 100
  // bytes gives 64 and the other 36 do not come with the next read.
  const size_t n = std::min(packet.size(), static_cast<size_t>(limit));
  if (n > 0) std::memcpy(buffer, packet.data(), n);
  return static_cast<int32_t>(n);
}

int32_t EmulatedUsb::UsbCommandSend(int32_t command, const void* data, int32_t length) {
  // Leaves before the command is recorded, so a failed send shows up neither in sent nor at the
  // receiver.
  if (sendFails) return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  sent.push_back(SentCommand{command, bytes != nullptr && length > 0 ? std::vector<uint8_t>(bytes, bytes + length)
                                                                      : std::vector<uint8_t>()});
  const int32_t r = device_->CommandSend(static_cast<uint32_t>(command), bytes, length);
  // The reply is fetched within the send, so it is already waiting when the component reads. A
  // command the receiver refuses queues nothing.
  if (r != 0) Deliver(static_cast<uint32_t>(command), bytes, length);
  return r;
}

uint16_t EmulatedUsb::GetCrc16(const void* data, int32_t count) {
  // Null or a count below 1 is treated as empty data; a negative count cast to size_t would become
  // a huge length.
  if (data == nullptr || count <= 0) return pvrsim::Crc16(nullptr, 0);
  return pvrsim::Crc16(static_cast<const uint8_t*>(data), static_cast<size_t>(count));
}

// These helpers use the receiver's current byte order, the same that UsbWrite hands to
// UnframePacket, so both sides agree on a packet's fields.
uint16_t EmulatedUsb::Get16bit(const void* p) { return pvrusb::Load16(static_cast<const uint8_t*>(p), device_->Order()); }
void EmulatedUsb::Put16bit(void* p, uint16_t value) { pvrusb::Store16(static_cast<uint8_t*>(p), value, device_->Order()); }
uint32_t EmulatedUsb::Get24bit(const void* p) { return pvrusb::Load24(static_cast<const uint8_t*>(p), device_->Order()); }
void EmulatedUsb::Put24bit(void* p, uint32_t value) { pvrusb::Store24(static_cast<uint8_t*>(p), value, device_->Order()); }
uint32_t EmulatedUsb::Get32bit(const void* p) { return pvrusb::Load32(static_cast<const uint8_t*>(p), device_->Order()); }
void EmulatedUsb::Put32bit(void* p, uint32_t value) { pvrusb::Store32(static_cast<uint8_t*>(p), value, device_->Order()); }

int32_t EmulatedUsb::ExtractMjd(int32_t mjd, uint16_t* year, uint8_t* month, uint8_t* day, uint8_t* weekday) {
  return pvrsim::ExtractMjd(mjd, year, month, day, weekday);
}

int32_t EmulatedUsb::MakeMjd(int32_t year, int32_t month, int32_t day) { return pvrsim::MakeMjd(year, month, day); }

// Transfer tasks are recorded in one line each: direction, paths, message, and the start
// offset of the entry points that take one.
int32_t EmulatedUsb::Task(bool toReceiver, const char* receiverPath, const char* pcPath, void* w, int32_t message,
                          std::optional<uint64_t> offset) {
  // Null paths become empty text first, so that the task line can be put together.
  const std::string receiverName = receiverPath != nullptr ? receiverPath : "";
  const std::string pcName = pcPath != nullptr ? pcPath : "";
  // Sending a.rec to \D\f.rec with message 5 from offset 10 gives "send \D\f.rec <- a.rec msg 5
  // from 10". Without an offset the line ends after the message.
  tasks.push_back((toReceiver ? "send " + receiverName + " <- " : "receive " + receiverName + " -> ") + pcName +
                  " msg " + std::to_string(message) + (offset ? " from " + std::to_string(*offset) : ""));
  taskWindow = w;
  // Checked after the recording, so a task whose result a test sets still leaves its line and its
  // window.
  if (taskResult) return *taskResult;
  // A missing offset starts at 0 just as a given 0 does; the two differ in the recorded line
  // alone.
  return device_->StartTask(toReceiver, receiverName, pcName, w, message, offset.value_or(0));
}

int32_t EmulatedUsb::UsbTaskFileSend(const char* receiverPath, const char* pcPath, void* w, int32_t message) {
  return Task(true, receiverPath, pcPath, w, message, std::nullopt);
}

int32_t EmulatedUsb::UsbTaskFileSendPosi(const char* receiverPath, const char* pcPath, void* w, int32_t message,
                                         uint32_t offsetHigh, uint32_t offsetLow) {
  return Task(true, receiverPath, pcPath, w, message, pvrsim::JoinOffset(offsetHigh, offsetLow));
}

int32_t EmulatedUsb::UsbTaskGetPercent() { return device_->TaskPercent(); }

int32_t EmulatedUsb::UsbTaskCancel() { return device_->CancelTask(); }

int32_t EmulatedUsb::UsbTaskFileReceive(const char* pcPath, const char* receiverPath, void* w, int32_t message) {
  // The receive entry points take the PC path first and the send ones the receiver path. Task
  // wants the receiver path first, so the two change places here.
  return Task(false, receiverPath, pcPath, w, message, std::nullopt);
}

int32_t EmulatedUsb::UsbTaskFileReceivePosi(const char* pcPath, const char* receiverPath, void* w, int32_t message,
                                            uint32_t offsetHigh, uint32_t offsetLow) {
  // The two 32-bit halves are joined high part first, as in UsbTaskFileSendPosi, and the offset
  // then appears in the task line even when it is 0.
  return Task(false, receiverPath, pcPath, w, message, pvrsim::JoinOffset(offsetHigh, offsetLow));
}

}  // namespace pvr::testing
