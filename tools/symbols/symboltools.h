// The symbol instance tools: placing (366), editing (372) and exploding (373)
// instances, the routine that makes an instance object, and how an instance follows
// the transformation tools.
#pragma once

#include <cstdint>
#include <vector>

#include "model/planes.h"
#include "model/points.h"
#include "symbols/instancetransform.h"

struct SymbolInstanceRecord;
struct Matrix4;
struct ObjectRecord;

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

// What the two- and four-point input delivers besides its points: how many values were
// typed (0 to 2), the points given as typed values (bits 1, 2, 4: second, third, fourth),
// and the scales and angle (radians, about the plane's z) typed or taken from the points.
struct PlacementInput {
  std::int16_t typedValues = 0;
  std::uint8_t typedPoints = 0;
  ModelPoint scale{1, 1, 1};
  double angle = 0;
};

// Placement by points: the method's points in world coordinates (one, two or four),
// checked and turned into an instance of the current definition. 0 placed or
// silently nothing, 6 refused (message shown).
std::int16_t PlaceInstanceAtPoints(std::int16_t window, std::int16_t method, const ModelPoint* points,
                                   std::int16_t count, const PlacementInput& input = PlacementInput{});

// mode 1 starts a group of explosions, reading the level into the scratch window with its
// own groups; 0 goes on with it; 2 ends it, clearing the scratch window. The copies keep
// the level's group tree under the project's current group.
// The new objects are first..last; roundingDropped is set when a non-uniform scale
// dropped an object's rounding. 0 or an error code.
std::int16_t ExplodeInstanceObject(std::int16_t window, std::int32_t object, std::int16_t mode,
                                   std::int32_t* first, std::int32_t* last, bool* roundingDropped);
// Counts the level reads explosions made, for the tests.
extern std::int32_t gExplosionLevelReads;

std::int16_t EditInstanceIndividually(std::int16_t window, std::int32_t h, std::int32_t v);
std::int16_t ExplodeInstanceTool(std::int16_t window, std::int32_t h, std::int32_t v);
