// Key help: which keys with which modifiers run which command. One 'QKHP' resource per
// key lists its modifier combinations and the help topic of each command; while help is
// open they are gathered into one table sorted by key, which gives every help
// description its key equivalent and fills the keyboard help dialog.
#pragma once

#include <cstdint>
#include <string>

#include "toolbox/dialogs.h"
#include "toolbox/quickdraw.h"

struct KeyHelpEntry {
  std::int16_t topicId;
  std::int16_t modifiers;
  std::uint8_t key;
  std::uint8_t pad;
};

extern KeyHelpEntry* gKeyHelpEntries;
extern std::int16_t gKeyHelpLast;  // -1 empty

void LoadKeyHelpTable();
void FreeKeyHelpTable();
// Appends the names of the modifier bits to text; the number of names appended.
std::int16_t AppendModifierNames(std::int16_t bits, std::string& text);
// 1 with the key equivalent of the topic in out, 0 (out untouched) without one.
std::int16_t KeyEquivalentText(std::int16_t topicId, std::string& out);
void DescribeKeyCommand(std::int16_t topicId, std::string& out);
// The key column's text of an entry.
std::string KeyCommandKeyText(const KeyHelpEntry& entry);
// Draws (or with draw 0 only measures) text word-wrapped from the rectangle's top,
// which ends below the last line.
void DrawWrappedText(DialogPtr dialog, Rect* rect, const char* text, std::int16_t font, std::int16_t face,
                     std::int16_t size, std::int16_t draw);
void DrawKeyCommands(DialogPtr dialog, std::int16_t first, std::int16_t erase);

win32::INT_PTR KeyCommandsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                     win32::LPARAM lParam);
void KeyCommandsUserItem(DialogPtr dialog, std::int16_t item);
std::int16_t KeyCommandsDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
