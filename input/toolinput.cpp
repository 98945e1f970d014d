#include "input/toolinput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/appsettings.h"
#include "base/busy.h"
#include "base/eventstate.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "input/snapping.h"
#include "model/lines2d.h"
#include "model/windows.h"
#include "platform/win32/user.h"
#include "toolbox/sound.h"
#include "toolbox/devices.h"
#include "toolbox/events.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/toolservices.h"
#include "views/arbitraryplane.h"
#include "views/extcursor.h"
#include "views/planepoint.h"
#include "views/rulers.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"


bool CoordinatesPaletteLive() {
  const FloatingPalette* palette = FloatingPaletteAt(kCoordinatesPalette);
  return palette && palette->window && !palette->collapsed && win32::IsWindowVisible(palette->window);
}

namespace {

constexpr std::int16_t kKeyCtrlShift = 34;
constexpr std::int32_t kMultiClickSlop = 3;

ModelPoint gLastTrackedView{0, 0, 0};
std::uint32_t gWatchedKeyState = 0;

bool ValidInputSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

std::uint8_t CoordinatesFormat() { return gCurrentUnitFormat ? gCurrentUnitFormat->coordinateDisplay : 1; }

// The window's content origin in global coordinates.
Point WindowOrigin(WindowPtr window) {
  GrafPtr saved = CurrentPort();
  if (saved != window) SetPort(window);
  Point origin{0, 0};
  LocalToGlobal(&origin);
  if (saved != window) SetPort(saved);
  return origin;
}

// Inside the current window's drawing area less the floating palettes; while that
// region is empty (no palette windows are made) the window's drawing rectangle.
bool InDrawingRegion(const WindowRecord& w, std::int32_t h, std::int32_t v, Point origin) {
  // The region is kept in the window's local coordinates.
  const std::int32_t x = h - origin.h, y = v - origin.v;
  if (gDrawingAreaRegion && !EmptyRgn(gDrawingAreaRegion)) return win32::PtInRegion(gDrawingAreaRegion, x, y) != 0;
  return x >= w.drawingRect.left && x < w.drawingRect.right && y >= w.drawingRect.top && y < w.drawingRect.bottom;
}

void RecordClick(std::int16_t slot, const ModelPoint& point) {
  gPreviousClickPoint = gLastClickPoint;
  gLastClickPoint = point;
  InvalidateRulers(slot, 2);
}

const ReferencePlane& ActivePlane(const WindowRecord& w) {
  const std::int16_t code = w.activePlane > 3 ? static_cast<std::int16_t>(w.activePlane - 4) : w.activePlane;
  return w.planes[code >= 0 && code <= 3 ? code : 0];
}

// A value typed into a field of the Coordinates palette and left, applied to the last
// tracked point in the palette's format.
// False, with a beep, when the value is not a finite number or makes no finite point.
bool ApplyCoordinateField(const WindowRecord& w, std::int16_t field, ModelPoint* applied) {
  char text[kUnitTextSize] = {};
  if (TEHandle handle = gCoordinateFields[field]) TECopyText(handle, text, sizeof text);
  const std::uint8_t format = CoordinatesFormat();
  const bool absolute = (format & 1) != 0, polar = (format & 4) != 0, plane = (format & 6) != 0;
  double value = 0;
  const bool finite = polar && field == 1 ? ParseAngle(text, &value, 0) : ParseLength(text, &value);
  if (!finite) {
    SysBeep(1);
    return false;
  }
  ModelPoint point = gLastTrackedPoint;
  ModelPoint origin = absolute ? ModelPoint{0, 0, 0} : gLastClickPoint;
  const ReferencePlane& reference = ActivePlane(w);
  if (plane) {
    WorldToPlane(&reference, &point, false);
    if (!absolute) WorldToPlane(&reference, &origin, false);
  }
  if (polar) {
    if (field == 0) gTypedPolarDistance = value;
    if (field == 1) gTypedPolarAngle = value;
    if (field == 2) {
      point.z = absolute ? value : origin.z + value;
    } else {
      PointOnCircle(absolute ? 0 : origin.x, absolute ? 0 : origin.y, gTypedPolarDistance, -gTypedPolarAngle,
                    &point.x, &point.y);
    }
  } else {
    double* coordinate = field == 0 ? &point.x : field == 1 ? &point.y : &point.z;
    const double base = field == 0 ? origin.x : field == 1 ? origin.y : origin.z;
    *coordinate = absolute ? value : base + value;
  }
  if (plane) PlaneToWorld(&reference, &point);
  if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
    SysBeep(1);
    return false;
  }
  *applied = point;
  return true;
}

// Key watching of input kinds 14 to 16: true when the watched state changed.
bool WatchedKeysChanged(std::int16_t kind) {
  KeyMap keys;
  GetKeys(keys);
  if (kind == 14 || kind == 15) {
    if (!gKeyToggleOption || gKeyToggleBit < 0 || gKeyToggleBit > 7) return false;
    const bool down = (keys[kKeyCtrlShift >> 3] >> (kKeyCtrlShift & 7)) & 1;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << gKeyToggleBit);
    const bool set = (*gKeyToggleOption & bit) != 0;
    if (down == set) return false;
    *gKeyToggleOption = static_cast<std::uint8_t>(down ? *gKeyToggleOption | bit : *gKeyToggleOption & ~bit);
    return true;
  }
  if (kind == 16) {
    const std::uint32_t state = static_cast<std::uint32_t>(keys[4]) | static_cast<std::uint32_t>(keys[5]) << 8 |
                                static_cast<std::uint32_t>(keys[6]) << 16 | static_cast<std::uint32_t>(keys[7]) << 24;
    if ((state & gWatchedKeyMask) == (gWatchedKeyState & gWatchedKeyMask)) return false;
    gWatchedKeyState = state;
    return true;
  }
  return false;
}

void DispatchWaitingEvent(const EventRecord& e) {
  if (EventHandler handler = CurrentEventHandler())
    handler(&e);
  else if (gToolServices->doEvent)
    gToolServices->doEvent(&e);
}

std::int16_t FromScript(std::int16_t slot, Point* windowPoint, ModelPoint* viewPoint, ModelPoint* worldPoint) {
  const ScriptedInput input = ScriptedInputs().front();
  ScriptedInputs().pop_front();
  if (input.kind != -1) gToolInputKind = input.kind;
  if (input.result == kInputTyped && input.typed) {
    char text[256];
    std::snprintf(text, sizeof text, "%s", input.typed);
    ParseTypedCoordinates(text);
  }
  gClickCount = input.clickCount;
  ModelPoint view{0, 0, 0}, world{0, 0, 0};
  if (ValidInputSlot(slot) && gWindowRecords[slot].pixelWidth > 0 && gWindowRecords[slot].pixelHeight > 0) {
    WindowToViewPoint(slot, input.where.h, input.where.v, &view);
    world = view;
    ViewToPlanePoint(slot, &world);
  }
  if (windowPoint) *windowPoint = input.where;
  if (viewPoint) *viewPoint = view;
  if (worldPoint) *worldPoint = world;
  if (input.result == kInputPoint && input.clickCount > 0) {
    gPreviousClickPoint = gLastClickPoint;
    gLastClickPoint = world;
  }
  gToolInputActive = input.result == kInputTakeBack ? 1 : 0;
  return input.result;
}

}  // namespace

std::deque<ScriptedInput>& ScriptedInputs() {
  static std::deque<ScriptedInput> inputs;
  return inputs;
}

std::int16_t TrackCursorPoint(std::int16_t slot, std::int32_t h, std::int32_t v, std::int16_t clicked,
                              Point* windowPoint, ModelPoint* viewPoint, ModelPoint* worldPoint) {
  if (!ValidInputSlot(slot) || !gWindowRecords[slot].window) return kCursorOutside;
  // 1. Coordinates typed into the prompts palette.
  if (gCoordinatesTyped) {
    char text[256] = {};
    ReadInputField(text);
    gClickCount = 1;
    const bool taken = ParseTypedCoordinates(text);
    // Taken before the readout, which could fail: a typed point is used once, never again.
    gCoordinatesTyped = 0;
    if (!taken) {
      // A value no point can hold is no input: nothing clicks, and the text stays in the
      // field to be put right.
      gClickCount = 0;
      return kCursorRefused;
    }
    ShowTypedInput(nullptr, 1, &gPreviousClickPoint);
    gCoordinateReadout = 0;
    if (worldPoint) *worldPoint = gLastClickPoint;
    return kCursorTyped;
  }
  WindowRecord& w = gWindowRecords[slot];
  const Point origin = WindowOrigin(w.window);
  Point local{h - origin.h, v - origin.v};
  ModelPoint view{0, 0, 0}, world{0, 0, 0};
  std::int32_t snapH = h, snapV = v;
  if (gSavedCoordinateFieldIndex == -1 && gLastEntryKey == -1) {
    // 2. The mouse.
    if (windowPoint) *windowPoint = local;
    if (!InDrawingRegion(w, h, v, origin)) {
      gLastCursorPoint = Point{h, v};
      SetCursorKind(kArrowCursorKind);
      return kCursorOutside;
    }
    if (h == gLastCursorPoint.h && v == gLastCursorPoint.v) {
      if (viewPoint) *viewPoint = gLastTrackedView;
      if (worldPoint) *worldPoint = gLastTrackedPoint;
      if (!clicked) return kCursorUnchanged;
      const ModelPoint previous = gLastClickPoint;
      RecordClick(slot, gLastTrackedPoint);
      if (CoordinatesPaletteLive()) ShowCoordinatesPalettePoint(&previous, &gLastClickPoint);
      return kCursorUnchanged;
    }
    SetCursorKind(kToolCursorKind);
    gLastCursorPoint = Point{h, v};
    WindowToViewPoint(slot, local.h, local.v, &view);
    view.z = 0;
    world = view;
    ViewToPlanePoint(slot, &world);
  } else {
    if (gSavedCoordinateFieldIndex >= 0 && gSavedCoordinateFieldIndex <= 2) {
      // 3. A field of the Coordinates palette was left after typing.
      const bool applied = ApplyCoordinateField(w, gSavedCoordinateFieldIndex, &world);
      gSavedCoordinateFieldIndex = -1;
      // The Return that confirmed the field clicks once, not again as a bare Return.
      gLastEntryKey = -1;
      if (!applied) return kCursorRefused;
    } else {
      // 4. Return or Enter with no field left: a click at the last tracked point.
      world = gLastTrackedPoint;
      gLastEntryKey = -1;
      gSavedCoordinateFieldIndex = -1;
    }
    // 5. The point shown where it lies.
    WorldToWindowPoint(slot, &world, &local);
    if (windowPoint) *windowPoint = local;
    snapH = local.h + origin.h;
    snapV = local.v + origin.v;
    // Where the mouse rests: the typed point stands until the mouse really moves.
    gLastCursorPoint = Point{h, v};
    WindowToViewPoint(slot, local.h, local.v, &view);
    view.z = 0;
    SetCursorKind(InDrawingRegion(w, snapH, snapV, origin) ? kToolCursorKind : kArrowCursorKind);
  }
  // 6. Feedback and snapping.
  if (!(gExtendedCursorFlags & 2)) MoveExtendedCursor(slot, &world);
  if (w.gridSnap) SnapToGrid(slot, &world);
  if (w.directionSnap && gToolInputActive && w.activePlane < 4) ConstrainDirection(slot, &gLastClickPoint, &world);
  if (w.objectSnap) SnapToObjects(slot, snapH, snapV, &view, &world, &gLastClickPoint);
  if (clicked) RecordClick(slot, world);
  gPreviousTrackedPoint = gLastTrackedPoint;
  gLastTrackedPoint = world;
  gLastTrackedView = view;
  if (CoordinatesPaletteLive()) ShowCoordinatesPalettePoint(&gLastClickPoint, &world);
  if (w.viewWords[kAxisFlagsWord] & kShowCursorPreview) DrawPlaneCursorMarker(slot, world);
  if (gExtendedCursorFlags & 2) MoveExtendedCursor(slot, &world);
  if (viewPoint) *viewPoint = view;
  if (worldPoint) *worldPoint = world;
  return kCursorMoved;
}

std::int16_t TrackToolInput(std::int16_t slot, std::int16_t clicksWanted, std::int16_t wait, std::int16_t,
                            Point* windowPoint, ModelPoint* viewPoint, ModelPoint* worldPoint) {
  if (!ScriptedInputs().empty()) return FromScript(slot, windowPoint, viewPoint, worldPoint);
  // A window that is not shown gives no input.
  if (!ValidInputSlot(slot) || !gWindowRecords[slot].window) {
    gToolInputActive = 0;
    return kInputCancelled;
  }
  const std::int32_t clickWindow = clicksWanted == 3 ? gTripleClickTicks : clicksWanted == 2 ? gDoubleClickTicks : 0;
  gToolInputActive = 1;
  const std::int16_t kind = gToolInputKind;
  gToolInputInterrupt = 0;
  std::int16_t result = kInputPoint;
  bool clicked = false;
  EventRecord e{};
  for (;;) {
    clicked = false;
    gClickCount = 0;
    const bool got = GetNextEvent(everyEvent, &e) != 0;
    if (got) DispatchWaitingEvent(e);
    const std::int16_t code = gToolInputInterrupt;
    if (code == 1) {
      gToolInputActive = 0;
      return kInputCancelled;
    }
    if (code == 3) result = kInputViewChanged;
    if (code == 6) return kInputTakeBack;
    if (code == 4) {
      gToolInputActive = 0;
      return kInputOtherShape;
    }
    if (got && code != 2 && (e.what == mouseDown || e.what == secondaryMouseDown || gLastEntryKey != -1)) {
      clicked = true;
      NoteEntryClick();
    }
    const std::int16_t tracked =
        TrackCursorPoint(slot, e.where.h, e.where.v, clicked ? 1 : 0, windowPoint, viewPoint, worldPoint);
    if (tracked == kCursorTyped) {
      gToolInputActive = 0;
      return kInputTyped;
    }
    if (tracked == kCursorRefused) {
      clicked = false;
      continue;
    }
    if ((kind >= 14 && kind <= 16) && WatchedKeysChanged(kind) && tracked == kCursorUnchanged) return result;
    const bool more = clicksWanted == 1 ? !clicked : (tracked != kCursorMoved && !clicked && wait);
    if (!more) break;
    // Nothing happened: wait for the next message rather than spin.
    if (!got && tracked != kCursorMoved) IdleWait();
  }
  gToolInputActive = 0;
  if (!clicksWanted || !clicked || gClickCount == clicksWanted) return result;
  // One click was wanted and a double or triple click came: it is taken as it stands.
  if (clicksWanted == 1) return result;
  // The wait for the remaining clicks of a double or triple click.
  const Point first = e.where;
  // A double click while a triple click is still possible counts as a double click.
  std::int16_t seenCount = gClickCount;
  const std::int64_t start = TickCount64();
  for (;;) {
    // A press away from the first click is no part of it: it is left queued, to be the
    // tool's next point, rather than taken here and lost.
    EventRecord waiting{};
    if (EventAvail(mDownMask, &waiting) && (waiting.what == mouseDown || waiting.what == secondaryMouseDown) &&
        (std::abs(waiting.where.h - first.h) > kMultiClickSlop || std::abs(waiting.where.v - first.v) > kMultiClickSlop)) {
      gClickCount = seenCount;
      break;
    }
    gClickCount = 0;
    gToolInputActive = 1;
    EventRecord next{};
    const bool got = GetNextEvent(everyEvent, &next) != 0;
    if (got) DispatchWaitingEvent(next);
    gToolInputActive = 0;
    if (got && (next.what == mouseDown || next.what == secondaryMouseDown) && gClickCount > 0) {
      if (gClickCount >= clicksWanted) break;
      if (std::abs(next.where.h - first.h) > kMultiClickSlop || std::abs(next.where.v - first.v) > kMultiClickSlop)
        break;
      seenCount = std::max(seenCount, gClickCount);
    }
    if (TickCount64() - start >= clickWindow) {
      gClickCount = seenCount;
      break;
    }
    if (!got) IdleWait();
  }
  return result;
}

std::int16_t TrackCursorPointOnPlane(std::int16_t slot, std::int32_t h, std::int32_t v, std::int16_t clicked,
                                     ModelPoint* worldPoint) {
  WindowRecord& w = gWindowRecords[slot];
  const std::int16_t code = w.activePlane;
  const bool fold = code >= 4 && code <= 7;
  if (fold) {
    w.activePlane = static_cast<std::int16_t>(code - 4);
    // The point the cursor's last move found lies on the other plane: found again.
    gLastCursorPoint = Point{static_cast<std::int16_t>(h + 1), static_cast<std::int16_t>(v + 1)};
    BuildViewMatrices(&w);
  }
  const std::int16_t result = TrackCursorPoint(slot, h, v, clicked, nullptr, nullptr, worldPoint);
  if (fold) {
    w.activePlane = code;
    BuildViewMatrices(&w);
  }
  return result;
}
