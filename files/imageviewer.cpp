/*
 * Records each request for a viewer and answers -1.
 */
#include "files/imageviewer.h"

#include "shell/leastcalls.h"

std::int16_t NewImageViewer(std::int16_t, const unsigned char*) {
  RecordLeastCall("NewImageViewer");
  return -1;
}
