/*
 * Runs the two dialogs in which selection criteria are edited, and copies, fills and checks the
 * criteria records. Both dialogs change the window's record directly and keep a private copy from
 * their opening, which Cancel writes back. A command changes the record, then ShowCriteria or
 * ShowSymbolCriteria sets the controls from it; list selections and text fields go the other way
 * and are read when needed, at the latest on OK. The state lives in gCriteria and gSymbol, whose
 * edited pointers are null while no dialog may touch a record. The symbol dialog works on a part
 * of the record that gCriteria is editing, so it needs the first dialog open.
 */
#include "input/selectcriteria.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/stringlists.h"
#include "model/arrays.h"
#include "model/colors.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/picklist.h"
#include "model/setupdefaults.h"
#include "model/shaderlayer.h"
#include "model/windows.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/strings.h"
#include "platform/win32/user.h"
#include "render/swatches.h"
#include "symbols/libraries.h"
#include "toolbox/dialogending.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"

// -1 fails ValidSlot, so the dialog closes itself if it is run before a window has been chosen.
std::int16_t gCriteriaWindow = -1;

namespace {

constexpr std::int16_t kMinMaxAlert = 172;
constexpr std::int16_t kMessageTexts = 1040;
constexpr std::int16_t kMinMaxText = 233;
constexpr std::int32_t kHiddenFromLists = 1 << 17;

// Dialog 2991.
enum : std::int16_t {
  // Some numbers are used in arithmetic and must stay consecutive: items 5 to 12 stand for bits 0
  // to 7 of objectTypes, and 45 to 47 for bits 3 to 5 of smoothing. Renumbering them changes which
  // bits the check boxes set.
  kItemTypes = 4,
  kItemSolids = 5,
  kItemSurfaces = 6,
  kItemOpen = 7,
  kItemClosed = 8,
  kItemTextObjects = 11,
  kItemSymbols = 12,
  kItemStyle = 13,
  kItemStyleGrid = 14,
  kItemLayer = 15,
  kItemLayerList = 16,
  kItemTransparency = 17,
  kItemTransparent = 18,
  kItemOpaque = 19,
  kItemShadowCasting = 20,
  kItemNoShadows = 21,
  kItemShadows = 22,
  kItemFaces = 23,
  kItemMinimum = 25,
  kItemMaximum = 27,
  kItemAll = 28,
  kItemNone = 29,
  kItemUnghosted = 30,
  kItemGhosted = 31,
  kItemAdd = 40,
  kItemRemove = 41,
  kItemSmoothShading = 42,
  kItemSmoothAll = 43,
  kItemSmoothBy = 44,
  kItemByAngle = 45,
  kItemBySides = 47,
  kItemSmoothingOn = 48,
  kItemSmoothingOff = 49,
  kItemName = 51,
  kItemWhich = 52,
  kItemNameText = 53,
  kItemIgnoreCase = 55,
  kItemGridBar = 56,
};
constexpr std::int16_t kWhichNamesPopup = 1;
constexpr std::int16_t kMatchPopup = 2;
constexpr std::int16_t kWhichNamesMenu = 305;
constexpr std::int16_t kMatchMenu = 306;
// The group frames and the check boxes they are drawn around.
constexpr std::int16_t kFrames[][2] = {{32, kItemTypes},        {33, kItemStyle},   {34, kItemLayer},
                                       {35, kItemTransparency}, {36, kItemShadowCasting},
                                       {39, kItemFaces},        {50, kItemSmoothShading}};

// Dialog 2992.
enum : std::int16_t {
  // Here too the item numbers give bits of the wanted word: 5 to 7 are bits 3 to 5 and 12 to 14
  // are bits 0 to 2. InstanceMatchesCriteria tests the same bits.
  kItemColorDisplay = 4,
  kItemObjectColor = 5,
  kItemDefinitionColors = 7,
  kItemLayerDisplay = 8,
  kItemObjectLayer = 9,
  kItemDefinitionLayers = 10,
  kItemDetail = 11,
  kItemLevel1 = 12,
  kItemLevel3 = 14,
  kItemLibrary = 15,
  kItemLibraryList = 16,
  kItemDefinition = 17,
  kItemDefinitionList = 18,
  kItemSymbolAll = 19,
  kItemSymbolNone = 20,
};

constexpr int kGridColumns = 4;
constexpr int kGridRows = 2;
// The pitch of the cells; a drawn cell is 34 wide and high, which leaves a gap of 2 to the next.
constexpr int kGridCell = 36;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// Makes room for n entries (chunks of chunk); false when it cannot.
template <class T>
bool EnsureRoom(T** array, std::int16_t* capacity, std::int16_t n, std::int32_t chunk) {
  if (n <= *capacity) return true;
  // Grows in whole chunks: with room for 10, a need of 23 and chunks of 10 the new capacity is 30.
  std::int32_t wanted = *capacity;
  while (wanted < n) wanted += chunk;
  // The capacity is kept in 16 bits, so a size at the limit is refused before anything is
  // allocated.
  if (wanted >= kSixteenBitLimit) return false;
  // The old array is released after the new one exists and has been filled, so a failure leaves
  // array and capacity as they were. The entries beyond the old ones start as zeros.
  auto* grown = reinterpret_cast<T*>(NewPtrClear(static_cast<std::uint32_t>(sizeof(T) * wanted)));
  if (!grown) return false;
  if (*array) {
    std::memcpy(grown, *array, sizeof(T) * static_cast<std::size_t>(*capacity));
    DisposePtr(reinterpret_cast<Ptr>(*array));
  }
  *array = grown;
  *capacity = static_cast<std::int16_t>(wanted);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Dialog 2991

struct CriteriaDialog {
  // The dialog procedure and the filter compare their window with this before they use the rest of
  // the state.
  DialogPtr dialog = nullptr;
  SelectionCriteria* edited = nullptr;  // the window's record, changed in place
  SelectionCriteria* saved = nullptr;   // the copy Cancel puts back
  // Its value is the first row of styles shown in the grid, not the first style.
  ControlHandle gridBar = nullptr;
  std::vector<std::int16_t> layerRows;  // the layer of each list row
  std::int16_t field = 0;               // the text field that has the keyboard
  // With nothing picked there is nothing to remove, so the dialog is fixed on adding.
  bool selectionEmpty = false;
};
CriteriaDialog gCriteria;

// Value and highlighting are set apart: Check passes -1 for the highlighting and Enable passes -1
// for the value. 0 makes a control active and 255 inactive.
void Check(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, on ? 1 : 0, -1); }
void Enable(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, -1, on ? 0 : 255); }
void EnableField(DialogPtr d, std::int16_t item, bool on) {
  if (on)
    EnableDialogField(d, item);
  else
    DisableDialogField(d, item);
}
void EnableList(DialogPtr d, std::int16_t item, bool on) {
  // The lists are plain Windows list boxes, so they are enabled through their window and not
  // through SetDialogControl.
  if (win32::HWND list = win32::GetDlgItem(d, item)) win32::EnableWindow(list, on ? win32::TRUE : win32::FALSE);
}

// The low two bits of nameOptions hold the choice. It counts from 0 while the popups count from 1,
// hence the +1 and -1 wherever the two meet.
std::int16_t WhichNames(const SelectionCriteria& c) { return static_cast<std::int16_t>(c.nameOptions & 3); }

// The number of style rows and the first shown.
std::int16_t StyleCount(std::int16_t window) {
  if (!ValidSlot(window) || !gWindowRecords[window].surfaceStyles) return 0;
  return CountNamedItems(gWindowRecords[window].surfaceStyles);
}

Rect GridRect(DialogPtr d) {
  Rect r{};
  GetDialogItemRect(d, kItemStyleGrid, &r);
  return r;
}

// Draws the eight cells from the row given by the scroll bar, marks the wanted styles and greys
// the whole when the criterion is off. The caller's port is put back at the end.
void DrawStyleGrid(DialogPtr d) {
  const SelectionCriteria& c = *gCriteria.edited;
  const Rect frame = GridRect(d);
  GrafPtr saved = CurrentPort();
  SetPort(d);
  EraseRect(&frame);
  const std::int16_t first = gCriteria.gridBar ? GetControlValue(gCriteria.gridBar) : 0;
  const NamedList* styles = ValidSlot(gCriteriaWindow) ? gWindowRecords[gCriteriaWindow].surfaceStyles : nullptr;
  const std::int16_t count = StyleCount(gCriteriaWindow);
  for (std::int16_t k = 0; k < kGridColumns * kGridRows; ++k) {
    // Positions run along the rows: with first at 1, cell 5 shows position 1 * 4 + 5 = 9.
    const std::int16_t position = static_cast<std::int16_t>(first * kGridColumns + k);
    if (position >= count) break;
    const std::int16_t style = NamedItemAtPosition(styles, position);
    // Cell 5 is in column 1 and row 1, so it starts 36 to the right of and 36 below the frame's
    // corner.
    Rect cell{frame.left + (k % kGridColumns) * kGridCell, frame.top + (k / kGridColumns) * kGridCell, 0, 0};
    cell.right = cell.left + kGridCell - 2;
    cell.bottom = cell.top + kGridCell - 2;
    const SurfaceStyle* item = style >= 0 ? reinterpret_cast<const SurfaceStyle*>(NamedItemAt(styles, style)) : nullptr;
    DrawSwatch(item ? item->preview : nullptr, &cell);
    // Styles beyond the flag array can be shown but not marked, so the index is checked before the
    // array is read.
    if (style >= 0 && style < kCriteriaStyleFlags && c.styleFlags[style]) {
      // A wanted style carries a mark: its cell framed twice.
      FrameRect(&cell);
      Rect inner{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
      FrameRect(&inner);
    }
  }
  if (!(c.criteriaOn & kCriterionStyle)) {
    Pattern grey{};
    // The bytes alternate between 0xAA and 0x55, which makes a checkerboard. With patBic its set
    // pixels are erased, so every other pixel of the swatches goes and the grid looks dimmed.
    for (int k = 0; k < 8; ++k) grey.pat[k] = static_cast<std::uint8_t>(k & 1 ? 0x55 : 0xAA);
    PenPat(&grey);
    PenMode(patBic);
    PaintRect(&frame);
    // The pen must be normal again before the frame is drawn, or the frame would be erased in part
    // as well.
    PenNormal();
  }
  FrameRect(&frame);
  SetPort(saved);
}

void ClickStyleGrid(DialogPtr d, Point where) {
  SelectionCriteria& c = *gCriteria.edited;
  if (!(c.criteriaOn & kCriterionStyle)) return;
  const Rect frame = GridRect(d);
  // Expects a point inside the grid, as the filter makes sure. An offset of 75 gives column 2, but
  // one of -1 would divide to 0 and pass for the first column.
  const std::int16_t column = static_cast<std::int16_t>((where.h - frame.left) / kGridCell);
  const std::int16_t row = static_cast<std::int16_t>((where.v - frame.top) / kGridCell);
  if (column < 0 || column >= kGridColumns || row < 0 || row >= kGridRows) return;
  const std::int16_t first = gCriteria.gridBar ? GetControlValue(gCriteria.gridBar) : 0;
  // The scrolled rows are added before multiplying, so the position agrees with DrawStyleGrid:
  // first 1, row 1 and column 2 give 10.
  const std::int16_t position = static_cast<std::int16_t>((first + row) * kGridColumns + column);
  if (position >= StyleCount(gCriteriaWindow)) return;
  const std::int16_t style = NamedItemAtPosition(gWindowRecords[gCriteriaWindow].surfaceStyles, position);
  if (style < 0 || style >= kCriteriaStyleFlags) return;
  c.styleFlags[style] = c.styleFlags[style] ? 0 : 1;
  DrawStyleGrid(d);
}

// TrackControl calls this while the mouse is held on an arrow or in a page area. An arrow moves
// one row, a page area two, which is the height of the grid; other parts do nothing.
void ScrollStyleGrid(ControlHandle bar, std::int16_t part) {
  const std::int16_t step = part == inUpButton ? -1 : part == inDownButton ? 1 : part == inPageUp ? -2
                            : part == inPageDown                          ? 2
                                                                          : 0;
  if (!step) return;
  const std::int16_t value = static_cast<std::int16_t>(
      std::clamp<int>(GetControlValue(bar) + step, GetControlMinimum(bar), GetControlMaximum(bar)));
  // At either end of the range the value stays as it is, and leaving here avoids redrawing the
  // grid over and over while the mouse is held.
  if (value == GetControlValue(bar)) return;
  SetControlValue(bar, value);
  if (gCriteria.dialog) DrawStyleGrid(gCriteria.dialog);
}

// The visible, unlocked, unghosted layers in display order; the wanted ones selected.
void BuildLayerList(DialogPtr d) {
  // layerRows and the list box are emptied together, because a row number is good for both.
  gCriteria.layerRows.clear();
  win32::SendDlgItemMessageA(d, kItemLayerList, win32::LB_RESETCONTENT, 0, 0);
  const LayerList* layers = ValidSlot(gCriteriaWindow) ? gWindowRecords[gCriteriaWindow].layers : nullptr;
  if (!layers || !layers->layers) return;
  const SelectionCriteria& c = *gCriteria.edited;
  std::int16_t l = layers->firstInOrder;
  // Follows the next links in display order. The counter limits the walk to the number of layers,
  // so links that form a ring cannot hold it up.
  for (std::int16_t k = 0; k <= layers->lastLayer && l >= 0 && l <= layers->lastLayer; ++k) {
    const LayerRecord& r = layers->layers[l];
    if (r.flags != -1 && (r.flags & kLayerVisible) && !(r.flags & (kLayerLocked | kLayerGhosted))) {
      const auto row = static_cast<win32::WPARAM>(
          win32::SendDlgItemMessageA(d, kItemLayerList, win32::LB_ADDSTRING, 0, reinterpret_cast<win32::LPARAM>(r.name)));
      // Row n of the list box must be entry n here, which holds as long as the box appends its
      // strings; a sorting list box would break the pairing. Layers left out get no row, so a
      // wanted one among them is dropped when ReadLayerList rebuilds the choice.
      gCriteria.layerRows.push_back(l);
      bool wanted = false;
      for (std::int16_t i = 0; i <= c.lastLayer && !wanted; ++i) wanted = c.layers[i] == l;
      if (wanted) win32::SendDlgItemMessageA(d, kItemLayerList, win32::LB_SETSEL, win32::TRUE, static_cast<win32::LPARAM>(row));
    }
    l = r.next;
  }
}

void SelectAllLayerRows(DialogPtr d, bool on) {
  // For LB_SETSEL the index -1 means all rows of the list box.
  win32::SendDlgItemMessageA(d, kItemLayerList, win32::LB_SETSEL, on ? win32::TRUE : win32::FALSE,
                             static_cast<win32::LPARAM>(-1));
}

// The selected rows, in list order, become the wanted layers; false when memory ran out.
bool ReadLayerList(DialogPtr d) {
  SelectionCriteria& c = *gCriteria.edited;
  std::vector<std::int16_t> wanted;
  // LB_GETSEL answers above zero for a selected row, 0 for an unselected one and a negative value
  // on an error, hence the comparison with > 0.
  for (std::size_t row = 0; row < gCriteria.layerRows.size(); ++row)
    if (win32::SendDlgItemMessageA(d, kItemLayerList, win32::LB_GETSEL, static_cast<win32::WPARAM>(row), 0) > 0)
      wanted.push_back(gCriteria.layerRows[row]);
  // -1 means that no layer is wanted. It is set before the array grows, so after a failure the
  // record holds no layers, and the caller must cancel to get the old choice back.
  c.lastLayer = -1;
  if (wanted.empty()) return true;
  if (!EnsureRoom(&c.layers, &c.layerCapacity, static_cast<std::int16_t>(wanted.size()), 10)) {
    ReportMemoryError(-2, 10);
    return false;
  }
  for (std::int16_t layer : wanted) c.layers[++c.lastLayer] = layer;
  return true;
}

// Every control from the record, enabled by its criterion.
void ShowCriteria(DialogPtr d) {
  // Runs after nearly every command, so a command just changes the record. The limits and the name
  // text are not shown from here: they are typed in their fields and reach the record through
  // CheckFaceCountFields.
  const SelectionCriteria& c = *gCriteria.edited;
  const bool types = c.criteriaOn & kCriterionTypes;
  Check(d, kItemTypes, types);
  for (std::int16_t item = kItemSolids; item <= kItemSymbols; ++item) {
    // Item 5 shows bit 0 and item 12 bit 7, the same arithmetic by which CriteriaCommand toggles
    // them.
    Check(d, item, c.objectTypes & (1 << (item - kItemSolids)));
    // Open and Closed narrow down Surfaces, so they can be set only while Surfaces is on.
    const bool surfaceKind = item == kItemOpen || item == kItemClosed;
    Enable(d, item, types && (!surfaceKind || (c.objectTypes & kTypeSurfaces)));
  }
  Check(d, kItemStyle, c.criteriaOn & kCriterionStyle);
  if (gCriteria.gridBar) HiliteControl(gCriteria.gridBar, (c.criteriaOn & kCriterionStyle) ? 0 : 255);
  const bool layer = c.criteriaOn & kCriterionLayer;
  Check(d, kItemLayer, layer);
  EnableList(d, kItemLayerList, layer);
  const bool transparency = c.criteriaOn & kCriterionTransparency;
  Check(d, kItemTransparency, transparency);
  Check(d, kItemTransparent, c.transparency == 1);
  Check(d, kItemOpaque, c.transparency == 0);
  Enable(d, kItemTransparent, transparency);
  Enable(d, kItemOpaque, transparency);
  const bool shadows = c.criteriaOn & kCriterionShadows;
  Check(d, kItemShadowCasting, shadows);
  Check(d, kItemNoShadows, c.shadows == 0);
  Check(d, kItemShadows, c.shadows == 1);
  Enable(d, kItemNoShadows, shadows);
  Enable(d, kItemShadows, shadows);
  const bool faces = c.criteriaOn & kCriterionFaces;
  Check(d, kItemFaces, faces);
  EnableField(d, kItemMinimum, faces);
  EnableField(d, kItemMaximum, faces);
  Check(d, kItemUnghosted, c.applyTo & 1);
  Check(d, kItemGhosted, c.applyTo & 2);
  Check(d, kItemAdd, c.add == 1);
  Check(d, kItemRemove, c.add == 0);
  // Both buttons are dead when nothing is picked; OpenCriteriaDialog has chosen Add by then.
  Enable(d, kItemAdd, !gCriteria.selectionEmpty);
  Enable(d, kItemRemove, !gCriteria.selectionEmpty);
  const bool smooth = c.criteriaOn & kCriterionSmoothing;
  const bool smoothingOn = c.smoothing & kSmoothingOn;
  const bool by = !(c.smoothing & kSmoothAll);
  Check(d, kItemSmoothShading, smooth);
  Check(d, kItemSmoothingOn, smoothingOn);
  Check(d, kItemSmoothingOff, !smoothingOn);
  Enable(d, kItemSmoothingOn, smooth);
  Enable(d, kItemSmoothingOff, smooth);
  Check(d, kItemSmoothAll, !by);
  Check(d, kItemSmoothBy, by);
  // The controls are enabled in steps: the criterion frees On and Off, On frees the choice between
  // all and by method, and the latter frees the three methods below.
  Enable(d, kItemSmoothAll, smooth && smoothingOn);
  Enable(d, kItemSmoothBy, smooth && smoothingOn);
  for (std::int16_t item = kItemByAngle; item <= kItemBySides; ++item) {
    // Item 46, for example, shows bit 46 - 45 + 3 = 4, which is 16.
    Check(d, item, c.smoothing & (1 << (item - kItemByAngle + 3)));
    Enable(d, item, smooth && smoothingOn && by);
  }
  const bool name = c.criteriaOn & kCriterionName;
  Check(d, kItemName, name);
  EnableField(d, kItemNameText, name);
  Check(d, kItemIgnoreCase, c.nameOptions & kIgnoreCase);
  Enable(d, kItemIgnoreCase, name);
  DrawDialogPopup(d, kWhichNamesPopup, static_cast<std::int16_t>(WhichNames(c) + 1), name ? 0 : -1);
  DrawDialogPopup(d, kMatchPopup, static_cast<std::int16_t>(c.matchMode + 1), name ? 0 : -1);
  DrawStyleGrid(d);
}

// The filter hands this to DecoratedDialogFilter to draw what the dialog's own items do not. The
// frames need no record, but the popups and the grid read it, so they are left out when there is
// none.
void Decorate(DialogPtr d) {
  for (const auto& frame : kFrames) DrawDialogGroupBox(d, frame[0], frame[1]);
  if (gCriteria.edited) {
    const SelectionCriteria& c = *gCriteria.edited;
    const bool name = c.criteriaOn & kCriterionName;
    DrawDialogPopup(d, kWhichNamesPopup, static_cast<std::int16_t>(WhichNames(c) + 1), name ? 0 : -1);
    DrawDialogPopup(d, kMatchPopup, static_cast<std::int16_t>(c.matchMode + 1), name ? 0 : -1);
    DrawStyleGrid(d);
  }
}

// Gives the keyboard to a text field.
void FocusField(DialogPtr d, std::int16_t item) {
  // Noting the field here matters, since CriteriaCommand checks the field recorded as current
  // before it acts on other items.
  gCriteria.field = item;
  // The range from 0 to 32767 selects the whole text, so typing replaces it.
  SelIText(d, item, 0, 32767);
}

// Toggles a bit that cannot be the last one on of its mask.
void ToggleKeepingOne(std::int32_t* word, std::int32_t bit, std::int32_t mask) {
  // With the mask 0x38 and the word 0x18, clearing 0x08 leaves 0x10 and is allowed. With the word
  // 0x08 nothing would be left, so the click is ignored.
  if ((*word & bit) && !(*word & mask & ~bit)) return;
  *word ^= bit;
}

// The one way out for OK, Cancel and a failed opening. It releases what the dialog owns but does
// not restore the record; CancelCriteriaDialog does that first.
void EndCriteriaDialog(DialogPtr d, std::int16_t item) {
  RemoveDialogPopup(d, kWhichNamesPopup);
  RemoveDialogPopup(d, kMatchPopup);
  if (gCriteria.gridBar) DisposeControl(gCriteria.gridBar);
  gCriteria.gridBar = nullptr;
  DisposeSelectionCriteria(&gCriteria.saved);
  gCriteria.dialog = nullptr;
  // Cleared before the dialog ends, so that WM_DESTROY finds no record being edited and does not
  // cancel a second time.
  gCriteria.edited = nullptr;
  // SelectByCriteria goes on only when RunDialog gives 1.
  SetDialogResult(FindDialogLevel(d), item == ok ? 1 : 0);
  EndDialogOnItem(d, item);
}

void CancelCriteriaDialog(DialogPtr d) {
  if (gCriteria.saved && gCriteria.edited) CopySelectionCriteria(gCriteria.saved, gCriteria.edited);
  EndCriteriaDialog(d, cancel);
}

void OpenCriteriaDialog(DialogPtr d) {
  gCriteria = CriteriaDialog{};
  gCriteria.dialog = d;
  InitDialogStore(d, kSelectionCriteriaDialog, 0);
  WindowRecord& w = gWindowRecords[gCriteriaWindow];
  auto* c = static_cast<SelectionCriteria*>(w.selectionCriteria);
  gCriteria.edited = c;
  // The copy is made before anything in the record changes, so Cancel restores it as it was found.
  // If no copy can be had, edited is cleared first and the dialog ends without touching the
  // record.
  if (!c || NewSelectionCriteria(&gCriteria.saved, c->layerCapacity, c->symbol.libraryCapacity,
                                 c->symbol.definitionCapacity) != 0 ||
      CopySelectionCriteria(c, gCriteria.saved) != 0) {
    gCriteria.edited = nullptr;
    EndCriteriaDialog(d, cancel);
    return;
  }
  gCriteria.selectionEmpty = !w.pickList || w.pickList->last < 0;
  // Set after the copy was taken, so Cancel brings back the former choice between adding and
  // removing.
  if (gCriteria.selectionEmpty) c->add = 1;
  InstallDialogPopup(d, kWhichNamesMenu, kItemName, kWhichNamesPopup);
  InstallDialogPopup(d, kMatchMenu, kItemWhich, kMatchPopup);
  const Rect grid = GridRect(d);
  const Rect barRect{grid.right + 2, grid.top, grid.right + 18, grid.bottom};
  // Rounds up to whole rows: 9 styles give (9 + 3) / 4 = 3 rows. Two of them fit, so the bar below
  // runs from 0 to 1.
  const std::int16_t rows = static_cast<std::int16_t>((StyleCount(gCriteriaWindow) + kGridColumns - 1) / kGridColumns);
  gCriteria.gridBar = NewControl(d, &barRect, reinterpret_cast<ConstStr255Param>("\0"), true, 0, 0,
                                 static_cast<std::int16_t>(std::max(0, rows - kGridRows)), scrollBarProc, 0);
  BuildLayerList(d);
  SetDialogNumber(d, kItemMinimum, &c->minimumFaces, kValueShort);
  SetDialogNumber(d, kItemMaximum, &c->maximumFaces, kValueShort);
  SetDialogText(d, kItemNameText, c->name);
  ShowCriteria(d);
  PositionDialog(d);
  // The limits come first when both criteria are on. With neither on, no field is current and
  // field stays 0.
  if (c->criteriaOn & kCriterionFaces)
    FocusField(d, kItemMinimum);
  else if (c->criteriaOn & kCriterionName)
    FocusField(d, kItemNameText);
}

// Commands that break out of the switch end in ShowCriteria; those that return have drawn what
// they need or changed nothing to be shown.
void CriteriaCommand(DialogPtr d, std::int16_t item) {
  SelectionCriteria& c = *gCriteria.edited;
  switch (item) {
    case ok: {
      // The field being typed in is checked first, and a bad entry keeps the dialog open with that
      // field selected.
      if (CheckFaceCountFields(d, gCriteria.field, &c, 1) != 0) return;
      // Both limits are read again so that a field never left still counts.
      if ((c.criteriaOn & kCriterionFaces) &&
          (CheckFaceCountFields(d, kItemMinimum, &c, 1) != 0 || CheckFaceCountFields(d, kItemMaximum, &c, 1) != 0))
        return;
      if (c.criteriaOn & kCriterionName) CheckFaceCountFields(d, kItemNameText, &c, 0);
      // The selected layers have lived in the list box alone until now. If they cannot be stored,
      // the whole dialog is cancelled so that the record is not left half updated.
      if (!ReadLayerList(d)) {
        CancelCriteriaDialog(d);
        return;
      }
      EndCriteriaDialog(d, ok);
      return;
    }
    case cancel:
    case -2:
      CancelCriteriaDialog(d);
      return;
    case kItemMinimum:
    case kItemMaximum:
    case kItemNameText:
      if (gCriteria.field != item) {
        // The field being left is stored without comparing the limits. To go from 1-5 to 10-20 the
        // user must pass through 10-5, which would otherwise raise the alert.
        CheckFaceCountFields(d, gCriteria.field, &c, 0);
        gCriteria.field = item;
      }
      return;
    case kItemTypes:
      c.criteriaOn ^= kCriterionTypes;
      break;
    case kItemSymbols:
      // With the Option key held, the click opens the symbol criteria instead of toggling the box.
      // Symbols are turned on and shown first, as the details matter only for them.
      if (KeyMapShows(kKeyMapOption)) {
        c.objectTypes |= kTypeSymbols;
        ShowCriteria(d);
        // The result is not needed: the symbol dialog has either changed the record or put it back
        // by the time it ends.
        RunDialog(kSymbolCriteriaDialog);
        SetPort(d);
      } else {
        c.objectTypes ^= kTypeSymbols;
      }
      break;
    case kItemStyle:
      c.criteriaOn ^= kCriterionStyle;
      break;
    case kItemLayer:
      c.criteriaOn ^= kCriterionLayer;
      break;
    case kItemTransparency:
      c.criteriaOn ^= kCriterionTransparency;
      break;
    case kItemTransparent:
    case kItemOpaque:
      c.transparency = item == kItemTransparent ? 1 : 0;
      break;
    case kItemShadowCasting:
      c.criteriaOn ^= kCriterionShadows;
      break;
    case kItemNoShadows:
    case kItemShadows:
      c.shadows = item == kItemShadows ? 1 : 0;
      break;
    case kItemFaces:
    case kItemName: {
      // A bad entry in the current field stops the switch, so a criterion cannot be turned on or
      // off over an unchecked number.
      if (CheckFaceCountFields(d, gCriteria.field, &c, 1) != 0) return;
      const std::int32_t bit = item == kItemFaces ? kCriterionFaces : kCriterionName;
      c.criteriaOn ^= bit;
      ShowCriteria(d);
      // Turning the criterion on takes the user straight to its text field, after ShowCriteria has
      // enabled it.
      if (c.criteriaOn & bit) FocusField(d, item == kItemFaces ? kItemMinimum : kItemNameText);
      return;
    }
    case kItemAll:
      SelectAllCriteria(gCriteriaWindow, &c);
      c.applyTo = 3;
      // The rows are selected on screen only; ReadLayerList turns them into wanted layers on OK.
      SelectAllLayerRows(d, true);
      break;
    case kItemNone: {
      // The apply-to choice and the instances' layer display stay.
      const std::uint8_t applyTo = c.applyTo;
      // Saved before ResetSelectionCriteria and merged back after it, so that this one bit
      // outlives the reset.
      const std::int32_t layers = c.symbol.wanted & kWantedDefinitionLayers;
      ResetSelectionCriteria(&c);
      c.applyTo = applyTo;
      c.symbol.wanted = (c.symbol.wanted & ~kWantedDefinitionLayers) | layers;
      SelectAllLayerRows(d, false);
      break;
    }
    case kItemUnghosted:
    case kItemGhosted: {
      const std::uint8_t bit = item == kItemUnghosted ? 1 : 2;
      // Refuses to clear the last of the two choices: with applyTo 1, a click on Unghosted leaves
      // nothing and is ignored.
      if ((c.applyTo & bit) && !(c.applyTo & ~bit & 3)) return;
      c.applyTo ^= bit;
      break;
    }
    case kItemAdd:
    case kItemRemove:
      if (!gCriteria.selectionEmpty) c.add = item == kItemAdd ? 1 : 0;
      break;
    case kItemSmoothShading:
      c.criteriaOn ^= kCriterionSmoothing;
      break;
    case kItemSmoothingOn:
    case kItemSmoothingOff:
      c.smoothing = item == kItemSmoothingOn ? c.smoothing | kSmoothingOn : c.smoothing & ~kSmoothingOn;
      break;
    case kItemSmoothAll:
    case kItemSmoothBy:
      c.smoothing = item == kItemSmoothAll ? c.smoothing | kSmoothAll : c.smoothing & ~kSmoothAll;
      break;
    case kItemIgnoreCase:
      c.nameOptions ^= kIgnoreCase;
      break;
    default:
      if (item >= kItemSolids && item <= kItemTextObjects) {
        // Items 5 to 11 toggle bits 0 to 6. Symbols, item 12, has its own case above because of
        // the Option key.
        c.objectTypes ^= 1 << (item - kItemSolids);
      } else if (item >= kItemByAngle && item <= kItemBySides) {
        ToggleKeepingOne(&c.smoothing, 1 << (item - kItemByAngle + 3), kSmoothByAngle | kSmoothByFace | kSmoothBySides);
      } else {
        return;
      }
      break;
  }
  ShowCriteria(d);
}

// ---------------------------------------------------------------------------------------------
// Dialog 2992

struct SymbolDialog {
  // Points into the record that gCriteria edits, not to a record of its own.
  SymbolInstanceCriteria* edited = nullptr;
  // Its two arrays belong to the dialog and are freed when it ends, so the record must not be
  // given their pointers.
  SymbolInstanceCriteria saved{};
  std::vector<std::string> libraries;    // the library list's rows
  std::vector<std::string> definitions;  // the definition list's rows
  bool copied = false;                    // `saved` holds the criteria as the dialog found them
};
SymbolDialog gSymbol;

// The callback for the library and definition listings; context is the vector to fill. A name
// already there is skipped, so a definition found in several libraries gives one row.
void AddName(void* context, const char* name) {
  auto* names = static_cast<std::vector<std::string>*>(context);
  if (std::find(names->begin(), names->end(), name) == names->end()) names->emplace_back(name);
}

template <class Names>
bool Listed(const Names* names, std::int16_t last, const std::string& name) {
  for (std::int16_t i = 0; i <= last; ++i)
    if (name == names[i]) return true;
  return false;
}

void FillList(DialogPtr d, std::int16_t item, const std::vector<std::string>& rows, const char (*selected)[kCriteriaSymbolNameSize],
              std::int16_t lastSelected) {
  // The rows go in with the order of the vector, because SelectedRows later takes a row number as
  // an index into it.
  win32::SendDlgItemMessageA(d, item, win32::LB_RESETCONTENT, 0, 0);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    win32::SendDlgItemMessageA(d, item, win32::LB_ADDSTRING, 0, reinterpret_cast<win32::LPARAM>(rows[row].c_str()));
    if (Listed(selected, lastSelected, rows[row]))
      win32::SendDlgItemMessageA(d, item, win32::LB_SETSEL, win32::TRUE, static_cast<win32::LPARAM>(row));
  }
}

// Reads the selection back from the screen. The rows passed must be those the list was last filled
// with.
std::vector<std::string> SelectedRows(DialogPtr d, std::int16_t item, const std::vector<std::string>& rows) {
  std::vector<std::string> out;
  for (std::size_t row = 0; row < rows.size(); ++row)
    if (win32::SendDlgItemMessageA(d, item, win32::LB_GETSEL, static_cast<win32::WPARAM>(row), 0) > 0)
      out.push_back(rows[row]);
  return out;
}

// The definitions of the libraries chosen when the library criterion is on and some
// are, else of every library; alphabetical, each once.
void BuildDefinitionList(DialogPtr d) {
  std::vector<std::string> chosen;
  // Asks the library list for its selected rows, so that list must have been filled and selected
  // before this runs.
  if (gSymbol.edited->criteriaOn & kSymbolLibrary) chosen = SelectedRows(d, kItemLibraryList, gSymbol.libraries);
  std::vector<const char*> names;
  // These pointers borrow the strings in chosen, which must stay alive and unchanged until the
  // listing is done.
  for (const std::string& s : chosen) names.push_back(s.c_str());
  gSymbol.definitions.clear();
  ListSymbolDefinitionNames(gCriteriaWindow, names.empty() ? nullptr : names.data(),
                            static_cast<std::int16_t>(names.size()), AddName, &gSymbol.definitions);
  std::sort(gSymbol.definitions.begin(), gSymbol.definitions.end(),
            [](const std::string& a, const std::string& b) { return win32::lstrcmpA(a.c_str(), b.c_str()) < 0; });
  // The selected rows are those named in the record, which is why All and None change the record
  // before they rebuild this list.
  FillList(d, kItemDefinitionList, gSymbol.definitions, gSymbol.edited->definitions, gSymbol.edited->lastDefinition);
}

void ShowSymbolCriteria(DialogPtr d) {
  const SymbolInstanceCriteria& s = *gSymbol.edited;
  const bool color = s.criteriaOn & kSymbolColorDisplay;
  Check(d, kItemColorDisplay, color);
  for (std::int16_t item = kItemObjectColor; item <= kItemDefinitionColors; ++item) {
    // Item 5 shows bit 3 (8) and item 7 bit 5 (32), the bits that InstanceMatchesCriteria picks
    // with 3 plus the display value.
    Check(d, item, s.wanted & (1 << (item - kItemObjectColor + 3)));
    Enable(d, item, color);
  }
  const bool layer = s.criteriaOn & kSymbolLayerDisplay;
  Check(d, kItemLayerDisplay, layer);
  // The two buttons show one bit from both sides, so one of them is on at all times.
  Check(d, kItemObjectLayer, !(s.wanted & kWantedDefinitionLayers));
  Check(d, kItemDefinitionLayers, s.wanted & kWantedDefinitionLayers);
  Enable(d, kItemObjectLayer, layer);
  Enable(d, kItemDefinitionLayers, layer);
  const bool detail = s.criteriaOn & kSymbolDetail;
  Check(d, kItemDetail, detail);
  for (std::int16_t item = kItemLevel1; item <= kItemLevel3; ++item) {
    Check(d, item, s.wanted & (1 << (item - kItemLevel1)));
    Enable(d, item, detail);
  }
  Check(d, kItemLibrary, s.criteriaOn & kSymbolLibrary);
  EnableList(d, kItemLibraryList, s.criteriaOn & kSymbolLibrary);
  Check(d, kItemDefinition, s.criteriaOn & kSymbolDefinition);
  EnableList(d, kItemDefinitionList, s.criteriaOn & kSymbolDefinition);
}

// The selected rows into a name array (names cut to 32 characters); false when it
// cannot grow.
bool StoreNames(const std::vector<std::string>& rows, char (**names)[kCriteriaSymbolNameSize], std::int16_t* last,
                std::int16_t* capacity, std::int32_t chunk) {
  *last = -1;
  // No selected rows is a valid result: last is already -1, and the array keeps its room for
  // later.
  if (rows.empty()) return true;
  if (!EnsureRoom(names, capacity, static_cast<std::int16_t>(rows.size()), chunk)) {
    ReportMemoryError(-2, chunk);
    return false;
  }
  for (const std::string& s : rows) {
    char* out = (*names)[++*last];
    // The slot may hold an older, longer name. Clearing it first means that a short name is
    // followed by zeros, and a name of 40 bytes is stored as its first 32.
    std::memset(out, 0, kCriteriaSymbolNameSize);
    std::memcpy(out, s.data(), std::min<std::size_t>(s.size(), 32));
  }
  return true;
}

void EndSymbolDialog(DialogPtr d, std::int16_t item) {
  // Frees the dialog's own copy. This also serves an opening that failed halfway, before both
  // arrays were made.
  FreeArray(&gSymbol.saved.libraries, &gSymbol.saved.libraryCapacity);
  FreeArray(&gSymbol.saved.definitions, &gSymbol.saved.definitionCapacity);
  // As in the first dialog, cleared before the end so that WM_DESTROY does not end it again.
  gSymbol.edited = nullptr;
  SetDialogResult(FindDialogLevel(d), item == ok ? 1 : 0);
  EndDialogOnItem(d, item);
}

void CancelSymbolDialog(DialogPtr d) {
  SymbolInstanceCriteria& s = *gSymbol.edited;
  s.criteriaOn = gSymbol.saved.criteriaOn;
  s.wanted = gSymbol.saved.wanted;
  // The names are copied back one by one into the record's own arrays. Assigning the saved struct
  // would leave the record with pointers that EndSymbolDialog is about to free.
  s.lastLibrary = -1;
  s.lastDefinition = -1;
  for (std::int16_t i = 0; i <= gSymbol.saved.lastLibrary && i < s.libraryCapacity; ++i)
    std::memcpy(s.libraries[++s.lastLibrary], gSymbol.saved.libraries[i], kCriteriaSymbolNameSize);
  for (std::int16_t i = 0; i <= gSymbol.saved.lastDefinition && i < s.definitionCapacity; ++i)
    std::memcpy(s.definitions[++s.lastDefinition], gSymbol.saved.definitions[i], kCriteriaSymbolNameSize);
  EndSymbolDialog(d, cancel);
}

void OpenSymbolDialog(DialogPtr d) {
  InitDialogStore(d, kSymbolCriteriaDialog, 0);
  gSymbol = SymbolDialog{};
  gSymbol.edited = gCriteria.edited ? &gCriteria.edited->symbol : nullptr;
  // Without the first dialog there is no record to edit, so this one ends at once.
  if (!gSymbol.edited) {
    EndSymbolDialog(d, cancel);
    return;
  }
  const SymbolInstanceCriteria& s = *gSymbol.edited;
  gSymbol.saved.criteriaOn = s.criteriaOn;
  gSymbol.saved.wanted = s.wanted;
  gSymbol.saved.lastLibrary = gSymbol.saved.lastDefinition = -1;
  // The copy's arrays get the capacity of the record's, so the loops below have room for its
  // names.
  if (!NewArray(&gSymbol.saved.libraries, &gSymbol.saved.libraryCapacity, s.libraryCapacity, 10) ||
      !NewArray(&gSymbol.saved.definitions, &gSymbol.saved.definitionCapacity, s.definitionCapacity, 20)) {
    EndSymbolDialog(d, cancel);
    return;
  }
  for (std::int16_t i = 0; i <= s.lastLibrary; ++i)
    std::memcpy(gSymbol.saved.libraries[++gSymbol.saved.lastLibrary], s.libraries[i], kCriteriaSymbolNameSize);
  for (std::int16_t i = 0; i <= s.lastDefinition; ++i)
    std::memcpy(gSymbol.saved.definitions[++gSymbol.saved.lastDefinition], s.definitions[i], kCriteriaSymbolNameSize);
  // From here on the copy is whole and may be written back. Before this point WM_DESTROY must not
  // cancel with it, or the record would lose names.
  gSymbol.copied = true;
  ListSymbolLibraryNames(gCriteriaWindow, AddName, &gSymbol.libraries);
  // The library list comes first, because BuildDefinitionList reads its selection.
  FillList(d, kItemLibraryList, gSymbol.libraries, s.libraries, s.lastLibrary);
  BuildDefinitionList(d);
  ShowSymbolCriteria(d);
  PositionDialog(d);
}

void SymbolCommand(DialogPtr d, std::int16_t item, std::uint16_t notification) {
  SymbolInstanceCriteria& s = *gSymbol.edited;
  switch (item) {
    case ok: {
      SymbolInstanceCriteria& e = *gSymbol.edited;
      // The two stores run in order and the second is skipped if the first fails. Either failure
      // cancels, which puts back names already replaced.
      if (!StoreNames(SelectedRows(d, kItemLibraryList, gSymbol.libraries), &e.libraries, &e.lastLibrary,
                      &e.libraryCapacity, 10) ||
          !StoreNames(SelectedRows(d, kItemDefinitionList, gSymbol.definitions), &e.definitions, &e.lastDefinition,
                      &e.definitionCapacity, 20)) {
        CancelSymbolDialog(d);
        return;
      }
      EndSymbolDialog(d, ok);
      return;
    }
    case cancel:
    case -2:
      CancelSymbolDialog(d);
      return;
    case kItemColorDisplay:
      s.criteriaOn ^= kSymbolColorDisplay;
      break;
    case kItemLayerDisplay:
      s.criteriaOn ^= kSymbolLayerDisplay;
      break;
    case kItemObjectLayer:
    case kItemDefinitionLayers:
      s.wanted = item == kItemDefinitionLayers ? s.wanted | kWantedDefinitionLayers : s.wanted & ~kWantedDefinitionLayers;
      break;
    case kItemDetail:
      s.criteriaOn ^= kSymbolDetail;
      break;
    case kItemLibrary:
      s.criteriaOn ^= kSymbolLibrary;
      // The criterion decides whether the selected libraries or all of them supply definitions, so
      // the list changes with it.
      BuildDefinitionList(d);
      break;
    case kItemDefinition:
      s.criteriaOn ^= kSymbolDefinition;
      break;
    case kItemLibraryList:
      // A list box sends other notifications too; just a changed selection calls for new
      // definitions.
      if (notification == win32::LBN_SELCHANGE) BuildDefinitionList(d);
      return;
    case kItemSymbolAll:
      // Order matters: the record gets the names, the libraries are selected, the definitions are
      // listed for them, and then these are selected too.
      SelectAllSymbolCriteria(gCriteriaWindow, &s);
      win32::SendDlgItemMessageA(d, kItemLibraryList, win32::LB_SETSEL, win32::TRUE, static_cast<win32::LPARAM>(-1));
      BuildDefinitionList(d);
      win32::SendDlgItemMessageA(d, kItemDefinitionList, win32::LB_SETSEL, win32::TRUE,
                                 static_cast<win32::LPARAM>(-1));
      break;
    case kItemSymbolNone: {
      // None keeps the choice between object and definition layers. It is one of two buttons and
      // has no state for neither.
      const std::int32_t layers = s.wanted & kWantedDefinitionLayers;
      ResetSymbolCriteria(&s);
      s.wanted = (s.wanted & ~kWantedDefinitionLayers) | layers;
      win32::SendDlgItemMessageA(d, kItemLibraryList, win32::LB_SETSEL, win32::FALSE, static_cast<win32::LPARAM>(-1));
      BuildDefinitionList(d);
      win32::SendDlgItemMessageA(d, kItemDefinitionList, win32::LB_SETSEL, win32::FALSE,
                                 static_cast<win32::LPARAM>(-1));
      break;
    }
    default:
      if (item >= kItemObjectColor && item <= kItemDefinitionColors) {
        // The mask 0x38 covers bits 3 to 5, the colour displays, and 0x7 below covers bits 0 to 2,
        // the detail levels. In both groups one box has to stay on, or no instance could match.
        ToggleKeepingOne(&s.wanted, 1 << (item - kItemObjectColor + 3), 0x38);
      } else if (item >= kItemLevel1 && item <= kItemLevel3) {
        ToggleKeepingOne(&s.wanted, 1 << (item - kItemLevel1), 0x7);
      } else {
        return;
      }
      break;
  }
  ShowSymbolCriteria(d);
}

}  // namespace

std::int16_t CopySelectionCriteria(const SelectionCriteria* from, SelectionCriteria* to) {
  // A shallow copy that holds on to the destination's own arrays while they grow and while the
  // struct is overwritten.
  SelectionCriteria keep = *to;
  if (!EnsureRoom(&keep.layers, &keep.layerCapacity, static_cast<std::int16_t>(from->lastLayer + 1), 10) ||
      !EnsureRoom(&keep.symbol.libraries, &keep.symbol.libraryCapacity,
                  static_cast<std::int16_t>(from->symbol.lastLibrary + 1), 10) ||
      !EnsureRoom(&keep.symbol.definitions, &keep.symbol.definitionCapacity,
                  static_cast<std::int16_t>(from->symbol.lastDefinition + 1), 20)) {
    // Some arrays may have been replaced before the failure and their old blocks released, so the
    // destination must take the current pointers. Its other fields are unchanged.
    to->layers = keep.layers, to->layerCapacity = keep.layerCapacity;
    to->symbol.libraries = keep.symbol.libraries, to->symbol.libraryCapacity = keep.symbol.libraryCapacity;
    to->symbol.definitions = keep.symbol.definitions, to->symbol.definitionCapacity = keep.symbol.definitionCapacity;
    ReportMemoryError(-2, 10);
    return -2;
  }
  *to = *from;
  // The assignment has put the source's pointers into the destination. Its own arrays go back in,
  // or both records would share arrays and freeing one would ruin the other.
  to->layers = keep.layers, to->layerCapacity = keep.layerCapacity;
  to->symbol.libraries = keep.symbol.libraries, to->symbol.libraryCapacity = keep.symbol.libraryCapacity;
  to->symbol.definitions = keep.symbol.definitions, to->symbol.definitionCapacity = keep.symbol.definitionCapacity;
  // lastLayer is an index, so 2 means three entries of two bytes, 6 bytes in all. With -1 there is
  // nothing to copy and the arrays are not touched.
  if (from->lastLayer >= 0) std::memcpy(to->layers, from->layers, sizeof(std::int16_t) * (from->lastLayer + 1));
  if (from->symbol.lastLibrary >= 0)
    std::memcpy(to->symbol.libraries, from->symbol.libraries, kCriteriaSymbolNameSize * (from->symbol.lastLibrary + 1));
  if (from->symbol.lastDefinition >= 0)
    std::memcpy(to->symbol.definitions, from->symbol.definitions,
                kCriteriaSymbolNameSize * (from->symbol.lastDefinition + 1));
  return 0;
}

void SelectAllCriteria(std::int16_t window, SelectionCriteria* c) {
  // -1 has every bit set, so this turns on all criteria at once. The layers and the apply-to
  // choice are left to the caller.
  c->criteriaOn = -1;
  c->objectTypes = -1;
  const WindowColorTable* table =
      ValidSlot(window) && gWindowRecords[window].colorTable ? gWindowRecords[window].colorTable : gDefaultColorTable;
  // Flags exist for a fixed number of styles, so a longer colour table is cut to that number.
  const int colors = table ? std::min<int>(table->colorCount, kCriteriaStyleFlags) : 0;
  for (int k = 0; k < colors; ++k) c->styleFlags[k] = 1;
}

void SelectAllSymbolCriteria(std::int16_t window, SymbolInstanceCriteria* s) {
  s->criteriaOn = -1;
  // Sets every bit but the layer display, which keeps the value it had because it is a choice
  // between two and not something to add.
  s->wanted = (-1 & ~kWantedDefinitionLayers) | (s->wanted & kWantedDefinitionLayers);
  std::vector<std::string> libraries, definitions;
  ListSymbolLibraryNames(window, AddName, &libraries);
  // No library names are given, which asks for the definitions of every library.
  ListSymbolDefinitionNames(window, nullptr, 0, AddName, &definitions);
  StoreNames(libraries, &s->libraries, &s->lastLibrary, &s->libraryCapacity, 10);
  StoreNames(definitions, &s->definitions, &s->lastDefinition, &s->definitionCapacity, 20);
}

std::int16_t CheckFaceCountFields(DialogPtr dialog, std::int16_t item, SelectionCriteria* criteria,
                                  std::int16_t compare) {
  // 0 means that no field has had the keyboard yet, so there is nothing to check.
  if (item == 0) return 0;
  if (item == kItemNameText) {
    char text[256] = {};
    GetDialogText(dialog, item, text);
    // The name takes any text, so it is stored without a check and cut to the room in the record.
    std::snprintf(criteria->name, sizeof criteria->name, "%s", text);
    return 0;
  }
  if (item != kItemMinimum && item != kItemMaximum) return 0;
  std::int16_t value = 0;
  // Takes 1 to kFacesMaximum. On failure the text is selected for retyping, the record stays
  // unchanged, and the result 1 tells the caller to stop.
  if (GetDialogInteger(dialog, item, &value, "Invalid Number Of Faces.", 1, kFacesMaximum) != kFieldStored) {
    SelIText(dialog, item, 0, 32767);
    return 1;
  }
  SetDialogNumber(dialog, item, &value, kValueShort);
  const std::int16_t otherItem = item == kItemMinimum ? kItemMaximum : kItemMinimum;
  std::int16_t other = item == kItemMinimum ? criteria->maximumFaces : criteria->minimumFaces;
  // The other limit is read from its field too, so the comparison uses what is on screen and not
  // just what was stored earlier.
  GetDialogInteger(dialog, otherItem, &other, "", 1, kFacesMaximum);
  const std::int16_t minimum = item == kItemMinimum ? value : other;
  const std::int16_t maximum = item == kItemMinimum ? other : value;
  // With compare 0 the value is stored even if the limits cross. With compare 1, a minimum of 10
  // against a maximum of 5 fails here, raises the alert and stores nothing.
  if (!compare || maximum >= minimum) {
    (item == kItemMinimum ? criteria->minimumFaces : criteria->maximumFaces) = value;
    return 0;
  }
  SetAlertText(GetIndCString(kMessageTexts, kMinMaxText));
  ShowAlert(kMinMaxAlert, 1);
  EmptyParamTexts();
  // The alert has had its own window, so the port is set back to the dialog before the field is
  // selected.
  SetPort(dialog);
  SelIText(dialog, item, 0, 32767);
  return 1;
}

win32::INT_PTR SelectionCriteriaDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                           win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG:
      // Checked before opening, because OpenCriteriaDialog indexes the window records with this
      // value.
      if (!ValidSlot(gCriteriaWindow)) {
        EndDialogOnItem(dialog, cancel);
        return win32::TRUE;
      }
      OpenCriteriaDialog(dialog);
      return win32::TRUE;
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      if (gCriteria.edited && gCriteria.dialog == dialog && !DialogEndingOnOk(dialog)) CancelCriteriaDialog(dialog);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      // Controls send commands while they are being filled. Those are swallowed until the dialog
      // is open, as are any that come after the record has been let go.
      if (gDialogOpening || !gCriteria.edited || gCriteria.dialog != dialog) return win32::TRUE;
      CriteriaCommand(dialog, static_cast<std::int16_t>(win32::LOWORD(wParam)));
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Catches mouse clicks on the grid, its scroll bar and the two popups, which CriteriaCommand has
// no cases for. Other events go on to DecoratedDialogFilter.
std::int16_t SelectionCriteriaDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (event && event->what == mouseDown && gCriteria.dialog == dialog && gCriteria.edited) {
    GrafPtr saved = CurrentPort();
    SetPort(dialog);
    Point where = event->where;
    // The event has screen coordinates, while the rectangles below are in the dialog's own.
    GlobalToLocal(&where);
    SelectionCriteria& c = *gCriteria.edited;
    const bool name = c.criteriaOn & kCriterionName;
    const Rect grid = GridRect(dialog);
    Rect box{};
    std::int16_t chosen = 0;
    bool handled = true;
    ControlHandle control = nullptr;
    if (where.h >= grid.left && where.h < grid.right && where.v >= grid.top && where.v < grid.bottom) {
      ClickStyleGrid(dialog, where);
    } else if (gCriteria.gridBar && FindControl(where, dialog, &control) && control == gCriteria.gridBar) {
      // A click on the bar counts as handled even with the criterion off; it just has no effect.
      if (c.criteriaOn & kCriterionStyle) {
        const std::int16_t part = FindControl(where, dialog, &control);
        // The thumb is tracked without an action, and the grid is drawn once when it is let go.
        // Arrows and page areas scroll and redraw through ScrollStyleGrid while the mouse is held.
        if (part == inThumb) {
          TrackControl(control, where, nullptr);
          DrawStyleGrid(dialog);
        } else {
          TrackControl(control, where, ScrollStyleGrid);
        }
      }
    } else if (GetDialogPopupBox(dialog, kWhichNamesPopup, &box) && where.h >= box.left && where.h < box.right &&
               where.v >= box.top && where.v < box.bottom) {
      // The popup is tracked only while the name criterion is on. Item 1 is stored as 0 in the low
      // two bits, and the other option bits stay as they are.
      if (name && TrackDialogPopup(dialog, kWhichNamesPopup, static_cast<std::int16_t>(WhichNames(c) + 1), where, 0, 1,
                                   &chosen) &&
          chosen > 0)
        c.nameOptions = static_cast<std::uint16_t>((c.nameOptions & ~3) | (chosen - 1));
    } else if (GetDialogPopupBox(dialog, kMatchPopup, &box) && where.h >= box.left && where.h < box.right &&
               where.v >= box.top && where.v < box.bottom) {
      if (name && TrackDialogPopup(dialog, kMatchPopup, static_cast<std::int16_t>(c.matchMode + 1), where, 0, 1,
                                   &chosen) &&
          chosen > 0)
        c.matchMode = static_cast<std::int16_t>(chosen - 1);
    } else {
      handled = false;
    }
    SetPort(saved);
    if (handled) {
      // -1 reports that no dialog item was hit, so the click does not become a command.
      if (item) *item = -1;
      return 1;
    }
  }
  return DecoratedDialogFilter(dialog, event, item, Decorate);
}

win32::INT_PTR SymbolCriteriaDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                        win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG:
      OpenSymbolDialog(dialog);
      return win32::TRUE;
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      // One whose opening stopped before its copy was whole only lets go of it.
      if (gSymbol.edited && gSymbol.copied && !DialogEndingOnOk(dialog))
        CancelSymbolDialog(dialog);
      else if (gSymbol.edited)
        EndSymbolDialog(dialog, cancel);
      return win32::FALSE;
    case win32::WM_COMMAND:
      // SymbolCommand uses the edited pointer without a check, so commands must not get through
      // before the dialog is open or after it has ended.
      if (gDialogOpening || !gSymbol.edited) return win32::TRUE;
      // The high word is the notification code, which the library list needs to tell a new
      // selection from its other messages.
      SymbolCommand(dialog, static_cast<std::int16_t>(win32::LOWORD(wParam)),
                    static_cast<std::uint16_t>(win32::HIWORD(wParam)));
      return win32::TRUE;
    default:
      return win32::FALSE;
  }
}
