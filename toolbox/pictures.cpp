/*
 * Draws a picture into a rectangle of the current port, by replaying a metafile or stretching a
 * bitmap, and reports picture frames and bitmap sizes. DrawPicture chooses by the picture's kind.
 * For a metafile it hands PlayPictureRecord to EnumMetaFile, which calls it back once per record;
 * the callback drops clipping and escape records and plays the others. gLastMetaRecord links one
 * callback to the next, so one metafile must finish before another starts.
 */
#include "toolbox/pictures.h"

#include "toolbox/dibs.h"
#include "toolbox/qdprivate.h"

std::uint16_t gLastMetaRecord = 0;

void DrawPicture(PicHandle picture, const Rect* rect) {
  using namespace win32;
  if (!picture || !*picture || !rect || !gCurrentPortDC) return;
  const Picture& pic = **picture;
  HDC dc = gCurrentPortDC;
  if (pic.kind == kPictureMetafile) {
    if (!pic.data) return;
    int saved = SaveDC(dc);
    // Converted while the port's own mapping is still in force; after SetMapMode the same local
    // coordinates could give other device positions.
    Rect device = LocalToDeviceRect(dc, *rect);
    // The metafile's own window origin and extent map its frame onto the rectangle.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetViewportOrgEx(dc, device.left, device.top, nullptr);
    SetViewportExtEx(dc, device.right - device.left, device.bottom - device.top, nullptr);
    // Cleared so that the first record is not judged by the last one of an earlier picture.
    gLastMetaRecord = 0;
    EnumMetaFile(dc, static_cast<HMETAFILE>(pic.data), PlayPictureRecord, 0);
    RestoreDC(dc, saved);
  } else {
    DrawBitmapPicture(dc, static_cast<HBITMAP>(pic.data), rect);
  }
}

Rect GetPictureFrame(PicHandle picture) {
  if (!picture || !*picture) return Rect{0, 0, 0, 0};
  return (*picture)->picFrame;
}

Rect GetBitmapBounds(win32::HBITMAP bitmap) {
  win32::BITMAP bm{};
  if (!bitmap || win32::GetObjectA(bitmap, sizeof bm, &bm) < static_cast<int>(sizeof bm)) return Rect{0, 0, 0, 0};
  return Rect{0, 0, bm.bmWidth, bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight};
}

int PlayPictureRecord(win32::HDC dc, win32::HANDLETABLE* table, win32::METARECORD* record, int objectCount,
                      win32::LPARAM) {
  using namespace win32;
  if (!record) return 1;
  WORD function = record->rdFunction;
  bool play = true;
  switch (function) {
    // The picture is clipped only by the port's own clip.
    case META_SELECTCLIPREGION:
    case META_ESCAPE: play = false; break;
    case META_SELECTOBJECT:
      // A region selected into a context becomes its clip, so a selection right after a region's
      // creation is dropped.
      if (gLastMetaRecord == META_CREATEREGION) play = false;
      break;
    case META_SELECTPALETTE: {
      WORD index = record->rdParm[0];
      if (table && index < objectCount) {
        HGDIOBJ palette = table->objectHandle[index];
        if (palette) SelectPalette(dc, palette, TRUE);
      }
      break;
    }
    default: break;
  }
  if (play) PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objectCount));
  // Skipped records count too. The 1 returned keeps the enumeration going.
  gLastMetaRecord = function;
  return 1;
}

void DrawBitmapPicture(win32::HDC dc, win32::HBITMAP bitmap, const Rect* rect) {
  if (!dc || !bitmap || !rect) return;
  win32::HPALETTE palette = GetWindowPalette(CurrentPort());
  if (!palette) palette = static_cast<win32::HPALETTE>(win32::GetStockObject(win32::DEFAULT_PALETTE));
  Rect whole = GetBitmapBounds(bitmap);
  // Always scaled, never copied one-to-one.
  win32::HDC memory = win32::CreateCompatibleDC(dc);
  if (!memory) return;
  win32::HGDIOBJ old = win32::SelectObject(memory, bitmap);
  // Null when the bitmap cannot be selected, for example while another context holds it; nothing
  // is drawn then.
  if (old) {
    win32::HPALETTE oldPalette = win32::SelectPalette(memory, palette, win32::TRUE);
    int mode = win32::SetStretchBltMode(dc, win32::COLORONCOLOR);
    win32::StretchBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, memory, 0, 0,
                      whole.right, whole.bottom, win32::SRCCOPY);
    win32::SetStretchBltMode(dc, mode);
    if (oldPalette) win32::SelectPalette(memory, oldPalette, win32::TRUE);
    // The bitmap must leave the context before it can be selected into another one.
    win32::SelectObject(memory, old);
  }
  win32::DeleteDC(memory);
}
