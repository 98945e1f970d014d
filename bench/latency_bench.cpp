// What a user waits for while modeling, in the program started headless as it starts
// (its hooks, resources, palettes and a 1024 x 768 screen), on a model of about 30,000
// faces: a 6 x 6 grid of lathed vases and extruded gears, built by the generation
// routines, with vertical prisms cut out of four vases by the Boolean tool.
//
// Each figure is the median of several runs, printed as "ms" (wall time) and "cpu ms"
// (the thread's processor time, which a busy machine inflates less) beside its goal
// ("goal ms"): a drag step of Move on one vase in wire frame, the redraw after
// moving one vase in wire frame, Quick Paint, Hidden Line and Surface Render (the
// move and the window's update until the loop is idle), a pick under the cursor and
// a frame selection, Undo and Redo of a Boolean, Save and Open of the project from
// the page cache, and a LumenField Phong (scanline) render of the window at 640 x 480.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "display/replay.h"
#include "files/projectfile.h"
#include "input/picking.h"
#include "model/activetool.h"
#include "model/generationsettings.h"
#include "model/groups.h"
#include "model/heights.h"
#include "model/matrix.h"
#include "model/objects.h"
#include "model/operationsettings.h"
#include "model/picklist.h"
#include "model/picks.h"
#include "model/toolinput.h"
#include "model/toolsettings.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "platform/win32/paths.h"
#include "platform/win32/user.h"
#include "render/renderscene.h"
#include "shell/docwindows.h"
#include "shell/instance.h"
#include "shell/mainloop.h"
#include "shell/menucommands.h"
#include "shell/opendocument.h"
#include "shell/startup.h"
#include "tools/edit/transformapply.h"
#include "tools/generate/derivatives.h"
#include "tools/generate/shapegeneration.h"
#include "tools/generate/sourceshapes.h"
#include "tools/solids/booleantools.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"
#include "views/redraw.h"
#include "views/unproject.h"
#include "views/viewcontrol.h"
#include "views/viewstate.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPi = 3.14159265358979323846;
constexpr int kCells = 6;
constexpr double kSpacing = 120;
// Runs per figure; KELVQ_BENCH_RUNS asks for more (to profile one figure).
const int kRuns = [] {
  const char* runs = std::getenv("KELVQ_BENCH_RUNS");
  return runs && std::atoi(runs) > 0 ? std::atoi(runs) : 7;
}();

double Since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The thread's processor time in milliseconds: beside the wall time, since the
// machine may be shared.
double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Wall and processor milliseconds of each run.
struct Times {
  std::vector<double> wall, cpu;
  Clock::time_point t0;
  double c0 = 0;
  void Start() {
    t0 = Clock::now();
    c0 = CpuNow();
  }
  void Stop() {
    wall.push_back(Since(t0));
    cpu.push_back(CpuNow() - c0);
  }
};

[[noreturn]] void Fail(const char* what, int code) {
  std::fprintf(stderr, "%s: %d\n", what, code);
  std::abort();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// A folder of its own under /tmp, removed when the program ends.
std::string TempFolder(const char* pattern) {
  static std::vector<std::string> made;
  std::string p = std::string("/tmp/") + pattern + "XXXXXX";
  std::vector<char> buffer(p.begin(), p.end());
  buffer.push_back(0);
  if (!mkdtemp(buffer.data())) std::abort();
  if (made.empty())
    std::atexit([] {
      std::error_code error;
      for (const std::string& folder : made) std::filesystem::remove_all(folder, error);
    });
  made.push_back(buffer.data());
  return buffer.data();
}

// The main loop's passes until nothing is left to do.
void Pump() {
  for (int i = 0; i < 5000; ++i) {
    if (MainLoopPass()) continue;
    win32::MSG m;
    if (!win32::PeekMessageA(&m, nullptr, 0, 0, win32::PM_NOREMOVE)) return;
  }
}

// The grid's cells are centred on the origin.
double Cell(int i) { return (i - (kCells - 1) / 2.0) * kSpacing; }

win32::POINT ScreenOf(std::int16_t slot, ModelPoint p) {
  Point local{};
  WorldToWindowPoint(slot, &p, &local);
  SetPort(gWindowRecords[slot].window);
  LocalToGlobal(&local);
  return win32::POINT{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
}

struct Session {
  std::int16_t slot = -1;
  std::int16_t folder = 0;
  std::string files;
  std::vector<std::int32_t> vases;
  std::vector<ModelPoint> vaseCentres;
  std::int64_t faces = 0;

  Session() {
    const std::string cache = TempFolder("kelvq-bench-cache"), data = TempFolder("kelvq-bench-data"),
                      runtime = TempFolder("kelvq-bench-run");
    files = TempFolder("kelvq-bench-files");
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    host::headless::Options options;
    options.width = 1024;
    options.height = 768;
    host::headless::Start(options);
    host::headless::SetIdleHandler([] {
      if (!SplashWaiting()) return false;
      host::headless::PressKey(win32::VK_RETURN);
      return true;
    });
    gSingleInstanceEnabled = false;
    SetAlertScript(true);
    StartApplication();
    Pump();
    host::headless::SetIdleHandler(nullptr);
    slot = gCurrentWindow;
    if (slot < 0 || GetWorkingDirNumber(win32::WindowsPath(files).c_str(), &folder) != noErr) std::abort();
    Size(900, 620);
    Build();
    ShowGrid();
  }

  WindowRecord& W() const { return gWindowRecords[slot]; }

  // The window sized so that its drawing area is width x height (the scroll bars
  // lie outside it).
  void Size(int width, int height) {
    win32::RECT client{};
    win32::GetClientRect(W().window, &client);
    const Rect d = W().drawingRect;
    const int extraW = (client.right - client.left) - (d.right - d.left);
    const int extraH = (client.bottom - client.top) - (d.bottom - d.top);
    SizeWindow(W().window, static_cast<std::int16_t>(width + extraW), static_cast<std::int16_t>(height + extraH), 1);
    AdjustViewAfterResize(slot);
    Pump();
    const Rect now = W().drawingRect;
    if (now.right - now.left != width || now.bottom - now.top != height) Fail("drawing width", now.right - now.left);
  }

  void ShowGrid() {
    WindowRecord& w = W();
    w.projectionKind = kAxonometric;
    w.standardView = -1;
    w.viewAngles[0] = 0.9599310885968813;
    w.viewAngles[1] = 0;
    w.viewAngles[2] = 0.5;
    const double aspect = double(w.drawingRect.bottom - w.drawingRect.top) / (w.drawingRect.right - w.drawingRect.left);
    const double half = kCells * kSpacing * 0.62;
    w.viewRect[0] = -half, w.viewRect[2] = half;
    w.viewRect[1] = -half * aspect, w.viewRect[3] = half * aspect;
    UpdateViewScale(&w);
    BuildViewMatrices(&w);
    Redisplay(kDisplayWireFrame);
  }

  void Redisplay(std::uint8_t mode) {
    WindowRecord& w = W();
    w.displayMode = mode;
    w.recomputeDisplay = 1;
    InvalidateDisplayImages(slot, 0);
    SetPort(w.window);
    InvalidateWindowDrawing(slot);
    Pump();
  }

  void Pick(std::int32_t object) {
    AddToPickList(slot, W().pickList, 0, 0, 0, 0, kPickObject, object, -1, nullptr);
  }
  void ClearPicks() { ClearPickList(slot, W().pickList, 1); }

  // Move of the pick list by t, as the Move tool applies it.
  void MovePicked(ModelPoint t) {
    MakeTranslationMatrix(&gInputTransform, &t);
    const ModelPoint base{0, 0, 0};
    const double parameters[3] = {t.x, t.y, t.z};
    if (ApplyTransformToSelection(slot, 0, &base, parameters) != kTransformApplied) std::abort();
  }

  std::int32_t Extrude(const std::vector<ModelPoint>& outline, double height) {
    std::vector<ModelPoint> points = outline;
    gShapeGenerationMode = kCodeExtrusion;
    gHeightInputMode = 0;
    gCurrentHeight = height;
    PointPairList line{static_cast<std::int16_t>(points.size() - 1), static_cast<std::int16_t>(points.size()),
                       points.data(), nullptr};
    std::int32_t made = -1;
    GenerateFromInputLine(slot, &line, 1, 0, 0, 1, 0, 1, &made);
    if (made < 0) std::abort();
    return made;
  }

  // A vase turned about the y axis from a closed wall profile in the plan, laid on
  // its side at (x, y).
  std::int32_t Lathe(double x, double y) {
    std::vector<ModelPoint> profile;
    const int n = 16;
    for (int i = 0; i < n; ++i) {
      const double t = double(i) / (n - 1), h = 50 * t;
      profile.push_back({16 + 6 * std::sin(t * 5), h, 0});
    }
    for (int i = n - 1; i >= 0; --i) {
      const double t = double(i) / (n - 1), h = 50 * t;
      profile.push_back({13 + 6 * std::sin(t * 5), h, 0});
    }
    PointPairList line{static_cast<std::int16_t>(profile.size() - 1), static_cast<std::int16_t>(profile.size()),
                       profile.data(), nullptr};
    const std::int32_t closed = 1;
    const std::int32_t shape = BuildShapeFromInputLine(slot, &line, &closed, 0);
    if (shape < 0) std::abort();
    gRevolutionType = 0;
    gRevolutionTriangulate = 0;
    gRevolutionOptions.steps = 40;
    gRevolutionOptions.stepsPerAngle = 0;
    const std::int32_t made = BuildDerivativeObject(slot, kCodeRevolution, shape, 2 * kPi, 1, 1, 0, 1, 1);
    ProjectModel& project = W().project;
    RemoveGroupNode(project.groupNodes, project.objects[shape].groupNode);
    DeleteObject(slot, shape, 1);
    if (made < 0) std::abort();
    Pick(made);
    MovePicked({x, y - 25, 23});
    ClearPicks();
    return made;
  }

  std::vector<ModelPoint> Polygon(double x, double y, int corners, double outer, double inner) {
    std::vector<ModelPoint> p;
    for (int i = 0; i < corners; ++i) {
      const double a = 2 * kPi * i / corners, r = i % 2 ? inner : outer;
      p.push_back({x + r * std::cos(a), y + r * std::sin(a), 0});
    }
    return p;
  }

  // The Boolean tool's difference of the vase less a prism through it.
  void Cut(std::int32_t vase, double x, double y) {
    const std::int32_t prism = Extrude(Polygon(x + 2.3, y + 1.7, 12, 7, 7), 60);
    Pick(vase);
    Pick(prism);
    if (DoBooleanTool(slot, 0, 0, 2) != 1) std::abort();
    ClearPicks();
  }

  void Build() {
    for (int j = 0; j < kCells; ++j)
      for (int i = 0; i < kCells; ++i) {
        const double x = Cell(i), y = Cell(j);
        if ((i + j) % 2 == 0) {
          vases.push_back(Lathe(x, y));
          vaseCentres.push_back({x, y, 0});
        }
        else
          Extrude(Polygon(x, y, 96, 30, 26), 40);
      }
    for (int k = 0; k < 4; ++k) {
      const std::size_t v = static_cast<std::size_t>(4 * k + 2);
      Cut(vases[v], vaseCentres[v].x, vaseCentres[v].y);
    }
    Pump();
    CountFaces();
  }

  void CountFaces() {
    faces = 0;
    const ProjectModel& project = W().project;
    for (std::int32_t i = 0; i <= *project.lastObject; ++i) {
      const ObjectRecord& o = project.objects[i];
      if (!ObjectSlotInUse(&o)) continue;
      for (std::int32_t f = 0; f <= o.lastFace; ++f) faces += o.faces[f].firstOutline >= 0;
    }
  }
};

Session& TheSession() {
  static Session* s = new Session;  // kept for the whole run
  return *s;
}

void Report(benchmark::State& state, const Times& t, double goal, const char* name = "ms") {
  state.counters[name] = Median(t.wall);
  state.counters[std::string("cpu ") + name] = Median(t.cpu);
  if (goal > 0) state.counters["goal ms"] = goal;
  state.counters["faces"] = static_cast<double>(TheSession().faces);
}

// One vase picked; Move dragged across it in small steps, each step timed from the
// mouse move to the tool waiting again; a click ends it and Undo takes it back.
void BM_MoveDragStep(benchmark::State& state) {
  Session& s = TheSession();
  s.Redisplay(kDisplayWireFrame);
  Times ms;
  for (auto _ : state) {
    const std::int32_t vase = s.vases[7];
    const ModelPoint& p = s.W().project.objects[vase].points[0];
    const win32::POINT at = ScreenOf(s.slot, p);
    s.Pick(vase);
    gActiveToolId = 290;  // Move
    int step = 0;
    host::headless::SetIdleHandler([&] {
      if (!gToolInputActive) return false;
      // The first move begins the figure; the steps after it move it.
      if (step > 1 && step <= 24) ms.Stop();
      if (step < 24) {
        ++step;
        ms.Start();
        host::headless::MoveMouse(at.x + 3 * step, at.y + 2 * step);
        return true;
      }
      if (step == 24) {
        ++step;
        host::headless::AdvanceClock(2000);
        host::headless::Click(at.x + 3 * step, at.y + 2 * step);
        return true;
      }
      return false;
    });
    host::headless::AdvanceClock(2000);
    host::headless::Click(at.x, at.y);
    Pump();
    host::headless::SetIdleHandler(nullptr);
    s.ClearPicks();
    DoEditMenu(1);
    Pump();
  }
  Report(state, ms, 16);
  state.counters["steps"] = static_cast<double>(ms.wall.size());
}
BENCHMARK(BM_MoveDragStep)->Unit(benchmark::kMillisecond)->Iterations(1);

// A vase moved by the Move tool's apply routine and the window's update after it,
// in each display mode; moved back and forth so the scene stays put.
void MoveRedraw(benchmark::State& state, std::uint8_t mode, double goal) {
  Session& s = TheSession();
  s.Redisplay(mode);
  Times ms;
  double sign = 1;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      s.Pick(s.vases[7]);
      ms.Start();
      s.MovePicked({5 * sign, 0, 0});
      Pump();
      ms.Stop();
      s.ClearPicks();
      Pump();
      sign = -sign;
    }
  }
  Report(state, ms, goal);
  if (const char* png = std::getenv("KELVQ_BENCH_PNG"))
    host::headless::SavePng((std::string(png) + "." + std::to_string(mode) + ".png").c_str());
  s.Redisplay(kDisplayWireFrame);
}
void BM_MoveRedrawWireFrame(benchmark::State& state) { MoveRedraw(state, kDisplayWireFrame, 16); }
void BM_MoveRedrawQuickPaint(benchmark::State& state) { MoveRedraw(state, kDisplayQuickPaint, 100); }
void BM_MoveRedrawHiddenLine(benchmark::State& state) { MoveRedraw(state, kDisplayHiddenLine, 1000); }
void BM_MoveRedrawSurfaceRender(benchmark::State& state) { MoveRedraw(state, kDisplaySurfaceRender, 1000); }
BENCHMARK(BM_MoveRedrawWireFrame)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MoveRedrawQuickPaint)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MoveRedrawHiddenLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MoveRedrawSurfaceRender)->Unit(benchmark::kMillisecond)->Iterations(1);

// The pick at object level under a point of a vase's edge, as the Pick tool makes it.
void BM_PickUnderCursor(benchmark::State& state) {
  Session& s = TheSession();
  Times ms;
  for (auto _ : state) {
    for (int run = 0; run < 4 * kRuns; ++run) {
      const std::int32_t vase = s.vases[static_cast<std::size_t>(run % s.vases.size())];
      Point local{};
      const ObjectRecord& o = s.W().project.objects[vase];
      ModelPoint p = o.points[run % (o.lastPoint + 1)];
      WorldToWindowPoint(s.slot, &p, &local);
      ms.Start();
      PickEntityAtPoint(s.slot, kPickObject, &local, 0);
      ms.Stop();
      if (s.W().pickList->last < 0) state.SkipWithError("nothing picked");
      s.ClearPicks();
    }
  }
  Report(state, ms, 2);
}
BENCHMARK(BM_PickUnderCursor)->Unit(benchmark::kMillisecond)->Iterations(1);

// A frame dragged with the Pick tool from empty ground around the middle four by four cells,
// from the press to the selection shown.
void BM_FrameSelection(benchmark::State& state) {
  Session& s = TheSession();
  Times ms;
  win32::POINT a = ScreenOf(s.slot, {Cell(1) - 60, Cell(1) - 60, 0});
  const win32::POINT b = ScreenOf(s.slot, {Cell(4) + 60, Cell(4) + 60, 0});
  // The press must land on empty ground, not on an object standing in front of it.
  for (int tries = 0; tries < 40; ++tries) {
    Point local{static_cast<std::int16_t>(a.x - gGlobalOrigin.x), static_cast<std::int16_t>(a.y - gGlobalOrigin.y)};
    SetPort(s.W().window);
    GlobalToLocal(&local);
    PickEntityAtPoint(s.slot, kPickObject, &local, 0);
    const bool hit = s.W().pickList->last >= 0;
    s.ClearPicks();
    if (!hit) break;
    a.y += 4;
  }
  std::int16_t picked = 0;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      gActiveToolId = kPickToolId;
      int step = 0;
      host::headless::SetIdleHandler([&] {
        if (step < 3) {
          ++step;
          host::headless::MoveMouse(a.x + (b.x - a.x) * step / 3, a.y + (b.y - a.y) * step / 3);
          return true;
        }
        if (step == 3) {
          ++step;
          host::headless::ReleaseButton();
          return true;
        }
        return false;
      });
      host::headless::AdvanceClock(2000);
      ms.Start();
      host::headless::MoveMouse(a.x, a.y);
      host::headless::PressButton();
      Pump();
      ms.Stop();
      host::headless::SetIdleHandler(nullptr);
      picked = static_cast<std::int16_t>(s.W().pickList->last + 1);
      s.ClearPicks();
      Pump();
    }
  }
  Report(state, ms, 0);
  state.counters["picked"] = picked;
}
BENCHMARK(BM_FrameSelection)->Unit(benchmark::kMillisecond)->Iterations(1);

// Undo and Redo of the last Boolean from the Edit menu, the window updated.
void BM_UndoRedoBoolean(benchmark::State& state) {
  Session& s = TheSession();
  s.Redisplay(kDisplayWireFrame);
  Times undo, redo;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      undo.Start();
      DoEditMenu(1);
      Pump();
      undo.Stop();
      redo.Start();
      DoEditMenu(2);
      Pump();
      redo.Stop();
    }
  }
  Report(state, undo, 100);
  Report(state, redo, 0, "redo ms");
}
BENCHMARK(BM_UndoRedoBoolean)->Unit(benchmark::kMillisecond)->Iterations(1);

// Save to a file, and Open of that file (a second copy, so the project is not open
// already) into a window of its own, closed again after.
void BM_SaveOpen(benchmark::State& state) {
  Session& s = TheSession();
  Times save, open;
  const unsigned char saved[] = "\x08" "Grid.kvq", copy[] = "\x08" "Copy.kvq";
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      save.Start();
      if (const int e = SaveProjectToFile(s.slot, s.folder, saved)) Fail("save", e);
      save.Stop();
      std::filesystem::copy_file(s.files + "/Grid.kvq", s.files + "/Copy.kvq",
                                 std::filesystem::copy_options::overwrite_existing);
      if (run == 0) {  // into the page cache
        std::vector<char> sink(1 << 20);
        std::FILE* f = std::fopen((s.files + "/Copy.kvq").c_str(), "rb");
        while (f && std::fread(sink.data(), 1, sink.size(), f) == sink.size()) {
        }
        if (f) std::fclose(f);
      }
      open.Start();
      if (const int e = OpenDocument(s.folder, copy, kProjectFileKind)) Fail("open", e);
      Pump();
      open.Stop();
      const std::int16_t opened = gCurrentWindow;
      if (opened == s.slot) {
        for (const AlertCall& a : RecordedAlerts()) std::fprintf(stderr, "alert %d: %s / %s / %s\n", a.id, a.texts[0].c_str(), a.texts[1].c_str(), a.texts[2].c_str());
        Fail("opened into", opened);
      }
      state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(s.files + "/Copy.kvq"));
      *gWindowRecords[opened].modified = 0;
      DoFileMenu(6);  // Close
      Pump();
      if (gCurrentWindow != s.slot) MakeWindowCurrent(s.slot, 0);
      Pump();
    }
  }
  Report(state, save, 200);
  Report(state, open, 0, "open ms");
}
BENCHMARK(BM_SaveOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

// The window at 640 x 480 rendered by LumenField with Phong shading (the scanline
// renderer), preparation included.
void BM_LumenFieldScanline(benchmark::State& state) {
  Session& s = TheSession();
  s.Size(640, 480);
  s.ShowGrid();
  s.W().renderSettings.lumenFieldType = 2;
  Times ms;
  for (auto _ : state) {
    for (int run = 0; run < 3; ++run) {
      ms.Start();
      s.Redisplay(kDisplayLumenField);
      ms.Stop();
    }
  }
  Report(state, ms, 0);
  // For a person to look at: the screen with the window as rendered.
  if (const char* png = std::getenv("KELVQ_BENCH_PNG")) host::headless::SavePng(png);
  s.Redisplay(kDisplayWireFrame);
}
BENCHMARK(BM_LumenFieldScanline)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
