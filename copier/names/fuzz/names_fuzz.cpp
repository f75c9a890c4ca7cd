// Name functions on arbitrary bytes: no crash, and the rules that must hold for any input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/wildcard.h"
#include "copier/names/names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  const std::string name = input.substr(0, cut);
  const std::string mask = cut == std::string::npos ? std::string() : input.substr(cut + 1);

  common::MatchesMask(name, mask);
  common::WildcardMatch(name, mask);
  copier::MaskForDirectories(mask);
  copier::MakeDestName(name, mask);
  copier::SplitPath(mask, "/");
  copier::Windows1252Upper(name);

  // A lone "*" takes everything; a mask with no wildcard takes exactly itself.
  if (!common::WildcardMatch(name, "*")) __builtin_trap();
  if (name.find_first_of("*?") == std::string::npos && !common::WildcardMatch(name, name)) __builtin_trap();
  // "*" as destination mask keeps the name (a final dot aside).
  std::string kept = name;
  if (!kept.empty() && kept.back() == '.') kept.pop_back();
  if (copier::ApplyMask(name, "*") != kept) __builtin_trap();
  // Stripping leaves no character a file name cannot hold, and only removes.
  const std::string stripped = copier::StripInvalidChars(name);
  if (stripped.size() > name.size()) __builtin_trap();
  for (char c : stripped) {
    if (static_cast<unsigned char>(c) < 32 || std::string("\"*/:<>?|").find(c) != std::string::npos) __builtin_trap();
  }
  // Every receiver name comes back as itself through UTF-8, and a PC name the receiver can
  // spell comes back as the same UTF-8.
  std::string back;
  if (!copier::Utf8ToWindows1252(copier::Windows1252ToUtf8(name), back) || back != name) __builtin_trap();
  if (copier::Utf8ToWindows1252(name, back) && copier::Windows1252ToUtf8(back) != name) __builtin_trap();
  // Splitting gives the path back.
  const std::string dir = copier::ExtractFilePath(name, "\\/");
  if (dir + copier::ExtractFileName(name, "\\/") != name) __builtin_trap();
  return 0;
}
