// The scene entries of symbol instances: an instance's object owns a head entry
// (part 0, no polygons) and, along nextPart, one entry per plain object of its level
// (nested instances expanded), numbered in walk order from 1 and built from the
// definition objects placed by the instance transforms.
#pragma once

#include <cstdint>
#include <functional>

#include "model/points.h"

struct SceneObject;

// The instance object's parts built anew after its head entry: 0, 1 aborted, -1
// memory; an instance whose definition cannot be had contributes nothing.
std::int16_t BuildInstanceSceneObjects(std::int16_t window, std::int32_t head, std::int32_t object,
                                       const double sunDirection[3]);
// The parts placed again where the moved instance now puts them, each in its own entry
// (polygons, colours and shades made anew): 0, or the lookup's result when the parts
// cannot be followed and must be built anew.
std::int16_t RefreshInstanceSceneObjects(std::int16_t window, std::int32_t head, std::int32_t object,
                                         const double sunDirection[3]);
// The parts' colours and shades again (the instance's colours or the sun changed).
void ShadeInstanceSceneObjects(std::int16_t window, std::int32_t head, std::int32_t object,
                               const double sunDirection[3]);
// With "Definition Layers": parts on hidden layers release their polygons (bit 0 when
// some did), bit 1 when parts on shown layers have none yet.
std::int16_t UpdateInstanceSceneLayers(std::int16_t window, std::int32_t head, std::int32_t object);
// The faces of the instance's definition level that are shown, nested instances
// counted through their own levels; levels not in memory count nothing.
std::int32_t CountInstanceFaces(std::int16_t window, std::int32_t object);
// Clears the entries chained after the head and unlinks them.
void ClearScenePartChain(SceneObject* head);
// The segments of the open outlines inside the instance, world ends and colour: 0
// or the lookup's result (the instance is left out).
std::int16_t EmitInstanceSceneLines(
    std::int16_t window, std::int32_t object,
    const std::function<void(const ModelPoint& start, const ModelPoint& end, std::int16_t color)>& line);
