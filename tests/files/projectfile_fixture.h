// The project-file tests' fixture: a project in slot 2 built with two windows,
// every list and objects; its model data written to bytes and read back into
// fresh slots.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "files/projectfile.h"
#include "base/streams.h"
#include "files/windowsetup.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/windows.h"
#include "tests/model/project_fixture.h"
#include "ui/toolpalettes.h"
#include "views/namedviews.h"
#include "views/planes.h"

namespace projectfiletest {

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
  static Bytes Write(std::int16_t slot, std::int16_t windows = 1, std::int16_t method = 1) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    gProjectSectionMask = kOpenProjectMask;
    EXPECT_EQ(WriteProjectModel(slot, f, windows, method), 1);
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

  // Imports the bytes into the slot's project, as the importer reads them: 1 merged, 0 refused.
  static std::int16_t Import(const Bytes& bytes, std::int16_t slot) {
    FileStreamRecord record{};
    record.stream = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), record.stream);
    std::rewind(record.stream);
    gProjectSectionMask = kImportProjectMask;
    const std::int16_t read = ReadProjectModel(slot, &record, 0, 1);
    std::fclose(record.stream);
    return read;
  }

  static std::int16_t WindowsOf(std::int16_t slot) {
    std::int16_t n = 1;
    for (std::int16_t s = gWindowRecords[slot].nextWindow; s != slot; s = gWindowRecords[s].nextWindow) ++n;
    return n;
  }

  // Items named in order and linked, every other byte a pattern of its own.
  static void AddPatternedItems(NamedList* list, const std::vector<const char*>& names) {
    const auto n = static_cast<std::int16_t>(names.size());
    ASSERT_EQ(GrowNamedListStorage(list, n, 1), 0);
    for (std::int16_t i = 0; i < n; ++i) {
      auto* bytes = reinterpret_cast<unsigned char*>(NamedItemAt(list, i));
      for (std::int32_t k = 0; k < list->itemSize; ++k) bytes[k] = static_cast<unsigned char>(k * 7 + i * 13 + 1);
      auto* item = NamedItemAt(list, i);
      std::memset(item->name, 0, sizeof item->name);
      std::strcpy(item->name, names[static_cast<std::size_t>(i)]);
      item->previous = static_cast<std::int16_t>(i - 1);
      item->next = static_cast<std::int16_t>(i + 1 < n ? i + 1 : -1);
      // A style's layers name their component and a plain kind, as stored styles do.
      if (list->itemSize == kSurfaceStyleItemSize)
        for (std::int16_t layer = 0; layer < 4; ++layer) {
          const std::int16_t words[3] = {layer, 0, 0};
          std::memcpy(bytes + 12328 + 606 * layer, words, sizeof words);
        }
    }
    list->lastIndex = static_cast<std::int16_t>(n - 1);
    list->firstItem = 0;
    list->lastItem = list->lastIndex;
    list->currentItem = 0;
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
    window().rulers.origin[0] = 12.5;
    window().rulers.module[1] = 3;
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

    // The extended colour table with 100 colours, two surface styles and two lights.
    WindowColorTable* table = window().colorTable;
    table->colorMode = kExtendedColorMode;
    table->colorCount = 100;
    table->currentColor = 7;
    table->shades = 2;
    table->shadeSpan = 30000;
    for (int c = 0; c < 100; ++c)
      table->colors[c] = RGBColor{static_cast<std::uint16_t>(c * 600), static_cast<std::uint16_t>(65535 - c * 300),
                                  static_cast<std::uint16_t>(c * 97)};
    AddPatternedItems(window().surfaceStyles, {"Brass", "Slate"});
    AddPatternedItems(window().lights, {"Sun", "Fill"});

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

}  // namespace projectfiletest
