// Numbers in dialog fields: a value is written into a text item by a kind code, and
// a typed text is read back, checked character by character against the current
// unit system's characters, converted and checked against its bounds. A violation
// is told in one family of messages and leaves the offending text selected.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// Value kinds of FormatValueByKind (the value is passed by address).
constexpr std::int16_t kValueShort = 0;       // 16-bit integer
constexpr std::int16_t kValueReal = 1;        // double with the length decimals
constexpr std::int16_t kValueLength = 2;
constexpr std::int16_t kValueLengthAligned = 3;
constexpr std::int16_t kValueAngle = 4;
constexpr std::int16_t kValueAngleAligned = 5;
constexpr std::int16_t kValueRealTrimmed = 6;
constexpr std::int16_t kValueDirectedAngle = 7;
constexpr std::int16_t kValueDirectedAngleAligned = 8;
constexpr std::int16_t kValuePlainAngle = 9;
constexpr std::int16_t kValuePlainAngleAligned = 10;
constexpr std::int16_t kValueRealG = 11;
constexpr std::int16_t kValueLong = 12;  // 32-bit integer

// Bound flags of GetDialogLengthInRange.
constexpr std::int16_t kHasLowerBound = 1;
constexpr std::int16_t kLowerBoundAllowed = 2;
constexpr std::int16_t kHasUpperBound = 4;
constexpr std::int16_t kUpperBoundAllowed = 8;

// Results of the readers.
constexpr std::int16_t kFieldStored = 0;
constexpr std::int16_t kFieldInvalidCharacters = -1;
constexpr std::int16_t kFieldOutOfRange = -2;

// text holds at least 256 bytes; an unknown kind writes nothing.
void FormatValueByKind(const void* value, char* text, std::int16_t kind);
std::int16_t SetDialogNumber(DialogPtr dialog, std::int16_t item, const void* value, std::int16_t kind);

// Each answers kFieldStored, kFieldInvalidCharacters or kFieldOutOfRange after its message;
// the stored value is left alone on an error.
std::int16_t GetDialogInteger(DialogPtr dialog, std::int16_t item, std::int16_t* value, const char* name,
                              std::int16_t low, std::int16_t high);
std::int16_t GetDialogTime(DialogPtr dialog, std::int16_t item, std::int16_t* hours, std::int16_t* minutes);
std::int16_t GetDialogRealAbove(DialogPtr dialog, std::int16_t item, double* value, const char* name, double low);
std::int16_t GetDialogRealG(DialogPtr dialog, std::int16_t item, double* value, const char* name, double low);
std::int16_t GetDialogLengthInRange(DialogPtr dialog, std::int16_t item, double* value, const char* name, double low,
                                    double high, std::int16_t kind, std::int16_t flags);
std::int16_t GetDialogLengthAbove(DialogPtr dialog, std::int16_t item, double* value, const char* name, double low);
std::int16_t GetDialogAngleAbove(DialogPtr dialog, std::int16_t item, double* value, const char* name, double low,
                                 std::int16_t suppress);

// The value messages (alert 2000); each un-presses OK first and makes the dialog the
// current port again afterwards.
void AlertIntegerOutOfRange(DialogPtr dialog, const char* name, std::int32_t low, std::int32_t high);
void AlertRealTooSmall(DialogPtr dialog, const char* name, double low);
void AlertValueTooLarge(DialogPtr dialog, const char* name, double high);
void AlertLengthTooSmall(DialogPtr dialog, const char* name, double low);
void AlertAngleOutOfRange(DialogPtr dialog, const char* name, double bound, std::int16_t greater);
void AlertValueOutOfRange(DialogPtr dialog, const char* name, double low, double high, std::int16_t kind,
                          std::int16_t flags);
// "Invalid Value. <name> Can Not Be Equal To Zero." (alert 2000); the dialog may be none
// (a value typed for a tool).
void AlertValueIsZero(DialogPtr dialog, const char* name);
// A length that is zero (below kSmallestLength either way) is told and refused with the
// field's text selected; any other passes (kFieldStored).
constexpr double kSmallestLength = 1e-9;
std::int16_t RefuseZeroLength(DialogPtr dialog, std::int16_t item, double value, const char* name);
// Any text of a string list as the message of alert 2000; OK is left alone.
void ShowMessageAlert(DialogPtr dialog, std::int16_t list, std::int16_t index);

// The index of the first character outside the allowed set after telling the user
// (alert 2922), or -1 when every character is allowed.
std::int16_t FindInvalidNumericChar(const char* text);
std::int16_t FindInvalidAngleChar(const char* text, std::int16_t degreeOnly);
std::int16_t FindInvalidTimeChar(const char* text);
// The last index of the run of characters outside gAllowedNumericChars that starts at start.
std::int16_t InvalidRunEnd(const char* text, std::int16_t start);
