// Derivative 2D Surface (tool 218) from the whole pick list: surfaces from the
// free-edge boundary through a picked end segment, from a closed stitch, from
// chains of picked segments, or from copies of picked faces. The chains also
// serve the Separate tool, which cuts the mates along them instead.
#pragma once

#include <cstdint>

// The index of the last object made, or -1 after a failed check or generation.
std::int32_t DeriveSurfaceObjects(std::int16_t window);
// The object that received the boundary's face; -1 after O.45, -2 after a memory failure.
std::int32_t SurfaceFromBoundary(std::int16_t window, std::int32_t object, std::int32_t segment,
                                 std::int16_t pickIndex, std::int16_t newObject);
std::int32_t SurfaceFromStitch(std::int16_t window, std::int32_t object, std::int16_t newObject);
// -1 for every pick but the last processed one; then the newest object made
// (generation) or the object passed in (cutting); -1 or -2 on failure.
std::int32_t ChainSelectedSegments(std::int16_t window, std::int32_t object, std::int32_t segment,
                                   std::int16_t pickIndex, std::int16_t pickCount, std::int16_t cutting);
// -1 for every pick but the last processed one; then the new object; -2 after a memory failure.
std::int32_t CopySelectedFaces(std::int16_t window, std::int32_t object, std::int32_t face, std::int16_t pickIndex,
                               std::int16_t pickCount, std::int32_t* resultObject);
