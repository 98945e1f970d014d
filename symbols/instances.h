// Symbol-instance services, in their least form until the symbols land: the
// deep copy of an instance's text entries, the reset of a project's symbol data,
// the unit conversion of its definitions and the transformation of a placement
// recorded so that tests can see them, and instances that project to nothing and
// draw nothing in the views.
#pragma once

#include <cstdint>

struct SymbolInstanceRecord;
struct ProjectionRecord;
struct Matrix4;
struct ModelPoint;
struct ObjectRecord;

// 0, or non-zero on failure (the target then has no entries).
std::int16_t CopySymbolInstanceEntries(const SymbolInstanceRecord* source, SymbolInstanceRecord* target);
void ResetSymbolData(std::int16_t slot, std::int16_t mode);

extern std::int32_t gSymbolDataResets;

// Scales every loaded definition of the project to the system (1 metric, else English).
void ConvertSymbolDefinitionUnits(std::int16_t window, std::int16_t system);
extern std::int32_t gSymbolUnitConversions;
// Applies the matrix to the instance's placement.
void TransformSymbolInstance(std::int16_t window, SymbolInstanceRecord* record, std::int16_t kind,
                             const Matrix4* matrix);
extern std::int32_t gSymbolInstanceTransforms;
// Fills the instance's projection record (its screen points and rectangle).
void ProjectSymbolInstance(std::int16_t slot, std::int32_t object, ProjectionRecord* record, const Matrix4* matrix);
// Draws the instance in wire frame, filtered by the views' symbol layer filter.
void DrawSymbolInstance(std::int16_t slot, std::int32_t object, const SymbolInstanceRecord* instance,
                        std::int16_t color, std::int16_t flush);
// Whether the instance shows its definition's own layers.
bool InstanceShowsDefinitionLayers(const SymbolInstanceRecord* instance);

struct SymbolLevel;
// The definition level shown at the instance's detail level: 0, or -3 a bad reference,
// 7 no library, 8 no definition, 4 the level missing. No definition is found in this
// form (8).
std::int16_t GetInstanceDefinition(std::int16_t window, const SymbolInstanceRecord* instance, std::int16_t load,
                                   SymbolLevel** level, std::int16_t flag);
// The pickability of an instance showing its definition's layers: 1, or 0 with reason 4;
// without its definition it stays pickable, as here.
std::int16_t IsInstancePickable(std::int16_t window, std::int32_t object, std::int16_t ghostChoice,
                                std::int16_t* reason);
// The eight corners of the instance's box (minimum and maximum corners combined).
void InstanceBoxCorners(std::int16_t window, const SymbolInstanceRecord* instance, ModelPoint corners[8]);
// Fills an empty object with the instance's box (6 faces, 24 mated segments, 8 points in
// the order of InstanceBoxCorners): 0, or nonzero when memory ran out.
std::int16_t MakeInstanceBoxObject(std::int16_t window, const SymbolInstanceRecord* instance, ObjectRecord* object);
// The instances that use the colour or the layer (through their definitions'
// parts); no definition has parts here.
std::int16_t InstanceUsesColor(std::int16_t window, std::int32_t object, std::int16_t color);
std::int16_t InstanceUsesLayer(std::int16_t window, std::int32_t object, std::int16_t layer);

// The scene entries of an instance's leaf objects for the hidden-surface scene: 0, or
// nonzero on failure. An instance adds nothing in this form.
std::int16_t BuildInstanceSceneObjects(std::int16_t window, std::int32_t object);
