// The mesh terrain model: the block's site face covered by the Mesh tool's
// grid, the boundary points given the heights of the site boundary between
// contour crossings, and the inner mesh points interpolated along grid lines
// (x, y, both averaged) or fall lines between the contours they lie between.
#pragma once

#include <cstdint>

// 1 on success, 0 on failure.
std::int16_t BuildMeshTerrain(std::int16_t window, std::int32_t siteCopy, std::int32_t block, std::int32_t blockFace,
                              std::int16_t objectSite);
// Each working-site segment marked with the block wall face carrying it; 0 after L.12.
std::int16_t MatchSiteEdgesToBlockWalls(std::int16_t window, std::int32_t site, std::int32_t block);
// Every block point of the site level on the site boundary takes the boundary's height there.
std::int16_t SetMeshBoundaryHeights(std::int16_t window, std::int32_t site, std::int32_t block);
// The mesh points, site boundary points and contour crossings of grid line
// `line` of the axis (0 x = constant, 1 y = constant) into the grid-line list. 1.
std::int16_t CollectGridLineCrossings(std::int16_t window, std::int32_t site, std::int32_t block,
                                      const double origins[3], const double spacings[3], std::int32_t firstMesh,
                                      std::int16_t axis, std::int32_t line);
std::int16_t InterpolateMeshAlongLines(std::int16_t window, std::int32_t site, std::int32_t block,
                                       const std::int32_t counts[3], const double origins[3],
                                       const double spacings[3], std::int32_t firstMesh, std::int16_t axis);
std::int16_t InterpolateMeshByFallLines(std::int16_t window, std::int32_t site, std::int32_t block,
                                        const std::int32_t counts[3], const double origins[3],
                                        const double spacings[3], std::int32_t firstMesh);
