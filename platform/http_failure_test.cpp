/*
 * Feeds fixed values to three plain functions and compares what comes back: the failure kind
 * chosen for an HTTP status, the sentence that explains a failure to the user, and the host cut
 * out of a URL. Most of the sentences are compared as a whole, so a change of wording has to be
 * made here as well.
 */
#include <gtest/gtest.h>

#include "platform/http_client.h"

namespace platform {
namespace {

TEST(HttpFailure, StatusesNoRepeatChanges) {
  struct Case { long status; HttpFailure want; } cases[] = {
      {401, HttpFailure::kAccessRefused}, {403, HttpFailure::kAccessRefused}, {407, HttpFailure::kProxyLoginRefused},
      {404, HttpFailure::kOther},         {500, HttpFailure::kOther},         {503, HttpFailure::kOther},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureOfStatus(c.status), c.want) << c.status;
}

// The password is set so that a sentence which printed it would no longer match.
TEST(HttpFailure, TheCauseNamesWhatRefusedAndNeverThePassword) {
  HttpClientOptions o;
  o.proxyHost = "proxy.lan";
  o.proxyPort = 3128;
  o.proxyBasicAuth = true;
  o.proxyUsername = "jan";
  o.proxyPassword = "Geheim77";
  // Status 0 goes with failures that come before any HTTP answer, and their sentences name no
  // status. kOther gives an empty cause even with status 500.
  struct Case { HttpFailure failure; long status; const char* want; } cases[] = {
      {HttpFailure::kProxyLoginRefused, 407, "the proxy refused user name or password (HTTP status 407)"},
      {HttpFailure::kAccessRefused, 403, "the site tvguide.example refused access (HTTP status 403)"},
      {HttpFailure::kHostNotFound, 0, "host tvguide.example not found"},
      {HttpFailure::kProxyHostNotFound, 0, "proxy host proxy.lan not found"},
      {HttpFailure::kProxyRefused, 0, "the proxy proxy.lan:3128 refused the connection"},
      {HttpFailure::kOther, 500, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureCause(c.failure, c.status, "tvguide.example", o), c.want);
  // Without a configured login, the same 407 has to tell the user which settings to fill in.
  o.proxyBasicAuth = false;
  EXPECT_NE(FailureCause(HttpFailure::kProxyLoginRefused, 407, "x", o).find("set ProxyUsername and ProxyPassword"),
            std::string::npos);
  EXPECT_EQ(FailureCause(HttpFailure::kCertificate, 0, "gids.test", o, "SSL certificate problem: self-signed certificate"),
            "the certificate of gids.test cannot be checked (SSL certificate problem: self-signed certificate)");
}

TEST(HttpFailure, HostOfAnAddress) {
  EXPECT_EQ(HostOfUrl("http://www.tvguide.example/zoeken/?a=b"), "www.tvguide.example");
  EXPECT_EQ(HostOfUrl("http://127.0.0.1:8080/x"), "127.0.0.1");
  EXPECT_EQ(HostOfUrl("https://user@gids.test"), "gids.test");
  // An IPv6 address keeps its brackets, and the colons inside them must not be taken for the start
  // of the port.
  EXPECT_EQ(HostOfUrl("http://[::1]:80/"), "[::1]");
}

}  // namespace
}  // namespace platform
