// The roads swept with their allocations refused one by one: one row each. A row says
// the scene (made once), what is ready before each run (picks, the tool chosen), the
// road a user takes (posted clicks and keys), how to go back after a run when undoing
// does not, what else a failed road must keep, and the partial result its Part states.
#include <cctype>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errorlatch.h"
#include "display/lightpicking.h"
#include "files/projectfile.h"
#include "input/screendrag.h"
#include "kernel/render/octtree.h"
#include "kernel/scene.h"
#include "materials/mapping.h"
#include "materials/styles.h"
#include "model/groups.h"
#include "model/heights.h"
#include "model/generationsettings.h"
#include "model/layers.h"
#include "model/macrotable.h"
#include "model/matelinks.h"
#include "model/objectattributes.h"
#include "model/symboltables.h"
#include "model/operationsettings.h"
#include "model/toolsettings.h"
#include "model/picklist.h"
#include "model/planes.h"
#include "model/redrawsettings.h"
#include "model/renderrecords.h"
#include "model/undo.h"
#include "model/topology.h"
#include "model/undonames.h"
#include "model/windowupdates.h"
#include "model/windows.h"
#include "render/defaultscene.h"
#include "render/texturespaces.h"
#include "shell/menubar.h"
#include "solids/classify.h"
#include "solids/polygonbool.h"
#include "solids/roundrecord.h"
#include "text/textoptions.h"
#include "tests/outofmemory/sweep_fixture.h"
#include "toolbox/files.h"
#include "toolbox/menus.h"
#include "toolbox/windows.h"
#include "tools/materials/texturemapdialog.h"
#include "tools/symbols/previewdraw.h"
#include "tools/text/textcontrolstool.h"
#include "ui/palettewindows.h"
#include "ui/stylepalettes.h"
#include "views/objectdraw.h"

namespace sweep {
namespace {

using Input = Sweep::Input;
constexpr auto Typed = Sweep::Typed;
constexpr auto At = Sweep::At;

// ---- scenes

// A box typed as a user types it: an extruded rectangle from corner to corner, its height.
void TypedBox(Sweep& s, const std::string& from, const std::string& to, const std::string& height) {
  s.Popout(6, 1);  // extruded objects
  s.Popout(7, 0);  // the rectangle
  s.Give({Typed(from), Typed(to), Typed(height)});
}

// Two boxes side by side in a plan view.
void TwoBoxes(Sweep& s) {
  apptest::ShowPlanView(s.Window(), -20, 80, 40);
  apptest::ShellTest::Pump();
  TypedBox(s, "0,0,0", "20,20,0", "10");
  TypedBox(s, "10,10,0", "30,30,0", "10");
}

// The two boxes made one group, nothing picked after.
void TwoBoxesGrouped(Sweep& s) {
  TwoBoxes(s);
  s.Ctrl('A');
  Sweep::Tool(300);
  s.Give({At({-15, 30, 0})});
  ClearPickList(s.slot(), s.Window().pickList, 1);
  Sweep::Tool(190);
}

// Every step undone and the redo journal emptied: the project as the window opened.
void UndoAll(Sweep& s) {
  WindowRecord& w = s.Window();
  while (*w.journalNewest >= 0 && UndoLastStep(s.slot(), w.journal, w.journalEnd, w.journalNewest, 1)) {
  }
  ClearRedoJournal();
  RefreshUndoMenuText(s.slot());
  ClearPickList(s.slot(), w.pickList, 1);
}

// The project saved under the name in the test's folder (not a road: the scene's file).
void SaveAs(Sweep& s, const std::string& name) {
  s.Dialogs([&] { s.Menu("File", {8}); }, {Sweep::FileAnswer(s.File(name))});
}

// A macro of three steps, for the macro dialogs.
void ThreeStepMacro(Sweep&) {
  if (gMacroTable.last + 1 >= gMacroTable.capacity) GrowMacroTable(&gMacroTable, 1);
  TransformationMacro& m = gMacroTable.macros[++gMacroTable.last];
  std::snprintf(m.name, sizeof m.name, "%s", "Turn");
  GrowMacroSteps(&m, 3);
  m.steps[++m.lastStep] = MacroStep{kStepMove, {1, 2, 3}, {0, 0, 0}};
  m.steps[++m.lastStep] = MacroStep{kStepRotateZ, {0, 0, 0}, {0.5, 0, 0}};
  m.steps[++m.lastStep] = MacroStep{kStepScale, {0, 0, 0}, {2, 2, 2}};
  ComposeMacroMatrix(&m);
  gMacroTable.current = gMacroTable.last;
}
std::string MacroDigest(Sweep&) {
  std::string out = std::to_string(gMacroTable.last) + ":";
  for (std::int16_t i = 0; i <= gMacroTable.last; ++i) {
    const TransformationMacro& m = gMacroTable.macros[i];
    out += std::string(m.name) + "/" + std::to_string(m.lastStep) + "/";
    for (std::int16_t k = 0; k <= m.lastStep && m.steps; ++k)
      out += std::to_string(m.steps[k].type) + "," + std::to_string(m.steps[k].values[0]) + ";";
  }
  return out;
}

// A click on a row of a list box of a dialog.
void ClickListRow(win32::HWND dialog, int item, int row) {
  win32::HWND list = win32::GetDlgItem(dialog, item);
  win32::RECT r{};
  win32::SendMessageA(list, win32::LB_GETITEMRECT, static_cast<win32::WPARAM>(row), reinterpret_cast<win32::LPARAM>(&r));
  win32::POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  win32::ClientToScreen(list, &p);
  host::headless::AdvanceClock(2000);
  host::headless::Click(p.x, p.y);
}

// A double click on the first swatch of the Surface Styles palette.
void OpenFirstStyle() {
  FloatingPalette* styles = FloatingPaletteAt(kStylesPalette);
  const Rect& r = styles->contentRect;
  const win32::POINT swatch =
      apptest::ScreenPoint(styles->window, Point{static_cast<std::int16_t>(r.left + 4 + 16), static_cast<std::int16_t>(r.top + 16 + 16)});
  host::headless::AdvanceClock(2000);
  host::headless::Click(swatch.x, swatch.y);
  host::headless::Click(swatch.x, swatch.y);
}


// The test window small, that a render is quick, with a plan view over the boxes.
void SmallWindow(Sweep& s) {
  SizeWindow(s.Window().window, 240, 180, 1);
  apptest::ShellTest::Pump();
  apptest::ShowPlanView(s.Window(), -20, 80, 40);
  apptest::ShellTest::Pump();
}

// A small scene for the display modes: the boxes, one mapped with a texture, one with a
// decal, and a sphere, whose surface the kernel trims where its cap closes.
void SmallScene(Sweep& s) {
  SmallWindow(s);
  TypedBox(s, "0,0,0", "20,20,0", "10");
  TypedBox(s, "30,0,0", "50,20,0", "10");
  Sweep::Tool(319);
  s.Give({At({0, 10, 10}), At({0, 10, 10})}, {{8008, ok}});
  Sweep::Tool(328);
  s.Give({At({30, 10, 10}), At({30, 10, 10})}, {{8071, 39}, {2919, ok}, {8071, ok}});
  Sweep::Tool(374);
  s.Give({At({10, 30, 0}), At({18, 30, 0})});
  Sweep::Tool(190);
  ClearPickList(s.slot(), s.Window().pickList, 1);
}

// The drawing area's pixels as the screen shows them, and the display mode.
std::string Picture(Sweep& s) {
  const WindowRecord& w = s.Window();
  const win32::POINT a = apptest::ScreenPoint(w.window, Point{w.drawingRect.left, w.drawingRect.top});
  const win32::POINT b = apptest::ScreenPoint(w.window, Point{w.drawingRect.right, w.drawingRect.bottom});
  std::uint64_t hash = 1469598103934665603ull;
  for (int y = a.y; y < b.y; ++y)
    for (int x = a.x; x < b.x; ++x) hash = (hash ^ (host::headless::Pixel(x, y) & 0xFFFFFF)) * 1099511628211ull;
  return std::to_string(w.displayMode) + ":" + std::to_string(hash);
}

// Back to wire frame after a display road.
void WireFrame(Sweep& s) {
  s.Ctrl('W');
}

// The small scene rendered once by LumenField: a render marks the styles it used in the
// project, and the rows' runs then start from that.
void RenderedScene(Sweep& s) {
  SmallScene(s);
  s.Ctrl('K');
  WireFrame(s);
}

// A display mode may show what it could draw and say that memory ran short: the model,
// the journal and the selection are as they were, and the failure told once.
std::string OnlyThePicture(Sweep& s, const State& before, const State& after) {
  if (after.project != before.project) return "the model changed";
  if (after.newest != before.newest || after.end != before.end) return "the journal changed";
  if (after.picks != before.picks) return "the selection changed";
  std::size_t told = MemoryAlerts().size();
  for (const AlertCall& a : RecordedAlerts()) told += a.id == kDisplayListAlert;
  // The render's own messages of memory it could not have: shadow, rendering, environment
  // and texture maps.
  for (const ErrorReport& e : RecordedErrors())
    told += (e.list == 8098 && (e.index == 2 || e.index == 3)) || (e.list == 8099 && (e.index == 2 || e.index == 4));
  if (told != 1) return std::to_string(told) + " memory alerts";
  // What was drawn is not kept as the whole picture: the window's next update computes it
  // (Quick Paint keeps none: each update paints it anew).
  const WindowRecord& w = s.Window();
  if (w.displayMode != kDisplayQuickPaint && !w.recomputeDisplay) return "the picture cut short is kept as whole";
  return "";
}

// The Rounding tool on the picked box, in one step.
void RoundingReady(Sweep& s) {
  gRoundingTypeOption = 0;
  gRoundingMethodOption = 1;
  gRoundingRadiusOption = 2;
  gRoundingPointsOption = 2;
  Sweep::Tool(347);
  s.Ctrl('A');
}

// The 3D Text Editor of the Place Text tool: a text, its height and its depth, OK.
std::vector<Sweep::DialogStep> TextEditor(const std::string& text) {
  auto field = [](int item, std::string value) {
    return Sweep::DialogStep{2964, 0, [item, value](win32::HWND d) {
                               Sweep::ClickItem(d, item);
                               Sweep::ReplaceFieldText(value);
                               host::headless::PressKey(win32::VK_TAB);
                             }};
  };
  return {field(4, text), field(15, "8"), field(17, "2"), {2964, ok}};
}

// Options > Symbols > Symbol Libraries..., New... with the file named, OK; then the boxes
// made a definition by the Create Symbol Definition tool, with the name it offers.
void SymbolScene(Sweep& s) {
  TwoBoxes(s);
  s.Dialogs([&] { s.Menu("Options", {14, 1}); },
            {{Sweep::kAnyDialog, 4}, Sweep::FileAnswer(s.File("Shapes.qlb")), {Sweep::kAnyDialog, ok}});
  s.Ctrl('A');
  Sweep::Tool(365);
  s.Give({At({0, 0, 0})}, {{Sweep::kAnyDialog, ok}});
  Sweep::Tool(190);
  ClearPickList(s.slot(), s.Window().pickList, 1);
}

// The symbol scene with the definition placed once and undone: the window keeps its
// reference to the definition, which the journal's steps name by index (Redo places the
// instance again through it), so a placement's road starts where going back leaves it.
void SymbolPlacedOnce(Sweep& s) {
  SymbolScene(s);
  Sweep::Tool(366);
  s.Give({At({50, 10, 0})});
  WindowRecord& w = s.Window();
  UndoLastStep(s.slot(), w.journal, w.journalEnd, w.journalNewest, 1);
  ClearRedoJournal();
  RefreshUndoMenuText(s.slot());
  Sweep::Tool(190);
}

// The symbol scene with the definition placed once by the Place Symbol tool: the instance.
std::int32_t PlaceSymbolInstance(Sweep& s) {
  SymbolScene(s);
  Sweep::Tool(366);
  s.Give({At({50, 10, 0})});
  Sweep::Tool(190);
  return *s.Window().project.lastObject;
}

// A light picked with the objects and groups, all copied: Paste brings them back.
void CopyAllWithALight(Sweep& s) {
  s.Ctrl('A');
  SetLightSelection(s.slot(), s.Window().lights->firstItem, 1);
  s.Ctrl('C');
}

// The grouped boxes, pasted once and undone: a paste gives the window's colour table the
// colours of its styles, which no step journals, so a paste's road starts where going
// back leaves it.
void PastedOnce(Sweep& s) {
  TwoBoxesGrouped(s);
  CopyAllWithALight(s);
  s.Ctrl('V');
  WindowRecord& w = s.Window();
  UndoLastStep(s.slot(), w.journal, w.journalEnd, w.journalNewest, 1);
  ClearRedoJournal();
  RefreshUndoMenuText(s.slot());
  ClearPickList(s.slot(), w.pickList, 1);
}

// A line through the points (closed: a face), made as a drawing tool leaves it: in the
// group tree and drawn. (A scene's, not a road's: no step.)
void Line(Sweep& s, const std::vector<ModelPoint>& points, bool closed) {
  const std::int16_t slot = s.slot();
  WindowRecord& w = s.Window();
  ASSERT_EQ(GrowObjectArray(slot, 1), 0);
  const std::int32_t index = ++*w.project.lastObject;
  const auto n = static_cast<std::int32_t>(points.size());
  ASSERT_EQ(ReserveNewObjectArrays(slot, index, 1, 1, n, n), 0);
  ObjectRecord& o = w.project.objects[index];
  std::vector<std::int32_t> ids;
  for (const ModelPoint& p : points) ids.push_back(AddObjectPoint(&o, &p));
  ASSERT_EQ(AddFace(&o, n, ids.data()), 1);
  if (!closed) {
    o.segments[0].previous = -1;
    o.segments[o.lastSegment].next = -1;
  }
  AddNewObjectToGroupTree(slot);
  DrawNewObjectInViews(slot, index);
}

// A site of 100 by 80 and a contour at 20 crossing it, on a plan view.
void SiteAndContour(Sweep& s) {
  apptest::ShowPlanView(s.Window(), -20, 120, 60);
  apptest::ShellTest::Pump();
  Line(s, {{0, -40, 0}, {0, 40, 0}, {100, 40, 0}, {100, -40, 0}}, true);
  Line(s, {{30, -50, 20}, {50, 0, 20}, {70, -50, 20}}, false);
}

// A square face to sweep and an L of two segments to sweep it along.
void SquareAndPath(Sweep& s) {
  apptest::ShowPlanView(s.Window(), -20, 80, 40);
  apptest::ShellTest::Pump();
  Line(s, {{60, 20, 0}, {60, 24, 0}, {64, 24, 0}, {64, 20, 0}}, true);
  Line(s, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false);
}

// The keyed height the insert tools take, and the choice of it, as they were before a row
// set them.
struct KeptHeight {
  double height = gCurrentHeight;
  std::int16_t mode = gHeightInputMode;
};
KeptHeight gKeptHeight;

// A box's top face picked at the face level, the outline tool of Insert Outline chosen, a
// keyed height sunk 15 into the box of 10: raised on walls the face would pass through the
// bottom, and the insertion is made through a scratch shape instead.
void SunkReady(Sweep& s, std::int16_t tool) {
  gKeptHeight = KeptHeight{};
  gHeightInputMode = 0;
  gCurrentHeight = -15;
  gPickFaceMethod = 1;
  Sweep::Tool(263);
  Sweep::Tool(190);
  s.ClickAt({10, 10, 10});
  Sweep::Tool(tool);
  s.Popout(7, 0);
}
void SunkOutlineReady(Sweep& s) { SunkReady(s, 203); }
void SunkOutlineBack(Sweep& s) {
  s.UndoRoad();
  gCurrentHeight = gKeptHeight.height;
  gHeightInputMode = gKeptHeight.mode;
  gPickFaceMethod = 0;
  Sweep::Tool(264);  // the object level
  Sweep::Tool(190);
}

// ---- what the roads keep besides the model

std::string OpenedProject(Sweep& s) { return s.OtherProject(); }

// The files of the folder by name, and the saved one's bytes (the backup a save keeps
// holds whatever the last save replaced, packed or not).
std::string SavedFile(Sweep& s) {
  std::string out;
  std::error_code error;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(s.FilePath(""), error)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) out += n + " ";
  const std::string bytes = Sweep::FileBytes(s.FilePath("Saved.kvq"));
  return out + std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
}

// The saved file as the program reads it back: a copy opened in a window of its own (the
// saved one is the test window's), then closed.
std::string ReadBack(Sweep& s) {
  std::error_code error;
  std::filesystem::copy_file(s.FilePath("Saved.kvq"), s.FilePath("Copy.kvq"), std::filesystem::copy_options::overwrite_existing, error);
  if (error) return "not copied";
  s.Dialogs([&] { s.Menu("File", {4}); }, {Sweep::FileAnswer(s.File("Copy.kvq"))});
  const std::string read = s.OtherProject();
  s.CloseOtherWindows();
  std::filesystem::remove(s.FilePath("Copy.kvq"), error);
  return read;
}

// A save whose packing found no memory writes the blocks unpacked: another file, which
// reads back as the model all the same.
std::string SavedUnpacked(Sweep& s, const State&, const State& after) {
  if (after.modified) return "still marked modified";
  if (!MemoryAlerts().empty()) return "the memory alert told, the save kept";
  const std::string read = ReadBack(s);
  if (std::getenv("SWEEP_SHOW") && read != after.project) std::printf("  read back: %s\n", Sweep::PartsDiffering(read, after.project).c_str());
  return read == after.project ? "" : "the file reads back as another model";
}
std::string Defaults(Sweep& s) {
  return s.Folder() + "|" + Sweep::ListDigest(gDefaultLightList) + "|" + Sweep::ListDigest(gDefaultSurfaceStyleList);
}
std::string Layers(Sweep& s) {
  const LayerList* l = s.Window().layers;
  std::string out = std::to_string(l->lastLayer) + "/" + std::to_string(l->activeLayer) + ":";
  for (std::int16_t i = 0; i <= l->lastLayer; ++i) out += std::string(l->layers[i].name) + "," + std::to_string(l->layers[i].flags) + ";";
  return out;
}

// A record's bytes, in hexadecimal.
template <class T>
std::string RecordDigest(const T& record) {
  std::string out;
  char two[3];
  for (std::size_t i = 0; i < sizeof record; ++i) {
    std::snprintf(two, sizeof two, "%02x", reinterpret_cast<const unsigned char*>(&record)[i]);
    out += two;
  }
  return out;
}
std::string RedrawDigest(Sweep& s) { return RecordDigest(*s.Window().redrawSettings); }

// The layer list as it was before a run of a road that changes it (the Layers dialog
// takes no step of the journal).
struct KeptLayers {
  LayerList list{};
  std::vector<LayerRecord> records;
} gKeptLayers;
void KeepLayers(Sweep& s) {
  const LayerList* l = s.Window().layers;
  gKeptLayers.list = *l;
  gKeptLayers.records.assign(l->layers, l->layers + l->lastLayer + 1);
}
void PutLayersBack(Sweep& s) {
  LayerList* l = s.Window().layers;
  LayerRecord* records = l->layers;
  const std::int16_t capacity = l->capacity;
  *l = gKeptLayers.list;
  l->layers = records;
  l->capacity = capacity;
  std::copy(gKeptLayers.records.begin(), gKeptLayers.records.end(), records);
}

// The Surface Style Parameters of the first style: a size typed, then OK or Cancel.
void TypeStyleSize(Sweep& s, int end) {
  s.Dialogs(OpenFirstStyle, {{8010, 7, [](win32::HWND) {}}, {8010, 0, [](win32::HWND) {
                               Sweep::ReplaceFieldText("4'");
                               host::headless::PressKey(win32::VK_TAB);
                             }},
                             {8010, end}});
}

// The window's surface styles as they were before a run of a road that changes them (the
// Surface Style dialogs take no step of the journal), and put back after it.
NamedList* gKeptStyles = nullptr;
void KeepStyles(Sweep& s) {
  if (!gKeptStyles && CreateSurfaceStyleList(&gKeptStyles) != 0) return;
  CopyNamedList(s.Window().surfaceStyles, gKeptStyles);
}
void PutStylesBack(Sweep& s) {
  if (!gKeptStyles) return;
  CopyNamedList(gKeptStyles, s.Window().surfaceStyles);
  DisposeSurfaceStyleList(&gKeptStyles);
  RefreshSurfaceStylePalette();
}

// Tile Windows may make some of its windows before one cannot be made: those stay, and
// the failure is told once.
std::string SomeTiles(Sweep&, const State& before, const State& after) {
  if (after.windows <= before.windows || after.windows >= before.windows + 4) return "not some of the tiles";
  if (MemoryAlerts().size() != 1) return "not told once";
  if (after.project != before.project) return "the model changed";
  return "";
}

// A box, and a bar through it from side to side: two loops of intersection.
void BoxAndBar(Sweep& s) {
  apptest::ShowPlanView(s.Window(), -20, 80, 40);
  apptest::ShellTest::Pump();
  TypedBox(s, "0,0,0", "20,20,0", "10");
  TypedBox(s, "-10,5,2", "30,15,2", "6");
  Sweep::Tool(190);
  ClearPickList(s.slot(), s.Window().pickList, 1);
}

// Lines of intersection made before memory ran out stay, each drawn and in the group
// tree with its step; the failure is told.
std::string LinesMadeStay(Sweep& s, const State& before, const State&) {
  const WindowRecord& w = s.Window();
  if (MemoryAlerts().size() + RecordedErrors().size() == 0) return "not told";
  if (*w.journalNewest <= before.newest) return "no step for the lines made";
  for (std::int32_t i : s.Live()) {
    const ObjectRecord& o = w.project.objects[i];
    const std::string name = "object " + std::to_string(i);
    if (o.groupNode < 0) return name + " outside the group tree";
    if (o.lastFace < 0) return name + " without a line";
    if (i > w.lastProjection || w.projections[i].lastPoint != o.lastPoint) return name + " not drawn";
  }
  return "";
}

const Road kRoads[] = {
    // ---- the guard itself: a failure inside Edit > Undo undoes nothing more
    {.name = "Edit > Undo of a box",
     .ready = TwoBoxes,
     .road = [](Sweep& s) { s.Ctrl('Z'); },
     .back = UndoAll},

    // ---- generation
    {.name = "Extrude a typed rectangle",
     .ready = [](Sweep& s) {
       s.Popout(6, 1);
       s.Popout(7, 0);
     },
     .road = [](Sweep& s) { s.Give({Typed("0,0,0"), Typed("20,20,0"), Typed("10")}); }},


    // ---- generation: each object type of the Object Generation palette with the
    // rectangle, the height typed where one is asked
    {.name = "Surface object of a typed rectangle",
     .ready = [](Sweep& s) { s.Popout(6, 0), s.Popout(7, 0); },
     .road = [](Sweep& s) { s.Give({Typed("0,0,0"), Typed("20,20,0"), Typed("10")}); },
     .runs = 25},
    {.name = "Converged object of a typed rectangle",
     .ready = [](Sweep& s) { s.Popout(6, 2), s.Popout(7, 0); },
     .road = [](Sweep& s) { s.Give({Typed("0,0,0"), Typed("20,20,0"), Typed("10")}); },
     .runs = 25},
    {.name = "2D enclosure of a typed rectangle",
     .ready = [](Sweep& s) { s.Popout(6, 3), s.Popout(7, 0); },
     .road = [](Sweep& s) { s.Give({Typed("0,0,0"), Typed("20,20,0"), Typed("10")}); },
     .runs = 25},
    {.name = "3D enclosure of a typed rectangle",
     .ready = [](Sweep& s) { s.Popout(6, 4), s.Popout(7, 0); },
     .road = [](Sweep& s) { s.Give({Typed("0,0,0"), Typed("20,20,0"), Typed("10")}); },
     .runs = 25},
    {.name = "Lathe a circle about an axis",
     .scene = [](Sweep& s) {
       apptest::ShowPlanView(s.Window(), -20, 140, 60);
       s.Popout(6, 0);
       s.Popout(7, 9);
       s.Give({Typed("100,0,0"), Typed("8")});
     },
     .ready = [](Sweep& s) { s.Popout(10, 2); },
     .road = [](Sweep& s) { s.Give({At({100, 8, 0}), At({0, 25, 0})}); },
     .runs = 8},
    {.name = "Primitive solid by two clicks",
     .scene = [](Sweep& s) { apptest::ShowPlanView(s.Window(), -20, 80, 40); },
     .ready = [](Sweep&) { Sweep::Tool(374); },
     .road = [](Sweep& s) { s.Give({At({10, 10, 0}), At({20, 10, 0})}); },
     .runs = 25},

    // ---- trim, split and stitch
    {.name = "Derive Line Of Intersection of a bar through a box",
     .scene = BoxAndBar,
     .ready = [](Sweep&) {
       gTrimSplitStitchMode = 9;
       Sweep::Tool(349);
     },
     .road = [](Sweep& s) { s.Give({At({0, 2, 10}), At({-10, 10, 8})}); },
     .partial = LinesMadeStay,
     .runs = 24},

    // ---- rounding
    {.name = "Rounding the edges of a picked box",
     .scene = [](Sweep& s) {
       apptest::ShowPlanView(s.Window(), -20, 80, 40);
       TypedBox(s, "0,0,0", "20,20,0", "10");
     },
     .ready = RoundingReady,
     .road = [](Sweep& s) { s.Give({Typed("60,30,0"), Typed("60,30,0")}, {{Sweep::kAnyDialog, ok}}); },
     .runs = 8},

    // ---- 3D text
    {.name = "Place Text at a typed point",
     .scene = [](Sweep& s) { apptest::ShowPlanView(s.Window(), -20, 80, 40); },
     .ready = [](Sweep&) { Sweep::Tool(360); },
     .road = [](Sweep& s) { s.Give({Typed("0,0,0")}, TextEditor("AB")); },
     .runs = 5},
    {.name = "Edit Text of a placed text",
     .scene = [](Sweep& s) {
       apptest::ShowPlanView(s.Window(), -20, 80, 40);
       Sweep::Tool(360);
       s.Give({Typed("0,0,0")}, TextEditor("AB"));
       Sweep::Tool(190);
       ClearPickList(s.slot(), s.Window().pickList, 1);
     },
     .ready = [](Sweep&) { Sweep::Tool(361); },
     .road = [](Sweep& s) { s.Give({At({2, 4, 2})}, {TextEditor("ABC")[0], {2964, ok}}); },
     .runs = 12},

    // ---- symbols
    {.name = "Place Symbol Instance by a click",
     .scene = SymbolPlacedOnce,
     .ready = [](Sweep&) { Sweep::Tool(366); },
     .road = [](Sweep& s) { s.Give({At({50, 10, 0})}); },
     .runs = 8},
    {.name = "Create Symbol Definition again under its name",
     .scene = SymbolScene,
     .ready = [](Sweep& s) {
       s.Ctrl('A');
       Sweep::Tool(365);
     },
     .road = [](Sweep& s) { s.Give({At({0, 0, 0})}, {{Sweep::kAnyDialog, ok}}); },
     .runs = 12},

    // ---- paste and duplicate with lights and groups
    {.name = "Edit > Paste of a group and a light",
     .scene = PastedOnce,
     .ready = CopyAllWithALight,
     .road = [](Sweep& s) { s.Dialogs([&] { s.Ctrl('V'); }, {}); },
     .runs = 10},
    {.name = "Edit > Duplicate of a group",
     .scene = TwoBoxesGrouped,
     .ready = [](Sweep& s) { s.Ctrl('A'); },
     .road = [](Sweep& s) { s.Dialogs([&] { s.Ctrl('D'); }, {}); },
     .runs = 10},

    // ---- the display modes and the LumenField renderers on a small scene
    {.name = "Display > Quick Paint",
     .scene = SmallScene, .road = [](Sweep& s) { s.Ctrl('T'); }, .back = WireFrame, .extra = Picture, .partial = OnlyThePicture, .runs = 8},
    {.name = "Display > Hidden Line",
     .scene = SmallScene, .road = [](Sweep& s) { s.Ctrl('H'); }, .back = WireFrame, .extra = Picture, .partial = OnlyThePicture, .runs = 8},
    {.name = "Display > Surface Render",
     .scene = SmallScene, .road = [](Sweep& s) { s.Ctrl('R'); }, .back = WireFrame, .extra = Picture, .partial = OnlyThePicture, .runs = 8},
    {.name = "Display > Shaded Render",
     .scene = SmallScene, .road = [](Sweep& s) { s.Ctrl('L'); }, .back = WireFrame, .extra = Picture, .partial = OnlyThePicture, .runs = 8},
    {.name = "LumenField, Flat",
     .scene = RenderedScene,
     .ready = [](Sweep& s) { s.Window().renderSettings.lumenFieldType = 0; },
     .road = [](Sweep& s) { s.Ctrl('K'); },
     .back = WireFrame,
     .extra = Picture,
     .partial = OnlyThePicture,
     .runs = 4},
    {.name = "LumenField, Gouraud",
     .scene = RenderedScene,
     .ready = [](Sweep& s) { s.Window().renderSettings.lumenFieldType = 1; },
     .road = [](Sweep& s) { s.Ctrl('K'); },
     .back = WireFrame,
     .extra = Picture,
     .partial = OnlyThePicture,
     .runs = 4},
    {.name = "LumenField, Phong",
     .scene = RenderedScene,
     .ready = [](Sweep& s) { s.Window().renderSettings.lumenFieldType = 2; },
     .road = [](Sweep& s) { s.Ctrl('K'); },
     .back = WireFrame,
     .extra = Picture,
     .partial = OnlyThePicture,
     .runs = 4},
    {.name = "LumenField, Preview Z-Buffer",
     .scene = RenderedScene,
     .ready = [](Sweep& s) { s.Window().renderSettings.lumenFieldType = 3; },
     .road = [](Sweep& s) { s.Ctrl('K'); },
     .back = WireFrame,
     .extra = Picture,
     .partial = OnlyThePicture,
     .runs = 4},
    {.name = "LumenField, Full Z-Buffer",
     .scene = RenderedScene,
     .ready = [](Sweep& s) { s.Window().renderSettings.lumenFieldType = 4; },
     .road = [](Sweep& s) { s.Ctrl('K'); },
     .back = WireFrame,
     .extra = Picture,
     .partial = OnlyThePicture,
     .runs = 4},
    {.name = "LumenField, Preview Raytrace",
     .scene = RenderedScene,
     .ready = [](Sweep& s) { s.Window().renderSettings.lumenFieldType = 5; },
     .road = [](Sweep& s) { s.Ctrl('K'); },
     .back = WireFrame,
     .extra = Picture,
     .partial = OnlyThePicture,
     .runs = 4},
    {.name = "LumenField, Full Raytrace",
     .scene = RenderedScene,
     .ready = [](Sweep& s) { s.Window().renderSettings.lumenFieldType = 6; },
     .road = [](Sweep& s) { s.Ctrl('K'); },
     .back = WireFrame,
     .extra = Picture,
     .partial = OnlyThePicture,
     .runs = 4},

    // ---- the region render: Set Image Size, the rectangle dragged on the window
    {.name = "LumenField of a region the user drags",
     .scene = RenderedScene,
     .ready = [](Sweep& s) {
       s.Window().renderSettings.lumenFieldType = 3;
       s.Window().renderSettings.flags |= kRenderSetImageSize;
     },
     // (Corners where the pointer is over the model window itself, not over a window of
     // the program's lying on it.)
     .road = [](Sweep& s) {
       s.Drive([&] { s.Menu("Display", {11}); }, {At({3, 27, 0}), At({10, 18, 0})}, {});
     },
     .back = [](Sweep& s) {
       WireFrame(s);
       s.Window().renderSettings.flags &= ~kRenderSetImageSize;
     },
     .extra = Picture,
     .partial = OnlyThePicture,
     .runs = 6},

    // ---- terrain models: a contour clicked, then the site's edge
    {.name = "Terrain Model, mesh, of a contour on a site",
     .scene = SiteAndContour,
     .ready = [](Sweep&) { Sweep::Tool(344); },
     .road = [](Sweep& s) { s.Give({At({40, -25, 20}), At({0, 10, 0})}); },
     .runs = 8},
    {.name = "Terrain Model, stepped, of a contour on a site",
     .scene = SiteAndContour,
     .ready = [](Sweep&) {
       gTerrainModelType = 1;  // Stepped Model in Terrain Model Options
       Sweep::Tool(344);
     },
     .road = [](Sweep& s) { s.Give({At({40, -25, 20}), At({0, 10, 0})}); },
     .back = [](Sweep& s) {
       s.UndoRoad();
       gTerrainModelType = 2;
     },
     .runs = 8},

    // ---- Sweep Along Path: the source's edge clicked, then the path
    {.name = "Sweep a square along an L",
     .scene = SquareAndPath,
     .ready = [](Sweep&) {
       gSweepOptions.showPreview = 0;
       Sweep::Tool(214);
     },
     .road = [](Sweep& s) { s.Give({At({60, 22, 0}), At({5, 0, 0})}); },
     .back = [](Sweep& s) {
       s.UndoRoad();
       gSweepOptions.showPreview = kDefaultSweepOptions.showPreview;
     },
     .runs = 8},

    // ---- Insert Outline sunk through the box: the insertion through its scratch shape
    {.name = "Insert Outline sunk through a box",
     .scene = [](Sweep& s) {
       apptest::ShowPlanView(s.Window(), -20, 80, 40);
       TypedBox(s, "0,0,0", "20,20,0", "10");
       Sweep::Tool(190);
       ClearPickList(s.slot(), s.Window().pickList, 1);
     },
     .ready = SunkOutlineReady,
     .road = [](Sweep& s) { s.Give({Typed("5,5,10"), Typed("15,15,10")}); },
     .back = SunkOutlineBack,
     .runs = 8},

    // ---- a Boolean
    {.name = "Union of two boxes",
     .scene = TwoBoxes,
     .ready = [](Sweep& s) { s.Popout(11, 0); },
     .road = [](Sweep& s) { s.Give({At({0, 10, 10}), At({30, 20, 10})}); }},
    {.name = "Union of two boxes, the operands deleted",
     .scene = TwoBoxes,
     .ready = [](Sweep& s) {
       gOperandStatusOption = 2;
       s.Popout(11, 0);
     },
     .road = [](Sweep& s) { s.Give({At({0, 10, 10}), At({30, 20, 10})}); },
     .back = [](Sweep& s) {
       s.UndoRoad();
       gOperandStatusOption = 1;
     },
     .runs = 10},

    // ---- files
    {.name = "File > Open... a project",
     .scene = [](Sweep& s) {
       TwoBoxesGrouped(s);
       SaveAs(s, "Open.kvq");
       SaveAs(s, "Current.kvq");  // the window's own file is another than the one opened
     },
     .road = [](Sweep& s) { s.Dialogs([&] { s.Menu("File", {4}); }, {Sweep::FileAnswer(s.File("Open.kvq"))}); },
     .back = [](Sweep& s) { s.CloseOtherWindows(); },
     .extra = OpenedProject,
     .runs = 8},
    {.name = "File > Open... a project whose group tree is damaged",
     .scene = [](Sweep& s) {
       TwoBoxesGrouped(s);
       // A node of a kind no tree has: the reader rebuilds the tree.
       GroupNode* nodes = s.Window().project.groupNodes;
       const std::uint8_t kind = nodes[1].kind;
       nodes[1].kind = 3;
       std::int16_t folder = 0;
       GetWorkingDirNumber(s.File("").c_str(), &folder);
       unsigned char name[] = "\x0b" "Damaged.kvq";
       EXPECT_EQ(SaveProjectToFile(s.slot(), folder, name), 0);
       nodes[1].kind = kind;
     },
     .road = [](Sweep& s) { s.Dialogs([&] { s.Menu("File", {4}); }, {Sweep::FileAnswer(s.File("Damaged.kvq"))}); },
     .back = [](Sweep& s) { s.CloseOtherWindows(); },
     .extra = OpenedProject,
     .runs = 6},
    {.name = "File > Save",
     .scene = [](Sweep& s) {
       TwoBoxesGrouped(s);
       SaveAs(s, "Saved.kvq");
       // Saved once more, that the backup a save keeps is there before each run; and read
       // back once, that the window has been to the back and forward again as after a check.
       SetProjectModified(&s.Window());
       s.Ctrl('S');
       ReadBack(s);
     },
     // Modified as an edit marks it, which puts Save in the menu.
     .ready = [](Sweep& s) { SetProjectModified(&s.Window()); },
     .road = [](Sweep& s) { s.Ctrl('S'); },
     .back = [](Sweep&) {},
     .extra = SavedFile,
     .partial = SavedUnpacked,
     .runs = 10,
     .changes = true},

    // ---- windows: one refused request, one alert
    {.name = "Windows > New Model Window",
     .scene = TwoBoxes,
     .road = [](Sweep& s) { s.Menu("Windows", {1}); },
     .back = [](Sweep& s) { s.CloseOtherWindows(); },
     .runs = 8},
    {.name = "Windows > Tile Windows",
     .scene = TwoBoxes,
     .road = [](Sweep& s) { s.Menu("Windows", {3, 1}); },
     .back = [](Sweep& s) { s.CloseOtherWindows(); },
     .partial = SomeTiles,
     .runs = 6},

    // ---- Preferences > Save...
    {.name = "Edit > Preferences... Save",
     .scene = TwoBoxes,
     .road = [](Sweep& s) {
       s.Dialogs([&] { s.Menu("Edit", {26}); },
                 {{2940, 4}, Sweep::FileAnswer(s.File("Studio.qpf")), {2940, ok}});
     },
     // The preferences file goes: the next run writes it anew.
     .back = [](Sweep& s) {
       std::error_code error;
       std::filesystem::remove(s.FilePath("Studio.qpf"), error);
     },
     .extra = Defaults,
     .runs = 6},

    // ---- dialogs, OK and Cancel
    {.name = "Options > Layers... New, OK",
     .ready = KeepLayers,
     .road = [](Sweep& s) { s.Dialogs([&] { s.Menu("Options", {11}); }, {{2937, 8}, {2919, ok}, {2937, ok}}); },
     .back = PutLayersBack,
     .extra = Layers,
     .runs = 12},
    {.name = "Options > Layers... New, Cancel",
     .road = [](Sweep& s) { s.Dialogs([&] { s.Menu("Options", {11}); }, {{2937, 8}, {2919, ok}, {2937, cancel}}); },
     .back = [](Sweep&) {},
     .extra = Layers,
     .runs = 12,
     .changes = false},
    {.name = "Display > Redraw Buffers...: Active, Cancel",
     .road = [](Sweep& s) { s.Dialogs([&] { s.Menu("Display", {17}); }, {{2999, 4}, {2999, cancel}}); },
     .back = [](Sweep&) {},
     // Dense enough to refuse the memory of the dialog's picture as it is drawn.
     .extra = RedrawDigest,
     .runs = 300,
     .changes = false},
    {.name = "Macro Transformations... Definition: a new step, Cancel",
     .scene = ThreeStepMacro,
     .road = [](Sweep& s) {
       s.Dialogs([&] { s.Menu("Options", {21}); },
                 {{2927, 0, [](win32::HWND d) { ClickListRow(d, 14, 0); }},
                  {2927, 12},
                  {5056, 4},
                  {5056, cancel},
                  {2927, cancel}});
     },
     .back = [](Sweep&) {},
     .extra = MacroDigest,
     .runs = 12,
     .changes = false},
    {.name = "Surface Style Parameters: a size typed, OK",
     // The road taken once and its styles put back: what OK derives from the styles (the
     // window's colours, the project's note that they changed) stands as after any OK.
     .scene = [](Sweep& s) {
       KeepStyles(s);
       TypeStyleSize(s, ok);
       PutStylesBack(s);
     },
     .ready = KeepStyles,
     .road = [](Sweep& s) { TypeStyleSize(s, ok); },
     .back = PutStylesBack,
     .runs = 15},
    {.name = "Surface Style Parameters: a size typed, Cancel",
     .road = [](Sweep& s) { TypeStyleSize(s, cancel); },
     .back = [](Sweep&) {},
     .runs = 12,
     .changes = false},
    {.name = "Texture Map tool: OK",
     .scene = TwoBoxes,
     .ready = [](Sweep&) { Sweep::Tool(319); },
     .road = [](Sweep& s) { s.Give({At({0, 10, 10}), At({0, 10, 10})}, {{8008, ok}}); },
     .runs = 7},
    {.name = "Texture Map tool: Cancel",
     .scene = TwoBoxes,
     .ready = [](Sweep&) { Sweep::Tool(319); },
     .road = [](Sweep& s) { s.Give({At({0, 10, 10}), At({0, 10, 10})}, {{8008, cancel}}); },
     .runs = 7,
     .changes = false},
    {.name = "Decal tool: a new decal, OK",
     .scene = TwoBoxes,
     .ready = [](Sweep&) { Sweep::Tool(328); },
     .road = [](Sweep& s) { s.Give({At({0, 10, 10}), At({0, 10, 10})}, {{8071, 39}, {2919, ok}, {8071, ok}}); },
     .runs = 8},
    {.name = "Decal tool: a new decal, Cancel",
     .scene = TwoBoxes,
     .ready = [](Sweep&) { Sweep::Tool(328); },
     .road = [](Sweep& s) { s.Give({At({0, 10, 10}), At({0, 10, 10})}, {{8071, 39}, {2919, ok}, {8071, cancel}}); },
     .runs = 6,
     .changes = false},
};

class Roads : public Sweep, public ::testing::WithParamInterface<Road> {};

TEST_P(Roads, EachAllocationRefusedInTurn) {
  // SWEEP_UNMENDED: the rows not mended are swept too, to look at their faults.
  if (GetParam().unmended && !std::getenv("SWEEP_UNMENDED")) GTEST_SKIP() << GetParam().name << ": " << GetParam().unmended;
  const Tally t = SweepRoad(GetParam());
  EXPECT_GT(t.seen, 0);
  EXPECT_EQ(t.faults, 0);
}

// The block allocations of Derive Line Of Intersection refused one by one, where it
// makes its line objects: after the first loop's line or before it.
class DeriveLines : public Sweep {};

TEST_F(DeriveLines, LinesMadeBeforeMemoryRanOutStayDrawnAndInTheTree) {
  BoxAndBar(*this);
  auto ready = [&] {
    gTrimSplitStitchMode = 9;
    Sweep::Tool(349);
    Pump();
  };
  auto road = [&] { Give({At({0, 2, 10}), At({-10, 10, 8})}); };
  WindowRecord& w = Window();
  const std::int32_t journal = *w.journalNewest;
  const std::vector<std::int32_t> scene = Live();
  // Back to the scene: the steps undone, and what a refusal elsewhere left without a
  // step taken away.
  auto back = [&] {
    while (*w.journalNewest > journal && UndoLastStep(slot(), w.journal, w.journalEnd, w.journalNewest, 1)) {
    }
    ClearRedoJournal();
    for (std::int32_t i : Live())
      if (std::find(scene.begin(), scene.end(), i) == scene.end()) {
        if (w.project.objects[i].groupNode >= 0) RemoveGroupNode(w.project.groupNodes, w.project.objects[i].groupNode);
        DeleteObject(slot(), i, 1);
      }
    ClearPickList(slot(), w.pickList, 1);
    Sweep::Tool(190);
    Pump();
  };
  ready();
  refusals::Arm(0, refusals::kBlocks, true);
  road();
  refusals::Disarm();
  const long seen = refusals::Seen();
  ASSERT_EQ(Live().size(), scene.size() + 2) << "a line for each loop";
  back();
  int within = 0, kept = 0;
  for (long n = 1; n <= seen; ++n) {
    SCOPED_TRACE(n);
    ready();
    RecordedErrors().clear();
    RecordedAlerts().clear();
    refusals::Arm(n, refusals::kBlocks, true);
    road();
    refusals::Disarm();
    // (A view that cannot draw is the drawing's to tell.)
    const std::string where = refusals::Where();
    if (refusals::Fired() && where.find("DeriveLineOfIntersection") != std::string::npos &&
        where.find("DrawNewObjectInViews") == std::string::npos) {
      ++within;
      kept += Live().size() == scene.size() + 1;
      EXPECT_FALSE(RecordedErrors().empty()) << "the failure told\n" << where;
      for (std::int32_t i : Live()) {
        const ObjectRecord& o = w.project.objects[i];
        EXPECT_GE(o.groupNode, 0) << "object " << i << " in the group tree";
        EXPECT_GE(o.lastFace, 0) << "object " << i << " with a line";
        EXPECT_TRUE(i <= w.lastProjection && w.projections[i].lastPoint == o.lastPoint) << "object " << i << " drawn";
      }
      // The lines made go back with their steps.
      const std::size_t live = Live().size();
      if (live > scene.size()) {
        UndoLastStep(slot(), w.journal, w.journalEnd, w.journalNewest, 1);
        EXPECT_EQ(Live().size(), scene.size()) << "undone";
      }
    }
    back();
  }
  EXPECT_GE(within, 3) << "refusals within the making of the lines";
  EXPECT_GE(kept, 1) << "a refusal after the first line";
}

// The Explode Symbol Instance tool clicked on a placed instance with each block allocation
// refused in turn. An explosion is whole or not at all: the instance and no copies, or the
// copies in the tree and no instance; Undo takes the scene back either way.
class ExplodeRefused : public Sweep {};

TEST_F(ExplodeRefused, AnExplosionIsWholeOrNotAtAll) {
  const std::int32_t instance = PlaceSymbolInstance(*this);
  WindowRecord& w = Window();
  ASSERT_NE(w.project.objects[instance].symbol, nullptr);
  const std::vector<std::int32_t> scene = Live();
  const std::int32_t journal = *w.journalNewest;
  auto ready = [&] {
    ClearPickList(slot(), w.pickList, 1);
    Sweep::Tool(373);
    Pump();
  };
  auto road = [&] { Give({At({60, 10, 0})}); };
  auto back = [&] {
    while (*w.journalNewest > journal && UndoLastStep(slot(), w.journal, w.journalEnd, w.journalNewest, 1)) {
    }
    ClearRedoJournal();
    Sweep::Tool(190);
    Pump();
  };
  ready();
  refusals::Arm(0, refusals::kBlocks, true);
  road();
  refusals::Disarm();
  const long seen = refusals::Seen();
  ASSERT_FALSE(ObjectSlotInUse(&w.project.objects[instance])) << "exploded";
  const std::size_t whole = Live().size();
  ASSERT_EQ(whole, scene.size() + 1) << "the level's two boxes for the instance";
  back();
  ASSERT_EQ(Live(), scene);
  int failed = 0;
  for (long n = 1; n <= seen; ++n) {
    SCOPED_TRACE(n);
    ready();
    RecordedErrors().clear();
    RecordedAlerts().clear();
    refusals::Arm(n, refusals::kBlocks, true);
    road();
    refusals::Disarm();
    if (!refusals::Fired()) {
      back();
      continue;
    }
    const std::string where = refusals::Where();
    const bool stands = ObjectSlotInUse(&w.project.objects[instance]);
    EXPECT_EQ(Live().size(), stands ? scene.size() : whole) << where;
    for (std::int32_t i : Live()) EXPECT_GE(w.project.objects[i].groupNode, 0) << "object " << i << " in the tree";
    failed += stands;
    back();
    EXPECT_EQ(Live(), scene) << "undone";
  }
  EXPECT_GE(failed, 1) << "a refusal the explosion could not go on from";
}

// The ray tracers' octree refused its memory (where its records fall among the render's
// allocations moves with the scene's cache): the picture is told as cut short, once, and
// left to be computed again.
class OctreeRefused : public Sweep {};

TEST_F(OctreeRefused, ARayTraceWithoutItsOctreeIsToldAndComputedAgain) {
  RenderedScene(*this);
  const Road road{.extra = Picture};
  for (std::uint8_t type : {5, 6}) {
    SCOPED_TRACE(type);
    Window().renderSettings.lumenFieldType = type;
    const State before = Snapshot(road);
    BeginRun();
    refusals::ArmWithin(reinterpret_cast<const void*>(&LwBuildOctree), "LwBuildOctree", refusals::kAll, true);
    Ctrl('K');
    refusals::Disarm();
    const std::string where = refusals::Where();
    EXPECT_EQ(EndRun(), "");
    ASSERT_TRUE(refusals::Fired()) << "the octree built without memory";
    EXPECT_EQ(OnlyThePicture(*this, before, Snapshot(road)), "") << where;
    WireFrame(*this);
  }
}

// Paste over picked objects and Duplicate, with each allocation of their undo steps refused
// in turn (a replaced object's attributes are written with its step): a step without its
// memory gives the whole command up, the journal, the model and the selection as before,
// told once; the journal never restarts for it.
class JournalStepsRefused : public Sweep {};

TEST_F(JournalStepsRefused, AStepWithoutItsMemoryGivesPasteAndDuplicateUpWhole) {
  TwoBoxesGrouped(*this);
  {
    WindowRecord& w = Window();
    const char* names[2] = {"Left", "Right"};
    int k = 0;
    for (std::int32_t i : Live()) {
      ObjectRecord& o = w.project.objects[i];
      ASSERT_EQ(SetObjectName(&o, &o.ring, kTagName, names[k++ % 2]), 0);
    }
  }
  const Road road{};
  struct Row {
    const char* name;
    void (*ready)(Sweep&);
    char key;
  };
  // (A light duplicated and undone leaves its deleted copy in the list: the objects alone.)
  for (const Row& row : {Row{"Paste", CopyAllWithALight, 'V'}, Row{"Duplicate", [](Sweep& s) { s.Ctrl('A'); }, 'D'}}) {
    SCOPED_TRACE(row.name);
    // Once whole first: the colours a paste gives the window stay after its Undo.
    State before, done;
    for (int pass = 0; pass < 2; ++pass) {
      row.ready(*this);
      Pump();
      before = Snapshot(road);
      BeginRun();
      Ctrl(row.key);
      ASSERT_EQ(EndRun(), "");
      done = Snapshot(road);
      ASSERT_NE(done.newest, before.newest) << "journalled";
      UndoRoad();
    }
    int givenUp = 0, attributes = 0;
    // Every third: the allocations of one object's step come in runs of a few alike.
    long k = 1;
    for (; k < 400; k += 3) {
      SCOPED_TRACE(k);
      row.ready(*this);
      Pump();
      {
        const State again = Snapshot(road);
        ASSERT_EQ(again.Differences(before), "") << PartsDiffering(again.project, before.project);
      }
      BeginRun();
      refusals::ArmWithin(reinterpret_cast<const void*>(&RecordUndoStepWithinMemory), "RecordUndoStepWithinMemory",
                          refusals::kAll, true, k);
      Ctrl(row.key);
      refusals::Disarm();
      if (!refusals::Fired()) break;
      const std::string where = refusals::Where();
      EXPECT_EQ(EndRun(), "") << where;
      const State after = Snapshot(road);
      EXPECT_TRUE(FileAlerts().empty()) << "the journal restarted\n" << where;
      if (after.Differences(done, false, true, true).empty()) {
        EXPECT_TRUE(MemoryAlerts().empty()) << where;
      } else {
        ++givenUp;
        attributes += where.find("WriteAttributeStore") != std::string::npos;
        EXPECT_EQ(after.Differences(before), "") << where;
        EXPECT_EQ(MemoryAlerts().size(), 1u) << where;
      }
      UndoRoad();
    }
    std::printf("%s: about %ld allocations within its steps, %d refused gave it up\n", row.name, k - 1, givenUp);
    if (row.key == 'V') {
      EXPECT_GE(givenUp, 1);
      EXPECT_GE(attributes, 1) << "a replaced object's attributes refused";
    }
  }
}

// The titles of the menu bar, and the items of the one titled `title`, as the user sees them.
std::string MenuBarText(const std::string& title) {
  refusals::Pause pause;
  std::string out;
  win32::HMENU bar = win32::GetMenu(gFrameWindow);
  for (int i = 0; bar && i < win32::GetMenuItemCount(bar); ++i) {
    char text[128] = {};
    win32::GetMenuStringA(bar, static_cast<win32::UINT>(i), text, sizeof text, win32::MF_BYPOSITION);
    out += std::string(text) + "|";
    if (std::string(text) != title) continue;
    win32::HMENU menu = win32::GetSubMenu(bar, i);
    out += "{";
    for (int k = 0; menu && k < win32::GetMenuItemCount(menu); ++k) {
      char item[128] = {};
      win32::GetMenuStringA(menu, static_cast<win32::UINT>(k), item, sizeof item, win32::MF_BYPOSITION);
      out += std::string(item) + ";";
    }
    out += "}";
  }
  return out;
}

// A menu the program makes again while the user works (the Palettes menu for the window
// made current, the Heights menu after its list is edited), with each allocation of its
// making refused in turn: the menu bar keeps the old menu, and the user is told once.
class MenuRebuildRefused : public Sweep {};

TEST_F(MenuRebuildRefused, TheOldMenuStaysInTheBarAndTheUserIsToldOnce) {
  TwoBoxes(*this);
  struct Row {
    const char* name;
    const void* rebuild;
    const char* symbol;
    const char* title;
    std::function<void(Sweep&)> road;
  };
  const Row rows[] = {
      // (Made when the current window's kind changes, which a model window alone never
      // does: the menus set for a model window that becomes current.)
      {"a model window's menus", reinterpret_cast<const void*>(&RebuildPalettesMenu), "RebuildPalettesMenu",
       "&Palettes", [](Sweep&) {
         refusals::Resume counted;
         SetModelingMenuItems();
       }},
      {"Heights > Edit Menu..., OK", reinterpret_cast<const void*>(&RebuildHeightsMenu), "RebuildHeightsMenu", "&Heights",
       [](Sweep& s) {
         s.Dialogs([&] { s.Menu("Heights", {CountMItems(gMenuHandles[kHeightsMenuIndex])}); }, {{2923, ok}});
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string before = MenuBarText(row.title);
    ASSERT_NE(before.find(std::string(row.title) + "|{"), std::string::npos) << before;
    // The allocations of the menu's making, counted; the first ones (the menu loaded and
    // filled) refused in turn, then a few spread over its installing.
    refusals::ArmWithin(row.rebuild, row.symbol, refusals::kAll, true, 1L << 30);
    row.road(*this);
    refusals::Disarm();
    const long made = refusals::SeenWithin();
    ASSERT_GT(made, 10);
    std::vector<long> ks;
    for (long k = 1; k <= 8; ++k) ks.push_back(k);
    for (long k = 9; k <= made; k += std::max(1L, made / 5)) ks.push_back(k);
    int refused = 0;
    for (long k : ks) {
      SCOPED_TRACE(k);
      BeginRun();
      refusals::ArmWithin(row.rebuild, row.symbol, refusals::kAll, true, k);
      row.road(*this);
      refusals::Disarm();
      const bool fired = refusals::Fired();
      const std::string where = refusals::Where();
      EXPECT_EQ(EndRun(), "") << where;
      EXPECT_EQ(MenuBarText(row.title), before) << where;
      EXPECT_EQ(MemoryAlerts().size(), fired ? 1u : 0u) << where;
      refused += fired;
    }
    std::printf("%s: %d of the %ld allocations of the menu's making refused\n", row.name, refused, made);
    EXPECT_GE(refused, 2) << "the menu's making refused";
  }
}

// The Surface Style Parameters dialog opened with each allocation of its making refused in
// turn, up to its preview: a dialog without its record or one of its pop-ups is not shown
// half-made; the user is told once and the style stays as it was.
class StyleDialogMaking : public Sweep {};

TEST_F(StyleDialogMaking, ARefusalWhileTheDialogIsMadeEndsItAsCancelWithOneAlert) {
  const Road none{};
  const State start = Snapshot(none);
  int popups = 0, records = 0, told = 0;
  // Each allocation once: one the platform hands on is not asked for again.
  for (long n = 1; n < 100000; n = refusals::RefusedAt() + 1) {
    SCOPED_TRACE(n);
    BeginRun();
    bool opened = false;
    refusals::Arm(n, refusals::kAll, true);
    Dialogs(OpenFirstStyle, {{8010, 0, [&](win32::HWND) { opened = true; }}, {8010, cancel}});
    refusals::Disarm();
    if (!refusals::Fired()) break;
    const std::string where = refusals::Where();
    const std::string left = EndRun();
    EXPECT_TRUE(left.empty()) << left << where;
    EXPECT_LE(MemoryAlerts().size(), 1u) << where;
    EXPECT_EQ(Snapshot(none).Differences(start), "") << where;
    const bool inPopup = where.find("InstallDialogPopup") != std::string::npos;
    popups += inPopup;
    records += where.find("AttachDialogRecord") != std::string::npos;
    if (!opened) {
      ++told;
      EXPECT_EQ(MemoryAlerts().size(), 1u) << "the dialog not shown, and not told\n" << where;
    } else {
      EXPECT_FALSE(inPopup) << "shown without its pop-up\n" << where;
    }
    // Up to the pop-ups: what follows is the preview's, which the dialog's rows sweep.
    if (popups > 0 && !inPopup) break;
  }
  EXPECT_GE(records, 1) << "the dialog's record refused";
  EXPECT_GE(popups, 6) << "the pop-ups' menus refused";
  EXPECT_GE(told, 2);
}

// A row of the table by its name.
const Road& RoadNamed(const std::string& name) {
  for (const Road& r : kRoads)
    if (name == r.name) return r;
  throw std::runtime_error("no road " + name);
}

// A road of the table with the one allocation refused where a fault lay: the first made
// under the routine (by its name: the file's own routines have no address a test can
// take) whose calls pass through `under` too. The refusal must fall there; the road is
// given up with the memory alert once, and the model, the journal, the Edit menu, the
// selection and the road's own state are as they were (or, on a road whose Part states
// what a failure keeps, that holds).
struct Aimed {
  const char* road;
  const char* routine;
  const char* under;  // "A&B": under both
  const Road* own = nullptr;  // a road of its own, not the table's
  bool every = false;         // every allocation under both refused in turn, not the first
  bool planes = false;        // the window's planes may be left as the road done whole leaves them
};

// The Texture Map tool on a box's face, a new texture group holding every face (Ctrl+A in
// the dialog), OK: the group's mapping is stored on one face and shared by the others.
const Road kTextureGroupOk{
    .name = "Texture Map tool: a group of every face, OK",
    .scene = TwoBoxes,
    .ready = [](Sweep&) { Sweep::Tool(319); },
    .road = [](Sweep& s) {
      s.Give({At({0, 10, 10}), At({0, 10, 10})}, {{8008, 39},
                                                  {2919, ok},
                                                  {8008, 0, [](win32::HWND) {
                                                     host::headless::KeyDown(win32::VK_CONTROL);
                                                     host::headless::PressKey('A');
                                                     host::headless::KeyUp(win32::VK_CONTROL);
                                                   }},
                                                  {8008, ok}});
    }};

// The same on an extruded circle, picked on its rim: a group of its many faces outgrows the
// links the attribute store holds spare, so the faces' shares of the group's mapping
// allocate, as they never do on a box.
const Road kTextureGroupOkOnACylinder{
    .name = "Texture Map tool: a group of every face of a cylinder, OK",
    .scene = [](Sweep& s) {
      apptest::ShowPlanView(s.Window(), -20, 80, 40);
      apptest::ShellTest::Pump();
      s.Popout(6, 1);  // extruded objects
      s.Popout(7, 9);  // the circle by centre and radius
      s.Give({Typed("10,10,0"), Typed("10"), Typed("10")});
      Sweep::Tool(190);
      ClearPickList(s.slot(), s.Window().pickList, 1);
    },
    .ready = [](Sweep&) { Sweep::Tool(319); },
    .road = kTextureGroupOk.road};

// Insert Face with the same keyed height sunk 15 into the box of 10: the face raised on
// its walls would pass through the bottom, so the insertion is made through a scratch
// shape of the face instead.
const Road kSunkFace{
    .name = "Insert Face sunk through a box",
    .scene = [](Sweep& s) {
      apptest::ShowPlanView(s.Window(), -20, 80, 40);
      TypedBox(s, "0,0,0", "20,20,0", "10");
      Sweep::Tool(190);
      ClearPickList(s.slot(), s.Window().pickList, 1);
    },
    .ready = [](Sweep& s) { SunkReady(s, 204); },
    .road = [](Sweep& s) { s.Give({Typed("5,5,10"), Typed("15,15,10")}); },
    .back = SunkOutlineBack};

// A project of more objects than the group tree first holds, saved with its tree cut
// short at a damaged node: the reader rebuilds the tree, which must grow for it.
const Road kDamagedTreeOfManyObjects{
    .name = "File > Open... a project of many objects whose group tree is damaged",
    .scene = [](Sweep& s) {
      apptest::ShowPlanView(s.Window(), -20, 80, 40);
      apptest::ShellTest::Pump();
      for (int i = 0; i < kGroupNodeChunk + 8; ++i) Line(s, {{i * 0.25, 0, 0}, {i * 0.25, 5, 0}}, false);
      ProjectModel& p = s.Window().project;
      const std::int32_t last = *p.lastGroupNode;
      const std::uint8_t kind = p.groupNodes[1].kind;
      p.groupNodes[1].kind = 3;
      *p.lastGroupNode = 3;
      std::int16_t folder = 0;
      GetWorkingDirNumber(s.File("").c_str(), &folder);
      unsigned char name[] = "\x0b" "Damaged.kvq";
      EXPECT_EQ(SaveProjectToFile(s.slot(), folder, name), 0);
      *p.lastGroupNode = last;
      p.groupNodes[1].kind = kind;
    },
    .road = [](Sweep& s) { s.Dialogs([&] { s.Menu("File", {4}); }, {Sweep::FileAnswer(s.File("Damaged.kvq"))}); },
    .back = [](Sweep& s) { s.CloseOtherWindows(); },
    .extra = OpenedProject};

// The objects given names: a step that journals a named object writes its attributes,
// whose memory can be refused (an unnamed one's step writes nothing it could lack).
void Named(Sweep& s, const std::vector<std::int32_t>& objects) {
  int k = 0;
  for (std::int32_t i : objects) {
    ObjectRecord& o = s.Window().project.objects[i];
    ASSERT_EQ(SetObjectName(&o, &o.ring, kTagName, ("Named " + std::to_string(++k)).c_str()), 0);
  }
}

// Terrain Model of a named contour on a site: the contour is ghosted after the model is
// built, with its own step.
const Road kTerrainOfANamedContour{
    .name = "Terrain Model, mesh, of a named contour",
    .scene = [](Sweep& s) {
      SiteAndContour(s);
      Named(s, s.Live());
    },
    .ready = [](Sweep&) { Sweep::Tool(344); },
    .road = [](Sweep& s) { s.Give({At({40, -25, 20}), At({0, 10, 0})}); }};

// Union of two named boxes, the operands ghosted or deleted (Operand Status), each with
// its own step.
const Road kUnionOfNamedBoxes{
    .name = "Union of two named boxes",
    .scene = [](Sweep& s) {
      TwoBoxes(s);
      Named(s, s.Live());
    },
    .ready = [](Sweep& s) { s.Popout(11, 0); },
    .road = [](Sweep& s) { s.Give({At({0, 10, 10}), At({30, 20, 10})}); }};
const Road kUnionOfNamedBoxesDeleted{
    .name = "Union of two named boxes, the operands deleted",
    .scene = kUnionOfNamedBoxes.scene,
    .ready = [](Sweep& s) {
      gOperandStatusOption = 2;
      s.Popout(11, 0);
    },
    .road = kUnionOfNamedBoxes.road,
    .back = [](Sweep& s) {
      s.UndoRoad();
      gOperandStatusOption = 1;
    }};

std::uint8_t gSavedTextPlacement = 0;
// Place Text along a named path (On Line): the path is ghosted after the text is made.
const Road kTextAlongANamedPath{
    .name = "Place Text along a named path",
    .scene = [](Sweep& s) {
      apptest::ShowPlanView(s.Window(), -40, 80, 40);
      apptest::ShellTest::Pump();
      Line(s, {{-30, 0, 0}, {0, 10, 0}, {30, 0, 0}}, false);
      Named(s, s.Live());
    },
    .ready = [](Sweep& s) {
      gSavedTextPlacement = gTextPlacement;
      gTextPlacement = 4;  // On Line in Text Placement Options
      Sweep::Tool(360);
      s.Ctrl('A');
    },
    .road = [](Sweep& s) { s.Give({At({0, 10, 0})}, TextEditor("AB")); },
    .back = [](Sweep& s) {
      s.UndoRoad();
      gTextPlacement = gSavedTextPlacement;
    }};

// Rounding a named box's edges (the box is journalled whole before it is rounded).
const Road kRoundingOfANamedBox{
    .name = "Rounding the edges of a named box",
    .scene = [](Sweep& s) {
      apptest::ShowPlanView(s.Window(), -20, 80, 40);
      TypedBox(s, "0,0,0", "20,20,0", "10");
      Named(s, s.Live());
    },
    .ready = RoundingReady,
    .road = [](Sweep& s) { s.Give({Typed("60,30,0"), Typed("60,30,0")}, {{Sweep::kAnyDialog, ok}}); }};

// A box of 10 with a prism of 12 sides standing on its top, one solid: the prism's foot is
// a seam all round. Round Stitch with a segment of the foot picked rounds the whole seam.
struct SavedStitchOptions {
  std::uint8_t type = gRoundingTypeOption;
  double distance = gStitchDistanceOption;
  std::int16_t points = gStitchPointsOption;
  double roundDistance = gStitchRoundDistance;
  std::int16_t roundPoints = gStitchRoundPoints;
};
SavedStitchOptions gSavedStitch;
constexpr int kPrismSides = 12;
void PrismOnABox(Sweep& s) {
  apptest::ShowPlanView(s.Window(), -20, 80, 40);
  apptest::ShellTest::Pump();
  std::vector<ModelPoint> p;
  for (int i = 0; i < 8; ++i) p.push_back({10.0 * (i & 1), 10.0 * ((i >> 1) & 1), 10.0 * ((i >> 2) & 1)});
  for (double z : {10.0, 15.0})
    for (int k = 0; k < kPrismSides; ++k) {
      const double a = 2 * M_PI * k / kPrismSides;
      p.push_back({5 + 3 * std::cos(a), 5 + 3 * std::sin(a), z});
    }
  auto foot = [](int k) { return 8 + k % kPrismSides; };
  auto head = [](int k) { return 8 + kPrismSides + k % kPrismSides; };
  std::vector<std::vector<std::vector<std::int32_t>>> faces = {
      {{0, 1, 3, 2}}, {{0, 4, 5, 1}}, {{2, 3, 7, 6}}, {{0, 2, 6, 4}}, {{1, 5, 7, 3}}};
  std::vector<std::int32_t> hole, top;
  for (int k = 0; k < kPrismSides; ++k) hole.push_back(foot(k));
  for (int k = kPrismSides - 1; k >= 0; --k) top.push_back(head(k));
  faces.push_back({{4, 6, 7, 5}, hole});
  faces.push_back({top});
  for (int k = 0; k < kPrismSides; ++k) faces.push_back({{foot(k), head(k), head(k + 1), foot(k + 1)}});
  apptest::AddObjectOfFaces(s.slot(), p, faces);
}
const Road kRoundStitchOfAPrism{
    .name = "Round Stitch of a picked segment of a prism's foot",
    .scene = [](Sweep& s) {
      PrismOnABox(s);
      Named(s, {*s.Window().project.lastObject});
      gSavedStitch = SavedStitchOptions{};
    },
    .ready = [](Sweep& s) {
      gRoundingTypeOption = 2;  // Round Stitch
      gStitchDistanceOption = 1;
      gStitchPointsOption = 4;
      gStitchRoundDistance = 1;
      gStitchRoundPoints = 6;
      Sweep::Tool(347);
      WindowRecord& w = s.Window();
      const std::int32_t solid = *w.project.lastObject;
      const ObjectRecord& o = w.project.objects[solid];
      for (std::int32_t k = 0; k <= o.lastSegment; ++k) {
        const SegmentRecord& seg = o.segments[k];
        if (seg.startPoint != 8 || seg.next < 0 || o.segments[seg.next].startPoint != 9) continue;
        std::int16_t at = -1;
        ASSERT_EQ(AddToPickList(s.slot(), w.pickList, 0, 0, 0, 0, kPickSegment, solid, k, &at), 1);
        return;
      }
      FAIL() << "no segment on the prism's foot";
    },
    .road = [](Sweep& s) { s.Give({At({-10, -10, 0})}); },
    .back = [](Sweep& s) {
      s.UndoRoad();
      gRoundingTypeOption = gSavedStitch.type;
      gStitchDistanceOption = gSavedStitch.distance;
      gStitchPointsOption = gSavedStitch.points;
      gStitchRoundDistance = gSavedStitch.roundDistance;
      gStitchRoundPoints = gSavedStitch.roundPoints;
    }};

// A text placed along an open path (On Line), then Edit Text Controls with the text
// picked: the tool's step is taken before the control lines come up.
const Road kTextControlsOfAPathText{
    .name = "Edit Text Controls of a text along a path",
    .scene = [](Sweep& s) {
      apptest::ShowPlanView(s.Window(), -40, 80, 40);
      apptest::ShellTest::Pump();
      Line(s, {{-30, 0, 0}, {0, 10, 0}, {30, 0, 0}}, false);
      gSavedTextPlacement = gTextPlacement;
      gTextPlacement = 4;  // On Line in Text Placement Options
      Sweep::Tool(360);
      s.Ctrl('A');
      s.Give({At({0, 10, 0})}, TextEditor("AB"));
      Sweep::Tool(190);
      ClearPickList(s.slot(), s.Window().pickList, 1);
      gTextPlacement = gSavedTextPlacement;
      Named(s, {*s.Window().project.lastObject});
      const ObjectRecord& text = s.Window().project.objects[*s.Window().project.lastObject];
      ASSERT_TRUE(text.text && text.lastControl >= 0) << "a text along the path";
    },
    .ready = [](Sweep& s) {
      Sweep::Tool(362);
      WindowRecord& w = s.Window();
      std::int16_t at = -1;
      ASSERT_EQ(AddToPickList(s.slot(), w.pickList, 0, 0, 0, 0, kPickObject, *w.project.lastObject, -1, &at), 1);
    },
    // The click; Return once the lines are up keeps them as they are.
    .road = [](Sweep& s) {
      s.MoveIntoWindow();
      bool pressed = false;
      IdleHandler keys([&] {
        if (pressed || !gTextControlLines) return false;
        refusals::Pause pause;
        pressed = true;
        host::headless::PressKey(win32::VK_RETURN);
        return true;
      });
      {
        refusals::Pause pause;
        const win32::POINT at = apptest::ScreenPoint(s.Window().window, s.LocalOf({-35, -8, 0}));
        host::headless::AdvanceClock(2000);
        host::headless::MoveMouse(at.x, at.y);
        host::headless::Click(at.x, at.y);
      }
      Sweep::Pump();
    }};

void PrintTo(const Aimed& a, std::ostream* os) { *os << a.routine << " on " << (a.own ? a.own->name : a.road); }

class AimedRefusal : public Sweep, public ::testing::WithParamInterface<Aimed> {
 protected:
  // Whether the calls name every routine of `under` ("A&B": both).
  static bool Under(const std::string& where, const std::string& under) {
    for (std::size_t at = 0; at <= under.size();) {
      const std::size_t end = std::min(under.find('&', at), under.size());
      if (where.find(under.substr(at, end - at)) == std::string::npos) return false;
      at = end + 1;
    }
    return true;
  }
  // Where the refusal fell, or "" when no allocation under the routine passed `under`.
  std::string RefuseOnce(const Road& road, const char* routine, const char* under, bool every = false,
                         bool planes = false) {
    {
      refusals::Pause pause;
      if (road.scene) road.scene(*this);
    }
    Pump();
    // The set-up the road done whole leaves: its tool sets the window's planes as it starts,
    // and a failure after that may keep them, as the sweep allows.
    std::string doneSetup;
    if (planes) {
      if (road.ready) road.ready(*this);
      Pump();
      BeginRun();
      road.road(*this);
      doneSetup = Snapshot(road).setup;
      EndRun();
      GoBack(road);
    }
    std::string found;
    for (long nth = 1; nth <= 60; ++nth) {
      if (road.ready) road.ready(*this);
      Pump();
      const State before = Snapshot(road);
      BeginRun();
      refusals::ArmNamed(routine, refusals::kAll, true, nth);
      road.road(*this);
      refusals::Disarm();
      const bool fired = refusals::Fired();
      const std::string where = refusals::Where();
      const State after = Snapshot(road);
      const std::string left = EndRun();
      const std::size_t alerts = MemoryAlerts().size();
      // A road whose Part states what a failure keeps is judged by that.
      const std::string partial = road.partial ? road.partial(*this, before, after) : "";
      GoBack(road);
      if (std::getenv("SWEEP_VERBOSE")) std::printf("  %ld: fired %d\n%.600s", nth, fired, where.c_str());
      if (!fired) break;
      if (!Under(where, under)) continue;
      EXPECT_EQ(left, "") << where;
      const bool setupKept = after.setup == before.setup || (planes && after.setup == doneSetup);
      const bool asBefore = alerts == 1 && after.Differences(before, true, false).empty() && setupKept;
      if (!asBefore && road.partial) {
        EXPECT_EQ(partial, "") << where;
      } else {
        EXPECT_EQ(alerts, 1u) << "the memory alert, once\n" << where;
        EXPECT_EQ(after.Differences(before, true, false), "") << where;
        EXPECT_TRUE(setupKept) << "the window set-up changed\n" << where;
      }
      found = where;
      if (!every) break;
    }
    return found;
  }
};

TEST_P(AimedRefusal, TheRefusalIsToldOnceAndTheRoadKeepsWhatItShould) {
  const Aimed& a = GetParam();
  // SWEEP_ROUTINE: another routine, to look for the allocations under it.
  const char* routine = std::getenv("SWEEP_ROUTINE") ? std::getenv("SWEEP_ROUTINE") : a.routine;
  EXPECT_NE(RefuseOnce(a.own ? *a.own : RoadNamed(a.road), routine, a.under, a.every, a.planes), "") << "no allocation of " << a.routine << " under " << a.under;
}

const Aimed kAimed[] = {
    // A damaged tree rebuilt as the project is read: without its nodes the read fails and
    // says so; no object of the project is taken for damaged and deleted.
    {"", "GrowGroupNodes", "RebuildGroupTree", &kDamagedTreeOfManyObjects},
    // OK in the Decals dialog whose decals cannot be stored: told, and the dialog's own
    // step undone as Cancel undoes it.
    {"Decal tool: a new decal, OK", "SetObjectDecals", "StoreEditedDecals"},
    // Preferences Save copies the window's lights and styles before they replace the
    // defaults: the old defaults stay whole when the copy cannot be made.
    {"Edit > Preferences... Save", "CopyNamedList", "CopiedInto"},
    // The Layers dialog whose Cancel copy cannot be made does not open.
    {"Options > Layers... New, Cancel", "SaveDialogCopy", "SaveDialogCopy"},
    // The Definition dialog whose copy of the macro's steps cannot be made does not open:
    // its Cancel could not give them back.
    {"Macro Transformations... Definition: a new step, Cancel", "definition::Open", "definition::Open"},
    // A window whose blocks cannot be had, by New Model Window or the first of Tile
    // Windows: one request refused, one alert, no window made.
    {"Windows > New Model Window", "InitSharedWindowRecord", "InitSharedWindowRecord"},
    {"Windows > Tile Windows", "InitSharedWindowRecord", "InitSharedWindowRecord"},
    // The window's update refused while the region is dragged: told, and the window is
    // computed again at its next update, whatever the region's render did.
    {"LumenField of a region the user drags", "BeginUpdate", "TrackScreenRectangle"},
    // OK in Texture Map with a group: each allocation of its stores refused in turn (the
    // object's mapping; a face's share of the group's grows the store only when it is full).
    {"", "SetTextureMapping", "StoreTextureMappings", &kTextureGroupOk, true},
    // The same where the faces' shares of the group's mapping must grow the store: a refused
    // share fails OK, told, and the faces are as they were.
    {"", "ShareAttribute", "StoreTextureMappings", &kTextureGroupOkOnACylinder, true},
    // The scratch shape an insertion is made through when the raised face would leave its
    // plane or pass through the object, refused: told once, the object as it was.
    {"", "BuildSourceShape", "InsertShapeIntoFace", &kSunkFace, false, true},
    // A step that finds no memory within a tool gives the tool step up whole: the journal is
    // not restarted, what the tool did before the step is undone, one memory alert. The
    // operands of a generation ghosted, a Boolean's operands ghosted or deleted, a seam
    // rounded, a text's control lines put up (the refusal: a named object's attributes).
    {"", "WriteAttributeStore", "ApplyOperandStatus&WorkBlock", &kTerrainOfANamedContour},
    {"", "WriteAttributeStore", "DoBooleanTool&WorkBlock", &kUnionOfNamedBoxes},
    {"", "WriteAttributeStore", "DoBooleanTool&WorkBlock", &kUnionOfNamedBoxesDeleted},
    {"", "WriteAttributeStore", "ApplyOperandStatus&WorkBlock", &kTextAlongANamedPath},
    {"", "WriteAttributeStore", "DoRoundingTool&WorkBlock", &kRoundingOfANamedBox},
    {"", "WriteAttributeStore", "RoundPickedStitches&WorkBlock", &kRoundStitchOfAPrism},
    {"", "WriteAttributeStore", "EditTextControlsTool&WorkBlock", &kTextControlsOfAPathText},
};

std::string AimedName(const ::testing::TestParamInfo<Aimed>& info) {
  std::string name;
  for (const char* c = info.param.routine; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  for (const char* c = info.param.own ? info.param.own->name : info.param.road; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Sweep, AimedRefusal, ::testing::ValuesIn(kAimed), AimedName);

// The Edit Symbol Instance tool on a placed instance: its dialog's preview finds no memory
// for the points it draws. The user is told once, the pane's drawing ends there and the
// dialog stays; an offset typed, then Cancel, leaves the instance as it was.
class InstancePreviewRefused : public Sweep {};

TEST_F(InstancePreviewRefused, ThePaneIsToldOnceAndCancelLeavesTheInstanceAsItWas) {
  const std::int32_t instance = PlaceSymbolInstance(*this);
  ClearPickList(slot(), Window().pickList, 1);
  ASSERT_NE(Window().project.objects[instance].symbol, nullptr);
  const Road road{};
  const State before = Snapshot(road);
  Sweep::Tool(372);
  BeginRun();
  bool shown = false;
  refusals::ArmWithin(reinterpret_cast<const void*>(&DrawPreviewObject), "DrawPreviewObject", refusals::kAll, true);
  Give({At({60, 10, 0})}, {{5083, 0, [&](win32::HWND d) {
                              shown = true;
                              Sweep::ClickItem(d, 4);
                              Sweep::ReplaceFieldText("7");
                              host::headless::PressKey(win32::VK_TAB);
                            }},
                           {5083, cancel}});
  refusals::Disarm();
  const std::string where = refusals::Where();
  ASSERT_TRUE(refusals::Fired()) << "the preview drew without a refusal";
  EXPECT_TRUE(shown) << "the dialog went with its paint\n" << where;
  EXPECT_EQ(EndRun(), "") << where;
  const std::vector<MemoryErrorReport> told = MemoryAlerts();
  ASSERT_EQ(told.size(), 1u) << where;
  EXPECT_EQ(told[0].a, 1605) << "the preview's own alert";
  Sweep::Tool(190);
  ClearPickList(slot(), Window().pickList, 1);
  EXPECT_EQ(Snapshot(road).Differences(before), "") << where;
}

// Display > Clear Rendering Memory after a render, with the kernel's memory refused while
// its default scene is made again: the kernel's failure is told once, as a render's is,
// not kept back unseen.
class ClearRenderingRefused : public Sweep {};

TEST_F(ClearRenderingRefused, AKernelFailureWhileTheSceneIsMadeAgainIsTold) {
  RenderedScene(*this);
  // The kernel's own start is counted first: the refusal falls on the first of the scene's
  // objects made after it.
  ScriptedAlertItems().push_back(1);  // Clear Rendering
  refusals::ArmWithin(reinterpret_cast<const void*>(&StartRenderKernelModules), "StartRenderKernelModules",
                      refusals::kBlocks, true, 1L << 30);
  Menu("Display", {13});
  refusals::Disarm();
  const long started = refusals::SeenWithin();
  ASSERT_GT(started, 0);
  Ctrl('K');
  WireFrame(*this);
  BeginRun();
  ScriptedAlertItems().push_back(1);
  refusals::ArmWithin(reinterpret_cast<const void*>(&BuildDefaultRenderScene), "BuildDefaultRenderScene",
                      refusals::kBlocks, true, started + 1);
  Menu("Display", {13});
  refusals::Disarm();
  const std::string where = refusals::Where();
  ASSERT_TRUE(refusals::Fired()) << "the scene made again without a refusal";
  EXPECT_EQ(EndRun(), "") << where;
  std::size_t told = MemoryAlerts().size();
  for (const ErrorReport& e : RecordedErrors()) told += e.list == 8098 || e.list == 8099;
  EXPECT_EQ(told, 1u) << where;
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0) << "the failure left latched";
}

// The same with the kernel's own start refused (its first allocation, the mask tables):
// nothing of the old kernel is left to make the scene with, so the restart stops there
// and says that memory ran out; the next render, the memory back, starts the kernel
// again and draws what the render before the clear drew.
TEST_F(ClearRenderingRefused, AKernelThatCannotStartAgainStopsThereAndTheNextRenderStartsIt) {
  RenderedScene(*this);
  // The picture of a render after a clear that had its memory.
  ScriptedAlertItems().push_back(1);  // Clear Rendering
  Menu("Display", {13});
  BeginRun();
  Ctrl('K');
  const std::string whole = Picture(*this);
  ASSERT_TRUE(RecordedErrors().empty() && MemoryAlerts().empty());
  WireFrame(*this);
  BeginRun();
  ScriptedAlertItems().push_back(1);
  refusals::ArmWithin(reinterpret_cast<const void*>(&LiInitialise), "LiInitialise", refusals::kBlocks, true);
  Menu("Display", {13});
  refusals::Disarm();
  const std::string where = refusals::Where();
  ASSERT_TRUE(refusals::Fired()) << "the kernel started without a refusal";
  EXPECT_NE(where.find("LwBuildMaskTables"), std::string::npos) << where;
  EXPECT_EQ(EndRun(), "") << where;
  EXPECT_TRUE(MemoryAlerts().empty()) << where;
  ASSERT_EQ(RecordedErrors().size(), 1u) << where;
  EXPECT_EQ(RecordedErrors()[0].list, kRenderErrorList);
  EXPECT_EQ(RecordedErrors()[0].index, 3) << "the render's own out-of-memory message";
  EXPECT_EQ(RenderErrorLatch(kLatchQuery, 0, 0), 0) << "the failure left latched";
  BeginRun();
  Ctrl('K');
  EXPECT_TRUE(MemoryAlerts().empty());
  EXPECT_TRUE(RecordedErrors().empty());
  EXPECT_EQ(Picture(*this), whole) << "the render after the kernel started again";
  WireFrame(*this);
}

// The Texture Map tool's dialog on a box, Assign... with another style chosen and OK, the
// first allocation after that OK refused: Assign's keeping of the colours it would put back
// when a store fails. The user is told once, the object's and its faces' colours are as
// they were while the dialog stays open, and Cancel then leaves them and the journal so.
class TextureAssignRefused : public Sweep {};

TEST_F(TextureAssignRefused, AnAssignWithoutItsMemoryLeavesTheColoursAsTheyWere) {
  TwoBoxes(*this);
  auto colours = [this] {
    refusals::Pause pause;
    std::string out;
    for (std::int32_t i : Live()) {
      const ObjectRecord& o = Window().project.objects[i];
      out += std::to_string(GetObjectAttributeShort(&o, kTagColor)) + ":";
      for (std::int32_t f = 0; f <= o.lastFace; ++f) out += std::to_string(GetFaceAttributeShort(&o, f, kTagColor, 0)) + ",";
      out += " ";
    }
    return out;
  };
  const Road road{};
  const State before = Snapshot(road);
  const std::string was = colours();
  Sweep::Tool(319);
  BeginRun();
  bool fired = false, open = false;
  std::string where, assigned;
  std::size_t told = 0;
  Give({At({0, 10, 10}), At({0, 10, 10})},
       {{8008, 40},
        {8003, 0, [](win32::HWND d) {
           win32::RECT r{};
           win32::GetWindowRect(win32::GetDlgItem(d, 12), &r);
           host::headless::AdvanceClock(2000);
           host::headless::Click(r.left + 18 + 36 * 6, r.top + 20);  // the seventh style
         }},
        {8003, ok, [](win32::HWND) {
           refusals::ArmWithin(reinterpret_cast<const void*>(&TextureMapDialogItem), "TextureMapDialogItem",
                               refusals::kAll, true);
         }},
        {8008, 0, [&](win32::HWND) {
           refusals::Disarm();
           open = true;
           fired = refusals::Fired();
           where = refusals::Where();
           assigned = colours();
           told = MemoryAlerts().size();
         }},
        {8008, cancel}});
  refusals::Disarm();
  EXPECT_EQ(EndRun(), "") << where;
  ASSERT_TRUE(open) << "the dialog went with the refusal";
  ASSERT_TRUE(fired) << "Assign done without a refusal";
  EXPECT_EQ(where.find("TexAssignStyle"), where.find('\n') + 5) << "Assign's own allocation\n" << where;
  EXPECT_EQ(told, 1u) << where;
  EXPECT_EQ(assigned, was) << where;
  EXPECT_TRUE(RecordedErrors().empty()) << "nothing but the alert";
  Sweep::Tool(190);
  ClearPickList(slot(), Window().pickList, 1);
  // (The style chosen stays the window's current colour after Cancel, refused or not: the
  // colour table is left out here.)
  const State after = Snapshot(road);
  EXPECT_EQ(colours(), was);
  EXPECT_TRUE(after.newest == before.newest && after.end == before.end && after.journal == before.journal) << where;
  EXPECT_EQ(after.edit, before.edit);
  EXPECT_EQ(after.picks, before.picks);
  EXPECT_EQ(after.modified, before.modified);
}

// A LumenField render of a placed instance that shows its definition's colours, whose
// member box has a face of its own mapping: the copy of that mapping kept while the member
// is placed finds no memory. The render stops and says so once; the definition's boxes keep
// their own points, and the next render draws the instance whole.
class InstanceSpacesRefused : public Sweep {};

TEST_F(InstanceSpacesRefused, AMemberWhoseMappingsCannotBeKeptStopsTheRenderTold) {
  TwoBoxes(*this);
  {
    WindowRecord& w = Window();
    ObjectRecord& box = w.project.objects[*w.project.lastObject];
    TextureMapping m;
    InitTextureMapping(&m);
    ASSERT_EQ(SetTextureMapping(&box, &box.faces[0].ring, &m, 0), 0);
  }
  Sweep::Tool(190);
  ClearPickList(slot(), Window().pickList, 1);
  Dialogs([&] { Menu("Options", {14, 1}); },
          {{Sweep::kAnyDialog, 4}, Sweep::FileAnswer(File("Mapped.qlb")), {Sweep::kAnyDialog, ok}});
  Ctrl('A');
  Sweep::Tool(365);
  Give({At({0, 0, 0})}, {{Sweep::kAnyDialog, ok}});
  Sweep::Tool(190);
  ClearPickList(slot(), Window().pickList, 1);
  Sweep::Tool(366);
  Give({At({50, 10, 0})});
  Sweep::Tool(190);
  ClearPickList(slot(), Window().pickList, 1);
  WindowRecord& w = Window();
  const std::int32_t instance = *w.project.lastObject;
  ASSERT_NE(w.project.objects[instance].symbol, nullptr);
  w.project.objects[instance].symbol->flags = (w.project.objects[instance].symbol->flags & ~kInstanceColorMask) | 0x200;
  // Rendered once: a render marks the styles it used in the project.
  Ctrl('K');
  WireFrame(*this);
  const Road road{.extra = Picture};
  const State before = Snapshot(road);
  BeginRun();
  refusals::ArmWithin(reinterpret_cast<const void*>(&BuildInstanceTextureSpaces), "BuildInstanceTextureSpaces",
                      refusals::kNew, true);
  Ctrl('K');
  refusals::Disarm();
  const std::string where = refusals::Where();
  EXPECT_EQ(EndRun(), "") << where;
  ASSERT_TRUE(refusals::Fired()) << "the spaces built without a refusal";
  EXPECT_NE(where.find("SaveMemberMappings"), std::string::npos) << where;
  const State after = Snapshot(road);
  EXPECT_EQ(after.project, before.project) << where;
  EXPECT_TRUE(after.newest == before.newest && after.picks == before.picks) << where;
  std::size_t told = MemoryAlerts().size();
  for (const ErrorReport& e : RecordedErrors()) told += e.list == 8098 || e.list == 8099;
  EXPECT_EQ(told, 1u) << where;
  // The render given up goes back to the wire frame, or is computed again.
  EXPECT_TRUE(w.displayMode == kDisplayWireFrame || w.recomputeDisplay) << where;
  // Again, with the memory: the render is whole, its picture the instance's.
  WireFrame(*this);
  BeginRun();
  Ctrl('K');
  EXPECT_TRUE(MemoryAlerts().empty());
  EXPECT_TRUE(RecordedErrors().empty());
  const std::string whole = Picture(*this);
  WireFrame(*this);
  BeginRun();
  Ctrl('K');
  EXPECT_EQ(Picture(*this), whole) << "the same picture again";
  WireFrame(*this);
}

std::string RoadName(const ::testing::TestParamInfo<Road>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

// The union of two boxes by the Boolean tool, with memory refused inside the test of a
// face's point against the other solid (its face boxes): the face cannot be classified,
// and a result without it would have a hole. The Boolean is given up with its own
// message, the model, the journal and the selection as before; with memory it is made.
class ClassifyRefused : public Sweep {
 protected:
  // The union of the two boxes by the Boolean tool with every allocation within `routine`
  // refused: the model, the journal and the selection come back as they were. Where the
  // refusals fell.
  std::string UnionRefusedWithin(const void* routine, const char* name) {
    TwoBoxes(*this);
    const Road road{};
    Popout(11, 0);
    Pump();
    const State before = Snapshot(road);
    BeginRun();
    refusals::ArmWithin(routine, name, refusals::kAll, true);
    Give({At({0, 10, 10}), At({30, 20, 10})});
    refusals::Disarm();
    const std::string where = refusals::Where();
    EXPECT_TRUE(refusals::Fired()) << "no allocation within " << name;
    EXPECT_EQ(EndRun(), "");
    EXPECT_EQ(Snapshot(road).Differences(before), "") << where;
    return where;
  }
};

TEST_F(ClassifyRefused, ABooleanWhosePointTestFindsNoMemoryIsGivenUpWithItsMessage) {
  const std::string where = UnionRefusedWithin(reinterpret_cast<const void*>(&PointInSolid), "PointInSolid");
  const std::vector<ErrorReport> told = RecordedErrors();
  ASSERT_EQ(told.size(), 1u) << where;
  EXPECT_EQ(told[0].list, kBooleanErrorList);
  EXPECT_EQ(told[0].index, 22) << "the classification's message";
  EXPECT_TRUE(MemoryAlerts().empty()) << "the Boolean's message, not another\n" << where;
  // The same clicks with memory: the union is made.
  const std::size_t live = Live().size();
  BeginRun();
  Give({At({0, 10, 10}), At({30, 20, 10})});
  EXPECT_EQ(EndRun(), "");
  EXPECT_TRUE(RecordedErrors().empty());
  EXPECT_EQ(Live().size(), live + 1) << "the union made beside its operands";
}

// The same Boolean with memory refused where a face's test point is found (the
// crossings of its test line): the face could not be classified either, and the
// Boolean is given up as before (the table's own memory alert, then its message), not
// finished with the face tried again or left out.
TEST_F(ClassifyRefused, ABooleanWhoseTestPointFindsNoMemoryIsGivenUpToo) {
  const std::string where =
      UnionRefusedWithin(reinterpret_cast<const void*>(&InteriorPointNearEdge), "InteriorPointNearEdge");
  EXPECT_LE(MemoryAlerts().size(), 1u);
  const std::vector<ErrorReport> told = RecordedErrors();
  ASSERT_FALSE(told.empty()) << where;
  EXPECT_EQ(told.back().list, kBooleanErrorList);
  EXPECT_EQ(told.back().index, 22);
}

INSTANTIATE_TEST_SUITE_P(Sweep, Roads, ::testing::ValuesIn(kRoads), RoadName);

}  // namespace
}  // namespace sweep
