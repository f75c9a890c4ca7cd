// The HTTP client on Linux: one libcurl easy handle per client.
#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/http_client.h"

namespace platform {
namespace {

// libcurl wants one global initialisation before any handle exists; a function-local static is
// initialised exactly once, also when the first clients are made on several threads.
void EnsureCurlInitialised() {
  struct GlobalInit {
    GlobalInit() {
      if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw HttpError("libcurl could not be initialised");
    }
    ~GlobalInit() { curl_global_cleanup(); }
  };
  static GlobalInit init;
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// True when the address names a port of its own; the client's server port applies otherwise.
// Only plain http addresses take the server port: an https address keeps its own default.
bool TakesServerPort(const std::string& url) {
  CURLU* parts = curl_url();
  if (parts == nullptr) return false;
  bool takes = false;
  if (curl_url_set(parts, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* port = nullptr;
    char* scheme = nullptr;
    const bool hasPort = curl_url_get(parts, CURLUPART_PORT, &port, 0) == CURLUE_OK;
    if (curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK) {
      takes = !hasPort && std::string(scheme) == "http";
    }
    curl_free(port);
    curl_free(scheme);
  }
  curl_url_cleanup(parts);
  return takes;
}

class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(const HttpClientOptions& options) : options_(options) {
    EnsureCurlInitialised();
    handle_ = curl_easy_init();
    if (handle_ == nullptr) throw HttpError("libcurl could not make a connection handle");
    // An empty cookie file switches the cookie engine on without reading or writing a jar, so
    // the cookies the site sets live exactly as long as this handle.
    curl_easy_setopt(handle_, CURLOPT_COOKIEFILE, "");
  }
  ~CurlHttpClient() override { curl_easy_cleanup(handle_); }
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  std::string Get(const std::string& url) override {
    Transfer transfer;
    transfer.readTimeout = std::chrono::milliseconds(options_.readTimeoutMs);
    transfer.lastReceived = std::chrono::steady_clock::now();
    transfer.totalTimeout = std::chrono::milliseconds(options_.totalTimeoutMs);
    transfer.started = transfer.lastReceived;
    transfer.maxBody = options_.maxBodyBytes;
    transfer.stopRequested = options_.stopRequested ? &options_.stopRequested : nullptr;

    Slist headers(nullptr);
    if (!options_.accept.empty()) headers.reset(Append(headers.release(), "Accept: " + options_.accept));
    if (!options_.contentType.empty()) {
      headers.reset(Append(headers.release(), "Content-Type: " + options_.contentType));
    }
    // libcurl would announce "Expect" and "Accept-Encoding" only for uploads and on request;
    // nothing else is added to the request.

    CURL* h = handle_;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, options_.userAgent.empty() ? nullptr : options_.userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, transfer.error);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &CurlHttpClient::OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &CurlHttpClient::OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    // The progress callback watches the time-outs and the stop of every request.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlHttpClient::OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_PORT, TakesServerPort(url) ? static_cast<long>(options_.serverPort) : 0L);
    SetProxy();
    SetTrustedCertificates();

    const CURLcode code = curl_easy_perform(h);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);

    if (transfer.stopped) throw HttpError(Clean("GET " + url + " failed: stopped"));
    if (transfer.timedOut) {
      throw HttpError(Clean("GET " + url + " failed: nothing received for " +
                            std::to_string(options_.readTimeoutMs) + " ms"));
    }
    if (transfer.totalTimedOut) {
      throw HttpError(Clean("GET " + url + " failed: not complete after " + std::to_string(options_.totalTimeoutMs) +
                            " ms"));
    }
    if (transfer.tooLarge) {
      throw HttpError(Clean("GET " + url + " failed: the body is longer than " + std::to_string(transfer.maxBody) +
                            " bytes"));
    }
    if (transfer.outOfMemory) throw HttpError(Clean("GET " + url + " failed: out of memory for the body"));
    if (code != CURLE_OK) {
      std::string detail = transfer.error[0] != '\0' ? transfer.error : curl_easy_strerror(code);
      long connectStatus = 0;  // the proxy's answer to a tunnel request
      curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
      const HttpFailure failure = connectStatus == 407 ? HttpFailure::kProxyLoginRefused : FailureOfCode(code);
      std::string cause = FailureCause(failure, connectStatus, HostOfUrl(url), options_, detail);
      if (failure == HttpFailure::kCertificate) {
        cause += "; name the certificates to trust with SSL_CERT_FILE, SSL_CERT_DIR or the setting CaCertificateFile";
      }
      throw HttpError(Clean("GET " + url + " failed: " + detail), failure, Clean(cause));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
      const HttpFailure failure = FailureOfStatus(status);
      throw HttpError(Clean("GET " + url + " failed: HTTP status " + std::to_string(status)), failure,
                      FailureCause(failure, status, HostOfUrl(url), options_));
    }
    const char* contentType = nullptr;
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &contentType);
    contentType_ = contentType != nullptr ? contentType : "";
    return std::move(transfer.body);
  }

  std::string ContentType() const override { return contentType_; }

 private:
  struct Transfer {
    std::string body;
    char error[CURL_ERROR_SIZE] = {};
    std::chrono::milliseconds readTimeout{0};
    std::chrono::steady_clock::time_point lastReceived;
    curl_off_t lastCount = 0;
    bool timedOut = false;
    std::chrono::milliseconds totalTimeout{0};
    std::chrono::steady_clock::time_point started;
    bool totalTimedOut = false;
    size_t maxBody = kMaxBodyBytes;
    bool tooLarge = false;
    bool outOfMemory = false;
    const std::function<bool()>* stopRequested = nullptr;
    bool stopped = false;
  };

  static curl_slist* Append(curl_slist* list, const std::string& header) {
    curl_slist* appended = curl_slist_append(list, header.c_str());
    if (appended == nullptr) {
      curl_slist_free_all(list);
      throw HttpError("out of memory building the request headers");
    }
    return appended;
  }

  // Called from libcurl's C frames: nothing may be thrown here. A body over the cap or out
  // of memory ends the transfer by returning less than was given.
  static size_t OnBody(char* data, size_t size, size_t count, void* user) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (n > transfer->maxBody - transfer->body.size()) {
      transfer->tooLarge = true;
      return 0;
    }
    try {
      transfer->body.append(data, n);
    } catch (...) {
      transfer->outOfMemory = true;
      return 0;
    }
    transfer->lastReceived = std::chrono::steady_clock::now();
    return n;
  }

  static size_t OnHeader(char*, size_t size, size_t count, void* user) noexcept {
    static_cast<Transfer*>(user)->lastReceived = std::chrono::steady_clock::now();
    return size * count;
  }

  // The stop, the read time-out and the overall limit: libcurl calls this often while data
  // flows and about once a second while the connection is silent. A stop, a silence longer
  // than the read time-out or a request longer than the overall limit ends the transfer.
  static int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t) noexcept {
    auto* transfer = static_cast<Transfer*>(user);
    try {
      if (transfer->stopRequested != nullptr && (*transfer->stopRequested)()) {
        transfer->stopped = true;
        return 1;
      }
    } catch (...) {
      transfer->stopped = true;
      return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    if (downloaded != transfer->lastCount) {
      transfer->lastCount = downloaded;
      transfer->lastReceived = now;
    }
    if (transfer->readTimeout.count() > 0 && now - transfer->lastReceived >= transfer->readTimeout) {
      transfer->timedOut = true;
      return 1;
    }
    if (transfer->totalTimeout.count() > 0 && now - transfer->started >= transfer->totalTimeout) {
      transfer->totalTimedOut = true;
      return 1;
    }
    return 0;
  }

  // Failures of the connection no repeat changes. With a proxy, the only connection made is
  // the one to the proxy.
  HttpFailure FailureOfCode(CURLcode code) const {
    const bool proxied = !options_.proxyHost.empty();
    if (code == CURLE_COULDNT_RESOLVE_HOST) return HttpFailure::kHostNotFound;
    if (code == CURLE_COULDNT_RESOLVE_PROXY) return HttpFailure::kProxyHostNotFound;
    if (code == CURLE_COULDNT_CONNECT && proxied) return HttpFailure::kProxyRefused;
    if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE) return HttpFailure::kCertificate;
    return HttpFailure::kOther;
  }

  // The certificates to trust: the client's file, else the usual variables of TLS programs
  // (curl's own, then OpenSSL's); libcurl's built-in default when none is set.
  void SetTrustedCertificates() {
    CURL* h = handle_;
    std::string file = options_.caFile;
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
      const char* value = std::getenv(name);
      if (file.empty() && value != nullptr) file = value;
    }
    if (!file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, file.c_str());
    const char* folder = std::getenv("SSL_CERT_DIR");
    if (folder != nullptr && *folder != '\0') curl_easy_setopt(h, CURLOPT_CAPATH, folder);
  }

  void SetProxy() {
    CURL* h = handle_;
    // An empty proxy switches off any proxy from the environment: only the settings count.
    curl_easy_setopt(h, CURLOPT_PROXY, options_.proxyHost.c_str());
    curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(options_.proxyPort));
    if (!options_.proxyHost.empty() && options_.proxyBasicAuth) {
      // Credentials go in their own options, never inside a proxy address that could end up
      // in a message.
      curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, options_.proxyUsername.c_str());
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, options_.proxyPassword.c_str());
    } else {
      curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, nullptr);
      curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, nullptr);
    }
  }

  // Error texts go to the run log; the proxy password never does.
  std::string Clean(std::string text) const { return MaskSecret(std::move(text), options_.proxyPassword); }

  HttpClientOptions options_;
  CURL* handle_ = nullptr;
  std::string contentType_;
};

class CurlHttpClientFactory : public HttpClientFactory {
 public:
  std::unique_ptr<HttpClient> Make(const HttpClientOptions& options) override {
    return std::make_unique<CurlHttpClient>(options);
  }
};

}  // namespace

std::unique_ptr<HttpClientFactory> MakeSystemHttpClientFactory() {
  return std::make_unique<CurlHttpClientFactory>();
}

}  // namespace platform
