// The section tool's settings with Section Options (5009), and the mirror tool's
// with Reflection Options (5077).
#pragma once

#include <cstdint>

#include "model/operationsettings.h"
#include "platform/win32/userext.h"
#include "tools/options/optiondialogs.h"
#include "toolbox/types.h"

extern std::uint8_t gReflectionMode;  // 0 Dynamic, 1 About A Point, 2 About A Segment, 3 About A Surface/Plane
extern std::uint8_t gReflectionAdjustDirections;
extern std::uint8_t gReflectionRelativeToPlane;

// The six fields of Section Options and the three choices that decide which of them
// are editable.
struct SectionFields {
  std::uint8_t type;
  std::uint8_t spacing;
  std::uint8_t start;
};
void EnableSectionFields(DialogPtr dialog, const SectionFields& fields, std::int16_t on);
// The field that takes the focus (0 none).
std::int16_t FirstSectionField(const SectionFields& fields);
// 1 when the field failed its check; 0 otherwise, also for an item that is no field.
std::int16_t CheckSectionField(DialogPtr dialog, std::int16_t field, const SectionFields& fields);

extern const OptionDialog kSectionOptionsDialog;
inline constexpr DialogProcPtr SectionOptionsDialogProc = OptionDialogProc<kSectionOptionsDialog>;
extern const OptionDialog kReflectionOptionsDialog;
inline constexpr DialogProcPtr ReflectionOptionsDialogProc = OptionDialogProc<kReflectionOptionsDialog>;
