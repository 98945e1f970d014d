/*
 * Supplies the drawing services shared by views and palettes: port colours, off-screen worlds,
 * rubber-band lines, segment geometry and cached pictures. Feedback drawing has an order:
 * BeginFeedbackPen prepares the pattern for the window's depth and colours, UseFeedbackPattern
 * puts it in the pen, the line functions draw, and EndFeedbackPen returns to black. The geometry
 * functions read the view rectangle, projection and matrices from the window's record. Functions
 * that switch the port or world put the former one back before returning.
 */
#include "views/drawhelpers.h"

#include <cmath>

#include "model/colors.h"
#include "model/lines2d.h"
#include "model/projection.h"
#include "model/windows.h"
#include "toolbox/devices.h"
#include "toolbox/pictures.h"
#include "toolbox/regions.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "views/viewstate.h"

PixPatHandle gFeedbackPattern = nullptr;
PixPatHandle gFeedbackPattern128 = nullptr;
PixPatHandle gFeedbackPattern129 = nullptr;
std::uint8_t gFeedbackUsesOpColor = 0;
std::uint8_t gClipMovedStart = 0;
std::uint8_t gClipMovedEnd = 0;

namespace {

constexpr std::int16_t kCursorPreviewSize = 20;

// A window without its own colour table uses the default one; with neither, the colour is black.
RGBColor EntryOf(const WindowRecord& w, std::int16_t slot) {
  const WindowColorTable* table = w.colorTable ? w.colorTable : gDefaultColorTable;
  return table ? GetEntryColor(table->palette, slot) : RGBColor{0, 0, 0};
}

}  // namespace

void SetBlackOnWhite() {
  const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  RGBForeColor(&black);
  RGBBackColor(&white);
}

void SetWindowColors(std::int16_t slot) {
  const WindowRecord& w = gWindowRecords[slot];
  if (!w.window || !w.colorTable) return;
  GrafPtr saved;
  GetPort(&saved);
  // Colours are set on the current port, so the window's port has to be current for the two calls
  // below.
  SetPort(w.window);
  RGBColor back = EntryOf(w, kSlotBackground);
  RGBColor fore = EntryOf(w, ColorSlotOfColor(w.colorTable, w.colorTable->currentColor));
  RGBBackColor(&back);
  RGBForeColor(&fore);
  SetPort(saved);
}

void NumberColorTableEntries(CTabHandle table) {
  if (!table || !*table) return;
  HLock(reinterpret_cast<Handle>(table));
  ColorSpec* specs = CTabEntries(*table);
  // ctSize holds the last index, not the count, so the loop includes it.
  for (std::int16_t i = 0; i <= (*table)->ctSize; ++i) specs[i].value = i;
  (*table)->ctFlags = static_cast<std::int16_t>((*table)->ctFlags & 0x7FFF);
  HUnlock(reinterpret_cast<Handle>(table));
}

std::int16_t NewOffscreenWorld(GWorldPtr* world, const Rect* rect, std::int16_t depth, std::int16_t rectIsGlobal) {
  // The device search needs global coordinates, so a local rectangle is first converted through
  // the current port. If no device is found, gWindowScreenDepth serves instead.
  if (depth <= 0) {
    Rect global = *rect;
    if (!rectIsGlobal) {
      Point a{rect->left, rect->top}, b{rect->right, rect->bottom};
      LocalToGlobal(&a);
      LocalToGlobal(&b);
      global = Rect{a.h, a.v, b.h, b.v};
    }
    GDHandle device = GetMaxDevice(&global);
    depth = device ? GetDevicePixelDepth(device) : gWindowScreenDepth;
  }
  CGrafPtr savedPort;
  win32::HDC savedDevice;
  GetGWorld(&savedPort, &savedDevice);
  if (NewGWorld(world, depth, rect, nullptr, nullptr, 0) == 0 && *world) {
    // The pixels stay locked for the life of the world; DisposeOffscreenWorld unlocks them.
    LockPixels(GetGWorldPixMap(*world));
    SetGWorld(*world, nullptr);
    Rect all;
    GetPortRect(&all, *world);
    EraseRect(&all);
  } else {
    *world = nullptr;
  }
  SetGWorld(savedPort, nullptr);
  return *world ? 1 : 0;
}

void DisposeOffscreenWorld(GWorldPtr* world) {
  if (!world || !*world) return;
  UnlockPixels(GetGWorldPixMap(*world));
  DisposeGWorld(*world);
  *world = nullptr;
}

void InitCursorPreviewBuffer(std::int16_t slot) {
  PreviewBuffer& b = gWindowRecords[slot].cursorPreview;
  // An existing lastPoint marks a buffer already set up, so repeated calls change nothing.
  if (b.lastPoint) return;
  if (InitPreviewBuffer(&b) != 0) return;
  if (GrowPreviewBuffer(&b, kCursorPreviewSize) != 0) return;
  for (std::int16_t* cell : {b.flagCell, b.active, b.previewMode})
    if (cell) *cell = 0;
}

// Chooses the feedback pattern by depth. Below 8 bits with lowDepth set it copies pattern 129;
// otherwise up to 8 bits it copies pattern 128 and passes the selection colour as the op colour.
// Deeper windows get a solid colour made from selection and background. The three patterns are
// created on first use and kept.
void BeginFeedbackPen(WindowRecord* window, std::int16_t lowDepth) {
  if (!gFeedbackPattern) gFeedbackPattern = NewPixPat();
  if (!gFeedbackPattern128) gFeedbackPattern128 = GetPixPat(128);
  if (!gFeedbackPattern129) gFeedbackPattern129 = GetPixPat(129);
  gFeedbackUsesOpColor = 0;
  std::int16_t depth = GetPixDepth(window->window ? GetPortPixMap(window->window) : nullptr);
  RGBColor selection = EntryOf(*window, kSlotSelection);
  if (depth < 8 && lowDepth) {
    CopyPixPat(gFeedbackPattern129, gFeedbackPattern);
    return;
  }
  if (depth <= 8 || !gFeedbackPattern) {
    if (depth <= 8) CopyPixPat(gFeedbackPattern128, gFeedbackPattern);
    OpColor(&selection);
    gFeedbackUsesOpColor = 1;
    return;
  }
  RGBColor background = EntryOf(*window, kSlotBackground);
  // Exclusive-or with the background gives back the selection colour when the line is inverted
  // over it: red FFFF,0,0 on white gives 0,FFFF,FFFF, and that over white gives red again.
  RGBColor c{static_cast<std::uint16_t>(selection.red ^ background.red),
             static_cast<std::uint16_t>(selection.green ^ background.green),
             static_cast<std::uint16_t>(selection.blue ^ background.blue)};
  // When selection and background nearly match, the difference would invert almost nothing, so
  // white is taken to keep the line visible.
  if (c.red < 512 && c.green < 512 && c.blue < 512) c = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  MakeRGBPat(gFeedbackPattern, &c);
}

void UseFeedbackPattern() { PenPixPat(gFeedbackPattern); }

void FeedbackLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  HookMoveTo(x0, y0);
  HookLineTo(x1, y1);
}

void FeedbackLineTo(std::int32_t x, std::int32_t y) { HookLineTo(x, y); }

void PenBlack() { PenPat(&qd.black); }

void EndFeedbackPen() {
  PenBlack();
  gFeedbackUsesOpColor = 0;
}

// Cuts against the right, left, top and bottom edges in turn, each working on what the earlier
// ones left. Only x and y are changed; z keeps its old value even at a moved end. When the result
// is 0, an earlier edge may already have moved a point.
std::int16_t ClipSegmentToView(std::int16_t slot, ModelPoint* p0, ModelPoint* p1) {
  const double* r = gWindowRecords[slot].viewRect;
  gClipMovedStart = gClipMovedEnd = 0;
  for (int edge = 0; edge < 4; ++edge) {
    double d0, d1;
    switch (edge) {
      case 0:
        d0 = r[2] - p0->x, d1 = r[2] - p1->x;
        break;
      case 1:
        d0 = p0->x - r[0], d1 = p1->x - r[0];
        break;
      case 2:
        d0 = r[3] - p0->y, d1 = r[3] - p1->y;
        break;
      default:
        d0 = p0->y - r[1], d1 = p1->y - r[1];
        break;
    }
    // NaN distances count as outside.
    bool in0 = d0 >= 0, in1 = d1 >= 0;
    if (!in0 && !in1) return 0;
    if (in0 && in1) continue;
    // The distances are signed, positive inside. With the right edge at 10 and x running from 4 to
    // 16, d0 is 6 and d1 is -6, so t is 0.5 and x is 10; the second end has the smaller distance
    // and is moved.
    double t = d0 / (d0 - d1);
    double x = p0->x + (p1->x - p0->x) * t, y = p0->y + (p1->y - p0->y) * t;
    if (d1 <= d0 || d0 != d0) {
      p1->x = x, p1->y = y;
      gClipMovedEnd = 1;
    } else {
      p0->x = x, p0->y = y;
      gClipMovedStart = 1;
    }
  }
  return 1;
}

// Projects both ends, finds the foot of the perpendicular in the view, and carries its position
// along the segment back to the world. In perspective, equal steps on the screen are not equal
// steps in the world, so the point is interpolated in projected coordinates and sent through the
// inverse matrix. Otherwise the ratio holds unchanged and the world ends are interpolated
// directly.
void NearestPointOnProjectedSegment(std::int16_t slot, const ModelPoint* view, const ModelPoint* a,
                                    const ModelPoint* b, ModelPoint* out) {
  const WindowRecord& w = gWindowRecords[slot];
  bool perspective = (w.projectionKind & kPerspective) != 0;
  ModelPoint pa = *a, pb = *b, wa = *a, wb = *b;
  if (perspective) {
    ClipProjectSegment(slot, &pa, &pb, &wa, &wb);
  } else {
    ProjectToView(slot, &pa);
    ProjectToView(slot, &pb);
  }
  double fx, fy, distance;
  ProjectPointOnSegment2D(view->x, view->y, pa.x, pa.y, pb.x, pb.y, 0, &fx, &fy, &distance);
  double c = std::hypot(pb.x - pa.x, pb.y - pa.y);
  double d = std::hypot(pa.x - fx, pa.y - fy);
  double g = std::hypot(pb.x - fx, pb.y - fy);
  // The fraction is measured from the end farther from the foot, because the distances carry no
  // sign. With ends at 0 and 10, a foot at 7 gives 0.7 from a, and a foot at -2 gives 12 / 10 =
  // 1.2 from b, which correctly lies beyond a. A segment of zero projected length uses 0.
  bool fromA = g <= d;
  double f = c == 0 ? 0 : (fromA ? d / c : g / c);
  const ModelPoint& from = fromA ? (perspective ? pa : wa) : (perspective ? pb : wb);
  const ModelPoint& to = fromA ? (perspective ? pb : wb) : (perspective ? pa : wa);
  ModelPoint p{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, from.z + (to.z - from.z) * f};
  if (!perspective) {
    *out = p;
    return;
  }
  // A row vector with z negated, multiplied by the inverse and then divided by its fourth
  // component.
  const double in[4] = {p.x, p.y, -p.z, 1};
  double h[4];
  for (int col = 0; col < 4; ++col)
    h[col] = in[0] * w.wideCombinedInverse.m[0][col] + in[1] * w.wideCombinedInverse.m[1][col] +
             in[2] * w.wideCombinedInverse.m[2][col] + in[3] * w.wideCombinedInverse.m[3][col];
  // A zero or negative fourth component becomes a tiny positive number, so the division below
  // never has a zero divisor.
  if (h[3] <= 0) h[3] = 0x1p-126;
  *out = ModelPoint{h[0] / h[3], h[1] / h[3], h[2] / h[3]};
}

std::int16_t RectNeedsUpdate(WindowPtr window, const Rect* rect) {
  win32::HDC dc = GetWindowDataDC(window);
  win32::POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  if (dc) win32::LPtoDP(dc, corners, 2);
  // The region must exist before the copy can fill it, and it is deleted here after the test. The
  // corners were converted to device coordinates; without a device context they are used as given.
  win32::HRGN pending = win32::CreateRectRgn(0, 0, 0, 0);
  if (!pending) return 0;
  CopyWindowUpdateRgn(window, pending);
  win32::RECT r{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  std::int16_t result = win32::RectInRegion(pending, &r) ? 1 : 0;
  win32::DeleteObject(pending);
  return result;
}

void DisposeHandleAndClear(PicHandle* picture) {
  if (!picture || !*picture) return;
  KillPicture(*picture);
  *picture = nullptr;
}

void DeleteObjectAndClear(win32::HGDIOBJ* object) {
  if (!object || !*object) return;
  win32::DeleteObject(*object);
  *object = nullptr;
}

void DrawCachedPicture(DialogPtr dialog, std::int16_t index, std::int16_t x, std::int16_t y) {
  if (index < 0 || index >= kCachedPictureCount) return;
  PicHandle picture = gCachedPictures[index];
  if (!picture || !*picture) return;
  Rect frame = (*picture)->picFrame;
  const std::int32_t width = frame.right - frame.left, height = frame.bottom - frame.top;
  // Halves are rounded down, and the far edges come from the full size so nothing is scaled: a
  // width of 33 runs from x - 16 to x + 17.
  Rect destination{x - width / 2, y - height / 2, 0, 0};
  destination.right = destination.left + width;
  destination.bottom = destination.top + height;
  GrafPtr saved = CurrentPort();
  if (dialog) SetPort(dialog);
  if (GWorldPtr world = gCachedPictureWorlds[index])
    CopyBits(GetPortBitMap(world), GetPortBitMap(dialog), &frame, &destination, srcCopy, nullptr);
  else
    DrawPicture(picture, &destination);
  if (saved) SetPort(saved);
}
