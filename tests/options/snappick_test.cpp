// Pick Options, Object Directions, Delete Options and Point Type: the choices land in
// their settings on OK only, and the column headings of Delete Options set every row.
#include "tests/options/options_fixture.h"
#include "tools/edit/curveeditor.h"
#include "tools/edit/topodelete.h"
#include "tools/options/snappickdialogs.h"
#include "input/picking.h"

namespace optionstest {
namespace {

using SnapPick = OptionsTest;

TEST_F(SnapPick, DeleteHeadingsSetAllThreeRows) {
  gDeleteModes[0] = gDeleteModes[1] = gDeleteModes[2] = 0;
  bool facesTopology = false;
  EXPECT_EQ(Run(5067, {Click(5067, 9), Do(5067, [&](win32::HWND d) { facesTopology = Checked(d, 16); }), Ok(5067)}), 1);
  EXPECT_TRUE(facesTopology);
  for (std::uint8_t m : gDeleteModes) EXPECT_EQ(m, 1);
  // A row of its own, then the Geometry heading; Cancel keeps the old modes.
  Run(5067, {Click(5067, 13), Click(5067, 8), Cancel(5067)});
  for (std::uint8_t m : gDeleteModes) EXPECT_EQ(m, 1);
  Run(5067, {Click(5067, 13), Ok(5067)});
  EXPECT_EQ(gDeleteModes[1], 0);
  EXPECT_EQ(gDeleteModes[0], 1);
  gDeleteModes[0] = gDeleteModes[1] = gDeleteModes[2] = 0;
}

TEST_F(SnapPick, ChoicesLandOnOkOnly) {
  struct Case {
    std::int32_t dialog;
    int item;
    std::function<int()> value;
    int before, after;
  };
  gPointTypeChoice = 1;
  const std::uint8_t directions = gObjectDirectionsMode;
  gObjectDirectionsMode = 1;
  const Case cases[] = {
      {5057, 7, [] { return int{gPointTypeChoice}; }, 1, 3},
      {5061, 6, [] { return int{gObjectDirectionsMode}; }, 1, 2},
      {5052, 6, [] { return int{gPickInsideBoundaries}; }, 0, 1},
      {5052, 10, [] { return int{gAreaPickLasso}; }, 0, 1},
      {5052, 7, [] { return int{gBeepOnDeselect}; }, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog * 100 + c.item);
    EXPECT_EQ(Run(c.dialog, {Click(c.dialog, c.item), Cancel(c.dialog)}), 0);
    EXPECT_EQ(c.value(), c.before);
    EXPECT_EQ(Run(c.dialog, {Click(c.dialog, c.item), Ok(c.dialog)}), 1);
    EXPECT_EQ(c.value(), c.after);
  }
  gObjectDirectionsMode = directions;
  gPointTypeChoice = 0, gPickInsideBoundaries = 0, gAreaPickLasso = 0, gBeepOnDeselect = 1;
}

}  // namespace
}  // namespace optionstest
