#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/console.h"

namespace platform {
namespace {

// Points standard output at a file for the life of the object.
class StdoutToFile {
 public:
  explicit StdoutToFile(const std::string& path) : path_(path) {
    fflush(stdout);
    saved_ = dup(fileno(stdout));
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, fileno(stdout));
    close(fd);
  }
  ~StdoutToFile() { Restore(); }
  void Restore() {
    if (saved_ < 0) return;
    fflush(stdout);
    dup2(saved_, fileno(stdout));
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
  std::string path_;
  int saved_ = -1;
};

TEST(StdoutConsole, WritesBytesAsTheyAreAndEndsPrintedLines) {
  const std::string path = ::testing::TempDir() + "console_posix_test.out";
  StdoutToFile redirect(path);
  auto console = MakeStdoutConsole();
  console->Write("Copy file: Caf\xe9.rec (3 Bytes)");
  // Written text is flushed at once: it is in the file before any line break.
  const std::string after_write = redirect.Contents();
  console->Print("");
  console->Print("1 files copied.");
  const bool terminal = console->IsTerminal();
  redirect.Restore();
  EXPECT_EQ(after_write, "Copy file: Caf\xe9.rec (3 Bytes)");
  EXPECT_EQ(redirect.Contents(), "Copy file: Caf\xe9.rec (3 Bytes)\n1 files copied.\n");
  EXPECT_FALSE(terminal);
  unlink(path.c_str());
}

TEST(ToOem, IsTheIdentityOnLinux) {
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(ToOem(all), all);
  EXPECT_EQ(ToOem(""), "");
}

}  // namespace
}  // namespace platform
