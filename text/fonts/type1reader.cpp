/*
 * Reads Type 1 font files, in segmented or plain form, and interprets only the glyphs a text
 * needs. A first read parses the clear dictionary, decrypts the eexec part in place and records
 * where the subroutines and charstrings lie. A later read reopens the file, continues from the
 * saved end of the dictionary and repeats only the decryption before it interprets further glyphs.
 * The stored offsets count in the loaded text, so both reads must see the same bytes. The
 * encoding, the needed codes and the read in hand are file-level globals, so two loads must not
 * run at once.
 */
#include "text/fonts/type1reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/win32/paths.h"
#include "text/fonts/charstrings.h"
#include "text/fonts/type1table.h"
#include "toolbox/files.h"
#include "toolbox/memory.h"
#include "toolbox/resources.h"

std::int32_t gType1FileReads = 0;

namespace {

// The starting keys that the Type 1 format fixes for the eexec part and for each charstring or
// subroutine.
constexpr std::uint16_t kEexecKey = 55665;
constexpr std::uint16_t kCharStringKey = 4330;
constexpr std::int32_t kEexecRandomBytes = 4;
constexpr std::int16_t kDefaultLenIV = 4;
constexpr std::int32_t kFirstPathCapacity = 1000;
constexpr std::int32_t kPathMemoryPart = 1300;
constexpr std::int32_t kEncodingEntries = 256;
constexpr std::int32_t kMaxCount = 32767;
constexpr std::int32_t kLeastEntryBytes = 8;
constexpr std::uint8_t kStandardFlexEnd[10] = {0x8E, 0x8B, 0x0C, 0x10, 0x0C, 0x11, 0x0C, 0x11, 0x0C, 0x21};

// ---------------------------------------------------------------------------
// The encoding of the font being read

enum EncodingKind : std::int16_t { kEncodingStandard = 0, kEncodingLatin1 = 1, kEncodingOwn = 2 };

std::int16_t gEncodingKind = kEncodingStandard;
std::int32_t gEncodingCount = 0;
// Set only during a first read: afterwards the font's codeToGlyph answers for the names.
EncodingEntry* gEncodingTable = nullptr;  // sorted by name
// True only for a table allocated by ParseEncoding; gStandardNames is static and must not be
// disposed of.
bool gEncodingOwned = false;
// One flag per character code for the request in hand, set by LoadType1Glyphs and read by
// InterpretNeeded.
std::uint8_t gNeededCodes[256];

// 'Pstb' 1 (the glyph name of every character code, for fonts in the standard
// encoding) sorted by name, and 'Pstb' 2 (the character codes of the standard
// encoding's codes 128 to 255, for seac). Loaded once.
EncodingEntry gStandardNames[kEncodingEntries];
std::int16_t gSeacCodes[128];
bool gStandardLoaded = false;

// Compares the part both names have in common and then the lengths, so "A" sorts before "AE".
// Sorting and lookup must use this same order, or the binary search misses names. A negative
// length counts as 0 for the byte comparison.
bool NameLess(const EncodingEntry& a, const EncodingEntry& b) {
  const int n = std::min(a.length, b.length);
  const int c = std::memcmp(a.name, b.name, static_cast<std::size_t>(n < 0 ? 0 : n));
  if (c != 0) return c < 0;
  return a.length < b.length;
}

std::int16_t BigEndian16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] << 8 | p[1]));
}

bool LoadStandardTables() {
  if (gStandardLoaded) return true;
  Handle names = nullptr, codes = nullptr;
  std::int32_t namesSize = 0, codesSize = 0;
  // Both resources must be present and long enough before anything is filled in: 256 entries of 20
  // bytes, and 128 codes of 2 bytes. After a failure gStandardLoaded stays false, so the next call
  // tries again.
  const bool ok = LoadResourceCopy(FourCC("Pstb"), 1, &names, &namesSize) == noErr &&
                  LoadResourceCopy(FourCC("Pstb"), 2, &codes, &codesSize) == noErr && names && codes &&
                  namesSize >= kEncodingEntries * 20 && codesSize >= 256;
  if (ok) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(*names);
    for (int i = 0; i < kEncodingEntries; ++i, p += 20) {
      EncodingEntry& e = gStandardNames[i];
      std::memcpy(e.name, p, 16);
      // A full 16-byte field need not hold a closing zero, which strlen below relies on.
      e.name[15] = 0;
      e.code = BigEndian16(p + 16);
      e.length = static_cast<std::int16_t>(std::strlen(e.name));
    }
    std::sort(gStandardNames, gStandardNames + kEncodingEntries, NameLess);
    const auto* c = reinterpret_cast<const std::uint8_t*>(*codes);
    for (int i = 0; i < 128; ++i) gSeacCodes[i] = BigEndian16(c + 2 * i);
    gStandardLoaded = true;
  }
  // The tables now hold their own copies, so the handles go on success and on failure alike.
  if (names) DisposeHandle(names);
  if (codes) DisposeHandle(codes);
  return gStandardLoaded;
}

void ReleaseEncoding() {
  if (gEncodingOwned && gEncodingTable) DisposePtr(reinterpret_cast<Ptr>(gEncodingTable));
  gEncodingTable = nullptr;
  gEncodingOwned = false;
  gEncodingCount = 0;
}

void ResetEncoding() {
  ReleaseEncoding();
  gEncodingKind = kEncodingStandard;
}

// The range of entries with this name (several codes may share one glyph).
void FindGlyphCodes(const char* name, std::int32_t length, std::int32_t* first, std::int32_t* last) {
  *first = 0;
  *last = -1;
  // Refusing the empty name matters: codes without a name have length 0 in the table and would
  // otherwise all match. A refused name leaves the empty range 0 to -1.
  if (!gEncodingTable || length <= 0 || length > 15) return;
  EncodingEntry key{};
  std::memcpy(key.name, name, static_cast<std::size_t>(length));
  key.length = static_cast<std::int16_t>(length);
  EncodingEntry* begin = gEncodingTable;
  EncodingEntry* end = gEncodingTable + gEncodingCount;
  // Equal names stand side by side after sorting. If codes 32 and 160 are both named "space", the
  // range covers both entries.
  auto range = std::equal_range(begin, end, key, NameLess);
  *first = static_cast<std::int32_t>(range.first - begin);
  *last = static_cast<std::int32_t>(range.second - begin) - 1;
}

// ---------------------------------------------------------------------------
// Tokens

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// A delimiter also ends the token before it, so "/a/b" gives two tokens. Braces and parentheses
// are not delimiters and stay part of a word.
bool Delimiter(char c) { return c == '/' || c == '[' || c == ']'; }

struct Token {
  std::int32_t start = 0;
  std::int32_t length = 0;
};

// A read position in the file text, which it does not own. Next moves pos, also past tokens the
// caller then rejects; Peek and GiveBack are the ways to leave a token for the next reader.
struct Cursor {
  char* text;
  std::int32_t size;
  std::int32_t pos;

  // With skipAfter 0 just one byte is taken after the token. This is needed before binary data,
  // whose first bytes may look like blanks.
  bool Next(Token* t, std::int16_t skipAfter = 1) {
    return NextType1Token(text, &pos, size, &t->start, &t->length, skipAfter) == 0;
  }
  // The next token without taking it.
  bool Peek(Token* t) {
    const std::int32_t saved = pos;
    const bool ok = Next(t);
    pos = saved;
    return ok;
  }
  void GiveBack(const Token& t) { pos = t.start; }
  // A prefix test, so longer tokens that start with the key pass too; Is demands the whole word.
  bool Begins(const Token& t, const char* key) const {
    const auto n = static_cast<std::int32_t>(std::strlen(key));
    return t.length >= n && std::memcmp(text + t.start, key, static_cast<std::size_t>(n)) == 0;
  }
  bool Is(const Token& t, const char* word) const {
    return t.length == static_cast<std::int32_t>(std::strlen(word)) && Begins(t, word);
  }
  bool AllDigits(const Token& t) const {
    if (t.length <= 0) return false;
    for (std::int32_t i = 0; i < t.length; ++i)
      if (text[t.start + i] < '0' || text[t.start + i] > '9') return false;
    return true;
  }
  // An optionally signed integer within 32 bits.
  bool Integer(const Token& t, std::int32_t* value) const {
    std::int32_t i = 0;
    bool negative = false;
    if (t.length > 0 && (text[t.start] == '-' || text[t.start] == '+')) {
      negative = text[t.start] == '-';
      i = 1;
    }
    if (i >= t.length) return false;
    std::int64_t v = 0;
    for (; i < t.length; ++i) {
      const char c = text[t.start + i];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
      // Tested after each digit, so the 64-bit value cannot overflow however long the token is.
      // The test comes before the sign is applied, so -2147483648 is refused as well.
      if (v > std::numeric_limits<std::int32_t>::max()) return false;
    }
    *value = static_cast<std::int32_t>(negative ? -v : v);
    return true;
  }
  bool Real(const Token& t, double* value) const {
    char buffer[64];
    if (t.length <= 0 || t.length >= static_cast<std::int32_t>(sizeof buffer)) return false;
    // The token has no closing zero in the text and strtod needs one, hence the copy.
    std::memcpy(buffer, text + t.start, static_cast<std::size_t>(t.length));
    buffer[t.length] = 0;
    char* stop = nullptr;
    const double v = std::strtod(buffer, &stop);
    // "nan", "inf" or a number past the doubles' range is no number of a font.
    if (stop == buffer || !std::isfinite(v)) return false;
    *value = v;
    return true;
  }
  // Past the end of the line (CR or LF); false when the text ends first.
  bool SkipLine() {
    while (pos < size && text[pos] != '\n' && text[pos] != '\r') ++pos;
    // Of a CR LF pair only the CR is passed; the LF is skipped as a blank before the next token.
    if (pos >= size) return false;
    ++pos;
    return true;
  }
  // Skips tokens up to (and gives back) the first one that is the word.
  bool SkipTo(const char* word) {
    Token t;
    while (Next(&t))
      if (Is(t, word)) {
        GiveBack(t);
        return true;
      }
    return false;
  }
  // Skips tokens up to the first count (all digits, 1 to 32767).
  // The count of subroutines or charstrings. Each entry takes a few tokens at least ("/a
  // 0 RD " or "dup 0 0 RD "): no more are allocated than the rest of the text can hold
  // (a dictionary may be declared larger than what it holds).
  std::int16_t Count(std::int32_t* count) {
    Token t;
    while (Next(&t)) {
      if (!AllDigits(t)) continue;
      std::int32_t v = 0;
      if (!Integer(t, &v) || v <= 0 || v > kMaxCount) return kType1Malformed;
      // With 800 bytes left, a declared count of 5000 becomes 100.
      v = std::min(v, (size - pos) / kLeastEntryBytes);
      if (v <= 0) return kType1Malformed;
      *count = v;
      return 0;
    }
    return kType1Malformed;
  }
};

// The Type 1 stream cipher, in place: the high byte of r is XORed onto each byte, and r then moves
// on with the cipher byte, not the plain one. A run must start at the random bytes, since they
// bring r to the right state for the first real byte. Running it twice over the same bytes ruins
// them, so callers have to know what is already plain.
void Decrypt(char* bytes, std::int32_t n, std::uint16_t r) {
  for (std::int32_t i = 0; i < n; ++i) {
    const auto cipher = static_cast<std::uint8_t>(bytes[i]);
    bytes[i] = static_cast<char>(cipher ^ (r >> 8));
    r = static_cast<std::uint16_t>((cipher + r) * 52845u + 22719u);
  }
}

// The random bytes before a charstring or subroutine: lenIV, or none when it is -1.
std::int32_t RandomBytes(const Type1FontRecord* font) { return font->lenIV < 0 ? 0 : font->lenIV; }

// ---------------------------------------------------------------------------
// The file text of the read in hand, for the interpretation of pending glyphs.

struct ReadText {
  char* text = nullptr;
  std::int32_t size = 0;
  std::vector<std::uint8_t> decrypted;  // per glyph: its charstring was decrypted in this text
};
// Set only while LoadType1Glyphs has a file in memory. Null tells InterpretPendingType1Glyph that
// there is no text to work on.
ReadText* gRead = nullptr;

// Decrypts a charstring or subroutine from its random bytes; false when it does not lie in the text.
bool DecryptStored(const Type1FontRecord* font, char* text, std::int32_t size, std::int32_t offset,
                   std::int32_t length) {
  const std::int32_t skip = RandomBytes(font);
  // The stored offset points behind the random bytes, so decryption begins earlier: offset 504,
  // length 20 and lenIV 4 decrypt 24 bytes from 500. Offset is compared with size before the
  // subtraction, so the difference is never negative.
  if (offset < skip || length < 0 || offset > size || length > size - offset) return false;
  if (font->lenIV >= 0) Decrypt(text + offset - skip, length + skip, kCharStringKey);
  return true;
}

// ---------------------------------------------------------------------------
// The parts of a font

std::int16_t ParseEncoding(Cursor& c, const Token& value) {
  if (c.Begins(value, "StandardEncoding") || c.Begins(value, "ISOLatin1Encoding")) {
    // Text is Windows-1252 here: both name their glyphs through the same table of names.
    gEncodingKind = c.Begins(value, "StandardEncoding") ? kEncodingStandard : kEncodingLatin1;
    if (!LoadStandardTables()) return kType1NoMemory;
    gEncodingTable = gStandardNames;
    gEncodingOwned = false;
    gEncodingCount = kEncodingEntries;
    return 0;
  }
  gEncodingKind = kEncodingOwn;
  std::int32_t n = 0;
  // Otherwise the value is the length of an array, as in "/Encoding 256 array".
  if (!c.AllDigits(value) || !c.Integer(value, &n) || n <= 0 || n > kMaxCount) return kType1Malformed;
  auto* table = reinterpret_cast<EncodingEntry*>(NewPtrClear(static_cast<std::uint32_t>(n * sizeof(EncodingEntry))));
  if (!table) {
    MemError();
    return kType1NoMemory;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    // Each entry carries its code, because sorting by name moves it away from its index.
    table[i].code = static_cast<std::int16_t>(i);
    table[i].length = -1;
  }
  // Handed to the globals before parsing goes on, so on the error returns below ReleaseEncoding
  // can still find and free the table.
  gEncodingTable = table;
  gEncodingOwned = true;
  gEncodingCount = n;
  if (!c.SkipTo("dup")) return kType1Malformed;
  for (std::int32_t i = 0; i < n; ++i) {
    Token dup, code, name, put;
    if (!c.Next(&dup)) return kType1Malformed;
    // The first token that is not "dup" ends the list, even if fewer than n codes were named.
    if (!c.Is(dup, "dup")) {
      c.GiveBack(dup);
      break;
    }
    if (!c.Next(&code) || !c.Next(&name) || !c.Next(&put)) return kType1Malformed;
    std::int32_t k = -1;
    // The four tokens are taken before these tests, so an unusable entry is passed over and the
    // next "dup" is still found.
    if (!c.Integer(code, &k) || k < 0 || k >= n || k > 255) continue;
    if (name.length < 1 || c.text[name.start] != '/') continue;
    const std::int32_t length = std::min<std::int32_t>(name.length - 1, 15);
    std::memset(table[k].name, 0, sizeof table[k].name);
    std::memcpy(table[k].name, c.text + name.start + 1, static_cast<std::size_t>(length));
  }
  // Lengths are taken once the names are final, since a code may be set twice. Codes without a
  // name get length 0 and sort to the front.
  for (std::int32_t i = 0; i < n; ++i) table[i].length = static_cast<std::int16_t>(std::strlen(table[i].name));
  std::sort(table, table + n, NameLess);
  return 0;
}

std::int16_t ParseType1FontDict(Type1FontRecord* font, Cursor& c) {
  static const double kDefaultMatrix[6] = {0.001, 0, 0, 0.001, 0, 0};
  std::memcpy(font->fontMatrix, kDefaultMatrix, sizeof kDefaultMatrix);
  bool encoding = false, name = false, matrix = false;
  Token value;
  std::int32_t afterEncoding = 0;
  // The three keys may come in any order, so the loop only remembers where the encoding's value
  // ended. Its entries are parsed afterwards, when the other two keys are known.
  while (!(encoding && name && matrix)) {
    Token t;
    if (!c.Next(&t)) return kType1Malformed;
    if (c.Begins(t, "/Encoding")) {
      if (!c.Next(&value)) return kType1Malformed;
      afterEncoding = c.pos;
      encoding = true;
    } else if (t.length >= 8 && std::memcmp(c.text + t.start, "/FontName", 8) == 0) {
      Token n;
      if (!c.Next(&n)) return kType1Malformed;
      const std::int32_t skip = n.length > 0 && c.text[n.start] == '/' ? 1 : 0;
      const std::int32_t length = std::min<std::int32_t>(n.length - skip, 64);
      std::memset(font->fontName, 0, sizeof font->fontName);
      std::memcpy(font->fontName, c.text + n.start + skip, static_cast<std::size_t>(length));
      name = true;
    } else if (c.Begins(t, "/FontMatrix")) {
      double m[6];
      for (double& v : m) {
        Token n;
        if (!c.Next(&n)) return kType1Malformed;
        if (!c.Real(n, &v)) v = 0;
      }
      // A zero scale would flatten every glyph, and a scale whose inverse is no number
      // would give glyphs of no size: such a matrix keeps the default.
      if (m[0] != 0 && m[3] != 0 && std::isfinite(1 / m[0]) && std::isfinite(1 / m[3]))
        std::memcpy(font->fontMatrix, m, sizeof m);
      matrix = true;
    }
  }
  // Returns to the point just after the encoding's value. The dictEnd saved below is therefore the
  // end of the encoding, and not of the whole dictionary; a later read searches for eexec from
  // there.
  c.pos = afterEncoding;
  if (std::int16_t err = ParseEncoding(c, value)) return err;
  font->dictEnd = c.pos;
  return 0;
}

std::int16_t DecryptEexecSection(Cursor& c) {
  Token t;
  for (;;) {
    // Only one byte may be taken after "eexec": the cipher text begins right behind it, and
    // skipping more would put the cipher out of step.
    if (!c.Next(&t, 0)) return kType1Malformed;
    if (c.Begins(t, "eexec")) break;
  }
  if (c.size - c.pos < kEexecRandomBytes) return kType1Malformed;
  // A hexadecimal eexec part (four hex digits first) is not decoded here.
  bool hex = true;
  for (std::int32_t i = 0; i < kEexecRandomBytes; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(c.text[c.pos + i]))) hex = false;
  if (hex) return kType1NotType1;
  // Runs to the end of the text, as the length of the encrypted part is not looked up. Clear text
  // behind that part turns to noise, so parsing has to finish before it.
  Decrypt(c.text + c.pos, c.size - c.pos, kEexecKey);
  std::memset(c.text + c.pos, ' ', kEexecRandomBytes);
  c.pos += kEexecRandomBytes;
  return 0;
}

// The binary bytes after an RD token: their start, checked against the text.
std::int16_t BinaryData(Cursor& c, std::int32_t length, std::int32_t* start) {
  Token rd;
  // Exactly one byte separates the RD token from the data; a second blank would already be data.
  if (!c.Next(&rd, 0)) return kType1Malformed;
  if (length < 0 || c.pos > c.size || length > c.size - c.pos) return kType1Malformed;
  *start = c.pos;
  c.pos += length;
  // Steps over one byte after the data and then the rest of the line, which holds the closing
  // token, such as ND.
  if (c.pos < c.size) ++c.pos;
  if (!c.SkipLine()) return kType1Malformed;
  return 0;
}

std::int16_t ReadType1Subrs(Type1FontRecord* font, Cursor& c) {
  Token t;
  for (;;) {
    if (!c.Next(&t)) return kType1Malformed;
    if (c.Begins(t, "/lenIV")) {
      Token v;
      std::int32_t lenIV = 0;
      if (!c.Next(&v) || !c.Integer(v, &lenIV) || lenIV < -1 || lenIV > kMaxCount) return kType1Malformed;
      // Counts only when it stands before the subroutines, as their decryption already depends on
      // it. Without it the default from StartFirstRead holds.
      font->lenIV = static_cast<std::int16_t>(lenIV);
    } else if (c.Begins(t, "/Subrs")) {
      break;
    } else if (c.Begins(t, "/CharStrings")) {
      // A font may have no subroutines at all.
      c.GiveBack(t);
      return 0;
    }
  }
  std::int32_t count = 0;
  if (std::int16_t err = c.Count(&count)) return err;
  // Cleared memory matters here: an index the font never defines keeps offset 0, and LaterRead
  // passes over such entries.
  font->subrs = reinterpret_cast<Type1SubrEntry*>(NewPtrClear(static_cast<std::uint32_t>(count * sizeof(Type1SubrEntry))));
  if (!font->subrs) {
    MemError();
    return kType1NoMemory;
  }
  font->subrCount = static_cast<std::int16_t>(count);
  if (!c.SkipTo("dup")) return kType1Malformed;
  const std::int32_t skip = RandomBytes(font);
  for (std::int32_t i = 0; i < count; ++i) {
    Token dup, index, length;
    if (!c.Next(&dup)) return kType1Malformed;
    if (!c.Is(dup, "dup")) {
      c.GiveBack(dup);
      break;
    }
    std::int32_t k = 0, n = 0, start = 0;
    if (!c.Next(&index) || !c.Next(&length) || !c.Integer(index, &k) || !c.Integer(length, &n))
      return kType1Malformed;
    if (std::int16_t err = BinaryData(c, n, &start)) return err;
    // The stated length includes the random bytes, so it cannot be smaller than their number.
    if (skip > n) return kType1Malformed;
    if (font->lenIV >= 0) Decrypt(c.text + start, n, kCharStringKey);
    // The data has been consumed by now, so ignoring an index outside the table leaves the cursor
    // at the next entry.
    if (k < 0 || k >= count) continue;
    font->subrs[k] = {start + skip, n - skip};
    // Compared only after decryption and behind the random bytes. The length test comes first so
    // that a short subroutine is not compared with bytes beyond its end.
    if (k == 0 && n - skip >= 10 &&
        std::memcmp(c.text + start + skip, kStandardFlexEnd, sizeof kStandardFlexEnd) == 0)
      font->standardFlex = 1;
  }
  return 0;
}

// Locates every charstring (decrypting those a code reaches); the needed ones
// are interpreted afterwards, when every seac component has been located.
std::int16_t ReadType1CharStrings(Type1FontRecord* font, Cursor& c) {
  Token t;
  for (;;) {
    if (!c.Next(&t)) return kType1Malformed;
    if (c.Begins(t, "/CharStrings")) break;
  }
  std::int32_t count = 0;
  if (std::int16_t err = c.Count(&count)) return err;
  font->glyphs =
      reinterpret_cast<Type1GlyphRecord*>(NewPtrClear(static_cast<std::uint32_t>(count * sizeof(Type1GlyphRecord))));
  if (!font->glyphs) {
    MemError();
    return kType1NoMemory;
  }
  font->glyphCount = static_cast<std::int16_t>(count);
  // Cleared memory would say 0, which could be the index of a real record; -1 marks a glyph
  // without a path.
  for (std::int32_t i = 0; i < count; ++i) font->glyphs[i].firstPath = -1;
  gRead->decrypted.assign(static_cast<std::size_t>(count), 0);
  for (;;) {
    // Passes over the rest of the dictionary's opening, such as "dict dup begin". Peek leaves the
    // first glyph name for the loop below.
    if (!c.Peek(&t)) return kType1Malformed;
    if (t.length > 0 && c.text[t.start] == '/') break;
    c.Next(&t);
  }
  const std::int32_t skip = RandomBytes(font);
  for (std::int32_t i = 0; i < count; ++i) {
    Token name, length;
    if (!c.Next(&name)) return kType1Malformed;
    if (name.length < 1 || c.text[name.start] != '/') {
      // The dictionary was made larger than the glyphs it holds.
      font->glyphCount = static_cast<std::int16_t>(i);
      break;
    }
    std::int32_t n = 0, start = 0;
    if (!c.Next(&length) || !c.Integer(length, &n)) return kType1Malformed;
    if (std::int16_t err = BinaryData(c, n, &start)) return err;
    if (skip > n) return kType1Malformed;
    std::int32_t first, last;
    FindGlyphCodes(c.text + name.start + 1, name.length - 1, &first, &last);
    // A glyph that no code reaches keeps its place in the numbering, but its bytes stay encrypted
    // and nothing is marked as pending.
    if (first > last) continue;
    for (std::int32_t e = first; e <= last; ++e) {
      const std::int16_t code = gEncodingTable[e].code;
      if (code >= 0 && code <= 255) font->codeToGlyph[code] = static_cast<std::int16_t>(i);
    }
    if (font->lenIV >= 0) Decrypt(c.text + start, n, kCharStringKey);
    // Keeps InterpretPendingType1Glyph from running the cipher over these bytes a second time.
    gRead->decrypted[static_cast<std::size_t>(i)] = 1;
    // A located charstring lies behind the font header, so its offset is above 0, and 0 is free to
    // mean that nothing is pending.
    font->glyphs[i].pendingOffset = start + skip;
    font->glyphs[i].pendingLength = n - skip;
  }
  return 0;
}

// Interprets the glyphs of the needed codes that are still pending; the first error.
std::int16_t InterpretNeeded(Type1FontRecord* font) {
  std::int16_t first = 0;
  for (int code = 0; code < 256; ++code) {
    if (!gNeededCodes[code]) continue;
    const std::int16_t glyph = font->codeToGlyph[code];
    if (glyph < 0 || glyph >= font->glyphCount) continue;
    // Both stacks are global. Values left by one glyph, above all by one that failed, would become
    // operands of the next.
    ClearOperandStack(&gOperandStack);
    ClearOperandStack(&gAuxiliaryStack);
    std::int16_t depth = 0;
    const std::int16_t err = InterpretPendingType1Glyph(font, glyph, &depth);
    // A failing glyph does not stop the rest; the first error is kept for the caller.
    if (err && !first) first = err;
  }
  return first;
}

// Besides freeing the three blocks it clears pointers and counts, so a second call does nothing
// and no index into freed memory passes a range check.
void FreeFontData(Type1FontRecord* r) {
  if (r->subrs) DisposePtr(reinterpret_cast<Ptr>(r->subrs));
  if (r->paths) DisposePtr(reinterpret_cast<Ptr>(r->paths));
  if (r->glyphs) DisposePtr(reinterpret_cast<Ptr>(r->glyphs));
  r->subrs = nullptr;
  r->paths = nullptr;
  r->glyphs = nullptr;
  r->subrCount = 0;
  r->glyphCount = -1;
  r->lastPath = -1;
  r->pathCapacity = 0;
}

std::int16_t StartFirstRead(Type1FontRecord* font) {
  // State 0 means nothing is held, 1 that a first read is under way, and 2 that subroutines and
  // charstrings have been located.
  font->state = 1;
  // Glyph 0 is a real index, so -1 stands for a code without a glyph.
  for (std::int16_t& g : font->codeToGlyph) g = -1;
  font->glyphCount = -1;
  font->dictEnd = -1;
  font->subrCount = 0;
  font->glyphs = nullptr;
  font->subrs = nullptr;
  font->standardFlex = 0;
  font->lastPath = -1;
  font->pathCapacity = 0;
  font->lenIV = kDefaultLenIV;
  font->paths = reinterpret_cast<Type1PathRecord*>(NewPtr(kFirstPathCapacity * sizeof(Type1PathRecord)));
  if (!font->paths) {
    MemError();
    font->state = 0;
    ReportMemoryError(kPathMemoryPart, kFirstPathCapacity);
    return kType1NoMemory;
  }
  font->pathCapacity = kFirstPathCapacity;
  return 0;
}

// Each step starts where the one before left the cursor, so their order is fixed. The encoding is
// needed only until the charstrings have been matched to codes, and it is released after an error
// too.
std::int16_t FirstRead(Type1FontRecord* font, Cursor& c) {
  if (!IsType1FontHeader(c.text, c.size)) return kType1NotType1;
  ResetEncoding();
  std::int16_t err = ParseType1FontDict(font, c);
  if (!err) err = DecryptEexecSection(c);
  if (!err) err = ReadType1Subrs(font, c);
  if (!err) err = ReadType1CharStrings(font, c);
  ReleaseEncoding();
  return err;
}

// The reloaded text is encrypted again, so the eexec part and the located subroutines are
// decrypted anew. Charstrings wait until they are asked for, which is why their flags start at 0.
std::int16_t LaterRead(Type1FontRecord* font, Cursor& c) {
  if (font->dictEnd < 0 || font->dictEnd > c.size) return kType1Malformed;
  c.pos = font->dictEnd;
  if (std::int16_t err = DecryptEexecSection(c)) return err;
  for (std::int16_t i = 0; i < font->subrCount; ++i) {
    const Type1SubrEntry& e = font->subrs[i];
    if (e.offset > 0 && !DecryptStored(font, c.text, c.size, e.offset, e.length)) return kType1Malformed;
  }
  gRead->decrypted.assign(static_cast<std::size_t>(std::max<std::int16_t>(font->glyphCount, 0)), 0);
  return 0;
}

}  // namespace

std::int16_t NextType1Token(const char* text, std::int32_t* pos, std::int32_t end, std::int32_t* start,
                            std::int32_t* length, std::int16_t skipAfter) {
  std::int32_t p = *pos;
  while (p < end && Blank(text[p])) ++p;
  if (p >= end) {
    *pos = end;
    return -1;
  }
  const std::int32_t s = p;
  // Taking one character without a test lets a name keep its slash, makes a lone bracket a token,
  // and ensures that each call moves forward.
  ++p;  // the first character, a delimiter or not
  while (p < end && !Blank(text[p]) && !Delimiter(text[p])) ++p;
  *start = s;
  *length = p - s;
  if (skipAfter == 0) {
    if (p < end) ++p;
  } else {
    while (p < end && (Blank(text[p]) || Delimiter(text[p]))) ++p;
  }
  // Gives back a slash that the skipping went over, since it belongs to the next name. In
  // "/FontName /Abc" the first token is "/FontName"; skipping stops at "A", and this step returns
  // to the slash, so "/Abc" comes next.
  if (p > s + *length && text[p - 1] == '/') --p;
  *pos = p;
  return 0;
}

// Returns one block that the caller must dispose of, or null on failure. A first byte of 0x80
// marks a segmented file, whose segment headers are left out and whose data is joined; other files
// are taken as they are. A positive headerBytes limits the result to that many bytes.
char* ReadType1FontFile(const char* name, std::int16_t folderNumber, std::int32_t headerBytes, std::int32_t* size) {
  *size = 0;
  char folder[300];
  if (!name || GetWorkingDirPath(folder, folderNumber) != noErr) return nullptr;
  const std::string path = std::string(folder) + name;
  std::FILE* f = std::fopen(win32::HostPath(path).c_str(), "rb");
  // Counts attempts, including those where the file does not open.
  ++gType1FileReads;
  if (!f) return nullptr;
  char* block = nullptr;
  std::int32_t used = 0;
  bool ok = false;
  long fileSize = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) fileSize = std::ftell(f);
  if (fileSize > 0 && fileSize < std::numeric_limits<std::int32_t>::max() / 2 && std::fseek(f, 0, SEEK_SET) == 0) {
    const auto total = static_cast<std::int32_t>(fileSize);
    const std::int32_t capacity = headerBytes > 0 ? std::min(total, headerBytes) : total;
    // One byte more than the data, for the closing zero written at the end.
    block = reinterpret_cast<char*>(NewPtr(static_cast<std::uint32_t>(capacity + 1)));
    if (!block) MemError();
    int first = block ? std::fgetc(f) : EOF;
    if (first == 0x80) {
      std::int32_t consumed = 0;
      ok = true;
      std::fseek(f, 0, SEEK_SET);
      while (ok && consumed < total) {
        std::uint8_t head[6];
        if (std::fread(head, 1, 2, f) != 2) {
          ok = false;
          break;
        }
        // The end segment has a type but no length field, so this test must come before the next
        // four bytes are read.
        if (head[1] == 3) break;
        if (std::fread(head + 2, 1, 4, f) != 4 || head[0] != 0x80 || head[1] < 1 || head[1] > 3) {
          ok = false;
          break;
        }
        // The length is stored low byte first: the bytes 00 02 00 00 mean 512.
        const std::uint32_t length = static_cast<std::uint32_t>(head[2]) | static_cast<std::uint32_t>(head[3]) << 8 |
                                     static_cast<std::uint32_t>(head[4]) << 16 |
                                     static_cast<std::uint32_t>(head[5]) << 24;
        // Consumed counts finished segments with their headers, so the six bytes of this header
        // are taken off separately.
        if (length > static_cast<std::uint32_t>(total - consumed - 6)) {
          ok = false;
          break;
        }
        auto take = static_cast<std::int32_t>(length);
        if (headerBytes > 0) take = std::min(take, headerBytes);
        if (take > capacity - used || std::fread(block + used, 1, static_cast<std::size_t>(take), f) !=
                                          static_cast<std::size_t>(take)) {
          ok = false;
          break;
        }
        used += take;
        consumed += static_cast<std::int32_t>(length) + 6;
        // A header request is served from the first segment alone, even when that is shorter than
        // headerBytes.
        if (headerBytes > 0) break;
      }
    } else if (first != EOF) {
      std::fseek(f, 0, SEEK_SET);
      ok = std::fread(block, 1, static_cast<std::size_t>(capacity), f) == static_cast<std::size_t>(capacity);
      used = capacity;
    }
  }
  std::fclose(f);
  if (!ok) {
    if (block) DisposePtr(reinterpret_cast<Ptr>(block));
    return nullptr;
  }
  block[used] = 0;
  *size = used;
  return block;
}

std::int16_t IsType1FontHeader(const char* text, std::int32_t size) {
  if (!text) return 0;
  if (size >= 12 && std::memcmp(text, "%!FontType1-", 12) == 0) return 1;
  if (size >= 18 && std::memcmp(text, "%!PS-AdobeFont-1.0", 18) == 0) return 1;
  return 0;
}

std::int16_t CheckType1FontFile(const char* name, std::int16_t folderNumber) {
  std::int32_t size = 0;
  char* text = ReadType1FontFile(name, folderNumber, kType1HeaderBytes, &size);
  if (!text) return 0;
  const std::int16_t result = IsType1FontHeader(text, size);
  DisposePtr(reinterpret_cast<Ptr>(text));
  return result;
}

std::int16_t LoadType1Glyphs(Type1FontTable* table, std::int16_t fontIndex, std::int16_t mode, const char* text,
                             std::int32_t length) {
  if (!table || fontIndex < 0 || fontIndex >= table->fontCount || !table->fonts) return kType1NoMemory;
  Type1FontRecord* font = &table->fonts[fontIndex];
  char name[kFileRefBufferSize + 1];
  if (GetFileRefName(&font->file, name) != 0) return kType1Unreadable;

  // Mode 1 fetches just the font name from the start of the file and leaves the state and the
  // glyphs as they were.
  if (mode == 1) {
    std::int32_t size = 0;
    char* data = ReadType1FontFile(name, font->folderNumber, kType1NameBytes, &size);
    if (!data) return kType1Unreadable;
    std::int16_t err = kType1Malformed;
    if (!IsType1FontHeader(data, size)) {
      err = kType1NotType1;
    } else {
      Cursor c{data, size, 0};
      Token t, value;
      while (c.Next(&t)) {
        if (t.length < 8 || std::memcmp(data + t.start, "/FontName", 8) != 0) continue;
        if (!c.Next(&value)) break;
        const std::int32_t skip = value.length > 0 && data[value.start] == '/' ? 1 : 0;
        const std::int32_t n = std::min<std::int32_t>(value.length - skip, 64);
        std::memset(font->fontName, 0, sizeof font->fontName);
        std::memcpy(font->fontName, data + value.start + skip, static_cast<std::size_t>(n));
        err = 0;
        break;
      }
    }
    DisposePtr(reinterpret_cast<Ptr>(data));
    return err;
  }

  if (font->state == 0)
    if (std::int16_t err = StartFirstRead(font)) return err;
  std::memset(gNeededCodes, 0, sizeof gNeededCodes);
  bool any = false;
  for (std::int32_t i = 0; text && i < length; ++i) {
    const auto code = static_cast<std::uint8_t>(text[i]);
    // Before the first read nothing is known about the glyphs, so each code of the text is wanted.
    // Afterwards a code counts only if its glyph exists and is still pending, so a text that is
    // already loaded causes no file read.
    if (font->glyphs) {
      const std::int16_t g = font->codeToGlyph[code];
      if (g < 0 || g >= font->glyphCount || font->glyphs[g].pendingOffset == 0) continue;
    }
    gNeededCodes[code] = 1;
    any = true;
  }
  if (!any) {
    // With an empty text on a new font, the path block from StartFirstRead is given back and the
    // font returns to state 0.
    if (font->state == 1) {
      FreeFontData(font);
      font->state = 0;
    }
    return 0;
  }

  const bool first = font->state == 1;
  std::int32_t size = 0;
  char* data = ReadType1FontFile(name, font->folderNumber, 0, &size);
  std::int16_t err = 0;
  if (!data) {
    err = kType1Unreadable;
  } else {
    ReadText read;
    read.text = data;
    read.size = size;
    ReadText* saved = gRead;
    gRead = &read;
    Cursor c{data, size, 0};
    err = first ? FirstRead(font, c) : LaterRead(font, c);
    if (!err) {
      // Set before the interpretation: once the parts are located the font is kept, even if one of
      // its glyphs then fails and its error is returned.
      if (first) font->state = 2;
      err = InterpretNeeded(font);
    }
    // The read lives on this stack frame, so the pointer must be put back before the frame ends.
    // Restoring the former value, not null, keeps an outer load working.
    gRead = saved;
    DisposePtr(reinterpret_cast<Ptr>(data));
  }
  if (first && font->state != 2) {
    // A first read that failed leaves nothing behind: the next request starts again.
    FreeFontData(font);
    font->state = 0;
  }
  return err;
}

std::int16_t InterpretPendingType1Glyph(Type1FontRecord* font, std::int16_t glyph, std::int16_t* depth) {
  if (!font || !font->glyphs || glyph < 0 || glyph >= font->glyphCount) return kType1Malformed;
  Type1GlyphRecord& g = font->glyphs[glyph];
  if (g.pendingOffset == 0 || !gRead) return 0;
  const std::int32_t offset = g.pendingOffset, length = g.pendingLength;
  // Cleared before the run, so a charstring that leads back to its own glyph finds nothing pending
  // and returns at once. It also means that a glyph that failed is not tried again.
  g.pendingOffset = 0;
  g.pendingLength = 0;
  auto index = static_cast<std::size_t>(glyph);
  const bool decrypted = index < gRead->decrypted.size() && gRead->decrypted[index];
  if (!decrypted) {
    if (!DecryptStored(font, gRead->text, gRead->size, offset, length)) return kType1Malformed;
    if (index < gRead->decrypted.size()) gRead->decrypted[index] = 1;
  } else if (offset > gRead->size || length > gRead->size - offset) {
    return kType1Malformed;
  }
  // The caller's depth goes into the new state, so a component glyph continues the count instead
  // of starting again at 0.
  CharStringState state{*depth, 0, 0, 0, 0};
  const std::int16_t err =
      RunCharString(font, gRead->text, gRead->size, reinterpret_cast<const std::uint8_t*>(gRead->text) + offset,
                    length, glyph, &state);
  return err == kCharStringTooDeep ? kType1Unreadable : err;
}

std::int16_t SeacGlyphOfCode(const Type1FontRecord* font, std::int32_t code) {
  if (code < 0 || code > 255) return -1;
  // Codes up to 127 are looked up as they are. Higher ones are first translated from the standard
  // encoding to the font's character codes: code 200 reads entry 72.
  if (code > 127) {
    if (!LoadStandardTables()) return -1;
    code = gSeacCodes[code - 128];
    if (code < 0 || code > 255) return -1;
  }
  const std::int16_t glyph = font->codeToGlyph[code];
  return glyph >= 0 && glyph < font->glyphCount ? glyph : -1;
}

void GetType1GlyphMetrics(const Type1FontRecord* font, std::uint8_t code, double* advance, double* sideBearing) {
  const std::int16_t g = font && font->glyphs ? font->codeToGlyph[code] : -1;
  // Both results are set on this path too, so a null font or a code without a glyph gives advance
  // 1 and side bearing 0.
  if (g < 0 || g >= font->glyphCount) {
    *advance = 1;
    *sideBearing = 0;
    return;
  }
  *advance = font->glyphs[g].wx;
  *sideBearing = font->glyphs[g].sbx;
}

// Frees what the record holds, not the record itself. State 0 makes the next request begin with a
// first read.
void ReleaseType1FontRecord(Type1FontRecord* record) {
  if (!record) return;
  FreeFontData(record);
  if (record->state != 0) record->state = 0;
}
