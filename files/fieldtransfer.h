// One direction of transfer over a stream, field by field, for the records of
// the project file's sections and the support files: given ReadStream it reads
// each field and swaps it to the machine's order when the file is big-endian
// (widening 16-bit coordinates and extended reals on the way), given WriteStream
// it writes the same sequence of fields as this system writes them
// (little-endian, doubles, 32-bit coordinates). A record's routine therefore
// serves both directions by calling the same fields in the same order. A record
// that has a swap of its own is read with StoredRecord below: as stored, then
// swapped once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/byteorder.h"
#include "base/filerefs.h"
#include "base/streams.h"
#include "model/points.h"
#include "toolbox/types.h"

class FieldTransfer {
 public:
  FieldTransfer(StreamOperation op, std::FILE* stream) : op(op), stream(stream), reading(op == ReadStream) {}

  // Bytes as they stand (names, flag bytes, images).
  [[nodiscard]] std::int16_t Bytes(void* p, std::size_t n) { return TransferItems(op, stream, p, 1, n); }
  [[nodiscard]] std::int16_t U8(std::uint8_t* v) { return Bytes(v, 1); }
  [[nodiscard]] std::int16_t I8(std::int8_t* v) { return Bytes(v, 1); }

  template <class T>
  [[nodiscard]] std::int16_t Word(T* v) {
    std::uint8_t b[sizeof(T)];
    if (!reading) std::memcpy(b, v, sizeof b);
    if (std::int16_t err = Bytes(b, sizeof b)) return err;
    if (reading) {
      if (BigEndian()) SwapBytes(b, sizeof b);
      std::memcpy(v, b, sizeof b);
    }
    return 0;
  }
  [[nodiscard]] std::int16_t I16(std::int16_t* v) { return Word(v); }
  [[nodiscard]] std::int16_t U16(std::uint16_t* v) { return Word(v); }
  [[nodiscard]] std::int16_t I32(std::int32_t* v) { return Word(v); }
  [[nodiscard]] std::int16_t U32(std::uint32_t* v) { return Word(v); }
  [[nodiscard]] std::int16_t F32(float* v) { return Word(v); }
  [[nodiscard]] std::int16_t I16s(std::int16_t* v, int n) {
    for (int i = 0; i < n; ++i)
      if (std::int16_t err = I16(v + i)) return err;
    return 0;
  }
  [[nodiscard]] std::int16_t I32s(std::int32_t* v, int n) {
    for (int i = 0; i < n; ++i)
      if (std::int16_t err = I32(v + i)) return err;
    return 0;
  }
  // A 16-bit value kept in a 32-bit field (sign-extended when read).
  [[nodiscard]] std::int16_t I16Into32(std::int32_t* v) {
    auto s = static_cast<std::int16_t>(*v);
    if (std::int16_t err = I16(&s)) return err;
    *v = s;
    return 0;
  }

  // A real: 8 bytes, or a 12-byte extended real in files before doubles.
  [[nodiscard]] std::int16_t Real(double* v) {
    if (reading && !DoubleReals()) {
      std::uint8_t b[kExtendedRealSize];
      if (std::int16_t err = Bytes(b, sizeof b)) return err;
      ConvertExtendedReals(b, v, 1);
      if (BigEndian()) SwapReal8(v);
      return 0;
    }
    return Word(v);
  }
  [[nodiscard]] std::int16_t Reals(double* v, int n) {
    for (int i = 0; i < n; ++i)
      if (std::int16_t err = Real(v + i)) return err;
    return 0;
  }
  [[nodiscard]] std::int16_t Point3(ModelPoint* p) { return Reals(&p->x, 3); }

  // A window point or rectangle: 32-bit h, v (left, top, right, bottom), or in
  // files without long coordinates 16-bit v, h (top, left, bottom, right).
  [[nodiscard]] std::int16_t WindowPoint(Point* p) {
    if (LongCoordinates() || !reading) {
      std::int16_t err = I32(&p->h);
      return err ? err : I32(&p->v);
    }
    std::int16_t err = I16Into32(&p->v);
    return err ? err : I16Into32(&p->h);
  }
  template <class R>
  [[nodiscard]] std::int16_t WindowRect(R* r) {
    std::int32_t v[4] = {r->left, r->top, r->right, r->bottom};
    if (LongCoordinates() || !reading) {
      if (std::int16_t err = I32s(v, 4)) return err;
    } else {
      std::int32_t s[4] = {0, 0, 0, 0};  // top, left, bottom, right
      for (std::int32_t& x : s)
        if (std::int16_t err = I16Into32(&x)) return err;
      v[0] = s[1], v[1] = s[0], v[2] = s[3], v[3] = s[2];
    }
    if (reading) r->left = v[0], r->top = v[1], r->right = v[2], r->bottom = v[3];
    return 0;
  }

  // A field of a record kept as its stored image, at its offset.
  template <class T>
  [[nodiscard]] std::int16_t At(std::uint8_t* image, int offset) {
    T v;
    std::memcpy(&v, image + offset, sizeof v);
    if (std::int16_t err = Word(&v)) return err;
    if (reading) std::memcpy(image + offset, &v, sizeof v);
    return 0;
  }
  [[nodiscard]] std::int16_t RealAt(std::uint8_t* image, int offset) {
    double v;
    std::memcpy(&v, image + offset, sizeof v);
    if (std::int16_t err = Real(&v)) return err;
    if (reading) std::memcpy(image + offset, &v, sizeof v);
    return 0;
  }

  // A 512-byte file reference: its kind and folder, then its path buffer as it stands.
  [[nodiscard]] std::int16_t FileReference(std::uint8_t* ref) {
    std::int16_t err = At<std::int16_t>(ref, 0);
    if (!err) err = At<std::int32_t>(ref, 2);
    if (!err) err = Bytes(ref + 6, 506);
    return err;
  }
  // A file reference record: kind, folder, then its whole buffer (512 bytes stored).
  [[nodiscard]] std::int16_t FileReference(FileRef* ref) {
    std::int16_t err = I16(&ref->kind);
    if (!err) err = I32(&ref->folder);
    if (!err) err = Bytes(ref->buffer, sizeof ref->buffer);
    return err;
  }

  // Passes over n bytes of a read (nothing is written).
  [[nodiscard]] std::int16_t Skip(std::int64_t n) {
    if (!reading || n <= 0) return 0;
    if (!Fits(n)) return kDamagedDataCode;
    std::uint8_t scratch[512];
    while (n > 0) {
      const std::int64_t step = n < 512 ? n : 512;
      if (std::int16_t err = Bytes(scratch, static_cast<std::size_t>(step))) return err;
      n -= step;
    }
    return 0;
  }
  // Whether n more bytes can follow in the file being read.
  bool Fits(std::int64_t n) {
    if (n < 0) return false;
    if (!reading) return true;
    const std::int64_t remaining = StreamBytesRemaining(stream);
    return remaining < 0 || n <= remaining;
  }

  // n reals as stored (doubles in the file's byte order), for a record swapped afterwards.
  [[nodiscard]] std::int16_t RealsAsStored(std::uint8_t* p, int n) {
    if (!reading || DoubleReals()) return Bytes(p, static_cast<std::size_t>(8 * n));
    for (int i = 0; i < n; ++i) {
      std::uint8_t b[kExtendedRealSize];
      if (std::int16_t err = Bytes(b, sizeof b)) return err;
      double d;
      ConvertExtendedReals(b, &d, 1);
      std::memcpy(p + 8 * i, &d, 8);
    }
    return 0;
  }

  std::int32_t RealSize() const { return reading && !DoubleReals() ? kExtendedRealSize : 8; }
  static bool BigEndian() { return gFileByteOrder != kLittleEndianFile; }
  static bool DoubleReals() { return gFileRealFormat == kRealFormatDouble; }
  static bool LongCoordinates() { return gFileLongCoordinates != 0; }

  StreamOperation op;
  std::FILE* stream;
  bool reading;
};

// A record read as stored, in parts: each part goes into a copy of the record's image in
// the file's byte order (16-bit window coordinates and extended reals widened without
// leaving that order), then the record's own swap runs once over the copy and the bytes
// read are taken back. Bytes the file does not hold keep what the image had.
class StoredRecord {
 public:
  StoredRecord(FieldTransfer& t, std::uint8_t* image, std::size_t size)
      : t_(t), image_(image), copy_(image, image + size), read_(size, 0) {}

  [[nodiscard]] std::int16_t Bytes(std::size_t at, std::size_t n) {
    if (std::int16_t err = t_.Bytes(copy_.data() + at, n)) return err;
    Mark(at, n);
    return 0;
  }
  [[nodiscard]] std::int16_t Reals(std::size_t at, int n) {
    if (std::int16_t err = t_.RealsAsStored(copy_.data() + at, n)) return err;
    Mark(at, 8 * static_cast<std::size_t>(n));
    return 0;
  }
  // A 16-bit value into the record's 32-bit field.
  [[nodiscard]] std::int16_t Short32(std::size_t at) {
    std::uint8_t b[2];
    if (std::int16_t err = t_.Bytes(b, 2)) return err;
    std::uint16_t u;
    std::memcpy(&u, b, 2);
    if (FieldTransfer::BigEndian()) u = __builtin_bswap16(u);
    auto wide = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(u)));
    if (FieldTransfer::BigEndian()) wide = __builtin_bswap32(wide);
    std::memcpy(copy_.data() + at, &wide, 4);
    Mark(at, 4);
    return 0;
  }
  // A window point (h, v): two 32-bit values, or in files without long coordinates 16-bit v, h.
  [[nodiscard]] std::int16_t WindowPoint(std::size_t at) {
    if (FieldTransfer::LongCoordinates()) return Bytes(at, 8);
    std::int16_t err = Short32(at + 4);
    return err ? err : Short32(at);
  }

  // n bytes of the record the file does not hold, made 0.
  void Zero(std::size_t at, std::size_t n) {
    std::fill(copy_.begin() + static_cast<std::ptrdiff_t>(at), copy_.begin() + static_cast<std::ptrdiff_t>(at + n), 0);
    Mark(at, n);
  }

  // The record as read so far, in the file's byte order.
  const std::uint8_t* Stored() const { return copy_.data(); }

  // The record's swap over what was read; the bytes read go back into the image.
  void Finish(void (*swap)(void*)) {
    if (FieldTransfer::BigEndian()) swap(copy_.data());
    for (std::size_t i = 0; i < copy_.size(); ++i)
      if (read_[i]) image_[i] = copy_[i];
  }

 private:
  void Mark(std::size_t at, std::size_t n) { std::fill(read_.begin() + static_cast<std::ptrdiff_t>(at), read_.begin() + static_cast<std::ptrdiff_t>(at + n), 1); }

  FieldTransfer& t_;
  std::uint8_t* image_;
  std::vector<std::uint8_t> copy_;
  std::vector<std::uint8_t> read_;
};
