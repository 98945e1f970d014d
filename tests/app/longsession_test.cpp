// One long session of modeling in one run of the program, as a user works: tools chosen
// across the Tools palette's groups, shapes and values typed into the Prompts palette,
// tools left with Escape, a Boolean, undo and redo, Query Object and a rename in the
// Objects palette left without a change, a group made, undone and made again, the sun
// pasted over itself and the paste undone, a perspective view set in View Parameters,
// scrolled and rendered, the project saved, closed and opened again and built on. After every step the
// Prompts palette shows the current prompt on its last row, the Edit menu names the steps
// Undo and Redo take next, a tool left with Escape leaves nothing drawn, the render shows
// the model where the window's projection puts it, and new objects take new names.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/attributes.h"
#include "model/copyname.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "display/lightpicking.h"
#include "display/lights.h"
#include "tests/app/session_fixture.h"
#include "toolbox/textedit.h"

namespace apptest {
namespace {

std::string Trimmed(std::string s) {
  const std::size_t tab = s.find('\t');
  if (tab != std::string::npos) s.resize(tab);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class LongSession : public SessionTest {
 protected:
  // The steps the session made, as the user knows them.
  std::vector<std::string> undo_, redo_;
  int choices_ = 0;

  void Recorded(const std::string& name) {
    undo_.push_back(name);
    redo_.clear();
  }
  void Undo() {
    CtrlKey('Z');
    redo_.push_back(undo_.back());
    undo_.pop_back();
    Check("Undo");
  }
  void Redo() {
    CtrlKey('B');
    undo_.push_back(redo_.back());
    redo_.pop_back();
    Check("Redo");
  }

  // What the user reads after a step.
  void Check(const std::string& step) {
    SCOPED_TRACE(step);
    const std::vector<PromptRow> rows = VisiblePromptRows();
    ASSERT_FALSE(rows.empty());
    // The transcript's last line stands on the last row, or on the row after the lines
    // above it while they do not fill the palette; every row shows its text.
    const int count = TEGetLineCount(PromptTranscript());
    const std::size_t lastRow = static_cast<std::size_t>(std::min<int>(count, static_cast<int>(rows.size())) - 1);
    EXPECT_EQ(rows[lastRow].line, count - 1) << "the last line on its row";
    std::string last = rows[lastRow].text;
    while (!last.empty() && last.back() == ' ') last.pop_back();
    const std::string prompt = PromptLine(0);
    EXPECT_TRUE(prompt.size() >= last.size() && prompt.compare(prompt.size() - last.size(), last.size(), last) == 0)
        << "shown: \"" << last << "\", the prompt: \"" << prompt << "\"";
    for (const PromptRow& r : rows) {
      const bool blank = r.text.find_first_not_of(' ') == std::string::npos;
      if (blank)
        EXPECT_EQ(r.ink, 0) << "row of line " << r.line;
      else
        EXPECT_GT(r.ink, 20) << "row of line " << r.line << ", \"" << r.text << "\"";
    }
    EXPECT_EQ(Trimmed(EditItem(1)), undo_.empty() ? "Undo" : "Undo " + Trimmed(undo_.back()));
    EXPECT_EQ(Trimmed(EditItem(2)), redo_.empty() ? "Redo" : "Redo " + Trimmed(redo_.back()));
    EXPECT_TRUE(PalettesInFrontOf(W().window)) << "the floating palettes in front of the window";
  }

  void Choose(std::int16_t group, std::int16_t k) {
    ChooseFromPopout(group, k);
    ++choices_;
    Check("choice " + std::to_string(group) + "/" + std::to_string(k) + ", tool " + std::to_string(gActiveToolId));
  }

  // The drawing area's pixels round two world points, less what the palettes cover; the
  // mouse rests on the Tools palette meanwhile.
  std::vector<std::uint32_t> AreaPixels(ModelPoint a, ModelPoint b) {
    const win32::POINT rest = EntryCentre(0);
    host::headless::MoveMouse(rest.x, rest.y);
    Pump();
    const win32::POINT pa = ScreenPoint(W().window, Local(a)), pb = ScreenPoint(W().window, Local(b));
    const win32::POINT top = ScreenPoint(W().window, Point{W().drawingRect.left, W().drawingRect.top});
    const win32::POINT bottom = ScreenPoint(W().window, Point{W().drawingRect.right, W().drawingRect.bottom});
    const std::vector<win32::RECT> covers = ShownPaletteRects();
    std::vector<std::uint32_t> out;
    for (int y = std::max<int>(top.y, std::min(pa.y, pb.y) - 40); y < std::min<int>(bottom.y, std::max(pa.y, pb.y) + 40); ++y)
      for (int x = std::max<int>(top.x, std::min(pa.x, pb.x) - 40); x < std::min<int>(bottom.x, std::max(pa.x, pb.x) + 40); ++x) {
        bool covered = false;
        for (const win32::RECT& r : covers) covered = covered || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        out.push_back(covered ? 0xFF000000u : host::headless::Pixel(x, y) & 0xFFFFFF);
      }
    return out;
  }

  // A shape tool started by a typed first point, its feedback drawn to the second, then
  // Escape: the window shows what it showed before, and no step is recorded.
  void EscapeAfterTheFirstPoint(std::int16_t group, std::int16_t k, ModelPoint first, ModelPoint second) {
    const std::vector<std::uint32_t> before = AreaPixels(first, second);
    Choose(group, k);
    const std::string title = PromptLine(1);
    const std::int32_t objects = *W().project.lastObject;
    const win32::POINT to = ScreenPoint(W().window, Local(second));
    const std::string typed = std::to_string(first.x) + "," + std::to_string(first.y) + "," + std::to_string(first.z);
    MoveIntoWindow();
    std::vector<std::uint32_t> during;
    RunStepsWhileToolWaits({[&] { host::headless::MoveMouse(to.x, to.y); },
                            [&] {
                              during = AreaPixels(first, second);
                              host::headless::MoveMouse(to.x, to.y);
                            },
                            [] { host::headless::PressKey(win32::VK_ESCAPE); }},
                           [&] {
                             TypeLine(typed);
                             Pump();
                           });
    Pump();
    EXPECT_NE(during, before) << "tool " << gActiveToolId << ": its feedback shows while it waits";
    EXPECT_EQ(AreaPixels(first, second), before) << "tool " << gActiveToolId << ": drawn after Escape";
    EXPECT_EQ(*W().project.lastObject, objects);
    EXPECT_EQ(PromptLine(1), title) << "the title again";
    Check("Escape from tool " + std::to_string(gActiveToolId));
  }

  // Shaded Render (Ctrl+L), then Wire Frame again: no object is drawn outside the outlines
  // the window's projection gives the live objects.
  void RenderLikeTheWindow(const std::string& view) {
    SCOPED_TRACE(view);
    std::vector<std::vector<ScreenXY>> outlines;
    for (std::int32_t o : LiveObjects()) outlines.push_back(ProjectedOutline(o));
    CtrlKey('L');
    const Misfit m = Compare(outlines);
    EXPECT_GT(m.inside, 1000) << "the objects are in view";
    EXPECT_LT(m.outside, m.inside / 50) << "drawn outside the objects' outlines";
    EXPECT_TRUE(PalettesInFrontOf(W().window)) << "the floating palettes in front of the render";
    CtrlKey('W');
    Check("render, " + view);
  }
  std::string NameOf(std::int32_t o) const {
    char name[64] = {};
    GetObjectName(&W().project.objects[o], W().project.objects[o].ring, kTagName, name);
    return name;
  }

  // Edit > Select All, then the Group tool clicked where nothing lies.
  void GroupEverything() {
    CtrlKey('A');
    ASSERT_TRUE(ChooseTool(kGroupToolId));
    Run({At({-60, -60, 0})});
  }
  std::vector<std::string> GroupNames() const {
    std::vector<std::string> names;
    for (std::int32_t n = 1; n <= *W().project.lastGroupNode; ++n) {
      const GroupNode& g = W().project.groupNodes[n];
      if (g.kind != kNodeGroup && g.kind != kNodeGroup2) continue;
      char name[64] = {};
      GetGroupName(slot_, n, kTagName, name);
      names.push_back(name);
    }
    return names;
  }
  static constexpr std::int16_t kCopyItem = 8;
  // The light picked by a click on its position symbol with the pick tool.
  void PickLight(std::int16_t light) {
    ASSERT_TRUE(ChooseTool(190));
    const LightRecord* l = LightAt(W().lights, light);
    const Point at = Local({l->location[0], l->location[1], l->location[2]});
    const Rect& d = W().drawingRect;
    ASSERT_TRUE(at.h > d.left && at.h < d.right && at.v > d.top && at.v < d.bottom) << "the light in view";
    const win32::POINT p = ScreenPoint(W().window, at);
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(p.x, p.y);
    host::headless::Click(p.x, p.y);
    Pump();
    ASSERT_NE(l->flags & kLightSelectedBits, 0u) << "picked";
  }
  // A click on an arrow of a scroll bar.
  void ScrollArrow(bool vertical, bool far) {
    const win32::POINT p = ScrollArrowPoint(vertical, far);
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(p.x, p.y);
    host::headless::Click(p.x, p.y);
    Pump();
  }

  static constexpr std::int32_t kQueryObject = 6005, kPerspectiveParameters = 5212;
  TempFolder files_;
};

TEST_F(LongSession, SixtyToolsLaterThePromptsAndTheEditMenuStillTellTheTruth) {
  Check("start");
  // Two boxes by typed corners and heights.
  Choose(6, 1);  // Extruded objects
  Choose(7, 0);  // the rectangle
  TypeInput({"0,0,0", "20,20,0", "10"});
  Recorded("Extruded Object");
  Check("first box");
  TypeInput({"10,10,0", "30,30,0", "10"});
  Recorded("Extruded Object");
  Check("second box");

  // Every shape tool of the palette started and left with Escape.
  for (std::int16_t k = 0; k < 14; ++k) EscapeAfterTheFirstPoint(7, k, {60, -40, 0}, {90, -20, 0});
  for (std::int16_t k = 0; k < 5; ++k) EscapeAfterTheFirstPoint(9, k, {60, -40, 0}, {90, -20, 0});

  // The Boolean, a move, and undo and redo over them.
  Choose(11, 0);  // Union
  Run({At({0, 10, 10}), At({30, 20, 10})});
  Recorded("Union");
  Check("union");
  const std::int32_t joined = LiveObjects().back();
  Choose(16, 0);  // Move
  Run({At({0, 10, 0}), Typed("0,-40,0")});
  Recorded("Move");
  Check("move");
  Undo();
  Undo();
  Redo();
  Redo();
  ASSERT_TRUE(ObjectSlotInUse(&W().project.objects[joined]));

  // With a step to redo: Query Object from the Objects palette left with Cancel and with
  // OK unchanged, and a rename left with Escape, change neither Undo nor Redo.
  Undo();
  RunDialogs([] { ClickObjectsPaletteName(0, true); }, {{kQueryObject, cancel}});
  Check("Query Object, Cancel");
  RunDialogs([] { ClickObjectsPaletteName(0, true); }, {{kQueryObject, ok}});
  Check("Query Object, OK with nothing changed");
  ClickObjectsPaletteName(0, false);
  Pump();
  host::headless::Type("Rug");
  host::headless::PressKey(win32::VK_ESCAPE);
  Pump();
  Check("a rename left with Escape");
  Redo();

  // A lathed torus from a typed circle.
  Choose(6, 0);  // Surface objects
  Choose(7, 9);  // the circle by centre and radius
  TypeInput({"100,0,0", "8"});
  Recorded("Surface Object");
  Check("circle");
  Choose(10, 2);  // Revolution
  Run({At({100, 8, 0}), At({0, 25, 0})});
  Recorded("Lathed Object");
  Check("lathe");
  Undo();
  Redo();

  // The other groups' tools chosen in turn.
  for (std::int16_t k : {0, 1, 3, 4, 5, 6, 7, 8}) Choose(10, k);  // derivatives
  for (std::int16_t k : {0, 1, 2, 3, 5}) Choose(8, k);           // meshes
  for (std::int16_t k : {1, 2, 3, 4, 5, 9, 10}) Choose(11, k);    // Booleans and groups
  for (std::int16_t k : {1, 2, 3, 4, 5, 9, 10}) Choose(16, k);    // transformations
  for (std::int16_t k : {0, 1, 2, 3, 7, 8}) Choose(12, k);        // attributes
  for (std::int16_t k : {0, 2, 3, 4, 5, 6}) Choose(6, k);          // object types
  for (std::int16_t k : {2, 3, 4}) Choose(13, k);                  // pick levels
  EXPECT_GE(choices_, 60);

  // Everything grouped, the group undone and made again, then a later step undone and
  // redone: the journal reads back every time, and the group has a name of its own.
  ASSERT_EQ(gCurrentPickLevel, kPickObject);
  GroupEverything();
  Recorded("Group");
  Check("group");
  Undo();
  GroupEverything();
  Recorded("Group");
  Check("group again");
  const std::vector<std::string> groups = GroupNames();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].rfind(std::string(gDefaultGroupName) + " ", 0), 0u) << "\"" << groups[0] << "\"";
  Choose(6, 1);
  Choose(7, 0);
  TypeInput({"40,60,0", "50,70,0", "5"});
  Recorded("Extruded Object");
  Check("a box after the group");
  const std::size_t withBox = LiveObjects().size();
  Undo();
  Redo();
  EXPECT_EQ(LiveObjects().size(), withBox) << "the box redone";
  Undo();
  Undo();
  Redo();
  Redo();
  EXPECT_EQ(GroupNames(), groups);
  EXPECT_TRUE(Errors().empty()) << "an alert: " << Errors().front();

  // The sun copied and pasted over itself, the paste undone and redone: a sun all along.
  {
    const std::int16_t sun = W().lightSettings->sunLight;
    ASSERT_GE(sun, 0);
    PickLight(sun);
    CtrlKey('C');
    CtrlKey('V');
    Recorded("Paste");
    Check("the sun pasted");
    const std::int16_t pasted = W().lightSettings->sunLight;
    ASSERT_TRUE(NamedItemIsLive(W().lights, pasted));
    Undo();
    EXPECT_EQ(W().lightSettings->sunLight, sun) << "the sun copied";
    Redo();
    EXPECT_EQ(W().lightSettings->sunLight, pasted) << "the sun pasted";
    // Undone once more: the light the paste replaced comes back with no part of it picked,
    // and the Edit menu's Copy says so.
    Undo();
    EXPECT_FALSE(AnyLightSelected(slot_)) << "after the paste undone again";
    EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenuId), kCopyItem));
    Redo();
    ASSERT_TRUE(QueueMenuChoice("Edit", {19}));  // Deselect
    Pump();
    Check("deselected");
    // The sun picked alone is the Move tool's operand: it asks where from, the typed
    // points move the sun, and Undo puts it back.
    const std::int16_t now = W().lightSettings->sunLight;
    PickLight(now);
    const LightRecord before = *LightAt(W().lights, now);
    Choose(16, 0);  // Move
    EXPECT_EQ(PromptLine().rfind("Select", 0), std::string::npos) << PromptLine();
    ASSERT_EQ(gPromptCoordinateFormat & 1, 1) << "absolute: a point to move from and one to move to";
    TypeInput({"0,0,0", "0,0,12"});
    Recorded("Move");
    Check("the sun moved");
    EXPECT_NEAR(LightAt(W().lights, now)->location[2], before.location[2] + 12, 1e-9);
    Undo();
    EXPECT_NEAR(LightAt(W().lights, now)->location[2], before.location[2], 1e-9);
    EXPECT_EQ(PromptLine(), "Select Object To Move") << "the sun came back unpicked";
    Redo();
    ASSERT_TRUE(QueueMenuChoice("Edit", {19}));  // Deselect
    Pump();
  }

  // A box more, then the project saved, closed and opened again.
  Choose(6, 1);
  Choose(7, 0);
  TypeInput({"0,60,0", "10,70,0", "5"});
  Recorded("Extruded Object");
  Check("third box");
  RenderLikeTheWindow("axonometric");
  // A perspective view given its eye and target in View Parameters.
  ASSERT_TRUE(QueueMenuChoice("View", {19}));  // Perspective
  Pump();
  auto typed = [](const char* text) { return [text](win32::HWND) { ReplaceFieldText(text); }; };
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("View", {21})); },  // View Parameters...
             {{kPerspectiveParameters, 11},
              {kPerspectiveParameters, 12, typed("-20")},
              {kPerspectiveParameters, 13, typed("-160")},
              {kPerspectiveParameters, 32, typed("70")},
              {kPerspectiveParameters, 33, typed("40")},
              {kPerspectiveParameters, 34, typed("10")},
              {kPerspectiveParameters, ok, typed("0")}});
  Check("View Parameters");
  // A scroll in perspective moves the camera across its line of sight: the view angles
  // and the line stay.
  for (const bool vertical : {true, false}) {
    const double angles[3] = {W().viewAngles[0], W().viewAngles[1], W().viewAngles[2]};
    const ModelPoint line{W().centreOfInterest.x - W().viewPoint.x, W().centreOfInterest.y - W().viewPoint.y,
                          W().centreOfInterest.z - W().viewPoint.z};
    ScrollArrow(vertical, true);
    Check(vertical ? "a scroll down" : "a scroll right");
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(W().viewAngles[i], angles[i], 1e-9) << "view angle " << i;
    EXPECT_NEAR(W().centreOfInterest.x - W().viewPoint.x, line.x, 1e-6);
    EXPECT_NEAR(W().centreOfInterest.y - W().viewPoint.y, line.y, 1e-6);
    EXPECT_NEAR(W().centreOfInterest.z - W().viewPoint.z, line.z, 1e-6);
  }
  RenderLikeTheWindow("perspective");
  ASSERT_TRUE(QueueMenuChoice("View", {16}));  // Axonometric again
  Pump();
  const std::size_t live = LiveObjects().size();
  std::vector<std::string> namesBefore;
  for (std::int32_t o : LiveObjects()) namesBefore.push_back(NameOf(o));
  const std::string path = win32::WindowsPath(files_.path()) + "\\session.kvq";
  // Saved with the sun picked (moved into the view first): the opened window's Edit menu
  // says what is picked.
  {
    LightRecord* sun = LightAt(W().lights, W().lightSettings->sunLight);
    sun->location[0] = W().centreOfInterest.x, sun->location[1] = W().centreOfInterest.y;
    sun->location[2] = W().centreOfInterest.z + 5;
    InvalidateLightsInViews(slot_);
    Pump();
    PickLight(W().lightSettings->sunLight);
  }
  SaveAs(path);
  Check("saved");
  CloseAndOpen(path);
  ASSERT_GE(slot_, kFirstDocumentSlot);
  EXPECT_EQ(LiveObjects().size(), live) << "the project as it was saved";
  EXPECT_EQ(IsMenuItemEnabled(GetMenuHandle(kEditMenuId), kCopyItem), AnyLightSelected(slot_))
      << "the Edit menu as the opened window's pick";
  ASSERT_TRUE(QueueMenuChoice("Edit", {19}));  // Deselect
  Pump();
  undo_.clear();
  redo_.clear();
  Check("opened again");
  Choose(7, 0);
  TypeInput({"0,90,0", "10,100,0", "5"});
  Recorded("Extruded Object");
  Check("a box in the opened project");
  const std::string name = NameOf(LiveObjects().back());
  EXPECT_EQ(std::count(namesBefore.begin(), namesBefore.end(), name), 0) << "\"" << name << "\" was taken";
  Undo();
  Redo();

  // A line clicked in quick succession, each click within the double-click time of the
  // last: every click is a point of it.
  Choose(6, 3);  // 2D objects
  Choose(9, 0);  // the polyline
  {
    const std::vector<ModelPoint> points{{-60, -60, 0}, {-40, -50, 0}, {-30, -70, 0}, {-10, -55, 0}};
    ClickPointsQuickly(points);
    std::size_t taken = 0;
    const std::string text = Transcript();
    for (std::size_t at = text.rfind("Point #1"); at != std::string::npos; at = text.find("Point #", at + 1)) ++taken;
    // The last "Point #1" is the next line's prompt: the line's own four before it.
    EXPECT_EQ(taken, 1u) << text;
    EXPECT_NE(text.find("Point #4"), std::string::npos) << text;
    Recorded(EditItem(1).substr(5));
    Check("a line clicked quickly");
  }

  // Ctrl+Z while a rectangle waits for its second corner, then the rectangle left with
  // Escape: the line undone comes back with Redo.
  Choose(7, 0);
  MoveIntoWindow();
  RunStepsWhileToolWaits({[] { CtrlKey('Z'); }, [] { host::headless::PressKey(win32::VK_ESCAPE); }}, [] {
    TypeLine("-80,-80,0");
    Pump();
  });
  Pump();
  redo_.push_back(undo_.back());
  undo_.pop_back();
  Check("undone while a rectangle waited");
  Redo();
}

}  // namespace
}  // namespace apptest
