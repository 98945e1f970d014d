// Shapes given by values typed into the Prompts palette in the started program, as the
// Prompts palette asks for them: the letters that end a line, a spherical solid's typed
// corner, and the height that follows a shape.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/units.h"
#include "model/objects.h"
#include "model/heights.h"
#include "model/operationsettings.h"
#include "tests/app/session_fixture.h"
#include "tools/options/sphereoptions.h"

namespace apptest {
namespace {

class TypedShapes : public SessionTest {
 protected:
  // The Prompts palette's first check box, "A": absolute or relative coordinates.
  void ClickAbsoluteBox() {
    Rect box{};
    GetControlBounds(PromptCheckBoxes()[0], &box);
    const win32::POINT at =
        ScreenPoint(FloatingPaletteAt(kPromptsPalette)->window, Point{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    host::headless::AdvanceClock(2000);
    host::headless::Click(at.x, at.y);
    Pump();
  }
  const ObjectRecord& Newest() const { return W().project.objects[LiveObjects().back()]; }
  void TearDown() override {
    gSphericalOptions = sphereOptions_;
    gSphericalPlaceMode = spherePlaceMode_;
    SessionTest::TearDown();
  }
  SphericalSolidOptions sphereOptions_ = gSphericalOptions;
  std::uint8_t spherePlaceMode_ = gSphericalPlaceMode;
};

// A bare "c" closes the line and a bare "e" ends it where it stands: no point at the
// origin (absolute) or on the last point (relative) is added.
TEST_F(TypedShapes, ABareCOrEEndsTheLineWithoutAPoint) {
  struct Case {
    const char* what;
    bool relative;
    std::vector<std::string> lines;
    bool closed;
  };
  const Case cases[] = {
      {"closed, absolute", false, {"5,2,0", "15,2,0", "15,12,0", "c", "10"}, true},
      {"ended, absolute", false, {"5,2,0", "15,2,0", "15,12,0", "e", "10"}, false},
      {"closed, relative", true, {"5,2,0", "10,0,0", "0,10,0", "c", "10"}, true},
  };
  ChooseFromPopout(6, 1);  // Extruded objects
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.relative != !(gPromptCoordinateFormat & 1)) ClickAbsoluteBox();
    ASSERT_EQ(c.relative, !(gPromptCoordinateFormat & 1));
    ASSERT_TRUE(ChooseTool(250));  // the vector line
    const std::size_t before = LiveObjects().size();
    TypeInput(c.lines);
    ASSERT_EQ(LiveObjects().size(), before + 1) << Transcript();
    const ObjectRecord& o = Newest();
    // The three typed corners at the base and at the height, nothing else: a right
    // triangle of sides 10 from its first corner (typed as (5, 2) or relative to the
    // last point).
    EXPECT_EQ(o.lastPoint + 1, 6);
    ModelPoint first{1e9, 1e9, 0};
    for (std::int32_t p = 0; p <= o.lastPoint; ++p)
      if (o.points[p].x + o.points[p].y < first.x + first.y) first = o.points[p];
    if (!c.relative) {
      EXPECT_TRUE(std::fabs(first.x - 5) < 1e-9 && std::fabs(first.y - 2) < 1e-9);
    }
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
      const double dx = o.points[p].x - first.x, dy = o.points[p].y - first.y;
      const bool corner = (std::fabs(dx) < 1e-9 && std::fabs(dy) < 1e-9) || (std::fabs(dx - 10) < 1e-9 && std::fabs(dy) < 1e-9) ||
                          (std::fabs(dx - 10) < 1e-9 && std::fabs(dy - 10) < 1e-9);
      EXPECT_TRUE(corner) << "point " << p << " at " << o.points[p].x << ", " << o.points[p].y << ", " << o.points[p].z;
    }
    // Closed: three walls and two caps; ended: the two walls, both sides of each.
    EXPECT_EQ(LiveFaceCount(o), c.closed ? 5 : 4);
  }
  UseAbsoluteCoordinates();
}

// Place By "Center && Radius" and "Corner to Corner": the corner typed as a point puts the
// solid where a click there puts it (a cube, whose corners reach the placement's box).
TEST_F(TypedShapes, ATypedCornerPlacesTheSphericalSolidAsAClickThere) {
  struct Case {
    const char* what;
    int placeBy;  // the dialog's radio button
    double box[4];  // x and y from, to
  };
  const Case cases[] = {
      {"centre and radius", 5, {-30, 50, -10, 30}},
      {"corner to corner", 6, {10, 50, 10, 30}},
  };
  constexpr int kHexahedron = 10;
  ChooseFromPopout(10, 9);  // Derivative Objects: the spherical solids
  ASSERT_EQ(gActiveToolId, 374);
  const win32::POINT cell = EntryCentre(EntryOf(10, true));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunDialogs(
        [&] {
          host::headless::AdvanceClock(2000);
          host::headless::Click(cell.x, cell.y);
          host::headless::Click(cell.x, cell.y);
        },
        {{5114, c.placeBy}, {5114, kHexahedron}, {5114, ok}});
    ASSERT_EQ(gActiveToolId, 374);
    const std::size_t before = LiveObjects().size();
    TypeInput({"10,10,0", "50,30,0", "30", "0"});
    ASSERT_EQ(LiveObjects().size(), before + 1) << Transcript();
    const ObjectRecord& o = Newest();
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (std::int32_t p = 0; p <= o.lastPoint; ++p)
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], (&o.points[p].x)[k]);
        hi[k] = std::max(hi[k], (&o.points[p].x)[k]);
      }
    EXPECT_NEAR(lo[0], c.box[0], 1e-6);
    EXPECT_NEAR(hi[0], c.box[1], 1e-6);
    EXPECT_NEAR(lo[1], c.box[2], 1e-6);
    EXPECT_NEAR(hi[1], c.box[3], 1e-6);
    EXPECT_NEAR(hi[2] - lo[2], 60, 1e-6) << "the typed height each way";
  }
}

// The Coordinates palette while a height is dragged up from the second corner: the
// spherical solid's (corner to corner) shows the corner raised, as the extruded box's does.
TEST_F(TypedShapes, TheCoordinatesPaletteFollowsAHeightDrag) {
  constexpr int kCornerToCorner = 6, kHexahedron = 10;
  const auto fields = [] {
    std::vector<double> out;
    for (int i = 0; i < 3; ++i) {
      Handle text = nullptr;
      TEGetText(gCoordinateFields[i], &text);
      char copy[kUnitTextSize] = {};
      std::snprintf(copy, sizeof copy, "%s", text ? *text : "");
      TEReleaseText(&text);
      double value = NAN;
      ParseLength(copy, &value);
      out.push_back(value);
    }
    return out;
  };
  const auto heightDrag = [&](const std::function<void()>& choose, std::vector<Input> corners) {
    choose();
    std::vector<double> read;
    MoveIntoWindow();
    std::vector<std::function<void()>> steps;
    for (std::size_t i = 1; i < corners.size(); ++i) steps.push_back([this, &corners, i] { Give(corners[i]); });
    const win32::POINT up = ScreenPoint(W().window, Local({50, 30, 0}));
    steps.push_back([up] { host::headless::MoveMouse(up.x, up.y - 40); });
    steps.push_back([&] {
      read = fields();
      host::headless::PressKey(win32::VK_ESCAPE);
    });
    RunStepsWhileToolWaits(steps, [&] {
      Give(corners[0]);
      Pump();
    });
    return read;
  };
  const std::vector<double> box = heightDrag(
      [this] {
        ChooseFromPopout(6, 1);  // Extruded objects
        ChooseFromPopout(7, 0);  // the rectangle
      },
      {At({10, 10, 0}), At({50, 30, 0})});
  const win32::POINT cell = EntryCentre(EntryOf(10, true));
  const std::vector<double> sphere = heightDrag(
      [&] {
        ChooseFromPopout(10, 9);  // Derivative Objects: the spherical solids
        RunDialogs(
            [&] {
              host::headless::AdvanceClock(2000);
              host::headless::Click(cell.x, cell.y);
              host::headless::Click(cell.x, cell.y);
            },
            {{5114, kCornerToCorner}, {5114, kHexahedron}, {5114, ok}});
      },
      {At({10, 10, 0}), At({50, 30, 0})});
  ASSERT_EQ(box.size(), 3u);
  ASSERT_EQ(sphere.size(), 3u);
  // The box's height runs up from its second corner: x and y are that corner's.
  EXPECT_NEAR(box[0], 50, 0.5);
  EXPECT_NEAR(box[1], 30, 0.5);
  EXPECT_NEAR(sphere[0], box[0], 1e-6);
  EXPECT_NEAR(sphere[1], box[1], 1e-6);
  EXPECT_GT(sphere[2], 10) << "the height dragged";
}

// A height of zero, typed or given as letters at the Prompts palette's "Height :" or in
// Heights > Custom..., is refused with its message; the height typed next is taken.
TEST_F(TypedShapes, AZeroHeightIsRefused) {
  constexpr std::int32_t kMessage = 2000, kCustomHeight = 2981;
  const std::string refused = "Invalid Value. Height Can Not Be Equal To Zero.";
  std::vector<std::string> messages;
  auto answer = [&messages](win32::HWND alert) {
    char text[256] = {};
    win32::GetDlgItemTextA(alert, 2, text, sizeof text);
    messages.push_back(text);
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(alert, ok), &r);
    host::headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  MoveIntoWindow();
  const std::vector<std::string> lines = {"20,20,0", "0", "ab", "10"};
  std::size_t next = 0;
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth >= 0 && gDialogWindows[gDialogDepth]) {
      if (gDialogLevels[gDialogDepth].dialogId != kMessage) return false;
      answer(gDialogWindows[gDialogDepth]);
      return true;
    }
    if (!gToolInputActive || next >= lines.size()) return false;
    TypeLine(lines[next++]);
    return true;
  });
  TypeLine("0,0,0");
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_EQ(next, lines.size());
  EXPECT_EQ(messages, (std::vector<std::string>{refused, refused})) << Transcript();
  ASSERT_EQ(LiveObjects().size(), 1u) << Transcript();
  const ObjectRecord& box = Newest();
  double low = 1e9, high = -1e9;
  for (std::int32_t p = 0; p <= box.lastPoint; ++p) low = std::min(low, box.points[p].z), high = std::max(high, box.points[p].z);
  EXPECT_NEAR(high - low, 10, 1e-9) << "the height typed after the refusals";

  // Heights > Custom...: 0 is refused and the dialog stays; Cancel leaves the custom height.
  win32::HMENU heights = win32::GetSubMenu(win32::GetMenu(gFrameWindow), 3);
  int custom = -1;
  for (int i = 0; heights && i < win32::GetMenuItemCount(heights); ++i) {
    char text[64] = {};
    win32::GetMenuStringA(heights, static_cast<win32::UINT>(i), text, sizeof text, win32::MF_BYPOSITION);
    if (std::string(text).rfind("Custom", 0) == 0) custom = i + 1;
  }
  ASSERT_GT(custom, 0);
  const double customHeight = gCustomHeight;
  messages.clear();
  RunDialogs([&] { ASSERT_TRUE(QueueMenuChoice("Heights", {custom})); },
             {{kCustomHeight, ok, [](win32::HWND) { host::headless::Type("0"); }},
              {kMessage, ok, [&](win32::HWND alert) {
                 char text[256] = {};
                 win32::GetDlgItemTextA(alert, 2, text, sizeof text);
                 messages.push_back(text);
               }},
              {kCustomHeight, cancel}});
  EXPECT_EQ(messages, (std::vector<std::string>{"Invalid Value. Custom Height Can Not Be Equal To Zero."}));
  EXPECT_EQ(gCustomHeight, customHeight);
  EXPECT_NE(gCurrentHeight, 0);
}

}  // namespace
}  // namespace apptest
