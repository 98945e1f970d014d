// Pattern weights shared by the colour, transparency, displacement and
// background shaders. Every soft edge is the smooth-step ramp.
#include "kernel/shaders/patterns.h"

#include <cmath>

#include "kernel/hooks.h"
#include "kernel/render/lighting.h"
#include "kernel/shaders/noise.h"
#include "kernel/shaders/unit.h"

namespace {

// Gives 0 at or below low, 1 at or above high and a smooth rise between, so a product of ramps and
// complements (1 - ramp) cuts out a soft-edged shape. The Prepare functions below derive cell
// sizes and edges once into a geometry record, and the weight functions read that record for every
// position. A record therefore has to be prepared again whenever one of its parameters changes,
// and its edges are in the same unit as the wrapped position tested against them.
inline float Ramp(float low, float high, float x) {
    return static_cast<float>(LwSmoothStep(low, high, x));
}

// A cell of length `cell` split into a body of `body` and a line of `line`
// (both unscaled), the line centred on the cell boundary: the four edges of
// the body's soft ramps as fractions of the cell.
void BandEdges(float scale, float body, float line, float cell, float* e1, float* e2, float* e3,
               float* e4) {
    float a = std::fabs(scale * body);
    float g = std::fabs(scale * line);
    *e1 = 0.25f * g / cell;
    *e2 = 0.75f * g / cell;
    *e3 = (a + 0.25f * g) / cell;
    *e4 = (a + 0.75f * g) / cell;
}

// Brick cell sizes stay above 0.0001 so that their reciprocals stay finite.
float BrickCell(float size, float mortar, float scale) {
    float cell = std::fabs((size + mortar) * scale);
    return cell < 0.0001f ? 0.0001f : cell;
}

// The number of the brick row or column holding z, reduced modulo 127 so
// that the brick index cannot overflow however far out z lies.
int BrickNumber(float z) {
    // Converting NaN or an infinity to int is undefined, so such positions share number 0.
    if (!std::isfinite(z)) return 0;
    double n = std::trunc(static_cast<double>(z));
    // Truncation alone would give -0.3 and 0.3 the same number 0; the step down gives -0.3 the
    // number -1.
    if (z < 0.0f) n -= 1.0;
    // 127 is also the size of the brick table, so this reduction does not change the entry finally
    // chosen: -130.5 becomes -131 and then -4, the same entry modulo 127.
    return static_cast<int>(std::fmod(n, 127.0));  // |remainder| < 127
}

inline float TileWeight(float x1, float x2, float x3, float x4, float y1, float y2, float y3,
                        float y4, float x, float y) {
    return Ramp(x1, x2, x) * (1.0f - Ramp(x3, x4, x)) * Ramp(y1, y2, y) * (1.0f - Ramp(y3, y4, y));
}

// Twice the distance from a to the nearest of 0, 0.5 and 1.
inline float EdgeDistance(float a) {
    // For a = 0.7 the steps give 1.4, then 0.4, which is twice the distance to 0.5. The input must
    // already be wrapped into 0 .. 1.
    float d = 2.0f * a;
    if (d > 1.0f) d -= 1.0f;
    if (d > 0.5f) d = 1.0f - d;
    return d;
}

}  // namespace

// The record does not keep width or fuzz, so LwStripeWeight must be given the same values that
// were used here for outer.
void LwPrepareStripe(LwStripeGeometry* g, float size, float width, float fuzz, float angle) {
    g->frequency = LwSafeReciprocal(size, 1.0f, 10000.0f);
    // With the angle negated, a - b in LwStripeWeight equals -(s sin angle + t cos angle) x
    // frequency up to a whole number, which is the position across the stripes.
    g->sine = std::sin(-angle);
    g->cosine = std::cos(-angle);
    g->outer = width + fuzz;
}

float LwStripeWeight(const LwStripeGeometry* g, float width, float fuzz, float s, float t) {
    float a = LwWrap(s * g->sine * g->frequency);
    float b = LwWrap(t * g->cosine * g->frequency);
    float d = a - b;
    // Brings the difference of two fractions back into one period: 0.2 - 0.7 = -0.5 becomes 0.5.
    // Equal fractions give 1, the end of the period, not 0.
    if (b >= a) d += 1.0f;
    // With width 0.5 and fuzz 0.1 the weight climbs over 0 .. 0.1, stays at 1 up to 0.5 and is
    // half way down at 0.55.
    return Ramp(0.0f, fuzz, d) * (1.0f - Ramp(width, g->outer, d));
}

void LwPrepareGrid(LwGridGeometry* g, float scale, float width, float height, float grid_size) {
    g->width = std::fabs((width + grid_size) * scale);
    g->height = std::fabs((height + grid_size) * scale);
    // The reciprocals and BandEdges divide by the cell size, so a zero size has to be replaced
    // before either is computed.
    if (g->width == 0.0f) g->width = 1.0f;
    if (g->height == 0.0f) g->height = 1.0f;
    g->inverse_width = 1.0f / g->width;
    g->inverse_height = 1.0f / g->height;
    BandEdges(scale, width, grid_size, g->width, &g->x1, &g->x2, &g->x3, &g->x4);
    BandEdges(scale, height, grid_size, g->height, &g->y1, &g->y2, &g->y3, &g->y4);
}

float LwGridWeight(const LwGridGeometry* g, float s, float t) {
    float x = LwWrapCell(s, g->width) * g->inverse_width;
    float y = LwWrapCell(t, g->height) * g->inverse_height;
    return TileWeight(g->x1, g->x2, g->x3, g->x4, g->y1, g->y2, g->y3, g->y4, x, y);
}

float LwCheckerWeight(float frequency, float s, float t) {
    float a = LwWrap(s * frequency);
    float b = LwWrap(t * frequency);
    // The two coordinates in the same half of their period mark a square of weight 0, in different
    // halves one of weight 1.
    bool same = (a > 0.5f) == (b > 0.5f);
    float da = EdgeDistance(a);
    float db = EdgeDistance(b);
    float w;
    // The distances are doubled, so the soft zone reaches 0.025 of a period to each side of an
    // edge. There the ramp starts from its midpoint 0.5 at the edge, and the flip in the return
    // line makes both sides meet at that value. The last case blends both ramps at a corner and
    // agrees with the single-edge cases where either ramp reaches 1.
    if (da > 0.05f && db > 0.05f)
        w = 1.0f;
    else if (da > 0.05f)
        w = Ramp(-0.05f, 0.05f, db);
    else if (db > 0.05f)
        w = Ramp(-0.05f, 0.05f, da);
    else
        w = 0.5f + (0.5f - Ramp(-0.05f, 0.05f, db)) * (1.0f - 2.0f * Ramp(-0.05f, 0.05f, da));
    return same ? 1.0f - w : w;
}

void LwPreparePolka(LwPolkaGeometry* g, float scale, float separation, float radius,
                    float softness) {
    g->cell = separation * scale;
    g->half_cell = g->cell * 0.5f;
    // The radii are kept squared so that the weight functions need no square root. Scale 1, radius
    // 0.3 and softness 0.1 give 0.09 and 0.16.
    float inner = scale * radius;
    float outer = scale * softness + scale * radius;
    g->inner_squared = inner * inner;
    g->outer_squared = outer * outer;
}

float LwPolkaWeight(const LwPolkaGeometry* g, float s, float t) {
    if (g->cell == 0.0f) return 1.0f;
    // Measures from the middle of the cell, which puts one dot in the centre of every cell.
    float dx = g->half_cell - LwWrapCell(s, g->cell);
    float dy = g->half_cell - LwWrapCell(t, g->cell);
    return Ramp(g->inner_squared, g->outer_squared, dx * dx + dy * dy);
}

// Uses the same record as the flat dots; the third coordinate turns them into balls.
float LwSolidPolkaWeight(const LwPolkaGeometry* g, const float q[3]) {
    if (g->cell == 0.0f) return 1.0f;
    float dx = g->half_cell - LwWrapCell(q[0], g->cell);
    float dy = g->half_cell - LwWrapCell(q[1], g->cell);
    float dz = g->half_cell - LwWrapCell(q[2], g->cell);
    return Ramp(g->inner_squared, g->outer_squared, dx * dx + dy * dy + dz * dz);
}

void LwPrepareBrick(LwBrickGeometry* g, float scale, float brick_width, float brick_height,
                    float mortar) {
    float w = BrickCell(brick_width, mortar, scale);
    float h = BrickCell(brick_height, mortar, scale);
    g->inverse_width = 1.0f / w;
    g->half_inverse_height = 0.5f / h;
    g->width = w;
    // The pattern repeats only after two courses, so t is wrapped over both and
    // half_inverse_height turns the result into a fraction of the pair.
    g->twice_height = 2.0f * h;
    BandEdges(scale, brick_width, mortar, w, &g->x1, &g->x2, &g->x3, &g->x4);
    BandEdges(scale, brick_height, mortar, h, &g->y1, &g->y2, &g->y3, &g->y4);
}

float LwBrickWeight(const LwBrickGeometry* g, float s, float t) {
    float x = LwWrapCell(s, g->width) * g->inverse_width;
    float y = LwWrapCell(t, g->twice_height) * g->half_inverse_height;
    float course;
    if (y < 0.5f) {
        course = 2.0f * y;
    } else {
        course = 2.0f * (y - 0.5f);
        // Shifts the upper course by half a brick within the wrapped cell: 0.7 becomes 0.2 and 0.3
        // becomes 0.8.
        x = x > 0.5f ? x - 0.5f : x + 0.5f;
    }
    return TileWeight(g->x1, g->x2, g->x3, g->x4, g->y1, g->y2, g->y3, g->y4, x, course);
}

void LwPrepareTexturedBrick(LwTexturedBrickGeometry* g, float scale, float brick_width,
                            float brick_height, float mortar, float rough_scale,
                            float rough_amplitude, float rough_fixed) {
    float w = BrickCell(brick_width, mortar, scale);
    float h = BrickCell(brick_height, mortar, scale);
    g->inverse_width = 1.0f / w;
    g->half_inverse_height = 0.5f / h;
    BandEdges(scale, brick_width, mortar, w, &g->x1, &g->x2, &g->x3, &g->x4);
    BandEdges(scale, brick_height, mortar, h, &g->y1, &g->y2, &g->y3, &g->y4);
    g->rough_frequency = 10.0f * LwSafeReciprocal(rough_scale, 1.0f, rough_fixed);
    // LwTexturedBrickCell multiplies this by noise - 0.5, so the shift goes both ways about the
    // unroughened position.
    g->rough_offset = 0.05f * rough_amplitude;
}

void LwTexturedBrickCell(const LwTexturedBrickGeometry* g, float x0, float y0, LwBrickCell* cell) {
    float n = LwNoise2(g->rough_frequency * x0, g->rough_frequency * y0);
    // One shift serves both coordinates, so the mortar lines wobble along the diagonal.
    float r = (n - 0.5f) * g->rough_offset;
    float x1 = x0 + r;
    float y1 = y0 + r;
    float a = LwWrap(x1);
    float b = LwWrap(y1);
    // A pair of courses advances the number by 460 and its upper course by 230. Position (3.7,
    // 2.8) lies in the upper course and gives 3 + 920 + 230 + 1 = 1154; (4.3, 2.8) is the other
    // half of the same brick and also gives 1154. Both read table entry 11.
    int k = BrickNumber(x1) + 460 * BrickNumber(y1);
    float course;
    if (b < 0.5f) {
        course = 2.0f * b;
    } else {
        course = 2.0f * (b - 0.5f);
        k += 230;
        if (a > 0.5f) {
            a -= 0.5f;
            k += 1;
        } else {
            a += 0.5f;
        }
    }
    k %= kLwBrickTableSize;
    // The remainder of a negative number is negative or zero in C++, and it must not index the
    // table.
    if (k < 0) k += kLwBrickTableSize;
    cell->weight = (1.0f - Ramp(g->y3, g->y4, course)) * (1.0f - Ramp(g->x3, g->x4, a)) *
                   Ramp(g->y1, g->y2, course) * Ramp(g->x1, g->x2, a);
    cell->index = k;
    cell->x = x1;
    cell->y = y1;
}

float LwTexturedBrickTone(const LwBrickCell* cell, const float* table) {
    float random = table ? table[cell->index] : 0.0f;
    // The tone is not held to 0 .. 1, so the mix in LwTexturedBrickColour can go past colour1 or
    // colour2.
    return (LwNoise2(5.0f * cell->x, 5.0f * cell->y) - 0.5f) * 0.75f + random;
}

void LwTexturedBrickColour(float out[3], const LwBrickCell* cell, const float* table,
                           const float colour1[3], const float colour2[3], const float mortar[3]) {
    // Full mortar returns before the tone is computed, which saves a noise lookup.
    if (cell->weight == 0.0f) {
        LwCopy3(out, mortar);
        return;
    }
    float brick[3];
    LwMix(brick, colour2, colour1, LwTexturedBrickTone(cell, table));
    if (cell->weight == 1.0f)
        LwCopy3(out, brick);
    else
        LwMix(out, mortar, brick, cell->weight);
}

int LwCubesOdd(const float q[3]) {
    int lower = 0;
    for (int i = 0; i < 3; i++) {
        float v = LwWrap(q[i]);
        // Values within 0.0001 above a cube boundary count as the upper half, like those just
        // below it, so rounding does not speckle a face lying on the boundary. An even count gives
        // 1: (0.25, 0.25, 0.75) has two lower halves and is odd, (0.25, 0.75, 0.75) is not.
        if (v > 0.0001f && v < 0.5f) lower++;
    }
    return (lower & 1) == 0;
}

void LwCloudsOctaves(int32_t detail, int32_t* octaves, float* first_weight) {
    *octaves = detail < 1 ? 1 : (detail > 10 ? 10 : detail);
    *first_weight = static_cast<float>(1.0 / (1.0 - std::ldexp(1.0, -*octaves)));
}

float LwCloudsSum(const float q[3], int octaves, float first_weight) {
    float p[3] = {q[0], q[1], q[2]};
    float weight = first_weight;
    float sum = 0.0f;
    // For 3 octaves LwCloudsOctaves gives a first weight of 8/7, so the weights are 8/7, 4/7 and
    // 2/7 and add up to 2. Noise within 0 .. 1 differs from 0.5 by at most 0.5, which then keeps
    // the sum within 0 .. 1.
    for (int i = 0; i < octaves; i++) {
        sum += std::fabs(0.5f - LwNoise3(p)) * weight;
        for (float& c : p) c *= 2.0f;
        weight *= 0.5f;
    }
    return sum;
}

float LwWoodWeight(const float d[3], const float axis[3], float ring_frequency, float noise) {
    float h = LwDot3(axis, d);
    // The squared distance from the axis by Pythagoras, which holds only for an axis of unit
    // length. Rounding can make it slightly negative near the axis, hence the test before the
    // root.
    float r2 = LwDot3(d, d) - h * h;
    float r = r2 > 0.0f ? std::sqrt(r2) : 0.0f;
    const float scaled[3] = {10.0f * d[0], 10.0f * d[1], 10.0f * d[2]};
    float g = LwWrap(r * ring_frequency * gTextureFrame.solid_scale + LwNoise3(scaled) * noise);
    // Within a ring the weight rises slowly to 1 at 0.8, drops quickly between 0.83 and 0.9 and
    // stays dark to the ring's end.
    return (1.0f - Ramp(0.83f, 0.9f, g)) * Ramp(0.0f, 0.8f, g);
}

LwColourKnots* LwNewColourKnots() {
    // The memory is not filled here; one of the knot functions below has to write it before a
    // lookup.
    return static_cast<LwColourKnots*>(LwAllocateRenderMemory(sizeof(LwColourKnots)));
}

void LwMarbleKnots(float knots[13][3], const float ground[3], const float vein[3], float contrast) {
    static const float kVeinSteps[13][3] = {
        {0, 0, 0},
        {0, 0, 0},
        {0.5f, 0.5f, 0.6f},
        {0.3f, 0.3f, 0.38f},
        {0.2f, 0.2f, 0.225f},
        {0.1f, 0.1f, 0.1f},
        {0.06f, 0.06f, 0.06f},
        {0.1f, 0.1f, 0.1f},
        {-0.2f, -0.25f, -0.2f},
        {-0.5f, -0.4f, -0.5f},
        {-0.3f, -0.3f, -0.3f},
        {0, 0, 0},
        {-0.1f, -0.1f, -0.1f},
    };
    // Contrast scales only the vein steps: 0.5 gives c = 0.4, so the red of knot 2 is the vein's
    // red plus 0.2. Knots 0, 1 and 11 take the ground colour, and their zero rows are not used.
    // Results are not clamped.
    float c = static_cast<float>(0.8 * contrast);
    for (int k = 0; k < 13; k++)
        for (int i = 0; i < 3; i++)
            knots[k][i] =
                (k == 0 || k == 1 || k == 11) ? ground[i] : vein[i] + c * kVeinSteps[k][i];
}

void LwBlueMarbleKnots(float knots[13][3], const float colour[3]) {
    static const float kFactors[13] = {1.25f, 1.25f, 1.0f, 1.0f, 1.0f,  1.25f, 1.25f,
                                       0.75f, 0.75f, 0.5f, 0.5f, 1.25f, 0.5f};
    for (int k = 0; k < 13; k++)
        for (int i = 0; i < 3; i++) knots[k][i] = kFactors[k] * colour[i];
}

void LwMarbleColour(float out[3], float e, const float (*knots)[3]) {
    static const float kRed[3] = {1, 0, 0};
    if (!knots) {
        LwCopy3(out, kRed);
        return;
    }
    if (e < 0.0f) {
        LwCopy3(out, knots[0]);
        return;
    }
    // Stretches the excess range 0 .. 0.25 over the spline's parameter range 0 .. 1.
    float e4 = 4.0f * e;
    if (e4 > 1.0f) {
        LwCopy3(out, knots[11]);
        return;
    }
    if (!LwColourSplineLookup(out, e4, 13, knots)) LwCopy3(out, kRed);
}
