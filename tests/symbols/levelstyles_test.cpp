// The colours of a symbol level mapped onto the library's surface styles.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "materials/stylecolors.h"
#include "materials/styles.h"
#include "model/colors.h"
#include "symbols/library/levelstyles.h"
#include "symbols/library/symboldata.h"
#include "tests/model/project_fixture.h"

namespace {

class LevelStylesTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    ASSERT_EQ(CreateSurfaceStyleList(&library_), 0);
    ASSERT_EQ(CreateSurfaceStyleList(&scratch_), 0);
    palette_ = std::make_unique<WindowColorTable>();
    palette_->colorMode = kExtendedColorMode;
    map_.assign(3, 99);
    level_.colorCount = 3;
    level_.styleMap = map_.data();
  }
  void TearDown() override {
    DisposeSurfaceStyleList(&library_);
    DisposeSurfaceStyleList(&scratch_);
    ProjectTest::TearDown();
  }
  void SetLevelColours(const std::vector<RGBColor>& colours) {
    palette_->colorCount = static_cast<std::int16_t>(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) palette_->colors[i] = colours[i];
  }
  std::int16_t AddColourStyle(NamedList* list, const RGBColor& rgb) {
    const std::int16_t i = AddSurfaceStyle(nullptr, list);
    if (i >= 0) InitStyleFromColor(&rgb, StyleAt(list, i));
    return i;
  }

  NamedList* library_ = nullptr;
  NamedList* scratch_ = nullptr;
  std::unique_ptr<WindowColorTable> palette_;
  std::vector<std::int16_t> map_;
  SymbolLevel level_{};
};

const RGBColor kLevelRed{0xFFFF, 0, 0}, kLevelBlue{0, 0, 0xFFFF};

// Without styles of its own the level's colours become styles: equal colours share
// one library style, a colour the library already has reuses it, and mapping again
// adds nothing.
TEST_F(LevelStylesTest, ColoursShareEqualStylesAndAreAddedOnce) {
  const std::int16_t blue = AddColourStyle(library_, kLevelBlue);
  ASSERT_GE(blue, 0);
  SetLevelColours({kLevelRed, kLevelBlue, kLevelRed});
  ASSERT_EQ(MapLevelStyles(library_, scratch_, palette_.get(), &level_), 0);
  EXPECT_EQ(CountNamedItems(library_), 2);
  EXPECT_EQ(map_[1], blue);
  EXPECT_EQ(map_[0], map_[2]);
  EXPECT_GE(map_[0], 0);
  EXPECT_NE(map_[0], blue);
  const std::vector<std::int16_t> first = map_;
  ASSERT_EQ(MapLevelStyles(library_, scratch_, palette_.get(), &level_), 0);
  EXPECT_EQ(CountNamedItems(library_), 2);
  EXPECT_EQ(map_, first);
}

// The scratch window's own styles take precedence over its palette; colours beyond
// its styles stay unmapped.
TEST_F(LevelStylesTest, ScratchStylesAreMappedByIndex) {
  SetLevelColours({kLevelRed, kLevelRed, kLevelRed});
  ASSERT_GE(AddColourStyle(scratch_, kLevelBlue), 0);
  ASSERT_GE(AddColourStyle(scratch_, kLevelBlue), 0);
  ASSERT_EQ(MapLevelStyles(library_, scratch_, palette_.get(), &level_), 0);
  EXPECT_EQ(CountNamedItems(library_), 1);
  EXPECT_GE(map_[0], 0);
  EXPECT_EQ(map_[1], map_[0]);
  EXPECT_EQ(map_[2], -1);
  EXPECT_TRUE(SurfaceStylesEqual(StyleAt(library_, map_[0]), StyleAt(scratch_, 0)));
}

}  // namespace
