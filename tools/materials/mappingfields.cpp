/*
 * Moves numbers between a texture mapping and its dialog fields, with the mapping kind deciding
 * whether a field is a length, an angle, a percentage or empty. A read leaves the mapping
 * untouched and hands back the target, the value in stored units and the format for showing it
 * again, so the caller does the storing. After a change of kind the sizes are converted first and
 * shown afterwards. The remaining helpers refresh the boxes behind previews and conversions, and
 * settle the undo journal when the dialog ends.
 */
#include "tools/materials/mappingfields.h"

#include <algorithm>

#include "base/windowservices.h"
#include "materials/mapping.h"
#include "materials/texturedialogstate.h"
#include "materials/tilefitting.h"
#include "model/undo.h"
#include "model/undonames.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "toolbox/menus.h"
#include "tools/materials/itemlayout.h"
#include "tools/materials/mapoptions.h"
#include "tools/materials/texturemapdialog.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"

namespace {

// The lowest finite double, passed where a field needs a lower limit but negative values of any
// size are allowed.
constexpr double kMappingFieldLowest = -1.7976931348623157e308;

}  // namespace

void ShowMappingPercentItems(DialogPtr d, std::initializer_list<std::int16_t> percents, std::int16_t focus,
                             bool parametric) {
  for (std::int16_t i : percents)
    if (parametric)
      UnparkDialogItem(d, i);
    else
      ParkDialogItem(d, i);
  for (std::int16_t item : {kMapItemUSize, kMapItemVSize}) {
    Rect r{};
    GetDialogItemRect(d, item, &r);
    // Parametric size fields shrink from 90 to 70 wide, while their height is kept.
    ResizeDialogItem(d, item, focus, parametric ? 70 : 90, static_cast<std::int16_t>(r.bottom - r.top));
  }
}

// The answer alone is not enough to store a value: an empty field also gives kFieldStored, so the
// target has to be tested for null. A field number outside the origin, rotation and size items is
// read as the solid size.
std::int16_t ReadMappingValueField(DialogPtr d, TextureMapping* m, std::int16_t field, const char* name,
                                   MappingFieldRead* read) {
  *read = MappingFieldRead{};
  const bool parametric = m->kind == kMappingParametric;
  double& v = read->value;
  read->shownKind = kValueLengthAligned;
  if (field >= kMapItemOriginX && field <= kMapItemOriginZ) {
    if (parametric && field == kMapItemOriginZ) return kFieldStored;
    read->target = &m->origin[field - kMapItemOriginX];
    if (!parametric) {
      v = *read->target;
      return GetDialogLengthInRange(d, field, &v, name, 0, 0, kValueLengthAligned, 0);
    }
    // Parametric origins are stored as fractions and typed as percentages: 0.25 is offered as 25,
    // and a typed 50 comes back as 0.5. The factor of 100 lets the caller show the stored value
    // again.
    v = *read->target * 100;
    const std::int16_t r = GetDialogRealAbove(d, field, &v, name, kMappingFieldLowest);
    v *= 0.01;
    read->shownKind = kValueRealTrimmed;
    read->shownFactor = 100;
    return r;
  }
  if (field >= kMapItemRotationX && field <= kMapItemRotationZ) {
    if (parametric) return kFieldStored;
    read->target = &m->rotation[field - kMapItemRotationX];
    v = *read->target;
    read->shownKind = kValueDirectedAngleAligned;
    return GetDialogAngleAbove(d, field, &v, name, kMappingFieldLowest, 0);
  }
  if (field == kMapItemUSize || field == kMapItemVSize) {
    const bool vertical = field == kMapItemVSize;
    read->target = vertical ? &m->vSize : &m->uSize;
    v = *read->target;
    if (parametric) {
      v *= 100;
      // Sizes have 0 as their lower limit, unlike origins and rotations, which may be negative.
      const std::int16_t r = GetDialogRealAbove(d, field, &v, name, 0);
      v *= 0.01;
      read->shownKind = kValueRealTrimmed;
      read->shownFactor = 100;
      return r;
    }
    if (MappingSizeIsAngle(m->kind, vertical)) {
      read->shownKind = kValueDirectedAngleAligned;
      return GetDialogAngleAbove(d, field, &v, name, 0, 0);
    }
    return GetDialogLengthAbove(d, field, &v, name, 0);
  }
  read->target = &m->solidSize;
  v = *read->target;
  return GetDialogLengthInRange(d, field, &v, name, 0, 0, kValueLengthAligned, 0);
}

// The mapping must already have its new kind, with the old one passed in. Each size is judged
// separately, and one that stays a length or stays an angle is left as it is, so u may change
// while v does not.
void ConvertMappingSizeUnits(TextureMapping* m, std::int16_t from) {
  const std::int16_t kind = m->kind;
  for (const bool vertical : {false, true}) {
    double& size = vertical ? m->vSize : m->uSize;
    const bool was = MappingSizeIsAngle(from, vertical), is = MappingSizeIsAngle(kind, vertical);
    if (!was && is)
      size = ScaleByPreviewSpan(size, vertical, false);
    else if (was && !is)
      size = ScaleByPreviewSpan(size, vertical, true);
  }
}

Rect SquareItemRect(const Rect& item) {
  const auto side = static_cast<std::int16_t>(std::min(item.right - item.left, item.bottom - item.top));
  return Rect{item.left, item.top, static_cast<std::int16_t>(item.left + side),
              static_cast<std::int16_t>(item.top + side)};
}

void ComputeMappingBoxes(std::int16_t window, const ObjectRecord* object, const TextureMapping* mapping) {
  if (!object || !mapping) return;
  Matrix4 inverse;
  // The matrix is fetched without reference to the mapping argument, so that argument has to be
  // the mapping CurrentMappingMatrix works on.
  CurrentMappingMatrix(&inverse, true);
  ComputeMappingBounds(window, object, mapping, &inverse, gMappingFrameBox);
  ObjectBoundingBox(window, object, gMappingWorldBox);
}

void ShowMappingSizes(DialogPtr dialog, const TextureMapping* mapping) {
  ShowMappingSize(dialog, mapping, false);
  ShowMappingSize(dialog, mapping, true);
}

void EnableParametricKind(DialogPtr dialog, std::int16_t slot, bool allowed) {
  MenuHandle menu = nullptr;
  if (!dialog || GetDialogPopup(dialog, slot, &menu, nullptr, nullptr, nullptr) != 0 || !menu) return;
  if (allowed)
    EnableItem(menu, kMappingParametric + 1);
  else
    DisableItem(menu, kMappingParametric + 1);
}

void EndMappingDialogStep(const JournalMark& mark, bool ok, std::int16_t modifiedAtOpening) {
  // A negative window marks a step that was never begun, so there is nothing to undo or drop.
  if (mark.window < 0) return;
  ReturnToJournalMark(mark, !ok, 0);
  if (ok) return;
  WindowRecord& w = gWindowRecords[mark.window];
  // The modified mark is cleared only if it is set now and was clear at the opening; changes made
  // before the dialog keep the project marked.
  if (w.modified && !modifiedAtOpening && *w.modified) ClearProjectModified(&w);
}
