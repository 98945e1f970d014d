// The previews of the style and shader dialogs follow what the user types or drags: a
// texture size typed in Surface Style Parameters and left with Tab, and the Sky
// background's Detail slider dragged and its field typed, each show a new preview.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dialog_user.h"
#include "materials/styles.h"
#include "materials_fixture.h"
#include "model/shaderlayer.h"
#include "platform/host/headless.h"
#include "platform/win32/user.h"
#include "render/kernelstart.h"
#include "render/rendersettings.h"
#include "tests/ui/dialog_script.h"
#include "tools/materials/optionsdialogs.h"
#include "tools/materials/shaderdialogs.h"
#include "ui/dialogkit.h"

namespace {

// What the user sees of an item: its pixels on the screen.
std::vector<std::uint32_t> ItemPixels(win32::HWND d, int item) {
  const win32::RECT r = dialogtest::ItemScreenRect(d, item);
  std::vector<std::uint32_t> out;
  for (int y = r.top + 2; y < r.bottom - 2; y += 2)
    for (int x = r.left + 2; x < r.right - 2; x += 2) out.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
  return out;
}

std::size_t Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::size_t n = a.size() == b.size() ? 0 : a.size() + b.size();
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

class PreviewsFollow : public StyleDialogTest {
 protected:
  void SetUp() override {
    StyleDialogTest::SetUp();
    style_ = StartStyleDialogs(1)[0];
  }
  SurfaceStyle* Style() { return reinterpret_cast<SurfaceStyle*>(NamedItemAt(W().surfaceStyles, style_)); }
  static void SetLayer(ShaderLayer* layer, std::int16_t type, std::int16_t kind) {
    std::int16_t version = 0;
    GetShaderParameterVersion(type, kind, &version);
    ASSERT_EQ(InitShaderLayer(layer, type, kind, version), 0);
  }
  std::int16_t style_ = -1;
};

TEST_F(PreviewsFollow, ATextureSizeTypedAndLeftRendersTheStylePreviewAgain) {
  SurfaceStyle* s = Style();
  SetLayer(&s->colour, kShaderColour, 12);  // "Checker": its squares are the texture size
  s->textureSizeS = s->textureSizeT = 12;
  s->flags |= kStyleSizesLinked;
  constexpr int kPreview = 10, kSizeS = 7;
  std::vector<std::uint32_t> before, after;
  MaterialDialogUser user;
  user.Add(8010, [&](win32::HWND d) {
    before = ItemPixels(d, kPreview);
    dialogtest::ClickItem(d, kSizeS);
    dialogtest::TypeOverField("3\"");
    host::headless::PressKey(win32::VK_TAB);
  });
  user.Add(8010, [&](win32::HWND d) {
    EXPECT_DOUBLE_EQ(s->textureSizeS, 3);
    EXPECT_DOUBLE_EQ(s->textureSizeT, 3) << "linked";
    after = ItemPixels(d, kPreview);
    dialogtest::ClickItem(d, cancel);
  });
  EXPECT_EQ(RunDialogWithUser(user, 8010), 2);
  ASSERT_FALSE(before.empty());
  EXPECT_GT(Differing(before, after), before.size() / 20) << "the preview shows the smaller checks";
}

// Sizes are shown relative to the style's largest one as it stands: both linked sizes
// doubled past every other size show the checks as they were, as the style's swatch
// would show them.
TEST_F(PreviewsFollow, ASizeTypedToTheLargestShowsTheChecksRelativeToIt) {
  SurfaceStyle* s = Style();
  SetLayer(&s->colour, kShaderColour, 12);  // "Checker"
  s->textureSizeS = s->textureSizeT = 12;
  s->solidTextureSize = 6;
  s->flags |= kStyleSizesLinked;
  constexpr int kPreview = 10, kSizeS = 7;
  std::vector<std::uint32_t> before, after;
  MaterialDialogUser user;
  user.Add(8010, [&](win32::HWND d) {
    before = ItemPixels(d, kPreview);
    dialogtest::ClickItem(d, kSizeS);
    dialogtest::TypeOverField("24\"");
    host::headless::PressKey(win32::VK_TAB);
  });
  user.Add(8010, [&](win32::HWND d) {
    EXPECT_DOUBLE_EQ(s->textureSizeT, 24) << "linked";
    after = ItemPixels(d, kPreview);
    dialogtest::ClickItem(d, cancel);
  });
  EXPECT_EQ(RunDialogWithUser(user, 8010), 2);
  ASSERT_FALSE(before.empty());
  EXPECT_LE(Differing(before, after), before.size() / 50) << "the same checks";
}

// A pattern's own scale changed in the colour layer's Options... shows in the style's
// preview, alone or beside another patterned layer.
TEST_F(PreviewsFollow, APatternScaleChangedInOptionsRendersTheStylePreviewAgain) {
  constexpr int kPreview = 10, kColourOptions = 16, kScale = 6;
  for (const bool bumps : {false, true}) {
    SCOPED_TRACE(bumps ? "with brick bumps" : "alone");
    SurfaceStyle* s = Style();
    SetLayer(&s->colour, kShaderColour, 5);  // "Brick, Simple"
    if (bumps) {
      std::int16_t brickBumps = -1;
      for (std::int16_t e = 0; e < gShaderEntryCount; ++e)
        if (gShaderTable[e].dialogId == 8054 && gShaderTable[e].layers[0].component == kShaderDisplacement)
          brickBumps = gShaderTable[e].layers[0].kind;
      ASSERT_GE(brickBumps, 0);
      SetLayer(&s->displacement, kShaderDisplacement, brickBumps);
    }
    s->flags = (s->flags & ~0xFFu) | 2;  // on the cube, whose faces show the courses
    std::vector<std::uint32_t> before, after;
    std::string scale;
    MaterialDialogUser user;
    // The first idle may come before the preview's first render: look again after it.
    user.Add(8010, [](win32::HWND d) { win32::InvalidateRect(d, nullptr, win32::TRUE); });
    user.Add(8010, [&](win32::HWND d) {
      before = ItemPixels(d, kPreview);
      dialogtest::ClickItem(d, kColourOptions);
    });
    user.Add(8036, [&](win32::HWND d) {
      scale = dialogtest::ItemText(d, kScale);
      dialogtest::ClickItem(d, kScale);
      dialogtest::TypeOverField("25");
      dialogtest::ClickItem(d, ok);
    });
    user.Add(8010, [&](win32::HWND d) {
      after = ItemPixels(d, kPreview);
      dialogtest::ClickItem(d, cancel);
    });
    EXPECT_EQ(RunDialogWithUser(user, 8010), 2);
    EXPECT_EQ(scale, "100");
    ASSERT_FALSE(before.empty());
    EXPECT_GT(Differing(before, after), before.size() / 20) << "the preview shows the bricks at a quarter";
  }
}

TEST_F(PreviewsFollow, TheSkyDetailSliderAndFieldRenderTheBackgroundPreviewAgain) {
  EnvironmentSettings* env = WindowEnvironment(kSlot);
  ASSERT_NE(env, nullptr);
  std::int16_t sky = -1;
  for (std::int16_t e = 0; e < gShaderEntryCount; ++e)
    if (gShaderTable[e].dialogId == 8043 && gShaderTable[e].layers[0].component == kShaderBackground)
      sky = gShaderTable[e].layers[0].kind;
  ASSERT_GE(sky, 0);
  SetLayer(&env->background, kShaderBackground, sky);
  constexpr int kDetail = 9, kDetailSlider = 10, kPreview = 11;
  std::vector<std::uint32_t> opened, dragged, typed;
  std::string field;
  MaterialDialogUser user;
  user.Add(8043, [&](win32::HWND d) {
    opened = ItemPixels(d, kPreview);
    field = dialogtest::ItemText(d, kDetail);
    // The slider pressed a quarter along, dragged to nine tenths and let go there.
    const win32::RECT r = dialogtest::ItemScreenRect(d, kDetailSlider);
    const int y = (r.top + r.bottom) / 2, w = r.right - r.left;
    host::headless::MoveMouse(r.left + w / 4, y);
    host::headless::PressButton();
  });
  // Each move and the release come while the drag waits for input.
  user.Add(8043, [&](win32::HWND d) {
    const win32::RECT r = dialogtest::ItemScreenRect(d, kDetailSlider);
    host::headless::MoveMouse(r.left + (r.right - r.left) * 9 / 10, (r.top + r.bottom) / 2);
  });
  user.Add(8043, [](win32::HWND) { host::headless::ReleaseButton(); });
  user.Add(8043, [&](win32::HWND d) {
    EXPECT_NE(dialogtest::ItemText(d, kDetail), field) << "the field follows the slider";
    dragged = ItemPixels(d, kPreview);
    dialogtest::ClickItem(d, kDetail);
    dialogtest::TypeOverField("70");
    host::headless::PressKey(win32::VK_TAB);
  });
  user.Add(8043, [&](win32::HWND d) {
    typed = ItemPixels(d, kPreview);
    dialogtest::ClickItem(d, cancel);
  });
  host::headless::SetIdleHandler([&user] { return user.Idle(); });
  RunShaderLayerDialog(kSlot, nullptr, 5);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : user.failures) ADD_FAILURE() << f;
  EXPECT_EQ(user.next, user.steps.size());
  ASSERT_FALSE(opened.empty());
  EXPECT_GT(Differing(opened, dragged), 0u) << "the slider's drag";
  EXPECT_GT(Differing(dragged, typed), 0u) << "the typed detail";
}

}  // namespace
