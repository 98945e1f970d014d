// A headless screen and one model window for the benchmarks that draw into a view.
#pragma once

#include <cstdint>

#include "model/windows.h"
#include "platform/host/headless.h"
#include "toolbox/windows.h"
#include "ui/colors.h"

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
  SetUpdateCallback(nullptr);
  NewDefaultColorTable();
  if (!gWindowRecords) GrowWindowRecords(10);
  InitWindowRecord(slot, kModelWindowKind);
  WindowRecord& w = gWindowRecords[slot];
  Rect bounds{20, 20, 20 + width, 20 + height};
  const unsigned char title[] = "\x05" "Bench";
  w.window = NewWindow(nullptr, &bounds, title, 1, 2, kInFront, 0, slot);
  w.drawingRect = Rect{0, 0, width, height};
  return w;
}
