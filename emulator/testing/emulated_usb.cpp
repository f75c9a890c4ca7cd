/*
 * Runs the emulated receiver inside the test process with a scratch folder as its disk. The
 * constructor puts the in-process entry points behind the base class, points the settings at the
 * folder and starts a session; the file helpers then work straight on the host files. Listings
 * pass through List, which reads the public map and order at each call, so a test may change them
 * in mid-session, while a change to settings_ goes through Restart. On destruction the receiver
 * gets empty settings first, because its listing callback points back to this object.
 */
#include "emulator/testing/emulated_usb.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "emulator/in_process.h"
#include "emulator/receiver.h"

namespace emulator::testing {
namespace {

namespace fs = std::filesystem;

// Every file below the folder writable again, so the scratch folder can be removed.
void MakeWritable(const fs::path& folder) {
  // Errors go into ec because the destructor calls this and must not throw. A path that is missing
  // or is a plain file leaves the loop with nothing to do.
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
  }
}

EntryFields Fields(const ListingEntry& e) {
  return EntryFields{e.name, e.dir, e.size, e.attrBits, e.mjd, e.hour, e.minute, e.second};
}

}  // namespace

std::vector<uint8_t> ListingEntry::Bytes() const {
  const Entry e = EncodeEntry(Fields(*this), ByteOrder::Big);
  return std::vector<uint8_t>(e.begin(), e.end());
}

EmulatedUsb::EmulatedUsb() : ScriptedUsb(InProcessEntries()) {
  disk_ = scratch_.Path() / "disk";
  fs::create_directory(disk_);
  settings_.disk = disk_;
  // Holds a bare pointer to this object, which is why the destructor must hand the receiver other
  // settings.
  settings_.listing = [this](const std::string& folder, std::vector<Entry>& entries) { List(folder, entries); };
  Restart();
}

// The receiver's threads end before its disk goes, and it forgets this object.
EmulatedUsb::~EmulatedUsb() {
  TheReceiver().Init(Settings{});
  // Done in the destructor's body, since scratch_ is destroyed only after it.
  MakeWritable(scratch_.Path());
}

// Tests of the protocol alone never call InitDevice or StartPnpNotice: the receiver is
// attached from the start, as the component finds it.
void EmulatedUsb::Restart() {
  TheReceiver().Init(settings_);
  TheReceiver().TryDeviceOpen();
}

void EmulatedUsb::SetListPartEntries(size_t entries) {
  settings_.listPartEntries = entries;
  Restart();
}

// Entries given by the test replace the disk's, and the chosen order then applies to either kind.
void EmulatedUsb::List(const std::string& folder, std::vector<Entry>& entries) const {
  const auto given = listings.find(folder);
  if (given != listings.end()) {
    entries.clear();
    for (const ListingEntry& e : given->second) entries.push_back(EncodeEntry(Fields(e), settings_.order));
  }
  if (listingOrder == ListingOrder::AsListed) return;
  const bool reversed = listingOrder == ListingOrder::ByNameReversed;
  std::sort(entries.begin(), entries.end(), [reversed](const Entry& a, const Entry& b) {
    // Reversing swaps the operands instead of negating the result: for two equal names the
    // comparison must be false both ways, as std::sort requires.
    return reversed ? EntryName(b.data()) < EntryName(a.data()) : EntryName(a.data()) < EntryName(b.data());
  });
}

// --- the disk ---

fs::path EmulatedUsb::HostPath(const std::string& receiverPath) const {
  const auto path = MapPath(disk_, receiverPath);
  // Throwing makes a wrong path in a test fail at once, also in IsFile and Content, where it would
  // otherwise pass for a missing file.
  if (!path) throw std::invalid_argument("no disk path for " + receiverPath);
  return *path;
}

void EmulatedUsb::AddFolder(const std::string& receiverPath) const { fs::create_directories(HostPath(receiverPath)); }

void EmulatedUsb::AddFile(const std::string& receiverPath, const std::string& content) const {
  const fs::path path = HostPath(receiverPath);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // A stream that could not be opened ends up here as well.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Creates the file when it is missing, but not its folder, unlike AddFile.
void EmulatedUsb::AppendFile(const std::string& receiverPath, const std::string& content) const {
  std::ofstream out(HostPath(receiverPath), std::ios::binary | std::ios::app);
  out << content;
  if (!out) throw std::runtime_error("cannot append to " + receiverPath);
}

void EmulatedUsb::SetReadOnly(const std::string& receiverPath) const {
  fs::permissions(HostPath(receiverPath), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

void EmulatedUsb::SetTime(const std::string& receiverPath, const common::LocalDateTime& local) const {
  const auto when = FileTimeOfLocal(local);
  if (!when) throw std::invalid_argument("no file time for the local time given");
  fs::last_write_time(HostPath(receiverPath), *when);
}

// An existing empty file gives an empty string, a missing one gives nothing.
std::optional<std::string> EmulatedUsb::Content(const std::string& receiverPath) const {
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
  // Read-only files inside a folder could otherwise stop the removal on some platforms.
  MakeWritable(path);
  fs::remove_all(path);
}

// Renames the disk folder to "disk-away" and back, so its content survives the absence. The checks
// make a repeated call with the same value do nothing.
void EmulatedUsb::SetAttached(bool attached) const {
  fs::path away = disk_;
  away += "-away";
  if (attached && !fs::exists(disk_)) fs::rename(away, disk_);
  if (!attached && fs::exists(disk_)) fs::rename(disk_, away);
}

}  // namespace emulator::testing
