// The TARGA reader: uncompressed (type 2) and run-length (type 10) true-colour
// images of 24 or 32 bits, decoded row by row and handed to a callback; and the
// callbacks the image viewer draws TARGA rows with. A file format, so it sits in files/.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolbox/upward.h"

struct TargaHeader {
  std::uint8_t idLength;
  std::uint8_t colourMapType;
  std::uint8_t imageType;
  std::uint16_t colourMapFirst;
  std::uint16_t colourMapLength;
  std::uint8_t colourMapEntrySize;  // bits
  std::uint16_t xOrigin;
  std::uint16_t yOrigin;
  std::uint16_t width;
  std::uint16_t height;
  std::uint8_t pixelDepth;
  std::uint8_t descriptor;  // 0x20: rows top-down
};

// Called once with the size before any pixel is decoded.
using TargaSizeCallback = void (*)(std::int32_t width, std::int32_t height);
// Called after the last row.
using TargaEndCallback = void (*)();
// Each row in file order: red, green, blue (24 bits) or alpha, red, green, blue (32 bits).
using TargaRowCallback = void (*)(std::int32_t row, const std::uint8_t* bytes, std::int16_t bytesPerPixel);

// Where the reader's failures go when the kernel's hooks have no message routine: the
// render road's message routine, which it installs (InstallRenderMessages,
// render/hooks.h). Absent, they go nowhere.
struct RenderMessages {
  int (*report)(int type, int severity, const char* text);
};
extern UpwardInterface<RenderMessages> gRenderMessages;

// Resets the reader's context (16-bit fields little-endian).
void InitTargaReader();
// 1 little-endian, any other value big-endian.
void SetTargaByteOrder(std::int16_t order);
// Resets the module's second context (its stream, byte order and row buffer).
void ResetTargaRowContext();
void SetTargaSecondByteOrder(std::int16_t order);
// Release the row buffers of the second context and of the reader itself.
void FreeTargaRowBuffer();
void FreeTargaReaderBuffer();

// 1 with the size when the header can be read, else 0. missing, when given, gets how
// many bytes the stream lacks for the image the header describes, packed as tightly as
// its kind allows (0 when it holds them or its size cannot be told).
std::int16_t ProbeTargaFile(std::FILE* stream, std::int32_t* width, std::int32_t* height,
                            std::int64_t* missing = nullptr);
// 1 when the whole image was read, else 0 (the reason went to the message hook).
std::int16_t ReadTargaFile(std::FILE* stream, TargaSizeCallback size, TargaEndCallback end,
                           TargaRowCallback row);
// A 16-bit field of the current stream in the context's byte order; 0 after a report.
std::int16_t LwTargaReadShort(std::uint16_t* value);

// The image viewer's callbacks: they draw into the current port.
void TargaViewerSize(std::int32_t width, std::int32_t height);
void TargaViewerEnd();
void TargaViewerColourRow(std::int32_t row, const std::uint8_t* bytes, std::int16_t bytesPerPixel);
void TargaViewerAlphaRow(std::int32_t row, const std::uint8_t* bytes, std::int16_t bytesPerPixel);
