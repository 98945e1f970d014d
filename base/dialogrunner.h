// The modal dialog runner: every dialog of the program runs through RunDialog on
// the toolbox's ten-level dialog stack, with its procedures from the dispatch hook,
// the port and cursor saved around it, and an optional value store per level in
// which the dialog procedure keeps its working values between messages. It knows
// nothing of the dialogs themselves: the start-up hands it the dialog table and the
// dialog kit's default filter and placement through DialogKit below.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "toolbox/dialogs.h"
#include "toolbox/upward.h"

// Gives the dialog procedure and the filter procedure of a dialog id; leaves the
// dialog procedure empty for an id it does not serve.
using DialogDispatchHook = void (*)(std::int32_t id, DialogProcPtr* dialogProc, DialogFilterProc* filterProc);
using DialogUpdateHook = void (*)();
// Gives up the place a dialog took on the screen, as it ends.
using DialogReleaseHook = void (*)(DialogPtr dialog);

// The value store of one level: slots created in order, never removed.
constexpr int kDialogStoreSlots = 32;
constexpr int kDialogStoreData = 16384;
struct DialogValueStore {
  std::int16_t count;
  struct {
    std::int16_t size;
    std::int16_t offset;
  } slots[kDialogStoreSlots];
  std::uint8_t data[kDialogStoreData];
  std::int16_t used;
};
static_assert(sizeof(DialogValueStore) == 16516);

// The answer the dialog procedure gave with SetDialogResult, else the item that ended the
// dialog (1 OK, 2 Cancel, which the close box also gives); 0 when the dialog cannot run,
// 2 (Cancel) with a beep when ten levels are already open.
std::int32_t RunDialog(std::int32_t id);
void SetDialogUpdateHooks(DialogUpdateHook before, DialogUpdateHook after);
void GetDialogUpdateHooks(DialogUpdateHook* before, DialogUpdateHook* after);

// What the dialogs and alerts of every layer ask of the dialog table and the dialog kit
// above them, installed at start-up (InstallDialogKit, shell/dialogtable.h).
struct DialogKit {
  // GetDialogProcs (shell/dialogtable.h): a dialog id's procedures.
  DialogDispatchHook dialogProcs;
  // DefaultDialogFilter (ui/dialogkit.h): the filter a dialog gets unless its procedures
  // choose another (none: no filter).
  DialogFilterProc defaultFilter;
  // ReleaseDialogPosition (ui/dialogkit.h): gives up a dialog's place as it ends.
  DialogReleaseHook releasePosition;
  // PositionAlert (ui/dialogkit.h): an alert is placed over the dialog that runs, as
  // dialogs are.
  void (*positionAlert)(std::int16_t id);
  // NoteAlertDuringStartup (shell/startup.h): the splash an alert lay over is the shell's.
  void (*noteAlertDuringStartup)();
};
extern UpwardInterface<DialogKit> gDialogKit;
// 1 pushed, 0 not.
std::int16_t PushDialogLevel(std::int32_t id);
// The filter a level's dialog was given; the level itself calls it through a guard that
// tells a refused allocation by the memory alert.
DialogFilterProc DialogLevelFilter(std::int16_t level);
std::int32_t DoDialogBox(WindowPtr parent);
void PopDialogLevel();
// Answers the item (-2, the close box, becomes 2).
std::int16_t EndDialogOnItem(DialogPtr dialog, std::int16_t item);
void SetDialogResult(std::int16_t level, std::int32_t value);
// 0, or -1 when memory is short.
std::int16_t InitDialogValueStore(std::int16_t level, std::int32_t wanted);
// Frees the store once; a second call does nothing.
void FreeDialogValueStore(std::int16_t level);
// 0, or 1 (no store, slot 0, or a slot not in use).
std::int16_t GetDialogValue(std::int16_t level, std::int16_t slot, void* destination);
// Stores the address of the slot's data; 0 or 1.
std::int16_t GetDialogValuePtr(std::int16_t level, std::int16_t slot, void** destination);
// 0; 1 without a store or for slot 0; 3 for a slot out of order or beyond 32; 4 when
// the data area is full.
std::int16_t SetDialogValue(std::int16_t level, std::int16_t slot, std::int16_t size, const void* source);
// Its level, 0 when not found.
std::int16_t FindDialogLevel(WindowPtr window);
// 1 when a filter procedure was given the update.
std::int16_t DeliverDialogUpdate(WindowPtr window);

// How many value stores have been freed, for tests of the one release.
std::int32_t DialogStoresFreed();

// Scripted dialogs for tests that run model code without a screen: while on, a dialog
// is not shown; its id is recorded and it answers the next scripted result (-1,
// cancelled, when none is left).
void SetDialogScript(bool on);
std::vector<std::int16_t>& RecordedDialogs();
std::deque<std::int32_t>& ScriptedDialogResults();
