/*
 * Converts between ANSI code page text and the wide paths of Windows, and builds the comparable
 * spelling on top of both conversions. An empty input or a failed conversion gives an empty
 * result.
 */
#include <windows.h>

#include "platform/native_path.h"

namespace platform {

std::filesystem::path NativePath(const std::string& narrow) {
  if (narrow.empty()) return {};
  const int length = static_cast<int>(narrow.size());
  // The first call only asks for the length. As the input length is passed explicitly, no closing
  // zero is counted, and the string gets exactly the size the second call fills.
  const int wide = MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, nullptr, 0);
  if (wide <= 0) return {};
  std::wstring text(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, narrow.data(), length, text.data(), wide);
  return std::filesystem::path(std::move(text));
}

std::string NarrowPath(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), length, narrow.data(), bytes, nullptr, nullptr);
  return narrow;
}

std::string ComparablePath(const std::string& narrow) {
  if (narrow.empty()) return {};
  std::error_code ec;
  // Goes through NativePath, because the library would read the narrow string as UTF-8.
  const std::filesystem::path absolute = std::filesystem::absolute(NativePath(narrow), ec);
  if (ec) return narrow;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
  if (ec) canonical = absolute.lexically_normal();
  std::wstring text = canonical.native();
  // Lowered while still wide, so that the case rules apply to whole characters and not to code
  // page bytes.
  if (!text.empty()) CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return NarrowPath(std::filesystem::path(text));
}

}  // namespace platform
