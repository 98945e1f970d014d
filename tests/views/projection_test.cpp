// Projection and window mapping, plane maths, segment clipping and the feedback pen.
#include <cmath>
#include <limits>

#include "base/units.h"
#include "base/unitsystems.h"
#include "model/copyname.h"
#include "tests/views/views_fixture.h"
#include "views/drawhelpers.h"
#include "views/planes.h"

namespace viewstest {
namespace {

// Tests here set fields of the fixture's window record and then rebuild its matrices. A field
// changed after BuildViewMatrices needs another call before a projection can be expected to follow
// it.
class Projection : public ViewsTest {
 protected:
  // Stores the view rectangle as low corner then high corner, and rebuilds last so that the
  // matrices see both rectangles and whatever projection fields the test set earlier.
  void SetView(double x0, double y0, double x1, double y1, Rect drawing) {
    WindowRecord& w = window();
    double r[4] = {x0, y0, x1, y1};
    std::memcpy(w.viewRect, r, sizeof r);
    w.drawingRect = drawing;
    BuildViewMatrices(&w);
  }
  // The default tolerance of 0 makes EXPECT_NEAR demand equal values, so a caller that expects
  // rounding has to pass its own.
  static void ExpectPoint(const ModelPoint& p, double x, double y, double z, double tolerance = 0) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_NEAR(p.z, z, tolerance);
  }
};

// The cosine of M_PI / 2 in doubles is about 6e-17, not 0. The matrix entries must still come out
// as exactly 0, 1 or -1, or points in a standard view would pick up tiny errors.
TEST_F(Projection, StandardViewsAreExactAndPlanViewsKeepThePoint) {
  struct Case {
    double x, y, z;  // view angles
  };
  const Case cases[] = {{0, 0, 0}, {M_PI / 2, 0, 0}, {-M_PI / 2, 0, 0}, {M_PI / 2, M_PI / 2, 0},
                        {M_PI / 2, -M_PI / 2, 0}, {M_PI / 2, M_PI, 0}, {M_PI, 0, M_PI / 2}};
  WindowRecord& w = window();
  for (const Case& c : cases) {
    w.viewAngles[0] = c.x, w.viewAngles[1] = c.y, w.viewAngles[2] = c.z;
    w.standardView = 0;
    BuildViewMatrices(&w);
    for (auto& row : gStandardViewMatrix->m)
      for (double e : row) EXPECT_TRUE(e == 0 || e == 1 || e == -1) << e;
  }
  // The plan view, and an axonometric view with all angles 0, map a point onto itself.
  w.viewAngles[0] = w.viewAngles[1] = w.viewAngles[2] = 0;
  // Both values of standardView must lead to the same identity mapping when the angles are 0. The
  // coordinates are exact in binary, so they are compared without tolerance.
  for (std::int16_t standard : {std::int16_t{0}, std::int16_t{-1}}) {
    w.standardView = standard;
    BuildViewMatrices(&w);
    ModelPoint p{12.25, -3.5, 7};
    EXPECT_EQ(ProjectToView(kSlot, &p), 0);
    ExpectPoint(p, 12.25, -3.5, 7);
  }
}

TEST_F(Projection, ViewAndWindowMapping) {
  // 100 by 50 units fill 200 by 100 pixels: two pixels a unit, with view y upwards and window v
  // downwards.
  SetView(0, 0, 100, 50, Rect{0, 0, 200, 100});
  struct Case {
    double x, y;
    std::int32_t h, v;
  };
  // The last case shows that fractions are dropped: 0.2 * 2 = 0.4 gives 0, and 100 - 0.3 * 2 =
  // 99.4 gives 99.
  const Case cases[] = {{50, 25, 100, 50}, {0, 0, 0, 100}, {100, 50, 200, 0}, {0.2, 0.3, 0, 99}};
  for (const Case& c : cases) {
    ModelPoint view{c.x, c.y, 0};
    Point p;
    ViewToWindowPoint(kSlot, &view, &p);
    EXPECT_EQ(p.h, c.h) << c.x;
    EXPECT_EQ(p.v, c.v) << c.y;
  }
  // The depth starts at 99 to show that the way back fills in x and y and leaves z alone.
  ModelPoint back{0, 0, 99};
  WindowToViewPoint(kSlot, 100, 50, &back);
  ExpectPoint(back, 50, 25, 99);
  // Far and non-finite points are held at the pixel limit (UBSan checks the conversion).
  const double far[] = {1e20, -1e20, std::numeric_limits<double>::infinity(), std::nan("")};
  for (double x : far) {
    ModelPoint view{x, x, 0};
    Point p;
    ViewToWindowPoint(kSlot, &view, &p);
    // The magnitude is compared, not the sign, because NaN has no side of the window to be held
    // at.
    EXPECT_EQ(std::abs(p.h), 1 << 30) << x;
    EXPECT_EQ(std::abs(p.v), 1 << 30) << x;
  }
  EXPECT_DOUBLE_EQ(window().viewWidth, 100);
  EXPECT_EQ(window().pixelHeight, 100);
}

// The same window goes through isometric and then oblique projection, so the matrices are rebuilt
// after each change of kind or inclination.
TEST_F(Projection, IsometricAndObliqueFollowTheirParameters) {
  WindowRecord& w = window();
  w.projectionKind = kIsometric;
  w.inclinationX = M_PI / 2;  // cos below 1e-7: the slope is held at 100000
  BuildViewMatrices(&w);
  ModelPoint p{1, 0, 0};
  ProjectToView(kSlot, &p);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  // With the defaults the x axis runs 30 degrees below, the y axis 60 degrees above the horizontal.
  w.inclinationX = M_PI / 6;
  BuildViewMatrices(&w);
  // Unit vectors along the three model axes show where each axis points in the view. For x and y
  // just the direction is checked; z must also keep its length and run straight up.
  ModelPoint x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  ProjectToView(kSlot, &x);
  ProjectToView(kSlot, &y);
  ProjectToView(kSlot, &z);
  EXPECT_NEAR(std::atan2(x.y, x.x), -M_PI / 6, 1e-12);
  EXPECT_NEAR(std::atan2(y.y, y.x), M_PI / 3, 1e-12);
  ExpectPoint(z, 0, 1, 0, 1e-12);
  w.projectionKind = kOblique;
  BuildViewMatrices(&w);
  ModelPoint q{2, 1, 3};
  ProjectToView(kSlot, &q);
  // Oblique shows x and z face on and lets y recede at 45 degrees in full length. For (2, 1, 3)
  // that gives about (2.707, 3.707), and the depth is -y = -1.
  ExpectPoint(q, 2 + std::cos(M_PI / 4), 3 + std::sin(M_PI / 4), -1, 1e-12);
}

// The eye and the target form a 3-4-5 triangle, which keeps the distances along the line of sight
// easy to follow. ClipProjectSegment returns 0 when nothing remains, 2 when the second end was cut
// and 3 when both ends stand.
TEST_F(Projection, PerspectiveClipsAtTheHitherPlane) {
  WindowRecord& w = window();
  w.projectionKind = kPerspective;
  w.centreOfInterest = {0, 0, 0};
  w.viewPoint = {0, -400, 300};  // 500 from the target, looking along (0, 0.8, -0.6)
  w.spin = M_PI / 2;
  // Called after the projection fields are set, since it builds the matrices from them.
  SetView(-400, -300, 400, 300, Rect{0, 0, 800, 600});
  // The target lies on the line of sight: the middle of the view.
  ModelPoint target{0, 0, 0};
  EXPECT_EQ(ProjectToView(kSlot, &target), 0);
  ExpectPoint(target, 0, 0, target.z, 1e-9);
  // This point is 600 from the target on the eye's side, so 100 behind the eye. The call reports
  // 1, yet the coordinates must stay finite.
  ModelPoint behind{0, -480, 360};
  EXPECT_EQ(ProjectToView(kSlot, &behind), 1);
  EXPECT_TRUE(std::isfinite(behind.x)) << "w was held at 2^-126";
  // Both ends behind: 0 and the points unchanged; one end behind: that end is cut.
  ModelPoint a{10, -560, 420}, b{-10, -480, 365}, wa, wb;
  EXPECT_EQ(ClipProjectSegment(kSlot, &a, &b, &wa, &wb), 0);
  ExpectPoint(a, 10, -560, 420);
  ExpectPoint(b, -10, -480, 365);
  ExpectPoint(wa, 10, -560, 420);
  // The segment runs from the target through the eye to 100 behind it. The cut end therefore lies
  // kWideHither in front of the eye, along (0, 0.8, -0.6).
  ModelPoint c{0, 0, 0}, d{0, -480, 360};
  EXPECT_EQ(ClipProjectSegment(kSlot, &c, &d, &wa, &wb), 2);
  EXPECT_NEAR(wb.y, -400 + 0.8 * kWideHither, 1e-6) << "the cut end lies on the hither plane";
  EXPECT_NEAR(wb.z, 300 - 0.6 * kWideHither, 1e-6);
  ModelPoint e{0, 0, 0}, f{0, 100, 0};
  // This segment lies wholly in front of the eye, and null is accepted for the two world results.
  EXPECT_EQ(ClipProjectSegment(kSlot, &e, &f, nullptr, nullptr), 3);
  // The middle of the view unprojects onto the XY plane at the target (the wide
  // hither-to-yon range of 1e11 costs the depth some digits).
  ModelPoint cursor{0, 0, 0};
  // The active plane is chosen before the rebuild and the unprojection; the call then records the
  // plane it used in inputPlane.
  w.activePlane = 0;
  BuildViewMatrices(&w);
  UnprojectPerspectiveToPlane(kSlot, &cursor);
  ExpectPoint(cursor, 0, 0, 0, 0.1);
  EXPECT_EQ(w.inputPlane, 0);
}

TEST_F(Projection, PlaneFramesAndAxes) {
  ReferencePlane plane{};
  ResetStandardPlane(&plane, 1);
  EXPECT_NEAR(plane.equations[0][0], 1, 1e-12) << "YZ is x = 0";
  // In the YZ plane local x runs along world y, local y along world z and local z along world x,
  // so (1, 2, 3) becomes (3, 1, 2).
  ModelPoint local{1, 2, 3};
  PlaneToWorld(&plane, &local);
  ExpectPoint(local, 3, 1, 2, 1e-3);
  ResetStandardPlane(&plane, 0);
  // Row 0 is the plane itself, z = 0 for XY; rows 1 and 2 are the planes x = 0 and y = 0 that
  // cross it.
  const double expected[3][4] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
  for (int e = 0; e < 3; ++e)
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(plane.equations[e][k], expected[e][k], 1e-12) << e << k;
  ModelPoint world{4, 5, 6};
  // With true as the last argument the point is dropped onto the plane, so its height of 6 becomes
  // 0.
  WorldToPlane(&plane, &world, true);
  ExpectPoint(world, 4, 5, 0);
  // A short x axis grows to 0.01 along its direction.
  AxisLineRecord axes[3];
  // The x axis is only 0.001 long, from the offsets 0.0006 and 0.0008. Stretched tenfold to 0.01
  // it ends at 1.006 and 1.008.
  const ModelPoint origin{1, 1, 1}, x{1.0006, 1.0008, 1}, third{1, 3, 1};
  BuildPlaneAxes(axes, &x, &origin, &third);
  ExpectPoint(axes[0].worldEnd, 1.006, 1.008, 1, 1e-12);
  // An offset below 1e-5 leaves a point alone.
  DefineArbitraryPlane(kSlot, &x, &origin, &third);
  ModelPoint p{2, 2, 2};
  OffsetAlongArbitraryNormal(kSlot, 0.000001, &p);
  ExpectPoint(p, 2, 2, 2);
  OffsetAlongArbitraryNormal(kSlot, 2, &p);
  EXPECT_NEAR(std::fabs(p.z - 2), 2, 1e-9);
  // Grid extents: 10 modules in a metric project, 4 in an English one.
  WindowRecord& w = window();
  // A metric module of 5 gives 10 * 5 = 50 to each side; below, an English module of 12 gives 4 *
  // 12 = 48.
  w.gridModule[0] = 5;
  w.unitFormat->unitType = kMetricUnits;
  SetPlaneGridExtents(&w, 0, 0);
  EXPECT_EQ(w.planes[0].gridExtents[0], -50);
  EXPECT_EQ(w.planes[0].workingGridExtents[5], 50);
  w.gridModule[0] = 12;
  w.unitFormat->unitType = kEnglishUnits;
  SetPlaneGridExtents(&w, 0, 0);
  EXPECT_EQ(w.planes[0].gridExtents[3], 48);
}

TEST_F(Projection, ClippingToTheViewRectangle) {
  SetView(0, 0, 100, 100, Rect{0, 0, 100, 100});
  struct Case {
    ModelPoint a, b;
    std::int16_t result;
    ModelPoint ca, cb;
    bool movedStart, movedEnd;
  };
  // In order: wholly left of the view, cut at the second end, cut at the first end, and a diagonal
  // cut at both corners.
  const Case cases[] = {
      {{-10, 10, 0}, {-5, 50, 0}, 0, {}, {}, false, false},
      {{50, 50, 0}, {150, 50, 0}, 1, {50, 50, 0}, {100, 50, 0}, false, true},
      {{150, 50, 0}, {50, 50, 0}, 1, {100, 50, 0}, {50, 50, 0}, true, false},
      {{-50, -50, 0}, {150, 150, 0}, 1, {0, 0, 0}, {100, 100, 0}, true, true},
  };
  for (const Case& c : cases) {
    // The clip rewrites its end points in place, so it works on copies of the table entry.
    ModelPoint a = c.a, b = c.b;
    EXPECT_EQ(ClipSegmentToView(kSlot, &a, &b), c.result);
    // A rejected segment leaves nothing to compare, so neither its points nor the moved flags are
    // checked.
    if (c.result == 0) continue;
    ExpectPoint(a, c.ca.x, c.ca.y, 0, 1e-9);
    ExpectPoint(b, c.cb.x, c.cb.y, 0, 1e-9);
    EXPECT_EQ(gClipMovedStart != 0, c.movedStart);
    EXPECT_EQ(gClipMovedEnd != 0, c.movedEnd);
  }
  // The nearest point of a segment may lie beyond its end.
  window().viewAngles[0] = window().viewAngles[1] = window().viewAngles[2] = 0;
  BuildViewMatrices(&window());
  const ModelPoint view{30, 0, 0}, a{0, 0, 0}, b{10, 0, 0};
  ModelPoint out;
  // The point is projected onto the endless line through a and b. The segment stops at x = 10, but
  // the answer is 30 and is not pulled back to the end.
  NearestPointOnProjectedSegment(kSlot, &view, &a, &b, &out);
  ExpectPoint(out, 30, 0, 0, 1e-9);
}

// The pen colour is the exclusive or of background and selection: 0xFFFFFF with red 0xFF0000
// leaves 0x00FFFF, cyan. Red on red would leave 0 and draw nothing visible, hence the fallback to
// white.
TEST_F(Projection, RedSelectionOnWhiteGivesACyanFeedbackPen) {
  WindowRecord& w = window();
  BeginFeedbackPen(&w, 0);
  ASSERT_NE(gFeedbackPattern, nullptr);
  EXPECT_EQ(gFeedbackPattern->color & 0xFFFFFF, win32::RGB(0, 255, 255));
  EXPECT_EQ(gFeedbackUsesOpColor, 0);
  // A background equal to the selection gives black, which becomes white.
  RGBColor red{0xFFFF, 0, 0};
  SetEntryColor(w.colorTable->palette, 4, &red);
  BeginFeedbackPen(&w, 0);
  EXPECT_EQ(gFeedbackPattern->color & 0xFFFFFF, win32::RGB(255, 255, 255));
  EndFeedbackPen();
  // The patterns are globals that outlive the test. Clearing each handle after its disposal keeps
  // later code from using a freed one.
  for (PixPatHandle* p : {&gFeedbackPattern, &gFeedbackPattern128, &gFeedbackPattern129}) {
    DisposPixPat(*p);
    *p = nullptr;
  }
}

TEST_F(Projection, ViewAnglesFromTwoDirections) {
  WindowRecord& w = window();
  // Gives the window world axes 100 long from the origin, axis k along coordinate k, for the
  // directions to be measured against.
  for (int k = 0; k < 3; ++k) {
    w.worldAxes[k].worldStart = {0, 0, 0};
    w.worldAxes[k].worldEnd = {0, 0, 0};
    (&w.worldAxes[k].worldEnd.x)[k] = 100;
  }
  const ModelPoint up{0, 0, 1}, east{1, 0, 0};
  // Starting from 9 proves that the call wrote all three angles, since an untouched one would fail
  // the checks for 0.
  double angles[3] = {9, 9, 9};
  SetViewAnglesFromDirections(kSlot, &up, &east, angles);
  EXPECT_EQ(angles[0], 0);
  EXPECT_EQ(angles[1], 0);
  EXPECT_EQ(angles[2], 0) << "z towards the eye and x to the right: the plan view";
}

}  // namespace
}  // namespace viewstest

namespace viewstest {
namespace {

// The start-up must run before anything else here, as the globals checked afterwards are its
// results. Each cached picture needs both its handle and an offscreen world 32 bits deep.
TEST_F(Projection, DisplayStartUpCachesThePicturesInWorldsOfTheScreensDepth) {
  InitDisplayGlobals();
  ASSERT_NE(gStandardViewMatrix, nullptr);
  ASSERT_NE(gScratchPlane, nullptr);
  EXPECT_STREQ(gDefaultObjectName, "Object");
  EXPECT_STREQ(gDefaultGroupName, "Group");
  EXPECT_EQ(gBusyCursorStyle, 1);
  EXPECT_EQ(gBusyCursorId, kAltBusyCursorsFirst);
  for (int i = 0; i < kCachedPictureCount; ++i) {
    ASSERT_NE(gCachedPictures[i], nullptr) << i;
    ASSERT_NE(gCachedPictureWorlds[i], nullptr) << i;
    EXPECT_EQ(GetPixDepth(GetGWorldPixMap(gCachedPictureWorlds[i])), 32) << i;
  }
  // Picture 130 is drawn in black on white: its world holds both.
  Rect frame = (*gCachedPictures[0])->picFrame;
  GWorldPtr world = gCachedPictureWorlds[0];
  CGrafPtr port;
  win32::HDC device;
  // The current port is kept so that it can be put back before the worlds are disposed; GetCPixel
  // reads from whichever port is current.
  GetGWorld(&port, &device);
  SetGWorld(world, nullptr);
  bool black = false;
  // Both loops also test the flag, so the scan ends at the first black pixel.
  for (std::int32_t y = frame.top; y < frame.bottom && !black; ++y)
    for (std::int32_t x = frame.left; x < frame.right && !black; ++x) {
      RGBColor c;
      GetCPixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), &c);
      // Channels have 16 bits; anything under 0x1000 of 0xFFFF counts as black, which allows for
      // small colour shifts.
      black = c.red < 0x1000 && c.green < 0x1000 && c.blue < 0x1000;
    }
  SetGWorld(port, nullptr);
  EXPECT_TRUE(black);
  for (int i = 0; i < kCachedPictureCount; ++i) DisposeOffscreenWorld(&gCachedPictureWorlds[i]);
}

}  // namespace
}  // namespace viewstest
