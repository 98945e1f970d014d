// Shapes given by values typed into the Prompts palette in the started program, as the
// Prompts palette asks for them: the letters that end a line, a spherical solid's typed
// corner, and the height that follows a shape.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/objects.h"
#include "tests/app/session_fixture.h"

namespace apptest {
namespace {

class TypedShapes : public SessionTest {
 protected:
  // The Prompts palette's first check box, "A": absolute or relative coordinates.
  void ClickAbsoluteBox() {
    Rect box{};
    GetControlBounds(PromptCheckBoxes()[0], &box);
    const win32::POINT at =
        ScreenPoint(FloatingPaletteAt(kPromptsPalette)->window, Point{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    host::headless::AdvanceClock(2000);
    host::headless::Click(at.x, at.y);
    Pump();
  }
  const ObjectRecord& Newest() const { return W().project.objects[LiveObjects().back()]; }
};

// A bare "c" closes the line and a bare "e" ends it where it stands: no point at the
// origin (absolute) or on the last point (relative) is added.
TEST_F(TypedShapes, ABareCOrEEndsTheLineWithoutAPoint) {
  struct Case {
    const char* what;
    bool relative;
    std::vector<std::string> lines;
    bool closed;
  };
  const Case cases[] = {
      {"closed, absolute", false, {"5,2,0", "15,2,0", "15,12,0", "c", "10"}, true},
      {"ended, absolute", false, {"5,2,0", "15,2,0", "15,12,0", "e", "10"}, false},
      {"closed, relative", true, {"5,2,0", "10,0,0", "0,10,0", "c", "10"}, true},
  };
  ChooseFromPopout(6, 1);  // Extruded objects
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.relative != !(gPromptCoordinateFormat & 1)) ClickAbsoluteBox();
    ASSERT_EQ(c.relative, !(gPromptCoordinateFormat & 1));
    ASSERT_TRUE(ChooseTool(250));  // the vector line
    const std::size_t before = LiveObjects().size();
    TypeInput(c.lines);
    ASSERT_EQ(LiveObjects().size(), before + 1) << Transcript();
    const ObjectRecord& o = Newest();
    // The three typed corners at the base and at the height, nothing else: a right
    // triangle of sides 10 from its first corner (typed as (5, 2) or relative to the
    // last point).
    EXPECT_EQ(o.lastPoint + 1, 6);
    ModelPoint first{1e9, 1e9, 0};
    for (std::int32_t p = 0; p <= o.lastPoint; ++p)
      if (o.points[p].x + o.points[p].y < first.x + first.y) first = o.points[p];
    if (!c.relative) EXPECT_TRUE(std::fabs(first.x - 5) < 1e-9 && std::fabs(first.y - 2) < 1e-9);
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) {
      const double dx = o.points[p].x - first.x, dy = o.points[p].y - first.y;
      const bool corner = (std::fabs(dx) < 1e-9 && std::fabs(dy) < 1e-9) || (std::fabs(dx - 10) < 1e-9 && std::fabs(dy) < 1e-9) ||
                          (std::fabs(dx - 10) < 1e-9 && std::fabs(dy - 10) < 1e-9);
      EXPECT_TRUE(corner) << "point " << p << " at " << o.points[p].x << ", " << o.points[p].y << ", " << o.points[p].z;
    }
    // Closed: three walls and two caps; ended: the two walls, both sides of each.
    EXPECT_EQ(LiveFaceCount(o), c.closed ? 5 : 4);
  }
  UseAbsoluteCoordinates();
}

}  // namespace
}  // namespace apptest
