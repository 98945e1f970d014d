// The windows behind ports as the drawing layer reaches them: the hidden windows that
// offscreen worlds and the desktop port live in, over the layer's window records.
#pragma once

#include "platform/win32/gdi.h"
#include "toolbox/types.h"
#include "toolbox/windows.h"

// A hidden window of the class with the given client size; null when it cannot be made.
// "OpenPort" windows are children of the platform's desktop window.
WindowPtr CreatePortWindow(const char* className, int width, int height);
// Destroys the window; its record goes with it.
void DestroyPortWindow(WindowPtr window);
bool PortWindowExists(WindowPtr window);
// Screen position of the window's client area.
win32::POINT PortClientOrigin(WindowPtr window);
// Gives back a context the window lent (GetDC) when the port draws on one of its own.
void ReleasePortWindowDC(WindowPtr window, win32::HDC dc);
