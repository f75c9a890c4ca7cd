// Reply checks and the command exchanges: framing, offsets, blocks, listing parts, retries
// and the codes of failed exchanges. The protocol, the search and the file table run over the
// emulated receiver alone: no component, no window, no message loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "copier/PvrReceiver/file_handles.h"
#include "copier/PvrReceiver/protocol.h"
#include "copier/PvrReceiver/search.h"
#include "copier/PvrReceiver/device_fixture.h"
#include "platform/fakes/clock.h"

namespace copier::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The data of one block of a read or write.
constexpr size_t kBlock = pvrusb::kWriteBlockSize;

// One packet for ParseReply and the outcome to expect. A row spoils at most one thing, so the
// reason it gets back points to the check that caught it.
struct ParseCase {
  const char* what;
  int32_t received;      // bytes given to ParseReply (-1: the whole packet)
  int lengthField;       // -1: correct
  bool breakCheck;
  bool ok;
  int32_t reason;
};

class ParseReplyTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseReplyTable, ChecksLengthAndCheckValue) {
  const ParseCase& c = GetParam();
  EmulatedDevice device;
  const std::vector<uint8_t> data = {9, 8, 7};
  // Eight bytes of head and three of data make 11 bytes; the lengths in the table are chosen
  // around that number.
  std::vector<uint8_t> packet = pvrusb::MakePacket(0x1003, data.data(), data.size());
  // The check value is not recomputed for the new length. It need not be, because ParseReply
  // judges the length first: 7 is below the minimum of 8 and 12 is above the 11 bytes given, so
  // both stop at reason 5.
  if (c.lengthField >= 0) pvrusb::Store16(&packet[0], static_cast<uint16_t>(c.lengthField));
  // The check value sits in bytes 2 and 3 and covers the bytes from 4 on, so flipping one of its
  // bits leaves length, code and data intact.
  if (c.breakCheck) packet[2] ^= 1;
  const int32_t count = c.received < 0 ? static_cast<int32_t>(packet.size()) : c.received;
  const TReply r = ParseReply(device.usb, packet.data(), count);
  EXPECT_EQ(r.ok, c.ok) << c.what;
  EXPECT_EQ(r.reason, c.reason) << c.what;
  if (c.ok) {
    EXPECT_EQ(r.code, 0x1003u);
    EXPECT_EQ(r.length, 3);
    // The data is not copied: it points into the caller's buffer, so a reply is usable only while
    // that buffer still holds the packet.
    EXPECT_EQ(r.data, packet.data() + 8);
  } else {
    EXPECT_EQ(r.code, 0u);
  }
}

// Reason 4 means nothing received, 5 an impossible length, 1 a wrong check value. With 10 bytes
// received the length field still says 11, which is more than arrived.
INSTANTIATE_TEST_SUITE_P(
    Replies, ParseReplyTable,
    ::testing::Values(ParseCase{"whole packet", -1, -1, false, true, 0},
                      ParseCase{"nothing received", 0, -1, false, false, 4},
                      ParseCase{"length above received", 10, -1, false, false, 5},
                      ParseCase{"length field below 8", -1, 7, false, false, 5},
                      ParseCase{"length field above packet", -1, 12, false, false, 5},
                      ParseCase{"wrong check value", -1, -1, true, false, 1},
                      ParseCase{"extra bytes after the packet", -1, -1, false, true, 0}));

// The null test comes before any use of the count, so the 20 bytes claimed here are not touched.
TEST(ParseReply, NoBufferIsNothingReceived) {
  EmulatedDevice device;
  EXPECT_EQ(ParseReply(device.usb, nullptr, 20).reason, 4);
}

// A reason is reported as 983040 plus its number, so 5 becomes 983045. Zero is exempt because it
// means success and must stay recognisable as such.
TEST(MakeDeviceError, ZeroStaysZeroOthersAreOffset) {
  EXPECT_EQ(MakeDeviceError(0), 0);
  EXPECT_EQ(MakeDeviceError(1), 983041);
  EXPECT_EQ(MakeDeviceError(5), 983045);
}

// Runs the protocol, the directory search and the file table over one emulated receiver. A test
// has to call Connect() itself: until then WithRetries makes no attempt and every failure code is
// the one for not connected.
class Exchanges : public ::testing::Test {
 protected:
  // The receiver is there: the component marks it so once it is identified.
  void Connect() { protocol.SetConnected(true); }

  // The order of these members matters: each is built from the ones above it, and the protocol
  // keeps references to the device's entry points and to the clock, so those must be built first
  // and destroyed last.
  EmulatedDevice device;
  platform::FakeClock clock{kTestNow};
  TPvrProtocol protocol{device.usb, clock};
  TPvrDirectory directory{protocol, clock};
  TPvrFileTable files{protocol, directory, clock};

  // Bytes that show misplaced data. The term i * 7 alone repeats every 256 bytes, so data shifted
  // by whole sectors or blocks would look right; i / 251 breaks that. Byte 0 is 0, while byte 256
  // is 1792 + 1, which gives 1.
  static std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
  }
  // Finds the offset in a transfer request: one direction byte, a 16-bit path length that counts
  // the closing zero, the path, then the 64-bit offset at 3 + n. Only meaningful for command
  // 0x1008.
  static uint64_t TransferOffset(const SentCommand& c) {
    const size_t n = pvrusb::Load16(&c.data[1]);
    return pvrusb::Load64(&c.data[3 + n]);
  }
  // The first command sent with this code, or null if there was none. The result points into the
  // device's own record, so use it before that record changes.
  const SentCommand* First(int32_t code) const {
    for (const auto& s : device.sent) {
      if (s.code == code) return &s;
    }
    return nullptr;
  }
};

// A read can start only at a multiple of 512, so position 1000 becomes 1000 - 1000 % 512 = 512,
// and the 488 bytes before the wanted position are skipped from the first block.
TEST_F(Exchanges, ReadFromPosition1000AsksForOffset512AndDropsTheFirst488Bytes) {
  const std::string content = Pattern(3000);
  device.AddFile("\\Video\\film.rec", content);
  Connect();
  const int32_t h = files.FileOpen("\\Video\\film.rec", fmOpenRead | fmShareExclusive);
  ASSERT_GT(h, 0);
  ASSERT_EQ(files.FileSeek64(h, 1000, 0), 1000);
  std::string got(100, '\0');
  ASSERT_EQ(files.FileRead(h, got.data(), 100), 100);
  EXPECT_EQ(got, content.substr(1000, 100));
  const SentCommand* request = First(0x1008);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->data[0], 1);  // receiver to PC
  EXPECT_EQ(pvrusb::Load16(&request->data[1]), std::string("\\Video\\film.rec").size() + 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&request->data[3])), "\\Video\\film.rec");
  EXPECT_EQ(request->data.size(), std::string("\\Video\\film.rec").size() + 12);
  EXPECT_EQ(TransferOffset(*request), 512u);
  EXPECT_EQ(device.Count(0x0003), 1) << "the transfer is cancelled once enough arrived";
  // Moving by 0 from the current position just reports it: 1000 plus the 100 bytes delivered. The
  // skipped 488 bytes must not be counted.
  EXPECT_EQ(files.FileSeek64(h, 0, 1), 1100);
}

TEST_F(Exchanges, ReadsAcrossManyBlocksAndServesLaterReadsFromTheLastBlock) {
  const size_t size = 3 * kBlock + 5000;
  // Ends 1000 bytes into the third block, so the rest of that block has to be kept in the
  // read-ahead buffer.
  const size_t first = 2 * kBlock + 1000;
  const std::string content = Pattern(size);
  device.AddFile("\\f.rec", content);
  Connect();
  const int32_t h = files.FileOpen("\\f.rec", 0);
  std::string got(first, '\0');
  ASSERT_EQ(files.FileRead(h, got.data(), static_cast<int32_t>(first)), static_cast<int32_t>(first));
  EXPECT_EQ(got, content.substr(0, first));
  const int transfers = device.Count(0x1008);
  std::string more(100, '\0');
  ASSERT_EQ(files.FileRead(h, more.data(), 100), 100);  // lies in the third block, the last received
  EXPECT_EQ(more, content.substr(first, 100));
  // No new transfer request: the 100 bytes came from the read-ahead buffer.
  EXPECT_EQ(device.Count(0x1008), transfers);
  std::string rest(size, '\0');
  // What is left is 68924 bytes: 63924 from the rest of the third block and 5000 beyond it. This
  // one read therefore has to join buffered bytes with a new transfer, and stop short of the size
  // asked for.
  const auto left = static_cast<int32_t>(size - first - 100);
  ASSERT_EQ(files.FileRead(h, rest.data(), static_cast<int32_t>(size)), left);  // ends at the file's end
  EXPECT_EQ(rest.substr(0, static_cast<size_t>(left)), content.substr(first + 100));
  EXPECT_EQ(files.FileRead(h, rest.data(), 10), 0);
}

TEST_F(Exchanges, WriteOf65025BytesSendsTwoBlocks) {
  device.AddFolder("\\Data");
  Connect();
  const int32_t h = files.FileCreate("\\Data\\new.rec");
  ASSERT_GT(h, 0);
  const std::string content = Pattern(65025);
  ASSERT_EQ(files.FileWrite(h, content.data(), 65025), 65025);
  // A block holds at most 65024 bytes, so one byte more needs a second packet, whose offset
  // continues where the first block ended.
  EXPECT_THAT(device.WrittenBlocks(), ElementsAre(std::pair<uint64_t, size_t>{0, 65024}, std::pair<uint64_t, size_t>{65024, 1}));
  EXPECT_EQ(device.Content("\\Data\\new.rec"), content);
  // The header names the file and carries type 2.
  const std::vector<uint8_t> header = device.LastHeader();
  ASSERT_EQ(header.size(), 114u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&header[14])), "new.rec");
  EXPECT_EQ(header[5], 2);
}

// An empty disk: its root lists no ".." entry either.
TEST_F(Exchanges, EmptyListingIsOneEndReply) {
  Connect();
  TPvrSearchRec rec;
  EXPECT_EQ(directory.FindFirst("\\*.*", faAnyFile, rec), 2);
  EXPECT_EQ(device.Count(0x1002), 1);
  // Only a listing part is acknowledged. The end reply finishes the exchange without an answer.
  EXPECT_EQ(device.Count(0x0002), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(device.sent[0].data.data())), "\\");
  ASSERT_EQ(device.replies.size(), 1u);
  EXPECT_EQ(device.replies[0].code, 0x1004u);
  EXPECT_EQ(rec.FindHandle, nullptr);
}

TEST_F(Exchanges, ListingInManyPartsYieldsEveryEntryInOrder) {
  // Five files and the ".." entry make six entries, so two per part give three parts. Each file's
  // size is the character code of its name, which would expose a name paired with another entry's
  // size.
  device.SetListPartEntries(2);
  for (char c = 'a'; c <= 'e'; ++c) device.AddFile(std::string("\\D\\") + c + ".rec", std::string(static_cast<size_t>(c), 'x'));
  Connect();
  TPvrSearchRec rec;
  std::vector<std::string> names;
  for (int32_t r = directory.FindFirst("\\D\\*", faAnyFile, rec); r == 0; r = directory.FindNext(rec)) {
    names.push_back(rec.Name + ":" + std::to_string(rec.Size));
  }
  directory.FindClose(rec);
  EXPECT_THAT(names, UnorderedElementsAre("..:0", "a.rec:97", "b.rec:98", "c.rec:99", "d.rec:100", "e.rec:101"));
  // In the order the receiver listed them, across its three parts.
  std::vector<std::string> listed;
  for (const std::string& name : device.ListedNames()) {
    listed.push_back(name + ":" + std::to_string(name == ".." ? 0 : static_cast<int>(name[0])));
  }
  EXPECT_EQ(names, listed);
  // The end reply adds none, so the count equals the number of parts.
  EXPECT_EQ(device.Count(0x0002), 3) << "one acknowledgement per part";
}

struct RetryCase {
  uint8_t attemptRetry;
  int failingReplies;  // the first N replies have a wrong check value
  int32_t result;      // FindFirst's result
  int requests;        // listing requests sent
};

// The parameter comes through WithParamInterface because Exchanges already derives from the test
// base class; TestWithParam would bring in a second one.
class Retries : public Exchanges, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(Retries, ExchangeIsTriedAtMostAttemptRetryPlusOneTimes) {
  const RetryCase& c = GetParam();
  device.AddFile("\\a.rec", "abc");
  Connect();
  protocol.SetAttemptRetry(c.attemptRetry);
  const uint64_t start = device.replyCount;
  // Replies are counted from the start of the search. A bad reply ends its attempt, so each
  // failing reply costs exactly one listing request.
  device.fault = [&](uint64_t n, uint32_t) {
    return n - start <= static_cast<uint64_t>(c.failingReplies) ? Fault::BadCheck : Fault::None;
  };
  TPvrSearchRec rec;
  EXPECT_EQ(directory.FindFirst("\\a.rec", faAnyFile, rec), c.result);
  EXPECT_EQ(device.Count(0x1002), c.requests);
  directory.FindClose(rec);
}

// With 3 retries, three bad replies still succeed on the fourth request, while four use up all
// attempts and return the bad check code. The row with 255 guards the loop counter in WithRetries:
// it must be wider than the 8-bit setting, or it could never fall below zero and end the loop.
INSTANTIATE_TEST_SUITE_P(Rule, Retries,
                         ::testing::Values(RetryCase{3, 0, 0, 1}, RetryCase{3, 3, 0, 4}, RetryCase{3, 4, 983041, 4},
                                           RetryCase{0, 1, 983041, 1}, RetryCase{1, 1, 0, 2},
                                           RetryCase{255, 1000, 983041, 256}));

struct ReasonCase {
  const char* what;
  Fault fault;
  int32_t code;
};

class ListingFailures : public Exchanges, public ::testing::WithParamInterface<ReasonCase> {};

// The fault hits every reply and there are no retries, so the first reply alone decides the code.
TEST_P(ListingFailures, GiveTheReasonInTheCode) {
  device.AddFile("\\a.rec", "abc");
  Connect();
  protocol.SetAttemptRetry(0);
  device.fault = [&](uint64_t, uint32_t) { return GetParam().fault; };
  TPvrSearchRec rec;
  EXPECT_EQ(directory.FindFirst("\\a.rec", faAnyFile, rec), GetParam().code) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Reasons, ListingFailures,
                         ::testing::Values(ReasonCase{"wrong check value", Fault::BadCheck, 983041},
                                           ReasonCase{"nothing received", Fault::Drop, 983044},
                                           ReasonCase{"length above received", Fault::ShortLength, 983045},
                                           ReasonCase{"length below 8", Fault::TinyLength, 983045}));

TEST_F(Exchanges, UnexpectedListingReplyIsReasonThree) {
  Connect();
  protocol.SetAttemptRetry(0);
  // A well-formed reply that is neither a listing part nor the end. Its data is ignored: the 5 in
  // it does not reach the code, which carries reason 3.
  device.Script(0x0001, {0, 0, 0, 5});
  TPvrSearchRec rec;
  EXPECT_EQ(directory.FindFirst("\\*", faAnyFile, rec), 983043);
}

TEST_F(Exchanges, UnsentCommandIsReasonFour) {
  Connect();
  // A command that cannot be sent is reported like a reply that never came. The default retries
  // run here too, and each fails at the same step.
  device.sendFails = true;
  TPvrSearchRec rec;
  EXPECT_EQ(directory.FindFirst("\\*", faAnyFile, rec), 983044);
}

TEST_F(Exchanges, CommandsBeforeConnectionReportNotConnected) {
  TPvrSearchRec rec;
  // The code for not connected is returned as it is, without the 983040 that marks device errors.
  EXPECT_EQ(directory.FindFirst("\\*", faAnyFile, rec), 16777215);
  EXPECT_TRUE(device.sent.empty());
}

TEST_F(Exchanges, MalformedFileHeaderIsRejectedWithFailCommand) {
  device.AddFile("\\f.rec", "hello");
  Connect();
  // A retry would send a fresh request after the fail command, and the last command sent would no
  // longer be the one checked below.
  protocol.SetAttemptRetry(0);
  const int32_t h = files.FileOpen("\\f.rec", 0);
  ASSERT_GT(h, 0);
  // A read lists nothing: the first reply it gets is the header, and that is short.
  device.Script(0x1009, std::vector<uint8_t>(113, 0));
  char buffer[5];
  // Handle operations return byte counts, so a failure is the device error negated.
  EXPECT_EQ(files.FileRead(h, buffer, 5), -983045);
  ASSERT_FALSE(device.sent.empty());
  EXPECT_EQ(device.sent.back().code, 0x0001);
  EXPECT_EQ(device.sent.back().data, (std::vector<uint8_t>{0, 0, 0, 5}));
}

TEST_F(Exchanges, DataBlockWithoutBytesIsRejected) {
  device.AddFile("\\f.rec", "hello");
  Connect();
  protocol.SetAttemptRetry(0);
  const int32_t h = files.FileOpen("\\f.rec", 0);
  device.Script(0x1009, ListingEntry{"f.rec", false, 5}.Bytes());
  // Eight bytes are just the block's offset with no file data behind it. Such a block cannot move
  // the read forward, so the transfer is given up and not acknowledged.
  device.Script(0x100A, std::vector<uint8_t>(8, 0));
  char buffer[5];
  EXPECT_EQ(files.FileRead(h, buffer, 5), -983045);
  EXPECT_EQ(device.sent.back().code, 0x0001);
}

TEST_F(Exchanges, ReadRetriedAfterALostBlockGivesTheSameBytes) {
  const std::string content = Pattern(5 * kBlock);
  device.AddFile("\\f.rec", content);
  Connect();
  const int32_t h = files.FileOpen("\\f.rec", 0);
  bool dropped = false;
  device.fault = [&](uint64_t, uint32_t code) {
    // The flag limits the loss to one reply; otherwise the repeated attempts would lose theirs as
    // well. Waiting for three acknowledgements puts the loss in the middle of the transfer, after
    // some bytes were taken.
    if (code == 0x100A && !dropped && device.Count(0x0002) >= 3) {
      dropped = true;
      return Fault::Drop;
    }
    return Fault::None;
  };
  const size_t wanted = 4 * kBlock + kBlock / 2;  // the fourth block is lost once
  std::string got(wanted, '\0');
  ASSERT_EQ(files.FileRead(h, got.data(), static_cast<int32_t>(wanted)), static_cast<int32_t>(wanted));
  EXPECT_TRUE(dropped);
  EXPECT_EQ(got, content.substr(0, wanted));
  EXPECT_EQ(device.Count(0x1008), 2);
  // The failed attempt already advanced the position by the blocks it took. Ending exactly at the
  // wanted size shows that no block was counted twice or left out.
  EXPECT_EQ(files.FileSeek64(h, 0, 1), static_cast<int64_t>(wanted));
}

// A write that may use the caller's buffer: the receiver gets the same blocks as from a
// copying write, every data packet after the first is sent from inside the buffer, and the
// buffer holds its own bytes again afterwards, also when the exchange fails mid-way.
struct InPlaceCase {
  const char* what;
  size_t size;
  int lostReply;        // the success reply to this data block (1-based) is lost once; 0: none
  uint8_t attemptRetry;
  bool ok;
};

class InPlaceWrites : public Exchanges, public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(InPlaceWrites, SendTheBlocksOfACopyingWriteAndLeaveTheBufferAsItWas) {
  const InPlaceCase& c = GetParam();
  device.AddFolder("\\Data");
  Connect();
  protocol.SetAttemptRetry(c.attemptRetry);
  const std::string content = Pattern(c.size);
  // The copying write of the same bytes gives the blocks to expect.
  const int32_t copied = files.FileCreate("\\Data\\copied.rec");
  ASSERT_EQ(files.FileWrite(copied, content.data(), static_cast<int32_t>(c.size)), static_cast<int32_t>(c.size));
  const auto expected = device.WrittenBlocks();

  const int32_t h = files.FileCreate("\\Data\\lent.rec");
  ASSERT_GT(h, 0);
  // From here on the records cover the lent write alone, not the copying one.
  device.ClearRecords();
  int dataBlocks = 0;
  bool lost = false;
  device.fault = [&](uint64_t, uint32_t code) {
    // A success reply also follows the request, the header and the end command. Looking at the
    // last command sent singles out the replies to data packets.
    if (code != 0x0002 || device.sent.empty() || device.sent.back().code != 0x100A) return Fault::None;
    ++dataBlocks;
    if (lost || dataBlocks != c.lostReply) return Fault::None;
    lost = true;
    return Fault::Drop;
  };
  std::string buffer = content;
  const int32_t written = files.FileWriteInPlace(h, buffer.data(), static_cast<int32_t>(c.size));
  // The fault refers to local variables of this test, and the device outlives them.
  device.fault = nullptr;
  // Checked before the outcome is: the 8 bytes borrowed for a packet's offset are put back before
  // the reply is read, so a lost reply must not leave them changed.
  EXPECT_EQ(buffer, content) << c.what;
  if (!c.ok) {
    EXPECT_EQ(written, -983044) << c.what;
    return;
  }
  ASSERT_EQ(written, static_cast<int32_t>(c.size)) << c.what;
  EXPECT_EQ(device.WrittenBlocks(), expected) << c.what;
  EXPECT_EQ(device.Content("\\Data\\lent.rec"), content) << c.what;
  // Packets after the first of each exchange lie in the buffer, 8 bytes before their block.
  const auto* begin = reinterpret_cast<const uint8_t*>(buffer.data());
  int inBuffer = 0, first = 0;
  for (const SentCommand& s : device.sent) {
    // A transfer request starts a new exchange, also on a retry. Its first data packet has no
    // earlier block to borrow 8 bytes from, so it is built in the protocol's own buffer.
    if (s.code == 0x1008) first = 1;
    if (s.code != 0x100A) continue;
    const auto* at = static_cast<const uint8_t*>(s.from);
    const bool inside = at >= begin && at < begin + c.size;
    EXPECT_EQ(inside, first == 0) << c.what;
    if (inside) {
      // The write starts at file offset 0, so a block's offset in the file is also its place in
      // the buffer. The second packet starts at 65016 and its block at 65024.
      EXPECT_EQ(at + 8 - begin, static_cast<std::ptrdiff_t>(pvrusb::Load64(s.data.data()))) << c.what;
      ++inBuffer;
    }
    first = 0;
  }
  if (c.lostReply == 0) {
    // All packets but the first: 4 * 65024 + 17 bytes make five packets, four of them in the
    // buffer, and exactly one block gives 0. A retry sends packets again, so the count holds only
    // without a loss.
    EXPECT_EQ(inBuffer, static_cast<int>((c.size - 1) / kBlock)) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, InPlaceWrites,
    ::testing::Values(InPlaceCase{"one byte", 1, 0, 3, true}, InPlaceCase{"one whole block", kBlock, 0, 3, true},
                      InPlaceCase{"a block and one byte", kBlock + 1, 0, 3, true},
                      InPlaceCase{"four blocks and some", 4 * kBlock + 17, 0, 3, true},
                      InPlaceCase{"third reply lost, retried", 4 * kBlock + 17, 3, 3, true},
                      InPlaceCase{"third reply lost, no retry", 4 * kBlock + 17, 3, 0, false},
                      InPlaceCase{"last reply lost, no retry", 4 * kBlock + 17, 5, 0, false}));

// Calls the exchange directly, without WithRetries, so each call is one attempt. The 16 is the
// limit passed to the single read; the second delete gets a valid reply other than success, hence
// reason 3.
TEST_F(Exchanges, DeleteUsesAShortReply) {
  device.AddFile("\\gone.rec", "x");
  Connect();
  int32_t code = -1;
  EXPECT_TRUE(protocol.DeleteExchange("\\gone.rec", code));
  EXPECT_EQ(code, 0);
  EXPECT_THAT(device.readLimits, ElementsAre(16));
  EXPECT_FALSE(protocol.DeleteExchange("\\gone.rec", code));
  EXPECT_EQ(code, 983043);
}

}  // namespace
}  // namespace copier::testing
