/*
 * Keeps the settings for shape input, enclosures, attaching, copying, placement and terrain
 * models, and runs the dialogs that edit them. Each dialog is described by a constant OptionDialog
 * table of callbacks for opening, checking a field, clicks and finishing, plus its list of edit
 * fields; its dialog procedure hands that table and the message to RunOptionDialog. Opening shows
 * the globals in the items and registers with SaveOption the ones to put back on Cancel. Clicks
 * and field checks then write straight into the globals, so a setting changed before OK has to be
 * registered while the dialog opens. The polygon and enclosure procedures add work of their own
 * around the shared handler, and the placement dialog also needs its event filter for the macro
 * pop-up.
 */
#include "tools/options/inputdialogs.h"

#include <cstdio>
#include <cstring>

#include "base/dialogrunner.h"
#include "base/strings.h"
#include "model/activetool.h"
#include "model/macrotable.h"
#include "model/toolinput.h"
#include "platform/win32/controls.h"
#include "platform/win32/gdi.h"
#include "platform/win32/user.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/pens.h"
#include "toolbox/pictures.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogclicks.h"
#include "ui/dialogkit.h"
#include "ui/popups.h"

// These starting values are repeated in ResetInputSettings, so a changed default has to be changed
// in both places.
std::uint8_t gEnclosureJustification = 1;
std::uint8_t gEnclosureEnds = 1;
double gEnclosureThickness[3] = {12, 12, 12};
std::int16_t gAttachSegmentAdjust = 2;
std::int16_t gAttachFaceAdjust = 2;
std::int16_t gMultiCopyDivide = 0;
std::int16_t gMultiCopyCount = 6;
std::int16_t gBigAngleRotation = 0;
double gDuplicationOffset[3] = {24, 24, 0};
std::uint8_t gDuplicationOffsetLock = 0;
std::uint8_t gPlaceAlignment = 1;
std::uint8_t gPlaceSnapToPoints = 0;
double gPlaceSnapDistance = 24;
std::uint8_t gPlaceTransformFirstCopy = 0;
std::uint8_t gPlaceGenerateCMesh = 0;
std::uint8_t gPlaceMultiMode = 0;
std::uint8_t gPlaceBetweenMethod = 0;
std::uint8_t gPlaceEndToEndMethod = 0;
std::int16_t gPlaceCount = 10;
std::uint8_t gTerrainInterpolation = 2;
std::uint8_t gTerrainTriangulateFlat = 0;
std::uint8_t gTerrainContourHeights = 0;
std::uint8_t gTerrainSmoothContours = 0;
std::uint8_t gTerrainPrecheck = 0;
double gTerrainHeights[3] = {12, 48, 48};

// Also resets settings defined elsewhere, such as gPolygonSegments and gTerrainModelType. It only
// assigns: nothing is redrawn, and gShapePointCount takes the new segment counts only through
// UpdateShapeSegments.
void ResetInputSettings() {
  gPolygonSegments = 6, gCircleSegments = 24, gCircleInputMethod = 0, gConstructThrough = 0;
  gStreamDistance = 24, gSmoothLineInterval = 24, gSmoothLineEnds = 1, gAllowIntersectingLines = 0;
  gEnclosureJustification = 1, gEnclosureEnds = 1;
  for (double& t : gEnclosureThickness) t = 12;
  gAttachSegmentAdjust = 2, gAttachFaceAdjust = 2, gAttachEntireObject = 1;
  gMultiCopyDivide = 0, gMultiCopyCount = 6, gBigAngleRotation = 0;
  gDuplicationOffset[0] = 24, gDuplicationOffset[1] = 24, gDuplicationOffset[2] = 0, gDuplicationOffsetLock = 0;
  // Index -1 with the flag at 0 is the state without a macro; place::MacroChosen tests for it by
  // the negative index.
  gPlaceAlignment = 1, gPlaceSnapToPoints = 0, gPlaceSnapDistance = 24, gPlaceApplyMacro = 0, gPlaceMacroIndex = -1;
  gPlaceTransformFirstCopy = 0, gPlaceGenerateCMesh = 0, gPlaceMultiMode = 0, gPlaceBetweenMethod = 0;
  gPlaceEndToEndMethod = 0, gPlaceCount = 10;
  gTerrainModelType = 2, gTerrainInterpolation = 2, gTerrainTriangulateFlat = 0, gTerrainContourHeights = 0;
  gTerrainSmoothContours = 0, gTerrainPrecheck = 0;
  gTerrainHeights[0] = 12, gTerrainHeights[1] = 48, gTerrainHeights[2] = 48;
}

// Copies a count into gShapePointCount according to the active tool. The two id tests do not
// overlap, so at most one copy is made, and a tool outside both keeps the count it has. Leaving
// early while input is active keeps the point count of a shape from changing halfway through
// drawing it.
void UpdateShapeSegments() {
  if (gToolInputActive) return;
  const std::int16_t id = gActiveToolId;
  if (id == 237) gShapePointCount = gPolygonSegments;
  if ((id >= 240 && id <= 244) || id == 252 || id == 253) gShapePointCount = gCircleSegments;
}

// ---------------------------------------------------------------------------------------------
// Smooth Input Resolution (5066), Arc/Circle/Ellipse Resolution (5001), Streamed Input
// Resolution (5002)

namespace resolution {

constexpr std::int16_t kField = 5;
constexpr std::int16_t kEnds = 6;
// The closing 0 ends the list, as in the other kFields lists, so new fields go before it.
constexpr std::int16_t kFields[] = {kField, 0};

// Both settings are saved because they change while the dialog is still open: the check box at the
// click, the interval as soon as CheckSmooth reads it.
void OpenSmooth(DialogPtr d, std::int32_t) {
  ShowLength(d, kField, gSmoothLineInterval);
  ShowCheckBox(d, kEnds, gSmoothLineEnds);
  SaveOption(d, gSmoothLineInterval);
  SaveOption(d, gSmoothLineEnds);
  SetFocusedField(d, kField);
}
// Returns 0 when the field reads and nonzero when it is refused, the convention of every Check
// callback here. The last argument asks for a length above 0.
std::int16_t CheckSmooth(DialogPtr d, std::int16_t) {
  return ReadLengthField(d, kField, &gSmoothLineInterval, FieldName(7), true);
}
void ClickSmooth(DialogPtr d, std::int16_t item) {
  if (item == kEnds) ToggleOption(d, kEnds, gSmoothLineEnds);
}

// No SaveOption is needed here, since CheckCircle writes the setting only after a successful read
// at OK and Cancel has nothing to undo.
void OpenCircle(DialogPtr d, std::int32_t) {
  ShowInteger(d, kField, gCircleSegments);
  SetFocusedField(d, kField);
}
// Read only at OK: the setting never changes before it.
std::int16_t CheckCircle(DialogPtr d, std::int16_t) {
  // The read goes into a local copy, so a refused entry, such as 2 when the lowest count is 3,
  // leaves gCircleSegments alone.
  std::int16_t segments = gCircleSegments;
  if (ReadIntegerField(d, kField, &segments, FieldName(63), 3, 16383)) return 1;
  gCircleSegments = segments;
  return 0;
}
// Runs the update only on acceptance, because only then has CheckCircle stored a new count for the
// active tool to take.
std::int16_t FinishSegments(DialogPtr, std::int16_t accepted) {
  if (accepted) UpdateShapeSegments();
  return 0;
}

void OpenStream(DialogPtr d, std::int32_t) {
  ShowLength(d, kField, gStreamDistance);
  SaveOption(d, gStreamDistance);
  SetFocusedField(d, kField);
}
std::int16_t CheckStream(DialogPtr d, std::int16_t) {
  return ReadLengthField(d, kField, &gStreamDistance, FieldName(64), true);
}

// The slots are open, check, click, finish and fields, in that order. A null slot means the dialog
// has nothing to do at that point, as with the circle dialog, which has no check boxes or radio
// buttons.
constexpr OptionDialog kSmooth = {OpenSmooth, CheckSmooth, ClickSmooth, nullptr, kFields};
constexpr OptionDialog kCircle = {OpenCircle, CheckCircle, nullptr, FinishSegments, kFields};
constexpr OptionDialog kStream = {OpenStream, CheckStream, nullptr, nullptr, kFields};

}  // namespace resolution

win32::INT_PTR SmoothResolutionDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(resolution::kSmooth, d, m, w, l);
}
win32::INT_PTR CircleResolutionDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(resolution::kCircle, d, m, w, l);
}
win32::INT_PTR StreamResolutionDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(resolution::kStream, d, m, w, l);
}

// ---------------------------------------------------------------------------------------------
// Polygon Options (5003)

namespace polygon {

constexpr std::int16_t kMethodFirst = 4;
constexpr std::int16_t kThroughFirst = 7;
constexpr std::int16_t kField = 9;
constexpr std::int16_t kIconFirst = 12;
constexpr std::int16_t kFirstIcon = 2000;
constexpr std::int16_t kIconSize = 32;
// The order must match both the dialog items from kIconFirst and the icon resources from
// kFirstIcon, since one index serves all three: index 2 is 5 sides, item 14 and icon 2002.
constexpr std::int16_t kSides[6] = {3, 4, 5, 6, 8, 10};
constexpr std::int16_t kFields[] = {kField, 0};

// The icon item of a side count, 0 when it has none.
std::int16_t IconOf(std::int16_t sides) {
  // For example, 8 sides is index 4 and gives item 16, while 7 sides is not in the table and gives
  // 0. Real icon items start at 12, so 0 cannot be mistaken for one.
  for (std::int16_t i = 0; i < 6; ++i)
    if (kSides[i] == sides) return static_cast<std::int16_t>(kIconFirst + i);
  return 0;
}

// Draws one side-count icon, inverted when it stands for the current count. The highlight is
// worked out from gPolygonSegments at each drawing and kept nowhere else, so whoever changes the
// count must redraw the items concerned, as SetSides does. The port of the caller is put back at
// the end.
void DrawIcon(DialogPtr d, std::int16_t item) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  // The title rule has no item of its own here; tying it to the first icon draws it once per pass
  // instead of six times.
  if (item == kIconFirst) DrawDialogTitleRule(d);
  Rect r{};
  GetDialogItemRect(d, item, &r);
  // The icon keeps its 32 by 32 size whatever the size of the item, centred on it.
  ResizeRectAroundCenter(&r, kIconSize, kIconSize);
  EraseRect(&r);
  if (IconHandle icon = GetIcon(static_cast<std::int16_t>(kFirstIcon + item - kIconFirst))) PlotIcon(&r, icon);
  // The cast works only while Rect has the same field order and widths as the Win32 RECT.
  if (IconOf(gPolygonSegments) == item) win32::InvertRect(gCurrentPortDC, reinterpret_cast<const win32::RECT*>(&r));
  const RGBColor gray{0x8000, 0x8000, 0x8000};
  // The frame lies 2 pixels outside the icon on each side, 36 by 36 in all, so inverting the icon
  // does not touch it.
  const Rect frame{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2};
  RGBForeColor(&gray);
  FrameRect(&frame);
  // The foreground colour belongs to the port and would otherwise stay gray for whatever is drawn
  // there next.
  ForeColor(blackColor);
  SetPort(saved);
}

// A text that can become a number as more is typed is not read yet.
bool Typed(DialogPtr d) {
  char text[256];
  GetDialogText(d, kField, text);
  return text[0] && std::strcmp(text, "-") != 0 && std::strcmp(text, "+") != 0;
}

// Stores the count and moves the highlight, redrawing only icons whose state changed. The setting
// must be stored before the redraws because DrawIcon compares against it. From 6 to 8 sides, items
// 15 and 16 are redrawn; from 6 to 7 only item 15, which loses its highlight; from 7 to 9 none.
void SetSides(DialogPtr d, std::int16_t sides) {
  const std::int16_t old = IconOf(gPolygonSegments);
  gPolygonSegments = sides;
  const std::int16_t now = IconOf(sides);
  if (old && old != now) RedrawUserItem(d, old);
  if (now && now != old) RedrawUserItem(d, now);
}

void Open(DialogPtr d, std::int32_t) {
  ShowRadioGroup(d, kMethodFirst, 3, gCircleInputMethod);
  ShowRadioGroup(d, kThroughFirst, 2, gConstructThrough);
  ShowInteger(d, kField, gPolygonSegments);
  for (std::int16_t i = 0; i < 6; ++i) SetDialogUserItem(d, static_cast<std::int16_t>(kIconFirst + i), DrawIcon);
  SaveOption(d, gCircleInputMethod);
  SaveOption(d, gConstructThrough);
  // Saved here, unlike the count of the circle dialog, because typing and icon clicks change it
  // before OK.
  SaveOption(d, gPolygonSegments);
  SetFocusedField(d, kField);
}

// Applies the real limits, 3 to 16383, which the reading during typing leaves open. Storing
// through SetSides keeps the highlighted icon in step with the field.
std::int16_t Check(DialogPtr d, std::int16_t) {
  std::int16_t sides = gPolygonSegments;
  if (ReadIntegerField(d, kField, &sides, FieldName(65), 3, 16383)) return 1;
  SetSides(d, sides);
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kMethodFirst && item < kMethodFirst + 3) {
    ClickRadio(d, kMethodFirst, item, gCircleInputMethod);
  } else if (item >= kThroughFirst && item < kThroughFirst + 2) {
    ClickRadio(d, kThroughFirst, item, gConstructThrough);
  } else if (item >= kIconFirst && item < kIconFirst + 6) {
    // Item 17, for example, is index 5 and gives 10 sides.
    SetSides(d, kSides[item - kIconFirst]);
    ShowInteger(d, kField, gPolygonSegments);
    SetFocusedField(d, kField);
    // Selects the whole text, so that the next digit typed replaces the count instead of being
    // added to it.
    SelIText(d, kField, 0, 32767);
  }
}

std::int16_t Finish(DialogPtr, std::int16_t accepted) {
  if (accepted) UpdateShapeSegments();
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};

}  // namespace polygon

// Reads the count during typing so that the highlighted icon follows the field, then passes the
// same message on to the shared handler. Typing 10 first takes 1, which has no icon and clears the
// highlight, and then 10, which lights item 17. The wide range is needed for such halfway values:
// with a lower limit of 3, the 1 would already be refused.
win32::INT_PTR PolygonOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  // Every command of the field while it has the focus (each key typed): the count is read
  // in a wider range and taken at once when it reads.
  if (m == win32::WM_COMMAND && !gIgnoreDialogCommands && win32::LOWORD(w) == polygon::kField &&
      win32::HIWORD(w) == 0 && FocusedField(d) == polygon::kField && polygon::Typed(d)) {
    std::int16_t sides = gPolygonSegments;
    if (ReadIntegerField(d, polygon::kField, &sides, FieldName(65), -16383, 16383) == 0) polygon::SetSides(d, sides);
  }
  return RunOptionDialog(polygon::kDialog, d, m, w, l);
}

// ---------------------------------------------------------------------------------------------
// 2D and 3D Enclosure Options (5041-5044)

namespace enclosure {

constexpr std::int16_t kJustifyFirst = 5;
constexpr std::int16_t kStatus = 9;
constexpr std::int16_t kWall = 10;
constexpr std::int16_t kTop = 11;
constexpr std::int16_t kBase = 12;
constexpr std::int16_t kTopOpen = 16;
constexpr std::int16_t kTopClosed = 17;
constexpr std::int16_t kBaseOpen = 19;
constexpr std::int16_t kBaseClosed = 20;
constexpr std::int16_t kDirectionFirst = 21;
constexpr std::int16_t kPictureItem = 23;
constexpr std::int16_t kFirstPicture = 3000;
constexpr std::int16_t kPictureSize = 50;
constexpr std::int16_t kFields[] = {kWall, kTop, kBase, 0};

// Holds what the callbacks need between messages: the dialog variant and the four pictures of the
// end choices. The pictures are owned here from Open until ReleasePictures.
struct State {
  std::int16_t kind = 0;
  PicHandle pictures[4]{};
};
State gState;

// The ids 5041 to 5044 give the kinds 0 to 3, so 5043 and 5044 are the 3D dialogs. Only they have
// pictures, end choices, top and base thicknesses and a direction.
bool ThreeD() { return gState.kind >= 2; }

// Builds a 50 by 50 square from two other items: its right edge is that of the base field and its
// top that of the closed-top check box. With a field ending at 200 and a box starting at 120, the
// square is 150, 120, 200, 170.
Rect PictureArea(DialogPtr d) {
  Rect field{}, closed{};
  GetDialogItemRect(d, kBase, &field);
  GetDialogItemRect(d, kTopClosed, &closed);
  return Rect{field.right - kPictureSize, closed.top, field.right, closed.top + kPictureSize};
}

void Draw(DialogPtr d, std::int16_t) {
  GrafPtr saved = CurrentPort();
  SetPort(d);
  DrawDialogTitleRule(d);
  if (ThreeD()) {
    const Rect area = PictureArea(d);
    EraseRect(&area);
    // The range test protects the array index, since gEnclosureEnds runs from 1 to 4 and the
    // pictures from 0 to 3.
    if (gEnclosureEnds >= 1 && gEnclosureEnds <= 4 && gState.pictures[gEnclosureEnds - 1])
      DrawPicture(gState.pictures[gEnclosureEnds - 1], &area);
  }
  SetPort(saved);
}

// Clearing each handle after releasing it makes a repeated call harmless, which matters because
// both Finish and the dialog procedure call this.
void ReleasePictures() {
  for (PicHandle& p : gState.pictures) {
    if (p) KillPicture(p);
    p = nullptr;
  }
}

// Splits the one setting into its two parts: it equals 1, plus 2 for a closed top, plus 1 for a
// closed base. So 3 is a closed top with an open base, and 4 has both closed. The picture is
// redrawn because it depends on the same value.
void ShowEnds(DialogPtr d) {
  const bool topClosed = gEnclosureEnds >= 3, baseClosed = gEnclosureEnds % 2 == 0;
  ShowCheckBox(d, kTopOpen, !topClosed);
  ShowCheckBox(d, kTopClosed, topClosed);
  ShowCheckBox(d, kBaseOpen, !baseClosed);
  ShowCheckBox(d, kBaseClosed, baseClosed);
  RedrawUserItem(d, kPictureItem);
}

void Open(DialogPtr d, std::int32_t id) {
  gState = State{};
  gState.kind = static_cast<std::int16_t>(id - 5041);
  if (ThreeD()) {
    // The 3D dialog needs all four pictures. If one fails to load, those already loaded are
    // released and a Cancel command is posted, which the dialog handles only after this callback
    // has returned. Leaving here also skips showing and saving the settings, none of which has
    // changed by then.
    for (std::int16_t i = 0; i < 4; ++i) {
      gState.pictures[i] = GetPicture(static_cast<std::int16_t>(kFirstPicture + i));
      if (!gState.pictures[i]) {
        ReleasePictures();
        SysBeep(1);
        win32::PostMessageA(d, win32::WM_COMMAND, cancel, 0);
        return;
      }
    }
  }
  ShowRadioGroup(d, kJustifyFirst, 3, gEnclosureJustification);
  ShowLength(d, kWall, gEnclosureThickness[0]);
  if (ThreeD()) {
    ShowLength(d, kTop, gEnclosureThickness[1]);
    ShowLength(d, kBase, gEnclosureThickness[2]);
    ShowEnds(d);
    ShowRadioGroup(d, kDirectionFirst, 2, gExtrusionDirection);
  }
  // The status button is active only in kinds 0 and 2, the dialogs 5041 and 5043.
  SetItemActive(d, kStatus, gState.kind == 0 || gState.kind == 2);
  if (ThreeD()) {
    const Rect area = PictureArea(d);
    SetDialogItemRect(d, kPictureItem, &area);
  }
  // Installed for the 2D dialogs as well, since Draw also draws the title rule.
  SetDialogUserItem(d, kPictureItem, Draw);
  SaveOption(d, gExtrusionDirection);
  SaveOption(d, gEnclosureEnds);
  SaveOption(d, gEnclosureJustification);
  SaveOption(d, gEnclosureThickness);
  SetFocusedField(d, kWall);
}

// The fields 10, 11 and 12 map to the thickness indexes 0, 1 and 2, and kNames follows the same
// order. Other items have no thickness and pass unchecked, which keeps the index inside the array.
std::int16_t Check(DialogPtr d, std::int16_t field) {
  static constexpr std::int16_t kNames[3] = {20, 21, 22};
  const auto i = static_cast<std::int16_t>(field - kWall);
  if (i < 0 || i > 2) return 0;
  return ReadLengthField(d, field, &gEnclosureThickness[i], FieldName(kNames[i]), true);
}

// The open and closed check boxes of an end work as a pair, so each branch also tests the present
// state, and a click on the box already checked changes nothing. With a setting of 2, clicking the
// closed top gives 4, and clicking the open base then gives 3.
void Click(DialogPtr d, std::int16_t item) {
  const std::uint8_t ends = gEnclosureEnds;
  if (item >= kJustifyFirst && item < kJustifyFirst + 3) {
    ClickRadio(d, kJustifyFirst, item, gEnclosureJustification);
  } else if (item == kStatus) {
    RunDialog(5051);
    // The picture item is drawn again once the nested dialog has closed.
    RedrawUserItem(d, kPictureItem);
  } else if (!ThreeD()) {
    return;
  } else if (item == kTopOpen && gEnclosureEnds >= 3) {
    gEnclosureEnds = static_cast<std::uint8_t>(gEnclosureEnds - 2);
  } else if (item == kTopClosed && gEnclosureEnds <= 2) {
    gEnclosureEnds = static_cast<std::uint8_t>(gEnclosureEnds + 2);
  } else if (item == kBaseOpen && gEnclosureEnds % 2 == 0) {
    gEnclosureEnds = static_cast<std::uint8_t>(gEnclosureEnds - 1);
  } else if (item == kBaseClosed && gEnclosureEnds % 2 == 1) {
    gEnclosureEnds = static_cast<std::uint8_t>(gEnclosureEnds + 1);
  } else if (item >= kDirectionFirst && item < kDirectionFirst + 2) {
    ClickRadio(d, kDirectionFirst, item, gExtrusionDirection);
  }
  // Comparing with the value at entry refreshes the four boxes and the picture only when an end
  // really changed.
  if (gEnclosureEnds != ends) ShowEnds(d);
}

std::int16_t Finish(DialogPtr, std::int16_t accepted) {
  if (accepted) ReleasePictures();
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};

}  // namespace enclosure

win32::INT_PTR EnclosureOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  // The shared handler goes first, so it has finished with the message before the pictures are
  // released. After an accepted dialog Finish has already released them, and a second call finds
  // only null handles.
  const win32::INT_PTR result = RunOptionDialog(enclosure::kDialog, d, m, w, l);
  // However the dialog ends, its pictures go.
  if (m == win32::WM_COMMAND && (win32::LOWORD(w) == cancel || win32::LOWORD(w) == 0xfffe)) enclosure::ReleasePictures();
  return result;
}

// ---------------------------------------------------------------------------------------------
// Attach Options (5007)

namespace attach {

constexpr std::int16_t kSegmentFirst = 10;
constexpr std::int16_t kFaceFirst = 14;
constexpr std::int16_t kTypeFirst = 22;

void Open(DialogPtr d, std::int32_t) {
  // The segment setting counts from 1 but the radio group from 0, hence the subtraction; the face
  // setting already counts from 0.
  ShowRadioGroup(d, kSegmentFirst, 4, gAttachSegmentAdjust - 1);
  ShowRadioGroup(d, kFaceFirst, 5, gAttachFaceAdjust);
  ShowRadioGroup(d, kTypeFirst, 2, gAttachEntireObject);
  SaveOption(d, gAttachSegmentAdjust);
  SaveOption(d, gAttachFaceAdjust);
  SaveOption(d, gAttachEntireObject);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kSegmentFirst && item < kSegmentFirst + 4) {
    // ClickRadio works on a zero-based copy, which is written back only when it reports a change.
    // Item 12 is choice 2 and is stored as 3.
    std::int16_t choice = static_cast<std::int16_t>(gAttachSegmentAdjust - 1);
    if (ClickRadio(d, kSegmentFirst, item, choice)) gAttachSegmentAdjust = static_cast<std::int16_t>(choice + 1);
  } else if (item >= kFaceFirst && item < kFaceFirst + 5) {
    ClickRadio(d, kFaceFirst, item, gAttachFaceAdjust);
  } else if (item >= kTypeFirst && item < kTypeFirst + 2) {
    ClickRadio(d, kTypeFirst, item, gAttachEntireObject);
  }
}

// There are no edit fields, so the check and field slots are empty, and clicks alone change the
// settings.
constexpr OptionDialog kDialog = {Open, nullptr, Click, nullptr, nullptr};

}  // namespace attach

win32::INT_PTR AttachOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(attach::kDialog, d, m, w, l);
}

// ---------------------------------------------------------------------------------------------
// Transformation Multi-Copy (5000)

namespace multicopy {

constexpr std::int16_t kDivideFirst = 4;
constexpr std::int16_t kCount = 7;
constexpr std::int16_t kBigAngle = 8;
constexpr std::int16_t kFields[] = {kCount, 0};

void Open(DialogPtr d, std::int32_t) {
  ShowRadioGroup(d, kDivideFirst, 2, gMultiCopyDivide);
  ShowInteger(d, kCount, gMultiCopyCount);
  ShowCheckBox(d, kBigAngle, gBigAngleRotation);
  // The big-angle box applies only when the distance is divided. Click repeats this rule after a
  // change of the radio group, so both places must agree.
  SetItemActive(d, kBigAngle, gMultiCopyDivide == 1);
  SaveOption(d, gMultiCopyDivide);
  SaveOption(d, gMultiCopyCount);
  SaveOption(d, gBigAngleRotation);
  SetFocusedField(d, kCount);
}

// The count is read straight into the setting, which Open has saved for Cancel. The lowest
// accepted count is 2.
std::int16_t Check(DialogPtr d, std::int16_t) {
  return ReadIntegerField(d, kCount, &gMultiCopyCount, FieldName(67), 2, 32767);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kDivideFirst && item < kDivideFirst + 2) {
    if (ClickRadio(d, kDivideFirst, item, gMultiCopyDivide)) SetItemActive(d, kBigAngle, gMultiCopyDivide == 1);
  } else if (item == kBigAngle) {
    ToggleOption(d, kBigAngle, gBigAngleRotation);
  }
}

constexpr OptionDialog kDialog = {Open, Check, Click, nullptr, kFields};

}  // namespace multicopy

win32::INT_PTR MultiCopyDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(multicopy::kDialog, d, m, w, l);
}

// ---------------------------------------------------------------------------------------------
// Object Duplication Offset (5038)

namespace duplication {

constexpr std::int16_t kLock = 4;
constexpr std::int16_t kFields[] = {6, 8, 10, 0};

// The offset fields are every second item: 6, 8 and 10 give the indexes 0, 1 and 2. This has to
// follow kFields if the items move.
std::int16_t IndexOf(std::int16_t field) { return static_cast<std::int16_t>((field - 6) / 2); }

void ShowAll(DialogPtr d) {
  for (std::int16_t i = 0; i < 3; ++i) ShowLength(d, kFields[i], gDuplicationOffset[i]);
}

void Open(DialogPtr d, std::int32_t) {
  ShowAll(d);
  ShowCheckBox(d, kLock, gDuplicationOffsetLock);
  SaveOption(d, gDuplicationOffset);
  SaveOption(d, gDuplicationOffsetLock);
  SetFocusedField(d, kFields[0]);
}

// Reads one offset and, with the lock on, copies it to the other two. If field 8 reads as 30, all
// three offsets become 30 and fields 6 and 10 are rewritten, while field 8 keeps the text as
// typed. A refused entry returns before any copying. The last argument of the read is false
// because an offset need not be above 0; the default of the third one is 0.
std::int16_t Check(DialogPtr d, std::int16_t field) {
  const std::int16_t i = IndexOf(field);
  if (i < 0 || i > 2) return 0;
  if (ReadLengthField(d, field, &gDuplicationOffset[i], FieldName(68), false)) return 1;
  if (gDuplicationOffsetLock) {
    for (double& v : gDuplicationOffset) v = gDuplicationOffset[i];
    for (std::int16_t k = 0; k < 3; ++k)
      if (k != i) ShowLength(d, kFields[k], gDuplicationOffset[k]);
  }
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  if (item != kLock) return;
  ToggleOption(d, kLock, gDuplicationOffsetLock);
  // On: the focused offset, once it reads, goes to the other two.
  if (gDuplicationOffsetLock && FocusedField(d)) Check(d, FocusedField(d));
}

constexpr OptionDialog kDialog = {Open, Check, Click, nullptr, kFields};

}  // namespace duplication

win32::INT_PTR DuplicationOffsetDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(duplication::kDialog, d, m, w, l);
}

// ---------------------------------------------------------------------------------------------
// Place On Segment/Point Options (2953)

namespace place {

constexpr std::int16_t kAlignFirst = 5;
constexpr std::int16_t kSnap = 9;
constexpr std::int16_t kApplyMacro = 10;
constexpr std::int16_t kHeadingItem = 11;
constexpr std::int16_t kMultiFirst = 12;
constexpr std::int16_t kBetweenFirst = 14;
constexpr std::int16_t kEndToEndFirst = 16;
constexpr std::int16_t kDistance = 20;
constexpr std::int16_t kCount = 21;
constexpr std::int16_t kTransformFirst = 23;
constexpr std::int16_t kCMesh = 24;
constexpr std::int16_t kMacroMenu = 261;
constexpr std::int16_t kPopupSlot = 0;
constexpr std::int16_t kFields[] = {kDistance, kCount, 0};

// True only while the macro pop-up is installed. Draw and the event filter test it before using
// the pop-up, and Finish before removing it.
bool gPopup = false;

// The last member is an index, not a count, hence the comparison with <=; an empty table has a
// negative one, and then no index passes.
bool MacroChosen() { return gPlaceMacroIndex >= 0 && gPlaceMacroIndex <= gMacroTable.last; }

// The count is used throughout the first mode, but in end-to-end mode only by method 1, the number
// of placements.
bool CountEditable() { return gPlaceMultiMode == 0 || gPlaceEndToEndMethod == 1; }

// Brings the active state of every dependent item in line with the settings. It works from the
// globals alone, so it can be called after any change and as often as needed.
void ApplyStates(DialogPtr d) {
  SetItemActive(d, kApplyMacro, MacroChosen());
  SetItemActive(d, kTransformFirst, MacroChosen() && gPlaceApplyMacro);
  for (std::int16_t i = 0; i < 2; ++i) SetItemActive(d, static_cast<std::int16_t>(kBetweenFirst + i), gPlaceMultiMode == 0);
  for (std::int16_t i = 0; i < 4; ++i)
    SetItemActive(d, static_cast<std::int16_t>(kEndToEndFirst + i), gPlaceMultiMode == 1);
  const bool editable = CountEditable();
  // The focus has to leave the count field before the field is locked, or typing would still go to
  // a field that no longer accepts it.
  if (!editable && FocusedField(d) == kCount) FocusField(d, kDistance);
  SetFieldEditable(d, kCount, editable);
}

void Draw(DialogPtr d, std::int16_t) {
  DrawDialogTitleRule(d);
  // Menu items count from 1 and macros from 0, so macro 0 is shown as item 1.
  if (gPopup && MacroChosen())
    DrawDialogPopup(d, kPopupSlot, static_cast<std::int16_t>(gPlaceMacroIndex + 1), gPlaceApplyMacro ? 1 : -1);
}

void Open(DialogPtr d, std::int32_t) {
  gPopup = false;
  // Brings the index in line with the present macro table before anything is shown. With last at
  // 4, an index of 7 becomes -1 and the flag is cleared, while an index of -1 becomes 0, so the
  // pop-up has a macro to show. This happens before the settings are saved, so Cancel returns to
  // the corrected flag, not the earlier one.
  if (gMacroTable.last < 0 || gPlaceMacroIndex > gMacroTable.last) {
    gPlaceMacroIndex = -1;
    gPlaceApplyMacro = 0;
  } else if (gPlaceMacroIndex < 0) {
    gPlaceMacroIndex = 0;
  }
  // A result of 0 means the pop-up was installed. Otherwise gPopup stays false and the dialog
  // opens without it.
  if (gMacroTable.last >= 0 && InstallDialogPopup(d, kMacroMenu, kApplyMacro, kPopupSlot) == 0) {
    gPopup = true;
    // The menu is emptied first so that entries it already holds do not mix with the macro names,
    // then filled in table order; the filter relies on item i + 1 being macro i.
    if (MenuHandle menu = GetMenuHandle(kMacroMenu)) {
      while (CountMItems(menu) > 0) DeleteMenuItem(menu, 1);
      for (std::int16_t i = 0; i <= gMacroTable.last; ++i) {
        unsigned char name[256];
        // A Pascal string of one space. AppendMenu gives some characters in its text a special
        // meaning, so a placeholder is added and the real name set afterwards, which
        // SetMenuItemText takes literally.
        const unsigned char blank[2] = {1, ' '};
        AppendMenu(menu, blank);
        CToPascalString(gMacroTable.macros[i].name, name);
        SetMenuItemText(menu, static_cast<std::int16_t>(i + 1), name);
      }
    }
    // The width depends on the names, so it is fitted only after the menu is filled.
    FitDialogPopupWidth(d, kPopupSlot);
  }
  ShowRadioGroup(d, kAlignFirst, 4, gPlaceAlignment);
  ShowCheckBox(d, kSnap, gPlaceSnapToPoints);
  ShowLength(d, kDistance, gPlaceSnapDistance);
  ShowCheckBox(d, kApplyMacro, gPlaceApplyMacro);
  ShowCheckBox(d, kTransformFirst, gPlaceTransformFirstCopy);
  ShowCheckBox(d, kCMesh, gPlaceGenerateCMesh);
  ShowRadioGroup(d, kMultiFirst, 2, gPlaceMultiMode);
  ShowRadioGroup(d, kBetweenFirst, 2, gPlaceBetweenMethod);
  ShowRadioGroup(d, kEndToEndFirst, 4, gPlaceEndToEndMethod);
  ShowInteger(d, kCount, gPlaceCount);
  SetDialogUserItem(d, kHeadingItem, Draw);
  // The list works only for settings of one type; the distance and the count have other types and
  // are saved separately.
  for (auto* setting : {&gPlaceAlignment, &gPlaceSnapToPoints, &gPlaceApplyMacro, &gPlaceTransformFirstCopy,
                        &gPlaceGenerateCMesh, &gPlaceMultiMode, &gPlaceBetweenMethod, &gPlaceEndToEndMethod})
    SaveOption(d, *setting);
  SaveOption(d, gPlaceSnapDistance);
  SaveOption(d, gPlaceCount);
  SetFocusedField(d, kDistance);
  // Comes last because it looks at the focused field and may move the focus away from the count.
  ApplyStates(d);
}

// The snap distance must be above 0, and the count must lie from 1 to 32767.
std::int16_t Check(DialogPtr d, std::int16_t field) {
  if (field == kDistance) return ReadLengthField(d, field, &gPlaceSnapDistance, FieldName(92), true);
  if (field == kCount) return ReadIntegerField(d, field, &gPlaceCount, FieldName(93), 1, 32767);
  return 0;
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kAlignFirst && item < kAlignFirst + 4) {
    ClickRadio(d, kAlignFirst, item, gPlaceAlignment);
  } else if (item == kSnap) {
    ToggleOption(d, kSnap, gPlaceSnapToPoints);
  } else if (item == kApplyMacro) {
    // Without a chosen macro the flag cannot be switched, so it is never turned on with no macro
    // to apply.
    if (!MacroChosen()) return;
    ToggleOption(d, kApplyMacro, gPlaceApplyMacro);
    // The pop-up is drawn by the heading item and its look depends on the flag, so that item has
    // to be redrawn.
    RedrawUserItem(d, kHeadingItem);
  } else if (item == kTransformFirst) {
    ToggleOption(d, kTransformFirst, gPlaceTransformFirstCopy);
  } else if (item == kCMesh) {
    ToggleOption(d, kCMesh, gPlaceGenerateCMesh);
  } else if (item >= kMultiFirst && item < kMultiFirst + 2) {
    ClickRadio(d, kMultiFirst, item, gPlaceMultiMode);
  } else if (item >= kBetweenFirst && item < kBetweenFirst + 2) {
    ClickRadio(d, kBetweenFirst, item, gPlaceBetweenMethod);
  } else if (item >= kEndToEndFirst && item < kEndToEndFirst + 4) {
    ClickRadio(d, kEndToEndFirst, item, gPlaceEndToEndMethod);
  }
  // Runs after every click that gets this far, since the modes, methods and macro flag all decide
  // which items are active.
  ApplyStates(d);
}

// Removes the pop-up whether or not the dialog was accepted, and clears the flag so that neither
// Draw nor the filter uses it afterwards.
std::int16_t Finish(DialogPtr d, std::int16_t) {
  if (gPopup) RemoveDialogPopup(d, kPopupSlot);
  gPopup = false;
  return 0;
}

constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFields};

}  // namespace place

// Cancel puts back every setting but the macro chosen in the pop-up, which is not saved.
win32::INT_PTR PlaceOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(place::kDialog, d, m, w, l);
}

// Offers each event to the macro pop-up first and passes whatever it does not take to the default
// filter. The pop-up takes part only while it is installed, a macro is chosen and applying it is
// switched on.
std::int16_t PlaceOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  std::int16_t chosen = 0;
  if (place::gPopup && gPlaceApplyMacro && place::MacroChosen() &&
      ClickDialogPopup(dialog, event, place::kPopupSlot, static_cast<std::int16_t>(gPlaceMacroIndex + 1), &chosen)) {
    // The choice counts from 1, so item 3 selects macro 2; 0 means nothing was picked and the
    // index stays.
    if (chosen > 0) gPlaceMacroIndex = static_cast<std::int16_t>(chosen - 1);
    // Returning 1 marks the event as handled, and -1 is no item of this dialog, so the click
    // triggers no item action. The caller may pass a null item pointer.
    if (item) *item = -1;
    return 1;
  }
  return DefaultDialogFilter(dialog, event, item);
}

// ---------------------------------------------------------------------------------------------
// Terrain Model Options (5012)

namespace terrain {

constexpr std::int16_t kPrecheck = 7;
constexpr std::int16_t kTypeFirst = 8;
constexpr std::int16_t kMeshOptions = 11;
constexpr std::int16_t kContourFirst = 12;
constexpr std::int16_t kSite = 14;
constexpr std::int16_t kInterval = 15;
constexpr std::int16_t kSmoothDistance = 16;
constexpr std::int16_t kSmooth = 17;
constexpr std::int16_t kInterpolationFirst = 19;
constexpr std::int16_t kTriangulate = 23;
constexpr std::int16_t kStatus = 24;
constexpr std::int16_t kFields[] = {kSite, kInterval, kSmoothDistance, 0};

// Mesh options and interpolation belong to type 2, and the triangulation box to type 0; with type
// 1 all of them are inactive. Called on opening and again whenever the type changes.
void ApplyType(DialogPtr d) {
  const bool mesh = gTerrainModelType == 2;
  SetItemActive(d, kMeshOptions, mesh);
  for (std::int16_t i = 0; i < 4; ++i) SetItemActive(d, static_cast<std::int16_t>(kInterpolationFirst + i), mesh);
  SetItemActive(d, kTriangulate, gTerrainModelType == 0);
}

void Open(DialogPtr d, std::int32_t) {
  ShowRadioGroup(d, kTypeFirst, 3, gTerrainModelType);
  ShowRadioGroup(d, kInterpolationFirst, 4, gTerrainInterpolation);
  ShowCheckBox(d, kTriangulate, gTerrainTriangulateFlat);
  ShowLength(d, kSite, gTerrainHeights[0]);
  ShowRadioGroup(d, kContourFirst, 2, gTerrainContourHeights);
  ShowLength(d, kInterval, gTerrainHeights[1]);
  ShowCheckBox(d, kSmooth, gTerrainSmoothContours);
  ShowLength(d, kSmoothDistance, gTerrainHeights[2]);
  ShowCheckBox(d, kPrecheck, gTerrainPrecheck);
  ApplyType(d);
  for (auto* setting : {&gTerrainModelType, &gTerrainInterpolation, &gTerrainTriangulateFlat, &gTerrainContourHeights,
                        &gTerrainSmoothContours, &gTerrainPrecheck})
    SaveOption(d, *setting);
  // The three heights are saved together as one array, because each field check writes its own
  // element directly.
  SaveOption(d, gTerrainHeights);
  SetFocusedField(d, kSite);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  // Turns the field into its index in gTerrainHeights; any other item gives -1 and passes
  // unchecked, before the array is touched.
  const std::int16_t i = field == kSite ? 0 : field == kInterval ? 1 : field == kSmoothDistance ? 2 : -1;
  if (i < 0) return 0;
  // Smoothing cuts each contour corner into pieces no longer than the distance: it must be
  // above 0, or the cutting never ends.
  return ReadLengthField(d, field, &gTerrainHeights[i], FieldName(1), field == kSmoothDistance);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kTypeFirst && item < kTypeFirst + 3) {
    // Only a real change of type calls for updating the dependent items.
    if (ClickRadio(d, kTypeFirst, item, gTerrainModelType)) ApplyType(d);
  } else if (item == kMeshOptions) {
    // Opens the mesh options on top of this dialog, which stays open and goes on when they close.
    RunDialog(5010);
  } else if (item >= kInterpolationFirst && item < kInterpolationFirst + 4) {
    ClickRadio(d, kInterpolationFirst, item, gTerrainInterpolation);
  } else if (item == kTriangulate) {
    ToggleOption(d, kTriangulate, gTerrainTriangulateFlat);
  } else if (item >= kContourFirst && item < kContourFirst + 2) {
    ClickRadio(d, kContourFirst, item, gTerrainContourHeights);
  } else if (item == kSmooth) {
    ToggleOption(d, kSmooth, gTerrainSmoothContours);
  } else if (item == kPrecheck) {
    ToggleOption(d, kPrecheck, gTerrainPrecheck);
  } else if (item == kStatus) {
    RunDialog(5071);
  }
}

constexpr OptionDialog kDialog = {Open, Check, Click, nullptr, kFields};

}  // namespace terrain

win32::INT_PTR TerrainOptionsDialogProc(win32::HWND d, win32::UINT m, win32::WPARAM w, win32::LPARAM l) {
  return RunOptionDialog(terrain::kDialog, d, m, w, l);
}
