// A test implementation of the application's kernel hooks: malloc-backed
// memory with failure injection and leak counting, a message log, a display
// driver that keeps rows in memory (and writes them as PNG), and a
// scriptable poll.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kernel/kernel.h"

struct KernelMessage {
    int type;
    int severity;
    std::string text;
};

struct KernelHarness {
    // Memory.
    long live_blocks = 0;
    long allocations = 0;
    long fail_after = -1;  // allocations that still succeed; -1: never fail
    long refusals = 0;     // allocations and resizes refused by `fail_after`
    long fail_count = -1;  // how many are refused before memory comes back; -1: all
    // Messages.
    std::vector<KernelMessage> messages;
    // Display.
    int frame = -1, x0 = 0, y0 = 0, width = 0, height = 0;
    int bytes_per_pixel = 3;
    int images_begun = 0, images_ended = 0;
    std::map<int, std::vector<uint8_t>> rows;
    // Poll: answers taken from the script, then `poll_default`.
    std::deque<int> poll_script;
    int poll_default = 0;
    int current_row = 0;  // set by the test's loop; recorded at each poll
    std::vector<int> poll_rows;
    // Layer routines: the colour layers answer `layer_colour` and
    // `layer_weight`; the decal layers answer `decal_result`; all record
    // their calls.
    float layer_colour[3] = {1, 1, 1};
    float layer_weight = 1.0f;
    int16_t decal_result = 0;
    struct DecalCall {
        int count;
        void* decals;
    };
    std::vector<DecalCall> decals_prepared;
    std::vector<DecalCall> decals_evaluated;
    int colour_layer_calls = 0;
    int polls = 0;
    // Vector output: 3-D lines and polylines with their kinds and pens.
    struct Line3D {
        float a[4], b[4];
        int kind;
        int pen;
    };
    struct Polyline {
        int declared;  // the point count announced at its start
        int pen;
        std::vector<std::pair<int, int>> points;  // column, row
    };
    int pen = -1;
    std::vector<int> pens;  // every pen set, in order
    std::vector<Line3D> lines;
    std::vector<Polyline> polylines;
    // The reflectance layers answer `layer_colour` and `layer_weight` too.
    int reflectance_layer_calls = 0;
    // The render set-up's reflection background answers `reflection_colour`
    // in "Cb", its environment `environment_colour`; both record the
    // directions (and spreads) they were asked for.
    float reflection_colour[3] = {0, 0, 0};
    float environment_colour[3] = {0, 0, 0};
    struct Lookup {
        float direction[3];
        float spread;
    };
    std::vector<Lookup> reflection_lookups;
    std::vector<Lookup> environment_lookups;
    // Transparency and displacement layers: ApplyTransparencyLayers blends
    // in one decal of opacity `decal_alpha` and transmitted colour
    // `decal_to` (the normal mode); EvaluateDisplacementLayers answers
    // `layer_vector` and `layer_normal_weight`. Both count their calls.
    float decal_alpha = 1.0f;
    float decal_to[3] = {1, 1, 1};
    int transparency_layer_calls = 0;
    float layer_vector[3] = {0, 0, 0};
    float layer_normal_weight = 1.0f;
    int displacement_layer_calls = 0;
    // Cone-flare projections: scripted answers; the first may move the end
    // point to `cone_moved_end`. Calls are counted and the last ray kept.
    struct ConeProjection {
        int result;
        float outer, inner, axis, apex_x, apex_y;
    };
    ConeProjection cone_projection = {0, 0, 0, 0, 0, 0};
    ConeProjection cone_ray_projection = {0, 0, 0, 0, 0, 0};
    double cone_ray_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int cone_move_end = 0;
    float cone_moved_end[3] = {0, 0, 0};
    int cone_projection_calls = 0;
    int cone_ray_calls = 0;
    float cone_last_ray[3] = {0, 0, 0};
    float cone_last_axis[3] = {0, 0, 0};
    float cone_last_cos = 0;
    float cone_last_across1[3] = {0, 0, 0};
    float cone_last_across2[3] = {0, 0, 0};

    static KernelHarness& Get();
    void Reset();
    void Install();
    // Messages of the given type (all when type < 0).
    std::vector<KernelMessage> MessagesOf(int type) const;
    bool HasMessage(int type, int severity, const std::string& text) const;
    // Writes the rows 0..height-1 of the last image as an RGB(A) PNG.
    bool WritePng(const std::string& path) const;
};

// Starts the kernel (LiInitialise) on settings reset for the test; Stop
// shuts it down (LiTerminate), which destroys every free list.
void StartKernelCore();
void StopKernelCore();

// ---- Shader library ----
// The name the application registers the library shader of (type, kind)
// under, or null where there is none.
const char* LibraryShaderName(int type, int kind);
// As the application's registration: clears the published routines and
// runs the library's registration of (type, kind) under its name; -1 when
// there is none.
int RegisterLibraryShader(int type, int kind);
// Every (type, kind) that has a name.
void RegisterLibraryShaders();

// ---- Swatches ----
// Where the samples of a swatch lie. kFlat: P = Pw = (s, -t, 0) with s and
// t over [0, 2), N = (0, 0, 1), u = s / 2, v = t / 2. kHemisphere: the front
// of the unit sphere seen along -z (P = Pw = N), s = x, t = -y, u and v its
// longitude and latitude in turns; samples off the sphere stay grey.
enum class SwatchPlace { kFlat, kHemisphere };
// What a pixel shows: the shaded colour; the colour composited over a fixed
// grey checker by "To" and "alpha"; or the shading normal N as (N + 1) / 2.
enum class SwatchShow { kColour, kOverChecker, kNormal };
struct Swatch {
    LiState* state;         // its colour shader paints the swatch
    LiTextureSpace* space;  // run on every sample before the stages; may be null
    SwatchPlace place;
    SwatchShow show = SwatchShow::kColour;
};
constexpr int kSwatchSize = 64;
// Shades kSwatchSize x kSwatchSize samples of each swatch, side by side,
// through LwShadeSample, hands the rows to the display driver, writes them
// to <name>.png in the working folder and compares them with
// tests/data/kernel/<name>.png within 2/255 per channel. Returns "" when
// they match, else what differs.
std::string CheckSwatches(const std::string& name, const std::vector<Swatch>& swatches);
// Places swatch sample (x, y) as CheckSwatches does; false off the shape.
bool PlaceSwatchSample(SwatchPlace place, int x, int y);
// Swatches painted pixel by pixel: paint(swatch, x, y, colour) gives the
// colour of one pixel, or false to leave it grey. Written and compared as
// CheckSwatches does.
std::string CheckPaintedSwatches(const std::string& name, int count,
                                 const std::function<bool(int, int, int, float*)>& paint);
// Reads an 8-bit RGB(A) PNG as rows of bytes.
bool LoadPngRows(const std::string& path, int* width, int* height, int* channels,
                 std::vector<std::vector<uint8_t>>* rows);

#include <gtest/gtest.h>

// Each test starts the core modules on fresh hooks and checks that every
// block went back to the application at the end.
class KernelTest : public ::testing::Test {
protected:
    KernelHarness& h = KernelHarness::Get();
    void SetUp() override {
        h.Reset();
        h.Install();
        StartKernelCore();
    }
    void TearDown() override {
        StopKernelCore();
        EXPECT_EQ(h.live_blocks, 0) << "blocks not given back";
    }
};
