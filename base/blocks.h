// Compressed array blocks: a 14-byte header {method bits applied (16-bit),
// element size, unpacked length, stored length (32-bit each)} followed by the
// stored bytes. Method bits: 1 byte-plane run-length packing, 4 LZW (width
// changes one code early), 2 LZW of an older variant (one code late). With
// both, the planes were packed first. This system writes bits 1 and 4 only.
//
// Every length in a header read from a file is checked against what remains of
// the file, the most the packings can expand to and a fixed limit before
// anything is allocated; a block that does not decode to exactly its unpacked
// length is refused with -62 and nothing is written past a buffer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolbox/memory.h"

constexpr std::int16_t kPackBytePlanes = 1;
constexpr std::int16_t kPackLZWLate = 2;
constexpr std::int16_t kPackLZW = 4;

constexpr std::int32_t kBlockHeaderSize = 14;
// No array of a file is larger; bigger headers are damage.
constexpr std::int32_t kMaxBlockLength = 0x40000000;
constexpr std::int32_t kMaxBlockElementSize = 0x100000;

constexpr std::int16_t kLZWOutputFull = 148;
constexpr std::int16_t kLZWNoClear = -1;
constexpr std::int16_t kLZWTableFull = -108;

// 0, or the stream's error code. data is not changed.
[[nodiscard]] std::int16_t WriteCompressedBlock(std::int16_t method, std::int32_t elementSize, std::int32_t length,
                                  const void* data, std::FILE* stream);
// 0; -41 when a scratch buffer cannot be had; -62 for a damaged block; or the
// stream's code on a short read. buffer is the array in a scratch buffer, valid
// until the next read (null with length 0 for an empty block).
std::int16_t ReadCompressedBlock(std::int32_t* elementSize, std::int32_t* length, void** buffer,
                                 std::FILE* stream, std::uint8_t byteOrder);
// A block that must unpack to exactly length bytes, unpacked straight into the
// caller's memory: once the header is found sound, room(context) answers where
// the bytes go (null: -41). Codes as ReadCompressedBlock; an empty block calls
// no room.
std::int16_t ReadCompressedBlockInto(std::int32_t length, void* (*room)(void* context), void* context,
                                     std::FILE* stream, std::uint8_t byteOrder);
// A block held in memory (imageLength bytes, header included) into a new handle
// of its unpacked length, which the caller owns (null for an empty block).
// 0; -41 when a work block cannot be had; -1 when the handle cannot be made;
// -62 when the block is damaged or uses the older LZW variant.
std::int16_t ExpandBlockImage(std::int32_t* elementSize, std::int32_t* length, const void* image,
                              std::int32_t imageLength, Handle* handle, std::uint8_t byteOrder);
void FreeBlockScratch();

// Room the byte-plane packer may need for an array of this length.
std::int32_t PackedPlanesBound(std::int32_t elementSize, std::int32_t length);
// On entry *length is the unpacked length, on return the packed length; dst
// holds PackedPlanesBound bytes.
void PackBytePlanes(const void* src, void* dst, std::int32_t elementSize, std::int32_t* length);
// Packs only when the result fits in capacity bytes: the packed length, or -1.
std::int32_t PackBytePlanesWithin(const void* src, void* dst, std::int32_t elementSize, std::int32_t length,
                                  std::int32_t capacity);
// Fills exactly length bytes of dst from srcLength packed bytes: 0, or -62 when
// the runs run short or would pass the end of a plane.
std::int16_t UnpackBytePlanes(const void* src, std::int32_t srcLength, void* dst, std::int32_t elementSize,
                              std::int32_t length);
// The same for 32-bit pixels.
void PackPixelPlanes(const void* src, void* dst, std::int32_t* length);
std::int16_t UnpackPixelPlanes(const void* src, std::int32_t srcLength, void* dst, std::int32_t length);
// Processors with AVX2 interleave planes with it unless a test asks for the
// plain way, to compare the two.
void AllowWideVectorsForTesting(bool allowed);

// 0; 148 when the output would not fit in limit bytes. n is at least 1.
std::int16_t CompressLZW(const void* src, std::int32_t n, void* dst, std::int32_t* outLength, std::int32_t limit);
// 0; -1 when the stream does not begin with a clear code; -108 when the table
// is full; -62 when the stream is damaged: it ends without its end code, a code
// lies beyond the next to be assigned, or the output would pass dstCapacity.
std::int16_t DecompressLZW(const void* src, std::int32_t srcLength, void* dst, std::int32_t dstCapacity,
                           std::int32_t* outLength, std::int16_t early);
