// The help: Options > Help... opens a main help dialog and five subordinate ones. The
// texts come from the help file (read when help opens, freed when it closes); a topic is
// found by its number: tools by tool id plus the palette's base, menu items by
// 21000 + 1000 x menu + 10 x item, special keys by negative numbers. The tool help
// dialogs also make palette tools active or inactive and save and load menu files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "toolbox/dialogs.h"
#include "toolbox/memory.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"
#include "ui/palettehelp.h"

struct HelpTopic {
  char title[40];  // zero-terminated, at most 39 characters
  Handle text;     // a zero-terminated block, or none
  std::int16_t topicId;
  std::int16_t spare;  // -1
};

constexpr std::int16_t kHelpTexts = 1080;
constexpr std::int16_t kFirstMenuTopic = 21000;
constexpr std::int16_t kLastMenuTopic = 28999;

extern HelpTopic* gHelpTopics;
extern std::int16_t gHelpTopicCount;
extern std::int16_t gCurrentHelpTopic;  // index shown by the main help, -1 none
extern std::int16_t gHelpTopicBase;     // 0 modeling, 1000 drafting
// Set by the tool help dialogs when tools were made active or inactive or a layout was loaded.
extern std::uint8_t gHelpPalettesChanged;

// The Options > Help... command.
void ShowHelp();
// 0 ready, 1 no help file (help does not open), -1 out of memory (reported).
std::int16_t PrepareHelp();
// 0 loaded, 1 already loaded or no file, -1 out of memory.
std::int16_t LoadHelpFile();
// Reads the topics of an open help file into the table: 0, or -1 without memory. A
// damaged or short file keeps the topics read whole.
std::int16_t ReadHelpTopics(std::FILE* stream);
void FreeHelpTable();
// Index of the first topic with the id, -1 none.
std::int16_t FindHelpTopic(std::int16_t topicId);
// The topic's text, empty without one.
const char* HelpTopicText(std::int16_t index);

// The text a description shows (index -1: no topic). While a variable menu item is
// described, gHelpVariableItem holds its text.
extern std::string gHelpVariableItem;
std::string HelpDescriptionText(std::int16_t index, std::int16_t full);
void DrawHelpDescription(DialogPtr dialog, std::int16_t index, const Rect* rect, std::int16_t full);

// Runs the compact dialog when it fits the screen and Option is up, else the large one.
std::int32_t RunHelpDialogChoice(std::int16_t compact, std::int16_t large);
// 1 when the dialog template, grown by 8 pixels on each side, fits the screen below the menu bar.
std::int16_t HelpDialogFits(std::int16_t dialogId);

// The topic of a menu row in the menu help (menu 0 to 7, item from 1); 1 in *variable
// for the rows whose description is built from their own text.
std::int16_t MenuHelpTopic(std::int16_t menu, std::int16_t item, std::int16_t* variable);

// Dialog procedures and user items.
win32::INT_PTR MainHelpDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::INT_PTR ToolHelpDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::INT_PTR MenuHelpDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::INT_PTR WindowToolsHelpDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                         win32::LPARAM lParam);
win32::INT_PTR IntroductoryHelpDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                          win32::LPARAM lParam);
// Draws the help dialog on its update event (without the title rule); 1 when it did.
std::int16_t DrawHelpDialogUpdate(DialogPtr dialog, EventRecord* event, std::int16_t* item);
// The one event filter of the help dialogs: drawing, pointing and clicks.
std::int16_t HelpDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item);
void MainHelpUserItem(DialogPtr dialog, std::int16_t item);
void ToolHelpUserItem(DialogPtr dialog, std::int16_t item);
void MenuHelpUserItem(DialogPtr dialog, std::int16_t item);
void WindowToolsHelpUserItem(DialogPtr dialog, std::int16_t item);
void IntroductoryHelpUserItem(DialogPtr dialog, std::int16_t item);

// The topic the help dialog in front describes now (-1 none).
std::int16_t PointedHelpTopic();

// Makes the tool of a tool-help cell active or inactive (row: the whole pop-out row).
// 0 done; 1 refused (fewer than two rows would keep an active tool: alert 155).
std::int16_t ToggleHelpTool(std::int16_t palette, std::int16_t entry, std::int16_t column, std::int16_t row);
