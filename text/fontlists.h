// The font collections of 3D text: the TrueType font list (one entry per face,
// grouped into families), menus and name helpers for it, and the set-up of both
// collections (loaded once, at start-up under one progress window; checked against
// the system when the program comes back to the front; rebuilt on request, after
// which every project resolves its fonts again and redraws).
#pragma once

#include <cstdint>

#include "toolbox/menus.h"

struct TrueTypeFontEntry {
  std::int16_t family;      // -1 until families are assigned
  std::int16_t styleIndex;  // position within the family
  std::int16_t fontNumber;  // of the family name in the toolbox font table
  std::int16_t styleBits;   // 1 bold, 2 italic, 4 underline
  unsigned char familyName[32];  // length-prefixed
  unsigned char styleName[32];   // length-prefixed, as the system reports it
};

struct TrueTypeFontList {
  std::int16_t count;
  std::int16_t capacity;  // grown in chunks of 20
  std::int16_t familyCount;
  std::int16_t defaultEntry;
  TrueTypeFontEntry* entries;
};

extern TrueTypeFontList* gTrueTypeFontList;
// 1 at start and after a rebuild: the next load runs as a whole under one progress window.
extern std::uint8_t gFontListsPending;
// 1 at start and after a rebuild: empty collections are reported once.
extern std::uint8_t gWarnMissingFonts;
// The script code of the font tables ('SCoc' 0).
extern std::int16_t gFontScriptCode;
// The third of the program's fonts (start-up sets it), the default of the TrueType list.
extern std::int16_t gThirdFont;
// 1 while one of the text tools 360-362 runs (the tool dispatcher sets it): the font
// loads it starts keep their Stop button.
extern std::uint8_t gTextToolRunning;

constexpr std::int16_t kMissingFontAlert = 160;      // substitute the default font: OK, Cancel
constexpr std::int16_t kNoTrueTypeFontsAlert = 162;
constexpr std::int16_t kNoType1FontsAlert = 163;
constexpr std::int16_t kNoFontsAlert = 164;
constexpr std::int16_t kMissingPlainFontAlert = 168;  // plain text shows the default font: OK
constexpr std::int16_t kRebuildFontMapAlert = 170;     // OK, Cancel

// Over the common length byte by byte (unsigned difference), else the length difference; 0 equal.
int ComparePStrings(const unsigned char* a, const unsigned char* b);
// The first level's items in ascending order of their texts.
void SortMenuItems(MenuHandle menu);

// A new list of every TrueType face; null on failure or when the user stopped it.
// Without progress the families stay unassigned.
TrueTypeFontList* BuildTrueTypeFontList(std::int16_t withProgress);
void FreeFontList(TrueTypeFontList** list);
// Room for n more entries (n <= 0: 20), growth in multiples of 20; 0 or -108.
std::int16_t GrowTrueTypeFontList(TrueTypeFontList* list, std::int16_t n);
// Appends an entry (family -1) with its font number; 0 or -108. Names are length-prefixed.
std::int16_t AddTrueTypeFont(TrueTypeFontList* list, const unsigned char* familyName, const unsigned char* styleName,
                             std::int16_t styleBits);
void AssignFamilies(TrueTypeFontList* list);
// The default entry: the first present of the given name (the application's
// default text font), "Courier", "Courier New" and "Arial"; entry 0 otherwise.
void ChooseDefaultTrueTypeEntry(TrueTypeFontList* list, const unsigned char* applicationFontName);

std::int16_t GetFontStyleBits(const TrueTypeFontList* list, std::int16_t family, std::int16_t styleIndex);
std::int16_t GetFontNumber(const TrueTypeFontList* list, std::int16_t family, std::int16_t styleIndex);
// 1 when an entry has the number and bits; its family name (length-prefixed, 32 bytes) and family.
std::int16_t FindFontByNumberAndStyle(const TrueTypeFontList* list, std::int16_t fontNumber, std::int16_t styleBits,
                                      unsigned char* familyName, std::int16_t* family);
std::int16_t FindFamilyByName(const TrueTypeFontList* list, const unsigned char* name);
// 1, and the entry becomes the default, when an entry has the family name.
std::int16_t FindTrueTypeFont(TrueTypeFontList* list, const unsigned char* name);
void GetStyleNameC(const TrueTypeFontEntry* entry, char* out);

void FillFamilyMenu(MenuHandle menu, const TrueTypeFontList* list);
void FillStyleMenu(std::int16_t family, MenuHandle menu, const TrueTypeFontList* list);
// A dialog's style pop-up (a drop-down list) made afresh from the style menu filled with
// the family's styles; no rows for a family out of range.
void InstallStylePopup(DialogPtr dialog, std::int16_t item, std::int16_t family, const TrueTypeFontList* list);

// "Family-BoldOblique" into the family (length-prefixed) and the suffix's style bits.
void SplitFontStyleName(const unsigned char* name, unsigned char* family, std::int16_t* styleBits);
void FontNameToNumberAndStyle(const unsigned char* pname, std::int16_t* fontNumber, std::int16_t* styleBits);

// Loads what is not loaded of both collections: 0, -1 (TrueType list) or -2 (Type 1 table).
std::int16_t LoadFontLists();
// The collections and the window's project font table, ready: 0, the load's
// failure, -3 with no fonts at all in a model window, -1 when the table failed.
std::int16_t EnsureFontTables(std::int16_t window);
// 1 when the fonts on disk or in the system differ from the loaded collections.
std::int16_t FontMapChanged();
// Frees both collections; every project resolves its fonts again and redraws.
void RebuildFontMap();
// The alert with ^0 to ^3 (C strings, null for empty); 1 unless Cancel (item 2) ended it.
std::int16_t ShowFontAlert(std::int16_t alertId, std::int16_t kind, const char* t0, const char* t1, const char* t2,
                           const char* t3);
// Frees both collections (the end of the run, and tests); the next load starts as at start-up.
void FreeFontLists();
