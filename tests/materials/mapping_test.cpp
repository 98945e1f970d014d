// Texture mappings: how they follow their objects (moves, rotations, scales,
// mirrors), the rules that tie object and face mappings together, the kernel
// texture spaces they become and the window's table of spaces, and the fitting
// of tile sizes to an object's extent (with the seam of angular coordinates).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/busy.h"
#include "kernel/shading.h"
#include "materials/attributes.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "materials/tilefitting.h"
#include "materials_fixture.h"
#include "model/arrays.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "render/rendersettings.h"
#include "render/scenecache.h"
#include "render/texturespaces.h"

namespace {

// Builds small objects point by point, gives them mappings and compares what the mapping code
// makes of them with values worked out by hand. The fixture's static helpers make the geometry
// (Box hands its six rings to Polygons, Mantle returns faces for it) and read mappings, space
// parameters and table entries back. A mapping hangs on the ring of an object or of a face.
// FitTilesToSize and FitSizeToTiles take no mapping argument: they work on the one gCurrentMapping
// points to, so a test points that global at a local mapping first and clears it before the local
// goes.
constexpr double kMapTestPi = 3.14159265358979323846;

class MappingTest : public MaterialsTest {
 protected:
  // The render scene cache exists only after a test has built texture spaces, hence the null
  // check. Both clean-ups come before the base class's teardown because they still work on the
  // window that W() returns.
  void TearDown() override {
    if (W().renderScene) EmptyRenderSceneCache(W().renderScene);
    FreeTextureGroups();
    MaterialsTest::TearDown();
  }

  // An object of the given faces, each a closed ring of points; open rings have
  // their first segment's previous link cut.
  static std::int32_t Polygons(const std::vector<std::vector<ModelPoint>>& faces, bool open = false) {
    // Corners are not shared between faces: each one becomes a point and a segment of its own, so
    // the same total is reserved for both arrays. A Box therefore has 24 points, not 8.
    std::int32_t points = 0;
    for (const auto& f : faces) points += static_cast<std::int32_t>(f.size());
    EXPECT_EQ(GrowObjectArray(kSlot, 1), 0);
    const std::int32_t index = ++*W().project.lastObject;
    const auto n = static_cast<std::int32_t>(faces.size());
    EXPECT_EQ(ReserveNewObjectArrays(kSlot, index, n, n, points, points), 0);
    ObjectRecord& o = O(index);
    for (std::int32_t f = 0; f < n; ++f) {
      const auto k = static_cast<std::int32_t>(faces[f].size());
      // The last... fields hold the index of the last entry in use, so the next free segment is
      // one further and a pre-increment appends a point, face or outline.
      const std::int32_t first = o.lastSegment + 1;
      for (std::int32_t i = 0; i < k; ++i) {
        o.points[++o.lastPoint] = faces[f][i];
        // The modulo closes the ring. For a quad with first = 4, segment 4 gets previous 4 + (0 +
        // 4 - 1) % 4 = 7 and next 5, and segment 7 gets previous 6 and next 4 + 4 % 4 = 4.
        o.segments[first + i] = {o.lastPoint, 0, -1, first + (i + k - 1) % k, first + (i + 1) % k, f};
      }
      // Only this one link is cut; the last segment's next still leads back to the first. An open
      // outline has to be recognised by its first segment's previous being -1.
      if (open) o.segments[first].previous = -1;
      o.lastSegment += k;
      o.faces[++o.lastFace] = {f, 0, 0};
      // Every face has exactly one outline and both get the number f, so face, outline and
      // position in the faces argument agree. Tests rely on this when they name a face by its
      // index.
      o.outlines[++o.lastOutline] = {first, 0, f, f, f};
    }
    return index;
  }

  // An axis-aligned box from lo to hi.
  static std::int32_t Box(ModelPoint lo, ModelPoint hi) {
    // The bits of the corner number choose between lo and hi: bit 0 for x, bit 1 for y, bit 2 for
    // z. Corner 5 (binary 101) is hi.x, lo.y, hi.z.
    auto p = [&](int i) { return ModelPoint{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z}; };
    // The faces come as low z, high z, low y, high y, low x, high x, each running
    // counter-clockwise seen from outside. Tests pick faces by these numbers, so faces[1] is the
    // top; a new order would change what they check.
    const int rings[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<std::vector<ModelPoint>> faces;
    for (const auto& r : rings) faces.push_back({p(r[0]), p(r[1]), p(r[2]), p(r[3])});
    return Polygons(faces);
  }

  // Side quads of a cylinder about the z axis from angle a to b (degrees) in n steps.
  static std::vector<std::vector<ModelPoint>> Mantle(double a, double b, int n, double r = 1, double h = 2) {
    std::vector<std::vector<ModelPoint>> faces;
    for (int i = 0; i < n; ++i) {
      // Both edges of a quad come from the same formula, so neighbouring quads meet without a gap:
      // Mantle(100, 250, 5) gives steps of 30 degrees, 100 to 130 up to 220 to 250. Angles beyond
      // 360 are fine, since only their sine and cosine are used.
      const double t0 = (a + (b - a) * i / n) * kMapTestPi / 180, t1 = (a + (b - a) * (i + 1) / n) * kMapTestPi / 180;
      faces.push_back({{r * std::cos(t0), r * std::sin(t0), 0},
                       {r * std::cos(t1), r * std::sin(t1), 0},
                       {r * std::cos(t1), r * std::sin(t1), h},
                       {r * std::cos(t0), r * std::sin(t0), h}});
    }
    return faces;
  }

  // InitTextureMapping fills every field first, so a test only states what it cares about. The
  // solid size follows u, which is why a mapping made with 10 and 5 starts with a solid size of
  // 10.
  static TextureMapping Mapping(std::int16_t kind, double u, double v, std::int32_t flags = kMappingDefaultFlags) {
    TextureMapping m;
    InitTextureMapping(&m);
    m.kind = kind;
    m.uSize = u;
    m.vSize = v;
    m.solidSize = u;
    m.flags = flags;
    return m;
  }

  // A failed read is reported but does not stop the test; the caller then gets the zeroed mapping
  // and its own checks fail as well.
  static TextureMapping ObjectMapping(std::int32_t object) {
    TextureMapping m{};
    EXPECT_EQ(GetTextureMapping(&O(object), O(object).ring, &m), 0);
    return m;
  }

  // ASSERT_EQ returns from the function it stands in, so this helper has to be void, and a failure
  // here ends the helper but not the test that called it.
  static void SetObjectMapping(std::int32_t object, const TextureMapping& m) {
    ASSERT_EQ(SetTextureMapping(&O(object), &O(object).ring, &m, 0), 0);
  }

  // Looks a parameter up by name in the table the kernel returns for the space. The value is read
  // through a bare pointer and the table's type column is not consulted, so T must match the
  // stored type: float for the scales, a 32-bit integer for alignment and mirror.
  template <class T>
  static T Parameter(LiTextureSpace* space, const char* name) {
    const char* component = nullptr;
    int count = 0;
    const char** names = nullptr;
    int* types = nullptr;
    void** values = nullptr;
    LiGetTextureSpaceParameterTable(space, &component, &count, &names, &types, &values);
    for (int i = 0; i < count; ++i)
      if (std::strcmp(names[i], name) == 0) return *static_cast<const T*>(values[i]);
    ADD_FAILURE() << "no parameter " << name;
    return T{};
  }

  // Copies the entries in use, in table order; one with a negative object number is skipped.
  // Without a scene cache or a table the result is empty, and textureSpacesLast is itself a valid
  // index, hence the <=.
  static std::vector<TextureSpaceEntry> Entries() {
    std::vector<TextureSpaceEntry> out;
    const RenderSceneCache* c = W().renderScene;
    for (std::int32_t i = 0; c && c->textureSpaces && i <= c->textureSpacesLast; ++i)
      if (c->textureSpaces[i].object >= 0) out.push_back(c->textureSpaces[i]);
    return out;
  }
};

// ---------------------------------------------------------------------------------------------
// Maintenance

TEST_F(MappingTest, MappingsFollowTheirObjectsTransformations) {
  struct Case {
    const char* name;
    std::int16_t kind;
    Matrix4 matrix;
    double u, v, solid;           // sizes expected
    double origin[3];             // origin expected (NaN: not checked)
    double rotationZ;             // rotation about z expected
    bool tilesKept;
  };
  Matrix4 move, turn, uniform, stretch, mirror;
  SetIdentityMatrix(&move);
  SetMatrixTranslation(&move, 5, -2, 1);
  SetIdentityMatrix(&turn);
  MakeAxisRotationMatrix(&turn, kMapTestPi / 2, 2);
  SetIdentityMatrix(&uniform);
  SetMatrixScale(&uniform, 2, 2, 2);
  SetIdentityMatrix(&stretch);
  SetMatrixScale(&stretch, 2, 1, 1);
  SetIdentityMatrix(&mirror);
  SetMatrixScale(&mirror, -1, 1, 1);
  const double nan = std::nan("");
  // A flat mapping's sizes are lengths and grow with the object. A cylindrical one's u size is an
  // angle, so doubling the object leaves it at 10 while the height size goes from 5 to 10. The
  // origin (1, 0, 0) is carried as a point: the move gives (6, -2, 1), the mirror (-1, 0, 0).
  const Case cases[] = {
      {"move", kMappingFlat, move, 10, 5, 10, {6, -2, 1}, 0, true},
      // The frame turns with the x axis's image (row 0 of the matrix).
      {"rotation", kMappingFlat, turn, 10, 5, 10, {turn.m[0][0], turn.m[0][1], 0}, std::atan2(turn.m[0][1], turn.m[0][0]),
       true},
      {"uniform flat", kMappingFlat, uniform, 20, 10, 20, {2, 0, 0}, 0, false},
      {"uniform cylindrical", kMappingCylindrical, uniform, 10, 10, 20, {2, 0, 0}, 0, false},
      {"stretch flat", kMappingFlat, stretch, 20, 5, 10, {2, 0, 0}, 0, true},
      {"mirror", kMappingFlat, mirror, 10, 5, 10, {-1, 0, 0}, nan, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t box = Box({-1, -1, -1}, {3, 1, 1});
    TextureMapping m = Mapping(c.kind, 10, 5);
    m.origin[0] = 1;
    // FitTilesToSize stores the tile counts in the mapping gCurrentMapping points to, here the
    // local m. It runs before m is given to the object, so the stored copy carries the counts that
    // are compared further down.
    gCurrentMapping = &m;
    Matrix4 inverse;
    BuildMappingFrame(&m, &inverse, nullptr, true);
    FitTilesToSize(&O(box), &inverse, 3);
    gCurrentMapping = nullptr;
    SetObjectMapping(box, m);
    for (std::int32_t p = 0; p <= O(box).lastPoint; ++p) TransformPoint(&c.matrix, &O(box).points[p]);
    TransformTextureMappings(kSlot, box, &c.matrix, 0);
    const TextureMapping after = ObjectMapping(box);
    EXPECT_NEAR(after.uSize, c.u, 1e-5);
    EXPECT_NEAR(after.vSize, c.v, 1e-5);
    EXPECT_NEAR(after.solidSize, c.solid, 1e-5);
    for (int i = 0; i < 3; ++i) {
      if (!std::isnan(c.origin[i])) {
        EXPECT_NEAR(after.origin[i], c.origin[i], 1e-6) << i;
      }
    }
    // NaN marks a value as not checked, as it does for the origin. It compares unequal even to
    // itself, so only isnan can recognise it.
    if (!std::isnan(c.rotationZ)) {
      EXPECT_NEAR(after.rotation[2], c.rotationZ, 1e-6);
    }
    // The counts stay when size and extent grow alike: stretched, the box goes from 4 to 8 in x
    // while uSize goes from 10 to 20. A false tilesKept merely leaves the counts unchecked; it
    // does not demand that they change.
    if (c.tilesKept) {
      EXPECT_NEAR(after.uTiles, m.uTiles, 1e-6);
      EXPECT_NEAR(after.vTiles, m.vTiles, 1e-6);
    }
  }
}

TEST_F(MappingTest, ConsolidationSharesNamedGroupsAndRenamesObjectGroups) {
  const std::int32_t obj = Box({0, 0, 0}, {1, 1, 1});
  ObjectRecord& o = O(obj);
  // Faces with mappings but no object mapping: the object gets the option mapping.
  InitTextureMapping(&gTextureMapOptions);
  TextureMapping a = Mapping(kMappingFlat, 3, 3);
  std::strcpy(a.name, "Wood");
  ASSERT_EQ(SetTextureMapping(&o, &o.faces[1].ring, &a, 0), 0);
  // Faces 1 and 4 now hold separate mappings with the same name but sizes 3 and 7. After
  // consolidation both must show 3, so the mapping of the lower face wins and the later one is
  // dropped.
  a.uSize = 7;  // stored apart, same name
  ASSERT_EQ(SetTextureMapping(&o, &o.faces[4].ring, &a, 0), 0);
  TextureMapping b = Mapping(kMappingCubic, 2, 2);  // named "Object"
  ASSERT_EQ(SetTextureMapping(&o, &o.faces[2].ring, &b, 0), 0);
  // Confirms the starting point: if the two faces shared a mapping already, the sharing found
  // after the call would prove nothing.
  ASSERT_FALSE(SharesTextureMapping(&o, o.faces[1].ring, o.faces[4].ring));
  ConsolidateTextureMappings(&o);
  // With a null destination the call only tells whether the ring has a mapping; 0 means that it
  // has.
  EXPECT_EQ(GetTextureMapping(&o, o.ring, nullptr), 0);
  EXPECT_TRUE(SharesTextureMapping(&o, o.faces[1].ring, o.faces[4].ring));
  TextureMapping shared;
  ASSERT_EQ(GetTextureMapping(&o, o.faces[4].ring, &shared), 0);
  EXPECT_EQ(shared.uSize, 3);
  ASSERT_EQ(GetTextureMapping(&o, o.faces[2].ring, &b), 0);
  EXPECT_STREQ(b.name, "Texture Group 1");
}

// ---------------------------------------------------------------------------------------------
// Texture spaces

TEST_F(MappingTest, TextureSpacesCarryTheMappingsParameters) {
  struct Case {
    const char* name;
    TextureMapping mapping;
    const char* component;
    const char* parameter;
    float value;
  };
  // The flat scale is the u size, 10, and the aspect ratio is v over u, 5 / 10 = 0.5. Around the
  // axis a u size of 2 pi is one full turn, scale 1. With a u size of zero the ratio cannot be
  // formed and 1 is expected instead.
  const TextureMapping flat = Mapping(kMappingFlat, 10, 5, 0);
  const TextureMapping cylinder = Mapping(kMappingCylindrical, 2 * kMapTestPi, 4, 0);
  const TextureMapping aligned = Mapping(kMappingCubic, 1, 1, kMappingCentreAcross | kMappingFlip);
  const TextureMapping mirrored = Mapping(kMappingCubic, 1, 1, kMappingMirrorAcross | kMappingMirrorUp);
  const Case cases[] = {
      {"flat scale", flat, "arbitrary plane2", "scale", 10},
      {"flat aspect", flat, "arbitrary plane2", "aspect ratio", 0.5f},
      {"cylinder", cylinder, "cylindrical2", "scale around axis", 1},
      {"zero size", Mapping(kMappingFlat, 0, 5, 0), "arbitrary plane2", "aspect ratio", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiTextureSpace* space = BuildTextureSpace(&c.mapping, nullptr);
    ASSERT_NE(space, nullptr);
    EXPECT_STREQ(space->component->name, c.component);
    EXPECT_NEAR(Parameter<float>(space, c.parameter), c.value, 1e-6);
    LiDeleteTextureSpace(space);
  }
  LiTextureSpace* space = BuildTextureSpace(&aligned, nullptr);
  EXPECT_EQ(Parameter<std::int32_t>(space, "alignment"), 9);
  // A change of kind replaces the space with one of the kind's component.
  space = BuildTextureSpace(&mirrored, space);
  EXPECT_EQ(Parameter<std::int32_t>(space, "mirror"), 3);
  // Here the kind really changes, from cubic to flat; the call before kept the kind and altered
  // only the flags. Each call's result replaces the pointer, so one delete at the end is enough.
  space = BuildTextureSpace(&flat, space);
  EXPECT_STREQ(space->component->name, "arbitrary plane2");
  LiDeleteTextureSpace(space);
}

TEST_F(MappingTest, TheWindowKeepsOneSpacePerObjectAndGroup) {
  const std::int32_t obj = Box({0, 0, 0}, {2, 2, 2});
  ObjectRecord& o = O(obj);
  SetObjectMapping(obj, Mapping(kMappingFlat, 1, 1));
  TextureMapping g = Mapping(kMappingCubic, 2, 2);
  std::strcpy(g.name, "Top");
  ASSERT_EQ(SetTextureMapping(&o, &o.faces[1].ring, &g, 0), 0);
  // A null mapping together with another face's ring makes face 3 share face 1's mapping rather
  // than store a copy. The two faces then count as one group, which is why three entries are
  // expected below and not four.
  ASSERT_EQ(SetTextureMapping(&o, &o.faces[3].ring, nullptr, o.faces[1].ring), 0);
  std::strcpy(g.name, "Side");
  ASSERT_EQ(SetTextureMapping(&o, &o.faces[4].ring, &g, 0), 0);
  ASSERT_EQ(BuildRenderTextureSpaces(kSlot), 0);
  std::vector<TextureSpaceEntry> first = Entries();
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].face, -1);
  EXPECT_EQ(first[1].face, 1);
  EXPECT_EQ(first[2].face, 4);
  // Unchanged: the same spaces again.
  ASSERT_EQ(BuildRenderTextureSpaces(kSlot), 0);
  std::vector<TextureSpaceEntry> second = Entries();
  ASSERT_EQ(second.size(), 3u);
  // The pointers are compared, not the contents: building again without a change must reuse the
  // spaces rather than make equal new ones.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(second[i].space, first[i].space) << i;
  // Face 0 joins the "Top" group and becomes its first face: the entry is found by the name.
  ASSERT_EQ(SetTextureMapping(&o, &o.faces[0].ring, nullptr, o.faces[1].ring), 0);
  ASSERT_EQ(BuildRenderTextureSpaces(kSlot), 0);
  second = Entries();
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[1].space, first[1].space);
  LiTextureSpace* found = nullptr;
  FindTextureSpace(kSlot, obj, 0, 0, -1, &o, "Top", &found);
  EXPECT_EQ(found, first[1].space);
  EXPECT_EQ(MappedSpaceForFace(kSlot, obj, 0, -1, &o), first[1].space);
  // Face 2 has no mapping of its own, so it falls back to the space of the object.
  EXPECT_EQ(MappedSpaceForFace(kSlot, obj, 2, -1, &o), first[0].space);
  EXPECT_EQ(MappedSpaceForFace(kSlot, obj, 4, -1, &o), first[2].space);
  // A parametric mapping on a plain object goes before the render.
  SetObjectMapping(obj, Mapping(kMappingParametric, 1, 1));
  ASSERT_EQ(BuildRenderTextureSpaces(kSlot), 0);
  // Nonzero means that the ring has no mapping any more: the build itself has removed it from the
  // object. Face 0 then gets no space either, although it belongs to the "Top" group.
  EXPECT_NE(GetTextureMapping(&o, o.ring, nullptr), 0);
  EXPECT_EQ(MappedSpaceForFace(kSlot, obj, 0, -1, &o), nullptr);
}

TEST_F(MappingTest, ValidityAcceptsEveryDefinedFlag) {
  TextureMapping m = Mapping(kMappingFlat, 1, 1, kMappingFlagLimit);
  EXPECT_EQ(IsValidTextureMapping(&m), 1);
  std::uint8_t packed[128];
  PackTextureMapping(m, packed);
  EXPECT_NE(ValidateTextureMapping(packed), 0);
  // The unary plus turns each lambda into a plain function pointer. Lambdas have a type each, and
  // without a common type the list could not be deduced. Every round spoils one field in a fresh
  // copy of the valid mapping, so a rejection can only come from that field.
  for (auto spoil : {+[](TextureMapping* t) { t->flags = 0x20000; }, +[](TextureMapping* t) { t->kind = 5; },
                     +[](TextureMapping* t) { t->name[0] = 0; }, +[](TextureMapping* t) { t->uTiles = std::nan(""); },
                     +[](TextureMapping* t) { t->origin[2] = 1e65; }}) {
    TextureMapping bad = m;
    spoil(&bad);
    EXPECT_EQ(IsValidTextureMapping(&bad), 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Fitting

TEST_F(MappingTest, AngularRangesHandleTheSeam) {
  struct Case {
    const char* name;
    std::vector<std::vector<ModelPoint>> faces;
    double min, max;  // degrees
  };
  // A single arc gives its own ends, while separate arcs count as the whole circle: 0 to 30 with
  // 200 to 230 gives 0 to 360. For the cap off the axis the near corners (2, -1) and (2, 1)
  // decide, at atan(1/2) = 26.565 degrees on either side.
  const Case cases[] = {
      {"whole mantle", Mantle(0, 360, 24), 0, 360},
      {"across the seam", Mantle(170, 190, 1), 170, 190},
      {"two apart", [] {
         auto f = Mantle(0, 30, 1);
         auto g = Mantle(200, 230, 1);
         f.insert(f.end(), g.begin(), g.end());
         return f;
       }(), 0, 360},
      {"touching arcs", Mantle(100, 250, 5), 100, 250},
      {"a cap around the axis", {{{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}}, 0, 360},
      {"a cap off the axis", {{{2, -1, 0}, {2, 1, 0}, {4, 1, 0}, {4, -1, 0}}}, -26.565051177077990, 26.565051177077990},
      // Enough faces for the bucket sort, listed against the way they run.
      {"many faces across the seam, reversed", [] {
         auto f = Mantle(120, 400, 140);
         std::reverse(f.begin(), f.end());
         return f;
       }(), 120, 400},
      {"many faces with two gaps", [] {
         auto f = Mantle(200, 300, 80);
         auto g = Mantle(0, 100, 80);
         f.insert(f.end(), g.begin(), g.end());
         return f;
       }(), 0, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t obj = Polygons(c.faces);
    const TextureMapping m = Mapping(kMappingCylindrical, 1, 1);
    double lo, hi;
    ObjectMappingRange(&O(obj), &m, 0, &lo, &hi);
    // The width is compared first because the range may come back shifted by whole turns.
    EXPECT_NEAR(hi - lo, (c.max - c.min) * kMapTestPi / 180, 1e-9);
    if (c.max - c.min < 360) {
      // Adding 720 makes the angle positive before fmod, which keeps the sign of its argument. A
      // start of -26.565 becomes 693.435 and then 333.435, the same as -26.565 + 360 on the
      // expected side. A full circle has no start worth comparing.
      double start = std::fmod(lo * 180 / kMapTestPi + 720, 360.0);
      EXPECT_NEAR(start, std::fmod(c.min + 360, 360.0), 1e-6);
    }
  }
  // One face from 170 to -170 degrees spans 170 to 190.
  const std::int32_t obj = Polygons(Mantle(170, 190, 1));
  const TextureMapping m = Mapping(kMappingCylindrical, 1, 1);
  double lo, hi;
  std::int16_t status = 0;
  FaceMappingRange(&O(obj), &m, 0, 0, &lo, &hi, &status);
  EXPECT_NEAR(lo, 170 * kMapTestPi / 180, 1e-9);
  EXPECT_NEAR(hi, 190 * kMapTestPi / 180, 1e-9);
  EXPECT_EQ(status, 0);
}

TEST_F(MappingTest, SizesFitTheTileCounts) {
  Matrix4 identity;
  SetIdentityMatrix(&identity);
  const std::int32_t cylinder = Polygons(Mantle(0, 360, 24, 1, 3));
  TextureMapping m = Mapping(kMappingCylindrical, 1, 1);
  gCurrentMapping = &m;
  // A measurement ends the busy cursor; a short one never turns it.
  static int spins = 0;
  // The hook is a lambda without captures, which can reach spins only because it is static. A
  // static keeps its value between runs of the test, so it is set to zero here.
  spins = 0;
  const SpinHook saved = SetSpinHook([] { ++spins; });
  gBusySpinning = 1;
  FitSizeToTiles(&O(cylinder), &identity, 4, 2, 3);
  SetSpinHook(saved);
  EXPECT_EQ(spins, 1);
  EXPECT_EQ(gBusySpinning, 0);
  // The full turn shared by 4 tiles gives 2 pi / 4, and the height 3 shared by 2 tiles gives 1.5.
  // The call after this goes the other way and must get the counts 4 and 2 back from these sizes.
  EXPECT_NEAR(m.uSize, kMapTestPi / 2, 1e-9);
  EXPECT_NEAR(m.vSize, 1.5, 1e-9);
  FitTilesToSize(&O(cylinder), &identity, 3);
  EXPECT_NEAR(m.uTiles, 4, 1e-9);
  EXPECT_NEAR(m.vTiles, 2, 1e-9);
  // Open outlines count for nothing: the sizes fall back to 1.
  const std::int32_t open = Polygons(Mantle(0, 90, 3), true);
  TextureMapping f = Mapping(kMappingFlat, 5, 5);
  gCurrentMapping = &f;
  FitSizeToTiles(&O(open), &identity, 2, 2, 3);
  EXPECT_EQ(f.uSize, 1.0);
  EXPECT_EQ(f.vSize, 1.0);
  // Parametric: the share of the range one tile covers; a zero count never divides.
  TextureMapping p = Mapping(kMappingParametric, 1, 1);
  gCurrentMapping = &p;
  FitSizeToTiles(&O(open), &identity, 4, 0, 3);
  // One tile of four covers 1 / 4 of the range; the count of 0 for v gives the size 1.
  EXPECT_EQ(p.uSize, 0.25);
  EXPECT_EQ(p.vSize, 1.0);
  // The global still points to the local p and must not outlive it.
  gCurrentMapping = nullptr;
  FreeMappingPoints();
}

}  // namespace
