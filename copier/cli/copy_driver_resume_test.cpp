// The copy driver's resumed copies, neighbour files, kernel copies, listings and quiet runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <system_error>

#include "copier/cli/copy_driver_fixture.h"
#include "copier/cli/listing.h"

namespace copier {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string Bytes(size_t n, int seed) {
  std::string data(n, '\0');
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>('a' + (i * 7 + static_cast<size_t>(seed)) % 26);
  return data;
}

class ResumeDriverTest : public CopyDriverFixture {
 protected:
  void PcSource(const std::string& name, const std::string& data) { PcFile("/in", name, data); }
  void ReceiverSource(const std::string& name, const std::string& data) {
    ReceiverFile("#:\\D\\" + name, "#:\\D\\", name, data);
  }

  // An existing destination's date and time as its folder's listing gives it.
  void DestinationStamped(const std::string& dest, const std::string& name, uint32_t stamp) {
    if (dest[0] == '#') {
      config.listings[dest + name].push_back({name, 0, static_cast<int32_t>(stamp)});
    } else {
      pc.Add(dest.substr(0, dest.size() - 1), name, 0, 0, stamp);
    }
  }

  // The bytes read from the source, all reads added up.
  int64_t BytesRead() const {
    int64_t n = 0;
    for (int32_t r : disk.readCounts) n += r;
    return n;
  }
};

TEST_F(ResumeDriverTest, ResumeContinuesAShorterDestinationInEveryDirection) {
  const std::string data = Bytes(100, 1);
  const struct {
    const char* source;
    const char* dest;     // as given on the command line
    std::string written;  // where the partial file lies
    const char* final;    // where the whole file ends up
    std::vector<std::string> extra;
  } cases[] = {
      {"/in/a.rec", "/out/", Part("/out/a.rec"), "/out/a.rec", {}},
      {"/in/a.rec", "/out/", "/out/a.rec", "/out/a.rec", {}},  // a short file under its final name
      {"/in/a.rec", "#:\\E\\", "#:\\E\\a.rec", "#:\\E\\a.rec", {}},
      {"#:\\D\\a.rec", "/out/", Part("/out/a.rec"), "/out/a.rec", {}},
      {"#:\\D\\a.rec", "#:\\E\\", "#:\\E\\a.rec", "#:\\E\\a.rec", {}},
      {"#:\\D\\a.rec", "/out/", Part("/out/a.rec"), "/out/a.rec", {"/A"}},
      {"/in/a.rec", "#:\\E\\", "#:\\E\\a.rec", "#:\\E\\a.rec", {"/A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source + (" -> " + c.written));
    disk = FakeDisk{};
    config = FakeReceiverPort::Config{};
    pc = platform::FakeFileSystem{};
    trace.clear();
    console.Clear();
    PcSource("a.rec", data);
    ReceiverSource("a.rec", data);
    pc.files[c.written] = data.substr(0, 40);
    std::vector<std::string> args{c.source, c.dest, "/R", "/B:16"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    ASSERT_EQ(Run(args), kExitOk) << console.Output();
    EXPECT_EQ(pc.files[c.final], data);
    if (std::string(c.final) != c.written) {
      EXPECT_EQ(pc.files.count(c.written), 0u);
    }
    EXPECT_EQ(pc.files.count(Part(c.final)), 0u);
    EXPECT_THAT(console.Lines(), Contains("Resume: a.rec from 40 Bytes."));
    EXPECT_THAT(trace, Contains("resume " + std::string(c.dest) + "a.rec 40"));
    if (c.extra.empty()) {
      // The 40 bytes already there (three blocks, all sampled) were read back on both sides,
      // then only the rest.
      EXPECT_EQ(BytesRead(), 40 + 40 + 60);
      EXPECT_THAT(trace, Contains("buffer copy " + std::string(c.source) + " 60"));
    } else {
      EXPECT_THAT(config.tasks, ElementsAre(std::string(c.source) + " -> " +
                                            (c.dest[0] == '/' ? Part(c.final) : std::string(c.final)) +
                                            " from 40"));
      // The library writes a PC partial file while the run holds it, as a stream copy does.
      if (c.dest[0] == '/') {
        EXPECT_THAT(disk.opened, Contains("H " + Part(c.final)));
      }
    }
  }
}

TEST_F(ResumeDriverTest, ADestinationThatDiffersOrIsNotShorterIsCopiedAnew) {
  const std::string data = Bytes(100, 2);
  std::string differs = data.substr(0, 40);
  differs[35] ^= 1;  // inside the last block
  const struct {
    std::string existing;
    bool note;
  } cases[] = {{differs, true}, {data, false}, {data + "more", false}, {"", false}};
  for (const auto& c : cases) {
    disk = FakeDisk{};
    pc = platform::FakeFileSystem{};
    console.Clear();
    PcSource("a.rec", data);
    pc.files[Part("/out/a.rec")] = c.existing;
    ASSERT_EQ(Run({"/in/a.rec", "/out/", "/R", "/B:16"}), kExitOk);
    EXPECT_EQ(pc.files["/out/a.rec"], data);
    EXPECT_EQ(pc.files.count(Part("/out/a.rec")), 0u);
    const std::vector<std::string> lines = console.Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Resume: a.rec differs from the source; copied anew."),
              c.note ? 1 : 0);
    EXPECT_THAT(trace, Contains("buffer copy /in/a.rec 100"));
  }
}

TEST_F(ResumeDriverTest, ACompleteDestinationIsLeftAlone) {
  const std::string data = Bytes(100, 10);
  for (const char* dest : {"/out/", "#:\\E\\"}) {
    SCOPED_TRACE(dest);
    disk = FakeDisk{};
    pc = platform::FakeFileSystem{};
    console.Clear();
    trace.clear();
    PcSource("a.rec", data);
    PcSource("b.rec", data);
    const std::string final_a = std::string(dest) + "a.rec";
    pc.files[final_a] = data;
    DestinationStamped(dest, "a.rec", Stamp(2026, 12, 1));  // the source's, as a copy gives it
    ASSERT_EQ(Run({"/in/*.rec", dest, "/R", "/B:16"}), kExitOk) << console.Output();
    const std::vector<std::string> lines = console.Lines();
    EXPECT_THAT(lines, Contains("Resume: a.rec already complete."));
    EXPECT_EQ(lines.back(), "2 files copied.");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 0) << "no blank line between the file lines and the count";
    EXPECT_THAT(disk.writeCounts, ElementsAre(16, 16, 16, 16, 16, 16, 4)) << "only b.rec was written";
    EXPECT_EQ(pc.files[final_a], data);
    EXPECT_EQ(pc.files[std::string(dest) + "b.rec"], data);
    EXPECT_THAT(trace, Contains("complete " + final_a + " 100"));
    // Alone, the note ends like a "Copy done" line: the count follows it at once.
    console.Clear();
    ASSERT_EQ(Run({"/in/a.rec", dest, "/R", "/B:16"}), kExitOk) << console.Output();
    const std::vector<std::string> alone = console.Lines();
    EXPECT_THAT(std::vector<std::string>(alone.end() - 2, alone.end()),
                ElementsAre("Resume: a.rec already complete.", "1 files copied."));
  }
}

// A whole destination is complete only with the source's date and time and the same bytes in
// every sampled block; otherwise it is copied anew and the line says why.
TEST_F(ResumeDriverTest, AWholeDestinationWithAnotherDateOrOtherBytesIsCopiedAnew) {
  const std::string data = Bytes(1600, 11);
  std::string changed_inside = data;
  changed_inside[5] ^= 1;  // in the first block, far from the end
  const struct {
    std::string existing;
    uint32_t stamp;
    const char* note;
  } cases[] = {
      {data, Stamp(2026, 12, 2), "Resume: a.rec has another date and time than the source; copied anew."},
      {changed_inside, Stamp(2026, 12, 1), "Resume: a.rec differs from the source; copied anew."},
  };
  for (const char* dest : {"/out/", "#:\\E\\"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(dest) + c.note);
      disk = FakeDisk{};
      config = FakeReceiverPort::Config{};
      pc = platform::FakeFileSystem{};
      console.Clear();
      trace.clear();
      PcSource("a.rec", data);
      pc.files[std::string(dest) + "a.rec"] = c.existing;
      DestinationStamped(dest, "a.rec", c.stamp);
      ASSERT_EQ(Run({"/in/a.rec", dest, "/R", "/B:16"}), kExitOk) << console.Output();
      EXPECT_THAT(console.Lines(), Contains(c.note));
      EXPECT_EQ(pc.files[std::string(dest) + "a.rec"], data);
      EXPECT_THAT(trace, Contains("buffer copy /in/a.rec 1600"));
    }
  }
}

TEST_F(ResumeDriverTest, WithoutResumeAnExistingPartialFileIsReplaced) {
  const std::string data = Bytes(50, 3);
  PcSource("a.rec", data);
  pc.files[Part("/out/a.rec")] = data.substr(0, 20);
  ASSERT_EQ(Run({"/in/a.rec", "/out/", "/B:16"}), kExitOk);
  EXPECT_EQ(pc.files["/out/a.rec"], data);
  // The earlier run's partial file is taken and emptied after the new name is refused.
  EXPECT_THAT(disk.opened, ElementsAre("R /in/a.rec", "N " + Part("/out/a.rec"), "E " + Part("/out/a.rec")));
  EXPECT_THAT(pc.renames, ElementsAre(Part("/out/a.rec") + " -> /out/a.rec"));
}

TEST_F(ResumeDriverTest, AFailedCopyKeepsThePartialFileAndLeavesTheOldDestinationAlone) {
  const std::string data = Bytes(100, 4);
  PcSource("a.rec", data);
  pc.files["/out/a.rec"] = "old";
  disk.readFailAfter["/in/a.rec"] = 48;
  EXPECT_EQ(Run({"/in/a.rec", "/out/", "/B:16"}), kExitFailed);
  EXPECT_THAT(console.Lines(), Contains("Copy failed!"));
  EXPECT_EQ(pc.files["/out/a.rec"], "old");
  EXPECT_EQ(pc.files[Part("/out/a.rec")], data.substr(0, 48));
  EXPECT_THAT(pc.renames, IsEmpty());

  // The next try with /R picks the partial file up.
  disk.readFailAfter.clear();
  console.Clear();
  ASSERT_EQ(Run({"/in/a.rec", "/out/", "/B:16", "/R"}), kExitOk);
  EXPECT_EQ(pc.files["/out/a.rec"], data);
  EXPECT_THAT(console.Lines(), Contains("Resume: a.rec from 48 Bytes."));
}

TEST_F(ResumeDriverTest, AFailedRenameIsACopyFailureThatKeepsThePartialFile) {
  const std::string data = Bytes(30, 5);
  PcSource("norename.rec", data);
  pc.failWith["/out/norename.rec"] = "No such file or directory";
  EXPECT_EQ(Run({"/in/norename.rec", "/out/"}), kExitFailed);
  EXPECT_THAT(console.Lines(), Contains("Can not rename " + Part("/out/norename.rec") + ": No such file or directory"));
  EXPECT_EQ(pc.files[Part("/out/norename.rec")], data);
}

TEST_F(ResumeDriverTest, PcToPcUsesTheKernelCopyWhereTheStreamsOfferIt) {
  const std::string data = Bytes(100, 6);
  PcSource("a.rec", data);
  ReceiverSource("a.rec", data);
  disk.kernelCopy = true;
  ASSERT_EQ(Run({"/in/a.rec", "/out/", "/B:16"}), kExitOk);
  EXPECT_EQ(pc.files["/out/a.rec"], data);
  EXPECT_THAT(disk.kernelCopies, ElementsAre(100, 0));
  EXPECT_THAT(disk.readCounts, IsEmpty()) << "no buffer loop";
  EXPECT_THAT(trace, ElementsAre("kernel copy /in/a.rec 100"));

  // Resumed: the kernel copies only the rest.
  disk.kernelCopies.clear();
  pc.files.erase("/out/a.rec");
  pc.files[Part("/out/a.rec")] = data.substr(0, 64);
  trace.clear();
  ASSERT_EQ(Run({"/in/a.rec", "/out/", "/B:16", "/R"}), kExitOk);
  EXPECT_EQ(pc.files["/out/a.rec"], data);
  EXPECT_THAT(disk.kernelCopies, ElementsAre(36, 0));
  EXPECT_THAT(trace, ElementsAre("resume /out/a.rec 64", "kernel copy /in/a.rec 36"));

  // A receiver at either end keeps the stream loop.
  disk.kernelCopies.clear();
  trace.clear();
  ASSERT_EQ(Run({"#:\\D\\a.rec", "/out/b.rec", "/B:16"}), kExitOk);
  EXPECT_THAT(disk.kernelCopies, IsEmpty());
  EXPECT_THAT(trace, ElementsAre("buffer copy #:\\D\\a.rec 100"));
}

TEST_F(ResumeDriverTest, PartialFilesNeverReplaceAFileOfTheUserOrOfTheRun) {
  const std::string data = Bytes(40, 8);
  // A user's own "NAME.part" is an ordinary file: copied like any other, never written over.
  PcSource("f2.rec", data);
  PcSource("f2.rec.part", "mine");
  ASSERT_EQ(Run({"/in/*", "/out/"}), kExitOk) << console.Output();
  EXPECT_EQ(pc.files["/out/f2.rec"], data);
  EXPECT_EQ(pc.files["/out/f2.rec.part"], "mine");
  EXPECT_EQ(pc.files["/in/f2.rec.part"], "mine");

  // The derived name holds something this program did not make (a link, a folder): a name
  // with a random part is made instead, and the foreign one stays.
  disk = FakeDisk{};
  pc = platform::FakeFileSystem{};
  PcSource("a.rec", data);
  pc.foreign.insert(Part("/out/a.rec"));
  ASSERT_EQ(Run({"/in/a.rec", "/out/", "/R"}), kExitOk) << console.Output();
  EXPECT_EQ(pc.files["/out/a.rec"], data);
  ASSERT_EQ(pc.renames.size(), 1u);
  const std::string used = pc.renames[0].substr(0, pc.renames[0].find(" -> "));
  EXPECT_NE(used, Part("/out/a.rec"));
  EXPECT_EQ(used.rfind(Part("/out/a.rec").substr(0, Part("/out/a.rec").size() - 5) + "-", 0), 0u) << used;
  EXPECT_EQ(pc.files.count(Part("/out/a.rec")), 0u);

  // A source the run listed never serves as another file's partial file, even when it has
  // the derived name (in a copy within one folder).
  disk = FakeDisk{};
  pc = platform::FakeFileSystem{};
  const std::string hidden = Part("/in/b.bak").substr(4);  // the derived name of in/b.bak, without "/in/"
  pc.Add("/in", hidden, platform::kFaHidden, 4, Stamp(2026, 12, 1));
  pc.files["/in/" + hidden] = "keep";
  PcSource("b", data);
  ASSERT_EQ(Run({"/in/*", "/in/*.bak"}), kExitOk) << console.Output();
  EXPECT_EQ(pc.files["/in/b.bak"], data);
  EXPECT_EQ(pc.files["/in/" + hidden], "keep");
  // Named as this program names its partial files, it is no source either.
  EXPECT_EQ(pc.files.count("/in/" + hidden + ".bak"), 0u);
}

// The program's own partial files, in either naming form, are no sources on either side; a
// user's NAME.part is an ordinary file.
TEST_F(ResumeDriverTest, PartialFilesAreNeverTakenAsSources) {
  const std::string derived = ".boxferry-0123456789abcdef.part";
  const std::string random = ".boxferry-0123456789abcdef-f31591a3.part";
  for (const std::string& name : {std::string("a.rec"), derived, random, std::string("b.rec.part")}) {
    PcFile("/in", name, "data");
    ReceiverFile("#:\\D\\*", "#:\\D\\", name, "data");
  }
  for (const char* source : {"/in/*", "#:\\D\\*"}) {
    SCOPED_TRACE(source);
    console.Clear();
    trace.clear();
    EXPECT_EQ(Run({source, "#:\\E\\"}), kExitOk) << console.Output();
    EXPECT_EQ(console.Lines().back(), "2 files copied.");
    const std::string dir = source[0] == '#' ? "#:\\D\\" : "/in/";
    EXPECT_THAT(trace, ElementsAre("buffer copy " + dir + "a.rec 4", "buffer copy " + dir + "b.rec.part 4"));
  }
  EXPECT_TRUE(IsPartialName(derived));
  EXPECT_TRUE(IsPartialName(random));
  for (const char* other : {".boxferry-0123456789abcde.part", ".boxferry-0123456789ABCDEF.part", "boxferry-0123456789abcdef.part",
                            ".boxferry-0123456789abcdef-f31591a.part", ".boxferry-0123456789abcdef.parts", "a.part"}) {
    EXPECT_FALSE(IsPartialName(other)) << other;
  }
}

// A partial file with a random part that no run holds is named at the end of a run in its
// folder; one another run holds, or one this run made, is not.
TEST_F(ResumeDriverTest, PartialFilesNoRunUsesAreReportedAtTheEnd) {
  PcFile("/in", "a.rec", "data");
  const std::string orphan = "/out/.boxferry-0123456789abcdef-f31591a3.part";
  const std::string held = "/out/.boxferry-0123456789abcdef-0000abcd.part";
  PcFile("/out", ".boxferry-0123456789abcdef-f31591a3.part", std::string(917, 'x'));
  PcFile("/out", ".boxferry-0123456789abcdef-0000abcd.part", "yy");
  PcFile("/out", ".boxferry-0123456789abcdef.part", "zz");  // /R takes it up for its destination
  pc.foreign.insert(held);
  EXPECT_EQ(Run({"/in/a.rec", "/out/"}), kExitOk);
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: a partial file no run uses: " + orphan +
                                          " (917 Bytes); remove it when no copy is running"));
  EXPECT_EQ(pc.files[orphan], std::string(917, 'x')) << "reported, never removed";
  // A run to the receiver reports nothing of a PC folder.
  errors.Clear();
  EXPECT_EQ(Run({"/in/a.rec", "#:\\E\\"}), kExitOk);
  EXPECT_THAT(errors.Lines(), IsEmpty());
}

TEST_F(ResumeDriverTest, AProtectedDestinationIsRefusedAndAReplacedOneKeepsItsProtection) {
  const std::string data = Bytes(30, 9);
  PcSource("a.rec", data);
  PcSource("b.rec", data);
  pc.files["/out/a.rec"] = "old";
  pc.readOnly.insert("/out/a.rec");
  EXPECT_EQ(Run({"/in/a.rec", "/out/"}), kExitFailed);
  EXPECT_THAT(console.Lines(), ElementsAre("Can not create file /out/a.rec.", "", "0 files copied."));
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: /out/a.rec: Permission denied"));
  EXPECT_EQ(pc.files["/out/a.rec"], "old");
  EXPECT_THAT(disk.opened, ElementsAre("R /in/a.rec"));

  pc.files["/out/b.rec"] = "old";
  ASSERT_EQ(Run({"/in/b.rec", "/out/"}), kExitOk);
  // Once when the partial file is made, before any data is in it, and once at the end.
  EXPECT_THAT(pc.protections,
              ElementsAre("/out/b.rec -> " + Part("/out/b.rec"), "/out/b.rec -> " + Part("/out/b.rec")));
  EXPECT_EQ(pc.protectedAtSize.front(), 0u) << "private while it grows";
  // The copy carries the source's date and time.
  EXPECT_EQ(pc.times["/out/b.rec"], Stamp(2026, 12, 1));
  EXPECT_EQ(pc.files["/out/b.rec"], data);
}

// A file system that keeps no date and time: the copy is whole and the error stream says why
// it has another date.
TEST_F(ResumeDriverTest, ACopyThatCannotTakeTheSourcesDateSaysWhy) {
  const std::string data = Bytes(30, 9);
  PcSource("a.rec", data);
  pc.timeless.insert(Part("/out/a.rec"));
  ASSERT_EQ(Run({"/in/a.rec", "/out/"}), kExitOk);
  EXPECT_EQ(pc.files["/out/a.rec"], data);
  EXPECT_EQ(console.Lines().back(), "1 files copied.");
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: /out/a.rec: can not give it the date of the source: " +
                                          std::make_error_code(std::errc::operation_not_supported).message()));
}

TEST_F(ResumeDriverTest, QuietRunsShowNoProgressOnATerminal) {
  PcSource("a.rec", Bytes(64, 7));
  disk.ticks = &ticks;
  disk.ticksPerRead = 500;
  platform::FakeConsole terminal(true);
  std::swap(console, terminal);
  ASSERT_EQ(Run({"/in/a.rec", "/out/", "/B:16"}), kExitOk);
  EXPECT_NE(console.Output().find(" left"), std::string::npos) << "the time left is shown";
  console.Clear();
  ASSERT_EQ(Run({"/in/a.rec", "/out/", "/B:16", "/Q"}), kExitOk);
  EXPECT_EQ(console.Output().find('\b'), std::string::npos);
  EXPECT_EQ(console.Output().find("Bytes "), std::string::npos);
}

TEST(FormatListing, LinesAndTotal) {
  EXPECT_EQ(FormatListingLine(Stamp(2026, 12, 15, 18, 33, 2), false, 5000000, "Film.rec"),
            "15-12-2026  18:33:02          5000000  Film.rec");
  EXPECT_EQ(FormatListingLine(Stamp(2026, 1, 2, 3, 4, 6), true, 0, "Sub Folder"),
            "02-01-2026  03:04:06            <DIR>  Sub Folder");
  EXPECT_EQ(FormatListingLine(Stamp(2026, 1, 2), false, 1, "bad\x1b]0;x\x07.rec"),
            "02-01-2026  00:00:00                1  bad\\x1B]0;x\\x07.rec");
  EXPECT_EQ(FormatListingTotal(2, 5000010, 1), "2 files, 5000010 Bytes, 1 folder");
  EXPECT_EQ(FormatListingTotal(1, 1, 0), "1 file, 1 Byte, 0 folders");
}

TEST_F(ResumeDriverTest, ListingShowsMatchesAndATotalOnBothSides) {
  pc.Add("/home", "out", platform::kFaDirectory, 0, Stamp(2026, 12, 2));
  pc.Add("/home/out", "sub", platform::kFaDirectory, 0, Stamp(2026, 12, 2));
  pc.Add("/home/out", "a.rec", 0, 10, Stamp(2026, 12, 1, 8, 0, 0));
  pc.Add("/home/out", "b c.rec", 0, 20, Stamp(2026, 12, 1, 9, 30, 0));
  pc.Add("/home/out", "note.txt", 0, 5, Stamp(2026, 12, 1));
  ASSERT_EQ(Run({"/home/out/*.rec", "/L"}), kExitOk);
  EXPECT_THAT(console.Lines(), ElementsAre("01-12-2026  08:00:00               10  a.rec",
                                           "01-12-2026  09:30:00               20  b c.rec",
                                           "2 files, 30 Bytes, 0 folders"));
  console.Clear();
  // A folder named without a mask, or with its final separator, is listed whole.
  for (const char* folder : {"/home/out", "/home/out/"}) {
    console.Clear();
    ASSERT_EQ(Run({folder, "-l"}), kExitOk) << folder;
    EXPECT_EQ(console.Lines().size(), 5u) << console.Output();
    EXPECT_EQ(console.Lines().back(), "3 files, 35 Bytes, 1 folder");
  }
  console.Clear();
  EXPECT_EQ(Run({"/home/out/*.mp4", "/L"}), kExitOk);
  EXPECT_THAT(console.Lines(), ElementsAre("0 files, 0 Bytes, 0 folders"));
  console.Clear();
  EXPECT_EQ(Run({"/nowhere/*", "/L"}), kExitFailed);
  EXPECT_THAT(console.Lines(), ElementsAre("Can not read folder \"/nowhere/\": not found."));

  console.Clear();
  config.listings["#:\\D\\*.rec"] = {{"x.rec", 0, static_cast<int32_t>(Stamp(2026, 11, 30, 23, 59, 58)), 4096},
                                      {"..", 16, 0, 0}};
  ASSERT_EQ(Run({"#:\\D\\*.rec", "/L"}), kExitOk);
  EXPECT_THAT(console.Lines(), ElementsAre("Try to detect PVR device...", "PVR device found. Ready to copy file.",
                                           "30-11-2026  23:59:58             4096  x.rec",
                                           "1 file, 4096 Bytes, 0 folders"));
  EXPECT_EQ(config.listedWithAttr, 63);
  console.Clear();
  // A folder whose listing fails: the folder asked for and the cause in words, as a copy says them.
  config.searchCode = 983041;
  config.searchTexts[983041] = "the receiver's reply failed its check value";
  const struct {
    std::vector<std::string> args;
    std::string line;
  } failing[] = {
      {{"#:\\D\\*.rec", "/L"}, "Can not read folder \"#:\\D\\\": the receiver's reply failed its check value."},
      {{"#:\\D", "/L"}, "Can not read folder \"#:\\D\": the receiver's reply failed its check value."},
      {{"#:\\", "/L"}, "Can not read folder \"#:\\\": the receiver's reply failed its check value."},
  };
  for (const auto& c : failing) {
    console.Clear();
    EXPECT_EQ(Run(c.args), kExitFailed);
    EXPECT_EQ(console.Lines().back(), c.line);
  }
  console.Clear();
  pc.Deny("/locked");
  EXPECT_EQ(Run({"/locked/*", "/L"}), kExitFailed);
  EXPECT_THAT(console.Lines(), ElementsAre("Can not read folder \"/locked/\": permission denied."));
}

TEST_F(ResumeDriverTest, ListingAppliesTheDateFilterAsTheCopyDoes) {
  pc.Add("/pc", "old.rec", 0, 1, Stamp(2026, 12, 13, 23, 59, 58));
  pc.Add("/pc", "yesterday.rec", 0, 2, Stamp(2026, 12, 14, 0, 0, 0));
  pc.Add("/pc", "today.rec", 0, 3, Stamp(2026, 12, 15, 8, 0, 0));
  ASSERT_EQ(Run({"/pc/*.rec", "/L", "/D:-1"}), kExitOk);
  EXPECT_THAT(console.Lines(), ElementsAre("15-12-2026  08:00:00                3  today.rec",
                                           "14-12-2026  00:00:00                2  yesterday.rec",
                                           "2 files, 5 Bytes, 0 folders"));
  console.Clear();
  ASSERT_EQ(Run({"/pc/*.rec", "/L", "/D"}), kExitOk);
  EXPECT_THAT(console.Lines(), ElementsAre("15-12-2026  08:00:00                3  today.rec", "1 file, 3 Bytes, 0 folders"));
}

TEST_F(ResumeDriverTest, ListingStatusesFollowTheCopyRules) {
  // A receiver listing without the receiver library: status 3, and the file looked for on the
  // error stream.
  config.dllLoaded = false;
  EXPECT_EQ(Run({"#:\\D\\*.rec", "/L"}), kExitNoLibrary);
  EXPECT_THAT(console.Lines(), ElementsAre("Can not find PVRUSB.DLL."));
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: the receiver library libpvrusb.so was not found beside the "
                                          "program or on the library path."));
  // A PC listing needs no library.
  console.Clear();
  pc.Add("/pc", "a.rec", 0, 3, Stamp(2026, 12, 1, 8, 0, 0));
  EXPECT_EQ(Run({"/pc/*.rec", "/L"}), kExitOk);
  EXPECT_THAT(console.Lines(), ElementsAre("01-12-2026  08:00:00                3  a.rec", "1 file, 3 Bytes, 0 folders"));
  // Ctrl+C while the listing waits for the receiver ends the run with the stop status.
  console.Clear();
  errors.Clear();
  config.dllLoaded = true;
  config.pumps = 0;
  config.pumpsUntilConnected = 1000;
  platform::FakeStopSignal soon(3);
  stop = &soon;
  EXPECT_EQ(Run({"#:\\D\\*.rec", "/L"}), kExitStopped);
  EXPECT_THAT(console.Lines(), ElementsAre("Try to detect PVR device...", "Waiting for PVR device..."));
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: stopped while waiting for the receiver"));
  EXPECT_LT(config.pumps, 10);
  // A stop while the lines go out (a closed pipe) ends the listing between lines.
  console.Clear();
  errors.Clear();
  platform::FakeStopSignal raised;
  raised.raised = true;
  stop = &raised;
  EXPECT_EQ(Run({"/pc/*.rec", "/L"}), kExitStopped);
  EXPECT_THAT(console.Lines(), IsEmpty());
  EXPECT_THAT(errors.Lines(), ElementsAre("boxferry: stopped"));
  stop = nullptr;
  config.pumpsUntilConnected = 0;
  // A receiver folder whose listing fails says why.
  config.dllLoaded = true;
  config.listError = "the receiver's reply failed its check value";
  console.Clear();
  EXPECT_EQ(Run({"#:\\D\\*.rec", "/L"}), kExitFailed);
  EXPECT_EQ(console.Lines().back(), "Can not read folder \"#:\\D\\\": the receiver's reply failed its check value");
}

}  // namespace
}  // namespace copier
