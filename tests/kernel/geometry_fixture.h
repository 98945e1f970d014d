// Starts the geometry modules over the core harness and checks at the end
// that every record they handed out went back to its free list.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "kernel/geometry/ptplate.h"
#include "kernel/kernel.h"

// Records in use in the free lists of that name (several lists may share it).
inline int FreeListInUse(const char* name) {
    int total = 0;
    for (auto* list = static_cast<const LwFreeList*>(LwAllFreeLists()->first); list;
         list = list->next)
        if (std::strcmp(list->name, name) == 0) total += list->in_use;
    return total;
}

// The kernel's start-up has started the database and the curved surfaces.
class GeometryTest : public KernelTest {
protected:
    void TearDown() override {
        static const char* const kLists[] = {
            "primitive",        "instance",         "group-primitive", "procedural primitive",
            "transform",        "polygon",          "points_polygon",  "vertex instance",
            "vertex block",     "surfgeom",         "plane",           "disk",
            "sphere",           "cylinder",         "cone",            "ellipsoid",
            "paraboloid",       "torus",            "quadrics",        "patch",
            "bicubic_patch",    "bezier_patch",     "bspline_patch",   "curve2d",
            "line_2d",          "bspline_curve_2d", "piecewise_curve_2d",
            "parameter_pair",   "curve_loop_list_elem", "curve_loop_element", "cprim",
            "cprim_root"};
        for (const char* name : kLists) EXPECT_EQ(FreeListInUse(name), 0) << name << " leaked";
        KernelTest::TearDown();
    }

    // Messages of the kernel's general type, in order.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& m : h.MessagesOf(kLwMsgGeneral)) texts.push_back(m.text);
        return texts;
    }
};
