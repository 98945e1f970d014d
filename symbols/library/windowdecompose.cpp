#include "symbols/library/windowdecompose.h"

#include "model/attributes.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/windows.h"
#include "solids/triangulate.h"

std::int32_t gDecomposedFaceCount = 0;

std::int16_t DecomposeWindowObjects(std::int16_t window) {
  gDecomposedFaceCount = 0;
  const ProjectModel& project = gWindowRecords[window].project;
  if (!project.lastObject || !project.objects) return 0;
  for (std::int32_t i = 0; i <= *project.lastObject; ++i) {
    // Re-read the array each time: triangulating may grow the project.
    const ObjectRecord* o = &gWindowRecords[window].project.objects[i];
    if (!ObjectSlotInUse(o) || o->symbol || o->lastFace < 0) continue;
    // The decomposed form is only stored: the change word stays as the window left it,
    // so that a level writes the same bytes whatever was drawn before.
    const std::int16_t changeWord = o->changeWord;
    const std::int32_t faces = o->lastFace + 1;
    if (!TriangulateObject(window, i, 1, 0, nullptr)) return -1;
    gWindowRecords[window].project.objects[i].changeWord = changeWord;
    gDecomposedFaceCount += faces;
  }
  return 0;
}
