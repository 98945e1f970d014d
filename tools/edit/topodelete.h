// The Delete tool (330) and the Delete key: points, segments, outlines, faces, holes,
// whole objects and selected lights removed from a model window, keeping objects
// well formed where they can: a deleted point is bridged, a deleted segment merges
// the faces on its two sides or takes its end points away, a deleted face or hole is
// cut out and, on a closed object, the opening is closed again.
#pragma once

#include <cstdint>

#include "toolbox/types.h"
#include "tools/options/snappickdialogs.h"

struct ObjectRecord;

// h, v: the click (global).
void TopologicalDeleteTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DeleteKeyCommand(std::int16_t window, Point where);
void DeletePickedEntities(std::int16_t window, std::int16_t journal);
// 1 acceptable, 0 after E.37.
std::int16_t CheckPrepickedDeletions(std::int16_t window);

// Each: 1 done (also after a logged warning), 0 refused or failed with the object as
// it was (or restored), -1 when nothing of the object is left.
std::int16_t DeletePointFromObject(std::int16_t window, std::int32_t object, std::int32_t point, std::int16_t compact);
std::int16_t DeleteSegmentFromObject(std::int16_t window, std::int32_t object, std::int32_t segment);
std::int16_t DeleteOutlineOrFace(std::int16_t window, std::int32_t object, std::int32_t index, std::int16_t isFace);
std::int16_t DeleteFaceOutlines(std::int16_t window, std::int32_t object, std::int32_t key);
std::int16_t CutOpenOutlineAtSegment(std::int16_t window, std::int32_t object, std::int32_t segment);

// 0 when removing the segment's start point is valid, else the message number (13, 27, 28, 29).
std::int16_t CheckPointDeletion(const ObjectRecord* object, std::int32_t segment);
std::int16_t RegroupMergedOutlines(std::int16_t window, std::int32_t object, std::int32_t outline1,
                                   std::int32_t outline2, std::int16_t axis);
double OutlineProjectedArea(std::int16_t axis, const ObjectRecord* object, std::int32_t outline);
