#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/console.h"

namespace platform {
namespace {

// Points a standard stream at a file for the life of the object.
class StreamToFile {
 public:
  StreamToFile(FILE* stream, const std::string& path) : stream_(stream), path_(path) {
    fflush(stream_);
    saved_ = dup(fileno(stream_));
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, fileno(stream_));
    close(fd);
  }
  ~StreamToFile() { Restore(); }
  void Restore() {
    if (saved_ < 0) return;
    fflush(stream_);
    dup2(saved_, fileno(stream_));
    close(saved_);
    saved_ = -1;
  }
  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  FILE* stream_;
  std::string path_;
  int saved_ = -1;
};

// Each console writes to its own stream only: the other stream's file stays empty.
TEST(StreamConsoles, WriteBytesAsTheyAreToTheirStreamAndEndPrintedLines) {
  struct Case { const char* name; FILE* stream; FILE* other; std::unique_ptr<Console> (*make)(); } cases[] = {
      {"stdout", stdout, stderr, MakeStdoutConsole},
      {"stderr", stderr, stdout, MakeStderrConsole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = ::testing::TempDir() + "console_posix_test.out";
    const std::string other_path = ::testing::TempDir() + "console_posix_test.other";
    StreamToFile redirect(c.stream, path);
    StreamToFile other(c.other, other_path);
    auto console = c.make();
    console->Write("Copy file: Caf\xe9.rec (3 Bytes)");
    // Written text is flushed at once: it is in the file before any line break.
    const std::string after_write = redirect.Contents();
    console->Print("");
    console->Print("1 files copied.");
    const bool terminal = console->IsTerminal();
    other.Restore();
    redirect.Restore();
    EXPECT_EQ(after_write, "Copy file: Caf\xe9.rec (3 Bytes)");
    EXPECT_EQ(redirect.Contents(), "Copy file: Caf\xe9.rec (3 Bytes)\n1 files copied.\n");
    EXPECT_EQ(other.Contents(), "");
    EXPECT_FALSE(terminal);
    unlink(path.c_str());
    unlink(other_path.c_str());
  }
}

TEST(ToOem, IsTheIdentityOnLinux) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(ToOem(all), all);
  EXPECT_EQ(ToOem(""), "");
}

// A terminal or journal on Linux reads UTF-8: a grabber name in Windows-1252 is turned into it.
TEST(Windows1252ForConsole, GivesUtf8OnLinux) {
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"RTL 4", "RTL 4"},
      {"Caf\xe9 TV", "Caf\xc3\xa9 TV"},
      {"\x80 en \x9f", "\xe2\x82\xac en \xc5\xb8"},  // euro sign, Y with diaeresis
      {"a\x81" "b", "a?b"},                               // undefined in the code page
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Windows1252ForConsole(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace platform
