// Dialog Manager: dialogs and alerts are dialog resources run modally on the
// platform's dialog boxes. The routines here work on a running dialog (items,
// texts, selections, the ^0 to ^3 placeholders), keep the ten-level dialog stack
// that the shell's dialog runner pushes and pops, turn the platform's dialog
// messages into events for the level's filter procedure, and run alerts.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/userext.h"
#include "toolbox/types.h"

struct EventRecord;

using DialogFilterProc = std::int16_t (*)(DialogPtr dialog, EventRecord* event, std::int16_t* item);
using DialogProcPtr = win32::INT_PTR (*)(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);

// One level of the modal dialog stack.
struct DialogLevel {
  DialogProcPtr dialogProc;
  DialogFilterProc filterProc;
  std::int32_t dialogId;
  void* valueStore;  // the level's DialogValueStore, none without one
  WindowPtr savedPort;
  std::int32_t savedCursor;
  std::int32_t result;  // what RunDialog answers: set by SetDialogResult, else the ending item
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
// Its window could not have its record: the window was never made (memory refused).
constexpr std::int32_t kDialogRecordRefused = 5;

constexpr int kDialogLevels = 10;
extern std::int16_t gDialogDepth;  // -1 when no dialog runs
extern WindowPtr gDialogWindows[kDialogLevels];
extern DialogLevel gDialogLevels[kDialogLevels];
// Set when a push button's click was already answered.
extern std::int16_t gClickAnswered;
// Set while a dialog is being set up, until it is positioned or ended.
extern std::int16_t gDialogOpening;

// Item kinds as GetDItem reports them.
constexpr std::int16_t userItem = 0;
constexpr std::int16_t btnCtrl = 4;  // push button, also a scroll bar
constexpr std::int16_t chkCtrl = 5;
constexpr std::int16_t radCtrl = 6;
constexpr std::int16_t statText = 8;
constexpr std::int16_t editText = 16;
constexpr std::int16_t itemDisable = 128;

constexpr std::int16_t ok = 1;
constexpr std::int16_t cancel = 2;

// A dialog item as GetDItem answers it: the item's window, or a user item's procedure.
using ItemHandle = void*;

// The dialog ids of the system's own dialogs (standard file and colour dialogs).
constexpr std::int32_t kColorDialogId = -16000;
constexpr std::int32_t kFolderDialogId = -16001;
constexpr std::int32_t kSaveDialogId = -15361;
constexpr std::int32_t kOpenDialogId = -15360;
bool IsSystemDialogId(std::int32_t id);

// Static texts are read, and rebuilt with their placeholders, in at most this many characters.
constexpr int kStaticTextLimit = 511;

// Keeps copies of the four texts of ^0 to ^3; none may be absent.
void ParamText(ConstStr255Param text0, ConstStr255Param text1, ConstStr255Param text2, ConstStr255Param text3);
// Copies text into out (out holds size bytes, zero-terminated) with every ^0 to ^3
// replaced by its placeholder text; any other caret stays. Answers the length.
int ExpandPlaceholders(const char* text, char* out, int size);
// The dialog resource, or none (id 0 is 32766, other ids id & 0x7fff).
win32::HRSRC FindDialogTemplate(std::int32_t id);
// The modal dialog box ends its own window.
void DisposeDialog(DialogPtr dialog);
// A missing item leaves kind and box unchanged and gives a none handle.
void GetDItem(DialogPtr dialog, std::int16_t item, std::int16_t* kind, ItemHandle* handle, Rect* box);
void SetDItem(DialogPtr dialog, std::int16_t item, std::int16_t kind, ItemHandle handle, const Rect* box);
void GetIText(ItemHandle item, StringPtr text);
void SetIText(ItemHandle item, ConstStr255Param text);
void SelIText(DialogPtr dialog, std::int16_t item, std::int16_t start, std::int16_t end);
void DlgCut(DialogPtr dialog);
void DlgCopy(DialogPtr dialog);
void DlgPaste(DialogPtr dialog);
// The whole text of the dialog's focused field selected; 0 when no field has the focus.
std::int16_t DlgSelectAll(DialogPtr dialog);
void DrawDialog(DialogPtr dialog);
// Returns when the queue is empty (item unchanged), on a command of the top dialog, or
// when the filter took an event.
void ModalDialog(DialogFilterProc filter, std::int16_t* itemHit);
std::int16_t IsDialogEvent(const EventRecord* event);
std::int16_t DialogSelect(const EventRecord* event, DialogPtr* dialog, std::int16_t* itemHit);
// Icon types: 0 error, 1 question, 2 information, any other none. Answers the item
// that ended the alert; Cancel (2) with a beep when ten levels are already open.
std::int16_t RunAlert(std::int16_t alertId, DialogFilterProc filter, std::int16_t iconType);
void AddComboItem(DialogPtr dialog, std::int16_t item, const char* text);
void CenterOverFrame(WindowPtr window);
void FocusDefaultItem(DialogPtr dialog);
void SetDialogOpening();
void ClearDialogOpening();

// A level for one of the system's own dialogs (standard file, colour): its window
// entry stays empty until the dialog's hook records it, and the message-filter hook
// is installed. False, with a beep, when ten levels are already open.
bool PushSystemDialogLevel(std::int32_t id);
void PopSystemDialogLevel();
// Records the window of the top level (the system dialogs' hooks call it).
void RecordTopDialogWindow(WindowPtr dialog);

// The dialog stack.
std::int16_t IsStackedDialog(WindowPtr window);
// Its level, or -1.
std::int16_t GetDialogLevel(WindowPtr window);
std::int16_t IsDialogItemWindow(WindowPtr window);
std::int16_t QualifiesForDialogEvents(WindowPtr window);
// The level whose filter gets the window's update and activate events, or -1.
std::int16_t FindFilterLevel(WindowPtr window);

// The message-filter hook: installed when the first level opens, removed when the
// depth is back at -1.
void InstallDialogHook();
void RemoveDialogHook();
bool DialogHookInstalled();
void ClearItemSlots(DialogPtr dialog);
void SubclassEditItems(DialogPtr dialog);
void ReplacePlaceholders(DialogPtr dialog);
void RegisterDialogClasses();
void UnregisterDialogClasses();
// The layer's own alert procedure (its picture items draw no system icon).
win32::INT_PTR MessageBoxDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
// The platform's default processing of dialog messages.
win32::LRESULT DefaultDialogProcessing(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
// The message-filter hook itself.
win32::LRESULT DialogMessageHook(int code, win32::WPARAM wParam, win32::LPARAM lParam);

// Set by the hook when message 2053 ends the tracking of a scroll bar, with its part.
extern std::int16_t gTrackingEnded;
extern std::int16_t gTrackingEndPart;

// Class names of the dialog windows.
constexpr const char* kPrivateDialogClass = "PrivateDlgClass";
constexpr const char* kModelessDialogClass = "ModelessDlgClass";
constexpr const char* kPrivateAlertClass = "PrivateAlertClass";

// The application's alert for the layer's own messages, given (alert id, icon kind,
// text) and answering the item hit; none before the application installs it.
using AlertCallbackProc = std::int16_t (*)(std::int16_t id, std::int16_t kind, const char* text);
void SetAlertCallback(AlertCallbackProc callback);
AlertCallbackProc GetAlertCallback();
// One of the layer's own messages: alert 2000 (OK and the text) through the
// application's callback when it is installed, else a plain message box.
void ShowLayerMessage(win32::HWND owner, const char* text, bool warning);

// Scripted alerts for tests that run model code without a screen: while on, an alert
// is not shown; it is recorded with its ^0 to ^3 texts and answers the next scripted
// item (1, OK, when none is left).
struct AlertCall {
  std::int16_t id;
  std::string texts[4];
};
void SetAlertScript(bool on);
std::vector<AlertCall>& RecordedAlerts();
std::deque<std::int16_t>& ScriptedAlertItems();
// Called with each scripted alert once it is recorded (empty: none), so that a test
// can act at the moment the alert comes up.
std::function<void(const AlertCall&)>& ScriptedAlertObserver();
