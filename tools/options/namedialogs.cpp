#include "tools/options/namedialogs.h"

#include <cstring>

#include "model/strings.h"
#include "shell/dialogrunner.h"
#include "ui/dialogkit.h"

unsigned char gPromptedName[256] = {};
std::uint8_t gConfirmAnswer = 0;

namespace {

constexpr std::int16_t kNameField = 4;

std::int16_t LevelOf(win32::HWND dialog) {
  std::int16_t level = GetDialogLevel(dialog);
  return level >= 0 ? level : gDialogDepth;
}

// Ends the dialog with OK or Cancel and the result RunDialog answers.
void Finish(win32::HWND dialog, std::int16_t item, std::int32_t result) {
  SetDialogResult(LevelOf(dialog), result);
  EndDialogOnItem(dialog, item);
}

}  // namespace

win32::INT_PTR NameDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      char name[256];
      PascalToCString(gPromptedName, name);
      TrimBlanks(name);
      SetDialogText(dialog, kNameField, name);
      PositionDialog(dialog);
      SelIText(dialog, kNameField, 0, 32767);
      return win32::FALSE;
    }
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == ok) {
        char name[256];
        GetDialogText(dialog, kNameField, name);
        CToPascalString(name, gPromptedName);
        Finish(dialog, ok, ok);
      } else if (item == cancel) {
        gPromptedName[0] = 0;
        Finish(dialog, cancel, cancel);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}

win32::INT_PTR ConfirmDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                 win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG:
      InitDialogStore(dialog, static_cast<std::int32_t>(lParam), 0);
      PositionDialog(dialog);
      EndDialogOnItem(dialog, 0);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == ok || item == cancel) {
        gConfirmAnswer = item == ok ? 1 : 0;
        Finish(dialog, item, item);
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}
