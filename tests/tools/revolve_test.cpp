// The revolution builder on a headless project: lathed profiles about the y
// axis, poles, refused profiles, joined flat rings and the solid helix.
#include <cmath>
#include <numbers>

#include "base/units.h"
#include "solids/classify.h"
#include "tests/tools/tools_fixture.h"
#include "tools/generate/derivatives.h"
#include "tools/generate/revolution.h"
#include "tools/generate/spheres.h"
#include "tools/generate/helices.h"
#include "tools/generate/screws.h"
#include "tools/generate/spiralstair.h"
#include "toolbox/quickdraw.h"
#include "views/viewstate.h"
#include "tools/options/sphereoptions.h"
#include "shell/docwindows.h"
#include "input/toolinput.h"
#include "tools/options/generationdialogs.h"

namespace {

constexpr double kRevolvePi = std::numbers::pi;
constexpr int kRevolveO6 = 133006, kRevolveO8 = 133008;

// The tools fixture with the volume a solid's faces enclose.
class RevolveTools : public ToolsTest {
 protected:
  // Positive when the faces run clockwise seen from outside.
  static double RevolveVolume(const ObjectRecord& o) {
    double v = 0;
    for (std::int32_t f = 0; f <= o.lastFace; ++f) {
      const std::int32_t first = o.faces[f].firstOutline;
      std::int32_t q = first;
      do {
        const std::vector<ModelPoint> p = OutlinePoints(o, q);
        for (std::size_t i = 1; i + 1 < p.size(); ++i) {
          const ModelPoint &a = p[0], &b = p[i], &c = p[i + 1];
          v -= (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6;
        }
        q = o.outlines[q].next;
      } while (q != first && q >= 0);
    }
    return v;
  }
};

class Revolve : public RevolveTools {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    gRevolutionType = 0;
    gRevolutionOpenSourceSurface = 0;
    gRevolutionOptions = kDefaultRevolutionOptions;
    gHelixOptions = kDefaultHelixOptions;
    gRevolutionOptions.steps = 12;
  }
  void TearDown() override {
    gRevolutionType = 0;
    gRevolutionOptions = kDefaultRevolutionOptions;
    gHelixOptions = kDefaultHelixOptions;
    ToolsTest::TearDown();
  }

  // The square (2..6) x (0..4) in the xy plane, beside the y axis.
  static std::int32_t SquareBesideAxis() { return DrawShape({{2, 0, 0}, {2, 4, 0}, {6, 4, 0}, {6, 0, 0}}, true); }

  // Revolves the shape about the y axis by the angle: the new object or a negative code.
  static std::int32_t Lathe(std::int32_t shape, double angle) {
    gRevolutionOptions.angle = angle;
    return BuildDerivativeObject(kSlot, kCodeRevolution, shape, angle, 1, 1, 0, 1, 1);
  }

  static bool RevolveClosedAndOutward(const ObjectRecord& o) { return AllMated(o) && ObjectFacesOutward(&o) == 1; }


};

TEST_F(Revolve, LatheStepsTurnsAndCaps) {
  struct Case {
    double angle;
    std::int16_t perAngle;
    std::int32_t points, faces;
  } cases[] = {
      {2 * kRevolvePi, 0, 48, 48},           // 12 levels, the last ring back on level 0, no caps
      {kRevolvePi / 2, 0, 16, 14},           // 3 steps and two caps
      {kRevolvePi / 2, 1, 52, 50},           // 12 steps over the quarter turn
      {2 * kRevolvePi + 0.0004, 0, 48, 48},  // still a full turn
      {2 * kRevolvePi + 0.001, 0, 8, 6},     // a turn of 0.001: one step
      {-kRevolvePi / 2, 0, 16, 14},          // the other way round, still outward
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " per angle " << c.perAngle);
    gRevolutionOptions.stepsPerAngle = static_cast<std::uint8_t>(c.perAngle);
    const std::int32_t made = Lathe(SquareBesideAxis(), c.angle);
    ASSERT_GE(made, 0);
    EXPECT_TRUE(Errors().empty());
    const ObjectRecord& o = object(made);
    EXPECT_EQ(o.lastPoint + 1, c.points);
    EXPECT_EQ(o.lastFace + 1, c.faces);
    EXPECT_EQ(o.flagsWord, kCodeRevolution);
    EXPECT_TRUE(RevolveClosedAndOutward(o));
    EXPECT_GT(RevolveVolume(o), 0);
    for (std::int32_t i = 0; i <= o.lastPoint; ++i) {
      const double r = std::hypot(o.points[i].x, o.points[i].z);
      EXPECT_TRUE(std::fabs(r - 2) < 1e-9 || std::fabs(r - 6) < 1e-9) << "point " << i;
    }
  }
  // The quarter turn ends on the z axis side turned clockwise seen from +y.
  gRevolutionOptions.stepsPerAngle = 0;
  const ObjectRecord& q = object(Lathe(SquareBesideAxis(), kRevolvePi / 2));
  EXPECT_TRUE(Near(q.points[12], {0, 0, 2}, 1e-9) || Near(q.points[12], {0, 4, 2}, 1e-9) ||
              Near(q.points[12], {0, 0, 6}, 1e-9) || Near(q.points[12], {0, 4, 6}, 1e-9));
}

TEST_F(Revolve, ProfilesNearOrAcrossTheAxis) {
  // The last point 0.05 from the axis in a profile of extent 10 slides onto it: one pole.
  const std::int32_t line = DrawShape({{5, 0, 0}, {5, 10, 0}, {0.05, 10, 0}}, false);
  const std::int32_t made = Lathe(line, 2 * kRevolvePi);
  ASSERT_GE(made, 0);
  const ObjectRecord& o = object(made);
  EXPECT_EQ(o.lastPoint + 1, 1 + 12 * 2);
  std::int32_t poles = 0;
  for (std::int32_t i = 0; i <= o.lastPoint; ++i)
    if (o.points[i].x == 0 && o.points[i].z == 0) ++poles;
  EXPECT_EQ(poles, 1);
  EXPECT_EQ(o.lastFace + 1, 2 * 12 * 2) << "two-sided: a triangle and a quad per step, twice";

  // Both ends on the axis: two poles, and a closed solid (one side only): the cylinder of
  // radius 4 and height 6 as a 12-sided prism.
  const std::int32_t both = Lathe(DrawShape({{0, 0, 0}, {4, 0, 0}, {4, 6, 0}, {0, 6, 0}}, false), 2 * kRevolvePi);
  ASSERT_GE(both, 0);
  EXPECT_EQ(object(both).lastPoint + 1, 2 + 12 * 2);
  EXPECT_EQ(object(both).lastFace + 1, 12 * 3);
  EXPECT_TRUE(RevolveClosedAndOutward(object(both)));
  EXPECT_NEAR(RevolveVolume(object(both)), 6 * 12 * 0.5 * 16 * std::sin(2 * kRevolvePi / 12), 1e-9);

  // Across the axis: refused before anything is made.
  RecordedErrors().clear();
  const std::int32_t before = lastObject();
  const std::int32_t crossing = DrawShape({{-2, 0, 0}, {-2, 4, 0}, {3, 4, 0}, {3, 0, 0}}, true);
  EXPECT_EQ(Lathe(crossing, kRevolvePi), -2);
  EXPECT_EQ(Errors(), std::vector<int>{kRevolveO6});
  EXPECT_EQ(lastObject(), before + 1) << "only the drawn shape";
}

TEST_F(Revolve, JoinedFlatRingsKeepTheSolidClosed) {
  gRevolutionOptions.joinCoplanarFaces = 1;
  const std::int32_t made = Lathe(SquareBesideAxis(), 2 * kRevolvePi);
  ASSERT_GE(made, 0);
  const ObjectRecord& o = object(made);
  EXPECT_EQ(o.lastFace + 1, 12 + 12 + 2) << "the top and bottom rings are one face each";
  EXPECT_TRUE(RevolveClosedAndOutward(o));
  std::int32_t withHole = 0;
  for (std::int32_t f = 0; f <= o.lastFace; ++f)
    if (o.outlines[o.faces[f].firstOutline].next != o.faces[f].firstOutline) ++withHole;
  EXPECT_EQ(withHole, 2);
}

TEST_F(Revolve, SolidHelixStepsRiseAndRefusal) {
  gRevolutionType = 1;
  gHelixOptions.method = 1;
  gHelixOptions.steps = 12;
  gHelixOptions.cycles = 2.5;
  gHelixOptions.angleMode = 2;
  gHelixOptions.length = 2;
  std::int32_t n = 0;
  double total = 0, rise = 0;
  ASSERT_EQ(SolidHelixSteps(&n, &total, &rise), 1);
  EXPECT_EQ(n, 30);
  EXPECT_NEAR(total, 5 * kRevolvePi, 1e-12);
  EXPECT_EQ(rise, 2);
  const std::int32_t made = Lathe(SquareBesideAxis(), 0);
  ASSERT_GE(made, 0);
  const ObjectRecord& o = object(made);
  EXPECT_EQ(o.lastPoint + 1, 31 * 4);
  EXPECT_EQ(o.lastFace + 1, 30 * 4 + 2);
  EXPECT_TRUE(AllMated(o));
  // Thirty wedges of 32 each, less what the twisted quads cut off; positive, so outward.
  EXPECT_GT(RevolveVolume(o), 800);
  EXPECT_LT(RevolveVolume(o), 960);
  double top = -1e9;
  for (std::int32_t i = 0; i <= o.lastPoint; ++i) top = std::max(top, o.points[i].y);
  EXPECT_NEAR(top, 4 + 60, 1e-9) << "two a step";

  // Less than one step: refused with nothing reserved and no undo step.
  gHelixOptions.cycles = 0.01;
  const std::int32_t shape = SquareBesideAxis();
  const std::int32_t journal = *window().journalNewest;
  RecordedErrors().clear();
  EXPECT_EQ(Lathe(shape, 0), -2);
  EXPECT_EQ(Errors(), std::vector<int>{kRevolveO8});
  EXPECT_EQ(lastObject(), shape);
  EXPECT_EQ(*window().journalNewest, journal);
  // So is a lathe below 1e-4.
  gRevolutionType = 0;
  RecordedErrors().clear();
  EXPECT_EQ(Lathe(shape, 5e-5), -2);
  EXPECT_EQ(Errors(), std::vector<int>{kRevolveO8});
}

}  // namespace

// ---- Spherical solids --------------------------------------------------------

namespace {

class Spheres : public RevolveTools {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    gSphericalOptions = kDefaultSphericalSolidOptions;
    gSphericalPlaceMode = 0;
    savedUnitTable_ = gCurrentUnitTable;
    gCurrentUnitTable = " 1234567890-.,";
  }
  void TearDown() override {
    gSphericalOptions = kDefaultSphericalSolidOptions;
    gSphericalPlaceMode = 0;
    gCurrentUnitTable = savedUnitTable_;
    ToolsTest::TearDown();
  }

  // Runs the tool with the typed answers; the new object or -1.
  static std::int32_t PlaceTyped(std::initializer_list<const char*> answers) {
    for (const char* a : answers) ScriptedInputs().push_back({kInputTyped, 1, Point{50, 50}, -1, a});
    const std::int32_t before = lastObject();
    SphericalSolidTool(kSlot, 0, 0);
    EXPECT_TRUE(ScriptedInputs().empty());
    ScriptedInputs().clear();
    return lastObject() > before && ObjectSlotInUse(&object(lastObject())) ? lastObject() : -1;
  }

  static ModelPoint SphereCentre(const ObjectRecord& o) {
    ModelPoint c{0, 0, 0};
    const double n = o.lastPoint + 1;
    for (std::int32_t i = 0; i <= o.lastPoint; ++i)
      c = {c.x + o.points[i].x / n, c.y + o.points[i].y / n, c.z + o.points[i].z / n};
    return c;
  }

 private:
  const char* savedUnitTable_ = nullptr;
};

TEST_F(Spheres, UnitSolidsAreClosedAndOutward) {
  const std::int32_t faces[8] = {4, 6, 8, 12, 20, 32, 32, 80}, points[8] = {4, 8, 6, 20, 12, 60, 26, 42};
  for (std::int16_t type = 0; type < 8; ++type) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    const std::int32_t index = BuildUnitSpherical(kSlot, type);
    ASSERT_GE(index, 0);
    const ObjectRecord& o = object(index);
    EXPECT_EQ(o.lastFace + 1, faces[type]);
    EXPECT_EQ(o.lastPoint + 1, points[type]);
    EXPECT_TRUE(AllMated(o));
    EXPECT_EQ(ObjectFacesOutward(&o), 1);
    EXPECT_EQ(o.flagsWord, 1);
  }
}

TEST_F(Spheres, GeodesicLevelsAndEdgeSize) {
  struct Case {
    std::int16_t levels;
    std::int32_t faces, points;
  } cases[] = {{1, 80, 42}, {3, 1280, 642}};
  for (const Case& c : cases) {
    gSphericalOptions.levels = c.levels;
    const std::int32_t made = PlaceTyped({"10", "0"});
    ASSERT_GE(made, 0);
    const ObjectRecord& o = object(made);
    EXPECT_EQ(o.lastFace + 1, c.faces);
    EXPECT_EQ(o.lastPoint + 1, c.points);
    EXPECT_TRUE(AllMated(o));
    EXPECT_EQ(ObjectFacesOutward(&o), 1);
    const ModelPoint centre = SphereCentre(o);
    for (std::int32_t i = 0; i <= o.lastPoint; ++i) {
      const ModelPoint& p = o.points[i];
      EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y, p.z - centre.z), 10, 1e-9);
    }
  }
  // A first edge of 100 halves to 50 and then 25: three levels for an edge size of 48.
  const std::int32_t unit = BuildUnitSpherical(kSlot, 7);
  const ObjectRecord& u = object(unit);
  const ModelPoint& a = u.points[u.segments[0].startPoint];
  const ModelPoint& b = u.points[u.segments[u.segments[0].next].startPoint];
  const double k = 100 / std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
  const double scale[3] = {k, k, k};
  EXPECT_EQ(LevelsForEdgeSize(&u, scale, 48), 3);
  EXPECT_EQ(LevelsForEdgeSize(&u, scale, 101), 1);
}

TEST_F(Spheres, RevolvedResolutionAndMirroredPlacement) {
  gSphericalOptions.type = 6;
  std::int32_t made = PlaceTyped({"5", "0"});
  ASSERT_GE(made, 0);
  EXPECT_EQ(object(made).lastFace + 1, 128);
  EXPECT_EQ(object(made).lastPoint + 1, 114);
  EXPECT_EQ(object(made).lastSegment + 1, 480) << "240 edges";
  EXPECT_TRUE(AllMated(object(made)));
  EXPECT_EQ(ObjectFacesOutward(&object(made)), 1);
  // Too fine a resolution keeps the unit one.
  gSphericalOptions.lengthResolution = 200;
  gSphericalOptions.depthResolution = 100;
  made = PlaceTyped({"5", "0"});
  ASSERT_GE(made, 0);
  EXPECT_EQ(object(made).lastFace + 1, 32);

  // Corner to corner: the centre between the corners, half their differences.
  double origin[3] = {0, 0, 0}, scale[3] = {0, 0, 0};
  SphericalFirstPhase(2, ModelPoint{0, 0, 0}, ModelPoint{4, 2, 0}, origin, scale);
  EXPECT_EQ(origin[0], 2);
  EXPECT_EQ(origin[1], 1);
  EXPECT_EQ(scale[0], 2);
  EXPECT_EQ(scale[1], 1);

  // A negative x factor mirrors the solid: its faces are turned back outward.
  gSphericalOptions.type = 1;
  gSphericalPlaceMode = 1;
  made = PlaceTyped({"-2,1", "3", "0"});
  ASSERT_GE(made, 0);
  EXPECT_TRUE(AllMated(object(made)));
  EXPECT_EQ(ObjectFacesOutward(&object(made)), 1);

  // A cancel, or a placement of no size, leaves nothing.
  const std::int32_t before = lastObject();
  ScriptedInputs().push_back({kInputCancelled, 0, Point{50, 50}});
  SphericalSolidTool(kSlot, 0, 0);
  gSphericalPlaceMode = 0;
  EXPECT_EQ(PlaceTyped({"0", "0"}), -1);
  for (std::int32_t i = before + 1; i <= lastObject(); ++i) EXPECT_FALSE(ObjectSlotInUse(&object(i)));
}

}  // namespace

// ---- Wire helices, spiral stairs, screws and bolts ----------------------------

namespace {

class HelixTools : public RevolveTools {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    gHelixOptions = kDefaultHelixOptions;
    gSpiralStairOptions = kDefaultSpiralStairOptions;
    gScrewBoltOptions = kDefaultScrewBoltOptions;
    gRevolutionTriangulate = 0;
    gUndoStepCount = 0;
  }
  void TearDown() override {
    gHelixOptions = kDefaultHelixOptions;
    gSpiralStairOptions = kDefaultSpiralStairOptions;
    gScrewBoltOptions = kDefaultScrewBoltOptions;
    ToolsTest::TearDown();
  }

  // The global point of the world origin, the world axes projected.
  static Point OriginClick() {
    ProjectAll();
    ProjectAxisLines(kSlot, window().worldAxes);
    Point p = Pixel({0, 0, 0});
    SetPort(window().window);
    LocalToGlobal(&p);
    return p;
  }

  // About the world z axis (variant 0 wire helix, 1 screw, 2 stair): the new object or -1.
  static std::int32_t AboutZ(std::int16_t variant) {
    const Point click = OriginClick();
    return GenerateHelixObject(kSlot, 2, -1, click.h, click.v, variant);
  }

  static double RadiusAboutZ(const ModelPoint& p) { return std::hypot(p.x, p.y); }
};

TEST_F(HelixTools, WireHelixAboutAnAxis) {
  gHelixOptions.method = 1;
  gHelixOptions.steps = 12;
  gHelixOptions.cycles = 2.5;
  gHelixOptions.angleMode = 2;
  gHelixOptions.length = 2;
  const std::int32_t made = AboutZ(0);
  ASSERT_GE(made, 0);
  const ObjectRecord& o = object(made);
  ASSERT_EQ(o.lastPoint + 1, 31);
  const double z0 = o.points[0].z;
  EXPECT_NEAR(z0, 0, 0.5) << "the base point from the click at the origin";
  EXPECT_TRUE(Near(o.points[0], {0, -24, z0}, 1e-9));
  EXPECT_TRUE(Near(o.points[30], {0, 24, z0 + 60}, 1e-9)) << "5 pi round, 2 a step";
  EXPECT_EQ(o.segments[0].previous, -1);
  EXPECT_EQ(o.segments[o.lastSegment].next, -1);
  EXPECT_EQ(gUndoStepCount, 1);

  // Scale Path: the end at half the radius, the length as it was.
  gHelixOptions.scalePath = 1;
  gHelixOptions.pathWidthScale = 0.5;
  const ObjectRecord& s = object(AboutZ(0));
  EXPECT_NEAR(RadiusAboutZ(s.points[30]), 12, 1e-9);
  EXPECT_NEAR(s.points[30].z - s.points[0].z, 60, 1e-9);

  // Less than one step builds nothing and leaves no step.
  gHelixOptions.cycles = 0.01;
  gUndoStepCount = 0;
  const std::int32_t before = lastObject();
  EXPECT_EQ(AboutZ(0), -1);
  EXPECT_EQ(lastObject(), before);
  EXPECT_EQ(gUndoStepCount, 0);
}

TEST_F(HelixTools, WireHelixAlongAClosedPathClosesOnItself) {
  gHelixOptions.method = 0;
  gHelixOptions.steps = 10;
  gHelixOptions.angle = 100 * std::numbers::pi / 180;
  gHelixOptions.radius = 2;
  const std::int32_t path = BuildObject({{0, 0, 0}, {0, 40, 0}, {40, 40, 0}, {40, 0, 0}}, {{0, 1, 2, 3}});
  Prepick(kPickObject, path, -1);
  const std::int32_t made = BuildWireHelixAlongPath(kSlot);
  ASSERT_GE(made, 0);
  const ObjectRecord& o = object(made);
  EXPECT_EQ(o.lastPoint + 1, 12) << "10 steps raised to a whole number of 3-point turns";
  EXPECT_GE(o.segments[0].previous, 0) << "a closed ring";
  // The path's points are back in the world.
  EXPECT_TRUE(Near(object(path).points[2], {40, 40, 0}, 1e-9));
  // A two-point path falls back to the helix along the segment.
  const std::int32_t line = DrawShape({{0, 0, 0}, {10, 0, 0}}, false);
  ClearPickList(kSlot, picks(), 0);
  Prepick(kPickObject, line, -1);
  EXPECT_EQ(BuildWireHelixAlongPath(kSlot), -3);
}

TEST_F(HelixTools, SpiralStairs) {
  SpiralStairSizes z{};
  ASSERT_EQ(SpiralStairSizesFromOptions(&z), 1);
  EXPECT_EQ(z.steps, 20);
  EXPECT_NEAR(z.stepAngle, std::numbers::pi / 10, 1e-12);
  const std::int32_t made = AboutZ(2);
  ASSERT_GE(made, 0);
  const ObjectRecord& o = object(made);
  EXPECT_EQ(o.lastPoint + 1, 2 * 80 + 2 * 61) << "E = 80 and C = 61";
  EXPECT_EQ(o.lastFace + 1, 19 + 20 + 1 + 57 + 60 + 60 + 2);
  EXPECT_TRUE(AllMated(o));
  EXPECT_GT(RevolveVolume(o), 0) << "outward";
  double lo = 1e9, hi = -1e9;
  for (std::int32_t i = 0; i <= o.lastPoint; ++i) lo = std::min(lo, o.points[i].z), hi = std::max(hi, o.points[i].z);
  EXPECT_NEAR(hi - lo, 120, 1e-9);
  EXPECT_EQ(gUndoStepCount, 1);

  gSpiralStairOptions.totalHeight = 100;
  gSpiralStairOptions.riserHeight = 30;
  const ObjectRecord& short3 = object(AboutZ(2));
  lo = 1e9, hi = -1e9;
  for (std::int32_t i = 0; i <= short3.lastPoint; ++i)
    lo = std::min(lo, short3.points[i].z), hi = std::max(hi, short3.points[i].z);
  EXPECT_NEAR(hi - lo, 90, 1e-9) << "3 steps";
  EXPECT_TRUE(AllMated(short3));
  // No riser, or no segment per step: nothing.
  for (auto change : {+[] { gSpiralStairOptions.riserHeight = 0; }, +[] { gSpiralStairOptions.segmentsPerStep = 0; }}) {
    gSpiralStairOptions = kDefaultSpiralStairOptions;
    change();
    EXPECT_EQ(AboutZ(2), -1);
  }
}

TEST_F(HelixTools, ScrewsAndBolts) {
  ScrewSizes z{};
  ASSERT_EQ(ScrewSizesFromOptions(&z), 1);
  EXPECT_EQ(z.pitch, 20);
  EXPECT_EQ(z.steps, 72);
  std::int32_t made = AboutZ(1);
  ASSERT_GE(made, 0);
  EXPECT_TRUE(AllMated(object(made))) << "a closed solid with its head";
  EXPECT_GT(object(made).lastFace, 3 * 72) << "the thread's faces";
  EXPECT_EQ(ObjectFacesOutward(&object(made)), 1);
  // The body alone holds pi x 18^2 x 120; thread, neck and head come on top.
  EXPECT_GT(RevolveVolume(object(made)), std::numbers::pi * 18 * 18 * 120);
  EXPECT_EQ(gUndoStepCount, 1);

  gScrewBoltOptions.threadMode = 1;
  gScrewBoltOptions.bodyLength = 100;
  gScrewBoltOptions.threadDistance = 30;
  ASSERT_EQ(ScrewSizesFromOptions(&z), 1);
  EXPECT_EQ(z.cycles, 3);
  gScrewBoltOptions.threadDistance = 130;
  EXPECT_EQ(ScrewSizesFromOptions(&z), 0) << "no whole cycle";
  EXPECT_EQ(AboutZ(1), -1);
  gScrewBoltOptions = kDefaultScrewBoltOptions;
  gScrewBoltOptions.pointsPerCycle = 2;
  EXPECT_EQ(ScrewSizesFromOptions(&z), 0);

  // No tip: one cycle more, the far end capped flat.
  gScrewBoltOptions = kDefaultScrewBoltOptions;
  gScrewBoltOptions.hasTip = 0;
  ASSERT_EQ(ScrewSizesFromOptions(&z), 1);
  EXPECT_EQ(z.steps, 84);
  made = AboutZ(1);
  ASSERT_GE(made, 0);
  EXPECT_TRUE(AllMated(object(made)));

  // Hexagonal and square heads: prisms whose corners lie at the head radius.
  for (std::uint8_t shape : {3, 4}) {
    gScrewBoltOptions = kDefaultScrewBoltOptions;
    gScrewBoltOptions.headShape = shape;
    made = AboutZ(1);
    ASSERT_GE(made, 0);
    const ObjectRecord& o = object(made);
    EXPECT_TRUE(AllMated(o)) << int(shape);
    double widest = 0;
    for (std::int32_t i = 0; i <= o.lastPoint; ++i) widest = std::max(widest, RadiusAboutZ(o.points[i]));
    EXPECT_NEAR(widest, 64, 1e-9);
  }
  // Recessed heads leave no step of their own; a countersunk slotted head with a neck stays closed.
  for (std::uint8_t slot : {1, 2}) {
    gScrewBoltOptions = kDefaultScrewBoltOptions;
    gScrewBoltOptions.headSlot = slot;
    gUndoStepCount = 0;
    made = AboutZ(1);
    ASSERT_GE(made, 0);
    EXPECT_EQ(gUndoStepCount, 1) << int(slot);
    EXPECT_TRUE(AllMated(object(made))) << int(slot);
    EXPECT_GT(RevolveVolume(object(made)), 0) << int(slot);
  }
}

}  // namespace
