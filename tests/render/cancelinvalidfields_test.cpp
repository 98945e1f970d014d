// Cancel, clicked while a field holds a value its dialog refuses, closes the dialog and
// gives everything back, with no range message on the way: the options dialogs of the
// render, the lights and the rulers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/dialogrunner.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/windows.h"
#include "render/rendersettings.h"
#include "render_fixture.h"
#include "shell/dialogtable.h"
#include "tests/model/fixture_helpers.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/dialogs.h"
#include "tools/views/lightdialogs.h"
#include "tools/views/rulerdialog.h"
#include "ui/dialogkit.h"
#include "views/rulers.h"

namespace {

// Opens five options dialogs in turn on a model window in slot 3, types a value the dialog
// refuses, clicks Cancel and checks that the settings are as before. SetUp gives the window a
// light and ruler settings for the dialogs that edit them. Each case has a function that writes
// its settings as text, taken once before the dialog and again after it. The script must be
// installed before RunDialog, since its two steps run while the dialog is open.
constexpr std::int16_t kCancelSlot = 3;

class CancelInvalidFields : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    SetAlertScript(false);
    SetDialogDispatchHook(GetDialogProcs);
    SetDialogAnchorToScreen();
    InitNumericCharacters();
    InitClickTimes();
    SetDefaultUnitFormat(kEnglishUnits);
    gCurrentUnitFormat = &gDefaultUnitFormat;
    NewDefaultColorTable();
    // The record array is global and may already exist from an earlier test; six records are
    // enough to include slot 3.
    if (!gWindowRecords) {
      ASSERT_EQ(GrowWindowRecords(6), 0);
    }
    InitWindowTemplate();
    InitTemplateRenderRecords();
    ASSERT_EQ(InitWindowRecord(kCancelSlot, kModelWindowKind), 0);
    if (gHighestWindowSlot < kCancelSlot) gHighestWindowSlot = kCancelSlot;
    gCurrentWindow = kCancelSlot;
    WindowRecord& w = W();
    if (!w.lights) {
      ASSERT_EQ(NewLightList(&w.lights), 0);
    }
    ASSERT_GE(AddLightRecord(w.lights, "Lamp"), 0);
    // Lamp() finds the light through currentItem, so it has to point at an item before a case
    // reads the light.
    w.lights->currentItem = NamedItemAtPosition(w.lights, 0);
    w.rulers.flags = kRulerLeft | kRulerShowText | (2u << kRulerModeShift);
    w.rulers.module[0] = w.rulers.module[1] = 1;
    w.rulers.divisions[0] = w.rulers.divisions[1] = 4;
  }
  void TearDown() override {
    // The idle handler goes first, so that no script step can run against a window record already
    // freed.
    host::headless::SetIdleHandler(nullptr);
    gEditedLight = nullptr;
    FreeWindowRecord(kCancelSlot);
    gCurrentWindow = -1;
    fixturehelp::DisposeDefaultColorTable();
    RenderTest::TearDown();
  }
  static WindowRecord& W() { return gWindowRecords[kCancelSlot]; }
  static LightRecord* Lamp() { return LightAt(W().lights, W().lights->currentItem); }
};

TEST_F(CancelInvalidFields, CancelClosesWhateverTheFieldHolds) {
  struct Case {
    const char* name;
    std::int32_t dialog;
    int field;
    const char* typed;
    std::function<void()> before;  // the dialog's state made ready
    std::function<std::string()> state;  // what Cancel must give back
  };
  // A reference into the window's record, which the functions below read again after Cancel. It
  // holds as long as the record array is not moved during the test.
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
    // Runs before the state is taken, so the smoothing flags it sets belong to what Cancel must
    // give back.
    if (c.before) c.before();
    const std::string before = c.state();
    dialogtest::Script script;
    script.Add(c.dialog, [&](win32::HWND d) {
      dialogtest::ClickItem(d, c.field);
      dialogtest::TypeOverField(c.typed);
    });
    // A second step first makes sure that the refused text is still in the field. Otherwise Cancel
    // could pass the test with a valid value there.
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
    // A depth of -1 means that no dialog is open, neither this one nor a message on top of it.
    EXPECT_EQ(gDialogDepth, -1) << "closed";
    EXPECT_TRUE(c.state() == before) << "given back";
    // The glow case points this at the lamp; the next case must not start with it.
    gEditedLight = nullptr;
  }
}

}  // namespace
