/*
 * Pins down the rules callers of Status rely on: a default one is a success with no text, a
 * failure reads as step, path and cause, and a system error is sorted into the few kinds worth
 * acting on. The last two tests run tables of cases through one check.
 */
#include "platform/status.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>

namespace platform {
namespace {

TEST(Status, SuccessSaysNothing) {
  const Status ok;
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.code(), Status::Code::kOk);
  EXPECT_EQ(ok.ToString(), "");
  // A failure can never be made to read as success.
  EXPECT_FALSE(Status::Failure(Status::Code::kOk, "cannot open", "a.log", "").ok());
}

// A missing part takes its separator with it: no cause leaves out the colon, no path leaves out
// the space before it.
TEST(Status, TheTextIsWhatThePathAndTheCause) {
  const struct {
    Status status;
    std::string text;
  } cases[] = {
      {Status::Failure(Status::Code::kFailed, "cannot open", "/k/a.log", "Is a directory"), "cannot open /k/a.log: Is a directory"},
      {Status::Failure(Status::Code::kFailed, "cannot open", "/k/a.log", ""), "cannot open /k/a.log"},
      {Status::Failure(Status::Code::kFailed, "cannot list", "", "Permission denied"), "cannot list: Permission denied"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.status.ToString(), c.text);
}

// The system's error picks the kind a caller acts on, and its own words are the cause.
TEST(Status, TheSystemsErrorGivesTheKindAndTheWords) {
  // Two errors share kNotFound and two share kDenied; io_error stands for those without a kind of
  // their own, which become kFailed.
  const struct {
    std::errc error;
    Status::Code code;
  } cases[] = {
      {std::errc::no_such_file_or_directory, Status::Code::kNotFound},
      {std::errc::not_a_directory, Status::Code::kNotFound},
      {std::errc::permission_denied, Status::Code::kDenied},
      {std::errc::operation_not_permitted, Status::Code::kDenied},
      {std::errc::file_exists, Status::Code::kExists},
      {std::errc::io_error, Status::Code::kFailed},
  };
  for (const auto& c : cases) {
    const std::error_code error = std::make_error_code(c.error);
    const Status status = Status::FromError("cannot rename", "a", error);
    // The message is printed on a mismatch, as it is what tells the table's rows apart.
    EXPECT_EQ(status.code(), c.code) << error.message();
    EXPECT_EQ(status.cause(), error.message());
    EXPECT_EQ(status.ToString(), "cannot rename a: " + error.message());
  }
}

}  // namespace
}  // namespace platform
