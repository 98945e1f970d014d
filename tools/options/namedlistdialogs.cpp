// The name-conflict dialogs of a merge of named items: 6100 when a new item has the
// name of an existing one, 6101 when it has the same parameters under another name.
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/dialogrunner.h"
#include "base/strings.h"
#include "model/namedlists.h"
#include "toolbox/controls.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"
#include "tools/options/namedialogs.h"
#include "ui/dialogkit.h"

namespace {

constexpr std::int16_t kApplyToAllBox = 4;
constexpr std::int16_t kQuestionText = 6;
constexpr std::int16_t kThirdButton = 3;
constexpr std::int16_t kNamePromptDialog = 2919;
constexpr std::int16_t kRenamePromptIndex = 5;
constexpr std::int16_t kNameTooLongIndex = 1;
constexpr std::int16_t kNameExistsIndex = 2;

// Builds a placeholder such as ^1 and has it expanded, which recovers a text the caller set for
// the dialog. The index must be a single digit.
std::string ParamTextOf(int index) {
  char pattern[3] = {'^', static_cast<char>('0' + index), 0};
  char out[256];
  ExpandPlaceholders(pattern, out, sizeof out);
  return out;
}

std::string ListText(std::int16_t list, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, list, index);
  // The first byte is the Pascal length, and the text starts after it.
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Puts the values, in order, where the pattern has %s; the texts are never formats.
std::string FillIn(const std::string& pattern, std::initializer_list<std::string> values) {
  std::string out;
  auto next = values.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
      // With too few values the remaining %s marks vanish, and surplus values are ignored: "Keep
      // %s %s" with the one value Color gives "Keep Color " with its trailing blank.
      if (next != values.end()) out += *next++;
      ++i;
      continue;
    }
    out += pattern[i];
  }
  // 255 characters is the most that a Pascal string or a 256-byte buffer with its terminator can
  // hold.
  if (out.size() > 255) out.resize(255);
  return out;
}

bool Checked(win32::HWND dialog, std::int16_t item) {
  std::int16_t kind = 0;
  ItemHandle handle = nullptr;
  Rect box{};
  GetDItem(dialog, item, &kind, &handle, &box);
  // A missing control counts as unchecked.
  return handle && GetControlValue(static_cast<ControlHandle>(handle)) != 0;
}

std::int16_t LevelOf(win32::HWND dialog) {
  std::int16_t level = GetDialogLevel(dialog);
  return level >= 0 ? level : gDialogDepth;
}

// Asks the name of the new item until it is usable: 3 when the item took it, -1 when the
// prompt was cancelled (the item keeps its name).
std::int32_t AskNewName() {
  // Works on a copy, so the request stays the same while the nested prompt runs.
  const NameConflictRequest r = gNameConflict;
  // A request without a list or with an index outside it is treated like a cancel.
  if (!r.list || r.newItem < 0 || r.newItem > r.list->lastIndex) return -1;
  NamedItemHeader* item = NamedItemAt(r.list, r.newItem);
  const std::string prompt = FillIn(ListText(kNamedListMessages, kRenamePromptIndex), {ListText(r.nameListId, r.nameIndex)});
  // Gives up after 1000 refused names, with the same answer as a cancel.
  for (int asked = 0; asked < 1000; ++asked) {
    char name[256];
    // Each round proposes the item's present name again, not the one just refused.
    std::strncpy(name, item->name, sizeof name - 1);
    // strncpy adds no terminator when the source fills the space.
    name[sizeof name - 1] = 0;
    TrimBlanks(name);
    CToPascalString(name, gPromptedName);
    SetAlertText(prompt.c_str());
    std::int32_t answer = RunDialog(kNamePromptDialog);
    EmptyParamTexts();
    PascalToCString(gPromptedName, name);
    TrimBlanks(name);
    // An empty or blank name counts as a cancel.
    if (answer != ok || !name[0]) return -1;
    // Too long (message 1) or taken by another item (message 2): ask again.
    if (CheckNewItemName(r.list, r.nameListId, r.nameIndex, r.newItem, name) != 0) continue;
    // Reached only once CheckNewItemName has returned 0, because strcpy does not limit the length
    // itself.
    std::strcpy(item->name, name);
    return kThirdButton;
  }
  return -1;
}

}  // namespace

win32::INT_PTR NameConflictDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                      win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      auto id = static_cast<std::int32_t>(lParam);
      InitDialogStore(dialog, id, 0);
      // The three texts are the kind of item, the existing name and the added name.
      const std::string kind = ParamTextOf(0), existing = ParamTextOf(1), added = ParamTextOf(2);
      for (std::int16_t button = ok; button <= kThirdButton; ++button) {
        char title[256];
        GetDialogItemTitle(dialog, button, title);
        SetDialogItemTitle(dialog, button, FillIn(title, {kind}).c_str());
      }
      char question[256];
      GetDialogText(dialog, kQuestionText, question);
      // The values must match the order of the %s marks: 6100 takes three, since both items share
      // one name, and 6101 also takes the added item's name.
      SetDialogText(dialog, kQuestionText,
                    (id == kSameNameDialog ? FillIn(question, {kind, existing, kind})
                                           : FillIn(question, {kind, existing, kind, added}))
                        .c_str());
      PositionDialog(dialog);
      EndDialogOnItem(dialog, 0);
      return win32::FALSE;
    }
    case win32::WM_COMMAND: {
      if (gIgnoreDialogCommands) return win32::TRUE;
      auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      if (item == kApplyToAllBox) {
        // The box is switched by hand and the dialog stays open; its state is read when a button
        // is clicked.
        SetDialogControl(dialog, kApplyToAllBox, Checked(dialog, kApplyToAllBox) ? 0 : 1, -1);
        return win32::TRUE;
      }
      if (item < ok || item > kThirdButton) return win32::TRUE;
      const bool all = Checked(dialog, kApplyToAllBox);
      // Button 2 with the box checked gives 2 + 8 = 10.
      std::int32_t result = all ? item + kChoiceApplyToAll : item;
      // Only a single rename in the same-name dialog asks for a name here. With Apply To All
      // checked, the result 11 is passed on without a prompt.
      if (item == kThirdButton && !all && gDialogLevels[LevelOf(dialog)].dialogId == kSameNameDialog)
        result = AskNewName();
      SetDialogResult(LevelOf(dialog), result);
      // A cancelled rename also ends this dialog, on its cancel item, and does not return to the
      // three choices.
      EndDialogOnItem(dialog, result == -1 ? cancel : ok);
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}
