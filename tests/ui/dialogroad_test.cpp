// Dialogs and menus of the started program driven as a user drives them: clicks at the
// items' rectangles and keys go through the platform's input queue, and the toolbox
// hit-tests, tracks pop-ups and notifies the dialog procedures.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/win32/resources.h"
#include "platform/win32/restemplates.h"
#include "render/rendersettings.h"
#include "tests/app/shell_fixture.h"
#include "tests/ui/road_fixture.h"
#include "display/modes.h"
#include "model/objects.h"
#include "model/projection.h"
#include "ui/prompts.h"
#include "shell/tooldispatch.h"
#include "tests/ui/dialog_script.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "ui/dialogkit.h"
#include "ui/stylepalettes.h"
#include "tools/generate/shapegeneration.h"
#include "tools/options/queryobject.h"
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

// Each item of a dialog has a number of its own: the toolbox finds items by number.
TEST_F(DialogRoad, NoDialogResourceNumbersTwoItemsAlike) {
  int dialogs = 0;
  for (int id = 1; id < 32767; ++id) {
    win32::HRSRC found = win32::FindResourceA(nullptr, win32::MAKEINTRESOURCEA(id), win32::RT_DIALOG);
    if (!found) continue;
    win32::DialogTemplate t;
    ASSERT_TRUE(win32::ParseDialogTemplate(win32::LockResource(win32::LoadResource(nullptr, found)),
                                           win32::SizeofResource(nullptr, found), t))
        << id;
    ++dialogs;
    std::set<int> seen;
    for (const win32::DialogItemTemplate& item : t.items) {
      const int number = static_cast<std::int16_t>(item.id);
      if (number > 0) {
        EXPECT_TRUE(seen.insert(number).second) << "dialog " << id << " item " << number;
      }
    }
  }
  EXPECT_GT(dialogs, 200);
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

// A slider follows the value typed into its field once the field is left: the Lights
// dialog's ambient level.
TEST_F(DialogRoad, ASliderFollowsTheValueTypedIntoItsField) {
  constexpr int kAmbient = 19, kSlider = 14;
  auto sliderPixels = [](win32::HWND d) {
    const win32::RECT r = dialogtest::ItemScreenRect(d, kSlider);
    std::vector<std::uint32_t> pixels;
    for (int x = r.left; x < r.right; ++x) pixels.push_back(host::headless::Pixel(x, (r.top + r.bottom) / 2));
    return pixels;
  };
  std::vector<std::uint32_t> before;
  dialogtest::Script script;
  script.Add(3004, [&](win32::HWND d) {
    before = sliderPixels(d);
  });
  script.Fill(3004, kAmbient, "40");
  script.Add(3004, [&](win32::HWND) { host::headless::PressKey(win32::VK_TAB); });
  script.Add(3004, [&](win32::HWND d) {
    EXPECT_FLOAT_EQ(Current().lightSettings->level, 0.4f);
    EXPECT_NE(sliderPixels(d), before) << "the slider still shows the old level";
    dialogtest::ClickItem(d, cancel);
  });
  Run(3004, script);
}

// The same in a shader's options, reached the user's way: Marble chosen for the colour of
// the current style, its Options..., the Detail field typed and left with Tab.
TEST_F(DialogRoad, AShaderSliderFollowsTheValueTypedIntoItsField) {
  constexpr int kColourSlot = 1, kMarble = 11, kColourOptions = 16, kDetail = 7, kDetailSlider = 9;
  auto sliderPixels = [](win32::HWND d) {
    const win32::RECT r = dialogtest::ItemScreenRect(d, kDetailSlider);
    std::vector<std::uint32_t> pixels;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) pixels.push_back(host::headless::Pixel(x, y));
    return pixels;
  };
  std::vector<std::uint32_t> before;
  bool opened = false;
  dialogtest::Script script;
  script.Choose(8010, kColourSlot, kMarble);
  script.Add(8010, [](win32::HWND d) { dialogtest::ClickItem(d, kColourOptions); });
  script.Add(8029, [&](win32::HWND d) {
    opened = true;
    before = sliderPixels(d);
  });
  script.Fill(8029, kDetail, "80");
  script.Add(8029, [](win32::HWND) { host::headless::PressKey(win32::VK_TAB); });
  script.Add(8029, [&](win32::HWND d) {
    EXPECT_NE(sliderPixels(d), before) << "the slider still shows the old detail";
    dialogtest::ClickItem(d, cancel);
  });
  script.Add(8010, [](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
  Run(8010, script);
  EXPECT_TRUE(opened);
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

using MenuRoad = roadtest::RoadWindowTest;

// A click of the Pick tool on empty space leaves no capture behind: the menu bar still
// takes the mouse.
TEST_F(MenuRoad, TheMenuBarOpensAfterAPickClickOnEmptySpace) {
  ASSERT_EQ(gActiveToolId, 190);
  ASSERT_TRUE(MenuOpensFromTheBar(kFileMenu));
  const Rect& r = W().drawingRect;
  dialogtest::ClickAt(apptest::ScreenPoint(W().window, Point{(r.left + r.right) / 2 + 57, (r.top + r.bottom) / 2 + 43}));
  Pump();
  EXPECT_EQ(win32::GetCapture(), nullptr);
  EXPECT_TRUE(MenuOpensFromTheBar(kFileMenu));
  EXPECT_TRUE(MenuOpensFromTheBar(kEditMenuId));
}

// While a tool waits for a point, Ctrl+1 runs its view command and types nothing into the
// Prompts palette's field.
TEST_F(MenuRoad, CtrlDigitWhileAToolWaitsRunsTheViewCommandAndTypesNothing) {
  SelectTool(230);  // the rectangle: it waits for the second corner
  gActiveToolId = 230;
  const Rect& r = W().drawingRect;
  const Point first{(r.left + r.right) / 2 - 60, (r.top + r.bottom) / 2 - 50};
  // A view none of the presets gives.
  W().viewAngles[0] = 0.3, W().viewAngles[1] = 0.0, W().viewAngles[2] = 0.2;
  W().standardView = -1;
  std::string before, after;
  auto field = [] {
    char text[256] = {};
    ReadInputField(text);
    return std::string(text);
  };
  apptest::RunStepsWhileToolWaits(
      {[&] {
         before = field();
         host::headless::KeyDown(win32::VK_CONTROL);
         host::headless::PressKey('1');
         host::headless::KeyUp(win32::VK_CONTROL);
       },
       [&] {
         after = field();
         host::headless::PressKey(win32::VK_ESCAPE);
       }},
      [&] {
        dialogtest::ClickAt(apptest::ScreenPoint(W().window, first));
        Pump();
      });
  EXPECT_EQ(after, before);
  EXPECT_NE(W().viewAngles[0], 0.3) << "the view command ran";
}

// A key equivalent obeys its item as the menu would show it: in an isometric or oblique
// view Ctrl+K (LumenField) does nothing, as its item is greyed there.
TEST_F(MenuRoad, CtrlKObeysTheGreyedLumenFieldItemInIsometricAndObliqueViews) {
  for (int item : {17, 18}) {  // Isometric, Oblique
    W().projectionKind = 0;
    W().displayMode = kDisplayWireFrame;
    dialogtest::Script script;
    // Ctrl+K pressed at once after the choice, before the window is drawn again.
    dialogtest::ClickMenuTitle(kViewMenu);
    script.Add(dialogtest::kAnyWait, [item](win32::HWND) {
      dialogtest::ClickMenuItem(GetMenuHandle(kViewMenu), item);
      host::headless::KeyDown(win32::VK_CONTROL);
      host::headless::PressKey('K');
      host::headless::KeyUp(win32::VK_CONTROL);
    });
    script.Install();
    Pump();
    host::headless::SetIdleHandler(nullptr);
    ASSERT_TRUE(script.Done()) << item;
    ASSERT_NE(W().projectionKind & 5, 0) << item;
    EXPECT_NE(W().displayMode, kDisplayLumenField) << item;
    EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kDisplayMenu), 11)) << item;
  }
}

// A dialog's pop-up works on a menu of its own, gone with the dialog: someone else's menu
// of the same id keeps its items while the dialog fills its copy with the layer names.
TEST_F(MenuRoad, APopUpsMenuIsItsOwnAndGoesWithTheDialog) {
  const std::int32_t rectangle = DrawRectangle();
  ASSERT_EQ(rectangle, 0);
  constexpr std::int16_t kLayerMenu = 266, kAreaMenu = 263, kVolumeMenu = 264;
  constexpr int kLayerSlot = 1;
  MenuHandle other = GetMenu(kLayerMenu);
  ASSERT_NE(other, nullptr);
  auto itemText = [](MenuHandle menu, int item) {
    unsigned char text[256] = {};
    GetMenuItemText(menu, static_cast<std::int16_t>(item), text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  };
  const std::int16_t otherItems = CountMItems(other);
  const std::string otherFirst = itemText(other, 1);
  const LayerList* layers = W().layers;
  const std::string firstLayer = std::string(layers->layers[layers->firstInOrder].name) + " ";
  ASSERT_NE(otherFirst, firstLayer);
  const std::int16_t layer = W().project.objects[rectangle].layer;
  SelectTool(345);  // Query
  gActiveToolId = 345;
  for (int run = 0; run < 2; ++run) {
    dialogtest::Script script;
    script.Add(6005, [&](win32::HWND d) {
      MenuHandle mine = nullptr;
      ASSERT_EQ(GetDialogPopup(d, kLayerSlot, &mine, nullptr, nullptr, nullptr), 0);
      EXPECT_NE(mine, other);
      EXPECT_EQ(GetMenuHandle(kLayerMenu), mine);
      EXPECT_EQ(itemText(mine, 1), firstLayer) << "run " << run;
      EXPECT_EQ(itemText(other, 1), otherFirst);
    });
    script.Choose(6005, kLayerSlot, 1);  // the copy's menu opens and its item is taken
    script.Add(6005, [&](win32::HWND d) { dialogtest::ClickItem(d, cancel); });
    RunScript(script, [&] { ToolClick(EdgePoint(rectangle)); });
    EXPECT_EQ(W().project.objects[rectangle].layer, layer);
    EXPECT_EQ(GetMenuHandle(kLayerMenu), other) << "the dialog's copy is freed, run " << run;
    EXPECT_EQ(CountMItems(other), otherItems);
    EXPECT_EQ(itemText(other, 1), otherFirst);
    EXPECT_EQ(GetMenuHandle(kAreaMenu), nullptr);
    EXPECT_EQ(GetMenuHandle(kVolumeMenu), nullptr);
  }
  DisposeMenu(other);
  EXPECT_EQ(GetMenuHandle(kLayerMenu), nullptr);
}

// Query Object shows its layer pop-up and, with the calculations asked for, the area and
// volume unit pop-ups; a unit chosen in one is taken. Its rows do not run into each other.
TEST_F(MenuRoad, QueryObjectShowsItsPopUpsAndTakesTheirChoices) {
  const std::int32_t rectangle = DrawRectangle();
  ASSERT_EQ(rectangle, 0);
  const std::uint8_t savedCalculations = gQueryCalculations, savedArea = gObjectAreaUnit;
  gQueryCalculations = 0;
  gObjectAreaUnit = 1;
  SelectTool(345);
  gActiveToolId = 345;
  constexpr int kLayerSlot = 1, kAreaSlot = 2;
  // The box drawn enabled: its frame is a black line, not a grey pattern.
  auto framed = [](win32::HWND d, int slot) {
    win32::RECT box{};
    if (!dialogtest::PopupScreenRect(d, slot, &box)) return false;
    for (int x = box.left + 2; x < box.left + 18; ++x)
      if (host::headless::Pixel(x, box.top - 1) != 0) return false;
    return true;
  };
  dialogtest::Script script;
  script.Add(6005, [&](win32::HWND d) {
    EXPECT_TRUE(framed(d, kLayerSlot)) << "the layer pop-up";
    win32::RECT texture = dialogtest::ItemScreenRect(d, 64), decals = dialogtest::ItemScreenRect(d, 53), both{};
    EXPECT_FALSE(win32::IntersectRect(&both, &texture, &decals)) << "Texture Map's value runs into Decals";
    EXPECT_FALSE(framed(d, kAreaSlot)) << "greyed until the area is asked for";
    dialogtest::ClickItem(d, 26);  // Surface Area
  });
  script.Add(6005, [&](win32::HWND d) { EXPECT_TRUE(framed(d, kAreaSlot)) << "the area pop-up"; });
  script.Choose(6005, kAreaSlot, 2);
  script.Add(6005, [&](win32::HWND d) {
    EXPECT_EQ(gObjectAreaUnit, 2);
    dialogtest::ClickItem(d, cancel);
  });
  RunScript(script, [&] { ToolClick(EdgePoint(rectangle)); });
  gQueryCalculations = savedCalculations;
  gObjectAreaUnit = savedArea;
}

// Labels and check boxes lie on the dialog's own colour, not on grey boxes.
TEST_F(DialogRoad, LabelsAndCheckBoxesLieOnTheDialogsOwnColour) {
  const win32::COLORREF window = win32::GetSysColor(win32::COLOR_WINDOW);
  const std::uint32_t background = (win32::GetRValue(window) << 16) | (win32::GetGValue(window) << 8) | win32::GetBValue(window);
  int labels = 0, boxes = 0;
  dialogtest::Script script;
  script.Add(8052, [&](win32::HWND d) {
    for (int item = 1; win32::GetDlgItem(d, item); ++item) {
      win32::HWND w = win32::GetDlgItem(d, item);
      char cls[32] = {};
      win32::GetClassNameA(w, cls, sizeof cls);
      const bool label = std::string(cls) == "Static" && !dialogtest::ItemText(d, item).empty();
      const bool box = std::string(cls) == "Button" && (win32::GetWindowLongA(w, win32::GWL_STYLE) & 0xF) == win32::BS_CHECKBOX;
      if (!win32::IsWindowVisible(w) || (!label && !box)) continue;
      labels += label, boxes += box;
      const win32::RECT r = dialogtest::ItemScreenRect(d, item);
      // Left of where a pop-up box may begin at the label's right edge.
      EXPECT_EQ(host::headless::Pixel(r.right - 4, r.bottom - 1), background) << "item " << item;
    }
    dialogtest::ClickItem(d, cancel);
  });
  Run(8052, script);
  EXPECT_GT(labels, 5);
  EXPECT_GT(boxes, 3);
}

// A row clicked in the Lights dialog's list makes that light current, and the kind icons
// stay in their column: the names beside them stay readable.
TEST_F(DialogRoad, ALightRowClickedInTheLightsDialogBecomesCurrent) {
  NamedList* lights = Current().lights;
  constexpr int kNew = 4, kList = 11;
  auto rowCenter = [](win32::HWND d, int row, int column) {
    Rect list{};
    GetDialogItemRect(d, kList, &list);
    const Rect cell = LightCellRect(list, static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
    return dialogtest::ScreenPoint(d, Point{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
  };
  dialogtest::Script script;
  for (int k = 0; k < 2; ++k) {
    script.Add(3004, [](win32::HWND d) { dialogtest::ClickItem(d, kNew); });
    script.Add(3005, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  }
  for (int row : {2, 0, 1}) {
    script.Add(3004, [&, row](win32::HWND d) {
      ASSERT_EQ(CountNamedItems(lights), 3);
      dialogtest::ClickAt(rowCenter(d, row, 2));  // on the name
    });
    script.Add(3004, [&, row](win32::HWND) {
      EXPECT_EQ(lights->currentItem, NamedItemAtPosition(lights, static_cast<std::int16_t>(row))) << "row " << row;
    });
  }
  script.Add(3004, [&](win32::HWND d) {
    // The current light's row is shown inverted, the others not.
    Rect list{};
    GetDialogItemRect(d, kList, &list);
    for (int row : {0, 1, 2}) {
      const Rect cell = LightCellRect(list, static_cast<std::int16_t>(row), 2);
      const win32::POINT p = dialogtest::ScreenPoint(d, Point{cell.right - 4, (cell.top + cell.bottom) / 2});
      EXPECT_EQ(host::headless::Pixel(p.x, p.y), row == 1 ? 0u : 0xFFFFFFu) << "row " << row;
    }
    // Each name shows beside its icon: its first letters are there in black and white.
    for (int row : {0, 1}) {
      const Rect cell = LightCellRect(list, static_cast<std::int16_t>(row), 2);
      int dark = 0, light = 0;
      for (int x = cell.left + 2; x < cell.left + 12; ++x)
        for (int y = cell.top + 2; y < cell.bottom - 2; ++y) {
          const win32::POINT p = dialogtest::ScreenPoint(d, Point{x, y});
          const std::uint32_t c = host::headless::Pixel(p.x, p.y);
          dark += c == 0;
          light += c == 0xFFFFFF;
        }
      EXPECT_GT(dark, 3) << "row " << row;
      EXPECT_GT(light, 3) << "row " << row;
    }
    dialogtest::ClickItem(d, cancel);
  });
  Run(3004, script);
}

// A scroll bar of a dialog's own follows the mouse: the 3D Text Editor's resolution slider
// moves a line with its arrow and to where its thumb is dragged.
TEST_F(MenuRoad, ADialogsOwnScrollBarFollowsTheMouse) {
  constexpr int kSlider = 23;
  int start = 0, afterArrow = 0, afterDrag = 0;
  auto position = [](win32::HWND d) {
    return static_cast<int>(win32::SendDlgItemMessageA(d, kSlider, win32::SBM_GETPOS, 0, 0));
  };
  dialogtest::Script script;
  script.Add(2964, [&](win32::HWND d) {
    start = position(d);
    const win32::RECT bar = dialogtest::ItemScreenRect(d, kSlider);
    dialogtest::ClickAt(win32::POINT{bar.right - 3, (bar.top + bar.bottom) / 2});  // its right arrow
  });
  script.Add(2964, [&](win32::HWND d) {
    afterArrow = position(d);
    const win32::RECT bar = dialogtest::ItemScreenRect(d, kSlider);
    // Drag the thumb from where it is to the left end.
    const int range = 32 - 4, span = (bar.right - bar.left) - 2 * (bar.bottom - bar.top) - (bar.bottom - bar.top);
    const int x = bar.left + (bar.bottom - bar.top) + span * (afterArrow - 4) / range + (bar.bottom - bar.top) / 2;
    host::headless::MoveMouse(x, (bar.top + bar.bottom) / 2);
    host::headless::PressButton();
    host::headless::MoveMouse(bar.left + 2, (bar.top + bar.bottom) / 2);
    host::headless::ReleaseButton();
  });
  script.Add(2964, [&](win32::HWND d) {
    afterDrag = position(d);
    dialogtest::ClickItem(d, cancel);
  });
  SelectTool(360);  // a new text: its editor opens
  gActiveToolId = 360;
  const Rect& r = W().drawingRect;
  RunScript(script, [&] { ToolClick(Point{(r.left + r.right) / 2 + 150, (r.top + r.bottom) / 2 - 120}); });
  SelectTool(190);
  gActiveToolId = 190;
  EXPECT_EQ(afterArrow, start + 1);
  EXPECT_EQ(afterDrag, 4);
}

}  // namespace
