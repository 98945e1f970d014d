/*
 * Holds the current modeling options in globals and supplies the handler tables through which the
 * shared option-dialog code edits them. A table names an opening handler, an optional field check,
 * a click handler and, for the mesh, the list of edit fields. The opening handlers show the
 * globals and hand them to SaveOption; the click and check handlers then write straight into the
 * same globals. Radio and icon groups use consecutive item numbers, so a choice is stored as its
 * distance from the group's first item. The constants at the end are what the dialog procedures
 * are bound to.
 */
#include "tools/options/modelingdialogs.h"

#include "base/dialogrunner.h"
#include "platform/win32/gdi.h"
#include "toolbox/dialogs.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogkit.h"

// The strict planarity box is active only while this is 0.
std::uint8_t gTriangulateAllFaces = 0;
std::uint8_t gTriangulateStrictPlanarity = 0;
// Ranges from 0 to 2 and is added to both the first method item and the first icon number: method
// 2 is item 9 with icon 262.
std::uint8_t gTriangulationMethod = 0;
// The three increments stay equal after an edit while gMeshXYZLock is set.
double gMeshDimensions[3] = {kDefaultMeshDimension, kDefaultMeshDimension, kDefaultMeshDimension};
std::uint8_t gMeshAxes[3] = {1, 1, 1};
std::uint8_t gMeshAlignment = 0;
std::uint8_t gMeshXYZLock = 1;
std::uint8_t gMeshTriangulate = 0;
std::uint8_t gMeshDirection = 0;
// Both angles start at pi/4, which is 45 degrees in radians.
double gMeshAltitude = 0.7853981633974483;
double gMeshAzimuth = 0.7853981633974483;
std::int16_t gExtrusionDirection = 0;
std::uint8_t gOpenSourceSurfaceOption = 0;
std::uint8_t gOperandStatusOption = 1;

namespace {

// One handler table serves both numbers, and the number decides which radio groups the dialog has.
constexpr std::int32_t kStatusOfObjects = 5051;
constexpr std::int32_t kOperandsOnly = 5071;

// ---------------------------------------------------------------------------------------------
// Triangulation Options

namespace triangulation {
constexpr std::int16_t kAllFacesFirst = 4;
constexpr std::int16_t kMethodFirst = 7;
constexpr std::int16_t kStrict = 10;
constexpr std::int16_t kFirstMethodIcon = 260;
constexpr std::int16_t kIconSize = 32;

// The method's icon square: 32 by 32 about the item's centre.
Rect IconSquare(DialogPtr d, std::int16_t item) {
  Rect r{};
  GetDialogItemRect(d, item, &r);
  ResizeRectAroundCenter(&r, kIconSize, kIconSize);
  return r;
}

void Click(DialogPtr d, std::int16_t item) {
  if (item == kAllFacesFirst || item == kAllFacesFirst + 1) {
    // The strict box depends on this choice, so its state is refreshed when ClickRadio reports
    // true.
    if (ClickRadio(d, kAllFacesFirst, item, gTriangulateAllFaces)) SetItemActive(d, kStrict, gTriangulateAllFaces == 0);
  } else if (item == kStrict) {
    ToggleOption(d, kStrict, gTriangulateStrictPlanarity);
  } else if (item >= kMethodFirst && item < kMethodFirst + 3) {
    // The old item is worked out before the method is overwritten. With method 0 and a click on
    // item 9, old is 7, the method becomes 2, and items 7 and 9 are redrawn.
    const auto old = static_cast<std::int16_t>(kMethodFirst + gTriangulationMethod);
    if (old == item) return;
    gTriangulationMethod = static_cast<std::uint8_t>(item - kMethodFirst);
    // Both redraws follow the assignment because DrawMethod reads gTriangulationMethod to decide
    // which square to invert.
    RedrawUserItem(d, old);
    RedrawUserItem(d, item);
  }
}

// A method's icon square, inverted when chosen, in a gray frame two pixels outside it.
void DrawMethod(DialogPtr d, std::int16_t item) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  const auto method = static_cast<std::int16_t>(item - kMethodFirst);
  Rect r = IconSquare(d, item);
  // Inverting twice would undo itself, so each drawing starts from an erased square.
  EraseRect(&r);
  // Without an icon the square stays blank but is still inverted and framed.
  if (IconHandle icon = GetIcon(static_cast<std::int16_t>(kFirstMethodIcon + method))) PlotIcon(&r, icon);
  // The device context is that of the current port, so SetPort has to come first. The cast relies
  // on Rect and the Win32 RECT having the same layout.
  if (method == gTriangulationMethod) win32::InvertRect(gCurrentPortDC, reinterpret_cast<const win32::RECT*>(&r));
  const RGBColor gray{0x8000, 0x8000, 0x8000};
  // A square from 100 to 132 gets a frame from 98 to 134, clear of the inverted area.
  Rect frame{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
  RGBForeColor(&gray);
  FrameRect(&frame);
  ForeColor(blackColor);
  SetPort(saved);
}

void Open(DialogPtr d, std::int32_t) {
  ShowRadioGroup(d, kAllFacesFirst, 2, gTriangulateAllFaces);
  ShowCheckBox(d, kStrict, gTriangulateStrictPlanarity);
  SetItemActive(d, kStrict, gTriangulateAllFaces == 0);
  for (std::int16_t i = 0; i < 3; ++i) SetDialogUserItem(d, static_cast<std::int16_t>(kMethodFirst + i), DrawMethod);
  // The values are handed over here, before a click can change them.
  SaveOption(d, gTriangulateAllFaces);
  SaveOption(d, gTriangulateStrictPlanarity);
  SaveOption(d, gTriangulationMethod);
}

constexpr OptionDialog kDialog = {Open, nullptr, Click, nullptr, nullptr};
}  // namespace triangulation

// ---------------------------------------------------------------------------------------------
// Split Options

constexpr OptionDialog kSplit = RadioGroupDialog<&gSplitTypeOption, 5, 2, 7, kStatusOfObjects>();

// ---------------------------------------------------------------------------------------------
// Mesh Options

namespace mesh {
constexpr std::int16_t kAxisFirst = 4;
constexpr std::int16_t kIncrementFirst = 7;
constexpr std::int16_t kAllDirections = 10;
constexpr std::int16_t kLock = 11;
constexpr std::int16_t kAlignFirst = 12;
constexpr std::int16_t kTriangulate = 16;
constexpr std::int16_t kDirectionFirst = 17;
constexpr std::int16_t kAltitude = 22;
constexpr std::int16_t kAzimuth = 23;
// The list ends with 0. Its first three entries are the increments, followed by the two angles.
constexpr std::int16_t kFields[] = {7, 8, 9, kAltitude, kAzimuth, 0};

// Worked out from the three axes each time, never stored, so the All Directions box follows them
// whenever ShowAxes runs.
bool AllAxes() { return gMeshAxes[0] && gMeshAxes[1] && gMeshAxes[2]; }

void ShowAxes(DialogPtr d) {
  for (std::int16_t i = 0; i < 3; ++i) ShowCheckBox(d, static_cast<std::int16_t>(kAxisFirst + i), gMeshAxes[i]);
  ShowCheckBox(d, kAllDirections, AllAxes());
}

void ShowIncrements(DialogPtr d) {
  for (std::int16_t i = 0; i < 3; ++i) ShowLength(d, static_cast<std::int16_t>(kIncrementFirst + i), gMeshDimensions[i]);
}

void Open(DialogPtr d, std::int32_t) {
  ShowAxes(d);
  ShowIncrements(d);
  ShowCheckBox(d, kLock, gMeshXYZLock);
  ShowRadioGroup(d, kAlignFirst, 4, gMeshAlignment);
  ShowCheckBox(d, kTriangulate, gMeshTriangulate);
  ShowRadioGroup(d, kDirectionFirst, 2, gMeshDirection);
  ShowAngle(d, kAltitude, gMeshAltitude);
  ShowAngle(d, kAzimuth, gMeshAzimuth);
  SaveOption(d, gMeshDimensions);
  SaveOption(d, gMeshAxes);
  SaveOption(d, gMeshAlignment);
  SaveOption(d, gMeshXYZLock);
  SaveOption(d, gMeshTriangulate);
  SaveOption(d, gMeshDirection);
  SaveOption(d, gMeshAltitude);
  SaveOption(d, gMeshAzimuth);
  SetFocusedField(d, kIncrementFirst);
}

// Returns 1 when the field cannot be read and 0 when it is accepted; fields not handled here are
// accepted.
std::int16_t Check(DialogPtr d, std::int16_t field) {
  if (field >= kIncrementFirst && field < kIncrementFirst + 3) {
    // A reference into the array, so the value read lands in the increment itself. With the lock
    // on, 2.5 entered in item 8 goes to element 1 and is then copied to all three.
    double& v = gMeshDimensions[field - kIncrementFirst];
    if (ReadLengthField(d, field, &v, FieldName(23), true)) return 1;
    if (gMeshXYZLock) gMeshDimensions[0] = gMeshDimensions[1] = gMeshDimensions[2] = v;
    // All three are shown again because the lock may have changed the other two.
    ShowIncrements(d);
  } else if (field == kAltitude) {
    if (ReadAngleField(d, field, &gMeshAltitude, FieldName(230))) return 1;
    ShowAngle(d, field, gMeshAltitude);
  } else if (field == kAzimuth) {
    if (ReadAngleField(d, field, &gMeshAzimuth, FieldName(229))) return 1;
  }
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kAxisFirst && item < kAxisFirst + 3) {
    std::uint8_t& axis = gMeshAxes[item - kAxisFirst];
    axis = axis ? 0 : 1;
    ShowAxes(d);
  } else if (item == kAllDirections) {
    // This item only turns axes on. Clicking it when all are already on leaves them on, and a
    // single axis has to be cleared with its own box.
    gMeshAxes[0] = gMeshAxes[1] = gMeshAxes[2] = 1;
    ShowAxes(d);
  } else if (item == kLock) {
    const std::int16_t focused = FocusedField(d);
    const bool onIncrement = focused >= kIncrementFirst && focused < kIncrementFirst + 3;
    // An increment being edited is checked before the lock changes, so the copy below does not use
    // an outdated number; if the check fails, the lock stays as it was.
    if (onIncrement && CheckFocusedField(d)) return;
    if (ToggleOption(d, kLock, gMeshXYZLock)) {
      // The increment with the focus supplies the common value, otherwise the first does. With the
      // focus in item 9, element 2 is copied to the others.
      const double v = gMeshDimensions[onIncrement ? focused - kIncrementFirst : 0];
      gMeshDimensions[0] = gMeshDimensions[1] = gMeshDimensions[2] = v;
      ShowIncrements(d);
    }
  } else if (item >= kAlignFirst && item < kAlignFirst + 4) {
    ClickRadio(d, kAlignFirst, item, gMeshAlignment);
  } else if (item == kTriangulate) {
    ToggleOption(d, kTriangulate, gMeshTriangulate);
  } else if (item == kDirectionFirst || item == kDirectionFirst + 1) {
    ClickRadio(d, kDirectionFirst, item, gMeshDirection);
  }
}

constexpr OptionDialog kDialog = {Open, Check, Click, nullptr, kFields};
}  // namespace mesh

// ---------------------------------------------------------------------------------------------
// Extrusion/Convergence Options and Status Of Objects

constexpr std::int16_t kDirectionFirst = 4;
constexpr std::int16_t kOpenSource = 6;
constexpr std::int16_t kExtrusionStatus = 7;

constexpr OptionDialog kExtrusion = {
    [](DialogPtr d, std::int32_t) {
      ShowRadioGroup(d, kDirectionFirst, 2, gExtrusionDirection);
      ShowCheckBox(d, kOpenSource, gOpenSourceSurfaceOption);
      SaveOption(d, gExtrusionDirection);
      SaveOption(d, gOpenSourceSurfaceOption);
    },
    nullptr,
    [](DialogPtr d, std::int16_t item) {
      if (item == kDirectionFirst || item == kDirectionFirst + 1) ClickRadio(d, kDirectionFirst, item, gExtrusionDirection);
      if (item == kOpenSource) ToggleOption(d, kOpenSource, gOpenSourceSurfaceOption);
      // Status Of Objects runs nested, on top of this dialog, and writes its own globals.
      if (item == kExtrusionStatus) RunDialog(kStatusOfObjects);
    },
    nullptr, nullptr};

// The operand radios start at 8 in 5051 and at 5 in 5071; 5051's new-object radios at 5.
constexpr std::int16_t kNewObjectFirst = 5;
// Click handlers get no dialog number, so it is read back from the window's reference constant.
std::int16_t OperandFirst(DialogPtr d) { return GetWRefCon(d) == kOperandsOnly ? 5 : 8; }

constexpr OptionDialog kStatus = {
    [](DialogPtr d, std::int32_t id) {
      ShowRadioGroup(d, OperandFirst(d), 3, gOperandStatusOption);
      SaveOption(d, gOperandStatusOption);
      // 5071 has no new-object radios, so that option is neither shown nor saved there.
      if (id == kOperandsOnly) return;
      ShowRadioGroup(d, kNewObjectFirst, 2, gNewObjectStatusOption);
      SaveOption(d, gNewObjectStatusOption);
    },
    nullptr,
    [](DialogPtr d, std::int16_t item) {
      // The same item means different things in the two dialogs: item 6 is the second operand
      // radio in 5071 but the second new-object radio in 5051. The test of first against
      // kNewObjectFirst below keeps 5071 from reaching the new-object option.
      const std::int16_t first = OperandFirst(d);
      if (item >= first && item < first + 3) {
        ClickRadio(d, first, item, gOperandStatusOption);
      } else if (first != kNewObjectFirst && (item == kNewObjectFirst || item == kNewObjectFirst + 1)) {
        ClickRadio(d, kNewObjectFirst, item, gNewObjectStatusOption);
      }
    },
    nullptr, nullptr};

}  // namespace

// The header declares these extern, which gives the const objects external linkage and lets them
// serve as template arguments there.
const OptionDialog kTriangulationOptionsDialog = triangulation::kDialog;
const OptionDialog kSplitOptionsDialog = kSplit;
const OptionDialog kMeshOptionsDialog = mesh::kDialog;
const OptionDialog kExtrusionOptionsDialog = kExtrusion;
const OptionDialog kObjectStatusDialog = kStatus;
