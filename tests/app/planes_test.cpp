// Tool prompts, named planes, the Reference Planes palette and dialog, and the plane
// tools 311, 318 and 326, in the program started headless on Untitled-1.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/listpalettes.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/objects.h"
#include "shell/docwindows.h"
#include "ui/prompts.h"
#include "shell/tooldispatch.h"
#include "input/toolinput.h"
#include "shell/viewtools.h"
#include "shell/windowstrip.h"
#include "tests/app/shell_fixture.h"
#include "tests/input/window_objects.h"
#include "toolbox/dialogs.h"
#include "toolbox/textedit.h"
#include "tools/options/toolstate.h"
#include "tools/views/planetools.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"
#include "ui/toolprompts.h"
#include "views/arbitraryplane.h"
#include "views/grids.h"
#include "views/namedplanes.h"
#include "views/planes.h"
#include "views/planespalette.h"
#include "views/projectpoints.h"
#include "views/viewstate.h"
#include "views/zoomsettings.h"

namespace apptest {
namespace {

constexpr std::int16_t kSlot = 2;

// What a plane tool's drag showed: the screen changed around two points; the readout.
struct PlaneDragSeen {
  bool xDrawn = false, yDrawn = false;
  std::string readout;
};

class Planes : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_EQ(gCurrentWindow, kSlot);
    SetPort(W().window);
    // Zoomed in to a hundredth of a unit per pixel around the origin.
    for (double& v : W().viewRect) v /= 100;
    UpdateViewScale(&W());
    BuildViewMatrices(&W());
    RecordedErrors().clear();
    ScriptedInputs().clear();
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    ScriptedInputs().clear();
    gViewKeyTool = -1;
    gDeformMode = 0;
    gDeformKind = 0;
    gWindowZoomByCorners = 0;
    gPromptCoordinateFormat = 1;
    ShellTest::TearDown();
  }

  static WindowRecord& W() { return gWindowRecords[kSlot]; }
  static PickList* Picks() { return W().pickList; }
  static ViewListHeader* Named() { return W().namedPlanes; }

  static void Pick(std::int16_t kind, std::int32_t object, std::int32_t sub, Point click = {0, 0}) {
    std::int16_t index = -1;
    ASSERT_EQ(AddToPickList(kSlot, Picks(), click.h, click.v, 0, 0, kind, object, sub, &index), 1);
  }

  // One closed outline (a face) or, with open, a chain of segments ending in an end record.
  static std::int32_t Shape(const std::vector<ModelPoint>& points, bool open = false) {
    EXPECT_EQ(GrowObjectArray(kSlot, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    const auto n = static_cast<std::int32_t>(points.size());
    EXPECT_EQ(ReserveNewObjectArrays(kSlot, index, 1, 1, n, n), 0);
    ObjectRecord& o = W().project.objects[index];
    for (std::int32_t i = 0; i < n; ++i) o.points[i] = points[static_cast<std::size_t>(i)];
    o.lastPoint = n - 1;
    o.faces[0] = {0, 0, 0};
    o.outlines[0] = {0, 0, 0, 0, 0};
    for (std::int32_t i = 0; i < n; ++i) {
      const std::int32_t next = open ? (i + 1 < n ? i + 1 : -1) : (i + 1) % n;
      const std::int32_t previous = open ? i - 1 : (i + n - 1) % n;
      o.segments[i] = {i, 0, -1, previous, next, 0};
    }
    o.lastSegment = n - 1;
    o.lastOutline = 0;
    o.lastFace = 0;
    return index;
  }

  static Point Pixel(ModelPoint world) {
    Point p{};
    WorldToWindowPoint(kSlot, &world, &p);
    return p;
  }
  static Point Global(Point local) {
    SetPort(W().window);
    LocalToGlobal(&local);
    return local;
  }
  static win32::POINT Screen(WindowPtr port, Point local) { return apptest::ScreenPoint(port, local); }
  // The 5 x 5 screen pixels around a world point.
  static std::vector<std::uint32_t> Around(ModelPoint p) {
    const win32::POINT c = Screen(W().window, Pixel(p));
    std::vector<std::uint32_t> v;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) v.push_back(host::headless::Pixel(c.x + dx, c.y + dy));
    return v;
  }

  static std::vector<std::string> Lines() {
    Handle h = nullptr;
    TEGetText(PromptTranscript(), &h);
    std::string text = h ? std::string(*h) : std::string();
    TEReleaseText(&h);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find("\r\n", at);
      lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? text.size() : end + 2;
    }
    return lines;
  }
  static std::string LastLine() { return Lines().empty() ? std::string() : Lines().back(); }

  // The arbitrary plane's normal (equation 0) and its constant.
  static ModelPoint Normal() {
    const double* e = W().planes[3].equations[0];
    return ModelPoint{e[0], e[1], e[2]};
  }
  static double Constant() { return W().planes[3].equations[0][3]; }
  static ModelPoint Origin() { return W().planes[3].axes[0].worldStart; }

  static std::string Name(std::int16_t i) { return NamedPlaneAt(Named(), i)->name; }

  static PlaneDragSeen DragPlaneToolInTopView(std::int16_t tool, ModelPoint from, ModelPoint to, ModelPoint onX,
                                              ModelPoint onY);
};

void ExpectPoint(const ModelPoint& a, const ModelPoint& b, const char* what) {
  EXPECT_NEAR(a.x, b.x, 1e-9) << what;
  EXPECT_NEAR(a.y, b.y, 1e-9) << what;
  EXPECT_NEAR(a.z, b.z, 1e-9) << what;
}

// ---- Prompts ----------------------------------------------------------------------------

TEST_F(Planes, EveryStepShowsItsPromptWithItsInputKindAndReadout) {
  struct Case {
    const char* what;
    std::function<void()> set;
    std::int32_t step;  // 0: the tool's first prompt
    const char* text;
    std::uint8_t kind;
    std::uint8_t readout;
  };
  gPromptTrackingDefault = 1;
  const Case cases[] = {
      {"Boolean Union, two objects", [] { Pick(4, 0, 1); Pick(4, 1, 1); SelectTool(222); }, 0,
       "Click To Union Picked Objects", 0, 1},
      {"Boolean Union, one object", [] { Pick(4, 0, 1); SelectTool(222); }, 0,
       "Select Object To Union With First Object", 0, 1},
      {"Move, absolute", [] { gPromptCoordinateFormat = 1; Pick(4, 0, 1); SelectTool(290); }, 0,
       "Move Object From (x,y,z) : ", 1, 1},
      {"Move, relative", [] { gPromptCoordinateFormat = 0; Pick(4, 0, 1); SelectTool(290); }, 0,
       "Distance To Move Object (dx,dy,dz) : ", 1, 0},
      {"Scale in a model window", [] { SelectTool(292); }, 3, "Scale Factor (x,y,z) : ", 9, 0},
      {"Bulge", [] { gDeformMode = 2; gDeformKind = 3; SelectTool(342); }, 7, "Bulge Factor :", 8, 1},
      {"zoom in from a corner", [] { gViewKeyTool = 'n'; gWindowZoomByCorners = 1; }, 1, "Pick Corner Of Zoom", 0, 1},
      {"a tool without prompts", [] { gActiveToolId = 380; }, 1, " ", 0, 1},
  };
  for (const Case& c : cases) {
    ClearPickList(kSlot, Picks(), 0);
    gViewKeyTool = -1;
    c.set();
    if (c.step) ShowToolPrompt(c.step, -1);
    EXPECT_EQ(LastLine(), c.text) << c.what;
    EXPECT_EQ(gCoordinateReadout, c.kind) << c.what;
    EXPECT_EQ(gPromptTracking, c.readout) << c.what;
    EXPECT_EQ(gPromptEntryShown, c.kind ? 1 : 0) << c.what;
  }
  // A pick that skips the first step replaces every line of the operation: line 1.
  ClearPickList(kSlot, Picks(), 0);
  Pick(4, 0, 1);
  Pick(4, 1, 1);
  SelectTool(222);
  EXPECT_EQ(gPromptStep, 3);
  EXPECT_EQ(gPromptLine, 1);
}

TEST_F(Planes, LinesAreAppendedReplacedOrLeftAloneByTheirCodes) {
  gViewKeyTool = -1;
  gPromptCoordinateFormat = 1;  // absolute: the prompts read "(x,y,z)"
  SelectTool(230);  // Rectangle: title, then "First Corner Point"
  const std::size_t title = Lines().size() - 2;
  ShowToolPrompt(2, 2);
  ShowToolPrompt(3, 3);
  ASSERT_EQ(gPromptLine, 3);
  ASSERT_EQ(Lines().size(), title + 4);
  EXPECT_EQ(Lines().back(), "Height :");

  // Step -3 counts the step on and shows nothing.
  const std::vector<std::string> before = Lines();
  ShowToolPrompt(-3, -1);
  EXPECT_EQ(gPromptStep, 4);
  EXPECT_EQ(Lines(), before);

  // Line 2 under three lines replaces lines 2 and 3.
  ShowToolPrompt(2, 2);
  ASSERT_EQ(Lines().size(), title + 3);
  EXPECT_EQ(Lines()[title + 1], "First Corner Point (x,y,z) :");
  EXPECT_EQ(Lines().back(), "Second Corner Point (x,y,z) :");
  EXPECT_EQ(gPromptLine, 2);

  // A line code below 1 counts as 1: the title stays.
  ShowToolPrompt(1, -5);
  ASSERT_EQ(Lines().size(), title + 2);
  EXPECT_EQ(Lines()[title], before[title]);

  // The same step again after a change of format: <c> again, on the same line.
  gPromptCoordinateFormat = 4;  // polar
  ShowToolPrompt(-2, -2);
  ASSERT_EQ(Lines().size(), title + 2);
  EXPECT_EQ(Lines().back(), "First Corner Point (dist,ang,z) :");
  gPromptCoordinateFormat = 0;
}

// ---- Named planes -----------------------------------------------------------------------

TEST_F(Planes, ANamedPlaneComesBackIntoItsSourcePlane) {
  // Saved from YZ, activated while ZX takes input along its normal (code 6).
  W().activePlane = 1;
  ASSERT_EQ(WriteNamedPlane(kSlot, -1, 1, "side"), 1);
  W().activePlane = 6;
  ActivateNamedPlane(kSlot, 0);
  EXPECT_EQ(W().activePlane, 5);
  const ToolEntry* yz = FindPaletteEntry(gWindowStripPaletteIndex, 71);
  ASSERT_NE(yz, nullptr);
  EXPECT_LT(yz->state, 0) << "the YZ button is pressed";
  EXPECT_EQ(W().arbitraryPlaneFlag, 1);
  EXPECT_EQ(W().standardView, -1);

  // With the plane-change lock the code stays, the plane's axes still come back.
  W().activePlane = 2;
  W().planes[1].axes[0].worldEnd = ModelPoint{5, 5, 5};
  W().planeLock = 1;
  ActivateNamedPlane(kSlot, 0);
  W().planeLock = 0;
  EXPECT_EQ(W().activePlane, 2);
  EXPECT_EQ(W().planes[1].axes[0].worldEnd.y, 1e11);

  // Saving at code 7 records the arbitrary plane; a long name keeps 47 characters.
  W().activePlane = 7;
  const std::string sixty(60, 'n');
  ASSERT_EQ(WriteNamedPlane(kSlot, -1, static_cast<std::int16_t>(W().activePlane & 3), sixty.c_str()), 1);
  EXPECT_EQ(NamedPlaneAt(Named(), 1)->sourcePlane, 3);
  EXPECT_EQ(Name(1), std::string(47, 'n'));
  EXPECT_EQ(Named()->currentItem, 1);
  EXPECT_EQ(Named()->word, 3) << "the default-name counter counts each new plane";
  W().activePlane = 0;
}

TEST_F(Planes, AStandardViewKeepsTheArbitraryPlaneAndAFreeViewGivesItBack) {
  const ModelPoint x{3, 0, 1}, origin{0, 0, 1}, third{0, 3, 1};
  DefineArbitraryPlane(kSlot, &x, &origin, &third);
  W().arbitraryPlaneFlag = 1;
  W().activePlane = 7;
  W().standardView = -1;
  EXPECT_EQ(RestorePlaneAfterStandardView(kSlot), -1) << "nothing kept";
  SavePlaneBeforeStandardView(kSlot);
  EXPECT_EQ(W().planeWord, 3);
  // The standard view changes the planes; the free view gives the arbitrary one back.
  W().standardView = 0;
  W().activePlane = 0;
  const ModelPoint elsewhere{9, 9, 9};
  DefineArbitraryPlane(kSlot, &elsewhere, &origin, &third);
  EXPECT_EQ(RestorePlaneAfterStandardView(kSlot), 3);
  EXPECT_EQ(W().activePlane, 3);
  ExpectPoint(W().planes[3].axes[0].worldEnd, x, "the kept plane's x axis");
  EXPECT_EQ(W().planeWord, -1);
  EXPECT_EQ(W().arbitraryPlaneFlag, 1) << "still defined after the standard view";
}

// ---- The palette and the dialog -----------------------------------------------------------

class PlanesPalette : public Planes {
 protected:
  void SetUp() override {
    Planes::SetUp();
    ShowHidePalette(kPlanesPalette, 1, 1);
    palette_ = gFloatingPalettes[kPlanesPalette].window;
    ASSERT_NE(palette_, nullptr);
    MoveWindow(palette_, 400, 300, 1);
    GetPortRect(&port_, palette_);
    Pump();
  }
  void TearDown() override {
    if (gPlaneNameField) CommitPlaneNameEdit();
    Planes::TearDown();
  }
  void Add(const char* name, std::int16_t plane) {
    W().activePlane = plane;
    ASSERT_EQ(WriteNamedPlane(kSlot, -1, plane, name), 1);
    W().activePlane = 0;
    UpdatePlanesPaletteScrollBar();
    Pump();
  }
  // The middle of a row's cell: x 5 check, 40 name.
  win32::POINT Cell(std::int32_t row, std::int32_t x) {
    return Screen(palette_, Point{port_.left + x, port_.top + 24 + 12 * row + 6});
  }
  void ClickCell(std::int32_t row, std::int32_t x) {
    host::headless::AdvanceClock(2000);
    const win32::POINT p = Cell(row, x);
    host::headless::Click(p.x, p.y);
    Pump();
  }

  WindowPtr palette_ = nullptr;
  Rect port_{};
};

TEST_F(PlanesPalette, TheCheckColumnActivatesAndANameClickOpensItsField) {
  Add("ground", 0);
  Add("wall", 1);
  ClickCell(1, 5);
  EXPECT_EQ(Named()->currentItem, 1);
  EXPECT_EQ(W().activePlane, 1) << "activated at once";
  EXPECT_EQ(gPlaneNameField, nullptr);

  ClickCell(0, 40);
  ASSERT_NE(gPlaneNameField, nullptr) << "a quick click names the plane";
  EXPECT_EQ(gPlaneEditItem, 0);
  EXPECT_EQ(TEGetSelStart(gPlaneNameField), 0);
  EXPECT_EQ(TEGetSelEnd(gPlaneNameField), 6);
  host::headless::Type("floor");
  host::headless::PressKey(win32::VK_RETURN);
  Pump();
  EXPECT_EQ(gPlaneNameField, nullptr);
  EXPECT_EQ(Name(0), "floor");

  // A new plane below the rows: a name already used adds nothing.
  ClickCell(2, 40);
  ASSERT_NE(gPlaneNameField, nullptr);
  EXPECT_EQ(gPlaneEditItem, -2);
  SetDialogScript(true);
  RecordedDialogs().clear();
  host::headless::Type("wall");
  host::headless::PressKey(win32::VK_RETURN);
  Pump();
  SetDialogScript(false);
  EXPECT_EQ(RecordedDialogs(), std::vector<std::int16_t>{2000});
  EXPECT_EQ(Named()->lastIndex, 1);

  // Sixty characters keep 47.
  ClickCell(2, 40);
  ASSERT_NE(gPlaneNameField, nullptr);
  host::headless::Type(std::string(60, 'q'));
  host::headless::PressKey(win32::VK_RETURN);
  Pump();
  ASSERT_EQ(Named()->lastIndex, 2);
  EXPECT_EQ(Name(2), std::string(47, 'q'));
  EXPECT_EQ(NamedPlaneAt(Named(), 2)->sourcePlane, 1) << "from the active plane";
}

TEST_F(PlanesPalette, ADragOfTwoPixelsMovesTheRowAndTheCheckFollowsItsPlane) {
  Add("a", 0);
  Add("b", 1);
  Add("c", 2);
  Named()->currentItem = 0;
  const win32::POINT start = Cell(0, 40);
  PostedDrag({start, {start.x, start.y + 2}, {start.x, Cell(2, 40).y}}, [] { Pump(); });
  EXPECT_EQ(gPlaneNameField, nullptr) << "a drag opens no field";
  EXPECT_EQ(Name(0), "b");
  EXPECT_EQ(Name(1), "c");
  EXPECT_EQ(Name(2), "a");
  EXPECT_EQ(Named()->currentItem, 2);
}

// Runs the dialog, calling each step once the dialog waits; the last step must end it.
class PlanesDialog : public Planes {
 protected:
  std::int32_t Run(std::vector<std::function<void(DialogPtr)>> steps) {
    std::size_t next = 0;
    host::headless::SetIdleHandler([&] {
      DialogPtr dialog = win32::GetActiveWindow();
      if (next >= steps.size() || !dialog || GetWRefCon(dialog) != kReferencePlanesDialog) return false;
      steps[next++](dialog);
      return true;
    });
    RunPaletteDialog(kPlanesPalette, 0, kReferencePlanesDialog);
    host::headless::SetIdleHandler(nullptr);
    EXPECT_EQ(next, steps.size());
    return 0;
  }
  static void ClickItem(DialogPtr dialog, std::int16_t item) {
    Rect r{};
    GetDialogItemRect(dialog, item, &r);
    const win32::POINT p = Screen(dialog, Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    host::headless::AdvanceClock(2000);
    host::headless::Click(p.x, p.y);
  }
  static void ClickRow(DialogPtr dialog, std::int32_t row, bool twice = false) {
    Rect r{};
    GetDialogItemRect(dialog, 3, &r);
    const win32::POINT p = Screen(dialog, Point{r.left + 40, r.top - 11 + 24 + 12 * row + 6});
    if (!twice) host::headless::AdvanceClock(2000);
    host::headless::Click(p.x, p.y);
    if (twice) host::headless::Click(p.x, p.y);
  }
  static void Add(const char* name, std::int16_t plane) { ASSERT_EQ(WriteNamedPlane(kSlot, -1, plane, name), 1); }
};

TEST_F(PlanesDialog, SortOrdersByLettersThenLowerCaseAndCancelPutsTheListBack) {
  EXPECT_LT(ComparePlaneNames("alpha", "Alpha"), 0);
  EXPECT_LT(ComparePlaneNames("Alpha", "beta"), 0);
  EXPECT_EQ(ComparePlaneNames("co-op", "coop") < 0, true) << "hyphen left out, then the bytes";
  Add("beta", 0);
  Add("Alpha", 1);
  Add("alpha", 2);
  Named()->currentItem = 0;
  Run({[](DialogPtr d) { ClickItem(d, 10); }, [](DialogPtr d) { ClickItem(d, 1); }});
  EXPECT_EQ(Name(0), "alpha");
  EXPECT_EQ(Name(1), "Alpha");
  EXPECT_EQ(Name(2), "beta");
  EXPECT_EQ(Named()->currentItem, 2) << "the current item stays on its plane";

  Run({[](DialogPtr d) { ClickItem(d, 11); }, [](DialogPtr d) { ClickItem(d, 2); }});
  ASSERT_EQ(Named()->lastIndex, 2) << "Clear then Cancel brings every plane back";
  EXPECT_EQ(Name(0), "alpha");
  EXPECT_EQ(Name(2), "beta");
  EXPECT_EQ(Named()->currentItem, 2);

  // An accented letter sorts with its base letter, not by its code after z.
  Add("zed", 0);
  Add("\xE9" "clair", 1);
  Add("dome", 2);
  Run({[](DialogPtr d) { ClickItem(d, 10); }, [](DialogPtr d) { ClickItem(d, 1); }});
  ASSERT_EQ(Named()->lastIndex, 5);
  EXPECT_EQ(Name(3), "dome");
  EXPECT_EQ(Name(4), "\xE9" "clair");
  EXPECT_EQ(Name(5), "zed");
}

TEST_F(PlanesDialog, ADoubleClickEndsItAsOkWithThatPlaneActive) {
  Add("ground", 0);
  Add("side", 1);
  Named()->currentItem = 0;
  W().activePlane = 0;
  Run({[](DialogPtr d) { ClickRow(d, 1, true); }});
  EXPECT_EQ(Named()->currentItem, 1);
  EXPECT_EQ(W().activePlane, 1);
}

// ---- Tool 311 --------------------------------------------------------------------------------

TEST_F(Planes, TheArbitraryPlaneComesFromPointsFacesAndSegments) {
  // A square with a point in the middle of its first side.
  const std::int32_t square = Shape({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}});
  const std::int32_t triangle = Shape({{0, 0, 5}, {4, 0, 5}, {0, 3, 5}});
  const std::int32_t line = Shape({{1, 1, 2}, {5, 1, 2}}, true);
  UpdateObjectProjection(kSlot, square);
  UpdateObjectProjection(kSlot, triangle);
  UpdateObjectProjection(kSlot, line);
  const Point corner = Global(Pixel(ModelPoint{0, 0, 0}));

  // Three points in a line: S.30, nothing changes.
  W().activePlane = 5;
  const ReferencePlane before = W().planes[3];
  for (std::int32_t p : {0, 1, 2}) Pick(0, square, p);
  DefineArbitraryPlaneTool(kSlot, corner.h, corner.v);
  ASSERT_EQ(RecordedErrors().size(), 1u);
  EXPECT_EQ(RecordedErrors()[0].index, 30);
  EXPECT_EQ(Picks()->last, -1);
  EXPECT_EQ(W().activePlane, 5);
  EXPECT_EQ(std::memcmp(&W().planes[3].equations, &before.equations, sizeof before.equations), 0);

  // A triangle: its corners; code 5 becomes 7.
  RecordedErrors().clear();
  const Point nearFirst = Pixel(ModelPoint{2, 0, 5});
  Pick(3, triangle, 0, nearFirst);
  DefineArbitraryPlaneTool(kSlot, corner.h, corner.v);
  EXPECT_TRUE(RecordedErrors().empty());
  EXPECT_EQ(W().activePlane, 7);
  EXPECT_NEAR(std::fabs(Normal().z), 1, 1e-12);
  EXPECT_NEAR(std::fabs(Constant()), 5, 1e-9);
  ExpectPoint(Origin(), ModelPoint{4, 0, 5}, "origin at the second corner");
  EXPECT_EQ(W().arbitraryPlaneFlag, 1);

  // The square: its first three corners lie in a line, the next triple is taken.
  Pick(3, square, 0, Pixel(ModelPoint{0.5, 0, 0}));
  DefineArbitraryPlaneTool(kSlot, corner.h, corner.v);
  EXPECT_TRUE(RecordedErrors().empty());
  ExpectPoint(Origin(), ModelPoint{0, 2, 0}, "origin three corners on");
  EXPECT_NEAR(std::fabs(Normal().z), 1, 1e-12);

  // One segment with Ctrl+Shift: the plane across it at the click.
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::KeyDown(win32::VK_SHIFT);
  Pick(1, line, 0, Pixel(ModelPoint{3, 1, 2}));
  DefineArbitraryPlaneTool(kSlot, corner.h, corner.v);
  host::headless::KeyUp(win32::VK_SHIFT);
  host::headless::KeyUp(win32::VK_CONTROL);
  EXPECT_TRUE(RecordedErrors().empty());
  EXPECT_NEAR(std::fabs(Normal().x), 1, 1e-9) << "perpendicular to the segment";
  EXPECT_NEAR(Origin().y, 1, 1e-6);
  EXPECT_NEAR(Origin().z, 2, 1e-6);
  EXPECT_NEAR(Origin().x, 3, 0.02) << "at the click";

  // A group cannot define a plane.
  Pick(5, -1, 0);
  DefineArbitraryPlaneTool(kSlot, corner.h, corner.v);
  ASSERT_EQ(RecordedErrors().size(), 1u);
  EXPECT_EQ(RecordedErrors()[0].index, 3);
  EXPECT_EQ(Picks()->last, -1);
  W().activePlane = 0;
}

// ---- Tools 318 and 326 -----------------------------------------------------------------------

TEST_F(Planes, TheGridToolFitsTheModelAndAnEdgeDraggedPastTheOtherSwaps) {
  const std::int32_t box = Shape({{2, 3, 0}, {6, 3, 0}, {6, 7, 1}, {2, 7, 1}});
  (void)box;
  W().activePlane = 0;
  W().standardView = -1;
  W().displayScale = 0.5;
  const Point anywhere = Global(Pixel(ModelPoint{0, 0, 0}));
  host::headless::KeyDown(win32::VK_SHIFT);
  ReferencePlaneTool(kSlot, anywhere.h, anywhere.v);
  host::headless::KeyUp(win32::VK_SHIFT);
  const double* g = W().planes[0].gridExtents;
  const double fitted[6] = {1.5, 2.5, -0.5, 6.5, 7.5, 1.5};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(g[i], fitted[i]) << i;

  // The minimum-y edge dragged beyond the maximum: they change places.
  const double extents[6] = {-4, -4, -4, 4, 4, 4};
  std::memcpy(W().planes[0].gridExtents, extents, sizeof extents);
  std::memcpy(W().planes[0].workingGridExtents, extents, sizeof extents);
  W().gridModule[0] = W().gridModule[1] = W().gridModule[2] = 1;
  W().gridDivisions[0] = W().gridDivisions[1] = W().gridDivisions[2] = 1;
  const Point edge = Pixel(ModelPoint{0, -4, 0});
  const Point beyond = Pixel(ModelPoint{0, 6, 0});
  ScriptedInputs().assign({{kInputPoint, 0, Pixel(ModelPoint{0, 1, 0})}, {kInputPoint, 1, beyond}});
  const Point click = Global(edge);
  ReferencePlaneTool(kSlot, click.h, click.v);
  EXPECT_TRUE(ScriptedInputs().empty());
  EXPECT_NEAR(g[1], 4, 0.05);
  EXPECT_NEAR(g[4], 6, 0.05);
  EXPECT_LT(g[1], g[4]);
  EXPECT_DOUBLE_EQ(g[0], -4) << "the other axis stays";
  EXPECT_DOUBLE_EQ(g[3], 4);
}

TEST_F(Planes, ThePerpendicularPlaneStandsOnAnAxisOfTheActivePlane) {
  W().activePlane = 0;
  W().arbitraryPlaneFlag = 0;
  const double extents[6] = {-10, -10, -10, 10, 10, 10};
  std::memcpy(W().planes[0].workingGridExtents, extents, sizeof extents);
  const Point onX = Global(Pixel(ModelPoint{8, 0, 0}));
  DefinePerpendicularPlaneTool(kSlot, onX.h, onX.v);
  EXPECT_TRUE(RecordedErrors().empty());
  EXPECT_EQ(W().activePlane, 3);
  EXPECT_EQ(W().arbitraryPlaneFlag, 1);
  EXPECT_NEAR(std::fabs(Normal().y), 1, 1e-12) << "the plane holds the x axis and the normal";
  EXPECT_NEAR(Constant(), 0, 1e-9);

  W().activePlane = 0;
  std::memcpy(W().planes[0].workingGridExtents, extents, sizeof extents);
  const Point onZ = Global(Pixel(ModelPoint{0, 0, 8}));
  DefinePerpendicularPlaneTool(kSlot, onZ.h, onZ.v);
  ASSERT_EQ(RecordedErrors().size(), 1u);
  EXPECT_EQ(RecordedErrors()[0].index, 18);
  EXPECT_EQ(W().activePlane, 0);

  // In perspective the camera follows the new plane and the named view is no longer current.
  RecordedErrors().clear();
  W().projectionKind = static_cast<std::int16_t>(W().projectionKind | kPerspective);
  ResyncPerspectiveFromAngles(kSlot);
  W().namedViews->currentItem = 0;
  W().sceneChanged = 0;
  std::memcpy(W().planes[0].workingGridExtents, extents, sizeof extents);
  const Point onY = Global(Pixel(ModelPoint{0, 8, 0}));
  DefinePerpendicularPlaneTool(kSlot, onY.h, onY.v);
  W().projectionKind = static_cast<std::int16_t>(W().projectionKind & ~kPerspective);
  EXPECT_TRUE(RecordedErrors().empty());
  EXPECT_EQ(W().activePlane, 3);
  EXPECT_EQ(W().namedViews->currentItem, -1);
  EXPECT_EQ(W().sceneChanged, 1);
  W().activePlane = 0;
}

TEST_F(Planes, ATiltFromAZInputPlaneReleasesTheOtherOrientationButton) {
  W().activePlane = 4;
  W().standardView = -1;
  const double extents[6] = {-10, -10, -10, 10, 10, 10};
  std::memcpy(W().planes[0].workingGridExtents, extents, sizeof extents);
  BuildViewMatrices(&W());
  SetStripIconState(kSlot, 79, 1);
  const ToolEntry* other = FindPaletteEntry(gWindowStripPaletteIndex, 79);
  ASSERT_NE(other, nullptr);
  ASSERT_LT(other->state, 0);
  const Point onX = Global(Pixel(ModelPoint{8, 0, 0}));
  ScriptedInputs().assign({{kInputPoint, 1, Pixel(ModelPoint{5, 5, 0})}, {kInputPoint, 1, Pixel(ModelPoint{5, -5, 0})}});
  ASSERT_EQ(MovePlaneOrRotateView(kSlot, onX.h, onX.v, nullptr, 2, 0), 1);
  EXPECT_EQ(W().activePlane, 3);
  EXPECT_GE(other->state, 0) << "the 'O' button is released with the z input";
  const ToolEntry* arbitrary = FindPaletteEntry(gWindowStripPaletteIndex, 73);
  ASSERT_NE(arbitrary, nullptr);
  EXPECT_LT(arbitrary->state, 0);
  W().activePlane = 0;
}

// While the pointer moves, the moved plane's outline follows in exclusive-or and the
// readout shows the point; a cancel erases it and leaves the plane alone.
TEST_F(Planes, MovingAPlaneDrawsItsOutlineWhileDraggingAndACancelErasesIt) {
  W().activePlane = W().inputPlane = 0;
  W().standardView = 0;
  W().viewAngles[0] = W().viewAngles[1] = W().viewAngles[2] = 0;  // the Top view's own angles
  BuildViewMatrices(&W());
  SetPort(W().window);
  InvalidateWindowDrawing(kSlot);
  Pump();
  const ModelPoint axes[6] = {W().planes[0].axes[0].worldStart, W().planes[0].axes[0].worldEnd,
                              W().planes[0].axes[1].worldStart, W().planes[0].axes[1].worldEnd,
                              W().planes[0].axes[2].worldStart, W().planes[0].axes[2].worldEnd};
  // Around a point of the moved x axis line and one of the moved y axis line.
  const ModelPoint onLine{-0.5, 0.5, 0}, corner{0.5, -0.5, 0};
  const std::vector<std::uint32_t> lineBefore = Around(onLine), cornerBefore = Around(corner);
  gPromptCoordinateFormat = 1;  // absolute entry: the readout follows the pointer
  ASSERT_TRUE(ChooseToolFromPalette(312));
  Pump();
  const win32::POINT start = Screen(W().window, Pixel(ModelPoint{0, 0, 0}));
  const win32::POINT to = Screen(W().window, Pixel(ModelPoint{0.5, 0.5, 0}));
  std::string field;
  host::headless::Click(start.x, start.y);
  RunStepsWhileToolWaits({[&] { host::headless::MoveMouse(to.x, to.y); },
                          [&] {
                            EXPECT_NE(Around(onLine), lineBefore) << "the moved x axis is drawn";
                            EXPECT_NE(Around(corner), cornerBefore) << "the moved y axis is drawn";
                            char text[256] = {};
                            ReadInputField(text);
                            field = text;
                            host::headless::PressKey(win32::VK_ESCAPE);
                          }},
                         [] { Pump(); });
  EXPECT_EQ(field.rfind("1/2\", 1/2\",", 0), 0u) << field;
  EXPECT_EQ(Around(onLine), lineBefore) << "erased";
  EXPECT_EQ(Around(corner), cornerBefore) << "erased";
  for (int k = 0; k < 3; ++k) {
    ExpectPoint(W().planes[0].axes[k].worldStart, axes[2 * k], "unmoved");
    ExpectPoint(W().planes[0].axes[k].worldEnd, axes[2 * k + 1], "unmoved");
  }
}

// The first prompt shows when the tool is chosen; after the click that takes the start
// point the next one follows it on a new line, or takes its line where it asks the same
// question again (the relative moves, Rotate Plane).
TEST_F(Planes, ThePlaneToolsShowEachPromptOnce) {
  struct Case {
    std::int16_t tool;
    std::uint8_t format;
    std::vector<std::string> after;  // the lines from the first prompt's on, the last in full
  };
  const Case cases[] = {
      {312, 0, {"Distance To Move XY Plane (dx,dy,dz) :"}},
      {312, 1, {"Move XY Plane From (x,y,z) : ", "Move XY Plane To (x,y,z) : "}},
      {324, 0, {"Distance To Move XY Plane Origin (dx,dy,dz) :"}},
      {313, 0, {"Rotation Angle : "}},
  };
  W().activePlane = W().inputPlane = 0;
  W().standardView = 0;
  BuildViewMatrices(&W());
  const win32::POINT start = Screen(W().window, Pixel(ModelPoint{0.5, 0.5, 0}));
  for (const Case& c : cases) {
    gPromptCoordinateFormat = c.format;
    ASSERT_TRUE(ChooseToolFromPalette(c.tool));
    Pump();
    const std::size_t first = Lines().size() - 1;
    std::vector<std::string> shown;
    host::headless::Click(start.x, start.y);
    RunStepsWhileToolWaits({[&] {
                             const std::vector<std::string> all = Lines();
                             shown.assign(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
                             host::headless::PressKey(win32::VK_ESCAPE);
                           }},
                           [] { Pump(); });
    ASSERT_EQ(shown.size(), c.after.size()) << c.tool << " " << int(c.format) << ": " << ::testing::PrintToString(shown);
    for (std::size_t i = 0; i + 1 < shown.size(); ++i)
      EXPECT_EQ(shown[i].rfind(c.after[i], 0), 0u) << c.tool << ": " << shown[i];
    EXPECT_EQ(shown.back(), c.after.back()) << c.tool << " " << int(c.format);
  }
}

// A plane tool's drag in the Top view of the XY plane, whose grid runs from -10 to 10:
// the tool's click at from, the pointer to to, and a second click there. Meanwhile:
// whether the screen changed around onX and onY, and the readout.
PlaneDragSeen Planes::DragPlaneToolInTopView(std::int16_t tool, ModelPoint from, ModelPoint to, ModelPoint onX,
                                             ModelPoint onY) {
  WindowRecord& w = gWindowRecords[kSlot];
  w.activePlane = w.inputPlane = 0;
  w.standardView = 0;
  w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;  // the Top view's own angles
  const double extents[6] = {-10, -10, -10, 10, 10, 10};
  std::memcpy(w.planes[0].workingGridExtents, extents, sizeof extents);
  std::memcpy(w.planes[0].gridExtents, extents, sizeof extents);
  BuildViewMatrices(&w);
  SetPort(w.window);
  InvalidateWindowDrawing(kSlot);
  Pump();
  const std::vector<std::uint32_t> xBefore = Around(onX), yBefore = Around(onY);
  PlaneDragSeen seen;
  EXPECT_TRUE(ChooseToolFromPalette(tool));
  Pump();
  const win32::POINT start = Screen(w.window, Pixel(from)), end = Screen(w.window, Pixel(to));
  host::headless::Click(start.x, start.y);
  RunStepsWhileToolWaits({[&] { host::headless::MoveMouse(end.x, end.y); },
                          [&] {
                            seen.xDrawn = Around(onX) != xBefore;
                            seen.yDrawn = Around(onY) != yBefore;
                            char text[256] = {};
                            ReadInputField(text);
                            seen.readout = text;
                            host::headless::Click(end.x, end.y);
                          }},
                         [] { Pump(); });
  return seen;
}

// Rotate Plane: the plane's outline turns with the pointer about its origin; the second
// click turns the plane by what the pointer swept.
TEST_F(Planes, RotatingAPlaneTurnsItsOutlineWithThePointerAndTheSecondClickTurnsIt) {
  // From east to north-east: on the turned x axis and the turned y axis, off the plane's own.
  const PlaneDragSeen seen = DragPlaneToolInTopView(313, {2, 0, 0}, {2, 2, 0}, {1.5, 1.5, 0}, {-1.5, 1.5, 0});
  EXPECT_TRUE(seen.xDrawn) << "the turned x axis is drawn";
  EXPECT_TRUE(seen.yDrawn) << "the turned y axis is drawn";
  // The prompt keeps the angle turned through, as the tool starts again.
  const std::vector<std::string> lines = Lines();
  std::string kept;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind("Rotation Angle : ", 0) == 0) kept = lines[i];
  ASSERT_FALSE(kept.empty()) << ::testing::PrintToString(lines);
  EXPECT_NEAR(std::stod(kept.substr(std::strlen("Rotation Angle : "))), 45, 1) << kept;
  // A quarter of a right angle counter-clockwise, about the origin, in the XY plane.
  const AxisLineRecord& x = W().planes[0].axes[0];
  const double dx = x.worldEnd.x - x.worldStart.x, dy = x.worldEnd.y - x.worldStart.y;
  EXPECT_NEAR(std::atan2(dy, dx), M_PI / 4, 0.02);
  EXPECT_NEAR(x.worldEnd.z - x.worldStart.z, 0, 1e-9);
  ModelPoint origin{0, 0, 0};
  PlaneToWorld(&W().planes[0], &origin);
  // Kept to a hundred-thousandth: the turn in the Top view moves it by about 1e-5.
  EXPECT_NEAR(origin.x, 0, 1e-4) << "origin kept";
  EXPECT_NEAR(origin.y, 0, 1e-4) << "origin kept";
  EXPECT_NEAR(origin.z, 0, 1e-9) << "origin kept";
  EXPECT_EQ(W().activePlane, 0);
}

// Move Plane Origin: the plane's axes are drawn through the pointer while the grid's
// rectangle stays; the second click moves the origin there and shifts the extents so
// that the grid stays in place.
TEST_F(Planes, MovingThePlaneOriginDrawsItsAxesThroughThePointerAndTheGridStays) {
  gPromptCoordinateFormat = 1;
  // On the x axis through the new origin and on its y axis, off the plane's own.
  const PlaneDragSeen seen = DragPlaneToolInTopView(324, {0, 0, 0}, {1, 0.5, 0}, {-1.5, 0.5, 0}, {1, -1.5, 0});
  EXPECT_TRUE(seen.xDrawn) << "the x axis through the new origin is drawn";
  EXPECT_TRUE(seen.yDrawn) << "the y axis through the new origin is drawn";
  EXPECT_EQ(seen.readout.rfind("1\", 1/2\",", 0), 0u) << seen.readout;
  ModelPoint origin{0, 0, 0};
  PlaneToWorld(&W().planes[0], &origin);
  EXPECT_NEAR(origin.x, 1, 0.02);
  EXPECT_NEAR(origin.y, 0.5, 0.02);
  EXPECT_NEAR(origin.z, 0, 1e-9);
  const double* g = W().planes[0].gridExtents;
  EXPECT_NEAR(g[0] + origin.x, -10, 1e-9);
  EXPECT_NEAR(g[3] + origin.x, 10, 1e-9);
  EXPECT_NEAR(g[1] + origin.y, -10, 1e-9);
  EXPECT_NEAR(g[4] + origin.y, 10, 1e-9);
  EXPECT_EQ(g[2], -10);
  EXPECT_EQ(g[5], 10);
}

// Rotate View in the Top view: the world axes turn with the pointer and the angle is
// read out; a cancel erases them and keeps the view.
TEST_F(Planes, RotateViewTurnsTheAxesWithThePointerAndReadsOutTheAngle) {
  W().standardView = 0;
  W().viewAngles[0] = W().viewAngles[1] = W().viewAngles[2] = 0;
  BuildViewMatrices(&W());
  SetPort(W().window);
  InvalidateWindowDrawing(kSlot);
  Pump();
  gContinuousWindowTools = 0;
  // A quarter turn brings the x axis onto the diagonal's neighbour: sample off the axes.
  const ModelPoint diagonal{1.5, 1.5, 0};
  const std::vector<std::uint32_t> before = Around(diagonal);
  const win32::POINT east = Screen(W().window, Pixel(ModelPoint{2, 0, 0}));
  const win32::POINT northEast = Screen(W().window, Pixel(ModelPoint{2, 2, 0}));
  std::string field;
  std::vector<std::uint32_t> during;
  RunStepsWhileToolWaits({[&] { host::headless::Click(east.x, east.y); },
                          [&] { host::headless::MoveMouse(northEast.x, northEast.y); },
                          [&] {
                            during = Around(diagonal);
                            char text[256] = {};
                            ReadInputField(text);
                            field = text;
                            host::headless::PressKey(win32::VK_ESCAPE);
                          }},
                         [] { DoWindowStripIcon(0, 0, 'x', 1); });
  ASSERT_FALSE(field.empty()) << "the angle is read out";
  EXPECT_NEAR(std::fabs(std::stod(field)), 45, 1) << field;
  EXPECT_NE(during, before) << "the turned x axis is drawn";
  EXPECT_EQ(Around(diagonal), before) << "erased";
  EXPECT_EQ(W().viewAngles[2], 0);
}

// Rotate View about a picked world axis carries the bounding boxes of the model's
// objects round with the world axes while the pointer turns them.
TEST_F(Planes, RotateViewCarriesTheModelsBoxesRoundWithThePointer) {
  Shape({{1, 0.5, 0}, {1.5, 0.5, 0}, {1.5, 1, 0.5}}, true);
  W().standardView = -1;
  W().viewAngles[0] = 60 * M_PI / 180;
  W().viewAngles[1] = 0;
  W().viewAngles[2] = 30 * M_PI / 180;
  BuildViewMatrices(&W());
  SetPort(W().window);
  InvalidateWindowDrawing(kSlot);
  Pump();
  gContinuousWindowTools = 0;
  // The middle of the box's lower front edge, a quarter turn on about z with the
  // pointer, and the other way round.
  const ModelPoint turned{-0.5, 1.25, 0}, against{0.5, -1.25, 0};
  const std::vector<std::uint32_t> turnedBefore = Around(turned), againstBefore = Around(against);
  std::vector<std::uint32_t> turnedDuring, againstDuring;
  std::vector<std::string> lines;
  const double before[3] = {W().viewAngles[0], W().viewAngles[1], W().viewAngles[2]};
  const win32::POINT axis = Screen(W().window, Pixel(ModelPoint{0, 0, 1}));
  const win32::POINT east = Screen(W().window, Pixel(ModelPoint{2, 0, 0}));
  const win32::POINT north = Screen(W().window, Pixel(ModelPoint{0, 2, 0}));
  RunStepsWhileToolWaits({[&] { host::headless::Click(east.x, east.y); },
                          [&] { host::headless::MoveMouse(north.x, north.y); },
                          [&] {
                            turnedDuring = Around(turned);
                            againstDuring = Around(against);
                            lines = Lines();
                            host::headless::Click(north.x, north.y);
                          }},
                         [&] {
                           host::headless::Click(axis.x, axis.y);
                           DoWindowStripIcon(0, 0, 'x', 1);
                         });
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("Rotation Angle :", 0) == 0; }),
            1)
      << "the angle is asked once, its readout on the same line";
  EXPECT_NE(turnedDuring, turnedBefore) << "the box turned with the pointer is drawn";
  EXPECT_EQ(againstDuring, againstBefore) << "not turned the other way";
  EXPECT_TRUE(W().viewAngles[0] != before[0] || W().viewAngles[1] != before[1] || W().viewAngles[2] != before[2])
      << "the second click turns the view";
}

TEST_F(Planes, RotateViewFromTheStripForgetsTheNamedView) {
  W().standardView = 0;
  W().viewAngles[0] = W().viewAngles[1] = W().viewAngles[2] = 0;
  BuildViewMatrices(&W());
  W().namedViews->currentItem = 0;
  gContinuousWindowTools = 0;
  ScriptedInputs().assign({{kInputPoint, 1, Pixel(ModelPoint{1, 0, 0})}, {kInputPoint, 1, Pixel(ModelPoint{0, 1, 0})}});
  DoWindowStripIcon(0, 0, 'x', 1);
  EXPECT_TRUE(ScriptedInputs().empty());
  EXPECT_NEAR(std::fabs(W().viewAngles[2]), M_PI / 2, 0.02) << "to the pixel";
  EXPECT_EQ(W().namedViews->currentItem, -1);
}

TEST_F(Planes, ANamedPlaneListAtItsLimitIsReportedAndLeftAlone) {
  SetAlertScript(true);
  RecordedAlerts().clear();
  const std::int16_t last = Named()->lastIndex;
  const std::int16_t counter = Named()->word;
  Named()->lastIndex = 32767;
  EXPECT_EQ(WriteNamedPlane(kSlot, -1, 0, "full"), 0);
  Named()->lastIndex = last;
  SetAlertScript(false);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].texts[0], "ID = 120 : 0");
  EXPECT_EQ(RecordedAlerts()[0].texts[1], "Internal Limit Exceeded");
  EXPECT_EQ(Named()->word, counter);
}

}  // namespace
}  // namespace apptest
