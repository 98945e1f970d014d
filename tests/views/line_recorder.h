// Lines handed to the drawing hooks, recorded instead of drawn: a test installs the
// recorder, draws, and reads the segments back; InstallNormalLineHooks draws again.
#pragma once

#include <vector>

#include "toolbox/quickdraw.h"

namespace linerecorder {

struct RecordedLine {
  int h0, v0, h1, v1;
};

inline std::vector<RecordedLine> gLines;
inline int gPenH = 0, gPenV = 0;

inline win32::BOOL RecordMove(win32::HDC, int h, int v, win32::LPPOINT) {
  gPenH = h, gPenV = v;
  return 1;
}

inline win32::BOOL RecordLine(win32::HDC, int h, int v) {
  gLines.push_back({gPenH, gPenV, h, v});
  gPenH = h, gPenV = v;
  return 1;
}

// Empties the record and puts the recorders in the hooks.
inline void Install() {
  gLines.clear();
  DrawingHooks.MoveTo = RecordMove;
  DrawingHooks.LineTo = RecordLine;
}

}  // namespace linerecorder
