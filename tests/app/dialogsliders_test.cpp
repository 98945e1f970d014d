// A slider of a dialog dragged in the started program: where the thumb was, the track
// shows again, as the slider drawn anew shows it.
#include <cstdint>
#include <vector>

#include "model/lightlist.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "ui/slider.h"
#include "ui/stylepalettes.h"

namespace apptest {
namespace {

class DialogSliders : public ShellTest {
 protected:
  // Light Parameters, opened by a double click on the first light's row in the Lights
  // palette; the loop runs the idle handler's steps until the dialog has closed.
  static void OpenLightParameters() {
    const FloatingPalette* lights = FloatingPaletteAt(kLightsPalette);
    Rect port{};
    GetPortRect(&port, lights->window);
    const Rect cell = LightCellRect(port, 0, 2);
    const win32::POINT row = ScreenPoint(lights->window, Point{static_cast<std::int16_t>((cell.left + cell.right) / 2),
                                                                static_cast<std::int16_t>((cell.top + cell.bottom) / 2)});
    host::headless::AdvanceClock(2000);
    host::headless::Click(row.x, row.y);
    host::headless::Click(row.x, row.y);
    Pump();
    host::headless::SetIdleHandler(nullptr);
  }
};

// Light Parameters, opened by a double click on the light's row: Shadows ticked, then the
// Softness thumb pressed at the track's left end and dragged to its right end in steps.
TEST_F(DialogSliders, ADraggedThumbLeavesNothingOnTheTrack) {
  constexpr int kShadows = 31, kSoftness = 29, kCancel = 2;
  ASSERT_TRUE(FloatingPaletteAt(kLightsPalette) && FloatingPaletteAt(kLightsPalette)->window);
  std::vector<std::uint32_t> dragged, redrawn;
  win32::RECT item{};
  auto pixels = [&item] {
    std::vector<std::uint32_t> out;
    for (int y = item.top; y < item.bottom; ++y)
      for (int x = item.left; x < item.right; ++x) out.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
    return out;
  };
  int step = 0;
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    win32::HWND d = gDialogWindows[gDialogDepth];
    const int now = step++;
    if (now == 0) {
      dialogtest::ClickItem(d, kShadows);
    } else if (now == 1) {
      win32::GetWindowRect(win32::GetDlgItem(d, kSoftness), &item);
      host::headless::AdvanceClock(2000);
      host::headless::MoveMouse(item.left + 6, (item.top + item.bottom) / 2 + 6);
      host::headless::PressButton();
    } else if (now <= 21) {
      // On the track, below the thumb's body, a tenth of the way further every other time;
      // the preview renders meanwhile, as it does while the user drags.
      if (now % 2 == 0)
        host::headless::MoveMouse(item.left + 6 + now / 2 * (item.right - item.left - 12) / 10, (item.top + item.bottom) / 2 + 6);
      else
        host::headless::AdvanceClock(100);
    } else if (now == 22) {
      host::headless::ReleaseButton();
    } else if (now == 23) {
      host::headless::AdvanceClock(100);
    } else if (now == 24) {
      dragged = pixels();
      win32::InvalidateRect(d, nullptr, 1);  // the whole dialog drawn anew
    } else if (now == 25) {
      redrawn = pixels();
      dialogtest::ClickItem(d, kCancel);
    } else {
      return false;
    }
    return true;
  });
  OpenLightParameters();
  ASSERT_GT(step, 25);
  ASSERT_FALSE(dragged.empty());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < dragged.size(); ++i) differ += dragged[i] != redrawn[i];
  EXPECT_EQ(differ, 0u) << "pixels of the slider differ from the slider drawn anew";
}

// The Softness thumb pressed and dragged with moves that reach the queue together, behind
// a message for the dialog's own loop: the drag waits for input while the mouse rests (a
// loop that looks at the queue this many times between two waits spins; the preview's
// renders look a few hundred times), the thumb ends where the last move left it, and the
// release ends the drag so that OK takes the value.
TEST_F(DialogSliders, QueuedMovesAreFollowedWithoutSpinningAndTheReleaseEndsTheDrag) {
  constexpr int kShadows = 31, kSoftness = 29, kOk = 1;
  constexpr int kTooMany = 20000;
  ASSERT_TRUE(FloatingPaletteAt(kLightsPalette) && FloatingPaletteAt(kLightsPalette)->window);
  const auto SoftnessesOf = [](float value) {
    NamedList* list = gWindowRecords[gCurrentWindow].lights;
    int n = 0;
    for (std::int16_t i = 0; list && i <= list->lastIndex; ++i) n += LightAt(list, i)->shadowSoftness == value;
    return n;
  };
  const int softBefore = SoftnessesOf(6);
  win32::RECT item{};
  bool held = false, spun = false;
  int polls = 0, heldWaits = 0;
  host::headless::SetPollHandler([&] {
    if (!held) return;
    if (++polls < kTooMany) return;
    spun = true;
    held = false;
    host::headless::ReleaseButton();
  });
  // The slider's x for a value of 1 to 10, the thumb grabbed at its left edge.
  const auto at = [&item](int value) { return item.left + 6 + (value - 1) * (item.right - item.left - 12) / 9; };
  const auto v = [&item] { return (item.top + item.bottom) / 2 + 6; };
  int step = 0;
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    win32::HWND d = gDialogWindows[gDialogDepth];
    polls = 0;
    const int now = step++;
    if (now == 0) {
      dialogtest::ClickItem(d, kShadows);
    } else if (now == 1) {
      win32::GetWindowRect(win32::GetDlgItem(d, kSoftness), &item);
      host::headless::AdvanceClock(2000);
      host::headless::MoveMouse(at(1), v());
      host::headless::PressButton();
      held = true;
    } else if (now == 2) {
      // Three moves at once, each a message of its own behind the one before, and a
      // message for the dialog's own loop ahead of them.
      win32::PostMessageA(d, win32::WM_NULL, 0, 0);
      for (int value : {3, 8, 6}) {
        host::headless::MoveMouse(at(value), v());
        win32::MSG m;
        win32::PeekMessageA(&m, nullptr, win32::WM_MOUSEMOVE, win32::WM_MOUSEMOVE, win32::PM_NOREMOVE);
      }
    } else if (now <= 5) {
      ++heldWaits;  // held still: each wait of the drag comes here
    } else if (now == 6) {
      held = false;
      host::headless::ReleaseButton();
    } else if (now == 7) {
      dialogtest::ClickItem(d, kOk);
    } else {
      return false;
    }
    return true;
  });
  OpenLightParameters();
  host::headless::SetPollHandler(nullptr);
  EXPECT_FALSE(spun) << "the drag looked at the queue " << kTooMany << " times without waiting";
  EXPECT_EQ(heldWaits, 3);
  ASSERT_GT(step, 7) << "the dialog closed before its steps ran";
  EXPECT_EQ(gDialogDepth, -1) << "OK closed the dialog";
  EXPECT_EQ(SoftnessesOf(6), softBefore + 1) << "the thumb ends at the last move";
}

}  // namespace
}  // namespace apptest
