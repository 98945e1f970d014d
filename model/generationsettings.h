// The generation tools' settings: plain records and globals with their values at load,
// set by the option dialogs of tools/options; here so that the engines below the tools
// read them. The tools read the settings as they stand when they run; lengths are in
// the project's base unit (the English values below; the unit defaults swap in the
// metric ones), angles in radians.
#pragma once

#include <cstdint>

// The generation tools' messages (STR# 133).
constexpr std::int16_t kGenerationMessages = 133;

struct RevolutionOptions {
  std::uint8_t reserved[2];
  std::uint8_t joinCoplanarFaces;
  std::uint8_t stepsPerAngle;  // 0 the step count is the total, 1 per angle
  std::int16_t steps;
  double angle;
};

struct HelixOptions {
  std::uint8_t reserved[3];  // other tools' bytes
  std::uint8_t triangulate;  // gRevolutionTriangulate
  std::uint8_t method;       // 0 By Steps, 1 By Cycles, 2 By Angle
  std::uint8_t angleMode;    // 0 Total, 1 Per Cycle, 2 Per Step
  std::uint8_t aroundFirstPoint;
  std::uint8_t scalePath;
  std::uint8_t scaleSource;
  std::uint8_t rotateSource;
  std::int16_t steps;
  double cycles;
  double angle;
  double length;
  double pathWidthScale;
  double pathLengthScale;
  double sourceScaleX;
  double sourceScaleY;
  double sourceRotation;
  double radius;
};

struct SweepOptions {
  std::int16_t alignment;  // 1 Origin, 2 Centroid, 3 First Point
  std::uint8_t sweepType;  // 0 Axial, 1 Two Source, 2 Two Path, 3 Boundary
  std::uint8_t openSourceSurface;
  std::uint8_t triangulateNonPlanar;
  std::uint8_t showPreview;
  std::uint8_t keepPerpendicular;
  std::uint8_t scaleSource;
  std::uint8_t rotateSource;
  std::uint8_t rotationMode;  // 0 Total, 1 Per Step
  std::uint8_t preserveHeight;
  std::uint8_t scaleLock;
  double scaleX;
  double scaleY;
  double rotation;
};

struct SpiralStairOptions {
  std::uint8_t reserved[2];
  std::uint8_t heightControl;  // 0 By Riser Height, 1 By # Of Steps
  std::uint8_t lengthControl;  // 0 By Total Angle, 1 By Step Angle, 2 By Step Width
  std::int16_t segmentsPerStep;
  std::int16_t steps;
  double insideRadius;
  double outsideRadius;
  double totalHeight;
  double riserHeight;
  double totalAngle;
  double stepAngle;
  double stepWidth;
};

struct ScrewBoltOptions {
  std::uint8_t reserved[2];
  std::uint8_t threadMode;  // 0 By # Of Cycles, 1 By Distance
  std::uint8_t hasTip;
  std::uint8_t hasNeck;
  std::uint8_t hasHead;
  std::uint8_t headShape;  // 0-4
  std::uint8_t headSlot;   // 0 Plain, 1 Slotted, 2 Phillips
  std::int16_t pointsPerCycle;
  std::int16_t cycles;
  double bodyRadius;
  double threadDepth;
  double neckRadius;
  double headRadius;
  double bodyLength;
  double headLength;
  double neckLength;
  double tipLength;
  double threadDistance;
  double shaftFraction;  // the shaft as a fraction of the thread distance
};

struct ParallelOptions {
  std::uint8_t kind;        // 0 Single Parallel (Surface), 1 Double Parallel (Solid)
  std::uint8_t singleSide;  // 0 Out, 1 In
  std::uint8_t doubleSide;  // 0 Out, 1 Center, 2 In
  double offsets[4];        // wall out, wall in, slab out, slab in
};

extern std::uint8_t gDerivativeSurfaceSource;  // 0 Each Selected Entity .. 4 Selected Faces
extern std::uint8_t gRevolutionOpenSourceSurface;
extern RevolutionOptions gRevolutionOptions;
extern HelixOptions gHelixOptions;
// The Triangulate box of Revolution Options, a byte of the helix record.
extern std::uint8_t& gRevolutionTriangulate;
extern std::uint8_t gHelixScaleLock;
extern SweepOptions gSweepOptions;
extern SpiralStairOptions gSpiralStairOptions;
extern ScrewBoltOptions gScrewBoltOptions;
extern ParallelOptions gParallelOptions;

// The angle each step of a helix turns: the angle itself By Steps, the angle shared
// among the steps By Angle, the cycles' turns shared among their steps By Cycles.
double HelixAnglePerStep(const HelixOptions& h);
// True when that angle is a whole number of turns, none among them: every point of
// the helix would stand at one angle and the helix be a straight line.
bool HelixStepIsWholeTurns(const HelixOptions& h);

// The records' values at load; a settings file's value out of range falls back to them.
inline constexpr double kFullTurn = 6.283185307179586;
inline constexpr RevolutionOptions kDefaultRevolutionOptions = {{0, 0}, 0, 0, 16, kFullTurn};
inline constexpr HelixOptions kDefaultHelixOptions = {
    {0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 72, 6, kFullTurn / 12, 240, 1, 1, 1, 1, 0, 24};
inline constexpr SweepOptions kDefaultSweepOptions = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0};
inline constexpr SpiralStairOptions kDefaultSpiralStairOptions = {
    {0, 0}, 0, 0, 3, 20, 24, 96, 120, 6, kFullTurn, kFullTurn / 20, 18};
inline constexpr ScrewBoltOptions kDefaultScrewBoltOptions = {
    {0, 0}, 0, 1, 1, 1, 0, 0, 12, 6, 18, 6, 24, 64, 120, 36, 72, 36, 36, 0.5};
inline constexpr ParallelOptions kDefaultParallelOptions = {0, 0, 0, {12, 18, 24, 30}};

// The Move Mesh options, set by the Move Mesh dialog and read by the tool.
extern std::uint8_t gMeshMoveRelativeTo;  // 0 reference plane, 1 perpendicular to the base point
extern std::uint8_t gMeshMovePoints;      // 0 under the profile only, 1 all within, 2 relative to their place
extern std::uint8_t gMeshMoveRandom;      // bit 0 random disturbance, bit 1 moved points only
extern double gMeshMoveRandomMin;
extern double gMeshMoveRandomMax;
extern std::int16_t gMeshMoveSides;
extern std::uint8_t gMeshMoveInterface;  // 0 edit, 1 generate directly
extern std::uint8_t gMeshMoveAllFaces;   // 0 front faces only
