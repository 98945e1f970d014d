// A stand-in font engine for the GDI tests while the real engine is not in the tree: every
// character is a box of fixed proportions. It compiles to nothing once the engine exists.
#if !__has_include("platform/win32/fontengine.cpp")

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/win32/fontengine.h"

// Text tests that need real glyphs skip when this answers true.
bool KelvqFontEngineIsStub() { return true; }

namespace win32::fonts {

// Pairs fixed metrics with a glyph cache that fills on demand. The cache is mutable because Glyph
// takes a const Face, and a std::map keeps its elements in place, so references handed out earlier
// survive later insertions.
class Face {
 public:
  FontMetrics metrics;
  int advance = 0;
  mutable std::map<unsigned char, GlyphMask> glyphs;
};

FacePtr OpenFace(const FontRequest& r) {
  auto f = std::make_shared<Face>();
  // Zero falls back to a 16 pixel cell, a positive height is the cell itself, and a negative one
  // is an em enlarged by a third: -12 gives 12 * 4 / 3 = 16.
  int h = r.height == 0 ? 16 : (r.height < 0 ? -r.height * 4 / 3 : r.height);
  FontMetrics& m = f->metrics;
  m.height = h;
  m.ascent = h * 3 / 4;
  m.descent = h - m.ascent;
  // Height less leading gives the em back: for -12 the leading is 16 - 12 = 4, and a positive 16
  // also gives 16 - 12 = 4.
  m.internalLeading = h - (r.height < 0 ? -r.height : h * 3 / 4);
  m.aveCharWidth = std::max(1, h / 2);
  m.maxCharWidth = m.aveCharWidth;
  m.weight = r.weight;
  m.italic = r.italic;
  m.underline = r.underline;
  m.strikeOut = r.strikeOut;
  m.pitchAndFamily = 0x22 | 0x04 | 0x01;
  m.faceName = r.faceName.empty() ? "Stub Sans" : r.faceName;
  f->advance = m.aveCharWidth;
  return f;
}

const FontMetrics& Metrics(const Face& face) { return face.metrics; }

int Advance(const Face& face, unsigned char ch) { return ch == ' ' ? face.advance / 2 : face.advance; }

const GlyphMask& Glyph(const Face& face, unsigned char ch) {
  auto it = face.glyphs.find(ch);
  if (it != face.glyphs.end()) return it->second;
  GlyphMask g;
  g.advance = Advance(face, ch);
  // Space and the control characters keep a zero width and empty coverage but still carry an
  // advance. GlyphOutline relies on the zero width to recognise a blank.
  if (ch > ' ') {
    g.width = std::max(1, g.advance - 1);
    g.height = std::max(1, face.metrics.ascent * 2 / 3);
    g.left = 0;
    g.top = g.height;
    g.pitch = g.width;
    g.coverage.assign(static_cast<std::size_t>(g.width * g.height), 255);
  }
  return face.glyphs.emplace(ch, std::move(g)).first->second;
}

int TextWidth(const Face& face, const char* text, int count) {
  int w = 0;
  for (int i = 0; i < count; ++i) w += Advance(face, static_cast<unsigned char>(text[i]));
  return w;
}

// A square contour the size of the glyph box, counter-clockwise.
DWORD GlyphOutline(const Face& face, UINT ch, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize, void* buffer) {
  const GlyphMask& g = Glyph(face, static_cast<unsigned char>(ch));
  if (metrics) {
    // A blank glyph still reports a black box of one by one pixel.
    metrics->gmBlackBoxX = static_cast<UINT>(std::max(1, g.width));
    metrics->gmBlackBoxY = static_cast<UINT>(std::max(1, g.height));
    metrics->gmptGlyphOrigin = POINT{0, g.height};
    metrics->gmCellIncX = static_cast<SHORT>(g.advance);
    metrics->gmCellIncY = 0;
  }
  if (format == GGO_METRICS) return 0;
  if (format != GGO_NATIVE) return GDI_ERROR;
  if (g.width == 0) return 0;
  // The 4 bytes are the curve's type and count words. Three points suffice for a square, since the
  // start is in the header and the closing line is implied.
  const DWORD size = sizeof(TTPOLYGONHEADER) + 4 + 3 * sizeof(POINTFX);
  // A null or short buffer is left untouched and answered with the size needed.
  if (!buffer || bufferSize < size) return size;
  auto fx = [](int v) { return FIXED{0, static_cast<SHORT>(v)}; };
  auto* header = static_cast<TTPOLYGONHEADER*>(buffer);
  header->cb = size;
  header->dwType = TT_POLYGON_TYPE;
  header->pfxStart = POINTFX{fx(0), fx(0)};
  auto* curve = reinterpret_cast<TTPOLYCURVE*>(header + 1);
  curve->wType = TT_PRIM_LINE;
  curve->cpfx = 3;
  curve->apfx[0] = POINTFX{fx(g.width), fx(0)};
  POINTFX* more = curve->apfx;
  more[1] = POINTFX{fx(g.width), fx(g.height)};
  more[2] = POINTFX{fx(0), fx(g.height)};
  return size;
}

const std::vector<FamilyInfo>& Families() {
  static const std::vector<FamilyInfo> families{{"Stub Sans", true, 0x22}, {"Stub Mono", true, 0x31},
                                                {"Stub Bitmap", false, 0x22}};
  return families;
}

void SetAntialiasing(bool) {}

}  // namespace win32::fonts

#endif
