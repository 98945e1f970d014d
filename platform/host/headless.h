// The headless host: the screen lives in memory and a test drives everything. It posts mouse
// and key input, moves the virtual clock, runs the queue until it is idle, reads pixels back
// and saves the screen as a PNG for a person to look at.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/user.h"

namespace host::headless {

struct Options {
  int width = 1280;
  int height = 1024;
  bool virtualClock = true;  // the tick count moves only through AdvanceClock
  win32::DWORD startTicks = 1000;
};

// Starts a fresh window manager on an in-memory screen: every window, class, timer, hook and
// queued message of an earlier run is gone; the program is active and the cursor at (0, 0).
void Start(const Options& options = {});
void Stop();

// Mouse (screen coordinates; buttons 0 left, 1 right, 2 middle as on the device).
void MoveMouse(int x, int y);
void PressButton(int button = 0);
void ReleaseButton(int button = 0);
void Click(int x, int y, int button = 0);
void Wheel(int delta);

// Keys by virtual key; Type sends the key strokes of a text (Shift where the US layout needs
// it), and characters without a key as typed text.
void KeyDown(win32::UINT vk);
void KeyUp(win32::UINT vk);
void PressKey(win32::UINT vk);
void Type(const std::string& text);

void SetAppActive(bool active);
void Resize(int width, int height);
void DropFiles(win32::POINT screen, const std::vector<std::string>& paths);
void CloseDesktopWindow();

void AdvanceClock(win32::DWORD milliseconds);

// Takes, translates and dispatches messages until the queue is empty (WM_QUIT stops it and is
// remembered); answers how many ran. Throws when the limit is reached (a window that never
// validates its update region, a message that reposts itself).
int RunUntilIdle(int limit = 100000);
// Whether WM_QUIT was taken by RunUntilIdle, and its code.
bool QuitSeen(int* code = nullptr);

// Called when a modal loop or GetMessageA waits with nothing queued: feed more input or move
// the clock and answer true, or answer false to let the wait end. Null removes it.
void SetIdleHandler(std::function<bool()> handler);
// Called each time the program looks at its input (every peek and wait), before it looks: a
// test sees a loop that polls without ever waiting, and may post input to end it. Null
// removes it.
void SetPollHandler(std::function<void()> handler);

// The screen: 0x00RRGGBB, or 0 outside it.
std::uint32_t Pixel(int x, int y);
bool SavePng(const std::string& path);

// What the program asked of the host.
int BeepCount();
std::string Title();
win32::HCURSOR ShownCursor();
bool CursorVisible();
int LastDesktopCommand();

}  // namespace host::headless
