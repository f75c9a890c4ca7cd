#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/process.h"

namespace platform {
namespace {

// The home folder of a user id as /etc/passwd spells it (name:pw:uid:gid:gecos:home:shell).
std::string HomeInPasswdFile(uid_t uid) {
  std::ifstream passwd("/etc/passwd");
  std::string line;
  while (std::getline(passwd, line)) {
    std::istringstream fields(line);
    std::string field[7];
    for (auto& f : field) std::getline(fields, f, ':');
    if (field[2] == std::to_string(uid)) return field[5];
  }
  return {};
}

// Sets HOME for one test and puts the old value back.
class HomeVariable {
 public:
  HomeVariable() {
    if (const char* old = getenv("HOME")) old_ = old;
  }
  ~HomeVariable() {
    if (old_) {
      setenv("HOME", old_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }

 private:
  std::optional<std::string> old_;
};

TEST(UserHomeFolder, HomeWhenSetElseThePasswordDatabase) {
  const HomeVariable keep;
  ASSERT_EQ(setenv("HOME", "/srv/elsewhere", 1), 0);
  EXPECT_EQ(UserHomeFolder(), "/srv/elsewhere");

  const std::string listed = HomeInPasswdFile(getuid());
  if (listed.empty()) GTEST_SKIP() << "this user is not in /etc/passwd";
  ASSERT_EQ(unsetenv("HOME"), 0);
  EXPECT_EQ(UserHomeFolder(), listed);
  ASSERT_EQ(setenv("HOME", "", 1), 0);  // an empty HOME tells nothing either
  EXPECT_EQ(UserHomeFolder(), listed);
}

}  // namespace
}  // namespace platform
