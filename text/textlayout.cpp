/*
 * Turns the glyph geometry of a 3D text object into placed text on the active reference plane.
 * PrepareTextLayout copies the record in hand into gTextLayout, counts the lines and builds their
 * records; LayoutTextOnPlane then reads that shared state, pairs characters with faces and moves
 * the object's points. The order matters, because the layout needs the line records and scaled
 * advances that the preparation leaves behind. Each preparation first frees the buffers of the
 * previous one, so pointers taken from the state do not outlive it.
 */
#include "text/textlayout.h"

#include <cmath>
#include <cstdlib>

#include "base/errors.h"
#include "model/arrays.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/planes.h"
#include "model/windows.h"
#include "text/textbuilder.h"
#include "toolbox/devices.h"
#include "toolbox/memory.h"

TextLayoutState gTextLayout{};

// DisposePtr frees these, so the arrays have to come from the matching pointer allocator, not from
// new or malloc.
TextCharacterArrays::~TextCharacterArrays() {
  for (void* p : {static_cast<void*>(advances), static_cast<void*>(bearings), static_cast<void*>(blank)})
    if (p) DisposePtr(reinterpret_cast<Ptr>(p));
}

namespace {

constexpr std::int32_t kTextPlacementMemory = 2222;

bool IsBreak(char c) { return c == 13 || c == 10; }

std::int32_t CountBreaks(const TextObjectRecord* record, bool* endsWithBreak) {
  std::int32_t breaks = 0;
  *endsWithBreak = false;
  const std::int32_t n = record->characterCount;
  for (std::int32_t i = 0; i < n; ++i) {
    // A nonzero CharByte starts a two-byte character: skip to its second byte (1) so that neither
    // half can pass for a break.
    if (CharByte(record->characters, static_cast<std::int16_t>(i)) != 0) {
      while (i + 1 < n && CharByte(record->characters, static_cast<std::int16_t>(i)) != 1) ++i;
      *endsWithBreak = false;
      continue;
    }
    *endsWithBreak = IsBreak(record->characters[i]);
    if (*endsWithBreak) ++breaks;
  }
  return breaks;
}

}  // namespace

// The count has to match the records BuildTextLineRecords writes. "A", CR, "B" has 1 break and
// gives 2 lines; "A", CR also has 1 break but loses it from the record and stays at 1 line. CR and
// LF count separately.
std::int32_t CountTextLines(TextObjectRecord* record) {
  if (!record || !record->characters || record->characterCount <= 0) return 1;
  bool endsWithBreak = false;
  std::int32_t count = CountBreaks(record, &endsWithBreak);
  if (endsWithBreak)
    --record->characterCount;
  else
    ++count;
  return count;
}

// Opens a line at its first character and closes it at the break. A break met outside a line adds
// an empty one: "A", CR, CR, "B" gives the records 0 to 0, empty, and 3 to 3.
void BuildTextLineRecords(const TextObjectRecord* record, double* advances, double widthFactor, std::int32_t kind,
                          ObjectRecord* object, TextLineRecord* lines, std::int32_t* lastLine) {
  std::int32_t line = -1;
  bool inLine = false;
  double width = 0;
  const std::int32_t n = record->characterCount;
  for (std::int32_t i = 0; i < n; ++i) {
    const char c = record->characters[i];
    if (CharByte(record->characters, static_cast<std::int16_t>(i)) == 0 && IsBreak(c)) {
      if (inLine) {
        lines[line].width = width;
        lines[line].last = i - 1;
        inLine = false;
      } else {
        lines[++line] = {0.0, -1, -1};
      }
      continue;
    }
    if (!inLine) {
      lines[++line] = {0.0, i, -1};
      inLine = true;
      width = 0;
    }
    // Advances are stored per byte, so a two-byte character adds both of its entries.
    width += advances[i];
    if (CharByte(record->characters, static_cast<std::int16_t>(i)) == -1)
      while (i + 1 < n && CharByte(record->characters, static_cast<std::int16_t>(i)) != 1) width += advances[++i];
  }
  // Text that is empty or still ends in a break gets a closing empty record, so lastLine is at
  // least 0.
  if (inLine) {
    lines[line].width = width;
    lines[line].last = n - 1;
  } else {
    lines[++line] = {0.0, -1, -1};
  }
  *lastLine = line;
  // Kinds above 3 leave here unscaled. For the others, advances, line widths and point x must
  // change together or the pen steps would no longer fit the glyphs: at factor 0.8 an advance of
  // 10 becomes 8.
  if (kind > 3 || std::fabs(widthFactor - 1.0) < 1e-7) return;
  for (std::int32_t i = 0; i < n; ++i) advances[i] *= widthFactor;
  for (std::int32_t l = 0; l <= line; ++l) lines[l].width *= widthFactor;
  if (object)
    for (std::int32_t p = 0; p <= object->lastPoint; ++p) object->points[p].x *= widthFactor;
}

// Clearing the pointers lets the call be repeated, and lastLine -1 makes a loop over the lines run
// zero times.
void FreeTextLayout() {
  for (void* p : {static_cast<void*>(gTextLayout.lines), static_cast<void*>(gTextLayout.basePositions),
                  static_cast<void*>(gTextLayout.topPositions)})
    if (p) DisposePtr(reinterpret_cast<Ptr>(p));
  gTextLayout.lines = nullptr;
  gTextLayout.basePositions = nullptr;
  gTextLayout.topPositions = nullptr;
  gTextLayout.lastLine = -1;
}

std::int16_t PrepareTextLayout(std::int16_t window, std::int32_t object, double* advances, double* firstLineWidth) {
  TextObjectRecord* r = gCurrentTextRecord;
  TextLayoutState& s = gTextLayout;
  FreeTextLayout();
  // One field packs two values: the low six bits are the kind, the bits above them the scale mode.
  // 0x42 gives kind 2 and scale mode 1.
  s.kind = r->kind & 0x3F;
  s.scaleMode = static_cast<std::uint8_t>(r->kind >> 6);
  s.objectType = r->objectType;
  s.standing = r->standing;
  s.height = r->height;
  s.widthFactor = r->widthPercentage * 0.01;
  s.depthAlignment = r->depthAlignment;
  s.verticalAlignment = r->verticalAlignment;
  s.roundingStyles = static_cast<std::int16_t>(r->frontRounding.style + r->backRounding.style);
  s.adjusted = r->adjusted;
  s.smoothing = r->smoothing;
  s.smoothingInterval = r->smoothingInterval;
  s.inclineAngle = -r->inclineAngle;
  s.characterAngle = -r->characterAngle;
  // For kind 3 the string angle stays as it stands in the shared state; FreeTextLayout does not
  // reset it either.
  if (s.kind != 3) s.stringAngle = -r->stringAngle;
  // Count before allocating and building: counting may drop a final break from the record, and the
  // builder reads the shortened characterCount.
  const std::int32_t count = CountTextLines(r);
  s.lines = reinterpret_cast<TextLineRecord*>(NewPtrClear(static_cast<std::uint32_t>(count + 1) * sizeof(TextLineRecord)));
  if (!s.lines) {
    ReportMemoryError(kTextPlacementMemory, 1);
    return 0;
  }
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  BuildTextLineRecords(r, advances, s.widthFactor, s.kind, o, s.lines, &s.lastLine);
  // The record itself is cut to its first line: "AB", CR, "CD" goes from 5 characters to 2. The
  // width given back has no width factor applied.
  if (s.kind >= 4) {
    if (firstLineWidth) *firstLineWidth = s.lines[0].width;
    if (s.lines[0].last >= 0) r->characterCount = static_cast<std::int16_t>(s.lines[0].last + 1);
    else r->characterCount = 0;
  }
  return 1;
}

// A face with a negative faceWord belongs to the character begun before it. With two characters
// and face words +, -, + the first gets faces 0 to 1, the second face 2. Blanks use up no face,
// and characters left over when the faces run out get -1.
void CharacterFaceRanges(const ObjectRecord* o, const std::uint8_t* blank, std::int32_t n, std::int32_t* first,
                         std::int32_t* last) {
  std::int32_t face = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    first[k] = last[k] = -1;
    if (blank[k] || face > o->lastFace) continue;
    first[k] = face;
    ++face;
    while (face <= o->lastFace && o->faces[face].faceWord < 0) ++face;
    last[k] = face - 1;
  }
}

// Takes the justification shift off x, then reorders the axes cyclically, which keeps the text
// from being mirrored. On plane 1 the point (5, 2, 1) with shift 2 becomes (1, 3, 2) before the
// anchor is added. The anchor is copied, so the caller's stays unchanged.
void MapTextPointToPlane(std::int16_t window, ModelPoint* point, std::int16_t plane, double shift,
                         const ModelPoint* anchor, std::int16_t convertAnchor) {
  const double x = point->x - shift, y = point->y, z = point->z;
  ModelPoint a = *anchor;
  switch (plane) {
    case 1:
      *point = {z, x, y};
      break;
    case 2:
      *point = {y, z, x};
      break;
    default:
      *point = {x, y, z};
      break;
  }
  const ReferencePlane* p = plane == 3 ? WindowReferencePlane(window, 3) : nullptr;
  if (p && convertAnchor) WorldToPlane(p, &a, false);
  point->x += a.x;
  point->y += a.y;
  point->z += a.z;
  if (p) PlaneToWorld(p, point);
}

// Overwrites the object's points, so it has to start from unplaced glyph geometry, each character
// at its own origin. Answers 0 after the memory alert, with no point moved.
std::int16_t LayoutTextOnPlane(std::int16_t window, std::int32_t object, const double* advances,
                               const double* bearings, const std::uint8_t* blank, const ModelPoint* firstPoint,
                               const ModelPoint* secondPoint, std::int32_t kind) {
  const TextLayoutState& s = gTextLayout;
  const TextObjectRecord* r = gCurrentTextRecord;
  const double H = s.height;
  const std::int32_t L = s.lastLine;
  const double gap = r->leadingPercentage * 0.01 * H;
  // With H 10, 20 percent leading and three lines, gap is 2, block 34 and pitch 12. The first
  // line's y0 is then -10 (block below the anchor), 7 (centred) or 24 (last line at the anchor).
  const double block = gap * L + H * (L + 1);
  const double pitch = H + gap;
  const double y0 = s.verticalAlignment == 0 ? -H : s.verticalAlignment == 1 ? block / 2 - H : block - H;
  const std::int32_t n = r->characterCount;
  // One block holds both arrays of n + 1 four-byte entries, so the single DisposePtr at the end
  // frees both.
  auto* firstFace = reinterpret_cast<std::int32_t*>(NewPtrClear(static_cast<std::uint32_t>(n + 1) * 8));
  if (!firstFace) {
    ReportMemoryError(kTextPlacementMemory, 3);
    return 0;
  }
  std::int32_t* lastFace = firstFace + (n + 1);
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  CharacterFaceRanges(o, blank, n, firstFace, lastFace);

  const std::uint8_t j = r->justification;
  ModelPoint anchor = *firstPoint;
  double fitLength = 0;
  if (kind == 3) {
    if (j == 2) anchor = *secondPoint;
    else if (j == 1) anchor = {(firstPoint->x + secondPoint->x) / 2, (firstPoint->y + secondPoint->y) / 2,
                               (firstPoint->z + secondPoint->z) / 2};
    else if (j == 3) {
      const double dx = secondPoint->x - firstPoint->x, dy = secondPoint->y - firstPoint->y,
                   dz = secondPoint->z - firstPoint->z;
      fitLength = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
  }
  const bool fit = kind == 3 && j == 3;
  const std::int16_t plane = ActivePlaneIndex(window);
  const ReferencePlane* arbitrary = plane == 3 ? WindowReferencePlane(window, 3) : nullptr;
  // Converted once here, which is why the mapping below is called with convertAnchor 0; converting
  // again for each point would displace the text.
  if (arbitrary) WorldToPlane(arbitrary, &anchor, false);

  const bool incline = std::fabs(s.inclineAngle) > 1e-7;
  const bool turn = std::fabs(s.characterAngle) > 1e-7;
  const bool rotate = std::fabs(s.stringAngle) > 1e-7;
  // The state holds the angles negated: each turns counter-clockwise by the record's angle.
  const double ai = s.inclineAngle, ac = s.characterAngle, as = s.stringAngle;
  for (std::int32_t line = 0; line <= L; ++line) {
    const TextLineRecord& lr = s.lines[line];
    const double yj = y0 - line * pitch;
    if (lr.first < 0) continue;
    const double shift = j == 1 ? lr.width / 2 : j == 2 ? lr.width : 0.0;
    const double c = fit && lr.width > 0 ? fitLength / lr.width : 1.0;
    double pen = fit ? -c * bearings[lr.first] : 0.0;
    for (std::int32_t k = lr.first; k <= lr.last; ++k) {
      const double cell = fit ? c * advances[k] : advances[k];
      if (blank[k] || firstFace[k] < 0) {
        pen += cell;
        continue;
      }
      const double offset = pen + (cell - advances[k]) / 2;
      const double h = advances[k] / 2;
      // The order of the steps counts: incline and turn need the character still at its own
      // origin, so the offset along the line comes after them, and the string rotation after that.
      ForEachFacePoint(o, firstFace[k], lastFace[k], [&](std::int32_t index) {
        ModelPoint& p = o->points[index];
        double x = p.x, y = p.y + yj, z = p.z;
        if (s.standing) std::swap(y, z);
        // Tilts about the line's own level yj, so that lower lines do not swing around the first
        // one. In standing text the height is in z after the swap.
        if (incline) {
          if (!s.standing) {
            const double u = y - yj;
            const double ny = yj + u * std::cos(ai) + z * std::sin(ai);
            z = z * std::cos(ai) - u * std::sin(ai);
            y = ny;
          } else {
            const double u = z - yj;
            const double ny = y * std::cos(ai) + u * std::sin(ai);
            z = yj + u * std::cos(ai) - y * std::sin(ai);
            y = ny;
          }
        }
        // Turns about the character's upright axis through the middle of its advance: y for lying
        // text, z for standing text.
        if (turn) {
          const double u = x - h;
          if (!s.standing) {
            const double nz = z * std::cos(ac) + u * std::sin(ac);
            x = h + u * std::cos(ac) - z * std::sin(ac);
            z = nz;
          } else {
            const double ny = y * std::cos(ac) - u * std::sin(ac);
            x = h + y * std::sin(ac) + u * std::cos(ac);
            y = ny;
          }
        }
        x += offset;
        // Pivots at x = shift, the spot the mapping puts on the anchor, so the whole block turns
        // about the anchor.
        if (rotate) {
          const double u = x - shift;
          const double nx = shift + y * std::sin(as) + u * std::cos(as);
          y = y * std::cos(as) - u * std::sin(as);
          x = nx;
        }
        p = {x, y, z};
        MapTextPointToPlane(window, &p, plane, shift, &anchor, 0);
      });
      pen += cell;
    }
  }
  DisposePtr(reinterpret_cast<Ptr>(firstFace));
  return 1;
}
