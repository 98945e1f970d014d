// Event Manager: Macintosh event records made from the platform's window messages,
// the private messages the layer and the application post to themselves, and the
// polling questions of tracking loops.
#pragma once

#include <cstdint>

#include "toolbox/types.h"
#include "platform/win32/user.h"

// Event kinds.
constexpr std::int16_t nullEvent = 0;
constexpr std::int16_t mouseDown = 1;
constexpr std::int16_t mouseUp = 2;
constexpr std::int16_t keyDown = 3;
constexpr std::int16_t keyUp = 4;
constexpr std::int16_t autoKey = 5;
constexpr std::int16_t updateEvt = 6;
constexpr std::int16_t activateEvt = 8;
constexpr std::int16_t secondaryMouseDown = 100;
constexpr std::int16_t secondaryMouseUp = 101;
constexpr std::int16_t platformEvt = -1;  // a platform message for the application

// Modifier bits; Ctrl stands for the Command key.
constexpr std::int16_t activeFlag = 0x0001;
constexpr std::int16_t btnState = 0x0080;  // set while the button is down (the inverse of the Macintosh)
constexpr std::int16_t cmdKey = 0x0100;    // Ctrl, without Shift or Alt
constexpr std::int16_t shiftKey = 0x0200;  // Shift, without Ctrl
constexpr std::int16_t alphaLock = 0x0400;
constexpr std::int16_t optionKey = 0x0800;   // Ctrl and Shift
constexpr std::int16_t controlKey = 0x1000;  // Ctrl and Alt

// Event masks GetNextEvent and EventAvail understand; any other value means every event.
constexpr std::int16_t mDownMask = 2;
constexpr std::int16_t mUpMask = 4;
constexpr std::int16_t keyDownMask = 8;
constexpr std::int16_t autoKeyMask = 32;
constexpr std::int16_t keysMask = 40;
constexpr std::int16_t mouseAndKeysMask = 42;
constexpr std::int16_t updateMask = 64;
constexpr std::int16_t updateActivateMask = 320;
constexpr std::int16_t dialogEventsMask = 330;
constexpr std::int16_t everyEvent = -1;

// Window parts answered by FindWindow.
constexpr std::int16_t inDesk = 0;
constexpr std::int16_t inMenuBar = 1;
constexpr std::int16_t inContent = 3;
constexpr std::int16_t inDrag = 4;
constexpr std::int16_t inGrow = 5;
constexpr std::int16_t inGoAway = 6;
constexpr std::int16_t inZoomIn = 7;
constexpr std::int16_t inZoomOut = 8;
constexpr std::int16_t inSystemMenu = 9;

// The private messages of the layer and the application.
constexpr win32::UINT kMsgStartScrollTracking = 2049;
constexpr win32::UINT kMsgMenuCommand = 2050;
constexpr win32::UINT kMsgUpdateWindow = 2051;
constexpr win32::UINT kMsgButtonClick = 2052;
constexpr win32::UINT kMsgScrollEnded = 2053;
constexpr win32::UINT kMsgScrollAction = 2054;
constexpr win32::UINT kMsgActivateRequest = 2056;
constexpr win32::UINT kMsgModelessCommand = 2057;
constexpr win32::UINT kMsgFrameLeftDown = 2058;
constexpr win32::UINT kMsgFrameRightDown = 2059;
constexpr win32::UINT kMsgEditChanged = 2060;
constexpr win32::UINT kMsgSyntheticClick = 2061;
constexpr win32::UINT kMsgZoomCommand = 2062;
constexpr win32::UINT kMsgGrowRequest = 2063;
constexpr win32::UINT kMsgSystemCommand = 2064;
constexpr win32::UINT kMsgDroppedFiles = 2065;
constexpr win32::UINT kMsgWindowMoved = 2066;
constexpr win32::UINT kMsgEditFocus = 2067;
constexpr win32::UINT kMsgResume = 2068;
constexpr win32::UINT kMsgQuit = 2069;
constexpr win32::UINT kMsgMenuBarBlocked = 2070;

// The hit code of a synthetic close click (message 2061).
constexpr std::int32_t kHitSyntheticClose = 1024;

struct EventRecord {
  std::int16_t what;
  // Key events: scan code << 8 | character; mouse, update and activate events: the
  // window; platform events: 0 (the copied message says what happened).
  std::intptr_t message;
  std::int32_t when;  // ticks
  Point where;        // global
  std::int16_t modifiers;
  win32::MSG platformMessage;  // the message the event came from
  std::int32_t primaryFlag;    // bit 0: a mouse event of the primary button
  std::int32_t buttonFlags;    // the mouse-button bits of the mouse message (1 left, 2 right, 16 middle)
};

inline WindowPtr EventWindow(const EventRecord& e) { return reinterpret_cast<WindowPtr>(e.message); }

// A dropped-file record, 262 bytes; the block of message 2065 holds one per file, and
// the message's first parameter holds their count.
struct DroppedFileRecord {
  std::int16_t folder;
  char name[260];
};
static_assert(sizeof(DroppedFileRecord) == 262);

std::int16_t GetNextEvent(std::int16_t mask, EventRecord* event);
std::int16_t EventAvail(std::int16_t mask, EventRecord* event);
std::int16_t Button();
std::int16_t StillDown();
using KeyMap = std::uint8_t[16];
void GetKeys(KeyMap keys);
// In the current port's local coordinates.
void GetMouse(Point* where);
std::int16_t LastEventShiftDown();
void SetReferenceThreshold(std::int32_t threshold);
void SetCaptionDragEnabled(std::int32_t enabled);

// Fills when, where and modifiers of an event made from msg, as GetNextEvent does.
void FillEventFields(EventRecord* event, const win32::MSG& msg);
// The modifier bits from the keyboard state; client-area mouse messages take Ctrl and
// Shift from their key flags. Records whether Shift was down.
std::int16_t ComputeModifiers(const win32::MSG* msg, bool clientMouse);
// Posts message 2068 to the thread: 1 resume, 0 suspend.
void PostResume(std::int32_t resumed);
// Whether the user swapped the mouse buttons. The platform's messages already follow the
// setting (the left-button messages belong to the primary button); only the physical
// button state needs it.
bool ButtonsSwapped();

// Layer globals.
extern std::int32_t gLastHitCode;
extern std::int32_t gReferenceThreshold;
extern std::int32_t gCaptionDragEnabled;
extern std::int32_t gControlTracking;
