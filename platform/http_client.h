// HTTP GET for the grabber. One client lives for one listing page; it keeps the cookies the
// site sets for its own life only. A request fails on any transport error and on any status
// outside 200..299; redirects are not followed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

// No page of a guide comes near this; a longer body ends the transfer as failed.
inline constexpr size_t kMaxBodyBytes = size_t{16} << 20;

struct HttpClientOptions {
  std::string proxyHost;      // empty: no proxy
  int proxyPort = 0;          // 0: the client's default proxy port
  bool proxyBasicAuth = false;
  std::string proxyUsername;  // used only with proxyBasicAuth
  std::string proxyPassword;  // used only with proxyBasicAuth; never logged or put in errors
  int serverPort = 80;        // port for addresses that name none
  int readTimeoutMs = 0;      // longest wait with nothing received; 0 means no limit
  int totalTimeoutMs = 0;     // longest time for the whole request, body included; 0: no limit
  size_t maxBodyBytes = kMaxBodyBytes;
  // Asked while a request runs (at least about once a second); true ends it at once as failed.
  std::function<bool()> stopRequested;
  // The request's User-Agent, Accept and Content-Type headers, as the program names them; an
  // empty one is not sent (the system may then send its own Accept).
  std::string userAgent;
  std::string accept;
  std::string contentType;
};

class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // The body as raw bytes. Throws HttpError on any failure.
  virtual std::string Get(const std::string& url) = 0;
  // The Content-Type header of the response the last Get returned (it names the page's
  // charset); empty when it had none.
  virtual std::string ContentType() const { return std::string(); }
};

class HttpClientFactory {
 public:
  virtual ~HttpClientFactory() = default;
  virtual std::unique_ptr<HttpClient> Make(const HttpClientOptions& options) = 0;
};

// The text with every occurrence of secret masked, for error texts that may quote what the
// client was given: the proxy password never reaches a log line or an error.
std::string MaskSecret(std::string text, const std::string& secret);

// The real client of this platform (libcurl on Linux, WinHTTP on Windows).
std::unique_ptr<HttpClientFactory> MakeSystemHttpClientFactory();

}  // namespace platform
