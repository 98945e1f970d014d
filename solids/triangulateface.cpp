/*
 * Cuts one face of an object into triangles by running the whole object through the scratch object
 * and swapping the result's topology back in.
 */
#include "solids/triangulateface.h"

#include <vector>

#include "model/copyname.h"
#include "model/objects.h"
#include "model/toolsettings.h"
#include "solids/triangulate.h"
#include "solids/triangulatecore.h"

std::int16_t TriangulateFace(std::int16_t window, ObjectRecord* object, std::int32_t face, std::int32_t segmentCount) {
  if (!object || face < 0 || face > object->lastFace || segmentCount <= 3) return 0;
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(object->lastFace) + 1, 0);
  // Face is passed as -1 below, so this single nonzero byte is what limits the work to one face.
  mask[static_cast<std::size_t>(face)] = 1;
  ObjectRecord* result = nullptr;
  std::int16_t done = 0;
  if (TriangulateFaces(window, object, 0, &result, -1, 0, gTriangulationMethod, 1, 0x67, nullptr, mask.data()) == 0 &&
      FinishTriangulatedObject(object, result, 1) == 0) {
    ObjectRecord copy;
    InitObjectRecord(&copy);
    if (CopyObject(result, &copy)) {
      SwapObjectTopology(object, &copy);
      done = 1;
    }
    // After the swap this holds the object's former topology.
    FreeObjectData(&copy);
  }
  // Must follow the copy, because result points at the scratch object.
  FreeScratchObject();
  return done;
}
