/*
 * Turns library records into bytes and back, and carries the bytes to and from the stream. Numbers
 * pass through the Get and Put helpers with a byte order chosen per record or per file, since
 * files and records of both orders are read, while the builders write little-endian. A parser
 * fetches its bytes through LibraryReadAt, which serves one registered stream from a shared block
 * and other streams through stdio. Results are 0 or an error code, and a short read counts as a
 * malformed library. The path functions at the end lead from a folder and a name to an open
 * stream.
 */
#include "symbols/library/libraryformat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "base/byteorder.h"
#include "platform/win32/paths.h"
#include "toolbox/files.h"

// The hex escape ends at Q because Q is no hex digit; a letter from A to F there would be taken
// into the escape.
const char kLibraryTitle[] = "kelv\xF9Q Library version 2";
// Bytes that may still be written, with a negative value for no limit. With 10 left, a write of 8
// leaves 2, and a following write of 4 fails as a full disk.
std::int64_t gLibraryWriteBudget = -1;

std::uint16_t LibraryGet16(const std::uint8_t* p, bool little) {
  return little ? static_cast<std::uint16_t>(p[0] | p[1] << 8) : static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t LibraryGet32(const std::uint8_t* p, bool little) {
  return little ? (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24)
                : (std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 24);
}

// The bits are gathered in an integer, lowest byte first, and copied into the double, so the
// result does not depend on the machine's own byte order.
double LibraryGetDouble(const std::uint8_t* p, bool little) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t{p[little ? i : 7 - i]} << (8 * i);
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

void LibraryPut16(std::uint8_t* p, std::uint16_t v, bool little) {
  p[little ? 0 : 1] = static_cast<std::uint8_t>(v);
  p[little ? 1 : 0] = static_cast<std::uint8_t>(v >> 8);
}

void LibraryPut32(std::uint8_t* p, std::uint32_t v, bool little) {
  for (int i = 0; i < 4; ++i) p[little ? i : 3 - i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void LibraryPutDouble(std::uint8_t* p, double v, bool little) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) p[little ? i : 7 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Keeps the low 32 bits of the time, so from 2^31 seconds on the result is negative.
std::int32_t LibraryClock() {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(std::time(nullptr)) & 0xFFFFFFFF));
}

// The subtraction is done in 64 bits and wraps to 32, so LibraryStampFromStored gives back exactly
// the same stamp, even where the difference leaves the 32-bit range.
std::uint32_t StoredLibraryStamp(std::int32_t stamp) {
  return static_cast<std::uint32_t>((static_cast<std::int64_t>(stamp) - kLibraryStampBase) & 0xFFFFFFFF);
}

std::int32_t LibraryStampFromStored(std::uint32_t stored) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>((std::int64_t{stored} + kLibraryStampBase) & 0xFFFFFFFF));
}

namespace {

// The stream being loaded: read only, and only here, so its reads need neither seeks nor
// stdio's buffer; one block kept covers a definition record and the level head after it.
struct PositionedLibraryReads {
  std::FILE* stream = nullptr;
  // File position of the first kept byte; -1 means that no block is held.
  std::int64_t start = -1;
  std::size_t length = 0;
  std::uint8_t bytes[8192];
} gPositionedReads;

std::int16_t ReadLibraryBytesAt(int fd, std::int64_t position, void* buffer, std::size_t n) {
  PositionedLibraryReads& r = gPositionedReads;
  // The whole request must lie in the block. One starting at 4096 with 8192 bytes serves 288 bytes
  // at 12000, but not 289.
  if (r.start >= 0 && position >= r.start && position + static_cast<std::int64_t>(n) <= r.start + static_cast<std::int64_t>(r.length)) {
    std::memcpy(buffer, r.bytes + (position - r.start), n);
    return 0;
  }
  // A request larger than the block goes straight to the caller's buffer and leaves the kept block
  // as it was.
  if (n > sizeof r.bytes) return pread(fd, buffer, n, position) == static_cast<ssize_t>(n) ? 0 : kLibraryMalformed;
  // Reads a full block from the requested position on, whatever the size asked for, so that the
  // records that follow are served from memory.
  const ssize_t got = pread(fd, r.bytes, sizeof r.bytes, position);
  if (got < 0) {
    r.start = -1;
    return kLibraryMalformed;
  }
  r.start = position;
  // Near the end of the file the block is shorter than its buffer; the length keeps later requests
  // from taking stale bytes behind it.
  r.length = static_cast<std::size_t>(got);
  if (r.length < n) return kLibraryMalformed;
  std::memcpy(buffer, r.bytes, n);
  return 0;
}

}  // namespace

// Drops the kept block even when the same stream is set again, because its bytes may have changed
// since. A null stream sends all reads back through stdio.
void SetPositionedReadStream(std::FILE* f) {
  gPositionedReads.stream = f;
  gPositionedReads.start = -1;
  gPositionedReads.length = 0;
}

std::int16_t LibraryReadAt(std::FILE* f, std::int64_t position, void* buffer, std::size_t n) {
  if (f && f == gPositionedReads.stream && position >= 0) return ReadLibraryBytesAt(fileno(f), position, buffer, n);
  if (position < 0 || std::fseek(f, static_cast<long>(position), SEEK_SET) != 0) return kLibraryMalformed;
  return std::fread(buffer, 1, n, f) == n ? 0 : kLibraryMalformed;
}

// A negative position writes on from where the stream stands. Otherwise the seek also makes the
// switch from reading to writing that stdio demands on an update stream. Success means that stdio
// took the bytes; a full disk may show only at a later flush.
std::int16_t LibraryWriteAt(std::FILE* f, std::int64_t position, const void* buffer, std::size_t n) {
  if (position >= 0 && std::fseek(f, static_cast<long>(position), SEEK_SET) != 0) return ioErr;
  if (gLibraryWriteBudget >= 0) {
    if (static_cast<std::int64_t>(n) > gLibraryWriteBudget) {
      // The refused write stores nothing, and the emptied budget makes later non-empty writes fail
      // too, as on a disk that stays full.
      gLibraryWriteBudget = 0;
      return dskFulErr;
    }
    gLibraryWriteBudget -= static_cast<std::int64_t>(n);
  }
  return std::fwrite(buffer, 1, n, f) == n ? 0 : static_cast<std::int16_t>(dskFulErr);
}

// Buffered bytes are flushed first, since fstat sees only what has reached the file. Returns -1
// when the size can't be had.
std::int64_t LibraryFileSize(std::FILE* f) {
  struct stat st;
  // A flush that fails leaves the stream's error set, which every writer answers at its end.
  (void)std::fflush(f);
  if (fstat(fileno(f), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

std::int16_t ReadLibraryHeader(std::FILE* f, LibraryHeaderImage* header) {
  std::uint8_t b[kLibraryHeaderSize];
  if (LibraryReadAt(f, 0, b, sizeof b)) return kLibraryMalformed;
  // The first word is big-endian in files of both orders, because its top bit tells the order of
  // the rest: 0x80000003 is version 3 with little-endian fields.
  const std::uint32_t word = LibraryGet32(b, false);
  header->little = (word & 0x80000000u) != 0;
  header->version = word & 0x7FFFFFFFu;
  if (header->version < 2) return kLibraryTooOld;
  if (header->version > 3) return kLibraryTooNew;
  header->flags = LibraryGet32(b + kLibraryFlagsOffset, header->little);
  header->stamp = LibraryStampFromStored(LibraryGet32(b + kLibraryStampOffset, header->little));
  return 0;
}

void BuildLibraryHeader(std::uint8_t bytes[kLibraryHeaderSize], std::uint32_t flags, std::int32_t stamp) {
  std::memset(bytes, 0, kLibraryHeaderSize);
  LibraryPut32(bytes, 0x80000003u, false);
  std::memcpy(bytes + 4, kLibraryTitle, sizeof kLibraryTitle);
  LibraryPut32(bytes + kLibraryFlagsOffset, flags, true);
  LibraryPut32(bytes + kLibraryStampOffset, StoredLibraryStamp(stamp), true);
}

// Keeps the byte order the file already has. Without a stamp only the four flag bytes change; with
// one, both go out in a single write, which relies on the stamp following the flags directly. The
// stream must allow reading and writing.
std::int16_t WriteLibraryFlagsAndStamp(std::FILE* f, std::uint32_t flags, const std::int32_t* stamp) {
  std::uint8_t word[4];
  if (LibraryReadAt(f, 0, word, 4)) return kLibraryMalformed;
  const bool little = (word[0] & 0x80) != 0;
  std::uint8_t b[8];
  LibraryPut32(b, flags, little);
  if (stamp) LibraryPut32(b + 4, StoredLibraryStamp(*stamp), little);
  return LibraryWriteAt(f, kLibraryFlagsOffset, b, stamp ? 8 : 4);
}

// Takes only the order bit from the first byte; the record type is left to the caller to check.
// Both texts get a final zero, so a field filled to its end still reads as a string.
void ParseDefinitionRecord(const std::uint8_t b[kDefinitionRecordSize], DefinitionRecordImage* image) {
  image->little = (b[0] & kLittleEndianRecord) != 0;
  std::memcpy(image->name, b + 1, 32);
  image->name[31] = 0;
  std::memcpy(image->description, b + 33, 128);
  image->description[127] = 0;
  image->flags = static_cast<std::int32_t>(LibraryGet32(b + 161, image->little));
  for (int k = 0; k < 3; ++k) image->offsets[k] = static_cast<std::int32_t>(LibraryGet32(b + 165 + 4 * k, image->little));
}

void BuildDefinitionRecord(std::uint8_t b[kDefinitionRecordSize], const char* name, const char* description,
                           std::int32_t flags) {
  std::memset(b, 0, kDefinitionRecordSize);
  b[0] = kLittleEndianRecord | kDefinitionRecordType;
  // Copying at most 31 characters into the zeroed field leaves its last byte as the terminator;
  // longer names are cut.
  std::strncpy(reinterpret_cast<char*>(b + 1), name, 31);
  if (description) std::strncpy(reinterpret_cast<char*>(b + 33), description, 127);
  LibraryPut32(b + 161, static_cast<std::uint32_t>(flags), true);
  // All bits set reads back as -1 in the parsed offsets.
  for (int k = 0; k < 3; ++k) LibraryPut32(b + 165 + 4 * k, 0xFFFFFFFFu, true);
}

// Size 0 means no thumbnail and is accepted. Otherwise the size must match the colour table's own
// count, which is one less than its entries: 8 bytes of table head, 8 per entry and 4096 more. A
// count of 255 thus needs 6152 bytes.
bool ThumbnailSizeSound(const std::uint8_t* data, std::int32_t size, bool little) {
  if (size == 0) return true;
  if (size < 8 || size > kThumbnailFieldSize) return false;
  const std::int32_t ctSize = LibraryGet16(data + 6, little);
  return size == 8 * ctSize + 16 + 4096;
}

namespace {

double LevelHeadReal(const std::uint8_t* p, bool doubles, bool little) {
  if (doubles) return LibraryGetDouble(p, little);
  // An extended real is stored in the record's order like every other number: a
  // little-endian record holds its twelve bytes reversed.
  std::uint8_t extended[12];
  for (int i = 0; i < 12; ++i) extended[i] = little ? p[11 - i] : p[i];
  std::uint8_t big[8];
  // NarrowExtendedReal works on big-endian bytes on both sides, hence the reversal before it and
  // the fixed order after it.
  NarrowExtendedReal(extended, big);
  return LibraryGetDouble(big, false);
}

}  // namespace

std::int16_t ReadLevelHead(std::FILE* f, std::int64_t position, std::int64_t fileSize, LevelHeadImage* head) {
  // The whole fixed part in one read: loading reads thousands of heads by seeking.
  static std::uint8_t b[1 + 4 + 4 + kLevelFixedExtended];
  if (position < kLibraryHeaderSize || position >= fileSize) return kLibraryMalformed;
  const std::int64_t available = fileSize - position;
  // A record near the end of the file may be shorter than the largest fixed part, so the read is
  // clipped here and the length is checked once the real format is known.
  const std::size_t n = available < static_cast<std::int64_t>(sizeof b) ? static_cast<std::size_t>(available) : sizeof b;
  if (LibraryReadAt(f, position, b, n)) return kLibraryMalformed;
  head->type = b[0] & 0x7F;
  head->little = (b[0] & kLittleEndianRecord) != 0;
  if (head->type != kLevelRecordType && head->type != kLevelRecordExtended) return kLibraryMalformed;
  std::size_t at = 1;
  head->doubles = false;
  // Only this type has a word for the real format between the type byte and the first length,
  // where 2 means doubles; the other type always holds extended reals.
  if (head->type == kLevelRecordType) {
    if (n < 5) return kLibraryMalformed;
    head->doubles = LibraryGet32(b + 1, head->little) == 2;
    at = 5;
  }
  const std::int32_t fixed = head->doubles ? kLevelFixedDoubles : kLevelFixedExtended;
  if (n < at + 4 + static_cast<std::size_t>(fixed)) return kLibraryMalformed;
  head->firstLength = LibraryGet32(b + at, head->little);
  head->lengthEnd = position + static_cast<std::int64_t>(at) + 4;
  const std::uint8_t* p = b + at + 4;
  head->secondLength = LibraryGet32(p, head->little);
  // Both lengths count from lengthEnd and are added in 64 bits, so damaged values can't wrap past
  // the size check. For a record at 1000 with the format word, lengthEnd is 1009 and the end is
  // 1009 plus both lengths.
  head->recordEnd = head->lengthEnd + std::int64_t{head->firstLength} + std::int64_t{head->secondLength};
  // The first length includes the fixed part, so a smaller one would put bodyStart beyond the
  // bytes it covers.
  if (head->firstLength < static_cast<std::uint32_t>(fixed) || head->recordEnd > fileSize) return kLibraryMalformed;
  head->thumbnailSize = static_cast<std::int16_t>(LibraryGet16(p + 4, head->little));
  std::memcpy(head->thumbnail, p + 6, kThumbnailFieldSize);
  // A damaged thumbnail costs only the picture; the level itself still loads.
  if (!ThumbnailSizeSound(head->thumbnail, head->thumbnailSize, head->little)) head->thumbnailSize = 0;
  if (!head->little && head->thumbnailSize > 0) {
    // The colour table is stored in the record's order; memory holds it in ours.
    std::uint8_t* t = head->thumbnail;
    LibraryPut32(t, LibraryGet32(t, false), true);
    LibraryPut16(t + 4, LibraryGet16(t + 4, false), true);
    // The count must be read before the next line turns its bytes. The size check above has
    // already proved that the entries, four 16-bit words each, fit the field.
    const std::int32_t entries = LibraryGet16(t + 6, false) + 1;
    LibraryPut16(t + 6, static_cast<std::uint16_t>(entries - 1), true);
    for (std::int32_t i = 0; i < 4 * entries; ++i)
      LibraryPut16(t + 8 + 2 * i, LibraryGet16(t + 8 + 2 * i, false), true);
  }
  const std::uint8_t* r = p + 6 + kThumbnailFieldSize;
  const int size = head->doubles ? 8 : 12;
  double v[12];
  for (int i = 0; i < 12; ++i) v[i] = LevelHeadReal(r + size * i, head->doubles, head->little);
  head->origin = {v[0], v[1], v[2]};
  head->scalePoint = {v[3], v[4], v[5]};
  head->boxMinimum = {v[6], v[7], v[8]};
  head->boxMaximum = {v[9], v[10], v[11]};
  head->flags = static_cast<std::int32_t>(LibraryGet32(r + 12 * size, head->little));
  head->bodyStart = head->lengthEnd + fixed;
  return 0;
}

// An empty string reports that the folder has no path; LibraryHostPath passes it on and
// OpenLibraryHostFile answers it with null.
std::string LibraryWindowsPath(std::int16_t folder, const char* name) {
  char path[1024] = {};
  if (GetWorkingDirPath(path, folder) != noErr) return std::string();
  std::string p = path;
  if (!p.empty() && p.back() != '\\' && p.back() != '/') p += '\\';
  p += name;
  return p;
}

std::string LibraryHostPath(std::int16_t folder, const char* name) {
  const std::string p = LibraryWindowsPath(folder, name);
  return p.empty() ? p : win32::HostPath(p);
}

std::FILE* OpenLibraryHostFile(const std::string& host, const char* mode) {
  if (host.empty()) return nullptr;
  if (std::strpbrk(mode, "wa+")) {
    struct stat st;
    // A file without any write permission bit is refused for writing even if the process could
    // open it regardless, as a superuser can. A file that doesn't exist yet goes on to fopen,
    // which creates it in the modes that do so.
    if (stat(host.c_str(), &st) == 0 && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return nullptr;
  }
  return std::fopen(host.c_str(), mode);
}
