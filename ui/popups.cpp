/*
 * Keeps the pop-up menu boxes of dialogs, draws and tracks colour and style swatch grids, and
 * draws dashed sample lines. Installed pop-ups sit in one shared list and are looked up by dialog
 * and slot, so a slot has to be installed before it can be drawn, fitted or tracked. Drawing a
 * slot's box also stores its new width, which later hit tests go by. A swatch grid runs from a
 * layout function to a tracking loop that draws it, follows the mouse and puts back what it
 * covered. During that loop a file-wide pointer hands the cell painter its colours or styles.
 */
#include "ui/popups.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "model/shaderlayer.h"
#include "model/colors.h"
#include "model/namedlists.h"
#include "platform/checkedcasts.h"
#include "render/swatches.h"
#include "toolbox/events.h"
#include "toolbox/gworlds.h"
#include "toolbox/pens.h"
#include "toolbox/quickdraw.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/windows.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"

namespace {

// One installed pop-up. The record has no destructor that frees its menu and a copy shares the
// handle, so ReleasePopupMenu must run exactly once for each installed menu.
struct PopupRecord {
  DialogPtr dialog;
  std::int16_t slot;
  MenuHandle menu;
  std::int16_t menuId;
  std::int16_t titleItem;
  Rect box;
  std::int16_t offered;  // -1 as the box is drawn; else what the dialog that draws it said
};

std::vector<PopupRecord>& PopupRecords() {
  static std::vector<PopupRecord> records;
  return records;
}

// The result points into the vector, so installing or removing a pop-up can leave it dangling;
// look the record up again afterwards. A slot has at most one record, because InstallDialogPopup
// removes the old one first.
PopupRecord* FindPopupRecord(DialogPtr dialog, std::int16_t slot) {
  for (PopupRecord& r : PopupRecords())
    if (r.dialog == dialog && r.slot == slot) return &r;
  return nullptr;
}

// A null menu or an item outside 1 to the item count leaves the zeroed buffer alone, so the length
// byte is 0 and the answer is an empty string.
std::string PopupItemText(MenuHandle menu, std::int16_t item) {
  unsigned char text[256] = {};
  if (menu && item >= 1 && item <= CountMItems(menu)) GetMenuItemText(menu, item, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The caller's buffer needs 256 bytes: a length byte and up to 255 of text. Longer text is cut, so
// 300 characters give a length byte of 255.
void PopupPascal(const std::string& text, unsigned char* p) {
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text.data(), n);
}

std::int16_t PopupTextWidth(const std::string& text) {
  unsigned char p[256];
  PopupPascal(text, p);
  return StringWidth(p);
}

void PopupLine(int h1, int v1, int h2, int v2) {
  DrawingHooks.MoveTo(gCurrentPortDC, h1, v1, nullptr);
  DrawingHooks.LineTo(gCurrentPortDC, h2, v2);
}

// Left and top edges count as inside, right and bottom do not: a box from 10 to 30 takes h = 29
// but not 30.
bool PopupInRect(const Rect& r, Point p) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// Works on pixels that are already there, clearing those under the grey pattern, so it has to come
// after the content is drawn. It leaves the pen in its normal state, not in the state it found.
void PopupGrey(const Rect& r) {
  PenPat(&qd.gray);
  PenMode(patBic);
  PaintRect(&r);
  PenNormal();
}

}  // namespace

namespace {

// Takes the pop-up's menu out of the installed menus and frees it. Only the pop-up's own
// copy is ever freed here, so a menu of the same id that someone else loaded stays.
void ReleasePopupMenu(const PopupRecord& r) {
  if (!r.menu) return;
  // DeleteMenu goes by id rather than by handle, hence the comparison first. It runs before
  // DisposeMenu, while the handle is still valid.
  if (r.menuId > 0 && GetMenuHandle(r.menuId) == r.menu) DeleteMenu(r.menuId);
  DisposeMenu(r.menu);
}

}  // namespace

std::int16_t InstallDialogPopup(DialogPtr dialog, std::int16_t menuId, std::int16_t titleItem, std::int16_t slot) {
  // A slot taken again gives up the menu it held first.
  RemoveDialogPopup(dialog, slot);
  // The pop-up loads a copy of its own: the items a dialog appends or renames reach no other
  // user of the menu, and the copy goes with the pop-up.
  MenuHandle menu = GetMenu(menuId);
  if (!menu) return -1;
  // Position -1 installs the menu outside the menu bar, among the submenus and pop-ups, where
  // PopUpMenuSelect expects it. When that fails the copy is in no list, so disposing of it is
  // enough.
  if (InsertMenu(menu, -1) != 0) {
    DisposeMenu(menu);
    return 4;
  }
  Rect title{};
  GetDialogItemRect(dialog, titleItem, &title);
  // A title item with top 10, right 100 and bottom 26 gives a box from (100, 11) to (120, 25). The
  // width of 20 is only a start, since drawing or fitting the box sets its right edge anew.
  const PopupRecord record{dialog, slot, menu, menuId, titleItem,
                           Rect{title.right, title.top + 1, title.right + 20, title.bottom - 1}, -1};
  try {
    // If this throws, the list is unchanged but the menu is already installed, so the handler has
    // to take it out and free it.
    PopupRecords().push_back(record);
  } catch (const std::bad_alloc&) {
    ReleasePopupMenu(record);
    return 4;
  }
  return 0;
}

void RemoveDialogPopup(DialogPtr dialog, std::int16_t slot) {
  auto& records = PopupRecords();
  for (auto it = records.begin(); it != records.end(); ++it) {
    if (it->dialog != dialog || it->slot != slot) continue;
    // Copied first because erase destroys the element. The function then returns without touching
    // the iterator again, as erase has made it invalid.
    const PopupRecord gone = *it;
    records.erase(it);
    ReleasePopupMenu(gone);
    return;
  }
}

void RemoveDialogPopups(DialogPtr dialog) {
  // The slots are gathered first because RemoveDialogPopup erases from the very list this loop
  // walks.
  std::vector<std::int16_t> slots;
  for (const PopupRecord& r : PopupRecords())
    if (r.dialog == dialog) slots.push_back(r.slot);
  for (std::int16_t s : slots) RemoveDialogPopup(dialog, s);
}

std::size_t CountDialogPopups() { return PopupRecords().size(); }

std::int16_t GetDialogPopup(DialogPtr dialog, std::int16_t slot, MenuHandle* menu, Rect* box,
                            std::int16_t* titleItem, std::int16_t* menuId) {
  PopupRecord* r = FindPopupRecord(dialog, slot);
  if (!r) return -1;
  // The menu still belongs to the record: the caller may change its items but must not dispose of
  // it. For a slot without a pop-up no output is written.
  if (menu) *menu = r->menu;
  if (box) *box = r->box;
  if (titleItem) *titleItem = r->titleItem;
  if (menuId) *menuId = r->menuId;
  return 0;
}

bool GetDialogPopupBox(DialogPtr dialog, std::int16_t slot, Rect* box) {
  return GetDialogPopup(dialog, slot, nullptr, box, nullptr, nullptr) == 0;
}

bool SetDialogPopupBox(DialogPtr dialog, std::int16_t slot, const Rect& box) {
  PopupRecord* r = FindPopupRecord(dialog, slot);
  if (!r) return false;
  // Only the record changes; nothing is redrawn or invalidated here.
  r->box = box;
  return true;
}

void SetDialogPopupOffered(DialogPtr dialog, std::int16_t slot, bool offered) {
  // Only 1 or 0 can be stored here; the slot returns to -1 when it is installed again.
  if (PopupRecord* r = FindPopupRecord(dialog, slot)) r->offered = offered ? 1 : 0;
}

std::int16_t DialogPopupOffered(DialogPtr dialog, std::int16_t slot) {
  const PopupRecord* r = FindPopupRecord(dialog, slot);
  return r ? r->offered : -1;
}

bool DialogPopupHit(DialogPtr dialog, std::int16_t slot, Point point) {
  Rect box{};
  return GetDialogPopupBox(dialog, slot, &box) && point.h >= box.left && point.h < box.right && point.v >= box.top &&
         point.v < box.bottom;
}

std::int16_t DialogPopupItemCount(DialogPtr dialog, std::int16_t slot) {
  PopupRecord* r = FindPopupRecord(dialog, slot);
  return r && r->menu ? CountMItems(r->menu) : 0;
}

void AppendPopupItem(MenuHandle menu, const char* text, std::int16_t padBoth) {
  if (!menu || !text) return;
  std::string item = text;
  // With padBoth 0, "Red" becomes "Red " and "-" becomes " - ".
  if (padBoth || item.starts_with('-')) item.insert(item.begin(), ' ');
  item += ' ';
  // Appended blank first, then named, so that no character acts as a metacharacter.
  static const unsigned char kBlank[2] = {1, ' '};
  AppendMenu(menu, kBlank);
  unsigned char p[256];
  PopupPascal(item, p);
  // The new item is the last one, so the item count is its number. Text over 255 bytes is cut by
  // PopupPascal, and the closing blank goes with it.
  SetMenuItemText(menu, CountMItems(menu), p);
}

std::int32_t PopupBoxRight(MenuHandle menu, const Rect* box, std::int16_t item) {
  if (!box) return 0;
  const std::string text = PopupItemText(menu, item);
  std::int16_t style = 0;
  if (menu && item >= 1 && item <= CountMItems(menu)) GetItemStyle(menu, item, &style);
  const std::int16_t face = GetPortTextFace(CurrentPort());
  // The text is drawn 14 pixels in from the left edge and the arrow takes the last 13:
  // the box holds both with a gap of a blank (at least 4 pixels) between them, so that
  // the arrow never covers the text's last letters.
  std::string shown = text;
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  // A plain item is measured in bold because DrawPopupBox draws it in bold; the two must agree or
  // the box will not fit its text. The port's own face is put back after measuring.
  TextFace(style ? style : bold);
  const std::int32_t width = PopupTextWidth(shown);
  const std::int32_t blank = PopupTextWidth(" ");
  TextFace(face);
  // With the box's left at 100, text 60 wide and a blank of 3, the gap is raised to 4 and the edge
  // is 100 + 14 + 60 + 4 + 13 = 191.
  return box->left + 14 + width + std::max<std::int32_t>(blank, 4) + 13;
}

void FitDialogPopupWidth(DialogPtr dialog, std::int16_t slot) {
  PopupRecord* r = FindPopupRecord(dialog, slot);
  if (!r) return;
  GrafPtr saved = CurrentPort();
  // Text is measured in the current port's font and InvalRect works on the current port, so the
  // dialog has to be the port for both.
  SetPort(dialog);
  // Starting from the present edge means that fitting does not narrow the box. The 2 pixels are
  // added on each call, so a second call widens it again.
  std::int32_t right = r->box.right;
  for (std::int16_t i = 1; i <= CountMItems(r->menu); ++i) right = std::max(right, PopupBoxRight(r->menu, &r->box, i));
  r->box.right = right + 2;
  InvalRect(&r->box);
  SetPort(saved);
}

void DrawPopupBox(MenuHandle menu, Rect* box, std::int16_t item, std::int16_t mode) {
  if (!box) return;
  // The box takes exactly the width this item needs, so it may shrink as well as grow, and the
  // caller's rectangle is updated to match at the end.
  const std::int32_t c = PopupBoxRight(menu, box, item);
  // Covers the old and the new box with frame and shadow: going from a right edge of 200 to 150
  // still erases up to 202, so no part of the wider box stays behind.
  Rect old{box->left - 2, box->top - 2, std::max<std::int32_t>(box->right + 2, c + 2), box->bottom + 2};
  EraseRect(&old);
  Rect b{box->left, box->top, c, box->bottom};
  const std::int16_t face = GetPortTextFace(CurrentPort());
  Rect grown{b.left - 1, b.top - 1, b.right + 1, b.bottom + 1};
  if (mode == -1) PenPat(&qd.gray);
  std::int16_t style = 0, mark = 0;
  if (menu && item >= 1 && item <= CountMItems(menu)) {
    GetItemStyle(menu, item, &style);
    GetItemMark(menu, item, &mark);
  }
  TextFace(style ? style : bold);
  if (mark) {
    // The mark's picture, as the menu shows it: no font here has the mark characters.
    DrawingHooks.MoveTo(gCurrentPortDC, grown.left + 3, grown.bottom - 5, nullptr);
    DrawItemMark(mark);
  }
  unsigned char p[256];
  PopupPascal(PopupItemText(menu, item), p);
  // grown.left + 15 equals b.left + 14, the text inset that PopupBoxRight counts on.
  DrawingHooks.MoveTo(gCurrentPortDC, grown.left + 15, grown.bottom - 5, nullptr);
  DrawString(p);
  FrameRect(&grown);
  // The drop shadow lies just outside the frame, below and to the right, and starts 3 pixels in
  // from the corners.
  PopupLine(grown.left + 3, grown.bottom, grown.right, grown.bottom);
  PopupLine(grown.right, grown.bottom, grown.right, grown.top + 3);
  // Six rows that shorten from a span of 10 to 0 make an arrow pointing down. With b.right at 191
  // the first runs from 178 to 188 and the last shrinks to 183, all within the 13 pixels
  // PopupBoxRight reserves.
  for (int k = 0; k <= 5; ++k) PopupLine(b.right - 13 + k, b.top + 6 + k, b.right - 3 - k, b.top + 6 + k);
  if (mode == -1) {
    Rect inside{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
    PopupGrey(inside);
  }
  PenNormal();
  TextFace(face);
  *box = b;
}

void DrawDialogPopup(DialogPtr dialog, std::int16_t slot, std::int16_t item, std::int16_t mode) {
  PopupRecord* r = FindPopupRecord(dialog, slot);
  if (!r) return;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  // Passing the record's own box stores the drawn width, so DialogPopupHit and TrackDialogPopup
  // test the box as it appears.
  DrawPopupBox(r->menu, &r->box, item, mode);
  SetPort(saved);
}

std::int16_t TrackDialogPopup(DialogPtr dialog, std::int16_t slot, std::int16_t current, Point point,
                              std::int16_t invertTitle, std::int16_t redrawMode, std::int16_t* chosen) {
  PopupRecord* r = FindPopupRecord(dialog, slot);
  if (!r) {
    if (chosen) *chosen = 0;
    return 0;
  }
  const Rect box = r->box;
  if (!PopupInRect(box, point) && redrawMode != -1) return 0;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Rect title{};
  if (invertTitle) {
    GetDialogItemRect(dialog, r->titleItem, &title);
    // Inverting twice restores the pixels, so the second call after the menu closes must use the
    // same rectangle and the same port.
    win32::InvertRect(gCurrentPortDC, &title);
  }
  Point corner{box.left, box.top};
  LocalToGlobal(&corner);
  // The position is in global coordinates, and the top comes before the left.
  const std::int32_t result = PopUpMenuSelect(r->menu, static_cast<std::int16_t>(corner.v),
                                              static_cast<std::int16_t>(corner.h), current);
  // The high word is the menu id and the low word the item: 0x00810003 gives item 3, while a high
  // word of 0 means nothing was picked.
  const auto picked = static_cast<std::int16_t>(result >> 16 ? result & 0xFFFF : 0);
  if (chosen) *chosen = picked;
  if (invertTitle) win32::InvertRect(gCurrentPortDC, &title);
  SetPort(saved);
  // With redrawMode 1 and nothing picked, the current item is drawn again. The trailing 0 draws
  // the box enabled.
  if (redrawMode >= 0) DrawDialogPopup(dialog, slot, redrawMode == 1 && picked ? picked : current, 0);
  return picked ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Swatch boxes and grids

SwatchGridLayout LayoutColorSwatchGrid(std::int16_t colorMode, std::int16_t colorCount, const Rect& box,
                                       const Rect& window) {
  SwatchGridLayout g{};
  std::int16_t columns = 0;
  // These modes have a fixed shape: 4, 8 and 16 colours make two rows, 30 make three. They keep
  // 20-pixel cells and skip the fitting loop below.
  switch (colorMode) {
    case 4: columns = 2; break;
    case 8: columns = 4; break;
    case 16: columns = 8; break;
    case 30: columns = 10; break;
    default: break;
  }
  // A fixed mode is its own count; mode 240 takes the table's colorCount instead, and the result
  // is at least 1.
  g.count = columns ? colorMode : std::max<std::int16_t>(1, colorMode == 240 ? colorCount : colorMode);
  g.size = 20;
  const std::int32_t left = box.right - 1, top = box.top;
  if (columns) {
    g.columns = columns;
  } else {
    // The extended palette takes the Colors palette's own column count (16 before that
    // palette is laid out) and shrinks its cells until the grid fits inside the window
    // with 8 pixels to spare.
    const FloatingPalette* colors = FloatingPaletteAt(kColorsPalette);
    const std::int16_t own = colors ? static_cast<std::int16_t>(colors->contentIndex & 0xFF) : 0;
    const std::int16_t wanted = std::min<std::int16_t>(own > 0 ? own : 16, g.count);
    // Smaller cells can also allow more columns. For 100 colours with left 200, top 50, wanted 16
    // and a window ending at (400, 250), size 20 gives 9 columns and 12 rows, which is too tall;
    // size 18 gives 10 by 10, ends at 233 and fits.
    for (g.size = 20; g.size > 0; --g.size) {
      const std::int32_t fit = (window.right - 8 - left - 3) / g.size;
      g.columns = static_cast<std::int16_t>(std::clamp<std::int32_t>(fit, 1, wanted));
      const std::int32_t rows = (g.count + g.columns - 1) / g.columns;
      if (left + g.columns * g.size + 3 <= window.right - 8 && top + rows * g.size + 3 <= window.bottom - 8) break;
    }
    if (g.size <= 0) {
      // Rows and grid stay zero here. TrackSwatchGrid gives up on size 0 before anything divides
      // by it.
      g.size = 0;
      return g;
    }
  }
  g.rows = static_cast<std::int16_t>((g.count + g.columns - 1) / g.columns);
  // The 3 extra pixels, plus the one each cell leaves free, make a frame and a one-pixel gap on
  // both sides: 4 columns of 20 take 83 pixels, 2 + 4 * 19 + 3 + 2.
  g.grid = Rect{left, top, left + g.columns * g.size + 3, top + g.rows * g.size + 3};
  return g;
}

SwatchGridLayout LayoutStyleSwatchGrid(std::int16_t count, const Rect& box, const Rect& window) {
  SwatchGridLayout g{};
  g.count = std::max<std::int16_t>(0, count);
  g.size = 36;
  const std::int32_t left = box.right - 1, top = box.top;
  // With window.right 400 and left 200 this is 166 / 36 = 4 columns, and 10 styles then need 3
  // rows. There is at least one column and one row, even for an empty list; the height is not
  // fitted to the window.
  g.columns = static_cast<std::int16_t>(std::max<std::int32_t>(1, (window.right - 15 - 19 - left) / 36));
  g.rows = static_cast<std::int16_t>(std::max(1, (g.count + g.columns - 1) / g.columns));
  g.grid = Rect{left, top, left + g.columns * 36 + 6, top + g.rows * 36 + 6};
  return g;
}

namespace {

// Indexes are 1-based, and the upper limit is kMaxColors rather than the table's own colorCount.
const RGBColor* SwatchColour(const WindowColorTable* t, std::int16_t index) {
  if (!t || index < 1 || index > kMaxColors) return nullptr;
  return &t->colors[index - 1];
}

// The 1-based swatch index becomes a 0-based position, which the list turns into an item number.
// The cast is valid only for a list whose items are SurfaceStyle records.
const SurfaceStyle* SwatchStyle(const NamedList* styles, std::int16_t index) {
  if (!styles) return nullptr;
  const std::int16_t item = NamedItemAtPosition(styles, static_cast<std::int16_t>(index - 1));
  if (item < 0) return nullptr;
  return reinterpret_cast<const SurfaceStyle*>(NamedItemAt(styles, item));
}

// Set only while TrackSwatchGrid runs, and not owned. DrawGridCell has no table parameter and
// reads its colours or styles here; with null it has none to draw.
const SwatchPopup* gSwatchDrawing = nullptr;

}  // namespace

void DrawGridCell(const SwatchGridLayout* g, std::int16_t row, std::int16_t column, std::int16_t size,
                  std::int16_t styleKind, std::int16_t highlight) {
  if (!g || size <= 0) return;
  // Cells start 2 pixels inside the grid and are size - 1 wide. In a grid at (100, 50) with size
  // 20, row 1 and column 2 give (142, 72) to (161, 91).
  Rect cell{g->grid.left + column * size + 2, g->grid.top + row * size + 2, 0, 0};
  cell.right = cell.left + size - 1;
  cell.bottom = cell.top + size - 1;
  // With 8 columns, row 1 and column 2 give 1 * 8 + 2 + 1 = 11, matching the 1-based lookups.
  const std::int16_t index = static_cast<std::int16_t>(row * g->columns + column + 1);
  const RGBColor* colour = nullptr;
  if (gSwatchDrawing && !styleKind) colour = SwatchColour(gSwatchDrawing->colors, index);
  if (styleKind) {
    const SurfaceStyle* s = gSwatchDrawing ? SwatchStyle(gSwatchDrawing->styles, index) : nullptr;
    Rect inner{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    DrawSwatch(s ? s->preview : nullptr, &inner);
  } else if (colour) {
    RGBForeColor(colour);
    PaintRect(&cell);
  }
  if (highlight) {
    ForeColor(blackColor);
    FrameRect(&cell);
    Rect second{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
    // Cells of 12 pixels or more get a black ring two pixels wide with a white one inside it;
    // smaller cells get one of each, so that some colour still shows.
    if (size >= 12) {
      FrameRect(&second);
      second = Rect{second.left + 1, second.top + 1, second.right - 1, second.bottom - 1};
    }
    ForeColor(whiteColor);
    FrameRect(&second);
  } else if (colour) {
    RGBForeColor(colour);
    FrameRect(&cell);
    Rect second{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
    FrameRect(&second);
  } else {
    ForeColor(whiteColor);
    FrameRect(&cell);
  }
  ForeColor(blackColor);
}

namespace {

// The grid's frame and every cell, the current one highlighted, in the current port.
void DrawSwatchGrid(const SwatchGridLayout& g, std::int16_t styleKind, std::int16_t current) {
  EraseRect(&g.grid);
  FrameRect(&g.grid);
  // Here i is 0-based while current is 1-based. A current of 0 highlights no cell.
  for (std::int16_t i = 0; i < g.count; ++i)
    DrawGridCell(&g, static_cast<std::int16_t>(i / g.columns), static_cast<std::int16_t>(i % g.columns), g.size,
                 styleKind, i + 1 == current);
}

}  // namespace

void DrawSwatchPopup(const SwatchPopup* s) {
  if (!s) return;
  const Rect& b = s->box;
  const std::int32_t strip = b.right - 11;
  const std::int32_t centre = (b.top + b.bottom) / 2;
  Rect swatch{b.left, b.top, strip, b.bottom};
  Rect arrow{strip, b.top, b.right, b.bottom};
  EraseRect(&arrow);
  // Vertical lines that shorten from a span of 12 to 0 make an arrow pointing right.
  for (int k = 0; k <= 6; ++k) PopupLine(strip + 2 + k, centre - 6 + k, strip + 2 + k, centre + 6 - k);
  if (s->styleKind) {
    const SurfaceStyle* style = SwatchStyle(s->styles, s->current);
    DrawSwatch(style ? style->preview : nullptr, &swatch);
  } else if (const RGBColor* c = SwatchColour(s->colors, s->current)) {
    RGBForeColor(c);
    PaintRect(&swatch);
    ForeColor(blackColor);
    if (s->objectLabel) {
      // Channels run to 65535. Full green gives about 38469 and gets black text; full red gives
      // about 19595 and full blue about 7471, both below the limit, so they get white.
      const double luminance = 0.299 * c->red + 0.587 * c->green + 0.114 * c->blue;
      unsigned char word[256];
      GetIndString(word, 1054, 5);
      // An empty result falls back to a built-in Pascal string: one length byte and six letters,
      // seven bytes in all.
      if (!word[0]) std::memcpy(word, "\006Object", 7);
      UseBoldDialogFont();
      ForeColor(luminance > 20480 ? blackColor : whiteColor);
      DrawingHooks.MoveTo(gCurrentPortDC, b.left + 2, b.bottom - 3, nullptr);
      DrawString(word);
      ForeColor(blackColor);
      TextFace(0);
    }
  }
  PopupLine(strip, b.top, strip, b.bottom - 1);
  FrameRect(&b);
  // Greying comes last because it dims what has already been drawn, frame and arrow included.
  if (!s->enabled) PopupGrey(b);
}

std::int16_t TrackSwatchGrid(SwatchPopup* s) {
  if (!s || !gCurrentPortDC) return s ? s->current : 0;
  GrafPtr port = CurrentPort();
  Rect window{};
  if (port) GetPortRect(&window, port);
  SwatchGridLayout g = s->styleKind ? LayoutStyleSwatchGrid(s->styles ? CountNamedItems(s->styles) : 0, s->box, window)
                                    : LayoutColorSwatchGrid(s->colors ? s->colors->colorMode : 16,
                                                            s->colors ? s->colors->colorCount : 16, s->box, window);
  // Nothing has been inverted, saved or drawn yet, so leaving here needs no cleanup.
  if (g.size <= 0 || g.count <= 0) return s->current;
  Rect strip{s->box.right - 11, s->box.top, s->box.right, s->box.bottom};
  win32::InvertRect(gCurrentPortDC, &strip);
  // Keep what lies under the grid to put it back.
  GWorldPtr saved = nullptr;
  Rect local{0, 0, g.grid.right - g.grid.left, g.grid.bottom - g.grid.top};
  // The saved pixels use a rectangle that starts at 0, 0. If this fails, tracking still goes on
  // and the end of the function invalidates the area instead.
  if (port && NewGWorld(&saved, 32, &local, nullptr, nullptr, 0) == 0 && saved)
    CopyBits(GetPortBitMap(port), GetPortBitMap(saved), &g.grid, &local, srcCopy, nullptr);
  // Has to be set before the first cell is drawn, and is cleared after the loop because it points
  // at the caller's swatch.
  gSwatchDrawing = s;
  std::int16_t index = s->current;
  // The grid is drawn off screen in the window's coordinates and shown in one copy.
  RGBColor back{};
  GetBackColor(&back);
  GWorldPtr drawn = nullptr;
  if (port && NewGWorld(&drawn, 32, &g.grid, nullptr, nullptr, 0) == 0 && drawn) {
    CGrafPtr savedPort = nullptr;
    win32::HDC savedDC = nullptr;
    GetGWorld(&savedPort, &savedDC);
    SetGWorld(drawn, nullptr);
    // The off-screen world has its own background colour; without the window's, EraseRect would
    // fill the grid with a different one.
    RGBBackColor(&back);
    DrawSwatchGrid(g, s->styleKind, index);
    SetGWorld(savedPort, nullptr);
    CopyBits(GetPortBitMap(drawn), GetPortBitMap(port), &g.grid, &g.grid, srcCopy, nullptr);
    DisposeGWorld(drawn);
  } else {
    DrawSwatchGrid(g, s->styleKind, index);
  }
  // The mouse is looked at once even when the button is already up: a press and release
  // queued together still choose the cell they ended on.
  bool first = true;
  // A position the mouse is not expected to have, so the first pass is not mistaken for a mouse at
  // rest.
  Point last{-32768, -32768};
  while (first || StillDown()) {
    first = false;
    Point p{};
    GetMouse(&p);
    // A mouse at rest waits for the next input instead of polling.
    if (p.h == last.h && p.v == last.v) {
      win32::WaitMessage();
      continue;
    }
    last = p;
    // Outside the grid the last highlighted cell stays chosen, so letting go there still answers
    // that cell.
    if (!PopupInRect(g.grid, p)) continue;
    // The 2 is the cell offset used in DrawGridCell. Division truncates toward zero, so the frame
    // pixels at the left and top count as the first cell.
    const std::int32_t row = (p.v - g.grid.top - 2) / g.size, column = (p.h - g.grid.left - 2) / g.size;
    // The right margin can give one column too many: with 4 columns of 20, an offset of 82 gives
    // 80 / 20 = 4, which would otherwise wrap into the next row.
    if (column < 0 || column >= g.columns) continue;
    const std::int32_t k = row * g.columns + column + 1;
    // k > g.count rejects the empty places in an unfilled last row, and k == index avoids
    // redrawing the cell already highlighted.
    if (k < 1 || k > g.count || k == index) continue;
    // An index of 0 means no cell is highlighted, so there is none to restore.
    if (index >= 1)
      DrawGridCell(&g, static_cast<std::int16_t>((index - 1) / g.columns), static_cast<std::int16_t>((index - 1) % g.columns),
                   g.size, s->styleKind, 0);
    index = static_cast<std::int16_t>(k);
    DrawGridCell(&g, static_cast<std::int16_t>(row), static_cast<std::int16_t>(column), g.size, s->styleKind, 1);
  }
  gSwatchDrawing = nullptr;
  if (saved) {
    CopyBits(GetPortBitMap(saved), GetPortBitMap(port), &local, &g.grid, srcCopy, nullptr);
    DisposeGWorld(saved);
  } else {
    // Nothing was kept to put back: what lay under the grid is drawn again.
    InvalRect(&g.grid);
  }
  win32::InvertRect(gCurrentPortDC, &strip);
  if (index != s->current) {
    InvalRect(&s->box);
    s->current = index;
  }
  return index;
}

void DrawColorSwatch(const Rect* rect, const WindowColorTable* table, std::int16_t color, std::int16_t enabled) {
  if (!rect) return;
  SwatchPopup s{*rect, table, nullptr, color, 0, 0, enabled};
  DrawSwatchPopup(&s);
}

Rect PlaceColorSwatchItem(DialogPtr dialog, std::int16_t item, const Rect& swatch, UserItemProcedure draw) {
  Rect box{swatch.left, swatch.top, swatch.right + 11, swatch.bottom};
  // For a user item the handle argument carries the drawing procedure, hence the cast.
  SetDItem(dialog, item, userItem, reinterpret_cast<ItemHandle>(draw), &box);
  return box;
}

bool ColorSwatchHit(DialogPtr dialog, const EventRecord* event, const Rect& box, Point* local) {
  if (!dialog || !event || event->what != mouseDown) return false;
  GrafPtr saved = CurrentPort();
  SetPort(dialog);
  Point where = event->where;
  GlobalToLocal(&where);
  if (saved) SetPort(saved);
  // Filled in for any mouse-down event, even one that misses the box; for other events it is left
  // untouched.
  if (local) *local = where;
  return PopupInRect(box, where);
}

// The point is ignored, because TrackSwatchGrid reads the mouse itself.
std::int16_t TrackColorPopup(DialogPtr dialog, const Rect* rect, Point, const WindowColorTable* table,
                             std::int16_t current) {
  if (!rect || !table) return current;
  GrafPtr saved = CurrentPort();
  if (dialog) SetPort(dialog);
  // A temporary swatch takes the new choice, so the caller learns of it only from the return
  // value.
  SwatchPopup s{*rect, table, nullptr, current, 0, 0, 1};
  const std::int16_t chosen = TrackSwatchGrid(&s);
  // The mouse is the dialog's again once the button is up.
  if (dialog && win32::GetCapture() == dialog) win32::ReleaseCapture();
  if (saved) SetPort(saved);
  return chosen;
}

// ---------------------------------------------------------------------------------------------
// Dashed lines

std::vector<std::pair<std::int32_t, std::int32_t>> DashedLineRuns(std::int16_t kind, double length) {
  std::vector<std::pair<std::int32_t, std::int32_t>> runs;
  // Written as a negation so that a length that is not a number also gives no runs.
  if (!(length >= 0.5)) return runs;
  auto whole = [](double v) { return static_cast<std::int32_t>(RoundToInteger<long>(v)); };
  if (kind == 0) {
    runs.emplace_back(0, whole(length));
    return runs;
  }
  double dash = 7, gap = 3.5;
  switch (kind) {
    case 2: dash = 10, gap = 4; break;
    case 3: dash = 14, gap = 5; break;
    case 4: dash = 6, gap = 6; break;
    default: break;
  }
  const double period = dash + gap;
  // The line has an equal solid piece e at each end and n dashes between, so 2e + n * period + gap
  // = length. Kind 2 at length 100 gives n = 6 and e = 6: 0 to 6, 10 to 20, and so on to 80 to 90,
  // then 94 to 100.
  double n = std::floor((std::round(length) - gap) / period);
  double e = (length - n * period - gap) / 2;
  // End pieces under a quarter dash look like stray dots, so one inner dash is given up to
  // lengthen them. Kind 2 at length 90 goes from n = 6, e = 1 to n = 5, e = 8.
  if (e < dash / 4) {
    // With no inner dash to give up, the line becomes solid: kind 2 at length 5 has e = 0.5 and
    // yields 0 to 5.
    if (n < 1) {
      runs.emplace_back(0, whole(length));
      return runs;
    }
    n -= 1;
    e = (length - n * period - gap) / 2;
  }
  runs.emplace_back(0, whole(e));
  for (int i = 0; i < ClampToInteger<int>(n); ++i) {
    // Each start is computed from i and rounded only when stored, so rounding errors do not add up
    // along the line.
    const double start = e + gap + i * period;
    runs.emplace_back(whole(start), whole(start + dash));
  }
  runs.emplace_back(whole(length - e), whole(length));
  return runs;
}

void DrawDashedLine(std::int16_t kind, Point from, Point to) {
  const double dx = to.h - from.h, dy = to.v - from.v;
  const double length = std::sqrt(dx * dx + dy * dy);
  // Also keeps the divisions by length below away from zero.
  if (length < 0.5) return;
  for (const auto& [a, b] : DashedLineRuns(kind, length)) {
    // Distances become fractions of the line: on a line from (0, 0) to (30, 40), a distance of 25
    // is 0.5 and lands on (15, 20). The cap handles rounding: a length of 10.6 has a run ending at
    // 11, which would overshoot the end point.
    const double ta = std::min(1.0, a / length), tb = std::min(1.0, b / length);
    PopupLine(static_cast<int>(RoundToInteger<long>(from.h + dx * ta)), static_cast<int>(RoundToInteger<long>(from.v + dy * ta)),
              static_cast<int>(RoundToInteger<long>(from.h + dx * tb)), static_cast<int>(RoundToInteger<long>(from.v + dy * tb)));
  }
}
