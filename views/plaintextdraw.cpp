/*
 * Turns a plain text object into window pixels in two stages that meet in a ProjectionRecord.
 * ProjectPlainText measures the characters, has them arranged in lines and appends each outline
 * point with a stroke bit (0 move, 1 line) and the pixel bounds. DrawPlainText then fills and
 * strokes from that record alone, so it shows nothing until a projection has left points there.
 * Glyphs pass one at a time through the shared gGlyphOutline buffer, where each fetch replaces the
 * last. The height reference and the text's frame are kept on the text record for later
 * projections.
 */
#include "views/plaintextdraw.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "base/errors.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/lines2d.h"
#include "model/matrix.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/projection.h"
#include "model/styleruns.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "platform/win32/gdi.h"
#include "text/fontlists.h"
#include "text/fonts/charstrings.h"
#include "text/fonts/glyphstore.h"
#include "text/fonts/ttoutline.h"
#include "text/fonts/type1reader.h"
#include "text/fonts/type1table.h"
#include "text/fonttable.h"
#include "text/plaintext.h"
#include "text/textbuilder.h"
#include "text/textlayout.h"
#include "toolbox/fonts.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "views/objectdraw.h"
#include "views/redraw.h"
#include "views/viewstate.h"

namespace {

constexpr std::int16_t kFetchSize = 1000;
constexpr std::int16_t kGhostColor = 15;
// Set in displayFlags while the frame in placement points 2 and 3 has to be found again from the
// glyphs.
constexpr std::uint8_t kFramePending = 2;

GrafPtr PortOrNull() {
  GrafPtr port = nullptr;
  GetPort(&port);
  return port;
}

bool Skipped(std::int16_t window, const ObjectRecord& o, std::int16_t color, std::int32_t object) {
  const WindowRecord& w = gWindowRecords[window];
  if (w.hideGhosted && color == kGhostColor && (GetObjectAttributeShort(&o, kTagObjectFlags) & 1)) return true;
  return ObjectLayerState(window, object) == 0;
}

// Bit k sits in byte k / 8, so point 10 is bit 2 of byte 1. The bit is cleared as well as set
// because a reused record still holds the bits of its previous content.
void SetStrokeBit(ProjectionRecord* p, std::int32_t k, bool stroke) {
  std::uint8_t& byte = p->faceBits[k / 8];
  const std::uint8_t mask = static_cast<std::uint8_t>(1u << (k % 8));
  byte = stroke ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
}

// Room for n more points after the last and their bits: false after the display-list
// alert. The growers take the count wanted after the record's last entry, not the
// shortfall: a record reused for another object keeps its old capacity.
bool Room(ProjectionRecord* p, std::int32_t n) {
  // The index of the last point once n are added, in 64 bits so that the sum cannot overflow. With
  // lastPoint 9 and n 7 it is 16, which needs 3 bytes of bits; lastFaceBit is then 1, so one more
  // byte is asked for.
  const std::int64_t last = static_cast<std::int64_t>(p->lastPoint) + n;
  const std::int64_t bytes = last / 8 + 1;
  bool ok = last < std::numeric_limits<std::int32_t>::max() / 8;
  if (ok && last >= p->pointCapacity) ok = GrowProjectedPoints(p, n) == 0 && last < p->pointCapacity;
  if (ok && bytes > p->faceBitCapacity) {
    const auto more = static_cast<std::int32_t>(bytes - 1 - std::max<std::int32_t>(p->lastFaceBit, -1));
    ok = GrowProjectedFaceBits(p, std::max(more, 1)) == 0 && bytes <= p->faceBitCapacity;
  }
  if (!ok) ReportDisplayListMemory(2);
  return ok;
}

// Carries one point from text coordinates to the record: turned by the text's angle, moved to the
// anchor, taken from the plane to the world and then to window pixels. It also gathers the pixel
// extent, which means something only once any is true.
struct Projector {
  std::int16_t window;
  ProjectionRecord* projection;
  const ReferencePlane* plane;
  ModelPoint anchor;
  double angle;
  bool framesOnly;
  bool any = false;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;

  void Add(double x, double y, bool stroke) {
    plaintext::Rotate(angle, &x, &y);
    ModelPoint p{x + anchor.x, y + anchor.y, anchor.z};
    PlaneToWorld(plane, &p);
    Point pixel;
    WorldToWindowPoint(window, &p, &pixel);
    // Nothing here checks the capacity, so Room must have succeeded for the points about to be
    // added.
    const std::int32_t k = ++projection->lastPoint;
    projection->points[2 * k] = pixel.h;
    projection->points[2 * k + 1] = pixel.v;
    projection->lastFaceBit = k / 8;
    SetStrokeBit(projection, k, stroke);
    if (!any) {
      left = right = pixel.h;
      top = bottom = pixel.v;
      any = true;
    } else {
      left = std::min(left, pixel.h);
      right = std::max(right, pixel.h);
      top = std::min(top, pixel.v);
      bottom = std::max(bottom, pixel.v);
    }
  }
};

// What the layout needs to know of the font: base takes glyph units to a size of one, unit is that
// scale for heights, and h is the reference height in glyph units that is to fill the text's
// height.
struct Metrics {
  bool type1 = false;
  Type1FontRecord* font = nullptr;
  Matrix4 base{};
  double unit = 0.001;
  double h = kFetchSize;
  std::int16_t maxSize = 0;
  std::int16_t savedSize = 0;
  float resolution = 12.0f;
};

// Scales glyph units so that the largest style fills the text's height and smaller ones keep their
// proportion. With height 10, h 1000 and unit 0.001, k is 10 for the largest style; a style of 12
// beside a largest of 24 has share 0.5 and gets k 5.
Matrix4 RunMatrix(const Metrics& m, const TextObjectRecord* r, const TextStyleEntry* style) {
  const double share = m.maxSize > 0 && style && style->size > 0 ? static_cast<double>(style->size) / m.maxSize : 1.0;
  const double k = r->height / (m.h / share * m.unit);
  Matrix4 scale, out;
  SetIdentityMatrix(&scale);
  SetMatrixScale(&scale, k, k, 1);
  MultiplyMatrices(&m.base, &scale, &out);
  return out;
}

// The style of character i and the end of its run.
const TextStyleEntry* StyleAt(const TextObjectRecord* r, std::int32_t i, std::int32_t* end) {
  const TextStyleRuns* runs = r->styleRuns;
  *end = 0x7FFFFFFF;
  if (!runs || !runs->runs || !runs->styles) return nullptr;
  // Run k reaches up to the first character of run k + 1, so the last run only closes the one
  // before it. A character outside these spans gets the first style with no end.
  for (std::int16_t k = 0; k < runs->lastRun && k + 1 < runs->runCapacity; ++k) {
    if (i >= runs->runs[k].first && i < runs->runs[k + 1].first) {
      *end = runs->runs[k + 1].first;
      const std::int16_t s = runs->runs[k].style;
      return s >= 0 && s <= runs->lastStyle ? &runs->styles[s] : nullptr;
    }
  }
  return runs->lastStyle >= 0 ? &runs->styles[0] : nullptr;
}

// The glyph of character i into the store; false when it has no outline.
bool FetchGlyph(const Metrics& m, const TextObjectRecord* r, std::int32_t i) {
  gGlyphOutlineTop = -1;
  const auto c = static_cast<unsigned char>(r->characters[i]);
  if (m.type1) {
    FlattenType1Glyph(m.font, c, ClampToInteger<std::int16_t>(m.resolution - 3));
  } else {
    const std::int32_t one = 0x10000;
    // A Pascal string of one character: the length byte, then the code.
    const unsigned char text[2] = {1, c};
    GetCharOutline(text, &one, 0);
  }
  DropTrailingMoveTos();
  return gGlyphOutlineTop >= 1;
}

// The layout and projection proper: the lines one below the other on the text's plane,
// justified (Fit over the distance of the two points), each glyph fetched again and
// its points projected; the frame found again when it is pending, or drawn alone in
// frames-only mode.
void ProjectTextLines(TextObjectRecord* r, const ProjectFontTable* table, const Metrics& m, const double* advances,
                      const double* bearings, const TextLineRecord* records, std::int32_t lastLine, Projector* out) {
  const bool framesOnly = out->framesOnly;
  const bool recompute = (r->displayFlags & kFramePending) != 0;
  ProjectionRecord* projection = out->projection;
  std::int32_t runEnd = -1;
  Matrix4 M{};
  const double H = r->height;
  const double gap = r->leadingPercentage * 0.01 * H;
  // The height of all lines with the gaps between them. For three lines with H 10 and gap 5 it is
  // 40, and the first baseline y0 is -10, 10 or 30 for alignment 0, 1 or other; in the last case
  // the baselines 30, 15 and 0 end on the anchor.
  const double block = lastLine * gap + (lastLine + 1) * H;
  const double y0 = r->verticalAlignment == 0 ? -H : r->verticalAlignment == 1 ? block * 0.5 - H : block - H;
  const double pitch = H + gap;
  double fitLength = 0;
  if ((r->kind & 0x3F) == 1 && r->justification == 3) {
    ModelPoint a = r->placement->points[0], b = r->placement->points[1];
    fitLength = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
  }
  const bool scaleX = std::fabs(r->widthPercentage - 100.0) > 0.00001;
  const double widthFactor = r->widthPercentage * 0.01;
  double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
  bool stopped = false, unprojected = false;
  if (!framesOnly || recompute) {
    for (std::int32_t line = 0; line <= lastLine && !stopped; ++line) {
      const TextLineRecord& lr = records[line];
      // A line without characters draws nothing but keeps its place, because the baseline comes
      // from the line number.
      if (lr.first < 0) continue;
      const double baseline = y0 - line * pitch;
      const bool fit = (r->kind & 0x3F) == 1 && r->justification == 3 && lr.width > 0;
      // Fit spreads the cells and leaves the glyph shapes alone. For a width of 80 over a distance
      // of 100, f is 1.25: an advance of 8 becomes a cell of 10, and the glyph is moved 1 to stand
      // in its middle.
      const double f = fit ? fitLength / lr.width : 1.0;
      const double shift = r->justification == 1 ? lr.width * 0.5 : r->justification == 2 ? lr.width : 0.0;
      // Fit starts the line its first glyph's bearing back.
      double pen = fit ? -f * bearings[lr.first] : 0.0;
      for (std::int32_t k = lr.first; k <= lr.last && !stopped; ++k) {
        // The font and matrix change only at a run's end; the starting -1 forces the lookup for
        // the first character.
        if (k >= runEnd || runEnd < 0) {
          const TextStyleEntry* style = StyleAt(r, k, &runEnd);
          if (!m.type1 && style) SelectProjectFont(table, style->font);
          M = RunMatrix(m, r, style);
        }
        const double advance = advances[k];
        const double cell = fit ? advance * f : advance;
        const double xk = fit ? pen + (f - 1) * advance / 2 : pen;
        // A space, or a glyph without an outline, adds no points but still moves the pen below.
        if (r->characters[k] != ' ' && FetchGlyph(m, r, k)) {
          const std::int32_t count = gGlyphOutlineTop + 1;
          // Room is made for the whole glyph before its first point, as Add writes unchecked. When
          // memory fails, the glyphs already projected stay in the record.
          if (!framesOnly && !Room(projection, count)) {
            stopped = true;
            break;
          }
          for (std::int32_t q = 0; q < count; ++q) {
            double x = gGlyphOutline[q].x, y = gGlyphOutline[q].y;
            if (scaleX) x *= widthFactor;
            const double X = x * M.m[0][0] + y * M.m[1][0] + M.m[3][0] + xk - shift;
            const double Y = x * M.m[0][1] + y * M.m[1][1] + M.m[3][1] + baseline;
            // A font that scales its glyphs past the doubles leaves the text unprojected.
            if (!std::isfinite(X) || !std::isfinite(Y)) {
              // Drops the points of earlier glyphs too; with any false the caller leaves the
              // bounds empty.
              projection->lastPoint = -1;
              out->any = false;
              stopped = unprojected = true;
              break;
            }
            if (recompute) {
              minX = std::min(minX, X), maxX = std::max(maxX, X);
              minY = std::min(minY, Y), maxY = std::max(maxY, Y);
            }
            if (!framesOnly) out->Add(X, Y, gGlyphOutline[q].kind != kGlyphMoveTo);
          }
        }
        pen += cell;
      }
    }
    gGlyphOutlineTop = -1;
  }
  // With no outline found, minX is still above maxX and the flag stays set, so the next projection
  // tries again. The corners are stored in text coordinates, before rotation and anchor.
  if (recompute && minX <= maxX && !unprojected) {
    r->displayFlags = static_cast<std::uint8_t>(r->displayFlags & ~kFramePending);
    r->placement->points[2] = {minX, minY, 0};
    r->placement->points[3] = {maxX, maxY, 0};
  }
  if (framesOnly && !unprojected && Room(projection, 9)) {
    const ModelPoint& lo = r->placement->points[2];
    const ModelPoint& hi = r->placement->points[3];
    const double cx[4] = {lo.x, lo.x, hi.x, hi.x}, cy[4] = {lo.y, hi.y, hi.y, lo.y};
    // Corners 0 1 2 3 0 close the rectangle, then 0-2 and 1-3 are its diagonals. The moves are at
    // entries 0, 5 and 7; DrawPlainText relies on the rectangle coming first when it fills.
    const int order[9] = {0, 1, 2, 3, 0, 0, 2, 1, 3};
    for (int i = 0; i < 9; ++i) out->Add(cx[order[i]], cy[order[i]], !(i == 0 || i == 5 || i == 7));
  }
}

}  // namespace

void ProjectPlainText(std::int16_t window, std::int32_t object, std::int16_t color, ProjectionRecord* projection) {
  WindowRecord& w = gWindowRecords[window];
  ObjectRecord* o = &w.project.objects[object];
  TextObjectRecord* r = o->text;
  if (!r || (r->kind & 0x3F) > 1 || !r->placement || !r->characters) return;
  if (Skipped(window, *o, color, object)) return;
  if (EnsureFontTables(window)) return;
  ProjectFontTable* table = ProjectFontTableOf(window);
  gGlyphOutlineTop = -1;
  gCurrentTextRecord = r;
  ReferencePlane plane{};
  TextPlaneOf(r, &plane);
  // Emptied before the font is resolved, so that a failure below leaves a record DrawPlainText
  // passes over and not the points of an earlier projection.
  projection->lastPoint = -1;
  projection->lastFaceBit = -1;
  projection->clipState = 0;
  projection->bounds = {0, 0, 0, 0};

  // Drawing never changes the text: the lines are counted on a copy of the record.
  TextObjectRecord copy = *r;
  const std::int32_t lines = CountTextLines(&copy);
  const std::int32_t n = copy.characterCount;
  std::vector<double> advances(static_cast<std::size_t>(std::max(n, 0)) + 1);
  Metrics m;
  // A nonzero display mode takes the curve resolution from the window, mode 0 from the text
  // itself.
  m.resolution = w.modeOptions[kPlainTextModeByte] != 0 ? w.displayFloat : r->curveResolution;
  m.type1 = r->fontKind == 1;
  if (m.type1) {
    const std::int16_t index = ResolveType1Font(table, r->fontIndex);
    if (index < 0) return;
    m.font = &gType1FontTable->fonts[index];
    // This return comes before the port's text size and outline preference are touched, so there
    // is nothing to restore.
    if (LoadType1Glyphs(gType1FontTable, index, 0, r->characters, n)) return;
    // One resolution step in glyph units: with a matrix entry of 0.001 and resolution 12 it is
    // about 83, the same as 1000 / 12 in the TrueType branch. A higher resolution gives a smaller
    // tolerance.
    const double t = 1.0 / (m.font->fontMatrix[0] * m.resolution);
    gGlyphToleranceSquared = t * t;
    SetIdentityMatrix(&m.base);
    m.base.m[0][0] = m.font->fontMatrix[0];
    m.base.m[0][1] = m.font->fontMatrix[1];
    m.base.m[1][0] = m.font->fontMatrix[2];
    m.base.m[1][1] = m.font->fontMatrix[3];
    m.base.m[3][0] = m.font->fontMatrix[4];
    m.base.m[3][1] = m.font->fontMatrix[5];
    m.unit = m.font->fontMatrix[3];
  } else {
    m.savedSize = GetPortTextSize(PortOrNull());
    const double t = kFetchSize / m.resolution;
    gGlyphToleranceSquared = t * t;
    SetIdentityMatrix(&m.base);
    SetMatrixScale(&m.base, 0.001, 0.001, 1);
    SetOutlinePreferred(1);
  }
  // A negative depth means not measured yet. The result goes to the record itself, not the copy,
  // so later projections skip the measuring.
  if (r->depth < 0) {
    double h = m.type1 ? MeasureType1RefHeight(r, ResolveType1Font(table, r->fontIndex))
                       : MeasureTrueTypeRefHeight(table, r);
    if (m.type1 && h < 0 && m.font->fontMatrix[3] != 0) h = 1.0 / m.font->fontMatrix[3];
    r->depth = h;
  }
  // Must come before the metrics and outlines are fetched, as the base matrix assumes this size;
  // the old size is put back after the layout.
  if (!m.type1) TextSize(kFetchSize);
  m.h = r->depth > 0 ? r->depth : (m.type1 ? 1000.0 : kFetchSize);
  m.maxSize = MaxStyleSize(r->styleRuns);

  // Advances and left side bearings per character, with the run's matrix.
  std::vector<double> bearings(advances.size());
  std::int32_t runEnd = -1;
  Matrix4 M{};
  for (std::int32_t i = 0; i < n; ++i) {
    if (i >= runEnd) {
      const TextStyleEntry* style = StyleAt(r, i, &runEnd);
      if (!m.type1 && style) SelectProjectFont(table, style->font);
      M = RunMatrix(m, r, style);
    }
    const auto c = static_cast<unsigned char>(r->characters[i]);
    if (m.type1) {
      double wx, sbx;
      GetType1GlyphMetrics(m.font, c, &wx, &sbx);
      advances[static_cast<std::size_t>(i)] = wx * M.m[0][0];
      bearings[static_cast<std::size_t>(i)] = sbx * M.m[0][0];
    } else {
      std::int32_t advance = 0, origin = 0;
      OutlineMetrics(1, &c, Point{1, 1}, Point{1, 1}, nullptr, nullptr, &advance, &origin, nullptr);
      // Advances and bearings are brought to the text's own units here, so that lines made of runs
      // of different sizes can be summed directly.
      advances[static_cast<std::size_t>(i)] = FixedToReal(advance) * M.m[0][0];
      bearings[static_cast<std::size_t>(i)] = FixedToReal(origin) * M.m[0][0];
    }
  }
  std::vector<TextLineRecord> records(static_cast<std::size_t>(lines) + 1);
  std::int32_t lastLine = -1;
  BuildTextLineRecords(&copy, advances.data(), r->widthPercentage * 0.01, r->kind & 0x3F, nullptr, records.data(),
                       &lastLine);
  Projector out{window, projection, &plane, plaintext::AnchorOf(r, &plane), plaintext::StringAngleOf(r, &plane),
                w.modeOptions[kPlainTextModeByte] == 1};
  ProjectTextLines(r, table, m, advances.data(), bearings.data(), records.data(), lastLine, &out);
  if (!m.type1) {
    SetOutlinePreferred(0);
    TextSize(m.savedSize);
  }
  if (!out.any) return;
  // The right and bottom edges lie one past the last pixel, except at 32767, the largest 16-bit
  // value.
  if (out.right != 32767) ++out.right;
  if (out.bottom != 32767) ++out.bottom;
  const std::int32_t far = 16383;
  // An extent past 16383 either way marks the record with clipState 2 and its bounds are cut to
  // 16384: a right edge of 20000 becomes 16384. The points themselves are not changed.
  if (!projection->clipState && (out.left < -far || out.top < -far || out.right > far || out.bottom > far))
    projection->clipState = 2;
  if (projection->clipState) {
    out.left = std::clamp(out.left, -16384, 16384);
    out.right = std::clamp(out.right, -16384, 16384);
    out.top = std::clamp(out.top, -16384, 16384);
    out.bottom = std::clamp(out.bottom, -16384, 16384);
  }
  projection->bounds = {out.left, out.top, out.right, out.bottom};
}

namespace {

// Fills the contours (a move starts each) as one even-odd region, so that a letter's
// counter stays open and no area between contours is filled: a region recorded from
// moves and lines would join every contour into one polygon.
void FillPlainTextContours(const ProjectionRecord* projection, std::int32_t last) {
  std::vector<win32::POINT> points;
  std::vector<win32::INT> counts;
  // Fewer than three points enclose no area. Such a contour leaves both arrays together, because
  // the counts must add up to the points handed to the region call.
  auto endContour = [&] {
    if (counts.empty()) return;
    if (counts.back() < 3) {
      points.resize(points.size() - static_cast<std::size_t>(counts.back()));
      counts.pop_back();
    }
  };
  for (std::int32_t k = 0; k <= last; ++k) {
    // The first point opens a contour even if its bit says line, so that counts.back() exists.
    if (!PlainTextStrokeBit(projection, k) || counts.empty()) {
      endContour();
      counts.push_back(0);
    }
    points.push_back(win32::POINT{projection->points[2 * k], projection->points[2 * k + 1]});
    ++counts.back();
  }
  endContour();
  if (counts.empty()) return;
  RgnHandle region = win32::CreatePolyPolygonRgn(points.data(), counts.data(), static_cast<int>(counts.size()),
                                                 win32::ALTERNATE);
  if (!region) return;
  FillRgn(region, &qd.black);
  DisposeDrawingObject(region);
}

}  // namespace

void DrawPlainText(std::int16_t window, std::int32_t object, std::int16_t color, ProjectionRecord* projection) {
  WindowRecord& w = gWindowRecords[window];
  const ObjectRecord& o = w.project.objects[object];
  const std::uint8_t settings = w.modeOptions[kPlainTextColorByte];
  // The high four bits set the fill and the low four the outline: 0 leaves that pass out, 1 picks
  // a colour by the background, and other values keep the colour passed in. 0x12 fills by the
  // background and outlines in the passed colour.
  const std::uint8_t fill = settings >> 4, outline = settings & 0x0F;
  if ((!fill && !outline) || !o.text || (o.text->kind & 0x3F) > 1) return;
  if (Skipped(window, o, color, object)) return;
  if (projection->lastPoint < 0) return;
  if (ObjectLayerState(window, object) == 2) color = kGhostColor;
  const bool framesOnly = w.modeOptions[kPlainTextModeByte] == 1;
  for (int pass = 0; pass < 2; ++pass) {
    const std::uint8_t setting = pass == 0 ? fill : outline;
    if (!setting) continue;
    std::int16_t c = color;
    if (setting == 1 && color != kGhostColor && color != 5) c = PickByBackgroundLightness(window, 0);
    PenColor(w, c);
    // In frames-only mode the fill stops at entry 5, before the diagonals. Entry 5 is a move on
    // its own, which the contour filter drops, so just the rectangle is filled.
    const std::int32_t last = framesOnly && pass == 0 ? std::min<std::int32_t>(5, projection->lastPoint)
                                                        : projection->lastPoint;
    if (pass == 0) {
      FillPlainTextContours(projection, last);
      continue;
    }
    for (std::int32_t k = 0; k <= last; ++k) {
      const std::int32_t x = projection->points[2 * k], y = projection->points[2 * k + 1];
      if (PlainTextStrokeBit(projection, k))
        HookLineTo(x, y);
      else
        HookMoveTo(x, y);
    }
  }
  const win32::RECT& b = projection->bounds;
  Rect dirty{b.left, b.top, b.right, b.bottom};
  // A buffered window has to be told which area changed; the bounds found by the projection serve
  // as that area.
  if (w.redrawBuffer) AddRedrawBufferDirtyRect(w.redrawBuffer, &dirty);
}
