// Texture mappings: the record the TXMP attribute unpacks into (doubles in memory),
// its defaults and check, and the frame its origin and rotations describe. The
// kernel texture space a mapping becomes, and the window's table of them, are in
// render/texturespaces.h.
// The Texture Map Controls dialog, its parametric grid and the pane's cursor feedback
// are the material tools' (tools/materials/).
#pragma once

#include <cstdint>

#include "kernel/kernel.h"
#include "model/attributerecords.h"
#include "model/mappingvalidity.h"
#include "toolbox/quickdraw.h"

struct ObjectRecord;
struct Matrix4;
struct TextureSpaceEntry;

// The Texture Map tool's option mapping (edited by the Texture Map Options dialog).
extern TextureMapping gTextureMapOptions;
// The working mapping the fitting routines, the Texture Map tool and the dialog use.
extern TextureMapping* gCurrentMapping;

// Defaults: cubic, flags 0xFC0, named "Object", sizes 25 (metric window) or 12.
void InitTextureMapping(TextureMapping* mapping);
// The tile size a new mapping or decal takes in the current window's units.
double DefaultMappingSize();
// 1/x, or 1 when x is too small to divide by (parametric sizes are kept as reciprocals).
double MappingReciprocal(double x);
// Parametric: origin (0.5, 0.5); else the centre of the object's bounding box.
void CentreTextureMapping(std::int16_t window, const ObjectRecord* object, TextureMapping* mapping);
void ResetGroupMapping(std::int16_t window, const ObjectRecord* object, TextureMapping* mapping);

// The mapping's frame (rotations about z, y, x, then the origin), each written when given.
void BuildMappingFrame(const TextureMapping* mapping, Matrix4* full, Matrix4* rotationOnly, bool invert);
// frame := frame x matrix; origin and rotations taken back, scale dropped. Parametric: unchanged.
void TransformMappingFrame(TextureMapping* mapping, const Matrix4* matrix);
void CurrentMappingMatrix(Matrix4* out, bool invert);
// A parametric object mapping on an object that is no uniform C-mesh is removed.
void DropInvalidParametricMapping(ObjectRecord* object);
// A parametric space's scales and origin over the object's spline parameter range.
void SetParametricSpaceRange(const ObjectRecord* object, const TextureMapping* mapping, LiTextureSpace* space);

// Applies a matrix to the object's texture mappings and decals (materials/mappingtools).
void TransformTextureMappings(std::int16_t window, std::int32_t object, const Matrix4* matrix, std::int16_t scaleMode);
// Counts the calls of TransformTextureMappings.
extern std::int32_t gTextureTransforms;
// Restores the rules that tie object and face mappings together (materials/mappingtools).
void ConsolidateTextureMappings(ObjectRecord* object);
