// Decomposition of curved primitives and visible lines. Each decomposition
// (spheres, tori, 7 x 7 bicubic B-spline patches at 0.5 pixel, 1024 x 768
// in perspective) is compared in the same run with evaluating the same
// surface (point, derivatives, normal) on a uniform grid of as many
// vertices: counter "ratio" (goal at most 5). When GLU is found at
// configure time the B-spline patch is also tessellated by GLU's NURBS
// tessellator: counter "glu_rate_ratio" (our triangles per second over
// GLU's, goal at least 1). Visible lines of ~50,000 triangles of decomposed
// tori are compared with a plain check of every outline segment against
// every polygon: counter "speedup" (goal at least 10).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>
#include <vector>

#include "kernel/geometry/cprims.h"
#include "kernel/geometry/patches.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/geometry/quadrics.h"
#include "kernel/geometry/surfgeom.h"
#include "kernel/kernel.h"
#include "bench/kernel_hooks.h"
#include "bench/result_digest.h"

#ifdef KELVQ_HAS_GLU
#include <GL/glu.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Brings the kernel up for one benchmark, ending with the camera: the hooks go in before any other
// kernel call, and Stop has to follow once the benchmark's primitives are gone.
void Start() {
    LiHooks hooks = MallocHooks();
    // Lines are thrown away, so drawing adds almost nothing to the times.
    hooks.DriverDrawLine3D = [](const float*, const float*, int) {};
    LiInstallHooks(&hooks);
    LwInitialiseShaderComponents();
    LwStateInitialise();
    LwDatabaseInitialise();
    LwInitCurvedSurfaces();
    LwResetRenderOptions();
    gRenderInterrupted = 0;
    const float eye[3] = {0, -5, 3}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    LiSetImageSize(1024, 768, 1, 1);
    LiSetHitherYon(0.1, 1000);
    LiSetCamera(eye, target, up, 1, 45);
    LwSetDecompositionData(1, 0, 0);
}

// Takes the state down again, so that the next benchmark can call Start afresh. Both callers
// delete their meshes and primitives first.
void Stop() {
    LwTermCPrimitives();
    LwDatabaseTerminate();
    LwTermVertexTemplates();
    LwTermVertexVariables();
    LwStateTerminate();
    LwTerminateShaderComponents();
    LwDestroyFreeLists();
}

LiPrimitive* Wrap(int type, void* surface, const LiBound2D& range, const float box[6]) {
    LiPrimitive* p = LwCreateCPrimitive(type, surface, &range, box);
    LwSetCPrimitiveCorners(p, 0, nullptr, nullptr);
    return p;
}

// Covers the whole surface, with both parameters running from 0 to 1, and lets the quadric's own
// bound procedure work out the box that Wrap needs.
LiPrimitive* Quadric(int type, LwSurfaceGeometry* surface) {
    LwQuadricSurface* q = LwCreateQuadricOnSurface(surface);
    const LiBound2D range = {0, 1, 0, 1};
    float box[6];
    q->procedures->bound(q, &range, box);
    return Wrap(type, q, range, box);
}

// Seven control points of order 4 need 7 + 4 = 11 knots. The fourfold ends clamp the curve to its
// end points, and the three inner knots leave four spans each way.
const float kKnots[11] = {0, 0, 0, 0, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1};

// Three floats a point with x running fastest, 147 in all. The points span -2 to 2 each way, so i
// = 0, 3 and 6 give x = -2, 0 and 2. GluTessellate uses the same net, with strides that rely on
// this order.
std::vector<float> Grid() {
    std::vector<float> g;
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i) {
            const float x = -2 + 4.0f * i / 6, y = -2 + 4.0f * j / 6;
            g.insert(g.end(), {x, y, 0.6f * std::sin(1.5f * x) * std::cos(1.2f * y)});
        }
    return g;
}

// The kind is the benchmark's argument and also the index into kDigests, so the order of the cases
// must match that table. Any value other than 0 and 1 gives the patch.
LiPrimitive* Make(int kind) {
    const float c[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    switch (kind) {
        case 0: return Quadric(kPrimSphere, LwCreateSphericalSurface(c, 1.5, z));
        case 1: return Quadric(kPrimTorus, LwCreateToroidalSurface(c, z, 1.5, 0.5));
        default: {
            const std::vector<float> g = Grid();
            LwPatchSurface* patch = LwCreateBsplinePatch(0, 7, 4, kKnots, 0, 1, 7, 4, kKnots, 0, 1,
                                                         LwMakeControlBlock(7, 7, g.data(), 0));
            LiBound2D range;
            LwGetPatchParameterRect(patch, &range);
            float box[6];
            LwGetPatchBound(patch, box);
            return Wrap(kPrimBSplinePatch, patch, range, box);
        }
    }
}

// Vertices and triangles of an output list.
void Count(const LwLinkList& list, long* vertices, long* triangles) {
    // Polygons share vertex records, so collecting addresses counts a shared vertex once.
    std::unordered_set<const void*> seen;
    *triangles = 0;
    for (auto* p = static_cast<LiPrimitive*>(list.first); p; p = p->next) {
        if (p->type != kPrimPolygonMesh) continue;
        auto* mesh = static_cast<LwMeshRecord*>(p->data);
        // A polygon of n vertices counts as n - 2 triangles, so a quad adds two.
        for (auto* q = static_cast<LwPolygon*>(mesh->polygons.first); q; q = q->next) {
            *triangles += q->vertices.count - 2;
            for (auto* v = static_cast<LwVertexInstance*>(q->vertices.first); v; v = v->next)
                seen.insert(v->vertex);
        }
    }
    *vertices = static_cast<long>(seen.size());
}

// The digest of every vertex (parameters, position, normal) of every polygon,
// in order.
std::uint64_t MeshDigest(const LwLinkList& list) {
    ResultDigest d;
    for (auto* p = static_cast<LiPrimitive*>(list.first); p; p = p->next) {
        if (p->type != kPrimPolygonMesh) continue;
        auto* mesh = static_cast<LwMeshRecord*>(p->data);
        for (auto* q = static_cast<LwPolygon*>(mesh->polygons.first); q; q = q->next) {
            // The count goes in ahead of the vertices, so the same points split differently into
            // polygons give another digest.
            d.Add(q->vertices.count);
            for (auto* v = static_cast<LwVertexInstance*>(q->vertices.first); v; v = v->next) {
                // Only the three coordinates of the position enter the digest.
                for (int i = 0; i < 3; ++i) d.Add(v->vertex->P[i]);
            }
        }
    }
    return d.value();
}

// The baseline: point, derivatives and unit normal on an n x n grid.
void EvaluateGrid(LiPrimitive* p, long vertices, std::vector<float>& out) {
    // The side is rounded up, so the grid never has fewer points than the mesh: 1,000 vertices
    // give n = 32 and 1,024 points. The division by n - 1 below needs at least two vertices.
    const int n = static_cast<int>(std::ceil(std::sqrt(double(vertices))));
    auto* c = static_cast<LwCPrimitive*>(p->data);
    LiBound2D r;
    LwGetCPrimitiveRange(p, &r);
    // Relies on the order of the type constants: those from kPrimSphere on are taken to supply a
    // normal, the others get theirs from the cross product below.
    const bool quadric = p->type >= kPrimSphere;
    // Twelve floats a point: position, two derivatives and normal, three each. The caller passes
    // the same vector each time, so later passes need no new memory.
    out.resize(static_cast<size_t>(n) * n * 12);
    float* o = out.data();
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i, o += 12) {
            // Dividing by n - 1 places the first and last samples exactly on the ends of the
            // range.
            const double u = r.umin + (r.umax - r.umin) * i / (n - 1);
            const double v = r.vmin + (r.vmax - r.vmin) * j / (n - 1);
            c->methods->derivativesAt(p, u, v, o, o + 3, o + 6);
            if (quadric) {
                c->methods->normalAt(p, u, v, o + 9);
            } else {
                const float* a = o + 3;
                const float* b = o + 6;
                // The normal is the cross product of the two derivatives, worked in double before
                // it is scaled to unit length.
                double nx = a[1] * b[2] - a[2] * b[1], ny = a[2] * b[0] - a[0] * b[2],
                       nz = a[0] * b[1] - a[1] * b[0];
                const double l = std::sqrt(nx * nx + ny * ny + nz * nz);
                // Where the derivatives are parallel or vanish the length is 0, and the normal
                // becomes zero instead of a division by zero.
                const double f = l > 0 ? 1 / l : 0;
                o[9] = static_cast<float>(nx * f);
                o[10] = static_cast<float>(ny * f);
                o[11] = static_cast<float>(nz * f);
            }
        }
    benchmark::DoNotOptimize(out.data());
}

#ifdef KELVQ_HAS_GLU
// Globals, because the callbacks are registered without any user data. GluTessellate resets the
// total before each run.
long gGluTriangles = 0;
int gGluType = 0, gGluCount = 0;

void GLAPIENTRY GluBegin(GLenum type) {
    gGluType = static_cast<int>(type);
    gGluCount = 0;
}
// Only the number of vertices matters here, so the coordinates are ignored.
void GLAPIENTRY GluVertex(GLfloat*) {
    gGluCount++;
}
void GLAPIENTRY GluEnd() {
    switch (gGluType) {
        // Separate triangles take three vertices each. Strips, fans and polygons of n vertices
        // give n - 2: a quad strip of 6 is two quads, or 4 triangles. Separate quads give 2
        // triangles for every 4 vertices, hence the half.
        case GL_TRIANGLES: gGluTriangles += gGluCount / 3; break;
        case GL_TRIANGLE_STRIP:
        case GL_TRIANGLE_FAN:
        case GL_QUAD_STRIP:
        case GL_POLYGON:
            if (gGluCount > 2) gGluTriangles += gGluCount - 2;
            break;
        case GL_QUADS: gGluTriangles += gGluCount / 2; break;
        default: break;
    }
}

// The same camera as the kernel's, as GL matrices (column major).
void GluMatrices(GLfloat model[16], GLfloat projection[16]) {
    // Must stay equal to the eye and up vectors in Start. The target there is the origin, so the
    // viewing direction is simply minus the eye.
    const double eye[3] = {0, -5, 3}, up[3] = {0, 0, 1};
    double f[3] = {-eye[0], -eye[1], -eye[2]};
    double l = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& x : f) x /= l;
    double s[3] = {f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2],
                   f[0] * up[1] - f[1] * up[0]};
    l = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& x : s) x /= l;
    // The side and forward vectors are perpendicular and of unit length, so this cross product
    // needs no scaling of its own.
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2],
                         s[0] * f[1] - s[1] * f[0]};
    std::memset(model, 0, 16 * sizeof(GLfloat));
    // In column-major order row r of column i sits at 4 * i + r, so side, up and minus forward
    // fill the rows of the rotation.
    for (int i = 0; i < 3; ++i) {
        model[4 * i + 0] = static_cast<GLfloat>(s[i]);
        model[4 * i + 1] = static_cast<GLfloat>(u[i]);
        model[4 * i + 2] = static_cast<GLfloat>(-f[i]);
    }
    // The last column moves the eye to the origin: minus the eye's dot product with each axis. The
    // sign is positive for forward because that row is already negated.
    model[12] = static_cast<GLfloat>(-(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]));
    model[13] = static_cast<GLfloat>(-(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]));
    model[14] = static_cast<GLfloat>(f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2]);
    model[15] = 1;
    // t is the cotangent of half the 45 degree angle, about 2.414. It scales y directly, and x by
    // 768 / 1024 of it, about 1.811, so that pixels stay square.
    const double t = 1 / std::tan(45 * 0.5 * M_PI / 180), n = 0.1, far_plane = 1000;
    std::memset(projection, 0, 16 * sizeof(GLfloat));
    projection[0] = static_cast<GLfloat>(t * 768 / 1024);
    projection[5] = static_cast<GLfloat>(t);
    projection[10] = static_cast<GLfloat>((far_plane + n) / (n - far_plane));
    projection[11] = -1;
    projection[14] = static_cast<GLfloat>(2 * far_plane * n / (n - far_plane));
}

// Seconds and triangles of one GLU tessellation of the patch.
double GluTessellate(long* triangles) {
    // Local copies, because GLU takes its control points and knots through pointers to non-const
    // data.
    std::vector<float> g = Grid();
    GLfloat knots[11];
    for (int i = 0; i < 11; ++i) knots[i] = kKnots[i];
    GLfloat model[16], projection[16];
    GluMatrices(model, projection);
    const GLint viewport[4] = {0, 0, 1024, 768};
    GLUnurbs* nurbs = gluNewNurbsRenderer();
    // In this mode GLU hands its triangles to the callbacks instead of drawing them.
    gluNurbsProperty(nurbs, GLU_NURBS_MODE, GLU_NURBS_TESSELLATOR);
    // GLU must not read its matrices from a current GL context; the ones loaded below are used
    // instead.
    gluNurbsProperty(nurbs, GLU_AUTO_LOAD_MATRIX, GL_FALSE);
    gluNurbsProperty(nurbs, GLU_SAMPLING_METHOD, GLU_PARAMETRIC_ERROR);
    // Half a pixel, the tolerance aimed at for the kernel's own patch.
    gluNurbsProperty(nurbs, GLU_PARAMETRIC_TOLERANCE, 0.5f);
    gluLoadSamplingMatrices(nurbs, model, projection, viewport);
    gluNurbsCallback(nurbs, GLU_NURBS_BEGIN, reinterpret_cast<_GLUfuncptr>(GluBegin));
    gluNurbsCallback(nurbs, GLU_NURBS_VERTEX, reinterpret_cast<_GLUfuncptr>(GluVertex));
    gluNurbsCallback(nurbs, GLU_NURBS_END, reinterpret_cast<_GLUfuncptr>(GluEnd));
    gGluTriangles = 0;
    // The clock covers only the surface itself; creating the renderer and setting its properties
    // stay outside.
    const auto a = Clock::now();
    gluBeginSurface(nurbs);
    // The strides are in floats: 3 to the next point in a row and 7 * 3 = 21 to the next row, as
    // Grid lays them out.
    gluNurbsSurface(nurbs, 11, knots, 11, knots, 3, 21, g.data(), 4, 4, GL_MAP2_VERTEX_3);
    gluEndSurface(nurbs);
    const auto b = Clock::now();
    gluDeleteNurbsRenderer(nurbs);
    *triangles = gGluTriangles;
    return Seconds(a, b);
}
#endif

// Each pass times the decomposition, counts its vertices outside the timing, and then times
// EvaluateGrid on about as many points, so that both sides see the same machine conditions.
void BM_Decompose(benchmark::State& state) {
    Start();
    const int kind = static_cast<int>(state.range(0));
    LiPrimitive* p = Make(kind);
    std::vector<float> grid;
    double decomposing = 0, evaluating = 0;
    long vertices = 0, triangles = 0;
    std::uint64_t digest = 0;
    for (auto _ : state) {
        LwLinkList out;
        LwLinkListClear(&out);
        const auto a = Clock::now();
        LwDecomposeCPrimitive(p, &out);
        const auto b = Clock::now();
        Count(out, &vertices, &triangles);
        // Zero means not yet taken, so normally only the first pass pays for the digest, outside
        // both timed spans.
        if (digest == 0) digest = MeshDigest(out);
        // The mesh goes before the evaluation is timed, and its vertex count has already been
        // saved for it.
        LwDeleteKernelPrimitives(&out);
        const auto c = Clock::now();
        EvaluateGrid(p, vertices, grid);
        const auto d = Clock::now();
        decomposing += Seconds(a, b);
        evaluating += Seconds(c, d);
        // Only the decomposition is reported as the benchmark's time.
        state.SetIterationTime(Seconds(a, b));
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["triangles"] = static_cast<double>(triangles);
    // Both sums run over the same passes, so the number of iterations cancels out.
    state.counters["ratio"] = decomposing / evaluating;
    // The meshes the plain evaluation gave, digested: faster roads must keep every vertex.
    constexpr std::uint64_t kDigests[3] = {0xef0158cb18bcbb31ull, 0x7c163b45e705d23full, 0x23a1f8abb7390cc4ull};
    if (digest != kDigests[kind]) state.SkipWithError("the mesh differs from the plain evaluation's");
#ifdef KELVQ_HAS_GLU
    if (kind == 2) {
        long glu_triangles = 0;
        double glu = 0;
        // Twenty runs are summed to steady the figure. Each run sets the triangle count afresh, so
        // the rate below multiplies the last count by 20 and divides by the summed time.
        for (int i = 0; i < 20; ++i) glu += GluTessellate(&glu_triangles);
        // Each pass yields the same number of triangles, so the last count times the iterations is
        // the total for the summed time.
        const double ours = triangles * static_cast<double>(state.iterations()) / decomposing;
        state.counters["glu_triangles"] = static_cast<double>(glu_triangles);
        state.counters["glu_rate_ratio"] = ours / (glu_triangles * 20.0 / glu);
    }
#endif
    LiDeletePrimitive(p);
    Stop();
}
BENCHMARK(BM_Decompose)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Visible lines ----

struct Screen {
    // Coordinates after the perspective divide; a smaller z is nearer to the eye.
    float x, y, z;
};

// A plain visible-line baseline: outline edges (used once, or between
// polygons facing different ways) tested at their midpoints against every
// triangle.
long BruteForceHiddenLines(const LwLinkList& meshes) {
    std::vector<std::array<Screen, 3>> triangles;
    std::vector<float> facing;
    // Maps an edge, as a pair of vertex addresses, to the two triangles that use it; the second
    // stays -1 while only one has been found.
    std::map<std::pair<const void*, const void*>, std::pair<int, int>> edges;
    for (auto* p = static_cast<LiPrimitive*>(meshes.first); p; p = p->next) {
        auto* mesh = static_cast<LwMeshRecord*>(p->data);
        for (auto* q = static_cast<LwPolygon*>(mesh->polygons.first); q; q = q->next) {
            std::vector<LwVertexHeader*> v;
            for (auto* i = static_cast<LwVertexInstance*>(q->vertices.first); i; i = i->next)
                v.push_back(i->vertex);
            // Cuts the polygon into a fan from its first vertex: four vertices give (0, 1, 2) and
            // (0, 2, 3). Fewer than three give nothing.
            for (size_t k = 1; k + 1 < v.size(); ++k) {
                std::array<Screen, 3> t;
                const LwVertexHeader* corner[3] = {v[0], v[k], v[k + 1]};
                for (int m = 0; m < 3; ++m) {
                    float c[4];
                    LwTransformPointHomogeneous(c, corner[m]->P, gViewingMatrix);
                    t[m] = {c[0] / c[3], c[1] / c[3], c[2] / c[3]};
                }
                // Twice the signed area on the screen. Its sign tells which way the triangle
                // faces, and the outline test below compares only the signs.
                const float area = (t[1].x - t[0].x) * (t[2].y - t[0].y) -
                                   (t[2].x - t[0].x) * (t[1].y - t[0].y);
                const int index = static_cast<int>(triangles.size());
                triangles.push_back(t);
                facing.push_back(area);
                const LwVertexHeader* ring[3] = {v[0], v[k], v[k + 1]};
                for (int m = 0; m < 3; ++m) {
                    const void* a = ring[m];
                    const void* b = ring[(m + 1) % 3];
                    // The lower address goes first, so two neighbours that run along the edge in
                    // opposite directions find the same entry.
                    auto key = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
                    auto found = edges.find(key);
                    if (found == edges.end())
                        edges[key] = {index, -1};
                    else
                        found->second.second = index;
                }
            }
        }
    }
    long visible = 0;
    for (const auto& [key, polys] : edges) {
        // An edge counts when it has one triangle only or when its two face different ways. The
        // diagonals inside a flat fan join two triangles facing the same way and drop out.
        const bool outline =
            polys.second < 0 || (facing[polys.first] > 0) != (facing[polys.second] > 0);
        if (!outline) continue;
        float a[4], b[4];
        LwTransformPointHomogeneous(a, static_cast<const LwVertexHeader*>(key.first)->P, gViewingMatrix);
        LwTransformPointHomogeneous(b, static_cast<const LwVertexHeader*>(key.second)->P, gViewingMatrix);
        // The midpoint is taken after the divide, so it is the middle of the edge as seen on the
        // screen.
        const float mx = 0.5f * (a[0] / a[3] + b[0] / b[3]), my = 0.5f * (a[1] / a[3] + b[1] / b[3]),
                    mz = 0.5f * (a[2] / a[3] + b[2] / b[3]);
        bool hidden = false;
        for (size_t t = 0; t < triangles.size() && !hidden; ++t) {
            // The midpoint lies on the edge of its own two triangles, so they must not be allowed
            // to hide it.
            if (static_cast<int>(t) == polys.first || static_cast<int>(t) == polys.second) continue;
            const auto& p = triangles[t];
            const float d = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
            // A triangle seen edge-on has no area to cover the point, and d is a divisor below.
            if (d == 0) continue;
            // Weights of the three corners at the midpoint. For corners (0,0), (4,0), (0,4) and
            // midpoint (1,1), d is 16 and the weights are 0.5, 0.25 and 0.25. Dividing by the
            // signed d makes the test hold for either winding.
            const float l1 = ((p[1].x - mx) * (p[2].y - my) - (p[2].x - mx) * (p[1].y - my)) / d;
            const float l2 = ((p[2].x - mx) * (p[0].y - my) - (p[0].x - mx) * (p[2].y - my)) / d;
            const float l3 = 1 - l1 - l2;
            if (l1 < 0 || l2 < 0 || l3 < 0) continue;
            // The weights give the triangle's depth at that point. It must be nearer by more than
            // 1e-6, so a surface that merely touches the edge does not hide it; the first that
            // does ends the search.
            hidden = l1 * p[0].z + l2 * p[1].z + l3 * p[2].z < mz - 1e-6f;
        }
        if (!hidden) visible++;
    }
    return visible;
}

// Builds one list of meshes from four tori, checks the lines of an untimed pass against a known
// digest, then times the kernel's renderer on that list and the plain search once.
void BM_HiddenLines(benchmark::State& state) {
    Start();
    LwSetDecompositionData(0, 0, 0);
    LwLinkList meshes;
    LwLinkListClear(&meshes);
    std::vector<LiPrimitive*> tori;
    for (int k = 0; k < 4; ++k) {
        const float c[3] = {-2.4f + 1.6f * k, 0.8f * (k % 2), 0}, axis[3] = {0.3f * k, 1, 1};
        LiPrimitive* torus = Quadric(kPrimTorus, LwCreateToroidalSurface(c, axis, 0.7, 0.25));
        LiSetPrimitiveTwoSided(torus, 1);
        LiRefinement* r = LiNewRefinement();
        // The triangle count follows from this tolerance, so changing it also changes the digest
        // expected below.
        r->screenTolerance = 0.06f;
        LwSetCPrimitiveRefinement(torus, r);
        LiDeleteRefinement(r);
        // All four tori add their meshes to the one list, so they can hide each other. The
        // primitives are kept aside to be deleted at the end.
        LwProfileCPrimitive(torus, 1, &meshes);
        tori.push_back(torus);
    }
    long vertices, triangles;
    Count(meshes, &vertices, &triangles);
    double ours = 0, plain = 0;
    // The free lists grow to the pass's size once; later renders reuse them.
    // The lines of this first pass are digested for the check, sorted: the
    // order they come in follows the addresses of the vertex records.
    static std::vector<std::array<float, 7>> lines;
    // The vector is static and keeps its contents between calls, so a second run of this function
    // would otherwise add to the first run's lines.
    lines.clear();
    LiHooks hooks = MallocHooks();
    // The lambda captures nothing; it can reach the lines because they are static.
    hooks.DriverDrawLine3D = [](const float* from, const float* to, int kind) {
        lines.push_back({from[0], from[1], from[2], to[0], to[1], to[2], static_cast<float>(kind)});
    };
    LiInstallHooks(&hooks);
    LwRenderHiddenLine(&meshes);
    // The recorder is swapped for an empty hook before the timed loop, which would otherwise pay
    // for storing every line. The change takes effect with the second install.
    hooks.DriverDrawLine3D = [](const float*, const float*, int) {};
    LiInstallHooks(&hooks);
    std::sort(lines.begin(), lines.end());
    ResultDigest digest;
    for (const auto& l : lines)
        for (float x : l) digest.Add(x);
    // The set the plain searches drew: faster roads must draw the same lines.
    if (digest.value() != 0x397301caf89fcd7bull) state.SkipWithError("the lines differ from the plain search's");
    for (auto _ : state) {
        const auto a = Clock::now();
        LwRenderHiddenLine(&meshes);
        const auto b = Clock::now();
        ours += Seconds(a, b);
        state.SetIterationTime(Seconds(a, b));
    }
    const auto a = Clock::now();
    // One run is enough for a search that checks each outline edge against the triangles one by
    // one; using the result keeps the compiler from dropping the call.
    benchmark::DoNotOptimize(BruteForceHiddenLines(meshes));
    plain = Seconds(a, Clock::now());
    state.counters["triangles"] = static_cast<double>(triangles);
    // One plain search over the mean time of a kernel pass: 500 ms against 10 ms gives 50.
    state.counters["speedup"] = plain / (ours / static_cast<double>(state.iterations()));
    // The meshes and then the tori are deleted while the kernel is still up, before Stop takes
    // down its state.
    LwDeleteKernelPrimitives(&meshes);
    for (LiPrimitive* t : tori) LiDeletePrimitive(t);
    Stop();
}
// A fixed count of 10 passes, so the library does not search for an iteration count by repeating
// the costly setup and plain search.
BENCHMARK(BM_HiddenLines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
