/*
 * Reads and writes the single sections of a project file, from the settings through views, planes,
 * layers, fonts, symbols and colours to the group tree, styles and lights. A routine puts a
 * FieldTransfer on the stream; where records are read, their bytes usually go as stored into an
 * image that is swapped once as a whole, and the fields are then taken from it. Item counts are
 * checked against the bytes that remain before memory is asked for, and list counts move only
 * after the items are in place. Version tests inside the routines select the older layouts.
 * Results are 0 or an error code, and the real format and byte order of the file are shared
 * globals that must be set beforehand.
 */
#include "files/projectsections.h"

#include <cmath>
#include <cstring>

#include "base/blocks.h"
#include "base/busy.h"
#include "base/byteorder.h"
#include "base/filerefs.h"
#include "base/units.h"
#include "files/fieldtransfer.h"
#include "files/namedlistrecords.h"
#include "files/objectrecords.h"
#include "files/projectfile.h"
#include "files/rendersettingsimage.h"
#include "files/storedstyles.h"
#include "model/attributes.h"
#include "model/colors.h"
#include "model/groups.h"
#include "model/layers.h"
#include "model/lightlist.h"
#include "model/namedlists.h"
#include "model/namedviewitems.h"
#include "model/objects.h"
#include "model/projectfonts.h"
#include "model/symboltables.h"
#include "model/windows.h"
#include "toolbox/memory.h"
#include "toolbox/palettes.h"

// Set only when TransferProjectSettings reads with merge: 1 when the file's unit type is 1,
// otherwise 0. A plain read leaves it alone and puts the units into the window instead.
std::int16_t gFileUnitSystem = 0;

namespace {

using Byte = std::uint8_t;

// Counts what EnvironmentParts moves, without the four bytes that precede the size field. With
// shader layers of 606 bytes (the room from 4 to 610) that is 2 * 606 + 24 + 2 + 6 * 532 = 4430,
// so a change to the parts must change this number too.
constexpr std::int32_t kEnvironmentStoredSize = 4430;
constexpr std::int32_t kOldEnvironmentStoredSize = 700;
constexpr std::int32_t kLegacySunDoubles = 122;
constexpr std::int32_t kLegacySunExtended = 4 * 2 + 3 * kExtendedRealSize + 4 + 14 + 256 + 12;
constexpr std::int32_t kOldSettingsSkip = 120;
constexpr std::int32_t kOldPlaneNameSize = 48;
constexpr std::int32_t kFileRefSize = 512;
// A library entry up to version 70: name, folder number and path, 292 bytes in all. Later versions
// store a 512-byte file reference instead.
constexpr std::int32_t kOldLibraryEntrySize = 32 + 4 + 256;
// The largest count that survives the casts to std::int16_t which the section readers make after
// CountFits.
constexpr std::int32_t kLimit16 = 32767;

inline void Put16(Byte* p, std::int16_t v) { std::memcpy(p, &v, 2); }
inline void PutF64(Byte* p, double v) { std::memcpy(p, &v, 8); }

WindowRecord& Win(std::int16_t window) { return gWindowRecords[window]; }

// A 16-bit count or index that a file may hold, checked against what remains.
bool CountFits(FieldTransfer& t, std::int32_t count, std::int64_t bytesEach) {
  // The range is tested first, so the 64-bit product cannot overflow and later 16-bit casts are
  // exact. A stored count of 40000 arrives as -25536 in 16 bits and is refused here.
  return count >= 0 && count <= kLimit16 && t.Fits(count * bytesEach);
}

// The defaults of a unit system's format, leaving the installation's alone.
UnitFormat DefaultFormatOf(std::uint8_t system) {
  // SetDefaultUnitFormat works on the global itself, so the installed format is put aside, the
  // wanted defaults are copied out, and the global is put back before returning.
  const UnitFormat installed = gDefaultUnitFormat;
  SetDefaultUnitFormat(system == 1 ? 1 : 0);
  const UnitFormat defaults = gDefaultUnitFormat;
  gDefaultUnitFormat = installed;
  return defaults;
}

bool UnitFormatIsSound(const UnitFormat& u) {
  // Infinity would pass the test for greater than zero, hence the separate finite tests. Decimals
  // outside 0 to 16 also make the whole format unsound, and the caller then replaces all of it.
  return u.unitType <= 1 && std::isfinite(u.accuracy) && u.accuracy > 0 && std::isfinite(u.angleAccuracy) &&
         u.angleAccuracy > 0 && u.lengthDecimals >= 0 && u.lengthDecimals <= 16 && u.angleDecimals >= 0 &&
         u.angleDecimals <= 16;
}

// ---------------------------------------------------------------------------
// Environment record parts

// The stored parts of the record, in the file's order, each at its place in the image;
// a read takes them as stored, and the record is swapped whole afterwards.
template <class Part>
std::int16_t EnvironmentParts(Byte* r, Part part) {
  // The file's order is not the image's order: the parts at 4, 3904 and 4510 come first, then the
  // one at 3838, then the six entries from 610. Reader and writer both go through this one list,
  // so they cannot drift apart. The first error ends the walk.
  std::int16_t err = part(r + 4, kStoredShaderLayerSize);
  if (!err) err = part(r + 3904, kStoredShaderLayerSize);
  if (!err) err = part(r + 4510, 24);
  if (!err) err = part(r + 3838, 2);
  // Entries lie 538 bytes apart but store 512 + 20 = 532: the two bytes at 512 and the four at 534
  // are not in the file and keep what the image held. Six entries from 610 end at 3838, where the
  // two-byte part begins.
  for (int i = 0; !err && i < 6; ++i) {
    Byte* e = r + 610 + 538 * i;
    err = part(e, 512);  // a file reference
    if (!err) err = part(e + 514, 4 + 4 + 12);
  }
  return err;
}

std::int16_t WriteEnvironmentBody(FieldTransfer& t, Byte* r) {
  return EnvironmentParts(r, [&t](Byte* p, std::size_t n) { return t.Bytes(p, n); });
}

// The record's image after its first four bytes; those are read, as stored, beforehand.
std::int16_t ReadEnvironmentBody(FieldTransfer& t, Byte* r) {
  // The swap turns the whole record, including the first four bytes, so the caller must have put
  // those in place before this call. The shader layers are upgraded only after the swap, when
  // their values are in this machine's order.
  if (std::int16_t err = EnvironmentParts(r, [&t](Byte* p, std::size_t n) { return t.Bytes(p, n); })) return err;
  if (FieldTransfer::BigEndian()) SwapEnvironmentRecord(r);
  UpgradeShaderLayer(r + 4);
  UpgradeShaderLayer(r + 3904);
  return 0;
}

// ---------------------------------------------------------------------------
// Named views and planes

void DefaultViewTail(Byte* view) {
  // Fills the part from 244 on that views before version 60 do not store: a zero word and three
  // reals of 1.0, ending at 270. The values are in this machine's order, so this must run after
  // any swap of the view.
  Put16(view + 244, 0);
  for (int i = 0; i < 3; ++i) PutF64(view + 246 + 8 * i, 1.0);
}

std::int16_t TransferOldPlaneName(FieldTransfer& t, NamedPlane* plane) {
  // Only 48 bytes come from the file, so the field is cleared first and whatever lies behind them
  // is zero.
  std::memset(plane->name, 0, sizeof plane->name);
  return t.Bytes(plane->name, kOldPlaneNameSize);
}

// A plane of versions 11 to 16: three axis lines, two reals, six reals, a name.
std::int16_t ReadPlane16(FieldTransfer& t, NamedPlane* plane) {
  Byte image[kStoredOldNamedPlane16Size] = {};
  StoredRecord s(t, image, sizeof image);
  std::int16_t err = 0;
  // An axis line is two window points of 8 bytes and twelve reals from 16, which makes 112 bytes;
  // three of them end at 336. The two reals at 336 are read but not kept, and the six grid extents
  // follow at 352. Of the twelve reals, the last six (from 64) are the two world points.
  for (int k = 0; !err && k < 3; ++k) {
    const std::size_t at = static_cast<std::size_t>(kStoredAxisLineSize) * k;
    err = s.WindowPoint(at);
    if (!err) err = s.WindowPoint(at + 8);
    if (!err) err = s.Reals(at + 16, 12);
  }
  if (!err) err = s.Reals(336, 8);
  if (err) return err;
  s.Finish(SwapOldNamedPlane16Record);
  // Each axis line's world points.
  for (int k = 0; k < 3; ++k) std::memcpy(&plane->axisPoints[2 * k], image + kStoredAxisLineSize * k + 64, 48);
  std::memcpy(plane->gridExtents, image + 352, 48);
  // These old records hold no source plane; 3 is the highest value ReadNamedPlanes lets through.
  plane->sourcePlane = 3;
  return TransferOldPlaneName(t, plane);
}

// A plane up to version 10: three points, six reals, a name; its axes are the
// arbitrary plane's through the three points.
std::int16_t ReadPlane10(FieldTransfer& t, NamedPlane* plane) {
  Byte image[kStoredOldNamedPlane10Size] = {};
  StoredRecord s(t, image, sizeof image);
  // Nine coordinates and six extents, 15 reals in one image: bytes 0 to 71 are the three points,
  // 72 to 119 the extents.
  std::int16_t err = s.Reals(0, 15);
  if (err) return err;
  s.Finish(SwapOldNamedPlane10Record);
  ModelPoint p[3];
  std::memcpy(p, image, 72);
  std::memcpy(plane->gridExtents, image + 72, 48);
  // The name follows the reals in the stream and is taken before the axes are worked out, so that
  // a short file ends the read without that work.
  if ((err = TransferOldPlaneName(t, plane))) return err;
  AxisLineRecord axes[3] = {};
  BuildPlaneAxes(axes, &p[0], &p[1], &p[2]);
  for (int k = 0; k < 3; ++k) {
    plane->axisPoints[2 * k] = axes[k].worldStart;
    plane->axisPoints[2 * k + 1] = axes[k].worldEnd;
  }
  plane->sourcePlane = 3;
  return 0;
}

// ---------------------------------------------------------------------------
// Layers

// Whether the links of count layers from first make one chain through live layers.
bool LayerChainIsSound(const LayerRecord* layers, std::int32_t count, std::int16_t first) {
  // Here -1 is the empty chain and passes without a walk. With no layers at all, -1 is the only
  // first index accepted.
  if (first < -1 || first >= count) return false;
  std::vector<Byte> seen(static_cast<std::size_t>(count), 0);
  // The links of all layers are checked, also of those outside the chain, so the walk below can
  // index without further bounds tests.
  for (std::int32_t i = 0; i < count; ++i)
    if (layers[i].next < -1 || layers[i].next >= count) return false;
  for (std::int32_t i = first, steps = 0; i != -1; i = layers[i].next, ++steps) {
    // A layer met twice means a loop: links 0 to 1, 1 to 2, 2 to 0 fail on the return to 0. A
    // deleted layer (flags -1) inside the chain fails as well.
    if (steps > count || seen[static_cast<std::size_t>(i)] || layers[i].flags == -1) return false;
    seen[static_cast<std::size_t>(i)] = 1;
  }
  return true;
}

// The live layers in index order; deleted ones stay out of the chain. The first in
// order, -1 when none is live.
std::int16_t RelinkLayers(LayerRecord* layers, std::int32_t count) {
  // With three layers of which layer 1 is deleted, layer 0 leads to 2, layer 2 ends with -1, and 0
  // is returned.
  std::int16_t first = -1, previous = -1;
  for (std::int32_t i = 0; i < count; ++i) {
    // Cleared before the test for deletion, so a deleted layer keeps no old link and the last live
    // one ends the chain without a step after the loop.
    layers[i].next = -1;
    if (layers[i].flags == -1) continue;
    if (previous == -1)
      first = static_cast<std::int16_t>(i);
    else
      layers[previous].next = static_cast<std::int16_t>(i);
    previous = static_cast<std::int16_t>(i);
  }
  return first;
}

std::int16_t TransferLayer(FieldTransfer& t, LayerRecord* layer) {
  if (t.reading) {
    // The runtime record itself serves as the image, so the first kStoredLayerSize bytes of
    // LayerRecord must keep the stored layout: name, flags, next, the order in which the writing
    // branch below puts them out.
    StoredRecord s(t, reinterpret_cast<Byte*>(layer), kStoredLayerSize);
    if (std::int16_t err = s.Bytes(0, kStoredLayerSize)) return err;
    s.Finish(SwapLayerRecord);
    // The stored name may fill its field without a terminator, so the last byte is given up for
    // one.
    layer->name[sizeof layer->name - 1] = 0;
    return 0;
  }
  std::int16_t err = t.Bytes(layer->name, sizeof layer->name);
  if (!err) err = t.I16(&layer->flags);
  if (!err) err = t.I16(&layer->next);
  if (!err && t.reading) layer->name[sizeof layer->name - 1] = 0;
  return err;
}

// ---------------------------------------------------------------------------
// Font table

// The entries at their stored sizes (74, 66 and 34 bytes); the runtime index is
// written -1 and read as -1, and every name read ends with a NUL.
std::int16_t TransferFont(FieldTransfer& t, ProjectTrueTypeFont* f) {
  if (t.reading) {
    Byte image[kProjectTrueTypeFontSize] = {};
    StoredRecord s(t, image, sizeof image);
    if (std::int16_t err = s.Bytes(0, sizeof image)) return err;
    s.Finish(SwapFontEntryRecord);
    // The image is packed while the runtime entry has its own layout, so fields are copied by
    // offset: four words, then the two names from 8. The stored runtime index behind the names is
    // not copied.
    std::memcpy(&f->family, image, 2);
    std::memcpy(&f->styleIndex, image + 2, 2);
    std::memcpy(&f->fontNumber, image + 4, 2);
    std::memcpy(&f->styleBits, image + 6, 2);
    std::memcpy(f->familyName, image + 8, sizeof f->familyName);
    std::memcpy(f->styleName, image + 8 + sizeof f->familyName, sizeof f->styleName);
    f->familyName[sizeof f->familyName - 1] = 0;
    f->styleName[sizeof f->styleName - 1] = 0;
    f->listIndex = -1;  // the stored runtime index belongs to the session that wrote it
    return 0;
  }
  std::int16_t err = t.I16(&f->family);
  if (!err) err = t.I16(&f->styleIndex);
  if (!err) err = t.I16(&f->fontNumber);
  if (!err) err = t.I16(&f->styleBits);
  if (!err) err = t.Bytes(f->familyName, sizeof f->familyName);
  if (!err) err = t.Bytes(f->styleName, sizeof f->styleName);
  std::int16_t runtime = -1;
  if (!err) err = t.I16(&runtime);
  if (!err && t.reading) {
    f->familyName[sizeof f->familyName - 1] = 0;
    f->styleName[sizeof f->styleName - 1] = 0;
    f->listIndex = -1;
  }
  return err;
}

// A Type 1 or third-list entry: the runtime index, then the name.
std::int16_t TransferNamedFont(FieldTransfer& t, std::int16_t* index, char* name, std::size_t size,
                               void (*swap)(void*)) {
  if (t.reading) {
    // Room for the longer of the two layouts: the callers pass names of 64 and 32 bytes, asserted
    // through their stored sizes of 66 and 34. The swap routine must be the one for the same size.
    Byte image[2 + 64] = {};
    StoredRecord s(t, image, 2 + size);
    if (std::int16_t err = s.Bytes(0, 2 + size)) return err;
    s.Finish(swap);
    std::memcpy(name, image + 2, size);
    name[size - 1] = 0;
    *index = -1;
    return 0;
  }
  std::int16_t runtime = -1;
  std::int16_t err = t.I16(&runtime);
  if (!err) err = t.Bytes(name, size);
  if (!err && t.reading) {
    name[size - 1] = 0;
    *index = -1;
  }
  return err;
}

std::int16_t TransferFont(FieldTransfer& t, ProjectType1Font* f) {
  // Stored size is the name plus the two index bytes; a changed name field would shift every entry
  // after the first, so the build stops instead.
  static_assert(sizeof f->name + 2 == kProjectType1FontSize);
  return TransferNamedFont(t, &f->tableIndex, f->name, sizeof f->name, SwapFontNameEntryRecord);
}

std::int16_t TransferFont(FieldTransfer& t, ProjectOtherFont* f) {
  static_assert(sizeof f->name + 2 == kProjectOtherFontSize);
  return TransferNamedFont(t, &f->index, f->name, sizeof f->name, SwapShortFontNameEntryRecord);
}

template <class T>
std::int16_t TransferFontList(FieldTransfer& t, T* list, std::int32_t count) {
  // The overload of TransferFont is chosen by the entry type. A new type needs its overload above
  // this template, where ordinary lookup can find it.
  for (std::int32_t i = 0; i < count; ++i)
    if (std::int16_t err = TransferFont(t, &list[i])) return err;
  return 0;
}

// ---------------------------------------------------------------------------
// Group tree

constexpr std::int32_t kOldNodeSize4 = 20;
constexpr std::int32_t kOldNodeSize2 = 10;
// Two single bytes and five 16-bit fields. The wide form of the same node is 2 + 5 * 4 = 22 bytes,
// while the older nodes have no single bytes and take 5 * 4 = 20 or 5 * 2 = 10.
constexpr std::int32_t kNodeSize2 = 12;

// Packs a node into 22 bytes in this machine's order. The five links start at offset 2, which is
// not aligned for 32-bit access, hence the copy instead of a cast. Their order must match the one
// DecodeNode unpacks.
void PutNode(Byte* p, const GroupNode& n) {
  p[0] = n.kind;
  p[1] = n.flags;
  const std::int32_t v[5] = {n.item, n.previous, n.next, n.parent, n.ring};
  std::memcpy(p + 2, v, sizeof v);
}

std::int16_t FileI16(const Byte* p) {
  // Copied out because the fields of packed nodes need not be aligned.
  std::int16_t v;
  std::memcpy(&v, p, 2);
  return FieldTransfer::BigEndian() ? static_cast<std::int16_t>(__builtin_bswap16(static_cast<std::uint16_t>(v))) : v;
}

// A 16-bit field sign-extended into a 32-bit one, both in the file's order.
void WidenInFileOrder(const Byte* from, Byte* to) {
  // Sign extension keeps -1 as -1: the 16-bit 0xFFFF becomes 0xFFFFFFFF, where plain widening
  // would give index 65535. The result is put back into the file's order because the caller swaps
  // the whole node afterwards; leaving that out would turn the field twice.
  auto wide = static_cast<std::uint32_t>(static_cast<std::int32_t>(FileI16(from)));
  if (FieldTransfer::BigEndian()) wide = __builtin_bswap32(wide);
  std::memcpy(to, &wide, 4);
}

GroupNode DecodeNode(const Byte* p, std::int16_t version, std::int16_t width) {
  // Starts from zeros because nodes before version 61 store neither flags nor ring.
  GroupNode n{};
  if (version >= 61) {
    // The stored node; a narrow one's 16-bit fields widened in the file's order.
    Byte image[kStoredGroupNodeSize];
    image[0] = p[0];
    image[1] = p[1];
    for (int i = 0; i < 5; ++i) {
      if (width == 4) {
        std::memcpy(image + 2 + 4 * i, p + 2 + 4 * i, 4);
      } else {
        WidenInFileOrder(p + 2 + 2 * i, image + 2 + 4 * i);
      }
    }
    if (FieldTransfer::BigEndian()) SwapGroupNodeRecord(image);
    n.kind = image[0];
    n.flags = image[1];
    std::int32_t v[5];
    std::memcpy(v, image + 2, sizeof v);
    n.item = v[0], n.previous = v[1], n.next = v[2], n.parent = v[3], n.ring = v[4];
    return n;
  }
  // Older nodes: object or first child, kind (its low byte), previous, next, parent. Five
  // 32-bit fields in the file's order (a narrow node's widened in that order), swapped once.
  Byte image[kOldNodeSize4];
  for (int i = 0; i < 5; ++i) {
    if (width == 4) {
      std::memcpy(image + 4 * i, p + 4 * i, 4);
    } else {
      WidenInFileOrder(p + 2 * i, image + 4 * i);
    }
  }
  if (FieldTransfer::BigEndian()) SwapInt32Array(image, 5);
  std::int32_t v[5];
  std::memcpy(v, image, sizeof v);
  n.item = v[0];
  // Only the low byte of the stored kind field is kept: 0x0103 would give 3.
  n.kind = static_cast<Byte>(v[1] & 0xFF);
  n.previous = v[2], n.next = v[3], n.parent = v[4];
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// Project settings

std::int16_t TransferUnitFormat(std::uint8_t image[32], std::int16_t version, StreamOperation op,
                                std::FILE* stream) {
  FieldTransfer t(op, stream);
  if (t.reading) {
    StoredRecord s(t, image, kUnitFormatBytes);
    // The packed format is five flag bytes, the byte at 5, a real at 6, ten bytes from 14 and a
    // real at 24, 32 bytes in all.
    std::int16_t err = s.Bytes(0, 5);
    // The byte after the flags is this system's own; older files' is dropped.
    Byte dropped = 0;
    if (!err) err = FieldTransfer::DoubleReals() ? s.Bytes(5, 1) : t.U8(&dropped);
    if (!err) err = s.Reals(6, 1);
    // Before version 20 the stored format ends with the real at 6; asking for more would eat into
    // the settings behind it. The writing branch makes the same test.
    if (!err && version >= 20) {
      err = s.Bytes(14, 10);
      if (!err) err = s.Reals(24, 1);
    }
    if (!err) s.Finish(SwapUnitFormatRecord);
    return err;
  }
  std::int16_t err = t.Bytes(image, 5);
  Byte spare = image[5];
  if (!err) err = t.U8(&spare);
  if (!err && FieldTransfer::DoubleReals()) image[5] = spare;
  if (!err) err = t.RealAt(image, 6);
  if (!err && version >= 20) {
    err = t.At<std::int16_t>(image, 14);
    if (!err) err = t.At<std::int16_t>(image, 16);
    if (!err) err = t.Bytes(image + 18, 6);
    if (!err) err = t.RealAt(image, 24);
  }
  return err;
}

std::int16_t TransferModelingDefaults(ModelingDefaults* d, std::int16_t version, StreamOperation op,
                                     std::FILE* stream) {
  FieldTransfer t(op, stream);
  if (t.reading) {
    StoredRecord s(t, reinterpret_cast<Byte*>(d), sizeof *d);
    std::int16_t err = s.Reals(0, 1);
    // Behind the 8-byte scale, 24 bytes are the ten words and four single bytes that the writing
    // branch puts out. Before version 15 only 14 bytes were stored, the first seven words.
    if (!err) err = s.Bytes(8, version >= 15 ? 24 : 14);
    if (!err) s.Finish(SwapModelingDefaultsRecord);
    return err;
  }
  std::int16_t err = t.Real(&d->scale);
  if (!err) err = t.I16s(d->words, 10);
  if (!err) err = t.Bytes(&d->words[10], 4);
  return err;
}

std::int16_t TransferEnvironmentRecord(std::uint8_t* record, std::int16_t* present, std::int16_t version,
                                       StreamOperation op, std::FILE* stream) {
  FieldTransfer t(op, stream);
  std::int32_t size = 0;
  // Stays zero when there is no record to write, so an absent environment is stored as four zero
  // bytes and a size of 0, with no body.
  Byte first[4] = {};  // as stored: the record's swap turns it
  if (!t.reading && *present) {
    std::memcpy(first, record, 4);
    size = kEnvironmentStoredSize;
  }
  if (std::int16_t err = t.Bytes(first, 4)) return err;
  if (std::int16_t err = t.I32(&size)) return err;
  if (!t.reading) return *present ? WriteEnvironmentBody(t, record) : 0;
  // Checked before any use, since the size also decides how far Skip moves.
  if (size < 0 || !t.Fits(size)) return kDamagedDataCode;
  const std::int32_t expected = version > 70 ? kEnvironmentStoredSize : kOldEnvironmentStoredSize;
  // Any record that is not of the current size and a version above 70 is passed over by its stored
  // size. The window's record and its present mark stay as they were, and the stream ends up
  // behind the record all the same.
  if (size == 0 || size != expected || version <= 70) return t.Skip(size);
  // Read into a copy, so that a short read leaves the window's record as it was.
  std::vector<Byte> copy(record, record + kEnvironmentImageSize);
  // The four bytes read ahead of the size go into the copy first, because ReadEnvironmentBody
  // swaps the record as a whole.
  std::memcpy(copy.data(), first, 4);
  if (std::int16_t err = ReadEnvironmentBody(t, copy.data())) return err;
  std::memcpy(record, copy.data(), copy.size());
  *present = 1;
  return 0;
}

std::int16_t TransferProjectSettings(std::int16_t window, std::int16_t version, StreamOperation op,
                                     std::FILE* stream, std::int16_t indexWidth, std::int16_t merge) {
  WindowRecord& w = Win(window);
  ProjectModel& p = w.project;
  FieldTransfer t(op, stream);
  std::int16_t err = 0;

  // Group indices are stored as 16 or 32 bits according to the file's index width, while the
  // runtime ones are 32 bits wide. Working on copies leaves the project untouched while they are
  // being read.
  std::int32_t groups[3] = {*p.currentGroup, *p.workingGroup, *p.lastGroupNode};
  for (std::int32_t& g : groups) {
    if (indexWidth == 4)
      err = t.I32(&g);
    else
      err = t.I16Into32(&g);
    if (err) return err;
  }
  // The third index, the last node, is read but not taken over: ReadGroupTree moves that count
  // itself when it has the nodes.
  if (t.reading) {
    *p.currentGroup = groups[0];
    *p.workingGroup = groups[1];
  }
  // A word written as 0; on reading its value is dropped, but it must be passed to reach the unit
  // format.
  std::int16_t zero = 0;
  if ((err = t.I16(&zero))) return err;

  Byte unit[kUnitFormatBytes];
  PackUnitFormat(*w.unitFormat, unit);
  if ((err = TransferUnitFormat(unit, version, op, stream))) return err;
  if (t.reading) {
    // Begins as the window's own format, so anything UnpackUnitFormat does not set stays as it
    // was.
    UnitFormat read = *w.unitFormat;
    UnpackUnitFormat(unit, &read);
    // A merge wants no more than the unit system and keeps the window's format. It returns in the
    // middle of the section, so the stream does not stand at the section's end afterwards.
    if (merge) {
      gFileUnitSystem = read.unitType == 1 ? 1 : 0;
      return 0;
    }
    // One bad field, such as 40 length decimals, discards the whole format in favour of the
    // defaults of the unit system that was read.
    if (!UnitFormatIsSound(read)) read = DefaultFormatOf(read.unitType);
    *w.unitFormat = read;
  }
  // Reached with older files only: writing uses the current version, so the skips in this routine
  // belong to reading.
  if (version < 70 && (err = t.Skip(kOldSettingsSkip))) return err;

  if ((err = TransferModelingDefaults(p.unitSettings, version, op, stream))) return err;

  if (version >= 24) {
    std::int16_t ignored = 0;
    // Version 24 alone has one more word here than the versions after it. The words called ignored
    // are written as 0 and dropped on reading; the counter and the flags between them are real
    // data.
    if (version == 24 && (err = t.I16(&ignored))) return err;
    ignored = 0;
    if ((err = t.I16(&ignored))) return err;
    std::int16_t counter = w.namedViews->word;
    if ((err = t.I16(&counter))) return err;
    ignored = 0;
    if ((err = t.I16(&ignored))) return err;
    std::int32_t flags = *p.projectFlags;
    if ((err = t.I32(&flags))) return err;
    if (t.reading) {
      w.namedViews->word = counter;
      *p.projectFlags = flags;
    }
  }
  // The block's length depends on how the file stores reals, so the skip must follow the real
  // format or everything behind it is misread.
  if (version >= 29 && version <= 54 &&
      (err = t.Skip(FieldTransfer::DoubleReals() ? kLegacySunDoubles : kLegacySunExtended)))
    return err;
  if (version >= 42) {
    std::int16_t words[2] = {0, 0};
    if ((err = t.I16s(words, 2))) return err;
  }
  if (version >= 48) {
    RenderSettingsImage* settings = WindowRenderSettingsImage(window);
    if (!settings) return kParameterError;
    // The image is what gets written, so the window's current environment is stored into it first.
    // After a read the opposite step brings the image back into the window.
    if (!t.reading) StoreEnvironmentInImage(window);
    if ((err = TransferEnvironmentRecord(settings->environment, &settings->hasEnvironment, version, op, stream)))
      return err;
    if (t.reading) LoadEnvironmentFromImage(window);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Named views

std::int16_t TransferNamedView(std::uint8_t* view, std::int16_t version, StreamOperation op, std::FILE* stream) {
  FieldTransfer t(op, stream);
  std::int16_t err = 0;
  const bool tail = version >= 60;
  // Pieces for files with doubles are one block: 244 bytes, or the full record from version 60.
  // With the other real format the reals have to be taken separately, and the offsets show the
  // layout: 50 + 32 = 82, + 2 = 84, + 24 = 108, + 136 = 244, then a word and three reals.
  if (!t.reading || FieldTransfer::DoubleReals()) {
    err = t.Bytes(view, tail || !t.reading ? kNamedViewSize : 244);
  } else {
    err = t.Bytes(view, 50);
    if (!err) err = t.RealsAsStored(view + 50, 4);
    if (!err) err = t.Bytes(view + 82, 2);
    if (!err) err = t.RealsAsStored(view + 84, 3);
    if (!err) err = t.RealsAsStored(view + 108, 17);
    if (!err && tail) err = t.Bytes(view + 244, 2);
    if (!err && tail) err = t.RealsAsStored(view + 246, 3);
  }
  if (err || !t.reading) return err;
  // The reals were taken as stored, so this one swap covers them and the integer fields together.
  // The default tail comes after it because it is already in this machine's order.
  if (FieldTransfer::BigEndian()) SwapNamedViewRecord(view);
  if (!tail) DefaultViewTail(view);
  view[kNamedViewNameOffset + kNamedViewNameSize - 1] = 0;
  return 0;
}

std::int16_t WriteNamedViews(std::int16_t window, std::FILE* stream) {
  ViewListHeader* views = Win(window).namedViews;
  // The last index is -1 for an empty list, so nothing but the counter word is written then. The
  // number of views is not written here; ReadNamedViews gets it as an argument.
  for (std::int16_t i = 0; i <= views->lastIndex; ++i) {
    Byte* view = static_cast<Byte*>(views->items) + static_cast<std::size_t>(i) * kNamedViewSize;
    if (std::int16_t err = TransferNamedView(view, gProjectFileVersion, WriteStream, stream)) return err;
  }
  FieldTransfer t(WriteStream, stream);
  return t.I16(&views->word);
}

std::int16_t ReadNamedViews(ViewListHeader* views, std::int32_t count, std::int16_t version, std::FILE* stream) {
  FieldTransfer t(ReadStream, stream);
  // 244 bytes is the smallest stored view, without the tail. It is a lower bound for later
  // versions, whose short files are caught by the transfer itself.
  if (!CountFits(t, count, 244)) return kDamagedDataCode;
  if (count > 0 && GrowNamedViewList(views, static_cast<std::int16_t>(count))) return kReadMemoryCode;
  // Read behind the last view, counted in only once the whole section is read.
  for (std::int32_t i = 0; i < count; ++i) {
    Byte* view = static_cast<Byte*>(views->items) + static_cast<std::size_t>(views->lastIndex + 1 + i) * kNamedViewSize;
    std::memset(view, 0, kNamedViewSize);
    if (std::int16_t err = TransferNamedView(view, version, ReadStream, stream)) return err;
  }
  // Before version 23 no counter follows the views, and the list keeps its own.
  std::int16_t counter = views->word;
  if (version >= 23)
    if (std::int16_t err = t.I16(&counter)) return err;
  // With a last index of 4 and three views read, they lie at 5, 6 and 7 and the last index becomes
  // 7. A failure above leaves it at 4, so the half-read views do not count.
  views->lastIndex = static_cast<std::int16_t>(views->lastIndex + count);
  views->word = counter;
  return 0;
}

std::int16_t ReadOldViewRecords(ViewListHeader* views, std::int32_t count, std::FILE* stream) {
  FieldTransfer t(ReadStream, stream);
  // An old view record with doubles is 52 + 40 + 2 + 24 + 136 = 254 bytes.
  if (!CountFits(t, count, 254)) return kDamagedDataCode;
  std::vector<Byte> records(static_cast<std::size_t>(count) * kStoredOldViewSize);
  std::int32_t views16 = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    Byte* r = records.data() + static_cast<std::size_t>(i) * kStoredOldViewSize;
    std::int16_t err = t.Bytes(r, 52);
    if (!err) err = t.RealsAsStored(r + 52, 5);
    if (!err) err = t.Bytes(r + 92, 2);
    if (!err) err = t.RealsAsStored(r + 94, 3);
    if (!err) err = t.RealsAsStored(r + 118, 17);
    if (err) return err;
    if (FieldTransfer::BigEndian()) SwapOldViewRecord(r);
    // Only records that begin with 1 and 5 become named views. They are counted in this first pass
    // so that the list grows once and by no more than needed.
    if (r[0] == 1 && r[1] == 5) ++views16;
  }
  if (views16 == 0) return 0;
  if (GrowNamedViewList(views, static_cast<std::int16_t>(views16))) return kReadMemoryCode;
  for (std::int32_t i = 0; i < count; ++i) {
    const Byte* r = records.data() + static_cast<std::size_t>(i) * kStoredOldViewSize;
    if (r[0] != 1 || r[1] != 5) continue;
    // Counted in at once, unlike in ReadNamedViews, because nothing after the growth can fail.
    Byte* v = static_cast<Byte*>(views->items) + static_cast<std::size_t>(++views->lastIndex) * kNamedViewSize;
    std::memset(v, 0, kNamedViewSize);
    v[0] = r[2];
    v[1] = r[3];
    // One byte less than the field, which was cleared above, so the name ends with a NUL.
    std::memcpy(v + kNamedViewNameOffset, r + 4, kNamedViewNameSize - 1);
    // The parts move to the places of the current layout: 52 to 50, 92 to 82, 94 to 84 and 118 to
    // 108. The old record has five reals at 52 and the new one has room for four, so the fifth, at
    // 84, is left behind.
    std::memcpy(v + 50, r + 52, 32);
    std::memcpy(v + 82, r + 92, 2);
    std::memcpy(v + 84, r + 94, 24);
    std::memcpy(v + 108, r + 118, 136);
    DefaultViewTail(v);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Named planes

std::int16_t TransferNamedPlane(NamedPlane* plane, StreamOperation op, std::FILE* stream) {
  FieldTransfer t(op, stream);
  if (t.reading) {
    Byte image[kStoredNamedPlaneSize] = {};
    StoredRecord s(t, image, sizeof image);
    // 24 reals are six axis points (18 values, 144 bytes) and six grid extents (48 bytes), ending
    // at 192, where the source plane's byte stands.
    std::int16_t err = s.Reals(0, 24);
    if (!err) err = s.Bytes(192, 1);
    // Files without doubles have one more byte behind the source plane and a name of 48 bytes. The
    // image was cleared, so the rest of the name is zero.
    if (!err && !FieldTransfer::DoubleReals()) {
      Byte dropped;
      err = t.U8(&dropped);
      if (!err) err = s.Bytes(193, kOldPlaneNameSize);
    } else if (!err) {
      err = s.Bytes(193, sizeof plane->name);
    }
    if (err) return err;
    s.Finish(SwapNamedPlaneRecord);
    std::memcpy(plane->axisPoints, image, 144);
    std::memcpy(plane->gridExtents, image + 144, 48);
    plane->sourcePlane = image[192];
    std::memcpy(plane->name, image + 193, sizeof plane->name);
    return 0;
  }
  std::int16_t err = 0;
  // Written field by field in the order the reading branch expects them in its image.
  for (int i = 0; !err && i < 6; ++i) err = t.Point3(&plane->axisPoints[i]);
  if (!err) err = t.Reals(plane->gridExtents, 6);
  if (!err) err = t.U8(&plane->sourcePlane);
  if (!err) {
    if (t.reading && !FieldTransfer::DoubleReals()) {
      Byte dropped;
      err = t.U8(&dropped);
      if (!err) err = TransferOldPlaneName(t, plane);
    } else {
      err = t.Bytes(plane->name, sizeof plane->name);
    }
  }
  return err;
}

std::int16_t WriteNamedPlanes(std::int16_t window, std::FILE* stream) {
  ViewListHeader* planes = Win(window).namedPlanes;
  for (std::int16_t i = 0; i <= planes->lastIndex; ++i)
    if (std::int16_t err = TransferNamedPlane(NamedPlaneAt(planes, i), WriteStream, stream)) return err;
  FieldTransfer t(WriteStream, stream);
  return t.I16(&planes->word);
}

std::int16_t ReadNamedPlanes(ViewListHeader* planes, std::int32_t count, std::int16_t version, std::FILE* stream) {
  FieldTransfer t(ReadStream, stream);
  // 15 reals and the name, 168 bytes, is the smallest plane, that of version 10 and older; later
  // ones are longer, so the test holds as a lower bound for them too.
  if (!CountFits(t, count, 15 * 8 + kOldPlaneNameSize)) return kDamagedDataCode;
  if (count > 0 && GrowNamedPlaneList(planes, static_cast<std::int16_t>(count))) return kReadMemoryCode;
  for (std::int32_t i = 0; i < count; ++i) {
    NamedPlane* plane = NamedPlaneAt(planes, static_cast<std::int16_t>(planes->lastIndex + 1 + i));
    std::memset(plane, 0, sizeof *plane);
    // Three layouts: from 17 on the current record, 11 to 16 the axis line form, and older ones
    // three points from which the axes are built.
    std::int16_t err = version >= 17   ? TransferNamedPlane(plane, ReadStream, stream)
                       : version >= 11 ? ReadPlane16(t, plane)
                                       : ReadPlane10(t, plane);
    if (err) return err;
    // Applied to planes of all three layouts: the name gets its terminator, and a source plane
    // beyond 3 becomes 3.
    plane->name[sizeof plane->name - 1] = 0;
    if (plane->sourcePlane > 3) plane->sourcePlane = 3;
  }
  std::int16_t counter = planes->word;
  if (version >= 23)
    if (std::int16_t err = t.I16(&counter)) return err;
  planes->lastIndex = static_cast<std::int16_t>(planes->lastIndex + count);
  planes->word = counter;
  return 0;
}

// ---------------------------------------------------------------------------
// Layers

std::int16_t WriteLayers(std::int16_t window, std::FILE* stream, std::int16_t* count) {
  LayerList* list = Win(window).layers;
  FieldTransfer t(WriteStream, stream);
  *count = static_cast<std::int16_t>(list->lastLayer + 1);
  // Layers go out by index, deleted ones included, because the links and the active layer are
  // indices into this same order. The count is handed back to the caller and not written here.
  for (std::int16_t i = 0; i <= list->lastLayer; ++i)
    if (std::int16_t err = TransferLayer(t, &list->layers[i])) return err;
  std::int16_t words[4] = {list->activeLayer, list->flags, 0, list->firstInOrder};
  return t.I16s(words, 4);
}

std::int16_t ReadLayers(std::int16_t window, std::int32_t count, std::int16_t merge, std::FILE* stream) {
  LayerList* list = Win(window).layers;
  FieldTransfer t(ReadStream, stream);
  // The second test adds the 8 bytes of the four words that follow the layers.
  if (!CountFits(t, count, kStoredLayerSize) || !t.Fits(count * static_cast<std::int64_t>(kStoredLayerSize) + 8))
    return kDamagedDataCode;
  // The layers are read and their order mended apart from the window's list, so a damaged file
  // leaves that list as it was.
  std::vector<LayerRecord> read(static_cast<std::size_t>(count));
  for (LayerRecord& layer : read)
    if (std::int16_t err = TransferLayer(t, &layer)) return err;
  std::int16_t words[4];
  if (std::int16_t err = t.I16s(words, 4)) return err;
  std::int16_t first = words[3];
  if (!LayerChainIsSound(read.data(), count, first)) first = RelinkLayers(read.data(), count);
  if (count == 0) return 0;  // nothing to replace or add: the window keeps its layers

  const std::int16_t base = merge ? static_cast<std::int16_t>(list->lastLayer + 1) : 0;
  // For a window with five layers and a file with three, a merge puts them at 5 to 7 and needs
  // room for 3 more, while a plain read starts at 0 and gets -2, so nothing grows.
  const std::int32_t more = base + count - (list->lastLayer + 1);
  if (more > 0 && GrowLayerList(list, static_cast<std::int16_t>(more))) return kReadMemoryCode;
  std::memcpy(list->layers + base, read.data(), read.size() * sizeof(LayerRecord));
  if (!merge) {
    list->lastLayer = static_cast<std::int16_t>(count - 1);
    list->firstInOrder = first;
    list->activeLayer = words[0];
    list->flags = words[1];
    // An active layer out of range or deleted gives way to the first one in order, or to 0 when no
    // layer is live.
    if (list->activeLayer < 0 || list->activeLayer >= count || list->layers[list->activeLayer].flags == -1)
      list->activeLayer = first >= 0 ? first : 0;
    return 0;
  }
  // The end of the old display order leads to the first new layer.
  if (first != -1) {
    // The walk for the old chain's end is limited to base steps and to old indices, so a looped
    // chain cannot hold it. A tail of -1 means there was no old order, and the first new layer
    // then begins it.
    const std::int16_t firstNew = static_cast<std::int16_t>(base + first);
    std::int16_t tail = -1;
    for (std::int16_t i = list->firstInOrder, steps = 0; i >= 0 && i < base && steps < base;
         i = list->layers[i].next, ++steps)
      tail = i;
    if (tail == -1)
      list->firstInOrder = firstNew;
    else
      list->layers[tail].next = firstNew;
  }
  list->lastLayer = static_cast<std::int16_t>(base + count - 1);
  return 0;
}

// ---------------------------------------------------------------------------
// Display settings

std::int16_t TransferDisplaySettings(std::int16_t window, std::int32_t count, StreamOperation op, std::FILE* stream) {
  DisplaySettingsBlock& d = Win(window).displaySettings;
  FieldTransfer t(op, stream);
  // Reading works on a copy that is assigned at the end, so a failure leaves the window's options
  // as they were. The count does not number items here: it tells whether the trailing real is
  // stored, above 1 it is, and writing always puts it out.
  DisplaySettingsBlock read = d;
  std::int16_t err = t.Bytes(read.options, 3);
  if (!err) err = t.I16(&read.word);
  std::int32_t value = d.value;
  if (!err) err = t.I32(&value);
  if (!err && (!t.reading || count > 1)) err = t.Real(&read.real);
  if (!err && t.reading) d = read;
  return err;
}

// ---------------------------------------------------------------------------
// Font table

std::int16_t TransferFontTable(std::int16_t window, std::int16_t version, StreamOperation op, std::FILE* stream) {
  ProjectFontTable* table = FontTableOf(Win(window).fontTable);
  FieldTransfer t(op, stream);
  if (!t.reading) {
    // The third list's count stands behind the first two lists and not beside their counts,
    // because that list came with version 41; the reader below depends on this order.
    std::int16_t err = t.I16(&table->trueTypeCount);
    if (!err) err = t.I16(&table->type1Count);
    if (!err) err = TransferFontList(t, table->trueTypeFonts, table->trueTypeCount);
    if (!err) err = TransferFontList(t, table->type1Fonts, table->type1Count);
    if (!err) err = t.I16(&table->otherCount);
    if (!err) err = TransferFontList(t, table->otherFonts, table->otherCount);
    return err;
  }
  std::int16_t counts[3] = {0, 0, 0};
  if (std::int16_t err = t.I16s(counts, 2)) return err;
  // Both counts are known before either list is read, so beside each on its own their sum is
  // checked too: two lists could fit singly and not together.
  if (!CountFits(t, counts[0], kProjectTrueTypeFontSize) || !CountFits(t, counts[1], kProjectType1FontSize) ||
      !t.Fits(static_cast<std::int64_t>(counts[0]) * kProjectTrueTypeFontSize +
              static_cast<std::int64_t>(counts[1]) * kProjectType1FontSize))
    return kDamagedDataCode;
  std::vector<ProjectTrueTypeFont> trueType(static_cast<std::size_t>(counts[0]));
  std::vector<ProjectType1Font> type1(static_cast<std::size_t>(counts[1]));
  std::vector<ProjectOtherFont> other;
  // All three lists are read in full before the window's table is touched, so an error up to here
  // costs it nothing.
  std::int16_t err = TransferFontList(t, trueType.data(), counts[0]);
  if (!err) err = TransferFontList(t, type1.data(), counts[1]);
  if (!err && version >= 41) {
    err = t.I16(&counts[2]);
    if (!err && !CountFits(t, counts[2], kProjectOtherFontSize)) err = kDamagedDataCode;
    if (!err) {
      other.resize(static_cast<std::size_t>(counts[2]));
      err = TransferFontList(t, other.data(), counts[2]);
    }
  }
  if (err) return err;
  // In state 0 the table is freed before the merge and the file's fonts stand alone; in any other
  // state they join the fonts already there.
  if (table->state == 0) FreeProjectFontTable(window, 0);
  if (MergeProjectFontTable(window, counts[0], trueType.data(), counts[1], type1.data(), counts[2], other.data()))
    return kReadMemoryCode;
  return 0;
}

// ---------------------------------------------------------------------------
// Symbols

bool ProjectHasSymbolData(std::int16_t window) {
  const WindowRecord& w = Win(window);
  // One symbol reference is enough, and otherwise one library that is not closed. Missing tables
  // count as empty.
  if (w.symbolReferences && w.symbolReferences->lastEntry >= 0) return true;
  const SymbolLibraryTable* t = w.symbolLibraries;
  for (std::int16_t i = 0; t && t->libraries && i <= t->lastLibrary; ++i)
    if (!(t->libraries[i].flags & kLibraryClosed)) return true;
  return false;
}

namespace {

// A file reference as stored: kind, folder, then the path buffer (512 bytes).
std::int16_t TransferSymbolLibraryRef(FieldTransfer& t, FileRef* ref) {
  // The runtime struct may have padding, the stored form has none: kind at 0, folder at 2, path
  // from 6. The path buffer can therefore be at most 506 bytes long.
  std::uint8_t image[kFileRefSize] = {};
  std::memcpy(image, &ref->kind, 2);
  std::memcpy(image + 2, &ref->folder, 4);
  std::memcpy(image + 6, ref->buffer, sizeof ref->buffer);
  if (t.reading) {
    StoredRecord s(t, image, kFileRefSize);
    if (std::int16_t err = s.Bytes(0, kFileRefSize)) return err;
    s.Finish(SwapLibraryEntryHead);
  } else if (std::int16_t err = t.FileReference(image)) {
    return err;
  }
  std::memcpy(&ref->kind, image, 2);
  std::memcpy(&ref->folder, image + 2, 4);
  std::memcpy(ref->buffer, image + 6, sizeof ref->buffer);
  return 0;
}

}  // namespace

std::int16_t WriteSymbolSection(std::int16_t window, std::FILE* stream) {
  WindowRecord& w = Win(window);
  FieldTransfer t(WriteStream, stream);
  SymbolReferenceTable* refs = w.symbolReferences;
  // A window without a reference table writes a count of 0, and the loop below then does not touch
  // the null table.
  std::int16_t references = static_cast<std::int16_t>(refs ? refs->lastEntry + 1 : 0);
  std::int16_t err = t.I16(&references);
  for (std::int16_t i = 0; !err && i < references; ++i) {
    char names[64] = {};
    std::memcpy(names, refs->entries[i].libraryName, 32);
    std::memcpy(names + 32, refs->entries[i].definitionName, 32);
    err = t.Bytes(names, sizeof names);
  }
  // Stands for the list that ReadSymbolSection passes over at 64 bytes an entry; it is written
  // empty.
  std::int16_t skipped = 0;
  if (!err) err = t.I16(&skipped);
  SymbolLibraryTable* libs = w.symbolLibraries;
  // The count goes out before the entries, so the libraries are gone through twice. Both loops
  // must use the same test for closed ones, or the count would not match what follows.
  std::int16_t libraries = 0;
  for (std::int16_t i = 0; libs && libs->libraries && i <= libs->lastLibrary; ++i)
    if (!(libs->libraries[i].flags & kLibraryClosed)) ++libraries;
  if (!err) err = t.I16(&libraries);
  for (std::int16_t i = 0; !err && libs && libs->libraries && i <= libs->lastLibrary; ++i)
    if (!(libs->libraries[i].flags & kLibraryClosed)) {
      // A copy, because the transfer also stores its result back into the reference it is given.
      FileRef ref = libs->libraries[i].file;
      err = TransferSymbolLibraryRef(t, &ref);
    }
  return err;
}

std::int16_t ReadSymbolSection(std::int16_t window, std::int16_t version, std::FILE* stream,
                               std::vector<std::int16_t>* remap) {
  WindowRecord& w = Win(window);
  FieldTransfer t(ReadStream, stream);
  std::int16_t references = 0;
  if (std::int16_t err = t.I16(&references)) return err;
  if (!CountFits(t, references, 64)) return kDamagedDataCode;
  // Filled with the window's index for each reference of the file: if the file's reference 0 is
  // the window's entry 4, element 0 becomes 4. The caller needs it to turn the file's indices into
  // the window's.
  remap->assign(static_cast<std::size_t>(references), 0);
  const std::int16_t kind = w.kind;
  // The window's kind is changed only while references are looked up or added, and every way out
  // of the loop has to put the old one back.
  w.kind = kModelWindowKind;
  for (std::int16_t k = 0; k < references; ++k) {
    char names[64] = {};
    if (std::int16_t err = t.Bytes(names, sizeof names)) {
      w.kind = kind;
      return err;
    }
    // Both names are cut to 31 characters, so that neither runs on into the other or past the
    // buffer.
    names[31] = 0;
    names[63] = 0;
    if (FindOrAddSymbolReference(window, names, names + 32, &(*remap)[static_cast<std::size_t>(k)])) {
      w.kind = kind;
      return kReadMemoryCode;
    }
  }
  w.kind = kind;
  std::int16_t skipped = 0;
  if (std::int16_t err = t.I16(&skipped)) return err;
  // A negative count would make Skip go backwards.
  if (skipped < 0) return kDamagedDataCode;
  if (std::int16_t err = t.Skip(static_cast<std::int64_t>(skipped) * 64)) return err;
  std::int16_t libraries = 0;
  if (std::int16_t err = t.I16(&libraries)) return err;
  const std::int32_t stored = version >= 71 ? kFileRefSize : kOldLibraryEntrySize;
  if (!CountFits(t, libraries, stored)) return kDamagedDataCode;
  // Libraries still pending from an earlier read go first, even when this file names none, so that
  // what is pending belongs to this file.
  FreePendingSymbolLibraries();
  if (libraries == 0) return 0;
  // The block belongs to this routine until it is handed to gPendingSymbolLibraries at the end; a
  // failure in between must dispose of it here.
  auto* entries = reinterpret_cast<FileRef*>(NewPtrClear(static_cast<std::uint32_t>(libraries * sizeof(FileRef))));
  if (!entries) return kReadMemoryCode;
  for (std::int16_t i = 0; i < libraries; ++i) {
    FileRef* ref = &entries[i];
    std::int16_t err = 0;
    if (version >= 71) {
      err = TransferSymbolLibraryRef(t, ref);
    } else {
      // Each buffer is one byte longer than what is stored and starts cleared, so the texts end
      // with a NUL even when they fill their fields. The reference is built from the name and the
      // path text.
      char name[33] = {}, path[257] = {};
      std::int32_t folder = 0;
      err = t.Bytes(name, 32);
      if (!err) err = t.I32(&folder);
      if (!err) err = t.Bytes(path, 256);
      if (!err) {
        InitFileRef(ref);
        SetFileRefName(ref, name);
        SetFileRefFolder(ref, path);
      }
    }
    if (err) {
      DisposePtr(reinterpret_cast<Ptr>(entries));
      return err;
    }
  }
  gPendingSymbolLibraries = {libraries, entries};
  return 0;
}

// ---------------------------------------------------------------------------
// Colour table

namespace {

// The table as stored: its four words, the entries they call for, the shade span; swapped
// once through the table's record swap. Of a table that makes no sense only the words
// are read, and sound is left false.
std::int16_t ReadColorTable(FieldTransfer& t, WindowColorTable* read, bool* sound) {
  // In the image the words take bytes 0 to 7 and the colours start at 12. There is room for 256 of
  // them, 12 + 256 * 6 = 1548, which is where the shade span stands.
  Byte image[kStoredColorTableSize] = {};
  StoredRecord s(t, image, sizeof image);
  if (std::int16_t err = s.Bytes(0, 8)) return err;
  std::int16_t words[4];
  // The mode and count are needed now to know how much to read, but the image must stay in the
  // file's order until it is swapped whole. So only this local copy is turned.
  std::memcpy(words, s.Stored(), sizeof words);
  if (FieldTransfer::BigEndian()) SwapInt16Array(words, 4);
  const std::int16_t mode = words[1], count = words[2];
  const bool modeKnown = mode == 4 || mode == 8 || mode == 16 || mode == 30 || mode == kExtendedColorMode;
  // Returns 0 with sound still false: a senseless table is no read error, and the caller falls
  // back on the default colours.
  if (!modeKnown || count < 1 || count > kMaxColors) return 0;
  // In the extended mode the count gives the number of colours behind the 16 fixed ones, otherwise
  // the mode does: mode 8 means 24 entries, 144 bytes.
  const std::int32_t entries = mode == kExtendedColorMode ? 16 + count : 16 + mode;
  if (std::int16_t err = s.Bytes(12, 6 * static_cast<std::size_t>(entries))) return err;
  if (std::int16_t err = s.Reals(1548, 1)) return err;
  s.Finish(SwapWindowColorTable);
  std::memcpy(words, image, sizeof words);
  read->currentColor = words[0], read->colorMode = mode, read->colorCount = count, read->shades = words[3];
  for (std::int32_t i = 0; i < entries; ++i) {
    RGBColor& c = i < kFixedColorCount ? read->fixedColors[i] : read->colors[i - kFixedColorCount];
    std::memcpy(&c.red, image + 12 + 6 * i, 2);
    std::memcpy(&c.green, image + 14 + 6 * i, 2);
    std::memcpy(&c.blue, image + 16 + 6 * i, 2);
  }
  std::memcpy(&read->shadeSpan, image + 1548, 8);
  *sound = read->shadeSpan >= 0 && read->shadeSpan <= 65535;
  return 0;
}

}  // namespace

std::int16_t TransferColorTable(WindowColorTable* table, std::int32_t realFormat, std::FILE* stream,
                                StreamOperation op) {
  const std::int32_t savedFormat = gFileRealFormat;
  // The field routines go by this global, so the caller's format is set for the length of the
  // transfer and must be restored on each way out, errors included.
  gFileRealFormat = realFormat;
  FieldTransfer t(op, stream);
  WindowColorTable read = *table;
  if (t.reading) {
    bool sound = false;
    const std::int16_t err = ReadColorTable(t, &read, &sound);
    gFileRealFormat = savedFormat;
    if (err) return err;
    if (sound) {
      // The palette belongs to the window's table and not to the file; without this line the
      // assignment would bring in whatever the local copy holds.
      read.palette = table->palette;
      *table = read;
    } else if (gDefaultColorTable && gDefaultColorTable != table) {
      CopyColorTable(gDefaultColorTable, table);
    }
    return 0;
  }
  // The words come from the table as it is, and the number of entries written is then held between
  // the fixed colours and 256.
  std::int16_t words[4] = {read.currentColor, read.colorMode, read.colorCount, read.shades};
  std::int16_t err = t.I16s(words, 4);
  const std::int16_t mode = words[1], count = words[2];
  const bool modeKnown = mode == 4 || mode == 8 || mode == 16 || mode == 30 || mode == kExtendedColorMode;
  bool sound = modeKnown && count >= 1 && count <= kMaxColors;
  std::int32_t entries = mode == kExtendedColorMode ? 16 + count : 16 + mode;
  if (!t.reading) {
    // This system's own tables always make sense; the room of the table bounds what is written anyway.
    entries = entries < kFixedColorCount ? kFixedColorCount : (entries > 256 ? 256 : entries);
    sound = true;
  }
  if (!err && sound) {
    read.currentColor = words[0], read.colorMode = mode, read.colorCount = count, read.shades = words[3];
    for (std::int32_t i = 0; !err && i < entries; ++i) {
      RGBColor& c = i < kFixedColorCount ? read.fixedColors[i] : read.colors[i - kFixedColorCount];
      err = t.U16(&c.red);
      if (!err) err = t.U16(&c.green);
      if (!err) err = t.U16(&c.blue);
    }
    if (!err) err = t.Real(&read.shadeSpan);
    if (!err && t.reading && !(read.shadeSpan >= 0 && read.shadeSpan <= 65535)) sound = false;
  }
  gFileRealFormat = savedFormat;
  if (err || !t.reading) return err;
  if (sound) {
    read.palette = table->palette;
    *table = read;
  } else if (gDefaultColorTable && gDefaultColorTable != table) {
    CopyColorTable(gDefaultColorTable, table);
  }
  return 0;
}

std::int16_t ReadWindowColorTable(std::int16_t window, std::FILE* stream) {
  WindowRecord& w = Win(window);
  if (std::int16_t err = TransferColorTable(w.colorTable, gFileRealFormat, stream, ReadStream)) return err;
  // Only a table that already has a palette is refreshed. The base colours are loaded before the
  // shades are built, and the palette is activated last, if there is a window to show it.
  if (w.colorTable->palette) {
    LoadBaseColors(w.colorTable);
    BuildColorShades(w.colorTable);
    if (w.window) ActivatePalette(w.window);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Group tree

std::int16_t WriteGroupTree(std::int16_t window, std::FILE* stream, std::int32_t* count) {
  WindowRecord& w = Win(window);
  FieldTransfer t(WriteStream, stream);
  *count = *w.project.lastGroupNode + 1;
  // The section is the node count, one packed block with all nodes, three last indices and then
  // the attribute store; ReadGroupTree takes them in the same order.
  if (std::int16_t err = t.I32(count)) return err;
  std::vector<Byte> nodes(static_cast<std::size_t>(*count) * kStoredGroupNodeSize);
  for (std::int32_t i = 0; i < *count; ++i) PutNode(nodes.data() + static_cast<std::size_t>(i) * kStoredGroupNodeSize, w.project.groupNodes[i]);
  // An empty tree still writes its block, of length 0, since the reader expects one whatever the
  // count.
  if (std::int16_t err = WriteCompressedBlock(kPackBytePlanes, kStoredGroupNodeSize, static_cast<std::int32_t>(nodes.size()),
                                              nodes.empty() ? nullptr : nodes.data(), stream))
    return err;
  AttributeStore* store = w.groupAttributes;
  // A missing pool is written as -1, which the reader turns into a count of 0 by adding 1. The
  // order is data, links, values.
  std::int32_t lasts[3] = {store->data ? store->lastData : -1, store->links ? store->lastLink : -1,
                           store->values ? store->lastValue : -1};
  if (std::int16_t err = t.I32s(lasts, 3)) return err;
  return TransferAttributeStore(store, 0, 0, 0, WriteStream, stream, kCurrentObjectVersion, 4, kPackBytePlanes);
}

std::int16_t ReadGroupTree(std::int16_t window, std::int16_t version, std::int16_t indexWidth,
                           std::int32_t entryCount, std::FILE* stream) {
  WindowRecord& w = Win(window);
  FieldTransfer t(ReadStream, stream);
  // Before version 26 the section does not hold its own count, and the one passed in is used.
  std::int32_t count = entryCount;
  if (version >= 26)
    if (std::int16_t err = t.I32(&count)) return err;
  const std::int32_t size = version >= 61 ? (indexWidth == 4 ? kStoredGroupNodeSize : kNodeSize2)
                                          : (indexWidth == 4 ? kOldNodeSize4 : kOldNodeSize2);
  if (indexWidth != 2 && indexWidth != 4) return kDamagedDataCode;
  // Unpacked nodes (before version 28) can be measured against what remains in the file. Packed
  // ones cannot, so only the block's header must fit, and the unpacked size is held to the largest
  // block allowed.
  if (count < 0 || (version < 28 && !t.Fits(static_cast<std::int64_t>(count) * size)) ||
      (version >= 28 && !t.Fits(kBlockHeaderSize)) || static_cast<std::int64_t>(count) * size > kMaxBlockLength)
    return kDamagedDataCode;

  std::vector<Byte> stored;
  const Byte* data = nullptr;
  if (version >= 28) {
    std::int32_t elementSize = 0, length = 0;
    void* buffer = nullptr;
    if (std::int16_t err = ReadCompressedBlock(&elementSize, &length, &buffer, stream, gFileByteOrder)) return err;
    // The unpacked length must be exactly count nodes long, otherwise the decoding below would run
    // past the buffer or miss nodes. Ten narrow nodes of version 61 give 120 bytes.
    if (static_cast<std::int64_t>(length) != static_cast<std::int64_t>(count) * size) return kDamagedDataCode;
    data = static_cast<const Byte*>(buffer);
  } else {
    stored.resize(static_cast<std::size_t>(count) * size);
    if (count > 0)
      if (std::int16_t err = t.Bytes(stored.data(), stored.size())) return err;
    data = stored.data();
  }
  // Decoded before anything grows: the block reader's buffer is reused by the store's blocks.
  std::vector<GroupNode> nodes(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    GroupNode& n = nodes[static_cast<std::size_t>(i)];
    n = DecodeNode(data + static_cast<std::size_t>(i) * size, version, indexWidth);
    // A pick mark belongs to the session that saved it: what is read is not picked.
    n.flags = static_cast<std::uint8_t>(n.flags & ~kNodePicked);
  }
  SpinBusyCursor(0);

  std::int32_t lasts[3] = {-1, -1, -1};  // pool, links, descriptors
  if (version >= 61) {
    // The data pool's index is always 32 bits wide; the other two follow the file's index width.
    if (std::int16_t err = t.I32(&lasts[0])) return err;
    for (int i = 1; i < 3; ++i) {
      std::int16_t err = indexWidth == 4 ? t.I32(&lasts[i]) : t.I16Into32(&lasts[i]);
      if (err) return err;
    }
    // Here -1 is an empty pool, so the value plus 1 is a count and 0 is allowed.
    for (std::int32_t last : lasts)
      if (last < -1 || !t.Fits(static_cast<std::int64_t>(last) + 1)) return kDamagedDataCode;
  }
  if (count > 0 && GrowGroupNodes(window, count)) return kReadMemoryCode;
  if (version >= 61) {
    AttributeStore* store = w.groupAttributes;
    if (std::int16_t err = TransferAttributeStore(store, lasts[1] + 1, lasts[2] + 1, lasts[0] + 1, ReadStream, stream,
                                                  version, indexWidth, 0))
      return err;
  }
  // The nodes are copied in and counted only when the attribute store has been read, so a failure
  // there adds no node to the tree. With a last node of 9 and four read, they go to 10 to 13 and
  // the last node becomes 13.
  const std::int32_t first = *w.project.lastGroupNode + 1;
  if (count > 0) std::memcpy(w.project.groupNodes + first, nodes.data(), nodes.size() * sizeof(GroupNode));
  *w.project.lastGroupNode += count;
  return 0;
}

// ---------------------------------------------------------------------------
// Styles and lights

std::int16_t WriteSurfaceStyles(std::int16_t window, std::int16_t method, std::FILE* stream) {
  return WriteNamedList(Win(window).surfaceStyles, kCurrentObjectVersion, method, stream, TransferSurfaceStyle);
}

namespace {

std::int16_t ReadListSection(NamedList* list, std::int16_t version, std::int32_t count, std::FILE* stream,
                             NamedItemRoutine item, std::int64_t smallestItem) {
  FieldTransfer t(ReadStream, stream);
  // The smallest item is a lower bound that stops an absurd count before storage grows; CountFits
  // also makes the 16-bit casts below exact.
  if (!CountFits(t, count, smallestItem)) return kDamagedDataCode;
  // Grows only when needed: with a last index of 7 and a capacity of 10, two items end at 9 and
  // fit, while three would end at 10 and do not.
  if (count > 0 && list->lastIndex + count >= list->capacity &&
      GrowNamedListStorage(list, static_cast<std::int16_t>(count), 1))
    return kReadMemoryCode;
  return ReadNamedList(list, version, static_cast<std::int16_t>(count), 0, stream, item);
}

}  // namespace

std::int16_t ReadSurfaceStyles(std::int16_t window, std::int16_t version, std::int32_t count, std::FILE* stream) {
  return ReadListSection(Win(window).surfaceStyles, version, count, stream, TransferSurfaceStyle, kBlockHeaderSize);
}

std::int16_t WriteLights(std::int16_t window, std::int16_t method, std::FILE* stream) {
  WindowRecord& w = Win(window);
  std::int16_t err = WriteNamedList(w.lights, kCurrentObjectVersion, method, stream, TransferLightRecord);
  FieldTransfer t(WriteStream, stream);
  LightListSettings& s = *w.lightSettings;
  // The settings stand behind the list, and the reader relies on this order: three values, the
  // level, then the sun light, which came last.
  if (!err) err = t.I32s(s.values, 3);
  if (!err) err = t.F32(&s.level);
  if (!err) err = t.I16(&s.sunLight);
  return err;
}

std::int16_t ReadLights(std::int16_t window, std::int16_t version, std::int32_t count, std::FILE* stream) {
  WindowRecord& w = Win(window);
  if (std::int16_t err = ReadListSection(w.lights, version, count, stream, TransferLightRecord, kBlockHeaderSize + 48))
    return err;
  // Up to version 56 nothing follows the lights, and the window keeps its settings.
  if (version < 57) return 0;
  FieldTransfer t(ReadStream, stream);
  LightListSettings s = *w.lightSettings;
  std::int16_t err = t.I32s(s.values, 3);
  if (!err) err = t.F32(&s.level);
  // Versions 57 and 58 store no sun light. It is set to 0 instead of keeping the window's old one,
  // which came from another list of lights.
  s.sunLight = 0;
  if (!err && version >= 59) err = t.I16(&s.sunLight);
  if (!err) {
    // Runs after the lights are in the list, since the setting is checked against them, and before
    // the settings reach the window.
    ValidateSunLight(w.lights, &s);
    *w.lightSettings = s;
  }
  return err;
}
