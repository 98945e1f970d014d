// Reference planes: every model window carries the three coordinate planes XY,
// YZ and ZX, one arbitrary plane and a fifth slot of the same form that keeps a
// saved arbitrary plane. A plane is defined by the world points of its three axis
// lines; its equations, plane-to-world matrix, view and window points are derived
// from them. Named planes are kept in the window's named-planes list.
//
// Tools that work in the plane of picked points or of a face replace the
// arbitrary plane for the time of one operation and restore it afterwards.
#pragma once

#include <cstdint>

#include "model/matrix.h"
#include "model/referenceplanes.h"
#include "model/points.h"
#include "toolbox/types.h"

struct WindowRecord;
struct ObjectRecord;
struct ViewListHeader;

// 1 while a temporary plane replaces the arbitrary plane.
extern std::int32_t gTempPlaneActive;

// Moves the point along the arbitrary plane's z axis (nothing below 1e-5).
void OffsetAlongArbitraryNormal(std::int16_t slot, double distance, ModelPoint* point);
// Makes the window's arbitrary plane from three points.
void DefineArbitraryPlane(std::int16_t slot, const ModelPoint* xPoint, const ModelPoint* origin,
                          const ModelPoint* thirdPoint);

// The active plane's equation in view coordinates of a parallel view.
void ComputeActivePlaneViewEquation(WindowRecord* window, const ReferencePlane* plane);

// A temporary arbitrary plane through three points (its axis lines saved first)
// and the active plane code it replaced.
void SetTempPlaneThroughPoints(std::int16_t slot, const ModelPoint* xPoint, const ModelPoint* origin,
                               const ModelPoint* thirdPoint, std::int16_t* previousCode);
// The temporary plane of one outline: origin at a corner that turns as the whole
// outline does, x axis towards the corner before it.
void SetTempPlaneOnFace(std::int16_t slot, const ObjectRecord* object, std::int32_t outline,
                        std::int16_t* previousCode);
// The saved arbitrary plane back, with the given active plane code.
void RestoreReferencePlanes(std::int16_t slot, std::int16_t code);
// Save and restore of the arbitrary plane and the active plane code around work in
// a temporary plane; the nested pair serves code inside an operation that already
// holds the first.
void SaveReferencePlanes(std::int16_t slot);
void RestoreSavedReferencePlanes(std::int16_t slot);
void SaveReferencePlanesNested(std::int16_t slot);
void RestoreReferencePlanesNested(std::int16_t slot);
// A save area of the caller's own, for work that spans code using the shared ones
// (the cone of vision edit around its quadrants' temporary planes).
struct ReferencePlanesSave {
  ModelPoint worldPoints[3][2];
  std::int16_t code;
};
void SaveReferencePlanesTo(std::int16_t slot, ReferencePlanesSave* save);
void RestoreReferencePlanesFrom(std::int16_t slot, const ReferencePlanesSave& save, std::int16_t code);

// The view and window points of three axis lines from their world points.
void ProjectAxisLines(std::int16_t slot, AxisLineRecord axes[3]);

