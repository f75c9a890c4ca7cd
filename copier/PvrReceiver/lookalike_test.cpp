// Lookups of one named file or folder compare names exactly: a folder that also holds a
// look-alike ("X" beside "X.rec", "D" beside "D.old", "Show?.rec" beside "Show1.rec") never
// hands the other entry to info, folder, create, open, read or write. Every case runs with
// the folder's listing parts in both orders of their names, so neither "first match" nor
// "last match" passes by luck.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "copier/PvrReceiver/receiver_fixture.h"

namespace copier::testing {
namespace {

class LookAlikes : public ReceiverTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    device.listingOrder = GetParam() ? ListingOrder::ByNameReversed : ListingOrder::ByName;
  }

  static std::string Bytes(size_t n, char seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i % 23);
    return s;
  }

  // The name carried by the header of the last write transfer.
  std::string LastHeaderName() const {
    const std::vector<uint8_t> header = device.LastHeader();
    if (header.size() != 114) return "<no header>";
    return std::string(reinterpret_cast<const char*>(&header[14]));
  }
  uint64_t LastHeaderSize() const {
    const std::vector<uint8_t> header = device.LastHeader();
    return header.size() == 114 ? pvrusb::Load64(&header[6]) : ~uint64_t{0};
  }
};

struct InfoCase {
  std::vector<std::pair<std::string, size_t>> files;  // names in \D with their sizes
  std::string wanted;
  int64_t size;  // -1: not found
};

class InfoLookups : public LookAlikes {};

TEST_P(InfoLookups, GetFileInfoFindsOnlyTheExactName) {
  const std::vector<InfoCase> cases = {
      {{{"Clip", 3000}, {"Clip.rec", 10}}, "Clip", 3000},
      {{{"Clip", 3000}, {"Clip.rec", 10}}, "Clip.rec", 10},
      {{{"Film.rec", 10}}, "Film", -1},
      {{{"Film", 7}}, "Film.rec", -1},
      {{{"ShowB?.rec", 50}, {"ShowB1.rec", 40}}, "ShowB?.rec", 50},
      {{{"ShowB1.rec", 40}}, "ShowB?.rec", -1},
      {{{"a*b", 5}, {"axxb", 6}}, "a*b", 5},
      {{{"ab", 5}}, "a*b", -1},
      {{{"Clip", 3000}}, "clip", -1},  // the receiver's names are case-sensitive
  };
  for (const InfoCase& c : cases) {
    // Listed as the receiver would list them: "?" and "*" are no characters of a Windows
    // folder, so the emulated disk could not hold these names there.
    device.AddFolder("\\D");
    std::vector<ListingEntry>& listed = device.listings["\\D\\"];
    listed.clear();
    for (const auto& [name, size] : c.files) listed.push_back(ListingEntry{name, false, size});
    if (!receiver->Connected()) Connect();
    TPvrFileInfo info;
    const bool found = receiver->GetFileInfo("#:\\D\\" + c.wanted, info);
    if (c.size < 0) {
      EXPECT_FALSE(found) << c.wanted << " found as " << info.Name;
    } else {
      EXPECT_TRUE(found) << c.wanted;
      EXPECT_EQ(info.Name, c.wanted);
      EXPECT_EQ(info.Size, c.size) << c.wanted;
    }
  }
}

TEST_P(LookAlikes, AFolderIsFoundOnlyByItsOwnName) {
  device.AddFolder("\\D.old");
  device.AddFolder("\\Dx");
  device.AddFile("\\E", "a file, not a folder");
  device.AddFolder("\\E.old");
  Connect();
  EXPECT_FALSE(receiver->DirectoryExists("\\D"));
  EXPECT_FALSE(receiver->DirectoryExists("\\D?"));
  EXPECT_FALSE(receiver->DirectoryExists("\\E"));
  EXPECT_TRUE(receiver->DirectoryExists("\\D.old"));
  device.AddFolder("\\D");
  EXPECT_TRUE(receiver->DirectoryExists("\\D"));
  // A new file in a folder that does not exist is an invalid name, also beside a look-alike.
  device.Remove("\\D");
  EXPECT_EQ(receiver->FileCreate("\\D\\new.rec"), -123);
  EXPECT_EQ(device.Count(0x1008), 0);
}

TEST_P(LookAlikes, CreatingANameBesideALookAlikeLeavesTheLookAlikeAlone) {
  device.AddFolder("\\D");
  device.AddFile("\\D\\Film.rec", "recorded");
  Connect();
  const int32_t h = receiver->FileCreate("\\D\\Film");
  ASSERT_GT(h, 0);
  EXPECT_EQ(device.Count(0x1005), 0) << "nothing existed to delete";
  EXPECT_EQ(device.Content("\\D\\Film.rec"), "recorded");
  ASSERT_TRUE(device.IsFile("\\D\\Film"));
  EXPECT_EQ(device.Content("\\D\\Film"), "");
  EXPECT_EQ(LastHeaderName(), "Film");
  EXPECT_EQ(LastHeaderSize(), 0u);
}

TEST_P(LookAlikes, CreatingAnExistingNameReplacesThatFileOnly) {
  device.AddFolder("\\D");
  device.AddFile("\\D\\Film", "old contents");
  device.AddFile("\\D\\Film.rec", "recorded");
  Connect();
  ASSERT_GT(receiver->FileCreate("\\D\\Film"), 0);
  ASSERT_EQ(device.Count(0x1005), 1);
  for (const SentCommand& c : device.sent) {
    if (c.code == 0x1005) {
      EXPECT_STREQ(reinterpret_cast<const char*>(c.data.data()), "\\D\\Film");
    }
  }
  EXPECT_EQ(device.Content("\\D\\Film"), "");
  EXPECT_EQ(device.Content("\\D\\Film.rec"), "recorded");
}

TEST_P(LookAlikes, OpeningAMissingNameBesideALookAlikeIsFileNotFound) {
  device.AddFolder("\\D");
  device.AddFile("\\D\\Film.rec", "recorded");
  device.AddFile("\\D\\ShowB1.rec", "other");
  Connect();
  EXPECT_EQ(receiver->FileOpen("\\D\\Film", fmOpenRead | fmShareExclusive), -2);
  EXPECT_EQ(receiver->FileOpen("\\D\\ShowB?.rec", fmOpenRead | fmShareExclusive), -2);
  EXPECT_EQ(receiver->FileOpen("\\D\\*", fmOpenRead | fmShareExclusive), -2);
}

TEST_P(LookAlikes, ReadingGivesTheNamedFilesBytes) {
  const std::string clip = Bytes(3000, 'A');
  device.AddFolder("\\D");
  device.AddFile("\\D\\Clip", clip);
  device.AddFile("\\D\\Clip.rec", "0123456789");
  Connect();
  const int32_t h = receiver->FileOpen("\\D\\Clip", fmOpenRead | fmShareExclusive);
  ASSERT_GT(h, 0);
  std::string got(4000, '\0');
  const int32_t n = receiver->FileRead(h, got.data(), 4000);
  ASSERT_EQ(n, 3000);
  got.resize(static_cast<size_t>(n));
  EXPECT_EQ(got, clip);
}

TEST_P(LookAlikes, WritingAppendsToTheNamedFileWithItsOwnHeader) {
  const std::string clip = Bytes(3000, 'A');
  device.AddFolder("\\D");
  device.AddFile("\\D\\Clip", clip);
  device.AddFile("\\D\\Clip.rec", "0123456789");
  Connect();
  const int32_t h = receiver->FileOpen("\\D\\Clip", fmOpenReadWrite | fmShareExclusive);
  ASSERT_GT(h, 0);
  ASSERT_EQ(receiver->FileSeek64(h, 0, 2), 3000);
  const std::string more = Bytes(500, 'k');
  ASSERT_EQ(receiver->FileWrite(h, more.data(), 500), 500);
  EXPECT_EQ(device.Content("\\D\\Clip"), clip + more);
  EXPECT_EQ(device.Content("\\D\\Clip.rec"), "0123456789");
  EXPECT_EQ(LastHeaderName(), "Clip");
  EXPECT_EQ(LastHeaderSize(), 3000u);
}

TEST_P(LookAlikes, AWildcardInANameIsAnOrdinaryCharacterForWrites) {
#ifdef _WIN32
  GTEST_SKIP() << "the emulated disk is a Windows folder, whose names cannot hold \"?\"";
#endif
  device.AddFolder("\\D");
  device.AddFile("\\D\\ShowB1.rec", Bytes(40, 'x'));
  Connect();
  const int32_t h = receiver->FileCreate("\\D\\ShowB?.rec");
  ASSERT_GT(h, 0);
  ASSERT_EQ(receiver->FileWrite(h, "abc", 3), 3);
  EXPECT_EQ(device.Content("\\D\\ShowB?.rec"), "abc");
  EXPECT_EQ(device.Content("\\D\\ShowB1.rec"), Bytes(40, 'x'));
  EXPECT_EQ(LastHeaderName(), "ShowB?.rec");
}

INSTANTIATE_TEST_SUITE_P(ListingOrders, LookAlikes, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Reversed" : "Sorted"; });
INSTANTIATE_TEST_SUITE_P(ListingOrders, InfoLookups, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Reversed" : "Sorted"; });

}  // namespace
}  // namespace copier::testing
