/*
 * Runs a dialog's preview panes: it projects model points to pane pixels, draws and reads the
 * button row below a pane, and zooms, pans or turns the view by mouse and key. The state is shared
 * by all callers. SelectPreviewPane turns a pane's pixel and view rectangles into gPreviewMapping,
 * which the projections read, so it must run again after either rectangle changes. A click on a
 * button only records it; ApplyPreviewViewButton then acts on a view button, while a tool waits
 * for a click in the pane.
 */
#include "views/previewpanes.h"

#include <algorithm>
#include <cmath>

#include "base/listpalettes.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/drawhelpers.h"
#include "views/viewstate.h"

Rect gPreviewPaneRects[2]{};
// Each rectangle is xmin, ymin, xmax, ymax in view coordinates, with y growing upwards.
double gPreviewViewRects[2][4]{};
PreviewMapping gPreviewMapping{};
// 0 projects with gPreviewAngles; 1 to 6 are fixed views along the axes.
std::uint8_t gPreviewViewType = 0;
// The angles are 30 and 60 degrees in radians, followed by their cosines and sines, so the
// projection works before any reset.
PreviewAngles gPreviewAngles{0.5235987755982988, 1.0471975511965976, 0.8660254037844387, 0.5, 0.5000000000000001,
                              0.8660254037844386};
ModelPoint gPreviewCenter{};
std::uint8_t gPreviewCenterSet = 0;
std::int8_t gPreviewViewButton = 0;
// The number of the chosen tool button, negative when it was chosen with Option; 6 zooms in, -6
// zooms out, 7 pans and 8 turns.
std::int8_t gPreviewTool = 0;
std::uint8_t gPreviewOption = 0;
std::int16_t gPreviewCursor = 0;
// Bit i is set while the mouse is over pane i.
std::int16_t gPreviewHover = 0;

namespace {

constexpr double kPreviewPi = 3.14159265358979323846;
constexpr double kPreviewDegree = kPreviewPi / 180;
// Pane pixels stay well inside 32 bits whatever the view.
constexpr double kPreviewPixelLimit = 1073741824.0;
std::int16_t gPreviewMaskShown = 0;

// Bits count from the lowest of each byte: bit 34 is bit 2 of byte 4. The & 15 keeps the index
// within the map's 16 bytes.
bool PreviewKeyMapBit(int bit) {
  KeyMap keys;
  GetKeys(keys);
  return ((keys[(bit >> 3) & 15] >> (bit & 7)) & 1) != 0;
}
bool PreviewKeyMapOption() { return PreviewKeyMapBit(34); }

// The right and bottom edges are outside, so the button row, which starts at pane->bottom, shares
// no pixel with the pane.
bool PreviewInRect(const Rect& r, std::int32_t h, std::int32_t v) {
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

// The height is 19 because the cells take 18 pixels and the line below them one more.
Rect PreviewButtonRow(const Rect* pane) {
  return Rect{pane->left, pane->bottom, pane->left + kPreviewButtonCount * kPreviewButtonPitch, pane->bottom + 19};
}

void PreviewInvalidate(const Rect& r) {
  if (CurrentPort()) InvalRect(&r);
}

std::int32_t PreviewToPixel(double value) {
  if (!(value > -kPreviewPixelLimit)) value = -kPreviewPixelLimit;  // NaN included
  if (value > kPreviewPixelLimit) value = kPreviewPixelLimit;
  return ClampToInteger<std::int32_t>(value);
}

// Button n gives view type 2n - 1 and -n gives 2n, so -2 gives 4; both signs of 4 give the free
// view. Button 5 is not listed and leaves the type alone.
void PreviewSetStandardView(std::int16_t button) {
  switch (button) {
    case 1: gPreviewViewType = 1; break;
    case -1: gPreviewViewType = 2; break;
    case 2: gPreviewViewType = 3; break;
    case -2: gPreviewViewType = 4; break;
    case 3: gPreviewViewType = 5; break;
    case -3: gPreviewViewType = 6; break;
    case 4: case -4: gPreviewViewType = 0; break;
    default: break;
  }
}

// Pane-1 pixel to view coordinates.
void PreviewPixelToView(std::int32_t h, std::int32_t v, double* x, double* y) {
  // Pixels count down and view y counts up, so the pane's bottom edge maps to ymin and its top to
  // ymin + viewHeight.
  const PreviewMapping& m = gPreviewMapping;
  *x = m.xmin + (h - m.left) * m.viewWidth / m.pixelWidth;
  *y = m.ymin + (m.pixelHeight - (v - m.top)) * m.viewHeight / m.pixelHeight;
}

// The one-pixel inset keeps the pane's border out of the erase and the drawing. The clip is left
// wide open afterwards, not put back to what the caller had.
void PreviewRedrawPane(DialogPtr dialog, const Rect* pane, PreviewDrawProc draw) {
  Rect inside{pane->left + 1, pane->top + 1, pane->right - 1, pane->bottom - 1};
  PmBackColor(4);
  EraseRect(&inside);
  BackColor(whiteColor);
  ClipRect(&inside);
  if (draw) draw(dialog, gCurrentWindow, 0);
  Rect all{-32000, -32000, 32000, 32000};
  ClipRect(&all);
}

void PreviewShowCursor(std::int16_t id) {
  const win32::HCURSOR wanted = id ? GetCursor(id) : gArrowCursor;
  // The dialog's class cursor comes back as the mouse moves: what shows is compared too.
  if (id == gPreviewCursor && win32::GetCursor() == wanted) return;
  gPreviewCursor = id;
  ::SetCursor(wanted);
}

// PreviewOptionHeld asks through this pointer, so a ScopedPreviewOptionKey can replace the
// keyboard for its lifetime.
bool (*gPreviewOptionHeld)() = PreviewKeyMapOption;

}  // namespace

bool PreviewOptionHeld() { return gPreviewOptionHeld(); }

// A null function selects the keyboard reader. Nested scopes must end in reverse order, since each
// one puts back the pointer it found.
ScopedPreviewOptionKey::ScopedPreviewOptionKey(bool (*held)()) : saved_(gPreviewOptionHeld) {
  gPreviewOptionHeld = held ? held : PreviewKeyMapOption;
}
ScopedPreviewOptionKey::~ScopedPreviewOptionKey() { gPreviewOptionHeld = saved_; }

// The projections read only the stored cosines and sines, so angles must be changed through here
// and not by writing a or b alone.
void SetPreviewAngles(double a, double b) {
  gPreviewAngles.a = a;
  gPreviewAngles.b = b;
  gPreviewAngles.cosA = std::cos(a);
  gPreviewAngles.sinA = std::sin(a);
  gPreviewAngles.cosB = std::cos(b);
  gPreviewAngles.sinB = std::sin(b);
}

namespace {
// The dialog level whose panes are up, -1 none.
std::int16_t gPreviewPaneLevel = -1;
}  // namespace

// Remembers the dialog depth at this call, which EndPreviewPanesWithTheirDialog compares with
// later. Without a modeling window the view type, angles and tool stay as they were.
void ResetPreviewView(const WindowRecord* current) {
  gPreviewPaneLevel = gDialogDepth;
  if (current && current->kind == kModelWindowKind) {
    gPreviewViewType = 0;
    SetPreviewAngles(0.5235987755982988, 1.0471975511965976);
    gPreviewTool = 8;
  }
  gPreviewCursor = 0;
  // The old centre is dropped, so SetPreviewCenter has to come after the reset.
  gPreviewCenterSet = 0;
}

void SetPreviewCenter(const ModelPoint* point) {
  if (!point) return;
  gPreviewCenter = *point;
  gPreviewCenterSet = 1;
}

// Gives a fixed view as the angles that show the same picture: type 3 becomes 90 and 90 degrees,
// which puts y across and z up. Either pointer may be null.
void GetPreviewViewAngles(double* a, double* b) {
  double ra = gPreviewAngles.a, rb = gPreviewAngles.b;
  switch (gPreviewViewType) {
    case 1: ra = 0, rb = 0; break;
    case 2: ra = kPreviewPi, rb = kPreviewPi; break;
    case 3: ra = kPreviewPi / 2, rb = kPreviewPi / 2; break;
    case 4: ra = 3 * kPreviewPi / 2, rb = kPreviewPi / 2; break;
    case 5: ra = 0, rb = kPreviewPi / 2; break;
    case 6: ra = kPreviewPi, rb = kPreviewPi / 2; break;
    default: break;
  }
  if (a) *a = ra;
  if (b) *b = rb;
}

void SelectPreviewPane(std::int16_t pane) {
  if (pane < 0 || pane > 1) return;
  const Rect& r = gPreviewPaneRects[pane];
  const double* v = gPreviewViewRects[pane];
  PreviewMapping& m = gPreviewMapping;
  m.left = r.left;
  m.top = r.top;
  // The projections divide by these four sizes, so an empty pane gets 1 pixel and an empty view a
  // size of 1.
  m.pixelWidth = std::max<std::int32_t>(1, r.right - r.left);
  m.pixelHeight = std::max<std::int32_t>(1, r.bottom - r.top);
  m.viewWidth = v[2] - v[0];
  m.viewHeight = v[3] - v[1];
  if (m.viewWidth == 0) m.viewWidth = 1;
  if (m.viewHeight == 0) m.viewHeight = 1;
  m.xmin = v[0];
  m.ymin = v[1];
}

// Replaces the point by its view coordinates: x across, y up and z the depth. The centre, if set,
// is subtracted first; without one, type 3 turns (1, 2, 3) into (2, 3, 1).
void ProjectPreviewPoint3D(ModelPoint* p) {
  if (!p) return;
  double x = p->x, y = p->y, z = p->z;
  if (gPreviewCenterSet) x -= gPreviewCenter.x, y -= gPreviewCenter.y, z -= gPreviewCenter.z;
  switch (gPreviewViewType) {
    case 1: *p = {x, y, z}; break;
    case 2: *p = {-x, y, -z}; break;
    case 3: *p = {y, z, x}; break;
    case 4: *p = {-y, z, -x}; break;
    case 5: *p = {x, z, -y}; break;
    case 6: *p = {-x, z, y}; break;
    default: {
      const PreviewAngles& a = gPreviewAngles;
      // g is the point's position in the ground plane at right angles to the screen's x axis.
      // Angle b then mixes it with z: at 30 and 60 degrees (0, 0, 1) lands at about (0, 0.87,
      // -0.5).
      const double g = y * a.cosA - x * a.sinA;
      *p = {x * a.cosA + y * a.sinA, z * a.sinB + g * a.cosB, g * a.sinB - z * a.cosB};
      break;
    }
  }
}

// Puts the caller's own z back, so it is a model height and not a depth, and the centre is not
// taken from it.
void ProjectPreviewPoint(ModelPoint* p) {
  if (!p) return;
  const double z = p->z;
  ProjectPreviewPoint3D(p);
  p->z = z;
}

// Overwrites p with the projected point, so pass a copy if the model point is still needed. With
// xmin 0, a view 10 wide, a pane 200 wide and left at 20, x = 5 gives h = 120.
void PreviewPointToPane(ModelPoint* p, std::int32_t* h, std::int32_t* v, std::int16_t withDepth) {
  if (!p) return;
  if (withDepth) ProjectPreviewPoint3D(p);
  else ProjectPreviewPoint(p);
  const PreviewMapping& m = gPreviewMapping;
  if (h) *h = PreviewToPixel((p->x - m.xmin) / m.viewWidth * m.pixelWidth + m.left);
  if (v) *v = PreviewToPixel(m.pixelHeight - m.pixelHeight * (p->y - m.ymin) / m.viewHeight + m.top);
}

std::int16_t PreviewButtonsMaskShown() { return gPreviewMaskShown; }

// Bit i - 1 of the mask enables button i; a disabled one is a grey cell. The Option pictures
// follow gPreviewOption, which TrackPreviewCursor updates, not the key itself.
void DrawPreviewViewButtons(DialogPtr, const Rect* pane, std::int16_t mask) {
  if (!pane) return;
  gPreviewMaskShown = mask;
  const bool option = gPreviewOption != 0;
  for (std::int16_t i = 1; i <= kPreviewButtonCount; ++i) {
    const std::int32_t left = pane->left + (i - 1) * kPreviewButtonPitch;
    Rect cell{left, pane->bottom, left + 18, pane->bottom + 18};
    if (!(mask & (1 << (i - 1)))) {
      FillRect(&cell, &qd.gray);
    } else {
      // Button 2 uses picture 33, or 42 with Option; pressed adds 13, giving 46 or 55.
      int index = 31 + i;
      if (option && i <= 3) index = 40 + i;
      if (option && i == 6) index = 44;
      // The sign only tells the Option variant, so both variants press the same cell.
      const bool pressed = std::abs(gPreviewViewButton) == i || std::abs(gPreviewTool) == i;
      if (pressed) index += 13;
      win32::HBITMAP bitmap = index < kButtonBitmapCount ? gButtonBitmaps[index] : nullptr;
      if (bitmap) {
        DrawBitmapInRect(&cell, bitmap);
      } else {
        // With no bitmap for the index the cell becomes a plain box, with a filled middle when
        // pressed.
        EraseRect(&cell);
        FrameRect(&cell);
        if (pressed) {
          Rect inner{cell.left + 4, cell.top + 4, cell.right - 4, cell.bottom - 4};
          PaintRect(&inner);
        }
      }
    }
    HookMoveTo(cell.right, cell.top);
    HookLineTo(cell.right, cell.bottom);
  }
  HookMoveTo(pane->left, pane->bottom + 18);
  HookLineTo(pane->left + kPreviewButtonCount * kPreviewButtonPitch - 1, pane->bottom + 18);
}

// Returns 1 when an enabled button was hit. Buttons 1 to 5 are stored as the view button and the
// later ones as the tool, so choosing a view keeps the current tool.
std::int16_t ClickPreviewViewButton(std::int32_t h, std::int32_t v, const Rect* pane, std::int16_t mask) {
  if (!pane || !PreviewInRect(PreviewButtonRow(pane), h, v)) return 0;
  const std::int16_t button = static_cast<std::int16_t>((h - pane->left) / kPreviewButtonPitch + 1);
  if (button < 1 || button > kPreviewButtonCount || !(mask & (1 << (button - 1)))) return 0;
  const bool option = PreviewOptionHeld();
  const std::int16_t value = option ? -button : button;
  if (button <= 5) gPreviewViewButton = static_cast<std::int8_t>(value);
  else gPreviewTool = static_cast<std::int8_t>(value);
  InvalidatePreviewButtons(pane);
  return 1;
}

// The view type is set before the callback runs, so the callback can fit the view to the new
// projection. It gets a null window when the current slot is invalid. The button stays pressed
// until ClearPreviewViewButton.
std::int16_t ApplyPreviewViewButton(const Rect* pane, PreviewViewProc view) {
  if (gPreviewViewButton == 0) return 0;
  PreviewSetStandardView(gPreviewViewButton);
  WindowRecord* w = (gWindowRecords && gCurrentWindow >= 0 && gCurrentWindow < gWindowSlotCount)
                        ? &gWindowRecords[gCurrentWindow]
                        : nullptr;
  if (view) view(w, 0);
  if (pane) PreviewInvalidate(*pane);
  return 1;
}

// Takes only keys held with Command and returns 1 for those it used.
std::int16_t HandlePreviewKey(DialogPtr dialog, const EventRecord* event, const Rect* pane, PreviewViewProc view,
                              PreviewDrawProc) {
  if (!event || !(event->modifiers & cmdKey)) return 0;
  const char key = static_cast<char>(event->message & 0xff);
  static constexpr double kKeyAngles[5][2] = {{30, 60}, {45, 45}, {120, 20}, {220, 45}, {60, 30}};
  if (key >= '1' && key <= '5') {
    gPreviewViewType = 0;
    SetPreviewAngles(kKeyAngles[key - '1'][0] * kPreviewDegree, kKeyAngles[key - '1'][1] * kPreviewDegree);
    // Button 4 keeps view type 0 when ApplyPreviewViewButton sets the type again, so the angles
    // just stored stay in use.
    gPreviewViewButton = 4;
    ApplyPreviewViewButton(pane, view);
  } else if ((key >= '6' && key <= '9') || key == '0' || key == '-') {
    // Keys 6, 7, 8, 9, 0 and - give view types 1 to 6 in that order.
    static constexpr std::int8_t kKeyButtons[] = {1, -1, 2, -2};
    gPreviewViewButton = key == '0' ? 3 : key == '-' ? -3 : kKeyButtons[key - '6'];
    ApplyPreviewViewButton(pane, view);
  } else if (key == '[' || key == ']') {
    SelectPreviewPane(1);
    const std::int8_t tool = gPreviewTool;
    // Borrows the zoom tool for a click in the middle of the pane, then puts the user's tool back.
    // Zooming never reaches the drag loop, so no mouse button need be down.
    gPreviewTool = key == '[' ? 6 : -6;
    const Rect& r = gPreviewPaneRects[1];
    ClickPreviewPane(dialog, (r.left + r.right) / 2, (r.top + r.bottom) / 2, &r, nullptr);
    gPreviewTool = tool;
  } else if (key == 'f' || key == 'F') {
    // The view type doesn't change for button 5; what happens to the view is up to the callback.
    gPreviewViewButton = 5;
    ApplyPreviewViewButton(pane, view);
  } else {
    return 0;
  }
  if (pane) PreviewInvalidate(*pane);
  return 1;
}

// Zooms at once, or pans or turns until the mouse button is released. It always works on pane 1's
// view, whichever rectangle is passed for redrawing.
void ClickPreviewPane(DialogPtr dialog, std::int32_t h, std::int32_t v, const Rect* pane, PreviewDrawProc draw) {
  SelectPreviewPane(1);
  const std::int8_t tool = gPreviewTool;
  // Turning starts from the fixed view's equivalent angles, so the picture doesn't jump to the old
  // free view.
  if (tool == 8 && gPreviewViewType != 0) {
    double a = 0, b = 0;
    GetPreviewViewAngles(&a, &b);
    SetPreviewAngles(a, b);
    gPreviewViewType = 0;
  }
  double* view = gPreviewViewRects[1];
  if (tool == 6 || tool == -6) {
    double x = 0, y = 0;
    PreviewPixelToView(h, v, &x, &y);
    // The factors are reciprocal: a width of 10 becomes 8 and then 10 again. The clicked point
    // becomes the new centre.
    const double f = tool == 6 ? 0.8 : 1.25;
    const double w = (view[2] - view[0]) * f, ht = (view[3] - view[1]) * f;
    view[0] = x - w / 2, view[2] = x + w / 2;
    view[1] = y - ht / 2, view[3] = y + ht / 2;
    SelectPreviewPane(1);
    if (pane) PreviewInvalidate(*pane);
    return;
  }
  if (tool != 7 && tool != 8) return;
  if (tool == 7) PreviewShowCursor(302);
  // Each drag step is worked out from these starting values, so rounding doesn't build up and
  // going back to the first pixel restores the view.
  const double startA = gPreviewAngles.a, startB = gPreviewAngles.b;
  const double start[4] = {view[0], view[1], view[2], view[3]};
  const double scale = gPreviewMapping.viewWidth / gPreviewMapping.pixelWidth;
  std::int32_t lastH = h, lastV = v;
  while (StillDown()) {
    Point now{};
    GetMouse(&now);
    // While the mouse rests, the pane is not redrawn.
    if (now.h == lastH && now.v == lastV) {
      AwaitTrackingInput();
      continue;
    }
    lastH = now.h, lastV = now.v;
    PreviewPaneDragStep(h, v, now.h, now.v, tool, startA, startB, start, scale,
                        PreviewKeyMapBit(32));
    if (pane && dialog) PreviewRedrawPane(dialog, pane, draw);
  }
  if (tool == 7) PreviewShowCursor(301);
}

void PreviewPaneDragStep(std::int32_t hStart, std::int32_t vStart, std::int32_t h, std::int32_t v, std::int8_t tool,
                         double startA, double startB, const double startView[4], double scale, bool shift) {
  // Shift keeps only the direction with the larger movement since the start; a tie keeps the
  // horizontal one.
  if (shift) {
    if (std::abs(h - hStart) >= std::abs(v - vStart)) v = vStart;
    else h = hStart;
  }
  if (tool == 8) {
    // One pixel is one degree: 10 pixels to the left add 10 degrees to the first angle.
    SetPreviewAngles(startA + (hStart - h) * kPreviewDegree, startB + (vStart - v) * kPreviewDegree);
  } else if (tool == 7) {
    double* view = gPreviewViewRects[1];
    // The view rectangle moves against the mouse, so the picture follows it: at a scale of 0.05,
    // 20 pixels to the right shift the rectangle by -1.
    const double dx = (hStart - h) * scale, dy = (v - vStart) * scale;
    view[0] = startView[0] + dx, view[2] = startView[2] + dx;
    view[1] = startView[1] + dy, view[3] = startView[3] + dy;
    SelectPreviewPane(1);
  }
}

void TrackPreviewCursor(const WindowRecord* window, std::int32_t h, std::int32_t v, const Rect* pane) {
  const std::uint8_t option = PreviewOptionHeld() ? 4 : 0;
  // The zoom tool's sign flips only when the key changes state. Flipping it on each call would
  // alternate between zooming in and out while Option is held.
  if (option != gPreviewOption) {
    gPreviewOption = option;
    if (pane) InvalidatePreviewButtons(pane);
    if (gPreviewTool == 6 || gPreviewTool == -6) gPreviewTool = static_cast<std::int8_t>(-gPreviewTool);
  }
  if (!gPreviewTool) return;
  const Rect& r = gPreviewPaneRects[1];
  if (PreviewInRect(r, h, v)) {
    std::int16_t id = 0;
    switch (gPreviewTool) {
      case 6: id = 304; break;
      case -6: id = 303; break;
      case 7: id = 301; break;
      case 8: id = window && window->kind == kModelWindowKind ? 300 : 0; break;
      default: break;
    }
    PreviewShowCursor(id);
  } else if (gPreviewCursor) {
    PreviewShowCursor(0);
  }
}

Point TrackPreviewPaneMouse(DialogPtr dialog) {
  GrafPtr saved = CurrentPort();
  // GetMouse answers in the current port's coordinates, so the dialog must be the port for the
  // comparison with the pane rectangles.
  SetPort(dialog);
  Point p{};
  GetMouse(&p);
  SetPort(saved);
  UpdatePreviewHover(p, 2, 1);
  return p;
}

// Mode 0 forgets the hover and tells whether there was one. Otherwise returns 1 when the mouse
// entered or left a pane in the mask, or when Option differs from gPreviewOption; that repeats
// until TrackPreviewCursor stores the new state.
std::int16_t UpdatePreviewHover(Point point, std::int16_t paneMask, std::int16_t mode) {
  if (mode == 0) {
    const bool had = gPreviewHover != 0;
    gPreviewHover = 0;
    return had ? 1 : 0;
  }
  std::int16_t changed = 0;
  for (int i = 0; i < 2; ++i) {
    if (!(paneMask & (1 << i))) continue;
    const bool in = PreviewInRect(gPreviewPaneRects[i], point.h, point.v);
    const bool was = (gPreviewHover & (1 << i)) != 0;
    if (in != was) {
      gPreviewHover = static_cast<std::int16_t>(gPreviewHover ^ (1 << i));
      changed = 1;
    }
  }
  if (changed) return 1;
  const std::uint8_t option = PreviewOptionHeld() ? 4 : 0;
  return option != gPreviewOption ? 1 : 0;
}

void ClearPreviewViewButton(const Rect* pane) {
  if (gPreviewViewButton == 0) return;
  gPreviewViewButton = 0;
  if (pane) InvalidatePreviewButtons(pane);
}

// 9 is a value ClickPreviewPane ignores, so no tool is active, yet it is nonzero and
// TrackPreviewCursor still runs its pane test.
void ResetPreviewToolButton(const Rect* pane) {
  if (gPreviewTool == 0) return;
  gPreviewTool = 9;
  if (pane) InvalidatePreviewButtons(pane);
  if (gPreviewCursor) PreviewShowCursor(0);
}

void EndPreviewPanesWithTheirDialog() {
  // Dialogs opened above the panes' own leave the depth at or over the level, so they don't end
  // the panes. The -1 makes further calls do nothing.
  if (gPreviewPaneLevel < 0 || gDialogDepth >= gPreviewPaneLevel) return;
  gPreviewPaneLevel = -1;
  ResetPreviewToolButton(nullptr);
}

void InvalidatePreviewButtons(const Rect* pane) {
  if (pane) PreviewInvalidate(PreviewButtonRow(pane));
}

// Finds where the line of sight through a pixel meets the plane through reference with the given
// normal. The mapping must already be selected, and pixel is changed in place. Returns 0 for a
// missing argument or a plane seen edge on.
std::int16_t PanePointToPlane(Point* pixel, ModelPoint* viewPoint, const ModelPoint* normal,
                              const ModelPoint* reference, ModelPoint* out) {
  if (!pixel || !normal || !reference || !out) return 0;
  const PreviewMapping& m = gPreviewMapping;
  ModelPoint ref = *reference;
  std::int32_t rh = 0, rv = 0;
  PreviewPointToPane(&ref, &rh, &rv, 0);
  const std::int32_t ch = m.left + m.pixelWidth / 2, cv = m.top + m.pixelHeight / 2;
  // Shifts the pixel as if reference lay at the pane's centre. With reference at (120, 80) and the
  // centre at (100, 100), pixel (130, 90) becomes (110, 110), still 10 right and 10 down.
  pixel->h += ch - rh;
  pixel->v += cv - rv;
  const double sx = m.viewWidth / m.pixelWidth, sy = m.viewHeight / m.pixelHeight;
  const ModelPoint p0{(pixel->h - ch) * sx, (cv - pixel->v) * sy, 0};
  if (viewPoint) *viewPoint = p0;
  // Back from view to world directions: the inverse of the view type's transform.
  auto toWorld = [](const ModelPoint& p) {
    switch (gPreviewViewType) {
      case 1: return ModelPoint{p.x, p.y, p.z};
      case 2: return ModelPoint{-p.x, p.y, -p.z};
      case 3: return ModelPoint{p.z, p.x, p.y};
      case 4: return ModelPoint{-p.z, -p.x, p.y};
      case 5: return ModelPoint{p.x, -p.z, p.y};
      case 6: return ModelPoint{-p.x, p.z, p.y};
      default: break;
    }
    const PreviewAngles& a = gPreviewAngles;
    // x' = x cA + y sA; y' = z sB + g cB; d = g sB - z cB, with g = y cA - x sA.
    const double g = p.y * a.cosB + p.z * a.sinB;
    const double z = p.y * a.sinB - p.z * a.cosB;
    return ModelPoint{p.x * a.cosA - g * a.sinA, p.x * a.sinA + g * a.cosA, z};
  };
  const ModelPoint w0 = toWorld(p0);
  // Two points at depths 0 and 1 give the sight line in world axes. They are relative to
  // reference, so no preview centre is added here and reference is added back at the end.
  const ModelPoint w1 = toWorld(ModelPoint{p0.x, p0.y, 1});
  const ModelPoint d{w1.x - w0.x, w1.y - w0.y, w1.z - w0.z};
  const double denom = normal->x * d.x + normal->y * d.y + normal->z * d.z;
  if (std::fabs(denom) < 1e-12) return 0;
  // Relative to reference the plane passes through the origin, so t solves normal · (w0 + t d) =
  // 0.
  const double t = -(normal->x * w0.x + normal->y * w0.y + normal->z * w0.z) / denom;
  *out = {w0.x + t * d.x + reference->x, w0.y + t * d.y + reference->y, w0.z + t * d.z + reference->z};
  return 1;
}

// Gets the depth at a view position on the plane of a closed outline, where links[i] is the index
// of the next point. The outline points are projected here, but point must already be in view
// coordinates.
void PreviewOutlineDepth(const std::int32_t* links, const ModelPoint* points, std::int32_t first,
                         const ModelPoint* point, double* depth) {
  if (!links || !points || !point || !depth) return;
  ModelPoint n{0, 0, 0}, last{};
  std::int32_t i = first;
  // The limit ends the walk when the links never lead back to first.
  for (int guard = 0; guard < 65536; ++guard) {
    const std::int32_t j = links[i];
    ModelPoint a = points[i], b = points[j];
    ProjectPreviewPoint3D(&a);
    ProjectPreviewPoint3D(&b);
    // Newell's method sums over all edges, so collinear neighbours or a slightly uneven outline
    // still give a usable normal.
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
    last = b;
    i = j;
    if (i == first) break;
  }
  const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  if (len > 1e-9) n = {n.x / len, n.y / len, n.z / len};
  if (n.z < 0) n = {-n.x, -n.y, -n.z};
  // An outline seen edge on has no single depth at a position, so the last projected point's depth
  // is used. Otherwise the plane is solved for z: with normal (0.6, 0, 0.8), a position 4 to the
  // right is 3 less deep.
  if (std::fabs(n.z) < 1e-12) {
    *depth = last.z;
    return;
  }
  *depth = last.z - (n.x * (point->x - last.x) + n.y * (point->y - last.y)) / n.z;
}

// Fits pane 1 to a square around the projected points, so the view type, angles and centre must be
// set first. Points spanning 4 by 2 with factor 1.1 give a side of 4.4.
void FitPreviewToPoints(const ModelPoint* points, std::int32_t count, double factor) {
  double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
  for (std::int32_t i = 0; i < count; ++i) {
    ModelPoint q = points[i];
    ProjectPreviewPoint(&q);
    lo[0] = std::min(lo[0], q.x), lo[1] = std::min(lo[1], q.y);
    hi[0] = std::max(hi[0], q.x), hi[1] = std::max(hi[1], q.y);
  }
  double side = factor * std::max(hi[0] - lo[0], hi[1] - lo[1]);
  // A single point gives side 0, and no points with a positive factor a negative side; both become
  // 1. The negated test also catches NaN.
  if (!(side > 0) || !std::isfinite(side)) side = 1;
  const double mx = (lo[0] + hi[0]) / 2, my = (lo[1] + hi[1]) / 2;
  double* view = gPreviewViewRects[1];
  view[0] = mx - side / 2, view[1] = my - side / 2, view[2] = mx + side / 2, view[3] = my + side / 2;
  SelectPreviewPane(1);
}

// Takes bounds already in view coordinates. If lo[0] exceeds hi[0] they count as empty, and the
// caller's arrays are overwritten with a unit square around the origin.
void FitPreviewToBounds(double lo[2], double hi[2]) {
  if (!(lo[0] <= hi[0])) lo[0] = lo[1] = -0.5, hi[0] = hi[1] = 0.5;
  // The larger extent plus 10 percent leaves a margin of 5 percent of it at each end.
  double side = 1.1 * std::max(hi[0] - lo[0], hi[1] - lo[1]);
  if (!(side > 0) || !std::isfinite(side)) side = 1;
  const double cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
  double* view = gPreviewViewRects[1];
  view[0] = cx - side / 2, view[1] = cy - side / 2, view[2] = cx + side / 2, view[3] = cy + side / 2;
  SelectPreviewPane(1);
}
