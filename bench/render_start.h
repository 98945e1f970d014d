// The program's start-up as far as renders need it, done once per benchmark program:
// the headless screen with a model window in the slot, file types, the window and
// render templates and the rendering kernel.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "bench/bench_window.h"
#include "base/filetypes.h"
#include "model/windows.h"
#include "render/kernelstart.h"
#include "render/rendersettings.h"
#include "toolbox/dialogs.h"

inline void StartRenderBench(const char* program, std::int16_t slot) {
  static bool started = false;
  if (started) return;
  started = true;
  OpenBenchWindow(program, 1400, 1100, slot, 640, 480);
  SetAlertScript(true);
  if (gLastFileTypeRow < 0) RegisterFileTypes();
  InitWindowTemplate();
  InitTemplateRenderRecords();
  if (InitRenderKernel() != 0) std::abort();
}
