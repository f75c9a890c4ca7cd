#include "grabber/run/guide_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "grabber/run/fakes.h"

namespace kavrel {
namespace {

using testing::TempDir;

std::string Gunzip(const std::string& path) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) return "<cannot open>";
  std::string text;
  char buffer[4096];
  int n;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  gzclose(in);
  return text;
}

TEST(GuideFile, GzipNamesEndInDotGzInAnyCase) {
  struct Case { const char* name; bool gzip; } cases[] = {
      {"guide.xml.gz", true}, {"GUIDE.XML.GZ", true}, {"a.Gz", true}, {".gz", true},
      {"guide.xml", false},   {"guide.gzip", false},  {"gz", false},  {"guide.xgz", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsGzipName(c.name), c.gzip) << c.name;
}

TEST(GuideFile, CompressedCopyHoldsTheSameBytes) {
  TempDir dir;
  std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<tv>\r\n";
  for (int i = 0; i < 20000; ++i) text += "<programme start=\"" + std::to_string(i) + "\">Caf\xe9</programme>\r\n";
  text += "</tv>\r\n";
  dir.Write("total.xml", text);
  ASSERT_TRUE(CopyGuideFile(dir.File("total.xml"), dir.File("out.xml.gz"), true));
  const std::string packed = dir.Read("out.xml.gz");
  ASSERT_GE(packed.size(), 2u);
  EXPECT_EQ(packed.substr(0, 2), "\x1f\x8b");  // the gzip magic
  EXPECT_LT(packed.size(), text.size() / 4);
  EXPECT_EQ(Gunzip(dir.File("out.xml.gz")), text);
}

TEST(GuideFile, PlainCopyIsByteForByte) {
  TempDir dir;
  dir.Write("total.xml", std::string("a\r\nb\0c\xff", 7));
  ASSERT_TRUE(CopyGuideFile(dir.File("total.xml"), dir.File("out.xml"), false));
  EXPECT_EQ(dir.Read("out.xml"), std::string("a\r\nb\0c\xff", 7));
}

TEST(GuideFile, FailuresLeaveNoDestination) {
  TempDir dir;
  EXPECT_FALSE(CopyGuideFile(dir.File("missing.xml"), dir.File("out.xml.gz"), true));
  EXPECT_FALSE(dir.Exists("out.xml.gz"));
  EXPECT_FALSE(CopyGuideFile(dir.File("missing.xml"), dir.File("out.xml"), false));
  EXPECT_FALSE(dir.Exists("out.xml"));
  dir.Write("total.xml", "x");
  EXPECT_FALSE(CopyGuideFile(dir.File("total.xml"), dir.File("no/such/folder/out.xml.gz"), true));
  EXPECT_FALSE(CopyGuideFile(dir.File("total.xml"), dir.File("no/such/folder/out.xml"), false));
}

}  // namespace
}  // namespace kavrel
