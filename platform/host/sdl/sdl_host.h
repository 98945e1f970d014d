// The SDL2 desktop host: one resizable desktop window shows the screen surface; mouse, wheel,
// keys (with set-1 scan codes), typed text and dropped files become the stand-in's input.
#pragma once

#include <cstdint>
#include <vector>

namespace host::sdl {

// Whether a display can be opened.
bool DisplayAvailable();
// Opens the desktop window (client size width x height) and makes it the screen.
bool Start(const char* title, int width, int height);
void Stop();
// What the desktop window shows, read back from the renderer after presenting what changed:
// 0x00RRGGBB, rows top-down.
bool ReadBack(std::vector<std::uint32_t>& pixels, int& width, int& height);

}  // namespace host::sdl

namespace host {

// Starts the display host for the program: SDL2 when a display is present; without one it
// says so in one line and answers false.
bool HostStart(const char* title);
// Runs the message loop until WM_QUIT and closes the host; answers the quit code.
int HostRun();
// Closes the host after a program that ran its own loop.
void HostStop();

}  // namespace host
