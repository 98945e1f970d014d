// Transformation macros: recording matches recomposition, the slots replay a macro at a
// base point, unit changes scale every length (the origin too), sorting and deleting
// carry every macro reference along, and the extensions file keeps it all.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/supportfiles.h"
#include "input/mirrorinput.h"
#include "shell/tooldispatch.h"
#include "tools/edit/macros.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The macro functions under test work on global tables and indexes, so Clear runs before and after
// each test and no macro, slot or mirror setting leaks into the next.
class Macros : public ::testing::Test {
 protected:
  void SetUp() override { Clear(); }
  void TearDown() override { Clear(); }
  // Also called in mid-test for a fresh start. The tests that name macros by number rely on the
  // first NewMacro after it returning 0. An index of -1 stands for no macro.
  static void Clear() {
    FreeMacroTable(&gMacroTable);
    gMacroTable.unitSystem = 0;
    for (std::int16_t& s : gMacroIconTable) s = -1;
    gRecordingMacro = gAppliedMacro = gPlaceMacroIndex = -1;
    gPlaceApplyMacro = 0;
    gMacroRecordingStarted = 0;
    gMirrorPlane = 0, gMirrorDistance = 0, gMirrorAngle = 0;
  }
  // A new macro of that name, recorded into from now on.
  static std::int16_t NewMacro(const char* name) {
    // last is an index, not a count, so the table is full when last + 1 reaches the capacity: with
    // last 3 and capacity 4 it must grow before index 4 is used.
    if (gMacroTable.last + 1 >= gMacroTable.capacity) {
      EXPECT_EQ(GrowMacroTable(&gMacroTable, 1), 0);
    }
    const auto i = ++gMacroTable.last;
    std::snprintf(gMacroTable.macros[i].name, 40, "%s", name);
    gRecordingMacro = gMacroTable.current = i;
    gMacroRecordingStarted = 0;
    return i;
  }
  // Looks the macro up afresh at each call, so that no reference is held across NewMacro, which
  // may grow the table.
  static TransformationMacro& M(std::int16_t i) { return gMacroTable.macros[i]; }
  static void ExpectMatrix(const Matrix4& a, const Matrix4& b, const char* what) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-9) << what << " [" << r << "][" << c << "]";
  }
  // Takes the point by value because TransformPoint changes it in place.
  static ModelPoint Apply(const Matrix4& m, ModelPoint p) {
    TransformPoint(&m, &p);
    return p;
  }
  // What the transformation tool records for a move and a rotation.
  static void Move(double x, double y, double z, ModelPoint base = {0, 0, 0}) {
    const ModelPoint v{x, y, z};
    Matrix4 t;
    MakeTranslationMatrix(&t, &v);
    const double values[3] = {x, y, z};
    // The recorder gets the transformation twice, as a matrix and as plain values. Comparing the
    // recorded matrix with Composed therefore shows whether the steps made from the values agree
    // with it.
    RecordMacroTransformation(&t, &base, 0, &base, values);
  }
  static void Rotate(ModelPoint centre, double ax, double ay, double az) {
    const double angles[3] = {ax, ay, az};
    // About X, then Y, then Z, each about the centre.
    Matrix4 t, step, temp;
    SetIdentityMatrix(&t);
    for (std::int16_t axis = 0; axis < 3; ++axis) {
      // An angle of zero adds nothing to the matrix, and the tests expect no step for it either.
      if (angles[axis] == 0) continue;
      MakeRotationAboutPoint(&step, &centre, angles[axis], axis);
      // The product goes to temp first, so the function never writes into a matrix it is still
      // reading.
      MultiplyMatrices(&t, &step, &temp);
      t = temp;
    }
    RecordMacroTransformation(&t, &centre, 1, &centre, angles);
  }
  static Matrix4 Composed(std::int16_t i) {
    // Composes in a copy, which leaves the macro's recorded matrix in place to be compared with
    // the result.
    TransformationMacro copy = M(i);
    ComposeMacroMatrix(&copy);
    return copy.matrix;
  }
};

TEST_F(Macros, RecordingARotationAndAMoveReplaysThroughSlotOneAtTheBase) {
  const std::int16_t i = NewMacro("Turn");
  gMacroIconTable[0] = i;
  Rotate({0, 0, 0}, 0, 0, kPi / 2);
  Move(10, 0, 0);
  // lastStep is the index of the last step, so 1 means two steps: one for the turn, whose X and Y
  // angles are zero, and one for the move.
  ASSERT_EQ(M(i).lastStep, 1);
  EXPECT_EQ(M(i).steps[0].type, kStepRotateZ);
  EXPECT_EQ(M(i).steps[1].type, kStepMove);
  ExpectMatrix(M(i).matrix, Composed(i), "recorded vs composed");

  // The second argument counts slots from 0, so the call with 1 asks for the one the message names
  // slot 2, which still holds -1.
  ASSERT_EQ(SelectMacroSlot(2, 0), 1);
  EXPECT_EQ(SelectMacroSlot(2, 1), 0) << "slot 2 is empty";
  Matrix4 t;
  const ModelPoint base{5, 5, 0};
  // For the corner (1, 0, 0): less the base it is (-4, -5), turned (-5, 4), moved (5, 4), and with
  // the base added back (10, 9).
  ASSERT_EQ(AppliedMacroTransform(&base, &t), 1);
  // By hand: shift by -base, turn (x, y) -> (y, -x), move 10 along x, shift back.
  const struct {
    ModelPoint corner, expected;
  } cube[] = {{{0, 0, 0}, {10, 10, 0}}, {{1, 0, 0}, {10, 9, 0}}, {{0, 1, 0}, {11, 10, 0}},
              {{1, 1, 0}, {11, 9, 0}},  {{0, 0, 1}, {10, 10, 1}}, {{1, 1, 1}, {11, 9, 1}}};
  for (const auto& c : cube) {
    const ModelPoint p = Apply(t, c.corner);
    EXPECT_NEAR(p.x, c.expected.x, 1e-9);
    EXPECT_NEAR(p.y, c.expected.y, 1e-9);
    EXPECT_NEAR(p.z, c.expected.z, 1e-9);
  }
}

TEST_F(Macros, MirrorsAndTurnsAboutSeveralAxesRecomposeToWhatWasRecorded) {
  // With no angle each mirror reflects across the plane where its axis's coordinate is
  // the base's plus the distance: XY across y, YZ across z, ZX across x.
  const ModelPoint base{1, 2, 3};
  // c is the base's coordinate on the axis plus the distance 4, so 2 + 4 = 6 for the first case.
  // The origin's image lies at twice that, 12.
  const struct {
    std::int16_t plane, axis, type;
    double c;
    ModelPoint image;
  } mirrors[] = {{0, 1, kStepMirrorXY, 6, {0, 12, 0}}, {1, 2, kStepMirrorYZ, 7, {0, 0, 14}},
                 {2, 0, kStepMirrorZX, 5, {10, 0, 0}}};
  for (const auto& c : mirrors) {
    SCOPED_TRACE(c.type);
    Clear();
    const std::int16_t i = NewMacro("Mirror");
    // Must follow Clear, which zeroes these. The recorder takes the mirror's settings from the
    // globals, which is why the values passed below are all zero.
    gMirrorPlane = c.plane, gMirrorDistance = 4, gMirrorAngle = 0;
    Matrix4 reflection;
    MakeMirrorMatrix(&reflection, c.c, c.axis);
    const double none[3] = {0, 0, 0};
    RecordMacroTransformation(&reflection, &base, 4, &base, none);
    ASSERT_EQ(M(i).lastStep, 0);
    EXPECT_EQ(M(i).steps[0].type, c.type);
    ExpectMatrix(M(i).matrix, Composed(i), "mirror");
    const ModelPoint p = Apply(Composed(i), {0, 0, 0});
    EXPECT_NEAR(p.x, c.image.x, 1e-9);
    EXPECT_NEAR(p.y, c.image.y, 1e-9);
    EXPECT_NEAR(p.z, c.image.z, 1e-9);
  }

  // A turn about X and Y becomes two steps in the order it applies them.
  Clear();
  const std::int16_t i = NewMacro("Tilt");
  Rotate({1, 2, 3}, 0.3, 0.5, 0);
  Rotate({0, 0, 0}, 0, 0.7, 0);
  ASSERT_EQ(M(i).lastStep, 2);
  EXPECT_EQ(M(i).steps[0].type, kStepRotateX);
  EXPECT_EQ(M(i).steps[1].type, kStepRotateY);
  EXPECT_EQ(M(i).steps[2].type, kStepRotateY);
  ExpectMatrix(M(i).matrix, Composed(i), "X and Y");
  // The second turn's centre has z 0, so a later transformation overwriting the origin would show
  // here.
  EXPECT_NEAR(M(i).origin.z, 3, 0) << "the first transformation's base is the origin";
}

TEST_F(Macros, RecordingIntoItselfThroughItsSlotCopiesEachStepOnce) {
  const std::int16_t i = NewMacro("Self");
  gMacroIconTable[1] = i;
  Move(1, 0, 0);
  Rotate({0, 0, 0}, 0, 0, 0.25);
  Move(0, 2, 0);
  // The argument is the slot's index plus 6, so 7 is the slot holding this very macro. Its three
  // steps become six; copying has to stop at the steps present at the start, or it would chase its
  // own additions.
  AppendMacroSlotSteps(7);
  ASSERT_EQ(M(i).lastStep, 5);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(M(i).steps[k + 3].type, M(i).steps[k].type) << k;
  AppendMacroSlotSteps(6);  // slot 1 is empty
  EXPECT_EQ(M(i).lastStep, 5);
}

TEST_F(Macros, UnitChangesScaleEveryLengthAndKeepTheReplayBase) {
  const std::int16_t a = NewMacro("A");
  Rotate({5, 0, 0}, 0, 0, kPi / 2);
  Move(10, 0, 0, {5, 0, 0});
  const std::int16_t b = NewMacro("B");
  gMirrorPlane = 0, gMirrorDistance = 3, gMirrorAngle = 0.5;
  const ModelPoint p{2, 4, 0};
  Matrix4 unused;
  // Only the steps of this macro are checked, so any matrix will do.
  SetIdentityMatrix(&unused);
  const double none[3] = {0, 0, 0};
  RecordMacroTransformation(&unused, &p, 4, &p, none);
  const std::int16_t old = NewMacro("Old");
  M(old).style = 0;
  SetMatrixScale(&M(old).matrix, 2, 2, 2);
  const Matrix4 oldMatrix = M(old).matrix;

  RescaleMacros(&gMacroTable, 1);
  EXPECT_EQ(gMacroTable.unitSystem, 1);
  constexpr double k = 2.54000508;
  EXPECT_NEAR(M(a).steps[0].point.x, 5 * k, 1e-12);
  EXPECT_NEAR(M(a).steps[0].values[2], kPi / 2, 0) << "angles stay";
  EXPECT_NEAR(M(a).steps[1].point.x, 10 * k, 1e-12);
  // If the origin stayed at 5 while the turn's centre went to 12.7, the replay below would turn
  // about a point off the base.
  EXPECT_NEAR(M(a).origin.x, 5 * k, 1e-12);
  EXPECT_NEAR(M(b).steps[0].point.y, 4 * k, 1e-12);
  EXPECT_NEAR(M(b).steps[0].values[0], 3 * k, 1e-12);
  EXPECT_NEAR(M(b).steps[0].values[1], 0.5, 0);
  ExpectMatrix(M(old).matrix, oldMatrix, "an old-style macro is never rescaled");
  // Replayed anywhere, the turn still turns about the base: the base goes 10 units (in
  // centimetres now) along x and nowhere else.
  gMacroIconTable[2] = a;
  ASSERT_EQ(SelectMacroSlot(2, 2), 1);
  Matrix4 t;
  const ModelPoint base{100, 50, 0};
  ASSERT_EQ(AppliedMacroTransform(&base, &t), 1);
  const ModelPoint moved = Apply(t, base);
  EXPECT_NEAR(moved.x, 100 + 10 * k, 1e-9);
  EXPECT_NEAR(moved.y, 50, 1e-9);

  RescaleMacros(&gMacroTable, 1);
  EXPECT_NEAR(M(a).steps[1].point.x, 10 * k, 1e-12) << "already metric";
  RescaleMacros(&gMacroTable, 0);
  // The two factors are not exact inverses: 10 comes back short by about 4e-11, more than the
  // tolerance, so the product is expected instead of 10.
  EXPECT_NEAR(M(a).steps[1].point.x, 10 * k * 0.3937, 1e-12);
  EXPECT_EQ(gMacroTable.unitSystem, 0);
}

TEST_F(Macros, SortingAndDeletingCarryTheSlotsTheCurrentRecordingAndPlaceMacros) {
  for (const char* name : {"delta", "Beta", "alpha", "Gamma"}) NewMacro(name);
  gMacroIconTable[0] = 0, gMacroIconTable[1] = 2, gMacroIconTable[2] = 3;
  gMacroTable.current = 1, gRecordingMacro = 3, gAppliedMacro = 0, gPlaceMacroIndex = 2, gPlaceApplyMacro = 1;
  SortMacrosByName();
  // The order ignores case; by character codes Beta and Gamma would come first. Old indexes 0, 1,
  // 2, 3 become 2, 1, 0, 3, and every reference below follows that mapping.
  const char* order[] = {"alpha", "Beta", "delta", "Gamma"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(M(static_cast<std::int16_t>(i)).name, order[i]);
  EXPECT_EQ(gMacroIconTable[0], 2) << "delta";
  EXPECT_EQ(gMacroIconTable[1], 0) << "alpha";
  EXPECT_EQ(gMacroIconTable[2], 3) << "Gamma";
  EXPECT_EQ(gMacroTable.current, 1) << "Beta";
  EXPECT_EQ(gRecordingMacro, 3);
  EXPECT_EQ(gAppliedMacro, 2);
  EXPECT_EQ(gPlaceMacroIndex, 0);

  // Delete alpha (the place tool's): its slot empties, the rest move down.
  gMacroTable.current = 0;
  DeleteMacro(0);
  EXPECT_EQ(gMacroTable.last, 2);
  EXPECT_STREQ(M(0).name, "Beta");
  EXPECT_EQ(gMacroIconTable[0], 1);
  EXPECT_EQ(gMacroIconTable[1], -1);
  EXPECT_EQ(gMacroIconTable[2], 2);
  EXPECT_EQ(gPlaceMacroIndex, -1);
  EXPECT_EQ(gPlaceApplyMacro, 0);
  EXPECT_EQ(gMacroTable.current, 0) << "index 0 stays 0";
  // Gamma, moved down to 2, is both the last macro and the one being recorded, so this deletion
  // tests both references.
  gMacroTable.current = 2;
  DeleteMacro(2);
  EXPECT_EQ(gMacroTable.current, 1) << "the one before";
  EXPECT_EQ(gRecordingMacro, -1);
  DeleteMacro(1);
  DeleteMacro(0);
  EXPECT_EQ(gMacroTable.current, -1) << "the only one";
  // No expectation follows: with gRecordingMacro at -1 the call only has to return, despite the
  // null point.
  RecordMacroStep(0, nullptr, std::array<double, 3>{1, 2, 3}.data());  // nothing to record into
}

TEST_F(Macros, TheExtensionsFileKeepsTheTableTheSlotsAndTheUnitSystem) {
  const std::int16_t a = NewMacro("Lift");
  Move(0, 0, 5);
  Rotate({1, 1, 0}, 0, 0.2, 0);
  NewMacro("Drop");
  Move(0, 0, -5);
  gMacroIconTable[0] = 1, gMacroIconTable[2] = a;
  // Makes the unit system differ from the 0 that Clear sets, so the 1 found after reading must
  // come from the file.
  RescaleMacros(&gMacroTable, 1);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(WriteExtensionsFileStream(f), 0);
  MacroTable before{};
  // Clear frees the table, so the comparison needs a copy with storage of its own, released at the
  // end of the test.
  ASSERT_EQ(CopyMacroTable(&gMacroTable, &before), 0);
  const std::int16_t slots[3] = {gMacroIconTable[0], gMacroIconTable[1], gMacroIconTable[2]};
  Clear();
  std::rewind(f);
  ReadExtensionsFileStream(f, -1);
  std::fclose(f);
  // Stops the test on a mismatch, since the loop uses this count to index both tables.
  ASSERT_EQ(gMacroTable.last, before.last);
  EXPECT_EQ(gMacroTable.unitSystem, 1);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(gMacroIconTable[s], slots[s]);
  for (std::int16_t i = 0; i <= before.last; ++i) {
    const TransformationMacro &x = before.macros[i], &y = M(i);
    EXPECT_STREQ(x.name, y.name);
    // Compares bytes, not values within a tolerance: the file must give back each double exactly.
    EXPECT_EQ(std::memcmp(&x.matrix, &y.matrix, sizeof x.matrix), 0);
    EXPECT_EQ(std::memcmp(&x.origin, &y.origin, sizeof x.origin), 0);
    ASSERT_EQ(x.lastStep, y.lastStep);
    for (std::int16_t k = 0; k <= x.lastStep; ++k) {
      EXPECT_EQ(x.steps[k].type, y.steps[k].type);
      EXPECT_EQ(std::memcmp(&x.steps[k].point, &y.steps[k].point, sizeof(ModelPoint)), 0);
      EXPECT_EQ(std::memcmp(x.steps[k].values, y.steps[k].values, sizeof x.steps[k].values), 0);
    }
  }
  FreeMacroTable(&before);
}

}  // namespace
