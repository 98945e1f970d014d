// Dialog Manager, in the least form the window procedures and the event manager
// need until it lands: the dialog stack with its levels, and the stack lookups.
#pragma once

#include <cstdint>

#include "platform/win32/user.h"
#include "toolbox/types.h"

struct EventRecord;

using DialogFilterProc = std::int16_t (*)(DialogPtr dialog, EventRecord* event, std::int16_t* item);
using DialogProcPtr = win32::INT_PTR (*)(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);

// One level of the modal dialog stack.
struct DialogLevel {
  DialogProcPtr dialogProc;
  DialogFilterProc filterProc;
  std::int32_t dialogId;
  void* valueStore;
  WindowPtr savedPort;
  std::int32_t savedCursor;
  std::int32_t result;
  std::int32_t storeWanted;
  std::int32_t state;  // the run state kept by the dialog window procedures
  std::int32_t defaultFilter;
};

// Run states of a level.
constexpr std::int32_t kDialogCreated = 0;
constexpr std::int32_t kDialogInitialising = 1;
constexpr std::int32_t kDialogRunning = 2;
constexpr std::int32_t kDialogDefaultProcessing = 3;
constexpr std::int32_t kDialogEnding = 4;

constexpr int kDialogLevels = 10;
extern std::int16_t gDialogDepth;  // -1 when no dialog runs
extern WindowPtr gDialogWindows[kDialogLevels];
extern DialogLevel gDialogLevels[kDialogLevels];
// Set when a push button's click was already answered.
extern std::int16_t gClickAnswered;

std::int16_t IsStackedDialog(WindowPtr window);
// Its level, or -1.
std::int16_t GetDialogLevel(WindowPtr window);
std::int16_t IsDialogItemWindow(WindowPtr window);
std::int16_t QualifiesForDialogEvents(WindowPtr window);
// The level whose filter gets the window's update and activate events, or -1.
std::int16_t FindFilterLevel(WindowPtr window);

void InstallDialogHook();
void RemoveDialogHook();
void ClearItemSlots(DialogPtr dialog);
void SubclassEditItems(DialogPtr dialog);
void ReplacePlaceholders(DialogPtr dialog);
void FocusDefaultItem(DialogPtr dialog);
void CenterOverFrame(WindowPtr window);
void RegisterDialogClasses();
void UnregisterDialogClasses();
// The layer's own alert procedure (its picture items draw no system icon).
win32::INT_PTR MessageBoxDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
// The platform's default processing of dialog messages.
win32::LRESULT DefaultDialogProcessing(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
