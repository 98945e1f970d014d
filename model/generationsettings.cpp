/*
 * Holds the live tool settings, starting from the header's defaults, and derives a helix's turn
 * per step from the options passed in.
 */
#include "model/generationsettings.h"

#include <algorithm>
#include <cmath>

std::uint8_t gDerivativeSurfaceSource = 0;
std::uint8_t gRevolutionOpenSourceSurface = 0;
RevolutionOptions gRevolutionOptions = kDefaultRevolutionOptions;
HelixOptions gHelixOptions = kDefaultHelixOptions;
// Refers to a byte inside the helix record, so assigning the whole record changes this setting
// too.
std::uint8_t& gRevolutionTriangulate = gHelixOptions.triangulate;
std::uint8_t gHelixScaleLock = 1;
SweepOptions gSweepOptions = kDefaultSweepOptions;
SpiralStairOptions gSpiralStairOptions = kDefaultSpiralStairOptions;
ScrewBoltOptions gScrewBoltOptions = kDefaultScrewBoltOptions;
ParallelOptions gParallelOptions = kDefaultParallelOptions;
std::uint8_t gMeshMoveRelativeTo = 0;
std::uint8_t gMeshMovePoints = 0;
std::uint8_t gMeshMoveRandom = 2;
double gMeshMoveRandomMin = -6;
double gMeshMoveRandomMax = 6;
std::int16_t gMeshMoveSides = 8;
std::uint8_t gMeshMoveInterface = 0;
std::uint8_t gMeshMoveAllFaces = 0;

double HelixAnglePerStep(const HelixOptions& h) {
  switch (h.method) {
    case 1: {
      // Fractional steps are dropped, but the full turn is still shared out: 3 steps and 2.5
      // cycles give 7 steps over 2.5 turns. Under one step yields 0.
      const double n = std::trunc(static_cast<double>(h.steps) * h.cycles);
      return n >= 1 ? h.cycles * kFullTurn / n : 0.0;
    }
    case 2:
      return h.steps >= 1 ? h.angle / h.steps : 0.0;
    default:
      return h.angle;
  }
}

bool HelixStepIsWholeTurns(const HelixOptions& h) {
  const double turns = HelixAnglePerStep(h) / kFullTurn;
  // An infinite or NaN angle counts as degenerate, like a zero one.
  if (!std::isfinite(turns)) return true;
  // Within what a typed angle in degrees can miss a whole turn by.
  return std::fabs(turns - std::round(turns)) < 1e-9 * std::max(1.0, std::fabs(turns));
}
