// The library's colour shaders: their registration routines, by kind index,
// and the pattern blocks they share with the backgrounds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/shaders/patterns.h"
#include "kernel/shaders/unit.h"

int LwRegisterColourPlain(const char* name);                 // 0 "plain2"
int LwRegisterColourWrappedImage(const char* name);          // 1 "wrapped image"
int LwRegisterColourBlueMarble(const char* name);            // 2 "blue marble"
int LwRegisterColourMarble(const char* name);                // 3 "marble"
int LwRegisterColourSimpleWood(const char* name);            // 4 "simple wood"
int LwRegisterColourWrappedBrick(const char* name);          // 5 "wrapped brick"
int LwRegisterColourWrappedTexturedBrick(const char* name);  // 6 "wrapped textured brick"
int LwRegisterColourChrome(const char* name);                // 7 "chrome"
int LwRegisterColourCubes(const char* name);                 // 8 "cubes"
int LwRegisterColourSolidClouds(const char* name);           // 9 "solid clouds"
int LwRegisterColourSolidPolka(const char* name);            // 10 "solid polka"
int LwRegisterColourWrappedPolka(const char* name);          // 11 "wrapped polka"
int LwRegisterColourWrappedChecker(const char* name);        // 12 "wrapped checker"
int LwRegisterColourWrappedGrid(const char* name);           // 13 "wrapped grid"
int LwRegisterColourWrappedStripe(const char* name);         // 14 "wrapped stripe"

// ---- The pattern blocks the colour units share with the backgrounds ----
// Each block starts with its parameters (the table below) and the derived
// geometry; a background block adds its image cells after them. "At" writes
// the pattern's colour at (x, y).

struct LwColourStripe {
    // Neither this field nor g has a row in the parameter table, so a parameter set by name
    // reaches neither of them. The pattern blocks below open with the same field.
    int32_t prepared;
    float size;
    float width;
    float background[3];
    float stripe[3];
    float fuzz;
    float angle;
    // Derived by LwPrepareColourStripe from size, width, fuzz and angle. It goes stale when one of
    // those changes, so prepare has to run again before the next LwColourStripeAt.
    LwStripeGeometry g;
};
// Each row ties a parameter name to a byte offset from the start of the block, so the table also
// fits a larger block that begins with this one. A real row stands for one float and a colour row
// for an array of three; if a field changes type, its row must change with it.
inline constexpr LwUnitParameter kLwColourStripeParams[] = {
    {"size", kLiParamReal, offsetof(LwColourStripe, size)},
    {"width", kLiParamReal, offsetof(LwColourStripe, width)},
    {"background colour", kLiParamColour, offsetof(LwColourStripe, background)},
    {"stripe colour", kLiParamColour, offsetof(LwColourStripe, stripe)},
    {"fuzz", kLiParamReal, offsetof(LwColourStripe, fuzz)},
    {"angle", kLiParamReal, offsetof(LwColourStripe, angle)},
};
// The two colours take no part here. They are read from the block at each sample, so a new colour
// shows without another prepare.
inline void LwPrepareColourStripe(LwColourStripe* b) {
    LwPrepareStripe(&b->g, b->size, b->width, b->fuzz, b->angle);
}
// Width and fuzz are passed again beside the geometry, so they must still hold the values g was
// prepared with.
inline void LwColourStripeAt(const LwColourStripe* b, float x, float y, float out[3]) {
    LwMix(out, b->background, b->stripe, LwStripeWeight(&b->g, b->width, b->fuzz, x, y));
}

struct LwColourGrid {
    int32_t prepared;
    float scale;
    float width;
    float height;
    float grid_size;
    float grid[3];
    float background[3];
    LwGridGeometry g;
};
inline constexpr LwUnitParameter kLwColourGridParams[] = {
    {"scale", kLiParamReal, offsetof(LwColourGrid, scale)},
    {"width", kLiParamReal, offsetof(LwColourGrid, width)},
    {"height", kLiParamReal, offsetof(LwColourGrid, height)},
    {"grid size", kLiParamReal, offsetof(LwColourGrid, grid_size)},
    {"grid colour", kLiParamColour, offsetof(LwColourGrid, grid)},
    {"background colour", kLiParamColour, offsetof(LwColourGrid, background)},
};
// All four sizes end up in g, and LwColourGridAt reads only g and the two colours. A changed size
// therefore has no effect until this runs again.
inline void LwPrepareColourGrid(LwColourGrid* b) {
    LwPrepareGrid(&b->g, b->scale, b->width, b->height, b->grid_size);
}
// The mix runs from the grid colour to the background, while the stripe block runs from the
// background to its figure. Exchanging the two arguments would swap lines and ground.
inline void LwColourGridAt(const LwColourGrid* b, float x, float y, float out[3]) {
    LwMix(out, b->grid, b->background, LwGridWeight(&b->g, x, y));
}

struct LwColourChecker {
    int32_t prepared;
    float size;
    float odd[3];
    float even[3];
    // Takes the place of a geometry struct, since a checker needs just one derived number. It has
    // no table row and is written by LwPrepareColourChecker alone.
    float frequency;
};
inline constexpr LwUnitParameter kLwColourCheckerParams[] = {
    {"size", kLiParamReal, offsetof(LwColourChecker, size)},
    {"odd colour", kLiParamColour, offsetof(LwColourChecker, odd)},
    {"even colour", kLiParamColour, offsetof(LwColourChecker, even)},
};
// The reciprocal is taken once per parameter change instead of at each sample, and a larger size
// gives a lower frequency and so bigger squares.
inline void LwPrepareColourChecker(LwColourChecker* b) {
    b->frequency = LwSafeReciprocal(b->size, 1.0f, 10000.0f);
}
inline void LwColourCheckerAt(const LwColourChecker* b, float x, float y, float out[3]) {
    LwMix(out, b->odd, b->even, LwCheckerWeight(b->frequency, x, y));
}

struct LwColourPolka {
    int32_t prepared;
    float scale;
    float separation;
    float radius;
    float softness;
    float background[3];
    float spot[3];
    LwPolkaGeometry g;
};
inline constexpr LwUnitParameter kLwColourPolkaParams[] = {
    {"scale", kLiParamReal, offsetof(LwColourPolka, scale)},
    {"separation", kLiParamReal, offsetof(LwColourPolka, separation)},
    {"radius", kLiParamReal, offsetof(LwColourPolka, radius)},
    {"edge softness", kLiParamReal, offsetof(LwColourPolka, softness)},
    {"background colour", kLiParamColour, offsetof(LwColourPolka, background)},
    {"spot colour", kLiParamColour, offsetof(LwColourPolka, spot)},
};
// Softness goes into g together with the sizes, so unlike the stripe's fuzz it is not needed again
// when a point is sampled.
inline void LwPrepareColourPolka(LwColourPolka* b) {
    LwPreparePolka(&b->g, b->scale, b->separation, b->radius, b->softness);
}
// As with the grid, the figure comes first and the background second: the weight grows towards the
// ground between the spots.
inline void LwColourPolkaAt(const LwColourPolka* b, float x, float y, float out[3]) {
    LwMix(out, b->spot, b->background, LwPolkaWeight(&b->g, x, y));
}

struct LwColourBrick {
    int32_t prepared;
    float scale;
    float brick_width;
    float brick_height;
    float mortar_size;
    float brick[3];
    float mortar[3];
    LwBrickGeometry g;
};
inline constexpr LwUnitParameter kLwColourBrickParams[] = {
    {"scale", kLiParamReal, offsetof(LwColourBrick, scale)},
    {"brick width", kLiParamReal, offsetof(LwColourBrick, brick_width)},
    {"brick height", kLiParamReal, offsetof(LwColourBrick, brick_height)},
    {"mortar size", kLiParamReal, offsetof(LwColourBrick, mortar_size)},
    {"brick colour", kLiParamColour, offsetof(LwColourBrick, brick)},
    {"mortar colour", kLiParamColour, offsetof(LwColourBrick, mortar)},
};
inline void LwPrepareColourBrick(LwColourBrick* b) {
    LwPrepareBrick(&b->g, b->scale, b->brick_width, b->brick_height, b->mortar_size);
}
// Mortar is the first end of the mix and brick the second, so here the weight grows towards the
// brick, the other way round from the grid and the spots.
inline void LwColourBrickAt(const LwColourBrick* b, float x, float y, float out[3]) {
    LwMix(out, b->mortar, b->brick, LwBrickWeight(&b->g, x, y));
}

// The brick tones come from each unit's own random table.
struct LwColourTexturedBrick {
    int32_t prepared;
    float scale;
    float brick_width;
    float brick_height;
    float mortar_size;
    float colour1[3];
    float colour2[3];
    float mortar[3];
    float rough_scale;
    float rough_amplitude;
    // Holds the two coordinate factors that LwColourTexturedBrickAt applies itself, besides what
    // LwTexturedBrickCell reads.
    LwTexturedBrickGeometry g;
};
inline constexpr LwUnitParameter kLwColourTexturedBrickParams[] = {
    {"scale", kLiParamReal, offsetof(LwColourTexturedBrick, scale)},
    {"brick width", kLiParamReal, offsetof(LwColourTexturedBrick, brick_width)},
    {"brick height", kLiParamReal, offsetof(LwColourTexturedBrick, brick_height)},
    {"mortar size", kLiParamReal, offsetof(LwColourTexturedBrick, mortar_size)},
    {"brick colour 1", kLiParamColour, offsetof(LwColourTexturedBrick, colour1)},
    {"brick colour 2", kLiParamColour, offsetof(LwColourTexturedBrick, colour2)},
    {"mortar colour", kLiParamColour, offsetof(LwColourTexturedBrick, mortar)},
    {"rough scale", kLiParamReal, offsetof(LwColourTexturedBrick, rough_scale)},
    {"rough amplitude", kLiParamReal, offsetof(LwColourTexturedBrick, rough_amplitude)},
};
// The roughness values are prepared along with the brick sizes, so a change to either of them
// needs a new prepare as well. The three colours stay out of g.
inline void LwPrepareColourTexturedBrick(LwColourTexturedBrick* b) {
    LwPrepareTexturedBrick(&b->g, b->scale, b->brick_width, b->brick_height, b->mortar_size,
                           b->rough_scale, b->rough_amplitude, 10000.0f);
}
// Works in two steps: the point is first resolved to a brick cell, then the cell and the table
// choose between the two brick colours and the mortar. The table belongs to the caller and is only
// read here.
inline void LwColourTexturedBrickAt(const LwColourTexturedBrick* b, float x, float y,
                                    const float* table, float out[3]) {
    LwBrickCell cell;
    // The cell routine expects coordinates already scaled to the brick layout, so x and y are
    // multiplied by the factors in g before the call. Passing the raw point would give bricks of
    // the wrong size.
    LwTexturedBrickCell(&b->g, x * b->g.inverse_width, y * b->g.half_inverse_height, &cell);
    LwTexturedBrickColour(out, &cell, table, b->colour1, b->colour2, b->mortar);
}
