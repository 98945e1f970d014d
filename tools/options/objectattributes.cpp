/*
 * Edits one object's flags and smoothing on copies kept in gAttributes, and its texture mapping
 * and decals through nested dialogs. Open fixes the window, keeps the query styles, marks the
 * journal, records an undo step and fills the copies. Click changes the copies, and Finish either
 * writes them to the object or returns to the mark. Target finds the object from the stored window
 * index, so that index must be set before anything else is looked up. RunOptionDialog calls these
 * routines through kDialog.
 */
#include "tools/options/objectattributes.h"

#include "base/dialogrunner.h"
#include "materials/attributes.h"
#include "materials/mappingtools.h"
#include "materials/texturedialogstate.h"
#include "materials/tilefitting.h"
#include "model/journalmark.h"
#include "model/objects.h"
#include "model/undo.h"
#include "model/windows.h"
#include "render/modelgeometry.h"
#include "tools/options/attributedialogs.h"
#include "tools/options/optiondialogs.h"
#include "tools/options/querytool.h"
#include "ui/dialogkit.h"

namespace objectattributes {

constexpr std::int16_t kBase = 4;
constexpr std::int16_t kGhosted = 4, kCastsShadows = 5, kTransparent = 6, kTitle = 7, kTextureMaps = 23;
constexpr std::int16_t kSnapable = 24, kLocked = 25, kDecals = 28, kMeshSwitch = 29, kBox = 30;
constexpr std::int16_t kFields[] = {13, 16, 19, 0};

// State of the open dialog. flags and smoothing are working copies that reach the object in
// Finish, after OK; window starts at -1, for which Target answers null.
struct AttributesState {
  std::int16_t window = -1;
  JournalMark p0;
  std::int16_t flags = 0;
  SmoothingOptions smoothing = kDefaultObjectSmoothing;
};
AttributesState gAttributes;
QueryStyleCopy gAttributeStyles;

// Looks the object up from its indices at each call instead of keeping a pointer to it. A negative
// window or object index gives null.
ObjectRecord* Target() {
  if (gAttributes.window < 0 || gQueryObject < 0) return nullptr;
  return &gWindowRecords[gAttributes.window].project.objects[gQueryObject];
}

// The mapping dialogs edit the object named by their globals, in the current window:
// name ours for the time one runs and put the previous ones back.
std::int32_t RunMappingDialogForTarget(ObjectRecord* o, std::int16_t dialog) {
  // All three globals are saved before the first is changed. The window put in place is the one
  // noted at opening, whichever is current by now.
  const std::int32_t savedIndex = gTextureMapObject;
  ObjectRecord* const savedObject = gTextureDialogObject;
  const std::int16_t savedWindow = gCurrentWindow;
  gTextureMapObject = gQueryObject;
  gTextureDialogObject = o;
  gCurrentWindow = gAttributes.window;
  const std::int32_t answer = RunDialog(dialog);
  gCurrentWindow = savedWindow;
  gTextureDialogObject = savedObject;
  gTextureMapObject = savedIndex;
  return answer;
}

std::int32_t RunDecalsForTarget() {
  ObjectRecord* o = Target();
  return o ? RunMappingDialogForTarget(o, 8071) : 0;
}

// Texture Map Controls works on a copy of the object's mapping and on the mapping
// points, as the Texture Map tool's Edit sets them up.
std::int32_t RunTextureMapsForTarget() {
  ObjectRecord* o = Target();
  TextureMapping work{};
  // The tests run in this order so that the points are reserved last, and giving up needs no
  // freeing. lastPoint is an index: an object whose lastPoint is 7 reserves 8 points.
  if (!o || GetTextureMapping(o, o->ring, &work) != 0 || !ReserveMappingPoints(o->lastPoint + 1)) return 0;
  // Back to the mapping before however the dialog ends: `work` goes with this frame.
  struct CurrentMapping {
    // Read when the guard is constructed, so the guard has to stand before gCurrentMapping is
    // pointed at `work`, and after the reservation that its destructor frees.
    TextureMapping* saved = gCurrentMapping;
    ~CurrentMapping() {
      gCurrentMapping = saved;
      FreeMappingPoints();
    }
  } current;
  gCurrentMapping = &work;
  return RunMappingDialogForTarget(o, 8008);
}

void DrawAttributesBox(DialogPtr d, std::int16_t item) { DrawDialogGroupBox(d, item, kTitle); }

void ShowFlags(DialogPtr d) {
  // Shadows and snapping are stored as negatives, so those two boxes are checked while their bit
  // is clear. With no bit set they show on and the other three show off.
  const std::int16_t f = gAttributes.flags;
  ShowCheckBox(d, kGhosted, f & kObjectGhosted);
  ShowCheckBox(d, kCastsShadows, !(f & kObjectCastsNoShadows));
  ShowCheckBox(d, kTransparent, f & kObjectTransparent);
  ShowCheckBox(d, kSnapable, !(f & kObjectNotSnapable));
  ShowCheckBox(d, kLocked, f & kObjectLocked);
}

void Open(DialogPtr d, std::int32_t) {
  // Drops what an earlier opening left; the window must follow at once because Target reads it.
  gAttributes = AttributesState{};
  gAttributes.window = gCurrentWindow;
  ObjectRecord* o = Target();
  if (!o) {
    SetDialogResult(GetDialogLevel(d), 0);
    EndDialogOnItem(d, cancel);
    return;
  }
  if (!KeepQueryStyles(&gAttributeStyles, gAttributes.window)) {
    SetDialogResult(GetDialogLevel(d), 0);
    EndDialogOnItem(d, cancel);
    return;
  }
  if (GetObjectSmoothing(o, o->ring, &gAttributes.smoothing) != 0) gAttributes.smoothing = kDefaultObjectSmoothing;
  SetItemActive(d, kTextureMaps, GetTextureMapping(o, o->ring, nullptr) == 0);
  SetItemActive(d, kDecals, GetObjectDecals(o, o->ring, nullptr) == 0);
  gAttributes.flags = GetObjectAttributeShort(o, kTagObjectFlags);
  ShowFlags(d);
  // Marked before the undo step is recorded, so that the step lies after the mark Finish returns
  // to.
  gAttributes.p0 = MarkJournal(gAttributes.window);
  RecordUndoStep(gAttributes.window, kStepObjectChanged, gQueryObject);
  SetDialogUserItem(d, kBox, DrawAttributesBox);
  std::int16_t focus = 0;
  InitSmoothingControls(d, &gAttributes.smoothing, kBase, &focus, true);
  SetFocusedField(d, focus);
  // The switch means something only for a mesh that renders as one curved surface.
  SetItemActive(d, kMeshSwitch, IsUniformControlledMesh(Target()));
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  return ReadSmoothingField(d, &gAttributes.smoothing, field, kBase);
}

void Click(DialogPtr d, std::int16_t item) {
  switch (item) {
    // Exclusive-or flips the one bit in the copy; ShowFlags below then redraws the boxes from it.
    case kGhosted: gAttributes.flags ^= kObjectGhosted; break;
    case kCastsShadows: gAttributes.flags ^= kObjectCastsNoShadows; break;
    case kTransparent: gAttributes.flags ^= kObjectTransparent; break;
    case kSnapable: gAttributes.flags ^= kObjectNotSnapable; break;
    case kLocked: gAttributes.flags ^= kObjectLocked; break;
    case kTextureMaps: RunTextureMapsForTarget(); return;
    case kDecals:
      RunDecalsForTarget();
      // The decals dialog may have changed the object, so whether it has a mapping is asked again.
      if (ObjectRecord* o = Target()) SetItemActive(d, kTextureMaps, GetTextureMapping(o, o->ring, nullptr) == 0);
      return;
    default:
      // kBase is 4, but items 4 to 6 are flag boxes here, so smoothing handling is held to items
      // above 6.
      if (item > 6 && IsSmoothingItem(item, kBase)) HandleSmoothingItem(d, &gAttributes.smoothing, item, kBase, nullptr);
      return;
  }
  ShowFlags(d);
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  if (!accepted) {
    ReturnToJournalMark(gAttributes.p0, true);
    EndQueryStyles(&gAttributeStyles, true);
    SetDialogResult(GetDialogLevel(d), 0);
    return 0;
  }
  EndQueryStyles(&gAttributeStyles, false);
  ObjectRecord* o = Target();
  if (!o) return 0;
  // With neither flag set the object is given a null smoothing, and just when it has one stored.
  if (gAttributes.smoothing.flags & (kSmoothShadeFlag | kSmoothMeshesNotAlways))
    SetObjectSmoothing(o, &o->ring, &gAttributes.smoothing);
  else if (GetObjectSmoothing(o, o->ring, nullptr) == 0)
    SetObjectSmoothing(o, &o->ring, nullptr);
  const std::int16_t all = kObjectGhosted | kObjectTransparent | kObjectCastsNoShadows | kObjectLocked | kObjectNotSnapable;
  // Two calls cover the five flags: first 0 for those that are off, then 1 for those that are on.
  // With ghosted and locked on, the first call names transparent, no shadows and not snapable, the
  // second ghosted and locked.
  SetObjectFlags(o, 0, static_cast<std::int16_t>(all & ~gAttributes.flags));
  if (gAttributes.flags & all) SetObjectFlags(o, 1, static_cast<std::int16_t>(gAttributes.flags & all));
  // Query Object's step covers the change.
  ReturnToJournalMark(gAttributes.p0, false);
  SetDialogResult(GetDialogLevel(d), 1);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};

}  // namespace objectattributes

win32::INT_PTR ObjectAttributesDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(objectattributes::kDialog, d, m, w, l);
}
