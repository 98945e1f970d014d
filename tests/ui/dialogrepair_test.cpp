// What lies behind a dialog is drawn again while the dialog runs: a menu opened over the
// drawn model and closed, then a dialog, leaves the model on the screen where the menu was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/paletterecords.h"
#include "shell/menubar.h"
#include "ui/palettewindows.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/frame_road.h"
#include "tests/ui/road_fixture.h"

namespace {

constexpr int kScreenWidth = 1024, kScreenHeight = 768;

std::vector<std::uint32_t> Screen() {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      pixels[static_cast<std::size_t>(y) * kScreenWidth + x] = host::headless::Pixel(x, y) & 0xFFFFFF;
  return pixels;
}

class DialogRepair : public roadtest::RoadWindowTest {
 protected:
  // The pixels of the rectangles that differ now from `before`, outside `except`; only those
  // `within` marks when given.
  static int Changed(const std::vector<std::uint32_t>& before, const std::vector<win32::RECT>& covered,
                     const win32::RECT& except, int* compared, const std::vector<bool>* within = nullptr) {
    const std::vector<std::uint32_t> now = Screen();
    int differ = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const win32::POINT p{x, y};
        bool under = false;
        for (const win32::RECT& r : covered) under = under || win32::PtInRect(&r, p);
        if (!under || win32::PtInRect(&except, p)) continue;
        const std::size_t i = static_cast<std::size_t>(y) * kScreenWidth + x;
        if (within && !(*within)[i]) continue;
        ++*compared;
        differ += now[i] != before[i];
      }
    return differ;
  }
};

// A dialog chosen from a menu of the bar: the menu lies over the drawn rectangle and the
// grid until the choice closes it; while the dialog runs, every pixel the menu covered and
// the dialog does not is what it was before the menu opened. A nested dialog closed again
// leaves its parent's surroundings as they were too.
TEST_F(DialogRepair, TheAreaUnderAClosedMenuOrDialogIsDrawnAgainWhileTheDialogRuns) {
  ASSERT_GE(DrawRectangle(), 0);
  Pump();
  const std::vector<std::uint32_t> before = Screen();
  struct Case {
    std::int16_t menu, item;
    std::int32_t dialog;
    int nestedButton;           // an item of the dialog that opens another, 0 for none
    std::int32_t nested;
  };
  const Case cases[] = {
      {kOptionsMenu, 2, 5022, 16, 5023},  // Working Units..., and its Numeric Options...
      {kOptionsMenu, 11, 2937, 0, 0},     // Layers...
  };
  for (const Case& c : cases) {
    std::vector<win32::RECT> covered;
    int differ = -1, compared = 0;
    dialogtest::Script script;
    script.Add(dialogtest::kAnyWait, [&](win32::HWND) {
      win32::RECT r{};
      win32::GetWindowRect(dialogtest::ShownMenuWindow(), &r);
      covered.push_back(r);
      dialogtest::ClickMenuItem(GetMenuHandle(c.menu), c.item);
    });
    if (c.nestedButton) {
      script.Add(c.dialog, [&](win32::HWND d) { dialogtest::ClickItem(d, c.nestedButton); });
      script.Add(c.nested, [&](win32::HWND d) {
        win32::RECT r{};
        win32::GetWindowRect(d, &r);
        covered.push_back(r);
        dialogtest::ClickItem(d, cancel);
      });
    }
    script.Add(c.dialog, [&](win32::HWND d) {
      win32::RECT dialog{};
      win32::GetWindowRect(d, &dialog);
      differ = Changed(before, covered, dialog, &compared);
      dialogtest::ClickItem(d, cancel);
    });
    ASSERT_TRUE(dialogtest::ClickMenuTitle(c.menu));
    RunScript(script, [] {});
    EXPECT_GT(compared, 5000) << c.dialog;
    EXPECT_EQ(differ, 0) << "dialog " << c.dialog << ": pixels left as the menu or dialog left them, of " << compared;
    Pump();
  }
}

// File > View Image File...: while the viewer runs, what the File menu and the Open dialog
// covered is drawn again, and so is what its zoom box uncovers when the viewer shrinks back.
TEST_F(DialogRepair, TheImageViewerLeavesNothingBlankBehindIt) {
  ASSERT_GE(DrawRectangle(), 0);
  Pump();
  const std::vector<std::uint32_t> before = Screen();
  // The pixels the model window's drawing area shows, not the palettes over it.
  std::vector<bool> window(before.size());
  const win32::POINT a = apptest::ScreenPoint(W().window, Point{W().drawingRect.left, W().drawingRect.top});
  const win32::POINT b = apptest::ScreenPoint(W().window, Point{W().drawingRect.right, W().drawingRect.bottom});
  std::vector<win32::RECT> palettes;
  for (std::int16_t i = 0; i < kFloatingPaletteCount; ++i)
    if (const FloatingPalette* f = FloatingPaletteAt(i); f && f->window && win32::IsWindowVisible(f->window)) {
      win32::RECT r{};
      win32::GetWindowRect(f->window, &r);
      palettes.push_back(r);
    }
  for (int y = std::max<int>(a.y, 0); y < std::min<int>(b.y, kScreenHeight); ++y)
    for (int x = std::max<int>(a.x, 0); x < std::min<int>(b.x, kScreenWidth); ++x) {
      bool under = false;
      for (const win32::RECT& r : palettes) under = under || win32::PtInRect(&r, win32::POINT{x, y});
      window[static_cast<std::size_t>(y) * kScreenWidth + x] = !under;
    }
  apptest::TempFolder folder;
  const std::string image = folder.path() + "/Plan.bmp";
  dialogtest::WriteBmp(image);
  std::vector<win32::RECT> covered;
  int opened = 0, zoomed = 0, compared = 0;
  std::vector<int> differ;
  auto zoomBox = [](win32::HWND d) {
    win32::POINT p{};
    EXPECT_TRUE(dialogtest::CaptionPart(d, win32::HTMAXBUTTON, &p));
    dialogtest::ClickAt(p);
  };
  dialogtest::Script script;
  script.Add(dialogtest::kAnyWait, [&](win32::HWND) {
    win32::RECT r{};
    win32::GetWindowRect(dialogtest::ShownMenuWindow(), &r);
    covered.push_back(r);
    dialogtest::ClickMenuItem(GetMenuHandle(kFileMenu), 12);
  });
  script.Add(kOpenDialogId, [&](win32::HWND d) {
    win32::RECT r{};
    win32::GetWindowRect(d, &r);
    covered.push_back(r);
    dialogtest::ClickItem(d, win32::edt1);
  });
  script.Add(kOpenDialogId, [&](win32::HWND) {
    dialogtest::TypeOverField(win32::WindowsPath(image));
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Add(6501, [&](win32::HWND d) {
    win32::RECT viewer{};
    win32::GetWindowRect(d, &viewer);
    differ.push_back(Changed(before, covered, viewer, &compared));
    opened = compared;
    zoomBox(d);
  });
  script.Add(6501, [&](win32::HWND d) {
    win32::RECT r{};
    win32::GetWindowRect(d, &r);
    covered = {r};
    zoomBox(d);
  });
  script.Add(6501, [&](win32::HWND d) {
    win32::RECT viewer{};
    win32::GetWindowRect(d, &viewer);
    compared = 0;
    // The palettes over the window are drawn again as well, their scroll arrows inactive
    // while the viewer runs: the window's own pixels are compared.
    differ.push_back(Changed(before, covered, viewer, &compared, &window));
    zoomed = compared;
    host::headless::PressKey(win32::VK_ESCAPE);
  });
  ASSERT_TRUE(dialogtest::ClickMenuTitle(kFileMenu));
  RunScript(script, [] {});
  EXPECT_GT(opened, 20000);
  EXPECT_GT(zoomed, 20000) << "the zoomed viewer was larger";
  EXPECT_EQ(differ, (std::vector<int>{0, 0})) << "pixels left blank behind the viewer, on opening and after its zoom";
}

// A rendered picture behind Options > Symbols > Symbol Placement...: while the dialog runs,
// what the Options menu and its submenu covered shows the picture again, in every mode that
// keeps one, and so for Layers... chosen straight from the menu.
TEST_F(DialogRepair, ARenderedPictureIsDrawnAgainBehindADialogFromAMenu) {
  ASSERT_GE(DrawRectangle(), 0);
  Pump();
  struct Mode {
    int item;  // of the Display menu
    std::uint8_t mode;
  };
  const Mode modes[] = {{9, kDisplaySurfaceRender}, {8, kDisplayHiddenLine}, {10, kDisplayShadedRender},
                        {11, kDisplayLumenField}};
  struct Choice {
    std::vector<int> path;  // items of the Options menu, then of its submenu
    std::int32_t dialog;
  };
  const Choice choices[] = {{{14, 3}, 5080}, {{11}, 2937}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.item);
    ASSERT_TRUE(apptest::QueueMenuChoice("Display", {m.item}));
    Pump();
    ASSERT_EQ(W().displayMode, m.mode);
    const std::vector<std::uint32_t> before = Screen();
    for (const Choice& c : choices) {
      std::vector<win32::RECT> covered;
      int differ = -1, compared = 0;
      dialogtest::Script script;
      for (std::size_t i = 0; i < c.path.size(); ++i)
        script.Add(dialogtest::kAnyWait, [&, i](win32::HWND) {
          win32::RECT r{};
          // The submenu opens over its menu: the last pop-up shown.
          win32::GetWindowRect(dialogtest::ShownMenuWindow(), &r);
          covered.push_back(r);
          dialogtest::ClickMenuItem(GetMenuHandle(i == 0 ? kOptionsMenu : kSymbolsMenu), c.path[i]);
        });
      script.Add(c.dialog, [&](win32::HWND d) {
        win32::RECT dialog{};
        win32::GetWindowRect(d, &dialog);
        differ = Changed(before, covered, dialog, &compared);
        host::headless::SavePng(apptest::BuildFolder() + "/behind_dialog_" + std::to_string(m.item) + ".png");
        dialogtest::ClickItem(d, cancel);
      });
      ASSERT_TRUE(dialogtest::ClickMenuTitle(kOptionsMenu));
      RunScript(script, [] {});
      EXPECT_GT(compared, 5000) << c.dialog;
      EXPECT_EQ(differ, 0) << "dialog " << c.dialog << ": pixels the menu left, of " << compared;
      Pump();
    }
  }
}

}  // namespace
