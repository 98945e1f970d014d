// Projecting an object's points into a window, in its least form until the
// views land: a plan view, one model unit per pixel with y downwards.
#pragma once

#include <cstdint>

struct ProjectionRecord;

// Fills the record, whose point array already holds the object's points: the
// projected points, the last point, the bounding rectangle and the clipped flag.
void ProjectObjectPoints(std::int16_t slot, std::int32_t object, ProjectionRecord* record);

struct WindowRecord;

// The view's sizes and matrices, and the display's start-up, recorded in this form
// (shell/leastcalls.h).
void UpdateViewScale(WindowRecord* window);
void BuildViewMatrices(WindowRecord* window);
void InitDisplayGlobals();
void LoadCachedPictures();
