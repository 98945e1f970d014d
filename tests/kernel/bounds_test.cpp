// Singly linked lists, boxes and parameter rectangles.
#include "geometry_fixture.h"
#include "kernel/geometry/patches.h"

namespace {

// The list handles items as untyped pointers and finds the link by its position, so next must stay
// the first member.
struct Item {
    Item* next;
    char name;
};

// Follows the links and not the count, so a wrong link shows up even when count is right.
std::string Names(const LwLinkList& list) {
    std::string s;
    for (auto* i = static_cast<Item*>(list.first); i; i = i->next) s += i->name;
    return s;
}

class ListsAndBoxes : public GeometryTest {};

TEST_F(ListsAndBoxes, LinkedListEdgeCases) {
    Item a{nullptr, 'A'}, b{nullptr, 'B'}, c{nullptr, 'C'};
    LwLinkList l;
    LwLinkListClear(&l);
    LwLinkListAppend(&l, &a);
    // Popping the only item must clear last as well as first; popping an empty list gives null.
    EXPECT_EQ(LwLinkListPop(&l), &a);
    EXPECT_EQ(l.first, nullptr);
    EXPECT_EQ(l.last, nullptr);
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(LwLinkListPop(&l), nullptr);

    LwLinkListAppend(&l, &a);
    LwLinkListAppend(&l, &b);
    LwLinkListAppend(&l, &c);
    // After the last comes the first.
    EXPECT_EQ(LwLinkListRemoveAfter(&l, &c), &a);
    EXPECT_EQ(Names(l), "BC");
    LwLinkListPush(&l, &a);
    // Removing the final item must move last back to the one before it.
    EXPECT_EQ(LwLinkListRemoveAfter(&l, &b), &c);
    EXPECT_EQ(l.last, &b);
    EXPECT_EQ(l.count, 2);
    LwLinkListInsertAfter(&l, &b, &c);  // after the last: an append
    EXPECT_EQ(l.last, &c);
    EXPECT_EQ(Names(l), "ABC");

    LwLinkList empty, other;
    LwLinkListClear(&empty);
    LwLinkListJoin(&l, &empty);
    EXPECT_EQ(Names(l), "ABC");
    EXPECT_EQ(l.count, 3);
    LwLinkListClear(&l);
    LwLinkListClear(&other);
    LwLinkListAppend(&l, &c);
    LwLinkListAppend(&other, &a);
    LwLinkListAppend(&other, &b);
    // Joining moves the items: C followed by A, B gives CAB, and the second list is left empty.
    LwLinkListJoin(&l, &other);
    EXPECT_EQ(Names(l), "CAB");
    EXPECT_EQ(l.count, 3);
    EXPECT_EQ(l.last, &b);
    EXPECT_EQ(other.count, 0);
    EXPECT_EQ(other.first, nullptr);
}

TEST_F(ListsAndBoxes, BoxOperations) {
    float box[6] = {0, 0, 0, 2, 2, 2};
    // Scaling is about the centre: half size 1 becomes 1.01 around 1, giving -0.01 to 2.01.
    LwScaleBox(box, 1.01);
    const float scaled[6] = {-0.01f, -0.01f, -0.01f, 2.01f, 2.01f, 2.01f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(box[i], scaled[i], 1e-6) << i;

    const float a[6] = {0, 0, 0, 1, 1, 1}, touching[6] = {1, 0, 0, 2, 1, 1},
                apart[6] = {1.5f, 0, 0, 2, 1, 1}, above[6] = {0, 0, 1.1f, 1, 1, 2};
    // Boxes sharing only the face x = 1 count as overlapping.
    EXPECT_EQ(LwBoxesOverlap(a, touching), 1);
    EXPECT_EQ(LwBoxesOverlap(a, apart), 0);
    EXPECT_EQ(LwBoxesOverlap(above, a), 0);

    float centre[3], half[3];
    // The box is flat in y (2 to 2), so that half size is 0.
    const float b[6] = {-1, 2, 4, 3, 2, 10};
    LwBoxCentre(b, centre);
    LwBoxHalfSize(b, half);
    EXPECT_FLOAT_EQ(centre[0], 1);
    EXPECT_FLOAT_EQ(centre[2], 7);
    EXPECT_FLOAT_EQ(half[0], 2);
    EXPECT_FLOAT_EQ(half[1], 0);
    // Minimum above maximum: the first point merged in replaces both.
    LwEmptyBox(box);
    EXPECT_EQ(box[0], 1e20f);
    EXPECT_EQ(box[5], -1e20f);

    float p[3];
    const float x[3] = {1, 0, 0}, z[3] = {0, 0, 2};
    // The result keeps the input's length and isn't normalised: (0, 0, 2) gives (0, -2, 0).
    LwPerpendicular(x, p);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], -1);
    EXPECT_EQ(p[2], 0);
    LwPerpendicular(z, p);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], -2);
    EXPECT_EQ(p[2], 0);
}

TEST_F(ListsAndBoxes, ParameterRectangles) {
    LiBound2D r;
    // The arguments run umin, vmin, umax, vmax, not in pairs per axis.
    LwSetParameterRect(&r, 0, 2, 1, 4);
    EXPECT_EQ(r.umin, 0);
    EXPECT_EQ(r.umax, 1);
    EXPECT_EQ(r.vmin, 2);
    EXPECT_EQ(r.vmax, 4);
    // Only v shrinks, about its middle 3: 2..4 becomes 2.5..3.5.
    LwScaleParameterRectV(&r, 0.5);
    EXPECT_FLOAT_EQ(r.vmin, 2.5f);
    EXPECT_FLOAT_EQ(r.vmax, 3.5f);
    EXPECT_EQ(r.umax, 1);
    // Both axes double about their middles: u 0..1 becomes -0.5..1.5 and v returns to 2..4.
    LwScaleParameterRect(&r, 2);
    EXPECT_FLOAT_EQ(r.umin, -0.5f);
    EXPECT_FLOAT_EQ(r.umax, 1.5f);
    EXPECT_FLOAT_EQ(r.vmin, 2.0f);
}

}  // namespace
