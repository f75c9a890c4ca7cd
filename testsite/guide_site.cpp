/*
 * Runs the guide site script as a Python child process and fetches pages from it over loopback.
 * The constructor blocks until the script's port can be read from a temporary file, so a
 * constructed object already has its address. BaseUrl and Fetch build on that port, which Stop
 * leaves unchanged.
 */
#include "testsite/guide_site.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/http_client.h"
#include "platform/testing/child_process.h"

namespace testsite {

using platform::HttpClientOptions;
using platform::MakeSystemHttpClientFactory;
using platform::testing::ChildProcess;

struct GuideSite::Impl {
  std::filesystem::path portFile;
  std::unique_ptr<ChildProcess> process;
};

std::string GuideSite::ScriptPath() { return KB_GUIDESITE_SCRIPT; }

GuideSite::GuideSite(const std::vector<std::string>& options) : impl_(std::make_unique<Impl>()) {
  std::random_device random;
  // Two random numbers in the name keep sites running at the same time from sharing a port file.
  impl_->portFile = std::filesystem::temp_directory_path() /
                    ("guidesite-" + std::to_string(random()) + "-" + std::to_string(random()) + ".port");
  std::vector<std::string> argv = {"python3", ScriptPath(), "--port", "0", "--port-file",
                                   impl_->portFile.string(), "--exit-with-parent"};
  argv.insert(argv.end(), options.begin(), options.end());
  impl_->process = std::make_unique<ChildProcess>(argv);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (port_ == 0) {
    std::ifstream in(impl_->portFile);
    // A missing or empty file fails the extraction, and port_ stays 0 for another poll.
    if (!(in >> port_)) port_ = 0;
    if (port_ != 0) break;
    // A child that has exited ends the wait without using up the 20 seconds.
    if (!impl_->process->Running() || std::chrono::steady_clock::now() > deadline) {
      impl_->process.reset();
      throw std::runtime_error("the sample guide site did not start: " + ScriptPath());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

GuideSite::~GuideSite() {
  Stop();
  std::error_code ignored;
  std::filesystem::remove(impl_->portFile, ignored);
}

void GuideSite::Stop() {
  if (impl_->process) impl_->process->Stop();
  // With the pointer null, the destructor can call Stop again after an explicit Stop.
  impl_->process.reset();
}

std::string GuideSite::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::string GuideSite::Fetch(const std::string& pathAndQuery) const {
  auto client = MakeSystemHttpClientFactory()->Make(HttpClientOptions{});
  std::string path = pathAndQuery;
  // BaseUrl ends in a slash, so "/_stats" is cut to "_stats" to avoid a double one.
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  return client->Get(BaseUrl() + path);
}

}  // namespace testsite
