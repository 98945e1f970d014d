// Quick Paint drawn again and again on a window whose objects cross its edges, as a
// user redraws: the outlines clipped at each drawing go back to the allocator that
// gave them, so the heap grows no more over ten drawings than it does when nothing
// needs clipping.
#include "platform/win32/memory.h"
#include "tests/app/session_fixture.h"

namespace apptest {
namespace {

class QuickPaintRoad : public SessionTest {
 protected:
  // The block records ten drawings leave behind.
  static win32::SIZE_T BlocksLeftByTenDrawings() {
    for (int k = 0; k < 2; ++k) CtrlKey('T');
    const win32::SIZE_T before = win32::GlobalBlockCountForTesting();
    for (int k = 0; k < 10; ++k) CtrlKey('T');
    return win32::GlobalBlockCountForTesting() - before;
  }
};

TEST_F(QuickPaintRoad, ClippedOutlinesLeaveNoBlockBehind) {
  ChooseFromPopout(6, 1);  // extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "20,20,0", "10"});
  // Both sorts: the plain one and "Better", which clips the outlines again to order them.
  for (const int sort : {8, 9}) {
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {10})); },  // Display Options...
               {{5021, 6}, {5065, sort}, {5065, 1}, {5021, 1}});
    const win32::SIZE_T inside = BlocksLeftByTenDrawings();
    TypeInput({"-50000,-50000,20", "50000,50000,20", "10"});  // far wider than the window every way
    ASSERT_EQ(W().displayMode, 4);
    EXPECT_EQ(BlocksLeftByTenDrawings(), inside) << "sort item " << sort;
    CtrlKey('Z');
  }
}

}  // namespace
}  // namespace apptest
