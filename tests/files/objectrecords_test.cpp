/*
 * Builds one in-memory object record of each sort (a cube, control curves, text, rounding, a
 * symbol instance, attributes), sends it through the record writer and reader and compares what
 * comes back field by field. Hand-assembled byte strings stand for the older versions, and damaged
 * ones must be refused with the slot left empty. The make functions feed Write, its bytes go to
 * Read directly or through BigEndianRewriter, and ExpectSameObject judges the result. Reader and
 * writer take byte order and real format from globals, so a test sets these to match its bytes
 * before reading and sets them back to little-endian before it writes again.
 */
#include "files/objectrecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "base/busy.h"
#include "base/blocks.h"
#include "base/byteorder.h"
#include "model/attributes.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "record_bytes.h"
#include "tests/model/project_fixture.h"
#include "model/styleruns.h"
#include "text/textstyle.h"

namespace {

// ---------------------------------------------------------------------------
// Objects of each kind

void FillCube(ObjectRecord& o, double scale) {
  // A failed ASSERT leaves just this function, and the caller goes on with the record as it is.
  // The four arrays must be grown before anything is stored in them.
  ASSERT_EQ(GrowObjectFaces(&o, 6), 0);
  ASSERT_EQ(GrowObjectOutlines(&o, 6), 0);
  ASSERT_EQ(GrowObjectSegments(&o, 24), 0);
  ASSERT_EQ(GrowObjectPoints(&o, 8), 0);
  // The bits of the index choose the corner: bit 0 is x, bit 1 is y, bit 2 is minus z. With scale
  // 2.5, point 5 (binary 101) is {2.5, 0, -2.5}. Points 0 to 3 get -scale * 0 as z, which is minus
  // zero.
  for (int i = 0; i < 8; ++i) o.points[i] = {scale * (i & 1), scale * ((i >> 1) & 1), -scale * ((i >> 2) & 1)};
  o.lastPoint = 7;
  // Point numbers of the four corners of a face in walking order. Face 1, for example, runs 4, 6,
  // 7, 5, the four points with bit 2 set.
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (int f = 0; f < 6; ++f) {
    // Face 3 alone carries a nonzero last value, so a reader that loses or shifts that field is
    // noticed.
    o.faces[f] = {f, 0, f == 3 ? 7 : 0};
    o.outlines[f] = {4 * f, 0, f, f, f};
    // Previous and next stay inside the face's own four segments: for face 2, segment 8 has
    // previous 11 and next 9. The mate is just a different number in range for each segment (0
    // gives 5, 5 gives 10), not the segment on the other side of the edge, so this cube suits
    // stream tests rather than geometry.
    for (int k = 0; k < 4; ++k)
      o.segments[4 * f + k] = {faces[f][k], 0, (4 * f + k + 5) % 24, 4 * f + (k + 3) % 4, 4 * f + (k + 1) % 4, f};
  }
  // The last fields are inclusive indices, one less than the counts grown above: 6 faces give 5,
  // 24 segments give 23. An empty array has -1.
  o.lastFace = o.lastOutline = 5;
  o.lastSegment = 23;
}

ObjectRecord NewEmpty() {
  ObjectRecord o;
  InitObjectRecord(&o);
  return o;
}

// The header values differ from one another, and changeWord is negative, so a swapped pair of
// fields or a lost sign shows in the comparison. SetAttribute is not called here, which leaves the
// attribute store empty.
ObjectRecord PlainObject() {
  ObjectRecord o = NewEmpty();
  FillCube(o, 2.5);
  o.groupNode = 12;
  o.flagsWord = 0x1234;
  o.changeWord = -7;
  o.layer = 3;
  return o;
}

// Two control records are made because the parameters are written only when there is a second one;
// OneControlRecordWritesNoParameterFlag checks that side.
ObjectRecord ControlledObject() {
  ObjectRecord o = PlainObject();
  // EXPECT is used here instead of ASSERT because ASSERT returns without a value, which a function
  // returning a record cannot do.
  EXPECT_EQ(GrowControlRecords(&o, 2), 0);
  o.lastControl = 1;
  for (int c = 0; c < 2; ++c) {
    ControlRecord& r = o.controls[c];
    r.curveType = static_cast<std::int16_t>(c + 1);
    r.degree = 3;
    r.pointCount = 5;
    EXPECT_EQ(GrowControlKnots(&r, 6), 0);
    for (int i = 0; i < 6; ++i) r.knots[i] = i * 0.25;
    r.lastKnot = 5;
    // Weights go to the first record and curve points to the second, so both optional arrays are
    // met filled and empty within one object.
    if (c == 0) {
      EXPECT_EQ(GrowControlWeights(&r, 3), 0);
      r.weights[0] = 1, r.weights[1] = 0.70710678118654757, r.weights[2] = 1;
      r.lastWeight = 2;
    }
    EXPECT_EQ(GrowControlPoints(&r, 3), 0);
    // The second record gets z = 1e-9, so a loss of precision on the way through the stream is
    // seen. Its point 2 is {3, -4, 1e-9}.
    for (int i = 0; i < 3; ++i) r.controlPoints[i] = {i * 1.5, -i * 2.0, c * 1e-9};
    r.lastControlPoint = 2;
    if (c == 1) {
      EXPECT_EQ(GrowControlAuxPoints(&r, 2), 0);
      r.curvePoints[0] = {1, 2, 3};
      r.curvePoints[1] = {4, 5, 6};
      r.lastCurvePoint = 1;
    }
    r.meshWord = static_cast<std::int16_t>(100 + c);
    r.closedFlag = static_cast<std::int16_t>(c);
    r.smoothInterval = 0.125 * (c + 1);
  }
  EXPECT_EQ(NewControlParameters(&o), 0);
  ControlParameters& p = *o.controlParameters;
  // The ninth value, 0, is not looked at by ExpectSameObject. The other twelve differ from one
  // another, so fields read in the wrong order are noticed.
  p = {4, 5, 6, 7, 8, 9, 10, 11, 0, 1.5, -2.5, 3.25, 1e10};
  return o;
}

ObjectRecord TextObject() {
  ObjectRecord o = NewEmpty();
  // The placement is written through below without a check, so this call has to provide one.
  EXPECT_EQ(NewTextObjectRecord(&o, true), 0);
  TextObjectRecord& t = *o.text;
  const char* text = "kelvQ text";
  // Eleven bytes for ten characters: the copy fills ten and leaves the last as NewPtrClear gave
  // it, while characterCount counts the ten.
  t.characters = NewPtrClear(11);
  std::memcpy(t.characters, text, 10);
  t.characterCount = 10;
  t.displayFlags = 2;
  t.kind = 0x43;
  t.fontKind = 1;
  t.justification = 3;
  t.verticalAlignment = 2;
  t.heightBase = 4;
  t.baseCharacter = 36;
  t.fontIndex = 2;
  t.height = 48;
  t.widthPercentage = 100;
  t.depth = -1;
  t.stringAngle = 0.5;
  t.leadingPercentage = 25;
  t.curveResolution = 12.5f;
  t.objectType = 2;
  t.standing = 1;
  t.depthAlignment = 1;
  t.adjusted = 1;
  t.smoothing = 1;
  t.adjustRounding = 1;
  t.characterAngle = -0.25;
  t.inclineAngle = 0.125;
  t.smoothingInterval = 3;
  // The order is style, edges, radius, offset, extra. The values must be ones the reader accepts,
  // since it replaces an edge count such as 1 or 32767 by 4 and the comparison would then fail.
  t.frontRounding = {1, 4, 4.0, 4.5, 4.25};
  t.backRounding = {2, 6, 1.0, 2.0, 3.0};
  // Point 0 gets y = 0 * -2.0, which is minus zero. It equals zero under EXPECT_EQ but has other
  // bytes, so the test of the older layouts, which compares bytes, replaces it.
  for (int i = 0; i < 7; ++i) t.placement->points[i] = {i * 1.0, i * -2.0, i * 0.5};
  NewTextStyleRuns(&t.styleRuns);
  TextStyleRuns& runs = *t.styleRuns;
  runs.runs = reinterpret_cast<TextRun*>(NewPtr(3 * sizeof(TextRun)));
  runs.runCapacity = 3;
  // A run holds its first character and a style index. Characters 0 to 4 use style 0 and 5 to 9
  // use style 1; the last run starts at 10, the character count, with style -1, and so closes the
  // list.
  runs.runs[0] = {0, 0};
  runs.runs[1] = {5, 1};
  runs.runs[2] = {10, -1};
  runs.lastRun = 2;
  runs.styles = reinterpret_cast<TextStyleEntry*>(NewPtrClear(2 * sizeof(TextStyleEntry)));
  runs.styleCapacity = 2;
  runs.styles[0] = {1, 255, 24};
  runs.styles[1] = {0, 255, 36};
  runs.lastStyle = 1;
  return o;
}

// The rounding record holds a complete object record of its own as its shape, so writing, reading
// and comparing this object all go one level down.
ObjectRecord RoundedObject() {
  ObjectRecord o = PlainObject();
  EXPECT_EQ(NewRoundingRecord(&o, 8), 0);
  RoundingRecord& r = *o.rounding;
  FillCube(*r.shape, 1.0);
  r.shape->layer = 1;
  // There is one entry for each of the shape's eight points: -1 for points 0, 3 and 6, otherwise
  // an index into the items below. Points 1 and 2 give 0, 4 and 5 give 1, and 7 gives 2, so three
  // items are needed.
  for (int i = 0; i < 8; ++i) r.pointItems[i] = i % 3 == 0 ? -1 : i / 3;
  EXPECT_EQ(GrowRoundingItems(&o, 3), 0);
  r.items[0] = {2, 0.5, 1, 0};
  r.items[1] = {3, 0.25, 0, 0};
  r.items[2] = {-1, 0, 0, 0};
  r.lastItem = 2;
  const std::uint8_t options[5] = {1, 2, 3, 4, 5};
  std::memcpy(r.options, options, 5);
  return o;
}

ObjectRecord SymbolObject() {
  ObjectRecord o = NewEmpty();
  // The memory comes from NewPtr and is initialized before anything is set. Once o.symbol points
  // to it, it belongs to the object and goes away with FreeObjectData.
  auto* s = reinterpret_cast<SymbolInstanceRecord*>(NewPtr(sizeof(SymbolInstanceRecord)));
  InitSymbolInstanceRecord(s);
  o.symbol = s;
  s->reference = 2;
  s->offset = {10, 20, 30};
  s->scale = {1, 2, 3};
  s->rotation = {0.1, 0.2, 0.3};
  s->boxMinimum = {-1, -1, -1};
  s->boxMaximum = {1, 1, 1};
  // The low two bytes are 03 and 01, different and nonzero, so a value read in the wrong byte
  // order cannot pass for this one.
  s->flags = 0x00000103;
  s->texts = reinterpret_cast<InstanceTextEntry*>(NewPtr(4 * sizeof(InstanceTextEntry)));
  s->textCapacity = 4;
  // All four entries are cleared, not just the two used. Entry 1 stays as a gap between the texts,
  // and entry 3 lies beyond lastText but within the capacity.
  for (int i = 0; i < 4; ++i) s->texts[i] = {-1, nullptr, 0};
  // The size includes the terminating zero, so "Door" takes 5 bytes and "Window" 7. An earlier
  // text is not released, so this is for entries that are still empty.
  auto setText = [&](int i, std::int16_t key, const char* text) {
    std::size_t n = std::strlen(text) + 1;
    s->texts[i] = {key, NewPtr(static_cast<std::uint32_t>(n)), static_cast<std::int32_t>(n)};
    std::memcpy(s->texts[i].text, text, n);
  };
  setText(0, 7, "Door");
  setText(2, 9, "Window");
  s->lastText = 2;
  return o;
}

ObjectRecord AttributedObject() {
  ObjectRecord o = PlainObject();
  // The two bytes differ: without a swap the value would read as 0x0501.
  const std::int16_t colour = 0x0105;
  // The ring is passed by address because SetAttribute may change where it starts. Colour and name
  // go on the object's own ring, the texture mapping and the decals on the rings of faces 2 and 4.
  EXPECT_EQ(SetAttribute(&o.ring, kTagColor, &o.attributes, nullptr, &colour), 0);
  std::uint8_t mapping[82];
  // The largest value is 81 * 3 = 243, so nothing wraps and the 82 bytes all differ. A shift or
  // swap inside the mapping therefore shows.
  for (int i = 0; i < 82; ++i) mapping[i] = static_cast<std::uint8_t>(i * 3);
  EXPECT_EQ(SetAttribute(&o.faces[2].ring, kTagTextureMapping, &o.attributes, nullptr, mapping), 0);
  std::vector<std::uint8_t> decals(2946);
  // The values wrap at 256, but 7 is odd, so a byte value returns only after 256 positions and
  // neighbours always differ.
  for (std::size_t i = 0; i < decals.size(); ++i) decals[i] = static_cast<std::uint8_t>(i * 7);
  EXPECT_EQ(SetAttribute(&o.faces[4].ring, kTagDecals, &o.attributes, nullptr, decals.data()), 0);
  // The rest of the 32 bytes is zero, so the stored name has a terminator and no leftover bytes.
  char name[32] = "Front wall";
  EXPECT_EQ(SetAttribute(&o.ring, kTagName, &o.attributes, nullptr, name), 0);
  return o;
}

// Fields that are 0 in the other kinds hold bytes here that a field missed by a
// swap would show.
ObjectRecord DistinctFieldsObject() {
  ObjectRecord o = AttributedObject();
  // The four bytes of the word differ, and adding i tells one face from the next. The ring numbers
  // set below are plain values that SetAttribute did not hand out, so this object is for stream
  // tests and not for looking up attributes.
  for (int i = 0; i <= o.lastFace; ++i) o.faces[i].faceWord = 0x01020304 + i;
  for (int i = 0; i <= o.lastOutline; ++i) o.outlines[i].ring = 0x0A0B + i;
  for (int i = 0; i <= o.lastSegment; ++i) o.segments[i].ring = 0x0C0D + i;
  return o;
}

// ---------------------------------------------------------------------------
// Comparing objects field by field

#define EXPECT_SAME_POINT(a, b)   \
  do {                            \
    EXPECT_EQ((a).x, (b).x);      \
    EXPECT_EQ((a).y, (b).y);      \
    EXPECT_EQ((a).z, (b).z);      \
  } while (0)

// The last indices are compared with ASSERT before the loops that use them, because a loop bounded
// by a's index would otherwise run past b's shorter array. An ASSERT that fails ends this function
// but not the test that called it. Points and other reals are compared as numbers, so minus zero
// equals zero here.
void ExpectSameObject(const ObjectRecord& a, const ObjectRecord& b) {
  EXPECT_EQ(a.groupNode, b.groupNode);
  EXPECT_EQ(a.flagsWord, b.flagsWord);
  EXPECT_EQ(a.changeWord, b.changeWord);
  EXPECT_EQ(a.ring, b.ring);
  EXPECT_EQ(a.layer, b.layer);
  ASSERT_EQ(a.lastFace, b.lastFace);
  ASSERT_EQ(a.lastOutline, b.lastOutline);
  ASSERT_EQ(a.lastSegment, b.lastSegment);
  ASSERT_EQ(a.lastPoint, b.lastPoint);
  for (int i = 0; i <= a.lastFace; ++i) {
    EXPECT_EQ(a.faces[i].firstOutline, b.faces[i].firstOutline);
    EXPECT_EQ(a.faces[i].ring, b.faces[i].ring);
    EXPECT_EQ(a.faces[i].faceWord, b.faces[i].faceWord);
  }
  // Outlines and segments are compared as raw bytes, which takes in every field without naming it,
  // including any added later.
  for (int i = 0; i <= a.lastOutline; ++i)
    EXPECT_EQ(0, std::memcmp(&a.outlines[i], &b.outlines[i], sizeof(OutlineRecord))) << "outline " << i;
  for (int i = 0; i <= a.lastSegment; ++i)
    EXPECT_EQ(0, std::memcmp(&a.segments[i], &b.segments[i], sizeof(SegmentRecord))) << "segment " << i;
  for (int i = 0; i <= a.lastPoint; ++i) EXPECT_SAME_POINT(a.points[i], b.points[i]);

  ASSERT_EQ(a.lastControl, b.lastControl);
  for (int c = 0; c <= a.lastControl; ++c) {
    const ControlRecord& x = a.controls[c];
    const ControlRecord& y = b.controls[c];
    EXPECT_EQ(x.curveType, y.curveType);
    EXPECT_EQ(x.degree, y.degree);
    EXPECT_EQ(x.pointCount, y.pointCount);
    ASSERT_EQ(x.lastKnot, y.lastKnot);
    ASSERT_EQ(x.lastWeight, y.lastWeight);
    ASSERT_EQ(x.lastControlPoint, y.lastControlPoint);
    ASSERT_EQ(x.lastCurvePoint, y.lastCurvePoint);
    for (int i = 0; i <= x.lastKnot; ++i) EXPECT_EQ(x.knots[i], y.knots[i]);
    for (int i = 0; i <= x.lastWeight; ++i) EXPECT_EQ(x.weights[i], y.weights[i]);
    for (int i = 0; i <= x.lastControlPoint; ++i) EXPECT_SAME_POINT(x.controlPoints[i], y.controlPoints[i]);
    for (int i = 0; i <= x.lastCurvePoint; ++i) EXPECT_SAME_POINT(x.curvePoints[i], y.curvePoints[i]);
    EXPECT_EQ(x.meshWord, y.meshWord);
    EXPECT_EQ(x.closedFlag, y.closedFlag);
    EXPECT_EQ(x.smoothInterval, y.smoothInterval);
  }
  // Both or neither must have the parameters. After this line, testing a alone is enough before
  // both pointers are followed.
  ASSERT_EQ(a.controlParameters == nullptr, b.controlParameters == nullptr);
  if (a.controlParameters) {
    const ControlParameters& x = *a.controlParameters;
    const ControlParameters& y = *b.controlParameters;
    EXPECT_EQ(x.curveOption1, y.curveOption1);
    EXPECT_EQ(x.meshOption1, y.meshOption1);
    EXPECT_EQ(x.meshOption2, y.meshOption2);
    EXPECT_EQ(x.curveOption2, y.curveOption2);
    EXPECT_EQ(x.curveOption3, y.curveOption3);
    EXPECT_EQ(x.packedMeshOptions, y.packedMeshOptions);
    EXPECT_EQ(x.combinedMeshOptions, y.combinedMeshOptions);
    EXPECT_EQ(x.meshOption3, y.meshOption3);
    EXPECT_EQ(x.meshValue1, y.meshValue1);
    EXPECT_EQ(x.meshValue2, y.meshValue2);
    EXPECT_EQ(x.curveValue, y.curveValue);
    EXPECT_EQ(x.meshValue3, y.meshValue3);
  }

  const AttributeStore& s = a.attributes;
  const AttributeStore& t = b.attributes;
  ASSERT_EQ(s.lastLink, t.lastLink);
  ASSERT_EQ(s.lastValue, t.lastValue);
  ASSERT_EQ(s.lastData, t.lastData);
  for (int i = 0; i <= s.lastLink; ++i) EXPECT_EQ(0, std::memcmp(&s.links[i], &t.links[i], sizeof(AttributeLink)));
  for (int i = 0; i <= s.lastValue; ++i) {
    EXPECT_EQ(s.values[i].refCount, t.values[i].refCount);
    EXPECT_EQ(s.values[i].tagPosition, t.values[i].tagPosition);
    EXPECT_EQ(s.values[i].offset, t.values[i].offset);
  }
  // lastData is the index of the last byte, so the length is one more. With -1 the data pointers
  // may be null, and memcmp must not be given those even for a length of zero.
  if (s.lastData >= 0) {
    EXPECT_EQ(0, std::memcmp(s.data, t.data, static_cast<std::size_t>(s.lastData) + 1));
  }

  ASSERT_EQ(a.text == nullptr, b.text == nullptr);
  if (a.text) {
    const TextObjectRecord& x = *a.text;
    const TextObjectRecord& y = *b.text;
    // Built from pointer and count, so the comparison needs no terminator in the character
    // buffers.
    EXPECT_EQ(std::string(x.characters, static_cast<std::size_t>(x.characterCount)),
              std::string(y.characters, static_cast<std::size_t>(y.characterCount)));
    EXPECT_EQ(x.characterCount, y.characterCount);
    EXPECT_EQ(x.displayFlags, y.displayFlags);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.fontKind, y.fontKind);
    EXPECT_EQ(x.justification, y.justification);
    EXPECT_EQ(x.verticalAlignment, y.verticalAlignment);
    EXPECT_EQ(x.heightBase, y.heightBase);
    EXPECT_EQ(x.baseCharacter, y.baseCharacter);
    EXPECT_EQ(x.fontIndex, y.fontIndex);
    EXPECT_EQ(x.height, y.height);
    EXPECT_EQ(x.widthPercentage, y.widthPercentage);
    EXPECT_EQ(x.depth, y.depth);
    EXPECT_EQ(x.stringAngle, y.stringAngle);
    EXPECT_EQ(x.leadingPercentage, y.leadingPercentage);
    EXPECT_EQ(x.curveResolution, y.curveResolution);
    EXPECT_EQ(x.objectType, y.objectType);
    EXPECT_EQ(x.standing, y.standing);
    EXPECT_EQ(x.depthAlignment, y.depthAlignment);
    EXPECT_EQ(x.adjusted, y.adjusted);
    EXPECT_EQ(x.smoothing, y.smoothing);
    EXPECT_EQ(x.adjustRounding, y.adjustRounding);
    EXPECT_EQ(x.characterAngle, y.characterAngle);
    EXPECT_EQ(x.inclineAngle, y.inclineAngle);
    EXPECT_EQ(x.smoothingInterval, y.smoothingInterval);
    // The loop runs over pointers to members, so front and back go through the same five checks.
    for (auto side : {&TextObjectRecord::frontRounding, &TextObjectRecord::backRounding}) {
      EXPECT_EQ((x.*side).style, (y.*side).style);
      EXPECT_EQ((x.*side).edges, (y.*side).edges);
      EXPECT_EQ((x.*side).radius, (y.*side).radius);
      EXPECT_EQ((x.*side).offset, (y.*side).offset);
      EXPECT_EQ((x.*side).extra, (y.*side).extra);
    }
    ASSERT_EQ(x.placement == nullptr, y.placement == nullptr);
    if (x.placement) {
      for (int i = 0; i < 7; ++i) EXPECT_SAME_POINT(x.placement->points[i], y.placement->points[i]);
    }
    ASSERT_EQ(x.styleRuns == nullptr, y.styleRuns == nullptr);
    if (x.styleRuns) {
      ASSERT_EQ(x.styleRuns->lastRun, y.styleRuns->lastRun);
      ASSERT_EQ(x.styleRuns->lastStyle, y.styleRuns->lastStyle);
      for (int i = 0; i <= x.styleRuns->lastRun; ++i) {
        EXPECT_EQ(x.styleRuns->runs[i].first, y.styleRuns->runs[i].first);
        EXPECT_EQ(x.styleRuns->runs[i].style, y.styleRuns->runs[i].style);
      }
      for (int i = 0; i <= x.styleRuns->lastStyle; ++i) {
        EXPECT_EQ(x.styleRuns->styles[i].font, y.styleRuns->styles[i].font);
        EXPECT_EQ(x.styleRuns->styles[i].style, y.styleRuns->styles[i].style);
        EXPECT_EQ(x.styleRuns->styles[i].size, y.styleRuns->styles[i].size);
      }
    }
  }

  ASSERT_EQ(a.rounding == nullptr, b.rounding == nullptr);
  if (a.rounding) {
    const RoundingRecord& x = *a.rounding;
    const RoundingRecord& y = *b.rounding;
    EXPECT_EQ(0, std::memcmp(x.options, y.options, 5));
    ASSERT_EQ(x.lastItem, y.lastItem);
    for (int i = 0; i <= x.lastItem; ++i) {
      EXPECT_EQ(x.items[i].pointCount, y.items[i].pointCount);
      EXPECT_EQ(x.items[i].radius, y.items[i].radius);
      EXPECT_EQ(x.items[i].adjustCount, y.items[i].adjustCount);
    }
    // pointItems has no last index of its own; it has as many entries as the shape has points.
    for (int i = 0; i <= x.shape->lastPoint; ++i) EXPECT_EQ(x.pointItems[i], y.pointItems[i]);
    // The recursion ends at the shape, whose own rounding is null in the objects made here.
    ExpectSameObject(*x.shape, *y.shape);
  }

  ASSERT_EQ(a.symbol == nullptr, b.symbol == nullptr);
  if (a.symbol) {
    const SymbolInstanceRecord& x = *a.symbol;
    const SymbolInstanceRecord& y = *b.symbol;
    EXPECT_EQ(x.reference, y.reference);
    EXPECT_SAME_POINT(x.offset, y.offset);
    EXPECT_SAME_POINT(x.scale, y.scale);
    EXPECT_SAME_POINT(x.rotation, y.rotation);
    EXPECT_SAME_POINT(x.boxMinimum, y.boxMinimum);
    EXPECT_SAME_POINT(x.boxMaximum, y.boxMaximum);
    EXPECT_EQ(x.flags, y.flags);
    ASSERT_EQ(x.lastText, y.lastText);
    EXPECT_EQ(x.textCapacity, y.textCapacity);
    for (int i = 0; i <= x.lastText; ++i) {
      EXPECT_EQ(x.texts[i].key, y.texts[i].key);
      // A null text counts as the empty string here, because std::string must not be built from
      // null. A test that cares about the difference has to look at the pointer itself.
      EXPECT_EQ(std::string(x.texts[i].text ? x.texts[i].text : ""), std::string(y.texts[i].text ? y.texts[i].text : ""));
    }
  }
}

// This is the state a refused read must leave: last indices at -1, no arrays or sub-records
// attached, and no group node. A slot in this state can be read into again, which several tests do
// with the same record.
bool IsEmptySlot(const ObjectRecord& o) {
  return o.lastFace == -1 && o.lastOutline == -1 && o.lastSegment == -1 && o.lastPoint == -1 &&
         o.lastControl == -1 && !o.faces && !o.outlines && !o.segments && !o.points && !o.controls &&
         !o.controlParameters && !o.text && !o.rounding && !o.symbol && o.attributes.lastLink == -1 &&
         o.attributes.lastValue == -1 && o.attributes.lastData == -1 && !o.attributes.links && !o.attributes.data &&
         o.groupNode == -1;
}

// ---------------------------------------------------------------------------

class ObjectRecords : public ProjectTest {
 protected:
  // Records go alone through the stream, in today's format as the project writer sets it
  // first: a project read before leaves the format of its own file.
  void SetUp() override {
    ProjectTest::SetUp();
    gFileByteOrder = kLittleEndianFile;
    gFileRealFormat = kRealFormatDouble;
    gFileLongCoordinates = 1;
  }
  void TearDown() override {
    // Tests change these globals and may leave early through an ASSERT, so they are put back here
    // as well as in SetUp.
    gFileByteOrder = kLittleEndianFile;
    gFileRealFormat = kRealFormatDouble;
    FreeBlockScratch();
    ProjectTest::TearDown();
  }

  // Writes version 73 with 4-byte indices and returns the bytes. The tests call it while the
  // little-endian order is set and get big-endian bytes by rewriting the result, so gFileByteOrder
  // must be back at little-endian before the next call.
  static Bytes Write(const ObjectRecord& o) {
    std::FILE* f = std::tmpfile();
    EXPECT_EQ(WriteObjectRecord(&o, f, 73, 4, 1), 0);
    Bytes bytes = FileBytes(f);
    std::fclose(f);
    return bytes;
  }

  // Reads one record; the result, and how many bytes it took.
  static std::int16_t Read(const Bytes& bytes, ObjectRecord* o, std::int16_t version = 73, std::int16_t width = 4,
                           long* used = nullptr) {
    // The position is taken whether or not the read succeeded. After a success, comparing it with
    // the size of the bytes shows that nothing was left over.
    std::FILE* f = FileWith(bytes);
    std::int16_t err = ReadObjectRecord(f, o, version, width);
    if (used) *used = std::ftell(f);
    std::fclose(f);
    return err;
  }
};

TEST_F(ObjectRecords, EveryKindReadsBackIdenticalInBothByteOrders) {
  // The kinds are held as functions rather than finished records, so that an object is built
  // within its own round and freed there.
  struct Kind {
    const char* name;
    ObjectRecord (*make)();
  };
  const Kind kinds[] = {
      {"plain", PlainObject},           {"controlled", ControlledObject}, {"text with path", TextObject},
      {"rounded", RoundedObject},       {"symbol instance", SymbolObject}, {"attributes", AttributedObject},
      {"every field apart", DistinctFieldsObject},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    ObjectRecord original = kind.make();
    Bytes little = Write(original);

    ObjectRecord back = NewEmpty();
    long used = 0;
    ASSERT_EQ(Read(little, &back, 73, 4, &used), 0);
    EXPECT_EQ(used, static_cast<long>(little.size())) << "the whole record is read";
    ExpectSameObject(original, back);
    // Writing the record that was read also covers fields ExpectSameObject leaves out, such as the
    // fourth value of a rounding item.
    EXPECT_EQ(Write(back), little) << "written again byte for byte";
    FreeObjectData(&back);

    Bytes big = BigEndianRewriter(little).Record();
    // Zero stands for big-endian files throughout these tests. It is set after the little-endian
    // bytes were made and taken back before the next round writes.
    gFileByteOrder = 0;
    ObjectRecord fromBig = NewEmpty();
    ASSERT_EQ(Read(big, &fromBig, 73, 4, &used), 0);
    EXPECT_EQ(used, static_cast<long>(big.size()));
    gFileByteOrder = kLittleEndianFile;
    ExpectSameObject(original, fromBig);
    FreeObjectData(&fromBig);
    FreeObjectData(&original);
  }
}

// The values are fetched with GetAttribute instead of comparing the store's bytes, so this checks
// what a user of the attributes sees. An unswapped colour would come back as 0x0501.
TEST_F(ObjectRecords, AttributeValuesComeBackNativeFromABigEndianFile) {
  ObjectRecord original = AttributedObject();
  Bytes big = BigEndianRewriter(Write(original)).Record();
  gFileByteOrder = 0;
  ObjectRecord back = NewEmpty();
  ASSERT_EQ(Read(big, &back), 0);
  std::int16_t colour = 0;
  EXPECT_EQ(GetAttribute(back.ring, kTagColor, &back.attributes, nullptr, &colour), 0);
  EXPECT_EQ(colour, 0x0105);
  char name[32] = {};
  EXPECT_EQ(GetAttribute(back.ring, kTagName, &back.attributes, nullptr, name), 0);
  EXPECT_STREQ(name, "Front wall");
  FreeObjectData(&back);
  FreeObjectData(&original);
}

TEST_F(ObjectRecords, DeletedSlotAndEmptyStoreAreHeaderAndEmptyBlocks) {
  ObjectRecord deleted = NewEmpty();
  // The size expected below comes to 46 + 4 + 98 + 2 = 150 bytes, the 98 being seven block headers
  // of 14 bytes with no contents.
  Bytes bytes = Write(deleted);
  // Header, text marker, four topology blocks, three store blocks, two flags.
  EXPECT_EQ(bytes.size(), 46u + 4 + 7 * 14 + 2);
  ObjectRecord back = NewEmpty();
  back.groupNode = 5;
  ASSERT_EQ(Read(bytes, &back), 0);
  EXPECT_EQ(back.lastFace, -1);
  EXPECT_FALSE(ObjectSlotInUse(&back));
  EXPECT_EQ(back.faces, nullptr) << "nothing is allocated for empty arrays";

  // An object without attributes writes three empty blocks.
  ObjectRecord plain = PlainObject();
  Bytes written = Write(plain);
  long used = 0;
  ObjectRecord again = NewEmpty();
  ASSERT_EQ(Read(written, &again, 73, 4, &used), 0);
  EXPECT_EQ(again.attributes.lastLink, -1);
  EXPECT_EQ(again.attributes.links, nullptr);
  // The store's blocks stand just before the rounding and symbol flags.
  const Bytes emptyBlock(14, 0);
  // Counted from the end: two flag bytes, and before them three block headers of 14 bytes, 44
  // bytes in all.
  const std::size_t storeStart = written.size() - 2 - 3 * 14;
  for (int i = 0; i < 3; ++i) {
    // Bytes 2 to 5 of a block header give the element size, which is there even for an empty
    // block. They are cleared in the copy, and what remains must be zero.
    Bytes block(written.begin() + static_cast<long>(storeStart + 14 * i),
                written.begin() + static_cast<long>(storeStart + 14 * (i + 1)));
    block[2] = block[3] = block[4] = block[5] = 0;  // the element size is kept
    EXPECT_EQ(block, emptyBlock);
  }
  FreeObjectData(&again);
  FreeObjectData(&plain);
}

TEST_F(ObjectRecords, OneControlRecordWritesNoParameterFlag) {
  ObjectRecord o = ControlledObject();
  Bytes two = Write(o);
  // Only the index is lowered; the second control record and the parameters stay in memory, and
  // the writer has to leave them out on account of the index.
  o.lastControl = 0;
  Bytes one = Write(o);
  // The second record and the flag with its 44 bytes are gone.
  ObjectRecord back = NewEmpty();
  ASSERT_EQ(Read(one, &back), 0);
  EXPECT_EQ(back.lastControl, 0);
  EXPECT_EQ(back.controlParameters, nullptr);
  // The flag and the parameters make 45 bytes. The difference must be larger than that, because
  // the second control record is gone too.
  EXPECT_LT(one.size() + 45, two.size());
  FreeObjectData(&back);
  // Raised again so that FreeObjectData sees both control records.
  o.lastControl = 1;
  FreeObjectData(&o);
}

TEST_F(ObjectRecords, TextWithoutCharactersEndsAfterItsSettings) {
  ObjectRecord o = TextObject();
  const Bytes full = Write(o);
  // The characters and style runs stay in the object. It is the count of 0 that makes the writer
  // stop after the settings, and the record read back has no style runs.
  o.text->characterCount = 0;
  const Bytes empty = Write(o);
  ObjectRecord back = NewEmpty();
  long used = 0;
  ASSERT_EQ(Read(empty, &back, 73, 4, &used), 0);
  EXPECT_EQ(used, static_cast<long>(empty.size()));
  ASSERT_NE(back.text, nullptr);
  EXPECT_EQ(back.text->styleRuns, nullptr);
  EXPECT_EQ(back.text->height, 48);
  // Even with no characters there is a buffer to look into, and it starts with a zero.
  EXPECT_EQ(back.text->characters[0], 0);
  // Settings, then straight on to the rounding and symbol flags.
  const std::size_t textStart = 46 + 4 + 7 * 14;
  // 148 bytes come before the text, its settings take 142 and the two flags 2, so 292 in all.
  EXPECT_EQ(empty.size(), textStart + 142 + 2);
  FreeObjectData(&back);
  FreeObjectData(&o);
}

// Rounding settings and a depth no dialog gives (a damaged file) read as a new text has
// them, so that rebuilding the text neither rounds with 32767 edges nor puts a size that
// is no number into the solid; the settings a dialog gives read as written.
TEST_F(ObjectRecords, DamagedRoundingSettingsAndDepthReadAsANewTextHasThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // A row gives the settings as written and the settings wanted after reading. Fields are repaired
  // one by one: in the second row style 9 becomes 0, one edge becomes 4 and radius -2 becomes 4,
  // while 0.5 and 0 are kept. The third row shows that 1e300, being finite, is kept. A depth that
  // is no finite number becomes 6 for kind 2 and -1 for kind 0. The last row must come back
  // unchanged.
  struct Case {
    TextRoundingSide side;
    double depth;
    std::uint8_t kind;
    TextRoundingSide want;
    double wantDepth;
  } cases[] = {
      {{1, 32767, nan, inf, -inf}, nan, 2, {1, 4, 4.0, 4.0, 4.0}, 6.0},
      {{9, 1, -2.0, 0.5, 0.0}, inf, 0, {0, 4, 4.0, 0.5, 0.0}, -1.0},
      {{2, -3, 0.25, 1e300, 3.0}, -1.0, 1, {2, 4, 0.25, 1e300, 3.0}, -1.0},
      {{1, 2000, 0.0, 2.0, 7.5}, 12.0, 2, {1, 2000, 0.0, 2.0, 7.5}, 12.0},
  };
  for (const Case& c : cases) {
    // The edge counts of the four rows differ, so the number names the failing row.
    SCOPED_TRACE(c.side.edges);
    ObjectRecord o = TextObject();
    o.text->frontRounding = c.side;
    o.text->backRounding = c.side;
    o.text->depth = c.depth;
    o.text->kind = c.kind;
    ObjectRecord back = NewEmpty();
    ASSERT_EQ(Read(Write(o), &back), 0);
    ASSERT_NE(back.text, nullptr);
    for (const TextRoundingSide* s : {&back.text->frontRounding, &back.text->backRounding}) {
      EXPECT_EQ(s->style, c.want.style);
      EXPECT_EQ(s->edges, c.want.edges);
      EXPECT_EQ(s->radius, c.want.radius);
      EXPECT_EQ(s->offset, c.want.offset);
      EXPECT_EQ(s->extra, c.want.extra);
    }
    EXPECT_EQ(back.text->depth, c.wantDepth);
    FreeObjectData(&back);
    FreeObjectData(&o);
  }
}

TEST_F(ObjectRecords, SectionRemapsSymbolReferences) {
  ObjectRecord symbol = SymbolObject();  // reference 2
  ObjectRecord plain = PlainObject();
  Bytes section;
  {
    // A section is a 32-bit count followed by the records, one after another; false makes the
    // builder little-endian like the records from Write.
    Builder count(false);
    count.I32(2);
    section = count.bytes;
    Bytes a = Write(plain), b = Write(symbol);
    section.insert(section.end(), a.begin(), a.end());
    section.insert(section.end(), b.begin(), b.end());
  }
  // The table is indexed by the reference in the file, so reference 2 becomes 7.
  const std::int16_t remap[3] = {0, 4, 7};
  std::FILE* f = FileWith(section);
  ASSERT_EQ(ReadAllObjects(kSlot, f, 73, 4, 0, remap, 3), 0);
  std::fclose(f);
  ASSERT_EQ(*project().lastObject, 1);
  EXPECT_EQ(object(0).lastFace, 5);
  ASSERT_NE(object(1).symbol, nullptr);
  EXPECT_EQ(object(1).symbol->reference, 7);

  // Reference 5 with a table of three: the section stops and the slot stays empty.
  symbol.symbol->reference = 5;
  Bytes bad;
  {
    Builder count(false);
    count.I32(1);
    bad = count.bytes;
    Bytes b = Write(symbol);
    bad.insert(bad.end(), b.begin(), b.end());
  }
  f = FileWith(bad);
  EXPECT_EQ(ReadAllObjects(kSlot, f, 73, 4, 0, remap, 3), kReadMemoryCode);
  std::fclose(f);
  // The index has gone from 1 to 2: the slot was added before its record was refused, and it stays
  // there empty.
  ASSERT_EQ(*project().lastObject, 2);
  EXPECT_TRUE(IsEmptySlot(object(2)));
  FreeObjectData(&symbol);
  FreeObjectData(&plain);
}

// The project gets a cube, a text and a deleted slot as objects 0 to 2. Reading appends, so the
// copies land at 3 to 5 and the big-endian ones at 6 to 8, and object i is compared with i + 3 and
// then i + 6.
TEST_F(ObjectRecords, WriteAllObjectsAndReadThemBackAppended) {
  BuildUnitCube();
  std::int32_t text = NewObject();
  // The slot takes over the text's memory, so it is not freed here as a local record would be.
  object(text) = TextObject();
  NewObject();  // a deleted slot
  // Static because the hook is a lambda without captures and cannot reach an ordinary local. The
  // line below sets it to 0 again in case the test runs more than once in a process.
  static int spins = 0;
  spins = 0;
  const SpinHook saved = SetSpinHook([] { ++spins; });
  std::FILE* f = std::tmpfile();
  ASSERT_EQ(WriteAllObjects(kSlot, f, 73, 4, 1), 0);
  // The earlier hook goes back before the count is checked, so it is restored even when that check
  // fails.
  SetSpinHook(saved);
  EXPECT_GT(spins, 0);
  Bytes section = FileBytes(f);
  std::fclose(f);

  f = FileWith(section);
  ASSERT_EQ(ReadAllObjects(kSlot, f, 73, 4, 0, nullptr, 0), 0);
  std::fclose(f);
  ASSERT_EQ(*project().lastObject, 5);
  for (int i = 0; i < 3; ++i) ExpectSameObject(object(i), object(i + 3));
  EXPECT_FALSE(ObjectSlotInUse(&object(5)));

  // Big-endian, too.
  gFileByteOrder = 0;
  // The rewriter is told the number of objects, 3, deleted slot included.
  f = FileWith(BigEndianRewriter(section).Section(3));
  ASSERT_EQ(ReadAllObjects(kSlot, f, 73, 4, 0, nullptr, 0), 0);
  std::fclose(f);
  for (int i = 0; i < 3; ++i) ExpectSameObject(object(i), object(i + 6));

  // The user's abort stops between objects.
  gFileByteOrder = kLittleEndianFile;
  gAbortRequested = 1;
  f = FileWith(section);
  EXPECT_EQ(ReadAllObjects(kSlot, f, 73, 4, 0, nullptr, 0), kUserAbortCode);
  std::fclose(f);
}

TEST_F(ObjectRecords, Version27With16BitIndicesAndExtendedReals) {
  // Header of eight 16-bit items, the layer and the last control index; then
  // every face, outline and segment as plain 16-bit fields and the points as
  // extended reals.
  Builder b(false);
  // In order: group node 3, last face 0, last outline 0, last segment 2, last point 2, three
  // further words of which -2 is the attribute ring, layer 4, and -1 for no control records.
  b.I16(3).I16(0).I16(0).I16(2).I16(2).I16(9).I16(-2).I16(1).I16(4).I16(-1);
  b.I16(0).I16(-3);                                   // face: first outline, ring
  b.I16(0).I16(-4).I16(0).I16(0).I16(0);              // outline
  // The three segments form a closed loop: segment 2 has previous (2 + 2) % 3 = 1 and next 0. The
  // mate -1 must come back negative after widening from 16 bits.
  for (int s = 0; s < 3; ++s) b.I16(s).I16(0).I16(-1).I16((s + 2) % 3).I16((s + 1) % 3).I16(0);
  for (double v : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, -1.5}) b.Extended(v);
  gFileRealFormat = kRealFormatExtended;
  ObjectRecord o = NewEmpty();
  long used = 0;
  ASSERT_EQ(Read(b.bytes, &o, 27, 2, &used), 0);
  EXPECT_EQ(used, static_cast<long>(b.bytes.size()));
  EXPECT_EQ(o.groupNode, 3);
  EXPECT_EQ(o.ring, -2);
  EXPECT_EQ(o.layer, 4);
  ASSERT_EQ(o.lastFace, 0);
  EXPECT_EQ(o.faces[0].firstOutline, 0);
  EXPECT_EQ(o.faces[0].ring, -3);
  // A face of this version has just the two fields, so the word must be filled in as 0.
  EXPECT_EQ(o.faces[0].faceWord, 0);
  EXPECT_EQ(o.outlines[0].ring, -4);
  EXPECT_EQ(o.segments[2].previous, 1);
  EXPECT_EQ(o.segments[1].mate, -1);
  EXPECT_EQ(o.points[2].z, -1.5);
  EXPECT_EQ(o.points[1].x, 1.0);
  FreeObjectData(&o);
}

TEST_F(ObjectRecords, BigEndianVersion40WithTenByteFaces) {
  const Bytes bytes = Version40ObjectRecord();
  gFileByteOrder = 0;
  gFileRealFormat = kRealFormatExtended;
  ObjectRecord o = NewEmpty();
  long used = 0;
  ASSERT_EQ(Read(bytes, &o, 40, 4, &used), 0);
  EXPECT_EQ(used, static_cast<long>(bytes.size()));
  EXPECT_EQ(o.ring, -1);
  EXPECT_EQ(o.layer, 2);
  EXPECT_EQ(o.faces[0].ring, -5) << "16-bit rings are sign-extended";
  EXPECT_EQ(o.faces[0].faceWord, 11);
  // The lowest 16-bit value, 0x8000. Widened without its sign it would read as 32768.
  EXPECT_EQ(o.faces[1].ring, -32768);
  EXPECT_EQ(o.outlines[0].ring, -6);
  EXPECT_EQ(o.outlines[1].firstSegment, 3);
  EXPECT_EQ(o.outlines[1].face, 1);
  EXPECT_EQ(o.segments[4].startPoint, 1);
  EXPECT_EQ(o.points[2].z, 3.0);
  FreeObjectData(&o);
}

// A text object as version 36 stored it (big-endian, extended reals, the older
// order of the text fields, the older style record, the path points from the
// fifth on) and as version 71 did (doubles in either byte order, the fields in
// place, the older style record, the path as a block): each reads to the text
// made here.
TEST_F(ObjectRecords, OlderTextLayoutsReadToTheTextTheyDescribe) {
  ObjectRecord expected = TextObject();
  const TextObjectRecord& t = *expected.text;
  // Copied because t refers to expected.text, whose displayFlags is changed at the end of each
  // round. The version 71 rounds still need the first value.
  const std::uint8_t displayFlags = t.displayFlags;
  expected.text->placement->points[0].y = 0;  // not -0: compared byte by byte
  const struct {
    std::int16_t version;
    bool big;
  } cases[] = {{36, true}, {71, true}, {71, false}};
  for (const auto [version, big] : cases) {
    SCOPED_TRACE(::testing::Message() << version << (big ? " big-endian" : " little-endian"));
    // True for version 36 alone of the three cases. It picks the real format, the field order, and
    // whether the attribute store and the symbol flag are present.
    const bool old = version < 37;
    Builder b(big);
    auto real = [&](Builder& to, double v) -> Builder& { return old ? to.Extended(v) : to.F64(v); };
    // A zero byte follows the style, so that the edge count starts on an even offset within the
    // side.
    auto side = [&](const TextRoundingSide& r) {
      b.U8(r.style).U8(0).I16(r.edges);
      for (double v : {r.radius, r.offset, r.extra}) real(b, v);
    };
    // The float's bits are carried in an integer so that the builder can put them in either byte
    // order: 12.5 becomes 0x41480000.
    std::int32_t resolution = 0;
    std::memcpy(&resolution, &t.curveResolution, 4);
    // The attribute ring is 16-bit up to version 50; the store's counts come from 51.
    b.I32(-1).I32(-1).I32(-1).I32(-1).I32(-1).I16(-1);
    if (old)
      b.I16(0);
    else
      b.I32(0);
    b.I16(0).I16(0).I32(-1);
    if (!old) b.I32(-1).I32(-1).I32(-1);
    b.I16(3).I16(10);  // text with its path block, ten characters
    // Empty blocks still state their element size. The wider attribute ring adds two bytes to a
    // face and an outline, and a point is three reals, 36 bytes at 12 each or 24 as doubles.
    for (std::int32_t size : {old ? 10 : 12, old ? 18 : 20, 24, old ? 36 : 24}) b.Block(size, {});
    if (!old) b.Block(12, {}).Block(10, {}).Block(1, {});
    if (old) {
      for (std::uint8_t v : {t.objectType, t.kind, t.fontKind, t.standing, t.justification, t.verticalAlignment,
                             t.depthAlignment, t.heightBase, t.adjusted, t.smoothing, t.adjustRounding})
        b.U8(v);
      // The zero byte fills the eleven single bytes up to twelve before the 16-bit fields begin.
      b.U8(0).I16(t.baseCharacter).I16(t.fontIndex);
      for (double v : {t.height, t.depth, t.widthPercentage, t.stringAngle, t.characterAngle, t.inclineAngle,
                       t.leadingPercentage, t.smoothingInterval})
        real(b, v);
      b.I32(resolution);
      side(t.frontRounding);
      side(t.backRounding);
      b.I16(t.characterCount);
    } else {
      b.U8(displayFlags).U8(t.kind).U8(t.fontKind).U8(t.justification).U8(t.verticalAlignment).U8(t.heightBase);
      b.I16(t.baseCharacter).I16(t.fontIndex);
      for (double v : {t.height, t.widthPercentage, t.depth, t.stringAngle, t.leadingPercentage}) b.F64(v);
      b.I32(resolution).I16(t.characterCount);
      b.U8(t.objectType).U8(t.standing).U8(t.depthAlignment).U8(t.adjusted).U8(t.smoothing).U8(t.adjustRounding);
      for (double v : {t.characterAngle, t.inclineAngle, t.smoothingInterval}) b.F64(v);
      side(t.frontRounding);
      side(t.backRounding);
    }
    // Ten characters are written without the terminating zero, in keeping with the count above.
    for (const char* c = "kelvQ text"; *c; ++c) b.U8(static_cast<std::uint8_t>(*c));
    // The older style record: runs (count - 1, styles, 12 bytes of no meaning, the runs), then
    // 18-byte styles, then three tables that are skipped.
    const TextStyleRuns& runs = *t.styleRuns;
    // The length covers what follows it: two 16-bit and four 32-bit values make 20 bytes, and
    // three runs of 4 bytes bring it to 32.
    b.I32(20 + 4 * (runs.lastRun + 1)).I16(runs.lastRun).I16(runs.lastStyle + 1).I32(7).I32(7).I32(7).I32(7);
    for (std::int16_t r = 0; r <= runs.lastRun; ++r) b.I16(runs.runs[r].first).I16(runs.runs[r].style);
    b.I32(18 * (runs.lastStyle + 1));
    for (std::int16_t k = 0; k <= runs.lastStyle; ++k)
      b.I16(1)
          .I16(20)
          .I16(16)
          .I16(runs.styles[k].font)
          .U8(runs.styles[k].style)
          .U8(0)
          .I16(runs.styles[k].size)
          .I16(0)
          .I16(0)
          .I16(0);
    // The three skipped tables, each a length and then its contents: 4 bytes, none, and 2 bytes.
    // The lengths differ so that a reader skipping a fixed amount would lose its place.
    b.I32(4).I32(0).I32(0).I32(2).U8(1).U8(2);
    if (old) {
      // Version 36 starts with the fifth point, index 4, and has the first four after the last
      // three.
      for (int i : {4, 5, 6, 0, 1, 2, 3})
        for (double v : {t.placement->points[i].x, t.placement->points[i].y, t.placement->points[i].z}) b.Extended(v);
    } else {
      Builder path(big);
      for (int i = 0; i < 7; ++i)
        path.F64(t.placement->points[i].x).F64(t.placement->points[i].y).F64(t.placement->points[i].z);
      b.Block(24, path.bytes);
    }
    b.U8(0);            // no rounding
    if (!old) b.U8(0);  // no symbol instance
    gFileByteOrder = big ? 0 : kLittleEndianFile;
    gFileRealFormat = old ? kRealFormatExtended : kRealFormatDouble;
    ObjectRecord o = NewEmpty();
    long used = 0;
    ASSERT_EQ(Read(b.bytes, &o, version, 4, &used), 0);
    EXPECT_EQ(used, static_cast<long>(b.bytes.size()));
    // The formats go back first, because both records are now written in today's format and
    // compared as bytes.
    gFileByteOrder = kLittleEndianFile;
    gFileRealFormat = kRealFormatDouble;
    // The older order has no display byte: plain text (kind 0 or 1) gets 2, this kind 0.
    expected.text->displayFlags = old ? 0 : displayFlags;
    const Bytes got = Write(o), want = Write(expected);
    EXPECT_EQ(got.size(), want.size());
    // If the records agree, the mismatch lies at the end of got. The size check above catches the
    // case where one is merely the beginning of the other.
    const auto differ = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    EXPECT_EQ(differ.first - got.begin(), static_cast<long>(got.size())) << "the first byte that differs";
    FreeObjectData(&o);
  }
  FreeObjectData(&expected);
}

// Control records of version 19 (an unused word after the last control index
// and before the closed flag, no double) and 21 (two bytes of the double), with
// 16-bit indices, extended reals and per-element arrays; the parameters of 21.
TEST_F(ObjectRecords, ControlRecordsOfVersions19And21) {
  for (std::int16_t version : {19, 21}) {
    SCOPED_TRACE(version);
    Builder b(true);
    b.I16(-1).I16(-1).I16(-1).I16(-1).I16(-1).I16(0).I16(0).I16(0).I16(2).I16(1);
    if (version == 19) b.I16(0x5555);
    for (int c = 0; c < 2; ++c) {
      b.I16(static_cast<std::int16_t>(c + 1)).I16(3).I16(5);
      // Each array has its last index in front: 2 announces three knots, 0 one weight, 1 two
      // control points, and -1 an array with no elements.
      b.I16(2);
      for (double v : {0.0, 0.5, 1.0}) b.Extended(v);
      b.I16(c == 0 ? 0 : -1);
      if (c == 0) b.Extended(0.75);
      b.I16(1);
      // Adding c tells the two records apart; the z of the second point is -6 in the first and -5
      // in the second.
      for (double v : {1.0, 2.0, 3.0, -4.0, -5.0, -6.0}) b.Extended(v + c);
      b.I16(-1);
      b.I16(static_cast<std::int16_t>(100 + c));
      if (version < 21) b.I16(0x7777);
      b.I16(static_cast<std::int16_t>(c));
      if (version == 21) b.U8(0x3F).U8(0xF0);
    }
    if (version == 19) {
      // Version 19 has 8 bytes and two reals in this place. They must be passed over so that the
      // position is right, but none of them reaches the parameters.
      for (int i = 0; i < 8; ++i) b.U8(0xAA);
      b.Extended(9).Extended(9);
    } else {
      // 0xEE is a filler byte after the five single bytes; the reader must step over it to find
      // the four reals.
      b.I16(4).I16(5).I16(6).U8(7).U8(8).U8(9).U8(10).U8(11).U8(0xEE);
      for (double v : {1.5, -2.5, 3.25, 1e10}) b.Extended(v);
    }
    gFileByteOrder = 0;
    gFileRealFormat = kRealFormatExtended;
    ObjectRecord o = NewEmpty();
    long used = 0;
    ASSERT_EQ(Read(b.bytes, &o, version, 2, &used), 0);
    EXPECT_EQ(used, static_cast<long>(b.bytes.size()));
    EXPECT_EQ(o.layer, 2);
    ASSERT_EQ(o.lastControl, 1);
    for (int c = 0; c < 2; ++c) {
      const ControlRecord& r = o.controls[c];
      EXPECT_EQ(r.curveType, c + 1);
      EXPECT_EQ(r.pointCount, 5);
      ASSERT_EQ(r.lastKnot, 2);
      EXPECT_EQ(r.knots[1], 0.5);
      EXPECT_EQ(r.lastWeight, c == 0 ? 0 : -1);
      ASSERT_EQ(r.lastControlPoint, 1);
      EXPECT_EQ(r.controlPoints[1].z, -6.0 + c);
      EXPECT_EQ(r.meshWord, 100 + c);
      EXPECT_EQ(r.closedFlag, c);
      // Version 21 put two bytes where the double's first two lie in memory.
      const unsigned char two[8] = {0x3F, 0xF0};
      double interval = 0;
      if (version == 21) std::memcpy(&interval, two, 8);
      // Compared as bytes because two bytes in front of six zeros need not make a meaningful
      // number. For version 19 the interval is expected to be 0.
      EXPECT_EQ(std::memcmp(&r.smoothInterval, &interval, 8), 0);
    }
    ASSERT_NE(o.controlParameters, nullptr);
    const ControlParameters& p = *o.controlParameters;
    if (version == 19) {
      EXPECT_EQ(p.curveOption1, -1) << "the defaults stay";
      EXPECT_EQ(p.meshValue3, 0);
    } else {
      EXPECT_EQ(p.meshOption2, 6);
      EXPECT_EQ(p.combinedMeshOptions, 10);
      EXPECT_EQ(p.meshOption3, 11);
      EXPECT_EQ(p.curveValue, 3.25);
      EXPECT_EQ(p.meshValue3, 1e10);
    }
    FreeObjectData(&o);
  }
}

// Before version 18 the section is a table of {16-bit, 32-bit file offset}
// entries, each object read at its offset in the table's order.
TEST_F(ObjectRecords, Version17ObjectsAreReadAtTheOffsetsOfTheirTable) {
  // One triangle in the layout of this version, whose header ends with the layer and has no index
  // for control records. Point p is {p, p * p, lift}, so point 2 is {2, 4, lift}, and lift tells
  // the two objects apart.
  auto triangle = [](Builder& b, double lift) {
    b.I16(-1).I16(0).I16(0).I16(2).I16(2).I16(0).I16(0).I16(0).I16(1);
    b.I16(0).I16(0);
    b.I16(0).I16(0).I16(0).I16(0).I16(0);
    for (int s = 0; s < 3; ++s) b.I16(s).I16(0).I16(-1).I16((s + 2) % 3).I16((s + 1) % 3).I16(0);
    for (int p = 0; p < 3; ++p) b.Extended(p).Extended(p * p).Extended(lift);
  };
  Builder file(true);
  // These bytes keep the section away from the start of the file, so offsets counted from the
  // table instead of from the file's beginning would lead to the wrong place.
  for (int i = 0; i < 4; ++i) file.U8(0);  // what comes before the section
  const std::size_t table = file.bytes.size();
  // Two entries of 6 bytes hold the place until the offsets are known. The objects start right
  // after them, at 4 + 12 = 16, and the real entries are copied over these once both are written.
  file.I16(0).I32(0).I16(0).I32(0);
  // The second entry's object lies first in the file.
  const std::size_t second = file.bytes.size();
  triangle(file, 7);
  const std::size_t first = file.bytes.size();
  triangle(file, -2);
  Builder entries(true);
  entries.I16(1).I32(static_cast<std::int32_t>(first)).I16(2).I32(static_cast<std::int32_t>(second));
  std::copy(entries.bytes.begin(), entries.bytes.end(), file.bytes.begin() + static_cast<long>(table));
  gFileByteOrder = 0;
  gFileRealFormat = kRealFormatExtended;
  std::FILE* f = FileWith(file.bytes);
  // The section is read from the current position, so the file must stand at the table.
  std::fseek(f, static_cast<long>(table), SEEK_SET);
  const std::int32_t before = *window().project.lastObject;
  // There is no count in this section, so the number of objects, 2, is passed in.
  ASSERT_EQ(ReadAllObjects(kSlot, f, 17, 2, 2, nullptr, 0), 0);
  std::fclose(f);
  ASSERT_EQ(*window().project.lastObject, before + 2);
  for (int k = 0; k < 2; ++k) {
    const ObjectRecord& o = window().project.objects[before + 1 + k];
    EXPECT_EQ(o.layer, 1);
    ASSERT_EQ(o.lastPoint, 2);
    EXPECT_EQ(o.points[2].y, 4.0);
    // The first entry points to the object with lift -2, although it lies second in the file, so
    // the order of the table decides.
    EXPECT_EQ(o.points[0].z, k == 0 ? -2.0 : 7.0);
    EXPECT_EQ(o.segments[1].next, 2);
    EXPECT_EQ(o.lastControl, -1);
  }
}

TEST_F(ObjectRecords, BlocksThatDisagreeWithTheCountsAreDamage) {
  ObjectRecord o = PlainObject();
  Bytes good = Write(o);
  // One face more in the header than its block holds.
  Bytes more = good;
  // The header begins with the 32-bit group node, so bytes 4 to 7 are the last face index, low
  // byte first: 5 becomes 6 while the block still holds six faces.
  more[4] = 6;
  ObjectRecord back = NewEmpty();
  EXPECT_EQ(Read(more, &back), kDamagedDataCode);
  EXPECT_TRUE(IsEmptySlot(back));
  // A last index below -1.
  Bytes negative = good;
  // Bytes 16 to 19 are the last point index, after the group node and three other indices. 0xF0 in
  // all four gives a large negative number.
  std::memset(&negative[16], 0xF0, 4);
  EXPECT_EQ(Read(negative, &back), kDamagedDataCode);
  EXPECT_TRUE(IsEmptySlot(back));
  // An index width this format never had.
  EXPECT_NE(Read(good, &back, 73, 3), 0);
  FreeObjectData(&o);
}

TEST_F(ObjectRecords, SymbolNamesAreBoundedAndTerminated) {
  ObjectRecord o = SymbolObject();
  Bytes good = Write(o);
  const std::size_t image = good.size() - 22 - 134;  // three entries follow the 134 bytes
  ObjectRecord back = NewEmpty();

  // Last entry index at the capacity.
  Bytes atCapacity = good;
  // This byte is the low end of the last text index. The capacity is 4, so 3 is the highest index
  // allowed and 4 must be refused.
  atCapacity[image + 126] = 4;
  EXPECT_EQ(Read(atCapacity, &back), kDamagedDataCode);
  EXPECT_TRUE(IsEmptySlot(back));

  // A name whose terminator is not zero is cut at its length.
  Bytes unterminated = good;
  // The first entry begins after the 134 bytes with its 16-bit key, so its text starts two bytes
  // further on.
  const std::size_t firstName = image + 134 + 2;
  ASSERT_EQ(unterminated[firstName], 'D');
  // Offset 4 is the terminator of "Door". The text must still come back with 5 bytes and a zero at
  // the end, so the reader has to set that zero itself.
  unterminated[firstName + 4] = 'X';
  ASSERT_EQ(Read(unterminated, &back), 0);
  EXPECT_STREQ(back.symbol->texts[0].text, "Door");
  EXPECT_EQ(back.symbol->texts[0].capacity, 5);
  EXPECT_EQ(back.symbol->texts[1].text, nullptr);
  FreeObjectData(&back);
  FreeObjectData(&o);
}

TEST_F(ObjectRecords, SectionCountBeyondTheFileIsRefusedBeforeGrowing) {
  Builder b(false);
  // The file ends right after this count, so no record can follow. The unchanged capacity checked
  // below shows that the refusal comes before memory is taken for so many objects.
  b.I32(0x7FFFFFF0);
  std::FILE* f = FileWith(b.bytes);
  const std::int32_t capacity = *project().objectCapacity;
  EXPECT_EQ(ReadAllObjects(kSlot, f, 73, 4, 0, nullptr, 0), kDamagedDataCode);
  std::fclose(f);
  EXPECT_EQ(*project().objectCapacity, capacity);
  EXPECT_EQ(*project().lastObject, -1);
}

// Mutated records of every kind: each is read or refused, a refused one
// leaves an empty slot, and nothing leaks or reads past a buffer.
TEST_F(ObjectRecords, MutatedRecordsAreReadOrRefused) {
  // The good bytes are made once, and each round changes a copy, so damage does not add up from
  // round to round.
  std::vector<Bytes> records;
  for (ObjectRecord (*make)() : {PlainObject, ControlledObject, TextObject, RoundedObject, SymbolObject,
                                 AttributedObject}) {
    ObjectRecord o = make();
    records.push_back(Write(o));
    FreeObjectData(&o);
  }
  // The fixed seed gives the same sequence on every run, so the round number printed on a failure
  // is enough to find the case again.
  std::mt19937 random(2024);
  int read = 0, refused = 0;
  for (int round = 0; round < 2400; ++round) {
    Bytes bytes = records[round % records.size()];
    // Every fifth round is big-endian. Five and the six kinds share no factor, so each kind is met
    // in both byte orders.
    const bool big = round % 5 == 4;
    if (big) bytes = BigEndianRewriter(bytes).Record();
    switch (random() % 4) {
      case 0: {  // a few flipped bits
        int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1 << (random() % 8));
        break;
      }
      case 1: {  // a field overwritten with a telling value
        static const std::int32_t values[] = {-1, -2, 0, 1, 0x7FFF, 0x8000, 0x7FFFFFFF, 0x10000, 255};
        std::int32_t v = values[random() % 9];
        // The last start possible is size - 4, so the four-byte write still ends inside the
        // record.
        std::size_t at = random() % (bytes.size() - 3);
        std::memcpy(&bytes[at], &v, random() % 2 ? 4 : 2);
        break;
      }
      case 2:  // cut short
        // The new length is below the old one, so at least one byte is lost, and the record may
        // become empty.
        bytes.resize(random() % bytes.size());
        break;
      default: {  // a byte stretch scrambled
        std::size_t at = random() % bytes.size();
        for (std::size_t i = at; i < bytes.size() && i < at + 8; ++i) bytes[i] = static_cast<std::uint8_t>(random());
        break;
      }
    }
    // Set to match the bytes of this round, so that refusals come from the damage and not from a
    // wrong byte order.
    gFileByteOrder = big ? 0 : kLittleEndianFile;
    ObjectRecord o = NewEmpty();
    std::int16_t err = Read(bytes, &o);
    if (err == 0) {
      ++read;
      FreeObjectData(&o);
    } else {
      ++refused;
      EXPECT_TRUE(IsEmptySlot(o)) << "round " << round;
    }
  }
  gFileByteOrder = kLittleEndianFile;
  // Both outcomes must occur. If all rounds were refused, or none, the mutations would be testing
  // just one side of the reader.
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
