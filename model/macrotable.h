// The transformation macros' table as the extensions file keeps it: the records,
// the program-wide table and its upkeep, which the support-file reader fills.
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
