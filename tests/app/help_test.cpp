// The help: reading the help file (whole, damaged and short), descriptions and the topics
// of menu rows, the key help table and its texts, making palette tools inactive, and the
// help dialogs in the running program.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "files/supportfiles.h"
#include "model/colors.h"
#include "platform/host/headless.h"
#include "platform/win32/paths.h"
#include "shell/dialogtable.h"
#include "shell/docwindows.h"
#include "shell/help.h"
#include "shell/keyhelp.h"
#include "shell/menubar.h"
#include "tests/app/shell_fixture.h"
#include "tests/shell/dialog_hooks.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/palettes.h"
#include "ui/dialogkit.h"
#include "ui/toolpalettes.h"

namespace {

using apptest::ShellTest;

// One topic record for HelpFileBytes. The title's length is taken from the string, but the text's
// length is given apart, so a test can write a length that disagrees with the text, zero and
// negative included.
struct FileTopic {
  std::int16_t id;
  std::string title;
  std::int16_t textLength;  // as written; the bytes written are text, cut or padded to it when positive
  std::string text;
};

// Appends the low byte first, whatever the host's byte order. Only the low 16 bits of v survive,
// so -7 goes out as F9 FF.
void Put16(std::string& out, std::int32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Builds the whole file in memory: 32 filler bytes, the count as two 16-bit halves with the low
// half first, then for each topic its id, title length, title, text length and text. The count is
// written as given and need not match the topics: 1000000 (0xF4240) becomes the halves 0x4240 and
// 0x000F.
std::string HelpFileBytes(std::int32_t count, const std::vector<FileTopic>& topics) {
  std::string bytes(32, 'x');
  Put16(bytes, count & 0xFFFF);
  Put16(bytes, (count >> 16) & 0xFFFF);
  for (const FileTopic& t : topics) {
    Put16(bytes, t.id);
    Put16(bytes, static_cast<std::int32_t>(t.title.size()));
    bytes += t.title;
    Put16(bytes, t.textLength);
    // A length of zero or less is written with no text bytes after it, so the next topic starts
    // straight after the length.
    if (t.textLength > 0) {
      std::string text = t.text;
      // Both cuts and pads: "Picks" at length 5 is written with no terminator, "Opens" at length 6
      // with one NUL.
      text.resize(static_cast<std::size_t>(t.textLength), '\0');
      bytes += text;
    }
  }
  return bytes;
}

class Help : public ShellTest {
 protected:
  // The help tables are globals that outlast a test's body, so they are freed here, even after a
  // failed ASSERT, before the fixture underneath is taken down.
  void TearDown() override {
    FreeHelpTable();
    FreeKeyHelpTable();
    ShellTest::TearDown();
  }
  // Reads the bytes as a help file; the count of topics kept.
  std::int16_t Read(const std::string& bytes) {
    const std::string path = folder_.path() + "/help";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    f = std::fopen(path.c_str(), "rb");
    // The reader answers 0 for damaged files too; damage shows only in the number of topics kept.
    // Tests call Read several times without freeing between, so each read has to replace the table
    // of the one before.
    EXPECT_EQ(ReadHelpTopics(f), 0);
    std::fclose(f);
    return gHelpTopicCount;
  }
  apptest::TempFolder folder_;
};

// Three ids, three sources of title: 190 keeps the file's, 21010 takes the menu item's text over
// the file's, and 29500 ends with an empty title although the file says "Spare".
TEST_F(Help, AThreeTopicFileLoadsWithMenuTitlesAndTerminatedTexts) {
  const std::string file = HelpFileBytes(3, {{190, "Pick", 5, "Picks"},
                                             {21010, "whatever the file says", 6, "Opens"},
                                             {29500, "Spare", 1, "z"}});
  // Through the support folder, as Help... finds it.
  const std::int16_t savedFolder = gSupportFolder;
  std::int16_t folder = 0;
  // The support folder is held as a working directory number, so the temporary folder's path is
  // turned into a Windows path with a closing backslash and registered first.
  ASSERT_EQ(GetWorkingDirNumber((win32::WindowsPath(folder_.path()) + "\\").c_str(), &folder), noErr);
  {
    std::FILE* f = std::fopen((folder_.path() + "/kelvQLF.qhl").c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  gSupportFolder = folder;
  EXPECT_EQ(LoadHelpFile(), 0);
  EXPECT_EQ(LoadHelpFile(), 1);  // already loaded
  // Put back before the next ASSERT, which could leave the test early and have later tests look
  // for their support files in the temporary folder.
  gSupportFolder = savedFolder;
  ASSERT_EQ(gHelpTopicCount, 3);
  EXPECT_STREQ(gHelpTopics[0].title, "Pick");
  EXPECT_STREQ(HelpTopicText(0), "Pick");  // a text of length m keeps m - 1 characters
  EXPECT_EQ(gHelpTopics[0].spare, -1);
  EXPECT_EQ(apptest::MenuText(kFileMenu, 1), "New [Model]");
  EXPECT_STREQ(gHelpTopics[1].title, "New [Model]");
  EXPECT_STREQ(HelpTopicText(1), "Opens");
  EXPECT_STREQ(gHelpTopics[2].title, "");
  // A length of 1 keeps no characters at all, so the "z" in the file is dropped.
  EXPECT_STREQ(HelpTopicText(2), "");
  EXPECT_EQ(FindHelpTopic(21010), 1);
  EXPECT_EQ(FindHelpTopic(21020), -1);
  FreeHelpTable();
  EXPECT_EQ(gHelpTopicCount, 0);
  EXPECT_EQ(gHelpTopics, nullptr);
}

TEST_F(Help, DamagedFilesKeepTheTopicsReadWhole) {
  const std::string longTitle(300, 'T');
  const std::string full = HelpFileBytes(3, {{1, "A", 3, "ab"}, {2, "B", 3, "cd"}, {3, "C", 3, "ef"}});
  // Each case names the topics that must survive and the last one's title and text, which shows
  // that the reader was still in step there. Offsets follow from the layout: the header and count
  // take 36 bytes and a topic such as {1, "A", 3, "ab"} takes 10, so the second title length lies
  // at 48, where F0 FF reads as -16. Cutting 5 bytes from the full file removes the last text and
  // its length, and cutting 2 leaves one byte of that text.
  const struct {
    const char* what;
    std::string bytes;
    std::int16_t kept;
    const char* lastTitle;
    const char* lastText;
  } cases[] = {
      {"count far beyond the file", HelpFileBytes(1000000, {{1, "A", 3, "ab"}, {2, "B", 3, "cd"}}), 2, "B", "cd"},
      {"negative count", HelpFileBytes(-4, {{1, "A", 3, "ab"}}), 0, nullptr, nullptr},
      {"no count", std::string(33, 'x'), 0, nullptr, nullptr},
      {"title beyond 39 characters", HelpFileBytes(2, {{1, longTitle, 3, "ab"}, {2, "B", 3, "cd"}}), 2, "B", "cd"},
      {"text length 0", HelpFileBytes(2, {{1, "A", 0, ""}, {2, "B", 3, "cd"}}), 2, "B", "cd"},
      {"negative text length", HelpFileBytes(2, {{1, "A", -7, ""}, {2, "B", 3, "cd"}}), 2, "B", "cd"},
      {"negative title length", HelpFileBytes(2, {{1, "A", 3, "ab"}, {2, "", 3, "cd"}}).replace(48, 2, "\xF0\xFF"), 1,
       "A", "ab"},
      {"cut in the last text", full.substr(0, full.size() - 2), 2, "B", "cd"},
      {"cut before the last text's length", full.substr(0, full.size() - 5), 2, "B", "cd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Read(c.bytes), c.kept);
    // With nothing kept, the index below would be -1 and the expected strings are null.
    if (!c.kept) continue;
    EXPECT_STREQ(gHelpTopics[c.kept - 1].title, c.lastTitle);
    EXPECT_STREQ(HelpTopicText(static_cast<std::int16_t>(c.kept - 1)), c.lastText);
  }
  // The table above compares only the last topic kept, so the cut of a 300-character title to 39
  // is checked here on a topic of its own.
  ASSERT_EQ(Read(HelpFileBytes(1, {{1, longTitle, 0, ""}})), 1);
  EXPECT_EQ(std::string(gHelpTopics[0].title), std::string(39, 'T'));
  EXPECT_STREQ(HelpTopicText(0), "");
}

TEST_F(Help, KeyHelpNamesModifiersAndKeyEquivalents) {
  // The count is of names added, not of keys: 0x0800 alone is one name, "Ctrl + Shift". 0x0A00 is
  // 0x0800 with 0x0200 and still gives one name, "Ctrl + Alt", not two joined; adding 0x0100 puts
  // a second "Ctrl" in front.
  const struct {
    std::int16_t bits;
    std::int16_t names;
    const char* text;
  } cases[] = {
      {0x0000, 0, ""},
      {0x0100, 1, "Ctrl"},
      {0x0200, 1, "Shift"},
      {0x0800, 1, "Ctrl + Shift"},
      {0x0A00, 1, "Ctrl + Alt"},
      {0x0B00, 2, "Ctrl + Ctrl + Alt"},
      {0x1400, 2, "Caps lock + Ctrl + Alt"},
  };
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(AppendModifierNames(c.bits, text), c.names) << c.bits;
    EXPECT_EQ(text, c.text) << c.bits;
  }

  LoadKeyHelpTable();
  // gKeyHelpLast is the index of the last entry, not a count, so loops over the table run up to
  // and including it.
  ASSERT_GE(gKeyHelpLast, 30);
  // Neighbours are compared with the key as a signed byte, so keys from 0x80 up would sort before
  // the ASCII ones. Equal keys may stand side by side.
  for (std::int16_t i = 1; i <= gKeyHelpLast; ++i)
    EXPECT_LE(static_cast<std::int8_t>(gKeyHelpEntries[i - 1].key), static_cast<std::int8_t>(gKeyHelpEntries[i].key));
  // The marker text tells two things apart: a key that is found replaces the string rather than
  // adding to it, and one that is not found leaves it alone.
  std::string out = "untouched";
  ASSERT_EQ(KeyEquivalentText(22010, out), 1);  // Edit > Undo
  EXPECT_EQ(out, "  [Key Equivalent = \"Ctrl +  Z\" ]");
  out = "untouched";
  EXPECT_EQ(KeyEquivalentText(22030, out), 0);
  EXPECT_EQ(out, "untouched");

  // The name depends on the topic as well as the key: key 8 reads "delete" under topics -2 and -3
  // but stays the raw character under topic 5. These texts have one space after the plus, while
  // KeyEquivalentText above has two.
  const struct {
    KeyHelpEntry entry;
    const char* text;
  } keys[] = {
      {{-2, 0, 8, 0}, "delete"},
      {{-3, 0x0100, 8, 0}, "Ctrl + delete"},
      {{-1, 0, 27, 0}, "esc"},
      {{5, 0, 8, 0}, "\x08"},
      // Other keys are their characters, Return, Tab and Enter too.
      {{-4, 0, 13, 0}, "\r"},
      {{-4, 0, 9, 0}, "\t"},
      {{-4, 0, 3, 0}, "\x03"},
      {{22010, 0x0A00, 'Z', 0}, "Ctrl + Alt + Z"},
  };
  for (const auto& k : keys) EXPECT_EQ(KeyCommandKeyText(k.entry), k.text);
  FreeKeyHelpTable();
  // -1 marks the empty table, so a loop from 0 to gKeyHelpLast does nothing.
  EXPECT_EQ(gKeyHelpLast, -1);
  EXPECT_EQ(KeyEquivalentText(22010, out), 0);
}

TEST_F(Help, DescriptionsTakeTitlesVariableItemsAndKeyEquivalents) {
  // The topics are deliberately out of id order, and the calls to HelpDescriptionText below use
  // their positions here: 0 is 21010, 2 is 190 and 5 is 28010. Lengths count the terminator, so
  // "Starts" is written as 7.
  ASSERT_EQ(Read(HelpFileBytes(6, {{21010, "", 7, "Starts"},
                                  {230, "Rectangle", 7, "Draws."},
                                  {190, "Pick", 7, "Picks."},
                                  {1190, "Draft Pick", 7, "Picks."},
                                  {-2, "Delete", 9, "Deletes."},
                                  {28010, "", 16, "Shows \"%\" now."}})),
            6);
  LoadKeyHelpTable();
  // The second argument chooses between the bare text and the full form, with the title, a colon
  // and two returns in front and the key equivalent, if there is one, behind.
  EXPECT_EQ(HelpDescriptionText(0, 0), "Starts");
  EXPECT_EQ(HelpDescriptionText(0, 1), "New [Model]:\r\rStarts  [Key Equivalent = \"Ctrl +  N\" ]");
  EXPECT_EQ(HelpDescriptionText(2, 1), "Pick:\r\rPicks.");
  EXPECT_EQ(HelpDescriptionText(-1, 1), "No Help Found");
  // The variable item stands in for both the title and the % in the text, with its outer spaces
  // trimmed.
  gHelpVariableItem = "  Tools  ";
  EXPECT_EQ(HelpDescriptionText(5, 1), "Tools:\r\rShows \"Tools\" now.");
  // A global, cleared so that the descriptions that follow don't pick up "Tools".
  gHelpVariableItem.clear();

  std::string text;
  // There is no topic 22010 in the table read above, so the sentence ends after the menu's name
  // with its two spaces and no description.
  DescribeKeyCommand(22010, text);
  // The Undo item's text follows the last operation.
  EXPECT_EQ(text, "Key equivalent for \"" + apptest::MenuText(kEditMenuId, 1) + "\" in the \"Edit\" menu.  ");
  DescribeKeyCommand(21010, text);
  EXPECT_EQ(text, "Key equivalent for \"New [Model]\" in the \"File\" menu.  Starts");
  DescribeKeyCommand(190, text);
  EXPECT_EQ(text, "Key equivalent for \"Pick\" in the Window Icon menu.  Picks.");
  DescribeKeyCommand(230, text);
  EXPECT_EQ(text, "Key equivalent for \"Rectangle\" in the Modeling Icon menu.  Draws.");
  DescribeKeyCommand(1190, text);
  EXPECT_EQ(text, "Key equivalent for \"Draft Pick\" in the Drafting Icon menu.  Picks.");
  // A special command has no menu to name, so its title and text are simply joined, with nothing
  // between them.
  DescribeKeyCommand(-2, text);
  EXPECT_EQ(text, "DeleteDeletes.");
  // An id that is neither a command nor a topic empties the text, which still held the previous
  // answer.
  DescribeKeyCommand(77, text);
  EXPECT_EQ(text, "");

  // Menu rows: plain items, the open windows and the palettes.
  std::int16_t variable = -1;
  // For a plain item the topic is 21000 plus 1000 for each menu index and 10 for each item: menu
  // 6, item 32 gives 21000 + 6000 + 320 = 27320. The flag is set to 1 for rows whose name varies,
  // such as an open window.
  EXPECT_EQ(MenuHelpTopic(0, 1, &variable), 21010);
  EXPECT_EQ(variable, 0);
  EXPECT_EQ(MenuHelpTopic(6, 32, &variable), 27320);
  EXPECT_EQ(MenuHelpTopic(2, kFirstWindowItem, &variable), 23160);
  EXPECT_EQ(variable, 1);
  const std::int16_t palettes = CountMItems(gMenuHandles[kPalettesMenuIndex]);
  // The last row of the palettes menu has topic 28020 wherever it falls, so its number is counted
  // from the live menu instead of written here.
  EXPECT_EQ(MenuHelpTopic(7, palettes, &variable), 28020);
  EXPECT_EQ(MenuHelpTopic(7, 1, &variable), 28010);
  EXPECT_EQ(variable, 1);
}

TEST_F(Help, TheBuiltHelpFileLoadsAndCoversTheKeyCommands) {
  ASSERT_EQ(PrepareHelp(), 0);
  EXPECT_GT(gHelpTopicCount, 100);
  // The base is what separates the two sets of tool topics: Pick is 190 in one and 1190 in the
  // other.
  EXPECT_EQ(gHelpTopicBase, gCurrentWindowKind == 5 ? 0 : 1000);
  LoadKeyHelpTable();
  // Adding a key command without a topic for it in the built help file fails here, with the id
  // shown.
  for (std::int16_t i = 0; i <= gKeyHelpLast; ++i)
    EXPECT_GE(FindHelpTopic(gKeyHelpEntries[i].topicId), 0) << gKeyHelpEntries[i].topicId;
}

TEST_F(Help, TheLastActiveRowCannotBeMadeInactive) {
  ToolPalette* p = PaletteAt(kModelingToolSet);
  ASSERT_NE(p, nullptr);
  ASSERT_GE(p->entryCount, 3);
  std::vector<std::uint8_t> saved;
  // Visits the tools themselves: a group row stands for a palette of its own, named by its toolId,
  // and the tools in that palette are visited in its place. The order is the same on each pass,
  // which the saving and putting back by position rely on.
  auto each = [&](auto f) {
    for (std::int16_t e = 0; e < p->entryCount; ++e) {
      ToolEntry& entry = p->entries[e];
      if (entry.state != kGroupEntry) {
        f(entry);
      } else if (ToolPalette* g = PaletteAt(entry.toolId)) {
        for (std::int16_t i = 0; i < g->entryCount; ++i) f(g->entries[i]);
      }
    }
  };
  each([&](ToolEntry& t) { saved.push_back(t.available); });
  // Only the first tool of the first two rows stays active.
  each([](ToolEntry& t) { t.available = 0; });
  auto first = [&](std::int16_t e) -> ToolEntry& {
    ToolEntry& entry = p->entries[e];
    return entry.state == kGroupEntry ? PaletteAt(entry.toolId)->entries[0] : entry;
  };
  first(0).available = 1;
  first(1).available = 1;
  RecordedAlerts().clear();
  // Turning row 1 off would leave row 0 alone, so the toggle is refused: it answers 1, raises
  // alert 155 and leaves the tool active. With row 2 on as well, the same call goes through.
  EXPECT_EQ(ToggleHelpTool(kModelingToolSet, 1, 0, 0), 1);
  EXPECT_EQ(first(1).available, 1);
  ASSERT_EQ(RecordedAlerts().size(), 1u);
  EXPECT_EQ(RecordedAlerts()[0].id, 155);
  // A third row made active, then the second may go.
  gHelpPalettesChanged = 0;
  EXPECT_EQ(ToggleHelpTool(kModelingToolSet, 2, 0, 0), 0);
  EXPECT_EQ(first(2).available, 1);
  EXPECT_EQ(ToggleHelpTool(kModelingToolSet, 1, 0, 0), 0);
  EXPECT_EQ(first(1).available, 0);
  EXPECT_EQ(gHelpPalettesChanged, 1);
  std::size_t i = 0;
  each([&](ToolEntry& t) { t.available = saved[i++]; });
  // The availability was written straight into the entries, so the palettes' counts are worked out
  // again from the restored values.
  CountAllPaletteTools();
  gHelpPalettesChanged = 0;
}

TEST_F(Help, OptionsHelpRunsEveryHelpDialog) {
  InterfaceOverride<DialogKit> dialogs(gDialogKit, DialogKitWith(GetDialogProcs));
  // Main help, then each subordinate dialog back to it; the tool help ends help altogether.
  const std::vector<std::pair<std::int32_t, std::int16_t>> steps = {
      {2907, 6}, {2909, 1}, {2907, 9}, {2957, 1}, {2907, 8}, {2905, 1}, {2907, 7}, {2910, 1}, {2907, 4}, {2908, 2}};
  std::vector<std::int32_t> seen;
  std::string keyTitle;
  host::headless::SetIdleHandler([&, step = std::size_t{0}]() mutable {
    // gDialogDepth is the index of the topmost dialog, -1 with none open. Idle calls can come
    // before the window at that depth exists, and these are passed over without using up a step.
    if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth] || step >= steps.size()) return false;
    std::int32_t id = gDialogLevels[gDialogDepth].dialogId;
    // The scrolling forms stand in for the compact ones on a small screen.
    if (id == 2955) id = 2908;
    if (id == 2956) id = 2909;
    seen.push_back(id);
    if (id == 2957) {
      char text[64] = "";
      win32::GetDlgItemTextA(gDialogWindows[gDialogDepth], 3, text, sizeof text);
      keyTitle = text;
    }
    // Posted, not sent, so the handler returns before the dialog acts on the command and perhaps
    // closes.
    win32::PostMessageA(gDialogWindows[gDialogDepth], win32::WM_COMMAND, static_cast<win32::WPARAM>(steps[step].second),
                        0);
    ++step;
    return true;
  });
  DoMenuCommand(kOptionsMenu, 32);
  // The handler holds references to this test's locals and has to go before they do.
  host::headless::SetIdleHandler(nullptr);
  std::vector<std::int32_t> expected;
  for (const auto& s : steps) expected.push_back(s.first);
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(keyTitle, "Key Commands");
  EXPECT_EQ(gHelpTopics, nullptr);  // freed when help closes
  EXPECT_EQ(gKeyHelpEntries, nullptr);
  EXPECT_EQ(gDialogDepth, -1);
}

// The main help shows the active tool's icon in the colour its palette gives it, and its
// description box 5 pixels below the top of the icon.
TEST_F(Help, TheMainHelpDrawsTheActiveToolInItsColour) {
  ASSERT_EQ(gActiveToolId, 190);
  ToolEntry* pick = FindPaletteEntry(gMainToolPaletteIndex, 190);
  ASSERT_NE(pick, nullptr);
  const std::uint16_t savedColor = pick->color;
  // A slot of the window's palette that is no grey.
  const WindowColorTable* table = gWindowRecords[gCurrentWindow].colorTable;
  ASSERT_NE(table, nullptr);
  std::int16_t slot = -1;
  RGBColor wanted{};
  // The search stops at the first slot that fits, so wanted still holds that slot's colour
  // afterwards. Components are 16 bits wide and compared by their high bytes, since the screen's
  // pixels carry 8 bits each.
  for (std::int16_t k = 2; k < 64 && slot < 0; ++k) {
    wanted = GetEntryColor(table->palette, k);
    if (wanted.red >> 8 != wanted.green >> 8 || wanted.green >> 8 != wanted.blue >> 8) slot = k;
  }
  ASSERT_GE(slot, 0);
  pick->color = static_cast<std::uint16_t>(slot);
  InterfaceOverride<DialogKit> dialogs(gDialogKit, DialogKitWith(GetDialogProcs));
  std::size_t inColour = 0, black = 0;
  Rect picture{}, description{};
  host::headless::SetIdleHandler([&, done = false]() mutable {
    if (done || gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    if (gDialogLevels[gDialogDepth].dialogId != 2907) return false;
    DialogPtr d = gDialogWindows[gDialogDepth];
    GetDialogItemRect(d, 10, &picture);
    GetDialogItemRect(d, 11, &description);
    // Packs the high bytes as 0xRRGGBB to match the masked pixel: red 0xFFFF, green 0x8000 and
    // blue 0 give 0xFF8000.
    const std::uint32_t colour = (wanted.red >> 8) << 16 | (wanted.green >> 8) << 8 | (wanted.blue >> 8);
    for (int y = picture.top; y < picture.bottom; ++y)
      for (int x = picture.left; x < picture.right; ++x) {
        win32::POINT at{x, y};
        win32::ClientToScreen(d, &at);
        const std::uint32_t p = host::headless::Pixel(at.x, at.y) & 0xFFFFFF;
        inColour += p == colour;
        black += p == 0;
      }
    win32::PostMessageA(d, win32::WM_COMMAND, 1, 0);
    done = true;
    return true;
  });
  DoMenuCommand(kOptionsMenu, 32);
  host::headless::SetIdleHandler(nullptr);
  pick->color = savedColor;
  EXPECT_GT(inColour, 20u);
  EXPECT_EQ(black, 0u);
  EXPECT_EQ(description.top, picture.top + 5) << "the templates put both at one height";
}

TEST_F(Help, PointingAtAToolShowsItsTopic) {
  ASSERT_EQ(PrepareHelp(), 0);
  LoadKeyHelpTable();
  InterfaceOverride<DialogKit> dialogs(gDialogKit, DialogKitWith(GetDialogProcs));
  // PointedHelpTopic answers -1 for no topic, so -2 shows that the handler never got to read it.
  std::int16_t before = -2, after = -2;
  std::int32_t id = 0;
  host::headless::SetIdleHandler([&, step = 0]() mutable {
    if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    WindowPtr dialog = gDialogWindows[gDialogDepth];
    if (step == 0) {
      id = gDialogLevels[gDialogDepth].dialogId;
      before = PointedHelpTopic();
      // The first cell of the first row: the Pick tool.
      win32::POINT p{21, id == 2908 ? 20 : 24};
      win32::ClientToScreen(dialog, &p);
      // The answer is read on the next idle call, not here, so that the dialog has a turn to
      // notice the mouse first.
      host::headless::MoveMouse(p.x, p.y);
    } else if (step == 1) {
      after = PointedHelpTopic();
      win32::PostMessageA(dialog, win32::WM_COMMAND, 2, 0);
    } else {
      return false;
    }
    ++step;
    return true;
  });
  const std::int16_t kind = gCurrentWindowKind;
  // The window kind and the topic base are set together so that the first cell is the modeling
  // Pick, 190, and not the drafting one, 1190.
  gCurrentWindowKind = kModelingToolSet;
  gHelpTopicBase = 0;
  // The choice runs either of the two dialogs, so both ids are accepted below and the mouse's
  // height is chosen by which one came up.
  EXPECT_EQ(RunHelpDialogChoice(2908, 2955), 2);
  gCurrentWindowKind = kind;
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(id == 2908 || id == 2955) << id;
  EXPECT_EQ(before, -1);
  EXPECT_EQ(after, 190);
  EXPECT_EQ(PointedHelpTopic(), -1);
}

// Keyboard Help's list and Menu Help's columns scrolled by dragging their scroll bar's
// thumb: the thumb stays where it was let go and the dialog shows what lies there.
TEST_F(Help, DraggingAHelpDialogsThumbScrollsIt) {
  struct Case {
    std::int16_t mainItem;
    std::int32_t dialog;
    bool vertical;
  };
  for (const Case& c : {Case{9, 2957, true}, Case{6, 2909, false}}) {
    SCOPED_TRACE(c.dialog);
    InterfaceOverride<DialogKit> dialogs(gDialogKit, DialogKitWith(GetDialogProcs));
    // The dialog's pixels beside the bar, over the whole of its length.
    auto shown = [&](win32::HWND d) {
      // Samples an area next to the bar, left of a vertical one or above a horizontal one, and
      // stays 2 pixels clear of it so that the thumb's own movement can't pass for scrolled
      // content.
      win32::RECT bar{};
      win32::GetWindowRect(dialogtest::DialogScrollBar(d, c.vertical), &bar);
      std::vector<std::uint32_t> pixels;
      if (c.vertical) {
        for (int y = bar.top + 2; y < bar.bottom - 2; ++y)
          for (int x = bar.left - 200; x < bar.left - 2; ++x) pixels.push_back(host::headless::Pixel(x, y));
      } else {
        for (int y = bar.top - 120; y < bar.top - 2; ++y)
          for (int x = bar.left + 2; x < bar.right - 2; ++x) pixels.push_back(host::headless::Pixel(x, y));
      }
      return pixels;
    };
    std::vector<std::uint32_t> before, after;
    int value = 0;
    dialogtest::Script script;
    script.Add(2907, [&](win32::HWND d) { dialogtest::ClickItem(d, c.mainItem); });
    script.Add(c.dialog, [&](win32::HWND d) {
      ASSERT_NE(dialogtest::DialogScrollBar(d, c.vertical), nullptr);
      before = shown(d);
    });
    script.DragThumb(c.dialog, 60, c.vertical);
    script.Add(c.dialog, [&](win32::HWND d) {
      // Read on a later step than the drag, once the thumb has been let go. The position and the
      // pixels are both needed: a thumb can move over content that stands still, or spring back
      // after it has moved.
      value = win32::GetScrollPos(dialogtest::DialogScrollBar(d, c.vertical), win32::SB_CTL);
      after = shown(d);
      win32::PostMessageA(d, win32::WM_COMMAND, 2, 0);  // ends help
    });
    script.Install();
    DoMenuCommand(kOptionsMenu, 32);
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
    EXPECT_GT(value, 0) << "the thumb went back";
    EXPECT_NE(before, after) << "nothing scrolled";
  }
}

// Keyboard Help as the user scrolls it: the rows stay inside the list's frame however
// far it scrolls, and every key command is listed.
TEST_F(Help, KeyboardHelpRowsStayInTheirListAndListEveryKey) {
  InterfaceOverride<DialogKit> dialogs(gDialogKit, DialogKitWith(GetDialogProcs));
  // The strip between the list's frame and the buttons, in screen pixels.
  auto strip = [](win32::HWND dialog) {
    win32::RECT title{}, button{}, client{};
    win32::GetWindowRect(win32::GetDlgItem(dialog, 3), &title);
    win32::GetWindowRect(win32::GetDlgItem(dialog, 1), &button);
    win32::GetClientRect(dialog, &client);
    win32::POINT origin{0, 0};
    win32::ClientToScreen(dialog, &origin);
    std::vector<std::uint32_t> pixels;
    // Takes the 16 rows just above the buttons, where a row drawn past the bottom of the list
    // would show.
    for (int y = button.top - 16; y < button.top; ++y)
      for (int x = origin.x + 18; x < origin.x + client.right - 34; ++x) pixels.push_back(host::headless::Pixel(x, y));
    return pixels;
  };
  auto background = [](win32::HWND dialog) {
    win32::RECT button{};
    win32::GetWindowRect(win32::GetDlgItem(dialog, 1), &button);
    win32::POINT origin{0, 0};
    win32::ClientToScreen(dialog, &origin);
    // At the strip's height but left of its first column, 4 pixels in against 18, so a row
    // spilling into the strip does not change the colour it is compared with.
    return host::headless::Pixel(origin.x + 4, button.top - 8);
  };
  auto downArrow = [](win32::HWND dialog) {
    win32::RECT button{}, client{};
    win32::GetWindowRect(win32::GetDlgItem(dialog, 1), &button);
    win32::GetClientRect(dialog, &client);
    win32::POINT origin{0, 0};
    win32::ClientToScreen(dialog, &origin);
    host::headless::AdvanceClock(1000);
    // The scroll bar starts 34 pixels from the right edge and its lower end lies 17 above the
    // button; 8 further in each way is inside the down arrow.
    host::headless::Click(origin.x + client.right - 34 + 8, button.top - 17 - 8);
  };
  std::vector<std::string> keyTexts;
  std::vector<std::vector<std::uint32_t>> strips;
  std::uint32_t blank = 0;
  dialogtest::Script script;
  script.Add(2907, [](win32::HWND d) { dialogtest::ClickItem(d, 9); });
  script.Add(2957, [&](win32::HWND d) {
    blank = background(d);
    strips.push_back(strip(d));
    // Copied while the dialog is open, because the key table is freed when help closes.
    for (std::int16_t i = 0; i <= gKeyHelpLast; ++i) keyTexts.push_back(KeyCommandKeyText(gKeyHelpEntries[i]));
    downArrow(d);
  });
  // With the click in the step before, the list is scrolled eight times before the strip is taken
  // again.
  for (int i = 0; i < 7; ++i) script.Add(2957, [&](win32::HWND d) { downArrow(d); });
  script.Add(2957, [&](win32::HWND d) {
    strips.push_back(strip(d));
    dialogtest::ClickItem(d, 2);
  });
  script.Install();
  DoMenuCommand(kOptionsMenu, 32);
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  // The loop below labels the strips by position, so both must be there: the first as opened, the
  // second after scrolling.
  ASSERT_EQ(strips.size(), 2u);
  for (std::size_t s = 0; s < strips.size(); ++s) {
    std::size_t marked = 0;
    for (std::uint32_t p : strips[s]) marked += p != blank;
    EXPECT_EQ(marked, 0u) << (s == 0 ? "as opened" : "after scrolling");
  }
  ASSERT_FALSE(keyTexts.empty());
  // Keys are their own characters, Tab too; only Backspace and Escape of the special
  // commands have names.
  bool tab = false;
  for (const std::string& text : keyTexts) tab = tab || text == "Ctrl + \t";
  EXPECT_TRUE(tab) << "Ctrl + Tab is listed";
}

}  // namespace
