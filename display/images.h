// Display-buffer images and rendering memory, in their least form until the
// display modes land: invalidations and clearings are recorded so that tests can
// see them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/types.h"

void InvalidateDisplayImages(std::int16_t window, std::int16_t flag);
std::vector<std::int16_t>& RecordedDisplayInvalidations();

// Frees the window's cached rendering images.
void ClearRenderingMemory(std::int16_t window, std::int16_t flag1, std::int16_t flag2);
std::vector<std::int16_t>& RecordedRenderingClears();

// The window's display-buffer image files; in this form there are none, so a
// replay always fails (the calls are recorded, shell/leastcalls.h).
void DeleteDisplayBufferFiles(std::int16_t slot, std::int16_t first, std::int16_t count);
void StoreDisplayImages(std::int16_t slot, std::int16_t slot2);
// 0 when the window was drawn from its image.
std::int16_t ReplayDisplayBuffer(std::int16_t slot, std::int16_t slot2);

// The display-buffer image a render writes its rows into, in its least form until
// the display modes land: each row put is kept, rows ended are counted, and an
// image opened for a window copies each finished band into it 1:1 (no file is
// written). An image with an error takes no more rows.
struct DisplayBufferImage {
  win32::RECT rect;        // in window pixels; the shaded driver reads its top
  std::int16_t error;      // -108 once a row did not fit
  std::int32_t rowBytes;   // bytes of one row as opened (3 or 4 a pixel)
  std::int32_t capacity;   // rows the image takes before it reports -108
  std::vector<std::vector<std::uint8_t>> rows;
  std::int32_t rowsEnded;
};
// Where an image's bands go: the window and the image's first row.
struct DisplayBandPlacement {
  std::int16_t slot;
  std::int32_t nextRow;  // window row of the band being filled
};

std::int16_t PutDisplayBufferRow(DisplayBufferImage* image, const void* pixels);
void EndDisplayBufferRow(DisplayBufferImage* image, DisplayBandPlacement* placement, std::int16_t mode);

// Opens the window's image over its drawing area (or the region) for a render;
// opened: 2 the buffer, 4 the placement. 0 or -108.
std::int16_t OpenRenderDisplayBuffer(std::int16_t slot, DisplayBufferImage** buffer, DisplayBandPlacement** placement,
                                     const win32::RECT* region, std::int16_t regionRender, std::int16_t alpha,
                                     std::uint8_t* opened);
void CloseRenderDisplayBuffer(std::int16_t slot, DisplayBufferImage** buffer, DisplayBandPlacement** placement,
                              std::int16_t regionRender, std::uint8_t opened);
// A window's set image size for a render, and back; the drawing area stays in this form.
void ApplySetImageSize(std::int16_t slot, std::int16_t flag);
void RestoreDrawingArea(std::int16_t slot, std::int16_t flag);
