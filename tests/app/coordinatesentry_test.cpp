// Exact points typed into the Coordinates palette in the started program: the user
// clicks a field of the palette, types a value per field with Tab between them and
// Return, and the rectangle tool takes the typed point as its first corner.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/eventstate.h"
#include "base/units.h"
#include "model/heights.h"
#include "model/objects.h"
#include "platform/host/headless.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "toolbox/textedit.h"
#include "tools/options/heightsdialogs.h"
#include "tools/options/toolstate.h"
#include "ui/palettewindows.h"
#include "views/redraw.h"

namespace apptest {
namespace {

// The program's own window and palettes, as they open: the Coordinates palette lies over
// the model window's drawing area.
class CoordinatesEntry : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    slot_ = gCurrentWindow;
    ASSERT_GE(slot_, 2);
    WindowRecord& w = W();
    w.gridSnap = 1;
    w.snapModule[0] = w.snapModule[1] = w.snapModule[2] = 1;
    w.objectSnap = w.directionSnap = 0;
    ShowPlanView(w, -20, 40, 20);
    // The rectangle is extruded by the current height: no third click.
    savedHeightMode_ = gHeightInputMode;
    gHeightInputMode = 0;
    Pump();
  }
  void TearDown() override {
    gHeightInputMode = savedHeightMode_;
    gActiveToolId = 190;
    host::headless::SetIdleHandler(nullptr);
    ShellTest::TearDown();
  }
  WindowRecord& W() const { return gWindowRecords[slot_]; }

  // Screen points of a world point and of a point of a palette's port.
  Point Screen(ModelPoint p) const { return ScreenPointOf(slot_, p); }
  static Point ScreenOfPalette(std::int16_t palette, Point local) {
    SetPort(FloatingPaletteAt(palette)->window);
    LocalToGlobal(&local);
    return Point{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
  }
  // A point on the middle line of a field of the Coordinates palette, at a fraction of
  // its width, on the screen.
  static Point FieldPoint(int field, double fraction) {
    Rect view{};
    TEGetViewRect(gCoordinateFields[field], &view);
    const std::int32_t h = view.left + 1 + static_cast<std::int32_t>((view.right - view.left - 3) * fraction);
    return ScreenOfPalette(kCoordinatesPalette, Point{h, (view.top + view.bottom) / 2});
  }
  static void ClickAt(Point p) {
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(p.h, p.v);
    host::headless::Click(p.h, p.v);
  }
  // The field shows where the cursor was: a click into it takes the whole value.
  static void ClickField(int field) {
    ClickAt(FieldPoint(field, 0.5));
    Pump();
    ASSERT_GT(TEGetTextLength(gCoordinateFields[field]), 0);
    ASSERT_EQ(TEGetSelStart(gCoordinateFields[field]), 0);
    ASSERT_EQ(TEGetSelEnd(gCoordinateFields[field]), TEGetTextLength(gCoordinateFields[field]));
  }
  std::vector<std::int32_t> LiveObjects() const {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i <= *W().project.lastObject; ++i)
      if (ObjectSlotInUse(&W().project.objects[i])) out.push_back(i);
    return out;
  }

  std::int16_t slot_ = -1;
  std::int16_t savedHeightMode_ = 1;
};

TEST_F(CoordinatesEntry, TypedValuesGiveTheRectanglesFirstCorner) {
  FloatingPalette* palette = FloatingPaletteAt(kCoordinatesPalette);
  ASSERT_TRUE(palette && palette->window && win32::IsWindowVisible(palette->window));
  ASSERT_NE(gCoordinateFields[0], nullptr);
  struct Case {
    const char* what;
    bool mouseBackInWindow;  // else it stays on the palette while the user types
    const char* values[3];
    ModelPoint corner;
  };
  const Case cases[] = {
      {"typed with the mouse on the palette", false, {"0", "0", "0"}, {0, 0, 0}},
      {"typed with the mouse resting in the window", true, {"2", "3", "0"}, {2, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::int32_t o : LiveObjects()) DeleteObject(slot_, o, 0);
    SelectTool(230);
    gActiveToolId = 230;
    const Point rest = Screen({20, 10, 0}), second = Screen({10, 8, 0});
    host::headless::MoveMouse(rest.h, rest.v);
    Pump();
    ClickField(0);
    if (c.mouseBackInWindow) host::headless::MoveMouse(rest.h, rest.v);
    for (int i = 0; i < 3; ++i) {
      host::headless::Type(c.values[i]);
      if (i < 2) host::headless::PressKey(win32::VK_TAB);
      Pump();
    }
    // Return clicks for the tool, which then waits for the second corner.
    RunStepsWhileToolWaits({[&] { ClickAt(second); }}, [] {
      host::headless::PressKey(win32::VK_RETURN);
      Pump();
    });
    const std::vector<std::int32_t> live = LiveObjects();
    ASSERT_EQ(live.size(), 1u);
    const ObjectRecord& o = W().project.objects[live[0]];
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
      minX = std::min(minX, o.points[p].x), maxX = std::max(maxX, o.points[p].x);
      minY = std::min(minY, o.points[p].y), maxY = std::max(maxY, o.points[p].y);
    }
    EXPECT_NEAR(minX, std::min(c.corner.x, 10.0), 1e-9);
    EXPECT_NEAR(minY, std::min(c.corner.y, 8.0), 1e-9);
    EXPECT_NEAR(maxX, std::max(c.corner.x, 10.0), 1e-9);
    EXPECT_NEAR(maxY, std::max(c.corner.y, 8.0), 1e-9);
  }
}

// A tool waiting for one click takes the point Return confirms once: the release of the
// key is no second click at the same point.
TEST_F(CoordinatesEntry, ReturnInAFieldClicksOnce) {
  const Point rest = Screen({20, 10, 0}), later = Screen({-5, -6, 0});
  host::headless::MoveMouse(rest.h, rest.v);
  Pump();
  // The palette follows the cursor.
  for (int i = 0; i < 3; ++i) {
    Handle text = nullptr;
    TEGetText(gCoordinateFields[i], &text);
    char copy[kUnitTextSize] = {};
    std::snprintf(copy, sizeof copy, "%s", text ? *text : "");
    TEReleaseText(&text);
    double value = -1;
    ParseLength(copy, &value);
    EXPECT_NEAR(value, i == 0 ? 20 : i == 1 ? 10 : 0, 1e-6) << i;
    // And shows it: the value's ink in the field.
    Rect view{};
    TEGetViewRect(gCoordinateFields[i], &view);
    std::size_t ink = 0;
    for (std::int32_t v = view.top; v < view.bottom; ++v)
      for (std::int32_t h = view.left; h < view.right; ++h) {
        const Point p = ScreenOfPalette(kCoordinatesPalette, Point{h, v});
        ink += (host::headless::Pixel(p.h, p.v) & 0xFF) < 0x80;
      }
    EXPECT_GT(ink, 10u) << "field " << i << " shows its value";
  }
  ClickField(0);
  host::headless::MoveMouse(rest.h, rest.v);
  host::headless::Type("5");
  host::headless::PressKey(win32::VK_RETURN);
  auto wait = [this](ModelPoint* world) {
    SetPort(W().window);
    Point local{};
    ModelPoint view{};
    return TrackToolInput(slot_, 1, 1, 0, &local, &view, world);
  };
  ModelPoint first{}, second{};
  EXPECT_EQ(wait(&first), kInputPoint);
  EXPECT_NEAR(first.x, 5, 1e-9);
  EXPECT_NEAR(first.y, 10, 1e-9);
  bool clicked = false;
  host::headless::SetIdleHandler([&] {
    if (clicked || !gToolInputActive) return false;
    clicked = true;
    ClickAt(later);
    return true;
  });
  EXPECT_EQ(wait(&second), kInputPoint);
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(clicked) << "the second point came without a click";
  EXPECT_NEAR(second.x, -5, 1e-9);
  EXPECT_NEAR(second.y, -6, 1e-9);
}

// The rectangle's first corner typed into the Coordinates palette and confirmed with
// Return, then the tool abandoned with Escape: the window shows what a fresh drawing of
// it shows, with no marks left of the typed point on the axes.
TEST_F(CoordinatesEntry, ATypedCornerAbandonedWithEscapeLeavesNoMarks) {
  const auto picture = [this] {
    std::vector<std::uint32_t> out;
    const Rect& r = W().drawingRect;
    for (std::int32_t v = r.top; v < r.bottom; ++v)
      for (std::int32_t h = r.left; h < r.right; ++h) {
        const win32::POINT p = ScreenPoint(W().window, Point{h, v});
        out.push_back(host::headless::Pixel(p.x, p.y) & 0xFFFFFF);
      }
    return out;
  };
  ASSERT_TRUE(ChooseToolInPalette(230, [] { Pump(); }));  // the rectangle
  const Point rest = Screen({20, 10, 0});
  host::headless::MoveMouse(rest.h, rest.v);
  Pump();
  ClickField(0);
  for (const char* value : {"6", "4", "0"}) {
    host::headless::Type(value);
    host::headless::PressKey(win32::VK_TAB);
    Pump();
  }
  RunStepsWhileToolWaits({[] { host::headless::PressKey(win32::VK_ESCAPE); }}, [] {
    host::headless::PressKey(win32::VK_RETURN);
    Pump();
  });
  Pump();
  EXPECT_TRUE(LiveObjects().empty());
  const std::vector<std::uint32_t> shown = picture();
  InvalidateWindowDrawing(slot_);
  Pump();
  const std::vector<std::uint32_t> fresh = picture();
  std::size_t left = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) left += shown[i] != fresh[i];
  EXPECT_EQ(left, 0u) << "pixels left that a fresh drawing does not show";
}

// A click into the field of the Coordinates or the Prompts palette gives that field the
// keys: both corners of an extruded rectangle typed into the Coordinates palette, then a
// click into the Prompts palette, and the height typed there is the box's height.
class PaletteFieldKeys : public CoordinatesEntry {
 protected:
  void SetUp() override {
    CoordinatesEntry::SetUp();
    gHeightInputMode = 1;  // the extrusion's height is asked for after the two corners
    Pump();
  }
  static Point PromptFieldMiddle() {
    Rect view{};
    TEGetViewRect(gPromptField, &view);
    return ScreenOfPalette(kPromptsPalette, Point{(view.left + view.right) / 2, (view.top + view.bottom) / 2});
  }
  static void TypePoint(const char* x, const char* y, const char* z) {
    host::headless::Type(x);
    host::headless::PressKey(win32::VK_TAB);
    host::headless::Type(y);
    host::headless::PressKey(win32::VK_TAB);
    host::headless::Type(z);
    host::headless::PressKey(win32::VK_RETURN);
  }
};

TEST_F(PaletteFieldKeys, AClickIntoThePromptsFieldAfterTypedCornersTakesTheHeight) {
  ASSERT_NE(gCoordinateFields[0], nullptr);
  ASSERT_NE(gPromptField, nullptr);
  const Point rest = ScreenPointOf(slot_, ModelPoint{20, 10, 0});
  host::headless::MoveMouse(rest.h, rest.v);
  SelectTool(230);
  gActiveToolId = 230;
  Pump();
  ClickAt(FieldPoint(0, 0.5));
  Pump();
  host::headless::Type("0");
  host::headless::PressKey(win32::VK_TAB);
  host::headless::Type("0");
  host::headless::PressKey(win32::VK_TAB);
  host::headless::Type("0");
  RunStepsWhileToolWaits({[] { ClickAt(FieldPoint(0, 0.5)); },
                          [] { TypePoint("10", "5", "0"); },
                          [] { ClickAt(PromptFieldMiddle()); },
                          [] {
                            host::headless::Type("3");
                            host::headless::PressKey(win32::VK_RETURN);
                          }},
                         [] {
                           host::headless::PressKey(win32::VK_RETURN);
                           Pump();
                         });
  const std::vector<std::int32_t> live = LiveObjects();
  ASSERT_EQ(live.size(), 1u);
  const ObjectRecord& o = W().project.objects[live[0]];
  double low = 1e9, high = -1e9;
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) low = std::min(low, o.points[p].z), high = std::max(high, o.points[p].z);
  EXPECT_NEAR(high - low, 3, 1e-9) << "the height typed into the Prompts palette";
}

// Both corners typed into the Coordinates palette, then the height typed as the Prompts
// palette asks for it, with no click there: a new prompt gives the keys back, and the
// caret stands where the keys go. A click in the drawing area gives them back too.
TEST_F(PaletteFieldKeys, ANewPromptOrADrawingClickGivesTheKeysBackToThePrompts) {
  ASSERT_NE(gCoordinateFields[0], nullptr);
  ASSERT_NE(gPromptField, nullptr);
  ASSERT_TRUE(ChooseToolFromPalette(230));
  Pump();
  const Point rest = ScreenPointOf(slot_, ModelPoint{20, 10, 0});
  host::headless::MoveMouse(rest.h, rest.v);
  Pump();
  ClickAt(FieldPoint(0, 0.5));
  Pump();
  EXPECT_EQ(win32::GetFocus(), TEWindow(gCoordinateFields[0])) << "the caret is in the field the keys go to";
  // A click in the drawing area (the first corner) gives the keys back.
  const Point corner = ScreenPointOf(slot_, ModelPoint{0, 0, 0});
  std::vector<win32::HWND> focus;
  RunStepsWhileToolWaits({[&] {
                            focus.push_back(win32::GetFocus());
                            ClickAt(FieldPoint(0, 0.5));
                          },
                          [] { TypePoint("10", "5", "0"); },
                          [&] {
                            focus.push_back(win32::GetFocus());
                            host::headless::Type("3");
                            host::headless::PressKey(win32::VK_RETURN);
                          }},
                         [&] {
                           ClickAt(corner);
                           Pump();
                         });
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_EQ(focus[0], TEWindow(gPromptField)) << "after the click in the drawing area";
  EXPECT_EQ(focus[1], TEWindow(gPromptField)) << "at the height's prompt";
  const std::vector<std::int32_t> live = LiveObjects();
  ASSERT_EQ(live.size(), 1u);
  const ObjectRecord& o = W().project.objects[live[0]];
  double low = 1e9, high = -1e9, right = -1e9;
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
    low = std::min(low, o.points[p].z), high = std::max(high, o.points[p].z);
    right = std::max(right, o.points[p].x);
  }
  EXPECT_NEAR(right, 10, 1e-9) << "the second corner typed into the Coordinates palette";
  EXPECT_NEAR(high - low, 3, 1e-9) << "the height typed as the Prompts palette asked";
}

}  // namespace
}  // namespace apptest
