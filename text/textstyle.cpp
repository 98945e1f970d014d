#include "text/textstyle.h"

#include <cstring>

#include "model/projection.h"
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

void FreeProjectFontTable(std::int16_t, std::int16_t) { ++gFontTableResets; }

void CopyTextFontOfObject(std::int16_t, std::int16_t, const TextObjectRecord*) { ++gTextFontCopies; }

void ProjectTextObject(std::int16_t, std::int32_t, std::int16_t, ProjectionRecord* record, std::int16_t) {
  record->clipState = 0;
  record->bounds = {0, 0, 0, 0};
}

void DrawTextObject(std::int16_t, std::int32_t, std::int16_t, ProjectionRecord*) {}
