// Polygon and polygon-mesh records, their vertex records and the
// operations of the polygon modules beyond kernel/geometry.h.
#pragma once

#include "kernel/geometry.h"

// Threshold on the length of a polygon's Newell normal.
constexpr double kLwPlaneTolerance = 1e-8;

// Forgets the free lists so that the next LwInitPolygons registers anew.
void LwTermPolygons();

LwVertexInstance* LwNewVertexInstance(LwVertexTemplate* format);
LwPolygon* LwNewPolygonRecord(LwVertexTemplate* format);
LwMeshRecord* LwNewMeshRecord();
void LwFreeVertexInstances(LwLinkList* list, LwFreeList* pool);
// A vertex instance over an existing record (its use count unchanged).
LwVertexInstance* LwNewInstanceOf(LwVertexHeader* vertex);
void LwFreeInstanceRecord(LwVertexInstance* instance);
// Gives a polygon or mesh record back without touching its lists.
void LwFreePolygonRecord(LwPolygon* polygon);
void LwFreeMeshRecord(LwMeshRecord* mesh);
int LwPolygonPlaneNewell(LwPolygon* polygon);
int LwPointInPolygon(const float point[3], LwPolygon* polygon);

// Fills `count` fresh records of the template from the caller's arrays;
// 0 (nothing taken) when a record cannot be had or a type is unknown.
int LwFillVertexBlocks(int count, int n, const float* const* values,
                       LwVertexVariable* const* declarations, const int* offsets,
                       LwVertexTemplate* format, LwVertexHeader** records);
LiPrimitive* LwCopyPolygonPrimitive(LiPrimitive* primitive);
LiPrimitive* LwCopyPolygonMeshPrimitive(LiPrimitive* primitive);
LwVertexHeader* LwCopyVertexBlock(LwVertexHeader* record, LwVertexTemplate* format);
int LwTransformVertexBlock(LwVertexHeader* record, LwVertexTemplate* format,
                           const LiTransform* transform);
int LwTransformPolygon(LiPrimitive* primitive);
int LwTransformPolygonMesh(LiPrimitive* primitive);
LiPrimitive* LwCopyPolygonTransformed(LiPrimitive* primitive, const LiTransform* transform);
LiPrimitive* LwCopyPolygonMeshTransformed(LiPrimitive* primitive, const LiTransform* transform);
void LwPolygonBound(LiPrimitive* primitive, float box[6]);
void LwPolygonMeshBound(LiPrimitive* primitive, float box[6]);
