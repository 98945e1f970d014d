#include "toolbox/resources.h"

#include <cstring>

#include "platform/win32/resources.h"

void GetIndString(unsigned char* out, std::int16_t listId, std::int16_t index) {
  out[0] = 0;
  win32::HRSRC found = win32::FindResourceA(nullptr, win32::MAKEINTRESOURCEA(static_cast<win32::WORD>(listId)),
                                            "STRING");
  if (!found) return;
  const auto* data = static_cast<const unsigned char*>(win32::LockResource(win32::LoadResource(nullptr, found)));
  const std::uint32_t size = win32::SizeofResource(nullptr, found);
  if (!data || size < 2) return;
  std::int16_t count;
  std::memcpy(&count, data, 2);
  if (index < 1) index = 1;
  if (count < index) return;
  std::uint32_t at = 2;
  for (std::int16_t i = 1; i < index; ++i) {
    if (at >= size) return;
    at += 1u + data[at];
  }
  if (at >= size || at + 1u + data[at] > size) return;
  std::memcpy(out, data + at, 1u + data[at]);
}
