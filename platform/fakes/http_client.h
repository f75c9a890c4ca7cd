// An HTTP client factory for tests: answers come from a table of address -> body (or a
// failure), every request and the options of every client are recorded.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/http_client.h"

namespace platform {

class FakeHttpClientFactory : public HttpClientFactory {
 public:
  // An address without an answer fails like a refused connection. type: the answer's
  // Content-Type header; without one, contentType below.
  void Answer(const std::string& url, const std::string& body, const std::string& type = {}) {
    bodies[url] = body;
    if (!type.empty()) contentTypes[url] = type;
  }
  // The Content-Type header of every answer that has none of its own (none by default).
  std::string contentType;
  // Called before each request; may change the answers or throw to fail the request.
  std::function<void(const std::string& url)> beforeRequest;

  std::unique_ptr<HttpClient> Make(const HttpClientOptions& options) override {
    clients.push_back(options);
    ++liveClients;
    return std::make_unique<Client>(*this);
  }

  int CountRequests(const std::string& part) const {
    int n = 0;
    for (const auto& r : requests) n += r.find(part) != std::string::npos ? 1 : 0;
    return n;
  }

  std::map<std::string, std::string> bodies;
  std::map<std::string, std::string> contentTypes;
  std::vector<std::string> requests;
  std::vector<HttpClientOptions> clients;
  int liveClients = 0;

 private:
  class Client : public HttpClient {
   public:
    explicit Client(FakeHttpClientFactory& owner) : owner_(owner) {}
    ~Client() override { --owner_.liveClients; }
    std::string Get(const std::string& url) override {
      owner_.requests.push_back(url);
      if (owner_.beforeRequest) owner_.beforeRequest(url);
      const auto it = owner_.bodies.find(url);
      if (it == owner_.bodies.end()) throw HttpError("connection refused: " + url);
      const auto type = owner_.contentTypes.find(url);
      contentType_ = type != owner_.contentTypes.end() ? type->second : owner_.contentType;
      return it->second;
    }
    // As the system's client: the header of the last answer, none before the first.
    std::string ContentType() const override { return contentType_; }

   private:
    FakeHttpClientFactory& owner_;
    std::string contentType_;
  };
};

}  // namespace platform
