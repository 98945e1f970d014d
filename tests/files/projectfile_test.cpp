#include "tests/files/projectfile_fixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using projectfiletest::Bytes;
using projectfiletest::ProjectFileTest;

TEST_F(ProjectFileTest, ProjectReadsBackAsItWasWritten) {
  const std::int16_t other = BuildProject();
  const Bytes first = Write(kSlot);
  const std::int16_t slot = Read(first, 2);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(WindowsOf(slot), 2);
  const ProjectModel& p = gWindowRecords[slot].project;
  ASSERT_EQ(*p.lastObject, 1);
  EXPECT_EQ(p.objects[1].lastFace, 5);
  EXPECT_DOUBLE_EQ(p.objects[1].points[7].x, 6);
  EXPECT_EQ(p.objects[1].layer, 2);
  EXPECT_EQ(*p.lastGroupNode, *project().lastGroupNode);
  EXPECT_EQ(gWindowRecords[slot].layers->lastLayer, 2);
  EXPECT_STREQ(gWindowRecords[slot].layers->layers[1].name, "Layer 2");
  EXPECT_EQ(gWindowRecords[slot].namedPlanes->lastIndex, 0);
  EXPECT_STREQ(NamedPlaneAt(gWindowRecords[slot].namedPlanes, 0)->name, "Slope");
  ASSERT_EQ(gWindowRecords[slot].namedViews->lastIndex, 1);
  EXPECT_EQ(std::memcmp(gWindowRecords[slot].namedViews->items, window().namedViews->items, 2 * kNamedViewSize), 0);
  // The given window is written last and read into the window made last.
  const std::int16_t last = gWindowRecords[slot].nextWindow;
  const WindowRecord& readOther = gWindowRecords[slot];
  const WindowRecord& readMain = gWindowRecords[last];
  EXPECT_EQ(readOther.standardView, gWindowRecords[other].standardView);
  EXPECT_DOUBLE_EQ(readOther.displayScale, 48);
  EXPECT_EQ(readMain.activePlane, 3);
  EXPECT_DOUBLE_EQ(readMain.rulers.origin[0], 12.5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(readMain.planes[3].axes[i].worldEnd.x, window().planes[3].axes[i].worldEnd.x);
    EXPECT_DOUBLE_EQ(readMain.planes[3].axes[i].worldEnd.z, window().planes[3].axes[i].worldEnd.z);
  }
  // The extended colour table, the styles and the lights, every byte of them.
  const WindowColorTable& colors = *readOther.colorTable;
  EXPECT_EQ(colors.colorMode, kExtendedColorMode);
  EXPECT_EQ(colors.colorCount, 100);
  EXPECT_EQ(colors.currentColor, 7);
  EXPECT_EQ(std::memcmp(colors.colors, window().colorTable->colors, 100 * sizeof(RGBColor)), 0);
  for (const auto& lists : {std::pair{readOther.surfaceStyles, window().surfaceStyles},
                            std::pair{readOther.lights, window().lights}}) {
    ASSERT_EQ(lists.first->lastIndex, 1);
    EXPECT_EQ(lists.first->firstItem, 0);
    EXPECT_EQ(lists.first->lastItem, 1);
    EXPECT_EQ(std::memcmp(lists.first->items, lists.second->items, 2 * static_cast<std::size_t>(lists.second->itemSize)),
              0);
  }
  // Written again, the file is the same byte for byte.
  EXPECT_TRUE(Write(last) == first);
}

// Files whose blocks were also LZW-compressed (as earlier versions wrote under the
// Compress preference) read as the same project.
TEST_F(ProjectFileTest, BlocksPackedByLzwTooReadBack) {
  BuildProject();
  const Bytes plain = Write(kSlot);
  const Bytes packed = Write(kSlot, 1, 5);
  EXPECT_NE(packed, plain);
  const std::int16_t slot = Read(packed, 2);
  ASSERT_GE(slot, 0);
  EXPECT_TRUE(Write(gWindowRecords[slot].nextWindow) == plain);
}

TEST_F(ProjectFileTest, NewerOrDamagedFilesAreRefusedWithNothingKept) {
  BuildProject();
  const Bytes good = Write(kSlot);
  ASSERT_GT(good.size(), 200u);
  // A second project open, which every file is also imported into.
  std::int16_t open = Read(good, 2);
  ASSERT_GE(open, 0);
  std::mt19937 random(24);
  int read = 0, refused = 0, merged = 0;
  for (int round = 0; round < 1500; ++round) {
    Bytes bytes = good;
    switch (round % 4) {
      case 0:  // flipped bytes
        for (int k = 0; k < 1 + round % 7; ++k) bytes[random() % bytes.size()] ^= static_cast<unsigned char>(1 + random() % 255);
        break;
      case 1:  // a truncation
        bytes.resize(random() % bytes.size());
        break;
      case 2: {  // a count or offset of the directory altered
        const std::size_t at = 64 + 2 + 4 + 4 + 2 + 8 * (random() % 14) + (random() % 2 ? 2 : 4);
        if (at + 1 < bytes.size()) bytes[at + (random() % 2)] = static_cast<unsigned char>(random());
        break;
      }
      default: {  // a word within the sections set large or negative
        const std::size_t at = 200 + random() % (bytes.size() - 202);
        bytes[at] = 0xFF;
        bytes[at + 1] = static_cast<unsigned char>(random() % 2 ? 0x7F : 0xFF);
        break;
      }
    }
    RecordedAlerts().clear();
    const std::int16_t before = FindFreeWindowSlot();
    std::int16_t result = 0;
    const std::int16_t slot = Read(bytes, 2, &result);
    if (slot >= 0) {
      ++read;
      FreeProject(slot);
    } else {
      ++refused;
      // A refused read keeps no object, node or window and says why.
      const std::int16_t fresh = before;
      EXPECT_EQ(*gWindowRecords[fresh].project.lastObject, -1) << round;
      EXPECT_EQ(gWindowRecords[fresh].nextWindow, fresh) << round;
      EXPECT_FALSE(FileAlerts().empty()) << round;
      FreeWindowRecord(fresh);
    }
    EXPECT_EQ(FindFreeWindowSlot(), before) << round;

    // Every fifth file is also imported: a refused import leaves the open project exactly as it was.
    if (round % 5) continue;
    const Bytes project = Write(open);
    RecordedAlerts().clear();
    if (Import(bytes, open)) {
      ++merged;
      FreeProject(open);
      open = Read(good, 2);
      ASSERT_GE(open, 0);
    } else {
      EXPECT_TRUE(Write(open) == project) << round;
      EXPECT_FALSE(FileAlerts().empty()) << round;
    }
  }
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
  EXPECT_GT(merged, 0);
  FreeProject(open);
}

}  // namespace
