// Every hook slot the program's code calls through is set once the program has started, as
// ./run.sh starts it, save the few that an operation sets for its own run and those that only
// tests watch. The slots are found in the sources (every function pointer, every table of
// them and every upward interface, defined at namespace scope), so a new hook is checked from
// the day it is written: the table below must say how it is set.
#include "files/projectmaterials.h"
#include "kernel/hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/alerts.h"
#include "base/appsettings.h"
#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/drawstate.h"
#include "base/errors.h"
#include "base/listpalettes.h"
#include "base/menuupdates.h"
#include "base/progress.h"
#include "base/stripicons.h"
#include "base/windowservices.h"
#include "bench/scratch_window.h"
#include "display/scenememory.h"
#include "files/openproject.h"
#include "files/projectfile.h"
#include "files/readchecks.h"
#include "files/rendersettingsimage.h"
#include "files/targa.h"
#include "input/toolinput.h"
#include "materials/textures.h"
#include "model/attributeservices.h"
#include "model/clipboard.h"
#include "model/coloruses.h"
#include "model/copyname.h"
#include "model/grouptools.h"
#include "model/journalrecords.h"
#include "model/layers.h"
#include "model/paletterefreshes.h"
#include "model/undo.h"
#include "model/unitsystems.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "render/displaydriver.h"
#include "render/kernelstart.h"
#include "render/renderscene.h"
#include "render/shadingroutines.h"
#include "shell/conewindow.h"
#include "solids/seamround.h"
#include "symbols/instancesettings.h"
#include "symbols/palettehooks.h"
#include "symbols/thumbnails.h"
#include "testpaths.h"
#include "tests/app/shell_fixture.h"
#include "tests/base/source_scan.h"
#include "text/textbuilder.h"
#include "toolbox/dialogs.h"
#include "toolbox/menus.h"
#include "toolbox/minimised.h"
#include "toolbox/quickdraw.h"
#include "toolbox/upward.h"
#include "toolbox/windows.h"
#include "tools/generate/meshdeform.h"
#include "tools/materials/mappingplacement.h"
#include "tools/options/prefsdialogs.h"
#include "tools/options/queryhooks.h"
#include "tools/symbols/previewdraw.h"
#include "ui/dialogkit.h"
#include "ui/prompts.h"
#include "ui/toolpalettes.h"
#include "ui/toolprompts.h"
#include "ui/toolservices.h"
#include "views/displayhooks.h"
#include "views/feedback.h"
#include "views/previewpanes.h"

namespace {

using sourcescan::Kind;
using sourcescan::Token;
using Tokens = std::vector<Token>;

// ---------------------------------------------------------------------------------------------
// The hook slots the sources define.

bool IsPunct(const Token& t, const char* p) { return t.kind == Kind::punct && t.text() == p; }
bool IsWord(const Token& t, const char* w) { return t.kind == Kind::identifier && t.text() == w; }

// `T * name` or `const T * name` at i, T a table: a pointer to one, which a layer above may point
// elsewhere. Answers the name's index, 0 when not.
std::size_t TablePointer(const Tokens& t, std::size_t i, std::size_t end,
                         const std::set<std::string, std::less<>>& tables) {
  if (i < end && IsWord(t[i], "const")) ++i;
  if (i + 2 < end && tables.count(t[i].text()) && IsPunct(t[i + 1], "*") && t[i + 2].kind == Kind::identifier &&
      !(i + 3 < end && IsPunct(t[i + 3], "(")))
    return i + 2;
  return 0;
}

// `( * name ) (` at i: a function pointer's declarator.
bool PointerDeclarator(const Tokens& t, std::size_t i) {
  return i + 4 < t.size() && IsPunct(t[i], "(") && IsPunct(t[i + 1], "*") && t[i + 2].kind == Kind::identifier &&
         IsPunct(t[i + 3], ")") && IsPunct(t[i + 4], "(");
}

struct Found {
  std::string name, path;
};

struct Walk {
  std::vector<Found> slots;
  std::vector<Found> externs;  // slots a header declares extern, other than upward interfaces
  std::set<std::string, std::less<>> pointerTypes, tables;
  std::set<std::string, std::less<>> assigned;  // names given something other than nullptr
};

Walk FindSlots() {
  const std::string root = KELVQ_SOURCE_DIR;
  std::vector<std::string> folders;
  // The kernel's own routine tables are its business; it reaches the application through
  // one table, checked below by name.
  for (const std::string& f : sourcescan::LayerFolders(root))
    if (f != "platform" && f != "kernel") folders.push_back(f);
  const std::vector<sourcescan::SourceFile> files = sourcescan::ReadSources(root, folders);
  Walk walk;
  // The function pointer types: `using T = R (*)(...)` and `typedef R (*T)(...)`.
  for (const auto& f : files) {
    const Tokens& t = f.tokens;
    for (std::size_t i = 0; i + 6 < t.size(); ++i) {
      if (IsWord(t[i], "using") && t[i + 1].kind == Kind::identifier && IsPunct(t[i + 2], "=")) {
        for (std::size_t k = i + 3; k + 3 < t.size() && !IsPunct(t[k], ";"); ++k)
          if (IsPunct(t[k], "(") && IsPunct(t[k + 1], "*") && IsPunct(t[k + 2], ")") && IsPunct(t[k + 3], "(")) {
            walk.pointerTypes.emplace(t[i + 1].text());
            break;
          }
      }
      if (IsWord(t[i], "typedef"))
        for (std::size_t k = i + 1; k + 4 < t.size() && !IsPunct(t[k], ";"); ++k)
          if (PointerDeclarator(t, k)) {
            walk.pointerTypes.emplace(t[k + 2].text());
            break;
          }
    }
  }
  // The tables: structures whose every member is a function pointer.
  for (const auto& f : files) {
    const Tokens& t = f.tokens;
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
      if (!IsWord(t[i], "struct") || t[i + 1].kind != Kind::identifier || !IsPunct(t[i + 2], "{")) continue;
      const std::size_t close = sourcescan::Closing(t, i + 2);
      bool all = true;
      int members = 0;
      for (std::size_t k = i + 3; k < close;) {
        std::size_t end = k;
        for (int depth = 0; end < close; ++end) {
          if (IsPunct(t[end], "(") || IsPunct(t[end], "[") || IsPunct(t[end], "{")) ++depth;
          if (IsPunct(t[end], ")") || IsPunct(t[end], "]") || IsPunct(t[end], "}")) --depth;
          if (depth == 0 && IsPunct(t[end], ";")) break;
        }
        if (end > k) {
          bool pointer = walk.pointerTypes.count(t[k].text()) > 0;
          for (std::size_t m = k; m < end && !pointer; ++m) pointer = PointerDeclarator(t, m);
          all = all && pointer;
          ++members;
        }
        k = end + 1;
      }
      if (all && members > 0) walk.tables.emplace(t[i + 1].text());
    }
  }
  // The slots the headers declare extern: `extern T name;` or `extern R (*name)(...);`.
  for (const auto& f : files) {
    if (!f.header) continue;
    const Tokens& t = f.tokens;
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
      if (!IsWord(t[i], "extern") || IsPunct(t[i + 1], "{") || t[i + 1].kind == Kind::literal) continue;
      std::size_t end = i + 1;
      while (end < t.size() && !IsPunct(t[end], ";")) ++end;
      std::size_t a = i + 1;
      if (const std::size_t at = TablePointer(t, a, end, walk.tables)) {
        walk.externs.push_back({std::string(t[at].text()), f.path});
        continue;
      }
      while (a < end && (IsWord(t[a], "const") || IsWord(t[a], "inline"))) ++a;
      if (a + 1 >= end) continue;
      bool pointer = false;
      for (std::size_t k = a; k < end && !pointer; ++k)
        if (PointerDeclarator(t, k)) {
          walk.externs.push_back({std::string(t[k + 2].text()), f.path});
          pointer = true;
        }
      if (!pointer && (walk.pointerTypes.count(t[a].text()) || walk.tables.count(t[a].text())) &&
          t[a + 1].kind == Kind::identifier && !IsPunct(t[a + 2], "("))
        walk.externs.push_back({std::string(t[a + 1].text()), f.path});
    }
  }
  // The slots: variables of those kinds defined at namespace scope in the sources.
  for (const auto& f : files) {
    if (f.header) continue;
    const Tokens& t = f.tokens;
    for (std::size_t i = 0; i + 2 < t.size(); ++i) {
      if (t[i].kind != Kind::identifier) continue;
      // A table's entry given a value counts for the table: name[...] = value.
      std::size_t at = i + 1;
      if (IsPunct(t[at], "[")) {
        int depth = 0;
        for (; at < t.size(); ++at) {
          if (IsPunct(t[at], "[")) ++depth;
          if (IsPunct(t[at], "]") && --depth == 0) break;
        }
        ++at;
      }
      if (at + 1 < t.size() && IsPunct(t[at], "=") && !IsPunct(t[at + 1], "=") && !IsWord(t[at + 1], "nullptr"))
        walk.assigned.emplace(t[i].text());
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (IsPunct(t[i], "}")) {  // the end of a namespace
        start = i + 1;
        continue;
      }
      if (IsPunct(t[i], "{")) {
        bool space = false;
        for (std::size_t k = start; k < i; ++k) space = space || IsWord(t[k], "namespace") || IsWord(t[k], "extern");
        if (space) {  // namespaces are looked into
          start = i + 1;
          continue;
        }
        i = sourcescan::Closing(t, i);
        // A body ends the statement; an initialiser or a type's members do not.
        if (i + 1 < t.size() && !IsPunct(t[i + 1], ";") && !IsPunct(t[i + 1], ",")) start = i + 1;
        continue;
      }
      if (!IsPunct(t[i], ";")) continue;
      std::size_t a = start;
      start = i + 1;
      while (a < i && (IsWord(t[a], "static") || IsWord(t[a], "inline") || IsPunct(t[a], "[") || IsPunct(t[a], "]") ||
                       IsWord(t[a], "maybe_unused")))
        ++a;
      if (const std::size_t at = TablePointer(t, a, i, walk.tables)) {
        walk.slots.push_back({std::string(t[at].text()), f.path});
        continue;
      }
      if (a >= i || IsWord(t[a], "using") || IsWord(t[a], "typedef") || IsWord(t[a], "extern") ||
          IsWord(t[a], "const") || IsWord(t[a], "constexpr") || IsWord(t[a], "template") || IsWord(t[a], "struct"))
        continue;
      // `R (*name)(...)`, the declarator outside any brackets (not a parameter's).
      for (std::size_t k = a, depth = 0; k < i; ++k) {
        if (depth == 0 && PointerDeclarator(t, k)) {
          walk.slots.push_back({std::string(t[k + 2].text()), f.path});
          break;
        }
        if (IsPunct(t[k], "(") || IsPunct(t[k], "[")) ++depth;
        if ((IsPunct(t[k], ")") || IsPunct(t[k], "]")) && depth > 0) --depth;
      }
      // `T name`, T a pointer type or a table (not a routine answering one).
      if ((walk.pointerTypes.count(t[a].text()) || walk.tables.count(t[a].text())) && a + 1 < i &&
          t[a + 1].kind == Kind::identifier && !(a + 2 < i && IsPunct(t[a + 2], "(")))
        walk.slots.push_back({std::string(t[a + 1].text()), f.path});
      // `UpwardInterface<Table> name(...)`: an upward interface (toolbox/upward.h).
      if (IsWord(t[a], "UpwardInterface") && a + 4 < i && IsPunct(t[a + 1], "<") && IsPunct(t[a + 3], ">") &&
          t[a + 4].kind == Kind::identifier)
        walk.slots.push_back({std::string(t[a + 4].text()), f.path});
    }
  }
  return walk;
}

// ---------------------------------------------------------------------------------------------
// What the program does with each slot.

enum class How {
  startUp,       // set by the start-up, for good
  perOperation,  // set by the operation that needs it while it runs; null otherwise
  scoped,        // the real routine from the start, stood in for by a scoped setter for a while
  watched,       // watched by tests only: nothing the program does waits on it
  unused,        // a toolbox facility the program has no use for
};

// Whether every pointer of a slot is set: one pointer, or a table of them.
template <class T>
std::function<bool()> Set(const T& slot) {
  return [&slot] {
    std::uintptr_t words[sizeof(T) / sizeof(std::uintptr_t)];
    static_assert(sizeof words == sizeof(T), "a slot holds pointers only");
    std::memcpy(words, &slot, sizeof words);
    for (std::uintptr_t w : words)
      if (!w) return false;
    return true;
  };
}
// Clears the slot, and the function that puts back what it held.
template <class T>
std::function<std::function<void()>()> Clear(T& slot) {
  return [&slot] {
    const T kept = slot;
    std::memset(static_cast<void*>(&slot), 0, sizeof slot);
    return std::function<void()>([&slot, kept] { slot = kept; });
  };
}

struct Slot {
  const char* name;
  How how;
  std::function<bool()> set;                     // for a slot the start-up sets
  std::function<std::function<void()>()> clear;  // idem, when the test can reach it
  const char* why = "";
  bool interface = false;  // an upward interface (toolbox/upward.h)
};

std::pair<DialogUpdateHook, DialogUpdateHook> DialogUpdateHooks() {
  std::pair<DialogUpdateHook, DialogUpdateHook> hooks;
  GetDialogUpdateHooks(&hooks.first, &hooks.second);
  return hooks;
}

#define KQ_SLOT(name) #name, How::startUp, Set(name), Clear(name)

// An upward interface is set when it is installed with every routine; clearing it
// uninstalls it.
template <class Table>
std::function<bool()> SetInterface(const UpwardInterface<Table>& i) {
  return [&i] { return i.Installed() && Set(i.Get())(); };
}
template <class Table>
std::function<std::function<void()>()> ClearInterface(UpwardInterface<Table>& i) {
  return [&i] {
    const bool was = i.Installed();
    const Table kept = was ? i.Get() : Table{};
    i.Uninstall();
    return std::function<void()>([&i, was, kept] {
      if (was) i.Install(kept);
    });
  };
}

#define KQ_INTERFACE(name) #name, How::startUp, SetInterface(name), ClearInterface(name), "", true

// The slots the toolbox keeps behind its own routines are read through those.
std::vector<Slot> Slots() {
  return {
      // The layers below reach the shell, the palettes and the views through these.
      {"gEventHandler", How::startUp, [] { return CurrentEventHandler() != nullptr; }, nullptr},
      // The routines a few tools call through, so that tests can stand in for the keyboard.
      {"gMapPreviewModifiers", How::scoped, nullptr, nullptr, "the key map; the placement's Option-only pass"},
      {"gMapPreviewNextClick", How::scoped, nullptr, nullptr, "the next click in the mapping dialog's pane"},
      {"gPreviewOptionHeld", How::scoped, nullptr, nullptr, "the Option key the preview panes read"},
      {"gPreviewSegmentProc", How::scoped, nullptr, nullptr, "the symbol preview's lines; a pane that records edges"},
      // The upward interfaces of the model and the engines.
      {KQ_INTERFACE(gModelViewNotices)},
      {KQ_INTERFACE(gModelCacheReleases)},
      {KQ_INTERFACE(gModelPaletteRefreshes)},
      {KQ_INTERFACE(gObjectAttributeServices)},
      {KQ_INTERFACE(gSurfaceStyleListRoutines)},
      {KQ_INTERFACE(gWindowRenderRecords)},
      {KQ_INTERFACE(gJournalRecordHooks)},
      {KQ_INTERFACE(gDisplayHooks)},
      {KQ_INTERFACE(gObjectSnapping)},
      {KQ_INTERFACE(gRenderMemoryReleases)},
      {KQ_INTERFACE(gUndoReplayEvents)},
      {KQ_INTERFACE(gDialogKit)},
      {KQ_INTERFACE(gProgramServices)},
      {KQ_INTERFACE(gListPaletteOwners)},
      {KQ_INTERFACE(gMenuUpdates)},
      {KQ_INTERFACE(gWindowServices)},
      {KQ_INTERFACE(gProjectFileMaterials)},
      {KQ_INTERFACE(gLibraryFileSearch)},
      {KQ_INTERFACE(gRenderMessages)},
      {KQ_INTERFACE(gShaderDialogProcs)},
      {KQ_INTERFACE(gRenderRegionTracking)},
      {KQ_INTERFACE(gRoundingMeshGenerator)},
      {KQ_INTERFACE(gSymbolsPaletteRoutines)},
      {KQ_INTERFACE(gSymbolLevelDisplay)},
      {KQ_INTERFACE(gTextEditing)},
      {KQ_INTERFACE(gTextFieldKeys)},
      {KQ_INTERFACE(gPreferencesFiles)},
      {KQ_INTERFACE(gQueryRebuilds)},
      {KQ_INTERFACE(gToolServices)},
      // The toolbox's.
      {KQ_SLOT(DrawingHooks)},
      {"gMinimisedIconCallback", How::startUp, [] { return GetMinimisedIconCallback() != nullptr; }, nullptr},
      {"gAlertCallback", How::startUp, [] { return GetAlertCallback() != nullptr; }, nullptr},
      {"gUpdateCallback", How::startUp, [] { return GetUpdateCallback() != nullptr; }, nullptr},
      {"gQuitCallback", How::startUp, [] { return GetQuitCallback() != nullptr; }, nullptr},
      {"gBeforeDialog", How::startUp, [] { return DialogUpdateHooks().first != nullptr; }, nullptr},
      {"gAfterDialog", How::startUp, [] { return DialogUpdateHooks().second != nullptr; }, nullptr},
      {"gIconNameCallback", How::unused, nullptr, nullptr,
       "the document windows' icons come from the minimised-icon callback the start-up sets"},
      // Set by an operation for its own run.
      {"gAfterDrawHook", How::perOperation, nullptr, nullptr,
       "a preview or a text-line drag redraws itself after a window"},
      {"gInstanceSceneRoutines", How::perOperation, nullptr, nullptr,
       "the display's composer routines for the length of one instance walk"},
      {"gLevelFilters", How::perOperation, nullptr, nullptr, "the filter of each dialog level while its dialog runs"},
      {"gEnvEvaluate", How::perOperation, nullptr, nullptr, "the environment of the render being made"},
      {"gEnvLookup", How::perOperation, nullptr, nullptr, "the environment of the render being made"},
      {"gNetPreviousUpdate", How::perOperation, nullptr, nullptr, "the update callback the control-net edit put aside"},
      {"gPreviewCursorHook", How::perOperation, nullptr, nullptr, "the render preview while it runs"},
      {"gPreviewDialogFilter", How::perOperation, nullptr, nullptr, "the render preview while it runs"},
      {"gPreviewPollHook", How::perOperation, nullptr, nullptr, "the render preview while it runs"},
      {"gSpinHook", How::perOperation, nullptr, nullptr, "the progress window's poll while a job is watched"},
      {"gTextureProgressHook", How::perOperation, nullptr, nullptr, "the style update panel while textures are made"},
      // Watched by tests.
      {"gProgressPhaseObserver", How::watched, nullptr, nullptr, "tests read the phases a job goes through"},
      {"gSpinStepHook", How::watched, nullptr, nullptr, "tests count the busy cursor's frames"},
  };
}

#undef KQ_SLOT
#undef KQ_INTERFACE

// The kernel reaches the application through its hook table alone.
bool KernelHooksSet() {
  const LiHooks* hooks = LiGetHooks();
  return hooks && Set(*hooks)();
}

using apptest::ShellTest;

TEST(HookSlots, EverySlotTheSourcesDefineIsKnown) {
  const Walk walk = FindSlots();
  // The walk must see the kinds of slot the program has.
  for (const char* type : {"ReplayEventPass", "UpdateCallback", "AfterDrawHook"})
    EXPECT_TRUE(walk.pointerTypes.count(type)) << type;
  for (const char* table : {"JournalRecordHooks", "ListPaletteOwners", "DisplayHooks"})
    EXPECT_TRUE(walk.tables.count(table)) << table;
  std::map<std::string, int> known;
  for (const Slot& s : Slots()) ++known[s.name];
  std::set<std::string> found;
  for (const Found& f : walk.slots) {
    found.insert(f.name);
    EXPECT_EQ(known[f.name], 1) << f.path << " defines the hook slot " << f.name
                                << ": say in this test how the program sets it";
  }
  for (const auto& [name, count] : known) EXPECT_TRUE(found.count(name)) << name << " is not in the sources any more";
  // An operation's own slot is set by the program's code, not by tests alone.
  for (const Slot& s : Slots()) {
    if (s.how != How::perOperation && s.how != How::scoped) continue;
    EXPECT_TRUE(walk.assigned.count(s.name)) << "nothing in the program sets " << s.name;
  }
}

// A lower layer calls up through an upward interface: installed once by its owner, checked
// on each call, faked whole by a test. A hook left loose is one more global a test must
// know to set, and nothing names it when the start-up forgets it. These are not upward
// calls, or an operation sets them for its own run; each says why.
struct Loose {
  const char* name;
  bool declaredExtern;  // a global other files reach by name, not through a setter
  const char* why;
};
constexpr Loose kLooseHooks[] = {
    {"DrawingHooks", true, "the toolbox's own dispatch of the drawing calls to the port's routines"},
    {"gAlertCallback", false, "the toolbox's own callback (its setter and getter), as the managers it stands in for take"},
    {"gUpdateCallback", false, "the toolbox's own callback (its setter and getter)"},
    {"gQuitCallback", false, "the toolbox's own callback (its setter and getter)"},
    {"gBeforeDialog", false, "the dialog runner's call before each dialog (a setter and getter): set late in start-up, "
                             "once the windows whose updates it holds back exist"},
    {"gAfterDialog", false, "the dialog runner's call after each dialog (a setter and getter): set with the one before"},
    {"gMinimisedIconCallback", false, "the toolbox's own callback (its setter and getter)"},
    {"gEventHandler", false, "the program's handler from start-up, the cone of vision's filter while its window is "
                             "open: a setter and getter with a scoped form"},
    {"gEnvLookup", true, "the environment of the render being made, set and read within the render road"},
    {"gEnvEvaluate", true, "the environment of the render being made, set and read within the render road"},
};

const Loose* LooseHook(std::string_view name) {
  for (const Loose& l : kLooseHooks)
    if (name == l.name) return &l;
  return nullptr;
}

TEST(HookSlots, NoStartUpHookLiesOutsideAnInterface) {
  const Walk walk = FindSlots();
  std::set<std::string, std::less<>> externs;
  for (const Found& f : walk.externs) {
    externs.insert(f.name);
    const Loose* l = LooseHook(f.name);
    EXPECT_TRUE(l && l->declaredExtern)
        << f.path << " declares the hook " << f.name
        << " extern: gather it into an upward interface (toolbox/upward.h), or give it "
           "a setter and getter when an operation sets it for its run";
  }
  for (const Slot& s : Slots()) {
    if (s.how == How::startUp && !s.interface) {
      EXPECT_TRUE(LooseHook(s.name)) << s.name << " is a start-up hook outside an upward interface";
    }
  }
  // The list holds no more than it must, and the walk sees the externs it lets stand.
  std::set<std::string, std::less<>> known;
  for (const Slot& s : Slots()) known.emplace(s.name);
  for (const Loose& l : kLooseHooks) {
    EXPECT_TRUE(known.count(l.name)) << l.name << " is not a hook slot any more";
    EXPECT_EQ(externs.count(l.name), l.declaredExtern ? 1u : 0u)
        << l.name << (l.declaredExtern ? " is no longer found declared extern" : " is declared extern again");
    EXPECT_GT(std::strlen(l.why), 0u) << l.name;
  }
}

TEST_F(ShellTest, TheStartUpSetsEveryHookSlot) {
  for (const Slot& s : Slots()) {
    if (s.how != How::startUp) continue;
    EXPECT_TRUE(s.set()) << s.name << " is not set once the program has started";
  }
  EXPECT_TRUE(KernelHooksSet()) << "the kernel's hooks are not all set once the program has started";
}

// The benchmarks' scratch project starts the way the program does: the layers below reach the
// application's routines through the same hooks, or a tool journals nothing.
TEST(HookSlots, TheBenchmarksScratchWindowSetsTheStartUpsHooks) {
  std::vector<std::function<void()>> putBack;
  auto clearAll = [&] {
    for (const Slot& s : Slots())
      if (s.clear) putBack.push_back(s.clear());
  };
  clearAll();
  for (UpwardInterfaceBase* i : UpwardInterfaceBase::All()) i->Uninstall();
  InstallHooks();
  std::vector<const char*> installed;
  for (const Slot& s : Slots())
    if (s.clear && s.set()) installed.push_back(s.name);
  const std::size_t interfaces = UpwardInterfaceBase::All().size() - UpwardInterfaceBase::Missing().size();
  EXPECT_GT(installed.size() + interfaces, 50u);
  clearAll();
  for (UpwardInterfaceBase* i : UpwardInterfaceBase::All()) i->Uninstall();
  {
    ScratchWindow scratch;
    for (const Slot& s : Slots()) {
      if (!s.clear || std::find(installed.begin(), installed.end(), s.name) == installed.end()) continue;
      EXPECT_TRUE(s.set()) << s.name << " is not set in the benchmarks' scratch window";
    }
    for (const char* name : UpwardInterfaceBase::Missing())
      ADD_FAILURE() << "the interface " << name << " is not installed in the benchmarks' scratch window";
  }
  for (auto it = putBack.rbegin(); it != putBack.rend(); ++it) (*it)();
  // The interfaces stay as the start-up installs them, as after any test that starts the
  // program; one it left out is put back empty.
  for (UpwardInterfaceBase* i : UpwardInterfaceBase::All())
    if (!i->Installed()) i->InstallEmpty();
}

}  // namespace
