// The shader library's hot paths: a million samples per family of colour
// units (and through every texture space) against "plain2", and the noise
// against a plain per-corner reference of the same formula. Counters:
// "ratio" (time against the baseline) and "allocations" while shading.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/kernel.h"
#include "kernel/render/raytrace.h"
#include "kernel/shaders/noise.h"

namespace {

// Counts calls to the allocate and resize hooks; frees are not counted. It only grows, so
// RunFamilyWith takes the difference of two readings.
long gAllocations = 0;

void InstallCountingHooks() {
    // Value-initialised, so hooks that are not set here do not hold garbage.
    LiHooks hooks{};
    hooks.AllocateRenderMemory = [](long n) -> void* {
        if (n < 0) return nullptr;
        gAllocations++;
        // A request for zero bytes becomes one byte, because malloc(0) may return null and look
        // like a failure. The resize hook does the same, as realloc with size 0 may free the
        // block.
        return std::malloc(n ? n : 1);
    };
    hooks.FreeRenderMemory = [](void* p) { std::free(p); };
    hooks.ResizeRenderMemory = [](void* p, long n) -> void* {
        gAllocations++;
        return p ? std::realloc(p, n ? n : 1) : nullptr;
    };
    LiInstallHooks(&hooks);
}

// The position in this list is the kind number that StartLibrary registers the name under, and
// BM_TextureSpaces creates its spaces by the same names. Reordering it would attach names to other
// units.
const char* const kSpaces[] = {"auto axis", "arbitrary plane2", "cylindrical2", "spherical2",
                               "uv2",       "x plane2",         "y plane2",     "z plane2"};

// The kernel modules the library needs, and the library's colour and
// texture-space units under their names.
void StartLibrary() {
    // Each benchmark that needs the library calls this, and the library may run a benchmark
    // function several times, so the work is done on the first call alone.
    static bool started = false;
    if (started) return;
    started = true;
    // Installed before the modules start, so memory they request through the hooks comes from
    // malloc, as the free and realloc in the other hooks require.
    InstallCountingHooks();
    LwInitialiseShaderComponents();
    LwStateInitialise();
    LwInitialiseBackgrounds();
    LwInitialiseForegrounds();
    LwTextureSpaceInitialise();
    LwInitialiseShading();
    LwMakeRandomTable(100);
    gShaderLibraryVersion = kLwVersionText;
    const char* colours[] = {"plain2",
                             "wrapped image",
                             "blue marble",
                             "marble",
                             "simple wood",
                             "wrapped brick",
                             "wrapped textured brick",
                             "chrome",
                             "cubes",
                             "solid clouds",
                             "solid polka",
                             "wrapped polka",
                             "wrapped checker",
                             "wrapped grid",
                             "wrapped stripe"};
    // The array index is the unit's kind. LiGetLibraryShader returns a function, which is called
    // at once with the name that later lookups such as NewState use. The first argument picks the
    // family: 0 for colours here, 6 for texture spaces below.
    for (int kind = 0; kind < 15; kind++) LiGetLibraryShader(0, kind)(colours[kind]);
    for (int kind = 0; kind < 8; kind++) LiGetLibraryShader(6, kind)(kSpaces[kind]);
}

constexpr int kSamples = 1000000;

struct Family {
    std::vector<LiState*> states;
    std::vector<LiTextureSpace*> spaces;  // one per state, or none
};

// Creates a state with the named colour unit and prepares it. A caller that sets more parameters
// or shaders afterwards calls LwPrepareState again. The states go into static families and are
// kept until the program ends.
LiState* NewState(const char* name) {
    LiState* state = LiCreateState();
    LiSetColourShader(state, name);
    float colour[3];
    LwPrepareState(state, colour);
    return state;
}

// Sample i of n on the front of the unit sphere, with texture coordinates
// and parameters over two repeats.
void Place(int i, int n) {
    LiShadingSample& s = gShadingSample;
    // Samples fall on a 1000 x 1000 grid: y cycles quickly through the rows while x advances
    // slowly over the whole run. With n = 1,000,000 each cell is hit once; with n = 166,666, i =
    // 166,665 still reaches column 999. The largest product, 999,999 * 1000, fits in a 32-bit int.
    const int side = 1000;
    int x = (i * side / n) % side, y = i % side;
    // Cell centres mapped to about -0.899 to 0.899 on both axes.
    float fx = (x + 0.5f) / side * 1.8f - 0.9f, fy = (y + 0.5f) / side * 1.8f - 0.9f;
    // At the corners of the square fx * fx + fy * fy reaches about 1.62, so the fabs is what keeps
    // the square root from giving NaN there.
    float z = std::sqrt(std::fabs(1.0f - fx * fx - fy * fy));
    s.P[0] = s.Pw[0] = s.N[0] = fx;
    s.P[1] = s.Pw[1] = s.N[1] = fy;
    s.P[2] = s.Pw[2] = s.N[2] = z;
    // The incoming direction runs down -z, against normals whose z is not negative.
    s.unitI[0] = s.unitI[1] = 0;
    s.unitI[2] = -1;
    // s and t run from about 0.1 to 1.9, so patterns are sampled across the repeat at 1; u and v
    // are half of that and stay within 0 to 1.
    s.s = fx + 1.0f;
    s.t = fy + 1.0f;
    s.u = s.s * 0.5f;
    s.v = s.t * 0.5f;
    s.du = s.dv = s.ds = s.dt = 1.0f;
    s.dPds[0] = 1, s.dPds[1] = 0, s.dPds[2] = 0;
    s.dPdt[0] = 0, s.dPdt[1] = -1, s.dPdt[2] = 0;
    s.dPdu[0] = 1, s.dPdu[1] = 0, s.dPdu[2] = 0;
    s.dPdv[0] = 0, s.dPdv[1] = 1, s.dPdv[2] = 0;
}

// A million samples shared out over the family's units.
float ShadeFamily(const Family& family) {
    // The sum makes the result depend on each shaded sample; callers hand it to DoNotOptimize so
    // the work cannot be dropped.
    float sum = 0.0f;
    const int units = static_cast<int>(family.states.size());
    // Integer division drops the remainder: 6 units get 166,666 samples each, 999,996 in all, and
    // 8 units get exactly 125,000. An empty family would divide by zero.
    const int each = kSamples / units;
    for (int u = 0; u < units; u++) {
        // Context, shader selection and texture-space parameters are set once per unit, outside
        // the sample loop, so their cost is spread over many samples.
        LwSetShadingContext(nullptr, nullptr, 0, 0);
        LwSelectShaders(family.states[u], 0, 0);
        LiTextureSpace* space = family.spaces.empty() ? nullptr : family.spaces[u];
        if (space) LwPrepareShaderParameters(space->component, space->parameters);
        for (int i = 0; i < each; i++) {
            // Fills the shared gShadingSample afresh, so changes a shader made to these fields do
            // not carry over into the next sample.
            Place(i, each);
            // Has to come after Place, which would overwrite any texture coordinates the space had
            // written, and before LwShadeSample, which shades from the same global sample.
            if (space) space->component->evaluate_full(space->parameters);
            LwShadeSample();
            sum += gShadingSample.Co[0];
        }
    }
    return sum;
}

// Takes the fastest of three runs, since interruptions from other work can only make a run longer.
// The run is passed in so that foregrounds and backgrounds can be timed the same way.
double Seconds(float (*run)(const Family&), const Family& family) {
    double best = 1e30;
    for (int r = 0; r < 3; r++) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(run(family));
        std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        if (d.count() < best) best = d.count();
    }
    return best;
}

// Measured beside each family so that both see the same machine load.
double BaselineSeconds() {
    // Built on the first call, so StartLibrary must have registered "plain2" by then; the
    // benchmarks that get here call it first.
    static Family plain{{NewState("plain2")}, {}};
    // The baseline is ShadeFamily on "plain2" whatever run the caller times, so the foreground and
    // background ratios are also against a million plain samples.
    return Seconds(ShadeFamily, plain);
}

// The count is read around the benchmark loop alone: families are built before this call and the
// baseline comes after it. It is the total over all iterations, so zero means shading requested no
// memory. The ratio comes from separate best-of-three timings, not from the loop's own time.
void RunFamilyWith(benchmark::State& state, float (*run)(const Family&), const Family& family) {
    long before = gAllocations;
    for (auto _ : state) benchmark::DoNotOptimize(run(family));
    state.counters["allocations"] = static_cast<double>(gAllocations - before);
    state.counters["ratio"] = Seconds(run, family) / BaselineSeconds();
}

void RunFamily(benchmark::State& state, const Family& family) {
    RunFamilyWith(state, ShadeFamily, family);
}

// A 64 x 64 image of `bytes` channels under a new handle.
int32_t BenchTexture(int bytes) {
    // Static storage keeps the pixels valid after the return, whether or not the texture refers to
    // them. The buffer has room for three channels, so `bytes` must not exceed 3. Values climb in
    // steps of 7 and wrap at 256: pixel byte 37 is 259 - 256 = 3.
    static unsigned char pixels[64 * 64 * 3];
    for (int i = 0; i < 64 * 64 * 3; i++) pixels[i] = static_cast<unsigned char>(i * 7);
    LiTexture* texture = LiCreateImageTexture(pixels, bytes, 64, 64, nullptr);
    return LiNewHandle(texture, 64 * 64 * bytes);
}

// The baseline measured against itself, so its ratio should be near 1; how far it strays shows the
// noise in the other ratios.
void BM_Plain2(benchmark::State& state) {
    StartLibrary();
    // Static because the benchmark library may call this function repeatedly while it settles on
    // an iteration count; the states are then built once.
    static Family family{{NewState("plain2")}, {}};
    RunFamily(state, family);
}
BENCHMARK(BM_Plain2)->Unit(benchmark::kMillisecond);

void BM_WrappedPatterns(benchmark::State& state) {
    StartLibrary();
    static Family family{
        {NewState("wrapped stripe"), NewState("wrapped grid"), NewState("wrapped checker"),
         NewState("wrapped polka"), NewState("wrapped brick"), NewState("wrapped textured brick")},
        {}};
    RunFamily(state, family);
}
BENCHMARK(BM_WrappedPatterns)->Unit(benchmark::kMillisecond);

void BM_SolidTextures(benchmark::State& state) {
    StartLibrary();
    static Family family{{NewState("solid polka"), NewState("cubes"), NewState("solid clouds"),
                          NewState("simple wood"), NewState("marble"), NewState("blue marble")},
                         {}};
    RunFamily(state, family);
}
BENCHMARK(BM_SolidTextures)->Unit(benchmark::kMillisecond);

void BM_ImageAndChrome(benchmark::State& state) {
    StartLibrary();
    static Family family = [] {
        int32_t id = BenchTexture(3);
        LiState* image = NewState("wrapped image");
        LiSetColourParameter(image, "texture", &id);
        float colour[3];
        // NewState prepared the state before it had a texture, so it is prepared again now that
        // the parameter is set.
        LwPrepareState(image, colour);
        return Family{{image, NewState("chrome")}, {}};
    }();
    RunFamily(state, family);
}
BENCHMARK(BM_ImageAndChrome)->Unit(benchmark::kMillisecond);

void BM_TextureSpaces(benchmark::State& state) {
    StartLibrary();
    static Family family = [] {
        Family f;
        // One checker state is shared by the eight entries, so the entries differ in their texture
        // space alone. The two vectors are filled in step because ShadeFamily pairs them by index.
        LiState* checker = NewState("wrapped checker");
        for (const char* name : kSpaces) {
            f.states.push_back(checker);
            f.spaces.push_back(LiCreateTextureSpace(name));
        }
        return f;
    }();
    RunFamily(state, family);
}
BENCHMARK(BM_TextureSpaces)->Unit(benchmark::kMillisecond);

// ---- Transparency and displacement families ----

// The transparency units (kind -1 is the cone flare) and the displacement
// units (13 has none) under their names.
const char* const kTransparencies[] = {"cone flare",      "no trans",
                                       "plain2",          "wrapped image",
                                       "eroded",          "wrapped grid",
                                       "radial flare",    "edge density",
                                       "simple",          "blue marble",
                                       "marble",          "simple wood",
                                       "wrapped brick",   "wrapped textured brick",
                                       "cubes",           "solid clouds",
                                       "solid polka",     "wrapped polka",
                                       "wrapped checker", "wrapped stripe"};
// This list and the next split the 20 registered displacement names into 12 and 8. The units are
// looked up by name, so spellings must match those in StartTransparencyAndDisplacement, but the
// order here is free.
const char* const kWrappedDisplacements[] = {
    "no bumps",      "wrapped bump map",    "wrapped rough", "wrapped dimple",
    "wrapped knurl", "wrapped tread plate", "wrapped brick", "wrapped textured brick",
    "wrapped polka", "wrapped checker",     "wrapped grid",  "wrapped stripe"};
const char* const kSolidDisplacements[] = {"casting",     "rough", "blue marble",  "marble",
                                           "simple wood", "cubes", "solid clouds", "solid polka"};

void StartTransparencyAndDisplacement() {
    static bool started = false;
    if (started) return;
    started = true;
    StartLibrary();
    // Kinds start at -1, hence the index shift: kind -1 takes entry 0, "cone flare", and kind 18
    // takes entry 19, "wrapped stripe".
    for (int kind = -1; kind <= 18; kind++) LiGetLibraryShader(2, kind)(kTransparencies[kind + 1]);
    const char* displacements[] = {"no bumps",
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
                                   "wrapped stripe"};
    // The array index is the kind, so the null entry at 13 holds the place of the missing unit and
    // keeps "cubes" at 14.
    for (int kind = 0; kind <= 20; kind++)
        if (displacements[kind]) LiGetLibraryShader(3, kind)(displacements[kind]);
}

// A state with a white colour and the named transparency or displacement.
LiState* NewStageState(int transparency, const char* name) {
    LiState* state = LiCreateState();
    if (transparency) {
        LiSetTransparencyShader(state, name);
        // This unit and the bump map below are the ones given a texture here; the others run on
        // their default parameters.
        if (std::strcmp(name, "wrapped image") == 0) {
            int32_t id = BenchTexture(3);
            LiSetTransparencyParameter(state, "texture", &id);
        }
    } else {
        LiSetDisplacementShader(state, name);
        if (std::strcmp(name, "wrapped bump map") == 0) {
            // The bump map gets a one-channel image, with its 64 x 64 size passed as separate
            // parameters; the transparency image above has three channels.
            int32_t id = BenchTexture(1), size = 64;
            LiSetDisplacementParameter(state, "texture", &id);
            LiSetDisplacementParameter(state, "width", &size);
            LiSetDisplacementParameter(state, "height", &size);
        }
    }
    float colour[3];
    // Prepared last, after the shader and its parameters are in place.
    LwPrepareState(state, colour);
    return state;
}

// One state per name.
template <size_t N>
Family StageFamily(int transparency, const char* const (&names)[N]) {
    // The array length is deduced, so a longer name list needs no change here. `spaces` stays
    // empty, which makes ShadeFamily skip the texture-space step. Samples per unit follow from the
    // length: 50,000 for the 20 transparencies, 83,333 for the 12 wrapped displacements.
    Family f;
    for (const char* name : names) f.states.push_back(NewStageState(transparency, name));
    return f;
}

void BM_Transparencies(benchmark::State& state) {
    StartTransparencyAndDisplacement();
    static Family family = StageFamily(1, kTransparencies);
    RunFamily(state, family);
}
BENCHMARK(BM_Transparencies)->Unit(benchmark::kMillisecond);

void BM_WrappedDisplacements(benchmark::State& state) {
    StartTransparencyAndDisplacement();
    static Family family = StageFamily(0, kWrappedDisplacements);
    RunFamily(state, family);
}
BENCHMARK(BM_WrappedDisplacements)->Unit(benchmark::kMillisecond);

void BM_SolidDisplacements(benchmark::State& state) {
    StartTransparencyAndDisplacement();
    static Family family = StageFamily(0, kSolidDisplacements);
    RunFamily(state, family);
}
BENCHMARK(BM_SolidDisplacements)->Unit(benchmark::kMillisecond);

// ---- Reflectance, foregrounds and backgrounds ----

const char* const kReflectances[] = {"constant2", "matte2",     "metal2",     "plastic2",
                                     "chrome 2D", "conductor",  "dielectric", "glass",
                                     "mirror",    "environment"};

// Their units under their names; reflectance without lights and with
// secondary rays disabled.
void StartSceneShaders() {
    static bool started = false;
    if (started) return;
    started = true;
    StartLibrary();
    for (int kind = 0; kind < 10; kind++) LiGetLibraryShader(1, kind)(kReflectances[kind]);
    const char* foregrounds[] = {"no fore", "fog", "depth cue"};
    for (int kind = 0; kind < 3; kind++) LiGetLibraryShader(4, kind)(foregrounds[kind]);
    const char* backgrounds[] = {"plain2", "graduated",   "clouds",         "image",  "brick",
                                 "polka",  "blue marble", "textured brick", "marble", "stripe",
                                 "grid",   "checker",     "horizon",        nullptr,  "alpha"};
    // The null entry at 13 keeps "alpha" at kind 14, as with the displacements.
    for (int kind = 0; kind < 15; kind++)
        if (backgrounds[kind]) LiGetLibraryShader(5, kind)(backgrounds[kind]);
    // Matches the 1000 x 1000 positions that EvaluateBackgrounds steps through.
    LiSetImageSize(1000, 1000, 1.0, 1.0);
    LwDisableSecondaryRays();
}

void BM_Reflectance(benchmark::State& state) {
    StartSceneShaders();
    static Family family = [] {
        Family f;
        for (const char* name : kReflectances) {
            // The colour is "plain2" in all ten states, so they differ in reflectance alone. The
            // second LwPrepareState is needed because NewState prepared the state before the
            // reflectance was chosen.
            LiState* s = NewState("plain2");
            LiSetReflectanceShader(s, name);
            float colour[3];
            LwPrepareState(s, colour);
            f.states.push_back(s);
        }
        return f;
    }();
    RunFamily(state, family);
}
BENCHMARK(BM_Reflectance)->Unit(benchmark::kMillisecond);

// Filled once by the static initialiser in BM_Foregrounds. It must not be empty when
// ShadeForegrounds runs, which divides by its size.
std::vector<LiForeground*> gForegrounds;

// A million samples of the family's first state shared out over the
// foregrounds, each the last stage in turn.
float ShadeForegrounds(const Family& family) {
    float sum = 0.0f;
    const int each = kSamples / static_cast<int>(gForegrounds.size());
    for (LiForeground* foreground : gForegrounds) {
        LiSetForeground(foreground);
        LwSetShadingContext(nullptr, nullptr, 0, 0);
        LwSelectShaders(family.states[0], 0, 0);
        for (int i = 0; i < each; i++) {
            Place(i, each);
            // Place leaves E alone, so it is set here. From (0, 0, 5) the samples are between 4.0
            // and about 5.1 away: the squared distance is 26 - 10z on the sphere, with z from 1
            // down to 0. That lies within the 4 to 6 range set in BM_Foregrounds.
            gShadingSample.E[0] = gShadingSample.E[1] = 0.0f;
            gShadingSample.E[2] = 5.0f;
            LwShadeSample();
            sum += gShadingSample.Co[0];
        }
    }
    // The foreground is global, so it is cleared; otherwise the baseline timed straight
    // afterwards, and later benchmarks, would be shaded through the last one.
    LiSetForeground(nullptr);
    return sum;
}

void BM_Foregrounds(benchmark::State& state) {
    StartSceneShaders();
    static Family family = [] {
        for (const char* name : {"no fore", "fog", "depth cue"}) {
            LiForeground* f = LiCreateForeground(name);
            int from_eye = 1;
            float near = 4.0f, far = 6.0f;
            LiSetForegroundParameter(f, "from_eye", &from_eye);
            LiSetForegroundParameter(f, "near_eye", &near);
            LiSetForegroundParameter(f, "far_eye", &far);
            LiSetForegroundParameter(f, "distance_eye", &far);
            // Done once here, after the parameters are set, because ShadeForegrounds does not
            // prepare them itself.
            LwPrepareShaderParameters(f->component, f->parameters);
            gForegrounds.push_back(f);
        }
        // A single state is enough, as ShadeForegrounds reads states[0] and varies the foreground
        // instead.
        return Family{{NewState("plain2")}, {}};
    }();
    RunFamilyWith(state, ShadeForegrounds, family);
}
BENCHMARK(BM_Foregrounds)->Unit(benchmark::kMillisecond);

// Filled once by the static initialiser in BM_Backgrounds; EvaluateBackgrounds divides by its
// size.
std::vector<LiBackground*> gBackgrounds;

// A million image positions shared out over the backgrounds.
float EvaluateBackgrounds(const Family&) {
    float sum = 0.0f;
    // With 14 backgrounds this is 71,428 positions each, 999,992 in all.
    const int each = kSamples / static_cast<int>(gBackgrounds.size());
    LiShadingSample& s = gShadingSample;
    for (LiBackground* background : gBackgrounds) {
        LwPrepareShaderParameters(background->component, background->parameters);
        for (int i = 0; i < each; i++) {
            // The same pattern as in Place: the column advances slowly, the row cycles. xi and yi
            // are the pixel centres scaled to 0 to 1, so column 0 gives 0.0005 and column 999
            // gives 0.9995.
            s.xp = (i * 1000 / each) % 1000;
            s.yp = i % 1000;
            s.xi = (s.xp + 0.5f) * 0.001f;
            s.yi = (s.yp + 0.5f) * 0.001f;
            // Calls the unit directly instead of going through LwShadeSample, and reads its result
            // from Cb.
            background->component->evaluate_full(background->parameters);
            sum += s.Cb[0];
        }
    }
    return sum;
}

void BM_Backgrounds(benchmark::State& state) {
    StartSceneShaders();
    // The handle is made from this buffer itself, not from a texture object as in BenchTexture, so
    // it is static to stay valid for as long as the background may read it.
    static unsigned char pixels[64 * 64 * 3];
    static Family family = [] {
        for (int i = 0; i < 64 * 64 * 3; i++) pixels[i] = static_cast<unsigned char>(i * 5);
        int32_t id = LiNewHandle(pixels, sizeof pixels);
        int32_t side = 64;
        for (const char* name :
             {"plain2", "graduated", "clouds", "image", "brick", "polka", "blue marble",
              "textured brick", "marble", "stripe", "grid", "checker", "horizon", "alpha"}) {
            LiBackground* b = LiCreateBackground(name);
            if (std::string(name) == "image") {
                LiSetBackgroundParameter(b, "texture", &id);
                LiSetBackgroundParameter(b, "width", &side);
                LiSetBackgroundParameter(b, "height", &side);
            }
            gBackgrounds.push_back(b);
        }
        // Empty because EvaluateBackgrounds ignores its argument, which is there to fit the
        // signature RunFamilyWith takes.
        return Family{};
    }();
    RunFamilyWith(state, EvaluateBackgrounds, family);
}
BENCHMARK(BM_Backgrounds)->Unit(benchmark::kMillisecond);

// ---- Noise against the per-corner formula ----

double Fall(double t) {
    // The cubic 2|t|^3 - 3t^2 + 1, symmetric about zero: 1 at t = 0, 0.5 at 0.5 and 0 from 1
    // outwards, so a corner has no effect beyond one cell.
    double a = std::fabs(t);
    return a >= 1.0 ? 0.0 : (2.0 * a - 3.0) * t * t + 1.0;
}

// Sums the contributions of the eight corners of the cell around p. It reads the kernel's own
// tables, so LwInitialiseNoise must have run, as RunNoise ensures.
float ReferenceNoise3(const float p[3]) {
    const float* table = LwNoiseTable();
    const int32_t* perm = LwNoisePermutation();
    int cell[3];
    float offset[3];
    for (int a = 0; a < 3; a++) {
        float q = p[a];
        // Infinity and NaN stop here, since converting the NaN that fmod would give to an int is
        // undefined.
        if (!std::isfinite(q)) return 0.0f;
        // The lattice repeats every 512 units and fmod keeps the sign, so negative values are
        // shifted up: -0.25 becomes 511.75, cell 511 with offset 0.75. A tiny negative value can
        // round to exactly 512, which the % 512 in the lookups below brings back to 0.
        double r = std::fmod(static_cast<double>(q), 512.0);
        q = static_cast<float>(q < 0.0f ? r + 512.0 : r);
        cell[a] = static_cast<int>(std::floor(q));
        offset[a] = q - static_cast<float>(cell[a]);
    }
    float sum = 0.0f;
    for (int a = 0; a < 2; a++)
        for (int b = 0; b < 2; b++)
            for (int e = 0; e < 2; e++) {
                // The corner is hashed z first, then y, then x, each result shifting the next
                // lookup. The modulo also wraps the far corner of cell 511 to 0.
                int position =
                    perm[(cell[0] + a + perm[(cell[1] + b + perm[(cell[2] + e) % 512]) % 512]) %
                         512];
                const float* g = table + position;
                float dx = offset[0] - a, dy = offset[1] - b, dz = offset[2] - e;
                // A value plus a slope: g[0] serves both as the corner's value and as its x
                // gradient, with g[1] and g[2] for y and z.
                double v = static_cast<double>(g[0]) + static_cast<double>(g[0]) * dx +
                           static_cast<double>(g[1]) * dy + static_cast<double>(g[2]) * dz;
                if (v == 0.0) continue;
                // Rounding to float after each factor, in the order x, y, z, is part of the
                // result: RunNoise compares with !=, so regrouping the products could change the
                // last bit and fail the check.
                float r = static_cast<float>(v * Fall(dx));
                r = static_cast<float>(r * Fall(dy));
                sum += static_cast<float>(r * Fall(dz));
            }
    return sum;
}

float ReferenceTurbulence3(const float p[3], int octaves) {
    int n = octaves >= 10 ? 10 : octaves;
    if (n <= 0) return 0.0f;
    // The first of n weights halving from it that add up to 1.
    float amp = std::ldexp(1.0f, n - 1) / static_cast<float>((1 << n) - 1);
    float q[3] = {p[0], p[1], p[2]}, sum = 0.0f;
    for (int i = 0; i < n; i++) {
        // For four octaves the weights are 8/15, 4/15, 2/15 and 1/15, on the point scaled by 1, 2,
        // 4 and 8. The absolute value is taken per octave, so octaves cannot cancel each other.
        sum = sum + std::fabs(amp * ReferenceNoise3(q));
        for (float& c : q) c = c * 2.0f;
        amp = amp * 0.5f;
    }
    return sum;
}

std::vector<float> NoisePoints() {
    std::vector<float> points(3 * 4096);
    // Reseeded on each call, so both noise benchmarks and repeated runs use the same 4096 points.
    LwSeedRandom(5);
    // Draws below 0.25 give negative coordinates, which exercises the wrap-around too: 0.1 becomes
    // -90 and 0.5 becomes 150.
    for (float& c : points) c = (LwRandom() - 0.25f) * 600.0f;
    return points;
}

// Best of five timings, each of 20 passes over the points, or 81,920 calls for 4096 points. The
// callable is a template parameter, so the compiler can inline it for both sides alike.
template <typename Fn>
double TimePoints(const std::vector<float>& points, Fn fn) {
    double best = 1e30;
    for (int r = 0; r < 5; r++) {
        float sum = 0.0f;
        auto start = std::chrono::steady_clock::now();
        for (int rep = 0; rep < 20; rep++)
            for (size_t i = 0; i < points.size(); i += 3) sum += fn(&points[i]);
        std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(sum);
        if (d.count() < best) best = d.count();
    }
    return best;
}

template <typename Fast, typename Reference>
void RunNoise(benchmark::State& state, Fast fast, Reference reference) {
    StartLibrary();
    // Comes before the comparison, because the reference reads the noise tables directly.
    LwInitialiseNoise();
    const std::vector<float> points = NoisePoints();
    // Requires bit-equal values at each point before anything is timed, so a speed figure is
    // reported only for matching results. On a mismatch the function returns without entering the
    // benchmark loop.
    for (size_t i = 0; i < points.size(); i += 3)
        if (fast(&points[i]) != reference(&points[i])) {
            state.SkipWithError("noise differs from the per-corner formula");
            return;
        }
    // One iteration covers the whole point set, so the reported time is for 4096 evaluations, not
    // one.
    for (auto _ : state) {
        float sum = 0.0f;
        for (size_t i = 0; i < points.size(); i += 3) sum += fast(&points[i]);
        benchmark::DoNotOptimize(sum);
    }
    // Below 1 means the kernel's version is faster than the reference.
    state.counters["ratio"] = TimePoints(points, fast) / TimePoints(points, reference);
}

void BM_Noise3(benchmark::State& state) {
    RunNoise(
        state, [](const float* p) { return LwNoise3(p); },
        [](const float* p) { return ReferenceNoise3(p); });
}
BENCHMARK(BM_Noise3);

// Both sides must use the same octave count, here 4, or the equality check in RunNoise would fail.
void BM_Turbulence3(benchmark::State& state) {
    RunNoise(
        state, [](const float* p) { return LwTurbulence3(p, 4); },
        [](const float* p) { return ReferenceTurbulence3(p, 4); });
}
BENCHMARK(BM_Turbulence3);

}  // namespace
