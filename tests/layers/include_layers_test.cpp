/*
 * Holds the source tree's own includes against docs/layers, and tries the checker on small planted
 * trees and tables. TheTable parses the real table, and a parse error fails the test that asked
 * for it. The planted cases are judged by that same table, so changing its rows can call for new
 * expected texts here. The last two tests give ParseLayers their own text instead.
 */
#include "tests/layers/include_layers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/testing/scratch_dir.h"

namespace layers {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = KB_SOURCE_DIR;

std::string TableText() {
  std::ifstream in(kSource / "docs" / "layers");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Layers TheTable() {
  std::vector<std::string> errors;
  Layers layers = ParseLayers(TableText(), "docs/layers", errors);
  EXPECT_THAT(errors, ::testing::IsEmpty());
  return layers;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST(Layers, EveryIncludeOfTheTreeKeepsTheTable) {
  const Layers layers = TheTable();
  // A table file that cannot be opened reads as empty text and parses without errors. Stopping
  // here shows that, instead of a report for each include that its folder has no row.
  ASSERT_FALSE(layers.arrows.empty());
  const std::vector<std::string> broken = CheckTree(kSource, layers);
  EXPECT_TRUE(broken.empty()) << "forbidden includes (the table is docs/layers):\n" << Lines(broken);
}

TEST(Layers, TheTablesArrowsPointOnlyDown) { EXPECT_EQ(FindCycle(TheTable()), ""); }

// Both paths count from the root. Only the first is created; the second is just a name written
// into it.
struct Planted {
  const char* file;
  const char* included;
  const char* rule;  // empty: allowed
};

class PlantedInclude : public ::testing::TestWithParam<Planted> {};

// One file with one include in a tree of its own, held against the tree's table.
TEST_P(PlantedInclude, IsJudgedByTheTable) {
  const Planted& c = GetParam();
  platform::ScratchDir scratch("layers");
  const fs::path file = scratch.Path() / c.file;
  fs::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the text is written out before
  // CheckTree reads it. The <vector> line must be ignored and the oddly spaced third line still
  // recognised.
  std::ofstream(file) << "// a planted file\n#include <vector>\n  #  include \"" << c.included << "\"\n";
  const std::vector<std::string> broken = CheckTree(scratch.Path(), TheTable());
  if (std::string(c.rule).empty()) {
    EXPECT_THAT(broken, ::testing::IsEmpty());
  } else {
    EXPECT_THAT(broken, ::testing::ElementsAre(std::string(c.file) + ":3: includes " + c.included + ": " + c.rule));
  }
}

// Rules list folders in the set's byte order, capitals first: copier/PvrReceiver comes before
// copier/names. As test code, search_test.cpp may reach emulator/testing but not emulator/disk.h;
// tools/helper.cpp is test code too, yet still needs a row.
INSTANTIATE_TEST_SUITE_P(
    Tree, PlantedInclude,
    ::testing::Values(
        Planted{"copier/cli/run.cpp", "emulator/receiver.h",
                "copier/cli/ may include common copier/PvrReceiver copier/names copier/pvrusbex platform pvrusb"},
        Planted{"copier/PvrReceiver/search.cpp", "emulator/disk.h",
                "copier/PvrReceiver/ may include common copier/names copier/pvrusbex platform pvrusb"},
        Planted{"copier/PvrReceiver/search_test.cpp", "emulator/disk.h",
                "copier/PvrReceiver/ may include common copier/names copier/pvrusbex platform pvrusb"},
        Planted{"copier/PvrReceiver/search_test.cpp", "emulator/testing/emulated_usb.h", ""},
        Planted{"copier/PvrReceiver/device_fixture.h", "emulator/testing/emulated_usb.h", ""},
        Planted{"emulator/testing/emulated_usb.cpp", "emulator/receiver.h", ""},
        Planted{"common/calendar.cpp", "platform/clock.h", "common/ may include nothing of ours"},
        Planted{"pvrusb/wire.h", "common/calendar.h", "pvrusb/ may include nothing of ours"},
        Planted{"grabber/parse/page_lines.cpp", "platform/clock.h", "grabber/parse/ may include common"},
        Planted{"grabber/parse/page_lines.h", "grabber/kavrel_state.h", "grabber/parse/ may include common"},
        Planted{"grabber/kavrel_state.h", "grabber/parse/programme_record.h", ""},
        Planted{"grabber/parse/page_lines.h", "grabber/messages.h", "grabber/parse/ may include common"},
        Planted{"grabber/grab/grab_loop.cpp", "grabber/parse/page_lines.h", ""},
        Planted{"grabber/grab/grab_loop.cpp", "grabber/run/settings.h",
                "grabber/grab/ may include common grabber grabber/parse platform"},
        Planted{"platform/tray-posix.cpp", "grabber/messages.h", "platform/ may include common pvrusb"},
        Planted{"platform/clock-posix.cpp", "platform/fakes/clock.h", "test support is for test code only"},
        Planted{"platform/clock-posix_test.cpp", "platform/fakes/clock.h", ""},
        Planted{"emulator/commands.cpp", "copier/PvrReceiver/protocol.h", "emulator/ may include common platform pvrusb"},
        Planted{"tools/helper.cpp", "common/calendar.h", "the folder of tools/helper.cpp has no row in the table"}));

// The walk starts at a, the first key, and goes on to c and b, whose arrow back to a closes the
// cycle. The row d only leads into it and is not named.
TEST(LayersTable, FindsACycle) {
  std::vector<std::string> errors;
  const Layers layers = ParseLayers("a: c\nb: a\nc: b\nd: a\n", "t", errors);
  EXPECT_THAT(errors, ::testing::IsEmpty());
  EXPECT_EQ(FindCycle(layers), "a -> c -> b -> a");
}

TEST(LayersTable, ReportsLinesItCannotRead) {
  std::vector<std::string> errors;
  ParseLayers("# arrows\na: b\nb\nx y: a\nexcept c: a/x.h\n", "t", errors);
  EXPECT_THAT(errors, ::testing::ElementsAre("t:3: not FOLDER: FOLDERS", "t:4: not FOLDER: FOLDERS",
                                             "t: a points to b, which has no row", "t: the exception of c has no row"));
}

}  // namespace
}  // namespace layers
