// Questions about pick lists and whole-model selections: Select All, the bounding
// box of the visible model, membership tests, the segment of a picked outline or face
// nearest its click, and the check that refuses plain text objects and symbol
// instances to tools that cannot take them.
#pragma once

#include <cstdint>

struct ObjectRecord;
struct PickList;
struct ReferencePlane;
struct WindowRecord;

// Every pickable object (kind 4, sub-entity 1) or, for kind 5, every child of the group
// tree's root as a group entry with its objects. 1, or 0 when the list could not hold
// them all (it is then cleared). Other windows than model windows: nothing, 1.
std::int16_t SelectAllObjects(std::int16_t window, std::int16_t highlight, std::int16_t ghostChoice,
                              std::int16_t kind);
// Minimum x, y, z then maximum x, y, z of the objects shown plainly (with a plane, in its
// coordinates): 1, or 0 with the box untouched when no point counted.
std::int16_t GetModelBoundingBox(std::int16_t window, std::int16_t skipGhosted, double box[6],
                                 const ReferencePlane* plane);
// An entry of the window's current list with exactly this kind, object and sub-entity.
std::int16_t IsEntityInPickList(std::int16_t window, std::int16_t kind, std::int32_t object, std::int32_t subEntity);
std::int16_t ObjectInPickList(const PickList* list, std::int32_t object);
// An entry of the kind whose object index is 0 or more.
std::int16_t PickListHasKind(const PickList* list, std::int16_t kind);
// The segment of the picked outline (or of the picked face holding it) nearest the
// entry's click, or -1.
std::int32_t FindPickedSegment(std::int16_t window, std::int32_t objectIndex, const ObjectRecord* object,
                               std::int32_t outline);
// 1 when the active tool may work on the window's pick list, else 0 after alert 167
// (plain text) or 171 (symbols).
std::int16_t PickListSuitsTool(WindowRecord* window);
