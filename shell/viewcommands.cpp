/*
 * Carries out menu commands on the current window: display modes and scale, heights, views and
 * projections, options dialogs and the window toggles. Most view commands write angles, projection
 * kind or plane into the window's record and then go through ApplyViewChange, which rebuilds the
 * matrices, asks for a redraw and brings the menus up to date, so the record must be complete
 * before that call. Display commands set a mode and ask for recomputation, or render a dragged
 * rectangle at once. Several commands only interrupt a tool that is taking input and must then be
 * chosen again. The view checks are worked out afresh from the record's values.
 */
#include "shell/viewcommands.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/listpalettes.h"
#include "base/progress.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "display/images.h"
#include "display/lights.h"
#include "display/modes.h"
#include "input/toolinput.h"
#include "materials/styles.h"
#include "model/grouptools.h"
#include "model/instancegeometry.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/win32/user.h"
#include "render/renderrun.h"
#include "render/renderscene.h"
#include "render/rendersettings.h"
#include "shell/conewindow.h"
#include "shell/docwindows.h"
#include "shell/drawwindow.h"
#include "shell/help.h"
#include "shell/menubar.h"
#include "shell/windowstrip.h"
#include "symbols/libraries.h"
#include "text/plaintext.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "toolbox/windows.h"
#include "tools/generate/profiles.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/toolstate.h"
#include "tools/options/viewdialogs.h"
#include "tools/symbols/symbolspalette.h"
#include "tools/views/sundialogs.h"
#include "ui/layerlist.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/stylepalettes.h"
#include "views/camera.h"
#include "views/cone.h"
#include "views/extcursor.h"
#include "views/namedplanes.h"
#include "views/planes.h"
#include "views/planespalette.h"
#include "views/redraw.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;
// Compared with angles in radians, so a view within about 0.57 degrees of a preset still counts as
// that preset.
constexpr double kAngleTolerance = 0.01;
constexpr double kParameterTolerance = 0.0001;
constexpr std::int16_t kMenuTexts = 1024;

// Axonometric and perspective presets: X and Z.
constexpr double kAxonometricPresets[5][2] = {{60, 30}, {45, 45}, {20, 120}, {45, 220}, {30, 60}};
// Isometric presets: x and y.
constexpr double kIsometricPresets[6][2] = {{30, 60}, {15, 75}, {60, 30}, {15, 15}, {30, 30}, {45, 45}};
constexpr double kObliquePresets[6] = {30, 45, 60, 120, 135, 150};
// Standard views 1-6: X, Y and Z.
constexpr double kStandardViews[6][3] = {{0, 0, 0},   {180, 0, 180}, {90, 90, 0},
                                         {90, 270, 0}, {90, 90, 90},  {90, 270, 90}};

// The window kinds' dialogs: modeling windows have one, the other kind's id has none.
struct ItemDialog {
  std::int16_t item;
  std::int32_t dialog;
};
constexpr ItemDialog kModelingOptionDialogs[] = {
    {1, 5051},  {3, 5007},  {4, 5053},  {5, 5049},  {6, 5120},  {7, 5067},  {8, 5115},  {9, 5061},
    {10, 5043}, {11, 5045}, {12, 5117}, {13, 5074}, {14, 5010}, {15, 5055}, {16, 5073}, {17, 2953},
    {18, 5122}, {19, 5048}, {20, 5215}, {21, 5004}, {22, 5028}, {23, 5119}, {24, 5009}, {25, 5116},
    {26, 5114}, {27, 5118}, {28, 5008}, {29, 5005}, {30, 5012}, {31, 2969}, {32, 5029}, {33, 5060},
};
constexpr std::int16_t kHelixItem = 12;
constexpr ItemDialog kAttributeDialogs[] = {{1, 5203}, {2, 5207}, {3, 5206}, {4, 5202},
                                             {5, 5205}, {6, 5204}, {7, 8049}};

// The plane-view index of a plane projection, by slot.
std::vector<std::int16_t>& PlaneViewIndices() {
  static std::vector<std::int16_t> indices;
  return indices;
}
std::int16_t& PlaneViewIndex(std::int16_t slot) {
  auto& all = PlaneViewIndices();
  // Grows on demand and fills with 0, so a slot never written reads as the first pair of sides.
  // The slot must not be negative, and the returned reference lasts only until a call with a
  // higher slot resizes the vector.
  if (all.size() <= static_cast<std::size_t>(slot)) all.resize(static_cast<std::size_t>(slot) + 1, 0);
  return all[static_cast<std::size_t>(slot)];
}

// Null when there is no window table or the current index lies outside it; the menu commands rely
// on this as their test for a window.
WindowRecord* Current() {
  if (!gWindowRecords || gCurrentWindow < 0 || gCurrentWindow >= gWindowSlotCount) return nullptr;
  return &gWindowRecords[gCurrentWindow];
}

bool ValidWindow(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }
bool OptionHeld() { return KeyMapShows(kKeyMapOption); }
bool Modeling(const WindowRecord& w) { return w.kind == kModelWindowKind; }
// projectionKind holds 1 for isometric, 4 for oblique, 2 for perspective and 0 for axonometric, so
// the mask 5 covers the first two.
bool IsometricOrOblique(const WindowRecord& w) { return (w.projectionKind & 5) != 0; }
bool Perspective(const WindowRecord& w) { return (w.projectionKind & 2) != 0; }

// A tool waiting for input is only interrupted: true when one was.
bool InterruptWaitingTool() {
  if (!gToolInputActive) return false;
  gToolInputInterrupt = 1;
  return true;
}

void InvalidateDrawing(std::int16_t slot) { InvalidateWindowDrawing(slot); }

// Runs the options dialog first while the option modifier is held; false when it was refused.
bool OptionDialogAccepted(std::int32_t dialog) { return !OptionHeld() || RunDialog(dialog) == ok; }

void SetItemTextFromList(MenuHandle menu, std::int16_t item, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, kMenuTexts, index);
  // An empty list entry leaves the item's present title alone.
  if (text[0]) SetMenuItemText(menu, item, text);
}

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// Closing steps for the DoViewMenu items that break out of its switch. The items that return early
// either changed nothing or do their own refresh.
void CommonViewTail(std::int16_t slot) {
  SetProjectModified(&gWindowRecords[slot]);
  ApplyViewChange(slot);
  InvalidateRulers(slot, 0);
}

// A window is busy while a tool takes input in it (a shape being drawn, points being
// placed), and while a tool holds its plane.
bool WindowBusy(const WindowRecord& w) { return w.planeLock != 0 || gToolInputActive != 0; }

// Items 1-5, and 6 in isometric and oblique windows. A tool taking input on a plane of the
// other orientation is interrupted instead.
void ApplyPresetAngles(std::int16_t slot, std::int16_t item) {
  WindowRecord& w = gWindowRecords[slot];
  // When only the plane is held and no tool takes input, InterruptWaitingTool returns false and
  // the preset is applied all the same.
  if (WindowBusy(w) && w.activePlane > 3 && InterruptWaitingTool()) return;
  RestorePlaneAfterStandardView(slot);
  // Menu items count from 1 and table rows from 0: item 2 in an isometric window takes row 1, x =
  // 15 and y = 75 degrees.
  const int i = item - 1;
  if (w.projectionKind & 1) {
    w.inclinationX = kIsometricPresets[i][0] * kRadiansPerDegree;
    w.inclinationY = kIsometricPresets[i][1] * kRadiansPerDegree;
    w.viewRotation = 0.0;
    w.isoScaleX = 1.0;
  } else if (w.projectionKind & 4) {
    w.obliqueInclination = kObliquePresets[i] * kRadiansPerDegree;
    w.obliqueRotation = 0.0;
    // The axonometric table has five rows, one fewer than the other two, so item 6 must not reach
    // it.
    w.obliqueScale = 1.0;
  } else if (item <= 5) {
    w.standardView = -1;
    w.viewAngles[0] = kAxonometricPresets[i][0] * kRadiansPerDegree;
    w.viewAngles[1] = 0.0;
    w.viewAngles[2] = kAxonometricPresets[i][1] * kRadiansPerDegree;
    // A perspective view is defined by its eye, which has to be moved to agree with the new
    // angles.
    if (Perspective(w)) PlaceEyeFromAngles(slot);
  }
}

// Items 16-19; false when nothing changed.
bool ChangeProjectionKind(std::int16_t slot, std::int16_t kind) {
  WindowRecord& w = gWindowRecords[slot];
  const bool option = OptionHeld();
  // Choosing the kind already in use can still open its parameters, but it reports no change, so
  // DoViewMenu skips the refresh and does not mark the project modified.
  if (w.projectionKind == kind) {
    if (option) ViewParametersDialog(kind, 0);
    return false;
  }
  if (option && !ViewParametersDialog(kind, 0)) return false;
  // The conversions run while projectionKind still holds the old kind. Leaving perspective first
  // turns the camera into angles; entering it then derives eye and target from those angles.
  // Changing the kind first would make this test look at the new projection instead of the one
  // being left.
  if (Perspective(w)) SetViewFromEyeAndTarget(slot);
  if (kind & 2) {
    SetEyeAndTargetFromView(slot);
    w.projectionKind = 2;
    CenterViewOnTarget(slot);
  } else {
    w.projectionKind = kind;
  }
  w.standardView = -1;
  // Tests the new kind. Lumen field display is not offered in these projections, as DoDisplayMenu
  // refuses it there, so a window showing it falls back to wire frame.
  if (IsometricOrOblique(w)) {
    w.quickPaintOptions = 0;
    if (w.displayMode == kDisplayLumenField) w.displayMode = kDisplayWireFrame;
  }
  return true;
}

void EditConeOfVisionCommand(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  // The cone is edited in the windows, not in the menu: no title stays highlighted while
  // the bar is blocked.
  HiliteMenu(0);
  ClearPickList(slot, w.pickList, 1);
  // Tool input is switched off for the length of the edit and put back at the end, so there must
  // be no early return between here and the last lines.
  const std::int16_t savedKind = gToolInputKind;
  gToolInputKind = 0;
  if (w.window) HiliteWindow(w.window, false);
  if (w.standardView >= 0) RestorePlaneAfterStandardView(slot);
  SetMenuBarState(0, 0);
  SetCaptionDragEnabled(0);
  EnableMenuKeys(0);
  // Palettes take nothing out of the cone windows and nothing is torn off meanwhile.
  gConeModeActive = 1;
  EditConeOfVision(slot);
  gConeModeActive = 0;
  // Each block set before the edit is lifted here in reverse order. One left out would keep the
  // menu keys, the caption dragging or the menu bar switched off after the edit.
  EnableMenuKeys(1);
  SetCaptionDragEnabled(1);
  SetMenuBarState(1, 0);
  if (w.window) HiliteWindow(w.window, true);
  // DoViewMenu returns straight after this command without its common tail, so the redraw, the
  // palette and the menus are brought up to date here.
  MarkWindowRedraw(slot);
  RefreshViewsPalette(slot);
  RebuildWindowsMenu();
  UpdateViewMenuItems();
  UpdateDisplayScaleItems(slot);
  gToolInputKind = savedKind;
  UpdatePaletteClipRegion();
  ShowActiveToolTitle();
}

// The box is least x, least y, greatest x, greatest y. It must start inverted, and the four tests
// are independent because the first point has to set both the lower and the upper bounds.
void AddToBox(double box[4], const ModelPoint& p) {
  if (p.x < box[0]) box[0] = p.x;
  if (p.y < box[1]) box[1] = p.y;
  if (p.x > box[2]) box[2] = p.x;
  if (p.y > box[3]) box[3] = p.y;
}

void AddPoint(std::int16_t slot, const ObjectRecord& o, std::int32_t point, double box[4]) {
  // lastPoint is the last valid index, not a count, so an index equal to it is still good. Others
  // are passed over without touching the box.
  if (point < 0 || point > o.lastPoint) return;
  // Projected in a copy, since ProjectToView writes its result over the point and the object's own
  // points must stay in model coordinates.
  ModelPoint p = o.points[point];
  ProjectToView(slot, &p);
  AddToBox(box, p);
}

void AddWorldPoint(std::int16_t slot, ModelPoint p, double box[4]) {
  ProjectToView(slot, &p);
  AddToBox(box, p);
}

// An object by its points; a text by its frame's four corners, a symbol instance by its
// box's eight.
void AddObject(std::int16_t slot, const ObjectRecord& o, double box[4]) {
  ModelPoint corners[8];
  // A text whose frame corners cannot be had is not dropped: it falls through to the tests below
  // and may be measured by its points.
  if (o.text && TextFrameCorners(&o, corners, 1)) {
    for (int k = 0; k < 4; ++k) AddWorldPoint(slot, corners[k], box);
    return;
  }
  if (o.symbol) {
    InstanceBoxCorners(slot, o.symbol, corners);
    for (const ModelPoint& c : corners) AddWorldPoint(slot, c, box);
    return;
  }
  for (std::int32_t p = 0; p <= o.lastPoint; ++p) AddPoint(slot, o, p, box);
}

void AddSegmentLoop(std::int16_t slot, const ObjectRecord& o, std::int32_t first, double box[4]) {
  if (first < 0 || first > o.lastSegment) return;
  std::int32_t s = first;
  // Follows next until it returns to the first segment. The step count also ends a chain that
  // never comes back: with lastSegment 3 at most four segments are visited.
  for (std::int32_t steps = 0; s >= 0 && s <= o.lastSegment && steps <= o.lastSegment; ++steps) {
    AddPoint(slot, o, o.segments[s].startPoint, box);
    s = o.segments[s].next;
    if (s == first) break;
  }
}

void AddOutlines(std::int16_t slot, const ObjectRecord& o, std::int32_t face, double box[4]) {
  if (face < 0 || face > o.lastFace) return;
  const std::int32_t first = o.faces[face].firstOutline;
  std::int32_t outline = first;
  // The outlines of a face are linked in a ring like the segments, and the walk has the same bound
  // on its steps.
  for (std::int32_t steps = 0; outline >= 0 && outline <= o.lastOutline && steps <= o.lastOutline; ++steps) {
    AddSegmentLoop(slot, o, o.outlines[outline].firstSegment, box);
    outline = o.outlines[outline].next;
    if (outline == first) break;
  }
}

void RunOptionsDialogPlaced(std::int16_t palette, void (*show)(const Rect*)) {
  Rect place{};
  // Stays null when the palette has no window or its rectangle cannot be read. Otherwise it points
  // at a local, so show must not keep the pointer after it returns.
  const Rect* where = nullptr;
  if (WindowPtr p = ListPaletteWindow(palette)) {
    win32::RECT r{};
    if (win32::GetWindowRect(p, &r)) {
      place = Rect{r.left, r.top, r.right, r.bottom};
      where = &place;
    }
  }
  show(where);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Display

void DoDisplayMenu(std::int16_t item) {
  WindowRecord* current = Current();
  if (!current) return;
  const std::int16_t slot = gCurrentWindow;
  WindowRecord& w = *current;
  switch (item) {
    case 1:
    case 2:
    case 3: {
      const double s = w.displayScale;
      // Halves, keeps or doubles the scale: from 2 the three items give 1, 2 and 4. Item 2 sets
      // the value already there but still redraws the window.
      SetDisplayScale(slot, item == 1 ? s / 2 : item == 2 ? s : s * 2);
      UpdateDisplayScaleItems(slot);
      InvalidateDrawing(slot);
      break;
    }
    case 4: {
      const double before = w.displayScale;
      RunDialog(2946);
      // The scale itself is compared, not the dialog's result, so the window is redrawn only when
      // the value really changed.
      if (w.displayScale != before) {
        UpdateDisplayScaleItems(slot);
        InvalidateDrawing(slot);
      }
      break;
    }
    case 6:
      if (!OptionDialogAccepted(Modeling(w) ? 5020 : 5037)) return;
      InvalidateDrawing(slot);
      InvalidateDisplayImages(slot, 0);
      w.displayMode = kDisplayWireFrame;
      break;
    case 7:
      if (!OptionDialogAccepted(5065)) return;
      // Recomputation is asked for only when bit 0 of the options is clear and the window was in
      // another mode. The test must therefore come before displayMode is overwritten.
      if (!(w.quickPaintOptions & 1) && w.displayMode != kDisplayQuickPaint) w.recomputeDisplay = 1;
      InvalidateDrawing(slot);
      InvalidateDisplayImages(slot, 0);
      w.displayMode = kDisplayQuickPaint;
      break;
    case 8:
    case 9:
      if (!OptionDialogAccepted(item == 8 ? 5025 : 5019)) return;
      w.recomputeDisplay = 1;
      w.displayMode = item == 8 ? kDisplayHiddenLine : kDisplaySurfaceRender;
      InvalidateDisplayImages(slot, 0);
      InvalidateDrawing(slot);
      SetProgressShowDelay(0);
      break;
    case 10:
    case 11: {
      const bool lumen = item == 11;
      // Its item is disabled there; its key equivalent must not reach it either.
      if (lumen && IsometricOrOblique(w)) return;
      // Interrupting the tool uses up the command: neither the dialog nor the render follows until
      // the item is chosen again.
      if (InterruptWaitingTool()) return;
      if (!OptionDialogAccepted(lumen ? 8052 : 5200)) return;
      // Read after the dialog, which may have changed these very settings.
      const std::int32_t flags = lumen ? w.renderSettings.flags : w.shadedSettings.flags;
      w.displayMode = lumen ? kDisplayLumenField : kDisplayShadedRender;
      if (flags & 0x20) {
        // Set Image Size: the user drags the rectangle to render at once, over the image shown.
        Rect r{};
        // Covers both preparation and finish. The preparation's code is handed to the finisher
        // with no early exit, so the flag is cleared whatever the code was.
        gRegionRender = 1;
        // An update that found no memory while the rectangle was dragged asks for the
        // window to be computed again: that request must outlast the region's render.
        gWindowRecords[slot].recomputeDisplay = 0;
        const std::int32_t code = PrepareRenderScene(slot, lumen ? 1 : 0, &r, 0);
        if (lumen)
          FinishLumenFieldRender(slot, &r, code);
        else
          FinishShadedRender(slot, &r, code);
        gRegionRender = 0;
        // A picture cut short for memory (told already) is not kept as whole: the next
        // update computes the window again.
        WindowRecord& drawn = gWindowRecords[slot];
        drawn.recomputeDisplay = RenderEndedShort(slot) || drawn.recomputeDisplay ? 1 : 0;
      } else {
        // Nothing is rendered here: the window is marked for computing and its drawing
        // invalidated, which leaves the work to the update.
        w.recomputeDisplay = 1;
        InvalidateDrawing(slot);
        SetProgressShowDelay(0);
      }
      break;
    }
    case 13:
      ClearRenderingMemory(slot, 1, 1);
      break;
    case 14:
      if (w.project.projectFlags) *w.project.projectFlags ^= 0x800;
      UpdateRenderMenuItems();
      break;
    case 15:
      ToggleDoubleSidedSurfaces(slot);
      UpdateRenderMenuItems();
      break;
    case 17:
      RunDialog(2999);
      break;
    case 18:
      RunDialog(6504);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Heights

double HeightForMenuItem(std::int16_t* index) {
  // Takes a zero-based position in the height list and reports back through the same pointer: a
  // position when that item should be checked, -1 when the checks should stay as they are, or
  // kHeightChoiceCancelled. A null pointer simply asks for the current height.
  const WindowRecord* w = Current();
  const bool metric = w && w->unitFormat ? w->unitFormat->unitType == kMetricUnits : false;
  const HeightList& list = gHeightLists[metric ? 1 : 0];
  // The items are counted as the menu shows them: no more heights than it holds.
  const std::int16_t n = ShownHeightsLast(list);
  const std::int16_t k = index ? *index : -1;
  // n is the last height's position, with the two dialog items at n + 2 and n + 3. With ten
  // heights n is 9, so DoHeightsMenu reaches these dialogs from menu items 14 and 15.
  if (k >= 0 && k <= n && list.values) return list.values[k];
  if (k == n + 2) {
    const double before = gCurrentHeight;
    if (RunDialog(2981) != ok) {
      if (index) *index = kHeightChoiceCancelled;
      return gCurrentHeight;
    }
    // The limit is the smallest normal float, so practically any difference counts as a change. A
    // changed height returns -1; an unchanged one keeps the position, and the Custom item itself
    // gets the check.
    if (std::fabs(gCurrentHeight - before) > 1.1754944e-38 && index) *index = -1;
    return gCustomHeight;
  }
  if (k == n + 3) {
    const std::int16_t result = RunDialog(2923);
    if (index) *index = result == ok ? std::int16_t{-1} : kHeightChoiceCancelled;
    return gCurrentHeight;
  }
  return gCurrentHeight;
}

void DoHeightsMenu(std::int16_t item) {
  MenuHandle menu = gMenuHandles[kHeightsMenuIndex];
  // Checks one item and clears the others, stopping at an item with empty text or after 100 items.
  auto checkOnly = [&](std::int16_t checked) {
    if (!menu) return;
    const std::int16_t count = CountMItems(menu);
    for (std::int16_t i = 1; i <= 100 && i <= count; ++i) {
      unsigned char text[256];
      GetMenuItemText(menu, i, text);
      if (text[0] == 0) break;
      CheckItem(menu, i, i == checked);
    }
  };
  if (item == 1) {
    gHeightInputMode = 1;
    checkOnly(1);
    return;
  }
  // The dialogs of Custom... and Edit Menu... see the height mode they would leave;
  // Cancel in them leaves the mode, the height and the checks as they were.
  const std::int16_t mode = gHeightInputMode;
  gHeightInputMode = 0;
  // The heights start at menu item 3, so item 3 is position 0. The same offset is added back
  // before checking the item.
  std::int16_t k = static_cast<std::int16_t>(item - 3);
  const double height = HeightForMenuItem(&k);
  if (k == kHeightChoiceCancelled) {
    gHeightInputMode = mode;
    return;
  }
  // Stored only after the cancel test, so a cancelled dialog does not write the height here.
  gCurrentHeight = height;
  if (k != -1) checkOnly(static_cast<std::int16_t>(k + 3));
}

// ---------------------------------------------------------------------------------------------
// View

void DoViewMenu(std::int16_t item) {
  // Tested before the pending update is ended, so an interrupted command has no other effect.
  if ((item == 22 || item == 23) && InterruptWaitingTool()) return;
  EndPendingWindowUpdate();
  WindowRecord* current = Current();
  if (!current) return;
  const std::int16_t slot = gCurrentWindow;
  WindowRecord& w = *current;
  switch (item) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      ApplyPresetAngles(slot, item);
      break;
    case 6:
      if (IsometricOrOblique(w)) {
        ApplyPresetAngles(slot, 6);
        break;
      }
      if (RunDialog(2931) != ok) return;
      RestorePlaneAfterStandardView(slot);
      // The dialog leaves its angles in gCustomViewAngles. UpdateViewMenuItems later compares the
      // view with the same values to decide whether item 6 is checked.
      for (int i = 0; i < 3; ++i) w.viewAngles[i] = gCustomViewAngles[i];
      w.standardView = -1;
      if (Perspective(w)) PlaceEyeFromAngles(slot);
      break;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
      // Items 8 to 13 are sides 1 to 6. SetStandardProjection does its own refresh, so the common
      // tail is skipped.
      SetStandardProjection(static_cast<std::int16_t>(item - 7));
      return;
    case 16:
    case 17:
    case 18:
    case 19: {
      // The order of the menu differs from the values of projectionKind: item 18 stands for 4 and
      // item 19 for 2.
      static constexpr std::int16_t kKinds[4] = {0, 1, 4, 2};
      if (!ChangeProjectionKind(slot, kKinds[item - 16])) return;
      break;
    }
    case 21:
      // A perspective view has its own eye and target: only a parallel view derives them.
      if (!IsometricOrOblique(w) && !Perspective(w)) SetEyeAndTargetFromView(slot);
      // A refused dialog returns before the tail, so the view is not rebuilt and the project is
      // not marked modified.
      if (!ViewParametersDialog(w.projectionKind, 0)) return;
      // A perspective view keeps the camera as given: its angles follow it, which a scroll
      // or zoom rebuilds it from, and so does the view's rectangle, which sets their steps.
      if (!IsometricOrOblique(w)) SetViewFromEyeAndTarget(slot);
      break;
    case 22:
      if (PrepareSunDialog(slot)) RunDialog(2950);
      break;
    case 23:
      EditConeOfVisionCommand(slot);
      return;
    default:
      return;
  }
  CommonViewTail(slot);
}

void SetStandardProjection(std::int16_t n) {
  WindowRecord* current = Current();
  if (!current || n < 1 || n > 6) return;
  const std::int16_t slot = gCurrentWindow;
  WindowRecord& w = *current;
  // While a tool takes input, its input is interrupted rather than its plane taken.
  if (WindowBusy(w)) {
    if (!InterruptWaitingTool()) SysBeep(2);
    return;
  }
  // The plane is saved only on the way in from a free view. Saving again when going from one
  // standard view to another would replace the user's plane with a standard one.
  if (w.standardView < 0) SavePlaneBeforeStandardView(slot);
  for (int i = 0; i < 3; ++i) w.viewAngles[i] = kStandardViews[n - 1][i] * kRadiansPerDegree;
  // The sides come in pairs: 1 and 2 give plane 0, 3 and 4 plane 1, 5 and 6 plane 2, and the even
  // one looks from the negative side. Side 4 is plane 1, negative, with angles 90, 270 and 0.
  w.standardView = static_cast<std::int16_t>((n - 1) / 2);
  w.negativeSide = (n % 2 == 0) ? 1 : 0;
  if (w.activePlane == 3 || w.activePlane == 7) SetStripIconState(slot, 'O', 0);
  w.activePlane = w.inputPlane = w.standardView;
  // The strip icons of planes 0, 1 and 2 are the letters F, G and H.
  SetStripIconState(slot, static_cast<std::int16_t>('F' + w.standardView), 1);
  // The plane's grid is drawn as the window's view options say (bit 3).
  for (std::int16_t& flag : w.planeDisplay) flag = 0;
  // One plane alone stays displayed after the clearing above: 2 shows it with its grid, 1 without.
  w.planeDisplay[w.activePlane] = (w.viewWords[kAxisFlagsWord] & 8) ? 2 : 1;
  if (Perspective(w))
    PlaceEyeFromAngles(slot);
  else
    InvalidateRulers(slot, 1);
  ApplyViewChange(slot);
  ClearCurrentNamedPlane(slot);
}

void DoProjectionsMenu(std::int16_t n) {
  if (InterruptWaitingTool()) return;
  WindowRecord* current = Current();
  if (!current || n < 1 || n > 6) return;
  const std::int16_t slot = gCurrentWindow;
  WindowRecord& w = *current;
  if (w.planeLock) {
    SysBeep(2);
    return;
  }
  // Every side is taken from the user's plane, kept in the fifth slot while a side view
  // rebuilt the arbitrary plane across itself.
  if (w.standardView == 3 && (w.planeWord == 3 || w.planeWord == 7))
    CopyReferencePlane(&w.savedArbitraryPlane, &w.planes[3]);
  ViewPlaneFromSide(slot, 3, n);
  if (Perspective(w)) PlaceEyeFromAngles(slot);
  if (n >= 3) {
    // The user's plane is set aside before the rebuild overwrites it. Sides 1 and 2 skip this
    // block and keep the plane as it is.
    CopyReferencePlane(&w.planes[3], &w.savedArbitraryPlane);
    // Recorded before activePlane is lowered further down, which is why the test above has to
    // accept 7 as well as 3.
    w.planeWord = w.activePlane;
    RebuildArbitraryPlaneFromPlane(slot, 3, n <= 4 ? 1 : 0);
  }
  w.negativeSide = (n % 2 == 0) ? 1 : 0;
  // standardView is 3 for all six sides, so the pair is kept separately for UpdateViewMenuItems.
  // Side 5 stores 2.
  PlaneViewIndex(slot) = static_cast<std::int16_t>((n - 1) / 2);
  w.standardView = 3;
  if (w.activePlane > 3) {
    SetStripIconState(slot, 'O', 0);
    // Values 4 to 7 are the other orientation of planes 0 to 3, so 7 becomes 3.
    w.activePlane = static_cast<std::int16_t>(w.activePlane - 4);
  }
  if (!Perspective(w)) InvalidateRulers(slot, 1);
  ApplyViewChange(slot);
}

// Brings everything that depends on the view into line with the record, so callers must have
// written the angles, kind and plane beforehand.
void ApplyViewChange(std::int16_t window) {
  if (!ValidWindow(window)) return;
  WindowRecord& w = gWindowRecords[window];
  UpdateViewMenuItems();
  // The Display menu's items that hang on the projection follow at once: their key
  // equivalents may come before the window is drawn again.
  UpdateRenderMenuItems();
  // Must come before the centring below, which projects the selected points and needs them in the
  // new view.
  BuildViewMatrices(&w);
  MarkWindowRedraw(window);
  InvalidateDrawing(window);
  if (!Perspective(w)) CenterViewOnSelection(window);
  w.recomputeDisplay = 1;
  for (std::int16_t& changed : w.viewChanged) changed = 1;
  ReattachExtendedCursor(window);
  // The named view's mark stays only while the view is the one it names.
  ClearCurrentNamedView(window);
  RefreshViewsPalette(window);
}

void CenterViewOnSelection(std::int16_t window) {
  if (!ValidWindow(window)) return;
  WindowRecord& w = gWindowRecords[window];
  // Does nothing for a window of the second kind, an empty selection or a project without objects;
  // last is an index, so a negative value means nothing is picked.
  if (w.kind == kSecondWindowKind || !w.pickList || w.pickList->last < 0 || !w.project.objects) return;
  // Starts inverted, so the first point added sets all four bounds, and a box nothing was added to
  // can be recognised afterwards.
  double box[4] = {1e14, 1e14, -1e14, -1e14};
  for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
    const PickEntry& e = w.pickList->entries[i];
    // A pick may name an object past the end of the table; it is left out and the others still
    // count.
    if (e.object < 0 || e.object > *w.project.lastObject) continue;
    const ObjectRecord& o = w.project.objects[e.object];
    const std::int32_t sub = e.subEntity;
    switch (OperandKind(e.kind)) {
      case 0:
        AddPoint(window, o, sub, box);
        break;
      case 1:
        if (sub < 0 || sub > o.lastSegment) break;
        // A segment stores only its start point, so the other end is taken from the start of its
        // mate. Without a valid mate the one point is used.
        AddPoint(window, o, o.segments[sub].startPoint, box);
        if (o.segments[sub].mate >= 0 && o.segments[sub].mate <= o.lastSegment)
          AddPoint(window, o, o.segments[o.segments[sub].mate].startPoint, box);
        break;
      case 2:
        if (sub >= 0 && sub <= o.lastOutline) AddSegmentLoop(window, o, o.outlines[sub].firstSegment, box);
        break;
      case 3:
        AddOutlines(window, o, sub, box);
        break;
      case kPickObject:
        AddObject(window, o, box);
        break;
      default:
        break;
    }
  }
  // Still inverted, so no pick gave a point: the view stays where it is.
  if (box[0] > box[2] || box[1] > box[3]) return;
  const double halfWidth = (w.viewRect[2] - w.viewRect[0]) / 2;
  const double halfHeight = (w.viewRect[3] - w.viewRect[1]) / 2;
  const double cx = (box[0] + box[2]) / 2;
  const double cy = (box[1] + box[3]) / 2;
  // The rectangle keeps its size and only moves. With a width of 100 and a selection from x = 200
  // to 240, the centre is 220 and the new rectangle runs from 170 to 270.
  SetViewRect(window, cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight);
}

void UpdateViewMenuItems() {
  const WindowRecord* current = Current();
  if (!current || current->kind == kSecondWindowKind) return;
  const WindowRecord& w = *current;
  MenuHandle view = gMenuHandles[kViewMenuIndex];
  MenuHandle projections = gMenuHandles[kProjectionsMenuIndex];
  if (!view) return;
  // The old checks are cleared first, because what follows sets at most one of these items and
  // never clears the rest.
  for (std::int16_t i = 1; i <= 13; ++i)
    if (i != 7) CheckItem(view, i, false);
  if (projections)
    for (std::int16_t i = 1; i <= 6; ++i) CheckItem(projections, i, false);
  std::int16_t checked = 0;
  if (IsometricOrOblique(w)) {
    for (std::int16_t i = 8; i <= 13; ++i) DisableItem(view, i);
    const bool isometric = (w.projectionKind & 1) != 0;
    for (std::int16_t i = 1; i <= 6; ++i)
      SetItemTextFromList(view, i, static_cast<std::int16_t>((isometric ? 19 : 25) + i));
    if (isometric) {
      // ApplyPresetAngles resets the rotation and a scale along with the angles, so a view with
      // other values there is not shown as a preset even when its inclinations match.
      const bool plain = Near(w.viewRotation, 0, kParameterTolerance) && Near(w.isoScaleX, 1, kParameterTolerance) &&
                         Near(w.isoScaleY, 1, kParameterTolerance) && Near(w.isoScaleZ, 1, kParameterTolerance);
      for (int i = 0; plain && i < 6 && !checked; ++i)
        if (Near(w.inclinationX, kIsometricPresets[i][0] * kRadiansPerDegree, kAngleTolerance) &&
            Near(w.inclinationY, kIsometricPresets[i][1] * kRadiansPerDegree, kAngleTolerance))
          checked = static_cast<std::int16_t>(i + 1);
    } else {
      const bool plain =
          Near(w.obliqueRotation, 0, kParameterTolerance) && Near(w.obliqueScale, 1, kParameterTolerance);
      for (int i = 0; plain && i < 6 && !checked; ++i)
        if (Near(w.obliqueInclination, kObliquePresets[i] * kRadiansPerDegree, kAngleTolerance))
          checked = static_cast<std::int16_t>(i + 1);
    }
  } else {
    for (std::int16_t i = 8; i <= 13; ++i) EnableItem(view, i);
    for (std::int16_t i = 1; i <= 6; ++i) SetItemTextFromList(view, i, static_cast<std::int16_t>(31 + i));
    if (w.standardView < 0) {
      for (int i = 0; i < 5 && !checked; ++i)
        if (Near(w.viewAngles[0], kAxonometricPresets[i][0] * kRadiansPerDegree, kAngleTolerance) &&
            Near(w.viewAngles[2], kAxonometricPresets[i][1] * kRadiansPerDegree, kAngleTolerance) &&
            Near(w.viewAngles[1], 0, kAngleTolerance))
          checked = static_cast<std::int16_t>(i + 1);
      // Tried after the presets, so custom angles that equal a preset check the preset's item
      // rather than item 6.
      if (!checked && Near(w.viewAngles[0], gCustomViewAngles[0], kAngleTolerance) &&
          Near(w.viewAngles[1], gCustomViewAngles[1], kAngleTolerance) &&
          Near(w.viewAngles[2], gCustomViewAngles[2], kAngleTolerance))
        checked = 6;
    } else if (w.standardView <= 2) {
      // The reverse of SetStandardProjection: plane 1 from the negative side gives 8 + 2 + 1 = 11,
      // the item of side 4.
      checked = static_cast<std::int16_t>(8 + 2 * w.standardView + (w.negativeSide ? 1 : 0));
    } else if (projections && gCurrentWindow >= 0) {
      // In a side view of the arbitrary plane the check goes to the projections menu: pair 2 from
      // the negative side gives 1 + 1 + 4 = 6.
      CheckItem(projections, static_cast<std::int16_t>(1 + (w.negativeSide ? 1 : 0) + 2 * PlaneViewIndex(gCurrentWindow)),
                true);
    }
  }
  if (checked) CheckItem(view, checked, true);
  // Has to follow the retitling above, which replaces the whole text and with it the shortcut.
  AddViewKeyShortcuts();
  CheckItem(view, 16, w.projectionKind == 0);
  CheckItem(view, 17, (w.projectionKind & 1) != 0);
  CheckItem(view, 18, (w.projectionKind & 4) != 0);
  CheckItem(view, 19, Perspective(w));
  UpdatePlaneMenus(gCurrentWindow);
}

void AddViewKeyShortcuts() {
  MenuHandle view = gMenuHandles[kViewMenuIndex];
  if (!view) return;
  for (std::int16_t i = 1; i <= 5; ++i) {
    unsigned char text[256];
    GetMenuItemText(view, i, text);
    std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
    // A tab means the shortcut is there already. Without this test repeated calls would keep
    // adding it.
    if (s.find('\t') != std::string::npos) continue;
    char shortcut[16];
    std::snprintf(shortcut, sizeof shortcut, "\tCtrl+%hd", i);
    s += shortcut;
    // The menu text is a Pascal string with a length of one byte, so it can hold no more than 255
    // characters.
    if (s.size() > 255) s.resize(255);
    std::int16_t mark = 0;
    // The mark is read before the title is replaced and set again afterwards, so the check does
    // not depend on surviving the new text.
    GetItemMark(view, i, &mark);
    text[0] = static_cast<unsigned char>(s.size());
    std::memcpy(text + 1, s.data(), s.size());
    SetMenuItemText(view, i, text);
    if (mark) CheckItem(view, i, true);
  }
}

void UpdatePlaneMenus(std::int16_t window) {
  if (!ValidWindow(window)) return;
  const WindowRecord& w = gWindowRecords[window];
  // Active planes 3 and 7 are the arbitrary plane in its two orientations; the side views are
  // taken from it, so they are offered only then, and not in isometric or oblique windows.
  const bool enable = (w.activePlane == 3 || w.activePlane == 7) && !IsometricOrOblique(w);
  MenuHandle view = gMenuHandles[kViewMenuIndex];
  MenuHandle projections = gMenuHandles[kProjectionsMenuIndex];
  for (MenuHandle menu : {view, projections}) {
    if (!menu) continue;
    // Item 0 stands for the whole menu, so the projections menu is switched as one, while in the
    // view menu only item 14 is.
    const std::int16_t item = menu == view ? 14 : 0;
    if (enable)
      EnableItem(menu, item);
    else
      DisableItem(menu, item);
  }
}

// ---------------------------------------------------------------------------------------------
// Options and submenus

void DoOptionsMenu(std::int16_t item) {
  WindowRecord* current = Current();
  // Items 32 and 33 are let through without a window, so current may be null from here on.
  if (!current && item != 32 && item != 33) return;
  const bool modeling = current && Modeling(*current);
  switch (item) {
    case 1:
      RunDialog(2944);
      break;
    case 2:
      RunDialog(5022);
      break;
    case 4:
      RunDialog(modeling ? 5038 : 5039);
      break;
    case 5:
      RunDialog(5210);
      break;
    case 6:
      RunDialog(2902);
      break;
    case 7:
      RunDialog(modeling ? 5052 : 5070);
      break;
    case 8:
      RunDialog(5030);
      break;
    case 10:
      RunDialog(modeling ? 5021 : 5037);
      break;
    case 11:
      DoLayersDialog(gCurrentWindow);
      break;
    case 12:
      RunDialog(5300);
      break;
    case 13:
      RunDialog(2945);
      break;
    case 15:
      RunDialog(3021);
      break;
    case 19:
    case 28:
      RunDialog(2939);
      break;
    case 20:
      RunPaletteDialog(kLightsListPalette, 0, 3004);
      break;
    case 21:
      RunDialog(2927);
      break;
    case 22:
      // A name still being typed in the palette is committed before the dialog opens, and the
      // palette is refreshed once the dialog has closed.
      CommitPaletteNameEdit(kGroupsListPalette);
      RunDialog(3006);
      RefreshListPalette(kGroupsListPalette);
      break;
    case 23: {
      // Remembered before the dialog, so that the body is redrawn afterwards exactly when it was
      // cleared here.
      const bool shown = ListPaletteWindow(kProfilesPalette) != nullptr;
      if (shown) ClearPaletteBody(kProfilesPalette);
      RunDialog(2938);
      if (shown) RedrawProfilesPalette();
      break;
    }
    case 24:
      OpenReferencePlanesDialog();
      break;
    case 25:
      RunOptionsDialogPlaced(kStylesListPalette, ShowSurfaceStylesDialog);
      break;
    case 32:
      ShowHelp();
      break;
    case 33:
      RunDialog(2900);
      break;
    default:
      break;
  }
  // Reached by every item that passed the window test, so the toggles are brought into line
  // whichever dialog ran. The base of 9 puts them at items 10 to 15.
  UpdateWindowsToggleItems(gCurrentWindow, gMenuHandles[kWindowsMenuIndex], 9);
}

void DoModelingOptionsMenu(std::int16_t item) {
  for (const ItemDialog& d : kModelingOptionDialogs) {
    if (d.item != item) continue;
    if (item == kHelixItem) {
      // From the menu the helix dialog belongs to no revolution type.
      const std::int8_t saved = gRevolutionType;
      gRevolutionType = -1;
      RunDialog(d.dialog);
      gRevolutionType = saved;
    } else {
      RunDialog(d.dialog);
    }
    return;
  }
}

void DoSymbolsMenu(std::int16_t item) {
  const WindowRecord* current = Current();
  switch (item) {
    case 1:
      RunOptionsDialogPlaced(kSymbolsListPalette, [](const Rect*) { OpenSymbolLibrariesDialog(); });
      break;
    case 2:
      // The two dialogs for modeling windows are skipped without a sound elsewhere; items 1 and 4
      // need no window.
      if (current && Modeling(*current)) RunDialog(5079);
      break;
    case 3:
      if (current && Modeling(*current)) RunDialog(5080);
      break;
    case 4:
      RunDialog(5085);
      break;
    default:
      break;
  }
}

void DoAttributesMenu(std::int16_t item) {
  for (const ItemDialog& d : kAttributeDialogs)
    if (d.item == item) RunDialog(d.dialog);
}

// Returns 0 when the item was dealt with and -3 for a bad window. An item not handled here gives
// -1 with the option modifier and -2 without it, so the caller can tell which was meant.
std::int16_t DoWindowsToggleItem(std::int16_t window, std::int16_t menu, std::int16_t base, std::int16_t item) {
  if (!ValidWindow(window)) return -3;
  MenuHandle handle = GetMenuHandle(menu);
  const bool option = OptionHeld();
  // With base 9, item 12 has offset 3 and toggles the plane axes, the first entry of kFlags.
  const std::int16_t offset = static_cast<std::int16_t>(item - base);
  std::int16_t result = 0;
  if (offset < 1 || offset > 6) {
    result = option ? -1 : -2;
  } else if (option) {
    // With the modifier held, an item opens related options instead of toggling. DoOptionsMenu
    // works on the current window, not on the one passed in.
    switch (offset) {
      case 1:
        DoOptionsMenu(5);
        break;
      case 2:
        result = -1;
        break;
      case 6:
        DoOptionsMenu(12);
        break;
      default:
        DoOptionsMenu(1);
        break;
    }
  } else if (offset == 1) {
    // The cursor is let go while still on, and taken up once on.
    if (gExtendedCursorFlags & 1) {
      ReleaseExtendedCursor();
      gExtendedCursorFlags &= ~1;
    } else {
      gExtendedCursorFlags |= 1;
      AttachExtendedCursor(window);
    }
  } else if (offset == 2) {
    result = -2;
  } else {
    static constexpr std::int16_t kFlags[4] = {kShowPlaneAxes, kShowWorldAxes, kShowGrid, kShowRulers};
    WindowRecord& w = gWindowRecords[window];
    // The exclusive or flips one bit and leaves the other flags in the same word alone.
    w.viewWords[kAxisFlagsWord] = static_cast<std::int16_t>(w.viewWords[kAxisFlagsWord] ^ kFlags[offset - 3]);
    // Offset 6 is the rulers, which need the window laid out again as well as redrawn.
    if (offset == 6) ApplyRulerLayout(window, 1);
    InvalidateDrawing(window);
  }
  UpdateWindowsToggleItems(window, handle, base);
  return result;
}

void UpdatePalettesMenuEnable() {
  MenuHandle menu = gMenuHandles[kPalettesMenuIndex];
  if (!menu) return;
  for (std::int16_t i = 1; i <= gPalettesMenuCount; ++i) {
    if (gPalettesHidden)
      DisableItem(menu, i);
    else
      EnableItem(menu, i);
  }
  unsigned char text[256];
  GetIndString(text, 1024, gPalettesHidden ? 19 : 18);
  // The last item is found by counting, and its title alone switches between entries 18 and 19 as
  // the palettes are shown or hidden.
  SetMenuItemText(menu, CountMItems(menu), text);
}
