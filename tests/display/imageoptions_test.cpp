// Image options: the stored record, the window-size rules, and the Image Options
// dialog run headless with a scripted user.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "base/dialogrunner.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "shell/dialogtable.h"
#include "tests/display/display_fixture.h"
#include "tests/ui/dialog_script.h"
#include "ui/dialogkit.h"
#include "ui/popups.h"

namespace displaytest {
namespace {

using dialogtest::ClickItem;
using dialogtest::ItemText;
using dialogtest::Script;

// Checks image options along three routes: conversion to and from the stored bytes, the
// window-size calculations, and dialog 6504 worked by a scripted user. A test usually stores a
// record at kSlot, acts on it, and reads it back with Options to see what was kept. Run plays a
// Script against the dialog: the steps run in the order added, each naming the dialog it acts on,
// and steps left over count as a failure. Alerts open as real dialogs here, so a script must
// answer them with steps of their own.
class ImageOptionsTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    SetAlertScript(false);
    SetDialogAnchorToScreen();
    InitNumericCharacters();
    InitClickTimes();
    SetDefaultUnitFormat(kEnglishUnits);
    gCurrentUnitFormat = &gDefaultUnitFormat;
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    DisplayTest::TearDown();
  }
  static ImageOptions Options() {
    ImageOptions o;
    LoadImageOptions(kSlot, &o);
    return o;
  }
  static void SetFlags(std::int32_t on, std::int32_t off = 0) {
    ImageOptions o = Options();
    o.flags = (o.flags | on) & ~off;
    StoreImageOptions(kSlot, o);
  }
  // Returns what the dialog returned. The idle handler is removed before the results are checked,
  // because the steps hold references to locals of the calling test and must not run once the
  // dialog is gone.
  std::int32_t Run(Script& script) {
    script.Install();
    const std::int32_t result = RunDialog(6504);
    host::headless::SetIdleHandler(nullptr);
    for (const std::string& f : script.failures) ADD_FAILURE() << f;
    EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
    return result;
  }
};

TEST_F(ImageOptionsTest, StoredFieldsOutOfRangeReadAsTheirDefaults) {
  ImageOptions d;
  InitImageOptions(&d);
  EXPECT_EQ(d.flags, 12);
  EXPECT_EQ(d.colorDepth, 32);
  // One damaged field per case: spoil changes a default record and fine judges the record read
  // back.
  struct Case {
    const char* what;
    std::function<void(ImageOptions&)> spoil;
    std::function<bool(const ImageOptions&)> fine;
  };
  // NaN is tried because it compares false with every bound, so a plain "below the minimum" test
  // would let it through. The expected sizes are 640 / 72 = 8.89 and 480 / 72 = 6.67. The good
  // record shows that valid values are not reset as well.
  const Case cases[] = {
      {"width 0", [](ImageOptions& o) { o.width = 0; }, [](const ImageOptions& o) { return o.width == 640; }},
      {"height 20000", [](ImageOptions& o) { o.height = 20000; }, [](const ImageOptions& o) { return o.height == 480; }},
      {"depth 7", [](ImageOptions& o) { o.colorDepth = 7; }, [](const ImageOptions& o) { return o.colorDepth == 32; }},
      {"resolution 0", [](ImageOptions& o) { o.resolution = 0; }, [](const ImageOptions& o) { return o.resolution == 72; }},
      {"units not a number", [](ImageOptions& o) { o.widthUnits = NAN; o.heightUnits = -1; },
       [](const ImageOptions& o) { return o.widthUnits > 8.8 && o.heightUnits > 6.6; }},
      {"a good record", [](ImageOptions& o) { o.width = 800; o.height = 600; o.resolution = 300; },
       [](const ImageOptions& o) { return o.width == 800 && o.height == 600 && o.resolution == 300; }},
  };
  for (const Case& c : cases) {
    ImageOptions o = d;
    c.spoil(o);
    std::uint8_t bytes[kImageOptionsBytes];
    ImageOptionsToBytes(o, bytes);
    ImageOptions read;
    ImageOptionsFromBytes(bytes, &read);
    EXPECT_TRUE(c.fine(read)) << c.what;
  }
}

TEST_F(ImageOptionsTest, WindowsKeepTheImagesProportions) {
  ImageOptions o = Options();
  o.flags |= kImageUseCustomSize;
  o.width = 2048;
  o.height = 2048;
  Rect zoom{};
  // The space is 1015 wide but only 715 high, so the height limits a square image: both sides come
  // down to 700 once the frame extra is taken off.
  ImageZoomRectIn(Rect{0, 20, 1015, 735}, o, &zoom);
  EXPECT_EQ(zoom.right - zoom.left - kImageFrameExtra, 700);
  EXPECT_EQ(zoom.bottom - zoom.top - kImageFrameExtra, 700);
  o.width = 640;
  o.height = 480;
  ImageZoomRectIn(Rect{0, 20, 1015, 735}, o, &zoom);
  EXPECT_EQ(zoom.right - zoom.left - kImageFrameExtra, 640) << "an image that fits takes its own size";
  o.width = 20;
  o.height = 2000;
  // Scaling 2000 down to a height of 700 would leave a width of 7, so the 48 expected here is a
  // lower limit that overrides the proportions.
  ImageZoomRectIn(Rect{0, 20, 1015, 735}, o, &zoom);
  EXPECT_EQ(zoom.right - zoom.left - kImageFrameExtra, 48);

  // Dragging the right edge of a custom 640 x 480 window keeps it at 4 : 3.
  o.width = 640;
  o.height = 480;
  StoreImageOptions(kSlot, o);
  WindowRecord& w = window();
  w.drawingRect = Rect{0, 0, 640, 480};
  // A copy is passed because the call changes w.drawingRect while it still needs the old rectangle
  // to tell which edge moved. Here only the width differs, so the height follows: 800 x 3 / 4 =
  // 600.
  const Rect drawing = w.drawingRect;
  FitWindowToImage(kSlot, w.window, &drawing, 800 + kImageFrameExtra, 480 + kImageFrameExtra, &o);
  EXPECT_EQ(w.drawingRect.right - w.drawingRect.left, 800);
  EXPECT_EQ(w.drawingRect.bottom - w.drawingRect.top, 600);
  // The bottom edge dragged: the width follows the height.
  const Rect now = w.drawingRect;
  // Only the height differs from the 800 x 600 left by the first call, so the width becomes 300 x
  // 4 / 3 = 400.
  FitWindowToImage(kSlot, w.window, &now, 800 + kImageFrameExtra, 300 + kImageFrameExtra, &o);
  EXPECT_EQ(w.drawingRect.right - w.drawingRect.left, 400);
  EXPECT_EQ(w.drawingRect.bottom - w.drawingRect.top, 300);
}

TEST_F(ImageOptionsTest, ProportionalPixelFieldsFollowOrAreRefused) {
  struct Case {
    const char* width;
    std::int16_t storedWidth, storedHeight;
    bool refused;
  };
  // The default record is 640 x 480, so the height is three quarters of the typed width: 750,
  // 15000 and 22500. The last is refused and both stored sizes stay. The two directions have
  // different limits: a width of 20000 is kept here, while a height of 20000 reads back as 480 in
  // the first test.
  for (const Case& c : {Case{"1000", 1000, 750, false}, Case{"20000", 20000, 15000, false},
                        Case{"30000", 640, 480, true}}) {
    SCOPED_TRACE(c.width);
    ImageOptions o;
    InitImageOptions(&o);
    o.flags = kImageUseCustomSize | kImageMaintainProportions | kImageMaximizeWindow;
    StoreImageOptions(kSlot, o);
    Script script;
    std::string shownHeight, message;
    script.Add(6504, [&](win32::HWND d) {
      win32::SetDlgItemTextA(d, 7, c.width);
      // Clicking another item makes the typed width take effect. The result is looked at in a
      // later step, which finds either the alert or the new height.
      ClickItem(d, 10);
    });
    if (c.refused) {
      script.Add(2000, [&](win32::HWND alert) {
        message = ItemText(alert, 2);
        host::headless::PressKey(win32::VK_RETURN);
      });
      // After the alert the dialog is still open, so it has to be cancelled for RunDialog to
      // return.
      script.Add(6504, [&](win32::HWND d) { win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0); });
    } else {
      script.Add(6504, [&](win32::HWND d) {
        shownHeight = ItemText(d, 10);
        ClickItem(d, ok);
      });
    }
    Run(script);
    const ImageOptions after = Options();
    EXPECT_EQ(after.width, c.storedWidth);
    EXPECT_EQ(after.height, c.storedHeight);
    if (c.refused) {
      EXPECT_NE(message.find("Number Of Pixels In Height"), std::string::npos) << message;
    } else {
      EXPECT_EQ(shownHeight, std::to_string(c.storedHeight));
      // Maximized in the screen at the image's proportions.
      const Rect& d = window().drawingRect;
      // At 4 : 3 three times the width equals four times the height; the tolerance of 4 allows the
      // height to be one pixel off through rounding.
      EXPECT_NEAR((d.right - d.left) * 3.0, (d.bottom - d.top) * 4.0, 4.0);
      EXPECT_LE(d.right - d.left, 1024);
    }
  }
}

TEST_F(ImageOptionsTest, SizesAtAResolutionAndItsUnit) {
  ImageOptions o;
  InitImageOptions(&o);
  o.flags = kImageUseCustomSize | kImageMaintainProportions | kImageBySize;
  StoreImageOptions(kSlot, o);
  Script script;
  std::string pixels, resolution;
  script.Add(6504, [](win32::HWND d) {
    win32::SetDlgItemTextA(d, 22, "10");
    ClickItem(d, 25);
  });
  win32::POINT menuAt{};
  script.Add(6504, [&](win32::HWND d) {
    host::headless::SavePng("/tmp/i54_dialog.png");
    pixels = ItemText(d, 7);
    // The unit's pop-up opens on the button and follows it to "Pixels/cm", one item down.
    Rect box{};
    // A failed assertion leaves only this step, not the test. The position is kept in screen
    // coordinates for the next step, which moves on from it.
    ASSERT_TRUE(GetDialogPopupBox(d, 1, &box));
    menuAt = win32::POINT{(box.left + box.right) / 2, box.top + 4};
    win32::ClientToScreen(d, &menuAt);
    host::headless::MoveMouse(menuAt.x, menuAt.y);
    host::headless::PressButton();
  });
  // The button is still down from the step before, so the menu is tracking. Moving 18 pixels down
  // and letting go chooses the next item.
  script.Add(6504, [&](win32::HWND) {
    host::headless::MoveMouse(menuAt.x, menuAt.y + 18);
    host::headless::ReleaseButton();
  });
  script.Add(6504, [&](win32::HWND d) {
    resolution = ItemText(d, 28);
    ClickItem(d, cancel);
  });
  EXPECT_EQ(Run(script), 0);
  EXPECT_EQ(pixels, "720") << "10 inches at 72 pixels per inch";
  EXPECT_EQ(resolution, "28") << "floor(72 x 0.3937 + 0.5) pixels per centimetre";
  // The dialog showed 720 pixels and 28 per centimetre before Cancel, so the old values here prove
  // that nothing was stored on the way.
  const ImageOptions after = Options();
  EXPECT_EQ(after.resolution, 72) << "Cancel restores";
  EXPECT_EQ(after.width, 640);
  EXPECT_EQ(after.flags & kImagePerCentimetre, 0);
}

}  // namespace
}  // namespace displaytest
