// A fresh, empty folder below the system's temporary folder for one test, removed with
// everything in it when the object goes. The one scratch-folder helper of all test binaries.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

namespace platform {

class ScratchDir {
 public:
  // prefix: the start of the folder's name, to tell whose folder a left-over one was.
  explicit ScratchDir(const std::string& prefix = "kb_test") {
    const auto base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (;;) {  // a name another test process took meanwhile is simply passed over
      path_ = base / (prefix + "_" + std::to_string(random() % 1000000000));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!keep_) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder with a trailing "/" (which Windows takes as a separator too).
  std::string Dir() const { return path_.string() + "/"; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream out(File(name), std::ios::binary);
    out << content;
  }
  // The content, or empty when there is no such file.
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }
  // Leaves the folder in place at the end, for someone to look into after a failure.
  void Keep() { keep_ = true; }

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

}  // namespace platform
