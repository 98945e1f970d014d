// What a user sees after each step, one user's run of the program per test: shapes are
// drawn by coordinates typed into the Prompts palette, tools and object types are chosen
// in the Tools palette, display modes by their keys, and the screen is read back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/objects.h"
#include "shell/tooldispatch.h"
#include "tests/app/session_fixture.h"
#include "model/readout.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/quickdraw.h"
#include "toolbox/textedit.h"
#include "tools/options/heightsdialogs.h"
#include "tools/options/sphereoptions.h"
#include "tools/options/toolstate.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "views/viewcontrol.h"

namespace apptest {
namespace {

int Brightness(std::uint32_t p) { return static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)); }

class UserScenarios : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    ASSERT_EQ(gHeightInputMode, 1);
  }
  // The window sized as its grow box sizes it: the view follows the new drawing area.
  void Resize(int width, int height) {
    SizeWindow(W().window, width, height, 1);
    AdjustViewAfterResize(slot_);
    Pump();
  }
  void TearDown() override {
    gSphericalPlaceMode = 0;
    SessionTest::TearDown();
  }

  // The Extrude object type and the rectangle tool.
  void ChooseExtrudedRectangle() {
    ChooseFromPopout(6, 1);
    ChooseFromPopout(7, 0);
    ASSERT_EQ(gShapeObjectType, 201);
    ASSERT_EQ(gActiveToolId, 230);
  }

  // The window's pixels on the screen round the box from corner a to corner b (window
  // points, with a margin): palettes may cover other parts of the drawing area. Pixels
  // near the typed corners of its base are left out: the marks of typed points are not
  // the box's.
  std::vector<std::uint32_t> BoxAreaPixels(ModelPoint a, ModelPoint b) const {
    Rect r{32000, 32000, -32000, -32000};
    for (int k = 0; k < 8; ++k) {
      const Point p = Local({k & 1 ? b.x : a.x, k & 2 ? b.y : a.y, k & 4 ? b.z : a.z});
      r = Rect{std::min(r.left, p.h - 6), std::min(r.top, p.v - 6), std::max(r.right, p.h + 7), std::max(r.bottom, p.v + 7)};
    }
    const Point typed[2] = {Local(a), Local({b.x, b.y, a.z})};
    const win32::POINT at = ScreenPoint(W().window, Point{r.left, r.top});
    std::vector<std::uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        bool mark = false;
        for (const Point& t : typed) mark = mark || (std::abs(x - t.h) <= 5 && std::abs(y - t.v) <= 5);
        out.push_back(mark ? 0 : host::headless::Pixel(at.x + x - r.left, at.y + y - r.top) & 0xFFFFFF);
      }
    return out;
  }
  static std::size_t Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  }
  void ClickWorld(ModelPoint p) {
    const win32::POINT at = ScreenPoint(W().window, Local(p));
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(at.x, at.y);
    host::headless::Click(at.x, at.y);
    Pump();
  }

  // ---- the Prompts palette

  // Dark pixels on each whole line of the transcript's view, top line first.
  static std::vector<int> TranscriptRowInk() {
    WindowPtr palette = FloatingPaletteAt(kPromptsPalette)->window;
    Rect view{};
    TEGetViewRect(PromptTranscript(), &view);
    const int lh = TEGetLineHeight(PromptTranscript());
    std::vector<int> ink;
    for (int top = view.top + 2; top + lh <= view.bottom; top += lh) {
      const win32::POINT a = ScreenPoint(palette, Point{view.left, top});
      int n = 0;
      for (int y = a.y; y < a.y + lh; ++y)
        for (int x = a.x; x < a.x + (view.right - view.left); ++x) n += Brightness(host::headless::Pixel(x, y)) < 300;
      ink.push_back(n);
    }
    return ink;
  }
};

// Coordinates typed with a leading minus draw a box; after every answer and after the
// next tools are chosen, each line of the Prompts palette still shows its text, the last
// prompt on its bottom line with the input field beside it.
TEST_F(UserScenarios, NegativeCoordinatesTypedIntoThePromptsKeepThePromptsInView) {
  ChooseExtrudedRectangle();
  auto promptsShow = [](const std::string& when) {
    Pump();
    const std::vector<int> ink = TranscriptRowInk();
    ASSERT_GE(ink.size(), 4u) << when;
    for (std::size_t row = 0; row < ink.size(); ++row) EXPECT_GT(ink[row], 20) << when << ": row " << row;
    // The input field stands on the last prompt's line.
    Rect view{}, field{};
    TEGetViewRect(PromptTranscript(), &view);
    TEGetViewRect(gPromptField, &field);
    const int lh = TEGetLineHeight(PromptTranscript());
    EXPECT_EQ(field.top, view.top + static_cast<int>(ink.size() - 1) * lh) << when;
  };
  TypeInput({"-30,-40,0", "-10,-20,0", "-5"}, [&](std::size_t answered) {
    promptsShow("after answer " + std::to_string(answered));
  });
  const std::vector<std::int32_t> live = LiveObjects();
  ASSERT_EQ(live.size(), 1u);
  const ObjectRecord& box = W().project.objects[live[0]];
  double low[3] = {1e9, 1e9, 1e9}, high[3] = {-1e9, -1e9, -1e9};
  for (std::int32_t p = 0; p <= box.lastPoint; ++p) {
    const double c[3] = {box.points[p].x, box.points[p].y, box.points[p].z};
    for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], c[k]), high[k] = std::max(high[k], c[k]);
  }
  EXPECT_NEAR(low[0], -30, 1e-9);
  EXPECT_NEAR(high[0], -10, 1e-9);
  EXPECT_NEAR(low[1], -40, 1e-9);
  EXPECT_NEAR(high[1], -20, 1e-9);
  EXPECT_NEAR(high[2] - low[2], 5, 1e-9);
  EXPECT_NE(Transcript().find("Height :-5\""), std::string::npos) << Transcript();

  // The next tools' titles still show.
  for (std::int16_t group : {9, 7}) {
    ChooseFromPopout(group, 1);
    promptsShow("tool " + std::to_string(gActiveToolId));
  }
}

// Each object type of the Object Generation pop-out: the rectangle tool's title names it,
// and a rectangle drawn by typed corners (and height) builds it.
TEST_F(UserScenarios, EachObjectTypeBuildsWhatItsTitleSays) {
  struct Case {
    std::int16_t entry;  // in the pop-out
    std::int16_t type;
    const char* title;
    bool height;
    std::int32_t faces;  // -1: not counted
    double top;          // the highest point above the rectangle
  };
  const Case cases[] = {
      {0, 200, "Surface Rectangle", false, 1, 0},        {1, 201, "Extruded Rectangle", true, 6, 8},
      {2, 202, "Converged Rectangle", true, 5, 8},       {3, 205, "2D Enclosure Rectangle", false, -1, 0},
      {4, 206, "3D Enclosure Rectangle", true, -1, 8},
  };
  double x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ChooseFromPopout(6, c.entry);
    EXPECT_EQ(gShapeObjectType, c.type);
    ChooseFromPopout(7, 0);
    ASSERT_EQ(gActiveToolId, 230);
    EXPECT_EQ(PromptLine(1), c.title);
    const std::vector<std::int32_t> before = LiveObjects();
    const std::string a = std::to_string(static_cast<int>(x)) + ",0,0";
    const std::string b = std::to_string(static_cast<int>(x) + 40) + ",30,0";
    std::vector<std::string> lines{a, b};
    if (c.height) lines.push_back("8");
    TypeInput(lines);
    x += 60;
    const std::vector<std::int32_t> after = LiveObjects();
    ASSERT_EQ(after.size(), before.size() + 1);
    const ObjectRecord& o = W().project.objects[after.back()];
    std::int32_t faces = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) faces += o.faces[f].firstOutline >= 0;
    if (c.faces >= 0) {
      EXPECT_EQ(faces, c.faces);
    }
    double low = 1e9, high = -1e9;
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) low = std::min(low, o.points[p].z), high = std::max(high, o.points[p].z);
    EXPECT_NEAR(low, 0, 1e-9);
    EXPECT_NEAR(high, c.top, 1e-9);
    if (c.type == 202) {
      std::int32_t apex = 0;
      for (std::int32_t p = 0; p <= o.lastPoint; ++p) apex += std::fabs(o.points[p].z - 8) < 1e-9;
      EXPECT_EQ(apex, 1) << "a convergence meets in one point";
    }
    if (c.type == 205 || c.type == 206) {
      EXPECT_GE(o.lastPoint + 1, c.type == 205 ? 8 : 16) << "walls have two sides";
    }
  }
}

// A box undone, and a box deleted with the Delete tool, leave the window as it was before
// the box was drawn, in wire frame and in quick paint.
TEST_F(UserScenarios, UndoAndDeleteLeaveNothingDrawn) {
  const ModelPoint a{10, 10, 0}, b{50, 40, 20};
  for (const char mode : {'W', 'T'}) {
    SCOPED_TRACE(mode);
    CtrlKey(mode);
    ChooseExtrudedRectangle();
    const std::vector<std::uint32_t> empty = BoxAreaPixels(a, b);
    TypeInput({"10,10,0", "50,40,0", "20"});
    ASSERT_EQ(LiveObjects().size(), 1u);
    EXPECT_GT(Differing(BoxAreaPixels(a, b), empty), 100u) << "the box is drawn";
    CtrlKey('Z');
    EXPECT_TRUE(LiveObjects().empty());
    EXPECT_EQ(Differing(BoxAreaPixels(a, b), empty), 0u) << "undone";

    TypeInput({"10,10,0", "50,40,0", "20"});
    ASSERT_EQ(LiveObjects().size(), 1u);
    ChooseFromPopout(12, 11);  // Attributes: Delete
    ASSERT_EQ(gActiveToolId, 330);
    ClickWorld({30, 10, 0});
    EXPECT_TRUE(LiveObjects().empty());
    EXPECT_EQ(Differing(BoxAreaPixels(a, b), empty), 0u) << "deleted";
  }
}

// A box drawn by typed corners and height, in its default surface style, shown in every
// display mode that fills faces and in LumenField in every projection: each face turned
// to the eye is lit, neither black nor the background, and no two of them alike.
TEST_F(UserScenarios, ABoxShowsLitFacesInEveryDisplayMode) {
  // A smaller window clear of the palettes keeps the renders short.
  Resize(360, 280);
  MoveWindow(W().window, 420, 250, 1);
  Pump();
  ChooseExtrudedRectangle();
  TypeInput({"0,0,0", "40,30,0", "20"});
  ASSERT_EQ(LiveObjects().size(), 1u);
  CtrlKey('F');  // fit the view to the box

  struct Face {
    const char* name;
    ModelPoint corners[4];  // counter-clockwise seen from outside
  };
  const Face faces[] = {
      {"top", {{0, 0, 20}, {40, 0, 20}, {40, 30, 20}, {0, 30, 20}}},
      {"bottom", {{0, 0, 0}, {0, 30, 0}, {40, 30, 0}, {40, 0, 0}}},
      {"x=0", {{0, 0, 0}, {0, 0, 20}, {0, 30, 20}, {0, 30, 0}}},
      {"x=40", {{40, 0, 0}, {40, 30, 0}, {40, 30, 20}, {40, 0, 20}}},
      {"y=0", {{0, 0, 0}, {40, 0, 0}, {40, 0, 20}, {0, 0, 20}}},
      {"y=30", {{0, 30, 0}, {0, 30, 20}, {40, 30, 20}, {40, 30, 0}}},
  };
  auto check = [&](const std::string& when) {
    Pump();
    const Rect& r = W().drawingRect;
    const std::uint32_t background = host::headless::Pixel(ScreenPoint(W().window, Point{r.left + 3, r.top + 3}).x,
                                                            ScreenPoint(W().window, Point{r.left + 3, r.top + 3}).y) &
                                     0xFFFFFF;
    std::vector<std::uint32_t> seen;
    for (const Face& f : faces) {
      Point p[4];
      double area = 0, cx = 0, cy = 0;
      for (int k = 0; k < 4; ++k) p[k] = Local(f.corners[k]), cx += p[k].h / 4.0, cy += p[k].v / 4.0;
      for (int k = 0; k < 4; ++k) area += p[k].h * -p[(k + 1) % 4].v - p[(k + 1) % 4].h * -p[k].v;
      if (area / 2 < 300) continue;  // turned away, or seen edge on
      const win32::POINT at = ScreenPoint(W().window, Point{static_cast<int>(std::lround(cx)), static_cast<int>(std::lround(cy))});
      const std::uint32_t c = host::headless::Pixel(at.x, at.y) & 0xFFFFFF;
      EXPECT_GT(Brightness(c), 60) << when << ", " << f.name << ": black";
      EXPECT_NE(c, background) << when << ", " << f.name << ": the background shows through";
      for (std::uint32_t other : seen) EXPECT_NE(c, other) << when << ", " << f.name << ": shaded as another face";
      seen.push_back(c);
    }
    EXPECT_GE(seen.size(), 2u) << when;
  };
  // Quick paint shows the faces' own colours at once: a new window starts with "Show Color" on.
  CtrlKey('T');
  check("quick paint, as it starts");
  RunDialogs([] { DoMenuCommand(kOptionsMenu, 10); },
             {{5021, 6},
              {5065, ok, [](win32::HWND d) { EXPECT_EQ(win32::IsDlgButtonChecked(d, 4), 1u) << "Show Color"; }},
              {5021, ok}});
  check("quick paint");
  for (const char mode : {'R', 'L', 'K'}) {
    CtrlKey(mode);
    check(std::string("mode ") + mode);
  }
  // LumenField in the projections that offer it, perspective and axonometric; in isometric
  // and oblique its item is greyed and Ctrl+K leaves the window as it is.
  for (std::int16_t item : {17, 18}) {
    DoMenuCommand(kViewMenu, item);
    const std::uint8_t mode = W().displayMode;
    CtrlKey('K');
    Pump();
    EXPECT_EQ(W().displayMode, mode) << "View item " << item;
  }
  for (std::int16_t item : {19, 16}) {
    DoMenuCommand(kViewMenu, item);
    CtrlKey('F');
    CtrlKey('K');
    check("LumenField, View item " + std::to_string(item));
  }
}

// Display > Clear Rendering Memory is offered in every model window while any window
// keeps rendering memory: here the box's shaded render, seen from a second window
// that has rendered nothing.
TEST_F(UserScenarios, ClearRenderingMemoryIsOfferedWhileAnotherWindowKeepsARender) {
  Resize(360, 280);
  MoveWindow(W().window, 420, 250, 1);
  Pump();
  ChooseExtrudedRectangle();
  TypeInput({"0,0,0", "40,30,0", "20"});
  ASSERT_EQ(LiveObjects().size(), 1u);
  CtrlKey('L');
  Pump();
  MenuHandle display = gMenuHandles[kDisplayMenuIndex];
  ASSERT_TRUE(IsMenuItemEnabled(display, 13));
  CtrlKey('W');  // back to wire frame: the render's memory stays
  Pump();
  ASSERT_TRUE(IsMenuItemEnabled(display, 13));
  const std::int16_t rendered = gCurrentWindow;
  ASSERT_TRUE(QueueMenuChoice("Windows", {1}));  // New Model Window, in wire frame too
  Pump();
  ASSERT_NE(gCurrentWindow, rendered);
  ASSERT_EQ(gWindowRecords[gCurrentWindow].displayMode, kDisplayWireFrame);
  EXPECT_TRUE(IsMenuItemEnabled(display, 13));
}

// The Surface Style Parameters dialog of a default style, opened by a double click on its
// swatch: its preview object is lit.
TEST_F(UserScenarios, ADefaultStylesPreviewIsLit) {
  FloatingPalette* styles = FloatingPaletteAt(kStylesPalette);
  ASSERT_NE(styles->window, nullptr);
  const Rect& r = styles->contentRect;
  const win32::POINT swatch = ScreenPoint(styles->window, Point{r.left + 4 + 16, r.top + 16 + 16});
  RunDialogs(
      [&] {
        host::headless::Click(swatch.x, swatch.y);
        host::headless::Click(swatch.x, swatch.y);
      },
      {{8010, cancel, [](win32::HWND d) {
          win32::RECT item{};
          win32::GetWindowRect(win32::GetDlgItem(d, 10), &item);
          // The cube stands in the middle of the preview, a face of it at the centre.
          const std::uint32_t c = host::headless::Pixel((item.left + item.right) / 2, (item.top + item.bottom) / 2);
          EXPECT_GT(Brightness(c), 60) << std::hex << c;
          EXPECT_GT(c & 0xFF, (c >> 8 & 0xFF) + 20) << "the style's blue " << std::hex << c;
        }}});
}

// Placed by centre, sizes, height and rotation: while the solid turns, the readout
// shows its angle as it would be typed, not a size.
TEST_F(UserScenarios, TheSphericalSolidReadoutShowsTheTurnWhileRotating) {
  gSphericalPlaceMode = 1;
  ChooseFromPopout(10, 9);
  ASSERT_EQ(gActiveToolId, 374);
  auto point = [&](ModelPoint p) { return ScreenPoint(W().window, Local(p)); };
  auto move = [&](ModelPoint p) {
    return [&, p] {
      const win32::POINT q = point(p);
      host::headless::MoveMouse(q.x, q.y);
    };
  };
  auto click = [&](ModelPoint p) {
    return [&, p] {
      const win32::POINT q = point(p);
      host::headless::MoveMouse(q.x, q.y);
      host::headless::Click(q.x, q.y);
    };
  };
  std::string along, across, transcript;
  auto read = [&transcript](std::string* out) {
    return [out, &transcript] {
      char text[256] = {0};
      ReadInputField(text);
      *out = text;
      transcript = Transcript();
    };
  };
  RunStepsWhileToolWaits({move({40, 20, 0}), click({40, 20, 0}), move({0, 0, 30}), click({0, 0, 30}),
                          move({40, 0, 0}), read(&along), move({0, 40, 0}), read(&across), click({0, 40, 0})},
                         [&] {
                           const win32::POINT q = point({0, 0, 0});
                           host::headless::MoveMouse(q.x, q.y);
                           Pump();
                           host::headless::Click(q.x, q.y);
                           Pump();
                         });
  // A quarter turn between the two cursor positions, whatever the turn started from.
  const double turn = std::fmod(std::fabs(std::strtod(across.c_str(), nullptr) - std::strtod(along.c_str(), nullptr)), 360);
  EXPECT_NEAR(std::min(turn, 360 - turn), 90, 5) << along << " / " << across;
  // Each phase asks for its value in turn.
  const std::size_t corner = transcript.find("Corner Point"), height = transcript.find("Height :"),
                    angle = transcript.find("Rotation Angle");
  EXPECT_TRUE(corner != std::string::npos && height != std::string::npos && angle != std::string::npos &&
              corner < height && height < angle)
      << transcript;
}

// While a spherical solid is placed, the preview is the unit solid's wire frame at the
// size the cursor gives: its lines reach out to the placement's radius all round.
TEST_F(UserScenarios, TheSphericalSolidPreviewIsTheSolidAtItsSize) {
  ChooseFromPopout(10, 9);  // Derivative Objects: the spherical solids
  ASSERT_EQ(gActiveToolId, 374);
  EXPECT_NE(Transcript().find("Geodesic Sphere"), std::string::npos) << "the title names the solid made: " << Transcript();
  const win32::POINT at = ScreenPoint(W().window, Local({0, 0, 0}));
  const win32::POINT to = ScreenPoint(W().window, Local({60, 0, 0}));
  // The projected extent of a ball of radius 60 about the origin.
  int left = 32000, right = -32000, top = 32000, bottom = -32000;
  for (const ModelPoint& p : {ModelPoint{60, 0, 0}, ModelPoint{-60, 0, 0}, ModelPoint{0, 60, 0}, ModelPoint{0, -60, 0},
                              ModelPoint{0, 0, 60}, ModelPoint{0, 0, -60}}) {
    const win32::POINT q = ScreenPoint(W().window, Local(p));
    left = std::min<int>(left, q.x), right = std::max<int>(right, q.x);
    top = std::min<int>(top, q.y), bottom = std::max<int>(bottom, q.y);
  }
  const int margin = 20;
  auto area = [&] {
    std::vector<std::uint32_t> out;
    for (int y = top - margin; y < bottom + margin; ++y)
      for (int x = left - margin; x < right + margin; ++x) out.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
    return out;
  };
  const std::vector<std::uint32_t> before = area();
  int low = 32000, high = -32000, upper = 32000, lower = -32000;
  RunStepsWhileToolWaits({[&] { host::headless::MoveMouse(to.x, to.y); },
                          [&] {
                            const std::vector<std::uint32_t> during = area();
                            const int width = right - left + 2 * margin;
                            for (std::size_t i = 0; i < during.size(); ++i) {
                              if (during[i] == before[i]) continue;
                              const int x = static_cast<int>(i) % width + left - margin;
                              const int y = static_cast<int>(i) / width + top - margin;
                              // The cursor's own marks stay near the clicked and the current point.
                              if (std::abs(x - at.x) < 6 && std::abs(y - at.y) < 6) continue;
                              if (std::abs(x - to.x) < 6 && std::abs(y - to.y) < 6) continue;
                              low = std::min(low, x), high = std::max(high, x), upper = std::min(upper, y), lower = std::max(lower, y);
                            }
                            host::headless::Click(to.x, to.y);
                          }},
                         [&] {
                           host::headless::MoveMouse(at.x, at.y);
                           Pump();
                           host::headless::Click(at.x, at.y);
                           Pump();
                         });
  EXPECT_GE(high - low, (right - left) * 6 / 10) << "the preview's width";
  EXPECT_GE(lower - upper, (bottom - top) * 6 / 10) << "the preview's height";
  EXPECT_EQ(LiveObjects().size(), 1u);
}

}  // namespace
}  // namespace apptest
