/*
 * Compares, copies and case-maps Windows-1252 strings, with the comparison and case tables
 * computed at compile time. MakeWeights fills kWeights with a sort weight, an accent weight, a
 * capital flag and a lower-case partner per byte, and MakeUpper inverts the partner column into
 * kUpper. Collate runs two strings through those weights in two or three passes; lstrcmpA and
 * lstrcmpiA differ only in whether the last pass runs. The copy routines move raw bytes and do not
 * use the tables.
 */
#include "platform/win32/strings.h"

#include <array>
#include <cstring>

namespace win32 {
namespace {

// The index is the unsigned byte value. A secondary weight of 0 marks a plain byte; an accented
// letter carries its lower-case byte there.
struct Weights {
  std::array<std::uint16_t, 256> primary{};
  std::array<std::uint8_t, 256> secondary{};
  std::array<std::uint8_t, 256> upper{};
  std::array<std::uint8_t, 256> lower{};  // the lower-case partner, or the byte itself
};

// Symbol weights end at 0xFF, so digits (0x100 to 0x109) sort after them and before letters, which
// start at 0x200.
constexpr std::uint16_t kDigitBase = 0x100;
constexpr std::uint16_t kLetterBase = 0x200;

constexpr Weights MakeWeights() {
  Weights w;
  for (int c = 0; c < 256; ++c) {
    w.primary[c] = static_cast<std::uint16_t>(c);  // symbols: code order
    w.lower[c] = static_cast<std::uint8_t>(c);
  }
  for (int c = '0'; c <= '9'; ++c) w.primary[c] = static_cast<std::uint16_t>(kDigitBase + (c - '0'));
  // A base of 0 gives offset 26, one past z. A capital takes its partner's secondary weight, so
  // 0xC9 and 0xE9 both get primary 0x204 and secondary 0xE9 and differ only in the upper flag.
  auto letter = [&w](int c, char base, bool upper, int lowerPartner, bool accented) {
    w.primary[c] = static_cast<std::uint16_t>(kLetterBase + (base == 0 ? 26 : base - 'a'));
    w.upper[c] = upper;
    w.lower[c] = static_cast<std::uint8_t>(lowerPartner);
    w.secondary[c] = accented ? static_cast<std::uint8_t>(lowerPartner) : 0;
  };
  for (int c = 'a'; c <= 'z'; ++c) {
    letter(c, static_cast<char>(c), false, c, false);
    letter(c - 0x20, static_cast<char>(c), true, c, false);
  }
  // Accented lower-case letters from 0xE0 and their capitals 0x20 below.
  constexpr const char* kBaseFromE0 = "aaaaaaaceeeeiiiidnooooo/ouuuuy";  // 0xE0..0xFD
  for (int i = 0; kBaseFromE0[i]; ++i) {
    if (kBaseFromE0[i] == '/') continue;  // 0xF7 division sign, 0xD7 multiplication sign
    int lc = 0xE0 + i;
    letter(lc, kBaseFromE0[i], false, lc, true);
    letter(lc - 0x20, kBaseFromE0[i], true, lc, true);
  }
  letter(0xFE, 0, false, 0xFE, false);  // thorn: its own letter after z
  letter(0xDE, 0, true, 0xFE, false);
  letter(0xFF, 'y', false, 0xFF, true);
  letter(0x9F, 'y', true, 0xFF, true);
  letter(0xDF, 's', false, 0xDF, true);  // sharp s has no capital here
  letter(0x9A, 's', false, 0x9A, true);
  letter(0x8A, 's', true, 0x9A, true);
  letter(0x9C, 'o', false, 0x9C, true);
  letter(0x8C, 'o', true, 0x9C, true);
  letter(0x9E, 'z', false, 0x9E, true);
  letter(0x8E, 'z', true, 0x9E, true);
  letter(0x83, 'f', false, 0x83, true);
  return w;
}

constexpr Weights kWeights = MakeWeights();

constexpr std::array<std::uint8_t, 256> MakeUpper() {
  std::array<std::uint8_t, 256> up{};
  for (int c = 0; c < 256; ++c) up[c] = static_cast<std::uint8_t>(c);
  // Bytes without a capital, such as 0xDF, keep the identity entry from the loop above.
  for (int c = 0; c < 256; ++c)
    if (kWeights.upper[c]) up[kWeights.lower[c]] = static_cast<std::uint8_t>(c);
  return up;
}

constexpr std::array<std::uint8_t, 256> kUpper = MakeUpper();

int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// A primary difference at a later position outweighs an earlier accent: "éa" sorts before "eb",
// because both first letters weigh 0x204 and a comes before b.
int Collate(LPCSTR a, LPCSTR b, bool caseSensitive) {
  const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
  const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
  std::size_t i = 0;
  for (;; ++i) {
    if (!x[i] || !y[i]) {
      if (x[i] || y[i]) return x[i] ? 1 : -1;
      break;
    }
    int d = kWeights.primary[x[i]] - kWeights.primary[y[i]];
    if (d) return Sign(d);
  }
  // Same primary weights and length from here on.
  for (std::size_t k = 0; k < i; ++k) {
    int d = kWeights.secondary[x[k]] - kWeights.secondary[y[k]];
    if (d) return Sign(d);
  }
  if (caseSensitive) {
    for (std::size_t k = 0; k < i; ++k) {
      int d = kWeights.upper[x[k]] - kWeights.upper[y[k]];
      if (d) return Sign(d);
    }
  }
  return 0;
}

}  // namespace

unsigned char LowerCp1252(unsigned char c) { return kWeights.lower[c]; }
unsigned char UpperCp1252(unsigned char c) { return kUpper[c]; }

LPSTR lstrcpyA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  std::memmove(dst, src, std::strlen(src) + 1);
  return dst;
}

// With max 4, "hello" becomes "hel" and a zero. A max of 0 or less leaves dst untouched.
LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int max) {
  if (!dst || !src) return nullptr;
  if (max <= 0) return dst;
  std::size_t n = strnlen(src, static_cast<std::size_t>(max - 1));
  std::memmove(dst, src, n);
  dst[n] = '\0';
  return dst;
}

LPSTR lstrcatA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  // memmove allows overlap, so appending a string to itself works when the buffer has room.
  std::memmove(dst + std::strlen(dst), src, std::strlen(src) + 1);
  return dst;
}

int lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int lstrcmpA(LPCSTR a, LPCSTR b) { return Collate(a, b, true); }
int lstrcmpiA(LPCSTR a, LPCSTR b) { return Collate(a, b, false); }

}  // namespace win32
