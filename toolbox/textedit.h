// TextEdit over the platform's multi-line edit control: a field is an edit child
// window of the port it is made in, wrapped by its own window procedure, and the
// application addresses it through a TEHandle. Rectangles and points are in the
// owner port's local coordinates.
//
// Offsets and lengths are 32-bit: long texts such as the message log never wrap.
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"
#include "toolbox/types.h"

struct TERec {
  win32::HWND window;
};
using TEPtr = TERec*;
using TEHandle = TERec**;

// The record attached to a field's window where the layer's windows keep their
// WindowData; the kind first.
struct TEFieldData {
  std::int32_t kind;  // 1034
  std::int32_t refCon;
  win32::WNDPROC savedProc;
  // The last mouse-down handed on to the owner.
  win32::HWND lastWindow;
  win32::UINT lastMessage;
  win32::WPARAM lastWParam;
  win32::LPARAM lastLParam;
  win32::HFONT font;  // the field's own font
};

struct TextStyle {
  std::int16_t tsFont;
  std::uint8_t tsFace;
  std::int16_t tsSize;
};

// Face bits: QuickDraw's (toolbox/pens.h).

// TESetStyle modes.
constexpr std::int16_t doFont = 1;
constexpr std::int16_t doFace = 2;
constexpr std::int16_t doSize = 4;

// Alignments.
constexpr std::int16_t teJustLeft = 0;
constexpr std::int16_t teJustCenter = 1;
constexpr std::int16_t teJustRight = -1;
constexpr std::int16_t teForceLeft = -2;

void TEInit();
TEHandle TENew(const Rect* destRect, const Rect* viewRect);
TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect);
void TEDispose(TEHandle hTE);
void TESetText(const void* text, std::int32_t length, TEHandle hTE);
void TEInsert(const void* text, std::int32_t length, TEHandle hTE);
void TEDelete(TEHandle hTE);
void TEKey(std::int16_t character, TEHandle hTE);
void TECut(TEHandle hTE);
void TECopy(TEHandle hTE);
void TEPaste(TEHandle hTE);
void TEStylPaste(TEHandle hTE);
void TESetSelect(std::int32_t start, std::int32_t end, TEHandle hTE);
std::int32_t TEGetSelStart(TEHandle hTE);
std::int32_t TEGetSelEnd(TEHandle hTE);
std::int32_t TEGetTextLength(TEHandle hTE);
// A zero-terminated copy in a new block, none for an empty field (or when memory ran out).
void TEGetText(TEHandle hTE, Handle* text);
// The text, zero-terminated and cut to size - 1 characters, into the caller's buffer:
// nothing to allocate, so a field's text is never read as empty for want of memory.
// Answers the characters copied.
std::int32_t TECopyText(TEHandle hTE, char* buffer, std::int32_t size);
void TEReleaseText(Handle* text);
std::int32_t TEGetLineCount(TEHandle hTE);
std::int32_t TEGetLineStart(TEHandle hTE, std::int32_t line);
std::int16_t TEGetLineHeight(TEHandle hTE);
std::int32_t TEGetHeight(std::int32_t endLine, std::int32_t startLine, TEHandle hTE);
Point TEGetPoint(std::int32_t offset, TEHandle hTE);

void TEActivate(TEHandle hTE);
void TEDeactivate(TEHandle hTE);
void TEUpdate(const Rect* rect, TEHandle hTE);
void TEIdle(TEHandle hTE);
void TECalText(TEHandle hTE);
void TEPinScroll(std::int16_t dh, std::int16_t dv, TEHandle hTE);
void TEAutoView(bool autoView, TEHandle hTE);
void TESetLineHeight(std::int16_t height, TEHandle hTE);
void TESetFontAscent(std::int16_t ascent, TEHandle hTE);
void TEStylInsert(const void* text, std::int32_t length, Handle styles, TEHandle hTE);
Handle TEGetStyleHandle(TEHandle hTE);
void TEScroll(std::int32_t dh, std::int32_t dv, TEHandle hTE);
void TEGetDestRect(TEHandle hTE, Rect* rect);
void TESetDestRect(TEHandle hTE, const Rect* rect);
void TEGetViewRect(TEHandle hTE, Rect* rect);
void TESetViewRect(TEHandle hTE, const Rect* rect);
void TESetJust(std::int16_t just, TEHandle hTE);
// window -1 hides the field and parks it under the frame window.
void TESetOwnerWindow(TEHandle hTE, WindowPtr window);
void TETextBox(const void* text, std::int32_t length, const Rect* box, std::int16_t just);
void TEClick(Point point, bool extend, TEHandle hTE);

std::int16_t TEGetFont(TEHandle hTE);
void TESetFont(TEHandle hTE, std::int16_t font);
std::uint8_t TEGetFace(TEHandle hTE);
void TESetFace(TEHandle hTE, std::uint8_t face);
std::int16_t TEGetSize(TEHandle hTE);
void TESetSize(TEHandle hTE, std::int16_t size);
void TESetStyle(std::int16_t mode, const TextStyle* style, bool redraw, TEHandle hTE);

// The field's window, none when the handle holds none.
win32::HWND TEWindow(TEHandle hTE);
// "Parks under the frame window" for TESetOwnerWindow.
inline WindowPtr const kParkField = reinterpret_cast<WindowPtr>(static_cast<std::intptr_t>(-1));
