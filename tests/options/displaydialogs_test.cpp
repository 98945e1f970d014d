// The About splash, the rename prompt for a file without its extension and Query
// Options, run in the started program with scripted input.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "tools/views/optiondialogs.h"
#include "display/quickpaint.h"
#include "display/scene.h"
#include "render/rendersettings.h"
#include "platform/win32/commdlg.h"
#include "toolbox/dialogs.h"
#include "toolbox/palettes.h"
#include "model/colors.h"
#include "ui/popups.h"
#include "tools/views/smalldialogs.h"
#include "tests/options/options_fixture.h"
#include "platform/win32/memory.h"
#include "tools/options/attributedialogs.h"
#include "toolbox/resources.h"
#include "tools/options/toolstate.h"

namespace optionstest {
namespace {

// Each test hands Run a dialog's number and a list of steps: clicks, typed text, and Do callbacks
// that look at the controls while the dialog is open. When Run returns, the test compares its
// result, the collected messages_ or the stored settings with what the steps should have led to.
// The settings live in globals and in the record behind window(), outside the dialog, so tests
// that overwrite them save the old values first and put them back at the end. A script has to
// finish with a step that closes the dialog, and a refused OK does not close it.
class DisplayDialogs : public OptionsTest {};

// In both cases checked here the item is the mode plus 4: mode 0 shows item 4 checked, and a click
// on item 7 stores 3.
TEST_F(DisplayDialogs, QueryOptionsSetsTheModeAndCancelRestoresIt) {
  gQueryMode = 0;
  Run(5215, {Do(5215, [](win32::HWND d) { EXPECT_TRUE(Checked(d, 4)); }), Click(5215, 7), Ok(5215)});
  EXPECT_EQ(gQueryMode, 3);
  // The second run opens with item 7 checked, which shows that the dialog starts from gQueryMode.
  // The click on 10 moves the check away, so Cancel has a real change to drop and the mode stays
  // 3.
  Run(5215, {Do(5215, [](win32::HWND d) { EXPECT_TRUE(Checked(d, 7)); }), Click(5215, 10),
             Do(5215, [](win32::HWND d) { EXPECT_FALSE(Checked(d, 7)); }), Cancel(5215)});
  EXPECT_EQ(gQueryMode, 3);
  gQueryMode = 0;
}

// A new window takes the built-in Quick Paint byte: Show Color, transparent objects
// solid and edges, by the normal sort, without shadows.
TEST_F(DisplayDialogs, ANewWindowStartsWithTheBuiltInQuickPaintOptions) {
  // The normal sort has no bit of its own here: item 8 is checked while the byte holds just the
  // three other flags. Items 9 and 10 go with kQuickBetter and kQuickShadows.
  EXPECT_EQ(window().quickPaintOptions, kQuickShowColor | kQuickTransparentSolid | kQuickShowEdges);
  Run(5065, {Do(5065,
                [](win32::HWND d) {
                  for (int item : {4, 5, 6, 8}) EXPECT_TRUE(Checked(d, item)) << item;
                  for (int item : {9, 10}) EXPECT_FALSE(Checked(d, item)) << item;
                }),
             Cancel(5065)});
}

TEST_F(DisplayDialogs, QuickPaintOptionsSetTheByteAndRecomputeOnlyWhenItChanged) {
  const std::uint8_t saved = window().quickPaintOptions;
  // From a zero byte the dialog opens with the color choice off, so item 6 is disabled, and with
  // the normal sort checked, since the bit for the better sort is clear.
  window().quickPaintOptions = 0;
  window().recomputeDisplay = 0;
  Run(5065, {Do(5065,
                [](win32::HWND d) {
                  EXPECT_FALSE(Enabled(d, 6)) << "Show Edges waits for Show Color";
                  EXPECT_FALSE(Enabled(d, 11)) << "no other window";
                  EXPECT_TRUE(Checked(d, 8));
                }),
             Click(5065, 4), Do(5065, [](win32::HWND d) { EXPECT_TRUE(Enabled(d, 6)); }), Click(5065, 6),
             Click(5065, 9), Click(5065, 10), Ok(5065)});
  // Items 4, 6, 9 and 10 were clicked, giving one flag each. Item 4 has to come first, because
  // item 6 stays disabled until it is on.
  EXPECT_EQ(window().quickPaintOptions, kQuickShowColor | kQuickShowEdges | kQuickBetter | kQuickShadows);
  EXPECT_EQ(window().recomputeDisplay, 1);
  // Cleared here so that the last check covers both remaining runs: neither Cancel nor an OK
  // without a change may set it again.
  window().recomputeDisplay = 0;
  Run(5065, {Click(5065, 5), Cancel(5065)});
  EXPECT_EQ(window().quickPaintOptions, kQuickShowColor | kQuickShowEdges | kQuickBetter | kQuickShadows) << "Cancel restores";
  // Two clicks on the same box switch it on and off again, so OK finds the byte it started with
  // and asks for no recompute.
  Run(5065, {Click(5065, 5), Click(5065, 5), Ok(5065)});
  EXPECT_EQ(window().recomputeDisplay, 0) << "unchanged";
  window().quickPaintOptions = saved;
}

// The result is the item that closed the prompt, 1 or 2, with 32768 added while box 3 is checked:
// 32768 + 2 = 32770. Clicking box 3 twice clears it again, so 3, 3, 2 gives plain 2.
TEST_F(DisplayDialogs, RenamePromptSetsBit15WithApplyToAll) {
  struct Case {
    std::vector<int> clicks;
    std::int32_t result;
  };
  const Case cases[] = {{{1}, 1}, {{2}, 2}, {{3, 2}, 32770}, {{3, 1}, 32769}, {{3, 3, 2}, 2}};
  for (const Case& c : cases) {
    std::vector<Step> steps;
    // The closing button is the last click of each case; box 3 only toggles and leaves the prompt
    // open, so it can come before it any number of times.
    for (int item : c.clicks) steps.push_back(Click(6102, item));
    EXPECT_EQ(Run(6102, steps), c.result);
  }
}

TEST_F(DisplayDialogs, SplashTakesThePicturesSizeAndEndsOnAClickOrKey) {
  // The first pass ends the splash with a mouse click and the second with a key; both must answer
  // 1.
  for (int byKey = 0; byKey < 2; ++byKey) {
    const std::int32_t result = Run(2900, {Do(2900, [byKey](win32::HWND d) {
                                       win32::RECT r{};
                                       win32::GetClientRect(d, &r);
                                       PicHandle picture = GetPicture(30617);
                                       ASSERT_NE(picture, nullptr);
                                       // The client area is compared, not the whole window, so a
                                       // border or caption could not hide a wrong size.
                                       EXPECT_EQ(r.right - r.left, (*picture)->picFrame.right);
                                       EXPECT_EQ(r.bottom - r.top, (*picture)->picFrame.bottom);
                                       // The frame its comment carries, not its drawing's exclusive edges.
                                       EXPECT_EQ((*picture)->picFrame.right, 487);
                                       EXPECT_EQ((*picture)->picFrame.bottom, 304);
                                       // The picture was loaded just for this measurement, so the
                                       // step releases it before it sends the input that ends the
                                       // dialog.
                                       KillPicture(picture);
                                       win32::RECT w{};
                                       // The scripted click takes screen coordinates, which is
                                       // what GetWindowRect gives; the client rectangle read above
                                       // starts at 0, 0 and would miss a window placed elsewhere.
                                       win32::GetWindowRect(d, &w);
                                       if (byKey)
                                         host::headless::Type("x");
                                       else
                                         host::headless::Click((w.left + w.right) / 2, (w.top + w.bottom) / 2);
                                     })});
    EXPECT_EQ(result, 1) << (byKey ? "key" : "click");
  }
}

// A 1 bit screen gets picture 30618 and a 32 bit one 30617, the same picture whose size the splash
// is checked against. Each handle is killed before the next is loaded.
TEST_F(DisplayDialogs, SplashPictureByScreenDepth) {
  PicHandle mono = LoadSplashPicture(1);
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ((*mono)->resourceId, 30618);
  KillPicture(mono);
  PicHandle colour = LoadSplashPicture(32);
  ASSERT_NE(colour, nullptr);
  EXPECT_EQ((*colour)->resourceId, 30617);
  KillPicture(colour);
}

// A picture that brings a palette: the open About dialog draws with it on a 2 to 8 bit
// screen and has its own back once it closes; on a deeper screen the palette goes.
TEST_F(DisplayDialogs, SplashPaletteByScreenDepth) {
  win32::HWND splash = nullptr;
  PaletteHandle own = nullptr;
  Run(2900, {Do(2900, [&](win32::HWND d) {
               splash = d;
               // The dialog's palette is noted before any picture touches it; both depths are
               // later compared with this handle.
               own = GetPalette(d);
               // Both depths run inside one open dialog, so the 32 bit pass counts on the 8 bit
               // pass having given the dialog its own palette back.
               for (std::int16_t depth : {8, 32}) {
                 PicHandle picture = LoadSplashPicture(depth);
                 ASSERT_NE(picture, nullptr);
                 (*picture)->palette = NewPalette(16, nullptr, 0, 0);
                 // The handle is kept apart from the picture's field, because at 32 bits
                 // UseSplashPalette empties that field, and at 8 bits the test still needs the
                 // handle for its comparison and disposal.
                 PaletteHandle brought = (*picture)->palette;
                 UseSplashPalette(d, picture, depth);
                 if (depth == 8) {
                   EXPECT_EQ((*picture)->palette, brought) << "kept while the dialog shows it";
                   EXPECT_EQ(GetPalette(d), brought);
                   // Detaching comes before the disposal below; in the other order the dialog
                   // would still be drawing with a palette that no longer exists.
                   DetachSplashPalette(d);
                   EXPECT_EQ(GetPalette(d), own);
                   // At 8 bits the palette is still alive and named by the picture, so the test
                   // disposes of it and clears the field. The picture then holds no stale handle
                   // when it is killed.
                   DisposePalette(brought);
                   (*picture)->palette = nullptr;
                 } else {
                   EXPECT_EQ((*picture)->palette, nullptr) << "no palette on a deep screen";
                   EXPECT_EQ(GetPalette(d), own);
                 }
                 KillPicture(picture);
               }
               // The key is sent after both depths are done, since it closes the splash and the
               // palette calls need its window.
               host::headless::Type("x");
             })});
  // Shows that the step really ran; without it, a script that never reached the dialog would pass
  // with nothing checked.
  EXPECT_NE(splash, nullptr);
}

// Clicks the middle of a wire-frame swatch: 6 pixels right of the wider of items 6 and 7.
void ClickWireFrameSwatch(win32::HWND d, int item) {
  win32::RECT a{}, b{}, r{};
  win32::GetWindowRect(win32::GetDlgItem(d, 6), &a);
  win32::GetWindowRect(win32::GetDlgItem(d, 7), &b);
  win32::GetWindowRect(win32::GetDlgItem(d, item), &r);
  // Both swatches share one column, so x depends on the wider of the two labels and only y on the
  // item. With right edges at 200 and 220 the click goes to x = 220 + 6 + 24 = 250, where 24 is
  // the way from the swatch's left edge to its middle.
  host::headless::Click(std::max(a.right, b.right) + 6 + 24, (r.top + r.bottom) / 2);
}

// The colour grid of a swatch box opened when what lies under it cannot be kept off screen:
// once the button is up the dialog shows what it showed before, not the grid.
TEST_F(DisplayDialogs, AColourGridWhoseBackgroundCouldNotBeKeptIsDrawnOver) {
  const std::int32_t savedMask = gSetAttributesMask;
  gSetAttributesMask |= kAttrColor;
  std::vector<std::uint32_t> before, after;
  win32::RECT area{};
  win32::POINT strip{};
  // The lambda reads area by reference at the time of the call, so area must be set before the
  // first use. Both calls then walk the same rectangle row by row, and the two vectors can be
  // compared element by element.
  auto pixels = [&] {
    std::vector<std::uint32_t> out;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) out.push_back(host::headless::Pixel(x, y));
    return out;
  };
  Run(5206, {Do(5206,
                [&](win32::HWND d) {
                  const win32::RECT box = dialogtest::ItemScreenRect(d, 9);
                  // Where the grid opens: from the box's right edge at its top, right and down.
                  win32::RECT client{};
                  win32::GetClientRect(d, &client);
                  win32::POINT corner{client.right, client.bottom};
                  win32::ClientToScreen(d, &corner);
                  // The compared area starts 2 pixels below the box, so the box's own pressed look
                  // does not count. It reaches at most 150 pixels right and to 80 below the box's
                  // top, and stops 2 pixels inside the client corner. For a box 20 pixels high
                  // that leaves rows 22 to 79 below its top, if the dialog is tall enough.
                  area = win32::RECT{box.right, box.bottom + 2, std::min<int>(box.right + 150, corner.x - 2),
                                     std::min<int>(box.top + 80, corner.y - 2)};
                  // Taken before the button goes down, while the dialog is still undisturbed.
                  before = pixels();
                  // A point 5 pixels inside the box's right edge, halfway down, is where the
                  // button is pressed and later released.
                  strip = win32::POINT{box.right - 5, (box.top + box.bottom) / 2};
                  host::headless::MoveMouse(strip.x, strip.y);
                  // Switched on only once the first picture is taken and the mouse is in place, so
                  // that the failure falls on the press and not on the preparation.
                  win32::FailGlobalAllocForTesting(1);  // the world that would keep the background
                  host::headless::PressButton();
                }),
             Do(5206, [&](win32::HWND) { host::headless::MoveMouse(strip.x + 3, strip.y + 30); }),
             Do(5206, [&](win32::HWND) {
               // Allocation works again before the button is released, so only the opening of the
               // grid runs without memory.
               win32::FailGlobalAllocForTesting(0);
               // The pointer had been moved down over the grid; it returns to the pressed point so
               // that the button comes up where it went down.
               host::headless::MoveMouse(strip.x, strip.y);
               host::headless::ReleaseButton();
             }),
             Do(5206, [&](win32::HWND) { after = pixels(); }), Cancel(5206)});
  // Repeated outside the script, so the setting is off for later tests even if the step that
  // clears it did not run.
  win32::FailGlobalAllocForTesting(0);
  gSetAttributesMask = savedMask;
  // An empty area would make both vectors empty and equal, and the comparison would prove nothing.
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(after, before);
}

TEST_F(DisplayDialogs, WireFrameCancelRestoresTheSwatchColoursAndTheBytes) {
  WindowRecord& w = window();
  ASSERT_NE(w.colorTable, nullptr);
  // The two swatches edit palette entries directly, so the colors are copied out before the dialog
  // opens to have something to compare with after Cancel.
  const RGBColor transparent = GetEntryColor(w.colorTable->palette, kSlotTransparent);
  const RGBColor smooth = GetEntryColor(w.colorTable->palette, kSlotSmoothFaces);
  const std::uint8_t wire = w.modeOptions[0], flags = w.modeOptions[2];
  // A colour chosen for each swatch, then the bytes changed, then Cancel.
  const auto pick = [](int red) {
    // Answers the color dialog that a swatch opens. COLOR_MIX is sent before the three fields are
    // filled, and IDOK is posted, not sent, so the dialog closes after this step has returned.
    return Do(kColorDialogId, [red](win32::HWND c) {
      win32::SendMessageA(c, win32::WM_COMMAND, win32::COLOR_MIX, 0);
      win32::SetDlgItemTextA(c, win32::COLOR_RED, std::to_string(red).c_str());
      win32::SetDlgItemTextA(c, win32::COLOR_GREEN, "0");
      win32::SetDlgItemTextA(c, win32::COLOR_BLUE, "0");
      win32::PostMessageA(c, win32::WM_COMMAND, win32::IDOK, 0);
    });
  };
  Run(5020, {Do(5020, [](win32::HWND d) { EXPECT_FALSE(Enabled(d, 17)) << "All Windows without another window"; }),
             Do(5020, [](win32::HWND d) { ClickWireFrameSwatch(d, 6); }), pick(200),
             Do(5020, [&](win32::HWND) {
               // The stored components are wider than the 0 to 255 that is typed, so the high byte
               // is compared: a component of 51200 gives 51200 >> 8 = 200. The check runs with the
               // dialog still open, which shows the palette changes before OK.
               EXPECT_EQ(GetEntryColor(window().colorTable->palette, kSlotTransparent).red >> 8, 200) << "taken at once";
             }),
             Do(5020, [](win32::HWND d) { ClickWireFrameSwatch(d, 7); }), pick(100),
             Do(5020, [&](win32::HWND) { EXPECT_EQ(GetEntryColor(window().colorTable->palette, kSlotSmoothFaces).red >> 8, 100); }),
             Click(5020, 4), Click(5020, 5), Cancel(5020)});
  // By now both entries held the picked reds, and items 4 and 5 had been clicked as well, so equal
  // values here mean that Cancel wrote the old ones back.
  const RGBColor t = GetEntryColor(w.colorTable->palette, kSlotTransparent);
  const RGBColor s = GetEntryColor(w.colorTable->palette, kSlotSmoothFaces);
  EXPECT_EQ(t.red, transparent.red);
  EXPECT_EQ(t.green, transparent.green);
  EXPECT_EQ(s.red, smooth.red);
  EXPECT_EQ(s.blue, smooth.blue);
  EXPECT_EQ(w.modeOptions[0], wire);
  EXPECT_EQ(w.modeOptions[2], flags);
}

TEST_F(DisplayDialogs, WireFrameOkRecomputesOnlyWhenItsBytesChanged) {
  WindowRecord& w = window();
  const std::uint8_t wire = w.modeOptions[0], flags = w.modeOptions[2], mode = w.displayMode;
  // The window itself has to be in wire frame mode for this dialog's choices to concern what it
  // shows.
  w.displayMode = kDisplayWireFrame;
  w.recomputeDisplay = 0;
  Run(5020, {Do(5020,
                [](win32::HWND d) {
                  EXPECT_EQ(DialogPopupItemCount(d, 1), 3) << "Text Outline: Off, Black/White, Color";
                  EXPECT_EQ(DialogPopupItemCount(d, 2), 3) << "Text Fill";
                }),
             Click(5020, 8), Click(5020, 8), Ok(5020)});
  // The two clicks on item 8 cancel out, so OK finds the bytes as they were.
  EXPECT_EQ(w.recomputeDisplay, 0) << "unchanged: a redraw";
  Run(5020, {Click(5020, 5), Ok(5020)});
  EXPECT_EQ(w.recomputeDisplay, 1) << "Eliminate Backfaces";
  // Item 5 flips bit 0, whatever it was before: flags of 0 expect 1, and flags of 1 expect 0.
  EXPECT_EQ(w.modeOptions[2] & 1, (flags & 1) ^ 1);
  w.modeOptions[0] = wire, w.modeOptions[2] = flags, w.displayMode = mode;
}

TEST_F(DisplayDialogs, ShadingRangeAndIntensityAreCheckedAndStored) {
  WindowRecord& w = window();
  ASSERT_NE(w.colorTable, nullptr);
  // The span and the flags are saved up front, because the OKs below really store new values.
  const double range = w.colorTable->shadeSpan;
  const std::int32_t flags = *w.project.projectFlags;
  // 0 and 100.1 are refused (the dialog stays); 100 is stored as 65536.
  Run(5021, Steps({Fill(5021, 10, "0"), {Ok(5021)}, Fill(5021, 10, "100.1"), {Ok(5021)}, Fill(5021, 10, "100"),
                   {Ok(5021)}}));
  // One message for each refused value and none for 100, so the upper limit itself is accepted.
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_NE(messages_[0].find("Color Shading Range"), std::string::npos) << messages_[0];
  EXPECT_NE(messages_[1].find("Color Shading Range"), std::string::npos) << messages_[1];
  EXPECT_DOUBLE_EQ(w.colorTable->shadeSpan, 65536);
  // The intensity field is read-only under Use Ambient Lighting; Cancel restores both.
  *w.project.projectFlags &= ~8;
  // With the flag of value 8 cleared, the dialog opens on item 13, and the stored 65536 is shown
  // as 100.0 percent.
  Run(5021, Steps({{Do(5021, [](win32::HWND d) {
                     EXPECT_TRUE(Checked(d, 13));
                     EXPECT_EQ(Text(d, 10), "100.0");
                   })},
                   Fill(5021, 10, "25"), {Click(5021, 14)}, Fill(5021, 15, "40"), {Cancel(5021)}}));
  // Had Cancel let the typed 25 through, the span would now be 65536 * 25 / 100 = 16384.
  EXPECT_DOUBLE_EQ(w.colorTable->shadeSpan, 65536);
  EXPECT_EQ(*w.project.projectFlags & 8, 0);
  // OK with the intensity chosen stores it as a fraction.
  Run(5021, Steps({{Click(5021, 14)}, Fill(5021, 15, "40"), {Ok(5021)}}));
  EXPECT_NE(*w.project.projectFlags & 8, 0);
  ASSERT_NE(w.sceneState, nullptr);
  // The field is in percent and the scene keeps a fraction: 40 becomes 0.4. Item 14 is clicked
  // first because the field cannot be edited before that.
  EXPECT_DOUBLE_EQ(w.sceneState->shadowIntensity, 0.4);
  w.colorTable->shadeSpan = range;
  *w.project.projectFlags = flags;
}

// The two options exclude each other from both sides. Each dialog looks at the choice made in the
// other, refuses the click at once with a message and leaves its own control as it was.
TEST_F(DisplayDialogs, ResolvePerViewAndSurfaceShadowsRefuseEachOther) {
  WindowRecord& w = window();
  const std::uint8_t surface = w.surfaceRenderOptions;
  // Starts with shadows on and the scene resolved beforehand, so the click on item 25 asks for the
  // forbidden pair.
  w.surfaceRenderOptions = kSurfacePreresolve | kSurfaceShadows;
  Run(5021, {Click(5021, 25), Do(5021, [](win32::HWND d) { EXPECT_TRUE(Checked(d, 24)); }), Ok(5021)});
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Can Not Use \"Resolve Per View\" With The \"Render With Shadows\" Option Selected In The Surface "
                          "Rendering Options Dialog.");
  EXPECT_EQ(w.surfaceRenderOptions, kSurfacePreresolve | kSurfaceShadows);
  w.surfaceRenderOptions = 0;  // Resolve Per View, no shadows
  Run(5019, {Click(5019, 7), Do(5019, [](win32::HWND d) { EXPECT_FALSE(Checked(d, 7)); }), Ok(5019)});
  // Still one message, not two: the list holds what the latest Run brought up.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Can Not Use \"Render With Shadows\" With The \"Resolve Per View\" Option Selected In The Display "
                          "Options Dialog.");
  EXPECT_EQ(w.surfaceRenderOptions & kSurfaceShadows, 0);
  w.surfaceRenderOptions = surface;
}

// "Intersecting Objects" of the Modeling Display Options makes another scene: a window
// showing one is recomputed, a wire frame one only keeps the choice.
TEST_F(DisplayDialogs, IntersectingObjectsChoiceRecomputesAHiddenSceneWindow) {
  WindowRecord& w = window();
  const std::uint8_t surface = w.surfaceRenderOptions, mode = w.displayMode;
  struct Case {
    std::uint8_t mode, surface;
    std::int16_t item, recompute;
  };
  // Item 24 sets kSurfacePreresolve and item 25 clears it. The first two cases change the bit in a
  // window that shows such a scene. The third clicks the choice already in force, and the fourth
  // changes the bit in a wire frame window, so both expect no recompute.
  const Case cases[] = {
      {kDisplayHiddenLine, kSurfacePreresolve, 25, 1}, {kDisplaySurfaceRender, 0, 24, 1},
      {kDisplayHiddenLine, kSurfacePreresolve, 24, 0}, {kDisplayWireFrame, 0, 24, 0},
  };
  for (const Case& c : cases) {
    w.displayMode = c.mode;
    w.surfaceRenderOptions = c.surface;
    w.recomputeDisplay = 0;
    Run(5021, {Click(5021, c.item), Ok(5021)});
    EXPECT_EQ(w.surfaceRenderOptions & kSurfacePreresolve, c.item == 24 ? kSurfacePreresolve : 0);
    EXPECT_EQ(w.recomputeDisplay, c.recompute) << "mode " << int(c.mode) << ", item " << c.item;
  }
  w.surfaceRenderOptions = surface;
  w.displayMode = mode;
  w.recomputeDisplay = 0;
}

TEST_F(DisplayDialogs, SurfaceAndHiddenLineRecomputeOnlyWhenTheChangeNeedsIt) {
  WindowRecord& w = window();
  const std::uint8_t surface = w.surfaceRenderOptions, flags = w.modeOptions[2], hidden = w.modeOptions[kHiddenLineOptionsByte];
  const std::uint8_t mode = w.displayMode;
  // HiddenLineEdgeAngle returns a reference into the record, in radians; the same call is used at
  // the end to write the saved angle back.
  const double angle = HiddenLineEdgeAngle(w);
  struct Case {
    const char* what;
    std::int32_t dialog;
    std::uint8_t surface, hidden;
    std::vector<Step> steps;
    std::int16_t recompute;
  };
  // Each pair sets a change that matters against one that does not: shadows against the clicks on
  // items 6 and 10, and a hidden-line option against an angle that no active option uses.
  const Case cases[] = {
      {"shadows turned on", 5019, kSurfacePreresolve, 0, {Click(5019, 7), Ok(5019)}, 1},
      {"only Accurate", 5019, kSurfacePreresolve, 0, {Click(5019, 6), Click(5019, 10), Ok(5019)}, 0},
      {"edge angle, every option off", 5025, 0, 0, Steps({Fill(5025, 8, "90"), {Ok(5025)}}), 0},
      {"a hidden-line option set", 5025, 0, 0, {Click(5025, 5), Ok(5025)}, 1},
  };
  for (const Case& c : cases) {
    // The bytes are set again for each case, so an OK in one case cannot decide the result of the
    // next.
    w.surfaceRenderOptions = c.surface;
    w.modeOptions[kHiddenLineOptionsByte] = c.hidden;
    w.modeOptions[2] = 0;
    w.displayMode = kDisplayWireFrame;  // opened alone: the dialog's own mode decides
    w.recomputeDisplay = 0;
    EXPECT_EQ(Run(c.dialog, c.steps), 1) << "RunDialog answers 1 after OK";
    EXPECT_EQ(w.recomputeDisplay, c.recompute) << c.what;
  }
  // The 90 typed in the third case was stored although it caused no recompute, and the fourth case
  // left it alone: 90 degrees are pi / 2.
  EXPECT_NEAR(HiddenLineEdgeAngle(w), M_PI / 2, 1e-9);
  // An angle over 180 degrees is refused.
  Run(5025, Steps({Fill(5025, 8, "190"), {Ok(5025)}, {Cancel(5025)}}));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("Edge Angle"), std::string::npos) << messages_[0];
  EXPECT_NEAR(HiddenLineEdgeAngle(w), M_PI / 2, 1e-9);
  // The OKs above wrote into the shared record, so each byte that was changed goes back, the angle
  // last.
  w.surfaceRenderOptions = surface, w.modeOptions[2] = flags, w.modeOptions[kHiddenLineOptionsByte] = hidden;
  w.displayMode = mode;
  HiddenLineEdgeAngle(w) = angle;
}

TEST_F(DisplayDialogs, ShadedRenderingSliderAndFieldAgreeAndCancelRestoresTheBlock) {
  WindowRecord& w = window();
  // A copy of the whole block, so that the last line can undo the changes made by both OKs.
  const ShadedRenderSettings saved = w.shadedSettings;
  w.shadedSettings.flags = 0;
  w.shadedSettings.transparency = 0.5f;
  w.shadedSettings.smoothing.flags = 0;
  // The transparency waits for both Antialiasing and Transparent.
  Run(5200, {Do(5200,
                [](win32::HWND d) {
                  EXPECT_FALSE(Enabled(d, 5));
                  EXPECT_EQ(Text(d, 8), "50");
                }),
             Click(5200, 4), Do(5200, [](win32::HWND d) { EXPECT_TRUE(Enabled(d, 5)); }), Click(5200, 5),
             // A click on the slider's right end: the field shows the slider's whole value.
             Do(5200,
                [](win32::HWND d) {
                  win32::RECT r{};
                  win32::GetWindowRect(win32::GetDlgItem(d, 7), &r);
                  // Clicks 2 pixels inside the right end. The field must then read 100, the
                  // slider's largest value, and the OK that follows stores it as 1.0.
                  host::headless::Click(r.right - 2, r.bottom - 4);
                }),
             Do(5200,
                [](win32::HWND d) {
                  EXPECT_EQ(Text(d, 8), "100");
                  // OK is posted, so it is handled after this step returns; the text has been read
                  // by then.
                  win32::PostMessageA(d, win32::WM_COMMAND, ok, 0);
                })});
  EXPECT_EQ(w.shadedSettings.flags, kShadedAntialias | kShadedTransparent);
  EXPECT_FLOAT_EQ(w.shadedSettings.transparency, 1.0f);
  // A typed value moves the transparency; the smoothing choices keep bit 1 the inverse of bit 30.
  Run(5200, Steps({Fill(5200, 8, "30"), {Click(5200, 14), Click(5200, 15), Ok(5200)}}));
  EXPECT_FLOAT_EQ(w.shadedSettings.transparency, 0.3f);
  const auto flags = static_cast<std::uint32_t>(w.shadedSettings.smoothing.flags);
  // 0x40000000 is bit 30 and 0x2 is bit 1: the first must be set and the second clear.
  EXPECT_NE(flags & 0x40000000u, 0u);
  EXPECT_EQ(flags & 0x2u, 0u);
  // Cancel puts the whole block back.
  const ShadedRenderSettings before = w.shadedSettings;
  // Boxes from more than one group and the field are changed before Cancel, which answers 0.
  EXPECT_EQ(Run(5200, Steps({{Click(5200, 12), Click(5200, 17), Click(5200, 21)}, Fill(5200, 8, "10"), {Cancel(5200)}})), 0);
  // Comparing the bytes also covers fields of the block that this test does not name.
  EXPECT_EQ(std::memcmp(&w.shadedSettings, &before, sizeof before), 0);
  w.shadedSettings = saved;
}

// Items 4, 6, 7, 8 and 26 open dialogs 5020, 5065, 5025, 5019 and 5200. Each inner dialog is
// cancelled before the next click, because the steps after it are meant for 5021 again; the last
// Cancel closes 5021 itself.
TEST_F(DisplayDialogs, ModelingDisplayOptionsOpensEachModesDialog) {
  Run(5021, {Click(5021, 4), Cancel(5020), Click(5021, 6), Cancel(5065), Click(5021, 7), Cancel(5025), Click(5021, 8),
             Cancel(5019), Click(5021, 26), Cancel(5200), Cancel(5021)});
}

// "Automatic Disk Loading" shows the scene's byte while the image is kept in memory,
// and off with Keep On Disk.
TEST_F(DisplayDialogs, ModelingDisplayOptionsShowAutomaticDiskLoadingAsItIs) {
  ASSERT_NE(window().sceneState, nullptr);
  std::uint8_t* memory = window().sceneState->memoryBytes;
  struct Case {
    std::uint8_t disk, autoLoad;
    bool shown;
  };
  // The third case is the telling one: its loading byte is 1, yet the box must show off because
  // the disk byte is 1 too.
  for (const Case c : {Case{0, 1, true}, Case{0, 0, false}, Case{1, 1, false}}) {
    memory[0] = c.disk, memory[1] = 0, memory[2] = c.autoLoad;
    Run(5021, {Do(5021,
                  [&](win32::HWND d) {
                    EXPECT_EQ(Checked(d, 21), c.shown) << int(c.disk) << int(c.autoLoad);
                    // The disk byte also picks the radio item: 19 for 1 and 18 for 0.
                    EXPECT_EQ(Checked(d, c.disk ? 19 : 18), true);
                  }),
               Cancel(5021)});
  }
  memory[0] = memory[1] = memory[2] = 0;
}

// Shaded Rendering Options frames its three groups, each under the check box that heads
// it: a grey rule runs down the left of the items of each.
TEST_F(DisplayDialogs, ShadedRenderingOptionsFrameTheirThreeGroups) {
  Run(5200, {Do(5200,
                [](win32::HWND d) {
                  // Each pair names the check box that heads a group and the group's last item;
                  // together they give the height the rule has to cover.
                  for (const auto& [title, last] : {std::pair{4, 9}, std::pair{14, 21}, std::pair{22, 33}}) {
                    win32::RECT t{}, l{};
                    win32::GetWindowRect(win32::GetDlgItem(d, title), &t);
                    win32::GetWindowRect(win32::GetDlgItem(d, last), &l);
                    int ink = 0;
                    // Looks at a strip 9 pixels wide just left of the check box, from below the
                    // heading to the bottom of the last item, and counts the pixels that are not
                    // white.
                    for (int y = t.bottom + 1; y < l.bottom; ++y)
                      for (int x = t.left - 10; x < t.left - 1; ++x) ink += (host::headless::Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
                    // A rule one pixel wide gives about one dark pixel a row. A third of the
                    // height is asked for, which allows for gaps: a group of 120 rows needs more
                    // than 40.
                    EXPECT_GT(ink, (l.bottom - t.bottom) / 3) << "the group of item " << title;
                  }
                }),
             Cancel(5200)});
}

}  // namespace
}  // namespace optionstest
