// Colour quantisation and the pixel writers: the colour clamp applied after
// shading, the writer that stores one pixel of the render's pixel type, and
// the filler of background runs. A component that is not a number counts
// as 0 everywhere.
#include <cstring>

#include "kernel/render/scan.h"

// Turns shaded colours into stored pixels. LwSelectPixelWriters picks a clamp, a pixel writer and
// a background filler to suit the environment's pixel type, and the scan code then calls them
// through three global pointers. Writers and fillers return the address just past what they wrote,
// so calls can be chained along a row. The flat background is held both as bytes and as floats,
// and each filler reads the form it stores.
float gLwFlatBackgroundFloats[3] = {0.0f, 0.0f, 0.0f};

namespace {

inline float Clamped(float c) {
    // The negated test also catches a NaN, for which every comparison is false; c <= 0 would let
    // it through.
    if (!(c > 0.0f)) return 0.0f;
    return c > 1.0f ? 1.0f : c;
}

void ClampColour(float colour[3]) {
    colour[0] = Clamped(colour[0]);
    colour[1] = Clamped(colour[1]);
    colour[2] = Clamped(colour[2]);
}

// Lets callers go through the clamp pointer unconditionally while float images keep values above
// 1.
void NoClamp(float*) {}

uint8_t* WriteBytes(uint8_t* out, const float colour[3]) {
    out[0] = LwQuantizeByte(colour[0]);
    out[1] = LwQuantizeByte(colour[1]);
    out[2] = LwQuantizeByte(colour[2]);
    return out + 3;
}

// Alpha is not part of the colour argument: it is taken from the shading sample, which must hold
// this pixel's value by now.
uint8_t* WriteBytesAlpha(uint8_t* out, const float colour[3]) {
    out[0] = LwQuantizeByte(colour[0]);
    out[1] = LwQuantizeByte(colour[1]);
    out[2] = LwQuantizeByte(colour[2]);
    out[3] = LwQuantizeByte(gShadingSample.alpha);
    return out + 4;
}

uint8_t* WriteFloats(uint8_t* out, const float colour[3]) {
    std::memcpy(out, colour, 12);
    return out + 12;
}

uint8_t* WriteClampedFloats(uint8_t* out, const float colour[3]) {
    const float c[3] = {Clamped(colour[0]), Clamped(colour[1]), Clamped(colour[2])};
    std::memcpy(out, c, 12);
    return out + 12;
}

// Fills n pixels of `size` bytes with one pixel's bytes.
uint8_t* Repeat(uint8_t* out, int n, const uint8_t* pixel, int size) {
    if (n <= 0) return out;
    std::memcpy(out, pixel, size);
    // Doubling copies: the run is one pixel repeated.
    long done = size, total = long(n) * size;
    while (done < total) {
        // A chunk is no longer than what is already filled, so source and target never overlap, as
        // memcpy requires. Five pixels of 3 bytes grow from 3 to 6 to 12 bytes, and the last chunk
        // is cut to 3 to end at 15.
        const long chunk = done < total - done ? done : total - done;
        std::memcpy(out + done, out, chunk);
        done += chunk;
    }
    return out + total;
}

uint8_t* FillBytes(uint8_t* out, int n) {
    return Repeat(out, n, gLwFlatBackground, 3);
}

uint8_t* FillBytesAlpha(uint8_t* out, int n) {
    // Background pixels get alpha 0, whatever the shading sample holds.
    const uint8_t pixel[4] = {gLwFlatBackground[0], gLwFlatBackground[1], gLwFlatBackground[2], 0};
    return Repeat(out, n, pixel, 4);
}

uint8_t* FillFloats(uint8_t* out, int n) {
    uint8_t pixel[12];
    std::memcpy(pixel, gLwFlatBackgroundFloats, 12);
    return Repeat(out, n, pixel, 12);
}

uint8_t* FillClampedFloats(uint8_t* out, int n) {
    const float c[3] = {Clamped(gLwFlatBackgroundFloats[0]), Clamped(gLwFlatBackgroundFloats[1]),
                        Clamped(gLwFlatBackgroundFloats[2])};
    uint8_t pixel[12];
    std::memcpy(pixel, c, 12);
    return Repeat(out, n, pixel, 12);
}

}  // namespace

LwColourClamp gLwColourClamp = ClampColour;
LwPixelWriter gLwPixelWriter = WriteBytes;
LwBackgroundFiller gLwBackgroundFiller = FillBytes;

// Rounds to nearest: 0.5 gives 127.5 + 0.5, so 128. Values from 1 up return early because the cast
// is undefined once the result no longer fits a byte.
uint8_t LwQuantizeByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);  // 0 < v < 1
}

// Must agree with the step of the matching writer, since row buffers are sized and columns
// addressed by it. A depth pixel is one 4-byte float.
int LwPixelSize(int pixel_type) {
    switch (pixel_type) {
    case kPixelDepth:
    case kPixelRGBA: return 4;
    case kPixelFloat:
    case kPixelFloatClamped: return 12;
    default: return 3;
    }
}

// The three pointers have to change together, or background runs and shaded pixels in one row
// would differ in layout.
void LwSelectPixelWriters() {
    switch (gLwEnvironment.pixel_type) {
    case kPixelRGB:
        gLwColourClamp = ClampColour;
        gLwPixelWriter = WriteBytes;
        gLwBackgroundFiller = FillBytes;
        break;
    case kPixelFloat:
        gLwColourClamp = NoClamp;
        gLwPixelWriter = WriteFloats;
        gLwBackgroundFiller = FillFloats;
        break;
    case kPixelFloatClamped:
        gLwColourClamp = ClampColour;
        gLwPixelWriter = WriteClampedFloats;
        gLwBackgroundFiller = FillClampedFloats;
        break;
    case kPixelRGBA:
        gLwColourClamp = ClampColour;
        gLwPixelWriter = WriteBytesAlpha;
        gLwBackgroundFiller = FillBytesAlpha;
        break;
    default:
        // Depth images write their floats themselves.
        break;
    }
}
