// The render environment: start-up and shut-down, camera and image
// settings, the viewing data derived from them, and the scan loop.
#include <cmath>
#include <vector>

#include "geometry_fixture.h"
#include "mockshader.h"

namespace {

using EnvironmentTest = GeometryTest;

void Set3(float v[3], float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

double Length(const float v[3]) {
    return std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
}

TEST(KernelStartUp, InitialiseTerminateAndAgainLeaksNothing) {
    KernelHarness& h = KernelHarness::Get();
    h.Reset();
    h.Install();
    for (int round = 0; round < 2; ++round) {
        LiInitialise();
        LiInitialise();  // a second start changes nothing
        LiCreateStandardSurfaceShaders();
        LiCreateStandardLights();
        LiState* state = LiCreateState();
        LiSetReflectanceShader(state, "plastic");
        const float c[3] = {0, 0, 0};
        LiPrimitive* sphere = LiCreateSphere(c, 1.0);
        LiPrimitive* list[] = {sphere};
        LiSetRenderPrimitives(list, 1);
        LiLight* light = LiCreateLight("spot");
        LiSetLights(1, &light);
        LiRefinement* r = LiNewRefinement();
        LiSetPrimitiveRefinement(sphere, r);
        // What the application made and holds blocks of its own, it deletes.
        LiDeleteState(state);
        LiTerminate();
        LiTerminate();  // stopping twice does nothing
        EXPECT_EQ(h.live_blocks, 0) << "round " << round;
    }
    EXPECT_TRUE(h.MessagesOf(-1).empty());
}

// A ray cast straight after a restart, before any render chose the stages,
// is shaded without the foreground, lights and shaders the last run chose:
// those went with it.
TEST(KernelStartUp, ARestartForgetsTheShadingStagesOfTheLastRun) {
    KernelHarness& h = KernelHarness::Get();
    h.Reset();
    h.Install();
    LiInitialise();
    LiCreateStandardSurfaceShaders();
    LiCreateStandardLights();
    RegisterMock(LiRegisterForegroundShader, "fog");
    LiForeground* fog = LiCreateForeground("fog");
    LiSetForeground(fog);
    LiLight* light = LiCreateLight("distant");
    LiSetLights(1, &light);
    const float ambient[3] = {0.1f, 0.1f, 0.1f};
    LwSetShadingContext(light, ambient, 0, 0);
    LiState* state = LiCreateState();
    LiSetReflectanceShader(state, "plastic");
    LwSelectShaders(state, 0, 0);
    ASSERT_NE(gShadingStages.foreground, nullptr);
    LiSetForeground(nullptr);
    LiDeleteForeground(fog);
    LiDeleteState(state);
    LiTerminate();
    LiInitialise();
    EXPECT_EQ(gShadingStages.foreground, nullptr);
    EXPECT_EQ(gShadingStages.lights, nullptr);
    EXPECT_EQ(gShadingStages.reflectance, nullptr);
    EXPECT_EQ(gShadingStages.reflectance_block, nullptr);
    LiTerminate();
    EXPECT_EQ(h.live_blocks, 0);
}

TEST_F(EnvironmentTest, StartUpValues) {
    int w, ht, mode, type, pen, perspective;
    double aspect, scale, hither, yon, angle;
    LiGetImageSize(&w, &ht, &aspect, &scale);
    EXPECT_EQ(w, 768);
    EXPECT_EQ(ht, 576);
    EXPECT_EQ(aspect, 1.0);
    float eye[3], target[3], up[3];
    LiGetCamera(eye, target, up, &perspective, &angle);
    EXPECT_EQ(eye[0], 1.0f);
    EXPECT_EQ(up[2], 1.0f);
    EXPECT_EQ(perspective, 1);
    EXPECT_EQ(angle, 90.0);
    LiGetHitherYon(&hither, &yon);
    EXPECT_EQ(hither, 1.0);
    EXPECT_EQ(yon, 1000.0);
    LiGetRenderMode(&mode);
    LiGetPixelType(&type);
    LiGetWireframePen(&pen);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(pen, 8);
    int x0, x1, y0, y1;
    LiGetRenderRegion(&x0, &x1, &y0, &y1);
    EXPECT_EQ(x1, 767);
    EXPECT_EQ(y1, 575);
    EXPECT_NEAR(gLwEnvironment.angle_radians, 1.5707964f, 1e-7);
    // The size outlives a restart; the camera does not.
    LiSetImageSize(320, 200, 1.0, 1.0);
    const float e2[3] = {5, 5, 5};
    LiSetCamera(e2, target, up, 1, 45.0);
    LiTerminate();
    LiInitialise();
    LiGetImageSize(&w, &ht, &aspect, &scale);
    EXPECT_EQ(w, 320);
    LiGetCamera(eye, target, up, &perspective, &angle);
    EXPECT_EQ(eye[0], 1.0f);
    LiSetImageSize(768, 576, 1.0, 1.0);
}

TEST_F(EnvironmentTest, DegenerateCamerasAreRepaired) {
    const LwEnvironment& e = gLwEnvironment;
    float eye[3], target[3], up[3];
    Set3(eye, 2, 3, 4);
    Set3(up, 0, 0, 1);
    LiSetCamera(eye, eye, up, 1, 60.0);
    EXPECT_EQ(e.D[0], -1.0f);
    EXPECT_EQ(e.D[1], 0.0f);
    EXPECT_EQ(e.view_target[0], 1.0f);
    EXPECT_EQ(e.view_target[1], 3.0f);

    // Up along the view: (0, 0, 1), or (0, 1, 0) when looking along z.
    Set3(target, 2, 3, 0);
    LiSetCamera(eye, target, up, 1, 60.0);
    EXPECT_EQ(e.view_up[1], 1.0f);
    Set3(target, 12, 3, 4);
    Set3(up, 1, 0, 0);
    LiSetCamera(eye, target, up, 1, 60.0);
    EXPECT_EQ(e.view_up[2], 1.0f);
    // U right, V down: for a view along +x with z up, U = -y and V = -z.
    EXPECT_NEAR(e.U[1], -1.0f, 1e-6);
    EXPECT_NEAR(e.V[2], -1.0f, 1e-6);

    // Angles: 200 is used as 179, 0 as 0.001; the given angle is kept.
    double angle;
    int perspective;
    LiSetCamera(eye, target, up, 1, 200.0);
    EXPECT_EQ(e.angle, 179.0f);
    LiGetCamera(eye, target, up, &perspective, &angle);
    EXPECT_EQ(angle, 200.0);
    LiSetCamera(eye, target, up, 1, 0.0);
    EXPECT_EQ(e.angle, 0.001f);
    // A parallel view keeps its width.
    LiSetCamera(eye, target, up, 0, 500.0);
    EXPECT_EQ(e.angle, 500.0f);
    LiSetCamera(eye, target, up, 1, 500.0);
    EXPECT_EQ(e.angle, 179.0f);
    LiSetCamera(eye, target, up, 0, 500.0);
    EXPECT_EQ(e.angle, 500.0f);
}

TEST_F(EnvironmentTest, ImageFrameSpansTheViewAngle) {
    const LwEnvironment& e = gLwEnvironment;
    float eye[3], target[3], up[3];
    Set3(eye, 0, 0, 0);
    Set3(target, 10, 0, 0);
    Set3(up, 0, 0, 1);
    LiSetImageSize(400, 100, 1.0, 1.0);
    LiSetCamera(eye, target, up, 1, 90.0);
    LwUpdateEnvironment();
    EXPECT_NEAR(Length(e.scaled_V), 2.0, 1e-5);
    EXPECT_NEAR(Length(e.scaled_U), 8.0, 1e-5);
    // The corner ray leaves through the top-left of the image.
    float direction[3];
    LwEyeRayDirection(direction, 0.0f, 0.0f);
    EXPECT_NEAR(direction[1] / direction[0], 4.0, 1e-5);
    EXPECT_NEAR(direction[2] / direction[0], 1.0, 1e-5);
    // Parallel: the eye ray is the view direction, and the width spans the
    // shorter side.
    LiSetCamera(eye, target, up, 0, 3.0);
    LwUpdateEnvironment();
    EXPECT_NEAR(Length(e.scaled_V), 3.0, 1e-5);
    LwEyeRayDirection(direction, 0.3f, 0.9f);
    EXPECT_EQ(direction[0], 1.0f);
    // The eye vector is negative on the side of a plane that faces the eye.
    EXPECT_EQ(e.eye_vector[0], 1.0);
    EXPECT_EQ(e.eye_vector[3], 0.0);
    LiSetCamera(eye, target, up, 1, 90.0);
    LwUpdateEnvironment();
    EXPECT_EQ(e.eye_vector[3], -1.0);
    LiSetImageSize(768, 576, 1.0, 1.0);
}

TEST_F(EnvironmentTest, PixelRaysAndProjectionAgree) {
    float eye[3], target[3], up[3];
    Set3(eye, 3, -4, 2);
    Set3(target, 0, 0, 0.5f);
    Set3(up, 0, 0, 1);
    LiSetImageSize(64, 48, 1.0, 1.0);
    LiSetCamera(eye, target, up, 1, 50.0);
    LiSetHitherYon(0.5, 100.0);
    // A point along the ray of a pixel projects back into that pixel (the
    // ray steps by size - 1, so take pixels near the centre).
    for (int column : {30, 31, 32}) {
        for (int row : {22, 23, 24}) {
            const float pixel[2] = {float(column), float(row)};
            float origin[3], direction[3];
            LiGetPixelRay(origin, direction, pixel);
            EXPECT_NEAR(Length(direction), 1.0, 1e-5);
            float point[3], back[2];
            for (int i = 0; i < 3; ++i) point[i] = origin[i] + 5.0f * direction[i];
            LiWorldToPixel(back, point);
            EXPECT_NEAR(back[0], column, 1.0f);
            EXPECT_NEAR(back[1], row, 1.0f);
        }
    }
    // The view centre lands at the image centre; points off the image clamp.
    float pixel[2];
    LiWorldToPixel(pixel, target);
    EXPECT_NEAR(pixel[0], 32.0f, 1.0f);
    EXPECT_NEAR(pixel[1], 24.0f, 1.0f);
    const float clip_far[4] = {-5.0f, 5.0f, 0.5f, 1.0f};
    LiScreenToPixel(pixel, clip_far);
    EXPECT_EQ(pixel[0], 0.0f);
    EXPECT_EQ(pixel[1], 0.0f);
    const float clip_w[4] = {2.0f, -4.0f, 0.5f, 2.0f};  // (1, -2) after the divide
    LiScreenToPixel(pixel, clip_w);
    EXPECT_EQ(pixel[0], 63.0f);
    EXPECT_EQ(pixel[1], 47.0f);

    // A side of one pixel uses the centre ray rather than dividing by 0.
    LiSetImageSize(1, 1, 1.0, 1.0);
    const float only[2] = {0, 0};
    float origin[3], direction[3];
    LiGetPixelRay(origin, direction, only);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(direction[i]));
        EXPECT_NEAR(direction[i], gLwEnvironment.D[i], 1e-6);
    }
    LiSetImageSize(768, 576, 1.0, 1.0);
}

TEST_F(EnvironmentTest, RegionsAndSizes) {
    const LwEnvironment& e = gLwEnvironment;
    LiSetRenderRegion(500, 10, -5, 2000);
    EXPECT_EQ(e.x0, 10);
    EXPECT_EQ(e.x1, 500);
    EXPECT_EQ(e.y0, 0);
    EXPECT_EQ(e.y1, 575);
    EXPECT_EQ(e.region_width, 491);
    EXPECT_EQ(e.region_height, 576);
    EXPECT_NEAR(e.left, 2.0 * 10 / 768 - 1, 1e-6);
    EXPECT_NEAR(e.right, 2.0 * 501 / 768 - 1, 1e-6);
    EXPECT_EQ(e.top, 1.0f);
    EXPECT_EQ(e.bottom, -1.0f);
    int x0, x1, y0, y1;
    LiGetRenderRegion(&x0, &x1, &y0, &y1);
    EXPECT_EQ(x0, 500);
    EXPECT_EQ(y1, 2000);
    // The size resets a smaller region even when unchanged.
    LiSetImageSize(768, 576, 1.0, 2.0);
    EXPECT_EQ(e.region_width, 768);
    EXPECT_EQ(e.x0, 0);
    // A side below 1 is refused and changes nothing.
    LiSetImageSize(0, 10, 1.0, 1.0);
    EXPECT_TRUE(h.HasMessage(kLwMsgGeneral, kLwError, "LiSetImageSize: invalid image size"));
    int w, ht;
    double aspect, scale;
    LiGetImageSize(&w, &ht, &aspect, &scale);
    EXPECT_EQ(w, 768);
    EXPECT_EQ(ht, 576);
    EXPECT_EQ(scale, 2.0);
    LiSetImageSize(768, 576, 1.0, 1.0);
}

TEST_F(EnvironmentTest, ChangesModesAndSaving) {
    LwEnvironment& e = gLwEnvironment;
    struct ModeCase {
        int mode, preview, flat;
    };
    for (const ModeCase& c : {ModeCase{3, 1, 0}, ModeCase{9, 0, 0}, ModeCase{10, 1, 1},
                              ModeCase{8, 1, 0}, ModeCase{4, 0, 0}, ModeCase{5, 1, 1}}) {
        LiSetRenderMode(c.mode);
        EXPECT_EQ(e.preview, c.preview) << c.mode;
        EXPECT_EQ(e.flat, c.flat) << c.mode;
    }
    LiSetRenderMode(7);  // keeps the flags
    EXPECT_EQ(e.flat, 1);
    // Pixel types and the alpha mode.
    for (int type = 0; type <= 4; ++type) {
        LiSetPixelType(type);
        EXPECT_EQ(e.background_colour, type == 1 ? 0 : 1);
    }
    LiSetAlphaMode(4);
    EXPECT_EQ(e.pixel_type, 4);
    LiSetAlphaMode(1);
    EXPECT_EQ(e.pixel_type, 0);

    // Only changes mark the environment; the region and the scale do not.
    e.changed = 0;
    double hither, yon;
    LiGetHitherYon(&hither, &yon);
    LiSetHitherYon(hither, yon);
    LiSetRenderRegion(1, 5, 1, 5);
    EXPECT_EQ(e.changed, 0);
    LiSetHitherYon(2.0, yon);
    EXPECT_EQ(e.changed, 1);

    // Saving keeps what an internal render changes.
    LwSaveEnvironment();
    const float p[3] = {9, 9, 9}, t[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    LiSetCamera(p, t, up, 0, 7.0);
    LiSetImageSize(32, 32, 1.0, 1.0);
    LiSetRenderMode(3);
    LiSetPixelType(1);
    LwRestoreEnvironment();
    float eye[3], target[3], u[3];
    int perspective;
    double angle;
    LiGetCamera(eye, target, u, &perspective, &angle);
    EXPECT_EQ(eye[0], 1.0f);
    EXPECT_EQ(perspective, 1);
    EXPECT_EQ(e.width, 768);
    EXPECT_EQ(e.request_x0, 1);
    EXPECT_EQ(e.x1, 5);
    EXPECT_EQ(e.render_mode, 7);
    EXPECT_EQ(e.pixel_type, 0);
}

TEST_F(EnvironmentTest, PrimitivesBoundsAndHitherYon) {
    const float a[3] = {0, 0, 0}, b[3] = {4, 0, 0};
    LiPrimitive* s1 = LiCreateSphere(a, 1.0);
    LiPrimitive* s2 = LiCreateSphere(b, 2.0);
    LiPrimitive* list[] = {s1, nullptr, s2};
    const int before = gLwEnvironment.scene_changes;
    LiSetRenderPrimitives(list, 3);
    EXPECT_EQ(gLwEnvironment.scene_changes, before + 1);
    int count;
    LiPrimitive** copy;
    LiGetRenderPrimitives(&count, &copy);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(copy[0], s1);
    EXPECT_EQ(copy[1], s2);
    double box[6];
    LiGetSceneBounds(&box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
    // The curved bound is enlarged by 1 % about its centre.
    EXPECT_NEAR(box[0], -1.01, 1e-5);
    EXPECT_NEAR(box[3], 6.02, 1e-5);
    EXPECT_NEAR(box[5], 2.02, 1e-5);
    LiSetSceneBounds(-1, -1, -1, 1, 1, 1);
    LiGetSceneBounds(&box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
    EXPECT_EQ(box[3], 1.0);
    // Hither and yon from the bounds along the view (eye at x = 11, looking down -x).
    const float eye[3] = {11, 0, 0}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    LiSetCamera(eye, target, up, 1, 60.0);
    LiFitHitherYon();
    double hither, yon;
    LiGetHitherYon(&hither, &yon);
    EXPECT_NEAR(hither, 10 - 0.002, 1e-5);
    EXPECT_NEAR(yon, 12 + 0.002, 1e-5);
    // Any transform change invalidates the bounds.
    LiTransform* t = LiCreateTransform();
    const float move[3] = {0, 0, 10};
    LiTranslationTransform(t, move);
    LiSetPrimitiveTransform(s1, t);
    LiGetSceneBounds(&box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
    EXPECT_NEAR(box[5], 11.01, 1e-4);
    LiDeleteTransform(t);
    LiSetRenderPrimitives(nullptr, 0);
    LiGetRenderPrimitives(&count, &copy);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(copy, nullptr);
    LiDeletePrimitive(s1);
    LiDeletePrimitive(s2);
}

// ---- The scan loop ----

std::vector<int> gUpdates, gRoutines;
int gResets = 0;

void RecordUpdate(int row) {
    gUpdates.push_back(row);
}
void RecordRoutine(int row) {
    gRoutines.push_back(row);
}
void ResetPolls() {
    gResets++;
    LwNextRowCheck(kRenderPreviewScan);
}

TEST_F(EnvironmentTest, ScanLoopPollsAtItsPaceAndStops) {
    gUpdates.clear();
    gRoutines.clear();
    gResets = 0;
    LiSetRenderRegion(0, 9, 100, 109);
    // Mode 3: the first row polls, then every other row.
    LwStartRowChecks(kRenderPreviewScan);
    h.poll_script = {0, 0, 1};
    LwScanImage(nullptr, 1, RecordUpdate, RecordRoutine, ResetPolls);
    EXPECT_EQ(h.poll_rows.size(), 3u);
    EXPECT_EQ(gRenderInterrupted, 1);
    EXPECT_EQ(gResets, 2);
    EXPECT_EQ(gUpdates, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(gRoutines, (std::vector<int>{100, 101, 102, 103}));
    EXPECT_EQ(h.rows.size(), 4u);
    EXPECT_EQ(h.rows.count(103), 1u);
    EXPECT_NEAR(gShadingSample.yi, (100.5 + 4) / 576, 1e-6);

    // Already interrupted: the next due poll stops at once.
    LwStartRowChecks(kRenderPreviewScan);
    gRoutines.clear();
    LwScanImage(nullptr, 1, RecordUpdate, RecordRoutine, ResetPolls);
    EXPECT_TRUE(gRoutines.empty());
    gRenderInterrupted = 0;
}

TEST_F(EnvironmentTest, ScanLoopHandsTheRayTracingNeedOn) {
    const char* needs[] = {"ray_trace"};
    RegisterMock(LiRegisterReflectanceShader, "mirror", MockEvaluate, 1, needs);
    LiState* state = LiCreateState();
    LiSetReflectanceShader(state, "mirror");
    const float c[3] = {-5, 0, 0};  // ahead of the default camera
    LiPrimitive* sphere = LiCreateSphere(c, 1.0);
    LiSetPrimitiveState(sphere, state);
    // A small region at the image centre, where the sphere is seen.
    const int cx = gLwEnvironment.width / 2, cy = gLwEnvironment.height / 2;
    LiSetRenderRegion(cx - 2, cx + 1, cy - 2, cy + 1);
    LwSetRayTracedScene(0);
    gLwEnvironment.ray_trace_needed = 0;
    LwLinkList work;
    LwLinkListClear(&work);
    LwLinkListAppend(&work, sphere);
    LwStartRowChecks(kRenderPreviewScan);
    h.poll_default = 0;
    LwScanImage(&work, 1, nullptr, nullptr, ResetPolls);
    EXPECT_EQ(work.count, 0);
    EXPECT_EQ(gLwEnvironment.ray_trace_needed, 1);
    EXPECT_EQ(LwGetRayTracedScene(), 1);
    EXPECT_EQ(state->prepared, 1);
    LwSetRayTracedScene(0);
    LiDeletePrimitive(sphere);
    LiDeleteState(state);
}

}  // namespace
