/*
 * Turns picked open lines into records of gProfileTable and draws that table as a grid of
 * thumbnails. DoDefineProfileTool flattens an object's first outline into the window's active
 * plane, fills the slot after the table's last record and passes it to BuildProfileFromPoints. For
 * display, ProfileGridOf fits rows and columns to a rectangle, DrawProfileGrid walks the table
 * from the first row shown, and DrawProfileInRect scales the points into a cell.
 * SelectProfileAtPoint runs the same cell arithmetic backwards to turn a click into a table index,
 * so the offsets and pitch must agree in both.
 */
#include "tools/generate/profiles.h"

#include <algorithm>

#include "model/arrays.h"
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/listpalettes.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/objects.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/palettewindows.h"
#include "views/drawhelpers.h"
#include "views/planes.h"

void RedrawProfilesPalette() {
  WindowPtr palette = ListPaletteWindow(kProfilesPalette);
  if (!palette) return;
  Rect body{};
  GetPortRect(&body, palette);
  // The scroll range is refitted before the invalidation, so the coming update draws from a row
  // that still exists.
  if (const FloatingPalette* f = FloatingPaletteAt(kProfilesPalette)) SetProfileGridScroll(body, f->scrollBar);
  body.top += 12;
  // InvalRect works on the current port, so the palette is made current for the call and the
  // caller's port is put back.
  GrafPtr saved = CurrentPort();
  SetPort(palette);
  InvalRect(&body);
  SetPort(saved);
}

namespace {

constexpr std::int16_t kProfileMessages = 141;
constexpr std::int16_t kProfileCell = 36;

}  // namespace

void DoDefineProfileTool(std::int16_t window, std::int32_t h, std::int32_t v) {
  WindowRecord& w = gWindowRecords[window];
  // With nothing picked beforehand, the click itself picks, and the loop below handles both cases
  // alike.
  if (w.pickList->last < 0) {
    Point local = WindowLocalPoint(window, h, v);
    PickEntityAtPoint(window, 4, &local, 0);
  }
  const ReferencePlane* plane = WindowReferencePlane(window, static_cast<std::int16_t>(w.activePlane & 3));
  for (std::int16_t i = 0; i <= w.pickList->last; ++i) {
    const PickEntry e = w.pickList->entries[i];
    if (e.object < 0 || e.object > *w.project.lastObject) continue;
    const ObjectRecord& o = w.project.objects[e.object];
    if (o.lastFace < 0) continue;
    // A non-zero result means the growth failed. The slot at last + 1 may be touched only after it
    // succeeds.
    if (GrowProfileTable(&gProfileTable, 1)) {
      ReportMemoryError(130, gProfileTable.capacity);
      break;
    }
    // The slot lies one past the last record. It joins the table when last is raised further down,
    // so a rejected pick leaves it free for the next one.
    ProfileRecord& candidate = gProfileTable.profiles[gProfileTable.last + 1];
    candidate.lastPoint = -1;
    const std::int32_t outline = o.faces[0].firstOutline;
    const std::int32_t first = outline >= 0 ? o.outlines[outline].firstSegment : -1;
    // A first segment with no predecessor marks an open outline, and the walk below starts at that
    // loose end.
    const bool open = first >= 0 && o.segments[first].previous < 0;
    if (e.kind != kPickObject && e.kind != kPickAreaObject) {
      ShowError(kProfileMessages, 1);
    } else if (o.lastFace > 1 || !open) {
      ShowError(kProfileMessages, 1);
    } else {
      std::vector<ProfilePoint> raw;
      // The size bound ends the walk even if damaged next links never reach -1 or the first
      // segment.
      for (std::int32_t s = first; s >= 0 && raw.size() <= static_cast<std::size_t>(o.lastSegment) + 1;) {
        ModelPoint p = o.points[o.segments[s].startPoint];
        // Only x and y are kept after the change to plane coordinates, so depth across the plane
        // is dropped.
        WorldToPlane(plane, &p, false);
        raw.push_back({p.x, p.y});
        s = o.segments[s].next;
        if (s == first) break;
      }
      auto* points = raw.size() < static_cast<std::size_t>(kSixteenBitLimit)
                         ? reinterpret_cast<ProfilePoint*>(NewPtr(static_cast<std::int32_t>(raw.size() * sizeof(ProfilePoint))))
                         : nullptr;
      if (!points) {
        ReportMemoryError(130, gProfileTable.last);
      } else {
        // A line with no width or no height is no profile.
        double minX = raw[0].x, maxX = raw[0].x, minY = raw[0].y, maxY = raw[0].y;
        for (const ProfilePoint& q : raw)
          minX = std::min(minX, q.x), maxX = std::max(maxX, q.x), minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
        if (maxX - minX <= 1e-10 || maxY - minY <= 1e-10) {
          // The record does not own the block yet, so it has to be freed here or it would leak.
          DisposePtr(reinterpret_cast<Ptr>(points));
          ShowError(kProfileMessages, 1);
        } else {
          std::copy(raw.begin(), raw.end(), points);
          // A slot past the end can still hold a points block from earlier use. It is freed before
          // the pointer is replaced.
          if (candidate.points) DisposePtr(reinterpret_cast<Ptr>(candidate.points));
          candidate.points = points;
          candidate.lastPoint = static_cast<std::int16_t>(raw.size() - 1);
          candidate.kind = 0;
          ++gProfileTable.last;
          gProfileTable.current = gProfileTable.last;
          BuildProfileFromPoints(&candidate);
        }
      }
    }
    unsigned char format[256];
    GetIndString(format, 2048, 53);
    // GetIndString gives a Pascal string: byte 0 is the length and the text starts at byte 1.
    std::string text(reinterpret_cast<const char*>(format + 1), format[0]);
    if (text.empty()) text = "profile %d";
    char name[64];
    std::snprintf(name, sizeof name, text.c_str(), static_cast<int>(gProfileTable.nameCounter));
    std::snprintf(candidate.name, sizeof candidate.name, "%.47s", name);
    ++gProfileTable.nameCounter;
  }
  // The new profiles are at the grid's end.
  if (const FloatingPalette* f = FloatingPaletteAt(kProfilesPalette); f && f->window && f->scrollBar) {
    Rect port{};
    GetPortRect(&port, f->window);
    // The range must be refitted first, or the next line would scroll to the maximum of the
    // shorter table.
    SetProfileGridScroll(port, f->scrollBar);
    SetControlValue(f->scrollBar, GetControlMaximum(f->scrollBar));
  }
  RedrawProfilesPalette();
  ClearPickList(window, w.pickList, 1);
}

// Profile y grows upwards and pixel v downwards, so the scaled y is taken from the height. In
// bounds 32 pixels high, y = 0.25 gives 8 and lands 32 - 8 = 24 pixels below the top.
void ProfilePointToRect(const Rect& bounds, const ProfilePoint& point, Point* pixel) {
  const double width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  pixel->h = bounds.left + ClampToInteger<std::int32_t>(point.x * width + 0.5);
  pixel->v = bounds.top + ClampToInteger<std::int32_t>(height - ClampToInteger<std::int32_t>(point.y * height + 0.5));
}

void DrawProfileInRect(const ProfileRecord* profile, const Rect& rect) {
  if (!profile || !profile->points || profile->lastPoint < 0) return;
  // An eighth of the height is left free on all four sides: a 32-pixel cell has an inset of 4 and
  // draws in 24 pixels.
  const std::int32_t inset = (rect.bottom - rect.top) / 8;
  Rect r{rect.left + inset, rect.top + inset, rect.right - inset, rect.bottom - inset};
  PenNormal();
  ForeColor(blackColor);
  for (std::int32_t i = 0; i <= profile->lastPoint; ++i) {
    Point p{};
    ProfilePointToRect(r, profile->points[i], &p);
    if (i == 0)
      HookMoveTo(p.h, p.v);
    else
      HookLineTo(p.h, p.v);
  }
  // The left edge dashed: a white start of half the inset, then red dashes and white gaps.
  const std::int32_t dash = std::max<std::int32_t>(1, inset);
  // In a 32-pixel cell starting at 0, r.top and dash are both 4, so red runs from 6 to 10, white
  // from 10 to 14, and so on to 28.
  std::int32_t y = r.top + dash / 2;
  bool red = true;
  // dash is at least 1, so y moves on even when the rectangle is under 8 pixels high and the inset
  // is 0.
  while (y < r.bottom) {
    const std::int32_t end = std::min(r.bottom, y + dash);
    ForeColor(red ? redColor : whiteColor);
    HookMoveTo(r.left, y);
    HookLineTo(r.left, end);
    y = end;
    red = !red;
  }
  ForeColor(blackColor);
  PenNormal();
}

// The width loses 16 pixels to the scroll bar and the height 14 to the strip above the cells. A
// 128 by 148 rectangle gives 112 / 36 = 3 columns and 134 / 36 = 3 rows. Both are at least 1, so
// later divisions by columns cannot fail.
ProfileGrid ProfileGridOf(const Rect& rect, std::int16_t scroll) {
  ProfileGrid g{};
  g.columns = static_cast<std::int16_t>(std::max<std::int32_t>(1, (rect.right - rect.left - 16) / kProfileCell));
  g.rows = static_cast<std::int16_t>(std::max<std::int32_t>(1, (rect.bottom - rect.top - 14) / kProfileCell));
  g.scroll = scroll;
  return g;
}

std::int16_t ProfileGridScrollMaximum(const ProfileTable* table, const ProfileGrid& grid) {
  // last is an index, not a count. In a 3 by 3 grid, 9 profiles give 8 - 9 = -1 and no scrolling,
  // 10 give 0 and a maximum of 1, and 13 give 3 and a maximum of 2.
  const std::int32_t over = table->last - grid.columns * grid.rows;
  if (over < 0) return 0;
  return static_cast<std::int16_t>(over / grid.columns + 1);
}

// row counts from the first row shown, not from the table's start. The 32-pixel cell in a 36-pixel
// pitch leaves a gap of 4 for the selection frame.
Rect ProfileGridCell(const Rect& rect, std::int16_t row, std::int16_t column) {
  const std::int32_t left = rect.left + 3 + kProfileCell * column, top = rect.top + 15 + kProfileCell * row;
  return Rect{left, top, left + 32, top + 32};
}

std::int16_t SelectProfileAtPoint(ProfileTable* table, const Rect& rect, const ProfileGrid& grid, Point point) {
  // Clamping sends clicks in the margins to the nearest column or row, and a click in a gap counts
  // for the cell before it.
  const std::int32_t column = std::clamp<std::int32_t>((point.h - rect.left - 3) / kProfileCell, 0, grid.columns - 1);
  const std::int32_t row = std::clamp<std::int32_t>((point.v - rect.top - 15) / kProfileCell, 0, grid.rows - 1);
  // With 3 columns, scroll 2 and a click in row 1, column 0, the index is 0 + 3 * (2 + 1) = 9.
  const std::int32_t index = column + grid.columns * (grid.scroll + row);
  if (index > table->last || index == table->current) return 0;
  table->current = static_cast<std::int16_t>(index);
  return 1;
}

void DrawProfileGrid(const ProfileTable* table, const Rect& rect, const ProfileGrid& grid) {
  // Skips the rows scrolled off above. The index then runs on in row order, and the test against
  // last leaves a final row partly empty.
  std::int32_t index = grid.columns * grid.scroll;
  for (std::int16_t row = 0; row < grid.rows; ++row)
    for (std::int16_t column = 0; column < grid.columns && index <= table->last; ++column, ++index) {
      const Rect cell = ProfileGridCell(rect, row, column);
      DrawProfileInRect(&table->profiles[index], cell);
      if (index == table->current) {
        // The selected cell gets a 2-pixel frame outside its bounds. The pen is reset so that the
        // next cell's frame is thin again.
        PenSize(2, 2);
        Rect frame{cell.left - 2, cell.top - 2, cell.right + 2, cell.bottom + 2};
        FrameRect(&frame);
        PenNormal();
      } else {
        FrameRect(&cell);
      }
    }
}
