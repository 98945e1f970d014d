/*
 * Loads a table of help topics and runs the dialogs that show them for tools, menu items and the
 * window strip. ShowHelp loads the table, runs the main dialog and frees the table; the main
 * dialog's buttons run the subordinate ones. Those share gUi, filled at WM_INITDIALOG and reset at
 * the end. On null events the filter turns the pointer into a cell, the cell into a topic id and
 * the id into a table index for the description. Changes to the tools' availability are flagged in
 * gHelpPalettesChanged and reach the palettes after the main dialog closes.
 */
#include "shell/help.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/folders.h"
#include "base/listpalettes.h"
#include "files/supportfiles.h"
#include "model/colors.h"
#include "model/windows.h"
#include "platform/win32/restemplates.h"
#include "platform/win32/system.h"
#include "shell/docwindows.h"
#include "shell/keyhelp.h"
#include "shell/menubar.h"
#include "shell/startup.h"
#include "shell/tooldispatch.h"
#include "shell/tooltitles.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "views/drawhelpers.h"

// Owned here together with the text handles in it; null while no help is loaded, which
// LoadHelpFile takes as leave to load.
HelpTopic* gHelpTopics = nullptr;
std::int16_t gHelpTopicCount = 0;
// An index into gHelpTopics, not a topic id; -1 for none.
std::int16_t gCurrentHelpTopic = -1;
// Added to a tool id to get its topic id: 0 for the modeling kind of window, 1000 for the others.
std::int16_t gHelpTopicBase = 0;
// Set when tool availability was changed or a menu file saved or loaded; ShowHelp then rebuilds
// the palettes.
std::uint8_t gHelpPalettesChanged = 0;
// The text of the pointed menu item when its wording varies; it serves as the description's title
// and replaces the % in the topic's text.
std::string gHelpVariableItem;

namespace {

constexpr std::int16_t kHelpFileRow = -3;
constexpr std::int16_t kSupportHelpFile = 14;
constexpr std::int16_t kMissingHelpFileText = 11;
constexpr std::int16_t kNoActiveTool = 4;
constexpr std::int16_t kNoHelpFound = 5;
constexpr std::int16_t kInactiveCell = 6;
constexpr std::int16_t kInactiveRow = 7;
constexpr std::int16_t kActiveCell = 8;
constexpr std::int16_t kActiveRow = 9;
constexpr std::int16_t kPointAtIcon = 10;
constexpr std::int16_t kModelingToolsTitle = 13;
constexpr std::int16_t kDraftingToolsTitle = 14;
constexpr std::int16_t kTooFewRowsAlert = 155;
constexpr std::int16_t kHelpMemoryPart = 1050;
constexpr std::int16_t kModelingKind = 5;
constexpr std::int16_t kRowModifier = 0x0800;  // Ctrl + Shift
// Sizes the column arrays in HelpUi and bounds the loops over gMenuHandles, so the three go
// together.
constexpr std::int16_t kHelpMenus = 8;
constexpr long kTopicBytes = 6;  // the least a topic takes in the file: id and two lengths

// Dialog ids and items.
constexpr std::int16_t kMainHelp = 2907;
// Tool help and menu help each come in a compact and a large form; RunHelpDialogChoice picks
// between them.
constexpr std::int16_t kToolHelp = 2908;
constexpr std::int16_t kToolHelpLarge = 2955;
constexpr std::int16_t kMenuHelp = 2909;
constexpr std::int16_t kMenuHelpLarge = 2956;
constexpr std::int16_t kWindowToolsHelp = 2910;
constexpr std::int16_t kIntroductoryHelp = 2905;
constexpr std::int16_t kKeyboardHelp = 2957;
constexpr std::int16_t kMainHelpItem = 1;
constexpr std::int16_t kQuitHelpItem = 2;
constexpr std::int16_t kMainTitle = 3;
constexpr std::int16_t kMainModeling = 4;
constexpr std::int16_t kMainDrafting = 5;
constexpr std::int16_t kMainMenus = 6;
constexpr std::int16_t kMainWindowTools = 7;
constexpr std::int16_t kMainIntroductory = 8;
constexpr std::int16_t kMainKeyboard = 9;
constexpr std::int16_t kMainPicture = 10;
constexpr std::int16_t kMainDescription = 11;
// Item numbers belong to one dialog each: 4 is the description label here, but the modeling button
// in the main help and the text in the introductory one.
constexpr std::int16_t kDescriptionLabel = 4;
constexpr std::int16_t kToolTitleItem = 5;
constexpr std::int16_t kToolSave = 6;
constexpr std::int16_t kToolLoad = 7;
constexpr std::int16_t kToolGrid = 8;
constexpr std::int16_t kToolText = 9;
constexpr std::int16_t kSubTitleItem = 3;
constexpr std::int16_t kMenuPicture = 5;
constexpr std::int16_t kMenuText = 6;
constexpr std::int16_t kWindowToolsPicture = 6;
constexpr std::int16_t kWindowToolsText = 7;
constexpr std::int16_t kIntroductoryText = 4;

constexpr std::int16_t kCell = 31;
constexpr std::int16_t kMenuRow = 10;
constexpr std::int16_t kStripCell = 25;
constexpr std::int16_t kStripGroupRow = 15;
constexpr std::int16_t kStripBaseline = 180;
// A row counted from 0, unlike the menu item numbers, which start at 1.
constexpr std::int16_t kHeightsFirstRow = 2;
constexpr std::int16_t kWindowsListAfter = 14;

// The string comes back with its length in the first byte, so it is built from that count and not
// from a terminator.
std::string Text(std::int16_t index) {
  unsigned char s[256];
  GetIndString(s, kHelpTexts, index);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

void ToPascal(const std::string& text, unsigned char* out) {
  // A Pascal string has one length byte, so longer text is cut at 255; the buffer must hold 256
  // bytes.
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out + 1, text.data(), n);
}

void SetItemText(DialogPtr dialog, std::int16_t item, const std::string& text) {
  std::int16_t kind = 0;
  ItemHandle handle = nullptr;
  Rect box{};
  GetDItem(dialog, item, &kind, &handle, &box);
  unsigned char s[256];
  ToPascal(text, s);
  if (handle) SetIText(handle, s);
}

void EnableItem(DialogPtr dialog, std::int16_t item, bool enable) {
  std::int16_t kind = 0;
  ItemHandle handle = nullptr;
  Rect box{};
  GetDItem(dialog, item, &kind, &handle, &box);
  if (handle) win32::EnableWindow(static_cast<win32::HWND>(handle), enable ? win32::TRUE : win32::FALSE);
}

Rect ItemRect(DialogPtr dialog, std::int16_t item) {
  Rect r{};
  GetDialogItemRect(dialog, item, &r);
  return r;
}

// The right and bottom edges lie outside, so a point on the border of two touching rectangles
// belongs to one of them only.
bool Inside(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

std::string MenuItemString(std::int16_t menu, std::int16_t item) {
  unsigned char s[256];
  // Emptied first, so a menu that does not exist yields an empty string.
  s[0] = 0;
  if (menu >= 0 && menu < kMenuHandleCount && gMenuHandles[menu]) GetMenuItemText(gMenuHandles[menu], item, s);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Little-endian reads: false when the file ends first.
bool Read16(std::FILE* f, std::int16_t* v) {
  unsigned char b[2];
  if (std::fread(b, 1, 2, f) != 2) return false;
  *v = static_cast<std::int16_t>(b[0] | (b[1] << 8));
  return true;
}

// The bytes are widened to unsigned before shifting, because the top one would otherwise be
// shifted into the sign bit.
bool Read32(std::FILE* f, std::int32_t* v) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  *v = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                 (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
  return true;
}

// Reads one topic; false when the file ends or is damaged inside it (nothing kept).
bool ReadTopic(std::FILE* f, HelpTopic* topic) {
  std::int16_t id = 0, titleLength = 0, textLength = 0;
  // A negative title length marks a damaged file.
  if (!Read16(f, &id) || !Read16(f, &titleLength) || titleLength < 0) return false;
  // Room for 39 characters and the terminator.
  char title[40] = {0};
  if (id < kFirstMenuTopic) {
    // Only the first 39 characters are kept; the rest is passed over.
    const std::int16_t kept = std::min<std::int16_t>(titleLength, 39);
    if (std::fread(title, 1, static_cast<std::size_t>(kept), f) != static_cast<std::size_t>(kept)) return false;
    title[kept] = 0;
    for (std::int16_t i = kept; i < titleLength; ++i)
      if (std::fgetc(f) == EOF) return false;
  } else {
    // Menu topics do not use the title stored in the file: it is read past, and the wording is
    // taken from the running program's menu.
    for (std::int16_t i = 0; i < titleLength; ++i)
      if (std::fgetc(f) == EOF) return false;
    if (id <= kLastMenuTopic) {
      // The reverse of the sum in MenuHelpTopic: the thousands above kFirstMenuTopic give the menu
      // and the last three digits the item, so an id ending in 040 asks for item 4.
      const std::string text = MenuItemString(static_cast<std::int16_t>((id - kFirstMenuTopic) / 1000),
                                              static_cast<std::int16_t>((id % 1000) / 10));
      std::strncpy(title, text.c_str(), 39);
      // strncpy leaves no terminator when the source is 39 characters or longer.
      title[39] = 0;
    }
  }
  if (!Read16(f, &textLength)) return false;
  Handle text = nullptr;
  if (textLength <= 0) {
    // A topic without text still gets a handle, to a single zero byte, so that a null handle below
    // can only mean lack of memory.
    text = NewHandleClear(1);
  } else {
    // One byte more than the file's text, for the terminator.
    text = NewHandle(static_cast<std::uint32_t>(textLength) + 1);
    if (text) {
      if (std::fread(*text, 1, static_cast<std::size_t>(textLength), f) != static_cast<std::size_t>(textLength)) {
        // Freed here because the topic has not taken the handle over yet.
        DisposeHandle(text);
        return false;
      }
      (*text)[textLength - 1] = 0;
      (*text)[textLength] = 0;
    } else {
      // No room for this text: passed over, the topic blank.
      for (std::int16_t i = 0; i < textLength; ++i)
        if (std::fgetc(f) == EOF) return false;
    }
  }
  if (!text) {
    *topic = HelpTopic{{0}, nullptr, -1, -1};
    // True although the topic is blank: the file stands at the next topic, so reading can go on.
    return true;
  }
  std::memcpy(topic->title, title, sizeof title);
  // The table owns the handle from here on; FreeHelpTable disposes of it.
  topic->text = text;
  topic->topicId = id;
  topic->spare = -1;
  return true;
}

// ---------------------------------------------------------------------------------------------
// The dialogs' state: one help dialog is in front at a time.

struct HelpUi {
  // Null while no subordinate help dialog runs; the drawing and hover code tests it.
  DialogPtr dialog = nullptr;
  std::int16_t id = 0;
  Rect picture{};      // the grid, the menus or the strip
  Rect description{};  // the description box
  Rect status{};       // tool help's status line
  ControlHandle hBar = nullptr;
  ControlHandle vBar = nullptr;
  std::int16_t row = -1;  // highlighted cell (tool help: entry and column; menus: menu and item)
  std::int16_t column = -1;
  // A topic id, looked up anew at each drawing; -1 when nothing has been pointed at.
  std::int16_t topic = -1;
  std::int16_t variable = 0;
  std::int16_t origin = 0;  // menu help's first column, scrolled
  std::int16_t top = 0;     // menu help's vertical scroll
  // The top of the grid's first row, which differs between the compact and the large dialog.
  std::int16_t gridTop = 0;
  // When the first click of a possible double click came; -1 when none is waiting.
  std::int64_t lastClickTick = -1;
  // Menu help columns.
  Rect columns[kHelpMenus]{};
  std::int16_t widths[kHelpMenus]{};
  // The introductory help's text, disposed of when its dialog ends.
  TEHandle field = nullptr;
};
HelpUi gUi;
// The table index behind the main help's description; kept outside gUi because the subordinate
// dialogs reset that.
std::int16_t gShownTopic = -1;

// The table index for the active tool, or -1 without an active tool or a topic for it. It depends
// on gHelpTopicBase, so the base has to be set first.
std::int16_t ActiveToolTopic() {
  if (gActiveToolId < 0) return -1;
  return FindHelpTopic(static_cast<std::int16_t>(gActiveToolId + gHelpTopicBase));
}

// The window kind doubles as the palette's index. Callers that want another palette change
// gCurrentWindowKind for a while and put it back.
ToolPalette* HelpPalette() { return PaletteAt(gCurrentWindowKind); }

// Tools of a grid row: the group's entries, or the entry itself.
std::int16_t RowTools(std::int16_t entry) {
  ToolPalette* p = HelpPalette();
  if (!p || entry < 0 || entry >= p->entryCount) return 0;
  const ToolEntry& e = p->entries[entry];
  if (e.state != kGroupEntry) return 1;
  // In a group entry toolId is the index of the group's palette, not a tool.
  ToolPalette* g = PaletteAt(e.toolId);
  return g ? g->entryCount : 0;
}

// The tool in a grid cell, null outside the grid. An ungrouped entry fills column 0 only.
ToolEntry* RowTool(std::int16_t entry, std::int16_t column) {
  ToolPalette* p = HelpPalette();
  if (!p || entry < 0 || entry >= p->entryCount || column < 0) return nullptr;
  ToolEntry& e = p->entries[entry];
  if (e.state != kGroupEntry) return column == 0 ? &e : nullptr;
  ToolPalette* g = PaletteAt(e.toolId);
  return g && column < g->entryCount ? &g->entries[column] : nullptr;
}

std::int16_t WidestRow() {
  ToolPalette* p = HelpPalette();
  // Starts at 1, so the grid keeps one column's width even without a palette.
  std::int16_t widest = 1;
  for (std::int16_t i = 0; p && i < p->entryCount; ++i) widest = std::max(widest, RowTools(i));
  return widest;
}

// 0 without a bar, which lets the compact dialog share the scrolled geometry of the large one.
std::int16_t ScrollValue(ControlHandle bar) { return bar ? GetControlValue(bar) : 0; }

// Cells are 32 wide at a pitch of 31, so neighbours share a border, and are then shrunk by a pixel
// on each side. Unscrolled with gridTop 4, entry 1 and column 2 give left 68, top 36, right 98 and
// bottom 66. Drawing and hit testing both use this, so they agree.
Rect ToolCell(std::int16_t entry, std::int16_t column) {
  const std::int16_t h = static_cast<std::int16_t>(column - ScrollValue(gUi.hBar));
  const std::int16_t v = static_cast<std::int16_t>(entry - ScrollValue(gUi.vBar));
  Rect r{5 + h * kCell, gUi.gridTop + v * kCell, 5 + h * kCell + 32, gUi.gridTop + v * kCell + 32};
  r.left += 1;
  r.top += 1;
  r.right -= 1;
  r.bottom -= 1;
  return r;
}

// The strip's cells: the entries in a row, a group's tools stacked upwards.
Rect StripCell(std::int16_t entry, std::int16_t level) {
  // Entry 2 at level 1 starts at 20 + 50 = 70 and ends at 93, with its bottom at 180 - 15 = 165
  // and its top at 150.
  const std::int32_t left = 20 + entry * kStripCell;
  const std::int32_t bottom = kStripBaseline - level * kStripGroupRow;
  return Rect{left, bottom - (level ? kStripGroupRow : 22), left + kStripCell - 2, bottom};
}

// Null past the last level of an entry, which is what ends the loops over levels in DrawStrip and
// Hover.
ToolEntry* StripTool(std::int16_t entry, std::int16_t level) {
  ToolPalette* p = PaletteAt(gWindowStripPaletteIndex);
  if (!p || entry < 0 || entry >= p->entryCount) return nullptr;
  ToolEntry& e = p->entries[entry];
  if (e.state != kGroupEntry) return level == 0 ? &e : nullptr;
  ToolPalette* g = PaletteAt(e.toolId);
  if (!g || level < 0 || level >= g->entryCount) return nullptr;
  return &g->entries[level];
}

void DrawDescription(std::int16_t index) {
  if (!gUi.dialog) return;
  DrawHelpDescription(gUi.dialog, index, &gUi.description, 1);
}

void DrawStatus(const std::string& text) {
  // Dialogs without a status line leave the box empty, and nothing is drawn then.
  if (!gUi.dialog || gUi.status.bottom <= gUi.status.top) return;
  DrawDialogTextBox(gUi.dialog, &gUi.status, 0, text.c_str(), GetPortTextFont(gUi.dialog), 0,
                    GetPortTextSize(gUi.dialog), 0, 0);
}

std::string CellStatus(std::int16_t entry, std::int16_t column) {
  ToolEntry* tool = RowTool(entry, column);
  if (!tool) return Text(kPointAtIcon);
  ToolPalette* p = HelpPalette();
  // RowTool has already checked the entry's range, so it can be indexed here.
  const bool row = p && p->entries[entry].state == kGroupEntry;
  std::string text = Text(tool->available ? kActiveCell : kInactiveCell);
  // Only a cell in a group gets the second sentence, about its whole row.
  if (row) text += Text(tool->available ? kActiveRow : kInactiveRow);
  return text;
}

// Draws into the current port, which the caller must have set to the dialog.
void DrawToolGrid() {
  ToolPalette* p = HelpPalette();
  if (!p) return;
  EraseRect(&gUi.picture);
  Rect clip = gUi.picture;
  for (std::int16_t entry = 0; entry < p->entryCount; ++entry) {
    for (std::int16_t column = 0; column < RowTools(entry); ++column) {
      ToolEntry* tool = RowTool(entry, column);
      // A cell that is scrolled partly or wholly out of the picture is left out instead of being
      // drawn in part.
      Rect cell = ToolCell(entry, column);
      if (!tool || cell.left < clip.left || cell.top < clip.top || cell.right > clip.right || cell.bottom > clip.bottom)
        continue;
      if (tool->icon) PlotIcon(&cell, tool->icon);
      // An inactive tool keeps its icon and gets a gray frame.
      if (!tool->available) {
        PenPat(&qd.gray);
        FrameRect(&cell);
        PenNormal();
      }
      // The highlighted cell is framed last, so its thicker frame lies over the gray one.
      if (entry == gUi.row && column == gUi.column) {
        PenSize(2, 2);
        FrameRect(&cell);
        PenNormal();
      }
    }
  }
}

// Measures as it draws: each call rewrites the widths and column rectangles for the present scroll
// position. MenuAt tests the pointer against them and menu help's set-up sizes its scroll bars by
// them, so both rely on an earlier call.
void DrawMenuColumns() {
  EraseRect(&gUi.picture);
  FontInfo info{};
  GetFontInfo(&info);
  std::int32_t left = gUi.picture.left + 20 - gUi.origin;
  const std::int32_t top = gUi.picture.top + 4 - gUi.top;
  for (std::int16_t menu = 0; menu < kHelpMenus; ++menu) {
    MenuHandle handle = gMenuHandles[menu];
    const std::int16_t items = handle ? CountMItems(handle) : 0;
    std::int16_t widest = 0;
    // Item 0 is the menu's title and is measured and drawn like a row, hence items + 1 rows.
    for (std::int16_t item = 0; item <= items; ++item) {
      unsigned char s[256];
      ToPascal(MenuItemString(menu, item), s);
      widest = std::max(widest, StringWidth(s));
    }
    gUi.widths[menu] = static_cast<std::int16_t>(widest + 11);
    gUi.columns[menu] = Rect{left, top, left + gUi.widths[menu], top + kMenuRow * (items + 1) + 6};
    for (std::int16_t item = 0; item <= items; ++item) {
      // The title row is followed by a gap of 6 pixels: with top at 10 the title is at 10, item 1
      // at 26 and item 2 at 36.
      const std::int32_t y = top + item * kMenuRow + (item ? 6 : 0);
      // Only whole rows inside the picture are drawn.
      if (y < gUi.picture.top || y + kMenuRow > gUi.picture.bottom) continue;
      const std::string text = MenuItemString(menu, item);
      // A column that does not fit whole is not drawn, but its rectangle was stored above all the
      // same.
      if (left + widest > gUi.picture.right || left < gUi.picture.left) continue;
      // A separator is drawn as a gray line, not as its text.
      if (item && text == "-") {
        PenPat(&qd.gray);
        HookMoveTo(left, y + kMenuRow / 2);
        HookLineTo(left + widest, y + kMenuRow / 2);
        PenNormal();
        continue;
      }
      unsigned char s[256];
      ToPascal(text, s);
      HookMoveTo(left + 2, y + kMenuRow - 1);
      // The title is bold and the items plain.
      TextFace(item ? 0 : 1);
      DrawString(s);
      TextFace(0);
      if (menu == gUi.row && item == gUi.column && item) {
        Rect r{left, y, left + widest + 4, y + kMenuRow};
        // Inverts in the current port's device context, so the port must be the dialog here as
        // well.
        win32::InvertRect(gCurrentPortDC, &r);
      }
    }
    left += gUi.widths[menu];
  }
}

void DrawStrip() {
  EraseRect(&gUi.picture);
  ToolPalette* p = PaletteAt(gWindowStripPaletteIndex);
  for (std::int16_t entry = 0; p && entry < p->entryCount; ++entry) {
    // Runs until StripTool finds no tool at this level.
    for (std::int16_t level = 0;; ++level) {
      ToolEntry* tool = StripTool(entry, level);
      if (!tool) break;
      Rect cell = StripCell(entry, level);
      // An entry's second icon is used at the bottom level only; the stacked tools show their
      // ordinary one.
      IconHandle icon = level == 0 && tool->secondIcon ? tool->secondIcon : tool->icon;
      if (icon) PlotIcon(&cell, icon);
      if (entry == gUi.row && level == gUi.column) {
        PenSize(2, 2);
        FrameRect(&cell);
        PenNormal();
      }
    }
  }
}

// Takes a topic id, or -1. For a variable topic the caller stores gHelpVariableItem beforehand;
// for the others it is cleared, or the previous item's name would replace the topic's title.
void ShowTopicOf(std::int16_t topic, std::int16_t variable) {
  gUi.topic = topic;
  gUi.variable = variable;
  if (!variable) gHelpVariableItem.clear();
  DrawDescription(topic >= 0 ? FindHelpTopic(topic) : -1);
}

// Returns the menu and sets the item, or returns -1 and leaves the item alone.
std::int16_t MenuAt(Point where, std::int16_t* item) {
  for (std::int16_t menu = 0; menu < kHelpMenus; ++menu) {
    const Rect& c = gUi.columns[menu];
    if (where.h < c.left || where.h >= c.right) continue;
    // With the column's top at 4, a pointer at 33 gives (33 - 10) / 10 = 2, the item drawn from 30
    // to 40.
    const std::int32_t row = (where.v - c.top - 6) / kMenuRow;
    // The title row and the gap below it are not items.
    if (where.v < c.top + 6 + kMenuRow || row < 1) return -1;
    if (row > CountMItems(gMenuHandles[menu])) return -1;
    *item = static_cast<std::int16_t>(row);
    return menu;
  }
  return -1;
}

void Hover(Point where) {
  if (!gUi.dialog) return;
  GrafPtr saved = CurrentPort();
  SetPort(gUi.dialog);
  // The point is passed by value, so the event keeps its global position.
  GlobalToLocal(&where);
  const bool inPicture = Inside(gUi.picture, where);
  if (gUi.id == kToolHelp || gUi.id == kToolHelpLarge) {
    std::int16_t row = -1, column = -1;
    ToolPalette* p = HelpPalette();
    // The test on row ends the outer loop once the inner one has found a cell.
    for (std::int16_t e = 0; inPicture && p && e < p->entryCount && row < 0; ++e)
      for (std::int16_t c = 0; c < RowTools(e); ++c)
        if (Inside(ToolCell(e, c), where)) {
          row = e;
          column = c;
          break;
        }
    // Redrawn only when the pointer enters another cell, since this runs at each null event.
    // Outside the cells the last highlight and its description stay.
    if (row >= 0 && (row != gUi.row || column != gUi.column)) {
      gUi.row = row;
      gUi.column = column;
      DrawToolGrid();
      ToolEntry* tool = RowTool(row, column);
      ShowTopicOf(tool ? static_cast<std::int16_t>(tool->toolId + gHelpTopicBase) : -1, 0);
      DrawStatus(CellStatus(row, column));
    }
  } else if (gUi.id == kMenuHelp || gUi.id == kMenuHelpLarge) {
    std::int16_t item = 0;
    const std::int16_t menu = inPicture ? MenuAt(where, &item) : -1;
    if (menu >= 0 && (menu != gUi.row || item != gUi.column) && MenuItemString(menu, item) != "-") {
      gUi.row = menu;
      gUi.column = item;
      DrawMenuColumns();
      std::int16_t variable = 0;
      const std::int16_t topic = MenuHelpTopic(menu, item, &variable);
      // Stored before ShowTopicOf, which draws the description with it at once.
      if (variable) gHelpVariableItem = MenuItemString(menu, item);
      ShowTopicOf(topic, variable);
    }
  } else if (gUi.id == kWindowToolsHelp) {
    ToolPalette* p = PaletteAt(gWindowStripPaletteIndex);
    for (std::int16_t e = 0; p && e < p->entryCount; ++e)
      for (std::int16_t level = 0; StripTool(e, level); ++level)
        if (Inside(StripCell(e, level), where) && (e != gUi.row || level != gUi.column)) {
          gUi.row = e;
          gUi.column = level;
          DrawStrip();
          // The strip's tool ids are topic ids as they stand; no base is added as it is in tool
          // help.
          ShowTopicOf(StripTool(e, level)->toolId, 0);
        }
  }
  SetPort(saved);
}

// The action of both bars in tool and menu help, called while the button is held on a part.
void ScrollAction(ControlHandle bar, std::int16_t part) {
  if (!bar) return;
  const bool menus = gUi.id == kMenuHelp || gUi.id == kMenuHelpLarge;
  // The tool grid scrolls by whole cells, a page being 7 columns or 8 rows.
  std::int16_t step = 1, page = bar == gUi.hBar ? 7 : 8;
  // Menu help scrolls by pixels, a page leaving 20 of them in view: a picture 300 wide moves by
  // 280.
  if (menus) {
    step = 40;
    const Rect& r = gUi.picture;
    page = static_cast<std::int16_t>((bar == gUi.hBar ? r.right - r.left : r.bottom - r.top) - 20);
  }
  std::int16_t value = GetControlValue(bar);
  switch (part) {
    case inUpButton: value = static_cast<std::int16_t>(value - step); break;
    case inDownButton: value = static_cast<std::int16_t>(value + step); break;
    case inPageUp: value = static_cast<std::int16_t>(value - page); break;
    case inPageDown: value = static_cast<std::int16_t>(value + page); break;
    default: break;
  }
  // Held within the bar's range, so a page near either end goes just as far as is left.
  SetControlValue(bar, std::clamp(value, GetControlMinimum(bar), GetControlMaximum(bar)));
  if (menus) {
    // DrawMenuColumns reads these copies and not the bars, so they are refreshed before it draws.
    gUi.origin = ScrollValue(gUi.hBar);
    gUi.top = ScrollValue(gUi.vBar);
    DrawMenuColumns();
  } else {
    DrawToolGrid();
  }
}

void DisposeBars() {
  if (gUi.hBar) DisposeControl(gUi.hBar);
  if (gUi.vBar) DisposeControl(gUi.vBar);
  // Nulled, so a further call disposes of nothing twice.
  gUi.hBar = gUi.vBar = nullptr;
}

void EndHelpDialog(DialogPtr dialog, std::int16_t item) {
  // Only tool help switches this mode on, so only its end has to restore the palettes' normal
  // look.
  if (gPaletteHelpMode && (gUi.id == kToolHelp || gUi.id == kToolHelpLarge)) {
    gPaletteHelpMode = 0;
    InvalidateToolPalettes();
  }
  DisposeBars();
  if (gUi.field) {
    TEDispose(gUi.field);
    gUi.field = nullptr;
  }
  gHelpVariableItem.clear();
  // Reset after the bars and the field are disposed of, because gUi holds the only handles to
  // them.
  gUi = HelpUi{};
  SetDialogResult(gDialogDepth, item);
  EndDialogOnItem(dialog, item);
}

// Set-up shared by the subordinate dialogs; false when a compact one does not fit.
bool BeginHelpDialog(DialogPtr dialog, std::int16_t id) {
  InitDialogStore(dialog, id, 0);
  gUi = HelpUi{};
  // Dialog and id are stored before the fit test, because HelpDialogFits measures the real window
  // only when it finds them here.
  gUi.dialog = dialog;
  gUi.id = id;
  PositionDialog(dialog);
  if ((id == kToolHelp || id == kMenuHelp) && !HelpDialogFits(id)) return false;
  return true;
}

// Description box: beside item 4, above the buttons.
void PlaceDescription(DialogPtr dialog) {
  Rect port{};
  GetPortRect(&port, dialog);
  const Rect label = ItemRect(dialog, kDescriptionLabel);
  const Rect quit = ItemRect(dialog, kQuitHelpItem);
  gUi.description = Rect{label.left + 3, label.bottom + 8, port.right - 19, quit.top - 60};
  // At most 170 pixels high.
  gUi.description.bottom = std::min(gUi.description.bottom, gUi.description.top + 170);
  // When too little room remains, the box reaches down to 8 pixels above the button: with the
  // label's bottom at 50 and the button at 120, top is 58 and bottom 60, which becomes 112.
  if (gUi.description.bottom < gUi.description.top + 20) gUi.description.bottom = quit.top - 8;
}

void DescriptionUserItem(DialogPtr dialog, std::int16_t) {
  // gUi describes one dialog only; a call for another one must not draw with its rectangles.
  if (dialog != gUi.dialog) return;
  DrawHelpDescription(dialog, gUi.topic >= 0 ? FindHelpTopic(gUi.topic) : -1, &gUi.description, 1);
  if (gUi.id == kToolHelp || gUi.id == kToolHelpLarge) DrawStatus(CellStatus(gUi.row, gUi.column));
}

// Counts the rows with at least one available tool. RowTools and RowTool look in the palette of
// gCurrentWindowKind, so p has to be that one.
std::int16_t ActiveRows(ToolPalette* p) {
  std::int16_t rows = 0;
  for (std::int16_t e = 0; p && e < p->entryCount; ++e) {
    bool active = false;
    for (std::int16_t c = 0; c < RowTools(e) && !active; ++c)
      if (ToolEntry* t = RowTool(e, c)) active = t->available != 0;
    if (active) ++rows;
  }
  return rows;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The help file

std::int16_t ReadHelpTopics(std::FILE* f) {
  // The previous table goes first, so a failed read leaves no help rather than the old one.
  FreeHelpTable();
  std::int32_t count = 0;
  long size = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // The count stands at offset 32 and the topics follow from offset 36.
  if (std::fseek(f, 32, SEEK_SET) != 0 || !Read32(f, &count)) count = 0;
  // The count is believed only as far as the file could hold that many topics.
  const long room = size > 36 ? (size - 36) / kTopicBytes : 0;
  // A file of 636 bytes has room for (636 - 36) / 6 = 100 topics at most. The upper limit is that
  // of the 16-bit gHelpTopicCount.
  count = std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(std::min<long>(room, 32767)));
  // A file without topics counts as read, but no table exists afterwards.
  if (count == 0) return 0;
  auto* table = reinterpret_cast<HelpTopic*>(NewPtrClear(static_cast<std::uint32_t>(count * sizeof(HelpTopic))));
  // -1 means lack of memory and is the one result PrepareHelp reports.
  if (!table) return -1;
  std::int32_t read = 0;
  for (; read < count; ++read) {
    SpinBusyCursor(0);
    // A damaged or cut-off topic ends the reading; those before it are kept and the count leaves
    // it out.
    if (!ReadTopic(f, &table[read])) break;
  }
  gHelpTopics = table;
  gHelpTopicCount = static_cast<std::int16_t>(read);
  return 0;
}

std::int16_t LoadHelpFile() {
  // A loaded table means help is already open. The result 1 makes ShowHelp return without a second
  // dialog.
  if (gHelpTopics) return 1;
  SpinBusyCursor(0);
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  // The file is opened from the start-up folder; both ways out restore the caller's folder and end
  // the busy cursor.
  SetCurrentFolder(gStartupFolder);
  std::FILE* stream = nullptr;
  const std::int16_t code = OpenSupportFile(kHelpFileRow, kSupportHelpFile, gSupportFolder, kHelpTexts,
                                            kMissingHelpFileText, &stream, "rb", nullptr, nullptr, 1);
  if (code || !stream) {
    SetCurrentFolder(saved);
    SpinBusyCursor(2);
    return 1;
  }
  // The stream is closed and the folder restored whatever the result.
  const std::int16_t result = ReadHelpTopics(stream);
  std::fclose(stream);
  SetCurrentFolder(saved);
  SpinBusyCursor(2);
  return result;
}

// The texts go before the table that lists them. Pointer and count are reset, so a repeated call
// finds nothing to free.
void FreeHelpTable() {
  for (std::int16_t i = 0; gHelpTopics && i < gHelpTopicCount; ++i)
    if (gHelpTopics[i].text) DisposeHandle(gHelpTopics[i].text);
  if (gHelpTopics) DisposePtr(reinterpret_cast<Ptr>(gHelpTopics));
  gHelpTopics = nullptr;
  gHelpTopicCount = 0;
}

// Turns a topic id into a table index, -1 when it is absent or no table is loaded. If an id occurs
// twice, the first one is used.
std::int16_t FindHelpTopic(std::int16_t topicId) {
  for (std::int16_t i = 0; gHelpTopics && i < gHelpTopicCount; ++i)
    if (gHelpTopics[i].topicId == topicId) return i;
  return -1;
}

// The pointer leads into the topic's handle, so it must not be kept beyond FreeHelpTable. The
// result is an empty string, not null, for a bad index or a blank topic.
const char* HelpTopicText(std::int16_t index) {
  if (!gHelpTopics || index < 0 || index >= gHelpTopicCount || !gHelpTopics[index].text) return "";
  return *gHelpTopics[index].text;
}

// ---------------------------------------------------------------------------------------------
// Descriptions

std::string HelpDescriptionText(std::int16_t index, std::int16_t full) {
  std::string text;
  // Without a topic, the name of a variable item is still better than the general text that no
  // help was found.
  if (index < 0 || !gHelpTopics || index >= gHelpTopicCount)
    return gUi.variable && !gHelpVariableItem.empty() ? gHelpVariableItem : Text(kNoHelpFound);
  const HelpTopic& topic = gHelpTopics[index];
  std::string body = HelpTopicText(index);
  if (full && !gHelpVariableItem.empty()) {
    std::string item = gHelpVariableItem;
    const std::size_t a = item.find_first_not_of(' ');
    const std::size_t b = item.find_last_not_of(' ');
    // Outer spaces are trimmed, and an item of spaces alone becomes empty.
    item = a == std::string::npos ? std::string() : item.substr(a, b - a + 1);
    const std::size_t percent = body.find('%');
    // Only the first % is replaced. The item " Plan " with the body "Shows %." gives the title
    // "Plan:", an empty line and "Shows Plan."
    if (percent != std::string::npos) body.replace(percent, 1, item);
    text = item + ":\r\r" + body;
  } else if (full) {
    text = std::string(topic.title) + ":\r\r" + body;
  } else {
    text = body;
  }
  std::string key;
  // The key equivalent is added to the full form only; the main help asks for the short form,
  // which is the body alone.
  if (full && KeyEquivalentText(topic.topicId, key)) text += key;
  return text;
}

void DrawHelpDescription(DialogPtr dialog, std::int16_t index, const Rect* rect, std::int16_t full) {
  if (!dialog || !rect) return;
  const std::string text = HelpDescriptionText(index, full);
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  // Erased beforehand, so that a shorter text leaves nothing of the longer one before it.
  EraseRect(rect);
  SetPort(saved);
  DrawDialogTextBox(dialog, rect, 0, text.c_str(), GetPortTextFont(dialog), 0, GetPortTextSize(dialog), 0, 0);
}

std::int16_t MenuHelpTopic(std::int16_t menu, std::int16_t item, std::int16_t* variable) {
  if (variable) *variable = 0;
  // The tests on the heights menu count rows from 0.
  const std::int16_t row = static_cast<std::int16_t>(item - 1);
  if (menu == kHeightsMenuIndex) {
    MenuHandle heights = gMenuHandles[kHeightsMenuIndex];
    // The heights fill the rows from the third up to the three last ones.
    const std::int16_t last = static_cast<std::int16_t>((heights ? CountMItems(heights) : 0) - 6);
    // With 12 items last is 6: rows 2 to 8 are heights and share one topic, while rows 9, 10 and
    // 11 give 24170, 24180 and 24190.
    if (row >= kHeightsFirstRow && row <= last + kHeightsFirstRow) {
      if (variable) *variable = 1;
      return 24030;
    }
    if (row > last + kHeightsFirstRow) return static_cast<std::int16_t>(24140 + 10 * (row - last));
  }
  // The list of open windows varies, so its items share one topic and show their own names.
  if (menu == kWindowsMenuIndex && item > kWindowsListAfter && item >= kFirstWindowItem) {
    if (variable) *variable = 1;
    return 23160;
  }
  if (menu == kPalettesMenuIndex) {
    MenuHandle palettes = gMenuHandles[kPalettesMenuIndex];
    if (variable) *variable = 1;
    // The last item has a topic of its own; the others share one. Both use the item's name.
    return palettes && item == CountMItems(palettes) ? 28020 : 28010;
  }
  // The general case, from which ReadTopic recovers the menu and the item.
  return static_cast<std::int16_t>(kFirstMenuTopic + 1000 * menu + 10 * item);
}

// ---------------------------------------------------------------------------------------------
// Opening help

std::int16_t PrepareHelp() {
  // Set before ActiveToolTopic, which adds it to the tool's id.
  gHelpTopicBase = gCurrentWindowKind == kModelingKind ? 0 : 1000;
  const std::int16_t result = LoadHelpFile();
  // Looked up after the load, because an index holds only for the table it was found in.
  if (result == 0) gCurrentHelpTopic = ActiveToolTopic();
  if (result == -1) ReportMemoryError(kHelpMemoryPart, 0);
  return result;
}

void ShowHelp() {
  if (PrepareHelp() != 0) return;
  // Cleared first, so that only changes from this run rebuild the palettes.
  gHelpPalettesChanged = 0;
  // The descriptions take their key equivalents from this table, so it has to last as long as the
  // dialogs.
  LoadKeyHelpTable();
  RunDialog(kMainHelp);
  FreeKeyHelpTable();
  if (gHelpPalettesChanged) {
    const std::int16_t palette = gMainToolPaletteIndex;
    if (gActiveToolId >= 0) {
      ToolEntry* entry = FindPaletteEntry(palette, gActiveToolId);
      // The active tool may have been switched off in the help; then no tool is active.
      if (entry && !entry->available) gActiveToolId = -1;
    }
    InvalidatePaletteWindow(0);
    CountAllPaletteTools();
    EnsureVisiblePopoutChoices();
    SetActiveToolsFromPalette(palette);
    ShowActiveToolTitle();
    InvalidateToolPalettes();
    UpdatePaletteClipRegion();
    gHelpPalettesChanged = 0;
  }
  // Has to happen at each end: LoadHelpFile refuses to load while a table exists.
  FreeHelpTable();
}

std::int16_t HelpDialogFits(std::int16_t dialogId) {
  Rect screen = qd.screenBits.bounds;
  // The menu bar's height is taken off the usable screen.
  screen.top += win32::GetSystemMetrics(win32::SM_CYMENU);
  Rect outer{};
  // An open dialog is measured by its real window; otherwise the size is worked out from its
  // template before it is created.
  if (gUi.dialog && gUi.id == dialogId) {
    win32::GetWindowRect(gUi.dialog, &outer);
  } else {
    win32::HRSRC resource = FindDialogTemplate(dialogId);
    if (!resource) return 0;
    win32::HGLOBAL loaded = win32::LoadResource(nullptr, resource);
    const void* bytes = loaded ? win32::LockResource(loaded) : nullptr;
    win32::DialogTemplate t;
    if (!bytes || !win32::ParseDialogTemplate(bytes, win32::SizeofResource(nullptr, resource), t)) return 0;
    // Measured in the units of the dialog in front, which uses the same font.
    outer = Rect{0, 0, t.cx, t.cy};
    // Template sizes are in dialog units. Without a dialog in front the system's base units
    // convert them: 200 units wide at a base of 8 is 200 * 8 / 4 = 400 pixels.
    if (gDialogDepth >= 0 && gDialogDepth < kDialogLevels && gDialogWindows[gDialogDepth]) {
      win32::MapDialogRect(gDialogWindows[gDialogDepth], &outer);
    } else {
      const win32::LONG units = win32::GetDialogBaseUnits();
      outer = Rect{0, 0, t.cx * win32::LOWORD(units) / 4, t.cy * win32::HIWORD(units) / 8};
    }
    // The template gives the size without the caption.
    outer.bottom += win32::GetSystemMetrics(win32::SM_CYCAPTION);
  }
  // 16 pixels must remain free in each direction.
  return outer.right - outer.left + 16 <= screen.right - screen.left &&
                 outer.bottom - outer.top + 16 <= screen.bottom - screen.top
             ? 1
             : 0;
}

std::int32_t RunHelpDialogChoice(std::int16_t compact, std::int16_t large) {
  // Holding the option key asks for the large dialog outright.
  if (!KeyMapShows(kKeyMapOption) && HelpDialogFits(compact)) {
    const std::int32_t result = RunDialog(compact);
    // -1 means the compact dialog found at set-up that its real window does not fit, and the large
    // one is run instead.
    if (result != -1) return result;
  }
  return RunDialog(large);
}

std::int16_t PointedHelpTopic() { return gUi.dialog ? gUi.topic : static_cast<std::int16_t>(-1); }

std::int16_t ToggleHelpTool(std::int16_t palette, std::int16_t entry, std::int16_t column, std::int16_t row) {
  const std::int16_t saved = gCurrentWindowKind;
  // The row functions look in the palette of gCurrentWindowKind, so it is changed for the duration
  // and restored on both ways out.
  gCurrentWindowKind = palette;
  ToolEntry* tool = RowTool(entry, column);
  if (!tool) {
    gCurrentWindowKind = saved;
    return 1;
  }
  // The clicked tool decides the new state. With row set, its whole group takes that state; the
  // tools are not flipped one by one.
  const std::uint8_t makeActive = tool->available ? 0 : 1;
  ToolPalette* p = PaletteAt(palette);
  // The states before the change, to undo it with. A row is handled up to 64 tools, in changing as
  // in restoring.
  std::uint8_t before[64] = {0};
  const std::int16_t tools = std::min<std::int16_t>(RowTools(entry), 64);
  for (std::int16_t c = 0; c < tools; ++c) before[c] = RowTool(entry, c)->available;
  if (row && p->entries[entry].state == kGroupEntry) {
    for (std::int16_t c = 0; c < tools; ++c) RowTool(entry, c)->available = makeActive;
  } else {
    tool->available = makeActive;
  }
  std::int16_t result = 0;
  // At least two rows must keep an available tool; otherwise the change is undone, the alert shown
  // and 1 returned.
  if (ActiveRows(p) < 2) {
    for (std::int16_t c = 0; c < tools; ++c) RowTool(entry, c)->available = before[c];
    ShowAlert(kTooFewRowsAlert, 0);
    result = 1;
  } else {
    // A change inside a group affects the group's own palette as well as the one that contains it.
    if (p->entries[entry].state == kGroupEntry) CountPaletteTools(p->entries[entry].toolId);
    CountPaletteTools(palette);
    gHelpPalettesChanged = 1;
  }
  gCurrentWindowKind = saved;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Main help

void MainHelpUserItem(DialogPtr dialog, std::int16_t item) {
  if (item == kMainPicture) {
    // Draws the active tool's icon; the main palette is searched, including the palettes of its
    // groups.
    GrafPtr saved = CurrentPort();
    SetPort(dialog);
    Rect box = ItemRect(dialog, kMainPicture);
    EraseRect(&box);
    ToolPalette* p = PaletteAt(gMainToolPaletteIndex);
    ToolEntry* found = nullptr;
    for (std::int16_t e = 0; p && e < p->entryCount && !found; ++e) {
      ToolEntry& entry = p->entries[e];
      if (entry.state != kGroupEntry) {
        if (entry.toolId == gActiveToolId) found = &entry;
        // A group's toolId is a palette index and must not be compared with a tool id.
        continue;
      }
      if (ToolPalette* g = PaletteAt(entry.toolId))
        for (std::int16_t i = 0; i < g->entryCount && !found; ++i)
          if (g->entries[i].toolId == gActiveToolId) found = &g->entries[i];
    }
    if (found && found->icon && gActiveToolId >= 0) {
      // In the tool's own colour on white, as its palette shows it.
      const WindowColorTable* table = gCurrentWindow >= 0 && gWindowRecords && gWindowRecords[gCurrentWindow].colorTable
                                          ? gWindowRecords[gCurrentWindow].colorTable
                                          : gDefaultColorTable;
      if (table && table->palette) {
        const RGBColor fore = GetEntryColor(table->palette, static_cast<std::int16_t>(found->color));
        const RGBColor back = GetEntryColor(table->palette, 0);
        RGBForeColor(&fore);
        RGBBackColor(&back);
      }
      Rect cell{box.left, box.top, box.left + 32, box.top + 32};
      PlotIcon(&cell, found->icon);
      // The port is shared with the rest of the dialog, so black on white is restored after the
      // coloured icon.
      ForeColor(blackColor);
      BackColor(whiteColor);
    }
    SetPort(saved);
    return;
  }
  Rect box = ItemRect(dialog, kMainDescription);
  if (gShownTopic >= 0)
    DrawHelpDescription(dialog, gShownTopic, &box, 0);
  else
    DrawDialogTextBox(dialog, &box, 0, "", 0, 0, 0, 0, 0);
}

namespace {

void ShowMainTitle(DialogPtr dialog) {
  // Copied for the drawing callback, which shows this topic's text until the title is set again.
  gShownTopic = gCurrentHelpTopic;
  // A tool without a topic of its own is still the active tool: its name stands.
  SetItemText(dialog, kMainTitle,
              gShownTopic >= 0 && gHelpTopics[gShownTopic].title[0] ? std::string(gHelpTopics[gShownTopic].title)
              : gActiveToolId >= 0                                  ? ActiveToolName()
                                                                    : Text(kNoActiveTool));
}

// The description box sits 5 pixels lower than its template says while the main help runs.
void MoveMainDescription(DialogPtr dialog, std::int16_t by) {
  Rect box{};
  GetDialogItemRect(dialog, kMainDescription, &box);
  box.top += by;
  box.bottom += by;
  SetDialogItemRect(dialog, kMainDescription, &box);
}

void EndMainHelp(DialogPtr dialog, std::int16_t item) {
  // Takes back the shift made at set-up, so the moves do not add up when the help is opened again.
  MoveMainDescription(dialog, -5);
  gShownTopic = -1;
  SetDialogResult(gDialogDepth, item);
  EndDialogOnItem(dialog, item);
}

}  // namespace

win32::INT_PTR MainHelpDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG:
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      ShowMainTitle(dialog);
      // This button has no case below either, so a command from it would fall to the default.
      EnableItem(dialog, kMainDrafting, false);
      SetDItem(dialog, kMainPicture, userItem, reinterpret_cast<ItemHandle>(MainHelpUserItem), nullptr);
      SetDItem(dialog, kMainDescription, userItem, reinterpret_cast<ItemHandle>(MainHelpUserItem), nullptr);
      MoveMainDescription(dialog, 5);
      PositionDialog(dialog);
      return win32::TRUE;
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == kMainHelpItem || item == -2) {
        EndMainHelp(dialog, kMainHelpItem);
        return win32::TRUE;
      }
      std::int32_t result = 0;
      const std::int16_t base = gHelpTopicBase;
      switch (item) {
        case kMainModeling: {
          // Tool help shows the palette of gCurrentWindowKind, so the modeling palette is put in
          // while it runs, whatever window is in front.
          const std::int16_t kind = gCurrentWindowKind;
          gCurrentWindowKind = kModelingKind;
          gHelpTopicBase = 0;
          result = RunHelpDialogChoice(kToolHelp, kToolHelpLarge);
          gCurrentWindowKind = kind;
          break;
        }
        case kMainMenus: result = RunHelpDialogChoice(kMenuHelp, kMenuHelpLarge); break;
        case kMainWindowTools: result = RunDialog(kWindowToolsHelp); break;
        case kMainIntroductory: result = RunDialog(kIntroductoryHelp); break;
        case kMainKeyboard: result = RunDialog(kKeyboardHelp); break;
        // Unknown items leave before the refresh below, which is meant for the return from a
        // subordinate dialog.
        default: return win32::TRUE;
      }
      // The modeling case changed the base; it is put back before the active tool's topic is
      // looked up with it.
      gHelpTopicBase = base;
      gCurrentHelpTopic = ActiveToolTopic();
      ShowMainTitle(dialog);
      win32::InvalidateRect(dialog, nullptr, win32::TRUE);
      // Quitting in a subordinate dialog closes the main help too; going back there leaves it
      // open.
      if (result == kQuitHelpItem) EndMainHelp(dialog, kQuitHelpItem);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// ---------------------------------------------------------------------------------------------
// Subordinate dialogs

// Draws a dialog's picture item with draw, or its description.
void PictureOrDescription(DialogPtr dialog, std::int16_t item, std::int16_t picture, void (*draw)()) {
  // The item callbacks may be called for a dialog gUi does not describe; nothing is drawn then.
  if (dialog != gUi.dialog) return;
  if (item == picture) {
    GrafPtr saved = CurrentPort();
    SetPort(dialog);
    draw();
    SetPort(saved);
  } else {
    DescriptionUserItem(dialog, item);
  }
}

void ToolHelpUserItem(DialogPtr dialog, std::int16_t item) {
  PictureOrDescription(dialog, item, kToolGrid, DrawToolGrid);
}

void MenuHelpUserItem(DialogPtr dialog, std::int16_t item) {
  PictureOrDescription(dialog, item, kMenuPicture, DrawMenuColumns);
}

void WindowToolsHelpUserItem(DialogPtr dialog, std::int16_t item) {
  PictureOrDescription(dialog, item, kWindowToolsPicture, DrawStrip);
}

void IntroductoryHelpUserItem(DialogPtr dialog, std::int16_t) {
  // Without the field there is neither a frame nor a text to draw.
  if (dialog != gUi.dialog || !gUi.field) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Rect frame = gUi.picture;
  FrameRect(&frame);
  TEUpdate(&gUi.picture, gUi.field);
  SetPort(saved);
}

// The subordinate help dialogs' buttons: back to the main help, or quit the help.
static win32::INT_PTR HelpDialogCommand(DialogPtr dialog, win32::WPARAM wParam) {
  if (gIgnoreDialogCommands) return win32::TRUE;
  const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
  if (item == kMainHelpItem || item == kQuitHelpItem || item == -2)
    EndHelpDialog(dialog, item == -2 ? kMainHelpItem : item);
  return win32::TRUE;
}

win32::INT_PTR ToolHelpDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      const auto id = static_cast<std::int16_t>(lParam);
      if (!BeginHelpDialog(dialog, id)) {
        // The result -1 tells RunHelpDialogChoice to run the large dialog instead.
        EndHelpDialog(dialog, -1);
        return win32::TRUE;
      }
      // The tool palettes show every entry, inactive ones greyed, while their help is open.
      gPaletteHelpMode = id == kToolHelp ? 1 : 2;
      InvalidateToolPalettes();
      SetItemText(dialog, kToolTitleItem, Text(gHelpTopicBase == 0 ? kModelingToolsTitle : kDraftingToolsTitle));
      ToolPalette* p = HelpPalette();
      const std::int16_t entries = p ? p->entryCount : 0;
      const std::int16_t widest = WidestRow();
      if (id == kToolHelp) {
        gUi.gridTop = 4;
        // The compact picture is as large as the palette needs: 3 columns and 10 entries end at 99
        // and 314.
        gUi.picture = Rect{5, 3, kCell * widest + 6, kCell * entries + 4};
      } else {
        gUi.gridTop = 8;
        // The large picture has a fixed size that shows 8 columns and 8 rows whole; the bars reach
        // the rest.
        gUi.picture = Rect{5, 7, 254, 256};
        Rect h{gUi.picture.left, gUi.picture.bottom, gUi.picture.right, gUi.picture.bottom + 16};
        Rect v{gUi.picture.right, gUi.picture.top, gUi.picture.right + 16, gUi.picture.bottom};
        // The range is the number of columns that do not fit: 11 columns give 3.
        gUi.hBar = NewControl(dialog, &h, nullptr, true, 0, 0, std::max<std::int16_t>(widest - 8, 0), scrollBarProc, 0);
        gUi.vBar = NewControl(dialog, &v, nullptr, true, 0, 0, 5, scrollBarProc, 0);
      }
      PlaceDescription(dialog);
      gUi.status = Rect{gUi.description.left, gUi.description.bottom + 6, gUi.description.right,
                        id == kToolHelpLarge ? ItemRect(dialog, kToolSave).top - 8 : gUi.description.bottom + 60};
      SetDItem(dialog, kToolGrid, userItem, reinterpret_cast<ItemHandle>(ToolHelpUserItem), nullptr);
      SetDItem(dialog, kToolText, userItem, reinterpret_cast<ItemHandle>(ToolHelpUserItem), nullptr);
      return win32::TRUE;
    }
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == kMainHelpItem || item == kQuitHelpItem || item == -2) {
        EndHelpDialog(dialog, item == -2 ? kMainHelpItem : item);
      } else if (item == kToolSave) {
        // A saved menu file also sets the flag, so the palettes are rebuilt after the help.
        if (SaveMenuFile() == 0) gHelpPalettesChanged = 1;
      } else if (item == kToolLoad) {
        if (LoadMenuFile(nullptr, 0) == 0) {
          // A loaded file can change which tools are available, so they are counted anew and the
          // dialog is repainted.
          CountAllPaletteTools();
          gHelpPalettesChanged = 1;
          win32::InvalidateRect(dialog, nullptr, win32::TRUE);
        }
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

win32::INT_PTR MenuHelpDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      const auto id = static_cast<std::int16_t>(lParam);
      if (!BeginHelpDialog(dialog, id)) {
        EndHelpDialog(dialog, -1);
        return win32::TRUE;
      }
      gUi.picture = ItemRect(dialog, kMenuPicture);
      GrafPtr saved = CurrentPort();
      SetPort(dialog);
      DrawMenuColumns();  // measures the columns
      // 20 is the left margin that DrawMenuColumns puts before the first menu.
      std::int32_t total = 20, tallest = 0;
      for (std::int16_t m = 0; m < kHelpMenus; ++m) {
        total += gUi.widths[m];
        tallest = std::max<std::int32_t>(tallest, gUi.columns[m].bottom - gUi.columns[m].top);
      }
      SetPort(saved);
      const Rect& r = gUi.picture;
      Rect h{r.left, r.bottom, r.right, r.bottom + 16};
      // The range is what sticks out on the right: a total of 620 in a picture 500 wide gives 120,
      // and 0 if everything fits.
      gUi.hBar = NewControl(dialog, &h, nullptr, true, 0, 0,
                            static_cast<std::int16_t>(std::max<std::int32_t>(0, total - (r.right - r.left))),
                            scrollBarProc, 0);
      // The compact dialog has no vertical bar, so gUi.top stays 0 there.
      if (id == kMenuHelpLarge) {
        Rect v{r.right, r.top, r.right + 16, r.bottom};
        gUi.vBar = NewControl(dialog, &v, nullptr, true, 0, 0,
                              static_cast<std::int16_t>(std::max<std::int32_t>(0, tallest + 8 - (r.bottom - r.top))),
                              scrollBarProc, 0);
      }
      gUi.description = ItemRect(dialog, kMenuText);
      // The topic described until the pointer reaches an item.
      gUi.topic = 21010;
      SetDItem(dialog, kMenuPicture, userItem, reinterpret_cast<ItemHandle>(MenuHelpUserItem), nullptr);
      SetDItem(dialog, kMenuText, userItem, reinterpret_cast<ItemHandle>(MenuHelpUserItem), nullptr);
      return win32::TRUE;
    }
    case win32::WM_COMMAND: {
      return HelpDialogCommand(dialog, wParam);
    }
    default:
      return win32::FALSE;
  }
}

win32::INT_PTR WindowToolsHelpDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG:
      // The result can be ignored: only the compact tool and menu dialogs are tested for fit.
      BeginHelpDialog(dialog, static_cast<std::int16_t>(lParam));
      gUi.picture = ItemRect(dialog, kWindowToolsPicture);
      gUi.description = ItemRect(dialog, kWindowToolsText);
      SetDItem(dialog, kWindowToolsPicture, userItem, reinterpret_cast<ItemHandle>(WindowToolsHelpUserItem), nullptr);
      SetDItem(dialog, kWindowToolsText, userItem, reinterpret_cast<ItemHandle>(WindowToolsHelpUserItem), nullptr);
      return win32::TRUE;
    case win32::WM_COMMAND: {
      return HelpDialogCommand(dialog, wParam);
    }
    default:
      return win32::FALSE;
  }
}

win32::INT_PTR IntroductoryHelpDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                          win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      BeginHelpDialog(dialog, static_cast<std::int16_t>(lParam));
      Handle text = nullptr;
      std::int32_t size = 0;
      if (LoadResourceCopy(FourCC("TEXT"), 129, &text, &size) != noErr || !text) {
        // Without its text the dialog closes at once and returns to the main help.
        EndHelpDialog(dialog, kMainHelpItem);
        return win32::TRUE;
      }
      Rect port{};
      GetPortRect(&port, dialog);
      const Rect title = ItemRect(dialog, kSubTitleItem);
      const Rect quit = ItemRect(dialog, kMainHelpItem);
      gUi.picture = Rect{16, title.bottom + 6, port.right - 34, quit.top - 8};
      // The text is inset by 4 pixels inside the frame that the drawing callback puts around
      // gUi.picture.
      Rect view = gUi.picture;
      view.left += 4;
      view.top += 4;
      view.right -= 4;
      view.bottom -= 4;
      GrafPtr saved = CurrentPort();
      SetPort(dialog);
      gUi.field = TEStyleNew(&view, &view);
      // Without a field there is no bar either; the dialog opens empty.
      if (gUi.field) {
        TESetOwnerWindow(gUi.field, dialog);
        Handle styles = nullptr;
        if (LoadResourceCopy(FourCC("styl"), 129, &styles, nullptr) == noErr && styles) {
          TEStylInsert(*text, size, styles, gUi.field);
          DisposeHandle(styles);
        }
        // When no styles were found or the styled insertion left nothing, the text goes in plain.
        if (TEGetTextLength(gUi.field) == 0) TESetText(*text, size, gUi.field);
        // The lines are broken anew before they are counted for the bar's range.
        TECalText(gUi.field);
        win32::ShowWindow(TEWindow(gUi.field), win32::SW_SHOWNA);
        const std::int16_t line = std::max<std::int16_t>(TEGetLineHeight(gUi.field), 1);
        const std::int32_t height = TEGetLineCount(gUi.field) * line;
        const std::int32_t visible = view.bottom - view.top;
        Rect v{gUi.picture.right, gUi.picture.top, gUi.picture.right + 16, gUi.picture.bottom};
        // This bar counts pixels: 80 lines of 12 in a view 300 high give 960 - 300 = 660. The
        // range is capped at what a 16-bit control value holds.
        gUi.vBar = NewControl(dialog, &v, nullptr, true, 0, 0,
                              static_cast<std::int16_t>(std::clamp<std::int32_t>(height - visible, 0, 32767)),
                              scrollBarProc, 0);
      }
      SetPort(saved);
      // These are this function's own copies; the field is filled by now and the text is released
      // whether or not a field was made.
      DisposeHandle(text);
      SetDItem(dialog, kIntroductoryText, userItem, reinterpret_cast<ItemHandle>(IntroductoryHelpUserItem), nullptr);
      return win32::TRUE;
    }
    case win32::WM_COMMAND: {
      return HelpDialogCommand(dialog, wParam);
    }
    default:
      return win32::FALSE;
  }
}

namespace {

void IntroductoryScroll(ControlHandle bar, std::int16_t part) {
  if (!bar || !gUi.field) return;
  const std::int16_t line = std::max<std::int16_t>(TEGetLineHeight(gUi.field), 1);
  // A page is the view's height, the picture less its two insets of 4, minus one line that stays
  // in view: 308 with lines of 12 gives 288.
  const std::int16_t page = static_cast<std::int16_t>(std::max<std::int32_t>(gUi.picture.bottom - gUi.picture.top - 8 - line, 1));
  std::int16_t value = GetControlValue(bar);
  const std::int16_t before = value;
  switch (part) {
    case inUpButton: value = static_cast<std::int16_t>(value - line); break;
    case inDownButton: value = static_cast<std::int16_t>(value + line); break;
    case inPageUp: value = static_cast<std::int16_t>(value - page); break;
    case inPageDown: value = static_cast<std::int16_t>(value + page); break;
    default: break;
  }
  value = std::clamp(value, GetControlMinimum(bar), GetControlMaximum(bar));
  SetControlValue(bar, value);
  // Scrolls by the change left after clamping, so text and bar agree at the ends. Moving down from
  // 100 to 112 passes -12, which moves the text up.
  TEScroll(0, before - value, gUi.field);
}

}  // namespace

std::int16_t DrawHelpDialogUpdate(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  // Updates of other windows are left to the caller.
  if (!event || event->what != updateEvt || EventWindow(*event) != dialog) return 0;
  // Drawing the dialog paints it again at once: that nested update only validates.
  static bool drawing = false;
  if (drawing) {
    win32::ValidateRect(dialog, nullptr);
  } else {
    drawing = true;
    BeginUpdate(dialog);
    DrawDialog(dialog);
    EndUpdate(dialog);
    drawing = false;
  }
  if (item) *item = -1;
  return 1;
}

// Serves the main help too: that dialog is not in gUi, so after the update test its events go to
// the default filter.
std::int16_t HelpDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (DrawHelpDialogUpdate(dialog, event, item)) return 1;
  if (dialog != gUi.dialog || !gUi.dialog) return DefaultDialogFilter(dialog, event, item);
  if (event->what == nullEvent) {
    // Null events arrive while nothing else happens, so they carry the pointer tracking; 0 lets
    // the caller go on with them.
    Hover(event->where);
    return 0;
  }
  if (event->what == mouseDown) {
    GrafPtr saved = CurrentPort();
    SetPort(dialog);
    Point where = event->where;
    GlobalToLocal(&where);
    std::int16_t handled = 0;
    for (ControlHandle bar : {gUi.hBar, gUi.vBar}) {
      if (!bar || handled) continue;
      Rect r{};
      GetControlBounds(bar, &r);
      if (!Inside(r, where)) continue;
      // Kept because a thumb drag reports only the final value, and the text field has to be
      // scrolled by the difference.
      const std::int16_t before = GetControlValue(bar);
      const bool intro = gUi.id == kIntroductoryHelp;
      const std::int16_t part = TrackControl(bar, where, intro ? IntroductoryScroll : ScrollAction);
      // Arrows and page areas have already scrolled through the action; after a thumb drag the
      // contents still have to follow.
      if (part == inThumb) {
        if (intro && gUi.field) {
          TEScroll(0, before - GetControlValue(bar), gUi.field);
        } else if (gUi.id == kMenuHelp || gUi.id == kMenuHelpLarge) {
          gUi.origin = ScrollValue(gUi.hBar);
          gUi.top = ScrollValue(gUi.vBar);
          DrawMenuColumns();
        } else {
          DrawToolGrid();
        }
      }
      handled = 1;
    }
    // The highlighted cell comes from Hover, so a click counts only where the pointer was last
    // seen resting on a tool.
    if (!handled && (gUi.id == kToolHelp || gUi.id == kToolHelpLarge) && Inside(gUi.picture, where) && gUi.row >= 0 &&
        Inside(ToolCell(gUi.row, gUi.column), where)) {
      const std::int64_t now = TickCount64();
      // Milliseconds turned into ticks of a sixtieth of a second: 500 gives 30.
      const std::int64_t interval = win32::GetDoubleClickTime() * 60 / 1000;
      if (gUi.lastClickTick >= 0 && now - gUi.lastClickTick <= interval) {
        // With both modifier keys down the whole row is switched, otherwise the one tool.
        const bool row = (event->modifiers & kRowModifier) != 0;
        ToggleHelpTool(gCurrentWindowKind, gUi.row, gUi.column, row ? 1 : 0);
        DrawToolGrid();
        DrawStatus(CellStatus(gUi.row, gUi.column));
        // Forgotten after a double click, so a third quick click starts a new pair instead of
        // switching back.
        gUi.lastClickTick = -1;
      } else {
        gUi.lastClickTick = now;
      }
      handled = 1;
    }
    SetPort(saved);
    if (handled) {
      if (item) *item = -1;
      return 1;
    }
  }
  // Whatever was not handled above gets the usual dialog treatment.
  return DefaultDialogFilter(dialog, event, item);
}
