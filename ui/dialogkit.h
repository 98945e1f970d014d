// The dialog toolkit every dialog procedure shares, over the toolbox's Dialog
// Manager: item texts, titles, rectangles and control states; the default filter
// with its keys; placing dialogs and alerts on the screen; running alerts; the
// value store set-up; click counting for the whole application; and a few
// drawing routines for dialog contents. Texts are C strings here and
// length-prefixed strings at the toolbox.
#pragma once

#include <cstdint>
#include <string>

#include "base/alerts.h"
#include "base/dialogtemplates.h"
#include "toolbox/dialogs.h"
#include "toolbox/lists.h"
#include "toolbox/quickdraw.h"
#include "views/drawhelpers.h"

struct EventRecord;

// Commands that reach a dialog procedure before its dialog is positioned are ignored
// while this is set (the runner sets it when it creates a dialog).
inline std::int16_t& gIgnoreDialogCommands = gDialogOpening;

// Placement state.
extern Rect gDialogAnchor;       // global; a first-level dialog is centred over it
extern Rect gSavedDialogAnchor;  // where the anchor returns when the last dialog is released
extern std::int16_t gDialogPlacementDepth;
// 0, 4, 8, 12 and 16 place a dialog with a title bar, other values with a plain border.
extern std::int16_t gDialogFrameStyle;
// The rectangle PositionAlert computed last (the toolbox places alerts itself).
extern Rect gAlertRect;

// Click counting (times in ticks).
extern std::int32_t gDoubleClickTicks;
extern std::int32_t gTripleClickTicks;
extern std::int16_t gClickCount;  // 1 single, 2 double, 3 triple

// Item access.
using UserItemProcedure = void (*)(DialogPtr dialog, std::int16_t item);
// Nothing for static texts; a value other than -1 sets the control's value, a hilite
// other than -1 its state (255 disabled, 0 enabled, 1-254 pressed).
std::int16_t SetDialogControl(DialogPtr dialog, std::int16_t item, std::int16_t value, std::int16_t hilite);
void SetDialogText(DialogPtr dialog, std::int16_t item, const char* text);
// The buffer holds 256 bytes.
void GetDialogText(DialogPtr dialog, std::int16_t item, char* buffer);
void GetDialogTextLimited(DialogPtr dialog, std::int16_t item, char* buffer, std::int16_t size);
void SetDialogItemTitle(DialogPtr dialog, std::int16_t item, const char* text);
void GetDialogItemTitle(DialogPtr dialog, std::int16_t item, char* buffer);
void GetDialogItemRect(DialogPtr dialog, std::int16_t item, Rect* rect);
void SetDialogItemRect(DialogPtr dialog, std::int16_t item, const Rect* rect);
void GetDialogItemKind(DialogPtr dialog, std::int16_t item, std::int16_t* kind);
void SetDialogItemKind(DialogPtr dialog, std::int16_t item, std::int16_t kind, std::int16_t redraw);
void EnableDialogField(DialogPtr dialog, std::int16_t item);
void DisableDialogField(DialogPtr dialog, std::int16_t item);
void HideDialogItem(DialogPtr dialog, std::int16_t item);
void InvalidateDialogItem(DialogPtr dialog, std::int16_t item);
void InvalidateItemInterior(DialogPtr dialog, const Rect* rect, std::int16_t item);
void SetDialogUserItem(DialogPtr dialog, std::int16_t item, UserItemProcedure procedure);
// The texts a dialog put in its fields, by item (below kItems). A field that still
// reads as shown was not edited: its value stands as it is, rather than being read
// back at the field's display precision.
struct ShownFieldTexts {
  static constexpr std::int16_t kItems = 64;
  std::string text[kItems];
  bool shown[kItems] = {};
};
// Takes the field's text as shown (after the dialog set it, or accepted what was typed).
void RememberFieldText(DialogPtr dialog, std::int16_t item, ShownFieldTexts* texts);
// True when the field's text is the one remembered for it.
bool FieldTextAsShown(DialogPtr dialog, std::int16_t item, const ShownFieldTexts& texts);
// 1 when hit became the checked radio button (value = hit - first), 0 when it already was.
std::int16_t SelectRadioInGroup(DialogPtr dialog, std::int16_t first, std::int16_t hit, std::int16_t* value);
std::int16_t IsDialogButtonEnabled(DialogPtr dialog, std::int16_t item);
std::int16_t FirstSelectedListRow(ListHandle list);
// The first call of every dialog procedure's initialisation: the dialog's reference value
// becomes its id, and the level gets a value store when asked. 0; without memory for the
// store, std::bad_alloc, which the dialog runner turns into the memory alert and a dialog
// ended as cancelled.
std::int16_t InitDialogStore(DialogPtr dialog, std::int32_t id, std::int16_t withStore);
void NoOpDialogHook(DialogPtr dialog, std::int16_t flag);

// Keys and the default filter.
std::int16_t DialogKeyFilter(DialogPtr dialog, EventRecord* event, std::int16_t* itemHit);
// Where a mouse event happened, in the dialog's own coordinates.
Point DialogEventPoint(DialogPtr dialog, const EventRecord* event);
std::int16_t DialogClipboardKey(DialogPtr dialog, EventRecord* event, std::int16_t character);
std::int16_t DefaultDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* itemHit);
// A filter for dialogs that draw something of their own over their items: keys go to
// DialogKeyFilter, the dialog's update runs decorate, other windows are repaired
// (WindowServices::doUpdateEvent).
std::int16_t DecoratedDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item,
                                   void (*decorate)(DialogPtr dialog));
void DrawDialogTitleRule(DialogPtr dialog);

// Placement.
void SetDialogAnchorToScreen();
void RestoreDialogAnchor();
void SetDialogAnchorToPoint();
void PositionDialog(DialogPtr dialog);
// The outer rectangle (global) a dialog whose port is at dialog gets when it is centred
// on the reference's centre and shifted into the screen area.
Rect PlaceDialogRect(const Rect& dialog, const Rect& reference, const Rect& screen, std::int16_t frameStyle);
void ReleaseDialogPosition(DialogPtr dialog);
void CenterWindowOnScreen(WindowPtr window, std::int16_t top, std::int16_t left, std::int16_t bottom,
                          std::int16_t right);
// A mode bit of FitDialogToScreen for a preview item anywhere in the dialog: only items
// right of it move right, only items below it move down (those below its right half also
// move right), the others stay.
constexpr std::int16_t kFitAroundPreview = 0x4000;
void FitDialogToScreen(DialogPtr dialog, std::int16_t previewItem, std::int16_t itemCount, std::int16_t mode);
std::int16_t DialogFitsScreen(std::int32_t id);

// Alerts: ShowAlert, SetAlertText and EmptyParamTexts are in base/alerts.h; ShowAlert
// places its alert with PositionAlert (DialogKit, base/dialogrunner.h).
void PositionAlert(std::int16_t id);
std::int16_t AlertCallback(std::int16_t id, std::int16_t kind, const char* text);
// After the alert, NoteAlertDuringStartup (shell/startup.h, through DialogKit): the splash
// the alert lay over is the shell's.

// Click counting: every mouse-up and mouse-down the event handling sees.
void RecordMouseUp(const EventRecord* event);
void RecordMouseDown(const EventRecord* event);
void InitClickTimes();
// The next press counts 1: the clicks of a run before it (its windows, its clock) join nothing.
void ForgetClicks();

// Drawing.
void DrawDialogTextBox(DialogPtr dialog, const Rect* rect, std::int16_t item, const char* text, std::int16_t font,
                       std::int16_t face, std::int16_t size, std::int16_t justification, std::int16_t framed);
void SetTextStyle(std::int16_t font, std::int16_t face, std::int16_t size);
void UseBoldDialogFont();
void DrawGroupFrame(const Rect* frame, const Rect* title);
void DrawDialogGroupBox(DialogPtr dialog, std::int16_t boxItem, std::int16_t titleItem);
void ResizeRectAroundCenter(Rect* rect, std::int32_t width, std::int32_t height);
void MakeRectSquare(Rect* rect);
void FitRectToTextLines(DialogPtr dialog, Rect* rect, std::int16_t* lineHeight);
// bitmaps: normal, pressed. 1 when released inside the rectangle.
std::int16_t TrackBitmapButton(Point point, const Rect* rect, const win32::HBITMAP* bitmaps);

// 1 when the window is shown and another window of its project has the same kind.
std::int16_t HasOtherProjectWindow(std::int16_t window);

// AskKeepDubiousResult: base/alerts.h.
