// Transformation macros: named sequences of move, rotate, scale and mirror steps that
// the transformation tools record and replay. One table for the whole program, kept in
// the extensions file; its lengths are in one unit system and follow the current
// window's. The three macro slots are gMacroIconTable (shell/tooldispatch.h).
//
// The transformation tool and the dialogs never keep addresses into the table: the
// macro being recorded and the one applied are indices, resolved at each use, that
// sorting and deleting move along with the records.
#pragma once

#include <cstdint>

#include "model/macrotable.h"
#include "model/matrix.h"
#include "model/points.h"

// Appends a step to the macro being recorded: kind 0 move (the vector in values),
// 1 rotate (centre, three angles), 2 scale and 3 uniform scale (base, factors), 4 mirror
// (base; plane, distance and angle from the mirror input).
void RecordMacroStep(std::int16_t kind, const ModelPoint* point, const double values[3]);
// What the transformation tool does for each transformation while recording: the first
// sets the origin to its base point and the matrix to the identity, each is multiplied
// into the matrix and recorded as steps.
void RecordMacroTransformation(const Matrix4* transform, const ModelPoint* base, std::int16_t kind,
                               const ModelPoint* point, const double values[3]);
// A macro tool (6, 7 or 8 for slots 1-3) used while recording appends the slot macro's
// steps, taken as it is replayed at the base point (none: as stored).
void AppendMacroSlotSteps(std::int16_t macroTool, const ModelPoint* base = nullptr);
// Makes the slot's macro (slot 0-2) the applied one; 0 for an empty slot.
std::int16_t SelectMacroSlot(std::int16_t window, std::int16_t slot);
// T(origin - base) x matrix x T(base - origin) of the applied macro; 0 without one.
std::int16_t AppliedMacroTransform(const ModelPoint* base, Matrix4* result);

// Sorts the table by name; the current macro, the slots, the recording, applied and
// place macros follow their records.
void SortMacrosByName();
// Removes a macro: slots on it empty, later indices move down, the place tool's macro
// is switched off when it was this one; the current macro becomes the one before.
void DeleteMacro(std::int16_t index);
// The index of the macro of that name, -1 when none (other than except).
std::int16_t FindMacroByName(const char* name, std::int16_t except = -1);
// The name of a macro (at most 63 characters and a zero); empty when there is none.
void GetTransformMacroName(std::int16_t macro, char* name);
