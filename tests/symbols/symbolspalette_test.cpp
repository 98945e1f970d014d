// The Symbols palette: drawing (list view against a golden), choosing definitions and
// detail levels by clicks, the nearest-definition rule, reordering written to the file,
// fitted names and the dialog reached from the header.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "platform/host/headless.h"
#include "platform/win32/user.h"
#include "shell/startup.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/thumbnails.h"
#include "testpaths.h"
#include "tests/model/fixture_helpers.h"
#include "tests/symbols/symbols_fixture.h"
#include "tests/views/rgb_png.h"
#include "toolbox/controls.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/symbols/symbolspalette.h"
#include "tools/symbols/symboltools.h"
#include "ui/dialogkit.h"

namespace symboltest {
namespace {

constexpr int kPaneWidth = 192;
constexpr int kPaneHeight = 127;  // header, seven list rows, bottom strip

class SymbolsPalette : public SymbolLibraryTest {
 protected:
  void SetUp() override {
    fixturehelp::StartScreen(640, 480, "kelvQ_SymbolsPalette");
    SymbolLibraryTest::SetUp();
    fixturehelp::ShowModelWindow(kSlot, Rect{20, 20, 20 + kPaneWidth, 20 + kPaneHeight},
                                 Rect{0, 0, kPaneWidth, kPaneHeight});
    gCurrentWindow = kSlot;
    gSymbolsPaletteView = 0;
    gSymbolsDetailLevel = 0;
    // Other tests of the program change the palette font: the golden wants the default.
    savedFont_ = gPaletteFont;
    savedSize_ = gPaletteTextSize;
    gPaletteFont = 0;
    gPaletteTextSize = 9;
    SetDialogScript(true);
    ScriptedDialogResults().clear();
    RecordedDialogs().clear();
  }

  void TearDown() override {
    SetDialogScript(false);
    gPaletteFont = savedFont_;
    gPaletteTextSize = savedSize_;
    gCurrentWindow = -1;
    gSymbolsPaletteView = 1;
    gSymbolsDetailLevel = 0;
    for (std::int16_t s = 0; s < gWindowSlotCount; ++s) {
      if (gWindowRecords[s].window) DisposeWindow(gWindowRecords[s].window);
      gWindowRecords[s].window = nullptr;
    }
    DisposeThumbnailWorld();
    SymbolLibraryTest::TearDown();
    fixturehelp::DisposeDefaultColorTable();
    fixturehelp::StopToolbox();
  }

  std::int16_t savedFont_ = 0, savedSize_ = 9;

  static WindowPtr Pane() { return window().window; }
  static Rect PaneRect() { return Rect{0, 0, kPaneWidth, kPaneHeight}; }

  // A click at a local point of the pane, as the palette gets it (global).
  static std::int16_t Click(std::int32_t h, std::int32_t v, std::int16_t* change = nullptr) {
    SetPort(Pane());
    Point p{h, v};
    LocalToGlobal(&p);
    const Rect r = PaneRect();
    return ClickSymbolsPalette(Pane(), &r, p, nullptr, change);
  }

  // "Lib" with definitions A..E; levels: bit k of levels[i] gives level k to definition i.
  std::int16_t Library(const std::vector<int>& levels, const char* file = "Lib") {
    const std::int16_t lib = NewLibrary(file);
    ScratchCube();
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const std::string name(1, static_cast<char>('A' + i));
      std::int16_t d = -1;
      for (std::int16_t k = 0; k < 3; ++k)
        if (levels[i] & (1 << k)) d = WriteLevel(lib, d, k, name.c_str());
    }
    OpenLibrary(kSlot, lib)->currentDefinition = -1;
    return lib;
  }

  static std::string Order(std::int16_t lib) {
    std::string s;
    for (std::int16_t p = 0;; ++p) {
      std::int16_t index = -1;
      if (GetDefinitionAtListPosition(kSlot, lib, p, &index) != 0 || index < 0) break;
      s += LiveDefinition(kSlot, lib, index)->name;
    }
    return s;
  }

  static std::string CurrentName(std::int16_t lib) {
    const SymbolLibrary* l = OpenLibrary(kSlot, lib);
    const SymbolDefinition* d = LiveDefinition(kSlot, lib, l->currentDefinition);
    return d ? d->name : "-";
  }
};

TEST_F(SymbolsPalette, DetailLevelMovesToTheNearestDefinitionHavingIt) {
  // Positions 0..4: A{1} B{1,2} C{1} D{1,2} E{1}: level 2 exists at 1 and 3 only.
  const std::int16_t lib = Library({1, 3, 1, 3, 1});
  struct Case {
    const char* current;
    std::int16_t level;
    const char* expected;
  } cases[] = {
      {"C", 1, "D"},  // 1 and 3 lie at equal distance: the following one
      {"A", 1, "B"},
      {"E", 1, "D"},
      {"B", 1, "B"},  // it has the level: it stays
      {"B", 2, "-"},  // nobody has level 3
  };
  for (const Case& c : cases) {
    std::int16_t index = -1;
    std::int16_t has = 0;
    FindSymbolDefinition(kSlot, lib, c.current, 0, &index, &has);
    OpenLibrary(kSlot, lib)->currentDefinition = index;
    gSymbolsDetailLevel = 0;
    std::int16_t change = 0;
    // Level buttons are the fourth to sixth 14-pixel boxes of the bottom strip.
    EXPECT_EQ(Click(15 * (3 + c.level) + 5, kPaneHeight - 6, &change), -4) << c.current;
    EXPECT_EQ(change, -4);
    EXPECT_EQ(gSymbolsDetailLevel, c.level);
    EXPECT_EQ(CurrentName(lib), c.expected) << "from " << c.current << " to level " << c.level + 1;
  }
  // The same level again is no change.
  EXPECT_EQ(Click(15 * 5 + 5, kPaneHeight - 6), -1);
  // No current definition: the first one having the level.
  gSymbolsDetailLevel = 1;
  OpenLibrary(kSlot, lib)->currentDefinition = -1;
  EXPECT_EQ(EnsureCurrentDefinition(kSlot, lib), FindNearestDefinitionWithLevel(kSlot, lib, -1));
  EXPECT_EQ(CurrentName(lib), "B");
}

TEST_F(SymbolsPalette, ClicksChooseDefinitionsButNotThoseLackingTheLevel) {
  const std::int16_t lib = Library({1, 2, 1});
  OpenLibrary(kSlot, lib)->currentDefinition = 0;
  // Rows start 28 pixels down, 12 apart.
  EXPECT_EQ(Click(20, 28 + 12 * 2 + 5), 2);
  EXPECT_EQ(CurrentName(lib), "C");
  EXPECT_EQ(Click(20, 28 + 12 * 1 + 5), 1);
  EXPECT_EQ(CurrentName(lib), "C") << "B lacks level 1: drawn in italic, not chosen";
  // Below the last definition nothing changes; a double click there opens the dialog.
  EXPECT_EQ(Click(20, 28 + 12 * 5 + 5), 5);
  EXPECT_EQ(CurrentName(lib), "C");
  EXPECT_TRUE(RecordedDialogs().empty());
  gClickCount = 2;
  Click(20, 28 + 12 * 5 + 5);
  gClickCount = 1;
  ASSERT_EQ(RecordedDialogs().size(), 1u);
  EXPECT_EQ(RecordedDialogs()[0], 5082);
  // Views: the list button again does nothing, the small-icon button switches.
  EXPECT_EQ(Click(5, kPaneHeight - 6), -1);
  std::int16_t change = 0;
  EXPECT_EQ(Click(15 * 2 + 5, kPaneHeight - 6, &change), -3);
  EXPECT_EQ(change, -3);
  EXPECT_EQ(gSymbolsPaletteView, 2);
  // Small icons: 36-pixel cells from (4, 32); the first cell is A.
  EXPECT_EQ(Click(4 + 10, 32 + 10), 0);
  EXPECT_EQ(CurrentName(lib), "A");
  EXPECT_EQ(Click(4 + 36 + 10, 32 + 10), 0);
  EXPECT_EQ(CurrentName(lib), "A") << "B in the second cell lacks the level";
}

TEST_F(SymbolsPalette, ReorderingRewritesTheFileOrderAndClearsNameOrder) {
  const std::int16_t lib = Library({1, 1, 1, 1});
  OpenLibrary(kSlot, lib)->flags |= kLibraryNameOrder;
  EXPECT_EQ(MoveDefinitionInOrder(kSlot, lib, 0, 2), 1);
  EXPECT_EQ(Order(lib), "BCAD");
  EXPECT_FALSE(OpenLibrary(kSlot, lib)->flags & kLibraryNameOrder);
  EXPECT_EQ(MoveDefinitionInOrder(kSlot, lib, 3, 0), 1);
  EXPECT_EQ(Order(lib), "DBCA");
  EXPECT_EQ(MoveDefinitionInOrder(kSlot, lib, 3, 1), 1);
  EXPECT_EQ(Order(lib), "DABC");
  EXPECT_EQ(MoveDefinitionInOrder(kSlot, lib, 1, 1), 0) << "its own place";
  EXPECT_EQ(MoveDefinitionInOrder(kSlot, lib, 1, 7), 0) << "past the end";
  EXPECT_EQ(CountCurrentLibraryDefinitions(kSlot), 4);
  // The end record keeps the order: read back.
  CloseAllSymbolLibraries(kSlot, -1);
  ASSERT_EQ(LoadSymbolLibrary(kSlot, folder_, "Lib", false, false), 0);
  const std::int16_t again = LibraryTableOf(kSlot)->currentLibrary;
  EXPECT_EQ(Order(again), "DABC");
  OpenLibrary(kSlot, again)->flags |= kLibraryLocked;
  EXPECT_EQ(MoveDefinitionInOrder(kSlot, again, 0, 2), 0);
  EXPECT_EQ(Order(again), "DABC") << "a locked library keeps its order";
}

// A posted drag in the list: pressed on A, the mouse two rows down (the outline snaps to
// that row), released there: A follows C. In a locked library the outline follows the
// mouse instead and nothing moves.
TEST_F(SymbolsPalette, APostedDragSnapsTheOutlineToTheRowAndMovesTheDefinition) {
  const std::int16_t lib = Library({1, 1, 1, 1, 1});
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "unlocked");
    if (locked) OpenLibrary(kSlot, lib)->flags |= kLibraryLocked;
    // This bare window never paints: nothing may be left invalid, or every wait of the
    // drag would end on its paint; A is current already so that the press invalidates nothing.
    GetDefinitionAtListPosition(kSlot, lib, 0, &OpenLibrary(kSlot, lib)->currentDefinition);
    const std::string order = Order(lib);
    SetPort(Pane());
    const Rect r = PaneRect();
    EraseRect(&r);
    DrawSymbolsPalette(Pane(), &r, 1, nullptr);
    win32::ValidateRect(Pane(), nullptr);
    auto screen = [](std::int32_t h, std::int32_t v) {
      win32::POINT p{h, v};
      win32::ClientToScreen(Pane(), &p);
      return p;
    };
    auto rowEdgeChanged = [&](const std::vector<std::uint32_t>& before, std::int32_t y) {
      int changed = 0;
      for (std::int32_t x = 10; x < 60; ++x) {
        const win32::POINT p = screen(x, y);
        changed += (host::headless::Pixel(p.x, p.y) & 0xFFFFFF) != before[static_cast<std::size_t>(x - 10)];
      }
      return changed;
    };
    // Row 2's outline has its top edge on the row's first line.
    const std::int32_t edge = r.top + 28 + 24;
    std::vector<std::uint32_t> before;
    for (std::int32_t x = 10; x < 60; ++x) {
      const win32::POINT p = screen(x, edge);
      before.push_back(host::headless::Pixel(p.x, p.y) & 0xFFFFFF);
    }
    const win32::POINT press = screen(40, r.top + 28 + 6);
    host::headless::MoveMouse(press.x, press.y);
    host::headless::PressButton();
    win32::MSG down;
    while (win32::PeekMessageA(&down, nullptr, 0, 0, win32::PM_REMOVE))
      if (down.message == win32::WM_LBUTTONDOWN) break;
    int stage = 0, snapped = -1;
    host::headless::SetIdleHandler([&] {
      if (stage == 0) {
        const win32::POINT to = screen(44, r.top + 28 + 24 + 5);
        host::headless::MoveMouse(to.x, to.y);
      } else if (stage == 1) {
        snapped = rowEdgeChanged(before, edge);
        host::headless::ReleaseButton();
      } else {
        return false;
      }
      ++stage;
      return true;
    });
    Click(40, r.top + 28 + 6);
    host::headless::SetIdleHandler(nullptr);
    EXPECT_EQ(stage, 2) << "the drag ended before its input ran out";
    if (locked) {
      EXPECT_EQ(snapped, 0) << "no outline on the row";
      EXPECT_EQ(Order(lib), order);
    } else {
      EXPECT_GE(snapped, 10) << "the outline on row 2";
      EXPECT_EQ(Order(lib), "BCADE");
    }
    EXPECT_EQ(rowEdgeChanged(before, edge), 0) << "the outline is taken away";
  }
}

TEST_F(SymbolsPalette, NamesAreFittedWithAPeriodAndScrollingShowsTheCurrent) {
  SetPort(Pane());
  TextFont(0);
  TextSize(9);
  const std::string full = "A rather long definition name";
  const std::string fitted = FitSymbolName(full.c_str(), 60);
  ASSERT_LT(fitted.size(), full.size());
  EXPECT_EQ(fitted.back(), '.');
  EXPECT_EQ(fitted.substr(0, fitted.size() - 1), full.substr(0, fitted.size() - 1));
  EXPECT_EQ(FitSymbolName(full.c_str(), 1000), full);
  EXPECT_EQ(FitSymbolName("W", 1), "");

  const std::int16_t lib = Library({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
  const std::int16_t rows = (kPaneHeight - 43) / 12;
  OpenLibrary(kSlot, lib)->currentDefinition = 9;
  // A bare scroll bar standing in for the palette's.
  Rect barRect{kPaneWidth - 15, 11, kPaneWidth + 1, kPaneHeight - 14};
  ControlHandle bar = NewControl(Pane(), &barRect, nullptr, 1, 0, 0, 10, scrollBarProc, 0);
  ASSERT_NE(bar, nullptr);
  const Rect r = PaneRect();
  EXPECT_EQ(ScrollToCurrentDefinition(kSlot, &r, Pane(), bar), 1);
  EXPECT_EQ(GetControlValue(bar), 9 - rows + 1);
  EXPECT_EQ(ScrollToCurrentDefinition(kSlot, &r, Pane(), bar), 0) << "already showing";
  OpenLibrary(kSlot, lib)->currentDefinition = 0;
  EXPECT_EQ(ScrollToCurrentDefinition(kSlot, &r, Pane(), bar), 1);
  EXPECT_EQ(GetControlValue(bar), 0);
  DisposeControl(bar);
}

TEST_F(SymbolsPalette, WithoutLibrariesTheHeaderOpensTheLibrariesDialog) {
  EXPECT_EQ(CountCurrentLibraryDefinitions(kSlot), 0);
  EXPECT_EQ(Click(20, 28 + 20), -2);
  EXPECT_TRUE(RecordedDialogs().empty()) << "only the header opens it";
  // The pane is not the palette window: no dialog from its header either.
  EXPECT_EQ(Click(20, 15), -2);
  EXPECT_TRUE(RecordedDialogs().empty());
  OpenSymbolLibrariesDialog();
  ASSERT_EQ(RecordedDialogs().size(), 1u);
  EXPECT_EQ(RecordedDialogs()[0], 5081);
  gCurrentWindow = -1;
  EXPECT_EQ(Click(20, 15), -2);
  OpenSymbolLibrariesDialog();
  EXPECT_EQ(RecordedDialogs().size(), 1u) << "nothing without a window";
}

TEST_F(SymbolsPalette, ListViewMatchesItsGolden) {
  const std::int16_t lib = Library({1, 2, 1});
  // A long name to be shortened; B lacks level 1 (italic); C current (inverted).
  std::strcpy(OpenLibrary(kSlot, lib)->definitions[0].name, "Wide Wall With Windows WWWWWWWW");
  OpenLibrary(kSlot, lib)->currentDefinition = 2;
  SetPort(Pane());
  const Rect r = PaneRect();
  EraseRect(&r);
  DrawSymbolsPalette(Pane(), &r, 1, nullptr);
  EXPECT_GT(gLibraryPopupRect.right, gLibraryPopupRect.left) << "the pop-up box is remembered";

  win32::POINT origin{0, 0};
  win32::ClientToScreen(Pane(), &origin);
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < kPaneHeight; ++y)
    for (int x = 0; x < kPaneWidth; ++x) pixels.push_back(host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF);
  const std::string written = "symbols_palette_list.png";
  ASSERT_TRUE(testpng::WritePng(written, pixels, kPaneWidth, kPaneHeight));
  const std::string path = std::string(KELVQ_TEST_DATA_DIR) + "/symbols/palette_list.png";
  if (std::getenv("KELVQ_UPDATE_GOLDEN")) { ASSERT_TRUE(testpng::WritePng(path, pixels, kPaneWidth, kPaneHeight)); }
  int width = 0, height = 0;
  const std::vector<std::uint32_t> golden = testpng::ReadPng(path, &width, &height);
  ASSERT_FALSE(golden.empty()) << "no golden image; the drawing is in " << written;
  ASSERT_EQ(width, kPaneWidth);
  ASSERT_EQ(height, kPaneHeight);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) differ += pixels[i] != golden[i];
  EXPECT_EQ(differ, 0u) << "see " << written;
}

}  // namespace
}  // namespace symboltest
