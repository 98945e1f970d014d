/*
 * Loads the button bitmaps, default names and cached pictures at start, and releases the graphics
 * at the end. InitDisplayGlobals calls LoadCachedPictures, which fetches the pictures once and
 * then renders each into an off-screen world. Calling LoadCachedPictures again keeps the pictures
 * and rebuilds worlds whose depth differs from the screen's. DisposeDisplayGlobals clears what it
 * frees, so loading can start over.
 */
#include <cstring>

#include "base/busy.h"
#include "base/errors.h"
#include "base/stringlists.h"
#include "model/colors.h"
#include "model/copyname.h"
#include "toolbox/gworlds.h"
#include "toolbox/pens.h"
#include "toolbox/pictures.h"
#include "toolbox/resources.h"
#include "views/drawhelpers.h"
#include "views/projector.h"
#include "views/viewstate.h"

win32::HBITMAP gButtonBitmaps[kButtonBitmapCount] = {};
PicHandle gCachedPictures[kCachedPictureCount] = {};
GWorldPtr gCachedPictureWorlds[kCachedPictureCount] = {};

namespace {

constexpr std::int16_t kPictureIds[kCachedPictureCount] = {130, 128, 129, 131, 132, 8000, 8001, 8002};

// The button bitmaps by ranges of resource ids, in index order.
constexpr std::int16_t kBitmapRanges[][2] = {{128, 143}, {301, 312}, {320, 321}, {330, 331}, {512, 520},
                                             {542, 544}, {547, 547}, {612, 620}, {642, 644}, {647, 647},
                                             {650, 656}};

bool gPicturesLoaded = false;

// A missing or empty string leaves the name as it was. A long one is cut to kNameSize - 1
// characters, and strncpy then writes no terminator, hence the explicit last byte.
void CopyDefaultName(char* name, std::int16_t index) {
  const char* text = GetIndCString(2048, index);
  if (!text || !text[0]) return;
  std::strncpy(name, text, kNameSize - 1);
  name[kNameSize - 1] = 0;
}

// Draws the picture into a world of its frame at the screen's depth.
void CachePictureWorld(int index) {
  GWorldPtr& world = gCachedPictureWorlds[index];
  // Disposal also nulls the reference, which is what lets the next test go on to rebuild the
  // world.
  if (world && GetPixDepth(GetGWorldPixMap(world)) != gDesktopScreenDepth) DisposeOffscreenWorld(&world);
  if (world || !gCachedPictures[index]) return;
  Rect frame = (*gCachedPictures[index])->picFrame;
  if (!NewOffscreenWorld(&world, &frame, gDesktopScreenDepth, 1)) return;
  CGrafPtr savedPort;
  win32::HDC savedDevice;
  GetGWorld(&savedPort, &savedDevice);
  SetGWorld(world, nullptr);
  DrawPicture(gCachedPictures[index], &frame);
  SetGWorld(savedPort, nullptr);
}

}  // namespace

void InitDisplayGlobals() {
  views::EnsureWorkAreas();
  int index = 0;
  // The ranges are laid end to end: ids 128 to 143 take indices 0 to 15, so id 301 lands at 16.
  for (const auto& range : kBitmapRanges)
    for (std::int16_t id = range[0]; id <= range[1] && index < kButtonBitmapCount; ++id)
      gButtonBitmaps[index++] = LoadBitmapResource(id);
  CopyDefaultName(gDefaultObjectName, 90);
  CopyDefaultName(gDefaultGroupName, 91);
  LoadCachedPictures();
  gBusyCursorStyle = 1;
  SelectBusyCursorSet();
}

void LoadCachedPictures() {
  if (!gPicturesLoaded) {
    for (int i = 0; i < kCachedPictureCount; ++i) {
      gCachedPictures[i] = GetPicture(kPictureIds[i]);
      if (!gCachedPictures[i]) FatalError(0, 89);
    }
    gPicturesLoaded = true;
  }
  for (int i = 0; i < kCachedPictureCount; ++i) CachePictureWorld(i);
}

void DisposeDisplayGlobals() {
  for (win32::HBITMAP& bitmap : gButtonBitmaps) {
    if (bitmap) win32::DeleteObject(bitmap);
    bitmap = nullptr;
  }
  for (int i = 0; i < kCachedPictureCount; ++i) {
    DisposeOffscreenWorld(&gCachedPictureWorlds[i]);
    if (gCachedPictures[i]) KillPicture(gCachedPictures[i]);
    gCachedPictures[i] = nullptr;
  }
  gPicturesLoaded = false;
  // BeginFeedbackPen creates these on demand, and does so again once they are null.
  for (PixPatHandle* pattern : {&gFeedbackPattern, &gFeedbackPattern128, &gFeedbackPattern129}) {
    if (*pattern) DisposPixPat(*pattern);
    *pattern = nullptr;
  }
}
