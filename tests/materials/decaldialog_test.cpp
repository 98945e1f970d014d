// The Decals dialog run headless with a scripted user: the default mapping asked for at
// the start, New... up to 32 decals, refused fields, deleting and moving decals with their
// face-mask bits, the parametric round trip, faces put on and taken off with the smooth
// surface check, the one-shot tiled preview, and what OK stores.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/progress.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "dialog_user.h"
#include "materials/attributes.h"
#include "materials/decals.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "materials/styles.h"
#include "materials/texturedialogstate.h"
#include "materials/tilefitting.h"
#include "materials_fixture.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/namedlists.h"
#include "model/optblocks.h"
#include "model/undo.h"
#include "platform/host/headless.h"
#include "tests/ui/held_still.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/gdi.h"
#include "platform/win32/memory.h"
#include "platform/win32/user.h"
#include "render/decalblocks.h"
#include "render/displaydriver.h"
#include "render/rendersettings.h"
#include "render/stylestates.h"
#include "shell/docwindows.h"
#include "toolbox/dialogs.h"
#include "toolbox/menus.h"
#include "tools/materials/decaldialog.h"
#include "tools/materials/itemlayout.h"
#include "tools/materials/mapoptions.h"
#include "tools/materials/mappingplacement.h"
#include "tools/materials/mappingpreview.h"
#include "tools/materials/previewclip.h"
#include "tools/materials/texturepreviewrender.h"
#include "tools/symbols/previewdraw.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/popups.h"
#include "views/previewpanes.h"

namespace {

void DecalPress(win32::HWND d, int item) {
  win32::PostMessageA(d, win32::WM_COMMAND, static_cast<win32::WPARAM>(item), 0);
}

void DecalType(win32::HWND d, int item, const char* text) { win32::SetDlgItemTextA(d, item, text); }

// Presses at a dialog point, moves to another and lets go there.
void DecalDrag(win32::HWND d, Point from, Point to) {
  win32::POINT a{from.h, from.v}, b{to.h, to.v};
  win32::ClientToScreen(d, &a);
  win32::ClientToScreen(d, &b);
  host::headless::MoveMouse(a.x, a.y);
  host::headless::PressButton();
  host::headless::MoveMouse(b.x, b.y);
  host::headless::ReleaseButton();
}

// The pane pixel of a model point.
Point DecalPanePoint(ModelPoint at) {
  SelectPreviewPane(1);
  std::int32_t h = 0, v = 0;
  PreviewPixelOf(at, &h, &v);
  return Point{h, v};
}

Point DecalRowPoint(std::int16_t row) {
  const Rect r = DecalListRowRect(row);
  return Point{r.left + 10, (r.top + r.bottom) / 2};
}

class DecalDialogTest : public MaterialsTest {
 protected:
  void SetUp() override {
    MaterialsTest::SetUp();
    PrepareDialogRuns();
    gDecalPreviewOptions = kTextureShowObject | kTextureShowMappingType;
  }
  void TearDown() override {
    host::headless::SetIdleHandler(nullptr);
    gTextureDialogObject = nullptr;
    gCurrentMapping = nullptr;
    gPreviewEdgePick = PreviewEdgePick{};
    MaterialsTest::TearDown();
  }
  std::int32_t Run(MaterialDialogUser& user, std::int32_t index) {
    gTextureDialogObject = &O(index);
    gTextureMapObject = index;
    host::headless::SetIdleHandler([&user] { return user.Idle(); });
    const std::int32_t result = RunDialog(8071);
    host::headless::SetIdleHandler(nullptr);
    for (const std::string& f : user.failures) ADD_FAILURE() << f;
    EXPECT_EQ(user.next, user.steps.size());
    return result;
  }
  // An object with a mapping and the named decals; the faces' FDCL values as given.
  std::int32_t WithDecals(std::int32_t index, int count, const std::vector<std::int32_t>& faceOff = {}) {
    ObjectRecord& o = O(index);
    TextureMapping m;
    InitTextureMapping(&m);
    EXPECT_EQ(SetTextureMapping(&o, &o.ring, &m, 0), 0);
    if (count > 0) {
      DecalList list{};
      list.count = static_cast<std::int16_t>(count);
      for (int i = 0; i < count; ++i) {
        InitDecalRecord(&list.decals[i]);
        std::snprintf(list.decals[i].name, sizeof list.decals[i].name, "D%d", i);
        list.decals[i].origin[0] = i;
      }
      EXPECT_EQ(SetObjectDecals(&o, &o.ring, &list), 0);
    }
    for (std::size_t f = 0; f < faceOff.size(); ++f)
      SetFaceAttributeLong(&o, static_cast<std::int32_t>(f), faceOff[f], kTagFaceDecal);
    return index;
  }
  // Two unit squares side by side in z = 0, facing the pane's viewer, carrying one decal.
  std::int32_t TwoSquaresWithADecal() {
    const std::int32_t index = WithDecals(NewObject(2), 1);
    for (int f = 0; f < 2; ++f) {
      O(index).points[4 * f + 1] = ModelPoint{f + 0.0, 1, 0};
      O(index).points[4 * f + 2] = ModelPoint{f + 1.0, 1, 0};
      O(index).points[4 * f + 3] = ModelPoint{f + 1.0, 0, 0};
    }
    return index;
  }
  // Two faces with two uniform control records: rendered as one smooth surface.
  std::int32_t ControlledMesh() {
    const std::int32_t index = NewObject(2);
    ObjectRecord& o = O(index);
    EXPECT_EQ(GrowControlRecords(&o, 2), 0);
    o.lastControl = 1;
    for (int i = 0; i < 2; ++i) o.controls[i].curveType = 0, o.controls[i].degree = 2;
    return index;
  }
};

TEST_F(DecalDialogTest, AnObjectWithoutAMappingIsAskedForACubicOneThatCancelTakesBack) {
  const std::int32_t index = NewObject(2);
  ASSERT_NE(GetTextureMapping(&O(index), O(index).ring, nullptr), 0);
  const std::int32_t before = *W().journalNewest;
  {
    // Cancel at the question: no dialog, nothing added.
    MaterialDialogUser user;
    user.answerNo = true;
    EXPECT_EQ(Run(user, index), 0);
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_TRUE(user.AlertNamed("Cubic Mapping"));
    EXPECT_NE(GetTextureMapping(&O(index), O(index).ring, nullptr), 0);
    EXPECT_EQ(*W().journalNewest, before);
  }
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    TextureMapping added{};
    ASSERT_EQ(GetTextureMapping(&O(index), O(index).ring, &added), 0);
    EXPECT_EQ(added.kind, kMappingCubic);
    double box[6];
    ObjectBoundingBox(kSlot, &O(index), box);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(added.origin[i], (box[i] + box[i + 3]) / 2, 1e-9);
    EXPECT_EQ(IsDialogButtonEnabled(d, 41), 0);  // no decal to delete
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
  EXPECT_NE(GetTextureMapping(&O(index), O(index).ring, nullptr), 0);
  EXPECT_EQ(*W().journalNewest, before);
}

TEST_F(DecalDialogTest, NewMakesThe32ndDecalAndRefusedValuesNameTheField) {
  const std::int32_t index = WithDecals(NewObject(1), 31);
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gEditDecals.count, 31);
    EXPECT_NE(IsDialogButtonEnabled(d, 39), 0);
    DecalPress(d, 39);  // New...
  });
  user.Add(2919, [&](win32::HWND d) {
    char name[64] = {};
    win32::GetDlgItemTextA(d, 4, name, sizeof name);
    EXPECT_STREQ(name, "Decal 32");
    DecalPress(d, ok);
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gEditDecals.count, 32);
    EXPECT_EQ(gCurrentDecal, 31);
    EXPECT_STREQ(gEditDecals.decals[31].name, "Decal 32");
    EXPECT_EQ(IsDialogButtonEnabled(d, 39), 0);
    for (std::int32_t m : gDecalFaceMasks) EXPECT_NE(static_cast<std::uint32_t>(m) & 0x80000000u, 0u);
    // A zero size, and a repeat count past the toolkit's integers, are refused by name.
    const std::pair<int, const char*> refused[] = {{kMapItemUSize, "0"}, {45, "40000"}, {46, "0"}};
    for (const auto& [field, text] : refused) {
      user.alerts.clear();
      DecalType(d, field, text);
      EXPECT_EQ(ReadDecalField(d, &O(index), gCurrentDecal, static_cast<std::int16_t>(field)), -1) << field;
      EXPECT_TRUE(user.AlertNamed("Value")) << field;
    }
    EXPECT_EQ(gEditDecals.decals[31].horizontalRepeat, 1);
    // A count the fields take reaches the tile previews.
    DecalType(d, 45, "3");
    EXPECT_EQ(ReadDecalField(d, &O(index), gCurrentDecal, 45), 1);
    EXPECT_EQ(gEditDecals.decals[31].horizontalRepeat, 3);
    EXPECT_EQ(gDecalRepeats[0], 3);
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
  DecalList stored{};
  ASSERT_EQ(GetObjectDecals(&O(index), O(index).ring, &stored), 0);
  EXPECT_EQ(stored.count, 31);
}

TEST_F(DecalDialogTest, DeletingTheFirstDecalMovesTheMaskBitsDownAndOkStoresOnlyUsedBits) {
  // Face 0 carries decals 0 and 2, face 1 all three.
  const std::int32_t index = WithDecals(NewObject(2), 3, {0x2, 0});
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gCurrentDecal, 0);
    EXPECT_EQ(gDecalFaceMasks[0] & 0x7, 0x5);
    DecalPress(d, 41);  // Delete
  });
  user.Add(8071, [&](win32::HWND d) {
    ASSERT_EQ(gEditDecals.count, 2);
    EXPECT_STREQ(gEditDecals.decals[0].name, "D1");
    EXPECT_STREQ(gEditDecals.decals[1].name, "D2");
    // The former decal 2 is decal 1 now; bit 2 serves no decal and is set.
    EXPECT_EQ(gDecalFaceMasks[0] & 0x7, 0x6);
    EXPECT_EQ(gDecalFaceMasks[1] & 0x7, 0x7);
    EXPECT_EQ(gFaceGroupTable[0], -1);  // the current decal (D1) is not on face 0
    EXPECT_EQ(gFaceGroupTable[1], 1);
    DecalPress(d, ok);
  });
  EXPECT_EQ(Run(user, index), 1);
  DecalList stored{};
  ASSERT_EQ(GetObjectDecals(&O(index), O(index).ring, &stored), 0);
  ASSERT_EQ(stored.count, 2);
  EXPECT_STREQ(stored.decals[0].name, "D1");
  EXPECT_EQ(GetFaceAttributeLong(&O(index), 0, kTagFaceDecal, 0), 0x1);
  EXPECT_EQ(GetFaceAttributeLong(&O(index), 1, kTagFaceDecal, 0), 0);
  EXPECT_EQ(DecalSetOfFace(&O(index), 0, 2), 0x2);
  EXPECT_EQ(gCurrentDecal, -1);
}

TEST_F(DecalDialogTest, MovingADecalInTheListMovesItsBitOnEveryFace) {
  // Face 0 carries decal 0 only, face 1 decals 1 and 2, face 2 none.
  const std::int32_t index = WithDecals(NewObject(3), 3, {0x6, 0x1, 0x7});
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(ReleaseDecalListClick(d, 0, 7), 3);  // dragged below the last row
    EXPECT_EQ(gCurrentDecal, 2);
    EXPECT_STREQ(gEditDecals.decals[0].name, "D1");
    EXPECT_STREQ(gEditDecals.decals[1].name, "D2");
    EXPECT_STREQ(gEditDecals.decals[2].name, "D0");
    EXPECT_EQ(gDecalFaceMasks[0] & 0x7, 0x4);
    EXPECT_EQ(gDecalFaceMasks[1] & 0x7, 0x3);
    EXPECT_EQ(gDecalFaceMasks[2] & 0x7, 0x0);
    EXPECT_EQ(gFaceGroupTable[0], 1);
    // Released on the row it started from: only selected.
    EXPECT_EQ(ReleaseDecalListClick(d, 1, 1), 2);
    EXPECT_EQ(gCurrentDecal, 1);
    EXPECT_EQ(ReleaseDecalListClick(d, 1, 1), 1);
    EXPECT_EQ(gDecalFaceMasks[0] & 0x7, 0x4);
    EXPECT_STREQ(gEditDecals.decals[1].name, "D2");
    DecalPress(d, ok);
  });
  EXPECT_EQ(Run(user, index), 1);
  DecalList stored{};
  ASSERT_EQ(GetObjectDecals(&O(index), O(index).ring, &stored), 0);
  EXPECT_STREQ(stored.decals[2].name, "D0");
  EXPECT_EQ(stored.decals[2].origin[0], 0);
  EXPECT_EQ(DecalSetOfFace(&O(index), 0, 3), 0x4);
}

TEST_F(DecalDialogTest, TheListTakesADragBelowItsLastRowAndAClickThatOnlySelects) {
  const std::int32_t index = WithDecals(NewObject(2), 3, {0x6, 0x1});
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    ASSERT_GT(DecalListRowRect(2).bottom, DecalListRowRect(0).bottom);
    const Rect list = DecalListRect();
    Point below = DecalRowPoint(2);
    below.v = list.bottom + 8;
    DecalDrag(d, DecalRowPoint(0), below);
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gCurrentDecal, 2);
    EXPECT_STREQ(gEditDecals.decals[2].name, "D0");
    EXPECT_EQ(gDecalFaceMasks[0] & 0x7, 0x4);
    EXPECT_EQ(gDecalFaceMasks[1] & 0x7, 0x3);
    DecalDrag(d, DecalRowPoint(0), DecalRowPoint(0));
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gCurrentDecal, 0);
    EXPECT_STREQ(gEditDecals.decals[0].name, "D1");
    EXPECT_EQ(gDecalFaceMasks[0] & 0x7, 0x4);
    EXPECT_EQ(gFaceGroupTable[1], 1);  // D1 is on face 1
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
}

// While a row is dragged, the row under the mouse is marked by a grey exclusive-or frame;
// the release takes it off.
TEST_F(DecalDialogTest, TheRowUnderADraggedDecalIsFramedUntilTheRelease) {
  const std::int32_t index = WithDecals(NewObject(2), 3, {0x6, 0x1});
  // Pixels of a row's left edge, where the frame runs.
  auto rowEdge = [](win32::HWND d, std::int16_t row) {
    const Rect r = DecalListRowRect(row);
    std::vector<std::uint32_t> out;
    for (int v = r.top + 2; v < r.bottom - 2; ++v) {
      win32::POINT a{r.left, v};
      win32::ClientToScreen(d, &a);
      out.push_back(host::headless::Pixel(a.x, a.y) & 0xFFFFFF);
    }
    return out;
  };
  std::vector<std::uint32_t> before, during, after;
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    before = rowEdge(d, 1);
    win32::POINT a{DecalRowPoint(0).h, DecalRowPoint(0).v}, b{DecalRowPoint(1).h, DecalRowPoint(1).v};
    win32::ClientToScreen(d, &a);
    win32::ClientToScreen(d, &b);
    host::headless::MoveMouse(a.x, a.y);
    host::headless::PressButton();
    host::headless::MoveMouse(b.x, b.y);
  });
  user.Add(8071, [&](win32::HWND d) {
    during = rowEdge(d, 1);
    host::headless::ReleaseButton();
  });
  user.Add(8071, [&](win32::HWND d) {
    after = rowEdge(d, 1);
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
  ASSERT_FALSE(before.empty());
  EXPECT_NE(during, before) << "the frame marks the row under the mouse";
  EXPECT_EQ(gEditDecals.count, 3);
}

// A row dragged onto the next and held there: the drag waits for the mouse, with the row
// under it already framed, rather than looking at the queue over and over.
TEST_F(DecalDialogTest, ARowDraggedAndHeldStillWaitsForTheMouse) {
  const std::int32_t index = WithDecals(NewObject(2), 3, {0x6, 0x1});
  std::vector<std::uint32_t> before, atWait;
  heldstill::Probe probe;
  // The left edge of the second row, where its frame shows.
  auto rowEdge = [](win32::HWND d) {
    std::vector<std::uint32_t> pixels;
    const Rect r = DecalListRowRect(1);
    for (int v = r.top + 2; v < r.bottom - 2; ++v) {
      win32::POINT a{r.left, v};
      win32::ClientToScreen(d, &a);
      pixels.push_back(host::headless::Pixel(a.x, a.y) & 0xFFFFFF);
    }
    return pixels;
  };
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    before = rowEdge(d);
    win32::POINT a{DecalRowPoint(0).h, DecalRowPoint(0).v}, b{DecalRowPoint(1).h, DecalRowPoint(1).v};
    win32::ClientToScreen(d, &a);
    win32::ClientToScreen(d, &b);
    host::headless::MoveMouse(a.x, a.y);
    host::headless::PressButton();
    host::headless::MoveMouse(b.x, b.y);
    probe.Held();
  });
  user.Add(8071, [&](win32::HWND d) {
    atWait = rowEdge(d);
    probe.AtWait();
  });
  user.Add(8071, [&](win32::HWND d) { DecalPress(d, cancel); });
  EXPECT_EQ(Run(user, index), 0);
  EXPECT_FALSE(probe.spun) << "the drag looked at the input " << probe.kTooMany << " times without waiting";
  EXPECT_TRUE(probe.heldAtWait) << "it waited while the button was held";
  ASSERT_FALSE(before.empty());
  EXPECT_NE(atWait, before) << "with the row under the mouse framed";
}

TEST_F(DecalDialogTest, APaneClickTakesTheCurrentDecalOffAFaceAndASecondPutsItBack) {
  gDecalPreviewOptions = kTextureShowObject;
  ChooseFacePickMethod(true);
  const std::int32_t index = TwoSquaresWithADecal();
  auto clickFace = [](win32::HWND d) {
    const Point p = DecalPanePoint(ModelPoint{0.5, 0.2, 0});
    DecalDrag(d, p, p);
  };
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gFaceGroupTable[0], 1);
    clickFace(d);
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gFaceGroupTable[0], -1);
    EXPECT_EQ(gDecalFaceMasks[0] & 0x1, 0);
    EXPECT_EQ(gFaceGroupTable[1], 1);
    host::headless::AdvanceClock(1000);  // not a double click
    clickFace(d);
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gFaceGroupTable[0], 1);
    EXPECT_EQ(gDecalFaceMasks[0] & 0x1, 1);
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
}

TEST_F(DecalDialogTest, FlatToParametricAndBackRestoresOriginAndSizes) {
  const std::int32_t index = WithDecals(ControlledMesh(), 1);
  {
    DecalList list{};
    ASSERT_EQ(GetObjectDecals(&O(index), O(index).ring, &list), 0);
    DecalRecord& r = list.decals[0];
    r.kind = kMappingFlat;
    r.flags &= ~kMappingLockSize;
    r.origin[0] = 1, r.origin[1] = 2, r.origin[2] = 3;
    r.uSize = 10, r.vSize = 8;
    ASSERT_EQ(SetObjectDecals(&O(index), &O(index).ring, &list), 0);
  }
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    MenuHandle kinds = nullptr;
    ASSERT_EQ(GetDialogPopup(d, kDecalKindSlot, &kinds, nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(IsMenuItemEnabled(kinds, kMappingParametric + 1));
    ChooseDecalsPopup(d, kDecalKindSlot, kMappingParametric + 1);
    const DecalRecord& r = gEditDecals.decals[0];
    EXPECT_EQ(r.kind, kMappingParametric);
    EXPECT_EQ(r.origin[0], 0.5);
    EXPECT_EQ(r.uSize, 0.25);
    EXPECT_EQ(IsDialogButtonEnabled(d, 30), 0);  // Reset
    ChooseDecalsPopup(d, kDecalKindSlot, kMappingFlat + 1);
    EXPECT_EQ(r.kind, kMappingFlat);
    EXPECT_EQ(r.origin[0], 1);
    EXPECT_EQ(r.origin[2], 3);
    EXPECT_EQ(r.uSize, 10);
    EXPECT_EQ(r.vSize, 8);
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
}

TEST_F(DecalDialogTest, FacesOfASmoothSurfaceStayEqualOrAskAndPaneClicksToggleTheCurrentDecal) {
  const std::int32_t index = WithDecals(ControlledMesh(), 2);
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_TRUE(DecalObjectIsSmoothSurface());
    // Ctrl+A keeps every face alike: no question.
    EXPECT_EQ(PutDecalOnAllFaces(d, true), 0);
    EXPECT_TRUE(user.alerts.empty());
    // A face taken off asks; Cancel there gives every face every decal.
    user.answerNo = true;
    EXPECT_EQ(ToggleDecalFace(d, 0), 0);
    user.answerNo = false;
    ASSERT_EQ(user.alerts.size(), 1u);
    EXPECT_TRUE(user.AlertNamed("NURBS"));
    EXPECT_TRUE(DecalObjectIsSmoothSurface());
    for (std::int32_t m : gDecalFaceMasks) EXPECT_EQ(m & 0x3, 0x3);
    EXPECT_EQ(gFaceGroupTable[0], 1);
    // Answered OK: the surface gives way and the face toggles off, then on again.
    EXPECT_EQ(ToggleDecalFace(d, 0), 0);
    EXPECT_FALSE(DecalObjectIsSmoothSurface());
    EXPECT_EQ(gFaceGroupTable[0], -1);
    EXPECT_EQ(gDecalFaceMasks[0] & 0x1, 0);
    EXPECT_EQ(ToggleDecalFace(d, 0), 1);
    EXPECT_EQ(gFaceGroupTable[0], 1);
    EXPECT_EQ(gDecalFaceMasks[0] & 0x1, 1);
    // All faces alike again: the smooth surface comes back.
    EXPECT_TRUE(DecalObjectIsSmoothSurface());
    EXPECT_EQ(user.alerts.size(), 2u);
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
}

// The decal list shows beside New... from the start; without a decal the "%" signs of
// parametric decals are out of sight, and a new flat decal keeps them so.
TEST_F(DecalDialogTest, TheListIsShownAndPercentSignsOnlyForParametricDecals) {
  const std::int32_t index = WithDecals(NewObject(2), 0);
  MaterialDialogUser user;
  const auto listShown = [](win32::HWND d) {
    const Rect r = DecalListRect();
    const win32::POINT inside{r.left + 4, r.top + 4};
    win32::HWND child = win32::ChildWindowFromPointEx(d, inside, win32::CWP_SKIPINVISIBLE);
    char name[32] = {};
    if (child && child != d) win32::GetClassNameA(child, name, sizeof name);
    return std::string(name) == "ListBox";
  };
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_TRUE(listShown(d));
    for (int item : {35, 53, 60, 40}) EXPECT_TRUE(IsDialogItemParked(d, static_cast<std::int16_t>(item))) << item;
    DecalPress(d, 39);  // New...
  });
  user.Add(2919, [&](win32::HWND d) { DecalPress(d, ok); });
  user.Add(8071, [&](win32::HWND d) {
    ASSERT_EQ(gEditDecals.count, 1);
    EXPECT_TRUE(listShown(d));
    for (int item : {35, 53, 60, 40}) EXPECT_TRUE(IsDialogItemParked(d, static_cast<std::int16_t>(item))) << item;
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
}

// The decal's pop-ups pressed and let go on another item: Mapping Type and Opacity.
TEST_F(DecalDialogTest, PopupMenusTakeTheItemTheMouseIsLetGoOn) {
  const std::int32_t index = WithDecals(NewObject(2), 1);
  {
    DecalList list{};
    ASSERT_EQ(GetObjectDecals(&O(index), O(index).ring, &list), 0);
    list.decals[0].flags |= kDecalHasTransparency;
    list.decals[0].kind = kMappingCubic;
    ASSERT_EQ(SetObjectDecals(&O(index), &O(index).ring, &list), 0);
  }
  MaterialDialogUser user;
  win32::POINT at{};
  int pitch = 0;
  user.Add(8071, [&](win32::HWND d) { at = PressDialogPopupBox(d, kDecalKindSlot, &pitch); });
  user.Add(8071, [&](win32::HWND) { ReleasePopupItemsBelow(at, pitch, -1); });  // Cubic to Flat
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gEditDecals.decals[0].kind, kMappingFlat);
    at = PressDialogPopupBox(d, kDecalOpacitySlot, &pitch);
  });
  user.Add(8071, [&](win32::HWND) { ReleasePopupItemsBelow(at, pitch, 1); });  // Opacity to Transparency
  user.Add(8071, [&](win32::HWND d) { DecalPress(d, ok); });
  EXPECT_EQ(Run(user, index), 1);
  DecalList stored{};
  ASSERT_EQ(GetObjectDecals(&O(index), O(index).ring, &stored), 0);
  EXPECT_EQ(stored.decals[0].kind, kMappingFlat);
  EXPECT_TRUE(stored.decals[0].flags & kDecalTransparencyFilters);
}

TEST_F(DecalDialogTest, WithoutAutoPreviewATiledPreviewIsDrawnOnce) {
  const std::int32_t index = WithDecals(NewObject(2), 1);
  // The analytic clipper (Win32s's road) draws the tiles: its arrays last until the dialog closes.
  gPreviewAnalyticClip = true;
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND) {
    gDecalDialogTypesDrawn = 0;
    PressCtrlKey('T');
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_TRUE(gDecalDialogTypesDrawn & (1 << kPreviewTiled));
    EXPECT_GT(gPreviewClip.pointRoom, 0);
    EXPECT_EQ(gPreviewType, kPreviewWireframe);
    DecalPress(d, 37);  // Auto Preview
  });
  user.Add(8071, [&](win32::HWND) {
    EXPECT_TRUE(gTextureDialogOptions & kTextureAutoPreview);
    gDecalDialogTypesDrawn = 0;
    PressCtrlKey('T');
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gPreviewType, kPreviewTiled);
    EXPECT_TRUE(gDecalDialogTypesDrawn & (1 << kPreviewTiled));
    DecalPress(d, ok);
  });
  EXPECT_EQ(Run(user, index), 1);
  gPreviewAnalyticClip = false;
  EXPECT_TRUE(gDecalPreviewOptions & kTextureAutoPreview);
  EXPECT_EQ(gPreviewClip.pointRoom, 0) << "the clipper's arrays are freed with the dialog";
}

TEST_F(DecalDialogTest, RevertReloadsTheStoredDecalsAndViewKeysTurnTheAxisOfRotation) {
  const std::int32_t index = WithDecals(NewObject(2), 2);
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    DecalPress(d, 41);  // Delete
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gEditDecals.count, 1);
    DecalPress(d, 49);  // Revert..., answered OK
  });
  user.Add(8071, [&](win32::HWND) {
    EXPECT_EQ(gEditDecals.count, 2);
    EXPECT_STREQ(gEditDecals.decals[0].name, "D0");
    EXPECT_EQ(gCurrentDecal, 0);
    EXPECT_GT(DecalListRowRect(1).bottom, 0);
    PressCtrlKey('8');  // the right view looks along x
  });
  user.Add(8071, [&](win32::HWND) {
    EXPECT_EQ(gPreviewViewType, 3);
    EXPECT_EQ(gPreviewAxis, 0);
    PressCtrlKey('0');  // the back view looks along y
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gPreviewAxis, 1);
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
  EXPECT_TRUE(user.AlertNamed("Revert"));
  DecalList stored{};
  ASSERT_EQ(GetObjectDecals(&O(index), O(index).ring, &stored), 0);
  EXPECT_EQ(stored.count, 2);
}

// A quit while the dialog is open ends it as Cancel does: the mapping it added is taken
// back and its step is gone from the journal.
TEST_F(DecalDialogTest, AQuitTakesBackTheAddedMappingAsCancelDoes) {
  const std::int32_t index = NewObject(2);
  ASSERT_NE(GetTextureMapping(&O(index), O(index).ring, nullptr), 0);
  const std::int32_t before = *W().journalNewest;
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND) {
    EXPECT_EQ(GetTextureMapping(&O(index), O(index).ring, nullptr), 0) << "the cubic mapping is added";
    win32::PostQuitMessage(0);
  });
  Run(user, index);
  win32::MSG quit{};
  EXPECT_TRUE(win32::PeekMessageA(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE))
      << "the quit is left for the program's own loop";
  EXPECT_LT(gDialogDepth, 0);
  EXPECT_NE(GetTextureMapping(&O(index), O(index).ring, nullptr), 0);
  EXPECT_EQ(*W().journalNewest, before);
}

TEST_F(DecalDialogTest, CancelRestoresAStyleSetWithSetStyleAndStylesMadeMeanwhile) {
  AddStyles(2);
  const std::int32_t index = WithDecals(NewObject(1), 1);
  const std::int16_t stylesBefore = CountNamedItems(W().surfaceStyles);
  std::int16_t made = -1;
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gEditDecals.decals[0].style, 0);
    DecalPress(d, 18);  // Set Style...
  });
  user.Add(8003, [&](win32::HWND d) {
    made = AddStyles(1)[0];
    W().surfaceStyles->currentItem = made;
    DecalPress(d, ok);
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gEditDecals.decals[0].style, made);
    EXPECT_EQ(CountNamedItems(W().surfaceStyles), stylesBefore + 1);
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
  EXPECT_GT(made, 0);
  EXPECT_EQ(CountNamedItems(W().surfaceStyles), stylesBefore);
  DecalList stored{};
  ASSERT_EQ(GetObjectDecals(&O(index), O(index).ring, &stored), 0);
  EXPECT_EQ(stored.decals[0].style, 0);
}

// When memory runs out copying the window's surface styles at the opening, the dialog ends
// with one memory alert and the styles stay as they were.
TEST_F(DecalDialogTest, ADialogThatCannotCopyTheStylesLeavesThemAsTheyAre) {
  AddStyles(40);
  const std::int32_t index = WithDecals(NewObject(1), 1);
  const std::int16_t count = CountNamedItems(W().surfaceStyles);
  MaterialDialogUser user;  // no dialog comes up: the alert is answered
  // Any one block as large as forty styles is refused.
  win32::SetGlobalAllocLimitForTesting(static_cast<win32::SIZE_T>(W().surfaceStyles->itemSize) * 20);
  const std::int32_t result = Run(user, index);
  win32::SetGlobalAllocLimitForTesting(0);
  EXPECT_NE(result, 1);
  EXPECT_EQ(user.alerts.size(), 1u);
  EXPECT_EQ(CountNamedItems(W().surfaceStyles), count);
}

}  // namespace

namespace {

// With "Clicking On Edges" chosen in Pick Options (the default) a face is picked by two of
// its edges; a click inside a face, away from its edges, picks nothing.
TEST_F(DecalDialogTest, ClickingOnEdgesAnEdgeThenAnotherEdgeOfTheSameFaceTogglesTheDecalThere) {
  gDecalPreviewOptions = kTextureShowObject;
  ChooseFacePickMethod(false);
  const std::int32_t index = TwoSquaresWithADecal();
  auto clickAt = [](win32::HWND d, ModelPoint at) {
    const Point p = DecalPanePoint(at);
    host::headless::AdvanceClock(1000);  // never a double click
    DecalDrag(d, p, p);
  };
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gFaceGroupTable[0], 1);
    clickAt(d, ModelPoint{0.5, 0.5, 0});  // inside face 0
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gFaceGroupTable[0], 1) << "no face under a click inside";
    EXPECT_EQ(gPreviewEdgePick.firstPicked, 0);
    clickAt(d, ModelPoint{0.5, 1, 0});  // face 0's top edge
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gPreviewEdgePick.firstPicked, 1) << "the first edge waits";
    EXPECT_EQ(gFaceGroupTable[0], 1);
    const Point q = DecalPanePoint(ModelPoint{0.5, 0, 0});
    win32::POINT over{q.h, q.v};
    win32::ClientToScreen(d, &over);
    host::headless::MoveMouse(over.x, over.y);
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_GE(DecalHoverEdge(), 0) << "the edge under the cursor lights up";
    EXPECT_NE(DecalHoverEdge(), gPreviewEdgePick.first);
    clickAt(d, ModelPoint{0.5, 0, 0});  // face 0's bottom edge
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gPreviewEdgePick.firstPicked, 0);
    EXPECT_EQ(gFaceGroupTable[0], -1) << "the decal left face 0";
    EXPECT_EQ(gDecalFaceMasks[0] & 0x1, 0);
    EXPECT_EQ(gFaceGroupTable[1], 1);
    // Edges of two faces: nothing changes.
    clickAt(d, ModelPoint{0.5, 1, 0});
  });
  user.Add(8071, [&](win32::HWND d) { clickAt(d, ModelPoint{1.5, 1, 0}); });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gPreviewEdgePick.firstPicked, 0);
    EXPECT_EQ(gFaceGroupTable[0], -1);
    EXPECT_EQ(gFaceGroupTable[1], 1);
    EXPECT_EQ(gDecalFaceMasks[0] & 0x1, 0);
    EXPECT_EQ(gDecalFaceMasks[1] & 0x1, 1);
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
}

TEST_F(DecalDialogTest, AScreenLargerThanTheDialogGrowsThePaneOnTheRightAndKeepsTheOtherItemsClear) {
  const std::int32_t index = WithDecals(NewObject(2), 1);
  // A screen with room to spare around the dialog.
  host::headless::Resize(1400, 1100);
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    win32::RECT unfitted{290, 24, 550, 264};  // the pane as the template has it
    ASSERT_TRUE(win32::MapDialogRect(d, &unfitted));
    Rect pane{};
    GetDialogItemRect(d, 27, &pane);
    EXPECT_EQ(pane.left, unfitted.left);
    EXPECT_EQ(pane.top, unfitted.top);
    const int g = pane.right - unfitted.right;
    EXPECT_GT(g, 0) << "the free screen space goes to the pane";
    EXPECT_EQ(pane.bottom - unfitted.bottom, g);
    win32::RECT client{};
    win32::GetClientRect(d, &client);
    for (std::int16_t item = 1; item <= 64; ++item) {
      if (item == 27 || !win32::GetDlgItem(d, item)) continue;
      Rect r{};
      GetDialogItemRect(d, item, &r);
      if (r.right <= r.left || r.left >= kParkedItemOffset) continue;  // parked out of sight
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom) << "item " << item;
      const bool apart = r.right <= pane.left || r.left >= pane.right || r.bottom <= pane.top || r.top >= pane.bottom;
      EXPECT_TRUE(apart) << "item " << item << " overlaps the pane";
    }
    // Left of the pane nothing moved; below it the buttons kept their distance to the bottom.
    win32::RECT field{30, 60, 120, 72}, okButton{502, 410, 552, 424};
    win32::MapDialogRect(d, &field);
    win32::MapDialogRect(d, &okButton);
    Rect r{};
    GetDialogItemRect(d, 4, &r);
    EXPECT_EQ(r.left, field.left);
    EXPECT_EQ(r.top, field.top);
    GetDialogItemRect(d, ok, &r);
    EXPECT_EQ(r.top, okButton.top + g);
    EXPECT_EQ(r.left, okButton.left + g);
    // The preview-type pop-up takes clicks on its box under the grown pane's right corner.
    Rect box{};
    ASSERT_TRUE(GetDialogPopupBox(d, kDecalPreviewSlot, &box));
    EXPECT_EQ(box.right - box.left, 20);
    EXPECT_EQ(box.bottom - box.top, 20);
    EXPECT_EQ(box.right, gPreviewPaneRects[1].right + 1);
    EXPECT_EQ(box.top, gPreviewPaneRects[1].bottom + 1);
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
  host::headless::Resize(800, 600);
}

TEST_F(DecalDialogTest, CtrlPeriodStopsARenderedPassAndOtherwiseCancels) {
  // Two proper unit squares: the fixture's crossed quads give the renderer no polygon to draw.
  const std::int32_t index = WithDecals(NewObject(2), 1);
  for (std::int32_t f = 0; f <= O(index).lastFace; ++f) std::swap(O(index).points[4 * f + 2], O(index).points[4 * f + 3]);
  // Ctrl+'.' typed a few rows into the first (coarse) pass: the pass's own poll takes it to the dialog.
  PreviewRowCounter counter;
  counter.stopBlock = 2;
  counter.stopAfterRow = 4;
  bool running = false;
  int pollAnswer = -1;
  counter.stop = [&] {
    running = DecalPreviewPassRunning();
    const int stopped = CtrlPeriodThroughPreviewPoll();
    pollAnswer = stopped ? gPreviewInterrupt : -1;
    return stopped;
  };
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND) {
    EXPECT_TRUE(counter.rows.empty()) << "no pass for the wire frame";
    PressCtrlKey('R');
  });
  user.Add(8071, [&](win32::HWND) {
    EXPECT_TRUE(counter.stopped);
    EXPECT_TRUE(running);
    EXPECT_EQ(pollAnswer, 2) << "the pass is told to stop, the dialog stays";
    EXPECT_FALSE(DecalPreviewPassRunning());
    EXPECT_EQ(gPreviewType, kPreviewWireframe);
    // No pass runs now: Ctrl+'.' is Cancel.
    PressCtrlKey(win32::VK_OEM_PERIOD);
  });
  EXPECT_EQ(Run(user, index), 0);
  counter.stop = nullptr;
  EXPECT_LT(counter.rows.size(), 10u) << "the pass stopped where Ctrl+'.' came";
}

TEST_F(DecalDialogTest, FacePlanesAreFilledAndAnEdgeUnderTheCursorLightsUpDuringATwoEdgePick) {
  gDecalPreviewOptions = kTextureShowObject;
  const std::int32_t index = TwoSquaresWithADecal();
  std::int32_t top = -1;  // face 0's edge from (0, 1) to (1, 1)
  for (std::int32_t s = 0; s <= O(index).lastSegment; ++s)
    if (O(index).segments[s].startPoint == 1) top = s;
  ASSERT_GE(top, 0);
  auto moveTo = [](win32::HWND d, ModelPoint at) {
    const Point q = DecalPanePoint(at);
    win32::POINT p{q.h, q.v};
    win32::ClientToScreen(d, &p);
    host::headless::MoveMouse(p.x, p.y);
  };
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    ASSERT_EQ(gPreviewFacePlanes.size(), 2u);
    for (const Plane& p : gPreviewFacePlanes) EXPECT_NEAR(std::fabs(p.c), 1.0, 1e-9) << "faces in z = 0";
    // No two-edge pick waits: nothing lights up.
    moveTo(d, ModelPoint{0.5, 1, 0});
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(DecalHoverEdge(), -1);
    gPreviewEdgePick.firstPicked = 1;
    moveTo(d, ModelPoint{0.5, 1, 0});
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(DecalHoverEdge(), top);
    moveTo(d, ModelPoint{0.5, 0.5, 0});  // inside the face, away from its edges
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(DecalHoverEdge(), -1);
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
  EXPECT_TRUE(gPreviewFacePlanes.empty());
}

}  // namespace

namespace {

win32::COLORREF DecalPanePixelAt(win32::HWND d, ModelPoint at) {
  SelectPreviewPane(1);
  std::int32_t h = 0, v = 0;
  PreviewPixelOf(at, &h, &v);
  win32::HDC dc = win32::GetDC(d);
  const win32::COLORREF c = win32::GetPixel(dc, h, v);
  win32::ReleaseDC(d, dc);
  return c;
}

std::size_t DecalPixelsDiffering(const std::vector<win32::COLORREF>& a, const std::vector<win32::COLORREF>& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}


// The Rendered preview shows the edited decal on the faces that carry it, and a pass
// stopped with Ctrl+'.' keeps the dialog open and goes on from where it stopped when
// Rendered is chosen again.
TEST_F(DecalDialogTest, RenderedPreviewShowsTheDecalOnItsFacesAndAStoppedPassGoesOn) {
  // The faces take the list's current style, the decal a green one of its own.
  const std::vector<std::int16_t> styles = AddStyles(2);
  const std::int16_t decalStyle = styles[1];
  FillStyle(StyleAt(W().surfaceStyles, decalStyle), 7, 0);
  W().surfaceStyles->currentItem = styles[0];
  PreviewRowCounter counter;
  // The window's decomposition bit is off while the dialog runs.
  ASSERT_NE(WindowEnvironment(kSlot), nullptr);
  WindowEnvironment(kSlot)->flags |= kEnvironmentDecompose;
  static std::vector<std::string> phases;
  phases.clear();
  SetProgressPhaseObserver([](const unsigned char* title) {
    if (title) phases.emplace_back(reinterpret_cast<const char*>(title + 1), title[0]);
  });
  struct Case {
    const char* name;
    std::int32_t face0Off;  // face 0's FDCL: 0 it carries the decal, 1 not
  };
  win32::COLORREF centre[2] = {};
  for (const Case& c : {Case{"on no face", 1}, Case{"on face 0", 0}}) {
    SCOPED_TRACE(c.name);
    // Two unit squares side by side in z = 0; the decal on face 0 alone.
    const std::int32_t index = NewObject(2);
    ObjectRecord& o = O(index);
    for (std::int32_t f = 0; f <= o.lastFace; ++f) std::swap(o.points[4 * f + 2], o.points[4 * f + 3]);
    TextureMapping m;
    InitTextureMapping(&m);
    ASSERT_EQ(SetTextureMapping(&o, &o.ring, &m, 0), 0);
    DecalList list{};
    list.count = 1;
    InitDecalRecord(&list.decals[0]);
    list.decals[0].origin[0] = list.decals[0].origin[1] = 0.5;
    list.decals[0].uSize = list.decals[0].vSize = 0.6;
    list.decals[0].style = decalStyle;
    list.decals[0].flags |= 0x20000 | 0x40000;  // repeated without limit: all of face 0
    ASSERT_EQ(SetObjectDecals(&o, &o.ring, &list), 0);
    SetFaceAttributeLong(&o, 0, c.face0Off, kTagFaceDecal);
    SetFaceAttributeLong(&o, 1, 1, kTagFaceDecal);
    const bool on = c.face0Off == 0;
    std::vector<win32::COLORREF> wire, rendered;
    int size = 0;
    MaterialDialogUser user;
    user.Add(8071, [&](win32::HWND d) {
      win32::UpdateWindow(d);
      EXPECT_FALSE(WindowEnvironment(kSlot)->flags & kEnvironmentDecompose);
      wire = PreviewPanePixels(d);
      size = std::min(gPreviewPaneRects[1].right - gPreviewPaneRects[1].left,
                      gPreviewPaneRects[1].bottom - gPreviewPaneRects[1].top);
      PressCtrlKey('R');
    });
    user.Add(8071, [&](win32::HWND d) {
      rendered = PreviewPanePixels(d);
      EXPECT_GT(DecalPixelsDiffering(rendered, wire), rendered.size() / 10) << "rendered, not the wire frame";
      centre[on ? 0 : 1] = DecalPanePixelAt(d, ModelPoint{0.5, 0.5, 0});
      if (!on) {
        DecalPress(d, cancel);
        return;
      }
      EXPECT_NE(centre[0], DecalPanePixelAt(d, ModelPoint{1.5, 0.5, 0})) << "only face 0 shows it";
      // Ctrl+'.' in the fine pass after its tenth row, as the render's poll hands it on.
      counter.rows.clear();
      counter.stopBlock = 1;
      counter.stopAfterRow = 10;
      counter.stop = [d] {
        EventRecord e{};
        e.what = keyDown;
        e.message = '.';
        e.modifiers = cmdKey;
        std::int16_t item = 0;
        DecalsDialogEventFilter(d, &e, &item);
        return gPreviewInterrupt != 0 ? 1 : 0;
      };
      PressCtrlKey('R');
    });
    if (on) {
      user.Add(8071, [&](win32::HWND) {
        EXPECT_TRUE(counter.stopped);
        EXPECT_EQ(gPreviewType, kPreviewWireframe);
        EXPECT_TRUE(TexturePreviewPending()) << "the stopped pass keeps its picture";
        EXPECT_LT(counter.rows.size(), static_cast<std::size_t>(size / 2 + size));
        PressCtrlKey('R');
      });
      user.Add(8071, [&](win32::HWND d) {
        EXPECT_FALSE(TexturePreviewPending());
        EXPECT_EQ(counter.rows.size(), static_cast<std::size_t>(size / 2 + size));
        for (const auto& [row, times] : counter.rows) EXPECT_EQ(times, 1) << "block " << row.first << " row " << row.second;
        EXPECT_EQ(DecalPixelsDiffering(PreviewPanePixels(d), rendered), 0u);
        DecalPress(d, cancel);
      });
    }
    EXPECT_EQ(Run(user, index), 0);
    counter.stop = nullptr;
  }
  SetProgressPhaseObserver(nullptr);
  EXPECT_NE(centre[0], centre[1]) << "the decal shows on face 0";
  EXPECT_FALSE(TexturePreviewPending());
  EXPECT_TRUE(WindowEnvironment(kSlot)->flags & kEnvironmentDecompose) << "put back at the end";
  EXPECT_NE(std::find(phases.begin(), phases.end(), "Updating Surface Styles..."), phases.end());
}

// A check box clicked while a rendered pass runs is taken by the pass's poll. Snap and
// Auto Preview stop the pass and redraw the preview: without Auto Preview (after the
// click) the wire frame comes back; with it the stopped pass goes on.
TEST_F(DecalDialogTest, SnapAndAutoPreviewClickedDuringARenderedPassRedrawThePreview) {
  struct Case {
    std::int16_t item;
    bool autoPreview;  // before the click
  };
  for (const Case& c : {Case{29, false}, Case{29, true}, Case{37, true}, Case{37, false}}) {
    SCOPED_TRACE(testing::Message() << "item " << c.item << (c.autoPreview ? " with" : " without") << " auto preview");
    const std::int32_t index = WithDecals(NewObject(2), 1);
    for (std::int32_t f = 0; f <= O(index).lastFace; ++f) std::swap(O(index).points[4 * f + 2], O(index).points[4 * f + 3]);
    gDecalPreviewOptions = kTextureShowObject | kTextureShowMappingType | (c.autoPreview ? kTextureAutoPreview : 0);
    ClickDuringRender click(c.item);
    MaterialDialogUser user;
    user.Add(8071, [&](win32::HWND d) { click.Start(d); });
    user.Add(8071, [&](win32::HWND d) {
      EXPECT_TRUE(click.counter.stopped);
      const bool autoAfter = c.item == 37 ? !c.autoPreview : c.autoPreview;
      EXPECT_EQ((gTextureDialogOptions & kTextureAutoPreview) != 0, autoAfter);
      EXPECT_EQ(TexturePreviewPending(), !autoAfter) << "a stopped pass keeps its picture";
      if (c.item == 29) {
        EXPECT_TRUE(gTextureDialogOptions & kTextureSnap) << "the click toggled Snap";
      }
      EXPECT_EQ(click.Finished(), autoAfter) << click.counter.rows.size() << " rows of " << click.allRows;
      EXPECT_FALSE(click.SomeRowTwice()) << "a stopped pass goes on, not afresh";
      EXPECT_EQ(gPreviewType, autoAfter ? kPreviewRendered : kPreviewWireframe);
      DecalPress(d, cancel);
    });
    EXPECT_EQ(Run(user, index), 0);
  }
}

// A style chosen for a decal with Set Style... is the decal's alone: the window's current
// colour, which new objects get, stays what it was.
TEST_F(DecalDialogTest, SetStyleLeavesTheWindowsCurrentColour) {
  const std::vector<std::int16_t> styles = AddStyles(2);
  const std::int32_t index = WithDecals(NewObject(1), 1);
  ASSERT_NE(W().colorTable, nullptr);
  W().colorTable->currentColor = static_cast<std::int16_t>(styles[0] + 1);
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) { DecalPress(d, 18); });  // Set Style...
  user.Add(8003, [&](win32::HWND d) {
    W().surfaceStyles->currentItem = styles[1];
    DecalPress(d, ok);
  });
  user.Add(8071, [&](win32::HWND d) {
    EXPECT_EQ(gEditDecals.decals[0].style, styles[1]);
    EXPECT_EQ(W().colorTable->currentColor, styles[0] + 1);
    DecalPress(d, ok);
  });
  EXPECT_EQ(Run(user, index), 1);
  EXPECT_EQ(W().colorTable->currentColor, styles[0] + 1);
  DecalList stored{};
  ASSERT_EQ(GetObjectDecals(&O(index), O(index).ring, &stored), 0);
  EXPECT_EQ(stored.decals[0].style, styles[1]);
}

// With Show Mapping Type on, a drag from the decal's x axis turns the decal about the axis
// chosen in Axis / Plane (z): dragged round to the y axis, a quarter turn.
TEST_F(DecalDialogTest, DraggingAnAxisTurnsTheDecalAboutTheChosenAxis) {
  gDecalPreviewOptions = kTextureShowMappingType;
  gPreviewAxis = 2;
  const std::int32_t index = TwoSquaresWithADecal();
  MaterialDialogUser user;
  user.Add(8071, [&](win32::HWND d) {
    ASSERT_NEAR(gEditDecals.decals[0].rotation[2], 0, 1e-12);
    DecalDrag(d, DecalPanePoint(ModelPoint{1.5, 0, 0}), DecalPanePoint(ModelPoint{0, 1.5, 0}));
  });
  user.Add(8071, [&](win32::HWND d) {
    const DecalRecord& r = gEditDecals.decals[0];
    EXPECT_NEAR(r.rotation[2], M_PI / 2, 0.03);
    EXPECT_NEAR(r.rotation[0], 0, 1e-6);
    EXPECT_NEAR(r.rotation[1], 0, 1e-6);
    char text[64] = {};
    win32::GetDlgItemTextA(d, 12, text, sizeof text);
    EXPECT_NEAR(std::strtod(text, nullptr), 90, 2) << text;
    DecalPress(d, cancel);
  });
  EXPECT_EQ(Run(user, index), 0);
}

}  // namespace
