// The Heights menu chosen the user's way, its dialogs answered by clicks: the mode, the
// height and the check the menu shows are the ones the next box is built with; a dialog
// left with Cancel leaves all three as they were.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/heights.h"
#include "model/objects.h"
#include "shell/menubar.h"
#include "tests/app/session_fixture.h"
#include "toolbox/menus.h"

namespace apptest {
namespace {

constexpr std::int32_t kCustomHeight = 2981, kHeightsList = 2923;

class HeightsMenu : public SessionTest {
 protected:
  void SetUp() override {
    savedHeight_ = gCurrentHeight, savedCustom_ = gCustomHeight, savedMode_ = gHeightInputMode;
    SessionTest::SetUp();
    ChooseFromPopout(6, 1);  // Extruded objects
    ChooseFromPopout(7, 0);  // the rectangle
  }
  void TearDown() override {
    SessionTest::TearDown();
    gCurrentHeight = savedHeight_, gCustomHeight = savedCustom_, gHeightInputMode = savedMode_;
  }

  static std::vector<std::int16_t> CheckedItems() {
    MenuHandle menu = gMenuHandles[kHeightsMenuIndex];
    std::vector<std::int16_t> out;
    for (std::int16_t i = 1; i <= CountMItems(menu); ++i) {
      std::int16_t mark = 0;
      GetItemMark(menu, i, &mark);
      if (mark) out.push_back(i);
    }
    return out;
  }
  static int Items() { return CountMItems(gMenuHandles[kHeightsMenuIndex]); }

  // A box from typed corners, and 7 typed at the height prompt when the mode asks for
  // the height; the height it was built with.
  double Box(double x, bool asked) {
    const std::vector<std::int32_t> before = LiveObjects();
    const std::string a = std::to_string(x) + ",0,0", b = std::to_string(x + 10) + ",10,0";
    if (asked)
      TypeInput({a, b, "7"});
    else
      TypeInput({a, b});
    const std::vector<std::int32_t> after = LiveObjects();
    if (after.size() != before.size() + 1) return -1;
    const ObjectRecord& o = W().project.objects[after.back()];
    double top = -1e9, bottom = 1e9;
    for (std::int32_t p = 0; p <= o.lastPoint; ++p) top = std::max(top, o.points[p].z), bottom = std::min(bottom, o.points[p].z);
    return top - bottom;
  }

  double savedHeight_ = 0, savedCustom_ = 0;
  std::int16_t savedMode_ = 1;
};

TEST_F(HeightsMenu, CancelInCustomOrEditMenuLeavesModeHeightAndCheck) {
  ASSERT_EQ(gHeightInputMode, 1);
  ASSERT_EQ(CheckedItems(), std::vector<std::int16_t>{1});
  EXPECT_DOUBLE_EQ(Box(0, true), 7) << "the height typed at its prompt";

  struct Road {
    const char* name;
    int fromEnd;  // 1 Custom..., 0 Edit Menu...
    std::int32_t dialog;
  };
  const Road roads[] = {{"Custom...", 1, kCustomHeight}, {"Edit Menu...", 0, kHeightsList}};
  double x = 20;
  // In the graphic/keyed mode, then with a listed height chosen.
  for (const bool listed : {false, true}) {
    if (listed) {
      ASSERT_TRUE(QueueMenuChoice("Heights", {4}));
      Pump();
      ASSERT_EQ(gHeightInputMode, 0);
    }
    const double height = gCurrentHeight;
    const std::vector<std::int16_t> checked = CheckedItems();
    const double expected = listed ? height : 7;
    for (const Road& r : roads) {
      SCOPED_TRACE(std::string(r.name) + (listed ? ", a listed height" : ", graphic/keyed"));
      RunDialogs([&] { ASSERT_TRUE(QueueMenuChoice("Heights", {Items() - r.fromEnd})); }, {{r.dialog, cancel}});
      EXPECT_EQ(gHeightInputMode, listed ? 0 : 1);
      EXPECT_EQ(gCurrentHeight, height);
      EXPECT_EQ(CheckedItems(), checked);
      EXPECT_DOUBLE_EQ(Box(x, !listed), expected) << "the next box";
      x += 20;
    }
  }

  // OK in Custom... with a height typed: that height, checked as "Custom...".
  RunDialogs([&] { ASSERT_TRUE(QueueMenuChoice("Heights", {Items() - 1})); },
             {{kCustomHeight, ok, [](win32::HWND) { ReplaceFieldText("30"); }}});
  EXPECT_EQ(gHeightInputMode, 0);
  EXPECT_EQ(CheckedItems(), std::vector<std::int16_t>{static_cast<std::int16_t>(Items() - 1)});
  EXPECT_DOUBLE_EQ(Box(x, false), 30);
}

}  // namespace
}  // namespace apptest
