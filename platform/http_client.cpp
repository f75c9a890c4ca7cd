/*
 * Turns failures into words and keeps a secret out of them, without any shared state. A client
 * classifies a status with FailureOfStatus, takes the host from the address with HostOfUrl and
 * hands both to FailureCause, then passes the finished text through MaskSecret.
 */
#include "platform/http_client.h"

namespace platform {

std::string MaskSecret(std::string text, const std::string& secret) {
  // An empty secret would match at every position, and the loop would insert masks without end.
  if (secret.empty()) return text;
  // The search resumes behind the three characters just written, so a secret such as "*" is not
  // found again inside its own mask.
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
    text.replace(at, secret.size(), "***");
  }
  return text;
}

}  // namespace platform

namespace platform {

HttpFailure FailureOfStatus(long status) {
  if (status == 401 || status == 403) return HttpFailure::kAccessRefused;
  if (status == 407) return HttpFailure::kProxyLoginRefused;
  return HttpFailure::kOther;
}

std::string FailureCause(HttpFailure failure, long status, const std::string& host, const HttpClientOptions& options,
                         const std::string& detail) {
  const std::string proxy =
      options.proxyHost + (options.proxyPort != 0 ? ":" + std::to_string(options.proxyPort) : std::string());
  switch (failure) {
    // An empty cause marks a failure that may pass when the request is repeated.
    case HttpFailure::kOther: return {};
    case HttpFailure::kAccessRefused:
      return "the site " + host + " refused access (HTTP status " + std::to_string(status) + ")";
    case HttpFailure::kProxyLoginRefused:
      return options.proxyBasicAuth ? "the proxy refused user name or password (HTTP status 407)"
                                    : "the proxy asks for a user name and password (HTTP status 407); set "
                                      "ProxyUsername and ProxyPassword";
    case HttpFailure::kHostNotFound: return "host " + host + " not found";
    case HttpFailure::kProxyHostNotFound: return "proxy host " + options.proxyHost + " not found";
    case HttpFailure::kProxyRefused: return "the proxy " + proxy + " refused the connection";
    case HttpFailure::kCertificate:
      return "the certificate of " + host + " cannot be checked (" + detail + ")";
  }
  return {};
}

std::string HostOfUrl(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  std::string host = url.substr(start, end - start);
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host = host.substr(at + 1);
  // An IPv6 address keeps its brackets and its inner colons: "[::1]:8080" gives "[::1]". Without a
  // closing bracket, npos + 1 is 0 and the result is empty.
  if (!host.empty() && host[0] == '[') return host.substr(0, host.find(']') + 1);
  return host.substr(0, host.find(':'));
}

}  // namespace platform
