#include "shell/settingsfile.h"

#include <cmath>
#include <cstring>

#include "base/busy.h"
#include "base/byteorder.h"
#include "base/unitsystems.h"
#include "files/fieldtransfer.h"
#include "files/projectsections.h"
#include "materials/mapping.h"
#include "materials/mappingtools.h"
#include "materials/texturedialogstate.h"
#include "shell/mainoptions.h"
#include "tools/materials/stylepreviews.h"
#include "tools/options/unitsystems.h"

namespace {

using Byte = std::uint8_t;

std::int32_t BigEndianWord(std::int32_t v) {
  SwapInt32(&v);
  return v;
}

// Reads a block field by field, counting the bytes the fields take in the file so
// that optional fields stop at the block's length. A field that would reach past the
// length is refused (-39) unread: it would be taken from the block after this one.
struct BlockReader {
  BlockReader(std::FILE* stream, std::int32_t length) : t(ReadStream, stream), length(length) {}

  std::int16_t Bytes(Byte* at, int n) {
    if (!Take(n)) return kEndOfFileCode;
    return t.Bytes(at, static_cast<std::size_t>(n));
  }
  std::int16_t I16s(Byte* at, int n) {
    if (!Take(2 * n)) return kEndOfFileCode;
    for (int i = 0; i < n; ++i)
      if (std::int16_t err = t.At<std::int16_t>(at, 2 * i)) return err;
    return 0;
  }
  std::int16_t I32s(Byte* at, int n) {
    if (!Take(4 * n)) return kEndOfFileCode;
    for (int i = 0; i < n; ++i)
      if (std::int16_t err = t.At<std::int32_t>(at, 4 * i)) return err;
    return 0;
  }
  std::int16_t F32(Byte* at) {
    if (!Take(4)) return kEndOfFileCode;
    return t.At<float>(at, 0);
  }
  std::int16_t Reals(Byte* at, int n) {
    if (!Take(n * t.RealSize())) return kEndOfFileCode;
    for (int i = 0; i < n; ++i)
      if (std::int16_t err = t.RealAt(at, 8 * i)) return err;
    return 0;
  }
  bool More() const { return consumed < length; }
  // The part of a longer block that no field takes.
  std::int16_t Finish() { return consumed < length ? t.Skip(length - consumed) : 0; }

  bool Take(std::int64_t n) {
    if (consumed + n > length) return false;
    consumed += n;
    return true;
  }

  FieldTransfer t;
  std::int32_t length;
  std::int64_t consumed = 0;
};

// Settings-file blocks of this system's own form: the length's bytes as they stand.
bool ImageForm(std::int32_t realFormat) {
  return realFormat == kRealFormatDouble && gFileByteOrder == kLittleEndianFile;
}

std::int16_t ReadImage(std::FILE* stream, std::int32_t length, Byte* block, std::int32_t size) {
  FieldTransfer t(ReadStream, stream);
  const std::int32_t n = length < size ? length : size;
  if (std::int16_t err = t.Bytes(block, static_cast<std::size_t>(n))) return err;
  return length > size ? t.Skip(length - size) : 0;
}

// Keeps the real format the field readers go by for the length of one block read.
struct RealFormatScope {
  explicit RealFormatScope(std::int32_t f) : saved(gFileRealFormat) { gFileRealFormat = f; }
  ~RealFormatScope() { gFileRealFormat = saved; }
  std::int32_t saved;
};

// A unit-dependent length, reached through its unit field's setting. A value that is not
// finite, or not above 0 where the setting must be, leaves the system's default installed.
template <int Field>
void GetUnitField(std::uint8_t* at) {
  const double* setting = UnitFieldSetting(Field);
  const double value = setting ? *setting : 0.0;
  std::memcpy(at, &value, sizeof value);
}
template <int Field, bool Positive>
void SetUnitField(const std::uint8_t* at) {
  double value;
  std::memcpy(&value, at, sizeof value);
  double* setting = UnitFieldSetting(Field);
  if (setting && std::isfinite(value) && (!Positive || value > 0)) *setting = value;
}
template <int Field, bool Positive = true>
constexpr SettingRow UnitRow(std::int16_t offset, std::int16_t from) {
  return {offset, 8, from, GetUnitField<Field>, SetUnitField<Field, Positive>};
}

// The unit-dependent tool settings, one row per unit field; every other value of the
// block is reserved. Version 5 added the Heights menu's current and custom heights, the
// text placement interval, the scales and the texture sizes in reserved places.
constexpr SettingRow kUnitSettingRows[] = {
    // Enclosure wall, top and base; the streamed input distance; mesh increments; the
    // move-mesh disturbance range (any sign); the terrain heights; the smooth input interval.
    UnitRow<7>(132, 1), UnitRow<8>(140, 1), UnitRow<9>(148, 1), UnitRow<11>(156, 1),
    UnitRow<19>(164, 1), UnitRow<20>(172, 1), UnitRow<21>(180, 1),
    UnitRow<22, false>(188, 1), UnitRow<23, false>(196, 1),
    UnitRow<24>(204, 1), UnitRow<25>(212, 1), UnitRow<26>(220, 1), UnitRow<27>(228, 1),
    // The current height (any sign), the text placement interval and the custom height.
    UnitRow<38, false>(236, 5), UnitRow<57>(244, 5), UnitRow<10, false>(252, 5),
    // The default underlay's and new projects' scales, and the texture map tool's u, v
    // and solid sizes, each system its own.
    UnitRow<93>(556, 5), UnitRow<94>(564, 5), UnitRow<105>(572, 5), UnitRow<106>(580, 5), UnitRow<107>(588, 5),
    // Controlled meshes: the interval length and depth; the smoothing intervals of the
    // mesh's length and depth lines and of controlled curves; the Place tool's snap
    // distance; the rounding radius or distance.
    UnitRow<28>(292, 1), UnitRow<29>(300, 1), UnitRow<30>(308, 1), UnitRow<31>(316, 1), UnitRow<32>(324, 1),
    UnitRow<33>(332, 1), UnitRow<34>(340, 1),
    // Line editing: break offsets, tolerance, fillet radius, bevel offsets.
    UnitRow<40>(356, 1), UnitRow<41>(364, 1), UnitRow<42>(372, 1), UnitRow<43>(380, 1), UnitRow<44>(388, 1),
    UnitRow<45>(396, 1),
    // Parallel objects: wall and slab offsets.
    UnitRow<46>(404, 1), UnitRow<47>(412, 1), UnitRow<48>(420, 1), UnitRow<49>(428, 1),
    // Sections: the contour increment, then the starts and ends, any length.
    UnitRow<59>(444, 1), UnitRow<60, false>(452, 1), UnitRow<61, false>(460, 1), UnitRow<62, false>(468, 1),
    UnitRow<63, false>(476, 1),
    // 3D text: height and depth, then the front and back edge values.
    UnitRow<50>(484, 1), UnitRow<58, false>(492, 1), UnitRow<51>(508, 1), UnitRow<52>(516, 1), UnitRow<53>(524, 1),
    UnitRow<54>(532, 1), UnitRow<55>(540, 1), UnitRow<56>(548, 1),
    // The stitch tool's seam rounding distance and the rounding tool's stitch distance.
    UnitRow<64>(716, 2), UnitRow<65>(724, 2),
    // Point disturbance minimum and maximum (x, y, z, along normals), any sign.
    UnitRow<66, false>(732, 3), UnitRow<67, false>(740, 3), UnitRow<68, false>(748, 3), UnitRow<69, false>(756, 3),
    UnitRow<70, false>(764, 3), UnitRow<71, false>(772, 3), UnitRow<72, false>(780, 3), UnitRow<73, false>(788, 3),
    // Wave height and width, the geodesic sphere's edge size.
    UnitRow<74, false>(796, 3), UnitRow<75>(804, 3), UnitRow<92>(812, 3),
    // Screw/bolt, spiral stair and helix lengths; the thread depth is any length.
    UnitRow<76>(820, 3), UnitRow<77>(828, 3), UnitRow<78>(836, 3), UnitRow<79>(844, 3), UnitRow<80>(852, 3),
    UnitRow<81>(860, 3), UnitRow<82>(868, 3), UnitRow<83>(876, 3), UnitRow<84, false>(884, 3),
    UnitRow<85>(892, 3), UnitRow<86>(900, 3), UnitRow<87>(908, 3), UnitRow<88>(916, 3), UnitRow<89>(924, 3),
    UnitRow<90>(932, 3), UnitRow<91>(940, 3),
    // The projection tool's margin and connector width, any length.
    UnitRow<103, false>(948, 4), UnitRow<104, false>(956, 4),
    // The point of the tool options: the object duplication offset, applied from every version.
    UnitRow<35, false>(1180, 1), UnitRow<36, false>(1188, 1), UnitRow<37, false>(1196, 1),
};
// The version each range of the block's values joined (rows above use these).
constexpr std::int32_t kUnitSettingsVersion = 5;
constexpr int kUnitPointAt = 1180;
constexpr int kUnitPointCopyAt = 1204;

// The render and texture-mapping defaults: the Surface Style Parameters' preview
// passes, the decal and texture-map dialogs' shared options, and the Texture Map tool's
// flags and option mapping. The other option bytes are reserved.
void GetPreviewPasses(Byte* at) { std::memcpy(at, &gPreviewPass.passes, 2); }
void SetPreviewPasses(const Byte* at) {
  std::int16_t passes;
  std::memcpy(&passes, at, 2);
  if (passes < 1 || passes > 4) passes = 1;
  gPreviewPass.passes = passes;
  gPreviewPass.multiPass = passes != 1 ? 1 : 0;
  gPreviewPass.passesLeft = -1;
}
void GetMappingFlags(Byte* at) { std::memcpy(at, &gTextureMapOptions.flags, 4); }
void SetMappingFlags(const Byte* at) {
  std::int32_t flags;
  std::memcpy(&flags, at, 4);
  if (flags >= 0 && flags <= kMappingFlagLimit) gTextureMapOptions.flags = flags;
}
void GetMappingKind(Byte* at) { std::memcpy(at, &gTextureMapOptions.kind, 2); }
void SetMappingKind(const Byte* at) {
  std::int16_t kind;
  std::memcpy(&kind, at, 2);
  if (kind >= kMappingFlat && kind <= kMappingParametric) gTextureMapOptions.kind = kind;
}
constexpr int kMappingSizesAt = 78;
// The solid size travels narrowed; a zero there takes the u size.
void GetSolidSize(Byte* at) {
  const float size = static_cast<float>(gTextureMapOptions.solidSize);
  std::memcpy(at, &size, 4);
}
void SetSolidSize(const Byte* at) {
  float size;
  std::memcpy(&size, at, 4);
  double value = size;
  if (size == 0) std::memcpy(&value, at - 26 + kMappingSizesAt, 8);
  if (std::isfinite(value) && value > 0) gTextureMapOptions.solidSize = value;
}
// Reals of the option mapping: Positive ones keep their value unless above 0.
template <double* V, bool Positive>
void SetMappingReal(const Byte* at) {
  double value;
  std::memcpy(&value, at, 8);
  if (std::isfinite(value) && (!Positive || value > 0)) *V = value;
}
template <double* V, bool Positive = false>
constexpr SettingRow MappingRow(std::int16_t offset) {
  return {offset, 8, 1, GetSetting<V, double>, SetMappingReal<V, Positive>};
}
constexpr SettingRow kRenderDefaultRows[] = {
    {11, 1, 1, GetSetting<&gTextureMapToolFlags, Byte>, SetSetting<&gTextureMapToolFlags, Byte>},
    {14, 2, 1, GetPreviewPasses, SetPreviewPasses},
    {16, 2, 1, GetMappingKind, SetMappingKind},
    {18, 4, 1, GetSetting<&gTextureDialogOptions, std::int32_t>, SetSetting<&gTextureDialogOptions, std::int32_t>},
    {22, 4, 1, GetMappingFlags, SetMappingFlags},
    {26, 4, 1, GetSolidSize, SetSolidSize},
    MappingRow<&gTextureMapOptions.origin[0]>(30),
    MappingRow<&gTextureMapOptions.origin[1]>(38),
    MappingRow<&gTextureMapOptions.origin[2]>(46),
    MappingRow<&gTextureMapOptions.rotation[0]>(54),
    MappingRow<&gTextureMapOptions.rotation[1]>(62),
    MappingRow<&gTextureMapOptions.rotation[2]>(70),
    MappingRow<&gTextureMapOptions.uSize, true>(kMappingSizesAt),
    MappingRow<&gTextureMapOptions.vSize, true>(86),
    MappingRow<&gTextureMapOptions.uTiles, true>(94),
    MappingRow<&gTextureMapOptions.vTiles, true>(102),
};

}  // namespace

void GatherSettingRows(const SettingRow* rows, int count, std::uint8_t* block) {
  for (int i = 0; i < count; ++i)
    if (rows[i].get) rows[i].get(block + rows[i].offset);
}

void ApplySettingRows(const SettingRow* rows, int count, const std::uint8_t* block, std::int32_t version) {
  for (int i = 0; i < count; ++i) {
    const SettingRow& row = rows[i];
    if (!row.set || row.from < 0) continue;
    if (row.from > 1 && row.from > version) continue;
    row.set(block + row.offset);
  }
}

std::int16_t WriteSettingsFileHeader(std::FILE* stream, std::int32_t version, std::int32_t firstWord,
                                     std::int32_t secondWord, std::uint8_t byteOrder, std::uint8_t secondFlag) {
  FieldTransfer t(WriteStream, stream);
  std::int32_t words[3] = {BigEndianWord(version), BigEndianWord(firstWord), BigEndianWord(secondWord)};
  std::int16_t err = t.I32(&words[0]);
  if (!err) err = t.I32(&words[1]);
  if (!err) err = t.U8(&byteOrder);
  if (!err) err = t.U8(&secondFlag);
  if (!err) err = t.I32(&words[2]);
  return err;
}

std::int16_t ReadSettingsFileHeader(std::FILE* stream, SettingsFileHeader* header) {
  auto readWord = [stream](std::int32_t* v) -> std::int16_t {
    Byte b[4];
    if (std::int16_t err = TransferItems(ReadStream, stream, b, 1, 4)) return err;
    *v = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                                   static_cast<std::uint32_t>(b[2]) << 8 | b[3]);
    return 0;
  };
  *header = SettingsFileHeader{0, 1, 70, 0, 0};
  if (std::int16_t err = readWord(&header->version)) return err;
  const std::int32_t v = header->version;
  if (v > kSettingsFileVersion || v == 16 || v < 0) return kSettingsVersionRefused;
  if (v >= 12)
    if (std::int16_t err = readWord(&header->firstWord)) return err;
  if (v >= 21)
    if (std::int16_t err = TransferItems(ReadStream, stream, &header->byteOrder, 1, 1)) return err;
  if (v >= 22)
    if (std::int16_t err = TransferItems(ReadStream, stream, &header->secondFlag, 1, 1)) return err;
  if (v >= 23)
    if (std::int16_t err = readWord(&header->secondWord)) return err;
  return 0;
}

std::int16_t ReadUnitSettingsBlock(std::FILE* stream, std::int32_t length, std::int32_t realFormat,
                                   std::uint8_t* block) {
  if (length < 0) return kDamagedDataCode;
  RealFormatScope scope(realFormat);
  if (ImageForm(realFormat)) return ReadImage(stream, length, block, kUnitSettingsBlockSize);
  BlockReader r(stream, length);
  std::int16_t err = 0;
  if (r.More()) err = r.I32s(block, 1);
  if (!err && r.More()) err = r.I32s(block + 4, 32);
  if (!err && r.More()) err = r.Reals(block + 132, 128);
  if (!err && r.More()) err = r.Reals(block + 1156, 96);
  return err ? err : r.Finish();
}

std::int16_t ReadRenderDefaultsBlock(std::FILE* stream, std::int32_t length, std::int32_t realFormat,
                                     std::uint8_t* block) {
  if (length < 0) return kDamagedDataCode;
  RealFormatScope scope(realFormat);
  if (ImageForm(realFormat)) return ReadImage(stream, length, block, kRenderDefaultsBlockSize);
  BlockReader r(stream, length);
  std::int16_t err = 0;
  if (!err && r.More()) err = r.I32s(block, 1);
  if (!err && r.More()) err = r.I32s(block + 4, 1);
  if (!err && r.More()) err = r.Bytes(block + 8, 6);
  if (!err && r.More()) err = r.I16s(block + 14, 2);
  if (!err && r.More()) err = r.I32s(block + 18, 2);
  if (!err && r.More()) err = r.F32(block + 26);
  if (!err && r.More()) err = r.Reals(block + 30, 10);
  return err ? err : r.Finish();
}

std::int16_t TransferSettingsBlocks(std::uint8_t* mainBlock, std::uint8_t* renderBlock, std::uint8_t* englishBlock,
                                    std::uint8_t* metricBlock, std::uint8_t* unitFormat, StreamOperation op,
                                    std::FILE* stream, std::int32_t version, std::int32_t realFormat) {
  FieldTransfer t(op, stream);
  if (!t.reading) {
    // This system's own form: lengths and images little-endian, reals as doubles.
    struct Framed {
      Byte* block;
      std::int32_t size;
    };
    if (std::int16_t err = t.Bytes(unitFormat, kUnitFormatRecordSize)) return err;
    for (Framed f : {Framed{mainBlock, kMainOptionBlockSize}, Framed{englishBlock, kUnitSettingsBlockSize},
                     Framed{metricBlock, kUnitSettingsBlockSize}, Framed{renderBlock, kRenderDefaultsBlockSize}}) {
      std::int32_t length = f.size;
      if (std::int16_t err = t.I32(&length)) return err;
      if (std::int16_t err = t.Bytes(f.block, static_cast<std::size_t>(f.size))) return err;
    }
    return 0;
  }
  RealFormatScope scope(realFormat);
  std::memset(unitFormat, 0, kUnitFormatRecordSize);
  if (std::int16_t err = TransferUnitFormat(unitFormat, kSettingsProjectVersion, ReadStream, stream)) return err;
  SpinBusyCursor(0);
  std::memset(mainBlock, 0, kMainOptionBlockSize);
  std::int32_t length = OldMainOptionFileLength(realFormat);
  if (version > 8)
    if (std::int16_t err = t.I32(&length)) return err;
  if (std::int16_t err = ReadMainOptionBlock(stream, length, realFormat, mainBlock)) return err;
  SpinBusyCursor(0);
  if (version < 11) return 0;
  for (Byte* block : {englishBlock, metricBlock}) {
    std::memset(block, 0, kUnitSettingsBlockSize);
    if (std::int16_t err = t.I32(&length)) return err;
    if (std::int16_t err = ReadUnitSettingsBlock(stream, length, realFormat, block)) return err;
    SpinBusyCursor(0);
  }
  if (version < 16) return 0;
  std::memset(renderBlock, 0, kRenderDefaultsBlockSize);
  if (std::int16_t err = t.I32(&length)) return err;
  if (std::int16_t err = ReadRenderDefaultsBlock(stream, length, realFormat, renderBlock)) return err;
  SpinBusyCursor(0);
  return 0;
}

void GatherUnitSettingsBlock(std::uint8_t* block) {
  const std::int32_t version = kUnitSettingsVersion;
  std::memcpy(block, &version, 4);
  GatherSettingRows(kUnitSettingRows, static_cast<int>(std::size(kUnitSettingRows)), block);
  // The second point is a copy of the first.
  std::memcpy(block + kUnitPointCopyAt, block + kUnitPointAt, 24);
}

void ApplyUnitSettingsBlock(const std::uint8_t* block) {
  std::int32_t version;
  std::memcpy(&version, block, 4);
  if (version < 1) return;
  ApplySettingRows(kUnitSettingRows, static_cast<int>(std::size(kUnitSettingRows)), block, version);
}

bool UnitDefaultsBuilt() { return gEnglishUnitDefaults && gMetricUnitDefaults; }

void InstallUnitSystem(std::int16_t system) {
  if (UnitDefaultsBuilt()) InstallUnitDefaults(system, 0);
}

void GatherBothUnitSettingsBlocks(std::uint8_t* english, std::uint8_t* metric) {
  if (!UnitDefaultsBuilt()) {
    GatherUnitSettingsBlock(english);
    GatherUnitSettingsBlock(metric);
    return;
  }
  const std::uint8_t current = gUnitSystemInUse;
  StoreUnitSettings(current);
  InstallUnitDefaults(kEnglishUnits, 0);
  GatherUnitSettingsBlock(english);
  InstallUnitDefaults(kMetricUnits, 0);
  GatherUnitSettingsBlock(metric);
  InstallUnitDefaults(current, 0);
}

void ApplyBothUnitSettingsBlocks(const std::uint8_t* english, const std::uint8_t* metric) {
  if (!UnitDefaultsBuilt()) return;
  InstallUnitDefaults(kEnglishUnits, 0);
  ApplyUnitSettingsBlock(english);
  StoreUnitSettings(kEnglishUnits);
  InstallUnitDefaults(kMetricUnits, 0);
  ApplyUnitSettingsBlock(metric);
  StoreUnitSettings(kMetricUnits);
}

void GatherRenderDefaultsBlock(std::uint8_t* block) {
  const std::int32_t head[2] = {kRenderDefaultsBlockSize, 1};
  std::memcpy(block, head, sizeof head);
  GatherSettingRows(kRenderDefaultRows, static_cast<int>(std::size(kRenderDefaultRows)), block);
}

void ApplyRenderDefaultsBlock(const std::uint8_t* block) {
  std::int32_t version;
  std::memcpy(&version, block + 4, 4);
  if (version < 1) return;
  ApplySettingRows(kRenderDefaultRows, static_cast<int>(std::size(kRenderDefaultRows)), block, version);
}

void PackPaletteRect(const PaletteRectWords* rect, std::uint8_t* packed) {
  const std::int16_t words[4] = {static_cast<std::int16_t>(rect->top), static_cast<std::int16_t>(rect->left),
                                 static_cast<std::int16_t>(rect->bottom), static_cast<std::int16_t>(rect->right)};
  std::memcpy(packed, words, sizeof words);
}

void UnpackPaletteRect(const std::uint8_t* packed, PaletteRectWords* rect) {
  std::int16_t words[4];
  std::memcpy(words, packed, sizeof words);
  *rect = PaletteRectWords{words[1], words[0], words[3], words[2]};
}
