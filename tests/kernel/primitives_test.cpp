// The primitive handle and its dispatch; groups, instances and procedural
// primitives.
#include <cmath>

#include "geometry_fixture.h"
#include "kernel/geometry/containers.h"
#include "kernel/geometry/cprims.h"
#include "kernel/geometry/polys.h"
#include "kernel/geometry/quadrics.h"

namespace {

// The type list for vertices that carry a position only. It is parallel to the values array, so
// both are passed with a count of 1.
const int kPositionOnly[1] = {kLwVarP};

// A right triangle with unit legs at height z. Its corners run counterclockwise seen from +z, so
// its plane normal is (0, 0, 1); the mirror test relies on this when it expects -1.
LiPrimitive* Triangle(float z) {
    const float points[9] = {0, 0, z, 1, 0, z, 0, 1, z};
    const float* values[1] = {points};
    return LiCreatePolygon(3, 1, kPositionOnly, values);
}

// The same triangle as a mesh of one face, covering x to x + 1. Meshes at 0, 2 and 4 therefore
// span 0 to 5.
LiPrimitive* TriangleMesh(float x) {
    const float points[9] = {x, 0, 0, x + 1, 0, 0, x, 1, 0};
    const int counts[1] = {3}, indices[3] = {0, 1, 2};
    const float* values[1] = {points};
    return LiCreatePolygonMesh(1, counts, indices, 1, kPositionOnly, values);
}

// A sphere primitive as the database makes one: surface, quadric, wrapper.
LiPrimitive* Sphere(float radius) {
    const float centre[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    LwSurfaceGeometry* surface = LwCreateSphericalSurface(centre, radius, axis);
    LwQuadricSurface* quadric = LwCreateQuadricOnSurface(surface);
    quadric->refCount++;
    LiBound2D range;
    LwSetParameterRect(&range, 0, 0, 1, 1);
    // A bound is six floats, the low corner first and then the high one, so box[5] is the highest
    // z.
    const float box[6] = {-radius, -radius, -radius, radius, radius, radius};
    return LwCreateCPrimitive(kPrimSphere, quadric, &range, box);
}

// The argument is a plain function pointer, so the lambdas passed here cannot capture and keep
// their vectors inside. The new transform has no holder yet; the primitive it is set on counts as
// one and gives it back when deleted, so the tests do not release it themselves.
LiTransform* NewTransform(void (*build)(LiTransform*)) {
    LiTransform* t = LwNewTransform();
    build(t);
    return t;
}

// Primitives are chained through their own next field, so the vector holds the very handles of the
// list, in order. Read them before the list is emptied, as that deletes the kernel's primitives.
std::vector<LiPrimitive*> Items(const LwLinkList& list) {
    std::vector<LiPrimitive*> v;
    for (auto* p = static_cast<LiPrimitive*>(list.first); p; p = p->next) v.push_back(p);
    return v;
}

// Follows the first vertex instance to the vertex it refers to. The handle must be a polygon with
// at least one vertex: a mesh keeps an LwMeshRecord in data, and the cast would misread it.
LwVertexHeader* FirstVertex(LiPrimitive* polygon) {
    auto* first = static_cast<LwVertexInstance*>(static_cast<LwPolygon*>(polygon->data)->vertices.first);
    return first->vertex;
}

// Lines sent to the display driver.
int gLines = 0;
// The hook is a plain function, so the count has to live in a global, which must be zeroed just
// before the drawing that is to be counted.
void CountLine(const float[4], const float[4], int) {
    ++gLines;
}

class Primitives : public GeometryTest {};

TEST_F(Primitives, HandlesTakeACountedIdentity) {
    const int in_use = FreeListInUse("primitive");
    // A handle without data is refused. The count taken before shows that the refusal leaves no
    // handle behind.
    EXPECT_EQ(LwNewPrimitive(kPrimSphere, nullptr), nullptr);
    EXPECT_EQ(FreeListInUse("primitive"), in_use);

    LiPrimitive* first = Triangle(0);
    // Read while the first triangle already holds the identity, so the difference below is the
    // second handle's reference alone.
    const int count = LwSharedIdentityTransform()->refCount;
    LiPrimitive* second = Triangle(0);
    EXPECT_EQ(second->transform, LwSharedIdentityTransform());
    EXPECT_EQ(LwSharedIdentityTransform()->refCount, count + 1);
    EXPECT_EQ(second->state, LwGetDefaultState());
    EXPECT_EQ(second->origin, kOriginCaller);
    EXPECT_EQ(LwPrimitiveHasIdentityTransform(second), 1);
    LiDeletePrimitive(second);
    EXPECT_EQ(LwSharedIdentityTransform()->refCount, count);
    LiDeletePrimitive(first);
}

// These types have handles but few operations. Each refusal has to stop at the type, because the
// data behind the handles is only an int. A real address is still needed, since null data would
// give no handle at all.
TEST_F(Primitives, GeneralPolygonsAndUnknownTypesAreRefused) {
    int dummy = 0;
    LiPrimitive* general = LwNewPrimitive(kPrimGeneralPolygon3, &dummy);
    LiPrimitive* reserved = LwNewPrimitive(kPrimGeometry, &dummy);
    LiPrimitive* fifty = LwNewPrimitive(kPrimGeneralPolygon50, &dummy);
    LiPrimitive* one = LwNewPrimitive(kPrimGeneralPolygon, &dummy);
    float box[6];
    LwGetPrimitiveBound(general, box);
    // The box of a refused bound is inside out, low at 1e20 and high at -1e20. Joining it to
    // another box by minimum and maximum leaves that box unchanged.
    EXPECT_EQ(box[0], 1e20f);
    EXPECT_EQ(box[3], -1e20f);
    LwGetPrimitiveBound(reserved, box);
    EXPECT_EQ(box[0], 1e20f);
    EXPECT_EQ(LwCopyPrimitive(fifty), nullptr);
    EXPECT_EQ(LwCopyPrimitive(one), nullptr);
    EXPECT_EQ(LwApplyPrimitiveTransform(one), 1) << "nothing to apply";
    // With the identity the call above had nothing to do and succeeded. A real translation is
    // needed to reach the refusal.
    LiSetPrimitiveTransform(one, NewTransform([](LiTransform* t) {
                                const float v[3] = {1, 0, 0};
                                LwSetTranslationTransform(t, v);
                            }));
    EXPECT_EQ(LwApplyPrimitiveTransform(one), 0);
    LwSetPrimitiveProcs(kPrimGroup, nullptr);
    // The comparison is exact: six calls were refused but four messages are expected. The bound of
    // the reserved type and one of the two copies add none.
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "LwGetPrimitiveBound not implemented for General Polygons",
                              "LwCopyPrimitive not implemented for General Polygons",
                              "(LwApplyPrimitiveTransform) Can't transform General Polygons etc.",
                              "Cannot set primitive procs for primitive type"}));
    // Starts the record afresh so that the next comparison sees the deletions only.
    h.messages.clear();
    LiDeletePrimitive(reserved);
    LiDeletePrimitive(fifty);
    EXPECT_EQ(Messages(), (std::vector<std::string>{
                              "LiDeletePrimitive not implemented for 'PRIM_GEOMETRY'",
                              "LiDeletePrimitive: Unknown primitive type"}));
    for (LiPrimitive* p : {general, one}) {
        p->origin = kOriginSharedData;  // its data is not the kernel's to free
        LiDeletePrimitive(p);
    }
}

TEST_F(Primitives, CurvedPrimitivesShareDataWithTheirCopies) {
    LiPrimitive* sphere = Sphere(2);
    ASSERT_NE(sphere, nullptr);
    float box[6];
    LwGetPrimitiveBound(sphere, box);
    EXPECT_NEAR(box[0], -2.02f, 1e-5f) << "the stored box grown by 1 %";
    EXPECT_NEAR(box[5], 2.02f, 1e-5f);

    LiPrimitive* copy = LwCopyPrimitive(sphere);
    ASSERT_NE(copy, nullptr);
    // A copied curved primitive is a new handle on the same data. Deleting the copy must leave
    // that data in place for the original, which the free list counts of 1 confirm.
    EXPECT_EQ(copy->data, sphere->data);
    EXPECT_EQ(copy->flags & kPrimFlagSharedData, kPrimFlagSharedData);
    EXPECT_EQ(copy->origin, kOriginKernelCopy);
    LiDeletePrimitive(copy);
    EXPECT_EQ(FreeListInUse("cprim"), 1);
    EXPECT_EQ(FreeListInUse("quadrics"), 1);

    // Only polygons can be baked.
    EXPECT_EQ(LwApplyPrimitiveTransform(sphere), 1);
    EXPECT_TRUE(Messages().empty());
    LiSetPrimitiveTransform(sphere, NewTransform([](LiTransform* t) {
                                const float v[3] = {0, 0, 3};
                                LwSetTranslationTransform(t, v);
                            }));
    EXPECT_EQ(LwApplyPrimitiveTransform(sphere), 0);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"(LwApplyPrimitiveTransform) Can only transform polygons"});
    LwGetPrimitiveBound(sphere, box);
    // The low z is the grown box moved by the translation: -2.02 + 3 = 0.98.
    EXPECT_NEAR(box[2], 0.98f, 1e-5f) << "the bound follows the transform";
    LiDeletePrimitive(sphere);

    const float centre[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
    LiBound2D range;
    LwSetParameterRect(&range, 0, 0, 1, 1);
    EXPECT_EQ(LwCreateCPrimitive(kPrimSphere, nullptr, &range, centre), nullptr);
    LwSurfaceGeometry* surface = LwCreateSphericalSurface(centre, 1, axis);
    LwQuadricSurface* quadric = LwCreateQuadricOnSurface(surface);
    EXPECT_EQ(LwCreateCPrimitive(kPrimGroup, quadric, &range, centre), nullptr);
    EXPECT_EQ(Messages().back(), "LwCreateCPrimitive called for non quadric or patch");
    // The refused wrapper did not take the quadric, so it is still the test's to release. Its
    // surface goes with it.
    LwReleaseQuadric(quadric);
}

// The axis is the one with the largest absolute component, and a tie goes to the later axis. So
// (1, -1, 0) gives 1, (2, 2, 2) and the zero vector give 2, and (-5, 4, 4.9) gives 0 because the
// sign is ignored.
TEST_F(Primitives, DominantAxis) {
    struct Case {
        float v[3];
        int axis;
    } cases[] = {{{1, -1, 0}, 1}, {{2, 2, 2}, 2}, {{3, -1, 2}, 0}, {{0, 0, 0}, 2}, {{-5, 4, 4.9f}, 0}};
    for (const Case& c : cases) EXPECT_EQ(LwDominantAxis(c.v), c.axis);
}

TEST_F(Primitives, EmptyingAListDeletesOnlyKernelPrimitives) {
    LiPrimitive* mine = Triangle(0);
    LwLinkList list;
    LwLinkListClear(&list);
    LwLinkListAppend(&list, mine);
    // Expanding a plain polygon appends one kernel handle and leaves the original alone. With the
    // caller's own triangle already in the list, two expansions make three entries.
    LwExpandPrimitive(mine, &list);
    LwExpandPrimitive(mine, &list);
    ASSERT_EQ(list.count, 3);
    // The origin field decides what is deleted. The list itself ends up empty, but the caller's
    // triangle is only unlinked, so one primitive and one polygon remain in use.
    LwDeleteKernelPrimitives(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(FreeListInUse("primitive"), 1);
    EXPECT_EQ(FreeListInUse("polygon"), 1);
    LiDeletePrimitive(mine);
}

// Expanding a caller's group makes new handles that point at the members' data, with no vertices
// copied. That differs from instances and kernel groups, whose members are copied and baked.
TEST_F(Primitives, GroupOfThreeMeshesExpandsIntoThreeSharingHandles) {
    LiPrimitive* meshes[3] = {TriangleMesh(0), TriangleMesh(2), TriangleMesh(4)};
    LiPrimitive* group = LiCreateGroup(3, meshes);
    ASSERT_NE(group, nullptr);
    float box[6];
    LwGetPrimitiveBound(group, box);
    EXPECT_EQ(box[0], 0.0f);
    EXPECT_EQ(box[3], 5.0f);

    LwLinkList list;
    LwLinkListClear(&list);
    LwExpandPrimitive(group, &list);
    auto items = Items(list);
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(items[i], meshes[i]);
        EXPECT_EQ(items[i]->data, meshes[i]->data);
        EXPECT_EQ(items[i]->type, kPrimPolygonMesh);
        EXPECT_EQ(items[i]->origin, kOriginSharedData);
    }
    LwDeleteKernelPrimitives(&list);
    EXPECT_EQ(FreeListInUse("points_polygon"), 3) << "the members keep their data";

    // The group only refers to its members, so deleting it leaves them to the caller, who deletes
    // each one separately.
    LiDeletePrimitive(group);
    for (LiPrimitive* m : meshes) LiDeletePrimitive(m);
}

TEST_F(Primitives, GroupsSkipNullsAndPassAttributesToMembers) {
    LiPrimitive* a = Triangle(0);
    LiPrimitive* b = Triangle(1);
    LiPrimitive* given[3] = {a, nullptr, b};
    // Nulls are squeezed out and the order is kept, so {a, null, b} becomes two members. If none
    // are left, no group is made.
    LiPrimitive* group = LiCreateGroup(3, given);
    int is_aggregate, count;
    LiPrimitive** members;
    LiGetAggregateMembers(group, &is_aggregate, &count, &members);
    EXPECT_EQ(is_aggregate, 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(members[0], a);
    EXPECT_EQ(members[1], b);
    LiPrimitive* nothing[2] = {nullptr, nullptr};
    EXPECT_EQ(LiCreateGroup(2, nothing), nullptr);
    EXPECT_EQ(LiCreateGroup(0, given), nullptr);

    // A caller's group pushes its transform into its members.
    LiTransform* up = NewTransform([](LiTransform* t) {
        const float v[3] = {0, 0, 10};
        LwSetTranslationTransform(t, v);
    });
    LiSetPrimitiveTransform(group, up);
    EXPECT_EQ(a->transform, up);
    // The three holders are the group and its two members. No separate release is needed, as the
    // last of them to be deleted gives the transform back.
    EXPECT_EQ(up->refCount, 3);
    LiSetPrimitiveTwoSided(group, 1);
    EXPECT_EQ(b->twoSided, 1);

    // Its copy keeps the members' transforms and has none of its own.
    LiPrimitive* copy = LwCopyPrimitive(group);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->origin, kOriginKernelCopy);
    // The members already carry the translation. If the copy carried it too, it would count twice
    // and the bound would run from z 20 to 21 instead of 10 to 11.
    EXPECT_TRUE(LwIsSharedIdentity(copy->transform));
    EXPECT_EQ(a->transform, up);
    float box[6];
    LwGetPrimitiveBound(copy, box);
    EXPECT_EQ(box[2], 10.0f);
    EXPECT_EQ(box[5], 11.0f);
    LwLinkList list;
    LwLinkListClear(&list);
    LwExpandPrimitive(copy, &list);  // a kernel group expands as an instance
    auto items = Items(list);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->origin, kOriginKernelCopy);
    EXPECT_FLOAT_EQ(FirstVertex(items[1])->P[2], 11.0f) << "baked through the member's transform";
    LwDeleteKernelPrimitives(&list);
    LiDeletePrimitive(copy);

    // Refused memory gives no group and leaks nothing.
    h.fail_after = 0;
    // With fail_after at 0 the next allocation is refused, and -1 lets them through again.
    EXPECT_EQ(LiCreateGroup(3, given), nullptr);
    h.fail_after = -1;

    LiDeletePrimitive(group);
    LiDeletePrimitive(a);
    LiDeletePrimitive(b);
    EXPECT_EQ(FreeListInUse("transform"), 0) << "the shared transform went with its last holder";
}

// An instance keeps its transform to itself and applies it at expansion. Its members are copied
// and the copies' vertices rewritten, so the same triangle can appear in several places while its
// own vertex stays at x = 0.
TEST_F(Primitives, InstancesBakeCopiesAndMirrorsMakeThemTwoSided) {
    LiPrimitive* triangle = Triangle(0);
    LiPrimitive* members[1] = {triangle};
    LiPrimitive* instance = LiCreateInstance(1, members);
    LiSetPrimitiveTransform(instance, NewTransform([](LiTransform* t) {
                                const float v[3] = {5, 0, 0};
                                LwSetTranslationTransform(t, v);
                            }));
    EXPECT_TRUE(LwIsSharedIdentity(triangle->transform)) << "instances do not push transforms";
    float box[6];
    LwGetPrimitiveBound(instance, box);
    EXPECT_EQ(box[0], 5.0f);

    LwLinkList list;
    LwLinkListClear(&list);
    LwExpandPrimitive(instance, &list);
    ASSERT_EQ(list.count, 1);
    auto* copy = static_cast<LiPrimitive*>(list.first);
    EXPECT_EQ(copy->origin, kOriginKernelCopy);
    EXPECT_NE(copy->data, triangle->data);
    EXPECT_FLOAT_EQ(FirstVertex(copy)->P[0], 5.0f);
    EXPECT_FLOAT_EQ(FirstVertex(triangle)->P[0], 0.0f);
    EXPECT_EQ(copy->twoSided, 0);
    LwDeleteKernelPrimitives(&list);

    LiTransform* mirror = LwNewTransform();
    // Negating one axis reverses the winding, which turns the normal from +z to -z. The expanded
    // copy is marked two-sided, while the plain translation above left that flag at 0.
    LwSetScaleTransform(mirror, -1, 1, 1);
    LiSetPrimitiveTransform(instance, mirror);
    LwExpandPrimitive(instance, &list);
    ASSERT_EQ(list.count, 1);
    copy = static_cast<LiPrimitive*>(list.first);
    EXPECT_EQ(copy->twoSided, 1);
    EXPECT_FLOAT_EQ(static_cast<LwPolygon*>(copy->data)->plane[2], -1.0f)
        << "the mirrored plane faces the other way";
    LwDeleteKernelPrimitives(&list);

    // An interrupted render expands nothing.
    gRenderInterrupted = 1;
    LwExpandPrimitive(instance, &list);
    EXPECT_EQ(list.count, 0);
    gRenderInterrupted = 0;

    LiDeletePrimitive(instance);
    LiDeletePrimitive(triangle);
}

// Follows one transform through its holders: three parts, then the instance as a fourth. Neither
// the expansion nor the deletion of its products may change the count of 4.
TEST_F(Primitives, SharedTransformCountsEndAtZero) {
    LiTransform* t = LwNewTransform();
    const float axis[3] = {0, 1, 0};
    LwSetRotationTransform(t, 0.5, axis);
    LiPrimitive* parts[3] = {Triangle(0), Triangle(1), TriangleMesh(0)};
    for (LiPrimitive* p : parts) LiSetPrimitiveTransform(p, t);
    EXPECT_EQ(t->refCount, 3);
    LiPrimitive* instance = LiCreateInstance(3, parts);
    LiSetPrimitiveTransform(instance, t);
    EXPECT_EQ(t->refCount, 4);

    // Expansion gives every copy a private composition; the shared one is
    // only referenced, and only while the copies live.
    LwLinkList list;
    LwLinkListClear(&list);
    LwExpandPrimitive(instance, &list);
    ASSERT_EQ(list.count, 3);
    for (LiPrimitive* p : Items(list)) EXPECT_NE(p->transform, t);
    EXPECT_EQ(t->refCount, 4);
    LwDeleteKernelPrimitives(&list);
    EXPECT_EQ(t->refCount, 4);

    LiDeletePrimitive(instance);
    for (LiPrimitive* p : parts) LiDeletePrimitive(p);
    // A new transform starts at 0, so -1 tells one that has been given back from one that nobody
    // holds yet.
    EXPECT_EQ(t->refCount, -1) << "given back with its last holder";
    EXPECT_EQ(FreeListInUse("transform"), 0);
}

TEST_F(Primitives, ContainerOutlinesCoverTheBox) {
    LiPrimitive* a = Triangle(0);
    LiPrimitive* b = Triangle(2);
    LiPrimitive* members[2] = {a, b};
    LiPrimitive* group = LiCreateGroup(2, members);

    LwLinkList list;
    LwLinkListClear(&list);
    // The second argument picks the form of the outline: 1 appends a mesh of the box's faces, 0
    // draws its edges and appends nothing.
    LwOutlinePrimitive(group, 1, &list);
    ASSERT_EQ(list.count, 1);
    auto* mesh = static_cast<LiPrimitive*>(list.first);
    EXPECT_EQ(mesh->type, kPrimPolygonMesh);
    EXPECT_EQ(mesh->origin, kOriginKernelCopy) << "a kernel product, deleted with the list";
    auto* record = static_cast<LwMeshRecord*>(mesh->data);
    ASSERT_EQ(record->polygons.count, 6);
    float box[6];
    LwGetPrimitiveBound(mesh, box);
    // The triangles lie at z 0 and 2, so the box spans 1 by 1 by 2. It is compared exactly, as a
    // mesh bound is not grown like that of a curved primitive.
    const float expected[6] = {0, 0, 0, 1, 1, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], expected[i]);
    // Six distinct outward faces, each on one side of the box.
    int seen = 0;
    for (auto* p = static_cast<LwPolygon*>(record->polygons.first); p; p = p->next) {
        const int axis = LwDominantAxis(p->plane);
        const int side = p->plane[axis] > 0 ? 1 : 0;
        EXPECT_FLOAT_EQ(std::fabs(p->plane[axis]), 1.0f);
        // On a face n * x + d = 0 with n = 1 or -1, so the face lies at x = -d * n. For the top, n
        // = 1 and d = -2 give 2, which is expected[3 * 1 + 2].
        EXPECT_FLOAT_EQ(-p->plane[3] * p->plane[axis], expected[3 * side + axis]);
        // One bit for each axis and side, so the top face sets bit 5. Six faces that fill all six
        // bits, 63 in total, cannot contain a duplicate.
        seen |= 1 << (2 * axis + side);
        EXPECT_EQ(p->vertices.count, 4);
    }
    EXPECT_EQ(seen, 63);
    LwDeleteKernelPrimitives(&list);

    // Lines: the twelve edges through the display driver.
    LiHooks hooks = *LiGetHooks();
    hooks.DriverDrawLine3D = CountLine;
    LiInstallHooks(&hooks);
    const float eye[3] = {5, 6, 7}, target[3] = {0.5f, 0.5f, 1}, up[3] = {0, 0, 1};
    // The camera looks at the middle of the box from outside it. With the whole box in view no
    // edge is dropped, and the count is exactly 12.
    LiSetCamera(eye, target, up, 1, 45);
    LwUpdateEnvironment();  // the whole box in front of the eye
    gLines = 0;
    LiPrimitive* instance = LiCreateInstance(2, members);
    LwOutlinePrimitive(instance, 0, &list);
    EXPECT_EQ(gLines, 12);
    EXPECT_EQ(list.count, 0);

    LiDeletePrimitive(instance);
    LiDeletePrimitive(group);
    LiDeletePrimitive(a);
    LiDeletePrimitive(b);
}

TEST_F(Primitives, EveryRefusedAllocationIsSurvived) {
    // From a fresh kernel, the n-th allocation fails; whatever was made is
    // whole and everything goes back (the fixture checks it at each restart).
    int whole = 0;
    for (int allowed = 0; allowed < 40; ++allowed) {
        SCOPED_TRACE(allowed);
        // Restarting by hand gives each round the same sequence of allocations, so raising the
        // limit by one moves the refusal to the next allocation. At 0 the very first one is
        // refused.
        TearDown();
        SetUp();
        h.fail_after = allowed;
        const float points[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
        const float normals[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        const int types[2] = {kLwVarP, kLwVarN};
        const float* values[2] = {points, normals};
        // Two triangles that share the edge between points 1 and 2 and together fill the unit
        // square.
        const int counts[2] = {3, 3}, indices[6] = {0, 1, 2, 2, 1, 3};
        LiPrimitive* mesh = LiCreatePolygonMesh(2, counts, indices, 2, types, values);
        LiPrimitive* polygon = LiCreatePolygon(3, 2, types, values);
        // Either entry may be null here, as its allocation may have been refused. The instance
        // skips nulls, and is itself null if both are.
        LiPrimitive* members[2] = {mesh, polygon};
        LiPrimitive* instance = LiCreateInstance(2, members);
        LiTransform* turn = LwNewTransform();
        if (turn) {
            const float axis[3] = {0, 0, 1};
            LwSetRotationTransform(turn, 1.0, axis);
        }
        LiSetPrimitiveTransform(instance, turn);
        LwLinkList list;
        LwLinkListClear(&list);
        if (instance) LwExpandPrimitive(instance, &list);
        for (LiPrimitive* p : Items(list)) {
            // A mesh may be missing from the list, but one that is there must have both its
            // polygons.
            if (p->type == kPrimPolygonMesh) {
                EXPECT_EQ(static_cast<LwMeshRecord*>(p->data)->polygons.count, 2);
            }
        }
        if (list.count == 2) ++whole;
        // Refusals stop before the cleanup, so the deletions run with memory available.
        h.fail_after = -1;
        LwDeleteKernelPrimitives(&list);
        LiDeletePrimitive(instance);
        LiDeletePrimitive(polygon);
        LiDeletePrimitive(mesh);
        // Without an instance nobody took the transform, so it has to be released here. Otherwise
        // it goes with the instance.
        if (turn && !instance) LwReleaseTransform(turn);
    }
    // The two limits show that the range of 40 covers both outcomes. If the expansion comes to
    // need 40 allocations or more, the first check fails and the range has to grow.
    EXPECT_GT(whole, 0) << "enough allocations for the whole expansion";
    EXPECT_LT(whole, 40) << "and some refusals on the way";
}

// A caller's procedural primitive: two triangles and a null.
int gReleases = 0;
// Static, because ExpandTwo hands out the array's address and the kernel reads it after the call
// has returned.
LiPrimitive* gMade[3];
// The height comes from the float behind user_data, so that float must outlive the primitive. The
// test does not delete the triangles made here; they pass to the kernel.
void ExpandTwo(int* count, LiPrimitive*** handles, void* user_data) {
    const float z = *static_cast<float*>(user_data);
    gMade[0] = Triangle(z);
    gMade[1] = nullptr;
    gMade[2] = Triangle(z + 1);
    *count = 3;
    *handles = gMade;
}
void Release(void*) {
    ++gReleases;
}

TEST_F(Primitives, ProceduralPrimitivesExpandOnDemand) {
    float z = 3;
    // The bound is given as low corner, then high corner. Here the low x of 1 is above the high x
    // of 0.5, so it is refused; equal values, as in the third call, are allowed.
    EXPECT_EQ(LwNewProceduralPrimitive(1, 0, 0, 0.5, 1, 1, &z, ExpandTwo, Release), nullptr);
    EXPECT_EQ(LwNewProceduralPrimitive(0, 0, 0, 1, 1, 1, &z, nullptr, Release), nullptr);
    LiPrimitive* procedural = LwNewProceduralPrimitive(1, 0, 0, 1, 1, 1, &z, ExpandTwo, Release);
    ASSERT_NE(procedural, nullptr) << "a flat bound is accepted";
    LiSetPrimitiveTransform(procedural, NewTransform([](LiTransform* t) {
                                const float v[3] = {0, 0, 1};
                                LwSetTranslationTransform(t, v);
                            }));
    float box[6];
    // The bound is the declared box moved by the transform, z 0 to 1 becoming 1 to 2. It does not
    // come from the triangles, which would give 4 to 5.
    LwGetPrimitiveBound(procedural, box);
    EXPECT_EQ(box[0], 1.0f);
    EXPECT_EQ(box[2], 1.0f);
    EXPECT_EQ(box[5], 2.0f);

    LwLinkList list;
    LwLinkListClear(&list);
    LwExpandPrimitive(procedural, &list);
    auto items = Items(list);
    ASSERT_EQ(items.size(), 2u) << "the null is skipped";
    EXPECT_EQ(items[0]->origin, kOriginKernelCopy);
    // The callback's heights of 3 and 4 are each raised by the primitive's own translation of 1.
    EXPECT_FLOAT_EQ(FirstVertex(items[0])->P[2], 4.0f);
    EXPECT_FLOAT_EQ(FirstVertex(items[1])->P[2], 5.0f);
    LwDeleteKernelPrimitives(&list);

    LiPrimitive* copy = LwCopyPrimitive(procedural);
    ASSERT_NE(copy, nullptr);
    LiDeletePrimitive(copy);
    LiDeletePrimitive(procedural);
    // One release for the original and one for its copy. The two creations refused at the start
    // must not have called it.
    EXPECT_EQ(gReleases, 2) << "each copy releases once";
}

}  // namespace
