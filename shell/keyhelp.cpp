/*
 * Builds a table of key commands from 'QKHP' resources and shows it as a two-column scrolling
 * list, with the key on the left and its description on the right. LoadKeyHelpTable fills and
 * sorts the shared table, which the lookup and drawing routines then read; with no table loaded
 * they find and draw nothing. The dialog procedure sets up gKeys (list rectangle, scroll bar, list
 * mode), and the user item, the scroll action and the event filter all redraw through
 * DrawKeyCommands. The scroll bar's value is the index of the first entry drawn, so scrolling
 * moves by entries and not by pixels.
 */
#include "shell/keyhelp.h"

#include <algorithm>
#include <cstring>

#include "base/dialogrunner.h"
#include "shell/help.h"
#include "shell/menubar.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/pens.h"
#include "toolbox/regions.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "views/drawhelpers.h"

KeyHelpEntry* gKeyHelpEntries = nullptr;
// Index of the last entry, not a count: -1 goes with a null table, and loops run while i <=
// gKeyHelpLast.
std::int16_t gKeyHelpLast = -1;

namespace {

constexpr std::int16_t kKeyCommandsTitle = 1;
constexpr std::int16_t kShiftName = 21;
constexpr std::int16_t kMenuKeyText = 26;
constexpr std::int16_t kWindowToolKeyText = 27;
constexpr std::int16_t kModelingToolKeyText = 28;
constexpr std::int16_t kDraftingToolKeyText = 29;
constexpr std::int16_t kCapsLockName = 31;
constexpr std::int16_t kKeyEquivalentLead = 37;
constexpr std::int16_t kNameSeparator = 38;
constexpr std::int16_t kCtrlName = 39;
constexpr std::int16_t kCtrlShiftName = 40;
constexpr std::int16_t kCtrlAltName = 41;

// Modifier bits as the table entries store them. The names shown do not follow them one for one;
// AppendModifierNames does the mapping.
constexpr std::int16_t kCommandBit = 0x0100;
constexpr std::int16_t kShiftBit = 0x0200;
constexpr std::int16_t kCapsLockBit = 0x0400;
constexpr std::int16_t kOptionBit = 0x0800;
constexpr std::int16_t kControlBit = 0x1000;

constexpr std::uint8_t kBackspaceKey = 8;
constexpr std::uint8_t kEscapeKey = 27;

// Keyboard help dialog items.
constexpr std::int16_t kKeyQuitHelp = 2;
constexpr std::int16_t kKeyTitleItem = 3;
constexpr std::int16_t kKeyHiddenFirst = 4;
constexpr std::int16_t kKeyHiddenLast = 6;
constexpr std::int16_t kKeyListItem = 7;
constexpr std::int16_t kKeyColumnWidth = 90;
constexpr std::int16_t kKeyPageStep = 4;
constexpr std::int16_t kBold = 1;

// Takes a string from the kHelpTexts list. It arrives as a Pascal string, with its length in byte
// 0 and the characters from byte 1.
std::string Text(std::int16_t index) {
  unsigned char s[256];
  GetIndString(s, kHelpTexts, index);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Replaces the "%s" of a format by the arguments in turn.
std::string FormatTexts(const std::string& format, const std::string& a, const std::string& b = {}) {
  std::string out;
  int used = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      // Inserted text goes straight to the output and is not scanned again, so a "%s" inside a
      // title stays as it is. A third "%s" becomes nothing.
      out += used == 0 ? a : used == 1 ? b : std::string();
      ++used;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// The cast back to 16 bits keeps the sign: bytes FF FE give -2, which is how negative topic
// numbers are read.
std::int16_t BigEndian16(const unsigned char* p) { return static_cast<std::int16_t>((p[0] << 8) | p[1]); }

std::string MenuText(MenuHandle menu, std::int16_t item) {
  unsigned char s[256];
  // A zero length first, so that a null menu gives an empty string.
  s[0] = 0;
  if (menu) GetMenuItemText(menu, item, s);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// State of the open dialog. There is one copy, so one such dialog can be open at a time; dialog is
// null when none is.
struct KeyCommandsState {
  DialogPtr dialog = nullptr;
  Rect list{};
  ControlHandle bar = nullptr;
  std::uint8_t listMode = 0;
};
KeyCommandsState gKeys;

}  // namespace

// Works in two passes over the resources: the first adds up the entries to size the block, the
// second fills it. A resource holds the key in its first word, the entry count in the second, then
// four bytes for each entry: modifiers and topic. The old table is freed first, so any early
// return leaves the table empty.
void LoadKeyHelpTable() {
  FreeKeyHelpTable();
  const ResType type = FourCC("QKHP");
  const std::int16_t resources = CountResources(type);
  std::int32_t sum = 0;
  for (std::int16_t i = 1; i <= resources; ++i) {
    Handle h = GetIndResource(type, i);
    if (!h) continue;
    const Size size = GetHandleSize(h);
    // A count is believed only as far as the resource holds its entries.
    if (size >= 4) {
      std::int32_t n = BigEndian16(reinterpret_cast<const unsigned char*>(*h) + 2);
      // A 12-byte resource has room for (12 - 4) / 4 = 2 entries, so a count of 5 becomes 2 and a
      // negative count becomes 0.
      n = std::clamp<std::int32_t>(n, 0, static_cast<std::int32_t>((size - 4) / 4));
      sum += n;
    }
    DisposeHandle(h);
  }
  // The last index is kept in 16 bits, so a larger sum is refused whole.
  if (sum == 0 || sum > 32767) return;
  // Reckons 6 bytes for an entry; if KeyHelpEntry grows, this must grow with it.
  auto* table = reinterpret_cast<KeyHelpEntry*>(NewPtrClear(static_cast<std::uint32_t>(6 * sum + 12)));
  if (!table) return;
  std::int32_t last = -1;
  for (std::int16_t i = 1; i <= resources; ++i) {
    Handle h = GetIndResource(type, i);
    if (!h) continue;
    const Size size = GetHandleSize(h);
    const auto* bytes = reinterpret_cast<const unsigned char*>(*h);
    if (size >= 4) {
      const std::uint8_t key = static_cast<std::uint8_t>(BigEndian16(bytes) & 0xFF);
      std::int32_t n = std::clamp<std::int32_t>(BigEndian16(bytes + 2), 0, static_cast<std::int32_t>((size - 4) / 4));
      // The second bound keeps the writes inside the block sized by the first pass.
      for (std::int32_t e = 0; e < n && last + 1 < sum; ++e) {
        const std::int16_t modifiers = BigEndian16(bytes + 4 + 4 * e);
        const std::int16_t topic = BigEndian16(bytes + 6 + 4 * e);
        // Entries with topic 0 are dropped, so the table may end up shorter than the sum.
        if (topic == 0) continue;
        table[++last] = KeyHelpEntry{topic, modifiers, key, 0};
      }
    }
    DisposeHandle(h);
  }
  if (last < 0) {
    DisposePtr(reinterpret_cast<Ptr>(table));
    return;
  }
  // Exchange sort by key, compared as signed bytes.
  for (std::int32_t i = 0; i < last; ++i)
    for (std::int32_t j = i + 1; j <= last; ++j)
      if (static_cast<std::int8_t>(table[j].key) < static_cast<std::int8_t>(table[i].key)) std::swap(table[i], table[j]);
  // Published after sorting. The sort puts entries with the same key next to each other, which
  // DrawKeyCommands needs for its group gaps.
  gKeyHelpEntries = table;
  gKeyHelpLast = static_cast<std::int16_t>(last);
}

void FreeKeyHelpTable() {
  if (gKeyHelpEntries) DisposePtr(reinterpret_cast<Ptr>(gKeyHelpEntries));
  gKeyHelpEntries = nullptr;
  gKeyHelpLast = -1;
}

// Appends to the text and returns how many names were added, so that a caller knows whether a
// separator must follow before the key. Bits 0x0300 add string 39, the separator and string 21,
// and return 2.
std::int16_t AppendModifierNames(std::int16_t bits, std::string& text) {
  std::int16_t count = 0;
  auto add = [&](std::int16_t index) {
    if (count++) text += Text(kNameSeparator);
    text += Text(index);
  };
  if (bits & kCommandBit) add(kCtrlName);
  // Shift and Option together are shown as one combined name, so this case must be tested before
  // the single bits.
  if ((bits & kShiftBit) && (bits & kOptionBit)) {
    add(kCtrlAltName);
  } else {
    if (bits & kShiftBit) add(kShiftName);
    if (bits & kOptionBit) add(kCtrlShiftName);
  }
  if (bits & kCapsLockBit) add(kCapsLockName);
  if (bits & kControlBit) add(kCtrlAltName);
  return count;
}

// Takes the first entry with the topic in sorted order; a topic with several keys shows just that
// one. Without a match it returns 0 and leaves out as it was.
std::int16_t KeyEquivalentText(std::int16_t topicId, std::string& out) {
  for (std::int16_t i = 0; gKeyHelpEntries && i <= gKeyHelpLast; ++i) {
    const KeyHelpEntry& e = gKeyHelpEntries[i];
    if (e.topicId != topicId) continue;
    std::string text = Text(kKeyEquivalentLead);
    if (AppendModifierNames(e.modifiers, text)) text += Text(kNameSeparator);
    text += ' ';
    text += static_cast<char>(e.key);
    text += "\" ]";
    out = text;
    return 1;
  }
  return 0;
}

// Topics below 21001 take their title from the help table, and the number's range picks the lead
// text; an unknown one leaves out empty. Higher numbers are menu items, whose names come from the
// live menu, so they get their lead text even when the help table has no such topic.
void DescribeKeyCommand(std::int16_t topicId, std::string& out) {
  out.clear();
  if (topicId < 21001) {
    const std::int16_t index = FindHelpTopic(topicId);
    if (index < 0) return;
    const std::string title = gHelpTopics[index].title;
    if (topicId < 0)
      out = title;
    else if (topicId < 200)
      out = FormatTexts(Text(kWindowToolKeyText), title);
    else if (topicId < 1000)
      out = FormatTexts(Text(kModelingToolKeyText), title);
    else
      out = FormatTexts(Text(kDraftingToolKeyText), title);
    out += HelpTopicText(index);
    return;
  }
  // Topic 23040 gives menu 23 - 21 = 2 and item 40 / 10 = 4.
  const std::int16_t menu = static_cast<std::int16_t>(topicId / 1000 - 21);
  const std::int16_t item = static_cast<std::int16_t>((topicId % 1000) / 10);
  // Numbers past the last menu can occur in the data; they get a null handle and so empty names.
  MenuHandle handle = menu >= 0 && menu < kMenuHandleCount ? gMenuHandles[menu] : nullptr;
  out = FormatTexts(Text(kMenuKeyText), MenuText(handle, item), MenuText(handle, 0));
  const std::int16_t index = FindHelpTopic(topicId);
  if (index >= 0) out += HelpTopicText(index);
}

std::string KeyCommandKeyText(const KeyHelpEntry& entry) {
  std::string text;
  if (AppendModifierNames(entry.modifiers, text)) text += Text(kNameSeparator);
  // The two codes have no visible character, so they are spelled out, but just for special keys,
  // which have negative topics.
  if (entry.topicId < 0 && entry.key == kBackspaceKey)
    text += "delete";
  else if (entry.topicId < 0 && entry.key == kEscapeKey)
    text += "esc";
  else
    text += static_cast<char>(entry.key);
  return text;
}

// Draws or, with draw 0, merely measures one paragraph, ending at the first line break. On return
// rect->top is the baseline of the last line, from which the caller places what follows. The
// bottom of the rectangle is not checked, so the caller must clip.
void DrawWrappedText(DialogPtr dialog, Rect* rect, const char* text, std::int16_t font, std::int16_t face,
                     std::int16_t size, std::int16_t draw) {
  if (!rect || !text) return;
  GrafPtr saved = CurrentPort();
  if (dialog) SetPort(dialog);
  GrafPtr port = CurrentPort();
  const std::int16_t oldFont = GetPortTextFont(port), oldFace = GetPortTextFace(port),
                     oldSize = GetPortTextSize(port);
  SetTextStyle(font, face, size);
  FontInfo info{};
  GetFontInfo(&info);
  const std::int16_t lineHeight = static_cast<std::int16_t>(info.ascent + info.descent);
  // Text is drawn from its baseline, so the first line starts one line height down.
  rect->top += lineHeight;
  std::int32_t room = rect->right - rect->left;
  std::int32_t x = rect->left;
  const char* p = text;
  while (*p && *p != '\r' && *p != '\n') {
    const char* start = p;
    while (*p && *p != '\r' && *p != '\n' && *p != ' ') ++p;
    // The space belongs to the word before it and counts in its width. Taking it also moves the
    // loop on when several spaces follow each other.
    if (*p == ' ') ++p;
    unsigned char word[256];
    // A Pascal string holds at most 255 bytes; the rest of a longer word is neither measured nor
    // drawn.
    const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(p - start), 255);
    word[0] = static_cast<unsigned char>(length);
    std::memcpy(word + 1, start, length);
    const std::int16_t width = StringWidth(word);
    // In a width of 100, words of 60 and 30 leave 10, so a word of 20 starts a new line. A word
    // wider than the whole line stays where it is if it is already at the left edge, as breaking
    // would not help.
    if (width > room && x != rect->left) {
      rect->top += lineHeight;
      x = rect->left;
      room = rect->right - rect->left;
    }
    if (draw) {
      HookMoveTo(x, rect->top);
      DrawString(word);
    }
    x += width;
    room -= width;
  }
  SetTextStyle(oldFont, oldFace, oldSize);
  SetPort(saved);
}

// Draws entries from index first until a row would start below the list. Row heights are not known
// beforehand: they come from the wrapping of both columns.
void DrawKeyCommands(DialogPtr dialog, std::int16_t first, std::int16_t erase) {
  if (!dialog) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Rect list = gKeys.list;
  // The inset keeps erasing and text off the frame that KeyCommandsUserItem draws.
  list.left += 3;
  list.top += 3;
  list.right -= 3;
  list.bottom -= 3;
  if (erase) EraseRect(&list);
  const std::int16_t font = GetPortTextFont(dialog);
  std::int16_t size = GetPortTextSize(dialog);
  if (size <= 0) size = 10;
  std::int32_t top = list.top;
  const std::int32_t split = list.left + kKeyColumnWidth;
  // A row that starts inside the list may run past its bottom: nothing is drawn outside.
  RgnHandle savedClip = NewRgn();
  if (savedClip) GetClip(savedClip);
  ClipRect(&list);
  for (std::int16_t i = std::max<std::int16_t>(first, 0); gKeyHelpEntries && i <= gKeyHelpLast; ++i) {
    if (top >= list.bottom) break;
    const KeyHelpEntry& e = gKeyHelpEntries[i];
    const std::string key = KeyCommandKeyText(e);
    std::string description;
    DescribeKeyCommand(e.topicId, description);
    Rect left{list.left, static_cast<std::int16_t>(top), static_cast<std::int16_t>(split - 4), list.bottom};
    Rect right{static_cast<std::int16_t>(split + 4), static_cast<std::int16_t>(top), list.right, list.bottom};
    DrawWrappedText(dialog, &left, key.c_str(), font, kBold, size, 1);
    DrawWrappedText(dialog, &right, description.c_str(), font, 0, size, 1);
    // The taller column sets the next row. At size 10 the gap is 5 pixels, and 10 where the key
    // changes.
    top = std::max(left.top, right.top) + size / 2;
    if (i < gKeyHelpLast && gKeyHelpEntries[i + 1].key != e.key) top += size / 2;
  }
  if (savedClip) {
    SetClip(savedClip);
    win32::DeleteObject(savedClip);
  }
  PenPat(&qd.gray);
  HookMoveTo(split, list.top);
  HookLineTo(split, list.bottom - 1);
  PenNormal();
  SetPort(saved);
}

void KeyCommandsUserItem(DialogPtr dialog, std::int16_t) {
  if (dialog != gKeys.dialog) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  FrameRect(&gKeys.list);
  SetPort(saved);
  // The list starts at the scroll bar's value, so a redraw keeps the scrolled position.
  if (gKeys.listMode) DrawKeyCommands(dialog, gKeys.bar ? GetControlValue(gKeys.bar) : 0, 1);
}

namespace {

// Passed to TrackControl for the arrows and page areas. The thumb falls to the default case; the
// filter redraws once after it is let go.
void KeyCommandsScrollAction(ControlHandle bar, std::int16_t part) {
  if (!bar) return;
  std::int16_t value = GetControlValue(bar);
  switch (part) {
    case inUpButton: value = static_cast<std::int16_t>(value - 1); break;
    case inDownButton: value = static_cast<std::int16_t>(value + 1); break;
    case inPageUp: value = static_cast<std::int16_t>(value - kKeyPageStep); break;
    case inPageDown: value = static_cast<std::int16_t>(value + kKeyPageStep); break;
    default: return;
  }
  value = std::clamp(value, GetControlMinimum(bar), GetControlMaximum(bar));
  // At either end the value stays the same, and the list is not redrawn for nothing.
  if (value == GetControlValue(bar)) return;
  SetControlValue(bar, value);
  DrawKeyCommands(gKeys.dialog, value, 1);
}

void CreateKeyCommandsScrollBar(DialogPtr dialog) {
  Rect bar{static_cast<std::int16_t>(gKeys.list.right), gKeys.list.top, static_cast<std::int16_t>(gKeys.list.right + 16),
           gKeys.list.bottom};
  // The maximum is the last index, so the last entry can be scrolled to the top. An empty table
  // has -1 there, which is raised to 0.
  gKeys.bar = NewControl(dialog, &bar, nullptr, true, 0, 0, std::max<std::int16_t>(gKeyHelpLast, 0), scrollBarProc, 0);
}

// The bar is disposed of while its dialog still exists. Clearing gKeys then makes the user item
// and the mouse code ignore this dialog from here on.
void EndKeyCommands(DialogPtr dialog, std::int16_t item) {
  if (gKeys.bar) DisposeControl(gKeys.bar);
  gKeys = KeyCommandsState{};
  SetDialogResult(gDialogDepth, item);
  EndDialogOnItem(dialog, item);
}

}  // namespace

win32::INT_PTR KeyCommandsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      gKeys = KeyCommandsState{};
      gKeys.dialog = dialog;
      Rect port{}, title{}, quit{};
      GetPortRect(&port, dialog);
      GetDialogItemRect(dialog, kKeyTitleItem, &title);
      GetDialogItemRect(dialog, ok, &quit);
      // The right margin of 34 leaves 16 pixels for the scroll bar and 18 beyond it, the same as
      // on the left.
      gKeys.list = Rect{18, static_cast<std::int16_t>(title.bottom + 3), static_cast<std::int16_t>(port.right - 34),
                        static_cast<std::int16_t>(quit.top - 17)};
      for (std::int16_t i = kKeyHiddenFirst; i <= kKeyHiddenLast; ++i) {
        std::int16_t kind = 0;
        ItemHandle handle = nullptr;
        Rect box{};
        GetDItem(dialog, i, &kind, &handle, &box);
        if (handle) win32::ShowWindow(static_cast<win32::HWND>(handle), win32::SW_HIDE);
      }
      std::int16_t kind = 0;
      ItemHandle handle = nullptr;
      Rect box{};
      GetDItem(dialog, kKeyTitleItem, &kind, &handle, &box);
      unsigned char text[256];
      GetIndString(text, kHelpTexts, kKeyCommandsTitle);
      if (handle) SetIText(handle, text);
      gKeys.listMode = 1;
      // Needs the list rectangle, which gives the bar its place and height.
      CreateKeyCommandsScrollBar(dialog);
      SetDItem(dialog, kKeyListItem, userItem, reinterpret_cast<ItemHandle>(KeyCommandsUserItem), nullptr);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_COMMAND: {
      // Commands that come while the dialog is being set up are swallowed, so they cannot close it
      // half built.
      if (gDialogOpening || gIgnoreDialogCommands) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      // Item -2 closes the dialog too and is reported as kKeyQuitHelp.
      if (item == ok || item == kKeyQuitHelp || item == -2) EndKeyCommands(dialog, item == -2 ? kKeyQuitHelp : item);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Returns 1 for an event dealt with here. Updates come first, then clicks in the scroll bar, then
// the keys that stand for the ok button; the rest goes to the default filter.
std::int16_t KeyCommandsDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (DrawHelpDialogUpdate(dialog, event, item)) return 1;
  if (event->what == mouseDown && gKeys.bar && dialog == gKeys.dialog) {
    GrafPtr saved = CurrentPort();
    SetPort(dialog);
    Point where = event->where;
    // Converts by the current port, so the dialog's port must be set before this.
    GlobalToLocal(&where);
    Rect bar{};
    GetControlBounds(gKeys.bar, &bar);
    std::int16_t handled = 0;
    if (where.h >= bar.left && where.h < bar.right && where.v >= bar.top && where.v < bar.bottom) {
      const std::int16_t part = TrackControl(gKeys.bar, where, KeyCommandsScrollAction);
      if (part == inThumb) DrawKeyCommands(dialog, GetControlValue(gKeys.bar), 1);
      handled = 1;
      // The click belonged to the scroll bar, so no real item number is reported.
      if (item) *item = -1;
    }
    SetPort(saved);
    if (handled) return 1;
  }
  if (event->what == keyDown || event->what == autoKey) {
    const char c = static_cast<char>(event->message & 0xFF);
    if (c == '\r' || c == 3) {
      if (item) *item = ok;
      return 1;
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}
