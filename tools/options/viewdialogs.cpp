/*
 * Supplies the callbacks of four option dialogs: the view parameters, the cone of vision detail,
 * the 2D projection type and the custom view angles. Each dialog is a table of functions for
 * opening, checking a field, clicking an item and finishing, with null where it has nothing of its
 * own to do. Edits go straight into the live settings, window or named view as each field is
 * checked, so the values from before are put aside when a dialog opens. In the checks and in the
 * finishing step, a result of 1 refuses the input and 0 accepts it.
 */
#include "tools/options/viewdialogs.h"

#include <cmath>
#include <cstring>

#include "base/dialogrunner.h"
#include "base/windowservices.h"
#include "model/lines2d.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "views/namedviews.h"
#include "views/viewnames.h"

// Two choices packed into one byte: the low four bits hold the projection group's and the high
// four the preview group's. 0x21 means choice 1 in the first and choice 2 in the second.
std::uint8_t gConeOfVisionDetail = 0;
// Also decides whether the margin can be edited, as the margin is used only with this on.
std::uint8_t gUnfoldReposition = 1;
std::uint8_t gUnfoldTriangulate = 0;
// While this is off, the connector width, the pair of connector choices and the skip box are
// unavailable in the dialog.
std::uint8_t gUnfoldConnectors = 0;
std::uint8_t gUnfoldSplitConnectors = 1;
std::uint8_t gUnfoldSkipOverlapping = 1;
// A unit-dependent setting: installing a unit system overwrites it from field 103, and the
// connector width below from field 104.
double gUnfoldMargin = kDefaultUnfoldMargin;
double gUnfoldConnectorWidth = kDefaultUnfoldConnectorWidth;

// Collects the window's camera into the block that named views also store, so the dialog can edit
// either in one form. The spare member carries the vertical angle, and kept carries the two
// perspective points as six doubles in a row.
void GetPerspectiveParameters(const WindowRecord& w, PerspectiveParameters* b) {
  b->hither = w.hither;
  b->yon = w.yon;
  b->halfViewAngle = w.viewAngle;
  b->spare = w.verticalAngle;
  b->centerOfInterest = w.centreOfInterest;
  b->viewPoint = w.viewPoint;
  std::memcpy(b->kept, &w.perspectivePoints[0].x, 3 * sizeof(double));
  std::memcpy(b->kept + 3, &w.perspectivePoints[1].x, 3 * sizeof(double));
  b->spin = w.spin;
}

// The exact reverse of GetPerspectiveParameters. Cancel restores the window through this pair, so
// a member added to one must be added to the other or its old value is lost.
void SetPerspectiveParameters(WindowRecord& w, const PerspectiveParameters& b) {
  w.hither = b.hither;
  w.yon = b.yon;
  w.viewAngle = b.halfViewAngle;
  w.verticalAngle = b.spare;
  w.centreOfInterest = b.centerOfInterest;
  w.viewPoint = b.viewPoint;
  w.perspectivePoints[0] = ModelPoint{b.kept[0], b.kept[1], b.kept[2]};
  w.perspectivePoints[1] = ModelPoint{b.kept[3], b.kept[4], b.kept[5]};
  w.spin = b.spin;
}

namespace {

// The offset between the stored spin and the one shown: a stored quarter turn appears as 0.
constexpr double kHalfPi = 1.5707963267948966;
// The widest view angle the dialog accepts: 178 degrees.
constexpr double kWidestViewAngle = 3.1066860685499065;
// The same limit in degrees, used only in the alert's text; it has to change together with the
// radian value.
constexpr double kWidestViewDegrees = 178.0;
// Closer than this the eye counts as on the target: no direction can be taken from them.
constexpr double kEyeOnTarget = 1e-9;
// The string list that holds the name shown for the window's own view, which is entry 80.
constexpr std::int16_t kValueMessages = 1041;
constexpr std::int16_t kCurrentViewText = 80;

// ---------------------------------------------------------------------------------------------
// View parameters

namespace params {
constexpr std::int16_t kName = 5;
constexpr std::int16_t kOrientation = 8;
constexpr std::int16_t kAltitude = 9;
constexpr std::int16_t kDistance = 10;
// The eye's x, y and z are items 11 to 13 and the target's are 32 to 34. Check subtracts the first
// item to get the axis, so each group must stay consecutive.
constexpr std::int16_t kEyeFirst = 11;
constexpr std::int16_t kHither = 23;
constexpr std::int16_t kYon = 25;
constexpr std::int16_t kClip = 27;
constexpr std::int16_t kGroupBox = 28;
constexpr std::int16_t kTargetFirst = 32;
constexpr std::int16_t kSpin = 38;
constexpr std::int16_t kAngleLabel = 39;
constexpr std::int16_t kAngle = 40;
// The items that take text, ended by 0.
constexpr std::int16_t kFields[] = {kName, kOrientation, kAltitude, kDistance, 11, 12, 13, kHither, kYon,
                                    32,    33,           34,        kSpin,     kAngle, 0};

// What the dialog keeps besides the block it edits: the block as it was, the clip switch
// and the named view (none for the window's view).
struct State {
  // Written back whole on Cancel.
  PerspectiveParameters saved;
  // Points into the view's own record, not at a copy, so a change through it is made at once.
  std::uint8_t* named;
  // Not part of the camera block. It changes only here until OK writes it out, so Cancel has
  // nothing to undo for it.
  std::uint8_t clip;
};
// Set by Open and used by the other callbacks to find the State again.
std::int16_t gStateSlot = 0;

bool GetState(DialogPtr d, State* s) { return GetOptionValue(d, gStateSlot, s); }

// Reads the camera afresh from where it lives, because the dialog keeps no working copy between
// fields. Without a named view or a window the block is all zeros.
PerspectiveParameters Load(const State& s) {
  PerspectiveParameters b{};
  if (s.named)
    std::memcpy(&b, s.named + kNamedViewCameraOffset, sizeof b);
  else if (WindowRecord* w = CurrentWindowRecord())
    GetPerspectiveParameters(*w, &b);
  return b;
}

void Store(const State& s, const PerspectiveParameters& b) {
  if (s.named)
    std::memcpy(s.named + kNamedViewCameraOffset, &b, sizeof b);
  else if (WindowRecord* w = CurrentWindowRecord())
    SetPerspectiveParameters(*w, b);
}

double Distance(const PerspectiveParameters& b) {
  const double dx = b.viewPoint.x - b.centerOfInterest.x, dy = b.viewPoint.y - b.centerOfInterest.y,
               dz = b.viewPoint.z - b.centerOfInterest.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The direction from the target to the eye in the xy plane, in radians.
double Orientation(const PerspectiveParameters& b) {
  return LineAngle2D(b.centerOfInterest.x, b.centerOfInterest.y, b.viewPoint.x, b.viewPoint.y);
}

// The horizontal offset is projected onto its own direction, which gives its length, and the
// altitude is the angle of that length against the height. For an eye offset of (3, 4, 5) the
// length is 0.8 * 4 + 0.6 * 3 = 5, so the altitude is 45 degrees.
double Altitude(const PerspectiveParameters& b) {
  const double o = Orientation(b);
  const double dx = b.viewPoint.x - b.centerOfInterest.x, dy = b.viewPoint.y - b.centerOfInterest.y;
  const double h = std::sin(o) * dy + std::cos(o) * dx;
  return LineAngle2D(0.0, 0.0, h, b.viewPoint.z - b.centerOfInterest.z);
}

// The eye at a distance from the target in the direction of the two angles.
void PlaceEye(PerspectiveParameters& b, double orientation, double altitude, double distance) {
  // Undoes Orientation, Altitude and Distance: with both angles 0 the eye lies at the given
  // distance along x from the target.
  b.viewPoint.x = b.centerOfInterest.x + distance * std::cos(altitude) * std::cos(orientation);
  b.viewPoint.y = b.centerOfInterest.y + distance * std::cos(altitude) * std::sin(orientation);
  b.viewPoint.z = b.centerOfInterest.z + distance * std::sin(altitude);
}

// Returns the address, not the value, so a field can be read directly into the point.
double* Coordinate(ModelPoint& p, int axis) { return axis == 0 ? &p.x : axis == 1 ? &p.y : &p.z; }

// These three values are worked out from the eye and the target and are not stored anywhere, so
// they must be shown again after either point changes.
void ShowSphere(DialogPtr d, const PerspectiveParameters& b) {
  ShowAngle(d, kOrientation, Orientation(b));
  ShowAngle(d, kAltitude, Altitude(b));
  ShowLength(d, kDistance, Distance(b));
}

void ShowEye(DialogPtr d, PerspectiveParameters& b) {
  for (int i = 0; i < 3; ++i) ShowLength(d, static_cast<std::int16_t>(kEyeFirst + i), *Coordinate(b.viewPoint, i));
}

void ShowAll(DialogPtr d, PerspectiveParameters& b) {
  ShowSphere(d, b);
  ShowEye(d, b);
  ShowLength(d, kHither, b.hither);
  ShowLength(d, kYon, b.yon);
  for (int i = 0; i < 3; ++i)
    ShowLength(d, static_cast<std::int16_t>(kTargetFirst + i), *Coordinate(b.centerOfInterest, i));
  // Check takes off the same quarter turn before reading the field and adds it again after.
  ShowAngle(d, kSpin, b.spin - kHalfPi);
  // The block holds half the view angle, while the user sees and types the whole.
  ShowAngle(d, kAngle, 2 * b.halfViewAngle);
}

void ApplyClip(DialogPtr d, const State& s) {
  SetFieldEditable(d, kHither, s.clip != 0);
  SetFieldEditable(d, kYon, s.clip != 0);
}

// For these two dialogs Open hides the view angle and its label.
bool AxonometricForm(std::int32_t id) { return id == 5213 || id == 5214; }

void Open(DialogPtr d, std::int32_t id) {
  State s{};
  s.named = gEditedNamedView;
  // With nothing to edit the dialog ends at once, before any State has been added.
  if (!s.named && !CurrentWindowRecord()) {
    EndDialogOnItem(d, cancel);
    return;
  }
  if (s.named) {
    // The record holds the switch as a 16-bit value at a byte offset, so it is copied out instead
    // of being read through a cast pointer.
    std::int16_t clip = 0;
    std::memcpy(&clip, s.named + kNamedViewClipOffset, sizeof clip);
    s.clip = clip != 0;
    // One byte longer than the stored name, which may fill its space without a terminating zero.
    char name[kNamedViewNameSize + 1] = {};
    std::memcpy(name, s.named + kNamedViewNameOffset, kNamedViewNameSize);
    SetDialogText(d, kName, name);
  } else {
    s.clip = CurrentWindowRecord()->clipHitherYon;
    unsigned char text[256];
    GetIndString(text, kValueMessages, kCurrentViewText);
    char name[256];
    // The resource string starts with its length byte. That is at most 255, so the text and its
    // terminator fit into 256 bytes.
    std::memcpy(name, text + 1, text[0]);
    name[text[0]] = 0;
    SetDialogText(d, kName, name);
    SetFieldEditable(d, kName, false);
  }
  // Must be taken before the first edit, since this block is what Cancel returns to.
  s.saved = Load(s);
  ShowAll(d, s.saved);
  ShowCheckBox(d, kClip, s.clip);
  ApplyClip(d, s);
  SetDialogUserItem(d, kGroupBox, [](DialogPtr dialog, std::int16_t item) { DrawDialogGroupBox(dialog, item, kClip); });
  if (AxonometricForm(id)) {
    HideDialogItem(d, kAngleLabel);
    HideDialogItem(d, kAngle);
  }
  gStateSlot = AddOptionValue(d, &s, sizeof s);
  SetFocusedField(d, s.named ? kName : kOrientation);
}

std::int16_t CheckAngles(DialogPtr d, PerspectiveParameters& b) {
  const double oldOrientation = Orientation(b), oldAltitude = Altitude(b);
  double orientation = oldOrientation, altitude = oldAltitude;
  if (ReadAngleField(d, kOrientation, &orientation, FieldName(69))) return 1;
  if (ReadAngleField(d, kAltitude, &altitude, FieldName(70))) return 1;
  // Unchanged angles leave the eye alone; placing it again through sines and cosines would shift
  // its coordinates slightly each time the fields are checked.
  if (orientation == oldOrientation && altitude == oldAltitude) return 0;
  // The distance is worked out from the old eye before PlaceEye moves it, so the eye turns around
  // the target without coming closer.
  PlaceEye(b, orientation, altitude, Distance(b));
  return 0;
}

std::int16_t CheckDistance(DialogPtr d, PerspectiveParameters& b) {
  const double old = Distance(b);
  double distance = old;
  if (ReadLengthField(d, kDistance, &distance, FieldName(71), true)) return 1;
  if (distance == old) return 0;
  // Also keeps the division below away from zero.
  if (old < kEyeOnTarget) {
    // No direction from the eye to the target: the angle fields give it.
    double orientation = 0, altitude = 0;
    if (ReadAngleField(d, kOrientation, &orientation, FieldName(69))) return 1;
    if (ReadAngleField(d, kAltitude, &altitude, FieldName(70))) return 1;
    PlaceEye(b, orientation, altitude, distance);
    return 0;
  }
  // Scaling the offset keeps the direction without using the angles: with the target at the origin
  // and the eye at (3, 4, 0), a change from 5 to 10 gives f = 2 and the eye (6, 8, 0).
  const double f = distance / old;
  b.viewPoint.x = b.centerOfInterest.x + (b.viewPoint.x - b.centerOfInterest.x) * f;
  b.viewPoint.y = b.centerOfInterest.y + (b.viewPoint.y - b.centerOfInterest.y) * f;
  b.viewPoint.z = b.centerOfInterest.z + (b.viewPoint.z - b.centerOfInterest.z) * f;
  return 0;
}

// Works on a loaded copy and stores it only at the end, so a refused entry leaves the view as it
// was. An item not listed returns before the store.
std::int16_t Check(DialogPtr d, std::int16_t field) {
  State s{};
  if (!GetState(d, &s)) return 0;
  PerspectiveParameters b = Load(s);
  switch (field) {
    case kOrientation:
    case kAltitude:
      if (CheckAngles(d, b)) return 1;
      ShowSphere(d, b);
      ShowEye(d, b);
      break;
    case kDistance:
      if (CheckDistance(d, b)) return 1;
      ShowSphere(d, b);
      ShowEye(d, b);
      break;
    case 11:
    case 12:
    case 13: {
      const int axis = field - kEyeFirst;
      if (ReadLengthField(d, field, Coordinate(b.viewPoint, axis), FieldName(static_cast<std::int16_t>(72 + axis)),
                          false))
        return 1;
      ShowEye(d, b);
      ShowSphere(d, b);
      break;
    }
    case 32:
    case 33:
    case 34: {
      const int axis = field - kTargetFirst;
      // The eye stays where it is when the target moves, so the distance and the two angles change
      // and are shown again, but the eye's fields are not.
      ModelPoint& target = b.centerOfInterest;
      if (ReadLengthField(d, field, Coordinate(target, axis), FieldName(static_cast<std::int16_t>(79 + axis)), false))
        return 1;
      ShowLength(d, field, *Coordinate(target, axis));
      ShowSphere(d, b);
      break;
    }
    case kHither:
      if (ReadLengthField(d, field, &b.hither, FieldName(75), true)) return 1;
      // Keeps hither from passing yon: with yon at 100, an entry of 150 becomes 100, and the field
      // then shows that. The yon case does the same from the other side.
      if (b.hither > b.yon) b.hither = b.yon;
      ShowLength(d, field, b.hither);
      break;
    case kYon:
      if (ReadLengthField(d, field, &b.yon, FieldName(76), true)) return 1;
      if (b.yon < b.hither) b.yon = b.hither;
      ShowLength(d, field, b.yon);
      break;
    case kSpin: {
      double spin = b.spin - kHalfPi;
      const double shown = spin;
      if (ReadAngleField(d, field, &spin, FieldName(78))) return 1;
      // Only a real change is written, because subtracting and adding the quarter turn could alter
      // the last digits of an untouched spin.
      if (spin != shown) b.spin = spin + kHalfPi;
      ShowAngle(d, field, b.spin - kHalfPi);
      break;
    }
    case kAngle: {
      double angle = 2 * b.halfViewAngle;
      const double shown = angle;
      if (ReadAngleField(d, field, &angle, FieldName(77), 0.0)) return 1;
      // The small tolerance lets an entry of exactly 178 degrees through when its conversion to
      // radians lands a trifle above the limit.
      if (angle > kWidestViewAngle + 1e-12) {
        AlertValueTooLarge(d, FieldName(77), kWidestViewDegrees);
        // Selects the whole text so that the next typing replaces the refused value.
        SelIText(d, field, 0, 32767);
        return 1;
      }
      if (angle != shown) b.halfViewAngle = angle / 2;
      ShowAngle(d, field, 2 * b.halfViewAngle);
      break;
    }
    default:
      return 0;
  }
  Store(s, b);
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  State s{};
  if (item != kClip || !GetState(d, &s)) return;
  // Only the State changes here; the window or named view gets the switch in Finish.
  s.clip = s.clip ? 0 : 1;
  SetOptionValue(d, gStateSlot, &s);
  ShowCheckBox(d, kClip, s.clip);
  ApplyClip(d, s);
  SetDialogUserItem(d, kGroupBox, [](DialogPtr dialog, std::int16_t item) { DrawDialogGroupBox(dialog, item, kClip); });
  const std::int16_t focused = FocusedField(d);
  // The two clip fields have just become read-only, so the focus must not stay in one of them.
  if (!s.clip && (focused == kHither || focused == kYon)) FocusField(d, kSpin);
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  State s{};
  if (!GetState(d, &s)) return 0;
  const std::int16_t level = GetDialogLevel(d);
  if (!accepted) {
    // The checks have already written into the window or view, so cancelling means putting the old
    // block back.
    Store(s, s.saved);
    SetDialogResult(level, 0);
    return 0;
  }
  if (!s.named) {
    // The camera itself is already in the window; the clip switch is all that remains to be
    // written.
    if (WindowRecord* w = CurrentWindowRecord()) w->clipHitherYon = s.clip;
    SetDialogResult(level, 1);
    return 0;
  }
  char name[256] = {};
  GetDialogTextLimited(d, kName, name, kNamedViewNameSize);
  const WindowRecord* w = CurrentWindowRecord();
  const ViewListHeader* list = w ? w->namedViews : nullptr;
  std::int16_t index = -1;
  // The byte distance from the start of the list divided by the record size gives the view's own
  // index, so the name check can tell this view from the others. It stays -1 when there is no
  // list.
  if (list && list->items)
    index = static_cast<std::int16_t>((s.named - static_cast<std::uint8_t*>(list->items)) / kNamedViewSize);
  // A refused name keeps the dialog open with the name selected, and neither name nor switch has
  // been written yet.
  if (!CheckViewNameUnique(list, name, index)) {
    SelIText(d, kName, 0, 32767);
    SetFocusedField(d, kName);
    return 1;
  }
  // Widened to the 16 bits that the record uses and that Open reads back.
  const std::int16_t clip = s.clip;
  std::memcpy(s.named + kNamedViewClipOffset, &clip, sizeof clip);
  // Clearing first removes the tail of a longer old name. A name that fills the space ends without
  // a zero, which Open allows for.
  std::memset(s.named + kNamedViewNameOffset, 0, kNamedViewNameSize);
  std::memcpy(s.named + kNamedViewNameOffset, name, std::strlen(name));
  // Otherwise the next opening would edit this named view again instead of the window's view.
  gEditedNamedView = nullptr;
  SetDialogResult(level, 1);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};
}  // namespace params

// ---------------------------------------------------------------------------------------------
// Cone Of Vision Display Detail

constexpr std::int16_t kProjectionFirst = 5;
constexpr std::int16_t kPreviewFirst = 9;

constexpr OptionDialog kConeDetail = {
    [](DialogPtr d, std::int32_t) {
      ShowRadioGroup(d, kProjectionFirst, 3, gConeOfVisionDetail & 0x0F);
      ShowRadioGroup(d, kPreviewFirst, 3, gConeOfVisionDetail >> 4);
      SaveOption(d, gConeOfVisionDetail);
    },
    nullptr,
    [](DialogPtr d, std::int16_t item) {
      // Unpacks both choices, lets the click change one and packs them again, so the other group
      // keeps its value. An item outside both groups leaves the byte unchanged.
      std::uint8_t low = gConeOfVisionDetail & 0x0F, high = static_cast<std::uint8_t>(gConeOfVisionDetail >> 4);
      if (item >= kProjectionFirst && item < kProjectionFirst + 3) ClickRadio(d, kProjectionFirst, item, low);
      if (item >= kPreviewFirst && item < kPreviewFirst + 3) ClickRadio(d, kPreviewFirst, item, high);
      gConeOfVisionDetail = static_cast<std::uint8_t>(high << 4 | low);
    },
    nullptr, nullptr};

// ---------------------------------------------------------------------------------------------
// 2D Projection Type

namespace projection {
constexpr std::int16_t kTypeFirst = 4;
constexpr std::int16_t kMarginLabel = 8;
constexpr std::int16_t kReposition = 10;
constexpr std::int16_t kTriangulate = 11;
constexpr std::int16_t kConnectors = 12;
constexpr std::int16_t kMargin = 13;
constexpr std::int16_t kWidthLabel = 14;
constexpr std::int16_t kWidth = 15;
constexpr std::int16_t kContinuous = 17;
constexpr std::int16_t kSkip = 19;
constexpr std::int16_t kStatus = 20;
constexpr std::int16_t kFields[] = {kMargin, kWidth, 0};

// Type 2 is the last of the three radio buttons, and the unfold options below apply to it alone.
bool Unfolded() { return gProjection2DType == 2; }

// Applies the choices; a field made read-only hands the focus to the other field when
// that one is editable, and a field made editable takes it when no field has it.
void Apply(DialogPtr d) {
  // Availability has two levels: the check boxes need the unfolded type, while the margin and the
  // connector items also need their own check box to be on. The values are kept when an item is
  // turned off.
  const bool unfolded = Unfolded();
  const bool margin = unfolded && gUnfoldReposition;
  const bool connectors = unfolded && gUnfoldConnectors;
  for (std::int16_t item : {kReposition, kTriangulate, kConnectors}) SetItemActive(d, item, unfolded);
  for (std::int16_t item : {kContinuous, static_cast<std::int16_t>(kContinuous + 1), kSkip})
    SetItemActive(d, item, connectors);
  SetFieldEditable(d, kMargin, margin);
  SetFieldEditable(d, kWidth, connectors);
  const std::int16_t focused = FocusedField(d);
  if (focused && !IsFieldEditable(d, focused)) {
    // The dialog has just two fields, so the other one is the only candidate; 0 leaves no field
    // with the focus.
    const std::int16_t other = focused == kMargin ? kWidth : kMargin;
    FocusField(d, IsFieldEditable(d, other) ? other : 0);
  } else if (!focused) {
    if (margin)
      FocusField(d, kMargin);
    else if (connectors)
      FocusField(d, kWidth);
  }
}

void Open(DialogPtr d, std::int32_t) {
  ShowRadioGroup(d, kTypeFirst, 3, gProjection2DType);
  ShowCheckBox(d, kReposition, gUnfoldReposition);
  ShowCheckBox(d, kTriangulate, gUnfoldTriangulate);
  ShowCheckBox(d, kConnectors, gUnfoldConnectors);
  ShowLength(d, kMargin, gUnfoldMargin);
  ShowLength(d, kWidth, gUnfoldConnectorWidth);
  ShowRadioGroup(d, kContinuous, 2, gUnfoldSplitConnectors);
  ShowCheckBox(d, kSkip, gUnfoldSkipOverlapping);
  SaveOption(d, gProjection2DType);
  SaveOption(d, gUnfoldReposition);
  SaveOption(d, gUnfoldTriangulate);
  SaveOption(d, gUnfoldConnectors);
  SaveOption(d, gUnfoldSplitConnectors);
  SaveOption(d, gUnfoldSkipOverlapping);
  SaveOption(d, gUnfoldMargin);
  SaveOption(d, gUnfoldConnectorWidth);
  // Starts without a focus so that Apply can pick the first field that is editable.
  SetFocusedField(d, 0);
  Apply(d);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  if (field != kMargin && field != kWidth) return 0;
  char name[256];
  // The field's label doubles as its name in the error message, so the two cannot drift apart.
  GetDialogItemTitle(d, field == kMargin ? kMarginLabel : kWidthLabel, name);
  // A reference to the setting itself, so an accepted value is in force at once.
  double& v = field == kMargin ? gUnfoldMargin : gUnfoldConnectorWidth;
  if (ReadLengthField(d, field, &v, name, false)) return 1;
  ShowLength(d, field, v);
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kTypeFirst && item < kTypeFirst + 3) {
    // The type, the reposition box and the connector box decide what is available, so they are
    // followed by Apply; the other items affect nothing else in the dialog.
    if (ClickRadio(d, kTypeFirst, item, gProjection2DType)) Apply(d);
  } else if (item == kReposition) {
    ToggleOption(d, item, gUnfoldReposition);
    Apply(d);
  } else if (item == kTriangulate) {
    ToggleOption(d, item, gUnfoldTriangulate);
  } else if (item == kConnectors) {
    ToggleOption(d, item, gUnfoldConnectors);
    Apply(d);
  } else if (item == kContinuous || item == kContinuous + 1) {
    ClickRadio(d, kContinuous, item, gUnfoldSplitConnectors);
  } else if (item == kSkip) {
    ToggleOption(d, item, gUnfoldSkipOverlapping);
  } else if (item == kStatus) {
    RunDialog(5051);
  }
}

constexpr OptionDialog kDialog = {Open, Check, Click, nullptr, kFields};
}  // namespace projection

// ---------------------------------------------------------------------------------------------
// Custom View Angles

namespace angles {
// Indexed by axis, but the items run the other way: X is item 9 and Z is item 7.
constexpr std::int16_t kFieldOf[3] = {9, 8, 7};  // X, Y, Z
constexpr std::int16_t kFields[] = {7, 8, 9, 0};

void Open(DialogPtr d, std::int32_t) {
  // Comes before the window's angles are loaded, so what is saved is the setting from before the
  // dialog. Without a current window the last custom angles are shown.
  SaveOption(d, gCustomViewAngles);
  if (WindowRecord* w = CurrentWindowRecord())
    for (int i = 0; i < 3; ++i) gCustomViewAngles[i] = w->viewAngles[i];
  for (int i = 0; i < 3; ++i) ShowAngle(d, kFieldOf[i], gCustomViewAngles[i]);
  SetFocusedField(d, kFieldOf[2]);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  for (int i = 0; i < 3; ++i) {
    if (field != kFieldOf[i]) continue;
    // Reads straight into the setting, with the same field name for all three axes.
    if (ReadAngleField(d, field, &gCustomViewAngles[i], FieldName(11))) return 1;
    ShowAngle(d, field, gCustomViewAngles[i]);
  }
  return 0;
}

std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  // Cancel gives 2 here, whereas the view parameters give 0, so callers cannot test both dialogs
  // in the same way.
  SetDialogResult(GetDialogLevel(d), accepted ? 1 : 2);
  // The window is only marked as changed; the new angles stay in gCustomViewAngles and are not
  // copied into it here.
  if (accepted)
    if (WindowRecord* w = CurrentWindowRecord()) SetProjectModified(w);
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, nullptr, Finish, kFields};
}  // namespace angles

}  // namespace

// The tables above are local to this source, and three of them share one name in separate
// namespaces; these constants are the names under which callers reach them.
const OptionDialog kViewParametersDialog = params::kDialog;
const OptionDialog kConeOfVisionDetailDialog = kConeDetail;
const OptionDialog kProjectionTypeDialog = projection::kDialog;
const OptionDialog kCustomViewAnglesDialog = angles::kDialog;
