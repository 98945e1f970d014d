/*
 * Runs two modal dialogs over the current window's surface styles and checks names typed for
 * materials. The managing dialog edits the live list at once: opening it backs up the list and the
 * colour table, Cancel copies both back, and OK keeps what is there. The picking dialog also
 * selects in the live list, but puts the old selection back on either way out and hands the choice
 * over as the dialog result. In both, the procedure takes opening and commands, while the filter
 * draws the grid and turns clicks into a selection. A slot of -1 means no session is running.
 */
#include "materials/stylelistdialogs.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "files/stringlists.h"
#include "materials/shaderlayer.h"
#include "materials/stylecolors.h"
#include "materials/styles.h"
#include "model/namedlists.h"
#include "model/windows.h"
#include "shell/dialogrunner.h"
#include "shell/docwindows.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/colors.h"
#include "ui/dialogkit.h"
#include "ui/stylepalettes.h"
#include "views/objectdraw.h"

namespace {

constexpr std::int16_t kStylesNew = 4;
constexpr std::int16_t kStylesDelete = 5;
constexpr std::int16_t kStylesEdit = 6;
constexpr std::int16_t kStylesPurge = 7;
constexpr std::int16_t kStylesTop = 8;
constexpr std::int16_t kStylesBottom = 9;
constexpr std::int16_t kStylesLoad = 10;
constexpr std::int16_t kStylesSort = 11;
constexpr std::int16_t kStylesGrid = 12;
constexpr std::int16_t kStylesCopy = 13;
constexpr std::int16_t kStyleParametersDialog = 8010;
constexpr std::int16_t kSelectStyleDialog = 8047;
constexpr std::int16_t kSelectGrid = 4;

// Waits here until the next of the two dialogs opens, which shows it in item 3 and clears it, so
// one message serves one dialog.
std::string gStyleDialogMessage;

constexpr std::int16_t kNamedListMessageList = 1060;
constexpr std::int16_t kMaterialMessages = 8041;
constexpr std::int16_t kMaterialCategoryKind = 12;
constexpr std::int16_t kMaterialUnsafeName = 13;
constexpr std::int16_t kStyleKindList = 8040;
constexpr std::int16_t kStyleKindIndex = 22;

// Alert 172 (OK) with the text.
void ShowMaterialAlert(const char* text) {
  SetAlertText(text);
  ShowAlert(172, 1);
  EmptyParamTexts();
}

// The colour table's contents without its palette handle.
struct StyleDialogColours {
  std::int16_t currentColor = 0, colorMode = 0, colorCount = 0, shades = 0;
  RGBColor fixedColors[kFixedColorCount] = {};
  RGBColor colors[kMaxColors] = {};
  double shadeSpan = 0;
};

// The arrays are held by value, so edits to the table while the dialog runs leave this copy alone.
void SaveStyleDialogColours(const WindowColorTable* t, StyleDialogColours* c) {
  c->currentColor = t->currentColor, c->colorMode = t->colorMode, c->colorCount = t->colorCount, c->shades = t->shades;
  std::memcpy(c->fixedColors, t->fixedColors, sizeof c->fixedColors);
  std::memcpy(c->colors, t->colors, sizeof c->colors);
  c->shadeSpan = t->shadeSpan;
}

void RestoreStyleDialogColours(WindowColorTable* t, const StyleDialogColours& c) {
  t->currentColor = c.currentColor, t->colorMode = c.colorMode, t->colorCount = c.colorCount, t->shades = c.shades;
  std::memcpy(t->fixedColors, c.fixedColors, sizeof c.fixedColors);
  std::memcpy(t->colors, c.colors, sizeof c.colors);
  t->shadeSpan = c.shadeSpan;
}

// State of one managing session. The backup list belongs to it until FinishSurfaceStyles disposes
// of it; modified makes OK mark the project as changed, and coloursChanged makes both OK and
// Cancel redraw the project's windows.
struct StylesEdit {
  std::int16_t slot = -1;
  NamedList* backup = nullptr;
  StyleDialogColours colours;
  bool modified = false;
  bool coloursChanged = false;
};
StylesEdit gStylesEdit;

// Indexes with the slot as it stands, so callers must have ruled out -1 first.
WindowRecord& StylesWindow() { return gWindowRecords[gStylesEdit.slot]; }

// 0 makes the control active and 255 dims it, as in Toolbox control highlighting.
void StylesEnable(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, -1, on ? 0 : 255); }

// The item's rectangle less one pixel on each side: 10 to 110 becomes 11 to 109. Drawing and hit
// testing both go through here, so that a click lands on the cell that was drawn.
Rect StyleGridRect(DialogPtr d, std::int16_t item) {
  Rect r{};
  GetDialogItemRect(d, item, &r);
  r.left += 1, r.top += 1, r.right -= 1, r.bottom -= 1;
  return r;
}

// A style slot back to free: unlinked and released.
void DropStyle(NamedList* list, std::int16_t index) {
  // The array is not closed up: the other styles keep their slots, and with them the colour
  // numbers that objects refer to.
  RelinkNamedItem(list, index, -1, kRelinkUnlinkFirst);
  ReleaseSurfaceStyle(NamedItemAt(list, index));
}

// The one way out of the managing dialog, also for an opening that failed, when there may be no
// backup yet. The result is stored under the dialog's level before the dialog is ended, and slot
// -1 makes later commands and clicks fall through.
void FinishSurfaceStyles(DialogPtr d, std::int16_t item, std::int32_t result) {
  if (gStylesEdit.backup) DisposeSurfaceStyleList(&gStylesEdit.backup);
  SetDialogResult(FindDialogLevel(d), result);
  gStylesEdit.slot = -1;
  EndDialogOnItem(d, item);
}

// The list position under a dialog-local point of a grid, -1 none.
std::int16_t StyleGridHit(DialogPtr d, std::int16_t gridItem, Point p, std::int16_t slot) {
  const Rect r = StyleGridRect(d, gridItem);
  // Left and top edges count as inside, right and bottom as outside.
  if (p.h < r.left || p.h >= r.right || p.v < r.top || p.v >= r.bottom) return -1;
  // The result is a position in display order, not a slot; SelectStyleAt turns it into one.
  const std::int16_t count = CountSurfaceStyles(slot);
  const GridPaletteLayout layout =
      ComputeGridPaletteLayout(r.right - r.left, r.bottom - r.top, gStylePaletteMode, 0, count);
  std::int16_t column = 0;
  return StylePaletteHit(r, p, gStylePaletteMode, layout, 0, count, &column);
}

void SelectStyleAt(std::int16_t slot, std::int16_t position) {
  WindowRecord& w = gWindowRecords[slot];
  const std::int16_t index = NamedItemAtPosition(w.surfaceStyles, position);
  if (index < 0) return;
  w.surfaceStyles->currentItem = index;
  // Palette colours are numbered from 1 and slots from 0, so picking the style in slot 4 makes
  // colour 5 current.
  if (w.colorTable) w.colorTable->currentColor = static_cast<std::int16_t>(index + 1);
}

}  // namespace

void InstallRenderDialogHooks(DialogFilterProc filter, PreviewPollHook itemHandler) {
  gPreviewDialogFilter = filter;
  gPreviewPollHook = itemHandler;
  gPreviewInterrupt = 0;
  gPreviewRestart = 0;
}

// Works in a fixed order: forbidden characters, then the extension, then the length. The extension
// therefore counts towards the limit of 31: a category typed with 27 characters just fits, one
// with 28 becomes 32 and is refused. The string is changed in place, and a refusal for length
// leaves the added extension on it; a second try does not add another.
bool CheckMaterialName(std::string* name, bool category) {
  if (!name) return false;
  if (category) {
    bool unsafe = !name->empty() && (*name)[0] == '.';
    for (const char ch : *name) {
      // Without the cast, a byte such as 0xE9 would be negative where char is signed, and would
      // pass for a control character.
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') unsafe = true;
    }
    if (unsafe) {
      char text[512];
      std::snprintf(text, sizeof text, "%s", GetIndCString(kMaterialMessages, kMaterialUnsafeName));
      // The format needs a copy of its own because text is the output of the next call, and
      // snprintf may not read from the buffer it writes.
      std::string format = text;
      std::snprintf(text, sizeof text, format.c_str(), name->c_str());
      ShowMaterialAlert(text);
      return false;
    }
    const std::string extension = ".qmt";
    // The size test comes first so that the subtraction cannot run below zero. Case is ignored:
    // "Stone.QMT" stays as typed, while "Stone" becomes "Stone.qmt".
    const bool has = name->size() >= extension.size() &&
                     strcasecmp(name->c_str() + name->size() - extension.size(), extension.c_str()) == 0;
    if (!has) *name += extension;
  }
  if (name->size() > static_cast<std::size_t>(kNamedItemNameLimit)) {
    // The "31" shown to the user is plain text and has to be changed together with
    // kNamedItemNameLimit.
    ShowNamedListMessage(0, kNamedListMessageList, 1, category ? kMaterialMessages : kStyleKindList,
                         category ? kMaterialCategoryKind : kStyleKindIndex, "31", nullptr);
    return false;
  }
  return true;
}

void SetStyleDialogMessage(const char* text) { gStyleDialogMessage = text ? text : ""; }

// Sets the five buttons that act on the current style, dimming them when there is no live one. It
// has to run again whenever the selection or the list may have changed; opening, handled commands
// and grid clicks all end in it.
void EnableSurfaceStylesDialogItems(DialogPtr d) {
  if (gStylesEdit.slot < 0) return;
  NamedList* list = StylesWindow().surfaceStyles;
  const bool current = list && IsLiveStyle(list, list->currentItem);
  for (std::int16_t item : {kStylesDelete, kStylesTop, kStylesBottom, kStylesEdit, kStylesCopy})
    StylesEnable(d, item, current);
}

win32::INT_PTR SurfaceStylesDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                       win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      const std::int16_t slot = gCurrentWindow;
      if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !gWindowRecords[slot].surfaceStyles) {
        FinishSurfaceStyles(dialog, cancel, 0);
        return win32::TRUE;
      }
      gStylesEdit = StylesEdit{};
      // Set before StylesWindow is called, which indexes with it.
      gStylesEdit.slot = slot;
      WindowRecord& w = StylesWindow();
      // Without a complete backup Cancel could not undo anything, so the dialog closes again
      // instead of opening.
      if (CreateSurfaceStyleList(&gStylesEdit.backup) != 0 || CopyNamedList(w.surfaceStyles, gStylesEdit.backup) != 0) {
        FinishSurfaceStyles(dialog, cancel, 0);
        return win32::TRUE;
      }
      if (w.colorTable) SaveStyleDialogColours(w.colorTable, &gStylesEdit.colours);
      if (!gStyleDialogMessage.empty()) SetDialogText(dialog, 3, gStyleDialogMessage.c_str());
      gStyleDialogMessage.clear();
      EnableSurfaceStylesDialogItems(dialog);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_COMMAND: {
      // Drops commands raised while the dialog is still being set up, and those that arrive after
      // the session has ended.
      if (gDialogOpening || gStylesEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      WindowRecord& w = StylesWindow();
      NamedList* list = w.surfaceStyles;
      switch (item) {
        case ok:
          // The edits are already in the live list, so nothing is copied here.
          if (gStylesEdit.modified) SetProjectModified(&w);
          if (gStylesEdit.coloursChanged) InvalidateProjectWindows(gStylesEdit.slot, 1, 0, 0);
          if (w.colorTable && IsLiveStyle(list, list->currentItem))
            w.colorTable->currentColor = static_cast<std::int16_t>(list->currentItem + 1);
          FinishSurfaceStyles(dialog, ok, 1);
          return win32::TRUE;
        case cancel:
          // List and colours go back before the redraw, so that the windows are drawn with the
          // restored styles.
          CopyNamedList(gStylesEdit.backup, list);
          if (w.colorTable) RestoreStyleDialogColours(w.colorTable, gStylesEdit.colours);
          if (gStylesEdit.coloursChanged) InvalidateProjectWindows(gStylesEdit.slot, 1, 0, 0);
          FinishSurfaceStyles(dialog, cancel, 0);
          return win32::TRUE;
        case kStylesNew: {
          const std::int16_t old = list->currentItem;
          const std::int16_t style = AddSurfaceStyle(w.colorTable, list);
          if (style < 0) break;
          list->currentItem = style;
          if (RunDialog(kStyleParametersDialog) == ok) {
            RelinkNamedItem(list, style, list->lastItem, kRelinkAfter | kRelinkUnlinkFirst);
            gStylesEdit.modified = true;
          } else {
            // Cancelling the parameters gives the new slot back. The selection returns to the
            // style that was current before, or to the first in the list if that one is not live.
            DropStyle(list, style);
            list->currentItem = IsLiveStyle(list, old) ? old : list->firstItem;
          }
          break;
        }
        case kStylesDelete: {
          const std::int16_t style = list->currentItem;
          if (!IsLiveStyle(list, style)) break;
          // Meant for the picking dialog, whose number is passed to DeleteNamedItem.
          SetStyleDialogMessage(GetIndCString(8041, 7));
          if (DeleteNamedItem(gStylesEdit.slot, list, style, 8040, 22, kSelectStyleDialog) == 0) {
            gStylesEdit.modified = gStylesEdit.coloursChanged = true;
          }
          // If the picking dialog did not open, the text would still be waiting and turn up in
          // some later dialog.
          gStyleDialogMessage.clear();
          if (w.colorTable && IsLiveStyle(list, list->currentItem))
            w.colorTable->currentColor = static_cast<std::int16_t>(list->currentItem + 1);
          break;
        }
        case kStylesEdit: {
          const std::int16_t style = list->currentItem;
          if (!IsLiveStyle(list, style)) break;
          auto* s = reinterpret_cast<SurfaceStyle*>(NamedItemAt(list, style));
          // A copy by value, because the parameters dialog works on the live style and the change
          // can be told only by comparing afterwards.
          SurfaceStyle before = *s;
          if (RunDialog(kStyleParametersDialog) == ok) {
            // SurfaceStylesEqual ignores names. A mere rename is caught by the second test and
            // marks the project without asking for a redraw.
            if (!SurfaceStylesEqual(&before, s))
              gStylesEdit.coloursChanged = gStylesEdit.modified = true;
            else if (std::strcmp(before.header.name, s->header.name) != 0)
              gStylesEdit.modified = true;
          }
          break;
        }
        case kStylesPurge:
          // The result is 1 once the user has agreed, even if no style was released. No redraw is
          // asked for, since the styles dropped are those whose colour is not in use.
          if (PurgeSurfaceStyles(gStylesEdit.slot, list, 1) == 1) gStylesEdit.modified = true;
          break;
        case kStylesTop:
          // Moves the style through its links alone; its slot stays, so objects keep the style
          // they had.
          RelinkNamedItem(list, list->currentItem, list->firstItem, kRelinkBefore | kRelinkUnlinkFirst);
          gStylesEdit.modified = true;
          break;
        case kStylesBottom:
          RelinkNamedItem(list, list->currentItem, list->lastItem, kRelinkAfter | kRelinkUnlinkFirst);
          gStylesEdit.modified = true;
          break;
        case kStylesSort:
          SortNamedList(list);
          gStylesEdit.modified = true;
          break;
        case kStylesCopy: {
          const std::int16_t source = list->currentItem;
          if (!IsLiveStyle(list, source)) break;
          const std::int16_t copy = AddSurfaceStyle(w.colorTable, list);
          if (copy < 0) break;
          // Both pointers are taken after AddSurfaceStyle, which may grow the list's storage and
          // so move the styles.
          auto* from = reinterpret_cast<SurfaceStyle*>(NamedItemAt(list, source));
          auto* to = reinterpret_cast<SurfaceStyle*>(NamedItemAt(list, copy));
          // With 0 the copy keeps the unique name that AddSurfaceStyle gave it.
          CopySurfaceStyle(from, to, 0);
          // The palette entry was claimed while the style still had its default layers, so it is
          // computed again from the copied ones.
          if (w.colorTable) SetPaletteColorFromStyle(w.colorTable, copy, to);
          RelinkNamedItem(list, copy, list->lastItem, kRelinkAfter | kRelinkUnlinkFirst);
          gStylesEdit.modified = true;
          break;
        }
        default:
          return win32::TRUE;
      }
      // Reached by each handled command that stays in the dialog, also after a failed or declined
      // one, so buttons and grid show the list as it now is.
      EnableSurfaceStylesDialogItems(dialog);
      InvalidateDialogItem(dialog, kStylesGrid);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Returns 0 to leave an event to the normal handling and 1 when a grid click was used up. A click
// outside the cells gives 0, which lets the buttons receive theirs.
std::int16_t SurfaceStylesDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what == updateEvt)
    return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
      DrawDialogTitleRule(d);
      if (gStylesEdit.slot < 0) return;
      const Rect r = StyleGridRect(d, kStylesGrid);
      DrawSurfaceStylePalette(d, &r, 0, nullptr);
    });
  if (event->what != mouseDown || gStylesEdit.slot < 0) return 0;
  const Point p = DialogEventPoint(dialog, event);
  const std::int16_t position = StyleGridHit(dialog, kStylesGrid, p, gStylesEdit.slot);
  if (position < 0) return 0;
  SelectStyleAt(gStylesEdit.slot, position);
  EnableSurfaceStylesDialogItems(dialog);
  InvalidateDialogItem(dialog, kStylesGrid);
  // No item number is reported, as the click has already been dealt with here.
  if (item) *item = -1;
  return 1;
}

// ---- Select Surface Style ----

namespace {

// What the picking dialog puts back when it closes: the palette display mode, the list's current
// style and the current colour.
struct SelectEdit {
  std::int16_t slot = -1;
  std::uint8_t mode = 0;
  std::int16_t current = -1;
  std::int16_t colour = 0;
};
SelectEdit gSelectEdit;

// Puts the saved selection back after OK as well as after Cancel. When opening failed the slot is
// -1 and there is nothing to put back.
void FinishSelectStyle(DialogPtr d, std::int16_t item, std::int32_t result) {
  if (gSelectEdit.slot >= 0) {
    WindowRecord& w = gWindowRecords[gSelectEdit.slot];
    gStylePaletteMode = gSelectEdit.mode;
    if (w.surfaceStyles) w.surfaceStyles->currentItem = gSelectEdit.current;
    if (w.colorTable) w.colorTable->currentColor = gSelectEdit.colour;
  }
  SetDialogResult(FindDialogLevel(d), result);
  gSelectEdit.slot = -1;
  EndDialogOnItem(d, item);
}

}  // namespace

win32::INT_PTR SelectSurfaceStyleDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                            win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      const std::int16_t slot = gCurrentWindow;
      if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !gWindowRecords[slot].surfaceStyles) {
        FinishSelectStyle(dialog, cancel, -1);
        return win32::TRUE;
      }
      WindowRecord& w = gWindowRecords[slot];
      gSelectEdit = SelectEdit{};
      gSelectEdit.slot = slot;
      gSelectEdit.mode = gStylePaletteMode;
      gSelectEdit.current = w.surfaceStyles->currentItem;
      gSelectEdit.colour = w.colorTable ? w.colorTable->currentColor : 0;
      if (!gStyleDialogMessage.empty()) SetDialogText(dialog, 3, gStyleDialogMessage.c_str());
      gStyleDialogMessage.clear();
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_COMMAND: {
      if (gDialogOpening || gSelectEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == ok) {
        const NamedList* list = gWindowRecords[gSelectEdit.slot].surfaceStyles;
        // The chosen style is read here, as an argument, before FinishSelectStyle overwrites
        // currentItem with the old one. Without any click it is the style that was current on
        // opening.
        FinishSelectStyle(dialog, ok, list->currentItem);
      } else if (item == cancel) {
        FinishSelectStyle(dialog, cancel, -1);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

std::int16_t SelectSurfaceStyleFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what == updateEvt)
    return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
      DrawDialogTitleRule(d);
      if (gSelectEdit.slot < 0) return;
      const Rect r = StyleGridRect(d, kSelectGrid);
      DrawSurfaceStylePalette(d, &r, 0, nullptr);
    });
  if (event->what != mouseDown || gSelectEdit.slot < 0) return 0;
  const Point p = DialogEventPoint(dialog, event);
  const std::int16_t position = StyleGridHit(dialog, kSelectGrid, p, gSelectEdit.slot);
  if (position < 0) return 0;
  // Moves the live selection for the time being; OK reads it from there.
  SelectStyleAt(gSelectEdit.slot, position);
  InvalidateDialogItem(dialog, kSelectGrid);
  if (item) *item = -1;
  return 1;
}
