/*
 * Collects a tool's operands by clicks and finds the face edge nearest to a click. Both pick
 * functions end in one loop, which switches the tool input to the picking kind, tracks clicks and
 * hands single clicks to PickEntityAtPoint, so the operands gather in the window's pick list and
 * the functions return just success or failure. The loop sets the shared input flag, clears it on
 * leaving and puts the earlier input kind back. The edge search stands apart and reads a
 * projection without changing it.
 */
#include "input/operandpicks.h"

#include <algorithm>
#include <cmath>

#include "input/toolinput.h"
#include "model/lines2d.h"
#include "model/objects.h"
#include "model/projection.h"

#include "input/picking.h"
#include "model/picklist.h"
#include "model/toolinput.h"
#include "model/undo.h"
#include "model/windows.h"
#include "toolbox/sound.h"
#include "ui/dialogkit.h"
#include "ui/toolprompts.h"

namespace {

constexpr std::int16_t kPickingInput = 13;

enum class Mode { kFromClick, kMore };

// The loop of further picks; i counts them, and a miss restarts the set.
std::int16_t pickLoop(std::int16_t window, std::int16_t n, std::int16_t clickKind, std::int16_t kind, Mode mode) {
  gToolInputActive = 1;
  const std::int16_t savedKind = gToolInputKind;
  gToolInputKind = kPickingInput;
  std::int16_t i = 0;
  std::int16_t result = 1;
  // Click kind 1 ignores double and triple clicks; with other kinds they end the loop with the
  // operands gathered so far and result 1.
  do {
    Point where{};
    ModelPoint view{}, world{};
    const std::int16_t input = TrackToolInput(window, clickKind, 1, 0, &where, &view, &world);
    // Set again after the call, so the picks below run with the flag at 1 whatever the tracking
    // left in it.
    gToolInputActive = 1;
    if (input == kInputPoint && gClickCount == 1) {
      // Must come before the pick, which changes the list.
      RememberSelection(window);
      const bool picked = PickEntityAtPoint(window, kind, &where, 0) != 0;
      const WindowRecord& w = gWindowRecords[window];
      // A click on nothing empties the list (and still answers 1 when there was one).
      const bool emptied = w.kind == kModelWindowKind && w.pickList->last < 0;
      if (picked && mode == Mode::kMore && emptied) {
        result = 0;
        break;
      }
      if (picked && !emptied) {
        ++i;
        if (mode == Mode::kMore && i < n) ShowToolPrompt(-1, -2);
      } else {
        // A miss counts the starting operand as lost too: for PickEntitiesFromClick with n = 1, i
        // goes -1, 0, 1 and the loop ends after two new picks.
        i = -1;
      }
    } else if (input == kInputCancelled || input == kInputOtherShape) {
      SysBeep(2);
      result = 0;
      break;
    }
  } while (i < n && (clickKind == 1 || (gClickCount != 2 && gClickCount != 3)));
  gToolInputActive = 0;
  gToolInputKind = savedKind;
  return result;
}

}  // namespace

std::int16_t PickEntitiesFromClick(std::int16_t window, std::int32_t clickH, std::int32_t clickV, std::int16_t n,
                                   std::int16_t clickKind, std::int16_t pickKind) {
  Point where{};
  ModelPoint view{}, world{};
  TrackCursorPoint(window, clickH, clickV, 1, &where, &view, &world);
  RememberSelection(window);
  const std::int16_t kind = pickKind < 0 ? gCurrentPickLevel : pickKind;
  // The click is global, while hit testing works in the window's own coordinates.
  Point local = WindowLocalPoint(window, clickH, clickV);
  if (!PickEntityAtPoint(window, kind, &local, 0)) return 0;
  if (n == 0) return 1;
  return pickLoop(window, n, clickKind, kind, Mode::kFromClick);
}

std::int16_t PickMoreEntities(std::int16_t window, std::int16_t n, std::int16_t clickKind, std::int16_t pickKind) {
  return pickLoop(window, n, clickKind, pickKind < 0 ? gCurrentPickLevel : pickKind, Mode::kMore);
}

std::int32_t NearestFaceSegmentToClick(const ObjectRecord* object, const ProjectionRecord* projection,
                                       std::int32_t face, std::int32_t h, std::int32_t v) {
  if (!projection || !projection->points || projection->lastPoint < object->lastPoint || face < 0 ||
      face > object->lastFace)
    return -1;
  const std::int32_t outline = object->faces[face].firstOutline;
  if (outline < 0) return -1;
  const std::int32_t first = object->outlines[outline].firstSegment;
  std::int32_t best = -1;
  double bestDistance = 0;
  std::int32_t s = first;
  // The step count bounds the walk at lastSegment + 1 edges, so a ring that does not return to its
  // first segment still ends.
  for (std::int32_t steps = 0; s >= 0 && steps <= object->lastSegment; ++steps) {
    const std::int32_t next = object->segments[s].next;
    if (next < 0) break;
    const std::int32_t a = object->segments[s].startPoint, b = object->segments[next].startPoint;
    double fx, fy, d;
    // The answer is ignored because the foot itself is judged below: for an edge from (10, 0) to
    // (20, 0) and a click at (5, 0) the foot on the line is the click, yet the edge counts as 5
    // away.
    ProjectPointOnSegment2D(h, v, projection->points[2 * a], projection->points[2 * a + 1], projection->points[2 * b],
                            projection->points[2 * b + 1], 0, &fx, &fy, &d);
    // A foot beyond the edge counts by the distance to the nearer end.
    const double ax = projection->points[2 * a] - h, ay = projection->points[2 * a + 1] - v;
    const double bx = projection->points[2 * b] - h, by = projection->points[2 * b + 1] - v;
    const double ends = std::min(std::hypot(ax, ay), std::hypot(bx, by));
    const double dx = fx - h, dy = fy - v;
    const double foot = std::hypot(dx, dy);
    // The slack of 1e-9 keeps rounding from putting a foot outside the flat box of a horizontal or
    // vertical edge.
    const bool within = std::min(projection->points[2 * a], projection->points[2 * b]) - 1e-9 <= fx &&
                        fx <= std::max(projection->points[2 * a], projection->points[2 * b]) + 1e-9 &&
                        std::min(projection->points[2 * a + 1], projection->points[2 * b + 1]) - 1e-9 <= fy &&
                        fy <= std::max(projection->points[2 * a + 1], projection->points[2 * b + 1]) + 1e-9;
    const double distance = within ? foot : ends;
    if (best < 0 || distance < bestDistance) best = s, bestDistance = distance;
    s = next;
    if (s == first) break;
  }
  return best;
}
