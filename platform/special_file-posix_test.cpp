/*
 * Runs WriteIntoSpecialFile against real FIFOs, sockets and /dev/null, and checks how the system's
 * FileSystem classifies them and resolves links. The FIFO and socket tests that expect data read
 * it on a second thread, since the content is larger than a pipe holds and the writer would
 * otherwise wait for ever. Each such thread is joined before its string is compared.
 */
#include "platform/special_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/file_system.h"
#include "platform/testing/scratch_dir.h"

namespace platform {
namespace {

const std::string kGuide(200000, 'g');  // more than a pipe holds at once

TEST(WriteIntoSpecialFile, AFifoWithAReaderGetsEverything) {
  ScratchDir dir;
  const std::string fifo = dir.File("guide.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);  // blocks until the writer opens
    got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  // The reader may not have opened yet: the writer tries again until it has.
  Status written = Status::Failure(Status::Code::kFailed, "not tried", fifo, "");
  // Until the reader has opened the FIFO, each try fails at the open without writing a byte, so
  // repeating cannot duplicate content. With 2 ms between them, 500 tries give the reader about a
  // second.
  for (int i = 0; i < 500 && !written.ok(); ++i) {
    written = WriteIntoSpecialFile(fifo, false, kGuide);
    if (!written.ok()) usleep(2000);
  }
  reader.join();
  EXPECT_TRUE(written.ok()) << written.ToString();
  EXPECT_EQ(got, kGuide);
  const FileStatus status = MakeSystemFileSystem()->Stat(fifo);
  EXPECT_TRUE(status.special);  // still a FIFO
}

TEST(WriteIntoSpecialFile, AFifoWithoutAReaderFailsAtOnce) {
  ScratchDir dir;
  const std::string fifo = dir.File("guide.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Status written = WriteIntoSpecialFile(fifo, false, kGuide);
  EXPECT_FALSE(written.ok());
  // This cause is the code's own sentence for ENXIO, not the system's, so the whole text can be
  // compared.
  EXPECT_EQ(written.ToString(), "cannot write to " + fifo + ": no process is reading it");
}

TEST(WriteIntoSpecialFile, AListeningSocketReceivesTheStream) {
  ScratchDir dir;
  const std::string path = dir.File("xmltv.sock");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure starts zeroed and at most size - 1 bytes are copied, so the name stays
  // zero-terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Listening starts before the writer runs, so its connect succeeds even if the server thread has
  // not reached accept yet.
  ASSERT_EQ(listen(listener, 1), 0);
  std::string got;
  std::thread server([&] {
    const int peer = accept(listener, nullptr, nullptr);
    char buffer[4096];
    // read returns 0 once the writer has ended its side, which ends the loop. At 4096 bytes at
    // most per read, the 200000 bytes take at least 49 rounds.
    for (ssize_t n; (n = read(peer, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
    close(peer);
  });
  const Status written = WriteIntoSpecialFile(path, true, kGuide);
  EXPECT_TRUE(written.ok()) << written.ToString();
  server.join();
  close(listener);
  EXPECT_EQ(got, kGuide);
  EXPECT_TRUE(MakeSystemFileSystem()->Stat(path).socket);
}

TEST(WriteIntoSpecialFile, ASocketNobodyListensOnIsRefused) {
  ScratchDir dir;
  const std::string path = dir.File("xmltv.sock");
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(s);  // bound, never listening
  const Status written = WriteIntoSpecialFile(path, true, "x");
  EXPECT_FALSE(written.ok());
  // rfind from position 0 tests only the beginning, because the rest is the system's own wording.
  EXPECT_EQ(written.ToString().rfind("cannot connect to " + path + ": ", 0), 0u) << written.ToString();
}

TEST(WriteIntoSpecialFile, ADeviceIsWrittenAndStaysADevice) {
  const Status written = WriteIntoSpecialFile("/dev/null", false, kGuide);
  EXPECT_TRUE(written.ok()) << written.ToString();
  EXPECT_TRUE(MakeSystemFileSystem()->Stat("/dev/null").special);
}

TEST(SystemFileSystem, LinksAreFollowedToTheFileTheyName) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.File("real"));
  std::filesystem::create_symlink("real/guide.xml", dir.File("link.xml"));  // dangling: made on write
  std::filesystem::create_symlink("link.xml", dir.File("link2.xml"));
  const auto files = MakeSystemFileSystem();
  // Two steps are followed, link2.xml to link.xml to real/guide.xml, each relative target being
  // read from the link's folder. The last name resolves although no such file exists; a path that
  // is no link comes back unchanged.
  EXPECT_EQ(files->ResolveLinks(dir.File("link2.xml")), dir.File("real/guide.xml"));
  EXPECT_EQ(files->ResolveLinks(dir.File("plain.xml")), dir.File("plain.xml"));
}

}  // namespace
}  // namespace platform
