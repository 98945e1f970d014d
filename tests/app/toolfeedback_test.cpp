// What a tool tells the user on the modeling road: its title in the Prompts palette, the
// Edit menu's names of the steps Undo and Redo take, the echo of what was typed, and why
// nothing changed when a tool refuses.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/generationsettings.h"
#include "model/objects.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "views/viewstate.h"
#include "views/previewpanes.h"
#include "toolbox/quickdraw.h"
#include "tests/app/session_fixture.h"

namespace apptest {
namespace {

class ToolFeedback : public SessionTest {};

// An icon double-clicked for its options, left as they were, and a tool chosen while
// another waits for a point: each showing of the title adds it and its first prompt to
// the transcript, as a console does; none is written over another.
TEST_F(ToolFeedback, ATitleShownAgainIsAddedToTheTranscript) {
  const std::int16_t query = EntryOf(345, false);
  ASSERT_GE(query, 0);
  const win32::POINT cell = EntryCentre(query);
  RunDialogs(
      [&] {
        host::headless::AdvanceClock(2000);
        host::headless::Click(cell.x, cell.y);
        host::headless::Click(cell.x, cell.y);
      },
      {{5215, cancel}});
  EXPECT_EQ(PromptLine(1), "Query");
  EXPECT_EQ(PromptLine(3), "Query") << Transcript();

  // The rectangle takes its first corner; the Query icon is clicked while it waits for the second.
  ASSERT_TRUE(ChooseTool(230));
  MoveIntoWindow();
  RunStepsWhileToolWaits({[&] {
                           host::headless::AdvanceClock(2000);
                           host::headless::Click(cell.x, cell.y);
                         }},
                         [] {
                           TypeLine("0,0,0");
                           Pump();
                         });
  Pump();
  EXPECT_EQ(gActiveToolId, 345);
  EXPECT_EQ(PromptLine(1), "Query");
  EXPECT_NE(Transcript().find("Second Corner"), std::string::npos) << Transcript();
}

// Keys typed into the Prompts palette's field, and its caret blinking, draw inside the
// palette's text area: the check-box column beside it stays as it was.
TEST_F(ToolFeedback, TypedCoordinatesStayOutOfThePromptsCheckBoxColumn) {
  FloatingPalette* prompts = FloatingPaletteAt(kPromptsPalette);
  ASSERT_TRUE(prompts && prompts->window);
  Rect box{};
  GetControlBounds(PromptCheckBoxes()[0], &box);
  Rect port{};
  GetPortRect(&port, prompts->window);
  auto column = [&] {
    std::vector<std::uint32_t> pixels;
    const win32::POINT a = ScreenPoint(prompts->window, Point{box.left - 2, port.top + 14});
    const win32::POINT b = ScreenPoint(prompts->window, Point{port.right - 15, port.bottom});
    for (int y = a.y; y < b.y; ++y)
      for (int x = a.x; x < b.x; ++x) pixels.push_back(host::headless::Pixel(x, y));
    return pixels;
  };
  ASSERT_TRUE(ChooseTool(230));
  MoveIntoWindow();
  std::vector<std::uint32_t> before, during;
  RunStepsWhileToolWaits({[&] {
                            before = column();
                            host::headless::Type(std::string(60, '7'));
                            for (int k = 0; k < 8; ++k) {
                              host::headless::AdvanceClock(600);  // the caret blinks
                              Pump();
                            }
                            during = column();
                            host::headless::PressKey(win32::VK_ESCAPE);
                          }},
                         [] {
                           TypeLine("0,0,0");
                           Pump();
                         });
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(during, before);
}

// The Revolution and Sweep tools' titles follow the type chosen in their options dialogs,
// opened by a double click on the icon.
TEST_F(ToolFeedback, TheRevolutionAndSweepTitlesNameTheTypeChosen) {
  struct Case {
    std::int16_t popout;  // the tool's place in the Derivative Objects pop-out
    std::int16_t tool;
    std::int32_t dialog;
    int firstRadio;
    std::vector<const char*> titles;  // by type
  };
  const Case cases[] = {
      {2, 212, 5004, 4,
       {"Lathed Object", "Solid/Surface Helix", "Wire Helix About Axis", "Wire Helix Along Path", "Screw/Bolt",
        "Spiral Stair"}},
      {3, 214, 5005, 10, {"Sweep", "Two Source Sweep", "Two Path Sweep", "Boundary Sweep"}},
  };
  const win32::POINT cell = EntryCentre(EntryOf(10, true));
  for (const Case& c : cases) {
    ChooseFromPopout(10, c.popout);
    ASSERT_EQ(gActiveToolId, c.tool);
    for (std::size_t type = 0; type < c.titles.size(); ++type) {
      SCOPED_TRACE(c.titles[type]);
      RunDialogs(
          [&] {
            host::headless::AdvanceClock(2000);
            host::headless::Click(cell.x, cell.y);
            host::headless::Click(cell.x, cell.y);
          },
          {{c.dialog, c.firstRadio + static_cast<int>(type)}, {c.dialog, ok}});
      EXPECT_EQ(gActiveToolId, c.tool);
      EXPECT_EQ(PromptLine(1), c.titles[type]);
    }
  }
}

// Two boxes joined by Union and the result moved; both undone, then one redone: the Edit
// menu names the Move as the next step to redo, and Redo then redoes the Move.
TEST_F(ToolFeedback, RedoAfterACompoundStepNamesTheStepItRedoes) {
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "20,20,0", "10"});
  TypeInput({"10,10,0", "30,30,0", "10"});
  ASSERT_EQ(LiveObjects().size(), 2u);
  ChooseFromPopout(11, 0);  // Union
  ASSERT_EQ(gActiveToolId, 222);
  Run({At({0, 10, 10}), At({30, 20, 10})});  // an edge only the first box has, then one only the second has
  const std::int32_t joined = LiveObjects().back();
  ASSERT_GT(joined, 1) << "the union is made";
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Union", 0), 0u) << EditItem(kEditUndo);

  ChooseFromPopout(16, 0);  // Move
  ASSERT_EQ(gActiveToolId, 290);
  // The union picked at a point of its base, which the Move takes from: the point it goes to.
  Run({At({0, 10, 0}), Typed("0,-40,0")});
  const ObjectRecord& u = W().project.objects[joined];
  auto lowestY = [&u] {
    double y = 1e9;
    for (std::int32_t p = 0; p <= u.lastPoint; ++p) y = std::min(y, u.points[p].y);
    return y;
  };
  const double moved = lowestY();  // the click took the nearest point of the plane
  ASSERT_NEAR(moved, -50, 1) << "moved";
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Move", 0), 0u) << EditItem(kEditUndo);

  CtrlKey('Z');
  CtrlKey('Z');
  EXPECT_FALSE(ObjectSlotInUse(&W().project.objects[joined]));
  EXPECT_EQ(EditItem(kEditRedo).rfind("Redo Union", 0), 0u) << EditItem(kEditRedo);
  CtrlKey('B');
  ASSERT_TRUE(ObjectSlotInUse(&W().project.objects[joined]));
  EXPECT_NEAR(lowestY(), 0, 1e-9) << "the union is back where it was made";
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Union", 0), 0u) << EditItem(kEditUndo);
  EXPECT_EQ(EditItem(kEditRedo).rfind("Redo Move", 0), 0u) << EditItem(kEditRedo);
  CtrlKey('B');
  EXPECT_EQ(lowestY(), moved) << "Redo redid the Move";
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Move", 0), 0u) << EditItem(kEditUndo);
  // Undone once more, the names stand as they did.
  CtrlKey('Z');
  EXPECT_NEAR(lowestY(), 0, 1e-9);
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Union", 0), 0u) << EditItem(kEditUndo);
  EXPECT_EQ(EditItem(kEditRedo).rfind("Redo Move", 0), 0u) << EditItem(kEditRedo);
}

// Corners typed with the mouse resting on the Prompts palette: the height counts from
// where the mouse first comes into the window, not from the last corner. The mouse comes
// in above that corner at the height of 5; a click there at the height of 25 builds a box
// 20 high.
TEST_F(ToolFeedback, AHeightDraggedAfterTypedCornersCountsFromTheFirstMove) {
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  FloatingPalette* prompts = FloatingPaletteAt(kPromptsPalette);
  Rect port{};
  GetPortRect(&port, prompts->window);
  const win32::POINT resting = ScreenPoint(prompts->window, Point{(port.left + port.right) / 2, port.bottom - 5});
  const win32::POINT entering = ScreenPoint(W().window, Local({40, 30, 5}));
  const win32::POINT above = ScreenPoint(W().window, Local({40, 30, 25}));
  host::headless::MoveMouse(resting.x, resting.y);
  Pump();
  std::vector<std::function<void()>> steps = {
      [] { TypeLine("40,30,0"); },
      [&] { host::headless::MoveMouse(entering.x, entering.y); },
      [&] { host::headless::MoveMouse(above.x, above.y); },
      [&] {
        host::headless::AdvanceClock(2000);
        host::headless::Click(above.x, above.y);
      }};
  RunStepsWhileToolWaits(steps, [] {
    TypeLine("0,0,0");
    Pump();
  });
  Pump();
  const std::vector<std::int32_t> live = LiveObjects();
  ASSERT_EQ(live.size(), 1u);
  const ObjectRecord& box = W().project.objects[live[0]];
  double low = 1e9, high = -1e9;
  for (std::int32_t p = 0; p <= box.lastPoint; ++p) low = std::min(low, box.points[p].z), high = std::max(high, box.points[p].z);
  // A pixel's worth of the view either way.
  EXPECT_NEAR(high - low, 20, 1.5) << Transcript();
}

namespace {

double Volume(const ObjectRecord& o) { return std::fabs(ObjectVolume(&o, nullptr)); }

}  // namespace

// Input typed for a Move and a Uniform Scale is echoed on its prompt line as it was taken,
// the value alone.
TEST_F(ToolFeedback, ATypedValueIsEchoedAlone) {
  ChooseFromPopout(6, 1);
  ChooseFromPopout(7, 0);
  TypeInput({"0,0,0", "20,20,0", "10"});
  ChooseFromPopout(16, 0);  // Move
  Run({At({0, 10, 0}), Typed("0,-40,0")});
  EXPECT_EQ(PromptLine(2), "Move Object To (x,y,z) : 0'-0\", -3'-4\", 0'-0\"") << Transcript();
  ChooseFromPopout(16, 3);  // Uniform Scale
  Run({At({0, -40, 0}), Typed("0,0,0"), Typed("2")});
  EXPECT_EQ(PromptLine(2), "Scale Factor : 2.000") << Transcript();
  const ObjectRecord& box = W().project.objects[LiveObjects().back()];
  EXPECT_NEAR(Volume(box), 8 * 4000, 1e-6) << "scaled by 2";
}

// An object picked before the Move tool is chosen moves by a distance typed in relative
// coordinates, with no click in the window: Return gives the tool its input.
TEST_F(ToolFeedback, APickedObjectMovesByATypedDistanceWithoutAClick) {
  ChooseFromPopout(6, 1);
  ChooseFromPopout(7, 0);
  TypeInput({"0,0,0", "20,20,0", "10"});
  const std::int32_t box = LiveObjects().back();
  ASSERT_TRUE(ChooseTool(190));  // Pick
  Run({At({10, 0, 10})});        // the box's top edge
  ASSERT_EQ(W().pickList->last, 0);
  ChooseFromPopout(16, 0);  // Move
  // The Prompts palette's "A" box: relative coordinates from now on.
  Rect check{};
  GetControlBounds(PromptCheckBoxes()[0], &check);
  const win32::POINT at = ScreenPoint(FloatingPaletteAt(kPromptsPalette)->window,
                                      Point{(check.left + check.right) / 2, (check.top + check.bottom) / 2});
  host::headless::AdvanceClock(2000);
  host::headless::Click(at.x, at.y);
  Pump();
  ASSERT_EQ(gPromptCoordinateFormat & 1, 0) << "relative";
  Run({Typed("-24,6,0")});
  EXPECT_TRUE(RecordedErrors().empty()) << RecordedErrors()[0].list << "/" << RecordedErrors()[0].index;
  const ObjectRecord& o = W().project.objects[box];
  double lowX = 1e9, lowY = 1e9;
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) lowX = std::min(lowX, o.points[p].x), lowY = std::min(lowY, o.points[p].y);
  EXPECT_NEAR(lowX, -24, 1e-9) << Transcript();
  EXPECT_NEAR(lowY, 6, 1e-9) << Transcript();
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Move", 0), 0u) << EditItem(kEditUndo);
  // The move and the pick it kept are one step: undone, the menu names the step before.
  CtrlKey('Z');
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Extruded Object", 0), 0u) << EditItem(kEditUndo);
  EXPECT_EQ(EditItem(kEditRedo).rfind("Redo Move", 0), 0u) << EditItem(kEditRedo);
}

// A Uniform Scale by a typed factor of 0 (taken as 1) is applied as any other, with its
// step and no message; a hole whose depth points out of the object records no step and
// says why.
TEST_F(ToolFeedback, AScaleThatMovesNothingIsAppliedAndAHoleOutOfTheObjectSaysWhy) {
  ChooseFromPopout(6, 1);
  ChooseFromPopout(7, 0);
  TypeInput({"0,0,0", "20,20,0", "10"});
  const std::int32_t box = LiveObjects().back();
  const std::string undo = EditItem(kEditUndo);
  std::int32_t newest = *W().journalNewest;
  ASSERT_EQ(undo.rfind("Undo Extruded Object", 0), 0u) << undo;

  ChooseFromPopout(16, 3);  // Uniform Scale
  Run({At({0, 10, 0}), Typed("0,0,0"), Typed("0")});
  EXPECT_TRUE(RecordedErrors().empty());
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Uniform Scale", 0), 0u) << EditItem(kEditUndo);
  EXPECT_NE(*W().journalNewest, newest) << "a step of its own";
  EXPECT_NEAR(Volume(W().project.objects[box]), 4000, 1e-6);
  CtrlKey('Z');
  ASSERT_EQ(EditItem(kEditUndo), undo);
  newest = *W().journalNewest;
  RecordedErrors().clear();

  auto unchanged = [&](const char* what, std::int16_t message) {
    EXPECT_EQ(EditItem(kEditUndo), undo) << what;
    EXPECT_EQ(*W().journalNewest, newest) << what << ": no step";
    EXPECT_NEAR(Volume(W().project.objects[box]), 4000, 1e-6) << what;
    ASSERT_EQ(RecordedErrors().size(), 1u) << what;
    EXPECT_EQ(RecordedErrors()[0].list, 130) << what;
    EXPECT_EQ(RecordedErrors()[0].index, message) << what;
    EXPECT_EQ(LiveObjects(), std::vector<std::int32_t>{box}) << what;
    RecordedErrors().clear();
  };

  // The top face picked by two of its edges, then a rectangle hole drawn on it with a
  // height out of the box.
  ChooseFromPopout(13, 3);  // the face level
  ASSERT_TRUE(ChooseTool(190));
  Run({At({10, 0, 10}), At({0, 10, 10})});
  ASSERT_EQ(W().pickList->last, 0);
  ChooseFromPopout(6, 7);  // Insert Hole
  ASSERT_EQ(gShapeObjectType, 207);
  ChooseFromPopout(7, 0);
  Run({Typed("5,5,10"), Typed("15,15,10"), Typed("5")});
  unchanged("a hole out of the object", 63);
  // Into the object, it drills.
  Run({Typed("5,5,10"), Typed("15,15,10"), Typed("-5")});
  EXPECT_EQ(EditItem(kEditUndo).rfind("Undo Insert Hole", 0), 0u) << EditItem(kEditUndo);
  EXPECT_LT(Volume(W().project.objects[LiveObjects().back()]), 4000 - 100);
}

// A 2D enclosure whose centred wall is wider than the rectangle drawn: the inner side
// cannot be offset inwards, and the tool says so (O.5) and makes nothing.
TEST_F(ToolFeedback, AnEnclosureWallWiderThanItsShapeIsRefused) {
  ChooseFromPopout(6, 3);  // 2D Enclosure
  ASSERT_EQ(gShapeObjectType, 205);
  const win32::POINT cell = EntryCentre(EntryOf(6, true));
  RunDialogs(
      [&] {
        host::headless::AdvanceClock(2000);
        host::headless::Click(cell.x, cell.y);
        host::headless::Click(cell.x, cell.y);
      },
      {{5041, 6}, {5041, 10}, {5041, ok, [](win32::HWND) { ReplaceFieldText("10'"); }}});
  ChooseFromPopout(7, 0);
  const std::int32_t newest = *W().journalNewest;
  TypeInput({"0,0,0", "48,48,0"});
  EXPECT_TRUE(LiveObjects().empty()) << "nothing is made";
  EXPECT_EQ(*W().journalNewest, newest) << "no step";
  ASSERT_EQ(RecordedErrors().size(), 1u);
  EXPECT_EQ(RecordedErrors()[0].list, 133);
  EXPECT_EQ(RecordedErrors()[0].index, 5);
  // A wall that fits is built.
  RecordedErrors().clear();
  TypeInput({"0,0,0", "240,240,0"});
  ASSERT_EQ(LiveObjects().size(), 1u);
  EXPECT_TRUE(RecordedErrors().empty());
  const ObjectRecord& wall = W().project.objects[LiveObjects()[0]];
  double low = 1e9, high = -1e9;
  for (std::int32_t p = 0; p <= wall.lastPoint; ++p) low = std::min(low, wall.points[p].x), high = std::max(high, wall.points[p].x);
  EXPECT_NEAR(low, -60, 1e-9);
  EXPECT_NEAR(high, 300, 1e-9);
}

// A lathe of more steps than Hidden Line can show faces of one object: choosing Hidden
// Line says which limit was met and what to do, in words, and the window stays in Wire
// Frame; no memory alert is shown.
TEST_F(ToolFeedback, HiddenLineNamesTheFaceLimitALatheOfManyStepsMeets) {
  ChooseFromPopout(6, 0);  // Surface objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"20,0,0", "30,10,0"});
  ASSERT_EQ(LiveObjects().size(), 1u);
  ChooseFromPopout(10, 2);  // Revolution
  ASSERT_EQ(gActiveToolId, 212);
  const win32::POINT cell = EntryCentre(EntryOf(10, true));
  RunDialogs(
      [&] {
        host::headless::AdvanceClock(2000);
        host::headless::Click(cell.x, cell.y);
        host::headless::Click(cell.x, cell.y);
      },
      {{5004, 4}, {5004, 16}, {5004, 14}, {5004, ok, [](win32::HWND) { ReplaceFieldText("8200"); }}});
  // The profile by its outer edge, then the y axis by its line.
  Run({At({30, 5, 0}), At({0, 25, 0})});
  ASSERT_EQ(LiveObjects().size(), 2u);
  const ObjectRecord& lathe = W().project.objects[LiveObjects().back()];
  ASSERT_GT(lathe.lastFace + 1, 32768) << "more faces than one object may show";
  RecordedAlerts().clear();
  CtrlKey('H');
  EXPECT_EQ(W().displayMode, kDisplayWireFrame);
  for (const AlertCall& a : RecordedAlerts()) EXPECT_NE(a.id, kMemoryAlert) << a.texts[0] << " / " << a.texts[1];
  ASSERT_EQ(RecordedErrors().size(), 1u);
  EXPECT_EQ(RecordedErrors()[0].list, 128);
  EXPECT_EQ(RecordedErrors()[0].index, 49);
}

// A wire helix of three turns asked for By Steps: the angle of 1080 degrees meant as the
// whole is refused for a step (each step would turn whole turns: a straight line), with
// Total ticked in the group that sets what the length is; 15 degrees a step makes the
// helix, which goes round the axis.
TEST_F(ToolFeedback, AWireHelixStepOfWholeTurnsIsRefusedInItsOptions) {
  struct KeptHelix {
    HelixOptions options = gHelixOptions;
    ~KeptHelix() { gHelixOptions = options; }
  } kept;
  ChooseFromPopout(10, 2);  // Revolution
  ASSERT_EQ(gActiveToolId, 212);
  const win32::POINT cell = EntryCentre(EntryOf(10, true));
  auto typed = [](const char* text) { return [text](win32::HWND) { ReplaceFieldText(text); }; };
  std::string groupLabel, refusal;
  auto text = [](std::string* out, int item) {
    return [out, item](win32::HWND d) {
      char t[512] = {};
      win32::GetDlgItemTextA(d, item, t, sizeof t);
      *out = t;
    };
  };
  RunDialogs(
      [&] {
        host::headless::AdvanceClock(2000);
        host::headless::Click(cell.x, cell.y);
        host::headless::Click(cell.x, cell.y);
      },
      {{5004, 6},   // Wire Helix About Axis
       {5004, 20},  // Helix Options...
       {5117, 4, text(&groupLabel, 20)},  // By Steps
       {5117, 11},                         // # Of Steps
       {5117, 16, typed("72")},            // Revolution Angle
       {5117, 21, typed("1080")},          // Total
       {5117, ok},                         // refused
       {2000, ok, text(&refusal, 2)},      // the message
       {5117, ok, typed("15")},            // the angle field has the keyboard again
       {5004, ok}});
  EXPECT_NE(groupLabel.find("Length"), std::string::npos) << "the group is labelled \"" << groupLabel << "\"";
  EXPECT_NE(refusal.find("Whole Number Of Turns"), std::string::npos) << refusal;
  EXPECT_EQ(gHelixOptions.method, 0);
  EXPECT_EQ(gHelixOptions.angleMode, 0);
  EXPECT_NEAR(gHelixOptions.angle * 72, 6 * M_PI, 1e-9);

  // The tool on the y axis: 73 points round it, three turns.
  Run({At({0, 25, 0})});
  ASSERT_EQ(LiveObjects().size(), 1u);
  const ObjectRecord& helix = W().project.objects[LiveObjects()[0]];
  ASSERT_EQ(helix.lastPoint, 72);
  double turned = 0;
  for (std::int32_t i = 1; i <= helix.lastPoint; ++i) {
    const ModelPoint a = helix.points[i - 1], b = helix.points[i];
    turned += std::remainder(std::atan2(b.z, b.x) - std::atan2(a.z, a.x), 2 * M_PI);
    EXPECT_NEAR(std::hypot(b.x, b.z), gHelixOptions.radius, 1e-6) << i;
  }
  EXPECT_NEAR(std::fabs(turned), 6 * M_PI, 1e-6) << "three turns about the y axis";
}

// A torus lathed from a circle, in Hidden Line: every line pixel lies on the exact line
// of an edge (within half a pixel across it), as a line drawn once does, also where edges
// are cut into pieces by the edges that cross them along the inner silhouette.
TEST_F(ToolFeedback, HiddenLinesOfALathedTorusLieOnTheirEdges) {
  ChooseFromPopout(6, 0);  // Surface objects
  ChooseFromPopout(7, 9);  // the circle by centre and radius
  ASSERT_EQ(gActiveToolId, 240);
  TypeInput({"40,0,0", "15"});
  ChooseFromPopout(10, 2);  // Revolution: a lathe of the circle about the y axis
  Run({At({40, 15, 0}), At({0, 25, 0})});
  ASSERT_EQ(LiveObjects().size(), 2u);
  CtrlKey('F');
  CtrlKey('H');
  ASSERT_EQ(W().displayMode, kDisplayHiddenLine);

  // Every edge of the model as it is mapped to the window, in pixels.
  struct Line {
    double h0, v0, h1, v1;
  };
  std::vector<Line> lines;
  const WindowRecord& w = W();
  const double pw = w.drawingRect.right - w.drawingRect.left, ph = w.drawingRect.bottom - w.drawingRect.top;
  auto pixel = [&](ModelPoint p, double* h, double* v) {
    ProjectToView(slot_, &p);
    *h = w.drawingRect.left + (p.x - w.viewRect[0]) / (w.viewRect[2] - w.viewRect[0]) * pw;
    *v = w.drawingRect.top + ph - (p.y - w.viewRect[1]) / (w.viewRect[3] - w.viewRect[1]) * ph;
  };
  for (std::int32_t i : LiveObjects()) {
    const ObjectRecord& o = w.project.objects[i];
    for (std::int32_t k = 0; k <= o.lastSegment; ++k) {
      const SegmentRecord& sg = o.segments[k];
      if (sg.startPoint < 0 || sg.next < 0) continue;
      Line l{};
      pixel(o.points[sg.startPoint], &l.h0, &l.v0);
      pixel(o.points[o.segments[sg.next].startPoint], &l.h1, &l.v1);
      lines.push_back(l);
    }
  }
  // The pixels each line passes within half a pixel of, across its major axis.
  const int left = w.drawingRect.left, top = w.drawingRect.top, width = static_cast<int>(pw), height = static_cast<int>(ph);
  std::vector<char> onALine(static_cast<std::size_t>(width * height), 0);
  auto mark = [&](int x, int y) {
    if (x >= left && y >= top && x < left + width && y < top + height) onALine[(y - top) * width + (x - left)] = 1;
  };
  for (const Line& l : lines) {
    const double dh = l.h1 - l.h0, dv = l.v1 - l.v0;
    const bool alongH = std::fabs(dh) >= std::fabs(dv);
    const double a0 = alongH ? l.h0 : l.v0, a1 = alongH ? l.h1 : l.v1, b0 = alongH ? l.v0 : l.h0;
    const double slope = a1 == a0 ? 0 : (alongH ? dv / dh : dh / dv);
    for (int a = static_cast<int>(std::ceil(std::min(a0, a1) - 0.5)); a <= std::floor(std::max(a0, a1) + 0.5); ++a) {
      const double b = b0 + (a - a0) * slope;
      for (int k = static_cast<int>(std::ceil(b - 0.5 - 1e-3)); k <= std::floor(b + 0.5 + 1e-3); ++k)
        alongH ? mark(a, k) : mark(k, a);
    }
  }
  // The palettes over the window are left out.
  const std::vector<win32::RECT> covers = ShownPaletteRects();
  const win32::POINT origin = ScreenPoint(w.window, Point{0, 0});
  // Within the model's extent on the screen.
  double lowH = 1e9, highH = -1e9, lowV = 1e9, highV = -1e9;
  for (const Line& l : lines) {
    lowH = std::min({lowH, l.h0, l.h1}), highH = std::max({highH, l.h0, l.h1});
    lowV = std::min({lowV, l.v0, l.v1}), highV = std::max({highV, l.v0, l.v1});
  }
  int inked = 0;
  std::vector<std::string> astray;
  for (int y = std::max<int>(top + 1, static_cast<int>(lowV) - 2); y < std::min<int>(top + height - 1, static_cast<int>(highV) + 3); ++y)
    for (int x = std::max<int>(left + 1, static_cast<int>(lowH) - 2); x < std::min<int>(left + width - 1, static_cast<int>(highH) + 3); ++x) {
      const int sx = origin.x + x, sy = origin.y + y;
      if ((host::headless::Pixel(sx, sy) & 0xFFFFFF) != 0) continue;
      bool covered = false;
      for (const win32::RECT& r : covers) covered = covered || (sx >= r.left - 1 && sx <= r.right && sy >= r.top - 1 && sy <= r.bottom);
      if (covered) continue;
      ++inked;
      if (!onALine[(y - top) * width + (x - left)] && astray.size() < 20) astray.push_back(std::to_string(x) + "," + std::to_string(y));
    }
  EXPECT_GT(inked, 2000) << "the torus is drawn";
  EXPECT_EQ(astray, std::vector<std::string>{}) << "line pixels off every edge";
}


// Shadow Casting is titled and asks for what its option says: "Object Casts Shadow" or,
// chosen in its options dialog (a double click on the icon), "Object Does Not Cast Shadow".
TEST_F(ToolFeedback, ShadowCastingAsksForWhatItsOptionSets) {
  ASSERT_TRUE(ChooseTool(317));
  // The cell that shows the tool: its own, or its group's.
  std::int16_t entry = EntryOf(317, false);
  for (std::int16_t i = 0; entry < 0 && i < gToolPalettes[kModelingToolSet].entryCount; ++i) {
    const ToolEntry& e = gToolPalettes[kModelingToolSet].entries[i];
    if (e.state != kGroupEntry) continue;
    const ToolPalette& g = gToolPalettes[e.toolId];
    for (std::int16_t k = 0; k < g.entryCount; ++k)
      if (g.entries[k].toolId == 317) entry = i;
  }
  ASSERT_GE(entry, 0);
  const win32::POINT cell = EntryCentre(entry);
  struct Case {
    int radio;
    const char* title;
    const char* prompt;
  };
  for (const Case& c : {Case{5, "Set No Shadow Casting", "Select Object/Group To Not Cast Shadows"},
                        Case{4, "Set Shadow Casting", "Select Object/Group To Cast Shadows"}}) {
    RunDialogs(
        [&] {
          host::headless::AdvanceClock(2000);
          host::headless::Click(cell.x, cell.y);
          host::headless::Click(cell.x, cell.y);
        },
        {{5202, c.radio}, {5202, ok}});
    EXPECT_EQ(gActiveToolId, 317);
    EXPECT_EQ(PromptLine(1), c.title);
    EXPECT_EQ(PromptLine(0), c.prompt);
  }
}


// The clipboard's preview pane shows its rotate tool's cursor while the mouse is over it,
// and the pane's tool is the arrow again once the dialog is closed.
TEST_F(ToolFeedback, ThePreviewPaneShowsItsToolsCursorUntilTheDialogCloses) {
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "20,20,0", "10"});
  CtrlKey('A');
  CtrlKey('C');
  win32::HCURSOR over = nullptr;
  std::int32_t id = 0;
  std::int8_t tool = 0;
  host::headless::SetIdleHandler([&, step = 0]() mutable {
    if (gDialogDepth < 0) return false;
    win32::HWND d = gDialogWindows[gDialogDepth];
    if (step == 0) {
      id = gDialogLevels[gDialogDepth].dialogId;
      const Rect& pane = gPreviewPaneRects[1];
      const win32::POINT at = ScreenPoint(d, Point{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2});
      host::headless::MoveMouse(at.x, at.y);
    } else if (step == 1) {
      over = host::headless::ShownCursor();
      tool = gPreviewTool;
      host::headless::PressKey(win32::VK_ESCAPE);
    } else {
      return false;
    }
    ++step;
    return true;
  });
  ASSERT_TRUE(QueueMenuChoice("Edit", {24}));  // Show kelv·Q Clipboard...
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_EQ(id, 2930);
  EXPECT_EQ(tool, 8) << "rotate, in a modeling window";
  ASSERT_NE(GetCursor(300), nullptr);
  EXPECT_EQ(over, GetCursor(300));
  EXPECT_EQ(gDialogDepth, -1);
  EXPECT_EQ(gPreviewTool, 9) << "the arrow";
}

}  // namespace
}  // namespace apptest
