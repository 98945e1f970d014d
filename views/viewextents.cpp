/*
 * Builds one bounding rectangle in view coordinates by projecting the points of each object that
 * counts and widening the rectangle with them. It starts inverted, so the first projected point
 * sets all four sides without a separate flag. Framed text gives its frame's corners, a symbol
 * instance its box corners, anything else its own points. Perspective windows leave before that
 * loop.
 */
#include "views/viewextents.h"

#include <algorithm>
#include <limits>

#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "symbols/instancedisplay.h"
#include "text/plaintext.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

namespace {

// Text kinds below this are laid out in a frame.
constexpr std::uint8_t kViewExtentFramedText = 2;

// The point comes by value, so projecting it leaves the model's own coordinates untouched.
void ExtendShownExtent(std::int16_t window, double extent[4], ModelPoint p) {
  ProjectToView(window, &p);
  extent[0] = std::min(extent[0], p.x);
  extent[1] = std::min(extent[1], p.y);
  extent[2] = std::max(extent[2], p.x);
  extent[3] = std::max(extent[3], p.y);
}

}  // namespace

void ShownObjectsViewExtents(std::int16_t window, double extent[4], std::int16_t perspective) {
  const double big = std::numeric_limits<double>::max();
  extent[0] = extent[1] = big;
  extent[2] = extent[3] = -big;
  // A bad slot leaves the rectangle inverted, just as an empty model does, so a caller must
  // compare minimum with maximum before using it.
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  if (perspective) {
    PerspectiveModelExtents(window, extent);
    return;
  }
  const WindowRecord& w = gWindowRecords[window];
  const std::int32_t last = w.project.lastObject ? *w.project.lastObject : -1;
  const LayerList* layers = w.layers;
  for (std::int32_t i = 0; i <= last; ++i) {
    const ObjectRecord& o = w.project.objects[i];
    if (o.lastFace < 0 && !o.text && !o.symbol) continue;
    // A layer number outside the list counts as unghosted; the range test has to come before the
    // indexing.
    if (layers && o.layer != layers->activeLayer && o.layer >= 0 && o.layer <= layers->lastLayer &&
        layers->layers[o.layer].flags != kLayerDeleted && (layers->layers[o.layer].flags & kLayerGhosted))
      continue;
    if (GetObjectAttributeShort(&o, kTagObjectFlags) & 1) continue;
    if (o.text && (o.text->kind & 63) < kViewExtentFramedText) {
      ModelPoint corners[4];
      if (TextFrameCorners(&o, corners, 1))
        for (const ModelPoint& c : corners) ExtendShownExtent(window, extent, c);
      continue;
    }
    if (o.symbol) {
      ModelPoint corners[8];
      InstanceBoxCorners(window, o.symbol, corners);
      for (const ModelPoint& c : corners) ExtendShownExtent(window, extent, c);
      continue;
    }
    for (std::int32_t p = 0; p <= o.lastPoint && o.points; ++p) ExtendShownExtent(window, extent, o.points[p]);
  }
}
