/*
 * Writes, patches, deletes and copies symbol definitions inside library files. A new level goes
 * where the end record stood, the definition record is linked to it, and a fresh end record
 * follows; replaced levels and deleted definitions stay in the file as dead bytes. Outside scratch
 * files, a write first compares the stored stamp with the one in memory and then renews both.
 * Copying reads each level into a scratch window slot, passes it to the level writer, and then
 * does the same for the marked nested definitions; the outermost copy writes the definition index
 * last.
 */
#include "symbols/library/definitionwriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/alerts.h"
#include "base/busy.h"
#include "base/errors.h"
#include "base/nameprompt.h"
#include "base/progress.h"
#include "base/byteorder.h"
#include "files/projectfile.h"
#include "base/stringlists.h"
#include "model/objects.h"
#include "model/optblocks.h"
#include "symbols/library/windowdecompose.h"
#include "model/windows.h"
#include "symbols/instancedisplay.h"
#include "symbols/library/facecounts.h"
#include "symbols/library/levelloading.h"
#include "symbols/library/libraryfiles.h"
#include "symbols/library/libraryformat.h"
#include "symbols/library/references.h"
#include "symbols/library/symboldata.h"
#include "symbols/instancetransform.h"
#include "toolbox/dialogs.h"
#include "toolbox/files.h"

namespace {

// An earlier error wins. Otherwise the stream's error indicator is consulted, which stays set
// after a failed write and so also catches one whose result was not looked at.
std::int16_t WriterStreamError(std::FILE* f, std::int16_t err) {
  if (err) return err;
  return std::ferror(f) ? static_cast<std::int16_t>(ioErr) : 0;
}

// The project body of the window at the stream's position: 0 or an error.
std::int16_t WriteLevelBody(std::int16_t source, std::FILE* f) {
  // A single text object switches the whole body to the other section mask. An empty project has a
  // last object of -1, so the loop does not run.
  bool text = false;
  const ProjectModel& p = gWindowRecords[source].project;
  for (std::int32_t i = 0; i <= *p.lastObject; ++i)
    if (p.objects[i].text) text = true;
  // The mask is a global, so each way out below must put this value back, or the next project
  // written would use the level's sections.
  const std::uint32_t saved = gProjectSectionMask;
  gProjectSectionMask = text ? 0x1E146 : kSymbolLevelMask;
  if (gLibraryWriteBudget >= 0) {
    // A failing write is simulated at the body as at any other field.
    if (gLibraryWriteBudget == 0) {
      gProjectSectionMask = saved;
      return dskFulErr;
    }
  }
  const std::int16_t written = WriteProjectModel(source, f, 0, 1);
  gProjectSectionMask = saved;
  // The project writer tells only success or failure. A set error indicator means the disk failed;
  // without it the failure is taken as the user's abort.
  if (!written) return std::ferror(f) ? static_cast<std::int16_t>(ioErr) : kUserAborted;
  return 0;
}

// A point takes 24 bytes as doubles or 36 as 12-byte extended reals. The extended form is widened
// from a big-endian double, so `little` has no effect on it.
void PutLevelReals(std::uint8_t* at, const ModelPoint& p, bool doubles, bool little) {
  const double v[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) {
    if (doubles) {
      LibraryPutDouble(at + 8 * i, v[i], little);
    } else {
      std::uint8_t big[8];
      LibraryPutDouble(big, v[i], false);
      WidenToExtendedReal(big, at + 12 * i);
    }
  }
}

}  // namespace

// Copies the level's header into the request, except for the thumbnail, which is only pointed to:
// the level must stay loaded until the request has been written. The box is flattened to minimum
// x, y, z and then maximum x, y, z.
void TakeLevelHeader(SymbolLevelWriteRequest* r, const SymbolLevel& v) {
  r->thumbnail = v.thumbnail;
  r->thumbnailSize = v.thumbnail ? v.thumbnailSize : 0;
  const double box[6] = {v.boxMinimum.x, v.boxMinimum.y, v.boxMinimum.z,
                         v.boxMaximum.x, v.boxMaximum.y, v.boxMaximum.z};
  std::memcpy(r->box, box, sizeof box);
  r->origin = v.origin;
  r->scalePoint = v.scalePoint;
  // Memory holds the project's units, and so does what the writer writes: the stored
  // flag says so, whatever unit the level came from.
  r->levelFlags = (v.flags & ~(kLevelInUse | kLevelMetric)) | (IsMetricProject(r->window) ? kLevelMetric : 0);
}

// Appends one level, preceded by a definition record when r->definition is negative. The order is:
// head with zero lengths, link from the definition record, body, its length, a second body for
// model windows, end record, flags and stamp. Success moves the remembered end record, in the
// request for a scratch file and in the library otherwise. Failure in a library restores the old
// links and end record. The caller opens and closes the stream, and passes r->position on for the
// later levels of a new definition.
std::int16_t WriteSymbolDefinitionLevel(SymbolLevelWriteRequest* r) {
  SymbolLibrary* l = OpenLibrary(r->window, r->library);
  if (!l || r->level < 0 || r->level > 2) return -3;
  std::FILE* f = r->stream;
  gWindowRecords[r->source].kind = gWindowRecords[r->window].kind;
  // Each body is a phase of the caller's progress window, counting sections and objects written.
  auto bodyPhase = [r](std::int16_t titleItem) {
    if (!r->progress) return;
    gFileProgressCount = 0;
    const std::int32_t objects = *gWindowRecords[r->source].project.lastObject + 1;
    BeginSymbolLevelPhase(titleItem, r->name, r->level, 64, objects + 7, &gFileProgressCount, nullptr);
  };
  bodyPhase(55);
  // The reads below go to the file itself: what the stream holds must be there first.
  if (std::fflush(f) != 0) return ioErr;
  std::uint8_t word[4];
  if (LibraryReadAt(f, 0, word, 4)) return kLibraryMalformed;
  // The high bit of the file's first byte gives the header's byte order; the flags and the stamp
  // are written back in that same order.
  const bool headerLittle = (word[0] & 0x80) != 0;
  const std::int64_t size = LibraryFileSize(f);
  if (!r->intoScratch) {
    std::uint8_t stored[4];
    if (LibraryReadAt(f, kLibraryStampOffset, stored, 4)) return kLibraryMalformed;
    // A different stamp means the file was changed since it was last read or written here. The
    // remembered end record could then be out of date, and writing there could destroy what was
    // added.
    if (LibraryStampFromStored(LibraryGet32(stored, headerLittle)) != l->stamp) {
      CheckLibraryModifiedOutside(r->window, r->library);
      return kLibraryChangedElsewhere;
    }
    if (l->flags & kLibraryLocked) return permErr;
  }
  const std::int32_t endRecord = r->intoScratch ? r->endRecord : l->endRecord;
  // The level overwrites the old end record. Without a known end record it goes after the last
  // byte of the file.
  const std::int64_t oldEnd = endRecord > 0 ? endRecord : size;
  // What a failure puts back.
  std::int64_t oldFlagsAt = -1, offsetAt = -1;
  std::uint8_t oldFlags[4] = {}, oldOffset[4] = {};
  bool recordLittle = true;
  std::uint8_t oldEndType = kLittleEndianRecord | kEndRecordType;
  // This must be read before the append overwrites it, because its high bit gives the byte order
  // for rebuilding the end record after a failure. The initial value serves where there is no byte
  // to read.
  LibraryReadAt(f, oldEnd, &oldEndType, 1);
  std::int16_t err = 0;
  std::int64_t at = oldEnd;
  const bool newDefinition = r->definition < 0;
  // A new definition record comes first and the level directly after it. Its position goes back
  // through the request, so that the next levels can be linked to the same record.
  if (newDefinition) {
    std::uint8_t record[kDefinitionRecordSize];
    BuildDefinitionRecord(record, r->name, r->description, r->definitionFlags);
    err = LibraryWriteAt(f, at, record, sizeof record);
    r->position = static_cast<std::int32_t>(at);
    at += kDefinitionRecordSize;
  } else {
    std::uint8_t type = 0;
    err = LibraryReadAt(f, r->position, &type, 1);
    // The low seven bits hold the record type and the high bit its byte order, which the offset
    // written below must follow.
    if (!err && (type & 0x7F) != kDefinitionRecordType) err = kLibraryMalformed;
    recordLittle = (type & kLittleEndianRecord) != 0;
  }
  const std::int64_t levelAt = at;
  // The level head: type, real format, two lengths, thumbnail, points, flags.
  std::vector<std::uint8_t> head(1 + 4 + 4 + kLevelFixedDoubles, 0);
  head[0] = kLittleEndianRecord | kLevelRecordType;
  LibraryPut32(&head[1], 2, true);
  // p stands on the second length at byte 9 of the head, which stays zero until a second body
  // exists. The thumbnail size follows at byte 13 and the thumbnail field at byte 15.
  std::uint8_t* p = &head[9];
  LibraryPut16(p + 4, static_cast<std::uint16_t>(r->thumbnailSize > 0 ? r->thumbnailSize : 0), true);
  if (r->thumbnail && r->thumbnailSize > 0)
    std::memcpy(p + 6, r->thumbnail, static_cast<std::size_t>(r->thumbnailSize < kThumbnailFieldSize ? r->thumbnailSize : kThumbnailFieldSize));
  // Four points of three doubles take 24 bytes each, which puts the flags 96 bytes further on.
  std::uint8_t* reals = p + 6 + kThumbnailFieldSize;
  PutLevelReals(reals, r->origin, true, true);
  PutLevelReals(reals + 24, r->scalePoint, true, true);
  PutLevelReals(reals + 48, ModelPoint{r->box[0], r->box[1], r->box[2]}, true, true);
  PutLevelReals(reals + 72, ModelPoint{r->box[3], r->box[4], r->box[5]}, true, true);
  LibraryPut32(reals + 96, static_cast<std::uint32_t>(r->levelFlags), true);
  if (!err) err = LibraryWriteAt(f, levelAt, head.data(), head.size());
  const std::int64_t bodyStart = levelAt + static_cast<std::int64_t>(head.size());
  // The first length counts from just behind itself. For a level at 1000 the field is at 1005 to
  // 1008, and a body ending at 5000 is stored as 5000 - 1009 = 3991.
  const std::int64_t lengthEnd = levelAt + 9;
  if (!err && r->replaces && !newDefinition) {
    std::uint8_t stored[4];
    err = LibraryReadAt(f, r->position + 165 + 4 * r->level, stored, 4);
    const std::int32_t offset = static_cast<std::int32_t>(LibraryGet32(stored, recordLittle));
    // An offset of -1 means the definition has no such level in the file, so there is no old
    // record to mark dead.
    if (!err && offset != -1) {
      const std::int64_t old = LevelRecordPosition(r->position, r->level, offset);
      std::uint8_t type = 0;
      err = LibraryReadAt(f, old, &type, 1);
      if (!err && ((type & 0x7F) == kLevelRecordType || (type & 0x7F) == kLevelRecordExtended)) {
        oldFlagsAt = old + 1 + ((type & 0x7F) == kLevelRecordType ? 4 : 0) + kLevelFixedDoubles;
        err = LibraryReadAt(f, oldFlagsAt, oldFlags, 4);
        const std::uint8_t dead[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        if (!err) err = LibraryWriteAt(f, oldFlagsAt, dead, 4);
        if (err) oldFlagsAt = -1;
      }
    }
  }
  if (!err) {
    // The record keeps one 4-byte offset per level from byte 165, counted from the end of the
    // field itself. With the definition at 1000, level 1 has its field at 1169; a level record at
    // 5000 is stored as 5000 - 1173 = 3827.
    offsetAt = r->position + 165 + 4 * r->level;
    err = LibraryReadAt(f, offsetAt, oldOffset, 4);
    std::uint8_t offset[4];
    LibraryPut32(offset, static_cast<std::uint32_t>(levelAt - (offsetAt + 4)), recordLittle);
    if (!err) err = LibraryWriteAt(f, offsetAt, offset, 4);
    if (err) offsetAt = -1;
  }
  if (!err && std::fseek(f, static_cast<long>(bodyStart), SEEK_SET) != 0) err = ioErr;
  if (!err) err = WriteLevelBody(r->source, f);
  // An abort is handled like a write error: it skips the remaining steps and leads to the
  // restoring code at the end.
  if (!err && UserAborted()) err = kUserAborted;
  std::int64_t displayEnd = 0;
  if (!err) {
    displayEnd = std::ftell(f);
    std::uint8_t length[4];
    // The size of the body is known only now, so the zero left in the head is filled in
    // afterwards.
    LibraryPut32(length, static_cast<std::uint32_t>(displayEnd - lengthEnd), true);
    err = LibraryWriteAt(f, levelAt + 5, length, 4);
  }
  // Model windows store a second, decomposed body. A copy reads the one its source level already
  // has; otherwise the objects are decomposed in place. Either way the source slot no longer holds
  // the first body afterwards, so that one has to be written before this point.
  if (!err && gWindowRecords[r->window].kind == kModelWindowKind) {
    if (r->copyLibrary >= 0 && r->copyDefinition >= 0 && r->copyLevel >= 0) {
      ClearWindowModel(r->source);
      err = ReadSymbolLevel(r->window, r->copyLibrary, r->copyDefinition, r->copyLevel, r->source,
                            r->progress ? 2 : 0, true, 0x1E146);
    } else {
      if (r->progress)
        BeginSymbolLevelPhase(61, r->name, r->level, 62, CountFacesToDecompose(r->source), &gDecomposedFaceCount,
                              nullptr);
      if (DecomposeWindowObjects(r->source)) err = -1;
    }
    if (!err && UserAborted()) err = kUserAborted;
    std::int64_t decomposedEnd = displayEnd;
    // With no objects left no second body is written; decomposedEnd then equals displayEnd and the
    // second length is stored as 0.
    if (!err && *gWindowRecords[r->source].project.lastObject >= 0) {
      if (std::fseek(f, static_cast<long>(displayEnd), SEEK_SET) != 0) err = ioErr;
      bodyPhase(63);
      if (!err) err = WriteLevelBody(r->source, f);
      if (!err) decomposedEnd = std::ftell(f);
    }
    if (!err) {
      std::uint8_t length[4];
      LibraryPut32(length, static_cast<std::uint32_t>(decomposedEnd - displayEnd), true);
      err = LibraryWriteAt(f, levelAt + 9, length, 4);
    }
    displayEnd = decomposedEnd;
  }
  if (!err && UserAborted()) err = kUserAborted;
  std::int16_t live = CountLiveDefinitions(r->window, r->library);
  // The new definition is not in the library's table yet, so the count above misses it.
  if (newDefinition) ++live;
  if (r->intoScratch) live = r->liveCount;
  const std::int64_t endAt = displayEnd;
  if (!err) {
    // Reserves the end record at its full size, 6 bytes and 6 more per definition, so 10
    // definitions take 66 bytes. Count and entries stay zero here; CopySymbolDefinition has the
    // index written once its levels are done.
    std::vector<std::uint8_t> space(6 + 6 * static_cast<std::size_t>(live), 0);
    space[0] = kLittleEndianRecord | kEndRecordType;
    space.back() = kEndRecordTerminator;
    err = LibraryWriteAt(f, endAt, space.data(), space.size());
  }
  l = OpenLibrary(r->window, r->library);
  // The replaced level stays behind as dead bytes.
  if (!err && r->replaces && !r->intoScratch) l->flags |= kLibraryDeadRecords;
  if (!err) {
    std::uint8_t b[8];
    // The locked and closed bits belong to the library in memory and are masked out of each flags
    // write in this code.
    LibraryPut32(b, l->flags & ~(kLibraryLocked | kLibraryClosed), headerLittle);
    LibraryPut32(b + 4, StoredLibraryStamp(r->stamp), headerLittle);
    err = LibraryWriteAt(f, kLibraryFlagsOffset, b, 8);
  }
  if (!err) err = WriterStreamError(f, 0);
  if (!err) {
    if (r->intoScratch) {
      r->endRecord = static_cast<std::int32_t>(endAt);
    } else {
      // The next write compares the file's stamp with this value and starts at this end record, so
      // both may change only after the write has succeeded.
      l->stamp = r->stamp;
      l->endRecord = static_cast<std::int32_t>(endAt);
    }
    return 0;
  }
  if (r->intoScratch) return err;
  // Put the old state back: the old level's flags, the old offset, the end record of
  // the current order at the old end.
  const std::int64_t budget = gLibraryWriteBudget;
  gLibraryWriteBudget = -1;
  std::clearerr(f);
  // Putting back is all that is left to try: the failure answered is the first one.
  if (oldFlagsAt >= 0) (void)LibraryWriteAt(f, oldFlagsAt, oldFlags, 4);
  if (offsetAt >= 0) (void)LibraryWriteAt(f, offsetAt, oldOffset, 4);
  std::vector<std::int32_t> order;
  // Follows the linked order of the definitions. The counter n ends the loop even if the links run
  // in a circle: with lastDefinition 4 it takes at most five steps.
  for (std::int16_t i = l->firstInOrder, n = 0; i >= 0 && i <= l->lastDefinition && n <= l->lastDefinition;
       i = l->definitions[i].next, ++n)
    order.push_back(l->definitions[i].position);
  const bool little = (oldEndType & kLittleEndianRecord) != 0;
  // The end record is a type byte, a 16-bit count, and 6-byte entries from byte 3, each a 16-bit
  // number and a 32-bit position. Two definitions take 18 bytes, with entries at 3 and 9 and the
  // terminator at 17.
  std::vector<std::uint8_t> end(6 + 6 * order.size(), 0);
  end[0] = static_cast<std::uint8_t>((oldEndType & kLittleEndianRecord) | kEndRecordType);
  LibraryPut16(&end[1], static_cast<std::uint16_t>(order.size()), little);
  for (std::size_t i = 0; i < order.size(); ++i) {
    LibraryPut16(&end[3 + 6 * i], static_cast<std::uint16_t>(i), little);
    LibraryPut32(&end[5 + 6 * i], static_cast<std::uint32_t>(order[i]), little);
  }
  end.back() = kEndRecordTerminator;
  (void)LibraryWriteAt(f, oldEnd, end.data(), end.size());
  // Bytes of the abandoned level can remain behind the restored end record, so the library now
  // counts as having dead records.
  l->flags |= kLibraryDeadRecords;
  std::uint8_t b[4];
  LibraryPut32(b, l->flags & ~(kLibraryLocked | kLibraryClosed), headerLittle);
  (void)LibraryWriteAt(f, kLibraryFlagsOffset, b, 4);
  (void)std::fflush(f);
  gLibraryWriteBudget = budget;
  // The new definition's record lies among the abandoned bytes, so its position must not be used
  // for another level.
  if (newDefinition) r->position = 0;
  return err;
}

// Patches a definition's fields in place and leaves the level bodies alone. Bits 0 to 2 of `what`
// choose level headers, 0x100 the description and 0x400 the name, so 0x402 rewrites the name and
// the header of level 1. Levels the definition does not have are skipped. Any nonzero value renews
// the library's stamp; with 0 the record is only read and checked.
std::int16_t RewriteDefinitionHeader(std::int16_t window, std::int16_t library, std::int16_t definition,
                                     std::int32_t what) {
  SymbolDefinition* d = LiveDefinition(window, library, definition);
  if (!d) return -3;
  if (d->position <= 0) return kLibraryTooNew;
  if (std::int16_t err = CheckLibraryStampBeforeWrite(window, library)) return err;
  d = LiveDefinition(window, library, definition);
  if (!d) return -3;
  std::FILE* f = nullptr;
  if (std::int16_t err = OpenSymbolLibraryStream(window, library, "rb+", &f)) return err;
  SymbolLibrary* l = OpenLibrary(window, library);
  std::int16_t err = 0;
  if (what != 0) {
    const std::int32_t stamp = LibraryClock();
    err = WriteLibraryFlagsAndStamp(f, l->flags & ~(kLibraryLocked | kLibraryClosed), &stamp);
    if (!err) l->stamp = stamp;
  }
  std::uint8_t record[kDefinitionRecordSize];
  if (!err) err = LibraryReadAt(f, d->position, record, sizeof record);
  if (!err && (record[0] & 0x7F) != kDefinitionRecordType) err = kLibraryMalformed;
  if (!err && (what & 0x100)) {
    // The record holds its type at byte 0, the name at 1 to 32 and the description at 33 to 160.
    // The zeroed buffer clears the rest of an older, longer text and keeps a terminating zero.
    std::uint8_t text[128] = {};
    std::memcpy(text, d->description, 127);
    err = LibraryWriteAt(f, d->position + 33, text, 128);
  }
  if (!err && (what & 0x400)) {
    std::uint8_t text[32] = {};
    std::memcpy(text, d->name, 31);
    err = LibraryWriteAt(f, d->position + 1, text, 32);
  }
  DefinitionRecordImage image;
  ParseDefinitionRecord(record, &image);
  const bool metric = IsMetricProject(window);
  // Being static, the head is shared by all calls, so two of them must not overlap.
  static LevelHeadImage head;
  const std::int64_t size = LibraryFileSize(f);
  for (int k = 0; k < 3 && !err; ++k) {
    if (!((what >> k) & 1) || !((d->flags >> k) & 1)) continue;
    // The definition has this level in memory, but its record in the file points to none, so there
    // is no header to patch.
    if (image.offsets[k] == -1) {
      err = kLibraryTooOld;
      break;
    }
    const std::int64_t at = LevelRecordPosition(d->position, k, image.offsets[k]);
    err = ReadLevelHead(f, at, size, &head);
    if (err) break;
    const SymbolLevel& v = d->levels[k];
    // Memory holds the project's units, while the stored level keeps the unit its flag names. In a
    // project that is not metric, an x of 10 in a metric level is stored as 25.4000508.
    double factor = 1.0;
    if (!metric && (v.flags & kLevelMetric)) factor = 2.54000508;
    if (metric && !(v.flags & kLevelMetric)) factor = 0.39370000000157485;
    const bool little = head.little;
    // The block covers the thumbnail size, the thumbnail field, four points of 24 or 36 bytes
    // each, and the flags. It starts behind the second length, so neither length is touched.
    std::vector<std::uint8_t> field(2 + kThumbnailFieldSize + (head.doubles ? 24 * 4 : 36 * 4) + 4, 0);
    std::int64_t fieldAt = head.lengthEnd + 4;
    // Keep the unread rest of the thumbnail field as it stands.
    err = LibraryReadAt(f, fieldAt, field.data(), field.size());
    if (err) break;
    const std::int16_t ts = v.thumbnail ? v.thumbnailSize : 0;
    LibraryPut16(field.data(), static_cast<std::uint16_t>(ts), little);
    if (ts > 0) {
      std::memcpy(field.data() + 2, v.thumbnail, static_cast<std::size_t>(ts));
      // The thumbnail in memory is little-endian and is turned field by field for a big-endian
      // record. The word at byte 6 holds the number of entries less one, with four words per
      // entry: a value of 1 means two entries, or eight words from byte 8 to 23. The loop also
      // stops at the thumbnail's size.
      if (!little) {
        std::uint8_t* t = field.data() + 2;
        LibraryPut32(t, LibraryGet32(t, true), false);
        LibraryPut16(t + 4, LibraryGet16(t + 4, true), false);
        const std::int32_t entries = LibraryGet16(t + 6, true) + 1;
        LibraryPut16(t + 6, static_cast<std::uint16_t>(entries - 1), false);
        for (std::int32_t i = 0; i < 4 * entries && 8 + 2 * i + 2 <= ts; ++i)
          LibraryPut16(t + 8 + 2 * i, LibraryGet16(t + 8 + 2 * i, true), false);
      }
    }
    auto scaled = [factor](const ModelPoint& p) { return ModelPoint{p.x * factor, p.y * factor, p.z * factor}; };
    std::uint8_t* reals = field.data() + 2 + kThumbnailFieldSize;
    const int size3 = head.doubles ? 24 : 36;
    PutLevelReals(reals, scaled(v.origin), head.doubles, little);
    PutLevelReals(reals + size3, scaled(v.scalePoint), head.doubles, little);
    PutLevelReals(reals + 2 * size3, scaled(v.boxMinimum), head.doubles, little);
    PutLevelReals(reals + 3 * size3, scaled(v.boxMaximum), head.doubles, little);
    // The in-use bit describes the level in memory and is kept out of the file.
    LibraryPut32(reals + 4 * size3, static_cast<std::uint32_t>(v.flags & ~kLevelInUse), little);
    err = LibraryWriteAt(f, fieldAt, field.data(), field.size());
  }
  // Buffered bytes may reach the disk only on closing, so a failed close counts as an error unless
  // an earlier one is already being reported.
  if (std::fclose(f) != 0 && !err) err = ioErr;
  return err;
}

// Deletes a whole definition or just the palette's current level, first in the file and then in
// memory, so a failed write leaves the loaded levels in place. Mode 0 deletes the whole without
// asking. Mode 1 asks: answer 1 takes the whole, 3 the current level, and any other returns 0 with
// nothing changed. Other modes take the current level, or the whole when there is at most one
// level.
std::int16_t DeleteSymbolDefinition(std::int16_t window, std::int16_t library, std::int16_t definition,
                                    std::int16_t mode, bool updateNesting) {
  SymbolDefinition* d = LiveDefinition(window, library, definition);
  if (!d) return -3;
  SymbolLibrary* l = OpenLibrary(window, library);
  int levels = 0;
  // Each of the three low flag bits stands for a level the definition has; flags 5 means levels 0
  // and 2, so the count is 2 and alert 174 is shown.
  for (int k = 0; k < 3; ++k) levels += (d->flags >> k) & 1;
  // The current level is the one chosen in the symbols palette.
  const std::int16_t current = std::clamp<std::int16_t>(gSymbolsDetailLevel, 0, 2);
  bool whole = mode == 0 || levels <= 1;
  if (mode == 1) {
    SetAlertText((std::string("Are You Sure You Want To Delete Symbol Definition \"") + d->name +
                  "\" ?  This Can not Be Undone.")
                     .c_str());
    const std::int16_t hit = ShowAlert(levels > 1 ? 174 : 173, 1);
    if (hit != 1 && hit != 3) return 0;
    whole = hit == 1;
  }
  // A level the definition does not have is not there to delete.
  if (!whole && !((d->flags >> current) & 1)) return 0;
  if (l->flags & kLibraryLocked) return permErr;
  if (std::int16_t err = CheckLibraryStampBeforeWrite(window, library)) return err;
  // The stamp check comes between the two lookups, so both pointers are taken again and the
  // definition may turn out to be gone.
  d = LiveDefinition(window, library, definition);
  l = OpenLibrary(window, library);
  if (!d) return -3;
  std::FILE* f = nullptr;
  if (std::int16_t err = OpenSymbolLibraryStream(window, library, "rb+", &f)) {
    ReportLibraryFileError(1, err, l->name);
    return err;
  }
  std::int16_t position = -1;
  // The list position is noted while the definition is still listed. The following definition
  // moves up into that place and becomes current; for the last in the list the one before is
  // taken, and deleting the only one leaves -1.
  if (whole && l->currentDefinition == definition) {
    GetDefinitionListPosition(window, library, definition, &position);
    if (position >= 0 && d->next < 0) --position;
  }
  std::uint8_t type = 0;
  std::int16_t err = LibraryReadAt(f, d->position, &type, 1);
  if (!err && (type & 0x7F) != kDefinitionRecordType) err = kLibraryMalformed;
  const bool little = (type & kLittleEndianRecord) != 0;
  // A whole deletion adds the deleted bit and keeps the level bits in the file. Deleting one level
  // clears just its bit: flags 7 with current level 1 become 5.
  const std::int32_t flags = whole ? (d->flags | kDefinitionDeleted) : (d->flags & ~(1 << current));
  const std::int32_t stamp = LibraryClock();
  // Set before the header is written, so that the file receives the dead-records flag in the same
  // write as the new stamp.
  l->flags |= kLibraryDeadRecords;
  if (!err) err = WriteLibraryFlagsAndStamp(f, l->flags & ~(kLibraryLocked | kLibraryClosed), &stamp);
  if (!err) {
    l->stamp = stamp;
    std::uint8_t b[4];
    LibraryPut32(b, static_cast<std::uint32_t>(flags), little);
    err = LibraryWriteAt(f, d->position + 161, b, 4);
  }
  if (!err && !whole) {
    // All ones is the offset -1, which stands for a level that is not in the file.
    const std::uint8_t none[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    err = LibraryWriteAt(f, d->position + 165 + 4 * current, none, 4);
  }
  if (std::fclose(f) != 0 && !err) err = ioErr;
  if (err) {
    ReportLibraryFileError(1, err, l->name);
    return err;
  }
  if (updateNesting) {
    // The nesting definitions see the definition without the deleted levels.
    const std::int32_t kept = d->flags;
    d->flags &= whole ? ~kDefinitionLevelBits : ~(1 << current);
    UpdateNestingDefinitions(window, library, definition, current, 1, nullptr);
    if (SymbolDefinition* again = LiveDefinition(window, library, definition)) again->flags = kept;
  }
  if (whole) {
    ClearSymbolLevels(window, library, definition, kAllSymbolLevels);
  } else {
    ClearSymbolLevels(window, library, definition, current);
  }
  UpdateMarkedInstances(window);
  l = OpenLibrary(window, library);
  if (whole) {
    if (l->currentDefinition == definition) {
      std::int16_t now = -1;
      if (position >= 0) GetDefinitionAtListPosition(window, library, position, &now);
      l->currentDefinition = now;
    }
    // Removing one level leaves the order of the definitions as it was, so only a whole deletion
    // rewrites the index. An error here comes after the definition is already gone.
    err = WriteDefinitionIndex(window, library);
  }
  return err;
}

namespace {

// The definition an instance object names, through the window's reference table.
SymbolDefinition* NestedDefinitionOf(std::int16_t window, const ObjectRecord& o, std::int16_t* library,
                                     std::int16_t* definition) {
  const SymbolInstanceRecord* s = o.symbol;
  SymbolReferenceTable* refs = ReferenceTableOf(window);
  if (!s || !refs || s->reference < 0 || s->reference > refs->lastEntry) return nullptr;
  const SymbolReference& r = refs->entries[s->reference];
  *library = r.libraryIndex;
  *definition = r.definitionIndex;
  // Both indexes are set even when the definition is no longer live, so callers must go by the
  // returned pointer.
  return LiveDefinition(window, r.libraryIndex, r.definitionIndex);
}

// Visits the definitions nested in a level (loading the levels they show), depth first.
template <typename Visit>
void WalkNestedDefinitions(std::int16_t window, std::int16_t library, std::int16_t definition, std::int16_t level,
                           int depth, Visit& visit) {
  // The limit ends the walk when definitions contain one another in a circle.
  if (depth >= kSymbolNestingLimit) return;
  SymbolDefinition* d = LiveDefinition(window, library, definition);
  if (!d || level < 0 || level > 2 || !((d->flags >> level) & 1)) return;
  // A count of 0 is taken as not loaded yet. If it is still not positive after loading, the level
  // has nothing to visit.
  if (d->levels[level].objectCount == 0) LoadSymbolLevelObjects(window, library, definition, level, 0, false, false);
  d = LiveDefinition(window, library, definition);
  if (!d || d->levels[level].objectCount <= 0) return;
  for (std::int32_t i = 0; i < d->levels[level].objectCount; ++i) {
    std::int16_t l = -1, n = -1;
    // Visiting and descending can load more levels, so the definition is looked up again for each
    // object and the index is checked against the count anew.
    d = LiveDefinition(window, library, definition);
    if (!d || i >= d->levels[level].objectCount) return;
    const ObjectRecord& o = d->levels[level].objects[i];
    if (!o.symbol) continue;
    // The low byte of the instance's flags is the level it shows. It is copied out now, since `o`
    // should not be relied on once the visit has run.
    const std::int16_t shown = static_cast<std::int16_t>(o.symbol->flags & 0xFF);
    if (!NestedDefinitionOf(window, o, &l, &n)) continue;
    // A false answer skips what lies below this definition, but the walk continues with the next
    // object.
    if (!visit(l, n)) continue;
    WalkNestedDefinitions(window, l, n, shown, depth + 1, visit);
  }
}

// With alerts suppressed the answer is 1, the same as agreeing, so a copy that would replace
// definitions goes ahead without a question.
std::int16_t CopyNameAlert(std::int16_t id, const std::string& text) {
  if (gSymbolAlertsSuppressed) return 1;
  SetAlertText(text.c_str());
  return ShowAlert(id, 1);
}

// Needed whenever a marked copy is refused or ends: a mark left behind would make the next
// MarkNestedDefinitions pass over that definition.
void ClearNestedMarks(std::int16_t window, std::int16_t library) {
  SymbolLibrary* l = OpenLibrary(window, library);
  for (std::int16_t i = 0; l && i <= l->lastDefinition; ++i) l->definitions[i].flags &= ~kDefinitionNestedMark;
}

// -1 means no copy is running and 0 is the outermost one. Nested copies see 0 or more and leave
// the name questions, the progress windows and the index to the outermost.
int gCopyDepth = -1;
std::int32_t gNestedCopies = 0;  // the progress window's count
constexpr std::int16_t kCopyProgressStrings = 1070;

}  // namespace

std::int16_t IsNameNestedInLevel(std::int16_t window, std::int16_t library, std::int16_t definition,
                                 std::int16_t level, const char* name) {
  bool found = false;
  auto visit = [&](std::int16_t l, std::int16_t n) {
    const SymbolDefinition* d = LiveDefinition(window, l, n);
    if (d && std::strcmp(d->name, name) == 0) found = true;
    // Once the name is found the visitor answers false, so the walk descends no further. Names are
    // compared exactly, including upper and lower case.
    return !found;
  };
  WalkNestedDefinitions(window, library, definition, level, 0, visit);
  return found ? 1 : 0;
}

// Marks the nested definitions of the source library that the walk meets, and reports whether one
// of their names is already in the target. The marks stay set on return, because
// CopySymbolDefinition uses them as its list of what else to copy.
std::int16_t MarkNestedDefinitions(std::int16_t window, std::int16_t library, std::int16_t definition,
                                   std::int16_t targetLibrary, bool* nameExists) {
  *nameExists = false;
  auto visit = [&](std::int16_t l, std::int16_t n) {
    SymbolDefinition* d = LiveDefinition(window, l, n);
    // Only definitions of the source library travel with the copy; a mark stops cycles.
    if (!d || l != library || (d->flags & kDefinitionNestedMark)) return false;
    d->flags |= kDefinitionNestedMark;
    std::int16_t index = -1, has = 0;
    if (FindSymbolDefinition(window, targetLibrary, d->name, -1, &index, &has) == 0 && index >= 0) *nameExists = true;
    return true;
  };
  for (std::int16_t k = 0; k < 3; ++k) {
    const SymbolDefinition* d = LiveDefinition(window, library, definition);
    if (d && ((d->flags >> k) & 1)) WalkNestedDefinitions(window, library, definition, k, 0, visit);
  }
  // A definition nested in itself through others gets marked as well; the mark is removed because
  // the outer copy writes this definition itself.
  if (SymbolDefinition* d = LiveDefinition(window, library, definition)) d->flags &= ~kDefinitionNestedMark;
  return 0;
}

// Answers 0 to go ahead and 1 to stop. Kind 1, a copy within one library, asks for a new name and
// refuses one in use. Kind 2, a copy to another library, keeps the name, marks the nested
// definitions and asks before replacing. On 0, `name` holds the final name and *existing the
// definition it collides with, or -1; after kind 2 the marks are still set.
std::int16_t CheckCopyName(std::int16_t window, std::int16_t sourceLibrary, std::int16_t definition,
                           std::int16_t targetLibrary, char* name, std::int16_t kind, std::int16_t* existing) {
  *existing = -1;
  const SymbolDefinition* d = LiveDefinition(window, sourceLibrary, definition);
  const SymbolLibrary* target = OpenLibrary(window, targetLibrary);
  if (!d || !target) return 1;
  std::string chosen = name;
  if (kind == 1) {
    std::string proposal = std::string(d->name) + " copy";
    // Without questions (the project reader's tests) the proposal stands.
    if (!gSymbolAlertsSuppressed) proposal = AskItemName(1043, 11, proposal, kSymbolNameSize * 8 - 1);
    // Blanks and tabs around the answer are dropped, and an answer with nothing else in it stops
    // the copy.
    const auto first = proposal.find_first_not_of(" \t");
    const auto last = proposal.find_last_not_of(" \t");
    chosen = first == std::string::npos ? std::string() : proposal.substr(first, last - first + 1);
    if (chosen.empty()) return 1;
  }
  // One byte of the name field is needed for the terminating zero, so a name as long as the field
  // is already too long.
  if (chosen.size() >= static_cast<std::size_t>(kSymbolNameSize)) {
    CopyNameAlert(172, "The Name Exceeds The Maximum Length of 31 Characters.  Please Choose A Smaller Name.");
    return 1;
  }
  std::int16_t index = -1, has = 0;
  if (FindSymbolDefinition(window, targetLibrary, chosen.c_str(), -1, &index, &has) != 0) index = -1;
  bool nestedExists = false;
  if (kind == 2) MarkNestedDefinitions(window, sourceLibrary, definition, targetLibrary, &nestedExists);
  d = LiveDefinition(window, sourceLibrary, definition);
  if (IsNameNestedInLevel(window, sourceLibrary, definition, std::clamp<std::int16_t>(gSymbolsDetailLevel, 0, 2), chosen.c_str())) {
    if (kind == 2) ClearNestedMarks(window, sourceLibrary);
    CopyNameAlert(172, "Invalid Name. This Symbol Definition Contains A Nested Symbol With The Same Name.");
    return 1;
  }
  if (index >= 0 && kind == 1) {
    CopyNameAlert(172, "The Definition \"" + chosen + "\" Already Exists.  Please Choose A Unique Name");
    return 1;
  }
  if ((index >= 0 || nestedExists) && kind == 2) {
    target = OpenLibrary(window, targetLibrary);
    const std::int16_t hit =
        CopyNameAlert(173, "Definition \"" + chosen + "\" Or Definitions Nested In This Definition Already Exist In Library \"" +
                               target->name + "\".  Do You Want To Override Those Definitions ?  This Can not Be Undone.");
    if (hit != 1) {
      ClearNestedMarks(window, sourceLibrary);
      return 1;
    }
  }
  std::memset(name, 0, kSymbolNameSize);
  std::memcpy(name, chosen.data(), chosen.size());
  *existing = index;
  return 0;
}

// Copies a definition level by level into a new one, then replaces a definition of the same name
// in the target, and finally copies the marked nested definitions by calling itself. Name checks,
// progress windows and the index belong to the outermost call. A copy stopped at the name check
// returns 0, like a finished one.
std::int16_t CopySymbolDefinition(std::int16_t window, std::int16_t sourceLibrary, std::int16_t targetLibrary,
                                  std::int16_t definition) {
  const bool outer = gCopyDepth < 0;
  const SymbolDefinition* source = LiveDefinition(window, sourceLibrary, definition);
  if (!source || !OpenLibrary(window, targetLibrary)) return -3;
  char name[kSymbolNameSize * 8] = {};
  std::memcpy(name, source->name, strnlen(source->name, kSymbolNameSize - 1));
  std::int16_t existing = -1;
  if (outer) {
    const std::int16_t kind = sourceLibrary == targetLibrary ? 1 : 2;
    if (CheckCopyName(window, sourceLibrary, definition, targetLibrary, name, kind, &existing)) return 0;
  } else {
    std::int16_t has = 0;
    // Nested copies ask nothing, because the question in the outer copy already covered replacing
    // them.
    if (FindSymbolDefinition(window, targetLibrary, name, -1, &existing, &has) != 0) existing = -1;
  }
  // From here on there must be no return before the matching decrement: a depth left raised would
  // make later copies behave as nested ones.
  ++gCopyDepth;
  if (outer) SpinBusyCursor(0);
  // The outer copy shows its reading and writing, level by level, in one window.
  bool progressOpen = false;
  if (outer) {
    std::int16_t phases = 0;
    // Four phases are counted per level, for reading and writing each of its two bodies, so a
    // definition with two levels gets 8.
    for (std::int16_t k = 0; k < 3; ++k) phases += ((source->flags >> k) & 1) * 4;
    OpenProgressWindow(phases, 0, 1);
    progressOpen = true;
  }
  // One slot can serve every depth because nested copies start only after this call's level loop
  // has ended and the slot has been cleared.
  const std::int16_t scratch = kScratchProjectSlot;
  std::int16_t err = 0, made = -1;
  std::int32_t position = 0;
  for (std::int16_t k = 0; k < 3 && !err; ++k) {
    const SymbolDefinition* s = LiveDefinition(window, sourceLibrary, definition);
    if (!s || !((s->flags >> k) & 1)) continue;
    ClearWindowModel(scratch);
    err = ReadSymbolLevel(window, sourceLibrary, definition, k, scratch, outer ? 2 : 0, false, 0x1E146);
    if (err) break;
    std::FILE* f = nullptr;
    err = OpenSymbolLibraryStream(window, targetLibrary, "rb+", &f);
    if (err) break;
    s = LiveDefinition(window, sourceLibrary, definition);
    const SymbolLevel& v = s->levels[k];
    SymbolLevelWriteRequest r{};
    r.window = window;
    r.source = scratch;
    r.stream = f;
    r.library = targetLibrary;
    // Still -1 for the first level, which makes the writer put a definition record in front of it.
    // Later levels pass the new index, and the position links them to that record.
    r.definition = made;
    r.level = k;
    r.name = name;
    r.definitionFlags = s->flags & ~(kDefinitionNestedMark | kDefinitionDeleted);
    r.description = s->description;
    TakeLevelHeader(&r, v);
    r.stamp = LibraryClock();
    r.position = position;
    // Naming the source level lets the writer read its stored decomposed body instead of
    // decomposing the objects again.
    r.copyLibrary = sourceLibrary;
    r.copyDefinition = definition;
    r.copyLevel = k;
    r.progress = outer;
    err = WriteSymbolDefinitionLevel(&r);
    if (std::fclose(f) != 0 && !err) err = ioErr;
    if (err) break;
    position = r.position;
    s = LiveDefinition(window, sourceLibrary, definition);
    if (made < 0) {
      err = StoreDefinitionRecord(window, targetLibrary, name, s->description, r.definitionFlags, position, &made);
      if (err) break;
      // Only the levels written so far are there until the copy ends.
      LiveDefinition(window, targetLibrary, made)->flags &= ~kDefinitionLevelBits;
    }
    // Within one library, storing the new definition has just added to the table that `v` points
    // into, so the level is looked up again.
    s = LiveDefinition(window, sourceLibrary, definition);
    const SymbolLevel& w = s->levels[k];
    err = SetSymbolLevel(window, targetLibrary, made, k, w.thumbnail ? w.thumbnailSize : 0, w.thumbnail, &w.origin,
                         &w.scalePoint, r.box, r.levelFlags);
    ClearWindowModel(scratch);
  }
  ClearWindowModel(scratch);
  if (!err && made >= 0) {
    // The old definition is removed only after all levels have been written, so a copy that fails
    // earlier leaves it as it was.
    if (existing >= 0 && existing != made) {
      // The same-named definition goes; its references follow the new one.
      DetachDefinitionReferences(window, targetLibrary, existing);
      err = DeleteSymbolDefinition(window, targetLibrary, existing, 0, false);
    }
    if (!err && AttachWaitingReference(window, targetLibrary, made)) {
      MarkInstancesOfDefinition(window, targetLibrary, made, -1);
      UpdateMarkedInstances(window);
    }
    if (outer) OpenLibrary(window, targetLibrary)->currentDefinition = made;
  }
  if (progressOpen) CloseProgressWindow(0);
  // Only a copy between libraries marks nested definitions; within one library the nested ones are
  // already there.
  if (outer && sourceLibrary != targetLibrary) {
    SymbolLibrary* l = OpenLibrary(window, sourceLibrary);
    std::int32_t marked = 0;
    for (std::int16_t i = 0; l && i <= l->lastDefinition; ++i) {
      const SymbolDefinition& d = l->definitions[i];
      if (i != definition && !(d.flags & kDefinitionDeleted) && (d.flags & kDefinitionNestedMark)) ++marked;
    }
    if (!err && marked > 0) {
      gNestedCopies = 0;
      OpenProgressWindow(1, 0, 1);
      SetProgressCountLabel(GetIndCString(kCopyProgressStrings, 59), &gNestedCopies, nullptr);
      BeginProgressPhase(0, marked, &gNestedCopies, GetIndPString(kCopyProgressStrings, 65));
    }
    // The marks already cover deeper nesting. If A contains B and B contains C, both B and C are
    // marked and copied by this loop, each once, rather than C being copied by the call for B.
    for (std::int16_t i = 0; !err && l && i <= l->lastDefinition; ++i) {
      SymbolDefinition& d = l->definitions[i];
      if (i == definition || (d.flags & kDefinitionDeleted) || !(d.flags & kDefinitionNestedMark)) continue;
      d.flags &= ~kDefinitionNestedMark;
      err = CopySymbolDefinition(window, sourceLibrary, targetLibrary, i);
      // The nested copy may have changed the libraries, so the source is looked up again before
      // the loop goes on.
      l = OpenLibrary(window, sourceLibrary);
      ++gNestedCopies;
      SpinBusyCursor(1);
      if (!err && UserAborted()) err = kUserAborted;
    }
    if (marked > 0) CloseProgressWindow(0);
    ClearNestedMarks(window, sourceLibrary);
  }
  --gCopyDepth;
  if (outer) SpinBusyCursor(2);
  if (err) return err;
  // The index is written once, after the nested definitions are in the target as well.
  return outer ? WriteDefinitionIndex(window, targetLibrary) : 0;
}
