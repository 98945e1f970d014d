/*
 * Runs the dialog that sets the image size, resolution and colour depth of one project window, and
 * resizes the window on OK when the size choices changed. gState holds a working copy, which the
 * handlers change, and a saved copy from the opening; OK stores the first, Cancel the second. The
 * size exists as pixels and as physical units, and the current mode decides which is derived from
 * the other. A typed number enters the working copy when LeaveField accepts it. Pop-up clicks
 * arrive through the filter, the other choices through WM_COMMAND.
 */
#include "tools/views/imageoptionsdialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/dialogrunner.h"
#include "base/stringlists.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "display/imageoptions.h"
#include "files/underlay.h"
#include "model/windows.h"
#include "model/windowupdates.h"
#include "platform/checkedcasts.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "toolbox/pictures.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/palettewindows.h"
#include "ui/popups.h"
#include "views/viewcontrol.h"

namespace {

// The two factors are reciprocals, so a resolution can go to the other unit and back: 300 per inch
// gives 118.11, kept as 118 per centimetre, and 118 gives 299.72, rounded to 300 again.
constexpr double kInchesPerCentimetre = 0.39370000000157485;
constexpr double kCentimetresPerInch = 2.54000508;

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

bool MetricProject() { return gCurrentUnitFormat && gCurrentUnitFormat->unitType == 1; }

// These numbers must match the items of the dialog's template.
enum : std::int16_t {
  kItemUseWindow = 4,
  kItemUseCustom = 5,
  kItemWidth = 7,
  kItemHeight = 10,
  kItemProportions = 12,
  kItemSizesPicture = 13,
  kItemScreenSize = 14,
  kItemWindowSize = 15,
  kItemDepthTitle = 17,
  kItemMaximize = 18,
  kItemByPixels = 19,
  kItemBySize = 20,
  kItemWidthUnits = 22,
  kItemHeightUnits = 25,
  kItemResolution = 28,
  kItemResolutionTitle = 30,
  kItemFrame = 31,
  kItemWidthUnitName = 32,
  kItemHeightUnitName = 33,
};

constexpr std::int16_t kDepthMenu = 293;
constexpr std::int16_t kResolutionMenu = 294;
constexpr std::int16_t kImageSizesMenu = 299;
// The slot given to InstallDialogPopup is how drawing, tracking and hit tests find a pop-up again.
constexpr std::int16_t kDepthSlot = 0;
constexpr std::int16_t kResolutionSlot = 1;
constexpr std::int16_t kSizesSlot = 2;  // the picture between the pixel fields
constexpr std::int16_t kPixelsPicture = 6504;
constexpr std::int16_t kOtherPicture = 6505;
constexpr std::int16_t kNamesList = 1041;
constexpr std::int16_t kWidthName = 89, kHeightName = 90, kWidthUnitsName = 91, kHeightUnitsName = 92,
                       kResolutionName = 93, kInchesText = 94, kCentimetresText = 95, kWindowSizeFormat = 96;

// A single instance serves the dialog, so it cannot be open twice at once. field is the edit item
// being typed in, 0 for none. validating is set while a field is checked, so that focus messages
// arriving meanwhile do not start a second check.
struct DialogState {
  bool open = false;
  std::int16_t slot = -1;
  ImageOptions work{};
  ImageOptions saved{};
  std::int16_t field = 0;
  bool validating = false;
  // The text last refused in a field: leaving the field again with it unchanged only
  // puts the keyboard back, without a second message.
  std::int16_t refusedField = 0;
  std::string refusedText;
};
DialogState gState;

// A missing string reads as empty, so callers can pass the result on without a null test.
const char* OptionName(std::int16_t index) {
  const char* text = GetIndCString(kNamesList, index);
  return text ? text : "";
}

bool Custom(const ImageOptions& o) { return (o.flags & kImageUseCustomSize) != 0; }
bool BySize(const ImageOptions& o) { return (o.flags & kImageBySize) != 0; }
// The picture offers the Image Sizes menu while the size is given in pixels.
bool SizesOffered(const ImageOptions& o) { return Custom(o) && !BySize(o); }

void SetCheck(DialogPtr dialog, std::int16_t item, bool on) { SetDialogControl(dialog, item, on ? 1 : 0, -1); }

void EnableField(DialogPtr dialog, std::int16_t item, bool on) {
  if (on)
    EnableDialogField(dialog, item);
  else
    DisableDialogField(dialog, item);
}

void ShowNumbers(DialogPtr dialog, const ImageOptions& o) {
  SetDialogNumber(dialog, kItemWidth, &o.width, kValueShort);
  SetDialogNumber(dialog, kItemHeight, &o.height, kValueShort);
  SetDialogNumber(dialog, kItemWidthUnits, &o.widthUnits, kValueReal);
  SetDialogNumber(dialog, kItemHeightUnits, &o.heightUnits, kValueReal);
  SetDialogNumber(dialog, kItemResolution, &o.resolution, kValueShort);
}

// The field the keyboard works in, by the current choices.
std::int16_t FirstField(const ImageOptions& o) {
  if (!Custom(o)) return 0;
  return BySize(o) ? kItemWidthUnits : kItemWidth;
}

// field is set before SelIText moves the keyboard: the focus message that follows finds it equal
// to its item and validates nothing.
void SelectField(DialogPtr dialog, std::int16_t item) {
  gState.field = item;
  if (item) SelIText(dialog, item, 0, 32767);
}

// Brings the controls into line with the flags. The pixel fields and the unit fields are not
// enabled together, since one pair is computed from the other; with the window's own size in use,
// both pairs are disabled. moveField is false for choices that do not change which fields are
// live, so the keyboard stays where it is.
void ShowChoices(DialogPtr dialog, const ImageOptions& o, bool moveField) {
  const bool custom = Custom(o);
  const bool bySize = BySize(o);
  SetCheck(dialog, kItemUseWindow, !custom);
  SetCheck(dialog, kItemUseCustom, custom);
  SetCheck(dialog, kItemProportions, (o.flags & kImageMaintainProportions) != 0);
  SetCheck(dialog, kItemMaximize, (o.flags & kImageMaximizeWindow) != 0);
  SetCheck(dialog, kItemByPixels, !bySize);
  SetCheck(dialog, kItemBySize, bySize);
  EnableField(dialog, kItemWidth, custom && !bySize);
  EnableField(dialog, kItemHeight, custom && !bySize);
  EnableField(dialog, kItemWidthUnits, custom && bySize);
  EnableField(dialog, kItemHeightUnits, custom && bySize);
  EnableField(dialog, kItemResolution, custom && bySize);
  for (std::int16_t item : {kItemProportions, kItemScreenSize, kItemByPixels, kItemBySize})
    SetDialogControl(dialog, item, -1, custom ? 0 : 255);
  const char* unit = OptionName(MetricProject() ? kCentimetresText : kInchesText);
  SetDialogText(dialog, kItemWidthUnitName, unit);
  SetDialogText(dialog, kItemHeightUnitName, unit);
  // DrawSizesPicture chooses its picture by the same flags, so a change of mode needs a redraw.
  InvalidateDialogItem(dialog, kItemSizesPicture);
  DrawDialogPopup(dialog, kResolutionSlot, (o.flags & kImagePerCentimetre) ? 2 : 1, custom && bySize ? 0 : -1);
  if (moveField) SelectField(dialog, FirstField(o));
}

void ShowWindowSize(DialogPtr dialog) {
  if (!ValidSlot(gState.slot)) return;
  const Rect& d = gWindowRecords[gState.slot].drawingRect;
  char text[64];
  const char* format = OptionName(kWindowSizeFormat);
  // The format must take two shorts, width before height; the literal is used when the string is
  // missing.
  std::snprintf(text, sizeof text, *format ? format : "[%hd x %hd]", static_cast<short>(d.right - d.left),
                static_cast<short>(d.bottom - d.top));
  SetDialogText(dialog, kItemWindowSize, text);
}

// Repaints on update events what is drawn straight onto the dialog and would be lost when it is
// uncovered. The sizes pop-up is left out because its picture item has a drawing procedure of its
// own.
void Decorate(DialogPtr dialog) {
  DrawDialogGroupBox(dialog, kItemFrame, kItemUseCustom);
  const ImageOptions& o = gState.work;
  DrawDialogPopup(dialog, kDepthSlot, DepthToPopupItem(o.colorDepth), 0);
  DrawDialogPopup(dialog, kResolutionSlot, (o.flags & kImagePerCentimetre) ? 2 : 1,
                  Custom(o) && BySize(o) ? 0 : -1);
}

// Between the pixel fields: one picture while the size is set in pixels, another else.
void DrawSizesPicture(DialogPtr dialog, std::int16_t item) {
  const ImageOptions& o = gState.work;
  // Set at each draw, before the picture is fetched, so that the pop-up's state follows the mode
  // even when there is no picture to show.
  SetDialogPopupOffered(dialog, kSizesSlot, SizesOffered(o));
  PicHandle picture = GetPicture(SizesOffered(o) ? kPixelsPicture : kOtherPicture);
  if (!picture) return;
  Rect box{};
  GetDialogItemRect(dialog, item, &box);
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  EraseRect(&box);
  DrawPicture(picture, &box);
  SetPort(saved);
}

// The field that was left: read, or refused with the keyboard kept in it.
std::int16_t LeaveField(DialogPtr dialog) {
  // Answers 0 when no field is active. It does so during a check as well, because the messages a
  // refusal causes could otherwise lead back here.
  if (!gState.field || gState.validating) return 0;
  char text[256] = {};
  GetDialogText(dialog, gState.field, text);
  // The text is compared along with the item, so a number changed since the refusal is checked
  // afresh.
  if (gState.refusedField == gState.field && gState.refusedText == text) {
    SelIText(dialog, gState.field, 0, 32767);
    return kFieldOutOfRange;
  }
  gState.validating = true;
  const std::int16_t r = ValidateImageField(dialog, gState.field, &gState.work);
  gState.validating = false;
  if (r != 0) {
    gState.refusedField = gState.field;
    gState.refusedText = text;
    SelIText(dialog, gState.field, 0, 32767);
  } else {
    gState.refusedField = 0;
  }
  return r;
}

// The item of the Image Sizes menu that reads as the size, 0 for none.
std::int16_t PresetItemOf(MenuHandle menu, std::int16_t width, std::int16_t height) {
  // Reads an item as number, word, number: "640 x 480" gives 640, "x" and 480. The blanks matter,
  // since "640x480" would put "x48" into the word and leave 0 for the height. An item that does
  // not parse is passed over, and a null menu answers 0.
  for (std::int16_t item = 1; menu && item <= CountMItems(menu); ++item) {
    unsigned char text[256] = {};
    GetMenuItemText(menu, item, text);
    char c[256];
    // text[0] is the length of a Pascal string, at most 255, so the characters and the closing
    // zero fit into 256 bytes.
    std::memcpy(c, text + 1, text[0]);
    c[text[0]] = 0;
    short w = 0, h = 0;
    char by[4] = {};
    if (std::sscanf(c, "%hd%3s%hd", &w, by, &h) == 3 && w == width && h == height) return item;
  }
  return 0;
}

// The Image Sizes menu at the click (dialog coordinates), the present size under the
// mouse; the size chosen is read from its text.
void ChoosePresetSize(DialogPtr dialog, Point click) {
  ImageOptions& o = gState.work;
  MenuHandle menu = nullptr;
  Rect box{};
  if (!SizesOffered(o) || GetDialogPopup(dialog, kSizesSlot, &menu, &box, nullptr, nullptr) != 0 || !menu) return;
  const std::int16_t current = PresetItemOf(menu, o.width, o.height);
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  // Four pixels above the click, so that the mouse lies inside the current item and not on its
  // upper edge.
  Point corner{box.left, static_cast<std::int16_t>(click.v - 4)};
  LocalToGlobal(&corner);
  const std::int32_t chosen = PopUpMenuSelect(menu, static_cast<std::int16_t>(corner.v),
                                              static_cast<std::int16_t>(corner.h), current);
  SetPort(saved);
  // The high word is the menu's id, which is 0 when nothing was chosen.
  if (!(chosen >> 16)) return;
  unsigned char text[256] = {};
  GetMenuItemText(menu, static_cast<std::int16_t>(chosen & 0xFFFF), text);
  char c[256];
  std::memcpy(c, text + 1, text[0]);
  c[text[0]] = 0;
  short w = 0, h = 0;
  char by[4] = {};
  if (std::sscanf(c, "%hd%3s%hd", &w, by, &h) != 3) return;
  // A size outside these limits is dropped without a message and the options stay as they were.
  if (w < kMinImageSide || h < kMinImageSide || h > kMaxImageHeight) return;
  o.width = w;
  o.height = h;
  ShowDerivedImageFields(dialog, &o);
}

// Takes a size from the screen or the window, held to the allowed range. In units mode the units
// must be set too, because ShowDerivedImageFields computes the pixels from them and would bring
// the old size back. With r = 300, a width of 1920 is stored as 6.4 units, and 300 * 6.4 gives
// 1920 again.
void UseSize(DialogPtr dialog, std::int32_t width, std::int32_t height) {
  ImageOptions& o = gState.work;
  if (!Custom(o)) return;
  width = std::min<std::int32_t>(std::max<std::int32_t>(width, kMinImageSide), kMaxImageWidth);
  height = std::min<std::int32_t>(std::max<std::int32_t>(height, kMinImageSide), kMaxImageHeight);
  const double r = ResolutionPerUnit(&o);
  o.width = static_cast<std::int16_t>(width);
  o.height = static_cast<std::int16_t>(height);
  if (BySize(o) && r > 0) {
    o.widthUnits = width / r;
    o.heightUnits = height / r;
  }
  ShowDerivedImageFields(dialog, &o);
}

// Item 2 is per centimetre. Choosing the unit already in force returns at once, so a repeated
// choice cannot round the value again.
void SwitchResolutionUnit(DialogPtr dialog, std::int16_t item) {
  ImageOptions& o = gState.work;
  const bool perCentimetre = item == 2;
  if (perCentimetre == ((o.flags & kImagePerCentimetre) != 0)) return;
  const double converted = perCentimetre ? o.resolution * kInchesPerCentimetre : o.resolution * kCentimetresPerInch;
  // Rounded to the nearest whole number but at least 1: 1 per inch converts to 0.39, which would
  // round to 0 and leave no usable resolution.
  o.resolution = ClampToInteger<std::int16_t>(std::min(32767.0, std::max(1.0, std::floor(converted + 0.5))));
  if (perCentimetre)
    o.flags |= kImagePerCentimetre;
  else
    o.flags &= ~kImagePerCentimetre;
  ShowDerivedImageFields(dialog, &o);
}

// Takes the field being typed in first and stays open when it is refused. The options are then
// stored, and the window is changed after that.
void Confirm(DialogPtr dialog) {
  if (LeaveField(dialog) != 0) return;
  ImageOptions& o = gState.work;
  const ImageOptions& before = gState.saved;
  const std::int16_t slot = gState.slot;
  // The window is resized for a custom size whose pixels or Maximize choice changed, or that was
  // not in use before. Giving 800 x 600 in units instead of pixels changes neither, so the window
  // is left alone.
  const bool resize = Custom(o) && (o.width != before.width || o.height != before.height ||
                                    ((o.flags ^ before.flags) & kImageMaximizeWindow) || !Custom(before));
  if (resize && ValidSlot(slot)) {
    WindowRecord& w = gWindowRecords[slot];
    UnderlayRecord* u = WindowUnderlay(w.underlay);
    // Resizing ends the match of an underlay shown in 3D, so the user is asked first. This stands
    // before StoreImageOptions: declining leaves the stored options and the window untouched and
    // the dialog open.
    if (u && u->show && u->views == kUnderlayIn3D && u->match) {
      SetAlertText(GetIndCString(1040, 278));
      if (ShowAlert(2001, 1) != ok) return;
      u->match = 0;
    }
  }
  StoreImageOptions(slot, o);
  if (resize && ValidSlot(slot) && gWindowRecords[slot].window) {
    WindowRecord& w = gWindowRecords[slot];
    GrafPtr saved = CurrentPort();
    SetPort(w.window);
    if (o.flags & kImageMaximizeWindow) {
      Rect zoom{};
      ImageZoomRect(slot, w.window, &zoom);
      MoveWindow(w.window, static_cast<std::int16_t>(zoom.left), static_cast<std::int16_t>(zoom.top), 0);
      SizeWindow(w.window, static_cast<std::int16_t>(zoom.right - zoom.left),
                 static_cast<std::int16_t>(zoom.bottom - zoom.top), 1);
      if (auto fn = gWindowServices->setWindowZoomRect) fn(w.window);
      AdjustViewAfterResize(slot);
    } else {
      // A copy, so that the rectangle handed over is the one from before the resize, even if the
      // record's own changes during the call.
      const Rect drawing = w.drawingRect;
      FitWindowToImage(slot, w.window, &drawing, static_cast<std::int16_t>(o.width + kImageFrameExtra),
                       static_cast<std::int16_t>(o.height + kImageFrameExtra), &o);
    }
    SetPort(saved);
    UpdatePaletteClipRegion();
    SetProjectModified(&gWindowRecords[slot]);
  }
  // Cleared before the pop-ups and the dialog go away, so that commands arriving meanwhile are
  // ignored.
  gState.open = false;
  RemoveDialogPopups(dialog);
  SetDialogResult(GetDialogLevel(dialog), 1);
  EndDialogOnItem(dialog, ok);
}

void CancelDialog(DialogPtr dialog) {
  // The window keeps the options it had when the dialog opened.
  StoreImageOptions(gState.slot, gState.saved);
  gState.open = false;
  gState.field = 0;
  RemoveDialogPopups(dialog);
  SetDialogResult(GetDialogLevel(dialog), 0);
  EndDialogOnItem(dialog, cancel);
}

bool IsField(std::int16_t item) {
  return item == kItemWidth || item == kItemHeight || item == kItemWidthUnits || item == kItemHeightUnits ||
         item == kItemResolution;
}

}  // namespace

// Recomputes the derived half of the size and shows the numbers. By size, 2.5 units at 300 per
// unit become 750 pixels; by pixels, 750 become 2.5 units. Callers must therefore change the half
// that leads in the current mode, as a change to the other is overwritten. A null dialog computes
// without showing.
void ShowDerivedImageFields(DialogPtr dialog, ImageOptions* o) {
  const double r = ResolutionPerUnit(o);
  if (BySize(*o)) {
    const double w = std::floor(r * o->widthUnits + 0.5), h = std::floor(r * o->heightUnits + 0.5);
    // Held to 1..32767 because the pixels are 16-bit: 200 units at 300 per unit make 60000, which
    // would not fit.
    o->width = ClampToInteger<std::int16_t>(std::min(32767.0, std::max(1.0, w)));
    o->height = ClampToInteger<std::int16_t>(std::min(32767.0, std::max(1.0, h)));
  } else if (r > 0) {
    o->widthUnits = o->width / r;
    o->heightUnits = o->height / r;
  }
  if (dialog) ShowNumbers(dialog, *o);
}

// Reads one field into o and answers 0, or answers nonzero and leaves o unchanged. The partner
// side is worked out and checked before either side is stored, so a refusal cannot leave half a
// size behind.
std::int16_t ValidateImageField(DialogPtr dialog, std::int16_t item, ImageOptions* o) {
  if (!dialog || !o) return 0;
  const bool proportional = (o->flags & kImageMaintainProportions) != 0;
  const double r = ResolutionPerUnit(o);
  std::int16_t result = 0;
  switch (item) {
    case kItemWidth:
    case kItemHeight: {
      const bool width = item == kItemWidth;
      std::int16_t v = width ? o->width : o->height;
      result = GetDialogInteger(dialog, item, &v, OptionName(width ? kWidthName : kHeightName), kMinImageSide,
                                width ? kMaxImageWidth : kMaxImageHeight);
      if (result) return result;
      std::int32_t partner = width ? o->height : o->width;
      if (proportional) {
        // The ratio comes from the sizes before this entry, which is why o is written last. With
        // 800 x 600, a new width of 1024 gives 0.75 * 1024 = 768 for the height.
        const double ratio = width ? static_cast<double>(o->height) / o->width : static_cast<double>(o->width) / o->height;
        const double p = std::floor(ratio * v + 0.5);
        const std::int32_t high = width ? kMaxImageHeight : kMaxImageWidth;
        // The typed side is in range but would push its partner out, so the message names the
        // partner while the keyboard stays in the typed field.
        if (p < kMinImageSide || p > high) {
          AlertIntegerOutOfRange(dialog, OptionName(width ? kHeightName : kWidthName), kMinImageSide, high);
          SelIText(dialog, item, 0, 32767);
          return kFieldOutOfRange;
        }
        partner = ClampToInteger<std::int32_t>(p);
      }
      o->width = static_cast<std::int16_t>(width ? v : partner);
      o->height = static_cast<std::int16_t>(width ? partner : v);
      break;
    }
    case kItemWidthUnits:
    case kItemHeightUnits: {
      // Without a positive resolution the pixel limits cannot be turned into units.
      if (r <= 0) return kFieldOutOfRange;
      const bool width = item == kItemWidthUnits;
      // Dividing the pixel limits by r gives limits in units; the lower one is passed to
      // GetDialogRealAbove below.
      const double high = (width ? kMaxImageWidth : kMaxImageHeight) / r;
      double v = width ? o->widthUnits : o->heightUnits;
      const char* name = OptionName(width ? kWidthUnitsName : kHeightUnitsName);
      result = GetDialogRealAbove(dialog, item, &v, name, kMinImageSide / r);
      if (result) return result;
      if (v > high) {
        AlertValueTooLarge(dialog, name, high);
        SelIText(dialog, item, 0, 32767);
        return kFieldOutOfRange;
      }
      double partner = width ? o->heightUnits : o->widthUnits;
      if (proportional) {
        // Proportions in units, again from the old sizes: 4 x 3 with a new width of 6 gives 6 * 3
        // / 4 = 4.5.
        partner = width ? v * o->heightUnits / o->widthUnits : v * o->widthUnits / o->heightUnits;
        const double partnerHigh = (width ? kMaxImageHeight : kMaxImageWidth) / r;
        const char* partnerName = OptionName(width ? kHeightUnitsName : kWidthUnitsName);
        if (partner < kMinImageSide / r || partner > partnerHigh) {
          if (partner < kMinImageSide / r)
            AlertRealTooSmall(dialog, partnerName, kMinImageSide / r);
          else
            AlertValueTooLarge(dialog, partnerName, partnerHigh);
          SelIText(dialog, item, 0, 32767);
          return kFieldOutOfRange;
        }
      }
      o->widthUnits = width ? v : partner;
      o->heightUnits = width ? partner : v;
      break;
    }
    case kItemResolution: {
      if (r <= 0) return kFieldOutOfRange;
      // r counts pixels per project unit, while the field may count per inch or per centimetre;
      // this factor turns the first into the second. The limits below are the resolutions at which
      // one side would reach its smallest or largest pixel count.
      const double factor = o->resolution / r;
      const double low = std::max(kMinImageSide / o->widthUnits, kMinImageSide / o->heightUnits) * factor;
      const double high = std::min(kMaxImageWidth / o->widthUnits, kMaxImageHeight / o->heightUnits) * factor;
      // The lower limit is rounded up and the upper one down, so that a whole number between them
      // keeps both sides in range: 41.2 to 310.7 becomes 42 to 310.
      const auto lowInt = ClampToInteger<std::int16_t>(std::min(32767.0, std::max(1.0, std::ceil(low))));
      const auto highInt = ClampToInteger<std::int16_t>(std::min(32767.0, std::max(1.0, std::floor(high))));
      std::int16_t v = o->resolution;
      result = GetDialogInteger(dialog, item, &v, OptionName(kResolutionName), lowInt, highInt);
      if (result) return result;
      o->resolution = v;
      break;
    }
    default:
      return 0;
  }
  ShowDerivedImageFields(dialog, o);
  return 0;
}

// Answers 1 for an event dealt with here and 0 to let it go on. Clicks are compared with the
// pop-up boxes in dialog coordinates, so the mouse position is converted with the dialog as the
// current port.
std::int16_t ImageOptionsDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  if (event->what == updateEvt) return DecoratedDialogFilter(dialog, event, item, Decorate);
  if (event->what != mouseDown || !gState.open) return 0;
  // The boxes lie on the dialog, or on the group frame drawn around them.
  WindowPtr hit = EventWindow(*event);
  if (hit != dialog && win32::GetParent(hit) != dialog) return 0;
  Point p = event->where;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  GlobalToLocal(&p);
  SetPort(saved);
  ImageOptions& o = gState.work;
  Rect box{};
  std::int16_t chosen = 0;
  if (GetDialogPopupBox(dialog, kDepthSlot, &box) && p.h >= box.left && p.h < box.right && p.v >= box.top &&
      p.v < box.bottom) {
    if (TrackDialogPopup(dialog, kDepthSlot, DepthToPopupItem(o.colorDepth), p, 0, 1, &chosen) && chosen)
      o.colorDepth = PopupItemToDepth(chosen);
  } else if (GetDialogPopupBox(dialog, kResolutionSlot, &box) && p.h >= box.left && p.h < box.right &&
             p.v >= box.top && p.v < box.bottom) {
    // The pop-up is greyed in this state, and the click is swallowed without effect.
    if (!Custom(o) || !BySize(o)) return 1;
    // A number being typed as the resolution is taken first, so that the conversion starts from it
    // and not from the older value.
    if (gState.field == kItemResolution && LeaveField(dialog) != 0) return 1;
    const std::int16_t current = (o.flags & kImagePerCentimetre) ? 2 : 1;
    if (TrackDialogPopup(dialog, kResolutionSlot, current, p, 0, 1, &chosen) && chosen)
      SwitchResolutionUnit(dialog, chosen);
  } else if (DialogPopupHit(dialog, kSizesSlot, p)) {
    // The picture only draws: its clicks come here, past it.
    if (!SizesOffered(o) || LeaveField(dialog) != 0) return 1;
    ChoosePresetSize(dialog, p);
  } else {
    return 0;
  }
  // The click is used up but stands for no item of the dialog.
  if (item) *item = -1;
  return 1;
}

// Handles the opening and the commands. The window slot is fixed when the dialog opens, so later
// steps work on that window even if gCurrentWindow changes.
win32::INT_PTR ImageOptionsDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      InitDialogStore(dialog, 6504, 1);
      gState = DialogState{};
      gState.slot = gCurrentWindow;
      LoadImageOptions(gState.slot, &gState.work);
      // Copied before ShowDerivedImageFields recomputes anything, so that Cancel gives back
      // exactly what was loaded.
      gState.saved = gState.work;
      gState.open = true;
      InstallDialogPopup(dialog, kDepthMenu, kItemDepthTitle, kDepthSlot);
      FitDialogPopupWidth(dialog, kDepthSlot);
      InstallDialogPopup(dialog, kResolutionMenu, kItemResolutionTitle, kResolutionSlot);
      FitDialogPopupWidth(dialog, kResolutionSlot);
      // The Image Sizes menu opens from the whole picture, which draws its own box.
      if (InstallDialogPopup(dialog, kImageSizesMenu, kItemSizesPicture, kSizesSlot) == 0) {
        Rect picture{};
        GetDialogItemRect(dialog, kItemSizesPicture, &picture);
        SetDialogPopupBox(dialog, kSizesSlot, picture);
        SetDialogPopupOffered(dialog, kSizesSlot, SizesOffered(gState.work));
      }
      ShowWindowSize(dialog);
      SetDialogUserItem(dialog, kItemSizesPicture, DrawSizesPicture);
      // The numbers are filled in before ShowChoices selects the first field, so that the
      // selection covers the text shown.
      ShowDerivedImageFields(dialog, &gState.work);
      ShowChoices(dialog, gState.work, true);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_COMMAND: {
      // Commands after OK or Cancel find the dialog closed and are dropped.
      if (!gState.open) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto note = win32::HIWORD(wParam);
      ImageOptions& o = gState.work;
      if (IsField(item)) {
        if (note == win32::EN_SETFOCUS && !gState.validating && gState.field != item) {
          // Clicking another field first takes the one being typed in.
          if (gState.field && LeaveField(dialog) != 0) return win32::TRUE;
          gState.field = item;
        }
        return win32::TRUE;
      }
      // Handled before the other buttons and without LeaveField, so a number that would be refused
      // cannot hold the dialog open.
      if (item == cancel || item == -2) {
        CancelDialog(dialog);
        return win32::TRUE;
      }
      if (item == ok) {
        Confirm(dialog);
        return win32::TRUE;
      }
      // The typed number is taken under the old proportions setting, before the flag is switched.
      if (item == kItemProportions && LeaveField(dialog) != 0) return win32::TRUE;
      switch (item) {
        case kItemUseWindow:
        case kItemUseCustom:
          if (LeaveField(dialog) != 0) return win32::TRUE;
          if (item == kItemUseCustom)
            o.flags |= kImageUseCustomSize;
          else
            o.flags &= ~kImageUseCustomSize;
          ShowChoices(dialog, o, true);
          break;
        case kItemProportions:
          if (Custom(o)) o.flags ^= kImageMaintainProportions;
          ShowChoices(dialog, o, false);
          break;
        case kItemMaximize:
          // Maximize leaves the numbers alone, so no field has to be read first.
          o.flags ^= kImageMaximizeWindow;
          ShowChoices(dialog, o, false);
          break;
        case kItemByPixels:
        case kItemBySize:
          if (!Custom(o) || LeaveField(dialog) != 0) return win32::TRUE;
          if (item == kItemBySize)
            o.flags |= kImageBySize;
          else
            o.flags &= ~kImageBySize;
          ShowChoices(dialog, o, true);
          break;
        case kItemScreenSize: {
          if (!Custom(o) || LeaveField(dialog) != 0) return win32::TRUE;
          // The screen that shows most of the window's drawing area, found in global
          // coordinates.
          Rect screen{}, where{};
          std::int16_t isMain = 1;
          if (ValidSlot(gState.slot) && gWindowRecords[gState.slot].window) {
            const Rect& d = gWindowRecords[gState.slot].drawingRect;
            Point topLeft{static_cast<std::int16_t>(d.left), static_cast<std::int16_t>(d.top)};
            Point bottomRight{static_cast<std::int16_t>(d.right), static_cast<std::int16_t>(d.bottom)};
            // LocalToGlobal works in the current port, so the window takes that place while its
            // corners are converted.
            GrafPtr saved = CurrentPort();
            SetPort(gWindowRecords[gState.slot].window);
            LocalToGlobal(&topLeft);
            LocalToGlobal(&bottomRight);
            SetPort(saved);
            where = Rect{topLeft.h, topLeft.v, bottomRight.h, bottomRight.v};
          }
          FindScreenForRect(&where, &screen, &isMain);
          UseSize(dialog, screen.right - screen.left, screen.bottom - screen.top);
          break;
        }
        case kItemWindowSize:
          if (!Custom(o) || !ValidSlot(gState.slot) || LeaveField(dialog) != 0) return win32::TRUE;
          {
            // The same width and height that ShowWindowSize displays; UseSize brings them into the
            // allowed range.
            const Rect& d = gWindowRecords[gState.slot].drawingRect;
            UseSize(dialog, d.right - d.left, d.bottom - d.top);
          }
          break;
        default:
          break;
      }
      return win32::TRUE;
    }
    default:
      return win32::FALSE;
  }
}
