// Byte order of binary files and the 12-byte extended reals of older files.
//
// Readers read a field or record as stored and, when the file is big-endian
// (gFileByteOrder != 1), swap it in place once; writers write the machine's
// little-endian bytes as they are. The record swaps below work on the stored
// image of a record (its bytes at their file offsets), never on an in-memory
// structure, and swap exactly the numeric fields of that record.
#pragma once

#include <cstdint>
#include <cstdio>

// 1: the file is little-endian (this machine's order); anything else: big-endian.
extern std::uint8_t gFileByteOrder;
// 2: reals are 8-byte doubles; anything else: 12-byte extended reals.
extern std::int32_t gFileRealFormat;
// 1: window rectangles and points are 32-bit integers; 0: 16-bit.
extern std::uint8_t gFileLongCoordinates;

constexpr std::uint8_t kLittleEndianFile = 1;
constexpr std::int32_t kRealFormatDouble = 2;
constexpr std::int32_t kRealFormatExtended = 1;
constexpr std::int32_t kExtendedRealSize = 12;

// Generic swaps, in place.
void SwapInt16(void* p);
void SwapInt32(void* p);
void SwapReal8(void* p);
// 2, 4, 8: the routine of that width; otherwise reverses the n bytes (nothing below 2).
void SwapBytes(void* p, std::int32_t n);
void SwapInt16Array(void* p, std::int32_t n);
void SwapInt32Array(void* p, std::int32_t n);
void SwapReal8Array(void* p, std::int32_t n);
void SwapPoint3(void* p);
void SwapPointArray(void* p, std::int32_t n);

// Stored record sizes.
constexpr std::int32_t kStoredFaceSize = 12;
constexpr std::int32_t kStoredOutlineSize = 20;
constexpr std::int32_t kStoredSegmentSize = 24;
constexpr std::int32_t kStoredPointSize = 24;
constexpr std::int32_t kStoredGroupNodeSize = 22;
constexpr std::int32_t kStoredAttributeLinkSize = 12;
constexpr std::int32_t kStoredAttributeValueSize = 10;
constexpr std::int32_t kStoredRoundingItemSize = 12;
constexpr std::int32_t kStoredRoundingIndexSize = 4;
constexpr std::int32_t kStoredControlParametersSize = 44;
constexpr std::int32_t kStoredTextDataSize = 142;  // bytes 8-149 of the text record
constexpr std::int32_t kStoredStyleRunSize = 4;
constexpr std::int32_t kStoredTextStyleSize = 6;
constexpr std::int32_t kStoredSymbolInstanceSize = 134;
constexpr std::int32_t kStoredUnitFormatSize = 32;
constexpr std::int32_t kStoredModelingDefaultsSize = 32;
constexpr std::int32_t kStoredCameraBlockSize = 136;
constexpr std::int32_t kStoredReferencePlaneSize = 690;
constexpr std::int32_t kStoredAxisLineSize = 112;
constexpr std::int32_t kStoredNamedViewSize = 270;
constexpr std::int32_t kStoredOldViewSize = 254;
constexpr std::int32_t kStoredNamedPlaneSize = 242;
constexpr std::int32_t kStoredOldNamedPlane16Size = 400;
constexpr std::int32_t kStoredOldNamedPlane10Size = 120;
constexpr std::int32_t kStoredLayerSize = 66;
constexpr std::int32_t kStoredFontEntrySize = 74;
constexpr std::int32_t kStoredFontNameEntrySize = 66;
constexpr std::int32_t kStoredShortFontNameEntrySize = 34;
constexpr std::int32_t kStoredColorTableSize = 1556;
constexpr std::int32_t kStoredUnderlaySize = 592;
constexpr std::int32_t kStoredRenderSettingsSize = 838;
// The environment record's image runs to its last field (six 32-bit values at
// 4510); 4430 of its bytes travel in a file.
constexpr std::int32_t kStoredEnvironmentImageSize = 4534;
constexpr std::int32_t kStoredLightSize = 262;
constexpr std::int32_t kStoredSunSize = 122;
constexpr std::int32_t kStoredLegacySunSize = 318;
constexpr std::int32_t kStoredShaderLayerSize = 606;
constexpr std::int32_t kStoredSurfaceStyleSize = 14776;
constexpr std::int32_t kStoredSurfaceStyleHeadSize = 14752;  // without its three trailing doubles
constexpr std::int32_t kStoredLibraryEntryHeadSize = 6;
constexpr std::int32_t kStoredBlockHeaderSize = 14;
constexpr std::int32_t kStoredDirectoryEntrySize = 8;
constexpr std::int32_t kStoredSmoothingValueSize = 12;  // SMTH
constexpr std::int32_t kStoredTextureMappingSize = 82;  // TXMP
constexpr std::int32_t kStoredDecalsSize = 2946;        // DCAL

// The layout of a shader layer's parameter block follows from its three words;
// the layer swap recognises them in either byte order, so it is its own inverse.
void SwapShaderLayer(void* layer);
void SwapSurfaceStyle(void* style, std::int16_t withTail);

// Record swaps of stored images (sizes above).
void SwapFaceRecord(void* p);
void SwapOutlineRecord(void* p);
void SwapSegmentRecord(void* p);
void SwapGroupNodeRecord(void* p);
void SwapAttributeLinkRecord(void* p);
void SwapAttributeValueRecord(void* p);
void SwapRoundingItemRecord(void* p);
void SwapRoundingIndexEntry(void* p);
void SwapControlParametersRecord(void* p);
// The 142 stored bytes of a text record (its bytes 8-149).
void SwapTextDataRecord(void* p);
void SwapStyleRunRecord(void* p);
void SwapTextStyleRecord(void* p);
void SwapSymbolInstanceRecord(void* p);
void SwapUnitFormatRecord(void* p);
void SwapModelingDefaultsRecord(void* p);
void SwapCameraBlock(void* p);
void SwapReferencePlaneRecord(void* p);
void SwapAxisLineRecord(void* p);
void SwapNamedViewRecord(void* p);
void SwapOldViewRecord(void* p);
void SwapNamedPlaneRecord(void* p);
void SwapOldNamedPlane16Record(void* p);
void SwapOldNamedPlane10Record(void* p);
void SwapLayerRecord(void* p);
void SwapFontEntryRecord(void* p);
void SwapFontNameEntryRecord(void* p);
void SwapShortFontNameEntryRecord(void* p);
// Colour entries as many as its words say (16 + mode, or 16 + count in mode 240,
// at most 256), read in whichever byte order makes sense of them.
void SwapWindowColorTable(void* p);
void SwapUnderlayRecord(void* p);
void SwapRenderSettingsRecord(void* p);
void SwapEnvironmentRecord(void* p);
void SwapLightRecord(void* p);
void SwapSunRecord(void* p);
void SwapLegacySunRecord(void* p);
void SwapLibraryEntryHead(void* p);
void SwapBlockHeader(void* p);
void SwapDirectoryEntry(void* p);
void SwapSmoothingValue(void* p);
void SwapTextureMappingValue(void* p);
void SwapDecalsValue(void* p);

// src: 12 bytes of a big-endian extended real; dst: the 8 bytes of a big-endian double.
void NarrowExtendedReal(const void* src, void* dst);
// The double whose memory bytes are what NarrowExtendedReal makes of src (byte-reversed
// on this machine; readers undo that).
double ExtendedValue(const void* src);
// src: the 8 bytes of a big-endian double; dst: 12 bytes of a big-endian extended real.
void WidenToExtendedReal(const void* src, void* dst);
// n extended reals from the stream, stored as doubles in the file's byte order.
// 0, or the stream's error code at the first short read.
std::int16_t ReadExtendedReals(double* dst, std::int32_t n, std::FILE* stream);
// The same over n x 12 bytes in memory.
void ConvertExtendedReals(const void* src, double* dst, std::int32_t n);
