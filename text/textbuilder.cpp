/*
 * Turns a text record into flat glyph faces on its object, with an advance, a side bearing and a
 * blank mark per character for the layout. BuildTextObject checks the fonts, runs the editor when
 * asked, measures a reference height and walks the style runs; AddGlyphFaces cleans each fetched
 * outline and adds its faces. Outlines pass through one shared glyph store, whose top index is -1
 * when empty, so an outline must be used before the next is fetched. The TrueType path changes the
 * port's font settings and has to put them back on success and failure alike. Faces that become
 * holes are first marked and are squeezed out at the end.
 */
#include "text/textbuilder.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "model/arrays.h"
#include "model/colors.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/lines2d.h"
#include "model/matrix.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/outlinemeasures.h"
#include "model/styleruns.h"
#include "model/topology.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "text/fontlists.h"
#include "text/fonts/charstrings.h"
#include "text/fonts/ttoutline.h"
#include "text/fonts/type1table.h"
#include "text/fonttable.h"
#include "text/textoptions.h"
#include "toolbox/events.h"
#include "toolbox/fonts.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"

TextObjectRecord gDefaultTextRecord{};
// Null until InitDefaultTextSettings runs; CopyDefaultTextSettings calls that on first need.
TextObjectRecord* gDefaultTextSettings = nullptr;
TextObjectRecord* gCurrentTextRecord = nullptr;
UpwardInterface<TextEditing> gTextEditing("TextEditing");

namespace {

constexpr std::int32_t kTextMemoryPart = 1110;
constexpr std::int16_t kFetchSize = 1000;  // TrueType outlines are fetched at this size
constexpr std::int16_t kOptionKeyCode = 34;
constexpr std::int16_t kEditorCancel = 2;
constexpr std::int16_t kHeightFont = 0;
constexpr std::int16_t kHeightUppercase = 1;
constexpr std::int16_t kHeightLowercase = 2;
constexpr std::int16_t kHeightCharacter = 3;
constexpr std::int16_t kHeightString = 4;
constexpr float kMinimumResolution = 4.0f;
constexpr float kMaximumResolution = 32.0f;
constexpr double kTwoPi = 2 * M_PI;

// Every field but the pointers and the character count, which belong to the text itself.
void CopySettings(TextObjectRecord* to, const TextObjectRecord* from) {
  // The whole record is assigned and the text's own fields are then put back. Without that, two
  // records would point to the same characters, runs and placement.
  TextObjectRecord kept = *to;
  *to = *from;
  to->characters = kept.characters;
  to->styleRuns = kept.styleRuns;
  to->placement = kept.placement;
  to->characterCount = kept.characterCount;
}

ProjectModel& ProjectOf(std::int16_t window) { return gWindowRecords[window].project; }

// A new object that did not come to be: out of the group tree, deleted, and its slot given back.
void DropNewObject(std::int16_t window, std::int32_t index) {
  ProjectModel& p = ProjectOf(window);
  ObjectRecord& o = p.objects[index];
  // The node number is read before the object is deleted. Either counter steps back only when the
  // dropped item was the last one, because lowering it otherwise would cut off a live item.
  if (o.groupNode >= 0 && o.groupNode <= *p.lastGroupNode) {
    const std::int32_t node = o.groupNode;
    RemoveGroupNode(p.groupNodes, node);
    if (node == *p.lastGroupNode) --*p.lastGroupNode;
  }
  DeleteObject(window, index, 0);
  if (index == *p.lastObject) --*p.lastObject;
}

bool OptionKeyDown() {
  KeyMap keys{};
  GetKeys(keys);
  // Key 34 is bit 2 of byte 4 in the key map.
  return (keys[kOptionKeyCode >> 3] >> (kOptionKeyCode & 7)) & 1;
}

// ---------------------------------------------------------------------------
// The glyph store: contours and their records

std::int16_t ContourEnd(const GlyphOutlinePoint* store, std::int16_t top, std::int16_t a) {
  // A contour runs from its move-to up to the record before the next move-to, or to the top of the
  // store.
  std::int16_t e = a;
  while (e < top && store[e + 1].kind != kGlyphMoveTo) ++e;
  return e;
}

void RemoveRecord(GlyphOutlinePoint* store, std::int16_t* top, std::int16_t index) {
  // When a contour loses its first point, the record that slides into its place must become the
  // move-to; otherwise the rest of the contour would join the one before it.
  const bool started = store[index].kind == kGlyphMoveTo;
  if (index < *top)
    std::memmove(store + index, store + index + 1, sizeof(GlyphOutlinePoint) * static_cast<std::size_t>(*top - index));
  --*top;
  if (started && index <= *top) store[index].kind = kGlyphMoveTo;
}

// A move-to at the very end starts a contour that has no further points.
void DropTrailingStarts(const GlyphOutlinePoint* store, std::int16_t* top) {
  while (*top >= 0 && store[*top].kind == kGlyphMoveTo) --*top;
}

double Angle(const GlyphOutlinePoint& from, const GlyphOutlinePoint& to) { return LineAngle2D(from.x, from.y, to.x, to.y); }

// A line through a point at a direction angle, in slope and intercept form.
void LineAt(double x, double y, double angle, double* slope, double* intercept) {
  const double c = std::cos(angle), s = std::sin(angle);
  // For a near-vertical line the slope is the marker kVerticalSlope and the intercept holds x
  // instead of y.
  if (std::fabs(c) < 1e-12 || std::fabs(s / c) > 999999) {
    *slope = kVerticalSlope;
    *intercept = x;
  } else {
    *slope = s / c;
    *intercept = y - *slope * x;
  }
}

const ModelPoint& FirstPointOfFace(const ObjectRecord* o, std::int32_t face) {
  const std::int32_t outline = o->faces[face].firstOutline;
  return o->points[o->segments[o->outlines[outline].firstSegment].startPoint];
}

// Tests against the face's first outline alone, so holes already linked to the face do not count.
bool FaceContains(const ObjectRecord* o, std::int32_t face, const ModelPoint& p) {
  const std::int32_t outline = o->faces[face].firstOutline;
  return PointInOutline2D(o->segments, o->points, o->outlines[outline].firstSegment, p.x, p.y) != 0;
}

// ---------------------------------------------------------------------------
// Fonts of a build

// What step 8 sets up: the font of a Type 1 text, tolerances and the base matrix.
struct FontSetUp {
  // The default is the TrueType case; the font record and index are filled in for Type 1 alone.
  bool type1 = false;
  Type1FontRecord* font = nullptr;
  std::int16_t fontIndex = -1;
  std::int16_t steps = 0;
  double nearLimitSquared = 0;
  Matrix4 base{};
  double unit = 0.001;  // the font-unit factor of the reference height: fontMatrix d, or 0.001
  std::int16_t savedSize = 0;
};

float ClampedResolution(float resolution) {
  // The test is negated so that a NaN also becomes the minimum.
  if (!(resolution >= kMinimumResolution)) return kMinimumResolution;
  if (resolution > kMaximumResolution) return kMaximumResolution;
  return resolution;
}

GrafPtr CurrentPortOrNull() {
  GrafPtr port = nullptr;
  GetPort(&port);
  return port;
}

void EndTrueTypeFonts(const FontSetUp& s) {
  // A Type 1 build never touches the port, so there is nothing to put back.
  if (s.type1) return;
  SetOutlinePreferred(0);
  TextSize(s.savedSize);
}

// The reference characters of a height base, for one run's characters.
std::vector<unsigned char> ReferenceCharacters(const TextObjectRecord* record, std::int32_t first, std::int32_t end) {
  // The result is empty for the font height base, which needs no character. The string base
  // returns all characters of the given range, so the tallest of them sets the height.
  std::vector<unsigned char> chars;
  switch (record->heightBase) {
    case kHeightUppercase: chars.push_back('A'); break;
    case kHeightLowercase: chars.push_back('a'); break;
    case kHeightCharacter: chars.push_back(static_cast<unsigned char>(record->baseCharacter)); break;
    case kHeightString:
      for (std::int32_t i = first; i < end && record->characters; ++i)
        chars.push_back(static_cast<unsigned char>(record->characters[i]));
      break;
    default: break;
  }
  return chars;
}

// A count of -1, as in the default settings, and a missing character array both read as an empty
// text.
std::int32_t CharacterCount(const TextObjectRecord* record) {
  return record->characters && record->characterCount > 0 ? record->characterCount : 0;
}

// The runs as (first, end, style) triples, the end marker left out.
struct Run {
  std::int32_t first;
  std::int32_t end;
  const TextStyleEntry* style;
};

std::vector<Run> RunsOf(const TextObjectRecord* record) {
  std::vector<Run> runs;
  const TextStyleRuns* r = record->styleRuns;
  const std::int32_t count = CharacterCount(record);
  if (!r || !r->runs || !r->styles) return runs;
  // A run ends where the next one starts, so the last entry serves only as an end marker. Starts
  // 0, 5 and 9 with lastRun 2 give the runs 0 to 5 and 5 to 9, ends excluded.
  for (std::int16_t i = 0; i < r->lastRun && i + 1 < r->runCapacity; ++i) {
    const std::int16_t style = r->runs[i].style;
    // Runs with a style index outside the table are left out, so their characters get no faces,
    // and their advances stay at zero.
    if (style < 0 || style > r->lastStyle || style >= r->styleCapacity) continue;
    const std::int32_t first = r->runs[i].first < 0 ? 0 : r->runs[i].first;
    std::int32_t end = r->runs[i + 1].first;
    // Runs are cut to the character count, which lets callers index the characters by run without
    // a further check.
    if (end > count) end = count;
    if (first < end) runs.push_back({first, end, &r->styles[style]});
  }
  return runs;
}

}  // namespace

// ---------------------------------------------------------------------------
// Default settings and new objects

void InitDefaultTextSettings() {
  TextObjectRecord& d = gDefaultTextRecord;
  d = TextObjectRecord{};
  d.fontKind = kFontKindTrueType;
  d.justification = 0;
  d.verticalAlignment = 2;
  d.heightBase = kHeightUppercase;
  d.baseCharacter = 36;
  d.fontIndex = 0;
  d.height = 48.0;
  d.widthPercentage = 100.0;
  d.depth = 6.0;
  d.stringAngle = 0;
  d.leadingPercentage = 25.0;
  d.curveResolution = 12.0f;
  d.characterCount = -1;
  d.objectType = 2;
  d.standing = 0;
  d.depthAlignment = 0;
  d.adjustRounding = 1;
  for (TextRoundingSide* side : {&d.frontRounding, &d.backRounding}) {
    side->style = 0;
    side->edges = 4;
    side->radius = 4.0;
    side->offset = 4.0;
    side->extra = 4.0;
  }
  gDefaultTextSettings = &d;
}

void CopyDefaultTextSettings(TextObjectRecord* record) {
  if (!gDefaultTextSettings) InitDefaultTextSettings();
  CopySettings(record, gDefaultTextSettings);
  // CopySettings keeps the target's own count, so a new record has to be given the default of -1
  // here.
  record->characterCount = gDefaultTextSettings->characterCount;
}

std::int16_t CreateTextObject(std::int16_t window, std::int32_t* object) {
  ProjectModel& p = ProjectOf(window);
  // Both arrays are grown before a slot is claimed or a reference into them is taken; a failure up
  // to here leaves no object to undo.
  if (GrowObjectArray(window, 1)) {
    ReportMemoryError(kTextMemoryPart, 0);
    return -1;
  }
  if (GrowGroupNodes(window, 2)) {
    ReportMemoryError(kTextMemoryPart, 1);
    return -1;
  }
  std::int16_t kind = gTextPlacement;
  // A placement outside 0 to 6 falls back to 2.
  if (kind < 0 || kind > 6) kind = 2;
  const std::int32_t index = ++*p.lastObject;
  ObjectRecord& o = p.objects[index];
  // The slot is already counted at this point, so failure must give it back.
  if (NewTextObjectRecord(&o, kind < 4)) {
    --*p.lastObject;
    ReportMemoryError(kTextMemoryPart, 0);
    return -1;
  }
  TextObjectRecord* text = o.text;
  CopyDefaultTextSettings(text);
  const std::int16_t scale = gTextScaling <= 2 ? gTextScaling : 0;
  // Scaling sits in the top two bits and placement in the low six: scaling 2 with placement 3
  // gives 131, and 131 & 0x3F is 3 again.
  text->kind = static_cast<std::uint8_t>(scale * 64 + kind);
  text->adjusted = gTextAdjustToLine;
  text->smoothing = gTextBezierLine;
  text->smoothingInterval = gTextSmoothInterval;
  AddNewObjectToGroupTree(window);
  *object = index;
  return 0;
}

// ---------------------------------------------------------------------------
// Reference heights

double MeasureTrueTypeRefHeight(const ProjectFontTable* table, const TextObjectRecord* record) {
  // Finds the highest outline point of the reference characters over all runs, in units of the
  // fetch size. The start value lies below real glyph heights and is returned when nothing could
  // be measured; BuildTextObject then uses its fallback height.
  double result = -FLT_MAX;
  const std::int16_t saved = GetPortTextSize(CurrentPortOrNull());
  TextSize(kFetchSize);
  // The font base needs no outline: the height is the fetch size itself. The port's size is
  // restored on this way out too.
  if (record->heightBase == kHeightFont) {
    TextSize(saved);
    return kFetchSize;
  }
  const std::int32_t one = 0x10000;
  for (const Run& run : RunsOf(record)) {
    SelectProjectFont(table, run.style->font);
    for (unsigned char c : ReferenceCharacters(record, run.first, run.end)) {
      // The character is passed as a counted string, with its length of 1 in front.
      const unsigned char text[2] = {1, c};
      gGlyphOutlineTop = -1;
      GetCharOutline(text, &one, 4);
      DropTrailingMoveTos();
      if (gGlyphOutlineTop < 0) {
        // A single reference character without an outline counts as full font height. In a string,
        // blanks such as spaces are skipped and the other characters decide.
        if (record->heightBase != kHeightString) result = kFetchSize;
        continue;
      }
      for (std::int16_t k = 0; k <= gGlyphOutlineTop; ++k)
        if (gGlyphOutline[k].y > result) result = gGlyphOutline[k].y;
    }
  }
  gGlyphOutlineTop = -1;
  TextSize(saved);
  return result;
}

double MeasureType1RefHeight(const TextObjectRecord* record, std::int16_t font) {
  // A result of -1 tells BuildTextObject to take the height from the font matrix instead, as 1 /
  // 0.001 = 1000 units.
  if (record->heightBase == kHeightFont) return -1.0;
  double result = -FLT_MAX;
  if (!gType1FontTable || font < 0 || font >= gType1FontTable->fontCount) return result;
  const std::vector<unsigned char> chars = ReferenceCharacters(record, 0, CharacterCount(record));
  // The glyphs must be loaded before they are flattened. A failed load returns the start value,
  // which is also negative and so leads to the same font matrix fallback.
  if (LoadType1Glyphs(gType1FontTable, font, 0, reinterpret_cast<const char*>(chars.data()),
                      static_cast<std::int32_t>(chars.size())))
    return result;
  const Type1FontRecord* f = &gType1FontTable->fonts[font];
  for (unsigned char c : chars) {
    FlattenType1Glyph(f, c, 2);
    if (gGlyphOutlineTop < 0) {
      if (record->heightBase != kHeightString) {
        gGlyphOutlineTop = -1;
        return -1.0;
      }
      continue;
    }
    for (std::int16_t k = 0; k <= gGlyphOutlineTop; ++k)
      if (gGlyphOutline[k].y > result) result = gGlyphOutline[k].y;
  }
  gGlyphOutlineTop = -1;
  return result;
}

// ---------------------------------------------------------------------------
// Glyph faces

void RemoveNearPoints(GlyphOutlinePoint* store, std::int16_t* top, double limitSquared) {
  // Each contour is treated as a closed ring, so its last point is also compared with its first.
  // The limit is already squared, which saves a root per pair. After a removal the index stays put
  // where it can, so that the new neighbour is tested as well. A contour is never reduced below
  // one point.
  std::int16_t a = 0;
  while (a <= *top) {
    std::int16_t e = ContourEnd(store, *top, a);
    std::int16_t j = a;
    while (j <= e && e > a) {
      const std::int16_t next = j == e ? a : static_cast<std::int16_t>(j + 1);
      const double dx = store[j].x - store[next].x, dy = store[j].y - store[next].y;
      if (dx * dx + dy * dy >= limitSquared) {
        ++j;
        continue;
      }
      const std::int16_t prev = j == a ? e : static_cast<std::int16_t>(j - 1);
      const std::int16_t after = next + 1 > e ? a : static_cast<std::int16_t>(next + 1);
      const double a1 = Angle(store[j], store[prev]);
      const double a2 = Angle(store[j], store[next]);
      const double a3 = Angle(store[next], store[after]);
      const double x = std::fabs(std::fabs(a1 - a2) - M_PI);
      const double y = std::fabs(std::fabs(M_PI - a2 - a3) - M_PI);
      const std::int16_t removed = y > x ? j : next;
      RemoveRecord(store, top, removed);
      --e;
      // This happens when the closing pair loses the contour's first point: all later records move
      // down by one, and j must follow them.
      if (removed < j) --j;
    }
    a = static_cast<std::int16_t>(e + 1);
  }
}

// Opens corners narrower than the minimum angle by moving the corner point inwards, or removes the
// point when no usable position exists. After a move the walk goes on; after a removal the same
// index is tested again, since it now holds the next point.
void WidenSharpCorners(GlyphOutlinePoint* store, std::int16_t* top, double minimumAngle) {
  std::int16_t a = 0;
  while (a <= *top) {
    std::int16_t e = ContourEnd(store, *top, a);
    std::int16_t i = a;
    // A corner needs three points, so shorter contours are left alone.
    while (i <= e && e - a >= 2) {
      const std::int16_t prev = i == a ? e : static_cast<std::int16_t>(i - 1);
      const std::int16_t next = i == e ? a : static_cast<std::int16_t>(i + 1);
      double theta = Angle(store[i], store[prev]) - Angle(store[i], store[next]);
      // The difference of two directions is brought into the range 0 to 2 pi before it is
      // compared.
      if (theta < 0) theta += kTwoPi;
      if (theta > kTwoPi) theta -= kTwoPi;
      if (theta >= minimumAngle) {
        ++i;
        continue;
      }
      // Half of the missing angle goes to each side. With a minimum of 0.2 and a corner of 0.1,
      // both edges turn inwards by 0.05 about their far ends, and where they meet the angle is
      // 0.2.
      const double l = (minimumAngle - theta) / 2;
      double s1, c1, s2, c2, px = 0, py = 0;
      LineAt(store[prev].x, store[prev].y, Angle(store[prev], store[i]) + l, &s1, &c1);
      LineAt(store[next].x, store[next].y, Angle(store[next], store[i]) - l, &s2, &c2);
      bool remove = IntersectSlopeLines2D(s1, c1, s2, c2, &px, &py) < 0;
      if (!remove) {
        double x, y;
        // The corner is also dropped when a new edge would cross the opposite old edge, because
        // the moved point has then gone too far.
        remove = IntersectSegments2D(store[i].x, store[i].y, store[prev].x, store[prev].y, px, py, store[next].x,
                                     store[next].y, 0.0001, &x, &y, 1) != 0 ||
                 IntersectSegments2D(store[i].x, store[i].y, store[next].x, store[next].y, px, py, store[prev].x,
                                     store[prev].y, 0.0001, &x, &y, 1) != 0;
      }
      if (remove) {
        RemoveRecord(store, top, i);
        --e;
      } else {
        store[i].x = static_cast<float>(px);
        store[i].y = static_cast<float>(py);
        ++i;
      }
    }
    a = static_cast<std::int16_t>(e + 1);
  }
}

// Sorts one glyph's faces into outer shapes and holes. A face's depth is the number of other faces
// that contain its first point: even depths are solid and odd depths are holes in the level above.
// Depths are counted in full before anything is relinked, because linking a hole clears its face's
// firstOutline, which the tests need.
void NestGlyphFaces(ObjectRecord* object, std::int32_t firstFace, std::int32_t lastFace) {
  if (lastFace <= firstFace) return;
  const auto n = static_cast<std::size_t>(lastFace - firstFace + 1);
  std::vector<int> depth(n, 0);
  int deepest = 0;
  for (std::size_t f = 0; f < n; ++f) {
    const ModelPoint& p = FirstPointOfFace(object, firstFace + static_cast<std::int32_t>(f));
    for (std::size_t g = 0; g < n; ++g)
      if (g != f && FaceContains(object, firstFace + static_cast<std::int32_t>(g), p)) ++depth[f];
    if (depth[f] > deepest) deepest = depth[f];
  }
  // Pairs depth 0 with 1, then 2 with 3, so a shape standing inside a hole stays a face of its own
  // and can have holes too.
  for (int j = 0; j < deepest; j += 2) {
    for (std::size_t g = 0; g < n; ++g) {
      if (depth[g] != j) continue;
      const auto outer = firstFace + static_cast<std::int32_t>(g);
      for (std::size_t h = 0; h < n; ++h) {
        if (depth[h] != j + 1) continue;
        const auto hole = firstFace + static_cast<std::int32_t>(h);
        if (!FaceContains(object, outer, FirstPointOfFace(object, hole))) continue;
        const std::int32_t first = object->faces[outer].firstOutline;
        const std::int32_t moved = object->faces[hole].firstOutline;
        // The hole's outline is inserted right after the outer face's first outline in the linked
        // ring, and both neighbours are updated.
        const std::int32_t after = object->outlines[first].next;
        object->outlines[first].next = moved;
        object->outlines[moved].previous = first;
        object->outlines[moved].next = after;
        object->outlines[after].previous = moved;
        object->outlines[moved].face = outer;
        // The emptied face is only marked here. It keeps its slot, so the indexes used by these
        // loops stay valid until RemoveDeletedFaces runs.
        object->faces[hole].firstOutline = -1;
        // Takes the hole out of further matching, so that no other outer face claims it and its
        // firstOutline of -1 is not used as an index.
        depth[h] = 255;
      }
    }
  }
}

void RemoveDeletedFaces(ObjectRecord* object) {
  // Maps old face indexes to new ones, with -1 for a removed face. With faces 0 to 2 and face 1
  // deleted, the map reads 0, -1, 1.
  std::vector<std::int32_t> moved(static_cast<std::size_t>(object->lastFace + 1), -1);
  std::int32_t kept = 0;
  for (std::int32_t f = 0; f <= object->lastFace; ++f) {
    if (object->faces[f].firstOutline == -1) {
      SpinBusyCursor(1);
      continue;
    }
    moved[static_cast<std::size_t>(f)] = kept;
    if (kept != f) object->faces[kept] = object->faces[f];
    ++kept;
  }
  // With nothing removed the indexes have not changed, and the outlines need no update.
  if (kept == object->lastFace + 1) return;
  object->lastFace = kept - 1;
  // Outlines name their face by index, so they must follow the move. Hole outlines already name
  // their outer face and move along with it.
  for (std::int32_t o = 0; o <= object->lastOutline; ++o) {
    const std::int32_t face = object->outlines[o].face;
    if (face >= 0 && face < static_cast<std::int32_t>(moved.size()) && moved[static_cast<std::size_t>(face)] >= 0)
      object->outlines[o].face = moved[static_cast<std::size_t>(face)];
  }
}

// Adds one glyph's outline to the object as faces, still in the outline's own units. It returns 0
// even when cleaning leaves nothing; the caller sees a blank by the unchanged face counter. The
// store is altered on the way, so its outline cannot be used again afterwards.
std::int16_t AddGlyphFaces(ObjectRecord* object, GlyphOutlinePoint* store, std::int16_t* top,
                           double nearLimitSquared, std::int32_t* faceCounter) {
  DropTrailingStarts(store, top);
  RemoveNearPoints(store, top, nearLimitSquared);
  WidenSharpCorners(store, top, kGlyphMinimumAngle);
  // Cleaning can shrink the last contour to its bare move-to, so trailing starts are dropped a
  // second time.
  DropTrailingStarts(store, top);
  if (*top + 1 < 2) return 0;
  // Sized for all points of the glyph, so it holds the longest contour and is reused for each one.
  auto* list = reinterpret_cast<std::int32_t*>(NewPtr(static_cast<std::uint32_t>(*top + 1) * sizeof(std::int32_t)));
  if (!list) {
    MemError();
    ReportMemoryError(kTextMemoryPart, 2);
    return -1;
  }
  if (GrowObjectPoints(object, *top + 1)) {
    DisposePtr(reinterpret_cast<Ptr>(list));
    ReportMemoryError(kTextMemoryPart, 3);
    return -1;
  }
  // Nesting starts from here, so faces of earlier characters are never taken as outer shapes or
  // holes of this one.
  const std::int32_t firstFace = object->lastFace + 1;
  std::int16_t a = 0;
  while (a <= *top) {
    const std::int16_t e = ContourEnd(store, *top, a);
    const std::int32_t n = e - a + 1;
    // A contour of fewer than three points encloses nothing.
    if (n >= 3) {
      for (std::int32_t k = 0; k < n; ++k) {
        const GlyphOutlinePoint& g = store[a + k];
        object->points[++object->lastPoint] = ModelPoint{g.x, g.y, 0};
        list[k] = object->lastPoint;
      }
      if (!AddFace(object, n, list)) {
        DisposePtr(reinterpret_cast<Ptr>(list));
        return -1;
      }
    }
    a = static_cast<std::int16_t>(e + 1);
  }
  DisposePtr(reinterpret_cast<Ptr>(list));
  NestGlyphFaces(object, firstFace, object->lastFace);
  bool first = true;
  for (std::int32_t f = firstFace; f <= object->lastFace; ++f) {
    if (object->faces[f].firstOutline == -1) continue;
    // The sign marks where a character begins: its first face gets the counter and later ones its
    // negative. With the counter at 5, an i with a separate dot gets 5 and -6, and the next
    // character starts at 7.
    object->faces[f].faceWord = first ? *faceCounter : -*faceCounter;
    first = false;
    ++*faceCounter;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The builder

std::int32_t BuildTextObject(std::int16_t window, std::int32_t object, double** advances, double** bearings,
                             std::uint8_t** blank, std::int16_t withEditor) {
  *advances = nullptr;
  *bearings = nullptr;
  *blank = nullptr;
  // Returns the object's index, -1 on failure or -2 when the user cancels. The three arrays stay
  // null for plain texts; after a successful build of any other text they are left allocated for
  // the caller.
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return -1;
  if (withEditor && OptionKeyDown()) {
    if (!ShowFontAlert(kRebuildFontMapAlert, 2, nullptr, nullptr, nullptr, nullptr)) return -2;
    RebuildFontMap();
  }
  if (EnsureFontTables(window)) return -1;
  ProjectFontTable* table = ProjectFontTableOf(window);
  ProjectModel& p = ProjectOf(window);
  // A negative object index asks for a new text, which is then always shown in the editor.
  const bool isNew = object < 0;
  TextObjectRecord* record = nullptr;

  if (!isNew) {
    if (object > *p.lastObject || !p.objects[object].text) return -1;
    record = p.objects[object].text;
    gCurrentTextRecord = record;
    const bool plain = (record->kind & 0x3F) <= 1;
    if (record->fontKind == kFontKindTrueType) {
      // Fonts are checked while the styles still refer to table entries. A cancel here returns
      // before anything is converted, so the styles need no turning back.
      const std::int16_t checked = CheckTextFonts(table, record->styleRuns);
      if (checked < 0) return -2;
      if (checked > 0 && plain) record->depth = -1.0;
      // From here until StylesToProjectFonts the styles hold the system's font numbers. Both ways
      // out of the editor must convert them back, or the table's indexes would be lost.
      StylesToFontNumbers(table, record->styleRuns);
    } else if (record->fontKind == kFontKindType1) {
      // An entry counts as present when it lies within the table and is tied to an installed font.
      const bool present = record->fontIndex >= 0 && record->fontIndex < table->type1Count &&
                           table->type1Fonts[record->fontIndex].tableIndex >= 0;
      if (!present) {
        if (!FontMissingAlert(table, kFontKindType1, record->fontIndex, 1)) return -2;
        // Asks for the default font and looks for its entry in the project table by name. Without
        // such an entry the index is left as it was, and the later ResolveType1Font call picks the
        // font.
        const std::int16_t d = ResolveType1Font(nullptr, -1);
        const std::int16_t entry =
            d < 0 ? -1 : FindProjectFontEntry(table, kFontKindType1, 0, gType1FontTable->fonts[d].fontName);
        if (entry >= 0) record->fontIndex = entry;
        if (plain) record->depth = -1.0;
      }
    }
  } else {
    if (CreateTextObject(window, &object)) return -1;
    record = p.objects[object].text;
    gCurrentTextRecord = record;
  }

  if (isNew || withEditor) {
    // The wire-frame drawing skips the new object while its editor runs.
    const std::int32_t edited = gObjectBeingEdited;
    if (isNew) gObjectBeingEdited = object;
    // With no editor installed the result is a cancel, so a new object is dropped again.
    const std::int16_t item = gTextEditing->runTextEditor ? gTextEditing->runTextEditor(window, object) : kEditorCancel;
    gObjectBeingEdited = edited;
    // The record is fetched again after the editor, rather than relying on the pointer held before
    // it ran.
    record = p.objects[object].text;
    gCurrentTextRecord = record;
    if (item == kEditorCancel) {
      StylesToProjectFonts(table, record->styleRuns);
      // Cancelling removes a text that was created for this call, while an existing object stays.
      if (isNew) DropNewObject(window, object);
      return -2;
    }
    if (isNew) {
      // The settings accepted for a new text become the defaults of the next one. The default
      // record is set up by now, because CreateTextObject has copied from it.
      CopySettings(gDefaultTextSettings, record);
      gDefaultTextSettings->characterCount = -1;
    }
  }
  StylesToProjectFonts(table, record->styleRuns);
  // Plain text keeps no faces, so the work ends here once its fonts are table indexes again.
  if ((record->kind & 0x3F) <= 1) return object;

  const std::int32_t count = CharacterCount(record);
  // One slot more than the characters, so that even an empty text asks for a block of non-zero
  // size.
  const auto slots = static_cast<std::uint32_t>(count + 1);
  *advances = reinterpret_cast<double*>(NewPtrClear(slots * sizeof(double)));
  *bearings = reinterpret_cast<double*>(NewPtrClear(slots * sizeof(double)));
  *blank = reinterpret_cast<std::uint8_t*>(NewPtrClear(slots));
  FontSetUp s;
  bool portChanged = false;  // the TrueType set-up changed the port's font settings
  // The common way out once the arrays are requested: it restores the port if it was changed,
  // frees what was allocated, nulls the caller's pointers and drops a new object. It returns -1 so
  // that callers can return its result directly.
  auto fail = [&]() -> std::int32_t {
    if (portChanged) EndTrueTypeFonts(s);
    for (void* a : {static_cast<void*>(*advances), static_cast<void*>(*bearings), static_cast<void*>(*blank)})
      if (a) DisposePtr(reinterpret_cast<Ptr>(a));
    *advances = nullptr;
    *bearings = nullptr;
    *blank = nullptr;
    if (isNew) DropNewObject(window, object);
    return -1;
  };
  if (!*advances || !*bearings || !*blank) {
    MemError();
    ReportMemoryError(kTextMemoryPart, 0);
    return fail();
  }

  // Font set-up
  const float resolution = ClampedResolution(record->curveResolution);
  double tolerance;
  s.type1 = record->fontKind == kFontKindType1;
  if (s.type1) {
    s.fontIndex = ResolveType1Font(table, record->fontIndex);
    if (s.fontIndex < 0) return fail();
    s.font = &gType1FontTable->fonts[s.fontIndex];
    if (LoadType1Glyphs(gType1FontTable, s.fontIndex, 0, record->characters, count)) return fail();
    const double* m = s.font->fontMatrix;
    // The tolerance is in font units. A matrix value of 0.001 and a resolution of 12 give 1000 /
    // 12, about 83.3, the same as the TrueType branch gets from its fetch size.
    tolerance = 1.0 / (m[0] * resolution);
    // The clamp to at least 4 keeps this from going negative; a resolution of 12 gives 8 steps.
    s.steps = ClampToInteger<std::int16_t>(resolution - 4);
    SetIdentityMatrix(&s.base);
    s.base.m[0][0] = m[0];
    s.base.m[0][1] = m[1];
    s.base.m[1][0] = m[2];
    s.base.m[1][1] = m[3];
    // The last two font matrix values are the offset and belong in the translation row.
    s.base.m[3][0] = m[4];
    s.base.m[3][1] = m[5];
    s.unit = m[3];
  } else {
    s.savedSize = GetPortTextSize(CurrentPortOrNull());
    // Set before the first change to the port, so that a failure from here on restores it.
    portChanged = true;
    tolerance = kFetchSize / resolution;
    SetIdentityMatrix(&s.base);
    SetMatrixScale(&s.base, 0.001, 0.001, 1);
    s.unit = 0.001;
  }
  // With a tolerance of 83.3 and a resolution of 12, points closer than about 3.5 units are
  // merged.
  const double nearLimit = resolution > 2.0f ? (tolerance / resolution) * 0.5 : tolerance * 0.25;
  gGlyphToleranceSquared = tolerance * tolerance;
  s.nearLimitSquared = nearLimit * nearLimit;

  // Reference height
  double h;
  if (s.type1) {
    h = MeasureType1RefHeight(record, s.fontIndex);
    // A negative height covers both the font base and a glyph that could not be measured; a zero
    // matrix value is left to the fallback below.
    if (h < 0 && s.font->fontMatrix[3] != 0) h = 1.0 / s.font->fontMatrix[3];
  } else {
    // The preference must be set before the first outline is measured.
    SetOutlinePreferred(1);
    h = MeasureTrueTypeRefHeight(table, record);
    // Measuring put the old size back, so the fetch size has to be set again for the glyphs below.
    TextSize(kFetchSize);
  }
  // The negated test also catches a NaN and the start value of a measurement that found nothing.
  if (!(h > 0)) h = s.type1 ? 1000.0 : kFetchSize;
  const std::int16_t maxSize = MaxStyleSize(record->styleRuns);

  ObjectRecord* o = &p.objects[object];
  // Resetting the last indexes discards the old topology, so the faces are built anew from index
  // 0.
  o->lastFace = o->lastOutline = o->lastSegment = o->lastPoint = -1;

  // Starts at 1 because the sign of a face word carries meaning and 0 has none.
  std::int32_t faceCounter = 1;
  const std::int32_t one = 0x10000;
  for (const Run& run : RunsOf(record)) {
    if (!s.type1) SelectProjectFont(table, run.style->font);
    // A run's size counts relative to the largest style. Size 12 beside 24 gives a share of 0.5;
    // with a measured height of 700, a unit of 0.001 and a text height of 48, unitHeight is 1.4
    // and the scale about 34.3, half of what the larger run gets.
    const double share = maxSize > 0 && run.style->size > 0 ? static_cast<double>(run.style->size) / maxSize : 1.0;
    const double unitHeight = h / share * s.unit;
    const double k = record->height / unitHeight;
    Matrix4 scale, m;
    SetIdentityMatrix(&scale);
    SetMatrixScale(&scale, k, k, 1);
    MultiplyMatrices(&s.base, &scale, &m);
    const double m00 = m.m[0][0];
    o = &p.objects[object];
    // Marks where this run's points begin, so that its matrix is applied to them once and not to
    // points of earlier runs.
    const std::int32_t firstPoint = o->lastPoint + 1;
    for (std::int32_t i = run.first; i < run.end; ++i) {
      const auto c = static_cast<unsigned char>(record->characters[i]);
      gGlyphOutlineTop = -1;
      if (s.type1) {
        double wx, sbx;
        GetType1GlyphMetrics(s.font, c, &wx, &sbx);
        (*advances)[i] = wx * m00;
        (*bearings)[i] = sbx * m00;
        // A glyph that cannot be flattened is marked blank, but its advance is already stored, so
        // it still takes up room in the line.
        if (FlattenType1Glyph(s.font, c, s.steps)) {
          (*blank)[i] = 1;
          gGlyphOutlineTop = -1;
          continue;
        }
      } else {
        const unsigned char text[2] = {1, c};
        // The ratio is 0x10000, which is 1.0 in 16.16 fixed point.
        GetCharOutline(text, &one, 0);
        std::int32_t advance = 0, origin = 0;
        OutlineMetrics(1, &c, Point{1, 1}, Point{1, 1}, nullptr, nullptr, &advance, &origin, nullptr);
        (*advances)[i] = FixedToReal(advance) * m00;
        (*bearings)[i] = FixedToReal(origin) * m00;
      }
      // Blank is what has no faces once the outline is cleaned: the layout gives each
      // character that is not blank the next run of faces.
      const std::int32_t facesBefore = faceCounter;
      if (AddGlyphFaces(o, gGlyphOutline, &gGlyphOutlineTop, s.nearLimitSquared, &faceCounter)) return fail();
      (*blank)[i] = faceCounter == facesBefore ? 1 : 0;
      gGlyphOutlineTop = -1;
    }
    // The run's points are in font units until this loop gives them their final size; advances and
    // bearings were scaled as they were stored.
    for (std::int32_t q = firstPoint; q <= o->lastPoint; ++q) TransformPoint2D(&m, &o->points[q].x, &o->points[q].y);
    // A font's numbers may each be finite and still scale a glyph past the doubles: such
    // points and advances never reach the model.
    for (std::int32_t q = firstPoint; q <= o->lastPoint; ++q)
      if (!std::isfinite(o->points[q].x) || !std::isfinite(o->points[q].y)) return fail();
    for (std::int32_t i = run.first; i < run.end; ++i)
      if (!std::isfinite((*advances)[i]) || !std::isfinite((*bearings)[i])) return fail();
  }

  o = &p.objects[object];
  // A text without a single face, such as one made only of spaces, counts as a failure, and a new
  // object is removed again.
  if (o->lastFace < 0 || o->lastPoint < 0) return fail();
  // Comes after the last call of fail, which restores the port itself.
  if (portChanged) EndTrueTypeFonts(s);
  if (s.type1) {
    // Type 1 contours run the other way round: both kinds give faces of one direction.
    for (std::int32_t f = 0; f <= o->lastFace; ++f)
      if (o->faces[f].firstOutline != -1) ReverseFace(o, f);
  }
  // Waits until all runs are done, as the face indexes change here; the reversal above has to skip
  // the marked faces for the same reason.
  RemoveDeletedFaces(o);
  // A rebuilt object keeps its layer and colour. A new one takes the window's current colour, or 1
  // when the window has no colour table.
  if (isNew) {
    SetToActiveLayer(window, object);
    const WindowColorTable* colors = gWindowRecords[window].colorTable;
    SetObjectAttributeShort(o, colors ? colors->currentColor : 1, kTagColor);
  }
  return object;
}
