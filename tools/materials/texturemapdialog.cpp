/*
 * Runs the modal dialog in which a texture mapping is placed on an object and on named groups of
 * its faces. One global state, gTexDialog, serves the window procedure, the event filter, the item
 * handler and the drawing, while gCurrentMapping points either at the caller's record or at an
 * element of gTextureGroups. Edits change that record directly and then invalidate the parts they
 * touch, and the following update draws the pane as wire frame, tiles or a rendered picture. The
 * set-up takes a journal step and copies the styles before anything is edited, so that Cancel and
 * a failed OK can put both back. OK commits the focused field, stores the mappings on the object
 * and then closes through the same routine as Cancel.
 */
#include "tools/materials/texturemapdialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errorlatch.h"
#include "base/errors.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "materials/attributes.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "materials/styles.h"
#include "materials/texturedialogstate.h"
#include "materials/tilefitting.h"
#include "model/attributes.h"
#include "model/journalmark.h"
#include "model/matrix.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/renderrecords.h"
#include "model/shaderlayer.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "render/kernelstart.h"
#include "render/modelgeometry.h"
#include "render/rendersettings.h"
#include "render/swatches.h"
#include "symbols/instancetransform.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/materials/itemlayout.h"
#include "tools/materials/mapoptions.h"
#include "tools/materials/mappingdialogcommon.h"
#include "tools/materials/mappingfields.h"
#include "tools/materials/mappingglyphs.h"
#include "tools/materials/mappingplacement.h"
#include "tools/materials/mappingpreview.h"
#include "tools/materials/optionsdialogs.h"
#include "tools/materials/parametricgrid.h"
#include "tools/materials/shaderdialogs.h"
#include "tools/materials/stylelistdialogs.h"
#include "tools/materials/texturemaptool.h"
#include "tools/materials/texturepreviewrender.h"
#include "tools/materials/tilecurves.h"
#include "tools/symbols/previewdraw.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"
#include "ui/stylepalettes.h"
#include "views/drawhelpers.h"
#include "views/previewpanes.h"

// A set of bits, one for each preview type drawn so far: type n sets bit n. A render that fails
// falls back to the wire frame before the bit is set, so it counts as a wire frame.
std::int32_t gTextureDialogTypesDrawn = 0;

namespace {

// Item numbers in the dialog's template. DrawTextureMapDialog repeats several of them as bare
// numbers (30 is kTexReset, 31 and 34 are the two "across" boxes), so a renumbering has to change
// both places.
constexpr std::int16_t kTexTypeTitle = 23, kTexShowObject = 24, kTexShowMapping = 25, kTexGroupTitle = 26,
                       kTexPreviewItem = 27, kTexGroupCentre = 28, kTexSnap = 29, kTexReset = 30,
                       kTexCentreAcross = 31, kTexMirrorAcross = 34, kTexPickBy = 35, kTexAutoPreview = 37,
                       kTexNew = 39, kTexAssign = 40, kTexDelete = 41, kTexRename = 42, kTexPercentX = 43,
                       kTexPercentY = 44, kTexRevert = 49, kTexAxisTitle = 50, kTexScaleWithObject = 51,
                       kTexSolidSize = 52, kTexCentreUp = 55, kTexMirrorUp = 56, kTexFlip = 57, kTexPercentU = 61,
                       kTexPercentV = 62, kTexLockTitle = 22;
// Stands for a double click in the swatch. The filter passes it to TextureMapDialogItem like a
// button, so the focused field is committed before the style is edited.
constexpr std::int16_t kTexSwatchItem = 999;
constexpr std::int16_t kTextureMapDialogId = 8008;
// The pane's nine buttons: five views, zoom, pan, rotate and the arrow that places.
constexpr std::int16_t kTexPaneButtons = 0x1FF;

// State of the one dialog that can be open. WM_INITDIALOG replaces it as a whole, which also
// clears the flags of the previous run; ShareMappingPreview fills just the dialog, window, object
// and pane, with open left false.
struct TextureDialogState {
  // Set late in StartTextureDialog, once the steps that can refuse have passed, and cleared in
  // FinishTextureDialog. Item, popup and mouse handling return early while it is false, and
  // WM_DESTROY uses it to see whether the dialog still has to be finished.
  bool open = false;
  DialogPtr dialog = nullptr;
  std::int16_t window = -1;
  std::int32_t objectIndex = -1;
  ObjectRecord* object = nullptr;
  TextureMapping* objectMapping = nullptr;  // the caller's record
  TextureMapping opening{};                  // for Revert
  std::int32_t savedOptions = 0;
  std::int16_t modifiedAtOpening = 0;
  JournalMark mark;  // the journal before the dialog's own step
  // The object's centre as MappingObjectCentre gives it: the centre button moves the origin here,
  // and a parametric mapping that has to become cubic starts here.
  double centre[3] = {};
  Rect pane{};
  // The field being edited and its text when it was last known to match the mapping.
  // CommitTextureMapField compares against focusText to tell a user's edit from an untouched
  // field.
  std::int16_t focus = kMapItemOriginX;
  char focusText[256] = {};
  // Origin and sizes kept apart for the parametric kind and for the other kinds, since their
  // numbers mean different things. Changing the kind to or from parametric swaps them, so a round
  // trip brings the old values back.
  MappingValueSet parametric{}, other{};
  // The last kind that was not parametric. The values kept in other are in this kind's units, so a
  // conversion after parametric starts from it.
  std::int16_t lastKind = kMappingCubic;
  // Indices into the window's style list (colour minus one) for the current group; -1 stands for
  // an object without a style. shownStyle is a position in this vector, not a style index.
  std::vector<std::int16_t> styles;
  std::int16_t shownStyle = 0;
  // Set once a style was assigned or edited. Revert reads it to decide whether the journal step
  // must be undone and taken again.
  bool stylesChanged = false;
  NamedList* styleCopy = nullptr;  // the window's styles at the start, for Cancel
  // The window's projection and its environment's decompose bit, given back at the close:
  // the dialog works in the model's own coordinates, on whole faces.
  std::int16_t savedProjection = 0;
  bool decomposeCleared = false;
  bool changed = false;  // the rendered preview is out of date
  bool rendering = false;  // a rendered preview runs (its poll runs this dialog)
  bool redrawAfterRender = false;  // the pane was invalidated while the render ran
  bool uniformMesh = false;
  bool renderFailed = false;  // Rendered is disabled after a render error
};
TextureDialogState gTexDialog;

// The result points into the gTextureGroups vector when a group is current. Adding, erasing or
// sorting groups can move the records, so gCurrentMapping has to be set again before the next
// call.
TextureMapping* TexCurrent() { return gCurrentMapping; }

// Call this after the code itself rewrites the field too: the text kept here is the baseline
// against which the next commit looks for an edit.
void TexRememberFocus(DialogPtr d, std::int16_t item) {
  gTexDialog.focus = item;
  GetDialogTextLimited(d, item, gTexDialog.focusText, sizeof gTexDialog.focusText);
}

// The items whose text can be committed to a mapping. The range tests rely on the X, Y and Z items
// of origin and rotation having consecutive numbers.
bool TexIsField(std::int16_t item) {
  return (item >= kMapItemOriginX && item <= kMapItemOriginZ) ||
         (item >= kMapItemRotationX && item <= kMapItemRotationZ) || item == kMapItemUSize ||
         item == kMapItemUTiles || item == kMapItemVSize || item == kMapItemVTiles || item == kTexSolidSize;
}

void TexComputeBoxes() { ComputeMappingBoxes(gTexDialog.window, gTexDialog.object, TexCurrent()); }

std::int16_t TexGroupCount() { return static_cast<std::int16_t>(gTextureGroups.size()); }

void TexShowPercent(DialogPtr d, bool parametric) {
  ShowMappingPercentItems(d, {kTexPercentX, kTexPercentY, kTexPercentU, kTexPercentV}, gTexDialog.focus, parametric);
}

void TexShowSizes(DialogPtr d) { ShowMappingSizes(d, TexCurrent()); }

// Used after the fields were rewritten by code. With the old baseline left in place, the next
// commit would take the new text for something the user typed.
void TexRefreshFocusText(DialogPtr d) {
  if (gTexDialog.focus > 0) TexRememberFocus(d, gTexDialog.focus);
}

// The check boxes and every field from the current mapping.
void RefreshTextureFields(DialogPtr d) {
  // Reads the mapping through TexCurrent, so gCurrentMapping must already point at the record to
  // show.
  TextureDialogState& s = gTexDialog;
  TextureMapping* m = TexCurrent();
  const bool showObject = (gTextureDialogOptions & kTextureShowObject) != 0;
  SetDialogControl(d, kTexShowObject, showObject ? 1 : 0, -1);
  SetDialogControl(d, kTexAutoPreview, (gTextureDialogOptions & kTextureAutoPreview) ? 1 : 0, -1);
  // In these calls -1 leaves the value or the highlight as it is, 0 enables the control and 255
  // dims it. Snap is dimmed while the object is hidden.
  SetDialogControl(d, kTexSnap, (gTextureDialogOptions & kTextureSnap) ? 1 : 0, showObject ? 0 : 255);
  SetDialogControl(d, kTexShowMapping, (gTextureDialogOptions & kTextureShowMappingType) ? 1 : 0, -1);
  const std::pair<std::int16_t, std::int32_t> boxes[] = {
      {kTexCentreAcross, kMappingCentreAcross}, {kTexCentreUp, kMappingCentreUp},
      {kTexMirrorAcross, kMappingMirrorAcross}, {kTexMirrorUp, kMappingMirrorUp},
      {kTexScaleWithObject, kMappingScaleWithObject}, {kTexFlip, kMappingFlip}};
  for (const auto& [item, bit] : boxes) SetDialogControl(d, item, (m->flags & bit) ? 1 : 0, -1);
  ShowMappingNumber(d, kTexSolidSize, m->solidSize, kValueLengthAligned);
  const bool parametric = m->kind == kMappingParametric;
  ShowMappingOrigin(d, m);
  ShowMappingRotation(d, m);
  TexShowSizes(d);
  ShowMappingTiles(d, s.object, 3);
  // The value set of the mapping's own family follows what is now shown, so a later change of kind
  // stashes and restores current numbers.
  if (parametric) {
    s.parametric = MappingValueSet{{m->origin[0], m->origin[1], m->origin[2]}, m->uSize, m->vSize};
  } else {
    s.other = MappingValueSet{{m->origin[0], m->origin[1], m->origin[2]}, m->uSize, m->vSize};
    s.lastKind = m->kind;
  }
  TexShowPercent(d, parametric);
  // Comes last because the calls above may have rewritten the text of the focused field.
  TexRefreshFocusText(d);
}

void TexSetEditable(DialogPtr d, std::int16_t item, bool editable) { EnableDialogEditItem(d, item, editable); }

void TexEnableButton(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, -1, on ? 0 : 255); }

// A rendered preview runs, or was stopped by a click and waits to go on.
bool TexRenderPending() { return gTexDialog.rendering || TexturePreviewPending(); }

// Moves the focus to item after committing the focused field; false when refused.
bool TexMoveFocus(DialogPtr d, std::int16_t item) {
  TextureDialogState& s = gTexDialog;
  // Without a change of field nothing is committed, so a click in the focused field leaves a
  // half-typed number alone.
  if (s.focus == item) return true;
  if (CommitTextureMapField(d, s.object, TexCurrent(), s.focus) < 0) return false;
  TexRememberFocus(d, item);
  SelIText(d, item, 0, 32767);
  return true;
}

// Callers pass true just for a uniform mesh without groups, the same condition ChooseTextureKind
// checks again before it accepts the parametric kind.
void TexEnableKindMenu(bool parametricAllowed) {
  EnableParametricKind(gTexDialog.dialog, kTextureKindSlot, parametricAllowed);
}

// Menu entry 1 is the object's own mapping, entry 2 is not a choice, and groups start at entry 3:
// group 0 gives 3 and group 2 gives 5. ChooseTextureMapPopup turns an entry back with choice - 3.
std::int16_t TexGroupEntry() {
  return gCurrentGroup < 0 ? 1 : static_cast<std::int16_t>(gCurrentGroup + 3);
}

// Needed after the group list grows, shrinks, is renamed or is sorted, since the menu holds copies
// of the names. It does nothing when the popup cannot be found.
void TexRebuildGroupMenu() {
  MenuHandle menu = nullptr;
  if (GetDialogPopup(gTexDialog.dialog, kTextureGroupSlot, &menu, nullptr, nullptr, nullptr) != 0 || !menu) return;
  FillGroupMenu(gTextureGroups.data(), TexGroupCount(), menu);
  InvalidateMappingPopup(gTexDialog.dialog, kTextureGroupSlot);
}

// Takes -1 for the object or a valid index into gTextureGroups; the index is not checked here. The
// pointer is set first because the calls after it work on TexCurrent.
void TexSelectGroup(DialogPtr d, std::int32_t group) {
  gCurrentGroup = group;
  gCurrentMapping = group < 0 ? gTexDialog.objectMapping : &gTextureGroups[static_cast<std::size_t>(group)];
  RefreshTextureFields(d);
  EnableMappingFields(d, TexCurrent(), TexCurrent()->kind, gTexDialog.object);
  TexComputeBoxes();
  CollectGroupStyles(d, gTexDialog.object, -1);
  InvalidateMapDialogAreas(d, true, 1 | 4);
}

// The face's surface style (colour - 1), or the object's.
std::int16_t TexFaceStyle(const ObjectRecord* o, std::int32_t face) {
  // The last argument 1 lets a face without a colour fall back to the object's. Colour 5 gives
  // style 4; colour 0, no style on either, gives -1.
  return static_cast<std::int16_t>(GetFaceAttributeShort(o, face, kTagColor, 1) - 1);
}

// With 0 as the last argument just the face's own colour counts, so a face that takes its style
// from the object answers false.
bool TexFaceHasStyle(const ObjectRecord* o, std::int32_t face) {
  return GetFaceAttributeShort(o, face, kTagColor, 0) != 0;
}

// Changes the kind while keeping the numbers meaningful. Between the parametric kind and the
// others the stashed value sets are swapped; among the others the sizes are converted from the old
// kind's units. A refused choice leaves the mapping's kind unchanged.
void ChooseTextureKind(DialogPtr d, std::int16_t kind) {
  TextureDialogState& s = gTexDialog;
  TextureMapping* m = TexCurrent();
  const std::int16_t old = m->kind;
  if (kind == old || kind < kMappingFlat || kind > kMappingParametric) return;
  if (kind == kMappingParametric && (!s.uniformMesh || TexGroupCount() > 0)) return;
  // The typed text is read in the old kind's units, so it has to be committed before the kind
  // changes.
  if (CommitTextureMapField(d, s.object, m, s.focus) < 0) return;
  // Receives the new kind before it is stored, because it may have to move the focus out of a
  // field, which commits under the old kind. On refusal the popup is redrawn to show the kind that
  // stayed.
  if (EnableMappingFields(d, m, kind, s.object) < 0) {
    InvalidateMappingPopup(d, kTextureKindSlot);
    return;
  }
  if (kind == kMappingParametric) {
    s.other = MappingValueSet{{m->origin[0], m->origin[1], m->origin[2]}, m->uSize, m->vSize};
    s.lastKind = old;
    m->kind = kind;
    std::memcpy(m->origin, s.parametric.origin, sizeof m->origin);
    m->uSize = s.parametric.uSize;
    m->vSize = s.parametric.vSize;
    TexShowSizes(d);
    ShowMappingOrigin(d, m);
    ShowMappingRotation(d, m);
    TexComputeBoxes();
    FitPreviewToMapping(s.window, false);
    TexShowPercent(d, true);
  } else {
    // The kind whose units the sizes are in. Going from cubic to parametric and then to
    // cylindrical restores the cubic numbers, so from becomes cubic (lastKind), not parametric.
    std::int16_t from = old;
    if (old == kMappingParametric) {
      s.parametric = MappingValueSet{{m->origin[0], m->origin[1], m->origin[2]}, m->uSize, m->vSize};
      std::memcpy(m->origin, s.other.origin, sizeof m->origin);
      m->uSize = s.other.uSize;
      m->vSize = s.other.vSize;
      from = s.lastKind;
      TexShowPercent(d, false);
    }
    m->kind = kind;
    const bool intoAngular = kind == kMappingCylindrical || kind == kMappingSpherical;
    // The preview boxes of the new kind measure the angular conversions.
    if (intoAngular) TexComputeBoxes();
    // Sits between the two box calculations on purpose: a change into cylindrical or spherical
    // needs the new kind's boxes before the conversion, the other changes compute them from the
    // converted sizes.
    ConvertMappingSizeUnits(m, from);
    if (!intoAngular) TexComputeBoxes();
    s.lastKind = kind;
    s.other = MappingValueSet{{m->origin[0], m->origin[1], m->origin[2]}, m->uSize, m->vSize};
    FitPreviewToMapping(s.window, false);
    const std::int16_t style = s.styles.empty() ? -1 : s.styles[static_cast<std::size_t>(s.shownStyle)];
    if (kind != kMappingCylindrical) ApplyMappingSizeLock(d, s.object, style, 0, 0, false);
    ShowMappingOrigin(d, m);
    ShowMappingRotation(d, m);
    TexShowSizes(d);
  }
  ShowMappingTiles(d, s.object, 3);
  TexRefreshFocusText(d);
  InvalidateMapDialogAreas(d, true, 1 | 4);
}

// Entry 1 means unlocked and entries 2 to 6 mean lock kinds 0 to 4, so choosing entry 4 stores
// kind 2. The two offsets of 2 here, and those in the drawing and in the filter, must stay the
// same.
void ChooseTextureLock(DialogPtr d, std::int16_t choice) {
  TextureDialogState& s = gTexDialog;
  TextureMapping* m = TexCurrent();
  const std::int16_t current = (m->flags & kMappingLockSize) ? static_cast<std::int16_t>(MappingLockKind(*m) + 2) : 1;
  if (choice == current || choice < 1 || choice > 6) return;
  if (CommitTextureMapField(d, s.object, m, s.focus) < 0) return;
  if (choice == 1) {
    m->flags &= ~kMappingLockSize;
  } else {
    m->flags |= kMappingLockSize;
    SetMappingLockKind(m, static_cast<std::int16_t>(choice - 2));
  }
  const std::int16_t style = s.styles.empty() ? -1 : s.styles[static_cast<std::size_t>(s.shownStyle)];
  // The pane is redrawn just when the lock reports a change; choosing a lock the sizes already
  // meet costs no new render.
  if (ApplyMappingSizeLock(d, s.object, style, 0, 0, true)) InvalidateMapDialogAreas(d, true, 1);
  TexRefreshFocusText(d);
  InvalidateMappingPopup(d, kTextureLockSlot);
}

// OK: the object mapping and every group stored on the object; false after a failed store.
bool StoreTextureMappings(DialogPtr d) {
  TextureDialogState& s = gTexDialog;
  ObjectRecord* o = s.object;
  WindowRecord& w = gWindowRecords[s.window];
  SetProjectModified(&w);
  MarkObjectChanged(&o->changeWord, 2, static_cast<std::int16_t>(0xFF00));
  // A parametric mapping is edited with reciprocal sizes, as StartTextureDialog made them, so they
  // are turned back here: an edited 4 is stored as 0.25. The caller's record then receives the
  // stored form, including the kMappingStored flag.
  TextureMapping stored = *s.objectMapping;
  if (stored.kind == kMappingParametric) {
    stored.uSize = MappingReciprocal(stored.uSize);
    stored.vSize = MappingReciprocal(stored.vSize);
  }
  stored.flags |= kMappingStored;
  *s.objectMapping = stored;
  bool failed = SetTextureMapping(o, &o->ring, &stored, 0) != 0;
  if (!gFaceGroupTable.empty()) {
    // The old face mappings are taken off first, so a face that belongs to no group ends without
    // one of its own.
    for (std::int32_t f = 0; f <= o->lastFace; ++f) SetTextureMapping(o, &o->faces[f].ring, nullptr, 0);
    // Each group is stored once, on its first face, and its later faces share that face's record.
    // With the table {0, 1, 0}, face 0 stores group 0, face 2 shares it and is marked done, and
    // face 1 stores group 1.
    std::vector<bool> done(static_cast<std::size_t>(o->lastFace + 1), false);
    for (std::int32_t f = 0; f <= o->lastFace && !failed; ++f) {
      const std::int32_t g = gFaceGroupTable[static_cast<std::size_t>(f)];
      if (g < 0 || done[static_cast<std::size_t>(f)]) continue;
      TextureMapping& group = gTextureGroups[static_cast<std::size_t>(g)];
      group.flags |= kMappingStored;
      if (SetTextureMapping(o, &o->faces[f].ring, &group, 0) != 0) {
        failed = true;
        break;
      }
      for (std::int32_t j = f + 1; j <= o->lastFace && !failed; ++j)
        if (gFaceGroupTable[static_cast<std::size_t>(j)] == g) {
          // A face whose share is refused would be left unmapped: the store fails.
          failed = SetTextureMapping(o, &o->faces[j].ring, nullptr, o->faces[f].ring) != 0;
          done[static_cast<std::size_t>(j)] = true;
        }
    }
  }
  // The object may be half stored by now. The caller reacts to false by finishing as Cancel, which
  // takes back the journal step.
  if (failed) {
    ReportMemoryError(-1, 0);
    return false;
  }
  (void)d;
  return true;
}

// The one way out, for OK, Cancel, a failed set-up and a window destroyed from outside. Just
// result 1 keeps the edits; other results restore the styles and options and end the journal step
// as not accepted.
void FinishTextureDialog(DialogPtr d, std::int16_t item, std::int32_t result) {
  TextureDialogState& s = gTexDialog;
  // Frees the records gCurrentMapping may point into, so nothing below may read the current
  // mapping until it is set to the caller's record again.
  FreeTextureGroups();
  FreeMappingPoints();
  ReleaseTexturePreview();
  FreePreviewGeometry();
  gCurrentGroup = -1;
  // Styles made in Assign... or edited through the swatch go with a Cancel.
  NamedList* styles = s.window >= 0 ? gWindowRecords[s.window].surfaceStyles : nullptr;
  if (result != 1 && s.styleCopy && styles) CopyNamedList(s.styleCopy, styles);
  if (s.styleCopy) DisposeSurfaceStyleList(&s.styleCopy);
  CloseMappingDialog(d, true);
  if (s.window >= 0) {
    // Given back on OK as well as on Cancel: the projection and the decompose bit were changed
    // just for the time the dialog is open.
    gWindowRecords[s.window].projectionKind = s.savedProjection;
    if (EnvironmentSettings* e = s.decomposeCleared ? WindowEnvironment(s.window) : nullptr)
      e->flags |= kEnvironmentDecompose;
    s.decomposeCleared = false;
  }
  if (result != 1) gTextureDialogOptions = s.savedOptions;
  EndMappingDialogStep(s.mark, result == 1, s.modifiedAtOpening);
  // The caller goes on using gCurrentMapping after the dialog, and the groups it might have
  // pointed to are gone.
  gCurrentMapping = s.objectMapping;
  // Cleared before the dialog is ended, so that the WM_DESTROY that follows does not finish it a
  // second time.
  s.open = false;
  gTextureDialogObject = nullptr;
  EndMappingDialog(d, item, result);
}

// Answer 1 is the confirmation; another answer counts as no. The parameter text is emptied again
// so that it does not show up in the next alert.
bool TexConfirm(const char* text) {
  SetAlertText(text);
  const std::int32_t answer = RunDialog(2001);
  EmptyParamTexts();
  return answer == 1;
}

void TexMessage(const char* text) {
  SetAlertText(text);
  RunDialog(2000);
  EmptyParamTexts();
}

NamedList* TexStyleList() {
  TextureDialogState& s = gTexDialog;
  return s.window >= 0 ? gWindowRecords[s.window].surfaceStyles : nullptr;
}

// Gives -1 both when no styles were collected and when the shown entry is an object without a
// style, so callers test for a negative index just once.
std::int16_t TexShownStyleIndex() {
  TextureDialogState& s = gTexDialog;
  return s.styles.empty() ? -1 : s.styles[static_cast<std::size_t>(s.shownStyle)];
}

// After a style was assigned or edited: the palette, the swatch, the lock menu and the lock.
void TexStylesTouched(DialogPtr d, std::int16_t keep) {
  TextureDialogState& s = gTexDialog;
  s.stylesChanged = true;
  RefreshSurfaceStylePalette();
  CollectGroupStyles(d, s.object, keep);
  UpdateLockMenu(d, TexShownStyleIndex(), kTextureLockSlot);
  ApplyMappingSizeLock(d, s.object, TexShownStyleIndex(), 0, 0, true);
  // A style that became see-through shows both sides in the rendered preview.
  SetPreviewPrimitivesTwoSided(&gWindowRecords[s.window], s.object);
  InvalidateMapDialogAreas(d, true, 1 | 8);
}

// Runs the style list dialog on the window's own list and reads the choice from currentItem.
// Returns 1 after an assignment and 0 when it was cancelled or refused.
std::uint8_t TexAssignStyle(DialogPtr d) {
  TextureDialogState& s = gTexDialog;
  NamedList* list = TexStyleList();
  if (!list) return 0;
  const std::int16_t shown = TexShownStyleIndex();
  if (shown >= 0) list->currentItem = shown;
  SetStyleDialogMessage(GetIndCString(8041, 8));
  const std::int32_t answer = RunDialog(8003);
  SetStyleDialogMessage(nullptr);
  // The nested dialog ran with its own handling, so this dialog's filter and item handler are
  // installed again before it goes on, even if the answer was Cancel.
  InstallRenderDialogHooks(TextureMapDialogFilter, TextureMapDialogItem);
  const std::int16_t chosen = list->currentItem;
  if (answer != 1 || chosen < 0) return 0;
  ObjectRecord* o = s.object;
  const auto colour = static_cast<std::int16_t>(chosen + 1);
  // The colours as they were, put back when a store is refused: each one goes back in
  // place or is removed, which needs no memory.
  const std::int16_t objectColour = GetObjectAttributeShort(o, kTagColor);
  // Allocated before the first colour is changed, so running out of memory here leaves the object
  // as it was.
  std::vector<std::int16_t> faceColours;
  try {
    faceColours.resize(static_cast<std::size_t>(o->lastFace + 1));
  } catch (const std::bad_alloc&) {
    ReportMemoryError(-1, o->lastFace + 1);
    return 0;
  }
  for (std::int32_t f = 0; f <= o->lastFace; ++f)
    faceColours[static_cast<std::size_t>(f)] = GetFaceAttributeShort(o, f, kTagColor, 0);
  bool failed = false;
  // For the object itself the colour goes on the object, and faces outside the groups lose their
  // own colour so that they take it over. For a group just its faces are coloured, and the object
  // keeps its own.
  if (gCurrentGroup < 0) {
    failed = SetObjectAttributeShort(o, colour, kTagColor) != 0;
    for (std::int32_t f = 0; f <= o->lastFace && !failed; ++f)
      if (gFaceGroupTable.empty() || gFaceGroupTable[static_cast<std::size_t>(f)] < 0)
        failed = SetFaceAttributeShort(o, f, 0, kTagColor) != 0;
  } else {
    for (std::int32_t f = 0; f <= o->lastFace && !failed; ++f)
      if (gFaceGroupTable[static_cast<std::size_t>(f)] == gCurrentGroup)
        failed = SetFaceAttributeShort(o, f, colour, kTagColor) != 0;
  }
  if (failed) {
    // Writes back just the faces whose colour differs from the one kept, as a failure can come
    // after some faces and before others.
    for (std::int32_t f = 0; f <= o->lastFace; ++f)
      if (GetFaceAttributeShort(o, f, kTagColor, 0) != faceColours[static_cast<std::size_t>(f)])
        SetFaceAttributeShort(o, f, faceColours[static_cast<std::size_t>(f)], kTagColor);
    if (GetObjectAttributeShort(o, kTagColor) != objectColour) SetObjectAttributeShort(o, objectColour, kTagColor);
    ReportMemoryError(-1, 0);
    return 0;
  }
  TexStylesTouched(d, chosen);
  return 1;
}

// Makes the current group consist of the faces that use one chosen style. Needs a current group, a
// face table and a non-empty style list; otherwise it returns 0 with nothing changed.
std::uint8_t TexPickByStyle(DialogPtr d) {
  TextureDialogState& s = gTexDialog;
  ObjectRecord* o = s.object;
  NamedList* list = TexStyleList();
  if (gCurrentGroup < 0 || !o || gFaceGroupTable.empty() || !list || list->lastIndex < 0) return 0;
  // Select Surface Style lists only the styles the object's faces use: a temporary list
  // stands in for the window's while it runs.
  std::vector<std::uint8_t> used(static_cast<std::size_t>(list->lastIndex + 1), 0);
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    const std::int16_t style = TexFaceStyle(o, f);
    if (style >= 0 && style <= list->lastIndex) used[static_cast<std::size_t>(style)] = 1;
  }
  // Translates a row of the short list back to the window's list. If the faces use styles 2 and 5,
  // this holds {2, 5}, and picking row 1 means style 5.
  std::vector<std::int16_t> original;
  for (std::int16_t i = 0; i <= list->lastIndex; ++i)
    if (used[static_cast<std::size_t>(i)]) original.push_back(i);
  if (original.empty()) return 0;
  NamedList shown{};
  InitNamedList(&shown, list->itemSize, &list->callbacks);
  if (AppendNamedListItems(list, &shown, used.data()) != 0) {
    DisposeNamedList(&shown);
    return 0;
  }
  shown.currentItem = 0;
  WindowRecord& w = gWindowRecords[s.window];
  // The window points at a local list from here on. It must get its own list back before shown is
  // disposed, which is why there is no return between the two.
  w.surfaceStyles = &shown;
  SetStyleDialogMessage(GetIndCString(8041, 9));
  const std::int32_t picked = RunDialog(8047);
  SetStyleDialogMessage(nullptr);
  w.surfaceStyles = list;
  DisposeNamedList(&shown);
  InstallRenderDialogHooks(TextureMapDialogFilter, TextureMapDialogItem);
  // A negative answer, or one beyond the short list, means no style was picked.
  if (picked < 0 || picked >= static_cast<std::int32_t>(original.size())) return 0;
  const std::int16_t chosen = original[static_cast<std::size_t>(picked)];
  // A face with the chosen style joins the current group even if it belonged to another. A face of
  // the current group with a different style is released to -1, and the remaining faces of other
  // groups stay where they are.
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    std::int32_t& g = gFaceGroupTable[static_cast<std::size_t>(f)];
    if (TexFaceStyle(o, f) == chosen)
      g = gCurrentGroup;
    else if (g == gCurrentGroup)
      g = -1;
  }
  CollectGroupStyles(d, o, static_cast<std::int16_t>(chosen));
  InvalidateMapDialogAreas(d, true, 1 | 8);
  return 1;
}

// The style dialog works on the list's current item, so that is set to the shown style for the
// call and put back on both answers.
std::uint8_t TexEditShownStyle(DialogPtr d) {
  NamedList* list = TexStyleList();
  const std::int16_t shown = TexShownStyleIndex();
  if (!list || shown < 0) return 0;
  const std::int16_t current = list->currentItem;
  list->currentItem = shown;
  const std::int32_t answer = RunDialog(8010);
  list->currentItem = current;
  InstallRenderDialogHooks(TextureMapDialogFilter, TextureMapDialogItem);
  if (answer != 1) return 0;
  TexStylesTouched(d, shown);
  return 1;
}

// The swatch has no item of its own: its left edge comes from the axis title and its top from the
// Assign button, so moving either item moves the swatch, its arrows and its counter.
Rect TexSwatchRect(DialogPtr d) {
  Rect axis{}, assign{};
  GetDialogItemRect(d, kTexAxisTitle, &axis);
  GetDialogItemRect(d, kTexAssign, &assign);
  const auto left = static_cast<std::int16_t>(axis.left + 8);
  return Rect{left, assign.top, static_cast<std::int16_t>(left + 64), static_cast<std::int16_t>(assign.top + 64)};
}

// A 12 x 12 box centred under the swatch's left or right edge. For a swatch from 100 to 164 the
// boxes span 94 to 106 and 158 to 170.
Rect TexArrowRect(DialogPtr d, bool nextArrow) {
  const Rect sw = TexSwatchRect(d);
  const auto left = static_cast<std::int16_t>(sw.left - 6 + (nextArrow ? 64 : 0));
  return Rect{left, static_cast<std::int16_t>(sw.bottom + 2), static_cast<std::int16_t>(left + 12),
              static_cast<std::int16_t>(sw.bottom + 14)};
}

void DrawTextureSwatch(DialogPtr d) {
  TextureDialogState& s = gTexDialog;
  const Rect sw = TexSwatchRect(d);
  NamedList* list = TexStyleList();
  const std::int16_t shown = TexShownStyleIndex();
  ForeColor(blackColor);
  // The range test covers -1 and an index left over from a longer list; in both cases the swatch
  // is drawn empty.
  if (list && shown >= 0 && shown <= list->lastIndex) {
    const auto* style = reinterpret_cast<const SurfaceStyle*>(NamedItemAt(list, shown));
    DrawSwatch(style->preview, &sw);
  } else {
    EraseRect(&sw);
  }
  FrameRect(&sw);
  for (bool nextArrow : {false, true}) {
    const Rect a = TexArrowRect(d, nextArrow);
    FrameRect(&a);
    const std::int16_t mid = static_cast<std::int16_t>((a.top + a.bottom) / 2);
    // Builds the triangle from four vertical strokes. Their half heights run 3, 2, 1, 0 towards
    // the tip, which lies to the right for the next arrow and to the left for the previous one.
    for (std::int16_t i = 0; i < 4; ++i) {
      const std::int16_t h = nextArrow ? static_cast<std::int16_t>(a.left + 4 + i) : static_cast<std::int16_t>(a.right - 5 - i);
      HookMoveTo(h, static_cast<std::int16_t>(mid - (3 - i)));
      HookLineTo(h, static_cast<std::int16_t>(mid + (3 - i)));
    }
  }
  char counter[64];
  const int count = static_cast<int>(s.styles.size());
  // The position is shown counting from 1, so the third of five styles passes 3 and 5, and an
  // empty list passes 0 and 0.
  std::snprintf(counter, sizeof counter, GetIndCString(8048, 4), count ? s.shownStyle + 1 : 0, count);
  // Between the two arrows, which its box would otherwise paint over.
  const Rect text{static_cast<std::int16_t>(sw.left + 7), static_cast<std::int16_t>(sw.bottom + 3),
                  static_cast<std::int16_t>(sw.right - 7), static_cast<std::int16_t>(sw.bottom + 17)};
  DrawDialogTextBox(d, &text, 0, counter, 0, 0, 0, 1, 0);
}

// A click on the swatch's arrows or a double click in it; true when handled.
bool TexSwatchClick(DialogPtr d, Point p, std::int16_t* item) {
  TextureDialogState& s = gTexDialog;
  const Rect sw = TexSwatchRect(d);
  auto inside = [&p](const Rect& r) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; };
  const auto count = static_cast<std::int16_t>(s.styles.size());
  // An arrow click is reported as handled even with a single style, so it does not go on to the
  // pane behind these tests.
  for (bool nextArrow : {false, true}) {
    if (!inside(TexArrowRect(d, nextArrow))) continue;
    if (count > 1) {
      // Going back adds count - 1 instead of subtracting 1, which keeps the sum positive: with 3
      // styles and entry 0 shown, (0 + 2) % 3 gives entry 2.
      s.shownStyle = static_cast<std::int16_t>((s.shownStyle + (nextArrow ? 1 : count - 1)) % count);
      UpdateLockMenu(d, TexShownStyleIndex(), kTextureLockSlot);
      InvalidateMapDialogAreas(d, false, 8);
    }
    return true;
  }
  if (inside(sw) && gClickCount >= 2 && count > 0) {
    if (item) *item = kTexSwatchItem;
    return true;
  }
  return false;
}

// The drawing callback for the pane. The two phases of DrawMappingPreview enclose the tile lines:
// the object goes beneath them, and the mapping's glyph is drawn again on top so that it stays
// visible.
void DrawTexturePreviewPane(DialogPtr dialog, std::int16_t window, std::int16_t) {
  // The view may have changed since the grid was projected: its drag finds cells there.
  if (gParametricGrid.Built()) {
    SelectPreviewPane(1);
    ProjectParametricGrid();
  }
  DrawMappingPreview(dialog, window, 0);
  if (gPreviewType == kPreviewTiled) {
    if (TexCurrent()->kind == kMappingParametric) {
      DrawParametricTileCurves(dialog, gTexDialog.object);
    } else {
      std::size_t facePlane = 0;
      DrawObjectTileBoundaries(dialog, window, gTexDialog.object, &facePlane);
    }
  }
  DrawMappingPreview(dialog, window, 2);
}

}  // namespace

// Converts between a length and a fraction of half the frame box's extent on one axis. With an
// extent of 10, the value 2 becomes 10 when multiplying and 0.4 when dividing.
double ScaleByPreviewSpan(double value, bool vertical, bool multiply) {
  const int axis = vertical ? 1 : 0;
  const double half = 0.5 * (gMappingFrameBox[axis + 3] - gMappingFrameBox[axis]);
  // A box without extent returns the value unchanged instead of dividing by nearly nothing. The
  // negated comparison also catches a NaN, which a plain "less than" would let through.
  if (!(std::fabs(half) >= 1e-9)) return value;
  return multiply ? value * half : value / half;
}

// Returns the popup entry, the preview type plus one, so that 0 can mean "not a shortcut" and the
// filter can pass the result straight to ChooseTextureMapPopup.
std::int16_t PreviewTypeShortcut(const EventRecord* event) {
  if (!event || (event->what != keyDown && event->what != autoKey) || !(event->modifiers & cmdKey)) return 0;
  const char c = static_cast<char>(event->message & 0xFF);
  switch (c) {
    case 'w': case 'W': return kPreviewWireframe + 1;
    case 't': case 'T': return kPreviewTiled + 1;
    case 'r': case 'R': return kPreviewRendered + 1;
    default: return 0;
  }
}

// The first two entries belong to the menu itself and stay; the group names after them are removed
// from the end and added again in vector order.
void FillGroupMenu(const TextureMapping* groups, std::int32_t count, MenuHandle menu) {
  if (!menu) return;
  while (CountMItems(menu) > 2) DeleteMenuItem(menu, CountMItems(menu));
  for (std::int32_t i = 0; i < count; ++i) {
    // One byte longer than the stored name, so a name that fills its whole field still ends in a
    // zero.
    char name[kMappingNameSize + 1] = {};
    std::memcpy(name, groups[i].name, kMappingNameSize);
    AppendPopupItem(menu, name, 0);
  }
}

// Fits the view to the eight corners of the mapping's world box, so ComputeMappingBoxes must have
// run for the current mapping. The window argument is not used.
void FitPreviewToMapping(std::int16_t, bool centre) {
  std::vector<ModelPoint> points;
  // The bits of i choose between the low and the high end of each axis: i = 5 takes the high x,
  // the low y and the high z.
  for (int i = 0; i < 8; ++i)
    points.push_back({gMappingWorldBox[(i & 1) ? 3 : 0], gMappingWorldBox[(i & 2) ? 4 : 1],
                      gMappingWorldBox[(i & 4) ? 5 : 2]});
  if (centre) {
    ModelPoint c{(gMappingWorldBox[0] + gMappingWorldBox[3]) / 2, (gMappingWorldBox[1] + gMappingWorldBox[4]) / 2,
                 (gMappingWorldBox[2] + gMappingWorldBox[5]) / 2};
    SetPreviewCenter(&c);
  }
  FitPreviewToPoints(points.data(), static_cast<std::int32_t>(points.size()), 1.15);
}

// The preview-type box: 20 x 20 at the pane's lower right corner, beside the view buttons.
Rect TexPreviewTypeBox(const Rect& pane) {
  return Rect{static_cast<std::int16_t>(pane.right - 20), pane.bottom, pane.right,
              static_cast<std::int16_t>(pane.bottom + 20)};
}

void TexDrawPreviewTypeBox(DialogPtr d) {
  Rect box{};
  if (GetDialogPopupBox(d, kTexturePreviewSlot, &box)) DrawPreviewTypeBox(d, box);
}

// A render error falls back to the wire frame and leaves Rendered disabled.
void TexRenderFailed(DialogPtr dialog) {
  TextureDialogState& s = gTexDialog;
  // Stays set until the dialog is opened again. The popup entry is dimmed below, and
  // ChooseTextureMapPopup also checks the flag, because the keyboard shortcut does not go through
  // the menu.
  s.renderFailed = true;
  gPreviewType = kPreviewWireframe;
  ReleaseTexturePreview();
  MenuHandle menu = nullptr;
  if (dialog && GetDialogPopup(dialog, kTexturePreviewSlot, &menu, nullptr, nullptr, nullptr) == 0 && menu)
    DisableItem(menu, kPreviewRendered + 1);
  if (dialog) TexDrawPreviewTypeBox(dialog);
}

// Draws the pane in the current preview type, not just as a wire frame. Returns 0 when it is
// finished, 1 when a render was stopped and can go on, and -1 without an object or after a render
// error.
std::int16_t DrawPreviewWireframe(DialogPtr dialog, std::int16_t window) {
  TextureDialogState& s = gTexDialog;
  if (!s.object) return -1;
  // A stopped render goes on where it stopped: the pane keeps its picture meanwhile.
  if (s.open && s.changed) DropTexturePreviewContinuation();
  const bool continuing = gPreviewType == kPreviewRendered && TexturePreviewPending();
  DrawSymbolPreviewPane(dialog, s.pane, kTexPaneButtons, window,
                        continuing ? ShowKeptTexturePreview : DrawTexturePreviewPane);
  // A dialog that borrows the preview (Decals) runs its own rendered pass.
  if (!s.open || gPreviewType != kPreviewRendered || s.renderFailed) return 0;
  // The rendered picture covers the pane inside its frame.
  const Rect inside{static_cast<std::int16_t>(s.pane.left + 1), static_cast<std::int16_t>(s.pane.top + 1),
                    static_cast<std::int16_t>(s.pane.right - 1), static_cast<std::int16_t>(s.pane.bottom - 1)};
  const std::int16_t prepared =
      continuing && !gTexturePreviewPrimitives.empty() ? 0 : PrepareTexturePreview(window, s.object, s.objectMapping);
  // Set for the length of the render because its poll can run this dialog's items.
  // InvalidateMapDialogAreas then interrupts the render instead of invalidating the pane beneath
  // it.
  s.rendering = prepared == 0;
  const std::int16_t rendered = prepared == 0 ? RenderTexturePreview(window, inside, continuing) : -1;
  s.rendering = false;
  if (rendered == 1) {
    // Stopped by an item: a change it made starts the next render afresh; Ctrl+'.' left
    // the wire frame, with nothing to go on with.
    if (s.changed || gPreviewType != kPreviewRendered) DropTexturePreviewContinuation();
    return TexturePreviewPending() ? 1 : 0;
  }
  // TexRenderFailed has changed the preview type by the time the pane is drawn again, so this
  // second drawing shows the wire frame at once.
  if (prepared != 0 || rendered != 0) {
    TexRenderFailed(dialog);
    DrawSymbolPreviewPane(dialog, s.pane, kTexPaneButtons, window, DrawTexturePreviewPane);
    return -1;
  }
  return 0;
}

// Phase 0 draws the glyph, the axes and the object, phase 2 just the glyph once more. The Show
// Mapping and Show Object options are read here, so switching them needs no more than a redraw.
void DrawMappingPreview(DialogPtr dialog, std::int16_t window, std::int16_t phase) {
  TextureDialogState& s = gTexDialog;
  ObjectRecord* o = s.object;
  if (!o) return;
  const bool showMapping = (gTextureDialogOptions & kTextureShowMappingType) != 0;
  if (phase == 0 && showMapping) {
    DrawMappingGlyph(dialog, window);
    // The last argument picks the task: 0 draws the axes, while TexPlacementClick passes 2 to let
    // a click take hold of them.
    if (TexCurrent()->kind != kMappingParametric) MappingAxesGlyph(dialog, window, Point{}, 0);
  }
  if (phase == 0 && (gTextureDialogOptions & kTextureShowObject)) {
    ResetPreviewGeometry(DrawPreviewSegment);
    SelectPreviewPane(1);
    if (!gFaceGroupTable.empty() && !o->symbol) {
      // Faces outside the current group in colour 15, then the group's faces on top (a
      // cache refused the first time is told once).
      const std::int32_t* values = gFaceGroupTable.data();
      const auto count = static_cast<std::int32_t>(gFaceGroupTable.size());
      // The filter's last value selects the pass: 1 takes the faces outside the current group, 2
      // those in it. Drawing the group second keeps its edges visible where both passes share a
      // line.
      gPreviewFaceFilter = PreviewFaceFilter{values, count, gCurrentGroup, 1};
      gPreviewEdgeColour = 15;
      const std::int16_t drawn = DrawPreviewObject(dialog, o);
      gPreviewFaceFilter = PreviewFaceFilter{values, count, gCurrentGroup, 2};
      gPreviewEdgeColour = -1;
      ForeColor(blackColor);
      ResetPreviewGeometry(DrawPreviewSegment);
      if (drawn == 0) DrawPreviewObject(dialog, o);
      // Filter and edge colour are globals read by the drawing code, so they go back to neutral
      // before another caller draws an object.
      gPreviewFaceFilter = PreviewFaceFilter{};
    } else {
      gPreviewEdgeColour = gFaceGroupTable.empty() && gCurrentGroup < 0 ? -1 : 15;
      ForeColor(blackColor);
      DrawPreviewObject(dialog, o);
      gPreviewEdgeColour = -1;
    }
  }
  if (phase == 2 && showMapping) DrawMappingGlyph(dialog, window);
}

// parts is a set of bits: 1 the pane, 4 the kind and group popups, 8 the swatch with its arrows
// and counter. markChanged says that the mapping or a style is different, so a stopped render must
// start afresh rather than go on.
void InvalidateMapDialogAreas(DialogPtr d, bool markChanged, std::int16_t parts) {
  TextureDialogState& s = gTexDialog;
  if (!d) return;
  if (markChanged) s.changed = true;
  // InvalRect works on the current port, and callers may arrive with another one set.
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(d);
  if ((parts & 1) && s.rendering) {
    // An item acted from the render's poll: the render stops, and the pane is redrawn
    // once it has, never from inside it.
    gPreviewInterrupt = 2;
    s.redrawAfterRender = true;
    if (!(gTextureDialogOptions & kTextureAutoPreview)) gPreviewType = kPreviewWireframe;
  } else if (parts & 1) {
    // The 20 extra pixels take in the strip below the pane with the view buttons and the preview
    // type box.
    Rect r = s.pane;
    r.bottom = static_cast<std::int16_t>(r.bottom + 20);
    InvalRect(&r);
    // Without automatic preview a change returns the pane to the wire frame. A caller that wants a
    // certain type drawn therefore has to set gPreviewType after this call, not before it.
    if (!(gTextureDialogOptions & kTextureAutoPreview)) gPreviewType = kPreviewWireframe;
  }
  if (parts & 4) {
    InvalidateMappingPopup(d, kTextureKindSlot);
    InvalidateMappingPopup(d, kTextureGroupSlot);
  }
  if (parts & 8) {
    Rect r = TexSwatchRect(d);
    // Wider than the swatch, as the arrows stick out 6 pixels on both sides and the counter ends
    // 17 pixels below it.
    r.left = static_cast<std::int16_t>(r.left - 20);
    r.right = static_cast<std::int16_t>(r.right + 20);
    r.bottom = static_cast<std::int16_t>(r.bottom + 18);
    InvalRect(&r);
  }
  SetPort(saved);
}

// Menu entries 4 to 6 lock the size to the image of the colour, transparency and displacement
// layer. An entry is enabled just when that layer of the style uses the shader that carries an
// image.
void UpdateLockMenu(DialogPtr d, std::int16_t styleIndex, std::int16_t slot) {
  MenuHandle menu = nullptr;
  if (!d || GetDialogPopup(d, slot, &menu, nullptr, nullptr, nullptr) != 0 || !menu) return;
  bool allowed[3] = {false, false, false};
  const WindowRecord* w = gTexDialog.window >= 0 ? &gWindowRecords[gTexDialog.window] : nullptr;
  if (styleIndex >= 0 && w && w->surfaceStyles && styleIndex <= w->surfaceStyles->lastIndex) {
    const auto* style = reinterpret_cast<const SurfaceStyle*>(NamedItemAt(w->surfaceStyles, styleIndex));
    const ShaderLayer* layers[3] = {&style->colour, &style->transparency, &style->displacement};
    // Compared with the names in the shader table, so a shader renamed there would quietly dim its
    // lock entry.
    const char* names[3] = {"wrapped image", "wrapped image", "wrapped bump map"};
    for (int i = 0; i < 3; ++i) {
      ShaderTableEntry* e = nullptr;
      allowed[i] = GetShaderEntry(layers[i]->component, layers[i]->kind, &e) >= 0 && e &&
                   std::strcmp(e->name, names[i]) == 0;
    }
  }
  for (int i = 0; i < 3; ++i)
    if (allowed[i])
      EnableItem(menu, static_cast<std::int16_t>(4 + i));
    else
      DisableItem(menu, static_cast<std::int16_t>(4 + i));
  TextureMapping* m = TexCurrent();
  if (m && (m->flags & kMappingLockSize)) {
    const std::int16_t lock = MappingLockKind(*m);
    // The mapping may still hold an image lock the shown style cannot serve. It falls back to the
    // current proportions, and the popup is redrawn to match.
    if (lock >= kLockImageMap && !allowed[lock - kLockImageMap]) {
      SetMappingLockKind(m, kLockCurrentProportions);
      InvalidateMappingPopup(d, slot);
    }
  }
}

// Starts with the object's style and adds the faces' own styles, without repeats, in face order. A
// group that has no faces still lists the object's style, so the list is not empty once an object
// is given.
void CollectGroupStyles(DialogPtr d, ObjectRecord* o, std::int16_t keep) {
  TextureDialogState& s = gTexDialog;
  s.styles.clear();
  if (!o) return;
  const auto objectStyle = static_cast<std::int16_t>(GetObjectAttributeShort(o, kTagColor) - 1);
  s.styles.push_back(objectStyle);
  bool usesObject = false;
  for (std::int32_t f = 0; f <= o->lastFace; ++f) {
    // Without a table the faces count as belonging to the object, which is also -1, so the
    // comparison with gCurrentGroup works for both.
    const std::int32_t g = gFaceGroupTable.empty() ? -1 : gFaceGroupTable[static_cast<std::size_t>(f)];
    if (g != gCurrentGroup) continue;
    if (!TexFaceHasStyle(o, f)) {
      usesObject = true;
      continue;
    }
    const std::int16_t style = TexFaceStyle(o, f);
    if (std::find(s.styles.begin(), s.styles.end(), style) == s.styles.end()) s.styles.push_back(style);
  }
  if (o->lastFace < 0) usesObject = true;
  if (!usesObject && s.styles.size() >= 2) {
    s.styles[0] = s.styles.back();
    s.styles.pop_back();
  }
  // A style that is gone from the list, or a keep of -1 that is not in it, shows the first entry.
  const auto it = std::find(s.styles.begin(), s.styles.end(), keep);
  s.shownStyle = it == s.styles.end() ? 0 : static_cast<std::int16_t>(it - s.styles.begin());
  if (d) InvalidateMapDialogAreas(d, false, 8);
}

// Reads one field into the mapping and carries the change through to what depends on it. Returns 1
// for a change, 0 when there is nothing to do, and -1 when the text is refused; callers then stay
// where they are.
std::int16_t CommitTextureMapField(DialogPtr d, ObjectRecord* o, TextureMapping* m, std::int16_t field) {
  TextureDialogState& s = gTexDialog;
  if (!d || !m || !TexIsField(field)) return 0;
  char text[256] = {};
  GetDialogTextLimited(d, field, text, sizeof text);
  // An untouched field is not read back. Its text is a rounded form of the value, and storing that
  // would make the mapping lose precision each time the focus moves.
  if (field == s.focus && std::strcmp(text, s.focusText) == 0) return 0;
  const char* name = GetIndCString(8040, 7);
  double* target = nullptr;
  double v = 0;
  std::int16_t r = kFieldStored;
  std::int16_t shownKind = kValueLengthAligned;
  double shownFactor = 1;
  if (field == kMapItemUTiles || field == kMapItemVTiles) {
    // A cubic mapping does not use the tile counts, and EnableMappingFields disables both fields
    // for it.
    if (m->kind == kMappingCubic) return 0;
    target = field == kMapItemUTiles ? &m->uTiles : &m->vTiles;
    v = *target;
    r = GetDialogRealAbove(d, field, &v, name, 0);
    shownKind = kValueRealTrimmed;
  } else {
    MappingFieldRead read;
    r = ReadMappingValueField(d, m, field, name, &read);
    if (r == kFieldStored && !read.target) return 0;
    target = read.target;
    v = read.value;
    shownKind = read.shownKind;
    shownFactor = read.shownFactor;
  }
  if (r != kFieldStored) {
    SelIText(d, field, 0, 32767);
    return -1;
  }
  const double old = *target;
  const bool changed = std::fabs(v - old) > 1e-6;
  if (changed) *target = v;
  // Writes the text again even for an unchanged value, so "2.0" and "2" end in the same form. The
  // baseline is then taken from the new text.
  ShowMappingNumber(d, field, *target * shownFactor, shownKind);
  if (field == s.focus) TexRememberFocus(d, field);
  if (!changed) return 0;
  const std::int16_t style = s.styles.empty() ? -1 : s.styles[static_cast<std::size_t>(s.shownStyle)];
  // The helpers below work on gCurrentMapping, while the caller may hand in another record. It is
  // put back further down, so nothing in between may return.
  TextureMapping* saved = gCurrentMapping;
  gCurrentMapping = m;
  if ((field >= kMapItemOriginX && field <= kMapItemOriginZ) ||
      (field >= kMapItemRotationX && field <= kMapItemRotationZ)) {
    TexComputeBoxes();
    if (field >= kMapItemRotationX) ShowMappingTiles(d, o, 3);
  } else if (field == kMapItemUSize || field == kMapItemVSize) {
    // The third-last argument names the side that was typed, 1 for U and 2 for V, and old is its
    // former value, from which the lock can work out the other side.
    ApplyMappingSizeLock(d, o, style, field == kMapItemUSize ? 1 : 2, old, true);
    ShowMappingTiles(d, o, 3);
  } else if (field == kMapItemUTiles || field == kMapItemVTiles) {
    // Here the count is the input and the size the result: FitSizeToTiles finds the size that
    // gives the typed number of tiles under the current rotation and origin.
    Matrix4 inverse;
    CurrentMappingMatrix(&inverse, true);
    const std::int16_t which = field == kMapItemUTiles ? 1 : 2;
    if (o) FitSizeToTiles(o, &inverse, m->uTiles, m->vTiles, which);
    ShowMappingSize(d, m, which == 2);
    ApplyMappingSizeLock(d, o, style, which, which == 1 ? m->uSize : m->vSize, true);
    // Shows the other direction's count and leaves the typed one alone: after a U count, which is
    // 1 and 3 & ~1 is 2, so just V is refreshed.
    ShowMappingTiles(d, o, static_cast<std::int16_t>(3 & ~which));
  }
  gCurrentMapping = saved;
  if (field == s.focus) TexRememberFocus(d, field);
  InvalidateMapDialogAreas(d, true, 1);
  return 1;
}

// Enables the fields and buttons that the given kind and the current group allow. kind may differ
// from m->kind, since a change of kind asks here first. Returns -1 when the focus cannot leave a
// field that is about to lose its meaning.
std::int16_t EnableMappingFields(DialogPtr d, TextureMapping* m, std::int16_t kind, ObjectRecord* o) {
  TextureDialogState& s = gTexDialog;
  const bool group = gCurrentGroup >= 0;
  if (kind == kMappingParametric) {
    // Origin, rotation and sizes are replaced or disabled for a parametric mapping, so an edit
    // under way there is committed and the focus moves to the U tile count.
    const std::int16_t f = s.focus;
    if (((f >= kMapItemOriginX && f <= kMapItemOriginZ) || (f >= kMapItemRotationX && f <= kMapItemRotationZ) ||
         f == kMapItemUSize || f == kMapItemVSize) &&
        !TexMoveFocus(d, kMapItemUTiles))
      return -1;
    for (std::int16_t i : {kTexNew, kTexDelete, kTexRename, kTexGroupCentre, kTexReset, kTexScaleWithObject})
      TexEnableButton(d, i, false);
    for (std::int16_t i : {kMapItemOriginZ, kMapItemRotationX, kMapItemRotationY, kMapItemRotationZ})
      TexSetEditable(d, i, false);
    TexSetEditable(d, kMapItemUTiles, true);
    TexSetEditable(d, kMapItemVTiles, true);
  } else {
    for (std::int16_t i : {kMapItemOriginZ, kMapItemRotationX, kMapItemRotationY, kMapItemRotationZ})
      TexSetEditable(d, i, true);
    TexEnableButton(d, kTexNew, true);
    TexEnableButton(d, kTexDelete, group);
    TexEnableButton(d, kTexRename, group);
    for (std::int16_t i : {kTexGroupCentre, kTexReset, kTexScaleWithObject}) TexEnableButton(d, i, true);
    if (kind == kMappingCubic) {
      if ((s.focus == kMapItemUTiles || s.focus == kMapItemVTiles) && !TexMoveFocus(d, kMapItemUSize)) return -1;
      TexSetEditable(d, kMapItemUTiles, false);
      TexSetEditable(d, kMapItemVTiles, false);
    } else {
      TexSetEditable(d, kMapItemUTiles, true);
      TexSetEditable(d, kMapItemVTiles, true);
    }
  }
  if (o && o->symbol) TexEnableButton(d, kTexNew, false);
  // In an automatic rendered preview these two boxes would have no effect on the picture, so they
  // are dimmed until another preview type is chosen.
  const bool renderedAuto = gPreviewType == kPreviewRendered && (gTextureDialogOptions & kTextureAutoPreview);
  TexEnableButton(d, kTexShowObject, !renderedAuto);
  TexEnableButton(d, kTexShowMapping, !renderedAuto);
  TexEnableButton(d, kTexPickBy, group);
  (void)m;
  return 0;
}

// With join, every face enters the current group, including faces of other groups; without it,
// just the current group's faces are released. Returns 0 while the object itself is current, as it
// has no face list of its own.
std::int16_t TextureGroupAllFaces(DialogPtr d, bool join) {
  TextureDialogState& s = gTexDialog;
  if (!s.open || gCurrentGroup < 0 || !s.object || gFaceGroupTable.empty()) return 0;
  for (std::int32_t& g : gFaceGroupTable)
    if (join)
      g = gCurrentGroup;
    else if (g == gCurrentGroup)
      g = -1;
  CollectGroupStyles(d, s.object, -1);
  InvalidateMapDialogAreas(d, true, 1);
  return 1;
}

// choice is the menu entry counted from 1. Choices that are already in force, or not possible now,
// return without a redraw.
void ChooseTextureMapPopup(DialogPtr d, std::int16_t slot, std::int16_t choice) {
  TextureDialogState& s = gTexDialog;
  if (!s.open || choice < 1) return;
  switch (slot) {
    case kTextureKindSlot:
      ChooseTextureKind(d, static_cast<std::int16_t>(choice - 1));
      break;
    case kTextureGroupSlot: {
      if (s.object->symbol || choice == 2 || choice == TexGroupEntry()) return;
      const std::int32_t group = choice == 1 ? -1 : choice - 3;
      if (group >= TexGroupCount()) return;
      // Comes before the switch because the typed text belongs to the mapping being left. If it is
      // refused, the group stays as it is and the user can correct the number.
      if (CommitTextureMapField(d, s.object, TexCurrent(), s.focus) < 0) return;
      TexSelectGroup(d, group);
      break;
    }
    case kTexturePreviewSlot: {
      if (choice > 3 || choice - 1 == gPreviewType) return;
      if (choice - 1 == kPreviewRendered && s.renderFailed) return;
      if (CommitTextureMapField(d, s.object, TexCurrent(), s.focus) < 0) return;
      // The order matters: without automatic preview this call sets the type to the wire frame, so
      // the chosen type is stored after it.
      InvalidateMapDialogAreas(d, false, 1);
      gPreviewType = static_cast<std::int16_t>(choice - 1);
      break;
    }
    case kTextureAxisSlot:
      if (gPreviewType == kPreviewRendered || TexCurrent()->kind == kMappingParametric || choice > 3) return;
      gPreviewAxis = static_cast<std::int16_t>(choice - 1);
      InvalidateMapDialogAreas(d, false, 1);
      break;
    case kTextureLockSlot:
      ChooseTextureLock(d, choice);
      break;
    default:
      break;
  }
}

// Returns 0 for nothing done, 1 for done, 3 when the current group has to be selected again, 4
// when the groups must first be read from the object, and -1 as a byte when the focused field
// refused its text. With act 0 it changes nothing and answers 2 for an item it handles.
std::uint8_t TextureMapDialogItem(std::int16_t item, std::int16_t act) {
  TextureDialogState& s = gTexDialog;
  if (item == ok || item == cancel) return 1;
  if (!s.open) return 0;
  DialogPtr d = s.dialog;
  TextureMapping* m = TexCurrent();
  ObjectRecord* o = s.object;
  if (TexIsField(item)) {
    if (item == s.focus) return 0;
    if (act == 0) return 2;
    return TexMoveFocus(d, item) ? 1 : static_cast<std::uint8_t>(-1);
  }
  static constexpr std::int16_t kHandled[] = {kTexGroupCentre, kTexSnap, kTexReset, kTexCentreAcross, kTexMirrorAcross,
                                              kTexCentreUp, kTexMirrorUp, kTexFlip, kTexShowObject, kTexShowMapping,
                                              kTexAutoPreview, kTexPickBy, kTexNew, kTexAssign, kTexDelete, kTexRename,
                                              kTexRevert, kTexScaleWithObject, kTexSwatchItem};
  if (std::find(std::begin(kHandled), std::end(kHandled), item) == std::end(kHandled)) return 0;
  if (act == 0) return 2;
  // A button works on the mapping as typed, so the pending edit goes in first. A refusal stops the
  // button from acting.
  if (CommitTextureMapField(d, o, m, s.focus) < 0) {
    InvalidateMapDialogAreas(d, false, 1);
    return static_cast<std::uint8_t>(-1);
  }
  switch (item) {
    case kTexGroupCentre: {
      double c[3] = {s.centre[0], s.centre[1], s.centre[2]};
      // With the button reading "Texture Group Center" the group's own faces give the centre.
      ModelPoint faces{};
      if ((MapPreviewModifiers() & kMapOption) && gCurrentGroup >= 0 && TextureGroupCenter(o, &faces) == 0)
        c[0] = faces.x, c[1] = faces.y, c[2] = faces.z;
      // An origin already at the centre causes no redraw and does not discard a rendered picture.
      if (std::fabs(c[0] - m->origin[0]) <= 1e-6 && std::fabs(c[1] - m->origin[1]) <= 1e-6 &&
          std::fabs(c[2] - m->origin[2]) <= 1e-6)
        return 0;
      std::memcpy(m->origin, c, sizeof c);
      ShowMappingOrigin(d, m);
      TexComputeBoxes();
      TexRefreshFocusText(d);
      InvalidateMapDialogAreas(d, true, 1);
      return 1;
    }
    case kTexSnap:
      gTextureDialogOptions ^= kTextureSnap;
      SetDialogControl(d, kTexSnap, (gTextureDialogOptions & kTextureSnap) ? 1 : 0, -1);
      if (TexRenderPending()) InvalidateMapDialogAreas(d, false, 1);
      return 0;
    case kTexReset:
      if (std::fabs(m->rotation[0]) <= 1e-6 && std::fabs(m->rotation[1]) <= 1e-6 && std::fabs(m->rotation[2]) <= 1e-6)
        return 0;
      m->rotation[0] = m->rotation[1] = m->rotation[2] = 0;
      ShowMappingRotation(d, m);
      TexComputeBoxes();
      ShowMappingTiles(d, o, 3);
      TexRefreshFocusText(d);
      InvalidateMapDialogAreas(d, true, 1);
      return 1;
    case kTexCentreAcross:
    case kTexMirrorAcross:
    case kTexCentreUp:
    case kTexMirrorUp:
    case kTexFlip:
    case kTexScaleWithObject: {
      const std::int32_t bit = item == kTexCentreAcross   ? kMappingCentreAcross
                               : item == kTexMirrorAcross ? kMappingMirrorAcross
                               : item == kTexCentreUp     ? kMappingCentreUp
                               : item == kTexMirrorUp     ? kMappingMirrorUp
                               : item == kTexFlip         ? kMappingFlip
                                                          : kMappingScaleWithObject;
      m->flags ^= bit;
      SetDialogControl(d, item, (m->flags & bit) ? 1 : 0, -1);
      // This flag changes nothing in the preview, so the rendered picture stays valid.
      if (item == kTexScaleWithObject) return 0;
      InvalidateMapDialogAreas(d, true, 1);
      return 1;
    }
    case kTexShowObject:
    case kTexShowMapping:
    case kTexAutoPreview: {
      const std::int32_t bit = item == kTexShowObject    ? kTextureShowObject
                               : item == kTexShowMapping ? kTextureShowMappingType
                                                         : kTextureAutoPreview;
      gTextureDialogOptions ^= bit;
      SetDialogControl(d, item, (gTextureDialogOptions & bit) ? 1 : 0, -1);
      if (item == kTexShowObject)
        SetDialogControl(d, kTexSnap, -1, (gTextureDialogOptions & kTextureShowObject) ? 0 : 255);
      if (item == kTexAutoPreview) {
        // The two Show boxes depend on this option, and this call brings them up to date.
        EnableMappingFields(d, m, m->kind, o);
        // The render waiting to go on is redrawn in the type it was drawing.
        if (TexRenderPending()) {
          // Turning the option off would make the invalidation below fall back to the wire frame,
          // so the type is kept across it.
          const std::int16_t type = gPreviewType;
          InvalidateMapDialogAreas(d, false, 1);
          gPreviewType = type;
        }
        return 0;
      }
      InvalidateMapDialogAreas(d, false, 1);
      return 1;
    }
    case kTexNew: {
      char name[kMappingNameSize + 1] = {};
      if (AskUniqueItemName(gTextureGroups.data(), TexGroupCount(), kNameTextureGroups, name, kNameRefuseObject) != 0)
        return 0;
      // An object that has had no groups may have no table yet; -1 means that the face belongs to
      // none. An object without faces keeps an empty table.
      if (gFaceGroupTable.empty() && o->lastFace >= 0) gFaceGroupTable.assign(static_cast<std::size_t>(o->lastFace + 1), -1);
      TextureMapping group;
      InitTextureMapping(&group);
      ResetGroupMapping(s.window, o, &group);
      std::memset(group.name, 0, sizeof group.name);
      std::memcpy(group.name, name, std::min<std::size_t>(std::strlen(name), kMappingNameSize - 1));
      gTextureGroups.push_back(group);
      gCurrentGroup = TexGroupCount() - 1;
      // push_back may have moved the records, so the pointer is taken from the vector straight
      // after it.
      gCurrentMapping = &gTextureGroups.back();
      TexEnableKindMenu(false);
      TexRebuildGroupMenu();
      // The caller answers 3 by selecting the group, which fills the fields and redraws the popups
      // and the pane.
      return 3;
    }
    case kTexDelete: {
      if (gCurrentGroup < 0) return 0;
      const std::int32_t g = gCurrentGroup;
      // The table holds positions, so it is corrected along with the vector: when group 1 goes,
      // its faces become -1 and the faces of group 2 become 1.
      for (std::int32_t& f : gFaceGroupTable)
        if (f == g)
          f = -1;
        else if (f > g)
          --f;
      gTextureGroups.erase(gTextureGroups.begin() + g);
      // The group before the deleted one becomes current. Deleting group 0 gives -1, the object's
      // own mapping.
      gCurrentGroup = g - 1;
      if (gCurrentGroup < 0 && TexGroupCount() > 0) gCurrentGroup = -1;
      if (s.uniformMesh) TexEnableKindMenu(TexGroupCount() == 0);
      if (TexGroupCount() > 0) SortTextureGroups(o->lastFace + 1);
      // Taken after the erase and the sort, both of which can leave a different record at the old
      // address.
      gCurrentMapping = gCurrentGroup < 0 ? s.objectMapping : &gTextureGroups[static_cast<std::size_t>(gCurrentGroup)];
      TexRebuildGroupMenu();
      TexSelectGroup(d, gCurrentGroup);
      return 1;
    }
    case kTexRename: {
      if (gCurrentGroup < 0) return 0;
      char name[kMappingNameSize + 1] = {};
      std::memcpy(name, gTextureGroups[static_cast<std::size_t>(gCurrentGroup)].name, kMappingNameSize);
      if (AskUniqueItemName(gTextureGroups.data(), TexGroupCount(), kNameTextureGroups, name,
                            kNameRename | kNameRefuseObject) != 0)
        return 0;
      TextureMapping& g = gTextureGroups[static_cast<std::size_t>(gCurrentGroup)];
      std::memset(g.name, 0, sizeof g.name);
      std::memcpy(g.name, name, std::min<std::size_t>(std::strlen(name), kMappingNameSize - 1));
      // The groups are kept in sorted order, so a new name can move the record, and the pointer is
      // taken again below.
      SortTextureGroups(o->lastFace + 1);
      gCurrentMapping = &gTextureGroups[static_cast<std::size_t>(gCurrentGroup)];
      TexRebuildGroupMenu();
      return 1;
    }
    case kTexRevert: {
      if (!TexConfirm(GetIndCString(8042, 4))) return 0;
      *s.objectMapping = s.opening;
      FreeTextureGroups();
      if (o->lastFace >= 0) gFaceGroupTable.assign(static_cast<std::size_t>(o->lastFace + 1), -1);
      gCurrentGroup = -1;
      gCurrentMapping = s.objectMapping;
      // Colours were written to the object itself, so the step taken at the opening is undone. A
      // new one is recorded at once, because OK and Cancel both expect the dialog to have a step
      // of its own.
      if (s.stylesChanged) {
        WindowRecord& w = gWindowRecords[s.window];
        UndoLastStep(s.window, w.journal, w.journalEnd, w.journalNewest, 0);
        RecordUndoStep(s.window, kStepObjectChanged, s.objectIndex);
        s.stylesChanged = false;
      }
      TexEnableKindMenu(s.uniformMesh);
      TexRebuildGroupMenu();
      return s.uniformMesh ? 3 : 4;
    }
    case kTexPickBy:
      return TexPickByStyle(d);
    case kTexAssign:
      return TexAssignStyle(d);
    case kTexSwatchItem:
      return TexEditShownStyle(d);
    default:
      return 0;
  }
}

void DrawTextureMapDialog(DialogPtr d) {
  TextureDialogState& s = gTexDialog;
  // DrawDialogTitleRule repaints at once and brings this update back nested: only the
  // outermost round draws the preview, or the inner one's render (and its return to
  // Wireframe) would be painted over by the outer one's wire frame.
  static bool drawingTexMapDialog = false;
  const bool outermost = !drawingTexMapDialog;
  drawingTexMapDialog = true;
  DrawDialogTitleRule(d);
  drawingTexMapDialog = !outermost;
  // An update can arrive before the set-up is complete; popups, mapping and preview are not ready
  // then.
  if (!s.open) return;
  DrawMappingGroupFrame(d, 32, {4, 5, 6, 43, 44, 28}, 4);           // Origin
  DrawMappingGroupFrame(d, 54, {10, 11, 12, 30}, 4);                // Rotation
  DrawMappingGroupFrame(d, 36, {16, 18, 31, 34}, 4);                // Horizontal Tiling
  DrawMappingGroupFrame(d, 58, {20, 21, 55, 56}, 4);                // Vertical Tiling
  DrawMappingGroupFrame(d, 38, {16, 18, 31, 34, 20, 21, 55, 56, 22}, 8);  // Wrapped Textures
  DrawMappingGroupFrame(d, 53, {39, 40, 41, 42, 35}, 4);            // Texture Groups
  TextureMapping* m = TexCurrent();
  DrawDialogPopup(d, kTextureKindSlot, static_cast<std::int16_t>(m->kind + 1), 0);
  DrawDialogPopup(d, kTextureGroupSlot, TexGroupEntry(), s.object->symbol ? -1 : 0);
  DrawDialogPopup(d, kTextureAxisSlot, static_cast<std::int16_t>(gPreviewAxis + 1),
                  gPreviewType == kPreviewRendered || m->kind == kMappingParametric ? -1 : 0);
  DrawDialogPopup(d, kTextureLockSlot,
                  (m->flags & kMappingLockSize) ? static_cast<std::int16_t>(MappingLockKind(*m) + 2) : 1, 0);
  TexDrawPreviewTypeBox(d);
  DrawTextureSwatch(d);
  // The controls are drawn in a nested round too; just the preview is left to the outermost one.
  if (!outermost) return;
  // An update taken by the render's poll: the render's own rows fill the pane.
  if (s.rendering) return;
  const bool stopped = DrawPreviewWireframe(d, s.window) == 1;
  gTextureDialogTypesDrawn |= 1 << gPreviewType;
  // A stopped render keeps its type and is taken up again later, so that pending input is handled
  // between its parts.
  if (stopped && gPreviewType == kPreviewRendered) {
    ContinueTexturePreviewLater(d);  // the stopped render goes on
  } else if (!(gTextureDialogOptions & kTextureAutoPreview)) {
    // Without automatic preview a tiled or rendered picture is shown for this one update; the next
    // one starts from the wire frame again.
    gPreviewType = kPreviewWireframe;
  }
  s.changed = false;
  // An item changed the preview while the render ran: drawn again once this update is over.
  if (s.redrawAfterRender) {
    s.redrawAfterRender = false;
    Rect r = s.pane;
    r.bottom = static_cast<std::int16_t>(r.bottom + 20);
    RedrawTexturePreviewLater(d, r);
  }
}

namespace {

// After the mapping was placed in the pane: its boxes, fields and tiles follow it.
void TexPlacementDone(DialogPtr d) {
  TexComputeBoxes();
  RefreshTextureFields(d);
  InvalidateMapDialogAreas(d, true, 1);
}

// A click inside the pane with the arrow tool: the mapping's origin or an axis is dragged,
// else a face of the object joins or leaves the current group, else an area is picked.
// false when the click did nothing here.
bool TexPlacementClick(DialogPtr d, Point p, std::int16_t modifiers) {
  TextureDialogState& s = gTexDialog;
  TextureMapping* m = TexCurrent();
  // Glyph and faces cannot be picked in a rendered picture, so the click is left to the pane's own
  // tools.
  if (!m || !s.object || gPreviewType == kPreviewRendered) return false;
  GrafPtr saved = CurrentPort();
  SetPort(d);
  const Rect inner = gPreviewPaneRects[1];
  // Dragging draws directly into the dialog, so it is clipped to the pane. Each way out below
  // opens the clip again, or later drawing in the dialog would be cut off.
  ClipRect(&inner);
  SelectPreviewPane(1);
  const Rect all{-32000, -32000, 32000, 32000};
  bool done = false;
  if (gTextureDialogOptions & kTextureShowMappingType) {
    // Nonzero means that the drag took the click. Origin and axes are tried before the faces
    // because they are drawn over them.
    std::int16_t r = 0;
    if (m->kind == kMappingParametric) {
      r = DragParametricOrigin(&inner, d, p);
    } else {
      r = DragMappingOrigin(&gWindowRecords[s.window], d, p, s.window);
      if (r == 0) r = MappingAxesGlyph(d, s.window, p, 2);
    }
    if (r != 0) {
      ClipRect(&all);
      TexPlacementDone(d);
      done = true;
    }
  }
  if (!done && (gTextureDialogOptions & kTextureShowObject) && gCurrentGroup >= 0 && !s.object->symbol &&
      !gFaceGroupTable.empty()) {
    // Ctrl+Shift (the platform's Option) also lays the group's mapping on the face picked.
    const double before[6] = {m->origin[0], m->origin[1], m->origin[2], m->rotation[0], m->rotation[1], m->rotation[2]};
    const PreviewFaceClick click = ClickPreviewFaces(
        s.window, s.object, p, modifiers,
        [](void* mapping, std::int32_t face) {
          return ApplyPreviewFacePick(gTexDialog.window, gTexDialog.object, face, static_cast<TextureMapping*>(mapping)) >= 0;
        },
        m);
    if (click == PreviewFaceClick::kFirstEdge) {  // the next click names the second edge
      ClipRect(&all);
      SetPort(saved);
      return true;
    }
    const bool changed = click != PreviewFaceClick::kNothing;
    ClipRect(&all);
    if (changed) {
      CollectGroupStyles(d, s.object, -1);
      const double after[6] = {m->origin[0], m->origin[1], m->origin[2], m->rotation[0], m->rotation[1], m->rotation[2]};
      if (!std::equal(before, before + 6, after))
        TexPlacementDone(d);
      else
        InvalidateMapDialogAreas(d, true, 1);
    }
    // A click that hit no face counts as handled as well, so the caller does not pass it on to
    // ClickPreviewPane.
    done = true;
  }
  ClipRect(&all);
  SetPort(saved);
  return done;
}

void TexFitView(WindowRecord*, std::int16_t) { FitPreviewToMapping(gTexDialog.window, false); }

// A view key's standard view names the axis as its button does.
void TexKeyView(WindowRecord* w, std::int16_t pane) {
  TexFitView(w, pane);
  const std::uint8_t view = gPreviewViewType;
  // gPreviewAxis counts X, Y and Z as 0, 1 and 2. A view of 0 is no standard view and leaves the
  // axis alone.
  if (view != 0) gPreviewAxis = view == 3 || view == 4 ? 0 : view == 5 || view == 6 ? 1 : 2;
}

// A standard view also names the axis the mapping turns about: right or left X, back or
// front Y, top or bottom Z; the axonometric view and Fit leave it.
void TexApplyViewButton(DialogPtr d) {
  // The button number is read before the view is applied; its sign does not matter for the axis.
  // Button 1 gives Z, 2 gives X and 3 gives Y.
  const std::int16_t button = static_cast<std::int16_t>(std::abs(gPreviewViewButton));
  ApplyPreviewViewButton(&gTexDialog.pane, TexFitView);
  if (button >= 1 && button <= 3) {
    gPreviewAxis = button == 1 ? 2 : button == 2 ? 0 : 1;
    InvalidateMappingPopup(d, kTextureAxisSlot);
  }
  InvalidateMapDialogAreas(d, false, 1);
}

}  // namespace

// Returns 1 with the item set to -1 for an event used up here, and 0 to let it go on. Updates are
// served even while the dialog is not open; the other events wait until the set-up is complete.
std::int16_t TextureMapDialogFilter(DialogPtr d, EventRecord* event, std::int16_t* item) {
  TextureDialogState& s = gTexDialog;
  if (!event) return 0;
  if (event->what == updateEvt) return MaterialDialogUpdate(d, event, item, DrawTextureMapDialog);
  if (!s.open) return 0;
  if (event->what == keyDown || event->what == autoKey) {
    // Ctrl+'.' stops a running render and goes back to the wire frame rather than cancelling.
    if ((event->modifiers & cmdKey) && static_cast<char>(event->message & 0xFF) == '.' && s.rendering) {
      gPreviewInterrupt = 2;
      gPreviewType = kPreviewWireframe;
      InvalidateMapDialogAreas(d, false, 1 | 2);
      if (item) *item = -1;
      return 1;
    }
    // Goes through the popup's own routine, so the shortcut commits the focused field and respects
    // a failed render just as the menu does.
    if (const std::int16_t type = PreviewTypeShortcut(event)) {
      ChooseTextureMapPopup(d, kTexturePreviewSlot, type);
      if (item) *item = -1;
      return 1;
    }
    const char c = static_cast<char>(event->message & 0xFF);
    // Ctrl+A puts the faces into the current group and Ctrl+Tab takes the group's faces out. With
    // the object current, neither is used here and the key goes on to the tests below.
    if ((event->modifiers & cmdKey) && gCurrentGroup >= 0 && (c == 'a' || c == 'A' || c == '\t')) {
      TextureGroupAllFaces(d, c != '\t');
      if (item) *item = -1;
      return 1;
    }
    if (HandlePreviewKey(d, event, &s.pane, TexKeyView, nullptr)) {
      InvalidateMappingPopup(d, kTextureAxisSlot);
      InvalidateMapDialogAreas(d, false, 1);
      if (item) *item = -1;
      return 1;
    }
    return DialogKeyFilter(d, event, item);
  }
  if (event->what == nullEvent) {
    // A mouse move: the cursor shows what a click in the pane would grab.
    TrackMapPreviewCursor(d, DialogEventPoint(d, event), &s.pane);
    return 0;
  }
  // The dialog counts its own clicks: a double click on the swatch edits its style.
  if (event->what == mouseUp) RecordMouseUp(event);
  if (event->what != mouseDown) return 0;
  RecordMouseDown(event);
  const Point p = DialogEventPoint(d, event);
  const auto current = [](std::int16_t slot) -> std::int16_t {
    const TextureMapping* m = TexCurrent();
    return slot == kTextureKindSlot      ? static_cast<std::int16_t>(m->kind + 1)
           : slot == kTextureGroupSlot   ? TexGroupEntry()
           : slot == kTexturePreviewSlot ? static_cast<std::int16_t>(gPreviewType + 1)
           : slot == kTextureAxisSlot    ? static_cast<std::int16_t>(gPreviewAxis + 1)
           : (m->flags & kMappingLockSize) ? static_cast<std::int16_t>(MappingLockKind(*m) + 2)
                                           : 1;
  };
  if (ClickMappingPopups(d, p, {kTextureKindSlot, kTextureGroupSlot, kTexturePreviewSlot, kTextureAxisSlot, kTextureLockSlot},
                         current, [d](std::int16_t slot, std::int16_t entry) { ChooseTextureMapPopup(d, slot, entry); },
                         kTexturePreviewSlot)) {
    if (item) *item = -1;
    return 1;
  }
  std::int16_t swatchItem = -1;
  if (TexSwatchClick(d, p, &swatchItem)) {
    // The handler returns 1 just when the style dialog was accepted, so a cancelled edit does not
    // discard the rendered picture.
    if (swatchItem == kTexSwatchItem && TextureMapDialogItem(kTexSwatchItem, 1) == 1) InvalidateMapDialogAreas(d, true, 1);
    if (item) *item = -1;
    return 1;
  }
  if (SymbolPreviewPaneHit(s.pane, p)) {
    // A placement rewrites the fields, which would lose a number still being typed. When the
    // number is refused, the click is used up without an effect.
    if (CommitTextureMapField(d, s.object, TexCurrent(), s.focus) < 0) return 1;
    // The buttons choose a view or a tool; with the arrow, a click inside the pane places
    // the mapping or picks faces; the other tools zoom, pan or rotate.
    const Rect& inner = gPreviewPaneRects[1];
    const bool inside = p.h >= inner.left && p.h < inner.right && p.v >= inner.top && p.v < inner.bottom;
    gPreviewViewButton = 0;  // a tool button leaves it so: only a view button is applied
    if (ClickPreviewViewButton(p.h, p.v, &s.pane, kTexPaneButtons)) {
      if (gPreviewViewButton) TexApplyViewButton(d);
    } else if (!(inside && gPreviewTool == 9 && TexPlacementClick(d, p, event->modifiers))) {
      ClickPreviewPane(d, p.h, p.v, &s.pane, DrawTexturePreviewPane);
    }
    if (item) *item = -1;
    return 1;
  }
  return 0;
}

// The dialog's set-up after the state it gives back is kept; each failure it meets ends
// the dialog as Cancel.
void StartTextureDialog(DialogPtr d, std::int16_t window, ObjectRecord* o) {
  TextureDialogState& s = gTexDialog;
  WindowRecord& w = gWindowRecords[window];
  EnvironmentSettings* e = WindowEnvironment(window);
  s.decomposeCleared = e && (e->flags & kEnvironmentDecompose);
  if (s.decomposeCleared) e->flags &= ~kEnvironmentDecompose;
  s.uniformMesh = IsUniformControlledMesh(o);
  gPreviewType = kPreviewWireframe;
  FreeTextureGroups();
  TextureMapping* m = s.objectMapping;
  MappingObjectCentre(window, o, s.centre);
  // Taken before the step is recorded, so the mark names the journal as it was before the dialog.
  s.mark = MarkJournal(window);
  // Without its step neither a failed OK nor Cancel could put the object back: the
  // dialog ends at once (the journal's alert told why).
  if (!JournalStep(window, kStepObjectChanged, s.objectIndex)) {
    FinishTextureDialog(d, cancel, -2);
    return;
  }
  if (w.surfaceStyles && !CopyStylesForCancel(w.surfaceStyles, &s.styleCopy)) {
    FinishTextureDialog(d, cancel, -2);
    return;
  }
  s.pane = OpenMappingPreviewPane(d, window, kTexPreviewItem, 8);
  // The parametric kind needs a uniform mesh. A mapping that no longer has one starts again as
  // cubic, with the default size at the object's centre, since its old numbers have no meaning as
  // lengths.
  if (!s.uniformMesh && m->kind == kMappingParametric) {
    m->kind = kMappingCubic;
    m->uSize = m->vSize = DefaultMappingSize();
    std::memcpy(m->origin, s.centre, sizeof s.centre);
  }
  if (CollectTextureGroups(o, true, true, true) != 0) {
    FinishTextureDialog(d, cancel, -2);
    return;
  }
  // From here on the table has one entry per face, or is empty for an object without faces. Code
  // that indexes it by face relies on this.
  if (gFaceGroupTable.empty() && o->lastFace >= 0) gFaceGroupTable.assign(static_cast<std::size_t>(o->lastFace + 1), -1);
  // Every face's plane, for the tiles and for placing the mapping on a picked face.
  gPreviewFacePlanes.clear();
  GatherFacePlanes(window, o, &gPreviewFacePlanes);
  // The dialog edits parametric sizes as reciprocals: a stored 0.25 is edited as 4.
  // StoreTextureMappings turns them back.
  if (m->kind == kMappingParametric) {
    m->uSize = MappingReciprocal(m->uSize);
    m->vSize = MappingReciprocal(m->vSize);
  }
  // An image lock found on a mapping is opened as a lock to the current proportions, for the
  // object and for its groups alike.
  auto imageLock = [](TextureMapping& t) {
    if ((t.flags & kMappingLockSize) && MappingLockKind(t) >= kLockImageMap)
      SetMappingLockKind(&t, kLockCurrentProportions);
  };
  imageLock(*m);
  for (TextureMapping& g : gTextureGroups) imageLock(g);
  // Revert comes back to the mapping in the dialog's own form.
  s.opening = *m;
  gCurrentGroup = -1;
  gCurrentMapping = m;
  // What a first change to the parametric kind shows: the origin in the middle of the surface's 0
  // to 1 range and sizes of 1. RefreshTextureFields replaces it when the mapping is parametric
  // already.
  s.parametric = MappingValueSet{{0.5, 0.5, 0}, 1.0, 1.0};
  if (m->kind == kMappingParametric)
    s.other = MappingValueSet{{s.centre[0], s.centre[1], s.centre[2]}, 1.0, 1.0};
  s.open = true;
  RefreshTextureFields(d);
  InstallDialogPopup(d, 815, kTexTypeTitle, kTextureKindSlot);
  FitDialogPopupWidth(d, kTextureKindSlot);
  InstallDialogPopup(d, 816, kTexGroupTitle, kTextureGroupSlot);
  FitDialogPopupWidth(d, kTextureGroupSlot);
  InstallDialogPopup(d, 817, kTexPreviewItem, kTexturePreviewSlot);
  SetDialogPopupBox(d, kTexturePreviewSlot, TexPreviewTypeBox(s.pane));
  InstallDialogPopup(d, 818, kTexAxisTitle, kTextureAxisSlot);
  FitDialogPopupWidth(d, kTextureAxisSlot);
  InstallDialogPopup(d, 823, kTexLockTitle, kTextureLockSlot);
  FitDialogPopupWidth(d, kTextureLockSlot);
  TexEnableKindMenu(s.uniformMesh && gTextureGroups.empty());
  // The fit reads the boxes, so they are computed first; this time the view is also centred on
  // them.
  TexComputeBoxes();
  FitPreviewToMapping(window, true);
  // The surface grid a parametric mapping is shown and dragged on; a mesh it cannot
  // describe simply has none.
  if (s.uniformMesh) {
    SelectPreviewPane(1);
    BuildParametricGrid(1, o);
  }
  // The origin is not the field to start in for a parametric mapping, so the focus begins on the U
  // tile count. It is set before EnableMappingFields, which then has no focus to move.
  const std::int16_t first = m->kind == kMappingParametric ? kMapItemUTiles : kMapItemOriginX;
  TexRememberFocus(d, first);
  SelIText(d, first, 0, 32767);
  EnableMappingFields(d, m, m->kind, o);
  TexRebuildGroupMenu();
  CollectGroupStyles(d, o, -1);
  UpdateLockMenu(d, s.styles.empty() ? -1 : s.styles[0], kTextureLockSlot);
  // Shown last, when the fields, popups and preview it will draw are in place.
  ShowMappingDialog(d, window, TextureMapDialogFilter, TextureMapDialogItem);
}

// Sets the dialog up, passes commands on to TextureMapDialogItem and acts on its answer. Mouse and
// key events come through TextureMapDialogFilter instead.
win32::INT_PTR TextureMapDialogProc(win32::HWND d, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  TextureDialogState& s = gTexDialog;
  switch (message) {
    case win32::WM_INITDIALOG: {
      const std::int16_t window = gCurrentWindow;
      ObjectRecord* o = gTextureDialogObject;
      // Ends at once when there is no window, object or mapping to work on. The state has not been
      // touched yet, so there is nothing to give back.
      if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || !o || !gCurrentMapping) {
        EndMappingDialog(d, -2, -2);
        return win32::TRUE;
      }
      WindowRecord& w = gWindowRecords[window];
      s = TextureDialogState{};
      s.dialog = d;
      s.window = window;
      s.object = o;
      s.objectIndex = gTextureMapObject;
      s.objectMapping = gCurrentMapping;
      s.savedOptions = gTextureDialogOptions;
      gTextureDialogOptions &= ~kTextureDragging;
      // Kept before the set-up, whose journal step may mark the window as modified; a Cancel can
      // then restore the old mark.
      s.modifiedAtOpening = w.modified ? *w.modified : 0;
      s.savedProjection = w.projectionKind;
      w.projectionKind = 0;
      // Memory refused part-way through the set-up ends the dialog as Cancel does, which
      // takes back what the set-up did so far (its step, the copies, the preview).
      try {
        StartTextureDialog(d, window, o);
      } catch (const std::bad_alloc&) {
        ReportMemoryError(kTextureMapDialogId, 0);
        FinishTextureDialog(d, cancel, -2);
      }
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (the memory guard's end, a quit, the
      // modal loop ending under it): ended as Cancel ends it.
      if (s.open) FinishTextureDialog(d, cancel, 0);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      // Controls send notifications while they are created and filled; these are not the user's
      // and would commit fields too early.
      if (gDialogOpening || !s.open) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      if (item == ok) {
        if (CommitTextureMapField(d, s.object, TexCurrent(), s.focus) < 0) return win32::TRUE;
        const bool stored = StoreTextureMappings(d);
        // Kept for the test after the close. Both the object and the mapping record belong to the
        // caller, so they outlast the dialog.
        ObjectRecord* o = s.object;
        const TextureMapping& m = *s.objectMapping;
        FinishTextureDialog(d, stored ? ok : cancel, stored ? 1 : 0);
        // A parametric mapping on a uniform mesh ends with a message unless the object has
        // smoothing options with the 0x40 flag set.
        if (stored && s.uniformMesh && m.kind == kMappingParametric) {
          SmoothingOptions smoothing{};
          if (GetObjectSmoothing(o, o->ring, &smoothing) != 0 || !(smoothing.flags & 0x40))
            TexMessage(GetIndCString(8041, 14));
        }
        return win32::TRUE;
      }
      if (item == cancel) {
        FinishTextureDialog(d, cancel, 0);
        return win32::TRUE;
      }
      // A field matters here just when it gains the focus. Its text is read later, by the commit,
      // so notifications about typing are passed over.
      if (TexIsField(item) && code != win32::EN_SETFOCUS) return win32::TRUE;
      // The handler returns an unsigned byte; the cast turns 0xFF back into -1, so a refusal
      // matches neither 3 nor 4.
      const auto r = static_cast<std::int8_t>(TextureMapDialogItem(item, 1));
      if (r == 3 || r == 4) {
        // After Revert the groups were freed, so they are read from the object again and the
        // current mapping goes back to the caller's record before the selection below.
        if (r == 4) {
          FreeTextureGroups();
          CollectTextureGroups(s.object, true, true, false);
          if (gFaceGroupTable.empty() && s.object->lastFace >= 0)
            gFaceGroupTable.assign(static_cast<std::size_t>(s.object->lastFace + 1), -1);
          gCurrentMapping = s.objectMapping;
          TexRebuildGroupMenu();
        }
        TexSelectGroup(d, gCurrentGroup);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

// Clears just the record of the preview types drawn.
void ResetTextureDrawPointers() { gTextureDialogTypesDrawn = 0; }

// Lends this preview to another dialog by filling the fields the drawing reads. A null object ends
// the loan, and the call does nothing while the texture map dialog is open. With open left false,
// DrawPreviewWireframe stops after the plain drawing and starts no render.
void ShareMappingPreview(DialogPtr dialog, std::int16_t window, ObjectRecord* object, const Rect* pane) {
  TextureDialogState& s = gTexDialog;
  if (s.open) return;
  s.dialog = object ? dialog : nullptr;
  s.window = object ? window : -1;
  s.object = object;
  if (pane) s.pane = *pane;
}
