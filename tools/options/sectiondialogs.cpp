/*
 * Runs two option dialogs whose choices are written straight into global settings. Both are
 * OptionDialog tables of handlers: opening shows the settings and hands them to SaveOption, a
 * click goes to the radio group or check box it hit, and a field check reads the text into its
 * global. In Section Options three radio groups decide which fields apply, so a change there
 * switches the old fields off, stores the choice, switches the new ones on and moves the focus.
 * Reflection Options has no fields, so its table has neither a check handler nor a field list.
 */
#include "tools/options/sectiondialogs.h"

#include "base/dialogrunner.h"
#include "base/units.h"
#include "toolbox/dialogs.h"
#include "tools/options/optiondialogs.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"

std::uint8_t gReflectionMode = 0;
std::uint8_t gReflectionAdjustDirections = 1;
std::uint8_t gReflectionRelativeToPlane = 0;

namespace {

constexpr std::int16_t kTypeFirst = 4;
constexpr std::int16_t kStatus = 7;
constexpr std::int16_t kSpacingFirst = 8;
constexpr std::int16_t kOnePerContour = 10;
constexpr std::int16_t kOnPlane = 11;
constexpr std::int16_t kStartFirst = 12;
constexpr std::int16_t kIncrement = 17;
constexpr std::int16_t kMinPlus = 19;
constexpr std::int16_t kStartAt = 21;
constexpr std::int16_t kCount = 23;
constexpr std::int16_t kCountMinPlus = 25;
constexpr std::int16_t kMaxMinus = 27;
// The closing 0 stops the loops that walk this list, so a new field must go in before it.
constexpr std::int16_t kFields[] = {kIncrement, kMinPlus, kStartAt, kCount, kCountMinPlus, kMaxMinus, 0};
constexpr std::int16_t kStatusOfObjects = 5051;

// Reads the three radio settings as they stand now. Called before and after a click, it gives the
// old and the new combination.
SectionFields Current() { return {gSectionType, gContourSpacingMode, gContourStartMode}; }

void ShowFields(DialogPtr d) {
  ShowLength(d, kIncrement, gSectionLengths[0]);
  ShowLength(d, kMinPlus, gSectionLengths[1]);
  ShowLength(d, kStartAt, gSectionLengths[2]);
  ShowInteger(d, kCount, gContourIncrementCount);
  ShowLength(d, kCountMinPlus, gSectionLengths[3]);
  ShowLength(d, kMaxMinus, gSectionLengths[4]);
}

// The settings go to SaveOption here, before a click or a field check can change them.
void Open(DialogPtr d, std::int32_t) {
  ShowRadioGroup(d, kTypeFirst, 3, gSectionType);
  ShowRadioGroup(d, kSpacingFirst, 2, gContourSpacingMode);
  ShowRadioGroup(d, kStartFirst, 3, gContourStartMode);
  ShowCheckBox(d, kOnePerContour, gOneObjectPerContour);
  ShowCheckBox(d, kOnPlane, gContoursOnPlane);
  SetItemActive(d, kOnePerContour, gSectionType == 2);
  SetItemActive(d, kOnPlane, gSectionType == 2);
  for (const std::int16_t* f = kFields; *f; ++f) SetFieldEditable(d, *f, true);
  ShowFields(d);
  EnableSectionFields(d, Current(), 1);
  SaveOption(d, gSectionType);
  SaveOption(d, gContourSpacingMode);
  SaveOption(d, gContourStartMode);
  SaveOption(d, gOneObjectPerContour);
  SaveOption(d, gContoursOnPlane);
  SaveOption(d, gContourIncrementCount);
  SaveOption(d, gSectionLengths);
  SetFocusedField(d, FirstSectionField(Current()));
}

std::int16_t Check(DialogPtr d, std::int16_t field) { return CheckSectionField(d, field, Current()); }

// A new choice in one of the three groups re-applies the fields and moves the focus unchecked.
void Choose(DialogPtr d, std::int16_t first, std::int16_t item, std::uint8_t& setting) {
  // Clicking the choice that is already set leaves the focus and the typed text alone. In the type
  // group, which starts at item 4, item 6 stands for value 2.
  if (item - first == setting) return;
  // This must run before ClickRadio stores the new choice. For type 2, EnableSectionFields touches
  // just the fields of the combination it is given, so the fields of the old one would otherwise
  // stay editable.
  EnableSectionFields(d, Current(), 0);
  ClickRadio(d, first, item, setting);
  EnableSectionFields(d, Current(), 1);
  FocusField(d, FirstSectionField(Current()));
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kTypeFirst && item < kTypeFirst + 3) {
    Choose(d, kTypeFirst, item, gSectionType);
  } else if (item == kSpacingFirst || item == kSpacingFirst + 1) {
    Choose(d, kSpacingFirst, item, gContourSpacingMode);
  } else if (item >= kStartFirst && item < kStartFirst + 3) {
    Choose(d, kStartFirst, item, gContourStartMode);
  } else if (item == kOnePerContour) {
    ToggleOption(d, item, gOneObjectPerContour);
  } else if (item == kOnPlane) {
    ToggleOption(d, item, gContoursOnPlane);
  } else if (item == kStatus) {
    RunDialog(kStatusOfObjects);
  }
}

constexpr OptionDialog kSection = {Open, Check, Click, nullptr, kFields};

// ---------------------------------------------------------------------------------------------
// Reflection Options

constexpr std::int16_t kModeFirst = 4;
constexpr std::int16_t kAdjust = 8;
constexpr std::int16_t kRelative = 9;

// Mode 0 makes both check boxes inactive, but their settings keep their values for when another
// mode is chosen.
void ApplyMode(DialogPtr d) {
  SetItemActive(d, kAdjust, gReflectionMode != 0);
  SetItemActive(d, kRelative, gReflectionMode != 0);
}

constexpr OptionDialog kReflection = {
    [](DialogPtr d, std::int32_t) {
      ShowRadioGroup(d, kModeFirst, 4, gReflectionMode);
      ShowCheckBox(d, kAdjust, gReflectionAdjustDirections);
      ShowCheckBox(d, kRelative, gReflectionRelativeToPlane);
      ApplyMode(d);
      SaveOption(d, gReflectionMode);
      SaveOption(d, gReflectionAdjustDirections);
      SaveOption(d, gReflectionRelativeToPlane);
    },
    nullptr,
    [](DialogPtr d, std::int16_t item) {
      if (item >= kModeFirst && item < kModeFirst + 4) {
        if (ClickRadio(d, kModeFirst, item, gReflectionMode)) ApplyMode(d);
      } else if (item == kAdjust) {
        ToggleOption(d, item, gReflectionAdjustDirections);
      } else if (item == kRelative) {
        ToggleOption(d, item, gReflectionRelativeToPlane);
      }
    },
    nullptr, nullptr};

}  // namespace

// Type 2 is the one type with contour settings. For other types the fields and the items 8 to 14
// go off whatever "on" says; for type 2 "on" switches just the fields that belong to the given
// spacing and start.
void EnableSectionFields(DialogPtr d, const SectionFields& fields, std::int16_t on) {
  if (fields.type != 2) {
    for (const std::int16_t* f = kFields; *f; ++f) SetFieldEditable(d, *f, false);
    for (std::int16_t item = kSpacingFirst; item <= kStartFirst + 2; ++item) SetItemActive(d, item, false);
    return;
  }
  // Items 8 to 11, the spacing choice and the two check boxes, stay active for type 2 even when
  // "on" is 0.
  for (std::int16_t item = kSpacingFirst; item <= kOnPlane; ++item) SetItemActive(d, item, true);
  // Spacing 1 works from the count and its two margins, so the start choice and the increment
  // fields are not touched.
  if (fields.spacing == 1) {
    for (std::int16_t field : {kCount, kCountMinPlus, kMaxMinus}) SetFieldEditable(d, field, on != 0);
    return;
  }
  for (std::int16_t i = 0; i < 3; ++i) SetItemActive(d, static_cast<std::int16_t>(kStartFirst + i), on != 0);
  SetFieldEditable(d, kIncrement, on != 0);
  // The start choice adds at most one field to the increment: 1 the margin, 2 the starting
  // position, 0 none.
  if (fields.start == 1) SetFieldEditable(d, kMinPlus, on != 0);
  if (fields.start == 2) SetFieldEditable(d, kStartAt, on != 0);
}

// Gives a field that EnableSectionFields has just made editable for the same combination, so the
// two must be changed together.
std::int16_t FirstSectionField(const SectionFields& fields) {
  if (fields.type != 2) return 0;
  return fields.spacing == 1 ? kCount : kIncrement;
}

std::int16_t CheckSectionField(DialogPtr d, std::int16_t field, const SectionFields&) {
  double* length = nullptr;
  std::int16_t name = 0;
  switch (field) {
    case kIncrement: {
      // The increment may equal the working accuracy, never be below it.
      const double accuracy = gCurrentUnitFormat ? gCurrentUnitFormat->accuracy : gDefaultUnitFormat.accuracy;
      // The text is read into a copy, so an increment below the accuracy never reaches the
      // setting. With an accuracy of 0.01, 0.01 is stored and 0.005 brings the alert, selects the
      // text and returns 1.
      double v = gSectionLengths[0];
      if (ReadLengthField(d, field, &v, FieldName(108), false)) return 1;
      if (v < accuracy) {
        AlertLengthTooSmall(d, FieldName(108), accuracy);
        SelIText(d, field, 0, 32767);
        return 1;
      }
      gSectionLengths[0] = v;
      ShowLength(d, field, v);
      return 0;
    }
    case kCount:
      if (ReadIntegerField(d, field, &gContourIncrementCount, FieldName(112), 1, 32767)) return 1;
      ShowInteger(d, field, gContourIncrementCount);
      return 0;
    case kMinPlus:
      // The remaining lengths differ just in their target and the name used in messages; the read
      // after the switch serves them all.
      length = &gSectionLengths[1];
      name = 109;
      break;
    case kStartAt:
      length = &gSectionLengths[2];
      name = 110;
      break;
    case kCountMinPlus:
      length = &gSectionLengths[3];
      name = 109;
      break;
    case kMaxMinus:
      length = &gSectionLengths[4];
      name = 111;
      break;
    default:
      return 0;
  }
  if (ReadLengthField(d, field, length, FieldName(name), false)) return 1;
  // Showing the stored value again replaces what was typed with the dialog's own format.
  ShowLength(d, field, *length);
  return 0;
}

// The header declares these extern, which gives the const objects external linkage; they can then
// serve as template arguments for the dialog procedures there.
const OptionDialog kSectionOptionsDialog = kSection;
const OptionDialog kReflectionOptionsDialog = kReflection;
