// The Type 1 reader against FreeType on the fonts-urw-base35 fonts and on fonts
// made here (seac, a custom encoding, lenIV 0 and -1, flex), damaged files, and
// the Type 1 font table scanned from a PSFONTS folder and a listed folder.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/strings.h"
#include "platform/win32/memory.h"
#include "shell/defaultsfile.h"
#include "tests/mutation.h"
#include "tests/text/text_fixture.h"
#include "tests/text/type1_fonts.h"
#include "text/fonts/charstrings.h"
#include "text/fonts/type1table.h"
#include "text/fonttable.h"
#include "toolbox/resources.h"

namespace texttest {
namespace {

using namespace type1fixture;

struct Pt {
  long x, y;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};
using Contours = std::vector<std::vector<Pt>>;

// A contour's closing repeat of its first point is left out on both sides.
void Normalise(Contours& c) {
  for (auto& contour : c)
    if (contour.size() > 1 && contour.front() == contour.back()) contour.pop_back();
}

Contours FromRecords(const Type1FontRecord& f, std::int16_t glyph) {
  Contours out;
  const Type1GlyphRecord& g = f.glyphs[glyph];
  long x = 0, y = 0;
  for (std::int32_t i = 0; i < g.pathCount; ++i) {
    const Type1PathRecord& r = f.paths[g.firstPath + i];
    if (r.kind == kPathSideBearing) {
      x = r.x;
      y = r.y;
      continue;
    }
    if (r.kind == kPathClose) continue;
    x += r.x;
    y += r.y;
    if (r.kind == kPathMove || out.empty()) out.emplace_back();
    out.back().push_back({x, y});
  }
  Normalise(out);
  return out;
}

class FreeTypeFace {
 public:
  explicit FreeTypeFace(const std::string& path) {
    FT_Init_FreeType(&library_);
    if (FT_New_Face(library_, path.c_str(), 0, &face_)) face_ = nullptr;
  }
  ~FreeTypeFace() {
    if (face_) FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  bool ok() const { return face_ != nullptr; }
  // The unscaled outline and advance of a glyph name; false when the font has no such glyph.
  bool Load(const std::string& name, Contours* contours, long* advance) {
    FT_UInt index = FT_Get_Name_Index(face_, const_cast<char*>(name.c_str()));
    if (index == 0 && name != ".notdef") return false;
    if (FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE)) return false;
    const FT_Outline& o = face_->glyph->outline;
    contours->clear();
    int first = 0;
    for (int c = 0; c < o.n_contours; ++c) {
      contours->emplace_back();
      for (int p = first; p <= o.contours[c]; ++p) contours->back().push_back({o.points[p].x, o.points[p].y});
      first = o.contours[c] + 1;
    }
    Normalise(*contours);
    *advance = face_->glyph->metrics.horiAdvance;
    return true;
  }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// The glyph name of every code, from 'Pstb' 1.
std::vector<std::string> CodeNames() {
  std::vector<std::string> names(256);
  Handle h = nullptr;
  std::int32_t size = 0;
  if (LoadResourceCopy(FourCC("Pstb"), 1, &h, &size) != noErr || size < 5120) return names;
  for (int i = 0; i < 256; ++i) {
    const char* e = *h + 20 * i;
    const int code = (static_cast<unsigned char>(e[16]) << 8) | static_cast<unsigned char>(e[17]);
    names[static_cast<std::size_t>(code & 255)] = std::string(e, strnlen(e, 16));
  }
  DisposeHandle(h);
  return names;
}

std::string AllCodes() {
  std::string s;
  for (int c = 1; c < 256; ++c) s += static_cast<char>(c);
  return s;
}

class Type1 : public TextTest {
 protected:
  void TearDown() override {
    FreeType1FontTable(&table_);
    TextTest::TearDown();
  }
  // The table of the test's PSFONTS folder, read in full.
  Type1FontTable* Scan(std::int16_t full = 1) {
    FreeType1FontTable(&table_);
    table_ = BuildType1FontTable(full);
    return table_;
  }
  // One made font, its table and the result of loading the text's glyphs.
  std::int16_t LoadMade(const std::string& file, const std::string& text) {
    WriteFile(psfonts_, "made.pfb", file);
    if (!Scan() || table_->fontCount != 1) return 99;
    return LoadType1Glyphs(table_, 0, 0, text.data(), static_cast<std::int32_t>(text.size()));
  }
  Type1FontRecord& font(std::int16_t i = 0) { return table_->fonts[i]; }
  std::int16_t GlyphOf(unsigned char code, std::int16_t i = 0) { return font(i).codeToGlyph[code]; }

  // Every glyph the encoding reaches equals FreeType's outline of its name.
  void ExpectLikeFreeType(const std::string& path, std::int16_t i, const std::vector<std::string>& names) {
    FreeTypeFace ft(path);
    ASSERT_TRUE(ft.ok()) << path;
    int compared = 0;
    for (int code = 0; code < 256; ++code) {
      const std::int16_t g = GlyphOf(static_cast<unsigned char>(code), i);
      if (g < 0) continue;
      Contours expected;
      long advance = 0;
      ASSERT_TRUE(ft.Load(names[static_cast<std::size_t>(code)], &expected, &advance)) << names[code];
      EXPECT_EQ(FromRecords(font(i), g), expected) << path << " " << names[code];
      EXPECT_EQ(font(i).glyphs[g].wx, advance) << names[code];
      ++compared;
    }
    EXPECT_GT(compared, 150) << path;
  }

  Type1FontTable* table_ = nullptr;
};

// Equality of contour lists, printed point by point when they differ.
void PrintTo(const Contours& c, std::ostream* os) {
  for (const auto& contour : c) {
    *os << "[";
    for (const Pt& p : contour) *os << "(" << p.x << "," << p.y << ")";
    *os << "]";
  }
}

TEST_F(Type1, UrwFontsReadAsFreeTypeReadsThem) {
  const std::vector<std::string> names = CodeNames();
  const std::string sans = std::string(kSystemType1) + "NimbusSans-Regular.pfb";
  const std::string mono = std::string(kSystemType1) + "NimbusMonoPS-Regular.pfb";
  if (!std::filesystem::exists(sans) || !std::filesystem::exists(mono)) GTEST_SKIP() << "fonts-urw-base35 missing";
  AddFont(sans, "a.pfb");
  AddFont(mono, "b.pfb");
  // The unsegmented copies as .pfb files.
  AddFont(std::string(kUrwFolder) + "NimbusSans-Regular.t1", "c.pfb");
  AddFont(std::string(kUrwFolder) + "NimbusMonoPS-Regular.t1", "d.pfb");
  ASSERT_NE(Scan(0), nullptr);
  ASSERT_EQ(table_->fontCount, 4);  // a light scan keeps files of one name
  ASSERT_NE(Scan(), nullptr);
  ASSERT_EQ(table_->fontCount, 2);  // a full scan keeps the first file of a name
  EXPECT_STREQ(font(0).fontName, "NimbusSans-Regular");
  EXPECT_STREQ(font(1).fontName, "NimbusMonoPS-Regular");
  const std::string all = AllCodes();
  for (std::int16_t i = 0; i < 2; ++i) {
    ASSERT_EQ(LoadType1Glyphs(table_, i, 0, all.data(), static_cast<std::int32_t>(all.size())), 0);
    EXPECT_EQ(font(i).state, 2);
    // A name at two codes serves both.
    EXPECT_EQ(GlyphOf(32, i), GlyphOf(160, i));
    EXPECT_EQ(GlyphOf('-', i), GlyphOf(173, i));
    EXPECT_GE(GlyphOf(0xE9, i), 0);  // eacute
  }
  ExpectLikeFreeType(sans, 0, names);
  ExpectLikeFreeType(mono, 1, names);

  // The unsegmented forms, read on their own.
  std::filesystem::remove(psfonts_ + "/a.pfb");
  std::filesystem::remove(psfonts_ + "/b.pfb");
  ASSERT_NE(Scan(), nullptr);
  ASSERT_EQ(table_->fontCount, 2);
  for (std::int16_t i = 0; i < 2; ++i)
    ASSERT_EQ(LoadType1Glyphs(table_, i, 0, all.data(), static_cast<std::int32_t>(all.size())), 0);
  ExpectLikeFreeType(std::string(kUrwFolder) + "NimbusSans-Regular.t1", 0, names);
  ExpectLikeFreeType(std::string(kUrwFolder) + "NimbusMonoPS-Regular.t1", 1, names);
}

// A font with A, B, acute and Aacute (made with seac), and a flex glyph F.
FontSpec SeacFont() {
  FontSpec spec;
  spec.subrs = FlexSubrs();
  spec.glyphs.push_back({".notdef", Nums({0, 500}) + Op(13) + Op(14)});
  spec.glyphs.push_back({"Aacute", Nums({20, 600}) + Op(13) + Nums({40, 150, 300}) + Nums({65, 194}) + Esc(6)});
  spec.glyphs.push_back(Square("A", 20, 600));
  spec.glyphs.push_back({"acute", Nums({40, 300}) + Op(13) + Nums({0, 0}) + Op(21) + Nums({60, 0}) + Op(5) +
                                      Nums({-30, 80}) + Op(5) + Op(9) + Op(14)});
  spec.glyphs.push_back(Square("B", 5, 500));
  std::string flex = Nums({10, 700}) + Op(13) + Nums({0, 0}) + Op(21) + Num(1) + Op(10);
  const int moves[7][2] = {{200, 0}, {-100, 30}, {50, 20}, {50, 0}, {50, 0}, {50, -20}, {50, -30}};
  for (auto& m : moves) flex += Nums({m[0], m[1]}) + Op(21) + Num(2) + Op(10);
  flex += Nums({50, 200, 0}) + Num(0) + Op(10) + Num(-200) + Op(7) + Op(9) + Op(14);
  spec.glyphs.push_back({"F", flex});
  return spec;
}

TEST_F(Type1, SeacFlexAndLaterReadsMatchFreeType) {
  const FontSpec spec = SeacFont();
  const std::string file = Pfb(spec);
  ASSERT_EQ(LoadMade(file, "\xC1"), 0);  // Aacute in Windows-1252
  EXPECT_TRUE(font().standardFlex);
  const std::int16_t aacute = GlyphOf(0xC1), a = GlyphOf('A'), acute = GlyphOf(0xB4);
  ASSERT_GE(aacute, 0);
  ASSERT_GE(a, 0);
  ASSERT_GE(acute, 0);
  // The components were interpreted first, and the accented glyph's records are one run.
  const Type1GlyphRecord& g = font().glyphs[aacute];
  EXPECT_EQ(g.pathCount, 1 + font().glyphs[a].pathCount + font().glyphs[acute].pathCount);
  EXPECT_EQ(g.firstPath + g.pathCount - 1, font().lastPath);
  EXPECT_EQ(g.sbx, 40);  // the accent's side bearing, as the operator sets it

  const std::string path = psfonts_ + "/made.pfb";
  FreeTypeFace ft(path);
  ASSERT_TRUE(ft.ok());
  Contours expected;
  long advance = 0;
  ASSERT_TRUE(ft.Load("Aacute", &expected, &advance));
  EXPECT_EQ(FromRecords(font(), aacute), expected);
  EXPECT_EQ(advance, 600);

  // Characters already interpreted open no file; pending ones are read again.
  const std::int32_t reads = gType1FileReads;
  EXPECT_EQ(LoadType1Glyphs(table_, 0, 0, "A\xB4", 2), 0);
  EXPECT_EQ(gType1FileReads, reads);
  ASSERT_EQ(LoadType1Glyphs(table_, 0, 0, "BF", 2), 0);
  EXPECT_EQ(gType1FileReads, reads + 1);
  for (const char* name : {"B", "F"}) {
    ASSERT_TRUE(ft.Load(name, &expected, &advance));
    EXPECT_EQ(FromRecords(font(), GlyphOf(static_cast<unsigned char>(name[0]))), expected) << name;
  }
}

TEST_F(Type1, OperandSumsBeyondThirtyTwoBitsMakeTheCharstringMalformed) {
  constexpr std::int32_t kMost = 2147483647, kLeast = -2147483647 - 1;
  auto seac = [](std::int32_t asb, std::int32_t adx, std::int32_t ady) {
    FontSpec spec = SeacFont();
    spec.glyphs[1].charstring = Nums({20, 600}) + Op(13) + Nums({asb, adx, ady}) + Nums({65, 194}) + Esc(6);
    // The accent sits 5 units up (sbw), so that its vertical offset is worked too.
    spec.glyphs[3].charstring.replace(0, Nums({40, 300}).size() + 1, Nums({40, 5, 300, 0}) + Esc(7));
    return spec;
  };
  // A flex whose reference point and next move add up past 32 bits.
  FontSpec flex = SeacFont();
  std::string cs = Nums({10, 700}) + Op(13) + Nums({0, 0}) + Op(21) + Num(1) + Op(10);
  const std::int32_t moves[7][2] = {{kMost, 0}, {100, kLeast}, {50, -20}, {50, 0}, {50, 0}, {50, -20}, {50, -30}};
  for (auto& m : moves) cs += Nums({m[0], m[1]}) + Op(21) + Num(2) + Op(10);
  flex.glyphs[5].charstring = cs + Nums({50, 200, 0}) + Num(0) + Op(10) + Op(9) + Op(14);
  struct Case {
    const char* what;
    FontSpec spec;
    const char* text;
    std::int16_t result;
  } cases[] = {
      {"accent placed from the lowest side bearing", seac(kLeast, 0, 0), "\xC1", kType1Malformed},
      {"accent placed past the largest offset", seac(40, kMost, 0), "\xC1", kType1Malformed},
      // Its side bearing brings the worked offset back within 32 bits.
      {"accent lowered to the least offset", seac(40, 150, kLeast), "\xC1", 0},
      {"large offsets that still add up", seac(40, 1 << 30, -(1 << 30)), "\xC1", 0},
      {"flex", flex, "F", kType1Malformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoadMade(Pfb(c.spec), c.text), c.result);
  }
}

TEST_F(Type1, EncodingsAndRandomBytes) {
  // A custom encoding: codes 0 and 1, and an entry beyond the count that is ignored.
  FontSpec own = SeacFont();
  own.encoding = "2 array\n0 1 1 {1 index exch /.notdef put} for\ndup 0 /B put\ndup 1 /A put\ndup 7 /A put\nreadonly def";
  ASSERT_EQ(LoadMade(Pfb(own), std::string("\0\1\7A", 4)), 0);
  EXPECT_EQ(GlyphOf(0), 4);
  EXPECT_EQ(GlyphOf(1), 2);
  EXPECT_EQ(GlyphOf(7), -1);
  EXPECT_EQ(GlyphOf('A'), -1);
  const Contours a = FromRecords(font(), GlyphOf(1));
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].size(), 4u);

  // lenIV 0 and -1 give the same records as the default 4.
  for (int lenIV : {0, -1}) {
    FontSpec spec = SeacFont();
    spec.lenIV = lenIV;
    spec.writeLenIV = true;
    ASSERT_EQ(LoadMade(Pfb(spec), "AF"), 0) << lenIV;
    EXPECT_EQ(font().lenIV, lenIV);
    EXPECT_EQ(FromRecords(font(), GlyphOf('A')), a) << lenIV;
    FreeTypeFace ft(psfonts_ + "/made.pfb");
    Contours expected;
    long advance;
    ASSERT_TRUE(ft.Load("F", &expected, &advance));
    EXPECT_EQ(FromRecords(font(), GlyphOf('F')), expected) << lenIV;
  }

  // A zero scale in /FontMatrix keeps the default matrix.
  FontSpec flat = SeacFont();
  flat.matrix = "[0 0 0 0.002 0 0]";
  ASSERT_EQ(LoadMade(Pfb(flat), "A"), 0);
  EXPECT_EQ(font().fontMatrix[0], 0.001);
  EXPECT_EQ(font().fontMatrix[3], 0.001);
  flat.matrix = "[0.0005 0 0 0.0005 0 0]";
  ASSERT_EQ(LoadMade(Unsegmented(flat), "A"), 0);
  EXPECT_EQ(font().fontMatrix[3], 0.0005);
}

// A damaged /FontMatrix whose scale is no number, or whose inverse is none, keeps the
// default matrix: the glyphs the font gives stay finite.
TEST_F(Type1, AFontMatrixOfNoNumberKeepsTheDefault) {
  for (const char* matrix : {"[nan 0 0 0.002 0 0]", "[0.002 0 0 inf 0 0]", "[1e999 0 0 0.002 0 0]",
                             "[0.002 0 0 -1e999 0 0]", "[1e-320 0 0 0.002 0 0]", "[0.002 0 0 NaN 0 0]"}) {
    FontSpec spec = SeacFont();
    spec.matrix = matrix;
    ASSERT_EQ(LoadMade(Pfb(spec), "A"), 0) << matrix;
    EXPECT_EQ(font().fontMatrix[0], 0.001) << matrix;
    EXPECT_EQ(font().fontMatrix[3], 0.001) << matrix;
    for (double v : font().fontMatrix) EXPECT_TRUE(std::isfinite(v)) << matrix;
  }
}

TEST_F(Type1, DamagedFilesAreRefused) {
  const FontSpec good = SeacFont();
  const std::string clear = ClearText(good);
  const std::string secret = Encrypt(PrivateText(good), 55665, 4);
  const std::string trailer = Trailer();
  const std::string end{static_cast<char>(0x80), 3};
  std::string badMarker = Segment(1, clear) + Segment(2, secret);
  badMarker[Segment(1, clear).size()] = static_cast<char>(0x81);
  std::string badType = Segment(1, clear) + Segment(2, secret);
  badType[Segment(1, clear).size() + 1] = 4;
  std::string longSegment = Segment(1, clear) + Segment(2, secret);
  longSegment[Segment(1, clear).size() + 4] = 0x7F;  // a length far past the file's end
  FontSpec noMatrix = good;
  noMatrix.withMatrix = false;
  FontSpec slipped = good;
  slipped.lengthSlip = 1 << 20;
  FontSpec big = good;
  big.declaredLenIV = 40;  // more random bytes than a charstring holds
  big.writeLenIV = true;
  std::string hex;
  for (unsigned char c : secret.substr(0, 64)) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  struct Case {
    const char* what;
    std::string file;
    std::int16_t result;
  } cases[] = {
      {"a bad segment marker", badMarker + trailer, kType1Unreadable},
      {"a bad segment type", badType, kType1Unreadable},
      {"a segment past the end", longSegment, kType1Unreadable},
      {"no /FontMatrix", Pfb(noMatrix), kType1Malformed},
      {"a charstring past the end", Pfb(slipped), kType1Malformed},
      {"lenIV above a length", Pfb(big), kType1Malformed},
      {"a hexadecimal eexec part", clear + hex, kType1NotType1},
  };
  for (const Case& c : cases) {
    WriteFile(psfonts_, "made.pfb", c.file);
    // The header alone passes the scan; the damage shows when glyphs are read.
    ASSERT_NE(Scan(), nullptr) << c.what;
    if (table_->fontCount == 0) {
      EXPECT_EQ(c.result, kType1Unreadable) << c.what;
      continue;
    }
    EXPECT_EQ(LoadType1Glyphs(table_, 0, 0, "A", 1), c.result) << c.what;
    // A failed first read leaves nothing behind.
    EXPECT_EQ(font().state, 0) << c.what;
    EXPECT_EQ(font().paths, nullptr) << c.what;
    EXPECT_EQ(font().glyphs, nullptr) << c.what;
  }

  // A first segment of type 3 is an empty file that was read.
  WriteFile(psfonts_, "end.pfb", end + good.name);
  std::int32_t size = -1;
  char* text = ReadType1FontFile("end.pfb", FolderNumber(psfonts_), 0, &size);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(size, 0);
  DisposePtr(text);
  EXPECT_EQ(CheckType1FontFile("end.pfb", FolderNumber(psfonts_)), 0);
}

// Declared subroutine and charstring counts far beyond what the text holds allocate no
// more than the text can hold: the font reads as it does with its own counts.
TEST_F(Type1, DeclaredCountsBeyondTheTextAllocateOnlyWhatItCanHold) {
  const FontSpec spec = SeacFont();
  std::string priv = PrivateText(spec);
  for (const std::string& declared : {std::string("/Subrs 3 array"), std::string("/CharStrings 6 dict")}) {
    const std::size_t at = priv.find(declared);
    ASSERT_NE(at, std::string::npos) << declared;
    const std::size_t digits = declared.find_first_of("0123456789");
    priv.replace(at + digits, 1, "30000");
  }
  const std::string file = Segment(1, ClearText(spec)) + Segment(2, Encrypt(priv, 55665, 4)) + Segment(1, Trailer()) +
                           std::string{static_cast<char>(0x80), 3};
  // 30000 glyph records would take far more than 64 KB.
  win32::SetGlobalAllocLimitForTesting(64 << 10);
  const std::int16_t result = LoadMade(file, "\xC1" "F");
  win32::SetGlobalAllocLimitForTesting(0);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(font().glyphCount, 6);
  EXPECT_LT(font().subrCount, 1000);
  EXPECT_TRUE(font().standardFlex);
  EXPECT_GE(GlyphOf('F'), 0);
}

// A segmented font file's parts: the clear text, the encrypted part and what follows it.
struct FontParts {
  std::string clear, secret, trailer;
};

bool SplitSegments(const std::string& file, FontParts* parts) {
  std::size_t at = 0;
  std::string* into[] = {&parts->clear, &parts->secret, &parts->trailer};
  for (std::string* part : into) {
    if (at + 6 > file.size() || static_cast<unsigned char>(file[at]) != 0x80) return false;
    const auto* b = reinterpret_cast<const unsigned char*>(file.data() + at + 2);
    const std::size_t n = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::size_t>(b[3]) << 24;
    if (at + 6 + n > file.size()) return false;
    *part = file.substr(at + 6, n);
    at += 6 + n;
  }
  return true;
}

std::string Decrypt(const std::string& cipher, std::uint16_t r) {
  std::string plain;
  for (char c : cipher) {
    const auto u = static_cast<std::uint8_t>(c);
    plain += static_cast<char>(u ^ (r >> 8));
    r = static_cast<std::uint16_t>((u + r) * 52845u + 22719u);
  }
  return plain;
}

// The subroutines and charstrings of a decrypted private part: where each one's length
// stands and where its bytes start ("<length> RD " or "<length> -| ", then the bytes).
struct Binary {
  std::size_t lengthAt, dataAt, length;
};
std::vector<Binary> Binaries(const std::string& plain) {
  std::vector<Binary> out;
  for (std::size_t at = 0; at + 4 < plain.size();) {
    const bool mark = (plain.compare(at, 4, " RD ") == 0 || plain.compare(at, 4, " -| ") == 0);
    std::size_t digits = at;
    while (mark && digits > 0 && std::isdigit(static_cast<unsigned char>(plain[digits - 1]))) --digits;
    if (!mark || digits == at) {
      ++at;
      continue;
    }
    const std::size_t length = std::stoul(plain.substr(digits, at - digits));
    if (at + 4 + length > plain.size()) break;
    out.push_back({digits, at + 4, length});
    at += 4 + length;  // the bytes may hold anything, a mark too
  }
  return out;
}

// Damaged copies of a fonts-urw-base35 font: the file as it stands, its decrypted private
// part (subroutine and glyph counts, lengths, lenIV), and its charstrings themselves,
// each encrypted again as the format has it. Every copy is read, each glyph flattened, or
// refused with a code, a refused first read leaving nothing behind.
TEST_F(Type1, MutatedFontsReadOrAreRefused) {
  const std::string path = std::string(kSystemType1) + "NimbusSans-Regular.pfb";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "fonts-urw-base35 missing";
  std::string file;
  {
    std::ifstream in(path, std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), {});
  }
  FontParts parts;
  ASSERT_TRUE(SplitSegments(file, &parts));
  const std::string plain = Decrypt(parts.secret, 55665);
  const std::vector<Binary> binaries = Binaries(plain);
  ASSERT_GT(binaries.size(), 300u);
  auto segment = [](int type, const std::string& data) {
    const auto n = static_cast<std::uint32_t>(data.size());
    std::string s{static_cast<char>(0x80), static_cast<char>(type)};
    for (int k = 0; k < 4; ++k) s += static_cast<char>((n >> (8 * k)) & 0xFF);
    return s + data;
  };
  auto assemble = [&](const std::string& secret) {
    return segment(1, parts.clear) + segment(2, secret) + segment(1, parts.trailer) +
           std::string{static_cast<char>(0x80), 3};
  };
  // Encryption as the format has it, the text's own first bytes being the random ones.
  auto encipher = [](const std::string& text, std::uint16_t r) {
    std::string out;
    for (char c : text) {
      const auto cipher = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ (r >> 8));
      out += static_cast<char>(cipher);
      r = static_cast<std::uint16_t>((cipher + r) * 52845u + 22719u);
    }
    return out;
  };
  ASSERT_EQ(assemble(encipher(plain, 55665)), file) << "the parts make the file again";
  mutation::Mutator mutate(1301, 64);
  // The request: letters, figures and the accented letters of the upper half.
  std::string text = "AZaz09&%";
  for (int c = 0xC0; c < 0x100; c += 3) text += static_cast<char>(c);
  int read = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::string damaged;
    switch (round % 3) {
      case 0:  // the file's bytes
        damaged = mutate(file);
        break;
      case 1:  // the private part's text: counts, lengths, keys and binaries alike
        damaged = assemble(encipher(mutate(plain), 55665));
        break;
      default: {  // a few charstrings or subroutines, their lengths written anew
        std::vector<std::size_t> picks;
        for (int k = 0, n = 1 + static_cast<int>(mutate.Next() % 4); k < n; ++k)
          picks.push_back(mutate.Next() % binaries.size());
        std::sort(picks.begin(), picks.end());
        picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
        std::string changed;
        std::size_t from = 0;
        for (std::size_t pick : picks) {
          const Binary& b = binaries[pick];
          std::string bytes = Decrypt(plain.substr(b.dataAt, b.length), 4330);
          if (bytes.size() > 4) bytes = bytes.substr(0, 4) + mutate(bytes.substr(4));
          const std::size_t digits = std::to_string(b.length).size();
          changed += plain.substr(from, b.lengthAt - from) + std::to_string(bytes.size()) +
                     plain.substr(b.lengthAt + digits, b.dataAt - b.lengthAt - digits) + encipher(bytes, 4330);
          from = b.dataAt + b.length;
        }
        damaged = assemble(encipher(changed + plain.substr(from), 55665));
        break;
      }
    }
    WriteFile(psfonts_, "m.pfb", damaged);
    if (!Scan() || table_->fontCount != 1) {
      ++refused;
      continue;
    }
    const std::int16_t result = LoadType1Glyphs(table_, 0, 0, text.data(), static_cast<std::int32_t>(text.size()));
    ASSERT_LE(result, 0);
    ASSERT_GE(result, -4);
    if (font().state != 2) {
      ASSERT_NE(result, 0);
      ASSERT_EQ(font().paths, nullptr);
      ASSERT_EQ(font().glyphs, nullptr);
      ++refused;
      continue;
    }
    ++read;
    for (unsigned char code : text) {
      double advance = 0, bearing = 0;
      GetType1GlyphMetrics(&font(), code, &advance, &bearing);
      const std::int16_t g = GlyphOf(code);
      if (g < 0) continue;
      const Type1GlyphRecord& glyph = font().glyphs[g];
      if (glyph.firstPath >= 0) { ASSERT_LE(glyph.firstPath + glyph.pathCount - 1, font().lastPath); }
      const std::int16_t flat = FlattenType1Glyph(&font(), code, 4);
      ASSERT_TRUE(flat == 0 || flat == -1);
    }
  }
  EXPECT_GT(read, 100);
  EXPECT_GT(refused, 40);
}

TEST_F(Type1, TheTableScansTheFirstFolderThenTheListedOnes) {
  const std::string sans = std::string(kSystemType1) + "NimbusSans-Regular.pfb";
  const std::string mono = std::string(kSystemType1) + "NimbusMonoPS-Regular.pfb";
  if (!std::filesystem::exists(sans) || !std::filesystem::exists(mono)) GTEST_SKIP() << "fonts-urw-base35 missing";
  // An empty first folder: no fonts, default 0, and alert 163 once.
  ASSERT_NE(Scan(), nullptr);
  EXPECT_EQ(table_->fontCount, 0);
  EXPECT_EQ(table_->defaultFont, 0);
  EXPECT_EQ(table_->folderCount, 1);
  ASSERT_EQ(LoadFontLists(), 0);
  ASSERT_EQ(LoadFontLists(), 0);
  EXPECT_EQ(AlertsOf(kNoType1FontsAlert).size(), 1u);
  EXPECT_TRUE(AlertsOf(kNoTrueTypeFontsAlert).empty());

  const std::string listed = data_.path() + "/listed";
  WriteFile(listed, "sans.pfb", "");
  std::filesystem::copy_file(sans, listed + "/sans.pfb", std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(mono, listed + "/mono.pfb");
  AddFont(sans, "first.pfb");
  WriteFile(psfonts_, "fake.pfb", "%!PS-Something else entirely\n");
  WriteFile(psfonts_, "notes.txt", "%!PS-AdobeFont-1.0: Not a pfb\n");
  FontFolderEntry entry{};
  InitFileRef(&entry.ref);
  entry.folder = FolderNumber(listed);
  ASSERT_EQ(SetFileRefStandardFolder(entry.folder, &entry.ref), 0);
  gFontFolders.entries = &entry;
  gFontFolders.lastIndex = 0;

  ASSERT_NE(Scan(), nullptr);
  EXPECT_EQ(table_->folderCount, 2);
  ASSERT_EQ(table_->fontCount, 2);
  EXPECT_EQ(table_->fileCount, 3);
  EXPECT_STREQ(font(0).fontName, "NimbusSans-Regular");
  EXPECT_EQ(font(0).folderNumber, FolderNumber(psfonts_));  // the first folder's file wins
  EXPECT_STREQ(font(1).fontName, "NimbusMonoPS-Regular");
  unsigned char name[32];
  CToPascalString("NimbusMonoPS-Regular", name);
  EXPECT_EQ(FindType1FontByName(name, table_), 1);
  CToPascalString("Courier", name);
  EXPECT_EQ(FindType1FontByName(name, table_), -1);
  ASSERT_NE(Scan(0), nullptr);
  EXPECT_EQ(table_->fontCount, 3);
  EXPECT_STREQ(font(0).fontName, "");

  // The loaded collections against the disk: unchanged, then one font more.
  FreeFontLists();
  ASSERT_EQ(LoadFontLists(), 0);
  EXPECT_EQ(gType1FontTable->fontCount, 2);
  EXPECT_EQ(FontMapChanged(), 0);
  AddFont(mono, "second.pfb");
  EXPECT_EQ(FontMapChanged(), 1);
  // The rebuild reloads both collections, resolves the window's table again and redraws.
  ASSERT_EQ(EnsureFontTables(kSlot), 0);
  window().recomputeDisplay = 0;
  RebuildFontMap();
  EXPECT_EQ(window().recomputeDisplay, 1);
  EXPECT_EQ(ProjectFontTableOf(kSlot)->state, 1);
  ASSERT_NE(gType1FontTable, nullptr);
  EXPECT_EQ(gType1FontTable->fontCount, 2);
  EXPECT_EQ(gType1FontTable->fileCount, 4);
  EXPECT_EQ(FontMapChanged(), 0);
  gFontFolders.entries = nullptr;
  gFontFolders.lastIndex = -1;
}

// Escape pressed while a folder of files that only look like fonts by their name is scanned:
// the scan stops after the first of them, though none is a font.
TEST_F(Type1, EscapeStopsTheScanAfterAFileThatIsNoFont) {
  for (int i = 0; i < 12; ++i) WriteFile(psfonts_, "junk" + std::to_string(i) + ".pfb", "not a font at all\n");
  ASSERT_NE(Scan(), nullptr) << "nothing pressed: the scan runs to its end";
  EXPECT_EQ(table_->fontCount, 0);
  host::headless::PressKey(win32::VK_ESCAPE);
  EXPECT_EQ(Scan(), nullptr) << "the scan stopped";
}

}  // namespace
}  // namespace texttest
