// The mapping dialogs run headless with a scripted user: Texture Map Options with its
// kinds, locks and Cancel; Texture Map Controls with the kind conversions, refused
// fields, texture groups, Revert, OK and Cancel; and the item layout operations.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errorlatch.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "dialog_user.h"
#include "kernel/geometry.h"
#include "kernel/shading.h"
#include "materials/attributes.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "materials/styles.h"
#include "materials/texturedialogstate.h"
#include "materials_fixture.h"
#include "model/attributes.h"
#include "model/matrix.h"
#include "model/namedlists.h"
#include "model/optblocks.h"
#include "model/shaderlayer.h"
#include "model/undo.h"
#include "model/windowupdates.h"
#include "platform/host/headless.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/gdi.h"
#include "platform/win32/memory.h"
#include "platform/win32/user.h"
#include "render/displaydriver.h"
#include "render/kernelstart.h"
#include "shell/docwindows.h"
#include "tests/render/box_library.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/held_still.h"
#include "toolbox/dialogs.h"
#include "toolbox/menus.h"
#include "tools/materials/itemlayout.h"
#include "tools/materials/mapoptions.h"
#include "tools/materials/mappingplacement.h"
#include "tools/materials/parametricgrid.h"
#include "tools/materials/texturemapdialog.h"
#include "tools/materials/texturepreviewrender.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"
#include "views/previewpanes.h"

namespace {

constexpr double kMapDialogPi = 3.14159265358979323846;

using MapDialogUser = MaterialDialogUser;

std::string MapItemText(win32::HWND d, int item) {
  char text[512] = {};
  win32::GetDlgItemTextA(d, item, text, sizeof text);
  return text;
}

void MapType(win32::HWND d, int item, const char* text) { win32::SetDlgItemTextA(d, item, text); }

void MapPress(win32::HWND d, int item) {
  win32::PostMessageA(d, win32::WM_COMMAND, static_cast<win32::WPARAM>(item), 0);
}

bool MapFieldEnabled(win32::HWND d, int item) { return win32::IsWindowEnabled(win32::GetDlgItem(d, item)); }

bool MapEditable(win32::HWND d, std::int16_t item) {
  std::int16_t kind = 0;
  ItemHandle h = nullptr;
  Rect r{};
  GetDItem(d, item, &kind, &h, &r);
  return kind == editText;
}

class MapDialogsTest : public MaterialsTest {
 protected:
  void SetUp() override {
    MaterialsTest::SetUp();
    PrepareDialogRuns();
    InitTextureMapping(&gTextureMapOptions);
    gTextureMapToolFlags = kTextureToolEdit;
    gTextureDialogOptions = kTextureShowObject | kTextureShowMappingType;
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    InitTextureMapping(&gTextureMapOptions);
    gTextureMapToolFlags = kTextureToolEdit;
    gTextureDialogObject = nullptr;
    gCurrentMapping = nullptr;
    MaterialsTest::TearDown();
  }
  std::int32_t Run(MapDialogUser& user, std::int32_t id) { return RunDialogWithUser(user, id); }
  // A square of four faces whose corners lie 10 / 1.05 from the z axis: its cylindrical
  // frame box (with its 5 % margin) is 20 wide about an origin at 0.
  std::int32_t RoundSquare() {
    const std::int32_t index = NewObject(4);
    ObjectRecord& o = O(index);
    for (std::int32_t f = 0; f < 4; ++f)
      for (int k = 0; k < 4; ++k) {
        const double a = kMapDialogPi / 2 * ((f + k) % 4);
        o.points[4 * f + k] = ModelPoint{10 / 1.05 * std::cos(a), 10 / 1.05 * std::sin(a), double(k)};
      }
    return index;
  }
  // Two faces with two uniform control records: a C-mesh that may map parametrically.
  std::int32_t ControlledMesh() {
    const std::int32_t index = NewObject(2);
    ObjectRecord& o = O(index);
    EXPECT_EQ(GrowControlRecords(&o, 2), 0);
    o.lastControl = 1;
    for (int i = 0; i < 2; ++i) o.controls[i].curveType = 0, o.controls[i].degree = 2;
    return index;
  }
  static TextureMapping FlatMapping() {
    TextureMapping m;
    InitTextureMapping(&m);
    m.kind = kMappingFlat;
    return m;
  }
  // Two unit squares side by side: the fixture's crossed quads give the renderer no polygon.
  std::int32_t TwoSquares() {
    const std::int32_t index = NewObject(2);
    for (std::int32_t f = 0; f <= O(index).lastFace; ++f) std::swap(O(index).points[4 * f + 2], O(index).points[4 * f + 3]);
    return index;
  }
  // Runs Texture Map Controls on the object with a working mapping as the tool leaves it.
  std::int32_t RunControls(MapDialogUser& user, std::int32_t index, TextureMapping* work) {
    gTextureDialogObject = &O(index);
    gTextureMapObject = index;
    gCurrentMapping = work;
    return Run(user, 8008);
  }
};

// ---- Texture Map Options ----

TEST_F(MapDialogsTest, OptionsKindsChangeUnitsAndLocksFollow) {
  gTextureMapOptions.kind = kMappingFlat;
  gTextureMapOptions.uSize = gTextureMapOptions.vSize = 5;
  gTextureMapOptions.flags &= ~kMappingLockSize;
  MapDialogUser user;
  TextureMapping* m = &gTextureMapOptions;
  user.Add(8049, [&](win32::HWND d) {
    ChooseMapOptionsPopup(d, 1, kMappingCylindrical + 1);
    EXPECT_NEAR(m->uSize, kMapDialogPi / 6, 1e-12);
    EXPECT_EQ(m->vSize, 5);
    ChooseMapOptionsPopup(d, 1, kMappingSpherical + 1);
    EXPECT_NEAR(m->uSize, kMapDialogPi / 6, 1e-12);
    EXPECT_NEAR(m->vSize, kMapDialogPi / 6, 1e-12);
    ChooseMapOptionsPopup(d, 1, kMappingFlat + 1);
    EXPECT_EQ(m->uSize, 12);
    EXPECT_EQ(m->vSize, 12);
    // Square Tile: u follows a typed v.
    ChooseMapOptionsPopup(d, 4, 2);
    EXPECT_TRUE(m->flags & kMappingLockSize);
    MapType(d, kMapItemVSize, "4");
    EXPECT_EQ(CommitMapOptionsField(d, m, kMapItemVSize), 1);
    EXPECT_NEAR(m->uSize, 4, 1e-9);
    char shown[256] = {};
    double four = 4;
    FormatValueByKind(&four, shown, kValueLengthAligned);
    EXPECT_EQ(MapItemText(d, kMapItemUSize), shown);
    // Current Proportions: v scales with u.
    ChooseMapOptionsPopup(d, 4, 3);
    m->vSize = 6;
    MapType(d, kMapItemUSize, "8");
    EXPECT_EQ(CommitMapOptionsField(d, m, kMapItemUSize), 1);
    EXPECT_NEAR(m->vSize, 12, 1e-9);
    // Cubic: sizes only.
    ChooseMapOptionsPopup(d, 1, kMappingCubic + 1);
    EXPECT_EQ(IsDialogButtonEnabled(d, 19), 0);
    EXPECT_EQ(IsDialogButtonEnabled(d, 43), 0);
    EXPECT_EQ(MapItemText(d, kMapItemUTiles), "");
    EXPECT_EQ(MapItemText(d, kMapItemVTiles), "");
    EXPECT_TRUE((m->flags & (kMappingAcrossBySize | kMappingUpBySize)) == (kMappingAcrossBySize | kMappingUpBySize));
    MapPress(d, ok);
  });
  EXPECT_EQ(Run(user, 8049), 1);
  EXPECT_EQ(gTextureMapOptions.kind, kMappingCubic);
}

TEST_F(MapDialogsTest, OptionsMetricSizesRetypedTextAndCancel) {
  SetDefaultUnitFormat(kMetricUnits);
  W().unitFormat = &gDefaultUnitFormat;
  gTextureMapOptions.kind = kMappingSpherical;
  gTextureMapOptions.uSize = gTextureMapOptions.vSize = 1;
  gTextureMapOptions.rotation[2] = 0.5;
  const TextureMapping before = gTextureMapOptions;
  MapDialogUser user;
  TextureMapping* m = &gTextureMapOptions;
  user.Add(8049, [&](win32::HWND d) {
    // "Object Center" is on by default: the first rotation field has the focus, and
    // the same text typed back into it is no change.
    EXPECT_EQ(win32::GetDlgCtrlID(win32::GetFocus()), kMapItemRotationX);
    EXPECT_FALSE(MapFieldEnabled(d, kMapItemOriginX));
    const std::string shown = MapItemText(d, kMapItemRotationX);
    MapType(d, kMapItemRotationX, shown.c_str());
    EXPECT_EQ(CommitMapOptionsField(d, m, kMapItemRotationX), 0);
    ChooseMapOptionsPopup(d, 1, kMappingFlat + 1);
    EXPECT_EQ(m->uSize, 25);
    EXPECT_EQ(m->vSize, 25);
    // Sizes must be above 0; rotations take any angle.
    MapType(d, kMapItemUSize, "0");
    EXPECT_EQ(CommitMapOptionsField(d, m, kMapItemUSize), -1);
    EXPECT_EQ(m->uSize, 25);
    MapType(d, kMapItemRotationX, "-400");
    EXPECT_EQ(CommitMapOptionsField(d, m, kMapItemRotationX), 1);
    MapPress(d, 22);  // Flip
    MapPress(d, 51);  // Adjust To New Parameters
    MapPress(d, 52);  // Edit
    MapPress(d, 26);  // Reset
    MapPress(d, cancel);
  });
  EXPECT_EQ(Run(user, 8049), 2);
  EXPECT_EQ(std::memcmp(&gTextureMapOptions, &before, sizeof before), 0);
  EXPECT_EQ(gTextureMapToolFlags, kTextureToolEdit);
  EXPECT_FALSE(user.alerts.empty());
}

// The size fields of Texture Map Options take a click and what is typed there: the
// frames of the tiling groups lie under them.
TEST_F(MapDialogsTest, OptionsSizeFieldsTakeAClickAndTyping) {
  gTextureMapOptions.kind = kMappingFlat;
  gTextureMapOptions.flags &= ~kMappingLockSize;
  MapDialogUser user;
  user.Add(8049, [&](win32::HWND d) { dialogtest::ClickItem(d, kMapItemUSize); });
  user.Add(8049, [&](win32::HWND) {
    EXPECT_EQ(win32::GetDlgCtrlID(win32::GetFocus()), kMapItemUSize);
    host::headless::PressKey(win32::VK_END);
    for (int i = 0; i < 12; ++i) host::headless::PressKey(win32::VK_BACK);
    host::headless::Type("30");
  });
  user.Add(8049, [&](win32::HWND d) { MapPress(d, ok); });
  EXPECT_EQ(Run(user, 8049), 1);
  EXPECT_NEAR(gTextureMapOptions.uSize, 30, 1e-9);
}

// ---- Item layout ----

TEST_F(MapDialogsTest, ItemsParkOnceUnparkOnlyWhenParkedAndResizedFieldsStaySelected) {
  MapDialogUser user;
  user.Add(8049, [&](win32::HWND d) {
    Rect r0{}, r1{}, r2{};
    GetDialogItemRect(d, 60, &r0);
    if (r0.left >= kParkedItemOffset) UnparkDialogItem(d, 60);
    GetDialogItemRect(d, 60, &r0);
    ParkDialogItem(d, 60);
    ParkDialogItem(d, 60);
    GetDialogItemRect(d, 60, &r1);
    EXPECT_EQ(r1.left, r0.left + kParkedItemOffset);
    EXPECT_EQ(r1.top, r0.top + kParkedItemOffset);
    UnparkDialogItem(d, 60);
    UnparkDialogItem(d, 60);
    GetDialogItemRect(d, 60, &r2);
    EXPECT_EQ(r2.left, r0.left);
    EXPECT_EQ(r2.top, r0.top);
    // The current field resized keeps its whole text selected.
    ResizeDialogItem(d, kMapItemOriginX, kMapItemOriginX, 60, 12);
    Rect f{};
    GetDialogItemRect(d, kMapItemOriginX, &f);
    EXPECT_EQ(f.right - f.left, 60);
    win32::DWORD start = 1, end = 0;
    win32::SendMessageA(win32::GetDlgItem(d, kMapItemOriginX), win32::EM_GETSEL,
                        reinterpret_cast<win32::WPARAM>(&start), reinterpret_cast<win32::LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, MapItemText(d, kMapItemOriginX).size());
    // A read-only field shows no selection.
    EnableDialogEditItem(d, kMapItemOriginX, false);
    EXPECT_FALSE(MapEditable(d, kMapItemOriginX));
    win32::SendMessageA(win32::GetDlgItem(d, kMapItemOriginX), win32::EM_GETSEL,
                        reinterpret_cast<win32::WPARAM>(&start), reinterpret_cast<win32::LPARAM>(&end));
    EXPECT_EQ(start, end);
    EnableDialogEditItem(d, kMapItemOriginX, true);
    EXPECT_TRUE(MapEditable(d, kMapItemOriginX));
    MapPress(d, cancel);
  });
  Run(user, 8049);
}

// ---- Texture Map Controls ----

TEST_F(MapDialogsTest, ControlsConvertSizesBetweenKindsAndRefuseZeros) {
  const std::int32_t index = RoundSquare();
  TextureMapping work = FlatMapping();
  work.uSize = work.vSize = 10;
  work.uTiles = work.vTiles = 2;
  work.flags &= ~kMappingLockSize;
  std::memset(work.origin, 0, sizeof work.origin);
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND d) {
    ChooseTextureMapPopup(d, kTextureKindSlot, kMappingCylindrical + 1);
    EXPECT_NEAR(gMappingFrameBox[3] - gMappingFrameBox[0], 20, 1e-9);
    EXPECT_NEAR(work.uSize, 1, 1e-9);
    EXPECT_NEAR(std::strtod(MapItemText(d, kMapItemUSize).c_str(), nullptr), 180 / kMapDialogPi, 0.01);
    ChooseTextureMapPopup(d, kTextureKindSlot, kMappingFlat + 1);
    EXPECT_NEAR(work.uSize, 10, 1e-9);
    // Zero sizes and tiles are refused and keep the focus.
    MapType(d, kMapItemUSize, "0");
    EXPECT_EQ(CommitTextureMapField(d, &O(index), &work, kMapItemUSize), -1);
    EXPECT_NEAR(work.uSize, 10, 1e-9);
    MapType(d, kMapItemUTiles, "0");
    EXPECT_EQ(CommitTextureMapField(d, &O(index), &work, kMapItemUTiles), -1);
    // Cubic: blank tile fields that cannot be edited.
    ChooseTextureMapPopup(d, kTextureKindSlot, kMappingCubic + 1);
    EXPECT_EQ(MapItemText(d, kMapItemUTiles), "");
    EXPECT_EQ(MapItemText(d, kMapItemVTiles), "");
    EXPECT_FALSE(MapEditable(d, kMapItemUTiles));
    EXPECT_FALSE(MapEditable(d, kMapItemVTiles));
    EXPECT_TRUE(MapEditable(d, kMapItemUSize));
    MapPress(d, ok);
  });
  EXPECT_EQ(RunControls(user, index, &work), 1);
  TextureMapping stored{};
  ASSERT_EQ(GetTextureMapping(&O(index), O(index).ring, &stored), 0);
  EXPECT_EQ(stored.kind, kMappingCubic);
  EXPECT_TRUE(stored.flags & kMappingStored);
  EXPECT_EQ(user.alerts.size(), 2u);
}

TEST_F(MapDialogsTest, ControlsParametricRoundTripAndGroupsOfACMesh) {
  const std::int32_t index = ControlledMesh();
  TextureMapping work = FlatMapping();
  work.flags &= ~(kMappingLockSize | kMappingOriginAtCentre);
  work.uSize = 10, work.vSize = 8;
  work.origin[0] = 1, work.origin[1] = 2, work.origin[2] = 3;
  auto parametricOffered = [](win32::HWND d) {
    MenuHandle kinds = nullptr;
    EXPECT_EQ(GetDialogPopup(d, kTextureKindSlot, &kinds, nullptr, nullptr, nullptr), 0);
    return kinds && IsMenuItemEnabled(kinds, kMappingParametric + 1);
  };
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_TRUE(parametricOffered(d));
    ChooseTextureMapPopup(d, kTextureKindSlot, kMappingParametric + 1);
    EXPECT_EQ(work.kind, kMappingParametric);
    EXPECT_EQ(work.uSize, 1);
    EXPECT_EQ(work.origin[0], 0.5);
    EXPECT_EQ(MapItemText(d, kMapItemOriginZ), "");
    EXPECT_EQ(MapItemText(d, kMapItemRotationX), "");
    EXPECT_FALSE(MapEditable(d, kMapItemRotationX));
    EXPECT_EQ(IsDialogButtonEnabled(d, 39), 0);  // New...
    ChooseTextureMapPopup(d, kTextureKindSlot, kMappingFlat + 1);
    EXPECT_EQ(work.uSize, 10);
    EXPECT_EQ(work.vSize, 8);
    EXPECT_EQ(work.origin[0], 1);
    EXPECT_EQ(work.origin[2], 3);
    EXPECT_NE(IsDialogButtonEnabled(d, 39), 0);
    MapPress(d, 39);  // New...
  });
  user.Add(2919, [&](win32::HWND d) { MapPress(d, ok); });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_FALSE(parametricOffered(d));
    MapPress(d, 41);  // Delete
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_TRUE(gTextureGroups.empty());
    EXPECT_EQ(gCurrentGroup, -1);
    EXPECT_TRUE(parametricOffered(d));
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
}

TEST_F(MapDialogsTest, ControlsGroupsStoreOneSharedValueOnOk) {
  const std::int32_t index = NewObject(3);
  TextureMapping work;
  InitTextureMapping(&work);
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND d) {
    MapPress(d, 39);  // New...
  });
  user.Add(2919, [&](win32::HWND d) {
    EXPECT_EQ(MapItemText(d, 4), "Texture Group 1");
    MapPress(d, ok);
  });
  user.Add(8008, [&](win32::HWND d) {
    ASSERT_EQ(gTextureGroups.size(), 1u);
    EXPECT_EQ(gCurrentGroup, 0);
    EXPECT_STREQ(gTextureGroups[0].name, "Texture Group 1");
    // Parametric is not offered while groups exist.
    MenuHandle kinds = nullptr;
    ASSERT_EQ(GetDialogPopup(d, kTextureKindSlot, &kinds, nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(IsMenuItemEnabled(kinds, kMappingParametric + 1));
    PressCtrlKey('A');
  });
  user.Add(8008, [&](win32::HWND d) {
    ASSERT_EQ(gFaceGroupTable.size(), 3u);
    for (std::int32_t g : gFaceGroupTable) EXPECT_EQ(g, 0);
    MapPress(d, ok);
  });
  EXPECT_EQ(RunControls(user, index, &work), 1);
  TextureMapping first{};
  ASSERT_EQ(GetTextureMapping(&O(index), O(index).faces[0].ring, &first), 0);
  EXPECT_STREQ(first.name, "Texture Group 1");
  EXPECT_TRUE(first.flags & kMappingStored);
  for (std::int32_t f = 1; f <= O(index).lastFace; ++f)
    EXPECT_EQ(SharesTextureMapping(&O(index), O(index).faces[0].ring, O(index).faces[f].ring), 1) << f;
  EXPECT_EQ(gCurrentGroup, -1);
  EXPECT_TRUE(gTextureGroups.empty());
}

TEST_F(MapDialogsTest, ControlsRevertAnsweredNoAndCancelLeaveEverything) {
  const std::int32_t index = NewObject(2);
  TextureMapping opening;
  InitTextureMapping(&opening);
  opening.kind = kMappingFlat;
  ASSERT_EQ(SetTextureMapping(&O(index), &O(index).ring, &opening, 0), 0);
  TextureMapping work = opening;
  ClearProjectModified(&W());
  const std::int32_t before = *W().journalNewest;
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND d) {
    MapType(d, kMapItemOriginX, "3");
    MapPress(d, kMapItemRotationX);
    win32::PostMessageA(d, win32::WM_COMMAND,
                        win32::MAKEWPARAM(kMapItemRotationX, win32::EN_SETFOCUS), 0);
    MapPress(d, 57);  // Flip
  });
  user.Add(8008, [&](win32::HWND) {
    EXPECT_NEAR(work.origin[0], 3, 1e-9);
    EXPECT_TRUE(work.flags & kMappingFlip);
    // Ctrl+T draws one tiled preview; without "Auto Preview" the next one is a wire frame.
    ResetTextureDrawPointers();
    PressCtrlKey('T');
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_TRUE(gTextureDialogTypesDrawn & (1 << kPreviewTiled));
    EXPECT_EQ(gPreviewType, kPreviewWireframe);
    user.answerNo = true;
    MapPress(d, 49);  // Revert..., answered No
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_NEAR(work.origin[0], 3, 1e-9);
    EXPECT_TRUE(work.flags & kMappingFlip);
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
  EXPECT_EQ(user.alerts.size(), 1u);
  TextureMapping stored{};
  ASSERT_EQ(GetTextureMapping(&O(index), O(index).ring, &stored), 0);
  EXPECT_EQ(stored.origin[0], opening.origin[0]);
  EXPECT_FALSE(stored.flags & kMappingFlip);
  EXPECT_EQ(*W().journalNewest, before);
  EXPECT_EQ(*W().modified, 0);
}

TEST_F(MapDialogsTest, ScaleByPreviewSpanLeavesValuesOverAVanishingSpan) {
  const double saved[6] = {gMappingFrameBox[0], gMappingFrameBox[1], gMappingFrameBox[2],
                           gMappingFrameBox[3], gMappingFrameBox[4], gMappingFrameBox[5]};
  const double boxes[][6] = {{-10, -2, 0, 10, 2, 0}, {0, 0, 0, 1e-10, 1e-10, 0}};
  std::memcpy(gMappingFrameBox, boxes[0], sizeof boxes[0]);
  EXPECT_NEAR(ScaleByPreviewSpan(10, false, false), 1, 1e-12);
  EXPECT_NEAR(ScaleByPreviewSpan(1, true, true), 2, 1e-12);
  std::memcpy(gMappingFrameBox, boxes[1], sizeof boxes[1]);
  EXPECT_EQ(ScaleByPreviewSpan(7, false, false), 7);
  EXPECT_EQ(ScaleByPreviewSpan(7, true, true), 7);
  std::memcpy(gMappingFrameBox, saved, sizeof saved);
}

}  // namespace

namespace {

TEST_F(MapDialogsTest, ControlsRenderedPreviewDrawsTheObjectAndFallsBackOnAnError) {
  struct Case {
    const char* name;
    bool broken;  // a face without an outline: the kernel gets nothing to render
  };
  for (const Case& c : {Case{"three squares", false}, Case{"no outline", true}}) {
    SCOPED_TRACE(c.name);
    const std::int32_t index = NewObject(3);
    for (std::int32_t f = 0; f <= O(index).lastFace; ++f) {
      if (c.broken) O(index).faces[f].firstOutline = -1;
      // Plain squares (the fixture's corners cross over), standing up in turn.
      std::swap(O(index).points[4 * f + 2], O(index).points[4 * f + 3]);
      if (f == 1)
        for (int k = 0; k < 4; ++k) O(index).points[4 * f + k] = ModelPoint{1, double(k == 1 || k == 2), double(k >> 1)};
    }
    TextureMapping work;
    InitTextureMapping(&work);
    work.kind = kMappingFlat;
    std::vector<win32::COLORREF> wire;
    MapDialogUser user;
    user.Add(8008, [&](win32::HWND d) {
      wire = PreviewPanePixels(d);
      ResetTextureDrawPointers();
      PressCtrlKey('R');
    });
    user.Add(8008, [&](win32::HWND d) {
      const std::vector<win32::COLORREF> shown = PreviewPanePixels(d);
      ASSERT_EQ(shown.size(), wire.size());
      std::size_t differing = 0;
      for (std::size_t i = 0; i < shown.size(); ++i) differing += shown[i] != wire[i];
      MenuHandle types = nullptr;
      ASSERT_EQ(GetDialogPopup(d, kTexturePreviewSlot, &types, nullptr, nullptr, nullptr), 0);
      if (c.broken) {
        EXPECT_EQ(differing, 0u);
        EXPECT_FALSE(IsMenuItemEnabled(types, kPreviewRendered + 1));
        EXPECT_EQ(gPreviewType, kPreviewWireframe);
        EXPECT_TRUE(gTexturePreviewPrimitives.empty());
        // Rendered stays refused.
        ChooseTextureMapPopup(d, kTexturePreviewSlot, kPreviewRendered + 1);
        EXPECT_EQ(gPreviewType, kPreviewWireframe);
      } else {
        EXPECT_GT(differing, shown.size() / 10);
        // The kernel's plain preview background (0.5, 0.5, 0.7) shows around the squares.
        const auto background = static_cast<std::size_t>(
            std::count(shown.begin(), shown.end(), win32::COLORREF{0xB38080}));
        EXPECT_GT(background, shown.size() / 2);
        EXPECT_TRUE(IsMenuItemEnabled(types, kPreviewRendered + 1));
        EXPECT_FALSE(gTexturePreviewPrimitives.empty());
      }
      EXPECT_TRUE(gTextureDialogTypesDrawn & (1 << (c.broken ? kPreviewWireframe : kPreviewRendered)));
      MapPress(d, cancel);
    });
    EXPECT_EQ(RunControls(user, index, &work), 0);
    // Closing releases the kernel primitives.
    EXPECT_TRUE(gTexturePreviewPrimitives.empty());
  }
}

}  // namespace

namespace {

// A see-through style assigned with Assign... makes the rendered preview's faces two-sided.
TEST_F(MapDialogsTest, ControlsAssignedGlassRendersBothSides) {
  const std::int32_t index = NewObject(2);
  for (std::int32_t f = 0; f <= O(index).lastFace; ++f) std::swap(O(index).points[4 * f + 2], O(index).points[4 * f + 3]);
  const std::vector<std::int16_t> styles = AddStyles(2);
  SurfaceStyle* glass = StyleAt(W().surfaceStyles, styles[1]);
  std::int16_t glassKind = -1;
  for (std::int16_t k = 0; k < ShaderKindCount(1); ++k)
    if (const char* n = ShaderKindName(1, k); n && !std::strcmp(n, "glass")) glassKind = k;
  ASSERT_GE(glassKind, 0);
  InitShaderLayer(&glass->reflectance, 1, glassKind, 0);
  SetObjectAttributeShort(&O(index), static_cast<std::int16_t>(styles[0] + 1), kTagColor);
  TextureMapping work = FlatMapping();
  const auto twoSided = [] {
    int on = -1;
    if (!gTexturePreviewPrimitives.empty()) LiGetPrimitiveTwoSided(gTexturePreviewPrimitives[0], &on);
    return on;
  };
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND) {
    PressCtrlKey('R');
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(twoSided(), 0);
    dialogtest::ClickItem(d, 40);  // Assign...
  });
  user.Add(8003, [&](win32::HWND d) {
    W().surfaceStyles->currentItem = styles[1];
    MapPress(d, ok);
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(twoSided(), 1);
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
}

}  // namespace

namespace {

// A press at one pane pixel (dialog coordinates) and a release at another, posted.
void MapDragInPane(win32::HWND d, Point from, Point to) {
  win32::POINT a{from.h, from.v}, b{to.h, to.v};
  win32::ClientToScreen(d, &a);
  win32::ClientToScreen(d, &b);
  host::headless::MoveMouse(a.x, a.y);
  host::headless::PressButton();
  host::headless::MoveMouse((a.x + b.x) / 2, (a.y + b.y) / 2);
  host::headless::MoveMouse(b.x, b.y);
  host::headless::ReleaseButton();
}

// The middle of the pane's button (1 top … 9 the arrow), in dialog coordinates.
Point MapPaneButton(int button) {
  const Rect& inner = gPreviewPaneRects[1];
  return Point{static_cast<std::int16_t>(inner.left - 1 + (button - 1) * kPreviewButtonPitch + 9),
               static_cast<std::int16_t>(inner.bottom + 1 + 9)};
}

Point MapPanePixel(ModelPoint p) {
  SelectPreviewPane(1);
  std::int32_t h = 0, v = 0;
  PreviewPointToPane(&p, &h, &v, 1);
  return Point{static_cast<std::int16_t>(h), static_cast<std::int16_t>(v)};
}

// Moving the mouse over the pane: over the mapping's origin the cursor offers the drag,
// away from it the arrow comes back.
TEST_F(MapDialogsTest, ControlsCursorOverTheOriginOffersItsDrag) {
  const std::int32_t index = NewObject(3);
  for (std::int32_t f = 0; f <= O(index).lastFace; ++f)
    for (int k = 0; k < 4; ++k) O(index).points[4 * f + k] = ModelPoint{double(f + (k >> 1)), double(k == 1 || k == 2), 0};
  TextureMapping work = FlatMapping();
  gPreviewTool = 9;
  MapDialogUser user;
  const auto moveTo = [](win32::HWND d, Point at) {
    win32::POINT p{at.h, at.v};
    win32::ClientToScreen(d, &p);
    host::headless::MoveMouse(p.x, p.y);
  };
  user.Add(8008, [&](win32::HWND d) {
    const Point arrow = MapPaneButton(9);
    MapDragInPane(d, arrow, arrow);  // the arrow tool of the pane
  });
  user.Add(8008, [&](win32::HWND d) { moveTo(d, MapPanePixel(ModelPoint{work.origin[0], work.origin[1], work.origin[2]})); });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(gMapPreviewCursor, kMapOriginCursor);
    const Rect& pane = gPreviewPaneRects[1];
    moveTo(d, Point{static_cast<std::int16_t>(pane.left + 3), static_cast<std::int16_t>(pane.bottom - 3)});
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(gMapPreviewCursor, 0);
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
}

TEST_F(MapDialogsTest, ControlsPaneButtonsAndClicksDragTheOriginAndToggleAFaceInTheGroup) {
  ChooseFacePickMethod(true);  // "Clicking Inside Boundaries"
  const std::int32_t index = NewObject(3);
  // Plain squares side by side in the ground plane, facing up (clockwise seen from above).
  for (std::int32_t f = 0; f <= O(index).lastFace; ++f)
    for (int k = 0; k < 4; ++k) O(index).points[4 * f + k] = ModelPoint{double(f + (k >> 1)), double(k == 1 || k == 2), 0};
  gPreviewAxis = 2;  // kept between openings
  TextureMapping work = FlatMapping();
  ModelPoint start{};
  Point from{};
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_NE(gPreviewTool, 9);
    const Point arrow = MapPaneButton(9);
    MapDragInPane(d, arrow, arrow);
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(gPreviewTool, 9);
    const TextureMapping* m = gCurrentMapping;
    start = ModelPoint{m->origin[0], m->origin[1], m->origin[2]};
    from = MapPanePixel(start);
    MapDragInPane(d, from, Point{static_cast<std::int16_t>(from.h + 30), static_cast<std::int16_t>(from.v + 12)});
  });
  user.Add(8008, [&](win32::HWND d) {
    const TextureMapping* m = gCurrentMapping;
    // Seen at an angle, the origin moves in the plane across the Z axis, under the mouse.
    EXPECT_GT(std::hypot(m->origin[0] - start.x, m->origin[1] - start.y), 0.05);
    EXPECT_NEAR(m->origin[2], start.z, 1e-9);
    const Point now = MapPanePixel(ModelPoint{m->origin[0], m->origin[1], m->origin[2]});
    EXPECT_NEAR(now.h, from.h + 30, 1);
    EXPECT_NEAR(now.v, from.v + 12, 1);
    char shown[256] = {};
    double x = m->origin[0];
    FormatValueByKind(&x, shown, kValueLengthAligned);
    EXPECT_EQ(MapItemText(d, kMapItemOriginX), shown);
    MapPress(d, 39);  // New...
  });
  user.Add(2919, [&](win32::HWND d) { MapPress(d, ok); });
  Point face{};
  user.Add(8008, [&](win32::HWND d) {
    ASSERT_EQ(gCurrentGroup, 0);
    ASSERT_EQ(gFaceGroupTable.size(), 3u);
    face = MapPanePixel(ModelPoint{2.5, 0.5, 0});
    MapDragInPane(d, face, face);
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(gFaceGroupTable, (std::vector<std::int32_t>{-1, -1, 0}));
    // The same face again leaves the group.
    MapDragInPane(d, face, face);
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(gFaceGroupTable, (std::vector<std::int32_t>{-1, -1, -1}));
    // The right view button turns the view and makes X the axis of rotation.
    EXPECT_EQ(gPreviewAxis, 2);
    const Point right = MapPaneButton(2);
    MapDragInPane(d, right, right);
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(gPreviewViewType, 3);
    EXPECT_EQ(gPreviewAxis, 0);
    EXPECT_EQ(gPreviewTool, 9);
    MapPress(d, ok);
  });
  EXPECT_EQ(RunControls(user, index, &work), 1);
  // OK keeps the dragged origin.
  EXPECT_GT(std::hypot(work.origin[0] - start.x, work.origin[1] - start.y), 0.05);
  gPreviewAxis = 2;
}


TEST_F(MapDialogsTest, ControlsPickByListsOnlyTheObjectsStyles) {
  const std::vector<std::int16_t> styles = AddStyles(4);
  ASSERT_EQ(styles.size(), 4u);
  const std::int32_t index = NewObject(3);
  // Faces 0 and 1 of the second style, face 2 of the fourth: two of the four are listed.
  for (std::int32_t f = 0; f < 3; ++f)
    SetFaceAttributeShort(&O(index), f, static_cast<std::int16_t>((f < 2 ? styles[1] : styles[3]) + 1), kTagColor);
  NamedList* const list = W().surfaceStyles;
  const std::int16_t listed = CountNamedItems(list);
  TextureMapping work;
  InitTextureMapping(&work);
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND d) { MapPress(d, 39); });  // New...
  user.Add(2919, [&](win32::HWND d) { MapPress(d, ok); });
  user.Add(8008, [&](win32::HWND d) { MapPress(d, 35); });  // Pick By...
  user.Add(8047, [&](win32::HWND d) {
    ASSERT_NE(W().surfaceStyles, list);
    EXPECT_EQ(CountNamedItems(W().surfaceStyles), 2);
    EXPECT_STREQ(NamedItemAt(W().surfaceStyles, 1)->name, NamedItemAt(list, styles[3])->name);
    W().surfaceStyles->currentItem = 1;
    MapPress(d, ok);
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(W().surfaceStyles, list);
    EXPECT_EQ(CountNamedItems(list), listed);
    EXPECT_EQ(gFaceGroupTable, (std::vector<std::int32_t>{-1, -1, 0}));
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
}

}  // namespace

namespace {

// The kernel's plain preview background.
constexpr win32::COLORREF kMapRenderBackground = 0xB38080;

win32::COLORREF MapPixelAt(win32::HWND d, Point p) {
  win32::HDC dc = win32::GetDC(d);
  const win32::COLORREF c = win32::GetPixel(dc, p.h, p.v);
  win32::ReleaseDC(d, dc);
  return c;
}

TEST_F(MapDialogsTest, ControlsRenderedPreviewFollowsThePaneViewAndKeepsHoles) {
  // One 4 x 4 square face in the ground plane with a 2 x 2 hole in its middle.
  const std::int32_t index = NewObject(2);
  ObjectRecord& o = O(index);
  const ModelPoint corners[8] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
  for (int i = 0; i < 8; ++i) o.points[i] = corners[i];
  o.lastFace = 0;
  o.outlines[0].next = o.outlines[0].previous = 1;
  o.outlines[1].next = o.outlines[1].previous = 0;
  o.outlines[1].face = 0;
  TextureMapping work = FlatMapping();
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND d) {
    const Point top = MapPaneButton(1);
    MapDragInPane(d, top, top);
  });
  user.Add(8008, [&](win32::HWND) {
    EXPECT_EQ(gPreviewViewType, 1);
    ResetTextureDrawPointers();
    PressCtrlKey('R');
  });
  user.Add(8008, [&](win32::HWND d) {
    ASSERT_TRUE(gTextureDialogTypesDrawn & (1 << kPreviewRendered));
    const Rect& inner = gPreviewPaneRects[1];
    struct Probe {
      ModelPoint at;
      bool object;
    };
    // The picture lies where the wire frame does: the ring is drawn, the hole and the
    // ground beyond the face show the background.
    for (const Probe& probe : {Probe{{0.5, 0.5, 0}, true}, Probe{{3.5, 3.5, 0}, true}, Probe{{0.5, 3.5, 0}, true},
                               Probe{{2, 0.5, 0}, true}, Probe{{2, 2, 0}, false}, Probe{{1.6, 2.4, 0}, false},
                               Probe{{-0.3, 2, 0}, false}, Probe{{4.3, 2, 0}, false}}) {
      const Point p = MapPanePixel(probe.at);
      if (p.h <= inner.left + 1 || p.h >= inner.right - 2 || p.v <= inner.top + 1 || p.v >= inner.bottom - 2) continue;
      SCOPED_TRACE(testing::Message() << probe.at.x << ", " << probe.at.y);
      EXPECT_EQ(MapPixelAt(d, p) != kMapRenderBackground, probe.object);
    }
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
}

// A kernel message during the rendered preview (out of texture memory here) is reported
// once the render returns, and the preview falls back to the wire frame.
TEST_F(MapDialogsTest, ControlsRenderedPreviewReportsWhatTheKernelMet) {
  const std::int32_t index = TwoSquares();
  TextureMapping work = FlatMapping();
  PreviewRowCounter counter;
  counter.stopBlock = 1;
  counter.stopAfterRow = 4;
  counter.stop = [] {
    RenderErrorLatch(kLatchSet, 1004, 0);
    return 0;
  };
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND) {
    PressCtrlKey('R');
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_TRUE(counter.stopped);
    EXPECT_EQ(gPreviewType, kPreviewWireframe);
    EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0) << "reported and cleared";
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
  ASSERT_EQ(user.alerts.size(), 1u);
  EXPECT_NE(user.alerts[0].find("RW.4"), std::string::npos) << user.alerts[0];
}

// Ctrl+'.' while the rendered preview runs stops the render and keeps the dialog open
// with the wire frame; with no render running it is Cancel.
TEST_F(MapDialogsTest, ControlsCtrlPeriodStopsARenderAndOtherwiseCancels) {
  const std::int32_t index = TwoSquares();
  TextureMapping work = FlatMapping();
  PreviewRowCounter counter;
  counter.stopBlock = 2;
  counter.stopAfterRow = 4;
  int pollAnswer = -1;
  counter.stop = [&] {
    const int stopped = CtrlPeriodThroughPreviewPoll();
    pollAnswer = stopped ? gPreviewInterrupt : -1;
    return stopped;
  };
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND) {
    PressCtrlKey('R');
  });
  user.Add(8008, [&](win32::HWND) {
    EXPECT_TRUE(counter.stopped);
    EXPECT_EQ(pollAnswer, 2) << "the render is told to stop, the dialog stays";
    EXPECT_EQ(gPreviewType, kPreviewWireframe);
    EXPECT_FALSE(TexturePreviewPending());
    PressCtrlKey(win32::VK_OEM_PERIOD);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
  counter.stop = nullptr;
}

// A rendered preview stopped by an item (interrupt 2) goes on at the next draw from the
// row after its last finished one: no row is rendered twice, and the picture is the one
// an uninterrupted render makes.
TEST_F(MapDialogsTest, ControlsStoppedRenderedPreviewGoesOnFromTheNextRow) {
  const std::int32_t index = TwoSquares();
  TextureMapping work = FlatMapping();
  PreviewRowCounter counter;
  counter.stopBlock = 1;
  counter.stopAfterRow = 10;
  counter.stop = [] {
    gPreviewInterrupt = 2;
    return 1;
  };
  std::vector<win32::COLORREF> continued;
  int size = 0;
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND) {
    size = std::min(gPreviewPaneRects[1].right - gPreviewPaneRects[1].left,
                    gPreviewPaneRects[1].bottom - gPreviewPaneRects[1].top);
    PressCtrlKey('R');
  });
  user.Add(8008, [&](win32::HWND d) {
    // The stopped render went on by itself at the next update and finished.
    EXPECT_TRUE(counter.stopped);
    EXPECT_FALSE(TexturePreviewPending());
    EXPECT_EQ(gPreviewType, kPreviewWireframe);
    ASSERT_EQ(counter.rows.size(), static_cast<std::size_t>(size / 2 + size));
    for (const auto& [row, times] : counter.rows) {
      SCOPED_TRACE(testing::Message() << "block " << row.first << " row " << row.second);
      EXPECT_EQ(times, 1);
    }
    continued = PreviewPanePixels(d);
    counter.rows.clear();
    PressCtrlKey('R');
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(counter.rows.size(), static_cast<std::size_t>(size / 2 + size)) << "rendered afresh, not stopped";
    const std::vector<win32::COLORREF> whole = PreviewPanePixels(d);
    ASSERT_EQ(whole.size(), continued.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) differing += whole[i] != continued[i];
    EXPECT_EQ(differing, 0u);
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
  EXPECT_FALSE(TexturePreviewPending());
}

// With "Clicking On Edges" chosen in Pick Options a face joins the group by two of its
// edges; Ctrl+Shift at the second edge also lays the group's mapping on the face.
TEST_F(MapDialogsTest, ControlsPickFacesByTwoEdgesAlignWithCtrlShiftCentreOnTheGroupAndPlaceTheTypeBox) {
  ChooseFacePickMethod(false);
  const std::int32_t index = NewObject(3);
  for (std::int32_t f = 0; f <= O(index).lastFace; ++f)
    for (int k = 0; k < 4; ++k) O(index).points[4 * f + k] = ModelPoint{double(f + (k >> 1)), double(k == 1 || k == 2), 0};
  gPreviewAxis = 2;
  TextureMapping work = FlatMapping();
  const auto clickAt = [](win32::HWND d, ModelPoint at) {
    const Point p = MapPanePixel(at);
    host::headless::AdvanceClock(1000);  // never a double click
    MapDragInPane(d, p, p);
  };
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND d) {
    // The preview-type box: 20 x 20 at the pane's lower right corner, clear of the view buttons.
    Rect box{};
    ASSERT_TRUE(GetDialogPopupBox(d, kTexturePreviewSlot, &box));
    const Rect& inner = gPreviewPaneRects[1];
    EXPECT_EQ(box.right - box.left, 20);
    EXPECT_EQ(box.bottom - box.top, 20);
    EXPECT_EQ(box.right, inner.right + 1);
    EXPECT_EQ(box.top, inner.bottom + 1);
    EXPECT_GE(box.left, inner.left - 1 + kPreviewButtonCount * kPreviewButtonPitch);
    const Point arrow = MapPaneButton(9);
    MapDragInPane(d, arrow, arrow);
  });
  user.Add(8008, [&](win32::HWND d) { MapPress(d, 39); });  // New...
  user.Add(2919, [&](win32::HWND d) { MapPress(d, ok); });
  user.Add(8008, [&](win32::HWND d) {
    ASSERT_EQ(gCurrentGroup, 0);
    // A click inside a face, away from its edges, names no edge.
    clickAt(d, ModelPoint{0.25, 0.25, 0});
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(gPreviewEdgePick.firstPicked, 0);
    EXPECT_EQ(gFaceGroupTable, (std::vector<std::int32_t>{-1, -1, -1}));
    // The first edge (face 0's bottom): nothing joins yet.
    clickAt(d, ModelPoint{0.5, 0, 0});
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(gPreviewEdgePick.firstPicked, 1);
    EXPECT_EQ(gFaceGroupTable, (std::vector<std::int32_t>{-1, -1, -1}));
    // The second edge (face 0's top) names the face they both border.
    clickAt(d, ModelPoint{0.5, 1, 0});
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(gPreviewEdgePick.firstPicked, 0);
    EXPECT_EQ(gFaceGroupTable, (std::vector<std::int32_t>{0, -1, -1}));
    clickAt(d, ModelPoint{2.5, 0, 0});  // face 2's bottom edge
  });
  user.Add(8008, [&](win32::HWND d) {
    // Its top edge with Ctrl+Shift: face 2 joins and the group's mapping lies on it.
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::KeyDown(win32::VK_SHIFT);
    clickAt(d, ModelPoint{2.5, 1, 0});
    host::headless::KeyUp(win32::VK_SHIFT);
    host::headless::KeyUp(win32::VK_CONTROL);
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(gFaceGroupTable, (std::vector<std::int32_t>{0, -1, 0}));
    const TextureMapping* m = &gTextureGroups[0];
    EXPECT_NEAR(m->origin[0], 2.5, 1e-9);
    EXPECT_NEAR(m->origin[1], 0.5, 1e-9);
    EXPECT_NEAR(m->origin[2], 0, 1e-9);
    // Face 0 leaves the group by its two edges again: face 2 alone is the group.
    clickAt(d, ModelPoint{0.5, 0, 0});
  });
  user.Add(8008, [&](win32::HWND d) { clickAt(d, ModelPoint{0.5, 1, 0}); });
  user.Add(8008, [&](win32::HWND d) {
    ASSERT_EQ(gFaceGroupTable, (std::vector<std::int32_t>{-1, -1, 0}));
    dialogtest::ClickItem(d, 28);  // the object's centre
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_NEAR(gTextureGroups[0].origin[0], 1.5, 1e-9);
    EXPECT_NEAR(gTextureGroups[0].origin[1], 0.5, 1e-9);
    // With Ctrl+Shift the button reads "Texture Group Center" and takes the group's faces.
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::KeyDown(win32::VK_SHIFT);
    dialogtest::ClickItem(d, 28);
  });
  user.Add(8008, [&](win32::HWND d) {
    host::headless::KeyUp(win32::VK_SHIFT);
    host::headless::KeyUp(win32::VK_CONTROL);
    EXPECT_NEAR(gTextureGroups[0].origin[0], 2.5, 1e-9);
    EXPECT_NEAR(gTextureGroups[0].origin[1], 0.5, 1e-9);
    EXPECT_NEAR(gTextureGroups[0].origin[2], 0, 1e-9);
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
}

}  // namespace

namespace {

// The pop-up menus of Texture Map Controls and Texture Map Options, pressed and let go
// on an item below the current one, as a user picks them; a view key of the pane names
// the axis as its view button does.
TEST_F(MapDialogsTest, PopupMenusTakeTheItemTheMouseIsLetGoOn) {
  const std::int32_t index = RoundSquare();
  TextureMapping work = FlatMapping();
  work.uSize = work.vSize = 10;
  work.flags &= ~kMappingLockSize;
  std::memset(work.origin, 0, sizeof work.origin);
  MapDialogUser user;
  win32::POINT at{};
  int pitch = 0;
  user.Add(8008, [&](win32::HWND d) { at = PressDialogPopupBox(d, kTextureKindSlot, &pitch); });
  user.Add(8008, [&](win32::HWND) { ReleasePopupItemsBelow(at, pitch, 2); });  // Flat to Cylindrical
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(work.kind, kMappingCylindrical);
    EXPECT_NEAR(work.uSize, 1, 1e-9) << "the length became an angle over the preview's span";
    at = PressDialogPopupBox(d, kTextureLockSlot, &pitch);
  });
  user.Add(8008, [&](win32::HWND) { ReleasePopupItemsBelow(at, pitch, 2); });  // None to Current Proportions
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_TRUE(work.flags & kMappingLockSize);
    EXPECT_EQ(MappingLockKind(work), kLockCurrentProportions);
    at = PressDialogPopupBox(d, kTextureAxisSlot, &pitch);
  });
  user.Add(8008, [&](win32::HWND) { ReleasePopupItemsBelow(at, pitch, -2); });  // Z / XY to X / YZ
  user.Add(8008, [&](win32::HWND) {
    EXPECT_EQ(gPreviewAxis, 0);
    // The pane's view keys: the back view looks along y.
    PressCtrlKey('0');
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(gPreviewAxis, 1);
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
  gPreviewAxis = 2;

  // Texture Map Options: Cubic to Cylindrical makes the horizontal size 30 degrees; Square
  // Tile to Current Proportions.
  InitTextureMapping(&gTextureMapOptions);
  MapDialogUser options;
  options.Add(8049, [&](win32::HWND d) { at = PressDialogPopupBox(d, 1, &pitch); });
  options.Add(8049, [&](win32::HWND) { ReleasePopupItemsBelow(at, pitch, 1); });
  options.Add(8049, [&](win32::HWND d) {
    EXPECT_EQ(gTextureMapOptions.kind, kMappingCylindrical);
    EXPECT_NEAR(gTextureMapOptions.uSize, kMapDialogPi / 6, 1e-9);
    at = PressDialogPopupBox(d, 4, &pitch);
  });
  options.Add(8049, [&](win32::HWND) { ReleasePopupItemsBelow(at, pitch, 1); });
  options.Add(8049, [&](win32::HWND d) {
    EXPECT_EQ(MappingLockKind(gTextureMapOptions), kLockCurrentProportions);
    MapPress(d, ok);
  });
  EXPECT_EQ(Run(options, 8049), 1);
  EXPECT_EQ(gTextureMapOptions.kind, kMappingCylindrical);
}


// A check box clicked while a rendered preview runs is taken by the render's poll. Snap
// and a flag redraw the preview: without Auto Preview the render stops and the wire frame
// comes back; with it, the stopped render goes on (Snap, Auto Preview turned off) or
// starts afresh (a changed flag). Auto Preview turned off keeps the type being drawn.
TEST_F(MapDialogsTest, ControlsCheckBoxesClickedDuringARenderRedrawThePreview) {
  struct Case {
    std::int16_t item;
    bool autoPreview;
    bool finished;  // every row of the render was delivered
    bool afresh;    // rows delivered twice: the render started again
  };
  const Case cases[] = {
      {29, false, false, false}, {29, true, true, false}, {31, false, false, false},
      {31, true, true, true},    {37, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << (c.autoPreview ? " with" : " without") << " auto preview");
    const std::int32_t index = TwoSquares();
    TextureMapping work = FlatMapping();
    gTextureDialogOptions = kTextureShowObject | kTextureShowMappingType | (c.autoPreview ? kTextureAutoPreview : 0);
    ClickDuringRender click(c.item);
    MapDialogUser user;
    user.Add(8008, [&](win32::HWND d) { click.Start(d); });
    user.Add(8008, [&](win32::HWND d) {
      EXPECT_TRUE(click.counter.stopped);
      EXPECT_FALSE(TexturePreviewPending());
      if (c.item == 29) {
        EXPECT_TRUE(gTextureDialogOptions & kTextureSnap) << "the click toggled Snap";
      }
      if (c.item == 31) {
        EXPECT_TRUE(work.flags & kMappingCentreAcross) << "the click toggled Center";
      }
      if (c.item == 37) {
        EXPECT_FALSE(gTextureDialogOptions & kTextureAutoPreview);
      }
      EXPECT_EQ(click.Finished(), c.finished) << click.counter.rows.size() << " rows of " << click.allRows;
      EXPECT_EQ(click.SomeRowTwice(), c.afresh);
      EXPECT_EQ(gPreviewType, c.autoPreview && c.item != 37 ? kPreviewRendered : kPreviewWireframe);
      MapPress(d, cancel);
    });
    EXPECT_EQ(RunControls(user, index, &work), 0);
  }
}

// A controlled mesh of 4 x 4 control points 10 apart in the ground plane (cubic B-spline
// rows across cubic B-spline columns), drawn as one square face around its net.
std::int32_t SplineMeshIn(ObjectRecord& o, std::int32_t index) {
  const ModelPoint corners[4] = {{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {0, 30, 0}};
  for (int k = 0; k < 4; ++k) o.points[k] = corners[k];
  EXPECT_EQ(GrowControlRecords(&o, 4), 0);
  o.lastControl = 3;
  for (int i = 0; i < 4; ++i) {
    ControlRecord& r = o.controls[i];
    r.curveType = 2;
    r.degree = 3;
    r.closedFlag = 0;
    EXPECT_EQ(GrowControlPoints(&r, 4), 0);
    r.lastControlPoint = 3;
    for (int j = 0; j < 4; ++j) r.controlPoints[j] = ModelPoint{10.0 * j, 10.0 * i, 0};
  }
  EXPECT_EQ(NewControlParameters(&o), 0);
  o.controlParameters->curveOption2 = 2;
  o.controlParameters->curveOption3 = 3;
  o.controlParameters->packedMeshOptions = 0;
  return index;
}

bool MapPixelNear(win32::HWND d, Point p, const std::function<bool(win32::COLORREF)>& wanted) {
  for (int dv = -1; dv <= 1; ++dv)
    for (int dh = -1; dh <= 1; ++dh)
      if (wanted(MapPixelAt(d, Point{static_cast<std::int16_t>(p.h + dh), static_cast<std::int16_t>(p.v + dv)})))
        return true;
  return false;
}

// A parametric mapping of a controlled mesh shows the surface's two centre lines through
// its origin, tiles along the surface when Tiled, and its origin is dragged over the surface
// with the fields following.
TEST_F(MapDialogsTest, ControlsShowTheParametricGridTileItAndDragItsOrigin) {
  std::int32_t index = NewObject(1);
  index = SplineMeshIn(O(index), index);
  TextureMapping work;
  InitTextureMapping(&work);
  work.kind = kMappingParametric;
  work.flags &= ~kMappingLockSize;
  work.origin[0] = work.origin[1] = 0.5;
  work.uSize = work.vSize = 4;  // the stored form: a quarter of the surface a tile
  // The tile curves' blue.
  const auto isBlue = [](win32::COLORREF c) {
    return ((c >> 16) & 0xFF) >= 0x80 && (c & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40;
  };
  win32::COLORREF ground = 0;
  Point release{};
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND d) {
    const Point arrow = MapPaneButton(9);
    MapDragInPane(d, arrow, arrow);
  });
  user.Add(8008, [&](win32::HWND d) {
    // By symmetry the lines through the middle of the surface run along x = 15 and y = 15.
    ground = MapPixelAt(d, MapPanePixel(ModelPoint{5, 25, 0}));
    const auto drawn = [&](win32::COLORREF c) { return c != ground; };
    for (const ModelPoint& on : {ModelPoint{12.5, 15, 0}, ModelPoint{17.5, 15, 0}, ModelPoint{15, 12.5, 0},
                                 ModelPoint{15, 17.5, 0}})
      EXPECT_TRUE(MapPixelNear(d, MapPanePixel(on), drawn)) << on.x << ", " << on.y;
    ResetTextureDrawPointers();
    PressCtrlKey('T');
  });
  user.Add(8008, [&](win32::HWND d) {
    ASSERT_TRUE(gTextureDialogTypesDrawn & (1 << kPreviewTiled));
    const Rect& inner = gPreviewPaneRects[1];
    int blue = 0;
    win32::HDC dc = win32::GetDC(d);
    for (int v = inner.top; v < inner.bottom; ++v)
      for (int h = inner.left; h < inner.right; ++h) blue += isBlue(win32::GetPixel(dc, h, v));
    win32::ReleaseDC(d, dc);
    EXPECT_GT(blue, 40) << "tile curves across the surface";
    // The origin, in the middle of the surface, is dragged to another point of it.
    const Point from = MapPanePixel(ModelPoint{15, 15, 0});
    release = MapPanePixel(ModelPoint{21, 11, 0});
    MapDragInPane(d, from, release);
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_GT(std::hypot(work.origin[0] - 0.5, work.origin[1] - 0.5), 0.05);
    ModelPoint now{};
    ASSERT_TRUE(ParametricSurfacePoint(work.origin[0], work.origin[1], &now));
    const Point at = MapPanePixel(now);
    EXPECT_NEAR(at.h, release.h, 2);
    EXPECT_NEAR(at.v, release.v, 2);
    for (int item : {kMapItemOriginX, kMapItemOriginY}) {
      const double shown = std::strtod(MapItemText(d, item).c_str(), nullptr);
      EXPECT_NEAR(shown, 100 * work.origin[item - kMapItemOriginX], 0.01) << item;
    }
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
}

// A double click in the controls' swatch edits the style it shows, the object's.
void DoubleClickTheSwatch(win32::HWND d) {
  Rect axis{}, assign{};
  GetDialogItemRect(d, 50, &axis);
  GetDialogItemRect(d, 40, &assign);
  const Point swatch{static_cast<std::int16_t>(axis.left + 40), static_cast<std::int16_t>(assign.top + 32)};
  dialogtest::ClickLocal(d, swatch);
  dialogtest::ClickLocal(d, swatch);
}

// Cancel puts the window's surface styles back: a style edited through the swatch and one
// made in Assign... are gone with the dialog's other changes.
TEST_F(MapDialogsTest, ControlsCancelTakesBackStylesEditedAndMade) {
  const std::vector<std::int16_t> styles = AddStyles(2);
  const std::int32_t index = TwoSquares();
  SetObjectAttributeShort(&O(index), static_cast<std::int16_t>(styles[0] + 1), kTagColor);
  const std::int16_t count = CountNamedItems(W().surfaceStyles);
  const std::string name = StyleAt(W().surfaceStyles, styles[0])->header.name;
  TextureMapping work = FlatMapping();
  MapDialogUser user;
  user.Add(8008, DoubleClickTheSwatch);
  user.Add(8010, [&](win32::HWND d) {
    MapType(d, 4, "Edited");
    MapPress(d, ok);
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_STREQ(StyleAt(W().surfaceStyles, styles[0])->header.name, "Edited");
    MapPress(d, 40);  // Assign...
  });
  user.Add(8003, [&](win32::HWND d) { MapPress(d, 4); });  // New...
  user.Add(8010, [&](win32::HWND d) { MapPress(d, ok); });
  user.Add(8003, [&](win32::HWND d) { MapPress(d, ok); });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(CountNamedItems(W().surfaceStyles), count + 1);
    EXPECT_NE(GetObjectAttributeShort(&O(index), kTagColor), styles[0] + 1) << "the new style is the object's";
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
  EXPECT_EQ(CountNamedItems(W().surfaceStyles), count);
  EXPECT_EQ(StyleAt(W().surfaceStyles, styles[0])->header.name, name);
}

// A quit while the dialog is open ends it as Cancel does: the style edited through the
// swatch has its name back.
TEST_F(MapDialogsTest, ControlsQuitTakesBackAStyleEditedAsCancelDoes) {
  const std::vector<std::int16_t> styles = AddStyles(2);
  const std::int32_t index = TwoSquares();
  SetObjectAttributeShort(&O(index), static_cast<std::int16_t>(styles[0] + 1), kTagColor);
  const std::string name = StyleAt(W().surfaceStyles, styles[0])->header.name;
  TextureMapping work = FlatMapping();
  MapDialogUser user;
  user.Add(8008, DoubleClickTheSwatch);
  user.Add(8010, [&](win32::HWND d) {
    MapType(d, 4, "Edited");
    MapPress(d, ok);
  });
  user.Add(8008, [&](win32::HWND) {
    EXPECT_STREQ(StyleAt(W().surfaceStyles, styles[0])->header.name, "Edited");
    win32::PostQuitMessage(0);
  });
  RunControls(user, index, &work);
  win32::MSG quit{};
  EXPECT_TRUE(win32::PeekMessageA(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE))
      << "the quit is left for the program's own loop";
  EXPECT_LT(gDialogDepth, 0);
  EXPECT_EQ(StyleAt(W().surfaceStyles, styles[0])->header.name, name);
}

// The sphere glyph shows the halves of its circles nearer the viewer than the origin: seen
// from above at an angle (the pane's axonometric view, where depth grows away from the
// viewer) and from the top (where it grows towards the viewer) with the mapping tipped.
TEST_F(MapDialogsTest, ControlsSphereGlyphShowsTheHalfNearerTheViewer) {
  struct Case {
    const char* name;
    bool topView;
    double tilt;  // about the mapping's x axis, degrees
  };
  for (const Case& c : {Case{"axonometric", false, 0}, Case{"top, tipped", true, 60}}) {
    SCOPED_TRACE(c.name);
    const std::int32_t index = NewObject(1);
    const ModelPoint corners[4] = {{-5, -5, 0}, {-5, 5, 0}, {5, 5, 0}, {5, -5, 0}};
    for (int k = 0; k < 4; ++k) O(index).points[k] = corners[k];
    gTextureDialogOptions = kTextureShowMappingType;
    TextureMapping work;
    InitTextureMapping(&work);
    work.kind = kMappingSpherical;
    work.flags &= ~(kMappingLockSize | kMappingOriginAtCentre);
    std::memset(work.origin, 0, sizeof work.origin);
    work.rotation[0] = c.tilt * kMapDialogPi / 180;
    MapDialogUser user;
    user.Add(8008, [&](win32::HWND d) {
      const Point arrow = MapPaneButton(c.topView ? 1 : 9);
      MapDragInPane(d, arrow, arrow);
    });
    user.Add(8008, [&](win32::HWND d) {
      ASSERT_EQ(gPreviewViewType, c.topView ? 1 : 0);
      const double* b = gMappingFrameBox;
      const double r = std::max({b[3] - b[0], b[4] - b[1], b[5] - b[2]}) / 2;
      const double cx = (b[0] + b[3]) / 2, cy = (b[1] + b[4]) / 2;
      const Rect& inner = gPreviewPaneRects[1];
      const win32::COLORREF ground =
          MapPixelAt(d, Point{static_cast<std::int16_t>(inner.left + 3), static_cast<std::int16_t>(inner.top + 3)});
      Matrix4 frame;
      CurrentMappingMatrix(&frame, false);
      // Points of the circle in the mapping's xy plane, clear of the axes and of the other
      // circles: from the top, nearer is higher; at the pane's angle (30 and 60 degrees),
      // nearer lies towards -60 degrees in the plane.
      const double angles[] = {-75, -25, 105, 155, 45, 135, -45, -135};
      for (const double a : angles) {
        if ((std::fabs(a) == 45 || std::fabs(a) == 135) != c.topView) continue;
        ModelPoint p{cx + r * std::cos(a * kMapDialogPi / 180), cy + r * std::sin(a * kMapDialogPi / 180), 0};
        TransformPoint(&frame, &p);
        const bool nearer = c.topView ? p.z > 0 : a < 0;
        EXPECT_EQ(MapPixelNear(d, MapPanePixel(p), [&](win32::COLORREF k) { return k != ground; }), nearer) << a;
      }
      MapPress(d, cancel);
    });
    EXPECT_EQ(RunControls(user, index, &work), 0);
  }
}

// The origin of a parametric mapping dragged over a tube seen from the top lands on the
// tube's upper side, the one nearer the viewer.
TEST_F(MapDialogsTest, ControlsParametricOriginDraggedOverATubeLandsOnItsNearSide) {
  const std::int32_t index = NewObject(1);
  ObjectRecord& o = O(index);
  const ModelPoint corners[4] = {{10, 0, 20}, {30, 0, 20}, {30, 30, 20}, {10, 30, 20}};
  for (int k = 0; k < 4; ++k) o.points[k] = corners[k];
  // Rows of six points round the y axis through (20, *, 20), closed: a tube of radius 10.
  ASSERT_EQ(GrowControlRecords(&o, 4), 0);
  o.lastControl = 3;
  for (int i = 0; i < 4; ++i) {
    ControlRecord& r = o.controls[i];
    r.curveType = 2;
    r.degree = 3;
    r.closedFlag = 1;
    ASSERT_EQ(GrowControlPoints(&r, 6), 0);
    r.lastControlPoint = 5;
    for (int j = 0; j < 6; ++j) {
      const double a = 2 * kMapDialogPi * j / 6;
      r.controlPoints[j] = ModelPoint{20 + 10 * std::cos(a), 10.0 * i, 20 + 10 * std::sin(a)};
    }
  }
  ASSERT_EQ(NewControlParameters(&o), 0);
  o.controlParameters->curveOption2 = 2;
  o.controlParameters->curveOption3 = 3;
  o.controlParameters->packedMeshOptions = 0;
  TextureMapping work;
  InitTextureMapping(&work);
  work.kind = kMappingParametric;
  work.flags &= ~kMappingLockSize;
  work.origin[0] = work.origin[1] = 0.5;
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND d) {
    const Point top = MapPaneButton(1);
    MapDragInPane(d, top, top);
  });
  user.Add(8008, [&](win32::HWND d) {
    ASSERT_EQ(gPreviewViewType, 1);
    const Point arrow = MapPaneButton(9);
    MapDragInPane(d, arrow, arrow);
  });
  user.Add(8008, [&](win32::HWND d) {
    ModelPoint origin{};
    ASSERT_TRUE(ParametricSurfacePoint(work.origin[0], work.origin[1], &origin));
    MapDragInPane(d, MapPanePixel(origin), MapPanePixel(ModelPoint{20, 15, 20}));
  });
  user.Add(8008, [&](win32::HWND d) {
    ModelPoint now{};
    ASSERT_TRUE(ParametricSurfacePoint(work.origin[0], work.origin[1], &now));
    EXPECT_GT(now.z, 25) << "the upper side, nearer the viewer above";
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
}

// With "Clicking Inside Boundaries", a click where two faces lie one over the other in the
// pane's axonometric view picks the upper one, nearer the viewer above.
TEST_F(MapDialogsTest, ControlsPickTheFaceNearerTheViewer) {
  ChooseFacePickMethod(true);
  const std::int32_t index = NewObject(2);
  for (std::int32_t f = 0; f <= O(index).lastFace; ++f)
    for (int k = 0; k < 4; ++k)
      O(index).points[4 * f + k] = ModelPoint{2.0 * (k >> 1), 2.0 * (k == 1 || k == 2), 0.5 * f};
  gTextureDialogOptions = kTextureShowObject;
  TextureMapping work = FlatMapping();
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND d) {
    const Point arrow = MapPaneButton(9);
    MapDragInPane(d, arrow, arrow);
  });
  user.Add(8008, [&](win32::HWND d) { MapPress(d, 39); });  // New...
  user.Add(2919, [&](win32::HWND d) { MapPress(d, ok); });
  user.Add(8008, [&](win32::HWND d) {
    ASSERT_EQ(gPreviewViewType, 0);
    const Point p = MapPanePixel(ModelPoint{1, 1, 0.5});
    MapDragInPane(d, p, p);
  });
  user.Add(8008, [&](win32::HWND d) {
    EXPECT_EQ(gFaceGroupTable, (std::vector<std::int32_t>{-1, 0}));
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
}

// When memory runs out copying the window's surface styles at the opening, the dialog ends
// with one memory alert and the styles stay as they were.
TEST_F(MapDialogsTest, ControlsThatCannotCopyTheStylesLeaveThemAsTheyAre) {
  AddStyles(40);
  const std::int16_t count = CountNamedItems(W().surfaceStyles);
  const std::int32_t index = TwoSquares();
  TextureMapping work = FlatMapping();
  MapDialogUser user;  // no dialog comes up: the alert is answered
  // Any one block as large as forty styles is refused.
  win32::SetGlobalAllocLimitForTesting(static_cast<win32::SIZE_T>(W().surfaceStyles->itemSize) * 20);
  const std::int32_t result = RunControls(user, index, &work);
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_NE(result, 1);
  EXPECT_EQ(user.alerts.size(), 1u);
  EXPECT_EQ(CountNamedItems(W().surfaceStyles), count);
}

}  // namespace

namespace {

// The Rendered preview converts a controlled mesh as a render does: one curved surface
// (here bulging up from its flat outline) carrying the parametric mapping's surface space.
// A window seen in an oblique projection shows the same picture: the dialog works in the
// model's own coordinates and gives the window its projection back when it closes.
TEST_F(MapDialogsTest, ControlsRenderedPreviewShowsAControlledMeshAsItsCurvedSurface) {
  for (const std::int16_t projection : {std::int16_t{0}, std::int16_t{4}}) {
    SCOPED_TRACE(testing::Message() << "projection " << projection);
    std::int32_t index = NewObject(1);
    index = SplineMeshIn(O(index), index);
    // The four middle control points raised: the surface bulges, the face stays flat.
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) O(index).controls[i].controlPoints[j].z = 10;
    W().projectionKind = projection;
    TextureMapping work;
    InitTextureMapping(&work);
    work.kind = kMappingParametric;
    work.flags &= ~kMappingLockSize;
    work.origin[0] = work.origin[1] = 0.5;
    work.uSize = work.vSize = 4;
    MapDialogUser user;
    user.Add(8008, [&](win32::HWND d) {
      const Point back = MapPaneButton(3);  // x across, z up
      MapDragInPane(d, back, back);
    });
    user.Add(8008, [&](win32::HWND) {
      ResetTextureDrawPointers();
      PressCtrlKey('R');
    });
    user.Add(8008, [&](win32::HWND d) {
      ASSERT_TRUE(gTextureDialogTypesDrawn & (1 << kPreviewRendered));
      ModelPoint top{};
      ASSERT_TRUE(ParametricSurfacePoint(0.5, 0.5, &top));
      ASSERT_GT(top.z, 2);
      // Half way up the bulge, above the flat face's edge: the surface is there.
      EXPECT_NE(MapPixelAt(d, MapPanePixel(ModelPoint{15, 15, top.z / 2})), kMapRenderBackground);
      EXPECT_NE(MapPixelAt(d, MapPanePixel(ModelPoint{5, 15, 0.3})), kMapRenderBackground);
      EXPECT_EQ(MapPixelAt(d, MapPanePixel(ModelPoint{15, 15, top.z * 1.5})), kMapRenderBackground);
      ASSERT_EQ(gTexturePreviewPrimitives.size(), 1u);
      LiPrimitive* surface = gTexturePreviewPrimitives[0];
      EXPECT_TRUE(LwIsCurvedType(surface->type));
      LiTextureSpace* space = nullptr;
      LiGetPrimitiveTextureSpace(surface, &space);
      ASSERT_NE(space, nullptr);
      ASSERT_NE(space->component, nullptr);
      EXPECT_STREQ(space->component->name, "uv2");
      MapPress(d, cancel);
    });
    EXPECT_EQ(RunControls(user, index, &work), 0);
    EXPECT_EQ(W().projectionKind, projection);
  }
  W().projectionKind = 0;
}

}  // namespace

namespace {

// A symbol instance has no faces of its own: the Rendered preview renders its definition's
// objects where the instance places them, each with the object mapping's space, and
// Rendered stays on offer.
TEST_F(MapDialogsTest, ControlsRenderedPreviewShowsASymbolInstancesObjects) {
  std::string scratch;
  ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("mapinstance", &scratch));
  const std::int16_t reference = boxlibrary::WriteBoxLibrary(kSlot, "Mapped.qlb");
  ASSERT_GE(reference, 0);
  const std::int32_t index = boxlibrary::AddBoxInstance(kSlot, reference);
  TextureMapping work = FlatMapping();
  MapDialogUser user;
  user.Add(8008, [&](win32::HWND) {
    ResetTextureDrawPointers();
    PressCtrlKey('R');
  });
  user.Add(8008, [&](win32::HWND d) {
    MenuHandle types = nullptr;
    ASSERT_EQ(GetDialogPopup(d, kTexturePreviewSlot, &types, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(IsMenuItemEnabled(types, kPreviewRendered + 1));
    EXPECT_TRUE(gTextureDialogTypesDrawn & (1 << kPreviewRendered));
    // The cube's middle is drawn; the pane's corner shows the background.
    EXPECT_NE(MapPixelAt(d, MapPanePixel(ModelPoint{0.5, 0.5, 0.5})), kMapRenderBackground);
    const Rect& inner = gPreviewPaneRects[1];
    EXPECT_EQ(MapPixelAt(d, Point{static_cast<std::int16_t>(inner.left + 3), static_cast<std::int16_t>(inner.top + 3)}),
              kMapRenderBackground);
    EXPECT_EQ(gTexturePreviewPrimitives.size(), 6u);
    for (LiPrimitive* p : gTexturePreviewPrimitives) {
      LiTextureSpace* space = nullptr;
      LiGetPrimitiveTextureSpace(p, &space);
      EXPECT_NE(space, nullptr);
    }
    MapPress(d, cancel);
  });
  EXPECT_EQ(RunControls(user, index, &work), 0);
  gScratchFolder = -1;
  std::error_code error;
  std::filesystem::remove_all(scratch, error);
}


// Each drag of the controls' pane, started with the mouse moved a little and then held
// still: the drag waits for the next input rather than looking at the queue over and over,
// and has already followed the move when it waits.
TEST_F(MapDialogsTest, ControlsPaneDragsWaitWhileTheMouseIsHeldStill) {
  struct Case {
    const char* what;
    int button;  // the pane's tool button chosen first
    bool parametric;
  } cases[] = {
      {"rotating the view", 8, false},
      {"the mapping's origin", 9, false},
      {"a mapping axis", 9, false},
      {"the parametric origin", 9, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::int32_t index = NewObject(3);
    if (c.parametric) {
      index = SplineMeshIn(O(index), index);
    } else {
      for (std::int32_t f = 0; f <= O(index).lastFace; ++f)
        for (int k = 0; k < 4; ++k)
          O(index).points[4 * f + k] = ModelPoint{double(f + (k >> 1)), double(k == 1 || k == 2), 0};
    }
    TextureMapping work = FlatMapping();
    if (c.parametric) {
      work.kind = kMappingParametric;
      work.flags &= ~kMappingLockSize;
      work.origin[0] = work.origin[1] = 0.5;
      work.uSize = work.vSize = 4;
    }
    const TextureMapping before = work;
    const double anglesBefore[2] = {gPreviewAngles.a, gPreviewAngles.b};
    const auto followed = [&] {
      if (c.button == 8) return gPreviewAngles.a != anglesBefore[0] || gPreviewAngles.b != anglesBefore[1];
      return std::memcmp(&work, &before, sizeof work) != 0;
    };
    heldstill::Probe probe;
    bool followedAtWait = false;
    MapDialogUser user;
    user.Add(8008, [&](win32::HWND d) {
      const Point button = MapPaneButton(c.button);
      MapDragInPane(d, button, button);
    });
    user.Add(8008, [&](win32::HWND d) {
      const Rect& inner = gPreviewPaneRects[1];
      Point press{static_cast<std::int16_t>((inner.left + inner.right) / 2),
                  static_cast<std::int16_t>((inner.top + inner.bottom) / 2)};
      if (std::string(c.what) == "the mapping's origin") {
        press = MapPanePixel(ModelPoint{work.origin[0], work.origin[1], work.origin[2]});
      } else if (std::string(c.what) == "a mapping axis") {
        // The first pane pixel the axes' handles answer to, away from the origin.
        const Point origin = MapPanePixel(ModelPoint{work.origin[0], work.origin[1], work.origin[2]});
        bool found = false;
        for (std::int16_t v = inner.top; v < inner.bottom && !found; ++v)
          for (std::int16_t h = inner.left; h < inner.right && !found; ++h)
            if (std::abs(h - origin.h) + std::abs(v - origin.v) > 8 && MappingAxisHit(gCurrentWindow, Point{h, v})) {
              press = Point{h, v};
              found = true;
            }
        ASSERT_TRUE(found) << "an axis handle in the pane";
      } else if (c.parametric) {
        ModelPoint at{};
        ASSERT_TRUE(ParametricSurfacePoint(work.origin[0], work.origin[1], &at));
        press = MapPanePixel(at);
      }
      win32::POINT a{press.h, press.v};
      win32::ClientToScreen(d, &a);
      host::headless::MoveMouse(a.x, a.y);
      host::headless::PressButton();
      host::headless::MoveMouse(a.x + 9, a.y + 5);
      probe.Held();
    });
    // Held still: the drag's wait comes here.
    user.Add(8008, [&](win32::HWND) {
      followedAtWait = followed();
      probe.AtWait();
    });
    user.Add(8008, [&](win32::HWND d) { MapPress(d, cancel); });
    RunControls(user, index, &work);
    EXPECT_TRUE(user.failures.empty()) << user.failures.front();
    EXPECT_FALSE(probe.spun) << "the drag looked at the input " << probe.kTooMany << " times without waiting";
    EXPECT_TRUE(probe.heldAtWait) << "it waited while the button was held";
    EXPECT_TRUE(followedAtWait) << "after following the move";
  }
}

}  // namespace
