// Symbol instances in the views: the shared box object an instance is shown as when
// its definition cannot be (or the window asks for boxes), the projection of an
// instance's definition objects into the window's cache, their wire-frame drawing,
// and the layer and colour under which a definition object is shown.
#pragma once

#include <cstdint>
#include <functional>

#include "model/instancegeometry.h"
#include "model/matrix.h"

struct SymbolInstanceRecord;
struct SymbolLevel;
struct ProjectionRecord;
struct ModelPoint;
struct ObjectRecord;

// Instance flags.
constexpr std::int32_t kInstanceLevelMask = 0xFF;
constexpr std::int32_t kInstanceColorMask = 0x300;
constexpr std::int32_t kInstanceDefinitionLayers = 0x400;
constexpr std::int32_t kInstanceMarked = 0x10000;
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

// Projects an instance object into the record: its definition objects one after the
// other (nested instances inside), or its box. The lookup's result, -1 on memory
// failure, -3 without a symbol block.
std::int16_t ProjectInstance(std::int16_t window, std::int32_t object, ProjectionRecord* record,
                             const Matrix4* parent);
// Draws an instance whose projection is current: 0 or -1.
std::int16_t DrawInstanceWireframe(std::int16_t window, std::int32_t object, const SymbolInstanceRecord* instance,
                                   std::int16_t color, std::int16_t mode);

// Where each shown object of an instance lies in the instance's projection in one
// window (kept per window, so windows that project differently never mix), in walk
// order: its first point and face-bit byte and their counts.
struct InstanceObjectSpan {
  std::int32_t firstPoint;
  std::int32_t lastPoint;  // relative, -1 none
  std::int32_t firstFaceByte;
  std::int32_t lastFaceByte;  // relative, -1 none
};
// The spans of the instance object in the window, null when it was not projected;
// count receives their number.
const InstanceObjectSpan* InstanceProjectionSpans(std::int16_t window, std::int32_t object, std::int32_t* count);
struct InstanceWalkItem;
// Walks the shown objects of an instance whose definition is projected in the window,
// each with its own part of the instance's projection (points and face bits); with
// transform their points are in world coordinates meanwhile. visit answers 0 to go
// on. 0, the visitor's value, or -2 when the instance is not projected that way.
using InstancePartVisitor = std::function<std::int16_t(const InstanceWalkItem& item, const ProjectionRecord& part)>;
std::int16_t VisitInstanceProjection(std::int16_t window, std::int32_t object, bool transform,
                                     const InstancePartVisitor& visit);
// Forgets the spans of every object of the window (its cache is going).
void ForgetInstanceProjections(std::int16_t window);

#include "symbols/instancesettings.h"
#include "symbols/instancesnap.h"
