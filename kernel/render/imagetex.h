// Image-texture lookups, in their least form until image textures land: both
// read the texel nearest to the sample's s and t (bodies in
// kernel/render/awaiting.cpp).
#pragma once

#include "kernel/scene.h"

// The texture's colour at the sample's s, t folded into [0, 1): one value
// (channels 1) or a colour (channels 3), components 0..1; zeros for null.
void LwTextureSample(float* out, int channels, LiTexture* texture);
void LwTextureSampleFiltered(float* out, int channels, LiTexture* texture);
