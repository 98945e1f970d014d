// Profile lines of curved primitives: iso-parameter lines in u and v and
// the trim loops, each followed adaptively so that it looks smooth on the
// screen, drawn through the pen and, when the refinement asks, recorded as
// compact polylines kept in the primitive for later wire frames.
#include <cmath>
#include <cstring>

#include "kernel/geometry/decomp.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/hooks.h"

// Traces lines of constant u or v across a primitive's parameter rectangle, splitting each where
// its screen image bends, and sends the points through two replaceable procedures, move and draw.
// ProfileOne points these at the pen, at a recorder, or at both for the length of one primitive,
// then restores the pen. The recorder state is file-wide, so one primitive is recorded at a time,
// in the order start, moves and draws, finish. Recorded points are taken back through the
// primitive's transform before being stored, and DrawRetained applies the current transform when
// it replays them.
void (*gLwProfileMove)(const float point[3]) = LwPenMove;
void (*gLwProfileDraw)(const float point[3]) = LwPenDraw;

namespace {

LwDecompContext& C = gLwDecomp;

constexpr int kRunBytesChunk = 128;
constexpr int kPointsChunk = 512;
// A run length is stored in one byte and 0 ends the list, so 255 points is the longest run.
constexpr int kRunLimit = 255;

// Recording: run lengths after four reserved bytes, and the points drawn.
uint8_t* gRuns = nullptr;
int gRunBytes = 0, gRunCapacity = 0;
// Three floats per point, in world space while recording; ProfileOne converts them at the end.
float* gPoints = nullptr;
int gPointCount = 0, gPointCapacity = 0;
// Points in the run still open; its length byte is written only when the run closes.
int gRunLength = 0;
bool gRecording = false;

void Message(const char* text) {
    LwReport(kLwMsgGeneral, kLwError, text);
}

// Drops everything recorded so far and clears gRecording. Drawing is unaffected: the recording
// procedures then do nothing, while the pen calls beside them go on.
void StopRecording(const char* message) {
    Message(message);
    LwFreeRenderMemory(gRuns);
    LwFreeRenderMemory(gPoints);
    gRuns = nullptr;
    gPoints = nullptr;
    gRunBytes = gRunCapacity = gPointCount = gPointCapacity = gRunLength = 0;
    gRecording = false;
}

void StartRecording() {
    gRuns = static_cast<uint8_t*>(LwAllocateRenderMemory(kRunBytesChunk));
    gPoints = static_cast<float*>(LwAllocateRenderMemory(kPointsChunk * 3 * sizeof(float)));
    gRecording = true;
    if (!gRuns || !gPoints) {
        StopRecording("Could not allocate retained points array");
        return;
    }
    gRunCapacity = kRunBytesChunk;
    gPointCapacity = kPointsChunk;
    std::memset(gRuns, 0, 4);
    gRunBytes = 4;
    gPointCount = 0;
    gRunLength = 0;
}

// On failure the whole recording is already gone, buffers included, so a caller must not touch
// gRuns or gPoints after a false return.
bool AppendRunByte(int value) {
    if (gRunBytes >= gRunCapacity) {
        void* block = LwResizeRenderMemory(gRuns, gRunCapacity + kRunBytesChunk);
        if (!block) {
            StopRecording("Could not re-allocate retained points array");
            return false;
        }
        gRuns = static_cast<uint8_t*>(block);
        gRunCapacity += kRunBytesChunk;
    }
    gRuns[gRunBytes++] = static_cast<uint8_t>(value);
    return true;
}

bool AppendPoint(const float p[3]) {
    if (gPointCount >= gPointCapacity) {
        const long bytes = static_cast<long>(gPointCapacity + kPointsChunk) * 3 * sizeof(float);
        void* block = LwResizeRenderMemory(gPoints, bytes);
        if (!block) {
            StopRecording("Could not re-allocate retained points array");
            return false;
        }
        gPoints = static_cast<float*>(block);
        gPointCapacity += kPointsChunk;
    }
    std::memcpy(gPoints + 3 * gPointCount, p, 3 * sizeof(float));
    gPointCount++;
    return true;
}

// A run of one point is a move that no draw followed; its point is taken back so that points and
// run lengths stay in step. This also removes the repeated point left when a line ends exactly on
// a full run.
void CloseRun() {
    if (gRunLength == 1)
        gPointCount--;
    else if (gRunLength > 1)
        AppendRunByte(gRunLength);
    gRunLength = 0;
}

void RecordMove(const float p[3]) {
    if (!gRecording) return;
    CloseRun();
    // gRecording is tested again because closing the previous run may have failed and freed the
    // buffers.
    if (gRecording && AppendPoint(p)) gRunLength = 1;
}

void RecordDraw(const float p[3]) {
    if (!gRecording) return;
    if (!AppendPoint(p)) return;
    // A polyline of 300 points becomes runs of 255 and 46, since the 255th point is stored twice
    // to keep the line unbroken.
    if (++gRunLength == kRunLimit) {
        // A full run ends here; the next one starts from the same point.
        if (!AppendRunByte(kRunLimit) || !AppendPoint(p)) return;
        gRunLength = 1;
    }
}

// Closes the last run, writes the terminating 0 and trims both blocks to size. A refused trim is
// harmless, as the larger block stays in use; at least one point's room is kept so that a size of
// zero is never requested.
void FinishRecording() {
    CloseRun();
    if (!gRecording || !AppendRunByte(0)) return;
    if (void* runs = LwResizeRenderMemory(gRuns, gRunBytes)) gRuns = static_cast<uint8_t*>(runs);
    const long bytes = static_cast<long>(gPointCount > 0 ? gPointCount : 1) * 3 * sizeof(float);
    if (void* points = LwResizeRenderMemory(gPoints, bytes)) gPoints = static_cast<float*>(points);
}

void DrawAndRecordMove(const float p[3]) {
    LwPenMove(p);
    RecordMove(p);
}
void DrawAndRecordDraw(const float p[3]) {
    LwPenDraw(p);
    RecordDraw(p);
}

// ---- Following one line ----

bool Front(const float clip[4]) {
    return clip[3] > C.eyeThreshold;
}

void Point(double u, double v, float world[3], float clip[4]) {
    LwDecompSurfacePoint(u, v, world, clip);
}

// One iso-parameter line; min_depth is the recursion depth below which Follow splits without
// looking at the error.
struct Line {
    bool along_v;  // the line runs along v at u = fixed, else along u at v = fixed
    double fixed;
    int min_depth;
};

void LineAt(const Line& line, double t, float world[3], float clip[4]) {
    if (line.along_v)
        Point(line.fixed, t, world, clip);
    else
        Point(t, line.fixed, world, clip);
}

// Halves the piece a to b until the surface point at the middle parameter lies close on screen to
// the chord's middle. An S-shaped piece can cross its chord there and measure 0, which the forced
// splits up to min_depth guard against: with depth starting at 1, a min_depth of 3 gives at least
// four pieces. Each case below leaves the pen at pb, where the next piece begins.
void Follow(const Line& line, double a, double b, const float pa[3], const float pb[3],
            const float ca[4], const float cb[4], int depth) {
    const double m = 0.5 * (a + b);
    float pm[3], cm[4];
    LineAt(line, m, pm, cm);
    const bool fa = Front(ca), fb = Front(cb), fm = Front(cm);
    float mid[3], cmid[4];
    for (int i = 0; i < 3; ++i) mid[i] = 0.5f * (pa[i] + pb[i]);
    // The chord's middle is averaged in world space and then projected, because under perspective
    // the average of the projected ends is a different point.
    LwTransformPointHomogeneous(cmid, mid, gViewingMatrix);
    const double distance = LwDecompCurveScreenDistance(cm, cmid);
    // Pieces with no sampled point in front of the eye plane are not refined past min_depth. The
    // error test stops at depth 16, where a piece spans 1/32768 of the line.
    if (depth < line.min_depth || (distance > 0.25 && (fa || fm || fb) && depth < 16)) {
        Follow(line, a, m, pa, pm, ca, cm, depth + 1);
        Follow(line, m, b, pm, pb, cm, cb, depth + 1);
        return;
    }
    // With only one end in front, just the half next to it is drawn: a to pm, or pm to b.
    if (fa) {
        if (fm || fb) {
            gLwProfileDraw(pb);
        } else {
            gLwProfileDraw(pm);
            gLwProfileMove(pb);
        }
    } else if (fb) {
        if (!fm) gLwProfileMove(pm);
        gLwProfileDraw(pb);
    } else if (fm) {
        gLwProfileDraw(pb);
    } else {
        gLwProfileMove(pb);
    }
}

void DrawLine(const Line& line, double a, double b, bool straight) {
    float pa[3], pb[3], ca[4], cb[4];
    LineAt(line, a, pa, ca);
    LineAt(line, b, pb, cb);
    // A line linear in its parameter is exact with its two end points, so no refinement is needed.
    if (straight) {
        gLwProfileMove(pa);
        gLwProfileDraw(pb);
        return;
    }
    if (Front(ca)) gLwProfileMove(pa);
    Follow(line, a, b, pa, pb, ca, cb, 1);
}

// Run lengths 3, 2, 0 mean points 0 to 2 form one polyline and points 3 and 4 another. The runs
// pointer must be at the first length, since a zero byte ends the loop.
void DrawRetained(LiPrimitive* primitive, const uint8_t* runs, const float* points) {
    LiTransform* t = primitive->transform;
    const bool moved = t && !LwIsSharedIdentity(t) && t->kind != 0;
    auto carry = [&](const float* p, float out[3]) {
        if (moved)
            LwTransformPointAffine(out, p, t->forward);
        else
            std::memcpy(out, p, 3 * sizeof(float));
    };
    for (; *runs; ++runs) {
        float p[3];
        carry(points, p);
        gLwProfileMove(p);
        for (int i = 1; i < *runs; ++i) {
            carry(points + 3 * i, p);
            gLwProfileDraw(p);
        }
        points += 3 * *runs;
    }
}

// Line counts by type; false for a type without profile lines.
bool LineCounts(int type, const LiRefinement& r, int* nu, int* nv) {
    *nu = r.uLines;
    *nv = r.vLines;
    // The counts are spans between lines rather than lines, so 1 gives the two borders of an open
    // direction. Missing or too small values are replaced by a default for the type.
    switch (type) {
        case kPrimPatch:
        case kPrimPatchMesh:
        case kPrimPatch12:
        case kPrimBSplinePatch:
            if (*nu < 1) *nu = 1;
            if (*nv < 1) *nv = 1;
            return true;
        case kPrimSphere:
        case kPrimQuadric24:
        case kPrimParaboloid:
        case kPrimEllipsoid:
        case kPrimTorus:
            if (*nu < 1) *nu = 8;
            if (*nv < 1) *nv = 8;
            return true;
        case kPrimCone:
        case kPrimCylinder:
            if (*nu < 1) *nu = 8;
            if (*nv < 2) *nv = 1;
            return true;
        case kPrimDisk:
            // A disk closed in u gets no lines along v unless the refinement asks for them.
            if (*nu < 1) *nu = C.closedU ? 0 : 1;
            if (*nv < 2) *nv = 1;
            return true;
        default:
            return false;
    }
}

void ProfileOne(LiPrimitive* primitive, const LiRefinement& refinement, bool drawing) {
    LwDecompSetView();
    C.isPiece = false;
    // Setup has to come before LineCounts, which reads the type and closedU from the context.
    if (!LwDecompSetUp(primitive, &refinement, false)) return;
    int nu, nv;
    if (!LineCounts(C.type, refinement, &nu, &nv)) {
        Message("Could not generate profile curve for primitive type");
        return;
    }
    LwClearVertexTemplate();
    void* runs;
    void* points;
    // Polylines already kept are replayed instead of being computed again; with nothing to draw,
    // their presence is enough.
    if (refinement.retainLines && LwGetRetainedData(primitive, &runs, &points)) {
        if (drawing)
            DrawRetained(primitive, static_cast<const uint8_t*>(runs),
                         static_cast<const float*>(points));
        return;
    }
    if (!refinement.retainLines) LwFreeRetainedGeometry(primitive, 0);
    if (refinement.retainLines) StartRecording();
    // Also reached when the recording buffers were refused: without drawing there is then nothing
    // left to do.
    if (!drawing && !gRecording) return;
    if (drawing && gRecording) {
        gLwProfileMove = DrawAndRecordMove;
        gLwProfileDraw = DrawAndRecordDraw;
    } else if (gRecording) {
        gLwProfileMove = RecordMove;
        gLwProfileDraw = RecordDraw;
    }
    // A closed direction drops the last line because it would coincide with the first. For nu = 4
    // over 0 to 1, an open surface gets lines at 0, 0.25, 0.5, 0.75 and 1, a closed one the first
    // four.
    const int lines_u = C.closedU ? nu : nu + 1;
    for (int i = 0; nu > 0 && i < lines_u; ++i) {
        const Line line = {true, C.umin + i * (double(C.umax) - C.umin) / nu, C.minLevelV};
        DrawLine(line, C.vmin, C.vmax, C.linearV);
    }
    const int lines_v = C.closedV ? nv : nv + 1;
    for (int j = 0; nv > 0 && j < lines_v; ++j) {
        const Line line = {false, C.vmin + j * (double(C.vmax) - C.vmin) / nv, C.minLevelU};
        DrawLine(line, C.umin, C.umax, C.linearU);
    }
    if (C.cprim->root->trimCurves && C.cprim->root->trimCurves->loops.count > 0) {
        const int position[1] = {kLwVarP};
        LwSetVertexTemplate(1, position, 0);
        // The context must refer to the position-only template just set, before the trim curves
        // are drawn.
        C.format = LwCurrentVertexTemplate();
        LwDrawCPrimitiveTrimCurves(primitive);
        LwClearVertexTemplate();
    }
    // Restored before the returns below, so that later lines don't go to a finished recording.
    gLwProfileMove = LwPenMove;
    gLwProfileDraw = LwPenDraw;
    if (!gRecording) return;
    FinishRecording();
    // Finishing can itself run out of memory, in which case the buffers are already freed.
    if (!gRecording) return;
    gRecording = false;
    // World points are brought into the primitive's own space, so the kept lines stay valid when
    // its transform changes later.
    if (C.transform) {
        LiTransform* inverse = LwInvertTransform(C.transform);
        if (!inverse) {
            Message("Could not transform retained vectors");
            LwFreeRenderMemory(gRuns);
            LwFreeRenderMemory(gPoints);
            gRuns = nullptr;
            gPoints = nullptr;
            return;
        }
        for (int i = 0; i < gPointCount; ++i) {
            float p[3];
            LwTransformPointAffine(p, gPoints + 3 * i, inverse->forward);
            std::memcpy(gPoints + 3 * i, p, sizeof p);
        }
        LwReleaseTransform(inverse);
    }
    LwFreeRetainedGeometry(primitive, 0);
    // On success the primitive owns both blocks; on failure they are freed here. Either way the
    // globals are cleared below so that nothing here holds on to them.
    if (!LwSetRetainedData(primitive, gRuns, gPoints)) {
        LwFreeRenderMemory(gRuns);
        LwFreeRenderMemory(gPoints);
    }
    gRuns = nullptr;
    gPoints = nullptr;
}

}  // namespace

// A patch mesh is handled patch by patch, each through a temporary copy carrying the mesh's
// attributes, so the patches themselves are not altered. The first patch's refinement serves the
// whole mesh, and an interrupt is noticed between patches.
void LwDecompProfileLines(LiPrimitive* primitive, bool drawing) {
    if (primitive->type == kPrimPatchMesh) {
        auto* mesh = static_cast<LwPatchMeshRecord*>(primitive->data);
        auto* first = static_cast<LiPrimitive*>(mesh->patches.first);
        if (!first) return;
        LwCPrimitiveRoot* root = LwCPrimitiveRootOf(first);
        const LiRefinement refinement = *LwEffectiveRefinement(root->refinement, 1);
        for (auto* patch = first; patch && !gRenderInterrupted; patch = patch->next) {
            LiPrimitive* copy = LwCopyCPrimitive(patch);
            if (!copy) return;
            LwCopyPrimitiveAttributes(copy, primitive);
            ProfileOne(copy, refinement, drawing);
            LiDeletePrimitive(copy);
        }
        return;
    }
    LwCPrimitiveRoot* root = LwCPrimitiveRootOf(primitive);
    const LiRefinement refinement = *LwEffectiveRefinement(root ? root->refinement : nullptr, 1);
    ProfileOne(primitive, refinement, drawing);
}
