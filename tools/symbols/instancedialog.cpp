/*
 * Edits the symbol instance held by gEditObject: its offset, rotation and scale in typed fields,
 * and its colour, level, library, definition and layer display in pop-ups, beside a preview when
 * only one instance is edited. Open fills the shared gState from the record and from
 * gEditMixedMask, so it must run before the field checks, clicks and filter, which all read that
 * state. Choose and ValidateInstanceField write into the live record while the dialog is up, which
 * is how the preview shows an edit at once. On ok, Finish settles the reference, rewrites the
 * pop-ups' mixed bits and applies the remaining choices through the instance setters.
 */
#include "tools/symbols/instancedialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/stringlists.h"
#include "model/colors.h"
#include "model/layers.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/project.h"
#include "model/undo.h"
#include "model/windows.h"
#include "symbols/instances.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"
#include "toolbox/dialogs.h"
#include "toolbox/menus.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "tools/edit/macrodialogs.h"
#include "tools/options/optiondialogs.h"
#include "tools/symbols/instancedialogs.h"
#include "tools/symbols/previewdraw.h"
#include "tools/symbols/symboltools.h"
#include "ui/colorpalette.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"
#include "views/planes.h"
#include "views/previewpanes.h"

// Both options outlive the dialog as globals. Open sets them to 0 while several instances are
// edited, and Finish then puts the saved values back.
std::uint8_t gInstanceRelativeToPlane = 1;
std::uint8_t gInstanceScaleLock = 1;

namespace {

namespace instdlg {

constexpr std::int32_t kSeveralDialog = 5084;
// Each vector takes three consecutive items in x, y, z order. The code relies on this: item - 4 is
// the bit number in gEditMixedMask and (item - 4) % 3 is the axis.
constexpr std::int16_t kOffsetField = 4;
constexpr std::int16_t kRotationField = 7;
constexpr std::int16_t kScaleField = 10;
constexpr std::int16_t kScaleLockItem = 18;
constexpr std::int16_t kPopupsItem = 23;
constexpr std::int16_t kColorTitle = 25;
constexpr std::int16_t kLevelTitle = 26;
constexpr std::int16_t kLibraryTitle = 27;
constexpr std::int16_t kDefinitionTitle = 28;
constexpr std::int16_t kPaneItem = 29;
constexpr std::int16_t kRelativeItem = 30;
constexpr std::int16_t kLayerTitle = 31;
constexpr std::int16_t kPaneButtonRow = 20;
constexpr std::int16_t kFields[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 0};
// Marks a library or definition that can't be found, and a detail level the definition doesn't
// have. Choose recognises a missing entry by this mark, so no ordinary entry of those pop-ups may
// carry it.
constexpr std::int16_t kMissingMark = 215;
// These continue above the nine field bits of gEditMixedMask: offset uses 1 to 4, rotation 8 to
// 0x20 and scale 0x40 to 0x100.
constexpr std::int32_t kMaskColor = 0x200, kMaskLevel = 0x400, kMaskLibrary = 0x800, kMaskDefinition = 0x1000,
                       kMaskLayer = 0x2000;
// Slot numbers index State::items and State::counts, and several loops run over 0 to 4, so the
// slots must stay contiguous.
constexpr std::int16_t kColorSlot = 0, kLevelSlot = 1, kLibrarySlot = 2, kDefinitionSlot = 3, kLayerSlot = 4;
constexpr const char* kMixed = "***";
constexpr double kChangeLimit = 1e-6;

// There is one instance of this, so only one such dialog can be open at a time. Open resets it;
// its contents stay behind after the dialog closes.
struct State {
  DialogPtr dialog = nullptr;
  std::int16_t window = -1;
  bool several = false;
  // True from InstallPopups until Finish. Drawing, clicks and the public pop-up functions do
  // nothing while it is false.
  bool popups = false;
  // Points at the project's own record, not a copy. It stays null when Open finds no instance to
  // edit, which is why Check and Finish test it.
  SymbolInstanceRecord* record = nullptr;
  SymbolInstanceRecord saved{};
  // Index in the window's reference table when the dialog opened. It supplies the names shown for
  // a missing library or definition, and is put back when the choice can't be resolved.
  std::int16_t openedReference = -1;
  std::int16_t colorDisplay = 0, level = 0, layerDisplay = 0;  // -1 mixed
  std::int16_t openedColor = 0, openedLayer = 0;
  std::int16_t library = -1, definition = -1;  // positions; -2 mixed, -1 missing
  std::uint8_t savedRelative = 1, savedLock = 1;
  Rect pane{};
  Rect paneItem{};
  std::int16_t items[5] = {1, 1, 1, 1, 1};  // pop-ups' current menu items
  // Item counts taken when each pop-up was last filled. Choose compares against them to recognise
  // an extra entry at the end of the menu.
  std::int16_t counts[5] = {0, 0, 0, 0, 0};
};
State gState;

bool Mixed(std::int32_t bit) { return (gEditMixedMask & bit) != 0; }

const ReferencePlane* ActivePlane() {
  return WindowReferencePlane(gState.window, static_cast<std::int16_t>(gWindowRecords[gState.window].activePlane & 3));
}

// Without an active reference plane, or with several instances, the vectors are shown as stored
// even if the option is on.
bool Relative() { return gInstanceRelativeToPlane && !gState.several && ActivePlane(); }

// Converts a copy, so the record keeps its stored coordinates. ValidateInstanceField makes the
// opposite conversion by passing false as the third argument.
ModelPoint ShownOffset() {
  ModelPoint p = gState.record->offset;
  if (Relative()) PlaneRelativeInstanceVector(gState.window, false, true, &p);
  return p;
}

ModelPoint ShownRotation() {
  ModelPoint a = gState.record->rotation;
  if (Relative()) PlaneRelativeInstanceVector(gState.window, true, true, &a);
  return a;
}

double& Component(ModelPoint& p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }

// The mixed bit follows from the axis: for z (i = 2) the offset uses bit 4, the rotation 0x20 and
// the scale 0x100. A mixed component shows the placeholder instead of this record's value.
void ShowVectors(DialogPtr d) {
  ModelPoint offset = ShownOffset(), rotation = ShownRotation(), scale = gState.record->scale;
  for (int i = 0; i < 3; ++i) {
    const auto f = static_cast<std::int16_t>(i);
    if (Mixed(1 << i)) SetDialogText(d, static_cast<std::int16_t>(kOffsetField + f), kMixed);
    else ShowLength(d, static_cast<std::int16_t>(kOffsetField + f), Component(offset, i));
    if (Mixed(8 << i)) SetDialogText(d, static_cast<std::int16_t>(kRotationField + f), kMixed);
    else ShowAngle(d, static_cast<std::int16_t>(kRotationField + f), Component(rotation, i));
    if (Mixed(0x40 << i)) SetDialogText(d, static_cast<std::int16_t>(kScaleField + f), kMixed);
    else ShowReal(d, static_cast<std::int16_t>(kScaleField + f), Component(scale, i));
  }
}

void InvalidatePane(DialogPtr d) {
  if (!gState.several && d) InvalidateDialogItem(d, kPaneItem);
}

// Positions of the record's reference, -1 where it is not open or not found.
void ReferencePositions(std::int16_t* library, std::int16_t* definition) {
  *library = *definition = -1;
  const SymbolReferenceTable* refs = ReferenceTableOf(gState.window);
  const std::int16_t r = gState.record->reference;
  if (!refs || r < 0 || r > refs->lastEntry) return;
  const SymbolReference& e = refs->entries[r];
  if (!OpenLibrary(gState.window, e.libraryIndex)) return;
  GetLibraryListPosition(gState.window, e.libraryIndex, library);
  // An open library whose definition is gone keeps its position and leaves only the definition at
  // -1, so the two pop-ups can report different things.
  if (LiveDefinition(gState.window, e.libraryIndex, e.definitionIndex))
    GetDefinitionListPosition(gState.window, e.libraryIndex, e.definitionIndex, definition);
}

// Turns a list position into a library index. Both special positions, -1 for missing and -2 for
// mixed, come out as -1, so callers need only one test.
std::int16_t LibraryIndexAt(std::int16_t position) {
  std::int16_t index = -1;
  if (position < 0 || GetLibraryAtListPosition(gState.window, position, &index) != 0) return -1;
  return index;
}

std::int16_t DefinitionIndexAt(std::int16_t library, std::int16_t position) {
  std::int16_t index = -1;
  if (library < 0 || position < 0 || GetDefinitionAtListPosition(gState.window, library, position, &index) != 0)
    return -1;
  return index;
}

const SymbolReference* OpenedReference() {
  const SymbolReferenceTable* refs = ReferenceTableOf(gState.window);
  const std::int16_t r = gState.openedReference;
  return refs && r >= 0 && r <= refs->lastEntry ? &refs->entries[r] : nullptr;
}

// Menu text is a length byte followed by the characters without a terminator, so longer text is
// cut at 255 bytes to fit the 256-byte buffer.
void SetPopupItemText(MenuHandle m, std::int16_t item, const char* text) {
  if (!m || !text) return;
  unsigned char p[256];
  const std::size_t n = std::min<std::size_t>(std::strlen(text), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text, n);
  SetMenuItemText(m, item, p);
}

MenuHandle PopupMenu(std::int16_t slot) {
  MenuHandle m = nullptr;
  GetDialogPopup(gState.dialog, slot, &m, nullptr, nullptr, nullptr);
  return m;
}

// Call this after the last item is appended, since the count is read from the menu as it stands.
void SetPopupItem(std::int16_t slot, std::int16_t item) {
  gState.items[slot] = item;
  gState.counts[slot] = DialogPopupItemCount(gState.dialog, slot);
}

// Fills the pop-up with the library's live definitions in list order, so position 3 is menu item
// 4. A missing or mixed choice gets one more entry at the end, which becomes the current item.
void RebuildDefinitionPopup(DialogPtr d) {
  RemoveDialogPopup(d, kDefinitionSlot);
  if (InstallDialogPopup(d, 289, kDefinitionTitle, kDefinitionSlot) != 0) return;
  MenuHandle m = PopupMenu(kDefinitionSlot);
  const std::int16_t lib = LibraryIndexAt(gState.library);
  std::int16_t count = 0;
  if (gState.library >= 0 && lib >= 0) {
    for (std::int16_t pos = 0;; ++pos) {
      const std::int16_t index = DefinitionIndexAt(lib, pos);
      const SymbolDefinition* def = LiveDefinition(gState.window, lib, index);
      // The first position without a live definition ends the list; the loop has no other exit.
      if (!def) break;
      AppendPopupItem(m, def->name, 1);
      ++count;
    }
  }
  std::int16_t item = static_cast<std::int16_t>(gState.definition + 1);
  // The missing case is tested first and takes its name from the opened reference. With a missing
  // library no definitions are listed, so count is 0 and the marked entry becomes item 1.
  if (gState.definition == -1 || gState.library == -1) {
    const SymbolReference* e = OpenedReference();
    AppendPopupItem(m, e ? e->definitionName : "", 1);
    SetItemMark(m, static_cast<std::int16_t>(count + 1), kMissingMark);
    item = static_cast<std::int16_t>(count + 1);
  } else if (gState.definition == -2 || gState.library == -2) {
    AppendPopupItem(m, kMixed, 1);
    item = static_cast<std::int16_t>(CountMItems(m));
  }
  FitDialogPopupWidth(d, kDefinitionSlot);
  SetPopupItem(kDefinitionSlot, item);
}

// Bit l of the definition's flags says whether level l exists: level 2 is bit 4 and menu item 3.
// Absent levels are marked but stay in the menu. A mixed level adds a fourth item.
void RebuildLevelPopup(DialogPtr d) {
  RemoveDialogPopup(d, kLevelSlot);
  if (InstallDialogPopup(d, 290, kLevelTitle, kLevelSlot) != 0) return;
  MenuHandle m = PopupMenu(kLevelSlot);
  const std::int16_t lib = LibraryIndexAt(gState.library);
  const SymbolDefinition* def =
      gState.definition >= 0 ? LiveDefinition(gState.window, lib, DefinitionIndexAt(lib, gState.definition)) : nullptr;
  if (def)
    for (std::int16_t l = 0; l < 3; ++l)
      if (!(def->flags & (1 << l))) SetItemMark(m, static_cast<std::int16_t>(l + 1), kMissingMark);
  std::int16_t item = static_cast<std::int16_t>(gState.level + 1);
  if (gState.level < 0) {
    AppendPopupItem(m, kMixed, 1);
    item = 4;
  }
  SetPopupItem(kLevelSlot, item);
}

void InstallPopups(DialogPtr d) {
  // Set before anything is installed, so that Finish removes the pop-ups even if one of the
  // installs below fails.
  gState.popups = true;
  if (InstallDialogPopup(d, 286, kColorTitle, kColorSlot) == 0) {
    MenuHandle m = PopupMenu(kColorSlot);
    SetPopupItemText(m, 1, GetIndCString(1024, 15));
    if (gState.colorDisplay < 0) AppendPopupItem(m, kMixed, 1);
    FitDialogPopupWidth(d, kColorSlot);
    SetPopupItem(kColorSlot, gState.colorDisplay < 0 ? 4 : static_cast<std::int16_t>(gState.colorDisplay + 1));
  }
  RebuildLevelPopup(d);
  if (InstallDialogPopup(d, 288, kLibraryTitle, kLibrarySlot) == 0) {
    MenuHandle m = PopupMenu(kLibrarySlot);
    FillLibraryPopup(gState.window, m, 2);
    // Counted before the extra entry is appended, so count + 1 is the item number of that entry.
    const std::int16_t count = CountMItems(m);
    std::int16_t item = static_cast<std::int16_t>(gState.library + 1);
    if (gState.library == -1) {
      const SymbolReference* e = OpenedReference();
      AppendPopupItem(m, e ? e->libraryName : "", 1);
      SetItemMark(m, static_cast<std::int16_t>(count + 1), kMissingMark);
      item = static_cast<std::int16_t>(count + 1);
    } else if (gState.library == -2) {
      AppendPopupItem(m, kMixed, 1);
      item = static_cast<std::int16_t>(count + 1);
    }
    FitDialogPopupWidth(d, kLibrarySlot);
    SetPopupItem(kLibrarySlot, item);
  }
  RebuildDefinitionPopup(d);
  if (InstallDialogPopup(d, 287, kLayerTitle, kLayerSlot) == 0) {
    MenuHandle m = PopupMenu(kLayerSlot);
    SetPopupItemText(m, 1, GetIndCString(1024, 17));
    if (gState.layerDisplay < 0) AppendPopupItem(m, kMixed, 1);
    FitDialogPopupWidth(d, kLayerSlot);
    SetPopupItem(kLayerSlot, gState.layerDisplay < 0 ? 3 : static_cast<std::int16_t>(gState.layerDisplay + 1));
  }
}

void DrawPopups(DialogPtr d, std::int16_t) {
  if (!gState.popups) return;
  for (std::int16_t s = 0; s < 5; ++s) DrawDialogPopup(d, s, gState.items[s], 1);
}

// The record follows a changed library, definition or level (the preview's synchronisation).
std::int16_t FollowReference() {
  SymbolInstanceRecord* r = gState.record;
  // A missing or mixed choice names no single level, so the opened reference goes back into the
  // record and the box is left alone. This counts as success.
  if (gState.library < 0 || gState.definition < 0 || gState.level < 0) {
    r->reference = gState.openedReference;
    return 0;
  }
  const std::int16_t lib = LibraryIndexAt(gState.library);
  const std::int16_t def = DefinitionIndexAt(lib, gState.definition);
  r->flags = (r->flags & ~kInstanceLevelMask) | gState.level;
  std::int16_t entry = -1;
  if (FindOrAddReferenceByIndex(gState.window, lib, def, &entry) == 0) r->reference = entry;
  SymbolDefinition* d = LiveDefinition(gState.window, lib, def);
  if (!d) return 0;
  SymbolLevel& level = d->levels[gState.level];
  // Objects are loaded only on demand: when the level holds none yet and the definition's flags
  // say that it exists.
  if (level.objectCount <= 0 && (d->flags & (1 << gState.level))) {
    const std::int16_t loaded = LoadSymbolLevelObjects(gState.window, lib, def, gState.level, 1, false, false);
    // A negative object count is reset to 0 after a failed load. A missing level is tolerated and
    // still supplies its box below; any other error goes back to SyncPreview, which cancels the
    // dialog.
    if (loaded != 0) {
      if (level.objectCount < 0) level.objectCount = 0;
      if (loaded != kInstanceLevelMissing) return loaded;
    }
  }
  // The record carries its own copy of the level's box, so it must be refreshed whenever the
  // reference or level changes, and before the preview is fitted again.
  r->boxMinimum = level.boxMinimum;
  r->boxMaximum = level.boxMaximum;
  return 0;
}

// Copies the pop-up choices into the record's flags so that the preview draws them. Colour display
// sits from bit 8 up, so choice 2 is stored as 0x200. A mixed choice leaves its bits untouched.
void SyncPreview(DialogPtr d, bool referenceChanged) {
  if (gState.several) return;
  SymbolInstanceRecord* r = gState.record;
  if (gState.colorDisplay >= 0) r->flags = (r->flags & ~kInstanceColorMask) | (gState.colorDisplay << 8);
  if (gState.layerDisplay >= 0)
    r->flags = (r->flags & ~kInstanceDefinitionLayers) | (gState.layerDisplay ? kInstanceDefinitionLayers : 0);
  if (referenceChanged) {
    if (FollowReference() != 0) {
      SysBeep(2);
      // Posted rather than sent, so the dialog closes only after the current event handling has
      // returned.
      win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
      return;
    }
    // Colour and layer display don't change the geometry, so only a changed reference refits the
    // view and discards the user's zoom.
    FitInstancePreview(&gWindowRecords[gState.window], 1);
  }
  InvalidatePane(d);
}

void PaneDraw(DialogPtr d, std::int16_t) {
  if (!gState.several) DrawSymbolPreviewPane(d, gState.pane, 0xFF, gState.window, RedrawInstancePreview);
}

void FitProc(WindowRecord* w, std::int16_t) { FitInstancePreview(w, 1); }

// A press in the pane or on its buttons, where the button went down.
void PaneClick(DialogPtr d, Point p) {
  // View buttons are tried before the pane itself. A press can be taken by the button row and
  // still choose nothing, in which case gPreviewViewButton is 0 and no view is applied.
  if (ClickPreviewViewButton(p.h, p.v, &gState.pane, 0xFF)) {
    if (gPreviewViewButton) ApplyPreviewViewButton(&gState.pane, FitProc);
  } else if (p.h >= gState.pane.left && p.h < gState.pane.right && p.v >= gState.pane.top &&
             p.v < gState.pane.bottom) {
    ClickPreviewPane(d, p.h, p.v, &gState.pane, RedrawInstancePreview);
  }
  InvalidatePane(d);
}

void Open(DialogPtr d, std::int32_t id) {
  State& s = gState;
  // Clears everything left from the previous use, including the old record pointer, before the
  // early return below can be taken.
  s = State{};
  s.dialog = d;
  s.window = gCurrentWindow;
  s.several = id == kSeveralDialog || gEditSimultaneously;
  ProjectModel& p = gWindowRecords[s.window].project;
  // lastObject points to the highest valid index, so an index equal to it is accepted. On failure
  // the record stays null and no pop-ups are installed, and the posted cancel closes the dialog.
  if (gEditObject < 0 || !p.lastObject || gEditObject > *p.lastObject || !p.objects[gEditObject].symbol) {
    win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
    return;
  }
  VerifyOpenLibraries(s.window);
  s.record = p.objects[gEditObject].symbol;
  s.saved = *s.record;
  s.openedReference = s.record->reference;
  // Saved before the several-instances branch sets both options to 0; Finish needs these values to
  // restore them.
  s.savedRelative = gInstanceRelativeToPlane;
  s.savedLock = gInstanceScaleLock;
  SaveOption(d, gInstanceRelativeToPlane);
  SaveOption(d, gInstanceScaleLock);
  SaveOption(d, *s.record);
  if (s.several) {
    gInstanceRelativeToPlane = 0;
    gInstanceScaleLock = 0;
    SetItemActive(d, kRelativeItem, false);
  } else {
    ShowCheckBox(d, kRelativeItem, gInstanceRelativeToPlane);
    FitDialogToScreen(d, kPaneItem, 31, 0);
  }
  ShowCheckBox(d, kScaleLockItem, gInstanceScaleLock);
  s.colorDisplay = Mixed(kMaskColor) ? -1 : static_cast<std::int16_t>((s.record->flags & kInstanceColorMask) >> 8);
  s.level = Mixed(kMaskLevel) ? -1 : static_cast<std::int16_t>(s.record->flags & kInstanceLevelMask);
  s.layerDisplay = Mixed(kMaskLayer) ? -1 : (InstanceShowsDefinitionLayers(s.record) ? 1 : 0);
  s.openedColor = s.colorDisplay;
  s.openedLayer = s.layerDisplay;
  // Positions are looked up from this one record first, then overwritten where the instances
  // differ. A mixed library makes the definition mixed too, because a definition position means
  // nothing without one library.
  ReferencePositions(&s.library, &s.definition);
  if (Mixed(kMaskLibrary)) s.library = s.definition = -2;
  else if (Mixed(kMaskDefinition)) s.definition = -2;
  if (!s.several) {
    GetDialogItemRect(d, kPaneItem, &s.paneItem);
    // The pane is a square that leaves a 20-pixel row below it for the view buttons, and is at
    // least 8 pixels wide. An item of 200 by 180 gives min(200, 160), a side of 160.
    const std::int32_t side = std::max<std::int32_t>(
        8, std::min<std::int32_t>(s.paneItem.right - s.paneItem.left, s.paneItem.bottom - s.paneItem.top - kPaneButtonRow));
    s.pane = Rect{s.paneItem.left, s.paneItem.top, s.paneItem.left + side, s.paneItem.top + side};
    // The drawing area is one pixel smaller on each side than the pane. It goes in entry 1, the
    // one RedrawInstancePreview selects.
    gPreviewPaneRects[1] = Rect{s.pane.left + 1, s.pane.top + 1, s.pane.right - 1, s.pane.bottom - 1};
    WindowRecord* w = &gWindowRecords[s.window];
    ResetPreviewView(w);
    gPreviewTool = 6;
    gPreviewViewButton = 0;
    FitInstancePreview(w, 1);
    if (w->colorTable && w->colorTable->palette) SetPalette(d, w->colorTable->palette, 0);
    SetDialogUserItem(d, kPaneItem, PaneDraw);
  }
  ShowVectors(d);
  InstallPopups(d);
  SetDialogUserItem(d, kPopupsItem, DrawPopups);
  SetFocusedField(d, kOffsetField);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  if (!gState.record) return 0;
  return ValidateInstanceField(d, gState.record, field);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item == kScaleLockItem) {
    ToggleOption(d, kScaleLockItem, gInstanceScaleLock);
    // Turning the lock on validates one scale field, which copies its value to the other two axes.
    // With the focus in item 11 the y scale is spread; with the focus outside the scale fields, x
    // is.
    if (gInstanceScaleLock) {
      const std::int16_t f = FocusedField(d);
      ValidateInstanceField(d, gState.record, f >= kScaleField && f < kScaleField + 3 ? f : kScaleField);
    }
  } else if (item == kRelativeItem && !gState.several) {
    // The focused field must be accepted first, because its text is still in the old coordinates.
    // If it is rejected the option stays as it was; otherwise ShowVectors rewrites the fields in
    // the new coordinates.
    if (CheckFocusedField(d) != 0) return;
    ToggleOption(d, kRelativeItem, gInstanceRelativeToPlane);
    ShowVectors(d);
  }
}

// Whether every colour of the level has its exact colour in the window's table.
bool LevelColorsMatch(const SymbolLevel* level) {
  const WindowColorTable* table = gWindowRecords[gState.window].colorTable;
  // An unknown level counts as not matching, so Finish warns. A known level without colours
  // matches.
  if (!level || !table) return false;
  for (std::int16_t i = 0; i < level->colorCount; ++i) {
    // Map entries are 1-based: entry 5 means colors[4]. Zero or less, or a number beyond the
    // table, means the colour has no counterpart in this window.
    if (!level->colorMap || level->colorMap[i] <= 0 || level->colorMap[i] > table->colorCount) return false;
    const RGBColor& have = table->colors[level->colorMap[i] - 1];
    const SymbolColor& want = level->colors[i];
    if (have.red != want.red || have.green != want.green || have.blue != want.blue) return false;
  }
  return true;
}

// Whether every layer of the level has a layer of the same name in the window.
bool LevelLayersPresent(const SymbolLevel* level) {
  const LayerList* list = gWindowRecords[gState.window].layers;
  // With no level or no layer list there is nothing to compare, so no warning follows, unlike the
  // colour check above.
  if (!level || !list) return true;
  for (std::int16_t i = 0; i < level->layerCount; ++i)
    if (level->layers && FindLayerByName(list, level->layers[i].name) < 0) return false;
  return true;
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  State& s = gState;
  if (accepted && s.record) {
    SymbolInstanceRecord* r = s.record;
    // The reference is settled before the level lookup below, because that lookup works on a copy
    // of this record. If no entry can be found or added, the record keeps its present reference.
    if (s.library >= 0 && s.definition >= 0) {
      std::int16_t entry = -1;
      const std::int16_t lib = LibraryIndexAt(s.library);
      if (FindOrAddReferenceByIndex(s.window, lib, DefinitionIndexAt(lib, s.definition), &entry) == 0)
        r->reference = entry;
    }
    const auto mark = [](std::int32_t bit, bool mixed) {
      if (mixed) gEditMixedMask |= bit;
      else gEditMixedMask &= ~bit;
    };
    mark(kMaskColor, s.colorDisplay < 0);
    mark(kMaskLevel, s.level < 0);
    // A missing library or definition (-1) sets its bit just as a mixed one (-2) does, since both
    // are negative.
    mark(kMaskLibrary, s.library < 0);
    mark(kMaskDefinition, s.definition < 0);
    mark(kMaskLayer, s.layerDisplay < 0);
    SymbolDefinition* def = nullptr;
    // A copy takes the chosen level for the lookup, so the live record's level changes only
    // through the setter further down.
    SymbolInstanceRecord probe = *r;
    if (s.level >= 0) probe.flags = (probe.flags & ~kInstanceLevelMask) | s.level;
    // The level's colours and layers are known once it is loaded.
    const SymbolLevel* level = GetInstanceDefinition(s.window, &probe, 1, &def, 1) == 0 && def
                                   ? &def->levels[probe.flags & kInstanceLevelMask]
                                   : nullptr;
    // Warns only when exact colours (2) are newly chosen and the window's table can't show them.
    // Any answer but ok falls back to display 1. Evaluation order matters: the alert appears only
    // once the first three tests hold.
    if (s.colorDisplay == 2 && s.openedColor != 2 && !LevelColorsMatch(level) &&
        WarnLowColorDepth(FieldName(217)) != ok)
      s.colorDisplay = 1;
    if (s.layerDisplay == 1 && s.openedLayer != 1 && !LevelLayersPresent(level) && WarnDefinitionLayers() != ok)
      s.layerDisplay = 0;
    // Applied after the warnings, which may have lowered a choice. Mixed values are skipped, so
    // the record keeps its own setting.
    if (s.colorDisplay >= 0) SetInstanceColorDisplay(s.window, r, s.colorDisplay, 1);
    if (s.level >= 0) SetInstanceDetailLevel(s.window, r, s.level, 1);
    if (s.layerDisplay >= 0) SetInstanceLayerDisplay(s.window, r, s.layerDisplay, 1);
  }
  if (s.popups) RemoveDialogPopups(d);
  s.popups = false;
  // Also runs on cancel, because Open changed both globals for the several-instances variant.
  if (s.several) {
    gInstanceRelativeToPlane = s.savedRelative;
    gInstanceScaleLock = s.savedLock;
  }
  FreePreviewGeometry();
  SetDialogResult(GetDialogLevel(d), accepted ? ok : cancel);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};

// A pop-up's choice taken (slot, 1-based menu item).
void Choose(DialogPtr d, std::int16_t slot, std::int16_t item) {
  State& s = gState;
  // Item 0 means nothing was picked. Picking the current item again must not rebuild the menus or
  // refit the preview.
  if (item <= 0 || item == s.items[slot]) return;
  const std::int16_t count = s.counts[slot];
  // The mixed entry is recognised by its text, since it stays in the menu after another entry was
  // picked. The menu text starts with its length byte.
  const bool mixedItem = [&] {
    MenuHandle m = PopupMenu(slot);
    unsigned char text[256] = {};
    if (m) GetMenuItemText(m, item, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]).find(kMixed) != std::string::npos;
  }();
  // The item of a missing library or definition is known by its mark: it stays in the
  // pop-up after another entry was picked.
  const bool missingItem = [&] {
    MenuHandle m = PopupMenu(slot);
    std::int16_t mark = 0;
    if (m) GetItemMark(m, item, &mark);
    return mark == kMissingMark;
  }();
  s.items[slot] = item;
  bool reference = false;
  if (slot == kColorSlot) {
    s.colorDisplay = mixedItem ? -1 : static_cast<std::int16_t>(item - 1);
  } else if (slot == kLayerSlot) {
    s.layerDisplay = mixedItem ? -1 : static_cast<std::int16_t>(item - 1);
  } else if (slot == kLevelSlot) {
    // A level is treated like a changed reference, because each level has its own objects and box
    // and the preview must be refitted.
    s.level = mixedItem ? -1 : static_cast<std::int16_t>(item - 1);
    reference = true;
  } else if (slot == kLibrarySlot) {
    const bool extra = item == count && missingItem;
    if (mixedItem) {
      s.library = s.definition = -2;
    } else if (extra) {
      s.library = s.definition = -1;
    } else {
      // The old definition is resolved before s.library is overwritten, because its position is
      // valid only within the old library.
      const std::int16_t oldLib = LibraryIndexAt(s.library);
      const SymbolDefinition* oldDef =
          s.definition >= 0 ? LiveDefinition(s.window, oldLib, DefinitionIndexAt(oldLib, s.definition)) : nullptr;
      char name[kSymbolNameSize] = {};
      if (oldDef) std::strcpy(name, oldDef->name);
      else if (const SymbolReference* e = OpenedReference(); e && s.definition == -1) std::strcpy(name, e->definitionName);
      s.library = static_cast<std::int16_t>(item - 1);
      const std::int16_t lib = LibraryIndexAt(s.library);
      if (s.definition != -2) {
        // The definition of the same name in the new library; for a missing definition
        // (the name its instance still names) that or the library's first slot, else the
        // library's current definition, or its first slot when it has none.
        const SymbolLibrary* l = OpenLibrary(s.window, lib);
        // The lowest live slot serves as the last resort. It stays -1 when the library isn't open
        // or holds no live definition.
        std::int16_t first = -1;
        for (std::int16_t k = 0; l && first < 0 && k <= l->lastDefinition; ++k)
          if (LiveDefinition(s.window, lib, k)) first = k;
        std::int16_t index = -1;
        if (!name[0] || FindSymbolDefinition(s.window, lib, name, -1, &index, nullptr) != 0 || index < 0) {
          if (!oldDef)
            index = first;
          else
            index = l && LiveDefinition(s.window, lib, l->currentDefinition) ? l->currentDefinition : first;
        }
        // Choices are kept as list positions, not slots, so the index found is converted. Without
        // an index the position becomes 0, the first menu item.
        std::int16_t pos = 0;
        if (index < 0 || GetDefinitionListPosition(s.window, lib, index, &pos) != 0) pos = 0;
        s.definition = pos;
      }
    }
    // Both rebuilds read the library and definition just stored, and they reset the current items
    // and counts of their slots.
    RebuildDefinitionPopup(d);
    RebuildLevelPopup(d);
    reference = true;
  } else if (slot == kDefinitionSlot) {
    const bool extra = item == count && missingItem;
    // Position -1 is taken only for the marked last entry; picking it again after another choice
    // brings back the opened reference through FollowReference.
    s.definition = mixedItem ? -2 : extra ? -1 : static_cast<std::int16_t>(item - 1);
    RebuildLevelPopup(d);
    reference = true;
  }
  RedrawUserItem(d, kPopupsItem);
  SyncPreview(d, reference);
}

}  // namespace instdlg

// Create Symbol Definition Options: the radios set the origin mode.
constexpr OptionDialog kDefinitionOptions = RadioGroupDialog<&gDefinitionOriginMode, 4, 4, 10, 5086>();

}  // namespace

void ChooseInstancePopupItem(DialogPtr dialog, std::int16_t slot, std::int16_t item) {
  if (slot < 0 || slot > 4 || !instdlg::gState.popups) return;
  instdlg::Choose(dialog, slot, item);
}

// Items are 1-based, so 0 tells the caller that the slot is out of range or the pop-ups aren't
// installed.
std::int16_t InstancePopupItem(std::int16_t slot) {
  return slot >= 0 && slot <= 4 && instdlg::gState.popups ? instdlg::gState.items[slot] : 0;
}

// Reads one numeric field into the record and returns 1 when the text is rejected, 0 when it is
// accepted. Items outside the nine fields are accepted without being read.
std::int16_t ValidateInstanceField(DialogPtr d, SymbolInstanceRecord* record, std::int16_t item) {
  using namespace instdlg;
  if (!record || item < kOffsetField || item > kScaleField + 2) return 0;
  // Item 8, for example, gives bit 0x10 and axis (8 - 4) % 3 = 1, the y rotation.
  const std::int32_t bit = 1 << (item - 4);
  char text[256] = {};
  GetDialogText(d, item, text);
  // An untouched placeholder means the instances keep their different values, so the bit stays set
  // and the record isn't written.
  if (gState.several && std::strcmp(text, kMixed) == 0) {
    gEditMixedMask |= bit;
    return 0;
  }
  const int axis = (item - 4) % 3;
  const SymbolInstanceRecord before = *record;
  if (item < kRotationField) {
    // The typed value replaces one component of the shown vector, and the whole vector is
    // converted back. One component along a plane axis can affect all three stored ones, so
    // storing only the edited one would be wrong.
    ModelPoint shown = ShownOffset();
    if (ReadLengthField(d, item, &Component(shown, axis), FieldName(215), false)) return 1;
    ShowLength(d, item, Component(shown, axis));
    if (Relative()) PlaneRelativeInstanceVector(gState.window, false, false, &shown);
    record->offset = shown;
  } else if (item < kScaleField) {
    ModelPoint shown = ShownRotation();
    if (ReadAngleField(d, item, &Component(shown, axis), FieldName(214))) return 1;
    if (Relative()) {
      PlaneRelativeInstanceVector(gState.window, true, false, &shown);
      record->rotation = shown;
      // Changing one angle relative to the plane can alter the other two once it is stored, so all
      // three are shown again from the record.
      const ModelPoint again = ShownRotation();
      ModelPoint copy = again;
      for (int i = 0; i < 3; ++i)
        if (!Mixed(8 << i)) ShowAngle(d, static_cast<std::int16_t>(kRotationField + i), Component(copy, i));
    } else {
      Component(record->rotation, axis) = Component(shown, axis);
      ShowAngle(d, item, Component(shown, axis));
    }
  } else {
    double v = Component(record->scale, axis);
    if (ReadRealField(d, item, &v, FieldName(183), kAnyValue)) return 1;
    // Zero and near-zero scales are refused: 0.0000005 fails, while -1 passes because only the
    // magnitude counts. The text is then selected for retyping and the record is left unchanged.
    if (std::fabs(v) < 1e-6) {
      SetItemActive(d, ok, true);
      ShowMessageAlert(d, 1041, 31);
      SelIText(d, item, 0, 32767);
      return 1;
    }
    // With the lock on, the typed value goes to all three axes: 2 in item 11 makes the scale 2, 2,
    // 2. Each axis written also loses its mixed bit.
    for (int i = 0; i < 3; ++i) {
      const auto f = static_cast<std::int16_t>(kScaleField + i);
      if (i != axis && !(gInstanceScaleLock && !gState.several)) continue;
      Component(record->scale, i) = v;
      ShowReal(d, f, v);
      gEditMixedMask &= ~(0x40 << i);
    }
  }
  gEditMixedMask &= ~bit;
  // A vector counts as moved when one component changes by at least 1e-6. A smaller change is
  // still stored but doesn't redraw the pane.
  const auto moved = [](const ModelPoint& a, const ModelPoint& b) {
    return std::fabs(a.x - b.x) >= kChangeLimit || std::fabs(a.y - b.y) >= kChangeLimit ||
           std::fabs(a.z - b.z) >= kChangeLimit;
  };
  if (moved(before.offset, record->offset) || moved(before.rotation, record->rotation) ||
      moved(before.scale, record->scale))
    InvalidatePane(d);
  return 0;
}

void FitInstancePreview(WindowRecord* window, std::int16_t centre) {
  const std::int32_t object = gEditObject;
  // The slot number comes from pointer subtraction, so window must point into gWindowRecords.
  const std::int16_t slot = static_cast<std::int16_t>(window - gWindowRecords);
  const ProjectModel& p = window->project;
  if (!p.lastObject || object < 0 || object > *p.lastObject || !p.objects[object].symbol) return;
  const SymbolInstanceRecord* r = p.objects[object].symbol;
  std::vector<ModelPoint> points(8);
  InstanceBoxCorners(slot, r, points.data());
  // The level's origin and scale point join the eight box corners, measured from that level's
  // entry in gLevelOrigins, so that the fit includes them even when they lie outside the box.
  if (gLevelOrigins) {
    SymbolDefinition* d = nullptr;
    if (GetInstanceDefinition(slot, r, 0, &d, 0) == 0 && d) {
      const std::int16_t l = static_cast<std::int16_t>(r->flags & kInstanceLevelMask);
      const SymbolLevel& level = d->levels[l];
      const ModelPoint o = gLevelOrigins[l];
      points.push_back({level.origin.x - o.x, level.origin.y - o.y, level.origin.z - o.z});
      points.push_back({level.scalePoint.x - o.x, level.scalePoint.y - o.y, level.scalePoint.z - o.z});
    }
  }
  // The centre is the mean of all points, not the middle of the box. With corners at x = 0 and 10
  // and both extra points at 0, it is 40 / 10 = 4 rather than 5. It is set before the fit below.
  if (centre) {
    ModelPoint c{0, 0, 0};
    for (const ModelPoint& q : points) c.x += q.x, c.y += q.y, c.z += q.z;
    const double n = static_cast<double>(points.size());
    c = {c.x / n, c.y / n, c.z / n};
    SetPreviewCenter(&c);
  }
  FitPreviewToPoints(points.data(), static_cast<std::int32_t>(points.size()), 1.15);
}

void RedrawInstancePreview(DialogPtr dialog, std::int16_t, std::int16_t) {
  const std::int16_t window = gCurrentWindow;
  ProjectModel& p = gWindowRecords[window].project;
  if (!p.lastObject || gEditObject < 0 || gEditObject > *p.lastObject) return;
  // The recorded geometry is reset before each drawing, and pane 1 is selected before anything is
  // drawn. The origin cross comes last, so it lies over the instance.
  ResetPreviewGeometry(DrawPreviewSegment);
  SelectPreviewPane(1);
  DrawInstancePreview(window, &p.objects[gEditObject], dialog);
  DrawInstanceOriginCross(window, &p.objects[gEditObject], dialog);
}

std::int16_t WarnDefinitionLayers() {
  // The current port is kept across the alert and restored afterwards, and the alert text is
  // cleared once the answer is in. Finish treats any result but ok as a refusal.
  GrafPtr saved = CurrentPort();
  SetAlertText(GetIndCString(1041, 33));
  const std::int32_t answer = RunDialog(2001);
  EmptyParamTexts();
  SetPort(saved);
  return static_cast<std::int16_t>(answer);
}

win32::INT_PTR InstanceParametersDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(instdlg::kDialog, d, m, w, l);
}

namespace {

// The pane's hover and cursor follow the mouse (not in the several-instances variant,
// which has no preview).
void TrackInstancePane(DialogPtr dialog) {
  using namespace instdlg;
  // gState outlives its dialog, so the dialog is compared with the stored one before the pane is
  // used.
  if (!dialog || dialog != gState.dialog || gState.several || gState.window < 0) return;
  const Point p = TrackPreviewPaneMouse(dialog);
  TrackPreviewCursor(&gWindowRecords[gState.window], p.h, p.v, &gState.pane);
}

std::int16_t FilterInstanceEvent(DialogPtr dialog, EventRecord* event, std::int16_t* item);

}  // namespace

std::int16_t InstanceParametersFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  // The event is handled first and the result kept, so the pane's hover and cursor follow the
  // mouse whether or not the event was consumed.
  const std::int16_t result = FilterInstanceEvent(dialog, event, item);
  TrackInstancePane(dialog);
  return result;
}

namespace {

// Tries the pop-ups, then the preview pane, then the preview's keys, and leaves the rest to the
// default filter. A consumed event returns 1 with item -1, so no dialog item is reported as hit.
std::int16_t FilterInstanceEvent(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  using namespace instdlg;
  if (gState.popups && event && event->what == mouseDown) {
    for (std::int16_t s = 0; s < 5; ++s) {
      std::int16_t chosen = 0;
      // A press on a pop-up is consumed even when nothing was chosen; Choose runs only for a real
      // item.
      if (ClickDialogPopup(dialog, event, s, gState.items[s], &chosen)) {
        if (chosen > 0) Choose(dialog, s, chosen);
        if (item) *item = -1;
        return 1;
      }
    }
  }
  if (!gState.several && event && event->what == mouseDown) {
    const Point p = DialogEventPoint(dialog, event);
    if (SymbolPreviewPaneHit(gState.pane, p)) {
      PaneClick(dialog, p);
      if (item) *item = -1;
      return 1;
    }
  }
  // The preview sees keys before the default filter does, so a key it handles never reaches the
  // focused field.
  if (!gState.several && event && event->what == keyDown &&
      HandlePreviewKey(dialog, event, &gState.pane, FitProc, RedrawInstancePreview)) {
    InvalidatePane(dialog);
    if (item) *item = -1;
    return 1;
  }
  return DefaultDialogFilter(dialog, event, item);
}

}  // namespace

win32::INT_PTR DefinitionOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(kDefinitionOptions, d, m, w, l);
}
