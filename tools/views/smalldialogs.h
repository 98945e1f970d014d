// Three small dialogs: the splash picture of About (2900), the question about a file
// opened without its type's extension (6102) and Query Options (5215).
#pragma once

#include <cstdint>

#include "platform/win32/userext.h"
#include "toolbox/dialogs.h"
#include "toolbox/quickdraw.h"

win32::INT_PTR SplashDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
// Its filter: a click or a key ends the dialog; the picture is drawn on updates.
std::int16_t SplashDialogItems(DialogPtr dialog, EventRecord* event, std::int16_t* item);
win32::INT_PTR RenamePromptProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::INT_PTR QueryOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);

// The splash picture for a screen depth: below 2 bits the monochrome picture, else (or
// when that is missing) the colour one; null when neither exists.
PicHandle LoadSplashPicture(std::int16_t depth);
// Gives the picture's palette to the dialog on screens of 2 to 8 bits; on any other
// depth the palette the picture carries is disposed.
void UseSplashPalette(DialogPtr dialog, PicHandle picture, std::int16_t depth);
// Gives the dialog its own palette back before the picture's is disposed.
void DetachSplashPalette(DialogPtr dialog);
