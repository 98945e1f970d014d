/*
 * Builds the list of TrueType families and styles, answers lookups in it, fills font menus from it
 * and notices when the installed fonts change. LoadFontLists builds whichever of this list and the
 * Type 1 table is absent and chooses their defaults; EnsureFontTables calls it before it brings a
 * window's project table up to date. FontMapChanged compares fresh scans with the loaded data, and
 * RebuildFontMap drops that data and resolves the open projects' fonts again. Names are mostly
 * Pascal strings: a length byte, then up to 255 characters.
 */
#include "text/fontlists.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/filerefs.h"
#include "base/progress.h"
#include "base/stringlists.h"
#include "base/strings.h"
#include "model/arrays.h"
#include "model/viewhooks.h"
#include "model/windows.h"
#include "platform/win32/controls.h"
#include "platform/win32/user.h"
#include "text/fonts/type1table.h"
#include "text/fonttable.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"
#include "toolbox/fonts.h"
#include "toolbox/memory.h"
#include "toolbox/menus.h"
#include "toolbox/quickdraw.h"

// Null until LoadFontLists has built it, and again after FreeFontLists.
TrueTypeFontList* gTrueTypeFontList = nullptr;
// While this is set, LoadFontLists opens one progress window for both scans, and
// BuildTrueTypeFontList opens none of its own.
std::uint8_t gFontListsPending = 1;
// Lets LoadFontLists tell about empty lists once per load; FreeFontLists sets it again.
std::uint8_t gWarnMissingFonts = 1;
std::int16_t gFontScriptCode = 0;
// The name of this font is the first choice for the list's default entry.
std::int16_t gThirdFont = 0;
// While this is zero, the progress windows opened here have their stop control disabled.
std::uint8_t gTextToolRunning = 0;

namespace {

constexpr std::int16_t kListChunk = 20;
constexpr std::int16_t kProgressStrings = 1070;
constexpr std::int16_t kFontsReadText = 39;
constexpr std::int16_t kLoadingTrueTypeText = 40;
constexpr std::int16_t kCancelItem = 2;
constexpr std::int16_t kOutOfMemory = -108;
constexpr std::int16_t kStyleMenu = 274;

// The progress calls get the address of this counter, so it lives outside the function that
// counts.
std::int32_t gFamiliesRead = 0;

// A length-prefixed copy cut to fit a field of the given size.
void CopyPascalCut(unsigned char* out, std::size_t field, const unsigned char* source) {
  // The length byte takes one place of the field: a field of 32 holds 31 characters. A null source
  // gives an empty string.
  const std::size_t n = std::min<std::size_t>(source ? source[0] : 0, field - 1);
  out[0] = static_cast<unsigned char>(n);
  if (n) std::memcpy(out + 1, source + 1, n);
}

void ToPascal(const char* text, unsigned char* out) {
  // The length must fit one byte, hence the cut at 255. No zero is added, so out needs one byte
  // more than the text: "Courier" takes 8.
  const std::size_t n = text ? std::min<std::size_t>(std::strlen(text), 255) : 0;
  out[0] = static_cast<unsigned char>(n);
  if (n) std::memcpy(out + 1, text, n);
}

const TrueTypeFontEntry* EntryOf(const TrueTypeFontList* list, std::int16_t family, std::int16_t styleIndex) {
  // A list built without progress has a familyCount of 0, so nothing is found in it.
  if (!list || !list->entries || family < 0 || family >= list->familyCount) return nullptr;
  for (std::int16_t i = 0; i < list->count; ++i) {
    const TrueTypeFontEntry& e = list->entries[i];
    if (e.family == family && e.styleIndex == styleIndex) return &e;
  }
  return nullptr;
}

// Whether some item i < n has no item k < m the same.
template <class Same>
bool AnyUnmatched(std::int16_t n, std::int16_t m, Same same) {
  // The search goes one way only, so callers compare counts first: {A, B} against {A, B, C} has
  // nothing unmatched. Order does not matter.
  for (std::int16_t i = 0; i < n; ++i) {
    bool found = false;
    for (std::int16_t k = 0; k < m && !found; ++k) found = same(i, k);
    if (!found) return true;
  }
  return false;
}

bool Type1TableChanged(const Type1FontTable* loaded, const Type1FontTable* fresh) {
  // A scan that failed counts as no change, so the loaded table stays in use.
  if (!fresh) return false;
  // The loaded table dropped files whose names repeat; the scan keeps them.
  if (loaded->folderCount != fresh->folderCount || loaded->fileCount != fresh->fontCount) return true;
  if (AnyUnmatched(loaded->folderCount, fresh->folderCount, [&](std::int16_t i, std::int16_t k) {
        return loaded->folders[i].folder == fresh->folders[k].folder &&
               CompareFileRefs(&loaded->folders[i].ref, &fresh->folders[k].ref) == 0;
      }))
    return true;
  return AnyUnmatched(loaded->fontCount, fresh->fontCount, [&](std::int16_t i, std::int16_t k) {
    return loaded->fonts[i].folderNumber == fresh->fonts[k].folderNumber &&
           CompareFileRefs(&loaded->fonts[i].file, &fresh->fonts[k].file) == 0;
  });
}

// Whether the list was changed against a new list built without progress.
bool TrueTypeListChanged(const TrueTypeFontList* loaded, const TrueTypeFontList* fresh) {
  if (!fresh) return false;
  if (loaded->count != fresh->count) return true;
  // Family and style index are left out of the comparison, because a list built without progress
  // still has -1 and 0 there.
  return AnyUnmatched(loaded->count, fresh->count, [&](std::int16_t i, std::int16_t k) {
    const TrueTypeFontEntry& a = loaded->entries[i];
    const TrueTypeFontEntry& b = fresh->entries[k];
    return a.fontNumber == b.fontNumber && a.styleBits == b.styleBits &&
           ComparePStrings(a.familyName, b.familyName) == 0;
  });
}

}  // namespace

// Compares bytes, so case counts. When one name begins the other, the shorter comes first: "Arial"
// against "Arial Black" gives 5 - 11 = -6.
int ComparePStrings(const unsigned char* a, const unsigned char* b) {
  const int n = std::min(a[0], b[0]);
  for (int i = 1; i <= n; ++i)
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  return static_cast<int>(a[0]) - static_cast<int>(b[0]);
}

void SortMenuItems(MenuHandle menu) {
  if (!menu) return;
  const std::int16_t n = CountMItems(menu);
  unsigned char a[256], b[256];
  for (std::int16_t i = 1; i < n; ++i) {
    for (std::int16_t k = i + 1; k <= n; ++k) {
      // Item i is read again in each round because a swap may just have changed it. Only texts are
      // exchanged; marks and enabled states stay at their positions.
      GetMenuItemText(menu, i, a);
      GetMenuItemText(menu, k, b);
      if (ComparePStrings(a, b) > 0) {
        SetMenuItemText(menu, i, b);
        SetMenuItemText(menu, k, a);
      }
    }
  }
}

std::int16_t GrowTrueTypeFontList(TrueTypeFontList* list, std::int16_t n) {
  // Zero or less asks for one chunk. Growth is in whole chunks: with count and capacity both 20,
  // one more entry raises the capacity to 40.
  if (n <= 0) n = kListChunk;
  if (list->count + n <= list->capacity) return 0;
  const std::int32_t grow = RoundUpToMultiple(n, kListChunk);
  // The capacity is kept in 16 bits, so a larger one could not be stored.
  if (list->capacity + grow > 32767) return kOutOfMemory;
  // GrowArray works on a 32-bit capacity; the list's own field changes only after it succeeds.
  std::int32_t capacity = list->capacity;
  if (GrowArray(&list->entries, &capacity, sizeof(TrueTypeFontEntry), grow)) return kOutOfMemory;
  list->capacity = static_cast<std::int16_t>(capacity);
  return 0;
}

std::int16_t AddTrueTypeFont(TrueTypeFontList* list, const unsigned char* familyName, const unsigned char* styleName,
                             std::int16_t styleBits) {
  if (list->count >= list->capacity && GrowTrueTypeFontList(list, 1)) return kOutOfMemory;
  // The reference is taken after the growth, which may move the array.
  TrueTypeFontEntry& e = list->entries[list->count];
  std::memset(&e, 0, sizeof e);
  // -1 means no family yet; AssignFamilies looks for it.
  e.family = -1;
  e.styleIndex = 0;
  e.styleBits = styleBits;
  CopyPascalCut(e.familyName, sizeof e.familyName, familyName);
  CopyPascalCut(e.styleName, sizeof e.styleName, styleName);
  // The number is looked up by the name as cut to the field, not by the full one.
  GetFNum(e.familyName, &e.fontNumber);
  ++list->count;
  return 0;
}

// Numbers families by first appearance and styles within each from 0: Arial, Courier, Arial get
// families 0, 1, 0 and styles 0, 0, 1. Call it after the last font is added, since one added later
// would start another family even under a known name.
void AssignFamilies(TrueTypeFontList* list) {
  for (std::int16_t i = 0; i < list->count; ++i) {
    TrueTypeFontEntry& e = list->entries[i];
    if (e.family != -1) continue;
    e.family = list->familyCount++;
    e.styleIndex = 0;
    std::int16_t style = 1;
    for (std::int16_t k = i + 1; k < list->count; ++k) {
      TrueTypeFontEntry& o = list->entries[k];
      if (o.family == -1 && ComparePStrings(o.familyName, e.familyName) == 0) {
        o.family = e.family;
        o.styleIndex = style++;
      }
    }
  }
}

void ChooseDefaultTrueTypeEntry(TrueTypeFontList* list, const unsigned char* applicationFontName) {
  list->defaultEntry = 0;
  unsigned char name[256];
  // FindTrueTypeFont sets defaultEntry itself when it finds the name, so returning is enough here
  // and in the loop below.
  if (applicationFontName && applicationFontName[0] && FindTrueTypeFont(list, applicationFontName)) return;
  for (const char* preferred : {"Courier", "Courier New", "Arial"}) {
    ToPascal(preferred, name);
    if (FindTrueTypeFont(list, name)) return;
  }
  // Entry 0 is the fallback even for an empty list, so check count before using defaultEntry.
  list->defaultEntry = 0;
}

// Returns null when memory runs out or the user stops the scan. Without progress it cannot be
// stopped and leaves the families unassigned, which is enough for TrueTypeListChanged.
TrueTypeFontList* BuildTrueTypeFontList(std::int16_t withProgress) {
  auto* list = reinterpret_cast<TrueTypeFontList*>(NewPtrClear(sizeof(TrueTypeFontList)));
  if (!list) {
    MemError();
    return nullptr;
  }
  std::int32_t families = 0;
  CountFontFamilies(2, &families);
  // When the lists are pending, LoadFontLists already has a window open and this scan is one phase
  // in it.
  const bool ownWindow = withProgress && !gFontListsPending;
  if (withProgress) {
    if (ownWindow) {
      OpenProgressWindow(1, 0, 1);
      if (!gTextToolRunning) SetProgressStopState(kProgressStopDisabled);
    }
    gFamiliesRead = 0;
    SetProgressCountLabel(GetIndCString(kProgressStrings, kFontsReadText), &gFamiliesRead, nullptr);
    BeginProgressPhase(0, families, &gFamiliesRead, GetIndPString(kProgressStrings, kLoadingTrueTypeText));
  }
  // Frees the partial list, but closes the progress window only if it was opened here; a shared
  // one is closed by LoadFontLists.
  auto fail = [&]() -> TrueTypeFontList* {
    FreeFontList(&list);
    if (ownWindow) CloseProgressWindow(0);
    return nullptr;
  };
  // Families and their styles are both numbered from 1 in these calls.
  for (std::int32_t b = 1; b <= families; ++b) {
    unsigned char family[256];
    GetFontFamilyName(2, b, family);
    std::int32_t faces = 0;
    CountFamilyStyles(family, &faces);
    for (std::int32_t i = 1; i <= faces; ++i) {
      unsigned char style[256];
      std::int16_t bits = 0;
      GetFamilyStyle(family, i, style, &bits);
      if (AddTrueTypeFont(list, family, style, bits)) return fail();
      if (withProgress && UserAborted()) return fail();
    }
    if (withProgress) ++gFamiliesRead;
  }
  if (!withProgress) return list;
  AssignFamilies(list);
  if (ownWindow)
    CloseProgressWindow(0);
  else
    FinishProgressPhase();
  return list;
}

// Clears the caller's pointer too, so a second call does nothing. The entries go first, as their
// address is stored in the list block.
void FreeFontList(TrueTypeFontList** list) {
  if (!list || !*list) return;
  if ((*list)->entries) DisposePtr(reinterpret_cast<Ptr>((*list)->entries));
  DisposePtr(reinterpret_cast<Ptr>(*list));
  *list = nullptr;
}

std::int16_t GetFontStyleBits(const TrueTypeFontList* list, std::int16_t family, std::int16_t styleIndex) {
  const TrueTypeFontEntry* e = EntryOf(list, family, styleIndex);
  // An unknown font gives 0, the same as a face with no style bits.
  return e ? e->styleBits : 0;
}

std::int16_t GetFontNumber(const TrueTypeFontList* list, std::int16_t family, std::int16_t styleIndex) {
  const TrueTypeFontEntry* e = EntryOf(list, family, styleIndex);
  return e ? e->fontNumber : 0;
}

// Returns 1 on a match. Either output may be null, familyName needs 32 bytes, and both stay
// untouched when nothing matches.
std::int16_t FindFontByNumberAndStyle(const TrueTypeFontList* list, std::int16_t fontNumber, std::int16_t styleBits,
                                      unsigned char* familyName, std::int16_t* family) {
  if (!list) return 0;
  for (std::int16_t i = 0; i < list->count; ++i) {
    const TrueTypeFontEntry& e = list->entries[i];
    if (e.fontNumber != fontNumber || e.styleBits != styleBits) continue;
    if (familyName) CopyPascalCut(familyName, 32, e.familyName);
    if (family) *family = e.family;
    return 1;
  }
  return 0;
}

std::int16_t FindFamilyByName(const TrueTypeFontList* list, const unsigned char* name) {
  if (!list || !name) return 0;
  for (std::int16_t i = 0; i < list->count; ++i)
    if (ComparePStrings(list->entries[i].familyName, name) == 0) return list->entries[i].family;
  // An unknown name gives 0, which is also the number of the first family.
  return 0;
}

// Besides answering 1 or 0, a match becomes the list's default entry; a miss leaves the default
// alone.
std::int16_t FindTrueTypeFont(TrueTypeFontList* list, const unsigned char* name) {
  if (!list || !name) return 0;
  for (std::int16_t i = 0; i < list->count; ++i)
    if (ComparePStrings(list->entries[i].familyName, name) == 0) {
      list->defaultEntry = i;
      return 1;
    }
  return 0;
}

void GetStyleNameC(const TrueTypeFontEntry* entry, char* out) { PascalToCString(entry->styleName, out); }

void FillFamilyMenu(MenuHandle menu, const TrueTypeFontList* list) {
  if (!menu || !list) return;
  std::int16_t item = 0;
  for (std::int16_t family = 0; family < list->familyCount; ++family) {
    for (std::int16_t i = 0; i < list->count; ++i) {
      if (list->entries[i].family != family) continue;
      AppendMenu(menu, list->entries[i].familyName);
      // Items are counted from 1, so the menu has to be empty on entry for the right ones to be
      // enabled.
      EnableItem(menu, ++item);
      break;
    }
  }
  // After sorting, an item's position no longer tells its family number; FindFamilyByName gets it
  // from the text.
  SortMenuItems(menu);
}

void FillStyleMenu(std::int16_t family, MenuHandle menu, const TrueTypeFontList* list) {
  if (!menu || !list) return;
  // Style indexes have no gaps, so the first miss ends the family. The menu is not sorted: in an
  // empty one, style 0 becomes item 1.
  for (std::int16_t style = 0;; ++style) {
    const TrueTypeFontEntry* e = EntryOf(list, family, style);
    if (!e) break;
    AppendMenu(menu, e->styleName);
  }
}

void InstallStylePopup(DialogPtr dialog, std::int16_t item, std::int16_t family, const TrueTypeFontList* list) {
  win32::SendDlgItemMessageA(dialog, item, win32::CB_RESETCONTENT, 0, 0);
  MenuHandle menu = GetMenu(kStyleMenu);
  if (!menu) return;
  // A negative family adds no styles, so the box shows just the items the menu resource brings
  // along.
  if (family >= 0) FillStyleMenu(family, menu, list);
  for (std::int16_t i = 1, n = CountMItems(menu); i <= n; ++i) {
    unsigned char text[256] = {0};
    GetMenuItemText(menu, i, text);
    char row[256];
    PascalToCString(text, row);
    win32::SendDlgItemMessageA(dialog, item, win32::CB_ADDSTRING, 0, reinterpret_cast<win32::LPARAM>(row));
  }
  // The menu served only to collect the rows.
  DisposeMenu(menu);
}

// Splits at the first hyphen: "Times-BoldItalic" gives "Times" and 1 + 2 = 3. Without a hyphen the
// whole name is the family and the bits are 0; a null name gives an empty family.
void SplitFontStyleName(const unsigned char* name, unsigned char* family, std::int16_t* styleBits) {
  *styleBits = 0;
  const int n = name ? name[0] : 0;
  int hyphen = -1;
  for (int i = 1; i <= n && hyphen < 0; ++i)
    if (name[i] == '-') hyphen = i;
  const int familyLength = hyphen < 0 ? n : hyphen - 1;
  family[0] = static_cast<unsigned char>(familyLength);
  if (familyLength) std::memcpy(family + 1, name + 1, static_cast<std::size_t>(familyLength));
  if (hyphen < 0) return;
  std::string suffix(reinterpret_cast<const char*>(name + hyphen + 1), static_cast<std::size_t>(n - hyphen));
  for (char& c : suffix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Words are found anywhere in the upper-cased suffix, so "SemiBold" counts as bold too. The bits
  // are QuickDraw's style bits; 8, outline, is not looked for.
  auto has = [&](const char* word) { return suffix.find(word) != std::string::npos; };
  if (has("BOLD")) *styleBits |= 1;
  if (has("OBLIQUE") || has("SLANT") || has("ITALIC")) *styleBits |= 2;
  if (has("UNDERLINE")) *styleBits |= 4;
  if (has("SHADOW")) *styleBits |= 16;
}

void FontNameToNumberAndStyle(const unsigned char* pname, std::int16_t* fontNumber, std::int16_t* styleBits) {
  // No name means the application font with style bit 1, the one SplitFontStyleName sets for bold.
  if (!pname || pname[0] == 0) {
    *fontNumber = GetAppFont();
    *styleBits = 1;
    return;
  }
  unsigned char family[256];
  SplitFontStyleName(pname, family, styleBits);
  GetFNum(family, fontNumber);
}

// Returns 0 if the alert ended with item 2 and 1 otherwise. Null texts become empty parameters,
// and the current port is put back afterwards.
std::int16_t ShowFontAlert(std::int16_t alertId, std::int16_t kind, const char* t0, const char* t1, const char* t2,
                           const char* t3) {
  unsigned char p[4][256];
  ToPascal(t0, p[0]);
  ToPascal(t1, p[1]);
  ToPascal(t2, p[2]);
  ToPascal(t3, p[3]);
  ParamText(p[0], p[1], p[2], p[3]);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  const std::int16_t item = ShowAlert(alertId, kind);
  if (saved) SetPort(saved);
  return item == kCancelItem ? 0 : 1;
}

// Returns 0, -1 if the TrueType list failed or was stopped, or -2 for the Type 1 table. What is
// already loaded is kept, so a call after -2 goes on with the Type 1 table alone.
std::int16_t LoadFontLists() {
  // Remembered here because the flag must stay set during the scans and is cleared only once the
  // shared window is closed.
  const bool whole = gFontListsPending != 0;
  if (whole) {
    OpenProgressWindow(3, 0, 1);
    if (!gTextToolRunning) SetProgressStopState(kProgressStopDisabled);
  }
  std::int16_t folder = 0;
  // The default folder is saved and put back after the scans, whether they succeed or not.
  const bool haveFolder = GetVol(nullptr, &folder) == noErr;
  std::int16_t err = 0;
  if (!gTrueTypeFontList) {
    TrueTypeFontList* list = BuildTrueTypeFontList(1);
    SpinBusyCursor(2);
    if (!list) {
      err = -1;
    } else {
      unsigned char name[256];
      GetFontName(gThirdFont, name);
      ChooseDefaultTrueTypeEntry(list, name);
      // The global is set only when the list is complete and has its default.
      gTrueTypeFontList = list;
    }
  }
  if (!err && !gType1FontTable) {
    Type1FontTable* table = BuildType1FontTable(1);
    if (!table) {
      err = -2;
    } else {
      unsigned char courier[8];
      ToPascal("Courier", courier);
      const std::int16_t found = FindType1FontByName(courier, table);
      // A negative result means Courier was not found; font 0 is then the default.
      table->defaultFont = found < 0 ? 0 : found;
      gType1FontTable = table;
    }
  }
  if (haveFolder) SetVol(nullptr, folder);
  if (whole) {
    CloseProgressWindow(0);
    // Cleared after a failure too, so on a new try BuildTrueTypeFontList opens its own window.
    gFontListsPending = 0;
  }
  if (err) return err;
  // An empty list is no error here: it is told once and the load still returns 0.
  if (gWarnMissingFonts) {
    if (gTrueTypeFontList->count == 0) ShowFontAlert(kNoTrueTypeFontsAlert, 2, nullptr, nullptr, nullptr, nullptr);
    if (gType1FontTable->fontCount == 0) ShowFontAlert(kNoType1FontsAlert, 2, nullptr, nullptr, nullptr, nullptr);
    gWarnMissingFonts = 0;
  }
  return 0;
}

std::int16_t EnsureFontTables(std::int16_t window) {
  // This comes first because the checks below read both lists, which exist only after a successful
  // load.
  if (std::int16_t err = LoadFontLists()) return err;
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return -1;
  const WindowRecord& w = gWindowRecords[window];
  // One kind of font is enough; only a model window with neither is refused, with -3.
  if (w.kind == kModelWindowKind && gTrueTypeFontList->count == 0 && gType1FontTable->fontCount == 0) {
    ShowFontAlert(kNoFontsAlert, 2, nullptr, nullptr, nullptr, nullptr);
    return -3;
  }
  ProjectFontTable* table = ProjectFontTableOf(window);
  if (!table) return -1;
  // State 0 means the project's table must be created, state 2 that it must be matched with the
  // lists again; RebuildFontMap sets 2.
  if (table->state == 0 && CreateProjectFontTable(window)) return -1;
  if (table->state == 2 && SyncProjectFontTable(window)) return -1;
  return 0;
}

// Leaves the loaded lists as they are and frees its own scans. A list that is not loaded counts as
// unchanged, and the TrueType scan is skipped once the Type 1 table differs.
std::int16_t FontMapChanged() {
  bool changed = false;
  if (gType1FontTable) {
    Type1FontTable* scan = BuildType1FontTable(0);
    changed = Type1TableChanged(gType1FontTable, scan);
    FreeType1FontTable(&scan);
  }
  if (!changed && gTrueTypeFontList) {
    TrueTypeFontList* fresh = BuildTrueTypeFontList(0);
    changed = TrueTypeListChanged(gTrueTypeFontList, fresh);
    FreeFontList(&fresh);
  }
  return changed ? 1 : 0;
}

void RebuildFontMap() {
  GrafPtr saved = nullptr;
  GetPort(&saved);
  FreeFontLists();
  // The scratch buffer holds a 1 for each slot not yet handled. Windows sharing a project form a
  // ring through nextWindow, so with 2, 3 and 5 in one ring, the visit at 2 clears all three and
  // the project is resolved once.
  if (gWindowRecords && FillScratchBuffer(gWindowSlotCount, 1) == 0) {
    for (std::int16_t s = 2; s <= gHighestWindowSlot && s < gWindowSlotCount; ++s) {
      WindowRecord& w = gWindowRecords[s];
      if (w.slotState != kSlotShown || !gScratchBuffer[s]) continue;
      ProjectFontTable* table = ProjectFontTableOf(s);
      // A table in state 0 was not created yet, so there is nothing to resolve or redraw for it.
      const bool resolved = table && table->state != 0;
      if (resolved) {
        table->state = 2;
        ResolveProjectFonts(s);
      }
      std::int16_t r = s;
      // The step limit and the range check below end the walk even if the links do not lead back
      // to s.
      for (std::int16_t steps = 0; steps < gWindowSlotCount; ++steps) {
        WindowRecord& ring = gWindowRecords[r];
        if (resolved && ring.window) {
          SetPort(ring.window);
          if (auto f = gModelViewNotices->invalidateViewRect) f(ring.redrawBuffer, &ring.drawingRect);
          ring.recomputeDisplay = 1;
        }
        // Cleared for unresolved projects as well, so the outer loop does not walk the same ring
        // again.
        gScratchBuffer[r] = 0;
        r = ring.nextWindow;
        if (r == s || r < 0 || r >= gWindowSlotCount) break;
      }
    }
  }
  if (saved) SetPort(saved);
}

// Both flags are set again so that the next LoadFontLists acts like the first: one window for both
// scans, and a new warning if a list is empty.
void FreeFontLists() {
  FreeFontList(&gTrueTypeFontList);
  FreeType1FontTable(&gType1FontTable);
  gWarnMissingFonts = 1;
  gFontListsPending = 1;
}
