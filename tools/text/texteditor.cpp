/*
 * Runs the text editor dialog and its four smaller option dialogs for one text object.
 * RunTextEditor points gEditor at the object's record, keeps a copy of it and runs the dialog;
 * Open fills the controls, and Click and Check then write choices straight into the live record.
 * The characters and style runs are replaced only in Finish, and RunTextEditor afterwards either
 * frees the old ones or puts the whole copy back. Font, style and size are held in gFieldStyle,
 * which outlives a run, as do the last typed text and its runs, offered again for the next empty
 * text. EditorFrameProc sits in front of the dialog's window procedure so that pop-up choices
 * reach Click as item hits.
 */
#include "tools/text/texteditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/styleruns.h"
#include "model/windows.h"
#include "platform/checkedcasts.h"
#include "platform/win32/controls.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/gdi.h"
#include "platform/win32/user.h"
#include "text/fontlists.h"
#include "text/fonts/type1table.h"
#include "text/fonttable.h"
#include "text/textbuilder.h"
#include "toolbox/dialogs.h"
#include "toolbox/fonts.h"
#include "toolbox/memory.h"
#include "toolbox/menus.h"
#include "toolbox/resources.h"
#include "toolbox/textedit.h"
#include "tools/options/optiondialogs.h"
#include "tools/text/solidtext.h"
#include "ui/dialogkit.h"

// RunTextEditor stores this after a text was typed into an empty record, and Open offers it to the
// next empty one. It belongs together with gLastTypedRuns and gLastType1Name, so
// ForgetLastTypedText drops all three at once.
std::string gLastTypedText;
std::int16_t gLastCustomSize = 9;
std::int16_t gLastBaseCharacter = 'A';

namespace {

constexpr std::int16_t kOk = 1;
constexpr std::int16_t kCancel = 2;
constexpr std::int16_t kEditorDialog = 2964;
constexpr std::int16_t kSolidDialog = 2968;
constexpr std::int16_t kSizeDialog = 2970;
constexpr std::int16_t kHeightDialog = 2971;
constexpr std::int16_t kPathDialog = 2979;
constexpr std::int16_t kSingleLineAlert = 166;
constexpr std::int16_t kEditorStrings = 1052;
constexpr std::int32_t kEditorMemoryPart = 1110;

// Items of dialog 2964.
constexpr std::int16_t kField = 4;
// These two must stay neighbours: Open shows them as a radio group of two that starts at
// kTrueType, and Click passes kTrueType as the first item of the group.
constexpr std::int16_t kTrueType = 6, kPostScript = 7;
constexpr std::int16_t kHeight = 15, kDepth = 17, kWidth = 19, kLeading = 21, kStringAngle = 22;
constexpr std::int16_t kSlider = 23;
constexpr std::int16_t kPerCharacter = 24, kPlainObject = 25, kStanding = 26;
constexpr std::int16_t kCharacterAngle = 28, kInclineAngle = 30;
constexpr std::int16_t kTypeOfSolid = 31, kPathOptions = 33;
// The order is the one in which NextTextEditorField looks for an enabled field, and the closing 0
// is what ends its loop.
constexpr std::int16_t kFields[] = {kHeight, kDepth, kWidth, kLeading, kStringAngle, kCharacterAngle, kInclineAngle, 0};

// Names of STR# 1052.
enum : std::int16_t {
  // Counting starts at 1 because GetIndString numbers strings from 1. The rest follow by position,
  // up to 16 for kNameInterval, so a name put in the middle needs the resource's strings moved in
  // step.
  kNameSmoothness = 1,
  kNameLow,
  kNameHigh,
  kNameHeight,
  kNameDepth,
  kNameWidth,
  kNameLeading,
  kNameStringAngle,
  kNameCharacterAngle,
  kNameInclineAngle,
  kNameText,
  kNameCustomSize,
  kNameRadius,
  kNameEdges,
  kNameOffset,
  kNameInterval,
};

// The state of one editor run, shared by the main dialog and the option dialogs opened from it,
// since the dialog callbacks carry no pointer of their own. RunTextEditor resets it at the start
// and again on leaving after the dialog. The record pointer is the object's live record and not a
// copy, so every change made through it is at once in the object.
struct EditorState {
  std::int16_t window = -1;
  std::int32_t object = -1;
  TextObjectRecord* record = nullptr;
  std::int16_t type1Font = -1;  // Type 1 text: the font's index in the Type 1 table
  bool nested = false;          // opened from within another dialog
  bool accepted = false;        // OK stored the field's text
  // What OK replaced: the record's text and runs before, freed once the edit is kept.
  char* oldCharacters = nullptr;
  TextStyleRuns* oldRuns = nullptr;
  win32::HFONT fieldFont = nullptr;  // the font the text field shows, made here
  // The dialog's own window procedure, and how the last pop-up list ended: a row taken
  // (a new one or the same again) or the list closed without one. The dialog hears of a
  // pop-up as an item hit once its list has closed.
  win32::WNDPROC frameProc = nullptr;
  bool listOpen = false;
  bool rowTaken = false;
};
// The option dialogs answer through these: RunDialog gives the level's result only.
bool gSizeAccepted = false;
bool gHeightAccepted = false;
EditorState gEditor;
// The field's one style (toolbox font number, style bits, size), kept from run to run.
TextStyleEntry gFieldStyle{0, 0, 12};
// The runs of the last text typed for a new text (toolbox font numbers), and the
// Type 1 font it was in.
TextStyleRuns* gLastTypedRuns = nullptr;
// Empty when the last typed text was not in a Type 1 font. Open turns the name back into an index
// through Type1IndexOf, which gives -1 for an empty name.
std::string gLastType1Name;

// The string comes as a Pascal string: its length in the first byte, then up to 255 characters,
// which is why the buffer has 256 bytes. The zeroed buffer gives an empty name if nothing is
// written to it.
std::string Name(std::int16_t index) {
  unsigned char text[256] = {0};
  GetIndString(text, kEditorStrings, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The kind byte holds two values: the low six bits are the kind tested here, the top two the scale
// mode of the path dialog. With 0x84 this gives 4, and the scale mode is 2. Comparing record->kind
// directly would fail as soon as a scale mode is set.
std::int16_t Kind() { return static_cast<std::int16_t>(gEditor.record->kind & 0x3F); }

// An item number the dialog does not have is passed over, as GetDlgItem then gives null.
void Enable(DialogPtr d, std::int16_t item, bool on) {
  if (win32::HWND h = win32::GetDlgItem(d, item)) win32::EnableWindow(h, on ? win32::TRUE : win32::FALSE);
}

void FillPopup(DialogPtr d, std::int16_t item, const std::vector<std::string>& rows, std::int32_t current) {
  win32::SendDlgItemMessageA(d, item, win32::CB_RESETCONTENT, 0, 0);
  for (const std::string& row : rows)
    win32::SendDlgItemMessageA(d, item, win32::CB_ADDSTRING, 0, reinterpret_cast<win32::LPARAM>(row.c_str()));
  win32::SendDlgItemMessageA(d, item, win32::CB_SETCURSEL, static_cast<win32::WPARAM>(current), 0);
}

// CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so setting a row from code does not come back
// through EditorFrameProc as a choice of the user.
void SetPopupRow(DialogPtr d, std::int16_t item, std::int32_t row) {
  win32::SendDlgItemMessageA(d, item, win32::CB_SETCURSEL, static_cast<win32::WPARAM>(row), 0);
}

// Gives -1 (CB_ERR) when no row is selected, so callers check the lower bound before they use the
// row as an index or a setting.
std::int32_t PopupChoice(DialogPtr d, std::int16_t item) {
  return static_cast<std::int32_t>(win32::SendDlgItemMessageA(d, item, win32::CB_GETCURSEL, 0, 0));
}

// The pop-up menus of the editor, by resource.
constexpr std::int16_t kJustificationMenu = 275;
constexpr std::int16_t kDepthAlignmentMenu = 276;
constexpr std::int16_t kFontMenu = 277;
constexpr std::int16_t kObjectTypeMenu = 278;
constexpr std::int16_t kSizeMenu = 279;
constexpr std::int16_t kAlignmentMenu = 280;
constexpr std::int16_t kHeightBaseMenu = 281;
// The Custom... row follows the listed sizes, so its number equals their count. SizeItemFor
// answers the same number for a size that is not listed, and both rely on the size menu having the
// order of kEditorSizes.
constexpr std::int32_t kCustomSizeRow = static_cast<std::int32_t>(sizeof kEditorSizes / sizeof kEditorSizes[0]);
constexpr std::int32_t kCharacterRow = 3;

std::string PascalText(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Text beyond 255 characters is cut, as the length has to fit in one byte. The output needs room
// for 256 bytes and gets no closing zero.
void ToPascal(const std::string& text, unsigned char* out) {
  out[0] = static_cast<unsigned char>(std::min<std::size_t>(text.size(), 255));
  std::memcpy(out + 1, text.data(), out[0]);
}

// A menu resource's items as pop-up rows, separators and disabled items left out (a
// drop-down list has no dimmed rows); fill adds the items made at run time or dims some.
std::vector<std::string> MenuRows(std::int16_t menuId, void (*fill)(MenuHandle) = nullptr) {
  std::vector<std::string> rows;
  MenuHandle menu = GetMenu(menuId);
  if (!menu) return rows;
  if (fill) fill(menu);
  // Menu items count from 1 and rows from 0, so item 4 becomes row 3. A left out item moves all
  // later rows up by one; where a row number is itself the setting, as with justification, only
  // items at the end can be dropped without changing what the other rows mean.
  for (std::int16_t i = 1, n = CountMItems(menu); i <= n; ++i) {
    unsigned char text[256] = {0};
    GetMenuItemText(menu, i, text);
    std::string row = PascalText(text);
    if (row != "-" && IsMenuItemEnabled(menu, i)) rows.push_back(row);
  }
  DisposeMenu(menu);
  return rows;
}

bool IsType1Text() { return gEditor.record->fontKind == kFontKindType1; }

std::string Type1Name(std::int16_t index) {
  const Type1FontTable* t = gType1FontTable;
  return t && index >= 0 && index < t->fontCount ? std::string(t->fonts[index].fontName) : std::string();
}

std::int16_t Type1IndexOf(const std::string& name) {
  if (name.empty()) return -1;
  unsigned char pname[256];
  ToPascal(name, pname);
  return FindType1FontByName(pname, gType1FontTable);
}

// A Type 1 text shows in the installed font of the same family, or font 0.
void ShowType1Font(std::int16_t index) {
  // For Type 1 text the real font is type1Font, from which Finish finds the record's font index.
  // The gFieldStyle values set below are the installed font that stands in for it in the field.
  // The size is left as it was.
  gEditor.type1Font = index;
  unsigned char pname[256];
  ToPascal(Type1Name(index), pname);
  std::int16_t number = 0, style = 0;
  FontNameToNumberAndStyle(pname, &number, &style);
  gFieldStyle.font = number;
  gFieldStyle.style = static_cast<std::uint8_t>(style);
}

// The TrueType list entry of the field's font and style, else its font's first entry.
const TrueTypeFontEntry* FieldEntry() {
  const TrueTypeFontList* list = gTrueTypeFontList;
  const TrueTypeFontEntry* first = nullptr;
  for (std::int16_t i = 0; list && i < list->count; ++i) {
    const TrueTypeFontEntry& e = list->entries[i];
    if (e.fontNumber != gFieldStyle.font) continue;
    // A match of font and style ends the search at once. Otherwise the first entry of the same
    // font is remembered, so a style without an entry of its own still finds its family; null
    // means the font is not in the list at all.
    if (e.styleBits == gFieldStyle.style) return &e;
    if (!first) first = &e;
  }
  return first;
}

// The first style of a family: its font number and style bits.
bool FamilyFont(const std::string& family, std::int16_t* font, std::uint8_t* style) {
  const TrueTypeFontList* list = gTrueTypeFontList;
  for (std::int16_t i = 0; list && i < list->count; ++i) {
    const TrueTypeFontEntry& e = list->entries[i];
    if (PascalText(e.familyName) != family || e.styleIndex != 0) continue;
    *font = e.fontNumber;
    *style = static_cast<std::uint8_t>(e.styleBits);
    return true;
  }
  // Nothing has been written here. Callers pass the fields of gFieldStyle itself as the outputs,
  // so an unknown family leaves the present font and style standing.
  return false;
}

// The default font of the font kind in the field: TrueType the default entry's family
// in its first style; Type 1 the default Type 1 font.
void ChooseDefaultFont() {
  if (IsType1Text()) {
    const Type1FontTable* t = gType1FontTable;
    if (t && t->fontCount > 0) ShowType1Font(t->defaultFont >= 0 && t->defaultFont < t->fontCount ? t->defaultFont : 0);
    return;
  }
  const TrueTypeFontList* list = gTrueTypeFontList;
  if (!list || list->count <= 0) return;
  // A default entry outside the list falls back to entry 0, which exists because an empty list has
  // already returned.
  const std::int16_t e = list->defaultEntry >= 0 && list->defaultEntry < list->count ? list->defaultEntry : 0;
  FamilyFont(PascalText(list->entries[e].familyName), &gFieldStyle.font, &gFieldStyle.style);
}

// The text field shows the field's style: one font for the whole text.
void ShowFieldStyle(win32::HWND field) {
  win32::LOGFONTA lf{};
  // Without a field or a description of the font, the field keeps the font it shows.
  if (!field || !GetFontDescription(gFieldStyle.font, &lf)) return;
  const std::int32_t size = gFieldStyle.size > 0 ? gFieldStyle.size : 12;
  // Adding 36, half of 72, rounds the division to the nearest pixel: 11 points give (1056 + 36) /
  // 72 = 15, where 14.67 would have been cut to 14. The minus sign asks Windows for a character
  // height instead of a cell height.
  lf.lfHeight = -((size * 96 + 36) / 72);  // points at 96 pixels per inch
  lf.lfWidth = 0;
  // The style byte is a set of bits, 1 bold, 2 italic and 4 underlined, so 3 shows bold italic.
  lf.lfWeight = (gFieldStyle.style & 1) ? win32::FW_BOLD : 400;
  lf.lfItalic = (gFieldStyle.style & 2) ? 1 : 0;
  lf.lfUnderline = (gFieldStyle.style & 4) ? 1 : 0;
  win32::HFONT font = win32::CreateFontIndirectA(&lf);
  if (!font) return;
  win32::SendMessageA(field, win32::WM_SETFONT, reinterpret_cast<win32::WPARAM>(font), win32::TRUE);
  // The old font is deleted only after WM_SETFONT has given the field the new one, since the field
  // draws with the handle it was given and must not be left holding a deleted one. RunTextEditor
  // deletes the last font once the dialog has ended.
  if (gEditor.fieldFont) win32::DeleteObject(gEditor.fieldFont);
  gEditor.fieldFont = font;
}

win32::HWND TextField(DialogPtr d) { return win32::GetDlgItem(d, kField); }

void ShowJustification(DialogPtr d) {
  win32::HWND field = TextField(d);
  if (!field) return;
  const std::int16_t just = TextJustificationToField(gEditor.record->justification);
  auto style = static_cast<win32::DWORD>(win32::GetWindowLongA(field, win32::GWL_STYLE));
  // Left alignment has no bit of its own, so both other bits are cleared before one is set;
  // otherwise a change from centre to right would leave the two set together.
  style &= ~static_cast<win32::DWORD>(win32::ES_CENTER | win32::ES_RIGHT);
  if (just == teJustCenter) style |= win32::ES_CENTER;
  if (just == teJustRight) style |= win32::ES_RIGHT;
  win32::SetWindowLongA(field, win32::GWL_STYLE, static_cast<win32::LONG_PTR>(style));
  win32::InvalidateRect(field, nullptr, win32::TRUE);
}

// The Font pop-up's rows by font kind (TrueType families or Type 1 names, sorted).
std::vector<std::string> FontRows() {
  if (IsType1Text()) return MenuRows(kFontMenu, [](MenuHandle m) { FillType1FontMenu(m, gType1FontTable); });
  return MenuRows(kFontMenu, [](MenuHandle m) { FillFamilyMenu(m, gTrueTypeFontList); });
}

std::string FieldFontName() {
  if (IsType1Text()) return Type1Name(gEditor.type1Font);
  const TrueTypeFontEntry* e = FieldEntry();
  return e ? PascalText(e->familyName) : std::string();
}

void SelectFontItem(DialogPtr d) {
  const std::vector<std::string> rows = FontRows();
  const std::string name = FieldFontName();
  // Row 0 stays selected when the field's font is not among the rows. That changes only what the
  // pop-up shows, not gFieldStyle.
  std::int32_t current = 0;
  for (std::size_t k = 0; k < rows.size(); ++k)
    if (rows[k] == name) current = static_cast<std::int32_t>(k);
  FillPopup(d, kEditorFontPopup, rows, current);
}

void SelectSizeItem(DialogPtr d) { FillPopup(d, kEditorSizePopup, MenuRows(kSizeMenu), SizeItemFor(gFieldStyle.size)); }

void SelectStyleItem(DialogPtr d) {
  const TrueTypeFontEntry* e = IsType1Text() ? nullptr : FieldEntry();
  // For Type 1 text, or when no list entry fits, the family is -1 and no row is set. Otherwise the
  // rows stand for the family's style indices: styleIndex is used as the row here, and Click
  // compares the chosen row with styleIndex.
  InstallStylePopup(d, kEditorStylePopup, e ? e->family : -1, gTrueTypeFontList);
  if (e) SetPopupRow(d, kEditorStylePopup, e->styleIndex);
  // Style answers only for TrueType texts with a font chosen.
  Enable(d, kEditorStylePopup, e != nullptr);
}

void UpdateFontPopups(DialogPtr d) {
  SelectFontItem(d);
  SelectSizeItem(d);
  SelectStyleItem(d);
}

void ShowFields(DialogPtr d) {
  const TextObjectRecord* r = gEditor.record;
  ShowLength(d, kHeight, r->height);
  // A negative depth is shown as 0; showing it does not change the record.
  ShowLength(d, kDepth, r->depth < 0 ? 0.0 : r->depth);
  ShowReal(d, kWidth, r->widthPercentage);
  ShowReal(d, kLeading, r->leadingPercentage);
  ShowAngle(d, kStringAngle, r->stringAngle);
  ShowAngle(d, kCharacterAngle, r->characterAngle);
  ShowAngle(d, kInclineAngle, r->inclineAngle);
}

// What the record's kind, font kind and object type do not use is disabled.
void EnableByKind(DialogPtr d) {
  const std::int16_t k = Kind();
  const TextObjectRecord* r = gEditor.record;
  // The rules below go by kind number. Kinds 0 and 1 are plain and have no object type, kinds 2
  // and 3 add the character and incline angles, and kinds from 4 up have path options. Kind 5, for
  // example, keeps height and vertical alignment but loses width, leading and justification. The
  // depth items also need object type 2, so this has to run again whenever object type, font kind
  // or gTextPlainObject changes.
  const bool plain = k < 2;
  const bool noFonts = r->fontKind == 2;
  for (std::int16_t i : {kStringAngle, std::int16_t(34)}) Enable(d, i, k == 0 || k == 2);
  for (std::int16_t i : {std::int16_t(14), kHeight}) Enable(d, i, k != 6);
  for (std::int16_t i : {std::int16_t(13), kEditorHeightBasePopup}) Enable(d, i, k != 6 && !noFonts);
  for (std::int16_t i : {std::int16_t(18), kWidth, std::int16_t(20)}) Enable(d, i, k != 6 && k <= 3 && !noFonts);
  for (std::int16_t i : {std::int16_t(32), kLeading, std::int16_t(35)}) Enable(d, i, k <= 4);
  for (std::int16_t i : {std::int16_t(12), kEditorObjectTypePopup}) Enable(d, i, !plain);
  for (std::int16_t i = 27; i <= 30; ++i) Enable(d, i, k >= 2 && k <= 3);
  const bool solid = !plain && r->objectType == 2;
  for (std::int16_t i : {std::int16_t(16), kDepth, kTypeOfSolid, kEditorDepthAlignmentPopup}) Enable(d, i, solid);
  // Inside another dialog (Query Object's "Text...") the text stays a text object.
  const bool own = !plain && !gEditor.nested;
  // Needs gTextPlainObject on as well, which is why a click on kPlainObject calls EnableByKind
  // again.
  Enable(d, kPerCharacter, own && gTextPlainObject);
  Enable(d, kPlainObject, own);
  Enable(d, kStanding, k >= 2 && k <= 4);
  Enable(d, kPathOptions, k >= 4);
  Enable(d, kEditorJustificationPopup, k != 5 && k != 6);
  Enable(d, kEditorAlignmentPopup, k != 6);
}

std::string FieldText(DialogPtr d) {
  // A text holds at most 32767 characters.
  std::string text(32768, '\0');
  win32::GetDlgItemTextA(d, kField, text.data(), static_cast<int>(text.size()));
  // The buffer was made at full size and filled with zeros, so it is cut at the first zero to the
  // length really read.
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The field ends lines with a carriage return and a line feed, the record with the carriage return
// alone. "A\r\nB" goes from four characters to three. NormaliseLineEnds makes the way back.
std::string WithoutLineFeeds(const std::string& field) {
  std::string text;
  for (char c : field)
    if (c != 10) text.push_back(c);
  return text;
}

// The field's style for a text: its runs' first style, else the last text typed and
// its runs, else the default font at the last custom size.
const TextStyleEntry* FirstStyle(const TextStyleRuns* runs) {
  // lastStyle is an index and not a count: 0 means one style, and a negative value means there is
  // none to read.
  return runs && runs->styles && runs->lastStyle >= 0 ? &runs->styles[0] : nullptr;
}

void Open(DialogPtr d, std::int32_t) {
  TextObjectRecord* r = gEditor.record;
  SaveOption(d, *r);
  SaveOption(d, gTextPlainObject);
  SaveOption(d, gTextPerCharacter);
  SaveOption(d, gLastCustomSize);
  SaveOption(d, gLastBaseCharacter);
  const TrueTypeFontList* list = gTrueTypeFontList;
  const bool hasTrueType = list && list->count > 0;
  const bool hasType1 = gType1FontTable && gType1FontTable->fontCount > 0;
  Enable(d, kTrueType, hasTrueType);
  Enable(d, kPostScript, hasType1);
  // The order of these two tests matters. With neither kind of font installed, a TrueType text
  // first becomes Type 1 here, and the next line then makes it 2, the kind EnableByKind treats as
  // having no fonts. With only one kind installed, the text ends up in that one.
  if (!hasTrueType && r->fontKind == kFontKindTrueType) r->fontKind = kFontKindType1;
  if (!hasType1 && r->fontKind == kFontKindType1) r->fontKind = hasTrueType ? kFontKindTrueType : 2;
  ShowRadioGroup(d, kTrueType, 2, r->fontKind == kFontKindType1 ? 1 : 0);

  const bool hasText = r->characters && r->characterCount > 0;
  // True only for a record without text, so the last typed text, its runs and its Type 1 font
  // never take the place of what an existing text holds.
  const bool offerLast = !hasText && !gLastTypedText.empty();
  std::string text;
  if (hasText)
    text = NormaliseLineEnds(r->characters, r->characterCount);
  else if (offerLast)
    text = NormaliseLineEnds(gLastTypedText.c_str(), static_cast<std::int32_t>(gLastTypedText.size()));
  else
    text = Name(kNameText);
  const TextStyleEntry* style = FirstStyle(hasText ? r->styleRuns : offerLast ? gLastTypedRuns : nullptr);
  if (style) {
    gFieldStyle = *style;
  } else {
    ChooseDefaultFont();
    gFieldStyle.size = gLastCustomSize;
  }
  if (IsType1Text()) {
    // A Type 1 text keeps its font; a new one takes the font of the last text typed,
    // else the default Type 1 font.
    std::int16_t index = hasText ? ResolveType1Font(ProjectFontTableOf(gEditor.window), r->fontIndex) : -1;
    // The index is negative for a new text and for an existing one whose font could not be
    // resolved. Only the new one tries the last Type 1 name; the other goes on to the default
    // font.
    if (index < 0 && offerLast) index = Type1IndexOf(gLastType1Name);
    if (index >= 0)
      ShowType1Font(index);
    else
      ChooseDefaultFont();
  }
  // Fit is not offered at a point.
  if ((Kind() == 0 || Kind() == 2) && r->justification == 3) r->justification = 0;
  SetFieldTextNormalised(text.c_str(), static_cast<std::int32_t>(text.size()), TextField(d));
  // No runs are passed because gFieldStyle has already been settled above; the call then only
  // makes the font and gives it to the field.
  ApplyStyleRuns(nullptr, TextField(d));
  // A selection from 0 to -1 is the whole text, so the first key typed replaces the sample or the
  // offered text.
  win32::SendDlgItemMessageA(d, kField, win32::EM_SETSEL, 0, -1);
  ShowJustification(d);
  UpdateFontPopups(d);
  // Fit, the last item, is dimmed at a point.
  FillPopup(d, kEditorJustificationPopup,
            MenuRows(kJustificationMenu, Kind() == 0 || Kind() == 2 ? +[](MenuHandle m) { DisableItem(m, 4); } : nullptr),
            r->justification);
  FillPopup(d, kEditorHeightBasePopup, MenuRows(kHeightBaseMenu), r->heightBase);
  FillPopup(d, kEditorAlignmentPopup, MenuRows(kAlignmentMenu), r->verticalAlignment);
  FillPopup(d, kEditorObjectTypePopup, MenuRows(kObjectTypeMenu), r->objectType);
  FillPopup(d, kEditorDepthAlignmentPopup, MenuRows(kDepthAlignmentMenu), r->depthAlignment);
  // Finish limits the position to the same 4 to 32 before it stores curveResolution, so the two
  // places have to be changed together.
  win32::SendDlgItemMessageA(d, kSlider, win32::SBM_SETRANGE, 4, 32);
  win32::SendDlgItemMessageA(d, kSlider, win32::SBM_SETPOS,
                             static_cast<win32::WPARAM>(RoundToInteger<long>(r->curveResolution)), win32::TRUE);
  ShowFields(d);
  ShowCheckBox(d, kPerCharacter, gTextPerCharacter);
  ShowCheckBox(d, kPlainObject, gTextPlainObject);
  ShowCheckBox(d, kStanding, r->standing);
  EnableByKind(d);
  // This must follow EnableByKind, since the search skips disabled fields. Kind 6 has no height,
  // so the focus goes to kDepth for object type 2; for its other object types the answer is 0.
  SetFocusedField(d, NextTextEditorField(d, kHeight));
}

// The size pop-up after a choice: Custom... asks for the size (kept only on OK).
void ChooseSize(DialogPtr d, std::int32_t row) {
  if (row >= 0 && row < kCustomSizeRow) {
    gFieldStyle.size = kEditorSizes[row];
  } else if (row == kCustomSizeRow) {
    // Cleared before the dialog runs, so a yes left from an earlier run cannot count. The size
    // dialog's Finish sets it again.
    gSizeAccepted = false;
    RunDialog(kSizeDialog);
    if (gSizeAccepted) gFieldStyle.size = gLastCustomSize;
  }
  // This runs for every row, also after a cancelled Custom..., because the list still stands on
  // the Custom... row by then. UpdateFontPopups moves it back to the row of the size that was
  // kept.
  ShowFieldStyle(TextField(d));
  UpdateFontPopups(d);
}

// The height base after a choice: Character... asks for the base character first.
void ChooseHeightBase(DialogPtr d, std::int32_t row) {
  TextObjectRecord* r = gEditor.record;
  if (row == kCharacterRow) {
    gHeightAccepted = false;
    RunDialog(kHeightDialog);
    // The base character changes only on OK. On Cancel the row is set back to the present height
    // base, so the lines below store the same value and return the pop-up to it.
    if (gHeightAccepted) r->baseCharacter = gLastBaseCharacter;
    else row = r->heightBase;
  }
  if (row >= 0 && row <= 4) r->heightBase = static_cast<std::uint8_t>(row);
  SetPopupRow(d, kEditorHeightBasePopup, r->heightBase);
}

// Tests a range, so the seven pop-ups need item numbers in one run with no other control between
// kEditorFontPopup and kEditorDepthAlignmentPopup.
bool IsPopup(std::int16_t item) { return item >= kEditorFontPopup && item <= kEditorDepthAlignmentPopup; }

// The pop-ups tell the dialog window of their choices by notifications, which the
// dialog's item hits leave out: a row taken from the list (a new one or the same again)
// or changed with keys becomes an item hit here.
win32::LRESULT EditorFrameProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  // Taken into a local first, because WM_NCDESTROY clears gEditor.frameProc below and the message
  // must still be passed on to the earlier procedure.
  const win32::WNDPROC frame = gEditor.frameProc;
  if (message == win32::WM_COMMAND && IsPopup(static_cast<std::int16_t>(win32::LOWORD(wParam)))) {
    switch (win32::HIWORD(wParam)) {
      case win32::CBN_DROPDOWN:
        gEditor.listOpen = true;
        gEditor.rowTaken = false;
        break;
      case win32::CBN_SELENDOK:
        gEditor.listOpen = false;
        gEditor.rowTaken = true;
        // The message is posted, not sent, so that the list has finished closing before Click
        // reads the selected row. Only the item number goes into wParam; the upper word is then 0,
        // as for a button click, and so matches none of the cases here when the message returns
        // and is passed on as an item hit.
        win32::PostMessageA(dialog, win32::WM_COMMAND, win32::LOWORD(wParam), lParam);
        break;
      case win32::CBN_SELENDCANCEL:
        gEditor.listOpen = false;
        gEditor.rowTaken = false;
        break;
      case win32::CBN_SELCHANGE:
        // While the list is open, moving through its rows with the arrow keys also reports
        // changes. Those are left alone until CBN_SELENDOK takes a row; with the list closed, a
        // change by key counts as the choice itself.
        if (!gEditor.listOpen) {
          gEditor.rowTaken = true;
          win32::PostMessageA(dialog, win32::WM_COMMAND, win32::LOWORD(wParam), lParam);
        }
        break;
      default:
        break;
    }
  }
  // The last message of the window: the earlier procedure is put back, and the cleared field lets
  // TextEditorDialogProc install this one again for another dialog window.
  if (message == win32::WM_NCDESTROY) {
    win32::SetWindowLongPtrA(dialog, win32::GWLP_WNDPROC, reinterpret_cast<win32::LONG_PTR>(frame));
    gEditor.frameProc = nullptr;
  }
  return frame ? win32::CallWindowProcA(frame, dialog, message, wParam, lParam)
               : win32::DefWindowProcA(dialog, message, wParam, lParam);
}

// A pop-up's row back to the setting it shows (after a list closed without a row).
void ShowPopupSetting(DialogPtr d, std::int16_t item) {
  const TextObjectRecord* r = gEditor.record;
  switch (item) {
    case kEditorJustificationPopup: SetPopupRow(d, item, r->justification); break;
    case kEditorHeightBasePopup: SetPopupRow(d, item, r->heightBase); break;
    case kEditorAlignmentPopup: SetPopupRow(d, item, r->verticalAlignment); break;
    case kEditorDepthAlignmentPopup: SetPopupRow(d, item, r->depthAlignment); break;
    case kEditorObjectTypePopup: SetPopupRow(d, item, r->objectType); break;
    // Font, style and size have no setting in the record to show; their rows are worked out again
    // from gFieldStyle and the Type 1 font.
    default: UpdateFontPopups(d); break;
  }
}

void Click(DialogPtr d, std::int16_t item) {
  TextObjectRecord* r = gEditor.record;
  if (IsPopup(item)) {
    // The flag is read and cleared at once, so one taken row is acted on once. An item hit that
    // comes without it, such as a list closed with Escape, only puts the row back to the present
    // setting.
    const bool taken = gEditor.rowTaken;
    gEditor.rowTaken = false;
    if (!taken) {
      ShowPopupSetting(d, item);
      return;
    }
  }
  switch (item) {
    case kTrueType:
    case kPostScript:
      if (ClickRadio(d, kTrueType, item, r->fontKind)) {
        // The font chosen so far belongs to the other font kind and has no meaning in this one, so
        // the default font of the new kind takes its place. The size in gFieldStyle stays.
        ChooseDefaultFont();
        ShowFieldStyle(TextField(d));
        EnableByKind(d);
      }
      UpdateFontPopups(d);
      break;
    case kPerCharacter:
      ToggleOption(d, item, gTextPerCharacter);
      break;
    case kPlainObject:
      ToggleOption(d, item, gTextPlainObject);
      EnableByKind(d);
      break;
    case kStanding:
      ToggleOption(d, item, r->standing);
      break;
    case kTypeOfSolid:
      RunDialog(kSolidDialog);
      break;
    case kPathOptions:
      RunDialog(kPathDialog);
      break;
    case kEditorFontPopup: {
      const std::int32_t row = PopupChoice(d, item);
      // The rows are built again in the way SelectFontItem filled the pop-up, so the row number
      // leads to the same name. The name, not the row, then finds the font.
      const std::vector<std::string> rows = FontRows();
      if (row < 0 || row >= static_cast<std::int32_t>(rows.size())) break;
      const std::string& name = rows[static_cast<std::size_t>(row)];
      if (IsType1Text()) {
        const std::int16_t index = Type1IndexOf(name);
        if (index >= 0) ShowType1Font(index);
      } else {
        FamilyFont(name, &gFieldStyle.font, &gFieldStyle.style);
      }
      ShowFieldStyle(TextField(d));
      UpdateFontPopups(d);
      break;
    }
    case kEditorStylePopup: {
      const std::int32_t row = PopupChoice(d, item);
      const TrueTypeFontEntry* e = FieldEntry();
      const TrueTypeFontList* list = gTrueTypeFontList;
      for (std::int16_t i = 0; e && list && i < list->count; ++i)
        if (list->entries[i].family == e->family && list->entries[i].styleIndex == row) {
          gFieldStyle.font = list->entries[i].fontNumber;
          gFieldStyle.style = static_cast<std::uint8_t>(list->entries[i].styleBits);
          break;
        }
      ShowFieldStyle(TextField(d));
      UpdateFontPopups(d);
      break;
    }
    case kEditorSizePopup:
      ChooseSize(d, PopupChoice(d, item));
      break;
    case kEditorJustificationPopup: {
      const std::int32_t row = PopupChoice(d, item);
      // Row 3 is Fit, which kinds 0 and 2 do not have. Their list is built without it, and the
      // test here also keeps it out of the record.
      if (row == 3 && (Kind() == 0 || Kind() == 2)) {
        SetPopupRow(d, item, r->justification);
        break;
      }
      if (row >= 0 && row <= 3) r->justification = static_cast<std::uint8_t>(row);
      ShowJustification(d);
      break;
    }
    case kEditorHeightBasePopup:
      ChooseHeightBase(d, PopupChoice(d, item));
      break;
    case kEditorAlignmentPopup: {
      const std::int32_t row = PopupChoice(d, item);
      if (row >= 0 && row <= 2) r->verticalAlignment = static_cast<std::uint8_t>(row);
      break;
    }
    case kEditorDepthAlignmentPopup: {
      const std::int32_t row = PopupChoice(d, item);
      if (row >= 0 && row <= 2) r->depthAlignment = static_cast<std::uint8_t>(row);
      break;
    }
    case kEditorObjectTypePopup: {
      const std::int32_t row = PopupChoice(d, item);
      // Choosing the present type again does nothing. A new one can turn the depth items on or
      // off, hence EnableByKind.
      if (row >= 0 && row <= 2 && row != r->objectType) {
        r->objectType = static_cast<std::uint8_t>(row);
        EnableByKind(d);
      }
      break;
    }
    default:
      break;
  }
}

std::int16_t Check(DialogPtr d, std::int16_t field) { return ReadTextEditorField(d, gEditor.record, field); }

// Answers 0 to let the dialog close and 1 to keep it open. Closing is not the same as keeping the
// edit: RunTextEditor goes by gEditor.accepted, which is set only once the new text and runs are
// in the record.
std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  TextObjectRecord* r = gEditor.record;
  if (!accepted) return 0;
  std::string text = FieldText(d);
  if (text.empty()) return 0;  // taken as Cancel by the caller
  std::string line;
  // Kinds from 4 up take a single line. If the text has a line break, the alert asks first: OK
  // keeps the part before the break, any other answer returns to the editor with the field
  // untouched.
  if (Kind() >= 4 && FirstLineOf(text, &line)) {
    if (ShowAlert(kSingleLineAlert, 1) != kOk) return 1;
    text = line;
  }
  // The new text and runs are made whole before the record's are replaced: a failure
  // leaves the record as it was and the editor open.
  text = WithoutLineFeeds(text);
  Ptr characters = NewPtr(static_cast<std::uint32_t>(text.size() + 1));
  TextStyleRuns* runs = characters ? StyleRunsFromField(TextField(d)) : nullptr;
  if (!characters || !runs) {
    if (characters) DisposePtr(characters);
    ReportMemoryError(kEditorMemoryPart, 0);
    return 1;
  }
  std::memcpy(characters, text.c_str(), text.size() + 1);
  // The old text and runs are not freed yet. RunTextEditor's copy of the record still points to
  // them, and if the new text turns out empty they go back into the object.
  gEditor.oldCharacters = r->characters;
  gEditor.oldRuns = r->styleRuns;
  r->characters = characters;
  r->styleRuns = runs;
  // The cast loses nothing, since FieldText reads at most 32767 characters and the steps after it
  // only shorten the text.
  r->characterCount = static_cast<std::int16_t>(text.size());
  if (IsType1Text()) {
    // The project's entry of the chosen Type 1 font.
    const std::int16_t entry = FindProjectFontEntry(ProjectFontTableOf(gEditor.window), kFontKindType1, 0,
                                                    Type1Name(gEditor.type1Font).c_str());
    // Without a project entry for the font, the record keeps the font index it had.
    if (entry >= 0) r->fontIndex = entry;
  }
  gEditor.accepted = true;
  const auto position = win32::SendDlgItemMessageA(d, kSlider, win32::SBM_GETPOS, 0, 0);
  r->curveResolution = static_cast<float>(position < 4 ? 4 : position > 32 ? 32 : position);
  return 0;
}

constexpr OptionDialog kEditor = {Open, Check, Click, Finish, kFields};

// ---------------------------------------------------------------------------------------------
// Solid Text Options

namespace solid {
constexpr std::int16_t kFront = 4;  // Normal, Rounded, Beveled; the back's items are 15 higher
constexpr std::int16_t kRadius = 8, kEdges = 11, kOffset = 14, kAdjust = 31;
constexpr std::int16_t kFieldsOf[] = {kRadius, kEdges, kOffset, kRadius + 15, kEdges + 15, kOffset + 15, 0};

// The back's items start at 19, so item 23 is the back's radius (8 + 15) and item 8 the front's.
// kAdjust is 31 and would pass for a back item by its number alone, hence the exception.
TextRoundingSide& Side(std::int16_t item) {
  return item >= kFront + 15 && item != kAdjust ? gEditor.record->backRounding : gEditor.record->frontRounding;
}

// base is the first radio item of a side, 4 or 19, and the other items are found by their distance
// from it: for 19 the radius is 8 + 19 - 4 = 23. Style 1 uses radius and edges, style 2 the
// offset, style 0 none of them.
void EnableSide(DialogPtr d, std::int16_t base) {
  const TextRoundingSide& s = Side(base);
  for (std::int16_t i : {kRadius, kEdges}) Enable(d, static_cast<std::int16_t>(i + base - kFront), s.style == 1);
  Enable(d, static_cast<std::int16_t>(kOffset + base - kFront), s.style == 2);
}

void Open(DialogPtr d, std::int32_t) {
  TextObjectRecord* r = gEditor.record;
  SaveOption(d, r->frontRounding);
  SaveOption(d, r->backRounding);
  SaveOption(d, r->adjustRounding);
  for (std::int16_t base : {kFront, static_cast<std::int16_t>(kFront + 15)}) {
    const TextRoundingSide& s = Side(base);
    ShowRadioGroup(d, base, 3, s.style);
    ShowLength(d, static_cast<std::int16_t>(kRadius + base - kFront), s.radius);
    ShowInteger(d, static_cast<std::int16_t>(kEdges + base - kFront), s.edges);
    ShowLength(d, static_cast<std::int16_t>(kOffset + base - kFront), s.offset);
    EnableSide(d, base);
  }
  ShowCheckBox(d, kAdjust, r->adjustRounding);
}

std::int16_t Check(DialogPtr d, std::int16_t field) {
  TextRoundingSide& s = Side(field);
  // A field of the back is brought to its front number, so one switch serves both sides: 26
  // becomes 11, the edges. The front's last field is 14 and the back's first 23, so the comparison
  // with kOffset tells them apart. The read itself still uses the real item number.
  switch (field > kOffset ? field - 15 : field) {
    case kRadius:
      return ReadLengthField(d, field, &s.radius, Name(kNameRadius).c_str(), true);
    case kEdges:
      return ReadIntegerField(d, field, &s.edges, Name(kNameEdges).c_str(), 2, 2000);
    case kOffset:
      return ReadLengthField(d, field, &s.offset, Name(kNameOffset).c_str(), true);
    default:
      return 0;
  }
}

void Click(DialogPtr d, std::int16_t item) {
  if (item == kAdjust) {
    ToggleOption(d, item, gEditor.record->adjustRounding);
    return;
  }
  for (std::int16_t base : {kFront, static_cast<std::int16_t>(kFront + 15)}) {
    // Each side has three neighbouring radio items, 4 to 6 and 19 to 21; a click elsewhere matches
    // neither range.
    if (item < base || item >= base + 3) continue;
    ClickRadio(d, base, item, Side(base).style);
    EnableSide(d, base);
  }
}

constexpr OptionDialog kDialog = {Open, Check, Click, nullptr, kFieldsOf};
}  // namespace solid

// ---------------------------------------------------------------------------------------------
// Custom Text Size and Custom Text Height

namespace size {
constexpr std::int16_t kSize = 4;
constexpr std::int16_t kFieldsOf[] = {kSize, 0};
void Open(DialogPtr d, std::int32_t) {
  SaveOption(d, gLastCustomSize);
  ShowInteger(d, kSize, gLastCustomSize);
  SetFocusedField(d, kSize);
}
// The size is read straight into gLastCustomSize, within 1 to 4096. ChooseSize copies it to the
// field's style only if Finish reports OK.
std::int16_t Check(DialogPtr d, std::int16_t field) {
  return field == kSize ? ReadIntegerField(d, field, &gLastCustomSize, Name(kNameCustomSize).c_str(), 1, 4096) : 0;
}
std::int16_t Finish(DialogPtr, std::int16_t accepted) {
  gSizeAccepted = accepted != 0;
  return 0;
}
constexpr OptionDialog kDialog = {Open, Check, nullptr, Finish, kFieldsOf};
}  // namespace size

namespace height {
constexpr std::int16_t kCharacter = 4;
constexpr std::int16_t kFieldsOf[] = {kCharacter, 0};
void Open(DialogPtr d, std::int32_t) {
  const char text[2] = {static_cast<char>(gLastBaseCharacter), 0};
  win32::SetDlgItemTextA(d, kCharacter, text);
  // The field takes the character typed.
  SetFocusedField(d, kCharacter);
}
std::int16_t Finish(DialogPtr d, std::int16_t accepted) {
  gHeightAccepted = accepted != 0;
  if (!accepted) return 0;
  char text[8] = {0};
  win32::GetDlgItemTextA(d, kCharacter, text, sizeof text);
  // Only the first character counts, and an empty field keeps the earlier one. The cast through
  // unsigned char keeps codes above 127 positive: 0xC4 is stored as 196, not -60.
  if (text[0]) gLastBaseCharacter = static_cast<unsigned char>(text[0]);
  return 0;
}
constexpr OptionDialog kDialog = {Open, nullptr, nullptr, Finish, kFieldsOf};
}  // namespace height

// ---------------------------------------------------------------------------------------------
// Text Along Path Options

namespace path {
constexpr std::int16_t kScaleFirst = 5, kAdjusted = 8, kSmooth = 9, kInterval = 11;
constexpr std::int16_t kFieldsOf[] = {kInterval, 0};
// The scale mode while the path dialog is open. In the record it shares a byte with the kind, so
// the radio buttons work on this copy and Finish packs it back on OK; the dialog's other settings
// are changed in the record directly.
std::uint8_t gScaleMode = 0;

void Open(DialogPtr d, std::int32_t) {
  TextObjectRecord* r = gEditor.record;
  SaveOption(d, r->adjusted);
  SaveOption(d, r->smoothing);
  SaveOption(d, r->smoothingInterval);
  gScaleMode = static_cast<std::uint8_t>(r->kind >> 6);
  ShowRadioGroup(d, kScaleFirst, 3, gScaleMode);
  for (std::int16_t i = kScaleFirst; i < kScaleFirst + 3; ++i) Enable(d, i, Kind() == 4);
  ShowCheckBox(d, kAdjusted, r->adjusted);
  Enable(d, kAdjusted, Kind() == 5 || Kind() == 6);
  ShowCheckBox(d, kSmooth, r->smoothing);
  ShowLength(d, kInterval, r->smoothingInterval);
  Enable(d, kInterval, r->smoothing != 0);
  SetFocusedField(d, r->smoothing ? kInterval : 0);
}
std::int16_t Check(DialogPtr d, std::int16_t field) {
  // With smoothing off the interval is not read, so whatever stands in the disabled field cannot
  // stop the dialog from closing.
  return field == kInterval && gEditor.record->smoothing
             ? ReadLengthField(d, field, &gEditor.record->smoothingInterval, Name(kNameInterval).c_str(), true)
             : 0;
}
void Click(DialogPtr d, std::int16_t item) {
  TextObjectRecord* r = gEditor.record;
  if (item >= kScaleFirst && item < kScaleFirst + 3) ClickRadio(d, kScaleFirst, item, gScaleMode);
  if (item == kAdjusted) ToggleOption(d, item, r->adjusted);
  if (item == kSmooth) {
    ToggleOption(d, item, r->smoothing);
    Enable(d, kInterval, r->smoothing != 0);
  }
}
std::int16_t Finish(DialogPtr, std::int16_t accepted) {
  // Only the top two bits are replaced. Kind 4 with scale mode 2 becomes 4 | 0x80 = 0x84, and
  // Kind() still gives 4.
  if (accepted) gEditor.record->kind = static_cast<std::uint8_t>((gEditor.record->kind & 0x3F) | (gScaleMode << 6));
  return 0;
}
constexpr OptionDialog kDialog = {Open, Check, Click, Finish, kFieldsOf};
}  // namespace path

}  // namespace

// Answers 0 when the field was read or is not one of these, and nonzero when reading failed. The
// record is passed in, so the function does not depend on gEditor.
std::int16_t ReadTextEditorField(DialogPtr d, TextObjectRecord* r, std::int16_t field) {
  switch (field) {
    case kHeight:
      return ReadLengthField(d, field, &r->height, Name(kNameHeight).c_str(), true);
    case kDepth:
      return ReadLengthField(d, field, &r->depth, Name(kNameDepth).c_str(), false);
    case kWidth:
      return ReadRealField(d, field, &r->widthPercentage, Name(kNameWidth).c_str(), 0.0);
    case kLeading:
      return ReadRealField(d, field, &r->leadingPercentage, Name(kNameLeading).c_str(), 0.0);
    case kStringAngle: {
      if (ReadAngleField(d, field, &r->stringAngle, Name(kNameStringAngle).c_str())) return 1;
      // Brought within one turn either way only after a good read.
      r->stringAngle = NormaliseStringAngle(r->stringAngle);
      return 0;
    }
    case kCharacterAngle:
      return ReadAngleField(d, field, &r->characterAngle, Name(kNameCharacterAngle).c_str());
    case kInclineAngle:
      return ReadAngleField(d, field, &r->inclineAngle, Name(kNameInclineAngle).c_str());
    default:
      return 0;
  }
}


// The search starts at item itself, not after it, and does not wrap round. With the depth
// disabled, kDepth gives kWidth if that is enabled; an item outside kFields, or no enabled field
// from there on, gives 0.
std::int16_t NextTextEditorField(DialogPtr d, std::int16_t item) {
  bool reached = false;
  for (const std::int16_t* f = kFields; *f; ++f) {
    reached = reached || *f == item;
    if (reached && win32::IsWindowEnabled(win32::GetDlgItem(d, *f))) return *f;
  }
  return 0;
}

void SetFieldTextNormalised(const char* text, std::int32_t length, win32::HWND field) {
  win32::SetWindowTextA(field, NormaliseLineEnds(text, length).c_str());
}

// Makes one run in gFieldStyle for the whole field text. The caller owns the result and must free
// it with FreeTextStyleRuns; null means it could not be made, and nothing is left allocated then.
TextStyleRuns* StyleRunsFromField(win32::HWND field) {
  const int n = field ? win32::GetWindowTextLengthA(field) : 0;
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  if (n > 0) win32::GetWindowTextA(field, text.data(), n + 1);
  // GetWindowTextLengthA may report more than the text really has, so the length is taken again
  // from the closing zero.
  text.resize(std::strlen(text.c_str()));
  TextStyleRuns* runs = nullptr;
  NewTextStyleRuns(&runs);
  if (!runs) return nullptr;
  // Line feeds are not counted, because Finish takes them out of the text it stores.
  const auto length = static_cast<std::int16_t>(WithoutLineFeeds(text).size());
  if (SetOneStyleRun(runs, length, gFieldStyle.font, gFieldStyle.style, gFieldStyle.size)) {
    FreeTextStyleRuns(&runs);
    return nullptr;
  }
  return runs;
}

void ApplyStyleRuns(const TextStyleRuns* runs, win32::HWND field) {
  // The field has one style: the runs' first style is the whole text's.
  if (const TextStyleEntry* style = FirstStyle(runs)) gFieldStyle = *style;
  ShowFieldStyle(field);
}

// The field has no counterpart for 3, Fit, and shows it centred. Values outside 1 to 3 show left.
std::int16_t TextJustificationToField(std::int16_t justification) {
  switch (justification) {
    case 1:
    case 3:
      return teJustCenter;
    case 2:
      return teJustRight;
    default:
      return teJustLeft;
  }
}

std::int16_t SizeItemFor(std::int16_t size) {
  std::int16_t row = 0;
  for (std::int16_t s : kEditorSizes) {
    if (s == size) return row;
    ++row;
  }
  return row;
}

std::string NormaliseLineEnds(const char* text, std::int32_t length) {
  std::string out;
  for (std::int32_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == 13) {
      out += "\r\n";
      // A carriage return with its line feed is one line end. Without this skip the line feed
      // would be met in the next round and add a second one. "A\rB\nC\r\nD" thus comes out with
      // exactly three line ends, each "\r\n".
      if (i + 1 < length && text[i + 1] == 10) ++i;
    } else if (c == 10) {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Takes off or adds whole turns until the angle lies from -2π to 2π, both ends included: 5π
// becomes 3π and then π, while 2π itself and negative angles within one turn stay as they are.
double NormaliseStringAngle(double angle) {
  constexpr double kTwoPi = 2 * M_PI;
  while (angle > kTwoPi) angle -= kTwoPi;
  while (angle < -kTwoPi) angle += kTwoPi;
  return angle;
}

// False means there is no line break, and line is then left untouched. A text that begins with a
// break answers true with an empty line, which Finish stores as a text of no characters and
// RunTextEditor then treats as Cancel.
bool FirstLineOf(const std::string& text, std::string* line) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 13 || c == 10) {
      *line = text.substr(0, i);
      return true;
    }
  }
  return false;
}

win32::INT_PTR TextEditorDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                    win32::LPARAM lParam) {
  // The procedure is swapped only while frameProc is empty. A second swap would save
  // EditorFrameProc as its own predecessor, and each message would call it without end.
  if (message == win32::WM_INITDIALOG && !gEditor.frameProc)
    gEditor.frameProc = reinterpret_cast<win32::WNDPROC>(win32::SetWindowLongPtrA(
        dialog, win32::GWLP_WNDPROC, reinterpret_cast<win32::LONG_PTR>(EditorFrameProc)));
  return RunOptionDialog(kEditor, dialog, message, wParam, lParam);
}
win32::INT_PTR SolidTextOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                    win32::LPARAM lParam) {
  return RunOptionDialog(solid::kDialog, dialog, message, wParam, lParam);
}
win32::INT_PTR CustomTextSizeProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                  win32::LPARAM lParam) {
  return RunOptionDialog(size::kDialog, dialog, message, wParam, lParam);
}
win32::INT_PTR CustomTextHeightProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                    win32::LPARAM lParam) {
  return RunOptionDialog(height::kDialog, dialog, message, wParam, lParam);
}
win32::INT_PTR PathTextOptionsProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam,
                                   win32::LPARAM lParam) {
  return RunOptionDialog(path::kDialog, dialog, message, wParam, lParam);
}

void InstallTextEditing() { gTextEditing.Install({.runTextEditor = RunTextEditor}); }

std::int16_t RunTextEditor(std::int16_t window, std::int32_t object) {
  ObjectRecord* o = &gWindowRecords[window].project.objects[object];
  gEditor = EditorState{};
  gEditor.window = window;
  gEditor.object = object;
  gEditor.record = o->text;
  if (!gEditor.record) return kCancel;
  // Read before the editor's own dialog runs, so it tells whether another dialog was already up.
  // EnableByKind needs it as soon as Open is called.
  gEditor.nested = gDialogDepth >= 0;
  // Has to be settled before the dialog, because afterwards an accepted record has text in any
  // case.
  const bool isNew = !gEditor.record->characters || gEditor.record->characterCount <= 0;
  // The record as it was, for Cancel: OK alone replaces its text and runs.
  const TextObjectRecord before = *gEditor.record;
  RunDialog(kEditorDialog);
  TextObjectRecord* r = gEditor.record;
  if (gEditor.fieldFont) win32::DeleteObject(gEditor.fieldFont);
  gEditor.fieldFont = nullptr;
  if (!gEditor.accepted || r->characterCount <= 0) {
    // An empty text at OK counts as Cancel: every setting as it was.
    if (gEditor.accepted) {
      // Here the characters and runs in the record are the ones Finish made, so they are freed
      // before the copy is put back. The copy brings back the pointers to the old ones, which
      // Finish left allocated.
      DisposePtr(r->characters);
      FreeTextStyleRuns(&r->styleRuns);
    }
    *r = before;
    gEditor = EditorState{};
    return kCancel;
  }
  // The text and runs OK replaced, freed once.
  if (gEditor.oldCharacters) DisposePtr(gEditor.oldCharacters);
  FreeTextStyleRuns(&gEditor.oldRuns);
  if (isNew) {
    // Only a text typed into an empty record is remembered; editing an existing one leaves the
    // remembered text alone.
    gLastTypedText.assign(r->characters, static_cast<std::size_t>(r->characterCount));
    FreeTextStyleRuns(&gLastTypedRuns);
    // A copy of its own, because the record keeps its runs and may free them independently. The
    // earlier copy is freed just before.
    gLastTypedRuns = CopyTextStyleRuns(r->styleRuns);
    gLastType1Name = IsType1Text() ? Type1Name(gEditor.type1Font) : std::string();
  }
  gEditor = EditorState{};
  return kOk;
}

void ForgetLastTypedText() {
  gLastTypedText.clear();
  FreeTextStyleRuns(&gLastTypedRuns);
  gLastType1Name.clear();
}
