/*
 * Gives dialogs their item access, key and update filters, placement, click counting and framed
 * drawing. Most item functions look the item up anew through Item and treat kind -1 as absent, so
 * they do nothing for an item the dialog lacks. Placement is a pair of calls: PositionDialog
 * raises a depth count that ReleaseDialogPosition lowers, and the count decides whether a dialog
 * is centred on the anchor or over the dialog below it. Click counting needs both presses and
 * releases reported, and its last press also serves as an anchor. Drawing helpers switch the port
 * and put it back.
 */
#include "ui/dialogkit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/dialogrunner.h"
#include "base/dialogtemplates.h"
#include "base/listpalettes.h"
#include "base/windowservices.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/resources.h"
#include "platform/win32/restemplates.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/fonts.h"
#include "toolbox/pens.h"
#include "toolbox/pictures.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/viewstate.h"

// The Text Edit box drawer (its header's style constants clash with the pens').
void TETextBox(const void* text, std::int32_t length, const Rect* box, std::int16_t just);

// The point a first dialog is centred on. The saved copy is the screen centre, to which the anchor
// returns after a dialog is released.
Rect gDialogAnchor = {};
Rect gSavedDialogAnchor = {};
// Dialogs positioned and not yet released; it must come back to 0 or the next first dialog will
// ignore the anchor.
std::int16_t gDialogPlacementDepth = 0;
std::int16_t gDialogFrameStyle = 2;
Rect gAlertRect = {};
// In ticks of a sixtieth of a second; InitClickTimes replaces both values with the system's
// setting.
std::int32_t gDoubleClickTicks = 30;
std::int32_t gTripleClickTicks = 60;
std::int16_t gClickCount = 1;

namespace {

// The menu bar's share of the main screen, left out of the placement area.
constexpr int kMenuBarHeight = 20;
constexpr int kTitleBarHeight = 19;
constexpr int kBorderWidth = 8;

// Click state: a long way back at first, so the first press counts 1.
constexpr std::int64_t kLongAgo = -(std::int64_t{1} << 40);
std::int64_t gLastDownTime = kLongAgo, gPreviousDownTime = kLongAgo;
std::int64_t gLastUpTime = kLongAgo, gPreviousUpTime = kLongAgo;
Point gLastDownPoint{}, gPreviousDownPoint{}, gLastUpPoint{}, gPreviousUpPoint{};
// The window of the last press that counted 1. The second and third presses must fall in the same
// window to count higher.
WindowPtr gLastSingleClickWindow = nullptr;

struct ItemInfo {
  std::int16_t kind = -1;
  ItemHandle handle = nullptr;
  Rect box{};
};

// Looks the item up on each call, so the handle and box are those of the moment. Callers test
// kind, since a null handle is normal for a user item without a procedure.
ItemInfo Item(DialogPtr dialog, std::int16_t item) {
  ItemInfo info;
  GetDItem(dialog, item, &info.kind, &info.handle, &info.box);
  // A user item without a procedure of its own (a frame, a preview pane drawn by the
  // filter) is still an item: it has a place to invalidate, move and hide.
  if (!dialog || !win32::GetDlgItem(dialog, item)) info.kind = -1;
  return info;
}

// A user item with no procedure yet: it has a place but nothing to set a value or text on.
bool Bare(const ItemInfo& info) { return info.kind >= 0 && !info.handle; }

// Strips the disable flag, so a disabled edit field still compares equal to editText.
std::int16_t PlainKind(std::int16_t kind) { return static_cast<std::int16_t>(kind & ~itemDisable); }

bool IsButtonKind(std::int16_t kind) {
  std::int16_t k = PlainKind(kind);
  return k == btnCtrl || k == chkCtrl || k == radCtrl;
}

void ToPascal(const char* text, Str255 out) {
  std::size_t n = text ? std::strlen(text) : 0;
  // The length byte holds at most 255: a text of 300 characters is cut to its first 255, and a
  // null text becomes empty.
  if (n > 255) n = 255;
  out[0] = static_cast<unsigned char>(n);
  if (n) std::memcpy(out + 1, text, n);
}

void FromPascal(const unsigned char* text, char* out, std::size_t size) {
  if (!size) return;
  // The size includes the closing zero: a buffer of 4 takes "Hel" from "Hello".
  std::size_t n = std::min<std::size_t>(text[0], size - 1);
  std::memcpy(out, text + 1, n);
  out[n] = 0;
}

int Width(const Rect& r) { return r.right - r.left; }
int Height(const Rect& r) { return r.bottom - r.top; }

void OffsetBy(Rect* r, int dx, int dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

// A negative distance shrinks the rectangle, as the callers that leave a frame untouched rely on.
void Grow(Rect* r, int d) {
  r->left -= d;
  r->top -= d;
  r->right += d;
  r->bottom += d;
}

// A window's port rectangle in global coordinates.
Rect GlobalPortRect(WindowPtr window) {
  win32::RECT client{};
  win32::GetClientRect(window, &client);
  win32::POINT origin{0, 0};
  win32::ClientToScreen(window, &origin);
  // The client rectangle starts at 0, 0, so its right and bottom are the width and height;
  // subtracting gGlobalOrigin turns screen pixels into the toolbox's global coordinates.
  Rect r{origin.x - gGlobalOrigin.x, origin.y - gGlobalOrigin.y, 0, 0};
  r.right = r.left + client.right;
  r.bottom = r.top + client.bottom;
  return r;
}

Rect MainScreen() { return qd.screenBits.bounds; }

// The screen less the menu bar.
Rect MainScreenArea() {
  Rect r = MainScreen();
  r.top += kMenuBarHeight;
  return r;
}

// Frames of these styles are placed with a title bar above the content; any other style counts a
// border on all four sides.
bool TitledFrame(std::int16_t style) { return style == 0 || style == 4 || style == 8 || style == 12 || style == 16; }

// Runs with the dialog as the current port and puts the previous port back.
template <class F>
void WithPort(WindowPtr port, F f) {
  // A return inside f leaves just f, so the saved port is still put back.
  GrafPtr saved = CurrentPort();
  if (port) SetPort(port);
  f();
  if (saved) SetPort(saved);
}

void Line(int h1, int v1, int h2, int v2) {
  DrawingHooks.MoveTo(gCurrentPortDC, h1, v1, nullptr);
  DrawingHooks.LineTo(gCurrentPortDC, h2, v2);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Items

std::int16_t SetDialogControl(DialogPtr dialog, std::int16_t item, std::int16_t value, std::int16_t hilite) {
  ItemInfo info = Item(dialog, item);
  if (info.kind < 0 || Bare(info) || (info.kind & statText)) return 0;
  auto control = static_cast<ControlHandle>(info.handle);
  // -1 leaves the value or the highlighting as it is. The answer is the control's highlighting
  // only when one was asked for, else 0.
  if (value != -1) SetControlValue(control, value);
  if (hilite == -1) return 0;
  HiliteControl(control, hilite);
  return GetControlHilite(control);
}

void SetDialogText(DialogPtr dialog, std::int16_t item, const char* text) {
  ItemInfo info = Item(dialog, item);
  if (info.kind < 0 || Bare(info)) return;
  Str255 p;
  ToPascal(text, p);
  SetIText(info.handle, p);
}

// The buffer must hold 256 bytes, the longest Pascal string and its closing zero.
void GetDialogText(DialogPtr dialog, std::int16_t item, char* buffer) { GetDialogTextLimited(dialog, item, buffer, 256); }

void GetDialogTextLimited(DialogPtr dialog, std::int16_t item, char* buffer, std::int16_t size) {
  if (!buffer || size <= 0) return;
  // Emptied first, so a missing item reads as an empty text instead of leaving the buffer unset.
  buffer[0] = 0;
  ItemInfo info = Item(dialog, item);
  if (info.kind < 0 || Bare(info)) return;
  Str255 p{};
  GetIText(info.handle, p);
  FromPascal(p, buffer, static_cast<std::size_t>(size));
}

void SetDialogItemTitle(DialogPtr dialog, std::int16_t item, const char* text) {
  ItemInfo info = Item(dialog, item);
  if (info.kind < 0 || Bare(info)) return;
  Str255 p;
  ToPascal(text, p);
  SetControlTitle(static_cast<ControlHandle>(info.handle), p);
}

void GetDialogItemTitle(DialogPtr dialog, std::int16_t item, char* buffer) {
  if (!buffer) return;
  // As with the item's text, the buffer must hold 256 bytes and is empty when the item is absent.
  buffer[0] = 0;
  ItemInfo info = Item(dialog, item);
  if (info.kind < 0 || Bare(info)) return;
  Str255 p{};
  GetControlTitle(static_cast<ControlHandle>(info.handle), p);
  FromPascal(p, buffer, 256);
}

void GetDialogItemRect(DialogPtr dialog, std::int16_t item, Rect* rect) {
  if (!rect) return;
  // The answer does not say whether the item exists; GetDialogItemKind gives -1 for that.
  ItemInfo info = Item(dialog, item);
  *rect = info.box;
}

void SetDialogItemRect(DialogPtr dialog, std::int16_t item, const Rect* rect) {
  ItemInfo info = Item(dialog, item);
  if (info.kind < 0 || !rect) return;
  SetDItem(dialog, item, info.kind, nullptr, rect);
}

void GetDialogItemKind(DialogPtr dialog, std::int16_t item, std::int16_t* kind) {
  if (kind) *kind = Item(dialog, item).kind;
}

void SetDialogItemKind(DialogPtr dialog, std::int16_t item, std::int16_t kind, std::int16_t redraw) {
  ItemInfo info = Item(dialog, item);
  // Setting the kind an item already has does nothing, so repeated calls from a filter cause no
  // repainting.
  if (info.kind < 0 || info.kind == kind) return;
  SetDItem(dialog, item, kind, nullptr, nullptr);
  if (redraw) WithPort(dialog, [&] { InvalRect(&info.box); });
}

void EnableDialogField(DialogPtr dialog, std::int16_t item) { SetDialogItemKind(dialog, item, editText, 0); }

void DisableDialogField(DialogPtr dialog, std::int16_t item) {
  ItemInfo info = Item(dialog, item);
  // Only an edit field is turned into static text; EnableDialogField, in contrast, turns whatever
  // existing item it is given into an edit field.
  if (PlainKind(info.kind) == editText) SetDItem(dialog, item, statText, nullptr, nullptr);
}

void HideDialogItem(DialogPtr dialog, std::int16_t item) {
  ItemInfo info = Item(dialog, item);
  if (info.kind < 0) return;
  // Hiding is a move of 1000 pixels right and down, with kind and size kept. To show the item
  // again the caller needs its old rectangle, and a second call moves it a further 1000.
  OffsetBy(&info.box, 1000, 1000);
  SetDItem(dialog, item, info.kind, nullptr, &info.box);
}

void InvalidateDialogItem(DialogPtr dialog, std::int16_t item) {
  ItemInfo info = Item(dialog, item);
  if (info.kind < 0) return;
  // An edit field's frame lies outside its box, so 3 more pixels on each side are repainted with
  // it.
  if (PlainKind(info.kind) == editText) Grow(&info.box, 3);
  WithPort(dialog, [&] { InvalRect(&info.box); });
}

void InvalidateItemInterior(DialogPtr dialog, const Rect* rect, std::int16_t item) {
  Rect r{};
  // A given rectangle is used as it stands and the item is then not looked up; an item's own box
  // is shrunk by 3 to keep its frame out of the repaint.
  if (rect) {
    r = *rect;
  } else {
    ItemInfo info = Item(dialog, item);
    if (info.kind < 0) return;
    r = info.box;
    Grow(&r, -3);
  }
  WithPort(dialog, [&] { InvalRect(&r); });
}

void SetDialogUserItem(DialogPtr dialog, std::int16_t item, UserItemProcedure procedure) {
  // A fresh user item has no procedure yet, so its handle is null: SetDItem itself
  // ignores an item the dialog does not have.
  SetDItem(dialog, item, userItem, reinterpret_cast<ItemHandle>(procedure), nullptr);
}

// Stores what the field shows so that FieldTextAsShown can later tell whether the user changed it.
// Both read with the same 256-byte limit, so a long text is cut alike on both sides of the
// comparison.
void RememberFieldText(DialogPtr dialog, std::int16_t item, ShownFieldTexts* texts) {
  if (!texts || item < 0 || item >= ShownFieldTexts::kItems) return;
  char text[256] = {};
  GetDialogTextLimited(dialog, item, text, sizeof text);
  texts->text[item] = text;
  texts->shown[item] = true;
}

bool FieldTextAsShown(DialogPtr dialog, std::int16_t item, const ShownFieldTexts& texts) {
  // A field never remembered counts as changed.
  if (item < 0 || item >= ShownFieldTexts::kItems || !texts.shown[item]) return false;
  char text[256] = {};
  GetDialogTextLimited(dialog, item, text, sizeof text);
  return texts.text[item] == text;
}

// value is an offset from the first button, and the group's item numbers must be consecutive. With
// first 10, value 2 and hit 11, item 12 is switched off, value becomes 1 and item 11 is switched
// on. The hit is not checked against the group, so callers pass only hits on its buttons.
std::int16_t SelectRadioInGroup(DialogPtr dialog, std::int16_t first, std::int16_t hit, std::int16_t* value) {
  if (!value) return 0;
  auto current = static_cast<std::int16_t>(first + *value);
  if (hit == current) return 0;
  SetDialogControl(dialog, current, 0, -1);
  *value = static_cast<std::int16_t>(hit - first);
  SetDialogControl(dialog, hit, 1, -1);
  return 1;
}

std::int16_t IsDialogButtonEnabled(DialogPtr dialog, std::int16_t item) {
  ItemInfo info = Item(dialog, item);
  // Missing items and items other than buttons answer 0, which keeps the key filter from pressing
  // a button the dialog does not have.
  if (info.kind < 0 || !IsButtonKind(info.kind)) return 0;
  return win32::IsWindowEnabled(static_cast<win32::HWND>(info.handle)) ? 1 : 0;
}

std::int16_t FirstSelectedListRow(ListHandle list) {
  Cell cell{0, 0};
  // The search starts at cell 0, 0, so the first selected row is found; a null list and an empty
  // selection both give -1.
  if (!list || !LGetSelect(true, &cell, list)) return -1;
  return cell.v;
}

std::int16_t InitDialogStore(DialogPtr dialog, std::int32_t id, std::int16_t withStore) {
  if (dialog) SetWRefCon(dialog, id);
  // A dialog without its store cannot work, nor be cancelled: it is not made. The dialog
  // runner takes the failure where the dialog is being made, says so with the memory
  // alert, and ends it as cancelled.
  if (InitDialogValueStore(gDialogDepth, withStore) != 0) throw std::bad_alloc();
  return 0;
}

void NoOpDialogHook(DialogPtr, std::int16_t) {}

// ---------------------------------------------------------------------------------------------
// Keys and the default filter

Point DialogEventPoint(DialogPtr dialog, const EventRecord* event) {
  // GlobalToLocal converts by the current port, so the dialog is made the port just for the
  // conversion.
  Point p = event->where;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  GlobalToLocal(&p);
  SetPort(saved);
  return p;
}

std::int16_t DialogKeyFilter(DialogPtr dialog, EventRecord* event, std::int16_t* itemHit) {
  if (!event) return 0;
  auto c = static_cast<std::int16_t>(event->message & 0xFF);
  // Return and Enter (character 3) press OK. With OK disabled or absent the key goes on to the
  // command key tests below and is not swallowed here.
  if ((c == '\r' || c == 3) && IsDialogButtonEnabled(dialog, ok)) {
    if (itemHit) *itemHit = ok;
    // Value 1 and highlighting 1 show the button pressed, as a click on it would.
    SetDialogControl(dialog, ok, 1, 1);
    return 1;
  }
  if (!(event->modifiers & cmdKey)) return 0;
  if (c == '.' && IsDialogButtonEnabled(dialog, cancel)) {
    if (itemHit) *itemHit = cancel;
    SetDialogControl(dialog, cancel, 1, 1);
    return 1;
  }
  return DialogClipboardKey(dialog, event, c);
}

// Answers 1 for a key it has handled, so that the letter is not also typed into the field. Select
// all passes on the answer of DlgSelectAll instead.
std::int16_t DialogClipboardKey(DialogPtr dialog, EventRecord*, std::int16_t character) {
  switch (character) {
    case 'C':
    case 'c':
      DlgCopy(dialog);
      return 1;
    case 'V':
    case 'v':
      DlgPaste(dialog);
      return 1;
    case 'X':
    case 'x':
      DlgCut(dialog);
      return 1;
    case 'A':
    case 'a':
      return DlgSelectAll(dialog);
    default:
      return 0;
  }
}

std::int16_t DefaultDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* itemHit) {
  if (!event) return 0;
  if (event->what == updateEvt) {
    WindowPtr window = EventWindow(*event);
    if (window == dialog) {
      BeginUpdate(dialog);
      DrawDialogTitleRule(dialog);
      EndUpdate(dialog);
    } else if (UpdateCallback update = GetUpdateCallback()) {
      // Document windows behind the dialog are repaired while it runs.
      update(window);
    } else {
      // An empty begin and end pair takes the update; without it the same event would come back
      // again and again.
      BeginUpdate(window);
      EndUpdate(window);
    }
    return 1;
  }
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, itemHit);
  return 0;
}

std::int16_t DecoratedDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item,
                                   void (*decorate)(DialogPtr dialog)) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what != updateEvt) return 0;
  WindowPtr window = EventWindow(*event);
  if (window == dialog) {
    GrafPtr saved;
    GetPort(&saved);
    // decorate draws in the dialog's port and between BeginUpdate and EndUpdate, so its drawing is
    // limited to the part being updated.
    SetPort(dialog);
    BeginUpdate(dialog);
    decorate(dialog);
    EndUpdate(dialog);
    SetPort(saved);
  } else if (gWindowServices->doUpdateEvent) {
    gWindowServices->doUpdateEvent(window);
  } else if (window) {
    // Nobody draws it: its update is still taken, or the event comes back at once.
    BeginUpdate(window);
    EndUpdate(window);
  }
  // The filter answers 1 for an update it has handled, and -1 tells the dialog loop that no item
  // was hit.
  if (item) *item = -1;
  return 1;
}

void DrawDialogTitleRule(DialogPtr dialog) {
  if (!dialog) return;
  // DrawDialog repaints at once, which brings the dialog's update back here: the inner
  // round only draws the rule.
  static bool drawing = false;
  if (!drawing) {
    drawing = true;
    DrawDialog(dialog);
    drawing = false;
  }
  NoOpDialogHook(dialog, 1);
  Rect port{};
  GetPortRect(&port, dialog);
  int right = port.right - 20;
  ItemInfo cancelItem = Item(dialog, cancel);
  // The rule stops short of a Cancel button placed beside the title. In a port 400 wide it ends at
  // 380; with Cancel at left 320 and top 6 it ends at 300.
  if (cancelItem.kind >= 0 && cancelItem.box.top < 24) right = cancelItem.box.left - 20;
  WithPort(dialog, [&] {
    PenNormal();
    Line(16, 24, right, 24);
  });
}

// ---------------------------------------------------------------------------------------------
// Placement

void SetDialogAnchorToScreen() {
  Rect screen = MainScreenArea();
  int h = (screen.left + screen.right) / 2, v = (screen.top + screen.bottom) / 2;
  // An empty rectangle, as only its centre matters to the placement. On a 1024 by 768 screen at 0,
  // 0 the centre is 512, 394, since the top 20 rows are left out.
  gSavedDialogAnchor = Rect{h, v, h, v};
  gDialogAnchor = gSavedDialogAnchor;
}

void RestoreDialogAnchor() { gDialogAnchor = gSavedDialogAnchor; }

void SetDialogAnchorToPoint() {
  // Uses the last press given to RecordMouseDown, so that call must come first; after ForgetClicks
  // the point is 0, 0.
  Point p = gLastDownPoint;
  gDialogAnchor = Rect{p.h, p.v, p.h + 1, p.v + 1};
}

// Answers the rectangle with its title bar or border, which PositionDialog takes off again. A
// titled 300 by 200 dialog becomes 299 by 218 here; centred on 512, 394 it lands at left 363, top
// 285, and its content at top 304.
Rect PlaceDialogRect(const Rect& dialog, const Rect& reference, const Rect& screen, std::int16_t frameStyle) {
  Rect r = dialog;
  if (TitledFrame(frameStyle))
    r.top -= kTitleBarHeight;
  else
    Grow(&r, kBorderWidth);
  r.right -= 1;
  r.bottom -= 1;
  Rect area = screen;
  // A margin of 21 pixels is kept to the screen edges, unless the dialog's width or height is
  // within 42 of the screen's and the margin would not fit.
  if (std::abs(Width(r) - Width(screen)) > 42 && std::abs(Height(r) - Height(screen)) > 42) Grow(&area, -21);
  int ch = (reference.left + reference.right) / 2, cv = (reference.top + reference.bottom) / 2;
  OffsetBy(&r, ch - Width(r) / 2 - r.left, cv - Height(r) / 2 - r.top);
  // The later shift wins: a rectangle too wide for the area ends flush with its right edge, and
  // one too tall flush with its bottom.
  if (r.left < area.left) OffsetBy(&r, area.left - r.left, 0);
  if (r.right > area.right) OffsetBy(&r, area.right - r.right, 0);
  if (r.top < area.top) OffsetBy(&r, 0, area.top - r.top);
  if (r.bottom > area.bottom) OffsetBy(&r, 0, area.bottom - r.bottom);
  return r;
}

void PositionDialog(DialogPtr dialog) {
  if (!dialog) return;
  Rect reference = gDialogAnchor;
  if (gDialogPlacementDepth > 0) {
    // Over the dialog of the level below.
    std::int16_t level = GetDialogLevel(dialog);
    // A dialog without a level yet is taken to be at the current depth.
    if (level < 0) level = gDialogDepth;
    // Goes down to the nearest level whose window still exists; if there is none, the anchor stays
    // the reference.
    for (std::int16_t below = static_cast<std::int16_t>(level - 1); below >= 0; --below)
      if (WindowPtr under = gDialogWindows[below]; under && win32::IsWindow(under)) {
        reference = GlobalPortRect(under);
        break;
      }
  }
  Rect placed = PlaceDialogRect(GlobalPortRect(dialog), reference, MainScreen(), gDialogFrameStyle);
  const bool titled = TitledFrame(gDialogFrameStyle);
  // Undoes the frame that PlaceDialogRect added, because the window is moved by its content
  // corner.
  MoveWindow(dialog, static_cast<std::int16_t>(placed.left + (titled ? 0 : kBorderWidth)),
             static_cast<std::int16_t>(placed.top + (titled ? kTitleBarHeight : kBorderWidth)), 0);
  ShowWindow(dialog);
  BringToFront(dialog);
  SetPort(dialog);
  // Raised after placing, so the first dialog uses the anchor and those opened over it use the
  // window below.
  ++gDialogPlacementDepth;
  gIgnoreDialogCommands = 0;
}

void ReleaseDialogPosition(DialogPtr dialog) {
  // The count never falls below 0, even when a dialog is released without having been positioned.
  if (gDialogPlacementDepth > 0) --gDialogPlacementDepth;
  // Only the release of the outermost dialog hides its window here; for an inner one just the
  // count and the anchor change.
  if (gDialogPlacementDepth == 0 && dialog && win32::IsWindow(dialog)) HideWindow(dialog);
  RestoreDialogAnchor();
}

void CenterWindowOnScreen(WindowPtr window, std::int16_t top, std::int16_t left, std::int16_t bottom,
                          std::int16_t right) {
  if (!window) return;
  GrafPtr saved = CurrentPort();
  Rect r = GlobalPortRect(window);
  // The four distances are the frame around the content, so the centring is done on the whole
  // window.
  r.top -= top;
  r.left -= left;
  r.bottom += bottom;
  r.right += right;
  Rect area = MainScreenArea();
  Rect screen = MainScreen();
  int x = screen.left + (Width(screen) - Width(r)) / 2;
  // Across, the window is centred on the screen; down, on what is left 20 pixels below the menu
  // bar. A 400 by 300 content with distances 20, 1, 1, 1 on a 1024 by 768 screen goes to 311, 262.
  int areaTop = area.top + 20;
  int y = areaTop + (area.bottom - areaTop - Height(r)) / 2;
  MoveWindow(window, static_cast<std::int16_t>(x + left - 1), static_cast<std::int16_t>(y + top - 1), 0);
  if (saved) SetPort(saved);
}

void FitDialogToScreen(DialogPtr dialog, std::int16_t previewItem, std::int16_t itemCount, std::int16_t mode) {
  if (!dialog) return;
  KeyMap keys{};
  GetKeys(keys);
  // While the key of bit 34 is held down the dialog keeps its template size.
  if (keys[34 >> 3] & (1u << (34 & 7))) return;
  Rect r = GlobalPortRect(dialog);
  Grow(&r, 12);
  Rect area = MainScreenArea();
  // One growth serves both directions, taken from the tighter one after a 12 pixel margin all
  // round. A 500 by 400 dialog in a 1024 by 748 area grows by min(748 - 424, 1024 - 524) = 324. A
  // negative result leaves the dialog unchanged.
  int g = std::min(Height(area) - Height(r), Width(area) - Width(r));
  if (g < 0) return;
  // Around the preview a user item without a drawing handle is still an item to place (the
  // older modes skip such items, and with them a bare preview item, as their dialogs expect).
  const bool around = (mode & kFitAroundPreview) != 0;
  auto placed = [dialog, around](std::int16_t item) {
    ItemInfo info = Item(dialog, item);
    if (!around && Bare(info)) info.kind = -1;
    return info;
  };
  ItemInfo preview = placed(previewItem);
  if (preview.kind < 0) return;
  Rect port{};
  GetPortRect(&port, dialog);
  const bool upright = (mode & 0xFF) == 1;
  Rect grown = preview.box;
  grown.right += g;
  grown.bottom += g;
  // An upright preview is made no taller than wide, and the window then grows just enough to keep
  // 34 pixels below it. A 200 by 300 preview at top 40, grown by 300, is cut to 500 by 500 and
  // ends at 540; with a port bottom of 400 the height grows by 174.
  if (upright && Height(grown) > Width(grown)) grown.bottom = grown.top + Width(grown);
  int heightGrowth = g;
  if (upright) heightGrowth = std::max(0, grown.bottom + 34 - port.bottom);
  SizeWindow(dialog, static_cast<std::int16_t>(Width(port) + g), static_cast<std::int16_t>(Height(port) + heightGrowth),
             1);
  for (std::int16_t item = 1; item <= itemCount; ++item) {
    // Item 3 keeps its place in every mode.
    if (item == 3) continue;
    ItemInfo info = placed(item);
    if (info.kind < 0) continue;
    Rect box = info.box;
    if (item == previewItem) {
      box = grown;
    } else if (around) {
      const Rect& pane = preview.box;
      // Tests against the preview's old box, as the other items still have their old places. With
      // a pane from 10 to 210, an item below it at left 150 moves right and down, while one at
      // left 20 moves only down.
      const bool below = box.top >= pane.bottom;
      const bool right = box.left >= pane.right || (below && box.left >= (pane.left + pane.right) / 2);
      OffsetBy(&box, right ? g : 0, below ? heightGrowth : 0);
    } else if (upright) {
      // In the upright mode everything beside the preview moves right, and only OK and Cancel
      // follow the bottom edge.
      OffsetBy(&box, g, item == ok || item == cancel ? heightGrowth : 0);
    } else if ((mode & 0x8000) && box.top >= preview.box.bottom && box.left < preview.box.right) {
      // With this flag, items under the preview stay at their left edge and just move down;
      // without it they move diagonally like the rest.
      OffsetBy(&box, 0, g);
    } else {
      OffsetBy(&box, g, g);
    }
    SetDItem(dialog, item, info.kind, nullptr, &box);
  }
}

std::int16_t DialogFitsScreen(std::int32_t id) {
  int width = 0, height = 0;
  if (!TemplateSize(id, &width, &height)) return 0;
  Rect area = MainScreenArea();
  // The 16 pixels make room for an 8 pixel border on both sides. An id without a template answers
  // 0 above.
  return width + 16 <= Width(area) && height + 16 <= Height(area) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Alerts

void PositionAlert(std::int16_t id) {
  int width = 0, height = 0;
  // Without a template gAlertRect keeps the place of the alert before.
  if (!TemplateSize(id, &width, &height)) return;
  WindowPtr top = gDialogDepth >= 0 && gDialogDepth < kDialogLevels ? gDialogWindows[gDialogDepth] : nullptr;
  // The alert is centred over the current dialog only if that window exists and is visible; a
  // hidden one would put it over nothing the user can see.
  bool overDialog = top && win32::IsWindow(top) && win32::IsWindowVisible(top);
  Rect reference = overDialog ? GlobalPortRect(top) : MainScreenArea();
  int left = (reference.left + reference.right) / 2 - width / 2;
  // With no dialog open the alert sits at a fixed height of 80 and not in the middle: a 300 by 120
  // alert on a screen 1024 wide goes to left 362, top 80.
  int topEdge = gDialogDepth < 0 ? 80 : (reference.top + reference.bottom) / 2 - height / 2;
  gAlertRect = Rect{left, topEdge, left + width, topEdge + height};
}

std::int16_t AlertCallback(std::int16_t id, std::int16_t kind, const char* text) {
  // The text must be set before ShowAlert, which builds the alert; the optional start-up note is
  // called once the alert has been answered.
  SetAlertText(text);
  const std::int16_t item = ShowAlert(id, kind);
  if (auto note = gDialogKit->noteAlertDuringStartup) note();
  return item;
}

// ---------------------------------------------------------------------------------------------
// Click counting

void RecordMouseUp(const EventRecord* event) {
  if (!event) return;
  // Two releases are kept, because a triple click is judged by the release before the last.
  gPreviousUpTime = gLastUpTime;
  gPreviousUpPoint = gLastUpPoint;
  gLastUpTime = event->when;
  gLastUpPoint = event->where;
}

void RecordMouseDown(const EventRecord* event) {
  if (!event) return;
  // A release a text field took (it holds the mouse while it selects, as a name being
  // edited in a palette does) never came here: the press stands in for it.
  if (gLastDownTime > gLastUpTime) {
    gPreviousUpTime = gLastUpTime, gPreviousUpPoint = gLastUpPoint;
    gLastUpTime = gLastDownTime, gLastUpPoint = gLastDownPoint;
  }
  gPreviousDownTime = gLastDownTime;
  gPreviousDownPoint = gLastDownPoint;
  gLastDownTime = event->when;
  gLastDownPoint = event->where;
  WindowPtr window = nullptr;
  // A synthetic click names its window itself; for a real one the window is found from the point.
  if (event->platformMessage.message == kMsgSyntheticClick)
    window = EventWindow(*event);
  else
    FindWindow(event->where, &window);
  // The mouse may drift by 2 pixels in either direction between clicks.
  auto near = [&](Point p) { return std::abs(event->where.h - p.h) <= 2 && std::abs(event->where.v - p.v) <= 2; };
  const std::int64_t now = event->when;
  // A release stamped after this press (a clock set back) joins nothing.
  auto within = [&](std::int64_t up, std::int32_t ticks) { return now >= up && now - up <= ticks; };
  // The later test overrides the earlier. With limits of 30 and 60, releases at 100 and 120 and a
  // press at 140 give 20 and 40, so the count is 3. A fourth press at the same pace counts 3
  // again.
  gClickCount = 1;
  if (within(gLastUpTime, gDoubleClickTicks) && near(gLastUpPoint) && window == gLastSingleClickWindow)
    gClickCount = 2;
  if (within(gPreviousUpTime, gTripleClickTicks) && near(gPreviousUpPoint) && window == gLastSingleClickWindow)
    gClickCount = 3;
  // Only a press that counts 1 sets the window, so a press in another window starts a new series.
  if (gClickCount == 1) gLastSingleClickWindow = window;
}

void ForgetClicks() {
  // The next press then counts 1 wherever it falls; gClickCount itself keeps its value until that
  // press.
  gLastDownTime = gPreviousDownTime = gLastUpTime = gPreviousUpTime = kLongAgo;
  gLastDownPoint = gPreviousDownPoint = gLastUpPoint = gPreviousUpPoint = Point{};
  gLastSingleClickWindow = nullptr;
}

void InitClickTimes() {
  // The system gives milliseconds: 500 becomes 500 * 60 * 0.001 = 30 ticks, and a triple click has
  // 60.
  gDoubleClickTicks = ClampToInteger<std::int32_t>(win32::GetDoubleClickTime() * 60 * 0.001);
  gTripleClickTicks = 2 * gDoubleClickTicks;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void SetTextStyle(std::int16_t font, std::int16_t face, std::int16_t size) {
  TextFont(font);
  TextFace(face);
  TextSize(size);
}

void UseBoldDialogFont() { SetTextStyle(GetAppFont(), bold, GetDefFontSize()); }

void DrawDialogTextBox(DialogPtr dialog, const Rect* rect, std::int16_t item, const char* text, std::int16_t font,
                       std::int16_t face, std::int16_t size, std::int16_t justification, std::int16_t framed) {
  WithPort(dialog, [&] {
    Rect box{};
    // A given rectangle is filled to its edges and gets no frame; an item's box is framed if
    // asked, and the text kept 3 pixels inside.
    if (rect) {
      box = *rect;
    } else {
      ItemInfo info = Item(dialog, item);
      if (info.kind < 0) return;
      if (framed) {
        PenPat(&qd.gray);
        FrameRect(&info.box);
        PenNormal();
      }
      box = info.box;
      Grow(&box, -3);
    }
    // Erased before the test for an empty text, so that an empty text clears what was shown.
    EraseRect(&box);
    if (!text || !*text) return;
    std::string copy;
    // TETextBox gets a line feed after each carriage return and a space in place of a tab.
    for (const char* p = text; *p; ++p) {
      if (*p == '\t')
        copy += ' ';
      else if (*p == '\r')
        copy += "\r\n";
      else
        copy += *p;
    }
    std::int16_t oldFont = GetPortTextFont(CurrentPort()), oldFace = GetPortTextFace(CurrentPort()),
                 oldSize = GetPortTextSize(CurrentPort());
    SetTextStyle(font, face, size);
    TETextBox(copy.data(), static_cast<std::int32_t>(copy.size()), &box, justification);
    SetTextStyle(oldFont, oldFace, oldSize);
  });
}

void DrawGroupFrame(const Rect* frame, const Rect* title) {
  if (!frame) return;
  PenPat(&qd.gray);
  // The last column and row inside a rectangle are one less than its right and bottom, so the
  // lines stay within the frame.
  const int right = frame->right - 1, bottom = frame->bottom - 1;
  if (title) {
    Line(frame->left, frame->top, title->left - 2, frame->top);
    Line(title->right, frame->top, right, frame->top);
  } else {
    Line(frame->left, frame->top, right, frame->top);
  }
  Line(right, frame->top, right, bottom);
  Line(right, bottom, frame->left, bottom);
  Line(frame->left, bottom, frame->left, frame->top);
  PenNormal();
}

void DrawDialogGroupBox(DialogPtr dialog, std::int16_t boxItem, std::int16_t titleItem) {
  // The box is most often a user item without a procedure: it only marks the place, so it
  // counts when the item exists, whatever its handle.
  if (!dialog || !win32::GetDlgItem(dialog, boxItem)) return;
  ItemInfo box = Item(dialog, boxItem), title = Item(dialog, titleItem);
  GetDItem(dialog, boxItem, &box.kind, &box.handle, &box.box);
  // Without a title item the frame is drawn closed.
  const bool titled = win32::GetDlgItem(dialog, titleItem) != nullptr;
  if (titled) GetDItem(dialog, titleItem, &title.kind, &title.handle, &title.box);
  WithPort(dialog, [&] { DrawGroupFrame(&box.box, titled ? &title.box : nullptr); });
}

void ResizeRectAroundCenter(Rect* rect, std::int32_t width, std::int32_t height) {
  if (!rect) return;
  if (Height(*rect) != height) {
    // Keeps the centre and drops the fraction: a span from 10 to 31 resized to 10 starts at 20.5 -
    // 5 = 15.5, so at 15, and ends at 25. A side that already has its size is not moved.
    rect->top = ClampToInteger<std::int32_t>(std::trunc((rect->top + rect->bottom) / 2.0 - height / 2.0));
    rect->bottom = rect->top + height;
  }
  if (Width(*rect) != width) {
    rect->left = ClampToInteger<std::int32_t>(std::trunc((rect->left + rect->right) / 2.0 - width / 2.0));
    rect->right = rect->left + width;
  }
}

void MakeRectSquare(Rect* rect) {
  if (!rect) return;
  // The top left corner stays, and the longer side is cut to the shorter.
  int side = std::min(Width(*rect), Height(*rect));
  rect->right = rect->left + side;
  rect->bottom = rect->top + side;
}

void FitRectToTextLines(DialogPtr dialog, Rect* rect, std::int16_t* lineHeight) {
  if (!rect) return;
  FontInfo info{};
  WithPort(dialog, [&] { GetFontInfo(&info); });
  int h = info.ascent + info.descent;
  if (h <= 0) return;
  // Rounds the height to the nearest whole number of lines, which can make it larger. With lines
  // of 12, a height of 50 becomes 48 and 55 becomes 60; less than half a line becomes 0.
  rect->bottom = rect->top + h * ClampToInteger<int>(std::floor(static_cast<double>(Height(*rect)) / h + 0.5));
  if (lineHeight) *lineHeight = static_cast<std::int16_t>(h);
}

// bitmaps must hold two pictures, the released button and then the pressed one. Tracking ends with
// the released picture drawn, and the answer tells whether the mouse was last seen inside.
std::int16_t TrackBitmapButton(Point point, const Rect* rect, const win32::HBITMAP* bitmaps) {
  if (!rect || !bitmaps) return 0;
  auto inside = [&](Point p) { return p.h >= rect->left && p.h < rect->right && p.v >= rect->top && p.v < rect->bottom; };
  if (!inside(point)) return 0;
  DrawBitmapInRect(rect, bitmaps[1]);
  bool in = true;
  while (StillDown()) {
    Point mouse{};
    GetMouse(&mouse);
    // Redraws only when the mouse crosses the edge, which avoids flicker while it moves within or
    // outside.
    if (inside(mouse) != in) {
      in = !in;
      DrawBitmapInRect(rect, bitmaps[in ? 1 : 0]);
    }
    AwaitTrackingInput();
  }
  DrawBitmapInRect(rect, bitmaps[0]);
  return in ? 1 : 0;
}

std::int16_t HasOtherProjectWindow(std::int16_t window) {
  if (window < 0 || !gWindowRecords || window >= gWindowSlotCount) return 0;
  const WindowRecord& w = gWindowRecords[window];
  if (w.slotState != kSlotShown) return 0;
  std::int16_t slot = w.nextWindow;
  // Follows the chain until it returns to the starting window or leaves the valid slots; the guard
  // ends a chain that never does either.
  for (std::int16_t guard = 0; guard < gWindowSlotCount && slot != window && slot >= 0 && slot < gWindowSlotCount;
       ++guard) {
    if (gWindowRecords[slot].kind == w.kind) return 1;
    slot = gWindowRecords[slot].nextWindow;
  }
  return 0;
}
