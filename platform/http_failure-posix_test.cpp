// The system's client sorts the failures no repeat changes from the others.
#include <gtest/gtest.h>

#include "platform/http_client.h"

namespace platform {
namespace {

HttpFailure FailureOf(const std::string& url, const HttpClientOptions& options, std::string& cause) {
  try {
    MakeSystemHttpClientFactory()->Make(options)->Get(url);
  } catch (const HttpError& e) {
    cause = e.Cause();
    return e.Failure();
  }
  ADD_FAILURE() << url << " did not fail";
  return HttpFailure::kOther;
}

TEST(SystemHttpFailure, AHostThatDoesNotResolveAndAProxyThatRefuses) {
  HttpClientOptions direct;
  direct.totalTimeoutMs = 20000;
  std::string cause;
  // ".invalid" never resolves.
  EXPECT_EQ(FailureOf("http://gids.invalid/", direct, cause), HttpFailure::kHostNotFound);
  EXPECT_EQ(cause, "host gids.invalid not found");

  HttpClientOptions proxied = direct;
  proxied.proxyHost = "127.0.0.1";
  proxied.proxyPort = 1;  // nothing listens there
  EXPECT_EQ(FailureOf("http://gids.invalid/", proxied, cause), HttpFailure::kProxyRefused);
  EXPECT_EQ(cause, "the proxy 127.0.0.1:1 refused the connection");

  // A refused connection to the site itself may be a site restarting: retried like any other
  // failure.
  EXPECT_EQ(FailureOf("http://127.0.0.1:1/", direct, cause), HttpFailure::kOther);
  EXPECT_EQ(cause, "");
}

}  // namespace
}  // namespace platform
