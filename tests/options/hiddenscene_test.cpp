// Hidden Line and Surface Render in the started program: modes chosen with their keys,
// options and the camera set in their dialogs, the window's pixels read back.
#include <cstring>

#include "base/progress.h"
#include "display/compose.h"
#include "display/scene.h"
#include "display/scenememory.h"
#include "materials/attributes.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"
#include "tests/model/fixture_helpers.h"
#include "tests/options/options_fixture.h"
#include "views/viewstate.h"

namespace optionstest {
namespace {

class HiddenSceneRoad : public OptionsTest {
 protected:
  void SetUp() override {
    OptionsTest::SetUp();
    RecordedAlerts().clear();
  }
  void TearDown() override {
    SetProgressPhaseObserver(nullptr);
    OptionsTest::TearDown();
  }

  // Ctrl and the key, then the main loop until it is idle.
  static void CommandKey(win32::UINT key) {
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey(key);
    host::headless::KeyUp(win32::VK_CONTROL);
    Pump();
  }
  // Intersecting Objects : Preresolve (24) or Resolve Per View (25).
  void Intersecting(int item) { Run(5021, {Click(5021, item), Ok(5021)}); }

  static std::int32_t Box(ModelPoint at, ModelPoint size, std::int16_t color) {
    std::vector<ModelPoint> p;
    for (int i = 0; i < 8; ++i)
      p.push_back({at.x + size.x * (i & 1), at.y + size.y * ((i >> 1) & 1), at.z + size.z * ((i >> 2) & 1)});
    return fixturehelp::Solid(2, p,
                              {{{0, 0, -1}, {0, 1, 3, 2}, {}},
                               {{0, 0, 1}, {4, 5, 7, 6}, {}},
                               {{0, -1, 0}, {0, 1, 5, 4}, {}},
                               {{0, 1, 0}, {2, 3, 7, 6}, {}},
                               {{-1, 0, 0}, {0, 2, 6, 4}, {}},
                               {{1, 0, 0}, {1, 3, 7, 5}, {}}},
                              color);
  }

  // The drawing area's pixels, row by row.
  static std::vector<std::uint32_t> Pixels() {
    const WindowRecord& w = window();
    win32::POINT origin{0, 0};
    win32::ClientToScreen(w.window, &origin);
    std::vector<std::uint32_t> out;
    for (int y = w.drawingRect.top; y < w.drawingRect.bottom; ++y)
      for (int x = w.drawingRect.left; x < w.drawingRect.right; ++x)
        out.push_back(host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF);
    return out;
  }
  // Pixels unlike the ground (the drawing area's top left corner).
  static std::size_t Drawn(const std::vector<std::uint32_t>& pixels) {
    std::size_t n = 0;
    for (std::uint32_t p : pixels) n += p != pixels.front();
    return n;
  }
  static std::int32_t CountFlagged(std::int16_t flag) {
    const HiddenScene* s = window().sceneState;
    std::int32_t n = 0;
    for (std::int32_t i = 0; s && i <= s->lastObject; ++i)
      for (std::int32_t j = 0; j <= s->object(i)->lastPolygon; ++j) {
        const ScenePolygon* p = s->object(i)->polygon(j);
        n += p->lastVertex >= 0 && (p->flags & flag) ? 1 : 0;
      }
    return n;
  }
  // Display > Clear Rendering Memory, answered "Clear Rendering".
  static void ClearRenderingMemoryCommand() {
    ScriptedAlertItems().push_back(1);
    DoMenuCommand(kDisplayMenu, 13);
    Pump();
  }
};

// Resolve Per View chosen in the Modeling Display Options: the pieces Preresolve made
// go, and after a turn of the view the window shows what a scene composed afresh shows.
TEST_F(HiddenSceneRoad, ResolvePerViewDrawsTheTurnedViewAsAFreshSceneDoes) {
  Box({-20, -20, -20}, {30, 30, 30}, 5);
  Box({-5, -5, -5}, {30, 30, 30}, 3);
  Intersecting(24);
  CommandKey('H');
  ASSERT_EQ(window().displayMode, kDisplayHiddenLine);
  EXPECT_GT(CountFlagged(kPolyIntersectionPiece), 0);
  Intersecting(25);
  CommandKey('H');
  EXPECT_EQ(CountFlagged(kPolyIntersectionPiece), 0) << "no world pieces left";
  EXPECT_GT(CountFlagged(kPolyPainterPiece), 0);
  for (win32::UINT preset : {'2', '3'}) {
    CommandKey(preset);
    ASSERT_EQ(window().displayMode, kDisplayHiddenLine);
    const std::vector<std::uint32_t> turned = Pixels();
    ClearRenderingMemoryCommand();
    EXPECT_EQ(window().displayMode, kDisplayWireFrame);
    CommandKey('H');
    const std::vector<std::uint32_t> fresh = Pixels();
    EXPECT_GT(Drawn(fresh), 500u);
    EXPECT_TRUE(turned == fresh) << "view preset " << static_cast<char>(preset);
  }
}

// Escape while the scene is composed leaves the window in wire frame; choosing Hidden
// Line again composes the whole scene, not the part the aborted one had reached.
TEST_F(HiddenSceneRoad, EscapeWhileComposingAndHiddenLineAgainShowsTheModel) {
  const std::int32_t box = Box({-20, -20, -20}, {30, 30, 30}, 5);
  Box({15, 15, -20}, {20, 20, 20}, 3);
  Intersecting(25);
  CommandKey('H');
  const std::size_t whole = Drawn(Pixels());
  ASSERT_GT(whole, 500u);
  // The box is moved up; Escape comes while the scene is being composed.
  ObjectRecord& o = window().project.objects[box];
  for (std::int32_t k = 0; k <= o.lastPoint; ++k) o.points[k].z += 5;
  MarkObjectChanged(&o.changeWord, 3, 255);
  static int phases;
  phases = 0;
  SetProgressPhaseObserver([](const unsigned char*) {
    if (++phases == 2) host::headless::PressKey(win32::VK_ESCAPE);
  });
  CommandKey('H');
  SetProgressPhaseObserver(nullptr);
  EXPECT_GE(phases, 2);
  EXPECT_EQ(window().displayMode, kDisplayWireFrame) << "aborted";
  CommandKey('H');
  EXPECT_EQ(window().displayMode, kDisplayHiddenLine);
  EXPECT_GT(Drawn(Pixels()), whole * 3 / 4);
}

// With "Clip Hither/Yon" the composer fits hither and yon to the model: the planes typed
// in View Parameters that cut the box give way to 0.9 of its nearest and 1.1 of its
// farthest distance, and no cap is needed.
TEST_F(HiddenSceneRoad, ClipHitherYonFitsHitherAndYonToTheModel) {
  Box({-20, -20, -20}, {40, 40, 40}, 5);
  DoMenuCommand(kViewMenu, 19);  // Perspective
  Pump();
  ASSERT_TRUE(window().projectionKind & kPerspective);
  RunWith([] { DoMenuCommand(kViewMenu, 21); },
          Steps({Fill(5212, 11, "0"), Fill(5212, 12, "-100"), Fill(5212, 13, "0"), Fill(5212, 32, "0"),
                 Fill(5212, 33, "0"), Fill(5212, 34, "0"), {Click(5212, 27)}, Fill(5212, 23, "90"),
                 Fill(5212, 25, "95"), {Ok(5212)}}));
  WindowRecord& w = window();
  ASSERT_EQ(w.clipHitherYon, 1);
  ASSERT_NEAR(w.hither, 90, 1e-9);
  const double eye = -w.viewPoint.y;  // the eye on the y axis looking at the origin
  ASSERT_GT(eye, 20);
  CommandKey('R');
  ASSERT_EQ(w.displayMode, kDisplaySurfaceRender);
  EXPECT_NEAR(window().hither, 0.9 * (eye - 20), 1e-6);
  EXPECT_NEAR(window().yon, 1.1 * (eye + 20), 1e-6);
  MakeSceneCurrent(2);
  const std::int32_t cap = FindSceneObject(-2);
  EXPECT_TRUE(cap < 0 || CountObjectPolygons(window().sceneState->object(cap)) == 0) << "nothing cut";
  EXPECT_GT(Drawn(Pixels()), 1000u);
}

}  // namespace
}  // namespace optionstest
