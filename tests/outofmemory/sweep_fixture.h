// The sweep of refused allocations over a road a user takes in the started program: the
// road runs once with every allocation counted, then again with the first allocation
// refused, then the next (a stride on long roads), each run from the same state. After
// each run the program must not have crashed or broken memory (the sanitizers say so),
// must hold no dialog or tool open, must have shown the memory alert at most once, and
// either the road was done whole, or it was told (the memory alert or the road's own
// message) and the model, the journal, the Edit menu, the selection and what the road
// names besides (files, lists) are as they were; or the partial result the road states.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/errors.h"
#include "files/objectrecords.h"
#include "files/projectfile.h"
#include "input/screendrag.h"
#include "model/attributes.h"
#include "model/groups.h"
#include "model/objectattributes.h"
#include "model/objects.h"
#include "model/journalmark.h"
#include "model/namedlists.h"
#include "model/picks.h"
#include "model/undo.h"
#include "model/windows.h"
#include "tests/app/session_fixture.h"
#include "tests/model/reported_errors.h"
#include "tests/outofmemory/refusals.h"
#include "platform/win32/commdlg.h"
#include "platform/win32/paths.h"
#include "shell/docwindows.h"
#include "toolbox/dialogs.h"
#include "toolbox/menus.h"

namespace sweep {

class Sweep;

// What a failed road must leave as it was.
struct State {
  std::string project;  // the test window's project as the model writer writes it
  std::string setup;    // its windows' set-ups (views, planes, display modes)
  std::int16_t windows = 0;
  std::int16_t current = -1;
  std::int16_t modified = 0;
  std::int32_t newest = -1, end = 0;
  std::string journal;  // the journal's bytes up to its end
  std::string steps;    // its steps from the newest back: kind and names
  std::string edit;     // the Edit menu's Undo and Redo items
  std::string picks;
  std::string extra;

  // `journalBytes`: the journal's bytes too, not only its positions (a step written again
  // names the objects by indices that depend on what was undone before).
  // `journalSteps`: the journal's steps instead of where they lie (a block whose packing
  // found no memory is written unpacked: the same steps, longer).
  std::string Differences(const State& o, bool journalBytes = true, bool setups = true, bool journalSteps = false) const {
    std::string d;
    auto add = [&](bool differs, const char* what) {
      if (differs) d += std::string(d.empty() ? "" : ", ") + what;
    };
    add(project != o.project, "model");
    add(setups && setup != o.setup, "window set-up");
    add(windows != o.windows || current != o.current, "windows");
    add(modified != o.modified, "modified flag");
    if (journalSteps)
      add(steps != o.steps, "journal");
    else
      add(newest != o.newest || end != o.end || (journalBytes && journal != o.journal), "journal");
    add(edit != o.edit, "Edit menu");
    add(picks != o.picks, "selection");
    add(extra != o.extra, "road's state");
    return d;
  }
  bool operator==(const State& o) const { return Differences(o).empty(); }
};

// One road: a row of the table.
struct Road {
  const char* name = "";
  // Once, before anything is counted: the scene the road works on.
  std::function<void(Sweep&)> scene = nullptr;
  // Before every run, not counted: the picks, the tool chosen, a dialog's set-up.
  std::function<void(Sweep&)> ready = nullptr;
  // The road itself, counted: posted clicks and keys, the loop run until idle.
  std::function<void(Sweep&)> road = nullptr;
  // After every run, not counted: back to where `ready` starts. Null: the journal undone
  // back to where it stood before the road.
  std::function<void(Sweep&)> back = nullptr;
  // More state the road must leave as it was when it fails (a file's bytes, a list).
  std::function<std::string(Sweep&)> extra = nullptr;
  // When memory fails part-way and the Part states what is kept: "" when that holds, else
  // why not. Null when the Part states none.
  std::function<std::string(Sweep&, const State& before, const State& after)> partial = nullptr;
  // Refused runs at most: a longer road is swept with a stride.
  int runs = 60;
  // Whether the road done whole changes what a snapshot holds (a Cancel does not).
  bool changes = true;
  // A fault the sweep found on this road and that is not mended yet: the row is skipped,
  // with this said, until it is. Null: the road is swept.
  const char* unmended = nullptr;
};

// How one road fared: the allocations of the counted run and the runs with one refused.
struct Tally {
  long seen = 0;
  int refused = 0;   // runs in which the refusal happened
  int done = 0;      // the road done whole all the same
  int told = 0;      // given up, told, state as before
  int partial = 0;   // the Part's partial result
  int faults = 0;
};

inline void PrintTo(const Road& road, std::ostream* os) { *os << road.name; }

// An idle handler for the life of the object, removed however the scope ends.
class IdleHandler {
 public:
  explicit IdleHandler(std::function<bool()> handler) { host::headless::SetIdleHandler(std::move(handler)); }
  ~IdleHandler() { host::headless::SetIdleHandler(nullptr); }
  IdleHandler(const IdleHandler&) = delete;
  IdleHandler& operator=(const IdleHandler&) = delete;
};

class Sweep : public apptest::SessionTest {
 public:
  // The loop run until idle: the program's work, the only work a road's run counts.
  static void Pump() {
    refusals::Resume counted;
    // A loop that looks at its input for ever without waiting is a program that hangs.
    long looks = 0;
    host::headless::SetPollHandler([&looks] {
      if (++looks > 200000) throw std::runtime_error("the program looks at its input for ever");
    });
    struct Unpoll {
      ~Unpoll() { host::headless::SetPollHandler(nullptr); }
    } unpoll;
    SessionTest::Pump();
  }

  using SessionTest::ReplaceFieldText;
  std::int16_t slot() const { return slot_; }
  void SetSlot(std::int16_t s) { slot_ = s; }
  WindowRecord& Window() const { return W(); }
  std::vector<std::int32_t> Live() const { return LiveObjects(); }
  Point LocalOf(ModelPoint p) const { return Local(p); }

  // ---- input, as a user gives it; the test's own work is not counted

  // The keys that choose a command from the menu bar.
  void Menu(const std::string& title, std::initializer_list<int> path) {
    {
      refusals::Pause pause;
      ASSERT_TRUE(apptest::QueueMenuChoice(title, path)) << title;
    }
    Pump();
  }
  // A key with Ctrl held.
  void Ctrl(char letter) {
    {
      refusals::Pause pause;
      host::headless::KeyDown(win32::VK_CONTROL);
      host::headless::PressKey(static_cast<win32::UINT>(letter));
      host::headless::KeyUp(win32::VK_CONTROL);
    }
    Pump();
  }
  void Key(win32::UINT key) {
    {
      refusals::Pause pause;
      host::headless::PressKey(key);
    }
    Pump();
  }
  // A click of the left button on a world point of the window.
  void ClickAt(ModelPoint p) {
    {
      refusals::Pause pause;
      const win32::POINT at = apptest::ScreenPoint(W().window, Local(p));
      host::headless::AdvanceClock(2000);
      host::headless::MoveMouse(at.x, at.y);
      host::headless::Click(at.x, at.y);
    }
    Pump();
  }

  // One input a tool takes: a typed line or a click on a world point.
  struct Input {
    bool click;
    ModelPoint at;
    std::string text;
  };
  static Input Typed(const std::string& text) { return Input{false, {}, text}; }
  static Input At(ModelPoint p) { return Input{true, p, {}}; }

  // The first input starts the active tool; each further one goes in only while the
  // tool waits for it. A tool that still waits after the last is a fault of the road's:
  // it is told Escape.
  void MoveIntoWindow() {
    {
      refusals::Pause pause;
      const Rect& r = W().drawingRect;
      const win32::POINT p =
          apptest::ScreenPoint(W().window, Point{(r.left + r.right) / 2 + 3, (r.top + r.bottom) / 2 + 5});
      host::headless::MoveMouse(p.x, p.y);
    }
    Pump();
  }

  // A dialog answered by clicks: each dialog that comes up takes the next action whose
  // dialog it is (a typed text, then a click on an item); a file dialog the next action
  // for kFileDialog. A dialog no action is for is a message of the program's, noted and
  // closed (OK while actions are left, else Cancel); the road's own dialog, up again
  // before a later action of its own, is cancelled.
  static constexpr std::int32_t kFileDialog = -1;
  static constexpr std::int32_t kAnyDialog = 0;  // whichever dialog of the program's is on top
  struct DialogStep {
    std::int32_t dialog;
    int item;  // clicked; 0: only `act`
    std::function<void(win32::HWND)> act = {};
  };
  static DialogStep FileAnswer(const std::string& path) {
    return DialogStep{kFileDialog, 0, [path](win32::HWND d) {
                        win32::SetFocus(win32::GetDlgItem(d, win32::edt1));
                        ReplaceFieldText(path);
                        host::headless::PressKey(win32::VK_RETURN);
                      }};
  }
  void Dialogs(const std::function<void()>& open, const std::vector<DialogStep>& steps) { Drive(open, {}, steps); }
  // The first input starts the active tool; each further one goes in only while the tool
  // waits for it (and the dialogs it opens take their steps).
  void Give(const std::vector<Input>& inputs, const std::vector<DialogStep>& steps = {}) {
    MoveIntoWindow();
    Drive([&] {
      refusals::Pause pause;
      Post(inputs[0]);
    }, std::vector<Input>(inputs.begin() + 1, inputs.end()), steps);
    Pump();
  }

  // Runs `start`; then, each time the program waits with nothing to do, a file dialog
  // takes the next file answer, a dialog of the program's the next step that is its, a
  // tool waiting for input the next input. A dialog nothing is for is noted as a message
  // and closed; a tool still waiting after the inputs is told Escape and noted.
  void Drive(const std::function<void()>& start, const std::vector<Input>& inputs, const std::vector<DialogStep>& steps) {
    std::size_t next = 0, given = 0;
    bool moved = false;
    int stuck = 0;
    bool escaped = false;
    IdleHandler handler([&] {
      refusals::Pause pause;
      win32::HWND active = win32::GetActiveWindow();
      const bool ours = gDialogDepth >= 0 && gDialogWindows[gDialogDepth] == active;
      if (std::getenv("SWEEP_DEBUG")) {
        char title[128] = {};
        if (active) win32::GetWindowTextA(active, title, sizeof title);
        std::printf("    idle: active \"%s\" edt1 %d depth %d tool %d (%d) drag %d next %zu given %zu\n", title,
                    active && win32::GetDlgItem(active, win32::edt1) ? 1 : 0, gDialogDepth, gToolInputActive, gActiveToolId, gScreenDragActive, next, given);
      }
      if (active && win32::GetDlgItem(active, win32::edt1) && next < steps.size() && steps[next].dialog == kFileDialog) {
        steps[next++].act(active);
        return true;
      }
      if (active && !ours && win32::GetDlgItem(active, win32::edt1)) {
        if (++stuck > 20) return false;
        shown_.push_back(kFileDialog);
        win32::PostMessageA(active, win32::WM_COMMAND, win32::IDCANCEL, 0);
        return true;
      }
      if (gDialogDepth >= 0 && gDialogWindows[gDialogDepth]) {
        win32::HWND top = gDialogWindows[gDialogDepth];
        const std::int32_t id = gDialogLevels[gDialogDepth].dialogId;
        if (next < steps.size() && (steps[next].dialog == id || steps[next].dialog == kAnyDialog)) {
          const DialogStep& s = steps[next++];
          if (s.act) s.act(top);
          if (s.item) ClickItem(top, s.item);
          return true;
        }
        if (++stuck > 20) return false;
        shown_.push_back(id);
        // The road's own dialog still up where a step of another was due: a step within
        // it failed, and the user gives it up.
        const bool broken = std::any_of(steps.begin() + static_cast<std::ptrdiff_t>(next), steps.end(),
                                        [id](const DialogStep& s) { return s.dialog == id; });
        win32::PostMessageA(top, win32::WM_COMMAND, next < steps.size() && !broken ? ok : cancel, 0);
        return true;
      }
      // A rectangle dragged on the screen (the region to render) takes the next clicks.
      if (gScreenDragActive && given < inputs.size()) {
        const win32::POINT at = apptest::ScreenPoint(W().window, Local(inputs[given].at));
        // The pointer brought there first, then the click.
        if (!moved) {
          host::headless::MoveMouse(at.x, at.y);
          moved = true;
          return true;
        }
        moved = false;
        ++given;
        host::headless::AdvanceClock(2000);
        host::headless::Click(at.x, at.y);
        return true;
      }
      if (!gToolInputActive) return false;
      if (given < inputs.size()) {
        Post(inputs[given++]);
        return true;
      }
      if (escaped) return false;
      escaped = true;
      left_ += "a tool waiting; ";
      host::headless::PressKey(win32::VK_ESCAPE);
      return true;
    });
    start();
    Pump();
  }
  static void ClickItem(win32::HWND dialog, int item) {
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(dialog, item), &r);
    host::headless::AdvanceClock(2000);
    host::headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // The keys that put a text into a dialog's field.
  static void TypeInto(win32::HWND dialog, int item, const std::string& text) {
    win32::SetFocus(win32::GetDlgItem(dialog, item));
    ReplaceFieldText(text);
  }
  // The file dialog that comes up next gets the path typed and Return.
  static void AnswerFile(const std::string& path) {
    host::headless::SetIdleHandler([path, done = false]() mutable {
      refusals::Pause pause;
      win32::HWND dialog = win32::GetActiveWindow();
      if (done || !dialog || !win32::GetDlgItem(dialog, win32::edt1)) return false;
      done = true;
      win32::SetFocus(win32::GetDlgItem(dialog, win32::edt1));
      ReplaceFieldText(path);
      host::headless::PressKey(win32::VK_RETURN);
      return true;
    });
  }

  // Chooses a tool of the palette (not counted: a road's `ready`).
  static bool Tool(std::int16_t id) { return ChooseTool(id); }
  void Popout(std::int16_t group, std::int16_t k) { ChooseFromPopout(group, k); }

  // ---- files, lists and windows

  // A path in the test's own folder, as the program's dialogs take it.
  std::string File(const std::string& name) const { return win32::WindowsPath(files_.path() + "/" + name); }
  std::string FilePath(const std::string& name) const { return files_.path() + "/" + name; }
  // The files of the test's folder with a digest of each.
  std::string Folder() const {
    std::string out;
    std::error_code error;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(files_.path(), error)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
      const std::string bytes = FileBytes(FilePath(n));
      out += n + ":" + std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes)) + " ";
    }
    return out;
  }
  // A named list as the user sees it: its items' names in their order, and which is current.
  static std::string ListDigest(const NamedList* list) {
    if (!list) return "none";
    std::string out = std::to_string(list->lastIndex) + "/" + std::to_string(list->currentItem) + ":";
    std::int16_t i = list->firstItem;
    for (int steps = 0; i >= 0 && i <= list->lastIndex && steps <= list->lastIndex; ++steps) {
      const auto* item = reinterpret_cast<const NamedItemHeader*>(list->items + static_cast<std::ptrdiff_t>(list->itemSize) * i);
      out += std::string(item->name, strnlen(item->name, sizeof item->name)) + ",";
      i = item->next;
    }
    return out;
  }
  // Every document window but the test's closed, the test's current again.
  void CloseOtherWindows() {
    refusals::Pause pause;
    for (std::int16_t s = kFirstDocumentSlot; gWindowRecords && s < gWindowSlotCount; ++s) {
      if (s == slot_ || !gWindowRecords[s].window) continue;
      MakeWindowCurrent(s, 0);
      ShellTest::Pump();
      if (gCurrentWindow != s) continue;
      // (A window on the test's own project closes without asking, and keeps its flag.)
      if (gWindowRecords[s].modified && gWindowRecords[s].modified != W().modified) *gWindowRecords[s].modified = 0;
      apptest::QueueMenuChoice("Windows", {4});
      ShellTest::Pump();
    }
    if (gCurrentWindow != slot_) MakeWindowCurrent(slot_, 0);
    ShellTest::Pump();
  }
  // The project of another window than the test's that is current: "" when none.
  std::string OtherProject() const {
    if (gCurrentWindow == slot_ || gCurrentWindow < kFirstDocumentSlot || !gWindowRecords[gCurrentWindow].window) return "";
    std::string setup;
    return ProjectBytes(gCurrentWindow, &setup);
  }

  // ---- the state a failed road must leave

  State Snapshot(const Road& road) {
    refusals::Pause pause;
    Timed timed(&snapshotTime_);
    State s;
    s.current = gCurrentWindow;
    for (std::int16_t i = kFirstDocumentSlot; gWindowRecords && i < gWindowSlotCount; ++i)
      s.windows += gWindowRecords[i].window != nullptr;
    if (slot_ >= kFirstDocumentSlot && slot_ < gWindowSlotCount && gWindowRecords[slot_].window) {
      const WindowRecord& w = W();
      s.project = ProjectBytes(slot_, &s.setup);
      s.modified = w.modified ? *w.modified : 0;
      s.newest = w.journalNewest ? *w.journalNewest : -1;
      s.end = w.journalEnd ? *w.journalEnd : 0;
      s.journal = JournalBytes(w);
      s.steps = JournalSteps(s.journal, s.newest);
      // Objects and group nodes by their places among the live ones, as the model's digest
      // takes them: the slots a road's objects take depend on what was undone before.
      const ProjectModel& p = w.project;
      auto object = [&](std::int32_t i) {
        if (i < 0 || !p.lastObject || i > *p.lastObject || !ObjectSlotInUse(&p.objects[i])) return "x" + std::to_string(i);
        std::int32_t ordinal = 0;
        for (std::int32_t k = 0; k < i; ++k) ordinal += ObjectSlotInUse(&p.objects[k]);
        return "o" + std::to_string(ordinal);
      };
      auto node = [&](std::int32_t i) {
        if (i < 0 || !p.lastGroupNode || i > *p.lastGroupNode || p.groupNodes[i].kind == kNodeFree) return "x" + std::to_string(i);
        std::int32_t ordinal = 0;
        for (std::int32_t k = 0; k < i; ++k) ordinal += p.groupNodes[k].kind != kNodeFree;
        return "n" + std::to_string(ordinal);
      };
      for (std::int16_t i = 0; w.pickList && i <= w.pickList->last; ++i) {
        const PickEntry& e = w.pickList->entries[i];
        s.picks += std::to_string(e.kind) + ":" + object(e.object) + ":" +
                   (e.kind == kPickGroup ? node(e.subEntity) : std::to_string(e.subEntity)) + ":" + std::to_string(e.link) + " ";
      }
    }
    // The items as the user reads them: an empty operation name leaves a blank.
    for (std::int16_t item : {1, 2}) {
      std::string text = apptest::MenuText(kEditMenuId, item);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      s.edit += text + (IsMenuItemEnabled(GetMenuHandle(kEditMenuId), item) ? "" : " (dimmed)") + "|";
    }
    if (road.extra) s.extra = road.extra(*this);
    return s;
  }
  // The project as the model writer writes it, less what only says where things lie: the
  // live objects by index and the group tree by its shape, whatever slots and nodes a
  // deletion left free. Each part by a digest of its bytes, which keeps a snapshot small.
  static std::string ProjectBytes(std::int16_t slot, std::string* setup = nullptr) {
    std::FILE* f = Scratch();
    if (!f || WriteProjectModel(slot, f, 1, 1) != 1) return "not written";
    std::fflush(f);
    const long size = std::ftell(f);
    std::string out;
    // The directory: kind, count and offset of each section.
    std::int16_t kinds[kProjectDirectorySize];
    std::int32_t offsets[kProjectDirectorySize];
    int sections = 0;
    {
      unsigned char directory[8 * kProjectDirectorySize] = {};
      const long start = static_cast<long>(DirectoryStart());
      if (pread(fileno(f), directory, sizeof directory, start) != static_cast<ssize_t>(sizeof directory)) return "short";
      out += Digest(f, 0, start, -1);
      for (int k = 0; k < kProjectDirectorySize; ++k) {
        std::int16_t kind;
        std::int32_t offset;
        std::memcpy(&kind, directory + 8 * k, 2);
        std::memcpy(&offset, directory + 8 * k + 4, 4);
        if (kind < 0 || offset < 0 || offset > size) continue;
        kinds[sections] = kind;
        offsets[sections++] = offset;
      }
    }
    std::int32_t ends[kProjectDirectorySize + 1];
    std::copy(offsets, offsets + sections, ends);
    ends[sections] = static_cast<std::int32_t>(size);
    std::sort(ends, ends + sections + 1);
    for (int k = 0; k < sections; ++k) {
      if (kinds[k] == kSectionObjects || kinds[k] == kSectionGroupTree) continue;
      const std::int32_t to = *std::upper_bound(ends, ends + sections + 1, offsets[k]);
      // The settings begin with the current and working groups and the last node's index.
      const std::string digest = Digest(f, offsets[k], to, kinds[k] == kSectionSettings ? 8 : -1);
      if (kinds[k] == kSectionWindowSetups && setup)
        *setup = digest;
      else
        out += "[" + std::to_string(kinds[k]) + "]" + digest;
    }
    const WindowRecord& w = gWindowRecords[slot];
    const ProjectModel& p = w.project;
    for (std::int32_t i = 0; p.lastObject && i <= *p.lastObject; ++i) {
      if (!ObjectSlotInUse(&p.objects[i])) continue;
      // (Its tree node and what the renderers have yet to see are bookkeeping, not model.)
      ObjectRecord copy = p.objects[i];
      copy.groupNode = 0;
      copy.changeWord = 0;
      std::FILE* o = Scratch();
      if (!o || WriteObjectRecord(&copy, o, kCurrentObjectVersion, 4, 1) != 0) return "object not written";
      std::fflush(o);
      out += "[object]" + Digest(o, 0, std::ftell(o), -1);
    }
    out += "[tree]";
    for (std::int32_t i = 0; p.lastGroupNode && i <= *p.lastGroupNode; ++i)
      if (p.groupNodes[i].kind != kNodeFree && p.groupNodes[i].parent < 0) out += Tree(slot, i, 0);
    return out;
  }
  // Which parts of two project digests differ: the sections, objects and tree by their tags.
  static std::string PartsDiffering(const std::string& a, const std::string& b) {
    auto split = [](const std::string& t) {
      std::vector<std::string> parts;
      for (std::size_t at = t.find('['); at != std::string::npos;) {
        const std::size_t next = t.find('[', at + 1);
        parts.push_back(t.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
      }
      return parts;
    };
    const std::vector<std::string> x = split(a), y = split(b);
    std::string out;
    if (x.size() != y.size()) out += std::to_string(x.size()) + " parts against " + std::to_string(y.size()) + "; ";
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
      if (x[i] != y[i]) out += x[i].substr(0, x[i].find(']') + 1) + "#" + std::to_string(i) + " ";
    return out;
  }
  // One scratch file, emptied for each use.
  static std::FILE* Scratch() {
    static std::FILE* f = std::tmpfile();
    if (!f) return nullptr;
    std::rewind(f);
    return ftruncate(fileno(f), 0) == 0 ? f : nullptr;
  }
  // The size and a hash of a stretch of the file; four bytes at `blank` taken as zeros.
  static std::string Digest(std::FILE* f, long from, long to, long blank) {
    // SWEEP_RAW: the bytes themselves, to look at what differs.
    if (std::getenv("SWEEP_RAW")) {
      std::string bytes(static_cast<std::size_t>(to - from), '\0');
      if (pread(fileno(f), bytes.data(), bytes.size(), from) != static_cast<ssize_t>(bytes.size())) return "short";
      if (blank >= 0 && static_cast<std::size_t>(blank + 4) <= bytes.size()) bytes.replace(static_cast<std::size_t>(blank), 4, 4, '\0');
      return bytes;
    }
    std::uint64_t hash = 1469598103934665603ull;
    static unsigned char buffer[1 << 16];
    for (long at = from; at < to;) {
      const long n = std::min<long>(to - at, static_cast<long>(sizeof buffer));
      if (pread(fileno(f), buffer, static_cast<std::size_t>(n), at) != n) return "short";
      for (long i = 0; i < n; ++i) {
        const long offset = at + i - from;
        const unsigned char byte = blank >= 0 && offset >= blank && offset < blank + 4 ? 0 : buffer[i];
        hash = (hash ^ byte) * 1099511628211ull;
      }
      at += n;
    }
    return std::to_string(to - from) + ":" + std::to_string(hash) + " ";
  }
  // Where the writer's directory begins: after the two version blocks, the byte order and
  // index flags, the real format, the index width and the directory's size.
  static constexpr std::size_t DirectoryStart() { return 2 * kVersionBlockSize + 2 + 4 + 4 + 2; }
  // A node and what hangs under it: kinds, flags, names and object indices.
  static std::string Tree(std::int16_t slot, std::int32_t node, int depth) {
    const ProjectModel& p = gWindowRecords[slot].project;
    const GroupNode& n = p.groupNodes[node];
    if (depth > 64) return "(too deep)";
    if (n.kind == kNodeObject) {
      // The object by its place among the live ones: indices depend on what was undone.
      std::int32_t ordinal = 0;
      for (std::int32_t i = 0; i < n.item && i <= *p.lastObject; ++i) ordinal += ObjectSlotInUse(&p.objects[i]);
      return "o" + std::to_string(ordinal) + "/" + std::to_string(n.flags) + " ";
    }
    char name[256] = {};
    GetGroupName(slot, node, kTagName, name);
    std::string out = "(g" + std::to_string(n.kind) + "/" + std::to_string(n.flags) + " " + name + ": ";
    if (n.item >= 0) {
      std::int32_t at = n.item;
      for (std::int32_t steps = 0; steps <= *p.lastGroupNode; ++steps) {
        out += Tree(slot, at, depth + 1);
        at = p.groupNodes[at].next;
        if (at == n.item || at < 0) break;
      }
    }
    return out + ") ";
  }
  static std::string JournalBytes(const WindowRecord& w) {
    if (!w.journal || !w.journal->stream || !w.journalEnd || *w.journalEnd <= 0) return {};
    FlushStreamKeepPosition(w.journal->stream);
    std::string bytes(static_cast<std::size_t>(*w.journalEnd), '\0');
    const ssize_t n = pread(fileno(w.journal->stream), bytes.data(), bytes.size(), 0);
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
  }
  static std::string JournalSteps(const std::string& bytes, std::int32_t newest) {
    std::string out;
    std::int32_t at = newest;
    for (std::size_t seen = 0; at >= 0 && seen < bytes.size(); ++seen) {
      if (static_cast<std::size_t>(at) + kUndoStepHeaderSize > bytes.size()) return out + "past the end";
      UndoStepHeader h{};
      DecodeUndoStepHeader(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, &h);
      // Objects are named by indices that depend on what was undone before: a compound
      // step's count is kept, not the index a step names.
      out += std::to_string(h.type) + ":" + std::to_string(h.undoName) + "," + std::to_string(h.previousUndoName) + "," +
             std::to_string(h.redoName) + "," + std::to_string(h.previousRedoName) +
             (h.type == kStepCompound ? ":" + std::to_string(h.argument) : std::string()) + " ";
      if (h.backLink >= at) return out + "a link forward";
      at = h.backLink;
    }
    return out;
  }
  // A file's bytes, or "none".
  static std::string FileBytes(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "none";
    std::string bytes;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
  }

  // ---- the sweep

  Tally SweepRoad(const Road& road) {
    Tally tally;
    {
      refusals::Pause pause;
      if (road.scene) road.scene(*this);
    }
    Pump();
    // The counted run: the road done whole.
    if (road.ready) road.ready(*this);
    Pump();
    const State start = Snapshot(road);
    BeginRun();
    refusals::Arm(0, refusals::kAll, true);
    road.road(*this);
    refusals::Disarm();
    tally.seen = refusals::Seen();
    if (const char* png = std::getenv("SWEEP_PNG")) host::headless::SavePng(png);
    const State done = Snapshot(road);
    if (std::getenv("SWEEP_VERBOSE")) {
      std::printf("  counted: %s; prompts ...%s\n", done.Differences(start).c_str(),
                  Transcript().substr(Transcript().size() > 200 ? Transcript().size() - 200 : 0).c_str());
      for (const AlertCall& a : RecordedAlerts()) std::printf("  alert %d \"%s\"\n", a.id, a.texts[0].c_str());
      for (const ErrorReport& e : RecordedErrors()) std::printf("  message %d/%d\n", e.list, e.index);
      for (std::int32_t id : shown_) std::printf("  dialog %d\n", id);
    }
    const std::string left = EndRun();
    EXPECT_TRUE(left.empty()) << road.name << ", nothing refused: left " << left;
    EXPECT_EQ(done.Differences(start).empty(), !road.changes) << road.name << ", nothing refused: " << done.Differences(start);
    EXPECT_EQ(MemoryAlerts().size(), 0u) << road.name << ", nothing refused";
    GoBack(road);
    // SWEEP_RUNS=n: n runs instead of the row's; SWEEP_DENSE=k: k times the row's runs.
    // Both look closer than the program's run does.
    const long runs = std::getenv("SWEEP_RUNS")    ? std::atol(std::getenv("SWEEP_RUNS"))
                      : std::getenv("SWEEP_DENSE") ? road.runs * std::max(1L, std::atol(std::getenv("SWEEP_DENSE")))
                                                   : road.runs;
    const long stride = tally.seen > runs ? (tally.seen + runs - 1) / runs : 1;
    // SWEEP_AT=n runs the one refusal, to look at it.
    const long only = std::getenv("SWEEP_AT") ? std::atol(std::getenv("SWEEP_AT")) : 0;
    for (long n = only ? only : 1; n <= tally.seen; n += only ? tally.seen : stride) {
      if (road.ready) road.ready(*this);
      Pump();
      const State before = Snapshot(road);
      if (n == (only ? only : 1)) {
        // Going back and getting ready again starts where the counted run started.
        // (The window set-up may keep what the road's tool made of its planes.)
        EXPECT_TRUE(before.Differences(start, false, false).empty())
            << road.name << ": going back after the road leaves " << before.Differences(start, false, false) << " ("
            << PartsDiffering(before.project, start.project) << ")"
            << (before.extra != start.extra ? "\n  then: " + start.extra + "\n  now:  " + before.extra : std::string());
        if (std::getenv("SWEEP_DUMP")) {
          for (const auto& [kind, text] : {std::pair{"start_setup", &start.setup}, {"again_setup", &before.setup},
                                           {"start_model", &start.project}, {"again_model", &before.project}}) {
            std::FILE* f = std::fopen(("/tmp/sweep_" + std::string(kind) + ".bin").c_str(), "wb");
            std::fwrite(text->data(), 1, text->size(), f);
            std::fclose(f);
          }
        }
      }
      if (std::getenv("SWEEP_VERBOSE")) std::printf("  refusing %ld\n", n), std::fflush(stdout);
      BeginRun();
      std::string thrown;
      refusals::Arm(n, refusals::kAll, true);
      Timed timed(&roadTime_);
      try {
        road.road(*this);
      } catch (const std::exception& e) {
        thrown = e.what();
        host::headless::SetIdleHandler(nullptr);
      }
      refusals::Disarm();
      const bool fired = refusals::Fired();
      const State after = Snapshot(road);
      const std::string left = EndRun();
      const std::size_t memory = MemoryAlerts().size();
      const std::size_t told = memory + FileAlerts().size() + RecordedErrors().size() + shown_.size();
      if (std::getenv("SWEEP_VERBOSE"))
        std::printf("    fired %d, %zu memory alerts, %zu told; from before: %s; from done: %s\n", fired, memory, told,
                    after.Differences(before).c_str(), after.Differences(done, false).c_str());
      // SWEEP_WHERE: where each refusal fell (SWEEP_WHERE=n: its first n characters).
      if (const char* where = std::getenv("SWEEP_WHERE"))
        std::printf("%s", refusals::Where().substr(0, std::max(900L, std::atol(where))).c_str());
      std::string fault;
      if (!thrown.empty()) fault = "an exception out of the loop: " + thrown;
      else if (!left.empty()) fault = "left " + left;
      else if (memory > 1) fault = std::to_string(memory) + " memory alerts";
      if (fired) ++tally.refused;
      if (fault.empty()) {
        if (after.Differences(done, false, true, true).empty()) {
          ++tally.done;
        } else if (after.Differences(before, true, false).empty() && (after.setup == before.setup || after.setup == done.setup)) {
          // As before; the window's planes as before or as the road's tool leaves them.
          if (!fired || told > 0)
            ++tally.told;
          else
            fault = "nothing done and nothing told";
        } else if (road.partial && road.partial(*this, before, after).empty()) {
          ++tally.partial;
        } else {
          fault = "neither done nor as before: " + after.Differences(before) + " differ from before, " +
                  after.Differences(done, false) + " from the road done" +
                  (road.partial ? " (" + road.partial(*this, before, after) + ")" : std::string()) + "; " +
                  std::to_string(memory) + " memory alerts";
        }
      }
      if (!fault.empty()) {
        if (std::getenv("SWEEP_DUMP")) {
          for (const auto& [kind, st] : {std::pair{"before", &before}, {"after", &after}, {"done", &done}}) {
            for (const auto& [suffix, bytes] : {std::pair{"bin", &st->project}, {"jnl", &st->journal}}) {
              const std::string path = "/tmp/sweep_" + std::to_string(n) + "_" + kind + "." + suffix;
              std::FILE* f = std::fopen(path.c_str(), "wb");
              std::fwrite(bytes->data(), 1, bytes->size(), f);
              std::fclose(f);
            }
          }
        }
        if (std::getenv("SWEEP_SHOW")) {
          for (const auto& [label, st] : {std::pair{"before", &before}, {"after", &after}, {"done", &done}})
            std::printf("  %-6s edit \"%s\" journal %d/%d steps %s picks \"%s\" model %zu bytes\n", label, st->edit.c_str(),
                        st->newest, st->end, st->steps.c_str(), st->picks.c_str(), st->project.size());
          for (const AlertCall& a : RecordedAlerts()) std::printf("  alert %d \"%s\"\n", a.id, a.texts[0].c_str());
          for (const ErrorReport& e : RecordedErrors()) std::printf("  message %d/%d\n", e.list, e.index);
          for (const auto& [label, st] : {std::pair{"before", &before}, {"after", &after}, {"done", &done}})
            std::printf("  %-6s road's state %.300s\n", label, st->extra.c_str());
          std::printf("  prompts: ...%s\n", Transcript().substr(Transcript().size() > 300 ? Transcript().size() - 300 : 0).c_str());
          std::printf("  model parts differing from before: %s; from done: %s\n", PartsDiffering(after.project, before.project).c_str(),
                      PartsDiffering(after.project, done.project).c_str());
          std::printf("  refused at:\n%s", refusals::Where().c_str());
        }
        ++tally.faults;
        ADD_FAILURE() << road.name << ", allocation " << n << " of " << tally.seen << " refused: " << fault;
        if (tally.faults >= 3) break;  // one road's fault told three times is enough
      }
      GoBack(road);
      if (!fired) break;  // the road made fewer allocations than counted: it was done
    }
    if (std::getenv("SWEEP_TIME")) std::printf("snapshots %.2f s, refused roads %.2f s, back %.2f s\n", snapshotTime_, roadTime_, backTime_);
    std::printf("%-48s %7ld allocations, %4d refused: %4d done, %4d told, %3d partial, %3d faults\n", road.name,
                tally.seen, tally.refused, tally.done, tally.told, tally.partial, tally.faults);
    std::fflush(stdout);
    return tally;
  }

 protected:
  void BeginRun() {
    refusals::Pause pause;
    // Runs a while apart, as a user's are: alerts held back for a few ticks show again.
    host::headless::AdvanceClock(1000);
    RecordedAlerts().clear();
    RecordedErrors().clear();
    shown_.clear();
    left_.clear();
    mark_ = MarkJournal(slot_);
    lastObject_ = slot_ >= 0 && W().project.lastObject ? *W().project.lastObject : -1;
  }
  // What the run left open: a dialog, a tool waiting for input.
  std::string EndRun() {
    refusals::Pause pause;
    std::string left = left_;
    if (gDialogDepth >= 0) {
      left += "a dialog open; ";
      for (int i = 0; i < 5 && gDialogDepth >= 0; ++i) {
        win32::PostMessageA(gDialogWindows[gDialogDepth], win32::WM_COMMAND, cancel, 0);
        Pump();
      }
    }
    if (gToolInputActive) {
      left += "a tool waiting; ";
      host::headless::PressKey(win32::VK_ESCAPE);
      Pump();
    }
    return left;
  }
  void GoBack(const Road& road) {
    refusals::Pause pause;
    Timed timed(&backTime_);
    if (road.back)
      road.back(*this);
    else
      UndoRoad();
    Pump();
  }

 public:
  // The journal undone back to where it stood before the road, nothing picked.
  void UndoRoad() {
    if (mark_.window < 0) return;
    ReturnToJournalMark(mark_, true, 1);
    ClearPickList(slot_, W().pickList, 1);
  }

 protected:

  struct Timed {
    explicit Timed(double* total) : total_(total), start_(std::chrono::steady_clock::now()) {}
    ~Timed() { *total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    double* total_;
    std::chrono::steady_clock::time_point start_;
  };
  double snapshotTime_ = 0, roadTime_ = 0, backTime_ = 0;
  apptest::TempFolder files_;
  std::vector<std::int32_t> shown_;  // dialogs the program showed that no step was for
  std::string left_;
  JournalMark mark_;
  std::int32_t lastObject_ = -1;

 private:
  void Post(const Input& in) {
    if (!in.click) {
      host::headless::Type(in.text);
      host::headless::PressKey(win32::VK_RETURN);
      return;
    }
    const win32::POINT at = apptest::ScreenPoint(W().window, Local(in.at));
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(at.x, at.y);
    host::headless::Click(at.x, at.y);
  }
};

}  // namespace sweep
