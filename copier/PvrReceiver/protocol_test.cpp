// Reply checks and the command exchanges: framing, offsets, blocks, listing parts, retries
// and the codes of failed exchanges. The protocol, the search and the file table run over the
// fake library alone: no component, no window, no message loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "copier/PvrReceiver/fake_usb.h"
#include "copier/PvrReceiver/file_handles.h"
#include "copier/PvrReceiver/protocol.h"
#include "copier/PvrReceiver/search.h"

namespace pvr::testing {
namespace {

using ::testing::ElementsAre;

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
  FakeUsb fake;
  const std::vector<uint8_t> data = {9, 8, 7};
  std::vector<uint8_t> packet = pvrusb::MakePacket(0x1003, data.data(), data.size());
  if (c.lengthField >= 0) pvrusb::Store16(&packet[0], static_cast<uint16_t>(c.lengthField));
  if (c.breakCheck) packet[2] ^= 1;
  const int32_t count = c.received < 0 ? static_cast<int32_t>(packet.size()) : c.received;
  const TReply r = ParseReply(fake.usb, packet.data(), count);
  EXPECT_EQ(r.ok, c.ok) << c.what;
  EXPECT_EQ(r.reason, c.reason) << c.what;
  if (c.ok) {
    EXPECT_EQ(r.code, 0x1003u);
    EXPECT_EQ(r.length, 3);
    EXPECT_EQ(r.data, packet.data() + 8);
  } else {
    EXPECT_EQ(r.code, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ParseReplyTable,
    ::testing::Values(ParseCase{"whole packet", -1, -1, false, true, 0},
                      ParseCase{"nothing received", 0, -1, false, false, 4},
                      ParseCase{"length above received", 10, -1, false, false, 5},
                      ParseCase{"length field below 8", -1, 7, false, false, 5},
                      ParseCase{"length field above packet", -1, 12, false, false, 5},
                      ParseCase{"wrong check value", -1, -1, true, false, 1},
                      ParseCase{"extra bytes after the packet", -1, -1, false, true, 0}));

TEST(ParseReply, NoBufferIsNothingReceived) {
  FakeUsb fake;
  EXPECT_EQ(ParseReply(fake.usb, nullptr, 20).reason, 4);
}

TEST(MakeDeviceError, ZeroStaysZeroOthersAreOffset) {
  EXPECT_EQ(MakeDeviceError(0), 0);
  EXPECT_EQ(MakeDeviceError(1), 983041);
  EXPECT_EQ(MakeDeviceError(5), 983045);
}

class Exchanges : public ::testing::Test {
 protected:
  // The receiver is there: the component marks it so once it is identified.
  void Connect() { protocol.SetConnected(true); }

  FakeUsb fake;
  platform::FakeClock clock{kTestNow};
  TPvrProtocol protocol{fake.usb, clock};
  TPvrDirectory directory{protocol, clock};
  TPvrFileTable files{protocol, directory, clock};

  static std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
  }
  static uint64_t TransferOffset(const SentCommand& c) {
    const size_t n = pvrusb::Load16(&c.data[1]);
    return pvrusb::Load64(&c.data[3 + n]);
  }
  const SentCommand* First(int32_t code) const {
    for (const auto& s : fake.sent) {
      if (s.code == code) return &s;
    }
    return nullptr;
  }
};

TEST_F(Exchanges, ReadFromPosition1000AsksForOffset512AndDropsTheFirst488Bytes) {
  const std::string content = Pattern(3000);
  fake.Add("\\Video", "", true);
  fake.Add("\\Video\\film.rec", content);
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
  EXPECT_EQ(fake.Count(0x0003), 1) << "the transfer is cancelled once enough arrived";
  EXPECT_EQ(files.FileSeek64(h, 0, 1), 1100);
}

TEST_F(Exchanges, ReadsAcrossManyBlocksAndServesLaterReadsFromTheLastBlock) {
  const std::string content = Pattern(10000);
  fake.readBlock = 1024;
  fake.Add("\\f.rec", content);
  Connect();
  const int32_t h = files.FileOpen("\\f.rec", 0);
  std::string got(5000, '\0');
  ASSERT_EQ(files.FileRead(h, got.data(), 5000), 5000);
  EXPECT_EQ(got, content.substr(0, 5000));
  const int transfers = fake.Count(0x1008);
  std::string more(100, '\0');
  ASSERT_EQ(files.FileRead(h, more.data(), 100), 100);  // 5000..5100 lies in block 4096..5120
  EXPECT_EQ(more, content.substr(5000, 100));
  EXPECT_EQ(fake.Count(0x1008), transfers);
  std::string rest(10000, '\0');
  ASSERT_EQ(files.FileRead(h, rest.data(), 10000), 4900);  // ends at the file's end
  EXPECT_EQ(rest.substr(0, 4900), content.substr(5100));
  EXPECT_EQ(files.FileRead(h, rest.data(), 10), 0);
}

TEST_F(Exchanges, WriteOf65025BytesSendsTwoBlocks) {
  fake.Add("\\Data", "", true);
  Connect();
  const int32_t h = files.FileCreate("\\Data\\new.rec");
  ASSERT_GT(h, 0);
  const std::string content = Pattern(65025);
  ASSERT_EQ(files.FileWrite(h, content.data(), 65025), 65025);
  EXPECT_THAT(fake.writtenBlocks, ElementsAre(std::pair<uint64_t, size_t>{0, 65024}, std::pair<uint64_t, size_t>{65024, 1}));
  EXPECT_EQ(fake.files["\\Data\\new.rec"].data, content);
  // The header names the file and carries type 2.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&fake.lastHeader[14])), "new.rec");
  EXPECT_EQ(fake.lastHeader[5], 2);
}

TEST_F(Exchanges, EmptyListingIsOneEndReply) {
  fake.Add("\\Empty", "", true);
  Connect();
  TPvrSearchRec rec;
  EXPECT_EQ(directory.FindFirst("\\Empty\\*.*", faAnyFile, rec), 2);
  EXPECT_EQ(fake.Count(0x1002), 1);
  EXPECT_EQ(fake.Count(0x0002), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(fake.sent[0].data.data())), "\\Empty\\");
  EXPECT_EQ(rec.FindHandle, nullptr);
}

TEST_F(Exchanges, ListingInManyPartsYieldsEveryEntryInOrder) {
  fake.listPartEntries = 2;
  for (char c = 'a'; c <= 'e'; ++c) fake.Add(std::string("\\D\\") + c + ".rec", std::string(static_cast<size_t>(c), 'x'));
  Connect();
  TPvrSearchRec rec;
  std::vector<std::string> names;
  for (int32_t r = directory.FindFirst("\\D\\*", faAnyFile, rec); r == 0; r = directory.FindNext(rec)) {
    names.push_back(rec.Name + ":" + std::to_string(rec.Size));
  }
  directory.FindClose(rec);
  EXPECT_THAT(names, ElementsAre("a.rec:97", "b.rec:98", "c.rec:99", "d.rec:100", "e.rec:101"));
  EXPECT_EQ(fake.Count(0x0002), 3) << "one acknowledgement per part";
}

struct RetryCase {
  uint8_t attemptRetry;
  int failingReplies;  // the first N replies have a wrong check value
  int32_t result;      // FindFirst's result
  int requests;        // listing requests sent
};

class Retries : public Exchanges, public ::testing::WithParamInterface<RetryCase> {};

TEST_P(Retries, ExchangeIsTriedAtMostAttemptRetryPlusOneTimes) {
  const RetryCase& c = GetParam();
  fake.Add("\\a.rec", "abc");
  Connect();
  protocol.SetAttemptRetry(c.attemptRetry);
  const uint64_t start = fake.replies;
  fake.fault = [&](uint64_t n, uint32_t) {
    return n - start <= static_cast<uint64_t>(c.failingReplies) ? Fault::BadCheck : Fault::None;
  };
  TPvrSearchRec rec;
  EXPECT_EQ(directory.FindFirst("\\a.rec", faAnyFile, rec), c.result);
  EXPECT_EQ(fake.Count(0x1002), c.requests);
  directory.FindClose(rec);
}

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

TEST_P(ListingFailures, GiveTheReasonInTheCode) {
  fake.Add("\\a.rec", "abc");
  Connect();
  protocol.SetAttemptRetry(0);
  fake.fault = [&](uint64_t, uint32_t) { return GetParam().fault; };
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
  fake.Script(0x0001, {0, 0, 0, 5});
  TPvrSearchRec rec;
  EXPECT_EQ(directory.FindFirst("\\*", faAnyFile, rec), 983043);
}

TEST_F(Exchanges, UnsentCommandIsReasonFour) {
  Connect();
  fake.sendFails = true;
  TPvrSearchRec rec;
  EXPECT_EQ(directory.FindFirst("\\*", faAnyFile, rec), 983044);
}

TEST_F(Exchanges, CommandsBeforeConnectionReportNotConnected) {
  TPvrSearchRec rec;
  EXPECT_EQ(directory.FindFirst("\\*", faAnyFile, rec), 16777215);
  EXPECT_TRUE(fake.sent.empty());
}

TEST_F(Exchanges, MalformedFileHeaderIsRejectedWithFailCommand) {
  fake.Add("\\f.rec", "hello");
  Connect();
  protocol.SetAttemptRetry(0);
  const int32_t h = files.FileOpen("\\f.rec", 0);
  ASSERT_GT(h, 0);
  // A read lists nothing: the first reply it gets is the header, and that is short.
  fake.Script(0x1009, std::vector<uint8_t>(113, 0));
  char buffer[5];
  EXPECT_EQ(files.FileRead(h, buffer, 5), -983045);
  ASSERT_FALSE(fake.sent.empty());
  EXPECT_EQ(fake.sent.back().code, 0x0001);
  EXPECT_EQ(fake.sent.back().data, (std::vector<uint8_t>{0, 0, 0, 5}));
}

TEST_F(Exchanges, DataBlockWithoutBytesIsRejected) {
  fake.Add("\\f.rec", "hello");
  Connect();
  protocol.SetAttemptRetry(0);
  const int32_t h = files.FileOpen("\\f.rec", 0);
  fake.Script(0x1009, FakeUsb::MakeEntry("f.rec", fake.files["\\f.rec"]));
  fake.Script(0x100A, std::vector<uint8_t>(8, 0));
  char buffer[5];
  EXPECT_EQ(files.FileRead(h, buffer, 5), -983045);
  EXPECT_EQ(fake.sent.back().code, 0x0001);
}

TEST_F(Exchanges, ReadRetriedAfterALostBlockGivesTheSameBytes) {
  const std::string content = Pattern(5000);
  fake.readBlock = 1000;
  fake.Add("\\f.rec", content);
  Connect();
  const int32_t h = files.FileOpen("\\f.rec", 0);
  bool dropped = false;
  fake.fault = [&](uint64_t, uint32_t code) {
    if (code == 0x100A && !dropped && fake.Count(0x0002) >= 3) {
      dropped = true;
      return Fault::Drop;
    }
    return Fault::None;
  };
  std::string got(4500, '\0');
  ASSERT_EQ(files.FileRead(h, got.data(), 4500), 4500);
  EXPECT_TRUE(dropped);
  EXPECT_EQ(got, content.substr(0, 4500));
  EXPECT_EQ(fake.Count(0x1008), 2);
  EXPECT_EQ(files.FileSeek64(h, 0, 1), 4500);
}

TEST_F(Exchanges, DeleteUsesAShortReply) {
  fake.Add("\\gone.rec", "x");
  Connect();
  int32_t code = -1;
  EXPECT_TRUE(protocol.DeleteExchange("\\gone.rec", code));
  EXPECT_EQ(code, 0);
  EXPECT_THAT(fake.readLimits, ElementsAre(16));
  EXPECT_FALSE(protocol.DeleteExchange("\\gone.rec", code));
  EXPECT_EQ(code, 983043);
}

}  // namespace
}  // namespace pvr::testing
