// When Pasting Between Projects (System Colors): each choice made in the dialog, then a
// box of a colour that a new project lacks pasted into one. Whatever the choice, the
// box's style comes along and the new project's palette takes its colour.
#include <cstdint>

#include "materials/stylecolors.h"
#include "model/attributes.h"
#include "model/clipboard.h"
#include "model/colors.h"
#include "model/objectattributes.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "shell/menucommands.h"
#include "tests/options/query_fixture.h"
#include "ui/dialogkit.h"

namespace querytest {
namespace {

class PasteColors : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    saved_ = gPasteColorChoice;
  }
  void TearDown() override {
    gPasteColorChoice = saved_;
    QueryTest::TearDown();
  }
  // The choice made in System Colors' pop-up: pressed on its box (the pop-up opens with
  // the chosen item there, items 11 pixels apart), dragged below it and back up to the
  // item, and let go there.
  void Choose(std::int16_t choice) {
    win32::POINT at{};
    const int rows = choice - gPasteColorChoice;
    Run(3021, {Do(3021,
                  [&](win32::HWND d) {
                    Rect box{};
                    ASSERT_TRUE(GetDialogPopupBox(d, 1, &box));
                    at = win32::POINT{box.left + 6, (box.top + box.bottom) / 2};
                    win32::ClientToScreen(d, &at);
                    host::headless::MoveMouse(at.x, at.y);
                    host::headless::PressButton();
                  }),
               Do(3021, [&](win32::HWND) { host::headless::MoveMouse(at.x, at.y + 40); }),
               Do(3021,
                  [&](win32::HWND) {
                    host::headless::MoveMouse(at.x, at.y + 11 * rows);
                    host::headless::ReleaseButton();
                  }),
               Ok(3021)});
  }
  std::int16_t saved_ = 2;
};

TEST_F(PasteColors, EachChoiceFromTheDialogPastesTheBoxInItsColour) {
  // A box in a colour of its own, which a new project's palette lacks.
  const std::int32_t box = Box(10);
  WindowRecord& a = window();
  const std::int16_t colour = FindOrAddColor(2, 0x1200, 0xA500, 0x3400, 1);
  ASSERT_GT(colour, 0);
  SetObjectAttributeShort(&O(box), colour, kTagColor);
  const RGBColor wanted = a.colorTable->colors[colour - 1];
  DoEditMenu(16);  // Select All UnGhosted
  DoEditMenu(8);   // Copy
  for (const std::int16_t choice : {std::int16_t{0}, std::int16_t{1}, std::int16_t{2}}) {
    SCOPED_TRACE(choice);
    Choose(choice);
    ASSERT_EQ(gPasteColorChoice, choice);
    DoFileMenu(1);  // New [Model]
    const std::int16_t slot = gCurrentWindow;
    ASSERT_NE(slot, 2);
    WindowRecord& b = gWindowRecords[slot];
    const std::int16_t styles = b.surfaceStyles->lastIndex;
    DoEditMenu(9);  // Paste
    ASSERT_EQ(*b.project.lastObject, 0);
    EXPECT_EQ(b.surfaceStyles->lastIndex, styles + 1) << "the box's style came along";
    const std::int16_t pasted = GetObjectAttributeShort(&b.project.objects[0], kTagColor);
    ASSERT_GT(pasted, 0);
    EXPECT_LE(pasted, b.colorTable->colorCount) << "a colour of the palette";
    const RGBColor got = b.colorTable->colors[pasted - 1];
    // As the style gives it back: within a step of the components' high bytes.
    EXPECT_NEAR(got.red >> 8, wanted.red >> 8, 2);
    EXPECT_NEAR(got.green >> 8, wanted.green >> 8, 2);
    EXPECT_NEAR(got.blue >> 8, wanted.blue >> 8, 2);
    *b.modified = 0;
    DoFileMenu(6);  // Close
    ASSERT_EQ(gCurrentWindow, 2);
  }
}

}  // namespace
}  // namespace querytest
