/*
 * Checks MaskSecret on plain text, with repeated, adjacent, absent and empty secrets, and with a
 * secret that is part of the mask.
 */
#include "platform/http_client.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(MaskSecret, EveryOccurrenceIsMaskedAndNothingElse) {
  struct Case { std::string text, secret, want; } cases[] = {
      {"proxy refused geheim", "geheim", "proxy refused ***"},
      {"geheim:geheim@proxy", "geheim", "***:***@proxy"},
      {"aaaa", "aa", "******"},
      {"no password here", "geheim", "no password here"},
      {"empty secret leaves the text", "", "empty secret leaves the text"},
      {"", "geheim", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskSecret(c.text, c.secret), c.want) << c.text;
  }
}

// A search resuming at the start of the mask would find "*" again each time and never finish.
TEST(MaskSecret, ASecretInsideItsOwnMaskDoesNotLoop) {
  EXPECT_EQ(MaskSecret("x*y", "*"), "x***y");
  EXPECT_EQ(MaskSecret("**", "*"), "******");
}

}  // namespace
}  // namespace platform
