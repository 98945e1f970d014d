// The section tool's settings with Section Options (5009), and the mirror tool's
// with Reflection Options (5077).
#pragma once

#include <cstdint>

#include "model/operationsettings.h"
#include "platform/win32/userext.h"
#include "tools/options/optiondialogs.h"
#include "toolbox/types.h"

inline std::uint8_t& gSectionMode = gSectionType;
extern std::uint8_t gContourSpacingMode;   // 0 Use Contour Increment, 1 Use # Of Increments
extern std::uint8_t gContourStartMode;     // 0 Start At Increment Multiple, 1 Start At Min Plus, 2 Start At
extern std::uint8_t gOneObjectPerContour;
extern std::uint8_t gContoursOnPlane;      // Set All Elevations To Zero (On Ref. Plane)
extern std::int16_t gContourIncrementCount;
// The contour increment; start at min plus and start at (increment mode); min plus and
// max minus (count mode). Lengths.
extern double gSectionLengths[5];
extern std::uint8_t gReflectionMode;  // 0 Dynamic, 1 About A Point, 2 About A Segment, 3 About A Surface/Plane
extern std::uint8_t gReflectionAdjustDirections;
extern std::uint8_t gReflectionRelativeToPlane;

// The English contour increment at load.
constexpr double kDefaultContourIncrement = 24.0;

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
