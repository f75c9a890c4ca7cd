// Fakes for the tests of the grabber's run control and grab loop: a pauser that records its
// pauses instead of sleeping, a status line that records its texts, and a settings file
// written into a fresh temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/fakes/clock.h"
#include "platform/fakes/file_system.h"

namespace kavrel::testing {

// A fresh, empty folder below the system's temporary folder, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
      path_ = base / ("kavrel_run_test_" + std::to_string(std::rand()) + "_" + std::to_string(++counter));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder with a trailing "/".
  std::string Dir() const { return path_.string() + "/"; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream out(File(name), std::ios::binary);
    out << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

 private:
  std::filesystem::path path_;
};

// A folder in a FakeFileSystem, with the helpers of TempDir.
class FakeDir {
 public:
  // path: the folder, without a final "/".
  FakeDir(platform::FakeFileSystem& files, std::string path) : files_(files), path_(std::move(path)) {
    files_.folders.insert(path_);
  }

  std::string Dir() const { return path_ + "/"; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& content) const { files_.files[File(name)] = content; }
  // The content, or empty when there is no such file.
  std::string Read(const std::string& name) const {
    const auto it = files_.files.find(File(name));
    return it == files_.files.end() ? std::string() : it->second;
  }
  bool Exists(const std::string& name) const { return files_.files.count(File(name)) != 0; }

 private:
  platform::FakeFileSystem& files_;
  std::string path_;
};

}  // namespace kavrel::testing
