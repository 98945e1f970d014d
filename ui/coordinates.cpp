/*
 * Lets the user read and type coordinates in three text fields, change how they are shown with
 * three check boxes, and pick palette entries by key. The display flags live in the current unit
 * format: a click changes one bit there, and the boxes are then set again from the bits. Typing
 * focus is shared state: gCurrentCoordinateField points at the slot of the field being typed into,
 * and gKeyFocus is 1 while that field takes the keys. A shortcut passes from scan code to letter,
 * then to palette and id, and last to the tool service or the window strip.
 */
#include "ui/coordinates.h"

#include <cstring>

#include "base/appsettings.h"
#include "base/dialogrunner.h"
#include "base/eventstate.h"
#include "base/stripicons.h"
#include "base/units.h"
#include "base/windowservices.h"
#include "model/activetool.h"
#include "model/readout.h"
#include "model/windows.h"
#include "toolbox/events.h"
#include "toolbox/pens.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/textedit.h"
#include "toolbox/windows.h"
#include "ui/palettewindows.h"
#include "ui/toolpalettes.h"
#include "ui/toolservices.h"
#include "views/drawhelpers.h"

ControlHandle gCoordinateCheckBoxes[3] = {};

namespace {

// Bit i belongs to check box i. The plane and polar bits work in reverse of their boxes: a set bit
// shows as an unchecked box.
constexpr std::uint8_t kAbsolute = 1;
constexpr std::uint8_t kPlane = 2;
constexpr std::uint8_t kPolar = 4;
constexpr std::int16_t kLabels = 2048;
constexpr std::int16_t kWorkingUnitsDialog = 5022;
constexpr int kOptionKeyBit = 34;
constexpr std::int16_t kPickLevelGroup = 13;

constexpr Rect kWideFields[3] = {{18, 5, 105, 15}, {128, 5, 215, 15}, {238, 5, 325, 15}};
constexpr Rect kTallFields[3] = {{18, 5, 105, 15}, {18, 20, 105, 30}, {18, 35, 105, 45}};

// The right and bottom edges are outside, as in the half-open rectangles of QuickDraw, so touching
// rectangles never share a point.
bool InRect(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// Without a unit format the display counts as absolute, world and Cartesian, which leaves all
// three boxes checked.
std::uint8_t DisplayFlags() { return gCurrentUnitFormat ? gCurrentUnitFormat->coordinateDisplay : kAbsolute; }

const Rect* FieldRects() {
  FloatingPalette* f = FloatingPaletteAt(kCoordinatesPalette);
  return f && f->orientation ? kTallFields : kWideFields;
}

// Takes the focus back only when it is held here: gKeyFocus goes to -1 from 1 and keeps any other
// value.
void Deactivate() {
  if (gCurrentCoordinateField && *gCurrentCoordinateField) TEDeactivate(*gCurrentCoordinateField);
  gCurrentCoordinateField = nullptr;
  if (gKeyFocus == 1) gKeyFocus = -1;
}

// Both tests are needed, since the pointer names a slot in gCoordinateFields and that slot can
// itself be null.
bool FieldHasFocus() { return gCurrentCoordinateField && *gCurrentCoordinateField; }

// A negative palette means the letter has no entry in that pair; 0 is a palette like the others.
struct Shortcut {
  char letter;
  std::int16_t palette1, id1;  // Ctrl+Shift
  std::int16_t palette2, id2;  // Ctrl+Alt
};

// The lookup stops at the first row with the letter, so a letter needs both its meanings in one
// row. B, J, K, Q, T and W have no row.
constexpr Shortcut kShortcuts[] = {
    {'A', 1, 'I', 2, ']'},  {'C', 13, 262, 3, 'k'}, {'D', -1, 0, 2, '\\'}, {'E', -1, 0, 3, 'f'},
    {'F', 13, 263, 3, 'l'}, {'G', 0, 'P', -1, 0},   {'H', 13, 266, -1, 0},  {'I', -1, 0, 3, 'j'},
    {'L', -1, 0, 3, 'i'},   {'M', -1, 0, 3, 'g'},   {'N', -1, 0, 3, 'd'},   {'O', 13, 264, 2, '['},
    {'P', 13, 260, 3, 'e'}, {'R', -1, 0, 2, '^'},   {'S', 13, 261, 3, 'h'}, {'U', 13, 265, -1, 0},
    {'V', 0, 'O', -1, 0},   {'X', 1, 'F', 2, 'Z'},  {'Y', 1, 'G', -1, 0},   {'Z', 1, 'H', -1, 0},
};

// Invalidates the cell at a shown position of a palette drawn in a window's rectangle.
void InvalidateCell(WindowPtr window, const Rect& rect, std::int16_t palette, std::int16_t position,
                    std::int16_t fromStart) {
  if (!window) return;
  // InvalRect works on the current port, so the window is made the port for the call and the
  // caller's port is put back.
  GrafPtr saved = CurrentPort();
  SetPort(window);
  Rect cell{};
  LocalCellRect(palette, &rect, position, fromStart, &cell);
  InvalRect(&cell);
  SetPort(saved);
}

// Keeps at most one entry of the palette marked as shown: the old mark is cleared first, then the
// new one set. Entries in other states are left alone by the clearing, and an entry number out of
// range just clears.
void SetShown(std::int16_t palette, std::int16_t entry) {
  ToolPalette* p = PaletteAt(palette);
  if (!p) return;
  for (std::int16_t i = 0; i < p->entryCount; ++i)
    if (p->entries[i].state == -kShownEntry) p->entries[i].state = kToolEntry;
  if (entry >= 0 && entry < p->entryCount) p->entries[entry].state = -kShownEntry;
}

}  // namespace

void LayoutCoordinateFields(std::int16_t tall) {
  for (TEHandle& field : gCoordinateFields) {
    if (field) TEDispose(field);
    field = nullptr;
  }
  // The fields' font as the palette's port measures it.
  GrafPtr port = CurrentPort();
  // Measuring needs the palette font in the port; the port's own font, face and size are put back
  // before the fields are made, and the fields get theirs one by one below.
  const std::int16_t oldFont = GetPortTextFont(port), oldFace = GetPortTextFace(port), oldSize = GetPortTextSize(port);
  TextFont(gPaletteFont);
  TextFace(0);
  TextSize(9);
  FontInfo font{};
  GetFontInfo(&font);
  TextFont(oldFont);
  TextFace(oldFace);
  TextSize(oldSize);
  const Rect* rects = tall ? kTallFields : kWideFields;
  for (int i = 0; i < 3; ++i) {
    Rect view = rects[i];
    gCoordinateFields[i] = TENew(&view, &view);
    // A field that could not be made stays null, and the click code passes over it.
    if (!gCoordinateFields[i]) continue;
    TESetFont(gCoordinateFields[i], gPaletteFont);
    TESetFace(gCoordinateFields[i], 0);
    TESetSize(gCoordinateFields[i], 9);
    // The text sits on the field's last pixel row, as high as the low field lets it
    // (TextEdit lays its first line 2 pixels below the destination's top).
    Rect text{view.left, view.bottom - 1 - font.ascent - 2, view.right + 100, view.bottom};
    // With a field bottom of 15 and an ascent of 9 the text's top is 3, so the baseline falls at 3
    // + 2 + 9 = 14, the last row inside the field. The extra 100 pixels on the right give a long
    // value room on one line.
    TESetDestRect(gCoordinateFields[i], &text);
  }
  // The old pointer named a field that has just been disposed of, so the focus is dropped along
  // with it.
  gCurrentCoordinateField = nullptr;
  gCoordinateFieldIndex = 0;
  if (gKeyFocus == 1) gKeyFocus = -1;
}

void PlaceCoordinateCheckBoxes(FloatingPalette* palette) {
  if (!palette || !palette->window) return;
  // The old boxes go first, so laying out again after a change of orientation does not leave two
  // sets in the window.
  for (ControlHandle& box : gCoordinateCheckBoxes) {
    if (box) DisposeControl(box);
    box = nullptr;
  }
  Rect port{};
  GetPortRect(&port, palette->window);
  bool tall = palette->orientation != 0;
  // The boxes hang from the right edge of the port. With a right edge of 400 the wide layout
  // starts them at 330, 353 and 376; the tall layout keeps one column and steps down by 15, the
  // pitch of the tall fields.
  Rect first = tall ? Rect{port.right - 24, port.top + 14, port.right - 10, port.top + 28}
                    : Rect{port.right - 70, port.top + 14, port.right - 56, port.top + 28};
  static const unsigned char kNoTitle[1] = {0};
  for (int i = 0; i < 3; ++i) {
    Rect r = first;
    if (tall) {
      r.top += 15 * i;
      r.bottom += 15 * i;
    } else {
      r.left += 23 * i;
      r.right += 23 * i;
    }
    gCoordinateCheckBoxes[i] = NewControl(palette->window, &r, kNoTitle, true, 0, 0, 1, checkBoxProc, i + 1);
  }
  // The boxes are created with value 0; this gives them the values and highlighting that match the
  // flags.
  RefreshCoordinatesPalette();
}

void DrawCoordinateLabels() {
  if (gCurrentWindow < 0) return;
  bool polar = (DisplayFlags() & kPolar) != 0;
  // Polar display swaps the first two label strings; the third is the same in both.
  const std::int16_t labels[3] = {static_cast<std::int16_t>(polar ? 85 : 88), static_cast<std::int16_t>(polar ? 86 : 89),
                                  87};
  const Rect* rects = FieldRects();
  TextFont(gPaletteFont);
  TextFace(0);
  TextSize(9);
  PmForeColor(1);
  for (int i = 0; i < 3; ++i) {
    // The frame stands 2 pixels outside the field's rectangle, so it does not touch the text.
    Rect framed{rects[i].left - 2, rects[i].top - 2, rects[i].right + 2, rects[i].bottom + 2};
    FrameRect(&framed);
    unsigned char label[256];
    GetIndString(label, kLabels, labels[i]);
    HookMoveTo(framed.left - 20, framed.bottom - 3);
    DrawString(label);
  }
}

void DrawModeBoxLabels(const ControlHandle* controls) {
  if (!controls) return;
  static const char* const kLetters[3] = {"A", "W", "C"};
  TextFont(gPaletteFont);
  TextFace(0);
  TextSize(9);
  PmForeColor(1);
  for (int i = 0; i < 3; ++i) {
    if (!controls[i]) continue;
    Rect box{};
    GetControlBounds(controls[i], &box);
    bool disabled = GetControlHilite(controls[i]) == 255;
    TextMode(disabled ? 49 : srcOr);
    // A Pascal string of one letter: the length byte 1, then the character.
    unsigned char text[2] = {1, static_cast<unsigned char>(kLetters[i][0])};
    HookMoveTo(box.right + 1, box.bottom - 3);
    DrawString(text);
  }
  // Puts the normal mode back, or text drawn later in this port would stay greyed after a disabled
  // last box.
  TextMode(srcOr);
}

void RefreshCoordinatesPalette() {
  InvalidatePaletteContent(kCoordinatesPalette);
  std::uint8_t flags = DisplayFlags();
  bool polar = (flags & kPolar) != 0;
  if (gCoordinateCheckBoxes[0]) SetControlValue(gCoordinateCheckBoxes[0], (flags & kAbsolute) ? 1 : 0);
  if (gCoordinateCheckBoxes[1]) {
    // "W" is checked only with both the plane and polar bits clear, and polar display also
    // disables it. The plane bit itself is not touched, so it counts again when polar is switched
    // off.
    SetControlValue(gCoordinateCheckBoxes[1], !polar && !(flags & kPlane) ? 1 : 0);
    HiliteControl(gCoordinateCheckBoxes[1], static_cast<std::int16_t>(polar ? 255 : 0));
  }
  if (gCoordinateCheckBoxes[2]) SetControlValue(gCoordinateCheckBoxes[2], polar ? 0 : 1);
}

std::int16_t ClickCoordinatesPalette(std::int16_t palette, const EventRecord* event) {
  FloatingPalette* f = FloatingPaletteAt(palette);
  if (!f || !f->window || !event) return 0;
  CommitActivePaletteEdit(palette);
  // GlobalToLocal converts by the current port, so the palette must be the port before the click
  // is converted.
  SetPort(f->window);
  Point local = event->where;
  GlobalToLocal(&local);
  KeyMap keys;
  GetKeys(keys);
  // Bit 34 of the key map sits in byte 4, bit 2.
  bool option = (keys[(kOptionKeyBit >> 3) & 15] >> (kOptionKeyBit & 7)) & 1;
  for (int i = 0; i < 3; ++i) {
    ControlHandle box = gCoordinateCheckBoxes[i];
    if (!box) continue;
    Rect bounds{};
    GetControlBounds(box, &bounds);
    // Check boxes are tried before the Option key and the fields; a disabled box lets the click
    // through to those tests.
    if (!InRect(bounds, local) || GetControlHilite(box) == 255) continue;
    bool checked = GetControlValue(box) == 0;
    SetControlValue(box, checked ? 1 : 0);
    if (gCurrentUnitFormat) {
      // Unchecking "W" (i = 1) gives checked false and set true, so bit 2 is set and plane
      // coordinates are shown.
      std::uint8_t bit = static_cast<std::uint8_t>(1u << i);
      // "A" sets its flag when checked; "W" and "C" clear theirs.
      bool set = i == 0 ? checked : !checked;
      if (set)
        gCurrentUnitFormat->coordinateDisplay |= bit;
      else
        gCurrentUnitFormat->coordinateDisplay &= static_cast<std::uint8_t>(~bit);
    }
    // The boxes are set from the stored flags here. With no unit format nothing was stored, so the
    // box just clicked goes back to its checked default.
    RefreshCoordinatesPalette();
    if (FieldHasFocus()) gKeyFocus = 1;
    return 0;
  }
  if (option) {
    RunDialog(kWorkingUnitsDialog);
    // The dialog may have changed the port, so the palette is made current again.
    SetPort(f->window);
    if (FieldHasFocus()) gKeyFocus = 1;
    return 0;
  }
  const Rect* rects = FieldRects();
  for (int i = 0; i < 3; ++i) {
    if (!InRect(rects[i], local) || !gCoordinateFields[i]) continue;
    // Read before the focus moves: it decides below whether the click selects the whole value or
    // just places the caret.
    const bool focused = gCurrentCoordinateField == &gCoordinateFields[i];
    if (FieldHasFocus() && !focused) TEDeactivate(*gCurrentCoordinateField);
    TEActivate(gCoordinateFields[i]);
    TEClick(local, false, gCoordinateFields[i]);
    // The field shows the cursor's position: a plain click into it takes the whole value,
    // so that typing replaces it; a click in the field being typed into places the caret.
    if (!focused && TEGetSelStart(gCoordinateFields[i]) == TEGetSelEnd(gCoordinateFields[i]))
      TESetSelect(0, TEGetTextLength(gCoordinateFields[i]), gCoordinateFields[i]);
    gCoordinateFieldIndex = static_cast<std::int16_t>(i);
    // Points at the slot in the array, not at a copy of the handle, so it must be cleared whenever
    // the fields are made anew.
    gCurrentCoordinateField = &gCoordinateFields[i];
    gKeyFocus = 1;
    return 1;
  }
  // A click on the palette outside boxes and fields ends typing.
  Deactivate();
  return 0;
}

void ReleaseCoordinateField() {
  if (!FieldHasFocus()) return;
  Deactivate();
  // Clearing the edited mark drops the unconfirmed text. A call while no field has the focus
  // returns earlier and leaves the mark as it is.
  gCoordinateFieldEdited = 0;
  // The caret goes where the keys go: into the open entry of the Prompts palette.
  if (gCoordinateReadout && gPromptField) TEActivate(gPromptField);
}

std::int16_t ScanCodeToLetter(std::int16_t scanCode, std::int16_t* letter) {
  // Mapping type 1 turns a scan code into a virtual key, whose codes for letters are the capitals
  // used in kShortcuts. The result comes back through the pointer; the return value is 0 in any
  // case.
  auto vk = static_cast<std::int16_t>(win32::MapVirtualKeyA(static_cast<win32::UINT>(scanCode) & 0xFF, 1));
  if (vk >= 'a' && vk <= 'z') vk = static_cast<std::int16_t>(vk - 'a' + 'A');
  if (letter) *letter = vk;
  return 0;
}

std::int16_t ShortcutForLetter(std::int16_t letter, std::int16_t modifiers, std::int16_t* palette) {
  if (!(modifiers & (optionKey | controlKey))) return 0;
  // optionKey alone takes the first pair; controlKey, or optionKey with shiftKey, takes the
  // second. 'C' gives palette 13, id 262 in the first case and palette 3, id 'k' in the second.
  bool second = (modifiers & (controlKey | shiftKey)) != 0;
  for (const Shortcut& s : kShortcuts) {
    if (s.letter != letter) continue;
    std::int16_t p = second ? s.palette2 : s.palette1;
    if (p < 0) return 0;
    if (palette) *palette = p;
    return second ? s.id2 : s.id1;
  }
  return 0;
}

std::int16_t DoToolShortcut(std::int16_t window, std::int16_t scanCode, std::int16_t modifiers) {
  std::int16_t letter = 0;
  ScanCodeToLetter(scanCode, &letter);
  std::int16_t palette = -1;
  std::int16_t id = ShortcutForLetter(letter, modifiers, &palette);
  if (!id) return 0;
  if (palette == kPickLevelGroup) {
    // The pick level path needs no window record, so it comes before the window check.
    if (auto fn = gToolServices->selectTool) fn(id);
    FloatingPalette* tools = FloatingPaletteAt(kToolsPalette);
    if (tools && tools->window)
      InvalidateCell(tools->window, tools->contentRect, gMainToolPaletteIndex, 3, tools->orientation);
    // Ids 260 to 266 become entries 0 to 6.
    SetShown(kPickLevelGroup, static_cast<std::int16_t>(id - 260));
  } else {
    if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return 0;
    WindowRecord& w = gWindowRecords[window];
    // The strip command runs first; the plane and snap read below are then the values it left in
    // the record.
    if (auto fn = gWindowServices->doWindowStripIcon) fn(-1, -1, id, 1);
    if (ToolPalette* p = PaletteAt(palette))
      for (std::int16_t i = 0; i < p->entryCount; ++i)
        if (p->entries[i].state == -kShownEntry) p->entries[i].state = kToolEntry;
    if (palette == kStripPalette) {
      // These two cells are shown as selected only while their state is on: a plane number above
      // 3, or a grid snap other than 0.
      if ((id == 'O' && w.activePlane > 3) || (id == 'P' && w.gridSnap != 0))
        SelectPaletteTool(w.window, &w.stripRect, kStripPalette, id, 0);
    } else {
      // Turns the id into an entry number. Planes 4 and up share entries with 0 and up, so 5 gives
      // 1; for directions '[' is 91 and gives 1; in the remaining case 'k' is 107 and gives 7.
      std::int16_t entry = palette == kPlanesGroup ? static_cast<std::int16_t>(w.activePlane >= 4 ? w.activePlane - 4 : w.activePlane)
                           : palette == kDirectionGroup ? static_cast<std::int16_t>(id - 90)
                                                        : static_cast<std::int16_t>(id - 100);
      SetShown(palette, entry);
      std::int16_t cell = palette == kPlanesGroup ? 0 : (palette == kDirectionGroup ? 3 : 4);
      InvalidateCell(w.window, w.stripRect, gWindowStripPaletteIndex, cell, 0);
    }
  }
  // A torn-off copy of the same group is redrawn too, or it would go on showing the old entry.
  for (std::int16_t i = kFirstTornOffPalette; i < kFloatingPaletteCount; ++i)
    if (FloatingPalette* f = FloatingPaletteAt(i); f && f->window && f->contentIndex == palette)
      InvalidatePaletteContent(i);
  return 1;
}

// Shift picks the second code for '[' and ']'. Comma, full stop and slash are view keys only with
// Shift, while the others ignore it.
std::int16_t MapKeyToViewCommand(std::int16_t character, std::int16_t shifted) {
  switch (character) {
    case '\'':
      return 'x';
    case '.':
      return shifted ? 'r' : 0;
    case ';':
      return 'y';
    case 'F':
    case 'f':
      return 't';
    case '[':
      return shifted ? 'n' : 'p';
    case '\\':
      return 'u';
    case ']':
      return shifted ? 'o' : 'q';
    case ',':
      return shifted ? 's' : 0;
    case '/':
      return shifted ? 130 : 0;
    default:
      return 0;
  }
}
