/*
 * Runs the dialog that edits gTextureMapOptions in place, and holds the helpers that show, read
 * and lock the values of a mapping. Opening the dialog copies the options and tool flags and
 * points gCurrentMapping at the options; every ending goes through FinishMapOptions, which puts
 * that pointer back, and Cancel restores the copies first. Typed text reaches the mapping only
 * when the current field is committed, which happens on a focus change, on OK, or before that
 * field is disabled. Parametric mappings keep their own origin and sizes, swapped with those of
 * the other kinds when the kind changes.
 */
#include "tools/materials/mapoptions.h"

#include <cmath>
#include <cstring>

#include "base/dialogrunner.h"
#include "base/stringlists.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "materials/texturedialogstate.h"
#include "materials/textures.h"
#include "materials/tilefitting.h"
#include "model/matrix.h"
#include "model/namedlists.h"
#include "model/shaderlayer.h"
#include "model/windows.h"
#include "platform/win32/user.h"
#include "render/kernelstart.h"
#include "toolbox/dialogending.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/windows.h"
#include "tools/materials/itemlayout.h"
#include "tools/materials/shaderdialogs.h"
#include "tools/materials/texturemapdialog.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"

namespace {

constexpr double kMapOptionsPi = 3.14159265358979323846;
constexpr double kMapOptionsLowest = -1.7976931348623157e308;

// The items from kOptFirstPercent to kOptLastPercent are walked as one run of numbers, so they
// have to stay consecutive.
constexpr std::int16_t kOptSizeAcross = 17, kOptTilesAcross = 19, kOptFlip = 22, kOptTypeTitle = 23,
                       kOptObjectCentre = 24, kOptReset = 26, kOptCentreAcross = 27, kOptMirrorAcross = 30,
                       kOptCentreUp = 40, kOptMirrorUp = 41, kOptSizeUp = 42, kOptTilesUp = 43,
                       kOptPictureAcross = 46, kOptPictureUp = 47, kOptScaleWithObject = 50, kOptAdjust = 51,
                       kOptEdit = 52, kOptLockTitle = 55, kOptSolidSize = 57, kOptFirstPercent = 60,
                       kOptLastPercent = 63;
constexpr std::int16_t kOptTypeSlot = 1, kOptLockSlot = 4;

// What the dialog remembers while it runs. The opening copies serve Cancel; started covers the
// time in which gCurrentMapping is borrowed, while open is set later and lets commands and popups
// through.
struct MapOptionsState {
  bool open = false;
  DialogPtr dialog = nullptr;
  TextureMapping opening{};
  std::uint8_t openingFlags = 0;
  TextureMapping* savedCurrent = nullptr;
  bool started = false;  // the options and the current mapping are the dialog's until it ends
  std::int16_t currentField = kMapItemOriginX;
  // The current field's text as last shown or accepted. A commit that finds the same text does
  // nothing, so a value shown rounded is not read back and stored rounded.
  char currentText[256] = {};
  // The values of whichever side is not in use: parametric holds its origin and sizes while
  // another kind is chosen, other does the reverse.
  MappingValueSet parametric{}, other{};
  // The last kind that was not parametric. It tells whether the sizes kept in other are angles or
  // lengths.
  std::int16_t previousKind = kMappingFlat;
};
MapOptionsState gMapOptions;

// Has to be called again after code rewrites the current field's text; otherwise the next commit
// would take the new text for something the user typed.
void RememberMapOptionsField(DialogPtr d, std::int16_t item) {
  gMapOptions.currentField = item;
  GetDialogTextLimited(d, item, gMapOptions.currentText, sizeof gMapOptions.currentText);
}

void EnableMapOptionsItem(DialogPtr d, std::int16_t item, bool on) {
  if (on)
    EnableDialogField(d, item);
  else
    DisableDialogField(d, item);
}

void SetMapOptionsRadioPair(DialogPtr d, std::int16_t sizeItem, std::int16_t tilesItem, bool bySize) {
  SetDialogControl(d, sizeItem, bySize ? 1 : 0, -1);
  SetDialogControl(d, tilesItem, bySize ? 0 : 1, -1);
}

// Parametric values are shown in percent, so the size fields and their pictures give up 20 pixels
// each to the labels (90 to 70, 96 to 76). Repeated calls with the same argument are harmless,
// because parking and widths are absolute states rather than steps.
void ShowPercentLabels(DialogPtr d, bool show) {
  for (std::int16_t i = kOptFirstPercent; i <= kOptLastPercent; ++i)
    if (show)
      UnparkDialogItem(d, i);
    else
      ParkDialogItem(d, i);
  const std::int16_t width = show ? 70 : 90, picture = show ? 76 : 96;
  for (std::int16_t item : {kMapItemUSize, kMapItemVSize}) {
    Rect r{};
    GetDialogItemRect(d, item, &r);
    ResizeDialogItem(d, item, gMapOptions.currentField, width, static_cast<std::int16_t>(r.bottom - r.top));
  }
  for (std::int16_t item : {kOptPictureAcross, kOptPictureUp}) {
    Rect r{};
    GetDialogItemRect(d, item, &r);
    // The pictures are never the current field, and -1 keeps ResizeDialogItem from touching a text
    // selection.
    ResizeDialogItem(d, item, -1, picture, static_cast<std::int16_t>(r.bottom - r.top));
  }
}

// Entry 1 means no lock and lock kind k shows as entry k + 2, so kind 0 is entry 2.
// ChooseMapOptionsPopup reverses this with choice - 2.
std::int16_t LockPopupEntry(const TextureMapping& m) {
  return (m.flags & kMappingLockSize) ? static_cast<std::int16_t>(MappingLockKind(m) + 2) : 1;
}

// The surface style whose layer image fixes an image lock's aspect: w and h of its crop.
bool LockImageAspect(std::int16_t styleIndex, std::int16_t lockKind, double* w, double* h) {
  const WindowRecord* win = gWindowRecords && gCurrentWindow >= 0 && gCurrentWindow < gWindowSlotCount
                                ? &gWindowRecords[gCurrentWindow]
                                : nullptr;
  // A negative style index means that there is no style to look at. The calls from this dialog
  // pass -1, so image locks leave the sizes as they are here.
  if (styleIndex < 0 || !win || !win->surfaceStyles || styleIndex > win->surfaceStyles->lastIndex) return false;
  const auto* style = reinterpret_cast<const SurfaceStyle*>(NamedItemAt(win->surfaceStyles, styleIndex));
  if (!style || (style->flags & kStyleFreeSlot)) return false;
  const ShaderLayer* layer = lockKind == kLockImageMap          ? &style->colour
                             : lockKind == kLockTransparencyMap ? &style->transparency
                                                                : &style->displacement;
  // The crop is ordered top, left, bottom, right: {0, 0, 100, 200} gives a width of 200 and a
  // height of 100.
  ImageMapReference ref{};
  ReadImageMapReference(layer->parameters, &ref);
  *w = ref.crop[3] - ref.crop[1];
  *h = ref.crop[2] - ref.crop[0];
  return true;
}

}  // namespace

// InvalRect works on the current port, so the dialog is made current for the call and the earlier
// port restored. A slot without a box is ignored.
void InvalidateMappingPopup(DialogPtr d, std::int16_t slot) {
  Rect box{};
  if (!GetDialogPopupBox(d, slot, &box)) return;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(d);
  InvalRect(&box);
  SetPort(saved);
}

// Takes the value by copy, so that callers can pass an expression such as origin[0] * 100 although
// SetDialogNumber wants an address.
void ShowMappingNumber(DialogPtr d, std::int16_t item, double value, std::int16_t kind) {
  SetDialogNumber(d, item, &value, kind);
}

// A parametric origin is a share of the parameter range and has two coordinates: 0.5 shows as 50
// and the third field is blanked. Other kinds show three lengths.
void ShowMappingOrigin(DialogPtr d, const TextureMapping* m) {
  if (m->kind == kMappingParametric) {
    ShowMappingNumber(d, kMapItemOriginX, m->origin[0] * 100, kValueRealTrimmed);
    ShowMappingNumber(d, kMapItemOriginY, m->origin[1] * 100, kValueRealTrimmed);
    SetDialogText(d, kMapItemOriginZ, "");
  } else {
    for (std::int16_t i = 0; i < 3; ++i)
      ShowMappingNumber(d, static_cast<std::int16_t>(kMapItemOriginX + i), m->origin[i], kValueLengthAligned);
  }
}

void ShowMappingRotation(DialogPtr d, const TextureMapping* m) {
  for (std::int16_t i = 0; i < 3; ++i) {
    const auto item = static_cast<std::int16_t>(kMapItemRotationX + i);
    if (m->kind == kMappingParametric)
      SetDialogText(d, item, "");
    else
      ShowMappingNumber(d, item, m->rotation[i], kValueDirectedAngleAligned);
  }
}

// Replaces only the lock kind bits. Whether a lock is in force is the separate kMappingLockSize
// flag, which callers set or clear themselves.
void SetMappingLockKind(TextureMapping* mapping, std::int16_t kind) {
  mapping->flags = (mapping->flags & ~kMappingLockKindMask) |
                   ((static_cast<std::int32_t>(kind) << kMappingLockKindShift) & kMappingLockKindMask);
}

// Across, a cylinder and a sphere both measure an angle; up, only the sphere does, since a
// cylinder's height is a length. Showing, reading and changing the kind all rely on this one rule.
bool MappingSizeIsAngle(std::int16_t kind, bool vertical) {
  return vertical ? kind == kMappingSpherical : kind == kMappingCylindrical || kind == kMappingSpherical;
}

void ShowMappingSize(DialogPtr d, const TextureMapping* m, bool vertical) {
  const double v = vertical ? m->vSize : m->uSize;
  const std::int16_t item = vertical ? kMapItemVSize : kMapItemUSize;
  if (m->kind == kMappingParametric)
    ShowMappingNumber(d, item, v * 100, kValueRealTrimmed);
  else if (MappingSizeIsAngle(m->kind, vertical))
    ShowMappingNumber(d, item, v, kValueDirectedAngleAligned);
  else
    ShowMappingNumber(d, item, v, kValueLengthAligned);
}

// Bit 1 of which selects the across count and bit 2 the up count, so 3 does both. It works on
// gCurrentMapping, not on a mapping passed in. With an object the counts are fitted to the sizes
// first; with null the stored counts are shown unchanged.
std::int16_t ShowMappingTiles(DialogPtr d, ObjectRecord* object, std::int16_t which) {
  TextureMapping* m = gCurrentMapping;
  if (!(which & 3) || !m || !d) return 0;
  if (m->kind == kMappingCubic) {
    if (which & 1) SetDialogText(d, kMapItemUTiles, "");
    if (which & 2) SetDialogText(d, kMapItemVTiles, "");
    return 0;
  }
  if (object) {
    Matrix4 inverse;
    CurrentMappingMatrix(&inverse, true);
    // Parametric sizes are shares of the parameter range while fitted.
    FitTilesToSize(object, &inverse, which);
  }
  if (which & 1) ShowMappingNumber(d, kMapItemUTiles, m->uTiles, kValueRealTrimmed);
  if (which & 2) ShowMappingNumber(d, kMapItemVTiles, m->vTiles, kValueRealTrimmed);
  return 0;
}

// Brings the other size of gCurrentMapping into line with the lock. For which, 1 says the across
// size was just edited, 2 the up size, and 0 neither, in which case across leads. oldValue is the
// edited size before the edit and matters only for the proportions lock. Returns 1 when a size
// changed, and touches the dialog only when update is set.
std::int16_t ApplyMappingSizeLock(DialogPtr d, ObjectRecord* object, std::int16_t styleIndex, std::int16_t which,
                                  double oldValue, bool update) {
  TextureMapping* m = gCurrentMapping;
  if (!m || which < 0 || !(m->flags & kMappingLockSize)) return 0;
  const bool cylindrical = m->kind == kMappingCylindrical;
  double u = m->uSize, v = m->vSize;
  // A cylinder's across size goes through ScaleByPreviewSpan before it is compared with the
  // height, and back afterwards. The old across value needs the same conversion, or the ratio
  // below would mix two units.
  if (cylindrical) {
    u = ScaleByPreviewSpan(u, false, true);
    if (which == 1) oldValue = ScaleByPreviewSpan(oldValue, false, true);
  }
  const std::int16_t lock = MappingLockKind(*m);
  switch (lock) {
    case kLockSquareTile:
      if (which == 2)
        u = v;
      else
        v = u;
      break;
    case kLockCurrentProportions:
      // The untouched size is scaled by new over old: across going from 4 to 6 turns an up size of
      // 2 into 2 * 6 / 4 = 3. An old value near zero gives no usable ratio, so both sizes stay.
      // With which at 0 nothing is scaled.
      if (std::fabs(oldValue) > 1e-9) {
        if (which == 1 && std::fabs(v) > 1e-6) v = v * u / oldValue;
        if (which == 2 && std::fabs(u) > 1e-6) u = u * v / oldValue;
      }
      break;
    case kLockImageMap:
    case kLockTransparencyMap:
    case kLockBumpMap: {
      double w = 0, h = 0;
      if (!LockImageAspect(styleIndex, lock, &w, &h)) break;
      // With a crop 200 wide and 100 high, an across size of 4 gives 4 * 100 / 200 = 2 up. The
      // tests on w and h keep an empty crop from dividing by zero.
      if (which != 2 && w > 0) v = u * h / w;
      if (which == 2 && h > 0) u = v * w / h;
      break;
    }
    default:
      break;
  }
  if (cylindrical) u = ScaleByPreviewSpan(u, false, false);
  // Differences up to 1e-6 count as none, so the rounding left by converting a cylinder's size
  // there and back does not report a change.
  if (std::fabs(u - m->uSize) <= 1e-6 && std::fabs(v - m->vSize) <= 1e-6) return 0;
  const bool uChanged = std::fabs(u - m->uSize) > 1e-6, vChanged = std::fabs(v - m->vSize) > 1e-6;
  m->uSize = u;
  m->vSize = v;
  if (!update || !d) return 1;
  // Only the size that followed the edit gets its tile count refreshed here; the count beside the
  // edited size is left to the caller.
  if (which != 2 && vChanged) ShowMappingTiles(d, object, 2);
  if (which == 2 && uChanged) ShowMappingTiles(d, object, 1);
  ShowMappingSize(d, m, false);
  ShowMappingSize(d, m, true);
  return 1;
}

// Reads one field into the mapping. Returns -1 when the entry was not accepted, with the mapping
// unchanged, 0 when there was nothing to store, and 1 when a value was stored. Callers test for a
// negative result and keep the user in the field. Items that are not value fields give 0.
std::int16_t CommitMapOptionsField(DialogPtr d, TextureMapping* m, std::int16_t item) {
  if (!d || !m) return 0;
  char text[256] = {};
  GetDialogTextLimited(d, item, text, sizeof text);
  if (item == gMapOptions.currentField && std::strcmp(text, gMapOptions.currentText) == 0) return 0;
  const char* name = GetIndCString(8040, 7);
  const bool parametric = m->kind == kMappingParametric;
  auto remember = [&] {
    if (item == gMapOptions.currentField) RememberMapOptionsField(d, item);
  };
  if (item >= kMapItemOriginX && item <= kMapItemOriginZ) {
    double* target = &m->origin[item - kMapItemOriginX];
    // Parametric coordinates are edited in percent: a stored 0.25 is offered as 25, and a typed 30
    // is stored as 0.3. The field is rewritten before the division, while v is still in percent.
    double v = parametric ? *target * 100 : *target;
    const std::int16_t r = parametric ? GetDialogRealAbove(d, item, &v, name, kMapOptionsLowest)
                                      : GetDialogLengthInRange(d, item, &v, name, 0, 0, kValueLengthAligned, 0);
    if (r != kFieldStored) return -1;
    if (parametric) {
      ShowMappingNumber(d, item, v, kValueRealTrimmed);
      v /= 100;
    } else {
      ShowMappingNumber(d, item, v, kValueLengthAligned);
    }
    // Taken after the rewrite, so the formatted text becomes the text to compare with next time.
    remember();
    if (std::fabs(v - *target) <= 1e-6) return 0;
    *target = v;
    return 1;
  }
  if (item >= kMapItemRotationX && item <= kMapItemRotationZ) {
    double* target = &m->rotation[item - kMapItemRotationX];
    double v = *target;
    if (GetDialogAngleAbove(d, item, &v, name, kMapOptionsLowest, 0) != kFieldStored) return -1;
    ShowMappingNumber(d, item, v, kValueDirectedAngleAligned);
    remember();
    if (std::fabs(v - *target) <= 1e-6) return 0;
    *target = v;
    return 1;
  }
  if (item == kMapItemUSize || item == kMapItemVSize) {
    const bool vertical = item == kMapItemVSize;
    double* target = vertical ? &m->vSize : &m->uSize;
    double v = *target;
    std::int16_t r;
    if (parametric) {
      v *= 100;
      // The bound of 0 applies to the percent figure, which is why v is multiplied before the
      // read. Dividing it again straight away does no harm on a refusal, as v is only a local
      // copy.
      r = GetDialogRealAbove(d, item, &v, name, 0);
      v /= 100;
    } else if (MappingSizeIsAngle(m->kind, vertical)) {
      r = GetDialogAngleAbove(d, item, &v, name, 0, 0);
    } else {
      r = GetDialogLengthAbove(d, item, &v, name, 0);
    }
    if (r != kFieldStored) return -1;
    // Kept for the proportions lock, which needs the size from before the edit to work out its
    // ratio.
    const double old = *target;
    *target = v;
    ShowMappingSize(d, m, vertical);
    if (m->flags & kMappingLockSize) {
      // ApplyMappingSizeLock works on gCurrentMapping, so m takes its place for the call. The
      // partner size is then redrawn here, because the call is made with update off.
      TextureMapping* saved = gCurrentMapping;
      gCurrentMapping = m;
      ApplyMappingSizeLock(d, nullptr, -1, vertical ? 2 : 1, old, false);
      gCurrentMapping = saved;
      ShowMappingSize(d, m, !vertical);
    }
    remember();
    // Sizes report 1 even when the number typed equals the old one; unlike origin and rotation
    // there is no tolerance test.
    return 1;
  }
  if (item == kMapItemUTiles || item == kMapItemVTiles) {
    double* target = item == kMapItemUTiles ? &m->uTiles : &m->vTiles;
    double v = *target;
    if (GetDialogRealAbove(d, item, &v, name, 0) != kFieldStored) return -1;
    *target = v;
    ShowMappingNumber(d, item, v, kValueRealTrimmed);
    remember();
    return 1;
  }
  if (item == kOptSolidSize) {
    double v = m->solidSize;
    if (GetDialogLengthInRange(d, item, &v, name, 0, 0, kValueLengthAligned, 0) != kFieldStored) return -1;
    ShowMappingNumber(d, item, v, kValueLengthAligned);
    remember();
    if (std::fabs(v - m->solidSize) <= 1e-6) return 0;
    m->solidSize = v;
    return 1;
  }
  return 0;
}

namespace {

// Commits the current field before it must give up the focus; false when refused.
bool LeaveMapOptionsField(DialogPtr d, TextureMapping* m, std::int16_t next) {
  MapOptionsState& s = gMapOptions;
  // On refusal the whole text is selected, ready to be typed over, and the current field stays
  // what it was.
  if (CommitMapOptionsField(d, m, s.currentField) < 0) {
    SelIText(d, s.currentField, 0, 32767);
    return false;
  }
  // The next field becomes current before the selection is set, so if that moves the focus, the
  // EN_SETFOCUS handler finds the item already current and does not commit a second time.
  RememberMapOptionsField(d, next);
  SelIText(d, next, 0, 32767);
  return true;
}

}  // namespace

// Sets which fields can be used for the mapping's kind and flags. The kind has to be set in m
// beforehand. A field about to be disabled is committed first, and if it refuses the result is -1;
// the caller then has to put the old kind back and call again, since some items may already have
// been switched.
std::int16_t EnableMapOptionsFields(DialogPtr d, TextureMapping* m) {
  MapOptionsState& s = gMapOptions;
  const std::int16_t f = s.currentField;
  if (m->kind == kMappingParametric) {
    if ((f == kMapItemOriginZ || (f >= kMapItemRotationX && f <= kMapItemRotationZ)) &&
        !LeaveMapOptionsField(d, m, kMapItemUSize))
      return -1;
    for (std::int16_t i : {kOptReset, kMapItemOriginZ, kMapItemRotationX, kMapItemRotationY, kMapItemRotationZ})
      EnableMapOptionsItem(d, i, false);
  } else {
    for (std::int16_t i : {kOptReset, kMapItemRotationX, kMapItemRotationY, kMapItemRotationZ})
      EnableMapOptionsItem(d, i, true);
  }
  if (m->kind == kMappingCubic && (s.currentField == kMapItemUTiles || s.currentField == kMapItemVTiles) &&
      !LeaveMapOptionsField(d, m, kMapItemUSize))
    return -1;
  // Nothing is enabled while the origin is tied to the object's centre; the fields were disabled
  // when that flag was set. A parametric origin has no third coordinate, so that field stays off.
  if (!(m->flags & kMappingOriginAtCentre)) {
    EnableMapOptionsItem(d, kMapItemOriginX, true);
    EnableMapOptionsItem(d, kMapItemOriginY, true);
    EnableMapOptionsItem(d, kMapItemOriginZ, m->kind != kMappingParametric);
  }
  if (m->flags & kMappingAcrossBySize) EnableMapOptionsItem(d, kMapItemUSize, true);
  if (m->flags & kMappingUpBySize) EnableMapOptionsItem(d, kMapItemVSize, true);
  if (m->kind == kMappingCubic) {
    // Cubic mappings have no tile counts to edit, so both directions are forced to go by size. The
    // flags remain set after the user moves on to another kind.
    m->flags |= kMappingAcrossBySize | kMappingUpBySize;
    EnableMapOptionsItem(d, kMapItemUTiles, false);
    EnableMapOptionsItem(d, kMapItemVTiles, false);
    EnableMapOptionsItem(d, kMapItemUSize, true);
    EnableMapOptionsItem(d, kMapItemVSize, true);
    // Highlight 255 is the Toolbox's inactive state and 0 its normal one, so the tile buttons are
    // dimmed for cubic and revived in the other branch.
    SetDialogControl(d, kOptTilesAcross, 0, 255);
    SetDialogControl(d, kOptTilesUp, 0, 255);
    SetDialogControl(d, kOptSizeAcross, 1, -1);
    SetDialogControl(d, kOptSizeUp, 1, -1);
  } else {
    EnableMapOptionsItem(d, kMapItemUTiles, !(m->flags & kMappingAcrossBySize));
    EnableMapOptionsItem(d, kMapItemVTiles, !(m->flags & kMappingUpBySize));
    SetDialogControl(d, kOptTilesAcross, -1, 0);
    SetDialogControl(d, kOptTilesUp, -1, 0);
  }
  return 0;
}

namespace {

void ShowMapOptionsSizesAndTiles(DialogPtr d, TextureMapping* m) {
  ShowMappingSize(d, m, false);
  ShowMappingSize(d, m, true);
  if (m->kind == kMappingCubic) {
    SetDialogText(d, kMapItemUTiles, "");
    SetDialogText(d, kMapItemVTiles, "");
  } else {
    ShowMappingNumber(d, kMapItemUTiles, m->uTiles, kValueRealTrimmed);
    ShowMappingNumber(d, kMapItemVTiles, m->vTiles, kValueRealTrimmed);
  }
}

// Switches the mapping to another kind, or leaves everything as it was when the current field
// refuses to be committed. Going to or from parametric swaps origin and sizes with the kept set;
// between the other kinds a size is replaced only where it changes between angle and length.
void ChooseMapOptionsKind(DialogPtr d, std::int16_t kind) {
  MapOptionsState& s = gMapOptions;
  TextureMapping* m = &gTextureMapOptions;
  const std::int16_t oldKind = m->kind;
  if (kind == oldKind || kind < kMappingFlat || kind > kMappingParametric) return;
  if (kind == kMappingParametric) {
    const double u = m->uSize, v = m->vSize;
    m->kind = kind;
    s.other.uSize = u;
    s.other.vSize = v;
    if (EnableMapOptionsFields(d, m) < 0) {
      // The popup still has to show the old entry, so the kind goes back, the fields are set for
      // it again and the popup is redrawn.
      m->kind = oldKind;
      EnableMapOptionsFields(d, m);
      InvalidateMappingPopup(d, kOptTypeSlot);
      return;
    }
    // Copied only after EnableMapOptionsFields, which may have committed an origin field; copying
    // sooner would keep the coordinate from before that commit.
    std::memcpy(s.other.origin, m->origin, sizeof m->origin);
    std::memcpy(m->origin, s.parametric.origin, sizeof m->origin);
    m->uSize = s.parametric.uSize;
    m->vSize = s.parametric.vSize;
    ShowMapOptionsSizesAndTiles(d, m);
    ShowMappingOrigin(d, m);
    ShowMappingRotation(d, m);
    ShowPercentLabels(d, true);
    // The size fields now show other numbers, and without this the next commit would compare with
    // the text of the former kind.
    if (s.currentField == kMapItemUSize || s.currentField == kMapItemVSize) RememberMapOptionsField(d, s.currentField);
    InvalidateMappingPopup(d, kOptTypeSlot);
    return;
  }
  m->kind = kind;
  if (EnableMapOptionsFields(d, m) < 0) {
    m->kind = oldKind;
    EnableMapOptionsFields(d, m);
    InvalidateMappingPopup(d, kOptTypeSlot);
    return;
  }
  // The mirror of the branch above: the parametric values are put away before the kept ones
  // overwrite them.
  if (oldKind == kMappingParametric) {
    s.parametric.uSize = m->uSize;
    s.parametric.vSize = m->vSize;
    std::memcpy(s.parametric.origin, m->origin, sizeof m->origin);
    m->uSize = s.other.uSize;
    m->vSize = s.other.vSize;
    std::memcpy(m->origin, s.other.origin, sizeof m->origin);
    ShowPercentLabels(d, false);
    ShowMappingOrigin(d, m);
    ShowMappingRotation(d, m);
  } else {
    s.previousKind = oldKind;
  }
  // Sizes restored from the kept set belong to the kind in use before parametric, so that kind is
  // the one to compare. From spherical through parametric to flat, the restored across size is an
  // angle and has to be replaced by the default length.
  const std::int16_t from = oldKind == kMappingParametric ? s.previousKind : oldKind;
  const double length = DefaultMappingSize();
  // From flat to cylindrical the across size becomes pi / 6, or 30 degrees, while the up size is a
  // length in both and keeps its value.
  if (MappingSizeIsAngle(from, false) != MappingSizeIsAngle(kind, false))
    m->uSize = MappingSizeIsAngle(kind, false) ? kMapOptionsPi / 6 : length;
  if (MappingSizeIsAngle(from, true) != MappingSizeIsAngle(kind, true))
    m->vSize = MappingSizeIsAngle(kind, true) ? kMapOptionsPi / 6 : length;
  s.previousKind = kind;
  // A cylinder has an angle across and a length up, so the lock is not applied to the pair at this
  // point.
  if (kind != kMappingCylindrical) {
    TextureMapping* saved = gCurrentMapping;
    gCurrentMapping = m;
    ApplyMappingSizeLock(d, nullptr, -1, 0, 0, false);
    gCurrentMapping = saved;
  }
  ShowMapOptionsSizesAndTiles(d, m);
  // The range test counts on the size and tile items being numbered from kMapItemUSize to
  // kMapItemVTiles.
  if (s.currentField >= kMapItemUSize && s.currentField <= kMapItemVTiles) RememberMapOptionsField(d, s.currentField);
  InvalidateMappingPopup(d, kOptTypeSlot);
}

// The shared ending, with result 1 for OK and 2 for Cancel. started is cleared before the dialog
// ends, so the WM_DESTROY that follows does not cancel on top of it.
void FinishMapOptions(DialogPtr d, std::int16_t item, std::int32_t result) {
  MapOptionsState& s = gMapOptions;
  RemoveDialogPopups(d);
  gCurrentMapping = s.savedCurrent;
  s.open = false;
  s.started = false;
  SetDialogResult(FindDialogLevel(d), result);
  EndDialogOnItem(d, item);
}

// Cancel: the options and the tool's flags as the dialog found them.
void CancelMapOptions(DialogPtr d) {
  MapOptionsState& s = gMapOptions;
  gTextureMapOptions = s.opening;
  gTextureMapToolFlags = s.openingFlags;
  FinishMapOptions(d, cancel, 2);
}

void DrawMapOptionsDialog(DialogPtr d) {
  DrawDialogTitleRule(d);
  if (!gMapOptions.open) return;
  // Mapping kinds count from 0 and popup entries from 1.
  DrawDialogPopup(d, kOptTypeSlot, static_cast<std::int16_t>(gTextureMapOptions.kind + 1), 0);
  DrawDialogPopup(d, kOptLockSlot, LockPopupEntry(gTextureMapOptions), 0);
}

// Size/Tiles buttons of one direction.
void ChooseSizeOrTiles(DialogPtr d, TextureMapping* m, bool vertical, bool bySize) {
  MapOptionsState& s = gMapOptions;
  const std::int16_t sizeItem = vertical ? kMapItemVSize : kMapItemUSize;
  const std::int16_t tilesItem = vertical ? kMapItemVTiles : kMapItemUTiles;
  const std::int32_t bit = vertical ? kMappingUpBySize : kMappingAcrossBySize;
  const std::int16_t leaving = bySize ? tilesItem : sizeItem, taking = bySize ? sizeItem : tilesItem;
  // The field about to be disabled is committed first. If it refuses, flag, buttons and fields all
  // stay as they were.
  if (s.currentField == leaving && !LeaveMapOptionsField(d, m, taking)) return;
  if (bySize)
    m->flags |= bit;
  else
    m->flags &= ~bit;
  SetMapOptionsRadioPair(d, vertical ? kOptSizeUp : kOptSizeAcross, vertical ? kOptTilesUp : kOptTilesAcross, bySize);
  EnableMapOptionsItem(d, sizeItem, bySize);
  EnableMapOptionsItem(d, tilesItem, !bySize);
}

}  // namespace

// Carries out a popup choice, entries counting from 1. Choices made before the dialog is open are
// ignored.
void ChooseMapOptionsPopup(DialogPtr d, std::int16_t slot, std::int16_t choice) {
  MapOptionsState& s = gMapOptions;
  if (!s.open || choice < 1) return;
  TextureMapping* m = &gTextureMapOptions;
  if (slot == kOptTypeSlot) {
    ChooseMapOptionsKind(d, static_cast<std::int16_t>(choice - 1));
  } else if (slot == kOptLockSlot) {
    // The lock popup takes only entries 1 to 3 here: no lock, or lock kinds 0 and 1.
    if (choice == LockPopupEntry(*m) || choice > 3) return;
    if (choice == 1) {
      m->flags &= ~kMappingLockSize;
    } else {
      m->flags |= kMappingLockSize;
      SetMappingLockKind(m, static_cast<std::int16_t>(choice - 2));
    }
    // With 0 for which, a square lock copies the across size to the up size at once. After the
    // lock has been removed the call returns without doing anything.
    TextureMapping* saved = gCurrentMapping;
    gCurrentMapping = m;
    ApplyMappingSizeLock(d, nullptr, -1, 0, 0, false);
    gCurrentMapping = saved;
    ShowMappingSize(d, m, false);
    ShowMappingSize(d, m, true);
    if (s.currentField == kMapItemUSize || s.currentField == kMapItemVSize) RememberMapOptionsField(d, s.currentField);
    InvalidateMappingPopup(d, kOptLockSlot);
  }
}

// Returns 1 for a mouse press on one of the two popups and 0 for events left to the dialog;
// updates and keys are passed on to the shared handlers.
std::int16_t TextureMapOptionsFilter(DialogPtr d, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == updateEvt) return MaterialDialogUpdate(d, event, item, DrawMapOptionsDialog);
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(d, event, item);
  if (event->what != mouseDown || !gMapOptions.open) return 0;
  const Point p = DialogEventPoint(d, event);
  for (std::int16_t slot : {kOptTypeSlot, kOptLockSlot}) {
    if (!DialogPopupHit(d, slot, p)) continue;
    const std::int16_t current =
        slot == kOptTypeSlot ? static_cast<std::int16_t>(gTextureMapOptions.kind + 1) : LockPopupEntry(gTextureMapOptions);
    std::int16_t chosen = 0;
    if (TrackDialogPopup(d, slot, current, p, 0, 1, &chosen) && chosen > 0 && chosen != current)
      ChooseMapOptionsPopup(d, slot, chosen);
    // The press has been dealt with, and -1 reports that no item was hit, even when the user
    // picked nothing new.
    if (item) *item = -1;
    return 1;
  }
  return 0;
}

win32::INT_PTR TextureMapOptionsProc(win32::HWND d, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  MapOptionsState& s = gMapOptions;
  TextureMapping* m = &gTextureMapOptions;
  switch (message) {
    case win32::WM_INITDIALOG: {
      // Without a current window the dialog ends as cancelled before anything is borrowed, so
      // there is nothing to restore.
      if (!gWindowRecords || gCurrentWindow < 0 || gCurrentWindow >= gWindowSlotCount) {
        SetDialogResult(FindDialogLevel(d), 2);
        EndDialogOnItem(d, cancel);
        return win32::TRUE;
      }
      s = MapOptionsState{};
      s.dialog = d;
      // Copied before the parametric sizes are converted below, so Cancel can put it back as it
      // is, without converting again.
      s.opening = *m;
      s.openingFlags = gTextureMapToolFlags;
      s.savedCurrent = gCurrentMapping;
      gCurrentMapping = m;
      s.started = true;
      // No preview here: cylindrical conversions of the lock leave values as they are.
      std::memset(gMappingFrameBox, 0, sizeof gMappingFrameBox);
      const bool parametric = m->kind == kMappingParametric;
      // Parametric sizes are stored as reciprocals and edited as shares: a stored 4 becomes 0.25
      // and shows as 25 percent. OK converts them back, so the two conversions have to stay
      // paired.
      if (parametric) {
        m->uSize = MappingReciprocal(m->uSize);
        m->vSize = MappingReciprocal(m->vSize);
      }
      InstallDialogPopup(d, 815, kOptTypeTitle, kOptTypeSlot);
      FitDialogPopupWidth(d, kOptTypeSlot);
      SetDialogControl(d, kOptFlip, (m->flags & kMappingFlip) ? 1 : 0, -1);
      SetDialogControl(d, kOptCentreAcross, (m->flags & kMappingCentreAcross) ? 1 : 0, -1);
      SetDialogControl(d, kOptCentreUp, (m->flags & kMappingCentreUp) ? 1 : 0, -1);
      SetDialogControl(d, kOptMirrorAcross, (m->flags & kMappingMirrorAcross) ? 1 : 0, -1);
      SetDialogControl(d, kOptMirrorUp, (m->flags & kMappingMirrorUp) ? 1 : 0, -1);
      SetDialogControl(d, kOptScaleWithObject, (m->flags & kMappingScaleWithObject) ? 1 : 0, -1);
      SetMapOptionsRadioPair(d, kOptSizeAcross, kOptTilesAcross, (m->flags & kMappingAcrossBySize) != 0);
      SetMapOptionsRadioPair(d, kOptSizeUp, kOptTilesUp, (m->flags & kMappingUpBySize) != 0);
      SetDialogControl(d, kOptObjectCentre, (m->flags & kMappingOriginAtCentre) ? 1 : 0, -1);
      SetDialogControl(d, kOptAdjust, (gTextureMapToolFlags & kTextureToolAdjust) ? 1 : 0, -1);
      SetDialogControl(d, kOptEdit, (gTextureMapToolFlags & kTextureToolEdit) ? 1 : 0, -1);
      ShowMappingOrigin(d, m);
      ShowMappingRotation(d, m);
      ShowMappingNumber(d, kOptSolidSize, m->solidSize, kValueLengthAligned);
      ShowMapOptionsSizesAndTiles(d, m);
      // The side not in use gets starting values for the first change of kind: for parametric the
      // middle of the range (50 percent) and full size (100 percent), for the others a zero origin
      // and the default size.
      if (parametric) {
        s.parametric = MappingValueSet{{m->origin[0], m->origin[1], m->origin[2]}, m->uSize, m->vSize};
        s.other = MappingValueSet{{0, 0, 0}, DefaultMappingSize(), DefaultMappingSize()};
        s.previousKind = kMappingFlat;
        ShowPercentLabels(d, true);
      } else {
        s.parametric = MappingValueSet{{0.5, 0.5, 0}, 1.0, 1.0};
        s.other = MappingValueSet{{m->origin[0], m->origin[1], m->origin[2]}, m->uSize, m->vSize};
        s.previousKind = m->kind;
        ShowPercentLabels(d, false);
      }
      // All value fields start enabled and are then switched off by flag, since
      // EnableMapOptionsFields does not disable the origin or size fields itself.
      for (std::int16_t i : {kMapItemOriginX, kMapItemOriginY, kMapItemOriginZ, kMapItemRotationX, kMapItemRotationY,
                             kMapItemRotationZ, kMapItemUSize, kMapItemVSize, kMapItemUTiles, kMapItemVTiles})
        EnableMapOptionsItem(d, i, true);
      std::int16_t first = kMapItemOriginX;
      if (m->flags & kMappingOriginAtCentre) {
        for (std::int16_t i = kMapItemOriginX; i <= kMapItemOriginZ; ++i) EnableMapOptionsItem(d, i, false);
        first = parametric ? kMapItemUTiles : kMapItemRotationX;
      }
      // In each direction just one of size and tiles can be edited, and the other is switched off.
      EnableMapOptionsItem(d, (m->flags & kMappingAcrossBySize) ? kMapItemUTiles : kMapItemUSize, false);
      EnableMapOptionsItem(d, (m->flags & kMappingUpBySize) ? kMapItemVTiles : kMapItemVSize, false);
      RememberMapOptionsField(d, first);
      SelIText(d, first, 0, 32767);
      // Set only when fields and current text are ready. Until then WM_COMMAND is ignored, so
      // focus notices sent during the setup cannot commit a half-filled field.
      s.open = true;
      EnableMapOptionsFields(d, m);
      InstallDialogPopup(d, 824, kOptLockTitle, kOptLockSlot);
      FitDialogPopupWidth(d, kOptLockSlot);
      PositionDialog(d);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end), or one
      // whose opening stopped part-way: as Cancel.
      if (s.started && !DialogEndingOnOk(d)) CancelMapOptions(d);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gDialogOpening || !s.open) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      switch (item) {
        case ok:
          // The focus has not left the current field when OK is pressed, so its text is committed
          // here; a refused entry keeps the dialog open.
          if (CommitMapOptionsField(d, m, s.currentField) < 0) {
            SelIText(d, s.currentField, 0, 32767);
            return win32::TRUE;
          }
          // Comes after the commit, which works in shares; converting first would store the typed
          // size unconverted.
          if (m->kind == kMappingParametric) {
            m->uSize = MappingReciprocal(m->uSize);
            m->vSize = MappingReciprocal(m->vSize);
          }
          FinishMapOptions(d, ok, 1);
          return win32::TRUE;
        case cancel:
          CancelMapOptions(d);
          return win32::TRUE;
        case kMapItemOriginX:
        case kMapItemOriginY:
        case kMapItemOriginZ:
        case kMapItemRotationX:
        case kMapItemRotationY:
        case kMapItemRotationZ:
        case kMapItemUSize:
        case kMapItemUTiles:
        case kMapItemVSize:
        case kMapItemVTiles:
        case kOptSolidSize: {
          // The notice comes from the field gaining the focus, and the one to commit is the field
          // remembered as current. When the focus returns to that same field there is nothing to
          // do.
          if (code != win32::EN_SETFOCUS || item == s.currentField) return win32::TRUE;
          if (CommitMapOptionsField(d, m, s.currentField) < 0) {
            SelIText(d, s.currentField, 0, 32767);
            return win32::TRUE;
          }
          RememberMapOptionsField(d, item);
          return win32::TRUE;
        }
        case kOptSizeAcross:
        case kOptTilesAcross:
          ChooseSizeOrTiles(d, m, false, item == kOptSizeAcross);
          return win32::TRUE;
        case kOptSizeUp:
        case kOptTilesUp:
          if (m->kind != kMappingCubic) ChooseSizeOrTiles(d, m, true, item == kOptSizeUp);
          return win32::TRUE;
        case kOptObjectCentre: {
          const bool on = !(m->flags & kMappingOriginAtCentre);
          if (!on) {
            EnableMapOptionsItem(d, kMapItemOriginX, true);
            EnableMapOptionsItem(d, kMapItemOriginY, true);
            EnableMapOptionsItem(d, kMapItemOriginZ, m->kind != kMappingParametric);
          } else {
            // The origin fields are about to be disabled, so a current one has to be committed and
            // left first. On refusal the flag and the check box keep their state.
            if (s.currentField >= kMapItemOriginX && s.currentField <= kMapItemOriginZ &&
                !LeaveMapOptionsField(d, m, m->kind == kMappingParametric ? kMapItemUSize : kMapItemRotationX))
              return win32::TRUE;
            for (std::int16_t i = kMapItemOriginX; i <= kMapItemOriginZ; ++i) EnableMapOptionsItem(d, i, false);
          }
          m->flags ^= kMappingOriginAtCentre;
          SetDialogControl(d, kOptObjectCentre, on ? 1 : 0, -1);
          return win32::TRUE;
        }
        case kOptFlip:
        case kOptCentreAcross:
        case kOptMirrorAcross:
        case kOptCentreUp:
        case kOptMirrorUp:
        case kOptScaleWithObject: {
          const std::int32_t bit = item == kOptFlip           ? kMappingFlip
                                   : item == kOptCentreAcross ? kMappingCentreAcross
                                   : item == kOptMirrorAcross ? kMappingMirrorAcross
                                   : item == kOptCentreUp     ? kMappingCentreUp
                                   : item == kOptMirrorUp     ? kMappingMirrorUp
                                                              : kMappingScaleWithObject;
          // The flag is toggled first and the check box set from it, so the two cannot drift
          // apart.
          m->flags ^= bit;
          SetDialogControl(d, item, (m->flags & bit) ? 1 : 0, -1);
          return win32::TRUE;
        }
        case kOptReset:
          m->rotation[0] = m->rotation[1] = m->rotation[2] = 0;
          ShowMappingRotation(d, m);
          // If a rotation field is current, its new zero becomes the text to compare with;
          // otherwise leaving it would look like an edit.
          if (s.currentField >= kMapItemRotationX && s.currentField <= kMapItemRotationZ)
            RememberMapOptionsField(d, s.currentField);
          return win32::TRUE;
        case kOptAdjust:
        case kOptEdit: {
          const std::uint8_t bit = item == kOptAdjust ? kTextureToolAdjust : kTextureToolEdit;
          // These two switches live in the tool's flags and not in the mapping, which is why
          // Cancel needs openingFlags as well as the mapping's copy.
          gTextureMapToolFlags ^= bit;
          SetDialogControl(d, item, (gTextureMapToolFlags & bit) ? 1 : 0, -1);
          return win32::TRUE;
        }
        default:
          return win32::TRUE;
      }
    }
    default:
      return win32::FALSE;
  }
}
