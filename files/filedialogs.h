// The put-file and get-file dialogs with the program's prompts, filtered by the
// file-type table; the image dialog, the folder chooser and the offer to rename a
// file to its proper extension.
#pragma once

#include <cstdint>

#include "platform/win32/types.h"
#include "toolbox/types.h"

struct SFReply;

// The row of the id becomes current with a single-type filter; the default name
// (given, or from its list) gets the row's extension; the prompt is given or taken
// from its list. 0.
std::int16_t AskSaveFileName(SFReply* reply, std::int16_t ignored, const char* defaultName, std::int16_t nameList,
                             std::int16_t nameIndex, const char* prompt, std::int16_t promptList,
                             std::int16_t promptIndex, std::int16_t rowId);
// As above for the get-file dialog (-4000 the plain one, else that template); a
// chosen file whose extension does not give the row's type leaves the reply not good,
// else the reply's type is the row's. 0.
std::int16_t AskOpenFileOfType(SFReply* reply, std::int16_t ignored, const char* defaultName, std::int16_t nameList,
                               std::int16_t nameIndex, const char* prompt, std::int16_t promptList,
                               std::int16_t promptIndex, std::int16_t rowId, std::int16_t dialogId);
// The get-file dialog for images, starting in folder (current folder when null);
// the reply's type is the image row's type of the chosen file's extension.
void AskImageFile(SFReply* reply, const std::int16_t* folder);
// 1 hides the file from the dialog: it shows when its type is the current row's, or
// (generic row current) a type within the mask, or else its extension matches.
std::int16_t FileDialogFilter(const unsigned char* name, OSType type);
// The image and project dialogs' hook: on opening, the file-format combo (item
// 12) gets the file-format menu's enabled items with the current row's label
// chosen; OK with a typed "*.ext" picks the type-list entry of that pattern and
// keeps the dialog open, any other typed name is kept in gFileDialogTypedName;
// a format chosen in the combo, or a file chosen in the list, makes its row current.
win32::UINT_PTR FileDialogHook(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
extern char gFileDialogTypedName[256];
// The reply the image dialog fills, published to the hook while it runs.
extern SFReply* gImageDialogReply;

// Runs the folder chooser in folder (in: where it starts, out: the chosen folder)
// with caption STR# 2056 index captionIndex (1-3, else 4); a new-folder name entered
// creates that sub-folder, which becomes the result. 0, -43 cancelled, or the error.
std::int16_t ChooseFolder(std::int16_t* folder, const char* defaultNewName, std::int16_t captionIndex);
win32::UINT_PTR FolderChooserHook(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                  win32::LPARAM lParam);
// Dialog 6506: the new folder's name (item 4); OK keeps it in gNewFolderName.
win32::INT_PTR NewFolderDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                   win32::LPARAM lParam);
extern char gNewFolderName[256];
extern const char* gNewFolderDefault;

// Offers (dialog 6102) to rename a file whose extension does not give type; answer
// holds a remembered "apply to all" answer (0 none; bit 15 set). 1 when renamed, the
// new name then in name (room for 256 characters).
std::int16_t OfferRenameToExtension(char* name, std::int16_t folder, OSType type, std::int16_t* answer);
