// The file stream over receiver files (the emulated receiver) and PC files (a temporary folder).
#include "copier/PvrReceiver/PvrFileStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "copier/PvrReceiver/receiver_fixture.h"
#include "platform/fakes/file_system.h"
#include "platform/testing/scratch_dir.h"

namespace copier::testing {
namespace {

namespace fs = std::filesystem;

// Exercises the stream over receiver files and PC files. The fixture puts one file on the emulated
// receiver and connects to it; PC files lie in a scratch folder and are reached through the
// system's file system, or a fake one where a test needs to count open files or break a write.
// Tests open a stream, drive it, then compare its results with what the emulated device or the
// disk holds. Failures are made by setting device.fault, which is asked for each exchange and
// picks by command code which ones go wrong, so a test sets it after the steps that must succeed.
class Streams : public ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    // The text is 14 bytes long, the size and read count that later tests expect.
    device.AddFile("\\DataFiles\\Test.rec", "receiver bytes");
    Connect();
  }

  static std::string Slurp(const fs::path& p) {
    // Binary mode, since text mode on Windows would change line ends and the comparison would no
    // longer be byte for byte.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A folder of its own: tests of several builds may run at the same time.
  platform::ScratchDir scratch{"pvrstream"};
  // Initialised from scratch, so it must stay declared after it: members are initialised in the
  // order of their declaration.
  fs::path dir = scratch.Path();
  std::unique_ptr<platform::FileSystem> pcFiles = platform::MakeSystemFileSystem();
};

// A PC file is opened, read, written and closed through the file system the stream is given.
TEST_F(Streams, APcFileGoesThroughTheFileSystemItIsGiven) {
  platform::FakeFileSystem fake;
  fake.files["/pc/in.rec"] = "abc";
  {
    // The inner scope ends this stream's life before the count of open files is checked again.
    TPvrFileStream in(fake, receiver.get(), fmOpenRead | fmShareExclusive, "/pc/in.rec");
    char b[3];
    EXPECT_EQ(in.Read(b, 3), 3);
    // Read adds no terminating zero, so the string is built from the byte count.
    EXPECT_EQ(std::string(b, 3), "abc");
    // The refused second open must also leave no handle behind, hence the count of 1 below.
    EXPECT_THROW(TPvrFileStream(fake, receiver.get(), fmOpenRead | fmShareExclusive, "/pc/in.rec"), EFOpenError);
    EXPECT_EQ(fake.OpenFiles(), 1u);
  }
  EXPECT_EQ(fake.OpenFiles(), 0u) << "closed with the stream";
  // The create on this path still succeeds; it is the write that fails, with the system's "no
  // space" error.
  fake.broken.insert("/pc/out.rec");
  TPvrFileStream out(fake, nullptr, fmCreate, "/pc/out.rec");
  EXPECT_EQ(out.Write("xy", 2), 0);
  EXPECT_EQ(out.LastError(), -1);
  EXPECT_EQ(out.LastErrorText(), std::make_error_code(std::errc::no_space_on_device).message());
}

TEST_F(Streams, NameDecidesWhereTheFileLies) {
  TPvrFileStream r(*pcFiles, receiver.get(), fmOpenRead | fmShareExclusive, "#:\\DataFiles\\Test.rec");
  EXPECT_TRUE(r.IsReceiver());
  // The unnamed ofstream is destroyed at the end of the statement, so the text is on disk before
  // the stream opens the file. Both files are called Test.rec, which leaves only the leading "#"
  // to tell the places apart.
  std::ofstream(dir / "Test.rec") << "pc bytes";
  TPvrFileStream p(*pcFiles, receiver.get(), fmOpenRead | fmShareExclusive, (dir / "Test.rec").string());
  EXPECT_FALSE(p.IsReceiver());
  char buffer[32];
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(r.Read(buffer, 32))), "receiver bytes");
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(p.Read(buffer, 32))), "pc bytes");
}

TEST_F(Streams, OpeningErrorsNameTheFile) {
  // Caught by hand because the message is checked too; FAIL() keeps a stream that opens after all
  // from passing the test.
  try {
    TPvrFileStream s(*pcFiles, receiver.get(), fmOpenRead, "#:\\DataFiles\\nope.rec");
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_STREQ(e.what(), "Cannot open file #:\\DataFiles\\nope.rec");
  }
  try {
    TPvrFileStream s(*pcFiles, receiver.get(), fmCreate, "#:\\Missing\\x.rec");
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_STREQ(e.what(), "Cannot create file #:\\Missing\\x.rec");
  }
  // The parent folder is never made, so neither opening nor creating can succeed.
  const std::string pc = (dir / "missing" / "x").string();
  EXPECT_THROW(TPvrFileStream(*pcFiles, receiver.get(), fmOpenRead, pc), EFOpenError);
  EXPECT_THROW(TPvrFileStream(*pcFiles, receiver.get(), fmCreate, pc), EFCreateError);
}

TEST_F(Streams, ClosingReleasesTheReceiverHandle) {
  {
    TPvrFileStream s(*pcFiles, receiver.get(), fmOpenRead | fmShareExclusive, "#:\\DataFiles\\Test.rec");
    EXPECT_EQ(receiver->OpenFileCount(), 1u);
    EXPECT_THROW(TPvrFileStream(*pcFiles, receiver.get(), fmOpenRead | fmShareExclusive, "#:\\DataFiles\\Test.rec"), EFOpenError);
  }
  // The stream's destructor is what gave the handle back; nothing closed it explicitly.
  EXPECT_EQ(receiver->OpenFileCount(), 0u);
}

TEST_F(Streams, GetSizeLeavesThePosition) {
  TPvrFileStream r(*pcFiles, receiver.get(), 0, "#:\\DataFiles\\Test.rec");
  EXPECT_EQ(r.Seek64(3, 0), 3);
  EXPECT_EQ(r.GetSize64(), 14);
  // Offset 0 from origin 1 (the current position) moves nothing and returns the position: still 3,
  // although finding the size may have needed seeks of its own.
  EXPECT_EQ(r.Seek64(0, 1), 3);
  std::ofstream(dir / "p") << "123456";
  TPvrFileStream p(*pcFiles, receiver.get(), 0, (dir / "p").string());
  EXPECT_EQ(p.Seek(2, 0), 2);
  EXPECT_EQ(p.GetSize64(), 6);
  EXPECT_EQ(p.Seek(0, 1), 2);
}

TEST_F(Streams, SetSizeOnTheReceiverSendsNoData) {
  TPvrFileStream r(*pcFiles, receiver.get(), fmCreate, "#:\\DataFiles\\new.rec");
  ASSERT_EQ(r.Write("abcdef", 6), 6);
  // Forget the packets of the Write above, so that the count covers SetSize64 alone.
  device.sent.clear();
  // The file already has 6 bytes, so this call has nothing to change.
  r.SetSize64(6);
  EXPECT_EQ(device.Count(0x100A), 0);
  r.SetSize64(2);
  EXPECT_EQ(device.Content("\\DataFiles\\new.rec"), "ab");
}

TEST_F(Streams, SetSizeFailureRaises) {
  TPvrFileStream r(*pcFiles, receiver.get(), fmCreate, "#:\\DataFiles\\new.rec");
  ASSERT_EQ(r.Write("abcdef", 6), 6);
  // Every acknowledgement of the write that sets the end fails its check.
  device.fault = [](uint64_t, uint32_t code) { return code == 0x0002 ? Fault::BadCheck : Fault::None; };
  try {
    r.SetSize64(2);
    FAIL();
  } catch (const EPvrError& e) {
    EXPECT_STREQ(e.what(), "Error on setting size.");
    // 983041 is kPvrDeviceErrorBase (0xF0000 = 983040) plus kReasonBadCheck (1).
    EXPECT_EQ(e.ErrorCode, 983041) << "the write exchange's own code";
  }
}

TEST_F(Streams, FailedReadIsTellableFromTheEndOfTheFile) {
  TPvrFileStream r(*pcFiles, receiver.get(), 0, "#:\\DataFiles\\Test.rec");
  char buffer[64];
  ASSERT_EQ(r.Read(buffer, 64), 14);
  EXPECT_EQ(r.Read(buffer, 64), 0);
  EXPECT_EQ(r.LastError(), 0) << "end of the file";
  // Back to the start: at position 14 a read would return 0 even without a fault, and the test
  // would prove nothing.
  r.Seek64(0, 0);
  device.fault = [](uint64_t, uint32_t code) { return code == 0x100A ? Fault::Drop : Fault::None; };
  EXPECT_EQ(r.Read(buffer, 64), 0);
  // The negative of 983040 + 4, kReasonNothingTransferred.
  EXPECT_EQ(r.LastError(), -983044) << "a failure";
}

TEST_F(Streams, FailedWriteIsTellable) {
  TPvrFileStream w(*pcFiles, receiver.get(), fmCreate, "#:\\DataFiles\\new.rec");
  // Every reply from the first end-of-data command on is damaged.
  device.fault = [this](uint64_t, uint32_t) { return device.Count(0x100B) > 1 ? Fault::BadCheck : Fault::None; };
  EXPECT_EQ(w.Write("abc", 3), 0);
  // Only the presence of an error is checked here, not which one.
  EXPECT_NE(w.LastError(), 0);
}

TEST_F(Streams, PcFileCreateReplacesAndSetSizeCuts) {
  const std::string path = (dir / "out.bin").string();
  std::ofstream(path) << "old content that is long";
  {
    TPvrFileStream w(*pcFiles, nullptr, fmCreate, path);
    EXPECT_EQ(w.Write("hello world", 11), 11);
    // Cuts the 11 bytes just written to the first 5 while the file is still open.
    w.SetSize64(5);
    EXPECT_EQ(w.GetSize64(), 5);
  }
  EXPECT_EQ(Slurp(path), "hello");
}

TEST_F(Streams, PcExclusiveOpenConflictsWithAnotherOpen) {
  const std::string path = (dir / "shared.bin").string();
  std::ofstream(path) << "x";
  {
    TPvrFileStream first(*pcFiles, nullptr, fmOpenRead | fmShareExclusive, path);
    EXPECT_THROW(TPvrFileStream(*pcFiles, nullptr, fmOpenRead | fmShareExclusive, path), EFOpenError);
    // The create must be refused before it truncates anything; the content check after the scope
    // relies on that.
    EXPECT_THROW(TPvrFileStream(*pcFiles, nullptr, fmCreate, path), EFCreateError);
  }
  // Read once the exclusive open is gone: Windows refuses readers while it lasts.
  EXPECT_EQ(Slurp(path), "x") << "a refused create does not empty the file";
}

TEST_F(Streams, SetSizeRefusesSizesItCannotMake) {
  TPvrFileStream r(*pcFiles, receiver.get(), fmCreate, "#:\\DataFiles\\new.rec");
  ASSERT_EQ(r.Write("abcdef", 6), 6);
  // A negative size, one byte more than the 6 written, and a size beyond 32 bits. The low 32 bits
  // of 1 << 40 are all zero, so a size narrowed too early would pass for 0 and empty the file.
  for (const int64_t size : {int64_t{-1}, int64_t{7}, int64_t{1} << 40}) {
    device.sent.clear();
    try {
      r.SetSize64(size);
      FAIL() << size;
    } catch (const EPvrError& e) {
      EXPECT_STREQ(e.what(), "Error on setting size.");
      EXPECT_EQ(e.ErrorCode, 87) << size;
    }
    // The refusal comes before any 0x1008 command goes out, and the content stays whole.
    EXPECT_EQ(device.Count(0x1008), 0) << size;
    EXPECT_EQ(device.Content("\\DataFiles\\new.rec"), "abcdef") << size;
    EXPECT_EQ(r.Seek64(0, 1), 6) << "the position stays";
  }
}

TEST_F(Streams, PcSetSizeRefusesANegativeSize) {
  const std::string path = (dir / "out.bin").string();
  TPvrFileStream w(*pcFiles, nullptr, fmCreate, path);
  ASSERT_EQ(w.Write("hello", 5), 5);
  // A negative size is an invalid parameter on the PC as well, so it raises EPvrError and not the
  // EOSError of a failed system call.
  EXPECT_THROW(w.SetSize64(-1), EPvrError);
  EXPECT_EQ(w.GetSize64(), 5);
}

TEST_F(Streams, ATooLongReceiverNameGivesItsCause) {
  try {
    // 95 characters, one more than the longest name a listing reports.
    TPvrFileStream w(*pcFiles, receiver.get(), fmCreate, "#:\\DataFiles\\" + std::string(95, 'x'));
    FAIL();
  } catch (const EFCreateError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file #:\\DataFiles\\" + std::string(95, 'x'));
    // The message only names the file; the reason travels separately in Cause.
    EXPECT_NE(e.Cause.find("longer than the 94 characters"), std::string::npos) << e.Cause;
  }
}

// A failed transfer keeps its cause for the caller to print; a successful one clears it.
TEST_F(Streams, AFailedReadKeepsItsCause) {
  TPvrFileStream r(*pcFiles, receiver.get(), 0, "#:\\DataFiles\\Test.rec");
  char buffer[64];
  device.fault = [](uint64_t, uint32_t code) { return code == 0x100A ? Fault::Drop : Fault::None; };
  EXPECT_EQ(r.Read(buffer, 64), 0);
  EXPECT_EQ(r.LastErrorText(), "the receiver did not answer");
  device.fault = nullptr;
  // The failed read did not move the position, so the same stream now delivers the file from its
  // first byte.
  ASSERT_EQ(r.Read(buffer, 64), 14);
  EXPECT_EQ(r.LastErrorText(), "");
}

// A receiver that stops answering (unplugged, a cable fault) is said so, never taken for a
// missing file or folder: the lookups behind those words got no answer either.
TEST_F(Streams, AReceiverThatStopsAnsweringIsNoMissingFileOrFolder) {
  TPvrFileStream r(*pcFiles, receiver.get(), 0, "#:\\DataFiles\\Test.rec");
  char buffer[64];
  device.fault = [](uint64_t, uint32_t) { return Fault::Drop; };
  EXPECT_EQ(r.Read(buffer, 64), 0);
  EXPECT_EQ(r.LastError(), -983044);
  EXPECT_EQ(r.LastErrorText(), "the receiver did not answer");

  // Creating a file in a folder whose listing comes back damaged or not at all.
  for (const Fault fault : {Fault::Drop, Fault::BadCheck}) {
    // Only these two codes go wrong, so the create fails at its folder lookup while other
    // exchanges are still answered.
    device.fault = [fault](uint64_t, uint32_t code) { return code == 0x1002 || code == 0x1003 ? fault : Fault::None; };
    try {
      TPvrFileStream w(*pcFiles, receiver.get(), fmCreate, "#:\\DataFiles\\new.rec");
      FAIL() << "created";
    } catch (const EStreamError& e) {
      EXPECT_EQ(e.Cause, fault == Fault::Drop ? "the receiver did not answer"
                                              : "the receiver's reply failed its check value");
    }
  }
  // A folder that is not there still is one.
  device.fault = nullptr;
  try {
    TPvrFileStream w(*pcFiles, receiver.get(), fmCreate, "#:\\Nope\\new.rec");
    FAIL() << "created";
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Cause, "invalid name (no folder of that name, or no file name)");
  }
}

TEST_F(Streams, AnExceptionDuringATransferBecomesInvalidParameterWithItsText) {
  // Opened for both directions, because the test fails a read and then a write on the same stream.
  TPvrFileStream r(*pcFiles, receiver.get(), fmOpenReadWrite | fmShareExclusive, "#:\\DataFiles\\Test.rec");
  // A read the receiver does not answer looks the file up, and its listing now reports no
  // valid time.
  device.listings["\\DataFiles\\"] = {ListingEntry{"Test.rec", false, 14, 0, 60447, 25}};
  // Only 0x1009 is dropped: the lookup that follows must be answered to reach the bad date.
  device.fault = [](uint64_t, uint32_t code) { return code == 0x1009 ? Fault::Drop : Fault::None; };
  char buffer[64];
  EXPECT_EQ(r.Read(buffer, 64), 0);
  // The exception decides the code: -87 (invalid parameter) instead of the -983044 that a dropped
  // exchange gives by itself.
  EXPECT_EQ(r.LastError(), -87);
  EXPECT_EQ(r.LastErrorText(), "Invalid date of the receiver entry Test.rec");
  // A library that throws while a block is written.
  device.fault = [](uint64_t, uint32_t) -> Fault { throw EConvertError("the library gave up"); };
  EXPECT_EQ(r.Write("abc", 3), 0);
  EXPECT_EQ(r.LastError(), -87);
  EXPECT_EQ(r.LastErrorText(), "the library gave up");
}

TEST_F(Streams, AFailedPcReadKeepsTheSystemsText) {
  const std::string path = (dir / "write-only.bin").string();
  std::ofstream(path) << "data";
  // Opened for writing only, so the system itself refuses the read.
  TPvrFileStream w(*pcFiles, nullptr, fmOpenWrite | fmShareExclusive, path);
  char buffer[4];
  EXPECT_EQ(w.Read(buffer, 4), 0);
  EXPECT_EQ(w.LastError(), -1);
  // The wording differs between systems, so the test asks only that there is some.
  EXPECT_FALSE(w.LastErrorText().empty());
}

}  // namespace
}  // namespace copier::testing
