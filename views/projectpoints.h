// Projecting an object's points into a window, the view matrices and the cached
// pictures, in their least form until the views land: a plan view, one model unit
// per pixel with y downwards; rebuilding the matrices only renews the angles' sines
// and cosines; the cached pictures are drawn from the picture resources.
#pragma once

#include <cstdint>

#include "toolbox/quickdraw.h"

struct ProjectionRecord;
struct WindowRecord;

// Fills the record, whose point array already holds the object's points: the
// projected points, the last point, the bounding rectangle and the clipped flag.
void ProjectObjectPoints(std::int16_t slot, std::int32_t object, ProjectionRecord* record);

void BuildViewMatrices(WindowRecord* window);

// Pictures 130, 128, 129, 131, 132, 8000, 8001, 8002 by index; a missing one stays null.
constexpr int kCachedPictureCount = 8;
extern PicHandle gCachedPictures[kCachedPictureCount];
extern GWorldPtr gCachedPictureWorlds[kCachedPictureCount];
void LoadCachedPictures();
