// A symbol defined again under a name its library has: the question whether to override the
// level answers OK or Cancel the user's way; OK writes the new level into the library file
// and the project's instance takes its size; Cancel leaves file and instance as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "model/optblocks.h"
#include "model/operationsettings.h"
#include "model/symboltables.h"
#include "symbols/instanceplacement.h"
#include "text/plaintext.h"
#include "symbols/instancetransform.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/instancesettings.h"
#include "tools/symbols/symbolspalette.h"
#include "ui/palettewindows.h"
#include "symbols/library/references.h"
#include "symbols/library/levelloading.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "tests/ui/road_fixture.h"
#include "toolbox/files.h"
#include "ui/dialogkit.h"
#include "tools/symbols/librariesdialog.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "views/viewstate.h"
#include "input/toolinput.h"
#include "platform/host/headless.h"
#include "render/renderscene.h"
#include "shell/menubar.h"
#include "shell/menucommands.h"

namespace {

constexpr std::int16_t kDefinitionTool = 365;
constexpr std::int32_t kNamePrompt = 2919;
constexpr std::int32_t kOverrideQuestion = 5087;
constexpr std::int16_t kPointerTool = 190;

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SymbolRedefinition : public roadtest::RoadWindowTest {
 protected:
  void SetUp() override {
    RoadWindowTest::SetUp();
    ASSERT_EQ(GetWorkingDirNumber(folder_.path().c_str(), &folderNumber_), 0);
    ASSERT_EQ(WriteSymbolLibraryHeader(slot_, folderNumber_, "Doors.qlb"), 0);
    library_ = LibraryTableOf(slot_)->currentLibrary;
    savedStatus_ = gDefinitionObjectsStatus;
    savedOrigin_ = gDefinitionOriginMode;
    savedKeep_ = gKeepExistingHandle;
  }
  void TearDown() override {
    gDefinitionObjectsStatus = savedStatus_;
    gDefinitionOriginMode = savedOrigin_;
    gKeepExistingHandle = savedKeep_;
    RoadWindowTest::TearDown();
  }

  // The definition tool on the rectangle's edge, the name typed into the prompt, and the
  // override question, when it comes, answered with `answer`.
  void Define(std::int32_t object, const std::string& name, int answer) { DefineAt(EdgePoint(object), name, answer); }
  // The same with the tool clicked at a point of the window.
  void DefineAt(Point at, const std::string& name, int answer) {
    dialogtest::Script script;
    script.Fill(kNamePrompt, 4, name);
    script.Add(kNamePrompt, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    if (answer) script.Add(kOverrideQuestion, [answer](win32::HWND d) { dialogtest::ClickItem(d, answer); });
    ChooseFromTools(kDefinitionTool);
    RunScript(script, [&] { ToolClick(at); });
    ChooseFromTools(kPointerTool);
  }

  // A tool chosen from the Tools palette, as a user does.
  static void ChooseFromTools(std::int16_t tool) {
    EXPECT_TRUE(apptest::ChooseToolInPalette(tool, [] { Pump(); })) << "tool " << tool;
  }

  // Options > Symbols > Symbol Libraries...: a click on the library's row, Unload..., then
  // Load... with the file's path typed, and OK.
  void UnloadAndLoadTheLibrary() {
    const std::string path = win32::WindowsPath(folder_.path()) + "\\Doors.qlb";
    const auto click = [](int item) {
      return [item] { dialogtest::ClickItem(gDialogWindows[gDialogDepth], item); };
    };
    std::vector<std::function<void()>> steps = {
        [] {
          const win32::HWND top = gDialogWindows[gDialogDepth];
          Rect list{};
          GetDialogItemRect(top, kLibrariesList, &list);
          dialogtest::ClickLocal(top, Point{static_cast<std::int16_t>(list.left + 10), static_cast<std::int16_t>(list.top + 7)});
        },
        click(kLibrariesUnload), click(kLibrariesLoad),
        [path] {
          const win32::HWND dialog = win32::GetActiveWindow();
          win32::SetDlgItemTextA(dialog, win32::edt1, path.c_str());
          win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDOK, 0);
        },
        click(ok)};
    std::size_t next = 0;
    host::headless::SetIdleHandler([&] {
      if (next >= steps.size()) return false;
      host::headless::AdvanceClock(2000);
      steps[next++]();
      return true;
    });
    EXPECT_TRUE(apptest::QueueMenuChoice("Options", {14, 1}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_EQ(next, steps.size()) << "steps left";
    EXPECT_EQ(gDialogDepth, -1) << "a dialog left open";
  }

  // Options > Symbols > Definition Options...: "Pick Origin", and through its Status Of
  // Objects... button what becomes of the picked objects.
  void DefinitionOptions(int status) {
    dialogtest::Script options;
    options.Add(5079, [](win32::HWND d) { dialogtest::ClickItem(d, 6); });
    options.Add(5079, [](win32::HWND d) { dialogtest::ClickItem(d, 10); });
    options.Add(5086, [status](win32::HWND d) { dialogtest::ClickItem(d, 4 + status); });
    options.Add(5086, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    options.Add(5079, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    options.Install();
    EXPECT_TRUE(apptest::QueueMenuChoice("Options", {14, 2}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    EXPECT_TRUE(options.Done());
  }

  // The width along x of the definition's first level.
  double LevelWidth(const char* name) {
    std::int16_t index = -1, has = 0;
    FindSymbolDefinition(slot_, library_, name, 0, &index, &has);
    const SymbolDefinition* d = index >= 0 ? LiveDefinition(slot_, library_, index) : nullptr;
    return d && has ? d->levels[0].boxMaximum.x - d->levels[0].boxMinimum.x : -1;
  }

  // An object's extent along x.
  double WidthOf(std::int32_t object) const {
    const ObjectRecord& o = W().project.objects[object];
    double low = 1e300, high = -1e300;
    for (std::int32_t i = 0; i <= o.lastPoint; ++i) low = std::min(low, o.points[i].x), high = std::max(high, o.points[i].x);
    return high - low;
  }

  // The project's one instance.
  const SymbolInstanceRecord* Instance() const {
    for (std::int32_t o : LiveObjects())
      if (W().project.objects[o].symbol) return W().project.objects[o].symbol;
    return nullptr;
  }

  // Palettes > Symbols; a click on the first large icon, which is `index`, then a double
  // click opens its Symbol Definition dialog, where `name` is typed.
  void RenameFirstIcon(std::int16_t index, const char* name) {
    ASSERT_TRUE(apptest::QueueMenuChoice("Palettes", {9}));
    Pump();
    FloatingPalette* palette = FloatingPaletteAt(kSymbolsPalette);
    ASSERT_TRUE(palette && palette->window && win32::IsWindowVisible(palette->window));
    ASSERT_EQ(gSymbolsPaletteView, 1);
    const win32::POINT icon = apptest::ScreenPoint(
        palette->window, Point{palette->contentRect.left + 4 + 32, palette->contentRect.top + 32 + 32});
    host::headless::AdvanceClock(2000);
    host::headless::Click(icon.x, icon.y);
    Pump();
    ASSERT_EQ(OpenLibrary(slot_, library_)->currentDefinition, index);
    dialogtest::Script script;
    script.Fill(5082, 23, name);
    script.Add(5082, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    RunScript(script, [&] {
      host::headless::AdvanceClock(2000);
      host::headless::Click(icon.x, icon.y);
      host::headless::Click(icon.x, icon.y);
    });
  }

  std::string LibraryPath() const { return folder_.path() + "/Doors.qlb"; }

  apptest::TempFolder folder_;
  std::int16_t folderNumber_ = 0;
  std::int16_t library_ = -1;
  std::uint8_t savedStatus_ = 0, savedOrigin_ = 0, savedKeep_ = 0;
};

TEST_F(SymbolRedefinition, OkReplacesTheLevelInTheFileAndTheInstanceFollowsCancelKeepsThem) {
  // "Door" from a small rectangle, which an instance of it replaces.
  gDefinitionObjectsStatus = 3;
  const Rect& r = W().drawingRect;
  const Point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const std::int32_t small = DrawRectangle(Point{middle.h - 150, middle.v - 20}, Point{middle.h - 110, middle.v + 20});
  Define(small, "Door", 0);
  const double before = LevelWidth("Door");
  ASSERT_GT(before, 0) << "the first definition";
  const SymbolInstanceRecord* instance = Instance();
  ASSERT_NE(instance, nullptr) << "the rectangle became an instance";
  EXPECT_NEAR(instance->boxMaximum.x - instance->boxMinimum.x, before, 1e-6);

  // A wider rectangle defined as "Door" again, its objects kept.
  gDefinitionObjectsStatus = 0;
  const std::int32_t wide = DrawRectangle(Point{middle.h + 20, middle.v - 20}, Point{middle.h + 180, middle.v + 20});
  const std::vector<char> file = FileBytes(LibraryPath());
  Define(wide, "Door", cancel);
  EXPECT_TRUE(FileBytes(LibraryPath()) == file) << "Cancel writes nothing";
  EXPECT_EQ(LevelWidth("Door"), before);
  ASSERT_NE(Instance(), nullptr);
  EXPECT_NEAR(Instance()->boxMaximum.x - Instance()->boxMinimum.x, before, 1e-6);

  Define(wide, "Door", ok);
  const double after = LevelWidth("Door");
  EXPECT_NEAR(after, WidthOf(wide), 1e-6) << "the level is the wide rectangle's";
  EXPECT_GT(after, 2 * before);
  EXPECT_TRUE(FileBytes(LibraryPath()) != file) << "the new level is written";
  ASSERT_NE(Instance(), nullptr);
  EXPECT_NEAR(Instance()->boxMaximum.x - Instance()->boxMinimum.x, after, 1e-6) << "the instance follows";

  // Read back from the file.
  CloseAllSymbolLibraries(slot_, -1);
  ASSERT_EQ(LoadSymbolLibrary(slot_, folderNumber_, "Doors.qlb", false, false), 0);
  library_ = LibraryTableOf(slot_)->currentLibrary;
  EXPECT_NEAR(LevelWidth("Door"), after, 1e-6);
}

// "Door" defined with its origin picked on the rectangle's edge, the rectangle replaced by
// an instance, then defined again from a wider rectangle elsewhere with "Keep Handle From
// Existing Definition" ticked in the override question: the new level's origin is the point
// picked on the wide rectangle, its handle keeps the old offset from the origin, and the
// placed instance stays where it stands, showing the new level from there.
TEST_F(SymbolRedefinition, KeepHandleLeavesThePlacedInstanceWhereItStands) {
  DefinitionOptions(3);  // "Replace With Symbol Instance"
  const Rect& r = W().drawingRect;
  const Point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const std::int32_t small = DrawRectangle(Point{middle.h - 150, middle.v - 20}, Point{middle.h - 110, middle.v + 20});
  Define(small, "Door", 0);
  ASSERT_NE(Instance(), nullptr);
  const SymbolInstanceRecord placed = *Instance();
  ModelPoint handle{};
  {
    std::int16_t index = -1, has = 0;
    FindSymbolDefinition(slot_, library_, "Door", 0, &index, &has);
    ASSERT_GE(index, 0);
    const SymbolLevel& l = LiveDefinition(slot_, library_, index)->levels[0];
    handle = {l.scalePoint.x - l.origin.x, l.scalePoint.y - l.origin.y, l.scalePoint.z - l.origin.z};
  }

  DefinitionOptions(0);  // "Keep"
  const std::int32_t wide = DrawRectangle(Point{middle.h + 20, middle.v - 20}, Point{middle.h + 180, middle.v + 20});
  dialogtest::Script script;
  script.Fill(kNamePrompt, 4, "Door");
  script.Add(kNamePrompt, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Add(kOverrideQuestion, [](win32::HWND d) { dialogtest::ClickItem(d, 4); });
  script.Add(kOverrideQuestion, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  ChooseFromTools(kDefinitionTool);
  const Point edge = EdgePoint(wide);
  RunScript(script, [&] { ToolClick(edge); });
  ChooseFromTools(kPointerTool);
  EXPECT_EQ(gKeepExistingHandle, 1);
  EXPECT_NEAR(LevelWidth("Door"), WidthOf(wide), 1e-6) << "the new level";
  ASSERT_NE(Instance(), nullptr);
  EXPECT_NEAR(Instance()->offset.x, placed.offset.x, 1e-9) << "the instance is not moved";
  EXPECT_NEAR(Instance()->offset.y, placed.offset.y, 1e-9);
  std::int16_t index = -1, has = 0;
  FindSymbolDefinition(slot_, library_, "Door", 0, &index, &has);
  const SymbolLevel& level = LiveDefinition(slot_, library_, index)->levels[0];
  // The origin picked on the wide rectangle's edge, the old handle kept from it.
  const ObjectRecord& w = W().project.objects[wide];
  const double pixel = W().viewWidth / (r.right - r.left);
  EXPECT_NEAR(level.origin.x, (w.points[0].x + w.points[1].x) / 2, 2 * pixel) << "the origin picked";
  EXPECT_NEAR(level.origin.y, (w.points[0].y + w.points[1].y) / 2, 2 * pixel);
  EXPECT_GT(std::abs(level.origin.x - placed.offset.x), 10 * pixel) << "not the old origin";
  EXPECT_NEAR(level.scalePoint.x - level.origin.x, handle.x, 1e-9) << "the handle's offset kept";
  EXPECT_NEAR(level.scalePoint.y - level.origin.y, handle.y, 1e-9);
  EXPECT_NEAR(level.scalePoint.z - level.origin.z, handle.z, 1e-9);
  ASSERT_GT(level.objectCount, 0);
  ASSERT_TRUE(level.objects);
  const auto range = [](const ObjectRecord& o, ModelPoint by) {
    double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
    for (std::int32_t i = 0; i <= o.lastPoint; ++i) {
      const double p[2] = {o.points[i].x + by.x, o.points[i].y + by.y};
      for (int k = 0; k < 2; ++k) low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
    }
    return std::vector<double>{low[0], low[1], high[0], high[1]};
  };
  // The wide rectangle's objects, seen through the instance, lie as they lay about the
  // origin picked, now about the instance's place.
  const std::vector<double> shown = range(level.objects[0], Instance()->offset);
  const std::vector<double> drawn =
      range(W().project.objects[wide], {placed.offset.x - level.origin.x, placed.offset.y - level.origin.y, 0});
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(shown[k], drawn[k], 1e-6) << k;
}

// "Seat" made from a rectangle that an instance of it replaces, "Chair" made from that
// instance; then "Seat" renamed "Stool" in its Symbol Definition dialog, opened by a double
// click on it in the Symbols palette. Read again from its file, the library's "Chair" still
// holds its seat, now found as "Stool".
TEST_F(SymbolRedefinition, ARenamedDefinitionIsFoundByTheDefinitionNestingIt) {
  DefinitionOptions(3);  // "Replace With Symbol Instance"
  const Rect& r = W().drawingRect;
  const Point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const std::int32_t seat = DrawRectangle(Point{middle.h - 60, middle.v - 20}, Point{middle.h + 60, middle.v + 20});
  const Point edge = EdgePoint(seat);
  Define(seat, "Seat", 0);
  ASSERT_NE(Instance(), nullptr);
  DefineAt(edge, "Chair", 0);
  std::int16_t chair = -1, seatIndex = -1, has = 0;
  FindSymbolDefinition(slot_, library_, "Chair", 0, &chair, &has);
  FindSymbolDefinition(slot_, library_, "Seat", 0, &seatIndex, &has);
  ASSERT_GE(chair, 0);
  ASSERT_GE(seatIndex, 0);

  // Palettes > Symbols; a click on "Seat" (the first large icon), then a double click.
  RenameFirstIcon(seatIndex, "Stool");
  ASSERT_STREQ(LiveDefinition(slot_, library_, seatIndex)->name, "Stool");

  // The library as its file holds it.
  UnloadAndLoadTheLibrary();
  library_ = LibraryTableOf(slot_)->currentLibrary;
  ASSERT_GE(library_, 0);
  FindSymbolDefinition(slot_, library_, "Chair", 0, &chair, &has);
  ASSERT_GE(chair, 0);
  ASSERT_EQ(LoadSymbolLevelObjects(slot_, library_, chair, 0, 0, false, false), 0);
  const SymbolLevel& level = LiveDefinition(slot_, library_, chair)->levels[0];
  const SymbolReferenceTable* refs = ReferenceTableOf(slot_);
  int nested = 0;
  for (std::int32_t i = 0; i < level.objectCount; ++i) {
    const SymbolInstanceRecord* inner = level.objects[i].symbol;
    if (!inner) continue;
    ++nested;
    ASSERT_TRUE(inner->reference >= 0 && inner->reference <= refs->lastEntry);
    const SymbolReference& e = refs->entries[inner->reference];
    EXPECT_STREQ(e.definitionName, "Stool");
    EXPECT_GE(e.definitionIndex, 0) << "found in the library";
  }
  EXPECT_EQ(nested, 1);
}

}  // namespace

namespace {

// "Chair" nests "Seat"; "Table" nests nothing. With both unloaded, "Seat" is defined again
// from a wider rectangle: "Chair" is loaded and takes the new box; "Table" is only looked
// into for its references and stays unloaded.
TEST_F(SymbolRedefinition, AChangedDefinitionLoadsOnlyTheLevelsNestingIt) {
  DefinitionOptions(3);  // "Replace With Symbol Instance"
  const Rect& r = W().drawingRect;
  const Point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const std::int32_t seat = DrawRectangle(Point{middle.h - 150, middle.v - 20}, Point{middle.h - 110, middle.v + 20});
  const Point edge = EdgePoint(seat);
  Define(seat, "Seat", 0);
  ASSERT_NE(Instance(), nullptr);
  DefinitionOptions(0);  // "Keep"
  DefineAt(edge, "Chair", 0);
  const std::int32_t table = DrawRectangle(Point{middle.h + 20, middle.v + 40}, Point{middle.h + 60, middle.v + 80});
  Define(table, "Table", 0);
  ASSERT_GT(LevelWidth("Chair"), 0);
  ASSERT_GT(LevelWidth("Table"), 0);

  // The library as its file holds it: only "Seat", which the project shows, is loaded.
  UnloadAndLoadTheLibrary();
  library_ = LibraryTableOf(slot_)->currentLibrary;
  ASSERT_GE(library_, 0);
  const auto level = [&](const char* name) -> const SymbolLevel& {
    std::int16_t index = -1, has = 0;
    FindSymbolDefinition(slot_, library_, name, 0, &index, &has);
    EXPECT_GE(index, 0) << name;
    return LiveDefinition(slot_, library_, index)->levels[0];
  };
  ASSERT_EQ(level("Chair").objectCount, 0);
  ASSERT_EQ(level("Table").objectCount, 0);

  const std::int32_t wide = DrawRectangle(Point{middle.h + 20, middle.v - 20}, Point{middle.h + 180, middle.v + 20});
  Define(wide, "Seat", ok);
  const double seatWidth = LevelWidth("Seat");
  EXPECT_NEAR(seatWidth, WidthOf(wide), 1e-6) << "the new level";
  EXPECT_EQ(level("Table").objectCount, 0) << "a level nesting nothing stays unloaded";
  EXPECT_GT(level("Chair").objectCount, 0) << "the level nesting the seat is loaded";
  EXPECT_NEAR(LevelWidth("Chair"), seatWidth, 1e-6) << "and takes the new box";
}

}  // namespace

namespace {

// A 3D text, and a plain text, placed with Place Text and made a definition: its thumbnail
// shows the text's letters, as the window's wire frame does.
TEST_F(SymbolRedefinition, TextsAreDrawnInTheirThumbnails) {
  for (const int placement : {2, 0}) {
    SCOPED_TRACE(placement == 2 ? "3D text" : "plain text");
    // Options > Modeling Options > Text...: "Text As Object" or "Plain Text", at a point.
    dialogtest::Script options;
    options.Add(2969, [placement](win32::HWND d) { dialogtest::ClickItem(d, 4 + placement); });
    options.Add(2969, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    options.Install();
    EXPECT_TRUE(apptest::QueueMenuChoice("Options", {17, 31}));
    Pump();
    host::headless::SetIdleHandler(nullptr);
    ASSERT_TRUE(options.Done());
    const Rect& r = W().drawingRect;
    const Point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    dialogtest::Script text;
    text.Add(2964, [](win32::HWND d) {
      win32::SetFocus(win32::GetDlgItem(d, 4));
      win32::SetDlgItemTextA(d, 4, "H");
    });
    text.Add(2964, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    ChooseFromTools(360);
    const std::int32_t before = *W().project.lastObject;
    RunScript(text, [&] { ToolClick(middle); });
    ChooseFromTools(kPointerTool);
    ASSERT_EQ(*W().project.lastObject, before + 1);
    const std::int32_t placed = *W().project.lastObject;
    ASSERT_NE(W().project.objects[placed].text, nullptr);
    EXPECT_EQ((W().project.objects[placed].text->kind & 0x3F) <= 1, placement == 0);
    UpdateObjectProjection(slot_, placed);
    const std::string name = placement == 2 ? "Letter" : "Plain Letter";
    if (placement == 2) {
      Define(placed, name, 0);
    } else {
      // A plain text is picked inside its frame.
      ModelPoint corners[4];
      ASSERT_EQ(TextFrameCorners(&W().project.objects[placed], corners, 1), 1);
      DefineAt(Local(ModelPoint{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2,
                                (corners[0].z + corners[2].z) / 2}),
               name, 0);
    }
    std::int16_t index = -1, has = 0;
    FindSymbolDefinition(slot_, library_, name.c_str(), 0, &index, &has);
    ASSERT_GE(index, 0);
    const SymbolLevel& level = LiveDefinition(slot_, library_, index)->levels[0];
    ASSERT_EQ(level.thumbnailSize, 6152);
    const std::uint8_t* pixels = level.thumbnail + level.thumbnailSize - 4096;
    std::vector<int> frequency(256);
    for (int i = 0; i < 4096; ++i) ++frequency[pixels[i]];
    const int background = static_cast<int>(std::max_element(frequency.begin(), frequency.end()) - frequency.begin());
    EXPECT_GT(4096 - frequency[background], 64) << "the letter's edges are drawn";
  }
}

}  // namespace

namespace {

// Pick Origin in a perspective window whose active plane is the XY plane taken along its
// normal: the origin is the point of the XY plane under the click, the rectangle's edge.
TEST_F(SymbolRedefinition, APickedOriginLiesOnThePlaneUnderTheClick) {
  DefinitionOptions(0);  // "Pick Origin", the objects kept
  const std::int32_t rectangle = DrawRectangle();
  WindowRecord& w = W();
  w.projectionKind = static_cast<std::int16_t>(w.projectionKind | kPerspective);
  ResyncPerspectiveFromAngles(slot_);
  w.activePlane = 4;
  BuildViewMatrices(&w);
  UpdateObjectProjection(slot_, rectangle);
  const ObjectRecord& o = w.project.objects[rectangle];
  const ModelPoint middle{(o.points[0].x + o.points[1].x) / 2, (o.points[0].y + o.points[1].y) / 2, 0};
  const double edge = std::hypot(o.points[1].x - o.points[0].x, o.points[1].y - o.points[0].y);
  Define(rectangle, "Door", 0);
  w.activePlane = 0;
  w.projectionKind = static_cast<std::int16_t>(w.projectionKind & ~kPerspective);
  BuildViewMatrices(&w);
  std::int16_t index = -1, has = 0;
  FindSymbolDefinition(slot_, library_, "Door", 0, &index, &has);
  ASSERT_GE(index, 0);
  const ModelPoint origin = LiveDefinition(slot_, library_, index)->levels[0].origin;
  EXPECT_NEAR(origin.z, 0, 1e-6) << "on the XY plane";
  // The click's pixel, seen on the plane: within a few percent of the edge's middle.
  EXPECT_NEAR(origin.x, middle.x, 0.05 * edge);
  EXPECT_NEAR(origin.y, middle.y, 0.05 * edge);
}

// Pick Origin and Handle: the click that picks the object is the origin, and the handle
// typed as the prompt asks ends the line; the definition takes both. Whatever shape a tool
// last asked for (a fresh start asks for none), the line is one straight segment.
TEST_F(SymbolRedefinition, AClickedOriginAndATypedHandleMakeTheDefinition) {
  dialogtest::Script options;
  options.Add(5079, [](win32::HWND d) { dialogtest::ClickItem(d, 7); });  // "Pick Origin and Handle"
  options.Add(5079, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  options.Install();
  EXPECT_TRUE(apptest::QueueMenuChoice("Options", {14, 2}));
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(options.Done());
  const std::int32_t rectangle = DrawRectangle();
  for (const std::int16_t points : {0, 1, 4}) {
    SCOPED_TRACE(points);
    const std::string name = "Crate " + std::to_string(points);
    gShapePointCount = points;
    dialogtest::Script script;
    script.Add(dialogtest::kAnyWait, [](win32::HWND) {
      host::headless::Type("3,4,2");  // from the origin
      host::headless::PressKey(win32::VK_RETURN);
    });
    script.Fill(kNamePrompt, 4, name);
    script.Add(kNamePrompt, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    ChooseFromTools(kDefinitionTool);
    RunScript(script, [&] { ToolClick(EdgePoint(rectangle)); });
    ChooseFromTools(kPointerTool);
    std::int16_t index = -1, has = 0;
    FindSymbolDefinition(slot_, library_, name.c_str(), 0, &index, &has);
    ASSERT_GE(index, 0) << "the definition was made";
    const SymbolLevel& level = LiveDefinition(slot_, library_, index)->levels[0];
    EXPECT_NEAR(level.scalePoint.x - level.origin.x, 3, 1e-9);
    EXPECT_NEAR(level.scalePoint.y - level.origin.y, 4, 1e-9);
    EXPECT_NEAR(level.scalePoint.z - level.origin.z, 2, 1e-9);
  }
}

}  // namespace

namespace {

// Pick Origin and Handle, "Crate" defined with the handle typed 2',2',2' from the clicked
// origin, then defined again by a click elsewhere and the same typed handle: the new level's
// origin is the point clicked, not the handle typed before, and its handle lies 2',2',2'
// from it.
TEST_F(SymbolRedefinition, ARedefinitionTakesItsClickedOriginAndTheHandleTypedFromIt) {
  dialogtest::Script options;
  options.Add(5079, [](win32::HWND d) { dialogtest::ClickItem(d, 7); });  // "Pick Origin and Handle"
  options.Add(5079, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  options.Install();
  EXPECT_TRUE(apptest::QueueMenuChoice("Options", {14, 2}));
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(options.Done());
  const Rect& r = W().drawingRect;
  const Point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const std::int32_t first = DrawRectangle(Point{middle.h - 150, middle.v - 20}, Point{middle.h - 110, middle.v + 20});
  const std::int32_t second = DrawRectangle(Point{middle.h + 20, middle.v - 20}, Point{middle.h + 180, middle.v + 20});
  for (const std::int32_t object : {first, second, first}) {
    SCOPED_TRACE(object == first ? "at the first rectangle" : "at the second rectangle");
    const ObjectRecord& o = W().project.objects[object];
    const ModelPoint edge{(o.points[0].x + o.points[1].x) / 2, (o.points[0].y + o.points[1].y) / 2,
                          (o.points[0].z + o.points[1].z) / 2};
    // A click lands within a pixel or so of the edge's middle.
    const double pixel = W().viewWidth / (r.right - r.left);
    std::int16_t index = -1, has = 0;
    FindSymbolDefinition(slot_, library_, "Crate", 0, &index, &has);
    dialogtest::Script script;
    script.Add(dialogtest::kAnyWait, [](win32::HWND) {
      host::headless::Type("2',2',2'");  // from the origin
      host::headless::PressKey(win32::VK_RETURN);
    });
    script.Fill(kNamePrompt, 4, "Crate");
    script.Add(kNamePrompt, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    if (index >= 0) script.Add(kOverrideQuestion, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    ChooseFromTools(kDefinitionTool);
    RunScript(script, [&] { ToolClick(EdgePoint(object)); });
    ChooseFromTools(kPointerTool);
    ASSERT_TRUE(script.Done());
    FindSymbolDefinition(slot_, library_, "Crate", 0, &index, &has);
    ASSERT_GE(index, 0);
    const SymbolLevel& level = LiveDefinition(slot_, library_, index)->levels[0];
    EXPECT_NEAR(level.origin.x, edge.x, 2 * pixel) << "the origin where the click was";
    EXPECT_NEAR(level.origin.y, edge.y, 2 * pixel);
    EXPECT_NEAR(level.origin.z, edge.z, 1e-6);
    EXPECT_NEAR(level.scalePoint.x - level.origin.x, 24, 1e-9) << "the handle typed from the origin";
    EXPECT_NEAR(level.scalePoint.y - level.origin.y, 24, 1e-9);
    EXPECT_NEAR(level.scalePoint.z - level.origin.z, 24, 1e-9);
  }
}

}  // namespace

namespace {

// The drawing area's pixels, the strip's rows left out.
std::vector<std::uint32_t> DrawingPixels(const WindowRecord& w) {
  win32::POINT origin{w.drawingRect.left, w.drawingRect.top};
  win32::ClientToScreen(w.window, &origin);
  const int width = w.drawingRect.right - w.drawingRect.left;
  const int height = w.drawingRect.bottom - w.drawingRect.top - 20;
  std::vector<std::uint32_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(host::headless::Pixel(origin.x + x, origin.y + y) & 0xFFFFFF);
  return out;
}

// How many pixels differ from the same renderer's picture of the empty window.
int ShownPixels(const std::vector<std::uint32_t>& picture, const std::vector<std::uint32_t>& empty) {
  int shown = 0;
  for (std::size_t i = 0; i < picture.size() && i < empty.size(); ++i)
    if (picture[i] != empty[i]) ++shown;
  return shown;
}

// "Door" made from a rectangle an instance of it replaces, defined again from a wider one with
// Keep Handle, its instance made the operand of "Frame" (which nests it), "Door" renamed,
// and the library unloaded and loaded: after each step LumenField (its default Full Z-Buffer)
// shows what Shaded Render shows, from its kept scene as from a new one. A flat face whose
// top lay just above a row was started a row late, and lost the edges above: the far part
// was left out and a dotted sliver of edge pixels stood for it.
TEST_F(SymbolRedefinition, LumenFieldShowsTheInstancesShadedRenderShowsAfterTheDefinitionsChanged) {
  const auto empty = [&](std::int16_t item) {
    DoMenuCommand(kDisplayMenu, item);
    Pump();
    std::vector<std::uint32_t> picture = DrawingPixels(W());
    DoMenuCommand(kDisplayMenu, 6);
    Pump();
    return picture;
  };
  const std::vector<std::uint32_t> emptyLumen = empty(11), emptyShaded = empty(10);
  DefinitionOptions(3);  // "Replace With Symbol Instance"
  const Rect& r = W().drawingRect;
  const Point middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  // A floor that stays as it is, so that a render takes its scene from the last one.
  DefinitionOptions(0);
  DrawRectangle(Point{middle.h - 40, middle.v + 60}, Point{middle.h + 40, middle.v + 120});
  DefinitionOptions(3);
  const std::int32_t small = DrawRectangle(Point{middle.h - 150, middle.v - 20}, Point{middle.h - 110, middle.v + 20});
  // The origin picked, where the instance stays through the redefinitions below.
  const Point origin = EdgePoint(small);
  Define(small, "Door", 0);
  ASSERT_NE(Instance(), nullptr);
  // LumenField first, from what its last render keeps, then Shaded Render, then LumenField
  // again, so that the next change meets a LumenField scene.
  const auto compare = [&](const char* when) {
    SCOPED_TRACE(when);
    const auto render = [&](std::int16_t item, std::uint8_t mode) {
      DoMenuCommand(kDisplayMenu, item);
      Pump();
      EXPECT_EQ(W().displayMode, mode);
      return DrawingPixels(W());
    };
    const std::vector<std::uint32_t> kept = render(11, kDisplayLumenField);
    const std::vector<std::uint32_t> shaded = render(10, kDisplayShadedRender);
    // Back from Shaded Render, LumenField builds its scene anew.
    const std::vector<std::uint32_t> fresh = render(11, kDisplayLumenField);
    EXPECT_EQ(ShownPixels(kept, fresh), 0) << "the picture from the kept scene differs from a new one";
    // Where Shaded Render shows an object, so does LumenField.
    int shown = 0, missing = 0;
    for (std::size_t i = 0; i < shaded.size() && i < fresh.size(); ++i) {
      if (shaded[i] == emptyShaded[i]) continue;
      ++shown;
      if (fresh[i] == emptyLumen[i]) ++missing;
    }
    EXPECT_GT(shown, 200);
    EXPECT_LT(missing, shown / 20) << "of " << shown << " pixels shown by Shaded Render";
    DoMenuCommand(kDisplayMenu, 6);  // Wire Frame
    Pump();
  };
  compare("defined");

  DefinitionOptions(2);  // "Delete"
  const std::int32_t wide = DrawRectangle(Point{middle.h + 20, middle.v - 20}, Point{middle.h + 180, middle.v + 20});
  const Point edge = EdgePoint(wide);
  {
    dialogtest::Script script;
    script.Fill(kNamePrompt, 4, "Door");
    script.Add(kNamePrompt, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    script.Add(kOverrideQuestion, [](win32::HWND d) { dialogtest::ClickItem(d, 4); });
    script.Add(kOverrideQuestion, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    ChooseFromTools(kDefinitionTool);
    RunScript(script, [&] { ToolClick(edge); });
    ChooseFromTools(kPointerTool);
  }
  ASSERT_EQ(LiveObjects().size(), 2u);
  compare("redefined");

  // The instance is the operand of "Frame", which replaces it.
  DefinitionOptions(3);
  {
    dialogtest::Script script;
    script.Fill(kNamePrompt, 4, "Frame");
    script.Add(kNamePrompt, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
    ChooseFromTools(kDefinitionTool);
    // Keep Handle leaves the instance where it stands: its new level's edge lies on the origin.
    RunScript(script, [&] { ToolClick(origin); });
    ChooseFromTools(kPointerTool);
  }
  std::int16_t frame = -1, doorIndex = -1, has = 0;
  FindSymbolDefinition(slot_, library_, "Frame", 0, &frame, &has);
  FindSymbolDefinition(slot_, library_, "Door", 0, &doorIndex, &has);
  ASSERT_GE(frame, 0);
  ASSERT_GE(doorIndex, 0);

  compare("nested");

  // "Door" renamed "Leaf" in its Symbol Definition dialog, opened from the Symbols palette.
  RenameFirstIcon(doorIndex, "Leaf");
  ASSERT_STREQ(LiveDefinition(slot_, library_, doorIndex)->name, "Leaf");
  compare("renamed");

  UnloadAndLoadTheLibrary();
  library_ = LibraryTableOf(slot_)->currentLibrary;
  ASSERT_GE(library_, 0);
  FindSymbolDefinition(slot_, library_, "Frame", 0, &frame, &has);
  ASSERT_GE(frame, 0) << "the library loaded again";
  compare("loaded again");
}

}  // namespace
