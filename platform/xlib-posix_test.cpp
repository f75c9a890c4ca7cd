// GoogleTest comes before Xlib's header, whose macros (None, Bool) would break it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/xlib-posix.h"

namespace platform {
namespace {

using ::testing::HasSubstr;

TEST(Xlib, TheSystemLibraryHasEveryCall) {
  std::string problem;
  const std::unique_ptr<Xlib> xlib = LoadXlib(kXlibFileName, &problem);
  ASSERT_NE(xlib, nullptr) << problem;
  const XlibCalls& c = xlib->calls;
  for (const void* call : {reinterpret_cast<const void*>(c.OpenDisplay), reinterpret_cast<const void*>(c.CloseDisplay),
                           reinterpret_cast<const void*>(c.SetErrorHandler),
                           reinterpret_cast<const void*>(c.GetWindowProperty), reinterpret_cast<const void*>(c.Free),
                           reinterpret_cast<const void*>(c.QueryTree), reinterpret_cast<const void*>(c.InternAtom),
                           reinterpret_cast<const void*>(c.CreateSimpleWindow),
                           reinterpret_cast<const void*>(c.DestroyWindow), reinterpret_cast<const void*>(c.SendEvent),
                           reinterpret_cast<const void*>(c.Sync), reinterpret_cast<const void*>(c.Pending),
                           reinterpret_cast<const void*>(c.NextEvent)}) {
    EXPECT_NE(call, nullptr);
  }
  EXPECT_EQ(SystemXlib(&problem) != nullptr, true) << problem;
}

// A library that is missing, or one that is not Xlib: no calls, and a reason a person can act on.
TEST(Xlib, ALibraryThatCannotServeSaysWhy) {
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"libkb-no-such-x11.so.6", "cannot load libkb-no-such-x11.so.6: "},
      {"libkb-no-such-x11.so.6", "not found beside the program or on the library search path"},
      {"/etc/passwd", "invalid ELF header"},  // a file that is there: the loader's own words
      {"libc.so.6", "the X11 library lacks XOpenDisplay (libc.so.6)"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_EQ(LoadXlib(c.file, &problem), nullptr) << c.file;
    EXPECT_THAT(problem, HasSubstr(c.reason)) << c.file;
  }
}

}  // namespace
}  // namespace platform
