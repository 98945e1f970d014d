// Standard File over the platform's common open and save dialogs. One file-dialog
// record is shared by every call: the filter the application installs, the folder
// the next dialog opens in, and the default extension. The chosen folder comes back
// as a working-directory number and the file name as a length-prefixed string.
#pragma once

#include <cstdint>

#include "platform/win32/commdlg.h"
#include "platform/win32/userext.h"
#include "toolbox/types.h"

struct SFReply {
  std::int32_t good;  // 1 when a file (or folder) was chosen and its folder has a number
  std::int32_t reserved;
  OSType fType;           // 'TEXT' from the open dialogs, 0 from the save dialog
  std::int16_t vRefNum;   // working-directory number of the chosen folder
  std::int16_t version;   // 0
  unsigned char fName[256];  // the chosen file's title; empty from the folder chooser
};
static_assert(sizeof(SFReply) == 272);

using SFHookProc = win32::LPOFNHOOKPROC;
using FileFilterProc = void*;
using SFTypeList = const OSType*;

// SFPGetFile dialog ids.
constexpr std::int16_t kFolderChooserId = 4003;
constexpr std::int16_t kOpenTemplateId = 15360;
constexpr std::int16_t kFolderTemplateId = 16001;

// Sets up the shared record; the first dialog does it when the start-up has not.
void InitStandardFile();
// Pairs of description and pattern, each ended by the text's last character
// ("Projects (*.kvq)|*.kvq|All Files (*.*)|*.*|"); at most 1023 characters.
void SetFileDialogFilter(const char* filter);
// The folder (a working-directory number) the next file dialog starts in; nothing
// when the number names no folder.
void SetFileDialogFolder(std::int16_t folder);
// The name the next open dialog proposes in its file-name field (the filter's pattern
// when none); that dialog uses it up.
void SetFileDialogName(const char* name);
void SFPPutFile(Point where, ConstStr255Param prompt, ConstStr255Param defaultName, SFHookProc hook,
                SFReply* reply);
void SFGetFile(Point where, ConstStr255Param prompt, FileFilterProc fileFilter, std::int16_t typeCount,
               SFTypeList types, SFHookProc hook, SFReply* reply);
void SFPGetFile(Point where, ConstStr255Param prompt, FileFilterProc fileFilter, std::int16_t typeCount,
                SFTypeList types, SFHookProc hook, SFReply* reply, std::int16_t dialogId, void* filterProc);

// False when the platform cannot take a file title from the path; on Win32s the
// title must also be an 8.3 name.
bool IsValidFileName(const char* path);

// The default extension the save dialog proposes (without the dot), and the filter
// in use as pairs of zero-terminated strings ended by an empty one.
const char* FileDialogDefaultExtension();
const char* FileDialogFilter();

// The layer's own hooks.
win32::UINT_PTR OpenDialogHook(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::UINT_PTR SaveDialogHook(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
