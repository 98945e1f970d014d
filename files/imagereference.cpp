/*
 * Converts an image reference between its 538 stored bytes and a struct. Reader and writer use the
 * same fixed offsets, so a change to one must be made in the other.
 */
#include "files/imagereference.h"

#include <cstring>

namespace {

std::int16_t Get16(const std::uint8_t* p) {
  std::int16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

// Copies bytewise, so s needs no alignment; numbers keep the machine's byte order.
void ReadImageMapReference(const std::uint8_t* s, ImageMapReference* r) {
  std::memcpy(&r->file.kind, s, 2);
  std::memcpy(&r->file.folder, s + 2, 4);
  std::memcpy(r->file.buffer, s + 6, kFileRefBufferSize);
  r->folder = Get16(s + 512);
  std::memcpy(&r->type, s + 514, 4);
  std::memcpy(&r->date, s + 518, 4);
  r->width = Get16(s + 522);
  r->height = Get16(s + 524);
  // Four 2-byte values at 526, 528, 530 and 532 end just before the handle at 534.
  for (int i = 0; i < 4; ++i) r->crop[i] = Get16(s + 526 + 2 * i);
}

void WriteImageMapReference(const ImageMapReference& r, std::uint8_t* s) {
  std::memcpy(s, &r.file.kind, 2);
  std::memcpy(s + 2, &r.file.folder, 4);
  std::memcpy(s + 6, r.file.buffer, kFileRefBufferSize);
  std::memcpy(s + 512, &r.folder, 2);
  std::memcpy(s + 514, &r.type, 4);
  std::memcpy(s + 518, &r.date, 4);
  std::memcpy(s + 522, &r.width, 2);
  std::memcpy(s + 524, &r.height, 2);
  std::memcpy(s + 526, r.crop, 8);
  std::memset(s + 534, 0, 4);
}

// The write-back also zeroes the loaded-image handle, so a caller that still needs it must read it
// first.
void ClearImageMapReferenceSize(std::uint8_t* stored) {
  ImageMapReference r;
  ReadImageMapReference(stored, &r);
  r.width = r.height = 0;
  std::memset(r.crop, 0, sizeof r.crop);
  WriteImageMapReference(r, stored);
}
