// Decals: the tile ranges and alignment a decal gives the kernel, the decal blocks
// an object's faces are grouped into by their sets of decals, and the sizes of
// decals that follow their object's scaling.
#include <cmath>
#include <cstring>
#include <vector>

#include "kernel/shading.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials/styles.h"
#include "render/decalblocks.h"
#include "materials_fixture.h"
#include "model/attributes.h"
#include "model/optblocks.h"
#include "render/scenecache.h"
#include "render/stylestates.h"
#include "render/texturespaces.h"

namespace {

class DecalsTest : public MaterialsTest {
 protected:
  // The cache hangs off W(), which the base fixture's teardown follows, so it has to be emptied
  // first.
  void TearDown() override {
    if (W().renderScene) EmptyRenderSceneCache(W().renderScene);
    MaterialsTest::TearDown();
  }

  // The flags replace whatever InitDecalRecord set instead of adding to it, so a caller must pass
  // every flag it needs, visibility and colour included.
  static DecalRecord Decal(std::uint32_t flags, std::int32_t across, std::int32_t up) {
    DecalRecord d;
    InitDecalRecord(&d);
    d.flags = static_cast<std::int32_t>(flags);
    d.horizontalRepeat = across;
    d.verticalRepeat = up;
    return d;
  }

  // Looks the value up by name in the kernel's parameter table for the decal's placement space. It
  // reads through kd.placement, so call it before FreeKernelDecal. The -1 for a missing parameter
  // equals none of the expected alignments, so absence shows up as a failure.
  static std::int32_t Alignment(const KernelDecal& kd) {
    const char* component = nullptr;
    int count = 0;
    const char** names = nullptr;
    int* types = nullptr;
    void** values = nullptr;
    LiGetTextureSpaceParameterTable(static_cast<LiTextureSpace*>(kd.placement), &component, &count, &names, &types,
                                    &values);
    for (int i = 0; i < count; ++i)
      if (std::strcmp(names[i], "alignment") == 0) return *static_cast<const std::int32_t*>(values[i]);
    return -1;
  }

  // Every record keeps the defaults of InitDecalRecord, and n must fit the fixed array in
  // DecalList. A failed ASSERT here only leaves this helper; the calling test runs on.
  static void GiveDecals(std::int32_t object, int n) {
    DecalList list{};
    list.count = static_cast<std::int16_t>(n);
    for (int i = 0; i < n; ++i) InitDecalRecord(&list.decals[i]);
    ASSERT_EQ(SetObjectDecals(&O(object), &O(object).ring, &list), 0);
  }
};

TEST_F(DecalsTest, KernelDecalsTakeTheirTileRangesAndAlignment) {
  AddStyles(1);
  const std::int32_t obj = NewObject(1);
  constexpr std::uint32_t kPlain = kDecalVisible | kDecalHasColour;
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::int32_t across, up;
    // Lowest and highest tile across, then lowest and highest tile up. Uncentred tiles run from 0
    // to the count across but from minus the count to 0 up, so 2 by 2 gives 0, 2, -2, 0. Centring
    // starts at minus half the count, rounded down: 3 across gives -1 to 2, and 2 gives -1 to 1.
    float range[4];
    std::int32_t alignment;
    std::uint32_t infinite;  // the kernel decal's infinite bits
  };
  // In the flip case the axes change places: the 2 up become -2 to 0 across, and the unlimited 5
  // across becomes an empty 0 to 0 up with the infinite bit moved to the up direction. The sums in
  // the alignment column show the separate bits that are expected together.
  const Case cases[] = {
      {"centred 3", kPlain | kDecalCentreAcross, 3, 1, {-1, 2, -1, 0}, 1 + 0, 0},
      {"centred 2", kPlain | kDecalCentreAcross, 2, 1, {-1, 1, -1, 0}, 0, 0},
      {"plain 2", kPlain, 2, 2, {0, 2, -2, 0}, 4, 0},
      {"centred up 3", kPlain | kDecalCentreUp, 1, 3, {0, 1, -2, 1}, 2 + 4, 0},
      {"flip", kPlain | kDecalFlip | kDecalNoLimitAcross, 5, 2, {-2, 0, 0, 0}, 4 + 8, kDecalNoLimitUp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DecalRecord d = Decal(c.flags, c.across, c.up);
    KernelDecal kd{};
    BuildKernelDecal(kSlot, &O(obj), &d, &kd);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(kd.tileRange[i], c.range[i]) << i;
    EXPECT_EQ(Alignment(kd), c.alignment);
    EXPECT_EQ(kd.flags & (kDecalNoLimitAcross | kDecalNoLimitUp), c.infinite);
    EXPECT_NE(kd.state, nullptr);
    // Freed only after the checks, since Alignment still reads the placement space that belongs to
    // this decal.
    FreeKernelDecal(&kd);
  }
  // A style index the list does not have takes the list's current style.
  DecalRecord stray = Decal(kPlain, 1, 1);
  stray.style = 77;
  KernelDecal kd{};
  BuildKernelDecal(kSlot, &O(obj), &stray, &kd);
  EXPECT_NE(kd.state, nullptr);
  EXPECT_NE(kd.colour.evaluate, nullptr);
  FreeKernelDecal(&kd);
}

TEST_F(DecalsTest, InstanceMembersDecalsTakeTheirStylesThroughTheLevelsMap) {
  const std::vector<std::int16_t> s = AddStyles(3);
  // The current style is the fallback for every lookup that fails, so the cases expecting s[0]
  // depend on this line.
  W().surfaceStyles->currentItem = s[0];
  // The level's colour map: colour 1 to the third style, 2 unmapped, 3 to the second.
  const std::int16_t map[3] = {static_cast<std::int16_t>(s[2] + 1), 0, static_cast<std::int16_t>(s[1] + 1)};
  struct Case {
    const char* name;
    bool mapped;
    std::int16_t style;
    std::int16_t expected;
  };
  const Case cases[] = {
      {"own index", false, s[2], s[2]},
      {"own index outside the list", false, 77, s[0]},
      {"mapped", true, 0, s[2]},
      {"mapped to the second", true, 2, s[1]},
      {"unmapped colour", true, 1, s[0]},
      {"beyond the map", true, 3, s[0]},
      {"negative", true, -1, s[0]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecalRecord d = Decal(kDecalVisible | kDecalHasColour, 1, 1);
    d.style = c.style;
    // The map is shared state outside the decal and the call returns the one it replaces. It must
    // be put back before the local array goes away, or later decals would be resolved through it.
    const DecalStyleMap before = SetDecalStyleMap(c.mapped ? DecalStyleMap{map, 3} : DecalStyleMap{});
    EXPECT_EQ(DecalStyleIndex(kSlot, &d), c.expected);
    SetDecalStyleMap(before);
  }
  EXPECT_EQ(SetDecalStyleMap(DecalStyleMap{}).map, nullptr);  // every case put the map back

  // The kernel decal of a member takes the mapped style's shaders.
  FillStyle(StyleAt(W().surfaceStyles, s[1]), 1, 1);
  FillStyle(StyleAt(W().surfaceStyles, s[2]), 2, 3);
  const std::int32_t obj = NewObject(1);
  // Builds a decal with or without the map and returns only its colour function. The function
  // pointer is copied out before the decal is freed, and the earlier map is back in place before
  // the caller compares anything.
  auto colourOf = [&](std::int16_t style, bool mapped) {
    DecalRecord d = Decal(kDecalVisible | kDecalHasColour, 1, 1);
    d.style = style;
    const DecalStyleMap before = SetDecalStyleMap(mapped ? DecalStyleMap{map, 3} : DecalStyleMap{});
    KernelDecal kd{};
    BuildKernelDecal(kSlot, &O(obj), &d, &kd);
    SetDecalStyleMap(before);
    const auto evaluate = kd.colour.evaluate;
    FreeKernelDecal(&kd);
    return evaluate;
  };
  // The two styles must yield different shader functions, otherwise the comparisons below would
  // pass whichever style the map picked.
  ASSERT_NE(colourOf(s[2], false), colourOf(s[1], false));
  EXPECT_EQ(colourOf(0, true), colourOf(s[2], false));
  EXPECT_EQ(colourOf(2, true), colourOf(s[1], false));
}

TEST_F(DecalsTest, AStyleOnlyADecalNamesIsMarkedUsedInTheRender) {
  const std::vector<std::int16_t> s = AddStyles(3);
  const std::int32_t obj = NewObject(1);
  DecalList list{};
  list.count = 1;
  list.decals[0] = Decal(kDecalVisible | kDecalHasColour, 1, 1);
  // Nothing else in this test names s[2], so its mark can only come from walking the decals. s[1]
  // is the control, named by neither object nor decal here.
  list.decals[0].style = s[2];
  ASSERT_EQ(SetObjectDecals(&O(obj), &O(obj).ring, &list), 0);
  MarkUsedSurfaceStyles(kSlot, W().surfaceStyles);
  EXPECT_TRUE(StyleAt(W().surfaceStyles, s[2])->flags & kStyleUsedInRender);
  EXPECT_FALSE(StyleAt(W().surfaceStyles, s[1])->flags & kStyleUsedInRender);
}

TEST_F(DecalsTest, FacesAreGroupedIntoBlocksByTheirDecals) {
  AddStyles(1);
  const std::int32_t obj = NewObject(4);
  ObjectRecord& o = O(obj);
  TextureMapping m;
  InitTextureMapping(&m);
  ASSERT_EQ(SetTextureMapping(&o, &o.ring, &m, 0), 0);
  GiveDecals(obj, 2);
  // The attribute is a mask of the decals a face leaves out, the reverse of a block's mask. With
  // two decals, leaving out 0x1 gives block mask 0x2, and leaving out 0x3 gives no block at all.
  ASSERT_EQ(SetFaceAttributeLong(&o, 2, 0x1, kTagFaceDecal), 0);  // without decal 0
  ASSERT_EQ(SetFaceAttributeLong(&o, 3, 0x3, kTagFaceDecal), 0);  // without any
  // The blocks are formed during this call, so the mapping, the decals and the face attributes all
  // have to be set before it.
  ASSERT_EQ(BuildRenderTextureSpaces(kSlot), 0);
  const RenderSceneCache* c = W().renderScene;
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->textureSpacesLast, 0);
  const TextureSpaceEntry& e = c->textureSpaces[0];
  // This is the index of the last block, so 1 means two blocks. Each block's count is its number
  // of decals: two for mask 0x3, one for mask 0x2.
  ASSERT_EQ(e.decalLast, 1);
  EXPECT_EQ(e.decalBlocks[0].mask, 0x3);
  EXPECT_EQ(e.decalBlocks[0].count, 2);
  EXPECT_EQ(e.decalBlocks[1].mask, 0x2);
  EXPECT_EQ(e.decalBlocks[1].count, 1);
  EXPECT_EQ(MappedSpaceForFace(kSlot, obj, 0, -1, &o), e.decalBlocks[0].space);
  EXPECT_EQ(MappedSpaceForFace(kSlot, obj, 2, -1, &o), e.decalBlocks[1].space);
  // A face without decals falls back to the entry's plain space.
  EXPECT_EQ(MappedSpaceForFace(kSlot, obj, 3, -1, &o), e.space);

  // An instance using "Instance Color": one block for all decals, whatever its faces.
  SymbolInstanceRecord instance{};
  o.symbol = &instance;
  // A hand-made entry outside the render cache, starting with no blocks. The test therefore has to
  // free both the blocks and the space itself, and FreeDecalBlocks leaves the space to be deleted
  // separately.
  TextureSpaceEntry own{obj, -1, 5, BuildTextureSpace(&m, nullptr), nullptr, 0, -1};
  EXPECT_EQ(AttachDecalsToTextureSpaces(kSlot, &own, 1, &o, obj, 5, nullptr, nullptr), 0);
  // The instance is a local variable, so the object must not keep pointing at it.
  o.symbol = nullptr;
  ASSERT_EQ(own.decalLast, 0);
  EXPECT_EQ(own.decalBlocks[0].mask, -1);
  EXPECT_EQ(own.decalBlocks[0].count, 2);
  FreeDecalBlocks(&own, 1);
  EXPECT_EQ(own.decalBlocks, nullptr);
  LiDeleteTextureSpace(own.space);
}

TEST_F(DecalsTest, DecalsThatScaleWithTheirObjectKeepTheirTiles) {
  const std::int32_t obj = NewObject(2);  // x from 0 to 2, y from 0 to 1
  ObjectRecord& o = O(obj);
  DecalList list{};
  list.count = 2;
  for (DecalRecord& d : list.decals) {
    InitDecalRecord(&d);
    d.flags |= static_cast<std::int32_t>(kDecalScaleWithObject);
    d.uSize = 1, d.vSize = 1;
    d.uTiles = 2, d.vTiles = 1;
  }
  // The second decal differs only in this flag and serves as the control.
  list.decals[1].flags &= ~static_cast<std::int32_t>(kDecalScaleWithObject);
  ASSERT_EQ(SetObjectDecals(&o, &o.ring, &list), 0);
  // The points are stretched before the decals are told, as the tiles are fitted to the object's
  // present size: width 2 becomes 4, tile size 1 becomes 2, and 4 / 2 is still 2 tiles.
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) o.points[p].x *= 2;
  const double stretch[3] = {2, 1, 1};
  ASSERT_EQ(ScaleDecalsWithObject(kSlot, &o, stretch, false, false), 0);
  ASSERT_EQ(GetObjectDecals(&o, o.ring, &list), 0);
  EXPECT_DOUBLE_EQ(list.decals[0].uSize, 2);
  EXPECT_DOUBLE_EQ(list.decals[0].vSize, 1);
  EXPECT_DOUBLE_EQ(list.decals[0].uTiles, 2);
  EXPECT_DOUBLE_EQ(list.decals[1].uSize, 1);  // does not follow the scale
  // Uniform: a factor below 1e-6, or negative, changes nothing.
  for (double f : {1e-7, -3.0}) {
    const double scale[3] = {f, f, f};
    ASSERT_EQ(ScaleDecalsWithObject(kSlot, &o, scale, true, true), 0);
    ASSERT_EQ(GetObjectDecals(&o, o.ring, &list), 0);
    EXPECT_DOUBLE_EQ(list.decals[0].uSize, 2);
  }
  const double twice[3] = {2, 2, 2};
  ASSERT_EQ(ScaleDecalsWithObject(kSlot, &o, twice, false, true), 0);
  ASSERT_EQ(GetObjectDecals(&o, o.ring, &list), 0);
  EXPECT_DOUBLE_EQ(list.decals[0].uSize, 4);
  // A size too small to divide by leaves the tiles as they were.
  DecalRecord tiny = list.decals[0];
  // The box is 4 wide, so fitting would divide 4 by 0. The 2 expected below was copied from the
  // list after the uniform doubling, so it also relies on that scaling leaving the tile count
  // alone.
  tiny.uSize = 0;
  const double box[6] = {0, 0, 0, 4, 1, 0};
  Matrix4 identity{};
  for (int i = 0; i < 4; ++i) identity.m[i][i] = 1;
  FitDecalTilesToObject(&tiny, box, &identity);
  EXPECT_DOUBLE_EQ(tiny.uTiles, 2);
}

}  // namespace
