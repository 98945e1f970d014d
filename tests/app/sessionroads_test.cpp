// Roads of a long session, each from its start in the started program: a perspective view
// set in View Parameters and rendered, a project saved, closed and opened again before more
// is built in it, and so on. What the user sees (pixels, names, the Edit menu) is read back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/drawstate.h"
#include "base/listpalettes.h"
#include "display/lightpicking.h"
#include "display/lights.h"
#include "model/lightlist.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "model/namedlists.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/win32/paths.h"
#include "shell/conewindow.h"
#include "tests/app/session_fixture.h"
#include "tests/ui/dialog_script.h"
#include "ui/stylepalettes.h"
#include "views/cone.h"
#include "views/redraw.h"

namespace apptest {
namespace {

class SessionRoads : public SessionTest {
 protected:
  // The box of the issue's road, typed: 8' by 8' on the ground, 4' high.
  std::int32_t TypedBox() {
    ChooseFromPopout(6, 1);  // Extruded objects
    ChooseFromPopout(7, 0);  // the rectangle
    TypeInput({"0,0,0", "8',8',0", "4'"});
    EXPECT_EQ(LiveObjects().size(), 1u);
    return LiveObjects().empty() ? -1 : LiveObjects().back();
  }

  // The names of the project's objects, and of its groups (the root left out).
  std::vector<std::string> ObjectNames() const {
    std::vector<std::string> names;
    for (std::int32_t o : LiveObjects()) {
      char name[64] = {};
      GetObjectName(&W().project.objects[o], W().project.objects[o].ring, kTagName, name);
      names.push_back(name);
    }
    return names;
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
  static bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  }
  // A box typed at x, y (in feet) with the current tool; the pick tool after it.
  void BoxAt(int x, int y) {
    const std::string a = std::to_string(x) + "',", b = std::to_string(y) + "',0";
    TypeInput({a + b, std::to_string(x + 2) + "'," + std::to_string(y + 2) + "',0", "2'"});
  }
  // Edit > Select All, then the Group tool's click in the window.
  void GroupEverything() {
    CtrlKey('A');
    ASSERT_TRUE(ChooseTool(300));
    Run({At({-30, 60, 0})});
  }
  // The Objects dialog, opened by a click on the Objects palette's Name header: New, then OK.
  void NewGroupInTheObjectsDialog() {
    constexpr std::int32_t kObjectsDialog = 3006;
    constexpr int kNew = 4;
    FloatingPalette* f = FloatingPaletteAt(kObjectsPalette);
    Rect port{};
    GetPortRect(&port, f->window);
    const win32::POINT header = ScreenPoint(f->window, Point{static_cast<std::int16_t>(port.left + 40),
                                                             static_cast<std::int16_t>(port.top + kListHeaderHeight - 6)});
    RunDialogs(
        [&] {
          host::headless::AdvanceClock(2000);
          host::headless::Click(header.x, header.y);
        },
        {{kObjectsDialog, kNew}, {kObjectsDialog, ok}});
  }

  // A click on the swatch of the Surface Styles palette's style at a position: it becomes
  // the current colour.
  void ChooseStyle(std::int16_t position) {
    FloatingPalette* f = FloatingPaletteAt(kStylesPalette);
    const Rect& r = f->contentRect;
    const std::int16_t mode = gStylePaletteMode, w = GridCellWidth(mode), h = GridCellHeight(mode);
    const std::int16_t columns = std::max<std::int16_t>(
        1, ComputeGridPaletteLayout(r.right - r.left, r.bottom - r.top, mode, 0, CountNamedItems(W().surfaceStyles)).columns);
    const Point at{static_cast<std::int16_t>(r.left + 4 + (position % columns) * w + w / 2),
                   static_cast<std::int16_t>(r.top + 16 + (position / columns) * h + h / 2)};
    const win32::POINT s = ScreenPoint(f->window, at);
    host::headless::AdvanceClock(2000);
    host::headless::Click(s.x, s.y);
    Pump();
  }
  // The screen pixel at a world point.
  std::uint32_t PixelAt(ModelPoint p) const {
    const win32::POINT s = ScreenPoint(W().window, Local(p));
    return host::headless::Pixel(s.x, s.y) & 0xFFFFFF;
  }
  // Clicks on the scroll arrows of a perspective window: each moves the camera across its
  // line of sight, which keeps its direction, length and spin, and the view angles stay
  // those of that line; the box stays in the picture at its size, and the first click
  // steps as far as the others.
  void ExpectScrollsKeepTheCamera(std::int32_t box) {
    struct Camera {
      ModelPoint eye, line;
      double spin, angles[3];
      std::vector<ScreenXY> outline;
    };
    auto camera = [&] {
      const WindowRecord& w = W();
      Camera c{w.viewPoint,
               {w.centreOfInterest.x - w.viewPoint.x, w.centreOfInterest.y - w.viewPoint.y,
                w.centreOfInterest.z - w.viewPoint.z},
               w.spin,
               {w.viewAngles[0], w.viewAngles[1], w.viewAngles[2]},
               Hull(ProjectedOutline(box))};
      return c;
    };
    auto area = [](const std::vector<ScreenXY>& hull) {
      double a = 0;
      for (std::size_t i = 0; i < hull.size(); ++i) {
        const ScreenXY p = hull[i], q = hull[(i + 1) % hull.size()];
        a += p.x * q.y - q.x * p.y;
      }
      return std::fabs(a) / 2;
    };
    const Camera first = camera();
    const double length = std::sqrt(first.line.x * first.line.x + first.line.y * first.line.y + first.line.z * first.line.z);
    struct Click {
      bool vertical, far;
    };
    std::vector<double> steps;
    for (const Click k : {Click{true, true}, Click{false, true}, Click{true, false}}) {
      SCOPED_TRACE(std::string(k.vertical ? "vertical" : "horizontal") + (k.far ? " far" : " near") + " arrow");
      const Camera before = camera();
      const win32::POINT at = ScrollArrowPoint(k.vertical, k.far);
      host::headless::AdvanceClock(2000);
      host::headless::MoveMouse(at.x, at.y);
      host::headless::Click(at.x, at.y);
      Pump();
      const Camera after = camera();
      EXPECT_NEAR(after.line.x, first.line.x, 1e-6 * length) << "the line of sight";
      EXPECT_NEAR(after.line.y, first.line.y, 1e-6 * length);
      EXPECT_NEAR(after.line.z, first.line.z, 1e-6 * length);
      EXPECT_NEAR(std::remainder(after.spin - first.spin, 2 * M_PI), 0, 1e-9) << "the spin";
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(after.angles[i], before.angles[i], 1e-9) << "view angle " << i;
      const ModelPoint moved{after.eye.x - before.eye.x, after.eye.y - before.eye.y, after.eye.z - before.eye.z};
      const double step = std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z);
      EXPECT_GT(step, 0.01) << "the camera moved";
      steps.push_back(step);
      EXPECT_NEAR((moved.x * first.line.x + moved.y * first.line.y + moved.z * first.line.z) / length, 0, 1e-6 * length)
          << "across the line of sight, not along it";
      // Seen a little from the side, the box shows a little more or less of itself; a camera
      // brought nearer or taken farther would show it larger or smaller by far.
      EXPECT_NEAR(area(after.outline), area(before.outline), 0.1 * area(before.outline)) << "the box keeps its size";
    }
    // The first click moves the camera as far as the others: the view fits the camera given.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_NEAR(steps[0], steps[2], 1e-6 * length) << "the first scroll down and the scroll up";
  }
  // The drawing area's pixels.
  std::vector<std::uint32_t> DrawingPixels() const {
    std::vector<std::uint32_t> out;
    const Rect& r = W().drawingRect;
    for (int v = r.top; v < r.bottom; ++v)
      for (int h = r.left; h < r.right; ++h) {
        const win32::POINT s = ScreenPoint(W().window, Point{h, v});
        out.push_back(host::headless::Pixel(s.x, s.y) & 0xFFFFFF);
      }
    return out;
  }

};

// View > Perspective, then View Parameters with a typed eye and centre: the hidden-line
// picture, Shaded Render and LumenField show the box where the window's projection puts it.
TEST_F(SessionRoads, ARenderInPerspectiveShowsWhatTheWindowShows) {
  constexpr std::int32_t kPerspectiveParameters = 5212;
  constexpr int kEyeX = 11, kEyeY = 12, kEyeZ = 13, kCentreX = 32, kCentreY = 33, kCentreZ = 34;
  const std::int32_t box = TypedBox();
  ASSERT_GE(box, 0);
  ASSERT_TRUE(QueueMenuChoice("View", {19}));  // Perspective
  Pump();
  ASSERT_TRUE(W().projectionKind & 2);
  auto typed = [](const char* text) { return [text](win32::HWND) { ReplaceFieldText(text); }; };
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("View", {21})); },  // View Parameters...
             {{kPerspectiveParameters, kEyeX},
              {kPerspectiveParameters, kEyeY, typed("4'6\"")},
              {kPerspectiveParameters, kEyeZ, typed("-12'")},
              {kPerspectiveParameters, kCentreX, typed("5'6\"")},
              {kPerspectiveParameters, kCentreY, typed("4'")},
              {kPerspectiveParameters, kCentreZ, typed("4'")},
              {kPerspectiveParameters, ok, typed("2'")}});
  Pump();
  ASSERT_NEAR(W().viewPoint.x, 54, 1e-6);
  ASSERT_NEAR(W().viewPoint.y, -144, 1e-6);
  ASSERT_NEAR(W().centreOfInterest.z, 24, 1e-6);
  const std::vector<ScreenXY> outline = ProjectedOutline(box);
  for (char key : {'H', 'L', 'K'}) {  // Hidden Line, Shaded Render, LumenField
    SCOPED_TRACE(std::string("Ctrl+") + key);
    CtrlKey(key);
    Pump();
    if (key == 'H') {
      EXPECT_EQ(InkedCorners(outline), static_cast<int>(outline.size())) << "the box's outline is drawn";
      continue;
    }
    const Misfit m = Compare(outline);
    ASSERT_GT(m.inside, 2000) << "the box is large enough to judge";
    EXPECT_LT(m.outside, m.inside / 50) << "drawn outside the box's outline";
    EXPECT_LT(m.missing, m.inside / 50) << "background inside the box's outline";
  }
}

// View > Perspective, View Parameters with a typed eye and centre, then clicks on the
// scroll arrows: each moves the camera across its line of sight, which keeps its
// direction, length and spin, and the view angles stay those of that line; the box stays
// in the picture at its size.
TEST_F(SessionRoads, AScrollAfterViewParametersInPerspectiveKeepsTheCamera) {
  constexpr std::int32_t kPerspectiveParameters = 5212;
  constexpr int kEyeX = 11, kEyeY = 12, kEyeZ = 13, kCentreX = 32, kCentreY = 33, kCentreZ = 34;
  const std::int32_t box = TypedBox();
  ASSERT_GE(box, 0);
  ASSERT_TRUE(QueueMenuChoice("View", {19}));  // Perspective
  Pump();
  auto typed = [](const char* text) { return [text](win32::HWND) { ReplaceFieldText(text); }; };
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("View", {21})); },  // View Parameters...
             {{kPerspectiveParameters, kEyeX},
              {kPerspectiveParameters, kEyeY, typed("4'6\"")},
              {kPerspectiveParameters, kEyeZ, typed("-12'")},
              {kPerspectiveParameters, kCentreX, typed("5'6\"")},
              {kPerspectiveParameters, kCentreY, typed("4'")},
              {kPerspectiveParameters, kCentreZ, typed("4'")},
              {kPerspectiveParameters, ok, typed("2'")}});
  ASSERT_NEAR(W().viewPoint.y, -144, 1e-6);
  ASSERT_NEAR(W().centreOfInterest.z, 24, 1e-6);

  ExpectScrollsKeepTheCamera(box);
}

// View > Perspective, then the eye carried in the Top quadrant of Edit Cone Of Vision and
// the cone closed with Esc: the camera as carried is the view's, and the scroll arrows move
// it as they do after View Parameters.
TEST_F(SessionRoads, AScrollAfterTheConeOfVisionInPerspectiveKeepsTheCamera) {
  const std::int32_t box = TypedBox();
  ASSERT_GE(box, 0);
  ASSERT_TRUE(QueueMenuChoice("View", {19}));  // Perspective
  Pump();
  ASSERT_TRUE(W().projectionKind & kPerspective);
  const ModelPoint eyeBefore = W().viewPoint;
  win32::POINT eye{};
  // The eye picked up in the Top quadrant, carried and put down; Esc closes the cone.
  RunStepsWhileToolWaits({[&] {
                            const Point at = gConeProjected[0][gConeBufferIndex][0];
                            eye = win32::POINT{at.h, at.v};
                            win32::ClientToScreen(gWindowRecords[gConeQuadrants[0]].window, &eye);
                            host::headless::Click(eye.x, eye.y);
                            // Towards the quadrant's middle: the eye starts near its edge.
                            host::headless::MoveMouse(eye.x - 20, eye.y - 30);
                            host::headless::MoveMouse(eye.x - 40, eye.y - 60);
                            host::headless::Click(eye.x - 40, eye.y - 60);
                            host::headless::PressKey(win32::VK_ESCAPE);
                          }},
                         [] { CtrlKey('E'); });
  ASSERT_EQ(gConeOfVisionList.active, 0) << "the cone is closed";
  ASSERT_TRUE(W().projectionKind & kPerspective);
  const double carried = std::hypot(W().viewPoint.x - eyeBefore.x, W().viewPoint.y - eyeBefore.y);
  ASSERT_GT(carried, 1) << "the eye was carried";
  ExpectScrollsKeepTheCamera(box);
}

// A project saved, closed and opened again, and a new window on it: new objects and groups
// take default names past the highest the project holds.
TEST_F(SessionRoads, NewNamesAfterReopeningFollowTheProjectsOwn) {
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  BoxAt(0, 0);
  BoxAt(4, 0);
  GroupEverything();
  ASSERT_EQ(ObjectNames(), (std::vector<std::string>{"Object 1", "Object 2"}));
  ASSERT_EQ(GroupNames(), (std::vector<std::string>{"Group 1"}));
  TempFolder files;
  const std::string path = win32::WindowsPath(files.path()) + "\\names.kvq";
  SaveAs(path);
  CloseAndOpen(path);
  ASSERT_GE(slot_, kFirstDocumentSlot);
  ASSERT_EQ(ObjectNames().size(), 2u);

  ChooseFromPopout(7, 0);
  BoxAt(8, 0);
  EXPECT_TRUE(Has(ObjectNames(), "Object 3")) << "after reopening";
  NewGroupInTheObjectsDialog();
  EXPECT_TRUE(Has(GroupNames(), "Group 2")) << "after reopening";
  // A new model window on the project (Windows > New Model Window) names on from there.
  ASSERT_TRUE(QueueMenuChoice("Windows", {1}));
  Pump();
  ASSERT_NE(gCurrentWindow, slot_);
  slot_ = gCurrentWindow;
  SizeWindow(W().window, 800, 600, 1);
  AdjustViewAfterResize(slot_);
  Pump();
  ChooseFromPopout(7, 0);
  BoxAt(12, 0);
  EXPECT_TRUE(Has(ObjectNames(), "Object 4")) << "in a new window";
  NewGroupInTheObjectsDialog();
  EXPECT_TRUE(Has(GroupNames(), "Group 3")) << "in a new window";
  for (const auto& names : {ObjectNames(), GroupNames()})
    for (std::size_t i = 0; i < names.size(); ++i)
      for (std::size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]);
}

// A line's points clicked in quick succession, each well away from the last, the last
// one double-clicked: every click is a point of the line, though each came within the
// double-click time of the one before, while the line still waited to see whether the
// click before was a double click.
TEST_F(SessionRoads, PointsClickedInQuickSuccessionAreEachTakenByTheLine) {
  ChooseFromPopout(6, 3);  // 2D objects
  ChooseFromPopout(9, 0);  // the polyline
  const std::vector<ModelPoint> points{{0, 0, 0}, {72, 24, 0}, {120, -36, 0}, {192, 12, 0}};
  const std::size_t before = LiveObjects().size();
  ClickPointsQuickly(points);
  ASSERT_EQ(LiveObjects().size(), before + 1) << Transcript();
  // The Prompts palette echoes one line for each point the line took.
  const std::string text = Transcript();
  const std::size_t from = text.find("Point #1"), to = text.find("Point #1", from + 1);
  ASSERT_NE(from, std::string::npos) << text;
  std::size_t taken = 0;
  for (std::size_t at = text.find("Point #", from); at < to; at = text.find("Point #", at + 1)) ++taken;
  EXPECT_EQ(taken, points.size()) << text;
  EXPECT_NE(text.find("Point #3 (x,y,z) :10'-0"), std::string::npos) << text;
}

// A light picked with the pick tool when the project is saved: the light record keeps its
// pick in the file, and the project opens with the Edit menu agreeing with what is drawn
// picked (it held what the closed window had left), its items of ghosts too.
TEST_F(SessionRoads, AProjectSavedWithALightPickedOpensWithTheEditMenuAgreeing) {
  constexpr std::int16_t kCopy = 8, kSelectAllGhosted = 17, kDeselect = 19;
  const std::int16_t light = W().lights->firstItem;
  ASSERT_GE(light, 0);
  LightRecord* l = LightAt(W().lights, light);
  l->flags |= kLightVisible;
  l->location[0] = 6, l->location[1] = 4, l->location[2] = 5;
  l->centreOfInterest[0] = 0, l->centreOfInterest[1] = 0, l->centreOfInterest[2] = 0;
  InvalidateLightsInViews(slot_);
  Pump();
  ASSERT_TRUE(ChooseTool(kPickToolId));
  Give(At({6, 4, 5}));
  Pump();
  ASSERT_TRUE(AnyLightSelected(slot_)) << "the click picks the light";
  TempFolder files;
  const std::string path = win32::WindowsPath(files.path()) + "\\light.kvq";
  SaveAs(path);
  CloseAndOpen(path);
  ASSERT_GE(slot_, kFirstDocumentSlot);
  const bool picked = AnyLightSelected(slot_);
  EXPECT_TRUE(picked) << "the light record keeps its pick";
  for (std::int16_t item : {kCopy, kDeselect})
    EXPECT_EQ(IsMenuItemEnabled(GetMenuHandle(kEditMenuId), item), picked) << MenuText(kEditMenuId, item);
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenuId), kSelectAllGhosted)) << "no ghosts";
  // Deselect leaves nothing picked and greys the items.
  win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, kEditMenuId * 64 + kDeselect, 0);
  Pump();
  EXPECT_FALSE(AnyLightSelected(slot_));
  for (std::int16_t item : {kCopy, kDeselect})
    EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kEditMenuId), item)) << MenuText(kEditMenuId, item);
}

// Assign Color on the result of a Boolean, whose faces carry their operands' colour: alert
// 183 says the new colour cannot show; "Clear Color" there lets the Shaded Render show it,
// as the wire frame does.
TEST_F(SessionRoads, AssignColorOnABooleansResultAsksToClearItsFaceColors) {
  constexpr std::int32_t kClearColorAlert = 183;
  constexpr int kClearColor = 3;
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "4',4',0", "2'"});
  TypeInput({"2',2',0", "6',6',0", "2'"});
  CtrlKey('F');  // the view fitted to the boxes
  host::headless::PressKey(win32::VK_ESCAPE);
  Pump();
  ChooseFromPopout(11, 0);  // Union
  Run({At({0, 24, 24}), At({72, 48, 24})});
  ASSERT_EQ(LiveObjects().size(), 3u) << "the two boxes ghosted, and their union";
  const ModelPoint top{12, 12, 24};  // on the first box's top
  CtrlKey('L');                      // Shaded Render
  const std::uint32_t before = PixelAt(top);
  CtrlKey('W');  // Wire Frame
  ChooseStyle(6);  // red
  ASSERT_TRUE(ChooseTool(314));  // Assign Color
  RecordedAlerts().clear();
  ScriptedAlertItems().push_back(kClearColor);
  Run({At({0, 24, 24})});
  ScriptedAlertItems().clear();
  const std::int32_t joined = LiveObjects().back();
  EXPECT_EQ(GetObjectAttributeShort(&W().project.objects[joined], kTagColor), W().colorTable->currentColor);
  ASSERT_EQ(RecordedAlerts().size(), 1u) << "alert 183";
  EXPECT_EQ(RecordedAlerts()[0].id, kClearColorAlert);
  CtrlKey('L');
  const std::uint32_t after = PixelAt(top);

  EXPECT_NE(after, before) << std::hex << "the render shows the new colour: " << before << " then " << after;
  EXPECT_GT(after >> 16 & 0xFF, (after & 0xFF) + 40) << std::hex << "red: " << after;
}

// Surface Style Parameters opened from the Surface Styles palette: with Image Map chosen for
// the colour, 4' typed in Wrapped X (the sizes linked) and Tab: the field takes it, and the
// preview, which shows sizes relative to the style's largest, shows the image as before,
// as the style's swatch will.
TEST_F(SessionRoads, AWrappedSizeTypedForAnImageMapKeepsThePreviewsProportions) {
  constexpr std::int32_t kStyleParameters = 8010;
  constexpr int kColorSlot = 1, kImageMap = 18, kWrappedX = 7, kPreview = 10;
  auto preview = [](win32::HWND d) {
    const win32::RECT r = dialogtest::ItemScreenRect(d, kPreview);
    std::vector<std::uint32_t> out;
    for (int y = r.top + 2; y < r.bottom - 2; ++y)
      for (int x = r.left + 2; x < r.right - 2; ++x) out.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
    return out;
  };
  std::vector<std::uint32_t> plain, mapped, resized;
  double sizeX = 0;
  dialogtest::Script script;
  script.Add(kStyleParameters, [&](win32::HWND d) { plain = preview(d); });
  script.Choose(kStyleParameters, kColorSlot, kImageMap);
  script.Add(kStyleParameters, [&](win32::HWND d) { mapped = preview(d); });
  script.Fill(kStyleParameters, kWrappedX, "4'");
  script.Add(kStyleParameters, [](win32::HWND) { host::headless::PressKey(win32::VK_TAB); });
  script.Add(kStyleParameters, [&](win32::HWND d) {
    resized = preview(d);
    sizeX = dialogtest::ItemText(d, kWrappedX) == "4'-0\"" ? 48 : 0;
    dialogtest::ClickItem(d, cancel);
  });
  FloatingPalette* styles = FloatingPaletteAt(kStylesPalette);
  const Rect& r = styles->contentRect;
  const win32::POINT swatch = ScreenPoint(styles->window, Point{static_cast<std::int16_t>(r.left + 4 + 16),
                                                                static_cast<std::int16_t>(r.top + 16 + 16)});
  script.Install();
  host::headless::AdvanceClock(2000);
  host::headless::Click(swatch.x, swatch.y);
  host::headless::Click(swatch.x, swatch.y);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(script.Done()) << (script.failures.empty() ? "steps left" : script.failures[0]);
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(sizeX, 48) << "the field shows 4'";
  auto differing = [](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  };
  EXPECT_GT(differing(plain, mapped), plain.size() / 10) << "the image map shows";
  EXPECT_LE(differing(mapped, resized), plain.size() / 50) << "the sizes keep their proportions";
}

// A Shaded Render scrolled with a click on the horizontal scroll bar's right arrow, and
// Regenerate chosen in the alert that asks: the whole window shows the render of the new view.
TEST_F(SessionRoads, RegenerateAfterAScrollRendersTheWholeWindow) {
  constexpr std::int32_t kRegenerateAlert = 141;
  constexpr int kRegenerate = 1;
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "4',4',0", "2'"});
  CtrlKey('F');
  host::headless::PressKey(win32::VK_ESCAPE);
  Pump();
  CtrlKey('L');  // Shaded Render
  auto area = [this] {
    const Rect& d = W().drawingRect;
    const win32::POINT a = ScreenPoint(W().window, Point{d.left, d.top});
    const win32::POINT b = ScreenPoint(W().window, Point{d.right, d.bottom});
    const std::vector<win32::RECT> covers = ShownPaletteRects();
    std::vector<std::uint32_t> out;
    for (int y = a.y; y < b.y; ++y)
      for (int x = a.x; x < b.x; ++x) {
        bool covered = false;
        for (const win32::RECT& r : covers) covered = covered || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        out.push_back(covered ? 0 : host::headless::Pixel(x, y) & 0xFFFFFF);
      }
    return out;
  };
  const std::vector<std::uint32_t> before = area();
  Rect bar{};
  GetControlBounds(W().horizontalBar, &bar);
  const win32::POINT arrow = ScreenPoint(W().window, Point{static_cast<std::int16_t>(bar.right - 8),
                                                          static_cast<std::int16_t>((bar.top + bar.bottom) / 2)});
  SetAlertScript(false);
  RunDialogs(
      [&] {
        host::headless::AdvanceClock(2000);
        host::headless::Click(arrow.x, arrow.y);
      },
      {{kRegenerateAlert, kRegenerate}});
  SetAlertScript(true);
  Pump();
  const std::vector<std::uint32_t> scrolled = area();
  ASSERT_NE(scrolled, before) << "the view moved";
  CtrlKey('W');  // Wire Frame, then Shaded Render again: the new view rendered whole
  CtrlKey('L');
  const std::vector<std::uint32_t> fresh = area();
  std::size_t differing = 0;
  for (std::size_t i = 0; i < fresh.size(); ++i) differing += fresh[i] != scrolled[i];
  EXPECT_LT(differing, fresh.size() / 1000) << "pixels other than a fresh render shows";
}

// While the alert after a scroll asks, the window shows one picture: the rows the scroll
// uncovered are blank, not the pixels the moved picture left there.
TEST_F(SessionRoads, BehindTheAlertAfterAScrollTheUncoveredRowsAreBlank) {
  constexpr std::int32_t kRegenerateAlert = 141;
  constexpr int kWireFrame = 2;
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"-150',-150',0", "150',150',0", "10'"});  // larger than the window at 1/4" = 1'
  ASSERT_TRUE(QueueMenuChoice("Display", {1}));
  Pump();
  CtrlKey('L');  // Shaded Render
  const Rect& d = W().drawingRect;
  // The colours of one row of the drawing area, less what palettes or the alert cover.
  auto row = [this, &d](std::int32_t v, const win32::RECT* alert) {
    std::vector<std::uint32_t> out;
    const std::vector<win32::RECT> covers = ShownPaletteRects();
    for (std::int32_t h = d.left; h < d.right; ++h) {
      const win32::POINT p = ScreenPoint(W().window, Point{h, v});
      bool covered = alert && p.x >= alert->left && p.x < alert->right && p.y >= alert->top && p.y < alert->bottom;
      for (const win32::RECT& r : covers) covered = covered || (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom);
      if (!covered) out.push_back(host::headless::Pixel(p.x, p.y) & 0xFFFFFF);
    }
    return out;
  };
  auto blank = [](const std::vector<std::uint32_t>& pixels) {
    return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t c) { return c == 0xFFFFFF; });
  };
  ASSERT_FALSE(blank(row(d.top, nullptr))) << "the box fills the window";
  std::vector<std::uint32_t> top, bottom;
  const win32::POINT up = ScrollArrowPoint(true, false);
  SetAlertScript(false);
  RunDialogs(
      [&] {
        host::headless::AdvanceClock(2000);
        host::headless::Click(up.x, up.y);
      },
      {{kRegenerateAlert, kWireFrame, [&](win32::HWND alert) {
          win32::RECT r{};
          win32::GetWindowRect(alert, &r);
          top = row(d.top, &r);
          bottom = row(d.bottom - 1, &r);
        }}});
  SetAlertScript(true);
  Pump();
  EXPECT_TRUE(blank(top)) << "the uncovered top row behind the alert";
  EXPECT_FALSE(blank(bottom)) << "the moved picture below it";
}

// Edit > Clear All Ghosted, then Undo: the ghosted boxes of a union come back as ghosts,
// drawn as the window draws them afresh (beneath the union, in the ghost colour), and
// with Hide Ghosted on not drawn at all.
TEST_F(SessionRoads, GhostsClearedAndUndoneDrawAsTheWindowDrawsThem) {
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "4',4',0", "2'"});
  TypeInput({"2',2',0", "6',6',0", "2'"});
  CtrlKey('F');
  host::headless::PressKey(win32::VK_ESCAPE);
  Pump();
  ChooseFromPopout(11, 0);  // Union
  Run({At({0, 24, 24}), At({72, 48, 24})});
  ASSERT_EQ(LiveObjects().size(), 3u) << "the two boxes ghosted, and their union";
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "Hide Ghosted" : "ghosts shown");
    if (hide) {
      ASSERT_TRUE(QueueMenuChoice("Edit", {22}));
      Pump();
      ASSERT_TRUE(W().hideGhosted);
    }
    ScriptedAlertItems().push_back(1);  // the warning's OK
    ASSERT_TRUE(QueueMenuChoice("Edit", {21}));
    Pump();
    ScriptedAlertItems().clear();
    ASSERT_EQ(LiveObjects().size(), 1u) << "the ghosts cleared";
    CtrlKey('Z');
    ASSERT_EQ(LiveObjects().size(), 3u) << "the ghosts back";
    const std::vector<std::uint32_t> shown = DrawingPixels();
    SetPort(W().window);
    InvalidateViewRect(W().redrawBuffer, &W().drawingRect);
    Pump();
    const std::vector<std::uint32_t> fresh = DrawingPixels();
    ASSERT_EQ(shown.size(), fresh.size());
    int differ = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) differ += shown[i] != fresh[i];
    EXPECT_EQ(differ, 0);
  }
  ASSERT_TRUE(QueueMenuChoice("Edit", {22}));
  Pump();
  EXPECT_FALSE(W().hideGhosted);
}

}  // namespace
}  // namespace apptest
