// Copying an object into a new slot of its project and appending one object's topology
// to another: plain work over the model, which the edit and generation tools both use.
#pragma once

#include <cstdint>

struct ObjectRecord;

// A copy in a new slot, named after the source ("Copy", "Copy 2", ...), under
// the current group: its index, or -1 with the project as it was.
std::int32_t DuplicateObject(std::int16_t window, std::int32_t object);
// Appends the source's faces, outlines, segments and points (with their part
// attributes) to the destination, renumbered: 0, -1 when the source has no
// faces or after a memory report, or the attribute copy's nonzero code.
std::int16_t AppendObjectTopology(std::int16_t window, ObjectRecord* destination, const ObjectRecord* source);
std::int16_t MergeObjectInto(std::int16_t window, std::int32_t destination, std::int32_t source);
