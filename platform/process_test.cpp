/*
 * Checks the process queries against facts the test can learn another way: its own binary's name,
 * std::filesystem's working directory and a variable it sets and removes itself.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace platform {
namespace {

#ifdef _WIN32
// The C runtime of Windows spells these differently; an empty value removes the variable.
int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
int unsetenv(const char* name) { return _putenv_s(name, ""); }
#endif

TEST(ProgramPath, NamesThisTestBinary) {
  const std::string path = ProgramPath();
  ASSERT_FALSE(path.empty());
  // stem() drops an extension such as .exe, so one name serves both systems; the test must be
  // built into a binary called platform_test.
  EXPECT_EQ(std::filesystem::path(path).stem().string(), "platform_test");
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(CurrentDirectory, EqualsTheWorkingDirectoryWithoutTrailingSeparator) {
  const std::string dir = CurrentDirectory();
  EXPECT_EQ(std::filesystem::path(dir), std::filesystem::current_path());
  ASSERT_FALSE(dir.empty());
  if (dir != "/") {
    EXPECT_NE(dir.back(), '/');
  }
}

TEST(EnvironmentVariable, ReadsSetAndMissingVariables) {
  ASSERT_EQ(setenv("KB_PROCESS_TEST_VALUE", "1.5", 1), 0);
  EXPECT_EQ(EnvironmentVariable("KB_PROCESS_TEST_VALUE"), std::optional<std::string>("1.5"));
  // Removed, not emptied: a missing variable must give nullopt, which differs from an empty
  // string.
  ASSERT_EQ(unsetenv("KB_PROCESS_TEST_VALUE"), 0);
  EXPECT_EQ(EnvironmentVariable("KB_PROCESS_TEST_VALUE"), std::nullopt);
}

}  // namespace
}  // namespace platform
