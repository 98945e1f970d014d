#include "platform/win32/codepage.h"

#include <gtest/gtest.h>

using namespace win32;

TEST(Codepage, RoundTripsTheCharactersTheProgramStores) {
  struct Case {
    const char* cp1252;
    const char* utf8;
  } cases[] = {
      {"plain", "plain"},
      {"45\xB0", "45\xC2\xB0"},              // degree sign
      {"a\xB7" "b", "a\xC2\xB7" "b"},        // middle dot
      {"\x80 5", "\xE2\x82\xAC 5"},          // euro sign
      {"kelv\xF9Q", "kelv\xC3\xB9Q"},         // u grave
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp1252ToUtf8(c.cp1252), c.utf8);
    EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
  }
}

TEST(Codepage, BadOrUnmappableUtf8BecomesQuestionMarks) {
  EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");           // truncated sequence
  EXPECT_EQ(Utf8ToCp1252("\xFF" "b"), "?b");         // invalid lead byte
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");      // CJK has no cp1252 byte
  EXPECT_EQ(Utf8ToCp1252("\xC3" "b"), "?b");         // lead byte without continuation
}
