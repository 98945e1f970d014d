// The tool palettes and the floating palette windows in the running program: the
// icons-menu file and its loader, the palette state, the palettes on the screen, clicks
// in them (tools, pop-outs, tearing off), keyboard shortcuts and palette sizes.

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/streams.h"
#include "platform/win32/memory.h"
#include "platform/win32/paths.h"
#include "shell/docwindows.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "tests/mutation.h"
#include "tests/views/rgb_png.h"
#include "toolbox/files.h"
#include "toolbox/events.h"
#include "materials/attributes.h"
#include "model/objects.h"
#include "toolbox/colorpicker.h"
#include "input/picking.h"
#include "toolbox/memory.h"
#include "tools/generate/profiles.h"
#include "tools/options/toolstate.h"
#include "ui/colorpalette.h"
#include "model/colors.h"
#include "ui/coordinates.h"
#include "ui/palettewindows.h"
#include "ui/layerlist.h"
#include "ui/stylepalettes.h"
#include "model/layers.h"
#include "shell/menubar.h"
#include "ui/toolpalettes.h"
#include "testpaths.h"

// Sizes compare and print as width x height.
static bool operator==(const Point& a, const Point& b) { return a.h == b.h && a.v == b.v; }
static std::ostream& operator<<(std::ostream& out, const Point& p) { return out << p.h << " x " << p.v; }

namespace {

using apptest::ShellTest;

// ---------------------------------------------------------------------------------------------
// Helpers.

std::string IconsMenuText() {
  std::ifstream in(apptest::BuildFolder() + "/support/kelv\xC2\xB7Q LF Icons", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::int16_t Read(const std::string& text) { return ReadIconsMenu(text.data(), text.size()); }

// The screen point of a point in a window's port.
win32::POINT ScreenOf(WindowPtr window, Point local) { return apptest::ScreenPoint(window, local); }

win32::POINT ScreenOfGlobal(Point global) { return win32::POINT{global.h + gGlobalOrigin.x, global.v + gGlobalOrigin.y}; }

Rect CellOf(std::int16_t floating, std::int16_t position) {
  FloatingPalette* f = FloatingPaletteAt(floating);
  Rect cell{};
  LocalCellRect(f->contentIndex, &f->contentRect, position, f->orientation, &cell);
  return cell;
}

win32::POINT CellCentre(std::int16_t floating, std::int16_t position) {
  Rect c = CellOf(floating, position);
  return ScreenOf(FloatingPaletteAt(floating)->window, Point{(c.left + c.right) / 2, (c.top + c.bottom) / 2});
}

Rect GlobalContent(std::int16_t floating) {
  FloatingPalette* f = FloatingPaletteAt(floating);
  Point a{f->contentRect.left, f->contentRect.top}, b{f->contentRect.right, f->contentRect.bottom};
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  LocalToGlobal(&a);
  LocalToGlobal(&b);
  SetPort(saved);
  return Rect{a.h, a.v, b.h, b.v};
}

Point WindowSize(WindowPtr window) {
  Rect r{};
  GetPortRect(&r, window);
  return Point{r.right - r.left, r.bottom - r.top};
}

// The whole headless screen.
constexpr win32::RECT kWholeScreen{0, 0, 1024, 768};

std::vector<std::uint32_t> ScreenPixels(const win32::RECT& r) {
  std::vector<std::uint32_t> pixels;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) pixels.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
  return pixels;
}

using testpng::ReadPng;
using testpng::WritePng;

// The running program, with a script of steps that run one at a time whenever the
// program waits for input (the mouse moves and the release of a drag).
class PaletteTest : public ShellTest {
 protected:
  // Options dialogs answer from the script (item -1 when nothing is queued).
  void SetUp() override {
    ShellTest::SetUp();
    SetDialogScript(true);
    RecordedDialogs().clear();
    ScriptedDialogResults().clear();
  }
  void TearDown() override {
    SetDialogScript(false);
    ShellTest::TearDown();
  }
  void Script(std::vector<std::function<void()>> steps) {
    steps_.assign(steps.begin(), steps.end());
    host::headless::SetIdleHandler([this] {
      if (steps_.empty()) return false;
      std::function<void()> step = steps_.front();
      steps_.pop_front();
      step();
      return true;
    });
  }
  // A press at the point; the next two waits take the screen, move by (dx, dy) with the
  // button held, take the screen again and let go.
  void PressToDragOutline(win32::POINT press, int dx, int dy, std::vector<std::uint32_t>* before,
                          std::vector<std::uint32_t>* during) {
    Script({[=] {
              *before = ScreenPixels(kWholeScreen);
              host::headless::MoveMouse(press.x + dx, press.y + dy);
            },
            [=] {
              *during = ScreenPixels(kWholeScreen);
              host::headless::ReleaseButton();
            }});
    host::headless::MoveMouse(press.x, press.y);
    host::headless::PressButton();
  }
  // A press at the point, the steps while the button is held, then the release.
  void Drag(win32::POINT from, std::vector<win32::POINT> path) {
    std::vector<std::function<void()>> steps;
    for (win32::POINT p : path) steps.push_back([p] { host::headless::MoveMouse(p.x, p.y); });
    steps.push_back([] { host::headless::ReleaseButton(); });
    Script(steps);
    host::headless::MoveMouse(from.x, from.y);
    host::headless::PressButton();
    Pump();
    EXPECT_TRUE(steps_.empty());
  }
  void Click(win32::POINT at) { Drag(at, {}); }

  std::deque<std::function<void()>> steps_;
};

// A small file of three palettes listed out of order; line ends as given.
std::string SmallMenu(const char* eol, const std::string& palette2Entries = "   1 5200 200 1 0{}   1 5202 202 1 5045{}") {
  std::string text = std::string("Palettes = 3{}") + "Palette = 2{}  Entries = 2{}  Kind, Name = 0 7{}" +
                     palette2Entries + "Palette = 0{}  Entries = 2{}  Kind, Name = 0 6{}   0 0 2 1 0{}   1 5190 190 1 5052{}" +
                     "Palette = 1{}  Entries = 0{}  Kind, Name = 0 nameless{}";
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "{}") == 0) {
      out += eol;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The icons-menu file and its loader.

TEST_F(PaletteTest, TheShippedIconsMenuFileLoadsEveryIconAndKeepsTheFixedRoles) {
  std::string text = IconsMenuText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), std::string::npos) << "the file's lines end with CR alone";
  ASSERT_EQ(Read(text), 0);
  // Every entry line has its icon: the declared counts are the loaded ones.
  std::istringstream lines(text);
  std::string line;
  std::vector<int> declared;
  for (std::size_t at = 0; (at = text.find("Entries =", at)) != std::string::npos; ++at)
    declared.push_back(std::atoi(text.c_str() + at + 9));
  ASSERT_EQ(static_cast<std::int16_t>(declared.size()), gToolPaletteCount);
  std::vector<int> order;
  for (std::size_t at = 0; (at = text.find("Palette =", at)) != std::string::npos; ++at)
    order.push_back(std::atoi(text.c_str() + at + 9));
  for (std::size_t i = 0; i < order.size(); ++i) {
    const ToolPalette& p = gToolPalettes[order[i]];
    EXPECT_EQ(p.entryCount, declared[i]) << "palette " << order[i] << " lost an entry to a missing icon";
    for (std::int16_t e = 0; e < p.entryCount; ++e) {
      if (p.entries[e].state == kGroupEntry) continue;
      EXPECT_NE(p.entries[e].icon, nullptr) << order[i] << "/" << e;
      if (p.kind == kStripGroupKind) {
        EXPECT_NE(p.entries[e].secondIcon, nullptr) << order[i] << "/" << e;
      }
    }
  }
  // The fixed roles: the strip and its groups, the two main sets and their modifier groups.
  EXPECT_EQ(gToolPalettes[kStripPalette].kind, kStripGroupKind);
  EXPECT_LE(gToolPalettes[kStripPalette].entryCount, kStripSlots);
  const std::pair<std::int16_t, std::vector<std::int16_t>> codes[] = {
      {kPlanesGroup, {70, 71, 72, 73}},
      {kDirectionGroup, {90, 91, 92, 93, 94}},
      {kObjectSnapGroup, {100, 101, 102, 103, 104, 105, 106, 107, 108}}};
  for (const auto& [palette, ids] : codes) {
    std::vector<std::int16_t> got;
    for (std::int16_t e = 0; e < gToolPalettes[palette].entryCount; ++e) got.push_back(gToolPalettes[palette].entries[e].toolId);
    EXPECT_EQ(got, ids) << palette;
  }
  EXPECT_STREQ(gToolPalettes[kModelingToolSet].name, "Modeling Tools");
  EXPECT_STREQ(gToolPalettes[kDraftingToolSet].name, "Drafting Tools");
  EXPECT_STREQ(gToolPalettes[26].name, "Topo. Level");
  EXPECT_STREQ(gToolPalettes[28].name, "Self/Copy");
  for (std::int16_t set : {kModelingToolSet, kDraftingToolSet}) {
    std::vector<std::int16_t> groups;
    for (std::int16_t e = 0; e < gToolPalettes[set].entryCount; ++e)
      if (gToolPalettes[set].entries[e].state == kGroupEntry) groups.push_back(gToolPalettes[set].entries[e].toolId);
    for (std::int16_t modifier : {1, 8, 10})
      EXPECT_NE(std::find(groups.begin(), groups.end(), set + modifier), groups.end()) << set << "+" << modifier;
  }
}

TEST_F(PaletteTest, TheLoaderPlacesPalettesByIndexAndDropsToolsWithoutIcons) {
  for (const char* eol : {"\r", "\n", "\r\n"}) {
    SCOPED_TRACE(testing::Message() << "line end " << (eol[0] == '\r' ? (eol[1] ? "CR LF" : "CR") : "LF"));
    ASSERT_EQ(Read(SmallMenu(eol)), 0);
    ASSERT_EQ(gToolPaletteCount, 3);
    EXPECT_EQ(gToolPalettes[0].entryCount, 2);
    EXPECT_EQ(gToolPalettes[0].entries[0].state, kGroupEntry);
    EXPECT_EQ(gToolPalettes[0].entries[0].toolId, 2);
    EXPECT_EQ(gToolPalettes[0].entries[1].toolId, 190);
    EXPECT_EQ(gToolPalettes[0].entries[1].optionsDialog, 5052);
    EXPECT_STREQ(gToolPalettes[0].name, "Modeling Tools");
    EXPECT_EQ(gToolPalettes[1].entryCount, 0);
    EXPECT_STREQ(gToolPalettes[1].name, " ") << "a word where the name index belongs gives the default name";
    EXPECT_EQ(gToolPalettes[2].entries[1].toolId, 202);
    EXPECT_EQ(gToolPalettes[2].floatingPalette, -1);
  }
  // Two tools in a row whose icons are missing go; the tool after them moves up.
  std::string three = SmallMenu("\r", "   1 9990 200 1 0\r   1 9991 201 1 0\r   1 5202 202 1 0\r");
  three.replace(three.find("Entries = 2"), 11, "Entries = 3");
  ASSERT_EQ(Read(three), 0);
  EXPECT_EQ(gToolPalettes[2].entryCount, 1);
  EXPECT_EQ(gToolPalettes[2].entries[0].toolId, 202);
}

TEST_F(PaletteTest, TheLoaderRefusesDamagedFilesAndKeepsWhatItHad) {
  ASSERT_EQ(Read(SmallMenu("\r")), 0);
  const std::string good = SmallMenu("\r");
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"no palette count", "Palettes 3\r"},
      {"cut in a palette header", good.substr(0, good.find("Entries = 2"))},
      {"cut in an entry line", good.substr(0, good.find("5202") + 2)},
      {"cut before the last palette", good.substr(0, good.find("Palette = 1"))},
      {"index repeated", replaced("Palette = 1", "Palette = 2")},
      {"index out of range", replaced("Palette = 1", "Palette = 3")},
      {"negative index", replaced("Palette = 1", "Palette = -1")},
      {"negative count", replaced("Entries = 0", "Entries = -1")},
      {"huge count", replaced("Entries = 0", "Entries = 30000")},
      {"group naming no palette", replaced("   0 0 2 1 0", "   0 0 7 1 0")},
      {"negative palette count", replaced("Palettes = 3", "Palettes = -3")},
  };
  for (const auto& [name, text] : cases) {
    EXPECT_EQ(Read(text), kDamagedDataCode) << name;
    // A refused file leaves the palettes as they were.
    ASSERT_EQ(gToolPaletteCount, 3) << name;
    EXPECT_EQ(gToolPalettes[0].entries[1].toolId, 190) << name;
  }
}

// ---------------------------------------------------------------------------------------------
// Palette state.

TEST_F(PaletteTest, ThePaletteStateBlockWritesReadsAndTravelsInMenuFiles) {
  std::FILE* f = std::tmpfile();
  ASSERT_EQ(WritePaletteState(f), 0);
  EXPECT_EQ(std::ftell(f), 5);
  std::rewind(f);
  unsigned char bytes[8] = {};
  EXPECT_EQ(std::fread(bytes, 1, 8, f), 5u);
  EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 5), (std::vector<unsigned char>{0, 0, 0, 0, 1}));
  std::rewind(f);
  EXPECT_EQ(ReadPaletteState(-1, f), 0);
  std::fclose(f);

  // Big-endian, one code 0x0502: entry 2 of palette 5.
  f = std::tmpfile();
  const unsigned char big[] = {0, 0, 0, 0, 0, 0, 1, 5, 2};
  std::fwrite(big, 1, sizeof big, f);
  std::rewind(f);
  EXPECT_EQ(ReadPaletteState(-1, f), 0);
  std::fclose(f);
  EXPECT_EQ(gToolPalettes[5].entries[2].state, kGroupEntry);
  EXPECT_EQ(gToolPalettes[5].entries[2].available, 1) << "a group entry is never removed";
  // Entry 13 of palette 5 is a tool: code 0x050D.
  f = std::tmpfile();
  const unsigned char tool[] = {0, 0, 0, 0, 0, 0, 1, 5, 13};
  std::fwrite(tool, 1, sizeof tool, f);
  std::rewind(f);
  EXPECT_EQ(ReadPaletteState(-1, f), 0);
  std::fclose(f);
  EXPECT_EQ(gToolPalettes[5].entries[13].available, 0);
  // A list the count promised but the file cut short changes nothing.
  f = std::tmpfile();
  const unsigned char cut[] = {0, 0, 0, 0, 1, 2, 0, 13, 5};
  std::fwrite(cut, 1, sizeof cut, f);
  std::rewind(f);
  EXPECT_EQ(ReadPaletteState(-1, f), kEndOfFileCode);
  std::fclose(f);
  EXPECT_EQ(gToolPalettes[5].entries[13].available, 1);
  // A count of 65535 over one code: found short before the list is allocated.
  f = std::tmpfile();
  const unsigned char most[] = {0, 0, 0, 0, 1, 0xFF, 0xFF, 13, 5};
  std::fwrite(most, 1, sizeof most, f);
  std::rewind(f);
  win32::SetGlobalAllocLimitForTesting(4096);
  EXPECT_EQ(ReadPaletteState(-1, f), kEndOfFileCode);
  win32::SetGlobalAllocLimitForTesting(0);
  std::fclose(f);

  // With a tool at entry 2 of palette 5, the big-endian code removes it.
  std::string six = "Palettes = 6\r";
  for (int i = 0; i < 5; ++i) six += "Palette = " + std::to_string(i) + "\r Entries = 0\r Kind = 0 1\r";
  six += "Palette = 5\r Entries = 3\r Kind = 0 6\r 1 5190 190 1 0\r 1 5200 200 1 0\r 1 5202 202 1 0\r";
  ASSERT_EQ(Read(six), 0);
  f = std::tmpfile();
  std::fwrite(big, 1, sizeof big, f);
  std::rewind(f);
  EXPECT_EQ(ReadPaletteState(-1, f), 0);
  std::fclose(f);
  EXPECT_EQ(gToolPalettes[5].entries[2].available, 0);
  EXPECT_EQ(gToolPalettes[5].availableCount, 2);
  ASSERT_EQ(Read(IconsMenuText()), 0);

  // Saved to a menu file and loaded back; the old file is replaced whole.
  apptest::TempFolder folder;
  std::int16_t number = 0;
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folder.path()) + "\\").c_str(), &number), noErr);
  { std::ofstream(folder.path() + "/Menus", std::ios::binary) << "an older file, longer than the block"; }
  gToolPalettes[6].entries[3].available = 0;
  gToolPalettes[18].entries[0].available = 0;
  const unsigned char name[] = "\x05Menus";
  ASSERT_EQ(WriteMenuFile(name, number), 0);
  std::ifstream saved(folder.path() + "/Menus", std::ios::binary);
  std::string block((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_EQ(block, std::string("\0\0\0\0\1\2\0\3\6\0\x12", 11));
  ReadPaletteState(0, nullptr);
  EXPECT_EQ(gToolPalettes[6].entries[3].available, 1);
  ASSERT_EQ(LoadMenuFile("Menus", number), 0);
  EXPECT_EQ(gToolPalettes[6].entries[3].available, 0);
  EXPECT_EQ(gToolPalettes[18].entries[0].available, 0);
  EXPECT_EQ(gToolPalettes[6].entries[2].available, 1);
}

// The walks the program makes over its palettes, which must hold for any palettes a file
// gave: counts, positions, entries found by id, and groups that name palettes of the set.
void WalkPalettes() {
  CountAllPaletteTools();
  for (std::int16_t p = 0; p < gToolPaletteCount; ++p) {
    const ToolPalette& palette = gToolPalettes[p];
    ASSERT_GE(palette.entryCount, 0);
    ASSERT_TRUE(palette.entryCount == 0 || palette.entries != nullptr);
    const std::int16_t shown = CountShownEntries(p);
    ASSERT_LE(shown, palette.entryCount);
    for (std::int16_t at = 0; at < shown; ++at) {
      const std::int16_t e = EntryAtPosition(p, at);
      ASSERT_TRUE(e >= -1 && e < palette.entryCount) << p << "/" << at;
      if (e >= 0) { ASSERT_EQ(PositionOfEntry(p, e), at) << p << "/" << e; }
    }
    for (std::int16_t e = 0; e < palette.entryCount; ++e) {
      const ToolEntry& entry = palette.entries[e];
      if (entry.state == kGroupEntry) {
        ASSERT_NE(PaletteAt(entry.toolId), nullptr) << p << "/" << e;
      } else {
        ASSERT_NE(entry.icon, nullptr) << p << "/" << e;
        FindPaletteEntry(p, entry.toolId);
      }
    }
  }
}

// The icons-menu file the program ships, damaged: each copy gives palettes the program can
// count and walk, or is refused with a code and the palettes read before stay.
TEST_F(PaletteTest, MutatedIconsMenuFilesGiveSoundPalettesOrAreRefused) {
  const std::string shipped = IconsMenuText();
  ASSERT_EQ(Read(shipped), 0);
  mutation::Mutator mutate(5101, 40);  // the palette count and the first palette's header
  int read = 0, refused = 0;
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE(round);
    const std::int16_t before = gToolPaletteCount;
    ToolPalette* palettes = gToolPalettes;
    const std::int16_t code = Read(mutate(shipped));
    if (code) {
      ++refused;
      ASSERT_TRUE(code == kDamagedDataCode || code == -108) << code;
      ASSERT_EQ(gToolPaletteCount, before);
      ASSERT_EQ(gToolPalettes, palettes);
      continue;
    }
    ++read;
    ASSERT_GT(gToolPaletteCount, 0);
    ASSERT_NO_FATAL_FAILURE(WalkPalettes());
  }
  EXPECT_GT(read, 60);
  EXPECT_GT(refused, 60);
  ASSERT_EQ(Read(shipped), 0);
}

// A menu file the program saved, damaged: each copy is loaded, leaving available flags the
// palettes can count, or refused with its alert.
TEST_F(PaletteTest, MutatedMenuFilesLoadOrAreRefused) {
  apptest::TempFolder folder;
  std::int16_t number = 0;
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folder.path()) + "\\").c_str(), &number), noErr);
  gToolPalettes[6].entries[3].available = 0;
  gToolPalettes[18].entries[0].available = 0;
  gToolPalettes[5].entries[13].available = 0;
  const unsigned char name[] = "\x05Menus";
  ASSERT_EQ(WriteMenuFile(name, number), 0);
  std::string saved;
  {
    std::ifstream in(folder.path() + "/Menus", std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(saved.size(), 13u);
  mutation::Mutator mutate(5102, 13);
  int loaded = 0, refused = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    std::ofstream(folder.path() + "/Menus", std::ios::binary) << mutate(saved);
    RecordedAlerts().clear();
    const std::int16_t code = LoadMenuFile("Menus", number);
    if (code) {
      ++refused;
      ASSERT_FALSE(RecordedAlerts().empty()) << code;
    } else {
      ++loaded;
      ASSERT_TRUE(RecordedAlerts().empty());
    }
    for (std::int16_t p = 0; p < gToolPaletteCount; ++p)
      for (std::int16_t e = 0; e < gToolPalettes[p].entryCount; ++e)
        ASSERT_LE(gToolPalettes[p].entries[e].available, 1);
    ASSERT_NO_FATAL_FAILURE(WalkPalettes());
  }
  EXPECT_GT(loaded, 40);
  EXPECT_GT(refused, 20);
}

TEST_F(PaletteTest, DimmingCountsActiveToolsAndStripStateFollowTheRules) {
  ToolEntry& pick = gToolPalettes[kModelingToolSet].entries[0];
  ASSERT_EQ(pick.toolId, 190);
  DimPaletteTool(kModelingToolSet, 190, -1, 0);
  EXPECT_EQ(pick.dimCount, 0);
  DimPaletteTool(kModelingToolSet, 190, 1, 1);
  DimPaletteTool(kModelingToolSet, 190, 1, 1);
  DimPaletteTool(kModelingToolSet, 190, -1, 1);
  EXPECT_EQ(pick.dimCount, 1);
  DimPaletteTool(kModelingToolSet, 190, 255, 1);
  EXPECT_EQ(pick.dimCount, 0);
  // A tool inside a group is found through the group.
  DimPaletteTool(kModelingToolSet, 202, 1, 1);
  EXPECT_EQ(FindPaletteEntry(kModelingToolSet, 202)->dimCount, 1);

  // Two highlighted tools: the first stays active, the second becomes plain.
  ToolPalette& set = gToolPalettes[kModelingToolSet];
  std::int16_t last = static_cast<std::int16_t>(set.entryCount - 1);
  set.entries[0].state = -1;
  set.entries[last].state = -1;
  SetActiveToolsFromPalette(kModelingToolSet);
  EXPECT_EQ(gActiveToolId, 190);
  EXPECT_EQ(set.entries[last].state, 1);
  set.entries[0].state = 1;
  for (std::int16_t e = 0; e < set.entryCount; ++e)
    if (set.entries[e].state == kGroupEntry)
      for (std::int16_t k = 0; k < gToolPalettes[set.entries[e].toolId].entryCount; ++k) {
        std::int16_t& s = gToolPalettes[set.entries[e].toolId].entries[k].state;
        if (s < 0 && set.entries[e].toolId != 6 && set.entries[e].toolId != 13 && set.entries[e].toolId != 15) s = -s;
      }
  SetActiveToolsFromPalette(kModelingToolSet);
  EXPECT_EQ(gActiveToolId, -1);

  // A new window's strip from its settings: plane code 6 is choice 2, entry 1 lit.
  WindowRecord& w = gWindowRecords[gCurrentWindow];
  w.activePlane = 6;
  w.gridSnap = 0;
  w.directionSnap = 3;
  w.objectSnap = 5;
  InitWindowStripState(gCurrentWindow);
  EXPECT_EQ(w.stripChoices[0], 2);
  EXPECT_EQ(w.stripStates[0], -2);
  EXPECT_EQ(w.stripStates[1], -1);
  EXPECT_EQ(w.stripStates[2], 1);
  EXPECT_EQ(w.stripChoices[3], 3);
  EXPECT_EQ(w.stripChoices[4], 5);
  LoadWindowStripState(gCurrentWindow);
  EXPECT_EQ(gToolPalettes[kStripPalette].entries[1].state, -1);
  EXPECT_EQ(gToolPalettes[kPlanesGroup].entries[2].state, -2);
  EXPECT_EQ(gToolPalettes[kPlanesGroup].entries[0].state, 1);
  EXPECT_EQ(gToolPalettes[kObjectSnapGroup].entries[5].state, -2);
  InitWindowStripState(-1);  // nothing for no window
}

// ---------------------------------------------------------------------------------------------
// The palettes on the screen.

TEST_F(PaletteTest, StartUpMakesThePalettesOfTheTypeTableAndDrawsTheTools) {
  const std::pair<std::int16_t, bool> shown[] = {{0, true},  {1, true},  {2, true},  {3, false},
                                                 {4, true},  {6, true},  {7, false}, {8, true},
                                                 {9, false}, {10, false}, {11, true}, {12, true}};
  for (const auto& [index, visible] : shown) {
    FloatingPalette* f = FloatingPaletteAt(index);
    ASSERT_NE(f->window, nullptr) << index;
    EXPECT_EQ(GetWRefCon(f->window), kPaletteRefBase + index);
    EXPECT_EQ(win32::IsWindowVisible(f->window) != 0, visible) << index;
  }
  for (std::int16_t index : {5, 13, 14, 15, 43}) EXPECT_EQ(FloatingPaletteAt(index)->window, nullptr) << index;
  EXPECT_EQ(WindowSize(FloatingPaletteAt(kCoordinatesPalette)->window), (Point{133, 60}));
  EXPECT_EQ(WindowSize(FloatingPaletteAt(kLayersPalette)->window), (Point{133, 85}));
  // The Surface Styles palette is made to whole cells of 36: four columns and two rows,
  // without the blank band 192 x 118 would leave.
  EXPECT_EQ(WindowSize(FloatingPaletteAt(kStylesPalette)->window), (Point{165, 105}));
  EXPECT_STREQ(FloatingPaletteAt(kLightsPalette)->title, "Lights");
  // The Tools palette shows the modeling set, one 31-pixel cell per shown entry.
  FloatingPalette* tools = FloatingPaletteAt(kToolsPalette);
  EXPECT_EQ(tools->contentIndex, kModelingToolSet);
  EXPECT_EQ(tools->orientation, 1);
  EXPECT_EQ(WindowSize(tools->window).v, 31 * CountShownEntries(kModelingToolSet) + 11);
  // The current window's drawing area leaves the palettes out.
  EXPECT_TRUE(gDrawingAreaRegion);

  Pump();
  EXPECT_TRUE(host::headless::SavePng(apptest::BuildFolder() + "/palettes.png"));
  win32::RECT r{};
  win32::GetWindowRect(tools->window, &r);
  std::vector<std::uint32_t> pixels = ScreenPixels(r);
  int width = r.right - r.left, height = r.bottom - r.top;
  std::string written = apptest::BuildFolder() + "/palettes_tools.png";
  ASSERT_TRUE(WritePng(written, pixels, width, height));
  int gw = 0, gh = 0;
  std::vector<std::uint32_t> golden = ReadPng(std::string(KELVQ_TEST_DATA_DIR) + "/palettes/tools.png", &gw, &gh);
  ASSERT_FALSE(golden.empty()) << "no golden image; the drawing is in " << written;
  ASSERT_EQ(gw, width);
  ASSERT_EQ(gh, height);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) differ += pixels[i] != golden[i];
  EXPECT_EQ(differ, 0u) << "see " << written;
}

TEST_F(PaletteTest, ClickingAToolCellChoosesAndHighlightsIt) {
  ToolPalette& set = gToolPalettes[kModelingToolSet];
  std::int16_t last = static_cast<std::int16_t>(set.entryCount - 1);
  std::int16_t id = set.entries[last].toolId;
  ASSERT_NE(gActiveToolId, id);
  Click(CellCentre(kToolsPalette, CountShownEntries(kModelingToolSet) - 1));
  EXPECT_EQ(gActiveToolId, id);
  EXPECT_LT(set.entries[last].state, 0);
  EXPECT_GT(set.entries[0].state, 0) << "the pick tool's cell is released";

  // Ctrl+Shift on a tool with options runs its dialog and still chooses the tool.
  RecordedDialogs().clear();
  ScriptedDialogResults().push_back(1);
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::KeyDown(win32::VK_SHIFT);
  Click(CellCentre(kToolsPalette, 0));
  host::headless::KeyUp(win32::VK_SHIFT);
  host::headless::KeyUp(win32::VK_CONTROL);
  Pump();
  EXPECT_EQ(gActiveToolId, 190);
  EXPECT_EQ(RecordedDialogs(), (std::vector<std::int16_t>{5052}));
  EXPECT_EQ(gToolOptionsResult, 1);
}

TEST_F(PaletteTest, APopOutChoosesItsEntryAndTearsOffIntoAFloatingPalette) {
  // The Polygons group (palette 7), the fifth entry of the modeling set.
  constexpr std::int16_t kGroup = 7;
  ToolPalette& set = gToolPalettes[kModelingToolSet];
  std::int16_t position = PositionOfEntry(kModelingToolSet, 4);
  ASSERT_EQ(set.entries[4].toolId, kGroup);
  ToolPalette& group = gToolPalettes[kGroup];
  Rect source = GlobalContent(kToolsPalette);
  Rect cell = CellOf(kToolsPalette, position);
  win32::POINT press = CellCentre(kToolsPalette, position);
  // The pop-out is a row right of the palette, level with the cell.
  Point centre = [&] {
    Point p{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    GrafPtr saved = CurrentPort();
    SetPort(FloatingPaletteAt(kToolsPalette)->window);
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
  }();
  auto popoutCell = [&](int k) { return ScreenOfGlobal(Point{source.right + 1 + k * 31 + 15, centre.v}); };
  Drag(press, {popoutCell(0), popoutCell(1), popoutCell(2)});
  EXPECT_EQ(gActiveToolId, group.entries[2].toolId);
  EXPECT_EQ(group.entries[2].state, -kShownEntry);
  EXPECT_EQ(group.entries[1].state, kToolEntry);

  // Dragged away from the pop-out, the group becomes floating palette 15.
  win32::POINT away{popoutCell(1).x + 40, popoutCell(1).y + 150};
  Drag(press, {popoutCell(0), popoutCell(1), win32::POINT{away.x, away.y - 60}, away});
  FloatingPalette* torn = FloatingPaletteAt(kFirstTornOffPalette);
  ASSERT_NE(torn->window, nullptr);
  EXPECT_TRUE(win32::IsWindowVisible(torn->window));
  EXPECT_EQ(torn->contentIndex, kGroup);
  EXPECT_EQ(group.floatingPalette, kFirstTornOffPalette);
  EXPECT_STREQ(torn->title, group.name);
  EXPECT_EQ(gActiveToolId, group.entries[2].toolId) << "tearing off chooses nothing";
  Pump();

  // A click in the torn-off palette chooses its tool.
  Click(CellCentre(kFirstTornOffPalette, PositionOfEntry(kGroup, 4)));
  EXPECT_EQ(gActiveToolId, group.entries[4].toolId);
  EXPECT_EQ(group.entries[4].state, -kShownEntry);

  // Its close box destroys it.
  ClosePalette(kFirstTornOffPalette);
  EXPECT_EQ(torn->window, nullptr);
  EXPECT_EQ(group.floatingPalette, -1);
}

// Choosing a tool from a pop-out releases the old tool's cell where it is: the palette on
// the screen is then the palette drawn anew.
TEST_F(PaletteTest, AToolChosenFromAPopOutRedrawsTheCellsWhereTheyAre) {
  constexpr std::int16_t kGroup = 7;
  ASSERT_EQ(gActiveToolId, 190);
  FloatingPalette* tools = FloatingPaletteAt(kToolsPalette);
  Rect source = GlobalContent(kToolsPalette);
  const std::int16_t position = PositionOfEntry(kModelingToolSet, 4);
  win32::POINT press = CellCentre(kToolsPalette, position);
  Drag(press, {ScreenOfGlobal(Point{source.right + 1 + 15, press.y - gGlobalOrigin.y}),
               ScreenOfGlobal(Point{source.right + 1 + 31 + 15, press.y - gGlobalOrigin.y})});
  Pump();
  EXPECT_EQ(gActiveToolId, gToolPalettes[kGroup].entries[1].toolId);
  win32::RECT r{};
  win32::GetWindowRect(tools->window, &r);
  const std::vector<std::uint32_t> shown = ScreenPixels(r);
  InvalidatePaletteContent(kToolsPalette);
  Pump();
  const std::vector<std::uint32_t> drawn = ScreenPixels(r);
  std::size_t differ = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) differ += shown[i] != drawn[i];
  EXPECT_EQ(differ, 0u);
}

// ---------------------------------------------------------------------------------------------
// Keys and sizes.

TEST_F(PaletteTest, ShortcutLettersAndViewKeysMapAsTheTablesSay) {
  struct Case {
    std::int16_t letter, modifiers, id, palette;
  };
  const Case cases[] = {
      {'X', optionKey, 'F', kPlanesGroup},          {'X', controlKey, 'Z', kDirectionGroup},
      {'X', controlKey | shiftKey, 'Z', kDirectionGroup}, {'D', optionKey, 0, -1},
      {'D', controlKey, '\\', kDirectionGroup},      {'C', optionKey, 262, 13},
      {'G', optionKey, 'P', kStripPalette},           {'N', controlKey, 'd', kObjectSnapGroup},
      {'X', 0, 0, -1},                                {'X', cmdKey, 0, -1},
      {'Q', optionKey, 0, -1},
  };
  for (const Case& c : cases) {
    std::int16_t palette = -1;
    EXPECT_EQ(ShortcutForLetter(c.letter, c.modifiers, &palette), c.id) << char(c.letter) << " " << c.modifiers;
    if (c.id) {
      EXPECT_EQ(palette, c.palette) << char(c.letter);
    }
  }
  const std::tuple<char, int, std::int16_t> keys[] = {{'[', 1, 'n'}, {'[', 0, 'p'}, {']', 1, 'o'}, {'.', 0, 0},
                                                      {'.', 1, 'r'}, {'/', 1, 130}, {'a', 0, 0}};
  for (const auto& [ch, shifted, code] : keys)
    EXPECT_EQ(MapKeyToViewCommand(ch, static_cast<std::int16_t>(shifted)), code) << ch << shifted;

  // Ctrl+Shift+C picks pick level 2 and shows it in its group.
  std::int16_t scan = static_cast<std::int16_t>(win32::MapVirtualKeyA('C', 0));
  EXPECT_EQ(DoToolShortcut(gCurrentWindow, scan, optionKey), 1);
  EXPECT_EQ(gCurrentPickLevel, 2);
  EXPECT_EQ(gToolPalettes[13].entries[2].state, -kShownEntry);
  EXPECT_EQ(DoToolShortcut(gCurrentWindow, scan, 0), 0);
}

TEST_F(PaletteTest, GrowZoomAndCollapseFollowTheSizeRules) {
  struct Grow {
    std::int16_t type;
    std::int32_t width, height;  // the window size dragged to
    Point expected;
  };
  const Grow grows[] = {
      {kPromptsPalette, 400, 100, {400, 93}}, {kPromptsPalette, 250, 60, {298, 82}},
      {kLayersPalette, 90, 100, {120, 97}},   {kLayersPalette, 133, 85, {133, 85}},
      {kProfilesPalette, 125, 86, {125, 86}}, {kProfilesPalette, 20, 20, {53, 86}},
      {kColorsPalette, 100, 100, {96, 93}},
  };
  for (const Grow& g : grows)
    EXPECT_EQ(SnapPaletteGrowSize(g.type, g.width + 2, g.height + 2), g.expected) << g.type << " " << g.width << "x" << g.height;

  // The Coordinates palette zooms between its wide and tall layouts.
  FloatingPalette* coords = FloatingPaletteAt(kCoordinatesPalette);
  ZoomPalette(kCoordinatesPalette);
  EXPECT_EQ(WindowSize(coords->window), (Point{400, 30}));
  EXPECT_EQ(coords->orientation, 0);
  ZoomPalette(kCoordinatesPalette);
  EXPECT_EQ(WindowSize(coords->window), (Point{133, 60}));
  EXPECT_EQ(coords->orientation, 1);

  // Collapsing keeps only the title strip and clears the type's shown flag.
  FloatingPalette* layers = FloatingPaletteAt(kLayersPalette);
  CollapsePalette(kLayersPalette, 1, 1);
  EXPECT_EQ(layers->collapsed, 1);
  EXPECT_EQ(WindowSize(layers->window), (Point{133, 11}));
  EXPECT_EQ(*PaletteShownFlag(kLayersPalette), 0);
  CollapsePalette(kLayersPalette, 1, 1);
  EXPECT_EQ(WindowSize(layers->window), (Point{133, 85}));
  EXPECT_EQ(*PaletteShownFlag(kLayersPalette), 1);

  // Shown again from the Palettes menu, a palette is remembered as shown unless it is
  // collapsed (a tall list palette included).
  std::int16_t item = 0;
  for (std::int16_t i = 0; i < gPalettesMenuCount; ++i)
    if (gPalettesMenuPalettes[i] == kLayersPalette) item = static_cast<std::int16_t>(i + 1);
  ASSERT_GT(item, 0);
  DoPalettesMenu(item);
  EXPECT_FALSE(win32::IsWindowVisible(layers->window));
  EXPECT_EQ(*PaletteShownFlag(kLayersPalette), 0);
  DoPalettesMenu(item);
  EXPECT_TRUE(win32::IsWindowVisible(layers->window));
  EXPECT_EQ(layers->orientation, 1);
  EXPECT_EQ(*PaletteShownFlag(kLayersPalette), 1);

  // A drag of the Layers grow box, scripted, sizes the window by the same rules.
  Pump();
  Rect port{};
  GetPortRect(&port, layers->window);
  win32::POINT corner = ScreenOf(layers->window, Point{port.right - 4, port.bottom - 4});
  Drag(corner, {win32::POINT{corner.x - 43, corner.y + 15}});
  EXPECT_EQ(WindowSize(layers->window), (Point{120, 97}));
}

}  // namespace

namespace {

TEST_F(PaletteTest, LongPathsAreShortenedInTheMiddleToFitTheirRow) {
  SetPort(FloatingPaletteAt(kLayersPalette)->window);
  auto width = [](const std::string& s) {
    unsigned char p[256];
    p[0] = static_cast<unsigned char>(s.size());
    std::memcpy(p + 1, s.data(), s.size());
    return StringWidth(p);
  };
  const std::string shortPath = "C:\\kelvQ\\";
  EXPECT_EQ(ShortenedPath(shortPath, width(shortPath)), shortPath);
  const std::string path = "C:\\Projects\\Houses\\Harbour Street\\Number Twelve\\kitchen.qpr";
  for (std::int32_t room : {180, 220, 260}) {
    std::string s = ShortenedPath(path, room);
    SCOPED_TRACE(s);
    ASSERT_EQ(s.rfind("C:\\Projects\\", 0), 0u) << "the head keeps the first two components";
    ASSERT_NE(s.find("..."), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 12), "\\kitchen.qpr");
    // Characters are added until the string no longer fits: it is the first that does
    // not, so one character fewer on the side last grown fits.
    std::size_t dots = s.find("...");
    std::string lessTail = s.substr(0, dots + 3) + s.substr(dots + 4);
    std::string lessHead = s.substr(0, dots - 1) + s.substr(dots);
    EXPECT_GE(width(s), room);
    EXPECT_TRUE(width(lessTail) < room || width(lessHead) < room);
  }
  EXPECT_EQ(ShortenedPath(path, 10), "C:\\Projects\\...\\kitchen.qpr") << "nothing is added once the start is too wide";
  EXPECT_EQ(ShortenedPath(path, 1000), path);
}

}  // namespace

namespace {

// The Colors palette on the screen: the centre of colour cell k (counted from the first
// shown), and the screen pixel at a point of the palette's port.
win32::POINT ColorCellCentre(std::int16_t k) {
  FloatingPalette* f = FloatingPaletteAt(kColorsPalette);
  std::int16_t columns = static_cast<std::int16_t>(f->contentIndex & 0xFF);
  return ScreenOf(f->window, Point{1 + (k - 1) % columns * 20 + 10, 2 + (k - 1) / columns * 20 + 10});
}

std::uint32_t PalettePixel(std::int16_t k, std::int32_t dh, std::int32_t dv) {
  FloatingPalette* f = FloatingPaletteAt(kColorsPalette);
  std::int16_t columns = static_cast<std::int16_t>(f->contentIndex & 0xFF);
  win32::POINT p = ScreenOf(f->window, Point{1 + (k - 1) % columns * 20 + dh, 2 + (k - 1) / columns * 20 + dv});
  return host::headless::Pixel(p.x, p.y) & 0xFFFFFF;
}

// A press and release at once: the palette acts on the press and tracks nothing.
void Tap(win32::POINT at) {
  host::headless::MoveMouse(at.x, at.y);
  host::headless::PressButton();
  host::headless::ReleaseButton();
  ShellTest::Pump();
}

// The same with Ctrl and Alt held: deleting a colour.
void CtrlAltTap(win32::POINT at) {
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::KeyDown(win32::VK_MENU);
  Tap(at);
  host::headless::KeyUp(win32::VK_MENU);
  host::headless::KeyUp(win32::VK_CONTROL);
}

std::uint32_t Rgb(const RGBColor& c) {
  return static_cast<std::uint32_t>(ReduceComponent(c.red)) << 16 |
         static_cast<std::uint32_t>(ReduceComponent(c.green)) << 8 | ReduceComponent(c.blue);
}

bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

// A triangle of the given colour in the window's project.
std::int32_t ColoredTriangle(std::int16_t slot, std::int16_t color) {
  WindowRecord& w = gWindowRecords[slot];
  EXPECT_EQ(GrowObjectArray(slot, 1), 0);
  std::int32_t index = ++*w.project.lastObject;
  EXPECT_EQ(ReserveNewObjectArrays(slot, index, 1, 1, 3, 3), 0);
  ObjectRecord& o = w.project.objects[index];
  o.points[0] = {0, 0, 0};
  o.points[1] = {100, 0, 0};
  o.points[2] = {0, 100, 0};
  o.lastPoint = 2;
  o.lastFace = 0;
  o.lastOutline = 0;
  o.lastSegment = 2;
  o.faces[0] = {0, 0, 0};
  o.outlines[0] = {0, 0, 0, 0, 0};
  for (std::int32_t i = 0; i < 3; ++i) o.segments[i] = {i, 0, -1, (i + 2) % 3, (i + 1) % 3, 0};
  SetObjectAttributeShort(&o, color, kTagColor);
  return index;
}

// The Profiles palette draws its grid, selects by a click and opens the Profiles dialog
// on a click with Option.
TEST_F(PaletteTest, TheProfilesPaletteDrawsSelectsAndOpensItsDialog) {
  ASSERT_EQ(gCurrentWindowKind, kModelingToolSet);
  FreeProfileTable(&gProfileTable);
  ASSERT_EQ(GrowProfileTable(&gProfileTable, 2), 0);
  for (int i = 0; i < 2; ++i) {
    ProfileRecord& p = gProfileTable.profiles[i];
    p.points = reinterpret_cast<ProfilePoint*>(NewPtr(3 * sizeof(ProfilePoint)));
    p.points[0] = {0, 0}, p.points[1] = {0.5, 1}, p.points[2] = {1, 0};
    p.lastPoint = 2, p.width = 10, p.height = 5, p.aspect = 2;
  }
  gProfileTable.last = 1;
  gProfileTable.current = 0;
  FloatingPalette* f = FloatingPaletteAt(kProfilesPalette);
  ShowHidePalette(kProfilesPalette, 1, 1);
  BringToFront(f->window);
  RedrawProfilesPalette();
  Pump();
  EXPECT_EQ(f->contentIndex, 3 + 2 * 256);
  Rect port{};
  GetPortRect(&port, f->window);
  // Cells at (left + 3 + 36 column, top + 15): the selection's frame is 2 pixels outside.
  auto pixel = [&](int column, int dh, int dv) {
    win32::POINT p = ScreenOf(f->window, Point{port.left + 3 + 36 * column + dh, port.top + 15 + dv});
    return host::headless::Pixel(p.x, p.y) & 0xFFFFFF;
  };
  EXPECT_EQ(pixel(0, -2, 10), 0u) << "selected: the thick frame";
  EXPECT_EQ(pixel(1, 0, 10), 0u) << "the other: a thin frame";
  EXPECT_NE(pixel(1, -2, 10), 0u);
  EXPECT_NE(pixel(2, 0, 10), 0u) << "no third profile";
  Tap(ScreenOf(f->window, Point{port.left + 3 + 36 + 16, port.top + 15 + 16}));
  EXPECT_EQ(gProfileTable.current, 1);
  EXPECT_EQ(pixel(1, -2, 10), 0u);
  EXPECT_NE(pixel(0, -2, 10), 0u);
  // Option (Ctrl+Shift) runs the dialog.
  ScriptedDialogResults().push_back(2);
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::KeyDown(win32::VK_SHIFT);
  Tap(ScreenOf(f->window, Point{port.left + 3 + 16, port.top + 15 + 16}));
  host::headless::KeyUp(win32::VK_SHIFT);
  host::headless::KeyUp(win32::VK_CONTROL);
  EXPECT_EQ(RecordedDialogs(), (std::vector<std::int16_t>{2938}));
  EXPECT_EQ(gProfileTable.current, 0);
  FreeProfileTable(&gProfileTable);
}

TEST_F(PaletteTest, TheColorsPalettePicksAddsAndDeletesColours) {
  ASSERT_GE(gCurrentWindow, 0);
  const std::int16_t slot = gCurrentWindow;
  FloatingPalette* f = FloatingPaletteAt(kColorsPalette);
  WindowColorTable* t = CurrentColorTable();
  ASSERT_EQ(t->colorMode, kExtendedColorMode);
  // Laid out for the extended palette at start-up: 7 columns, 3 rows, a scroll bar.
  EXPECT_EQ(gColorsPaletteMode, kExtendedColorMode);
  EXPECT_EQ(WindowSize(f->window), (Point{156, 73}));
  ASSERT_NE(f->scrollBar, nullptr);
  EXPECT_EQ(f->contentIndex, 7 + 3 * 256);
  ShowHidePalette(kColorsPalette, 1, 1);
  BringToFront(f->window);
  Pump();

  // A click makes colour 3 current; the frame moves from cell 1 to cell 3.
  ASSERT_EQ(t->currentColor, 1);
  EXPECT_EQ(PalettePixel(1, 0, 0), 0u) << "the current colour's frame is black";
  Tap(ColorCellCentre(3));
  EXPECT_EQ(t->currentColor, 3);
  EXPECT_TRUE(Near(PalettePixel(1, 0, 0), Rgb(t->colors[0]))) << std::hex << PalettePixel(1, 0, 0);
  EXPECT_EQ(PalettePixel(3, 0, 0), 0u);
  EXPECT_EQ(PalettePixel(3, 1, 1), 0u);
  EXPECT_EQ(PalettePixel(3, 2, 2), 0xFFFFFFu) << "white inside the two black frames";
  EXPECT_TRUE(Near(PalettePixel(3, 9, 9), Rgb(t->colors[2])));

  // Ctrl+Alt deletes colour 3 while objects use 3, 4 and 5: "Change To Closest Color".
  std::int32_t objects[] = {ColoredTriangle(slot, 3), ColoredTriangle(slot, 4), ColoredTriangle(slot, 5)};
  std::int16_t closest = FindNearestColor(t, 3);
  if (closest > 3) --closest;
  const RGBColor fourth = t->colors[3];
  RecordedAlerts().clear();
  ScriptedAlertItems().push_back(1);
  host::headless::AdvanceClock(2000);
  CtrlAltTap(ColorCellCentre(3));
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 157);
  EXPECT_EQ(RecordedAlerts()[0].texts[0], "What Should Be Done With The Entities That Use This Color? (This Can Not Be Undone)");
  EXPECT_EQ(t->colorCount, 15);
  const std::int16_t expected[] = {closest, 3, 4};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(GetObjectAttributeShort(&gWindowRecords[slot].project.objects[objects[i]], kTagColor), expected[i]) << i;
  EXPECT_TRUE(Near(PalettePixel(3, 9, 9), Rgb(fourth))) << "colour 4 moved into cell 3";
  EXPECT_EQ(PalettePixel(3, 0, 0), 0u) << "and is current";
  EXPECT_NE(*gWindowRecords[slot].modified, 0);

  // Cancel keeps everything.
  ScriptedAlertItems().push_back(2);
  host::headless::AdvanceClock(2000);
  CtrlAltTap(ColorCellCentre(3));
  EXPECT_EQ(t->colorCount, 15);

  // The grey cell after the last colour adds one through the colour dialog.
  host::headless::AdvanceClock(2000);
  EXPECT_TRUE(Near(PalettePixel(16, 0, 0), 0x808080)) << "the adding cell's grey frame";
  EXPECT_TRUE(Near(PalettePixel(16, 18, 18), 0x808080));
  EXPECT_EQ(PalettePixel(16, 9, 9), 0xFFFFFFu);
  Script({[] { host::headless::PressKey(win32::VK_RETURN); }});
  Tap(ColorCellCentre(16));
  EXPECT_TRUE(steps_.empty());
  EXPECT_EQ(t->colorCount, 16);
  EXPECT_EQ(t->currentColor, 16);
  EXPECT_EQ(t->colors[15].red >> 8, 0x80) << "the mid grey it was seeded with";
  EXPECT_TRUE(Near(PalettePixel(16, 9, 9), 0x808080));

  // A double click on the current colour edits it in the colour dialog.
  host::headless::AdvanceClock(2000);
  *gWindowRecords[slot].modified = 0;
  Script({[] {
    win32::HWND dlg = win32::GetActiveWindow();
    win32::SetFocus(win32::GetDlgItem(dlg, win32::COLOR_RED));
    win32::SendDlgItemMessageA(dlg, win32::COLOR_RED, win32::EM_SETSEL, 0, -1);
    host::headless::Type("200");
    host::headless::PressKey(win32::VK_RETURN);
  }});
  Tap(ColorCellCentre(16));
  EXPECT_FALSE(steps_.empty()) << "a single click edits nothing";
  Tap(ColorCellCentre(16));
  EXPECT_TRUE(steps_.empty());
  EXPECT_EQ(t->colors[15].red >> 8, 200);
  EXPECT_EQ(t->colors[15].green >> 8, 0x80);
  EXPECT_NE(*gWindowRecords[slot].modified, 0);
  EXPECT_TRUE(Near(PalettePixel(16, 9, 9), 0xC88080)) << std::hex << PalettePixel(16, 9, 9);

  // A hundred colours need 12 more rows than the 3 shown; scrolling a row shows colour 8 first.
  t->colorCount = 100;
  Rect port{};
  GetPortRect(&port, f->window);
  EXPECT_EQ(LayoutColorsGrid(port.left, port.top, port.right, port.bottom, f->scrollBar), 12);
  EXPECT_EQ(f->contentIndex, 7 + 3 * 256);
  EXPECT_EQ(GetControlMaximum(f->scrollBar), 12);
  ScrollColorsPalette(f->scrollBar, inDownButton);
  EXPECT_EQ(GetControlValue(f->scrollBar), 1);
  EXPECT_TRUE(Near(PalettePixel(1, 9, 9), Rgb(t->colors[7])));
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  Point first{11, 12};
  EXPECT_EQ(ColorCellAt(first), 8);
  SetPort(saved);
  ScrollColorsPalette(f->scrollBar, inPageDown);
  EXPECT_EQ(GetControlValue(f->scrollBar), 3) << "a page: (73 - 14) div 20 rows";

  // Fixed modes take the wide size of their mode without a scroll bar; back in the
  // extended mode the width keeps whole cells.
  struct Mode {
    std::int16_t mode;
    Point size;
    std::int16_t contentIndex;  // the extended grid
  };
  const Mode modes[] = {{16, {161, 53}, -1}, {30, {201, 73}, -1}, {4, {41, 53}, -1}, {30, {201, 73}, -1},
                        {kExtendedColorMode, {216, 73}, 10 + 3 * 256}};
  t->colorCount = 16;
  for (const Mode& m : modes) {
    t->colorMode = m.mode;
    UpdateColorsPalette();
    Pump();
    EXPECT_EQ(gColorsPaletteMode, m.mode);
    EXPECT_EQ(WindowSize(f->window), m.size) << m.mode;
    EXPECT_EQ(f->scrollBar != nullptr, m.mode == kExtendedColorMode) << m.mode;
    EXPECT_EQ(f->orientation, 0) << m.mode;
    if (m.contentIndex >= 0) {
      EXPECT_EQ(f->contentIndex, m.contentIndex);
    }
    if (m.mode == 30) {
      // Ten cells a row: the second cell of the second row is colour 12.
      host::headless::AdvanceClock(2000);
      Tap(ScreenOf(f->window, Point{1 + 20 + 10, 2 + 20 + 10}));
      EXPECT_EQ(t->currentColor, 12);
      EXPECT_EQ(PalettePixel(1, 20, 20), 0u) << "cell 12's frame";
    }
  }

  // The low-depth warning asks only on screens of 8 bits or fewer.
  const std::int16_t depth = gDesktopScreenDepth;
  RecordedDialogs().clear();
  EXPECT_EQ(WarnLowColorDepth("Extended Palette"), 1);
  EXPECT_TRUE(RecordedDialogs().empty());
  gDesktopScreenDepth = 8;
  ScriptedDialogResults().push_back(2);
  EXPECT_EQ(WarnLowColorDepth("Extended Palette"), 2);
  EXPECT_EQ(RecordedDialogs(), (std::vector<std::int16_t>{2001}));
  gDesktopScreenDepth = depth;
}



// A palette dragged to a new size by its grow box: the grid palettes snap to whole cells,
// and every list or grid takes the scroll range its new size needs.
TEST_F(PaletteTest, AGrowDragSnapsGridPalettesAndRelaysTheirScrollRange) {
  const std::int16_t slot = gCurrentWindow;
  ASSERT_GE(slot, 0);
  // Ten layers, more than the Layers palette shows; the palette lays them out.
  for (int k = 0; k < 9; ++k) AddLayer(gWindowRecords[slot].layers, 0, ("layer " + std::to_string(k)).c_str(), kLayerVisible);
  RedrawLayersPalette();
  // The Symbols palette shown from the Palettes menu.
  std::int16_t item = 0;
  for (std::int16_t i = 0; i < gPalettesMenuCount; ++i)
    if (gPalettesMenuPalettes[i] == kSymbolsPalette) item = static_cast<std::int16_t>(i + 1);
  ASSERT_GT(item, 0);
  ASSERT_TRUE(apptest::QueueMenuChoice("Palettes", {item}));
  Pump();
  ASSERT_TRUE(win32::IsWindowVisible(FloatingPaletteAt(kSymbolsPalette)->window));
  ASSERT_EQ(CountSurfaceStyles(slot), 16);
  struct Case {
    std::int16_t palette;
    int dx, dy;     // the grow box's drag
    Point size;     // the window's size after it
    int rowsMore;   // how much further the list scrolls than before (fewer: negative)
  };
  const Case cases[] = {
      // Three rows more show: three fewer to scroll.
      {kLayersPalette, 0, 36, {133, 121}, -3},
      // From four columns to three: 17 cells (the styles and the new-style cell) in rows
      // of three, two rows shown, four rows to scroll instead of three.
      {kStylesPalette, -40, 0, {129, 105}, 1},
      // 80 pixels wider is one more column of 68, not more.
      {kSymbolsPalette, 80, 0, {225, 129}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.palette);
    FloatingPalette* f = FloatingPaletteAt(c.palette);
    ASSERT_TRUE(f && f->window && f->scrollBar);
    const std::int16_t before = GetControlMaximum(f->scrollBar);
    Rect port{};
    GetPortRect(&port, f->window);
    const win32::POINT corner = ScreenOf(f->window, Point{port.right - 4, port.bottom - 4});
    Drag(corner, {win32::POINT{corner.x + c.dx / 2, corner.y + c.dy / 2}, win32::POINT{corner.x + c.dx, corner.y + c.dy}});
    Pump();
    EXPECT_EQ(WindowSize(f->window), c.size);
    EXPECT_EQ(GetControlMaximum(f->scrollBar) - before, c.rowsMore);
  }
  // Hidden again: the palettes' shown flags outlive this run of the program.
  ASSERT_TRUE(apptest::QueueMenuChoice("Palettes", {item}));
  Pump();
}


// The window strip's planes group torn off by dragging its pop-out away: a column of its
// cells. Its zoom box turns it into a row and back, the shape following the flag.
TEST_F(PaletteTest, ATornOffStripGroupZoomsBetweenAColumnAndARow) {
  const WindowRecord& w = gWindowRecords[gCurrentWindow];
  std::int16_t entry = -1;
  const ToolPalette& strip = gToolPalettes[gWindowStripPaletteIndex];
  for (std::int16_t e = 0; e < strip.entryCount; ++e)
    if (strip.entries[e].state == kGroupEntry && strip.entries[e].toolId == kPlanesGroup) entry = e;
  ASSERT_GE(entry, 0);
  Rect cell{};
  LocalCellRect(gWindowStripPaletteIndex, &w.stripRect, PositionOfEntry(gWindowStripPaletteIndex, entry), 0, &cell);
  const win32::POINT press = ScreenOf(w.window, Point{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  const win32::POINT away{press.x + 150, press.y - 260};
  Drag(press, {win32::POINT{press.x, press.y - 30}, win32::POINT{press.x + 60, press.y - 200}, away});
  Pump();
  FloatingPalette* torn = FloatingPaletteAt(kFirstTornOffPalette);
  ASSERT_NE(torn->window, nullptr);
  ASSERT_EQ(torn->contentIndex, kPlanesGroup);
  const int cells = CountShownEntries(kPlanesGroup);
  ASSERT_GT(cells, 1);
  struct Shape {
    std::int16_t orientation;
    Point size;
  };
  const Shape column{1, {32, cells * 24 + 11}}, row{0, {cells * 33 - 1, 24 + 11}};
  EXPECT_EQ(torn->orientation, column.orientation);
  for (const Shape& next : {row, column}) {
    const Rect z = torn->zoomBox;
    Click(ScreenOf(torn->window, Point{(z.left + z.right) / 2, (z.top + z.bottom) / 2}));
    Pump();
    EXPECT_EQ(torn->orientation, next.orientation);
    EXPECT_EQ(WindowSize(torn->window), next.size) << "orientation " << next.orientation;
  }
  ClosePalette(kFirstTornOffPalette);
}

// The desktop on the headless screen.
win32::RECT DesktopOnScreen() {
  win32::RECT r{};
  win32::GetRgnBox(GetGrayRgn(), &r);
  win32::OffsetRect(&r, gGlobalOrigin.x, gGlobalOrigin.y);
  return r;
}

bool Inside(const win32::RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Screens before and while a drag outline is shown: the pixels of the outline's edges on
// the desktop and off the cut rectangle must be inverted, all others unchanged.
struct OutlineCount {
  int expected = 0;                     // pixels the outline should invert
  int cut = 0;                          // its pixels under the cut rectangle
  int wrong = 0;                        // pixels changed that should not be, or not inverted that should
  std::vector<win32::POINT> inverted;  // what it inverted
};

OutlineCount CountOutline(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& during,
                          const win32::RECT& outline, const win32::RECT& desktop, const win32::RECT& cut) {
  OutlineCount count;
  const int width = kWholeScreen.right;
  for (int y = 0; y < kWholeScreen.bottom; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool edge = (Inside(outline, x, y) && (y == outline.top || y == outline.bottom - 1)) ||
                        (Inside(outline, x, y) && (x == outline.left || x == outline.right - 1));
      const bool drawn = edge && Inside(desktop, x, y) && !Inside(cut, x, y);
      if (edge && Inside(desktop, x, y) && Inside(cut, x, y)) ++count.cut;
      const std::uint32_t was = before[y * width + x], is = during[y * width + x];
      count.expected += drawn;
      if (drawn && is == (~was & 0xFFFFFF)) {
        count.inverted.push_back(win32::POINT{x, y});
      } else if (drawn || is != was) {
        if (++count.wrong <= 5) ADD_FAILURE() << (drawn ? "not inverted at " : "changed at ") << x << ", " << y;
      }
    }
  }
  return count;
}

// A palette dragged by its title strip: while the button is held its frame's outline is
// drawn on the desktop itself, in global coordinates, over whatever lies there (the bare
// desktop and the document window alike: a palette's drag cuts nothing out); the palette
// moves when the button is let go.
TEST_F(PaletteTest, ATitleDragDrawsTheFramesOutlineAcrossTheDesktop) {
  FloatingPalette* f = FloatingPaletteAt(kStylesPalette);
  ASSERT_TRUE(f->window && win32::IsWindowVisible(f->window));
  win32::RECT frame{}, document{}, tools{};
  win32::GetWindowRect(f->window, &frame);
  win32::GetWindowRect(gWindowRecords[gCurrentWindow].window, &document);
  win32::GetWindowRect(FloatingPaletteAt(kToolsPalette)->window, &tools);
  const win32::RECT desktop = DesktopOnScreen();
  // Down and left, so that the outline's left edge lies on the bare desktop left of the
  // document window and below the tool palette.
  const int dx = desktop.left + 4 - frame.left, dy = 420;
  win32::RECT outline = frame;
  win32::OffsetRect(&outline, dx, dy);
  ASSERT_LT(outline.left, document.left);
  ASSERT_LT(outline.bottom, desktop.bottom);
  ASSERT_GT(outline.bottom, tools.bottom + 10);
  const win32::POINT press = ScreenOf(f->window, Point{20, -4});
  std::vector<std::uint32_t> before, during;
  PressToDragOutline(press, dx, dy, &before, &during);
  Pump();
  ASSERT_TRUE(steps_.empty());
  const OutlineCount count = CountOutline(before, during, outline, desktop, win32::RECT{0, 0, 0, 0});
  EXPECT_EQ(count.expected, 2 * (outline.right - outline.left) + 2 * (outline.bottom - outline.top) - 4);
  EXPECT_EQ(count.wrong, 0);
  int overDesktop = 0;
  for (const win32::POINT& p : count.inverted) overDesktop += p.x < document.left && p.y > tools.bottom;
  EXPECT_GT(overDesktop, 50) << "on the bare desktop";
  EXPECT_GT(static_cast<int>(count.inverted.size()) - overDesktop, 50) << "and over the document window";
  win32::RECT moved{};
  win32::GetWindowRect(f->window, &moved);
  EXPECT_EQ(moved.left, frame.left + dx);
  EXPECT_EQ(moved.top, frame.top + dy);
}

// The outline of a document window other than the current one, dragged the same way, is
// cut where the current window's frame lies: it never crosses the window in front.
TEST_F(PaletteTest, ADocumentWindowsOutlineLeavesTheCurrentWindowsFrameAlone) {
  // No click of the user's drags a document window this way (the platform moves them by
  // their captions): the routine is called as the palettes call it.
  WindowPtr behind = gWindowRecords[gCurrentWindow].window;
  DoMenuCommand(kWindowsMenu, 1);
  Pump();
  ASSERT_NE(gWindowRecords[gCurrentWindow].window, behind);
  WindowPtr current = gWindowRecords[gCurrentWindow].window;
  SizeWindow(current, 320, 220, 1);
  MoveWindow(current, 700, 510, 0);
  Pump();
  win32::RECT frame{}, front{};
  win32::GetWindowRect(behind, &frame);
  win32::GetWindowRect(current, &front);
  const int dx = -20, dy = -10;
  win32::RECT outline = frame;
  win32::OffsetRect(&outline, dx, dy);
  ASSERT_GT(outline.right, front.left + 50);
  ASSERT_LT(outline.right, front.right);
  ASSERT_LT(outline.bottom, front.bottom);
  const win32::POINT press{frame.left + 100, frame.top + 100};
  std::vector<std::uint32_t> before, during;
  PressToDragOutline(press, dx, dy, &before, &during);
  win32::MSG taken;
  while (win32::PeekMessageA(&taken, nullptr, win32::WM_MOUSEFIRST, win32::WM_MOUSELAST, win32::PM_REMOVE)) {
  }
  DragWindowOutline(behind, press.x - gGlobalOrigin.x, press.y - gGlobalOrigin.y, 0);
  Pump();
  ASSERT_TRUE(steps_.empty());
  const OutlineCount count = CountOutline(before, during, outline, DesktopOnScreen(), front);
  EXPECT_EQ(static_cast<int>(count.inverted.size()), count.expected) << "the outline off the current window";
  EXPECT_GT(count.expected, 0);
  EXPECT_EQ(count.wrong, 0) << "nothing else changed, the current window's frame least of all";
  EXPECT_GT(count.cut, 100) << "the outline ran under the current window";
  win32::RECT moved{};
  win32::GetWindowRect(behind, &moved);
  EXPECT_EQ(moved.left, frame.left + dx);
  EXPECT_EQ(moved.top, frame.top + dy);
}

}  // namespace

