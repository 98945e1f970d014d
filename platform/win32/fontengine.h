// The font engine behind the GDI's fonts: finds faces through fontconfig (with fixed
// substitutes for the Windows family names), loads them with FreeType, and answers
// metrics, glyph masks and glyph outlines for Windows-1252 characters.
// It knows nothing of device contexts; the GDI draws the masks it hands out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/types.h"

namespace win32 {

// Records of GetGlyphOutlineA's native format.
struct FIXED {
  WORD fract;
  SHORT value;
};
struct POINTFX {
  FIXED x;
  FIXED y;
};
struct TTPOLYGONHEADER {
  DWORD cb;  // bytes of this contour: header and all its curves
  DWORD dwType;  // TT_POLYGON_TYPE
  POINTFX pfxStart;
};
struct TTPOLYCURVE {
  WORD wType;  // TT_PRIM_LINE or TT_PRIM_QSPLINE
  WORD cpfx;
  POINTFX apfx[1];
};
struct GLYPHMETRICS {
  UINT gmBlackBoxX;
  UINT gmBlackBoxY;
  POINT gmptGlyphOrigin;
  SHORT gmCellIncX;
  SHORT gmCellIncY;
};
struct MAT2 {
  FIXED eM11;
  FIXED eM12;
  FIXED eM21;
  FIXED eM22;
};
constexpr DWORD TT_POLYGON_TYPE = 24;
constexpr WORD TT_PRIM_LINE = 1;
constexpr WORD TT_PRIM_QSPLINE = 2;
constexpr WORD TT_PRIM_CSPLINE = 3;
constexpr UINT GGO_METRICS = 0;
constexpr UINT GGO_BITMAP = 1;
constexpr UINT GGO_NATIVE = 2;
constexpr DWORD GDI_ERROR = 0xFFFFFFFF;

namespace fonts {

// What a LOGFONT asks for, in device pixels.
struct FontRequest {
  std::string faceName;  // Windows-1252; empty means the default sans face
  int height = 0;        // > 0 cell height, < 0 character height (em), 0 a default size
  int width = 0;         // average character width, 0 for the face's own
  int weight = 400;      // 400 normal, 700 bold
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  BYTE pitchAndFamily = 0;
  BYTE charSet = 0;
};

struct FontMetrics {
  int height = 0;  // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  BYTE pitchAndFamily = 0;  // TMPF_* bits as Windows reports them (set bit 0 = variable pitch)
  BYTE charSet = 0;
  BYTE firstChar = 0x20;
  BYTE lastChar = 0xFF;
  BYTE defaultChar = '?';
  BYTE breakChar = ' ';
  // Where the GDI draws the lines of underlined and struck-out text, in pixels:
  // the underline's top below the baseline, the strike-out's top above it.
  int underlinePosition = 0;
  int underlineThickness = 1;
  int strikeOutPosition = 0;
  int strikeOutThickness = 1;
  std::string faceName;  // the family name the request resolved to (as the program asked, when substituted)
};

// A rendered glyph: 8-bit coverage, 0 or 255 when anti-aliasing is off (the default,
// so that text pixels are exact).
struct GlyphMask {
  int width = 0;
  int height = 0;
  int left = 0;     // from the pen position to the mask's left column
  int top = 0;      // from the baseline up to the mask's top row
  int advance = 0;  // pen advance in pixels
  int pitch = 0;    // bytes per row
  std::vector<std::uint8_t> coverage;
};

class Face;  // a sized face; shared and cached by request
using FacePtr = std::shared_ptr<const Face>;

// Never null: an unknown family falls back to the default sans face.
FacePtr OpenFace(const FontRequest& request);
const FontMetrics& Metrics(const Face& face);
int Advance(const Face& face, unsigned char ch);
// Cached; the reference stays valid as long as the face lives.
const GlyphMask& Glyph(const Face& face, unsigned char ch);
// Sum of advances of a Windows-1252 run.
int TextWidth(const Face& face, const char* text, int count);

// GetGlyphOutlineA for GGO_METRICS and GGO_NATIVE with the identity matrix, ch a
// Windows-1252 byte. GGO_NATIVE answers the size of the data: with a null buffer or a zero
// size only the size, with a buffer too small GDI_ERROR, else the data is copied. GGO_METRICS
// answers 1. Any other format or a ch above 255 gives GDI_ERROR. metrics, when given, is
// filled on success. Outlines are in pixels as 16.16 fixed values, y upwards, outer contours
// clockwise, contours closed implicitly.
DWORD GlyphOutline(const Face& face, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                   void* buffer);

// Family names for EnumFontFamiliesA, in a fixed order that does not depend on the machine.
struct FamilyInfo {
  std::string name;    // Windows-1252
  bool scalable;       // TRUETYPE_FONTTYPE when true
  BYTE pitchAndFamily;
};
const std::vector<FamilyInfo>& Families();

// The styles of one family as EnumFontFamiliesA lists them for a family name: upright before
// italic, lighter before heavier. A substituted name lists its substitute's styles; a name
// that is neither substituted nor installed lists none.
struct StyleInfo {
  std::string name;  // the font's style text, Windows-1252 ("Regular", "Bold", ...)
  int weight;        // 400 normal, 700 bold
  bool italic;
};
std::vector<StyleInfo> FamilyStyles(const std::string& family);

// Anti-aliased masks for callers that ask for them (off by default).
void SetAntialiasing(bool on);

}  // namespace fonts
}  // namespace win32
