/*
 * Draws a project's layers as a list and turns mouse clicks on it into changes of the layer
 * records, for two hosts: the layers palette and the modal Layers dialog. Both hosts go through
 * DrawLayersList and ClickLayersList; the click code edits the list in place and returns
 * kLayerClick bits, from which the host decides what to redraw or open. Rows are counted in
 * display positions, which must be converted to layer indexes before a record is touched. The
 * palette adds a name field held in globals, committed or ended before other palette work goes on.
 * The dialog edits the live list too, and keeps a copy in gDialog that Cancel puts back.
 */
#include "ui/layerlist.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/appsettings.h"
#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/eventstate.h"
#include "base/listpalettes.h"
#include "base/nameprompt.h"
#include "base/stringlists.h"
#include "base/strings.h"
#include "base/windowservices.h"
#include "files/openproject.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "platform/win32/gdi.h"
#include "platform/win32/rect.h"
#include "symbols/libraries.h"
#include "toolbox/events.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"

// Non-null exactly while a name is being edited in the palette; the layer, window and rectangle of
// the edit mean something only then.
TERec** gLayerNameField = nullptr;
// The list the dialog works on, set around RunDialog by DoLayersDialog; null tells the dialog code
// that there is nothing to edit.
LayerList* gLayersDialogList = nullptr;
// An index of 0 or more is the layer being renamed, -2 a layer still to be added, -1 no edit.
std::int16_t gLayerEditLayer = -1;

namespace {

constexpr std::int16_t kLayerMessages = 1041;
constexpr std::int16_t kNameMessages = 1042;
constexpr std::int16_t kPrompts = 1040;
constexpr std::int16_t kLayerPrompts = 1043;
constexpr std::int16_t kTitles = 2048;
constexpr std::int32_t kMessageAlert = 2000;
constexpr std::int32_t kQuestionAlert = 2001;
constexpr std::int32_t kNamePrompt = 2919;
constexpr std::int32_t kNameQuestion = 2922;
constexpr std::int16_t kLayersMemoryPart = 1001;
// The value gKeyFocus has while the palette's name field takes the keys.
constexpr std::int16_t kLayersKeyFocus = 6;

// Cached pictures of the list: 0 snapable, 1 locked, 2 the active-layer marker,
// 3 shown, 4 ghost.
constexpr std::int16_t kPictureSnap = 0;
constexpr std::int16_t kPictureLock = 1;
constexpr std::int16_t kPictureMarker = 2;
constexpr std::int16_t kPictureShown = 3;
constexpr std::int16_t kPictureGhost = 4;

// Items of the Layers dialog.
enum : std::int16_t {
  kItemList = 3,
  // The items from kItemVisible to kItemActive must stay consecutive: UpdateLayersDialogControls
  // enables and disables them in one loop.
  kItemVisible = 4,
  kItemGhosted = 5,
  kItemLocked = 6,
  kItemSnapable = 7,
  kItemNew = 8,
  kItemTop = 9,
  kItemBottom = 10,
  kItemDelete = 11,
  kItemRename = 12,
  kItemActive = 13,
  kItemSort = 14,
  kItemPurge = 15,
  kItemInOrder = 16,
  kItemActiveLast = 17,
  kItemPasteOnActive = 18,
  kItemLoad = 19,
};

// The palette's name edit.
std::int16_t gLayerEditWindow = -1;
// The text's view in the palette's coordinates; the drawn outline lies 2 pixels outside it on each
// side.
Rect gLayerEditRect{};

// The running Layers dialog.
struct LayersDialogState {
  // Set from initialisation until EndLayersDialog, so WM_DESTROY can tell whether the dialog was
  // already ended.
  DialogPtr dialog = nullptr;
  std::int16_t window = -1;
  // A plain copy of the list's fields: its layers pointer still names the block the list had at
  // opening, and the records themselves are kept in savedLayers.
  LayerList saved{};
  // Owned here until it is freed by DropDialogCopy or handed to the list by RestoreDialogCopy.
  LayerRecord* savedLayers = nullptr;
  // A layer index, not a row, so sorting or moving layers leaves the same layer selected; -1 for
  // none.
  std::int16_t selected = -1;
  // Collects, over the whole run, whether a change affects what the layers show; OK then marks the
  // instances as well as invalidating the windows.
  bool fullRedraw = false;
  ControlHandle bar = nullptr;
  // The list item widened by the 16 pixels of the scroll bar.
  Rect frame{};
};
LayersDialogState gDialog;

// What the scroll action works on.
struct ScrollTarget {
  // TrackControl hands ScrollLayersList just the bar and the part, so ScrollTrack leaves
  // everything else it needs here first.
  LayerList* list = nullptr;
  WindowPtr port = nullptr;
  Rect frame{};
  std::int16_t selected = -1;
};
ScrollTarget gScroll;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Null for a slot out of range as well as for a window without layers, so callers test the result
// instead of the slot.
LayerList* ListOf(std::int16_t window) { return ValidSlot(window) ? gWindowRecords[window].layers : nullptr; }

std::string Text(std::int16_t list, std::int16_t index) { return GetIndCString(list, index); }

// Shows the text in the given alert and returns the item that ended it. The parameter texts are
// emptied afterwards so that this text does not turn up in a later alert.
std::int32_t Message(std::int32_t alert, const std::string& text) {
  SetAlertText(text.c_str());
  std::int32_t answer = RunDialog(alert);
  EmptyParamTexts();
  return answer;
}

std::string LayerName(const LayerList* list, std::int16_t layer) {
  char name[kLayerNameSize];
  std::memcpy(name, list->layers[layer].name, sizeof name);
  // A name that fills the whole field has no terminator of its own; its last byte is given up for
  // one.
  name[kLayerNameSize - 1] = 0;
  return name;
}

// Proposes a name from the list's next number, so 4 gives "layer 4" with the fallback format. The
// number is not advanced here, so a cancelled prompt uses none up.
std::string DefaultLayerName(const LayerList* list) {
  std::string format = Text(kLayerPrompts, 1);
  if (format.empty()) format = "layer %d";
  char text[96];
  std::snprintf(text, sizeof text, format.c_str(), static_cast<int>(list->nextNumber));
  return text;
}

// The right and bottom edges are outside, so a point on a border shared by two rectangles belongs
// to one of them.
bool InRect(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// InvalRect works on the current port, hence the switch to the window's port and back.
void InvalidateIn(WindowPtr port, const Rect& r) {
  if (!port) return;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  InvalRect(&r);
  SetPort(saved);
}

Rect RowsArea(const Rect& frame) {
  return Rect{frame.left, frame.top + kListHeaderHeight, LayerRowsRight(frame), frame.bottom};
}

// Shortens the name one character at a time, its new last character replaced by a
// period, until it fits the width (one character always stays).
void FitName(std::string& name, std::int32_t width) {
  unsigned char text[256];
  for (;;) {
    CToPascalString(name.c_str(), text);
    if (name.size() <= 1 || StringWidth(text) <= width) return;
    // "Walls" becomes "Wal.", then "Wa.": one character goes and the period overwrites the next,
    // so each pass is one shorter. A two-character name that does not fit ends as a lone period.
    name.pop_back();
    name.back() = '.';
  }
}

void DrawLabel(std::int32_t h, std::int32_t v, const std::string& text) {
  unsigned char p[256];
  CToPascalString(text.c_str(), p);
  DrawingHooks.MoveTo(gCurrentPortDC, h, v, nullptr);
  DrawString(p);
}

void Line(std::int32_t h1, std::int32_t v1, std::int32_t h2, std::int32_t v2) {
  DrawingHooks.MoveTo(gCurrentPortDC, h1, v1, nullptr);
  DrawingHooks.LineTo(gCurrentPortDC, h2, v2);
}

void DrawListPicture(WindowPtr port, std::int16_t index, std::int32_t h, std::int32_t v) {
  DrawCachedPicture(port, index, static_cast<std::int16_t>(h), static_cast<std::int16_t>(v));
}

// The bar's value is the display position of the top row; without a bar the list starts at
// position 0.
std::int16_t FirstShown(ControlHandle bar) { return bar ? GetControlValue(bar) : 0; }

// The XOR frame of a dragged row.
void ToggleRowFrame(const Rect& frame, std::int32_t row) {
  // Row 0 is the top visible row, whatever the scroll position. Drawing the same frame twice
  // removes it, so callers must toggle the old row before they change the row or scroll.
  Rect r{frame.left, frame.top + kListHeaderHeight + kListRowHeight * row, LayerRowsRight(frame), 0};
  r.bottom = r.top + 13;
  PenNormal();
  PenMode(patXor);
  FrameRect(&r);
  // Puts the pen back to normal, or the drawing that follows would also be in XOR mode.
  PenNormal();
}

// Paints at once instead of invalidating, because it serves scrolling and dragging while the mouse
// is still held. The header is left as it stands.
void RedrawRows(const LayerList* list, WindowPtr port, const Rect& frame, std::int16_t first) {
  GrafPtr saved = CurrentPort();
  SetPort(port);
  Rect rows = RowsArea(frame);
  EraseRect(&rows);
  DrawLayersList(list, port, &frame, first, 0);
  SetPort(saved);
}

// Closes the field and throws its text away; whoever wants the text or the edited layer must read
// them before calling this.
void EndLayerNameEdit() {
  if (!gLayerNameField) return;
  WindowPtr palette = ListPaletteWindow(kLayersListPalette);
  TEDeactivate(gLayerNameField);
  TEDispose(gLayerNameField);
  gLayerNameField = nullptr;
  Rect r = gLayerEditRect;
  // Takes in the outline around the text, which would otherwise stay on the palette.
  win32::InflateRect(&r, 2, 2);
  InvalidateIn(palette, r);
  gLayerEditLayer = -1;
  gLayerEditWindow = -1;
  // The focus is given up only if the field still has it, so an owner that took the keys meanwhile
  // keeps them.
  if (gKeyFocus == kLayersKeyFocus) gKeyFocus = -1;
}

// Redraws the project's windows after a change of what the layers show; with Shift
// held the main loop's idle pass does it.
void RedrawForDisplayChange(std::int16_t window, bool full) {
  if (KeyMapShows(kKeyMapShift)) {
    // The bits are added to those already pending, so several Shift clicks end in one redraw that
    // covers them all.
    gPendingRedraw = static_cast<std::uint8_t>(gPendingRedraw | 1 | (full ? 4 : 0));
    return;
  }
  InvalidateProjectWindows(window, 1, 0, -1);
  if (full) {
    WindowRecord& w = gWindowRecords[window];
    // lastObject points to the index of the last object, so index 9 means 10 objects; a null
    // pointer counts as none.
    MarkInstancesShowingLayer(window, -1, w.project.objects, w.project.lastObject ? *w.project.lastObject + 1 : 0,
                              nullptr);
  }
}

// Header cells 3 to 5: every live layer gets the same value with the option
// modifier, else each is treated as if its own cell had been clicked.
std::int16_t ClickHeaderCell(LayerList* list, std::int16_t column, bool option) {
  bool all = true;
  bool any = false;
  std::int16_t bit = column == kLayerColumnLocked ? kLayerLocked : kLayerSnapable;
  std::int16_t shown = 0, ghosts = 0, hidden = 0;
  // The first pass only surveys the layers. It has to finish before the second one changes flags,
  // since with the option modifier the common new value depends on all of them.
  for (std::int16_t i = 0; i <= list->lastLayer; ++i) {
    if (!IsLiveLayer(list, i)) continue;
    any = true;
    if (column == kLayerColumnDisplay) {
      // The active layer has to stay shown, so it neither counts nor changes in the display
      // column.
      if (i == list->activeLayer) continue;
      std::int16_t state = LayerDisplayState(list, i);
      shown += state == 1;
      ghosts += state == 2;
      hidden += state == 0;
    } else if (!(list->layers[i].flags & bit)) {
      all = false;
    }
  }
  if (!any) return 0;
  for (std::int16_t i = 0; i <= list->lastLayer; ++i) {
    if (!IsLiveLayer(list, i)) continue;
    std::int16_t& flags = list->layers[i].flags;
    if (column != kLayerColumnDisplay) {
      // With locked, unlocked, locked, the option modifier locks all three, and a second such
      // click unlocks them all. Without it the three become unlocked, locked, unlocked.
      bool set = option ? !all : !(flags & bit);
      flags = static_cast<std::int16_t>(set ? flags | bit : flags & ~bit);
      continue;
    }
    if (i == list->activeLayer) continue;
    std::int16_t state = LayerDisplayState(list, i);
    std::int16_t next;  // 1 shown, 2 ghost, 0 hidden
    // With the option modifier a uniform set goes from shown to ghost to hidden and back to shown;
    // a mixed set first becomes all shown. Without it each layer takes that step from its own
    // state.
    if (!option)
      next = state == 1 ? 2 : state == 2 ? 0 : 1;
    else if (shown && !ghosts && !hidden)
      next = 2;
    else if (ghosts && !shown && !hidden)
      next = 0;
    else
      next = 1;
    // A ghost carries both flags: the ghost flag has an effect only on a visible layer.
    if (next == 2)
      flags = static_cast<std::int16_t>(flags | kLayerGhosted | kLayerVisible);
    else if (next == 0)
      flags = static_cast<std::int16_t>(flags & ~(kLayerGhosted | kLayerVisible));
    else
      flags = static_cast<std::int16_t>((flags | kLayerVisible) & ~kLayerGhosted);
  }
  // Locking and snapping do not alter the drawing, so only the display column asks for a redraw of
  // the project.
  return static_cast<std::int16_t>(kLayerClickCell | (column == kLayerColumnDisplay ? kLayerClickDisplay : 0));
}

void ScrollTrack(ControlHandle bar, Point point, LayerList* list, WindowPtr port, const Rect& frame) {
  gScroll.list = list;
  gScroll.port = port;
  gScroll.frame = frame;
  std::int16_t before = GetControlValue(bar);
  std::int16_t part = TrackControl(bar, point, ScrollLayersList);
  // The arrows and page areas are redrawn by ScrollLayersList during tracking; a thumb drag is
  // drawn here once, on release, and only if the value changed.
  if (part == inThumb && GetControlValue(bar) != before) RedrawRows(list, port, frame, GetControlValue(bar));
}

// --- the dialog ------------------------------------------------------------------------------

// The copy Cancel puts back; false when it cannot be made (the dialog must not open then:
// its Cancel would keep every change).
bool SaveDialogCopy(LayerList* list) {
  gDialog.saved = *list;
  gDialog.savedLayers = nullptr;
  if (list->capacity > 0 && list->layers) {
    // The whole capacity is copied, not just the layers in use, so that after Cancel the block is
    // again as large as the restored capacity field says.
    std::size_t bytes = sizeof(LayerRecord) * static_cast<std::size_t>(list->capacity);
    gDialog.savedLayers = reinterpret_cast<LayerRecord*>(NewPtr(static_cast<std::uint32_t>(bytes)));
    if (!gDialog.savedLayers) return false;
    std::memcpy(gDialog.savedLayers, list->layers, bytes);
  }
  return true;
}

// May be called repeatedly, because the pointer is cleared: OK calls it, and DoLayersDialog calls
// it again after the run.
void DropDialogCopy() {
  if (gDialog.savedLayers) DisposePtr(reinterpret_cast<Ptr>(gDialog.savedLayers));
  gDialog.savedLayers = nullptr;
}

void RestoreDialogCopy(LayerList* list) {
  if (!gDialog.savedLayers && gDialog.saved.capacity > 0) return;  // nothing could be kept
  // The present block has to go before the list's fields are overwritten, or its pointer would be
  // lost.
  if (list->layers && list->layers != gDialog.savedLayers) DisposePtr(reinterpret_cast<Ptr>(list->layers));
  *list = gDialog.saved;
  // The restored fields still hold the block pointer from opening time, which is no longer the
  // list's; the copied records take its place.
  list->layers = gDialog.savedLayers;
  // The list owns the block now; a pointer left here would let DropDialogCopy free it under the
  // list.
  gDialog.savedLayers = nullptr;
}

void InvalidateDialogList() {
  if (!gDialog.dialog) return;
  InvalidateIn(gDialog.dialog, gDialog.frame);
  InvalidateDialogItem(gDialog.dialog, kItemList);
}

void UpdateDialogScroll() {
  if (!gDialog.bar || !gLayersDialogList) return;
  SetControlMaximum(gDialog.bar, LayersScrollMaximum(gLayersDialogList, gDialog.frame.bottom - gDialog.frame.top));
}

void ScrollDialogToSelection() {
  // Scrolls just far enough to bring the selected row into view. With 8 visible rows from position
  // 0, a selection at 10 sets the bar to 10 - 8 + 1 = 3, which makes it the bottom row.
  if (!gDialog.bar || gDialog.selected < 0) return;
  std::int16_t position = LayerDisplayPosition(gLayersDialogList, gDialog.selected);
  std::int32_t rows = VisibleListRows(gDialog.frame);
  std::int16_t first = GetControlValue(gDialog.bar);
  if (position < first)
    SetControlValue(gDialog.bar, position);
  else if (rows > 0 && position >= first + rows)
    SetControlValue(gDialog.bar, static_cast<std::int16_t>(position - rows + 1));
}

// The common end of each dialog change. The bar's maximum comes first, since a newly added row can
// lie beyond the old maximum and the bar could not scroll to it.
void AfterDialogChange() {
  UpdateDialogScroll();
  ScrollDialogToSelection();
  UpdateLayersDialogControls(gDialog.dialog);
  InvalidateDialogList();
}

// Asks a name with the prompt (dialog 2919); empty when cancelled.
std::string AskName(const std::string& prompt, const std::string& proposal) {
  unsigned char text[4][256] = {};
  CToPascalString(prompt.c_str(), text[0]);
  ParamText(text[0], text[1], text[2], text[3]);
  // gPromptedName carries the proposal into the prompt and the typed name back out.
  CToPascalString(proposal.c_str(), gPromptedName);
  std::int32_t answer = RunDialog(kNamePrompt);
  EmptyParamTexts();
  if (answer != ok) return "";
  char name[256];
  PascalToCString(gPromptedName, name);
  // A name of nothing but blanks becomes empty here, and callers then treat it like a cancelled
  // prompt.
  TrimBlanks(name);
  std::string out = name;
  // Cut before the callers look for duplicates, so they compare the name as it will be stored,
  // with room left for the terminator.
  if (out.size() > kLayerNameSize - 1) out.resize(kLayerNameSize - 1);
  return out;
}

void DialogNew() {
  LayerList* list = gLayersDialogList;
  std::string name = AskName(Text(kPrompts, 175), DefaultLayerName(list));
  if (name.empty()) return;
  if (FindLayerByName(list, name.c_str()) >= 0) {
    Message(kNameQuestion, Text(kNameMessages, 5) + name + Text(kNameMessages, 6));
    return;
  }
  std::int16_t layer = AddLayer(list, 0, name.c_str(), kNewLayerFlags);
  if (layer < 0) {
    ReportMemoryError(kLayersMemoryPart, list->lastLayer);
    return;
  }
  // Selecting the new layer makes AfterDialogChange scroll to it.
  gDialog.selected = layer;
}

void DialogRename() {
  LayerList* list = gLayersDialogList;
  std::int16_t layer = gDialog.selected;
  if (!IsLiveLayer(list, layer)) return;
  std::string old = LayerName(list, layer);
  // A layer that symbols use keeps its name; this is tested before the prompt so that nobody types
  // a name in vain.
  if (IsLayerUsedBySymbols(gDialog.window, layer)) {
    char text[512];
    std::snprintf(text, sizeof text, Text(kLayerMessages, 39).c_str(), old.c_str());
    Message(kMessageAlert, text);
    return;
  }
  std::string name = AskName(Text(kLayerPrompts, 2), old);
  if (name.empty()) return;
  std::int16_t other = FindLayerByName(list, name.c_str());
  // Finding the layer itself is no clash: the proposed name may be accepted unchanged.
  if (other >= 0 && other != layer) {
    Message(kMessageAlert, Text(kLayerMessages, 12) + name + Text(kLayerMessages, 17));
    return;
  }
  SetLayerName(&list->layers[layer], name.c_str());
}

void DialogCommand(DialogPtr dialog, std::int16_t item) {
  LayerList* list = gLayersDialogList;
  std::int16_t sel = gDialog.selected;
  bool live = IsLiveLayer(list, sel);
  bool active = live && sel == list->activeLayer;
  // Null without a live selection, so each case that writes through it tests live first.
  std::int16_t* flags = live ? &list->layers[sel].flags : nullptr;
  switch (item) {
    case kItemVisible:
      if (live && !active) {
        *flags = static_cast<std::int16_t>(*flags ^ kLayerVisible);
        gDialog.fullRedraw = true;
      }
      break;
    case kItemGhosted:
      // The ghost state can be switched only on a visible layer, and not on the active one.
      if (live && !active && (*flags & kLayerVisible)) {
        *flags = static_cast<std::int16_t>(*flags ^ kLayerGhosted);
        gDialog.fullRedraw = true;
      }
      break;
    case kItemLocked:
      if (live) *flags = static_cast<std::int16_t>(*flags ^ kLayerLocked);
      break;
    case kItemSnapable:
      if (live) *flags = static_cast<std::int16_t>(*flags ^ kLayerSnapable);
      break;
    case kItemNew:
      DialogNew();
      break;
    case kItemTop:
      if (live) MoveLayerToTop(list, sel);
      break;
    case kItemBottom:
      if (live) MoveLayerToBottom(list, sel);
      break;
    case kItemDelete:
      // The selection is dropped only when the layer really went; when DeleteLayer returns 0 it
      // stays selected.
      if (live && DeleteLayer(gDialog.window, list, sel)) {
        gDialog.selected = -1;
        gDialog.fullRedraw = true;
      }
      break;
    case kItemRename:
      DialogRename();
      break;
    case kItemActive:
      if (live) {
        // The new active layer is also made visible and unghosted, which keeps the rule that the
        // active layer is fully shown.
        list->activeLayer = sel;
        *flags = static_cast<std::int16_t>((*flags | kLayerVisible) & ~kLayerGhosted);
        gDialog.fullRedraw = true;
      }
      break;
    case kItemSort:
      SortLayersByName(list);
      break;
    case kItemPurge:
      if (Message(kQuestionAlert, Text(kLayerMessages, 38)) == 1) {
        PurgeEmptyLayers(gDialog.window, list);
        // The selected layer may be among those purged, and its index must not be used any longer.
        if (!IsLiveLayer(list, gDialog.selected)) gDialog.selected = -1;
      }
      break;
    case kItemInOrder:
      list->flags = static_cast<std::int16_t>(list->flags ^ kLayersDrawInOrderShown);
      break;
    case kItemActiveLast:
      list->flags = static_cast<std::int16_t>(list->flags ^ kLayersDrawActiveLast);
      break;
    case kItemPasteOnActive:
      list->flags = static_cast<std::int16_t>(list->flags ^ kLayersPasteOnActive);
      break;
    case kItemLoad:
      ImportProjectSettings(gDialog.window, 4);
      break;
    // Other items change nothing, so the refresh below is skipped for them.
    default:
      return;
  }
  // Several commands run a prompt or an alert of their own, so the port is set again before the
  // list is refreshed.
  SetPort(dialog);
  AfterDialogChange();
}

void EndLayersDialog(DialogPtr dialog, std::int16_t item) {
  LayerList* list = gLayersDialogList;
  std::int16_t window = gDialog.window;
  if (item == ok) {
    // The edits were made in the live list, so accepting them means no more than freeing the copy.
    DropDialogCopy();
    if (ValidSlot(window)) {
      SetProjectModified(&gWindowRecords[window]);
      InvalidateProjectWindows(window, 1, 0, -1);
      if (gDialog.fullRedraw) {
        WindowRecord& w = gWindowRecords[window];
        MarkInstancesShowingLayer(window, -1, w.project.objects,
                                  w.project.lastObject ? *w.project.lastObject + 1 : 0, nullptr);
      }
    }
  } else if (list) {
    RestoreDialogCopy(list);
  }
  // Cleared before the dialog is ended, so that the WM_DESTROY that follows does not end it a
  // second time as cancelled.
  gDialog.dialog = nullptr;
  gDialog.bar = nullptr;
  std::int16_t level = GetDialogLevel(dialog);
  SetDialogResult(level >= 0 ? level : gDialogDepth, item);
  EndDialogOnItem(dialog, item);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Drawing

void DrawLayersList(const LayerList* list, WindowPtr port, const Rect* frame, std::int16_t first,
                    std::int16_t withHeader) {
  // Draws the rows from display position first downwards, on top of what is there: callers that
  // repaint must erase the area themselves. Port and text style are put back at the end.
  if (!port || !frame) return;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  SavedTextStyle style;
  SavePortTextStyle(port, &style);
  const std::int32_t l = frame->left;
  const std::int32_t t = frame->top;
  // The three state columns are measured from this edge. With it at 200 they are 164 to 176, 176
  // to 188 and 188 to 200, and their pictures go to 170, 182 and 194, the middles.
  const std::int32_t r = LayerRowsRight(*frame);
  if (withHeader) {
    DrawListPicture(port, kPictureShown, r - 30, t + 17);
    DrawListPicture(port, kPictureLock, r - 18, t + 18);
    DrawListPicture(port, kPictureSnap, r - 6, t + 17);
    DrawLabel(l + 15, t + 21, Text(kTitles, 9));
    Line(l, t + 23, r, t + 23);
  }
  if (list && list->layers) {
    // Rounded up so that a row cut off by the bottom edge is drawn too: with 12-pixel rows, 30
    // pixels give (30 + 11) / 12 = 3 rows.
    std::int32_t rows = (frame->bottom - t - kListHeaderHeight + kListRowHeight - 1) / kListRowHeight;
    for (std::int32_t i = 0; i < rows; ++i) {
      std::int16_t layer = LayerAtDisplayPosition(list, static_cast<std::int16_t>(first + i));
      if (layer < 0) break;
      std::int32_t y = t + kListHeaderHeight + kListRowHeight * i;
      if (layer == list->activeLayer) DrawListPicture(port, kPictureMarker, l + 6, y + 6);
      std::string name = LayerName(list, layer);
      // The name runs from l + 15 to 2 pixels short of the display column: with l at 0 and r at
      // 200 it gets 147 pixels.
      FitName(name, (r - 36) - (l + 15) - 2);
      DrawLabel(l + 15, y + 10, name);
      // A hidden layer, state 0, leaves its display cell blank.
      std::int16_t state = LayerDisplayState(list, layer);
      if (state == 1) DrawListPicture(port, kPictureShown, r - 30, y + 6);
      if (state == 2) DrawListPicture(port, kPictureGhost, r - 30, y + 6);
      if (list->layers[layer].flags & kLayerLocked) DrawListPicture(port, kPictureLock, r - 18, y + 6);
      if (list->layers[layer].flags & kLayerSnapable) DrawListPicture(port, kPictureSnap, r - 6, y + 6);
    }
  }
  // The column lines are drawn for an empty or absent list as well, and must agree with the bounds
  // in LayerColumnAt.
  for (std::int32_t x : {l + 12, r - 36, r - 24, r - 12}) Line(x, t + 11, x, frame->bottom);
  RestorePortTextStyle(&style);
  SetPort(saved);
}

void DrawLayersPalette(WindowPtr window, const Rect* portRect, std::int16_t withHeader, ControlHandle scrollBar) {
  if (!window || !portRect) return;
  DrawLayersList(ListOf(gCurrentWindow), window, portRect, FirstShown(scrollBar), withHeader);
  // The open name field is drawn after the list, because the row beneath it would otherwise be
  // painted over it.
  if (gLayerNameField) {
    GrafPtr saved = CurrentPort();
    SetPort(window);
    TEUpdate(&gLayerEditRect, gLayerNameField);
    Rect r = gLayerEditRect;
    win32::InflateRect(&r, 2, 2);
    FrameRect(&r);
    SetPort(saved);
  }
}

void SetLayersScrollRange(const Rect* portRect, ControlHandle scrollBar) {
  if (!scrollBar || !portRect) return;
  const LayerList* list = ListOf(gCurrentWindow);
  // Without a list the range is 0, so the bar of an empty palette has nowhere to scroll.
  std::int16_t maximum = list ? LayersScrollMaximum(list, portRect->bottom - portRect->top) : 0;
  SetControlMaximum(scrollBar, maximum);
}

void RedrawLayersPalette() {
  // An open edit is stored first. CommitLayerNameEdit itself ends by calling this method, but by
  // then the field is gone, so the inner commit returns at once.
  CommitLayerNameEdit();
  WindowPtr palette = ListPaletteWindow(kLayersListPalette);
  if (!palette) return;
  Rect port{};
  GetPortRect(&port, palette);
  SetLayersScrollRange(&port, ListPaletteScrollBar(kLayersListPalette));
  port.top += kPaletteTitleHeight;
  InvalidateIn(palette, port);
}

// ---------------------------------------------------------------------------------------------
// Clicks

std::int16_t LayerColumnAt(const Rect* frame, std::int32_t x) {
  // With the frame from 0 and this edge at 200, x = 5 is the marker, 100 the name, 170 the
  // display, 180 the lock and 190 the snap column. From 200 on, where the scroll bar is, the
  // answer is 0.
  const std::int32_t r = LayerRowsRight(*frame);
  if (x < frame->left) return 0;
  if (x < frame->left + 11) return kLayerColumnMarker;
  if (x < r - 36) return kLayerColumnName;
  if (x < r - 24) return kLayerColumnDisplay;
  if (x < r - 12) return kLayerColumnLocked;
  if (x < r) return kLayerColumnSnap;
  return 0;
}

std::int16_t LayerAtPoint(const LayerList* list, const Rect* frame, Point point, std::int16_t first) {
  // The same header limit as in ClickLayersList; the two must change together.
  if (point.v < frame->top + 25) return -1;
  // The row under the point plus the scroll position: the second visible row of a list scrolled to
  // 5 is position 6.
  std::int32_t position = (point.v - frame->top - kListHeaderHeight) / kListRowHeight + first;
  // Larger positions would not survive the cast to 16 bits.
  if (position < 0 || position > 32767) return -1;
  return LayerAtDisplayPosition(list, static_cast<std::int16_t>(position));
}

std::int16_t ClickLayerCell(std::int16_t window, LayerList* list, std::int16_t layer, std::int16_t column,
                            WindowPtr port, const Rect* frame, ControlHandle scrollBar, std::int16_t inPalette) {
  // Changes one layer according to the column and reports the change in bits; 0 means that nothing
  // was changed. The early returns also skip marking the project as modified.
  if (!IsLiveLayer(list, layer)) return 0;
  std::int16_t& flags = list->layers[layer].flags;
  std::int16_t result = 0;
  switch (column) {
    case kLayerColumnMarker:
      if (layer == list->activeLayer) return 0;
      list->activeLayer = layer;
      result = kLayerClickCell | kLayerClickActive;
      // When the active layer is drawn last, another active layer changes the drawing order, even
      // if both were shown already.
      if (list->flags & kLayersDrawActiveLast) result |= kLayerClickDisplay;
      if ((flags & kLayerGhosted) || !(flags & kLayerVisible)) {
        flags = static_cast<std::int16_t>((flags | kLayerVisible) & ~kLayerGhosted);
        result |= kLayerClickDisplay;
      }
      break;
    case kLayerColumnName: {
      // The button is already up, so this was a plain click: the palette edits the name, the
      // dialog merely selects the row.
      if (!StillDown()) {
        if (inPalette) return kLayerClickCell | kLayerClickNewName;  // the caller opens the field on the layer
        return 0;
      }
      Point start{};
      GrafPtr saved = CurrentPort();
      SetPort(port);
      // The drag distance is measured from where the mouse is now, in the port's coordinates.
      GetMouse(&start);
      std::int16_t moved = DragLayerRow(list, port, frame, layer, scrollBar, start);
      SetPort(saved);
      if (moved) {
        result = kLayerClickCell | kLayerClickOrder;
        // A new order alters the drawing only when layers are drawn in the order shown.
        if (list->flags & kLayersDrawInOrderShown) result |= kLayerClickDisplay;
      } else if (inPalette) {
        return kLayerClickCell | kLayerClickNewName;
      } else {
        return 0;
      }
      break;
    }
    case kLayerColumnDisplay: {
      if (layer == list->activeLayer) return 0;
      // Each click takes the next step: shown, ghost, hidden, shown again.
      std::int16_t state = LayerDisplayState(list, layer);
      if (state == 1)
        flags = static_cast<std::int16_t>(flags | kLayerGhosted);
      else if (state == 2)
        flags = static_cast<std::int16_t>(flags & ~(kLayerGhosted | kLayerVisible));
      else
        flags = static_cast<std::int16_t>(flags | kLayerVisible);
      result = kLayerClickCell | kLayerClickDisplay;
      break;
    }
    case kLayerColumnLocked:
      flags = static_cast<std::int16_t>(flags ^ kLayerLocked);
      result = kLayerClickCell;
      break;
    case kLayerColumnSnap:
      flags = static_cast<std::int16_t>(flags ^ kLayerSnapable);
      result = kLayerClickCell;
      break;
    default:
      return 0;
  }
  if (ValidSlot(window)) SetProjectModified(&gWindowRecords[window]);
  return result;
}

std::int16_t ClickLayersList(std::int16_t window, LayerList* list, WindowPtr port, const Rect* frame, Point point,
                             ControlHandle scrollBar, std::int16_t inPalette, std::int16_t* selected) {
  if (!list || !frame) return 0;
  // Tested before the columns, because the bar can lie inside the frame. Scrolling changes no
  // layer, hence 0.
  if (scrollBar) {
    Rect bounds{};
    GetControlBounds(scrollBar, &bounds);
    if (InRect(bounds, point)) {
      ScrollTrack(scrollBar, point, list, port, *frame);
      return 0;
    }
  }
  std::int16_t column = LayerColumnAt(frame, point.h);
  if (!column) return 0;
  bool header = point.v < frame->top + 25;
  bool option = KeyMapShows(kKeyMapOption);
  // In the palette an option click opens the dialog, except on the header cells of the three state
  // columns, where the modifier sets all layers alike. The comparison relies on the column
  // constants rising from left to right.
  if (inPalette && option && (!header || column <= kLayerColumnName)) return kLayerClickDialog;
  if (header) {
    if (column >= kLayerColumnDisplay) {
      std::int16_t result = ClickHeaderCell(list, column, option);
      if (result && ValidSlot(window)) SetProjectModified(&gWindowRecords[window]);
      return result;
    }
    return inPalette && column == kLayerColumnName ? kLayerClickDialog : 0;
  }
  std::int16_t layer = LayerAtPoint(list, frame, point, FirstShown(scrollBar));
  // Below the last row the palette offers a new layer. The cell bit is left out, which is how the
  // caller tells this from renaming an existing one.
  if (layer < 0) return inPalette && column == kLayerColumnName ? kLayerClickNewName : 0;
  // The row is selected before its cell is handled, so it is selected even where the cell refuses
  // the click.
  if (selected) *selected = layer;
  return ClickLayerCell(window, list, layer, column, port, frame, scrollBar, inPalette);
}

void ClickLayersPalette(WindowPtr window, const Rect* portRect, Point point, ControlHandle scrollBar, void*) {
  if (gCurrentWindow < 0 || !portRect) return;
  // While a name is being edited, a click inside the field places the caret and a click elsewhere
  // just stores the name; it does nothing else to the list.
  if (gLayerNameField) {
    if (InRect(gLayerEditRect, point)) {
      GrafPtr saved = CurrentPort();
      SetPort(window);
      TEClick(point, false, gLayerNameField);
      SetPort(saved);
    } else {
      CommitLayerNameEdit();
    }
    return;
  }
  std::int16_t slot = gCurrentWindow;
  LayerList* list = ListOf(slot);
  std::int16_t layer = -1;
  std::int16_t result = ClickLayersList(slot, list, window, portRect, point, scrollBar, 1, &layer);
  if (result & kLayerClickDialog) {
    DoLayersDialog(slot);
    return;
  }
  if (result & kLayerClickNewName) {
    // A rename needs both a layer and the cell bit; -2 asks for a new layer.
    StartLayerNameEdit(slot, layer >= 0 && (result & kLayerClickCell) ? layer : static_cast<std::int16_t>(-2));
    return;
  }
  // Only a change of the active layer asks for the full redraw, which marks the instances too.
  if (result & kLayerClickDisplay) RedrawForDisplayChange(slot, (result & kLayerClickActive) != 0);
  if (result) {
    Rect body = *portRect;
    body.top += kPaletteTitleHeight;
    InvalidateIn(window, body);
  }
}

std::int16_t DragLayerRow(LayerList* list, WindowPtr port, const Rect* frame, std::int16_t layer,
                          ControlHandle scrollBar, Point start) {
  // Returns 1 only when the order has changed. A release before the drag begins and a drop on the
  // layer's own row both give 0, and the caller handles both as a plain click.
  if (!IsLiveLayer(list, layer) || !port || !frame) return 0;
  GrafPtr saved = CurrentPort();
  SetPort(port);
  bool moved = false;
  while (StillDown()) {
    Point m{};
    GetMouse(&m);
    // Less than 2 pixels of vertical movement still counts as a click.
    if (std::abs(m.v - start.v) >= 2) {
      moved = true;
      break;
    }
    AwaitTrackingInput();
  }
  if (!moved) {
    SetPort(saved);
    return 0;
  }
  std::int16_t first = FirstShown(scrollBar);
  const std::int16_t origin = LayerDisplayPosition(list, layer);
  const std::int32_t rows = TrackingListRows(*frame);
  const std::int32_t count = CountLayersInOrder(list);
  const std::int16_t maximum = scrollBar ? GetControlMaximum(scrollBar) : 0;
  // Limits a row to the visible rows and to the last layer: 10 rows but 7 layers, unscrolled, give
  // at most row 6. It reads first by reference, so it follows the scrolling, and zero is applied
  // last in case the upper limit is negative.
  auto clampRow = [&](std::int32_t n) {
    std::int32_t high = std::min<std::int32_t>(rows - 1, count - 1 - first);
    if (n > high) n = high;
    if (n < 0) n = 0;
    return n;
  };
  std::int32_t row = clampRow(origin - first);
  ToggleRowFrame(*frame, row);
  std::int64_t lastScroll = TickCount64();
  while (StillDown()) {
    Point m{};
    GetMouse(&m);
    // Floor rather than integer division: 5 pixels above the first row must give -1 to scroll up,
    // while -5 / 12 in integers would give 0.
    std::int32_t n = ClampToInteger<std::int32_t>(std::floor((m.v - frame->top - kListHeaderHeight) / 12.0));
    bool up = n < 0 && first > 0;
    // Without a bar both first and maximum are 0, so neither direction scrolls and the null bar is
    // not touched below.
    bool down = n >= rows && first < maximum;
    if (up || down) {
      // The frame is removed before the rows move and drawn anew after they are repainted; XOR
      // drawing over changed rows would leave traces.
      ToggleRowFrame(*frame, row);
      first = static_cast<std::int16_t>(first + (up ? -1 : 1));
      SetControlValue(scrollBar, first);
      RedrawRows(list, port, *frame, first);
      SetPort(port);
      row = clampRow(row);
      ToggleRowFrame(*frame, row);
      // Holds the scrolling to one row in 4 ticks, however fast the loop runs.
      AwaitTicksSince(&lastScroll, 4);
      continue;
    }
    n = clampRow(n);
    if (n != row) {
      ToggleRowFrame(*frame, row);
      row = n;
      ToggleRowFrame(*frame, row);
    }
    AwaitTrackingInput();
  }
  // The last toggle takes the frame off the list.
  ToggleRowFrame(*frame, row);
  PenNormal();
  SetPort(saved);
  // Back from a visible row to a display position: row 2 of a list scrolled to 3 is position 5.
  std::int32_t target = first + row;
  if (target == origin || origin < 0) return 0;
  std::int16_t targetLayer = LayerAtDisplayPosition(list, static_cast<std::int16_t>(target));
  if (targetLayer < 0 || targetLayer == layer) return 0;
  // The last argument is the direction: true for a drag from position 2 to 5, false from 5 to 2.
  MoveLayerNextTo(list, layer, targetLayer, target > origin);
  if (port) InvalidateIn(port, RowsArea(*frame));
  return 1;
}

void ScrollLayersList(ControlHandle scrollBar, std::int16_t part) {
  if (!scrollBar || !gScroll.list) return;
  std::int32_t rows = VisibleListRows(gScroll.frame);
  // Keeps a page step at one row or more in a frame too low for a whole row.
  if (rows < 1) rows = 1;
  const std::int32_t value = StepListScrollBar(scrollBar, part, rows);
  // A negative value means there is no new position to draw.
  if (value < 0) return;
  RedrawRows(gScroll.list, gScroll.port, gScroll.frame, static_cast<std::int16_t>(value));
}

// ---------------------------------------------------------------------------------------------
// The palette's name field

void StartLayerNameEdit(std::int16_t window, std::int16_t layer) {
  LayerList* list = ListOf(window);
  WindowPtr palette = ListPaletteWindow(kLayersListPalette);
  if (!list || !palette) {
    SysBeep(2);
    return;
  }
  // There is one field, so an earlier edit is stored first. That can add a layer, which is why the
  // row is worked out afterwards.
  CommitLayerNameEdit();
  Rect frame{};
  GetPortRect(&frame, palette);
  std::int16_t first = FirstShown(ListPaletteScrollBar(kLayersListPalette));
  // A new layer's field goes on the free row after the last layer: with 6 layers and the list
  // scrolled to 2, that is the fifth visible row.
  std::int32_t position = layer >= 0 ? LayerDisplayPosition(list, layer) : CountLayersInOrder(list);
  if (position < 0) return;
  std::int32_t top = frame.top + kListHeaderHeight + kListRowHeight * (position - first);
  Rect view{frame.left + 15, top + 1, LayerRowsRight(frame) - 36, top + 12};
  Rect destination = view;
  // The text wraps at the destination rectangle, not the view; the extra width keeps a long name
  // on one line.
  destination.right += 500;
  GrafPtr saved = CurrentPort();
  SetPort(palette);
  TEHandle field = TENew(&destination, &view);
  if (!field) {
    SetPort(saved);
    SysBeep(2);
    return;
  }
  SetFieldTextStyle(field, gPaletteFont, 0, gPaletteTextSize);
  std::string text = layer >= 0 ? LayerName(list, layer) : DefaultLayerName(list);
  TESetText(text.data(), static_cast<std::int32_t>(text.size()), field);
  gLayerNameField = field;
  gLayerEditLayer = layer >= 0 ? layer : -2;
  gLayerEditWindow = window;
  gLayerEditRect = view;
  Rect outline = view;
  win32::InflateRect(&outline, 2, 2);
  // The field is drawn at once, over the old row, without waiting for an update.
  EraseRect(&outline);
  FrameRect(&outline);
  TEActivate(field);
  // Selects the whole text, so that typing replaces the proposed name.
  TESetSelect(0, 32767, field);
  TEUpdate(&view, field);
  gKeyFocus = kLayersKeyFocus;
  SetPort(saved);
}

void CommitLayerNameEdit() {
  if (!gLayerNameField) return;
  char buffer[kLayerNameSize] = {};
  GetFieldText(gLayerNameField, buffer, kLayerNameSize - 1, nullptr);
  // Text, window and layer are copied out first, because EndLayerNameEdit resets them.
  std::string name = buffer;
  std::int16_t window = gLayerEditWindow;
  std::int16_t layer = gLayerEditLayer;
  // The field is closed before any message appears, so a call that comes back here meanwhile finds
  // nothing to commit.
  EndLayerNameEdit();
  LayerList* list = ListOf(window);
  // An emptied field means no change: no rename and no new layer.
  if (!name.empty() && list) {
    std::int16_t other = FindLayerByName(list, name.c_str());
    // For a new layer the index is -2, so any existing layer of that name is a clash; for a rename
    // the layer itself is allowed.
    if (other >= 0 && other != layer) {
      Message(kMessageAlert, Text(kLayerMessages, 12) + name + Text(kLayerMessages, 17));
    } else if (layer >= 0 && IsLayerUsedBySymbols(window, layer)) {
      char text[512];
      std::snprintf(text, sizeof text, Text(kLayerMessages, 39).c_str(), LayerName(list, layer).c_str());
      Message(kMessageAlert, text);
    } else if (layer >= 0) {
      // The layer must still exist at this point for its record to be written.
      if (IsLiveLayer(list, layer)) {
        SetLayerName(&list->layers[layer], name.c_str());
        SetProjectModified(&gWindowRecords[window]);
      }
    } else {
      std::int16_t added = AddLayer(list, 0, name.c_str(), kNewLayerFlags);
      if (added < 0) {
        SysBeep(2);
      } else {
        SetProjectModified(&gWindowRecords[window]);
        WindowPtr palette = ListPaletteWindow(kLayersListPalette);
        ControlHandle bar = ListPaletteScrollBar(kLayersListPalette);
        if (palette && bar) {
          Rect port{};
          GetPortRect(&port, palette);
          // The range has to grow before the palette scrolls, as the new layer's row may lie
          // beyond the old maximum.
          SetLayersScrollRange(&port, bar);
          ScrollListPaletteToRow(kLayersListPalette, LayerDisplayPosition(list, added), &port, palette, bar);
        }
      }
    }
  }
  RedrawLayersPalette();
}

void DeleteEditedLayer(std::int16_t window) {
  if (!gLayerNameField) return;
  std::int16_t layer = gLayerEditLayer;
  // The layer index belongs to the window the edit was started for; for another window the edit is
  // dropped and no layer deleted.
  bool ours = gLayerEditWindow == window;
  EndLayerNameEdit();
  // An edit for a new layer has no record yet, so closing the field is all there is to do.
  if (ours && layer >= 0 && ListOf(window)) DeleteLayer(window, ListOf(window), layer);
  RedrawLayersPalette();
}

// ---------------------------------------------------------------------------------------------
// The Layers dialog

void DoLayersDialog(std::int16_t window) {
  // A pending palette name is stored first, so it becomes part of the state that Cancel returns
  // to.
  CommitLayerNameEdit();
  if (!ListOf(window)) return;
  gLayersDialogList = ListOf(window);
  // Clears the selection, redraw flag and handles of the previous run.
  gDialog = LayersDialogState{};
  gDialog.window = window;
  RunDialog(kLayersDialog);
  gLayersDialogList = nullptr;
  DropDialogCopy();
  RedrawLayersPalette();
}

void LayersListUserItem(DialogPtr dialog, std::int16_t) {
  if (!gLayersDialogList || dialog != gDialog.dialog) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Rect area = gDialog.frame;
  area.right = LayerRowsRight(area);
  // Erased first, because DrawLayersList paints over what is there and the selection below is an
  // inversion, which needs a fresh background.
  EraseRect(&area);
  std::int16_t first = FirstShown(gDialog.bar);
  DrawLayersList(gLayersDialogList, dialog, &gDialog.frame, first, 1);
  std::int16_t position = gDialog.selected >= 0 ? LayerDisplayPosition(gLayersDialogList, gDialog.selected) : -1;
  std::int32_t row = position - first;
  // The extra row lets a selected row that is cut off at the bottom be highlighted too.
  if (position >= 0 && row >= 0 && row < VisibleListRows(gDialog.frame) + 1) {
    Rect r{gDialog.frame.left + 12, gDialog.frame.top + kListHeaderHeight + kListRowHeight * row + 1,
           LayerRowsRight(gDialog.frame) - 36, 0};
    r.bottom = r.top + kListRowHeight - 1;
    // Inverts the name cell only, after its text is drawn, so the state pictures keep their look.
    win32::InvertRect(gCurrentPortDC, &r);
  }
  FrameRect(&area);
  SetPort(saved);
}

void UpdateLayersDialogControls(DialogPtr dialog) {
  const LayerList* list = gLayersDialogList;
  if (!dialog || !list) return;
  std::int16_t sel = gDialog.selected;
  // Passing -1 for the other argument leaves it as it is, so value and enabled state are set
  // independently.
  auto enable = [&](std::int16_t item, bool on) { SetDialogControl(dialog, item, -1, on ? 0 : 255); };
  auto value = [&](std::int16_t item, bool on) { SetDialogControl(dialog, item, on ? 1 : 0, -1); };
  bool live = IsLiveLayer(list, sel);
  // Gives all of these items the plain rule, enabled for a live selection; the lines below then
  // correct the exceptions. New needs no selection.
  for (std::int16_t item = kItemVisible; item <= kItemActive; ++item) enable(item, live && item != kItemNew);
  enable(kItemNew, true);
  if (live) {
    std::int16_t flags = list->layers[sel].flags;
    bool active = sel == list->activeLayer;
    // The first layer in order cannot go further up, and one without a next layer cannot go
    // further down.
    enable(kItemTop, list->firstInOrder != sel);
    enable(kItemBottom, list->layers[sel].next >= 0);
    enable(kItemVisible, !active);
    enable(kItemGhosted, !active && (flags & kLayerVisible));
    enable(kItemDelete, !active);
    enable(kItemActive, !active);
    value(kItemVisible, flags & kLayerVisible);
    // A hidden layer can keep its ghost flag; the box shows it only while the layer is visible.
    value(kItemGhosted, (flags & kLayerGhosted) && (flags & kLayerVisible));
    value(kItemLocked, flags & kLayerLocked);
    value(kItemSnapable, flags & kLayerSnapable);
  } else {
    for (std::int16_t item : {kItemVisible, kItemGhosted, kItemLocked, kItemSnapable}) value(item, false);
  }
  value(kItemInOrder, list->flags & kLayersDrawInOrderShown);
  value(kItemActiveLast, list->flags & kLayersDrawActiveLast);
  value(kItemPasteOnActive, list->flags & kLayersPasteOnActive);
}

win32::INT_PTR LayersDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      gDialog.dialog = dialog;
      // The copy is made before the user can change anything, as the edits go straight into the
      // live list.
      if (gLayersDialogList && !SaveDialogCopy(gLayersDialogList)) {
        ReportMemoryError(-1, 0);
        gLayersDialogList = nullptr;  // nothing to put back: nothing was changed
        EndLayersDialog(dialog, cancel);
        return win32::TRUE;
      }
      Rect item{};
      GetDialogItemRect(dialog, kItemList, &item);
      gDialog.frame = item;
      // The bar stands to the right of the list item: an item ending at 200 gives a frame ending
      // at 216.
      gDialog.frame.right = item.right + 16;
      Rect bar{item.right, item.top + kListHeaderHeight, item.right + 16, item.bottom};
      // Created with an empty range; AfterDialogChange sets the real maximum.
      gDialog.bar = NewControl(dialog, &bar, nullptr, true, 0, 0, 0, scrollBarProc, 0);
      SetDialogUserItem(dialog, kItemList, LayersListUserItem);
      AfterDialogChange();
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (the memory guard's end, a quit, the
      // modal loop ending under it): the layers come back as Cancel gives them.
      if (gDialog.dialog == dialog) EndLayersDialog(dialog, cancel);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      // Item -2 ends the dialog in the same way as Cancel.
      if (item == ok || item == cancel || item == -2) {
        EndLayersDialog(dialog, item == -2 ? cancel : item);
        return win32::TRUE;
      }
      if (gLayersDialogList) DialogCommand(dialog, item);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

std::int16_t LayersDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == mouseDown && gLayersDialogList && dialog == gDialog.dialog) {
    GrafPtr saved = CurrentPort();
    SetPort(dialog);
    // Converted in a copy, so that the default filter still gets the event with its global point.
    Point where = event->where;
    GlobalToLocal(&where);
    if (!InRect(gDialog.frame, where)) {
      SetPort(saved);
      return DefaultDialogFilter(dialog, event, item);
    }
    // Starts from the present selection, which therefore stays when the click meets no row.
    std::int16_t selected = gDialog.selected;
    std::int16_t result =
        ClickLayersList(gDialog.window, gLayersDialogList, dialog, &gDialog.frame, where, gDialog.bar, 0, &selected);
    gDialog.selected = selected;
    // The flag is only ever raised here, so one change of the display during the run is enough for
    // OK to mark the instances.
    if (result & kLayerClickDisplay) gDialog.fullRedraw = true;
    if (result & kLayerClickActive) gDialog.fullRedraw = true;
    SetPort(dialog);
    AfterDialogChange();
    SetPort(saved);
    // The click is used up: -1 matches none of the dialog's items, and 1 reports the event as
    // handled.
    if (item) *item = -1;
    return 1;
  }
  return DefaultDialogFilter(dialog, event, item);
}
