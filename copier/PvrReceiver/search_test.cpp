// Receiver paths and the directory search.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "copier/PvrReceiver/receiver_fixture.h"

namespace copier::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

struct PathCase {
  const char* in;
  const char* out;
};

// Each PathCase runs as a test of its own, and the input is printed on failure because the
// generated test name shows just an index.
class ResolvePathTable : public ReceiverTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ResolvePathTable, GivesTheAbsoluteNormalPath) {
  EXPECT_EQ(receiver->ResolvePath(GetParam().in), GetParam().out) << GetParam().in;
}

// The "#:" prefix goes first, then "." and ".." are worked off from left to right. In
// "\\a\\b\\..\\..\\..\\c" the first two ".." remove b and a, the third finds nothing left to
// remove and is dropped, so "\\c" remains. An empty path stays empty and does not become the root,
// and a closing separator is kept.
INSTANTIATE_TEST_SUITE_P(
    Examples, ResolvePathTable,
    ::testing::Values(PathCase{"#:\\DataFiles\\Test.rec", "\\DataFiles\\Test.rec"},
                      PathCase{"\\DataFiles\\Test.rec", "\\DataFiles\\Test.rec"},
                      PathCase{"DataFiles\\a\\..\\b.rec", "\\DataFiles\\b.rec"},
                      PathCase{"..\\x.rec", "\\x.rec"}, PathCase{"\\..\\..\\x.rec", "\\x.rec"},
                      PathCase{".\\x.rec", "\\x.rec"}, PathCase{"\\a\\.\\.\\b", "\\a\\b"},
                      PathCase{"#:\\", "\\"}, PathCase{"\\", "\\"}, PathCase{"\\DataFiles\\", "\\DataFiles\\"},
                      // "/" is a character of a receiver name, not a separator
                      PathCase{"#:\\DataFiles\\24/7.rec", "\\DataFiles\\24/7.rec"},
                      PathCase{"#:DataFiles\\*.rec", "\\DataFiles\\*.rec"}, PathCase{"", ""},
                      PathCase{"#:", ""}, PathCase{"\\a\\b\\..\\..\\..\\c", "\\c"}));

class Search : public ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    // The entries must exist on the disk although the listing below replaces what the receiver
    // says of "\\V\\": a listing is swapped in only after the receiver itself has replied.
    device.AddFolder("\\V\\Sub");
    device.AddFolder("\\V\\Sub.old");
    device.AddFile("\\V\\film.rec", "0123456789");
    device.AddFile("\\V\\hidden.rec", "h");
    device.AddFile("\\V\\notes", "n");
    // The folder's listing as the receiver could give it, with attributes the emulated disk
    // has no way to give: a hidden file, and a read-only bit on the parent entry.
    device.listings["\\V\\"] = {
        ListingEntry{"..", true, 0, 1},      ListingEntry{"Sub", true},        ListingEntry{"Sub.old", true},
        ListingEntry{"film.rec", false, 10}, ListingEntry{"hidden.rec", false, 1, 2}, ListingEntry{"notes", false, 1},
    };
    Connect();
  }

  // Gives a reference into the listing, so a test can change one entry before it searches. The
  // entries are turned into bytes at each reply, so a change made after Connect still counts. A
  // misspelt name throws instead of adding an entry.
  ListingEntry& Listed(const std::string& name) {
    for (ListingEntry& e : device.listings["\\V\\"]) {
      if (e.name == name) return e;
    }
    throw std::logic_error("no entry " + name);
  }

  // Runs a whole search and gives each match as name, "/" and the attributes in decimal: "Sub/16"
  // is a directory, "hidden.rec/2" a hidden file. FindClose is called even when FindFirst found
  // nothing, and the handle must be null after it.
  std::vector<std::string> All(const std::string& path, int32_t attr) {
    std::vector<std::string> found;
    TPvrSearchRec rec;
    for (int32_t r = receiver->FindFirst(path, attr, rec); r == 0; r = receiver->FindNext(rec)) {
      found.push_back(rec.Name + "/" + std::to_string(rec.Attr));
    }
    receiver->FindClose(rec);
    EXPECT_EQ(rec.FindHandle, nullptr);
    return found;
  }
};

// Neither "Sub" nor "notes" has a dot, yet "*.*" must find both.
TEST_F(Search, StarDotStarFindsDirectoriesThroughTheDirectoryMask) {
  EXPECT_THAT(All("#:\\V\\*.*", faAnyFile),
              ElementsAre("../16", "Sub/16", "Sub.old/16", "film.rec/0", "hidden.rec/2", "notes/0"));
}

// The attribute argument adds to the plain files, which are found either way: 0 leaves out
// directories and hidden files, faDirectory lets the directories in, and hidden.rec stays out of
// both.
TEST_F(Search, AttributeMaskExcludesDirectoriesAndHiddenFiles) {
  EXPECT_THAT(All("#:\\V\\*.*", 0), ElementsAre("film.rec/0", "notes/0"));
  EXPECT_THAT(All("#:\\V\\*.*", faDirectory), ElementsAre("../16", "Sub/16", "Sub.old/16", "film.rec/0", "notes/0"));
}

// Even with faAnyFile the directories are missing here, since neither their names nor ".." end in
// ".rec".
TEST_F(Search, FileMaskWithExtensionKeepsOnlyMatchingEntries) {
  EXPECT_THAT(All("\\V\\*.rec", faAnyFile), ElementsAre("film.rec/0", "hidden.rec/2"));
  EXPECT_THAT(All("\\V\\F*.rec", faAnyFile), ElementsAre());  // case-sensitive
}

// The path ends in a separator, so there is no name to search for. The record of the failed search
// must also be fit for FindNext, which gives 2 again.
TEST_F(Search, PathWithoutNameReturnsTwoWithoutAsking) {
  // Drops the commands recorded during SetUp, so that the empty list below speaks for the search
  // alone.
  device.sent.clear();
  TPvrSearchRec rec;
  EXPECT_EQ(receiver->FindFirst("#:\\V\\", faAnyFile, rec), 2);
  EXPECT_EQ(receiver->FindNext(rec), 2);
  EXPECT_TRUE(device.sent.empty());
  EXPECT_EQ(rec.ExcludeAttr, -1);
}

TEST_F(Search, RecordCarriesTimeWeekdayAndSize) {
  // The size lies above 2^32; cut to 32 bits it would come out as 705032704.
  Listed("film.rec").size = 5000000000LL;
  TPvrSearchRec rec;
  ASSERT_EQ(receiver->FindFirst("\\V\\film.rec", faAnyFile, rec), 0);
  EXPECT_EQ(rec.Size, 5000000000LL);
  // 2024-05-17 12:34:56, a Friday (receiver weekday 5).
  EXPECT_EQ(static_cast<uint32_t>(rec.Time), (44u << 25) | (5u << 21) | (17u << 16) | (12u << 11) | (34u << 5) | 28u);
  // The record counts weekdays from Sunday as 1, so the receiver's Friday, 5, becomes 6. In the
  // packed time above, the year is counted from 1980 (44) and the seconds are halved (56 gives
  // 28).
  EXPECT_EQ(rec.DayOfWeek, 6);
  EXPECT_EQ(rec.ExcludeAttr, 0);
  receiver->FindClose(rec);
}

// The same from the emulated disk: a file's local modification time is its entry's date.
TEST_F(Search, RecordCarriesTheTimeOfTheFileOnTheDisk) {
  // "\\T\\" has no entry in device.listings, so this listing comes from the disk. The time is set
  // after the file is written, because writing would set it anew.
  device.AddFile("\\T\\film.rec", "0123456789");
  device.SetTime("\\T\\film.rec", common::LocalDateTime{2024, 5, 17, 12, 34, 56, 0});
  TPvrSearchRec rec;
  ASSERT_EQ(receiver->FindFirst("\\T\\film.rec", faAnyFile, rec), 0);
  EXPECT_EQ(rec.Size, 10);
  EXPECT_EQ(static_cast<uint32_t>(rec.Time), (44u << 25) | (5u << 21) | (17u << 16) | (12u << 11) | (34u << 5) | 28u);
  EXPECT_EQ(rec.DayOfWeek, 6);
  EXPECT_EQ(rec.Attr, 0);
  receiver->FindClose(rec);
}

TEST_F(Search, ParentEntryHasTheDirectoryBitOnlyAndTodaysTime) {
  TPvrSearchRec rec;
  ASSERT_EQ(receiver->FindFirst("\\V\\*", faAnyFile, rec), 0);
  ASSERT_EQ(rec.Name, "..");
  EXPECT_EQ(rec.Attr, faDirectory) << "the read-only bit of the entry is not taken";
  // The ".." entry carries the default date of a ListingEntry, a Friday, which would give 6 here.
  // The weekday 1 and the clock's time below show that its own date is not used.
  EXPECT_EQ(rec.DayOfWeek, 1);
  EXPECT_EQ(rec.Size, 0);
  EXPECT_EQ(rec.Time, DateTimeToFileDate(clock.Now()));
  receiver->FindClose(rec);
}

TEST_F(Search, NamesWithSeparatorsAreReportedAsTheyAre) {
  // The "/" inside "a/b" belongs to the name; the last "/0" is what All appends for the
  // attributes.
  device.AddFile("\\W\\a/b", "1");
  EXPECT_THAT(All("\\W\\*", faAnyFile), UnorderedElementsAre("a/b/0", "../16")) << "as the receiver lists it";
  // A "." entry, which the emulated disk never lists.
  device.listings["\\W\\"] = {ListingEntry{"a/b", false, 1}, ListingEntry{".", true}};
  EXPECT_THAT(All("\\W\\*", faAnyFile), UnorderedElementsAre("a/b/0", "./16"));
}

TEST_F(Search, ImpossibleDateRaisesAConversionError) {
  // The search raises while it fills the record, so no handle may be left behind that the caller
  // would have to close.
  Listed("film.rec").hour = 25;
  TPvrSearchRec rec;
  EXPECT_THROW(receiver->FindFirst("\\V\\film.rec", faAnyFile, rec), EConvertError);
  EXPECT_EQ(rec.FindHandle, nullptr);
}

// The name must be equal and the entry must be a file. "\\V\\*" would hit film.rec if it were read
// as a mask, so the false answer shows that "*" is compared as a plain character.
TEST_F(Search, FileInfoSkipsDirectories) {
  TPvrFileInfo info;
  EXPECT_TRUE(receiver->GetFileInfo("#:\\V\\film.rec", info));
  EXPECT_EQ(info.Name, "film.rec");
  EXPECT_EQ(info.Size, 10);
  EXPECT_FALSE(receiver->GetFileInfo("#:\\V\\Sub", info));
  EXPECT_FALSE(receiver->GetFileInfo("#:\\V\\Sub*", info)) << "only directories match";
  EXPECT_FALSE(receiver->GetFileInfo("#:\\V\\*", info)) << "a named lookup is no mask";
  EXPECT_FALSE(receiver->GetFileInfo("#:\\V\\film", info)) << "nor does a name without a dot take any extension";
}

TEST_F(Search, DirectoryExists) {
  device.sent.clear();
  EXPECT_TRUE(receiver->DirectoryExists("\\"));
  // The root has no parent folder to list, so it is answered without a command. The lookups after
  // this line are free to send some.
  EXPECT_TRUE(device.sent.empty());
  EXPECT_TRUE(receiver->DirectoryExists("#:\\V"));
  EXPECT_TRUE(receiver->DirectoryExists("\\V\\Sub"));
  // The name is in the listing but belongs to a file; "Nope" below is in no listing at all.
  EXPECT_FALSE(receiver->DirectoryExists("\\V\\film.rec"));
  EXPECT_FALSE(receiver->DirectoryExists("\\V\\Nope"));
}

}  // namespace
}  // namespace copier::testing
