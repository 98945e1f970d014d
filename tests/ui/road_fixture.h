// The started program with its model window, driven the user's way: tool clicks at points of
// the window, menus opened from the bar, a rectangle drawn with the rectangle tool, and
// dialogs run with a scripted user (tests/ui/dialog_script.h).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "model/objects.h"
#include "model/projection.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "tools/generate/shapegeneration.h"
#include "views/projectpoints.h"

namespace roadtest {

class RoadWindowTest : public apptest::ShellWindowTest {
 protected:
  // A click of a tool at a point of the window, never taken for a double click.
  void ToolClick(Point local) {
    host::headless::AdvanceClock(2000);
    const win32::POINT p = apptest::ScreenPoint(W().window, local);
    host::headless::MoveMouse(p.x, p.y);
    dialogtest::ClickAt(p);
  }

  // Opens a menu of the bar with a click on its title; answers whether it was shown, then
  // closes it with Escape.
  static bool MenuOpensFromTheBar(std::int16_t menuId) {
    bool shown = false, asked = false;
    host::headless::SetIdleHandler([&] {
      if (asked) return false;
      asked = true;
      shown = dialogtest::MenuShown(GetMenuHandle(menuId));
      host::headless::PressKey(win32::VK_ESCAPE);
      return true;
    });
    EXPECT_TRUE(dialogtest::ClickMenuTitle(menuId));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    return shown;
  }

  // A flat rectangle drawn with two clicks of the rectangle tool around the window's middle;
  // answers its object, -1 when none was made. The Pick tool is active again afterwards.
  std::int32_t DrawRectangle() {
    const Rect& r = W().drawingRect;
    return DrawRectangle(Point{(r.left + r.right) / 2 - 60, (r.top + r.bottom) / 2 - 50},
                         Point{(r.left + r.right) / 2 + 60, (r.top + r.bottom) / 2 + 50});
  }
  // The same between two points of the window.
  std::int32_t DrawRectangle(Point a, Point b) {
    // The flat object type and the rectangle tool are chosen from the Tools palette; then
    // the object type chosen before them, and the Pick tool.
    const std::int16_t savedMode = gShapeGenerationMode;
    EXPECT_TRUE(apptest::ChooseToolFromPalette(200));
    EXPECT_TRUE(apptest::ChooseToolFromPalette(230));
    EXPECT_EQ(gActiveToolId, 230);
    apptest::RunStepsWhileToolWaits({[&] { ToolClick(b); }}, [&] {
      ToolClick(a);
      Pump();
    });
    Pump();
    if (savedMode != gShapeGenerationMode) {
      EXPECT_TRUE(apptest::ChooseToolFromPalette(savedMode));
    }
    EXPECT_TRUE(apptest::ChooseToolFromPalette(190));
    EXPECT_EQ(gActiveToolId, 190);
    const std::int32_t object = *W().project.lastObject;
    if (object >= 0) UpdateObjectProjection(slot_, object);
    return object;
  }

  // The middle of the object's first edge, and its first corner, in the window.
  Point EdgePoint(std::int32_t object) const {
    const ObjectRecord& o = W().project.objects[object];
    const ModelPoint p0 = o.points[0], p1 = o.points[1];
    return Local(ModelPoint{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2, (p0.z + p1.z) / 2});
  }
  Point CornerPoint(std::int32_t object) const { return Local(W().project.objects[object].points[0]); }
  // Inside the rectangle: the middle of its first diagonal.
  Point InsidePoint(std::int32_t object) const {
    const ObjectRecord& o = W().project.objects[object];
    const ModelPoint p0 = o.points[0], p2 = o.points[2];
    return Local(ModelPoint{(p0.x + p2.x) / 2, (p0.y + p2.y) / 2, (p0.z + p2.z) / 2});
  }

  // Runs the main loop while the script's user answers the dialogs, after `start` gave the
  // input that opens them.
  void RunScript(dialogtest::Script& script, const std::function<void()>& start) {
    script.Install();
    start();
    Pump();
    host::headless::SetIdleHandler(nullptr);
    for (const std::string& f : script.failures) ADD_FAILURE() << f;
    EXPECT_EQ(script.next, script.steps.size()) << "steps left";
  }
};

}  // namespace roadtest
