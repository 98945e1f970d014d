// The symbol library dialogs on the user's road in the started program: a library made
// from Options > Symbols, its definitions edited and overviewed from Symbol Libraries....
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/session_fixture.h"
#include "model/symboltables.h"
#include "model/undo.h"
#include "model/objectattributes.h"
#include "model/copyname.h"
#include "model/picklist.h"
#include "model/activetool.h"
#include "model/matrix.h"
#include "model/groups.h"
#include "model/grouptools.h"
#include "tools/symbols/librariesdialog.h"
#include "platform/win32/files.h"
#include "platform/win32/system.h"
#include "tests/model/reported_errors.h"
#include "symbols/instances.h"
#include "symbols/instancetransform.h"
#include "model/instancegeometry.h"
#include "tools/symbols/overviewdialog.h"
#include "views/previewpanes.h"

namespace apptest {
namespace {

constexpr std::int32_t kLibraries = 5081, kDefinition = 5082, kOverview = 5108;
constexpr int kEditButton = 11, kOverviewButton = 19, kHandleX = 7, kGrid = 7, kPane = 19;
constexpr int kLoadButton = 6, kUnloadButton = 7, kCompactButton = 8, kDeleteButton = 10, kDuplicateButton = 12;
constexpr std::int32_t kCompactOptions = 5109, kNamePrompt = 2919;
constexpr int kCleanFile = 5, kLibraryList = 15;

class SymbolRoads : public SessionTest {
 protected:
  // A box typed with the extruded rectangle: the shape each library road starts from.
  void TypeABox() {
    ChooseFromPopout(6, 1);  // extruded objects
    ChooseFromPopout(7, 0);  // the rectangle
    TypeInput({"0,0,0", "20,20,0", "10"});
  }
  // Options > Symbols > Symbol Libraries..., Load... with the file's path typed, then OK.
  void LoadLibrary(const std::string& path) {
    AnswerInTurn([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 1})); },
                 {ClickDialogItem(kLoadButton),
                  [path] {
                    const win32::HWND dialog = win32::GetActiveWindow();
                    win32::SetDlgItemTextA(dialog, win32::edt1, path.c_str());
                    win32::PostMessageA(dialog, win32::WM_COMMAND, win32::IDOK, 0);
                  },
                  ClickDialogItem(ok)});
  }
  // Symbol Libraries..., a click on the library list's row, Unload... (its question
  // answered OK), then OK.
  void UnloadLibraryRow(int row) {
    AnswerInTurn([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 1})); },
                 {[row] {
                    const win32::HWND top = gDialogWindows[gDialogDepth];
                    Rect list{};
                    GetDialogItemRect(top, kLibraryList, &list);
                    dialogtest::ClickLocal(top, Point{static_cast<std::int16_t>(list.left + 10),
                                                      static_cast<std::int16_t>(list.top + 7 + 12 * row)});
                  },
                  ClickDialogItem(kUnloadButton), ClickDialogItem(ok)});
  }
  // Symbol Libraries... opened and closed: the open libraries are verified on the way.
  void OpenAndCloseLibraries() {
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 1})); }, {{kLibraries, ok}});
  }
  // The slot of the open library of that file name, -1 none.
  std::int16_t SlotOf(const std::string& name) const {
    const SymbolLibraryTable* t = LibraryTableOf(slot_);
    for (std::int16_t i = 0; t && i <= t->lastLibrary; ++i)
      if (!(t->libraries[i].flags & kLibraryClosed) && name == t->libraries[i].name) return i;
    return -1;
  }
  static std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
      std::fclose(f);
    }
    return bytes;
  }
  static void PutFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  // The grid of the Overview dialog on top, as the screen shows it.
  static std::vector<std::uint32_t> Grid(win32::HWND d) {
    Rect r{};
    GetDialogItemRect(d, kGrid, &r);
    const win32::POINT a = dialogtest::ScreenPoint(d, Point{r.left, r.top});
    std::vector<std::uint32_t> out;
    for (int y = a.y; y < a.y + (r.bottom - r.top); ++y)
      for (int x = a.x; x < a.x + (r.right - r.left); ++x) out.push_back(host::headless::Pixel(x, y) & 0xFFFFFF);
    return out;
  }
};

// A definition's handle typed as "qq" in the Symbol Definition dialog, OK, the alert left
// with Escape, the dialog cancelled: the library's Overview then shows its cells as it
// showed them before, not zoomed and cut off.
TEST_F(SymbolRoads, AnAlertInTheDefinitionDialogLeavesTheOverviewAsItWas) {
  TempFolder folder;
  TypeABox();
  InstanceOfAll(folder.path());
  std::vector<std::uint32_t> before, after;
  int step = 0;
  bool alerted = false, panned = false;
  double viewLeft = 0;
  win32::POINT panFrom{};
  SetAlertScript(false);
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    win32::HWND top = gDialogWindows[gDialogDepth];
    const std::int32_t id = gDialogLevels[gDialogDepth].dialogId;
    if (id != kLibraries && id != kDefinition && id != kOverview) {
      // The alert that refuses the handle: Escape.
      alerted = true;
      host::headless::PressKey(win32::VK_ESCAPE);
      return true;
    }
    switch (step++) {
      case 0: dialogtest::ClickItem(top, kOverviewButton); break;
      case 1: before = Grid(top), dialogtest::ClickItem(top, ok); break;
      case 2: dialogtest::ClickItem(top, kEditButton); break;
      case 3:
        dialogtest::ClickItem(top, kHandleX);
        ReplaceFieldText("qq");
        break;
      case 4: dialogtest::ClickItem(top, ok); break;
      case 5: {
        // The pane's pan tool, then a drag across the pane.
        Rect item{};
        GetDialogItemRect(top, kPane, &item);
        const std::int16_t side = static_cast<std::int16_t>(std::min(item.right - item.left, item.bottom - item.top - 20));
        const Rect pane{item.left, item.top, static_cast<std::int16_t>(item.left + side), static_cast<std::int16_t>(item.top + side)};
        dialogtest::ClickLocal(top, Point{static_cast<std::int16_t>(pane.left + 6 * 19 + 9), static_cast<std::int16_t>(pane.bottom + 9)});
        panFrom = dialogtest::ScreenPoint(top, Point{static_cast<std::int16_t>((pane.left + pane.right) / 2), static_cast<std::int16_t>((pane.top + pane.bottom) / 2)});
        break;
      }
      // The drag, a step at a time while the pane follows the mouse.
      case 6:
        viewLeft = gPreviewViewRects[1][0];
        host::headless::AdvanceClock(2000);
        host::headless::MoveMouse(panFrom.x, panFrom.y);
        host::headless::PressButton();
        break;
      case 7: host::headless::MoveMouse(panFrom.x + 10, panFrom.y + 5); break;
      case 8: host::headless::MoveMouse(panFrom.x + 25, panFrom.y + 12); break;
      case 9:
        host::headless::ReleaseButton();
        panned = gPreviewViewRects[1][0] != viewLeft;
        break;
      case 10: dialogtest::ClickItem(top, cancel); break;
      case 11: dialogtest::ClickItem(top, kOverviewButton); break;
      case 12: after = Grid(top), dialogtest::ClickItem(top, ok); break;
      case 13: dialogtest::ClickItem(top, ok); break;
      default: return false;
    }
    return true;
  });
  ASSERT_TRUE(QueueMenuChoice("Options", {14, 1}));
  Pump();
  host::headless::SetIdleHandler(nullptr);
  SetAlertScript(true);
  EXPECT_EQ(step, 14);
  EXPECT_TRUE(alerted) << "the handle was refused";
  EXPECT_TRUE(panned) << "the drag moved the definition's view";
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(after.size(), before.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differing += after[i] != before[i];
  EXPECT_EQ(differing, 0u) << "the Overview's cells changed";
}

// The Overview's display scale line in an English project, then after Working Units
// made the project metric and English again: the same line.
TEST_F(SymbolRoads, TheOverviewsScaleLineSurvivesMetricAndBack) {
  constexpr std::int32_t kWorkingUnits = 5022, kConversion = 2935;
  constexpr int kEnglish = 5, kMetric = 6;
  TempFolder folder;
  TypeABox();
  InstanceOfAll(folder.path());
  const auto scaleLine = [&] {
    char text[128] = {};
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 1})); },
               {{kLibraries, kOverviewButton},
                {kOverview, ok, [&](win32::HWND) { OverviewScaleText(slot_, text); }},
                {kLibraries, ok}});
    return std::string(text);
  };
  const std::string english = scaleLine();
  std::vector<std::string> lines;
  for (int unit : {kMetric, kEnglish}) {
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {2})); },
               {{kWorkingUnits, unit}, {kConversion, ok}, {kWorkingUnits, ok}});
    lines.push_back(scaleLine());
  }
  EXPECT_EQ(lines[0].rfind("1 : ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], english);
}

// A definition as large as a house: its Overview's scale line still tells how long a foot
// is drawn, not "0'-0\"" rounded to the working accuracy.
TEST_F(SymbolRoads, TheOverviewsScaleLineOfALargeDefinitionIsNotRoundedToNothing) {
  TempFolder folder;
  ChooseFromPopout(6, 1);  // extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "60',40',0", "20'"});
  InstanceOfAll(folder.path());
  char text[128] = {};
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 1})); },
             {{kLibraries, kOverviewButton},
              {kOverview, ok, [&](win32::HWND) { OverviewScaleText(slot_, text); }},
              {kLibraries, ok}});
  const std::string line = text;
  ASSERT_NE(line.find(" = 1'-0\""), std::string::npos) << line;
  EXPECT_NE(line.rfind("0'-0\"", 0), 0u) << line;
  EXPECT_NE(line.rfind("0\"", 0), 0u) << line;
}

// Pick Origin with coordinates typed into the Prompts palette: the typed point starts the
// Create Symbol Definition tool on the picked box and is the definition's origin, not the
// point the mouse rests on.
TEST_F(SymbolRoads, PickOriginTakesTheCoordinatesTyped) {
  TempFolder folder;
  TypeABox();
  NewLibrary(folder.path());
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 2})); }, {{5079, 6}, {5079, ok}});  // Pick Origin
  ASSERT_EQ(gDefinitionOriginMode, 2);
  CtrlKey('A');
  UseAbsoluteCoordinates();
  ASSERT_TRUE(ChooseTool(365));
  MoveIntoWindow();
  AnswerInTurn([] { TypeLine("5,7,3"); }, {ClickDialogItem(ok)});
  const SymbolLibraryTable* table = LibraryTableOf(slot_);
  ASSERT_TRUE(table && table->currentLibrary >= 0);
  std::int16_t index = -1, has = 0;
  FindSymbolDefinition(slot_, table->currentLibrary, "Definition 1", 0, &index, &has);
  ASSERT_GE(index, 0) << "the definition was made";
  const SymbolLevel& level = LiveDefinition(slot_, table->currentLibrary, index)->levels[0];
  EXPECT_NEAR(level.origin.x, 5, 1e-9);
  EXPECT_NEAR(level.origin.y, 7, 1e-9);
  EXPECT_NEAR(level.origin.z, 3, 1e-9);
  // The choice outlives the program: the next user of this process finds it as it was.
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 2})); }, {{5079, 4}, {5079, ok}});
  EXPECT_EQ(gDefinitionOriginMode, 0);
}

// A library file another holder keeps open without sharing is busy: Load... waits for it
// ten seconds, trying again every half second, then tells the file's error once and
// leaves no library behind. A holder that shares the file keeps nobody waiting; once the
// holder lets go the same Load... opens it.
TEST_F(SymbolRoads, LoadingABusyLibraryWaitsThenTellsTheError) {
  TempFolder folder;
  TypeABox();
  InstanceOfAll(folder.path());
  const std::string path = win32::WindowsPath(folder.path()) + "\\Shadows.qlb";
  ASSERT_GE(SlotOf("Shadows.qlb"), 0);
  struct Case {
    win32::DWORD share;
    bool busy;
  };
  for (const Case c : {Case{0, true}, Case{win32::FILE_SHARE_READ, false}}) {
    const win32::HANDLE held = win32::CreateFileA(path.c_str(), win32::GENERIC_READ | win32::GENERIC_WRITE, c.share,
                                                  nullptr, win32::OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, win32::INVALID_HANDLE_VALUE);
    RecordedAlerts().clear();
    const win32::DWORD before = win32::GetTickCount();
    LoadLibrary(path);  // replaces the open library of that name
    const win32::DWORD waited = win32::GetTickCount() - before;
    win32::CloseHandle(held);
    const std::vector<FileErrorReport> told = FileAlerts();
    if (c.busy) {
      EXPECT_GE(waited, 10000u) << "the busy file was waited for";
      ASSERT_EQ(told.size(), 1u) << "told once";
      EXPECT_EQ(told[0].code, -49) << "already open by another";
      EXPECT_EQ(SlotOf("Shadows.qlb"), -1) << "no library left behind";
      // Let go: the same road opens it.
      RecordedAlerts().clear();
      LoadLibrary(path);
      EXPECT_TRUE(FileAlerts().empty());
      EXPECT_GE(SlotOf("Shadows.qlb"), 0);
    } else {
      EXPECT_TRUE(told.empty()) << told.front().code;
      EXPECT_GE(SlotOf("Shadows.qlb"), 0);
    }
  }
}

// A library written by another program is reloaded when the libraries are verified, and
// keeps its slot though an earlier slot stands free: the slot is what the palette's and
// the instances' references hold.
TEST_F(SymbolRoads, AReloadedLibraryKeepsItsSlot) {
  TempFolder folder;
  NewLibrary(folder.path(), "First.qlb");
  NewLibrary(folder.path(), "Second.qlb");
  const std::int16_t second = SlotOf("Second.qlb");
  ASSERT_GT(second, SlotOf("First.qlb"));
  // Unload First, the list's first row: its slot stands free.
  UnloadLibraryRow(0);
  ASSERT_EQ(SlotOf("First.qlb"), -1);
  // Another program writes Second: a new stamp in its header.
  const std::string second_path = folder.path() + "/Second.qlb";
  std::vector<std::uint8_t> bytes = FileBytes(second_path);
  ASSERT_GT(bytes.size(), 136u);
  bytes[135] ^= 0x5A;
  PutFileBytes(second_path, bytes);
  RecordedAlerts().clear();
  OpenAndCloseLibraries();
  bool told = false;
  for (const AlertCall& a : RecordedAlerts()) told = told || a.id == 169;
  EXPECT_TRUE(told) << "the reload was told";
  EXPECT_EQ(SlotOf("Second.qlb"), second) << "the same slot";
}

// A project names its library with the extension of another kind of file (a text file's),
// and a text file of that name lies beside it while the library itself carries the library
// extension: opening the project loads the library, not the text file, and its instance
// shows the definition again.
TEST_F(SymbolRoads, LocatingALibrarySkipsAFileOfAnotherKind) {
  TempFolder folder;
  TypeABox();
  const std::int32_t instance = InstanceOfAll(folder.path());
  const std::string project = folder.path() + "/stock.kvq";
  SaveAs(win32::WindowsPath(project));
  // The project's bytes name the library "Shadows.txt" instead of "Shadows.qlb".
  std::vector<std::uint8_t> bytes = FileBytes(project);
  const std::string from = "Shadows.qlb", to = "Shadows.txt";
  std::size_t renamed = 0;
  for (auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end()); at != bytes.end();
       at = std::search(at, bytes.end(), from.begin(), from.end())) {
    std::copy(to.begin(), to.end(), at);
    ++renamed;
  }
  ASSERT_GT(renamed, 0u) << "the project names its library";
  PutFileBytes(project, bytes);
  const std::string text = "A list of stock, not a library.\n";
  PutFileBytes(folder.path() + "/Shadows.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
  RecordedAlerts().clear();
  CloseAndOpen(win32::WindowsPath(project));
  ASSERT_GE(slot_, kFirstDocumentSlot);
  EXPECT_TRUE(FileAlerts().empty()) << FileAlerts().front().code;
  EXPECT_GE(SlotOf("Shadows.qlb"), 0) << "the library file was found";
  EXPECT_EQ(SlotOf("Shadows.txt"), -1);
  SymbolDefinition* definition = nullptr;
  EXPECT_EQ(GetInstanceDefinition(slot_, W().project.objects[instance].symbol, 0, &definition, 0), 0)
      << "the instance shows its definition";
}

// Compaction that meets a damaged level: the file's error is told once, by name.
TEST_F(SymbolRoads, ACompactionErrorIsToldOnce) {
  TempFolder folder;
  TypeABox();
  InstanceOfAll(folder.path());
  // Duplicate the definition and delete the copy: the file holds dead records.
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 1})); },
             {{kLibraries, kDuplicateButton}, {kNamePrompt, ok}, {kLibraries, kDeleteButton}, {kLibraries, ok}});
  const std::int16_t lib = SlotOf("Shadows.qlb");
  ASSERT_GE(lib, 0);
  const SymbolLibrary& l = LibraryTableOf(slot_)->libraries[lib];
  ASSERT_TRUE(l.flags & kLibraryDeadRecords);
  ASSERT_GE(l.firstInOrder, 0);
  // The first level's offset of the live definition damaged on disk, the stamp kept.
  const std::int32_t position = l.definitions[l.firstInOrder].position;
  const std::string path = folder.path() + "/Shadows.qlb";
  std::vector<std::uint8_t> bytes = FileBytes(path);
  ASSERT_GT(bytes.size(), static_cast<std::size_t>(position + 177));
  for (int k = 0; k < 4; ++k) bytes[static_cast<std::size_t>(position + 165 + k)] = 0xFF;
  PutFileBytes(path, bytes);
  const std::uint8_t options = gCompactOptions;
  RecordedAlerts().clear();
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 1})); },
             {{kLibraries, kCompactButton},
              {kCompactOptions, kCleanFile},
              {kCompactOptions, ok},
              {kLibraries, ok}});
  gCompactOptions = options;
  EXPECT_EQ(FileAlerts().size(), 1u) << "told once";
  for (const AlertCall& a : RecordedAlerts()) EXPECT_NE(a.id, 172) << "no report of a reduction";
}

// A compacted library is a new file renamed over the old: it keeps the old one's permissions,
// whoever may read the library before may read it after. Each round the definition is
// duplicated and the copy deleted, so the file holds dead records, and Symbol Libraries...,
// Compact... with Clean File checked gives them back.
TEST_F(SymbolRoads, CompactionKeepsTheLibrarysPermissions) {
  TempFolder folder;
  TypeABox();
  InstanceOfAll(folder.path());
  const std::string path = folder.path() + "/Shadows.qlb";
  const std::uint8_t options = gCompactOptions;
  for (const mode_t mode : {mode_t{0664}, mode_t{0640}}) {
    SCOPED_TRACE(mode);
    RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 1})); },
               {{kLibraries, kDuplicateButton}, {kNamePrompt, ok}, {kLibraries, kDeleteButton}, {kLibraries, ok}});
    const std::int16_t lib = SlotOf("Shadows.qlb");
    ASSERT_GE(lib, 0);
    ASSERT_TRUE(LibraryTableOf(slot_)->libraries[lib].flags & kLibraryDeadRecords);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    const std::size_t before = FileBytes(path).size();
    AnswerInTurn([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 1})); },
                 {ClickDialogItem(kCompactButton),
                  [] {
                    ASSERT_GE(gDialogDepth, 0);
                    ASSERT_EQ(gDialogLevels[gDialogDepth].dialogId, kCompactOptions);
                    const win32::HWND top = gDialogWindows[gDialogDepth];
                    if (!dialogtest::ItemChecked(top, kCleanFile)) dialogtest::ClickItem(top, kCleanFile);
                  },
                  ClickDialogItem(ok), ClickDialogItem(ok)});
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, mode) << std::oct << (after.st_mode & 07777);
    EXPECT_LT(static_cast<std::size_t>(after.st_size), before) << "compacted";
  }
  gCompactOptions = options;
}

// A box made a definition (the box kept) and the definition placed beside it: in Hidden
// Line and Surface Render the instance shows the box as the box itself shows, its faces
// whole, not cut by the diagonals of triangles.
TEST_F(SymbolRoads, AnInstanceShowsItsFacesAsThePlainObjectDoes) {
  TempFolder folder;
  ChooseFromPopout(6, 1);  // extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "40,40,0", "30"});
  const std::int32_t box = *W().project.lastObject;
  NewLibrary(folder.path(), "site.qlb");
  CtrlKey('A');
  ASSERT_TRUE(ChooseTool(365));  // Create Symbol Definition
  MoveIntoWindow();
  RunDialogs([this] { Give(At({0, 0, 0})); }, {{kNamePrompt, ok}});
  ASSERT_TRUE(ChooseTool(366));  // Place Symbol Instance
  MoveIntoWindow();
  Run({At({120, 0, 0})});
  const ObjectRecord& placed = W().project.objects[*W().project.lastObject];
  ASSERT_NE(placed.symbol, nullptr) << Transcript();
  ModelPoint corners[8];
  InstanceBoxCorners(slot_, placed.symbol, corners);
  // The black pixels inside the screen rectangle of eight corners.
  const auto black = [this](const ModelPoint* points) {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    for (int k = 0; k < 8; ++k) {
      const win32::POINT p = ScreenPoint(W().window, Local(points[k]));
      left = std::min<int>(left, p.x), right = std::max<int>(right, p.x);
      top = std::min<int>(top, p.y), bottom = std::max<int>(bottom, p.y);
    }
    int n = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) n += (host::headless::Pixel(x, y) & 0xFFFFFF) == 0;
    return n;
  };
  ModelPoint own[8];
  const ObjectRecord& b = W().project.objects[box];
  ASSERT_EQ(b.lastPoint, 7);
  std::copy_n(b.points, 8, own);
  for (const auto& [key, mode] : {std::pair{'H', kDisplayHiddenLine}, std::pair{'R', kDisplaySurfaceRender}}) {
    SCOPED_TRACE(mode);
    CtrlKey(key);  // Display > Hidden Line, Surface Render
    ASSERT_EQ(W().displayMode, mode);
    host::headless::SavePng(BuildFolder() + "/instance_faces_" + std::to_string(mode) + ".png");
    const int plain = black(own), instance = black(corners);
    ASSERT_GT(plain, 100) << "the box's edges";
    // The same edges, a pixel or two apart where they fall between pixels otherwise.
    EXPECT_NEAR(instance, plain, plain / 10) << "the instance's edges against the box's";
  }
}

// A definition made of a group of two boxes and a loose third, placed through Symbol
// Placement Options (scale 2, turned 90 degrees) and the Place Symbol Instance tool, then
// picked and exploded with the Explode Symbol Instance tool: the copies keep the level's
// group with its name and members in order, the loose box beside it under the current
// group, every point where the instance showed it. One Undo brings the instance back and
// Redo explodes it again.
TEST_F(SymbolRoads, ExplodingKeepsTheLevelsGroupsAndUndoesInOneStep) {
  TempFolder folder;
  UseAbsoluteCoordinates();
  ChooseFromPopout(6, 1);  // extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "10,10,0", "10"});
  TypeInput({"20,0,0", "30,10,0", "10"});
  CtrlKey('A');
  ASSERT_TRUE(ChooseTool(kGroupToolId));
  Run({At({-60, -60, 0})});
  ChooseFromPopout(6, 1);
  ChooseFromPopout(7, 0);
  TypeInput({"40,0,0", "50,10,0", "10"});
  const std::vector<std::int32_t> boxes = LiveObjects();
  ASSERT_EQ(boxes.size(), 3u);
  const GroupNode* nodes = W().project.groupNodes;
  // A group's children in ring order.
  const auto children = [this](std::int32_t group) {
    const GroupNode* n = W().project.groupNodes;
    std::vector<std::int32_t> out;
    for (std::int32_t c = n[group].item; c >= 0 && out.size() < 100;) {
      out.push_back(c);
      c = n[c].next;
      if (c == n[group].item) break;
    }
    return out;
  };
  const auto objectName = [this](std::int32_t o) {
    const ObjectRecord& r = W().project.objects[o];
    char name[64] = {};
    GetObjectName(&r, r.ring, kTagName, name);
    return std::string(name);
  };
  const auto groupName = [this](std::int32_t node) {
    char name[64] = {};
    GetGroupName(slot_, node, kTagName, name);
    return std::string(name);
  };
  // What each top-level node holds: its name (the group's, or the object's) and its
  // objects' names and points in ring order.
  struct Shape {
    std::string name;
    std::vector<std::string> members;
    std::vector<std::vector<ModelPoint>> points;
  };
  const auto shapeOf = [&](std::int32_t node) {
    Shape shape;
    const bool group = W().project.groupNodes[node].kind != kNodeObject;
    shape.name = group ? groupName(node) : objectName(W().project.groupNodes[node].item);
    for (std::int32_t c : group ? children(node) : std::vector<std::int32_t>{node}) {
      const ObjectRecord& r = W().project.objects[W().project.groupNodes[c].item];
      shape.members.push_back(objectName(W().project.groupNodes[c].item));
      shape.points.emplace_back(r.points, r.points + r.lastPoint + 1);
    }
    return shape;
  };
  const std::int32_t root = CurrentGroupOf(slot_);
  ASSERT_NE(nodes[W().project.objects[boxes[0]].groupNode].parent, root) << "the first two boxes are grouped";

  // The group and the loose box picked at the group level and made a definition that
  // replaces them: its level holds them in the order they were picked.
  for (std::int16_t k = 0; k < 8 && gCurrentPickLevel != kPickGroup; ++k) ChooseFromPopout(13, k);
  ASSERT_EQ(gCurrentPickLevel, kPickGroup);
  ASSERT_TRUE(ChooseTool(kPickToolId));
  Run({At({5, 0, 0})});
  Run({At({45, 0, 0})});
  std::vector<Shape> level;
  for (std::int16_t i = 0; i <= W().pickList->last; ++i)
    if (W().pickList->entries[i].kind == kPickGroup) level.push_back(shapeOf(W().pickList->entries[i].subEntity));
  ASSERT_EQ(level.size(), 2u);
  NewLibrary(folder.path());
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 2})); }, {{5079, 10}, {5086, 7}, {5086, 1}, {5079, 1}});
  ASSERT_TRUE(ChooseTool(365));
  AnswerInTurn([&] { Give(At({0, 0, 0})); }, {ClickDialogItem(1)});
  ASSERT_EQ(LiveObjects().size(), 1u) << "the objects were replaced by an instance";
  // The level holds the objects moved by minus its origin (wherever the origin option put it).
  const SymbolLibraryTable* table = LibraryTableOf(slot_);
  ASSERT_TRUE(table && table->currentLibrary >= 0);
  const SymbolDefinition* made =
      LiveDefinition(slot_, table->currentLibrary, OpenLibrary(slot_, table->currentLibrary)->currentDefinition);
  ASSERT_NE(made, nullptr);
  const ModelPoint origin = made->levels[0].origin;

  // Symbol Placement Options: scale 2 in all three, 90 degrees about z; then placed.
  dialogtest::Script options;
  for (int item : {8, 9, 10}) options.Fill(5080, item, "2");
  options.Fill(5080, 13, "90");
  options.Add(5080, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  options.Install();
  ASSERT_TRUE(QueueMenuChoice("Options", {14, 3}));
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(options.Done());
  ASSERT_TRUE(ChooseTool(366));  // Place Symbol Instance
  Run({At({100, 0, 0})});
  const std::int32_t instance = *W().project.lastObject;
  ASSERT_NE(W().project.objects[instance].symbol, nullptr) << Transcript();
  const SymbolInstanceRecord placed = *W().project.objects[instance].symbol;
  EXPECT_NEAR(placed.scale.y, 2, 1e-9);
  EXPECT_NEAR(placed.rotation.z, std::acos(0.0), 1e-9);
  Matrix4 m;
  BuildInstanceMatrix(&placed, &m);

  // Picked at the object level, then the Explode tool clicked on it.
  for (std::int16_t k = 0; k < 8 && gCurrentPickLevel != kPickObject; ++k) ChooseFromPopout(13, k);
  ASSERT_TRUE(ChooseTool(kPickToolId));
  ModelPoint onEdge{5 - origin.x, -origin.y, -origin.z};
  TransformPoint(&m, &onEdge);
  Run({At(onEdge)});
  ASSERT_EQ(W().pickList->last, 0);
  ASSERT_EQ(W().pickList->entries[0].object, instance);
  const std::int32_t lastBefore = *W().project.lastObject;
  ASSERT_TRUE(ChooseTool(373));  // Explode Symbol Instance
  Run({At(onEdge)});

  const auto exploded = [&] {
    ASSERT_FALSE(ObjectSlotInUse(&W().project.objects[instance]));
    // Under the current group: the instance made first, then the level's nodes in order.
    const std::vector<std::int32_t> top = children(root);
    ASSERT_EQ(top.size(), 3u);
    for (std::size_t k = 0; k < level.size(); ++k) {
      SCOPED_TRACE(level[k].name);
      const std::int32_t node = top[k + 1];
      const Shape got = shapeOf(node);
      EXPECT_EQ(W().project.groupNodes[node].kind != kNodeObject, level[k].members.size() == 2);
      EXPECT_EQ(got.name, level[k].name);
      ASSERT_EQ(got.members, level[k].members);
      for (std::size_t j = 0; j < got.points.size(); ++j) {
        ASSERT_EQ(got.points[j].size(), level[k].points[j].size());
        for (std::size_t i = 0; i < got.points[j].size(); ++i) {
          ModelPoint want = level[k].points[j][i];
          want.x -= origin.x, want.y -= origin.y, want.z -= origin.z;
          TransformPoint(&m, &want);
          EXPECT_NEAR(got.points[j][i].x, want.x, 1e-6);
          EXPECT_NEAR(got.points[j][i].y, want.y, 1e-6);
          EXPECT_NEAR(got.points[j][i].z, want.z, 1e-6);
        }
      }
    }
    for (std::int32_t o : LiveObjects()) EXPECT_TRUE(o < instance || o > lastBefore) << "only new objects besides";
  };
  {
    SCOPED_TRACE("exploded");
    exploded();
  }
  EXPECT_EQ(LiveObjects().size(), 4u);

  CtrlKey('Z');
  ASSERT_TRUE(ObjectSlotInUse(&W().project.objects[instance])) << "one Undo brings the instance back";
  EXPECT_NE(W().project.objects[instance].symbol, nullptr);
  EXPECT_EQ(LiveObjects().size(), 2u);
  EXPECT_EQ(children(root).size(), 2u);
  CtrlKey('B');
  {
    SCOPED_TRACE("redone");
    exploded();
  }
  EXPECT_EQ(LiveObjects().size(), 4u);
}

// A picked symbol instance, and a preset view chosen: the view centres on the instance's
// box (its eight corners), not on the points the instance's own record holds.
TEST_F(SymbolRoads, AViewSetAgainCentresOnAPickedInstancesBox) {
  TempFolder folder;
  ChooseFromPopout(6, 1);  // extruded objects
  ChooseFromPopout(7, 0);  // the rectangle
  TypeInput({"0,0,0", "40,20,0", "30"});
  NewLibrary(folder.path(), "site.qlb");
  // The definition's origin where it is clicked (the first choice of the options).
  RunDialogs([] { ASSERT_TRUE(QueueMenuChoice("Options", {14, 2})); }, {{5079, 4}, {5079, ok}});
  CtrlKey('A');
  ASSERT_TRUE(ChooseTool(365));  // Create Symbol Definition, the handle at a corner
  MoveIntoWindow();
  RunDialogs([this] { Give(At({0, 0, 0})); }, {{kNamePrompt, ok}});
  CtrlKey('A');
  host::headless::PressKey(win32::VK_BACK);  // the box itself goes
  Pump();
  ASSERT_TRUE(LiveObjects().empty()) << Transcript();
  ASSERT_TRUE(ChooseTool(366));  // Place Symbol Instance
  MoveIntoWindow();
  Run({At({150, -60, 0})});
  ASSERT_EQ(LiveObjects().size(), 1u) << Transcript();
  const ObjectRecord& placed = W().project.objects[LiveObjects()[0]];
  ASSERT_NE(placed.symbol, nullptr);
  CtrlKey('A');
  ASSERT_EQ(W().pickList->last, 0);
  CtrlKey('2');  // View > the second preset
  ModelPoint corners[8];
  InstanceBoxCorners(slot_, placed.symbol, corners);
  double low[2] = {1e14, 1e14}, high[2] = {-1e14, -1e14};
  for (ModelPoint c : corners) {
    ProjectToView(slot_, &c);
    low[0] = std::min(low[0], c.x), high[0] = std::max(high[0], c.x);
    low[1] = std::min(low[1], c.y), high[1] = std::max(high[1], c.y);
  }
  ASSERT_GT(high[0] - low[0], 20) << "a box, not a point";
  EXPECT_NEAR((W().viewRect[0] + W().viewRect[2]) / 2, (low[0] + high[0]) / 2, 1e-6);
  EXPECT_NEAR((W().viewRect[1] + W().viewRect[3]) / 2, (low[1] + high[1]) / 2, 1e-6);
}

}  // namespace
}  // namespace apptest
