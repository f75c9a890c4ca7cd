#include "copier/cli/messages.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/fakes/console.h"

namespace copier {
namespace {

// The switches a text names: "/A", "/B:Size", "/D:Days", "/?" and the like.
std::set<std::string> MessageSwitches(const std::string& text) {
  static const std::regex kSwitch(R"(/(\?|[A-Z]+(:[A-Za-z]+)?))");
  std::set<std::string> found;
  for (std::sregex_iterator it(text.begin(), text.end(), kSwitch), end; it != end; ++it) found.insert(it->str());
  return found;
}

// The usage line and the help text describe one command line: every switch of the usage line
// has its paragraph in the help, and the help explains no switch the usage line leaves out.
TEST(Messages, UsageLineAndHelpNameTheSameSwitches) {
  std::set<std::string> explained;
  for (const std::string& line : HelpLines()) {
    if (line.rfind('/', 0) == 0) {
      const std::set<std::string> first = MessageSwitches(line.substr(0, line.find(' ')));
      explained.insert(first.begin(), first.end());
    }
  }
  const std::set<std::string> usage = MessageSwitches(std::string(kUsageLine));
  EXPECT_EQ(usage, explained);
  EXPECT_EQ(usage.size(), 12u);  // /A /B:Size /D /D:Days /N /S /S:Idle /T /R /Q /L /?
}

TEST(Messages, CauseLineCarriesThePrefixAndShownPath) {
  struct Case {
    std::string path;
    std::string why;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"", "boom", {"boxferry: boom"}},
      {"/out/a.rec", "Permission denied", {"boxferry: /out/a.rec: Permission denied"}},
      {"/in/a\x1b.rec", "read", {"boxferry: /in/a\\x1B.rec: read"}},
      {"", "", {}},  // no cause, no line
  };
  for (const Case& c : cases) {
    platform::FakeConsole errors;
    if (c.path.empty()) {
      PrintCause(&errors, c.why);
    } else {
      PrintCause(&errors, c.path, c.why);
    }
    EXPECT_EQ(errors.Lines(), c.want) << c.path << " " << c.why;
  }
  // Without an error stream nothing is written, and nothing fails.
  PrintCause(nullptr, "nobody listens");
  ExplainSyntaxError(nullptr, "/X");
}

}  // namespace
}  // namespace copier
