// The outcome of an operation on the disk: success, or what failed, on which path, and the
// system's own words for why. Callers that must keep a fixed text of their own print
// ToString() as the cause beside it.
#pragma once

#include <string>
#include <system_error>
#include <utility>

namespace platform {

class Status {
 public:
  // The kinds of failure a caller may act on; every other one is kFailed.
  enum class Code { kOk, kNotFound, kDenied, kExists, kFailed };

  Status() = default;  // success

  // what: the failed step ("cannot open"); cause: the system's words (may be empty).
  static Status Failure(Code code, std::string what, std::string path, std::string cause) {
    Status s;
    s.code_ = code == Code::kOk ? Code::kFailed : code;
    s.what_ = std::move(what);
    s.path_ = std::move(path);
    s.cause_ = std::move(cause);
    return s;
  }

  // A failure the system reported as error (errno in the generic category, a Windows error
  // in the system category): its text is the cause and its meaning picks the code.
  static Status FromError(std::string what, std::string path, const std::error_code& error) {
    return Failure(CodeOf(error), std::move(what), std::move(path), error ? error.message() : std::string());
  }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  const std::string& what() const { return what_; }
  const std::string& path() const { return path_; }
  const std::string& cause() const { return cause_; }

  // "WHAT PATH: CAUSE" (without ": CAUSE" when the system told none); empty on success.
  std::string ToString() const {
    if (ok()) return std::string();
    std::string text = path_.empty() ? what_ : what_ + " " + path_;
    if (!cause_.empty()) text += ": " + cause_;
    return text;
  }

  static Code CodeOf(const std::error_code& error) {
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) return Code::kNotFound;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) return Code::kDenied;
    if (error == std::errc::file_exists) return Code::kExists;
    return Code::kFailed;
  }

 private:
  Code code_ = Code::kOk;
  std::string what_;
  std::string path_;
  std::string cause_;
};

}  // namespace platform
