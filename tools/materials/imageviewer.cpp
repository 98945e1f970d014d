/*
 * Shows one image, or the wireframe of a model window, in a dialog where it can be zoomed,
 * dragged, scrolled and given a crop frame. NewImageViewer prepares the single record in
 * gImageViewer, WM_INITDIALOG then loads and lays it out through OpenViewer, and the event filter
 * turns clicks and updates into changes of that record. Three fields carry the state: content is
 * the visible area in window coordinates, imageRect is where the scaled image lies and may reach
 * beyond content, and zoom is window pixels per image pixel. Whatever moves imageRect keeps it
 * within limits through ClampImage or a scroll bar's range.
 */
#include "tools/materials/imageviewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/stringlists.h"
#include "base/windowservices.h"
#include "files/filedialogs.h"
#include "base/filetypes.h"
#include "files/images.h"
#include "model/colors.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "platform/win32/user.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/gworlds.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/stdfile.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "views/objectdraw.h"
#include "views/viewstate.h"

// NewImageViewer allocates the record and frees one left over from before; CloseViewer frees it
// and clears the pointer. Null means that no viewer is prepared, which the dialog procedure and
// the event filter both test for.
ImageViewerRecord* gImageViewer = nullptr;
// A bit mask: bit n set makes tool n unavailable, so the value 4 turns off tool 2. ToolAvailable
// tests it before its own conditions.
std::int16_t gUnavailableViewerTools = 0;

namespace {

constexpr std::int32_t kStripHeight = 19;
// Three cells of kStripHeight, 3 * 19 = 57. ContentClick divides by the cell size to find the
// tool, so the two constants must change together.
constexpr std::int32_t kStripWidth = 57;
constexpr std::int32_t kIconWidth = 18;
constexpr std::int32_t kBar = 15;
constexpr std::int32_t kSmallestWindow = 224;
constexpr std::int32_t kLargestWindow = 10000;
constexpr std::int32_t kHandle = 6;
constexpr std::int32_t kSmallestFrame = 24;  // screen pixels
constexpr std::int32_t kArrowStep = 30;
constexpr std::int16_t kImageNotShown = 6524;
constexpr std::int16_t kViewerFrameStyle = 8;  // a title bar, a grow and a zoom box
// Tool strip bitmaps: frame, zoom in, zoom out, hand.
constexpr std::int16_t kFrameIcon = 6510;
constexpr std::int16_t kZoomInIcon = 6511;
constexpr std::int16_t kZoomOutIcon = 6512;
constexpr std::int16_t kHandIcon = 6513;
// Cursors.
constexpr std::int16_t kHandCursor = 301;
constexpr std::int16_t kGrabCursor = 302;
constexpr std::int16_t kZoomOutCursor = 303;
constexpr std::int16_t kZoomInCursor = 304;

void MoveTo(int h, int v) { DrawingHooks.MoveTo(gCurrentPortDC, h, v, nullptr); }
void LineTo(int h, int v) { DrawingHooks.LineTo(gCurrentPortDC, h, v); }

std::int32_t Width(const Rect& r) { return r.right - r.left; }
std::int32_t Height(const Rect& r) { return r.bottom - r.top; }
bool Inside(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }
void Offset(Rect* r, std::int32_t dh, std::int32_t dv) {
  r->left += dh;
  r->right += dh;
  r->top += dv;
  r->bottom += dv;
}

// Shift alone (bit 32) and the option modifier, Ctrl and Shift together (bit 34).
bool KeyHeld(int bit) {
  // The key map is read as 16 bytes of 8 keys: bit 34 is byte 34 >> 3 = 4, bit 34 & 7 = 2.
  KeyMap keys;
  GetKeys(keys);
  return (keys[(bit >> 3) & 15] >> (bit & 7)) & 1;
}
bool ShiftHeld() { return KeyHeld(32); }
bool OptionHeld() { return KeyHeld(34); }

// A tool's sign holds the zoom direction: the zoom tool negated zooms out. Code that compares or
// indexes tools must take the sign off first.
std::int16_t ToolIndex(std::int16_t tool) { return static_cast<std::int16_t>(tool < 0 ? -tool : tool); }
bool ZoomingOut(std::int16_t tool) { return tool < 0; }

// The screen's rectangle and the room the menu bar takes on it.
void ScreenRoom(Rect* screen, std::int32_t* menuBar) {
  GetDeviceRect(screen, GetMainDevice());
  *menuBar = win32::GetSystemMetrics(win32::SM_CYMENU);
}

// One axis: a larger image only loses its gaps, a smaller one is centred.
void ClampAxis(std::int32_t* start, std::int32_t* end, std::int32_t lo, std::int32_t hi) {
  // Example for the room 0 to 300: an image from 10 to 410 is larger and leaves a gap at the
  // start, so it shifts by -10 to 0 to 400. An image of size 100 is put at 100 to 200 wherever it
  // was.
  const std::int32_t size = *end - *start;
  std::int32_t shift = 0;
  if (size > hi - lo) {
    if (*start > lo) shift = lo - *start;
    else if (*end < hi) shift = hi - *end;
  } else {
    shift = lo + (hi - lo - size) / 2 - *start;
  }
  *start += shift;
  *end += shift;
}

void ClampImage(ImageViewerRecord* v) {
  ClampAxis(&v->imageRect.left, &v->imageRect.right, v->content.left, v->content.right);
  ClampAxis(&v->imageRect.top, &v->imageRect.bottom, v->content.top, v->content.bottom);
}

// Derives the strip and the content from the window's present size, so it must run after each
// resize. A port of 300 by 300 at the origin gives a content from (0, 19) to (285, 285), leaving
// the strip above and 15 pixels for each bar.
void LayOut(ImageViewerRecord* v) {
  Rect port{};
  GetPortRect(&port, v->window);
  v->toolStrip = Rect{port.left, port.top, port.left + kStripWidth, port.top + kStripHeight};
  v->content = Rect{port.left, port.top + kStripHeight, port.right - kBar, port.bottom - kBar};
}

void PlaceScrollBars(ImageViewerRecord* v);
void UpdateScrollBars(ImageViewerRecord* v);
void UpdateTools(ImageViewerRecord* v);

// After the window changed size: the strip and content laid out for it, the image kept
// about the content's centre, the bars and tools brought in line, all drawn again.
void RelayOutResizedViewer(ImageViewerRecord* v) {
  Rect port{};
  GetPortRect(&port, v->window);
  // The content LayOut would produce, worked out beforehand so that a resize that changed nothing
  // returns without a redraw.
  const Rect wanted{port.left, port.top + kStripHeight, port.right - kBar, port.bottom - kBar};
  if (wanted.left == v->content.left && wanted.top == v->content.top && wanted.right == v->content.right &&
      wanted.bottom == v->content.bottom)
    return;
  // Taken before LayOut overwrites content; the shift below needs both the old and the new centre.
  const Point oldCentre{(v->content.left + v->content.right) / 2, (v->content.top + v->content.bottom) / 2};
  LayOut(v);
  Offset(&v->imageRect, (v->content.left + v->content.right) / 2 - oldCentre.h,
         (v->content.top + v->content.bottom) / 2 - oldCentre.v);
  ClampImage(v);
  PlaceScrollBars(v);
  UpdateScrollBars(v);
  SetDialogItemRect(v->window, 1, &v->content);
  UpdateTools(v);
  GrafPtr saved;
  GetPort(&saved);
  SetPort(v->window);
  InvalRect(&port);
  SetPort(saved);
}

// Each bar is 16 pixels thick but has 15 inside the window, its outer line lying just past the
// edge. In a port 300 wide the horizontal bar runs from -1 to 286, which leaves the corner to the
// grow box. The rectangles OpenViewer creates the bars with are the same and must stay so.
void PlaceScrollBars(ImageViewerRecord* v) {
  Rect port{};
  GetPortRect(&port, v->window);
  if (v->scrollH) {
    MoveControl(v->scrollH, static_cast<std::int16_t>(port.left - 1), static_cast<std::int16_t>(port.bottom - kBar));
    SizeControl(v->scrollH, static_cast<std::int16_t>(Width(port) - 14 + 1), 16);
  }
  if (v->scrollV) {
    MoveControl(v->scrollV, static_cast<std::int16_t>(port.right - kBar), static_cast<std::int16_t>(port.top - 1));
    SizeControl(v->scrollV, 16, static_cast<std::int16_t>(Height(port) - 14 + 1));
  }
}

void UpdateScrollBars(ImageViewerRecord* v) {
  auto set = [](ControlHandle bar, std::int32_t image, std::int32_t content, std::int32_t offset) {
    // The bars are null until OpenViewer has created them, while FitViewerWindow already runs
    // before that.
    if (!bar) return;
    // The maximum is the hidden part of the image. An image 600 wide in a content 285 wide, with
    // its left edge 100 pixels before the content's, gives maximum 315 and value 100. An image
    // that fits gives maximum 0, and the upper limit keeps the value within 16 bits.
    const std::int32_t maximum = std::clamp(image - content, 0, 32767);
    SetControlMaximum(bar, static_cast<std::int16_t>(maximum));
    SetControlValue(bar, static_cast<std::int16_t>(std::clamp(offset, 0, maximum)));
  };
  set(v->scrollH, Width(v->imageRect), Width(v->content), v->content.left - v->imageRect.left);
  set(v->scrollV, Height(v->imageRect), Height(v->content), v->content.top - v->imageRect.top);
}

// Expects a tool number without its sign. The hand is judged by the scroll bars' maxima, so
// UpdateScrollBars must run first or the answer belongs to the former zoom.
bool ToolAvailable(const ImageViewerRecord* v, std::int16_t tool) {
  if (gUnavailableViewerTools & (1 << tool)) return false;
  if (tool == kViewerFrameTool) return v->cropFrame != nullptr;
  if (tool == kViewerHandTool)
    return (v->scrollH && GetControlMaximum(v->scrollH) > 0) || (v->scrollV && GetControlMaximum(v->scrollV) > 0);
  return true;
}

void UpdateTools(ImageViewerRecord* v) {
  // A zoom or resize can take the hand away by making the image fit. The zoom tool then takes
  // over, negated if the option modifier is down, so that the sign still agrees with optionState.
  if (!ToolAvailable(v, ToolIndex(v->tool))) v->tool = v->optionState ? -kViewerZoomTool : kViewerZoomTool;
  DrawViewerToolStrip(v);
}

// The frame in window coordinates.
Rect FrameOnScreen(const ImageViewerRecord* v) {
  // The crop frame is kept in image pixels. With imageRect.left at 50 and zoom 2, a frame edge at
  // 10 lands at 50 + 20 = 70.
  const Rect& f = *v->cropFrame;
  auto h = [&](std::int32_t x) { return v->imageRect.left + static_cast<std::int32_t>(RoundToInteger<long>(x * v->zoom)); };
  auto vv = [&](std::int32_t y) { return v->imageRect.top + static_cast<std::int32_t>(RoundToInteger<long>(y * v->zoom)); };
  return Rect{h(f.left), vv(f.top), h(f.right), vv(f.bottom)};
}

// Handles are numbered clockwise from the top left corner: 0, 2, 4 and 6 are corners, 1, 3, 5 and
// 7 the middles of sides. DragFrame decides from these numbers which sides move, and DrawFrame
// joins neighbours in this order. They lie inside the frame's rectangle.
void ComputeHandles(ImageViewerRecord* v) {
  if (!v->cropFrame) return;
  const Rect f = FrameOnScreen(v);
  const std::int32_t midH = (f.left + f.right) / 2 - kHandle / 2;
  const std::int32_t midV = (f.top + f.bottom) / 2 - kHandle / 2;
  const std::int32_t xs[8] = {f.left, midH, f.right - kHandle, f.right - kHandle, f.right - kHandle, midH, f.left,
                              f.left};
  const std::int32_t ys[8] = {f.top, f.top, f.top, midV, f.bottom - kHandle, f.bottom - kHandle, f.bottom - kHandle,
                              midV};
  for (int i = 0; i < 8; ++i) v->handles[i] = Rect{xs[i], ys[i], xs[i] + kHandle, ys[i] + kHandle};
}

Point HandleCentre(const Rect& r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Draws into the current port, so the caller sets the viewer's window first. In xor mode a second
// call with the same frame and active handle takes the first one off again, which DragFrame relies
// on.
void DrawFrame(ImageViewerRecord* v, bool xorMode) {
  if (!v->cropFrame) return;
  ComputeHandles(v);
  const RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  PenNormal();
  if (xorMode) PenMode(patXor);
  for (int i = 0; i < 8; ++i) {
    // The outline goes from handle centre to handle centre, the modulo closing the ring from 7
    // back to 0. It therefore runs 3 pixels inside the frame's own rectangle.
    const Point a = HandleCentre(v->handles[i]);
    const Point b = HandleCentre(v->handles[(i + 1) % 8]);
    MoveTo(a.h, a.v);
    LineTo(b.h, b.v);
  }
  for (int i = 0; i < 8; ++i) {
    Rect inner = v->handles[i];
    inner.left += 1;
    inner.top += 1;
    inner.right -= 1;
    inner.bottom -= 1;
    // The active handle is filled. The others are emptied only when not in xor mode, because
    // erased pixels could not be brought back by drawing again.
    if (i == v->activeHandle)
      PaintRect(&inner);
    else if (!xorMode)
      EraseRect(&inner);
  }
  PenNormal();
  ForeColor(blackColor);
}

void SetTitle(ImageViewerRecord* v) {
  char title[300];
  FormatViewerTitle(v, title, sizeof title);
  unsigned char pascal[256];
  // A Pascal string has one length byte, so a title longer than 255 characters is cut.
  const std::size_t n = std::min<std::size_t>(std::strlen(title), 255);
  pascal[0] = static_cast<unsigned char>(n);
  std::memcpy(pascal + 1, title, n);
  SetWTitle(v->window, pascal);
}

void SetViewerCursor(ImageViewerRecord* v, std::int16_t id) {
  // Skips setting a cursor that is already shown. Code that needs it set again stores -1 in
  // v->cursor first, a value that matches none of the ids used here.
  if (v->cursor == id) return;
  v->cursor = id;
  ::SetCursor(GetCursor(id));
}

// Follows both the option modifier and the mouse. The event filter calls it after each event for
// the viewer, which is how a key pressed without a click reaches the tool strip.
void TrackCursor(ImageViewerRecord* v, bool dragging) {
  if (!v->window) return;
  const bool option = OptionHeld();
  // Acts on a change of the modifier only. Negating the tool on each call would flip the zoom
  // direction back and forth while the key is held.
  if (option != (v->optionState != 0)) {
    v->optionState = option ? 1 : 0;
    v->tool = static_cast<std::int16_t>(-v->tool);
    DrawViewerToolStrip(v);
  }
  if (ToolIndex(v->tool) == kViewerFrameTool) return;
  Point p{};
  GrafPtr saved;
  GetPort(&saved);
  // GetMouse answers in the coordinates of the current port, and imageRect and content are in the
  // viewer window's.
  SetPort(v->window);
  GetMouse(&p);
  SetPort(saved);
  std::int16_t id = 0;
  if (Inside(v->imageRect, p) && Inside(v->content, p)) {
    if (ToolIndex(v->tool) == kViewerZoomTool)
      id = ZoomingOut(v->tool) ? kZoomOutCursor : kZoomInCursor;
    else
      id = dragging ? kGrabCursor : kHandCursor;
  }
  SetViewerCursor(v, id);
}

// After the zoom changed: window, bars, title and tools follow.
void AfterZoom(ImageViewerRecord* v) {
  if (FitViewerWindow(v, false)) ApplyViewerZoom(v, v->zoom);
  // The order matters: the clamped image sets the bars' maxima, and UpdateTools reads those to
  // decide whether the hand is available. InvalRect at the end works on the current port, which
  // the event filter has set to the viewer.
  ClampImage(v);
  UpdateScrollBars(v);
  SetTitle(v);
  UpdateTools(v);
  ComputeHandles(v);
  InvalRect(&v->content);
}

void ZoomClick(ImageViewerRecord* v, Point p) {
  const Rect saved = v->imageRect;
  const std::int32_t dh = (v->content.left + v->content.right) / 2 - p.h;
  const std::int32_t dv = (v->content.top + v->content.bottom) / 2 - p.v;
  // Brings the clicked point to the content's centre, the point ApplyViewerZoom holds still. With
  // the centre at 150, a click at 100 and the image's left at 0, the left goes to 50 and, doubled,
  // to 150 - 100 * 2 = -50; image pixel 100 is then at 150.
  Offset(&v->imageRect, dh, dv);
  const double zoom = ZoomingOut(v->tool) ? v->zoom / 2 : v->zoom * 2;
  if (!ApplyViewerZoom(v, zoom)) {
    // ApplyViewerZoom leaves the rectangle alone when it refuses a zoom, but the shift to the
    // centre was already made and has to be undone.
    v->imageRect = saved;
    SysBeep(1);
    return;
  }
  AfterZoom(v);
}

void HandDrag(ImageViewerRecord* v, Point start) {
  if (!ToolAvailable(v, kViewerHandTool)) return;
  TrackCursor(v, true);
  Point last = start;
  while (StillDown()) {
    Point p{};
    GetMouse(&p);
    // An unmoved mouse costs no redraw; the loop waits instead of spinning.
    if (p.h == last.h && p.v == last.v) {
      IdleWait();
      continue;
    }
    Offset(&v->imageRect, p.h - last.h, p.v - last.v);
    // The mouse position is taken over even if the clamp below refuses part of the move. Dragging
    // back from beyond an edge therefore moves the image at once.
    last = p;
    ClampImage(v);
    DrawViewerImage(v, true);
    UpdateScrollBars(v);
  }
  // Forces the cursor to be set anew, now the open hand, or id 0 if the button came up off the
  // image.
  v->cursor = -1;
  TrackCursor(v, false);
}

// Moves one side or corner, or the whole frame, in image pixels.
void DragFrame(ImageViewerRecord* v, Point start, std::int16_t handle) {
  // A reference to the rectangle given to NewImageViewer, so the caller's frame changes during the
  // drag, not just at its end.
  Rect& f = *v->cropFrame;
  const Rect original = f;
  // The least side in image pixels that still shows as 24 screen pixels: 48 at zoom 0.5, 12 at
  // zoom 2. At strong zooms it stays at 1 or more, so a side cannot vanish.
  const std::int32_t least = std::max(1, ClampToInteger<std::int32_t>(std::ceil(kSmallestFrame / v->zoom)));
  const Rect& b = v->imageBounds;
  auto toImage = [&](Point p, double* x, double* y) {
    *x = (p.h - v->imageRect.left) / v->zoom;
    *y = (p.v - v->imageRect.top) / v->zoom;
  };
  double x0, y0;
  toImage(start, &x0, &y0);
  Rect moveStart = f;
  Point moveFrom = start;
  bool shiftWas = ShiftHeld();
  DrawFrame(v, true);
  while (StillDown()) {
    Point p{};
    GetMouse(&p);
    const bool shift = ShiftHeld();
    double x, y;
    toImage(p, &x, &y);
    Rect n = f;
    // A negative handle moves the whole frame; 0 to 7 resize it.
    if (handle < 0) {
      // Pressing or releasing Shift starts a new move from the frame's present place. Otherwise
      // the axis held by Shift would make the frame jump.
      if (shift != shiftWas) {
        moveStart = f;
        moveFrom = p;
        shiftWas = shift;
      }
      // Measured from the start of the move rather than from the last step, so rounding to image
      // pixels does not add up.
      std::int32_t dh = static_cast<std::int32_t>(RoundToInteger<long>((p.h - moveFrom.h) / v->zoom));
      std::int32_t dv = static_cast<std::int32_t>(RoundToInteger<long>((p.v - moveFrom.v) / v->zoom));
      // Shift keeps the larger movement and clears the other: 10 across and 3 down becomes 10 and
      // 0. A tie keeps the horizontal one.
      if (shift) (std::abs(dh) >= std::abs(dv) ? dv : dh) = 0;
      n = moveStart;
      // Limits the step, not the edges, so the frame keeps its size at the image's border. This
      // needs a frame no larger than the image, or the lower limit would pass the upper.
      dh = std::clamp(dh, b.left - n.left, b.right - n.right);
      dv = std::clamp(dv, b.top - n.top, b.bottom - n.bottom);
      Offset(&n, dh, dv);
    } else {
      const auto xi = static_cast<std::int32_t>(RoundToInteger<long>(x));
      const auto yi = static_cast<std::int32_t>(RoundToInteger<long>(y));
      const bool left = handle == 0 || handle == 6 || handle == 7;
      const bool right = handle >= 2 && handle <= 4;
      const bool top = handle <= 2;
      const bool bottom = handle >= 4 && handle <= 6;
      // Keeping the aspect, the side that follows must reach the least size too.
      const bool keep = shift && v->aspect > 0;
      // The aspect is width over height. With least 24 and aspect 2, the width may not go below
      // 48, since the height that follows is half of it, while the height's own limit stays 24.
      const std::int32_t leastW = keep ? std::max(least, ClampToInteger<std::int32_t>(std::ceil(least * v->aspect))) : least;
      const std::int32_t leastH = keep ? std::max(least, ClampToInteger<std::int32_t>(std::ceil(least / v->aspect))) : least;
      // The moved side stops at the image's border and at the least distance from the opposite
      // side, so the frame cannot turn inside out. The inner min and max keep the clamp's limits
      // in order when the border is nearer than that distance.
      if (left) n.left = std::clamp(xi, b.left, std::max(b.left, n.right - leastW));
      if (right) n.right = std::clamp(xi, std::min(b.right, n.left + leastW), b.right);
      if (top) n.top = std::clamp(yi, b.top, std::max(b.top, n.bottom - leastH));
      if (bottom) n.bottom = std::clamp(yi, std::min(b.bottom, n.top + leastH), b.bottom);
      if (keep) {
        const bool horizontalMoved = left || right;
        const bool middle = handle % 2 == 1;
        if (horizontalMoved) {
          // When a left or right side moves, corners included, the width leads and the height is
          // derived from it. At a corner the mouse's vertical position thus has no effect while
          // Shift is held.
          std::int32_t h = static_cast<std::int32_t>(RoundToInteger<long>(Width(n) / v->aspect));
          if (middle) {
            const std::int32_t centre = (n.top + n.bottom) / 2;
            // A side handle grows the height equally about its middle, so the nearer border limits
            // it to twice its distance.
            h = std::min({h, 2 * (centre - b.top), 2 * (b.bottom - centre)});
            n.top = centre - h / 2;
            n.bottom = n.top + h;
          } else if (top) {
            n.top = std::max(b.top, n.bottom - h);
          } else {
            n.bottom = std::min(b.bottom, n.top + h);
          }
          // The height may have been cut at the border, so the width is derived back from it. With
          // aspect 2, a width of 200 asks for height 100; if there is room for 60, the width
          // becomes 120. The side opposite the handle stays put.
          const std::int32_t w = static_cast<std::int32_t>(RoundToInteger<long>(Height(n) * v->aspect));
          if (left) n.left = n.right - w;
          else n.right = n.left + w;
        } else {
          // A top or bottom handle works the other way round: the height leads, the width spreads
          // about the centre, and the height is then corrected from the width that found room.
          std::int32_t w = static_cast<std::int32_t>(RoundToInteger<long>(Height(n) * v->aspect));
          const std::int32_t centre = (n.left + n.right) / 2;
          w = std::min({w, 2 * (centre - b.left), 2 * (b.right - centre)});
          n.left = centre - w / 2;
          n.right = n.left + w;
          const std::int32_t h = static_cast<std::int32_t>(RoundToInteger<long>(Width(n) / v->aspect));
          if (top) n.top = n.bottom - h;
          else n.bottom = n.top + h;
        }
        // Against the image's edges the ratio may not leave the least size: the frame stays.
        if (Width(n) < least || Height(n) < least) n = f;
      }
    }
    if (std::memcmp(&n, &f, sizeof n) != 0) {
      // The old frame must be taken off before f changes, because DrawFrame computes its position
      // from f. The strip is redrawn as it shows the frame's size.
      DrawFrame(v, true);
      f = n;
      DrawFrame(v, true);
      DrawViewerToolStrip(v);
    } else {
      IdleWait();
    }
  }
  (void)original;
  // Takes off the last xor frame; the full redraw then restores the image and draws the frame
  // normally, with no handle active.
  DrawFrame(v, true);
  v->activeHandle = -1;
  DrawViewerImage(v, true);
}

void FrameClick(ImageViewerRecord* v, Point p) {
  if (!v->cropFrame) return;
  ComputeHandles(v);
  // Handles come before the edges, since they lie on them. Each reacts one pixel beyond its drawn
  // size, and where handles overlap in a small frame the lowest number wins.
  for (std::int16_t i = 0; i < 8; ++i) {
    Rect grown = v->handles[i];
    grown.left -= 1;
    grown.top -= 1;
    grown.right += 1;
    grown.bottom += 1;
    if (Inside(grown, p)) {
      v->activeHandle = i;
      DragFrame(v, p, i);
      return;
    }
  }
  const Rect f = FrameOnScreen(v);
  // The frame is moved by its edges, within 6 pixels to either side. A click deeper inside it does
  // nothing.
  const bool nearVertical = p.v >= f.top - kHandle && p.v <= f.bottom + kHandle &&
                            (std::abs(p.h - f.left) <= kHandle || std::abs(p.h - f.right) <= kHandle);
  const bool nearHorizontal = p.h >= f.left - kHandle && p.h <= f.right + kHandle &&
                              (std::abs(p.v - f.top) <= kHandle || std::abs(p.v - f.bottom) <= kHandle);
  if (nearVertical || nearHorizontal) DragFrame(v, p, -1);
}

// The action callback of TrackControl receives the bar and the part but no viewer, so ContentClick
// leaves the viewer here while the bar is tracked.
ImageViewerRecord* gScrolling = nullptr;

void ScrollBy(ImageViewerRecord* v, ControlHandle bar, std::int32_t delta) {
  const std::int16_t old = GetControlValue(bar);
  const std::int32_t value = std::clamp<std::int32_t>(old + delta, 0, GetControlMaximum(bar));
  SetControlValue(bar, static_cast<std::int16_t>(value));
  // The image moves by what the bar really moved, and the opposite way. From value 10 an arrow
  // step of -30 reaches 0, so the image shifts by +10, not +30.
  const std::int32_t moved = value - old;
  if (!moved) return;
  if (bar == v->scrollH)
    Offset(&v->imageRect, -moved, 0);
  else
    Offset(&v->imageRect, 0, -moved);
  DrawViewerImage(v, true);
}

void ScrollAction(ControlHandle bar, std::int16_t part) {
  ImageViewerRecord* v = gScrolling;
  if (!v) return;
  const bool horizontal = bar == v->scrollH;
  // A page is the whole visible width or height, without overlap.
  const std::int32_t page = horizontal ? Width(v->content) : Height(v->content);
  switch (part) {
    case inUpButton:
      ScrollBy(v, bar, -kArrowStep);
      break;
    case inDownButton:
      ScrollBy(v, bar, kArrowStep);
      break;
    case inPageUp:
      ScrollBy(v, bar, -page);
      break;
    case inPageDown:
      ScrollBy(v, bar, page);
      break;
    default:
      break;
  }
}

// Expects the point in window coordinates and the viewer's window as the current port. Bars are
// tried first, then the strip, then the image with the tool in use.
void ContentClick(ImageViewerRecord* v, Point p) {
  ControlHandle bar = nullptr;
  const std::int16_t part = FindControl(p, v->window, &bar);
  if (bar && (bar == v->scrollH || bar == v->scrollV)) {
    gScrolling = v;
    // The thumb is tracked without an action, so the image follows once, after the release. Arrows
    // and page areas scroll through ScrollAction while the button is held.
    if (part == inThumb) {
      const std::int16_t old = GetControlValue(bar);
      TrackControl(bar, p, nullptr);
      const std::int32_t moved = GetControlValue(bar) - old;
      if (bar == v->scrollH)
        Offset(&v->imageRect, -moved, 0);
      else
        Offset(&v->imageRect, 0, -moved);
      DrawViewerImage(v, true);
    } else {
      TrackControl(bar, p, ScrollAction);
    }
    gScrolling = nullptr;
    return;
  }
  if (Inside(v->toolStrip, p)) {
    // Cells are 19 wide, so 40 pixels into the strip is tool 2. An unavailable tool's click is
    // swallowed without effect.
    const std::int16_t tool = static_cast<std::int16_t>((p.h - v->toolStrip.left) / kStripHeight);
    if (tool >= 0 && tool <= 2 && ToolAvailable(v, tool)) {
      v->tool = static_cast<std::int16_t>(v->optionState && tool == kViewerZoomTool ? -tool : tool);
      DrawViewerToolStrip(v);
    }
    return;
  }
  // The gap around an image smaller than the content takes no clicks.
  if (!Inside(v->content, p) || !Inside(v->imageRect, p)) return;
  switch (ToolIndex(v->tool)) {
    case kViewerZoomTool:
      ZoomClick(v, p);
      break;
    case kViewerHandTool:
      HandDrag(v, p);
      break;
    case kViewerFrameTool:
      FrameClick(v, p);
      break;
    default:
      break;
  }
}

std::int16_t RowIdOfType(OSType type) {
  // Returns 0 for a type that has no row.
  const std::int16_t row = FindRowByType(type, 0);
  return row >= 0 ? GetRowId(row) : 0;
}

void CloseViewer(DialogPtr dialog) {
  ImageViewerRecord* v = gImageViewer;
  if (v) {
    // An image handed in by the caller stays the caller's; one loaded from a file belongs to the
    // viewer and is freed here.
    if (v->image && !v->imageGiven) DisposeGWorld(v->image);
    v->image = nullptr;
    // DrawViewerImage pointed the model window's record at this dialog. It gets back its own
    // window and rectangle, with matrices rebuilt for them, before the saved values are freed
    // along with v.
    if (v->windowSlot >= 0 && gWindowRecords && v->savedModelPort) {
      WindowRecord& w = gWindowRecords[v->windowSlot];
      w.window = v->savedModelPort;
      w.drawingRect = v->savedDrawingRect;
      BuildViewMatrices(&w);
      UpdateViewScale(&w);
    }
    DisposePtr(reinterpret_cast<Ptr>(v));
    gImageViewer = nullptr;
  }
  ::SetCursor(GetCursor(0));
  SetDialogResult(GetDialogLevel(dialog), 1);
  EndDialogOnItem(dialog, cancel);
}

// Opening fails: the dialog ends cancelled and the record waits for the next viewer.
void FailOpening(DialogPtr dialog) {
  // With the window cleared, the event filter ignores this dialog and a later cancel does not go
  // through CloseViewer. The next NewImageViewer frees the record.
  gImageViewer->window = nullptr;
  SetDialogResult(GetDialogLevel(dialog), 0);
  EndDialogOnItem(dialog, cancel);
}

void OpenViewer(DialogPtr dialog) {
  ImageViewerRecord* v = gImageViewer;
  v->window = dialog;
  SizeWindow(dialog, kSmallestWindow, kSmallestWindow, 1);
  // Three sources: an image given by the caller, a file when there is neither image nor window
  // slot, or the model window in the slot, whose bounds NewImageViewer has already copied.
  if (!v->image && v->windowSlot < 0) {
    OSType creator = 0, type = 0;
    const OSErr err = GetFileTypeByExtension(v->fileName, v->folder, &creator, &type, 0);
    if (err != 0 || (type != kBmpImageType && type != kTargaImageType)) {
      ShowAlert(kImageNotShown, 0);
      FailOpening(dialog);
      return;
    }
    const std::int16_t loaded = LoadImageFile(&v->image, nullptr, v->fileName, v->folder, type, 0);
    if (loaded) {
      // The file is named, as the other image readers name theirs.
      if (loaded != kUserAborted) {
        const std::int16_t row = RowIdOfType(type);
        const FileTypeRow* r = GetFileTypeRow(-1, row);
        const std::string named = "\"" + std::string(v->fileName) + "\" " + (r ? r->label : "");
        ReportFileErrorNamed(row, named.c_str(), 0, loaded);
      }
      FailOpening(dialog);
      return;
    }
    GetPortRect(&v->imageBounds, v->image);
  } else if (v->windowSlot >= 0 && gWindowRecords) {
    WindowRecord& w = gWindowRecords[v->windowSlot];
    // Saved before the first drawing replaces them; CloseViewer puts them back.
    v->savedModelPort = w.window;
    v->savedDrawingRect = w.drawingRect;
    if (w.colorTable && w.colorTable->palette) SetPalette(dialog, w.colorTable->palette, 0);
  }
  // Starting values for the calls below: ApplyViewerZoom scales relative to the present zoom, and
  // FitViewerWindow moves the image from the old content's centre to the new one's. Equal
  // rectangles make that put the image in the middle.
  v->zoom = 1.0;
  v->content = v->imageBounds;
  v->imageRect = v->imageBounds;
  FitViewerWindow(v, true);
  ClampImage(v);
  ApplyViewerZoom(v, 1.0);
  // Halves the zoom until the image fits. An image of 1600 by 1200 in a content of 1000 by 700
  // stops at 0.5 with 800 by 600. Checking top and left is enough, since the image is centred and
  // overflows both sides alike. A refused zoom ends the loop.
  while (v->imageRect.top < v->content.top || v->imageRect.left < v->content.left) {
    const double zoom = v->zoom / 2;
    if (!ApplyViewerZoom(v, zoom)) break;
    ClampImage(v);
  }
  // Now that the zoom is settled, the window is sized again for the smaller image. The bars are
  // created after this, at their final place.
  FitViewerWindow(v, true);
  ApplyViewerZoom(v, v->zoom);
  ClampImage(v);
  ComputeHandles(v);
  SetTitle(v);
  Rect port{};
  GetPortRect(&port, dialog);
  const Rect hBar{port.left - 1, port.bottom - kBar, port.right - 14, port.bottom + 1};
  const Rect vBar{port.right - kBar, port.top - 1, port.right + 1, port.bottom - 14};
  v->scrollH = NewControl(dialog, &hBar, nullptr, true, 0, 0, 0, scrollBarProc, 0);
  v->scrollV = NewControl(dialog, &vBar, nullptr, true, 0, 0, 0, scrollBarProc, 0);
  UpdateScrollBars(v);
  SetDialogItemRect(dialog, 1, &v->content);
  // Placed as the window it is, with a title bar, grow and zoom boxes; the dialogs after it
  // are placed bordered again.
  const std::int16_t frameStyle = gDialogFrameStyle;
  gDialogFrameStyle = kViewerFrameStyle;
  PositionDialog(dialog);
  gDialogFrameStyle = frameStyle;
  CenterOverFrame(dialog);
  v->tool = kViewerZoomTool;
  UpdateTools(v);
}

}  // namespace

// Prepares the record; the dialog opens it later. Returns 0, -1 when memory runs out, or -2 when
// the user picks no file. With an image, rect is the crop frame and is kept as a pointer, so it
// must outlive the viewer; without one, its contents are copied as the image's bounds.
std::int16_t NewImageViewer(GWorldPtr image, const char* name, std::int16_t folder, Rect* rect,
                            const std::int16_t* aspect, std::int16_t slot) {
  if (gImageViewer) {
    if (gImageViewer->image && !gImageViewer->imageGiven) DisposeGWorld(gImageViewer->image);
    DisposePtr(reinterpret_cast<Ptr>(gImageViewer));
    gImageViewer = nullptr;
  }
  auto* v = reinterpret_cast<ImageViewerRecord*>(NewPtrClear(sizeof(ImageViewerRecord)));
  if (!v) return -1;
  // The record starts zeroed, but 0 is a valid window slot, so having none needs -1.
  v->windowSlot = -1;
  v->aspect = 1.0;
  if (name) {
    std::snprintf(v->fileName, sizeof v->fileName, "%s", name);
    v->folder = folder;
  }
  if (image) {
    v->image = image;
    v->imageGiven = 1;
    v->cropFrame = rect;
    // A width and height pair, {4, 3} giving 1.333. A zero second value leaves the ratio at 1.
    if (aspect && aspect[1] != 0) v->aspect = static_cast<double>(aspect[0]) / aspect[1];
    GetPortRect(&v->imageBounds, image);
  } else {
    if (rect) v->imageBounds = *rect;
    v->windowSlot = slot;
  }
  if (!name && !image && slot < 0) {
    SFReply reply{};
    AskImageFile(&reply, nullptr);
    if (!reply.good || reply.fName[0] == 0) {
      DisposePtr(reinterpret_cast<Ptr>(v));
      return -2;
    }
    // From a Pascal string with a leading length byte to a C string.
    std::memcpy(v->fileName, reply.fName + 1, reply.fName[0]);
    v->fileName[reply.fName[0]] = 0;
    v->folder = reply.vRefNum;
  }
  v->activeHandle = -1;
  gImageViewer = v;
  return 0;
}

// Scales imageRect about the content's centre, without clamping it or redrawing. On false nothing
// has changed, which ZoomClick and the opening loop count on.
bool ApplyViewerZoom(ImageViewerRecord* v, double zoom) {
  // Written as a negation so that a NaN is refused as well.
  if (!v || !(zoom > 0)) return false;
  const double w = Width(v->imageBounds) * zoom;
  const double h = Height(v->imageBounds) * zoom;
  // Both scaled sides must be above 32 and below 32767, which bounds zooming in and out; the upper
  // limit keeps them within 16 bits.
  if (w >= 32767 || h >= 32767 || w <= 32 || h <= 32) return false;
  const double ch = (v->content.left + v->content.right) / 2.0;
  const double cv = (v->content.top + v->content.bottom) / 2.0;
  // The image point under the content's centre stays there.
  const double ratio = zoom / (v->zoom > 0 ? v->zoom : 1.0);
  const double left = ch - (ch - v->imageRect.left) * ratio;
  const double top = cv - (cv - v->imageRect.top) * ratio;
  v->imageRect.left = static_cast<std::int32_t>(RoundToInteger<long>(left));
  v->imageRect.top = static_cast<std::int32_t>(RoundToInteger<long>(top));
  // The size is rounded by itself and added to the rounded corner, so it does not vary with the
  // image's position.
  v->imageRect.right = v->imageRect.left + static_cast<std::int32_t>(RoundToInteger<long>(w));
  v->imageRect.bottom = v->imageRect.top + static_cast<std::int32_t>(RoundToInteger<long>(h));
  v->zoom = zoom;
  return true;
}

// Sizes the window to the scaled image plus strip and bars, within the screen. Returns true only
// if it resized; first forces that even at an unchanged size, because the content has not been
// laid out for the window yet.
bool FitViewerWindow(ImageViewerRecord* v, bool first) {
  if (!v || !v->window) return false;
  std::int32_t width = Width(v->imageRect) + kBar;
  std::int32_t height = Height(v->imageRect) + kBar + kStripHeight;
  width = std::max(width, kSmallestWindow);
  height = std::max(height, kSmallestWindow);
  Rect screen{};
  std::int32_t menuBar = 0;
  ScreenRoom(&screen, &menuBar);
  const std::int32_t roomH = Width(screen);
  const std::int32_t roomV = Height(screen) - 20 - menuBar;
  // On a screen 1024 wide, an image of 2000 asks for 2015 and gets 1019.
  if (width > roomH) width = roomH - 5;
  if (height > roomV) height = roomV - 5;
  width = std::min(width, kLargestWindow);
  height = std::min(height, kLargestWindow);
  Rect port{};
  GetPortRect(&port, v->window);
  if (!first && Width(port) == width && Height(port) == height) return false;
  // Must be read before LayOut replaces content.
  const Point oldCentre{(v->content.left + v->content.right) / 2, (v->content.top + v->content.bottom) / 2};
  SizeWindow(v->window, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), 1);
  GrafPtr saved;
  GetPort(&saved);
  SetPort(v->window);
  GetPortRect(&port, v->window);
  InvalRect(&port);
  SetPort(saved);
  LayOut(v);
  const Point newCentre{(v->content.left + v->content.right) / 2, (v->content.top + v->content.bottom) / 2};
  Offset(&v->imageRect, newCentre.h - oldCentre.h, newCentre.v - oldCentre.v);
  ClampImage(v);
  PlaceScrollBars(v);
  SetDialogItemRect(v->window, 1, &v->content);
  CenterOverFrame(v->window);
  return true;
}

void FormatViewerTitle(const ImageViewerRecord* v, char* title, std::size_t size) {
  if (!v || !title || !size) return;
  // Zoom 2 gives [2:1] and zoom 0.25 gives [1:4]. Zooms start at 1 and are doubled or halved, so
  // one side of the ratio is 1.
  std::int16_t a = 1, b = 1;
  if (v->zoom < 1)
    b = ClampToInteger<std::int16_t>(1.0 / v->zoom);
  else
    a = ClampToInteger<std::int16_t>(v->zoom);
  std::snprintf(title, size, "%s [%hd:%hd]", v->fileName, a, b);
}

bool ViewerSizeInBold(std::int32_t width, std::int32_t height) {
  // True for powers of two from 2 up, where n & (n - 1) clears the single bit, and for 0, but not
  // for 1. So 64 by 128 is bold and 64 by 100 is not.
  auto power = [](std::int32_t n) { return n == 0 || (n >= 2 && (n & (n - 1)) == 0); };
  return power(width) && power(height);
}

void DrawViewerToolStrip(ImageViewerRecord* v) {
  if (!v || !v->window) return;
  GrafPtr saved;
  GetPort(&saved);
  SetPort(v->window);
  Rect port{};
  GetPortRect(&port, v->window);
  Rect strip{port.left, port.top, port.right - kBar, port.top + kStripHeight};
  EraseRect(&strip);
  // The position in this array is the tool's number, as in ContentClick.
  const std::int16_t icons[3] = {kFrameIcon, ZoomingOut(v->tool) || v->optionState ? kZoomOutIcon : kZoomInIcon,
                                 kHandIcon};
  for (std::int16_t i = 0; i < 3; ++i) {
    Rect r{v->toolStrip.left + i * kStripHeight, v->toolStrip.top, v->toolStrip.left + i * kStripHeight + kIconWidth,
           v->toolStrip.top + kStripHeight};
    // The bitmap is loaded for each drawing and deleted right after it; an icon that cannot be
    // loaded is shown as an empty box.
    win32::HBITMAP bitmap = LoadBitmapResource(icons[i]);
    if (bitmap) {
      DrawBitmapInRect(&r, bitmap);
      win32::DeleteObject(bitmap);
    } else {
      FrameRect(&r);
    }
    // The selected tool is inverted; an unavailable one is dimmed with a gray pattern below.
    if (i == ToolIndex(v->tool)) {
      PenMode(patXor);
      PaintRect(&r);
      PenNormal();
    }
    if (!ToolAvailable(v, i)) {
      PenPat(&qd.gray);
      PenMode(patBic);
      PaintRect(&r);
      PenNormal();
    }
  }
  std::int32_t w = Width(v->imageBounds), h = Height(v->imageBounds);
  // The size shown is the crop frame's if there is one, otherwise the whole image's, in image
  // pixels in both cases.
  if (v->cropFrame) {
    w = Width(*v->cropFrame);
    h = Height(*v->cropFrame);
  }
  char text[64];
  const char* label = GetIndCString(1041, 79);
  std::snprintf(text, sizeof text, "%s : %5hd x %5hd", label && *label ? label : "Size", static_cast<std::int16_t>(w),
                static_cast<std::int16_t>(h));
  TextFont(1);
  TextSize(9);
  TextFace(ViewerSizeInBold(w, h) ? bold : 0);
  unsigned char pascal[64];
  pascal[0] = static_cast<unsigned char>(std::strlen(text));
  // snprintf leaves at most 63 characters in text, so they fit behind the length byte.
  std::memcpy(pascal + 1, text, pascal[0]);
  MoveTo(v->toolStrip.right + 8, v->toolStrip.top + 13);
  DrawString(pascal);
  TextFace(0);
  SetPort(saved);
}

void DrawViewerImage(ImageViewerRecord* v, bool withFrame) {
  if (!v || !v->window) return;
  GrafPtr saved;
  GetPort(&saved);
  SetPort(v->window);
  // Keeps the image off the strip and the bars, as imageRect may reach beyond content. At the end
  // the clip is opened to the whole port.
  ClipRect(&v->content);
  if (v->image) {
    Rect source{};
    GetPortRect(&source, v->image);
    ForeColor(blackColor);
    BackColor(whiteColor);
    CopyBits(GetPortBitMap(v->image), GetPortBitMap(v->window), &source, &v->imageRect, ditherCopy, nullptr);
    if (withFrame && v->cropFrame) DrawFrame(v, false);
  } else if (v->windowSlot >= 0 && gWindowRecords) {
    Rect r = v->imageRect;
    r.left = std::max(r.left, v->content.left);
    r.top = std::max(r.top, v->content.top);
    r.right = std::min(r.right, v->content.right);
    r.bottom = std::min(r.bottom, v->content.bottom);
    EraseRect(&r);
    WindowRecord& w = gWindowRecords[v->windowSlot];
    // The model is drawn by lending its window record to this dialog. The matrices are rebuilt on
    // each drawing because scrolling and zooming change imageRect; CloseViewer returns the record
    // to its own window.
    w.window = v->window;
    w.drawingRect = v->imageRect;
    BuildViewMatrices(&w);
    UpdateViewScale(&w);
    DrawModelWireframe(v->windowSlot);
    // Makes TrackCursor set the cursor again after the model is drawn, even if the id is the same.
    v->cursor = -1;
    TrackCursor(v, false);
  }
  Rect port{};
  GetPortRect(&port, v->window);
  ClipRect(&port);
  SetPort(saved);
}

win32::INT_PTR ImageViewerDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG:
      if (!gImageViewer) {
        EndDialogOnItem(dialog, cancel);
        return win32::TRUE;
      }
      OpenViewer(dialog);
      return win32::TRUE;

    case win32::WM_COMMAND: {
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      // Cancel and item -2 close the viewer; other items are taken without effect.
      if (item != cancel && item != -2) return win32::TRUE;
      if (gImageViewer && gImageViewer->window == dialog)
        CloseViewer(dialog);
      else
        EndDialogOnItem(dialog, cancel);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

std::int16_t ImageViewerEventFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  ImageViewerRecord* v = gImageViewer;
  // Without an open viewer in this dialog, events are left to the caller, as 0 means not handled.
  if (!event || !v || v->window != dialog) return 0;
  std::int16_t handled = 0;
  switch (event->what) {
    case updateEvt: {
      WindowPtr window = EventWindow(*event);
      if (window != dialog) {
        // Updates of other windows still arrive while the dialog is up, and are passed on so that
        // those windows get redrawn.
        if (auto fn = gWindowServices->doUpdateEvent) fn(window);
        handled = 1;
        break;
      }
      GrafPtr saved;
      GetPort(&saved);
      SetPort(dialog);
      BeginUpdate(dialog);
      // An image smaller than the content leaves a gap, which is filled with gray before the image
      // is drawn over it.
      if (Width(v->imageRect) < Width(v->content) || Height(v->imageRect) < Height(v->content)) {
        PenPat(&qd.gray);
        PaintRect(&v->content);
        PenNormal();
      }
      DrawViewerImage(v, true);
      DrawViewerToolStrip(v);
      DrawControls(dialog);
      EndUpdate(dialog);
      SetPort(saved);
      handled = 1;
      break;
    }
    case mouseDown: {
      WindowPtr window = nullptr;
      const std::int16_t part = FindWindow(event->where, &window);
      if (window != dialog) break;
      if (part == inContent) {
        Point p = event->where;
        GrafPtr saved;
        GetPort(&saved);
        SetPort(dialog);
        // The event's point is in screen coordinates, while the viewer's rectangles are in window
        // coordinates.
        GlobalToLocal(&p);
        ContentClick(v, p);
        SetPort(saved);
        handled = 1;
      } else if (part == inGrow) {
        // Used as limits, not as an area: left and top hold the least size, right and bottom the
        // largest.
        const Rect limits{kSmallestWindow, kSmallestWindow, kLargestWindow, kLargestWindow};
        if (GrowWindow(dialog, event->where, &limits)) RelayOutResizedViewer(v);
        handled = 1;
      } else if (part == inZoomIn || part == inZoomOut) {
        if (TrackBox(dialog, event->where, part)) {
          ZoomWindow(dialog, part, 0);
          RelayOutResizedViewer(v);
        }
        handled = 1;
      } else if (part != inDrag && part != inGoAway) {
        SysBeep(1);
        handled = 1;
      }
      break;
    }
    default:
      break;
  }
  // Handling the event may have ended this viewer and freed v, so the pointer is compared before
  // it is used.
  if (gImageViewer == v) TrackCursor(v, false);
  if (handled && item) *item = -1;
  return handled;
}
