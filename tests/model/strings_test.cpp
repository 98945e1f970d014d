/*
 * Checks the helpers for length-prefixed and zero-terminated text on small literal cases, then the
 * resource lookup that hands its data back in a handle. The trimming and separator helpers work in
 * the caller's buffer, so those cases use writable arrays and compare the same array afterwards.
 * The expected values pin down the edges: text that is too long, blank text, reversed ranges and a
 * resource that does not exist.
 */
#include "base/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "toolbox/memory.h"

namespace {

TEST(Strings, LengthPrefixedConversions) {
  // One length byte counts to 255 at most, so 300 characters have to be cut to fit the 256-byte
  // buffer.
  std::string longText(300, 'k');
  unsigned char pascal[256];
  CToPascalString(longText.c_str(), pascal);
  EXPECT_EQ(pascal[0], 255);
  EXPECT_EQ(pascal[255], 'k');

  unsigned char source[256] = {200};
  std::memset(source + 1, 'a', 200);
  unsigned char copy[256];
  // The filler shows where the copy stops: the length byte and 200 characters take indexes 0 to
  // 200, so index 201 must keep 0x5A.
  std::memset(copy, 0x5A, sizeof copy);
  CopyPascalString(copy, source);
  EXPECT_EQ(copy[0], 200);
  EXPECT_EQ(copy[200], 'a');
  EXPECT_EQ(copy[201], 0x5A) << "201 bytes exactly";

  char text[256];
  unsigned char empty[1] = {0};
  PascalToCString(empty, text);
  EXPECT_STREQ(text, "");
  unsigned char blanks[] = "\x08  ab c  ";
  TrimPascalString(blanks);
  EXPECT_EQ(blanks[0], 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(blanks) + 1, 4), "ab c");
  unsigned char onlyBlanks[] = "\x03   ";
  EXPECT_EQ(TrimPascalString(onlyBlanks)[0], 0);
}

TEST(Strings, SearchingAndCopyingRanges) {
  EXPECT_EQ(FindCharInRange("abcdef", 'c', 0, 5), 2);
  // A start above the end searches downwards: from index 5 the first 'a' met is at 3, not the one
  // at 0.
  EXPECT_EQ(FindCharInRange("abcabc", 'a', 5, 1), 3) << "backwards";
  EXPECT_EQ(FindCharInRange("abc", 'c', 2, 2), 2);
  EXPECT_EQ(FindCharInRange("abc", 'c', -1, 2), -1);
  EXPECT_EQ(FindCharInRange("abc", 'z', 0, 100), -1);
  EXPECT_EQ(FindCharInRange("abc", 'a', 100, 0), 0) << "never reads past the text";
  char out[16] = "XY";
  // From 4 down to 1 the characters come out reversed. The last argument is the offset in the
  // output, which is why 2 keeps "XY" below.
  EXPECT_EQ(CopySubstring("abcdef", 4, 1, out, 0), 0);
  EXPECT_STREQ(out, "edcb");
  std::strcpy(out, "XY");
  CopySubstring("abcdef", 1, 99, out, 2);
  EXPECT_STREQ(out, "XYbcdef");
  EXPECT_EQ(CopySubstring("abc", -1, 1, out, 0), -1);
  EXPECT_TRUE(CharInString('d', "abcd"));
  EXPECT_FALSE(CharInString('\0', "abcd"));
  char blanks[] = " \t value \t";
  TrimBlanks(blanks);
  EXPECT_STREQ(blanks, "value");
  const unsigned char bytes[4] = {7, 7, 7, 8};
  EXPECT_TRUE(AllBytesEqual(bytes, 3, 7));
  EXPECT_FALSE(AllBytesEqual(bytes, 4, 7));
  EXPECT_TRUE(AllBytesEqual(bytes, 0, 1));
}

TEST(Strings, TrimTrailingZeros) {
  struct Case {
    const char *in, *out;
  };
  // Zeros go only when they follow a decimal point, so "100" stays whole. "2.000" loses its point
  // with the zeros, while "3." had none to lose and keeps it.
  for (const Case& c : {Case{"1.500", "1.5"}, Case{"2.000", "2"}, Case{"3.", "3."}, Case{"1.50 cm", "1.5 cm"},
                        Case{"100", "100"}, Case{"10.", "10."}, Case{"100.00\"", "100\""}, Case{"-0.250", "-0.25"},
                        Case{"12 ft.", "12 ft."}}) {
    char text[32];
    std::strcpy(text, c.in);
    TrimTrailingZeros(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

TEST(Strings, InsertThousandsSeparators) {
  struct Case {
    const char *in, *out;
  };
  // Groups of three are counted leftwards from the decimal point, and a sign is no digit: "-1234"
  // gets one comma and "123456" none in front.
  for (const Case& c : {Case{"1234567.89", "1,234,567.89"}, Case{"-1234", "-1,234"}, Case{"999.5", "999.5"},
                        Case{"1000", "1,000"}, Case{"123456", "123,456"}, Case{"-12", "-12"}}) {
    char text[32];
    std::strcpy(text, c.in);
    InsertThousandsSeparators(text);
    EXPECT_STREQ(text, c.out) << c.in;
  }
}

}  // namespace

namespace {

TEST(Strings, ResourceDataIsACopyOrNothing) {
  char** data = nullptr;
  std::int32_t size = -1;
  const std::uint32_t vers = 'v' << 24 | 'e' << 16 | 'r' << 8 | 's';
  EXPECT_EQ(GetResourceData(vers, 1, &data, &size), 0);
  ASSERT_NE(data, nullptr);
  EXPECT_GT(size, 6);
  EXPECT_EQ(GetHandleSize(data), size);
  (*data)[0] = 99;  // a copy: the next lookup is untouched
  char** again = nullptr;
  EXPECT_EQ(GetResourceData(vers, 1, &again, nullptr), 0);
  ASSERT_NE(again, nullptr);
  EXPECT_NE((*again)[0], 99);
  DisposeHandle(data);
  DisposeHandle(again);

  // A pointer that is not null going in proves that the failed lookup itself clears the handle and
  // the size.
  data = reinterpret_cast<char**>(1);
  EXPECT_EQ(GetResourceData(vers, 31000, &data, &size), -192);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0);
}

}  // namespace
