/*
 * Converts between length-prefixed and NUL-terminated strings, and trims, searches and regroups
 * text. Most of the editing is done in the caller's buffer, with overlapping moves made by
 * memmove. No buffer size is passed in, so the caller must provide the room.
 */
#include "base/strings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolbox/resources.h"
#include "toolbox/windows.h"

void CToPascalString(const char* text, unsigned char* out) {
  // Longer text is cut to 255, the most the length byte can tell. The length is stored after the
  // move, so out may be the same buffer as text.
  std::size_t len = std::min<std::size_t>(std::strlen(text), 255);
  std::memmove(out + 1, text, len);
  out[0] = static_cast<unsigned char>(len);
}

void PascalToCString(const unsigned char* source, char* out) {
  std::size_t len = source[0];
  std::memmove(out, source + 1, len);
  out[len] = 0;
}

void CopyPascalString(unsigned char* out, const unsigned char* source) {
  std::memmove(out, source, static_cast<std::size_t>(source[0]) + 1);
}

// Strips spaces at both ends in place and answers the same pointer. A string of spaces ends with
// start past end, which gives length 0.
unsigned char* TrimPascalString(unsigned char* string) {
  std::size_t len = string[0];
  std::size_t start = 1;
  while (start <= len && string[start] == ' ') ++start;
  std::size_t end = len;
  while (end >= start && string[end] == ' ') --end;
  std::size_t kept = end >= start ? end - start + 1 : 0;
  std::memmove(string + 1, string + start, kept);
  string[0] = static_cast<unsigned char>(kept);
  return string;
}

// Both ends are included, and from > to searches backward from from. An index past the text is cut
// to the terminator's, so searching for NUL can succeed.
std::int32_t FindCharInRange(const char* text, char ch, std::int32_t from, std::int32_t to) {
  if (from < 0 || to < 0) return -1;
  auto len = static_cast<std::int32_t>(std::strlen(text));
  to = std::min(to, len);
  from = std::min(from, len);  // never read past the terminator
  if (from <= to) {
    for (std::int32_t i = from; i <= to; ++i)
      if (text[i] == ch) return i;
  } else {
    for (std::int32_t i = from; i >= to; --i)
      if (text[i] == ch) return i;
  }
  return -1;
}

// Includes both ends and writes at out + offset. When from > to the characters come out reversed:
// "abcd" from 2 to 0 gives "cba". Text and out must not overlap.
std::int32_t CopySubstring(const char* text, std::int32_t from, std::int32_t to, char* out, std::int32_t offset) {
  if (from < 0 || to < 0) return -1;
  auto len = static_cast<std::int32_t>(std::strlen(text));
  to = std::min(to, len);
  from = std::min(from, len);
  std::int32_t n = 0;
  if (from <= to) {
    for (std::int32_t i = from; i <= to; ++i) out[offset + n++] = text[i];
  } else {
    for (std::int32_t i = from; i >= to; --i) out[offset + n++] = text[i];
  }
  out[offset + n] = 0;
  return 0;
}

bool CharInString(char ch, const char* text) {
  for (; *text; ++text)
    if (*text == ch) return true;
  return false;
}

void TrimBlanks(char* text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t len = std::strlen(text);
  std::size_t start = 0;
  while (start < len && blank(text[start])) ++start;
  std::size_t end = len;
  while (end > start && blank(text[end - 1])) --end;
  std::memmove(text, text + start, end - start);
  text[end - start] = 0;
}

bool AllBytesEqual(const void* buffer, std::int32_t n, std::uint8_t value) {
  auto* p = static_cast<const std::uint8_t*>(buffer);
  for (std::int32_t i = 0; i < n; ++i)
    if (p[i] != value) return false;
  return true;
}

// Works in place and keeps a unit suffix: in "2.500 cm" the scan stops at the last 0, two zeros
// go, and " cm" moves up to give "2.5 cm". With no fraction digit left the point goes too, so
// "3.000" becomes "3".
void TrimTrailingZeros(char* text) {
  char* point = std::strchr(text, '.');
  if (!point) return;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::int32_t len = static_cast<std::int32_t>(std::strlen(text));
  std::int32_t dot = static_cast<std::int32_t>(point - text);
  // Pass over a unit suffix, but never beyond the decimal point: only
  // fraction digits are trimmed ("10." keeps its zero).
  std::int32_t i = len - 1;
  while (i > dot && !digit(text[i])) --i;
  std::int32_t suffix = i + 1;
  std::int32_t removed = 0;
  while (i > dot && text[i] == '0') {
    --i;
    ++removed;
  }
  std::int32_t keep = i + 1;
  if (i == dot && removed > 0) keep = dot;
  std::memmove(text + keep, text + suffix, static_cast<std::size_t>(len - suffix) + 1);
}

// Groups only the digits before the point and keeps the sign out of the count: "-1234567.5"
// becomes "-1,234,567.5". A comma goes in where the digits still to come are a multiple of three.
void InsertThousandsSeparators(char* text) {
  std::size_t start = text[0] == '-' ? 1 : 0;
  std::size_t end = start;
  while (text[end] && text[end] != '.') ++end;
  std::size_t digits = end - start;
  if (digits <= 3) return;
  std::string out(text, start);
  for (std::size_t i = 0; i < digits; ++i) {
    if (i > 0 && (digits - i) % 3 == 0) out += ',';
    out += text[start + i];
  }
  out += text + end;
  std::memcpy(text, out.c_str(), out.size() + 1);
}

std::int16_t GetResourceData(std::uint32_t type, std::int16_t id, char*** data, std::int32_t* size) {
  return LoadResourceCopy(type, id, data, size);
}

