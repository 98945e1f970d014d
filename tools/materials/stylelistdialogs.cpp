/*
 * Holds four modal dialogs for surface styles: the editable list, a picker, the predefined
 * materials and a progress panel for textures. Each keeps its state in a file-level variable,
 * filled at WM_INITDIALOG and cleared before the dialog is ended, which is how late messages are
 * recognised. The list and the picker share the grid helpers; both work through the list's current
 * item, the list keeping a backup for Cancel and the picker returning the index as its result. The
 * materials dialog edits category files and lends its preview box to the style parameters dialog's
 * render.
 */
#include "tools/materials/stylelistdialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <strings.h>
#include <string>

#include "base/appsettings.h"
#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "files/openproject.h"
#include "tools/materials/mappingplacement.h"
#include "tools/materials/shaderdialogs.h"
#include "materials/stylecolors.h"
#include "tools/materials/stylepreviews.h"
#include "materials/styles.h"
#include "tools/materials/texturemapdialog.h"
#include "materials/textures.h"
#include "model/colors.h"
#include "model/namedlists.h"
#include "model/shaderlayer.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "render/defaultscene.h"
#include "render/displaydriver.h"
#include "render/stylestates.h"
#include "render/swatches.h"
#include "toolbox/dialogending.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/materials/materialfiles.h"
#include "tools/options/namedialogs.h"
#include "ui/dialogkit.h"
#include "ui/popups.h"
#include "ui/stylepalettes.h"
#include "views/drawhelpers.h"
#include "views/objectdraw.h"

namespace {

constexpr std::int16_t kStylesNew = 4;
constexpr std::int16_t kStylesDelete = 5;
constexpr std::int16_t kStylesEdit = 6;
constexpr std::int16_t kStylesPurge = 7;
constexpr std::int16_t kStylesTop = 8;
constexpr std::int16_t kStylesBottom = 9;
constexpr std::int16_t kStylesLoad = 10;
constexpr std::int16_t kStylesImportBits = 16;  // the surface styles of another project
constexpr std::int16_t kStylesSort = 11;
constexpr std::int16_t kStylesGrid = 12;
constexpr std::int16_t kStylesCopy = 13;
constexpr std::int16_t kStyleParametersDialog = 8010;
constexpr std::int16_t kSelectStyleDialog = 8047;
constexpr std::int16_t kSelectGrid = 4;
constexpr std::int16_t kStyleMessageGrowth = 16;  // pixels a caller's message adds
// The two modes go to the same click handler, so the picker can use the list's grid without
// letting the user change styles.
constexpr std::int16_t kGridDialogMode = 1;        // the grid click handler's Surface Styles mode
constexpr std::int16_t kGridPickerMode = 2;        // its Select Surface Style mode: no adding or editing

// A caller's text for the next list or picker dialog, which clears it on opening so that it shows
// only once.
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
  // The texts are global to the alerts, so they are emptied once this one has been answered.
  EmptyParamTexts();
}

// The colour table's contents without its palette handle.
struct StyleDialogColours {
  std::int16_t currentColor = 0, colorMode = 0, colorCount = 0, shades = 0;
  RGBColor fixedColors[kFixedColorCount] = {};
  RGBColor colors[kMaxColors] = {};
  double shadeSpan = 0;
};

// Saves what RestoreStyleDialogColours puts back; a field added to one must be added to the other.
// The palette handle is left out, so it stays with the table throughout.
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

// State of the open list dialog. A slot of -1 means closed, and opened tells whether Cancel has
// something to restore.
struct StylesEdit {
  std::int16_t slot = -1;
  NamedList* backup = nullptr;
  StyleDialogColours colours;
  // The project needs saving; coloursChanged says in addition that its windows show outdated
  // colours. A rename or a new order sets only the first.
  bool modified = false;
  bool coloursChanged = false;
  bool opened = false;  // the backup and the colours are taken: Cancel can give them back
  ControlHandle bar = nullptr;
};
StylesEdit gStylesEdit;

// Valid only while the slot is not negative; callers test that first.
WindowRecord& StylesWindow() { return gWindowRecords[gStylesEdit.slot]; }

void StylesEnable(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, -1, on ? 0 : 255); }

// The style grid: the user item inset by 1 pixel, its top raised by 12 for the header.
Rect StyleGridRect(DialogPtr d, std::int16_t item) {
  Rect r{};
  GetDialogItemRect(d, item, &r);
  // An item with left 10, top 40, right 200 and bottom 300 gives 11, 29, 199 and 299.
  r.left += 1, r.top += 1 - 12, r.right -= 1, r.bottom -= 1;
  return r;
}

// The grid's scroll bar, laid out with the grid in the shared view mode and scrolled
// to the current style.
ControlHandle OpenStyleGrid(DialogPtr d, std::int16_t item, std::int16_t slot) {
  const Rect r = StyleGridRect(d, item);
  // The bar takes the right 15 pixels, starts below the header and stops 15 above the bottom. For
  // a grid of 11, 29, 199, 299 that is left 184, top 40, right 199, bottom 284.
  const Rect bounds{static_cast<std::int16_t>(r.right - 15), static_cast<std::int16_t>(r.top + 11), r.right,
                    static_cast<std::int16_t>(r.bottom - 15)};
  ControlHandle bar = NewControl(d, &bounds, nullptr, true, 0, 0, 0, scrollBarProc, 0);
  SetGridListMode(d, bar, -1, &r, gStylePaletteMode, 0, &gStyleDialogListSizes, CountSurfaceStyles);
  ScrollToCurrentStyle(slot, &r, d, bar);
  return bar;
}

// The grid after its list changed: laid out again and redrawn.
void RelayStyleGrid(DialogPtr d, std::int16_t item, ControlHandle bar) {
  const Rect r = StyleGridRect(d, item);
  LayoutGridPalette(&r, bar, -1, gStylePaletteMode, 0, CountSurfaceStyles);
  GrafPtr saved = CurrentPort();
  SetPort(d);
  InvalRect(&r);
  SetPort(saved);
}

// Clears the caller's handle, so closing twice does no harm and later drawing cannot use a
// disposed bar.
void CloseStyleGrid(ControlHandle* bar) {
  if (*bar) DisposeControl(*bar);
  *bar = nullptr;
}

void DrawStyleGrid(DialogPtr d, std::int16_t item, ControlHandle bar) {
  const Rect r = StyleGridRect(d, item);
  DrawSurfaceStylePalette(d, &r, 1, bar);
}

// A click in the grid or its scroll bar (the click area: below the header, grown by 1).
bool InStyleGrid(DialogPtr d, std::int16_t item, Point p) {
  const Rect r = StyleGridRect(d, item);
  return p.h >= r.left - 1 && p.h <= r.right && p.v >= r.top + 11 && p.v <= r.bottom;
}

// A style slot back to free: unlinked and released.
void DropStyle(NamedList* list, std::int16_t index) {
  // Unlinking comes first, while the item's links still lead to its neighbours.
  RelinkNamedItem(list, index, -1, kRelinkUnlinkFirst);
  ReleaseSurfaceStyle(NamedItemAt(list, index));
}

// The grid and the backup given back: the dialog holds nothing more.
void ReleaseSurfaceStyles() {
  CloseStyleGrid(&gStylesEdit.bar);
  if (gStylesEdit.backup) DisposeSurfaceStyleList(&gStylesEdit.backup);
  gStylesEdit.slot = -1;
  gStylesEdit.opened = false;
}

void FinishSurfaceStyles(DialogPtr d, std::int16_t item, std::int32_t result) {
  ReleaseSurfaceStyles();
  SetDialogResult(FindDialogLevel(d), result);
  EndDialogOnItem(d, item);
}

// Cancel: the backup itself becomes the window's list, and the edited one goes with the
// backup at the end: taking it back needs no memory, so it cannot fail half-way.
void TakeBackSurfaceStyles() {
  // Without a complete backup the swap would put a half-copied list in the window's place.
  if (!gStylesEdit.opened) return;
  WindowRecord& w = StylesWindow();
  // Swaps the contents and not the pointers, so whoever holds the window's list pointer keeps a
  // valid one. The edited styles land in backup, which ReleaseSurfaceStyles disposes of.
  if (gStylesEdit.backup && w.surfaceStyles) std::swap(*gStylesEdit.backup, *w.surfaceStyles);
  if (w.colorTable) RestoreStyleDialogColours(w.colorTable, gStylesEdit.colours);
  // The saved colours are back in the table at this point; the shades are derived from them and
  // must be built again before the windows redraw.
  if (gStylesEdit.coloursChanged) {
    if (w.colorTable) {
      LoadBaseColors(w.colorTable);
      BuildColorShades(w.colorTable);
    }
    InvalidateProjectWindows(gStylesEdit.slot, 1, 0, -1);
  }
}

}  // namespace

// The one place that says whom a render asks while it runs; two nulls detach it. Dialogs that
// replace each other's hooks do not restore them, so the outer dialog calls this again after a
// nested one.
void InstallRenderDialogHooks(DialogFilterProc filter, PreviewPollHook itemHandler) {
  SetPreviewDialogFilter(filter);
  SetPreviewPollHook(itemHandler);
  // The mapping dialogs follow the cursor over their pane; the style dialog's OK lets a
  // late pass finish.
  SetPreviewCursorHook(itemHandler == TextureMapDialogItem ? TrackMapPreviewCursor : nullptr);
  gPreviewOkFinishesPass = itemHandler == StyleDialogItem;
  // Requests left by the former dialog are dropped, or they would stop or restart the first render
  // under the new hooks.
  gPreviewInterrupt = 0;
  gPreviewRestart = 0;
}

// Accepts a name for a material or, with category set, for the file of a category. A category name
// may come back changed, with its extension added, so callers must use the string afterwards and
// not their own copy.
bool CheckMaterialName(std::string* name, bool category) {
  if (!name) return false;
  if (category) {
    // A category becomes a file name: a leading dot, path separators, the colon and control
    // characters are refused.
    bool unsafe = !name->empty() && (*name)[0] == '.';
    for (const char ch : *name) {
      // Without the cast, bytes above 0x7F could be negative and would be taken for control
      // characters, refusing accented names.
      const auto c = static_cast<unsigned char>(ch);
      if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') unsafe = true;
    }
    if (unsafe) {
      char text[512];
      std::snprintf(text, sizeof text, "%s", GetIndCString(kMaterialMessages, kMaterialUnsafeName));
      // The format is moved out of text because the next call writes into that same buffer.
      std::string format = text;
      std::snprintf(text, sizeof text, format.c_str(), name->c_str());
      ShowMaterialAlert(text);
      return false;
    }
    const std::string extension = ".qmt";
    // The extension is compared without regard to case: "Wood" becomes "Wood.qmt", while
    // "Wood.QMT" stays as typed.
    const bool has = name->size() >= extension.size() &&
                     strcasecmp(name->c_str() + name->size() - extension.size(), extension.c_str()) == 0;
    if (!has) *name += extension;
  }
  // Measured after the extension was added, so its four characters count. With the 31 that the
  // message states, 27 remain for a category typed without it.
  if (name->size() > static_cast<std::size_t>(kNamedItemNameLimit)) {
    ShowNamedListMessage(0, kNamedListMessageList, 1, category ? kMaterialMessages : kStyleKindList,
                         category ? kMaterialCategoryKind : kStyleKindIndex, "31", nullptr);
    return false;
  }
  return true;
}

// Set it just before running the dialog it is meant for. Null clears it, which matters when that
// dialog might not have opened.
void SetStyleDialogMessage(const char* text) { gStyleDialogMessage = text ? text : ""; }

void EnableSurfaceStylesDialogItems(DialogPtr d) {
  if (gStylesEdit.slot < 0) return;
  NamedList* list = StylesWindow().surfaceStyles;
  // All five items act on the current style, so they are available together or not at all.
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
      // Reset before anything can fail, so no bar, backup or flag of an earlier run is taken for
      // this one's.
      gStylesEdit = StylesEdit{};
      gStylesEdit.slot = slot;
      WindowRecord& w = StylesWindow();
      // Without a backup Cancel could not keep its promise, so the dialog does not open. The
      // half-made copy is disposed of by FinishSurfaceStyles.
      if (CreateSurfaceStyleList(&gStylesEdit.backup) != 0 || CopyNamedList(w.surfaceStyles, gStylesEdit.backup) != 0) {
        FinishSurfaceStyles(dialog, cancel, 0);
        return win32::TRUE;
      }
      if (w.colorTable) SaveStyleDialogColours(w.colorTable, &gStylesEdit.colours);
      gStylesEdit.opened = true;
      if (!gStyleDialogMessage.empty()) {
        // The message takes a second line: the dialog grows and the items move down.
        Rect frame{};
        GetPortRect(&frame, dialog);
        SizeWindow(dialog, static_cast<std::int16_t>(frame.right - frame.left),
                   static_cast<std::int16_t>(frame.bottom - frame.top + kStyleMessageGrowth), 1);
        for (std::int16_t item = 1; item <= kStylesCopy; ++item) {
          // Item 3 holds the message itself and stays at the top, in the space the others make by
          // moving down 16 pixels.
          if (item == 3) continue;
          std::int16_t kind = 0;
          ItemHandle handle{};
          Rect r{};
          GetDItem(dialog, item, &kind, &handle, &r);
          OffsetRect(&r, 0, kStyleMessageGrowth);
          SetDItem(dialog, item, kind, nullptr, &r);
        }
        SetDialogText(dialog, 3, gStyleDialogMessage.c_str());
      }
      gStyleDialogMessage.clear();
      gStylesEdit.bar = OpenStyleGrid(dialog, kStylesGrid, slot);
      EnableSurfaceStylesDialogItems(dialog);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (the memory guard's end, a quit, the
      // modal loop ending under it): ended as Cancel ends it, nothing held.
      if (gStylesEdit.slot >= 0) {
        TakeBackSurfaceStyles();
        ReleaseSurfaceStyles();
      }
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gDialogOpening || gStylesEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      WindowRecord& w = StylesWindow();
      NamedList* list = w.surfaceStyles;
      switch (item) {
        case ok:
          if (gStylesEdit.modified) SetProjectModified(&w);
          if (gStylesEdit.coloursChanged) InvalidateProjectWindows(gStylesEdit.slot, 1, 0, -1);
          // The colour table counts from 1 and the list from 0: style 4 becomes colour 5.
          if (w.colorTable && IsLiveStyle(list, list->currentItem))
            w.colorTable->currentColor = static_cast<std::int16_t>(list->currentItem + 1);
          FinishSurfaceStyles(dialog, ok, 1);
          return win32::TRUE;
        case cancel:
          TakeBackSurfaceStyles();
          FinishSurfaceStyles(dialog, cancel, 0);
          return win32::TRUE;
        // The style is added and made current before its dialog opens, because that dialog edits
        // the list's current item. The result decides whether it stays: OK moves it to the end of
        // the order, anything else drops it again.
        case kStylesNew: {
          const std::int16_t old = list->currentItem;
          const std::int16_t style = AddSurfaceStyle(w.colorTable, list);
          if (style < 0) break;
          list->currentItem = style;
          if (RunDialog(kStyleParametersDialog) == ok) {
            RelinkNamedItem(list, style, list->lastItem, kRelinkAfter | kRelinkUnlinkFirst);
            gStylesEdit.modified = true;
          } else {
            DropStyle(list, style);
            // The former choice is tested again, and the first style serves when there is none.
            list->currentItem = IsLiveStyle(list, old) ? old : list->firstItem;
          }
          break;
        }
        case kStylesDelete: {
          const std::int16_t style = list->currentItem;
          if (!IsLiveStyle(list, style)) break;
          // Prepared for the picker that DeleteNamedItem is given to ask for a replacement.
          SetStyleDialogMessage(GetIndCString(8041, 7));
          if (DeleteNamedItem(gStylesEdit.slot, list, style, 8040, 22, kSelectStyleDialog) == 0) {
            gStylesEdit.modified = gStylesEdit.coloursChanged = true;
          }
          // Emptied in case the picker did not open, or the text would appear in the next dialog
          // instead.
          gStyleDialogMessage.clear();
          if (w.colorTable && IsLiveStyle(list, list->currentItem))
            w.colorTable->currentColor = static_cast<std::int16_t>(list->currentItem + 1);
          break;
        }
        case kStylesEdit: {
          const std::int16_t style = list->currentItem;
          if (!IsLiveStyle(list, style)) break;
          auto* s = reinterpret_cast<SurfaceStyle*>(NamedItemAt(list, style));
          // A copy by value, since the parameters dialog changes the item itself and s would show
          // only the result.
          SurfaceStyle before = *s;
          if (RunDialog(kStyleParametersDialog) == ok) {
            // The parameters dialog leaves the project's flags and windows alone while this dialog
            // lies beneath it; the change is noted here and acted on at OK. A changed name alone
            // does not touch the colours.
            if (!SurfaceStylesEqual(&before, s))
              gStylesEdit.coloursChanged = gStylesEdit.modified = true;
            else if (std::strcmp(before.header.name, s->header.name) != 0)
              gStylesEdit.modified = true;
          }
          break;
        }
        case kStylesPurge:
          if (PurgeSurfaceStyles(gStylesEdit.slot, list, 1) == 1) gStylesEdit.modified = true;
          break;
        case kStylesLoad:
          // Another project's styles; Cancel still gives the old list and colours back.
          if (ImportProjectSettings(gStylesEdit.slot, kStylesImportBits))
            gStylesEdit.modified = gStylesEdit.coloursChanged = true;
          break;
        // Changes only the links, so the style keeps its index and the objects that refer to it
        // are unaffected.
        case kStylesTop:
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
          // Both pointers are taken after the add, so neither can date from before a change to the
          // list's storage.
          auto* from = reinterpret_cast<SurfaceStyle*>(NamedItemAt(list, source));
          auto* to = reinterpret_cast<SurfaceStyle*>(NamedItemAt(list, copy));
          CopySurfaceStyle(from, to, 0);
          // The new style's colour was set for its defaults when it was added, so it is brought
          // into line with what was copied.
          if (w.colorTable) SetPaletteColorFromStyle(w.colorTable, copy, to);
          RelinkNamedItem(list, copy, list->lastItem, kRelinkAfter | kRelinkUnlinkFirst);
          gStylesEdit.modified = true;
          break;
        }
        default:
          // An unknown item changes nothing, so the relayout below is skipped.
          return win32::TRUE;
      }
      // Reached after each command that leaves the dialog open, cancelled ones too: the current
      // style may have gone, and the grid must match the list.
      EnableSurfaceStylesDialogItems(dialog);
      RelayStyleGrid(dialog, kStylesGrid, gStylesEdit.bar);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Handles keys, drawing and clicks in the grid; the buttons arrive as commands in the dialog
// procedure. The answer 1 means the event was used, 0 that the usual handling goes on.
std::int16_t SurfaceStylesDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what == updateEvt)
    return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
      DrawDialogTitleRule(d);
      if (gStylesEdit.slot < 0) return;
      DrawStyleGrid(d, kStylesGrid, gStylesEdit.bar);
    });
  if (event->what == mouseUp) RecordMouseUp(event);
  if (event->what != mouseDown || gStylesEdit.slot < 0) return 0;
  RecordMouseDown(event);
  const Point p = DialogEventPoint(dialog, event);
  if (!InStyleGrid(dialog, kStylesGrid, p)) return 0;
  // Selecting, scrolling, switching the view, adding after the last style and editing
  // by a double click are the grid's; what changed the list marks the dialog's flags.
  NamedList* list = StylesWindow().surfaceStyles;
  // The grid's handler does not say whether it changed a style, so the count, the current index
  // and a copy of the current style are taken before the click and compared after it.
  const std::int16_t count = CountNamedItems(list), current = list->currentItem;
  SurfaceStyle before{};
  if (IsLiveStyle(list, current)) before = *StyleAt(list, current);
  const Rect r = StyleGridRect(dialog, kStylesGrid);
  SurfaceStylePaletteClick(dialog, &r, p, event, gStylesEdit.bar, nullptr, kGridDialogMode);
  // A different count means a style was added. With the same count and the same current style, a
  // double click may have edited it in place. A changed current style is taken as a mere
  // selection.
  if (CountNamedItems(list) != count) {
    gStylesEdit.modified = gStylesEdit.coloursChanged = true;
  } else if (list->currentItem == current && IsLiveStyle(list, current)) {
    const SurfaceStyle* after = StyleAt(list, current);
    if (!SurfaceStylesEqual(&before, after))
      gStylesEdit.modified = gStylesEdit.coloursChanged = true;
    else if (std::strcmp(before.header.name, after->header.name) != 0)
      gStylesEdit.modified = true;
  }
  EnableSurfaceStylesDialogItems(dialog);
  RelayStyleGrid(dialog, kStylesGrid, gStylesEdit.bar);
  if (item) *item = -1;
  return 1;
}

// ---- Select Surface Style ----

namespace {

// What the picker disturbs while it runs and has to give back: the view mode, the current style
// and the current colour.
struct SelectEdit {
  std::int16_t slot = -1;
  ControlHandle bar = nullptr;
  std::uint8_t mode = 0;
  std::int16_t current = -1;
  std::int16_t colour = 0;
};
SelectEdit gSelectEdit;

// Puts back everything the browsing changed; the choice leaves only as the result. The slot is -1
// when the dialog could not start, and then there is nothing to restore.
void FinishSelectStyle(DialogPtr d, std::int16_t item, std::int32_t result) {
  CloseStyleGrid(&gSelectEdit.bar);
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
      // Saved because the view mode is shared with the style palettes and the user can switch it
      // inside this grid.
      gSelectEdit.mode = gStylePaletteMode;
      gSelectEdit.current = w.surfaceStyles->currentItem;
      gSelectEdit.colour = w.colorTable ? w.colorTable->currentColor : 0;
      if (!gStyleDialogMessage.empty()) SetDialogText(dialog, 3, gStyleDialogMessage.c_str());
      gStyleDialogMessage.clear();
      gSelectEdit.bar = OpenStyleGrid(dialog, kSelectGrid, slot);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_COMMAND: {
      if (gDialogOpening || gSelectEdit.slot < 0) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == ok) {
        const NamedList* list = gWindowRecords[gSelectEdit.slot].surfaceStyles;
        // The choice is passed by value, so it is read before FinishSelectStyle puts the former
        // current style back.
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
      DrawStyleGrid(d, kSelectGrid, gSelectEdit.bar);
    });
  if (event->what == mouseUp) RecordMouseUp(event);
  if (event->what != mouseDown || gSelectEdit.slot < 0) return 0;
  RecordMouseDown(event);
  const Point p = DialogEventPoint(dialog, event);
  if (!InStyleGrid(dialog, kSelectGrid, p)) return 0;
  const NamedList* list = gWindowRecords[gSelectEdit.slot].surfaceStyles;
  // Read before the click, to tell a second click on the chosen style from one that has just moved
  // the choice.
  const std::int16_t current = list->currentItem;
  const Rect r = StyleGridRect(dialog, kSelectGrid);
  const std::int16_t position =
      SurfaceStylePaletteClick(dialog, &r, p, event, gSelectEdit.bar, nullptr, kGridPickerMode);
  RelayStyleGrid(dialog, kSelectGrid, gSelectEdit.bar);
  // A double click on the chosen style picks it.
  if (position >= 0 && list->currentItem == current && gClickCount == 2) {
    // Reporting the OK item makes the double click take the same road as the button.
    if (item) *item = ok;
    return 1;
  }
  if (item) *item = -1;
  return 1;
}

// ---- Predefined Material ----

namespace {

constexpr std::int16_t kMaterialApply = 1;
constexpr std::int16_t kMaterialCategoryItem = 8;
constexpr std::int16_t kMaterialNewCategory = 9;
constexpr std::int16_t kMaterialStrip = 10;
constexpr std::int16_t kMaterialRename = 12;
constexpr std::int16_t kMaterialSaveAs = 14;
constexpr std::int16_t kMaterialName = 17;
constexpr std::int16_t kMaterialSort = 18;
constexpr std::int16_t kMaterialDelete = 11;
constexpr std::int16_t kMaterialPrompts = 8043;
// The 64 pixels of a picture and a gap of 5.
constexpr std::int16_t kMaterialStep = 69;  // pixels a swatch
constexpr std::int16_t kMaterialVisible = 6;
constexpr std::int16_t kMaterialPreviewItem = 13;
constexpr std::int16_t kMaterialCategoryTitle = 23;
constexpr std::int16_t kMaterialCategoryMenu = 807;
constexpr std::int16_t kMaterialCategorySlot = 0;
constexpr std::int32_t kMaterialScrollBarRef = 8000;
// Room for six swatches: 4 pixels before the first, five steps of 69, a last picture of 64 and 4
// after it make 417. In height, 5 above, 64 of picture and 17 for the name bar and margin make 86.
constexpr std::int16_t kMaterialStripWidth = 417, kMaterialStripHeight = 86;
constexpr std::int16_t kMaterialPreviewSide = 96;
constexpr std::int16_t kMaterialNameWidth = 45;  // pixels of a swatch's name

// State of the open materials dialog. Selection and scroll are positions in the order shown, not
// slots in the list; NamedItemAtPosition turns one into the other.
struct MaterialEdit {
  bool open = false;
  std::int16_t category = -1;
  std::int16_t selection = -1;  // position in the category's user order
  // Position of the leftmost swatch, kept between 0 and the count less six.
  std::int16_t scroll = 0;
  DialogPtr dialog = nullptr;
  ControlHandle bar = nullptr;
  Rect preview{};  // the edited style's 96 x 96 box
  std::int16_t deferredItem = -1;  // clicked while the preview rendered
  bool stripWaits = false;         // swatches left to make once the preview is rendered
  // Which cells the strip's next drawing draws: 6 all on an erased inside, k in 1..5 the
  // first k, -k the last k (those a scroll uncovered), 0 none, above 6 all.
  std::int16_t stripMode = kMaterialVisible;
};
MaterialEdit gMaterialEdit;

// Null when the folder holds no category or none is chosen, so callers have to test it.
MaterialCategory* CurrentMaterialCategory() {
  const std::int16_t c = gMaterialEdit.category;
  return c >= 0 && c <= gMaterialCategoryLast ? &gMaterialCategories[c] : nullptr;
}

SurfaceStyle* SelectedMaterial() {
  MaterialCategory* c = CurrentMaterialCategory();
  if (!c || gMaterialEdit.selection < 0) return nullptr;
  const std::int16_t index = NamedItemAtPosition(&c->materials, gMaterialEdit.selection);
  return index < 0 ? nullptr : reinterpret_cast<SurfaceStyle*>(NamedItemAt(&c->materials, index));
}

// The position of the category's current material, -1 none.
std::int16_t CurrentMaterialPosition(MaterialCategory* c) {
  if (!c) return -1;
  NamedList* l = &c->materials;
  for (std::int16_t p = 0; p < CountNamedItems(l); ++p)
    if (NamedItemAtPosition(l, p) == l->currentItem) return p;
  return CountNamedItems(l) > 0 ? 0 : -1;
}

// A changed category is written before it is left.
void WriteChangedMaterialCategory(MaterialCategory* c) {
  if (!c || !(c->flags & 1)) return;
  // Bit 0 marks unsaved changes. It is cleared only after a successful write, so a failed one is
  // tried again at the next occasion.
  if (WriteMaterialFile(c) == 0) c->flags &= ~1u;
}

// The scroll bar follows the strip: its maximum the count - 6 (at least 0), its
// value the first shown material.
void SyncMaterialScrollBar() {
  MaterialCategory* c = CurrentMaterialCategory();
  // With 10 materials the limit is 4, and a scroll of 6 is brought back to 4. With six or fewer it
  // is 0 and the bar has no travel.
  const int limit = c ? std::max(0, CountNamedItems(&c->materials) - kMaterialVisible) : 0;
  gMaterialEdit.scroll = static_cast<std::int16_t>(std::clamp<int>(gMaterialEdit.scroll, 0, limit));
  if (!gMaterialEdit.bar) return;
  SetControlMaximum(gMaterialEdit.bar, static_cast<std::int16_t>(limit));
  SetControlValue(gMaterialEdit.bar, gMaterialEdit.scroll);
}

// Brings texts, scroll bar and strip into line with the state. The whole strip is asked for,
// because names, order or selection may have changed in cells that did not move.
void ShowMaterialState(DialogPtr d) {
  MaterialCategory* c = CurrentMaterialCategory();
  SetDialogText(d, kMaterialCategoryItem, c ? c->fileName : "");
  const SurfaceStyle* s = SelectedMaterial();
  SetDialogText(d, kMaterialName, s ? s->header.name : "");
  SyncMaterialScrollBar();
  gMaterialEdit.stripMode = kMaterialVisible;
  InvalidateDialogItem(d, kMaterialStrip);
  // The category pop-up is drawn by the filter and is no item of its own, so the dialog is
  // invalidated to have it repainted, without erasing to avoid flicker.
  Rect box{};
  if (GetDialogPopupBox(d, kMaterialCategorySlot, &box)) win32::InvalidateRect(d, nullptr, win32::FALSE);
}

// A name unused by the other materials of the category (or categories), told
// with the message when used.
bool MaterialNameUnused(const std::string& name, bool category, std::int16_t except) {
  bool used = false;
  if (category) {
    for (std::int16_t i = 0; i <= gMaterialCategoryLast; ++i)
      if (name == gMaterialCategories[i].fileName) used = true;
  } else if (MaterialCategory* c = CurrentMaterialCategory()) {
    for (std::int16_t p = 0; p < CountNamedItems(&c->materials); ++p) {
      const std::int16_t index = NamedItemAtPosition(&c->materials, p);
      if (index != except && name == NamedItemAt(&c->materials, index)->name) used = true;
    }
  }
  if (!used) return true;
  char text[512];
  std::snprintf(text, sizeof text, "%s", GetIndCString(kMaterialMessages, category ? 5 : 4));
  // Copied out first, as the formatted result goes into the same buffer.
  const std::string format = text;
  std::snprintf(text, sizeof text, format.c_str(), name.c_str());
  ShowMaterialAlert(text);
  return false;
}

// Removes spaces at both ends only: "  Oak  " has its first letter at 2 and its last at 4, so 3
// characters from 2 are kept. A name of nothing but spaces becomes empty.
void TrimMaterialName(std::string* name) {
  const std::size_t first = name->find_first_not_of(' ');
  const std::size_t last = name->find_last_not_of(' ');
  *name = first == std::string::npos ? std::string() : name->substr(first, last - first + 1);
}

// Asks for a name with the prompt of list 8043; false when cancelled, empty or refused.
bool AskMaterialName(std::int16_t prompt, const std::string& proposal, bool category, std::string* name) {
  if (!AskPromptedName(GetIndCString(kMaterialPrompts, prompt), proposal.c_str(), name)) return false;
  // Trimmed before the test, so a name of spaces counts as empty.
  TrimMaterialName(name);
  return !name->empty() && CheckMaterialName(name, category);
}

// Unlinks the material and moves the list's last item into its slot, so that
// the slots stay packed; the links, first, last and current follow the move.
void RemoveMaterial(NamedList* l, std::int16_t index) {
  if (index < 0 || index > l->lastIndex) return;
  // Read before the unlinking, so that the choice can pass to the neighbour: the next material, or
  // the previous one at the end.
  const std::int16_t next = NamedItemAt(l, index)->next, previous = NamedItemAt(l, index)->previous;
  RelinkNamedItem(l, index, -1, kRelinkUnlinkFirst);
  if (l->currentItem == index || l->currentItem < 0) l->currentItem = next >= 0 ? next : previous;
  ReleaseSurfaceStyle(NamedItemAt(l, index));
  const std::int16_t last = l->lastIndex;
  // With slots 0 to 4 and slot 1 removed, item 4 is copied to slot 1, its neighbours and the
  // list's ends are pointed from 4 to 1, and lastIndex becomes 3. Slots and positions noted
  // earlier may be wrong after this.
  if (index != last) {
    // A plain copy hands over all that the item holds, so the old last slot must not be released
    // as well; lowering lastIndex simply gives it up.
    std::memcpy(NamedItemAt(l, index), NamedItemAt(l, last), static_cast<std::size_t>(l->itemSize));
    NamedItemHeader* moved = NamedItemAt(l, index);
    if (moved->previous >= 0) NamedItemAt(l, moved->previous)->next = index;
    if (moved->next >= 0) NamedItemAt(l, moved->next)->previous = index;
    if (l->firstItem == last) l->firstItem = index;
    if (l->lastItem == last) l->lastItem = index;
    if (l->currentItem == last) l->currentItem = index;
  }
  --l->lastIndex;
}

// The one way out, also for a start that failed. The changed category is written first, since the
// loop then disposes of the lists it would be written from.
void FinishMaterialDialog(DialogPtr d, std::int16_t item, std::int32_t result) {
  WriteChangedMaterialCategory(CurrentMaterialCategory());
  RemoveDialogPopups(d);
  if (gMaterialEdit.bar) DisposeControl(gMaterialEdit.bar);
  for (std::int16_t i = 0; i <= gMaterialCategoryLast; ++i) DisposeNamedList(&gMaterialCategories[i].materials);
  // Clears open before the dialog is ended, so WM_DESTROY does not come through here a second
  // time.
  gMaterialEdit = MaterialEdit{};
  InstallRenderDialogHooks(nullptr, nullptr);
  SetDialogResult(FindDialogLevel(d), result);
  EndDialogOnItem(d, item);
}

}  // namespace

// A folder that cannot be written still allows materials to be applied, only not changed.
void EnableMaterialDialogItems(DialogPtr d) {
  const bool writable = !gMaterialsFolderReadOnly;
  const bool selected = SelectedMaterial() != nullptr;
  StylesEnable(d, kMaterialNewCategory, writable);
  StylesEnable(d, kMaterialSaveAs, writable && CurrentMaterialCategory() != nullptr);
  for (std::int16_t item : {kMaterialSort, kMaterialDelete, kMaterialRename}) StylesEnable(d, item, writable && selected);
  StylesEnable(d, kMaterialApply, selected);
}

// Writes the category being left, if changed, before reading the new one. When the file cannot be
// read the selection stays -1, which leaves the strip empty and Apply dimmed. Choosing the same
// category again only refreshes the dialog.
void ChooseMaterialCategory(DialogPtr d, std::int16_t category) {
  if (!gMaterialEdit.open || category < 0 || category > gMaterialCategoryLast) return;
  if (category != gMaterialEdit.category) {
    WriteChangedMaterialCategory(CurrentMaterialCategory());
    gMaterialEdit.category = category;
    gMaterialEdit.selection = -1;
    gMaterialEdit.scroll = 0;
    if (ReadMaterialFile(&gMaterialCategories[category]) == 0)
      gMaterialEdit.selection = CurrentMaterialPosition(&gMaterialCategories[category]);
    // Its current material shows, as the last of the six when it lies further on.
    if (gMaterialEdit.selection >= 6) gMaterialEdit.scroll = static_cast<std::int16_t>(gMaterialEdit.selection - 5);
  }
  EnableMaterialDialogItems(d);
  ShowMaterialState(d);
}

void SelectMaterialAt(DialogPtr d, std::int16_t position) {
  MaterialCategory* c = CurrentMaterialCategory();
  if (!c || position < 0 || position >= CountNamedItems(&c->materials)) return;
  gMaterialEdit.selection = position;
  // The list's current item follows the selection, so CurrentMaterialPosition finds the same
  // material after a sort.
  c->materials.currentItem = NamedItemAtPosition(&c->materials, position);
  EnableMaterialDialogItems(d);
  ShowMaterialState(d);
}

namespace {

bool ScrollStrip(DialogPtr d, std::int16_t delta);

SurfaceStyle* MaterialAtPosition(MaterialCategory* c, std::int16_t position) {
  const std::int16_t index = c ? NamedItemAtPosition(&c->materials, position) : -1;
  return index < 0 ? nullptr : reinterpret_cast<SurfaceStyle*>(NamedItemAt(&c->materials, index));
}

// The strip without its 1-pixel frame, so erasing and scrolling leave the frame standing.
Rect StripInside(const Rect& strip) {
  return {static_cast<std::int16_t>(strip.left + 1), static_cast<std::int16_t>(strip.top + 1),
          static_cast<std::int16_t>(strip.right - 1), static_cast<std::int16_t>(strip.bottom - 1)};
}

// A swatch's 64 x 64 picture; its name bar is the 12 pixels under it.
Rect MaterialPictureRect(const Rect& strip, int slot) {
  Rect r{};
  // Slot 2 begins 4 + 69 * 2 = 142 pixels from the strip's left and ends at 206. With a strip 86
  // high, 5 above and 17 below leave a picture of 64.
  r.left = static_cast<std::int16_t>(strip.left + 4 + kMaterialStep * slot);
  r.top = static_cast<std::int16_t>(strip.top + 5);
  r.right = static_cast<std::int16_t>(r.left + 64);
  r.bottom = static_cast<std::int16_t>(strip.bottom - 17);
  return r;
}

void MaterialStripString(const std::string& text, bool measureOnly, std::int16_t* width) {
  // A Pascal string: the length in the first byte, so 255 characters at most, then the text
  // without a terminator.
  unsigned char p[256];
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text.data(), n);
  if (measureOnly) *width = StringWidth(p);
  else DrawString(p);
}

// The name shortened to 45 pixels, each cut ending in ".", centred 3 pixels above
// the bar's bottom: white on the painted bar of the selection, else black.
void DrawMaterialSwatchName(const char* name, const Rect& bar, bool selected) {
  std::string text = name;
  std::int16_t width = 0;
  MaterialStripString(text, true, &width);
  // Each round drops one character and turns the new last one into a dot: "Brushed Steel" gives
  // "Brushed Ste.", then "Brushed St.". It stops at a single character, however wide.
  while (width > kMaterialNameWidth && text.size() > 1) {
    text.pop_back();
    text.back() = '.';
    MaterialStripString(text, true, &width);
  }
  ForeColor(selected ? whiteColor : blackColor);
  TextMode(srcOr);
  // Half of what the name leaves free goes to each side: a bar from 100 to 164 and a width of 40
  // start the text at 112.
  HookMoveTo((bar.left + bar.right - width) / 2, bar.bottom - 3);
  MaterialStripString(text, false, &width);
  // The colour belongs to the port and would otherwise carry over to the next drawing.
  ForeColor(blackColor);
}

// The strip: up to six 64-pixel rendered previews of the materials from the scroll
// position at 69-pixel steps, each with its name bar; the selection framed 2 pixels
// outside its cell and its bar painted. A material without a rendered preview gets
// one here, once; not while the edited style's preview renders (a scroll taken by its
// poll): its cell waits empty until that render is done.
void DrawMaterialStrip(DialogPtr d, std::int16_t) {
  if (!gMaterialEdit.open) return;
  MaterialCategory* c = CurrentMaterialCategory();
  Rect strip{};
  GetDialogItemRect(d, kMaterialStrip, &strip);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(d);
  // Taken once and reset at the same time, so a partial drawing applies only to the scroll that
  // asked for it.
  const std::int16_t mode = gMaterialEdit.stripMode;
  // Drawings the strip did not ask for (the dialog uncovered) draw every cell.
  gMaterialEdit.stripMode = kMaterialVisible;
  const std::int16_t count = c ? CountNamedItems(&c->materials) : 0;
  // Without a valid selection the strip is shown empty, even if the category could be read.
  if (!c || gMaterialEdit.selection < 0 || gMaterialEdit.selection >= count) {
    const Rect inside = StripInside(strip);
    EraseRect(&inside);
    FrameRect(&strip);
    SetPort(saved);
    return;
  }
  if (mode == kMaterialVisible) {
    const Rect inside = StripInside(strip);
    EraseRect(&inside);
  }
  FrameRect(&strip);
  // A mode of 3 draws slots 0, 1 and 2; a mode of -2 draws slots 4 and 5. ScrollStrip passes the
  // negated step, so scrolling two materials on draws the two that came in at the right.
  auto drawn = [mode](std::int16_t slot) {
    if (mode >= kMaterialVisible) return true;
    if (mode > 0) return slot < mode;
    if (mode < 0) return slot >= kMaterialVisible + mode;
    return false;
  };
  bool selectionDrawn = false;
  for (std::int16_t slot = 0; slot < kMaterialVisible; ++slot) {
    const auto position = static_cast<std::int16_t>(gMaterialEdit.scroll + slot);
    SurfaceStyle* m = position < count ? MaterialAtPosition(c, position) : nullptr;
    // Positions run without gaps, so the first one missing ends the strip.
    if (!m) break;
    if (!drawn(slot)) continue;
    if (!(m->flags & kStylePreviewValid)) {
      // A refusal means another render is running. The flag makes DrawMaterialEditedPreview ask
      // for the strip again when that render has finished.
      if (RenderStylePreview(m, m->preview, nullptr) == kSwatchNotRendered) gMaterialEdit.stripWaits = true;
      // The drawing that follows goes to the current port, so the dialog is made current again
      // after the render.
      SetPort(d);
    }
    const Rect picture = MaterialPictureRect(strip, slot);
    const Rect bar{picture.left, picture.bottom, picture.right, static_cast<std::int16_t>(picture.bottom + 12)};
    const bool selected = position == gMaterialEdit.selection;
    // A cell is 68 pixels wide against a step of 69, so erasing one does not touch its neighbour's
    // frame.
    const Rect cell{static_cast<std::int16_t>(picture.left - 2), static_cast<std::int16_t>(picture.top - 2),
                    static_cast<std::int16_t>(bar.right + 2), static_cast<std::int16_t>(bar.bottom + 2)};
    EraseRect(&cell);
    if (selected) {
      FrameRect(&cell);
      selectionDrawn = true;
    }
    DrawSwatch((m->flags & kStylePreviewValid) ? m->preview : nullptr, &picture);
    const Rect frame{static_cast<std::int16_t>(picture.left - 1), static_cast<std::int16_t>(picture.top - 1),
                     static_cast<std::int16_t>(picture.right + 1), static_cast<std::int16_t>(picture.bottom + 1)};
    FrameRect(&frame);
    if (selected) PaintRect(&bar);
    else FrameRect(&bar);
    DrawMaterialSwatchName(m->header.name, bar, selected);
  }
  // The selection's frame and bar stand even where its cell was not drawn; only among
  // the six shown, the strip's own pixels.
  const int shown = gMaterialEdit.selection - gMaterialEdit.scroll;
  if (!selectionDrawn && shown >= 0 && shown < kMaterialVisible) {
    const Rect picture = MaterialPictureRect(strip, shown);
    const Rect bar{picture.left, picture.bottom, picture.right, static_cast<std::int16_t>(picture.bottom + 12)};
    const Rect cell{static_cast<std::int16_t>(picture.left - 2), static_cast<std::int16_t>(picture.top - 2),
                    static_cast<std::int16_t>(bar.right + 2), static_cast<std::int16_t>(bar.bottom + 2)};
    FrameRect(&cell);
    PaintRect(&bar);
    if (SurfaceStyle* m = SelectedMaterial()) DrawMaterialSwatchName(m->header.name, bar, true);
  }
  SetPort(saved);
}

// Item 13: the edited style's 96 x 96 preview, the Surface Style Parameters
// dialog's picture when it is up to date, rendered again when it is not; without
// that dialog's preview the style's own swatch, enlarged.
void DrawMaterialEditedPreview(DialogPtr d, std::int16_t) {
  if (!gMaterialEdit.open) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(d);
  const Rect& box = gMaterialEdit.preview;
  const Rect frame{static_cast<std::int16_t>(box.left - 1), static_cast<std::int16_t>(box.top - 1),
                   static_cast<std::int16_t>(box.right + 1), static_cast<std::int16_t>(box.bottom + 1)};
  FrameRect(&frame);
  SurfaceStyle* style = gEditedSurfaceStyle;
  if (!style) {
    EraseRect(&box);
  } else if (StylePreviewRendering()) {
    // Opened from inside a preview that renders now: that one finishes first, and this
    // box shows what there is meanwhile rather than asking again and again.
    DrawSwatch(style->flags & kStylePreviewValid ? style->preview : nullptr, &box);
  } else if (gPreviewWorldTop >= 0 && gPreviewWorlds[0]) {
    std::int16_t mode = 1;
    // The render works in a scene shared with the parameters dialog, so it is placed at this box
    // before a stale picture is made.
    if (gPreviewPass.stale & 1) {
      SetUpPreviewScene(kMaterialPreviewSide, box.left, box.top, 0);
      // A pass stopped by a click goes on over its partial image.
      if (gPreviewStopRow >= -1) {
        ShowPreviewWorld(nullptr);
        mode = 0;
      }
    }
    RenderStylePreviewPasses(box.left, box.top, style, 1, mode, 1, kMaterialPreviewSide);
    // A pass that was stopped, or further passes to come, leave the flag set; the invalidated item
    // brings the next update and with it the continuation.
    if (gPreviewPass.stale & 1) InvalidateDialogItem(d, kMaterialPreviewItem);
    // The preview's render is over at this point, so the swatches it held up can be made at the
    // next drawing.
    if (gMaterialEdit.stripWaits) {
      gMaterialEdit.stripWaits = false;
      InvalidateDialogItem(d, kMaterialStrip);
    }
    // The click that stopped the pass acts now.
    if (gMaterialEdit.deferredItem >= 0) {
      // Posted and not sent: the command may end the dialog, which must not happen in the middle
      // of this drawing.
      win32::PostMessageA(d, win32::WM_COMMAND, static_cast<win32::WPARAM>(gMaterialEdit.deferredItem), 0);
      gMaterialEdit.deferredItem = -1;
    }
  } else {
    DrawSwatch(style->flags & kStylePreviewValid ? style->preview : nullptr, &box);
  }
  SetPort(saved);
}

void ScrollMaterialStripByPart(ControlHandle control, std::int16_t part) {
  // The strip follows the thumb while it is dragged.
  if (part == inThumb) {
    // The control's own value is not yet changed during a drag, so the live position is asked for.
    // At a live position of 7 and a scroll of 4 the strip moves by 3.
    win32::SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = win32::SIF_TRACKPOS;
    if (!gMaterialEdit.dialog || !win32::GetScrollInfo(control, win32::SB_CTL, &info)) return;
    // False means that the strip was left to the next update; during the drag it is drawn at once,
    // so it keeps up with the thumb.
    if (!ScrollStrip(gMaterialEdit.dialog, static_cast<std::int16_t>(info.nTrackPos - gMaterialEdit.scroll)))
      DrawMaterialStrip(gMaterialEdit.dialog, kMaterialStrip);
    return;
  }
  // Arrows move by one material, the page areas by the six visible; a part that is none of these
  // leaves the step at 0.
  std::int16_t step = 0;
  if (part == inUpButton) step = -1;
  else if (part == inDownButton) step = 1;
  else if (part == inPageUp) step = -kMaterialVisible;
  else if (part == inPageDown) step = kMaterialVisible;
  if (step && gMaterialEdit.dialog) ScrollMaterialStrip(gMaterialEdit.dialog, step);
}

}  // namespace

// Scrolls the strip by whole materials, within 0 .. count - 6; the selection
// stays among the six visible positions.
void ScrollMaterialStrip(DialogPtr d, std::int16_t delta) { ScrollStrip(d, delta); }

namespace {

// True when the strip shows the scroll already; false when it is left to the update.
bool ScrollStrip(DialogPtr d, std::int16_t delta) {
  MaterialCategory* c = CurrentMaterialCategory();
  if (!c) return true;
  const int limit = std::max(0, CountNamedItems(&c->materials) - kMaterialVisible);
  // With 10 materials and a scroll of 3, a page down asks for 9 and gets 4, so the real step is 1.
  // The step is worked out again from the clamped value.
  const auto scroll = static_cast<std::int16_t>(std::clamp(gMaterialEdit.scroll + delta, 0, limit));
  // Set even when the scroll stays the same, which returns a thumb that was moved past what the
  // strip can show.
  if (gMaterialEdit.bar) SetControlValue(gMaterialEdit.bar, scroll);
  if (scroll == gMaterialEdit.scroll) return true;
  const int step = scroll - gMaterialEdit.scroll;
  gMaterialEdit.scroll = scroll;
  // With the selection at 3 and the scroll going to 4, position 4 becomes selected.
  // SelectMaterialAt then asks for the whole strip, so moving pixels would be wasted.
  if (gMaterialEdit.selection >= 0) {
    const auto kept = static_cast<std::int16_t>(
        std::clamp<int>(gMaterialEdit.selection, scroll, scroll + kMaterialVisible - 1));
    if (kept != gMaterialEdit.selection) {
      SelectMaterialAt(d, kept);
      return false;
    }
  }
  // From six on, no cell that was visible remains, so there are no pixels worth moving.
  if (std::abs(step) >= kMaterialVisible) {
    gMaterialEdit.stripMode = kMaterialVisible;
    InvalidateDialogItem(d, kMaterialStrip);
    return false;
  }
  // The cells still shown move with their pixels; only those the scroll uncovered are
  // drawn. Pixels that could not move (under another window) are drawn at the update.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(d);
  Rect strip{};
  GetDialogItemRect(d, kMaterialStrip, &strip);
  const Rect inside = StripInside(strip);
  RgnHandle unmoved = NewRgn();
  // Moves the picture by whole cells, against the direction of the scroll, and collects in unmoved
  // what has to be painted anew.
  ScrollRect(&inside, static_cast<std::int16_t>(-kMaterialStep * step), 0, unmoved);
  gMaterialEdit.stripMode = static_cast<std::int16_t>(-step);
  DrawMaterialStrip(d, kMaterialStrip);
  if (unmoved) {
    // The band is the part just drawn: for a step of 2 the right 138 pixels, for -2 the left 138.
    // It is taken out of the region, so the update repaints only what really lacks its pixels.
    Rect band = inside;
    if (step > 0) band.left = static_cast<std::int16_t>(inside.right - kMaterialStep * step);
    else band.right = static_cast<std::int16_t>(inside.left - kMaterialStep * step);
    RgnHandle drawn = win32::CreateRectRgn(band.left, band.top, band.right, band.bottom);
    if (drawn) {
      win32::CombineRgn(unmoved, unmoved, drawn, win32::RGN_DIFF);
      DisposeDrawingObject(drawn);
    }
    if (!EmptyRgn(unmoved)) InvalRgn(unmoved);
    // Both regions belong to this function and are freed here, the band's right after its use.
    DisposeDrawingObject(unmoved);
  }
  SetPort(saved);
  return true;
}

}  // namespace

std::int16_t MaterialStripScroll() { return gMaterialEdit.scroll; }

void TrackMaterialScrollBar(DialogPtr d, Point local) {
  ControlHandle control = nullptr;
  const std::int16_t part = FindControl(local, d, &control);
  // Other controls in the dialog are left to the usual handling.
  if (!part || control != gMaterialEdit.bar) return;
  // Returns when the mouse button is released; until then each movement goes through
  // ScrollMaterialStripByPart.
  TrackControl(control, local, ScrollMaterialStripByPart);
  // The thumb's last place, should the bar not have reported it.
  if (part == inThumb)
    ScrollMaterialStrip(d, static_cast<std::int16_t>(GetControlValue(control) - gMaterialEdit.scroll));
}

ControlHandle MaterialScrollBar() { return gMaterialEdit.bar; }

// Fills the menu in the order of the category table. Item n therefore stands for category n - 1,
// which the filter relies on in both directions. Without an installed pop-up it does nothing.
void FillMaterialCategoryPopup(DialogPtr d) {
  MenuHandle menu = nullptr;
  if (GetDialogPopup(d, kMaterialCategorySlot, &menu, nullptr, nullptr, nullptr) != 0 || !menu) return;
  while (CountMItems(menu) > 0) DeleteMenuItem(menu, CountMItems(menu));
  for (std::int16_t i = 0; i <= gMaterialCategoryLast; ++i) AppendPopupItem(menu, gMaterialCategories[i].fileName, 0);
  FitDialogPopupWidth(d, kMaterialCategorySlot);
}

// Asked by the preview's poll (act 0) while item 13 renders: every item waits for
// the pass to stop, keeping the partial image, and then acts.
std::uint8_t DoMaterialDialogItem(std::int16_t item, std::int16_t act) {
  if (item < 1 || !gMaterialEdit.open) return 0;
  // Outside a poll the item is sent on as an ordinary command and handled before this returns; the
  // 0 then says there is nothing to wait for.
  if (act != 0) {
    if (gMaterialEdit.dialog)
      win32::SendMessageA(gMaterialEdit.dialog, win32::WM_COMMAND, static_cast<win32::WPARAM>(item), 0);
    return 0;
  }
  // Only the latest click is kept. DrawMaterialEditedPreview posts it when the render has stopped.
  gMaterialEdit.deferredItem = item;
  return 2;
}

std::int16_t MaterialDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what == updateEvt)
    return DecoratedDialogFilter(dialog, event, item, [](DialogPtr d) {
      if (!gMaterialEdit.open || gMaterialCategoryLast < 0) return;
      DrawDialogPopup(d, kMaterialCategorySlot, static_cast<std::int16_t>(gMaterialEdit.category + 1), 0);
    });
  if (event->what == mouseUp) RecordMouseUp(event);
  if (event->what != mouseDown || !gMaterialEdit.open) return 0;
  RecordMouseDown(event);
  const Point p = DialogEventPoint(dialog, event);
  std::int16_t chosen = 0;
  // The pop-up is tested first and the scroll bar second; the strip gets what neither of them
  // took.
  if (gMaterialCategoryLast >= 0 && DialogPopupHit(dialog, kMaterialCategorySlot, p)) {
    if (TrackDialogPopup(dialog, kMaterialCategorySlot, static_cast<std::int16_t>(gMaterialEdit.category + 1), p, 0, 1,
                         &chosen) &&
        chosen > 0)
      ChooseMaterialCategory(dialog, static_cast<std::int16_t>(chosen - 1));
    if (item) *item = -1;
    return 1;
  }
  if (gMaterialEdit.bar) {
    ControlHandle control = nullptr;
    if (FindControl(p, dialog, &control) && control == gMaterialEdit.bar) {
      TrackMaterialScrollBar(dialog, p);
      if (item) *item = -1;
      return 1;
    }
  }
  Rect r{};
  GetDialogItemRect(dialog, kMaterialStrip, &r);
  if (p.h < r.left || p.h >= r.right || p.v < r.top || p.v >= r.bottom) return 0;
  // A click 150 pixels from the strip's left is in cell 150 / 69 = 2; with a scroll of 4 that is
  // position 6. The gap after a picture counts as part of its cell.
  const auto position = static_cast<std::int16_t>(gMaterialEdit.scroll + (p.h - r.left) / kMaterialStep);
  MaterialCategory* c = CurrentMaterialCategory();
  // Compared before SelectMaterialAt moves the selection, or each click would look like a repeated
  // one.
  const bool again = position == gMaterialEdit.selection;
  SelectMaterialAt(dialog, position);
  // A double click on a material applies it.
  const bool apply = again && gClickCount >= 2 && c && position < CountNamedItems(&c->materials);
  if (item) *item = apply ? kMaterialApply : -1;
  return 1;
}

namespace {

// The strip becomes 417 x 86 with its scroll bar under it, the preview box 96 x 96
// centred where item 13 was, and the category's text gives way to its pop-up.
void LayOutMaterialDialog(DialogPtr d) {
  std::int16_t kind = 0;
  ItemHandle handle{};
  Rect strip{};
  GetDItem(d, kMaterialStrip, &kind, &handle, &strip);
  strip.right = static_cast<std::int16_t>(strip.left + kMaterialStripWidth);
  strip.bottom = static_cast<std::int16_t>(strip.top + kMaterialStripHeight);
  SetDItem(d, kMaterialStrip, kind, handle, &strip);
  gMaterialEdit.preview = ResizeShaderDialogItem(d, kMaterialPreviewItem, kMaterialPreviewSide, kMaterialPreviewSide);
  const Rect bar{strip.left, strip.bottom, strip.right, static_cast<std::int16_t>(strip.bottom + 16)};
  gMaterialEdit.bar = NewControl(d, &bar, nullptr, true, 0, 0, 0, scrollBarProc, kMaterialScrollBarRef);
  // Without a category, or when the pop-up cannot be made, the text item stays visible and goes on
  // showing the category's name.
  if (gMaterialCategoryLast >= 0 &&
      InstallDialogPopup(d, kMaterialCategoryMenu, kMaterialCategoryTitle, kMaterialCategorySlot) == 0) {
    HideDialogItem(d, kMaterialCategoryItem);
    FillMaterialCategoryPopup(d);
  }
}

}  // namespace

win32::INT_PTR PredefinedMaterialDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                            win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      gMaterialEdit = MaterialEdit{};
      const std::int16_t slot = gCurrentWindow;
      if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || FindMaterialsFolder(0) != 0) {
        // The state has just been reset, so the common ending finds no category to write and no
        // bar to dispose of.
        FinishMaterialDialog(dialog, cancel, 0);
        return win32::TRUE;
      }
      gMaterialEdit.open = true;
      // An empty folder is no failure: the dialog opens without a selection, and a first category
      // can be added.
      if (gMaterialCategoryLast >= 0) {
        gMaterialEdit.category = 0;
        if (ReadMaterialFile(&gMaterialCategories[0]) != 0) {
          FinishMaterialDialog(dialog, cancel, 0);
          return win32::TRUE;
        }
        gMaterialEdit.selection = CurrentMaterialPosition(&gMaterialCategories[0]);
        // Shows the current material as the last of six: position 9 gives a scroll of 4, and the
        // strip then covers 4 to 9.
        if (gMaterialEdit.selection >= 6) gMaterialEdit.scroll = static_cast<std::int16_t>(gMaterialEdit.selection - 5);
      }
      // Found out once here. The commands that change files test the flag themselves and do not
      // rely on their buttons being dimmed.
      gMaterialsFolderReadOnly = TestScratchFolderWritable(gMaterialsFolder) != 0 ? 1 : 0;
      gMaterialEdit.dialog = dialog;
      LayOutMaterialDialog(dialog);
      SetDialogUserItem(dialog, kMaterialStrip, DrawMaterialStrip);
      SetDialogUserItem(dialog, kMaterialPreviewItem, DrawMaterialEditedPreview);
      EnableMaterialDialogItems(dialog);
      ShowMaterialState(dialog);
      GiveDialogWindowPalette(dialog);
      PositionDialog(dialog);
      // Installed last, when the box, the strip and the state that a poll uses are ready. It
      // replaces the parameters dialog's hooks, which that dialog puts back when this one returns.
      InstallRenderDialogHooks(MaterialDialogFilter, DoMaterialDialogItem);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than Apply or Cancel (a quit, the memory guard's end): as
      // Cancel, the changed category written and the lists let go.
      if (gMaterialEdit.open) FinishMaterialDialog(dialog, DialogEndingOnOk(dialog) ? ok : cancel, 0);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gDialogOpening || !gMaterialEdit.open) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      MaterialCategory* c = CurrentMaterialCategory();
      switch (item) {
        case kMaterialApply: {
          SurfaceStyle* m = SelectedMaterial();
          if (!m) break;
          // Copied before the ending, which disposes of the list that m points into. The edited
          // style is changed directly; the result 1 tells its dialog to show the new values.
          if (gEditedSurfaceStyle) CopySurfaceStyle(m, gEditedSurfaceStyle, 0);
          FinishMaterialDialog(dialog, ok, 1);
          return win32::TRUE;
        }
        case cancel:
          FinishMaterialDialog(dialog, cancel, 0);
          return win32::TRUE;
        case kMaterialNewCategory: {
          if (gMaterialsFolderReadOnly) break;
          std::string name;
          // The questions come first, so a cancelled or refused name leaves the present category
          // loaded.
          if (!AskMaterialName(5, std::string(GetIndCString(kMaterialPrompts, 6)) + ".qmt", true, &name)) break;
          if (!MaterialNameUnused(name, true, -1)) break;
          // The category being left is written and its list let go; ChooseMaterialCategory reads
          // it again from its file on return.
          if (c) {
            WriteChangedMaterialCategory(c);
            DisposeNamedList(&c->materials);
          }
          const std::int16_t added = AddMaterialCategory(name.c_str());
          if (added < 0) break;
          // Marked as changed while still empty, so that its file is written when the category is
          // left.
          gMaterialCategories[added].flags |= 1;
          gMaterialEdit.category = added;
          gMaterialEdit.selection = -1;
          gMaterialEdit.scroll = 0;
          // A dialog that started without categories has no pop-up yet; it is made now, with the
          // first one.
          if (GetDialogPopup(dialog, kMaterialCategorySlot, nullptr, nullptr, nullptr, nullptr) != 0 &&
              InstallDialogPopup(dialog, kMaterialCategoryMenu, kMaterialCategoryTitle, kMaterialCategorySlot) == 0)
            HideDialogItem(dialog, kMaterialCategoryItem);
          FillMaterialCategoryPopup(dialog);
          break;
        }
        case kMaterialRename: {
          SurfaceStyle* m = SelectedMaterial();
          if (!m || gMaterialsFolderReadOnly) break;
          std::string name;
          if (!AskMaterialName(4, m->header.name, false, &name)) break;
          // The material's own slot is excepted, so confirming the old name unchanged is accepted.
          const std::int16_t index = NamedItemAtPosition(&c->materials, gMaterialEdit.selection);
          if (!MaterialNameUnused(name, false, index)) break;
          // The zeroing ends the name, as the copy below brings no terminator.
          std::memset(m->header.name, 0, sizeof m->header.name);
          std::memcpy(m->header.name, name.c_str(), name.size());
          c->flags |= 1;
          break;
        }
        case kMaterialSaveAs: {
          if (!c || gMaterialsFolderReadOnly) break;
          std::string name;
          if (!AskMaterialName(4, gEditedSurfaceStyle ? gEditedSurfaceStyle->header.name : "", false, &name)) break;
          if (!MaterialNameUnused(name, false, -1)) break;
          // No colour table is given: materials belong to a file and not to a window's palette.
          const std::int16_t index = AddSurfaceStyle(nullptr, &c->materials);
          if (index < 0) break;
          auto* m = reinterpret_cast<SurfaceStyle*>(NamedItemAt(&c->materials, index));
          if (gEditedSurfaceStyle) CopySurfaceStyle(gEditedSurfaceStyle, m, 0);
          // Written after the copy, so the name that was asked for stands in the material.
          std::memset(m->header.name, 0, sizeof m->header.name);
          std::memcpy(m->header.name, name.c_str(), name.size());
          // The material's swatch: the parameters dialog's picture when it is up to
          // date, else rendered; the edited style's flags stay as they were.
          const bool upToDate = !(gPreviewPass.stale & 1) && gPreviewStopRow == -2 && gPreviewWorldTop >= 0;
          RenderStylePreview(m, m->preview, upToDate ? gPreviewWorlds[0] : nullptr);
          SetPort(dialog);
          c->flags |= 1;
          // The first material of an empty category becomes the selection; otherwise the selection
          // stays where it was.
          if (gMaterialEdit.selection < 0) gMaterialEdit.selection = 0;
          break;
        }
        case kMaterialDelete: {
          SurfaceStyle* m = SelectedMaterial();
          if (!m || gMaterialsFolderReadOnly) break;
          char text[512];
          std::snprintf(text, sizeof text, GetIndCString(8042, 5), m->header.name);
          SetAlertText(text);
          const std::int16_t answer = ShowAlert(173, 1);
          EmptyParamTexts();
          if (answer != ok) break;
          // Deleting may move another material into the freed slot, so m is not to be used
          // afterwards and the selection is worked out again from the list.
          RemoveMaterial(&c->materials, NamedItemAtPosition(&c->materials, gMaterialEdit.selection));
          gMaterialEdit.selection = CurrentMaterialPosition(c);
          c->flags |= 1;
          break;
        }
        case kMaterialSort: {
          if (!SelectedMaterial() || gMaterialsFolderReadOnly) break;
          // The material is remembered by its slot, as its position is what the sort changes. This
          // relies on sorting changing the links and leaving the items in their slots.
          const std::int16_t current = NamedItemAtPosition(&c->materials, gMaterialEdit.selection);
          SortNamedList(&c->materials);
          c->materials.currentItem = current;
          gMaterialEdit.selection = CurrentMaterialPosition(c);
          c->flags |= 1;
          break;
        }
        default:
          return win32::TRUE;
      }
      // Commands that were broken off arrive here as well; refreshing without a change costs only
      // a redraw.
      EnableMaterialDialogItems(dialog);
      ShowMaterialState(dialog);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// ---- Style update panel ----

namespace {

DialogPtr gStyleUpdatePanel = nullptr;
// Set when the panel opens and cleared by its first update, so the textures are made once for each
// opening.
bool gStyleUpdatePending = false;

void ShowStyleUpdateProgress(const char* text) {
  if (!gStyleUpdatePanel) return;
  SetDialogText(gStyleUpdatePanel, 1, text);
  // The work runs inside one event, so no update would reach the panel before its end; the text is
  // painted at once instead.
  win32::UpdateWindow(win32::GetDlgItem(gStyleUpdatePanel, 1));
}

void FinishStyleUpdate(DialogPtr d) {
  // Both are cleared before the ending, so late progress texts and updates find no panel.
  gStyleUpdatePanel = nullptr;
  gStyleUpdatePending = false;
  SetDialogResult(FindDialogLevel(d), 1);
  EndDialogOnItem(d, ok);
}

}  // namespace

win32::INT_PTR StyleUpdateDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM, win32::LPARAM) {
  if (message == win32::WM_INITDIALOG) {
    gStyleUpdatePanel = dialog;
    gStyleUpdatePending = true;
    SetDialogText(dialog, 1, "");
    PositionDialog(dialog);
    return win32::TRUE;
  }
  // Commands are ignored: the panel closes itself once the textures are made.
  return message == win32::WM_COMMAND ? win32::TRUE : win32::FALSE;
}

// Does the panel's work from its first update event, which ensures that the window is visible
// before the long part begins. Keys and clicks are swallowed, so the user cannot close it early.
std::int16_t StyleUpdateDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what != updateEvt) {
    if (event->what == keyDown || event->what == autoKey || event->what == mouseDown) {
      if (item) *item = -1;
      return 1;
    }
    return 0;
  }
  // The panel is painted here, ahead of the work.
  const std::int16_t answer = DecoratedDialogFilter(dialog, event, item, [](DialogPtr) {});
  if (!gStyleUpdatePending || dialog != gStyleUpdatePanel) return answer;
  // Cleared before the work starts: an update arriving meanwhile must not begin it a second time.
  gStyleUpdatePending = false;
  {
    // The progress display lives only in this block, so it is gone before FinishStyleUpdate takes
    // the panel away.
    const TextureProgressShown shown(ShowStyleUpdateProgress);
    ApplySurfaceStyleToState(gEditedSurfaceStyle, gPreviewObjectState, 1, nullptr, nullptr, nullptr, nullptr);
  }
  SpinBusyCursor(2);
  FinishStyleUpdate(dialog);
  return answer;
}
