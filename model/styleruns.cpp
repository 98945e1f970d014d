/*
 * Creates, copies, resets and frees the run and style arrays of a text. A record owns both arrays
 * as separate pointer blocks, so a copy needs its own and freeing takes the arrays before the
 * record. Last indices count from -1 and capacities from 0.
 */
#include "model/styleruns.h"

#include <cstring>

#include "toolbox/memory.h"

namespace {

// A missing or empty source is a success with a null result. The whole capacity is copied, used or
// not, so the capacity taken over by the copy stays true.
template <class T>
bool CopyArray(const T* source, std::int16_t capacity, T** out) {
  *out = nullptr;
  if (!source || capacity <= 0) return true;
  auto* p = reinterpret_cast<T*>(NewPtr(static_cast<std::uint32_t>(sizeof(T) * capacity)));
  if (!p) {
    MemError();
    return false;
  }
  std::memcpy(p, source, sizeof(T) * capacity);
  *out = p;
  return true;
}

}  // namespace

void NewTextStyleRuns(TextStyleRuns** runs) {
  auto* r = reinterpret_cast<TextStyleRuns*>(NewPtrClear(sizeof(TextStyleRuns)));
  if (!r) {
    MemError();
    *runs = nullptr;
    return;
  }
  r->lastRun = -1;
  r->lastStyle = -1;
  *runs = r;
}

void FreeTextStyleRuns(TextStyleRuns** runs) {
  if (!runs || !*runs) return;
  if ((*runs)->runs) DisposePtr(reinterpret_cast<Ptr>((*runs)->runs));
  if ((*runs)->styles) DisposePtr(reinterpret_cast<Ptr>((*runs)->styles));
  DisposePtr(reinterpret_cast<Ptr>(*runs));
  *runs = nullptr;
}

TextStyleRuns* CopyTextStyleRuns(const TextStyleRuns* runs) {
  if (!runs) return nullptr;
  auto* copy = reinterpret_cast<TextStyleRuns*>(NewPtrClear(sizeof(TextStyleRuns)));
  if (!copy) {
    MemError();
    return nullptr;
  }
  *copy = *runs;
  // The structure copy left the source's pointers here. Without this, a failure on the first array
  // would make the cleanup free the source's styles.
  copy->runs = nullptr;
  copy->styles = nullptr;
  if (!CopyArray(runs->runs, runs->runCapacity, &copy->runs) ||
      !CopyArray(runs->styles, runs->styleCapacity, &copy->styles)) {
    FreeTextStyleRuns(&copy);
    return nullptr;
  }
  return copy;
}

std::int16_t SetOneStyleRun(TextStyleRuns* runs, std::int16_t length, std::int16_t font, std::uint8_t style,
                            std::int16_t size) {
  if (runs->runs) DisposePtr(reinterpret_cast<Ptr>(runs->runs));
  if (runs->styles) DisposePtr(reinterpret_cast<Ptr>(runs->styles));
  *runs = TextStyleRuns{-1, 0, nullptr, -1, 0, nullptr};
  auto* r = reinterpret_cast<TextRun*>(NewPtr(2 * sizeof(TextRun)));
  auto* s = reinterpret_cast<TextStyleEntry*>(NewPtr(sizeof(TextStyleEntry)));
  if (!r || !s) {
    MemError();
    if (r) DisposePtr(reinterpret_cast<Ptr>(r));
    if (s) DisposePtr(reinterpret_cast<Ptr>(s));
    return -1;
  }
  r[0] = {0, 0};
  // The end marker counts in lastRun: a length of 12 gives the entries {0, 0} and {12, -1}, with
  // lastRun 1 and lastStyle 0.
  r[1] = {length, -1};
  s[0] = {font, style, size};
  *runs = TextStyleRuns{1, 2, r, 0, 1, s};
  return 0;
}

std::int16_t MaxStyleSize(const TextStyleRuns* runs) {
  std::int16_t largest = -1;
  if (!runs || !runs->styles) return largest;
  for (std::int16_t i = 0; i <= runs->lastStyle && i < runs->styleCapacity; ++i)
    if (runs->styles[i].size > largest) largest = runs->styles[i].size;
  return largest;
}
