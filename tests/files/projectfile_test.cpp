#include "files/projectfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "files/streams.h"
#include "files/windowsetup.h"
#include "model/attributes.h"
#include "model/layers.h"
#include "model/objects.h"
#include "model/windows.h"
#include "tests/model/project_fixture.h"
#include "ui/toolpalettes.h"
#include "views/namedviews.h"
#include "views/planes.h"

namespace {

using Bytes = std::vector<unsigned char>;

class ProjectFileTest : public ProjectTest {
 protected:
  void SetUp() override {
    if (!gWindowTemplate) InitWindowTemplate();
    ProjectTest::SetUp();
    window().slotState = kSlotHidden;
    if (gHighestWindowSlot < kSlot) gHighestWindowSlot = kSlot;
  }

  void TearDown() override {
    for (std::int16_t s = 0; s < gWindowSlotCount; ++s)
      if (gWindowRecords[s].project.lastObject && gWindowRecords[s].slotState != kSlotFree) FreeProject(s);
    ProjectTest::TearDown();
  }

  // Every window of the slot's project, then the project.
  static void FreeProject(std::int16_t slot) {
    while (gWindowRecords[slot].nextWindow != slot) ReleaseReadWindow(gWindowRecords[slot].nextWindow);
    FreeWindowRecord(slot);
  }

  // The project's model data as the writer lays it out.
  static Bytes Write(std::int16_t slot, std::int16_t windows = 1) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    gProjectSectionMask = kOpenProjectMask;
    EXPECT_EQ(WriteProjectModel(slot, f, windows, 1), 1);
    Bytes bytes(static_cast<std::size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
    return bytes;
  }

  // Reads the bytes into a fresh project in a free slot: the slot, or -1 when refused.
  static std::int16_t Read(const Bytes& bytes, std::int16_t windowsMode, std::int16_t* result = nullptr) {
    std::int16_t slot = FindFreeWindowSlot();
    EXPECT_GE(slot, 0);
    EXPECT_EQ(InitWindowRecord(slot, kModelWindowKind), 0);
    gWindowRecords[slot].slotState = kSlotHidden;
    // The file's tree replaces the new project's root, as opening does.
    *gWindowRecords[slot].project.lastGroupNode = -1;
    FreeAttributeStore(gWindowRecords[slot].groupAttributes);
    FileStreamRecord record{};
    record.stream = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), record.stream);
    std::rewind(record.stream);
    gProjectSectionMask = kOpenProjectMask;
    const std::int16_t read = ReadProjectModel(slot, &record, windowsMode, 0);
    std::fclose(record.stream);
    if (result) *result = read;
    return read ? slot : static_cast<std::int16_t>(-1);
  }

  static std::int16_t WindowsOf(std::int16_t slot) {
    std::int16_t n = 1;
    for (std::int16_t s = gWindowRecords[slot].nextWindow; s != slot; s = gWindowRecords[s].nextWindow) ++n;
    return n;
  }

  // Two windows of one project showing different views, with an arbitrary
  // plane, rulers, objects, groups, layers, named views and planes.
  std::int16_t BuildProject() {
    const std::int32_t cube = BuildUnitCube();
    const std::int32_t second = BuildUnitCube();
    for (std::int32_t p = 0; p <= object(second).lastPoint; ++p) object(second).points[p].x += 5;
    NewNode(1, 0, cube);
    NewNode(1, 0, second);
    LayerList* layers = window().layers;
    EXPECT_EQ(GrowLayerList(layers, 3), 0);
    layers->lastLayer = 2;
    for (std::int16_t l = 0; l <= 2; ++l) {
      std::snprintf(layers->layers[l].name, sizeof layers->layers[l].name, "Layer %d", l + 1);
      layers->layers[l].flags = static_cast<std::int16_t>(l == 1 ? kLayerVisible | kLayerLocked : 5);
      layers->layers[l].next = static_cast<std::int16_t>(l == 2 ? -1 : l + 1);
    }
    layers->firstInOrder = 0;
    layers->activeLayer = 1;
    object(second).layer = 2;

    ModelPoint x{4, 1, 0}, origin{1, 1, 0}, y{1, 4, 3};
    DefineArbitraryPlane(kSlot, &x, &origin, &y);
    window().activePlane = 3;
    window().arbitraryPlaneFlag = 1;
    const double rect[4] = {-100, -80, 100, 80};
    std::memcpy(window().viewRect, rect, sizeof rect);
    window().displayScale = 96;
    window().rulerOptionFlags = 2;
    window().rulerOrigin[0] = 12.5;
    window().rulerModule[1] = 3;
    ViewListHeader* views = window().namedViews;
    EXPECT_EQ(GrowNamedViewList(views, 2), 0);
    for (int v = 0; v < 2; ++v) {
      auto* view = static_cast<unsigned char*>(views->items) + kNamedViewSize * ++views->lastIndex;
      std::snprintf(reinterpret_cast<char*>(view + kNamedViewNameOffset), kNamedViewNameSize, "View %d", v);
      for (int k = 60; k < kNamedViewSize; k += 8) view[k] = static_cast<unsigned char>(v + k);
    }
    EXPECT_EQ(GrowNamedPlaneList(window().namedPlanes, 1), 0);
    NamedPlane* plane = NamedPlaneAt(window().namedPlanes, ++window().namedPlanes->lastIndex);
    for (int i = 0; i < 6; ++i) plane->axisPoints[i] = {double(i), double(i * i), -1.0 * i};
    plane->sourcePlane = 3;
    std::strcpy(plane->name, "Slope");

    const std::int16_t other = FindFreeWindowSlot();
    EXPECT_EQ(InitSharedWindowRecord(kSlot, other), 0);
    gWindowRecords[other].slotState = kSlotHidden;
    gWindowRecords[other].standardView = 1;
    gWindowRecords[other].displayScale = 48;
    for (int i = 0; i < 4; ++i) gWindowRecords[other].viewRect[i] = rect[i] / 2;
    gWindowRecords[other].viewAngles[2] = 0.5;
    // As every window the program opens, both carry the strip state of their settings.
    InitWindowStripState(kSlot);
    InitWindowStripState(other);
    return other;
  }
};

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
  EXPECT_DOUBLE_EQ(readMain.rulerOrigin[0], 12.5);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(readMain.planes[3].axes[i].worldEnd.x, window().planes[3].axes[i].worldEnd.x);
    EXPECT_DOUBLE_EQ(readMain.planes[3].axes[i].worldEnd.z, window().planes[3].axes[i].worldEnd.z);
  }
  // Written again, the file is the same byte for byte.
  EXPECT_TRUE(Write(last) == first);
}

TEST_F(ProjectFileTest, NewerOrDamagedFilesAreRefusedWithNothingKept) {
  BuildProject();
  const Bytes good = Write(kSlot);
  ASSERT_GT(good.size(), 200u);
  std::mt19937 random(24);
  int read = 0, refused = 0;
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
  }
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
