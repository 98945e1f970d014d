// The render, light and ruler option dialogs and the predefined materials, driven the
// user's way: clicks and keys posted at the items, then the dialog's answer, the
// settings and the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/units.h"
#include "kernel/kernel.h"
#include "base/unitsystems.h"
#include "model/colors.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/renderrecords.h"
#include "model/shaderlayer.h"
#include "model/shadertable.h"
#include "model/windows.h"
#include "platform/win32/commdlg.h"
#include "render/defaultscene.h"
#include "render/rendersettings.h"
#include "render/scenecache.h"
#include "base/filetypes.h"
#include "base/listpalettes.h"
#include "materials/styles.h"
#include "materials/textures.h"
#include "tests/render/dialog_window_fixture.h"
#include "shell/dialogtable.h"
#include "testpaths.h"
#include "tests/model/fixture_helpers.h"
#include "tests/render/style_records.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/palettes.h"
#include "tools/materials/materialfiles.h"
#include "tools/materials/optionsdialogs.h"
#include "tools/materials/shaderdialogs.h"
#include "tools/views/lightdialogs.h"
#include "tools/views/rulerdialog.h"
#include "ui/dialogkit.h"
#include "views/rulers.h"

namespace {

class OptionsRoad : public DialogWindowTest {
 protected:
  void SetUp() override {
    DialogWindowTest::SetUp();
    WindowRecord& w = W();
    if (!w.lights) {
      ASSERT_EQ(NewLightList(&w.lights), 0);
    }
    ASSERT_GE(AddLightRecord(w.lights, "Lamp"), 0);
    w.lights->currentItem = NamedItemAtPosition(w.lights, 0);
    w.rulers.flags = kRulerLeft | kRulerShowText | (2u << kRulerModeShift);
    w.rulers.module[0] = w.rulers.module[1] = 1;
    w.rulers.divisions[0] = w.rulers.divisions[1] = 4;
  }
  void TearDown() override {
    gEditedLight = nullptr;
    DialogWindowTest::TearDown();
  }
  static LightRecord* Lamp() { return LightAt(W().lights, W().lights->currentItem); }
};

// A dialog OK'd with its fields only visited leaves every value as it was: a light placed
// off the display grid keeps its place, its angles, intensity and map resolution; its
// glow keeps its distance and intensity; the crease angle stands.
TEST_F(OptionsRoad, UntouchedFieldsLeaveTheirValuesAlone) {
  LightRecord* l = Lamp();
  l->type = kConeLight;
  // Its shadow map made by the window's last render.
  l->flags = (l->flags | kLightShadows | kLightGlow | kLightGlowRadius | kLightShadowValid | kLightShadowComputed) &
             ~(kLightUseSun | kLightHardShadows);
  const double location[3] = {12.3, -7.77, 100.01}, interest[3] = {1.01, 2.02, 3.03};
  std::memcpy(l->location, location, sizeof location);
  std::memcpy(l->centreOfInterest, interest, sizeof interest);
  const double degree = 3.14159265358979323846 / 180;
  l->outerAngle = static_cast<float>(61.2345 * degree);
  l->innerAngle = static_cast<float>(40.6789 * degree);
  l->intensity = 0.123456f;
  l->mapResolution = 1.23456f;
  l->shadowSoftness = 3;
  l->glowRadius = 7.77f;
  l->glowIntensity = 0.123456f;
  const LightRecord light = *l;
  RenderSettings& r = W().renderSettings;
  r.lumenFieldType = 4;
  r.smoothing.flags = static_cast<std::int32_t>(0x80000000u | 0x10000000u | 0x8u | 0x2u);
  r.smoothing.creaseAngle = static_cast<float>(33.3333 * degree);
  const SmoothingOptions smoothing = r.smoothing;

  // Every field of Light Parameters visited in turn, then Glow Options... and its fields.
  dialogtest::Script script;
  script.Add(3005, [](win32::HWND d) {
    for (int item : {5, 6, 7, 8, 12, 13, 14, 27, 56, 57, 4}) dialogtest::ClickItem(d, item);
  });
  script.Add(3005, [](win32::HWND d) { dialogtest::ClickItem(d, 64); });
  script.Add(8066, [](win32::HWND d) {
    dialogtest::ClickItem(d, 5);
    dialogtest::ClickItem(d, 4);
  });
  script.Add(8066, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Add(3005, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Install();
  EXPECT_EQ(RunDialog(3005), 1);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(l->location[k], location[k]) << k;
    EXPECT_EQ(l->centreOfInterest[k], interest[k]) << k;
  }
  EXPECT_EQ(l->outerAngle, light.outerAngle);
  EXPECT_EQ(l->innerAngle, light.innerAngle);
  EXPECT_EQ(l->intensity, light.intensity);
  EXPECT_EQ(l->mapResolution, light.mapResolution);
  EXPECT_EQ(l->glowRadius, light.glowRadius);
  EXPECT_EQ(l->glowIntensity, light.glowIntensity);
  // The preview rendered with its own kernel light; the window's shadow map stands.
  EXPECT_EQ(l->flags, light.flags) << "the shadow map still good";
  EXPECT_EQ(std::memcmp(l, &light, sizeof light), 0) << "the whole light";

  // Smoothing Options from LumenField Options: the crease angle's field visited, OK.
  dialogtest::Script smooth;
  smooth.Add(8052, [](win32::HWND d) { dialogtest::ClickItem(d, 12); });
  smooth.Add(8048, [](win32::HWND d) {
    dialogtest::ClickItem(d, 17);
    dialogtest::ClickItem(d, ok);
  });
  smooth.Add(8052, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  smooth.Install();
  EXPECT_EQ(RunDialog(8052), 1);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : smooth.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(smooth.Done()) << "steps run: " << smooth.next;
  EXPECT_EQ(r.smoothing.creaseAngle, smoothing.creaseAngle);
  EXPECT_EQ(r.smoothing.flags, smoothing.flags);
}

// Twenty lights in the Lights dialog: its scroll bar brings the last ones into the
// list, where a click makes one current and Edit... opens it.
TEST_F(OptionsRoad, TheLightsListScrollsToEveryLight) {
  NamedList* lights = W().lights;
  for (int i = 2; i <= 20; ++i) ASSERT_GE(AddLightRecord(lights, ("Light " + std::to_string(i)).c_str()), 0);
  lights->currentItem = lights->firstItem;
  ASSERT_EQ(CountNamedItems(lights), 20);
  Rect list{};
  std::string edited;
  dialogtest::Script script;
  script.Add(3004, [&](win32::HWND d) {
    GetDialogItemRect(d, 11, &list);
    // The bar's page-down part, above its down arrow, twice.
    const win32::POINT page = dialogtest::ScreenPoint(d, Point{list.right - 8, list.bottom - 24});
    dialogtest::ClickAt(page);
  });
  script.Add(3004, [&](win32::HWND d) {
    dialogtest::ClickAt(dialogtest::ScreenPoint(d, Point{list.right - 8, list.bottom - 24}));
  });
  script.Add(3004, [&](win32::HWND d) {
    // The last whole row of the list, on the light's name.
    const int row = VisibleListRows(list) - 1;
    dialogtest::ClickAt(dialogtest::ScreenPoint(d, Point{list.left + 40, list.top + 24 + 12 * row + 6}));
  });
  script.Add(3004, [](win32::HWND d) { dialogtest::ClickItem(d, 6); });  // Edit...
  script.Add(3005, [&](win32::HWND d) {
    edited = dialogtest::ItemText(d, 4);
    dialogtest::ClickItem(d, cancel);
  });
  script.Add(3004, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Install();
  EXPECT_EQ(RunDialog(3004), 1);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  EXPECT_STREQ(NamedItemAt(lights, lights->currentItem)->name, "Light 20");
  EXPECT_EQ(edited, "Light 20");
}

// Light Parameters' fields follow what the light can use: the map resolution is editable
// with soft shadows only. Use Sun Settings clicked from a location field takes the field
// as typed first: a refused one holds the click back with its message; a changed one is
// kept and holds the click back too; the next click turns the light distant.
TEST_F(OptionsRoad, LightParametersFieldsFollowTheShadowTypeAndTheSun) {
  LightRecord* l = Lamp();
  l->type = kConeLight;
  l->flags = (l->flags | kLightShadows | kLightShadowValid) & ~(kLightUseSun | kLightHardShadows);
  auto editable = [](win32::HWND d, int item) {
    std::int16_t kind = 0;
    GetDialogItemKind(d, static_cast<std::int16_t>(item), &kind);
    return kind == editText;
  };
  constexpr int kShadowSlot = 2;
  std::vector<std::string> messages;
  std::vector<bool> mapEditable;
  bool sunAfterRefusal = true, sunAfterChange = true, checkedAfterChange = true;
  W().renderSettings.renderMode = 3;
  dialogtest::Script script;
  script.Add(3005, [&](win32::HWND d) { mapEditable.push_back(editable(d, 27)); });
  script.Choose(3005, kShadowSlot, 2);  // "Hard (Raytraced)"
  script.Add(3005, [&](win32::HWND d) { mapEditable.push_back(editable(d, 27)); });
  script.Choose(3005, kShadowSlot, 1);  // "Soft (Mapped)"
  script.Add(3005, [&](win32::HWND d) {
    mapEditable.push_back(editable(d, 27));
    dialogtest::ClickItem(d, 6);
  });
  script.Add(3005, [](win32::HWND d) {
    dialogtest::TypeOverField("abc");
    dialogtest::ClickItem(d, 47);
  });
  script.Add(2922, [&](win32::HWND alert) {
    messages.push_back(dialogtest::ItemText(alert, 2));
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Add(3005, [&](win32::HWND d) {
    sunAfterRefusal = (l->flags & kLightUseSun) != 0;
    EXPECT_TRUE(dialogtest::ItemFocused(d, 6)) << "the refused location keeps the focus";
    dialogtest::TypeOverField("5'");
    dialogtest::ClickItem(d, 47);
  });
  script.Add(3005, [&](win32::HWND d) {
    sunAfterChange = (l->flags & kLightUseSun) != 0;
    checkedAfterChange = dialogtest::ItemChecked(d, 47);
    EXPECT_TRUE(dialogtest::ItemFocused(d, 6)) << "the changed location keeps the focus";
    dialogtest::ClickItem(d, 47);
  });
  script.Add(3005, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Install();
  EXPECT_EQ(RunDialog(3005), 1);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  EXPECT_EQ(mapEditable, (std::vector<bool>{true, false, true})) << "soft, hard, soft";
  EXPECT_EQ(messages.size(), 1u) << "the refused location is told";
  EXPECT_FALSE(sunAfterRefusal);
  EXPECT_FALSE(sunAfterChange) << "a changed location holds the click back";
  EXPECT_FALSE(checkedAfterChange);
  EXPECT_EQ(W().renderSettings.renderMode, 5) << "the kernel lights follow their types from now on";
  EXPECT_DOUBLE_EQ(l->location[0], 60);
  EXPECT_NE(l->flags & kLightUseSun, 0u);
  EXPECT_EQ(l->type, kDistantLight);
  EXPECT_EQ(l->flags & kLightShadowValid, 0u) << "moved: its shadow map is made again";
}

// Glow Options from Light Parameters' Glow Options...: a distance typed and then "Use
// Light's Distance" clicked keeps the typed distance.
TEST_F(OptionsRoad, UseLightsDistanceKeepsATypedDistance) {
  LightRecord* l = Lamp();
  l->type = kConeLight;
  l->flags = (l->flags | kLightGlow | kLightGlowRadius) & ~kLightUseSun;
  l->glowRadius = 24;
  std::string label;
  dialogtest::Script script;
  script.Add(3005, [](win32::HWND d) { dialogtest::ClickItem(d, 64); });
  script.Add(8066, [&](win32::HWND d) {
    label = dialogtest::ItemText(d, 11);
    dialogtest::ClickItem(d, 5);
  });
  script.Add(8066, [](win32::HWND d) {
    dialogtest::TypeOverField("30");
    dialogtest::ClickItem(d, 11);
  });
  script.Add(8066, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Add(3005, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Install();
  EXPECT_EQ(RunDialog(3005), 1);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  EXPECT_EQ(label, "Use Light's Distance");
  EXPECT_FLOAT_EQ(l->glowRadius, 30);
  EXPECT_EQ(l->flags & kLightGlowRadius, 0u);
}

// LumenField Options opens with "Show Estimated Memory Requirements" disabled and
// unchecked, the setting with it; switching Set Image Size on and off again lets it be
// changed. Cancel gives the setting back.
TEST_F(OptionsRoad, ShowEstimatedMemoryWaitsForSetImageSize) {
  RenderSettings& r = W().renderSettings;
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  r.flags &= ~kRenderSetImageSize;
  e->flags &= ~kEnvironmentShowEstimate;
  constexpr int kSetImageSize = 18, kShowEstimate = 28;
  std::vector<int> enabled;
  bool checked = false;
  dialogtest::Script script;
  script.Add(8052, [&](win32::HWND d) {
    enabled.push_back(IsDialogButtonEnabled(d, kShowEstimate));
    dialogtest::ClickItem(d, kSetImageSize);
  });
  script.Add(8052, [&](win32::HWND d) {
    enabled.push_back(IsDialogButtonEnabled(d, kShowEstimate));
    dialogtest::ClickItem(d, kSetImageSize);
  });
  script.Add(8052, [&](win32::HWND d) {
    enabled.push_back(IsDialogButtonEnabled(d, kShowEstimate));
    dialogtest::ClickItem(d, kShowEstimate);
  });
  script.Add(8052, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Install();
  EXPECT_EQ(RunDialog(8052), 1);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  EXPECT_EQ(enabled, (std::vector<int>{0, 0, 1})) << "opening, Set Image Size on, off";
  EXPECT_NE(e->flags & kEnvironmentShowEstimate, 0);

  dialogtest::Script again;
  again.Add(8052, [&](win32::HWND d) {
    checked = dialogtest::ItemChecked(d, kShowEstimate);
    enabled.push_back(IsDialogButtonEnabled(d, kShowEstimate));
    dialogtest::ClickItem(d, cancel);
  });
  again.Install();
  EXPECT_EQ(RunDialog(8052), 0);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : again.failures) ADD_FAILURE() << f;
  EXPECT_FALSE(checked) << "the box starts unchecked";
  EXPECT_EQ(enabled.back(), 0);
  EXPECT_NE(e->flags & kEnvironmentShowEstimate, 0) << "Cancel gives the setting back";

  dialogtest::Script third;
  third.Add(8052, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  third.Install();
  EXPECT_EQ(RunDialog(8052), 1);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : third.failures) ADD_FAILURE() << f;
  EXPECT_EQ(e->flags & kEnvironmentShowEstimate, 0) << "OK keeps what the box showed";
}

// A rendering type refused because the environment resolution typed is out of range: the
// type stays, and its pop-up shows it as it did before the choice.
TEST_F(OptionsRoad, ARefusedRenderingTypeLeavesItsPopupShowingTheTypeKept) {
  RenderSettings& r = W().renderSettings;
  r.lumenFieldType = 4;
  r.flags |= kRenderReflections;
  r.reflectionMode = 2;
  constexpr int kTypeSlot = 1, kResolution = 16;
  auto boxPixels = [](win32::HWND d) {
    std::vector<std::uint32_t> px;
    win32::RECT box{};
    if (!dialogtest::PopupScreenRect(d, kTypeSlot, &box)) return px;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) px.push_back(host::headless::Pixel(x, y));
    return px;
  };
  std::vector<std::uint32_t> opened, after;
  bool focused = false;
  int alerts = 0;
  dialogtest::Script script;
  script.Add(8052, [&](win32::HWND d) {
    opened = boxPixels(d);
    EXPECT_TRUE(dialogtest::ItemFocused(d, kResolution));
    dialogtest::TypeOverField("3");
  });
  script.Choose(8052, kTypeSlot, 1);  // "Flat"
  script.Add(dialogtest::kAnyDialog, [&](win32::HWND) {
    ++alerts;
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Add(8052, [&](win32::HWND d) {
    after = boxPixels(d);
    focused = dialogtest::ItemFocused(d, kResolution);
    dialogtest::ClickItem(d, cancel);
  });
  script.Install();
  EXPECT_EQ(RunDialog(8052), 0);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  EXPECT_EQ(alerts, 1) << "the resolution is told";
  EXPECT_TRUE(focused);
  EXPECT_EQ(r.lumenFieldType, 4);
  ASSERT_FALSE(opened.empty());
  EXPECT_TRUE(after == opened) << "the pop-up shows the type kept";
}

// An image background whose picture was moved: its Options... asks for the file, and
// the image options wait until it is found; a picture found where it was opens them.
// Its pop-up, opened and left without a choice, still shows "Image".
TEST_F(OptionsRoad, AnImageBackgroundIsFoundBeforeItsOptions) {
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  RenderSettings& r = W().renderSettings;
  r.lumenFieldType = 4;
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  std::int16_t version = 0;
  GetShaderParameterVersion(kShaderBackground, 3, &version);
  ASSERT_EQ(InitShaderLayer(&e->background, kShaderBackground, 3, version), 0);
  const std::string folder = std::string(KELVQ_TEST_DATA_DIR) + "/render";
  PointReferenceAtBmp(e->background.parameters, folder, "moved away.bmp");
  ShaderTableEntry* entry = nullptr;
  ASSERT_GE(GetShaderEntry(kShaderBackground, 3, &entry), 0);
  constexpr int kBackgroundSlot = 3, kBackgroundOptions = 10;
  auto boxPixels = [](win32::HWND d) {
    std::vector<std::uint32_t> pixels;
    win32::RECT box{};
    if (!dialogtest::PopupScreenRect(d, kBackgroundSlot, &box)) return pixels;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) pixels.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
    return pixels;
  };
  std::vector<std::uint32_t> shown, left;
  std::string asked;
  bool imageOptions = false;
  dialogtest::Script script;
  script.Add(8052, [&](win32::HWND d) {
    shown = boxPixels(d);
    dialogtest::ClickPopup(d, kBackgroundSlot);
  });
  script.Add(8052, [](win32::HWND) { host::headless::PressKey(win32::VK_ESCAPE); });
  script.Add(8052, [&](win32::HWND d) {
    left = boxPixels(d);
    dialogtest::ClickItem(d, kBackgroundOptions);
  });
  script.Add(173, [&](win32::HWND alert) {
    asked = dialogtest::ItemText(alert, 3);
    dialogtest::ClickItem(alert, cancel);  // not now
  });
  script.Add(8052, [&](win32::HWND d) {
    PointReferenceAtBmp(e->background.parameters, folder, "bricks.bmp");
    dialogtest::ClickItem(d, kBackgroundOptions);
  });
  script.Add(entry->dialogId, [&](win32::HWND d) {
    imageOptions = true;
    dialogtest::ClickItem(d, cancel);
  });
  script.Add(8052, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
  script.Install();
  EXPECT_EQ(RunDialog(8052), 0);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(left == shown) << "the box left as it was";
  EXPECT_EQ(asked, "Cannot Find Background Image \"moved away.bmp\". Please Locate The File.");
  EXPECT_TRUE(imageOptions);
}

// Project Color's Options... edits the window's background colour as the layer's own:
// the colour picked is the window's, and the layer keeps it when its pop-up goes to
// another background and back.
TEST_F(OptionsRoad, ProjectColorIsEditedAsTheBackgroundLayer) {
  RenderSettings& r = W().renderSettings;
  r.lumenFieldType = 4;
  EnvironmentSettings* e = WindowEnvironment(kSlot);
  ASSERT_NE(e, nullptr);
  std::int16_t version = 0;
  GetShaderParameterVersion(kShaderBackground, 13, &version);
  ASSERT_EQ(InitShaderLayer(&e->background, kShaderBackground, 13, version), 0);
  WindowColorTable* table = W().colorTable;
  ASSERT_TRUE(table && table->palette);
  constexpr int kBackgroundSlot = 3, kBackgroundOptions = 10;
  RGBColor window{};
  float back = -1;
  dialogtest::Script script;
  script.Add(8052, [](win32::HWND d) { dialogtest::ClickItem(d, kBackgroundOptions); });
  script.Add(dialogtest::kAnyWait, [](win32::HWND) {
    win32::HWND colours = win32::GetActiveWindow();
    win32::SetFocus(win32::GetDlgItem(colours, win32::COLOR_RED));
    win32::SendDlgItemMessageA(colours, win32::COLOR_RED, win32::EM_SETSEL, 0, -1);
    host::headless::Type("200");
    host::headless::PressKey(win32::VK_RETURN);
  });
  script.Add(8052, [&](win32::HWND) { window = GetEntryColor(table->palette, 4); });
  script.Choose(8052, kBackgroundSlot, 1);  // "Plain Color"
  script.Choose(8052, kBackgroundSlot, 2);  // "Project Color"
  script.Add(8052, [&](win32::HWND d) {
    std::memcpy(&back, e->background.parameters, sizeof back);
    dialogtest::ClickItem(d, ok);
  });
  script.Install();
  EXPECT_EQ(RunDialog(8052), 1);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  EXPECT_EQ(window.red >> 8, 200) << "the window's background colour";
  EXPECT_EQ(e->background.kind, 13);
  EXPECT_NEAR(back, 200 / 255.0f, 0.005f) << "the layer kept the colour picked";
}

// Cancel, clicked while a field holds a value its dialog refuses, closes the dialog and
// gives everything back, with no range message on the way.
TEST_F(OptionsRoad, CancelClosesWhateverTheFieldHolds) {
  struct Case {
    const char* name;
    std::int32_t dialog;
    int field;
    const char* typed;
    std::function<void()> before;  // the dialog's state made ready
    std::function<std::string()> state;  // what Cancel must give back
  };
  RenderSettings& r = W().renderSettings;
  auto raytrace = [&r] { return std::to_string(r.maxRecursiveRays) + "/" + std::to_string(r.maxVolumeDepth); };
  auto smoothing = [&r] {
    return std::to_string(r.smoothing.flags) + "/" + std::to_string(r.smoothing.creaseAngle) + "/" +
           std::to_string(r.smoothing.minimumSides) + "/" + std::to_string(r.smoothing.maximumSides);
  };
  auto light = [] {
    const LightRecord* l = Lamp();
    return std::to_string(l->intensity) + "/" + std::to_string(l->glowIntensity) + "/" + std::to_string(l->flags);
  };
  auto rulers = [] {
    const RulerSettings& u = W().rulers;
    return std::to_string(u.module[0]) + "/" + std::to_string(u.module[1]) + "/" + std::to_string(u.flags);
  };
  const Case cases[] = {
      {"Raytrace Options", 8045, 4, "99999", nullptr, raytrace},
      {"Smoothing Options", 8048, 17, "999", [&r] { r.smoothing.flags |= 0x80000000u | 0x8u; }, smoothing},
      {"Light Parameters", 3005, 5, "x", nullptr, light},
      {"Glow Options", 8066, 4, "-5", [] { gEditedLight = Lamp(); }, light},
      {"Ruler Options", kRulerOptionsDialog, 36, "0", nullptr, rulers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) c.before();
    const std::string before = c.state();
    dialogtest::Script script;
    script.Add(c.dialog, [&](win32::HWND d) {
      dialogtest::ClickItem(d, c.field);
      dialogtest::TypeOverField(c.typed);
    });
    script.Add(c.dialog, [&](win32::HWND d) {
      EXPECT_EQ(dialogtest::ItemText(d, c.field), c.typed);
      dialogtest::ClickItem(d, cancel);
    });
    script.Install();
    const std::int32_t result = RunDialog(c.dialog);
    host::headless::SetIdleHandler(nullptr);
    for (const std::string& f : script.failures) ADD_FAILURE() << f;
    EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gDialogDepth, -1) << "closed";
    EXPECT_TRUE(c.state() == before) << "given back";
    gEditedLight = nullptr;
  }
}

// OK refused for a field's value (the range message, answered), then Cancel: the dialog
// closes and gives everything back; the message does not come again.
TEST_F(OptionsRoad, CancelAfterARefusedOkCloses) {
  struct Case {
    const char* name;
    std::int32_t dialog;
    int field;
    const char* typed;
    std::function<void()> before;
  };
  RenderSettings& r = W().renderSettings;
  const Case cases[] = {
      {"Smoothing Options", 8048, 17, "999", [&r] { r.smoothing.flags |= 0x80000000u | 0x8u; }},
      {"Ruler Options", kRulerOptionsDialog, 36, "0", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) c.before();
    int messages = 0;
    dialogtest::Script script;
    script.Add(c.dialog, [&](win32::HWND d) {
      dialogtest::ClickItem(d, c.field);
      dialogtest::TypeOverField(c.typed);
    });
    script.Add(c.dialog, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    script.Add(dialogtest::kAnyDialog, [&](win32::HWND alert) {
      ++messages;
      EXPECT_EQ(gDialogDepth, 1) << "the range message over the dialog";
      dialogtest::ClickItem(alert, 1);
    });
    script.Add(c.dialog, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
    script.Install();
    const std::int32_t result = RunDialog(c.dialog);
    host::headless::SetIdleHandler(nullptr);
    for (const std::string& f : script.failures) ADD_FAILURE() << f;
    EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gDialogDepth, -1) << "closed";
  }
}

// The shipped metals, shown in Predefined Material's strip as the user picks their
// category from the pop-up: each is its own colour, none a blown-out white; a double
// click applies Gold to the edited style.
TEST_F(OptionsRoad, TheShippedMetalsShowTheirOwnColours) {
  std::string folder;
  ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("shipped", &folder));
  const std::string shipped = kelvq_testpaths::BuildDir() + "/support/kelv\xC2\xB7Q Materials";
  for (const char* name : {"Metals.qmt", "Glass.qmt"})
    std::filesystem::copy_file(shipped + "/" + name, folder + "/" + name);
  ASSERT_EQ(GetWorkingDirNumber(folder.c_str(), &gMaterialsFolder), noErr);
  SurfaceStyle* edited = AppendStyleRecord(W().surfaceStyles, "Edited");
  ASSERT_NE(edited, nullptr);
  gEditedSurfaceStyle = edited;
  struct Mean {
    double red = 0, green = 0, blue = 0, white = 0;  // white: the share of near-white pixels
  };
  std::vector<std::string> names;
  std::vector<Mean> means;
  dialogtest::Script script;
  script.Choose(8046, 0, 2);  // "Metals.qmt", after "Glass.qmt"
  script.Add(8046, [&](win32::HWND d) {
    const win32::RECT strip = dialogtest::ItemScreenRect(d, 10);
    for (int slot = 0; slot < 4; ++slot) {
      // The middle of the slot's 64-pixel picture: the sphere's lit face.
      Mean m;
      int n = 0;
      for (int y = 16; y < 48; ++y)
        for (int x = 16; x < 48; ++x) {
          const std::uint32_t p = host::headless::Pixel(strip.left + 4 + 69 * slot + x, strip.top + 5 + y);
          const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
          m.red += r, m.green += g, m.blue += b;
          m.white += std::min({r, g, b}) > 240;
          ++n;
        }
      m.red /= n, m.green /= n, m.blue /= n, m.white /= n;
      means.push_back(m);
    }
    MaterialCategory* c = &gMaterialCategories[1];
    for (std::int16_t p = 0; p < CountNamedItems(&c->materials); ++p)
      names.push_back(NamedItemAt(&c->materials, NamedItemAtPosition(&c->materials, p))->name);
    // Gold, double-clicked.
    const win32::POINT gold{strip.left + 4 + 32, strip.top + 5 + 32};
    dialogtest::ClickAt(gold);
    dialogtest::ClickAt(gold);
  });
  script.Install();
  EXPECT_EQ(RunDialog(8046), 1) << "the double click applies";
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  gEditedSurfaceStyle = nullptr;
  ClearMaterialCategories();
  gMaterialsFolder = -1;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  ASSERT_EQ(names, (std::vector<std::string>{"Gold", "Silver", "Copper", "Aluminium"}));
  ASSERT_EQ(means.size(), 4u);
  for (std::size_t i = 0; i < means.size(); ++i) {
    SCOPED_TRACE(names[i]);
    const Mean& m = means[i];
    EXPECT_LT(m.white, 0.2) << "not blown out";
  }
  const Mean &gold = means[0], &silver = means[1], &copper = means[2], &aluminium = means[3];
  EXPECT_GT(gold.red, gold.blue * 1.5) << "gold is yellow";
  EXPECT_GT(gold.green, gold.blue * 1.2);
  EXPECT_GT(copper.red, copper.green * 1.2) << "copper is red";
  for (const Mean* grey : {&silver, &aluminium}) {
    EXPECT_LT(std::max({grey->red, grey->green, grey->blue}) - std::min({grey->red, grey->green, grey->blue}),
              0.15 * grey->red) << "silver and aluminium are grey";
  }
  ShaderTableEntry* conductor = nullptr;
  ASSERT_GE(GetShaderEntry(1, edited->reflectance.kind, &conductor), 0);
  EXPECT_STREQ(conductor->name, "conductor");
  float n[3] = {};
  std::memcpy(n, edited->reflectance.parameters + 5 * 4, sizeof n);
  EXPECT_FLOAT_EQ(n[0], 0.186f) << "gold's refraction";
  EXPECT_STREQ(edited->header.name, "Edited");
}

// A style whose image texture is missing: the panel that makes it comes up over Surface
// Style Parameters and goes; what it covered is drawn again whole, its frame gone and the
// labels under it back, as a full repaint of the dialog draws them.
TEST_F(OptionsRoad, TheTexturePanelLeavesTheStyleDialogWhole) {
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  EmptyTextureCache();
  SurfaceStyle* style = AppendStyleRecord(W().surfaceStyles, "Bricks");
  ASSERT_NE(style, nullptr);
  W().surfaceStyles->currentItem = static_cast<std::int16_t>(W().surfaceStyles->lastIndex);
  std::int16_t version = 0;
  GetShaderParameterVersion(0, 1, &version);
  ASSERT_EQ(InitShaderLayer(&style->colour, 0, 1, version), 0);  // wrapped image
  PointReferenceAtBmp(style->colour.parameters, std::string(KELVQ_TEST_DATA_DIR) + "/render", "bricks.bmp");
  // The dialog's pixels, the preview left out (it may go on rendering).
  auto pixels = [](win32::HWND d) {
    win32::RECT r{}, preview = dialogtest::ItemScreenRect(d, 10);
    win32::GetWindowRect(d, &r);
    std::vector<std::uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const win32::POINT p{x, y};
        if (!win32::PtInRect(&preview, p)) out.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
      }
    return out;
  };
  std::vector<std::uint32_t> afterPanel, repainted;
  bool panel = false;
  dialogtest::Script script;
  script.Add(8010, [&](win32::HWND d) {
    panel = GetStyleTexture(style->colour.parameters, nullptr, kMapImage, 0, 0, 0, 3, 0) == 1;
    afterPanel = pixels(d);
    win32::InvalidateRect(d, nullptr, win32::TRUE);
  });
  script.Add(8010, [&](win32::HWND d) {
    repainted = pixels(d);
    dialogtest::ClickItem(d, cancel);
  });
  script.Install();
  RunDialog(8010);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  EmptyTextureCache();
  EXPECT_TRUE(panel) << "the panel made the texture";
  ASSERT_EQ(afterPanel.size(), repainted.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < afterPanel.size(); ++i) differing += afterPanel[i] != repainted[i];
  EXPECT_EQ(differing, 0u) << "pixels left by the panel";
}

// Raytrace Options' two percentages have their sliders: a drag moves the field with it and
// OK keeps the slider's value; a typed percentage moves its slider.
TEST_F(OptionsRoad, TheRaytracePercentagesFollowTheirSliders) {
  RenderSettings& r = W().renderSettings;
  r.minRayContribution = 0.1f;
  r.antialiasThreshold = 0.2f;
  constexpr int kContribution = 7, kThreshold = 8, kContributionSlider = 9, kThresholdSlider = 10;
  // Where the thumb's point is: the dark pixels of the slider's lowest rows, below its track.
  auto thumb = [](win32::HWND d, int item) {
    const win32::RECT box = dialogtest::ItemScreenRect(d, item);
    int sum = 0, n = 0;
    for (int x = box.left; x < box.right; ++x)
      for (int y = box.bottom - 3; y < box.bottom; ++y)
        if ((host::headless::Pixel(x, y) & 0xFFFFFF) == 0) sum += x - box.left, ++n;
    return n ? sum / n : -1;
  };
  std::string dragged;
  int thresholdThumb = -1, movedThumb = -1;
  dialogtest::Script script;
  script.Add(8045, [&](win32::HWND d) {
    EXPECT_EQ(dialogtest::ItemText(d, kContribution), "10");
    thresholdThumb = thumb(d, kThresholdSlider);
    const win32::RECT box = dialogtest::ItemScreenRect(d, kContributionSlider);
    host::headless::MoveMouse(box.left + (box.right - box.left) / 10, (box.top + box.bottom) / 2);
    host::headless::PressButton();
  });
  script.Add(8045, [](win32::HWND d) {
    const win32::RECT box = dialogtest::ItemScreenRect(d, kContributionSlider);
    host::headless::MoveMouse(box.left + (box.right - box.left) * 3 / 4, (box.top + box.bottom) / 2);
  });
  script.Add(8045, [](win32::HWND) { host::headless::ReleaseButton(); });
  script.Add(8045, [&](win32::HWND d) {
    dragged = dialogtest::ItemText(d, kContribution);
    dialogtest::ClickItem(d, kThreshold);
    dialogtest::TypeOverField("90");
    host::headless::PressKey(win32::VK_TAB);
  });
  script.Add(8045, [&](win32::HWND d) {
    movedThumb = thumb(d, kThresholdSlider);
    dialogtest::ClickItem(d, ok);
  });
  script.Install();
  EXPECT_EQ(RunDialog(8045), 1);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  const int percent = std::atoi(dragged.c_str());
  EXPECT_GT(percent, 50) << "the field follows the drag: " << dragged;
  EXPECT_FLOAT_EQ(r.minRayContribution, static_cast<float>(percent) / 100);
  EXPECT_FLOAT_EQ(r.antialiasThreshold, 0.9f);
  EXPECT_GT(movedThumb, thresholdThumb + 20) << "the thumb went right with the typed 90";
}

// LumenField Options' pop-ups chosen the user's way show their whole labels: no letter of
// "Full Z-Buffer", "Project Color" or "Spherical Environment" under the arrow, and the
// reflections box inside the frame of its group.
TEST_F(OptionsRoad, PopupLabelsStayClearOfTheirArrows) {
  RenderSettings& r = W().renderSettings;
  r.lumenFieldType = 4;
  r.flags |= kRenderReflections;
  r.reflectionMode = 0;
  constexpr int kTypeSlot = 1, kBackgroundSlot = 3, kReflectionSlot = 4, kEffectsFrame = 20;
  // Dark pixels of the box's upper rows, above the arrow, within the arrow's columns.
  auto underArrow = [](win32::HWND d, int slot) {
    win32::RECT box{};
    if (!dialogtest::PopupScreenRect(d, slot, &box)) return -1;
    int dark = 0;
    for (int y = box.top + 1; y < box.top + 6; ++y)
      for (int x = box.right - 13; x < box.right - 1; ++x) dark += (host::headless::Pixel(x, y) & 0xFFFFFF) == 0;
    return dark;
  };
  std::vector<int> dark;
  bool inFrame = false;
  dialogtest::Script script;
  script.Choose(8052, kTypeSlot, 5);        // "Full Z-Buffer"
  script.Choose(8052, kBackgroundSlot, 2);  // "Project Color"
  script.Choose(8052, kReflectionSlot, 3);  // "Spherical Environment"
  script.Add(8052, [&](win32::HWND d) {
    for (int slot : {kTypeSlot, kBackgroundSlot, kReflectionSlot}) dark.push_back(underArrow(d, slot));
    win32::RECT box{}, frame = dialogtest::ItemScreenRect(d, kEffectsFrame);
    inFrame = dialogtest::PopupScreenRect(d, kReflectionSlot, &box) && box.right < frame.right - 1;
    dialogtest::ClickItem(d, cancel);
  });
  script.Install();
  EXPECT_EQ(RunDialog(8052), 0);
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
  EXPECT_EQ(dark, (std::vector<int>{0, 0, 0})) << "type, background, reflections";
  EXPECT_TRUE(inFrame) << "the reflections box inside its group's frame";
}

// A number field the user empties reads as 0 and is checked against its bounds like any
// value: below them OK shows the range and the dialog stays with the setting as it was (a
// number typed then is taken); within them 0 is taken.
TEST_F(OptionsRoad, AnEmptiedNumberFieldReadsAsZero) {
  RenderSettings& r = W().renderSettings;
  r.maxRecursiveRays = 5;
  Lamp()->intensity = 0.5f;
  struct Case {
    const char* name;
    std::int32_t dialog;
    int field;
    const char* message;  // "" when 0 is taken
    const char* typed;
    std::function<double()> setting;
    double before, after;
  };
  const Case cases[] = {
      {"Raytrace Options", 8045, 4, "Invalid Value. Value Must Be Between 1 And 64.", "7",
       [&r] { return r.maxRecursiveRays; }, 5, 7},
      {"Light Parameters", 3005, 5, "", "", [] { return Lamp()->intensity; }, 0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    double during = -1;
    dialogtest::Script script;
    script.Add(c.dialog, [&c](win32::HWND d) {
      dialogtest::ClickItem(d, c.field);
      dialogtest::TypeOverField("");
      host::headless::PressKey(win32::VK_DELETE);
      dialogtest::ClickItem(d, ok);
    });
    if (c.message[0]) {
      script.Add(2000, [&](win32::HWND alert) {
        message = dialogtest::ItemText(alert, 2);
        host::headless::PressKey(win32::VK_RETURN);
      });
      script.Add(c.dialog, [&](win32::HWND d) {
        during = c.setting();
        EXPECT_TRUE(dialogtest::ItemFocused(d, c.field)) << "the emptied field keeps the focus";
        dialogtest::TypeOverField(c.typed);
        dialogtest::ClickItem(d, ok);
      });
    }
    script.Install();
    EXPECT_EQ(RunDialog(c.dialog), 1);
    host::headless::SetIdleHandler(nullptr);
    for (const std::string& f : script.failures) ADD_FAILURE() << f;
    EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
    EXPECT_EQ(message, c.message);
    if (c.message[0]) { EXPECT_DOUBLE_EQ(during, c.before); }
    EXPECT_DOUBLE_EQ(c.setting(), c.after);
  }
}

// A bump-mapped style's preview in Surface Style Parameters samples the bump map as the
// style asks: point sampling when its option is on, and whatever the image's width.
TEST_F(OptionsRoad, TheBumpMapPreviewKeepsTheStylesSampling) {
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  SurfaceStyle* style = AppendStyleRecord(W().surfaceStyles, "Bumps");
  ASSERT_NE(style, nullptr);
  W().surfaceStyles->currentItem = static_cast<std::int16_t>(W().surfaceStyles->lastIndex);
  struct Case {
    const char* what;
    std::int32_t options;  // the bump map's own flags: bit 1 point sampling
    std::int16_t cropWidth;
  };
  const Case cases[] = {{"point sampled", 1, 64}, {"filtered, an odd width", 0, 63}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyTextureCache();
    std::int16_t version = 0;
    GetShaderParameterVersion(3, 1, &version);
    ASSERT_EQ(InitShaderLayer(&style->displacement, 3, 1, version), 0);  // wrapped bump map
    PointReferenceAtBmp(style->displacement.parameters, std::string(KELVQ_TEST_DATA_DIR) + "/render", "bricks.bmp");
    ImageMapReference ref;
    ReadImageMapReference(style->displacement.parameters, &ref);
    ref.width = ref.height = 64;
    ref.crop[0] = ref.crop[1] = 0;
    ref.crop[2] = 64;
    ref.crop[3] = c.cropWidth;
    WriteImageMapReference(ref, style->displacement.parameters);
    // After the crop's width, height, scale and amplitude.
    std::memcpy(style->displacement.parameters + kImageMapReferenceSize + 16, &c.options, 4);
    std::int32_t sampled = -1;
    dialogtest::Script script;
    script.Add(8010, [&](win32::HWND d) {
      const char* component = nullptr;
      int count = 0;
      const char** names = nullptr;
      int* types = nullptr;
      void** values = nullptr;
      LiGetDisplacementParameterTable(gPreviewObjectState, &component, &count, &names, &types, &values);
      for (int i = 0; i < count; ++i)
        if (names[i] && std::strcmp(names[i], "flags") == 0) std::memcpy(&sampled, values[i], 4);
      dialogtest::ClickItem(d, cancel);
    });
    script.Install();
    RunDialog(8010);
    host::headless::SetIdleHandler(nullptr);
    for (const std::string& f : script.failures) ADD_FAILURE() << f;
    EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
    EXPECT_EQ(sampled, c.options | 2 | 4) << "the style's flags, repeated without end";
  }
  EmptyTextureCache();
}

// A style's image texture that cannot be read is named in the message; a BMP file whose
// pixels are packed as a PNG image is told as a format not supported, not as an
// input-output error.
TEST_F(OptionsRoad, AnImageThatCannotBeReadIsNamed) {
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  std::string folder;
  ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("images", &folder));
  auto le = [](std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // A 2 x 2 24-bit picture with a header of headerSize bytes; truncated, the pixels end early.
  auto bmp = [&](std::uint32_t headerSize, bool truncated, std::uint32_t compression = 0) {
    std::vector<std::uint8_t> b{'B', 'M'};
    const std::uint32_t pixels = 2 * 8;
    le(b, 14 + headerSize + pixels, 4);
    le(b, 0, 4);
    le(b, 14 + headerSize, 4);
    le(b, headerSize, 4);
    le(b, 2, 4), le(b, 2, 4), le(b, 1, 2), le(b, 24, 2), le(b, compression, 4), le(b, pixels, 4);
    while (b.size() < 14 + headerSize) b.push_back(0);
    if (!truncated) b.resize(b.size() + pixels, 0x80);
    return b;
  };
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;
    const char* message;
    const char* id;
  };
  const Case cases[] = {
      {"packed.bmp", bmp(124, false, 5), "This type of BMP format is not supported \"packed.bmp\".", "RW.16"},
      {"short.bmp", bmp(40, true), "An error occurred reading the image file \"short.bmp\".", "RW.1"},
  };
  SurfaceStyle* style = AppendStyleRecord(W().surfaceStyles, "Picture");
  ASSERT_NE(style, nullptr);
  W().surfaceStyles->currentItem = static_cast<std::int16_t>(W().surfaceStyles->lastIndex);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    {
      std::FILE* f = std::fopen((folder + "/" + c.file).c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
      std::fclose(f);
    }
    EmptyTextureCache();
    std::int16_t version = 0;
    GetShaderParameterVersion(0, 1, &version);
    ASSERT_EQ(InitShaderLayer(&style->colour, 0, 1, version), 0);  // wrapped image
    PointReferenceAtBmp(style->colour.parameters, folder, c.file);
    std::vector<std::string> messages, ids;
    dialogtest::Script script;
    script.Add(169, [&](win32::HWND alert) {
      messages.push_back(dialogtest::ItemText(alert, 2));
      ids.push_back(dialogtest::ItemText(alert, 3));
      host::headless::PressKey(win32::VK_RETURN);
    });
    script.Add(8010, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
    script.Install();
    RunDialog(8010);
    host::headless::SetIdleHandler(nullptr);
    for (const std::string& f : script.failures) ADD_FAILURE() << f;
    EXPECT_TRUE(script.Done()) << "steps run: " << script.next;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    EXPECT_EQ(ids[0], std::string("ID = ") + c.id);
  }
  EmptyTextureCache();
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

}  // namespace
