// A kernel test fixture for whole renders: faces, a cube, states, lights, a camera,
// and the scan renderers' test scene.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

#include "harness.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/render/scan.h"

// Builds small scenes by hand and renders them through the kernel. FaceToward settles a polygon's
// winding and normals, Face and Cube turn the result into primitives, and the fixture records
// primitives, lights and states as they are made so that TearDown can delete them. A test adds its
// objects first, calls Use to hand the lists to the kernel, and then Render, which reseeds the
// random numbers before drawing. The array here fixes the order of the value lists both builders
// pass: positions first, normals second.
inline const int kScenePositionNormal[2] = {kLwVarP, kLwVarN};

// Orders a face's corners counter-clockwise seen from the side `front`
// points to, and gives every corner the shading normal `front`.
inline void FaceToward(int n, float* points, float* normals, const float front[3]) {
    // Newell's sum gives a vector along the polygon's normal with twice its area as length,
    // positive for counter-clockwise corners. For the unit square (0,0), (1,0), (1,1), (0,1) in
    // the xy plane the z sum is 2. Summing over the edges keeps it usable when some neighbouring
    // corners lie on one line.
    double newell[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const float* a = points + 3 * ((i + n - 1) % n);
        const float* b = points + 3 * i;
        newell[0] += (double(a[1]) - b[1]) * (double(a[2]) + b[2]);
        newell[1] += (double(a[2]) - b[2]) * (double(a[0]) + b[0]);
        newell[2] += (double(a[0]) - b[0]) * (double(a[1]) + b[1]);
    }
    // A negative dot product means the corners run clockwise seen from `front`, so their order is
    // reversed in place. A polygon edge-on to `front` gives about 0 and has no defined facing.
    if (newell[0] * front[0] + newell[1] * front[1] + newell[2] * front[2] < 0)
        for (int i = 0, j = n - 1; i < j; ++i, --j)
            for (int k = 0; k < 3; ++k) std::swap(points[3 * i + k], points[3 * j + k]);
    // `front` needs no unit length, but it must not be zero, since the normals are divided by this
    // length.
    const double l = std::sqrt(double(front[0]) * front[0] + double(front[1]) * front[1] +
                               double(front[2]) * front[2]);
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) normals[3 * i + k] = static_cast<float>(front[k] / l);
}

// A polygon seen from the side `front` points to, shaded with that normal.
inline LiPrimitive* Face(int n, const float* corners, const float front[3]) {
    std::vector<float> points(corners, corners + 3 * n), normals(3 * n);
    FaceToward(n, points.data(), normals.data(), front);
    const float* values[2] = {points.data(), normals.data()};
    return LiCreatePolygon(n, 2, kScenePositionNormal, values);
}

// A cube mesh of side `side` centred at c, four corners of its own per face.
inline LiPrimitive* Cube(const float c[3], float side) {
    const float h = side / 2;
    std::vector<float> points, normals;
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            // Taking u and v cyclically after axis makes the corner order below counter-clockwise
            // seen from the positive side. The faces with sign -1 come out clockwise, and
            // FaceToward reverses them.
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            float face[12], n[12];
            const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
            for (int k = 0; k < 4; ++k) {
                face[3 * k + axis] = c[axis] + sign * h;
                face[3 * k + u] = c[u] + su[k] * h;
                face[3 * k + v] = c[v] + sv[k] * h;
            }
            float front[3] = {0, 0, 0};
            front[axis] = static_cast<float>(sign);
            FaceToward(4, face, n, front);
            points.insert(points.end(), face, face + 12);
            normals.insert(normals.end(), n, n + 12);
        }
    int counts[6], indices[24];
    for (int f = 0; f < 6; ++f) counts[f] = 4;
    // Corners are not shared between faces, so the indices just count from 0 to 23. Sharing the 8
    // geometric corners would leave one normal per corner for three faces.
    for (int i = 0; i < 24; ++i) indices[i] = i;
    const float* values[2] = {points.data(), normals.data()};
    return LiCreatePolygonMesh(6, counts, indices, 2, kScenePositionNormal, values);
}

class SceneTest : public KernelTest {
protected:
    void SetUp() override {
        // The base fixture comes up first. The standard lights and shaders are then registered
        // before the test body asks for them by name.
        KernelTest::SetUp();
        LiCreateStandardLights();
        LiCreateStandardSurfaceShaders();
    }
    void TearDown() override {
        // The kernel's lists are emptied before the objects in them are deleted, and the
        // primitives go before the states they were given.
        LiSetRenderPrimitives(nullptr, 0);
        LiSetLights(0, nullptr);
        for (LiPrimitive* p : primitives_) LiDeletePrimitive(p);
        for (LiLight* l : lights_) LiDeleteLight(l);
        for (LiState* s : states_) LiDeleteState(s);
        KernelTest::TearDown();
    }

    // A state of colour c with the reflectance shader named.
    LiState* State(float r, float g, float b, const char* reflectance = "plastic") {
        LiState* state = LiCreateState();
        LiSetColourShader(state, "plain");
        const float colour[3] = {r, g, b};
        LiSetColourParameter(state, "colour", colour);
        LiSetReflectanceShader(state, reflectance);
        states_.push_back(state);
        return state;
    }
    LiPrimitive* Add(LiPrimitive* p, LiState* state = nullptr) {
        if (p && state) LiSetPrimitiveState(p, state);
        // A null primitive is returned but not recorded, so the lists for Use and TearDown hold
        // real objects.
        if (p) primitives_.push_back(p);
        return p;
    }
    // A square of half-size r in the plane through c across axes u and v,
    // facing `front`.
    LiPrimitive* Square(const float c[3], int u, int v, float r, const float front[3],
                        LiState* state = nullptr) {
        float corners[12];
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < 3; ++i) corners[3 * k + i] = c[i];
            // Corners start at the centre and move along u and v, which must be two different
            // axes. Their winding need not match `front`, because Face puts it right.
            corners[3 * k + u] += su[k] * r;
            corners[3 * k + v] += sv[k] * r;
        }
        return Add(Face(4, corners, front), state);
    }
    LiLight* Light(const char* name) {
        LiLight* light = LiCreateLight(name);
        if (light) lights_.push_back(light);
        return light;
    }
    static void Set(LiLight* light, const char* name, float x, float y = 0, float z = 0) {
        // Three floats are passed whatever the parameter takes; for a single number such as "cone
        // angle", y and z stay 0.
        const float value[3] = {x, y, z};
        LiSetLightParameter(light, name, value);
    }
    static void SetInt(LiLight* light, const char* name, int value) {
        LiSetLightParameter(light, name, &value);
    }
    void Camera(const float eye[3], const float target[3], double angle, int w, int hgt) {
        const float up[3] = {0, 0, 1};
        LiSetImageSize(w, hgt, 1.0, 1.0);
        // The region's bounds are inclusive, hence w - 1 and hgt - 1 for the whole image.
        LiSetRenderRegion(0, w - 1, 0, hgt - 1);
        LiSetCamera(eye, target, up, 1, angle);
        LiSetHitherYon(0.5, 50);
    }
    void Use() {
        // The counts are taken at this call, so anything added afterwards needs another Use.
        LiSetRenderPrimitives(primitives_.data(), static_cast<int>(primitives_.size()));
        LiSetLights(static_cast<int>(lights_.size()), lights_.data());
    }
    int Render(int mode, int pixel_type = kPixelRGB) {
        LiSetRenderMode(mode);
        LiSetPixelType(pixel_type);
        // The harness is told the pixel size that belongs to this type before the render starts.
        h.bytes_per_pixel = LwPixelSize(pixel_type);
        // The shadow filter's jitter starts alike whatever ran before.
        LwSeedRandom(1);
        LwMakeRandomTable(100);
        return LiRenderImage(0);
    }

    // The scan renderers' scene: a tilted quad under a cube (one mesh, or six
    // separate squares), two interpenetrating triangles and a sphere, lit by a
    // shadowing spot light, a distant light and some ambient light.
    void GoldenScene(bool cubeOfSquares = false) {
        const float eye[3] = {3.5f, -5.0f, 3.2f}, target[3] = {0.0f, 0.0f, 0.3f};
        Camera(eye, target, 40.0, 128, 96);
        // The quad rises from z = -0.2 at y = -2 to 0.2 at y = 2, a slope of 0.1, which is why its
        // normal is (0, -0.1, 1).
        const float quad[12] = {-2.5f, -2, -0.2f, 2.5f, -2, -0.2f, 2.5f, 2, 0.2f, -2.5f, 2, 0.2f};
        const float up[3] = {0.0f, -0.1f, 1.0f};
        Add(Face(4, quad, up), State(0.7f, 0.7f, 0.7f));
        LiState* red = State(0.85f, 0.25f, 0.2f);
        const float centre[3] = {-1.0f, 0.3f, 0.3f};
        if (!cubeOfSquares) {
            Add(Cube(centre, 1.0f), red);
        } else {
            for (int axis = 0; axis < 3; ++axis)
                for (int sign = -1; sign <= 1; sign += 2) {
                    float c[3] = {centre[0], centre[1], centre[2]}, front[3] = {0, 0, 0};
                    // Half a side out along the axis, with half-size 0.5, gives the same corners
                    // as the unit cube mesh.
                    c[axis] += 0.5f * sign;
                    front[axis] = float(sign);
                    Square(c, (axis + 1) % 3, (axis + 2) % 3, 0.5f, front, red);
                }
        }
        // t1 lies in the plane y = -1.2 and t2 in x = 0.7, so they cross on a vertical line from z
        // = 0.1 to z = 1.
        const float t1[9] = {0.2f, -1.2f, 0.0f, 1.2f, -1.2f, 0.0f, 0.7f, -1.2f, 1.2f};
        const float t2[9] = {0.7f, -1.8f, 0.1f, 0.7f, -0.6f, 0.1f, 0.7f, -1.2f, 1.0f};
        const float minus_y[3] = {0, -1, 0}, plus_x[3] = {1, 0, 0};
        LiSetPrimitiveTwoSided(Add(Face(3, t1, minus_y), State(0.2f, 0.8f, 0.3f)), 1);
        LiSetPrimitiveTwoSided(Add(Face(3, t2, plus_x), State(0.2f, 0.4f, 0.9f)), 1);
        const float sc[3] = {1.1f, 0.9f, 0.6f};
        Add(LiCreateSphere(sc, 0.55), State(0.9f, 0.8f, 0.2f));
        LiLight* spot = Light("spot");
        Set(spot, "location", 1.0f, -2.0f, 4.5f);
        Set(spot, "to", 0.0f, 0.0f, 0.0f);
        Set(spot, "cone angle", 70.0f);
        Set(spot, "intensity", 0.9f);
        SetInt(spot, "shadows", 1);
        SetInt(spot, "shadow resolution", 256);
        LiLight* distant = Light("distant");
        Set(distant, "location", -3.0f, -2.0f, 5.0f);
        Set(distant, "to", 0.0f, 0.0f, 0.0f);
        Set(distant, "intensity", 0.4f);
        LiLight* ambient = Light("ambient");
        Set(ambient, "intensity", 0.2f);
        Use();
        // Made last, once the light has its shadow settings and Use has handed over the
        // primitives.
        LiCreateLightShadow(spot);
    }

    // These lists own what Add, Light and State make; TearDown deletes the contents.
    std::vector<LiPrimitive*> primitives_;
    std::vector<LiLight*> lights_;
    std::vector<LiState*> states_;
};
