/*
 * Draws the moving preview of an input in one window or in the ring of windows linked by
 * nextWindow, and puts it back after a window is redrawn. DrawDynamicPreview walks the windows; in
 * each, the buffer's world points are projected if active is set, and its entries are drawn as
 * moves and lines, directly or through DrawPreviewDuplicateFree. The cell lastCell carries state
 * between draws: 0 or more is the last entry drawn, -1 means nothing stands, and -2 means a
 * bounding box stands instead. A later draw without projection uses it to repeat the same figure,
 * which removes it in an inverting pen mode.
 */
#include "input/preview.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "base/busy.h"
#include "base/drawstate.h"
#include "display/lights.h"
#include "model/picklist.h"
#include "model/projection.h"
#include "model/windows.h"
#include "toolbox/events.h"
#include "toolbox/palettes.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/regions.h"
#include "toolbox/windows.h"
#include "views/drawhelpers.h"
#include "views/feedback.h"
#include "views/viewstate.h"

// Any value but 0 sends each buffer drawn by DrawInWindow through the duplicate-free drawing,
// whatever the view or preview mode.
int gForceDuplicateFree = 0;
// A window of -1 means that no input is registered, and RedrawPreviewAfterUpdate then returns at
// once.
PreviewInput gPreviewInput{-1, 0, nullptr};

namespace {

constexpr std::int32_t kFirstCheck = 140;
constexpr std::int32_t kCheckEvery = 20;
// These two limits are in ticks, unlike the two above, which count entries. At 60 ticks a second
// they are about a third of a second between mouse checks and one second before the box appears.
constexpr std::int64_t kCheckTicks = 21;
constexpr std::int64_t kBoxTicks = 60;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

PreviewBuffer& BufferOf(WindowRecord& w, std::int16_t index) { return index == 0 ? w.dragPreview : w.sharedPreview; }

// The counts and capacities are reached through pointers as well as the arrays, so each must be
// present before LastPoint, LastEntry or a drawing loop may run.
bool Usable(const PreviewBuffer& b) {
  return b.lastPoint && b.lastSegment && b.screenPoints && b.worldPoints && b.segmentStarts && b.segmentEnds &&
         b.pointCapacity && b.segmentCapacity;
}

// The stored last index is held below the capacity: with a capacity of 100, a last point of 120 is
// taken as 99. An empty buffer's -1 stays -1, and the loops do nothing.
std::int32_t LastPoint(const PreviewBuffer& b) { return std::min<std::int32_t>(*b.lastPoint, *b.pointCapacity - 1); }
std::int32_t LastEntry(const PreviewBuffer& b) { return std::min<std::int32_t>(*b.lastSegment, *b.segmentCapacity - 1); }

// The mouse left the position in both coordinates, or a click waits.
bool MouseInterrupts(WindowPtr port, std::int32_t x, std::int32_t y) {
  GrafPtr saved = CurrentPort();
  // GetMouse answers in the coordinates of the current port, so the port in which x and y were
  // measured must be current for the comparison to mean anything.
  if (port && port != saved) SetPort(port);
  Point m{};
  GetMouse(&m);
  if (port && port != saved && saved) SetPort(saved);
  if (m.h != x && m.v != y) return true;
  EventRecord e{};
  // EventAvail only looks at the queue, so the click that stops the drawing is still there for the
  // input loop to take.
  return EventAvail(mDownMask, &e) != 0;
}

// Each point fills two places in screenPoints, h at 2i and v at 2i + 1. Drawing without this step
// reuses the pixels of the last projection, which lets a figure be repeated exactly after the view
// or the world points have changed.
void Project(std::int16_t slot, PreviewBuffer& b) {
  const bool model = gWindowRecords[slot].kind == kModelWindowKind;
  const std::int32_t last = LastPoint(b);
  for (std::int32_t i = 0; i <= last; ++i) {
    Point p{};
    if (model)
      WorldToWindowPoint(slot, &b.worldPoints[i], &p);
    else
      ViewToWindowPoint(slot, &b.worldPoints[i], &p);
    b.screenPoints[2 * i] = p.h;
    b.screenPoints[2 * i + 1] = p.v;
  }
}

// One entry: a move or a line to its point, with the light symbols of commands 3 and 5.
void DrawEntry(std::int16_t slot, const PreviewBuffer& b, std::int16_t point, std::int16_t command,
               std::int16_t previousPoint) {
  const std::int32_t h = b.screenPoints[2 * point], v = b.screenPoints[2 * point + 1];
  // Odd commands draw a line to the point and even ones only move there, so 3 and 5 are lines with
  // a symbol added.
  if (command & 1)
    HookLineTo(h, v);
  else
    HookMoveTo(h, v);
  if (command == 3) {
    DrawLightPositionSymbol(slot, h, v, h, v, 1, nullptr);
    // The pen is set back to the entry's point after a symbol, because the next entry may be a
    // line that starts from there.
    HookMoveTo(h, v);
  } else if (command == 5 && previousPoint >= 0) {
    const std::int32_t ph = b.screenPoints[2 * previousPoint], pv = b.screenPoints[2 * previousPoint + 1];
    DrawLightTargetArrow(slot, ph, pv, h, v, 1, nullptr);
    DrawLightPositionSymbol(slot, ph, pv, h, v, 1, nullptr);
    HookMoveTo(h, v);
  }
}

// Draws entries 0 to last; stop(i) after entry i ends the drawing. Answers the entry
// reached when stopped, else -2.
template <class Stop>
std::int32_t DrawEntries(std::int16_t slot, const PreviewBuffer& b, const std::int16_t* points,
                         const std::int16_t* commands, std::int32_t last, Stop stop) {
  const std::int32_t lastPoint = LastPoint(b);
  std::int16_t previous = -1;
  for (std::int32_t i = 0; i <= last; ++i) {
    const std::int16_t p = points[i];
    // Entries whose point was set to -1 by RemoveLine are passed over here, and previous keeps the
    // last point really drawn to. The stop test below still runs for them, so a long row of
    // removed entries cannot hold off the mouse check.
    if (p >= 0 && p <= lastPoint) {
      DrawEntry(slot, b, p, commands[i], previous);
      previous = p;
    }
    if (stop(i)) return i;
  }
  // Entry numbers start at 0, so -2 cannot be mistaken for the entry at which a drawing stopped.
  return -2;
}

// The plain drawing's check: after 140 entries, every 20th.
std::int32_t DrawEntries(std::int16_t slot, const PreviewBuffer& b, const std::int16_t* points,
                         const std::int16_t* commands, std::int32_t last, bool check, WindowPtr mousePort,
                         std::int32_t mx, std::int32_t my) {
  return DrawEntries(slot, b, points, commands, last, [&](std::int32_t i) {
    return check && i >= kFirstCheck && i % kCheckEvery == 0 && MouseInterrupts(mousePort, mx, my);
  });
}

// The bounding box figure: a single line when flat, else the sides and both diagonals.
void DrawBoxFigure(std::int32_t xmin, std::int32_t ymin, std::int32_t xmax, std::int32_t ymax) {
  HookMoveTo(xmin, ymin);
  // For a flat box the sides and diagonals would run over the same pixels, and in an inverting pen
  // mode repeated lines cancel each other. One line avoids that.
  if (xmin == xmax || ymin == ymax) {
    HookLineTo(xmax, ymax);
    return;
  }
  HookLineTo(xmax, ymin);
  HookLineTo(xmax, ymax);
  HookLineTo(xmin, ymax);
  HookLineTo(xmin, ymin);
  HookMoveTo(xmin, ymin);
  HookLineTo(xmax, ymax);
  HookMoveTo(xmax, ymin);
  HookLineTo(xmin, ymax);
}

// Removes the line that ends at entry k + 1: a line before it makes the end a move;
// a move before it drops the move.
void RemoveLine(std::int16_t* points, std::int16_t* commands, std::int32_t k) {
  // Entry k is both the end of one line and the start of the next. If a line ends there it has to
  // stay; if it is only a move, it has no use once the line is gone. Points 7, 7, 9 with commands
  // 0, 1, 1 become -1, 7, 9 with 0, 0, 1, and the line from 7 to 9 is still drawn.
  if (commands[k] & 1) {
    commands[k + 1] = 0;
  } else {
    points[k] = -1;
    commands[k + 1] = 0;
  }
}

// Draws one buffer in one window (its port current); false when stopped by the mouse.
bool DrawInWindow(std::int16_t slot, PreviewBuffer& b, std::int16_t penMode, bool check, WindowPtr mousePort,
                  std::int32_t mx, std::int32_t my) {
  WindowRecord& w = gWindowRecords[slot];
  PenMode(penMode);
  PmForeColor(1);
  const bool reproject = b.active && *b.active;
  if (reproject) {
    // The light cones are updated before Project, so that whatever this changes in the buffer's
    // world points reaches the screen in the same draw. It is done only in the window where the
    // input runs.
    if (gPreviewInput.window == slot) UpdateLightConesInPreview(slot, &b);
    Project(slot, b);
  }
  // Lines that cover the same pixels would cancel in pairs in an inverting pen mode. The costlier
  // drawing that removes them is used when forced, or in a model window that has a standard view
  // and preview mode 1.
  const bool duplicateFree = gForceDuplicateFree ||
                             (w.standardView >= 0 && b.previewMode && *b.previewMode == 1 && w.kind == kModelWindowKind);
  if (duplicateFree) {
    std::int16_t stopped = 0;
    DrawPreviewDuplicateFree(slot, &b, check ? 1 : 0, mx, my, mousePort, w.window, &stopped);
    return !stopped;
  }
  const bool shared = b.flagCell && *b.flagCell;
  // For a shared preview, a draw without projection goes only as far as the draw before it. If
  // that one stopped at entry 160, entries 0 to 160 are repeated and no line is added that was not
  // on the screen.
  const std::int32_t last = (!reproject && shared && b.lastCell) ? *b.lastCell : LastEntry(b);
  const std::int32_t reached = DrawEntries(slot, b, b.segmentStarts, b.segmentEnds, std::min(last, LastEntry(b)),
                                           check, mousePort, mx, my);
  if (b.lastCell) *b.lastCell = static_cast<std::int16_t>(reached == -2 ? last : reached);
  return reached == -2;
}

}  // namespace

void InstallPreviewRedrawHook(std::int16_t window, std::int16_t bufferIndex, PointPairList* list) {
  // The input is recorded before the hook is set, so the hook cannot run with the data of an
  // earlier input.
  gPreviewInput = PreviewInput{window, bufferIndex, list};
  SetAfterDrawHook(RedrawPreviewAfterUpdate);
}

void RemovePreviewRedrawHook() {
  gPreviewInput = PreviewInput{-1, 0, nullptr};
  // The hook is cleared only if it is still this one; a hook set by other code since then stays in
  // place.
  if (GetAfterDrawHook() == RedrawPreviewAfterUpdate) SetAfterDrawHook(nullptr);
}

void DrawDynamicPreview(std::int16_t window, std::int16_t index, std::int16_t penMode, std::int16_t checkInterrupt,
                        std::int32_t mouseX, std::int32_t mouseY) {
  if (!ValidSlot(window) || (index != 0 && index != 1)) return;
  GrafPtr saved = CurrentPort();
  const std::int16_t kind = gWindowRecords[window].kind;
  const PreviewBuffer& own = BufferOf(gWindowRecords[window], index);
  const bool shared = own.flagCell && *own.flagCell;
  bool interrupted = false;
  std::int16_t s = window;
  // The walk follows nextWindow until it comes back to the starting window or meets an invalid
  // slot. The count n also ends it when the links loop without passing the start.
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    WindowRecord& w = gWindowRecords[s];
    PreviewBuffer& b = BufferOf(w, index);
    const bool pane = gConeOfVisionList.active && gConeOfVisionList.slots[3] == s;
    if (w.kind == kind && w.window && Usable(b) && !pane) {
      SetPort(w.window);
      // The snap cross is taken off before the preview is drawn and put back afterwards, so that
      // the two do not mix on the same pixels.
      EraseSnapCross(&w);
      if (interrupted) {
        // Once the mouse has stopped one window, the remaining ones are not drawn. Their cell is
        // set to -1 so that a later draw without projection does not repeat a figure that never
        // appeared.
        if (b.lastCell) *b.lastCell = -1;
      } else {
        // While the cone of vision list is active, the windows in its first three slots are
        // clipped to their drawing rectangle. The window in the fourth slot was left out above.
        const bool clip = gConeOfVisionList.active && std::find(gConeOfVisionList.slots, gConeOfVisionList.slots + 3,
                                                                 s) != gConeOfVisionList.slots + 3;
        if (clip) ClipRect(&w.drawingRect);
        // The port that was current on entry goes along as the mouse port, since mouseX and mouseY
        // are compared in its coordinates and not in those of the window being drawn.
        if (!DrawInWindow(s, b, penMode, checkInterrupt != 0, saved, mouseX, mouseY)) interrupted = true;
        if (clip) {
          Rect wide{-32767, -32767, 32767, 32767};
          ClipRect(&wide);
        }
      }
      PenNormal();
      DrawSnapCross(&w);
    }
    if (!shared) break;
    s = w.nextWindow;
    if (s == window || !ValidSlot(s)) break;
  }
  if (saved) SetPort(saved);
}

void DrawPreviewDuplicateFree(std::int16_t window, PreviewBuffer* buffer, std::int16_t checkInterrupt,
                              std::int32_t mouseX, std::int32_t mouseY, WindowPtr mousePort, WindowPtr drawPort,
                              std::int16_t* stopped) {
  if (stopped) *stopped = 0;
  if (!ValidSlot(window) || !buffer || !Usable(*buffer)) return;
  PreviewBuffer& b = *buffer;
  if (!drawPort) drawPort = CurrentPort();
  // Without a mouse port, the position passed in is replaced by where the mouse is now in the
  // current port, and movement is measured from there.
  if (!mousePort) {
    mousePort = CurrentPort();
    Point m{};
    GetMouse(&m);
    mouseX = m.h, mouseY = m.v;
  }
  const std::int64_t t0 = TickCount64();
  std::int64_t tc = t0;
  const std::int32_t lastPoint = LastPoint(b);
  std::int32_t xmin = INT_MAX, ymin = INT_MAX, xmax = INT_MIN, ymax = INT_MIN;
  for (std::int32_t i = 0; i <= lastPoint; ++i) {
    xmin = std::min(xmin, b.screenPoints[2 * i]), xmax = std::max(xmax, b.screenPoints[2 * i]);
    ymin = std::min(ymin, b.screenPoints[2 * i + 1]), ymax = std::max(ymax, b.screenPoints[2 * i + 1]);
  }
  const bool reproject = b.active && *b.active;
  std::int32_t last = LastEntry(b);
  bool check = checkInterrupt != 0;
  if (!reproject) {
    // What stands on the screen is the box and not the figure, so the box is what must be
    // repeated. Afterwards nothing stands, hence -1.
    if (b.lastCell && *b.lastCell == -2) {
      if (lastPoint >= 0) DrawBoxFigure(xmin, ymin, xmax, ymax);
      *b.lastCell = -1;
      return;
    }
    last = b.lastCell ? std::min<std::int32_t>(*b.lastCell, last) : last;
    // A repeat must run to its end, because one broken off halfway would leave part of the old
    // figure behind; the mouse is therefore not asked.
    check = false;
  }
  if (last < 0) {
    if (b.lastCell) *b.lastCell = -1;
    return;
  }
  std::unique_ptr<std::int16_t[]> points(new (std::nothrow) std::int16_t[last + 1]);
  std::unique_ptr<std::int16_t[]> commands(new (std::nothrow) std::int16_t[last + 1]);
  if (!points || !commands) {
    // Nothing is drawn, so nothing may be erased later.
    if (b.lastCell) *b.lastCell = -1;
    if (stopped) *stopped = 1;
    return;
  }
  // The removal below works on copies. The buffer keeps its full entries, which later draws need
  // when other points fall together in another view.
  std::memcpy(points.get(), b.segmentStarts, sizeof(std::int16_t) * (last + 1));
  std::memcpy(commands.get(), b.segmentEnds, sizeof(std::int16_t) * (last + 1));
  bool boxShown = false;
  // The checks made inside every loop: false when the mouse stopped the drawing.
  auto keepGoing = [&]() {
    const std::int64_t now = TickCount64();
    if (check && now - tc >= kCheckTicks) {
      if (MouseInterrupts(mousePort, mouseX, mouseY)) return false;
      tc = now;
    }
    // If the preparation takes more than 60 ticks, the box is shown in place of the figure. The
    // cell becomes -2 at once, so a stop during the rest of the preparation leaves a record that
    // the box is standing. A repeat never gets a box, since it may only draw what was there.
    if (!boxShown && now - t0 > kBoxTicks && reproject) {
      DrawBoxFigure(xmin, ymin, xmax, ymax);
      boxShown = true;
      if (b.lastCell) *b.lastCell = -2;
    }
    return true;
  };
  auto stop = [&]() {
    if (stopped) *stopped = 1;
  };
  // Coincident pixels name one point.
  std::unique_ptr<std::int32_t[]> same(new (std::nothrow) std::int32_t[lastPoint + 1]);
  if (!same) {
    if (b.lastCell) *b.lastCell = -1;
    stop();
    return;
  }
  // Each point ends up naming the lowest-numbered point on its pixel. If points 2, 5 and 9 all lie
  // at (40, 30), then 5 and 9 become 2, and lines that coincide on the screen can be found by
  // comparing point numbers alone.
  for (std::int32_t i = 0; i <= lastPoint; ++i) same[i] = i;
  for (std::int32_t i = 0; i <= lastPoint; ++i) {
    if (same[i] != i) continue;
    for (std::int32_t j = i + 1; j <= lastPoint; ++j)
      if (same[j] == j && b.screenPoints[2 * j] == b.screenPoints[2 * i] &&
          b.screenPoints[2 * j + 1] == b.screenPoints[2 * i + 1])
        same[j] = i;
    if (!keepGoing()) return stop();
  }
  for (std::int32_t k = 0; k <= last; ++k)
    if (points[k] >= 0 && points[k] <= lastPoint) points[k] = static_cast<std::int16_t>(same[points[k]]);
  // Zero-length lines.
  for (std::int32_t k = 0; k < last; ++k) {
    if (points[k] >= 0 && points[k] == points[k + 1] && (commands[k + 1] & 1)) RemoveLine(points.get(), commands.get(), k);
    if (k % 64 == 0 && !keepGoing()) return stop();
  }
  // Repeated lines, in either direction.
  for (std::int32_t p = 0; p < last; ++p) {
    if (!(commands[p + 1] & 1) || points[p] < 0 || points[p + 1] < 0) continue;
    const std::int16_t a = points[p], c = points[p + 1];
    // The search starts after the line at p, so the first of several equal lines stays and later
    // ones go: with 2 to 5 followed by 5 to 2, the second is removed. This order also means that a
    // repeat cut short at some entry reduces to the same lines as the first draw did up to there.
    for (std::int32_t v = p + 1; v < last; ++v) {
      if (!(commands[v + 1] & 1) || points[v] < 0) continue;
      const std::int16_t x = points[v], y = points[v + 1];
      if ((x == a && y == c) || (x == c && y == a)) RemoveLine(points.get(), commands.get(), v);
    }
    if (!keepGoing()) return stop();
  }
  // Drawing the box a second time takes it away in an inverting pen mode, just before the figure
  // replaces it.
  if (boxShown) DrawBoxFigure(xmin, ymin, xmax, ymax);
  // The figure itself, with the same mouse check every 21 ticks: a stop keeps exactly
  // what was drawn erasable.
  const std::int32_t reached = DrawEntries(window, b, points.get(), commands.get(), last, [&](std::int32_t) {
    if (!check) return false;
    const std::int64_t now = TickCount64();
    if (now - tc < kCheckTicks) return false;
    if (MouseInterrupts(mousePort, mouseX, mouseY)) return true;
    tc = now;
    return false;
  });
  // A full drawing stores last and a stopped one the entry it reached, which replaces the -2 of a
  // box that has just been removed.
  if (b.lastCell) *b.lastCell = static_cast<std::int16_t>(reached == -2 ? last : reached);
  if (reached != -2) stop();
  (void)drawPort;
}

void RedrawPreviewAfterUpdate(std::int16_t window, std::int16_t reproject) {
  if (!ValidSlot(window) || gPreviewInput.window < 0 || !ValidSlot(gPreviewInput.window)) return;
  // The window must be one of the input's project with its kind.
  std::int16_t s = gPreviewInput.window;
  bool found = false;
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    if (s == window) {
      found = true;
      break;
    }
    // The walk starts at the input's window and follows its ring. A window outside the ring is not
    // found, and nothing is drawn in it.
    s = gWindowRecords[s].nextWindow;
    if (s == gPreviewInput.window || !ValidSlot(s)) break;
  }
  WindowRecord& w = gWindowRecords[window];
  if (!found || !w.window || w.kind != gWindowRecords[gPreviewInput.window].kind) return;
  PreviewBuffer& b = BufferOf(w, gPreviewInput.bufferIndex);
  if (!Usable(b)) return;
  GrafPtr saved = CurrentPort();
  if (window == gPreviewInput.window) RedrawQueuedMarkers(5, 4, 2);
  SetPort(w.window);
  // The figure on the screen went with the redraw: it is drawn as it stands, its points
  // projected again when the view changed.
  // A figure that was not on the screen has nothing to put back. A bounding box that
  // stood in for the figure is drawn back and still stands, so that the input's next
  // draw of this buffer erases it.
  if (b.lastCell && (*b.lastCell >= 0 || *b.lastCell == -2)) {
    const bool box = *b.lastCell == -2;
    // DrawInWindow decides by active whether to project, so the flag is set for this one draw from
    // the reproject argument and then put back. The input's own setting is not disturbed.
    const std::int16_t keep = b.active ? *b.active : 0;
    if (b.active) *b.active = reproject ? 1 : 0;
    // No mouse check is made, because the figure has to be back in full before the input goes on.
    DrawInWindow(window, b, 2, false, nullptr, 0, 0);
    PenNormal();
    if (b.active) *b.active = keep;
    // Repeating the box sets the cell to -1, as if it had been erased. Here the box has been put
    // back on a freshly drawn window, so the cell must say -2 again.
    if (box && !reproject) *b.lastCell = -2;
  }
  if (gPreviewInput.list) DrawPointListInWindow(window, gPreviewInput.list);
  if (saved) SetPort(saved);
}

void DrawPointListInWindow(std::int16_t window, PointPairList* list) {
  if (!ValidSlot(window) || !list || list->last < 0 || !list->points) return;
  WindowRecord& w = gWindowRecords[window];
  if (!w.window) return;
  GrafPtr saved = CurrentPort();
  SetPort(w.window);
  PenMode(2);
  PmForeColor(1);
  for (std::int16_t i = 0; i <= list->last; ++i) {
    Point p{};
    WorldToWindowPoint(window, &list->points[i], &p);
    // The window position is stored as two 32-bit integers, h and then v, copied as raw bytes into
    // the element. A reader has to copy them out the same way.
    if (list->windowPoints) {
      std::int32_t pair[2] = {p.h, p.v};
      std::memcpy(&list->windowPoints[i], pair, sizeof pair);
    }
    if (i == 0)
      HookMoveTo(p.h, p.v);
    else
      HookLineTo(p.h, p.v);
  }
  PenNormal();
  if (saved) SetPort(saved);
}

void DrawPointListPolyline(std::int16_t window, std::int16_t lastIndex, const ModelPoint* points,
                           double* windowPoints, std::int16_t closed, std::int16_t first, std::int16_t last) {
  if (!ValidSlot(window) || lastIndex < 0 || !points) return;
  // A negative first or last asks for the whole list. Otherwise the range is cut to the list: with
  // lastIndex 9, a request for 3 to 20 draws points 3 to 9.
  if (first < 0 || last < 0) first = 0, last = lastIndex;
  first = std::max<std::int16_t>(first, 0);
  last = std::min(last, lastIndex);
  if (first > last) return;
  GrafPtr saved = CurrentPort();
  const std::int16_t kind = gWindowRecords[window].kind;
  std::int16_t s = window;
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    WindowRecord& w = gWindowRecords[s];
    if (w.kind == kind && w.window) {
      SetPort(w.window);
      EraseSnapCross(&w);
      PenMode(2);
      PmForeColor(1);
      Point start{};
      for (std::int16_t i = first; i <= last; ++i) {
        Point p{};
        WorldToWindowPoint(s, &points[i], &p);
        // The ring's windows each project the points for themselves, but only the positions in the
        // window passed in are handed back. Each double serves as eight bytes of storage for the
        // integers h and v, and its value as a number means nothing.
        if (s == window && windowPoints) {
          std::int32_t pair[2] = {p.h, p.v};
          std::memcpy(&windowPoints[i], pair, sizeof pair);
        }
        if (i == first) {
          start = p;
          HookMoveTo(p.h, p.v);
        } else {
          HookLineTo(p.h, p.v);
        }
      }
      if (closed && first != last) {
        Point p0{};
        WorldToWindowPoint(s, &points[0], &p0);
        HookLineTo(p0.h, p0.v);
      }
      (void)start;
      PenNormal();
      DrawSnapCross(&w);
    }
    s = w.nextWindow;
    if (s == window || !ValidSlot(s)) break;
  }
  if (saved) SetPort(saved);
}
