// Fakes for the tests of the grabber's run control and grab loop: a pauser that records its
// pauses instead of sleeping, a status line that records its texts, and a settings file
// written into a fresh temporary folder (platform::ScratchDir).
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
#include "platform/fakes/scratch_dir.h"

namespace kavrel::testing {

// A folder in a FakeFileSystem, with the helpers of platform::ScratchDir.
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
