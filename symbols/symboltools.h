// The symbol instance tools: placing (366), editing (372) and exploding (373)
// instances, the routine that makes an instance object, and how an instance follows
// the transformation tools.
#pragma once

#include <cstdint>
#include <vector>

#include "model/planes.h"
#include "model/points.h"

struct SymbolInstanceRecord;
struct Matrix4;
struct ObjectRecord;

// The detail level placed and written (0-2), chosen in the symbols palette.
extern std::int16_t gSymbolsDetailLevel;
// 0 Reference Plane Origin, 1 Centroid Of All Picked Objects, 2 Pick Origin, 3 Pick Origin and Handle.
extern std::uint8_t gDefinitionOriginMode;

// The instance the instance parameters dialog edits, whether several are edited at
// once, and the fields on which they disagree.
extern std::int32_t gEditObject;
extern std::uint8_t gEditSimultaneously;
extern std::int32_t gEditMixedMask;

// Tool dispatch entries; each takes the window and the click (global).
void DoCreateSymbolDefinitionTool(std::int16_t window, std::int32_t h, std::int32_t v, std::int16_t a,
                                  std::int16_t b, std::int16_t c, std::int16_t d);
void DoPlaceSymbolInstanceTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoEditSymbolInstanceTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoEditSymbolInstancesTogetherTool(std::int16_t window, std::int32_t h, std::int32_t v);
void DoExplodeSymbolInstanceTool(std::int16_t window, std::int32_t h, std::int32_t v);

// Makes an instance of the definition as the project's newest object: 0 (also when the
// level holds no objects, nothing being placed), or an error code.
std::int16_t CreateInstanceObject(std::int16_t window, std::int16_t library, std::int16_t definition,
                                  const ModelPoint* offset, const ModelPoint* scale, const ModelPoint* rotation,
                                  std::int16_t level, std::int16_t colorDisplay, std::int16_t layerDisplay,
                                  std::int16_t progress, bool draw, bool recordUndo);

// Placement by points: the method's points in world coordinates (one, two or four),
// checked and turned into an instance of the current definition. 0 placed or
// silently nothing, 6 refused (message shown).
std::int16_t PlaceInstanceAtPoints(std::int16_t window, std::int16_t method, const ModelPoint* points,
                                   std::int16_t count);

// mode 1 starts a group of explosions, 0 goes on with it, 2 ends it; the level is read
// only when it is not in memory.
// The new objects are first..last; roundingDropped is set when a non-uniform scale
// dropped an object's rounding. 0 or an error code.
std::int16_t ExplodeInstanceObject(std::int16_t window, std::int32_t object, std::int16_t mode,
                                   std::int32_t* first, std::int32_t* last, bool* roundingDropped);
// Counts the level reads explosions made, for the tests.
extern std::int32_t gExplosionLevelReads;

std::int16_t EditInstanceIndividually(std::int16_t window, std::int32_t h, std::int32_t v);
std::int16_t ExplodeInstanceTool(std::int16_t window, std::int32_t h, std::int32_t v);

// The instance follows a transformation; mode 4 composes exactly (mirroring).
void TransformInstance(std::int16_t window, SymbolInstanceRecord* record, std::int16_t mode, const Matrix4* matrix);

// Converts an instance's offset (angles false) or rotation angles (true) between world
// coordinates and the window's active reference plane, in place; nothing without a plane.
void PlaneRelativeInstanceVector(std::int16_t window, bool angles, bool toPlane, ModelPoint* vector);

// The plane of every face of the object in face order, from each face's first outline
// (a face without one gives a zero plane); an instance gives the faces of its level's
// objects where it places them, nested instances included, loading levels as needed.
// 0, or the level lookup's result.
std::int16_t GatherFacePlanes(std::int16_t window, ObjectRecord* object, std::vector<Plane>* planes);
