/*
 * Connects the main loop to the list palettes. It routes keys into whichever name field is open,
 * deletes the item whose name is being edited, and scrolls a palette to the current window's
 * current item. The open field and its palette kind, slot and item are shared globals, so the key
 * and delete routines test for an open field before they act. The owner table hands the list
 * routines in base the drawing, commit and drop functions they call back.
 */
#include "shell/listpalettes.h"

#include "base/eventstate.h"
#include "base/listpalettes.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/windows.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "tools/symbols/symbolspalette.h"
#include "ui/layerlist.h"
#include "ui/listpaletteitems.h"
#include "ui/objectslist.h"
#include "ui/palettewindows.h"
#include "ui/stylepalettes.h"
#include "views/namedviews.h"
#include "views/planespalette.h"

namespace {

constexpr std::int16_t kPlanesKeyFocus = 7;
constexpr std::int16_t kLayersKeyFocus = 6;

// This is also false before the window table exists, so a caller may index gWindowRecords once it
// returns true.
bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

}  // namespace

void InstallListPaletteOwners() {
  gListPaletteOwners.Install({.currentListSlot = CurrentListSlot,
                              .listSlotShown = ListSlotShown,
                              .countListPaletteItems = CountListPaletteItems,
                              .drawGroupsPalette = DrawGroupsPalette,
                              .drawLightList = DrawLightList,
                              .drawViewsList = DrawViewsList,
                              .placePaletteNameEdit = PlacePaletteNameEdit,
                              .commitGroupNodeName = CommitGroupNodeName,
                              .storeViewFromPalette = StoreViewFromPalette,
                              .updateViewsPaletteScrollBar = UpdateViewsPaletteScrollBar,
                              .listDragRows = ListDragRows,
                              .groupDropTarget = GroupDropTarget,
                              .dropListPaletteRow = DropListPaletteRow,
                              .drawListPaletteRows = DrawListPaletteRows});
}

// With a field open every character counts as taken, so the caller must not offer it to another
// handler. 0 means only that no field is open.
std::int16_t HandleListNameFieldKey(std::int16_t character) {
  if (!gPaletteNameField) return 0;
  if (character == 13 || character == 3) {
    CommitPaletteNameEdit(-1);
    return 1;
  }
  // Escape leaves the name as it was.
  if (character == 27) {
    EndPaletteNameEdit(1);
    return 1;
  }
  // The palette's window is the port while the key is typed and the text scrolled; the caller's
  // port is put back afterwards.
  GrafPtr saved = CurrentPort();
  if (WindowPtr window = ListPaletteWindow(gPaletteEditKind)) SetPort(window);
  TEKey(character, gPaletteNameField);
  ScrollNameFieldToSelection(gPaletteNameField);
  SetPort(saved);
  return 1;
}

std::int16_t NameFieldEditKey(std::int16_t character) {
  // The first open field wins, so a list palette's field comes before a layer's or plane's.
  TEHandle field = gPaletteNameField ? gPaletteNameField : gLayerNameField ? gLayerNameField : gPlaneNameField;
  if (!field) return 0;
  switch (character) {
    case 'c':
    case 'C':
    // With Ctrl held a letter may arrive as its control code: C is the third letter, hence 3, and
    // likewise V is 22, X 24 and A 1. HandleListNameFieldKey reads the same 3 as Enter.
    case 3:
      TECopy(field);
      return 1;
    case 'v':
    case 'V':
    case 22:
      TEPaste(field);
      return 1;
    case 'x':
    case 'X':
    case 24:
      TECut(field);
      return 1;
    case 'a':
    case 'A':
    case 1:
      // TextEdit limits the end of a selection to the text's length, so 32767 selects everything.
      TESetSelect(0, 32767, field);
      return 1;
    default:
      return 0;
  }
}

void DeletePaletteEditItem(std::int16_t slot) {
  if (gPaletteNameField && gPaletteEditSlot == slot && slot >= 0 &&
      (gPaletteEditKind == kGroupsListPalette || gPaletteEditKind == kViewsListPalette)) {
    // The kind, item, window and scroll bar are fetched while the edit is still open; the kind is
    // needed again after it has ended.
    std::int16_t palette = gPaletteEditKind;
    std::int32_t item = gPaletteEditItem;
    WindowPtr window = ListPaletteWindow(palette);
    ControlHandle bar = ListPaletteScrollBar(palette);
    Rect port{};
    if (window) GetPortRect(&port, window);
    if (item >= 0) {
      if (palette == kGroupsListPalette)
        DeleteGroupNodeFromPalette(slot, item, &port, window, bar);
      else
        DeleteNamedView(slot, static_cast<std::int16_t>(item), &port, window, bar);
    }
    // Ends the edit as Escape does, without committing, since the item the name belonged to has
    // been deleted.
    EndPaletteNameEdit(1);
    RefreshListPalette(palette);
    return;
  }
  if (gKeyFocus == kLayersKeyFocus && gLayerNameField) {
    DeleteEditedLayer(slot);
  } else if (gKeyFocus == kPlanesKeyFocus && gPlaneNameField) {
    DeleteEditedPlane(slot);
  }
}

std::int16_t DrawListPaletteRows(std::int16_t palette, const Rect* list, WindowPtr window, ControlHandle scrollBar) {
  if (!ValidSlot(gCurrentWindow)) return 0;
  if (!window) window = ListPaletteWindow(palette);
  if (!scrollBar) scrollBar = ListPaletteScrollBar(palette);
  Rect port{};
  if (!list) {
    if (!window) return 0;
    GetPortRect(&port, window);
    list = &port;
  }
  const WindowRecord& w = gWindowRecords[gCurrentWindow];
  switch (palette) {
    case kLayersListPalette:
      return w.layers
                 ? ScrollListPaletteToRow(palette, LayerDisplayPosition(w.layers, w.layers->activeLayer), list,
                                          window, scrollBar)
                 : 0;
    case kLightsListPalette:
      // A negative currentItem means no current light, and then there is nothing to scroll to.
      return w.lights && w.lights->currentItem >= 0
                 ? ScrollListPaletteToRow(palette, FindNamedItemPosition(w.lights, w.lights->currentItem), list,
                                          window, scrollBar)
                 : 0;
    case kSymbolsListPalette:
      return ScrollToCurrentDefinition(gCurrentWindow, list, window, scrollBar);
    case kStylesListPalette:
      return ScrollToCurrentStyle(gCurrentWindow, list, window, scrollBar);
    default:
      return 0;
  }
}
