// Environment maps: six bordered face textures round a point, in the order
// +x, -x, +y, -y, +z, -z, and the current map the reflections read.
#pragma once

#include <cstdint>

#include "kernel/render/imagetex.h"

struct LiEnvironmentMap {
    uint8_t* block;  // six face pointers, then the six rendered faces
    int32_t size;
    int32_t in_place;
    float top_level_angle;  // cone angles up to this read the full faces
    float cached_angle;
    float cached_level;
    LiTexture* faces[6];
};

LiEnvironmentMap* LwNewEnvironmentMap(int in_place, const void* const* faces, int bytes_per_pixel,
                                      const int* widths, const int* heights, LiPixelReader reader);
void LwFreeEnvironmentMap(LiEnvironmentMap* map);
void LwFillEnvironmentBorders(LiEnvironmentMap* map);
