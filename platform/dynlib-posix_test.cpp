// Loading shared libraries by name.
#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace platform {
namespace {

TEST(DynamicLibrary, LoadsASystemLibraryAndFindsItsSymbols) {
  // With no slash in the name, the program's folder is tried before the system's search path.
  auto lib = LoadDynamicLibrary("libm.so.6");
  ASSERT_NE(lib, nullptr);
  EXPECT_NE(lib->Symbol("cos"), nullptr);
  EXPECT_EQ(lib->Symbol("no_such_symbol_here"), nullptr);
}

TEST(DynamicLibrary, MissingLibraryGivesNothing) {
  // Three routes to nullptr: a bare name tried in both places, a path tried only where it points,
  // and an empty name refused before the loader is asked.
  EXPECT_EQ(LoadDynamicLibrary("libdoes-not-exist.so"), nullptr);
  EXPECT_EQ(LoadDynamicLibrary("/nonexistent/libx.so"), nullptr);
  EXPECT_EQ(LoadDynamicLibrary(""), nullptr);
}

TEST(DynamicLibrary, FileNamesAndProgramFolder) {
  EXPECT_EQ(SharedLibraryFileName("vendor"), "libvendor.so");
  const std::filesystem::path dir = ProgramDirectory();
  EXPECT_TRUE(std::filesystem::exists(dir / "platform_test")) << dir;
}

}  // namespace
}  // namespace platform
