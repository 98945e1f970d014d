// The Separate tool: splits the picked objects into objects along edges. The mode
// says which edges are cut first (none, a stitch, picked segments, the boundary of
// picked faces); cutting clears the mate links of an edge's two segments, and the
// object then becomes one object per edge-connected set of faces (solids/separate.h).
#pragma once

#include <cstdint>

// The tool's click (global). 1 when the mode ran, 0 when it stopped on an error.
std::int16_t SeparateTool(std::int16_t window, std::int32_t h, std::int32_t v);

// The four modes; each adds the number of operands split to count.
void SeparateVolumes(std::int16_t window, std::int32_t* count);
void SeparateAlongStitch(std::int16_t window, std::int32_t* count);
void SeparateAlongSelectedSegments(std::int16_t window, std::int32_t* count);
void SeparateAtFaceBoundary(std::int16_t window, std::int32_t* count);
