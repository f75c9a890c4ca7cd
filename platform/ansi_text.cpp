#include "platform/ansi_text.h"

namespace platform {

char Windows1252UpperChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) return static_cast<char>(u - 0x20);
  if (u == 0xFF) return static_cast<char>(0x9F);
  if (u == 0x9A || u == 0x9C || u == 0x9E) return static_cast<char>(u - 0x10);
  return c;
}

std::string Windows1252Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Windows1252UpperChar(c);
  return upper;
}

}  // namespace platform
