// The parameter dialogs of styles and shaders run headless with a scripted user:
// the family of shader dialogs against its table, the fields, sliders, presets and
// buttons, Surface Style Parameters, the image map dialogs and fog and depth cue.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errorlatch.h"
#include "base/filerefs.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "dialog_user.h"
#include "display/modes.h"
#include "materials/attributes.h"
#include "materials/shaderfamily.h"
#include "materials/styles.h"
#include "materials/textures.h"
#include "materials_fixture.h"
#include "model/shaderlayer.h"
#include "model/shadertable.h"
#include "platform/host/headless.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "render/displaydriver.h"
#include "render/kernelstart.h"
#include "render/rendersettings.h"
#include "testpaths.h"
#include "tests/model/fixture_helpers.h"
#include "tests/render/world_pixels.h"
#include "tests/ui/dialog_script.h"
#include "tests/views/golden_png.h"
#include "tests/views/rgb_png.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/gworlds.h"
#include "toolbox/palettes.h"
#include "tools/materials/imageviewer.h"
#include "tools/materials/materialfiles.h"
#include "tools/materials/optionsdialogs.h"
#include "tools/materials/shaderdialogs.h"
#include "tools/materials/stylelistdialogs.h"
#include "tools/materials/stylepreviews.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"

namespace {

constexpr double kShaderTestPi = 3.14159265358979323846;

using ShaderDialogUser = MaterialDialogUser;

// The component number itself is the index, so the array's order must stay colour, reflectance,
// transparency, displacement, and a type above 3 would read past its end. Background and
// environment layers belong to the window's EnvironmentSettings; the family test fetches them from
// there instead.
ShaderLayer* ShaderTestLayer(SurfaceStyle* s, std::int16_t type) {
  ShaderLayer* layers[4] = {&s->colour, &s->reflectance, &s->transparency, &s->displacement};
  return layers[type];
}

// The buffer starts zeroed, so an item without text comes back as an empty string, which strtod
// then reads as 0. Text longer than 511 characters is cut.
std::string ShaderItemText(win32::HWND d, int item) {
  char text[512] = {};
  win32::GetDlgItemTextA(d, item, text, sizeof text);
  return text;
}

// The text is replaced without keystrokes and without moving the focus, so nothing leaves the
// field. That is why the tests call CheckShaderField themselves, or set the focus first where a
// field has to be left.
void TypeInto(win32::HWND d, int item, const char* text) { win32::SetDlgItemTextA(d, item, text); }

// The command is posted, not sent: it is handled after the script's step has returned, so its
// effect can be checked in the next step at the earliest. It also reaches the dialog whether or
// not the mouse could hit the button, which is why FramedItemsTakeTheirClicks uses ClickItem for
// the button it tests.
void Press(win32::HWND d, int item) { win32::PostMessageA(d, win32::WM_COMMAND, static_cast<win32::WPARAM>(item), 0); }

// Fixture with two added surface styles: one to edit, and another for tests that need a second
// name in the list. SetLayer gives a layer its starting block, RunLayer or Run opens a dialog and
// feeds it the scripted steps, and Real and Integer read single parameters back out of the packed
// block.
class ShaderDialogsTest : public StyleDialogTest {
 protected:
  // The base set-up has to run first, as it prepares the window whose style list the two styles
  // are added to. The indices kept here are what Style() and Other() look up at each call.
  void SetUp() override {
    StyleDialogTest::SetUp();
    const std::vector<std::int16_t> added = StartStyleDialogs(2);
    styleIndex_ = added[0];
    otherIndex_ = added[1];
  }
  SurfaceStyle* Style() { return reinterpret_cast<SurfaceStyle*>(NamedItemAt(W().surfaceStyles, styleIndex_)); }
  SurfaceStyle* Other() { return reinterpret_cast<SurfaceStyle*>(NamedItemAt(W().surfaceStyles, otherIndex_)); }
  // Answers null for a type and kind the table does not hold. Real and Integer use the entry
  // unchecked, so they need a layer whose kind is in the table.
  static ShaderTableEntry* Entry(std::int16_t type, std::int16_t kind) {
    ShaderTableEntry* e = nullptr;
    return GetShaderEntry(type, kind, &e) >= 0 ? e : nullptr;
  }
  // The block is initialised for the version the table reports for this kind, so that version has
  // to be fetched first. A failed ASSERT here leaves only this helper: the calling test goes on
  // and reports the failure at its end.
  static void SetLayer(ShaderLayer* layer, std::int16_t type, std::int16_t kind) {
    std::int16_t version = 0;
    GetShaderParameterVersion(type, kind, &version);
    ASSERT_EQ(InitShaderLayer(layer, type, kind, version), 0);
  }
  // Parameters lie packed one after another, so parameter i starts at the sum of the sizes before
  // it: with sizes of 4, parameter 5 starts at byte 20. The value is copied out with memcpy
  // because such an offset need not be aligned for a float.
  static float Real(const ShaderLayer& layer, std::int16_t type, std::int16_t i) {
    const ShaderTableEntry* e = Entry(type, layer.kind);
    std::int32_t offset = 0;
    for (std::int16_t k = 0; k < i; ++k) offset += e->sizes[k];
    float f = 0;
    std::memcpy(&f, layer.parameters + offset, 4);
    return f;
  }
  // The same walk as Real, for parameters whose table type is -1. Reading a float parameter this
  // way would give its bit pattern, so callers look at the type first.
  static std::int32_t Integer(const ShaderLayer& layer, std::int16_t type, std::int16_t i) {
    const ShaderTableEntry* e = Entry(type, layer.kind);
    std::int32_t offset = 0;
    for (std::int16_t k = 0; k < i; ++k) offset += e->sizes[k];
    std::int32_t v = 0;
    std::memcpy(&v, layer.parameters + offset, 4);
    return v;
  }
  // The kind passed here is the layer's component number, not a shader kind: 0 to 3 for a style's
  // layers, 4 with a null style for the window's depth effect. The answer is 1 after OK and 2
  // after Cancel.
  std::int32_t RunLayer(ShaderDialogUser& user, std::int16_t kind, SurfaceStyle* style) {
    // The handler holds a reference to the user, so it is taken out again before the function
    // returns. While the dialog runs its own loop, these idle calls are what carry the script
    // forward.
    host::headless::SetIdleHandler([&user] { return user.Idle(); });
    gEditedSurfaceStyle = style;
    const std::int32_t result = RunShaderLayerDialog(kSlot, style, kind);
    gEditedSurfaceStyle = nullptr;
    host::headless::SetIdleHandler(nullptr);
    for (const std::string& f : user.failures) ADD_FAILURE() << f;
    // A dialog that ended early would leave steps, and the checks inside them, unrun without a
    // sound. Comparing the counts turns that into a failure.
    EXPECT_EQ(user.next, user.steps.size());
    return result;
  }
  std::int32_t Run(ShaderDialogUser& user, std::int32_t id) { return RunDialogWithUser(user, id); }
  std::int16_t styleIndex_ = -1, otherIndex_ = -1;
};

// ---- the family ----

TEST_F(ShaderDialogsTest, EveryFamilyMemberOpensOnItsTableLayout) {
  std::set<std::int16_t> seen;
  for (std::int16_t e = 0; e < gShaderEntryCount; ++e) {
    const ShaderTableEntry& entry = gShaderTable[e];
    const DialogProcPtr generic = ShaderDialogProc;
    // The insertion happens only when the procedure is the generic one, since || stops at the
    // first true operand. So seen holds just the ids of generic dialogs, which the count at the
    // end relies on, and an id shared by several table entries is opened once.
    if (entry.dialogProc != generic || !seen.insert(entry.dialogId).second) continue;
    const ShaderFamilyMember* m = FindShaderFamilyMember(entry.dialogId);
    ASSERT_NE(m, nullptr) << entry.dialogId;
    SCOPED_TRACE(entry.dialogId);
    EXPECT_EQ(m->count, entry.count);
    const std::int16_t type = entry.layers[0].component, kind = entry.layers[0].kind;
    std::int16_t layerKind = type;
    // Components up to 3 live in the style. The others live in the window's environment settings,
    // so the dialog is run with the same component number but edits a different record.
    if (type <= 3) {
      SetLayer(ShaderTestLayer(Style(), type), type, kind);
    } else {
      EnvironmentSettings* env = WindowEnvironment(kSlot);
      ASSERT_NE(env, nullptr);
      SetLayer(type == kShaderBackground ? &env->background : &env->environment, type, kind);
    }
    ShaderDialogUser user;
    user.Add(entry.dialogId, [&](win32::HWND d) {
      const int sliders = ShaderFamilySliderCount(*m);
      for (std::int16_t i = 0; i < m->count; ++i) {
        // A set bit i in skipMask means parameter i has no field to compare, though it still takes
        // up its item number and its bytes in the block.
        if (m->skipMask & (1u << i)) continue;
        std::int16_t itemKind = 0;
        ItemHandle handle{};
        Rect box{};
        // Parameter i is shown by item 6 + i. The sliders follow from 6 + count, and the Match
        // Color Shader button comes after the last slider, so a change to any count shifts the
        // items behind it.
        GetDItem(d, static_cast<std::int16_t>(6 + i), &itemKind, &handle, &box);
        // Type -4 is a colour, drawn as a user item and not typed, so its text is not compared.
        // The 0x7F mask drops the itemDisable bit, which would otherwise make a read-only field
        // look like another kind of item.
        const bool colour = entry.types[i] == -4;
        EXPECT_EQ(itemKind & 0x7F, colour ? userItem : editText) << "parameter " << i;
        if (colour) continue;
        std::int32_t offset = 0;
        for (std::int16_t k = 0; k < i; ++k) offset += entry.sizes[k];
        double value = 0;
        if (entry.types[i] == -1) {
          std::int32_t v = 0;
          std::memcpy(&v, entry.layers[0].parameters + offset, 4);
          value = v;
        } else {
          float f = 0;
          std::memcpy(&f, entry.layers[0].parameters + offset, 4);
          value = f;
        }
        int slider = -1;
        for (int k = 0; k < sliders; ++k)
          if (m->sliders[k].parameter == i) slider = k;
        // The order of the tests matters, as the stripes' angle is turned to degrees before
        // anything else is tried. Otherwise a slider divides by its factor, so 5 with factor 0.1
        // shows as 50; a plain fraction shows as a percentage, 0.25 as 25; and a reflectance value
        // without a slider shows as it stands, 1.5 as 1.5.
        if (m->stripes && i == 5)
          value *= 180 / kShaderTestPi;
        else if (slider >= 0)
          value /= m->sliders[slider].factor;
        else if (type != kShaderReflectance)
          value *= 100;
        const double shown = std::strtod(ShaderItemText(d, 6 + i).c_str(), nullptr);
        // The shown text is rounded, so the tolerance is a thousandth of the value but at least
        // 0.01: a field showing 300 may be off by 0.3, one showing 1.5 by 0.01.
        EXPECT_NEAR(shown, value, std::max(0.01, std::fabs(value) * 1e-3)) << "parameter " << i;
      }
      for (int k = 0; k < sliders; ++k) {
        std::int16_t itemKind = 0;
        ItemHandle handle{};
        Rect box{};
        GetDItem(d, static_cast<std::int16_t>(6 + m->count + k), &itemKind, &handle, &box);
        EXPECT_EQ(itemKind & 0x7F, userItem) << "slider " << k;
      }
      if (entry.flags & kShaderPattern) {
        char title[64] = {};
        GetDialogItemTitle(d, static_cast<std::int16_t>(6 + m->count + sliders), title);
        EXPECT_STREQ(title, "Match Color Shader");
      }
      const Rect preview = ShaderDialogItemBox(d, m->preview);
      EXPECT_EQ(preview.right - preview.left, 75);
      EXPECT_EQ(preview.bottom - preview.top, 75);
      Press(d, ok);
    });
    // OK without a change ends as Cancel.
    EXPECT_EQ(RunLayer(user, layerKind, Style()), 2);
  }
  EXPECT_EQ(seen.size(), std::size(kShaderFamily) - 2);  // 8019 and 8031 have no shader
}

// The cases are run twice. The first pass ends in Cancel and checks the answer, the shown text,
// the preview mark and that the block is put back; the second ends in OK and checks the stored
// value while the dialog is open.
TEST_F(ShaderDialogsTest, FieldsRoundCheckFoldAndScale) {
  // The answer is -1 for a refusal, 0 for a value taken without a new preview and 1 for one that
  // needs it. A null shown text only skips the text comparison: it stands for the refused 70000
  // and also for the accepted angle, which is compared as a number. The stored value of a refused
  // case is a filler that is not looked at.
  struct FieldCase {
    std::int16_t type, kind, item;
    const char* typed;
    const char* shown;         // null: refused
    double stored;             // the parameter afterwards
    std::int16_t answer;       // CheckShaderField
  };
  // Simple marble: "detail" is an integer with a slider (factor 0.1); the brick's
  // width has no slider; the conductor's refraction is a reflectance field.
  const FieldCase cases[] = {
      {kShaderColour, 2, 7, "47", "50", 5, 1},
      {kShaderColour, 2, 7, "44", "40", 4, 1},
      {kShaderColour, 2, 7, "70000", nullptr, -1, -1},
      {kShaderColour, 14, 11, "120", nullptr, -60 * kShaderTestPi / 180, 1},
      {kShaderColour, 5, 7, "25", "25", 0.25, 1},
      {kShaderReflectance, 5, 11, "1.5", "1.5", 1.5, 1},
      {kShaderColour, 5, 6, "300", "300", 3.0, 0},   // "scale": no new preview
      {kShaderColour, 12, 6, "300", "300", 3.0, 0},  // "size"
  };
  // For the slider field, 47 times the factor 0.1 is 4.7, rounded to the integer 5 and shown as
  // 50; 44 gives 4.4, then 4 and 40. The angle 120 is folded by half a turn to -60 degrees and
  // stored in radians.
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + std::to_string(c.item));
    ShaderLayer* layer = ShaderTestLayer(Style(), c.type);
    SetLayer(layer, c.type, c.kind);
    const ShaderTableEntry* e = Entry(c.type, c.kind);
    const std::int16_t parameter = static_cast<std::int16_t>(c.item - 6);
    const double before = e->types[parameter] == -1 ? Integer(*layer, c.type, parameter) : Real(*layer, c.type, parameter);
    ShaderDialogUser user;
    std::int16_t answer = 0;
    std::uint8_t stale = 0;
    user.Add(e->dialogId, [&](win32::HWND d) {
      // Opening the dialog may have set this bit already, so it is cleared just before the field
      // is checked. What is read back afterwards then comes from this one check.
      gPreviewPass.stale &= static_cast<std::uint8_t>(~2);
      TypeInto(d, c.item, c.typed);
      answer = CheckShaderField(d, c.item);
      stale = gPreviewPass.stale & 2;
      if (c.shown) {
        EXPECT_EQ(ShaderItemText(d, c.item), c.shown);
      }
      if (c.kind == 14) {
        EXPECT_NEAR(std::strtod(ShaderItemText(d, c.item).c_str(), nullptr), -60, 1e-6);
      }
      Press(d, cancel);
    });
    // Cancel puts the block back.
    EXPECT_EQ(RunLayer(user, c.type, Style()), 2);
    EXPECT_EQ(answer, c.answer);
    // An answer of 1 and the mark for a new preview have to go together: a refused value and the
    // patterns' scale or size must leave the bit clear.
    EXPECT_EQ(stale != 0, c.answer == 1);
    const double after = e->types[parameter] == -1 ? Integer(*layer, c.type, parameter) : Real(*layer, c.type, parameter);
    EXPECT_DOUBLE_EQ(after, before);
    // Two cases have no shown text, but only the one of kind 2 is refused. The angle case is
    // accepted and raises no alert, so it has to be kept out here.
    if (!c.shown && c.kind == 2) {
      EXPECT_TRUE(user.AlertNamed("Value")) << user.alerts.size();
    }
  }
  // The stored values, read inside the dialog before Cancel.
  for (const FieldCase& c : cases) {
    if (c.answer < 0) continue;
    ShaderLayer* layer = ShaderTestLayer(Style(), c.type);
    SetLayer(layer, c.type, c.kind);
    const ShaderTableEntry* e = Entry(c.type, c.kind);
    const std::int16_t parameter = static_cast<std::int16_t>(c.item - 6);
    ShaderDialogUser user;
    user.Add(e->dialogId, [&](win32::HWND d) {
      TypeInto(d, c.item, c.typed);
      CheckShaderField(d, c.item);
      // The value has to be read before the dialog closes, and through the reader that fits its
      // type. An integer parameter converts to double exactly; a float one needs the small
      // tolerance below, as 3.0 fits a float but the angle does not.
      const double stored =
          e->types[parameter] == -1 ? Integer(*layer, c.type, parameter) : Real(*layer, c.type, parameter);
      EXPECT_NEAR(stored, c.stored, 1e-5) << c.typed;
      Press(d, ok);
    });
    EXPECT_EQ(RunLayer(user, c.type, Style()), 1);
  }
}

TEST_F(ShaderDialogsTest, ButtonsPresetsAndMatching) {
  // "Vertical" sets the stripes' angle to 90 degrees; Default brings the default back.
  SetLayer(&Style()->colour, kShaderColour, 14);
  // Taken from the freshly initialised layer, this is the width that Default and later Revert are
  // expected to bring back.
  const float defaultWidth = Real(Style()->colour, kShaderColour, 1);
  ShaderDialogUser stripes;
  stripes.Add(8038, [](win32::HWND d) { Press(d, 23); });
  stripes.Add(8038, [&](win32::HWND d) {
    EXPECT_NEAR(Real(Style()->colour, kShaderColour, 5), kShaderTestPi / 2, 1e-6);
    EXPECT_NEAR(std::strtod(ShaderItemText(d, 11).c_str(), nullptr), 90, 1e-6);
    TypeInto(d, 7, "77");
    CheckShaderField(d, 7);
    EXPECT_FLOAT_EQ(Real(Style()->colour, kShaderColour, 1), 0.77f);
    Press(d, 5);
  });
  stripes.Add(8038, [&](win32::HWND d) {
    EXPECT_FLOAT_EQ(Real(Style()->colour, kShaderColour, 1), defaultWidth);
    EXPECT_NEAR(Real(Style()->colour, kShaderColour, 5), Real(Entry(0, 14)->layers[0], kShaderColour, 5), 1e-6);
    // Vertical is pressed again so that the accepted block has the default width but an angle of
    // 90 degrees. It thus differs from the defaults, and the Revert test below can tell the
    // remembered block from the default one.
    Press(d, 23);
  });
  stripes.Add(8038, [](win32::HWND d) { Press(d, ok); });
  EXPECT_EQ(RunLayer(stripes, kShaderColour, Style()), 1);
  // The accepted block is remembered; Revert brings it back after a change.
  ShaderDialogUser revert;
  revert.Add(8038, [](win32::HWND d) {
    TypeInto(d, 7, "12");
    CheckShaderField(d, 7);
    Press(d, 4);
  });
  // The width was changed to 12 before Revert. Finding the default width together with the 90
  // degrees shows that the last accepted block came back: Default would have changed the angle
  // too.
  revert.Add(8038, [&](win32::HWND d) {
    EXPECT_NEAR(Real(Style()->colour, kShaderColour, 5), kShaderTestPi / 2, 1e-6);
    EXPECT_FLOAT_EQ(Real(Style()->colour, kShaderColour, 1), defaultWidth);
    Press(d, cancel);
  });
  EXPECT_EQ(RunLayer(revert, kShaderColour, Style()), 2);

  // "Gold" fills the six refraction and absorption fields.
  SetLayer(&Style()->reflectance, kShaderReflectance, 5);
  ShaderDialogUser gold;
  gold.Add(8011, [](win32::HWND d) {
    ChooseShaderPreset(d, 7);
    EXPECT_EQ(ShaderItemText(d, 11), "0.186");
    EXPECT_EQ(ShaderItemText(d, 16), "1.897");
    Press(d, ok);
  });
  EXPECT_EQ(RunLayer(gold, kShaderReflectance, Style()), 1);
  const float expected[6] = {0.186f, 0.59f, 1.518f, 3.756f, 2.297f, 1.897f};
  // Parameters 5 to 10 are shown by items 11 to 16, so the first and last texts checked in the
  // dialog, 0.186 and 1.897, are the first and last numbers of this list.
  for (std::int16_t j = 0; j < 6; ++j)
    EXPECT_FLOAT_EQ(Real(Style()->reflectance, kShaderReflectance, static_cast<std::int16_t>(5 + j)), expected[j]);

  // Match Color Shader: off for another pattern; for the same one the geometry
  // comes over and the colours do not.
  SetLayer(&Style()->transparency, kShaderTransparency, 4);  // wrapped grid
  SetLayer(&Style()->colour, kShaderColour, 5);              // wrapped brick
  ShaderDialogUser other;
  other.Add(8022, [](win32::HWND d) {
    EXPECT_EQ(IsDialogButtonEnabled(d, 14), 0);
    Press(d, cancel);
  });
  RunLayer(other, kShaderTransparency, Style());
  SetLayer(&Style()->colour, kShaderColour, 13);  // wrapped grid
  // Four different values, so that a parameter copied to the wrong place would show. They are
  // written over the start of the colour layer's block, where its first four parameters lie.
  const float geometry[4] = {2.0f, 0.3f, 0.4f, 0.05f};
  std::memcpy(Style()->colour.parameters, geometry, sizeof geometry);
  // Parameters 4 and 5 are the transparency layer's own values. They are read before the dialog
  // runs, so that the match can be shown to leave them alone.
  const float transparencies[2] = {Real(Style()->transparency, kShaderTransparency, 4),
                                   Real(Style()->transparency, kShaderTransparency, 5)};
  ShaderDialogUser same;
  same.Add(8022, [](win32::HWND d) {
    EXPECT_NE(IsDialogButtonEnabled(d, 14), 0);
    Press(d, 14);
  });
  same.Add(8022, [&](win32::HWND d) {
    for (std::int16_t i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(Real(Style()->transparency, kShaderTransparency, i), geometry[i]);
    EXPECT_FLOAT_EQ(Real(Style()->transparency, kShaderTransparency, 4), transparencies[0]);
    EXPECT_FLOAT_EQ(Real(Style()->transparency, kShaderTransparency, 5), transparencies[1]);
    EXPECT_EQ(std::strtod(ShaderItemText(d, 6).c_str(), nullptr), 2.0 * 100);
    Press(d, ok);
  });
  EXPECT_EQ(RunLayer(same, kShaderTransparency, Style()), 1);
}

// Return pressed while the preview renders is taken by the preview's poll; the dialog
// still ends with OK once the render is done.
TEST_F(ShaderDialogsTest, ReturnDuringThePreviewActsAfterTheRender) {
  SetLayer(&Style()->reflectance, kShaderReflectance, 1);  // matte2
  // The counter calls its stop function from inside the render, once the block size and row set
  // below are reached. That is how the key press lands in the middle of a preview and not between
  // two messages.
  PreviewRowCounter counter;
  counter.stopBlock = gPreviewBlockSize;
  counter.stopAfterRow = 4;
  ShaderDialogUser user;
  user.Add(8016, [&](win32::HWND d) {
    EXPECT_EQ(GetPalette(d), W().colorTable->palette) << "the window's palette";
    TypeInto(d, 6, "37");
    CheckShaderField(d, 6);
    // The key is queued and the preview's poll is called at once, several times, so the render's
    // own poll takes the message before the dialog's loop can see it.
    counter.stop = [] {
      host::headless::PressKey(win32::VK_RETURN);
      for (int poll = 0; poll < 4; ++poll) PreviewPoll();
      return 0;
    };
    // UpdateWindow paints before it returns, so the render, and the Return pressed within it, have
    // happened by the time the next line looks at the counter. No step presses OK: the answer 1
    // below can come only from that Return.
    win32::InvalidateRect(d, nullptr, win32::TRUE);
    win32::UpdateWindow(d);
    EXPECT_TRUE(counter.stopped) << "Return came during the render";
  });
  EXPECT_EQ(RunLayer(user, kShaderReflectance, Style()), 1);
  counter.stop = nullptr;
  EXPECT_FLOAT_EQ(Real(Style()->reflectance, kShaderReflectance, 0), 0.37f);
}

// The same in Surface Style Parameters: Return during its first preview closes it after the render.
TEST_F(ShaderDialogsTest, ReturnDuringTheStylePreviewActsAfterTheRender) {
  // The counter has to be in place before the dialog is run, since the preview it waits for is
  // rendered as the dialog opens.
  PreviewRowCounter counter;
  counter.stopBlock = 1;
  counter.stopAfterRow = 4;
  counter.stop = [] {
    host::headless::PressKey(win32::VK_RETURN);
    for (int poll = 0; poll < 4; ++poll) PreviewPoll();
    return 0;
  };
  // The script has no steps, so the Return pressed inside the render is the only input this dialog
  // gets, and the answer 1 can come from nothing else.
  ShaderDialogUser user;
  EXPECT_EQ(Run(user, 8010), 1);
  EXPECT_TRUE(counter.stopped) << "Return came during the render";
  counter.stop = nullptr;
}

// Every enabled button, check box and field of the dialogs with group frames takes the clicks
// that fall on its middle (the frames lie beneath); "Options..." in Surface Style
// Parameters, clicked, opens the layer's dialog.
TEST_F(ShaderDialogsTest, FramedItemsTakeTheirClicks) {
  W().hither = 1;
  W().yon = 101;
  SetLayer(&W().renderSettings.depthEffect, kShaderForeground, 2);
  // Walks the dialog's direct children and asks the system which window lies at the middle of each
  // one. Both sides use screen coordinates, so the answer depends on the real stacking order.
  auto everyItemOnTop = [](win32::HWND d) {
    for (win32::HWND child = win32::GetWindow(d, win32::GW_CHILD); child;
         child = win32::GetWindow(child, win32::GW_HWNDNEXT)) {
      char name[32] = {};
      win32::GetClassNameA(child, name, sizeof name);
      // Hidden and disabled items are passed over because WindowFromPoint does not answer with
      // such windows, so they would fail however they were stacked.
      if ((std::strcmp(name, "Button") != 0 && std::strcmp(name, "Edit") != 0) || !win32::IsWindowVisible(child) ||
          !win32::IsWindowEnabled(child))
        continue;
      win32::RECT r{};
      win32::GetWindowRect(child, &r);
      const win32::POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      EXPECT_EQ(win32::WindowFromPoint(middle), child) << "item " << win32::GetDlgCtrlID(child);
    }
  };
  ShaderDialogUser cue;
  cue.Add(8042, [&](win32::HWND d) {
    everyItemOnTop(d);
    Press(d, cancel);
  });
  RunLayer(cue, 4, nullptr);
  ShaderDialogUser user;
  user.Add(8010, [&](win32::HWND d) {
    everyItemOnTop(d);
    // A real mouse click, so that whatever lies on top at that point receives it. If a frame took
    // it, the options dialog would not open and the next step would have nothing to act on.
    dialogtest::ClickItem(d, 18);  // the reflection layer's "Options..."
  });
  user.Add(8016, [](win32::HWND d) { Press(d, cancel); });
  user.Add(8010, [](win32::HWND d) { Press(d, cancel); });
  EXPECT_EQ(Run(user, 8010), 2);
}

// ---- Surface Style Parameters ----

std::vector<int> gStyleDialogPassWidths;
// Null until the style test puts its counting poll in place. The test also uses it to restore the
// driver's own poll.
int (*gStyleDialogRealPoll)() = nullptr;
// Stands in for the preview driver's poll and notes the image width when it differs from the last
// one noted, giving one entry for a pass however often that pass polls. Two passes of the same
// width in a row would count as one. The call is then handed on, so the render goes on as usual.
int StyleDialogCountingPoll() {
  if (gStyleDialogPassWidths.empty() || gStyleDialogPassWidths.back() != gImageWidth)
    gStyleDialogPassWidths.push_back(gImageWidth);
  return gStyleDialogRealPoll ? gStyleDialogRealPoll() : 0;
}

TEST_F(ShaderDialogsTest, StyleLayersRememberTheirParametersAndCancelRestoresEverything) {
  SurfaceStyle* s = Style();
  s->textureSizeS = 10;
  s->textureSizeT = 20;
  // Unlinked sizes of 10 and 20 make the later link visible: both must become the larger, 20,
  // which the field shows as 1'-8".
  s->flags &= ~kStyleSizesLinked;
  SurfaceStyle opening;
  // A byte copy also takes the padding between fields, which a plain assignment need not do. The
  // memcmp at the end compares those bytes as well.
  std::memcpy(&opening, s, sizeof opening);
  ShaderDialogUser user;
  user.Add(8010, [&](win32::HWND d) {
    EXPECT_FALSE(gPreviewPass.stale & 1);  // the first update rendered the preview
    ChooseStylePopup(d, 1, 3);             // "Brick, Simple"
    EXPECT_EQ(s->colour.kind, 5);
    Press(d, 16);
  });
  user.Add(8036, [](win32::HWND d) {
    TypeInto(d, 7, "40");
    CheckShaderField(d, 7);
    Press(d, ok);
  });
  user.Add(8010, [&](win32::HWND d) {
    EXPECT_FLOAT_EQ(Real(s->colour, kShaderColour, 1), 0.4f);
    // Going to another shader and back must find the width typed earlier, 0.4. A layer set up anew
    // from the defaults would lose it.
    ChooseStylePopup(d, 1, 5);  // "Checker"
    EXPECT_EQ(s->colour.kind, 12);
    ChooseStylePopup(d, 1, 3);
    EXPECT_FLOAT_EQ(Real(s->colour, kShaderColour, 1), 0.4f);
    ChooseStylePopup(d, 2, 4);  // "Constant" has nothing to edit
    EXPECT_EQ(IsDialogButtonEnabled(d, 18), 0);
    EXPECT_NE(IsDialogButtonEnabled(d, 16), 0);
    ChooseStylePopup(d, 5, 3);
    // The widths are cleared and the poll is swapped just before the last pop-up choice, so that
    // previews rendered earlier in this step are not counted. The next step expects three passes,
    // each twice as wide as the one before: 24, 48, 96.
    gStyleDialogPassWidths.clear();
    gStyleDialogRealPoll = gPreviewResumeDriver.poll;
    gPreviewResumeDriver.poll = StyleDialogCountingPoll;
    ChooseStylePopup(d, 6, 3);
    Press(d, 9);  // linked: both become the larger
  });
  user.Add(8010, [&](win32::HWND d) {
    // The driver's poll is put back first thing, before the expectations, so that nothing rendered
    // later still goes through the counting one.
    gPreviewResumeDriver.poll = gStyleDialogRealPoll;
    EXPECT_EQ(gStyleDialogPassWidths, (std::vector<int>{24, 48, 96}));
    EXPECT_DOUBLE_EQ(s->textureSizeS, 20);
    EXPECT_DOUBLE_EQ(s->textureSizeT, 20);
    EXPECT_EQ(ShaderItemText(d, 7), "1'-8\"");
    EXPECT_EQ(s->flags & 0xFF, 2u);
    EXPECT_EQ(gPreviewPass.passes, 3);
    Press(d, cancel);
  });
  EXPECT_EQ(Run(user, 8010), 2);
  // Repeats the restore in case the step that does it was not reached. If no poll was ever saved,
  // the driver keeps the one it has.
  gPreviewResumeDriver.poll = gStyleDialogRealPoll ? gStyleDialogRealPoll : gPreviewResumeDriver.poll;
  EXPECT_EQ(std::memcmp(s, &opening, sizeof opening), 0);
  // Closing also resets the shared pass record: the three passes chosen for this style must not
  // carry over to the next preview.
  EXPECT_EQ(gPreviewPass.passes, 1);
  EXPECT_EQ(gPreviewPass.multiPass, 0);
}

// A quit while a layer's options are open over Surface Style Parameters ends both as Cancel
// ends them: the style as it was, the layer's parameters with it.
TEST_F(ShaderDialogsTest, AQuitInTheLayerOptionsEndsBothDialogsAsCancelDoes) {
  SurfaceStyle* s = Style();
  SurfaceStyle opening;
  // Taken before the dialog opens. The script then changes both the shader and its width, so the
  // comparison after the quit covers the style's layer as well as the parameters edited in the
  // inner dialog.
  std::memcpy(&opening, s, sizeof opening);
  ShaderDialogUser user;
  user.Add(8010, [&](win32::HWND d) {
    ChooseStylePopup(d, 1, 3);  // "Brick, Simple"
    EXPECT_EQ(s->colour.kind, 5);
    Press(d, 16);
  });
  user.Add(8036, [](win32::HWND d) {
    TypeInto(d, 7, "40");
    CheckShaderField(d, 7);
    win32::PostQuitMessage(0);
  });
  Run(user, 8010);
  win32::MSG quit{};
  // Finding the message here shows that the nested dialog loops did not swallow it. Removing it
  // matters too, as a WM_QUIT left in the queue would end the next dialog that is run.
  EXPECT_TRUE(win32::PeekMessageA(&quit, nullptr, win32::WM_QUIT, win32::WM_QUIT, win32::PM_REMOVE))
      << "the quit is left for the program's own loop";
  EXPECT_LT(gDialogDepth, 0);
  EXPECT_EQ(std::memcmp(s, &opening, sizeof opening), 0);
}

// The colour pop-up of Surface Style Parameters takes the shader the mouse is let go on,
// and Cancel gives the style its layer back.
TEST_F(ShaderDialogsTest, TheColourPopupTakesTheShaderLetGoOn) {
  SurfaceStyle* s = Style();
  ASSERT_NE(gShaderMenuKind[kShaderColour], nullptr);
  // The layer starts on the menu's first shader, so the box is pressed on item 0 and letting go
  // two items below lands on item 2. The press and the release are separate steps because the
  // pop-up tracks the mouse in between.
  SetLayer(&s->colour, kShaderColour, gShaderMenuKind[kShaderColour][0]);
  const ShaderLayer opening = s->colour;
  W().surfaceStyles->currentItem = styleIndex_;
  win32::POINT at{};
  int pitch = 0;
  ShaderDialogUser user;
  user.Add(8010, [&](win32::HWND d) { at = PressDialogPopupBox(d, 1, &pitch); });
  user.Add(8010, [&](win32::HWND) { ReleasePopupItemsBelow(at, pitch, 2); });
  user.Add(8010, [&](win32::HWND d) {
    EXPECT_EQ(s->colour.kind, gShaderMenuKind[kShaderColour][2]);
    Press(d, cancel);
  });
  EXPECT_EQ(Run(user, 8010), 2);
  EXPECT_EQ(s->colour.kind, opening.kind);
  EXPECT_EQ(std::memcmp(s->colour.parameters, opening.parameters, sizeof opening.parameters), 0);
}

// A project that frees rendering memory as its display changes frees it when Surface
// Style Parameters closes (its window in Hidden Line goes back to wire frame); another
// keeps it.
TEST_F(ShaderDialogsTest, ClosingStyleParametersFreesRenderingMemoryWhenTheProjectAsks) {
  ASSERT_NE(W().project.projectFlags, nullptr);
  // The flag is set in the first round and cleared in the second, so both outcomes are seen in one
  // window. The display mode has to be set again each time, as the first round leaves it in wire
  // frame.
  for (const bool asks : {true, false}) {
    SCOPED_TRACE(asks);
    if (asks)
      *W().project.projectFlags |= 0x800;
    else
      *W().project.projectFlags &= ~0x800;
    W().displayMode = kDisplayHiddenLine;
    ShaderDialogUser user;
    user.Add(8010, [](win32::HWND d) { Press(d, cancel); });
    EXPECT_EQ(Run(user, 8010), 2);
    EXPECT_EQ(W().displayMode, asks ? kDisplayWireFrame : kDisplayHiddenLine);
  }
  W().displayMode = kDisplayWireFrame;
  *W().project.projectFlags &= ~0x800;
}

TEST_F(ShaderDialogsTest, StyleNamesAndSizesAreChecked) {
  SurfaceStyle* s = Style();
  std::strcpy(Other()->header.name, "Taken");
  const std::string own = s->header.name;
  struct NameCase {
    std::int16_t item;
    std::string typed;
    std::int16_t answer;
    const char* message;  // a word of the refusal
  };
  // A name of 32 characters is refused as too long, another style's name as taken, while the
  // style's own name is accepted. Sizes must be above zero, so both 0 and -2 are refused.
  const NameCase cases[] = {
      {4, std::string(32, 'n'), -1, "too long"},
      {4, "Taken", -1, "Taken"},
      {4, own, 0, nullptr},
      {7, "0", -1, "Origin"},
      {38, "-2", -1, "Origin"},
      {8, "3\"", 1, nullptr},
  };
  ShaderDialogUser user;
  user.Add(8010, [&](win32::HWND d) {
    for (const NameCase& c : cases) {
      SCOPED_TRACE(c.typed);
      // The number of alerts is noted before the field is checked, so the last alert is known to
      // belong to this case and not to an earlier refusal.
      const std::size_t before = user.alerts.size();
      TypeInto(d, c.item, c.typed.c_str());
      EXPECT_EQ(CheckStyleField(d, s, c.item), c.answer);
      if (c.message) {
        ASSERT_GT(user.alerts.size(), before);
        EXPECT_NE(user.alerts.back().find(c.message), std::string::npos) << user.alerts.back();
      }
    }
    // None of the refused names may have reached the style, while the accepted 3" must be in it.
    // The name and the two sizes that were refused are then typed with valid values before OK is
    // pressed.
    EXPECT_EQ(std::string(s->header.name), own);
    EXPECT_DOUBLE_EQ(s->textureSizeT, 3);
    TypeInto(d, 4, own.c_str());
    TypeInto(d, 7, "10");
    TypeInto(d, 38, "10");
    Press(d, ok);
  });
  EXPECT_EQ(Run(user, 8010), 1);
}

TEST_F(ShaderDialogsTest, CopyFromLeavesTheEditedStyleOutAndGlassMarksItsObjects) {
  const std::int32_t object = NewObject(1);
  // The object refers to its style by a number one above the list index: a style at index 3 is
  // stored as 4. Without this link the object would not be among those marked when the style turns
  // to glass.
  SetObjectAttributeShort(&O(object), static_cast<std::int16_t>(styleIndex_ + 1), kTagColor);
  O(object).changeWord = 0x0404;
  ShaderDialogUser user;
  user.Add(8010, [](win32::HWND d) { Press(d, 11); });
  user.Add(8047, [&](win32::HWND d) {
    const NamedList* list = W().surfaceStyles;
    // The list is followed through its next indices up to a negative one. While Copy From is open
    // the edited style must not be met on this walk; the following step makes the same walk and
    // must find it linked in again and current.
    for (std::int16_t i = list->firstItem; i >= 0; i = NamedItemAt(list, i)->next) EXPECT_NE(i, styleIndex_);
    Press(d, cancel);
  });
  user.Add(8010, [&](win32::HWND d) {
    const NamedList* list = W().surfaceStyles;
    bool linked = false;
    for (std::int16_t i = list->firstItem; i >= 0; i = NamedItemAt(list, i)->next) linked |= i == styleIndex_;
    EXPECT_TRUE(linked);
    EXPECT_EQ(list->currentItem, styleIndex_);
    ChooseStylePopup(d, 2, 9);  // "Glass, Simple"
    Press(d, ok);
  });
  EXPECT_EQ(Run(user, 8010), 1);
  EXPECT_EQ(Style()->reflectance.kind, 7);
  // The upper byte starts as 4, from 0x0404, and must be 2 after OK. Starting from another value
  // shows that accepting the glass shader wrote it.
  EXPECT_EQ((O(object).changeWord >> 8) & 0xFF, 2);
  EXPECT_NE(Style()->flags & kStylePreviewValid, 0u);
}

// ---- fog and depth cue ----

TEST_F(ShaderDialogsTest, FogAndDepthCueKeepPercentagesAndDistancesInStep) {
  // With hither at 1 and yon at 101 the span is 100 inches, so a percentage p stands for a
  // distance of 1 + p: 25 % is 26 inches, shown as 2'-2".
  W().hither = 1;
  W().yon = 101;
  RenderSettings& r = W().renderSettings;
  SetLayer(&r.depthEffect, kShaderForeground, 1);
  ShaderDialogUser fog;
  ASSERT_TRUE(W().colorTable && W().colorTable->palette);
  fog.Add(8041, [](win32::HWND d) {
    EXPECT_EQ(GetPalette(d), W().colorTable->palette) << "the window's palette";
    // The percentage is typed but not checked before the button is pressed, so the switch to
    // distances has to take in the pending text. The 26 inches in the next step prove that it did.
    TypeInto(d, 6, "25");
    Press(d, 15);  // "Distance From View Point"
  });
  fog.Add(8041, [&](win32::HWND d) {
    EXPECT_EQ(ShaderItemText(d, 8), "2'-2\"");  // 26 inches
    EXPECT_NEAR(Real(r.depthEffect, kShaderForeground, 2), 26, 1e-4);
    // Parameter 3 records which way the values are given and is 1 once distances are chosen. The
    // fraction in parameter 0 is kept in step and is still 0.25 after OK.
    EXPECT_EQ(Integer(r.depthEffect, kShaderForeground, 3), 1);
    std::int16_t kind = 0;
    ItemHandle handle{};
    Rect box{};
    GetDItem(d, 6, &kind, &handle, &box);
    EXPECT_NE(kind & itemDisable, 0);  // the percentage is read-only now
    Press(d, ok);
  });
  EXPECT_EQ(RunLayer(fog, 4, nullptr), 1);
  EXPECT_NEAR(Real(r.depthEffect, kShaderForeground, 0), 0.25, 1e-6);

  // A depth-cue distance beyond yon is more than 100 %.
  SetLayer(&r.depthEffect, kShaderForeground, 2);
  ShaderDialogUser cue;
  cue.Add(8042, [](win32::HWND d) {
    EXPECT_EQ(GetPalette(d), W().colorTable->palette) << "the window's palette";
    Press(d, 24);
  });
  cue.Add(8042, [](win32::HWND d) {
    // TypeInto leaves the focus where it was, so the field gets it first and counts as the one
    // being edited when the button is pressed. The typed 151 inches then give (151 - 1) / 100, or
    // 150 %.
    win32::SetFocus(win32::GetDlgItem(d, 10));
    TypeInto(d, 10, "151\"");
    Press(d, 20);
  });
  cue.Add(8042, [](win32::HWND d) {
    EXPECT_NEAR(std::strtod(ShaderItemText(d, 7).c_str(), nullptr), 150, 1e-9);
    Press(d, cancel);
  });
  EXPECT_EQ(RunLayer(cue, 4, nullptr), 2);
  // OK with nothing changed still ends with 1.
  ShaderDialogUser unchanged;
  unchanged.Add(8042, [](win32::HWND d) { Press(d, ok); });
  EXPECT_EQ(RunLayer(unchanged, 4, nullptr), 1);

  // With hither equal to yon a typed distance leaves the fraction alone.
  W().yon = 1;
  SetLayer(&r.depthEffect, kShaderForeground, 1);
  // Remembered before the dialog because a typed 40 inches cannot be turned into a fraction here:
  // the span from hither to yon is zero, and the old fraction has to stay.
  const float fraction = Real(r.depthEffect, kShaderForeground, 0);
  ShaderDialogUser flat;
  flat.Add(8041, [](win32::HWND d) { Press(d, 15); });
  flat.Add(8041, [](win32::HWND d) {
    win32::SetFocus(win32::GetDlgItem(d, 8));
    TypeInto(d, 8, "40\"");
    Press(d, 14);
  });
  flat.Add(8041, [&](win32::HWND d) {
    EXPECT_FLOAT_EQ(Real(r.depthEffect, kShaderForeground, 0), fraction);
    Press(d, cancel);
  });
  RunLayer(flat, 4, nullptr);
}

// ---- image maps ----

std::string WriteShaderTestBmp(const std::filesystem::path& dir, int width, int height) {
  std::filesystem::create_directories(dir);
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16,
  // while 640 needs 1920 and takes no padding.
  const int row = (width * 3 + 3) & ~3;
  // The bytes start as zero, so the header fields not written below, such as the compression,
  // already hold their value. The 54 bytes in front are the 14-byte file header and the 40-byte
  // info header.
  std::vector<std::uint8_t> bytes(54 + static_cast<std::size_t>(row) * height);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  bytes[0] = 'B', bytes[1] = 'M';
  put32(2, static_cast<std::uint32_t>(bytes.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  bytes[26] = 1, bytes[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Pixels are stored blue, green, red. Blue follows the column and green the row, both
      // wrapping at 256, so column 300 has blue 44 and different parts of the picture can be told
      // apart.
      std::uint8_t* p = &bytes[54 + static_cast<std::size_t>(y) * row + 3 * x];
      p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 128;
    }
  // The name is fixed, so a second call with the same folder replaces the picture under an
  // unchanged path, as the resized-file test needs. An empty string is returned if the file cannot
  // be opened.
  const std::filesystem::path file = dir / "wall.bmp";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return {};
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return file.string();
}

TEST_F(ShaderDialogsTest, ImageMapsLoadCropAndCheckTheirFields) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelvq_image_dialogs";
  ASSERT_FALSE(WriteShaderTestBmp(dir, 640, 480).empty());
  std::int16_t folder = 0;
  ASSERT_EQ(GetWorkingDirNumber(dir.c_str(), &folder), 0);
  SetLayer(&Style()->colour, kShaderColour, 1);
  SetLayer(&Style()->displacement, kShaderDisplacement, 1);
  std::uint32_t flags = 0;
  // The flag word of the colour image block starts at byte 538, which is not a multiple of four,
  // so it is copied out and back instead of being read through a pointer.
  std::memcpy(&flags, Style()->colour.parameters + 538, 4);
  flags |= 2 | 4;  // both directions infinite
  std::memcpy(Style()->colour.parameters + 538, &flags, 4);
  // Copied after the two repetition flags are set, so the comparison after Cancel expects them to
  // be there still.
  ShaderLayer opening = Style()->colour;
  ShaderDialogUser user;
  user.Add(8001, [&](win32::HWND d) {
    for (int item : {33, 34}) EXPECT_EQ(IsDialogButtonEnabled(d, static_cast<std::int16_t>(item)), 0) << item;
    EXPECT_EQ(LoadImageIntoDialog(d, "wall.bmp", folder, kBmpFileType), 0);
    Press(d, 8);
  });
  user.Add(6501, [](win32::HWND d) {
    ASSERT_NE(gImageViewer, nullptr);
    ASSERT_NE(gImageViewer->cropFrame, nullptr);
    *gImageViewer->cropFrame = Rect{0, 0, 320, 240};
    // Cancel closes the viewer but does not drop the crop: the next step finds 320 by 240 in the
    // resolution text.
    Press(d, cancel);
  });
  user.Add(8001, [&](win32::HWND d) {
    char text[256];
    FormatImageResolution(Style()->colour.parameters, text, sizeof text);
    EXPECT_STREQ(text, "640 By 480 (320 By 240 Cropped)");
    Press(d, 24);  // a finite count across
  });
  user.Add(8001, [&](win32::HWND d) {
    // Items 33 and 34 were disabled while both directions repeated without end. One finite
    // direction is enough to enable them.
    for (int item : {33, 34}) EXPECT_NE(IsDialogButtonEnabled(d, static_cast<std::int16_t>(item)), 0) << item;
    for (const char* refused : {"0", "70000"}) {
      TypeInto(d, 25, refused);
      EXPECT_NE(CheckImageDialogField(d, 25), 0) << refused;
    }
    TypeInto(d, 39, "0");
    EXPECT_NE(CheckImageDialogField(d, 39), 0);
    EXPECT_TRUE(user.AlertNamed("Value"));
    TypeInto(d, 39, "100");
    Press(d, cancel);
  });
  EXPECT_EQ(RunLayer(user, 0, Style()), 2);
  // Cancel gives back the reference and the block.
  EXPECT_EQ(std::memcmp(Style()->colour.parameters, opening.parameters, sizeof opening.parameters), 0);

  // The bump map: an amplitude of -50 is -0.5; matching the colour image keeps its own alpha choice.
  std::uint32_t bumpFlags = 0x10;
  // In the bump map's block the flag word starts at byte 554, where the colour block has it at
  // 538. Bit 0x10 is set here so that its survival through the match can be checked.
  std::memcpy(Style()->displacement.parameters + 554, &bumpFlags, 4);
  ShaderDialogUser bump;
  bump.Add(8028, [&](win32::HWND d) {
    TypeInto(d, 45, "-50");
    EXPECT_EQ(CheckImageDialogField(d, 45), 0);
    EXPECT_FLOAT_EQ(Real(Style()->displacement, kShaderDisplacement, 4), -0.5f);
    EXPECT_NE(IsDialogButtonEnabled(d, 48), 0);
    Press(d, 48);
  });
  bump.Add(8028, [&](win32::HWND d) {
    std::uint32_t f = 0;
    std::memcpy(&f, Style()->displacement.parameters + 554, 4);
    // Everything comes from the colour image's flags except bit 0x10, which is cleared there and
    // taken from the bump map. If the colour flags were just 2 and 4, the result would be 0x16.
    EXPECT_EQ(f, (flags & ~0x10u) | 0x10u);
    Press(d, ok);
  });
  gEditedSurfaceStyle = Style();
  EXPECT_EQ(RunLayer(bump, 3, Style()), 1);
}

// An image loaded through "Load..." and cropped in the viewer, whose file is then replaced
// by one twice the size: the next opening keeps the crop on the same part of the picture.
// A scale typed and left in its field survives a click on a repetition button.
TEST_F(ShaderDialogsTest, ImageMapOfAResizedFileKeepsItsCropAndATypedScaleSurvivesARepetitionClick) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelvq_image_resized";
  const std::string path = WriteShaderTestBmp(dir, 640, 480);
  ASSERT_FALSE(path.empty());
  SetLayer(&Style()->colour, kShaderColour, 1);
  std::uint32_t finite = 0;
  std::memcpy(&finite, Style()->colour.parameters + 538, 4);
  finite &= ~(2u | 4u);  // finite counts both ways
  std::memcpy(Style()->colour.parameters + 538, &finite, 4);
  // The style names the file already: its preview finds it.
  std::int16_t folder = 0;
  ASSERT_EQ(GetWorkingDirNumber(dir.c_str(), &folder), 0);
  ImageMapReference named{};
  ReadImageMapReference(Style()->colour.parameters, &named);
  named.folder = folder;
  named.type = kBmpFileType;
  SetFileRefStandardFolder(folder, &named.file);
  SetFileRefName(&named.file, "wall.bmp");
  named.width = 640, named.height = 480;
  // The crop is kept as top, left, bottom, right, so the whole picture of 640 by 480 is 0, 0, 480,
  // 640. The same order is used when the heights and widths are compared at the end.
  named.crop[0] = named.crop[1] = 0, named.crop[2] = 480, named.crop[3] = 640;
  WriteImageMapReference(named, Style()->colour.parameters);
  W().surfaceStyles->currentItem = styleIndex_;
  ShaderDialogUser first;
  first.Add(8010, [](win32::HWND d) { Press(d, 16); });  // the colour's Options...
  first.Add(8001, [](win32::HWND d) { Press(d, 7); });   // Load...
  // The click and the typing are separate steps, so the name field has the focus before any key is
  // pressed.
  first.Add(kOpenDialogId, [](win32::HWND d) { dialogtest::ClickItem(d, win32::edt1); });
  first.Add(kOpenDialogId, [&](win32::HWND) {
    dialogtest::TypeOverField(win32::WindowsPath(path));
    host::headless::PressKey(win32::VK_RETURN);
  });
  first.Add(8001, [](win32::HWND d) {
    // A double click on the picture views it.
    dialogtest::ClickItem(d, 6);
    dialogtest::ClickItem(d, 6);
  });
  first.Add(6501, [](win32::HWND d) {
    ASSERT_NE(gImageViewer, nullptr);
    ASSERT_NE(gImageViewer->cropFrame, nullptr);
    *gImageViewer->cropFrame = Rect{0, 0, 320, 240};  // the top left quarter
    Press(d, cancel);
  });
  first.Add(8001, [](win32::HWND d) {
    EXPECT_EQ(ShaderItemText(d, 16), "640 By 480 (320 By 240 Cropped)");
    Press(d, ok);
  });
  first.Add(8010, [](win32::HWND d) { Press(d, ok); });
  EXPECT_EQ(Run(first, 8010), 1);

  // Same folder and name, so the style's reference stays as it is while the file behind it grows
  // to twice the width and height.
  ASSERT_EQ(WriteShaderTestBmp(dir, 1280, 960), path);
  ShaderDialogUser second;
  second.Add(8010, [](win32::HWND d) { Press(d, 16); });
  second.Add(8001, [](win32::HWND d) {
    // The crop covered half of the picture each way, 320 of 640 and 240 of 480. On the larger file
    // half is 640 by 480, so the crop's bounds have to be scaled with the picture.
    EXPECT_EQ(ShaderItemText(d, 16), "1280 By 960 (640 By 480 Cropped)");
    dialogtest::ClickItem(d, 39);
  });
  second.Add(8001, [](win32::HWND d) {
    dialogtest::TypeOverField("50");
    // The click comes straight after the typing, with no Tab between, so the handling of the
    // button must not put the old scale back into the field. OK then stores the typed 50 as 0.5.
    dialogtest::ClickItem(d, 23);  // the horizontal "Infinite"
  });
  second.Add(8001, [](win32::HWND d) {
    EXPECT_EQ(ShaderItemText(d, 39), "50");
    Press(d, ok);
  });
  second.Add(8010, [](win32::HWND d) { Press(d, ok); });
  EXPECT_EQ(Run(second, 8010), 1);
  ImageMapReference r{};
  ReadImageMapReference(Style()->colour.parameters, &r);
  EXPECT_EQ(r.width, 1280);
  EXPECT_EQ(r.height, 960);
  EXPECT_EQ(r.crop[2] - r.crop[0], 480);
  EXPECT_EQ(r.crop[3] - r.crop[1], 640);
  std::uint32_t flags = 0;
  std::memcpy(&flags, Style()->colour.parameters + 538, 4);
  EXPECT_TRUE(flags & 2) << "infinite across";
  float scale = 0;
  std::memcpy(&scale, Style()->colour.parameters + 562, 4);
  EXPECT_FLOAT_EQ(scale, 0.5f);
  std::filesystem::remove_all(dir);
}

// Predefined Material, run from the parameters dialog, shows the edited style's
// rendered preview in its 96 x 96 box; the parameters dialog's picture and
// scene stand after it.
TEST_F(ShaderDialogsTest, PredefinedMaterialShowsTheEditedStylesPreview) {
  std::string folder;
  // A fatal failure inside the helper would end only the helper. The wrapper makes it end the test
  // too, before the folder is used.
  ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("materials", &folder));
  ASSERT_EQ(GetWorkingDirNumber(folder.c_str(), &gMaterialsFolder), noErr);
  std::vector<std::uint32_t> world;
  int width = 0, height = 0;
  // These start at -1 and the pair compared with them at -2, so the final comparison fails if the
  // steps that fill them are not reached.
  std::int16_t originX = -1, originY = -1;
  ShaderDialogUser user;
  user.Add(8010, [&](win32::HWND d) {
    ChooseStylePopup(d, 2, 6);  // "Plastic"
    Press(d, 35);
  });
  user.Add(8046, [&](win32::HWND d) {
    EXPECT_EQ(GetPalette(d), W().colorTable->palette) << "the window's palette";
    win32::UpdateWindow(win32::GetDlgItem(d, 13));
    EXPECT_FALSE(gPreviewPass.stale & 1);
    ASSERT_GE(gPreviewWorldTop, 0);
    world = WorldPixelsOf(gPreviewWorlds[0], &width, &height);
    ASSERT_EQ(width, 96);
    // A blank or evenly filled box would still have the right size; more than 20 different colours
    // show that something was rendered.
    EXPECT_GT(std::set<std::uint32_t>(world.begin(), world.end()).size(), 20u) << "a rendered picture";
    win32::RECT box{};
    win32::GetWindowRect(win32::GetDlgItem(d, 13), &box);
    EXPECT_EQ(box.right - box.left, 96);
    EXPECT_EQ(box.bottom - box.top, 96);
    // Three points spread over the picture compare the screen with the rendered world, stored row
    // by row: the point 20, 70 is entry 96 * 70 + 20 = 6740. Each channel may be off by 2.
    for (const auto& [x, y] : {std::pair{48, 48}, std::pair{20, 70}, std::pair{80, 10}}) {
      const std::uint32_t pixel = host::headless::Pixel(box.left + x, box.top + y);
      const std::uint32_t want = world[static_cast<std::size_t>(96 * y + x)];
      for (int k = 0; k < 24; k += 8)
        EXPECT_LE(std::abs(static_cast<int>((pixel >> k) & 0xFF) - static_cast<int>((want >> k) & 0xFF)), 2)
            << x << "," << y;
    }
    // Cancel clicked while a pass runs: the poll is told to stop, keeping the
    // partial image, and the click acts once the pass has stopped.
    EXPECT_EQ(DoMaterialDialogItem(cancel, 0), 2);
    // With Cancel already asked for, the box is marked stale and invalidated so that another pass
    // starts. No button is pressed after that: the dialog has to close by itself once the pass has
    // stopped.
    gPreviewPass.stale |= 1;
    win32::InvalidateRect(win32::GetDlgItem(d, 13), nullptr, win32::FALSE);
  });
  user.Add(8010, [&](win32::HWND d) {
    originX = gImageOriginX, originY = gImageOriginY;
    Press(d, cancel);
  });
  EXPECT_EQ(Run(user, 8010), 2);
  // Where the parameters dialog set its scene on opening.
  user = ShaderDialogUser{};
  std::int16_t openedX = -2, openedY = -2;
  // A second run opens and closes the parameters dialog with nothing in between. The scene origin
  // found here is what the first run must have had again after Predefined Material closed.
  user.Add(8010, [&](win32::HWND d) {
    openedX = gImageOriginX, openedY = gImageOriginY;
    Press(d, cancel);
  });
  EXPECT_EQ(Run(user, 8010), 2);
  EXPECT_EQ(originX, openedX);
  EXPECT_EQ(originY, openedY);
  ClearMaterialCategories();
  // The folder and the categories are globals that outlive the test, so they are reset before the
  // folder is deleted. Passing an error code keeps a failed deletion from throwing.
  gMaterialsFolder = -1;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

// A material file whose plain colour holds NaN channels, applied through Predefined
// Material: the swatch, the colour chooser and the palette colour take such a channel
// as black, the others as they stand.
TEST_F(ShaderDialogsTest, AMaterialWithANaNColourIsShownAndChosenAsBlack) {
  std::string folder;
  ASSERT_NO_FATAL_FAILURE(fixturehelp::MakeScratchFolder("materials", &folder));
  ASSERT_EQ(GetWorkingDirNumber(folder.c_str(), &gMaterialsFolder), noErr);
  ClearMaterialCategories();
  const std::int16_t k = AddMaterialCategory("Odd.qmt");
  ASSERT_GE(k, 0);
  MaterialCategory* category = &gMaterialCategories[k];
  InitNamedList(&category->materials, kSurfaceStyleItemSize, nullptr);
  InstallSurfaceStyleCallbacks(&category->materials);
  const std::int16_t m = AddSurfaceStyle(nullptr, &category->materials);
  ASSERT_GE(m, 0);
  SurfaceStyle* odd = reinterpret_cast<SurfaceStyle*>(NamedItemAt(&category->materials, m));
  FillStyle(odd, 7, 0);
  // The NaN channels have either sign, and a normal 0.5 sits between them, so the test also shows
  // that one bad channel does not spoil its neighbour.
  const float colour[3] = {std::nanf(""), 0.5f, -std::nanf("")};
  std::memcpy(odd->colour.parameters, colour, sizeof colour);
  category->materials.currentItem = m;
  ASSERT_EQ(WriteMaterialFile(category), 0);
  // The list in memory is thrown away after writing, so what the dialog later applies has to come
  // from the file, NaN channels and all.
  DisposeNamedList(&category->materials);
  ClearMaterialCategories();

  ShaderDialogUser user;
  user.Add(8010, [&](win32::HWND d) { Press(d, 35); });
  user.Add(8046, [&](win32::HWND d) { Press(d, 1); });  // Apply the file's one material
  user.Add(8010, [&](win32::HWND d) {
    win32::UpdateWindow(d);
    Press(d, 16);  // the plain colour's chooser
  });
  user.Add(kColorDialogId, [&](win32::HWND d) { Press(d, cancel); });
  user.Add(8010, [&](win32::HWND d) { Press(d, ok); });
  EXPECT_EQ(Run(user, 8010), 1);
  float applied[3];
  std::memcpy(applied, Style()->colour.parameters, sizeof applied);
  // The style keeps the NaN values as the file gave them. Only what is derived from them for
  // display turns to black, as the palette colour below shows.
  EXPECT_TRUE(std::isnan(applied[0]) && applied[1] == 0.5f && std::isnan(applied[2])) << "the file's colour applied";
  const RGBColor& shown = W().colorTable->colors[styleIndex_];
  EXPECT_EQ(shown.red, 0);
  // Half of 65535 is 32767.5, cut to 32767.
  EXPECT_EQ(shown.green, 32767);
  EXPECT_EQ(shown.blue, 0);
  ClearMaterialCategories();
  gMaterialsFolder = -1;
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

// A style edited through the dialogs (wrapped image, plastic, wrapped grid
// transparency, brick bumps) as its 96 x 96 preview shows it.
TEST_F(ShaderDialogsTest, AnEditedStyleRendersItsPreview) {
  std::vector<std::uint32_t> pixels;
  int width = 0, height = 0;
  ShaderDialogUser user;
  user.Add(8010, [](win32::HWND d) {
    ChooseStylePopup(d, 1, 18);  // "Image Map"
    ChooseStylePopup(d, 2, 6);   // "Plastic"
    ChooseStylePopup(d, 3, 12);  // "Grid"
    ChooseStylePopup(d, 4, 11);  // "Brick, Simple"
    Press(d, 22);
  });
  user.Add(8054, [](win32::HWND d) {
    TypeInto(d, 6, "50");
    CheckShaderField(d, 6);
    Press(d, ok);
  });
  user.Add(8010, [&](win32::HWND d) {
    EXPECT_FALSE(gPreviewPass.stale & 1);
    ASSERT_GE(gPreviewWorldTop, 0);
    // The picture is taken from the topmost preview world while the dialog is still open, after
    // the check that no render is pending.
    pixels = WorldPixelsOf(gPreviewWorlds[gPreviewWorldTop], &width, &height);
    Press(d, ok);
  });
  EXPECT_EQ(Run(user, 8010), 1);
  // If the last step was not reached the size is still zero, and the test stops here before an
  // empty picture is compared with the golden one.
  ASSERT_EQ(width, 96);
  ASSERT_EQ(height, 96);
  // The final argument allows for small differences: the picture has 96 * 96 = 9216 pixels, and a
  // two-hundredth of that is 46.
  testpng::ExpectGoldenPng("materials", "style_preview", "materials_style_preview.png", pixels, width, height,
                           pixels.size() / 200);
}

}  // namespace
