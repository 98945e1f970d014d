// Sized faces: metrics as TEXTMETRIC reports them, cached glyph masks and native outlines.

#include "platform/win32/fontengine.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H

#include "platform/checkedcasts.h"
#include "platform/win32/codepage.h"
#include "platform/win32/fontinternal.h"

namespace win32::fonts {
namespace {

constexpr int kDefaultCellHeight = 16;
constexpr int kMaxPixels = 16384;  // keeps outline coordinates within FIXED
constexpr std::size_t kFaceCacheSize = 32;
constexpr BYTE kSymbolCharset = 2;
constexpr BYTE kTmpfVariablePitch = 0x01;
constexpr BYTE kTmpfVector = 0x02;
constexpr BYTE kTmpfTrueType = 0x04;
// Synthetic italics lean by about 12 degrees.
constexpr FT_Matrix kOblique = {0x10000, 0x0366A, 0, 0x10000};
// Monochrome hinting snaps stems to whole pixels, as Windows draws unsmoothed text.
constexpr FT_Int32 kMonoLoad = FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP;
constexpr FT_Int32 kGrayLoad = FT_LOAD_TARGET_NORMAL | FT_LOAD_NO_BITMAP;

// Selects which of a face's two mask caches Glyph uses. Both are kept, so switching discards
// nothing and references already handed out stay valid.
bool gAntialias = false;

int Round(double value) { return static_cast<int>(RoundToInteger<long>(value)); }

}  // namespace

// A glyph's native outline, kept by its face (named outside the file's private namespace,
// as the face is).
struct OutlineEntry {
  // Stays false when the outline could not be produced. The entry is cached all the same, so a
  // failing glyph is not tried again.
  bool ok = false;
  GLYPHMETRICS metrics{};
  std::vector<std::uint8_t> data;
};

// A face is built once by MakeFace at one fixed size. After that only the mutable caches change,
// filled on first use through a const Face.
class Face {
 public:
  // The destructor body runs before the members are destroyed, so the FreeType face is closed
  // while the library is still held.
  ~Face() {
    if (ft) FT_Done_Face(ft);
  }

  std::shared_ptr<detail::Library> library;
  FT_Face ft = nullptr;
  FontMetrics metrics;
  bool fakeItalic = false;
  FT_Pos boldStrength = 0;  // 26.6, synthetic emboldening
  // Glyph index for each byte. 0 is the font's missing-glyph entry, and MapBytes also reads it as
  // not found yet.
  std::array<FT_UInt, 256> glyphIndex{};
  // INT_MIN marks an advance not yet measured. There is no initializer, so MakeFace must fill the
  // array before use.
  mutable std::array<int, 256> advances;
  // Index 0 holds monochrome masks, index 1 smoothed ones.
  mutable std::array<std::unique_ptr<GlyphMask>, 256> masks[2];
  mutable std::array<std::unique_ptr<OutlineEntry>, 256> outlines;
};

namespace {

// Loads a glyph's outline into the face's slot with the synthetic styles applied.
FT_GlyphSlot LoadGlyph(const Face& face, unsigned char ch, FT_Int32 flags) {
  // The returned slot belongs to the FreeType face and is overwritten by the next load. Callers
  // must finish with it before anything else loads a glyph, Advance included.
  if (!face.ft || FT_Load_Glyph(face.ft, face.glyphIndex[ch], flags) != 0) return nullptr;
  FT_GlyphSlot slot = face.ft->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
  if (face.fakeItalic) FT_Outline_Transform(&slot->outline, &kOblique);
  if (face.boldStrength) {
    // Only the horizontal strength is set, so ascent and descent stay as measured. The advance
    // grows by the same amount to keep the gap between letters.
    FT_Outline_EmboldenXY(&slot->outline, face.boldStrength, 0);
    slot->advance.x += face.boldStrength;
  }
  return slot;
}

// Vertical design metrics: Windows' own (OS/2 win values), else what the font has.
void DesignExtent(FT_Face ft, const TT_OS2* os2, double& ascent, double& descent) {
  // A pair is accepted only if its sum is positive, because SizeFace divides by that sum.
  // FreeType's descender is normally negative, hence the sign changes below, while the win descent
  // is already positive.
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
  } else if (ft->ascender - ft->descender > 0) {
    ascent = ft->ascender;
    descent = -ft->descender;
  } else if (ft->bbox.yMax - ft->bbox.yMin > 0) {
    ascent = ft->bbox.yMax;
    descent = -ft->bbox.yMin;
  } else {
    ascent = ft->units_per_EM * 0.8;
    descent = ft->units_per_EM * 0.2;
  }
}

// Bytes to glyphs: through Windows-1252 and Unicode; a symbol font's bytes are its own
// codes, looked up in its symbol or built-in encoding, or at the byte's own code point.
bool MapBytes(Face& face) {
  FT_Face ft = face.ft;
  FT_CharMap unicode = nullptr, msSymbol = nullptr, custom = nullptr;
  for (int i = 0; i < ft->num_charmaps; ++i) {
    FT_CharMap map = ft->charmaps[i];
    // The first charmap of each kind wins.
    if (map->encoding == FT_ENCODING_UNICODE && !unicode) unicode = map;
    if (map->encoding == FT_ENCODING_MS_SYMBOL && !msSymbol) msSymbol = map;
    if (map->encoding == FT_ENCODING_ADOBE_CUSTOM && !custom) custom = map;
  }
  face.glyphIndex.fill(0);
  bool symbolic = detail::IsSymbolFont(ft);
  if (symbolic) {
    // The order is the priority, since an index already found is never replaced.
    for (FT_CharMap map : {msSymbol, custom, unicode}) {
      if (!map || FT_Set_Charmap(ft, map) != 0) continue;
      for (int b = 0; b < 256; ++b) {
        FT_UInt& index = face.glyphIndex[b];
        // Microsoft symbol fonts place their bytes from U+F000 up: byte 0x41 is tried as 0xF041
        // first, then as plain 0x41.
        if (!index && map == msSymbol) index = FT_Get_Char_Index(ft, 0xF000 + b);
        if (!index) index = FT_Get_Char_Index(ft, b);
      }
    }
  }
  // This pass runs for symbol fonts too, but fills only the bytes that are still unmapped.
  if (unicode && FT_Set_Charmap(ft, unicode) == 0) {
    for (int b = 0; b < 256; ++b) {
      FT_UInt& index = face.glyphIndex[b];
      if (!index) index = FT_Get_Char_Index(ft, Cp1252ToCodePoint(static_cast<unsigned char>(b)));
    }
  }
  return symbolic;
}

// Turns the request into pixel sizes, fixes the FreeType face at that size and fills in the
// metrics. The requested weight and italic set first are final only when there is no font;
// otherwise the resolved file's values replace them.
void SizeFace(Face& face, const FontRequest& request, const detail::Resolution& resolved) {
  FontMetrics& m = face.metrics;
  int height = std::clamp(request.height, -kMaxPixels, kMaxPixels);
  if (height == 0) height = kDefaultCellHeight;
  m.faceName = resolved.reportedName;
  m.underline = request.underline;
  m.strikeOut = request.strikeOut;
  m.weight = request.weight <= 0 ? 400 : request.weight;
  m.italic = request.italic;

  FT_Face ft = face.ft;
  if (!ft) {  // no font at all: sensible numbers, empty glyphs
    // A request of -16 gives height 20, ascent 16, descent 4 and internal leading 4; a request of
    // 16 gives 16, 12, 4 and 3.
    m.height = height > 0 ? height : -height * 5 / 4;
    m.ascent = m.height * 4 / 5;
    m.descent = m.height - m.ascent;
    m.internalLeading = height > 0 ? m.height / 5 : m.height + height;
    m.aveCharWidth = request.width > 0 ? request.width : std::max(1, m.height / 2);
    m.maxCharWidth = m.aveCharWidth;
    m.pitchAndFamily = kTmpfVariablePitch;
    // With every advance filled in, Advance never tries to load from the absent font, and text
    // still has a width.
    face.advances.fill(m.aveCharWidth);
    return;
  }

  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  // FreeType marks a missing OS/2 table with version 0xFFFF.
  if (os2 && os2->version == 0xFFFF) os2 = nullptr;
  double units = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
  double designAscent = 0, designDescent = 0;
  DesignExtent(ft, os2, designAscent, designDescent);
  double designHeight = designAscent + designDescent;

  int em;
  // A positive height covers ascent plus descent, a negative one the em alone. With 1000 units per
  // em and extents of 900 and 300, both 24 and -20 give em 20, ascent 18, descent 6 and height 24.
  // For a cell height the descent is found by subtraction, so that rounding cannot change the
  // total.
  if (height > 0) {
    em = std::max(1, Round(height * units / designHeight));
    m.height = height;
    m.ascent = Round(height * designAscent / designHeight);
    m.descent = height - m.ascent;
  } else {
    em = -height;
    m.ascent = Round(em * designAscent / units);
    m.descent = Round(em * designDescent / units);
    m.height = m.ascent + m.descent;
  }
  em = std::min(em, kMaxPixels);
  m.internalLeading = std::max(0, m.height - em);

  // Average width in design units: the font's own, else its 'x'.
  double average = os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : 0;
  if (average <= 0) {
    FT_UInt x = FT_Get_Char_Index(ft, 'x');
    // FT_LOAD_NO_SCALE returns the advance in design units, so this works before any pixel size is
    // set.
    if (x && FT_Load_Glyph(ft, x, FT_LOAD_NO_SCALE) == 0) average = ft->glyph->advance.x;
    if (average <= 0) average = units / 2;
  }
  int xppem = em;
  if (request.width > 0) {
    // A requested width stretches the face horizontally only. With an average of 500 in 1000 units
    // and em 20 the natural width is 10, so a request for 15 gives a horizontal size of 30.
    double natural = average * em / units;
    xppem = std::clamp(Round(em * std::min(request.width, kMaxPixels) / natural), 1, kMaxPixels);
  }
  FT_Set_Pixel_Sizes(ft, static_cast<FT_UInt>(xppem), static_cast<FT_UInt>(em));

  if (resolved.fakeBold) {
    // A whole number of pixels keeps hinted stems and advances on the grid.
    FT_Pos strength = (static_cast<FT_Pos>(em) * 64 / 24 + 32) & ~FT_Pos{63};
    // The strength is em / 24 in 26.6 units, rounded to whole pixels and never under one: em 48
    // gives 128, two pixels, while em 10 rounds to 0 and is raised to 64.
    face.boldStrength = std::max<FT_Pos>(64, strength);
  }
  face.fakeItalic = resolved.fakeItalic;
  int boldPixels = static_cast<int>(face.boldStrength >> 6);

  // A requested width is reported exactly as asked, even if emboldening widens the glyphs.
  m.aveCharWidth = request.width > 0 ? request.width
                                     : std::max(1, Round(average * xppem / units)) + boldPixels;
  m.maxCharWidth = std::max(m.aveCharWidth, Round(ft->max_advance_width * xppem / units) + boldPixels);
  if (FT_IS_SFNT(ft)) {
    // Windows' external leading: the line gap less what the win extent already covers.
    double hheaAscent = ft->ascender, hheaDescent = -ft->descender;
    double lineGap = ft->height - hheaAscent - hheaDescent;
    // If the win extent is 1200, the face's own ascent and descent total 1000 and its line gap is
    // 300, then 100 units are left, or 2 pixels at em 20. A negative remainder becomes 0.
    double extra = lineGap - (designHeight - (hheaAscent + hheaDescent));
    m.externalLeading = std::max(0, Round(extra * em / units));
  }
  // resolved.file is set here, because MakeFace opens a FreeType face only from a resolved file.
  m.weight = resolved.fakeBold ? std::max(m.weight, 700) : resolved.file->weight;
  m.italic = resolved.file->italic || resolved.fakeItalic;

  double underlineSize = ft->underline_thickness > 0 ? ft->underline_thickness : units / 14;
  double underlineCenter = ft->underline_thickness > 0 ? -ft->underline_position : units / 10;
  m.underlineThickness = std::max(1, Round(underlineSize * em / units));
  // FreeType gives the middle of the underline, negative below the baseline; half the thickness is
  // taken off to reach its top. Position -100 and thickness 50 at 1000 units and em 40 give 3
  // pixels down, 2 thick.
  m.underlinePosition = Round((underlineCenter - underlineSize / 2) * em / units);
  if (os2 && os2->yStrikeoutSize > 0) {
    m.strikeOutThickness = std::max(1, Round(os2->yStrikeoutSize * em / units));
    m.strikeOutPosition = Round(os2->yStrikeoutPosition * em / units);
  } else {
    m.strikeOutThickness = m.underlineThickness;
    m.strikeOutPosition = Round(0.3 * em);
  }

  bool fixedPitch = FT_IS_FIXED_WIDTH(ft) || resolved.file->fixedPitch;
  BYTE bits = kTmpfVector;
  if (!fixedPitch) bits |= kTmpfVariablePitch;
  if (FT_IS_SFNT(ft)) bits |= kTmpfTrueType;
  m.pitchAndFamily = bits | detail::FamilyClass(ft, m.faceName, fixedPitch);

  // Glyph indices must be in place before the first LoadGlyph call, which would otherwise draw the
  // missing glyph for every byte.
  if (MapBytes(face)) m.charSet = kSymbolCharset;
}

std::shared_ptr<Face> MakeFace(const FontRequest& request) {
  auto face = std::make_shared<Face>();
  face->library = detail::SharedLibrary();
  // This comes before SizeFace, which overwrites the markers when there is no font.
  face->advances.fill(INT_MIN);
  detail::Resolution resolved = detail::Resolve(request);
  // A file that fails to open leaves ft null, and SizeFace then takes its fontless path, so the
  // caller still gets a usable face.
  if (resolved.file && face->library->ft &&
      FT_New_Face(face->library->ft, resolved.file->path.c_str(), resolved.file->index, &face->ft) != 0)
    face->ft = nullptr;
  SizeFace(*face, request, resolved);
  return face;
}

// Underline and strike-out do not alter the glyphs but are stored in the face's metrics, so they
// must be part of the key. Any new request field that affects a face belongs here as well.
struct CacheKey {
  std::string name;
  int height, width, weight;
  bool italic, underline, strikeOut;
  BYTE pitchAndFamily, charSet;
  bool operator==(const CacheKey&) const = default;
};

// Faces by request, most recently used first; the GDI creates the same fonts over and over.
std::vector<std::pair<CacheKey, FacePtr>>& FaceCache() {
  static std::vector<std::pair<CacheKey, FacePtr>> cache;
  return cache;
}

const OutlineEntry& OutlineFor(const Face& face, unsigned char ch) {
  std::unique_ptr<OutlineEntry>& slot = face.outlines[ch];
  if (slot) return *slot;
  slot = std::make_unique<OutlineEntry>();
  OutlineEntry& entry = *slot;
  // Advance may load this glyph into the shared slot, so it has to run before LoadGlyph.
  int advance = Advance(face, ch);
  FT_GlyphSlot glyph = LoadGlyph(face, ch, kMonoLoad);
  if (!glyph) return entry;
  FT_Outline& outline = glyph->outline;
  // Windows' native outlines run clockwise around the ink whatever the font's format.
  if (outline.n_points > 0 && FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_POSTSCRIPT)
    FT_Outline_Reverse(&outline);
  if (!detail::AppendNativeOutline(outline, entry.data)) {
    entry.data.clear();
    return entry;
  }
  GLYPHMETRICS& gm = entry.metrics;
  FT_BBox box{};
  if (outline.n_points > 0) FT_Outline_Get_CBox(&outline, &box);
  // The box is widened outwards to whole pixels: xMin -10 becomes -1 and xMax 650 becomes 11, a
  // width of 12.
  long left = box.xMin >> 6, right = (box.xMax + 63) >> 6;
  long bottom = box.yMin >> 6, top = (box.yMax + 63) >> 6;
  if (outline.n_points == 0 || right <= left || top <= bottom) {
    // Windows answers a one-pixel box at the origin for a blank glyph.
    gm.gmBlackBoxX = gm.gmBlackBoxY = 1;
    gm.gmptGlyphOrigin = {0, 0};
  } else {
    gm.gmBlackBoxX = static_cast<UINT>(right - left);
    gm.gmBlackBoxY = static_cast<UINT>(top - bottom);
    gm.gmptGlyphOrigin = {static_cast<LONG>(left), static_cast<LONG>(top)};
  }
  gm.gmCellIncX = static_cast<SHORT>(advance);
  gm.gmCellIncY = 0;
  entry.ok = true;
  return entry;
}

}  // namespace

FacePtr OpenFace(const FontRequest& request) {
  // The weight is normalised as in SizeFace, so requests for 0 and 400 share one face.
  CacheKey key{detail::FamilyKey(request.faceName), request.height, request.width,
               request.weight <= 0 ? 400 : request.weight, request.italic, request.underline,
               request.strikeOut, request.pitchAndFamily, request.charSet};
  auto& cache = FaceCache();
  for (std::size_t i = 0; i < cache.size(); ++i) {
    if (cache[i].first == key) {
      // The face found moves to the front and those before it shift back by one, which leaves the
      // least recently used face last for eviction.
      std::rotate(cache.begin(), cache.begin() + static_cast<std::ptrdiff_t>(i),
                  cache.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return cache.front().second;
    }
  }
  FacePtr face = MakeFace(request);
  cache.insert(cache.begin(), {std::move(key), face});
  // Eviction drops only the cache's reference; a face that callers still hold lives on with its
  // masks.
  if (cache.size() > kFaceCacheSize) cache.pop_back();
  return face;
}

const FontMetrics& Metrics(const Face& face) { return face.metrics; }

int Advance(const Face& face, unsigned char ch) {
  int& advance = face.advances[ch];
  if (advance == INT_MIN) {
    // Measured from the monochrome load whatever the smoothing mode, then rounded to the nearest
    // pixel: 608 in 26.6 units gives 10. A glyph that cannot be loaded is cached as 0.
    FT_GlyphSlot slot = LoadGlyph(face, ch, kMonoLoad);
    advance = slot ? static_cast<int>((slot->advance.x + 32) >> 6) : 0;
  }
  return advance;
}

int TextWidth(const Face& face, const char* text, int count) {
  int width = 0;
  if (!text) return 0;
  // Exactly count bytes are measured, without stopping at a zero byte. The cast keeps bytes above
  // 0x7F from becoming negative indices.
  for (int i = 0; i < count; ++i) width += Advance(face, static_cast<unsigned char>(text[i]));
  return width;
}

const GlyphMask& Glyph(const Face& face, unsigned char ch) {
  std::unique_ptr<GlyphMask>& slot = face.masks[gAntialias ? 1 : 0][ch];
  if (slot) return *slot;
  slot = std::make_unique<GlyphMask>();
  GlyphMask& mask = *slot;
  // Same advance in both modes so that smoothing never changes a layout.
  mask.advance = Advance(face, ch);
  // Loaded after Advance, which may have put its own monochrome version in the same slot.
  FT_GlyphSlot glyph = LoadGlyph(face, ch, gAntialias ? kGrayLoad : kMonoLoad);
  // Blank or unloadable glyphs keep an empty mask, but their advance still moves the pen.
  if (!glyph || glyph->outline.n_points == 0) return mask;
  if (FT_Render_Glyph(glyph, gAntialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return mask;
  const FT_Bitmap& bitmap = glyph->bitmap;
  mask.width = static_cast<int>(bitmap.width);
  mask.height = static_cast<int>(bitmap.rows);
  mask.pitch = mask.width;
  mask.left = glyph->bitmap_left;
  mask.top = glyph->bitmap_top;
  mask.coverage.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
  for (int y = 0; y < mask.height; ++y) {
    // FreeType's pitch is signed and may include padding, so rows are stepped by it, while the
    // mask's own rows are packed to its width.
    const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    std::uint8_t* out = mask.coverage.data() + static_cast<std::size_t>(y) * mask.pitch;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      // Eight pixels share a byte, leftmost in the top bit: x = 10 reads byte 1 with mask 0x20.
      for (int x = 0; x < mask.width; ++x) out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      // Levels are scaled to 0 to 255. The minimum of 2 keeps the divisor from being zero.
      int grays = std::max(2, static_cast<int>(bitmap.num_grays));
      for (int x = 0; x < mask.width; ++x) out[x] = static_cast<std::uint8_t>(row[x] * 255 / (grays - 1));
    }
  }
  return mask;
}

DWORD GlyphOutline(const Face& face, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                   void* buffer) {
  if ((format != GGO_METRICS && format != GGO_NATIVE) || ch > 0xFF) return GDI_ERROR;
  const OutlineEntry& entry = OutlineFor(face, static_cast<unsigned char>(ch));
  if (!entry.ok) return GDI_ERROR;
  if (format == GGO_METRICS) {
    if (metrics) *metrics = entry.metrics;
    return 1;
  }
  auto size = static_cast<DWORD>(entry.data.size());
  if (buffer && bufferSize != 0) {
    // This is checked before anything is written, so a buffer that is too small leaves both it and
    // the metrics untouched.
    if (bufferSize < size) return GDI_ERROR;
    if (size) std::memcpy(buffer, entry.data.data(), size);
  }
  if (metrics) *metrics = entry.metrics;
  return size;
}

void SetAntialiasing(bool on) { gAntialias = on; }

}  // namespace win32::fonts
