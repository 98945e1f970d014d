/*
 * Carries out the icons of the current window's strip. DoWindowStripIcon sorts the code: planes,
 * orientation, snaps and one-shot view commands are done at once, and what is left goes to
 * ViewKeyTool, which switches the snaps off, runs the drag loop of RunViewKeyTool and puts them
 * back. gViewKeyTool is other than -1 while such a tool runs; an icon chosen meanwhile is left in
 * gRequestedStripIcon. A drawing tool waiting for input underneath learns of changes through
 * gToolInputInterrupt.
 */
#include "shell/windowstrip.h"

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "display/modes.h"
#include "input/rotateview.h"
#include "input/snapping.h"
#include "model/picklist.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "shell/docwindows.h"
#include "shell/drawwindow.h"
#include "shell/menubar.h"
#include "ui/prompts.h"
#include "shell/tooldispatch.h"
#include "input/toolinput.h"
#include "shell/viewcommands.h"
#include "shell/viewtools.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "toolbox/sound.h"
#include "toolbox/windows.h"
#include "tools/generate/generationtools.h"
#include "tools/options/toolstate.h"
#include "ui/coordinates.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"
#include "views/camera.h"
#include "views/extcursor.h"
#include "views/namedplanes.h"
#include "views/namedviews.h"
#include "views/redraw.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"
#include "views/zoomsettings.h"

namespace {

constexpr std::int16_t kShellErrors = 128;
constexpr std::int16_t kNoArbitraryPlane = 4;
constexpr std::int16_t kProjectionViewPlane = 27;
constexpr std::int16_t kNoViewRotation = 38;
constexpr std::int16_t kShortBeep = 2;
constexpr std::int16_t kLongBeep = 11;
constexpr std::int16_t kMessagesDialog = 2920;
constexpr std::int16_t kMessagesIcon = 130;
constexpr int kKeyShift = 32;
constexpr int kKeyAllWindows = 35;
constexpr std::int16_t kViewDragInput = 200;

// The repeat option for the view key tool in progress.
std::uint8_t gRepeatState = 0;

// The map is an array of bytes with the lowest bit first: key 35 is bit 3 of byte 4.
bool KeyDown(const KeyMap keys, int key) { return (keys[key >> 3] >> (key & 7)) & 1; }

// Presses or releases (toggles) an icon of the current window's strip.
void ToggleStripIcon(std::int16_t slot, std::int16_t code) {
  WindowRecord& w = gWindowRecords[slot];
  SelectPaletteTool(w.window, &w.stripRect, gWindowStripPaletteIndex, code, 0);
}

// Does nothing unless a tool is waiting for input. The callers here pass 1 when an icon is chosen
// during a view tool, 2 after a snap change and 3 after a plane or view change.
void WaitingToolGets(std::int16_t code) {
  if (gToolInputActive) gToolInputInterrupt = code;
}

// activePlane is 0 to 3, plus 4 in the other orientation; the mask drops the 4, so 6 gives 2 and
// icon 'H'.
std::int16_t PlaneIcon(const WindowRecord& w) { return static_cast<std::int16_t>('F' + (w.activePlane & 3)); }

void RedrawView(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  MarkWindowRedraw(slot);
  InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  InvalidateRulers(slot, 1);
  w.recomputeDisplay = 1;
}

// A refused choice changes no plane and toggles the icon of the plane still active, so that the
// strip agrees with the record again.
void ChoosePlane(std::int16_t slot, std::int16_t code) {
  WindowRecord& w = gWindowRecords[slot];
  const std::int16_t chosen = static_cast<std::int16_t>(code - 'F');
  if (w.planeLock == 1) {
    SysBeep(kShortBeep);
    ToggleStripIcon(slot, PlaneIcon(w));
    return;
  }
  ClearCurrentNamedPlane(slot);
  if (w.standardView != -1) {
    if (chosen == (w.activePlane & 3)) return;
    ShowError(kShellErrors, kProjectionViewPlane);
    ToggleStripIcon(slot, PlaneIcon(gWindowRecords[slot]));
    return;
  }
  if (chosen == 3 && !w.arbitraryPlaneFlag) {
    ShowError(kShellErrors, kNoArbitraryPlane);
    ToggleStripIcon(slot, PlaneIcon(gWindowRecords[slot]));
    return;
  }
  // The orientation stays. Typed input goes on the chosen plane at once: in a rendered
  // display no grid is drawn, and the mouse may never cross the drawing, to set it.
  w.activePlane = static_cast<std::int16_t>(w.activePlane >= 4 ? chosen + 4 : chosen);
  // inputPlane is kept without the orientation: with activePlane 5 and icon 'H', activePlane
  // becomes 6 and inputPlane 2.
  w.inputPlane = chosen;
  for (std::int16_t& flag : w.planeDisplay) flag = 0;
  w.planeDisplay[chosen] = (w.viewWords[kAxisFlagsWord] & kPlaneDisplayTwo) ? 2 : 1;
  // The matrices are rebuilt for the new activePlane before the redraw is asked for and the
  // waiting tool goes on.
  BuildViewMatrices(&w);
  UpdatePlaneMenus(slot);
  RedrawView(slot);
  WaitingToolGets(3);
  if (gActiveToolId == 318 || gActiveToolId == 312 || gActiveToolId == 324 || gActiveToolId == 327)
    ShowToolPrompt(-2, -2);
  RefreshCoordinatesPalette();
}

void OtherOrientation(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  // Any lock refuses the other orientation, while ChoosePlane refuses just for lock 1.
  if (w.planeLock != 0) {
    SysBeep(kShortBeep);
  } else if (w.standardView != -1) {
    ToggleStripIcon(slot, 'O');
  } else {
    w.activePlane = static_cast<std::int16_t>(w.activePlane < 4 ? w.activePlane + 4 : w.activePlane - 4);
    BuildViewMatrices(&w);
    // The icon is toggled when the plane comes back below 4, say from 6 to 2; on the way up it is
    // left as it stands.
    if (w.activePlane < 4) ToggleStripIcon(slot, 'O');
  }
  RefreshCoordinatesPalette();
}

// Every window of the project ring with the window's kind, the window itself last.
template <typename Fn>
void ForOtherRingWindows(std::int16_t slot, Fn fn) {
  // fn is not called for slot itself, which the callers deal with on their own. The walk also ends
  // at a next index outside the table.
  const std::int16_t kind = gWindowRecords[slot].kind;
  for (std::int16_t s = gWindowRecords[slot].nextWindow; s != slot && s >= 0 && s < gWindowSlotCount;
       s = gWindowRecords[s].nextWindow) {
    if (gWindowRecords[s].kind == kind) fn(s);
  }
}

void GridSnap(std::int16_t slot, bool allWindows) {
  WindowRecord& w = gWindowRecords[slot];
  if (allWindows) {
    if (w.gridSnap) ToggleStripIcon(slot, 'P');
    const std::int16_t value = w.gridSnap ? 0 : 1;
    w.gridSnap = value;
    ForOtherRingWindows(slot, [&](std::int16_t s) {
      // A window already at the value is passed over, as a toggle would turn its icon the wrong
      // way.
      if (gWindowRecords[s].gridSnap == value) return;
      // The toggle acts on the strip state that is loaded, so window s's state is loaded before it
      // and saved after it; the load that follows the walk brings back that of slot.
      LoadWindowStripState(s);
      ToggleStripIcon(slot, 'P');
      gWindowRecords[s].gridSnap = value;
      SaveWindowStripState(s);
    });
    LoadWindowStripState(slot);
  } else {
    w.gridSnap = w.gridSnap ? 0 : 1;
    if (!w.gridSnap) ToggleStripIcon(slot, 'P');
  }
  WaitingToolGets(2);
}

// Direction snap modes from 'Z' (90), object snap modes from 'd' (100).
void SnapMode(std::int16_t slot, std::int16_t code, bool allWindows) {
  // Code 'e' (101) gives object mode 1, and '[' (91) gives direction mode 1.
  const bool object = code >= 'd';
  const std::int16_t mode = static_cast<std::int16_t>(code - (object ? 'd' : 'Z'));
  const std::int16_t base = object ? 'd' : 'Z';
  auto field = [&](std::int16_t s) -> std::int16_t& {
    return object ? gWindowRecords[s].objectSnap : gWindowRecords[s].directionSnap;
  };
  if (object) ClearPreHighlight(slot, 1);
  field(slot) = mode;
  if (allWindows) {
    ForOtherRingWindows(slot, [&](std::int16_t s) {
      const std::int16_t old = field(s);
      field(s) = mode;
      // With the mode unchanged, the old and the new icon are the same one, and the two toggles
      // below would cancel out.
      if (old == mode) return;
      LoadWindowStripState(s);
      ToggleStripIcon(slot, static_cast<std::int16_t>(base + old));
      ToggleStripIcon(slot, code);
      SaveWindowStripState(s);
    });
    LoadWindowStripState(slot);
  }
  WaitingToolGets(2);
  if (object) SetCursorKind(kToolCursorKind);
}

void ZoomAboutCentre(std::int16_t slot, bool in) {
  WindowRecord& w = gWindowRecords[slot];
  const bool perspective = (w.projectionKind & kPerspective) != 0;
  if (perspective) {
    // A perspective view is zoomed as a parallel one: the bit comes off, the view is centred and
    // zoomed, and eye and target are then worked out from the new view before the bit goes back
    // on.
    w.projectionKind = static_cast<std::int16_t>(w.projectionKind & ~kPerspective);
    CenterViewOnTarget(slot);
  }
  const WindowRecord& r = gWindowRecords[slot];
  const double cx = (r.viewRect[0] + r.viewRect[2]) / 2, cy = (r.viewRect[1] + r.viewRect[3]) / 2;
  // A factor above 1 zooms in: the new view is gZoomInFactor of the old one, or the
  // magnification becomes gZoomOutFactor of what it was.
  ZoomAboutPoint(slot, cx, cy, in ? gZoomInFactor : 1.0 / gZoomOutFactor);
  if (perspective) {
    SetEyeAndTargetFromView(slot);
    WindowRecord& p = gWindowRecords[slot];
    p.projectionKind = static_cast<std::int16_t>(p.projectionKind | kPerspective);
    p.sceneChanged = 1;
    CenterViewOnTarget(slot);
    gWindowRecords[slot].recomputeDisplay = 1;
    if (CheckDisplayAfterViewChange(slot)) gWindowRecords[slot].recomputeDisplay = 0;
    ReattachExtendedCursor(slot);
  }
  BuildViewMatrices(&gWindowRecords[slot]);
  ToggleStripIcon(slot, static_cast<std::int16_t>(in ? 'p' : 'q'));
  WaitingToolGets(3);
}

// ViewKeyTool calls this with step 1 before the tool and 255 after it. repeat must be the same
// both times, since it picks which palettes are touched. When repeating, the tool's own icon is
// given 255 again at once.
void DimViewToolPalettes(std::int16_t code, bool repeat, std::int16_t step) {
  if (repeat) {
    DimPaletteTool(gCurrentWindowKind, -1, step, 1);
    DimPaletteTool(0, -1, step, 1);
    if (step == 1) DimPaletteTool(0, code, 255, 1);
  } else {
    DimPaletteTool(0, 'P', step, 1);
    DimPaletteTool(2, -1, step, 1);
    DimPaletteTool(3, -1, step, 1);
  }
}

void ViewKeyTool(std::int32_t h, std::int32_t v, std::int16_t code, std::int16_t fromKey, const KeyMap keys) {
  const std::int16_t slot = gCurrentWindow;
  if (gToolInputActive && gToolInputInterrupt != 1) gToolInputInterrupt = 2;
  gViewKeyTool = code;
  if (code == -1) return;
  bool repeat = gContinuousWindowTools != 0;
  // Shift held during a click reverses the continuous setting for this one use; a tool started
  // from a key ignores it.
  if (!fromKey && KeyDown(keys, kKeyShift)) repeat = !repeat;
  gRepeatState = repeat ? 1 : 0;
  WindowRecord& w = gWindowRecords[slot];
  // The view drag runs with all three snaps at 0. They are kept here and written back at the end,
  // so a new way out of this function must restore them too.
  const std::int16_t grid = w.gridSnap, object = w.objectSnap, direction = w.directionSnap;
  w.gridSnap = w.objectSnap = w.directionSnap = 0;
  if (!repeat) DrawToolPalette(gWindowStripPaletteIndex, &w.stripRect, -1, 0);
  DimViewToolPalettes(code, repeat, 1);
  if (!gToolInputActive) ShowActiveToolTitle();
  RunViewKeyTool(h, v);
  DimViewToolPalettes(code, repeat, 255);
  if (repeat) {
    ToggleStripIcon(slot, code);
  } else {
    if (gRequestedStripIcon != -1) ToggleStripIcon(slot, gRequestedStripIcon);
    // The tool's own icon is left alone when the requested one is of the same group; otherwise
    // both are toggled.
    if (!(gRequestedStripIcon != -1 && ToolsShareGroup(gWindowStripPaletteIndex, gRequestedStripIcon, code)))
      ToggleStripIcon(slot, code);
    gRequestedStripIcon = -1;
  }
  gViewKeyTool = -1;
  WindowRecord& after = gWindowRecords[slot];
  after.gridSnap = grid;
  after.objectSnap = object;
  after.directionSnap = direction;
  if (!gToolInputActive) ShowActiveToolTitle();
}

}  // namespace

void DoWindowStripIcon(std::int32_t h, std::int32_t v, std::int16_t code, std::int16_t fromKey) {
  gInsertToolSegment = -1;
  KeyMap keys;
  GetKeys(keys);
  const std::int16_t slot = gCurrentWindow;
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !gWindowRecords[slot].window) return;
  SetPort(gWindowRecords[slot].window);
  const bool allWindows = KeyDown(keys, kKeyAllWindows);
  if (gConeOfVisionList.active) {
    WindowRecord& w = gWindowRecords[slot];
    if (code >= 'F' && code <= 'I') {
      // The arbitrary plane and the other orientation cannot be had while the cone is set
      // up: they show dimmed in what is drawn now.
      gLockedStripCodes.first = 3;
      // Locks entries 3 to 5 for this drawing alone; first 0 with last -1, set afterwards, is an
      // empty range.
      gLockedStripCodes.last = 5;
      if (code == PlaneIcon(w))
        DrawToolPalette(gWindowStripPaletteIndex, &w.stripRect, -1, 0);
      else
        ToggleStripIcon(slot, PlaneIcon(w));
      gLockedStripCodes.first = 0;
      gLockedStripCodes.last = -1;
      return;
    }
    if (code == 'O') return;
  }
  // A second view tool must not start inside the first one's loop, so the code is stored and the
  // waiting input is told with 1.
  if (gViewKeyTool != -1) {
    WaitingToolGets(1);
    gRequestedStripIcon = code;
    return;
  }
  switch (code) {
    case 'F': case 'G': case 'H': case 'I':
      ChoosePlane(slot, code);
      return;
    case 'O':
      OtherOrientation(slot);
      return;
    case 'P':
      GridSnap(slot, allWindows);
      return;
    case 'p': case 'q':
      ZoomAboutCentre(slot, code == 'p');
      return;
    case 's': case 't': case 'u': case kMessagesIcon:
      if (code == 's') {
        if (!PreviousView(slot)) SysBeep(kLongBeep);
      } else if (code == 't') {
        ZoomToExtents(slot);
      } else if (code == 'u') {
        HomeView(slot);
      } else {
        RunDialog(kMessagesDialog);
      }
      // These commands are over at once, so their icon is toggled back rather than left pressed.
      ToggleStripIcon(slot, code);
      WaitingToolGets(3);
      return;
    default:
      break;
  }
  // 'Z' to '^' are direction modes 0 to 4, 'd' to 'l' object modes 0 to 8.
  if ((code >= 'Z' && code <= '^') || (code >= 'd' && code <= 'l')) {
    SnapMode(slot, code, allWindows);
    return;
  }
  ViewKeyTool(h, v, code, fromKey, keys);
}

// Takes the tool from gViewKeyTool, which must be set before the call. The click position passed
// in is not used: each pass gets its own point from TrackToolInput.
void RunViewKeyTool(std::int32_t, std::int32_t) {
  const std::int16_t slot = gCurrentWindow;
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount || !gWindowRecords[slot].window) return;
  const std::int16_t tool = gViewKeyTool;
  const std::int16_t kind = gWindowRecords[slot].projectionKind;
  if ((tool == 'x' || tool == 'y') && (kind == kIsometric || kind == kOblique)) {
    ShowError(kShellErrors, kNoViewRotation);
    return;
  }
  // This loop can run inside another tool's wait for input and uses the same globals, so they are
  // saved here and put back at the end. The tools called get noToolWaiting as their interactive
  // argument.
  const std::int16_t savedActive = gToolInputActive;
  const std::int16_t savedKind = gToolInputKind;
  const std::int16_t noToolWaiting = savedActive ? 0 : 1;
  std::int16_t result = kInputPoint;
  do {
    gToolInputActive = 1;
    gToolInputKind = kViewDragInput;
    Point local{};
    ModelPoint view{}, world{};
    result = TrackToolInput(slot, 1, 1, kViewDragInput, &local, &view, &world);
    if (result == kInputPoint) {
      // Zoom and pan take the window's own pixels, the two rotations global ones. LocalToGlobal
      // works from the current port, so the window's port is set for it and the earlier one put
      // back.
      Point where = local;
      GrafPtr saved = CurrentPort();
      SetPort(gWindowRecords[slot].window);
      LocalToGlobal(&where);
      SetPort(saved);
      std::int16_t changed = 0;
      switch (tool) {
        case 'n': case 'o':
          ZoomTool(slot, local.h, local.v, tool, noToolWaiting);
          break;
        case 'r':
          PanTool(slot, local.h, local.v, noToolWaiting);
          break;
        case 'x': {
          double* angles = gWindowRecords[slot].viewAngles;
          changed = MovePlaneOrRotateView(slot, where.h, where.v, angles, 0, noToolWaiting);
          break;
        }
        case 'y':
          changed = TrackRotateView(slot, where.h, where.v, noToolWaiting);
          break;
        default:
          break;
      }
      if (tool == 'x' || tool == 'y') {
        // A rotation that changed nothing counts as cancelled and ends even a repeating tool. Zoom
        // and pan report nothing back, so they repeat until the input itself is cancelled.
        if (!changed) result = kInputCancelled;
        else {
          WindowRecord& w = gWindowRecords[slot];
          SetProjectModified(&w);
          UpdateViewMenuItems();
          BuildViewMatrices(&w);
          RedrawView(slot);
          gWindowRecords[slot].sceneChanged = 1;
          ClearCurrentNamedView(slot);
          RefreshViewsPalette(slot);
        }
      }
    }
    if (!savedActive) ShowActiveToolTitle();
  } while (result != kInputCancelled && gRepeatState);
  gToolInputActive = savedActive;
  gToolInputKind = savedKind;
  // The outer tool gets 2 to notice that a view tool ran during its wait.
  if (savedActive) gToolInputInterrupt = 2;
}

void SetStripIconState(std::int16_t slot, std::int16_t code, std::int16_t pressed) {
  if (!gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return;
  const ToolEntry* entry = FindPaletteEntry(gWindowStripPaletteIndex, code);
  // A negative state means pressed. The icon is toggled just when that differs from what is asked:
  // state -1 with pressed 1 already agrees and returns, as does a code with no entry.
  if (!entry || (entry->state < 0) == (pressed != 0)) return;
  ToggleStripIcon(slot, code);
}
