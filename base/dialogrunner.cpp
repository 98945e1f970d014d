#include "base/dialogrunner.h"

#include <climits>
#include <cstring>
#include <new>

#include "base/busy.h"
#include "base/errors.h"
#include "platform/checkedcasts.h"
#include "platform/win32/resources.h"
#include "toolbox/events.h"
#include "toolbox/memory.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/windows.h"

UpwardInterface<DialogKit> gDialogKit("DialogKit");

namespace {

DialogUpdateHook gBeforeDialog = nullptr;
DialogUpdateHook gAfterDialog = nullptr;
std::int32_t gStoresFreed = 0;

enum class PushResult { pushed, refused, full };

// Each level's own filter: the level holds the guard that calls it.
DialogFilterProc gLevelFilters[kDialogLevels] = {};
std::int16_t GuardedDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);

// A level's result before its dialog answered: the answer is then the item that ends it.
constexpr std::int32_t kNoResult = INT32_MIN;

bool ValidLevel(std::int16_t level) { return level >= 0 && level < kDialogLevels; }

DialogValueStore* StoreOf(std::int16_t level) {
  return ValidLevel(level) ? static_cast<DialogValueStore*>(gDialogLevels[level].valueStore) : nullptr;
}

PushResult Push(std::int32_t id) {
  // Ten levels are the most the stack holds: a further dialog is refused.
  if (gDialogDepth >= kDialogLevels - 1) {
    win32::Beep(static_cast<win32::DWORD>(gBeepFrequency), ClampToInteger<win32::DWORD>(2 * gBeepLength));
    return PushResult::full;
  }
  WindowPtr port = CurrentPort();
  ++gDialogDepth;
  if (!FindDialogTemplate(id)) {
    --gDialogDepth;
    return PushResult::refused;
  }
  DialogProcPtr dialogProc = nullptr;
  const DialogKit kit = gDialogKit.Get();
  DialogFilterProc filterProc = kit.defaultFilter;
  if (kit.dialogProcs) kit.dialogProcs(id, &dialogProc, &filterProc);
  if (!dialogProc) {
    --gDialogDepth;
    return PushResult::refused;
  }
  DialogLevel& level = gDialogLevels[gDialogDepth];
  level.dialogProc = dialogProc;
  gLevelFilters[gDialogDepth] = filterProc;
  level.filterProc = filterProc ? GuardedDialogFilter : nullptr;
  level.dialogId = id;
  level.savedPort = port;
  level.savedCursor = gCursorKind;
  level.defaultFilter = filterProc && filterProc == kit.defaultFilter ? 1 : 0;
  level.valueStore = nullptr;
  level.storeWanted = 0;
  level.result = kNoResult;
  level.state = kDialogCreated;
  gDialogWindows[gDialogDepth] = nullptr;
  SetDialogOpening();
  gCursorKind = -1;
  SetCursorKind(0);
  return PushResult::pushed;
}

}  // namespace

namespace {
bool gDialogScript = false;
}  // namespace

void SetDialogScript(bool on) { gDialogScript = on; }

std::vector<std::int16_t>& RecordedDialogs() {
  static std::vector<std::int16_t> ids;
  return ids;
}

std::deque<std::int32_t>& ScriptedDialogResults() {
  static std::deque<std::int32_t> results;
  return results;
}

std::int32_t RunDialog(std::int32_t id) {
  if (gDialogScript) {
    RecordedDialogs().push_back(static_cast<std::int16_t>(id));
    std::int32_t result = -1;
    if (!ScriptedDialogResults().empty()) {
      result = ScriptedDialogResults().front();
      ScriptedDialogResults().pop_front();
    }
    return result;
  }
  if (gBeforeDialog) gBeforeDialog();
  std::int32_t result = 0;
  switch (Push(id)) {
    case PushResult::pushed: {
      std::int16_t level = gDialogDepth;
      const std::int32_t ended = DoDialogBox(gDialogLevels[level].savedPort);
      // A dialog that ended by another road than its end item (the guard's end when its
      // set-up found no memory, the loop ending under it) still gives its place back.
      if (auto release = gDialogKit->releasePosition; release && gDialogLevels[level].state != kDialogEnding)
        release(nullptr);
      result = gDialogLevels[level].result;
      // Ended by the platform's end call alone: its item is the answer.
      if (result == kNoResult) result = ended >= 0 ? ended : 0;
      PopDialogLevel();
      break;
    }
    case PushResult::full:
      result = cancel;
      break;
    case PushResult::refused:
      break;
  }
  if (gAfterDialog) gAfterDialog();
  return result;
}

void SetDialogUpdateHooks(DialogUpdateHook before, DialogUpdateHook after) {
  gBeforeDialog = before;
  gAfterDialog = after;
}

void GetDialogUpdateHooks(DialogUpdateHook* before, DialogUpdateHook* after) {
  *before = gBeforeDialog;
  *after = gAfterDialog;
}

DialogFilterProc DialogLevelFilter(std::int16_t level) { return ValidLevel(level) ? gLevelFilters[level] : nullptr; }

std::int16_t PushDialogLevel(std::int32_t id) { return Push(id) == PushResult::pushed ? 1 : 0; }

namespace {

// The level whose dialog a message is for: the one showing that window, else the newest
// (a dialog being made has no window of its level yet).
std::int16_t LevelOf(win32::HWND dialog) {
  for (std::int16_t l = gDialogDepth; l >= 0; --l)
    if (gDialogWindows[l] == dialog) return l;
  return gDialogDepth;
}

// Every dialog procedure runs through here: work that finds no memory is told and the
// dialog goes on (one that could not even be made ends as cancelled), never unwinding
// through the system's modal loop, which would leave the dialog half gone.
win32::INT_PTR GuardedDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  const std::int16_t level = LevelOf(dialog);
  if (!ValidLevel(level) || !gDialogLevels[level].dialogProc) return win32::FALSE;
  try {
    return gDialogLevels[level].dialogProc(dialog, message, wParam, lParam);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(gDialogLevels[level].dialogId, 0);
    if (message == win32::WM_INITDIALOG) {
      gDialogLevels[level].result = cancel;
      win32::EndDialog(dialog, cancel);
    }
    return win32::TRUE;
  }
}

// A filter's work that finds no memory is told, as the dialog procedure's is, and the
// event goes no further (an update is left to the window's own drawing): the dialog
// goes on rather than being unwound out of the system's modal loop.
std::int16_t GuardedDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  const std::int16_t level = LevelOf(dialog);
  if (!ValidLevel(level) || !gLevelFilters[level]) return 0;
  try {
    return gLevelFilters[level](dialog, event, item);
  } catch (const std::bad_alloc&) {
    ReportMemoryError(gDialogLevels[level].dialogId, 0);
    if (item) *item = -1;
    return event && event->what == updateEvt ? 0 : 1;
  }
}

}  // namespace

std::int32_t DoDialogBox(WindowPtr parent) {
  if (!ValidLevel(gDialogDepth)) return 0;
  DialogLevel& level = gDialogLevels[gDialogDepth];
  win32::WORD name = level.dialogId == 0 ? 65001 : MapResourceId(static_cast<std::int16_t>(level.dialogId));
  const win32::INT_PTR ended = win32::DialogBoxParamA(win32::GetModuleHandleA(nullptr), win32::MAKEINTRESOURCEA(name),
                                                     parent, GuardedDialogProc, static_cast<win32::LPARAM>(level.dialogId));
  if (level.state == kDialogRecordRefused) {
    // Never made: told once, and answered as Cancel.
    ReportMemoryError(level.dialogId, 0);
    level.result = cancel;
  }
  if (level.result != kNoResult) return level.result;
  return ended >= 0 ? static_cast<std::int32_t>(ended) : -1;
}

void PopDialogLevel() {
  if (!ValidLevel(gDialogDepth)) return;
  DialogLevel& level = gDialogLevels[gDialogDepth];
  // A store the dialog did not release is released here, once.
  FreeDialogValueStore(gDialogDepth);
  SetCursorKind(level.savedCursor);
  if (level.savedPort && win32::IsWindow(level.savedPort)) SetPort(level.savedPort);
  gDialogWindows[gDialogDepth] = nullptr;
  gLevelFilters[gDialogDepth] = nullptr;
  --gDialogDepth;
  if (gDialogDepth < 0) RemoveDialogHook();
}

std::int16_t EndDialogOnItem(DialogPtr dialog, std::int16_t item) {
  if (item == 0) {
    win32::HWND focus = win32::GetFocus();
    if (!focus || !win32::IsChild(dialog, focus)) FocusDefaultItem(dialog);
    return item;
  }
  if (item != ok && item != cancel && item != -2) return item;
  ClearDialogOpening();
  std::int16_t level = GetDialogLevel(dialog);
  if (level < 0) level = gDialogDepth;
  if (item == -2) item = cancel;
  if (ValidLevel(level)) {
    gDialogLevels[level].state = kDialogEnding;
    FreeDialogValueStore(level);
    // A dialog that set no answer of its own answers the item that ended it.
    if (gDialogLevels[level].result == kNoResult) gDialogLevels[level].result = item;
  }
  if (auto release = gDialogKit->releasePosition) release(dialog);
  win32::EndDialog(dialog, item);
  return item;
}

void SetDialogResult(std::int16_t level, std::int32_t value) {
  if (ValidLevel(level)) gDialogLevels[level].result = value;
}

std::int16_t InitDialogValueStore(std::int16_t level, std::int32_t wanted) {
  if (!ValidLevel(level)) return -1;
  DialogLevel& l = gDialogLevels[level];
  if (wanted) {
    FreeDialogValueStore(level);
    auto* store = reinterpret_cast<DialogValueStore*>(NewPtr(sizeof(DialogValueStore)));
    if (!store || MemError() != noErr) {
      if (store) DisposePtr(reinterpret_cast<Ptr>(store));
      return -1;
    }
    store->count = 0;
    store->used = 0;
    l.valueStore = store;
  } else {
    l.valueStore = nullptr;
  }
  l.storeWanted = wanted;
  return 0;
}

void FreeDialogValueStore(std::int16_t level) {
  if (!ValidLevel(level) || !gDialogLevels[level].valueStore) return;
  DisposePtr(static_cast<Ptr>(gDialogLevels[level].valueStore));
  gDialogLevels[level].valueStore = nullptr;
  ++gStoresFreed;
}

std::int32_t DialogStoresFreed() { return gStoresFreed; }

std::int16_t GetDialogValue(std::int16_t level, std::int16_t slot, void* destination) {
  DialogValueStore* store = StoreOf(level);
  if (!store || slot <= 0 || slot > store->count || !destination) return 1;
  const auto& s = store->slots[slot - 1];
  std::memcpy(destination, store->data + s.offset, static_cast<std::size_t>(s.size));
  return 0;
}

std::int16_t GetDialogValuePtr(std::int16_t level, std::int16_t slot, void** destination) {
  DialogValueStore* store = StoreOf(level);
  if (!store || slot <= 0 || slot > store->count || !destination) return 1;
  *destination = store->data + store->slots[slot - 1].offset;
  return 0;
}

std::int16_t SetDialogValue(std::int16_t level, std::int16_t slot, std::int16_t size, const void* source) {
  DialogValueStore* store = StoreOf(level);
  if (!store || slot <= 0) return 1;
  if (slot <= store->count) {
    // A slot keeps the size it was created with.
    const auto& s = store->slots[slot - 1];
    if (source) std::memcpy(store->data + s.offset, source, static_cast<std::size_t>(s.size));
    return 0;
  }
  if (slot != store->count + 1 || store->count >= kDialogStoreSlots) return 3;
  if (size < 0 || size + store->used > kDialogStoreData) return 4;
  auto& s = store->slots[slot - 1];
  s.size = size;
  s.offset = store->used;
  store->used = static_cast<std::int16_t>(store->used + size);
  if (source) std::memcpy(store->data + s.offset, source, static_cast<std::size_t>(size));
  else std::memset(store->data + s.offset, 0, static_cast<std::size_t>(size));
  ++store->count;
  return 0;
}

std::int16_t FindDialogLevel(WindowPtr window) {
  for (std::int16_t level = 0; level <= gDialogDepth && level < kDialogLevels; ++level)
    if (gDialogWindows[level] == window) return level;
  return 0;
}

std::int16_t DeliverDialogUpdate(WindowPtr window) {
  // A filter that hands another window's update back here must not get it again:
  // levels already delivering are skipped, and a dialog's own window goes to its own
  // level alone.
  static std::uint16_t delivering = 0;
  std::int16_t own = -1;
  for (std::int16_t level = 0; level <= gDialogDepth && level < kDialogLevels; ++level)
    if (gDialogWindows[level] == window && gDialogLevels[level].filterProc) own = level;
  std::int16_t delivered = 0;
  std::int32_t refCon = GetWRefCon(window);
  for (std::int16_t level = 0; level <= gDialogDepth && level < kDialogLevels; ++level) {
    WindowPtr dialog = gDialogWindows[level];
    if (!dialog || !gDialogLevels[level].filterProc || GetWRefCon(dialog) != refCon) continue;
    if (own >= 0 && level != own) continue;
    const auto bit = static_cast<std::uint16_t>(1u << level);
    if (delivering & bit) continue;
    EventRecord event{};
    event.what = updateEvt;
    event.message = reinterpret_cast<std::intptr_t>(window);
    std::int16_t item = -1;
    delivering |= bit;
    gDialogLevels[level].filterProc(dialog, &event, &item);
    delivering &= static_cast<std::uint16_t>(~bit);
    delivered = 1;
  }
  return delivered;
}
