// The symbol library dialogs on the user's road in the started program: a library made
// from Options > Symbols, its definitions edited and overviewed from Symbol Libraries....
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/session_fixture.h"
#include "tools/symbols/overviewdialog.h"

namespace apptest {
namespace {

constexpr std::int32_t kLibraries = 5081, kDefinition = 5082, kOverview = 5108;
constexpr int kEditButton = 11, kOverviewButton = 19, kHandleX = 7, kGrid = 7, kPane = 19;

class SymbolRoads : public SessionTest {
 protected:
  // The grid of the Overview dialog on top, as the screen shows it.
  static std::vector<std::uint32_t> Grid(win32::HWND d) {
    Rect r{};
    GetDialogItemRect(d, kGrid, &r);
    const win32::POINT a = dialogtest::ScreenPoint(d, Point{r.left, r.top});
    std::vector<std::uint32_t> out;
    for (int y = a.y; y < a.y + (r.bottom - r.top); ++y)
      for (int x = a.x; x < a.x + (r.right - r.left); ++x) out.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
    return out;
  }
};

// A definition's handle typed as "qq" in the Symbol Definition dialog, OK, the alert left
// with Escape, the dialog cancelled: the library's Overview then shows its cells as it
// showed them before, not zoomed and cut off.
TEST_F(SymbolRoads, AnAlertInTheDefinitionDialogLeavesTheOverviewAsItWas) {
  TempFolder folder;
  ChooseFromPopout(6, 1);  // extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "20,20,0", "10"});
  InstanceOfAll(folder.path());
  std::vector<std::uint32_t> before, after;
  int step = 0;
  bool alerted = false;
  win32::POINT panFrom{};
  SetAlertScript(false);
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    win32::HWND top = gDialogWindows[gDialogDepth];
    const std::int32_t id = gDialogLevels[gDialogDepth].dialogId;
    if (id != kLibraries && id != kDefinition && id != kOverview) {
      // The alert that refuses the handle: Escape.
      alerted = true;
      host::headless::PressKey(win32::VK_ESCAPE);
      return true;
    }
    switch (step++) {
      case 0: dialogtest::ClickItem(top, kOverviewButton); break;
      case 1: before = Grid(top), dialogtest::ClickItem(top, ok); break;
      case 2: dialogtest::ClickItem(top, kEditButton); break;
      case 3:
        dialogtest::ClickItem(top, kHandleX);
        ReplaceFieldText("qq");
        break;
      case 4: dialogtest::ClickItem(top, ok); break;
      case 5: {
        // The pane's pan tool, then a drag across the pane.
        Rect item{};
        GetDialogItemRect(top, kPane, &item);
        const std::int16_t side = static_cast<std::int16_t>(std::min(item.right - item.left, item.bottom - item.top - 20));
        const Rect pane{item.left, item.top, static_cast<std::int16_t>(item.left + side), static_cast<std::int16_t>(item.top + side)};
        dialogtest::ClickLocal(top, Point{static_cast<std::int16_t>(pane.left + 6 * 19 + 9), static_cast<std::int16_t>(pane.bottom + 9)});
        panFrom = dialogtest::ScreenPoint(top, Point{static_cast<std::int16_t>((pane.left + pane.right) / 2), static_cast<std::int16_t>((pane.top + pane.bottom) / 2)});
        break;
      }
      case 6:
        host::headless::AdvanceClock(2000);
        host::headless::MoveMouse(panFrom.x, panFrom.y);
        host::headless::PressButton();
        host::headless::MoveMouse(panFrom.x + 10, panFrom.y + 5);
        host::headless::MoveMouse(panFrom.x + 25, panFrom.y + 12);
        host::headless::ReleaseButton();
        break;
      case 7: dialogtest::ClickItem(top, cancel); break;
      case 8: dialogtest::ClickItem(top, kOverviewButton); break;
      case 9: after = Grid(top), dialogtest::ClickItem(top, ok); break;
      case 10: dialogtest::ClickItem(top, ok); break;
      default: return false;
    }
    return true;
  });
  ASSERT_TRUE(QueueMenuChoice("Options", {14, 1}));
  Pump();
  host::headless::SetIdleHandler(nullptr);
  SetAlertScript(true);
  EXPECT_EQ(step, 11);
  EXPECT_TRUE(alerted) << "the handle was refused";
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(after.size(), before.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differing += after[i] != before[i];
  EXPECT_EQ(differing, 0u) << "the Overview's cells changed";
}

// The Overview's display scale line in an English project, then after Working Units
// made the project metric and English again: the same line.
TEST_F(SymbolRoads, TheOverviewsScaleLineSurvivesMetricAndBack) {
  constexpr std::int32_t kWorkingUnits = 5022, kConversion = 2935;
  constexpr int kEnglish = 5, kMetric = 6;
  TempFolder folder;
  ChooseFromPopout(6, 1);  // extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "20,20,0", "10"});
  InstanceOfAll(folder.path());
  const auto scaleLine = [&] {
    char text[128] = {};
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 1})); },
               {{kLibraries, kOverviewButton},
                {kOverview, ok, [&](win32::HWND) { OverviewScaleText(slot_, text); }},
                {kLibraries, ok}});
    return std::string(text);
  };
  const std::string english = scaleLine();
  for (int unit : {kMetric, kEnglish})
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {2})); },
               {{kWorkingUnits, unit}, {kConversion, ok}, {kWorkingUnits, ok}});
  const std::string again = scaleLine();
  std::printf("[%s] [%s]\n", english.c_str(), again.c_str());
  EXPECT_EQ(again, english);
}

}  // namespace
}  // namespace apptest
