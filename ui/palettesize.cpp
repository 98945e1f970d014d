// Resizing floating palettes by their grow box, zooming them to their alternate size and
// collapsing them to their title strip, with the size rules of each palette type.
#include <algorithm>

#include "base/listpalettes.h"
#include "base/windowservices.h"
#include "model/colors.h"
#include "model/windows.h"
#include "symbols/palettehooks.h"
#include "toolbox/controls.h"
#include "toolbox/pens.h"
#include "toolbox/regions.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/colorpalette.h"
#include "ui/coordinates.h"
#include "ui/layerlist.h"
#include "ui/palettewindows.h"
#include "ui/promptspalette.h"
#include "ui/stylepalettes.h"
#include "ui/toolpalettes.h"
#include "ui/toolprompts.h"
#include "views/namedviews.h"
#include "views/planespalette.h"

namespace {

constexpr std::int16_t kCollapsedHeight = 11;
constexpr std::int16_t kDesktopMargin = 2;
constexpr std::int16_t kDesktopTopMargin = 20;

// The right and bottom edges count as inside, as in PaletteHitPart, so a press accepted there
// starts inside here too.
bool Inside(const Rect& r, Point p) { return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom; }

Rect PortOf(WindowPtr window) {
  Rect r{};
  GetPortRect(&r, window);
  return r;
}

// The window's global rectangle, title strip included.
Rect GlobalRect(WindowPtr window) {
  Rect port = PortOf(window);
  GrafPtr saved = CurrentPort();
  SetPort(window);
  Point a{port.left, port.top}, b{port.right, port.bottom};
  LocalToGlobal(&a);
  LocalToGlobal(&b);
  SetPort(saved);
  return Rect{a.h, a.v, b.h, b.v};
}

void RestoreCurrentPort() {
  if (gWindowRecords && gCurrentWindow >= 0 && gCurrentWindow < gWindowSlotCount && gWindowRecords[gCurrentWindow].window)
    SetPort(gWindowRecords[gCurrentWindow].window);
}

// Fits the scroll bar between the title strip and the grow box. A window 85 high gives 85 - 14 -
// 11 = 60 pixels; a collapsed one of 11 would give -14, so the length is held at 0.
void PlaceScrollBar(FloatingPalette& f) {
  if (!f.scrollBar) return;
  Rect port = PortOf(f.window);
  MoveControl(f.scrollBar, static_cast<std::int16_t>(port.right - 15), static_cast<std::int16_t>(port.top + 11));
  SizeControl(f.scrollBar, 16, static_cast<std::int16_t>(std::max<std::int32_t>(0, port.bottom - 14 - (port.top + 11))));
}

// The current colour table's mode (4, 8, 16, 30 or 240).
std::int16_t CurrentColorMode() {
  if (gWindowRecords && gCurrentWindow >= 0 && gCurrentWindow < gWindowSlotCount &&
      gWindowRecords[gCurrentWindow].colorTable)
    return gWindowRecords[gCurrentWindow].colorTable->colorMode;
  return gDefaultColorTable ? gDefaultColorTable->colorMode : 16;
}

// Moves a palette that left the desktop back into reach.
void KeepReachable(WindowPtr window) {
  // Sideways, the palette is pulled in when neither its top-left nor its bottom-right corner is on
  // the desktop; vertically, when it lies wholly above or below it.
  Rect r = GlobalRect(window);
  Rect d = DesktopBounds();
  auto onDesktop = [&](std::int32_t h, std::int32_t v) { return h >= d.left && h < d.right && v >= d.top && v < d.bottom; };
  std::int32_t left = r.left, top = r.top;
  if (!onDesktop(r.left, r.top) && !onDesktop(r.right, r.bottom)) left = d.left + kDesktopMargin;
  if (r.top > d.bottom)
    top = d.bottom - (r.bottom - r.top);
  else if (r.bottom < d.top)
    top = d.top + kDesktopTopMargin;
  if (left > d.right)
    left = d.right - (r.right - r.left);
  else if (left + (r.right - r.left) < d.left)
    left = d.left + kDesktopMargin;
  if (left != r.left || top != r.top)
    MoveWindow(window, static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), 0);
}

constexpr std::int16_t kSymbolsGridExtraHeight = 16;

std::int16_t SymbolsPaletteMode() {
  const auto viewMode = gSymbolsPaletteRoutines->viewMode;
  return viewMode ? viewMode() : 0;
}

// XOR painting undoes itself: a second call on the same rectangle restores it, so TrackPaletteBox
// must keep its calls in pairs.
void InvertBox(const Rect& r) {
  PenMode(patXor);
  PaintRect(&r);
  PenNormal();
}

void Resize(FloatingPalette& f, std::int32_t width, std::int32_t height) {
  SizeWindow(f.window, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height), 1);
}

}  // namespace

// Follows the mouse until its release and returns whether it ended inside the box; acting on that
// is left to the caller. A collapse box starting at 17 or less would crowd the close box, which
// ends at 15, so it is refused here as it is in drawing and hit testing.
bool TrackPaletteBox(std::int16_t index, std::int16_t boxKind) {
  FloatingPalette* f = FloatingPaletteAt(index);
  if (!f || !f->window) return false;
  const Rect box = boxKind == kPaletteCloseBox ? f->closeBox : boxKind == kPaletteZoomBox ? f->zoomBox : f->collapseBox;
  if (boxKind == kPaletteCollapseBox && box.left <= 17) return false;
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  Rect port = PortOf(f->window);
  ClipRect(&port);
  Rect inner{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
  bool inside = true;
  InvertBox(inner);
  Point where{};
  while (NextTrackedMouse(&where)) {
    Point local = where;
    GlobalToLocal(&local);
    bool now = Inside(box, local);
    // Inverting just on a crossing keeps the box steady while the mouse stays on one side of its
    // edge.
    if (now != inside) {
      InvertBox(inner);
      inside = now;
    }
  }
  if (inside) InvertBox(inner);
  TakeMouseRelease();
  SetPort(saved);
  return inside;
}

// Turns a dragged outline size into a window size. The outline lies one pixel outside the window
// on each side, so w and h arrive 2 too large and the result has those 2 taken off.
Point SnapPaletteGrowSize(std::int16_t type, std::int32_t w, std::int32_t h) {
  switch (type) {
    case kPromptsPalette:
      h = std::max<std::int32_t>((h - 14) / 12 * 12 + 11, 84);
      w = std::max<std::int32_t>(w, 300);
      break;
    case kColorsPalette:
      w = std::max<std::int32_t>((w - 16) / 20 * 20 + 18, 38);
      h = std::max<std::int32_t>((h - 14) / 20 * 20 + 15, 75);
      break;
    case 5:
      break;
    case kProfilesPalette:
      // Cells are 36 pixels apart, with at least one column and two rows: an outline of 127 by 88
      // gives 111 / 36 = 3 columns and 74 / 36 = 2 rows, hence a window of 125 by 86, the size it
      // is created with.
      w = (w - 16) / 36 <= 0 ? 55 : (w - 16) / 36 * 36 + 19;
      h = (h - 14) / 36 < 2 ? 88 : (h - 14) / 36 * 36 + 16;
      break;
    case kSymbolsPalette:
    case kStylesPalette: {
      // The window itself fits the cells, as when it was made: that size is a fixed point.
      const bool symbols = type == kSymbolsPalette;
      Rect r{0, 0, w - 2, h - 2};
      SnapGridPaletteSize(&r, symbols ? kSymbolsGridExtraHeight : 0, symbols ? SymbolsPaletteMode() : gStylePaletteMode,
                          &gStylePaletteMinimum);
      return Point{r.right - r.left, r.bottom - r.top};
    }
    default:
      // Rows are 12 high: an outline of 100 gives (100 - 26) / 12 = 6, then 6 * 12 + 27 = 99, a
      // window 97 high. The minimum of 86 ends as a window of 85.
      h = std::max<std::int32_t>(h, 86);
      h = (h - 26) / 12 * 12 + 27;
      w = std::max<std::int32_t>(w, 122);
      break;
  }
  return Point{static_cast<std::int32_t>(w - 2), static_cast<std::int32_t>(h - 2)};
}

// Refits the content after a size change, reading the port that SetPaletteGeometry has set up.
// Layers, planes and views are skipped when there is no current window to take their rows from.
void RelayoutPaletteContent(std::int16_t index) {
  FloatingPalette* f = FloatingPaletteAt(index);
  if (!f || !f->window) return;
  Rect port = PortOf(f->window);
  bool window = gWindowRecords && gCurrentWindow >= 0 && gCurrentWindow < gWindowSlotCount;
  switch (index) {
    case kPromptsPalette:
      LayoutPromptsPalette(f);
      break;
    case kColorsPalette:
      UpdateColorsPalette();
      break;
    case kLayersPalette:
    case kPlanesPalette:
    case kViewsPalette:
      if (window) {
        if (index == kLayersPalette) SetLayersScrollRange(&port, f->scrollBar);
        if (index == kPlanesPalette) SetPlanesScrollRange(&port, f->scrollBar);
        if (index == kViewsPalette) SetViewsScrollRange(&port, f->scrollBar);
        CommitActivePaletteEdit(index);
      }
      break;
    case kSymbolsPalette:
      if (auto redraw = gSymbolsPaletteRoutines->redraw) redraw();
      break;
    case kStylesPalette:
      LayoutGridPalette(&port, f->scrollBar, kStylesPalette, gStylePaletteMode, 0, CountSurfaceStyles);
      break;
    case kProfilesPalette:
      // Its grid is laid out by its owner as it draws.
      break;
    default:
      if (index < kFixedPaletteCount) UpdateListPaletteScroll(index, &port, f->scrollBar);
      break;
  }
}

// Drags an XOR outline and resizes the window once, after the release. Planes and profiles do not
// grow while the current window is of a kind other than modeling; a negative kind does not stop
// them.
void TrackPaletteGrow(std::int16_t type, Point point) {
  FloatingPalette* f = FloatingPaletteAt(type);
  if (!f || !f->window) return;
  if ((type == kPlanesPalette || type == kProfilesPalette) && gCurrentWindowKind >= 0 &&
      gCurrentWindowKind != kModelingToolSet)
    return;
  Rect outline = GlobalRect(f->window);
  outline = Rect{outline.left - 1, outline.top - 1, outline.right + 1, outline.bottom + 1};
  // Keeping the distance from the mouse to the corner stops the outline from jumping to the
  // pointer when the drag starts.
  const std::int32_t dh = outline.right - point.h, dv = outline.bottom - point.v;
  auto snapped = [&](Point p) {
    Point size = SnapPaletteGrowSize(type, p.h + dh - outline.left, p.v + dv - outline.top);
    return Rect{outline.left, outline.top, outline.left + size.h + 2, outline.top + size.v + 2};
  };
  Rect shown = snapped(point);
  InvertScreenFrame(shown);
  Point where{};
  while (NextTrackedMouse(&where)) {
    Rect next = snapped(where);
    // The top-left corner is fixed, so right and bottom alone tell whether the snapped size
    // changed.
    if (next.right == shown.right && next.bottom == shown.bottom) continue;
    InvertScreenFrame(shown);
    shown = next;
    InvertScreenFrame(shown);
  }
  InvertScreenFrame(shown);
  TakeMouseRelease();
  std::int32_t width = shown.right - shown.left - 2, height = shown.bottom - shown.top - 2;
  Rect port = PortOf(f->window);
  if (width == port.right - port.left && height == port.bottom - port.top) return;
  GrafPtr saved = CurrentPort();
  // The order matters: SetPaletteGeometry works on the current port and reads the new size, and
  // the scroll bar and content are then placed from the shifted port.
  Resize(*f, width, height);
  SetPort(f->window);
  SetPaletteGeometry(type);
  PlaceScrollBar(*f);
  RelayoutPaletteContent(type);
  InvalidatePaletteWindow(type);
  SetPaletteBoxes(f);
  SetPort(saved);
}

// Switches a palette to its other shape and flips its orientation. A collapsed palette is expanded
// first, because the width and height swapped below must be those of the open window.
void ZoomPalette(std::int16_t index) {
  FloatingPalette* f = FloatingPaletteAt(index);
  if (!f || !f->window) return;
  if (f->collapsed) CollapsePalette(index, 0, 0);
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  Rect port = PortOf(f->window);
  std::int32_t width = port.right - port.left, height = port.bottom - port.top;
  if (index == kCoordinatesPalette) {
    bool tall = f->orientation == 1;
    Resize(*f, tall ? 400 : 133, tall ? 30 : 60);
    f->orientation = tall ? 0 : 1;
    SetPaletteGeometry(index);
    LayoutCoordinateFields(f->orientation);
    PlaceCoordinateCheckBoxes(f);
  } else if (index == kColorsPalette) {
    static const Point kWide[4] = {{41, 53}, {81, 53}, {161, 53}, {201, 73}};
    static const Point kTall[4] = {{41, 53}, {41, 93}, {41, 173}, {61, 213}};
    std::int16_t mode = CurrentColorMode();
    if (mode == 240) {
      f->orientation = 0;
    } else {
      // The sizes take 20 pixels a cell, plus 1 across and 13 down: 16 colours lie 8 by 2 in 161
      // by 53, or 2 by 8 in 41 by 173. Modes without a row of their own use that of 16.
      std::int16_t row = mode == 4 ? 0 : mode == 8 ? 1 : mode == 30 ? 3 : 2;
      Point size = f->orientation == 1 ? kWide[row] : kTall[row];
      Resize(*f, size.h, size.v);
      f->orientation = f->orientation == 1 ? 0 : 1;
    }
    SetPaletteGeometry(index);
  } else if (index == 5 || index == kLayersPalette || index == kSymbolsPalette) {
    // The 11 and 12 change places with the direction, so that a second zoom undoes the first: 133
    // by 85 becomes 74 by 145, and then 145 - 12 by 74 + 11, which is 133 by 85 again.
    if (f->orientation == 1)
      Resize(*f, height - 11, width + 12);
    else
      Resize(*f, height - 12, width + 11);
    f->orientation = f->orientation == 1 ? 0 : 1;
    SetPaletteGeometry(index);
    PlaceScrollBar(*f);
    RelayoutPaletteContent(index);
  } else {
    ToolPalette* g = PaletteAt(f->contentIndex);
    // A strip group is sized for the shape it leaves, so before its flag turns.
    if (!(index >= kFirstTornOffPalette && g && g->kind == kStripGroupKind && SizeStripGroupPalette(index)))
      Resize(*f, height - 12, width + 12);
    f->orientation = f->orientation == 1 ? 0 : 1;
    SetPaletteGeometry(index);
    PlaceScrollBar(*f);
    if (index < kFixedPaletteCount) RelayoutPaletteContent(index);
  }
  KeepReachable(f->window);
  InvalidatePaletteWindow(index);
  SetPort(saved);
  UpdatePaletteClipRegion();
  RestoreCurrentPort();
}

// Toggles between the open height and the bare title strip. The flag from PaletteShownFlag follows
// the state, while f->shown stays as it is. Passing updateClip as 0 lets a caller that toggles
// several palettes rebuild the clip region once, at the end.
void CollapsePalette(std::int16_t index, std::int16_t bringToFront, std::int16_t updateClip) {
  FloatingPalette* f = FloatingPaletteAt(index);
  if (!f || !f->window) return;
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  Rect port = PortOf(f->window);
  std::int32_t width = port.right - port.left;
  std::int16_t* flag = PaletteShownFlag(index);
  if (f->collapsed) {
    Resize(*f, width, f->expandedHeight);
    if (bringToFront) BringToFront(f->window);
    if (flag) *flag = 1;
  } else {
    // Saved before the window shrinks, since expanding takes its height from here.
    f->expandedHeight = static_cast<std::int16_t>(port.bottom - port.top);
    Resize(*f, width, kCollapsedHeight);
    if (flag) *flag = 0;
  }
  f->collapsed = f->collapsed ? 0 : 1;
  SetPort(f->window);
  SetPaletteGeometry(index);
  InvalRect(&f->collapseBox);
  PlaceScrollBar(*f);
  if (index == kCoordinatesPalette) {
    if (!f->collapsed) {
      Rect now = PortOf(f->window);
      // Tall means a height of at least a third of the width: 133 by 60 gives 180 >= 133, so 1;
      // 400 by 30 gives 90 < 400, so 0.
      f->orientation = 3 * (now.bottom - now.top) >= now.right - now.left ? 1 : 0;
      LayoutCoordinateFields(f->orientation);
      PlaceCoordinateCheckBoxes(f);
    }
  } else if (index == kPromptsPalette) {
    if (!f->collapsed) LayoutPromptsPalette(f);
    ShowToolPrompt(-2, -2);
  } else {
    RelayoutPaletteContent(index);
  }
  InvalidatePaletteWindow(index);
  SetPort(saved);
  if (updateClip) UpdatePaletteClipRegion();
}
