// A headless screen and one model window for the benchmarks that draw into a view.
#pragma once

#include <cstdint>

#include "model/colors.h"
#include "model/windows.h"
#include "platform/host/headless.h"
#include "shell/startup.h"
#include "toolbox/windows.h"

// A model window in the slot at (offset, offset) whose drawing area is width x height,
// on a screen already started.
inline WindowRecord& OpenBenchModelWindow(std::int16_t slot, int offset, int width, int height) {
  InitWindowRecord(slot, kModelWindowKind);
  WindowRecord& w = gWindowRecords[slot];
  Rect bounds{offset, offset, offset + width, offset + height};
  const unsigned char title[] = "\x05" "Bench";
  w.window = NewWindow(nullptr, &bounds, title, 1, 2, kInFront, 0, slot);
  w.drawingRect = Rect{0, 0, width, height};
  return w;
}

// Starts the headless screen of that size and opens a model window in the slot whose
// drawing area is width x height; the window record is returned.
inline WindowRecord& OpenBenchWindow(const char* program, int screenWidth, int screenHeight, std::int16_t slot,
                                     int width, int height) {
  host::headless::Options options;
  options.width = screenWidth;
  options.height = screenHeight;
  options.virtualClock = false;
  host::headless::Start(options);
  InitToolbox(program);
  // The layers below reach the application's routines through the hooks the start-up sets.
  InstallHooks();
  SetUpdateCallback(nullptr);
  NewDefaultColorTable();
  if (!gWindowRecords) GrowWindowRecords(10);
  return OpenBenchModelWindow(slot, 20, width, height);
}
