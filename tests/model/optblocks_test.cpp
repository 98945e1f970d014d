/*
 * Exercises the optional blocks attached to an object record: control data, rounding, text and
 * symbol instance. The usual path is to create a block, fill it by hand, copy the whole object and
 * compare: values must match while pointers must differ, because each object frees its own memory.
 * Filling an array includes setting its last index, since -1 there means empty. The curve and mesh
 * options live in global variables; storing puts them into the object's parameter block and
 * loading brings them back, so those tests overwrite the globals in between.
 */
#include "model/optblocks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/errors.h"
#include "model/cmesh.h"
#include "model/copyname.h"
#include "model/objects.h"
#include "symbols/instances.h"
#include "text/textstyle.h"
#include "toolbox/memory.h"

namespace {

// Both records are initialised before each test and freed after it, also when a failed ASSERT ends
// the test early. A test can therefore leave blocks attached to either record, and one that never
// uses the copy needs no special handling.
class OptionalBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    InitObjectRecord(&object);
    InitObjectRecord(&copy);
  }
  void TearDown() override {
    FreeObjectData(&object);
    FreeObjectData(&copy);
  }
  ObjectRecord object{};
  ObjectRecord copy{};
};

TEST_F(OptionalBlocks, FreeingAbsentBlocksDoesNothingAndFreeingTwiceIsHarmless) {
  // The mask asks about several kinds of block at once, and false means that none of them is
  // present.
  EXPECT_FALSE(HasObjectBlocks(&object, kBlockAll));
  FreeObjectBlocks(&object, kBlockAll);
  ASSERT_EQ(NewTextObjectRecord(&object, false), 0);
  EXPECT_TRUE(HasObjectBlocks(&object, kBlockText));
  EXPECT_FALSE(HasObjectBlocks(&object, kBlockControl | kBlockRounding | kBlockSymbol));
  FreeObjectBlocks(&object, kBlockText);
  // The first call leaves the pointer null, so the second finds nothing to free.
  FreeObjectBlocks(&object, kBlockText);
  EXPECT_EQ(object.text, nullptr);
}

TEST_F(OptionalBlocks, ControlParametersAreNewAndReplaced) {
  ASSERT_EQ(NewControlParameters(&object), 0);
  ControlParameters* first = object.controlParameters;
  EXPECT_EQ(first->curveOption1, -1);
  EXPECT_EQ(first->meshOption1, -1);
  // The unset value depends on the field: -1 in the signed options and 0xFF in the byte-sized
  // ones, since an unsigned byte never compares equal to -1.
  EXPECT_EQ(first->curveOption2, 0xFF);
  EXPECT_EQ(first->packedMeshOptions, 0xFF);
  EXPECT_EQ(first->meshValue1, 0.0);
  // A marker that must be gone after the second call, which shows that the old values are not
  // carried over. The block is then read through the object again, because the first pointer may
  // no longer be valid.
  first->meshOption2 = 77;
  ASSERT_EQ(NewControlParameters(&object), 0);
  EXPECT_EQ(object.controlParameters->curveOption1, -1);
  EXPECT_NE(object.controlParameters->meshOption2, 77);
}

TEST_F(OptionalBlocks, MeshOptionBitsPackAndUnpack) {
  gCMeshTwoSided = gCMeshTriangulate = gCMeshRoundedEnds = gCMeshObjectType = 0;
  // Even with these four options at zero the byte is not zero: bit 7 is set.
  EXPECT_EQ(PackCMeshOptionBits(), 128);
  gCMeshObjectType = 3;
  gCMeshTriangulate = 1;
  gCMeshTwoSided = 1;
  gCMeshRoundedEnds = 2;
  std::uint8_t bits = PackCMeshOptionBits();
  // The object type fills the low bits, the two switches take 8 and 16, and the rounded ends start
  // at bit 5, where 2 becomes 64. The sum is 3 + 8 + 16 + 64 + 128 = 219.
  EXPECT_EQ(bits, 3 | 8 | 16 | (2 << 5) | 128);
  // Cleared first, so that the values checked below can only come from the packed byte.
  gCMeshObjectType = gCMeshTriangulate = gCMeshTwoSided = gCMeshRoundedEnds = gCMeshInterpolatedRows = 0;
  UnpackCMeshOptionBits(bits);
  EXPECT_EQ(gCMeshObjectType, 3);
  EXPECT_EQ(gCMeshTriangulate, 1);
  EXPECT_EQ(gCMeshTwoSided, 1);
  EXPECT_EQ(gCMeshRoundedEnds, 2);
  EXPECT_EQ(gCMeshInterpolatedRows, 1);
}

TEST_F(OptionalBlocks, StoredParametersLoadBack) {
  ASSERT_EQ(NewControlParameters(&object), 0);
  gDepthSampleCount = 12;
  gDepthSmoothInterval = 0.5;
  gCMeshInterpolatedRows = 1;
  gCMeshPerSegment = 1;
  gCMeshDepthMethod = 2;
  gMeshDepthSegments = 9;
  gCMeshDepthInterval = 2.5;
  gCMeshRoundRatio = 0.25;
  gCMeshLengthMethod = 4;
  // With false, both halves are written whatever the adjust options say. This gives the 12 and 9
  // that the partial stores below are measured against.
  StoreControlParameters(&object, false);
  EXPECT_EQ(object.controlParameters->combinedMeshOptions, 112);
  EXPECT_EQ(object.controlParameters->curveOption1, 12);
  // With only the adjusted options: a half whose Adjust To New Parameters is off stays as
  // stored, one whose option is on is written.
  const std::uint8_t depthAdjust = gCurveAdjustToNewParameters[1], meshAdjust = gCMeshAdjustToNewParameters;
  // Index 1 is the switch for the depth curve half; the mesh half has a switch of its own. They
  // are turned on one after the other, so a store that looked at the wrong switch would change 12
  // to 99 or 9 to 7 too early.
  gCurveAdjustToNewParameters[1] = 0;
  gCMeshAdjustToNewParameters = 0;
  gDepthSampleCount = 99;
  gMeshDepthSegments = 7;
  StoreControlParameters(&object, true);
  EXPECT_EQ(object.controlParameters->curveOption1, 12);
  EXPECT_EQ(object.controlParameters->meshOption1, 9);
  gCurveAdjustToNewParameters[1] = 1;
  StoreControlParameters(&object, true);
  EXPECT_EQ(object.controlParameters->curveOption1, 99);
  EXPECT_EQ(object.controlParameters->meshOption1, 9);
  gCMeshAdjustToNewParameters = 1;
  StoreControlParameters(&object, true);
  EXPECT_EQ(object.controlParameters->meshOption1, 7);
  // Puts the mesh value back to 9, which the load at the end expects, while the mesh switch is
  // still on and lets it through.
  gMeshDepthSegments = 9;
  StoreControlParameters(&object, true);
  // The switches are globals that outlive the test, so the values saved above are restored. Only
  // EXPECT checks lie in between, so this line is reached even if one of them fails.
  gCurveAdjustToNewParameters[1] = depthAdjust, gCMeshAdjustToNewParameters = meshAdjust;

  // Zeroed so that a load that did nothing would be noticed.
  gCMeshPerSegment = gCMeshDepthMethod = 0;
  gMeshDepthSegments = 0;
  gCMeshDepthInterval = 0;
  gCMeshRoundRatio = 0;
  LoadControlParameters(&object);
  EXPECT_EQ(gCMeshInterpolatedRows, 1);
  EXPECT_EQ(gCMeshPerSegment, 1);
  EXPECT_EQ(gCMeshDepthMethod, 2);
  EXPECT_EQ(gMeshDepthSegments, 9);
  EXPECT_EQ(gCMeshDepthInterval, 2.5);
  EXPECT_EQ(gCMeshRoundRatio, 0.25);
  // The length method is stored from gCMeshLengthMethod but comes back in
  // gCMeshLengthMethodOption, a different variable.
  EXPECT_EQ(gCMeshLengthMethodOption, 4);
}

TEST_F(OptionalBlocks, ControlRecordsGrowInitialisedAndAreCopiedWhole) {
  ASSERT_EQ(GrowControlRecords(&object, 0), 0);
  EXPECT_EQ(object.controlCapacity, 5);
  ControlRecord& r = object.controls[0];
  EXPECT_EQ(r.curveType, -1);
  EXPECT_EQ(r.degree, 2);
  EXPECT_EQ(r.meshWord, -1);
  EXPECT_EQ(r.closedFlag, -1);
  ASSERT_EQ(NewControlParameters(&object), 0);
  object.lastControl = 1;
  for (int i = 0; i < 2; ++i) {
    ControlRecord& c = object.controls[i];
    ASSERT_EQ(GrowControlPoints(&c, 3), 0);
    // A curve of degree 2, the default seen above, with 3 control points needs 3 + 2 + 1 = 6
    // knots.
    ASSERT_EQ(GrowControlKnots(&c, 6), 0);
    c.lastControlPoint = 2;
    c.lastKnot = 5;
    for (int k = 0; k < 3; ++k) c.controlPoints[k] = {double(i), double(k), 0};
    for (int k = 0; k < 6; ++k) c.knots[k] = k * 0.5;
    c.curveType = 1;
  }
  SetControlRecordsWord(&object, 8);
  EXPECT_EQ(object.controls[1].meshWord, 8);

  ASSERT_EQ(CopyObject(&object, &copy), 1);
  ASSERT_EQ(copy.lastControl, 1);
  EXPECT_NE(copy.controls[1].controlPoints, object.controls[1].controlPoints);
  // Point k was given y = k and knot k the value k * 0.5, so the last ones must read 2.0 and 2.5.
  // Checking the last element of record 1 catches a copy that stops short.
  EXPECT_EQ(copy.controls[1].controlPoints[2].y, 2.0);
  EXPECT_EQ(copy.controls[1].knots[5], 2.5);
  EXPECT_EQ(copy.controls[1].meshWord, 8);
  // No weights were ever added, and the copy must keep that array empty.
  EXPECT_EQ(copy.controls[0].lastWeight, -1);
  ASSERT_NE(copy.controlParameters, nullptr);
  FreeControlRecords(&object);
  // The copy has a parameter block of its own, so freeing this one leaves the copy for TearDown to
  // release.
  EXPECT_EQ(object.controlParameters, nullptr) << "the parameters go with the records";
  EXPECT_EQ(object.lastControl, -1);
}

TEST_F(OptionalBlocks, RoundingRecordCopiesAndFreesItsShape) {
  ASSERT_EQ(NewRoundingRecord(&object, 4), 0);
  RoundingRecord* r = object.rounding;
  EXPECT_EQ(r->lastItem, -1);
  // -1 means that the point has no rounding item; index 3 is the last of the four points asked
  // for.
  EXPECT_EQ(r->pointItems[3], -1);
  // The shape is a complete object record owned by the rounding record, so its arrays are grown
  // and its last indices set as for any other object.
  ObjectRecord* shape = r->shape;
  ASSERT_EQ(GrowObjectFaces(shape, 1), 0);
  ASSERT_EQ(GrowObjectOutlines(shape, 1), 0);
  ASSERT_EQ(GrowObjectSegments(shape, 2), 0);
  ASSERT_EQ(GrowObjectPoints(shape, 4), 0);
  shape->lastFace = 0;
  shape->lastOutline = 0;
  shape->lastSegment = 1;
  shape->lastPoint = 3;
  shape->segments[1].ring = 6;  // the rounding item of the edge
  ASSERT_EQ(GrowRoundingItems(&object, 1), 0);
  EXPECT_EQ(r->itemCapacity, 10);
  r->lastItem = 0;
  r->items[0] = {2, 1.5, 1, 0};
  r->pointItems[2] = 0;
  r->options[4] = 1;

  ASSERT_EQ(CopyObject(&object, &copy), 1);
  ASSERT_NE(copy.rounding, nullptr);
  EXPECT_NE(copy.rounding->shape, shape);
  // In the shape this field holds an item number instead of leading to attributes, so a copy has
  // to carry the 6 over unchanged.
  EXPECT_EQ(copy.rounding->shape->segments[1].ring, 6);
  EXPECT_EQ(copy.rounding->items[0].radius, 1.5);
  EXPECT_EQ(copy.rounding->pointItems[2], 0);
  EXPECT_EQ(copy.rounding->options[4], 1);
  // Freeing the record frees the shape's topology too (the leak checker sees it).
  FreeRoundingRecord(&object);
  EXPECT_EQ(object.rounding, nullptr);
}

TEST_F(OptionalBlocks, TextBlockIsCopiedWithItsBufferRunsAndPath) {
  ASSERT_EQ(NewTextObjectRecord(&object, true), 0);
  TextObjectRecord* t = object.text;
  t->characters = NewPtr(8);
  // Six bytes include the closing zero, but the count below is 5. The copy is compared by that
  // count and so does not rely on a terminator.
  std::memcpy(t->characters, "kelvQ", 6);
  t->characterCount = 5;
  t->height = 48.0;
  t->backRounding.radius = 3.0;
  // The placement is there because the block was created with true.
  t->placement->points[6] = {1, 2, 3};
  t->styleRuns = reinterpret_cast<TextStyleRuns*>(NewPtrClear(sizeof(TextStyleRuns)));
  // Cleared memory would leave 0 here, which claims one run and one style; -1 says that there are
  // none.
  t->styleRuns->lastRun = -1;
  t->styleRuns->lastStyle = -1;
  ASSERT_EQ(CopyObject(&object, &copy), 1);
  ASSERT_NE(copy.text, nullptr);
  EXPECT_NE(copy.text->characters, t->characters);
  EXPECT_EQ(std::string(copy.text->characters, 5), "kelvQ");
  EXPECT_EQ(copy.text->height, 48.0);
  EXPECT_EQ(copy.text->backRounding.radius, 3.0);
  ASSERT_NE(copy.text->placement, nullptr);
  EXPECT_EQ(copy.text->placement->points[6].z, 3.0);
  EXPECT_NE(copy.text->styleRuns, t->styleRuns);
}

TEST_F(OptionalBlocks, SymbolInstanceDefaultsAndCopies) {
  object.symbol = reinterpret_cast<SymbolInstanceRecord*>(NewPtr(sizeof(SymbolInstanceRecord)));
  // NewPtr does not clear its memory, so the record has to be initialised before any field is read
  // or freed.
  InitSymbolInstanceRecord(object.symbol);
  EXPECT_EQ(object.symbol->reference, -1);
  EXPECT_EQ(object.symbol->scale.y, 1.0);
  EXPECT_EQ(object.symbol->lastText, -1);
  object.symbol->texts = reinterpret_cast<InstanceTextEntry*>(NewPtrClear(sizeof(InstanceTextEntry) * 2));
  object.symbol->textCapacity = 2;
  object.symbol->lastText = 0;
  // The size 6 counts the closing zero of "label". Comparing the copy as a C string below works
  // only if that byte is copied too.
  object.symbol->texts[0] = {4, NewPtr(6), 6};
  std::memcpy(object.symbol->texts[0].text, "label", 6);
  object.symbol->reference = 3;
  ASSERT_EQ(CopyObject(&object, &copy), 1);
  ASSERT_NE(copy.symbol, nullptr);
  EXPECT_EQ(copy.symbol->reference, 3);
  EXPECT_NE(copy.symbol->texts, object.symbol->texts);
  EXPECT_STREQ(copy.symbol->texts[0].text, "label");
}

}  // namespace

namespace {

// An older style record goes back whole: both table handles and the record (LeakSanitizer
// reports anything left); absent tables and an absent record are fine.
TEST(OldTextStyle, DisposingFreesTheTablesAndTheRecord) {
  auto* style = reinterpret_cast<OldTextStyleRecord*>(NewPtrClear(sizeof(OldTextStyleRecord)));
  ASSERT_NE(style, nullptr);
  style->runTable = NewHandle(24);
  style->styleTable = NewHandle(36);
  ASSERT_TRUE(style->runTable && style->styleTable);
  DisposeTextStyleHandles(style);

  // The cleared record has null in both table fields, which is how absent tables look here.
  auto* empty = reinterpret_cast<OldTextStyleRecord*>(NewPtrClear(sizeof(OldTextStyleRecord)));
  ASSERT_NE(empty, nullptr);
  DisposeTextStyleHandles(empty);
  DisposeTextStyleHandles(nullptr);
}

}  // namespace
