// What the model window and the Coordinates palette show the user in the started
// program: the window strip's cells after a mode is chosen from them, and the cursor's
// readout while a height is dragged and where no point of the plane lies under it.
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/units.h"
#include "model/objects.h"
#include "tests/app/session_fixture.h"
#include "toolbox/windows.h"
#include "tools/generate/sectiontool.h"

namespace apptest {
namespace {

class WindowStripCells : public SessionTest {
 protected:
  Rect Cell(std::int16_t entry) const {
    Rect c{};
    LocalCellRect(gWindowStripPaletteIndex, &W().stripRect, PositionOfEntry(gWindowStripPaletteIndex, entry), 0, &c);
    return c;
  }
  std::vector<std::uint32_t> CellPixels(std::int16_t entry) const {
    const Rect c = Cell(entry);
    std::vector<std::uint32_t> out;
    for (int v = c.top; v < c.bottom; ++v)
      for (int h = c.left; h < c.right; ++h) {
        const win32::POINT q = ScreenPoint(W().window, Point{static_cast<std::int16_t>(h), static_cast<std::int16_t>(v)});
        out.push_back(host::headless::Pixel(q.x, q.y) & 0xFFFFFF);
      }
    return out;
  }
  // The strip and the pop-outs above it in sight: a palette shown over them (one a user
  // opened, as the Symbols palette) is moved aside first.
  void ClearTheStrip() {
    win32::RECT strip{};
    {
      const win32::POINT a = ScreenPoint(W().window, Point{W().stripRect.left, static_cast<std::int16_t>(W().stripRect.top - 120)});
      const win32::POINT b = ScreenPoint(W().window, Point{W().stripRect.right, W().stripRect.bottom});
      strip = win32::RECT{a.x, a.y, b.x, b.y};
    }
    for (std::int16_t p = 0; p < kFloatingPaletteCount; ++p) {
      FloatingPalette* f = FloatingPaletteAt(p);
      if (!f || !f->window || !win32::IsWindowVisible(f->window)) continue;
      win32::RECT r{};
      win32::GetWindowRect(f->window, &r);
      if (r.left < strip.right && strip.left < r.right && r.top < strip.bottom && strip.top < r.bottom)
        win32::SetWindowPos(f->window, nullptr, r.left, 0, 0, 0, win32::SWP_NOSIZE | win32::SWP_NOZORDER);
    }
  }
  // A press on the strip's cell, up the pop-out above it to its k-th cell (24 pixels
  // each), and the release there; with `leave` the mouse then goes off the window at once.
  void ChooseFromStrip(std::int16_t entry, int k, bool leave = false) {
    const Rect c = Cell(entry);
    const win32::POINT press = ScreenPoint(W().window, Point{static_cast<std::int16_t>((c.left + c.right) / 2),
                                                              static_cast<std::int16_t>((c.top + c.bottom) / 2)});
    const win32::POINT top = ScreenPoint(W().window, Point{c.left, W().stripRect.top});
    std::vector<win32::POINT> cells;
    for (int j = 0; j <= k; ++j) cells.push_back(win32::POINT{press.x, top.y - 1 - j * 24 - 12});
    const win32::POINT off{0, 0};
    ASSERT_TRUE(PressAlong(press, cells, 0, [] { Pump(); }, leave ? &off : nullptr));
    Pump();
  }
};

// A direction snap, an object snap and a plane chosen from the strip: the cell shows the
// choice at once, as the strip drawn anew shows it.
TEST_F(WindowStripCells, ACellShowsTheModeChosenFromIt) {
  struct Case {
    const char* what;
    std::int16_t entry;  // the strip's group cell
    int k;               // the pop-out's cell
    std::int16_t WindowRecord::*field;
    std::int16_t value;
  };
  const Case cases[] = {
      {"direction snap 2", 3, 2, &WindowRecord::directionSnap, 2},
      {"object snap 3", 4, 3, &WindowRecord::objectSnap, 3},
      {"plane YZ", 0, 1, &WindowRecord::activePlane, 1},
      {"plane XY again", 0, 0, &WindowRecord::activePlane, 0},
  };
  ClearTheStrip();
  Pump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint32_t> before = CellPixels(c.entry);
    ChooseFromStrip(c.entry, c.k);
    ASSERT_EQ(W().*c.field, c.value);
    const std::vector<std::uint32_t> shown = CellPixels(c.entry);
    EXPECT_NE(shown, before) << "the cell changed";
    SetPort(W().window);
    InvalRect(&W().stripRect);
    Pump();
    EXPECT_EQ(shown, CellPixels(c.entry)) << "the cell as the strip is drawn";
  }
}

// In Shaded Render no grid is drawn to put input on the new plane: a rectangle typed
// after the strip changed the plane, the mouse gone from the drawing, lies on the plane
// chosen (it was built on the old one, and refused as a line, or stood on the wrong plane).
TEST_F(WindowStripCells, ARectangleTypedAfterAPlaneChosenInShadedRenderLiesOnThatPlane) {
  ClearTheStrip();
  Pump();
  // Typed where the mouse rests, as a user types into the Prompts palette.
  auto typed = [](const std::vector<std::string>& lines) {
    std::vector<std::function<void()>> steps;
    for (std::size_t i = 1; i < lines.size(); ++i) steps.push_back([&lines, i] { TypeLine(lines[i]); });
    RunStepsWhileToolWaits(steps, [&] {
      TypeLine(lines[0]);
      Pump();
    });
    Pump();
  };
  auto newest = [&] {
    ModelPoint lo{}, hi{};
    ObjectBoundingBox(&W().project.objects[LiveObjects().back()], &lo, &hi);
    return std::pair{lo, hi};
  };
  UseAbsoluteCoordinates();
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "120,96,0", "72"});
  CtrlKey('L');
  ASSERT_EQ(W().displayMode, kDisplayShadedRender);

  ChooseFromStrip(0, 1, true);
  ASSERT_EQ(W().activePlane, 1);
  std::size_t before = LiveObjects().size();
  typed({"0,200,0", "0,248,48", "24"});
  ASSERT_EQ(LiveObjects().size(), before + 1) << Transcript();
  auto [lo, hi] = newest();
  EXPECT_NEAR(hi.x - lo.x, 24, 1e-6) << "standing on YZ";
  EXPECT_NEAR(hi.y - lo.y, 48, 1e-6);
  EXPECT_NEAR(hi.z - lo.z, 48, 1e-6);

  ChooseFromStrip(0, 0, true);
  ASSERT_EQ(W().activePlane, 0);
  before = LiveObjects().size();
  typed({"200,0,0", "236,36,0", "36"});
  ASSERT_EQ(LiveObjects().size(), before + 1) << Transcript();
  EXPECT_TRUE(Errors().empty());
  std::tie(lo, hi) = newest();
  EXPECT_NEAR(lo.x, 200, 1e-6);
  EXPECT_NEAR(lo.y, 0, 1e-6);
  EXPECT_NEAR(lo.z, 0, 1e-6);
  EXPECT_NEAR(hi.x, 236, 1e-6);
  EXPECT_NEAR(hi.y, 36, 1e-6);
  EXPECT_NEAR(hi.z, 36, 1e-6);
}

class CoordinatesReadout : public SessionTest {
 protected:
  static std::string FieldText(TEHandle field) {
    Handle h = nullptr;
    TEGetText(field, &h);
    std::string text = h ? std::string(*h) : std::string();
    TEReleaseText(&h);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  static double Length(const std::string& text) {
    char copy[kUnitTextSize] = {};
    std::snprintf(copy, sizeof copy, "%s", text.c_str());
    double v = 0;
    ParseLength(copy, &v);
    return v;
  }
  void MoveTo(Point local) {
    const win32::POINT at = ScreenPoint(W().window, local);
    host::headless::MoveMouse(at.x, at.y);
    Pump();
  }
};

// View > Perspective, and View Parameters with the eye 5'-6" above the floor looking a
// little down: with the cursor above the horizon no point of the plane lies under it,
// and the Coordinates palette and the Prompts palette's field show nothing; below it
// they show the point in the working units.
TEST_F(CoordinatesReadout, AboveTheHorizonNothingIsRead) {
  constexpr int kPerspectiveItem = 19, kParametersItem = 21;
  constexpr std::int32_t kParameters = 5212;
  constexpr int kEyeX = 11, kEyeY = 12, kEyeZ = 13, kCentreX = 32, kCentreY = 33, kCentreZ = 34;
  ASSERT_TRUE(QueueMenuChoice("View", {kPerspectiveItem}));
  Pump();
  ASSERT_TRUE(W().projectionKind & 2) << "in perspective";
  auto typed = [](const char* text) { return [text](win32::HWND) { ReplaceFieldText(text); }; };
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("View", {kParametersItem})); },
             {{kParameters, kEyeX},
              {kParameters, kEyeY, typed("4'6\"")},
              {kParameters, kEyeZ, typed("-12'")},
              {kParameters, kCentreX, typed("5'6\"")},
              {kParameters, kCentreY, typed("4'")},
              {kParameters, kCentreZ, typed("4'")},
              {kParameters, ok, typed("2'")}});
  ASSERT_NEAR(W().viewPoint.z, 66, 1e-9);
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle: its corner's readout follows the cursor
  // The horizon lies above the farthest points of the floor straight ahead.
  const Point far = Local({48, 1e6, 0});
  const Point above{far.h, static_cast<std::int16_t>(far.v - 40)};
  ASSERT_GT(above.v, W().drawingRect.top + 5);
  MoveTo(Local({48, 48, 0}));
  MoveTo(above);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(FieldText(gCoordinateFields[i]), "") << "field " << i;
  EXPECT_EQ(FieldText(gPromptField), "");
  MoveTo(Local({48, 48, 0}));
  EXPECT_NEAR(Length(FieldText(gCoordinateFields[0])), 48, 1);
  EXPECT_NEAR(Length(FieldText(gCoordinateFields[1])), 48, 1);
  EXPECT_NE(FieldText(gPromptField), "");
}

// A box's height dragged after its corners were typed: the Coordinates palette reads the
// point the height reaches above the last corner.
TEST_F(CoordinatesReadout, ADraggedHeightReadsThePointItReaches) {
  ChooseFromPopout(6, 1);  // Extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  FloatingPalette* prompts = FloatingPaletteAt(kPromptsPalette);
  Rect port{};
  GetPortRect(&port, prompts->window);
  const win32::POINT resting = ScreenPoint(prompts->window, Point{static_cast<std::int16_t>((port.left + port.right) / 2),
                                                                  static_cast<std::int16_t>(port.bottom - 5)});
  const win32::POINT above = ScreenPoint(W().window, Local({40, 30, 20}));
  host::headless::MoveMouse(resting.x, resting.y);
  Pump();
  double read[3] = {0, 0, 0};
  RunStepsWhileToolWaits({[] { TypeLine("40,30,0"); },
                          [&] { host::headless::MoveMouse(above.x, above.y); },
                          [&] {
                            for (int i = 0; i < 3; ++i) read[i] = Length(FieldText(gCoordinateFields[i]));
                            host::headless::AdvanceClock(2000);
                            host::headless::Click(above.x, above.y);
                          }},
                         [] {
                           TypeLine("0,0,0");
                           Pump();
                         });
  ASSERT_EQ(LiveObjects().size(), 1u);
  // A pixel's worth of the view either way.
  EXPECT_NEAR(read[0], 40, 1e-9);
  EXPECT_NEAR(read[1], 30, 1e-9);
  EXPECT_NEAR(read[2], 20, 1.5);
}

}  // namespace
}  // namespace apptest
