// Rows of decoded image pixels painted into the current port: plain pixel code over
// the toolbox, in files/ beside the image readers that hand it their rows.
#pragma once

#include <cstdint>

// One row of pixels into the current port as runs of equal colour.
void DrawRgbRow(const std::uint8_t* pixels, std::int16_t bytesPerPixel, std::int32_t width,
                std::int32_t row, std::int32_t x, std::int32_t y, std::int16_t channel);
// The byte at the channel offset as grey; rows of 3 bytes a pixel give a black line.
void DrawGreyRow(const std::uint8_t* pixels, std::int16_t bytesPerPixel, std::int32_t width,
                 std::int32_t row, std::int32_t x, std::int32_t y, std::int16_t channel);
