/*
 * Edits the options of the spherical solid tool through callbacks gathered in
 * kSphericalOptionsDialog. Opening fills the controls from gSphericalOptions and
 * gSphericalPlaceMode and registers both with SaveOption; clicks and field checks then write
 * straight into those globals, so no finishing step is needed. The solid type and the geodesic
 * mode decide which fields can be edited, so a change of either goes through applySphereType
 * before the focus moves to a field.
 */
#include "tools/options/sphereoptions.h"

#include "base/units.h"
#include "toolbox/dialogs.h"
#include "toolbox/pictures.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"

std::uint8_t gSphericalPlaceMode = 0;

namespace {

constexpr std::int16_t kSphereValueMessages = 1041;
constexpr std::int16_t kPlaceFirst = 4;
constexpr std::int16_t kTypeFirst = 9;
constexpr std::int16_t kLengthResolution = 19;
constexpr std::int16_t kDepthResolution = 21;
constexpr std::int16_t kByLevels = 23;
constexpr std::int16_t kByEdgeSize = 24;
constexpr std::int16_t kLevels = 25;
constexpr std::int16_t kEdgeSize = 27;
constexpr std::int16_t kTypePicture = 29;
constexpr std::int16_t kRevolvedType = 6;
constexpr std::int16_t kGeodesicType = 7;
constexpr std::int16_t kFirstTypePicture = 2000;
// The list ends with 0, which is also the value used for no focused field.
constexpr std::int16_t kSphereFields[] = {kLengthResolution, kDepthResolution, kLevels, kEdgeSize, 0};

// The single field a geodesic sphere leaves editable; it has to agree with the modes tested in
// applySphereType, or the focus would land on a disabled field.
std::int16_t geodesicField() { return gSphericalOptions.geodesicMode == 1 ? kEdgeSize : kLevels; }

// Which fields and radios the type and the geodesic mode leave usable.
void applySphereType(DialogPtr d) {
  const SphericalSolidOptions& o = gSphericalOptions;
  const bool revolved = o.type == kRevolvedType, geodesic = o.type == kGeodesicType;
  SetFieldEditable(d, kLengthResolution, revolved);
  SetFieldEditable(d, kDepthResolution, revolved);
  SetFieldEditable(d, kLevels, geodesic && o.geodesicMode == 0);
  SetFieldEditable(d, kEdgeSize, geodesic && o.geodesicMode == 1);
  SetItemActive(d, kByLevels, geodesic);
  SetItemActive(d, kByEdgeSize, geodesic);
}

void openSphereDialog(DialogPtr d, std::int32_t) {
  const SphericalSolidOptions& o = gSphericalOptions;
  ShowRadioGroup(d, kPlaceFirst, 3, gSphericalPlaceMode);
  ShowRadioGroup(d, kTypeFirst, 8, o.type);
  ShowRadioGroup(d, kByLevels, 2, o.geodesicMode);
  ShowInteger(d, kLengthResolution, o.lengthResolution);
  ShowInteger(d, kDepthResolution, o.depthResolution);
  ShowInteger(d, kLevels, o.levels);
  ShowLength(d, kEdgeSize, o.edgeSize);
  applySphereType(d);
  SetDialogUserItem(d, kTypePicture, DrawSphericalTypePicture);
  SaveOption(d, gSphericalPlaceMode);
  SaveOption(d, gSphericalOptions);
  // The six types other than revolved and geodesic leave no field editable, so they start without
  // a focus.
  SetFocusedField(d, o.type == kRevolvedType ? kLengthResolution : o.type == kGeodesicType ? geodesicField() : 0);
}

void chooseSphereType(DialogPtr d, std::int16_t type) {
  SphericalSolidOptions& o = gSphericalOptions;
  const std::int16_t old = o.type;
  if (type == old) return;
  // The field being left is checked first; a refused value keeps the focus and the type.
  if (CheckFocusedField(d)) return;
  ChangeRadio(d, kTypeFirst, old, static_cast<std::int16_t>(kTypeFirst + type));
  // The new type must be stored before applySphereType and the picture's redraw, since both read
  // it from the options.
  o.type = static_cast<std::uint8_t>(type);
  applySphereType(d);
  if (type == kRevolvedType)
    FocusField(d, kLengthResolution);
  else if (type == kGeodesicType)
    FocusField(d, geodesicField());
  else
    SetFocusedField(d, 0);
  RedrawUserItem(d, kTypePicture);
}

void clickSphereDialog(DialogPtr d, std::int16_t item) {
  SphericalSolidOptions& o = gSphericalOptions;
  if (item >= kPlaceFirst && item < kPlaceFirst + 3) {
    ClickRadio(d, kPlaceFirst, item, gSphericalPlaceMode);
  } else if (item >= kTypeFirst && item < kTypeFirst + 8) {
    chooseSphereType(d, static_cast<std::int16_t>(item - kTypeFirst));
  } else if (item == kTypePicture) {
    // A click on the picture steps to the next type and wraps around: 6 gives 7, and 7 gives 0.
    chooseSphereType(d, static_cast<std::int16_t>((o.type + 1) % 8));
  } else if ((item == kByLevels || item == kByEdgeSize) && o.type == kGeodesicType) {
    // The focused field is checked before the mode changes, because the change disables that
    // field. Clicking the mode already set does nothing.
    if (item - kByLevels == o.geodesicMode || CheckFocusedField(d)) return;
    ClickRadio(d, kByLevels, item, o.geodesicMode);
    applySphereType(d);
    FocusField(d, geodesicField());
  }
}

}  // namespace

std::int16_t CheckSphericalOptionField(DialogPtr d, std::int16_t item) {
  SphericalSolidOptions& o = gSphericalOptions;
  switch (item) {
    case kLengthResolution: {
      // The value is read into a local, so an odd count does not reach the options before it is
      // corrected.
      std::int16_t value = o.lengthResolution;
      if (ReadIntegerField(d, item, &value, FieldName(268), 4, 32767)) return 1;
      if (value % 2 != 0) {
        // An odd count is taken one lower, with a word why.
        ShowMessageAlert(d, kSphereValueMessages, 60);
        // The range starts at 4, so rounding down stays inside it: 7 becomes 6 and 5 becomes 4.
        --value;
      }
      o.lengthResolution = value;
      ShowInteger(d, item, value);
      return 0;
    }
    case kDepthResolution:
      if (ReadIntegerField(d, item, &o.depthResolution, FieldName(269), 3, 32767)) return 1;
      ShowInteger(d, item, o.depthResolution);
      return 0;
    case kLevels:
      if (ReadIntegerField(d, item, &o.levels, FieldName(270), 1, 4)) return 1;
      ShowInteger(d, item, o.levels);
      return 0;
    case kEdgeSize: {
      // Nothing shorter than the working units can show makes an edge.
      const double smallest = gCurrentUnitFormat ? gCurrentUnitFormat->accuracy : gDefaultUnitFormat.accuracy;
      // An accuracy of zero or less sets the limit to 0.0, so the limit is not negative.
      if (ReadLengthFieldAbove(d, item, &o.edgeSize, FieldName(271), smallest > 0 ? smallest : 0.0)) return 1;
      ShowLength(d, item, o.edgeSize);
      return 0;
    }
    default:
      return 0;
  }
}

void DrawSphericalTypePicture(DialogPtr d, std::int16_t item) {
  // Types 0 to 7 use the pictures 2000 to 2007. Without a picture the function leaves before it
  // touches the port.
  PicHandle picture = GetPicture(static_cast<std::int16_t>(kFirstTypePicture + gSphericalOptions.type));
  if (!picture) return;
  GrafPtr saved = CurrentPort();
  SetPort(d);
  Rect r{};
  GetDialogItemRect(d, item, &r);
  // The frame lies one pixel outside the item, so the picture drawn into the item's own rectangle
  // does not cover it.
  Rect frame{static_cast<std::int16_t>(r.left - 1), static_cast<std::int16_t>(r.top - 1),
             static_cast<std::int16_t>(r.right + 1), static_cast<std::int16_t>(r.bottom + 1)};
  FrameRect(&frame);
  DrawPicture(picture, &r);
  KillPicture(picture);
  SetPort(saved);
}

const OptionDialog kSphericalOptionsDialog = {openSphereDialog, CheckSphericalOptionField, clickSphereDialog, nullptr,
                                             kSphereFields};
