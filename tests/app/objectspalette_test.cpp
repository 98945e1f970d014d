// The Objects palette of the started program, clicked where the user clicks it: the
// lock column keeps an object drawn but out of picking, and the in-place name field
// opens over the row's name as the row draws it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/eventstate.h"
#include "base/listpalettes.h"
#include "input/picking.h"
#include "model/picklist.h"
#include "model/readout.h"
#include "materials/attributes.h"
#include "model/attributes.h"
#include "model/groups.h"
#include "model/layers.h"
#include "tools/options/attributedialogs.h"
#include "toolbox/controls.h"
#include "model/grouptools.h"
#include "model/objects.h"
#include "platform/host/headless.h"
#include "shell/menubar.h"
#include "shell/tooldispatch.h"
#include "tests/app/shell_fixture.h"
#include "tests/model/project_fixture.h"
#include "tests/ui/dialog_script.h"
#include "toolbox/menus.h"
#include "toolbox/textedit.h"
#include "tools/options/toolstate.h"
#include "ui/palettewindows.h"
#include "ui/stylepalettes.h"
#include "display/lightpicking.h"
#include "display/lights.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "views/objectdraw.h"
#include "views/redraw.h"

namespace apptest {
namespace {

struct Cubes : ProjectTest {
  using ProjectTest::BuildUnitCube;
};

class ObjectsPalette : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    FloatingPalette* f = FloatingPaletteAt(kObjectsPalette);
    ASSERT_TRUE(f && f->window && win32::IsWindowVisible(f->window));
    ShowPlanView(W(), -10, 30, 20);
    Pump();
  }
  void TearDown() override {
    gActiveToolId = 190;
    host::headless::SetIdleHandler(nullptr);
    ShellWindowTest::TearDown();
  }

  // A named box from (x, y, 0) to (x + size, y + size, size) under the current group, drawn
  // and listed: its object.
  std::int32_t Box(const char* name, double x, double y, double size) {
    const std::int32_t o = Cubes::BuildUnitCube(slot_);
    ObjectRecord& r = W().project.objects[o];
    for (std::int32_t p = 0; p <= r.lastPoint; ++p)
      r.points[p] = ModelPoint{x + r.points[p].x * size, y + r.points[p].y * size, r.points[p].z * size};
    EXPECT_EQ(GrowGroupNodes(slot_, 1), 0);
    const std::int32_t node = ++*W().project.lastGroupNode;
    InsertGroupNode(slot_, W().project.groupNodes, node, kNodeObject, *W().project.currentGroup, o, -1, 0);
    SetObjectName(&W().project.objects[o], &W().project.objects[o].ring, kTagName, name);
    DrawNewObjectInViews(slot_, o);
    RefreshListPalette(kObjectsPalette);
    Pump();
    return o;
  }
  // The screen point of a world point, and of a point of the Objects palette's port.
  Point Screen(ModelPoint p) const { return ScreenPointOf(slot_, p); }
  static Point PaletteScreen(Point local) {
    SetPort(FloatingPaletteAt(kObjectsPalette)->window);
    LocalToGlobal(&local);
    return Point{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
  }
  static Rect PalettePort() {
    Rect port{};
    GetPortRect(&port, FloatingPaletteAt(kObjectsPalette)->window);
    return port;
  }
  static void ClickAt(Point p) {
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(p.h, p.v);
    host::headless::Click(p.h, p.v);
    Pump();
  }
  // The lock column of a row of the palette.
  static Point LockOf(std::int32_t row) {
    const Rect port = PalettePort();
    const std::int32_t right = port.right & ~1;
    return PaletteScreen(Point{right - 14 - 18, port.top + kListHeaderHeight + kListRowHeight * row + 6});
  }
  // Screen pixels at the middles of a box's four sides as the plan view shows them.
  std::vector<std::uint32_t> SidePixels(double x, double y, double size) const {
    std::vector<std::uint32_t> out;
    for (ModelPoint p : {ModelPoint{x + size / 2, y, size}, ModelPoint{x + size, y + size / 2, size},
                         ModelPoint{x + size / 2, y + size, size}, ModelPoint{x, y + size / 2, size}}) {
      const Point s = Screen(p);
      out.push_back(host::headless::Pixel(s.h, s.v));
    }
    return out;
  }
};

// More rectangles drawn than the palette shows, the last two undone and redone: the scroll
// bar's down arrow brings the last row into the palette, and a click in its mark column
// picks the last rectangle drawn.
TEST_F(ObjectsPalette, TheScrollBarReachesTheLastRowAfterObjectsAreDrawnAndRedone) {
  FloatingPalette* f = FloatingPaletteAt(kObjectsPalette);
  ASSERT_TRUE(f->scrollBar);
  const Rect port = PalettePort();
  const std::int32_t shown = VisibleListRows(port);
  ASSERT_GT(shown, 0);
  ASSERT_LT(shown, 40);
  const std::int32_t count = shown + 3;
  ASSERT_TRUE(ChooseToolFromPalette(200));  // flat objects
  ASSERT_TRUE(ChooseToolFromPalette(230));  // the rectangle
  const Rect& d = W().drawingRect;
  std::vector<std::int32_t> drawn;
  for (std::int32_t k = 0; k < count; ++k) {
    // Small squares in rows across the window's middle, clear of the palettes.
    const std::int32_t h = (d.left + d.right) / 2 - 160 + (k % 8) * 40, v = (d.top + d.bottom) / 2 - 80 + (k / 8) * 40;
    const win32::POINT a = ScreenPoint(W().window, Point{h, v}), b = ScreenPoint(W().window, Point{h + 25, v + 25});
    RunStepsWhileToolWaits({[&] {
                             host::headless::AdvanceClock(2000);
                             host::headless::MoveMouse(b.x, b.y);
                             host::headless::Click(b.x, b.y);
                           }},
                           [&] {
                             host::headless::AdvanceClock(2000);
                             host::headless::MoveMouse(a.x, a.y);
                             host::headless::Click(a.x, a.y);
                             Pump();
                           });
    ASSERT_TRUE(drawn.empty() || *W().project.lastObject != drawn.back()) << "rectangle " << k;
    drawn.push_back(*W().project.lastObject);
  }
  ASSERT_TRUE(ChooseToolFromPalette(190));
  CtrlKey('Z');
  CtrlKey('Z');
  CtrlKey('B');
  CtrlKey('B');
  ASSERT_EQ(CountGroupsListRows(slot_, *W().project.currentGroup), count);
  // The down arrow, clicked until the list moves no further.
  Rect bar{};
  GetControlBounds(f->scrollBar, &bar);
  const Point arrow = PaletteScreen(Point{(bar.left + bar.right) / 2, bar.bottom - 6});
  for (std::int32_t k = 0; k < count; ++k) ClickAt(arrow);
  EXPECT_EQ(GetControlValue(f->scrollBar), count - shown);
  // The last row the palette shows, clicked in its mark column.
  ClickAt(PaletteScreen(Point{port.left + 5, port.top + kListHeaderHeight + kListRowHeight * (shown - 1) + 6}));
  ASSERT_EQ(W().pickList->last, 0);
  EXPECT_EQ(W().pickList->entries[0].object, drawn.back()) << "the last rectangle drawn";
}

// The Lights palette, as the Objects palette: more lights than it shows, made by Duplicate
// from a light picked in the window; its scroll bar's down arrow brings the last light into
// the palette, and a click on the last row's name makes that light the current one.
TEST_F(ObjectsPalette, TheLightsPalettesScrollBarReachesTheLastLightAfterLightsAreDuplicated) {
  FloatingPalette* f = FloatingPaletteAt(kLightsPalette);
  ASSERT_TRUE(f && f->window && win32::IsWindowVisible(f->window) && f->scrollBar);
  Rect port{};
  GetPortRect(&port, f->window);
  const std::int32_t shown = VisibleListRows(port);
  ASSERT_GT(shown, 0);
  ASSERT_LT(shown, 20);
  NamedList* lights = W().lights;
  const std::int16_t light = lights->firstItem;
  ASSERT_GE(light, 0);
  LightRecord* l = LightAt(lights, light);
  l->flags |= kLightVisible;
  l->location[0] = 6, l->location[1] = 4, l->location[2] = 5;
  l->centreOfInterest[0] = 0, l->centreOfInterest[1] = 0, l->centreOfInterest[2] = 0;
  InvalidateLightsInViews(slot_);
  Pump();
  ASSERT_TRUE(ChooseToolFromPalette(190));
  ClickAt(Screen({6, 4, 5}));
  ASSERT_TRUE(AnyLightSelected(slot_));
  const std::int32_t count = shown + 3;
  for (std::int32_t k = 1; k < count; ++k) {
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey('D');
    host::headless::KeyUp(win32::VK_CONTROL);
    Pump();
  }
  ASSERT_EQ(CountNamedItems(lights), count);
  // The down arrow, clicked until the list moves no further.
  Rect bar{};
  GetControlBounds(f->scrollBar, &bar);
  SetPort(f->window);
  Point arrow{static_cast<std::int16_t>((bar.left + bar.right) / 2), static_cast<std::int16_t>(bar.bottom - 6)};
  LocalToGlobal(&arrow);
  for (std::int32_t k = 0; k < count; ++k) ClickAt(Point{arrow.h + gGlobalOrigin.x, arrow.v + gGlobalOrigin.y});
  EXPECT_EQ(GetControlValue(f->scrollBar), count - shown);
  // The last row the palette shows, clicked on its name.
  const Rect cell = LightCellRect(port, static_cast<std::int16_t>(shown - 1), 2);
  ASSERT_LT(cell.left, cell.right) << "the last row lies inside the palette";
  SetPort(f->window);
  Point name{static_cast<std::int16_t>(cell.left + 4), static_cast<std::int16_t>((cell.top + cell.bottom) / 2)};
  LocalToGlobal(&name);
  ClickAt(Point{name.h + gGlobalOrigin.x, name.v + gGlobalOrigin.y});
  EXPECT_EQ(lights->currentItem, lights->lastItem) << "the last light in the list";
}

TEST_F(ObjectsPalette, TheLockColumnKeepsAnObjectDrawnButOutOfPicking) {
  const double x = 2.5, y = 1.5, size = 4;
  const std::vector<std::uint32_t> empty = SidePixels(x, y, size);
  const std::int32_t box = Box("Crate", x, y, size);
  const std::vector<std::uint32_t> shown = SidePixels(x, y, size);
  for (std::size_t i = 0; i < shown.size(); ++i) ASSERT_NE(shown[i], empty[i]) << "side " << i << " is drawn";

  ClickAt(LockOf(0));
  EXPECT_TRUE(GetObjectAttributeShort(&W().project.objects[box], kTagObjectFlags) & kObjectLocked);
  EXPECT_EQ(SidePixels(x, y, size), shown) << "a locked object stays drawn";
  // A click on its side picks nothing.
  gActiveToolId = 190;
  gCurrentPickLevel = 4;
  ClickAt(Screen({x + size / 2, y, size}));
  EXPECT_EQ(W().pickList->last, -1) << "a locked object is not picked";

  ClickAt(LockOf(0));
  EXPECT_FALSE(GetObjectAttributeShort(&W().project.objects[box], kTagObjectFlags) & kObjectLocked);
  ClickAt(Screen({x + size / 2, y, size}));
  ASSERT_EQ(W().pickList->last, 0);
  EXPECT_EQ(W().pickList->entries[0].object, box);
}

// Renaming in place: the field opens over the row's name, its text where the row drew it.
TEST_F(ObjectsPalette, TheNameFieldOpensOverTheRowsName) {
  Box("Crate", 2.5, 1.5, 4);
  const Rect port = PalettePort();
  const std::int32_t rowTop = port.top + kListHeaderHeight;
  // The name as the row draws it: its ink and the box around it, in screen pixels.
  const Point from = PaletteScreen(Point{port.left + 13, rowTop}), to = PaletteScreen(Point{(port.right & ~1) - 53, rowTop + 12});
  std::int32_t left = to.h, top = to.v, right = from.h, bottom = from.v;
  for (std::int32_t v = from.v; v < to.v; ++v)
    for (std::int32_t h = from.h; h < to.h; ++h)
      if ((host::headless::Pixel(h, v) & 0xFF) < 0x80) {
        left = std::min(left, h), right = std::max(right, h + 1);
        top = std::min(top, v), bottom = std::max(bottom, v + 1);
      }
  ASSERT_LT(left, right) << "the name is drawn";
  std::vector<std::uint32_t> drawn;
  for (std::int32_t v = top; v < bottom; ++v)
    for (std::int32_t h = left; h < right; ++h) drawn.push_back(host::headless::Pixel(h, v));

  ClickAt(PaletteScreen(Point{port.left + 26 + 5, rowTop + 6}));
  ASSERT_NE(gPaletteNameField, nullptr);
  // A click at the field's end puts the caret after the name: the text is plain again.
  ClickAt(PaletteScreen(Point{gPaletteEditRect.right - 4, (gPaletteEditRect.top + gPaletteEditRect.bottom) / 2}));
  ASSERT_NE(gPaletteNameField, nullptr);
  EXPECT_EQ(TEGetSelStart(gPaletteNameField), 5);
  std::vector<std::uint32_t> edited;
  for (std::int32_t v = top; v < bottom; ++v)
    for (std::int32_t h = left; h < right; ++h) edited.push_back(host::headless::Pixel(h, v));
  EXPECT_EQ(edited, drawn) << "the field shows the name where the row drew it";
  // The frame around the field encloses the whole name.
  const Point frameFrom = PaletteScreen(Point{gPaletteEditRect.left, gPaletteEditRect.top});
  const Point frameTo = PaletteScreen(Point{gPaletteEditRect.right, gPaletteEditRect.bottom});
  EXPECT_LT(frameFrom.h, left);
  EXPECT_LT(frameFrom.v, top);
  EXPECT_GT(frameTo.h, right);
  EXPECT_GT(frameTo.v, bottom);
}

// A click in the Prompts palette ends a name edit of the Objects palette, taking its name,
// as a click in any other palette does.
TEST_F(ObjectsPalette, AClickInThePromptsPaletteTakesTheNameBeingEdited) {
  const std::int32_t box = Box("Crate", 2.5, 1.5, 4);
  const Rect port = PalettePort();
  ClickAt(PaletteScreen(Point{port.left + 26 + 5, port.top + kListHeaderHeight + 6}));
  ASSERT_NE(gPaletteNameField, nullptr);
  host::headless::PressKey(win32::VK_HOME);
  host::headless::KeyDown(win32::VK_SHIFT);
  host::headless::PressKey(win32::VK_END);
  host::headless::KeyUp(win32::VK_SHIFT);
  host::headless::Type("Shed");
  Pump();
  FloatingPalette* prompts = FloatingPaletteAt(kPromptsPalette);
  ASSERT_TRUE(prompts && prompts->window && win32::IsWindowVisible(prompts->window));
  Rect promptsPort{};
  GetPortRect(&promptsPort, prompts->window);
  SetPort(prompts->window);
  Point inside{static_cast<std::int16_t>(promptsPort.left + 30), static_cast<std::int16_t>(promptsPort.top + 30)};
  LocalToGlobal(&inside);
  ClickAt(Point{inside.h + gGlobalOrigin.x, inside.v + gGlobalOrigin.y});
  EXPECT_EQ(gPaletteNameField, nullptr) << "the edit is ended";
  char name[64] = {};
  GetObjectName(&W().project.objects[box], W().project.objects[box].ring, kTagName, name);
  EXPECT_STREQ(name, "Shed");
}

// A click into the Prompts palette's field while no tool reads a point takes nothing, and
// leaves nothing pending: the next click into a field of the Coordinates palette gives
// that field the keys, its whole value selected for typing over.
TEST_F(ObjectsPalette, AClickIntoThePromptsFieldLeavesTheCoordinatesFieldsAnswering) {
  const auto screenOf = [](std::int16_t palette, Point local) {
    SetPort(FloatingPaletteAt(palette)->window);
    LocalToGlobal(&local);
    return Point{local.h + gGlobalOrigin.x, local.v + gGlobalOrigin.y};
  };
  ASSERT_NE(gCoordinateFields[0], nullptr);
  ASSERT_EQ(gCoordinateReadout, 0) << "no tool reads a point";
  const Point rest = Screen({5, 5, 0});
  host::headless::MoveMouse(rest.h, rest.v);
  Pump();
  Rect promptsPort{};
  GetPortRect(&promptsPort, FloatingPaletteAt(kPromptsPalette)->window);
  ClickAt(screenOf(kPromptsPalette, Point{static_cast<std::int16_t>(promptsPort.left + 30),
                                          static_cast<std::int16_t>(promptsPort.top + 30)}));
  Rect view{};
  TEGetViewRect(gCoordinateFields[0], &view);
  ClickAt(screenOf(kCoordinatesPalette, Point{static_cast<std::int16_t>((view.left + view.right) / 2),
                                              static_cast<std::int16_t>((view.top + view.bottom) / 2)}));
  EXPECT_EQ(win32::GetFocus(), TEWindow(gCoordinateFields[0])) << "the caret is in the field clicked";
  const std::int32_t length = TEGetTextLength(gCoordinateFields[0]);
  ASSERT_GT(length, 0) << "the field shows where the cursor was";
  EXPECT_EQ(TEGetSelStart(gCoordinateFields[0]), 0);
  EXPECT_EQ(TEGetSelEnd(gCoordinateFields[0]), length) << "the click takes the whole value";
  host::headless::Type("7");
  Pump();
  Handle text = nullptr;
  TEGetText(gCoordinateFields[0], &text);
  const std::string typed = text ? *text : "";
  TEReleaseText(&text);
  EXPECT_EQ(typed, "7") << "the keys go to the field clicked";
}

// Renamed by typing and Return, the object keeps the name and the program its mouse: the
// next click on the menu bar opens a menu.
TEST_F(ObjectsPalette, ARenameLeavesTheMenuBarAnswering) {
  const std::int32_t box = Box("Crate", 2.5, 1.5, 4);
  const Rect port = PalettePort();
  ClickAt(PaletteScreen(Point{port.left + 26 + 5, port.top + kListHeaderHeight + 6}));
  ASSERT_NE(gPaletteNameField, nullptr);
  host::headless::Type("Box");
  host::headless::PressKey(win32::VK_RETURN);
  Pump();
  EXPECT_EQ(gPaletteNameField, nullptr);
  char name[64] = {};
  GetObjectName(&W().project.objects[box], W().project.objects[box].ring, kTagName, name);
  EXPECT_STREQ(name, "Box");

  bool opened = false;
  host::headless::SetIdleHandler([&] {
    if (opened || !win32::FindWindowA("#32768", nullptr)) return false;
    opened = true;
    host::headless::PressKey(win32::VK_ESCAPE);
    host::headless::PressKey(win32::VK_ESCAPE);
    return true;
  });
  win32::POINT client{0, 0};
  win32::ClientToScreen(gFrameWindow, &client);
  host::headless::AdvanceClock(2000);
  host::headless::Click(client.x + 12, client.y - 8);  // File
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(opened) << "the File menu opened";
}


// A double click on a row whose name is being edited ends the edit and opens Query Object,
// as it does on a row with no field open.
TEST_F(ObjectsPalette, ADoubleClickOnTheNameBeingEditedOpensQueryObject) {
  const std::int32_t box = Box("Crate", 2.5, 1.5, 4);
  const Rect port = PalettePort();
  const Point name = PaletteScreen(Point{port.left + 26 + 5, port.top + kListHeaderHeight + 6});
  ClickAt(name);
  ASSERT_NE(gPaletteNameField, nullptr) << "a click opens the name field";
  std::int32_t dialog = 0;
  host::headless::SetIdleHandler([&] {
    if (dialog || gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    dialog = gDialogLevels[gDialogDepth].dialogId;
    host::headless::PressKey(win32::VK_ESCAPE);
    return true;
  });
  host::headless::AdvanceClock(2000);
  host::headless::Click(name.h, name.v);
  host::headless::Click(name.h, name.v);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_EQ(dialog, 6005) << "Query Object came up";
  EXPECT_EQ(gPaletteNameField, nullptr) << "the name edit ended";
  char text[64] = {};
  GetObjectName(&W().project.objects[box], W().project.objects[box].ring, kTagName, text);
  EXPECT_STREQ(text, "Crate");
}

// Ctrl+A in the name field selects the field's text, not every object: the name typed
// next replaces the whole name.
TEST_F(ObjectsPalette, CtrlAInTheNameFieldSelectsItsText) {
  const std::int32_t box = Box("Crate", 2.5, 1.5, 4);
  Box("Barrel", 10, 1.5, 4);
  const Rect port = PalettePort();
  ClickAt(PaletteScreen(Point{port.left + 26 + 5, port.top + kListHeaderHeight + 6}));
  ASSERT_NE(gPaletteNameField, nullptr);
  host::headless::PressKey(win32::VK_END);
  Pump();
  ASSERT_EQ(TEGetSelStart(gPaletteNameField), 5) << "the caret after the name";
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::PressKey('A');
  host::headless::KeyUp(win32::VK_CONTROL);
  Pump();
  EXPECT_EQ(W().pickList->last, -1) << "no object was picked";
  ASSERT_NE(gPaletteNameField, nullptr) << "the field stays open";
  EXPECT_EQ(TEGetSelStart(gPaletteNameField), 0);
  EXPECT_EQ(TEGetSelEnd(gPaletteNameField), 5);
  host::headless::Type("Box");
  host::headless::PressKey(win32::VK_RETURN);
  Pump();
  char name[64] = {};
  GetObjectName(&W().project.objects[box], W().project.objects[box].ring, kTagName, name);
  EXPECT_STREQ(name, "Box");
}

// Names changed from the palette are steps as a tool's are: after an Undo, a name typed
// into a row drops the Redo the Undo offered, and the Edit menu names the newest step,
// also when it is Query Object opened by a double click on a row.
TEST_F(ObjectsPalette, ANameChangedFromThePaletteEndsTheRedoAndNamesItsStep) {
  const std::int32_t crate = Box("Crate", 2.5, 1.5, 4);
  const std::int32_t barrel = Box("Barrel", 10, 1.5, 4);
  const Rect port = PalettePort();
  const auto nameOf = [&](std::int32_t row) {
    return PaletteScreen(Point{port.left + 26 + 5, static_cast<std::int16_t>(port.top + kListHeaderHeight + kListRowHeight * row + 6)});
  };
  const auto ctrl = [](char key) {
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey(key);
    host::headless::KeyUp(win32::VK_CONTROL);
    Pump();
  };
  const auto rename = [&](std::int32_t row, const char* text) {
    ClickAt(nameOf(row));
    ASSERT_NE(gPaletteNameField, nullptr);
    ctrl('A');
    host::headless::Type(text);
    host::headless::PressKey(win32::VK_RETURN);
    Pump();
  };
  const auto name = [&](std::int32_t object) {
    char text[64] = {};
    GetObjectName(&W().project.objects[object], W().project.objects[object].ring, kTagName, text);
    return std::string(text);
  };
  MenuHandle edit = GetMenuHandle(kEditMenuId);
  rename(0, "Lid");
  ASSERT_EQ(name(crate), "Lid");
  const std::string renamed = MenuText(kEditMenuId, 1);
  ctrl('Z');
  ASSERT_EQ(name(crate), "Crate");
  ASSERT_TRUE(IsMenuItemEnabled(edit, 2)) << "the Undo offers the name back";
  rename(1, "Keg");
  ASSERT_EQ(name(barrel), "Keg");
  EXPECT_FALSE(IsMenuItemEnabled(edit, 2)) << MenuText(kEditMenuId, 2);
  EXPECT_EQ(MenuText(kEditMenuId, 1), renamed);
  ctrl('B');
  EXPECT_EQ(name(crate), "Crate") << "nothing is redone";
  // Query Object from a double click on the row, its name typed over, OK.
  bool answered = false;
  host::headless::SetIdleHandler([&] {
    if (answered || gDialogDepth < 0 || !gDialogWindows[gDialogDepth]) return false;
    answered = true;
    host::headless::Type("Tub");
    host::headless::PressKey(win32::VK_RETURN);
    return true;
  });
  host::headless::AdvanceClock(2000);
  const Point row = nameOf(1);
  host::headless::Click(row.h, row.v);
  host::headless::Click(row.h, row.v);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(answered);
  ASSERT_EQ(name(barrel), "Tub");
  EXPECT_EQ(MenuText(kEditMenuId, 1).rfind("Undo Query", 0), 0u) << MenuText(kEditMenuId, 1);
  EXPECT_FALSE(IsMenuItemEnabled(edit, 2)) << MenuText(kEditMenuId, 2);
  ctrl('Z');
  EXPECT_EQ(name(barrel), "Keg") << "the Undo takes back the step it named";
}

// In a LumenField display, Query Object opened from the Objects palette and cancelled, then
// Edit > Undo: the floating palettes stay in front of the model window all along.
TEST_F(ObjectsPalette, QueryCancelAndUndoInLumenFieldLeaveThePalettesInFront) {
  Box("Crate", 2.5, 1.5, 4);
  ASSERT_TRUE(PalettesInFrontOf(W().window));
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::PressKey('K');
  host::headless::KeyUp(win32::VK_CONTROL);
  Pump();
  ASSERT_EQ(W().displayMode, kDisplayLumenField);
  EXPECT_TRUE(PalettesInFrontOf(W().window)) << "after the render";
  std::int32_t dialog = 0;
  host::headless::SetIdleHandler([&] {
    if (dialog || gDialogDepth < 0) return false;
    dialog = gDialogLevels[gDialogDepth].dialogId;
    host::headless::PressKey(win32::VK_ESCAPE);
    return true;
  });
  const Rect port = PalettePort();
  const Point name = PaletteScreen(Point{port.left + 26 + 5, port.top + kListHeaderHeight + 6});
  host::headless::AdvanceClock(2000);
  host::headless::Click(name.h, name.v);
  host::headless::Click(name.h, name.v);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_NE(dialog, 0) << "Query Object came up";
  EXPECT_TRUE(PalettesInFrontOf(W().window)) << "after Cancel";
  host::headless::KeyDown(win32::VK_CONTROL);
  host::headless::PressKey('Z');
  host::headless::KeyUp(win32::VK_CONTROL);
  Pump();
  EXPECT_TRUE(PalettesInFrontOf(W().window)) << "after Undo";
}

// Changes made from the Objects palette and from the Objects dialog are model changes like
// a tool's: what Redo held before them is gone, so Redo cannot bring back an object or a
// step that no longer fits the model.
TEST_F(ObjectsPalette, PaletteAndDialogChangesLeaveNothingToRedo) {
  const std::int32_t crate = Box("Crate", 2.5, 1.5, 4);
  Box("Shed", 12.5, 1.5, 4);
  auto key = [](char letter) {
    host::headless::KeyDown(win32::VK_CONTROL);
    host::headless::PressKey(static_cast<win32::UINT>(letter));
    host::headless::KeyUp(win32::VK_CONTROL);
    Pump();
  };
  auto redoable = [] { return IsMenuItemEnabled(GetMenuHandle(kEditMenuId), 2); };
  // A step taken back leaves Redo something to do.
  ClickAt(LockOf(0));
  key('Z');
  ASSERT_TRUE(redoable());
  ClickAt(LockOf(1));
  EXPECT_FALSE(redoable()) << "after a flag column of a row";
  key('Z');
  ASSERT_TRUE(redoable());

  // Options > Objects...: the crate's row, Delete, OK.
  dialogtest::Script script;
  auto row = [](win32::HWND d, int r) {
    const win32::RECT list = dialogtest::ItemScreenRect(d, 11);
    return win32::POINT{list.left + 26 + 8, list.top + static_cast<int>(kListHeaderHeight + kListRowHeight * r) + 6};
  };
  script.Add(3006, [&](win32::HWND d) { dialogtest::ClickAt(row(d, 0)); });
  script.Add(3006, [](win32::HWND d) { dialogtest::ClickItem(d, 5); });
  script.Add(3006, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Install();
  ASSERT_TRUE(QueueMenuChoice("Options", {22}));
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  ASSERT_FALSE(ObjectSlotInUse(&W().project.objects[crate])) << "the crate is deleted";
  EXPECT_FALSE(redoable()) << "after the Objects dialog";
  key('B');
  EXPECT_FALSE(ObjectSlotInUse(&W().project.objects[crate]));
}

// The Group tool waiting for its second operand, abandoned with Escape: the operand picked
// is let go and the working group is the current group again, as after any grouping.
TEST_F(ObjectsPalette, AnAbandonedGroupPickClearsThePicksAndTheWorkingGroup) {
  const double x = 2.5, y = 1.5, size = 4;
  Box("Crate", x, y, size);
  Box("Shed", 12.5, 1.5, 4);
  ProjectModel& p = W().project;
  ASSERT_EQ(GrowGroupNodes(slot_, 1), 0);
  const std::int32_t group = ++*p.lastGroupNode;
  InsertGroupNode(slot_, p.groupNodes, group, kNodeGroup2, *p.currentGroup, -1, -1, 0);
  *p.workingGroup = group;  // as a project file may hold it
  ASSERT_TRUE(ChooseToolFromPalette(300));
  const Point side = Screen({x + size / 2, y, size});
  RunStepsWhileToolWaits({[] { host::headless::PressKey(win32::VK_ESCAPE); }}, [&] {
    host::headless::AdvanceClock(2000);
    host::headless::MoveMouse(side.h, side.v);
    host::headless::Click(side.h, side.v);
    Pump();
  });
  Pump();
  EXPECT_EQ(W().pickList->last, -1) << "the first operand is let go";
  EXPECT_EQ(*p.workingGroup, *p.currentGroup);
}

// Purge in the Objects dialog frees the empty groups there are: a group that held only an
// empty group is left, empty, for the next Purge.
TEST_F(ObjectsPalette, PurgeFreesTheGroupsThatAreEmptyOnce) {
  Box("Crate", 2.5, 1.5, 4);
  ProjectModel& p = W().project;
  ASSERT_EQ(GrowGroupNodes(slot_, 2), 0);
  const std::int32_t outer = ++*p.lastGroupNode;
  InsertGroupNode(slot_, p.groupNodes, outer, kNodeGroup2, *p.currentGroup, -1, -1, 0);
  const std::int32_t inner = ++*p.lastGroupNode;
  InsertGroupNode(slot_, p.groupNodes, inner, kNodeGroup2, outer, -1, -1, 0);
  std::vector<bool> freedAfter;
  dialogtest::Script script;
  for (int k = 0; k < 2; ++k) {
    script.Add(3006, [](win32::HWND d) { dialogtest::ClickItem(d, 12); });
    script.Add(3006, [&](win32::HWND) {
      freedAfter.push_back(p.groupNodes[inner].kind == kNodeFree);
      freedAfter.push_back(p.groupNodes[outer].kind == kNodeFree);
    });
  }
  script.Add(3006, [](win32::HWND d) { dialogtest::ClickItem(d, ok); });
  script.Install();
  ASSERT_TRUE(QueueMenuChoice("Options", {22}));
  Pump();
  host::headless::SetIdleHandler(nullptr);
  EXPECT_TRUE(script.Done()) << ::testing::PrintToString(script.failures);
  EXPECT_EQ(freedAfter, (std::vector<bool>{true, false, true, true}));
}

// Get Attributes on an object of a layer scrolled out of the Layers palette makes that layer
// active and scrolls the palette to show it.
TEST_F(ObjectsPalette, GetAttributesScrollsTheLayersPaletteToTheLayerItMakesActive) {
  FloatingPalette* layers = FloatingPaletteAt(kLayersPalette);
  ASSERT_TRUE(layers && layers->window && win32::IsWindowVisible(layers->window));
  ASSERT_NE(layers->scrollBar, nullptr);
  LayerList* list = W().layers;
  for (int k = 0; k < 20; ++k) AddLayer(list, 0, ("level " + std::to_string(k)).c_str(), kLayerVisible);
  const double x = 2.5, y = 1.5, size = 4;
  const std::int32_t box = Box("Crate", x, y, size);
  std::int16_t far = list->lastLayer;
  W().project.objects[box].layer = far;
  list->activeLayer = 0;
  RefreshAllListPalettes();
  Pump();
  ASSERT_EQ(GetControlValue(layers->scrollBar), 0);
  const std::int32_t savedMask = gGetAttributesMask;
  gGetAttributesMask = kAttrLayer;
  ASSERT_TRUE(ChooseToolFromPalette(321));
  gCurrentPickLevel = 4;
  ClickAt(Screen({x + size / 2, y, size}));
  gGetAttributesMask = savedMask;
  EXPECT_EQ(list->activeLayer, far);
  Rect port{};
  GetPortRect(&port, layers->window);
  const std::int16_t first = GetControlValue(layers->scrollBar);
  const std::int16_t row = LayerDisplayPosition(list, far);
  EXPECT_LE(first, row);
  EXPECT_LT(row, first + VisibleListRows(port)) << "the active layer's row is in view";
}

// The Lights palette's header, clicked in its visibility column: every light steps on
// (with Option all but the current one take one value). A light the click ghosts or hides
// is no longer selected, as after a click in its own row.
class LightsPalette : public ShellWindowTest {};

TEST_F(LightsPalette, AHeaderClickThatHidesOrGhostsALightDeselectsIt) {
  FloatingPalette* f = FloatingPaletteAt(kLightsPalette);
  ASSERT_TRUE(f && f->window && win32::IsWindowVisible(f->window));
  NamedList* lights = W().lights;
  ASSERT_TRUE(lights);
  Rect port{};
  GetPortRect(&port, f->window);
  const auto screen = [&](Point local) { return ScreenPoint(f->window, local); };
  // A second light: a click below the last row, its parameters dialog taken with Return.
  const Rect below = LightCellRect(port, 3, 2);
  bool answered = false;
  host::headless::SetIdleHandler([&] {
    if (answered || gDialogDepth < 0) return false;
    answered = true;
    host::headless::PressKey(win32::VK_RETURN);
    return true;
  });
  const win32::POINT add = screen(Point{(below.left + below.right) / 2, (below.top + below.bottom) / 2});
  host::headless::AdvanceClock(2000);
  host::headless::Click(add.x, add.y);
  Pump();
  host::headless::SetIdleHandler(nullptr);
  ASSERT_TRUE(answered);
  ASSERT_EQ(CountNamedItems(lights), 2);
  std::int16_t other = lights->firstItem;
  if (other == lights->currentItem) other = LightAt(lights, other)->header.next;
  ASSERT_GE(other, 0);
  // The middle of the visibility column as the palette's clicks find it.
  int from = -1, to = -1;
  for (int x = port.left; x < port.right; ++x)
    if (LightListColumn(x, port.left, port.right) == 3) {
      if (from < 0) from = x;
      to = x;
    }
  ASSERT_GE(from, 0);
  const win32::POINT header = screen(Point{(from + to) / 2, port.top + 18});
  struct Case {
    bool option;
    std::uint32_t visibility;  // of the other light after the click
  };
  // Visible, then ghosted by the Option click (the lights agree), then hidden.
  for (const Case& c : {Case{true, kLightVisible | kLightGhosted}, Case{false, 0}}) {
    SCOPED_TRACE(c.option);
    SetLightSelection(slot_, other, 1);
    ASSERT_TRUE(IsLightSelected(slot_, other));
    if (c.option) {
      host::headless::KeyDown(win32::VK_CONTROL);
      host::headless::KeyDown(win32::VK_SHIFT);
    }
    host::headless::AdvanceClock(2000);
    host::headless::Click(header.x, header.y);
    Pump();
    if (c.option) {
      host::headless::KeyUp(win32::VK_SHIFT);
      host::headless::KeyUp(win32::VK_CONTROL);
    }
    EXPECT_EQ(LightAt(lights, other)->flags & (kLightVisible | kLightGhosted), c.visibility);
    EXPECT_FALSE(IsLightSelected(slot_, other));
  }
}

}  // namespace
}  // namespace apptest
