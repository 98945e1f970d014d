// Surface Render's shadows in the started program, as a user sets them up: boxes given by
// typed coordinates, a box turned into a symbol instance, a 3D text placed with the text
// tool, "Render With Shadows" chosen in the display options and Surface Render from the
// Display menu; the screen is read where the default sun throws each shadow.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "display/modes.h"
#include "model/lightlist.h"
#include "model/operationsettings.h"
#include "model/symboltables.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "tests/app/session_fixture.h"
#include "tests/ui/dialog_script.h"

namespace apptest {
namespace {

class SurfaceShadows : public SessionTest {
 protected:
  // An extruded rectangle from corner to corner, its height typed after it.
  std::int32_t Box(const std::string& from, const std::string& to, const std::string& height) {
    ChooseFromPopout(6, 1);  // extruded objects
    ChooseFromPopout(7, 0);  // the rectangle
    TypeInput({from, to, height});
    return *W().project.lastObject;
  }
  // A field of the dialog on top typed into as a user does: a click in it, its text
  // replaced, Tab to the next.
  static void TypeIntoField(win32::HWND dialog, int item, const std::string& text) {
    dialogtest::ClickItem(dialog, item);
    ReplaceFieldText(text);
    host::headless::PressKey(win32::VK_TAB);
  }
  // The Place Text tool's text at a typed point, in the 3D Text Editor: the text, its
  // height and its depth.
  std::int32_t Text(const std::string& at, const std::string& text, const std::string& height, const std::string& depth) {
    EXPECT_TRUE(ChooseTool(360));
    RunDialogs(
        [&] {
          MoveIntoWindow();
          Give(Typed(at));
        },
        {{2964, 1, [&](win32::HWND d) {
            TypeIntoField(d, 4, text);
            TypeIntoField(d, 15, height);
            TypeIntoField(d, 17, depth);
          }}});
    return *W().project.lastObject;
  }
  // The direction towards the window's sun.
  ModelPoint SunDirection() const {
    const LightRecord* sun = LightAt(W().lights, W().lightSettings->sunLight);
    ModelPoint d{sun->location[0] - sun->centreOfInterest[0], sun->location[1] - sun->centreOfInterest[1],
                 sun->location[2] - sun->centreOfInterest[2]};
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return ModelPoint{d.x / length, d.y / length, d.z / length};
  }
  // Where the sun throws a point's shadow on the level plane at height z.
  ModelPoint ShadowAt(ModelPoint p, double z) const {
    const ModelPoint d = SunDirection();
    const double t = (p.z - z) / d.z;
    return ModelPoint{p.x - t * d.x, p.y - t * d.y, z};
  }
  // The screen's pixel at a world point.
  std::uint32_t PixelAt(ModelPoint p) const {
    const win32::POINT at = ScreenPoint(W().window, Local(p));
    return host::headless::Pixel(at.x, at.y) & 0xFFFFFF;
  }
  // "Render With Shadows" on in Options > Display Options... > Surface Rendering..., then
  // Display > Surface Render.
  void SurfaceRenderWithShadows() {
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {10})); }, {{5021, 8}, {5019, 7}, {5019, 1}, {5021, 1}});
    ASSERT_TRUE(QueueMenuChoice("Display", {9}));
    Pump();
    ASSERT_EQ(W().displayMode, kDisplaySurfaceRender);
  }
};

// A symbol instance and a 3D text stand beside a box on a plate under the default sun;
// two poles throw their shadows across the instance's and the text's tops. Seen from
// above, the plate is dark where the box, the instance and the text throw their shadows,
// and the instance's and the text's tops where the poles' shadows cross them.
TEST_F(SurfaceShadows, InstancesAndTextsCastAndReceiveShadowsLikeBoxes) {
  TempFolder folder;
  Box("160,80,0", "240,160,0", "80");
  const std::int32_t instance = InstanceOfAll(folder.path());
  ASSERT_NE(W().project.objects[instance].symbol, nullptr);
  const std::int32_t text = Text("-160,-80,0", "I", "160", "60");
  ASSERT_NE(W().project.objects[text].text, nullptr);
  Box("160,-240,0", "240,-160,0", "80");
  Box("280,96,0", "304,120,0", "240");    // the pole over the instance
  Box("-80,-40,0", "-56,-16,0", "200");  // the pole over the text
  Box("-600,-600,-16", "600,600,-16", "16");
  CtrlKey('6');  // View > Top
  SurfaceRenderWithShadows();
  host::headless::SavePng(BuildFolder() + "/surface_shadows.png");

  // The text's stroke and top.
  const ObjectRecord& t = W().project.objects[text];
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (std::int32_t i = 0; i <= t.lastPoint; ++i) {
    const double c[3] = {t.points[i].x, t.points[i].y, t.points[i].z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
  }
  const double textX = (lo[0] + hi[0]) / 2, textTop = hi[2];

  const std::uint32_t plate = PixelAt({0, -300, 0});
  const std::uint32_t boxShadow = PixelAt(ShadowAt({200, -200, 40}, 0));
  ASSERT_NE(boxShadow, plate) << "the box's shadow on the plate";
  EXPECT_EQ(PixelAt(ShadowAt({200, 120, 40}, 0)), boxShadow) << "the instance's shadow on the plate";
  EXPECT_EQ(PixelAt(ShadowAt({textX, 40, textTop / 2}, 0)), boxShadow) << "the text's shadow on the plate";
  // Where the poles' shadows cross the tops: the pole's middle line at the top's height.
  const auto crossing = [&](ModelPoint pole, double height, double x, double z) {
    const ModelPoint a = ShadowAt({pole.x, pole.y, height}, z), b = ShadowAt({pole.x, pole.y, z}, z);
    const double s = (x - b.x) / (a.x - b.x);
    return ModelPoint{x, b.y + s * (a.y - b.y), z};
  };
  const ModelPoint onInstance = crossing({292, 108, 0}, 240, 200, 80);
  EXPECT_NE(PixelAt(onInstance), PixelAt({200, 100, 80})) << "the pole's shadow on the instance's top";
  const ModelPoint onText = crossing({-68, -28, 0}, 200, textX, textTop);
  EXPECT_NE(PixelAt(onText), PixelAt({textX, 60, textTop})) << "the pole's shadow on the text's top";
}

// A slab passes through a wall that faces the sun: where the slab stands out in front of
// the wall it shades the wall below it, and behind the wall the wall shades the slab. The
// wall above the slab and the slab in front of the wall stay lit, which no order of the
// two whole faces gives: the sweep goes by the pieces the faces are cut into where they
// pass through each other.
TEST_F(SurfaceShadows, FacesPassingThroughEachOtherShadeEachOtherWhereTheyShould) {
  Box("-8,-160,0", "8,160,0", "160");      // the wall, its face at x 8 turned to the sun
  Box("-160,-40,56", "160,40,56", "8");    // the slab, its top at z 64
  ASSERT_GT(SunDirection().x, 0.5);
  SurfaceRenderWithShadows();
  host::headless::SavePng(BuildFolder() + "/surface_shadows_order.png");
  // Again from another side: the shadows are kept and follow the view.
  for (const char view : {'1', '2'}) {
    const std::uint32_t wallLit = PixelAt({8, 100, 120}), wallShaded = PixelAt({8, 0, 20});
    const std::uint32_t slabLit = PixelAt({130, 0, 64}), slabShaded = PixelAt({-40, 0, 64});
    ASSERT_NE(wallLit, wallShaded) << "under the slab the wall is in its shadow; view " << view;
    ASSERT_NE(slabLit, slabShaded) << "behind the wall the slab is in its shadow; view " << view;
    EXPECT_EQ(PixelAt({8, -32, 120}), wallLit) << "the wall above the slab; view " << view;
    EXPECT_EQ(PixelAt({48, 0, 64}), slabLit) << "the slab in front of the wall; view " << view;
    CtrlKey('2');  // View > z= 45 x= 45
  }
}

}  // namespace
}  // namespace apptest
