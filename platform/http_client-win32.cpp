// The HTTP client on Windows: one WinHTTP session per client, so the cookies the site sets
// live exactly as long as the client.
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "platform/http_client.h"
#include "platform/system_message-win32.h"

namespace platform {
namespace {

// Converts in two calls: the first, with no output buffer, returns the length in wide characters,
// the second fills a string of that size. The input length is passed explicitly, so no terminator
// is counted. Empty text returns early because MultiByteToWideChar treats a length of 0 as an
// error.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// Turns each 3 bytes into 24 bits and writes them as four 6-bit digits, high bits first: "a:b" is
// 61 3A 62 in hex, which splits into 24, 19, 41, 34 and gives "YTpi".
std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size rather than i < size - 2, which would wrap around for inputs shorter
  // than two bytes. The casts to uint8_t keep bytes from 0x80 up from being sign-extended into the
  // neighbouring bits.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                       static_cast<uint8_t>(bytes[i + 2]);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One byte left over: its 8 bits fill two digits, the second padded with four zero bits, so "a"
  // becomes "YQ==". Two left over fill three digits, so "a:" becomes "YTo=".
  if (i + 1 == bytes.size()) {
    const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Sole owner of a WinHTTP handle, closed on scope exit. Copying is deleted because two owners
// would close the same handle twice. The member h is open to change so that RequestWatch can take
// back ownership of a handle it has already closed.
struct InternetHandle {
  HINTERNET h = nullptr;
  InternetHandle() = default;
  explicit InternetHandle(HINTERNET handle) : h(handle) {}
  ~InternetHandle() {
    if (h != nullptr) WinHttpCloseHandle(h);
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
};

// Ends a request from beside it: a synchronous WinHTTP call cannot look at a stop or at the
// clock while it waits, so this thread closes the request handle when a stop is asked for or
// the overall limit has passed, which makes the waiting call fail at once.
class RequestWatch {
 public:
  enum class Reason { kNone, kStopped, kTotalTime };

  RequestWatch(InternetHandle& request, const HttpClientOptions& options)
      : request_(request), options_(options), start_(std::chrono::steady_clock::now()) {
    // Without a stop callback or an overall limit there is nothing to watch, so no thread is
    // started. The thread starts in the constructor body, when the mutex, flags and start time it
    // uses are already initialised.
    if (options_.stopRequested || options_.totalTimeoutMs > 0) thread_ = std::thread([this] { Watch(); });
  }
  ~RequestWatch() {
    {
      // The flag changes under the mutex so that the wake-up cannot slip in between the watch's
      // test of done_ and its wait. The lock must be released before the join, since the thread
      // needs it to leave its wait.
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // After the join no other thread touches reason_, so it is read without the lock. Clearing h
    // keeps the InternetHandle destructor from closing the handle a second time.
    if (reason_ != Reason::kNone) request_.h = nullptr;  // closed by the watch
  }
  RequestWatch(const RequestWatch&) = delete;
  RequestWatch& operator=(const RequestWatch&) = delete;

  Reason Fired() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reason_;
  }

 private:
  // Runs on the watch thread and holds the mutex except while waiting. It looks about every 100
  // ms, so a limit of 250 ms is noticed at roughly 300 ms; setting done_ ends the wait early. The
  // stop callback is therefore called on this thread, not on the one that called Get.
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
      Reason reason = Reason::kNone;
      try {
        if (options_.stopRequested && options_.stopRequested()) reason = Reason::kStopped;
      } catch (...) {
        reason = Reason::kStopped;
      }
      if (reason == Reason::kNone && options_.totalTimeoutMs > 0 &&
          std::chrono::steady_clock::now() - start_ >= std::chrono::milliseconds(options_.totalTimeoutMs)) {
        reason = Reason::kTotalTime;
      }
      if (reason != Reason::kNone) {
        // The reason is stored and the handle closed under one lock. When the closed handle makes
        // a call in Get fail, Fired() waits for that lock and so sees the reason, not kNone.
        reason_ = reason;
        WinHttpCloseHandle(request_.h);
        return;
      }
    }
  }

  // Held by reference, so the request handle and the options must outlive the watch. In Get the
  // watch is declared after the request and is therefore destroyed before it.
  InternetHandle& request_;
  const HttpClientOptions& options_;
  const std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  Reason reason_ = Reason::kNone;
  std::thread thread_;
};

// True when the authority part of the address names a port of its own.
bool NamesPort(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  std::string authority = url.substr(start, end - start);
  const size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  const size_t bracket = authority.rfind(']');
  const size_t colon = authority.rfind(':');
  return colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
}

// Keeps the number in the text either way: a code without a system text gives "error 5", one with
// a text gives the text followed by "(error 5)".
std::string SystemErrorText(DWORD code) {
  // WinHTTP's own codes have their texts in its module.
  const std::string message = win32::SystemMessageText(code, GetModuleHandleA("winhttp.dll"));
  return message.empty() ? "error " + std::to_string(code) : message + " (error " + std::to_string(code) + ")";
}

// Holds the session for its whole life, while each Get makes its own connection, request and watch
// as locals. These are released in reverse order on return or throw, so the watch thread has ended
// before the request and connection handles go.
class WinHttpClient : public HttpClient {
 public:
  explicit WinHttpClient(const HttpClientOptions& options) : options_(options) {
    const std::wstring agent = Wide(options_.userAgent);
    if (options_.proxyHost.empty()) {
      // Only the settings count: no proxy of the system or the environment.
      session_.h = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0);
    } else {
      std::string proxy = options_.proxyHost;
      if (options_.proxyPort != 0) proxy += ":" + std::to_string(options_.proxyPort);
      const std::wstring proxyName = Wide(proxy);
      session_.h = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxyName.c_str(),
                               WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (session_.h == nullptr) throw HttpError("the HTTP session could not be opened: " + SystemErrorText(GetLastError()));
    // Waiting for data is bounded by the read time-out only (0: no limit).
    const int receive = options_.readTimeoutMs > 0 ? options_.readTimeoutMs : 0;
    // The order is resolve, connect, send, receive, in milliseconds; 0 sets no limit for
    // resolving. A negative read time-out has been turned into 0 above.
    WinHttpSetTimeouts(session_.h, 0, 60000, 60000, receive);
  }

  std::string Get(const std::string& url) override {
    const std::wstring wideUrl = Wide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks WinHttpCrackUrl to point into wideUrl instead of
    // copying. The parts are not null-terminated there, so they are copied below by pointer and
    // length.
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) Fail(url, "the address is not valid");
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) path = L"/";
    // Plain http addresses without a port of their own go to the client's server port.
    INTERNET_PORT port = parts.nPort;
    if (!secure && !NamesPort(url)) port = static_cast<INTERNET_PORT>(options_.serverPort);

    InternetHandle connection(WinHttpConnect(session_.h, host.c_str(), port, 0));
    if (connection.h == nullptr) Fail(url, SystemErrorText(GetLastError()));
    InternetHandle request(WinHttpOpenRequest(connection.h, L"GET", path.c_str(), L"HTTP/1.1", WINHTTP_NO_REFERER,
                                              WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
    if (request.h == nullptr) Fail(url, SystemErrorText(GetLastError()));
    // Must be set before the request is sent. A 3xx answer then reaches the status check below and
    // fails like any other status outside 200..299.
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request.h, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof noRedirects);
    // The clock of the overall limit starts here, so it covers connecting, sending and reading the
    // whole body.
    RequestWatch watch(request, options_);
    // The cause of a failed call: the watch's when it ended the request.
    const auto failure = [&](DWORD error) -> std::string {
      switch (watch.Fired()) {
        case RequestWatch::Reason::kStopped: return "stopped";
        case RequestWatch::Reason::kTotalTime:
          return "not complete after " + std::to_string(options_.totalTimeoutMs) + " ms";
        case RequestWatch::Reason::kNone: break;
      }
      if (error == ERROR_WINHTTP_TIMEOUT) return "nothing received for " + std::to_string(options_.readTimeoutMs) + " ms";
      return SystemErrorText(error);
    };

    std::string headers;
    if (!options_.accept.empty()) headers += "Accept: " + options_.accept + "\r\n";
    if (!options_.contentType.empty()) headers += "Content-Type: " + options_.contentType + "\r\n";
    if (!options_.proxyHost.empty() && options_.proxyBasicAuth) {
      // Basic authentication towards the proxy only, sent with the first request so no
      // challenge round trip is needed; the credentials never appear in a message.
      headers += "Proxy-Authorization: Basic " + Base64(options_.proxyUsername + ":" + options_.proxyPassword) + "\r\n";
    }
    const std::wstring wideHeaders = Wide(headers);
    // The length of -1 tells WinHTTP that the header text is null-terminated.
    if (!headers.empty() && !WinHttpAddRequestHeaders(request.h, wideHeaders.c_str(), static_cast<DWORD>(-1),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      Fail(url, SystemErrorText(GetLastError()));
    }
    if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.h, nullptr)) {
      // Saved at once, because later calls may overwrite the thread's last error and it is needed
      // twice: for the text and for the kind of failure.
      const DWORD error = GetLastError();
      Fail(url, failure(error), FailureOfError(error));
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      Fail(url, failure(GetLastError()));
    }
    if (status < 200 || status > 299) Fail(url, "HTTP status " + std::to_string(status), FailureOfStatus(status), status);

    std::string body;
    std::vector<char> block(65536);
    for (;;) {
      DWORD got = 0;
      if (!WinHttpReadData(request.h, block.data(), static_cast<DWORD>(block.size()), &got)) {
        Fail(url, failure(GetLastError()));
      }
      if (got == 0) break;
      // body.size() never exceeds maxBodyBytes here, so the subtraction cannot wrap, as adding got
      // to the size might. With a limit of 100 and 90 bytes held, a block of 10 is accepted and
      // one of 11 fails.
      if (got > options_.maxBodyBytes - body.size()) {
        Fail(url, "the body is longer than " + std::to_string(options_.maxBodyBytes) + " bytes");
      }
      try {
        body.append(block.data(), got);
      } catch (const std::bad_alloc&) {
        Fail(url, "out of memory for the body");
      }
    }
    // The watch may fire after the last read has succeeded. Its reason is then set, so failure()
    // returns that text and does not look at the 0.
    if (watch.Fired() != RequestWatch::Reason::kNone) Fail(url, failure(0));
    contentType_ = ContentTypeOf(request.h);
    return body;
  }

  std::string ContentType() const override { return contentType_; }

 private:
  // Marked noreturn so that Get can use it as the end of a branch. Both the message and the cause
  // pass through Clean, as either may quote text containing the password.
  [[noreturn]] void Fail(const std::string& url, const std::string& detail, HttpFailure kind = HttpFailure::kOther,
                         long status = 0) const {
    throw HttpError(Clean("GET " + url + " failed: " + detail), kind,
                    Clean(FailureCause(kind, status, HostOfUrl(url), options_, detail)));
  }

  // Failures of the connection no repeat changes. With a proxy, the only connection made is
  // the one to the proxy.
  HttpFailure FailureOfError(DWORD error) const {
    const bool proxied = !options_.proxyHost.empty();
    if (error == ERROR_WINHTTP_NAME_NOT_RESOLVED) {
      return proxied ? HttpFailure::kProxyHostNotFound : HttpFailure::kHostNotFound;
    }
    // A refused connection without a proxy falls through to kOther, so it is not reported as a
    // failure that no repeat changes.
    if (error == ERROR_WINHTTP_CANNOT_CONNECT && proxied) return HttpFailure::kProxyRefused;
    if (error == ERROR_WINHTTP_SECURE_FAILURE) return HttpFailure::kCertificate;
    return HttpFailure::kOther;
  }

  // Error texts go to the run log; the proxy password never does.
  std::string Clean(std::string text) const { return MaskSecret(std::move(text), options_.proxyPassword); }

  // The response's Content-Type header (plain ASCII), empty when it has none.
  static std::string ContentTypeOf(HINTERNET request) {
    wchar_t value[512];
    // The size is in bytes both ways, and on success leaves out the terminator, hence the division
    // below. A header too long for the buffer makes the query fail and gives an empty result.
    DWORD size = sizeof value;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_TYPE, WINHTTP_HEADER_NAME_BY_INDEX, value, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      return std::string();
    }
    std::string text;
    for (DWORD i = 0; i < size / sizeof(wchar_t); ++i) text += value[i] < 0x80 ? static_cast<char>(value[i]) : '?';
    return text;
  }

  // A copy, so the caller's options need not outlive the client.
  HttpClientOptions options_;
  InternetHandle session_;
  // Set only when a Get succeeds; a failed one leaves the earlier value in place.
  std::string contentType_;
};

class WinHttpClientFactory : public HttpClientFactory {
 public:
  // Each call opens a new session, so clients share no cookies. An HttpError from the constructor
  // passes through to the caller.
  std::unique_ptr<HttpClient> Make(const HttpClientOptions& options) override {
    return std::make_unique<WinHttpClient>(options);
  }
};

}  // namespace

std::unique_ptr<HttpClientFactory> MakeSystemHttpClientFactory() { return std::make_unique<WinHttpClientFactory>(); }

}  // namespace platform
