// View > Edit Cone Of Vision in the started program, driven by posted input: Ctrl+E
// opens the cone window over the model window, a click picks up the eye in the Top
// view, the mouse carries it, a second click puts it down and Esc closes the window,
// writing the camera back.
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "display/lightpicking.h"
#include "platform/host/headless.h"
#include "shell/conewindow.h"
#include "shell/drawwindow.h"
#include "shell/startup.h"
#include "tests/app/session_fixture.h"
#include "tests/app/shell_fixture.h"
#include "toolbox/events.h"
#include "views/camera.h"
#include "views/planes.h"
#include "views/viewstate.h"
#include "views/cone.h"
#include "ui/palettewindows.h"

namespace apptest {
namespace {

struct ConeRun {
  bool opened = false;
  bool filter = false;
  std::string title;
  double scale = 0;
  CameraBlock opening{};
  int darkNearEye = 0;
  int overlappedPalettes = 0;  // palettes over the quadrant's drawing area
  int cutOut = 0;              // of those, the ones the drawing area leaves out
};
ConeRun gConeRun;

void PostConeDrag() {
  gConeRun.opened = gConeOfVisionList.active != 0;
  gConeRun.filter = CurrentEventHandler() == ConeOfVisionEventFilter;
  const WindowRecord& top = gWindowRecords[gConeQuadrants[0]];
  gConeRun.title = WindowTitle(top.window);
  gConeRun.scale = (top.viewRect[2] - top.viewRect[0]) / (top.drawingRect.right - top.drawingRect.left);
  gConeRun.opening = gConeCamera;
  // Palettes take nothing out of the cone windows while the cone is edited.
  win32::POINT origin{0, 0};
  win32::ClientToScreen(top.window, &origin);
  for (std::int16_t i = 0; i < kFloatingPaletteCount; ++i) {
    const FloatingPalette* f = FloatingPaletteAt(i);
    if (!f || !f->window || !win32::IsWindowVisible(f->window)) continue;
    win32::RECT r{};
    win32::GetWindowRect(f->window, &r);
    const Rect& d = top.drawingRect;
    const int left = std::max<int>(r.left - origin.x, d.left), right = std::min<int>(r.right - origin.x, d.right);
    const int up = std::max<int>(r.top - origin.y, d.top), down = std::min<int>(r.bottom - origin.y, d.bottom);
    if (left >= right || up >= down) continue;
    ++gConeRun.overlappedPalettes;
    if (!win32::PtInRegion(gDrawingAreaRegion, (left + right) / 2, (up + down) / 2)) ++gConeRun.cutOut;
  }
  const Point eye = gConeProjected[0][gConeBufferIndex][0];
  win32::POINT at{eye.h, eye.v};
  win32::ClientToScreen(top.window, &at);
  // Black pixels of the XOR cone around the eye.
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx)
      if ((host::headless::Pixel(at.x + dx, at.y + dy) & 0xFFFFFF) == 0) ++gConeRun.darkNearEye;
  host::headless::Click(at.x, at.y);
  host::headless::MoveMouse(at.x + 15, at.y);
  host::headless::MoveMouse(at.x + 30, at.y);
  host::headless::Click(at.x + 30, at.y);
  host::headless::PressKey(win32::VK_ESCAPE);
}

// Ctrl+E, then the steps while the cone edit waits for input.
void EditConeWith(std::vector<std::function<void()>> steps) {
  RunStepsWhileToolWaits(std::move(steps), [] {
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey('E');
    host::headless::KeyUp(win32::VK_CONTROL);
    ShellTest::Pump();
  });
}

TEST_F(ShellWindowTest, CtrlEEditsTheCameraOnScreen) {
  gConeRun = ConeRun{};
  const EventHandler before = CurrentEventHandler();
  EditConeWith({PostConeDrag});
  ASSERT_TRUE(gConeRun.opened);
  EXPECT_TRUE(gConeRun.filter);
  EXPECT_EQ(gConeRun.title, WindowTitle(W().window) + " - Cone Of Vision");
  // The eye's marker is drawn.
  EXPECT_GT(gConeRun.darkNearEye, 4);
  ASSERT_GT(gConeRun.overlappedPalettes, 0);
  EXPECT_EQ(gConeRun.cutOut, 0);
  // Closed, the dispatcher back, the eye moved 30 pixels of Top along x.
  EXPECT_EQ(gConeOfVisionList.active, 0);
  EXPECT_EQ(CurrentEventHandler(), before);
  CameraBlock after{};
  GetCameraBlock(&W(), &after);
  EXPECT_NEAR(after.viewPoint.x - gConeRun.opening.viewPoint.x, 30 * gConeRun.scale, 2 * gConeRun.scale);
  EXPECT_NEAR(after.viewPoint.y, gConeRun.opening.viewPoint.y, 2 * gConeRun.scale);
  EXPECT_EQ(gConeUndoIndex, 1);
}

// The cone edit is a window of another kind for its time: the modeling tool's input state
// (what a shape tool takes) is kept aside and comes back whole.
TEST_F(ShellWindowTest, TheConeEditGivesTheModelingToolItsInputStateBack) {
  ASSERT_TRUE(ChooseToolFromPalette(230));
  Pump();
  const std::int16_t kind = gToolInputKind, count = gShapePointCount, arc = gArcDirection, level = gCurrentPickLevel;
  EditConeWith({[] { host::headless::PressKey(win32::VK_ESCAPE); }});
  EXPECT_EQ(gActiveToolId, 230);
  EXPECT_EQ(gToolInputKind, kind);
  EXPECT_EQ(gShapePointCount, count);
  EXPECT_EQ(gArcDirection, arc);
  EXPECT_EQ(gCurrentPickLevel, level);
}

// Closing the last window keeps the modeling tool's state aside; the next model window
// takes it back whole, the pick level, point count and arc direction with the tool.
TEST_F(ShellWindowTest, TheNextWindowAfterTheLastClosedTakesTheToolStateBack) {
  ASSERT_TRUE(ChooseToolFromPalette(230));
  Pump();
  const std::int16_t kind = gToolInputKind, count = gShapePointCount, arc = gArcDirection, level = gCurrentPickLevel;
  win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, kFileMenu * 64 + 6, 0);  // File > Close
  Pump();
  ASSERT_EQ(gCurrentWindow, -1);
  // What no window is current for may change meanwhile.
  gCurrentPickLevel = static_cast<std::int16_t>(level + 1);
  gShapePointCount = static_cast<std::int16_t>(count + 3);
  gArcDirection = static_cast<std::int16_t>(-arc - 1);
  gToolInputKind = static_cast<std::int16_t>(kind + 1);
  win32::PostMessageA(gFrameWindow, win32::WM_COMMAND, kFileMenu * 64 + 1, 0);  // File > New [Model]
  Pump();
  ASSERT_GE(gCurrentWindow, 0);
  slot_ = gCurrentWindow;
  EXPECT_EQ(gActiveToolId, 230);
  EXPECT_EQ(gToolInputKind, kind);
  EXPECT_EQ(gShapePointCount, count);
  EXPECT_EQ(gArcDirection, arc);
  EXPECT_EQ(gCurrentPickLevel, level);
}

// View > Edit Cone Of Vision chosen from the menu: while the cone is edited no title of
// the menu bar is highlighted, the bar looks as it did before.
TEST_F(ShellWindowTest, NoMenuTitleStaysHighlightedWhileTheConeIsEdited) {
  const auto bar = [] {
    win32::POINT client{0, 0};
    win32::ClientToScreen(gFrameWindow, &client);
    std::vector<std::uint32_t> out;
    const int height = win32::GetSystemMetrics(win32::SM_CYMENU);
    for (int y = client.y - height + 1; y < client.y - 1; ++y)
      for (int x = client.x + 2; x < client.x + 400; ++x) out.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
    return out;
  };
  Pump();
  const std::vector<std::uint32_t> before = bar();
  std::vector<std::uint32_t> during;
  RunStepsWhileToolWaits({[&] {
                           during = bar();
                           host::headless::PressKey(win32::VK_ESCAPE);
                         }},
                         [] {
                           ASSERT_TRUE(QueueMenuChoice("View", {23}));
                           ShellTest::Pump();
                         });
  ASSERT_FALSE(during.empty()) << "the cone was edited";
  EXPECT_EQ(during, before) << "a title is highlighted";
  EXPECT_EQ(gConeOfVisionList.active, 0);
}

bool gLightSelectedInCone = true;

void EndConeAtOnce() {
  gLightSelectedInCone = IsLightSelected(gConeModelSlot, gWindowRecords[gConeModelSlot].lights->firstItem);
  host::headless::PressKey(win32::VK_ESCAPE);
}

// The cone edit starts and ends with the model window's lights deselected: the clicks in
// its quadrants must not carry them.
TEST_F(ShellWindowTest, TheConeEditDeselectsTheLights) {
  ASSERT_NE(W().lights, nullptr);
  const std::int16_t light = W().lights->firstItem;
  ASSERT_GE(light, 0);
  SetLightSelection(slot_, light, 1);
  ASSERT_TRUE(IsLightSelected(slot_, light));
  EditConeWith({EndConeAtOnce});
  EXPECT_FALSE(gLightSelectedInCone);
  EXPECT_FALSE(IsLightSelected(slot_, light));
  EXPECT_EQ(gConeOfVisionList.active, 0);
}

// The cone edit hands the model window its reference planes back, though a spin drag
// in a quadrant meanwhile saves and restores that quadrant's planes through the
// shared save area; the quadrant gets its own planes back too.
TEST_F(ShellWindowTest, ClosingTheConeGivesTheModelWindowItsReferencePlanesBack) {
  // Straight down, so that Top sees the yon rectangle face on; a tilted arbitrary plane active.
  W().viewAngles[0] = W().viewAngles[1] = W().viewAngles[2] = 0;
  W().standardView = -1;
  const ModelPoint x{7, 2, 3}, origin{1, 2, 3}, third{1, 5, 9};
  DefineArbitraryPlane(slot_, &x, &origin, &third);
  W().activePlane = W().inputPlane = 3;
  BuildViewMatrices(&W());
  ReferencePlanesSave model{};
  SaveReferencePlanesTo(slot_, &model);
  ReferencePlanesSave topBefore{}, topAfter{};
  std::int16_t topCodeBefore = -1, topCodeAfter = -1;
  CameraBlock opening{};
  win32::POINT corner{};
  const auto top = [] { return gConeQuadrants[0]; };
  RunStepsWhileToolWaits(
      {[&] {
         SaveReferencePlanesTo(top(), &topBefore);
         topCodeBefore = gWindowRecords[top()].activePlane;
         opening = gConeCamera;
         const Point p = gConeProjected[0][gConeBufferIndex][9];
         corner = {p.h, p.v};
         win32::ClientToScreen(gWindowRecords[top()].window, &corner);
         host::headless::Click(corner.x, corner.y);
       },
       [&] { host::headless::MoveMouse(corner.x + 6, corner.y - 8); },
       [&] { host::headless::Click(corner.x + 12, corner.y - 16); },
       [&] {
         SaveReferencePlanesTo(top(), &topAfter);
         topCodeAfter = gWindowRecords[top()].activePlane;
         host::headless::PressKey(win32::VK_ESCAPE);
       }},
      [] {
        host::headless::KeyDown(win32::VK_CONTROL);
        host::headless::PressKey('E');
        host::headless::KeyUp(win32::VK_CONTROL);
        Pump();
      });
  ASSERT_EQ(gConeOfVisionList.active, 0);
  CameraBlock after{};
  GetCameraBlock(&W(), &after);
  EXPECT_GT(std::fabs(after.spin - opening.spin), 1e-3) << "the spin drag ran";
  EXPECT_EQ(W().activePlane, 3);
  EXPECT_EQ(W().inputPlane, 3);
  for (int k = 0; k < 3; ++k)
    for (int e = 0; e < 2; ++e) {
      const ModelPoint& now = e ? W().planes[3].axes[k].worldEnd : W().planes[3].axes[k].worldStart;
      EXPECT_EQ(now.x, model.worldPoints[k][e].x) << k << e;
      EXPECT_EQ(now.y, model.worldPoints[k][e].y) << k << e;
      EXPECT_EQ(now.z, model.worldPoints[k][e].z) << k << e;
      const ModelPoint &a = topBefore.worldPoints[k][e], &b = topAfter.worldPoints[k][e];
      EXPECT_EQ(a.x, b.x) << "Top " << k << e;
      EXPECT_EQ(a.y, b.y) << "Top " << k << e;
      EXPECT_EQ(a.z, b.z) << "Top " << k << e;
    }
  EXPECT_EQ(topCodeAfter, topCodeBefore);
  // The arbitrary plane is still the one through the three points.
  ModelPoint o = origin;
  WorldToPlane(&W().planes[3], &o, false);
  EXPECT_NEAR(o.x, 0, 1e-9);
  EXPECT_NEAR(o.z, 0, 1e-9);
}

// The pixels of the 'O' cell of the current quadrant's window strip, below the line the
// cone window draws along the strip's top.
std::vector<std::uint32_t> ConeStripOCell() {
  const WindowRecord& q = gWindowRecords[gConeQuadrants[gConeCurrentQuadrant]];
  Rect cell{};
  LocalCellRect(gWindowStripPaletteIndex, &q.stripRect, PositionOfEntry(gWindowStripPaletteIndex, 1), 0, &cell);
  std::vector<std::uint32_t> out;
  for (int v = cell.top + 1; v < cell.bottom; ++v)
    for (int h = cell.left; h < cell.right; ++h) {
      win32::POINT at{h, v};
      win32::ClientToScreen(q.window, &at);
      out.push_back(host::headless::Pixel(at.x, at.y) & 0xFFFFFF);
    }
  return out;
}

// The active plane's key while the cone is set up redraws the window strip with the
// arbitrary plane and the other orientation dimmed, as the cone window draws it.
TEST_F(ShellWindowTest, ThePlaneKeyInTheConeKeepsTheOtherOrientationDimmed) {
  ASSERT_EQ(W().activePlane, 0);
  std::vector<std::uint32_t> drawn, redrawn;
  EditConeWith({[&] {
    drawn = ConeStripOCell();
    // Ctrl+Shift+X as the cone's filter gets it; the strip is looked at before the cone
    // window's next update covers it again.
    EventRecord key{};
    key.what = keyDown;
    key.modifiers = optionKey;
    key.message = static_cast<std::int32_t>((win32::MapVirtualKeyA('X', 0) << 8) | 'x');
    CurrentEventHandler()(&key);
    redrawn = ConeStripOCell();
    host::headless::PressKey(win32::VK_ESCAPE);
  }});
  ASSERT_FALSE(drawn.empty());
  const std::size_t black = static_cast<std::size_t>(std::count(drawn.begin(), drawn.end(), 0u));
  EXPECT_GT(black, drawn.size() / 4) << "the cone draws it grey";
  EXPECT_EQ(drawn, redrawn);
  EXPECT_EQ(W().activePlane, 0);
}


// Ctrl+<view key> and View > Perspective.
void PerspectiveFrom(char viewKey) {
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::PressKey(viewKey);
  host::headless::KeyUp(win32::VK_CONTROL);
  ShellTest::Pump();
  ASSERT_TRUE(QueueMenuChoice("View", {19}));
  ShellTest::Pump();
}

// The yon rectangle's centre and a corner as the Top view shows them, in its port.
void YonCentreAndCorner(double* ch, double* cv, Point* corner) {
  const Point* p = gConeProjected[0][gConeBufferIndex];
  *ch = *cv = 0;
  for (int k = 6; k <= 9; ++k) *ch += p[k].h / 4.0, *cv += p[k].v / 4.0;
  *corner = p[8];
}

// A yon corner, carried round in the Top view, turns the cone with the mouse either way,
// whether the camera looks down at a slant (Ctrl+2) or straight down (Ctrl+6): the corner
// comes to rest on the ray from the yon rectangle's centre through the pointer.
TEST_F(ShellWindowTest, ASpinDragTurnsTheConeWithTheMouse) {
  struct Case {
    char viewKey;
    bool above;
    double turn;
  };
  for (const Case& t : {Case{'2', false, 0.4}, Case{'2', false, -0.4}, Case{'6', true, 0.4}, Case{'6', true, -0.4}}) {
    SCOPED_TRACE(testing::Message() << t.viewKey << " " << t.turn);
    PerspectiveFrom(t.viewKey);
    ASSERT_TRUE(W().projectionKind & kPerspective);
    const double turn = t.turn;
    bool above = !t.above;
    Point mouse{};
    win32::POINT corner{};
    double spinBefore = 0, spinAfter = 0, miss = 10;
    const auto top = [] { return gWindowRecords[gConeQuadrants[0]].window; };
    RunStepsWhileToolWaits(
        {[&] {
           above = ConeEyeAboveTarget(gConeCamera);
           spinBefore = gConeCamera.spin;
           double ch = 0, cv = 0;
           Point c{};
           YonCentreAndCorner(&ch, &cv, &c);
           // Nearer the centre than the corner: only the direction counts, and the
           // pointer stays inside the quadrant.
           const double dx = 0.7 * (c.h - ch), dy = 0.7 * (c.v - cv);
           mouse = {static_cast<std::int16_t>(std::lround(ch + dx * std::cos(turn) - dy * std::sin(turn))),
                    static_cast<std::int16_t>(std::lround(cv + dx * std::sin(turn) + dy * std::cos(turn)))};
           corner = ScreenPoint(top(), c);
           host::headless::Click(corner.x, corner.y);
         },
         [&] {
           const win32::POINT m = ScreenPoint(top(), mouse);
           host::headless::MoveMouse((corner.x + m.x) / 2, (corner.y + m.y) / 2);
         },
         [&] {
           const win32::POINT m = ScreenPoint(top(), mouse);
           host::headless::Click(m.x, m.y);
         },
         [&] {
           spinAfter = gConeCamera.spin;
           double ch = 0, cv = 0;
           Point c{};
           YonCentreAndCorner(&ch, &cv, &c);
           miss = std::fabs(std::remainder(std::atan2(c.v - cv, c.h - ch) - std::atan2(mouse.v - cv, mouse.h - ch),
                                           2 * kConePi));
           host::headless::PressKey(win32::VK_ESCAPE);
         }},
        [] {
          host::headless::KeyDown(win32::VK_CONTROL);
          host::headless::PressKey('E');
          host::headless::KeyUp(win32::VK_CONTROL);
          ShellTest::Pump();
        });
    // Back to parallel for the next case.
    ASSERT_TRUE(QueueMenuChoice("View", {16}));
    Pump();
    ASSERT_EQ(above, t.above);
    EXPECT_GT(std::fabs(spinAfter - spinBefore), 0.05);
    EXPECT_LT(miss, 0.06) << "the corner is off the pointer's ray";
  }
}


// The cone window's own menu: a click on its title bar, then the keys that walk down
// to the item (separators are passed over) and Return.
void ChooseConeMenuItem(int item) {
  win32::RECT frame{};
  win32::GetWindowRect(gWindowRecords[gConeQuadrants[0]].window, &frame);
  host::headless::Click(frame.left + 200, frame.top + 8);
  static constexpr int kSeparators[] = {3, 9, 12, 18, 21, 25};
  int downs = item;
  for (int s : kSeparators) downs -= s < item;
  for (int k = 0; k < downs; ++k) host::headless::PressKey(win32::VK_DOWN);
  host::headless::PressKey(win32::VK_RETURN);
}

class ConeSession : public SessionTest {};

// The nearest and farthest depths of an object along a camera's sight
// line, and the eye's distance from the target.
void DepthRange(const ObjectRecord& box, const CameraBlock& camera, double* nearest, double* farthest, double* d) {
  const ModelPoint e = camera.viewPoint, t = camera.centreOfInterest;
  *d = std::sqrt((t.x - e.x) * (t.x - e.x) + (t.y - e.y) * (t.y - e.y) + (t.z - e.z) * (t.z - e.z));
  const ModelPoint u{(t.x - e.x) / *d, (t.y - e.y) / *d, (t.z - e.z) / *d};
  *nearest = 1e300, *farthest = -1e300;
  for (std::int32_t k = 0; k <= box.lastPoint; ++k) {
    const ModelPoint& q = box.points[k];
    const double depth = (q.x - e.x) * u.x + (q.y - e.y) * u.y + (q.z - e.z) * u.z;
    *nearest = std::min(*nearest, depth), *farthest = std::max(*farthest, depth);
  }
}

// Reset Hither/Yon after the target was carried away in the cone of a parallel model
// window: the two depths are the model's nearest and farthest along the new sight line.
TEST_F(ConeSession, ResetHitherYonMeasuresAlongTheSightLineAsCarried) {
  ChooseFromPopout(6, 1);  // extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "20,20,0", "10"});
  ASSERT_EQ(LiveObjects().size(), 1u);
  ASSERT_FALSE(W().projectionKind & kPerspective);
  CameraBlock opening{}, moved{}, reset{};
  win32::POINT target{};
  RunStepsWhileToolWaits(
      {[&] {
         opening = gConeCamera;
         const Point p = gConeProjected[0][gConeBufferIndex][1];
         target = ScreenPoint(gWindowRecords[gConeQuadrants[0]].window, p);
         host::headless::Click(target.x, target.y);
       },
       [&] { host::headless::MoveMouse(target.x - 30, target.y + 20); },
       [&] { host::headless::Click(target.x - 60, target.y + 40); },
       [&] {
         moved = gConeCamera;
         ChooseConeMenuItem(15);
       },
       [&] {
         reset = gConeCamera;
         host::headless::PressKey(win32::VK_ESCAPE);
       }},
      [] {
        CtrlKey('E');
      });
  ASSERT_GT(std::fabs(moved.centreOfInterest.x - opening.centreOfInterest.x), 1);
  double nearest = 0, farthest = 0, d = 0;
  DepthRange(W().project.objects[LiveObjects()[0]], moved, &nearest, &farthest, &d);
  ASSERT_GT(nearest, 0);
  EXPECT_EQ(reset.viewPoint.x, moved.viewPoint.x);
  EXPECT_NEAR(reset.hither, 0.9 * nearest, 1e-6 * d);
  EXPECT_NEAR(reset.yon, 1.1 * farthest, 1e-6 * d);
}

// Until a project with objects has had its cone views set, every cone edit starts from
// hither and yon fitted to the model, as Reset Hither/Yon makes them; once set, an edit
// keeps the camera's own.
TEST_F(ConeSession, TheFirstEditOfAProjectWithObjectsFitsHitherAndYon) {
  ChooseFromPopout(6, 1);
  ChooseFromPopout(7, 0);
  TypeInput({"0,0,0", "20,20,0", "10"});
  ASSERT_EQ(LiveObjects().size(), 1u);
  PerspectiveFrom('3');
  ASSERT_TRUE(W().projectionKind & kPerspective);
  ASSERT_EQ(W().coneViewsSet, 0);
  CameraBlock odd{};
  GetCameraBlock(&W(), &odd);
  odd.hither = 1, odd.yon = 2;
  SetCameraBlock(&W(), &odd);
  CameraBlock opening{};
  RunStepsWhileToolWaits({[&] {
                            opening = gConeCamera;
                            host::headless::PressKey(win32::VK_ESCAPE);
                          }},
                         [] { CtrlKey('E'); });
  double nearest = 0, farthest = 0, d = 0;
  DepthRange(W().project.objects[LiveObjects()[0]], opening, &nearest, &farthest, &d);
  ASSERT_GT(nearest, 0);
  EXPECT_NEAR(opening.hither, 0.9 * nearest, 1e-6 * d);
  EXPECT_NEAR(opening.yon, 1.1 * farthest, 1e-6 * d);
  EXPECT_NEAR(W().hither, opening.hither, 1e-6 * d) << "written back";
  EXPECT_EQ(W().coneViewsSet, 1);

  GetCameraBlock(&W(), &odd);
  odd.hither = 1, odd.yon = 2;
  SetCameraBlock(&W(), &odd);
  RunStepsWhileToolWaits({[&] {
                            opening = gConeCamera;
                            host::headless::PressKey(win32::VK_ESCAPE);
                          }},
                         [] { CtrlKey('E'); });
  EXPECT_EQ(opening.hither, 1);
  EXPECT_EQ(opening.yon, 2);
}


// The pixels of a quadrant's drawing area.
std::vector<std::uint32_t> QuadrantPixels(int q) {
  const WindowRecord& w = gWindowRecords[gConeQuadrants[q]];
  std::vector<std::uint32_t> out;
  for (int v = w.drawingRect.top + 3; v < w.drawingRect.bottom - 3; ++v)
    for (int h = w.drawingRect.left + 3; h < w.drawingRect.right - 3; ++h) {
      const win32::POINT at = ScreenPoint(w.window, Point{h, v});
      out.push_back(host::headless::Pixel(at.x, at.y));
    }
  return out;
}

// With Display > Redraw Buffers on, the quadrants keep their pictures as model windows do:
// each has its buffer over its drawing area, complete once drawn, and what a dialog of the
// cone's menu covered is put back as it was.
TEST_F(ConeSession, WithRedrawBuffersOnTheQuadrantsKeepTheirPictures) {
  ChooseFromPopout(6, 1);
  ChooseFromPopout(7, 0);
  TypeInput({"0,0,0", "20,20,0", "10"});
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Display", {17})); }, {{2999, 4}, {2999, ok}});
  ASSERT_TRUE(W().redrawBuffer->flags & kBufferOpen);
  int open = 0, complete = 0;
  std::vector<std::uint32_t> before, after;
  RunStepsWhileToolWaits(
      {[&] {
         for (int q = 0; q < 4; ++q) {
           const WindowRecord& w = gWindowRecords[gConeQuadrants[q]];
           const Rect& b = w.redrawBuffer->bounds;
           open += (w.redrawBuffer->flags & kBufferOpen) && (q == 3 || (b.left == w.drawingRect.left &&
                   b.top == w.drawingRect.top && b.right == w.drawingRect.right && b.bottom == w.drawingRect.bottom));
         }
         before = QuadrantPixels(0);
         ChooseConeMenuItem(22);  // Display Detail...
       },
       [&] {
         ASSERT_GE(gDialogDepth, 0);
         win32::RECT r{};
         win32::GetWindowRect(win32::GetDlgItem(gDialogWindows[gDialogDepth], cancel), &r);
         host::headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
       },
       [&] {
         after = QuadrantPixels(0);
         for (int q = 0; q < 3; ++q) {
           WindowRecord& w = gWindowRecords[gConeQuadrants[q]];
           complete += IsRedrawBufferComplete(&w, w.redrawBuffer);
         }
         host::headless::PressKey(win32::VK_ESCAPE);
       }},
      [] { CtrlKey('E'); });
  EXPECT_EQ(open, 4);
  EXPECT_EQ(complete, 3);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before, after);
}




// The eye, carried out of the Top view over the preview beside it, still follows the
// mouse: the cone's drawing area is its four quadrants, not the current one alone.
TEST_F(ShellWindowTest, ACarriedHandleFollowsTheMouseAcrossTheQuadrants) {
  CameraBlock opening{}, across{};
  double scale = 0;
  win32::POINT eye{}, beyond{};
  EditConeWith({[&] {
                  opening = gConeCamera;
                  const WindowRecord& top = gWindowRecords[gConeQuadrants[0]];
                  scale = (top.viewRect[2] - top.viewRect[0]) / (top.drawingRect.right - top.drawingRect.left);
                  const Point p = gConeProjected[0][gConeBufferIndex][0];
                  eye = ScreenPoint(top.window, p);
                  const Rect& preview = gWindowRecords[gConeQuadrants[3]].drawingRect;
                  ASSERT_LT(p.v, preview.bottom - 10) << "the eye lies level with the preview";
                  beyond = ScreenPoint(top.window, Point{preview.left + 20, p.v});
                  host::headless::Click(eye.x, eye.y);
                },
                [&] { host::headless::MoveMouse((eye.x + beyond.x) / 2, eye.y); },
                [&] { host::headless::MoveMouse(beyond.x, beyond.y); },
                [&] {
                  across = gConeCamera;
                  host::headless::PressKey(win32::VK_ESCAPE);  // the carry is dropped
                },
                [] { host::headless::PressKey(win32::VK_ESCAPE); }});
  EXPECT_NEAR(across.viewPoint.x - opening.viewPoint.x, (beyond.x - eye.x) * scale, 3 * scale);
  EXPECT_NEAR(across.viewPoint.y, opening.viewPoint.y, 3 * scale);
}

// A yon corner turned in the Top view and turned back, the window once uncovered while
// the corner is carried: after each put-down every projection quadrant shows what the
// window draws afresh, the cone once with nothing left of where it was, and the Top view
// its own grid again rather than that of the plane the corner was carried on.
TEST_F(ConeSession, TurningTheConeLeavesNoTraceInAnyQuadrant) {
  ChooseFromPopout(6, 1);
  ChooseFromPopout(7, 0);
  TypeInput({"0,0,0", "20,20,0", "10"});
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Display", {17})); }, {{2999, 4}, {2999, ok}});
  ASSERT_TRUE(W().redrawBuffer->flags & kBufferOpen);
  PerspectiveFrom('3');
  ASSERT_TRUE(W().projectionKind & kPerspective);
  const auto top = [] { return gWindowRecords[gConeQuadrants[0]].window; };
  const auto panes = [] {
    std::vector<std::vector<std::uint32_t>> out;
    for (int q = 0; q < 3; ++q) out.push_back(QuadrantPixels(q));
    return out;
  };
  std::vector<std::vector<std::uint32_t>> dragged[2], fresh[2];
  double spins[3] = {0, 0, 0};
  win32::POINT corner{}, to{};
  const auto pickUp = [&](double turn) {
    double ch = 0, cv = 0;
    Point c{};
    YonCentreAndCorner(&ch, &cv, &c);
    const double dx = 0.7 * (c.h - ch), dy = 0.7 * (c.v - cv);
    corner = ScreenPoint(top(), c);
    to = ScreenPoint(top(), Point{static_cast<std::int16_t>(std::lround(ch + dx * std::cos(turn) - dy * std::sin(turn))),
                                  static_cast<std::int16_t>(std::lround(cv + dx * std::sin(turn) + dy * std::cos(turn)))});
    host::headless::Click(corner.x, corner.y);
  };
  const auto putDown = [&] {
    host::headless::MoveMouse((corner.x + to.x) / 2, (corner.y + to.y) / 2);
    host::headless::MoveMouse(to.x, to.y);
    host::headless::Click(to.x, to.y);
  };
  const auto redrawAll = [&](int k) {
    dragged[k] = panes();
    win32::InvalidateRect(top(), nullptr, 1);
  };
  std::vector<std::vector<std::uint32_t>> carried, carriedFresh;
  RunStepsWhileToolWaits({[&] {
                            spins[0] = gConeCamera.spin;
                            pickUp(0.3);
                          },
                          [&] {
                            host::headless::MoveMouse((corner.x + to.x) / 2, (corner.y + to.y) / 2);
                          },
                          [&] {
                            carried = panes();
                            win32::InvalidateRect(top(), nullptr, 1);
                          },
                          [&] {
                            carriedFresh = panes();
                            host::headless::MoveMouse(to.x, to.y);
                          },
                          [&] { host::headless::Click(to.x, to.y); }, [&] { redrawAll(0); },
                          [&] {
                            fresh[0] = panes();
                            spins[1] = gConeCamera.spin;
                            pickUp(-0.3);
                          },
                          putDown, [&] { redrawAll(1); },
                          [&] {
                            fresh[1] = panes();
                            spins[2] = gConeCamera.spin;
                            host::headless::PressKey(win32::VK_ESCAPE);
                          }},
                         [] { CtrlKey('E'); });
  EXPECT_GT(std::fabs(spins[1] - spins[0]), 0.05);
  // While carried the Top view may show the plane the corner moves on; the side views
  // show the cone as it is drawn afresh.
  ASSERT_EQ(carried.size(), 3u);
  ASSERT_EQ(carriedFresh.size(), 3u);
  EXPECT_TRUE(carried[1] == carriedFresh[1] && carried[2] == carriedFresh[2]);
  EXPECT_GT(std::fabs(spins[2] - spins[1]), 0.05);
  for (int k = 0; k < 2; ++k)
    for (int q = 0; q < 3; ++q) {
      SCOPED_TRACE(testing::Message() << "drag " << k << " quadrant " << q);
      ASSERT_FALSE(fresh[k][q].empty());
      ASSERT_EQ(dragged[k][q].size(), fresh[k][q].size());
      int differ = 0;
      for (std::size_t i = 0; i < fresh[k][q].size(); ++i) differ += dragged[k][q][i] != fresh[k][q][i];
      EXPECT_EQ(differ, 0);
    }
}

// In the view z = 120 x = 20 in perspective, the base of the cone turned by a yon corner
// in the Top view brings two of its edges close by one another in a side view: every
// edge still shows whole in the Front and Right Side views, the nearly equal edges do not
// take each other's pixels out. Two turns, the first undone in the cone before the second.
TEST_F(ConeSession, EdgesTurnedCloseByOneAnotherStayWhole) {
  ChooseFromPopout(6, 1);
  ChooseFromPopout(7, 0);
  TypeInput({"0,0,0", "20,20,0", "10"});
  PerspectiveFrom('3');
  ASSERT_TRUE(W().projectionKind & kPerspective);
  const auto top = [] { return gWindowRecords[gConeQuadrants[0]].window; };
  win32::POINT corner{}, to{};
  // The leftmost yon corner, picked up and carried round the yon rectangle's centre.
  const auto pickUp = [&](double turn) {
    double ch = 0, cv = 0;
    Point c{};
    YonCentreAndCorner(&ch, &cv, &c);
    const Point* p = gConeProjected[0][gConeBufferIndex];
    for (int k = 6; k <= 9; ++k)
      if (p[k].h < c.h) c = p[k];
    const double dx = 0.7 * (c.h - ch), dy = 0.7 * (c.v - cv);
    corner = ScreenPoint(top(), c);
    to = ScreenPoint(top(), Point{static_cast<std::int16_t>(std::lround(ch + dx * std::cos(turn) - dy * std::sin(turn))),
                                  static_cast<std::int16_t>(std::lround(cv + dx * std::sin(turn) + dy * std::cos(turn)))});
    host::headless::Click(corner.x, corner.y);
  };
  // Along each cone edge (hither corner to yon corner), a step at a time along its longer
  // extent: the least share of an edge's pixels that show it (inverted, black on white).
  // Where the edge passes exactly between two pixels either may be the line's.
  const auto leastShown = [](int q) {
    const WindowRecord& w = gWindowRecords[gConeQuadrants[q]];
    const Point* p = gConeProjected[q][gConeBufferIndex];
    double least = 1;
    for (int k = 2; k <= 5; ++k) {
      const Point a = p[k], b = p[k + 4];
      const int steps = std::max(std::abs(b.h - a.h), std::abs(b.v - a.v));
      int samples = 0, shown = 0;
      for (int i = steps / 10; i <= steps - steps / 10; ++i) {
        const double x = a.h + double(b.h - a.h) * i / steps, y = a.v + double(b.v - a.v) * i / steps;
        const int h = static_cast<int>(std::lround(x)), v = static_cast<int>(std::lround(y));
        if (h < w.drawingRect.left + 3 || h >= w.drawingRect.right - 3 || v < w.drawingRect.top + 3 ||
            v >= w.drawingRect.bottom - 3)
          continue;
        ++samples;
        const auto black = [&](int ph, int pv) {
          const win32::POINT at = ScreenPoint(w.window, Point{static_cast<std::int16_t>(ph), static_cast<std::int16_t>(pv)});
          return (host::headless::Pixel(at.x, at.y) & 0xFFFFFF) == 0;
        };
        const bool tieH = x - std::floor(x) == 0.5, tieV = y - std::floor(y) == 0.5;
        shown += black(h, v) || (tieH && black(h - 1, v)) || (tieV && black(h, v - 1));
      }
      if (samples > 20) least = std::min(least, double(shown) / samples);
    }
    return least;
  };
  double least[2][3] = {{1, 1, 1}, {1, 1, 1}};
  const auto turnSteps = [&](double turn, int k) {
    return std::vector<std::function<void()>>{
        [&, turn] { pickUp(turn); },
        [&] { host::headless::MoveMouse((corner.x + to.x) / 2, (corner.y + to.y) / 2); },
        [&] { host::headless::MoveMouse(to.x, to.y); },
        [&] { host::headless::Click(to.x, to.y); },
        [&, k] {
          for (int q = 1; q <= 2; ++q) least[k][q] = leastShown(q);
          host::headless::KeyDown(win32::VK_CONTROL);  // the cone's own Undo
          host::headless::PressKey('Z');
          host::headless::KeyUp(win32::VK_CONTROL);
        }};
  };
  std::vector<std::function<void()>> steps = turnSteps(0.4, 0);
  for (auto& step : turnSteps(0.35, 1)) steps.push_back(step);
  steps.back() = [&, last = steps.back()] {
    last();
    host::headless::PressKey(win32::VK_ESCAPE);
  };
  RunStepsWhileToolWaits(steps, [] { CtrlKey('E'); });
  for (int k = 0; k < 2; ++k)
    for (int q = 1; q <= 2; ++q) {
      SCOPED_TRACE(testing::Message() << "turn " << k << (q == 1 ? " Front" : " Right Side"));
      EXPECT_GT(least[k][q], 0.95);
    }
}

}  // namespace
}  // namespace apptest
