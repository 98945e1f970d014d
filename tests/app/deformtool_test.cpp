// The Deformation tool's Deform Object mode in the started program: the tool chosen in
// the Tools palette, the object picked and the frame grabbed by posted clicks, the
// readout read from the prompts palette, values typed into it, and the modifier keys
// pressed with the mouse at rest.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/units.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/readout.h"
#include "model/groups.h"
#include "model/objects.h"
#include "model/topology.h"
#include "model/undo.h"
#include "platform/host/headless.h"
#include "shell/tooltitles.h"
#include "ui/prompts.h"
#include "input/toolinput.h"
#include "tests/app/shell_fixture.h"
#include "tools/edit/deform.h"
#include "tools/options/deformoptions.h"
#include "views/objectdraw.h"
#include "views/planes.h"
#include "views/viewstate.h"

namespace apptest {
namespace {

constexpr double kHalfPi = 1.5707963267948966;

bool Near(const ModelPoint& a, const ModelPoint& b, double tolerance = 1e-9) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

class DeformTool : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    WindowRecord& w = W();
    w.gridSnap = w.objectSnap = w.directionSnap = 0;
    w.viewAngles[0] = 0.6, w.viewAngles[1] = 0.5, w.viewAngles[2] = 0;
    const double aspect = double(w.drawingRect.bottom - w.drawingRect.top) / (w.drawingRect.right - w.drawingRect.left);
    w.viewRect[0] = -150, w.viewRect[2] = 250;
    w.viewRect[1] = 24 - 200 * aspect, w.viewRect[3] = 24 + 200 * aspect;
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    SetPort(w.window);
    InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
    gDeformMode = 2, gDeformKind = 0, gDeformThroughCenter = 0, gBezierBendParallel = 0, gDeformBasePlane = 1;
    gDeformAllAtOnce = 1, gDeformMeshObject = 0, gDeformTriangulate = 0;
    gDeformLowerLimit = 0, gDeformUpperLimit = 1, gDeformLowerBezier = 0.33, gDeformUpperBezier = 0.66;
    saved_level_ = gCurrentPickLevel;
    gCurrentPickLevel = 4;
    column_ = Column();
    ASSERT_TRUE(ChooseToolInPalette(342, [] { Pump(); }));
  }
  void TearDown() override {
    gCurrentPickLevel = saved_level_;
    gDeformKind = 0;
    host::headless::SetIdleHandler(nullptr);
    ShellWindowTest::TearDown();
  }

  // A square column [x, x + 96] x [y, y + 96] x [0, 48] with a ring of points at half its height.
  std::int32_t Column(double x = 0, double y = 0) {
    EXPECT_EQ(GrowObjectArray(slot_, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    EXPECT_EQ(ReserveNewObjectArrays(slot_, index, 10, 10, 40, 12), 0);
    ObjectRecord& o = W().project.objects[index];
    const double xy[4][2] = {{0, 0}, {96, 0}, {96, 96}, {0, 96}};
    for (int level = 0; level < 3; ++level)
      for (const auto& c : xy) {
        const ModelPoint p{x + c[0], y + c[1], 24.0 * level};
        AddObjectPoint(&o, &p);
      }
    const std::int32_t bottom[4] = {0, 3, 2, 1}, top[4] = {8, 9, 10, 11};
    EXPECT_EQ(AddFace(&o, 4, bottom), 1);
    EXPECT_EQ(AddFace(&o, 4, top), 1);
    for (int level = 0; level < 2; ++level)
      for (int k = 0; k < 4; ++k) {
        const std::int32_t a = level * 4 + k, b = level * 4 + (k + 1) % 4;
        const std::int32_t side[4] = {a, b, b + 4, a + 4};
        EXPECT_EQ(AddFace(&o, 4, side), 1);
      }
    EXPECT_EQ(GrowGroupNodes(slot_, 1), 0);
    AddNewObjectToGroupTree(slot_);
    DrawNewObjectInViews(slot_, index);
    Pump();
    return index;
  }
  std::vector<ModelPoint> Points(std::int32_t object = -1) const {
    const ObjectRecord& o = W().project.objects[object < 0 ? column_ : object];
    return std::vector<ModelPoint>(o.points, o.points + o.lastPoint + 1);
  }

  win32::POINT Screen(ModelPoint p) const { return ScreenPoint(W().window, Local(p)); }
  std::function<void()> ClickAt(ModelPoint p) const {
    return [this, p] {
      host::headless::AdvanceClock(2000);
      const win32::POINT s = Screen(p);
      host::headless::Click(s.x, s.y);
    };
  }
  std::function<void()> MoveTo(ModelPoint p) const {
    return [this, p] {
      const win32::POINT s = Screen(p);
      host::headless::MoveMouse(s.x, s.y);
    };
  }
  static std::function<void()> Keys(std::vector<win32::UINT> down, std::vector<win32::UINT> up = {}) {
    return [down, up] {
      for (win32::UINT k : down) host::headless::KeyDown(k);
      for (win32::UINT k : up) host::headless::KeyUp(k);
    };
  }
  // Option is Ctrl+Shift, held for the click; let go in a step of its own.
  std::function<void()> OptionClickAt(ModelPoint p) const {
    return [this, p] {
      Keys({win32::VK_CONTROL, win32::VK_SHIFT})();
      ClickAt(p)();
    };
  }
  static std::function<void()> OptionUp() { return Keys({}, {win32::VK_SHIFT, win32::VK_CONTROL}); }
  // Typed into the prompts palette's field and confirmed with Return.
  static std::function<void()> TypeValues(const std::string& text) {
    return [text] {
      host::headless::Type(text);
      host::headless::PressKey(win32::VK_RETURN);
    };
  }
  static std::function<void()> Escape() {
    return [] { host::headless::PressKey(win32::VK_ESCAPE); };
  }
  // The tool run on the column: the first click picks it and puts up the frame, the steps
  // follow while the tool waits.
  void RunTool(std::vector<std::function<void()>> steps) {
    RunStepsWhileToolWaits(std::move(steps), [this] {
      ClickAt({0, 0, 12})();
      Pump();
    });
  }
  static std::vector<std::string> ReadoutValues() {
    char text[256] = {0};
    ReadInputField(text);
    std::vector<std::string> out;
    std::string item;
    auto take = [&] {
      const std::size_t a = item.find_first_not_of(' '), b = item.find_last_not_of(' ');
      if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
      item.clear();
    };
    for (const char* c = text; *c; ++c) {
      if (*c == ',')
        take();
      else
        item += *c;
    }
    take();
    return out;
  }
  static double Length(std::string text) {
    double value = NAN;
    ParseLength(text.data(), &value);
    return value;
  }
  // Every other pixel of the drawing area: enough to see a frame line move.
  std::vector<std::uint32_t> DrawingPixels() const {
    std::vector<std::uint32_t> out;
    const Rect& r = W().drawingRect;
    const win32::POINT o = ScreenPoint(W().window, Point{r.left, r.top});
    for (std::int32_t v = 0; v < r.bottom - r.top; v += 2)
      for (std::int32_t h = 0; h < r.right - r.left; h += 2) out.push_back(host::headless::Pixel(o.x + h, o.y + v) & 0xFFFFFF);
    return out;
  }
  // The column as DeformObject maps it with the kind's block as typed values give it.
  std::vector<ModelPoint> Expected(const std::vector<ModelPoint>& before, std::int16_t kind, std::int16_t edge,
                                   std::vector<double> block, double lower = 0) const {
    DeformationParameters p{};
    p.edge = edge, p.corner = -1;
    p.centre[0] = p.centre[1] = 48, p.centre[2] = 24;
    const double box[6] = {0, 0, lower, 96, 96, 48};
    for (int i = 0; i < 6; ++i) p.box[i] = box[i];
    for (std::size_t i = 0; i < block.size(); ++i) p.block[i] = block[i];
    std::vector<ModelPoint> out = before;
    for (ModelPoint& q : out) DeformPoint(kind, p, false, &q);
    return out;
  }

  std::int32_t column_ = -1;
  std::int16_t saved_level_ = 4;
};

// Dragging a frame edge shows the drag's value in the prompts palette for every kind,
// under the kind's own prompt: offsets, scales, factors and angles.
// The tool's title names the kind chosen in Deformation Options, in the dialog's order.
TEST_F(DeformTool, TheTitleNamesTheChosenKind) {
  const char* const kinds[] = {"Shear", "Taper", "Twist", "Bulge", "Radial Shear", "Radial Bend", "Bezier Bend"};
  for (std::int16_t k = 0; k < 7; ++k) {
    gDeformKind = k;
    ShowActiveToolTitle();
    EXPECT_EQ(ActiveToolName(), std::string("Deformation: ") + kinds[k]) << k;
  }
}

TEST_F(DeformTool, EveryKindShowsItsValueWhileTheEdgeIsDragged) {
  struct Case {
    std::int16_t kind;
    const char* prompt;
    std::vector<ModelPoint> moves;  // after the click on the upper side on x = 96
    std::vector<double> shown;      // lengths, numbers or degrees
    double tolerance;
  };
  const ModelPoint grab{96, 48, 48};
  const Case cases[] = {
      {kDeformShear, "Shear Distance (x,y) :", {{108, 48, 48}, {120, 48, 48}}, {24, 0}, 0.6},
      {kDeformTaper, "Taper Scale (x,y) :", {{120, 48, 48}}, {1.5, 1}, 0.02},
      {kDeformTwist, "Twist Rotation Angle :", {{96, 96, 48}, {48, 96, 48}}, {90}, 1.5},
      {kDeformBulge, "Bulge Factor :", {{120, 48, 48}}, {0.5, 0}, 0.02},
      {kDeformRadialShear, "Shear Scale :", {{120, 48, 48}}, {0.5, 0}, 0.02},
      // About the pivot (48, 48, 0) from 45 degrees up to straight up.
      {kDeformRadialBend, "Bend Rotation Angle :", {{72, 48, 60}, {48, 48, 96}}, {45}, 1.5},
      {kDeformBezierBend, "Bezier Move Distance (x,y) :", {{106, 48, 54}, {116, 48, 60}}, {20, 12}, 0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    gDeformKind = c.kind;
    std::vector<std::string> shown;
    std::string transcript;
    std::vector<std::function<void()>> steps{ClickAt(grab)};
    for (const ModelPoint& m : c.moves) steps.push_back(MoveTo(m));
    steps.push_back([&] {
      shown = ReadoutValues();
      transcript = PromptsTranscriptText();
      Escape()();
    });
    const std::vector<ModelPoint> before = Points();
    RunTool(steps);
    EXPECT_NE(transcript.find(c.prompt), std::string::npos) << transcript;
    ASSERT_EQ(shown.size(), c.shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const bool length = c.kind == kDeformShear || c.kind == kDeformBezierBend;
      const double value = length ? Length(shown[i]) : std::strtod(shown[i].c_str(), nullptr);
      EXPECT_NEAR(value, c.shown[i], c.tolerance) << shown[i];
    }
    const std::vector<ModelPoint> after = Points();
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(Near(after[i], before[i])) << "Escape changes nothing";
  }
}

// The frame put up over the picked column is its box and its centre axis: every pixel
// the pick and the frame change lies on an edge of the column or on the axis, and the
// axis, which is no edge of the column, is drawn.
TEST_F(DeformTool, TheFrameIsDrawnAsABoxWithItsCentreAxis) {
  gDeformKind = kDeformTwist;
  const Rect& r = W().drawingRect;
  const win32::POINT o = ScreenPoint(W().window, Point{r.left, r.top});
  auto pixels = [&] {
    std::vector<std::uint32_t> out;
    for (std::int32_t v = 0; v < r.bottom - r.top; ++v)
      for (std::int32_t h = 0; h < r.right - r.left; ++h) out.push_back(host::headless::Pixel(o.x + h, o.y + v) & 0xFFFFFF);
    return out;
  };
  std::vector<std::pair<ModelPoint, ModelPoint>> lines{{{48, 48, 0}, {48, 48, 48}}};
  const double xy[4][2] = {{0, 0}, {96, 0}, {96, 96}, {0, 96}};
  for (int k = 0; k < 4; ++k) {
    const double* a = xy[k];
    const double* b = xy[(k + 1) % 4];
    for (double z : {0.0, 24.0, 48.0}) lines.push_back({{a[0], a[1], z}, {b[0], b[1], z}});
    lines.push_back({{a[0], a[1], 0}, {a[0], a[1], 48}});
  }
  auto nearLine = [&](double h, double v) {
    for (const auto& [a, b] : lines) {
      const Point p = Local(a), q = Local(b);
      const double dh = q.h - p.h, dv = q.v - p.v, len2 = dh * dh + dv * dv;
      const double t = len2 > 0 ? std::clamp(((h - p.h) * dh + (v - p.v) * dv) / len2, 0.0, 1.0) : 0;
      if (std::hypot(p.h + t * dh - h, p.v + t * dv - v) <= 2.5) return true;
    }
    return false;
  };
  const std::vector<std::uint32_t> before = pixels();
  std::vector<std::uint32_t> framed;
  RunTool({[&] {
    framed = pixels();
    Escape()();
  }});
  ASSERT_EQ(framed.size(), before.size());
  const std::int32_t width = r.right - r.left;
  // Around the column only: the palettes over the window show the cursor's coordinates.
  std::int32_t box[4] = {width, r.bottom - r.top, 0, 0};
  for (const auto& line : lines)
    for (const ModelPoint& p : {line.first, line.second}) {
      const Point q = Local(p);
      box[0] = std::min(box[0], q.h - r.left - 20), box[1] = std::min(box[1], q.v - r.top - 20);
      box[2] = std::max(box[2], q.h - r.left + 20), box[3] = std::max(box[3], q.v - r.top + 20);
    }
  auto inBox = [&](std::size_t h, std::size_t v) {
    return std::int32_t(h) >= box[0] && std::int32_t(h) <= box[2] && std::int32_t(v) >= box[1] && std::int32_t(v) <= box[3];
  };
  std::size_t stray = 0;
  for (std::size_t i = 0; i < framed.size(); ++i)
    if (framed[i] != before[i] && inBox(i % width, i / width) && !nearLine(r.left + double(i % width), r.top + double(i / width))) ++stray;
  EXPECT_EQ(stray, 0u) << "pixels off the frame";
  const Point mid = Local({48, 48, 24});
  const std::size_t at = std::size_t(mid.v - r.top) * std::size_t(width) + std::size_t(mid.h - r.left);
  EXPECT_NE(framed[at], before[at]) << "the centre axis";
}

// A redraw of the window while the frame is up (the window uncovered) draws the frame
// again, and Escape then takes it away without a trace.
TEST_F(DeformTool, TheFrameOutlastsARedrawAndLeavesNothingBehind) {
  gDeformKind = kDeformTwist;
  const Rect& r = W().drawingRect;
  const win32::POINT o = ScreenPoint(W().window, Point{r.left, r.top});
  // Around the column only: the palettes over the window show the cursor's coordinates.
  Point lo = Local({0, 0, 0}), hi = lo;
  for (double x : {0.0, 96.0})
    for (double y : {0.0, 96.0})
      for (double z : {0.0, 48.0}) {
        const Point q = Local({x, y, z});
        lo = Point{std::min(lo.h, q.h), std::min(lo.v, q.v)}, hi = Point{std::max(hi.h, q.h), std::max(hi.v, q.v)};
      }
  auto pixels = [&] {
    std::vector<std::uint32_t> out;
    for (std::int32_t v = lo.v - 10; v <= hi.v + 10; ++v)
      for (std::int32_t h = lo.h - 10; h <= hi.h + 10; ++h)
        out.push_back(host::headless::Pixel(o.x + h - r.left, o.y + v - r.top) & 0xFFFFFF);
    return out;
  };
  const std::vector<std::uint32_t> before = pixels();
  std::vector<std::uint32_t> picked, redrawn;
  RunTool({[&] {
             picked = pixels();
             SetPort(W().window);
             Rect port{};
             GetPortRect(&port, W().window);
             InvalRect(&port);
           },
           [&] {
             redrawn = pixels();
             Escape()();
           }});
  EXPECT_NE(picked, before) << "the frame is up";
  EXPECT_EQ(redrawn, picked) << "the frame drawn again as it was";
  EXPECT_EQ(pixels(), before) << "nothing left behind";
}

// One object at a time: a frame turned for the first object is turned for that object
// only; the next object's frame stands on the base plane again.
TEST_F(DeformTool, AFrameTurnedForOneObjectLeavesTheNextFrameUnturned) {
  gDeformAllAtOnce = 0;
  gDeformKind = kDeformShear;
  const std::int32_t second = Column(-40, -140);
  const std::vector<ModelPoint> before = Points(second);
  for (std::int32_t object : {column_, second}) {
    std::int16_t index = -1;
    AddToPickList(slot_, W().pickList, 0, 0, 0, 0, kPickObject, object, -1, &index);
  }
  // The first frame turned by a typed 45 degrees: each upper edge of the turned frame then
  // runs through a top corner of the column, where a click and a second click shear it by
  // next to nothing. The second column is sheared by a typed 24 along x.
  const ModelPoint upperRight{56, -92, 48};
  RunStepsWhileToolWaits({OptionClickAt({96, 0, 24}), OptionUp(), TypeValues("45"), ClickAt({48, 48, 100}),
                          ClickAt({96, 96, 48}), ClickAt({96, 96, 48}), ClickAt(upperRight), TypeValues("24,0"),
                          ClickAt(upperRight)},
                         [this] {
                           ClickAt({48, 48, 60})();
                           Pump();
                         });
  const std::vector<ModelPoint> after = Points(second);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    const ModelPoint sheared{before[i].x + 24 * before[i].z / 48, before[i].y, before[i].z};
    EXPECT_TRUE(Near(after[i], sheared, 1e-6)) << i << ": " << after[i].x << " " << after[i].y << " " << after[i].z;
  }
}

// Twist, the frame's rotation and the limit drags read their value from the drag plane's
// origin: the readout's origin moves there when the drag starts. The rotation's plane lies
// at the top of the frame, as a grabbed vertical line is counted with the upper edges.
TEST_F(DeformTool, AnglesAndLimitsAreReadFromTheDragPlanesOrigin) {
  struct Case {
    const char* what;
    std::int16_t kind;
    bool option;
    ModelPoint grab;
    ModelPoint origin;
  };
  const Case cases[] = {
      {"twist, upper edge", kDeformTwist, false, {96, 48, 48}, {48, 48, 48}},
      {"rotation, corner line", kDeformShear, true, {96, 0, 24}, {48, 48, 48}},
      {"lower limit", kDeformShear, true, {96, 48, 0}, {48, 48, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDeformKind = c.kind;
    ModelPoint origin{-1, -1, -1};
    std::vector<std::function<void()>> steps;
    if (c.option) {
      steps.push_back(OptionClickAt(c.grab));
      steps.push_back(OptionUp());
    } else {
      steps.push_back(ClickAt(c.grab));
    }
    steps.push_back(MoveTo({c.grab.x + 6, c.grab.y + 6, c.grab.z}));
    steps.push_back([&] {
      origin = gRelativeOrigin;
      Escape()();
    });
    RunTool(steps);
    EXPECT_TRUE(Near(origin, c.origin, 1e-6)) << origin.x << " " << origin.y << " " << origin.z;
  }
}

// Shift (through the centre), Command (which Bezier controls the drag moves) and Caps
// Lock (one cubic) change the preview at once, the mouse at rest.
TEST_F(DeformTool, ModifierKeysRedrawThePreviewWithoutAMove) {
  struct Case {
    std::int16_t kind;
    std::vector<ModelPoint> moves;
    win32::UINT key;
    bool toggle;
  };
  const Case cases[] = {
      {kDeformShear, {{120, 48, 48}}, win32::VK_SHIFT, false},
      {kDeformBezierBend, {{110, 48, 60}, {120, 48, 70}}, win32::VK_CONTROL, false},
      {kDeformBezierBend, {{110, 48, 60}, {120, 48, 70}}, win32::VK_CAPITAL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    gDeformKind = c.kind;
    std::vector<std::uint32_t> moved, keyed, released;
    std::vector<std::function<void()>> steps{ClickAt({96, 48, 48})};
    for (const ModelPoint& m : c.moves) steps.push_back(MoveTo(m));
    steps.push_back([&] {
      moved = DrawingPixels();
      if (c.toggle)
        host::headless::PressKey(c.key);
      else
        host::headless::KeyDown(c.key);
    });
    steps.push_back([&] {
      keyed = DrawingPixels();
      if (c.toggle)
        host::headless::PressKey(c.key);
      else
        host::headless::KeyUp(c.key);
    });
    steps.push_back([&] {
      released = DrawingPixels();
      Escape()();
    });
    RunTool(steps);
    EXPECT_NE(keyed, moved) << "pressing the key redraws the frame";
    EXPECT_NE(released, keyed) << "letting the key go redraws the frame";
  }
}

// Values typed during a drag are what the click after them applies: a lower limit moved
// by a typed length, then a shear typed on the upper side; Bulge and Taper typed on the
// negative x side swell outward on both sides; a Radial Bend typed on a lower side bends
// by the typed angle as it stands.
TEST_F(DeformTool, TypedValuesAreWhatTheNextClickApplies) {
  const std::vector<ModelPoint> before = Points();
  struct Case {
    const char* what;
    std::int16_t kind;
    std::vector<std::function<void()>> steps;
    std::int16_t edge;
    std::vector<double> block;
    double lower;
  };
  const ModelPoint upperRight{96, 48, 48}, upperLeft{0, 48, 48}, lowerRight{96, 48, 0};
  const double bulge = std::atan(0.5);
  const double bend = -kHalfPi / 2;
  std::vector<Case> cases;
  cases.push_back({"lower limit, then shear",
                   kDeformShear,
                   {OptionClickAt(lowerRight), OptionUp(), TypeValues("24"), ClickAt(lowerRight), ClickAt(upperRight),
                    TypeValues("24,0"), ClickAt(upperRight)},
                   4,
                   {24, 0},
                   24});
  cases.push_back({"bulge on the negative side",
                   kDeformBulge,
                   {ClickAt(upperLeft), TypeValues("0.5,0"), ClickAt(upperLeft)},
                   6,
                   {bulge, 0, 24 / std::sin(bulge), 0},
                   0});
  cases.push_back({"taper on the negative side",
                   kDeformTaper,
                   {ClickAt(upperLeft), TypeValues("2,1"), ClickAt(upperLeft)},
                   6,
                   {-48, 0},
                   0});
  cases.push_back({"radial bend on a lower side",
                   kDeformRadialBend,
                   {ClickAt(lowerRight), TypeValues("45"), ClickAt(lowerRight)},
                   0,
                   {bend, 48 / bend},
                   0});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    gDeformKind = c.kind;
    RunTool(c.steps);
    const std::vector<ModelPoint> after = Points();
    const std::vector<ModelPoint> expected = Expected(before, c.kind, c.edge, c.block, c.lower);
    ASSERT_EQ(after.size(), expected.size());
    for (std::size_t i = 0; i < after.size(); ++i)
      EXPECT_TRUE(Near(after[i], expected[i], 1e-6))
          << i << ": " << after[i].x << " " << after[i].y << " " << after[i].z << " expected " << expected[i].x
          << " " << expected[i].y << " " << expected[i].z;
    UndoLastStep(slot_, W().journal, W().journalEnd, W().journalNewest, 1);
    Pump();
    const std::vector<ModelPoint> undone = Points();
    for (std::size_t i = 0; i < undone.size(); ++i) EXPECT_TRUE(Near(undone[i], before[i])) << i;
  }
}

}  // namespace
}  // namespace apptest
