/*
 * Checks the packing by undoing it: the bytes are written to a scratch file, read back through
 * zlib's file reader and compared with the document. The test of names and the unpacked way have
 * their own cases.
 */
#include "grabber/run/guide_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/testing/scratch_dir.h"

namespace grabber {
namespace {

using platform::ScratchDir;

// What gzip's own reader makes of a file.
std::string Gunzip(const std::string& path) {
  // gzread hands a file that is not gzip through unchanged, so equal text alone does not prove
  // compression; the test below also looks at the first two bytes.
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

TEST(GuideFile, CompressedBytesHoldTheSameDocument) {
  ScratchDir dir;
  std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<tv>\r\n";
  // The text grows to more than 700000 bytes, so packing has to go through many input pieces.
  for (int i = 0; i < 20000; ++i) text += "<programme start=\"" + std::to_string(i) + "\">Caf\xe9</programme>\r\n";
  text += "</tv>\r\n";
  for (const std::string& document : {text, std::string()}) {
    const std::optional<std::string> packed = GuideFileBytes(document, true);
    ASSERT_TRUE(packed.has_value());
    ASSERT_GE(packed->size(), 2u);
    EXPECT_EQ(packed->substr(0, 2), "\x1f\x8b");  // the gzip magic
    // An empty document grows when packed, as the header and trailer remain.
    if (!document.empty()) {
      EXPECT_LT(packed->size(), document.size() / 4);
    }
    dir.Write("out.xml.gz", *packed);
    EXPECT_EQ(Gunzip(dir.File("out.xml.gz")), document);
  }
}

TEST(GuideFile, PlainBytesAreTheDocumentByteForByte) {
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  const std::string document("a\r\nb\0c\xff", 7);
  EXPECT_EQ(GuideFileBytes(document, false), document);
}

}  // namespace
}  // namespace grabber
