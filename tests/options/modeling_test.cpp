// The modeling, section and reflection option dialogs: the mesh axes and lock, the
// triangulation choices, the status of objects, the section fields each choice opens,
// the contour increment's bound, and the reflection switches.
#include "shell/viewcommands.h"
#include "tests/options/options_fixture.h"

namespace optionstest {
namespace {

using Modeling = OptionsTest;

constexpr std::int32_t kMesh = 5010;
constexpr std::int32_t kTriangulation = 5029;
constexpr std::int32_t kStatus = 5051;
constexpr std::int32_t kSection = 5009;
constexpr std::int32_t kReflection = 5077;

// What the mesh settings hold when the program is loaded, before any test or file changes them.
const std::uint8_t kMeshLockAtLoad = gMeshXYZLock;
const std::uint8_t kMeshTriangulateAtLoad = gMeshTriangulate;

TEST_F(Modeling, MeshOptionsOpenWithTheLockOnAndTriangulateOff) {
  gMeshXYZLock = kMeshLockAtLoad;
  gMeshTriangulate = kMeshTriangulateAtLoad;
  bool lock = false, triangulate = true;
  RunWith([] { DoModelingOptionsMenu(14); },
          {Do(kMesh, [&](win32::HWND d) { lock = Checked(d, 11), triangulate = Checked(d, 16); }), Ok(kMesh)});
  EXPECT_TRUE(lock);
  EXPECT_FALSE(triangulate);
}

TEST_F(Modeling, MeshAxesShowAllDirectionsAndTheLockMakesTheIncrementsEqual) {
  gMeshAxes[1] = 0;
  bool allBefore = true, allAfter = false, yAfter = false;
  Run(kMesh, {Do(kMesh, [&](win32::HWND d) { allBefore = Checked(d, 10); }), Click(kMesh, 10),
              Do(kMesh, [&](win32::HWND d) { allAfter = Checked(d, 10), yAfter = Checked(d, 5); }),
              Click(kMesh, 10), Ok(kMesh)});
  EXPECT_FALSE(allBefore);
  EXPECT_TRUE(allAfter);
  EXPECT_TRUE(yAfter);
  EXPECT_EQ(gMeshAxes[1], 1);

  // With the lock on, 50 typed into Z reaches all three when another field is entered.
  gMeshXYZLock = 1;
  std::string x;
  Run(kMesh, Steps({Fill(kMesh, 9, "50"), {Click(kMesh, 22)},
                    {Do(kMesh, [&](win32::HWND d) { x = Text(d, 7); }), Ok(kMesh)}}));
  for (double v : gMeshDimensions) EXPECT_EQ(v, 50);
  EXPECT_EQ(x, "4'-2\"");

  // Turning the lock on copies the focused increment; a refused increment keeps the dialog.
  ResetOptionSettings();
  gMeshXYZLock = 0;
  Run(kMesh, Steps({Fill(kMesh, 8, "30"), {Click(kMesh, 11)}, Fill(kMesh, 7, "0"), {Ok(kMesh), Cancel(kMesh)}}));
  EXPECT_EQ(messages_, std::vector<std::string>{"Invalid Value. Mesh Dimensions Must Be Greater Than 0'-0\"."});
  EXPECT_EQ(gMeshXYZLock, 0) << "cancelled";
  for (double v : gMeshDimensions) EXPECT_EQ(v, 96);
}

TEST_F(Modeling, TriangulatingAllFacesGreysStrictPlanarityAndKeepsIt) {
  gTriangulateStrictPlanarity = 1;
  bool strictActive = true;
  Run(kTriangulation, {Click(kTriangulation, 5),
                       Do(kTriangulation, [&](win32::HWND d) { strictActive = Enabled(d, 10); }),
                       Click(kTriangulation, 9), Do(kTriangulation, [](win32::HWND) { Snapshot("options_5029_method"); }),
                       Ok(kTriangulation)});
  EXPECT_FALSE(strictActive);
  EXPECT_EQ(gTriangulateAllFaces, 1);
  EXPECT_EQ(gTriangulateStrictPlanarity, 1);
  EXPECT_EQ(gTriangulationMethod, 2);
}

TEST_F(Modeling, StatusOfObjectsChangesOnlyOnOk) {
  Run(kStatus, {Click(kStatus, 10), Click(kStatus, 5), Cancel(kStatus)});
  EXPECT_EQ(gOperandStatusOption, 1);
  EXPECT_EQ(gNewObjectStatusOption, 1);
  Run(kStatus, {Click(kStatus, 10), Click(kStatus, 5), Ok(kStatus)});
  EXPECT_EQ(gOperandStatusOption, 2);
  EXPECT_EQ(gNewObjectStatusOption, 0);
  // The operands-only dialog, from Separate Options.
  Run(5116, {Click(5116, 8), Click(5071, 5), Ok(5071), Cancel(5116)});
  EXPECT_EQ(gOperandStatusOption, 0) << "the inner dialog's OK stands";
}

TEST_F(Modeling, SectionChoicesOpenTheirFieldsAndTheIncrementStopsAtTheAccuracy) {
  // 2D: every field read-only, no focus, and OK checks nothing.
  gSectionType = 2;
  std::vector<bool> editable;
  bool anyFocused = true;
  Run(kSection, Steps({Fill(kSection, 17, "abc"), {Click(kSection, 4)},
                       {Do(kSection,
                           [&](win32::HWND d) {
                             for (int f : {17, 19, 21, 23, 25, 27}) editable.push_back(Enabled(d, f));
                             anyFocused = win32::GetParent(win32::GetFocus()) == d &&
                                          win32::GetFocus() != win32::GetDlgItem(d, ok);
                           }),
                        Ok(kSection)}}));
  EXPECT_EQ(editable, std::vector<bool>(6, false));
  EXPECT_FALSE(anyFocused);
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(gSectionType, 0);
  EXPECT_EQ(gSectionLengths[0], 24);

  // The increment may equal the working accuracy (1/16"), never less.
  struct Case {
    const char* typed;
    double stored;
  };
  for (const Case& c : {Case{"0.0625", 0.0625}, Case{"0.03125", 24}}) {
    SCOPED_TRACE(c.typed);
    ResetOptionSettings();
    gSectionType = 2;
    std::vector<Step> steps = Steps({Fill(kSection, 17, c.typed), {Ok(kSection)}});
    if (c.stored == 24) steps.push_back(Cancel(kSection));
    Run(kSection, steps);
    EXPECT_EQ(gSectionLengths[0], c.stored);
    EXPECT_EQ(messages_.size(), c.stored == 24 ? 1u : 0u);
    if (!messages_.empty()) {
      EXPECT_EQ(messages_[0].rfind("Invalid Value. Contour Increment Must Be Greater Than ", 0), 0u) << messages_[0];
    }
  }

  // Use # Of Increments: the count takes the focus, the increment turns read-only.
  ResetOptionSettings();
  gSectionType = 2;
  bool countFocused = false, incrementEditable = true;
  Run(kSection, {Click(kSection, 9), Do(kSection, [&](win32::HWND d) {
                   countFocused = Focused(d, 23);
                   incrementEditable = Enabled(d, 17);
                 }),
                 Ok(kSection)});
  EXPECT_TRUE(countFocused);
  EXPECT_FALSE(incrementEditable);
  EXPECT_EQ(gContourSpacingMode, 1);
}

TEST_F(Modeling, DynamicReflectionGreysItsSwitchesAndKeepsThem) {
  gReflectionMode = 2;
  gReflectionRelativeToPlane = 1;
  std::vector<bool> active;
  Run(kReflection, {Click(kReflection, 4),
                    Do(kReflection, [&](win32::HWND d) { active = {Enabled(d, 8), Enabled(d, 9)}; }), Ok(kReflection)});
  EXPECT_EQ(active, (std::vector<bool>{false, false}));
  EXPECT_EQ(gReflectionMode, 0);
  EXPECT_EQ(gReflectionAdjustDirections, 1);
  EXPECT_EQ(gReflectionRelativeToPlane, 1);
}

}  // namespace
}  // namespace optionstest
