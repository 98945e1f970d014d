// Every dialog of the option settings opens on Untitled-1 and is saved as a picture
// next to the test program; Cancel after clicks on its radios and boxes and typing into
// its fields leaves every setting as it was (Revolution Options keeps Triangulate).
#include "tests/options/options_fixture.h"

namespace optionstest {
namespace {

using Looks = OptionsTest;

struct Edits {
  std::int32_t dialog;
  std::vector<int> clicks;
  std::vector<std::pair<int, const char*>> fills;
};

const Edits kEdits[] = {
    {5115, {7}, {}},
    {5116, {6}, {}},
    {5004, {17, 18, 26}, {{11, "90"}, {14, "9"}}},
    {5117, {5, 24, 22}, {{26, "2"}, {13, "3"}, {19, "30"}}},
    {5005, {11, 16, 25, 30}, {{26, "10"}}},
    {5118, {13, 24}, {{14, "12"}, {5, "30"}, {25, "20"}}},
    {5119, {7, 13, 26, 29, 35}, {{38, "10"}, {41, "30"}, {11, "4"}}},
    {5073, {5, 9}, {{13, "20"}, {18, "40"}}},
    {5029, {5, 8}, {}},
    {5008, {6}, {}},
    {5010, {4, 11, 14, 16, 18}, {{22, "10"}, {7, "30"}, {23, "20"}}},
    {5045, {5, 6}, {}},
    {5072, {5, 6}, {}},
    {5051, {5, 10}, {}},
    {5071, {7}, {}},
    {5009, {6, 9, 10, 11}, {{23, "5"}, {25, "3"}, {27, "4"}}},
    {5077, {6, 8, 9}, {}},
    {5015, {11}, {{6, "5"}, {7, "8"}}},
    {5017, {}, {{4, "10"}, {6, "3"}, {8, "2"}}},
    {5059, {8, 9}, {{5, "6"}, {6, "12"}, {4, "20"}}},
    {5032, {5, 6}, {{7, "5"}}},
    {5030, {5, 15, 16, 17}, {{9, "150"}, {11, "10"}, {10, "80"}}},
    {2946, {}, {{5, "2\""}}},
    {5046, {27}, {{8, "30"}, {23, "20"}, {38, "20"}, {40, "40"}, {10, "90"}}},
    {5212, {}, {{9, "10"}, {11, "5"}, {32, "7"}}},
    {5213, {}, {{8, "30"}, {33, "10"}}},
    {5214, {}, {{10, "300"}, {13, "9"}}},
    {5047, {6, 11}, {}},
    {5048, {6, 12}, {{15, "3"}, {13, "2"}}},
    {2931, {}, {{7, "20"}, {8, "10"}}},
};

TEST_F(Looks, EveryDialogIsPicturedAndCancelLeavesItsSettings) {
  for (const Edits& e : kEdits) {
    SCOPED_TRACE(e.dialog);
    const std::int32_t id = e.dialog;
    const std::vector<std::uint8_t> before = OptionBytes();
    const std::uint8_t triangulate = gRevolutionTriangulate;
    std::vector<Step> steps = {Do(id, [id](win32::HWND) { Snapshot("options_" + std::to_string(id)); })};
    for (int item : e.clicks) steps.push_back(Click(id, item));
    for (const auto& [field, text] : e.fills) {
      std::vector<Step> fill = Fill(id, field, text);
      steps.insert(steps.end(), fill.begin(), fill.end());
    }
    bool changed = false;
    steps.push_back(Do(id, [&](win32::HWND) { changed = OptionBytes() != before; }));
    steps.push_back(Cancel(id));
    Run(id, steps);
    // The display scale changes only at OK.
    EXPECT_EQ(changed, id != 2946) << "the clicks and fields changed settings in place";
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    gRevolutionTriangulate = triangulate;
    EXPECT_EQ(OptionBytes(), before);
  }
}

}  // namespace
}  // namespace optionstest
