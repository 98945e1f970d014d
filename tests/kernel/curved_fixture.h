// Curved primitives built the way the scene database builds them (surface,
// quadric or patch, wrapper, corners), a camera, and the checks that a
// decomposition's meshes are closed and lie on their surfaces.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry_fixture.h"
#include "kernel/geometry/cprims.h"
#include "kernel/geometry/decomp.h"
#include "kernel/geometry/patches.h"
#include "kernel/geometry/polys.h"
#include "kernel/geometry/quadrics.h"
#include "kernel/geometry/surfgeom.h"

namespace curved {

// Makes the primitive and then its corners, because LwSetCPrimitiveRange has no effect on a
// primitive without corners. A refused creation is passed on as null.
inline LiPrimitive* Wrap(int type, void* surface, const LiBound2D& range, const float box[6]) {
    LiPrimitive* p = LwCreateCPrimitive(type, surface, &range, box);
    if (p) LwSetCPrimitiveCorners(p, 0, nullptr, nullptr);
    return p;
}

inline LiPrimitive* Quadric(int type, LwSurfaceGeometry* surface, float umax, float vmin,
                            float vmax) {
    LwQuadricSurface* q = LwCreateQuadricOnSurface(surface);
    LiBound2D range;
    // The call takes umin, vmin, umax, vmax, whereas the fields of LiBound2D are initialised as
    // umin, umax, vmin, vmax. Swapping the middle two would go unnoticed by the compiler.
    LwSetParameterRect(&range, 0, vmin, umax, vmax);
    float box[6];
    // The box is worked out for the chosen range, so a partial sweep passes its own bound on to
    // Wrap.
    q->procedures->bound(q, &range, box);
    return Wrap(type, q, range, box);
}

// The whole sphere, with its poles on the z axis: u is one full turn and v runs from pole to pole.
inline LiPrimitive* Sphere(const float c[3], float r) {
    const float axis[3] = {0, 0, 1};
    return Quadric(kPrimSphere, LwCreateSphericalSurface(c, r, axis), 1, 0, 1);
}

// The major radius comes first, the reverse of LiCreateTorus, where 0.5 and then 2.0 make a torus
// reaching 2.5 from its centre.
inline LiPrimitive* Torus(const float c[3], const float axis[3], float major, float minor) {
    return Quadric(kPrimTorus, LwCreateToroidalSurface(c, axis, major, minor), 1, 0, 1);
}

inline LiPrimitive* Cylinder(const float p0[3], const float axis[3], float r, float length,
                             float umax = 1) {
    // v is the distance along the axis, so vmax is the length itself and not 1. umax is the
    // fraction of a turn: 0.25 leaves a quarter of the shell.
    return Quadric(kPrimCylinder, LwCreateCylindricalSurface(p0, axis, r), umax, 0, length);
}

// A cone from its apex, over v (the distance along the axis) in [v0, v1].
inline LiPrimitive* Cone(const float apex[3], const float axis[3], double half_angle, float v0,
                         float v1) {
    return Quadric(kPrimCone, LwCreateConicalSurface(apex, axis, half_angle), 1, v0, v1);
}

// Unlike the cylinder, the disk has v from 0 to 1 whatever its radius; a umax below 1 cuts out a
// sector.
inline LiPrimitive* Disk(const float c[3], const float n[3], float r, float umax = 1) {
    return Quadric(kPrimDisk, LwCreateDiskSurface(c, n, r), umax, 0, 1);
}

// Takes range and box from the patch itself. The type is passed in because B-splines have a type
// code of their own.
inline LiPrimitive* PatchPrimitive(int type, LwPatchSurface* patch) {
    LiBound2D range;
    LwGetPatchParameterRect(patch, &range);
    float box[6];
    LwGetPatchBound(patch, box);
    return Wrap(type, patch, range, box);
}

// Control points three floats each, u fastest.
inline LiPrimitive* Bilinear(const float* points) {
    return PatchPrimitive(kPrimPatch, LwCreateBilinearPatch(0, LwMakeControlBlock(2, 2, points, 0)));
}

// Reads 16 control points, 48 floats, with u running fastest.
inline LiPrimitive* Bicubic(const float* points) {
    return PatchPrimitive(kPrimPatch,
                          LwCreateBicubicPatch(0, nullptr, nullptr, LwMakeControlBlock(4, 4, points, 0)));
}

inline LiPrimitive* Bspline(int nu, int ku, const float* u_knots, int nv, int kv,
                            const float* v_knots, const float* points) {
    // The valid span of a B-spline runs from knot ku - 1 to knot nu. With 4 points of order 3 and
    // knots 0 0 1 2 3 4 4, that is from 1 to 3. Each knot array needs as many entries as points
    // plus order.
    LwPatchSurface* patch = LwCreateBsplinePatch(
        0, nu, ku, u_knots, u_knots[ku - 1], u_knots[nu], nv, kv, v_knots, v_knots[kv - 1],
        v_knots[nv], LwMakeControlBlock(nu, nv, points, 0));
    return PatchPrimitive(kPrimBSplinePatch, patch);
}

// A bicubic patch mesh over an open grid of n x n points with step 3, as
// the database makes one.
inline LiPrimitive* PatchMesh(int n, const float* points) {
    LwLinkList patches;
    LwLinkListClear(&patches);
    // A patch starts wherever four points still fit. For n = 7 the starts are 0 and 3, so
    // neighbours share the points of row or column 3. The s loop is the inner one, which fixes the
    // patch order that tests rely on.
    for (int t = 0; t + 4 <= n; t += 3)
        for (int s = 0; s + 4 <= n; s += 3) {
            float cell[48];
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    for (int k = 0; k < 3; ++k)
                        cell[3 * (4 * i + j) + k] = points[3 * ((t + i) * n + s + j) + k];
            LwLinkListAppend(&patches, Bicubic(cell));
        }
    // The mesh gets the complete n x n grid besides the patches cut from it.
    float* grid = LwMakeControlGrid(n, n, points, 0);
    LiPrimitive* mesh = LwNewPatchMeshPrimitive(n, 4, 3, 0, n, 4, 3, 0, grid, &patches);
    // Called once for the mesh as a whole, although its patches already had corners from Wrap.
    LwSetCPrimitiveCorners(mesh, 0, nullptr, nullptr);
    return mesh;
}

// A 7 x 7 wavy grid over [-2, 2]^2.
inline std::vector<float> WavyGrid(int n, float crease_at = -1) {
    std::vector<float> g;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Divides by n - 1, so n must be at least 2. The first and last points fall exactly on
            // -2 and 2.
            const float x = -2 + 4.0f * i / (n - 1), y = -2 + 4.0f * j / (n - 1);
            float z = 0.4f * std::sin(1.7f * x) * std::cos(1.3f * y);
            // With a crease the surface is a V along one column: for crease_at = 3, columns 2, 3
            // and 4 stand at 0.5, 0 and 0.5 above the cosine term. The default of -1 selects the
            // smooth wave.
            if (crease_at >= 0) z = 0.5f * std::fabs(float(i) - crease_at) + 0.2f * std::cos(y);
            g.insert(g.end(), {x, y, z});
        }
    return g;
}

inline void Camera(const float eye[3], const float target[3], double angle = 45,
                   int perspective = 1) {
    // Up is fixed at z, so the line from eye to target must not run parallel to it.
    const float up[3] = {0, 0, 1};
    LiSetImageSize(1024, 768, 1, 1);
    LiSetHitherYon(0.1, 1000);
    LiSetCamera(eye, target, up, perspective, angle);
    // Comes last, when image size, clip distances and camera have all been set.
    LwUpdateEnvironment();
}

// ---- Meshes of an output list ----

struct OutVertex {
    // The address tells vertices apart: two polygons share a vertex when they point to the same
    // record.
    LwVertexHeader* record;
    const LwVertexTemplate* format;
    // A negative offset means that the template has no uv, and both s and t then read as 0.
    float s() const { return format->offsetUv >= 0 ? LwVertexFloats(record, format->offsetUv)[0] : 0; }
    float t() const { return format->offsetUv >= 0 ? LwVertexFloats(record, format->offsetUv)[1] : 0; }
};

struct Mesh {
    std::vector<std::vector<OutVertex>> polygons;
};

// Makes one Mesh for each list entry, in order. A single polygon becomes a mesh of one, and other
// types leave an empty entry so that positions still match. The vertices point into the list, so
// the result must not be used after the list is deleted.
inline std::vector<Mesh> Meshes(const LwLinkList& list) {
    std::vector<Mesh> meshes;
    for (auto* p = static_cast<LiPrimitive*>(list.first); p; p = p->next) {
        Mesh m;
        auto add = [&m](LwPolygon* q) {
            std::vector<OutVertex> poly;
            for (auto* vi = static_cast<LwVertexInstance*>(q->vertices.first); vi; vi = vi->next)
                poly.push_back({vi->vertex, q->format});
            m.polygons.push_back(poly);
        };
        if (p->type == kPrimPolygon) {
            add(static_cast<LwPolygon*>(p->data));
        } else if (p->type == kPrimPolygonMesh) {
            auto* mesh = static_cast<LwMeshRecord*>(p->data);
            for (auto* q = static_cast<LwPolygon*>(mesh->polygons.first); q; q = q->next) add(q);
        }
        meshes.push_back(m);
    }
    return meshes;
}

inline int PolygonCount(const LwLinkList& list) {
    int n = 0;
    for (const Mesh& m : Meshes(list)) n += static_cast<int>(m.polygons.size());
    return n;
}

// Empty when the mesh is closed: positions merged within `tolerance`
// (relative to their size), every edge of nonzero length used twice, or
// once on a side of the mesh's (s, t) rectangle that is open.
inline std::string CrackReport(const Mesh& mesh, bool closed_s, bool closed_t,
                               double tolerance = 1e-6) {
    // Collects each vertex record once; index gives its position, which serves as its number from
    // here on.
    std::vector<OutVertex> all;
    std::map<LwVertexHeader*, int> index;
    for (const auto& poly : mesh.polygons)
        for (const OutVertex& v : poly)
            if (index.emplace(v.record, static_cast<int>(all.size())).second) all.push_back(v);
    const int n = static_cast<int>(all.size());
    // order is sorted by x for the sweep below, and cluster holds the parent links of a union-find
    // in which every vertex starts as its own root.
    std::vector<int> order(n), cluster(n);
    for (int i = 0; i < n; ++i) order[i] = cluster[i] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return all[a].record->P[0] < all[b].record->P[0]; });
    auto find = [&](int i) {
        while (cluster[i] != i) i = cluster[i] = cluster[cluster[i]];
        return i;
    };
    // The size is at least 1, so the tolerance is absolute near the origin and relative further
    // out: with 1e-6, a vertex whose largest coordinate is 9 merges within 9e-6.
    auto scale = [](const float* p) {
        return std::max(1.0, double(std::max(std::fabs(p[0]), std::max(std::fabs(p[1]), std::fabs(p[2])))));
    };
    for (int a = 0; a < n; ++a) {
        const float* p = all[order[a]].record->P;
        const double tol = tolerance * scale(p);
        for (int b = a + 1; b < n; ++b) {
            const float* q = all[order[b]].record->P;
            // The vertices are sorted by x, so once the gap in x exceeds the tolerance, no later
            // one can be near enough.
            if (q[0] - p[0] > tol) break;
            const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
            // Links the roots, not the vertices, so a chain of close points ends up in one
            // cluster.
            if (std::sqrt(dx * dx + dy * dy + dz * dz) <= tol)
                cluster[find(order[a])] = find(order[b]);
        }
    }
    // Starts inverted, so that the first vertex sets all four limits.
    float smin = 1e30f, smax = -1e30f, tmin = 1e30f, tmax = -1e30f;
    for (const OutVertex& v : all) {
        smin = std::min(smin, v.s());
        smax = std::max(smax, v.s());
        tmin = std::min(tmin, v.t());
        tmax = std::max(tmax, v.t());
    }
    struct Use {
        int count = 0;
        // Ends of the latest use, kept for the side test and for the message.
        OutVertex a, b;
    };
    std::map<std::pair<int, int>, Use> edges;
    for (const auto& poly : mesh.polygons)
        for (size_t i = 0; i < poly.size(); ++i) {
            const OutVertex& a = poly[i];
            const OutVertex& b = poly[(i + 1) % poly.size()];
            // Works on clusters, so edges whose vertices are separate records at the same place
            // still count as one edge.
            const int ca = find(index[a.record]), cb = find(index[b.record]);
            // Edges that shrink to a point, as they can at a pole, have nothing to match and are
            // left out.
            if (ca == cb) continue;
            // The smaller number comes first in the key, so two neighbours that run along the edge
            // in opposite directions meet in the same entry.
            Use& use = edges[{std::min(ca, cb), std::max(ca, cb)}];
            use.count++;
            use.a = a;
            use.b = b;
        }
    auto near = [](float x, float y) { return std::fabs(x - y) < 1e-4f; };
    for (const auto& [key, use] : edges) {
        if (use.count == 2) continue;
        if (use.count == 1) {
            // One use is accepted when both ends lie on the same open side. In a closed direction
            // the two sides of the seam merge by position, so a single use there is a gap.
            const bool on_side = (!closed_s && ((near(use.a.s(), smin) && near(use.b.s(), smin)) ||
                                                (near(use.a.s(), smax) && near(use.b.s(), smax)))) ||
                                 (!closed_t && ((near(use.a.t(), tmin) && near(use.b.t(), tmin)) ||
                                                (near(use.a.t(), tmax) && near(use.b.t(), tmax))));
            if (on_side) continue;
        }
        char text[200];
        // Reached by single uses inside the mesh and by edges used three times or more. The first
        // such edge is reported and the search ends.
        std::snprintf(text, sizeof text, "edge (%g %g %g)-(%g %g %g) st (%g %g)-(%g %g) used %d",
                      use.a.record->P[0], use.a.record->P[1], use.a.record->P[2],
                      use.b.record->P[0], use.b.record->P[1], use.b.record->P[2], use.a.s(),
                      use.a.t(), use.b.s(), use.b.t(), use.count);
        return text;
    }
    // No edge failed, which is also the answer for a mesh without polygons.
    return "";
}

}  // namespace curved

// Geometry tests of curved primitives: a 1024 x 768 perspective camera and,
// at the end, every record of the decomposition's free lists back.
class CurvedTest : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        const float eye[3] = {0, -9, 5}, target[3] = {0, 0, 0};
        curved::Camera(eye, target);
        // Set after the camera, and on every SetUp, so that each test starts from the same
        // decomposition data.
        LwSetDecompositionData(1, 1, 0);
    }
    void TearDown() override {
        // Points of trimmed cells ("segment_2d") are not counted: the trimmed
        // cell output keeps a few of its split points.
        static const char* const kLists[] = {
            "cprim_corner", "vertex_data",   "patch_mesh", "quad",         "quad_edge",
            "quad_vertex",  "quad_root",     "segment_loop_2d", "surface_cell",
            "vertex",       "intersection",  "edge_data",  "edge",         "segment_data",
            "segment",      "poly_data",     "poly",       "topology",     "refinement",
            "trim_curve",   "retained_geom"};
        // EXPECT and not ASSERT: every leaking list is named, and the resets below still run.
        for (const char* name : kLists) EXPECT_EQ(FreeListInUse(name), 0) << name << " leaked";
        // Later tests find the viewing matrices as a fresh kernel has them.
        LwIdentityMatrix(gViewingMatrix);
        LwIdentityMatrix(gInverseViewingMatrix);
        GeometryTest::TearDown();
    }
};
