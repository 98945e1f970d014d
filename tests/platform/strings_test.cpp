#include "platform/win32/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace win32;

namespace {

TEST(Strings, CollationFollowsTheDocumentedTable) {
  struct Case {
    const char* a;
    const char* b;
    int cmp;   // lstrcmpA
    int cmpi;  // lstrcmpiA
  } cases[] = {
      {"abc", "abc", 0, 0},
      {"a", "A", -1, 0},              // lower case first, equal ignoring case
      {"A", "b", -1, -1},             // case only breaks ties
      {"Zebra", "apple", 1, 1},       // letters alphabetically, not by code
      {"ab", "abc", -1, -1},          // a prefix sorts first
      {"_x", "0", -1, -1},            // symbols before digits
      {"9", "a", -1, -1},             // digits before letters
      {"{", "0", -1, -1},             // every symbol before the digits
      {"file 2", "file10", -1, -1},   // the blank is a symbol
      {"e", "\xE9", -1, -1},          // e before e-acute
      {"\xE9", "f", -1, -1},          // e-acute before f
      {"\xC9", "\xE9", 1, 0},         // E-acute: upper case of e-acute
      {"\xE9t\xE9", "ete", 1, 1},     // accents only when the letters are equal
      {"\xE9ta", "etb", -1, -1},      // letters first, then accents
      {"stra\xDF" "e", "strase", 1, 1},   // sharp s counts as one s, then its accent
      {"\xFE", "z", 1, 1},            // thorn after z
      {"\x8A", "\x9A", 1, 0},         // S-caron and s-caron
      {"\xD7", "a", -1, -1},          // multiplication sign is a symbol
      {"/p", "/P", -1, 0},
      {nullptr, "", 0, 0},            // null counts as empty
      {"", "a", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + c.b);
    EXPECT_EQ(lstrcmpA(c.a, c.b), c.cmp);
    EXPECT_EQ(lstrcmpA(c.b, c.a), -c.cmp);
    EXPECT_EQ(lstrcmpiA(c.a, c.b), c.cmpi);
    EXPECT_EQ(lstrcmpiA(c.b, c.a), -c.cmpi);
  }

  std::vector<std::string> names = {"b", "A", "a", "B", "\xE1", "10", "-x"};
  std::sort(names.begin(), names.end(), [](const auto& x, const auto& y) { return lstrcmpA(x.c_str(), y.c_str()) < 0; });
  EXPECT_EQ(names, (std::vector<std::string>{"-x", "10", "a", "A", "\xE1", "b", "B"}));
}

TEST(Strings, CaseMappingCoversWindows1252Letters) {
  EXPECT_EQ(LowerCp1252('Q'), 'q');
  EXPECT_EQ(UpperCp1252('q'), 'Q');
  EXPECT_EQ(LowerCp1252(0xC0), 0xE0);
  EXPECT_EQ(UpperCp1252(0xFF), 0x9F);
  EXPECT_EQ(LowerCp1252(0x8C), 0x9C);
  EXPECT_EQ(UpperCp1252(0xDF), 0xDF) << "sharp s has no capital";
  EXPECT_EQ(LowerCp1252(0xD7), 0xD7) << "multiplication sign";
  EXPECT_EQ(UpperCp1252(0xF7), 0xF7) << "division sign";
  EXPECT_EQ(LowerCp1252('['), '[');
}

TEST(Strings, CopyConcatenateAndLength) {
  char buf[16] = "xxxxxxxxxxxxxxx";
  EXPECT_EQ(lstrcpyA(buf, "kelv"), buf);
  EXPECT_EQ(lstrcatA(buf, "Q 1.0"), buf);
  EXPECT_STREQ(buf, "kelvQ 1.0");
  EXPECT_EQ(lstrlenA(buf), 9);
  EXPECT_EQ(lstrlenA(nullptr), 0);

  EXPECT_EQ(lstrcpynA(buf, "abcdef", 4), buf);
  EXPECT_STREQ(buf, "abc") << "at most max - 1 bytes, terminated";
  EXPECT_STREQ(lstrcpynA(buf, "ab", 10), "ab");
  buf[0] = 'z';
  EXPECT_EQ(lstrcpynA(buf, "abc", 0), buf);
  EXPECT_EQ(buf[0], 'z') << "nothing written for max 0";
  EXPECT_EQ(lstrcpyA(nullptr, "a"), nullptr);
}

}  // namespace
