/*
 * Creates the floating palettes, draws them, routes clicks in them, and keeps the region open for
 * drawing clear of them. Their state lives in gFloatingPalettes: the fixed types are built once
 * from a table of specs, while the torn-off slots gain and lose their windows as the user works. A
 * click is classified by PaletteHitPart and then goes to the content's handler or to the tracking,
 * zooming and collapsing in ui/palettesize.cpp. After a palette moves, changes size, appears or
 * disappears, UpdatePaletteClipRegion has to run; several methods take a flag that leaves this to
 * the caller. Helpers for text fields, lists and paths close the file.
 */
#include "ui/palettewindows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/appsettings.h"
#include "base/drawstate.h"
#include "base/errors.h"
#include "base/eventstate.h"
#include "base/listpalettes.h"
#include "base/menuupdates.h"
#include "base/windowservices.h"
#include "model/activetool.h"
#include "model/colors.h"
#include "model/layers.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "render/kernelstart.h"
#include "symbols/libraries.h"
#include "symbols/palettehooks.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/lists.h"
#include "toolbox/pens.h"
#include "toolbox/regions.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/sound.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "ui/colorpalette.h"
#include "ui/coordinates.h"
#include "ui/layerlist.h"
#include "ui/objectslist.h"
#include "ui/promptspalette.h"
#include "ui/stylepalettes.h"
#include "ui/toolpalettes.h"
#include "ui/toolservices.h"
#include "views/drawhelpers.h"
#include "views/namedviews.h"
#include "views/planespalette.h"
#include "views/viewcontrol.h"

namespace {

constexpr std::int16_t kTitleList = 1025;
constexpr std::int32_t kParked = -15000;
// Halfway to the parked position, so a coordinate below it marks a parked palette and not one
// dragged a little off screen.
constexpr std::int32_t kParkedLimit = -7500;
constexpr std::int16_t kGrowBoxSize = 15;

// The shown-flag globals of types 1 to 4 and 6 to 12: the user's choice, what the
// Palettes menu checks and the defaults file keeps.
std::int16_t gShownFlags[kFixedPaletteCount] = {0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0};

struct PaletteSpec {
  std::int16_t index;
  // Measured from the main screen's left and top when positive, and from its right and bottom when
  // negative.
  std::int16_t h, v;
  std::int16_t width, height;
  std::uint8_t flags;
  std::int16_t titleIndex;
  std::int16_t orientation;
  std::int16_t scrollBar;
  std::int16_t gridExtraHeight;  // -1 not a grid palette
  std::int16_t grid;             // columns + rows x 256 of the grid palettes, else -1
};

constexpr std::uint8_t kCloseCollapse = kPaletteCloseBox | kPaletteCollapseBox;
constexpr std::uint8_t kAllBoxes = kPaletteCloseBox | kPaletteZoomBox | kPaletteCollapseBox;

// In the order of creation; v 0 stands for the menu bar's height + 13 of the Tools palette.
constexpr PaletteSpec kSpecs[] = {
    {kToolsPalette, 1, 0, 30, 440, kPaletteZoomBox, 1, 1, 0, -1, -1},
    {kPromptsPalette, 35, -20, 400, 82, kCloseCollapse, 2, 0, 1, -1, -1},
    {kCoordinatesPalette, -20, 53, 133, 60, kAllBoxes, 3, 1, 0, -1, -1},
    {kLayersPalette, -20, -20, 133, 85, kCloseCollapse, 4, 1, 1, -1, -1},
    {kPlanesPalette, 205, 53, 138, 85, kCloseCollapse | kPaletteModelingSetOnly, 5, 1, 1, -1, -1},
    {kViewsPalette, -20, -110, 133, 85, kCloseCollapse, 6, 1, 1, -1, -1},
    {kProfilesPalette, 348, 53, 125, 86, kCloseCollapse | kPaletteModelingSetOnly, 7, 1, 1, -1, 3 + 2 * 256},
    {kColorsPalette, 35, 53, 161, 53, kAllBoxes | kPaletteDraftingSetOnly, 9, 0, 0, -1, -1},
    {kSymbolsPalette, 35, -115, 192, 118, kCloseCollapse, 10, 1, 1, 16, -1},
    {kObjectsPalette, -20, 206, 133, 85, kCloseCollapse | kPaletteModelingSetOnly, 12, 1, 1, -1, -1},
    {kLightsPalette, -20, 117, 133, 85, kCloseCollapse | kPaletteModelingSetOnly, 13, 1, 1, -1, -1},
    {kStylesPalette, 35, 53, 192, 118, kCloseCollapse | kPaletteModelingSetOnly, 14, 1, 1, 0, -1},
};

bool InRect(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

WindowRecord* CurrentRecord() { return ValidSlot(gCurrentWindow) ? &gWindowRecords[gCurrentWindow] : nullptr; }

PaletteHandle ColorPaletteOf(std::int16_t slot) {
  if (ValidSlot(slot) && gWindowRecords[slot].colorTable && gWindowRecords[slot].colorTable->palette)
    return gWindowRecords[slot].colorTable->palette;
  return gDefaultColorTable ? gDefaultColorTable->palette : nullptr;
}

std::string ListText(std::int16_t list, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, list, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The window's global frame-less rectangle (its port, title strip included).
Rect GlobalPortRect(WindowPtr window) {
  Rect port{};
  GetPortRect(&port, window);
  GrafPtr saved = CurrentPort();
  SetPort(window);
  Point a{port.left, port.top}, b{port.right, port.bottom};
  LocalToGlobal(&a);
  LocalToGlobal(&b);
  SetPort(saved);
  return Rect{a.h, a.v, b.h, b.v};
}

void RestoreCurrentPort() {
  if (WindowRecord* w = CurrentRecord(); w && w->window) SetPort(w->window);
}

// Leaves the foreground at entry 1, which the arrow and the half box drawn next in DrawTitleStrip
// rely on.
void DrawBox(const Rect& box) {
  PmBackColor(0);
  EraseRect(&box);
  PmForeColor(1);
  FrameRect(&box);
}

// Draws at negative v, from -kTitleStripHeight to 0, which works because SetPaletteGeometry has
// shifted the port's origin.
void DrawTitleStrip(FloatingPalette& f) {
  Rect port{};
  GetPortRect(&port, f.window);
  Rect band{port.left, -kTitleStripHeight, port.right, 0};
  FillWithCaptionColor(&band);
  if (f.flags & kPaletteZoomBox) {
    const Rect& z = f.zoomBox;
    DrawBox(z);
    if (f.orientation == 1) {
      std::int32_t y = z.top + (z.bottom - z.top) / 2;
      HookMoveTo(z.left, y);
      HookLineTo(z.right - 1, y);
      HookMoveTo(z.right - 1, y);
      HookLineTo(z.right - 5, z.top);
      HookMoveTo(z.right - 1, y);
      HookLineTo(z.right - 5, z.bottom - 1);
    } else {
      std::int32_t x = z.left + (z.right - z.left) / 2;
      HookMoveTo(x, z.top);
      HookLineTo(x, z.bottom - 1);
      HookMoveTo(x, z.bottom - 1);
      HookLineTo(z.left, z.top + 4);
      HookMoveTo(x, z.bottom - 1);
      HookLineTo(z.right - 1, z.top + 4);
    }
  }
  if ((f.flags & kPaletteCollapseBox) && f.collapseBox.left >= 18) {
    const Rect& c = f.collapseBox;
    DrawBox(c);
    // With the box from -10 to -1 the middle is -11 / 2 = -5, rounded toward zero: a collapsed
    // palette fills the upper 5 rows, an open one the lower 4.
    std::int32_t middle = (c.top + c.bottom) / 2;
    Rect half = f.collapsed ? Rect{c.left, c.top, c.right, middle} : Rect{c.left, middle, c.right, c.bottom};
    PaintRect(&half);
  }
  if (f.flags & kPaletteCloseBox) DrawBox(f.closeBox);
  if (f.title[0]) {
    TextFont(gPaletteFont);
    TextFace(bold);
    TextSize(gPaletteTextSize);
    unsigned char title[256];
    std::size_t n = std::strlen(f.title);
    title[0] = static_cast<unsigned char>(n);
    std::memcpy(title + 1, f.title, n);
    // Centres the title between the boxes, counting 14 pixels for each. With a close and a
    // collapse box on a width of 133, L is -14 and R is 147; a title 40 wide leaves room = 118, so
    // first = -14 + 59 = 45.
    std::int32_t boxes = ((f.flags & kPaletteZoomBox) ? 1 : 0) + ((f.flags & kPaletteCollapseBox) ? 1 : 0);
    std::int32_t width = port.right - port.left;
    std::int32_t L = -14 * boxes;
    std::int32_t R = (f.flags & kPaletteCloseBox) ? width + 14 : width;
    std::int32_t w = StringWidth(title);
    std::int32_t room = R - L - w - 3;
    std::int32_t first = L + (room + 1) / 2;
    // A title that would reach the close box is left out, not cut. In the example above a title
    // 100 wide leaves room = 58 and first = 15, which is not beyond 15 + 2.
    if (room > 1 && first > f.closeBox.right + 2) {
      win32::DWORD c = win32::GetSysColor(win32::COLOR_CAPTIONTEXT);
      // The factor 257 spreads 8 bits over 16, so that 255 becomes 65535.
      RGBColor text{static_cast<std::uint16_t>(win32::GetRValue(c) * 257), static_cast<std::uint16_t>(win32::GetGValue(c) * 257),
                    static_cast<std::uint16_t>(win32::GetBValue(c) * 257)};
      RGBForeColor(&text);
      TextMode(transparent);
      HookMoveTo(first + 2, -2);
      DrawString(title);
      TextMode(srcOr);
    }
    TextFace(0);
  }
  // This line at v 0 belongs to the strip, and PaletteHitPart counts it so.
  PmForeColor(1);
  HookMoveTo(port.left, 0);
  HookLineTo(port.right, 0);
}

void DrawGrowBox(const Rect& port) {
  PmForeColor(1);
  PmBackColor(0);
  HookMoveTo(port.right - 15, port.bottom);
  HookLineTo(port.right - 15, port.bottom - 15);
  HookLineTo(port.right, port.bottom - 15);
  Rect outer{port.right - 10, port.bottom - 10, port.right - 1, port.bottom - 1};
  FrameRect(&outer);
  // Erased and framed after the outer box, so that it covers part of that outline and seems to lie
  // on top.
  Rect inner{port.right - 12, port.bottom - 12, port.right - 5, port.bottom - 5};
  EraseRect(&inner);
  FrameRect(&inner);
}

// A palette that belongs only to the tool set not in use.
bool OtherSetOnly(const FloatingPalette& f) {
  return (gMainToolPaletteIndex == kModelingToolSet && (f.flags & kPaletteDraftingSetOnly)) ||
         (gMainToolPaletteIndex == kDraftingToolSet && (f.flags & kPaletteModelingSetOnly));
}

// Not the opposite of OtherSetOnly: when the main tool palette is neither the modeling nor the
// drafting set, both return false, and ShowPalettes then leaves a palette marked as shown in
// whatever state its window has.
bool ShowForSet(const FloatingPalette& f) {
  return (gMainToolPaletteIndex == kModelingToolSet && !(f.flags & kPaletteDraftingSetOnly)) ||
         (gMainToolPaletteIndex == kDraftingToolSet && !(f.flags & kPaletteModelingSetOnly));
}

// Draws what lies below the title strip, in the port DrawPaletteWindow has made current. A fixed
// type without a case gets nothing here beyond its grow box; torn-off palettes are handled by the
// default.
void DrawBody(std::int16_t type, FloatingPalette& f) {
  Rect port{};
  GetPortRect(&port, f.window);
  if (f.hasGrowBox) DrawGrowBox(port);
  switch (type) {
    case kToolsPalette:
      DrawToolPalette(f.contentIndex, &f.contentRect, -1, f.orientation);
      break;
    case kCoordinatesPalette:
      DrawCoordinateLabels();
      DrawModeBoxLabels(gCoordinateCheckBoxes);
      break;
    case kPromptsPalette: {
      DrawPromptsPalette(1);
      DrawModeBoxLabels(PromptCheckBoxes());
      if (ControlHandle fourth = PromptCheckBoxes()[3]) {
        Rect box{};
        GetControlBounds(fourth, &box);
        unsigned char label[256];
        GetIndString(label, 1039, 1);
        TextFont(gPaletteFont);
        TextSize(9);
        PmForeColor(1);
        HookMoveTo(box.right + 3, box.bottom - 3);
        DrawString(label);
      }
      break;
    }
    case kColorsPalette:
      DrawColorsPalette(CurrentColorTable(), 1, kColorCellPitch);
      break;
    case kObjectsPalette:
      DrawGroupsPalette(f.window, port.left, port.top, port.right, port.bottom, 1, f.scrollBar);
      break;
    case kLayersPalette:
      DrawLayersPalette(f.window, &port, 1, f.scrollBar);
      break;
    case kPlanesPalette:
      DrawPlanesList(f.window, port.left, port.top, port.right, port.bottom, 1, f.scrollBar);
      break;
    case kViewsPalette:
      DrawViewsList(f.window, &port, 1, f.scrollBar);
      break;
    case kLightsPalette:
      DrawLightList(f.window, &port, 1, f.scrollBar);
      break;
    case kStylesPalette:
      DrawSurfaceStylePalette(f.window, &port, 1, f.scrollBar);
      break;
    case kSymbolsPalette:
      if (auto draw = gSymbolsPaletteRoutines->draw) draw(f.window, &port, 1, f.scrollBar);
      break;
    default:
      if (type >= kFirstTornOffPalette) RedrawToolPaletteWindow(type);
      break;
  }
}

}  // namespace

// Null means no palette array or an index out of range. An entry that is returned may still have
// no window, so callers test both.
FloatingPalette* FloatingPaletteAt(std::int16_t index) {
  if (!gFloatingPalettes || index < 0 || index >= kFloatingPaletteCount) return nullptr;
  return &gFloatingPalettes[index];
}

// Types without a flag, such as 5 and the torn-off palettes, give null, so callers must test the
// result before writing through it.
std::int16_t* PaletteShownFlag(std::int16_t type) {
  if (type < 1 || type > 12 || type == 5) return nullptr;
  return &gShownFlags[type];
}

// Makes a small hidden window and clears the entry's controls; size, flags, title and visibility
// are left to the caller. The reference value carries the index, by which LowestPaletteWindow
// recognises palettes. The new window stays the current port on return.
std::int16_t NewPaletteWindow(std::int16_t index) {
  FloatingPalette* f = FloatingPaletteAt(index);
  if (!f) return -1;
  Rect bounds{0, 0, 10, 10};
  // A palette made while a dialog is open goes behind that dialog instead of covering it.
  WindowPtr behind = gDialogDepth >= 0 && gDialogWindows[gDialogDepth] ? gDialogWindows[gDialogDepth] : kInFront;
  static const unsigned char kNoTitle[1] = {0};
  WindowPtr window = NewWindow(nullptr, &bounds, kNoTitle, 0, 2, behind, 0, kPaletteRefBase + index);
  if (!window) return -1;
  f->window = window;
  SetPort(window);
  Rect port{};
  GetPortRect(&port, window);
  ClipRect(&port);
  TextFont(gPaletteFont);
  TextFace(bold);
  TextSize(gPaletteTextSize);
  f->orientation = 0;
  f->colorPalette = ColorPaletteOf(gCurrentWindow);
  if (f->colorPalette) SetPalette(window, f->colorPalette, 0);
  ActivatePalette(window);
  f->scrollBar = nullptr;
  f->secondControl = nullptr;
  f->hasGrowBox = 0;
  return 0;
}

void SetPaletteBoxes(FloatingPalette* f) {
  if (!f || !f->window) return;
  Rect port{};
  GetPortRect(&port, f->window);
  // Far outside the port, so that no click in the palette can land in a box it does not have.
  constexpr Rect kNone{-1000, -1000, -1000, -1000};
  f->closeBox = (f->flags & kPaletteCloseBox) ? Rect{6, -10, 15, -1} : kNone;
  // Keeps the right end odd: a width of 133 gives 127 and one of 400 gives 393. With both boxes at
  // 133, zoom spans 118 to 127 and collapse 104 to 113; without a zoom box, collapse takes its
  // place.
  std::int32_t end = (port.right % 2 == 0) ? port.right - 7 : port.right - 6;
  f->zoomBox = (f->flags & kPaletteZoomBox) ? Rect{end - 9, -10, end, -1} : kNone;
  std::int32_t collapseEnd = (f->flags & kPaletteZoomBox) ? end - 14 : end;
  f->collapseBox = (f->flags & kPaletteCollapseBox) ? Rect{collapseEnd - 9, -10, collapseEnd, -1} : kNone;
}

// The palette's window must be the current port, since SetOrigin and ClipRect act on that. The
// origin is shifted so that v 0 falls just below the strip, and the port is read after the shift.
// Call it again after a size change, because the boxes and contentRect are stored, not worked out
// when used.
void SetPaletteGeometry(std::int16_t index) {
  FloatingPalette* f = FloatingPaletteAt(index);
  if (!f || !f->window) return;
  SetOrigin(0, -kTitleStripHeight);
  Rect port{};
  GetPortRect(&port, f->window);
  ClipRect(&port);
  SetPaletteBoxes(f);
  f->contentRect = Rect{port.left, port.top + 12, port.right, port.bottom};
}

// Builds one palette in a fixed order: window, size, geometry, position, then the scroll bar,
// which is placed from the final size. A width or height of 0 keeps the initial size, and an h or
// v of 0 the initial position. On -1 the entry may already hold a window, when it was the scroll
// bar that failed.
std::int16_t CreatePaletteWindow(std::int16_t index, const Rect* screenRect, std::int16_t h, std::int16_t v,
                                 std::int16_t width, std::int16_t height, std::uint8_t flags, std::int16_t titleIndex,
                                 std::int16_t orientation, std::int16_t scrollBar, std::uint8_t shown,
                                 std::int16_t gridExtraHeight, std::int16_t gridMode, const void* gridMinimum) {
  if (NewPaletteWindow(index) != 0) return -1;
  FloatingPalette& f = gFloatingPalettes[index];
  if (width && height) SizeWindow(f.window, width, height, 0);
  f.flags = flags;
  SetPort(f.window);
  SetPaletteGeometry(index);
  f.orientation = orientation;
  std::string title = titleIndex >= 0 ? ListText(kTitleList, titleIndex) : std::string();
  if (title.size() > sizeof f.title - 1) title.resize(sizeof f.title - 1);
  std::memcpy(f.title, title.c_str(), title.size() + 1);
  if (h && v && screenRect) {
    Rect now = GlobalPortRect(f.window);
    std::int32_t w = now.right - now.left;
    std::int32_t ht = now.bottom - now.top;
    // With h = -20, a screen ending at 1920 and a window 133 wide, left is 1920 - 20 - 133 = 1767,
    // leaving a gap of 20 at the right.
    std::int32_t left = h < 0 ? screenRect->right + h - w : now.left + h - screenRect->left;
    std::int32_t top = v < 0 ? screenRect->bottom + v - ht : now.top + v - screenRect->top;
    MoveWindow(f.window, static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), 0);
  }
  // A grid palette's window fits whole cells of its view mode.
  if (gridExtraHeight >= 0 && gridMode >= 0) {
    Rect sized{};
    GetPortRect(&sized, f.window);
    const auto* minimum = static_cast<const GridSizeTable*>(gridMinimum);
    SnapGridPaletteSize(&sized, gridExtraHeight, gridMode, minimum ? minimum : &gStylePaletteMinimum);
    SizeWindow(f.window, static_cast<std::int16_t>(sized.right - sized.left), static_cast<std::int16_t>(sized.bottom - sized.top),
               0);
    // The snapping changed the size, so the boxes and contentRect set above are out of date.
    SetPaletteGeometry(index);
  }
  if (scrollBar) {
    Rect port{};
    GetPortRect(&port, f.window);
    // Ends 14 pixels above the bottom to leave the corner to the grow box, which a palette gets
    // together with its scroll bar.
    Rect bar{port.right - 15, port.top + 11, port.right + 1, port.bottom - 14};
    static const unsigned char kNoTitle[1] = {0};
    f.scrollBar = NewControl(f.window, &bar, kNoTitle, true, 0, 0, 0, scrollBarProc, 0);
    if (!f.scrollBar) return -1;
    f.hasGrowBox = 1;
  }
  // Just recorded: the window stays hidden until ShowPalettes or another caller shows it.
  f.shown = shown;
  return 0;
}

// Builds the fixed palettes in table order and stops at the first failure with a memory error,
// leaving those already made in place. The palette array must have been allocated beforehand.
std::int16_t CreateFloatingPalettes() {
  if (!gFloatingPalettes) {
    ReportMemoryError(-1, -1);
    return -1;
  }
  for (std::int16_t type : {kPromptsPalette, kObjectsPalette, kLightsPalette, kStylesPalette}) gShownFlags[type] = 1;
  Rect screen{};
  GetMainScreenRect(&screen);
  for (const PaletteSpec& s : kSpecs) {
    std::int16_t v = s.v ? s.v : static_cast<std::int16_t>(win32::GetSystemMetrics(win32::SM_CYMENU) + 13);
    std::uint8_t shown = s.index == kToolsPalette ? 1 : static_cast<std::uint8_t>(gShownFlags[s.index] ? 1 : 0);
    // The grid palettes are sized for the view mode they show.
    std::int16_t gridMode = -1;
    if (s.index == kStylesPalette) gridMode = gStylePaletteMode;
    if (s.index == kSymbolsPalette) {
      const auto viewMode = gSymbolsPaletteRoutines->viewMode;
      gridMode = viewMode ? viewMode() : 0;
    }
    if (CreatePaletteWindow(s.index, &screen, s.h, v, s.width, s.height, s.flags, s.titleIndex, s.orientation,
                            s.scrollBar, shown, s.gridExtraHeight, gridMode, &gStylePaletteMinimum) != 0) {
      ReportMemoryError(-1, -1);
      return -1;
    }
    FloatingPalette& f = gFloatingPalettes[s.index];
    // Columns sit in the low byte and rows in the high one: 3 + 2 * 256 = 515 stands for 3 columns
    // by 2 rows. Other palettes keep their contentIndex.
    if (s.grid >= 0) f.contentIndex = s.grid;
    switch (s.index) {
      case kToolsPalette:
        FitToolsPalette();
        break;
      case kPromptsPalette:
        CreatePromptFields(&f);
        break;
      case kCoordinatesPalette:
        SetPort(f.window);
        LayoutCoordinateFields(f.orientation);
        PlaceCoordinateCheckBoxes(&f);
        break;
      case kColorsPalette:
        // Laid out for its colour mode once the default colour table exists.
        gColorsPaletteMode = 0;
        break;
      default:
        break;
    }
  }
  RestoreCurrentPort();
  return 0;
}

// Turns a tool palette into a floating window at the given rectangle and returns its slot, or
// beeps and returns -1 when an argument is missing, the slots are used up or the window cannot be
// made.
std::int16_t CreateTornOffPalette(const Rect* rect, std::int16_t toolPalette, std::int16_t show) {
  ToolPalette* tool = PaletteAt(toolPalette);
  if (!rect || !tool || !gFloatingPalettes) {
    SysBeep(2);
    return -1;
  }
  std::int16_t slot = -1;
  // A tool palette that is already torn off loses its old window, and its slot is used again, so
  // the same palette does not float twice. Otherwise the next loop takes the first free slot.
  for (std::int16_t i = kFirstTornOffPalette; i < kFloatingPaletteCount && slot < 0; ++i)
    if (gFloatingPalettes[i].window && gFloatingPalettes[i].contentIndex == toolPalette) {
      ShowHidePalette(i, 0, 0);
      slot = i;
    }
  for (std::int16_t i = kFirstTornOffPalette; i < kFloatingPaletteCount && slot < 0; ++i)
    if (!gFloatingPalettes[i].window) slot = i;
  if (slot < 0) {
    SysBeep(2);
    return -1;
  }
  if (CreatePaletteWindow(slot, nullptr, 0, 0, 0, 0, kAllBoxes, -1, 0, 0, 0, -1, -1, nullptr) != 0) {
    if (gFloatingPalettes[slot].window) DisposeWindow(gFloatingPalettes[slot].window);
    gFloatingPalettes[slot] = FloatingPalette{};
    gFloatingPalettes[slot].contentIndex = -1;
    SysBeep(2);
    return -1;
  }
  FloatingPalette& f = gFloatingPalettes[slot];
  MoveWindow(f.window, static_cast<std::int16_t>(rect->left + 1), static_cast<std::int16_t>(rect->top + 1), 0);
  std::int32_t width = rect->right - rect->left;
  std::int32_t height = rect->bottom - rect->top;
  if (height > width) {
    SizeWindow(f.window, static_cast<std::int16_t>(width - 1), static_cast<std::int16_t>(height - 1), 0);
    f.orientation = 1;
  } else {
    SizeWindow(f.window, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height - 1), 0);
    f.orientation = 0;
  }
  std::strncpy(f.title, tool->name, sizeof f.title - 1);
  // strncpy writes no terminator when the name fills the field, so one is set here.
  f.title[sizeof f.title - 1] = 0;
  SetPort(f.window);
  // The geometry set during creation was for the small initial window and has to be worked out
  // again for this size.
  SetPaletteGeometry(slot);
  f.contentIndex = toolPalette;
  f.collapsed = 0;
  f.shown = show ? 1 : 0;
  if (show) ShowWindow(f.window);
  UpdatePaletteClipRegion();
  RestoreCurrentPort();
  return slot;
}

// Redraws a palette in answer to an update: between BeginUpdate and EndUpdate drawing is limited
// to the area that needs it. The strip is drawn in each case, the body just for an open palette
// whose flags do not declare it empty.
void DrawPaletteWindow(std::int16_t type) {
  FloatingPalette* f = FloatingPaletteAt(type);
  if (!f || !f->window) return;
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  BeginUpdate(f->window);
  Rect port{};
  GetPortRect(&port, f->window);
  ClipRect(&port);
  PmBackColor(0);
  EraseRect(&port);
  DrawTitleStrip(*f);
  if (!(f->flags & kPaletteEmptyBody) && !f->collapsed) DrawBody(type, *f);
  PmForeColor(1);
  PmBackColor(0);
  EndUpdate(f->window);
  SetPort(saved);
}

// Returns 3 for the content, 4 for the strip, 5 for the grow box, 6, 7 and 8 for the close, zoom
// and collapse boxes, and -1 for no part. The point is not compared with the window's outer edges,
// so the caller must already know that it lies in this palette.
std::int16_t PaletteHitPart(std::int16_t index, Point globalPoint) {
  FloatingPalette* f = FloatingPaletteAt(index);
  if (!f || !f->window) return -1;
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  Point p = globalPoint;
  GlobalToLocal(&p);
  Rect port{};
  GetPortRect(&port, f->window);
  SetPort(saved);
  auto inBox = [&](const Rect& r) { return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom; };
  if (p.v <= 0) {
    // A synthetic click can reach the content but not the strip, and below it the grow box counts
    // as content too.
    if (gSyntheticClick) return -1;
    if ((f->flags & kPaletteCloseBox) && inBox(f->closeBox)) return 6;
    if ((f->flags & kPaletteZoomBox) && inBox(f->zoomBox)) return 7;
    if ((f->flags & kPaletteCollapseBox) && f->collapseBox.left >= 18 && inBox(f->collapseBox)) return 8;
    return 4;
  }
  Rect grow{port.right - kGrowBoxSize, port.bottom - kGrowBoxSize, port.right, port.bottom};
  if (f->hasGrowBox && !gSyntheticClick && InRect(grow, p)) return 5;
  return 3;
}

// Commits an open name edit first, while the window still exists, then clears the user's choice
// and hides the palette, or disposes of it if torn off. The menu checks are left to the caller.
void ClosePalette(std::int16_t index) {
  FloatingPalette* f = FloatingPaletteAt(index);
  if (!f || !f->window) return;
  CommitActivePaletteEdit(index);
  if (std::int16_t* flag = PaletteShownFlag(index)) *flag = 0;
  ShowHidePalette(index, 0, 0);
}

// Carries out a click on a palette according to the part it hit. With the command key a real click
// just brings the palette to the front. Option on the close or collapse box extends the action to
// the palette's whole group, fixed or torn off.
void DoPaletteClick(std::int16_t type, const EventRecord* event) {
  FloatingPalette* f = FloatingPaletteAt(type);
  if (!f || !f->window || !event) return;
  const EventRecord& e = *event;
  if ((e.modifiers & cmdKey) && !gSyntheticClick) {
    BringToFront(f->window);
    return;
  }
  bool option = (e.modifiers & optionKey) != 0;
  switch (PaletteHitPart(type, e.where)) {
    case 3: {
      // Among the fixed palettes, synthetic clicks work in the Tools palette alone.
      if (gSyntheticClick && type != kToolsPalette && type < kFirstTornOffPalette) return;
      if (type == kToolsPalette) {
        std::int16_t id = TrackToolPaletteClick(f->window, &f->contentRect, e.where, f->contentIndex);
        if (id != -1 && gToolServices->selectTool) gToolServices->selectTool(id);
      } else if (type == kCoordinatesPalette || type == kPromptsPalette) {
        if (type == kCoordinatesPalette)
          ClickCoordinatesPalette(type, &e);
        else
          ClickPromptsPalette(&e);
        if (gToolInputActive) gToolInputInterrupt = 2;
      } else if (type == kObjectsPalette || type == kLayersPalette) {
        Rect port{};
        GetPortRect(&port, f->window);
        // The list handlers take a palette-local point.
        GrafPtr saved = CurrentPort();
        SetPort(f->window);
        Point local = e.where;
        GlobalToLocal(&local);
        if (type == kObjectsPalette)
          ClickObjectsPalette(f->window, &port, local, f->scrollBar, nullptr);
        else
          ClickLayersPalette(f->window, &port, local, f->scrollBar, nullptr);
        SetPort(saved);
      } else if (type == kPlanesPalette) {
        Rect port{};
        GetPortRect(&port, f->window);
        std::int16_t zone = 0;
        // Unlike the layers and objects handlers, this one is given the global point, as are those
        // of the views and symbols.
        ClickPlanesList(f->window, port.left, port.top, port.right, port.bottom, e.where, f->scrollBar, &zone);
      } else if (type == kViewsPalette) {
        Rect port{};
        GetPortRect(&port, f->window);
        std::int16_t zone = 0;
        ClickViewsList(f->window, port.left, port.top, port.right, port.bottom, e.where, f->scrollBar, &zone);
      } else if (type == kSymbolsPalette) {
        Rect port{};
        GetPortRect(&port, f->window);
        if (auto click = gSymbolsPaletteRoutines->click) click(f->window, &port, e.where, f->scrollBar, nullptr);
      } else if (type == kColorsPalette) {
        ClickColorsPalette(&e);
      } else if (type == kLightsPalette || type == kStylesPalette) {
        Rect port{};
        GetPortRect(&port, f->window);
        GrafPtr saved = CurrentPort();
        SetPort(f->window);
        Point local = e.where;
        GlobalToLocal(&local);
        if (type == kLightsPalette) ClickLightsPalette(f->window, &port, local, &e, f->scrollBar);
        else SurfaceStylePaletteClick(f->window, &port, local, &e, f->scrollBar, nullptr, 0);
        SetPort(saved);
      } else if (type >= kFirstTornOffPalette) {
        ClickTornOffPalette(type, e.where.h, e.where.v);
      }
      break;
    }
    case 4: {
      if (auto fn = gWindowServices->dragWindowOutline) fn(f->window, e.where.h, e.where.v, 0);
      UpdatePaletteClipRegion();
      RestoreCurrentPort();
      if (gToolInputActive) gToolInputInterrupt = 2;
      if (WindowRecord* w = CurrentRecord(); w && w->window && gWindowServices->setWindowZoomRect) gWindowServices->setWindowZoomRect(w->window);
      break;
    }
    case 5:
      TrackPaletteGrow(type, e.where);
      UpdatePaletteClipRegion();
      break;
    case 6: {
      if (!TrackPaletteBox(type, kPaletteCloseBox)) break;
      if (option) {
        // The two groups are kept apart: from a torn-off palette the loop covers the torn-off
        // slots, from a fixed one the indexes 1 up to kFixedPaletteCount.
        std::int16_t first = type >= kFirstTornOffPalette ? kFirstTornOffPalette : 1;
        std::int16_t last = type >= kFirstTornOffPalette ? kFloatingPaletteCount : kFixedPaletteCount;
        for (std::int16_t i = first; i < last; ++i) {
          FloatingPalette* p = FloatingPaletteAt(i);
          if (p && p->window && win32::IsWindowVisible(p->window) && (p->flags & kPaletteCloseBox)) ClosePalette(i);
        }
      } else {
        ClosePalette(type);
      }
      if (auto fn = gMenuUpdates->updatePalettesMenuChecks) fn();
      UpdatePaletteClipRegion();
      break;
    }
    case 7:
      if (TrackPaletteBox(type, kPaletteZoomBox)) ZoomPalette(type);
      break;
    case 8: {
      if (!TrackPaletteBox(type, kPaletteCollapseBox)) break;
      if (option) {
        // Read before the loop, which toggles the clicked palette as well. Comparing with the
        // saved state switches those that share it and leaves alone those already in the other, so
        // the group ends up alike.
        std::uint8_t state = f->collapsed;
        std::int16_t first = type >= kFirstTornOffPalette ? kFirstTornOffPalette : 1;
        std::int16_t last = type >= kFirstTornOffPalette ? kFloatingPaletteCount : kFixedPaletteCount;
        for (std::int16_t i = first; i < last; ++i) {
          FloatingPalette* p = FloatingPaletteAt(i);
          if (p && p->window && win32::IsWindowVisible(p->window) && (p->flags & kPaletteCollapseBox) &&
              p->collapsed == state)
            CollapsePalette(i, 1, 0);
        }
      } else {
        CollapsePalette(type, 1, 1);
      }
      UpdatePaletteClipRegion();
      break;
    }
    default:
      break;
  }
}

// Rebuilds the region from nothing: the current window's drawing rectangle minus the boxes of the
// visible palettes over it. Without a current window it is made empty.
void UpdatePaletteClipRegion() {
  if (!gDrawingAreaRegion) return;
  WindowRecord* w = CurrentRecord();
  if (!w || !w->window) {
    win32::SetRectRgn(gDrawingAreaRegion, 0, 0, 0, 0);
    return;
  }
  const Rect& d = w->drawingRect;
  win32::SetRectRgn(gDrawingAreaRegion, d.left, d.top, d.right, d.bottom);
  if (gConeModeActive) {
    // The cone's quadrants share one window: the region is all four drawing areas.
    bool quadrant = false;
    for (std::int16_t s : gConeOfVisionList.slots) quadrant = quadrant || (gConeOfVisionList.active && s == gCurrentWindow);
    // When the current window is not one of the cone's quadrants, the region stays its own drawing
    // rectangle.
    if (!quadrant) return;
    for (std::int16_t s : gConeOfVisionList.slots) {
      if (s < 0 || s >= gWindowSlotCount) continue;
      const Rect& q = gWindowRecords[s].drawingRect;
      win32::HRGN r = win32::CreateRectRgn(q.left, q.top, q.right, q.bottom);
      win32::CombineRgn(gDrawingAreaRegion, gDrawingAreaRegion, r, win32::RGN_OR);
      // CombineRgn has copied the shape, so the temporary region must be deleted here or it would
      // leak on each rebuild.
      win32::DeleteObject(r);
    }
    return;
  }
  // Palette boxes are global while the region is in the window's own coordinates. With the window
  // at 100 and its port starting at 0, a palette edge at 500 becomes 500 - 100 + 0 = 400.
  Rect window = GlobalPortRect(w->window);
  Rect port{};
  GetPortRect(&port, w->window);
  for (std::int16_t i = 0; i < kFloatingPaletteCount; ++i) {
    FloatingPalette* f = FloatingPaletteAt(i);
    if (!f || !f->window || !win32::IsWindowVisible(f->window)) continue;
    Rect box{};
    win32::GetRgnBox(GetWindowStructureRgn(f->window), &box);
    // Into the current window's local coordinates.
    Rect local{box.left - window.left + port.left, box.top - window.top + port.top, box.right - window.left + port.left,
               box.bottom - window.top + port.top};
    Rect cut{std::max(local.left, d.left), std::max(local.top, d.top), std::min(local.right, d.right),
             std::min(local.bottom, d.bottom)};
    if (cut.left >= cut.right || cut.top >= cut.bottom) continue;
    win32::HRGN r = win32::CreateRectRgn(cut.left, cut.top, cut.right, cut.bottom);
    win32::CombineRgn(gDrawingAreaRegion, gDrawingAreaRegion, r, win32::RGN_DIFF);
    win32::DeleteObject(r);
  }
}

void ShowPalettes() {
  UpdateColorsPalette();
  for (std::int16_t i = 0; i < kFixedPaletteCount; ++i) {
    FloatingPalette* f = FloatingPaletteAt(i);
    if (!f || !f->window) continue;
    if (f->shown && ShowForSet(*f))
      ShowWindow(f->window);
    else if (!f->shown || OtherSetOnly(*f))
      HideWindow(f->window);
  }
  ShowStripPalettes();
  if (auto fn = gMenuUpdates->updatePalettesMenuChecks) fn();
}

// Hides or shows a fixed palette, but a torn-off one is disposed of whatever show says, and its
// slot is freed. In that case the clip region is rebuilt regardless of updateClip. The flag behind
// the Palettes menu is not touched, so callers such as ClosePalette set it themselves.
void ShowHidePalette(std::int16_t index, std::int16_t show, std::int16_t updateClip) {
  FloatingPalette* f = FloatingPaletteAt(index);
  if (!f || !f->window) return;
  if (index >= kFirstTornOffPalette) {
    DetachFloatingPalette(index);
    DisposeWindow(f->window);
    *f = FloatingPalette{};
    // Marks the free slot as holding no tool palette, since a cleared entry would read as index 0.
    f->contentIndex = -1;
    UpdatePaletteClipRegion();
    RestoreCurrentPort();
    return;
  }
  f->shown = show ? 1 : 0;
  if (show)
    ShowWindow(f->window);
  else
    HideWindow(f->window);
  if (updateClip) UpdatePaletteClipRegion();
}

// Given a tool set, shows that set's own palettes where marked as shown and hides the other set's;
// a negative restore also brings parked palettes back to their saved places. Given another value
// and a restore of 0 or more, it parks the palettes far off screen without hiding them. Palettes
// bound to neither set keep their visibility.
void RearrangePalettes(std::int16_t set, std::int16_t restore, std::int16_t updateClip) {
  for (std::int16_t i = 0; i < kFixedPaletteCount; ++i) {
    FloatingPalette* f = FloatingPaletteAt(i);
    if (!f || !f->window) continue;
    if (set == kModelingToolSet || set == kDraftingToolSet) {
      if (restore < 0) {
        Rect now = GlobalPortRect(f->window);
        if (now.left < kParkedLimit || now.top < kParkedLimit)
          MoveWindow(f->window, static_cast<std::int16_t>(f->savedH), static_cast<std::int16_t>(f->savedV), 0);
      }
      std::uint8_t mine = set == kModelingToolSet ? kPaletteModelingSetOnly : kPaletteDraftingSetOnly;
      std::uint8_t other = set == kModelingToolSet ? kPaletteDraftingSetOnly : kPaletteModelingSetOnly;
      if ((f->flags & mine) && f->shown) ShowWindow(f->window);
      if (f->flags & other) HideWindow(f->window);
    } else if (restore >= 0) {
      Rect now = GlobalPortRect(f->window);
      // A palette already parked is skipped; saving its position again would replace the place to
      // return to with the parked one.
      if (now.left >= kParkedLimit && now.top >= kParkedLimit) {
        f->savedH = now.left;
        f->savedV = now.top;
        MoveWindow(f->window, static_cast<std::int16_t>(kParked), static_cast<std::int16_t>(kParked), 0);
      }
    }
  }
  if (updateClip) UpdatePaletteClipRegion();
}

void InvalidatePaletteWindow(std::int16_t index) {
  FloatingPalette* f = FloatingPaletteAt(index);
  if (!f || !f->window) return;
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  Rect port{};
  GetPortRect(&port, f->window);
  InvalRect(&port);
  SetPort(saved);
}

// Leaves the title strip alone, which spares redrawing it when just the content changed.
void InvalidatePaletteContent(std::int16_t index) {
  FloatingPalette* f = FloatingPaletteAt(index);
  if (!f || !f->window) return;
  GrafPtr saved = CurrentPort();
  SetPort(f->window);
  InvalRect(&f->contentRect);
  SetPort(saved);
}

// Walks the frame's child windows from the top of the stacking order down. Windows above the first
// palette are passed over, and the first other window after it ends the search, so the result is
// the last palette of that topmost run, hidden ones included. It is -1 when there is none.
std::int16_t LowestPaletteWindow() {
  if (!gFrameWindow) return -1;
  std::int16_t lowest = -1;
  for (win32::HWND w = win32::GetWindow(gFrameWindow, win32::GW_CHILD); w; w = win32::GetWindow(w, win32::GW_HWNDNEXT)) {
    std::int32_t ref = GetWRefCon(w);
    if (ref < kPaletteRefBase || ref >= kPaletteRefBase + kFloatingPaletteCount) {
      if (lowest >= 0) break;
      continue;
    }
    lowest = static_cast<std::int16_t>(ref - kPaletteRefBase);
  }
  return lowest;
}

// Gives the palettes the colours of the window in this slot, or the default ones if it has no
// table. Without either, they keep what they have.
void ApplyColorsToPaletteWindows(std::int16_t slot) {
  PaletteHandle palette = ColorPaletteOf(slot);
  if (!palette) return;
  for (std::int16_t i = 0; i < kFloatingPaletteCount; ++i) {
    FloatingPalette* f = FloatingPaletteAt(i);
    if (!f || !f->window) continue;
    f->colorPalette = palette;
    SetPalette(f->window, palette, 0);
    ActivatePalette(f->window);
  }
  // The off-screen worlds the previews are drawn in take the same colours.
  GivePreviewWorldsPalette(palette);
}

// Writes a Pascal string, so the buffer must hold up to 256 bytes. A palette with a window gives
// its present title, one without the title from its spec, and an unknown index an empty name.
void GetFloatingPaletteName(std::int16_t palette, unsigned char* name) {
  if (!name) return;
  name[0] = 0;
  FloatingPalette* f = FloatingPaletteAt(palette);
  std::string text;
  if (f && f->window) {
    text = f->title;
  } else {
    for (const PaletteSpec& s : kSpecs)
      if (s.index == palette) text = ListText(kTitleList, s.titleIndex);
  }
  if (text.size() > 255) text.resize(255);
  name[0] = static_cast<unsigned char>(text.size());
  std::memcpy(name + 1, text.data(), text.size());
}

void SetToolPaletteName(std::int16_t palette, const unsigned char* name) {
  FloatingPalette* f = FloatingPaletteAt(palette);
  if (!f || !name) return;
  // A longer name is cut to leave space for the terminator, as the title is stored as a C string.
  std::size_t n = name[0] < sizeof f->title - 1 ? name[0] : sizeof f->title - 1;
  std::memcpy(f->title, name + 1, n);
  f->title[n] = 0;
  InvalidatePaletteWindow(palette);
}

// Whichever list palette's name field is open, the palette clicked or closed being any.
void CommitActivePaletteEdit(std::int16_t) {
  CommitPlaneNameEdit();
  CommitPaletteNameEdit(-1);
}

// Scrolls sideways just enough to show the end of the selection with a small margin. With a right
// edge of 100 and the end at 120 it scrolls by 100 - 120 - 6 = -26, which brings the end to 94.
void ScrollFieldToSelection(TERec** field, const Rect* rect) {
  if (!field || !rect) return;
  Point end = TEGetPoint(TEGetSelEnd(field), field);
  if (end.h > rect->right - 2)
    TEScroll(rect->right - end.h - 6, 0, field);
  else if (end.h < rect->left + 2)
    TEScroll(rect->left - end.h + 3, 0, field);
}

void ScrollNameFieldToSelection(TERec** field) {
  if (!field) return;
  Rect view{};
  TEGetViewRect(field, &view);
  ScrollFieldToSelection(field, &view);
}

// Moves the selection to the next entry of a comma-separated text, and from the last entry back to
// the first. In "10,20,30" with the selection ending at 2, the comma at 2 gives start = 3 and the
// next one end = 5, so "20" is selected.
void SelectNextEntryField(TERec** field) {
  if (!field) return;
  Handle text = nullptr;
  TEGetText(field, &text);
  std::string s = text ? std::string(*text) : std::string();
  TEReleaseText(&text);
  if (s.empty()) return;
  std::size_t from = static_cast<std::size_t>(TEGetSelEnd(field));
  std::size_t comma = s.find(',', from < s.size() ? from : s.size());
  std::size_t start = comma == std::string::npos ? 0 : comma + 1;
  std::size_t next = s.find(',', start);
  std::size_t end = next == std::string::npos ? (s.size() > 0 ? s.size() - 1 : 0) : next;
  // After a comma that ends the text, start lies past the last character; this makes the selection
  // empty and not reversed.
  if (end < start) end = start;
  TESetSelect(static_cast<std::int32_t>(start), static_cast<std::int32_t>(end), field);
}

void RefreshAllListPalettes() {
  UpdateViewsPaletteScrollBar();
  UpdatePlanesPaletteScrollBar();
  RedrawLayersPalette();
  if (auto redraw = gSymbolsPaletteRoutines->redraw) redraw();
  RefreshSurfaceStylePalette();
  RefreshListPalette(kLightsPalette);
  RefreshListPalette(kObjectsPalette);
  RefreshCoordinatesPalette();
}

void SetMarkedListRow(std::int16_t row, const char* text, std::int16_t marked, ListHandle list) {
  if (!list || !text) return;
  std::string cell;
  // The mark and the blank both take one character, so the text starts at the same position in
  // marked and unmarked rows.
  cell += marked ? static_cast<char>(249) : ' ';
  cell += ' ';
  cell += text;
  if (cell.size() > 255) cell.resize(255);
  LSetCell(cell.data(), static_cast<std::int16_t>(cell.size()), Cell{0, row}, list);
}

namespace {

// Measures in the current port's font, so the port and font the text will be drawn in must be set
// before.
std::int32_t PathWidth(const std::string& text) {
  unsigned char p[256];
  std::size_t n = std::min<std::size_t>(text.size(), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text.data(), n);
  return StringWidth(p);
}

}  // namespace

std::string ShortenedPath(const std::string& full, std::int32_t room) {
  std::string path = full.size() > 255 ? full.substr(0, 255) : full;
  if (PathWidth(path) <= room) return path;
  std::size_t first = path.find('\\');
  std::size_t second = first == std::string::npos ? std::string::npos : path.find('\\', first + 1);
  // The search starts before the final character, so that a closing backslash does not count as
  // the start of the tail.
  std::size_t last = path.size() < 2 ? std::string::npos : path.rfind('\\', path.size() - 2);
  // With no folder between head and tail there is nothing to cut, and the path comes back whole
  // even when it is wider than room.
  if (second == std::string::npos || last == std::string::npos || last <= second) return path;
  std::size_t headEnd = second + 1;  // the head runs through the second backslash
  std::size_t tailStart = last;      // the tail from the last backslash before the end
  std::string built = path.substr(0, headEnd) + "..." + path.substr(tailStart);
  bool takeTail = true;
  while (PathWidth(built) < room && headEnd < tailStart) {
    if (takeTail)
      --tailStart;
    else
      ++headEnd;
    takeTail = !takeTail;
    built = path.substr(0, headEnd) + "..." + path.substr(tailStart);
  }
  return built;
}

void SetPathListRow(std::int16_t folder, const char* name, const Rect* rect, ListHandle list, std::int16_t afterRow,
                    std::int16_t withName) {
  if (!list || !rect) return;
  char folderPath[512] = {0};
  // If the folder has no path, the list is left without a new row.
  if (GetWorkingDirPath(folderPath, folder) != noErr) return;
  std::string path = folderPath;
  // The name is added without a separator, so the folder path has to end with its own.
  if (withName && name) path += name;
  std::string text = ShortenedPath(path, rect->right - rect->left - 15);
  std::int16_t row = LAddRow(1, static_cast<std::int16_t>(afterRow + 1), list);
  // Uses the row LAddRow reports and not afterRow + 1, which was just the position asked for.
  LSetCell(text.data(), static_cast<std::int16_t>(text.size()), Cell{0, row}, list);
}
