// The Texture Map and Decal tools clicked in a model window: a cube mapped by the
// tool's option mapping and the mapping undone, a mapped object left as it is,
// the parametric fallback and the Decal tool's check of its picks.
#include <cstring>

#include "base/dialogrunner.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "tools/materials/texturemaptool.h"
#include "tools_fixture.h"

namespace {

class TextureTools : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    InitTextureMapping(&gTextureMapOptions);
    // The store road; the "Edit" road has a test of its own.
    gTextureMapToolFlags = 0;
    SetDialogScript(true);
    RecordedDialogs().clear();
  }
  void TearDown() override {
    SetDialogScript(false);
    InitTextureMapping(&gTextureMapOptions);
    gTextureMapToolFlags = kTextureToolEdit;
    ToolsTest::TearDown();
  }
  std::int16_t Undo1() { return UndoLastStep(kSlot, window().journal, window().journalEnd, window().journalNewest, 1); }
  static bool Mapped(std::int32_t o, TextureMapping* m = nullptr) {
    return GetTextureMapping(&object(o), object(o).ring, m) == 0;
  }
};

TEST_F(TextureTools, TheTextureMapToolMapsTheClickedCubeAndUndoTakesItAway) {
  const std::int32_t box = BuildBox(10);
  const Point at = SegmentPixel(box, 4);  // objects are picked by their edges
  const std::int32_t before = *window().journalNewest;
  DoTextureMapTool(kSlot, at.h, at.v, 0);
  TextureMapping m{};
  ASSERT_TRUE(Mapped(box, &m));
  EXPECT_EQ(m.kind, kMappingCubic);
  EXPECT_STREQ(m.name, "Object");
  for (double c : m.origin) EXPECT_NEAR(c, 5, 1e-9);
  EXPECT_EQ(picks()->last, -1);
  EXPECT_TRUE(Errors().empty());
  EXPECT_NE(*window().journalNewest, before);
  ASSERT_EQ(Undo1(), 1);
  EXPECT_FALSE(Mapped(box));

  // Mapped already, "Adjust To New Parameters" off: nothing changes, a step is recorded.
  TextureMapping own = m;
  own.kind = kMappingFlat;
  own.uSize = 3;
  ASSERT_EQ(SetTextureMapping(&object(box), &object(box).ring, &own, 0), 0);
  const std::int32_t second = *window().journalNewest;
  DoTextureMapTool(kSlot, at.h, at.v, 0);
  ASSERT_TRUE(Mapped(box, &m));
  EXPECT_EQ(m.kind, kMappingFlat);
  EXPECT_EQ(m.uSize, 3);
  EXPECT_NE(*window().journalNewest, second);
}

TEST_F(TextureTools, WithEditTheToolOpensTextureMapControlsAndItsCancelLeavesNoStep) {
  const std::int32_t box = BuildBox(10);
  gTextureMapToolFlags = kTextureToolEdit;
  Prepick(kPickObject, box, -1);
  const std::int32_t before = *window().journalNewest;
  DoTextureMapTool(kSlot, 0, 0, 0);
  EXPECT_EQ(RecordedDialogs(), std::vector<std::int16_t>{8008});
  EXPECT_FALSE(Mapped(box));
  EXPECT_EQ(*window().journalNewest, before);
}

TEST_F(TextureTools, ParametricOptionsMapAPlainObjectCubic) {
  const std::int32_t box = BuildBox(10);
  gTextureMapOptions.kind = kMappingParametric;
  gTextureMapToolFlags = kTextureToolAdjust;
  Prepick(kPickObject, box, -1);
  DoTextureMapTool(kSlot, 0, 0, 0);
  EXPECT_EQ(Errors(), std::vector<int>{8099011});
  TextureMapping m{};
  ASSERT_TRUE(Mapped(box, &m));
  EXPECT_EQ(m.kind, kMappingCubic);
  EXPECT_EQ(m.uSize, 12);
  EXPECT_EQ(picks()->last, 0);  // a selection made beforehand stays
}

TEST_F(TextureTools, TheDecalToolRefusesAFaceSelection) {
  const std::int32_t box = BuildBox(10);
  Prepick(kPickFace, box, 0);
  DoDecalTool(kSlot, 0, 0, 0);
  EXPECT_EQ(Errors(), std::vector<int>{8099013});
  EXPECT_TRUE(RecordedDialogs().empty());
  ClearPickList(kSlot, picks(), 0);
  // An object: the Decals dialog opens on it; its Cancel leaves no step.
  Prepick(kPickObject, box, -1);
  const std::int32_t before = *window().journalNewest;
  DoDecalTool(kSlot, 0, 0, 0);
  EXPECT_EQ(RecordedDialogs(), std::vector<std::int16_t>{8071});
  EXPECT_EQ(gTextureMapObject, box);
  EXPECT_EQ(*window().journalNewest, before);
}

}  // namespace
