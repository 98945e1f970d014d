// The transformation macro table: the recorded steps, their matrices and unit rescaling,
// and the indices that name macros. Data and plain functions, so it sits in the model.
#pragma once

#include <cstdint>

#include "model/matrix.h"
#include "model/points.h"

// One recorded step: its type (1 move, 2-4 rotate about x, y, z, 5 scale,
// 6-8 mirror in XY, YZ, ZX), a point and three values.
struct MacroStep {
  std::int16_t type;
  ModelPoint point;
  double values[3];
};

struct TransformationMacro {
  Matrix4 matrix;      // composite of the steps
  ModelPoint origin;   // base point of the first recorded step
  char name[40];       // NUL-terminated
  std::uint8_t style;  // 1 with a step list; 0 an old macro of matrix, origin and name only
  std::uint8_t spare;
  std::int16_t lastStep;  // -1 none
  std::int16_t stepCapacity;
  MacroStep* steps;
};

struct MacroTable {
  std::int16_t last;  // -1 empty
  std::int16_t capacity;
  std::int16_t current;  // -1 none
  TransformationMacro* macros;
  std::int16_t unitSystem;  // of the stored lengths: 0 English, 1 metric
};

extern MacroTable gMacroTable;

constexpr std::int16_t kMacroChunk = 10;
constexpr std::int16_t kMacroStepChunk = 5;
constexpr std::int16_t kMacroNameLength = 39;

enum MacroStepType : std::int16_t {
  kStepMove = 1,
  kStepRotateX = 2,
  kStepRotateY = 3,
  kStepRotateZ = 4,
  kStepScale = 5,
  kStepMirrorXY = 6,
  kStepMirrorYZ = 7,
  kStepMirrorZX = 8,
};

// Recording: the macro the transformation tool appends to (-1 none) and whether its
// first transformation has set its origin yet.
extern std::int16_t gRecordingMacro;
extern std::uint8_t gMacroRecordingStarted;
// The macro a macro tool applies (-1 none), chosen by SelectMacroSlot.
extern std::int16_t gAppliedMacro;
// The place tool's macro for placed copies (-1 none) and its on flag.
extern std::int16_t gPlaceMacroIndex;
extern std::uint8_t gPlaceApplyMacro;

// Room for n more macros (n <= 0: 10), rounded up to a multiple of 10; new
// records get no steps (last -1, capacity 0) and style 1. 1 on failure.
std::int16_t GrowMacroTable(MacroTable* table, std::int16_t n);
// Room for n more steps (n <= 0: 5) in chunks of 5; 1 on failure, with the
// internal-limit flag set when the count would reach 32768.
std::int16_t GrowMacroSteps(TransformationMacro* macro, std::int16_t n);
// Frees every macro's steps and the records; the table is left empty.
void FreeMacroTable(MacroTable* table);
// A deep copy of a table (records and step arrays) into an empty one; 1 on failure,
// with nothing left allocated.
std::int16_t CopyMacroTable(const MacroTable* source, MacroTable* destination);

// The matrix of one step (with its point absolute).
void MacroStepMatrix(const MacroStep* step, Matrix4* result);
// The rotation the transformation tools make of three angles about a centre: about X,
// then Y, then Z. Recording splits it into steps in that order.
void MakeMacroRotation(const ModelPoint* centre, const double angles[3], Matrix4* result);
// Recomposes the matrix from the steps (style 1 only).
void ComposeMacroMatrix(TransformationMacro* macro);

// Step points made relative to the origin (toAbsolute 0) or absolute again (1); moves
// keep their vectors.
void MakeMacroStepsRelative(TransformationMacro* macro, std::int16_t toAbsolute);
// Scales every length of a macro (step points, mirror distances and the origin).
void RescaleMacro(TransformationMacro* macro, double factor);
// Brings the table's lengths into a unit system (0 English, 1 metric).
void RescaleMacros(MacroTable* table, std::int16_t unitSystem);
