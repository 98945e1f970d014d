// Pictures: metafile and bitmap pictures from the program's resources, played into a
// rectangle of the current port.
#pragma once

#include <cstdint>

#include "platform/win32/gdi.h"
#include "toolbox/quickdraw.h"

// The function number of the metafile record PlayPictureRecord handled last.
extern std::uint16_t gLastMetaRecord;

// Metafile pictures are scaled from their frame onto the rectangle; their own clip
// regions never take effect. Bitmap pictures are scaled into it.
void DrawPicture(PicHandle picture, const Rect* rect);
Rect GetPictureFrame(PicHandle picture);
Rect GetBitmapBounds(win32::HBITMAP bitmap);
int PlayPictureRecord(win32::HDC dc, win32::HANDLETABLE* table, win32::METARECORD* record, int objectCount,
                      win32::LPARAM value);
void DrawBitmapPicture(win32::HDC dc, win32::HBITMAP bitmap, const Rect* rect);
