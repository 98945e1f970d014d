// Environment maps: a cube of six bordered textures round a point, rendered
// from the scene by the anti-aliased scanline renderer or built from six
// images, with borders copied between neighbouring faces so that filtered
// lookups stay continuous over the cube's edges.
#include "kernel/render/envmap.h"

#include <cmath>
#include <cstring>

#include "kernel/hooks.h"
#include "kernel/render/imagetex.h"
#include "kernel/scene.h"

namespace {

// Builds a cube of six textures by one of two routes: LiCreateEnvironmentMap renders the faces
// through AppendRow into one block and wraps them in place, while LiMakeEnvironmentMap passes
// images on. Both go through LwNewEnvironmentMap and then LwFillEnvironmentBorders, which must run
// before a lookup because it also sets the angles that choose a level. LiEnvironmentLookup turns a
// direction into a face and a position on it, turns the cone angle into a pyramid level, and
// blends FaceLookup results from two levels. LwInitialiseEnvironmentMaps must run before a map can
// be made.
constexpr double kQuarterTurn = 1.57079632679489661923;

LwFreeList* gMapRecords = nullptr;
LiEnvironmentMap* gCurrentMap = nullptr;

// Rendered rows are appended here, face after face.
uint8_t* gWrite = nullptr;
uint8_t* gEnd = nullptr;
int64_t gRowBytes = 0;

// Scanline output callback. The row number is ignored, so rows land in the order they arrive and
// the caller must first set gWrite to the start of a face. A row that would pass gEnd is dropped.
void AppendRow(int, const void* pixels) {
    if (!gWrite || gWrite + gRowBytes > gEnd) return;
    std::memcpy(gWrite, pixels, static_cast<size_t>(gRowBytes));
    gWrite += gRowBytes;
}

enum Edge { kTop, kBottom, kLeft, kRight };

// The texel k along an edge of a bordered level of edge n: inside the face
// (border 0) or in the border beside it (border 1).
uint8_t* EdgeTexel(LiTexture* t, int level, int edge, int k, int border) {
    const int n = 1 << level;
    int i = 0, j = 0;
    switch (edge) {
    case kTop: i = k; j = border ? -1 : 0; break;
    case kBottom: i = k; j = border ? n : n - 1; break;
    case kLeft: i = border ? -1 : 0; j = k; break;
    default: i = border ? n : n - 1; j = k; break;
    }
    return const_cast<uint8_t*>(LwTexel(t, level, i, j));
}

// Copies both ways across one shared cube edge. With reversed set the two edges run in opposite
// directions, so at n = 4 texel k = 0 meets r = 3. Inner texels are read but not written, so the
// order in which edges are exchanged does not matter.
void Exchange(LiEnvironmentMap* m, int level, int fa, int ea, int fb, int eb, bool reversed) {
    const int n = 1 << level;
    for (int k = 0; k < n; ++k) {
        const int r = reversed ? n - 1 - k : k;
        std::memcpy(EdgeTexel(m->faces[fa], level, ea, k, 1),
                    EdgeTexel(m->faces[fb], level, eb, r, 0), 3);
        std::memcpy(EdgeTexel(m->faces[fb], level, eb, r, 1),
                    EdgeTexel(m->faces[fa], level, ea, k, 0), 3);
    }
}

void Average(uint8_t* out, const uint8_t* a, const uint8_t* b) {
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((a[c] + b[c]) / 2);
}

// Bilinear RGB lookup in one level of a face (the image at level_count).
void FaceLookup(float v[3], const LiTexture* face, int level, float u, float w) {
    float x, y;
    int n;
    if (level >= face->level_count) {
        n = face->size;
        x = u * (n - 1);
        y = w * (n - 1);
    } else {
        // At n = 4, u = 0 gives x = -0.5, half border texel and half texel 0, and u = 1 gives 3.5,
        // half texel 3 and half border. Two faces thus blend the same two texels along their
        // common edge.
        n = 1 << level;
        // Counted from the border texel, which sits at -1.
        x = u * n + 0.5f - 1.0f;
        y = w * n + 0.5f - 1.0f;
    }
    const int low = level >= face->level_count ? 0 : -1;
    const int high = level >= face->level_count ? n - 1 : n;
    int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));  // u, w in 0 .. 1
    if (i < low) i = low;
    if (j < low) j = low;
    if (i > high) i = high;
    if (j > high) j = high;
    float fx = x - i, fy = y - j;
    fx = fx < 0.0f ? 0.0f : (fx > 1.0f ? 1.0f : fx);
    fy = fy < 0.0f ? 0.0f : (fy > 1.0f ? 1.0f : fy);
    // A neighbour beyond the face has weight 0 and is never read.
    const int i1 = i < high ? i + 1 : i, j1 = j < high ? j + 1 : j;
    const uint8_t* p00 = LwTexel(face, level, i, j);
    const uint8_t* p10 = LwTexel(face, level, i1, j);
    const uint8_t* p01 = LwTexel(face, level, i, j1);
    const uint8_t* p11 = LwTexel(face, level, i1, j1);
    for (int c = 0; c < 3; ++c)
        v[c] = (1 - fy) * ((1 - fx) * p00[c] + fx * p10[c]) + fy * ((1 - fx) * p01[c] + fx * p11[c]);
}

}  // namespace

void LwInitialiseEnvironmentMaps() {
    gMapRecords = LwNewFreeList("environment maps", sizeof(LiEnvironmentMap));
    gCurrentMap = nullptr;
}

// Drops the pointers without freeing maps; the list itself is freed by LwDestroyFreeLists. The
// record of a map freed later is not put back, since LwFreeListPut ignores a null list.
void LwTerminateEnvironmentMaps() {
    gMapRecords = nullptr;
    gCurrentMap = nullptr;
}

// Also takes a half-built map, whose missing faces are skipped. Does not touch gCurrentMap, so a
// map that may be current goes through LiDeleteEnvironmentMap.
void LwFreeEnvironmentMap(LiEnvironmentMap* map) {
    if (!map) return;
    for (LiTexture*& face : map->faces) {
        if (!face) continue;
        if (map->in_place)
            LwFreeTexturePyramid(face);
        else
            LiDeleteImageTexture(face);
        face = nullptr;
    }
    LwFreeRenderMemory(map->block);
    LwFreeListPut(gMapRecords, map);
}

LiEnvironmentMap* LwNewEnvironmentMap(int in_place, const void* const* faces, int bytes_per_pixel,
                                      const int* widths, const int* heights,
                                      LiPixelReader reader) {
    if (!gMapRecords || !faces || !widths || !heights) return nullptr;
    // Faces of different sizes are all built at the largest.
    int largest = 0;
    for (int f = 0; f < 6; ++f) {
        const int size = LwTextureSizeFor(widths[f], heights[f]);
        if (size == 0) return nullptr;
        if (size > largest) largest = size;
    }
    auto* map = static_cast<LiEnvironmentMap*>(LwFreeListGet(gMapRecords));
    if (!map) return nullptr;
    // A recycled record holds old contents, with a free-chain link in its first word; the cleanup
    // below relies on null faces and a null block.
    std::memset(static_cast<void*>(map), 0, sizeof *map);
    map->in_place = in_place ? 1 : 0;
    for (int f = 0; f < 6; ++f) {
        map->faces[f] = LwNewTextureAtLeast(1, in_place, faces[f], bytes_per_pixel, widths[f],
                                            heights[f], reader, largest);
        if (!map->faces[f]) {
            LwFreeEnvironmentMap(map);
            return nullptr;
        }
    }
    map->size = map->faces[0]->size;
    return map;
}

void LwFillEnvironmentBorders(LiEnvironmentMap* map) {
    map->top_level_angle = static_cast<float>(kQuarterTurn / map->size);
    // A matching pair to start the cache: a quarter turn belongs to level 0, since log2(1) = 0.
    map->cached_angle = static_cast<float>(kQuarterTurn);
    map->cached_level = 0.0f;
    enum { PX, NX, PY, NY, PZ, NZ };
    // The twelve cube edges, matching the u, v formulas in LiEnvironmentLookup. At x = y > 0, for
    // example, +y has u = 1 and +x has u = 0 with equal v, hence right to left and not reversed. A
    // change in either place needs the other.
    static const struct {
        int fa, ea, fb, eb;
        bool reversed;
    } kPairs[12] = {
        {PY, kRight, PX, kLeft, false},   {PX, kRight, NY, kLeft, false},
        {NY, kRight, NX, kLeft, false},   {NX, kRight, PY, kLeft, false},
        {PZ, kBottom, PX, kTop, false},   {PX, kBottom, NZ, kTop, false},
        {NZ, kBottom, NX, kBottom, true}, {PZ, kTop, NX, kTop, true},
        {PY, kTop, PZ, kLeft, false},     {NY, kTop, PZ, kRight, true},
        {PY, kBottom, NZ, kLeft, true},   {NZ, kRight, NY, kBottom, false},
    };
    const int count = map->faces[0]->level_count;
    for (int level = count - 1; level >= 0; --level) {
        for (const auto& p : kPairs) Exchange(map, level, p.fa, p.ea, p.fb, p.eb, p.reversed);
        const int n = 1 << level;
        // Corners come after the exchanges because they average the two border texels beside them,
        // which Exchange has just written. Three faces meet at a cube corner, so there is no
        // single neighbour to copy.
        for (LiTexture* face : map->faces) {
            auto at = [&](int i, int j) { return const_cast<uint8_t*>(LwTexel(face, level, i, j)); };
            Average(at(-1, -1), at(0, -1), at(-1, 0));
            Average(at(n, -1), at(n - 1, -1), at(n, 0));
            Average(at(-1, n), at(-1, n - 1), at(0, n));
            Average(at(n, n), at(n, n - 1), at(n - 1, n));
        }
    }
}

// Returns null on a failed allocation, a null centre or an interrupted render. The caller's render
// settings are saved, replaced for the six renders and restored before the pyramid is built.
LiEnvironmentMap* LiCreateEnvironmentMap(int size, const float centre[3]) {
    LwReport(kLwMsgEnvironmentBegin, kLwNotice, "Computing cube environment map");
    // Rounds up to a power of two, as the pyramid levels have 1 << level texels a side: size 100
    // gives b = 128 and faces of 49152 bytes.
    int b = 1;
    while (b < size && b < kLwMaxTextureSize) b <<= 1;
    const int64_t face_bytes = int64_t(b) * b * 3;
    const int64_t pointers = 6 * int64_t(sizeof(uint8_t*));
    auto* block = static_cast<uint8_t*>(LwAllocateRenderMemory(pointers + 6 * face_bytes));
    if (!block || !centre) {
        LwFreeRenderMemory(block);
        LwReport(kLwMsgEnvironmentMemory, kLwFatal,
                 "Cannot allocate environment map in LiCreateEnvironmentMap");
        LwReport(kLwMsgEnvironmentEnd, kLwNotice, "Completed environment map computation");
        return nullptr;
    }
    uint8_t* faces[6];
    for (int f = 0; f < 6; ++f) faces[f] = block + pointers + f * face_bytes;
    std::memcpy(block, faces, sizeof faces);
    std::memset(block + pointers, 0, static_cast<size_t>(6 * face_bytes));

    LwEnvironment& env = gLwEnvironment;
    LwSaveEnvironment();
    LiSetImageSize(b, b, 1.0, 1.0);
    LiSetRenderMode(kRenderFullScan);
    LiSetPixelType(kPixelRGB);
    gWrite = block + pointers;
    gEnd = gWrite + 6 * face_bytes;
    gRowBytes = int64_t(b) * 3;
    LwSetScanlineOutput(AppendRow);
    env.internal_render = 1;
    static const float kDirections[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                            {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    // An up vector may not be parallel to the view direction, so the two z faces take an x axis
    // instead of z.
    static const float kUps[6][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1},
                                     {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}};
    int interrupted = 0;
    for (int f = 0; f < 6 && !interrupted; ++f) {
        // Every face starts at its own place, whatever an earlier one wrote.
        gWrite = block + pointers + f * face_bytes;
        const float target[3] = {centre[0] + kDirections[f][0], centre[1] + kDirections[f][1],
                                 centre[2] + kDirections[f][2]};
        LiSetCamera(centre, target, kUps[f], 1, 90.0);
        LiFitHitherYon();
        interrupted = LiRenderImage(0);
    }
    env.internal_render = 0;
    LwRestoreEnvironment();
    gWrite = gEnd = nullptr;
    LiEnvironmentMap* map = nullptr;
    if (!interrupted) {
        const int widths[6] = {b, b, b, b, b, b};
        map = LwNewEnvironmentMap(1, reinterpret_cast<const void* const*>(faces), 3, widths,
                                  widths, nullptr);
        if (!map) {
            LwReport(kLwMsgEnvironmentMemory, kLwFatal,
                     "Cannot allocate environment map in LiCreateEnvironmentMap");
        } else {
            map->block = block;
            // The map owns the block now; clearing the local keeps the release below from freeing
            // it.
            block = nullptr;
            LwFillEnvironmentBorders(map);
        }
    }
    LwFreeRenderMemory(block);
    LwReport(kLwMsgEnvironmentEnd, kLwNotice, "Completed environment map computation");
    return map;
}

LiEnvironmentMap* LiMakeEnvironmentMap(const void* const* faces, int bytes_per_pixel,
                                       const int* widths, const int* heights,
                                       LiPixelReader reader) {
    // Exchange, Average and FaceLookup handle three bytes per texel, so other pixel sizes are
    // refused.
    if (bytes_per_pixel != 3) return nullptr;
    LiEnvironmentMap* map = LwNewEnvironmentMap(0, faces, 3, widths, heights, reader);
    if (!map) return nullptr;
    map->block = nullptr;
    LwFillEnvironmentBorders(map);
    return map;
}

void LiDeleteEnvironmentMap(LiEnvironmentMap* map) {
    if (!map) return;
    // Later lookups through the current map then give black instead of reading a freed map.
    if (map == gCurrentMap) gCurrentMap = nullptr;
    LwFreeEnvironmentMap(map);
}

void LiSetEnvironmentMap(LiEnvironmentMap* map) {
    gCurrentMap = map;
}

void LiGetEnvironmentMap(LiEnvironmentMap** map) {
    if (map) *map = gCurrentMap;
}

void LiEnvironmentLookup(float colour[3], LiEnvironmentMap* map, const float direction[3],
                         double cone_angle) {
    colour[0] = colour[1] = colour[2] = 0.0f;
    if (!map || !direction) return;
    const float x = direction[0], y = direction[1], z = direction[2];
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    // A zero direction, or one that is not a number, sees black.
    if (!(ax + ay + az > 0.0f) || !std::isfinite(ax + ay + az)) return;
    int face;
    float u, v;
    // The axis with the largest magnitude picks the face, and its component is non-zero, so the
    // divisions hold. Ties fall towards x, then y: (1, 1, 1) reads +x. Direction (1, 0.5, 0) gives
    // face 0 with u = 0.25 and v = 0.5.
    if (az > (ax > ay ? ax : ay)) {
        face = z > 0 ? 4 : 5;
        u = z > 0 ? 0.5f - 0.5f * y / z : 0.5f + 0.5f * y / z;
        v = 0.5f + 0.5f * x / z;
    } else if (ay > ax) {
        face = y > 0 ? 2 : 3;
        u = 0.5f + 0.5f * x / y;
        v = y > 0 ? 0.5f - 0.5f * z / y : 0.5f + 0.5f * z / y;
    } else {
        face = x > 0 ? 0 : 1;
        u = 0.5f - 0.5f * y / x;
        v = x > 0 ? 0.5f - 0.5f * z / x : 0.5f + 0.5f * z / x;
    }
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    const LiTexture* t = map->faces[face];
    float c[3] = {0, 0, 0};
    const float angle = static_cast<float>(cone_angle);
    // Written as a negation so that a cone angle that is not a number also reads the full face.
    if (!(angle > map->top_level_angle)) {
        FaceLookup(c, t, t->level_count, u, v);
    } else {
        // The level depends on the angle alone, so repeated lookups at one angle skip the
        // logarithm. The cache lives in the map, so a lookup writes to it. At 0.5 radians the
        // level is log2(3.14) = 1.65: level 1 blended 65 percent towards level 2.
        if (angle != map->cached_angle) {
            map->cached_level =
                angle >= kQuarterTurn ? 0.0f : static_cast<float>(std::log2(kQuarterTurn / angle));
            map->cached_angle = angle;
        }
        const float level = map->cached_level;
        const int k = static_cast<int>(std::floor(level));  // angle > top level's: level < log2(size)
        const float f = level - k;
        FaceLookup(c, t, k, u, v);
        if (f >= 0.001f) {
            float d[3];
            // When k + 1 equals level_count, FaceLookup reads the full image instead of a bordered
            // level.
            FaceLookup(d, t, k + 1, u, v);
            for (int i = 0; i < 3; ++i) c[i] += (d[i] - c[i]) * f;
        }
    }
    for (int i = 0; i < 3; ++i) colour[i] = c[i] / 255.0f;
}

void LiEnvironmentLookupCurrent(float colour[3], const float direction[3], double cone_angle) {
    LiEnvironmentLookup(colour, gCurrentMap, direction, cone_angle);
}
