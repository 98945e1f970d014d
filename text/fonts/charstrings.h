// The Type 1 charstring interpreter and glyph flattener. A charstring becomes a
// list of integer path records in its font (hints dropped, flex turned into two
// curves, seac accents copied together from their components); the flattener
// turns a glyph's records into the glyph outline store, sampling each curve.
#pragma once

#include <cstdint>

#include "text/fonts/type1reader.h"

struct Type1PathRecord {
  std::int16_t x;  // kinds 0 to 2: offset from the previous point; kind 4: absolute
  std::int16_t y;
  std::int16_t kind;
};

constexpr std::int16_t kPathMove = 0;
constexpr std::int16_t kPathLine = 1;
constexpr std::int16_t kPathCurve = 2;  // always three in a row: two control points and the end
constexpr std::int16_t kPathClose = 3;
constexpr std::int16_t kPathSideBearing = 4;

constexpr std::int16_t kCharStringNesting = 10;
constexpr std::int16_t kCharStringMalformed = -1;
constexpr std::int16_t kCharStringNoMemory = -2;
constexpr std::int16_t kCharStringTooDeep = -3;
// Curves are sampled in at most this many steps.
constexpr std::int16_t kMaxCurveSteps = 64;

constexpr int kOperandStackSize = 24;
struct OperandStack {
  std::int32_t values[kOperandStackSize];
  std::int16_t top;  // -1 empty
};
extern OperandStack gOperandStack;
extern OperandStack gAuxiliaryStack;

std::int16_t PushOperand(OperandStack* stack, std::int32_t value);
std::int16_t PopOperand(OperandStack* stack, std::int32_t* value);
// The bottom value; the rest move down.
std::int16_t ShiftOperand(OperandStack* stack, std::int32_t* value);
std::int16_t DropOperands(OperandStack* stack, std::int16_t n);
void ClearOperandStack(OperandStack* stack);

// The interpretation state of one top-level charstring.
struct CharStringState {
  std::int16_t depth;
  std::int16_t flexMode;
  std::int16_t flexCount;
  std::int32_t flexDx;
  std::int32_t flexDy;
};

// Interprets length bytes (already decrypted, random bytes left out) into the
// glyph's records; fileText and textSize bound every subroutine. 0 or one of the
// results above.
std::int16_t RunCharString(Type1FontRecord* font, const char* fileText, std::int32_t textSize,
                           const std::uint8_t* bytes, std::int32_t length, std::int16_t glyph,
                           CharStringState* state);
std::int16_t AddType1PathRecord(Type1FontRecord* font, std::int16_t glyph, std::int32_t x, std::int32_t y,
                                std::int16_t kind);
// The glyph of the code into the store, curves in steps pieces (clamped to 0..64;
// 0 gives each curve's midpoint only). 0, or -1 without a glyph or when a
// reservation failed.
std::int16_t FlattenType1Glyph(const Type1FontRecord* font, std::uint8_t code, std::int16_t steps);
