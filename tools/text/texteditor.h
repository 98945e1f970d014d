// The 3D Text Editor (dialog 2964) and its option dialogs: Solid Text Options
// (2968), Custom Text Size (2970), Custom Text Height (2971) and Text Along Path
// Options (2979). The editor changes the record in hand in place and puts it back
// on Cancel. Its text field is a multi-line edit control with one style for the
// whole text; the pop-ups are drop-down lists beside their titles; the curve
// resolution is a horizontal scroll bar from 4 to 32.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/userext.h"
#include "toolbox/types.h"

struct TextObjectRecord;
struct TextStyleRuns;

// 1 OK, 2 Cancel.
std::int16_t RunTextEditor(std::int16_t window, std::int32_t object);
// Installs the editor the text builder opens (text/textbuilder.h).
void InstallTextEditing();

// Items of dialog 2964 beyond those of its layout: the pop-up lists.
constexpr std::int16_t kEditorFontPopup = 40;
constexpr std::int16_t kEditorSizePopup = 41;
constexpr std::int16_t kEditorStylePopup = 42;
constexpr std::int16_t kEditorJustificationPopup = 43;
constexpr std::int16_t kEditorObjectTypePopup = 44;
constexpr std::int16_t kEditorHeightBasePopup = 45;
constexpr std::int16_t kEditorAlignmentPopup = 46;
constexpr std::int16_t kEditorDepthAlignmentPopup = 47;

// The sizes of the Size pop-up; its last row is "Custom...".
constexpr std::int16_t kEditorSizes[] = {7, 9, 10, 12, 14, 18, 24, 32, 48, 64, 72, 96, 144};
// The Size pop-up's row of a size: the "Custom..." row for one not in the menu.
std::int16_t SizeItemFor(std::int16_t size);

// CR LF line ends for the field: a lone LF or CR becomes CR LF.
std::string NormaliseLineEnds(const char* text, std::int32_t length);
// The text into the field with its line ends made CR LF.
void SetFieldTextNormalised(const char* text, std::int32_t length, win32::HWND field);
// New runs for the field's text (line feeds dropped) in the field's one style; null
// when memory runs out.
TextStyleRuns* StyleRunsFromField(win32::HWND field);
// The field takes the runs' font, style and size (its one style: the first run's);
// null runs show the field's style again.
void ApplyStyleRuns(const TextStyleRuns* runs, win32::HWND field);
// The field's justification of a record's: Left, Center (also Fit) or Right.
std::int16_t TextJustificationToField(std::int16_t justification);
// Checks one numeric field of the editor into the record: 1 when the value was refused.
std::int16_t ReadTextEditorField(DialogPtr dialog, TextObjectRecord* record, std::int16_t item);
// The first enabled numeric field at or after item (Height, Depth, Width, Leading,
// String Angle, Character Angle, Incline Angle), 0 none.
std::int16_t NextTextEditorField(DialogPtr dialog, std::int16_t item);
// The string angle brought into -2 pi .. 2 pi.
double NormaliseStringAngle(double angle);
// The text before its first single-byte line break; false when it has none.
bool FirstLineOf(const std::string& text, std::string* line);

// The last text typed for a new text, offered by the next one with its font.
extern std::string gLastTypedText;
void ForgetLastTypedText();
extern std::int16_t gLastCustomSize;
extern std::int16_t gLastBaseCharacter;

win32::INT_PTR TextEditorDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                    win32::LPARAM lParam);
win32::INT_PTR SolidTextOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                    win32::LPARAM lParam);
win32::INT_PTR CustomTextSizeProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                  win32::LPARAM lParam);
win32::INT_PTR CustomTextHeightProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                    win32::LPARAM lParam);
win32::INT_PTR PathTextOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                   win32::LPARAM lParam);
