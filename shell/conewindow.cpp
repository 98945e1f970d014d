#include "shell/conewindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/progress.h"
#include "display/conedrawing.h"
#include "display/conepreview.h"
#include "display/lightpicking.h"
#include "display/lights.h"
#include "display/modes.h"
#include "display/scene.h"
#include "input/toolinput.h"
#include "model/colors.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "platform/win32/rect.h"
#include "platform/win32/user.h"
#include "render/renderrun.h"
#include "render/renderscene.h"
#include "shell/docwindows.h"
#include "shell/drawwindow.h"
#include "shell/mainloop.h"
#include "shell/startup.h"
#include "shell/windowstrip.h"
#include "toolbox/controls.h"
#include "toolbox/events.h"
#include "toolbox/gworlds.h"
#include "toolbox/menus.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/windows.h"
#include "tools/edit/transformtool.h"
#include "tools/options/viewdialogs.h"
#include "tools/views/sundialogs.h"
#include "ui/coordinates.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"
#include "views/camera.h"
#include "views/cone.h"
#include "views/drawhelpers.h"
#include "views/extcursor.h"
#include "views/namedviews.h"
#include "views/objectdraw.h"
#include "views/planepoint.h"
#include "views/planes.h"
#include "views/redraw.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

namespace {

// Top, Front and Right Side: the view angles (degrees), standard view and side.
struct ConeQuadrantView {
  double angles[3];
  std::int16_t standardView;
  std::uint8_t negativeSide;
};
constexpr ConeQuadrantView kConeQuadrantViews[3] = {
    {{0, 0, 0}, 0, 0}, {{90, 270, 90}, 2, 1}, {{90, 90, 0}, 1, 0}};
constexpr double kConeDegree = kConePi / 180;
constexpr std::int16_t kConeMenuId = 257;

WindowPtr gConeWindow = nullptr;
ConeDragDetail gConeDrawn{0, 21, -1, -1};
// Set by the dispatcher: the edit ends (Esc idle, close box, item 26, message 2055).
bool gConeEndRequested = false;
// A click in the current quadrant's drawing area came through the dispatcher.
bool gConeClickSeen = false;
// A key chose a tool: it ends a carry like Esc but never the edit.
bool gConeToolChosen = false;
std::int16_t gConeSwitchTo = -1;

bool ConeSlotValid(std::int16_t s) { return gWindowRecords && s >= 0 && s < gWindowSlotCount; }

WindowRecord& ConeQuadrant(int q) { return gWindowRecords[gConeQuadrants[q]]; }

// The per-mode display options the preview shares with its model window: the wire
// frame's three bytes (options, outline colour, display flags), hidden line, clip,
// surface render, quick paint and the shaded render block.
struct ConeModeOptionSet {
  std::uint8_t wire[3];
  std::uint8_t hidden, clip, surface, quick;
  ShadedRenderSettings shaded;
};

ConeModeOptionSet ConeReadModeOptions(const WindowRecord& w) {
  ConeModeOptionSet o{};
  std::memcpy(o.wire, w.modeOptions, sizeof o.wire);
  o.hidden = w.modeOptions[kHiddenLineOptionsByte];
  o.clip = w.clipHitherYon;
  o.surface = w.surfaceRenderOptions;
  o.quick = w.quickPaintOptions;
  o.shaded = w.shadedSettings;
  return o;
}

void ConeWriteModeOptions(WindowRecord& w, const ConeModeOptionSet& o) {
  std::memcpy(w.modeOptions, o.wire, sizeof o.wire);
  w.modeOptions[kHiddenLineOptionsByte] = o.hidden;
  w.clipHitherYon = o.clip;
  w.surfaceRenderOptions = o.surface;
  w.quickPaintOptions = o.quick;
  w.shadedSettings = o.shaded;
}

bool ConeRectContains(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// The quadrant whose drawing rectangle holds the local point, -1 none.
std::int16_t ConeQuadrantAt(Point local) {
  for (std::int16_t q = 0; q < 4; ++q)
    if (gConeQuadrants[q] >= 0 && ConeRectContains(ConeQuadrant(q).drawingRect, local)) return q;
  return -1;
}

void ConeReleaseSlot(std::int16_t slot) {
  if (!ConeSlotValid(slot)) return;
  WindowRecord& w = gWindowRecords[slot];
  const std::int16_t previous = w.previousWindow, next = w.nextWindow;
  DetachProjectWindow(slot);
  if (ConeSlotValid(previous)) gWindowRecords[previous].nextWindow = next;
  if (ConeSlotValid(next)) gWindowRecords[next].previousWindow = previous;
  w.window = nullptr;
  w.previousWindow = w.nextWindow = -1;
}

void ConeSetQuadrantView(int q) {
  WindowRecord& w = ConeQuadrant(q);
  const ConeQuadrantView& v = kConeQuadrantViews[q];
  for (int i = 0; i < 3; ++i) w.viewAngles[i] = v.angles[i] * kConeDegree;
  w.projectionKind = kAxonometric;
  w.standardView = v.standardView;
  w.negativeSide = v.negativeSide;
  w.activePlane = v.standardView;
  BuildViewMatrices(&w);
}

// The largest rectangle of the model window's proportions centred in the preview.
Rect ConePreviewFrame(const Rect& quadrant, const Rect& model) {
  const double mw = std::max<double>(1, model.right - model.left), mh = std::max<double>(1, model.bottom - model.top);
  const double qw = quadrant.right - quadrant.left, qh = quadrant.bottom - quadrant.top;
  double w = qw, h = qw * mh / mw;
  if (h > qh) h = qh, w = qh * mw / mh;
  const std::int32_t left = quadrant.left + static_cast<std::int32_t>(RoundToInteger<long>((qw - w) / 2));
  const std::int32_t top = quadrant.top + static_cast<std::int32_t>(RoundToInteger<long>((qh - h) / 2));
  return Rect{left, top, left + static_cast<std::int32_t>(RoundToInteger<long>(w)), top + static_cast<std::int32_t>(RoundToInteger<long>(h))};
}

bool ConeHasObjects(const WindowRecord& w) {
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  for (std::int32_t i = 0; i <= last; ++i)
    if (ObjectInProject(w, i)) return true;
  return false;
}

// The preview in wire frame through the working camera; true when the user gave up or,
// while dragging (at the mouse's window point), moved the mouse on. A live redraw during
// a drag keeps the composed flag for the put-down to decide and leaves hither and yon
// unclipped.
bool ConeDrawPreview(bool keepComposed = false, const Point* dragMouse = nullptr) {
  if (gConePreviewSlot < 0 || !gConeWindow) return false;
  SetPort(gConeWindow);
  WindowRecord& p = ConeQuadrant(3);
  const Rect quadrant = p.drawingRect;
  ClipRect(&quadrant);
  const std::uint8_t clip =
      !dragMouse && ConeSlotValid(gConeModelSlot) ? gWindowRecords[gConeModelSlot].clipHitherYon : 0;
  CameraBlock camera = gConeCamera;
  // The model window's underlay lies behind the preview; the record stays the model's.
  void* const ownUnderlay = p.underlay;
  if (!ownUnderlay && ConeSlotValid(gConeModelSlot)) p.underlay = gWindowRecords[gConeModelSlot].underlay;
  const bool gaveUp = DrawConePreview(gConePreviewSlot, &camera, &gConeFrame, clip, dragMouse ? 1 : 0,
                                      dragMouse ? dragMouse->h : 0, dragMouse ? dragMouse->v : 0) != 0;
  p.underlay = ownUnderlay;
  p.drawingRect = quadrant;
  if (!keepComposed) gConePreviewComposed = 0;
  ClipRect(&quadrant);
  PenNormal();
  BackColor(whiteColor);
  return gaveUp;
}

// The preview window takes the working camera, drawn inside the camera frame; the
// caller gives the quadrant back its drawing rectangle.
void ConeLoadPreviewCamera() {
  WindowRecord& p = ConeQuadrant(3);
  SetCameraBlock(&p, &gConeCamera);
  p.drawingRect = gConeFrame;
  if (p.projectionKind & kPerspective)
    BuildViewMatrices(&p);
  else
    SetViewFromEyeAndTarget(gConePreviewSlot);
}

void ConeReprojectPreview() {
  const WindowRecord& p = ConeQuadrant(3);
  const std::int32_t last = p.project.lastObject ? *p.project.lastObject : -1;
  for (std::int32_t i = 0; i <= last; ++i) {
    const ObjectRecord& o = p.project.objects[i];
    if (o.lastFace != -1 || o.text || o.symbol) ReprojectAndDrawObject(gConePreviewSlot, i, 0);
  }
}

// The preview in its composed display mode (quick paint, hidden line, surface or
// shaded render); false when it could not be made, and the preview is wire frame.
// The last composed picture of the preview, so that an update of the window does not
// compose or render it again.
GWorldPtr gConePreviewPicture = nullptr;

void ConeFreePreviewPicture() {
  if (gConePreviewPicture) DisposeGWorld(gConePreviewPicture);
  gConePreviewPicture = nullptr;
}

void ConeKeepPreviewPicture() {
  ConeFreePreviewPicture();
  const Rect inside{0, 0, gConeFrame.right - gConeFrame.left, gConeFrame.bottom - gConeFrame.top};
  if (inside.right <= 0 || inside.bottom <= 0 || NewGWorld(&gConePreviewPicture, 32, &inside, nullptr, nullptr, 0) != 0) {
    gConePreviewPicture = nullptr;
    return;
  }
  ForeColor(blackColor);
  BackColor(whiteColor);
  CopyBits(GetPortBitMap(gConeWindow), GetPortBitMap(gConePreviewPicture), &gConeFrame, &inside, srcCopy, nullptr);
}

bool ConeDrawComposedPreview() {
  WindowRecord* p = &ConeQuadrant(3);
  const Rect quadrant = p->drawingRect;
  const std::int16_t slot = gConePreviewSlot;
  Rect frame = gConeFrame;
  ClipRect(&frame);
  if (!p->recomputeDisplay && gConePreviewPicture) {
    const Rect inside{0, 0, frame.right - frame.left, frame.bottom - frame.top};
    ForeColor(blackColor);
    BackColor(whiteColor);
    CopyBits(GetPortBitMap(gConePreviewPicture), GetPortBitMap(gConeWindow), &inside, &frame, srcCopy, nullptr);
    return true;
  }
  ConeLoadPreviewCamera();
  ClipRect(&frame);
  EraseRect(&frame);
  // The model window's underlay lies behind the composed preview; the record stays the
  // model window's.
  void* const ownUnderlay = p->underlay;
  if (!ownUnderlay && ConeSlotValid(gConeModelSlot)) p->underlay = gWindowRecords[gConeModelSlot].underlay;
  bool drawn = true;
  switch (p->displayMode) {
    case kDisplayQuickPaint:
      ConeReprojectPreview();
      ComposeQuickPaintScene(slot);
      DrawWindowBackground(slot);
      DrawQuickPaint(slot);
      FreeQuickPaintScene(slot);
      break;
    case kDisplayHiddenLine:
    case kDisplaySurfaceRender:
      if (p->recomputeDisplay && ComposeHiddenScene(slot) != 0) {
        drawn = false;
        break;
      }
      p = &ConeQuadrant(3);
      if (p->displayMode == kDisplayWireFrame) {  // nothing to hide
        drawn = false;
        break;
      }
      DrawWindowBackground(slot);
      ConeReprojectPreview();
      DrawHiddenDisplay(slot);
      break;
    case kDisplayShadedRender: {
      const std::int32_t code = PrepareRenderScene(slot, 0, &frame, 0) & 0xFFFF;
      FinishShadedRender(slot, &frame, code);
      drawn = code == 0;
      break;
    }
    default:
      drawn = false;
      break;
  }
  p = &ConeQuadrant(3);
  p->underlay = ownUnderlay;
  p->recomputeDisplay = 0;
  p->drawingRect = quadrant;
  if (!drawn) {
    p->displayMode = kDisplayWireFrame;
    gConePreviewComposed = 0;
    ConeFreePreviewPicture();
  } else {
    SetPort(gConeWindow);
    ConeKeepPreviewPicture();
  }
  return drawn;
}

// The preview quadrant: grey around the camera frame, the frame outlined one pixel
// outside, the preview in its composed mode or in wire frame.
void ConeDrawPreviewQuadrant() {
  if (gConePreviewSlot < 0 || !gConeWindow) return;
  SetPort(gConeWindow);
  const Rect quadrant = ConeQuadrant(3).drawingRect;
  ClipRect(&quadrant);
  Pattern grey{};
  GetIndPattern(&grey, 0, 4);
  // Black on white, whatever the drawing before left.
  ForeColor(blackColor);
  BackColor(whiteColor);
  FillRect(&quadrant, &grey);
  Rect outline = gConeFrame;
  win32::InflateRect(&outline, 1, 1);
  ForeColor(blackColor);
  FrameRect(&outline);
  if (!gConePreviewComposed || !ConeDrawComposedPreview()) ConeDrawPreview();
  ClipRect(&quadrant);
  PenNormal();
}

bool ConeOptionHeld() { return KeyMapShows(kKeyMapOption); }

// A dialog run with the preview as the current window: its answer.
std::int32_t ConeRunPreviewDialog(std::int32_t id) {
  const std::int16_t saved = gCurrentWindow;
  gCurrentWindow = gConePreviewSlot;
  const std::int32_t result = RunDialog(id);
  gCurrentWindow = saved;
  return result;
}

// The XOR cone moved: the old one erased, the new one drawn from the other array.
void ConeRedrawOverlay() {
  if (!gConeShown) return;
  DrawConeOverlay(gConeBufferIndex);
  const std::int16_t next = static_cast<std::int16_t>(1 - gConeBufferIndex);
  ProjectConeHandles(next);
  DrawConeOverlay(next);
  gConeBufferIndex = next;
}

void ConeCameraChanged() {
  ConeRedrawOverlay();
  if (gConePreviewComposed) ConeQuadrant(3).recomputeDisplay = 1;
  ConeDrawPreviewQuadrant();
}

void ConeFrameCurrent() {
  if (!gConeWindow) return;
  SetPort(gConeWindow);
  Rect all{0, 0, 0, 0};
  win32::GetClientRect(gConeWindow, &all);
  ClipRect(&all);
  PenNormal();
  PenSize(2, 2);
  ForeColor(blackColor);
  Rect r = ConeQuadrant(gConeCurrentQuadrant).drawingRect;
  FrameRect(&r);
  PenNormal();
}

std::int16_t ConeMenuChoice(Point where) {
  MenuHandle menu = GetMenuHandle(kConeMenuId);
  if (!menu) menu = GetMenu(kConeMenuId);
  if (!menu) return 0;
  if (gConeUndoIndex > 0) EnableItem(menu, 1); else DisableItem(menu, 1);
  if (gConeUndoIndex < gConeUndoTop) EnableItem(menu, 2); else DisableItem(menu, 2);
  const bool perspective = ConeSlotValid(gConePreviewSlot) && (ConeQuadrant(3).projectionKind & kPerspective);
  CheckItem(menu, 10, perspective);
  CheckItem(menu, 11, ConeSlotValid(gConeModelSlot) && gWindowRecords[gConeModelSlot].clipHitherYon != 0);
  const std::int32_t chosen = PopUpMenuSelect(menu, static_cast<std::int16_t>(where.v), static_cast<std::int16_t>(where.h), 0);
  return static_cast<std::int16_t>(chosen & 0xFFFF);
}

}  // namespace

void SwitchConeQuadrant(std::int16_t q) {
  if (q < 0 || q > 3 || q == gConeCurrentQuadrant || gConeQuadrants[q] < 0) return;
  if (gConeWindow) {
    SetPort(gConeWindow);
    Rect old = ConeQuadrant(gConeCurrentQuadrant).drawingRect;
    win32::InflateRect(&old, 2, 2);
    InvalRect(&old);
  }
  const WindowRecord& from = ConeQuadrant(gConeCurrentQuadrant);
  WindowRecord& to = ConeQuadrant(q);
  SaveWindowStripState(gConeQuadrants[gConeCurrentQuadrant]);
  to.gridSnap = from.gridSnap;
  to.objectSnap = from.objectSnap;
  gConeCurrentQuadrant = q;
  gCurrentWindow = gConeQuadrants[q];
  LoadWindowStripState(gConeQuadrants[q]);
  UpdateScrollBarValues(gConeQuadrants[q]);
  ConeFrameCurrent();
}

void ProjectConeHandles(std::int16_t array) {
  ComputeConeHandles(&gConeCamera, gConeHandles);
  for (int q = 0; q < 3; ++q) {
    if (gConeQuadrants[q] < 0) continue;
    for (int k = 0; k < kConeHandleCount; ++k)
      WorldToWindowPoint(gConeQuadrants[q], &gConeHandles[k], &gConeProjected[q][array][k]);
  }
}

namespace {

// One mask per projection quadrant, kept while the cone window is open: the cone's
// lines are drawn into it and every pixel it covers is inverted once, so that edges
// that lie on or close by one another do not take each other out, and drawing the same
// lines again takes them off exactly.
GWorldPtr gConeOverlayMasks[3] = {nullptr, nullptr, nullptr};

void FreeConeOverlayMasks() {
  for (GWorldPtr& m : gConeOverlayMasks) {
    if (m) DisposeGWorld(m);
    m = nullptr;
  }
}

// The lines of the cone and the eye's and target's markers in the current port.
void DrawConeFigure(const Point* p) {
  // A line is drawn once: one whose ends meet on the screen, or that repeats an edge
  // of the same figure drawn before, is only moved to.
  std::vector<std::pair<Point, Point>> drawn;
  int figure = -1;
  for (int i = gConeDrawn.first; i <= gConeDrawn.last; ++i) {
    if (gConeDrawn.skipFirst >= 0 && i >= gConeDrawn.skipFirst && i <= gConeDrawn.skipLast) continue;
    const ConeLineEntry& e = gConeLines[i];
    if (e.handle >= 10) continue;
    const int f = i < 8 ? 0 : i < 10 ? 1 : i < 15 ? 2 : 3;
    if (f != figure) drawn.clear(), figure = f;
    const Point to = p[e.handle];
    if (!e.joined || i == 0) {
      HookMoveTo(to.h, to.v);
      continue;
    }
    const Point from = p[gConeLines[i - 1].handle];
    bool repeat = from.h == to.h && from.v == to.v;
    for (const auto& d : drawn)
      if ((d.first.h == from.h && d.first.v == from.v && d.second.h == to.h && d.second.v == to.v) ||
          (d.first.h == to.h && d.first.v == to.v && d.second.h == from.h && d.second.v == from.v))
        repeat = true;
    if (repeat) {
      HookMoveTo(to.h, to.v);
      continue;
    }
    PenSize(i == 12 ? 2 : 1, i == 12 ? 2 : 1);
    HookLineTo(to.h, to.v);
    PenSize(1, 1);
    drawn.push_back({from, to});
  }
  // The eye's square and the target's cross.
  Rect eye{p[0].h - 2, p[0].v - 2, p[0].h + 2, p[0].v + 2};
  PaintRect(&eye);
  HookMoveTo(p[1].h - 3, p[1].v);
  HookLineTo(p[1].h + 4, p[1].v);
  HookMoveTo(p[1].h, p[1].v - 3);
  HookLineTo(p[1].h, p[1].v + 4);
}

// The cone drawn white on black into the quadrant's mask, clipped as on the screen;
// false when there is no mask.
bool DrawConeMask(int q, const Rect& clip, const Point* p) {
  const Rect bounds = ConeQuadrant(q).drawingRect;
  GWorldPtr& mask = gConeOverlayMasks[q];
  if (mask) {
    Rect had{0, 0, 0, 0};
    GetPortRect(&had, mask);
    if (had.right - had.left != bounds.right - bounds.left || had.bottom - had.top != bounds.bottom - bounds.top) {
      DisposeGWorld(mask);
      mask = nullptr;
    }
  }
  if (!mask && (bounds.right <= bounds.left || bounds.bottom <= bounds.top ||
                NewGWorld(&mask, 32, &bounds, nullptr, nullptr, 0) != 0 || !mask)) {
    mask = nullptr;
    return false;
  }
  CGrafPtr savedPort;
  win32::HDC savedDevice;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(mask, nullptr);
  Rect all{0, 0, 0, 0};
  GetPortRect(&all, mask);
  ClipRect(&all);
  BackColor(blackColor);
  EraseRect(&all);
  ClipRect(&clip);
  PenNormal();
  ForeColor(whiteColor);
  DrawConeFigure(p);
  PenNormal();
  ForeColor(blackColor);
  BackColor(whiteColor);
  SetGWorld(savedPort, nullptr);
  return true;
}

}  // namespace

void DrawConeOverlay(std::int16_t array) {
  if (!gConeWindow || array < 0 || array > 1) return;
  SetPort(gConeWindow);
  for (int q = 0; q < 3; ++q) {
    if (gConeQuadrants[q] < 0) continue;
    Rect clip = ConeQuadrant(q).drawingRect;
    if (q == gConeCurrentQuadrant) win32::InflateRect(&clip, -2, -2);
    const Point* p = gConeProjected[q][array];
    if (DrawConeMask(q, clip, p)) {
      SetPort(gConeWindow);
      ClipRect(&clip);
      ForeColor(blackColor);
      BackColor(whiteColor);
      const Rect bounds = ConeQuadrant(q).drawingRect;
      Rect all{0, 0, 0, 0};
      GetPortRect(&all, gConeOverlayMasks[q]);
      CopyBits(GetPortBitMap(gConeOverlayMasks[q]), GetPortBitMap(gConeWindow), &all, &bounds, srcXor, nullptr);
      continue;
    }
    // Without a mask the lines invert the screen themselves.
    SetPort(gConeWindow);
    ClipRect(&clip);
    PenNormal();
    PenMode(patXor);
    DrawConeFigure(p);
    PenNormal();
  }
  Rect all{0, 0, 0, 0};
  win32::GetClientRect(gConeWindow, &all);
  ClipRect(&all);
}

std::int16_t OpenConeOfVisionWindow(std::int16_t model) {
  if (!HasFreeWindowSlots(4)) {
    ReportMemoryError(-100, 4);
    return -1;
  }
  if (!ConeSlotValid(model) || !gWindowRecords[model].window) return -1;
  if (!AllocConeDrawingBuffers(model)) return -1;  // alert 70 shown
  WindowRecord& m = gWindowRecords[model];
  // The screen that holds most of the model window, less the title bar and margins.
  Rect screen{};
  std::int16_t isMain = 1;
  Rect probe = m.drawingRect;
  {
    Point origin{0, 0};
    GrafPtr saved = CurrentPort();
    SetPort(m.window);
    LocalToGlobal(&origin);
    SetPort(saved);
    win32::OffsetRect(&probe, origin.h, origin.v - 20);
  }
  FindScreenForRect(&probe, &screen, &isMain);
  screen.top += 22;
  if (isMain) screen.top += win32::GetSystemMetrics(win32::SM_CYMENU) - 2;
  screen.left += 2;
  screen.right -= 3;
  screen.bottom -= 3;
  for (std::int16_t& s : gConeQuadrants) s = -1;
  for (int q = 0; q < 4; ++q) {
    const std::int16_t slot = FindFreeWindowSlot();
    if (slot < 0 || InitSharedWindowRecord(model, slot) != 0) {
      if (slot >= 0) ReportMemoryError(-11, 1);
      CloseConeOfVisionWindow();
      return -1;
    }
    gConeQuadrants[q] = slot;
    gWindowRecords[slot].kind = m.kind;
    // Marked taken at once, so that the next search finds another slot.
    gWindowRecords[slot].slotState = m.slotState;
  }
  // The title: the model window's and " - Cone Of Vision".
  unsigned char title[256] = {0};
  GetWTitle(m.window, title);
  unsigned char suffix[256] = {0};
  GetIndString(suffix, 1040, 122);
  if (suffix[0] == 0) {
    static const char kSuffix[] = " - Cone Of Vision";
    suffix[0] = sizeof kSuffix - 1;
    std::memcpy(suffix + 1, kSuffix, sizeof kSuffix - 1);
  }
  const int n = std::min<int>(255 - title[0], suffix[0]);
  std::memcpy(title + 1 + title[0], suffix + 1, n);
  title[0] = static_cast<unsigned char>(title[0] + n);
  gConeWindow = NewWindow(nullptr, &screen, title, 0, 0, kInFront, 1, gConeQuadrants[0]);
  if (!gConeWindow) {
    ReportMemoryError(-13, 1);
    CloseConeOfVisionWindow();
    return -1;
  }
  SetPort(gConeWindow);
  Rect port{0, 0, 0, 0};
  win32::GetClientRect(gConeWindow, &port);
  const std::int32_t W = port.right - port.left - 15, H = port.bottom - port.top - 15;
  const Rect rects[4] = {
      {port.left, port.top, port.left + W / 2, port.top + H / 2},
      {port.left, port.top + H / 2 + 1, port.left + W / 2, port.bottom - 15},
      {port.left + W / 2 + 1, port.top + H / 2 + 1, port.right - 15, port.bottom - 15},
      {port.left + W / 2 + 1, port.top, port.right - 15, port.top + H / 2}};
  const double scale = m.pixelWidth > 0 ? (m.viewRect[2] - m.viewRect[0]) / (m.drawingRect.right - m.drawingRect.left) : 1;
  for (int q = 0; q < 4; ++q) {
    WindowRecord& w = ConeQuadrant(q);
    w.window = gConeWindow;
    w.drawingRect = rects[q];
    w.displayMode = kDisplayWireFrame;
    w.hideGhosted = 1;
    w.viewWords[kAxisFlagsWord] = static_cast<std::int16_t>(m.viewWords[kAxisFlagsWord] & ~(4 | 0x100));
    w.recomputeDisplay = 1;
    if (q < 3) {
      const double hw = (rects[q].right - rects[q].left) * scale, hh = (rects[q].bottom - rects[q].top) * scale;
      if (m.coneViewsSet)
        std::memcpy(w.viewRect, m.coneViewRects[q], sizeof w.viewRect);
      else
        w.viewRect[0] = -hw, w.viewRect[1] = -hh, w.viewRect[2] = hw, w.viewRect[3] = hh;
      ConeSetQuadrantView(q);
    }
  }
  WindowRecord& preview = ConeQuadrant(3);
  std::memcpy(preview.viewAngles, m.viewAngles, sizeof preview.viewAngles);
  // Parallel or perspective as the model window; the menu's Perspective switches.
  preview.projectionKind = m.projectionKind;
  preview.standardView = -1;
  // The preview's option dialogs start from the model window's settings.
  ConeWriteModeOptions(preview, ConeReadModeOptions(m));
  gConeFrame = ConePreviewFrame(rects[3], m.drawingRect);
  gConePreviewSlot = gConeQuadrants[3];
  gConeModelSlot = model;
  gConeCurrentQuadrant = 0;
  gConeOfVisionList.active = 1;
  std::copy(gConeQuadrants, gConeQuadrants + 4, gConeOfVisionList.slots);
  // One pair of scroll bars for the window; they scroll the current quadrant.
  if (CreateWindowScrollBars(gConeQuadrants[0]) == 0) {
    const WindowRecord& first = ConeQuadrant(0);
    for (int q = 1; q < 4; ++q) {
      ConeQuadrant(q).horizontalBar = first.horizontalBar;
      ConeQuadrant(q).verticalBar = first.verticalBar;
    }
  }
  for (int q = 0; q < 4; ++q) LayoutScrollBars(&ConeQuadrant(q));
  // Each quadrant keeps its picture as a model window does when the project's buffers are on.
  for (int q = 0; q < 4; ++q) {
    WindowRecord& w = ConeQuadrant(q);
    if (w.redrawSettings && (w.redrawSettings->flags & kRedrawBuffersActive)) OpenRedrawBuffer(&w, w.redrawBuffer);
  }
  UpdateScrollBarValues(gConeQuadrants[0]);
  ShowWindow(gConeWindow);
  BringToFront(gConeWindow);
  HiliteWindow(gConeWindow, 1);
  SetEventHandler(ConeOfVisionEventFilter);
  return 0;
}

void CloseConeOfVisionWindow() {
  FreeConeDrawingBuffers();
  FreeConeOverlayMasks();
  ConeFreePreviewPicture();
  if (gConeQuadrants[0] >= 0) {
    WindowRecord& first = ConeQuadrant(0);
    for (ControlHandle bar : {first.horizontalBar, first.verticalBar})
      if (bar) DisposeControl(bar);
  }
  for (std::int16_t s : gConeQuadrants)
    if (s >= 0) gWindowRecords[s].horizontalBar = gWindowRecords[s].verticalBar = nullptr;
  if (gConeWindow) DisposeWindow(gConeWindow);
  gConeWindow = nullptr;
  for (std::int16_t& s : gConeQuadrants) {
    if (s >= 0) ConeReleaseSlot(s);
    if (s >= 0) gWindowRecords[s].slotState = kSlotFree;
    s = -1;
  }
  gConeOfVisionList.active = 0;
  for (std::int16_t& s : gConeOfVisionList.slots) s = -1;
  gConePreviewSlot = -1;
  SetEventHandler(DoEvent);
}

namespace {

// A projection quadrant: through its redraw buffer when it has one, where the model is
// drawn again only when the view changed or the buffer is out of date, else copied.
void ConeDrawProjectionQuadrant(int q, const RGBColor& background) {
  WindowRecord& w = ConeQuadrant(q);
  const std::int16_t slot = gConeQuadrants[q];
  const auto draw = [&] {
    // Projection panes at box detail draw one box per object or per layer.
    if (gConeDetail & 0x0F) {
      EraseRect(&w.drawingRect);
      DrawConeBoundingBoxes(slot, 0, 0, 0, 0);
    } else {
      DrawModelWireframe(slot);
    }
  };
  SetPort(gConeWindow);
  ClipRect(&w.drawingRect);
  if (BeginRedrawBufferUpdate(&w, w.redrawBuffer) != 0) {
    draw();
  } else {
    if (w.recomputeDisplay || !IsRedrawBufferComplete(&w, w.redrawBuffer)) {
      if (BeginRedrawBufferDrawing(&w, w.redrawBuffer) == 0) {
        AddRedrawBufferDirtyRect(w.redrawBuffer, &w.drawingRect);
        RGBBackColor(&background);
        ClipRect(&w.drawingRect);
        EraseRect(&w.drawingRect);
        draw();
        EndRedrawBufferDrawing(&w, w.redrawBuffer);
      } else {
        draw();
      }
    } else {
      FlushRedrawBuffer(w.window, w.redrawBuffer, 2);
    }
    EndRedrawBufferUpdate(&w, w.redrawBuffer);
  }
  w.recomputeDisplay = 0;
}

// Whether the window can be drawn without composing anything: a composed preview that
// is out of date waits until no dialog is up.
bool ConePictureKept() {
  return !(gConePreviewComposed && ConeSlotValid(gConePreviewSlot) && ConeQuadrant(3).recomputeDisplay);
}

}  // namespace

void DrawConeOfVisionWindow(std::int16_t) {
  if (!gConeWindow || gConeQuadrants[0] < 0) return;
  const std::int16_t first = gConeQuadrants[0];
  // While a dialog runs the update is set aside, unless the picture is there to be put back.
  if (gWindowRecords[first].deferredCount != 0 && !ConePictureKept()) {
    DeferWindowUpdate(first);
    return;
  }
  BeginDeferredUpdates(first);
  BeginUpdate(gConeWindow);
  EndUpdate(gConeWindow);
  SetPort(gConeWindow);
  Rect all{0, 0, 0, 0};
  win32::GetClientRect(gConeWindow, &all);
  ClipRect(&all);
  RGBColor background{};
  GetBackColor(&background);
  EraseRect(&all);
  // The window strip, its plane, grid and snap icons dimmed, and the scroll bars.
  {
    Rect strip = ConeQuadrant(gConeCurrentQuadrant).stripRect;
    gLockedStripCodes.first = 3;
    gLockedStripCodes.last = 9;
    if (gWindowStripPaletteIndex >= 0) DrawToolPalette(gWindowStripPaletteIndex, &strip, -1, 0);
    gLockedStripCodes.first = 0;
    gLockedStripCodes.last = -1;
    SetPort(gConeWindow);
    ClipRect(&all);
    DrawControls(gConeWindow);
    ForeColor(blackColor);
    HookMoveTo(strip.left, strip.top);
    HookLineTo(strip.right, strip.top);
  }
  if (gConeShown) {
    gConeDrawn = ConeDetailForKind(-1);
    ProjectConeHandles(gConeBufferIndex);
  }
  for (int q = 0; q < 3; ++q) ConeDrawProjectionQuadrant(q, background);
  SetPort(gConeWindow);
  if (gConeShown) DrawConeOverlay(gConeBufferIndex);
  ConeDrawPreviewQuadrant();
  // Dividers and the current quadrant's frame.
  ClipRect(&all);
  // 1 on a light background: dark dividers there.
  const std::int16_t light = PickByBackgroundLightness(gConeQuadrants[0], 0);
  ForeColor(light ? blackColor : whiteColor);
  const std::int32_t W = all.right - all.left - 15, H = all.bottom - all.top - 15;
  HookMoveTo(all.left, all.top + H / 2);
  HookLineTo(all.right - 15, all.top + H / 2);
  HookMoveTo(all.left + W / 2, all.top);
  HookLineTo(all.left + W / 2, all.bottom - 15);
  ConeFrameCurrent();
  EndDeferredUpdates(first);
}


// A view with no objects to fit still shows the whole cone.
void ConeFitViewToHandles(std::int16_t slot) {
  WindowRecord& w = gWindowRecords[slot];
  double r[4] = {0, 0, 0, 0};
  std::int16_t first = 1;
  AddConeHandlesToExtents(slot, r, &first);
  if (first) return;
  const double cx = (r[0] + r[2]) / 2, cy = (r[1] + r[3]) / 2;
  double hw = 0.6 * std::max(r[2] - r[0], 1e-6), hh = 0.6 * std::max(r[3] - r[1], 1e-6);
  const double W = std::max<double>(1, w.drawingRect.right - w.drawingRect.left);
  const double H = std::max<double>(1, w.drawingRect.bottom - w.drawingRect.top);
  if (hw / W > hh / H)
    hh = hw * H / W;
  else
    hw = hh * W / H;
  SetViewRect(slot, cx - hw, cy - hh, cx + hw, cy + hh);
  BuildViewMatrices(&w);
}

void AlignAndScaleConeViews() {
  const bool objects = gConeQuadrants[0] >= 0 && ConeHasObjects(ConeQuadrant(0));
  for (int q = 0; q < 3; ++q) {
    if (gConeQuadrants[q] < 0) continue;
    if (objects)
      ZoomToExtents(gConeQuadrants[q]);
    else
      ConeFitViewToHandles(gConeQuadrants[q]);
  }
  if (gConeQuadrants[0] < 0 || gConeQuadrants[1] < 0 || gConeQuadrants[2] < 0) return;
  LineUpOrthographicViews(gConeQuadrants[0], gConeQuadrants[1], gConeQuadrants[2]);
  for (int q = 0; q < 3; ++q) LayoutScrollBars(&ConeQuadrant(q));
}

namespace {

// Items 5-8: the display mode each gives the preview and its options dialog.
struct ConePreviewMode {
  std::uint8_t mode;
  std::int16_t dialog;
};
constexpr ConePreviewMode kConePreviewModes[4] = {
    {kDisplayQuickPaint, 5065}, {kDisplayHiddenLine, 5025}, {kDisplaySurfaceRender, 5019}, {kDisplayShadedRender, 5200}};

// The model window's projection follows the preview's perspective bit.
void ConeModelFollowsPreview() {
  if (!ConeSlotValid(gConeModelSlot)) return;
  WindowRecord& m = gWindowRecords[gConeModelSlot];
  m.projectionKind = static_cast<std::int16_t>((m.projectionKind & ~kPerspective) |
                                               (ConeQuadrant(3).projectionKind & kPerspective));
}

// The working camera read back from the preview after one of its dialogs; a parallel
// preview gets its eye and target from its view first.
void ConeCameraFromPreview() {
  WindowRecord& p = ConeQuadrant(3);
  if (!(p.projectionKind & kPerspective)) SetEyeAndTargetFromView(gConePreviewSlot);
  GetCameraBlock(&p, &gConeCamera);
  gConeCamera.verticalAngle = gConeCamera.viewAngle * gConeAspect;
  ConeModelFollowsPreview();
}

void ConeInvalidateQuadrants(int first, int last) {
  if (!gConeWindow) return;
  SetPort(gConeWindow);
  for (int q = first; q <= last; ++q) {
    if (gConeQuadrants[q] < 0) continue;
    WindowRecord& w = ConeQuadrant(q);
    w.recomputeDisplay = 1;
    InvalRect(&w.drawingRect);
    if (w.redrawBuffer) InvalidateViewRect(w.redrawBuffer, &w.drawingRect);
  }
}

// Window Setup for the current quadrant, its axis flags and grid copied to the others.
void ConeWindowSetup() {
  const std::int16_t current = gConeCurrentQuadrant;
  if (current < 0 || current > 2 || gConeQuadrants[current] < 0) return;
  gCurrentWindow = gConeQuadrants[current];
  if (RunDialog(2944) != 1) return;
  const WindowRecord& from = ConeQuadrant(current);
  for (int q = 0; q < 3; ++q) {
    if (gConeQuadrants[q] < 0) continue;
    WindowRecord& w = ConeQuadrant(q);
    if (q != current) {
      w.viewWords[kAxisFlagsWord] = from.viewWords[kAxisFlagsWord];
      std::copy(from.gridModule, from.gridModule + 3, w.gridModule);
      std::copy(from.gridDivisions, from.gridDivisions + 3, w.gridDivisions);
    }
    if (w.activePlane >= 0 && w.activePlane < 4)
      w.planeDisplay[w.activePlane] = (w.viewWords[kAxisFlagsWord] & 8) ? 2 : 1;
  }
  ConeInvalidateQuadrants(0, 2);
}

}  // namespace

void DoConeOfVisionCommand(std::int16_t item) {
  bool camera = false, views = false, preview = false;
  const bool option = ConeOptionHeld();
  const bool ready = ConeSlotValid(gConePreviewSlot) && ConeSlotValid(gConeModelSlot);
  switch (item) {
    case 1: camera = ConeUndo() != 0; break;
    case 2: camera = ConeRedo() != 0; break;
    case 4:
      if (option && ready && ConeRunPreviewDialog(5020) != 1) return;
      ConeDrawPreview();
      break;
    case 5:
    case 6:
    case 7:
    case 8: {
      if (!ready) return;
      const ConePreviewMode& m = kConePreviewModes[item - 5];
      if (option && ConeRunPreviewDialog(m.dialog) != 1) return;
      ConeQuadrant(3).displayMode = m.mode;
      gConePreviewComposed = 1;
      if (item != 5) SetProgressShowDelay(0);
      preview = true;
      break;
    }
    case 10:
      if (ready) {
        WindowRecord& p = ConeQuadrant(3);
        SetCameraBlock(&p, &gConeCamera);
        if (p.projectionKind & kPerspective) {
          p.projectionKind = static_cast<std::int16_t>(p.projectionKind & ~kPerspective);
          SetViewFromEyeAndTarget(gConePreviewSlot);
        } else {
          SetEyeAndTargetFromView(gConePreviewSlot);
          p.projectionKind = static_cast<std::int16_t>(p.projectionKind | kPerspective);
          CenterViewOnTarget(gConePreviewSlot);
        }
        ConeModelFollowsPreview();
        preview = true;
      }
      break;
    case 11:
      if (ready) {
        WindowRecord& m = gWindowRecords[gConeModelSlot];
        m.clipHitherYon = m.clipHitherYon ? 0 : 1;
        ConeQuadrant(3).clipHitherYon = m.clipHitherYon;
        preview = true;
      }
      break;
    case 13:
      gConeCamera.viewAngle = 30 * kConeDegree;
      gConeCamera.verticalAngle = gConeCamera.viewAngle * gConeAspect;
      PushConeUndo();
      camera = true;
      break;
    case 14:
      gConeCamera.spin = kConePi / 2;
      PushConeUndo();
      camera = true;
      break;
    case 15:
      if (ConeSlotValid(gConeModelSlot)) {
        FitHitherYon(gConeModelSlot, &gConeCamera);
        PushConeUndo();
        camera = true;
      }
      break;
    case 16:
      AlignAndScaleConeViews();
      views = true;
      break;
    case 17: {
      const std::int16_t saved = gCurrentWindow;
      ConeWindowSetup();
      gCurrentWindow = saved;
      break;
    }
    case 19:
      if (ready) {
        SetCameraBlock(&ConeQuadrant(3), &gConeCamera);
        BuildViewMatrices(&ConeQuadrant(3));
        SaveNamedView(gConePreviewSlot);
      }
      break;
    case 20:
    case 23:
      // The snapshot is pushed once the dialog is accepted, so Cancel leaves the
      // history as it was.
      if (ready) {
        WindowRecord& p = ConeQuadrant(3);
        SetCameraBlock(&p, &gConeCamera);
        BuildViewMatrices(&p);
        std::int32_t answer = 0;
        if (item == 20) {
          answer = ConeRunPreviewDialog(kViewsDialog);
        } else {
          const std::int16_t saved = gCurrentWindow;
          gCurrentWindow = gConePreviewSlot;
          answer = ViewParametersDialog(p.projectionKind, 0) ? 1 : 0;
          gCurrentWindow = saved;
        }
        if (answer == 1) {
          ConeCameraFromPreview();
          PushConeUndo();
          camera = true;
        }
      }
      break;
    case 22: {
      const std::uint8_t before = gConeDetail;
      gConeOfVisionDetail = gConeDetail;
      if (RunDialog(5047) != 1) break;
      gConeDetail = gConeOfVisionDetail;
      views = (before & 0x0F) != (gConeDetail & 0x0F);
      preview = (before & 0xF0) != (gConeDetail & 0xF0);
      break;
    }
    case 24:
      if (ConeSlotValid(gConeModelSlot) && PrepareSunDialog(gConeModelSlot) && RunDialog(2950) == 1) {
        ConeInvalidateQuadrants(3, 3);
        views = true;
      }
      break;
    case 26:
      gConeEndRequested = true;
      gToolInputInterrupt = 1;
      break;
    default:
      break;
  }
  if (gConePreviewComposed && ConeSlotValid(gConePreviewSlot)) ConeQuadrant(3).recomputeDisplay = 1;
  if (camera && ConeSlotValid(gConePreviewSlot)) ConeQuadrant(3).sceneChanged = 1;
  if (views && gConeWindow) {
    ConeInvalidateQuadrants(0, 2);
    return;  // the update redraws the whole window
  }
  if (camera && gConeWindow) {
    ConeCameraChanged();
  } else if (preview && gConeWindow) {
    ConeDrawPreviewQuadrant();
  }
}

namespace {

// A click on a scroll bar scrolls the current quadrant's view; the window is drawn again.
bool ConeScrollBarClick(Point local) {
  ControlHandle control = nullptr;
  const std::int16_t part = FindControl(local, gConeWindow, &control);
  if (!control || !part) return false;
  const std::int16_t slot = gConeQuadrants[gConeCurrentQuadrant];
  gCurrentWindow = slot;
  Rect all{0, 0, 0, 0};
  win32::GetClientRect(gConeWindow, &all);
  ClipRect(&all);
  TrackViewScrollBar(slot, control, part, local);
  UpdateScrollBarValues(slot);
  ConeInvalidateQuadrants(0, 2);
  return true;
}

// A click in the window strip: the plane, grid and snap icons are locked, the others
// act on the current quadrant.
bool ConeStripClick(Point local, Point global) {
  if (gWindowStripPaletteIndex < 0) return false;
  Rect strip = ConeQuadrant(gConeCurrentQuadrant).stripRect;
  if (!ConeRectContains(strip, local)) return false;
  gLockedStripCodes.first = 0;
  gLockedStripCodes.last = 9;
  const std::int16_t code = TrackToolPaletteClick(gConeWindow, &strip, global, gWindowStripPaletteIndex);
  gLockedStripCodes.first = 0;
  gLockedStripCodes.last = -1;
  if (code >= 0) {
    gCurrentWindow = gConeQuadrants[gConeCurrentQuadrant];
    DoWindowStripIcon(global.h, global.v, code, 0);
    ConeInvalidateQuadrants(0, 2);
  }
  return true;
}

}  // namespace

namespace {

void ConeFilterKey(const EventRecord& e) {
  const std::int16_t ch = static_cast<std::int16_t>(e.message & 0xFF);
  if (ch == 27) {
    gToolInputInterrupt = 1;
    return;
  }
  if (e.modifiers & (cmdKey | optionKey)) {
    const int c = ch >= 'a' && ch <= 'z' ? ch - 32 : ch;
    static constexpr struct {
      char key;
      std::int16_t item;
    } kKeys[] = {{'Z', 1}, {'B', 2}, {'W', 4}, {'T', 5}, {'H', 6}, {'R', 7}, {'L', 8}};
    for (const auto& k : kKeys)
      if (c == k.key || c == k.key - 64) {
        DoConeOfVisionCommand(k.item);
        return;
      }
  }
  // Keys without Ctrl are the tool shortcuts (planes, snaps, pick levels) of the
  // current quadrant. A tool chosen ends a carry as Esc does, never the edit.
  if (!(e.modifiers & cmdKey)) {
    const std::int16_t interrupt = gToolInputInterrupt;
    gToolInputInterrupt = 0;
    const std::int16_t shortcut = DoToolShortcut(gConeQuadrants[gConeCurrentQuadrant],
                                                 static_cast<std::int16_t>((e.message >> 8) & 0xFF), e.modifiers);
    if (gToolInputInterrupt == 1) gConeToolChosen = true;
    if (gToolInputInterrupt == 0) gToolInputInterrupt = interrupt;
    if (shortcut) {
      ConeInvalidateQuadrants(0, 2);
      return;
    }
  }
  if (e.modifiers & (cmdKey | optionKey)) {
    // Other Ctrl keys are the strip's view keys, for the current quadrant.
    const std::int16_t command = MapKeyToViewCommand(ch, (e.modifiers & shiftKey) ? 1 : 0);
    if (command > 0) {
      DoWindowStripIcon(-1, -1, command, 1);
      ConeInvalidateQuadrants(0, 2);
    }
  }
}

}  // namespace

void ConeOfVisionEventFilter(const EventRecord* event) {
  if (!event) return;
  const EventRecord& e = *event;
  switch (e.what) {
    case mouseDown:
    case secondaryMouseDown: {
      WindowPtr window = EventWindow(e);
      const std::int16_t part = FindWindow(e.where, &window);
      if (window != gConeWindow || !gConeWindow) {
        SysBeep(2);
        gToolInputInterrupt = 2;
        return;
      }
      if (part == inGoAway) {
        if (TrackGoAway(gConeWindow, e.where)) {
          gConeEndRequested = true;
          gToolInputInterrupt = 1;
        } else {
          gToolInputInterrupt = 2;
        }
        return;
      }
      if (part == inDrag) {
        gToolInputInterrupt = 2;
        Point corner{e.where.h, e.where.v};
        if (const std::int16_t item = ConeMenuChoice(corner)) DoConeOfVisionCommand(item);
        return;
      }
      if (part != inContent) {
        SysBeep(2);
        gToolInputInterrupt = 2;
        return;
      }
      SetPort(gConeWindow);
      Point local = e.where;
      GlobalToLocal(&local);
      if (ConeScrollBarClick(local) || ConeStripClick(local, e.where)) {
        gToolInputInterrupt = 2;
        return;
      }
      const std::int16_t q = ConeQuadrantAt(local);
      if (q < 0 || q == 3) {
        gToolInputInterrupt = 2;
        return;
      }
      if (q != gConeCurrentQuadrant) {
        gConeSwitchTo = q;
        gToolInputInterrupt = 3;
        return;
      }
      gConeClickSeen = true;
      return;
    }
    case keyDown:
    case autoKey: {
      // A key is never a point: what it leaves as "not a point" must not swallow the
      // next click of the same wait.
      const std::int16_t before = gToolInputInterrupt;
      ConeFilterKey(e);
      if (gToolInputInterrupt == 2) gToolInputInterrupt = before == 3 ? 3 : 0;
      return;
    }
    case updateEvt:
      DoUpdateEvent(EventWindow(e));
      return;
    case platformEvt:
      if (e.platformMessage.message == 2055) {
        gConeEndRequested = true;
        gToolInputInterrupt = 1;
        return;
      }
      HandlePlatformMessage(&e);
      return;
    default:
      return;
  }
}

namespace {

// The quadrant whose active plane a spin drag replaced, -1 none.
std::int16_t gConeSpinPlaneSlot = -1;
std::int16_t gConeSpinPlaneCode = 0;

// A spin drag reads the mouse on the plane through the yon corners.
void ConeBeginSpinPlane(std::int16_t slot) {
  ComputeConeHandles(&gConeCamera, gConeHandles);
  const bool above = ConeEyeAboveTarget(gConeCamera);
  const ModelPoint* first = &gConeHandles[above ? 8 : 6];
  const ModelPoint* third = &gConeHandles[above ? 6 : 8];
  SetTempPlaneThroughPoints(slot, first, &gConeHandles[7], third, &gConeSpinPlaneCode);
  gConeSpinPlaneSlot = slot;
  WindowRecord& w = gWindowRecords[slot];
  w.standardView = -1;
  w.recomputeDisplay = 1;
}

void ConeEndSpinPlane() {
  const std::int16_t slot = gConeSpinPlaneSlot;
  if (slot < 0) return;
  gConeSpinPlaneSlot = -1;
  // A picture drawn while the corner was carried shows the plane it moved on: that
  // quadrant is drawn again with its own plane.
  const bool drawnMeanwhile = gWindowRecords[slot].recomputeDisplay == 0;
  RestoreReferencePlanes(slot, gConeSpinPlaneCode);
  for (int q = 0; q < 3; ++q)
    if (gConeQuadrants[q] == slot) {
      gWindowRecords[slot].standardView = kConeQuadrantViews[q].standardView;
      gWindowRecords[slot].activePlane = kConeQuadrantViews[q].standardView;
      BuildViewMatrices(&gWindowRecords[slot]);
      if (drawnMeanwhile) ConeInvalidateQuadrants(q, q);
    }
}

// The preview once a drag ends: a composed display whose live redraw the user gave
// up is made again; otherwise wire frame where the drag changed what shows.
void ConeAfterDrag(std::int16_t kind, bool interrupted) {
  if (interrupted && gConePreviewComposed) {
    ConeQuadrant(3).recomputeDisplay = 1;
    ConeDrawPreviewQuadrant();
    return;
  }
  const bool clip = ConeSlotValid(gConeModelSlot) && gWindowRecords[gConeModelSlot].clipHitherYon;
  if (clip || kind <= 3 || kind == 8)
    ConeDrawPreview();
  else
    gConePreviewComposed = 0;
}

}  // namespace

void EditConeOfVision(std::int16_t model) {
  if (!HasFreeWindowSlots(4)) {
    ReportMemoryError(-100, 4);
    return;
  }
  if (!ConeSlotValid(model) || !gWindowRecords[model].window) return;
  WindowRecord& m = gWindowRecords[model];
  const std::int16_t savedPlane = m.activePlane, savedKind = m.projectionKind, savedStandard = m.standardView;
  const std::int16_t savedInputPlane = m.inputPlane;
  // An area of its own: the quadrants' temporary planes use the shared one meanwhile.
  ReferencePlanesSave modelPlanes{};
  SaveReferencePlanesTo(model, &modelPlanes);
  // Selected lights would follow the transformation tools' clicks in the quadrants.
  DeselectAllLights(model, 0);
  const std::int16_t savedCurrent = gCurrentWindow;
  const EventHandler savedHandler = CurrentEventHandler();
  if (!(m.projectionKind & kPerspective)) SetEyeAndTargetFromView(model);
  BuildViewMatrices(&m);
  CameraBlock before{};
  GetCameraBlock(&m, &before);
  if (OpenConeOfVisionWindow(model) != 0) return;
  // The Coordinates palette shows nothing and the extended cursor is off while the
  // cone is edited.
  std::int16_t* coordinatesShown = PaletteShownFlag(kCoordinatesPalette);
  const std::int16_t coordinatesWasShown = coordinatesShown ? *coordinatesShown : 0;
  if (coordinatesShown) *coordinatesShown = 0;
  const bool cursorReleased = (gExtendedCursorFlags & 1) != 0;
  if (cursorReleased) {
    ReleaseExtendedCursor();
    gExtendedCursorFlags ^= 1;
  }
  CopyCameraBlock(&before, &gConeCamera);
  const double pixel = 1;
  gConeAspect = (gConeFrame.bottom - gConeFrame.top + pixel) / (gConeFrame.right - gConeFrame.left + pixel);
  gConeCamera.verticalAngle = gConeCamera.viewAngle * gConeAspect;
  // Until the views are kept for a project with objects, every edit fits hither and yon
  // to the model anew; the first snapshot holds the fitted camera.
  if (!m.coneViewsSet) FitHitherYon(model, &gConeCamera);
  ResetConeUndo();
  PushConeUndo();
  gConeShown = 1;
  gConeBufferIndex = 0;
  gConeDrawn = ConeDetailForKind(-1);
  ComputeConeHandles(&gConeCamera, gConeHandles);
  // The first edit of a project with objects aligns the views.
  if (!m.coneViewsSet) {
    AlignAndScaleConeViews();
    if (ConeHasObjects(m)) {
      for (int q = 0; q < 3; ++q) std::memcpy(m.coneViewRects[q], ConeQuadrant(q).viewRect, sizeof m.coneViewRects[q]);
      m.coneViewsSet = 1;
    }
  }
  gCurrentWindow = gConeQuadrants[0];
  UpdatePaletteClipRegion();
  DrawConeOfVisionWindow(gConeQuadrants[0]);
  gConeEndRequested = false;
  // Tool input in progress: a pick level chosen meanwhile is not a point.
  const std::int16_t savedInputKind = gToolInputKind;
  gToolInputKind = 13;

  bool carrying = false, interrupted = false;
  std::int16_t kind = -1;
  ModelPoint last{0, 0, 0};
  CameraBlock pickedUp{};
  for (;;) {
    if (gConeEndRequested) break;
    const std::int16_t slot = gConeQuadrants[gConeCurrentQuadrant];
    gConeClickSeen = false;
    gConeToolChosen = false;
    gConeSwitchTo = -1;
    Point where{0, 0};
    ModelPoint view{0, 0, 0}, world{0, 0, 0};
    const bool scripted = !ScriptedInputs().empty();
    const std::int16_t result = TrackToolInput(slot, carrying ? 0 : 1, 1, 0, &where, &view, &world);
    if (gConeEndRequested) {
      if (carrying) CopyCameraBlock(&pickedUp, &gConeCamera);
      ConeEndSpinPlane();
      break;
    }
    if (gConeSwitchTo >= 0) {
      SwitchConeQuadrant(gConeSwitchTo);
      UpdatePaletteClipRegion();
      continue;
    }
    if (result == kInputCancelled) {
      // A tool chosen while idle leaves the edit open.
      if (!carrying) {
        if (gConeToolChosen) continue;
        break;
      }
      // Esc while carrying: only that drag is undone.
      CopyCameraBlock(&pickedUp, &gConeCamera);
      carrying = false;
      ConeEndSpinPlane();
      DrawConeOverlay(gConeBufferIndex);
      gConeDrawn = ConeDetailForKind(-1);
      ProjectConeHandles(gConeBufferIndex);
      DrawConeOverlay(gConeBufferIndex);
      ConeAfterDrag(kind, interrupted);
      interrupted = false;
      continue;
    }
    if (result != kInputPoint) continue;
    const bool clicked = scripted ? gClickCount > 0 : gConeClickSeen;
    if (!carrying) {
      if (!clicked) continue;
      std::int16_t corner = -1;
      kind = HitTestConeHandle(where, gConeProjected[gConeCurrentQuadrant][gConeBufferIndex], &corner);
      if (kind < 0) {
        // Off the handles the click belongs to the transformation tools.
        Point global = where;
        SetPort(gConeWindow);
        LocalToGlobal(&global);
        if (DoTransformTool(slot, 0, global.h, global.v)) ConeInvalidateQuadrants(0, 3);
        continue;
      }
      if (kind == 8) ConeBeginSpinPlane(slot);
      // The cone is drawn again with the entries that drag shows.
      DrawConeOverlay(gConeBufferIndex);
      gConeDrawn = ConeDetailForKind(kind);
      ProjectConeHandles(gConeBufferIndex);
      DrawConeOverlay(gConeBufferIndex);
      BeginConeDrag(kind, corner);
      CopyCameraBlock(&gConeCamera, &pickedUp);
      carrying = true;
      last = world;
      continue;
    }
    if (world.x != last.x || world.y != last.y || world.z != last.z) {
      ApplyConeDrag(&last, &world, kind);
      last = world;
      ConeRedrawOverlay();
      ConeQuadrant(3).sceneChanged = 1;
      if (kind <= 3 || kind == 8) interrupted = ConeDrawPreview(true, &where) || interrupted;
    }
    if (clicked) {
      PushConeUndo();
      carrying = false;
      ConeEndSpinPlane();
      DrawConeOverlay(gConeBufferIndex);
      gConeDrawn = ConeDetailForKind(-1);
      ProjectConeHandles(gConeBufferIndex);
      DrawConeOverlay(gConeBufferIndex);
      ConeAfterDrag(kind, interrupted);
      interrupted = false;
    }
  }

  // End: the cone erased, the window closed, the camera written back.
  DrawConeOverlay(gConeBufferIndex);
  gConeShown = 0;
  const ConeModeOptionSet previewOptions = ConeReadModeOptions(ConeQuadrant(3));
  // The views as scrolled and zoomed are kept for the next edit.
  if (m.coneViewsSet)
    for (int q = 0; q < 3; ++q) std::memcpy(m.coneViewRects[q], ConeQuadrant(q).viewRect, sizeof m.coneViewRects[q]);
  DeselectAllLights(model, 0);
  CloseConeOfVisionWindow();
  gToolInputKind = savedInputKind;
  SetEventHandler(savedHandler && savedHandler != ConeOfVisionEventFilter ? savedHandler : DoEvent);
  gCurrentWindow = savedCurrent;
  m.displayMode = kDisplayWireFrame;
  ConeWriteModeOptions(m, previewOptions);
  if (coordinatesShown) *coordinatesShown = coordinatesWasShown;
  SetCameraBlock(&m, &gConeCamera);
  m.inputPlane = savedInputPlane;
  SetProjectModified(&m);
  // The projection is the model window's own unless Perspective in the menu changed it.
  // A perspective view keeps its camera and takes the angles and rectangle that go with it.
  SetViewFromEyeAndTarget(model);
  std::uint8_t side = m.negativeSide;
  const std::int16_t standard = m.projectionKind == savedKind
                                    ? ConeStandardViewAfter(savedStandard, &before, &gConeCamera, &side)
                                    : -1;
  m.standardView = standard;
  if (standard >= 0 && standard <= 2) m.negativeSide = side;
  RestoreReferencePlanesFrom(model, modelPlanes, savedPlane);
  LayoutScrollBars(&m);
  m.recomputeDisplay = 1;
  if (m.window) {
    SetPort(m.window);
    // Through the redraw buffer, so that it does not show the camera of before.
    InvalidateViewRect(m.redrawBuffer, &m.drawingRect);
    ClipRect(&m.drawingRect);
  }
  UpdatePaletteClipRegion();
  if (cursorReleased) {
    gExtendedCursorFlags ^= 1;
    AttachExtendedCursor(model);
  }
}
