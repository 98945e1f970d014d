/*
 * Both accessors fetch length-prefixed text. The C form uses a local buffer, leaving the other's
 * result intact; 255 characters and the terminator fit its 256 bytes.
 */
#include "base/stringlists.h"

#include <cstring>

#include "toolbox/resources.h"

namespace {

unsigned char gPStringBuffer[256];
char gCStringBuffer[256];

}  // namespace

unsigned char* GetIndPString(std::int16_t listId, std::int16_t index) {
  GetIndString(gPStringBuffer, listId, index);
  return gPStringBuffer;
}

char* GetIndCString(std::int16_t listId, std::int16_t index) {
  unsigned char text[256];
  GetIndString(text, listId, index);
  std::memcpy(gCStringBuffer, text + 1, text[0]);
  gCStringBuffer[text[0]] = 0;
  return gCStringBuffer;
}
