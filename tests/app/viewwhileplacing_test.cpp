// The View menu's keys while a spherical solid is being placed on its plane: the tool
// holds the plane meanwhile, so a standard view, or a preset while the height is asked
// on the plane's other orientation, interrupts the placing instead of changing the view.
#include <cstring>
#include <functional>
#include <vector>

#include "tests/app/session_fixture.h"
#include "tools/options/sphereoptions.h"
#include "tools/generate/shapegeneration.h"

namespace apptest {
namespace {

class ViewWhilePlacing : public SessionTest {
 protected:
  void TearDown() override {
    gSphericalPlaceMode = 0;
    SessionTest::TearDown();
  }
};

TEST_F(ViewWhilePlacing, AStandardViewOrAPresetInterruptsThePlacingAndKeepsTheView) {
  struct Case {
    const char* what;
    std::vector<ModelPoint> clicks;  // after the centre
    char key;
  } cases[] = {
      {"Top while the sizes are asked", {}, '6'},
      {"the first preset while the height is asked", {{40, 20, 0}}, '1'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gSphericalPlaceMode = 1;
    ChooseFromPopout(10, 9);
    ASSERT_EQ(gActiveToolId, 374);
    const std::int32_t objects = *W().project.lastObject;
    double angles[3];
    std::memcpy(angles, W().viewAngles, sizeof angles);
    const std::int16_t standard = W().standardView;
    std::vector<std::function<void()>> steps;
    for (const ModelPoint& p : c.clicks) steps.push_back([this, p] { Give(At(p)); });
    steps.push_back([key = c.key] {
      host::headless::KeyDown(win32::VK_CONTROL);
      host::headless::PressKey(static_cast<win32::UINT>(key));
      host::headless::KeyUp(win32::VK_CONTROL);
    });
    MoveIntoWindow();
    RunStepsWhileToolWaits(steps, [&] {
      Give(At({0, 0, 0}));
      Pump();
    });
    Pump();
    EXPECT_EQ(*W().project.lastObject, objects) << "no solid";
    EXPECT_EQ(W().standardView, standard);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(W().viewAngles[i], angles[i]) << i;
    EXPECT_EQ(W().planeLock, 0) << "the plane is free again";
  }
}

// Any tool taking points, not the spherical solid alone: a standard view chosen while a
// rectangle waits for its second corner interrupts it, and the view and plane stay.
TEST_F(ViewWhilePlacing, AStandardViewInterruptsAnyToolTakingPoints) {
  const std::int16_t savedMode = gShapeGenerationMode;
  gShapeGenerationMode = 200;
  ASSERT_TRUE(ChooseTool(230));
  ASSERT_EQ(gActiveToolId, 230);
  const std::int32_t objects = *W().project.lastObject;
  double angles[3];
  std::memcpy(angles, W().viewAngles, sizeof angles);
  const std::int16_t standard = W().standardView, plane = W().activePlane;
  MoveIntoWindow();
  RunStepsWhileToolWaits({[] {
                           host::headless::KeyDown(win32::VK_CONTROL);
                           host::headless::PressKey('6');
                           host::headless::KeyUp(win32::VK_CONTROL);
                         }},
                         [&] {
                           Give(At({0, 0, 0}));
                           Pump();
                         });
  Pump();
  gShapeGenerationMode = savedMode;
  EXPECT_EQ(*W().project.lastObject, objects) << "no rectangle";
  EXPECT_EQ(W().standardView, standard);
  EXPECT_EQ(W().activePlane, plane);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(W().viewAngles[i], angles[i]) << i;
}

}  // namespace
}  // namespace apptest
