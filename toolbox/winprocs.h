// The window procedures of the layer's window classes. They keep the Macintosh
// model: clicks, updates and window commands reach the application as events,
// and the platform moves, sizes or zooms a window only when the application asks.
#pragma once

#include <cstdint>

#include "platform/win32/user.h"
#include "toolbox/types.h"

win32::LRESULT FrameWindowProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
// Document windows, offscreen worlds and the screen port.
win32::LRESULT GenericWindowProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
// Picture and icon items of dialogs: the window text is a flag character ('e' for an
// item that reports clicks), then "Icon_<n>" or a picture number.
win32::LRESULT PictureItemProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
// User items of dialogs: their record slot holds the procedure that draws them.
win32::LRESULT UserItemProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
// Ports opened by OpenPort.
win32::LRESULT PortWindowProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
// The dialog classes; their default processing is the platform's dialog procedure.
win32::LRESULT ModalDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::LRESULT AlertWindowProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
win32::LRESULT ModelessDialogProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);

// Gives a dialog message to the filter procedure of the dialog's level as an event;
// answers the filter's result (0 when no filter took it).
std::int32_t CallDialogFilter(win32::HWND window, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);

// A user item's drawing procedure, kept in the item window's record slot.
using UserItemProcPtr = void (*)(DialogPtr dialog, std::int16_t item);
// A control's action procedure while a scroll bar is tracked.
using ControlActionProcPtr = void (*)(WindowPtr control, std::int16_t part);

// Scroll part codes given to action procedures and message 2053.
constexpr std::int16_t kPartLineUp = 20;
constexpr std::int16_t kPartLineDown = 21;
constexpr std::int16_t kPartPageUp = 22;
constexpr std::int16_t kPartPageDown = 23;
constexpr std::int16_t kPartThumb = 129;

// The block GrowWindow hands to the window procedure with message 2063.
struct GrowRequest {
  std::int32_t hitCode;
  Rect limits;         // left = minimum width, top = minimum height, right, bottom = maxima
  win32::POINT start;  // screen coordinates
};

// The click position of a synthetic click, packed in unsigned 16-bit halves of screen
// coordinates: the last frame-area click when the window is under it, else the
// window's centre kept one pixel inside the frame's client area.
win32::LPARAM GetSyntheticClickPoint(win32::HWND window, bool dialog);

// Where a window brought to the top goes: a document window of kind 8 stays below the
// lowest floating palette (reference values from gReferenceThreshold) among the frame's
// children, whatever other windows stand in front; any other window goes to the top.
win32::HWND TopBelowPalettes(win32::HWND window);

// Set by TrackControl while it tracks a scroll bar and no update callback is installed:
// paints are validated without drawing.
extern std::int32_t gPaintSuppressed;
