/*
 * Stores transformation macros, each a list of steps that is multiplied into one matrix. The table
 * owns its array of macros, and each macro owns its own step array, so copying and freeing must
 * handle both levels. Only macros of style 1 are composed, shifted or rescaled from their steps;
 * others keep their matrix as it is. After steps are edited the matrix stays stale until
 * ComposeMacroMatrix runs, which RescaleMacro does itself.
 */
#include "model/macrotable.h"

#include <cmath>
#include <cstring>

#include "model/arrays.h"
#include "toolbox/memory.h"

MacroTable gMacroTable = {-1, 0, -1, nullptr, 0};
std::int16_t gRecordingMacro = -1;
std::uint8_t gMacroRecordingStarted = 0;
std::int16_t gAppliedMacro = -1;
std::int16_t gPlaceMacroIndex = -1;
std::uint8_t gPlaceApplyMacro = 0;

namespace {

constexpr double kAngleZero = 1e-8;
// The two factors are reciprocals to about eleven digits, so switching units back and forth does
// not drift. Change them together.
constexpr double kToMetric = 2.54000508;
constexpr double kToEnglish = 0.3937;

double Coordinate(const ModelPoint& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

bool IsMirror(std::int16_t type) { return type >= kStepMirrorXY && type <= kStepMirrorZX; }

}  // namespace

std::int16_t GrowMacroTable(MacroTable* table, std::int16_t n) {
  if (n <= 0) n = kMacroChunk;
  const std::int16_t grow = RoundUpToMultiple16(n, kMacroChunk);
  const std::int16_t old = table->capacity;
  if (GrowArray16(&table->macros, &table->capacity, sizeof(TransformationMacro), grow)) return 1;
  // Prepares just the added slots. FreeMacroTable walks the whole capacity, so unused slots also
  // need a null step pointer.
  for (std::int16_t i = old; i < table->capacity; ++i) {
    TransformationMacro& m = table->macros[i];
    m = TransformationMacro{};
    SetIdentityMatrix(&m.matrix);
    m.style = 1;
    m.lastStep = -1;
  }
  return 0;
}

// Makes room for n steps after lastStep but leaves lastStep to the caller. With lastStep -1 and
// capacity 3, n = 3 fits because 2 < 3. Reaching the 16-bit limit sets the global flag and returns
// 1.
std::int16_t GrowMacroSteps(TransformationMacro* macro, std::int16_t n) {
  if (n <= 0) n = kMacroStepChunk;
  if (macro->lastStep + n < macro->stepCapacity) return 0;
  if (static_cast<std::int32_t>(macro->lastStep) + n >= kSixteenBitLimit) {
    gInternalLimitFlag = 1;
    return 1;
  }
  return GrowArray16(&macro->steps, &macro->stepCapacity, sizeof(MacroStep), RoundUpToMultiple16(n, kMacroStepChunk));
}

void FreeMacroTable(MacroTable* table) {
  for (std::int16_t i = 0; i < table->capacity; ++i)
    if (table->macros[i].steps) DisposePtr(reinterpret_cast<Ptr>(table->macros[i].steps));
  if (table->macros) DisposePtr(reinterpret_cast<Ptr>(table->macros));
  table->macros = nullptr;
  table->last = -1;
  table->capacity = 0;
  table->current = -1;
}

// The destination is overwritten without being freed, so it must not own arrays on entry.
std::int16_t CopyMacroTable(const MacroTable* source, MacroTable* destination) {
  *destination = MacroTable{-1, 0, source->current, nullptr, source->unitSystem};
  if (source->last < 0) return 0;
  if (GrowMacroTable(destination, static_cast<std::int16_t>(source->last + 1))) return 1;
  for (std::int16_t i = 0; i <= source->last; ++i) {
    const TransformationMacro& from = source->macros[i];
    TransformationMacro& to = destination->macros[i];
    to = from;
    // The assignment above also copied the source's step pointer. It is dropped before anything
    // can fail, or FreeMacroTable would release the source's steps.
    to.steps = nullptr;
    to.lastStep = -1;
    to.stepCapacity = 0;
    destination->last = i;
    if (from.lastStep >= 0 && from.steps) {
      if (GrowMacroSteps(&to, static_cast<std::int16_t>(from.lastStep + 1))) {
        FreeMacroTable(destination);
        return 1;
      }
      std::memcpy(to.steps, from.steps, sizeof(MacroStep) * static_cast<std::size_t>(from.lastStep + 1));
      to.lastStep = from.lastStep;
    }
  }
  return 0;
}

void MacroStepMatrix(const MacroStep* step, Matrix4* result) {
  const ModelPoint& p = step->point;
  switch (step->type) {
    case kStepMove:
      MakeTranslationMatrix(result, &p);
      break;
    case kStepRotateX:
    case kStepRotateY:
    case kStepRotateZ: {
      // The angle sits in the value slot of its own axis, so the three rotation types must stay
      // consecutive, as must the mirror types below.
      const int axis = step->type - kStepRotateX;
      MakeRotationAboutPoint(result, &p, step->values[axis], static_cast<std::int16_t>(axis));
      break;
    }
    case kStepScale: {
      const ModelPoint factors{step->values[0], step->values[1], step->values[2]};
      MakeScaleAboutPoint(result, &p, &factors);
      break;
    }
    case kStepMirrorXY:
    case kStepMirrorYZ:
    case kStepMirrorZX: {
      // Turn the mirror's direction onto the axis, reflect across the plane at c, turn back.
      static constexpr std::int16_t kTurnAxis[3] = {2, 0, 1};
      static constexpr std::int16_t kMirrorAxis[3] = {1, 2, 0};
      const int k = step->type - kStepMirrorXY;
      const double d = step->values[0], a = step->values[1];
      // The plane lies at the base point plus the projected distance: base 2, d 10 and a 60
      // degrees give c = 7.
      const double c = Coordinate(p, kMirrorAxis[k]) + d * std::cos(a);
      Matrix4 turn, mirror, back, temp;
      MakeRotationAboutPoint(&turn, &p, a, kTurnAxis[k]);
      MakeMirrorMatrix(&mirror, c, kMirrorAxis[k]);
      MakeRotationAboutPoint(&back, &p, -a, kTurnAxis[k]);
      MultiplyMatrices(&turn, &mirror, &temp);
      MultiplyMatrices(&temp, &back, result);
      break;
    }
    default:
      SetIdentityMatrix(result);
      break;
  }
}

// Turns about x, then y, then z, all through the same centre, skipping angles too small to matter.
void MakeMacroRotation(const ModelPoint* centre, const double angles[3], Matrix4* result) {
  SetIdentityMatrix(result);
  for (std::int16_t axis = 0; axis < 3; ++axis) {
    if (std::fabs(angles[axis]) < kAngleZero) continue;
    Matrix4 turn, temp;
    MakeRotationAboutPoint(&turn, centre, angles[axis], axis);
    MultiplyMatrices(result, &turn, &temp);
    *result = temp;
  }
}

void ComposeMacroMatrix(TransformationMacro* macro) {
  if (!macro || macro->style != 1) return;
  Matrix4 m;
  SetIdentityMatrix(&m);
  for (std::int16_t i = 0; i <= macro->lastStep && macro->steps; ++i) {
    Matrix4 s, temp;
    MacroStepMatrix(&macro->steps[i], &s);
    // The running product stays on the left, so steps act in list order. With no steps the matrix
    // becomes the identity.
    MultiplyMatrices(&m, &s, &temp);
    m = temp;
  }
  macro->matrix = m;
}

void MakeMacroStepsRelative(TransformationMacro* macro, std::int16_t toAbsolute) {
  if (!macro || macro->style != 1) return;
  const double sign = toAbsolute ? 1 : -1;
  for (std::int16_t i = 0; i <= macro->lastStep && macro->steps; ++i) {
    MacroStep& s = macro->steps[i];
    // A move holds a displacement, not a place, so it does not depend on the origin. A rotation at
    // x = 12 with origin x = 10 becomes 2, and toAbsolute restores 12.
    if (s.type == kStepMove) continue;
    s.point.x += sign * macro->origin.x;
    s.point.y += sign * macro->origin.y;
    s.point.z += sign * macro->origin.z;
  }
}

void RescaleMacro(TransformationMacro* macro, double factor) {
  if (!macro || macro->style != 1) return;
  for (std::int16_t i = 0; i <= macro->lastStep && macro->steps; ++i) {
    MacroStep& s = macro->steps[i];
    s.point.x *= factor;
    s.point.y *= factor;
    s.point.z *= factor;
    // A mirror's first value is a distance. Rotation angles and scale factors have no unit and
    // stay as they are.
    if (IsMirror(s.type)) s.values[0] *= factor;
  }
  // The origin is a length too: a replay still turns and scales about its base.
  macro->origin.x *= factor;
  macro->origin.y *= factor;
  macro->origin.z *= factor;
  ComposeMacroMatrix(macro);
}

// Does nothing when the system is unchanged, so repeating a call does not scale twice. Going to
// system 1 turns 10 into 25.4000508.
void RescaleMacros(MacroTable* table, std::int16_t unitSystem) {
  if (!table || table->unitSystem == unitSystem) return;
  const double factor = unitSystem == 1 ? kToMetric : kToEnglish;
  for (std::int16_t i = 0; i <= table->last && table->macros; ++i) RescaleMacro(&table->macros[i], factor);
  table->unitSystem = unitSystem;
}
