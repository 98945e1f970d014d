// Reusing a window's display buffer: storing a render's rows while it runs, drawing a
// stored image back, dropping added images when the model changes, deciding after a
// zoom or pan whether the stored picture still serves, and asking the user whether to
// regenerate it or fall back to wire frame.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

struct DisplayBufferStream;
struct BandCopier;

// What BeginDisplayBufferRender got done, for EndDisplayBufferRender to undo.
constexpr std::uint8_t kRenderSizeApplied = 1;
constexpr std::uint8_t kRenderStreamOpen = 2;
constexpr std::uint8_t kRenderCopierReady = 4;

// The render side.
void ApplyImageSize(std::int16_t window);
void RestoreDrawingRect(std::int16_t window);
// The window's port must be current (the copier draws into the current port).
std::int16_t BeginDisplayBufferRender(std::int16_t window, DisplayBufferStream* stream, BandCopier* copier,
                                      const Rect* regionRect, std::int16_t isRegion, std::int16_t fourBytesPerPixel,
                                      std::uint8_t* progress);
// Kind 0 after each row put into the band with AddRowToBand; 1 once at the end of a
// render that finished. Any other kind counts nothing.
void DeliverRenderRow(DisplayBufferStream* stream, BandCopier* copier, std::int16_t kind);
void EndDisplayBufferRender(std::int16_t window, DisplayBufferStream* stream, BandCopier* copier,
                            std::int16_t isRegion, std::uint8_t progress);

// The drawing side: 0, the first failure, or -999 when the user stopped it.
std::int16_t ReplayDisplayBuffer(std::int16_t window);
std::int16_t ReplayAddedImages(std::int16_t window);
std::int16_t DrawRasterImage(std::int16_t window);
void SetDisplayListMapping(std::int16_t window);
std::int16_t DrawDisplayListBlock(std::int16_t window);

// Keeping the buffer in step with the model and the view.
void InvalidateDisplayImages(std::int16_t window, std::int16_t invalidateAreas);
std::int16_t InvalidateAddedImageAreas(std::int16_t window);
std::int16_t InvalidateImageArea(std::int16_t window);
