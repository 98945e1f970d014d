/*
 * Keeps a window's font table, which lists TrueType, Type 1 and other fonts in three separate
 * arrays. MergeProjectFontTable appends entries to all three or to none, and OffsetTextFontRefs
 * shifts the font numbers held by text objects by amounts the caller supplies. Appended entries
 * start at the count held before the merge, so that count has to be read beforehand if it is to
 * serve as an offset.
 */
#include "model/projectfonts.h"

#include <cstring>

#include "model/objects.h"
#include "model/optblocks.h"
#include "model/styleruns.h"
#include "model/windows.h"
#include "toolbox/memory.h"

namespace {

// The old entries and n more from source in a new array; null when memory ran short.
template <class T>
T* Joined(const T* old, std::int16_t count, const T* more, std::int16_t n) {
  const std::int32_t total = count + n;
  // At least one element is requested, so an empty list still gets a pointer and null can only
  // mean failure.
  auto* out = reinterpret_cast<T*>(NewPtr(static_cast<std::uint32_t>(sizeof(T)) * (total > 0 ? total : 1)));
  if (!out) {
    MemError();
    return nullptr;
  }
  if (count > 0) std::memcpy(out, old, sizeof(T) * static_cast<std::size_t>(count));
  if (n > 0) std::memcpy(out + count, more, sizeof(T) * static_cast<std::size_t>(n));
  return out;
}

template <class T>
void Dispose(T** p) {
  if (*p) DisposePtr(reinterpret_cast<Ptr>(*p));
  *p = nullptr;
}

}  // namespace

ProjectFontTable* ProjectFontTableOf(std::int16_t window) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || !gWindowRecords[window].fontTable)
    return nullptr;
  return FontTableOf(gWindowRecords[window].fontTable);
}

std::int16_t MergeProjectFontTable(std::int16_t window, std::int16_t ttCount, const ProjectTrueTypeFont* ttFonts,
                                   std::int16_t t1Count, const ProjectType1Font* t1Fonts, std::int16_t otherCount,
                                   const ProjectOtherFont* otherFonts) {
  ProjectFontTable* table = ProjectFontTableOf(window);
  // The sums are checked before anything is allocated because the counts are 16-bit: 32760 entries
  // and 10 more would be 32770, past 32767.
  if (!table || ttCount < 0 || t1Count < 0 || otherCount < 0 || table->trueTypeCount + ttCount > 32767 ||
      table->type1Count + t1Count > 32767 || table->otherCount + otherCount > 32767)
    return -1;
  ProjectTrueTypeFont* tt = Joined(table->trueTypeFonts, table->trueTypeCount, ttFonts, ttCount);
  ProjectType1Font* t1 = Joined(table->type1Fonts, table->type1Count, t1Fonts, t1Count);
  ProjectOtherFont* other = Joined(table->otherFonts, table->otherCount, otherFonts, otherCount);
  if (!tt || !t1 || !other) {
    Dispose(&tt);
    Dispose(&t1);
    Dispose(&other);
    return -1;
  }
  // The counts still hold their old values here, so these loops touch only the appended entries;
  // those already in the table keep their indexes.
  for (std::int16_t i = 0; i < ttCount; ++i) tt[table->trueTypeCount + i].listIndex = -1;
  for (std::int16_t i = 0; i < t1Count; ++i) t1[table->type1Count + i].tableIndex = -1;
  for (std::int16_t i = 0; i < otherCount; ++i) other[table->otherCount + i].index = -1;
  // The old arrays have been copied and every failure has already returned, so the swap can't stop
  // halfway.
  Dispose(&table->trueTypeFonts);
  Dispose(&table->type1Fonts);
  Dispose(&table->otherFonts);
  table->trueTypeFonts = tt;
  table->type1Fonts = t1;
  table->otherFonts = other;
  table->trueTypeCount = static_cast<std::int16_t>(table->trueTypeCount + ttCount);
  table->type1Count = static_cast<std::int16_t>(table->type1Count + t1Count);
  table->otherCount = static_cast<std::int16_t>(table->otherCount + otherCount);
  table->state = 1;
  return 0;
}

void OffsetTextFontRefs(std::int16_t window, std::int32_t firstObject, std::int16_t ttOffset, std::int16_t t1Offset,
                        std::int16_t otherOffset) {
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount) return;
  const ProjectModel& p = gWindowRecords[window].project;
  if (!p.objects || !p.lastObject) return;
  // Each call adds the offsets again, so a range of objects must be shifted only once per merge.
  for (std::int32_t i = firstObject < 0 ? 0 : firstObject; i <= *p.lastObject; ++i) {
    TextObjectRecord* text = p.objects[i].text;
    if (!text) continue;
    // A Type 1 text has its one font number on the object, while other kinds have one in each
    // style. With t1Offset 5, fontIndex 2 becomes 7.
    if (text->fontKind == kFontKindType1) {
      text->fontIndex = static_cast<std::int16_t>(text->fontIndex + t1Offset);
      continue;
    }
    const std::int16_t offset = text->fontKind == kFontKindTrueType ? ttOffset : otherOffset;
    TextStyleRuns* runs = text->styleRuns;
    if (!runs || !runs->styles) continue;
    for (std::int16_t s = 0; s <= runs->lastStyle && s < runs->styleCapacity; ++s)
      runs->styles[s].font = static_cast<std::int16_t>(runs->styles[s].font + offset);
  }
}

void FreeProjectFontTable(std::int16_t window, std::int16_t clear) {
  ProjectFontTable* table = ProjectFontTableOf(window);
  if (!table) return;
  Dispose(&table->trueTypeFonts);
  Dispose(&table->type1Fonts);
  Dispose(&table->otherFonts);
  // Zero counts match the null arrays, so the table, which stays with the window, can be merged
  // into again. The arrays are already released, so the full reset below loses no memory.
  table->trueTypeCount = table->type1Count = table->otherCount = 0;
  if (clear) *table = ProjectFontTable{};
}
