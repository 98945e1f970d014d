/*
 * Keeps a font table per project window and translates between it and the installed fonts in
 * gTrueTypeFontList and gType1FontTable. Text objects refer to fonts by index into the project
 * table, so entries are appended or updated here but not moved. Names, with style bits for
 * TrueType, tie an entry to an installed font; listIndex and tableIndex cache that link, and a
 * negative value leads to the default font. The state field decides the work: 0 lets the table be
 * created, 2 asks for a sync, and both end at 1.
 */
#include "text/fonttable.h"

#include <cstdio>
#include <cstring>

#include "base/strings.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "model/windows.h"
#include "text/fontlists.h"
#include "text/fonts/type1table.h"
#include "model/styleruns.h"
#include "toolbox/memory.h"
#include "toolbox/pens.h"

namespace {

// A copy of the array with one more entry at its end; false (array untouched) when memory ran short.
template <class T>
bool AppendEntry(T** array, std::int16_t* count, const T& entry) {
  // Counts and indexes are signed 16-bit, so a table stops growing at 32767 entries.
  if (*count >= 32767) return false;
  auto* grown = reinterpret_cast<T*>(NewPtr(static_cast<std::uint32_t>(sizeof(T)) * (*count + 1)));
  if (!grown) {
    MemError();
    return false;
  }
  if (*count > 0) std::memcpy(grown, *array, sizeof(T) * static_cast<std::size_t>(*count));
  // The entry is copied before the old block goes, so it may itself lie in the old array. Pointers
  // and references into that array are dead once this function succeeds.
  grown[*count] = entry;
  if (*array) DisposePtr(reinterpret_cast<Ptr>(*array));
  *array = grown;
  ++*count;
  return true;
}

template <class T>
void Dispose(T** p) {
  if (*p) DisposePtr(reinterpret_cast<Ptr>(*p));
  *p = nullptr;
}

// The name cut to the field, the rest of the field zero (the field goes to files whole).
void CopyName(char* out, std::size_t field, const char* name) {
  // One byte is held back for the terminator: an 80-byte field takes at most 79 characters. A null
  // name leaves the field all zero.
  const std::size_t n = name ? strnlen(name, field - 1) : 0;
  std::memset(out, 0, field);
  if (n) std::memcpy(out, name, n);
}

// The index must be valid for the current list; it is stored as listIndex, linking the new entry
// to its installed font at once.
ProjectTrueTypeFont EntryFromList(std::int16_t i) {
  const TrueTypeFontEntry& e = gTrueTypeFontList->entries[i];
  ProjectTrueTypeFont f{};
  f.family = e.family;
  f.styleIndex = e.styleIndex;
  f.fontNumber = e.fontNumber;
  f.styleBits = e.styleBits;
  PascalToCString(e.familyName, f.familyName);
  PascalToCString(e.styleName, f.styleName);
  f.listIndex = i;
  return f;
}

ProjectType1Font EntryFromType1(std::int16_t i) {
  ProjectType1Font f{};
  f.tableIndex = i;
  CopyName(f.name, sizeof f.name, gType1FontTable->fonts[i].fontName);
  return f;
}

bool ValidTrueType(const ProjectFontTable* table, std::int16_t index) {
  return table && table->trueTypeFonts && index >= 0 && index < table->trueTypeCount;
}

bool ValidType1(const ProjectFontTable* table, std::int16_t index) {
  return table && table->type1Fonts && index >= 0 && index < table->type1Count;
}

// The entry of the TrueType list a table entry stands for: its own, or the default when missing.
const TrueTypeFontEntry* ListEntryFor(const ProjectFontTable* table, std::int16_t index) {
  const TrueTypeFontList* list = gTrueTypeFontList;
  if (!list || list->count <= 0) return nullptr;
  // Falls back in steps: the entry's own listIndex, then the list's default, then entry 0. Null is
  // returned only when the list is absent or empty, so callers need no other check.
  std::int16_t i = ValidTrueType(table, index) ? table->trueTypeFonts[index].listIndex : -1;
  if (i < 0 || i >= list->count) i = list->defaultEntry;
  if (i < 0 || i >= list->count) i = 0;
  return &list->entries[i];
}

// The table entry of a list entry, appended when the table lacks it; -1 when memory ran short.
std::int16_t EntryForListEntry(ProjectFontTable* table, std::int16_t listIndex) {
  const TrueTypeFontEntry& e = gTrueTypeFontList->entries[listIndex];
  char name[64];
  PascalToCString(e.familyName, name);
  // Matched by family name and style bits rather than by listIndex, so an entry that came from
  // another list order is reused instead of doubled.
  std::int16_t found = FindProjectFontEntry(table, kFontKindTrueType, e.styleBits, name);
  if (found >= 0) return found;
  if (!AppendEntry(&table->trueTypeFonts, &table->trueTypeCount, EntryFromList(listIndex))) return -1;
  return static_cast<std::int16_t>(table->trueTypeCount - 1);
}

// Only the low six bits of kind are compared: 0x41 gives 1 and counts as plain, 0x42 gives 2 and
// does not.
bool IsPlainText(const TextObjectRecord* text) { return (text->kind & 0x3F) <= 1; }

}  // namespace

std::int16_t CreateProjectFontTable(std::int16_t window) {
  ProjectFontTable* table = ProjectFontTableOf(window);
  if (!table) return -1;
  // A table in any other state is left as it is, and the call still counts as a success.
  if (table->state != 0) return 0;
  ProjectFontTable made{};
  const std::int16_t tt = gTrueTypeFontList ? gTrueTypeFontList->count : 0;
  const std::int16_t t1 = gType1FontTable ? gType1FontTable->fontCount : 0;
  // One entry more than needed, so the request is never zero bytes when no font of a kind is
  // installed.
  made.trueTypeFonts = reinterpret_cast<ProjectTrueTypeFont*>(NewPtr(sizeof(ProjectTrueTypeFont) * (tt + 1)));
  made.type1Fonts = reinterpret_cast<ProjectType1Font*>(NewPtr(sizeof(ProjectType1Font) * (t1 + 1)));
  if (!made.trueTypeFonts || !made.type1Fonts) {
    MemError();
    Dispose(&made.trueTypeFonts);
    Dispose(&made.type1Fonts);
    return -1;
  }
  // In a fresh table an entry's index equals its index in the installed list. Later appends and
  // list changes can end that, so other code must go through listIndex or tableIndex.
  for (std::int16_t i = 0; i < tt; ++i) made.trueTypeFonts[i] = EntryFromList(i);
  for (std::int16_t i = 0; i < t1; ++i) made.type1Fonts[i] = EntryFromType1(i);
  made.trueTypeCount = tt;
  made.type1Count = t1;
  // The old contents are freed only after both arrays are built, so running out of memory leaves
  // the window's table untouched.
  FreeProjectFontTable(window, 1);
  *table = made;
  table->state = 1;
  return 0;
}

std::int16_t SyncProjectFontTable(std::int16_t window) {
  ProjectFontTable* table = ProjectFontTableOf(window);
  if (!table) return -1;
  // Only state 2 asks for this work; states 0 and 1 return success without touching the table.
  if (table->state != 2) return 0;
  for (std::int16_t i = 0; gTrueTypeFontList && i < gTrueTypeFontList->count; ++i) {
    const TrueTypeFontEntry& e = gTrueTypeFontList->entries[i];
    char name[64];
    PascalToCString(e.familyName, name);
    const std::int16_t found = FindProjectFontEntry(table, kFontKindTrueType, e.styleBits, name);
    // A known font keeps its place, because text objects hold its index, and only its font number
    // is refreshed. The cached listIndex is not touched here; ResolveProjectFonts sets it.
    if (found >= 0)
      table->trueTypeFonts[found].fontNumber = e.fontNumber;
    else if (!AppendEntry(&table->trueTypeFonts, &table->trueTypeCount, EntryFromList(i)))
      return -1;
  }
  for (std::int16_t i = 0; gType1FontTable && i < gType1FontTable->fontCount; ++i) {
    if (FindProjectFontEntry(table, kFontKindType1, 0, gType1FontTable->fonts[i].fontName) >= 0) continue;
    // A failed append leaves state at 2, so a later call starts over; fonts already added are then
    // found by name and not added twice.
    if (!AppendEntry(&table->type1Fonts, &table->type1Count, EntryFromType1(i))) return -1;
  }
  table->state = 1;
  return 0;
}

std::int16_t ResolveProjectFonts(std::int16_t window) {
  if (EnsureFontTables(window)) return -1;
  ProjectFontTable* table = ProjectFontTableOf(window);
  for (std::int16_t i = 0; i < table->trueTypeCount; ++i) {
    ProjectTrueTypeFont& f = table->trueTypeFonts[i];
    // The cached index is looked up again by name and style bits, because positions in the
    // installed list can differ from when the entry was made. A font not found gets -1, which
    // later makes ListEntryFor pick the default.
    f.listIndex = FindTrueTypeEntry(f.familyName, f.styleBits);
    // Flag 1 limits the alert to fonts used by plain text objects. The answer is ignored, since
    // the entry stays in the table either way.
    if (f.listIndex < 0 && IsFontInUse(window, kFontKindTrueType, i, 1)) FontMissingAlert(table, 0, i, 0);
  }
  for (std::int16_t i = 0; i < table->type1Count; ++i) {
    ProjectType1Font& f = table->type1Fonts[i];
    // Type 1 entries are matched by name alone; -1 makes ResolveType1Font fall back to the default
    // font.
    f.tableIndex = FindType1FontIndex(f.name);
    if (f.tableIndex < 0 && IsFontInUse(window, kFontKindType1, i, 1)) FontMissingAlert(table, 1, i, 0);
  }
  return 0;
}

// Rewrites the font indexes of a text record that moves between windows, since an index means
// something only in its own project table. If the font at source index 5 stands at index 2 in the
// target, the record ends with 2. A font the target lacks is appended there first.
std::int16_t CopyTextFonts(std::int16_t sourceWindow, std::int16_t targetWindow, TextObjectRecord* record) {
  const ProjectFontTable* source = ProjectFontTableOf(sourceWindow);
  if (!source || source->state == 0 || !record) return 0;
  // The target's tables are made ready before the pointer to them is used.
  if (std::int16_t err = EnsureFontTables(targetWindow)) return err;
  ProjectFontTable* target = ProjectFontTableOf(targetWindow);
  if (record->fontKind == kFontKindType1) {
    if (!ValidType1(source, record->fontIndex)) return 0;
    const ProjectType1Font& f = source->type1Fonts[record->fontIndex];
    std::int16_t found = FindProjectFontEntry(target, kFontKindType1, 0, f.name);
    if (found < 0) {
      ProjectType1Font copy = f;
      // The copied tableIndex is replaced by a fresh lookup, so the target does not inherit a link
      // the source resolved earlier.
      copy.tableIndex = FindType1FontIndex(copy.name);
      if (!AppendEntry(&target->type1Fonts, &target->type1Count, copy)) return 0;
      found = static_cast<std::int16_t>(target->type1Count - 1);
    }
    record->fontIndex = found;
    return 0;
  }
  if (record->fontKind != kFontKindTrueType || !record->styleRuns || !record->styleRuns->styles) return 0;
  TextStyleRuns* runs = record->styleRuns;
  // lastStyle is an inclusive index: 3 visits styles 0 to 3 and -1 visits none. The capacity test
  // stops the loop at the end of the block if lastStyle is larger.
  for (std::int16_t s = 0; s <= runs->lastStyle && s < runs->styleCapacity; ++s) {
    TextStyleEntry& style = runs->styles[s];
    // An index outside the source table names no font to carry over, so the style is left as it
    // is.
    if (!ValidTrueType(source, style.font)) continue;
    const ProjectTrueTypeFont& f = source->trueTypeFonts[style.font];
    std::int16_t found = FindProjectFontEntry(target, kFontKindTrueType, f.styleBits, f.familyName);
    if (found < 0) {
      ProjectTrueTypeFont copy = f;
      copy.listIndex = FindTrueTypeEntry(copy.familyName, copy.styleBits);
      if (!AppendEntry(&target->trueTypeFonts, &target->trueTypeCount, copy)) continue;
      found = static_cast<std::int16_t>(target->trueTypeCount - 1);
    }
    style.font = found;
  }
  return 0;
}

std::int16_t FindType1FontIndex(const char* name) {
  if (!gType1FontTable || !name) return -1;
  for (std::int16_t i = 0; i < gType1FontTable->fontCount; ++i)
    if (std::strcmp(gType1FontTable->fonts[i].fontName, name) == 0) return i;
  return -1;
}

std::int16_t FindTrueTypeEntry(const char* name, std::int16_t styleBits) {
  if (!gTrueTypeFontList || !name) return -1;
  unsigned char pname[256];
  // The list stores length-prefixed family names, so the C string is converted once before the
  // loop.
  CToPascalString(name, pname);
  for (std::int16_t i = 0; i < gTrueTypeFontList->count; ++i) {
    const TrueTypeFontEntry& e = gTrueTypeFontList->entries[i];
    // Family name and style bits must both match; a family that has only other styles installed
    // counts as missing.
    if (e.styleBits == styleBits && ComparePStrings(e.familyName, pname) == 0) return i;
  }
  return -1;
}

// Looks in the project's own entries, where names are C strings, unlike FindTrueTypeEntry, which
// searches the installed list. styleBits is ignored for Type 1, and an unknown kind gives -1.
std::int16_t FindProjectFontEntry(const ProjectFontTable* table, std::int16_t kind, std::int16_t styleBits,
                                  const char* name) {
  if (!table || !name) return -1;
  if (kind == kFontKindTrueType) {
    for (std::int16_t i = 0; table->trueTypeFonts && i < table->trueTypeCount; ++i)
      if (table->trueTypeFonts[i].styleBits == styleBits && std::strcmp(table->trueTypeFonts[i].familyName, name) == 0)
        return i;
  } else if (kind == kFontKindType1) {
    for (std::int16_t i = 0; table->type1Fonts && i < table->type1Count; ++i)
      if (std::strcmp(table->type1Fonts[i].name, name) == 0) return i;
  }
  return -1;
}

// The reference is a project table index, so the styles must not be in the form
// StylesToFontNumbers leaves.
std::int16_t StyleRunsUseFont(const TextStyleRuns* runs, std::int16_t reference) {
  if (!runs || !runs->styles) return 0;
  for (std::int16_t s = 0; s <= runs->lastStyle && s < runs->styleCapacity; ++s)
    if (runs->styles[s].font == reference) return 1;
  return 0;
}

std::int16_t IsFontInUse(std::int16_t window, std::int16_t kind, std::int16_t reference, std::int16_t flags) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return 0;
  const ProjectModel& p = gWindowRecords[window].project;
  if (!p.objects || !p.lastObject) return 0;
  // lastObject points to an inclusive index, so the object at that index is examined too.
  for (std::int32_t i = 0; i <= *p.lastObject; ++i) {
    const TextObjectRecord* text = p.objects[i].text;
    if (!text || text->fontKind != kind) continue;
    // Bit 1 of flags admits plain text objects and bit 2 the others, so 3 searches both and 0
    // finds nothing.
    if (!(flags & (IsPlainText(text) ? 1 : 2))) continue;
    // A Type 1 object has one font for the whole text, while TrueType fonts are set per style.
    if (kind == kFontKindType1 ? text->fontIndex == reference : StyleRunsUseFont(text->styleRuns, reference) != 0)
      return 1;
  }
  return 0;
}

void SelectProjectFont(const ProjectFontTable* table, std::int16_t index) {
  // A missing font is drawn with the default's number and style bits; with no list at all the
  // port's current font stays.
  const TrueTypeFontEntry* e = ListEntryFor(table, index);
  if (!e) return;
  TextFont(e->fontNumber);
  TextFace(e->styleBits);
}

std::int16_t ResolveType1Font(const ProjectFontTable* table, std::int16_t index) {
  if (!gType1FontTable || gType1FontTable->fontCount <= 0) return -1;
  const std::int16_t i = ValidType1(table, index) ? table->type1Fonts[index].tableIndex : -1;
  // The cached index is checked against the present count, because the table may have become
  // shorter since it was stored.
  if (i >= 0 && i < gType1FontTable->fontCount) return i;
  const std::int16_t d = gType1FontTable->defaultFont;
  // Passing a null table and -1 leads straight here, which is how FontMissingAlert learns the
  // default font.
  return d >= 0 && d < gType1FontTable->fontCount ? d : 0;
}

// Turns project indexes into font numbers with real style bits; StylesToProjectFonts goes the
// other way. Calling it twice on the same runs would read font numbers as table indexes.
void StylesToFontNumbers(const ProjectFontTable* table, TextStyleRuns* runs) {
  if (!runs || !runs->styles) return;
  for (std::int16_t s = 0; s <= runs->lastStyle && s < runs->styleCapacity; ++s) {
    TextStyleEntry& style = runs->styles[s];
    if (ValidTrueType(table, style.font) && table->trueTypeFonts[style.font].listIndex >= 0) {
      // The number comes from the project entry, the copy that SyncProjectFontTable refreshes, and
      // not from the installed list.
      const ProjectTrueTypeFont& f = table->trueTypeFonts[style.font];
      style.font = f.fontNumber;
      style.style = static_cast<std::uint8_t>(f.styleBits);
    } else if (const TrueTypeFontEntry* e = ListEntryFor(table, style.font)) {
      style.font = e->fontNumber;
      style.style = static_cast<std::uint8_t>(e->styleBits);
    }
  }
}

void StylesToProjectFonts(const ProjectFontTable* table, TextStyleRuns* runs) {
  const TrueTypeFontList* list = gTrueTypeFontList;
  if (!runs || !runs->styles || !list || list->count <= 0) return;
  // Fonts the table lacks are appended to it, so the table passed in can change and its array can
  // move in spite of the const. It must not be null once the list has entries.
  auto* writable = const_cast<ProjectFontTable*>(table);
  for (std::int16_t s = 0; s <= runs->lastStyle && s < runs->styleCapacity; ++s) {
    TextStyleEntry& style = runs->styles[s];
    std::int16_t listIndex = list->defaultEntry;
    for (std::int16_t i = 0; i < list->count; ++i)
      if (list->entries[i].fontNumber == style.font && list->entries[i].styleBits == style.style) {
        listIndex = i;
        break;
      }
    if (listIndex < 0 || listIndex >= list->count) listIndex = 0;
    const std::int16_t entry = EntryForListEntry(writable, listIndex);
    if (entry >= 0) style.font = entry;
    // Marks the style as holding a project index; the real style bits now come from the table
    // entry.
    style.style = kProjectFontStyle;
  }
}

std::int16_t CheckTextFonts(ProjectFontTable* table, TextStyleRuns* runs) {
  const TrueTypeFontList* list = gTrueTypeFontList;
  if (!runs || !runs->styles || !list || list->count <= 0) return 0;
  std::int16_t replaced = 0;
  for (std::int16_t s = 0; s <= runs->lastStyle && s < runs->styleCapacity; ++s) {
    TextStyleEntry& style = runs->styles[s];
    // Present means a valid table entry whose cached link still falls inside the installed list.
    const bool present = ValidTrueType(table, style.font) && table->trueTypeFonts[style.font].listIndex >= 0 &&
                         table->trueTypeFonts[style.font].listIndex < list->count;
    if (present) continue;
    // A zero answer ends the check with -1, but styles already replaced stay replaced. The alert
    // comes once per missing style, so two styles with the same missing font ask twice.
    if (!FontMissingAlert(table, kFontKindTrueType, style.font, 1)) return -1;
    std::int16_t d = list->defaultEntry;
    if (d < 0 || d >= list->count) d = 0;
    const std::int16_t entry = EntryForListEntry(table, d);
    if (entry >= 0) {
      style.font = entry;
      // Set only when a style really changed, so the caller can tell 1, something was replaced,
      // from 0, nothing was.
      replaced = 1;
    }
  }
  return replaced;
}

std::int16_t FontMissingAlert(const ProjectFontTable* table, std::int16_t kind, std::int16_t entry,
                              std::int16_t substitute) {
  char name[160] = "";
  char fallback[80] = "";
  const char* kindText;
  if (kind == kFontKindTrueType) {
    kindText = "TrueType";
    // An invalid entry leaves the name empty and the alert is still shown.
    if (ValidTrueType(table, entry)) {
      const ProjectTrueTypeFont& f = table->trueTypeFonts[entry];
      std::snprintf(name, sizeof name, "%s(%s)", f.familyName, f.styleName);
    }
    const TrueTypeFontList* list = gTrueTypeFontList;
    if (list && list->count > 0) {
      // The same fallback order as in ListEntryFor, so the alert names the font that will really
      // be used.
      const std::int16_t d = list->defaultEntry >= 0 && list->defaultEntry < list->count ? list->defaultEntry : 0;
      PascalToCString(list->entries[d].familyName, fallback);
    }
  } else {
    // Any kind other than TrueType is treated as PostScript.
    kindText = "Postscript";
    if (ValidType1(table, entry)) CopyName(name, sizeof name, table->type1Fonts[entry].name);
    const std::int16_t d = ResolveType1Font(nullptr, -1);
    if (d >= 0) CopyName(fallback, sizeof fallback, gType1FontTable->fonts[d].fontName);
  }
  // substitute only selects which alert is shown; the replacement itself is done by
  // CheckTextFonts, according to the value returned here.
  return ShowFontAlert(substitute ? kMissingFontAlert : kMissingPlainFontAlert, 2, kindText, name, fallback, nullptr);
}
