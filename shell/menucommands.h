// Menu commands: DoMenuCommand receives every command (menu id and item) and calls
// the handler of its menu. The File, Edit, Windows and Tile Windows handlers, the
// Palettes menu and the opening of projects are here.
#pragma once

#include <cstdint>

#include "base/windowservices.h"

// The file kind of a project.
constexpr std::int16_t kProjectFileKind = 5;

// Alerts.
constexpr std::int16_t kProjectOpenAlert = 131;
constexpr std::int16_t kSaveChangesAlert = 2925;
// Its items.
constexpr std::int16_t kSaveChangesSave = 1;
constexpr std::int16_t kSaveChangesCancel = 2;
constexpr std::int16_t kSaveChangesDiscard = 3;

void DoMenuCommand(std::int16_t menu, std::int16_t item);
void DoFileMenu(std::int16_t item);
void DoEditMenu(std::int16_t item);
// 0 when Close All was refused, else 1.
std::int16_t DoWindowsMenu(std::int16_t item);
void DoTileWindowsMenu(std::int16_t item);
void DoPalettesMenu(std::int16_t item);
// 0 cancel, 1 open, 2 open under the new title (newName, length-prefixed).
std::int16_t CheckProjectAlreadyOpen(std::int16_t folder, const unsigned char* name, unsigned char* newName);
// Asks about a modified project before its last window closes: Save, Don't Save or
// Cancel. 1 when the close may go on, 0 when it is refused.
std::int16_t ConfirmCloseProject(std::int16_t slot);
// Saves the window's project to its file, or asks for one (Save As) when it has
// none or when asked. 0 saved; else the error was reported or the user cancelled.
std::int16_t SaveProject(std::int16_t slot, bool askName);
// File > New: a new model window; its slot, or -1.
std::int16_t NewModelWindow();
