// Display > Image Options... in the started program: a custom size maximized in the
// screen gives the model window the image's proportions, and the window's grow box keeps
// them while the user drags it.
#include <functional>
#include <string>
#include <vector>

#include "display/imageoptions.h"
#include "model/windows.h"
#include "shell/viewcommands.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"

namespace {

using apptest::ShellTest;

// Sets "Use Custom Size" of 800 x 600 in the Image Options dialog, as a user does.
void UseCustomImageSize() {
  dialogtest::Script script;
  script.Add(6504, [](win32::HWND d) { dialogtest::ClickItem(d, 5); });
  script.Add(6504, [](win32::HWND d) {
    win32::SetDlgItemTextA(d, 7, "800");
    dialogtest::ClickItem(d, 10);
  });
  std::string height;
  script.Add(6504, [&](win32::HWND d) {
    height = dialogtest::ItemText(d, 10);
    dialogtest::ClickItem(d, ok);
  });
  script.Install();
  DoDisplayMenu(18);
  host::headless::SetIdleHandler(nullptr);
  ShellTest::Pump();
  EXPECT_TRUE(script.Done());
  EXPECT_EQ(height, "600");
}

// A drag of a model window's frame from an edge or corner: the press, a move by (dx, dy)
// and, while the button is still held, a look at the screen before the release.
class GrowBox : public apptest::ShellWindowTest {
 protected:
  // The port on the screen: its top-left and size.
  win32::POINT PortOrigin() const { return apptest::ScreenPoint(W().window, Point{0, 0}); }
  Point PortSize() const {
    Rect port{};
    GetPortRect(&port, W().window);
    return Point{port.right - port.left, port.bottom - port.top};
  }
  void Drag(win32::POINT from, int dx, int dy, const std::function<void()>& whileHeld) {
    int step = 0;
    host::headless::SetIdleHandler([&] {
      switch (step++) {
        case 0: host::headless::MoveMouse(from.x + dx, from.y + dy); return true;
        case 1:
          whileHeld();
          host::headless::ReleaseButton();
          return true;
        default: return false;
      }
    });
    host::headless::AdvanceClock(2000);  // never a double click
    host::headless::MoveMouse(from.x, from.y);
    host::headless::PressButton();
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_GE(step, 2) << "the drag was not tracked";
    Pump();
  }
  // How many pixels of a screen column (or row) between a and b differ from a snapshot.
  static std::vector<std::uint32_t> Column(int x, int a, int b) {
    std::vector<std::uint32_t> v;
    for (int y = a; y < b; ++y) v.push_back(host::headless::Pixel(x, y));
    return v;
  }
  static std::vector<std::uint32_t> Row(int y, int a, int b) {
    std::vector<std::uint32_t> v;
    for (int x = a; x < b; ++x) v.push_back(host::headless::Pixel(x, y));
    return v;
  }
  static int Changed(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& now) {
    int n = 0;
    for (std::size_t i = 0; i < before.size() && i < now.size(); ++i) n += before[i] != now[i];
    return n;
  }
};

// The outline follows the corner while the button is held, and the window takes its size
// on release; from the left edge, the right edge stays.
TEST_F(GrowBox, TheOutlineFollowsTheMouseAndTheWindowTakesItsSize) {
  const Point before = PortSize();
  const win32::POINT origin = PortOrigin();
  win32::RECT outer{};
  win32::GetWindowRect(W().window, &outer);
  // The outline's right edge: the port's right edge moved by 60, one pixel outside.
  const int right = origin.x + before.h + 60, top = origin.y + 10, bottom = origin.y + before.v - 10;
  const std::vector<std::uint32_t> under = Column(right, top, bottom), old = Column(origin.x + before.h, top, bottom);
  int crossed = 0, left = 0;
  Drag(win32::POINT{outer.right - 2, outer.bottom - 2}, 60, 40, [&] {
    crossed = Changed(under, Column(right, top, bottom));
    left = Changed(old, Column(origin.x + before.h, top, bottom));
  });
  EXPECT_GT(crossed, (bottom - top) / 3) << "the outline is drawn at the mouse";
  EXPECT_EQ(left, 0) << "nothing at the old edge while the button is held";
  EXPECT_EQ(PortSize().h, before.h + 60);
  EXPECT_EQ(PortSize().v, before.v + 40);
  EXPECT_EQ(Changed(under, Column(right, top, bottom)) > 0, true) << "the window now reaches there";

  // From the left edge: narrower by 50 from the left, the right edge where it was.
  const win32::POINT now = PortOrigin();
  const Point size = PortSize();
  win32::GetWindowRect(W().window, &outer);
  // A point of the left edge that no palette covers.
  win32::POINT edge{outer.left + 1, outer.bottom - 40};
  while (edge.y > outer.top + 40 && win32::WindowFromPoint(edge) != W().window) edge.y -= 10;
  ASSERT_EQ(win32::WindowFromPoint(edge), W().window);
  Drag(edge, 50, 0, [] {});
  EXPECT_EQ(PortSize().h, size.h - 50);
  EXPECT_EQ(PortSize().v, size.v);
  EXPECT_EQ(PortOrigin().x, now.x + 50);
  EXPECT_EQ(PortOrigin().x + PortSize().h, now.x + size.h);
  // A window keeps at least 63 pixels however far it is shrunk: the bottom edge pulled
  // above the top.
  win32::GetWindowRect(W().window, &outer);
  win32::POINT bottomEdge{outer.left + 100, outer.bottom - 1};
  while (bottomEdge.x < outer.right - 40 && win32::WindowFromPoint(bottomEdge) != W().window) bottomEdge.x += 10;
  ASSERT_EQ(win32::WindowFromPoint(bottomEdge), W().window);
  const std::int16_t wide = PortSize().h;
  Drag(bottomEdge, 0, PortOrigin().y + 10 - bottomEdge.y, [] {});
  EXPECT_EQ(PortSize().v, 63);
  EXPECT_EQ(PortSize().h, wide);
}

// With a custom image size the outline keeps the image's proportions while it is dragged:
// pulled 200 pixels in and 50 up, the 800 x 600 drawing area becomes 600 x 450.
TEST_F(GrowBox, ACustomImageSizeKeepsTheOutlineProportional) {
  UseCustomImageSize();
  ASSERT_EQ(W().drawingRect.right - W().drawingRect.left, 800);
  const Point before = PortSize();
  const win32::POINT origin = PortOrigin();
  win32::RECT outer{};
  win32::GetWindowRect(W().window, &outer);
  // Rows: where the pointer ends (50 up) and where the proportional bottom edge lies (150 up).
  const int a = origin.x + 10, b = origin.x + 500;
  const int atPointer = origin.y + before.v - 50, proportional = origin.y + before.v - 150;
  const std::vector<std::uint32_t> underPointer = Row(atPointer, a, b), underEdge = Row(proportional, a, b);
  int pointerRow = -1, edgeRow = -1;
  Drag(win32::POINT{outer.right - 2, outer.bottom - 2}, -200, -50, [&] {
    pointerRow = Changed(underPointer, Row(atPointer, a, b));
    edgeRow = Changed(underEdge, Row(proportional, a, b));
  });
  EXPECT_GT(edgeRow, (b - a) / 3) << "the outline's bottom keeps the image's proportions";
  EXPECT_EQ(pointerRow, 0) << "not where the pointer is";
  const Rect& r = W().drawingRect;
  EXPECT_EQ(r.right - r.left, 600);
  EXPECT_EQ(r.bottom - r.top, 450);
}

TEST_F(ShellTest, ACustomImageSizeMaximizedGivesTheWindowItsProportions) {
  UseCustomImageSize();
  ImageOptions o;
  ASSERT_TRUE(LoadImageOptions(2, &o));
  EXPECT_EQ(o.flags & (kImageUseCustomSize | kImageMaximizeWindow), kImageUseCustomSize | kImageMaximizeWindow);
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 600);
  const Rect& r = gWindowRecords[2].drawingRect;
  EXPECT_EQ(r.right - r.left, 800) << "the image fits the screen: the window takes its size";
  EXPECT_EQ(r.bottom - r.top, 600);
}

// The picture between the pixel fields is the Image Sizes pop-up. With "Use Custom Size" by
// number of pixels a click on it opens menu 299 with the present size under the mouse, and
// the size chosen there goes into the fields and, with OK, into the window's options; by
// size and resolution the same click opens nothing.
TEST_F(ShellTest, TheImageSizesPictureOpensItsMenuAndItsChoiceSetsTheSize) {
  bool openedBySize = false;
  int under = -1;
  std::string width, height;
  dialogtest::Script script;
  auto click = [&script](int item) { script.Add(6504, [item](win32::HWND d) { dialogtest::ClickItem(d, item); }); };
  click(5);   // Use Custom Size
  click(20);  // By Size And Resolution
  click(13);  // the picture
  script.Add(6504, [&](win32::HWND) {
    openedBySize = dialogtest::ShownMenuWindow() != nullptr;
    if (openedBySize) host::headless::PressKey(win32::VK_ESCAPE);
  });
  click(19);  // By Number Of Pixels
  click(13);
  script.Add(6504, [&](win32::HWND d) {
    MenuHandle menu = GetMenuHandle(299);
    under = dialogtest::MenuItemAt(menu, dialogtest::CenterOf(dialogtest::ItemScreenRect(d, 13)));
    if (!dialogtest::ClickMenuItem(menu, 7)) script.failures.push_back("the Image Sizes menu is not open");
  });
  script.Add(6504, [&](win32::HWND d) {
    width = dialogtest::ItemText(d, 7), height = dialogtest::ItemText(d, 10);
    dialogtest::ClickItem(d, ok);
  });
  script.Install();
  DoDisplayMenu(18);
  host::headless::SetIdleHandler(nullptr);
  Pump();
  EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  EXPECT_FALSE(openedBySize);
  EXPECT_EQ(under, 2) << "640 x 480, the present size, under the mouse";
  EXPECT_EQ(width, "1024");
  EXPECT_EQ(height, "768");
  ImageOptions o;
  ASSERT_TRUE(LoadImageOptions(2, &o));
  EXPECT_EQ(o.width, 1024);
  EXPECT_EQ(o.height, 768);
}

// "Use Screen Size" puts the size of the screen that holds the model window into the pixel
// fields, and OK keeps it. The program's device list holds one screen, the frame window's
// client area with its menu bar: the window lies on it wherever it is.
TEST_F(ShellTest, UseScreenSizeTakesTheSizeOfTheScreenTheWindowIsOn) {
  std::string width, height;
  dialogtest::Script script;
  script.Add(6504, [](win32::HWND d) { dialogtest::ClickItem(d, 5); });   // Use Custom Size
  script.Add(6504, [](win32::HWND d) { dialogtest::ClickItem(d, 14); });  // Use Screen Size
  script.Add(6504, [&](win32::HWND d) {
    width = dialogtest::ItemText(d, 7), height = dialogtest::ItemText(d, 10);
    dialogtest::ClickItem(d, ok);
  });
  script.Install();
  ASSERT_TRUE(apptest::QueueMenuChoice("Display", {18}));
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  win32::RECT client{};
  ASSERT_TRUE(win32::GetClientRect(gFrameWindow, &client));
  const int screenWidth = client.right - client.left;
  const int screenHeight = client.bottom - client.top + win32::GetSystemMetrics(win32::SM_CYMENU);
  EXPECT_EQ(width, std::to_string(screenWidth));
  EXPECT_EQ(height, std::to_string(screenHeight));
  ImageOptions o;
  ASSERT_TRUE(LoadImageOptions(2, &o));
  EXPECT_EQ(o.flags & kImageUseCustomSize, kImageUseCustomSize);
  EXPECT_EQ(o.width, screenWidth);
  EXPECT_EQ(o.height, screenHeight);
}

// A custom size maximized in the screen, then the window size again: the model window's
// title bar stays on the screen below the menu bar, whole.
TEST_F(ShellTest, AMaximizedImageSizeKeepsTheTitleBarBelowTheMenuBar) {
  WindowPtr window = gWindowRecords[2].window;
  ASSERT_NE(window, nullptr);
  win32::POINT client{0, 0};
  win32::ClientToScreen(gFrameWindow, &client);  // the first row below the menu bar
  auto top = [&] {
    win32::RECT outer{};
    win32::GetWindowRect(window, &outer);
    return static_cast<int>(outer.top);
  };
  UseCustomImageSize();
  EXPECT_GE(top(), client.y) << "maximized";
  dialogtest::Script script;
  script.Add(6504, [](win32::HWND d) { dialogtest::ClickItem(d, 4); });  // "Use Window Size"
  script.Add(6504, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Install();
  DoDisplayMenu(18);
  host::headless::SetIdleHandler(nullptr);
  Pump();
  EXPECT_TRUE(script.Done());
  EXPECT_GE(top(), client.y) << "the window size again";
}

}  // namespace
