/*
 * Lists the platform's font families into a table and lets callers name a font by its index there,
 * taking and giving most names as Pascal strings. InitFontTable fills the table through an
 * enumeration callback and then picks the application font, which GetFNum falls back on for
 * unknown names. The family and style queries further down run on enumerations of their own, with
 * positions counted from 1 that are not table indexes. Family lists are read anew at each call,
 * while the styles found for a family are kept for the run.
 */
#include "toolbox/fonts.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/win32/memory.h"
#include "platform/win32/strings.h"
#include "toolbox/qdprivate.h"

namespace {

using win32::LOGFONTA;

// The Font Manager table: one logical font per family, in enumeration order.
win32::HGLOBAL gFontTable = nullptr;
// Also the bound for font numbers; AppendFamily raises it only after the block has grown.
std::int32_t gFontCount = 0;
std::int16_t gAppFont = 0;
// A copy outside the table, so the face name outlasts FreeFontTable, which resets the number only.
char gAppFontFace[win32::LF_FACESIZE] = {};
std::int32_t gOutlinePreferred = 0;

// Enumeration needs a device context; before the screen port has one, the general screen context
// stands in.
win32::HDC EnumerationContext() {
  win32::HDC dc = gScreenPort ? GetWindowDataDC(gScreenPort) : nullptr;
  return dc ? dc : ScreenContext();
}

// Letter case is ignored, as the platform does with face names.
bool Named(const char* face, const char* name) { return win32::lstrcmpiA(face, name) == 0; }

bool SymbolFamily(const char* face) { return Named(face, "Symbol") || Named(face, "WingDings"); }

// Carries a failed allocation out of the callback, whose return value can only stop the
// enumeration.
struct TableBuild {
  bool failed = false;
};

// Answering 1 continues the enumeration and 0 ends it. "System" is left out here and in
// CollectFamily, so neither list offers it.
int AppendFamily(const LOGFONTA* font, const win32::TEXTMETRICA*, win32::DWORD, win32::LPARAM data) {
  auto* build = reinterpret_cast<TableBuild*>(data);
  if (Named(font->lfFaceName, "System")) return 1;
  win32::SIZE_T need = sizeof(LOGFONTA) * static_cast<win32::SIZE_T>(gFontCount + 1);
  // Reallocation needs an existing block, so the first family allocates one. The block stays
  // unlocked between calls so that it can move as it grows.
  win32::HGLOBAL grown = gFontTable ? win32::GlobalReAlloc(gFontTable, need, win32::GMEM_MOVEABLE)
                                    : win32::GlobalAlloc(win32::GHND, need);
  if (!grown) {
    build->failed = true;
    return 0;
  }
  gFontTable = grown;
  auto* entries = static_cast<LOGFONTA*>(win32::GlobalLock(gFontTable));
  entries[gFontCount++] = *font;
  win32::GlobalUnlock(gFontTable);
  return 1;
}

// The table entry of a number, copied; false beyond the table's end.
bool Entry(std::int32_t number, LOGFONTA* out) {
  // The entry is handed out as a copy because a pointer into the block is good only while it is
  // locked.
  if (!gFontTable || number < 0 || number >= gFontCount) return false;
  auto* entries = static_cast<const LOGFONTA*>(win32::GlobalLock(gFontTable));
  if (!entries) return false;
  *out = entries[number];
  win32::GlobalUnlock(gFontTable);
  return true;
}

// A family as the enumeration lists it.
struct Family {
  std::string name;
  win32::DWORD type = 0;
  std::uint8_t pitchAndFamily = 0;
};

int CollectFamily(const LOGFONTA* font, const win32::TEXTMETRICA*, win32::DWORD type, win32::LPARAM data) {
  auto* families = reinterpret_cast<std::vector<Family>*>(data);
  if (!Named(font->lfFaceName, "System")) families->push_back(Family{font->lfFaceName, type, font->lfPitchAndFamily});
  return 1;
}

std::vector<Family> Families() {
  std::vector<Family> families;
  win32::EnumFontFamiliesA(EnumerationContext(), nullptr, CollectFamily, reinterpret_cast<win32::LPARAM>(&families));
  return families;
}

// The families of a type: 2 outline families, any other bitmap families.
std::vector<Family> FamiliesOfType(std::int32_t type) {
  std::vector<Family> all = Families(), chosen;
  for (const Family& f : all) {
    bool outline = (f.type & win32::TRUETYPE_FONTTYPE) != 0;
    // For type 2 the outline families pass; for another type, say 1, the right side is false and
    // exactly the non-outline ones pass.
    if (outline == (type == 2)) chosen.push_back(f);
  }
  return chosen;
}

struct Style {
  std::string name;
  std::int32_t weight = 400;
  bool italic = false;
  bool underline = false;
};

int CollectStyle(const LOGFONTA* font, const win32::TEXTMETRICA*, win32::DWORD type, win32::LPARAM data) {
  // Bitmap fonts are skipped, so a purely bitmap family has no styles at all.
  if (!(type & win32::TRUETYPE_FONTTYPE)) return 1;
  // For these fonts the platform passes the larger record, which begins with the logical font and
  // also holds the style name.
  const auto* full = reinterpret_cast<const win32::ENUMLOGFONTA*>(font);
  auto* styles = reinterpret_cast<std::vector<Style>*>(data);
  styles->push_back(Style{reinterpret_cast<const char*>(full->elfStyle), font->lfWeight, font->lfItalic != 0,
                          font->lfUnderline != 0});
  return 1;
}

// The platform's families are read once per run, so a family's styles never change:
// they are enumerated once (the font lists ask for them face by face).
const std::vector<Style>& OutlineStyles(const char* family) {
  // A deque, because callers hold references to the style lists: appending at its end leaves
  // existing elements in place, where a vector could move them.
  static std::deque<std::pair<std::string, std::vector<Style>>> known;
  // Scratch list for the enumeration, and also the empty answer for a family without styles. It is
  // cleared before each use, as its contents have been moved away after a success.
  static std::vector<Style> none;
  const std::string name = family ? family : "";
  for (const auto& [n, styles] : known)
    if (n == name) return styles;
  none.clear();
  win32::EnumFontFamiliesA(EnumerationContext(), family, CollectStyle, reinterpret_cast<win32::LPARAM>(&none));
  // Nothing is kept of an enumeration that found nothing (no screen yet, or no such family).
  if (none.empty()) return none;
  known.emplace_back(name, std::move(none));
  return known.back().second;
}

// A family with a regular and a bold style: a regular style scores 1, a bold one 2.
bool HasRegularAndBold(const char* family) {
  int score = 0;
  for (const Style& s : OutlineStyles(family)) {
    // Without this a bold italic could stand in for the missing upright bold.
    if (s.italic) continue;
    if (s.weight == win32::FW_BOLD) score += 2;
    if (s.weight == win32::FW_NORMAL) score += 1;
  }
  return score == 3;
}

// Tries Arial, then an outline family with regular and bold, then MS Sans Serif, then a table
// entry judged by its pitch byte alone, and finally number 0. Symbol families are passed over in
// both searches because their characters are not letters.
std::int16_t ChooseApplicationFont() {
  std::int16_t arial = FindFontNumber("Arial");
  if (arial >= 0) return arial;
  std::vector<Family> outline = FamiliesOfType(2);
  // The byte is the outer loop, so a family with 34 wins over one with 18 even if it comes later
  // in the list.
  for (std::uint8_t byte : {std::uint8_t{34}, std::uint8_t{18}}) {
    for (const Family& f : outline) {
      if (SymbolFamily(f.name.c_str()) || f.pitchAndFamily != byte) continue;
      if (!HasRegularAndBold(f.name.c_str())) continue;
      std::int16_t number = FindFontNumber(f.name.c_str());
      if (number >= 0) return number;
    }
  }
  std::int16_t sansSerif = FindFontNumber("MS Sans Serif");
  if (sansSerif >= 0) return sansSerif;
  for (std::uint8_t byte : {std::uint8_t{34}, std::uint8_t{18}}) {
    for (std::int32_t i = 0; i < gFontCount; ++i) {
      LOGFONTA lf;
      if (Entry(i, &lf) && !SymbolFamily(lf.lfFaceName) && lf.lfPitchAndFamily == byte)
        return static_cast<std::int16_t>(i);
    }
  }
  // Also the answer for an empty table; Entry then refuses the number, so users of it must cope
  // with a missing font.
  return 0;
}

// Cuts at 255 characters, the most a length byte can tell. No terminator is written, and a null
// output is ignored.
void ToPascal(const char* text, StringPtr out) {
  if (!out) return;
  std::size_t n = std::min<std::size_t>(std::strlen(text), 255);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text, n);
}

std::string FromPascal(ConstStr255Param text) {
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

void InitFonts() {}

void InitFontTable() {
  // AppendFamily adds to whatever is there, so a rebuild has to start from an empty table.
  FreeFontTable();
  TableBuild build;
  win32::EnumFontFamiliesA(EnumerationContext(), nullptr, AppendFamily, reinterpret_cast<win32::LPARAM>(&build));
  // A half-built table is dropped entirely; the choice below then gives 0 and the face name stays
  // empty.
  if (build.failed) FreeFontTable();
  gAppFont = ChooseApplicationFont();
  LOGFONTA lf{};
  std::memset(gAppFontFace, 0, sizeof gAppFontFace);
  if (Entry(gAppFont, &lf)) win32::lstrcpynA(gAppFontFace, lf.lfFaceName, sizeof gAppFontFace);
}

void FreeFontTable() {
  if (gFontTable) win32::GlobalFree(gFontTable);
  gFontTable = nullptr;
  gFontCount = 0;
  gAppFont = 0;
}

// Points to the one static buffer, whose contents change at the next InitFontTable; copy the name
// to keep it.
const char* GetApplicationFontFace() { return gAppFontFace; }

bool SameFaceName(const char* a, const char* b) { return a && b && Named(a, b); }

// The first match in enumeration order wins, and -1 means not found.
std::int16_t FindFontNumber(const char* faceName) {
  if (!faceName) return -1;
  for (std::int32_t i = 0; i < gFontCount; ++i) {
    LOGFONTA lf;
    if (Entry(i, &lf) && Named(lf.lfFaceName, faceName)) return static_cast<std::int16_t>(i);
  }
  return -1;
}

// An unknown or null name gets the application font, so the caller cannot tell a miss from a hit;
// FindFontNumber can.
void GetFNum(ConstStr255Param name, std::int16_t* number) {
  if (!number) return;
  std::int16_t found = name ? FindFontNumber(FromPascal(name).c_str()) : -1;
  *number = found >= 0 ? found : gAppFont;
}

void GetFontName(std::int16_t number, StringPtr name) {
  if (!name) return;
  LOGFONTA lf;
  name[0] = 0;
  if (Entry(number, &lf)) ToPascal(lf.lfFaceName, name);
}

std::int32_t GetFontDescription(std::int16_t number, LOGFONTA* out) {
  LOGFONTA lf;
  if (!out || !Entry(number, &lf)) return 0;
  // Only the copy is changed, so SetOutlinePreferred takes effect at the next request without
  // rebuilding the table.
  lf.lfOutPrecision = gOutlinePreferred ? win32::OUT_TT_PRECIS : win32::OUT_STRING_PRECIS;
  *out = lf;
  return 1;
}

std::int16_t GetAppFont() { return gAppFont; }

std::int16_t GetDefFontSize() {
  PortLock port(CurrentPort());
  return port.IsDialog() ? 9 : 10;
}

void SetOutlinePreferred(std::int32_t flag) { gOutlinePreferred = flag; }
std::int32_t GetOutlinePreferred() { return gOutlinePreferred; }

// Answers 0 on success and for empty input, 1 once a glyph could not be measured. Each output
// array is optional and needs byteCount elements; each byte counts as one character.
std::int32_t OutlineMetrics(std::int16_t byteCount, const void* text, Point, Point, std::int16_t*, std::int16_t*,
                            std::int32_t* advances, std::int32_t* leftSideBearings, Rect* bounds) {
  if (!text || byteCount <= 0) return 0;
  const auto* bytes = static_cast<const unsigned char*>(text);
  // Each pair is fraction, then whole part, so {0, 1} is 1.0 and the glyphs are neither scaled nor
  // turned.
  const win32::MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  // Stays set after the first failure: the remaining glyphs are not asked for, their advances and
  // bearings are 0, and their bounds repeat the last good box.
  bool failed = false;
  Rect previous{0, 0, 0, 0};
  for (int i = 0; i < byteCount; ++i) {
    win32::GLYPHMETRICS gm{};
    if (!failed && (!gCurrentPortDC || win32::GetGlyphOutlineA(gCurrentPortDC, bytes[i], win32::GGO_NATIVE, &gm, 0,
                                                               nullptr, &identity) == win32::GDI_ERROR))
      failed = true;
    // 16.16 fixed point: an advance of 7 pixels becomes 458752.
    if (advances) advances[i] = failed ? 0 : static_cast<std::int32_t>(gm.gmCellIncX) * 65536;
    if (leftSideBearings) leftSideBearings[i] = failed ? 0 : gm.gmptGlyphOrigin.x * 65536;
    if (bounds) {
      if (!failed) {
        std::int32_t w = static_cast<std::int32_t>(gm.gmBlackBoxX), h = static_cast<std::int32_t>(gm.gmBlackBoxY);
        Rect r;
        // Centres the box on the origin with y growing upwards: 9 by 12 gives left -4, right 5,
        // bottom -6, top 6.
        r.left = -(w / 2);
        r.bottom = -(h / 2);
        r.right = r.left + w;
        r.top = r.bottom + h;
        previous = r;
      }
      bounds[i] = previous;
    }
  }
  return failed ? 1 : 0;
}

// This and the next three setters accept their value and ignore it, so calling them changes
// nothing.
void SetFractEnable(std::int32_t) {}
void SetPreserveGlyph(std::int32_t) {}
void LMSetSysFontFam(std::int16_t) {}
void LMSetSysFontSize(std::int16_t) {}

// The count bounds n for GetFontFamilyName, provided both calls use the same type.
void CountFontFamilies(std::int32_t type, std::int32_t* count) {
  if (count) *count = static_cast<std::int32_t>(FamiliesOfType(type).size());
}

void GetFontFamilyName(std::int32_t type, std::int32_t n, StringPtr name) {
  GetFontFamilyNameAndPitch(type, n, name, nullptr);
}

void GetFontFamilyNameAndPitch(std::int32_t type, std::int32_t n, StringPtr name, std::uint8_t* pitchAndFamily) {
  std::vector<Family> families = FamiliesOfType(type);
  // The name is emptied before the range test, so a bad n gives an empty name; the pitch byte is
  // then left as the caller had it.
  if (name) name[0] = 0;
  if (n < 1 || n > static_cast<std::int32_t>(families.size())) return;
  const Family& f = families[static_cast<std::size_t>(n - 1)];
  ToPascal(f.name.c_str(), name);
  if (pitchAndFamily) *pitchAndFamily = f.pitchAndFamily;
}

// Counts outline styles only, so a bitmap family or an unknown name gives 0.
void CountFamilyStyles(ConstStr255Param family, std::int32_t* count) {
  if (count) *count = static_cast<std::int32_t>(OutlineStyles(FromPascal(family).c_str()).size());
}

void GetFamilyStyle(ConstStr255Param family, std::int32_t n, StringPtr styleName, std::int16_t* styleBits) {
  const std::vector<Style>& styles = OutlineStyles(FromPascal(family).c_str());
  // Both outputs are cleared before the range test, so a position outside 1 to the count reads as
  // a nameless plain style.
  if (styleName) styleName[0] = 0;
  if (styleBits) *styleBits = 0;
  if (n < 1 || n > static_cast<std::int32_t>(styles.size())) return;
  const Style& s = styles[static_cast<std::size_t>(n - 1)];
  ToPascal(s.name.c_str(), styleName);
  if (styleBits) {
    std::int16_t bits = 0;
    // Bold italic gives 1 + 2 = 3. Only a weight of exactly FW_BOLD sets the first bit; a heavier
    // style does not.
    if (s.weight == win32::FW_BOLD) bits |= 1;
    if (s.italic) bits |= 2;
    if (s.underline) bits |= 4;
    *styleBits = bits;
  }
}
