// Pick Options, Object Directions, Delete Options and Point Type: the choices land in
// their settings on OK only, and the column headings of Delete Options set every row.
#include "tests/options/options_fixture.h"
#include "tools/edit/curveeditor.h"
#include "tools/edit/topodelete.h"
#include "tools/options/snappickdialogs.h"
#include "input/picking.h"
#include "model/snapsettings.h"
#include "shell/menucommands.h"

namespace optionstest {
namespace {

using SnapPick = OptionsTest;

TEST_F(SnapPick, DeleteHeadingsSetAllThreeRows) {
  gDeleteModes[0] = gDeleteModes[1] = gDeleteModes[2] = 0;
  bool facesTopology = false;
  EXPECT_EQ(Run(5067, {Click(5067, 9), Do(5067, [&](win32::HWND d) { facesTopology = Checked(d, 16); }), Ok(5067)}), 1);
  EXPECT_TRUE(facesTopology);
  for (std::uint8_t m : gDeleteModes) EXPECT_EQ(m, 1);
  // A row of its own, then the Geometry heading; Cancel keeps the old modes.
  Run(5067, {Click(5067, 13), Click(5067, 8), Cancel(5067)});
  for (std::uint8_t m : gDeleteModes) EXPECT_EQ(m, 1);
  Run(5067, {Click(5067, 13), Ok(5067)});
  EXPECT_EQ(gDeleteModes[1], 0);
  EXPECT_EQ(gDeleteModes[0], 1);
  gDeleteModes[0] = gDeleteModes[1] = gDeleteModes[2] = 0;
}

TEST_F(SnapPick, ChoicesLandOnOkOnly) {
  struct Case {
    std::int32_t dialog;
    int item;
    std::function<int()> value;
    int before, after;
  };
  gPointTypeChoice = 1;
  const std::uint8_t directions = gObjectDirectionsMode;
  gObjectDirectionsMode = 1;
  const Case cases[] = {
      {5057, 7, [] { return int{gPointTypeChoice}; }, 1, 3},
      {5061, 6, [] { return int{gObjectDirectionsMode}; }, 1, 2},
      {5052, 6, [] { return int{gPickFaceMethod}; }, 0, 1},
      {5052, 10, [] { return int{gAreaPickLasso}; }, 0, 1},
      {5052, 7, [] { return int{gBeepWhenDeselecting}; }, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog * 100 + c.item);
    EXPECT_EQ(Run(c.dialog, {Click(c.dialog, c.item), Cancel(c.dialog)}), 0);
    EXPECT_EQ(c.value(), c.before);
    EXPECT_EQ(Run(c.dialog, {Click(c.dialog, c.item), Ok(c.dialog)}), 1);
    EXPECT_EQ(c.value(), c.after);
  }
  gObjectDirectionsMode = directions;
  gPointTypeChoice = 0, gPickFaceMethod = 0, gAreaPickLasso = 0, gBeepWhenDeselecting = 1;
}

constexpr std::int32_t kSnapAll = 2945;

TEST_F(SnapPick, SnapOptionsAllWindowsLockAndMatch) {
  WindowRecord& w = window();
  ASSERT_TRUE(w.project.projectFlags);
  // One window: All Windows is inactive.
  bool allActive = true;
  Run(kSnapAll, {Do(kSnapAll, [&](win32::HWND d) { allActive = Enabled(d, 38); }), Cancel(kSnapAll)});
  EXPECT_FALSE(allActive);

  DoMenuCommand(kWindowsMenu, 1);  // New Model Window
  ASSERT_EQ(gCurrentWindow, 3);
  WindowRecord& second = gWindowRecords[3];
  WindowRecord& first = gWindowRecords[2];
  const std::int32_t flags = *second.project.projectFlags;
  SnapFlags(second) = static_cast<std::int16_t>(SnapFlags(second) & ~(kXYZSnapLock | kMatchGridModule));

  // Cancel after turning the lock and All Windows over leaves both as they were.
  Run(kSnapAll, {Do(kSnapAll, [&](win32::HWND d) { allActive = Enabled(d, 38); }), Click(kSnapAll, 11),
                 Click(kSnapAll, 38), Cancel(kSnapAll)});
  EXPECT_TRUE(allActive);
  EXPECT_FALSE(SnapFlags(second) & kXYZSnapLock);
  EXPECT_EQ(*second.project.projectFlags, flags);

  // OK with All Windows: every group reaches the other window.
  *second.project.projectFlags |= kAllProjectWindows;
  Run(kSnapAll, Steps({Fill(kSnapAll, 6, "12"), {Click(kSnapAll, 11), Click(kSnapAll, 16), Click(kSnapAll, 33)},
                       Fill(kSnapAll, 30, "9"), Fill(kSnapAll, 17, "7"), Fill(kSnapAll, 22, "30"),
                       {Ok(kSnapAll)}}));
  EXPECT_TRUE(messages_.empty()) << messages_[0];
  for (WindowRecord* r : {&second, &first}) {
    for (double v : r->snapModule) EXPECT_EQ(v, 12);
    EXPECT_TRUE(SnapFlags(*r) & kXYZSnapLock);
    EXPECT_EQ(RadialSnapDivisions(*r), 9);
    EXPECT_EQ(RadialSnapMode(*r) & 1, 1);
    EXPECT_EQ(ObjectSnapTolerance(*r), 7);
    EXPECT_NEAR(AngleSnapAngle(*r), 3.141592653589793 / 6, 1e-9);
  }
  EXPECT_EQ(ExtendedIntersections(first), ExtendedIntersections(second));

  // Match Grid Module: the fields show module / divisions and typing has no effect.
  for (int i = 0; i < 3; ++i) second.gridModule[i] = 12, second.gridDivisions[i] = 4;
  Run(kSnapAll, Steps({{Click(kSnapAll, 12)}, Fill(kSnapAll, 5, "7"), {Click(kSnapAll, 17), Ok(kSnapAll)}}));
  for (double v : second.snapModule) EXPECT_EQ(v, 3);
  EXPECT_EQ(first.snapModule[0], 3);
  // A tolerance of 0 is refused and the dialog stays open.
  Run(kSnapAll, Steps({Fill(kSnapAll, 17, "0"), {Ok(kSnapAll)}, Fill(kSnapAll, 17, "5"), {Ok(kSnapAll)}}));
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(ObjectSnapTolerance(second), 5);
}

TEST_F(SnapPick, TrimSplitStitchRoundFollowsTheMode) {
  gTrimSplitStitchMode = 4;
  gStitchRoundOption = 1;
  const double distance = gStitchRoundDistance;
  const std::int16_t points = gStitchRoundPoints;
  bool gridChecked = false, roundActive = true, distanceEditable = true, roundOn = false;
  auto look = [&](win32::HWND d) {
    roundActive = Enabled(d, 27);
    roundOn = Checked(d, 27);
    distanceEditable = IsFieldEditable(d, 25);
  };
  // Split Both Objects: no stitching, Round inactive.
  Run(5060, {Do(5060, [&](win32::HWND d) { gridChecked = Checked(d, 11); look(d); }), Click(5060, 6),
             Do(5060, [&](win32::HWND d) {
               EXPECT_FALSE(Checked(d, 11)) << "the cell shows only under Trim/Split";
               look(d);
             }),
             Click(5060, 5), Do(5060, look), Cancel(5060)});
  EXPECT_TRUE(gridChecked);
  EXPECT_FALSE(roundActive);
  EXPECT_FALSE(distanceEditable);
  EXPECT_EQ(gTrimSplitStitchMode, 4) << "the tool mode is written at OK only";

  // Stitch brings Round back with its value; Derive Line greys it.
  Run(5060, {Click(5060, 6), Do(5060, [&](win32::HWND d) {
               look(d);
               EXPECT_TRUE(roundActive && roundOn && distanceEditable);
               EXPECT_TRUE(Focused(d, 25));
             }),
             Click(5060, 5), Do(5060, look), Ok(5060)});
  EXPECT_FALSE(roundActive);
  EXPECT_TRUE(roundOn);
  EXPECT_EQ(gTrimSplitStitchMode, 9);

  // An odd point count is refused at OK and the mode stays; an even one is taken.
  Run(5060, Steps({{Click(5060, 9)}, Fill(5060, 26, "7"), {Ok(5060)},
                   {Do(5060, [&](win32::HWND) { EXPECT_EQ(gTrimSplitStitchMode, 9); })}, Fill(5060, 26, "6"),
                   {Ok(5060)}}));
  EXPECT_EQ(messages_.size(), 1u);
  EXPECT_EQ(gTrimSplitStitchMode, 2);
  EXPECT_EQ(gStitchRoundPoints, 6);
  // A grid cell sets Trim/Split again; Cancel restores the values.
  Run(5060, Steps({{Click(5060, 15)}, Fill(5060, 25, "5"), {Click(5060, 27), Cancel(5060)}}));
  EXPECT_EQ(gStitchRoundOption, 1);
  EXPECT_EQ(gStitchRoundPoints, 6);
  EXPECT_EQ(gStitchRoundDistance, distance);
  gStitchRoundPoints = points;
  gStitchRoundOption = 0;
  gTrimSplitStitchMode = 0;
}

TEST_F(SnapPick, MoveMeshDisturbanceAndSides) {
  const std::uint8_t disturbance = gMoveMeshDisturbance;
  gMoveMeshDisturbance = 3;
  bool movedActive = true, movedChecked = false, frontFaces = false;
  Run(5055, Steps({{Do(5055, [&](win32::HWND d) { frontFaces = Checked(d, 31); }), Click(5055, 20),
                    Do(5055, [&](win32::HWND d) {
                      movedActive = Enabled(d, 25);
                      movedChecked = Checked(d, 25);
                    })},
                   Fill(5055, 16, "2"), {Click(5055, 22)}, Fill(5055, 16, "5"),
                   {Click(5055, 12), Click(5055, 31), Ok(5055)}}));
  EXPECT_FALSE(movedActive);
  EXPECT_TRUE(movedChecked) << "the value is kept";
  EXPECT_TRUE(frontFaces);
  EXPECT_EQ(messages_.size(), 1u) << "3 sides at least";
  EXPECT_EQ(gMoveMeshDisturbance, 2);
  EXPECT_EQ(gMoveMeshSides, 5);
  EXPECT_EQ(gMoveMeshShape, 1);
  EXPECT_EQ(gMoveMeshAllFaces, 1);
  // Cancel puts every setting back.
  Run(5055, Steps({Fill(5055, 23, "-20"), {Click(5055, 13), Click(5055, 29), Cancel(5055)}}));
  EXPECT_EQ(gMoveMeshShape, 1);
  EXPECT_EQ(gMoveMeshInterface, 0);
  EXPECT_EQ(gMoveMeshDisturbMax, 6);
  gMoveMeshDisturbance = disturbance, gMoveMeshSides = 8, gMoveMeshShape = 0, gMoveMeshAllFaces = 0;
}

// The black pixels of a user item on the screen.
int SnapPickInkIn(win32::HWND d, int item) {
  win32::RECT r{};
  win32::GetWindowRect(win32::GetDlgItem(d, item), &r);
  int ink = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) ink += (host::headless::Pixel(x, y) & 0xFFFFFF) == 0;
  return ink;
}

TEST_F(SnapPick, PickAndPointTypeIconsAreDrawn) {
  int pick = 0, corner = 0, curve = 0;
  Run(5052, {Do(5052, [&](win32::HWND d) { pick = SnapPickInkIn(d, 11); }), Cancel(5052)});
  Run(5057, {Do(5057, [&](win32::HWND d) { corner = SnapPickInkIn(d, 8), curve = SnapPickInkIn(d, 11); }),
             Cancel(5057)});
  EXPECT_GT(pick, 40);
  EXPECT_GT(corner, 8);
  EXPECT_GT(curve, 8);
}

}  // namespace
}  // namespace optionstest
