// Control Manager: check boxes, radio buttons, push buttons and scroll bars as the
// platform's button and scroll-bar child windows of a port. The layer wraps their
// window procedures so that clicks reach the application as ordinary mouse-down
// events, which it resolves with FindControl and TrackControl by part codes.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/types.h"
#include "toolbox/winprocs.h"

// A control is its child window.
using ControlHandle = WindowPtr;

// The record attached to a control window where the layer's windows keep their
// WindowData; its first two fields are the kind and the reference value as there.
struct ControlData {
  std::int32_t kind;
  std::int32_t refCon;
  win32::WNDPROC savedProc;  // the platform control's own procedure
};

// procIDs of NewControl.
constexpr std::int16_t pushButProc = 0;
constexpr std::int16_t checkBoxProc = 1;
constexpr std::int16_t radioButProc = 2;
constexpr std::int16_t scrollBarProc = 16;

// Part codes.
constexpr std::int16_t inButton = 10;
constexpr std::int16_t inCheckBox = 11;
constexpr std::int16_t inUpButton = 20;
constexpr std::int16_t inDownButton = 21;
constexpr std::int16_t inPageUp = 22;
constexpr std::int16_t inPageDown = 23;
constexpr std::int16_t inThumb = 129;

ControlHandle NewControl(WindowPtr window, const Rect* bounds, ConstStr255Param title, bool visible,
                         std::int16_t value, std::int16_t minimum, std::int16_t maximum, std::int16_t procID,
                         std::int32_t refCon);
void DisposeControl(ControlHandle control);
void DrawControls(WindowPtr window);
void HiliteControl(ControlHandle control, std::int16_t state);
// 255 when the control is disabled, otherwise 1.
std::int16_t GetControlHilite(ControlHandle control);
// point in the window's local coordinates.
std::int16_t FindControl(Point point, WindowPtr window, ControlHandle* control);
std::int16_t TrackControl(ControlHandle control, Point point, ControlActionProcPtr action);
void SetControlValue(ControlHandle control, std::int16_t value);
std::int16_t GetControlValue(ControlHandle control);
void SetControlMinimum(ControlHandle control, std::int16_t minimum);
void SetControlMaximum(ControlHandle control, std::int16_t maximum);
std::int16_t GetControlMinimum(ControlHandle control);
std::int16_t GetControlMaximum(ControlHandle control);
void MoveControl(ControlHandle control, std::int16_t h, std::int16_t v);
void SizeControl(ControlHandle control, std::int16_t width, std::int16_t height);
void GetControlTitle(ControlHandle control, StringPtr title);
void SetControlTitle(ControlHandle control, ConstStr255Param title);
std::int32_t GetControlReference(ControlHandle control);
Rect* GetControlBounds(ControlHandle control, Rect* bounds);

// The control's kind (1029 to 1033): from its record, else from its platform class.
std::int32_t ControlKind(ControlHandle control);
// The scroll-bar part at a point of the bar's own pixels for a bar of that size,
// position and range; 0 outside the bar.
std::int16_t ScrollBarPartAt(bool horizontal, int width, int height, int position, int minimum, int maximum,
                             int x, int y);

// Point mapping shared with TextEdit fields and lists.
void ChildPointToOwnerLocal(WindowPtr child, Point* point);
void OwnerLocalToChildPoint(WindowPtr child, Point* point);
void ClientPointToClient(WindowPtr from, WindowPtr to, win32::POINT* point);
// A rectangle of the owner's local coordinates in its device pixels, and back.
void OwnerLocalToDevice(WindowPtr owner, Rect* rect);
void OwnerDeviceToLocal(WindowPtr owner, Rect* rect);
