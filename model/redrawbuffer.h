// A wire-frame window's redraw buffer record and the project's redraw settings record:
// plain records a window record allocates and frees, so they sit in the model.
#pragma once

#include <cstdint>

#include "model/redrawsettings.h"
#include "toolbox/gworlds.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

// What a new project starts with: buffers off; when on, the screen follows every
// quarter second and the buffer takes the screen's depth. A preferences file may
// replace them; the project options' Defaults bring back the built-in ones.
inline constexpr RedrawSettings kBuiltInRedrawDefaults = {kRedrawUpdateScreen | kRedrawMatchDepth, 15};
extern RedrawSettings gRedrawDefaults;

constexpr std::int16_t kBufferOpen = 1;
constexpr std::int16_t kBufferRedirected = 4;
constexpr std::int16_t kBufferUpdating = 8;

constexpr Rect kEmptyDirty{32000, 32000, -32000, -32000};

// A window's buffer. Every field but the screen depth keeps its closed value while
// the buffer is closed. The world is addressed in the window's local coordinates.
struct RedrawBuffer {
  RedrawSettings* settings;
  std::int16_t flags;
  std::int16_t dirty;  // drawn into since the last copy
  std::int16_t screenDepth;
  std::int16_t bufferDepth;  // -1 while closed
  Rect bounds;               // the drawing rectangle at opening
  Rect dirtyRect;            // empty: 32000, 32000, -32000, -32000
  std::int64_t nextFlush;    // tick of the next timed copy
  GWorldPtr world;
  win32::HDC savedDevice;
  GrafPtr savedPort;
  RgnHandle savedVisible;
  RgnHandle invalid;  // out of date in the buffer
  RgnHandle flushed;  // copied to the window in the current update
};

void InitRedrawSettings(RedrawSettings* settings);
std::int16_t NewRedrawSettings(RedrawSettings** settings);
void DisposeRedrawSettings(RedrawSettings** settings);
void ClearRedrawBuffer(RedrawBuffer* buffer);
std::int16_t NewRedrawBuffer(RedrawBuffer** buffer);
std::int16_t DisposeRedrawBuffer(RedrawBuffer** buffer);
// Gives back the buffer's world and regions; the buffer is left closed.
void CloseRedrawBuffer(RedrawBuffer* buffer);
