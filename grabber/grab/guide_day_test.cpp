#include "grabber/grab/guide_day.h"

#include <gtest/gtest.h>

namespace grabber {
namespace {

TEST(ReadGuideDay, TheHeadIsEverythingBeforeTheFirstProgrammeEachProgrammeAPartAndTheClosingLineInNone) {
  const LineList day{"<tv generator=\"g\">", "<channel id=\"1\">", "</channel>", "<programme a>",
                     "  <title>A</title>", "</programme>", "<programme b>", "</programme>", "</tv>"};
  std::optional<GuideDay> parts = ReadGuideDay(day);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->head, (LineList{"<tv generator=\"g\">", "<channel id=\"1\">", "</channel>"}));
  EXPECT_EQ(parts->programmes,
            (std::vector<LineList>{{"<programme a>", "  <title>A</title>", "</programme>"}, {"<programme b>", "</programme>"}}));
  EXPECT_EQ(parts->ProgrammeCount(), 2);
  EXPECT_EQ(DayLines(*parts), day);
  EXPECT_EQ(DayText(*parts), JoinLines(day));
  parts = ReadGuideDay({"<tv generator=\"g\">", "<channel id=\"1\">", "</channel>", "</tv>"});
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->head.size(), 3u);
  EXPECT_TRUE(parts->programmes.empty());
  EXPECT_FALSE(ReadGuideDay({}));
  // Channel elements belong to the head: one after a programme is no day the writer makes.
  EXPECT_FALSE(ReadGuideDay({"<tv generator=\"g\">", "<programme a>", "</programme>", "<channel id=\"1\">",
                             "</channel>", "</tv>"}));
}

TEST(JoinLines, EveryLineEndsWithCarriageReturnAndLineFeed) {
  EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinLines({}), "");
}

}  // namespace
}  // namespace grabber
