// Every text of every dialog and alert fits its item at the program's font, as the
// controls draw it: a static text wrapped into its rectangle, a button's, check box's or
// radio button's label on one line beside its box. The texts the program writes into an
// item while the dialog runs are measured there too: every error message in the error
// alert's message item, and the Query dialogs' "N/A ..." rows. An item that shows text
// put in at run time ("^0") shows it as it is, an "&" included.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/alerts.h"
#include "base/dialogrunner.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/gdi.h"
#include "platform/win32/resources.h"
#include "platform/win32/restemplates.h"
#include "platform/win32/styles.h"
#include "testpaths.h"
#include "tests/app/shell_fixture.h"
#include "toolbox/resources.h"

namespace apptest {
namespace {

// The numbers of the resources of one kind ("DIALOG", "STRING") the resource scripts define.
std::set<int> ScriptIds(const char* kind) {
  std::set<int> ids;
  const std::regex line(std::string("^([0-9]+) ") + kind + "\\b");
  for (const auto& e : std::filesystem::directory_iterator(KELVQ_SOURCE_DIR + "/resources")) {
    if (e.path().extension() != ".rc") continue;
    std::ifstream in(e.path());
    std::string text;
    std::smatch m;
    while (std::getline(in, text))
      if (std::regex_search(text, m, line)) ids.insert(std::stoi(m[1]));
  }
  return ids;
}

std::string ListEntry(int list, int index) {
  unsigned char text[256] = {};
  GetIndString(text, static_cast<std::int16_t>(list), static_cast<std::int16_t>(index));
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The message the error alert shows of an error-list entry ("\r\n***S.49: text"), as
// ShowError takes it apart: what follows the colon.
std::vector<std::string> ErrorMessages() {
  std::vector<std::string> out;
  for (int list : ScriptIds("STRING"))
    for (int i = 1; i < 400; ++i) {
      const std::string e = ListEntry(list, i);
      if (e.rfind("\r\n***", 0) != 0) continue;
      const std::size_t colon = e.find(':');
      if (colon == std::string::npos) continue;
      std::size_t from = colon + 1;
      if (from < e.size() && e[from] == ' ') ++from;
      out.push_back(e.substr(from));
    }
  return out;
}

constexpr std::int16_t kErrorAlert = 169, kErrorMessageItem = 2;
constexpr std::int16_t kQueryObject = 6005, kVolumeRow = 31, kQueryTexts = 1054;

// Texts the program writes into items while the dialog runs: (dialog, item) -> texts.
std::map<std::pair<int, int>, std::vector<std::string>> RunTimeTexts() {
  std::map<std::pair<int, int>, std::vector<std::string>> texts;
  texts[{kErrorAlert, kErrorMessageItem}] = ErrorMessages();
  texts[{kQueryObject, kVolumeRow}] = {ListEntry(kQueryTexts, 21), ListEntry(kQueryTexts, 22)};
  return texts;
}

class DialogTexts : public ShellTest {};

TEST_F(DialogTexts, EveryTextFitsItsItemAndRunTimeTextsShowAsTheyAre) {
  const std::map<std::pair<int, int>, std::vector<std::string>> runTime = RunTimeTexts();
  ASSERT_GT(runTime.at({kErrorAlert, kErrorMessageItem}).size(), 200u);
  std::vector<std::string> misfits;
  std::size_t measured = 0;
  // The measures are taken in a message alert: every dialog has the same font, so its
  // dialog units and its text metrics are every dialog's.
  auto sweep = [&](win32::HWND measureIn) {
    win32::HWND label = win32::GetDlgItem(measureIn, 2);
    auto font = reinterpret_cast<win32::HGDIOBJ>(win32::SendMessageA(label, win32::WM_GETFONT, 0, 0));
    win32::HDC dc = win32::GetDC(label);
    win32::HGDIOBJ old = win32::SelectObject(dc, font);
    for (int id : ScriptIds("DIALOG")) {
      win32::HINSTANCE module = win32::GetModuleHandleA(nullptr);
      win32::HRSRC res = win32::FindResourceA(module, win32::MAKEINTRESOURCEA(MapResourceId(static_cast<std::int16_t>(id))),
                                              win32::RT_DIALOG);
      if (!res) {
        misfits.push_back("dialog " + std::to_string(id) + " is not in the resources");
        continue;
      }
      win32::DialogTemplate t;
      ASSERT_TRUE(win32::ParseDialogTemplate(win32::LockResource(win32::LoadResource(module, res)),
                                             win32::SizeofResource(module, res), t));
      for (const win32::DialogItemTemplate& item : t.items) {
        const bool isStatic = item.className == "Static", isButton = item.className == "Button";
        if (!isStatic && !isButton) continue;
        const win32::DWORD kind = isStatic ? item.style & 0x1F : item.style & 0xF;
        if (isStatic && kind > 2) continue;  // icons, frames, pictures: no text
        const std::string where = "dialog " + std::to_string(id) + " item " + std::to_string(item.id);
        const bool placeholder = item.text.find('^') != std::string::npos;
        if (isStatic && placeholder && !(item.style & win32::SS_NOPREFIX))
          misfits.push_back(where + " (\"" + item.text + "\") shows text given at run time with \"&\" taken as a mnemonic");
        win32::RECT box{item.x, item.y, item.x + item.cx, item.y + item.cy};
        win32::MapDialogRect(measureIn, &box);
        const int width = box.right - box.left, height = box.bottom - box.top;
        std::vector<std::string> texts;
        if (!placeholder) texts.push_back(item.text);
        if (auto it = runTime.find({id, item.id}); it != runTime.end())
          texts.insert(texts.end(), it->second.begin(), it->second.end());
        for (const std::string& text : texts) {
          if (text.find_first_not_of(' ') == std::string::npos) continue;
          ++measured;
          win32::RECT need{0, 0, width, 0};
          bool fits = true;
          if (isStatic) {
            win32::UINT format = win32::DT_CALCRECT | win32::DT_EXPANDTABS | win32::DT_WORDBREAK;
            if (item.style & win32::SS_NOPREFIX || placeholder) format |= win32::DT_NOPREFIX;
            win32::DrawTextA(dc, text.c_str(), -1, &need, format);
            fits = need.right <= width && need.bottom <= height;
          } else {
            win32::DrawTextA(dc, text.c_str(), -1, &need, win32::DT_CALCRECT | win32::DT_SINGLELINE);
            // Push buttons keep their bevel; boxes and radio buttons the box beside the label;
            // a group box's title starts 10 pixels in.
            const bool box = kind == 2 || kind == 3 || kind == 4 || kind == 5 || kind == 6 || kind == 9;
            const int room = width - (box ? 17 : kind == 7 ? 14 : 4);
            fits = need.right <= room;
          }
          if (!fits)
            misfits.push_back(where + ": \"" + text + "\" needs " + std::to_string(need.right) + " x " +
                              std::to_string(need.bottom) + " pixels, the item has " + std::to_string(width) + " x " +
                              std::to_string(height));
        }
      }
    }
    win32::SelectObject(dc, old);
    win32::ReleaseDC(label, dc);
  };
  bool swept = false;
  host::headless::SetIdleHandler([&] {
    if (gDialogDepth < 0 || !gDialogWindows[gDialogDepth] || swept) return false;
    swept = true;
    win32::HWND alert = gDialogWindows[gDialogDepth];
    sweep(alert);
    win32::RECT r{};
    win32::GetWindowRect(win32::GetDlgItem(alert, ok), &r);
    host::headless::Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    return true;
  });
  SetAlertText("");
  RunDialog(2000);
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(swept);
  EXPECT_GT(measured, 3000u);
  for (const std::string& m : misfits) ADD_FAILURE() << m;
}

}  // namespace
}  // namespace apptest
