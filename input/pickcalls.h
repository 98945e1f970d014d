// Picking services the reference-plane tools call, in their least form until picking
// and point input land: the segment of a picked outline or face nearest its click,
// the bounding box of the visible objects (objects with faces; text frames and symbol
// boxes are not counted), moving a preview's marked points, drawing a window's drag
// preview in every window of its project (plainly, without interrupt checks), and the
// axis-line search behind PickAxisLine.
#pragma once

#include <cstdint>

struct ObjectRecord;
struct PreviewBuffer;
struct ReferencePlane;

// The segment of the outline nearest to the click point of the window's first pick
// entry naming that outline (or its face); -1 when none.
std::int32_t FindPickedSegment(std::int16_t window, std::int32_t objectIndex, const ObjectRecord* object,
                               std::int32_t outline);
// The box (minimum x, y, z, then maximum) of the window's visible objects' points, in
// the plane's coordinates when one is given; 0 (box untouched) when nothing counted.
std::int16_t GetModelBoundingBox(std::int16_t slot, std::int16_t skipGhosted, double box[6],
                                 const ReferencePlane* plane);
// The source's points whose move flag (point link) is 1, moved by (dx, dy, dz), into
// the destination's world points.
void TranslatePreviewPoints(double dx, double dy, double dz, const PreviewBuffer* source, PreviewBuffer* destination);
// Drag preview 0 (the window's own) or 1 (its shared view) of every window of the
// project that has the window's kind, projected again while the re-project cell is set.
void DrawDynamicPreview(std::int16_t slot, std::int16_t index, std::int16_t penMode);
// The first axis line within 3 pixels of the window point (local): kinds 1 the world
// axes, 2 the active plane's, anything else both (world first); plane gets -1 for a
// world axis, else the plane index.
std::int16_t FindAxisLineNear(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t* plane,
                              std::int16_t kinds);
