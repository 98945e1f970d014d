#include "toolbox/quickdraw.h"

#include <cstring>

QDGlobals qd;
win32::HDC gCurrentPortDC = nullptr;

namespace {

void FillPattern(Pattern& p, std::uint8_t even, std::uint8_t odd) {
  for (int row = 0; row < 8; ++row) p.pat[row] = (row & 1) ? odd : even;
}

}  // namespace

void InitGraf(void*) {
  qd.thePort = nullptr;
  // A set bit draws the background colour.
  FillPattern(qd.black, 0x00, 0x00);
  FillPattern(qd.white, 0xFF, 0xFF);
  FillPattern(qd.gray, 0xAA, 0x55);
  FillPattern(qd.ltGray, 0x77, 0xDD);
  FillPattern(qd.dkGray, 0x88, 0x22);
}

void DisposeGrafGlobals() {}

void AppActivatedPaletteHook(std::int32_t) {}
