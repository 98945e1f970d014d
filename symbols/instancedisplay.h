// How symbol instances are boxed, marked, projected and drawn in the views, in its
// least form until the instances in views land: instances project to nothing, draw
// nothing, stay pickable, use no colour or layer of their definitions, and the marks
// and updates of changed definitions do nothing.
#pragma once

#include <cstdint>

struct SymbolInstanceRecord;
struct ProjectionRecord;
struct Matrix4;
struct ModelPoint;
struct ObjectRecord;

// Builds the shared instance box object at start-up.
void InitSymbolTables();
// Marks the instances showing the definition's level (-1 any) for an update.
void MarkInstancesOfDefinition(std::int16_t window, std::int16_t library, std::int16_t definition,
                               std::int16_t level);
// Brings the marked instances up to date.
void UpdateMarkedInstances(std::int16_t window);
// Marks for redraw every symbol instance that shows objects of the layer (-1 every one).
void MarkInstancesShowingLayer(std::int16_t window, std::int16_t layer, ObjectRecord* objects, std::int32_t count,
                               void* unused);
// Sets the layer and colour display of every instance of the project again.
void SetInstanceLayerDisplay(std::int16_t window);
void SetInstanceColorDisplay(std::int16_t window);
// Fills the instance's projection record (its screen points and rectangle).
void ProjectSymbolInstance(std::int16_t slot, std::int32_t object, ProjectionRecord* record, const Matrix4* matrix);
// Draws the instance in wire frame, filtered by the views' symbol layer filter.
void DrawSymbolInstance(std::int16_t slot, std::int32_t object, const SymbolInstanceRecord* instance,
                        std::int16_t color, std::int16_t flush);
// Whether the instance shows its definition's own layers.
bool InstanceShowsDefinitionLayers(const SymbolInstanceRecord* instance);
// The pickability of an instance showing its definition's layers: 1, or 0 with reason 4;
// without its definition it stays pickable, as here.
std::int16_t IsInstancePickable(std::int16_t window, std::int32_t object, std::int16_t ghostChoice,
                                std::int16_t* reason);
// The eight corners of the instance's box (minimum and maximum corners combined).
void InstanceBoxCorners(std::int16_t window, const SymbolInstanceRecord* instance, ModelPoint corners[8]);
// Fills an empty object with the instance's box (6 faces, 24 mated segments, 8 points in
// the order of InstanceBoxCorners): 0, or nonzero when memory ran out.
std::int16_t MakeInstanceBoxObject(std::int16_t window, const SymbolInstanceRecord* instance, ObjectRecord* object);
// The instances that use the colour or the layer (through their definitions' parts).
std::int16_t InstanceUsesColor(std::int16_t window, std::int32_t object, std::int16_t color);
std::int16_t InstanceUsesLayer(std::int16_t window, std::int32_t object, std::int16_t layer);
// The scene entries of an instance's leaf objects for the hidden-surface scene: 0, or
// nonzero on failure. An instance adds nothing in this form.
std::int16_t BuildInstanceSceneObjects(std::int16_t window, std::int32_t object);
