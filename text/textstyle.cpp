#include "text/textstyle.h"

#include <cstring>
#include <initializer_list>

#include "model/projection.h"
#include "model/windows.h"
#include "shell/leastcalls.h"
#include "toolbox/memory.h"

std::int32_t gFontTableResets = 0;
std::int32_t gTextFontCopies = 0;

namespace {

template <class T>
bool duplicateArray(const T* source, std::int16_t capacity, T** out) {
  *out = nullptr;
  if (!source || capacity <= 0) return true;
  auto* p = reinterpret_cast<T*>(NewPtr(static_cast<std::uint32_t>(sizeof(T) * capacity)));
  if (!p) return false;
  std::memcpy(p, source, sizeof(T) * capacity);
  *out = p;
  return true;
}

}  // namespace

void FreeTextStyleData(TextStyleRuns** style) {
  if (!style || !*style) return;
  if ((*style)->runs) DisposePtr(reinterpret_cast<Ptr>((*style)->runs));
  if ((*style)->styles) DisposePtr(reinterpret_cast<Ptr>((*style)->styles));
  DisposePtr(reinterpret_cast<Ptr>(*style));
  *style = nullptr;
}

TextStyleRuns* DuplicateTextStyleData(const TextStyleRuns* style) {
  if (!style) return nullptr;
  auto* copy = reinterpret_cast<TextStyleRuns*>(NewPtrClear(sizeof(TextStyleRuns)));
  if (!copy) return nullptr;
  *copy = *style;
  copy->runs = nullptr;
  copy->styles = nullptr;
  if (!duplicateArray(style->runs, style->runCapacity, &copy->runs) ||
      !duplicateArray(style->styles, style->styleCapacity, &copy->styles)) {
    FreeTextStyleData(&copy);
    return nullptr;
  }
  return copy;
}

void FreeProjectFontTable(std::int16_t window, std::int16_t) {
  ++gFontTableResets;
  if (!gWindowRecords || window < 0 || window >= gWindowSlotCount || !gWindowRecords[window].fontTable) return;
  ProjectFontTable* table = FontTableOf(gWindowRecords[window].fontTable);
  for (std::uint8_t** list : {&table->fonts, &table->names, &table->shortNames}) {
    if (*list) DisposePtr(reinterpret_cast<Ptr>(*list));
    *list = nullptr;
  }
  *table = ProjectFontTable{};
}

namespace {

// The list with n more entries appended (runtime fields -1); null when memory ran out.
std::uint8_t* Appended(const std::uint8_t* list, std::int16_t count, const std::uint8_t* more, std::int16_t n,
                       std::int32_t size) {
  const std::int32_t total = (count + n) * size;
  auto* out = reinterpret_cast<std::uint8_t*>(NewPtr(static_cast<std::uint32_t>(total > 0 ? total : 1)));
  if (!out) return nullptr;
  if (count > 0) std::memcpy(out, list, static_cast<std::size_t>(count) * size);
  if (n > 0) std::memcpy(out + static_cast<std::size_t>(count) * size, more, static_cast<std::size_t>(n) * size);
  for (std::int32_t i = count; i < count + n; ++i) {
    const std::int16_t none = -1;
    std::memcpy(out + static_cast<std::size_t>(i) * size + (size == kFontEntrySize ? 72 : 0), &none, 2);
  }
  return out;
}

}  // namespace

std::int16_t MergeFontTable(std::int16_t window, std::int16_t fontCount, const std::uint8_t* fonts,
                            std::int16_t nameCount, const std::uint8_t* names, std::int16_t shortCount,
                            const std::uint8_t* shortNames) {
  ProjectFontTable* table = FontTableOf(gWindowRecords[window].fontTable);
  if (fontCount < 0 || nameCount < 0 || shortCount < 0 || table->fontCount + fontCount > 0x7FFF ||
      table->nameCount + nameCount > 0x7FFF || table->shortNameCount + shortCount > 0x7FFF)
    return -1;
  std::uint8_t* f = Appended(table->fonts, table->fontCount, fonts, fontCount, kFontEntrySize);
  std::uint8_t* n = Appended(table->names, table->nameCount, names, nameCount, kFontNameEntrySize);
  std::uint8_t* s = Appended(table->shortNames, table->shortNameCount, shortNames, shortCount, kShortFontNameEntrySize);
  if (!f || !n || !s) {
    for (std::uint8_t* p : {f, n, s})
      if (p) DisposePtr(reinterpret_cast<Ptr>(p));
    return -1;
  }
  for (std::uint8_t* p : {table->fonts, table->names, table->shortNames})
    if (p) DisposePtr(reinterpret_cast<Ptr>(p));
  table->fonts = f;
  table->names = n;
  table->shortNames = s;
  table->fontCount = static_cast<std::int16_t>(table->fontCount + fontCount);
  table->nameCount = static_cast<std::int16_t>(table->nameCount + nameCount);
  table->shortNameCount = static_cast<std::int16_t>(table->shortNameCount + shortCount);
  return 0;
}

void CopyTextFontOfObject(std::int16_t, std::int16_t, const TextObjectRecord*) { ++gTextFontCopies; }

void ProjectTextObject(std::int16_t, std::int32_t, std::int16_t, ProjectionRecord* record, std::int16_t) {
  record->clipState = 0;
  record->bounds = {0, 0, 0, 0};
}

void DrawTextObject(std::int16_t, std::int32_t, std::int16_t, ProjectionRecord*) {}

std::int16_t ResolveProjectFonts(std::int16_t) {
  RecordLeastCall("ResolveProjectFonts");
  return 0;
}

void OffsetImportedTextFonts(std::int16_t, std::int32_t, std::int16_t, const std::int16_t*) {
  RecordLeastCall("OffsetImportedTextFonts");
}

std::int16_t TextFrameCorners(const ObjectRecord*, ModelPoint*, std::int16_t) { return 0; }
