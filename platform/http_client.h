// HTTP GET. One client lives for one series of requests (a listing page); it keeps the cookies the
// site sets for its own life only. A request fails on any transport error and on any status
// outside 200..299; redirects are not followed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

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
  // The certificates an https site may be signed by (a PEM file). Empty: on Linux the file of
  // $CURL_CA_BUNDLE or $SSL_CERT_FILE, else the system's; $SSL_CERT_DIR adds a folder of them.
  // Windows trusts its own certificate store.
  std::string caFile;
  // Asked while a request runs (at least about once a second); true ends it at once as failed.
  std::function<bool()> stopRequested;
  // The request's User-Agent, Accept and Content-Type headers, as the program names them; an
  // empty one is not sent (the system may then send its own Accept).
  std::string userAgent;
  std::string accept;
  std::string contentType;
};

// What kind of failure a request met. Those other than kOther are answers no repeat of the
// request changes: a run gives up on them instead of trying again for hours.
enum class HttpFailure {
  kOther,
  kAccessRefused,       // the site answered 401 or 403
  kProxyLoginRefused,   // the proxy answered 407
  kHostNotFound,        // the site's host name does not resolve
  kProxyHostNotFound,   // the proxy's host name does not resolve
  kProxyRefused,        // the proxy refused the connection
  kCertificate,         // the site's certificate is not trusted, or the trusted ones cannot be read
};

class HttpError : public std::runtime_error {
 public:
  explicit HttpError(const std::string& what, HttpFailure failure = HttpFailure::kOther, std::string cause = {})
      : std::runtime_error(what), failure_(failure), cause_(std::move(cause)) {}
  HttpFailure Failure() const { return failure_; }
  // For a failure no repeat changes: the cause in a person's words ("the proxy refused user
  // name or password"); empty otherwise.
  const std::string& Cause() const { return cause_; }

 private:
  HttpFailure failure_;
  std::string cause_;
};

// The failure an HTTP status stands for (401, 403, 407; everything else is kOther).
HttpFailure FailureOfStatus(long status);

// The words for a failure no repeat changes. host: the site's host; the proxy as the client
// options name it; detail: the HTTP library's own words (for a certificate).
std::string FailureCause(HttpFailure failure, long status, const std::string& host, const HttpClientOptions& options,
                         const std::string& detail = {});

// The host name of an address ("tvguide.example" of "http://tvguide.example:8080/x").
std::string HostOfUrl(const std::string& url);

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
