// Dialogs and menus of the started program driven as a user drives them: clicks at the
// items' rectangles and keys go through the platform's input queue, and the toolbox
// hit-tests, tracks pop-ups and notifies the dialog procedures.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/resources.h"
#include "render/rendersettings.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/dialog_script.h"
#include "tools/options/modelingdialogs.h"

namespace {

class DialogRoad : public apptest::ShellTest {
 protected:
  // Runs the dialog with the script's user; answers the runner's result.
  std::int32_t Run(std::int32_t id, dialogtest::Script& script) {
    script.Install();
    const std::int32_t result = RunDialog(id);
    host::headless::SetIdleHandler(nullptr);
    for (const std::string& f : script.failures) ADD_FAILURE() << f;
    EXPECT_EQ(script.next, script.steps.size()) << "steps left";
    return result;
  }
  WindowRecord& Current() { return gWindowRecords[gCurrentWindow]; }
};

// A pop-up item's command id carries its menu and its place, as the choices and the marks
// drawn in pop-ups are found by it.
TEST_F(DialogRoad, EveryMenuResourceNumbersItsItemsByMenuAndPlace) {
  int menus = 0;
  for (int id = 128; id < 1024; ++id) {
    if (!win32::FindResourceA(nullptr, win32::MAKEINTRESOURCEA(id), win32::RT_MENU)) continue;
    MenuHandle menu = GetMenu(static_cast<std::int16_t>(id));
    ASSERT_NE(menu, nullptr) << id;
    ++menus;
    win32::HMENU list = MenuItemList(menu);
    for (int i = 0; i < win32::GetMenuItemCount(list); ++i) {
      if (win32::GetMenuState(list, static_cast<win32::UINT>(i), win32::MF_BYPOSITION) & win32::MF_SEPARATOR) continue;
      EXPECT_EQ(win32::GetMenuItemID(list, i), static_cast<win32::UINT>((id << 6) | (i + 1)))
          << "menu " << id << " item " << i + 1;
    }
    DisposeMenu(menu);
  }
  EXPECT_GT(menus, 60);
}

TEST_F(DialogRoad, APopUpChoiceClickedInLumenFieldOptionsIsTaken) {
  RenderSettings& r = Current().renderSettings;
  r.lumenFieldType = 4;
  constexpr int kTypeSlot = 1, kReflectionSlot = 4;
  dialogtest::Script script;
  script.Choose(8052, kTypeSlot, 6);  // Preview Raytrace
  script.Add(8052, [&](win32::HWND) { EXPECT_EQ(r.lumenFieldType, 5); });
  script.Choose(8052, kReflectionSlot, 4);  // Rendered Environment
  script.Add(8052, [&](win32::HWND d) {
    EXPECT_EQ(r.reflectionMode, 2);
    dialogtest::ClickItem(d, ok);
  });
  r.flags |= kRenderReflections;
  EXPECT_EQ(Run(8052, script), 1);
  EXPECT_EQ(r.lumenFieldType, 5);
}

// Frames drawn round groups of items only draw: the items inside take their clicks.
TEST_F(DialogRoad, ButtonsAndFieldsInsideAFrameTakeTheirClicks) {
  std::int32_t nested = 0;
  dialogtest::Script script;
  script.Add(8010, [](win32::HWND d) { dialogtest::ClickItem(d, 16); });  // Color: Options...
  script.Add(dialogtest::kAnyDialog, [&](win32::HWND d) {
    nested = gDialogLevels[gDialogDepth].dialogId;
    dialogtest::ClickItem(d, cancel);
  });
  script.Add(8010, [](win32::HWND d) { dialogtest::ClickItem(d, 38); });  // the Solid size field
  script.Add(8010, [](win32::HWND d) {
    EXPECT_TRUE(dialogtest::ItemFocused(d, 38));
    dialogtest::ClickItem(d, cancel);
  });
  Run(8010, script);
  EXPECT_NE(nested, 0) << "the layer's options dialog never opened";
  EXPECT_NE(nested, 8010);
}

// Tab into a number field selects its text, so that what is typed replaces it, also when
// the field left is checked and the fields are shown again.
TEST_F(DialogRoad, TabIntoANumberFieldSelectsItsText) {
  const double saved = gMeshDimensions[1];
  dialogtest::Script script;
  script.Add(5010, [](win32::HWND d) {  // Mesh Options: the X increment has the focus
    ASSERT_TRUE(dialogtest::ItemFocused(d, 7));
    host::headless::PressKey(win32::VK_TAB);  // the Y check box
    host::headless::PressKey(win32::VK_TAB);  // the Y increment
  });
  script.Add(5010, [](win32::HWND d) {
    EXPECT_TRUE(dialogtest::ItemFocused(d, 8));
    host::headless::Type("2'");
  });
  script.Add(5010, [](win32::HWND d) {
    EXPECT_EQ(dialogtest::ItemText(d, 8), "2'");
    dialogtest::ClickItem(d, ok);
  });
  Run(5010, script);
  EXPECT_DOUBLE_EQ(gMeshDimensions[1], 24.0);
  gMeshDimensions[1] = saved;
}

// A row clicked in a list reaches the dialog: the Sun dialog's city list sets the site.
TEST_F(DialogRoad, ACityClickedInTheListBecomesTheSite) {
  std::string city;
  auto rowText = [](win32::HWND d, int row) {
    char text[256] = {};
    win32::SendDlgItemMessageA(d, 23, win32::LB_GETTEXT, static_cast<win32::WPARAM>(row),
                               reinterpret_cast<win32::LPARAM>(text));
    return std::string(text);
  };
  dialogtest::Script script;
  script.ChooseFromMenuBar(kViewMenu, 22);                                  // Sun Position...
  script.Add(2950, [](win32::HWND d) { dialogtest::ClickItem(d, 7); });     // Choose Site...
  script.Add(2949, [&](win32::HWND d) {
    city = rowText(d, 3);
    EXPECT_TRUE(dialogtest::ClickListRow(d, 23, 3));
  });
  script.Add(2949, [&](win32::HWND d) {
    EXPECT_EQ(dialogtest::ItemText(d, 5), city.substr(0, city.find(',')));
    dialogtest::ClickItem(d, ok);
  });
  script.Add(2950, [](win32::HWND d) { dialogtest::ClickItem(d, 7); });
  script.Add(2949, [&](win32::HWND d) {
    EXPECT_EQ(win32::SendDlgItemMessageA(d, 23, win32::LB_GETCURSEL, 0, 0), 3);
    dialogtest::ClickItem(d, cancel);
  });
  script.Add(2950, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
  script.Install();
  Pump();
  host::headless::SetIdleHandler(nullptr);
  for (const std::string& f : script.failures) ADD_FAILURE() << f;
  EXPECT_EQ(script.next, script.steps.size()) << "steps left";
}

// A field is checked when the focus leaves it: a wrong value is reported and the field
// keeps the focus with its text selected; a right one is taken.
TEST_F(DialogRoad, AFieldIsCheckedWhenTheFocusLeavesIt) {
  RenderSettings& r = Current().renderSettings;
  r.lumenFieldType = 4;
  r.flags |= kRenderReflections;
  r.reflectionMode = 2;  // rendered: the resolution field is editable and has the focus
  constexpr int kResolution = 16;
  int messages = 0;
  dialogtest::Script script;
  script.Add(8052, [](win32::HWND d) {
    EXPECT_TRUE(dialogtest::ItemFocused(d, kResolution));
    host::headless::Type("20");
    host::headless::PressKey(win32::VK_TAB);
  });
  script.Add(2000, [&](win32::HWND d) {
    ++messages;
    dialogtest::ClickItem(d, ok);
  });
  script.Add(8052, [](win32::HWND d) {
    EXPECT_TRUE(dialogtest::ItemFocused(d, kResolution));
    win32::DWORD start = 0, end = 0;
    win32::SendDlgItemMessageA(d, kResolution, win32::EM_GETSEL, reinterpret_cast<win32::WPARAM>(&start),
                               reinterpret_cast<win32::LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 2u);
    host::headless::Type("64");
    host::headless::PressKey(win32::VK_TAB);
  });
  script.Add(8052, [&](win32::HWND d) {
    EXPECT_FALSE(dialogtest::ItemFocused(d, kResolution));
    EXPECT_EQ(WindowEnvironment(gCurrentWindow)->resolution, 64);
    dialogtest::ClickItem(d, ok);
  });
  EXPECT_EQ(Run(8052, script), 1);
  EXPECT_EQ(messages, 1);
}

}  // namespace
