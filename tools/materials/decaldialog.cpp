/*
 * Runs the dialog in which an object's decals are added, named, reordered, placed and put on faces
 * beside a preview. It edits a decal list, a bit mask per face and one working mapping, which is a
 * copy of the shown decal and has to be written back before another decal is loaded or the list
 * changes. The set-up records an undo step before it touches the object. Clicks, keys and commands
 * change this state and invalidate parts of the dialog, which the next update draws. OK stores
 * decals and masks on the object; otherwise the object and styles are put back.
 */
#include "tools/materials/decaldialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "materials/styles.h"
#include "materials/texturedialogstate.h"
#include "materials/tilefitting.h"
#include "model/colors.h"
#include "model/journalmark.h"
#include "model/matrix.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "platform/win32/user.h"
#include "render/displaydriver.h"
#include "render/modelgeometry.h"
#include "render/swatches.h"
#include "symbols/instancetransform.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/materials/decalpreviewrender.h"
#include "tools/materials/itemlayout.h"
#include "tools/materials/mapoptions.h"
#include "tools/materials/mappingdialogcommon.h"
#include "tools/materials/mappingfields.h"
#include "tools/materials/mappingglyphs.h"
#include "tools/materials/mappingplacement.h"
#include "tools/materials/mappingpreview.h"
#include "tools/materials/parametricgrid.h"
#include "tools/materials/shaderdialogs.h"
#include "tools/materials/stylelistdialogs.h"
#include "tools/materials/texturemapdialog.h"
#include "tools/materials/texturemaptool.h"
#include "tools/materials/texturepreviewrender.h"
#include "tools/symbols/previewdraw.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"
#include "ui/stylepalettes.h"
#include "views/drawhelpers.h"
#include "views/previewpanes.h"

// Outlives the dialog: StartDecalsDialog opens with these options and StoreEditedDecals saves the
// current ones here, so option changes followed by Cancel are not carried to the next opening.
std::int32_t gDecalPreviewOptions = kTextureShowObject | kTextureShowMappingType;
// Collects one bit per preview type drawn, 1 << type, so type 2 adds 4. DrawDecalsDialog adds bits
// and does not clear them.
std::int32_t gDecalDialogTypesDrawn = 0;

namespace {

constexpr std::int16_t kDecalsDialogId = 8071;
constexpr std::int16_t kDecalMessages = 8071;

constexpr std::int16_t kDcSetStyle = 18, kDcVisible = 19, kDcColour = 21, kDcLockTitle = 22, kDcKindTitle = 23,
                       kDcShowObject = 24, kDcShowMapping = 25, kDcFlip = 26, kDcPane = 27, kDcObjectCentre = 28,
                       kDcSnap = 29, kDcReset = 30, kDcCentreAcross = 31, kDcMirrorAcross = 34, kDcPercentX = 35,
                       kDcAutoPreview = 37, kDcBumps = 38, kDcNew = 39, kDcPercentV = 40, kDcDelete = 41,
                       kDcRename = 42, kDcInfiniteAcross = 43, kDcTimesAcross = 44, kDcRepeatAcross = 45,
                       kDcRepeatUp = 46, kDcRevert = 49, kDcAxisTitle = 50, kDcScaleWithObject = 51,
                       kDcSolidSize = 52, kDcPercentY = 53, kDcCentreUp = 55, kDcMirrorUp = 56,
                       kDcTransparency = 57, kDcPercentU = 60, kDcTimesUp = 61, kDcInfiniteUp = 62, kDcSwatch = 63,
                       kDcReflection = 64, kDcLastItem = 64;

// Pairs a check box with its bit in the mapping flags. DcRefresh shows the boxes from this table
// and DecalsDialogItemHit toggles through it, so a new flag box needs a row here and no case of
// its own in the switch.
constexpr std::int32_t kDcFlagBits[][2] = {
    {kDcVisible, 0x800000},       {kDcColour, 0x80000},         {kDcFlip, 0x1000},
    {kDcCentreAcross, 0x4},       {kDcMirrorAcross, 0x10},      {kDcBumps, 0x400000},
    {kDcCentreUp, 0x8},           {kDcMirrorUp, 0x20},          {kDcTransparency, 0x200000},
    {kDcReflection, 0x100000},    {kDcScaleWithObject, 0x80}};

// While this bit is set the decal repeats without end across and its count field is disabled. The
// count itself stays in the record, so the times button brings the old number back into use.
constexpr std::int32_t kDcInfiniteAcrossBit = 0x20000;
constexpr std::int32_t kDcInfiniteUpBit = 0x40000;
constexpr std::int32_t kDcFiltersBit = 0x1000000;

// State of the one open dialog. WM_INITDIALOG replaces it whole, so no value of an earlier opening
// survives, and FinishDecalsDialog puts the saved members back. Until open is set, the event and
// item routines return early.
struct DecalDialogState {
  bool open = false;
  DialogPtr dialog = nullptr;
  std::int16_t window = -1;
  std::int32_t objectIndex = -1;
  ObjectRecord* object = nullptr;
  TextureMapping work{};      // the shown decal's placement as the preview machinery reads it
  std::int16_t shown = -1;    // the decal work belongs to
  std::int32_t savedOptions = 0;
  std::int16_t savedProjection = 0;
  // The window's modified word as it was before the undo step was recorded; it goes to
  // EndMappingDialogStep together with the journal mark.
  std::int16_t modifiedAtOpening = 0;
  double centre[3] = {};
  Rect pane{};
  ListHandle list = nullptr;
  Rect listRect{};
  std::int16_t focus = kMapItemOriginX;
  // Text of the focused field as last shown. ReadDecalField compares against it to see whether the
  // user has typed, so it has to be taken again through DcRememberFocus when the program itself
  // rewrites the field.
  char focusText[256] = {};
  // Origin and sizes remembered for the parametric kind and for the other kinds. The two sets are
  // in different units, so ChooseDecalKind exchanges the whole set when it enters or leaves
  // parametric.
  MappingValueSet parametric{}, other{};
  // The kind whose units the sizes in other are in; the conversion on leaving parametric starts
  // from it.
  std::int16_t otherKind = kMappingFlat;
  bool smooth = false;         // rendered as one smooth surface now
  bool smoothAtOpen = false;
  // Set when a row is selected or moved and on Delete, so that the next WM_COMMAND makes a full
  // refresh even if the number of the current decal is the same as before.
  bool listChanged = false;
  // The rendered scene no longer matches the decals. It is cleared as a pass starts, so a change
  // made during the pass can be recognised afterwards.
  bool rerender = false;
  std::vector<std::int32_t> savedGroups;  // the object's face-to-group table while the marks stand in
  std::int32_t savedCurrentGroup = -1;
  // False until the pop-ups are installed; DcRefresh and InvalidateDecalDialogParts test it before
  // they address one.
  bool popups = false;
  NamedList* styleCopy = nullptr;  // the window's styles at the start, for Cancel
  bool stepRecorded = false;  // the dialog's own undo step is in the journal
  JournalMark mark;           // the journal before it
  bool mappingAdded = false;  // the default mapping the start added
  bool passRunning = false;   // a rendered preview pass is drawing into the pane
  bool redrawAfterPass = false;  // the pane was invalidated while the pass ran
  std::int32_t hoverEdge = -1;  // the edge highlighted under the cursor, -1 none
};
DecalDialogState gDecalDlg;

// Tells edit fields from buttons: a field gets focus handling and is read through ReadDecalField
// when it is left, a button acts at once.
bool DcIsField(std::int16_t item) {
  return (item >= kMapItemOriginX && item <= kMapItemOriginZ) ||
         (item >= kMapItemRotationX && item <= kMapItemRotationZ) || item == kMapItemUSize ||
         item == kMapItemVSize || item == kDcRepeatAcross || item == kDcRepeatUp || item == kDcSolidSize;
}

// Null when no decal is current, the normal state of an empty list, so callers have to test the
// result.
DecalRecord* DcCurrent() {
  return gCurrentDecal >= 0 && gCurrentDecal < gEditDecals.count ? &gEditDecals.decals[gCurrentDecal] : nullptr;
}

// The working mapping back into the decal it was taken from.
void DcSyncBack() {
  DecalDialogState& s = gDecalDlg;
  // The target is the decal the work was loaded from, not gCurrentDecal, which may already name
  // another row. With shown at -1 the work is simply dropped.
  if (s.shown < 0 || s.shown >= gEditDecals.count) return;
  DecalRecord& d = gEditDecals.decals[s.shown];
  d.flags = s.work.flags;
  d.kind = s.work.kind;
  StoreDecalPlacement(s.work, &d);
}

// Overwrites the work, so DcSyncBack has to come first where edits are to be kept. The repeat
// counts travel separately in gDecalRepeats. With no current decal the work becomes a default
// mapping, so readers of s.work need no null test.
void DcLoadWork() {
  DecalDialogState& s = gDecalDlg;
  s.shown = gCurrentDecal;
  if (const DecalRecord* d = DcCurrent()) {
    DecalAsMapping(*d, &s.work);
    gDecalRepeats[0] = d->horizontalRepeat;
    gDecalRepeats[1] = d->verticalRepeat;
  } else {
    InitTextureMapping(&s.work);
  }
  gCurrentMapping = &s.work;
}

// Mask with a bit for each of the first count decals: 3 gives binary 111 and 0 gives 0. A full
// list takes the constant instead, because shifting a 32-bit value by 32 places is undefined.
std::uint32_t DcAllBits(std::int16_t count) {
  return count >= kMaxDecals ? 0xFFFFFFFFu : (count <= 0 ? 0u : (1u << count) - 1);
}

// The marks stand in for the face-to-group table: 1 the face carries the current decal.
void DcMarksFromMasks() {
  // The table is made as long as the masks and starts at -1, so without a current decal no face is
  // marked. With decal 2 current the bit is 4: a face mask of 5 gives 1, a mask of 3 gives -1.
  const std::size_t n = gDecalFaceMasks.size();
  gFaceGroupTable.assign(n, -1);
  gCurrentGroup = 1;
  if (gCurrentDecal < 0) return;
  const std::uint32_t bit = 1u << gCurrentDecal;
  for (std::size_t f = 0; f < n; ++f)
    gFaceGroupTable[f] = (static_cast<std::uint32_t>(gDecalFaceMasks[f]) & bit) ? 1 : -1;
}

// Takes the text as it is shown now as the baseline for ReadDecalField. Call it after the field
// has been redisplayed, or the program's own change would look like typing.
void DcRememberFocus(DialogPtr d, std::int16_t item) {
  gDecalDlg.focus = item;
  GetDialogTextLimited(d, item, gDecalDlg.focusText, sizeof gDecalDlg.focusText);
}

void DcSelectFocus(DialogPtr d) {
  if (gDecalDlg.focus <= 0) return;
  DcRememberFocus(d, gDecalDlg.focus);
  SelIText(d, gDecalDlg.focus, 0, 32767);
}

void DcComputeBoxes() { ComputeMappingBoxes(gDecalDlg.window, gDecalDlg.object, &gDecalDlg.work); }

void DcShowPercent(DialogPtr d, bool parametric) {
  ShowMappingPercentItems(d, {kDcPercentX, kDcPercentY, kDcPercentU, kDcPercentV}, gDecalDlg.focus, parametric);
}

void DcShowSizes(DialogPtr d) { ShowMappingSizes(d, &gDecalDlg.work); }

void DcShowRepeat(DialogPtr d, std::int16_t item, std::int32_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  SetDialogText(d, item, text);
}

// 255 is the Toolbox highlight state of an inactive control, 0 that of an active one.
void DcEnableButton(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, -1, on ? 0 : 255); }

std::int16_t DcStyleIndex() {
  const DecalRecord* d = DcCurrent();
  return d ? d->style : -1;
}

NamedList* DcStyleList() {
  const DecalDialogState& s = gDecalDlg;
  return s.window >= 0 && gWindowRecords ? gWindowRecords[s.window].surfaceStyles : nullptr;
}

void DcEnableKindMenu(DialogPtr d, bool parametric) { EnableParametricKind(d, kDecalKindSlot, parametric); }

// True when button 1 of the alert was chosen. The parameter text is emptied afterwards so that it
// cannot turn up in a later alert.
bool DcConfirm(const char* text) {
  SetAlertText(text ? text : "");
  const std::int16_t answer = ShowAlert(173, 1);
  EmptyParamTexts();
  return answer == 1;
}

// Refresh: the fields, boxes and buttons from the current decal (or none).
void DcRefresh(DialogPtr d) {
  DecalDialogState& s = gDecalDlg;
  // The order matters: the old work goes back to the decal it came from, then the current decal is
  // loaded, then the face marks are rebuilt for it. Loading first would lose unsaved edits.
  DcSyncBack();
  DcLoadWork();
  DcMarksFromMasks();
  static constexpr std::int16_t kValueFields[] = {4, 5, 6, 10, 11, 12, 16, 20, kDcRepeatAcross, kDcRepeatUp,
                                                   kDcSolidSize};
  static constexpr std::int16_t kButtons[] = {kDcObjectCentre, kDcDelete, kDcRename, kDcReset};
  DecalRecord* decal = DcCurrent();
  if (decal) {
    const TextureMapping& m = s.work;
    const bool parametric = m.kind == kMappingParametric;
    DcShowPercent(d, parametric);
    ShowMappingOrigin(d, &m);
    ShowMappingRotation(d, &m);
    DcShowSizes(d);
    ShowMappingNumber(d, kDcSolidSize, m.solidSize, kValueLengthAligned);
    DcShowRepeat(d, kDcRepeatAcross, decal->horizontalRepeat);
    DcShowRepeat(d, kDcRepeatUp, decal->verticalRepeat);
    // The set for the decal's present kind is taken from the decal, the opposite one gets
    // defaults: the object's centre with size 1, or the middle of the surface (0.5, 0.5) with
    // fraction 0.25. A refresh therefore forgets the set ChooseDecalKind had put aside.
    const MappingValueSet own{{m.origin[0], m.origin[1], m.origin[2]}, m.uSize, m.vSize};
    if (parametric) {
      s.parametric = own;
      s.other = MappingValueSet{{s.centre[0], s.centre[1], s.centre[2]}, 1.0, 1.0};
      s.otherKind = kMappingFlat;
    } else {
      s.other = own;
      s.otherKind = m.kind;
      s.parametric = MappingValueSet{{0.5, 0.5, 0}, 0.25, 0.25};
    }
    for (const auto& [item, bit] : kDcFlagBits)
      SetDialogControl(d, static_cast<std::int16_t>(item), (m.flags & bit) ? 1 : 0, 0);
    const bool infAcross = (m.flags & kDcInfiniteAcrossBit) != 0, infUp = (m.flags & kDcInfiniteUpBit) != 0;
    SetDialogControl(d, kDcInfiniteAcross, infAcross ? 1 : 0, 0);
    SetDialogControl(d, kDcTimesAcross, infAcross ? 0 : 1, 0);
    SetDialogControl(d, kDcInfiniteUp, infUp ? 1 : 0, 0);
    SetDialogControl(d, kDcTimesUp, infUp ? 0 : 1, 0);
    DcComputeBoxes();
    // A parametric decal has no use for field 6 or for 10 to 12, and EnableDecalFields below
    // disables them. The focus is moved to the U size beforehand, so it does not stay on a
    // disabled field.
    if (s.focus <= 0 || (parametric && (s.focus == 6 || (s.focus >= 10 && s.focus <= 12))))
      s.focus = parametric ? kMapItemUSize : kMapItemOriginX;
    for (std::int16_t b : kButtons) DcEnableButton(d, b, true);
    DcEnableButton(d, kDcNew, gEditDecals.count < kMaxDecals);
  } else {
    DcShowPercent(d, false);
    for (std::int16_t f : kValueFields) SetDialogText(d, f, "");
    for (const auto& [item, bit] : kDcFlagBits) SetDialogControl(d, static_cast<std::int16_t>(item), 0, 255);
    for (std::int16_t r : {kDcInfiniteAcross, kDcInfiniteUp}) SetDialogControl(d, r, 1, 255);
    for (std::int16_t r : {kDcTimesAcross, kDcTimesUp}) SetDialogControl(d, r, 0, 255);
    for (std::int16_t b : kButtons) DcEnableButton(d, b, false);
    DcEnableButton(d, kDcNew, true);
  }
  const bool showObject = (gTextureDialogOptions & kTextureShowObject) != 0;
  SetDialogControl(d, kDcShowObject, showObject ? 1 : 0, -1);
  SetDialogControl(d, kDcShowMapping, (gTextureDialogOptions & kTextureShowMappingType) ? 1 : 0, -1);
  SetDialogControl(d, kDcAutoPreview, (gTextureDialogOptions & kTextureAutoPreview) ? 1 : 0, -1);
  SetDialogControl(d, kDcSnap, (gTextureDialogOptions & kTextureSnap) ? 1 : 0, showObject ? 0 : 255);
  DcEnableButton(d, kDcSetStyle, decal != nullptr);
  // Runs after the buttons above were enabled together, because it disables Reset again for a
  // parametric decal and the count fields of an infinite direction.
  EnableDecalFields(d, gCurrentDecal, s.work.kind, s.object);
  if (decal) DcSelectFocus(d);
  if (s.popups) UpdateLockMenu(d, DcStyleIndex(), kDecalLockSlot);
  InvalidateDecalDialogParts(d, true, 1 | 2 | 4 | 8);
}

// Load: the object's decals as the dialog edits them, and the list box.
bool DcLoad(DialogPtr d) {
  DecalDialogState& s = gDecalDlg;
  // The work belongs to the list being replaced. Without this, the refresh after a Revert would
  // write the discarded edits over the freshly loaded decal of the same number.
  s.shown = -1;
  if (LoadDecalsForEditing(s.object) != 0) return false;
  for (std::int16_t i = 0; i < gEditDecals.count; ++i) {
    DecalRecord& r = gEditDecals.decals[i];
    TextureMapping m;
    DecalAsMapping(r, &m);
    // Lock kinds from kLockImageMap upwards are turned into current proportions. The mapping m is
    // a temporary, so its changed flags have to be copied back into the record.
    if ((r.flags & kMappingLockSize) && MappingLockKind(m) >= kLockImageMap) {
      SetMappingLockKind(&m, kLockCurrentProportions);
      r.flags = m.flags;
    }
    // The dialog edits a parametric decal's size fraction.
    if (r.kind == kMappingParametric) {
      // StoreEditedDecals makes the same call on the way out, so this has to run once per load: a
      // stored size of 4 is edited as 0.25 and goes back as 4.
      r.uSize = MappingReciprocal(r.uSize);
      r.vSize = MappingReciprocal(r.vSize);
    }
  }
  Rect add{}, ok{};
  GetDialogItemRect(d, kDcNew, &add);
  GetDialogItemRect(d, 1, &ok);
  s.list = CreateDecalList(d, static_cast<std::int16_t>(add.right + 8), add.top, static_cast<std::int16_t>(ok.right - 16),
                           static_cast<std::int16_t>(add.top + 72));
  if (!s.list) return false;
  return true;
}

// Clearing the handle makes a second call harmless, as happens when Revert has disposed of the
// list and the reload then fails.
void DcDisposeList() {
  DecalDialogState& s = gDecalDlg;
  if (s.list) LDispose(s.list);
  s.list = nullptr;
}

// Measured from row 0; a missing or empty list, or an empty rectangle, gives 16, the height
// CreateDecalList asks for. The result is above zero, which the division in ClickDecalList relies
// on.
std::int16_t DcRowHeight() {
  Rect r{};
  if (!gDecalDlg.list || gEditDecals.count <= 0) return 16;
  LRect(&r, Cell{0, 0}, gDecalDlg.list);
  return r.bottom > r.top ? static_cast<std::int16_t>(r.bottom - r.top) : 16;
}

void DcSetRowName(std::int16_t row) {
  // One byte longer than the stored name and zeroed, so strlen stops even when the name fills its
  // whole array.
  char name[kMappingNameSize + 1] = {};
  std::memcpy(name, gEditDecals.decals[row].name, kMappingNameSize);
  LSetCell(name, static_cast<std::int16_t>(std::strlen(name)), Cell{0, row}, gDecalDlg.list);
}

void DcSelectRow(std::int16_t row) {
  ListHandle list = gDecalDlg.list;
  if (!list) return;
  for (std::int16_t r = 0; r < gEditDecals.count; ++r) LSetSelect(r == row, Cell{0, r}, list);
  LAutoScroll(list);
}

// Moves bit from to position to in a mask, the bits between shifting towards from.
std::uint32_t DcMoveBit(std::uint32_t mask, int from, int to) {
  // The bit is lifted out, the ones between slide by one place and it is put back. Moving 0 to 2
  // in mask 011: bit 0 takes the 1 of bit 1, bit 1 takes the 0 of bit 2, bit 2 gets the lifted 1,
  // giving 101. EditDecalList shifts the records the same way, which keeps bits and decals paired.
  const std::uint32_t bit = (mask >> from) & 1u;
  if (from < to) {
    for (int i = from; i < to; ++i) mask = (mask & ~(1u << i)) | (((mask >> (i + 1)) & 1u) << i);
  } else {
    for (int i = from; i > to; --i) mask = (mask & ~(1u << i)) | (((mask >> (i - 1)) & 1u) << i);
  }
  return (mask & ~(1u << to)) | (bit << to);
}

// InvalRect works on the current port, so the dialog is made current for the call and the caller's
// port is put back.
void DcInvalidateAll(DialogPtr d) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(d);
  Rect r{};
  win32::RECT client{};
  win32::GetClientRect(d, &client);
  r = Rect{0, 0, static_cast<std::int16_t>(client.right), static_cast<std::int16_t>(client.bottom)};
  InvalRect(&r);
  SetPort(saved);
}

// Changes the kind while keeping the sizes meaningful. Between two non-parametric kinds the sizes
// are converted; to and from parametric, origin and sizes are exchanged for the remembered set.
// Bad text in the focused field stops the change before the placement is touched.
void ChooseDecalKind(DialogPtr d, std::int16_t kind) {
  DecalDialogState& s = gDecalDlg;
  TextureMapping& m = s.work;
  const std::int16_t old = m.kind;
  if (!DcCurrent() || kind == old || kind < kMappingFlat || kind > kMappingParametric) return;
  if (kind == kMappingParametric && !s.smooth) return;
  if (ReadDecalField(d, s.object, gCurrentDecal, s.focus) < 0) return;
  // The new kind is passed on before m.kind changes, because the call can still refuse when a
  // field it is about to disable holds bad text. The pop-up is then redrawn and shows the old
  // kind.
  if (EnableDecalFields(d, gCurrentDecal, kind, s.object) < 0) {
    InvalidateMappingPopup(d, kDecalKindSlot);
    return;
  }
  if (kind == kMappingParametric) {
    s.other = MappingValueSet{{m.origin[0], m.origin[1], m.origin[2]}, m.uSize, m.vSize};
    s.otherKind = old;
    m.kind = kind;
    std::memcpy(m.origin, s.parametric.origin, sizeof m.origin);
    m.uSize = s.parametric.uSize;
    m.vSize = s.parametric.vSize;
    DcShowPercent(d, true);
    ApplyMappingSizeLock(d, s.object, DcStyleIndex(), 0, 0, false);
    DcComputeBoxes();
    FitPreviewToMapping(s.window, false);
  } else {
    std::int16_t from = old;
    if (old == kMappingParametric) {
      s.parametric = MappingValueSet{{m.origin[0], m.origin[1], m.origin[2]}, m.uSize, m.vSize};
      std::memcpy(m.origin, s.other.origin, sizeof m.origin);
      m.uSize = s.other.uSize;
      m.vSize = s.other.vSize;
      // The remembered sizes are in the units of the kind that was in use before parametric, so
      // the conversion starts from otherKind. Going from flat to parametric and on to cubic thus
      // converts from flat to cubic.
      from = s.otherKind;
      DcShowPercent(d, false);
    }
    m.kind = kind;
    // For cylindrical and spherical the boxes are computed with the new kind before the size
    // conversion; for the other kinds the conversion comes first and the boxes are computed from
    // the converted sizes.
    const bool intoAngular = kind == kMappingCylindrical || kind == kMappingSpherical;
    if (intoAngular) DcComputeBoxes();
    ConvertMappingSizeUnits(&m, from);
    if (!intoAngular) DcComputeBoxes();
    if (kind != kMappingCylindrical) ApplyMappingSizeLock(d, s.object, DcStyleIndex(), 0, 0, false);
    s.otherKind = kind;
    s.other = MappingValueSet{{m.origin[0], m.origin[1], m.origin[2]}, m.uSize, m.vSize};
    FitPreviewToMapping(s.window, false);
  }
  ShowMappingOrigin(d, &m);
  ShowMappingRotation(d, &m);
  DcShowSizes(d);
  DcSyncBack();
  // The fields were just rewritten, so the focus text is taken again. Otherwise the next read
  // would take the converted value for something the user typed.
  if (s.focus > 0) DcRememberFocus(d, s.focus);
  InvalidateDecalDialogParts(d, true, 1 | 2 | 4);
}

void ChooseDecalLock(DialogPtr d, std::int16_t choice) {
  DecalDialogState& s = gDecalDlg;
  TextureMapping& m = s.work;
  // Menu entry 1 is no lock, and entries 2 to 6 are the lock kinds 0 to 4, so choosing entry 4
  // stores kind 2.
  const std::int16_t current = (m.flags & kMappingLockSize) ? static_cast<std::int16_t>(MappingLockKind(m) + 2) : 1;
  if (choice == current || choice < 1 || choice > 6) return;
  if (ReadDecalField(d, s.object, gCurrentDecal, s.focus) < 0) return;
  if (choice == 1) {
    m.flags &= ~kMappingLockSize;
  } else {
    m.flags |= kMappingLockSize;
    SetMappingLockKind(&m, static_cast<std::int16_t>(choice - 2));
  }
  if (ApplyMappingSizeLock(d, s.object, DcStyleIndex(), 0, 0, true)) InvalidateDecalDialogParts(d, true, 1);
  DcSyncBack();
  if (s.focus > 0) DcRememberFocus(d, s.focus);
  InvalidateMappingPopup(d, kDecalLockSlot);
}

void ChoosePreviewType(DialogPtr d, std::int16_t type) {
  DecalDialogState& s = gDecalDlg;
  if (type < kPreviewWireframe || type > kPreviewRendered || type == gPreviewType) return;
  if (ReadDecalField(d, s.object, gCurrentDecal, s.focus) < 0) return;
  // Set before EnableDecalFields, which looks at gPreviewType to decide whether the two show boxes
  // are greyed.
  gPreviewType = type;
  EnableDecalFields(d, gCurrentDecal, s.work.kind, s.object);
  InvalidateDecalDialogParts(d, false, 1 | 2);
  // The type drawn next comes from the one chosen, whatever the invalidation reset.
  gPreviewType = type;
}

// A new decal (New...): named by the user, appended and made current. 1 added.
std::uint8_t DcNewDecal(DialogPtr d) {
  DecalDialogState& s = gDecalDlg;
  if (gEditDecals.count >= kMaxDecals) return 0;
  DcSyncBack();
  char name[kMappingNameSize + 1] = {};
  if (AskUniqueItemName(gEditDecals.decals, gEditDecals.count, kNameDecals, name, 0) != 0) return 0;
  // The slot just past the end is filled first and does not count until the append raises
  // gEditDecals.count. The test above keeps its index below kMaxDecals. The style is left to the
  // append, which sets it.
  DecalRecord& r = gEditDecals.decals[gEditDecals.count];
  InitDecalRecord(&r);
  std::memcpy(r.origin, s.centre, sizeof s.centre);
  std::memset(r.name, 0, sizeof r.name);
  // At most kMappingNameSize - 1 bytes go into the zeroed array, so the stored name keeps its
  // terminator.
  std::memcpy(r.name, name, std::min<std::size_t>(std::strlen(name), kMappingNameSize - 1));
  EditDecalList(d, kDecalListAppend, 0);
  return 1;
}

std::uint8_t DcRename(DialogPtr d) {
  DecalRecord* r = DcCurrent();
  if (!r) return 0;
  DcSyncBack();
  char name[kMappingNameSize + 1] = {};
  std::memcpy(name, r->name, kMappingNameSize);
  if (AskUniqueItemName(gEditDecals.decals, gEditDecals.count, kNameDecals, name, kNameRename) != 0) return 0;
  std::memset(r->name, 0, sizeof r->name);
  std::memcpy(r->name, name, std::min<std::size_t>(std::strlen(name), kMappingNameSize - 1));
  // The work has a name of its own and is not reloaded after a rename, so it is given the new name
  // here.
  std::memcpy(gDecalDlg.work.name, r->name, sizeof r->name);
  DcSetRowName(gCurrentDecal);
  (void)d;
  return 1;
}

// Set Style... (18) and a double click on the swatch (63).
std::uint8_t DcStyleDialog(DialogPtr d, bool choose) {
  DecalDialogState& s = gDecalDlg;
  NamedList* list = DcStyleList();
  DecalRecord* r = DcCurrent();
  if (!list || !r) return 0;
  // The nested dialogs work on the list's currentItem. It points at the decal's style for the call
  // and is put back at the end, after the answer has been read from it, so the window's own choice
  // of style stays as it was.
  const std::int16_t current = list->currentItem;
  if (r->style >= 0 && r->style <= list->lastIndex) list->currentItem = r->style;
  // The nested dialogs run previews of their own and set the window's current colour.
  WindowRecord& w = gWindowRecords[s.window];
  const std::uint8_t interrupt = gPreviewInterrupt;
  const bool redraw = s.redrawAfterPass;
  const std::int16_t worldTop = gPreviewWorldTop;
  const std::int16_t colour = w.colorTable ? w.colorTable->currentColor : 0;
  std::int32_t answer = 0;
  if (choose) {
    SetStyleDialogMessage(GetIndCString(8041, 11));
    answer = RunDialog(8003);
    SetStyleDialogMessage(nullptr);
  } else {
    answer = RunDialog(8010);
  }
  // The nested dialog may have put hooks of its own in place, so this dialog's are installed again
  // whatever the answer was.
  InstallRenderDialogHooks(DecalsDialogEventFilter, DecalsDialogItemHit);
  if (answer == 1) {
    if (choose) r->style = list->currentItem;
    RefreshSurfaceStylePalette();
    UpdateLockMenu(d, DcStyleIndex(), kDecalLockSlot);
    if (s.work.flags & kMappingLockSize) ApplyMappingSizeLock(d, s.object, DcStyleIndex(), 0, 0, true);
    SetPreviewPrimitivesTwoSided(&w, s.object);
    InvalidateDecalDialogParts(d, true, 1 | 8);
    DropTexturePreviewContinuation();
  } else {
    // On Cancel the interrupt and redraw flags get back the values they had before the nested
    // dialog, whose previews may have changed them.
    gPreviewInterrupt = interrupt;
    s.redrawAfterPass = redraw;
  }
  // The rendered scene takes the styles as they are now at its next pass.
  s.rerender = true;
  gPreviewWorldTop = worldTop;
  list->currentItem = current;
  if (w.colorTable) w.colorTable->currentColor = colour;
  return answer == 1 ? 1 : 0;
}

void DcRestoreProjection() {
  DecalDialogState& s = gDecalDlg;
  if (s.window >= 0 && gWindowRecords) gWindowRecords[s.window].projectionKind = s.savedProjection;
}

// The common end for OK, Cancel and a failed set-up, so it has to cope with a state built only in
// part. Result 1 keeps the changes; any other takes back the styles, an added mapping and the
// dialog's own step. started is false for failures before the pop-ups exist.
void FinishDecalsDialog(DialogPtr d, std::int16_t item, std::int32_t result, bool started) {
  DecalDialogState& s = gDecalDlg;
  WindowRecord& w = gWindowRecords[s.window];
  CloseDecalPreview();
  gDecalFaceMasks.clear();
  // The table had been lent to the decal marks; the copy made in WM_INITDIALOG brings the face
  // groups back, together with the current group.
  gFaceGroupTable = s.savedGroups;
  gCurrentGroup = s.savedCurrentGroup;
  gCurrentDecal = -1;
  gTextureDialogOptions = s.savedOptions;
  DcRestoreProjection();
  ShareMappingPreview(nullptr, -1, nullptr, nullptr);
  // The styles are restored before their copy is disposed of. A set-up that failed before making
  // the copy has none and passes over both steps.
  if (result != 1 && s.styleCopy && w.surfaceStyles) CopyNamedList(s.styleCopy, w.surfaceStyles);
  if (s.styleCopy) DisposeSurfaceStyleList(&s.styleCopy);
  CloseMappingDialog(d, started);
  DcDisposeList();
  // Cancel takes back a default mapping itself: without a journal the undo step is missing.
  if (result != 1 && s.mappingAdded && s.object) SetTextureMapping(s.object, &s.object->ring, nullptr, 0);
  // Only the dialog's own step is dropped or undone, never an earlier one.
  if (s.stepRecorded) EndMappingDialogStep(s.mark, result == 1, s.modifiedAtOpening);
  gCurrentMapping = nullptr;
  gDecalRepeats[0] = gDecalRepeats[1] = 1;
  // Cleared before EndMappingDialog, so that the WM_DESTROY that follows does not finish the
  // dialog a second time.
  s.open = false;
  s.object = nullptr;
  EndMappingDialog(d, item, result);
}

// OK: the decals and the face masks onto the object. false when the store failed.
bool StoreEditedDecals() {
  DecalDialogState& s = gDecalDlg;
  ObjectRecord* o = s.object;
  WindowRecord& w = gWindowRecords[s.window];
  DcSyncBack();
  SetProjectModified(&w);
  MarkObjectChanged(&o->changeWord, 2, static_cast<std::int16_t>(0xFF00));
  gDecalPreviewOptions = gTextureDialogOptions;
  // Works on a copy: the tile fitting and the size reciprocals below alter the records, while the
  // list being edited stays in the dialog's units.
  DecalList stored = gEditDecals;
  for (std::int16_t i = 0; i < stored.count; ++i) {
    DecalRecord& r = stored.decals[i];
    TextureMapping m;
    // The fitting needs the inverse frame of the placement as well as the object's box, so the
    // frame is built first for each decal. Parametric sizes are turned back only after it, which
    // lets the fitting see them in the form the dialog edits.
    DecalAsMapping(r, &m);
    Matrix4 inverse;
    BuildMappingFrame(&m, &inverse, nullptr, true);
    double box[6];
    ObjectBoundingBox(s.window, o, box);
    FitDecalTilesToObject(&r, box, &inverse);
    if (r.kind == kMappingParametric) {
      r.uSize = MappingReciprocal(r.uSize);
      r.vSize = MappingReciprocal(r.vSize);
    }
  }
  // With no decals left, the attribute of the faces is set to 0 along with removing the list, so
  // that no face keeps a mask for decals that are gone.
  if (stored.count <= 0) {
    SetObjectDecals(o, &o->ring, nullptr);
    for (std::int32_t f = 0; f <= o->lastFace; ++f) SetFaceAttributeLong(o, f, 0, kTagFaceDecal);
    return true;
  }
  // A store refused for memory is told; the dialog then ends as Cancel, whose undo of its
  // own step puts back what was stored before the failure.
  if (SetObjectDecals(o, &o->ring, &stored) != 0) {
    ReportMemoryError(-1, 0);
    return false;
  }
  // The stored attribute is the inverse of the dialog's mask: a set bit means the face lacks that
  // decal. With 3 decals and a face mask of 101, the unused bits are filled with ones and the
  // inversion stores 010, so decal 1 is missing there. A face carrying all of them stores 0.
  const std::uint32_t unused = ~DcAllBits(stored.count);
  for (std::int32_t f = 0; f <= o->lastFace && f < static_cast<std::int32_t>(gDecalFaceMasks.size()); ++f) {
    const std::uint32_t mask = static_cast<std::uint32_t>(gDecalFaceMasks[static_cast<std::size_t>(f)]) | unused;
    if (SetFaceAttributeLong(o, f, static_cast<std::int32_t>(~mask), kTagFaceDecal) != 0) {
      ReportMemoryError(-1, 0);
      return false;
    }
  }
  return true;
}

// The left and top edges count as inside, the right and bottom ones do not, so a point on the
// border between two adjoining rectangles belongs to just one of them.
bool DcInside(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// A box of 20 by 20 hanging below the pane's lower right corner: for a pane with right 500 and
// bottom 300 it runs from 480 to 500 across and from 300 to 320 down. As it lies outside the pane,
// redrawing the pane has to include it separately.
Rect DcTypeBox() {
  const Rect& p = gDecalDlg.pane;
  return Rect{static_cast<std::int16_t>(p.right - 20), p.bottom, p.right, static_cast<std::int16_t>(p.bottom + 20)};
}

Rect DcSwatchRect(DialogPtr d) {
  Rect r{};
  GetDialogItemRect(d, kDcSwatch, &r);
  return r;
}

// The colour an edge has in the wire preview: the highlight while its face carries the
// current decal, else the colour of faces without it.
std::int16_t DcEdgeEntry(std::int32_t edge) {
  const ObjectRecord* o = gDecalDlg.object;
  // The way goes from segment to outline to face with a range check at each step; an edge that
  // cannot be traced to a face gets the plain entry 15.
  if (!o || edge < 0 || edge > o->lastSegment) return 15;
  const std::int32_t l = o->segments ? o->segments[edge].outline : -1;
  const std::int32_t face = l >= 0 && l <= o->lastOutline ? o->outlines[l].face : -1;
  return face >= 0 && std::size_t(face) < gFaceGroupTable.size() && gFaceGroupTable[std::size_t(face)] == 1 ? 5 : 15;
}

// Puts a highlighted edge back in its own colour; the highlight is no longer pending.
void DcClearHover() {
  DecalDialogState& s = gDecalDlg;
  if (s.hoverEdge < 0) return;
  const std::int32_t edge = s.hoverEdge;
  s.hoverEdge = -1;
  if (s.dialog && s.object) {
    GrafPtr saved = CurrentPort();
    SetPort(s.dialog);
    SelectPreviewPane(1);
    // The colour is looked up now and not when the highlight began, so a face toggled in the
    // meantime shows its new state.
    DrawPreviewEdge(s.window, s.object, edge, DcEdgeEntry(edge));
    SetPort(saved);
  }
}

// The pane click with the arrow tool: drag the placement or pick faces. true when handled.
bool DcPaneClick(DialogPtr d, Point p, std::int16_t modifiers) {
  DecalDialogState& s = gDecalDlg;
  if (!DcCurrent() || gPreviewType == kPreviewRendered) return false;
  SelectPreviewPane(1);
  // While the mapping is shown, its origin gets the first chance at the click and then, for the
  // non-parametric kinds, its axes. A click that moves neither goes on to face picking.
  if (gTextureDialogOptions & kTextureShowMappingType) {
    WindowRecord* w = &gWindowRecords[s.window];
    std::int16_t moved = 0;
    if (s.work.kind == kMappingParametric)
      moved = DragParametricOrigin(&gPreviewPaneRects[1], d, p);
    else
      moved = DragMappingOrigin(w, d, p, s.window);
    // Failing the origin, an axis grabbed turns the decal about the Axis / Plane choice.
    if (!moved && s.work.kind != kMappingParametric) moved = MappingAxesGlyph(d, s.window, p, 2);
    if (moved) {
      ShowMappingOrigin(d, &s.work);
      ShowMappingRotation(d, &s.work);
      DcComputeBoxes();
      DcSyncBack();
      if (s.focus > 0) DcRememberFocus(d, s.focus);
      InvalidateDecalDialogParts(d, true, 1 | 2);
      return true;
    }
  }
  // False hands the click on to the general pane handling in DecalsDialogEventFilter; an object
  // with symbol set is not offered for face picking.
  if (!(gTextureDialogOptions & kTextureShowObject) || !s.object || s.object->symbol) return false;
  // Ctrl starts a pick by two edges; Ctrl+Shift also lays the decal on the face picked.
  const PreviewFaceClick click = ClickPreviewFaces(
      s.window, s.object, p, modifiers,
      [](void* dialog, std::int32_t face) { return ToggleDecalFace(static_cast<DialogPtr>(dialog), face) >= 0; }, d);
  if (click == PreviewFaceClick::kArea) {
    // The area pick has changed the marks themselves, so here the flow runs backwards: a face's
    // mark decides the current decal's bit in its mask, and the bits of the other decals stay.
    const std::uint32_t bit = 1u << gCurrentDecal;
    for (std::size_t f = 0; f < gDecalFaceMasks.size() && f < gFaceGroupTable.size(); ++f) {
      auto mask = static_cast<std::uint32_t>(gDecalFaceMasks[f]);
      mask = gFaceGroupTable[f] == 1 ? (mask | bit) : (mask & ~bit);
      gDecalFaceMasks[f] = static_cast<std::int32_t>(mask);
    }
    // Other values become -1, the form in which DcMarksFromMasks leaves unmarked faces.
    for (std::int32_t& g : gFaceGroupTable)
      if (g != 1) g = -1;
    CheckDecalFacesForSmoothSurface(d, s.object);
    InvalidateDecalDialogParts(d, true, 1);
  }
  return true;
}

// Menu entries count from 1 while kinds and axes count from 0, hence the + 1. The last argument is
// -1 where a choice has no meaning: without a decal, for the axis also in the rendered preview or
// with a parametric decal, and for the opacity without transparency.
void DcDrawPopups(DialogPtr d) {
  DecalDialogState& s = gDecalDlg;
  const bool any = DcCurrent() != nullptr;
  const TextureMapping& m = s.work;
  DrawDialogPopup(d, kDecalKindSlot, static_cast<std::int16_t>(m.kind + 1), any ? 0 : -1);
  DrawDialogPopup(d, kDecalAxisSlot, static_cast<std::int16_t>(gPreviewAxis + 1),
                  !any || gPreviewType == kPreviewRendered || m.kind == kMappingParametric ? -1 : 0);
  DrawDialogPopup(d, kDecalLockSlot,
                  (m.flags & kMappingLockSize) ? static_cast<std::int16_t>(MappingLockKind(m) + 2) : 1,
                  any ? 0 : -1);
  DrawDialogPopup(d, kDecalOpacitySlot, (m.flags & kDcFiltersBit) ? 2 : 1,
                  any && (m.flags & kDecalHasTransparency) ? 0 : -1);
}

void DcDrawSwatch(DialogPtr d) {
  const Rect sw = DcSwatchRect(d);
  NamedList* list = DcStyleList();
  const std::int16_t style = DcStyleIndex();
  ForeColor(blackColor);
  // A style of -1, or one beyond the end of the list, has no picture to show and gets a grey
  // pattern instead.
  if (list && style >= 0 && style <= list->lastIndex) {
    DrawSwatch(reinterpret_cast<const SurfaceStyle*>(NamedItemAt(list, style))->preview, &sw);
  } else {
    Pattern grey{};
    GetIndPattern(&grey, 0, 4);
    FillRect(&sw, &grey);
  }
  FrameRect(&sw);
}

void DcDrawTypeBox() { DrawPreviewTypeBox(gDecalDlg.dialog, DcTypeBox()); }

void DcCheckPreviewMenu(DialogPtr d) {
  MenuHandle menu = nullptr;
  if (GetDialogPopup(d, kDecalPreviewSlot, &menu, nullptr, nullptr, nullptr) != 0 || !menu) return;
  for (std::int16_t i = 1; i <= 3; ++i) CheckItem(menu, i, i == gPreviewType + 1);
}

// After a view button or key: the mapping fits the pane again, and a standard view
// sets the axis of rotation that looks along it.
void DcFitView(WindowRecord*, std::int16_t) {
  FitPreviewToMapping(gDecalDlg.window, false);
  const std::uint8_t view = gPreviewViewType;
  // Views 3 and 4 select axis 0, views 5 and 6 axis 1, and any other non-zero view axis 2. View 0
  // leaves the axis as the user chose it.
  if (view != 0) gPreviewAxis = view == 3 || view == 4 ? 0 : view == 5 || view == 6 ? 1 : 2;
}

}  // namespace

bool DecalObjectIsSmoothSurface() { return gDecalDlg.smooth; }

std::int32_t DecalHoverEdge() { return gDecalDlg.hoverEdge; }

// Returns the edge now highlighted, or -1. An edge lights up while a pick by edges has its first
// edge and the arrow tool is over the pane. The old edge gets its own colour back before the new
// one is drawn, so at most one is highlighted.
std::int32_t UpdateDecalHover(DialogPtr d, Point p) {
  DecalDialogState& s = gDecalDlg;
  if (!s.open || d != s.dialog) return -1;
  std::int32_t edge = -1;
  const bool arrow = gPreviewTool == 9 || gPreviewTool == 0;
  if (gPreviewEdgePick.firstPicked && arrow && DcCurrent() && gPreviewType != kPreviewRendered &&
      (gTextureDialogOptions & kTextureShowObject) && s.object && !s.object->symbol && DcInside(s.pane, p))
    edge = FindNearestPreviewEdge(s.window, s.object, p);
  if (edge == s.hoverEdge) return edge;
  DcClearHover();
  if (edge >= 0) {
    GrafPtr saved = CurrentPort();
    SetPort(d);
    SelectPreviewPane(1);
    DrawPreviewEdge(s.window, s.object, edge, 5);
    SetPort(saved);
    s.hoverEdge = edge;
  }
  return edge;
}

bool DecalPreviewPassRunning() { return gDecalDlg.passRunning; }

// A rendered pass runs, or was stopped by a click and waits to go on.
bool DcPassPending() { return gDecalDlg.passRunning || TexturePreviewPending(); }

Rect DecalListRect() {
  const DecalDialogState& s = gDecalDlg;
  if (!s.list) return Rect{};
  Rect view{};
  GetListViewBounds(s.list, &view);
  // The view bounds leave out the scroll bar, for which CreateDecalList kept 15 units free on the
  // right.
  view.right = static_cast<std::int16_t>(view.right + 15);
  return view;
}

Rect DecalListRowRect(std::int16_t row) {
  Rect r{};
  if (gDecalDlg.list && row >= 0 && row < gEditDecals.count) LRect(&r, Cell{0, row}, gDecalDlg.list);
  return r;
}

namespace {

win32::WNDPROC gDecalListProc = nullptr;

// Every press in the list is the dialog's click, a quick second one too: the list box
// would take a double click itself and select a row the decals do not follow.
win32::LRESULT DecalListWindowProc(win32::HWND w, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  if (message == win32::WM_LBUTTONDBLCLK) {
    win32::PostMessageA(w, win32::WM_LBUTTONDOWN, wParam, lParam);
    return 0;
  }
  return gDecalListProc ? win32::CallWindowProcA(gDecalListProc, w, message, wParam, lParam) : 0;
}

}  // namespace

ListHandle CreateDecalList(DialogPtr d, std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(d);
  const std::int16_t rowHeight = 16;
  // The view holds whole rows: a height of 72 gives 4 rows and a view 64 high, and a height under
  // 16 still gives one row.
  const auto rows = static_cast<std::int16_t>(std::max(1, (bottom - top) / rowHeight));
  const Rect view{left, top, static_cast<std::int16_t>(right - 15), static_cast<std::int16_t>(top + rows * rowHeight)};
  const Rect data{0, 0, 1, gEditDecals.count};
  ListHandle list = LNew(&view, &data, Point{0, rowHeight}, 0, d, true, false, false, true);
  SetPort(saved);
  if (!list) {
    ReportMemoryError(-1, -1);
    return nullptr;
  }
  SetListSelectionFlags(list, lOnlyOne);
  // The list window's own procedure is kept, so that DecalListWindowProc can pass on the messages
  // it does not handle itself.
  if (win32::HWND w = ListWindow(list))
    gDecalListProc = reinterpret_cast<win32::WNDPROC>(
        win32::SetWindowLongA(w, win32::GWL_WNDPROC, reinterpret_cast<win32::LONG_PTR>(DecalListWindowProc)));
  // Set here and not left to the caller, because DcSetRowName, DcSelectRow and DecalListRect below
  // take the handle from the state.
  gDecalDlg.list = list;
  for (std::int16_t r = 0; r < gEditDecals.count; ++r) DcSetRowName(r);
  DcSelectRow(gCurrentDecal);
  gDecalDlg.listRect = DecalListRect();
  return list;
}

// Deletes, appends or moves a decal so that three things stay in step: record n, bit n of the face
// masks and row n of the list box. The work is written back first, since the record numbers are
// about to shift, and loaded again at the end. Refreshing the fields is left to the caller.
void EditDecalList(DialogPtr d, std::int16_t operation, std::int16_t target) {
  DecalDialogState& s = gDecalDlg;
  ListHandle list = s.list;
  DcSyncBack();
  if (list) LSetDrawingMode(false, list);
  const std::int16_t count = gEditDecals.count;
  const std::int16_t current = gCurrentDecal;
  switch (operation) {
    case kDecalListDelete: {
      if (current < 0 || current >= count) break;
      for (std::int16_t i = current; i + 1 < count; ++i) gEditDecals.decals[i] = gEditDecals.decals[i + 1];
      // Bits below the deleted decal stay and those above move down by one. Deleting decal 1 of 3
      // with mask 101: bit 0 stays 1 and bit 2 moves to bit 1, giving 011.
      const std::uint32_t low = (1u << current) - 1;
      for (std::int32_t& m : gDecalFaceMasks) {
        const auto mask = static_cast<std::uint32_t>(m);
        std::uint32_t moved = (mask & low) | ((mask >> 1) & ~low);
        // The top bit serves no decal now.
        moved |= 1u << (count - 1);
        m = static_cast<std::int32_t>(moved);
      }
      // One row goes from the end and the remaining names are written again below, which matches
      // the records having moved up.
      if (list) LDelRow(1, static_cast<std::int16_t>(count - 1), list);
      gEditDecals.count = static_cast<std::int16_t>(count - 1);
      // The decal after the deleted one becomes current, or the new last one when the last was
      // deleted. Emptying the list gives -1, the value for no current decal.
      gCurrentDecal = std::min<std::int16_t>(current, static_cast<std::int16_t>(gEditDecals.count - 1));
      if (list)
        for (std::int16_t r = 0; r < gEditDecals.count; ++r) DcSetRowName(r);
      break;
    }
    case kDecalListAppend: {
      if (count >= kMaxDecals) break;
      gEditDecals.count = static_cast<std::int16_t>(count + 1);
      gCurrentDecal = count;
      NamedList* styles = DcStyleList();
      gEditDecals.decals[count].style = styles ? styles->currentItem : -1;
      // A new decal starts on every face. Masks that were equal stay equal, so adding one does not
      // cost a smooth surface its parametric kinds.
      for (std::int32_t& m : gDecalFaceMasks) m = static_cast<std::int32_t>(static_cast<std::uint32_t>(m) | (1u << count));
      if (list) {
        LAddRow(1, count, list);
        DcSetRowName(count);
      }
      break;
    }
    case kDecalListMove: {
      if (current < 0 || target < 0 || target >= count || target == current) break;
      const DecalRecord lifted = gEditDecals.decals[current];
      if (current < target)
        for (std::int16_t i = current; i < target; ++i) gEditDecals.decals[i] = gEditDecals.decals[i + 1];
      else
        for (std::int16_t i = current; i > target; --i) gEditDecals.decals[i] = gEditDecals.decals[i - 1];
      gEditDecals.decals[target] = lifted;
      for (std::int32_t& m : gDecalFaceMasks)
        m = static_cast<std::int32_t>(DcMoveBit(static_cast<std::uint32_t>(m), current, target));
      gCurrentDecal = target;
      if (list)
        for (std::int16_t r = std::min(current, target); r <= std::max(current, target); ++r) DcSetRowName(r);
      break;
    }
    default:
      break;
  }
  s.shown = -1;
  DcLoadWork();
  DcMarksFromMasks();
  if (list) {
    DcSelectRow(gCurrentDecal);
    LSetDrawingMode(true, list);
  }
  if (d) InvalidateDecalDialogParts(d, false, 0);
}

// Returns 1 when nothing changed, 2 when another decal was selected and 3 when the row was moved;
// DecalsDialogEventFilter refreshes the dialog on 2 and 3. A release beyond either end of the list
// counts as its first or last row.
std::int16_t ReleaseDecalListClick(DialogPtr d, std::int16_t row, std::int16_t target) {
  DecalDialogState& s = gDecalDlg;
  const std::int16_t count = gEditDecals.count;
  if (row < 0 || row >= count) return 1;
  target = std::clamp<std::int16_t>(target, 0, static_cast<std::int16_t>(count - 1));
  if (target == row) {
    if (row == gCurrentDecal) return 1;
    // The new decal is not loaded here: shown still names the old one, so the refresh made by the
    // event filter can write back once more without harm and then load the new one.
    DcSyncBack();
    gCurrentDecal = row;
    s.listChanged = true;
    DcSelectRow(row);
    return 2;
  }
  // EditDecalList moves the current decal, so the dragged row has to be made current and loaded
  // first.
  if (row != gCurrentDecal) {
    DcSyncBack();
    gCurrentDecal = row;
    s.shown = -1;
    DcLoadWork();
    s.listChanged = true;
  }
  EditDecalList(d, kDecalListMove, target);
  s.listChanged = true;
  return 3;
}

// Follows a press in the list until the button is released. Returns 0 when there is no decal, the
// press lies outside or the focused field holds bad text; otherwise 1 or the answer of
// ReleaseDecalListClick.
std::int16_t ClickDecalList(DialogPtr d, Point p, std::int16_t) {
  DecalDialogState& s = gDecalDlg;
  if (!s.list || !DcCurrent()) return 0;
  Rect view{};
  GetListViewBounds(s.list, &view);
  Rect wide = view;
  wide.right = static_cast<std::int16_t>(wide.right + 15);
  if (!DcInside(wide, p)) return 0;
  // The 15 units to the right of the cells are the scroll bar, which the list box handles itself.
  if (p.h >= view.right) {
    LClick(p, 0, s.list);
    return 1;
  }
  if (ReadDecalField(d, s.object, gCurrentDecal, s.focus) < 0) {
    gPreviewInterrupt = 2;
    return 0;
  }
  const std::int16_t rowHeight = DcRowHeight();
  Rect first{};
  LRect(&first, Cell{0, 0}, s.list);
  auto rowAt = [&](Point q) {
    // Rounding down matters above the first row: with its top at 100 and rows of 16, a point at 95
    // gives -1, where cutting off the fraction would give row 0. A point at 140 gives 2.
    return ClampToInteger<std::int16_t>(std::floor(static_cast<double>(q.v - first.top) / rowHeight));
  };
  const std::int16_t row = rowAt(p);
  if (row < 0 || row >= gEditDecals.count) return 1;
  std::int16_t target = row;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(d);
  // The row under the mouse is marked by a grey frame drawn in exclusive-or mode.
  Rect marked{0, 0, 0, 0};
  auto toggle = [](const Rect& r) {
    if (r.right <= r.left) return;
    PenMode(patXor);
    PenPat(&qd.gray);
    FrameRect(&r);
    PenNormal();
  };
  auto mark = [&](std::int16_t r) {
    Rect cell{0, 0, 0, 0};
    if (r >= 0 && r < gEditDecals.count) {
      LRect(&cell, Cell{0, r}, s.list);
      cell.top = std::max(cell.top, view.top), cell.bottom = std::min(cell.bottom, view.bottom);
      if (cell.bottom <= cell.top) cell = Rect{0, 0, 0, 0};
    }
    // A second frame in the same place erases the first, so an unchanged cell must not be toggled
    // again. An empty rectangle draws nothing, which is how mark(-1) takes the frame off.
    if (cell.left == marked.left && cell.top == marked.top && cell.right == marked.right && cell.bottom == marked.bottom)
      return;
    toggle(marked);
    marked = cell;
    toggle(marked);
  };
  Point now = p;
  mark(row);
  while (StillDown()) {
    GetMouse(&now);
    const bool scrolling = now.v < view.top || now.v >= view.bottom;
    if (scrolling) {
      // The list moves under the frame: take the frame off first.
      mark(-1);
      LScroll(0, now.v < view.top ? -1 : 1, s.list);
    }
    // rowAt measures from row 0, which moves as the list scrolls, so its rectangle is fetched
    // again in each round.
    LRect(&first, Cell{0, 0}, s.list);
    target = rowAt(now);
    mark(target);
    // Held still inside the list, the drag waits for the mouse rather than spinning.
    if (!scrolling) win32::WaitMessage();
  }
  mark(-1);
  GetMouse(&now);
  target = rowAt(now);
  SetPort(saved);
  return ReleaseDecalListClick(d, row, target);
}

// Keeps the rule that parametric decals need the same mask on all faces: 3, 3, 3 qualifies, 3, 3,
// 1 does not. When a change breaks it, the user either gives up the parametric kinds or gets the
// decals back on all faces. Once the masks are equal again, an object that was smooth at opening
// counts as smooth again, but decals already converted stay cubic.
void CheckDecalFacesForSmoothSurface(DialogPtr d, ObjectRecord* o) {
  DecalDialogState& s = gDecalDlg;
  if (!o) return;
  bool same = true;
  for (std::size_t f = 1; f < gDecalFaceMasks.size(); ++f)
    if (gDecalFaceMasks[f] != gDecalFaceMasks[0]) same = false;
  if (s.smooth && !same) {
    if (DcConfirm(GetIndCString(kDecalMessages, 2))) {
      s.smooth = false;
      DcEnableKindMenu(d, false);
      // Edits to the shown decal go back before its record is changed, as DcLoadWork below reads
      // the record anew.
      DcSyncBack();
      const double size = DefaultMappingSize();
      for (std::int16_t i = 0; i < gEditDecals.count; ++i) {
        DecalRecord& r = gEditDecals.decals[i];
        if (r.kind != kMappingParametric) continue;
        r.kind = kMappingCubic;
        // Parametric origins and sizes are fractions of the surface and mean nothing to a cubic
        // mapping, so the converted decals start at the object's centre with the default size.
        std::memcpy(r.origin, s.centre, sizeof s.centre);
        r.uSize = r.vSize = r.solidSize = size;
      }
      s.shown = -1;
      DcLoadWork();
    } else {
      // Declining makes the masks equal again by putting each decal on each face; with 2 decals
      // every mask becomes 3.
      const auto all = static_cast<std::int32_t>(DcAllBits(gEditDecals.count));
      for (std::int32_t& m : gDecalFaceMasks) m = all;
      DcMarksFromMasks();
      if (d) InvalidateDecalDialogParts(d, true, 1);
    }
  } else if (!s.smooth && s.smoothAtOpen && same) {
    s.smooth = true;
    DcEnableKindMenu(d, true);
  }
}

// Sets or clears the current decal's bit on all faces, leaves the other decals' bits alone and
// returns 1 if a mask changed. Giving the faces the same bit can make their masks equal again,
// hence the smooth surface check.
std::int16_t PutDecalOnAllFaces(DialogPtr d, bool on) {
  DecalDialogState& s = gDecalDlg;
  if (!DcCurrent()) return 0;
  const std::uint32_t bit = 1u << gCurrentDecal;
  bool changed = false;
  for (std::int32_t& m : gDecalFaceMasks) {
    const auto old = static_cast<std::uint32_t>(m);
    const std::uint32_t now = on ? (old | bit) : (old & ~bit);
    changed = changed || now != old;
    m = static_cast<std::int32_t>(now);
  }
  DcMarksFromMasks();
  CheckDecalFacesForSmoothSurface(d, s.object);
  if (changed) InvalidateDecalDialogParts(d, true, 1);
  return changed ? 1 : 0;
}

// Returns 1 when the face now carries the current decal, 0 when it no longer does and -1 when
// nothing was done. The mask bit follows the answer of ApplyPreviewFacePick, which may also change
// the working placement.
std::int16_t ToggleDecalFace(DialogPtr d, std::int32_t face) {
  DecalDialogState& s = gDecalDlg;
  if (!DcCurrent() || !s.object || face < 0 || face >= static_cast<std::int32_t>(gDecalFaceMasks.size())) return -1;
  const std::int16_t joined = ApplyPreviewFacePick(s.window, s.object, face, &s.work);
  if (joined < 0) return -1;
  const std::uint32_t bit = 1u << gCurrentDecal;
  auto& m = gDecalFaceMasks[static_cast<std::size_t>(face)];
  m = static_cast<std::int32_t>(joined ? (static_cast<std::uint32_t>(m) | bit) : (static_cast<std::uint32_t>(m) & ~bit));
  if (joined) {
    // With Option the placement may have moved onto the face.
    ShowMappingOrigin(d, &s.work);
    ShowMappingRotation(d, &s.work);
    DcSyncBack();
  }
  s.rerender = true;
  CheckDecalFacesForSmoothSurface(d, s.object);
  InvalidateDecalDialogParts(d, true, 1);
  return joined;
}

// Entries count from 1. The preview type can be chosen without a decal; the other pop-ups need a
// current one.
void ChooseDecalsPopup(DialogPtr d, std::int16_t slot, std::int16_t choice) {
  DecalDialogState& s = gDecalDlg;
  if (!s.open || choice < 1) return;
  if (slot == kDecalPreviewSlot) {
    ChoosePreviewType(d, static_cast<std::int16_t>(choice - 1));
    return;
  }
  if (!DcCurrent()) return;
  switch (slot) {
    case kDecalKindSlot:
      ChooseDecalKind(d, static_cast<std::int16_t>(choice - 1));
      break;
    case kDecalLockSlot:
      ChooseDecalLock(d, choice);
      break;
    case kDecalOpacitySlot: {
      if (!(s.work.flags & kDecalHasTransparency) || choice > 2) return;
      const bool filters = choice == 2;
      // The entry already in force ends here, so the exclusive-or below is certain to switch to
      // the entry chosen.
      if (filters == ((s.work.flags & kDcFiltersBit) != 0)) return;
      s.work.flags ^= kDcFiltersBit;
      DcSyncBack();
      InvalidateDecalDialogParts(d, true, 1 | 4);
      break;
    }
    case kDecalAxisSlot:
      if (gPreviewType == kPreviewRendered || s.work.kind == kMappingParametric || choice > 3) return;
      if (choice - 1 == gPreviewAxis) return;
      if (ReadDecalField(d, s.object, gCurrentDecal, s.focus) < 0) return;
      gPreviewAxis = static_cast<std::int16_t>(choice - 1);
      InvalidateDecalDialogParts(d, false, 1 | 4);
      break;
    default:
      break;
  }
}

// parts adds up bits: 1 the pane with the type box, 2 the strip below the pane, 4 the pop-ups, 8
// the style swatch, so 5 means pane and pop-ups. Areas are marked here and drawn by a later
// update. rerender also asks for a fresh scene at the next rendered pass.
void InvalidateDecalDialogParts(DialogPtr d, bool rerender, std::int16_t parts) {
  DecalDialogState& s = gDecalDlg;
  if (!d) return;
  if (rerender) s.rerender = true;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(d);
  if ((parts & 1) && s.passRunning) {
    // An item acted from the pass's poll: the pass stops, and the pane is redrawn once it
    // has, never from inside it.
    gPreviewInterrupt = 2;
    s.redrawAfterPass = true;
    if (s.popups) InvalidateMappingPopup(d, kDecalAxisSlot);
    if (!(gTextureDialogOptions & kTextureAutoPreview)) gPreviewType = kPreviewWireframe;
  } else if (parts & 1) {
    // Drawn in by one unit on each side, which leaves the pane's border out of the redraw.
    Rect r{static_cast<std::int16_t>(s.pane.left + 1), static_cast<std::int16_t>(s.pane.top + 1),
           static_cast<std::int16_t>(s.pane.right - 1), static_cast<std::int16_t>(s.pane.bottom - 1)};
    InvalRect(&r);
    Rect box = DcTypeBox();
    InvalRect(&box);
    if (s.popups) InvalidateMappingPopup(d, kDecalAxisSlot);
    // Without Auto Preview a rendering lasts until the pane is next invalidated, and then the wire
    // frame returns. ChoosePreviewType therefore sets its type again after calling here.
    if (!(gTextureDialogOptions & kTextureAutoPreview)) gPreviewType = kPreviewWireframe;
  }
  if (parts & 2) {
    Rect strip{s.pane.left, s.pane.bottom, s.pane.right, static_cast<std::int16_t>(s.pane.bottom + 20)};
    InvalRect(&strip);
  }
  if ((parts & 4) && s.popups)
    for (std::int16_t slot : {kDecalKindSlot, kDecalAxisSlot, kDecalLockSlot, kDecalOpacitySlot})
      InvalidateMappingPopup(d, slot);
  if (parts & 8) {
    Rect sw = DcSwatchRect(d);
    InvalRect(&sw);
  }
  SetPort(saved);
}

// The Rendered preview; a stopped style update falls back to the wire frame.
static std::int16_t DcRenderedPass(DialogPtr d, bool rerender) {
  DecalDialogState& s = gDecalDlg;
  GrafPtr saved = CurrentPort();
  SetPort(d);
  const std::int16_t r = RenderDecalPreview(s.window, s.object, rerender, gPreviewPaneRects[1]);
  SetPort(saved);
  if (r == -2) {
    gPreviewType = kPreviewWireframe;
    InvalidateDecalDialogParts(d, false, 1 | 2);
  }
  return r;
}

void DrawDecalsDialog(DialogPtr d) {
  DecalDialogState& s = gDecalDlg;
  // DrawDialogTitleRule repaints at once and brings this update back nested: only the
  // outermost round draws the pane, or its wire frame would cover the inner round's render.
  static bool drawingDecalsDialog = false;
  const bool outermost = !drawingDecalsDialog;
  drawingDecalsDialog = true;
  DrawDialogTitleRule(d);
  drawingDecalsDialog = !outermost;
  if (!s.open) return;
  // The list's window shows from the dialog's first drawing on and redraws with it.
  if (s.list) LUpdate(nullptr, s.list);
  DrawMappingGroupFrame(d, 32, {4, 5, 6, 35, 53, 28}, 4);      // Origin
  DrawMappingGroupFrame(d, 54, {10, 11, 12, 30}, 4);           // Rotation
  DrawMappingGroupFrame(d, 36, {16, 60, 43, 44, 45, 48}, 4);   // Horizontal
  DrawMappingGroupFrame(d, 58, {20, 40, 62, 61, 46, 47}, 4);   // Vertical
  DcDrawSwatch(d);
  if (s.popups) DcDrawPopups(d);
  DcCheckPreviewMenu(d);
  DcDrawTypeBox();
  if (!outermost) return;
  // The wire frame, with its tile boundaries when tiled; a rendered pass draws over it, or
  // over the picture of a stopped pass it goes on with (a change starts it afresh).
  if (s.rerender) DropTexturePreviewContinuation();
  DrawPreviewWireframe(d, s.window);
  gDecalDialogTypesDrawn |= 1 << gPreviewType;
  bool stopped = false;
  if (gPreviewType == kPreviewRendered && !s.passRunning) {
    // Cleared before the pass, so that the value tested afterwards comes from this pass and not
    // from an earlier interruption.
    gPreviewInterrupt = 0;
    s.passRunning = true;
    const bool rerender = s.rerender;
    // Taken and cleared before the pass: if it is set again afterwards, something was edited
    // meanwhile, and the stopped pass is not continued with old data.
    s.rerender = false;
    DcSyncBack();
    const std::int16_t r = DcRenderedPass(d, rerender);
    s.passRunning = false;
    stopped = gPreviewInterrupt == 2;
    if (r == 1 && stopped && gPreviewType == kPreviewRendered && !s.rerender) {
      ContinueTexturePreviewLater(d);  // the stopped pass goes on
    }
  }
  // A pass stopped by a dialog event keeps the type it chose.
  if (!stopped && !(gTextureDialogOptions & kTextureAutoPreview)) gPreviewType = kPreviewWireframe;
  if (!stopped) s.rerender = false;
  if (s.redrawAfterPass) {
    s.redrawAfterPass = false;
    const Rect box = DcTypeBox();
    Rect r = s.pane;
    // The type box hangs below the pane, so the rectangle to redraw is stretched to take it in.
    r.bottom = std::max(r.bottom, box.bottom);
    r.right = std::max(r.right, box.right);
    RedrawTexturePreviewLater(d, r);
  }
  // The drawing above has covered the highlighted edge, so it is drawn again last.
  if (s.hoverEdge >= 0) {
    SelectPreviewPane(1);
    DrawPreviewEdge(s.window, s.object, s.hoverEdge, 5);
  }
}

// Takes the field's text into the edited decal. Returns 1 when the value changed, 0 when there was
// nothing to do and -1 when the text was not accepted, with the field left selected. Callers stop
// on a negative answer, so the user stays with the bad entry.
std::int16_t ReadDecalField(DialogPtr d, ObjectRecord* o, std::int16_t decal, std::int16_t field) {
  DecalDialogState& s = gDecalDlg;
  if (!d || decal < 0 || decal >= gEditDecals.count || !DcIsField(field)) return 0;
  char text[256] = {};
  GetDialogTextLimited(d, field, text, sizeof text);
  // Untouched text is not read again, so visiting a field cannot replace the stored value by its
  // displayed form.
  if (field == s.focus && std::strcmp(text, s.focusText) == 0) return 0;
  TextureMapping& m = s.work;
  DecalRecord& r = gEditDecals.decals[decal];
  const char* name = GetIndCString(8040, 7);
  if (field == kDcRepeatAcross || field == kDcRepeatUp) {
    // The repeat counts live in the decal record and not in the work, so they are written there
    // directly and then copied to gDecalRepeats, as DcLoadWork does.
    std::int32_t& target = field == kDcRepeatAcross ? r.horizontalRepeat : r.verticalRepeat;
    // The toolkit's integers end at 32767: a larger count is refused rather than wrapped.
    std::int16_t v = static_cast<std::int16_t>(std::clamp<std::int32_t>(target, 1, 32767));
    if (GetDialogInteger(d, field, &v, name, 1, 32767) != kFieldStored) {
      SelIText(d, field, 0, 32767);
      return -1;
    }
    const bool changed = v != target;
    target = v;
    DcShowRepeat(d, field, target);
    gDecalRepeats[0] = r.horizontalRepeat;
    gDecalRepeats[1] = r.verticalRepeat;
    if (field == s.focus) DcRememberFocus(d, field);
    if (!changed) return 0;
    if (CurrentPreviewPollHook()) gPreviewRestart = 1;
    InvalidateDecalDialogParts(d, true, 1);
    return 1;
  }
  MappingFieldRead read;
  const std::int16_t got = ReadMappingValueField(d, &m, field, name, &read);
  if (got == kFieldStored && !read.target) return 0;
  double* target = read.target;
  const double v = read.value;
  const std::int16_t shownKind = read.shownKind;
  const double shownFactor = read.shownFactor;
  if (got != kFieldStored) {
    SelIText(d, field, 0, 32767);
    return -1;
  }
  const double old = *target;
  // Differences up to 0.000001 count as none: typing 10.0000005 over 10 keeps the stored 10 and
  // shows it again.
  const bool changed = std::fabs(v - old) > 1e-6;
  if (changed) *target = v;
  ShowMappingNumber(d, field, *target * shownFactor, shownKind);
  if (!changed) {
    if (field == s.focus) DcRememberFocus(d, field);
    return 0;
  }
  if ((field >= kMapItemOriginX && field <= kMapItemOriginZ) ||
      (field >= kMapItemRotationX && field <= kMapItemRotationZ)) {
    DcComputeBoxes();
  } else if ((field == kMapItemUSize || field == kMapItemVSize) && (m.flags & kMappingLockSize)) {
    // With the size lock on, the call is told which size was edited, 1 for U and 2 for V, and what
    // its value was before.
    ApplyMappingSizeLock(d, o, DcStyleIndex(), field == kMapItemUSize ? 1 : 2, old, true);
  }
  DcSyncBack();
  if (field == s.focus) DcRememberFocus(d, field);
  if (CurrentPreviewPollHook()) gPreviewRestart = 1;
  InvalidateDecalDialogParts(d, true, 1);
  return 1;
}

// Enables what the given kind allows. The kind may be one the work does not have yet, as
// ChooseDecalKind asks before it changes anything. -1 means that a field about to be disabled
// holds bad text, and the new kind should not be taken.
std::int16_t EnableDecalFields(DialogPtr d, std::int16_t decal, std::int16_t kind, ObjectRecord*) {
  DecalDialogState& s = gDecalDlg;
  const bool any = decal >= 0 && decal < gEditDecals.count;
  for (std::int16_t f : {4, 5, 6, 10, 11, 12, 16, 20, 45, 46, 52}) EnableDialogEditItem(d, f, any);
  if (any) {
    EnableDialogEditItem(d, kDcRepeatAcross, !(s.work.flags & kDcInfiniteAcrossBit));
    EnableDialogEditItem(d, kDcRepeatUp, !(s.work.flags & kDcInfiniteUpBit));
    if (kind == kMappingParametric) {
      const std::int16_t f = s.focus;
      if (f == 6 || (f >= 10 && f <= 12)) {
        // The value is read while the field can still be edited; the focus leaves it afterwards,
        // before the loop below disables it.
        if (ReadDecalField(d, s.object, decal, f) < 0) {
          SelIText(d, f, 0, 32767);
          return -1;
        }
        DcRememberFocus(d, kDcRepeatAcross);
        SelIText(d, kDcRepeatAcross, 0, 32767);
      }
      DcEnableButton(d, kDcReset, false);
      DcEnableButton(d, kDcScaleWithObject, false);
      for (std::int16_t i : {6, 10, 11, 12}) EnableDialogEditItem(d, i, false);
    } else {
      DcEnableButton(d, kDcReset, true);
      DcEnableButton(d, kDcScaleWithObject, true);
    }
  }
  const bool renderedAuto = gPreviewType == kPreviewRendered && (gTextureDialogOptions & kTextureAutoPreview);
  DcEnableButton(d, kDcShowObject, !renderedAuto);
  DcEnableButton(d, kDcShowMapping, !renderedAuto);
  return 0;
}

// Returns 0 for an item not handled, 1 when done, 3 when the decal list changed, 4 when the decals
// must be loaded again, and -1, as the byte 255, when the focused field holds bad text. With
// validate at 0, buttons and fields without the focus answer 2 and do nothing.
std::uint8_t DecalsDialogItemHit(std::int16_t item, std::int16_t validate) {
  DecalDialogState& s = gDecalDlg;
  if (item == ok || item == cancel) return 1;
  if (!s.open) return 0;
  DialogPtr d = s.dialog;
  ObjectRecord* o = s.object;
  if (DcIsField(item)) {
    // A restart asked for by ReadDecalField is answered once with 1 and cleared.
    if (gPreviewRestart) {
      gPreviewRestart = 0;
      return 1;
    }
    if (validate == 0) return item == s.focus ? 0 : 2;
    if (item == s.focus) return 0;
    if (ReadDecalField(d, o, gCurrentDecal, s.focus) < 0) {
      SelIText(d, s.focus, 0, 32767);
      return static_cast<std::uint8_t>(-1);
    }
    DcRememberFocus(d, item);
    return 1;
  }
  if (validate == 0) return 2;
  if (ReadDecalField(d, o, gCurrentDecal, s.focus) < 0) {
    gPreviewInterrupt = 2;
    InvalidateDecalDialogParts(d, false, 1);
    return static_cast<std::uint8_t>(-1);
  }
  TextureMapping& m = s.work;
  for (const auto& [flagItem, bit] : kDcFlagBits) {
    if (flagItem != item || !DcCurrent()) continue;
    // Flipping the bit relies on box and flag agreeing, which DcRefresh sees to by setting the
    // boxes from the flags.
    m.flags ^= bit;
    SetDialogControl(d, item, (m.flags & bit) ? 1 : 0, -1);
    DcSyncBack();
    if (item == kDcScaleWithObject) return 1;
    // The wire frame is not redrawn for these flags; rerender stays set below, so that the next
    // rendered pass picks them up.
    if (gPreviewType != kPreviewWireframe) InvalidateDecalDialogParts(d, true, 1);
    s.rerender = true;
    if (item == kDcTransparency) InvalidateMappingPopup(d, kDecalOpacitySlot);
    return 1;
  }
  switch (item) {
    case kDcShowObject:
    case kDcShowMapping:
    case kDcAutoPreview: {
      const std::int32_t bit = item == kDcShowObject    ? kTextureShowObject
                               : item == kDcShowMapping ? kTextureShowMappingType
                                                        : kTextureAutoPreview;
      gTextureDialogOptions ^= bit;
      SetDialogControl(d, item, (gTextureDialogOptions & bit) ? 1 : 0, -1);
      if (item == kDcShowObject)
        SetDialogControl(d, kDcSnap, -1, (gTextureDialogOptions & kTextureShowObject) ? 0 : 255);
      if (item == kDcAutoPreview) {
        EnableDecalFields(d, gCurrentDecal, m.kind, o);
        // The setting decides whether a rendering is kept, so a pass that runs or waits is given
        // up and the pane is drawn anew under the new setting.
        if (DcPassPending()) {
          if (s.passRunning) gPreviewInterrupt = 2;
          InvalidateDecalDialogParts(d, false, 1);
        }
        return 1;
      }
      InvalidateDecalDialogParts(d, false, 1);
      return 1;
    }
    case kDcSnap:
      gTextureDialogOptions ^= kTextureSnap;
      SetDialogControl(d, kDcSnap, (gTextureDialogOptions & kTextureSnap) ? 1 : 0, -1);
      if (DcPassPending()) InvalidateDecalDialogParts(d, false, 1);
      return 1;
    case kDcObjectCentre: {
      if (!DcCurrent()) return 0;
      double c[3] = {s.centre[0], s.centre[1], s.centre[2]};
      if (m.kind == kMappingParametric) {
        // The middle of the surface is 0.5, 0.5 in its own fractions. The third value is copied
        // from the mapping, so the comparison below finds no difference in it.
        c[0] = c[1] = 0.5;
        c[2] = m.origin[2];
      } else if (MapPreviewModifiers() & kMapOption) {
        ModelPoint faces{};
        // If the faces give no centre, c keeps the object's centre set above.
        if (TextureGroupCenter(o, &faces) == 0) c[0] = faces.x, c[1] = faces.y, c[2] = faces.z;
      }
      if (std::fabs(c[0] - m.origin[0]) <= 1e-6 && std::fabs(c[1] - m.origin[1]) <= 1e-6 &&
          std::fabs(c[2] - m.origin[2]) <= 1e-6)
        return 1;
      std::memcpy(m.origin, c, sizeof c);
      ShowMappingOrigin(d, &m);
      DcComputeBoxes();
      DcSyncBack();
      if (s.focus > 0) DcRememberFocus(d, s.focus);
      InvalidateDecalDialogParts(d, true, 1);
      return 1;
    }
    case kDcReset:
      if (!DcCurrent() || (std::fabs(m.rotation[0]) <= 1e-6 && std::fabs(m.rotation[1]) <= 1e-6 &&
                           std::fabs(m.rotation[2]) <= 1e-6))
        return 1;
      m.rotation[0] = m.rotation[1] = m.rotation[2] = 0;
      ShowMappingRotation(d, &m);
      DcComputeBoxes();
      DcSyncBack();
      if (s.focus > 0) DcRememberFocus(d, s.focus);
      InvalidateDecalDialogParts(d, true, 1 | 2 | 4);
      return 1;
    case kDcNew:
      return DcNewDecal(d) ? 3 : 1;
    case kDcDelete:
      if (!DcCurrent()) return 1;
      EditDecalList(d, kDecalListDelete, 0);
      s.listChanged = true;
      if (gEditDecals.count == 0) gPreviewType = kPreviewWireframe;
      // Dropping a decal can remove the last difference between the face masks, which makes
      // parametric kinds available again.
      CheckDecalFacesForSmoothSurface(d, o);
      return 3;
    case kDcRename:
      return DcRename(d);
    case kDcInfiniteAcross:
    case kDcInfiniteUp: {
      // This button and its times partner work as a pair: a click sets one and clears the other,
      // and a click on the one already set changes nothing.
      const bool across = item == kDcInfiniteAcross;
      const std::int32_t bit = across ? kDcInfiniteAcrossBit : kDcInfiniteUpBit;
      const std::int16_t field = across ? kDcRepeatAcross : kDcRepeatUp;
      if (!DcCurrent() || (m.flags & bit)) return 1;
      // The count field is about to be disabled, so the focus moves off it first. Its text was
      // already read at the top of this function.
      if (s.focus == field) {
        DcRememberFocus(d, kMapItemOriginX);
        SelIText(d, kMapItemOriginX, 0, 32767);
      }
      m.flags |= bit;
      SetDialogControl(d, item, 1, -1);
      SetDialogControl(d, across ? kDcTimesAcross : kDcTimesUp, 0, -1);
      EnableDialogEditItem(d, field, false);
      DcSyncBack();
      if (gPreviewType != kPreviewWireframe) InvalidateDecalDialogParts(d, true, 1);
      return 1;
    }
    case kDcTimesAcross:
    case kDcTimesUp: {
      const bool across = item == kDcTimesAcross;
      const std::int32_t bit = across ? kDcInfiniteAcrossBit : kDcInfiniteUpBit;
      if (!DcCurrent() || !(m.flags & bit)) return 1;
      m.flags &= ~bit;
      SetDialogControl(d, item, 1, -1);
      SetDialogControl(d, across ? kDcInfiniteAcross : kDcInfiniteUp, 0, -1);
      EnableDialogEditItem(d, across ? kDcRepeatAcross : kDcRepeatUp, true);
      DcSyncBack();
      if (gPreviewType != kPreviewWireframe) InvalidateDecalDialogParts(d, true, 1);
      return 1;
    }
    case kDcRevert:
      if (!DcConfirm(GetIndCString(8042, 4))) return 1;
      DcInvalidateAll(d);
      // The list box goes now, because the window procedure answers code 4 with DcLoad, which
      // builds a new one from the reloaded decals.
      DcDisposeList();
      return 4;
    case kDcSetStyle:
    case kDcSwatch:
      DcStyleDialog(d, item == kDcSetStyle);
      return 1;
    default:
      return 0;
  }
}

// Sees events before the dialog's own handling. Returning 1 with the item at -1 means that the
// event was used up here without an item being hit.
std::int16_t DecalsDialogEventFilter(DialogPtr d, EventRecord* event, std::int16_t* item) {
  DecalDialogState& s = gDecalDlg;
  if (!event) return 0;
  if (event->what == updateEvt) return MaterialDialogUpdate(d, event, item, DrawDecalsDialog);
  if (!s.open) return 0;
  if (event->what == keyDown || event->what == autoKey) {
    const char c = static_cast<char>(event->message & 0xFF);
    // Ctrl+'.' stops a running pass rather than cancelling the dialog.
    if ((event->modifiers & cmdKey) && c == '.' && s.passRunning) {
      gPreviewInterrupt = 2;
      ChoosePreviewType(d, kPreviewWireframe);
      if (item) *item = -1;
      return 1;
    }
    // The shortcut comes back as type + 1, so that 0 can mean no shortcut.
    if (const std::int16_t type = PreviewTypeShortcut(event)) {
      ChoosePreviewType(d, static_cast<std::int16_t>(type - 1));
      if (item) *item = -1;
      return 1;
    }
    if ((event->modifiers & cmdKey) && (c == 'a' || c == 'A' || c == '\t')) {
      // Ctrl+A puts the current decal on all faces and Ctrl+Tab takes it off them.
      PutDecalOnAllFaces(d, c != '\t');
      if (item) *item = -1;
      return 1;
    }
    if (HandlePreviewKey(d, event, &s.pane, DcFitView, nullptr)) {
      InvalidateDecalDialogParts(d, false, 1 | 2 | 4);
      if (item) *item = -1;
      return 1;
    }
    return DialogKeyFilter(d, event, item);
  }
  if (event->what == nullEvent) {
    // A mouse move: the edge under it may light up, the cursor shows what a click grabs.
    const Point at = DialogEventPoint(d, event);
    UpdateDecalHover(d, at);
    TrackMapPreviewCursor(d, at, &s.pane);
    return 0;
  }
  // The dialog counts its own clicks: a double click on the swatch is its item.
  if (event->what == mouseUp) RecordMouseUp(event);
  if (event->what != mouseDown) return 0;
  RecordMouseDown(event);
  const Point p = DialogEventPoint(d, event);
  const bool any = DcCurrent() != nullptr;
  // A pop-up takes a click only with a current decal (the preview type always), the
  // opacity only when the decal has transparency.
  const auto current = [&](std::int16_t slot) -> std::int16_t {
    const TextureMapping& m = s.work;
    if (slot != kDecalPreviewSlot && !any) return 0;
    switch (slot) {
      case kDecalKindSlot: return static_cast<std::int16_t>(m.kind + 1);
      case kDecalPreviewSlot: return static_cast<std::int16_t>(gPreviewType + 1);
      case kDecalAxisSlot: return static_cast<std::int16_t>(gPreviewAxis + 1);
      case kDecalLockSlot: return (m.flags & kMappingLockSize) ? static_cast<std::int16_t>(MappingLockKind(m) + 2) : 1;
      default:
        if (!(m.flags & kDecalHasTransparency)) return 0;
        return (m.flags & kDcFiltersBit) ? 2 : 1;
    }
  };
  if (ClickMappingPopups(d, p, {kDecalKindSlot, kDecalPreviewSlot, kDecalLockSlot, kDecalOpacitySlot, kDecalAxisSlot},
                         current, [d](std::int16_t slot, std::int16_t entry) { ChooseDecalsPopup(d, slot, entry); },
                         kDecalPreviewSlot)) {
    if (item) *item = -1;
    return 1;
  }
  if (const std::int16_t r = ClickDecalList(d, p, event->modifiers)) {
    if (r == 2 || r == 3) {
      DcRefresh(d);
      InvalidateDecalDialogParts(d, r == 3, 1 | 2 | 4);
    }
    if (item) *item = -1;
    return 1;
  }
  if (any && gClickCount >= 2 && DcInside(DcSwatchRect(d), p)) {
    // Reported as the swatch item, for which DecalsDialogItemHit calls DcStyleDialog with choose
    // false; the Set Style button calls it with true.
    if (item) *item = kDcSwatch;
    return 1;
  }
  if (SymbolPreviewPaneHit(s.pane, p)) {
    if (ReadDecalField(d, s.object, gCurrentDecal, s.focus) < 0) return 1;
    const bool arrow = gPreviewTool == 9 || gPreviewTool == 0;
    if (!DcInside(s.pane, p)) {
      // The row of view and tool buttons under the pane.
      if (ClickPreviewViewButton(p.h, p.v, &s.pane, 0xFF)) {
        ApplyPreviewViewButton(&s.pane, DcFitView);
        InvalidateDecalDialogParts(d, false, 1 | 2 | 4);
      }
    } else if (arrow && DcPaneClick(d, p, event->modifiers)) {
      // The face under a highlighted edge may have changed: show the edge as it is now.
      DcClearHover();
      UpdateDecalHover(d, p);
    } else {
      ClickPreviewPane(d, p.h, p.v, &s.pane, [](DialogPtr dialog, std::int16_t window, std::int16_t) {
        DrawMappingPreview(dialog, window, 0);
        DrawMappingPreview(dialog, window, 2);
      });
    }
    TrackMapPreviewCursor(d, p, &s.pane);
    if (item) *item = -1;
    return 1;
  }
  return 0;
}

// The dialog's set-up; each failure it meets ends the dialog as Cancel.
void StartDecalsDialog(DialogPtr d, std::int16_t window, ObjectRecord* o) {
  DecalDialogState& s = gDecalDlg;
  WindowRecord& w = gWindowRecords[window];
  // The pane on the right takes the free screen space; the items left of it stay.
  FitDialogToScreen(d, kDcPane, kDcLastItem, kFitAroundPreview);
  gTextureDialogOptions = gDecalPreviewOptions & ~kTextureDragging;
  // Set for the time of the dialog; DcRestoreProjection puts the saved kind back at the end.
  w.projectionKind = 0;
  gPreviewType = kPreviewWireframe;
  OpenDecalPreview(window);
  gCurrentDecal = -1;
  // Mark and step come before the first change to the object, which may be the default mapping
  // added below, so undoing the step goes back to before that too.
  s.mark = MarkJournal(window);
  s.stepRecorded = RecordUndoStep(window, kStepObjectChanged, s.objectIndex) == 1;
  // Without its step neither a failed OK nor Cancel could put the object back: the
  // dialog ends at once (the journal's alert told why).
  if (!s.stepRecorded && JournalTakesSteps(window)) {
    FinishDecalsDialog(d, cancel, 0, false);
    return;
  }
  if (w.surfaceStyles && !CopyStylesForCancel(w.surfaceStyles, &s.styleCopy)) {
    FinishDecalsDialog(d, cancel, 0, false);
    return;
  }
  s.smooth = s.smoothAtOpen = IsUniformControlledMesh(o);
  MappingObjectCentre(window, o, s.centre);
  // A non-zero answer is taken as an object without a mapping. The user may decline, which ends
  // the dialog; otherwise a cubic mapping at the object's centre is added, and mappingAdded lets
  // Cancel remove it.
  if (GetTextureMapping(o, o->ring, nullptr) != 0) {
    if (!DcConfirm(GetIndCString(kDecalMessages, 1))) {
      FinishDecalsDialog(d, cancel, 0, false);
      return;
    }
    TextureMapping mapping;
    InitTextureMapping(&mapping);
    mapping.kind = kMappingCubic;
    std::memcpy(mapping.origin, s.centre, sizeof s.centre);
    mapping.flags |= kMappingStored;
    SetTextureMapping(o, &o->ring, &mapping, 0);
    s.mappingAdded = true;
  }
  s.pane = OpenMappingPreviewPane(d, window, kDcPane, 9);
  Rect swatch{};
  GetDialogItemRect(d, kDcSwatch, &swatch);
  swatch = SquareItemRect(swatch);
  SetDialogItemRect(d, kDcSwatch, &swatch);
  ShareMappingPreview(d, window, o, &s.pane);
  if (!DcLoad(d)) {
    FinishDecalsDialog(d, cancel, 0, false);
    return;
  }
  // Set once the pane, the list and the decals exist. Until then events and commands return early
  // and DrawDecalsDialog stops after the title rule, so they do not work on a state built only in
  // part.
  s.open = true;
  InstallDialogPopup(d, 815, kDcKindTitle, kDecalKindSlot);
  FitDialogPopupWidth(d, kDecalKindSlot);
  InstallDialogPopup(d, 817, kDcPane, kDecalPreviewSlot);
  SetDialogPopupBox(d, kDecalPreviewSlot, DcTypeBox());
  InstallDialogPopup(d, 818, kDcAxisTitle, kDecalAxisSlot);
  FitDialogPopupWidth(d, kDecalAxisSlot);
  InstallDialogPopup(d, 823, kDcLockTitle, kDecalLockSlot);
  FitDialogPopupWidth(d, kDecalLockSlot);
  InstallDialogPopup(d, 825, kDcTransparency, kDecalOpacitySlot);
  FitDialogPopupWidth(d, kDecalOpacitySlot);
  s.popups = true;
  DcEnableKindMenu(d, s.smooth);
  DcRefresh(d);
  DcComputeBoxes();
  FitPreviewToMapping(window, true);
  // The planes of the faces the preview shows (instances give their placed faces).
  gPreviewFacePlanes.clear();
  if (GatherFacePlanes(window, o, &gPreviewFacePlanes) != 0) {
    FinishDecalsDialog(d, cancel, 0, true);
    return;
  }
  // The surface grid of parametric decals; an object it cannot describe simply has none.
  if (s.smooth) BuildParametricGrid(1, o);
  ShowMappingDialog(d, window, DecalsDialogEventFilter, DecalsDialogItemHit);
}

win32::INT_PTR DecalsDialogProc(win32::HWND d, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  DecalDialogState& s = gDecalDlg;
  switch (message) {
    case win32::WM_INITDIALOG: {
      const std::int16_t window = gCurrentWindow;
      ObjectRecord* o = gTextureDialogObject;
      // Nothing has been saved yet, so the dialog is ended directly and not through
      // FinishDecalsDialog, which would put back values from a state not yet filled in.
      if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || !o) {
        EndMappingDialog(d, cancel, 0);
        return win32::TRUE;
      }
      WindowRecord& w = gWindowRecords[window];
      s = DecalDialogState{};
      s.dialog = d;
      s.window = window;
      s.object = o;
      s.objectIndex = gTextureMapObject;
      s.savedOptions = gTextureDialogOptions;
      s.savedProjection = w.projectionKind;
      s.modifiedAtOpening = w.modified ? *w.modified : 0;
      s.savedCurrentGroup = gCurrentGroup;
      try {
        // Copying the table can run out of memory. That is caught separately, while the set-up has
        // not yet changed anything that would have to be taken back.
        s.savedGroups = gFaceGroupTable;
      } catch (const std::bad_alloc&) {
        ReportMemoryError(kDecalsDialogId, 0);
        EndMappingDialog(d, cancel, 0);
        return win32::TRUE;
      }
      // Memory refused part-way through the set-up ends the dialog as Cancel does, which
      // takes back what the set-up did so far (the default mapping, its step, the copies).
      try {
        StartDecalsDialog(d, window, o);
      } catch (const std::bad_alloc&) {
        ReportMemoryError(kDecalsDialogId, 0);
        FinishDecalsDialog(d, cancel, 0, s.popups);
      }
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (the memory guard's end, a quit, the
      // modal loop ending under it): ended as Cancel ends it.
      if (s.open) FinishDecalsDialog(d, cancel, 0, true);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      // Commands arriving while the dialog is still being opened, such as an early change of
      // focus, would find the state not ready.
      if (gDialogOpening || !s.open) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      if (item == ok) {
        // Bad text in the focused field keeps the dialog open on OK. Cancel does not look at the
        // field, so it works with bad text too.
        if (ReadDecalField(d, s.object, gCurrentDecal, s.focus) < 0) return win32::TRUE;
        const bool stored = StoreEditedDecals();
        FinishDecalsDialog(d, stored ? ok : cancel, stored ? 1 : 0, true);
        return win32::TRUE;
      }
      if (item == cancel) {
        FinishDecalsDialog(d, cancel, 0, true);
        return win32::TRUE;
      }
      // Of an edit field's notifications only gaining the focus counts: DecalsDialogItemHit then
      // reads the field that was left, so typing is not checked letter by letter.
      if (DcIsField(item) && code != win32::EN_SETFOCUS) return win32::TRUE;
      // Remembered so that a change of decal is noticed even when the return code does not tell of
      // it.
      const std::int16_t before = gCurrentDecal;
      // Read as a signed byte, so 255 becomes -1 again and matches neither 3 nor 4.
      const auto r = static_cast<std::int8_t>(DecalsDialogItemHit(item, 1));
      if (r == 4) {
        if (!DcLoad(d)) {
          FinishDecalsDialog(d, cancel, 0, true);
          return win32::TRUE;
        }
        DcRefresh(d);
      } else if (r == 3 || gCurrentDecal != before || s.listChanged) {
        s.listChanged = false;
        DcInvalidateAll(d);
        DcRefresh(d);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}
