// Geometry options: refinement records and their defaults, trim-curve sets,
// retained geometry, and the public calls that edit transforms.
#include <cmath>
#include <cstring>

#include "kernel/geometry/curves2d.h"
#include "kernel/geometry/curvloop.h"
#include "kernel/hooks.h"
#include "kernel/scene.h"

namespace {

constexpr double kTiny = 0.00001;
constexpr double kDegrees = 0.017453292519943295;

bool gInitialised = false;
LwFreeList* gRefinementList = nullptr;
LwFreeList* gTrimList = nullptr;
LwFreeList* gRetainedList = nullptr;

// Built-in records, never from the free list and never freed.
LiRefinement gBaseDefaults = {};
LiRefinement gRayTraceDefaultsA = {};
LiRefinement gRayTraceDefaultsB = {};
LiRefinement gInitialDefault = {};
LiRefinement* gDefault = &gInitialDefault;
LiRefinement gMerged = {};
int gRayTracedScene = 0;

bool IsBuiltIn(const LiRefinement* r) {
    return r == &gBaseDefaults || r == &gRayTraceDefaultsA || r == &gRayTraceDefaultsB ||
           r == &gInitialDefault || r == &gMerged;
}

bool Tiny(double x) {
    return std::fabs(x) < kTiny;
}

// The field of an option id: its address and width in bytes; null for
// other ids.
void* OptionField(LiRefinement* r, int id, int* bytes) {
    *bytes = 4;
    switch (id) {
    case 0: return &r->screenTolerance;
    case 1: return &r->silhouetteTolerance;
    case 9: return &r->minimumCellSize;
    case 8: return &r->chordTolerance;
    case 7: return &r->angle;
    case 21: return &r->spare;
    case 10: return &r->minimumLevel;
    case 2: return &r->maximumLevel;
    case 3: return &r->uLines;
    case 4: return &r->vLines;
    case 5: return &r->retainLines;
    case 6: return &r->retainPolygons;
    case 23: *bytes = 1; return &r->level;
    default: return nullptr;
    }
}

LiRefinement* NewRefinementFrom(const LiRefinement* source) {
    auto* r = static_cast<LiRefinement*>(LwFreeListGet(gRefinementList));
    if (!r) {
        LwReport(kLwMsgMemory, kLwError, "Cannot allocate refinement");
        return nullptr;
    }
    *r = *source;
    r->useCount = 1;
    return r;
}

void ConcatenateElementary(LiTransform* transform, int built, const LiTransform& elementary) {
    if (built && elementary.kind != 0) LwComposeTransform(transform, &elementary);
    LwSceneChanged();
}

bool InvalidHandle(const LiTransform* transform, const char* message) {
    if (transform) return false;
    LwReport(kLwMsgInvalidHandle, kLwError, message);
    return true;
}

// ---- Trim-curve sets ----

LwTrimCurveSet* BeginSet(int kind) {
    LwTrimCurveSet* set = LwNewTrimCurveSet();
    if (set) set->kind = static_cast<uint8_t>(kind);
    return set;
}

// A loop appended to the set, or null (and the set released) when it
// cannot be had.
LwCurveLoop* AddLoop(LwTrimCurveSet* set) {
    LwCurveLoop* loop = LwNewCurveLoop();
    if (loop) LwLinkListAppend(&set->loops, loop);
    return loop;
}

bool AddElement(LwCurveLoop* loop, LwCurveLoopElement* element) {
    if (!element) return false;
    LwLinkListAppend(&loop->elements, element);
    return true;
}

// Attaches a complete set to the primitive's surface, or drops an
// incomplete one; either way the builder's own reference goes.
void FinishSet(LiPrimitive* primitive, LwTrimCurveSet* set, bool complete) {
    if (!set) return;
    if (complete) LwSetCPrimitiveTrimCurves(primitive, set);
    LwReleaseTrimCurveSet(set);
}

// ---- Retained geometry ----

int RetainedCount(const LwRetainedGeometry* record) {
    return record->points ? record->points[0] : record->count;
}

LiPrimitive* RetainedAt(const LwRetainedGeometry* record, int i) {
    if (RetainedCount(record) == 1) return static_cast<LiPrimitive*>(record->primitives);
    return static_cast<LiPrimitive**>(record->primitives)[i];
}

}  // namespace

// ---- Refinement ----

void LwInitialiseGeometryOptions() {
    if (gInitialised) return;
    gRefinementList = LwNewFreeList("refinement", sizeof(LiRefinement));
    gTrimList = LwNewFreeList("trim_curve", sizeof(LwTrimCurveSet));
    gRetainedList = LwNewFreeList("retained_geom", sizeof(LwRetainedGeometry));
    gBaseDefaults = LiRefinement{};
    gBaseDefaults.screenTolerance = 0.5f;
    gBaseDefaults.maximumLevel = 10;
    gBaseDefaults.useCount = 1;
    gRayTraceDefaultsA = gBaseDefaults;
    gRayTraceDefaultsA.angle = 20.0f;
    gRayTraceDefaultsB = gRayTraceDefaultsA;
    gRayTraceDefaultsB.screenTolerance = 0.0f;
    gInitialDefault = gBaseDefaults;
    gDefault = &gInitialDefault;
    gRayTracedScene = 0;
    gInitialised = true;
}

void LwTerminateGeometryOptions() {
    gRefinementList = gTrimList = gRetainedList = nullptr;
    gDefault = &gInitialDefault;
    gInitialised = false;
}

LiRefinement* LiNewRefinement() {
    return NewRefinementFrom(gDefault);
}

LiRefinement* LiCopyRefinement(LiRefinement* refinement) {
    return refinement ? NewRefinementFrom(refinement) : nullptr;
}

void LiDeleteRefinement(LiRefinement* refinement) {
    LwReleaseRefinement(refinement);
}

void LwReleaseRefinement(LiRefinement* refinement) {
    if (!refinement) return;
    if (refinement->useCount > 1) {
        refinement->useCount--;
        return;
    }
    if (refinement->useCount == 1 && !IsBuiltIn(refinement)) {
        refinement->useCount = 0;
        LwFreeListPut(gRefinementList, refinement);
    }
}

void LiGetDefaultRefinement(LiRefinement** refinement) {
    *refinement = gDefault;
}

void LiSetDefaultRefinement(LiRefinement* refinement) {
    if (!refinement) return;
    refinement->useCount++;
    LwReleaseRefinement(gDefault);
    gDefault = refinement;
}

void LiSetRefinementOption(LiRefinement* refinement, int id, const void* value) {
    if (!refinement || !value) return;
    int bytes;
    void* field = OptionField(refinement, id, &bytes);
    if (field) std::memcpy(field, value, bytes);
}

void LiGetRefinementOption(LiRefinement* refinement, int id, void** value) {
    // One cell per id, so that pointers to different options stay apart;
    // each holds its option in the option's own type.
    union Cell {
        float f;
        int32_t i;
        uint8_t b;
    };
    static Cell cells[24];
    *value = nullptr;
    if (!refinement || id < 0 || id > 23) return;
    int bytes;
    void* field = OptionField(refinement, id, &bytes);
    if (!field) return;
    Cell& cell = cells[id];
    if (bytes == 1) {
        cell.b = *static_cast<uint8_t*>(field);
        *value = &cell.b;
    } else if (id == 10 || (id >= 2 && id <= 6)) {
        cell.i = *static_cast<int32_t*>(field);
        *value = &cell.i;
    } else {
        cell.f = *static_cast<float*>(field);
        *value = &cell.f;
    }
}

LiRefinement* LwMergeRefinement(const LiRefinement* refinement, const LiRefinement* defaults,
                                int groups) {
    LiRefinement& m = gMerged;
    m = *refinement;
    if (groups & kLwMergeTolerances) {
        if (Tiny(m.screenTolerance)) m.screenTolerance = defaults->screenTolerance;
        if (Tiny(m.silhouetteTolerance)) m.silhouetteTolerance = defaults->silhouetteTolerance;
        if (Tiny(m.minimumCellSize)) m.minimumCellSize = defaults->minimumCellSize;
    }
    if (groups & kLwMergeAngles) {
        if (Tiny(m.chordTolerance)) m.chordTolerance = defaults->chordTolerance;
        if (Tiny(m.angle)) m.angle = defaults->angle;
        if (Tiny(m.spare)) m.spare = defaults->spare;
    }
    m.maximumLevel = refinement->maximumLevel;
    int lower = refinement->minimumLevel > defaults->minimumLevel ? refinement->minimumLevel
                                                                   : defaults->minimumLevel;
    if (lower > refinement->maximumLevel) lower = refinement->maximumLevel;
    m.minimumLevel = lower;
    m.level = refinement->level > defaults->level ? refinement->level : defaults->level;
    m.flags = static_cast<uint8_t>(refinement->flags | defaults->flags);
    return &m;
}

LiRefinement* LwEffectiveRefinement(LiRefinement* refinement, int apply_defaults) {
    if (!refinement) return gDefault;
    if (!apply_defaults) return refinement;
    if (gRayTracedScene) {
        LiRefinement* merged;
        if (!Tiny(refinement->chordTolerance) || !Tiny(refinement->angle))
            merged = LwMergeRefinement(refinement, &gRayTraceDefaultsB, kLwMergeAngles);
        else
            merged = LwMergeRefinement(refinement, &gRayTraceDefaultsA,
                                       kLwMergeTolerances | kLwMergeAngles);
        merged->flags |= kLwRefinementRayTraced;
        return merged;
    }
    if (Tiny(refinement->screenTolerance) && Tiny(refinement->chordTolerance) &&
        Tiny(refinement->angle) && refinement->maximumLevel == 0)
        return LwMergeRefinement(refinement, &gBaseDefaults, kLwMergeTolerances);
    return refinement;
}

void LwSetRayTracedScene(int flag) {
    gRayTracedScene = flag ? 1 : 0;
}

int LwGetRayTracedScene() {
    return gRayTracedScene;
}

// ---- Trim curves ----

LwTrimCurveSet* LwNewTrimCurveSet() {
    auto* set = static_cast<LwTrimCurveSet*>(LwFreeListGet(gTrimList));
    if (!set) {
        LwReport(kLwMsgMemory, kLwError, "Cannot allocate trim curves");
        return nullptr;
    }
    LwLinkListClear(&set->loops);
    set->refCount = 1;
    set->kind = 0;
    set->spare = 0;
    return set;
}

void LwReleaseTrimCurveSet(LwTrimCurveSet* set) {
    if (!set || set->refCount <= 0) return;
    if (set->refCount > 1) {
        set->refCount--;
        return;
    }
    set->refCount = -1;
    LwReleaseCurveLoops(&set->loops);
    LwFreeListPut(gTrimList, set);
}

void LiSetPolylineTrimCurves(LiPrimitive* primitive, int loop_count, const int* point_counts,
                             const float* points) {
    LwTrimCurveSet* set = BeginSet(kLwTrimPolylines);
    if (!set) return;
    bool complete = true;
    for (int l = 0; l < loop_count && complete; ++l) {
        const int n = point_counts[l];
        LwCurveLoop* loop = AddLoop(set);
        LwCurve2D* curve = loop ? LwCreatePiecewiseCurve2D(n, points, nullptr) : nullptr;
        complete = curve && AddElement(loop, LwNewCurve2DLoopElement(curve, 0.0, n - 1.0));
        if (curve && !complete) LwReleaseCurve2D(curve);
        points += 2 * (n > 0 ? n : 0);
    }
    FinishSet(primitive, set, complete);
}

void LiSetPolygonTrimCurves(LiPrimitive* primitive, int loop_count, const int* point_counts,
                            const float* points) {
    LwTrimCurveSet* set = BeginSet(kLwTrimPolygons);
    if (!set) return;
    bool complete = true;
    for (int l = 0; l < loop_count && complete; ++l) {
        const int n = point_counts[l];
        LwCurveLoop* loop = AddLoop(set);
        complete = loop != nullptr;
        // n points make n - 1 sides, the last one closing on the first point.
        for (int i = 0; complete && i < n - 1; ++i) {
            const float* a = points + 2 * i;
            const float* b = points + 2 * ((i + 1) % (n - 1));
            const float direction[2] = {b[0] - a[0], b[1] - a[1]};
            LwCurve2D* line = LwCreateLine2D(a, direction);
            complete = line && AddElement(loop, LwNewCurve2DLoopElement(line, 0.0, 1.0));
            if (line && !complete) LwReleaseCurve2D(line);
        }
        points += 2 * (n > 0 ? n : 0);
    }
    FinishSet(primitive, set, complete);
}

void LiSetBSplineTrimCurves(LiPrimitive* primitive, int homogeneous, int loop_count,
                            const int* curves_per_loop, const int* orders, const int* counts,
                            const float* knots, const float* minimum, const float* maximum,
                            const float* control_points) {
    LwTrimCurveSet* set = BeginSet(kLwTrimBSplines);
    if (!set) return;
    bool complete = true;
    int c = 0;
    for (int l = 0; l < loop_count && complete; ++l) {
        LwCurveLoop* loop = AddLoop(set);
        complete = loop != nullptr;
        for (int j = 0; complete && j < curves_per_loop[l]; ++j, ++c) {
            const int k = orders[c], n = counts[c];
            const float* points = control_points;
            float* extended = nullptr;
            if (!homogeneous && n > 0) {
                // Plain points get the weight 1.
                extended = static_cast<float*>(LwAllocateRenderMemory(3L * n * sizeof(float)));
                if (!extended) {
                    complete = false;
                    break;
                }
                for (int i = 0; i < n; ++i) {
                    extended[3 * i] = control_points[2 * i];
                    extended[3 * i + 1] = control_points[2 * i + 1];
                    extended[3 * i + 2] = 1.0f;
                }
                points = extended;
            }
            LwCurve2D* curve =
                LwCreateBsplineCurve2D(n, k, knots, minimum[c], maximum[c], points, homogeneous);
            LwFreeRenderMemory(extended);
            complete = curve && AddElement(loop, LwNewCurve2DLoopElement(curve, minimum[c], maximum[c]));
            if (curve && !complete) LwReleaseCurve2D(curve);
            knots += n + k;
            control_points += (homogeneous ? 3 : 2) * n;
        }
    }
    FinishSet(primitive, set, complete);
}

void LiSetUserTrimCurves(LiPrimitive* primitive, int loop_count, const int* curves_per_loop,
                         const float* starts, const float* ends, void* const* curves,
                         const LiTrimEvaluate* evaluate, const LiTrimRelease* release) {
    LwTrimCurveSet* set = BeginSet(kLwTrimUser);
    if (!set) return;
    bool complete = true;
    int c = 0;
    for (int l = 0; l < loop_count && complete; ++l) {
        LwCurveLoop* loop = AddLoop(set);
        complete = loop != nullptr;
        for (int j = 0; complete && j < curves_per_loop[l]; ++j, ++c)
            complete = AddElement(loop, LwNewCurveLoopElement(curves[c], starts[c], ends[c],
                                                              evaluate[c], release[c]));
    }
    FinishSet(primitive, set, complete);
}

// ---- Retained geometry ----

LwRetainedGeometry* LwNewRetainedGeometry() {
    auto* record = static_cast<LwRetainedGeometry*>(LwFreeListGet(gRetainedList));
    if (!record) return nullptr;
    record->count = 0;
    record->primitives = nullptr;
    record->points = nullptr;
    record->extra = nullptr;
    return record;
}

void LwFreeRetainedRecord(LwRetainedGeometry* record) {
    if (record) LwFreeListPut(gRetainedList, record);
}

int LwSetRetainedPrimitives(LwRetainedGeometry* record, LwLinkList* primitives) {
    const int n = primitives->count;
    if (n <= 0) return 0;
    void* stored;
    if (n == 1) {
        stored = primitives->first;
    } else {
        auto** array =
            static_cast<LiPrimitive**>(LwAllocateRenderMemory(static_cast<long>(n) * sizeof(LiPrimitive*)));
        if (!array) {
            LwReport(kLwMsgMemory, kLwError, "Cannot retain geometry");
            return 0;
        }
        int i = 0;
        for (auto* p = static_cast<LiPrimitive*>(primitives->first); p && i < n; p = p->next)
            array[i++] = p;
        stored = array;
    }
    record->primitives = stored;
    if (record->points)
        record->points[0] = n;
    else
        record->count = n;
    for (int i = 0; i < n; ++i) RetainedAt(record, i)->origin = kOriginSharedData;
    return 1;
}

int LwSetRetainedPoints(LwRetainedGeometry* record, void* points, void* extra) {
    if (!points) return 0;
    auto* block = static_cast<int32_t*>(points);
    block[0] = RetainedCount(record);
    record->points = block;
    record->extra = extra;
    return 1;
}

int LwGetRetainedPrimitives(LwRetainedGeometry* record, LwLinkList* list) {
    const int n = RetainedCount(record);
    if (n <= 0 || !record->primitives) return 0;
    for (int i = 0; i < n; ++i) LwLinkListAppend(list, RetainedAt(record, i));
    return 1;
}

int LwGetRetainedPoints(LwRetainedGeometry* record, void** points, void** extra) {
    if (!record->extra) return 0;
    *points = record->points ? record->points + 1 : nullptr;
    *extra = record->extra;
    return 1;
}

int LwClearRetained(LwRetainedGeometry* record, int with_primitives) {
    if (!with_primitives) {
        if (!record->points && !record->extra) return 0;
        const int n = RetainedCount(record);
        LwFreeRenderMemory(record->points);
        LwFreeRenderMemory(record->extra);
        record->points = nullptr;
        record->extra = nullptr;
        record->count = n;
        return 1;
    }
    const int n = RetainedCount(record);
    if (n <= 0 || !record->primitives) return 0;
    for (int i = 0; i < n; ++i) {
        LiPrimitive* p = RetainedAt(record, i);
        p->origin = kOriginKernelCopy;
        LiDeletePrimitive(p);
    }
    if (n > 1) LwFreeRenderMemory(record->primitives);
    record->primitives = nullptr;
    if (record->points)
        record->points[0] = 0;
    else
        record->count = 0;
    return 1;
}

// ---- Transforms ----

LiTransform* LiCreateTransform() {
    LiTransform* transform = LwNewTransform();
    if (transform) transform->refCount++;
    return transform;
}

LiTransform* LiCopyTransform(LiTransform* transform) {
    if (!transform) return nullptr;
    LiTransform* copy = LwDuplicateTransform(transform);
    if (copy) copy->refCount++;
    return copy;
}

void LiDeleteTransform(LiTransform* transform) {
    LwReleaseTransform(transform);
}

LiTransform* LiMatrixTransform(const float matrix[16]) {
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = matrix[i];
    LiTransform* transform = LwNewTransform();
    if (!transform) return nullptr;
    LwSetTransformMatrix(m, transform);
    if (transform->kind == 5) {
        LwReleaseTransform(transform);
        return nullptr;
    }
    transform->refCount++;
    return transform;
}

void LiResetTransform(LiTransform* transform) {
    if (InvalidHandle(transform, "LiResetTransform: called with invalid handle")) return;
    if (!LwIsSharedIdentity(transform)) LwResetTransformRecord(transform);
    LwSceneChanged();
}

void LiConcatenateTransforms(LiTransform* transform, LiTransform* other) {
    if (!transform || !other) {
        LwReport(kLwMsgInvalidHandle, kLwError,
                 "LiConcatenateTransforms: called with invalid handle");
        return;
    }
    if (other->kind != 0) LwComposeTransform(transform, other);
    LwSceneChanged();
}

void LiTranslationTransform(LiTransform* transform, const float vector[3]) {
    if (InvalidHandle(transform, "LiTranslationTransform: called with invalid handle")) return;
    LiTransform t;
    const int built = LwSetTranslationTransform(&t, vector);
    ConcatenateElementary(transform, built, t);
}

void LiRotationAxisTransform(LiTransform* transform, double angle, const float axis[3]) {
    if (InvalidHandle(transform, "LiRotationAxisTransform: called with invalid handle")) return;
    LiTransform t;
    const int built = LwSetRotationTransform(&t, angle * kDegrees, axis);
    ConcatenateElementary(transform, built, t);
}

void LiScaleTransform(LiTransform* transform, double sx, double sy, double sz) {
    if (InvalidHandle(transform, "LiScaleTransform: called with invalid handle")) return;
    LiTransform t;
    const int built = LwSetScaleTransform(&t, sx, sy, sz);
    ConcatenateElementary(transform, built, t);
}

void LiSkewTransform(LiTransform* transform, double angle, const float from[3],
                     const float toward[3]) {
    if (InvalidHandle(transform, "LiSkewTransform: called with invalid handle")) return;
    LiTransform t;
    const int built = LwSetSkewTransform(&t, angle * kDegrees, from, toward);
    ConcatenateElementary(transform, built, t);
}

void LiRotationMatrixTransform(LiTransform* transform, const float row0[3], const float row1[3],
                               const float row2[3]) {
    if (InvalidHandle(transform, "LiRotationMatrixTransform: called with invalid handle")) return;
    LiTransform t;
    const int built = LwSetRotationMatrixTransform(&t, row0, row1, row2);
    ConcatenateElementary(transform, built, t);
}
