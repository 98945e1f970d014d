// Symbol instances in the views: the shared box object an instance is shown as when
// its definition cannot be (or the window asks for boxes), the projection of an
// instance's definition objects into the window's cache, their wire-frame drawing,
// and the layer and colour under which a definition object is shown.
#pragma once

#include <cstdint>
#include <functional>

#include "model/instancegeometry.h"
#include "model/matrix.h"
#include "model/symboltables.h"

struct SymbolInstanceRecord;
struct SymbolLevel;
struct ProjectionRecord;
struct ModelPoint;
struct ObjectRecord;

// The wire-frame option byte's "Show As Bounding Volume".
constexpr std::uint8_t kShowInstancesAsBoxes = 0x40;

// The shared box tables (6 faces, 6 outlines, 24 segments, 8 points), made once.
extern struct FaceRecord* gInstanceBoxFaces;
extern struct OutlineRecord* gInstanceBoxOutlines;
extern struct SegmentRecord* gInstanceBoxSegments;
extern ModelPoint* gInstanceBoxPoints;

// Builds the shared tables at start-up (mates by LinkMateSegments): 0.
std::int16_t InitInstanceBoxTables();
// Points the object at the shared box tables; with an instance its world corners are
// written into the shared points first. Other fields stay: 0.
std::int16_t MakeInstanceBoxObject(std::int16_t window, const SymbolInstanceRecord* instance, ObjectRecord* object);
// An odd number of negative scale factors.
bool InstanceIsMirrored(const SymbolInstanceRecord* instance);
bool InstanceShowsDefinitionLayers(const SymbolInstanceRecord* instance);
// Whether the window shows instances as boxes.
bool WindowShowsInstanceBoxes(std::int16_t window);

// The layer a definition object is shown on, and the palette slot it is drawn with.
std::int16_t MapDefinitionLayer(std::int16_t window, std::int16_t objectLayer, std::int16_t layerDisplay,
                                const SymbolLevel* level, std::int16_t definitionLayer);
std::int16_t MapDefinitionColor(std::int16_t window, std::int16_t color, std::int16_t colorDisplay,
                                const SymbolLevel* level, std::int16_t colorIndex);

// What Query Object counts of an object: faces, smooth faces (their FSMT byte set),
// edges (a segment with a next one whose mate is below it, or with no mate: a shared
// edge once) and points; well formed unless some segment has no mate.
struct ObjectCounts {
  std::int32_t faces = 0;
  std::int32_t smoothFaces = 0;
  std::int32_t edges = 0;
  std::int32_t points = 0;
  bool wellFormed = true;
};
void AddObjectCounts(const ObjectRecord* object, ObjectCounts* counts);
// The counts of the instance object's definition at its current level, its nested
// instances' objects included; all 0 and well formed when the definition cannot be had.
void SymbolInstanceCounts(std::int16_t window, std::int32_t object, ObjectCounts* counts);

#include "symbols/instancesettings.h"
#include "symbols/instancesnap.h"

// Set once a walk has told the user that it met the nesting limit; opening a library
// clears it.
inline bool gInstanceNestingReported = false;
