/*
 * Gives the tool dispatcher one entry point for each generation tool and forwards the click to the
 * function that does the work. The window and click pass through unchanged, and nothing is
 * returned, so a dispatcher cannot learn from here whether an object was made.
 */
#include "tools/generate/generationtools.h"

#include "tools/generate/meshmove.h"
#include "tools/generate/profiles.h"
#include "tools/generate/projection.h"
#include "tools/generate/sectiontool.h"
#include "tools/generate/spheres.h"
#include "tools/generate/sweep.h"
#include "tools/generate/terrain.h"
#include "tools/generate/triangulatetool.h"
#include "tools/generate/unfold.h"

void DoSweepTool(std::int16_t window, std::int32_t h, std::int32_t v) { SweepAlongPath(window, h, v); }
void DoSectionTool(std::int16_t window, std::int32_t h, std::int32_t v) { SectionTool(window, h, v); }
// The only wrapper with an extra argument: viewProjection goes on unaltered to ProjectObjectsFlat,
// which has to interpret it.
void DoProjectionTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t viewProjection) {
  ProjectObjectsFlat(window, h, v, viewProjection);
}
void DoUnfoldTool(std::int16_t window, std::int32_t h, std::int32_t v) { UnfoldObjects(window, h, v); }
void DoMoveMeshTool(std::int16_t window, std::int32_t h, std::int32_t v) { DoMeshMoveTool(window, h, v); }
void DoTerrainModelTool(std::int16_t window, std::int32_t h, std::int32_t v) { GenerateTerrainModel(window, h, v); }
void DoTriangulateTool(std::int16_t window, std::int32_t h, std::int32_t v) { TriangulateTool(window, h, v); }
void DoPrimitiveSolidTool(std::int16_t window, std::int32_t h, std::int32_t v) { SphericalSolidTool(window, h, v); }
