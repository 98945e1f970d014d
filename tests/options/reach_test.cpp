// Settings reach what they set: each is changed the user's way, through its dialog chosen
// from the menu bar with the keyboard, and the program's behaviour that reads it is
// looked at; the settings files give them back after a restart.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/busy.h"
#include "base/stringlists.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "base/warnings.h"
#include "files/projectfile.h"
#include "files/underlay.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "materials/texturedialogstate.h"
#include "model/namedlists.h"
#include "platform/win32/paths.h"
#include "shell/defaultsfile.h"
#include "shell/mainloop.h"
#include "shell/mainoptions.h"
#include "shell/menubar.h"
#include "shell/settingsfile.h"
#include "shell/startup.h"
#include "shell/tooldispatch.h"
#include "tests/options/options_fixture.h"
#include "text/fontlists.h"
#include "text/textbuilder.h"
#include "toolbox/files.h"
#include "tools/edit/macros.h"
#include "tools/generate/meshmove.h"
#include "tools/generate/profiles.h"
#include "tools/materials/stylepreviews.h"
#include "tools/options/deformoptions.h"
#include "tools/options/heightsdialogs.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/prefsdialogs.h"
#include "tools/options/snappickdialogs.h"
#include "tools/options/sphereoptions.h"
#include "tools/options/toolstate.h"
#include "tools/options/unitsystems.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "views/namedviews.h"

namespace optionstest {
namespace {

using ReachBytes = std::vector<std::uint8_t>;


std::string LastTranscriptLine() {
  Handle h = nullptr;
  TEGetText(PromptTranscript(), &h);
  std::string text = h ? std::string(*h) : std::string();
  TEReleaseText(&h);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t end = text.find_last_of('\n');
  return end == std::string::npos ? text : text.substr(end + 1);
}

}  // namespace

using apptest::TempFolder;

class ReachTest : public OptionsTest {
 protected:
  // The dialog opened by the menu command of the path, with the steps.
  void Menu(const std::string& menu, std::initializer_list<int> path, std::vector<Step> steps) {
    RunWith(
        [&] {
          ASSERT_TRUE(apptest::QueueMenuChoice(menu, path)) << menu;
          Pump();
        },
        std::move(steps));
  }
  void Restart() {
    ShutDown();
    StartUp();
    ASSERT_EQ(gCurrentWindow, 2);
  }
  // The Preferences dialog with its steps before OK; OK brings alert 181 when the system
  // options become the previous session's, which keeps the options as they are.
  void Preferences(std::vector<Step> steps) {
    steps.push_back(Ok(2940));
    ScriptedAlertItems().push_back(2);
    Menu("Edit", {26}, std::move(steps));
  }
  std::string DataFolder() const { return data_.path() + "/kelvq/"; }
};

// ---------------------------------------------------------------------------------------------
// The unit fields: a metric project starts with the metric defaults of every field, a change
// made in it stays with the metric system while an English project has its own, and both
// come back after a restart.

// The metric and English defaults every installed unit field starts with.
struct UnitDefaultRow {
  int first, last;
  double english, metric;
};
constexpr UnitDefaultRow kInstalledDefaults[] = {
    {7, 9, 12, 25},     {10, 10, 18, 30},   {11, 11, 24, 50},     {19, 21, 96, 200},    {22, 22, -6, -10},
    {23, 23, 6, 10},    {24, 24, 12, 25},   {25, 26, 48, 100},    {27, 27, 24, 50},     {28, 29, 48, 100},
    {30, 33, 24, 50},   {34, 34, 48, 100},  {35, 36, 24, 50},     {37, 37, 0, 0},       {38, 38, 120, 200},
    {40, 41, 12, 25},   {42, 42, 1, 5},     {43, 43, 48, 100},    {44, 45, 24, 50},     {46, 49, 12, 25},
    {50, 50, 48, 100},  {51, 56, 4, 10},    {57, 58, 12, 25},     {59, 59, 24, 50},     {60, 63, 0, 0},
    {64, 65, 24, 50},   {66, 69, -6, -10},  {70, 73, 6, 10},      {74, 74, 48, 120},    {75, 75, 192, 450},
    {76, 76, 48, 120},  {77, 77, 8, 20},    {78, 78, 136, 340},   {79, 79, 12, 30},     {80, 80, 30, 75},
    {81, 81, 28, 70},   {82, 82, 14, 35},   {83, 83, 8, 20},      {84, 84, 4, 10},      {85, 85, 24, 60},
    {86, 86, 96, 240},  {87, 87, 120, 300}, {88, 88, 6, 15},      {89, 89, 18, 45},     {90, 90, 24, 60},
    {91, 91, 240, 600}, {92, 92, 48, 200},  {93, 94, 192, 200},   {103, 103, 48, 50},   {104, 104, 12, 10},
    {105, 107, 12, 25},
};

// The setting a unit field feeds, read where its tool reads it.
double UnitSetting(int field) {
  if (field == kUnderlayScaleField) return gGlobalUnderlay ? static_cast<UnderlayRecord*>(gGlobalUnderlay)->scale : -1;
  return gUnitSettingAddress[field] ? *gUnitSettingAddress[field] : -1;
}

TEST_F(ReachTest, AMetricProjectStartsWithMetricDefaultsAndEachSystemKeepsItsChangesAcrossARestart) {
  // The previous session's options are taken at start-up.
  Preferences({Click(2940, 10)});
  ASSERT_EQ(gDefaultsRecord->systemOptions, kOptionsPreviousRun);
  const double profileWidth = gProfileTable.last >= 0 ? gProfileTable.profiles[0].width : 0;

  // Working Units: Metric, default values.
  Menu("Options", {2}, {Click(5022, 6), Click(2935, 5), Ok(2935), Ok(5022)});
  ASSERT_EQ(window().unitFormat->unitType, kMetricUnits);
  for (const UnitDefaultRow& r : kInstalledDefaults)
    for (int f = r.first; f <= r.last; ++f) EXPECT_EQ(UnitSetting(f), r.metric) << "metric field " << f;
  EXPECT_EQ(gProfileTable.unitSystem, 1) << "the profiles follow the units";
  if (gProfileTable.last >= 0) { EXPECT_NEAR(gProfileTable.profiles[0].width, profileWidth * kEnglishToMetric, 1e-9); }

  // A metric wall width from the 3D Enclosure Options; the current height from the Heights menu.
  Menu("Options", {17, 10}, Steps({Fill(5043, 10, "33"), {Ok(5043)}}));
  EXPECT_EQ(gEnclosureWallWidth, 33);
  ASSERT_TRUE(apptest::QueueMenuChoice("Heights", {4}));  // 500 cm
  Pump();
  EXPECT_EQ(gCurrentHeight, 500);

  // Back to English: the English values, the metric ones kept aside.
  Menu("Options", {2}, {Click(5022, 5), Click(2935, 5), Ok(2935), Ok(5022)});
  ASSERT_EQ(window().unitFormat->unitType, kEnglishUnits);
  EXPECT_EQ(UnitSetting(92), 48);
  EXPECT_EQ(UnitSetting(105), 12);
  EXPECT_EQ(gEnclosureWallWidth, 12);
  EXPECT_EQ(gCurrentHeight, 120);
  EXPECT_EQ(gProfileTable.unitSystem, 0);
  Menu("Options", {17, 10}, Steps({Fill(5043, 10, "7"), {Ok(5043)}}));
  EXPECT_EQ(gEnclosureWallWidth, 7);

  // Quit and start again: the English project has its change, and so has a metric one.
  Restart();
  EXPECT_EQ(gEnclosureWallWidth, 7);
  Menu("Options", {2}, {Click(5022, 6), Click(2935, 5), Ok(2935), Ok(5022)});
  EXPECT_EQ(gEnclosureWallWidth, 33);
  EXPECT_EQ(gCurrentHeight, 500);
  EXPECT_EQ(gHeightInputMode, 0);
  EXPECT_EQ(UnitSetting(92), 200) << "unchanged fields keep their metric defaults";
  Menu("Options", {2}, {Click(5022, 5), Click(2935, 5), Ok(2935), Ok(5022)});
}

// Defaults for the system options gives the unit fields their built-in values back, also
// those the previous session kept.
TEST_F(ReachTest, DefaultsForTheSystemOptionsRestoreTheBuiltInUnitValues) {
  Preferences({Click(2940, 10)});
  Menu("Options", {17, 10}, Steps({Fill(5043, 10, "33"), {Ok(5043)}}));
  ASSERT_EQ(gEnclosureWallWidth, 33);
  Restart();
  ASSERT_EQ(gEnclosureWallWidth, 33) << "the previous session's value";
  Preferences({Click(2940, 12)});
  EXPECT_EQ(gDefaultsRecord->systemOptions, kOptionsDefaults);
  EXPECT_EQ(gEnclosureWallWidth, 12);
  for (const UnitDefaultRow& r : kInstalledDefaults)
    for (int f = r.first; f <= r.last; ++f) EXPECT_EQ(UnitSetting(f), r.english) << "English field " << f;
}

// ---------------------------------------------------------------------------------------------
// Preferences: the project file options, the prompts text file and loading fonts at launch.

TEST_F(ReachTest, PreferencesProjectFileOptionsPromptsTextAndFontsAtLaunchTakeEffect) {
  TempFolder files;
  std::int16_t folder = -1;
  ASSERT_EQ(GetWorkingDirNumber(win32::WindowsPath(files.path()).c_str(), &folder), noErr);
  static const unsigned char kName[] = "\x09House.kvq";
  auto save = [&] { ASSERT_EQ(SaveProjectToFile(2, folder, kName), 0); };
  auto size = [&](const char* name) {
    std::error_code e;
    return std::filesystem::file_size(files.path() + "/" + name, e);
  };

  // Keep Backup on (as installed): the second save keeps the first file as House.bak.
  save();
  const auto plain = size("House.kvq");
  save();
  EXPECT_TRUE(std::filesystem::exists(files.path() + "/House.bak"));
  std::filesystem::remove(files.path() + "/House.bak");
  // Keep Backup off, Compress on: no backup; the preference is kept, and the blocks are
  // packed by byte planes as ever.
  Preferences({Click(2940, 24), Click(2940, 25)});
  EXPECT_EQ(gKeepBackup, 0);
  EXPECT_EQ(gCompressProjectFiles, 1);
  save();
  EXPECT_FALSE(std::filesystem::exists(files.path() + "/House.bak"));
  EXPECT_EQ(size("House.kvq"), plain);

  // Save Prompts In TEXT File: each prompt line also goes to the prompts file.
  const std::string prompts = DataFolder() + "kelv\xC2\xB7Q Prompts";
  std::filesystem::remove(prompts);
  SelectTool(230);
  EXPECT_FALSE(std::filesystem::exists(prompts));
  Preferences({Click(2940, 13)});
  SelectTool(237);
  std::ifstream in(prompts, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(written.find(LastTranscriptLine()), std::string::npos) << written;
  SelectTool(190);

  // Font Options' Load Fonts At Launch, kept with the previous session's options: the
  // next start loads the font collections under the splash.
  Preferences({Click(2940, 10), Click(2940, 29), Click(3010, 4), Ok(3010)});
  EXPECT_EQ(gPreferenceFlags & kLoadFontsAtLaunch, kLoadFontsAtLaunch);
  Restart();
  EXPECT_NE(std::find(RecordedStartupProgress().begin(), RecordedStartupProgress().end(), "Loading Fonts..."),
            RecordedStartupProgress().end());
  EXPECT_NE(gTrueTypeFontList, nullptr);
  EXPECT_EQ(gKeepBackup, 0) << "the project file options came back too";
  EXPECT_EQ(gCompressProjectFiles, 1);
  Preferences({Click(2940, 24), Click(2940, 25), Click(2940, 13), Click(2940, 29), Click(3010, 4), Ok(3010)});
  EXPECT_EQ(gPreferenceFlags, 0);
}

// ---------------------------------------------------------------------------------------------
// The Prompts palette's format from Working Units, and the prompts that follow tool options.

TEST_F(ReachTest, WorkingUnitsSetsThePromptsPalettesFormat) {
  const ControlHandle* boxes = PromptCheckBoxes();
  ASSERT_NE(boxes, nullptr);
  ASSERT_NE(boxes[0], nullptr);
  Menu("Options", {2}, {Click(5022, 29), Click(5022, 33), Ok(5022)});
  EXPECT_EQ(gPromptCoordinateFormat & 1, 0) << "relative";
  EXPECT_EQ(gPromptCoordinateFormat & 4, 4) << "polar";
  EXPECT_EQ(GetControlValue(boxes[0]), 0) << "the palette's A box follows";
  EXPECT_EQ(GetControlValue(boxes[2]), 0) << "and its C box";
  // Cancel puts the format back.
  Menu("Options", {2}, {Click(5022, 28), Cancel(5022)});
  EXPECT_EQ(gPromptCoordinateFormat & 1, 0);
  Menu("Options", {2}, {Click(5022, 28), Click(5022, 32), Ok(5022)});
  EXPECT_EQ(gPromptCoordinateFormat & 5, 1);
  EXPECT_EQ(GetControlValue(boxes[0]), 1);
}

TEST_F(ReachTest, ToolPromptsFollowTheOptionsTheirDialogsSet) {
  struct Case {
    const char* what;
    std::initializer_list<int> path;
    std::int32_t dialog;
    int item;
    std::int16_t tool;
    const char* prompt;
  };
  const Case cases[] = {
      {"polygon by its centre", {6}, 2902, 7, 237, "Center Point ("},
      {"polygon by two points", {6}, 2902, 8, 237, "First Point  ("},
      {"sphere by corners", {17, 26}, 5114, 6, 374, "First Corner Point ("},
      {"sphere from its origin", {17, 26}, 5114, 4, 374, "Origin Point ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Menu("Options", c.path, {Click(c.dialog, c.item), Ok(c.dialog)});
    SelectTool(c.tool);
    Pump();
    EXPECT_EQ(LastTranscriptLine().substr(0, std::strlen(c.prompt)), c.prompt);
    SelectTool(190);
  }
  Menu("Options", {6}, {Click(2902, 7), Ok(2902)});
}

// ---------------------------------------------------------------------------------------------
// The stitch tool and the rounding tool keep their own seam rounding values.

TEST_F(ReachTest, TrimSplitStitchAndRoundingOptionsKeepTheirOwnStitchValues) {
  Menu("Options", {17, 33}, Steps({{Click(5060, 6), Click(5060, 27)}, Fill(5060, 25, "3"), {Ok(5060)}}));
  EXPECT_EQ(gStitchRoundDistance, 3);
  EXPECT_EQ(gStitchDistanceOption, 24) << "the rounding tool's stitch distance is its own";
  const double rounding = gStitchDistanceOption;
  {
    StitchRoundValuesInForce inForce;
    EXPECT_EQ(gStitchDistanceOption, 3) << "while the stitch tool rounds its seam";
  }
  EXPECT_EQ(gStitchDistanceOption, rounding);
  // Both travel through the unit block.
  ReachBytes english(kUnitSettingsBlockSize, 0), metric(kUnitSettingsBlockSize, 0);
  GatherBothUnitSettingsBlocks(english.data(), metric.data());
  EXPECT_EQ(BlockValue<double>(english, 716), 3);
  EXPECT_EQ(BlockValue<double>(english, 724), rounding);
  // A tool mode that a settings file brings is what the dialog shows and keeps next time.
  ReachBytes main(kMainOptionBlockSize, 0);
  GatherMainOptionBlock(main.data());
  EXPECT_EQ(main[2428], 10);
  main[2428] = 5;  // trim and stitch both objects
  ApplyMainOptionBlock(main.data(), kEnglishUnits);
  bool cellShown = false;
  Menu("Options", {17, 33}, {Do(5060, [&](win32::HWND d) { cellShown = Checked(d, 12); }), Ok(5060)});
  EXPECT_TRUE(cellShown);
  EXPECT_EQ(gTrimSplitStitchMode, 5);
  gStitchRoundOption = 0;
  gStitchRoundDistance = 24;
  gTrimSplitStitchMode = 0;
}

// ---------------------------------------------------------------------------------------------
// Views > Edit... opens the parameters of the named view chosen in the list.

TEST_F(ReachTest, ViewsEditOpensTheNamedViewsParameters) {
  ScriptedAlertItems().clear();
  Menu("Windows", {7}, {Ok(2919)});
  const ViewListHeader* views = window().namedViews;
  ASSERT_NE(views, nullptr);
  ASSERT_EQ(views->lastIndex, 0);
  bool editable = false;
  // The row of the view in the list, then Edit....
  auto clickRow = [](win32::HWND d) {
    win32::RECT list{};
    win32::GetWindowRect(win32::GetDlgItem(d, 3), &list);
    host::headless::Click(list.left + 40, list.top - 11 + 24 + 6);
  };
  Menu("Windows", {8}, Steps({{Do(2958, clickRow), Do(2958, [&](win32::HWND d) { editable = Enabled(d, 8); }),
                               Click(2958, 8)},
                              Fill(5213, 4, "Plan"), {Ok(5213), Ok(2958)}}));
  EXPECT_TRUE(editable);
  const std::uint8_t* item = NamedViewAt(const_cast<ViewListHeader*>(views), 0);
  ASSERT_NE(item, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(item + kNamedViewNameOffset), "Plan");
}

// The Texture Map tool's options and the style preview passes travel in the render defaults
// block; an older or empty block leaves them alone.
TEST_F(ReachTest, TextureMapOptionsTravelInTheRenderDefaultsBlock) {
  const TextureMapping saved = gTextureMapOptions;
  const std::uint8_t flags = gTextureMapToolFlags;
  // The picture of the horizontal tiling lies over the size field, so a click there reaches
  // the picture: the field is entered with Tab from the first field.
  std::vector<Step> steps{Click(8049, 4)};
  for (int i = 0; i < 24; ++i)
    steps.push_back(Do(8049, [](win32::HWND d) {
      if (!Focused(d, 16)) host::headless::PressKey(win32::VK_TAB);
    }));
  steps.push_back(Do(8049, [](win32::HWND d) {
    ASSERT_TRUE(Focused(d, 16));
    win32::SendDlgItemMessageA(d, 16, win32::EM_SETSEL, 0, -1);
    host::headless::Type("30");
  }));
  steps.push_back(Click(8049, 52));
  steps.push_back(Ok(8049));
  Menu("Options", {18, 7}, std::move(steps));
  EXPECT_EQ(gTextureMapOptions.uSize, 30);
  EXPECT_EQ(gTextureMapToolFlags, flags ^ kTextureToolEdit) << "Edit toggled";
  const TextureMapping edited = gTextureMapOptions;
  const std::uint8_t editedFlags = gTextureMapToolFlags;
  gPreviewPass.passes = 3;
  ReachBytes block(kRenderDefaultsBlockSize, 0);
  GatherRenderDefaultsBlock(block.data());
  EXPECT_EQ(BlockValue<std::int32_t>(block, 0), kRenderDefaultsBlockSize);
  EXPECT_EQ(BlockValue<double>(block, 78), 30);
  EXPECT_EQ(block[11], editedFlags);
  gTextureMapOptions = saved;
  gTextureMapToolFlags = flags;
  gPreviewPass.passes = 1;
  ApplyRenderDefaultsBlock(block.data());
  EXPECT_EQ(std::memcmp(&gTextureMapOptions.origin, &edited.origin, sizeof edited.origin), 0);
  EXPECT_EQ(gTextureMapOptions.uSize, 30);
  EXPECT_EQ(gTextureMapOptions.vSize, edited.vSize);
  EXPECT_EQ(gTextureMapOptions.kind, edited.kind);
  EXPECT_EQ(gTextureMapOptions.flags, edited.flags);
  EXPECT_FLOAT_EQ(static_cast<float>(gTextureMapOptions.solidSize), static_cast<float>(edited.solidSize));
  EXPECT_EQ(gTextureMapToolFlags, editedFlags);
  EXPECT_EQ(gPreviewPass.passes, 3);
  // A zero solid size takes the u size; an empty block applies nothing.
  std::memset(block.data() + 26, 0, 4);
  ApplyRenderDefaultsBlock(block.data());
  EXPECT_EQ(gTextureMapOptions.solidSize, 30);
  gTextureMapOptions = saved;
  ReachBytes empty(kRenderDefaultsBlockSize, 0);
  ApplyRenderDefaultsBlock(empty.data());
  EXPECT_EQ(gTextureMapOptions.uSize, saved.uSize);
  gTextureMapToolFlags = flags;
  gPreviewPass.passes = 1;
}


// ---------------------------------------------------------------------------------------------
// The Coordinates palette shows the cursor live while the user shows it.

std::string CoordinateFieldText(int i) {
  if (!gCoordinateFields[i]) return std::string();
  Handle h = nullptr;
  TEGetText(gCoordinateFields[i], &h);
  std::string text = h ? std::string(*h) : std::string();
  TEReleaseText(&h);
  return text;
}

TEST_F(ReachTest, TheCoordinatesPaletteFollowsTheCursorWhileItIsShown) {
  int item = -1;
  for (int i = 0; i < gPalettesMenuCount; ++i)
    if (gPalettesMenuPalettes[i] == kCoordinatesPalette) item = i + 1;
  ASSERT_GT(item, 0);
  auto togglePalette = [&] {
    ASSERT_TRUE(apptest::QueueMenuChoice("Palettes", {item}));
    Pump();
  };
  FloatingPalette* palette = FloatingPaletteAt(kCoordinatesPalette);
  ASSERT_NE(palette, nullptr);
  if (!win32::IsWindowVisible(palette->window)) togglePalette();
  ASSERT_TRUE(win32::IsWindowVisible(palette->window));
  const Rect& d = window().drawingRect;
  auto moveTo = [&](int fx, int fy) {
    Point p{d.left + (d.right - d.left) * fx / 8, d.top + (d.bottom - d.top) * fy / 8};
    SetPort(window().window);
    LocalToGlobal(&p);
    host::headless::MoveMouse(p.h + gGlobalOrigin.x, p.v + gGlobalOrigin.y);
    Pump();
    return CoordinateFieldText(0) + "|" + CoordinateFieldText(1);
  };
  const std::string first = moveTo(3, 3);
  const std::string second = moveTo(5, 6);
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first, second) << "the fields follow the cursor";
  EXPECT_TRUE(win32::IsWindowVisible((*gCoordinateFields[0])->window)) << "and are shown";
  togglePalette();
  EXPECT_FALSE(win32::IsWindowVisible(palette->window));
  EXPECT_EQ(moveTo(2, 2), second) << "a hidden palette is left alone";
  togglePalette();
}

// ---------------------------------------------------------------------------------------------
// The tool help dialog puts the palettes in help mode: the window strip's groups take their
// small cells while it is open.

TEST_F(ReachTest, ToolHelpShowsThePalettesInHelpMode) {
  // Palette 1, the reference planes group of the window strip, is a strip group palette.
  ASSERT_EQ(PaletteAt(1)->kind, 1);
  const Point before = PaletteCellPitch(1);
  Point during{};
  bool seen = false;
  auto look = [&](win32::HWND) {
    seen = true;
    during = PaletteCellPitch(1);
  };
  // The compact form or the scrolling one, whichever fits the screen.
  const std::int32_t tools = win32::GetSystemMetrics(win32::SM_CYSCREEN) >= 700 ? 2908 : 2955;
  Menu("Options", {32}, {Click(2907, 4), Do(tools, look), Click(tools, 2)});
  EXPECT_TRUE(seen);
  EXPECT_LT(during.h, before.h) << "the small cells of help mode";
  EXPECT_EQ(PaletteCellPitch(1).h, before.h) << "and back after it";
}

// ---------------------------------------------------------------------------------------------
// Commands without a handler: the dimension tools stay dimmed in every palette that holds
// them; the Deformation tool's refusals and the support file prompt have their texts.

TEST_F(ReachTest, ToolsWithoutAHandlerAreDimmedAndTheRefusalsHaveTheirTexts) {
  int found = 0;
  for (std::int16_t i = 0; i < gToolPaletteCount; ++i) {
    const ToolPalette* p = PaletteAt(i);
    for (std::int16_t k = 0; p && k < p->entryCount; ++k)
      if (p->entries[k].toolId >= 367 && p->entries[k].toolId <= 371) {
        ++found;
        EXPECT_GT(p->entries[k].dimCount, 0) << p->entries[k].toolId;
      }
  }
  EXPECT_EQ(found, 5);
  EXPECT_EQ(std::string(GetIndCString(130, 59)),
            "\r\n***E.59: Object(s) for deformation have no height with respect to the base plane.");
  EXPECT_EQ(std::string(GetIndCString(130, 60)),
            "\r\n***E.60: Object(s) for deformation have no width with respect to the base plane.");
  EXPECT_EQ(std::string(GetIndCString(2048, 57)), "Select DATA");
}

}  // namespace optionstest
