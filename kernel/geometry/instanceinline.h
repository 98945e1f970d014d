// The inline form of LwNewInstanceOf, for projection and clipping, which
// make an instance per vertex of every polygon.
#pragma once

#include "kernel/geometry.h"
#include "kernel/render/freelisttake.h"

// The vertex-instance records (polys.cpp); null before LwInitPolygons.
extern LwFreeList* gLwVertexInstanceRecords;

inline LwVertexInstance* LwNewInstanceOfInline(LwVertexHeader* vertex) {
    if (!gLwVertexInstanceRecords) return nullptr;
    auto* instance = static_cast<LwVertexInstance*>(LwFreeListTake(gLwVertexInstanceRecords));
    if (!instance) return nullptr;
    instance->next = nullptr;
    instance->vertex = vertex;
    return instance;
}
