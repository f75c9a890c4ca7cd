// Receiver file handles: opening rules, sharing, limits, seeking, reading and writing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "copier/PvrReceiver/receiver_fixture.h"

namespace copier::testing {
namespace {

// Runs the handle calls of the receiver component against an emulated receiver and checks both
// sides: the number the caller gets back and the commands the device recorded. Tests start
// connected, with a folder \D holding f.rec of 20 bytes and a read-only ro.rec of 9 bytes, and
// later sizes and positions are worked out from these. An opening gives a positive handle and a
// failure a negated Windows error code. Since opening a file itself sends commands, tests that
// count traffic clear the device's records after the opening and before the step they measure.
class Handles : public ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    device.AddFile("\\D\\f.rec", "0123456789abcdefghij");
    device.AddFile("\\D\\ro.rec", "read only");
    device.SetReadOnly("\\D\\ro.rec");
    Connect();
  }
};

// A mode is an access value (0 read, 1 write, 2 read and write) plus a sharing value in steps of
// 16: 16 shares nothing, 32 denies writing, 48 denies reading, 64 denies nothing.
struct ShareCase {
  uint32_t held;
  uint32_t request;
  bool allowed;
};

class Sharing : public Handles, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(Sharing, SecondOpenOfTheSameFileFollowsTheSharingRules) {
  const ShareCase& c = GetParam();
  ASSERT_GT(receiver->FileOpen("#:\\D\\f.rec", c.held), 0);
  // The first opening spells the path with "#:" and this one without, so the rules only apply if
  // both spellings resolve to the same file.
  const int32_t second = receiver->FileOpen("\\D\\f.rec", c.request);
  if (c.allowed) {
    EXPECT_GT(second, 0) << "held " << c.held << " request " << c.request;
  } else {
    EXPECT_EQ(second, -5) << "held " << c.held << " request " << c.request;
  }
}

// The rules are checked in both directions. Held 0 | 32 refuses request 1 | 64 because the holder
// denies writing; held 0 | 64 refuses request 0 | 48 because the newcomer would deny the reading
// already going on. Request 0 | 32 passes beside 0 | 64, as the holder only reads.
INSTANTIATE_TEST_SUITE_P(
    Rules, Sharing,
    ::testing::Values(ShareCase{0 | 16, 0 | 16, false},  // the copy driver's source mode, twice
                      ShareCase{0, 0 | 64, false},       // mode 0 is exclusive
                      ShareCase{0 | 64, 0 | 64, true}, ShareCase{0 | 64, 2 | 64, true},
                      ShareCase{0 | 32, 0 | 64, true}, ShareCase{0 | 32, 1 | 64, false},
                      ShareCase{0 | 32, 2 | 64, false}, ShareCase{0 | 48, 0 | 64, false},
                      ShareCase{0 | 64, 0 | 48, false}, ShareCase{0 | 64, 0 | 32, true},
                      ShareCase{2 | 64, 1 | 64, true}));

TEST_F(Handles, HandlesAreNumberedAndNotReused) {
  const int32_t a = receiver->FileOpen("\\D\\f.rec", 64);
  EXPECT_EQ(a, 1);
  receiver->FileClose(a);
  // The same file gets number 2 although 1 is free again, so a caller still keeping the closed
  // number 1 cannot reach somebody else's file with it.
  EXPECT_EQ(receiver->FileOpen("\\D\\f.rec", 64), 2);
  receiver->FileClose(99);  // unknown numbers are ignored
  EXPECT_EQ(receiver->OpenFileCount(), 1u);
}

struct OpenCase {
  const char* path;
  uint32_t mode;
  int32_t result;
};

class OpenErrors : public Handles, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenErrors, ReportNegativeErrorNumbers) {
  EXPECT_EQ(receiver->FileOpen(GetParam().path, GetParam().mode), GetParam().result) << GetParam().path;
}

// Mode 3 is no access value, and 80 is 64 + 16, past the last sharing value, so both give 87,
// invalid parameter. "\D\" has no file name (123), while "\D" names a folder, which is not found
// as a file (2). The read-only file refuses both modes that include writing (5).
INSTANTIATE_TEST_SUITE_P(Cases, OpenErrors,
                         ::testing::Values(OpenCase{"\\D\\nope.rec", 0, -2}, OpenCase{"\\D\\f.rec", 3, -87},
                                           OpenCase{"\\D\\f.rec", 80, -87}, OpenCase{"\\D\\", 0, -123},
                                           OpenCase{"\\D\\ro.rec", 1, -5}, OpenCase{"\\D\\ro.rec", 2, -5},
                                           OpenCase{"\\D", 0, -2}));

TEST_F(Handles, ReadOnlyFileOpensForReading) { EXPECT_GT(receiver->FileOpen("\\D\\ro.rec", 0), 0); }

// The limit counts handles over all files. The second opening names another file, so no sharing
// rule can be the reason for its refusal, and creating a file is held to the same limit.
TEST_F(Handles, FilesLimitsTheOpenHandles) {
  receiver->SetFiles(1);
  ASSERT_GT(receiver->FileOpen("\\D\\f.rec", 64), 0);
  EXPECT_EQ(receiver->FileOpen("\\D\\ro.rec", 64), -4);
  EXPECT_EQ(receiver->FileCreate("\\D\\new.rec"), -4);
}

// Origin 0 counts from the start, 1 from the current position and 2 from the end. All of it is
// worked out from the position and size kept in the handle: -4 from the end is 20 - 4 = 16, and
// 100 from the end is 120.
TEST_F(Handles, SeekRules) {
  const int32_t h = receiver->FileOpen("\\D\\f.rec", 0);
  device.sent.clear();
  EXPECT_EQ(receiver->FileSeek64(h, 5, 0), 5);
  EXPECT_EQ(receiver->FileSeek64(h, -1, 0), -131);
  EXPECT_EQ(receiver->FileSeek64(h, 0, 1), 5) << "a failed seek leaves the position";
  EXPECT_EQ(receiver->FileSeek64(h, 3, 1), 8);
  EXPECT_EQ(receiver->FileSeek64(h, -4, 2), 16);
  EXPECT_EQ(receiver->FileSeek64(h, 100, 2), 120) << "beyond the end is allowed";
  EXPECT_EQ(receiver->FileSeek64(h, 0, 3), -87);
  EXPECT_EQ(receiver->FileSeek64(h + 1, 0, 0), -6);
  EXPECT_EQ(receiver->FileSeek(h, -1, 0), -131);
  // 3000000000 is above 2147483647, the largest 32-bit result, so the 64-bit seek can report this
  // position while the 32-bit form must fail instead of returning a cut-off number.
  EXPECT_EQ(receiver->FileSeek64(h, 3000000000LL, 0), 3000000000LL);
  EXPECT_EQ(receiver->FileSeek(h, 0, 1), -87) << "a position beyond 32 bits does not fit";
  EXPECT_TRUE(device.sent.empty()) << "seeking does not talk to the receiver";
}

TEST_F(Handles, ReadAtTheEndAsksTheReceiverOnceAndListsNothing) {
  const int32_t h = receiver->FileOpen("\\D\\f.rec", 0);
  // Puts the position at 20, the size the handle knows. The read must still go to the receiver,
  // because a known size can be out of date.
  receiver->FileSeek64(h, 0, 2);
  device.sent.clear();
  char buffer[8];
  EXPECT_EQ(receiver->FileRead(h, buffer, 8), 0);
  EXPECT_EQ(device.Count(0x1008), 1) << "the read exchange's header tells whether the file grew";
  EXPECT_EQ(device.Count(0x1002), 0);
  EXPECT_EQ(receiver->FileRead(h, buffer, 0), 0);
  EXPECT_EQ(device.Count(0x1008), 1) << "a read of nothing sends nothing";
}

TEST_F(Handles, AFileThatGrowsWhileReadIsReadToItsNewEnd) {
  const int32_t h = receiver->FileOpen("\\D\\f.rec", 0);
  char buffer[32];
  // Asking for 32 bytes gives the 20 there are and leaves the position at 20, so after the append
  // the next read starts exactly at the five new bytes.
  ASSERT_EQ(receiver->FileRead(h, buffer, 32), 20);
  device.AppendFile("\\D\\f.rec", "KLMNO");  // the recording goes on
  device.sent.clear();
  ASSERT_EQ(receiver->FileRead(h, buffer, 32), 5);
  EXPECT_EQ(std::string(buffer, 5), "KLMNO");
  EXPECT_EQ(receiver->FileSeek64(h, 0, 2), 25) << "the handle learns the new size from the read";
  EXPECT_EQ(receiver->FileRead(h, buffer, 32), 0);
  EXPECT_EQ(device.Count(0x1002), 0) << "no listing for any of these reads";
  // A file that is gone: the refused read looks it up once and reports it missing.
  device.Remove("\\D\\f.rec");
  // This read has to reach the receiver: bytes served from the read-ahead could not show that the
  // file is gone.
  receiver->FileSeek64(h, 0, 0);
  EXPECT_EQ(receiver->FileRead(h, buffer, 4), -2);
  EXPECT_EQ(device.Count(0x1002), 1);
}

// A copy lists the folder and opens each file found to read: the search's listing serves each
// opening once, so the folder is listed once for all of them.
TEST_F(Handles, FilesASearchFoundOpenToReadWithoutAnotherListing) {
  const auto listings = [&] { return device.Count(0x1002); };
  TPvrSearchRec rec;
  std::vector<std::string> found;
  for (int32_t r = receiver->FindFirst("#:\\D\\*.rec", faAnyFile, rec); r == kFindOk; r = receiver->FindNext(rec)) {
    found.push_back(rec.Name);
  }
  receiver->FindClose(rec);
  // Must stop the test on failure, since the handles are indexed by 0 and 1 below.
  ASSERT_EQ(found.size(), 2u);
  ASSERT_EQ(listings(), 1);
  std::vector<int32_t> handles;
  for (const auto& name : found) handles.push_back(receiver->FileOpen("#:\\D\\" + name, 0 | 64));
  EXPECT_GT(handles[0], 0);
  EXPECT_GT(handles[1], 0);
  EXPECT_EQ(listings(), 1) << "the openings take the search's entries";
  // The order in which the search returns the two files is not assumed, so the expected size is
  // chosen by name.
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(receiver->FileSeek64(handles[i], 0, 2), found[i] == "f.rec" ? 20 : 9) << "with their sizes: " << found[i];
  }
  // The sharing value 64 lets this second handle exist beside the first; the search's entry for
  // f.rec was used up by the first opening, hence the new listing.
  EXPECT_GT(receiver->FileOpen("#:\\D\\f.rec", 0 | 64), 0);
  EXPECT_EQ(listings(), 2) << "an entry serves one opening";

  // A file written after the search is looked up again, so no stale size is taken.
  receiver->FindFirst("#:\\D\\*.rec", faAnyFile, rec);
  receiver->FindClose(rec);
  // Taken after the repeated search, so a fresh entry for f.rec is on hand and the next count
  // shows that an opening to write passes it over.
  const int32_t before = listings();
  const int32_t w = receiver->FileOpen("#:\\D\\f.rec", 2 | 64);
  EXPECT_EQ(listings(), before + 1) << "an opening to write asks the receiver";
  receiver->FileSeek64(w, 0, 2);
  ASSERT_EQ(receiver->FileWrite(w, "XY", 2), 2);
  // The write at the end made the file 20 + 2 = 22 bytes. Taking the search's entry here would
  // give the old size of 20.
  const int32_t r = receiver->FileOpen("#:\\D\\f.rec", 0 | 64);
  EXPECT_EQ(listings(), before + 2);
  EXPECT_EQ(receiver->FileSeek64(r, 0, 2), 22);
}

// Reading or writing a file of many blocks in a folder of many entries lists that folder once,
// when the file is opened, whatever the number of blocks.
TEST_F(Handles, BlocksCostNoListingInAFolderOfManyFiles) {
  constexpr int kEntries = 250;
  device.SetListPartEntries(50);  // a listing of six parts
  for (int i = 0; i < kEntries; ++i) device.AddFile("\\D\\rec" + std::to_string(i) + ".rec", "x");
  // With the fixture's two files, the file read and the folder's ".." entry.
  const int entries = kEntries + 4;
  // Three full blocks and a shorter fourth, so the reads cross block borders and also meet a
  // partly filled last block.
  std::string content(3 * pvrusb::kWriteBlockSize + 1000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  device.AddFile("\\D\\big.rec", content);
  // Counts only listings of \D itself, by the path at the start of the command's data; a listing
  // of another folder does not disturb the number.
  const auto listingsOfD = [&] {
    int n = 0;
    for (const auto& s : device.sent) n += s.code == 0x1002 && std::string(s.data.begin(), s.data.end()).rfind("\\D\\", 0) == 0;
    return n;
  };

  device.ClearRecords();
  const int32_t r = receiver->FileOpen("\\D\\big.rec", 0);
  ASSERT_GT(r, 0);
  std::string got;
  char buffer[700];  // smaller than a block, so reads also come from the read-ahead
  // Ends on 0 at the end of the file and also on a negative error; a read that failed midway shows
  // up in the comparison below as missing content.
  for (int32_t n; (n = receiver->FileRead(r, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(got, content);
  EXPECT_GE(device.Count(0x1008), 4) << "a read exchange for each of the four blocks at least";
  EXPECT_EQ(listingsOfD(), 1);
  EXPECT_EQ(device.ListingBytes(), static_cast<uint64_t>(entries) * pvrusb::kEntrySize) << "one listing of the folder";
  receiver->FileClose(r);

  device.ClearRecords();
  const int32_t w = receiver->FileCreate("\\D\\copy.rec");
  ASSERT_GT(w, 0);
  // Creating the file does its own lookups, so the counts are taken afterwards and the 40 writes
  // of 1000 bytes are measured against them.
  const int listedAtCreate = listingsOfD();
  const uint64_t bytesAtCreate = device.ListingBytes();
  const std::string written = content.substr(0, 40 * 1000);
  for (size_t at = 0; at < written.size(); at += 1000) ASSERT_EQ(receiver->FileWrite(w, written.data() + at, 1000), 1000);
  EXPECT_EQ(device.Content("\\D\\copy.rec"), written);
  EXPECT_EQ(listingsOfD(), listedAtCreate) << "the writes list nothing";
  EXPECT_EQ(device.ListingBytes(), bytesAtCreate);
}

TEST_F(Handles, ReadAndWriteCheckHandleAccessAndCount) {
  const int32_t w = receiver->FileOpen("\\D\\f.rec", 1 | 64);
  const int32_t r = receiver->FileOpen("\\D\\f.rec", 0 | 64);
  char buffer[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(receiver->FileRead(w, buffer, 4), -5);
  EXPECT_EQ(receiver->FileWrite(r, buffer, 4), -5);
  EXPECT_EQ(receiver->FileRead(r, buffer, -1), -87);
  EXPECT_EQ(receiver->FileWrite(99, buffer, 4), -6);
}

TEST_F(Handles, OperationsWhileNotConnected) {
  const int32_t h = receiver->FileOpen("\\D\\f.rec", 2 | 16);
  // The new component has no handle h, yet reading and writing report the missing connection and
  // not -6, so the connection is checked before the handle. Seeking gives -132 here, where a
  // connected receiver answers -6 for an unknown handle.
  Make();  // a fresh component: never connected, no handles
  char buffer[4];
  EXPECT_EQ(receiver->FileRead(h, buffer, 4), -16777215);
  EXPECT_EQ(receiver->FileWrite(h, buffer, 4), -16777215);
  EXPECT_EQ(receiver->FileSeek64(h, 0, 0), -132);
  EXPECT_EQ(receiver->FileOpen("\\D\\f.rec", 0), -2) << "the file cannot be looked up";
}

// A null buffer is accepted because the count is 0. The position, 7, becomes the file's end: the
// bytes from 7 on are dropped and the handle's size follows, as the seek to the end shows.
TEST_F(Handles, WriteOfZeroBytesSetsTheEndOfTheFile) {
  const int32_t h = receiver->FileOpen("\\D\\f.rec", 2 | 16);
  receiver->FileSeek64(h, 7, 0);
  EXPECT_EQ(receiver->FileWrite(h, nullptr, 0), 0);
  EXPECT_EQ(device.Content("\\D\\f.rec"), "0123456");
  EXPECT_EQ(device.Count(0x100A), 0);
  EXPECT_EQ(device.Count(0x100B), 1);
  EXPECT_EQ(receiver->FileSeek64(h, 0, 2), 7);
}

// Seeking to 100 is allowed, but the write is moved back to the file's end at 20. The position
// afterwards is therefore 22, not 102, and a caller must not work it out from its own seek.
TEST_F(Handles, WritesNeverLeaveAGap) {
  const int32_t h = receiver->FileOpen("\\D\\f.rec", 2 | 16);
  receiver->FileSeek64(h, 100, 0);
  EXPECT_EQ(receiver->FileWrite(h, "XY", 2), 2);
  EXPECT_EQ(device.Content("\\D\\f.rec"), "0123456789abcdefghijXY");
  EXPECT_EQ(receiver->FileSeek64(h, 0, 1), 22);
}

TEST_F(Handles, WriteUpdatesOtherHandlesAndTheirReadAhead) {
  const int32_t r = receiver->FileOpen("\\D\\f.rec", 0 | 64);
  const int32_t w = receiver->FileOpen("\\D\\f.rec", 1 | 64);
  char buffer[4];
  ASSERT_EQ(receiver->FileRead(r, buffer, 2), 2);  // fills the read-ahead with the whole file
  receiver->FileSeek64(w, 2, 0);
  // A write also ends the file where it stops: two bytes at position 2 leave 4 bytes of the former
  // 20. Handle r must learn this size and drop its buffered bytes, or its read at 2 would still
  // give "23".
  ASSERT_EQ(receiver->FileWrite(w, "ZZ", 2), 2);
  EXPECT_EQ(receiver->FileSeek64(r, 0, 2), 4) << "the other handle learns the new size";
  receiver->FileSeek64(r, 2, 0);
  ASSERT_EQ(receiver->FileRead(r, buffer, 2), 2);
  EXPECT_EQ(std::string(buffer, 2), "ZZ") << "no stale read-ahead data";
}

// After a read the handle keeps the last block received, whether the read took it whole (the
// read ended on a block's end, or at the end of the file) or in part: a read back into that
// block is served without an exchange and gives the file's bytes.
constexpr int64_t kReadBlock = pvrusb::kWriteBlockSize;
constexpr int64_t kBlocksFileSize = 2 * kReadBlock + 20;

struct ReadAheadCase {
  int64_t start;
  int64_t first;  // bytes of the first read
  int64_t back;   // where the second read, of 4 bytes, starts
};

class ReadAheadKeepsTheLastBlock : public Handles, public ::testing::WithParamInterface<ReadAheadCase> {};

TEST_P(ReadAheadKeepsTheLastBlock, ReadBackIntoItComesFromTheHandle) {
  const ReadAheadCase& c = GetParam();
  std::string content(static_cast<size_t>(kBlocksFileSize), '\0');
  // The i / 97 part shifts the pattern as it goes on, so that it does not simply repeat every 256
  // bytes and hide data taken from a wrong offset.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + i / 97);
  device.AddFile("\\D\\blocks.rec", content);
  const int32_t h = receiver->FileOpen("\\D\\blocks.rec", 0);
  ASSERT_EQ(receiver->FileSeek64(h, c.start, 0), c.start);
  // Room for at least 4 bytes, because the second read takes 4 into the same buffer even where the
  // first took only 1.
  std::vector<char> buffer(static_cast<size_t>(std::max<int64_t>(c.first, 4)));
  ASSERT_GT(receiver->FileRead(h, buffer.data(), static_cast<int32_t>(c.first)), 0);
  device.ClearRecords();
  ASSERT_EQ(receiver->FileSeek64(h, c.back, 0), c.back);
  ASSERT_EQ(receiver->FileRead(h, buffer.data(), 4), 4);
  EXPECT_EQ(std::string(buffer.data(), 4), content.substr(static_cast<size_t>(c.back), 4));
  EXPECT_EQ(device.Count(0x1008), 0) << "served from the handle's last block";
}

// In the fourth case the first read covers 2 up to kReadBlock + 2, while the read back needs bytes
// up to kReadBlock + 4. It can be served without an exchange only if the handle keeps the whole
// last block, including what the caller did not ask for. The one-byte case shows the same at the
// file's start.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadAheadKeepsTheLastBlock,
    ::testing::Values(ReadAheadCase{0, 2 * kReadBlock, kReadBlock + 4},          // ends on a block's end
                      ReadAheadCase{0, 3 * kReadBlock, kBlocksFileSize - 4},     // ends at the file's end
                      ReadAheadCase{0, kReadBlock + 2, kReadBlock},               // ends inside a block
                      ReadAheadCase{2, kReadBlock, kReadBlock},                   // starts inside a block
                      ReadAheadCase{0, 1, 0}));                                   // one byte

TEST_F(Handles, CreateMakesAnEmptyFileAndReplacesAnExistingOne) {
  const int32_t h = receiver->FileCreate("#:\\D\\f.rec");
  ASSERT_GT(h, 0);
  // An existing file is replaced by one delete command, followed by a transfer that leaves an
  // empty file.
  EXPECT_EQ(device.Count(0x1005), 1);
  EXPECT_EQ(device.Content("\\D\\f.rec"), "");
  // The header stamps the file with the current time.
  const std::vector<uint8_t> header = device.LastHeader();
  ASSERT_EQ(header.size(), 114u);
  EXPECT_EQ(pvrusb::Load16(&header[0]), 60447);
  EXPECT_EQ(header[2], 20);
  EXPECT_EQ(header[3], 30);
  EXPECT_EQ(header[4], 10);
  EXPECT_EQ(receiver->FileCreate("#:\\D\\f.rec"), -5) << "already open";
  EXPECT_EQ(receiver->FileCreate("#:\\D\\ro.rec"), -5) << "read-only";
  // The handle from the first create can be written straight away, and the two refused creates in
  // between have not disturbed it.
  EXPECT_EQ(receiver->FileWrite(h, "abc", 3), 3);
  EXPECT_EQ(device.Content("\\D\\f.rec"), "abc");
}

TEST_F(Handles, WritesStampTheFileWithTheTimeSetOnTheHandle) {
  const int32_t h = receiver->FileCreate("#:\\D\\new.rec");
  ASSERT_GT(h, 0);
  common::LocalDateTime source{};
  source.year = 2023;
  source.month = 11;
  source.day = 4;
  source.hour = 21;
  source.minute = 15;
  source.second = 30;
  // The time differs from the 20:30:10 that the test clock put into the header in the test above,
  // so 21:15:30 in this header can only have come from the handle.
  ASSERT_EQ(receiver->FileSetTime(h, DateTimeToFileDate(source)), 0);
  ASSERT_EQ(receiver->FileWrite(h, "abc", 3), 3);
  const std::vector<uint8_t> header = device.LastHeader();
  ASSERT_EQ(header.size(), 114u);
  EXPECT_EQ(pvrusb::Load16(&header[0]), 60252) << "2023-11-04";
  EXPECT_EQ(header[2], 21);
  EXPECT_EQ(header[3], 15);
  EXPECT_EQ(header[4], 30);
  EXPECT_EQ(receiver->FileSetTime(h + 1, 0), -6);
}

TEST_F(Handles, CreateInAMissingFolderIsAnInvalidName) {
  EXPECT_EQ(receiver->FileCreate("#:\\Nope\\x.rec"), -123);
  // f.rec exists but is a file, so it does not count as the folder of a new one.
  EXPECT_EQ(receiver->FileCreate("#:\\D\\f.rec\\x.rec"), -123);
  EXPECT_GT(receiver->FileCreate("#:\\top.rec"), 0) << "the root always exists";
}

TEST_F(Handles, FailedReadReportsTheCodeAndKeepsThePosition) {
  const int32_t h = receiver->FileOpen("\\D\\f.rec", 0);
  receiver->FileSeek64(h, 3, 0);
  // Damages each 0x1009 reply, so no attempt can succeed. The read starts its exchange four times,
  // once and then three more, before it gives up; the position stays at 3, and the caller can
  // repeat the read from there.
  device.fault = [](uint64_t, uint32_t code) { return code == 0x1009 ? Fault::BadCheck : Fault::None; };
  char buffer[4];
  EXPECT_EQ(receiver->FileRead(h, buffer, 4), -983041);
  EXPECT_EQ(device.Count(0x1008), 4);
  EXPECT_EQ(receiver->FileSeek64(h, 0, 1), 3);
}

TEST_F(Handles, AWriteOrReadWithoutABufferIsAnInvalidParameter) {
  const int32_t h = receiver->FileOpen("\\D\\f.rec", 2 | 16);
  ASSERT_GT(h, 0);
  device.sent.clear();
  // Unlike the write of zero bytes, a count of 5 needs a buffer. The refusal must come before any
  // transfer starts, as the unchanged content confirms.
  EXPECT_EQ(receiver->FileWrite(h, nullptr, 5), -87);
  EXPECT_EQ(receiver->FileRead(h, nullptr, 5), -87);
  EXPECT_TRUE(device.sent.empty()) << "nothing reaches the receiver";
  EXPECT_EQ(device.Content("\\D\\f.rec"), "0123456789abcdefghij");
}

// The limit of 94 applies to the name alone: with "\D\" before it, the accepted path has 97
// characters. One character more is refused before a transfer begins, so no file is left behind
// that later lookups could not match.
TEST_F(Handles, NamesLongerThanAListingReportsAreRefusedBeforeAnythingIsSent) {
  const std::string longest(94, 'n');
  const std::string tooLong(95, 'n');
  device.sent.clear();
  EXPECT_EQ(receiver->FileCreate("\\D\\" + tooLong), -123);
  EXPECT_EQ(device.Count(0x1008), 0);
  EXPECT_FALSE(device.IsFile("\\D\\" + tooLong));
  const int32_t h = receiver->FileCreate("\\D\\" + longest);
  ASSERT_GT(h, 0);
  EXPECT_EQ(receiver->FileWrite(h, "abc", 3), 3) << "a name of 94 characters is found again";
  EXPECT_EQ(device.Content("\\D\\" + longest), "abc");
}

}  // namespace
}  // namespace copier::testing
