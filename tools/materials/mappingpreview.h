// The tiled preview of the mapping and decal dialogs: where the tile boundaries of the
// working mapping fall on every face of the previewed object, carried onto each face
// as the mapping kind projects texture and clipped to the face's outline (by regions,
// or analytically as on Win32s); the click test that interrupts a long preview, and
// the two-sided flag of the rendered preview's primitives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolbox/types.h"

struct ObjectRecord;
struct WindowRecord;

// Clips with the analytic clipper even where the platform has regions (tests and the
// benchmark compare the two roads).
extern bool gPreviewAnalyticClip;
// Tile lines and arcs drawn since the count was last cleared (the tests and the benchmark read it).
extern std::int32_t gTileBoundaryLines;
// A face draws at most this many tile lines in each direction.
constexpr std::int32_t kTileLinesPerFaceLimit = 2000;

// Draws the tile boundaries on the object, walking into symbol instances; facePlane
// indexes gPreviewFacePlanes at the object's first face and is advanced past every
// object drawn. Planes missing from the table are taken from the faces' outlines.
void DrawObjectTileBoundaries(DialogPtr dialog, std::int16_t window, ObjectRecord* object, std::size_t* facePlane);
// The boundaries on every face of one plain object; facePlane indexes its first face's plane.
void DrawFaceTileBoundaries(DialogPtr dialog, std::int16_t window, ObjectRecord* object, std::size_t facePlane);
// 1 when a mouse-down waits in the queue (left there), else 0.
std::int16_t PreviewClickPending();
// The edge procedure that draws nothing: the preview then only projects the points.
std::int16_t SkipPreviewEdge(std::int32_t start, std::int32_t end);
// Sets every rendered-preview primitive two-sided when the object uses a see-through style.
void SetPreviewPrimitivesTwoSided(WindowRecord* window, const ObjectRecord* object);
