// Pattern geometry shared by the shader kinds: the weights of stripes,
// grids, checkers, polka dots and bricks over two coordinates, the solid
// cubes, clouds, wood and marble, and the marble knot tables. Each kind
// (colour, transparency, displacement, background) mixes its own two
// values by these weights. Geometry records hold the derived values in the
// order the units keep them in their blocks.
#pragma once

#include <cstdint>

// Stripes across the direction (sin angle, cos angle): weight 1 on a stripe.
struct LwStripeGeometry {
    float frequency;
    float sine;
    float cosine;
    float outer;  // width + fuzz
};
void LwPrepareStripe(LwStripeGeometry* g, float size, float width, float fuzz, float angle);
float LwStripeWeight(const LwStripeGeometry* g, float width, float fuzz, float s, float t);

// Grid: weight 1 inside a cell, 0 on the lines.
struct LwGridGeometry {
    float inverse_width;
    float inverse_height;
    float width;
    float height;
    float x1, x2, x3, x4;
    float y3, y4, y1, y2;
};
void LwPrepareGrid(LwGridGeometry* g, float scale, float width, float height, float grid_size);
float LwGridWeight(const LwGridGeometry* g, float s, float t);

// Checker: weight 0 on odd squares, 1 on even ones, 0.5 on an edge.
float LwCheckerWeight(float frequency, float s, float t);

// Polka dots: weight 0 inside a dot, 1 outside; a cell of 0 has no dots.
struct LwPolkaGeometry {
    float cell;
    float half_cell;
    float inner_squared;
    float outer_squared;
};
void LwPreparePolka(LwPolkaGeometry* g, float scale, float separation, float radius,
                    float softness);
float LwPolkaWeight(const LwPolkaGeometry* g, float s, float t);
float LwSolidPolkaWeight(const LwPolkaGeometry* g, const float q[3]);

// Bricks in pairs of courses, the upper one offset by half a brick: weight 1
// on a brick, 0 in the mortar.
struct LwBrickGeometry {
    float inverse_width;
    float half_inverse_height;
    float width;
    float twice_height;
    float x1, x2, x3, x4;
    float y3, y4, y1, y2;
};
void LwPrepareBrick(LwBrickGeometry* g, float scale, float brick_width, float brick_height,
                    float mortar);
float LwBrickWeight(const LwBrickGeometry* g, float s, float t);

// Textured bricks: wobbling mortar lines and a tone per brick.
struct LwTexturedBrickGeometry {
    float inverse_width;
    float half_inverse_height;
    float x1, x2, x3, x4;
    float y3, y4, y1, y2;
    float rough_frequency;
    float rough_offset;
};
// `rough_fixed`: the rough frequency's reciprocal when the rough scale is
// below 0.0001.
void LwPrepareTexturedBrick(LwTexturedBrickGeometry* g, float scale, float brick_width,
                            float brick_height, float mortar, float rough_scale,
                            float rough_amplitude, float rough_fixed);
struct LwBrickCell {
    float weight;   // 1 on a brick, 0 in the mortar
    int32_t index;  // the brick's entry in the unit's random table, 0 .. 126
    float x, y;     // the roughened position, for the brick's tone
};
// x0, y0: the position in brick cells (s / cell width, t x 0.5 / cell height).
void LwTexturedBrickCell(const LwTexturedBrickGeometry* g, float x0, float y0, LwBrickCell* cell);
// The brick's tone: the table value plus noise; a missing table reads 0.
float LwTexturedBrickTone(const LwBrickCell* cell, const float* table);
constexpr int kLwBrickTableSize = 127;
// The colour of a textured-brick cell: the mortar, the brick's tone between
// colour2 and colour1, or their mix on a brick's edge.
void LwTexturedBrickColour(float out[3], const LwBrickCell* cell, const float* table,
                           const float colour1[3], const float colour2[3], const float mortar[3]);

// Cubes: 1 where the frame point lies in an odd cube, else 0.
int LwCubesOdd(const float q[3]);

// Clouds: the octaves of a detail (held to 1 .. 10), and the first weight
// that makes their halving weights add up to 1.
void LwCloudsOctaves(int32_t detail, int32_t* octaves, float* first_weight);
// Clouds: the sum over `octaves` of |0.5 - noise| with halving weights.
float LwCloudsSum(const float q[3], int octaves, float first_weight);

// Wood rings about the axis through the texture origin: 1 light, 0 dark.
// d: the point minus the texture origin.
float LwWoodWeight(const float d[3], const float axis[3], float ring_frequency, float noise);

// Marble: 13 colour knots (a block's own table: null when memory is
// short), and the colour of a turbulence excess e.
typedef float LwColourKnots[13][3];
LwColourKnots* LwNewColourKnots();
void LwMarbleKnots(float knots[13][3], const float ground[3], const float vein[3], float contrast);
void LwBlueMarbleKnots(float knots[13][3], const float colour[3]);
// knot 0 below 0, knot 11 above a quarter, the spline between; pure red
// when the lookup fails or there is no knot table.
void LwMarbleColour(float out[3], float e, const float (*knots)[3]);
