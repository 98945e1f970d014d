#include "toolbox/resources.h"

#include <cstring>

#include "platform/win32/resources.h"

void GetIndString(unsigned char* out, std::int16_t listId, std::int16_t index) {
  out[0] = 0;
  auto id = static_cast<win32::WORD>(listId == 0 ? 32766 : (listId & 0x7fff));
  win32::HRSRC found = win32::FindResourceA(nullptr, win32::MAKEINTRESOURCEA(id), "STRING");
  if (!found) return;
  win32::HGLOBAL loaded = win32::LoadResource(nullptr, found);
  auto* data = static_cast<const unsigned char*>(win32::LockResource(loaded));
  win32::DWORD size = win32::SizeofResource(nullptr, found);
  if (!data || size < 2) return;
  int count = static_cast<std::int16_t>(data[0] | (data[1] << 8));
  if (index <= 0) index = 1;
  if (count < index) return;
  win32::DWORD at = 2;
  // Every step is bounded by the resource's size.
  for (int i = 1; i < index; ++i) {
    if (at >= size) return;
    at += 1u + data[at];
  }
  if (at >= size || at + 1u + data[at] > size) return;
  std::memcpy(out, data + at, 1u + data[at]);
}
