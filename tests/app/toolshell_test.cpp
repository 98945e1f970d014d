// Tool input, dispatch, tool selection, the window strip, the prompts palette, the
// progress window and the extended cursor, driven headless in the started program:
// input is posted as a user gives it and the program's answers are read back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/busy.h"
#include "base/errors.h"
#include "base/progress.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "input/picking.h"
#include "input/toolinput.h"
#include "model/arrays.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/picklist.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "platform/host/headless.h"
#include "platform/win32/system.h"
#include "shell/mainloop.h"
#include "shell/tooldispatch.h"
#include "shell/windowstrip.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/project_fixture.h"
#include "text/fontlists.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/sound.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/sectiondialogs.h"
#include "tools/options/toolstate.h"
#include "tools/options/viewdialogs.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "views/extcursor.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

namespace {

using apptest::ShellTest;

// The view key the tests press: the keyboard's view-key table is not built yet, so
// the test's event handler turns a plain 'x' into the strip's rotate-view code.
EventHandler gProgramHandler = nullptr;
void ViewKeyHandler(const EventRecord* e) {
  if (e->what == keyDown && (e->message & 0xFF) == 'x' && !(e->modifiers & cmdKey)) {
    DoWindowStripIcon(e->where.h, e->where.v, 'x', 1);
    return;
  }
  gProgramHandler(e);
}

struct Cubes : ProjectTest {
  using ProjectTest::BuildUnitCube;
  using ProjectTest::NewNode;
};

class ToolShell : public ShellTest {
 protected:
  std::int32_t picked_ = -1;
  // A test's own handler in front of the program's, for the test.
  std::optional<ScopedEventHandler> viewKeys_;
  void SetUp() override {
    ShellTest::SetUp();
    slot_ = gCurrentWindow;
    ASSERT_GE(slot_, 0);
    MakePalettes();
    RecordedErrors().clear();
  }
  void TearDown() override {
    viewKeys_.reset();
    gProgramHandler = nullptr;
    ShellTest::TearDown();
  }

  WindowRecord& W() { return gWindowRecords[slot_]; }

  // The prompts palette is the program's; the Coordinates palette's fields are made
  // here in a hidden window of their own.
  static void MakePalettes() {
    static const unsigned char kNoTitle[1] = {0};
    ASSERT_NE(gFloatingPalettes[kPromptsPalette].window, nullptr);
    ASSERT_NE(PromptTranscript(), nullptr);
    Rect coordinates{20, 560, 500, 600};
    WindowPtr palette = NewWindow(nullptr, &coordinates, kNoTitle, 0, 0, reinterpret_cast<WindowPtr>(-1), 0,
                                  kPaletteRefBase + 1);
    ASSERT_NE(palette, nullptr);
    gFloatingPalettes[1].window = palette;
    SetPort(palette);
    for (int i = 0; i < 3; ++i) {
      Rect field{10 + 150 * i, 10, 150 + 150 * i, 26};
      gCoordinateFields[i] = TENew(&field, &field);
    }
  }

  // A point of the drawing area (fractions of its size) in global coordinates.
  Point Global(double fx, double fy) {
    const Rect& r = W().drawingRect;
    Point p{static_cast<std::int32_t>(r.left + (r.right - r.left) * fx),
            static_cast<std::int32_t>(r.top + (r.bottom - r.top) * fy)};
    SetPort(W().window);
    LocalToGlobal(&p);
    return p;
  }
  Point Local(Point global) {
    SetPort(W().window);
    GlobalToLocal(&global);
    return global;
  }
  static void ClickAt(Point global) {
    host::headless::AdvanceClock(2000);  // never a double click with the last one
    host::headless::Click(global.h + gGlobalOrigin.x, global.v + gGlobalOrigin.y);
  }
  static void MoveTo(Point global) { host::headless::MoveMouse(global.h + gGlobalOrigin.x, global.v + gGlobalOrigin.y); }

  std::int16_t Wait(std::int16_t clicks = 1, ModelPoint* world = nullptr, Point* local = nullptr) {
    SetPort(W().window);
    Point windowPoint{};
    ModelPoint view{}, point{};
    const std::int16_t result = TrackToolInput(slot_, clicks, 1, 0, &windowPoint, &view, &point);
    if (world) *world = point;
    if (local) *local = windowPoint;
    return result;
  }

  static std::vector<std::int16_t> Errors() {
    std::vector<std::int16_t> ids;
    for (const ErrorReport& e : RecordedErrors()) ids.push_back(e.index);
    return ids;
  }
  static std::string Transcript() { return apptest::PromptsTranscriptText(); }
  static void SetPromptText(const char* text) { TESetText(text, static_cast<std::int32_t>(std::strlen(text)), gPromptField); }

  std::int16_t slot_ = -1;
};

// ---------------------------------------------------------------------------
// Waiting for input

TEST_F(ToolShell, AClickGivesThePlanePointUnderIt) {
  const Point at = Global(0.3, 0.6);
  ClickAt(at);
  ModelPoint world{};
  Point local{};
  EXPECT_EQ(Wait(1, &world, &local), kInputPoint);
  EXPECT_EQ(gToolInputActive, 0);
  const Point expectedLocal = Local(at);
  EXPECT_EQ(local.h, expectedLocal.h);
  EXPECT_EQ(local.v, expectedLocal.v);
  // The XY plane: the point lies in it and projects back under the click.
  EXPECT_NEAR(world.z, 0, 1e-9);
  Point back{};
  WorldToWindowPoint(slot_, &world, &back);
  EXPECT_LE(std::abs(back.h - local.h), 1);
  EXPECT_LE(std::abs(back.v - local.v), 1);
  EXPECT_EQ(gLastClickPoint.x, world.x);
  EXPECT_EQ(gLastClickPoint.y, world.y);

  // The same position again is no new point, yet the click is recorded.
  const ModelPoint first = world;
  gLastClickPoint = ModelPoint{7, 7, 7};
  Point w{};
  ModelPoint v{}, again{};
  EXPECT_EQ(TrackCursorPoint(slot_, at.h, at.v, 1, &w, &v, &again), kCursorUnchanged);
  EXPECT_EQ(again.x, first.x);
  EXPECT_EQ(gLastClickPoint.x, first.x);
  EXPECT_EQ(gPreviousClickPoint.x, 7);
}

TEST_F(ToolShell, CoordinatesTypedIntoThePromptsPaletteReachTheTool) {
  ASSERT_NE(gPromptField, nullptr);
  struct Case {
    std::uint8_t format;
    const char* text;
    ModelPoint expected;
  };
  // The relative origin is (1, 2, 3): the relative format adds the typed values to it.
  const Case cases[] = {
      {1, "10,,5", {10, 0, 5}},
      {0, "10,,5", {11, 2, 8}},
      {1, "-4,2.5,", {-4, 2.5, 0}},
  };
  for (const Case& c : cases) {
    gActiveToolId = 230;
    gCoordinateReadout = 1;
    gPromptCoordinateFormat = c.format;
    gRelativeOrigin = ModelPoint{1, 2, 3};
    SetPromptText("");
    const std::size_t before = Transcript().size();
    host::headless::Type(c.text);
    host::headless::PressKey(win32::VK_RETURN);
    EXPECT_EQ(Wait(), kInputTyped) << c.text;
    EXPECT_EQ(HasTypedInput(), 1);
    double values[3] = {-1, -1, -1};
    EXPECT_EQ(TakeTypedCoordinates(values), 1);
    EXPECT_DOUBLE_EQ(values[0], c.expected.x) << c.text << " format " << int(c.format);
    EXPECT_DOUBLE_EQ(values[1], c.expected.y) << c.text << " format " << int(c.format);
    EXPECT_DOUBLE_EQ(values[2], c.expected.z) << c.text << " format " << int(c.format);
    EXPECT_EQ(TakeTypedCoordinates(values), 0) << "taken once";
    EXPECT_EQ(gCoordinateReadout, 0);
    // The typed point counts as a click, and the input went to the transcript.
    EXPECT_DOUBLE_EQ(gLastClickPoint.x, c.expected.x);
    EXPECT_GT(Transcript().size(), before) << c.text;
  }
  // The first entry shows in the working units, as the field showed it.
  EXPECT_NE(Transcript().find("10\", 0'-0\", 5\""), std::string::npos) << Transcript();
}

TEST_F(ToolShell, APolarAngleTypedIntoTheCoordinatesPaletteUsesTheDistanceTypedBefore) {
  ASSERT_NE(gCurrentUnitFormat, nullptr);
  const std::uint8_t saved = gCurrentUnitFormat->coordinateDisplay;
  gCurrentUnitFormat->coordinateDisplay = 1 | 4;  // absolute polar
  if (!gCoordinateFields[1]) GTEST_SKIP() << "the Coordinates palette has no fields";
  gTypedPolarDistance = 2;
  gLastTrackedPoint = ModelPoint{5, 5, 0};
  TESetText("90", 2, gCoordinateFields[1]);
  gSavedCoordinateFieldIndex = 1;
  Point w{};
  ModelPoint v{}, world{};
  EXPECT_EQ(TrackCursorPoint(slot_, 0, 0, 0, &w, &v, &world), kCursorMoved);
  EXPECT_NEAR(world.x, 0, 1e-9);
  EXPECT_NEAR(world.y, 2, 1e-9);
  EXPECT_NEAR(world.z, 0, 1e-9);
  EXPECT_EQ(gSavedCoordinateFieldIndex, -1);
  gCurrentUnitFormat->coordinateDisplay = saved;
}

TEST_F(ToolShell, EscapeUndoAndAViewKeyInterruptTheWaitingTool) {
  // Escape: the tool gives up.
  host::headless::PressKey(win32::VK_ESCAPE);
  EXPECT_EQ(Wait(), kInputCancelled);
  EXPECT_EQ(gToolInputActive, 0);

  // Edit > Undo while a line takes points: take back the last point, go on asking. The line
  // enables the item once it holds a point to take back.
  gToolInputKind = 4;
  EnableItem(GetMenuHandle(kEditMenuId), kEditUndo);
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::PressKey('Z');
  host::headless::KeyUp(win32::VK_CONTROL);
  EXPECT_EQ(Wait(), kInputTakeBack);
  EXPECT_EQ(gToolInputActive, 1);
  gToolInputActive = 0;
  gToolInputKind = -1;

  // A view key: the rotate-view tool takes the next click, then the waiting tool
  // carries on and takes the one after.
  gProgramHandler = CurrentEventHandler();
  viewKeys_.emplace(ViewKeyHandler);
  const Point viewClick = Global(0.2, 0.2), toolClick = Global(0.7, 0.7);
  MoveTo(viewClick);
  host::headless::PressKey('X');
  ClickAt(viewClick);
  ClickAt(toolClick);
  ModelPoint world{};
  Point local{};
  EXPECT_EQ(Wait(1, &world, &local), kInputPoint);
  const std::vector<std::int16_t> errors = Errors();
  EXPECT_NE(std::find(errors.begin(), errors.end(), 18), errors.end())
      << "the rotate-view tool ran and found no world axis under its click";
  EXPECT_EQ(gViewKeyTool, -1);
  const Point expected = Local(toolClick);
  EXPECT_EQ(local.h, expected.h);
  EXPECT_EQ(local.v, expected.v);
}

// The dispatcher's cases, each driven through the host as a user gives them.
TEST_F(ToolShell, TheDispatcherHoldsRedrawsUnderShiftAndTakesRightClicksBackspaceAndEscape) {
  // Round Stitch with nothing picked: a click that reaches it reports error 30.
  gActiveToolId = 347;
  gRoundingTypeOption = 2;
  struct Case {
    const char* what;
    std::function<void()> act;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"Shift held: a pending redraw waits",
       [] {
         gPendingRedraw = 1;
         host::headless::KeyDown(win32::VK_SHIFT);
         Pump();
       },
       [] {
         EXPECT_EQ(gPendingRedraw, 1);
         host::headless::KeyUp(win32::VK_SHIFT);
         Pump();
         EXPECT_EQ(gPendingRedraw, 0);
       }},
      {"a click of the secondary button reaches no tool",
       [this] {
         const Point at = Global(0.5, 0.5);
         host::headless::AdvanceClock(2000);
         host::headless::Click(at.h + gGlobalOrigin.x, at.v + gGlobalOrigin.y, 1);
         Pump();
       },
       [] {
         EXPECT_TRUE(Errors().empty());
         EXPECT_EQ(gSecondaryClick, 0);
       }},
      {"the primary button's click reaches the tool",
       [this] {
         ClickAt(Global(0.5, 0.5));
         Pump();
       },
       [] { EXPECT_EQ(Errors(), std::vector<std::int16_t>{30}); }},
      {"Backspace deletes what is picked",
       [this] {
         *W().modified = 0;
         picked_ = Cubes::BuildUnitCube(slot_);
         Cubes::NewNode(kNodeObject, 0, picked_, slot_);
         std::int16_t entry = 0;
         ASSERT_EQ(AddToPickList(slot_, W().pickList, 10, 10, 10, 10, kPickObject, picked_, 0, &entry), 1);
         host::headless::PressKey(win32::VK_BACK);
         Pump();
       },
       [this] {
         EXPECT_FALSE(ObjectSlotInUse(&W().project.objects[picked_])) << "the picked cube is deleted";
         EXPECT_EQ(W().pickList->last, -1);
         EXPECT_EQ(*W().modified, 1);
       }},
      {"Escape without a waiting tool is passed on",
       [] {
         gToolInputInterrupt = 0;
         host::headless::PressKey(win32::VK_ESCAPE);
         Pump();
       },
       [] { EXPECT_EQ(gToolInputInterrupt, 0); }},
      {"Escape while a view key tool runs cancels it",
       [] {
         gToolInputInterrupt = 0;
         gViewKeyTool = 'X';
         host::headless::PressKey(win32::VK_ESCAPE);
         Pump();
         gViewKeyTool = -1;
       },
       [] { EXPECT_EQ(gToolInputInterrupt, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedErrors().clear();
    c.act();
    c.check();
  }
  gToolInputInterrupt = 0;
  gRoundingTypeOption = 1;
  gActiveToolId = 222;  // as the tests after it expect
}

TEST_F(ToolShell, ADoubleClickEndsAOneClickWaitAtOnce) {
  // Click times come from a clock the test steps, well past every earlier test's clicks:
  // on the real clock a busy machine could split a double click or join an earlier click
  // at the same place into a triple one.
  win32::SetVirtualTickCount(true, win32::GetTickCount() + 100000);
  struct RealClockAgain {
    ~RealClockAgain() { win32::SetVirtualTickCount(false, 0); }
  } realClockAgain;
  const Point at = Global(0.5, 0.5);
  host::headless::AdvanceClock(2000);
  host::headless::Click(at.h + gGlobalOrigin.x, at.v + gGlobalOrigin.y);
  host::headless::Click(at.h + gGlobalOrigin.x, at.v + gGlobalOrigin.y);
  EXPECT_EQ(Wait(1), kInputPoint);
  EXPECT_EQ(Wait(1), kInputPoint);
  EXPECT_EQ(gClickCount, 2);

  // Waiting for a double click: a single click 4 pixels away ends the wait with it, and is
  // the next wait's click, not lost in the first.
  const Point away{at.h + 4, at.v};
  host::headless::AdvanceClock(2000);
  host::headless::Click(at.h + gGlobalOrigin.x, at.v + gGlobalOrigin.y);
  host::headless::Click(away.h + gGlobalOrigin.x, away.v + gGlobalOrigin.y);
  // Moves end the wait too (the tool redraws its feedback and asks again).
  // A wait left with nothing queued is ended by Escape (and fails) rather than waiting for ever.
  host::headless::SetIdleHandler([escaped = false]() mutable {
    if (escaped || !gToolInputActive) return false;
    escaped = true;
    host::headless::PressKey(win32::VK_ESCAPE);
    return true;
  });
  struct NoIdleHandlerAgain {
    ~NoIdleHandlerAgain() { host::headless::SetIdleHandler(nullptr); }
  } noIdleHandlerAgain;
  std::int16_t firstH = 0;
  for (int click = 0; click < 2; ++click) {
    Point where{};
    for (int pass = 0; pass < 10; ++pass) {
      ASSERT_EQ(Wait(2, nullptr, &where), kInputPoint);
      if (gClickCount) break;
    }
    EXPECT_EQ(gClickCount, 1) << "click " << click;
    if (click == 0) firstH = where.h;
    else EXPECT_EQ(where.h, firstH + (away.h - at.h)) << "the click away";
  }
  // The second click of a double click ends it with a count of 2.
  host::headless::AdvanceClock(2000);
  host::headless::Click(at.h + gGlobalOrigin.x, at.v + gGlobalOrigin.y);
  host::headless::Click(at.h + gGlobalOrigin.x, at.v + gGlobalOrigin.y);
  for (int pass = 0; pass < 10; ++pass) {
    ASSERT_EQ(Wait(2), kInputPoint);
    if (gClickCount) break;
  }
  EXPECT_EQ(gClickCount, 2);
}

// ---------------------------------------------------------------------------
// Dispatch

TEST_F(ToolShell, EachToolClickRunsItsHandlerAndTheCommonCleanUp) {
  // What a row picks before the click, and what only its own handler leaves behind.
  enum Picked { kNothing, kCube, kCubePoint };
  struct Case {
    std::int16_t tool;
    std::function<void()> set;
    std::int16_t error;
    Picked picked = kNothing;
    std::function<void(const std::vector<std::int32_t>& made, std::int32_t beeps)> only = nullptr;
  };
  auto none = [] {};
  // The projection lays the cube's faces flat on the active plane as objects of their own;
  // the unfolding lays them out as a net, each face with corners of its own.
  auto flat = [this](const std::vector<std::int32_t>& made, std::size_t count) {
    EXPECT_EQ(made.size(), count) << "objects made";
    for (std::int32_t i : made) {
      const ObjectRecord& o = W().project.objects[i];
      for (std::int32_t p = 0; p <= o.lastPoint; ++p) EXPECT_NEAR(o.points[p].z, o.points[0].z, 1e-9) << i;
    }
  };
  auto facesOnTheView = [flat](const std::vector<std::int32_t>& made, std::int32_t) { flat(made, 6); };
  auto facesOnThePlane = [flat](const std::vector<std::int32_t>& made, std::int32_t) { flat(made, 2); };
  auto net = [this, flat](const std::vector<std::int32_t>& made, std::int32_t) {
    ASSERT_EQ(made.size(), 1u) << "one net";
    flat(made, 1);
    EXPECT_GT(W().project.objects[made[0]].lastPoint, 7) << "a net has more corners than the cube";
  };
  const Case cases[] = {
      // The Boolean tools find nothing under the click and end quietly.
      {222, none, 0},
      // A picked corner is no operand: only the Boolean tools say so.
      {225, [] { gSplitTypeOption = 1; }, 0, kCubePoint,
       [](const std::vector<std::int32_t>&, std::int32_t) {
         ASSERT_EQ(RecordedErrors().size(), 1u);
         EXPECT_EQ(RecordedErrors()[0].list * 1000 + RecordedErrors()[0].index, 132002);
       }},
      {347, [] { gRoundingTypeOption = 2; }, 30},
      {217, [] { gProjection2DType = 0; }, 0, kCube, facesOnTheView},
      {217, [] { gProjection2DType = 1; }, 0, kCube, facesOnThePlane},
      {217, [] { gProjection2DType = 2; }, 0, kCube, net},
      // The transformation tool takes the click as its first point; the mirror tool,
      // finding nothing under it, beeps.
      {294, [] { gReflectionMode = 0; }, 0, kNothing,
       [](const std::vector<std::int32_t>&, std::int32_t beeps) {
         EXPECT_NE(gLastClickPoint.x, 1e6) << "the click was taken as a point";
         EXPECT_EQ(gBeepCount, beeps);
       }},
      {294, [] { gReflectionMode = 2; }, 0, kNothing,
       [](const std::vector<std::int32_t>&, std::int32_t beeps) {
         EXPECT_EQ(gBeepCount, beeps + 1);
       }},
      {291, none, 0},
      {323, [this] { W().hideGhosted = 1; }, 34},
      {323, [this] { W().hideGhosted = 0; }, 0},  // nothing ghosted under the click
      {367, none, 0},
      {191, none, 21},
      {-1, none, 21},
  };
  for (const Case& c : cases) {
    RecordedErrors().clear();
    c.set();
    gActiveToolId = c.tool;
    gRedoWritePosition = 40;
    gRedoLastStep = 0;
    // A line of its own first: the same title written again right after itself is written over itself.
    AppendPromptLine("-", 0, 1, 0);
    const std::string title = Transcript();
    auto inUse = [this] {
      std::vector<std::int32_t> slots;
      for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
        if (ObjectSlotInUse(&W().project.objects[i])) slots.push_back(i);
      return slots;
    };
    const std::vector<std::int32_t> before = inUse();
    if (c.picked != kNothing) {
      const std::int32_t cube = Cubes::BuildUnitCube(slot_);
      Cubes::NewNode(kNodeObject, 0, cube, slot_);
      DrawNewObjectInViews(slot_, cube);
      // Picked at a corner as drawn: the unfolding starts from the edge nearest the click.
      const ProjectionRecord* drawn = CachedProjection(slot_, cube);
      ASSERT_NE(drawn, nullptr);
      const std::int32_t x = drawn->points[0], y = drawn->points[1];
      std::int16_t entry = 0;
      ASSERT_EQ(AddToPickList(slot_, W().pickList, x, y, x, y, c.picked == kCube ? kPickObject : kPickPoint, cube, 0,
                              &entry),
                1);
    }
    const std::vector<std::int32_t> picked = inUse();
    const std::int32_t beeps = gBeepCount;
    gLastClickPoint = ModelPoint{1e6, 1e6, 1e6};
    SetPort(W().window);
    DispatchToolClick(Global(0.5, 0.5));
    std::vector<std::int32_t> made;
    for (std::int32_t i : inUse())
      if (!std::binary_search(picked.begin(), picked.end(), i)) made.push_back(i);
    if (c.only) {
      c.only(made, beeps);
    } else {
      EXPECT_TRUE(made.empty()) << c.tool << ": nothing was made";
      EXPECT_EQ(Errors(), c.error ? std::vector<std::int16_t>{c.error} : std::vector<std::int16_t>{}) << c.tool;
    }
    EXPECT_EQ(gRedoWritePosition, 0) << c.tool << ": every click empties the redo journal";
    EXPECT_EQ(gRedoLastStep, -1) << c.tool;
    EXPECT_EQ(gTextToolRunning, 0);
    EXPECT_NE(Transcript(), title) << c.tool << ": the title is shown again";
    // What the row made goes again: the later rows and tests click on an empty window.
    ClearPickList(slot_, W().pickList, 0);
    ProjectModel& p = W().project;
    for (std::int32_t i : inUse()) {
      if (std::binary_search(before.begin(), before.end(), i)) continue;
      if (p.objects[i].groupNode >= 0) RemoveGroupNode(p.groupNodes, p.objects[i].groupNode);
      DeleteObject(slot_, i, 0);
    }
  }
  W().hideGhosted = 0;
  gReflectionMode = 0;
  gProjection2DType = 0;
  gSplitTypeOption = 0;
  gRoundingTypeOption = 1;
}

TEST_F(ToolShell, NoWindowOrAReplayIgnoresTheClick) {
  gActiveToolId = 347;
  gRoundingTypeOption = 2;
  gRedoWritePosition = 40;
  gReplayRunning = 1;
  RecordedErrors().clear();
  DispatchToolClick(Global(0.5, 0.5));
  gReplayRunning = 0;
  EXPECT_TRUE(Errors().empty()) << "the tool did not run";
  EXPECT_EQ(gRedoWritePosition, 40) << "the redo journal stays as it was";
  gRedoWritePosition = 0;
  gRoundingTypeOption = 1;
}

TEST_F(ToolShell, ARefusedOperandCheckChangesNothing) {
  // A plain text object picked: the Boolean tools cannot take it.
  ASSERT_EQ(GrowObjectArray(slot_, 1), 0);
  const std::int32_t index = ++*W().project.lastObject;
  TextObjectRecord text{};
  text.kind = 0;
  W().project.objects[index].text = &text;
  std::int16_t entry = 0;
  ASSERT_EQ(AddToPickList(slot_, W().pickList, 10, 10, 10, 10, kPickObject, index, 0, &entry), 1);
  gActiveToolId = 222;
  gRedoWritePosition = 40;
  gRedoLastStep = 0;
  RecordedAlerts().clear();
  SetPort(W().window);
  DispatchToolClick(Global(0.5, 0.5));
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 167);
  EXPECT_EQ(*W().project.lastObject, index) << "no object was made";
  EXPECT_EQ(gRedoWritePosition, 40) << "the redo journal stays as it was";
  EXPECT_EQ(gRedoLastStep, 0);
  ClearPickList(slot_, W().pickList, 0);
  W().project.objects[index].text = nullptr;
  gRedoWritePosition = 0;
  gRedoLastStep = -1;
}

// ---------------------------------------------------------------------------
// Tool selection

TEST_F(ToolShell, SelectingAToolInterruptsTheWaitingToolByWhatItWas) {
  struct Case {
    std::int16_t from, kindWhileWaiting, to;
    std::int16_t interrupt;
    std::int16_t activeAfter;
  };
  const Case cases[] = {
      {250, 4, 251, 4, 251},   // the vector line goes on as a stream line
      {230, 1, 251, 1, 251},   // the rectangle is cancelled
      {190, 13, 262, 2, 190},  // a pick level while picking: the click was not a point
      {230, 1, 240, 1, 240},
  };
  for (const Case& c : cases) {
    gToolInputActive = 0;
    SelectTool(c.from);
    ASSERT_EQ(gActiveToolId, c.from);
    gToolInputKind = c.kindWhileWaiting;
    gToolInputActive = 1;
    gToolInputInterrupt = 0;
    SelectTool(c.to);
    EXPECT_EQ(gToolInputInterrupt, c.interrupt) << c.from << " -> " << c.to;
    EXPECT_EQ(gActiveToolId, c.activeAfter) << c.from << " -> " << c.to;
  }
  gToolInputActive = 0;
  EXPECT_EQ(gCurrentPickLevel, 2);
  // The shape set-up the drawing tools read.
  SelectTool(253);
  EXPECT_EQ(gToolInputKind, 7);
  EXPECT_EQ(gArcDirection, -1);
  EXPECT_EQ(gShapePointCount, gCircleSegments);
  SelectTool(233);
  EXPECT_EQ(gToolInputKind, 3);
  EXPECT_EQ(gShapePointCount, 5);
  SelectTool(205);
  EXPECT_EQ(gShapeObjectType, 205);
  EXPECT_EQ(gActiveToolId, 233) << "an object type is no tool";
  SelectTool(201);
}

TEST_F(ToolShell, MacroRecordingWithNothingPickedKeepsTheLastCopyMode) {
  SelectTool(282);
  EXPECT_EQ(gTransformCopyMode, 2);
  ASSERT_NE(W().pickList, nullptr);
  ClearPickList(slot_, W().pickList, 0);
  RecordedErrors().clear();
  SelectTool(284);
  EXPECT_EQ(Errors(), std::vector<std::int16_t>{5});
  EXPECT_EQ(gTransformCopyMode, 2);
  EXPECT_EQ(gLastCopyMode, 2);
  SelectTool(280);
  EXPECT_EQ(gTransformCopyMode, 0);
  EXPECT_EQ(gPreviousCopyMode, 2);
}

// ---------------------------------------------------------------------------
// The window strip

TEST_F(ToolShell, StripIconsChangeThePlaneAndTheSnapping) {
  const Point at = Global(0.5, 0.5);
  W().standardView = -1;
  W().activePlane = 0;
  DoWindowStripIcon(at.h, at.v, 'O', 0);
  EXPECT_EQ(W().activePlane, 4);
  DoWindowStripIcon(at.h, at.v, 'G', 0);
  EXPECT_EQ(W().activePlane, 5) << "the orientation stays";
  DoWindowStripIcon(at.h, at.v, 'O', 0);
  EXPECT_EQ(W().activePlane, 1);
  DoWindowStripIcon(at.h, at.v, 'F', 0);
  EXPECT_EQ(W().activePlane, 0);

  // A standard projection view keeps its plane.
  W().standardView = 0;
  RecordedErrors().clear();
  DoWindowStripIcon(at.h, at.v, 'F', 0);
  EXPECT_TRUE(RecordedErrors().empty());
  DoWindowStripIcon(at.h, at.v, 'G', 0);
  EXPECT_EQ(Errors(), std::vector<std::int16_t>{27});
  EXPECT_EQ(W().activePlane, 0);
  W().standardView = -1;

  // No view history: a long beep and nothing else.
  const std::int32_t beeps = gBeepCount;
  DoWindowStripIcon(at.h, at.v, 's', 0);
  EXPECT_EQ(gBeepCount, beeps + 1);
  EXPECT_EQ(gLastBeepUnits, 11);

  // Grid snap toggles; a waiting tool hears that the click was not a point.
  const std::int16_t grid = W().gridSnap;
  gToolInputActive = 1;
  gToolInputInterrupt = 0;
  DoWindowStripIcon(at.h, at.v, 'P', 0);
  EXPECT_EQ(W().gridSnap, grid ? 0 : 1);
  EXPECT_EQ(gToolInputInterrupt, 2);
  gToolInputActive = 0;
  DoWindowStripIcon(at.h, at.v, 'P', 0);
  EXPECT_EQ(W().gridSnap, grid);
}

TEST_F(ToolShell, DirectionSnapWithTheAllWindowsModifierSetsEveryWindowOfTheProject) {
  // Two more windows on Untitled-1's project.
  DoMenuCommand(kWindowsMenu, 1);
  DoMenuCommand(kWindowsMenu, 1);
  slot_ = gCurrentWindow;
  std::vector<std::int16_t> ring{slot_};
  for (std::int16_t s = W().nextWindow; s != slot_ && s >= 0 && ring.size() < 8; s = gWindowRecords[s].nextWindow)
    ring.push_back(s);
  ASSERT_GE(ring.size(), 3u);
  for (std::int16_t s : ring) gWindowRecords[s].directionSnap = 0;
  const Point at = Global(0.5, 0.5);
  DoWindowStripIcon(at.h, at.v, 'Z' + 3, 0);
  EXPECT_EQ(W().directionSnap, 3);
  EXPECT_EQ(gWindowRecords[ring[1]].directionSnap, 0) << "without the modifier only the current window";
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::KeyDown(win32::VK_MENU);
  DoWindowStripIcon(at.h, at.v, 'Z' + 2, 0);
  host::headless::KeyUp(win32::VK_MENU);
  host::headless::KeyUp(win32::VK_CONTROL);
  for (std::int16_t s : ring) EXPECT_EQ(gWindowRecords[s].directionSnap, 2) << "window " << s;
}

TEST_F(ToolShell, SetViewInAnIsometricWindowReportsAndRunsNoLoop) {
  const std::int16_t kind = W().projectionKind;
  W().projectionKind = 1;
  const double tilt = W().viewAngles[0], turn = W().viewAngles[2];
  ClickAt(Global(0.5, 0.5));  // would be taken by a loop that ran
  DoWindowStripIcon(0, 0, 'y', 0);
  EXPECT_EQ(Errors(), std::vector<std::int16_t>{38});
  EXPECT_EQ(W().viewAngles[0], tilt);
  EXPECT_EQ(W().viewAngles[2], turn);
  EXPECT_EQ(gViewKeyTool, -1);
  W().projectionKind = kind;
}

// What the shell refuses, it says in an alert with the message's id and its text.
TEST_F(ToolShell, RefusalsShowTheirMessages) {
  struct Case {
    std::function<void()> act;
    const char* id;
    const char* text;
  };
  const std::int16_t kind = W().projectionKind;
  const Case cases[] = {
      {[this] {
         ClearPickList(slot_, W().pickList, 0);
         SelectTool(284);
       },
       "S.5", "An entity must be selected before starting to record a transformation macro."},
      {[] { SelectTool(296); }, "S.12", "No macro has been assigned to this icon."},
      {[this] {
         gActiveToolId = -1;
         ClickAt(Global(0.5, 0.5));
         Pump();
       },
       "S.21", "No active tool selected from the tool palette."},
      {[this] {
         for (int i = 0; i < 80 && RecordedAlerts().empty(); ++i) DoWindowStripIcon(-1, -1, 'p', 1);
       },
       "S.29",
       "Unable to zoom in any closer. Reduce the Numeric Accuracy in the Working Units Options dialog to work at "
       "smaller scales."},
      {[this, kind] {
         W().projectionKind = 1;
         DoWindowStripIcon(0, 0, 'y', 0);
         W().projectionKind = kind;
       },
       "S.38", "The Set View and Rotate View commands can not be used with Isometric or Oblique views."},
  };
  for (const Case& c : cases) {
    RecordedAlerts().clear();
    c.act();
    ASSERT_EQ(RecordedAlerts().size(), 1u) << c.id;
    EXPECT_EQ(RecordedAlerts()[0].texts[1], c.id);
    EXPECT_EQ(RecordedAlerts()[0].texts[0], c.text) << c.id;
  }
  // The groups show their first choices again, and the pick tool is chosen.
  SelectTool(290);
  SelectTool(280);
  SelectTool(190);
}

// ---------------------------------------------------------------------------
// The prompts palette

TEST_F(ToolShell, TitlePlaceholdersExpandWithinTheirBuffer) {
  struct Case {
    std::function<void()> set;
    std::string in, out;
  };
  const Case cases[] = {
      {[] { gTransformCopyMode = 0; }, "Move<t> Objects", "Move Objects"},
      {[this] { W().activePlane = 0; }, "Plane <r>", "Plane XY"},
      {[this] { W().activePlane = 6; }, "Plane <r>", "Plane ZX"},
      {[] {}, "A<q>B", "A B"},
      {[] {}, "no placeholder <", "no placeholder <"},
      {[] {}, "<>x", "<>x"},
  };
  for (const Case& c : cases) {
    c.set();
    char text[kTitleTextSize] = {};
    std::snprintf(text, sizeof text, "%s", c.in.c_str());
    ExpandTitlePlaceholders(text);
    EXPECT_EQ(std::string(text), c.out) << c.in;
  }
  // A title of placeholders that would grow past 255 characters stays bounded.
  char guard[kTitleTextSize + 16];
  std::memset(guard, '#', sizeof guard);
  char* text = guard;
  std::string many;
  while (many.size() + 3 < kTitleTextSize - 1) many += "<c>";
  std::snprintf(text, kTitleTextSize, "%s", many.c_str());
  ExpandTitlePlaceholders(text);
  EXPECT_LE(std::strlen(text), 255u);
  for (std::size_t i = kTitleTextSize; i < sizeof guard; ++i) EXPECT_EQ(guard[i], '#') << "written past the end at " << i;
  W().activePlane = 0;
}

TEST_F(ToolShell, ChoosingAToolShowsItsTitle) {
  struct Case {
    std::int16_t tool;
    std::int16_t copyMode;
    const char* title;
  };
  const Case cases[] = {
      {222, 0, "Boolean Union"},
      {233, 0, "Select Tool"},  // the fixed polygons have no title of their own
      {291, 2, "Repeat Copy Rotate"},
      {290, 0, "Move"},
      {312, 0, "Move Reference Plane"},
  };
  for (const Case& c : cases) {
    gTransformCopyMode = c.copyMode;
    SelectTool(c.tool);
    // The title, then the tool's first prompt on the last line.
    std::string text = Transcript();
    for (int line = 0; line < 2; ++line) {
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
      if (line == 0) text.erase(text.find_last_of("\r\n") + 1);
    }
    const std::size_t cut = text.find_last_of("\r\n");
    EXPECT_EQ(cut == std::string::npos ? text : text.substr(cut + 1), c.title) << c.tool;
  }
  gTransformCopyMode = 0;
}

TEST_F(ToolShell, TheTranscriptKeepsThirtyLines) {
  for (int i = 0; i < 45; ++i) AppendPromptLine(("line " + std::to_string(i)).c_str(), 0, 1, 0);
  const std::string text = Transcript();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), kTranscriptLines);
  EXPECT_EQ(text.find("line 14\r"), std::string::npos);
  EXPECT_NE(text.find("line 44\r"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The progress window

class Progress : public ToolShell {
 protected:
  // Runs a job of the given ticks in steps of 5 ticks, spinning the busy cursor as
  // the operations do; answers the tick at which the window first showed, or -1.
  static int RunJob(int ticks, int phases = 1) {
    std::int32_t counter = 0;
    // The job starts on a whole tick (50 ms are 3 ticks), whatever ran before it.
    host::headless::AdvanceClock(50 - win32::GetTickCount() % 50);
    OpenProgressWindow(static_cast<std::int16_t>(phases), 0, 1);
    int shownAt = -1;
    for (int p = 0; p < phases; ++p) {
      counter = 0;
      BeginProgressPhase(0, ticks / phases, &counter, nullptr);
      for (int t = 0; t < ticks / phases; t += 5) {
        host::headless::AdvanceClock(5 * 1000 / 60 + 1);
        counter += 5;
        SpinBusyCursor(1);
        if (shownAt < 0 && ProgressWindowShown()) shownAt = p * ticks / phases + t + 5;
      }
    }
    return shownAt;
  }
};

TEST_F(Progress, TheWindowShowsOnlyForAJobThatLasts) {
  EXPECT_EQ(RunJob(100), -1);
  CloseProgressWindow(0);
  EXPECT_EQ(ProgressWindow(), nullptr);
  const int shown = RunJob(200);
  EXPECT_GE(shown, 120);  // the count reads 120 once 120 ticks have passed
  EXPECT_LE(shown, 120 + 11 + 5);
  CloseProgressWindow(0);
  EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST_F(Progress, NestedOpensShareTheOuterWindowAndPhasesSplitTheBar) {
  std::int32_t counter = 0;
  OpenProgressWindow(3, 0, 1);
  SetProgressShowDelay(0);
  WindowPtr outer = ProgressWindow();
  ASSERT_NE(outer, nullptr);
  OpenProgressWindow(1, 0, 1);
  CloseProgressWindow(0);
  EXPECT_EQ(ProgressWindow(), outer);
  BeginProgressPhase(0, 9, &counter, nullptr);
  host::headless::AdvanceClock(500);
  counter = 1;
  PollProgress();
  EXPECT_EQ(ProgressWindowShown(), 1);
  // The first bar is 289 pixels from 16: phases end at a third and two thirds.
  // (the next phase paints from one pixel right of the boundary).
  FinishProgressPhase();
  EXPECT_EQ(ProgressBarFillEdge() - 1, 16 + 289 * 1 / 3);
  BeginProgressPhase(0, 9, &counter, nullptr);
  FinishProgressPhase();
  EXPECT_EQ(ProgressBarFillEdge() - 1, 16 + 289 * 2 / 3);
  // An empty range counts as complete rather than dividing by nothing.
  BeginProgressPhase(5, 4, &counter, nullptr);
  host::headless::AdvanceClock(500);
  counter = 3;
  PollProgress();
  EXPECT_EQ(ProgressBarFillEdge(), 16 + 289 - 1) << "the last phase fills the bar to its inner edge";
  CloseProgressWindow(0);
  EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST_F(Progress, CtrlPeriodAbortsOnceUnlessStopIsDisabled) {
  OpenProgressWindow(1, 0, 1);
  std::int32_t counter = 0;
  BeginProgressPhase(0, 100, &counter, nullptr);
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::PressKey(win32::VK_OEM_PERIOD);
  host::headless::KeyUp(win32::VK_CONTROL);
  EXPECT_EQ(UserAborted(), 1);
  EXPECT_EQ(UserAborted(), 0);
  SetProgressStopState(kProgressStopDisabled);
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::PressKey(win32::VK_OEM_PERIOD);
  host::headless::KeyUp(win32::VK_CONTROL);
  EXPECT_EQ(UserAborted(), 0);
  CloseProgressWindow(0);
}

TEST_F(Progress, CtrlPeriodTypedDuringAJobIsSeenByTheWindowsPoll) {
  // Ctrl's key-down lies ahead of the '.': the window's own poll must still see Ctrl+'.'.
  OpenProgressWindow(1, 0, 1);
  SetProgressShowDelay(0);
  std::int32_t counter = 0;
  BeginProgressPhase(0, 100, &counter, nullptr);
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::PressKey(win32::VK_OEM_PERIOD);
  host::headless::KeyUp(win32::VK_CONTROL);
  host::headless::AdvanceClock(500);
  counter = 1;
  EXPECT_EQ(gAbortRequested, 0);
  PollProgress();
  EXPECT_EQ(gAbortRequested, 1) << "Stop pressed by the key";
  EXPECT_EQ(UserAborted(), 1);
  EXPECT_EQ(UserAborted(), 0);
  CloseProgressWindow(0);
}

TEST_F(Progress, AWindowNobodyDrawsHasItsUpdateTakenByThePoll) {
  // Without the application's update handler a pending update must still be taken:
  // left queued, the poll would read it again and again.
  WindowServices noUpdates = gWindowServices.Get();
  noUpdates.doUpdateEvent = nullptr;
  InterfaceOverride<WindowServices> services(gWindowServices, noUpdates);
  const UpdateCallback savedCallback = GetUpdateCallback();
  SetUpdateCallback(nullptr);
  Rect bounds{60, 60, 200, 160};
  const unsigned char title[] = "\x05" "Other";
  WindowPtr other = NewWindow(nullptr, &bounds, title, 1, 0, reinterpret_cast<WindowPtr>(-1), 0, 0);
  ASSERT_NE(other, nullptr);
  std::int32_t counter = 0;
  OpenProgressWindow(1, 0, 1);
  SetProgressShowDelay(0);
  BeginProgressPhase(0, 9, &counter, nullptr);
  GrafPtr port = CurrentPort();
  SetPort(other);
  Rect part{0, 0, 50, 50};
  InvalRect(&part);
  SetPort(port);
  host::headless::AdvanceClock(500);
  counter = 1;
  PollProgress();
  EventRecord e{};
  EXPECT_FALSE(EventAvail(updateMask, &e));
  CloseProgressWindow(0);
  DisposeWindow(other);
  SetUpdateCallback(savedCallback);
}

TEST_F(Progress, AJobOfMoreThanFiveMinutesBeepsAtTheClose) {
  for (const int ticks : {18000, 18001}) {
    OpenProgressWindow(1, 0, 0);
    std::int32_t counter = 0;
    BeginProgressPhase(0, 10, &counter, nullptr);
    host::headless::AdvanceClock(static_cast<win32::DWORD>(ticks * 1000 / 60));
    if (ticks % 3) host::headless::AdvanceClock(17);
    const std::int32_t beeps = gBeepCount;
    CloseProgressWindow(0);
    EXPECT_EQ(gBeepCount - beeps, ticks > 18000 ? 1 : 0) << ticks;
  }
}

// ---------------------------------------------------------------------------
// The extended cursor

TEST_F(ToolShell, DrawingTheExtendedCursorTwiceLeavesTheWindowAsItWas) {
  const std::uint8_t flags = gExtendedCursorFlags;
  gExtendedCursorFlags = 1 | 8;  // across the view, with the box
  AttachExtendedCursor(slot_);
  const ModelPoint point{0, 0, 0};
  Rect r = W().drawingRect;
  SetPort(W().window);
  Point topLeft{r.left, r.top};
  LocalToGlobal(&topLeft);
  auto grab = [&] {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < r.bottom - r.top; y += 2)
      for (int x = 0; x < r.right - r.left; x += 2)
        pixels.push_back(host::headless::Pixel(topLeft.h + gGlobalOrigin.x + x, topLeft.v + gGlobalOrigin.y + y));
    return pixels;
  };
  const auto before = grab();
  MoveExtendedCursor(slot_, &point);
  const auto drawn = grab();
  EXPECT_NE(drawn, before) << "the cross shows";
  DrawExtendedCursor(slot_);
  EXPECT_EQ(grab(), before);
  DrawExtendedCursor(slot_);
  MoveExtendedCursor(slot_, &point);  // erases the old cross, draws the new one
  DrawExtendedCursor(slot_);
  EXPECT_EQ(grab(), before);
  ReleaseExtendedCursor();
  gExtendedCursorFlags = flags;
}

}  // namespace
