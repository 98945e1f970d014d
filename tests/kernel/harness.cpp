/*
 * Plays the application's part for the kernel under test: it fills the hook table with an
 * allocator that can fail on demand, a display driver that records what it is given, and shader
 * layers with canned answers. The hooks are plain functions, so they share their state through the
 * one KernelHarness that Get returns; a test sets its answers beforehand and reads its records
 * afterwards. The second half registers library shaders by type and kind, and shades or paints
 * rows of swatches. Their pixels pass through the driver hooks into the recorded rows, are written
 * as a PNG and compared with a golden image.
 */
#include "harness.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kernel/shaders/noise.h"
#include "testpaths.h"

namespace {

// Counts fail_after down by one for each request let through; at zero, fail_count requests are
// refused, or endlessly many if it is negative. With fail_after 2 and fail_count 1, two requests
// pass, the third gets null and the fourth passes again. A negative fail_after refuses nothing.
void* Allocate(long bytes) {
    KernelHarness& h = KernelHarness::Get();
    if (bytes < 0) return nullptr;
    if (h.fail_after == 0 && h.fail_count != 0) {
        h.refusals++;
        if (h.fail_count > 0) h.fail_count--;
        return nullptr;
    }
    if (h.fail_after > 0) h.fail_after--;
    // malloc(0) may return null, which the kernel would take for a failure, so an empty request
    // gets one byte.
    void* p = std::malloc(bytes > 0 ? static_cast<size_t>(bytes) : 1);
    if (p) {
        // live_blocks falls again in Free and so gives the blocks still held, while allocations
        // only grows between resets.
        h.live_blocks++;
        h.allocations++;
    }
    return p;
}

void Free(void* block) {
    // Leaving early on null keeps live_blocks in step with the blocks really handed out.
    if (!block) return;
    KernelHarness::Get().live_blocks--;
    std::free(block);
}

// Shares the failure countdown with Allocate. On a refusal the old block stays valid and owned by
// the caller. On success one block takes the place of another, so live_blocks and allocations stay
// as they are.
void* Resize(void* block, long bytes) {
    KernelHarness& h = KernelHarness::Get();
    // realloc on null would create a block that live_blocks never counted, so null is refused
    // here.
    if (!block || bytes < 0) return nullptr;
    if (h.fail_after == 0 && h.fail_count != 0) {
        h.refusals++;
        if (h.fail_count > 0) h.fail_count--;
        return nullptr;
    }
    if (h.fail_after > 0) h.fail_after--;
    // Asks for at least one byte, since realloc to size zero may free the block and return null.
    return std::realloc(block, bytes > 0 ? static_cast<size_t>(bytes) : 1);
}

int Report(int type, int severity, const char* text) {
    // A std::string cannot be built from a null pointer, so a missing text is kept as an empty
    // one.
    KernelHarness::Get().messages.push_back({type, severity, text ? text : ""});
    return 0;
}

// Notes the row being rendered at each poll, then answers from the script until it is used up and
// with poll_default from then on. A script of 0, 1 answers the first two polls, and the third gets
// the default.
int Poll() {
    KernelHarness& h = KernelHarness::Get();
    h.poll_rows.push_back(h.current_row);
    h.polls++;
    if (!h.poll_script.empty()) {
        int answer = h.poll_script.front();
        h.poll_script.pop_front();
        return answer;
    }
    return h.poll_default;
}

// Keeps the frame's place and size, which WriteScanline and WritePng depend on. Rows of the
// previous image are dropped, so after several images only those of the latest can be examined.
void BeginImage(int frame, int x0, int y0, int width, int height, double, int) {
    KernelHarness& h = KernelHarness::Get();
    h.frame = frame;
    h.x0 = x0;
    h.y0 = y0;
    h.width = width;
    h.height = height;
    h.rows.clear();
    h.images_begun++;
}

void EndImage(int) {
    KernelHarness::Get().images_ended++;
}

void WriteScanline(int row, const void* pixels) {
    KernelHarness& h = KernelHarness::Get();
    auto* p = static_cast<const uint8_t*>(pixels);
    // Copies width * bytes_per_pixel bytes, so both must describe the caller's buffer before the
    // first row arrives. A row written twice keeps its later pixels.
    h.rows[row].assign(p, p + static_cast<size_t>(h.width) * h.bytes_per_pixel);
}

void PrepareDecals(int count, void* decals) {
    // Only the pointer is kept; the decals themselves belong to the caller and may have changed or
    // gone by the time a test looks.
    KernelHarness::Get().decals_prepared.push_back({count, decals});
}

int16_t EvaluateDecals(int count, void* decals) {
    KernelHarness& h = KernelHarness::Get();
    h.decals_evaluated.push_back({count, decals});
    return h.decal_result;
}

void EvaluateColourLayers(float colour[3], float* weight) {
    KernelHarness& h = KernelHarness::Get();
    h.colour_layer_calls++;
    for (int i = 0; i < 3; i++) colour[i] = h.layer_colour[i];
    *weight = h.layer_weight;
}

void SetPen(int pen) {
    KernelHarness& h = KernelHarness::Get();
    // The current pen is kept for DrawLine3D to stamp on its lines, and pens holds the whole
    // sequence of changes.
    h.pen = pen;
    h.pens.push_back(pen);
}

void DrawLine3D(const float a[4], const float b[4], int kind) {
    KernelHarness& h = KernelHarness::Get();
    KernelHarness::Line3D line;
    // The end points are copied, four floats each, so the record does not depend on the caller's
    // arrays after the call.
    std::memcpy(line.a, a, sizeof line.a);
    std::memcpy(line.b, b, sizeof line.b);
    line.kind = kind;
    line.pen = h.pen;
    h.lines.push_back(line);
}

void BeginPolyline(int count, int pen) {
    KernelHarness::Get().polylines.push_back({count, pen, {}});
}

void AddPolylinePoint(int column, int row) {
    KernelHarness& h = KernelHarness::Get();
    // Points go to the polyline begun last. One that comes before any BeginPolyline is dropped,
    // because back() on an empty vector is undefined.
    if (!h.polylines.empty()) h.polylines.back().points.emplace_back(column, row);
}

// Nothing to record: the next BeginPolyline starts a new entry by itself.
void EndPolyline() {}

// Gives the same colour and weight as EvaluateColourLayers; only the separate call counter shows
// which of the two the kernel used.
void EvaluateReflectanceLayers(float colour[3], float* weight) {
    KernelHarness& h = KernelHarness::Get();
    h.reflectance_layer_calls++;
    for (int i = 0; i < 3; i++) colour[i] = h.layer_colour[i];
    *weight = h.layer_weight;
}

void EvaluateReflectionBackground(const float direction[3]) {
    KernelHarness& h = KernelHarness::Get();
    // This hook is given no spread, so 0 is recorded. The answer goes into the global shading
    // sample and not through a parameter, unlike the environment hook below.
    h.reflection_lookups.push_back({{direction[0], direction[1], direction[2]}, 0.0f});
    for (int i = 0; i < 3; i++) gShadingSample.Cb[i] = h.reflection_colour[i];
}

void EvaluateEnvironmentReflection(float colour[3], const float direction[3], float spread) {
    KernelHarness& h = KernelHarness::Get();
    h.environment_lookups.push_back({{direction[0], direction[1], direction[2]}, spread});
    for (int i = 0; i < 3; i++) colour[i] = h.environment_colour[i];
}

// The render set-up's square cells: 1 along the longer image side, the side
// ratio along the shorter, whose cut cells at both edges are made equal.
void ImagePatternScale(float cell, float* sx, float* sy, float* ox, float* oy) {
    int width = 0, height = 0;
    double pixel_aspect = 1, scale = 1;
    LiGetImageSize(&width, &height, &pixel_aspect, &scale);
    *sx = *sy = 1.0f;
    *ox = *oy = 0.0f;
    if (height < width) {
        *sy = static_cast<float>(height) / static_cast<float>(width);
        // g is the number of cells along the shorter side. For 768 by 576 and a cell of 0.2 it is
        // 576 / 153.6 = 3.75; the missing quarter cell is halved, which gives an offset of 0.2 *
        // 0.25 * 0.5 = 0.025. A whole number of cells gives no offset.
        double g = height / (static_cast<double>(cell) * width);
        *oy = static_cast<float>(cell * std::fabs(std::ceil(g) - g) * 0.5);
    } else if (width < height) {
        *sx = static_cast<float>(width) / static_cast<float>(height);
        // The same sum for an upright image, with the offset along x.
        double g = width / (static_cast<double>(cell) * height);
        *ox = static_cast<float>(cell * std::fabs(std::ceil(g) - g) * 0.5);
    }
}

// Closes a share of the remaining transparency, so opacity stays within 0 to 1 if both inputs do:
// 0.5 with a decal_alpha of 0.5 becomes 0.75. The colour is filtered by decal_to.
void ApplyTransparencyLayers(float colour[3], float* opacity) {
    KernelHarness& h = KernelHarness::Get();
    h.transparency_layer_calls++;
    *opacity = *opacity + (1.0f - *opacity) * h.decal_alpha;
    for (int i = 0; i < 3; i++) colour[i] *= h.decal_to[i];
}

void EvaluateDisplacementLayers(float vector[3], float* weight) {
    KernelHarness& h = KernelHarness::Get();
    h.displacement_layer_calls++;
    for (int i = 0; i < 3; i++) vector[i] = h.layer_vector[i];
    *weight = h.layer_normal_weight;
}

// Copies a prepared projection into the caller's outputs and returns its result code; both cone
// hooks answer through it.
int AnswerCone(const KernelHarness::ConeProjection& p, float* outer, float* inner, float* axis,
               float* apex_x, float* apex_y) {
    *outer = p.outer;
    *inner = p.inner;
    *axis = p.axis;
    *apex_x = p.apex_x;
    *apex_y = p.apex_y;
    return p.result;
}

int ProjectCone(const float*, float end[3], float, float, float* outer, float* inner, float* axis,
                float* apex_x, float* apex_y) {
    KernelHarness& h = KernelHarness::Get();
    h.cone_projection_calls++;
    // end is an in and out parameter: a test can have it moved here to see whether the kernel goes
    // on with the new point.
    if (h.cone_move_end)
        for (int i = 0; i < 3; i++) end[i] = h.cone_moved_end[i];
    return AnswerCone(h.cone_projection, outer, inner, axis, apex_x, apex_y);
}

// Records the ray, axis, cosine and the two across vectors of the latest call only, then hands
// back the prepared matrix and projection. cone_ray_calls tells how many calls there were.
int ProjectConeAlongRay(const float ray[3], const float cone_axis[3], float cos_half_angle,
                        const float across1[3], const float across2[3], const float*, const float*,
                        float, float, float* outer, float* inner, float* axis, float* apex_x,
                        float* apex_y, double matrix[16]) {
    KernelHarness& h = KernelHarness::Get();
    h.cone_ray_calls++;
    h.cone_last_cos = cos_half_angle;
    for (int i = 0; i < 3; i++) {
        h.cone_last_ray[i] = ray[i];
        h.cone_last_axis[i] = cone_axis[i];
        h.cone_last_across1[i] = across1[i];
        h.cone_last_across2[i] = across2[i];
    }
    for (int i = 0; i < 16; i++) matrix[i] = h.cone_ray_matrix[i];
    return AnswerCone(h.cone_ray_projection, outer, inner, axis, apex_x, apex_y);
}

}  // namespace

// The object is built on first use and lives until the program ends, so the hooks can reach it at
// any time during a test.
KernelHarness& KernelHarness::Get() {
    static KernelHarness harness;
    return harness;
}

// Assigning a fresh object brings back the defaults and clears records, scripts and counters. That
// includes live_blocks, so a block allocated before a reset and freed after it would drive the
// count below zero.
void KernelHarness::Reset() {
    *this = KernelHarness{};
    // The shader library's globals as the application leaves them at start-up.
    gShaderLibraryVersion = kLwVersionText;
    gLatestParameterBlock = nullptr;
    gCurrentShaderEvaluate = nullptr;
    gCurrentShaderPrepare = nullptr;
    gLayersActive = 0;
    gLayerCount = 0;
    gLayerArray = nullptr;
    gTextureFrame = LwTextureFrame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0f, {0, 0, 1}};
    gReflectionBackgroundSwitch = 0;
    gBackgroundFogSwitch = 0;
    gBackgroundFogMix = 0.0f;
    gBackgroundFogColour[0] = gBackgroundFogColour[1] = gBackgroundFogColour[2] = 0.0f;
    gElevationOverride = 0.0f;
    gReflectionDepth = 0;
    gReflectingSurfaceColour[0] = gReflectingSurfaceColour[1] = gReflectingSurfaceColour[2] = 0.0f;
    gSecondaryRayDirection[0] = gSecondaryRayDirection[1] = gSecondaryRayDirection[2] = 0.0f;
    gReflectionRaysOn = 1;
    gRefractionRaysOn = 1;
}

void KernelHarness::Install() {
    // Starts with an empty table, so a hook that is not assigned below stays null.
    LiHooks hooks{};
    hooks.AllocateRenderMemory = Allocate;
    hooks.FreeRenderMemory = Free;
    hooks.ResizeRenderMemory = Resize;
    hooks.ReportRenderMessage = Report;
    hooks.PollDisplayDriver = Poll;
    hooks.DriverBeginImage = BeginImage;
    hooks.DriverEndImage = EndImage;
    hooks.DriverWriteScanline = WriteScanline;
    hooks.PrepareDecalLayers = PrepareDecals;
    hooks.EvaluateDecalLayers = EvaluateDecals;
    hooks.EvaluateColourLayers = EvaluateColourLayers;
    hooks.DriverSetPen = SetPen;
    hooks.DriverDrawLine3D = DrawLine3D;
    hooks.BeginDisplayPolyline = BeginPolyline;
    hooks.AddDisplayPolylinePoint = AddPolylinePoint;
    hooks.EndDisplayPolyline = EndPolyline;
    hooks.EvaluateReflectanceLayers = EvaluateReflectanceLayers;
    hooks.EvaluateReflectionBackground = EvaluateReflectionBackground;
    hooks.EvaluateEnvironmentReflection = EvaluateEnvironmentReflection;
    hooks.GetImagePatternScale = ImagePatternScale;
    hooks.ApplyTransparencyLayers = ApplyTransparencyLayers;
    hooks.EvaluateDisplacementLayers = EvaluateDisplacementLayers;
    hooks.ProjectConeFlare = ProjectCone;
    hooks.ProjectConeFlareAlongRay = ProjectConeAlongRay;
    LiInstallHooks(&hooks);
}

// Returns copies in the order of reporting; a negative type selects the messages of every type.
std::vector<KernelMessage> KernelHarness::MessagesOf(int type) const {
    std::vector<KernelMessage> out;
    for (const auto& m : messages)
        if (type < 0 || m.type == type) out.push_back(m);
    return out;
}

// Type, severity and the entire text must agree; a message that merely contains the text does not
// count.
bool KernelHarness::HasMessage(int type, int severity, const std::string& text) const {
    for (const auto& m : messages)
        if (m.type == type && m.severity == severity && m.text == text) return true;
    return false;
}

// Writes the recorded rows as an 8-bit RGB or RGBA image, and needs the size set by BeginImage.
// False means no usable file: there was no size, it could not be opened, or writing failed.
bool KernelHarness::WritePng(const std::string& path) const {
    if (width <= 0 || height <= 0) return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in a later png call also
    // ends in this branch, which frees the structures and closes the file.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8,
                 bytes_per_pixel == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Stands in for rows that were never written: black, and fully transparent when there are four
    // channels.
    std::vector<uint8_t> blank(static_cast<size_t>(width) * bytes_per_pixel, 0);
    for (int y = 0; y < height; y++) {
        // Rows are stored under their image row, which starts at y0 and not at zero.
        auto it = rows.find(y0 + y);
        const std::vector<uint8_t>& row = it != rows.end() ? it->second : blank;
        png_write_row(png, const_cast<png_bytep>(row.data()));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose flushes the last buffered bytes, so a full disk may only show up here.
    return std::fclose(file) == 0;
}

void StartKernelCore() {
    // Settings that outlive a kernel shut-down are reset, so that no test
    // sees another's.
    LwResetRenderOptions();
    LwResetCheckIntervals();
    gRenderInterrupted = 0;
    LiInitialise();
    // A size for tests that set none. ImagePatternScale reads it back, which gives sy = 576 / 768
    // = 0.75.
    LiSetImageSize(768, 576, 1, 1);
}

// Background and foreground are cleared separately after the shut-down, so a test's choice does
// not carry over to the next.
void StopKernelCore() {
    LiTerminate();
    LiSetBackground(nullptr);
    LiSetForeground(nullptr);
    LwTerminateNoise();
}

// ---- Shader library ----

namespace {

// The position in each of these name tables is the shader's kind, counted from the first kind
// given in kLibraryNames, so entries must not be reordered and a gap needs a null.
const char* const kColourShaderNames[] = {
    "plain2",        "wrapped image", "blue marble",   "marble",          "simple wood",
    "wrapped brick", "wrapped textured brick", "chrome", "cubes",         "solid clouds",
    "solid polka",   "wrapped polka", "wrapped checker", "wrapped grid",  "wrapped stripe",
};
const char* const kReflectanceNames[] = {
    "constant2", "matte2",     "metal2", "plastic2", "chrome 2D",
    "conductor", "dielectric", "glass",  "mirror",   "environment",
};
const char* const kForegroundNames[] = {"no fore", "fog", "depth cue"};
// Kind 13 has a name in the application's list but no unit: it registers nothing.
const char* const kBackgroundNames[] = {
    "plain2", "graduated", "clouds", "image",   "brick",   "polka", "blue marble", "textured brick",
    "marble", "stripe",    "grid",   "checker", "horizon", nullptr, "alpha",
};
// Kinds start at -1 here: "cone flare" is kind -1 and "no trans" is kind 0.
const char* const kTransparencyShaderNames[] = {
    "cone flare",      "no trans",
    "plain2",          "wrapped image",
    "eroded",          "wrapped grid",
    "radial flare",    "edge density",
    "simple",          "blue marble",
    "marble",          "simple wood",
    "wrapped brick",   "wrapped textured brick",
    "cubes",           "solid clouds",
    "solid polka",     "wrapped polka",
    "wrapped checker", "wrapped stripe",
};
// Index 13 of the displacement names has no shader.
const char* const kDisplacementShaderNames[] = {
    "no bumps",
    "wrapped bump map",
    "casting",
    "rough",
    "wrapped rough",
    "wrapped dimple",
    "wrapped knurl",
    "wrapped tread plate",
    "blue marble",
    "marble",
    "simple wood",
    "wrapped brick",
    "wrapped textured brick",
    nullptr,
    "cubes",
    "solid clouds",
    "solid polka",
    "wrapped polka",
    "wrapped checker",
    "wrapped grid",
    "wrapped stripe",
};
const char* const kTextureSpaceNames[] = {
    "auto axis", "arbitrary plane2", "cylindrical2", "spherical2",
    "uv2",       "x plane2",         "y plane2",     "z plane2",
};

// Maps a range of kinds onto a name table: kind k is found at names[k - first], for count kinds.
// Transparency has first -1 and count 20, hence kinds -1 to 18. The second background set shares
// the table of the first but stops after 13 names, ahead of its null entry.
struct LibraryNames {
    int first;
    int count;
    const char* const* names;
};

// By type: 0 colour, 1 reflectance, 2 transparency, 3 displacement,
// 4 foreground, 5 background, 6 texture space, 7 the second background set.
const LibraryNames kLibraryNames[8] = {
    {0, 15, kColourShaderNames},
    {0, 10, kReflectanceNames},
    {-1, 20, kTransparencyShaderNames},
    {0, 21, kDisplacementShaderNames},
    {0, 3, kForegroundNames},
    {0, 15, kBackgroundNames},
    {0, 8, kTextureSpaceNames},
    {0, 13, kBackgroundNames},
};

}  // namespace

// Null means a type outside 0 to 7, a kind outside the type's range, or a gap in its table.
const char* LibraryShaderName(int type, int kind) {
    if (type < 0 || type > 7) return nullptr;
    const LibraryNames& row = kLibraryNames[type];
    if (kind < row.first || kind >= row.first + row.count) return nullptr;
    return row.names[kind - row.first];
}

int RegisterLibraryShader(int type, int kind) {
    // Both pointers are cleared first, so that after a failed registration they do not still name
    // the routines of an earlier shader.
    gCurrentShaderEvaluate = nullptr;
    gCurrentShaderPrepare = nullptr;
    const char* name = LibraryShaderName(type, kind);
    LiShaderRegistration routine = LiGetLibraryShader(type, kind);
    // Either lookup may come back empty, as for the gaps in the name tables; -1 reports that
    // without calling anything.
    if (!name || !routine) return -1;
    return routine(name);
}

void RegisterLibraryShaders() {
    for (int type = 0; type < 8; type++) {
        const LibraryNames& row = kLibraryNames[type];
        // Walks the gaps too; their -1 is ignored, so one kind without a shader does not stop the
        // rest.
        for (int kind = row.first; kind < row.first + row.count; kind++)
            RegisterLibraryShader(type, kind);
    }
}

// ---- Swatches ----

namespace {

// One full turn in radians.
constexpr float kTurn = 6.28318530717958647692f;

void SetVector(float v[3], float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

// Fills the sample for swatch sample (x, y); false when it lies off the shape.
bool PlaceSample(SwatchPlace place, int x, int y) {
    LiShadingSample& s = gShadingSample;
    // Maps pixel centres to -1 to 1, with y pointing up. For a swatch of 64 pixels, say, x = 0
    // gives 0.5 / 32 - 1 = -0.984 and x = 63 gives 0.984.
    float fx = (x + 0.5f) / (kSwatchSize / 2) - 1.0f;
    float fy = 1.0f - (y + 0.5f) / (kSwatchSize / 2);
    SetVector(s.unitI, 0, 0, -1);
    s.reverse = 0;
    s.primitive = nullptr;
    s.surface = nullptr;
    // A swatch is no pixel of a render (its points do not project to it):
    // image lookups read the nearest texel.
    s.pixel_x = s.pixel_y = -1.0f;
    s.ds = s.dt = 1.0f;
    SetVector(s.dPds, 1, 0, 0);
    SetVector(s.dPdt, 0, -1, 0);
    s.du = s.dv = 1.0f;
    if (place == SwatchPlace::kFlat) {
        // The flat swatch runs from 0 to 2 in s and t and from 0 to 1 in u and v. t grows
        // downwards, hence the negative y in P.
        s.s = fx + 1.0f;
        s.t = 1.0f - fy;
        SetVector(s.P, s.s, -s.t, 0);
        SetVector(s.N, 0, 0, 1);
        s.u = s.s * 0.5f;
        s.v = s.t * 0.5f;
        SetVector(s.dPdu, 1, 0, 0);
        SetVector(s.dPdv, 0, -1, 0);
    } else {
        float r2 = fx * fx + fy * fy;
        // Outside the unit circle there is no surface, and the caller keeps its grey pixel. The
        // rim itself is left out too, so z stays above zero.
        if (r2 >= 1.0f) return false;
        float z = std::sqrt(1.0f - r2);
        SetVector(s.P, fx, fy, z);
        SetVector(s.N, fx, fy, z);
        s.s = fx;
        s.t = -fy;
        float around = std::atan2(fy, fx);
        float polar = std::acos(z);
        s.u = around / kTurn;
        // atan2 gives angles from minus to plus half a turn; the lower half is moved up to keep u
        // within 0 to 1. Straight down is -0.25 and becomes 0.75.
        if (s.u < 0.0f) s.u += 1.0f;
        // Runs from 0 at the middle of the swatch to just under 0.25 at the rim, a quarter turn
        // away.
        s.v = polar / kTurn;
        SetVector(s.dPdu, -std::sin(around), std::cos(around), 0);
        // Unit vector towards the rim: z is the cosine of the polar angle and the root of r2 its
        // sine.
        SetVector(s.dPdv, std::cos(around) * z, std::sin(around) * z, -std::sqrt(r2));
    }
    std::memcpy(s.Pw, s.P, sizeof s.P);
    std::memcpy(s.Ng, s.N, sizeof s.N);
    // The eye sits 10 above the origin plane, straight over each sample, so the view is parallel
    // and agrees with unitI. modI is the length of I: 10 on the flat swatch, about 9 at the middle
    // of the sphere.
    SetVector(s.E, s.P[0], s.P[1], 10);
    SetVector(s.I, 0, 0, s.P[2] - 10);
    s.modI = 10 - s.P[2];
    return true;
}

// The pixel a swatch shows for the shaded sample at (x, y).
void SwatchPixel(SwatchShow show, int x, int y, float out[3]) {
    const LiShadingSample& s = gShadingSample;
    for (int c = 0; c < 3; c++) {
        if (show == SwatchShow::kNormal) {
            // Brings components from -1 to 1 into the visible range, so a zero component shows as
            // mid grey.
            out[c] = (s.N[c] + 1.0f) * 0.5f;
        } else if (show == SwatchShow::kOverChecker) {
            // Squares of 8 pixels: x = 8, y = 0 gives an odd sum and the lighter 0.6, x = 8, y = 8
            // an even one and 0.15.
            float behind = ((x / 8 + y / 8) & 1) ? 0.6f : 0.15f;
            // The checker shows through by the transmitted colour: Co 0.2 and To 0.5 over 0.6 give
            // 0.5. Any coverage missing from alpha adds more of it.
            out[c] = s.Co[c] + s.To[c] * behind;
            if (s.alpha < 1.0f) out[c] += (1.0f - s.alpha) * behind;
        } else {
            out[c] = s.Co[c];
        }
    }
}

uint8_t ToByte(float c) {
    if (!(c > 0.0f)) return 0;  // also NaN
    // Large values must be caught before the cast, since converting a float beyond the range of
    // uint8_t is undefined. Below that, adding 0.5 rounds: 0.5 becomes 128.
    if (c >= 1.0f) return 255;
    return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

}  // namespace

bool LoadPngRows(const std::string& path, int* width, int* height, int* channels,
                 std::vector<std::vector<uint8_t>>* rows) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    *channels = (image.format & PNG_FORMAT_FLAG_ALPHA) ? 4 : 3;
    // Asking for one of two formats makes libpng convert grey or palette images, so callers only
    // meet 3 or 4 channels of 8 bits. width, height and rows are filled only once the whole image
    // has been read.
    image.format = *channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return false;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    rows->clear();
    for (int y = 0; y < *height; y++) {
        auto* start = buffer.data() + static_cast<size_t>(y) * *width * *channels;
        rows->emplace_back(start, start + static_cast<size_t>(*width) * *channels);
    }
    return true;
}

namespace {

// Hands the swatch image to the display driver, writes it to <name>.png and
// compares it with the golden image.
std::string CompareSwatches(const std::string& name, int width,
                            const std::vector<std::vector<uint8_t>>& image) {
    KernelHarness& h = KernelHarness::Get();
    gShadingSample.pixel_x = gShadingSample.pixel_y = -1.0f;
    // Going through the driver puts the pixels into h.rows, which both WritePng and the comparison
    // below read. The rows hold three bytes a pixel, so bytes_per_pixel must be 3.
    LwDriverBeginImage(1, 0, 0, width, kSwatchSize, 1.0, 0);
    for (int y = 0; y < kSwatchSize; y++) LwDriverWriteScanline(y, image[y].data());
    LwDriverEndImage(1);

    const std::string written = name + ".png";
    // Written before the golden image is looked for, so that a missing or differing one still
    // leaves this run's picture to look at.
    if (!h.WritePng(written)) return "cannot write " + written;
    const std::string golden = std::string(KELVQ_TEST_DATA_DIR) + "/kernel/" + name + ".png";
    int golden_width = 0, golden_height = 0, channels = 0;
    std::vector<std::vector<uint8_t>> rows;
    if (!LoadPngRows(golden, &golden_width, &golden_height, &channels, &rows))
        return "no golden image " + golden + "; this run wrote " + written;
    // Has to come before the loops, which index the golden rows by this run's size.
    if (golden_width != width || golden_height != kSwatchSize || channels != 3)
        return "golden image " + golden + " has another size";
    int differing = 0, worst = 0;
    for (int y = 0; y < kSwatchSize; y++)
        for (int x = 0; x < width * 3; x++) {
            int d = std::abs(static_cast<int>(rows[y][x]) - static_cast<int>(h.rows[y][x]));
            // A channel may be off by 2: 100 against 102 passes, 103 counts. worst notes smaller
            // differences too, but is reported only when some channel failed. An empty result
            // means success.
            if (d > 2) differing++;
            if (d > worst) worst = d;
        }
    if (differing == 0) return "";
    return std::to_string(differing) + " channels differ from " + golden + " by up to " +
           std::to_string(worst) + "; this run wrote " + written;
}

}  // namespace

// Shades each swatch into its own square of one wide image, side by side, and returns what
// CompareSwatches says. Pixels off the shape keep the grey of 128.
std::string CheckSwatches(const std::string& name, const std::vector<Swatch>& swatches) {
    const int count = static_cast<int>(swatches.size());
    const int width = count * kSwatchSize;
    std::vector<std::vector<uint8_t>> image(kSwatchSize, std::vector<uint8_t>(width * 3, 128));
    for (int i = 0; i < count; i++) {
        const Swatch& swatch = swatches[i];
        // Set anew for each swatch, so a frame changed by one texture space does not reach the
        // next.
        gTextureFrame = LwTextureFrame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1.0f, {0, 0, 1}};
        float representative[3];
        LwPrepareState(swatch.state, representative);
        LwSetShadingContext(nullptr, nullptr, 0, 0);
        LwSelectShaders(swatch.state, 0, 0);
        if (swatch.space) LwPrepareShaderParameters(swatch.space->component, swatch.space->parameters);
        for (int y = 0; y < kSwatchSize; y++)
            for (int x = 0; x < kSwatchSize; x++) {
                if (!PlaceSample(swatch.place, x, y)) continue;
                // The texture space works on the sample just placed and must run before
                // LwShadeSample, whose shaders read the coordinates.
                if (swatch.space) swatch.space->component->evaluate_full(swatch.space->parameters);
                LwShadeSample();
                uint8_t* pixel = &image[y][(i * kSwatchSize + x) * 3];
                float shown[3];
                SwatchPixel(swatch.show, x, y, shown);
                for (int c = 0; c < 3; c++) pixel[c] = ToByte(shown[c]);
            }
    }
    return CompareSwatches(name, width, image);
}

// ---- Painted swatches (backgrounds, foregrounds, reflectance) ----

bool PlaceSwatchSample(SwatchPlace place, int x, int y) {
    // Gives paint callbacks in other test files the same sample placement that CheckSwatches uses.
    return PlaceSample(place, x, y);
}

// Like CheckSwatches, but paint supplies the colours. It gets the swatch index and x, y within
// that swatch, and must do its own shader set-up, as nothing is prepared here.
std::string CheckPaintedSwatches(const std::string& name, int count,
                                 const std::function<bool(int, int, int, float*)>& paint) {
    const int width = count * kSwatchSize;
    std::vector<std::vector<uint8_t>> image(kSwatchSize, std::vector<uint8_t>(width * 3, 128));
    for (int i = 0; i < count; i++)
        for (int y = 0; y < kSwatchSize; y++)
            for (int x = 0; x < kSwatchSize; x++) {
                float colour[3];
                // False leaves the pixel grey, and colour is then not read, so paint need not fill
                // it.
                if (!paint(i, x, y, colour)) continue;
                uint8_t* pixel = &image[y][(i * kSwatchSize + x) * 3];
                for (int c = 0; c < 3; c++) pixel[c] = ToByte(colour[c]);
            }
    return CompareSwatches(name, width, image);
}
