/*
 * Runs the option dialogs of the attribute tools, along with a group of smoothing controls that
 * can sit at different item numbers in a dialog. Each dialog is a table of callbacks: Open saves
 * and shows the settings, Click changes them, Check reads a typed field and Finish sets the
 * result. The settings are edited in place while the dialog is up, so Open hands them to
 * SaveOption before the first change. The smoothing functions find their items as a base plus an
 * offset and work on the record passed in. In Set Attributes the filter handles mouse presses on
 * the pop-ups and the colour swatch before the default filter sees them.
 */
#include "tools/options/attributedialogs.h"

#include <cmath>

#include "base/dialogrunner.h"
#include "base/listpalettes.h"
#include "materials/mapping.h"
#include "model/colors.h"
#include "model/layers.h"
#include "model/namedlists.h"
#include "model/windows.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/menus.h"
#include "ui/dialogclicks.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/palettewindows.h"
#include "ui/popups.h"

std::uint8_t gGhostingOption = 0;
std::int32_t gSetAttributesMask = 0;
std::int32_t gGetAttributesMask = kAttrAll;

namespace {

constexpr std::int16_t kEdgeAngleName = 58;
constexpr std::int16_t kSmoothFacesName = 62;
// Largest crease angle accepted, in radians: half a turn.
constexpr double kSmoothingAngleLimit = 3.14159265358979323846;

// A negative level means the dialog has none of its own, so the current depth stands in.
std::int16_t AttributeDialogLevel(DialogPtr d) {
  const std::int16_t level = GetDialogLevel(d);
  return level >= 0 ? level : gDialogDepth;
}

// Bases at which the group also has the mesh checkbox, at base + 25. At another base that item
// number belongs to the host dialog.
bool HasMeshSwitch(std::int16_t base) { return base == 0 || base == 4 || base == 7; }

// The focus is kept either by the caller or by the dialog, and a null pointer selects the dialog.
// Reading and writing must make the same choice, or the two would disagree about the current
// field.
std::int16_t GroupFocus(DialogPtr d, const std::int16_t* focused) { return focused ? *focused : FocusedField(d); }
void SetGroupFocus(DialogPtr d, std::int16_t* focused, std::int16_t field) {
  if (focused)
    *focused = field;
  else
    SetFocusedField(d, field);
}

}  // namespace

// With base 7 the group covers items 11 to 16, 18, 19, 22 and 32. Item 26 is offset 19 and so is
// left to the host dialog.
bool IsSmoothingItem(std::int16_t item, std::int16_t base) {
  const std::int16_t k = static_cast<std::int16_t>(item - base);
  return (k >= 4 && k <= 9) || k == 11 || k == 12 || k == 15 || (k == 25 && HasMeshSwitch(base));
}

// Opens the angle and side fields that the flags call for, and moves the focus off a field that
// has just closed. The focus is worked out in a local first and applied once at the end, so
// passing through an intermediate field causes no selection on screen.
void EnableSmoothingFields(DialogPtr d, std::int32_t flags, std::int16_t* focused, std::int16_t base, bool enabled) {
  const auto angle = static_cast<std::int16_t>(base + 9), first = static_cast<std::int16_t>(base + 12),
             last = static_cast<std::int16_t>(base + 15);
  // The kinds matter only when shading is on and not applied to all faces; otherwise all three
  // fields close whatever their own bits say.
  const bool active = enabled && (flags & kSmoothShadeFlag) && !(flags & kSmoothAllFlag);
  const std::int16_t before = GroupFocus(d, focused);
  std::int16_t focus = before;
  const bool byAngle = active && (flags & kSmoothAngleFlag);
  const bool bySides = active && (flags & kSmoothSidesFlag);
  SetFieldEditable(d, angle, byAngle);
  if (byAngle) {
    // The angle is examined before the sides, so it takes a free focus when both kinds are on.
    if (focus == 0) focus = angle;
  } else if (focus == angle) {
    // A closing angle field passes the focus to the first side field if that one is open. With
    // base 7 and sides on, turning the angle off moves the focus from 16 to 19.
    focus = bySides ? first : 0;
  }
  SetFieldEditable(d, first, bySides);
  SetFieldEditable(d, last, bySides);
  if (bySides) {
    if (focus == 0) focus = first;
  } else if (focus == first || focus == last) {
    focus = byAngle ? angle : 0;
  }
  // An unchanged focus is left alone, so a refresh does not reselect the text being edited. When
  // no field is left to hold it, the keyboard focus goes to the OK button.
  if (focus != before) {
    SetGroupFocus(d, focused, focus);
    if (focus)
      SelIText(d, focus, 0, 32767);
    else if (win32::HWND button = win32::GetDlgItem(d, ok))
      win32::SetFocus(button);
  }
}

// Shows the record in the group without changing it. It sets ticks, activity and field texts, but
// leaves the editable state of the fields to EnableSmoothingFields.
void SetSmoothingControls(DialogPtr d, const SmoothingOptions* r, std::int16_t base, bool enabled) {
  const std::int32_t flags = r->flags;
  const bool on = enabled && (flags & kSmoothShadeFlag);
  const bool kinds = on && !(flags & kSmoothAllFlag);
  ShowCheckBox(d, static_cast<std::int16_t>(base + 4), flags & kSmoothShadeFlag);
  SetItemActive(d, static_cast<std::int16_t>(base + 4), enabled);
  ShowCheckBox(d, static_cast<std::int16_t>(base + 5), flags & kSmoothAllFlag);
  // One bit drives both items, so exactly one of the pair is ticked.
  ShowCheckBox(d, static_cast<std::int16_t>(base + 6), !(flags & kSmoothAllFlag));
  SetItemActive(d, static_cast<std::int16_t>(base + 5), on);
  SetItemActive(d, static_cast<std::int16_t>(base + 6), on);
  const std::int16_t kindItems[3] = {7, 8, 11};
  const std::int32_t kindFlags[3] = {kSmoothAngleFlag, kSmoothSpecifiedFlag, kSmoothSidesFlag};
  for (int i = 0; i < 3; ++i) {
    // The ticks show the stored bits even while the items are inactive, so the chosen kinds are
    // still there when shading is turned back on.
    ShowCheckBox(d, static_cast<std::int16_t>(base + kindItems[i]), flags & kindFlags[i]);
    SetItemActive(d, static_cast<std::int16_t>(base + kindItems[i]), kinds);
  }
  ShowAngle(d, static_cast<std::int16_t>(base + 9), r->creaseAngle);
  ShowInteger(d, static_cast<std::int16_t>(base + 12), r->minimumSides);
  ShowInteger(d, static_cast<std::int16_t>(base + 15), r->maximumSides);
  // The bit is stored in the negative: a clear bit shows as a ticked box. Only the tick is set
  // here, not whether the item is active.
  if (HasMeshSwitch(base)) ShowCheckBox(d, static_cast<std::int16_t>(base + 25), !(flags & kSmoothMeshesNotAlways));
}

// Moves one typed field into the record. Items other than the three fields count as success and
// change nothing.
std::int16_t ReadSmoothingField(DialogPtr d, SmoothingOptions* r, std::int16_t item, std::int16_t base) {
  if (item == base + 9) {
    // Read into a local, so a rejected angle never reaches the record.
    double angle = r->creaseAngle;
    if (ReadAngleField(d, item, &angle, FieldName(kEdgeAngleName), 0)) return 1;
    // The small margin accepts a half turn that comes out slightly above the limit after
    // conversion.
    if (angle > kSmoothingAngleLimit + 1e-9) {
      AlertAngleOutOfRange(d, FieldName(kEdgeAngleName), kSmoothingAngleLimit, 0);
      SelIText(d, item, 0, 32767);
      return 1;
    }
    r->creaseAngle = static_cast<float>(angle);
    // Shown again from the stored float, so the field matches what is kept.
    ShowAngle(d, item, r->creaseAngle);
  } else if (item == base + 12 || item == base + 15) {
    std::int16_t* value = item == base + 12 ? &r->minimumSides : &r->maximumSides;
    // A polygon needs three sides, hence the lower limit.
    if (ReadIntegerField(d, item, value, FieldName(kSmoothFacesName), 3, 32767)) return 1;
  } else {
    return 0;
  }
  // The limits are kept in order by swapping them, not by refusing the entry. Typing 12 as the
  // minimum with a maximum of 8 stores 8 and 12, and both fields are rewritten to show it.
  if (r->maximumSides < r->minimumSides) {
    std::swap(r->minimumSides, r->maximumSides);
    ShowInteger(d, static_cast<std::int16_t>(base + 12), r->minimumSides);
    ShowInteger(d, static_cast<std::int16_t>(base + 15), r->maximumSides);
  }
  return 0;
}

// Applies a click on an item of the group to the record, then refreshes only what that click can
// affect. The caller is expected to have checked the item with IsSmoothingItem; other offsets are
// ignored.
void HandleSmoothingItem(DialogPtr d, SmoothingOptions* r, std::int16_t item, std::int16_t base, std::int16_t* focused) {
  const std::int16_t k = static_cast<std::int16_t>(item - base);
  switch (k) {
    case 4:
      r->flags ^= kSmoothShadeFlag;
      break;
    case 5:
      // Items 5 and 6 behave as radio buttons, so clicking the one already chosen does nothing.
      if (r->flags & kSmoothAllFlag) return;
      r->flags |= kSmoothAllFlag;
      break;
    case 6:
      if (!(r->flags & kSmoothAllFlag)) return;
      r->flags &= ~kSmoothAllFlag;
      break;
    case 7:
    case 8:
    case 11: {
      const std::int32_t bit = k == 7 ? kSmoothAngleFlag : k == 8 ? kSmoothSpecifiedFlag : kSmoothSidesFlag;
      r->flags ^= bit;
      ShowCheckBox(d, item, r->flags & bit);
      break;
    }
    case 9:
    case 12:
    case 15: {
      // Before the focus moves, the field being left is read. If its value is refused, the focus
      // stays there and the user can correct it. A closed field cannot take the focus.
      const std::int16_t current = GroupFocus(d, focused);
      if (current == item || !IsFieldEditable(d, item)) return;
      if (current && IsFieldEditable(d, current) && ReadSmoothingField(d, r, current, base)) return;
      SetGroupFocus(d, focused, item);
      SelIText(d, item, 0, 32767);
      return;
    }
    case 25:
      if (!HasMeshSwitch(base)) return;
      r->flags ^= kSmoothMeshesNotAlways;
      ShowCheckBox(d, item, !(r->flags & kSmoothMeshesNotAlways));
      return;
    default:
      return;
  }
  // These three change which of the other items are active, so the whole group is shown again.
  if (k == 4 || k == 5 || k == 6) SetSmoothingControls(d, r, base, true);
  // Offset 8 has no field attached, so its click cannot open or close one.
  if (k != 8) EnableSmoothingFields(d, r->flags, focused, base, true);
}

void InitSmoothingControls(DialogPtr d, const SmoothingOptions* r, std::int16_t base, std::int16_t* focused,
                           bool enabled) {
  // The fields start open and EnableSmoothingFields, called last, closes those not in use. Run
  // earlier, it would be undone by this loop.
  for (std::int16_t k : {9, 12, 15}) SetFieldEditable(d, static_cast<std::int16_t>(base + k), true);
  SetSmoothingControls(d, r, base, enabled);
  EnableSmoothingFields(d, r->flags, focused, base, enabled);
}

// ---------------------------------------------------------------------------------------------
// Object Shadow, Color and Transparency Options

namespace attroptions {

// One dialog definition serves three settings; the dialog id picks the byte to edit.
std::uint8_t* SettingOf(std::int32_t id) {
  switch (id) {
    case 5202: return &gShadowOption;
    case 5203: return &gColorToolOption;
    case 5204: return &gTransparencyOption;
    default: return nullptr;
  }
}

// The setting being edited, chosen by Open and used by Click. It is null after an unknown id, and
// Click then does nothing.
std::uint8_t* gShown = nullptr;

void Open(DialogPtr d, std::int32_t id) {
  gShown = SettingOf(id);
  if (!gShown) {
    // The result is set to 0 before the dialog ends as if cancelled.
    SetDialogResult(AttributeDialogLevel(d), 0);
    EndDialogOnItem(d, cancel);
    return;
  }
  // The setting is the offset of the chosen button from item 4, so 1 selects item 5.
  ShowRadioGroup(d, 4, 2, *gShown);
  SaveOption(d, *gShown);
}

void Click(DialogPtr d, std::int16_t item) {
  if (gShown && (item == 4 || item == 5)) ClickRadio(d, 4, item, *gShown);
}

// Also used by the smoothing and Get Attributes dialogs, since it depends on nothing but the
// dialog level. Returning 0 lets the dialog close.
std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  SetDialogResult(AttributeDialogLevel(d), accepted ? 1 : 0);
  return 0;
}

}  // namespace attroptions

const OptionDialog kAttributeOptionDialog = {attroptions::Open, nullptr, attroptions::Click, attroptions::Finish,
                                             nullptr};

// ---------------------------------------------------------------------------------------------
// Smooth Shading Attributes

namespace smoothoptions {

constexpr std::int16_t kFields[] = {9, 12, 15, 0};

void DrawBox(DialogPtr d, std::int16_t item) { DrawDialogGroupBox(d, item, 4); }

void Open(DialogPtr d, std::int32_t) {
  SaveOption(d, gSmoothingOption);
  // Focus goes to the angle first; InitSmoothingControls then moves it if that field turns out to
  // be closed.
  SetFocusedField(d, 9);
  SetDialogUserItem(d, 18, DrawBox);
  InitSmoothingControls(d, &gSmoothingOption, 0, nullptr, true);
}

std::int16_t Check(DialogPtr d, std::int16_t field) { return ReadSmoothingField(d, &gSmoothingOption, field, 0); }

void Click(DialogPtr d, std::int16_t item) {
  if (IsSmoothingItem(item, 0)) HandleSmoothingItem(d, &gSmoothingOption, item, 0, nullptr);
}

}  // namespace smoothoptions

const OptionDialog kSmoothShadingOptionsDialog = {smoothoptions::Open, smoothoptions::Check, smoothoptions::Click,
                                                  attroptions::Finish, smoothoptions::kFields};

// ---------------------------------------------------------------------------------------------
// Set Attributes Options

namespace setattributes {

// Shifts the smoothing group past this dialog's own first items: its fields become 16, 19 and 22,
// and its mesh checkbox 32.
constexpr std::int16_t kBase = 7;
constexpr std::int16_t kGhosting = 4, kShadow = 5, kTransparency = 6, kLayer = 7, kColor = 8, kSmooth = 10;
constexpr std::int16_t kTextureMap = 26, kTextureMapOptions = 27, kAll = 28, kMeshSwitch = 32, kBox = 33;
constexpr std::int16_t kFields[] = {16, 19, 22, 0};

// Ties a checkbox to its mask bit. ShowAll and Click both walk the table, so a new attribute needs
// its row here.
struct MaskItem {
  std::int16_t item;
  std::int32_t bit;
};
constexpr MaskItem kMaskItems[] = {{kGhosting, kAttrGhosting}, {kShadow, kAttrShadow},
                                   {kTransparency, kAttrTransparency}, {kLayer, kAttrLayer},
                                   {kColor, kAttrColor}, {kSmooth, kAttrSmoothing},
                                   {kTextureMap, kAttrTextureMap}};

// The window's layer and colour as they were at opening. Both are edited in the window's own
// tables, so Finish uses these to undo a Cancel and to detect a change.
std::int16_t gKeptLayer = 0, gKeptColor = 0;
constexpr std::int16_t kGhostingMenu = 300, kShadowMenu = 267, kTransparencyMenu = 301, kLayerMenu = 266;

// Pop-up slots 1 to 4 and the value each shows (1-based).
std::int16_t PopupValue(std::int16_t slot) {
  WindowRecord* w = CurrentWindowRecord();
  switch (slot) {
    case 1: return static_cast<std::int16_t>(gGhostingOption + 1);
    case 2: return static_cast<std::int16_t>(gShadowOption == 0 ? 2 : 1);
    case 3: return static_cast<std::int16_t>(gTransparencyOption + 1);
    // The menu lists layers in display order, so the active layer's index is turned into a
    // position. Without a window or layer list the value is 0, which is no line.
    case 4: return w && w->layers ? static_cast<std::int16_t>(LayerDisplayPosition(w->layers, w->layers->activeLayer) + 1) : 0;
    default: return 0;
  }
}
std::int32_t PopupBit(std::int16_t slot) {
  return slot == 1 ? kAttrGhosting : slot == 2 ? kAttrShadow : slot == 3 ? kAttrTransparency : kAttrLayer;
}

void DrawPopups(DialogPtr d) {
  for (std::int16_t slot = 1; slot <= 4; ++slot)
    DrawDialogPopup(d, slot, PopupValue(slot), (gSetAttributesMask & PopupBit(slot)) ? 1 : -1);
}

void DrawBox(DialogPtr d, std::int16_t item) {
  // The pop-ups are drawn as part of this item, so invalidating the box is enough to redraw them.
  DrawDialogGroupBox(d, item, kSmooth);
  DrawPopups(d);
}

constexpr std::int16_t kSwatch = 9;
// Placed by Open, then used both for drawing the swatch and for testing clicks on it.
Rect gSwatchBox{};

void DrawColorBox(DialogPtr, std::int16_t) {
  const WindowColorTable* table = CurrentWindowRecord() ? CurrentWindowRecord()->colorTable : nullptr;
  if (table) DrawColorSwatch(&gSwatchBox, table, table->currentColor, (gSetAttributesMask & kAttrColor) ? 1 : 0);
}

void ShowAll(DialogPtr d) {
  for (const MaskItem& m : kMaskItems) ShowCheckBox(d, m.item, gSetAttributesMask & m.bit);
  SetItemActive(d, kTextureMapOptions, gSetAttributesMask & kAttrTextureMap);
  const bool smooth = gSetAttributesMask & kAttrSmoothing;
  InitSmoothingControls(d, &gSmoothingOption, kBase, nullptr, smooth);
  // InitSmoothingControls ticks the mesh checkbox but does not activate it, so that is done here.
  SetItemActive(d, kMeshSwitch, smooth);
}

void Open(DialogPtr d, std::int32_t) {
  WindowRecord* w = CurrentWindowRecord();
  // The layer and colour edited here belong to a window, so without one the dialog ends at once.
  if (!w) {
    SetDialogResult(AttributeDialogLevel(d), 0);
    EndDialogOnItem(d, cancel);
    return;
  }
  SaveOption(d, gGhostingOption);
  SaveOption(d, gShadowOption);
  SaveOption(d, gTransparencyOption);
  SaveOption(d, gSmoothingOption);
  SaveOption(d, gSetAttributesMask);
  SaveOption(d, gTextureMapOptions);
  gKeptLayer = w->layers ? w->layers->activeLayer : 0;
  gKeptColor = w->colorTable ? w->colorTable->currentColor : 0;
  SetDialogUserItem(d, kBox, DrawBox);
  Rect swatch{};
  GetDialogItemRect(d, kSwatch, &swatch);
  gSwatchBox = PlaceColorSwatchItem(d, kSwatch, swatch, DrawColorBox);
  InstallDialogPopup(d, kGhostingMenu, kGhosting, 1);
  InstallDialogPopup(d, kShadowMenu, kShadow, 2);
  InstallDialogPopup(d, kTransparencyMenu, kTransparency, 3);
  if (InstallDialogPopup(d, kLayerMenu, kLayer, 4) == 0 && w->layers) {
    if (MenuHandle menu = GetMenuHandle(kLayerMenu)) {
      while (CountMItems(menu) > 0) DeleteMenuItem(menu, 1);
      const LayerList* layers = w->layers;
      // Follows the layer chain so that menu lines match display positions. The counter bounds the
      // walk even if the links form a loop: with lastLayer 2, at most three names are added.
      for (std::int16_t k = layers->firstInOrder, n = 0; k >= 0 && k <= layers->lastLayer && n <= layers->lastLayer;
           k = layers->layers[k].next, ++n)
        AppendPopupItem(menu, layers->layers[k].name, 0);
      // Measured only now, once the names are in the menu.
      FitDialogPopupWidth(d, 4);
    }
  }
  SetFocusedField(d, 16);
  ShowAll(d);
}

std::int16_t Check(DialogPtr d, std::int16_t field) { return ReadSmoothingField(d, &gSmoothingOption, field, kBase); }

void Click(DialogPtr d, std::int16_t item) {
  for (const MaskItem& m : kMaskItems) {
    if (item != m.item) continue;
    // The box decides whether the attribute is applied; its chosen value is kept while the box is
    // off.
    gSetAttributesMask ^= m.bit;
    ShowCheckBox(d, item, gSetAttributesMask & m.bit);
    if (item >= kGhosting && item <= kLayer) InvalidateDialogItem(d, kBox);
    if (item == kColor) InvalidateDialogItem(d, kSwatch);
    if (item == kSmooth) {
      const bool smooth = gSetAttributesMask & kAttrSmoothing;
      InitSmoothingControls(d, &gSmoothingOption, kBase, nullptr, smooth);
      SetItemActive(d, kMeshSwitch, smooth);
    } else if (item == kTextureMap) {
      SetItemActive(d, kTextureMapOptions, gSetAttributesMask & kAttrTextureMap);
    }
    return;
  }
  if (item == kAll) {
    gSetAttributesMask |= kAttrAll;
    ShowAll(d);
    InvalidateDialogItem(d, kBox);
    InvalidateDialogItem(d, kSwatch);
  } else if (item == kTextureMapOptions) {
    if (gSetAttributesMask & kAttrTextureMap) RunDialog(8049);
  } else if (IsSmoothingItem(item, kBase)) {
    // The group answers only while its own box is checked.
    if (gSetAttributesMask & kAttrSmoothing) HandleSmoothingItem(d, &gSmoothingOption, item, kBase, nullptr);
  }
}

// Undoes the window's layer and colour on Cancel, or on acceptance brings the palettes in line
// with them.
std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  RemoveDialogPopups(d);
  if (WindowRecord* w = CurrentWindowRecord()) {
    if (!accepted) {
      if (w->layers) w->layers->activeLayer = gKeptLayer;
      if (w->colorTable) w->colorTable->currentColor = gKeptColor;
    } else {
      // The palettes show the colour and the layer chosen here; each colour has its style.
      if (w->colorTable && w->colorTable->currentColor != gKeptColor) {
        InvalidatePaletteWindow(kColorsPalette);
        // Colours count from 1 and styles from 0, so colour 5 selects style 4. A colour with no
        // matching style leaves the current one.
        const std::int16_t style = static_cast<std::int16_t>(w->colorTable->currentColor - 1);
        if (w->surfaceStyles && style >= 0 && style <= w->surfaceStyles->lastIndex) w->surfaceStyles->currentItem = style;
        RefreshListPalette(kStylesListPalette);
      }
      if (w->layers && w->layers->activeLayer != gKeptLayer) RefreshListPalette(kLayersListPalette);
    }
  }
  SetDialogResult(AttributeDialogLevel(d), accepted ? 1 : 0);
  return 0;
}

}  // namespace setattributes

// Tries the pop-ups, then the colour swatch, and passes everything else on. A press it handles
// returns 1 with item -1, so no dialog item is reported for it.
std::int16_t SetAttributesOptionsFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  using namespace setattributes;
  if (event && event->what == mouseDown) {
    for (std::int16_t slot = 1; slot <= 4; ++slot) {
      // An unchecked attribute's pop-up is skipped and does not open.
      if (!(gSetAttributesMask & PopupBit(slot))) continue;
      std::int16_t chosen = 0;
      if (!ClickDialogPopup(dialog, event, slot, PopupValue(slot), &chosen)) continue;
      // Zero means the menu closed without a choice; the press still counts as handled.
      if (chosen > 0) {
        WindowRecord* w = CurrentWindowRecord();
        if (slot == 1) gGhostingOption = static_cast<std::uint8_t>(chosen - 1);
        if (slot == 2) gShadowOption = chosen == 2 ? 0 : 1;
        if (slot == 3) gTransparencyOption = static_cast<std::uint8_t>(chosen - 1);
        if (slot == 4 && w && w->layers) {
          // The menu line is a display position and has to be turned back into a layer index. A
          // negative answer keeps the active layer.
          const std::int16_t layer = LayerAtDisplayPosition(w->layers, static_cast<std::int16_t>(chosen - 1));
          if (layer >= 0) w->layers->activeLayer = layer;
        }
      }
      if (item) *item = -1;
      return 1;
    }
    WindowRecord* w = CurrentWindowRecord();
    Point where{};
    if ((gSetAttributesMask & kAttrColor) && w && w->colorTable && ColorSwatchHit(dialog, event, gSwatchBox, &where)) {
      const std::int16_t color = TrackColorPopup(dialog, &gSwatchBox, where, w->colorTable, w->colorTable->currentColor);
      if (color > 0 && color != w->colorTable->currentColor) {
        w->colorTable->currentColor = color;
        InvalidateDialogItem(dialog, kSwatch);
      }
      if (item) *item = -1;
      return 1;
    }
  }
  return DefaultDialogFilter(dialog, event, item);
}

const OptionDialog kSetAttributesOptionsDialog = {setattributes::Open, setattributes::Check, setattributes::Click,
                                                  setattributes::Finish, setattributes::kFields};

// ---------------------------------------------------------------------------------------------
// Get Attributes Options

namespace getattributes {

constexpr std::int16_t kFirst = 4, kAll = 11;

void ShowMask(DialogPtr d) {
  // The boxes follow the order of the mask bits: item 4 is bit 2, item 9 is 64 and item 10 is 128.
  // Reordering either one breaks the link.
  for (std::int16_t i = 0; i < 7; ++i)
    ShowCheckBox(d, static_cast<std::int16_t>(kFirst + i), gGetAttributesMask & (2 << i));
}

void Open(DialogPtr d, std::int32_t) {
  SaveOption(d, gGetAttributesMask);
  ShowMask(d);
}

void Click(DialogPtr d, std::int16_t item) {
  if (item >= kFirst && item < kFirst + 7) {
    const std::int32_t bit = 2 << (item - kFirst);
    gGetAttributesMask ^= bit;
    ShowCheckBox(d, item, gGetAttributesMask & bit);
  } else if (item == kAll) {
    // Only adds bits, so this turns every box on and never toggles one off.
    gGetAttributesMask |= kAttrAll;
    ShowMask(d);
  }
}

}  // namespace getattributes

const OptionDialog kGetAttributesOptionsDialog = {getattributes::Open, nullptr, getattributes::Click,
                                                  attroptions::Finish, nullptr};
