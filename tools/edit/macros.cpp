/*
 * Records transformations into the macro table, both as separate steps and as one combined matrix,
 * and replays that matrix about a new base point. Recording enters through
 * RecordMacroTransformation, which updates the matrix and then hands the same transformation to
 * RecordMacroStep. SelectMacroSlot stores the index that AppliedMacroTransform later resolves.
 * Macros are named by index throughout, so sorting and deleting pass every stored index through
 * ForEachMacroReference.
 */
#include "tools/edit/macros.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "input/mirrorinput.h"
#include "model/activetool.h"
#include "model/arrays.h"
#include "platform/win32/strings.h"
#include "toolbox/memory.h"

namespace {

constexpr double kAngleZero = 1e-8;

TransformationMacro* MacroAt(std::int16_t index) {
  if (index < 0 || index > gMacroTable.last || !gMacroTable.macros) return nullptr;
  return &gMacroTable.macros[index];
}

// Every index that names a macro, so that sorting and deleting can move them all.
template <class F>
void ForEachMacroReference(F f) {
  f(gMacroTable.current);
  for (std::int16_t& slot : gMacroIconTable) f(slot);
  f(gRecordingMacro);
  f(gAppliedMacro);
  f(gPlaceMacroIndex);
}

// lastStep is the index of the last step, -1 when empty, so the first step lands at 0. A nonzero
// answer from GrowMacroSteps drops the step without a message.
void AppendStep(TransformationMacro* macro, const MacroStep& step) {
  if (GrowMacroSteps(macro, 1)) return;
  macro->steps[++macro->lastStep] = step;
}

}  // namespace

void RecordMacroStep(std::int16_t kind, const ModelPoint* point, const double values[3]) {
  TransformationMacro* macro = MacroAt(gRecordingMacro);
  if (!macro) return;
  MacroStep step{};
  switch (kind) {
    case 0:
      step.type = kStepMove;
      step.point = {values[0], values[1], values[2]};
      AppendStep(macro, step);
      return;
    case 1: {
      // One step per turned axis, in the order the rotation applies them, so that the
      // steps recompose to the matrix recorded.
      step.point = *point;
      bool any = false;
      for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(values[axis]) < kAngleZero) continue;
        any = true;
        // The X, Y and Z step types must stay consecutive. Values {0, 30, 45} give a Y step with
        // {0, 30, 0} and then a Z step with {0, 0, 45}.
        step.type = static_cast<std::int16_t>(kStepRotateX + axis);
        step.values[0] = step.values[1] = step.values[2] = 0;
        step.values[axis] = values[axis];
        AppendStep(macro, step);
      }
      // A rotation with no angle above the threshold still leaves one X step, so it does not
      // vanish from the list.
      if (!any) {
        step.type = kStepRotateX;
        std::memcpy(step.values, values, sizeof step.values);
        AppendStep(macro, step);
      }
      return;
    }
    case 2:
    case 3:
      step.type = kStepScale;
      step.point = *point;
      std::memcpy(step.values, values, sizeof step.values);
      AppendStep(macro, step);
      return;
    case 4:
      step.type = static_cast<std::int16_t>(kStepMirrorXY + (gMirrorPlane >= 0 && gMirrorPlane <= 2 ? gMirrorPlane : 0));
      step.point = *point;
      // A mirror ignores values and reads the mirror globals, so they must still hold this
      // mirror's input when the step is recorded.
      step.values[0] = gMirrorDistance;
      step.values[1] = gMirrorAngle;
      AppendStep(macro, step);
      return;
    default:
      return;
  }
}

void RecordMacroTransformation(const Matrix4* transform, const ModelPoint* base, std::int16_t kind,
                               const ModelPoint* point, const double values[3]) {
  TransformationMacro* macro = MacroAt(gRecordingMacro);
  if (!macro) return;
  if (!gMacroRecordingStarted) {
    macro->origin = *base;
    SetIdentityMatrix(&macro->matrix);
    gMacroRecordingStarted = 1;
  }
  Matrix4 temp;
  // The new transformation goes on the right, the side applied later; AppliedMacroTransform relies
  // on the same order.
  MultiplyMatrices(&macro->matrix, transform, &temp);
  macro->matrix = temp;
  RecordMacroStep(kind, point, values);
}

void AppendMacroSlotSteps(std::int16_t macroTool, const ModelPoint* base) {
  if (macroTool < 6 || macroTool > 8) return;
  TransformationMacro* target = MacroAt(gRecordingMacro);
  const TransformationMacro* source = MacroAt(gMacroIconTable[macroTool - 6]);
  if (!target || !source || source->style != 1 || source->lastStep < 0) return;
  // Counted once: recording a macro into itself copies each step once.
  const std::int16_t count = static_cast<std::int16_t>(source->lastStep + 1);
  const ModelPoint origin = source->origin;
  if (GrowMacroSteps(target, count)) return;
  // The target's array may have moved; when it is the source, so has the source's.
  source = MacroAt(gMacroIconTable[macroTool - 6]);
  ModelPoint shift{0, 0, 0};
  if (base) shift = {base->x - origin.x, base->y - origin.y, base->z - origin.z};
  for (std::int16_t i = 0; i < count; ++i) {
    MacroStep step = source->steps[i];
    // A move holds a vector and stays as it is; other steps hold a position. With origin x 10 and
    // base x 15, a centre at x 12 goes to 17.
    if (step.type != kStepMove) step.point = {step.point.x + shift.x, step.point.y + shift.y, step.point.z + shift.z};
    target->steps[++target->lastStep] = step;
  }
}

std::int16_t SelectMacroSlot(std::int16_t, std::int16_t slot) {
  if (slot < 0 || slot > 2 || !MacroAt(gMacroIconTable[slot])) return 0;
  gAppliedMacro = gMacroIconTable[slot];
  return 1;
}

std::int16_t AppliedMacroTransform(const ModelPoint* base, Matrix4* result) {
  const TransformationMacro* macro = MacroAt(gAppliedMacro);
  if (!macro) return 0;
  // The base is carried to the macro's origin, transformed there and carried back. Origin x 10 and
  // base x 4 give shifts of 6 and -6.
  const ModelPoint to{macro->origin.x - base->x, macro->origin.y - base->y, macro->origin.z - base->z};
  const ModelPoint back{-to.x, -to.y, -to.z};
  Matrix4 a, b, temp;
  MakeTranslationMatrix(&a, &to);
  MakeTranslationMatrix(&b, &back);
  MultiplyMatrices(&a, &macro->matrix, &temp);
  MultiplyMatrices(&temp, &b, result);
  return 1;
}

void SortMacrosByName() {
  TransformationMacro* m = gMacroTable.macros;
  if (!m) return;
  // The else keeps an index just changed from a to b from being turned back into a.
  auto swapIndex = [](std::int16_t& ref, std::int16_t a, std::int16_t b) {
    if (ref == a)
      ref = b;
    else if (ref == b)
      ref = a;
  };
  for (std::int16_t i = 0; i < gMacroTable.last; ++i) {
    for (std::int16_t j = static_cast<std::int16_t>(i + 1); j <= gMacroTable.last; ++j) {
      if (win32::lstrcmpA(m[j].name, m[i].name) >= 0) continue;
      // Whole records are exchanged, so each step array stays with its macro through the pointer.
      const TransformationMacro t = m[i];
      m[i] = m[j];
      m[j] = t;
      ForEachMacroReference([&](std::int16_t& ref) { swapIndex(ref, i, j); });
    }
  }
}

void DeleteMacro(std::int16_t index) {
  TransformationMacro* macro = MacroAt(index);
  if (!macro) return;
  // The steps are freed before the records shift down, because the shift overwrites this pointer.
  if (macro->steps) DisposePtr(reinterpret_cast<Ptr>(macro->steps));
  for (std::int16_t i = index; i < gMacroTable.last; ++i) gMacroTable.macros[i] = gMacroTable.macros[i + 1];
  TransformationMacro& freed = gMacroTable.macros[gMacroTable.last];
  // After the shift the last record still duplicates its neighbour's step pointer; clearing it
  // leaves one owner.
  freed = TransformationMacro{};
  SetIdentityMatrix(&freed.matrix);
  freed.style = 1;
  freed.lastStep = -1;
  --gMacroTable.last;
  // This comparison has to come before the renumbering, which sets the place index to -1.
  if (gPlaceMacroIndex == index) gPlaceApplyMacro = 0;
  const std::int16_t current = gMacroTable.current;
  ForEachMacroReference([index](std::int16_t& ref) {
    if (ref == index)
      ref = -1;
    else if (ref > index)
      --ref;
  });
  // Deleting current macro 2 selects 1, deleting 0 selects the new 0, and deleting the only one
  // gives -1.
  if (current == index) gMacroTable.current = gMacroTable.last < 0 ? -1 : static_cast<std::int16_t>(index > 0 ? index - 1 : 0);
}

std::int16_t FindMacroByName(const char* name, std::int16_t except) {
  for (std::int16_t i = 0; i <= gMacroTable.last && gMacroTable.macros; ++i)
    if (i != except && std::strcmp(gMacroTable.macros[i].name, name) == 0) return i;
  return -1;
}

void GetTransformMacroName(std::int16_t macro, char* name) {
  name[0] = 0;
  // At most 39 characters and a zero are written.
  if (const TransformationMacro* m = MacroAt(macro)) std::snprintf(name, 64, "%.39s", m->name);
}
