// The settings the symbol tools keep and how an instance follows a transformation:
// plain functions over the model, kept below the tools for the transformation tools and the library writer.
#pragma once

#include <cstdint>
#include <vector>

#include "model/planes.h"
#include "model/points.h"

struct SymbolInstanceRecord;
struct Matrix4;
struct ObjectRecord;
struct ReferencePlane;

// The detail level placed and written (0-2), chosen in the symbols palette.
extern std::int16_t gSymbolsDetailLevel;
// 0 Reference Plane Origin, 1 Centroid Of All Picked Objects, 2 Pick Origin, 3 Pick Origin and Handle.
extern std::uint8_t gDefinitionOriginMode;

// The instance the instance parameters dialog edits, whether several are edited at
// once, and the fields on which they disagree.
extern std::int32_t gEditObject;
extern std::uint8_t gEditSimultaneously;
extern std::int32_t gEditMixedMask;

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

// Shared with the tools: a model window with a library table; the rotation matrix of
// the angles as the instance matrix builds it; the window's active reference plane.
bool SymbolToolIsModel(std::int16_t window);
void SymbolToolRotation(const ModelPoint& angles, Matrix4* m);
const ReferencePlane* SymbolToolPlane(std::int16_t window);
