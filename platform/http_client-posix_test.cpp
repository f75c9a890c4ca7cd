/*
 * Exercises the libcurl client against a sample site that the tests start themselves, checking
 * what a caller can observe: body bytes, error texts, time limits, headers, cookies and proxy use.
 * The parameterised tests reach a client through HttpSide, so one set of expectations runs on both
 * the system's client and the fake. The remaining tests use the system's client alone, mostly
 * through Get and ErrorOf, and steer the site by special paths or start-up options. Tests share no
 * site or client, so they can run in any order.
 */
#include "platform/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "platform/fakes/http_client.h"
#include "testsite/guide_site.h"

namespace platform {
namespace {

using testsite::GuideSite;
using ::testing::HasSubstr;
using ::testing::Not;

// Has no leading slash because it is appended to BaseUrl(), which already ends in one.
const char kListingQuery[] =
    "zoeken/?trefwoord=Titel+of+trefwoord&interval=0&timeslot=0&station=NED1&periode=7&genre&order=0";

// Makes a fresh client per call, so no cookie or connection carries over from one call to the
// next. The temporary client lives until the full expression ends, after the body has been
// returned.
std::string Get(const std::string& url, const HttpClientOptions& options = {}) {
  return MakeSystemHttpClientFactory()->Make(options)->Get(url);
}

// The text of the HttpError a request throws; fails the test when it does not throw.
std::string ErrorOf(const std::string& url, const HttpClientOptions& options = {}) {
  try {
    Get(url, options);
  } catch (const HttpError& e) {
    return e.what();
  }
  // ADD_FAILURE records the failure but does not leave the function, so a value must still be
  // returned. Callers that only check for a non-empty text rely on it being "".
  ADD_FAILURE() << "no HttpError for " << url;
  return "";
}

// One side of the client's contract: a factory, and the address of a page of the sample site
// (on the fake, answered with the body and Content-Type the site serves).
class HttpSide {
 public:
  virtual ~HttpSide() = default;
  virtual HttpClientFactory& Factory() = 0;
  virtual std::string Serve(const std::string& page, const std::string& body, const std::string& type) = 0;
  // An address whose connection is refused (on the system's side the site ends).
  virtual std::string Refused() = 0;
};

class SiteSide : public HttpSide {
 public:
  HttpClientFactory& Factory() override { return *factory_; }
  // The body and type are ignored here: the site serves its own. A contract test must therefore
  // pass exactly what the site answers for that page, or the two sides are held to different
  // expectations.
  std::string Serve(const std::string& page, const std::string&, const std::string&) override {
    return site_.BaseUrl() + page;
  }
  std::string Refused() override {
    // The address is taken while the site runs; after Stop() nothing this side served can be
    // fetched any more, so a test calls Refused() last.
    const std::string url = site_.BaseUrl() + "_echo";
    site_.Stop();
    return url;
  }

 private:
  std::unique_ptr<HttpClientFactory> factory_ = MakeSystemHttpClientFactory();
  GuideSite site_;
};

class FakeHttpSide : public HttpSide {
 public:
  HttpClientFactory& Factory() override { return factory_; }
  std::string Serve(const std::string& page, const std::string& body, const std::string& type) override {
    factory_.Answer("http://fake.example/" + page, body, type);
    return "http://fake.example/" + page;
  }
  // No answer is registered for this address; the contract expects the fake to fail it as a
  // refused connection would.
  std::string Refused() override { return "http://fake.example/_echo"; }

 private:
  FakeHttpClientFactory factory_;
};

struct HttpSideMaker {
  const char* name;
  // A plain function pointer, which the capture-free lambdas below convert to. Storing a maker
  // instead of a side gives each test its own site or fake.
  std::unique_ptr<HttpSide> (*make)();
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HttpSideMaker.
void PrintTo(const HttpSideMaker& side, std::ostream* out) { *out << side.name; }

// The same contract for the system's client against the sample site and for the fake, so the
// fake the grabber's tests use cannot drift from the real client.
class HttpClientContract : public ::testing::TestWithParam<HttpSideMaker> {
 protected:
  std::unique_ptr<HttpSide> side_ = GetParam().make();
};

TEST_P(HttpClientContract, BodyBytesArriveUnchanged) {
  std::string want;
  // Starts with a zero byte, so a client that treated the body as a C string would return nothing.
  // The counter is an int because a char could not reach 256. With the 16 bytes added below, the
  // body is 272 bytes long.
  for (int b = 0; b < 256; ++b) want.push_back(static_cast<char>(b));
  want += "Caf\xE9 \xD6lmann \x92s\r\n";
  const std::string url = side_->Serve("_bytes", want, "application/octet-stream");
  EXPECT_EQ(side_->Factory().Make({})->Get(url), want);
  EXPECT_EQ(side_->Factory().Make({})->Get(side_->Serve("_empty", "", "text/plain")), "");
}

TEST_P(HttpClientContract, ContentTypeOfTheLastResponseIsKept) {
  const std::string listing = side_->Serve(kListingQuery, "<html></html>", "text/html; charset=windows-1252");
  const std::string today = side_->Serve("_today", "20080314", "text/plain");
  // One client makes both requests, since the content type is kept per client: empty before the
  // first response, then replaced by the second.
  auto client = side_->Factory().Make({});
  EXPECT_EQ(client->ContentType(), "");
  client->Get(listing);
  EXPECT_EQ(client->ContentType(), "text/html; charset=windows-1252");
  client->Get(today);
  EXPECT_EQ(client->ContentType(), "text/plain");
}

TEST_P(HttpClientContract, RefusedConnectionThrowsNamingTheAddress) {
  const std::string url = side_->Refused();
  try {
    side_->Factory().Make({})->Get(url);
    ADD_FAILURE() << "no HttpError for " << url;
  } catch (const HttpError& e) {
    EXPECT_THAT(e.what(), HasSubstr(url));
    // Without a proxy a failed connect maps to kOther; kProxyRefused is given only when a proxy
    // host is set.
    EXPECT_EQ(e.Failure(), HttpFailure::kOther);
  }
}

// The name function supplies the last part of each test name, so the names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    RealAndFake, HttpClientContract,
    ::testing::Values(HttpSideMaker{"Site", [] { return std::unique_ptr<HttpSide>(new SiteSide); }},
                      HttpSideMaker{"Fake", [] { return std::unique_ptr<HttpSide>(new FakeHttpSide); }}),
    [](const ::testing::TestParamInfo<HttpSideMaker>& param) { return param.param.name; });

TEST(HttpClient, GuidePageKeepsWindows1252Bytes) {
  // The fixed day makes the heading independent of the date the test runs on.
  GuideSite site({"--today", "2008-01-05"});
  const std::string page = Get(site.BaseUrl() + kListingQuery);
  EXPECT_THAT(page, HasSubstr("<h4>zaterdag 05 januari 2008</h4>"));
  EXPECT_EQ(page, Get(site.BaseUrl() + kListingQuery)) << "the site serves the same bytes twice";
  // Titles hold accented letters as single bytes; nothing was turned into UTF-8 on the way.
  EXPECT_NE(page.find_first_of("\xE9\xEB\xFC\xEF\xF3\xE0\xE7\x92"), std::string::npos);
  // 0xC3 is the UTF-8 lead byte of the letters from U+00C0 to U+00FF: a converted 0xE9 would
  // arrive as 0xC3 0xA9.
  EXPECT_EQ(page.find("\xC3"), std::string::npos);
}

TEST(HttpClient, StatusOutsideSuccessThrowsNamingTheStatus) {
  GuideSite site;
  // These come as complete responses, so libcurl reports success and the client's own check for
  // 200 to 299 has to reject them.
  for (const char* code : {"404", "500", "503", "301", "407"}) {
    EXPECT_THAT(ErrorOf(site.BaseUrl() + "_status?code=" + code), HasSubstr(std::string("status ") + code))
        << code;
  }
  EXPECT_THAT(ErrorOf(site.BaseUrl() + "no/such/page"), HasSubstr("status 404"));
}

TEST(HttpClient, RedirectIsNotFollowed) {
  GuideSite site;
  EXPECT_THAT(ErrorOf(site.BaseUrl() + "_redirect"), HasSubstr("status 302"));
}

TEST(HttpClient, TruncatedBodyThrows) {
  GuideSite site;
  // The wording is libcurl's own, so only the presence of an error is checked: a partial page must
  // not be returned as a whole one.
  EXPECT_FALSE(ErrorOf(site.BaseUrl() + "_truncate").empty());
}

TEST(HttpClient, SilenceLongerThanReadTimeoutThrowsInBoundedTime) {
  GuideSite site;
  HttpClientOptions options;
  options.readTimeoutMs = 300;
  for (const char* phase : {"nothing", "headers", "body"}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THAT(ErrorOf(site.BaseUrl() + "_stall?phase=" + phase, options), HasSubstr("300 ms")) << phase;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(300)) << phase;
    // The upper bound is far above 300 ms because libcurl calls the progress callback only about
    // once a second on a silent connection, so the time-out can be noticed late.
    EXPECT_LT(took, std::chrono::seconds(5)) << phase;
  }
}

TEST(HttpClient, ABodyOverTheCapEndsTheTransferAsFailed) {
  GuideSite site;
  // The default cap is 16 * 1024 * 1024 = 16777216 bytes, below the 20 MiB asked for; 4096 is
  // likewise below 1 MiB.
  struct Case { size_t cap; const char* mib; std::string words; } cases[] = {
      {kMaxBodyBytes, "20", "longer than 16777216 bytes"},  // the default cap
      {4096, "1", "longer than 4096 bytes"},
  };
  for (const auto& c : cases) {
    HttpClientOptions options;
    options.maxBodyBytes = c.cap;
    // Keeps a hang from blocking the test; its message has other words, so it cannot pass for the
    // cap.
    options.readTimeoutMs = 10000;
    EXPECT_THAT(ErrorOf(site.BaseUrl() + "_endless?mib=" + c.mib, options), HasSubstr(c.words));
  }
  HttpClientOptions exact;
  // The cap is inclusive: a chunk is refused only when it exceeds the room left. With 200 of 272
  // bytes stored, a last chunk of 72 fits and one of 73 would not.
  exact.maxBodyBytes = 256 + 16;  // the whole body of _bytes fits exactly
  EXPECT_EQ(Get(site.BaseUrl() + "_bytes", exact).size(), 256u + 16u);
}

TEST(HttpClient, ADrippingBodyEndsAtTheOverallLimit) {
  GuideSite site;
  HttpClientOptions options;
  options.readTimeoutMs = 1000;  // one byte every 200 ms never trips it
  // The full body would take about 200 * 200 ms = 40 s, and each byte renews the read time-out, so
  // only this limit can end it within the 6 s allowed below.
  options.totalTimeoutMs = 1500;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THAT(ErrorOf(site.BaseUrl() + "_drip?interval_ms=200&bytes=200", options), HasSubstr("not complete after 1500 ms"));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(1500));
  EXPECT_LT(took, std::chrono::seconds(6));
}

TEST(HttpClient, AStopEndsARequestInProgress) {
  GuideSite site;
  for (const char* phase : {"nothing", "body"}) {
    HttpClientOptions options;  // no time-out at all: only the stop can end the wait
    const auto start = std::chrono::steady_clock::now();
    int asked = 0;
    // Capturing by reference is sound because libcurl calls back on the requesting thread, inside
    // Get, while these locals exist; for the same reason the counter needs no lock.
    options.stopRequested = [&] {
      ++asked;
      return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300);
    };
    EXPECT_THAT(ErrorOf(site.BaseUrl() + "_stall?phase=" + phase, options), HasSubstr("stopped")) << phase;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << phase;
    EXPECT_GT(asked, 0);
  }
}

TEST(HttpClient, RequestCarriesTheConfiguredHeaders) {
  GuideSite site;
  // Without headers named, the request names no agent and no content type.
  const std::string defaults = Get(site.BaseUrl() + "_echo");
  // _echo answers with the request as text, which makes absent headers checkable. Accept is not
  // among them, as libcurl sends one by default.
  EXPECT_THAT(defaults, HasSubstr("GET /_echo HTTP/1.1\n"));
  EXPECT_THAT(defaults, Not(HasSubstr("User-Agent")));
  EXPECT_THAT(defaults, Not(HasSubstr("Content-Type")));
  EXPECT_THAT(defaults, Not(HasSubstr("Proxy-Authorization")));

  HttpClientOptions options;
  options.userAgent = "Test/1";
  options.accept = "text/plain";
  options.contentType = "text/xml";
  const std::string custom = Get(site.BaseUrl() + "_echo", options);
  EXPECT_THAT(custom, HasSubstr("User-Agent: Test/1\n"));
  EXPECT_THAT(custom, HasSubstr("Accept: text/plain\n"));
  EXPECT_THAT(custom, HasSubstr("Content-Type: text/xml\n"));
}

TEST(HttpClient, CookiesLiveWithTheClientOnly) {
  GuideSite site;
  auto factory = MakeSystemHttpClientFactory();
  auto first = factory->Make({});
  first->Get(site.BaseUrl() + "_cookie/set?sessie=abc123");
  EXPECT_EQ(first->Get(site.BaseUrl() + "_cookie/get"), "sessie=abc123");
  // Made while the first client is still alive, to show that handles do not share cookies; the
  // client made after the reset shows that none were left behind for later ones.
  auto second = factory->Make({});
  EXPECT_EQ(second->Get(site.BaseUrl() + "_cookie/get"), "");
  first.reset();
  EXPECT_EQ(factory->Make({})->Get(site.BaseUrl() + "_cookie/get"), "");
}

TEST(HttpClient, ServerPortAppliesOnlyWhenTheAddressNamesNone) {
  GuideSite site;
  HttpClientOptions options;
  options.serverPort = site.Port();
  EXPECT_THAT(Get("http://127.0.0.1/_echo", options), HasSubstr("GET /_echo HTTP/1.1"));
  options.serverPort = 1;  // nothing listens there; the port in the address wins
  EXPECT_THAT(Get(site.BaseUrl() + "_echo", options), HasSubstr("GET /_echo HTTP/1.1"));
  // The counterpart of the line above: without a port in the address, port 1 is really used and
  // the request fails.
  EXPECT_FALSE(ErrorOf("http://127.0.0.1/_echo", options).empty());
}

TEST(HttpClient, ProxyFromTheEnvironmentIsIgnored) {
  GuideSite site;
  const char* old = getenv("http_proxy");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards the pointer is only
  // compared with null, to tell an unset variable from an empty one.
  const std::string saved = old != nullptr ? old : "";
  setenv("http_proxy", "http://127.0.0.1:1", 1);
  std::string body;
  // An exception must not leave the test here, or the changed variable would stay set for later
  // tests.
  EXPECT_NO_THROW(body = Get(site.BaseUrl() + "_echo"));
  if (old != nullptr) setenv("http_proxy", saved.c_str(), 1); else unsetenv("http_proxy");
  EXPECT_THAT(body, HasSubstr("GET /_echo"));
}

class ProxyTest : public ::testing::Test {
 protected:
  // The # would start a fragment if the password were written into a proxy address, so it also
  // checks that credentials travel separately.
  static constexpr const char* kPassword = "Ge#heim!42";
  GuideSite proxy_{{"--proxy-auth", std::string("kavrel:") + kPassword}};
  // The host name exists only for the proxy: a client that bypassed it would fail.
  std::string url_ = std::string("http://gids.kavrel.invalid/") + kListingQuery;

  HttpClientOptions Options(bool auth, const std::string& password) const {
    HttpClientOptions options;
    options.proxyHost = "127.0.0.1";
    options.proxyPort = proxy_.Port();
    options.proxyBasicAuth = auth;
    options.proxyUsername = "kavrel";
    options.proxyPassword = password;
    return options;
  }
};

TEST_F(ProxyTest, RightCredentialsFetchThePage) {
  EXPECT_THAT(Get(url_, Options(true, kPassword)), HasSubstr("Programma:"));
}

TEST_F(ProxyTest, MissingOrWrongCredentialsThrowWithoutThePassword) {
  const std::string withoutAuth = ErrorOf(url_, Options(false, kPassword));
  // A plain http request is not tunnelled, so the proxy's 407 arrives as an ordinary response
  // status.
  EXPECT_THAT(withoutAuth, HasSubstr("status 407"));
  EXPECT_THAT(withoutAuth, Not(HasSubstr(kPassword)));
  const std::string wrong = std::string(kPassword) + "x";
  const std::string withWrong = ErrorOf(url_, Options(true, wrong));
  EXPECT_THAT(withWrong, HasSubstr("status 407"));
  EXPECT_THAT(withWrong, Not(HasSubstr(wrong)));
}

TEST_F(ProxyTest, UnreachableProxyErrorLacksThePassword) {
  // Built before the stop, because Options() asks the proxy for its port.
  HttpClientOptions options = Options(true, kPassword);
  proxy_.Stop();
  const std::string error = ErrorOf(url_, options);
  // Guards the next check: an empty text would lack the password too.
  EXPECT_FALSE(error.empty());
  EXPECT_THAT(error, Not(HasSubstr(kPassword)));
}

TEST(GuideSiteModes, StatusAndFailFirstAnswerGuidePages) {
  GuideSite failing({"--status", "503"});
  EXPECT_THAT(ErrorOf(failing.BaseUrl() + kListingQuery), HasSubstr("status 503"));
  // The site keeps the count, not the client: each Get uses a new client, yet the second one
  // succeeds. The statistics then show 2, so the failed request is counted as well.
  GuideSite flaky({"--fail-first", "1"});
  EXPECT_THAT(ErrorOf(flaky.BaseUrl() + kListingQuery), HasSubstr("status 500"));
  EXPECT_THAT(Get(flaky.BaseUrl() + kListingQuery), HasSubstr("Zender:"));
  EXPECT_THAT(flaky.Fetch("/_stats"), HasSubstr("\"listing\": 2"));
}

TEST(GuideSiteModes, StalledAndTruncatedGuidePagesThrow) {
  HttpClientOptions options;
  // Short enough to keep the test quick, and the number reappears in the error text, which tells
  // this time-out from other failures.
  options.readTimeoutMs = 200;
  GuideSite stalled({"--stall"});
  EXPECT_THAT(ErrorOf(stalled.BaseUrl() + kListingQuery, options), HasSubstr("200 ms"));
  GuideSite truncated({"--truncate"});
  EXPECT_FALSE(ErrorOf(truncated.BaseUrl() + kListingQuery).empty());
}

}  // namespace
}  // namespace platform
