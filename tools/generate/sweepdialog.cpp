#include "tools/generate/sweepdialog.h"

#include "tools/generate/sweepplace.h"

std::int16_t RunSweepPreview(std::int16_t window) {
  const ModelPoint origin{0, 0, 0};
  std::int16_t saved = static_cast<std::int16_t>(gSweepState.savedPlane);
  const std::int16_t ok = GenerateSweepPoints(window, gSweepState.sourceCopy, gSweepState.newObject, 0,
                                              gSweepState.sourceOutlines, static_cast<std::int16_t>(gSweepState.axisKind),
                                              &origin, gSweepState.pathPoints, gSweepState.sourcePoints,
                                              static_cast<std::int16_t>(gSweepState.pathClosed), gSweepState.pathCopy,
                                              &saved);
  gSweepState.savedPlane = saved;
  return ok;
}
