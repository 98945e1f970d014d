// The payloads of journal steps: object lists and records, the group tree,
// coordinates, pick entries and lights, each written field by field and read
// back into scratch records that are checked before they replace anything.
#include <cstring>

#include "base/busy.h"
#include "base/menuupdates.h"
#include "base/blocks.h"
#include "base/byteorder.h"
#include "model/grouptools.h"
#include "model/journalrecords.h"
#include "model/lightlist.h"
#include "model/optblocks.h"
#include "model/undo.h"
#include "model/undoio.h"
#include "model/viewhooks.h"
#include "toolbox/memory.h"

namespace undo_detail {

namespace {

// One byte each for kind and flags, then five 32-bit links: 2 + 5 * 4 = 22. WriteGroupTree and
// ReadGroupTree must handle the fields in the same order and add up to this size.
constexpr std::int32_t kGroupNodeRecordSize = 22;
// Three 16-bit fields, six 32-bit ones and a double: 6 + 24 + 8 = 38 bytes, which is what
// WritePickEntries packs for each entry.
constexpr std::int32_t kPickEntryRecordSize = 38;
// A 16-bit reference, five points of 24 bytes, then 4 + 2 + 2 + 4 bytes: 2 + 120 + 12 = 134.
// PackSymbol fills exactly this much, so a field added there must change this number too.
constexpr std::int32_t kSymbolRecordSize = 134;
// Seven points of 24 bytes, the points of a text placement.
constexpr std::int32_t kTextPointsSize = 168;
// Three doubles. Point blocks are copied straight to and from ModelPoint arrays, so this must stay
// equal to sizeof(ModelPoint).
constexpr std::int32_t kPointSize = 24;
// No attribute store of a project comes near this many entries.
constexpr std::int32_t kStoreEntryLimit = 0x10000000;
// The journal's steps without the record formats installed (a parameter error).
constexpr std::int16_t kNoRecordFormats = -50;

// Little-endian packing of the fixed records.
class Bytes {
 public:
  // Keeps a bare pointer and no length: the caller must supply a buffer that holds the whole
  // record, since no access checks for its end.
  explicit Bytes(std::uint8_t* data) : data_(data) {}
  // The cast to unsigned keeps the bit pattern, so negative values survive: -2 becomes 0xFFFE and
  // is stored as FE FF. GetI16 casts it back to -2.
  void I16(std::int16_t v) { U(static_cast<std::uint16_t>(v), 2); }
  void I32(std::int32_t v) { U(static_cast<std::uint32_t>(v), 4); }
  void U8(std::uint8_t v) { data_[at_++] = v; }
  // Moves the bits of the double rather than its value through an integer, so the number read back
  // is identical to the one written.
  void F64(double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    U(u, 8);
  }
  std::int16_t GetI16() { return static_cast<std::int16_t>(Get(2)); }
  std::int32_t GetI32() { return static_cast<std::int32_t>(Get(4)); }
  std::uint8_t GetU8() { return data_[at_++]; }
  double GetF64() {
    // Get assembles the eight bytes low byte first, and memcpy then reinterprets them without
    // breaking the aliasing rules.
    std::uint64_t u = Get(8);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
  }
  void Skip(int n) { at_ += n; }

 private:
  // Emits the n low bytes of v, lowest first, by shifting. The layout in the file therefore does
  // not depend on the byte order or struct padding of the host.
  void U(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) data_[at_++] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::uint64_t Get(int n) {
    std::uint64_t v = 0;
    // The byte is widened before the shift; as a plain int it could not be shifted by up to 56
    // bits.
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(data_[at_++]) << (8 * i);
    return v;
  }
  std::uint8_t* data_;
  // Shared by the put and get calls, so one object should either write a record or read it, front
  // to back.
  int at_ = 0;
};

// Tells whether the stream can still hold a block of this size, so that a damaged count is refused
// before memory is allocated for it. A negative remainder counts as unknown and passes; the read
// itself then has to report a short stream.
bool Fits(std::FILE* stream, std::int64_t bytes) {
  std::int64_t remaining = StreamBytesRemaining(stream);
  return remaining < 0 || bytes <= remaining;
}

// Range check for links and indexes in which -1 means none. With count 5 it accepts -1 to 4.
bool Among(std::int32_t index, std::int32_t count) { return index >= -1 && index < count; }

// Does no range check: every caller in these steps must pass a valid window slot.
WindowRecord& Win(std::int16_t window) { return gWindowRecords[window]; }

// One compressed block of points, which must hold exactly count points.
std::int16_t ReadPointBlock(std::FILE* stream, std::int32_t count, std::vector<ModelPoint>* out) {
  std::int32_t elementSize = 0, length = 0;
  void* data = nullptr;
  std::int16_t err = ReadCompressedBlock(&elementSize, &length, &data, stream, kLittleEndianFile);
  if (err) return err;
  // The block states its own sizes, and both must match what the caller expects before the copy:
  // for the 7 points of a text, elements of 24 bytes and a length of 168.
  if (elementSize != kPointSize || length != count * kPointSize) return kDamagedDataCode;
  out->resize(static_cast<std::size_t>(count));
  // An empty block passes the check above with length 0, and its data pointer is then left unused.
  if (count > 0) std::memcpy(out->data(), data, static_cast<std::size_t>(length));
  return 0;
}

// Counterpart of ReadPointBlock. The number of points is not written separately, so the reader has
// to know it from the object.
std::int16_t WritePointBlock(std::FILE* stream, const ModelPoint* points, std::int32_t count) {
  return WriteCompressedBlock(kPackBytePlanes, kPointSize, count * kPointSize, points, stream);
}

// Lays out an instance field by field. ReadCoordinates takes the same order apart again, with the
// five points arriving as offset, scale, rotation, box minimum and box maximum.
void PackSymbol(const SymbolInstanceRecord& s, std::uint8_t* out) {
  Bytes b(out);
  b.I16(s.reference);
  for (const ModelPoint* p : {&s.offset, &s.scale, &s.rotation, &s.boxMinimum, &s.boxMaximum}) {
    b.F64(p->x);
    b.F64(p->y);
    b.F64(p->z);
  }
  b.I32(s.flags);
  b.I16(s.lastText);
  b.I16(s.textCapacity);
  b.I32(0);  // the place of the text entries' pointer
}

}  // namespace

// Writes only the numbers; the count has to reach ReadObjectList by another way, as it is a
// parameter there.
std::int16_t WriteObjectList(std::FILE* stream, const std::vector<std::int32_t>& objects) {
  for (std::int32_t o : objects)
    if (std::int16_t err = WriteInt32(stream, o)) return err;
  return 0;
}

std::int16_t ReadObjectList(std::FILE* stream, std::int32_t count, std::int16_t window,
                            std::vector<std::int32_t>* objects) {
  // The numbers are checked against the objects the window has now, so the project must already
  // have the object count the list was made for.
  const std::int32_t lastObject = *Win(window).project.lastObject;
  // The count is bounded before anything is read: it must stay within the 16-bit limit, and the
  // stream must still hold four bytes for each number.
  if (count < 0 || count > kSixteenBitLimit || !Fits(stream, 4 * static_cast<std::int64_t>(count)))
    return kDamagedDataCode;
  objects->clear();
  for (std::int32_t k = 0; k < count; ++k) {
    std::int32_t o;
    if (std::int16_t err = ReadInt32(stream, &o)) return err;
    // After this check the caller can use each number as an index into the object array. On an
    // error the list may hold the numbers accepted so far.
    if (o < 0 || o > lastObject) return kDamagedDataCode;
    objects->push_back(o);
  }
  return 0;
}

// Collects the objects of the pick list in pick order, skipping entries whose object is outside
// the project, such as -1. The result is empty when the window has no list or no entries.
std::vector<std::int32_t> PickedObjects(std::int16_t window) {
  std::vector<std::int32_t> objects;
  const PickList* list = Win(window).pickList;
  const std::int32_t lastObject = *Win(window).project.lastObject;
  if (!list || !list->entries) return objects;
  // The second condition keeps the walk inside the allocated entries even if last lies beyond
  // them.
  for (std::int16_t e = 0; e <= list->last && e < list->capacity; ++e) {
    std::int32_t o = list->entries[e].object;
    if (o < 0 || o > lastObject) continue;
    // Merges only neighbouring repeats, as when several picks on one object follow each other: 4,
    // 4, 7, 4 gives 4, 7, 4. Callers can therefore still meet an object twice.
    if (!objects.empty() && objects.back() == o) continue;
    objects.push_back(o);
  }
  return objects;
}

// Frees the records that were read but never placed. Place leaves null in the entries it has
// handed over, and those are skipped.
SavedObjects::~SavedObjects() {
  for (ObjectRecord* r : records_) {
    if (!r) continue;
    FreeObjectData(r);
    delete r;
  }
}

std::int16_t SavedObjects::Read(std::FILE* stream, std::int16_t window) {
  auto* record = new ObjectRecord;
  InitObjectRecord(record);
  // Stored before the read, so that the destructor releases the record and whatever was loaded
  // into it if a later step fails. InitObjectRecord has to run first, because FreeObjectData may
  // then meet a record that was never filled.
  records_.push_back(record);
  if (!gJournalRecordHooks->readObjectRecord) return kNoRecordFormats;
  std::int16_t err = gJournalRecordHooks->readObjectRecord(stream, record, kJournalFileVersion, kJournalIndexWidth);
  if (err) return err;
  // The object's group node must lie in the live node array.
  if (record->groupNode < -1 || record->groupNode >= *Win(window).project.groupNodeCapacity) return kDamagedDataCode;
  return 0;
}

// Moves scratch record k into the project's object slot. The slot's old data is freed first, as
// the assignment overwrites its pointers. Each record can be placed only once.
void SavedObjects::Place(std::size_t k, std::int16_t window, std::int32_t object) {
  ObjectRecord* slot = &Win(window).project.objects[object];
  FreeObjectData(slot);
  *slot = *records_[k];
  // Deletes only the shell. The blocks it pointed to now belong to the slot, so FreeObjectData
  // must not be called here.
  delete records_[k];
  records_[k] = nullptr;
}

// Hands the record to the installed format with the same file version and index width that
// SavedObjects::Read uses; the two calls must stay in step.
std::int16_t WriteObject(std::FILE* stream, const ObjectRecord* object) {
  if (!gJournalRecordHooks->writeObjectRecord) return kNoRecordFormats;
  return gJournalRecordHooks->writeObjectRecord(object, stream, kJournalFileVersion, kJournalIndexWidth,
                                           kPackBytePlanes);
}

// An initialised empty store lets the destructor run whether or not ReadGroupTree ever filled it.
SavedTree::SavedTree() { InitAttributeStore(&store); }

SavedTree::~SavedTree() { FreeAttributeStore(&store); }

// Writes the nodes as packed records, then the name counter, the store's three last indexes and
// finally the store itself. The node count is not written here; ReadGroupTree receives it as a
// parameter.
std::int16_t WriteGroupTree(std::int16_t window, std::int32_t nodeCount, std::FILE* stream) {
  WindowRecord& w = Win(window);
  const GroupNode* nodes = w.project.groupNodes;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(nodeCount) * kGroupNodeRecordSize);
  for (std::int32_t i = 0; i < nodeCount; ++i) {
    Bytes b(bytes.data() + static_cast<std::size_t>(i) * kGroupNodeRecordSize);
    b.U8(nodes[i].kind);
    b.U8(nodes[i].flags);
    b.I32(nodes[i].item);
    b.I32(nodes[i].previous);
    b.I32(nodes[i].next);
    b.I32(nodes[i].parent);
    b.I32(nodes[i].ring);
  }
  std::int16_t err = bytes.empty() ? 0 : TransferItems(WriteStream, stream, bytes.data(), 1, bytes.size());
  const AttributeStore* store = w.groupAttributes;
  // The order is name counter, data, link, value. ReadGroupTree reads them in this order, although
  // it passes the counts to the store transfer as link, value, data.
  if (!err) err = WriteInt32(stream, *w.groupNameCounter);
  if (!err) err = WriteInt32(stream, store->lastData);
  if (!err) err = WriteInt32(stream, store->lastLink);
  if (!err) err = WriteInt32(stream, store->lastValue);
  if (!err && !gJournalRecordHooks->transferAttributeStore) err = kNoRecordFormats;
  if (!err)
    err = gJournalRecordHooks->transferAttributeStore(w.groupAttributes, 0, 0, 0, WriteStream, stream,
                                                   kJournalFileVersion, kJournalIndexWidth, kPackBytePlanes);
  return err;
}

// Loads the tree into scratch and checks it there, leaving the window's nodes and store untouched.
// Only after it returns 0 may PlaceGroupTree be called.
std::int16_t ReadGroupTree(std::int16_t window, std::int32_t nodeCount, std::FILE* stream, SavedTree* tree) {
  WindowRecord& w = Win(window);
  // The limit by the live capacity is what lets PlaceGroupTree copy the nodes without growing the
  // array. The 16 bytes are the four integers after the nodes, so 10 nodes need at least 10 * 22 +
  // 16 = 236 bytes.
  if (nodeCount < 1 || nodeCount > *w.project.groupNodeCapacity ||
      !Fits(stream, static_cast<std::int64_t>(nodeCount) * kGroupNodeRecordSize + 16))
    return kDamagedDataCode;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(nodeCount) * kGroupNodeRecordSize);
  if (std::int16_t err = TransferItems(ReadStream, stream, bytes.data(), 1, bytes.size())) return err;
  std::int32_t lastData, lastLink, lastValue;
  if (std::int16_t err = ReadInt32(stream, &tree->nameCounter)) return err;
  if (std::int16_t err = ReadInt32(stream, &lastData)) return err;
  if (std::int16_t err = ReadInt32(stream, &lastLink)) return err;
  if (std::int16_t err = ReadInt32(stream, &lastValue)) return err;
  // An index of -1 means an empty part. The upper limit also keeps the + 1 in the transfer call
  // below from overflowing.
  for (std::int32_t last : {lastData, lastLink, lastValue})
    if (last < -1 || last >= kStoreEntryLimit) return kDamagedDataCode;
  if (!gJournalRecordHooks->transferAttributeStore) return kNoRecordFormats;
  if (std::int16_t err = gJournalRecordHooks->transferAttributeStore(&tree->store, lastLink + 1, lastValue + 1,
                                                                     lastData + 1, ReadStream, stream,
                                                                     kJournalFileVersion, kJournalIndexWidth, 0))
    return err;
  // The transferred store must end up with the sizes announced before it, because the ring check
  // below relies on lastLink.
  if (tree->store.lastLink != lastLink || tree->store.lastValue != lastValue || tree->store.lastData != lastData)
    return kDamagedDataCode;

  const std::int32_t lastObject = *w.project.lastObject;
  tree->nodes.resize(static_cast<std::size_t>(nodeCount));
  for (std::int32_t i = 0; i < nodeCount; ++i) {
    Bytes b(bytes.data() + static_cast<std::size_t>(i) * kGroupNodeRecordSize);
    GroupNode& n = tree->nodes[static_cast<std::size_t>(i)];
    n.kind = b.GetU8();
    n.flags = b.GetU8();
    n.item = b.GetI32();
    n.previous = b.GetI32();
    n.next = b.GetI32();
    n.parent = b.GetI32();
    n.ring = b.GetI32();
    // The links of a free node are loaded but not checked, so they must not be followed.
    if (n.kind == kNodeFree) continue;
    if (n.kind != kNodeObject && n.kind != kNodeGroup && n.kind != kNodeGroup2) return kDamagedDataCode;
    // The item of an object node is an object number, that of a group is a node index, so each has
    // its own upper bound. With lastObject 7 an object node may hold -1 to 7.
    const bool itemFits = n.kind == kNodeObject ? Among(n.item, lastObject + 1) : Among(n.item, nodeCount);
    // Ring has no -1 case: it runs from 0 up to one past the last link.
    if (!itemFits || !Among(n.previous, nodeCount) || !Among(n.next, nodeCount) || !Among(n.parent, nodeCount) ||
        n.ring < 0 || n.ring > lastLink + 1)
      return kDamagedDataCode;
  }
  return 0;
}

// Replaces the window's tree by a checked one and takes over its store. It has no way to report
// failure, so everything that can be refused is refused in ReadGroupTree.
void PlaceGroupTree(std::int16_t window, SavedTree* tree) {
  WindowRecord& w = Win(window);
  std::memcpy(w.project.groupNodes, tree->nodes.data(), tree->nodes.size() * sizeof(GroupNode));
  // The nodes past the restored tree are free: none keeps a ring into the store replaced below.
  const std::int32_t last = static_cast<std::int32_t>(tree->nodes.size()) - 1;
  // Uses the old last node as its bound and so must run before that is updated. With 10 live nodes
  // and 6 restored, nodes 6 to 9 are freed.
  for (std::int32_t i = last + 1; i <= *w.project.lastGroupNode; ++i) FreeGroupNode(&w.project.groupNodes[i]);
  *w.project.lastGroupNode = last;
  *w.groupNameCounter = tree->nameCounter;
  // The old store goes before the assignment overwrites its pointers.
  FreeAttributeStore(w.groupAttributes);
  *w.groupAttributes = tree->store;
  // The window now owns the store's memory. Resetting the scratch copy keeps the SavedTree
  // destructor from freeing it a second time.
  InitAttributeStore(&tree->store);
}

// Writes one of three forms: seven placement points and the height for a text whose low six kind
// bits are below 2, one packed record for a symbol, or the object's points followed by those of
// its controls. No tag says which form was used.
std::int16_t WriteCoordinates(std::FILE* stream, const ObjectRecord* o) {
  if (o->text && (o->text->kind & 0x3F) < 2) {
    // A text without a placement writes seven zero points, so the stream has the same shape in
    // both cases.
    TextPlacementBlock zero{};
    const TextPlacementBlock* p = o->text->placement ? o->text->placement : &zero;
    std::int16_t err = WritePointBlock(stream, p->points, 7);
    std::uint8_t size[8];
    Bytes(size).F64(o->text->height);
    return err ? err : TransferItems(WriteStream, stream, size, 1, sizeof size);
  }
  if (o->symbol) {
    std::uint8_t record[kSymbolRecordSize];
    PackSymbol(*o->symbol, record);
    return WriteCompressedBlock(kPackBytePlanes, kSymbolRecordSize, kSymbolRecordSize, record, stream);
  }
  std::int16_t err = WritePointBlock(stream, o->points, o->lastPoint + 1);
  // Controls without points write no block at all, and the reader must skip by the same tests.
  for (std::int32_t c = 0; !err && c <= o->lastControl; ++c) {
    const ControlRecord& r = o->controls[c];
    if (r.lastControlPoint >= 0) err = WritePointBlock(stream, r.controlPoints, r.lastControlPoint + 1);
    if (!err && r.lastCurvePoint >= 0) err = WritePointBlock(stream, r.curvePoints, r.lastCurvePoint + 1);
  }
  return err;
}

// Takes the form and all the counts from the live object, so that object must still have the shape
// it had when the step was written. The object is only read; the result goes into saved for
// PlaceCoordinates.
std::int16_t ReadCoordinates(std::FILE* stream, const ObjectRecord* o, SavedCoordinates* saved) {
  saved->blocks.clear();
  if (o->text && (o->text->kind & 0x3F) < 2) {
    saved->blocks.emplace_back();
    if (std::int16_t err = ReadPointBlock(stream, kTextPointsSize / kPointSize, &saved->blocks.back())) return err;
    std::uint8_t size[8];
    if (std::int16_t err = TransferItems(ReadStream, stream, size, 1, sizeof size)) return err;
    saved->textSize = Bytes(size).GetF64();
    return 0;
  }
  if (o->symbol) {
    std::int32_t elementSize = 0, length = 0;
    void* data = nullptr;
    if (std::int16_t err = ReadCompressedBlock(&elementSize, &length, &data, stream, kLittleEndianFile)) return err;
    if (elementSize != kSymbolRecordSize || length != kSymbolRecordSize) return kDamagedDataCode;
    // The instance's placement; its text entries are the live record's own and stay.
    Bytes b(static_cast<std::uint8_t*>(data));
    saved->symbolReference = b.GetI16();
    // One block of five points, in the order in which PackSymbol wrote them.
    saved->blocks.emplace_back(5);
    for (ModelPoint& p : saved->blocks.back()) {
      p.x = b.GetF64();
      p.y = b.GetF64();
      p.z = b.GetF64();
    }
    // The last 8 bytes of the record, the text counts and the pointer's place, are left unread.
    saved->symbolFlags = b.GetI32();
    return 0;
  }
  saved->blocks.emplace_back();
  if (std::int16_t err = ReadPointBlock(stream, o->lastPoint + 1, &saved->blocks.back())) return err;
  // Pushes one block for each array that has points, controls before curve within each record.
  // PlaceCoordinates counts the blocks off in this same order.
  for (std::int32_t c = 0; c <= o->lastControl; ++c) {
    const ControlRecord& r = o->controls[c];
    if (r.lastControlPoint >= 0) {
      saved->blocks.emplace_back();
      if (std::int16_t err = ReadPointBlock(stream, r.lastControlPoint + 1, &saved->blocks.back())) return err;
    }
    if (r.lastCurvePoint >= 0) {
      saved->blocks.emplace_back();
      if (std::int16_t err = ReadPointBlock(stream, r.lastCurvePoint + 1, &saved->blocks.back())) return err;
    }
  }
  return 0;
}

// Needs saved to come from a successful ReadCoordinates on an object of the same shape, since it
// indexes the blocks without checking. Copying goes into the existing arrays, so nothing is
// allocated and nothing can fail.
void PlaceCoordinates(ObjectRecord* o, const SavedCoordinates& saved) {
  if (o->text && (o->text->kind & 0x3F) < 2) {
    // Without a placement the seven points have no destination and are dropped; the height is
    // still restored.
    if (o->text->placement) std::memcpy(o->text->placement->points, saved.blocks[0].data(), kTextPointsSize);
    o->text->height = saved.textSize;
    return;
  }
  if (o->symbol) {
    const std::vector<ModelPoint>& p = saved.blocks[0];
    o->symbol->reference = saved.symbolReference;
    o->symbol->flags = saved.symbolFlags;
    o->symbol->offset = p[0];
    o->symbol->scale = p[1];
    o->symbol->rotation = p[2];
    o->symbol->boxMinimum = p[3];
    o->symbol->boxMaximum = p[4];
    return;
  }
  // Index of the next saved block. The copy calls advance it, so the tests around them must match
  // those in ReadCoordinates exactly.
  std::size_t k = 0;
  auto copy = [&](ModelPoint* to) {
    const std::vector<ModelPoint>& from = saved.blocks[k++];
    if (!from.empty()) std::memcpy(to, from.data(), from.size() * sizeof(ModelPoint));
  };
  copy(o->points);
  for (std::int32_t c = 0; c <= o->lastControl; ++c) {
    ControlRecord& r = o->controls[c];
    if (r.lastControlPoint >= 0) copy(r.controlPoints);
    if (r.lastCurvePoint >= 0) copy(r.curvePoints);
  }
}

std::int16_t WritePickEntries(std::FILE* stream, const PickList* list) {
  const std::int32_t count = list->last + 1;
  // A last index of -1 gives no bytes, and the function then succeeds without touching the stream.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count > 0 ? count : 0) * kPickEntryRecordSize);
  for (std::int32_t e = 0; e < count; ++e) {
    const PickEntry& p = list->entries[e];
    Bytes b(bytes.data() + static_cast<std::size_t>(e) * kPickEntryRecordSize);
    b.I16(p.kind);
    b.I32(p.object);
    b.I16(p.pickOrder);
    b.I32(p.subEntity);
    b.I16(p.link);
    b.I32(p.click1[0]);
    b.I32(p.click1[1]);
    b.I32(p.click2[0]);
    b.I32(p.click2[1]);
    b.F64(p.height);
  }
  return bytes.empty() ? 0 : TransferItems(WriteStream, stream, bytes.data(), 1, bytes.size());
}

std::int16_t ReadPickEntries(std::FILE* stream, std::int32_t lastIndex, std::int16_t window,
                             std::vector<PickEntry>* entries) {
  const std::int32_t count = lastIndex + 1;
  // The bound keeps the count within the 16-bit index of a pick list. A lastIndex of 2 means 3
  // entries, so 3 * 38 = 114 bytes must remain.
  if (lastIndex < -1 || count >= kSixteenBitLimit || !Fits(stream, static_cast<std::int64_t>(count) * kPickEntryRecordSize))
    return kDamagedDataCode;
  entries->assign(static_cast<std::size_t>(count), PickEntry{});
  if (count == 0) return 0;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * kPickEntryRecordSize);
  if (std::int16_t err = TransferItems(ReadStream, stream, bytes.data(), 1, bytes.size())) return err;
  const std::int32_t lastObject = *Win(window).project.lastObject;
  const std::int32_t lastNode = *Win(window).project.lastGroupNode;
  for (std::int32_t e = 0; e < count; ++e) {
    PickEntry& p = (*entries)[static_cast<std::size_t>(e)];
    Bytes b(bytes.data() + static_cast<std::size_t>(e) * kPickEntryRecordSize);
    p.kind = b.GetI16();
    p.object = b.GetI32();
    p.pickOrder = b.GetI16();
    p.subEntity = b.GetI32();
    p.link = b.GetI16();
    p.click1[0] = b.GetI32();
    p.click1[1] = b.GetI32();
    p.click2[0] = b.GetI32();
    p.click2[1] = b.GetI32();
    p.height = b.GetF64();
    // The link is an index into this same list, or -1, so it is bounded by the number of entries
    // and not by the project.
    if (!Among(p.object, lastObject + 1) || !Among(p.link, count)) return kDamagedDataCode;
    // For a group pick the sub-entity is a node index, checked against the tree as it stands now.
    // A step that also restores the tree has to do that first.
    if (p.kind == kPickGroup && (p.subEntity < 0 || p.subEntity > lastNode)) return kDamagedDataCode;
  }
  return 0;
}

// Replaces the window's picks with entries that ReadPickEntries has checked. The list is cleared
// while its old entries are still there, and the new last index is set only after the copy.
std::int16_t PlacePickEntries(std::int16_t window, const std::vector<PickEntry>& entries, std::int16_t redraw) {
  WindowRecord& w = Win(window);
  PickList* list = w.pickList;
  ClearPickList(window, list, 1);
  if (!entries.empty() && GrowPickList(list, static_cast<std::int16_t>(entries.size())) != 0) return kReadMemoryCode;
  if (!entries.empty()) std::memcpy(list->entries, entries.data(), entries.size() * sizeof(PickEntry));
  // An empty vector gives -1, the mark of an empty list.
  list->last = static_cast<std::int16_t>(static_cast<std::int32_t>(entries.size()) - 1);
  // Runs after the list is complete, because the marks on the group nodes have to match the new
  // picks.
  if (window >= kFirstDocumentSlot) MarkPickedGroupNodes(window);
  if (auto f = gModelViewNotices->drawPickList; redraw && f) f(window, list, kHighlightColor, 0);
  if (auto fn = gMenuUpdates->updateSelectionMenuItems) fn();
  return 0;
}

std::int16_t WriteLights(std::FILE* stream, NamedList* lights) {
  if (!gJournalRecordHooks->writeNamedList || !gJournalRecordHooks->transferLightRecord) return kNoRecordFormats;
  return gJournalRecordHooks->writeNamedList(lights, kJournalFileVersion, kPackBytePlanes, stream,
                                        gJournalRecordHooks->transferLightRecord);
}

std::int16_t ReadLights(std::FILE* stream, std::int32_t count, const NamedList* lights, NamedList* scratch) {
  // Done before any check, so that scratch is in a defined state whichever error is returned. It
  // takes the item size of the live list, which PlaceLights relies on when it copies raw items.
  InitNamedList(scratch, lights->itemSize, nullptr);
  if (!gJournalRecordHooks->readNamedList || !gJournalRecordHooks->transferLightRecord) return kNoRecordFormats;
  // Each light needs at least a block header in the stream, so a damaged count is refused before
  // storage is grown for it.
  if (count < 0 || count >= kSixteenBitLimit || !Fits(stream, 6 + static_cast<std::int64_t>(count) * kBlockHeaderSize))
    return kDamagedDataCode;
  if (count > 0 && GrowNamedListStorage(scratch, static_cast<std::int16_t>(count), 1) != 0) return kReadMemoryCode;
  return gJournalRecordHooks->readNamedList(scratch, kJournalFileVersion, static_cast<std::int16_t>(count), 0, stream,
                                       gJournalRecordHooks->transferLightRecord);
}

// Copies the scratch list over the window's lights, links included. The items are copied by their
// bytes, so scratch must have the same item size as the live list.
std::int16_t PlaceLights(std::int16_t window, NamedList* scratch, std::int32_t sun) {
  NamedList* lights = Win(window).lights;
  lights->lastIndex = -1;
  lights->firstItem = -1;
  lights->lastItem = -1;
  const std::int16_t count = static_cast<std::int16_t>(scratch->lastIndex + 1);
  if (count > 0 && GrowNamedListStorage(lights, count, 1) != 0) return kReadMemoryCode;
  if (count > 0)
    std::memcpy(lights->items, scratch->items, static_cast<std::size_t>(count) * static_cast<std::size_t>(lights->itemSize));
  lights->lastIndex = scratch->lastIndex;
  lights->firstItem = scratch->firstItem;
  lights->lastItem = scratch->lastItem;
  lights->currentItem = scratch->currentItem;
  // The journal keeps the picks of the moment it wrote the list: lights come back
  // unpicked, as a single light a step puts back does.
  for (std::int16_t i = 0; i < count; ++i) DeselectLight(window, i);
  if (LightListSettings* settings = Win(window).lightSettings) {
    // An index outside the restored list becomes -1: with lastIndex 3, a sun of 4 is dropped.
    // ValidateSunLight runs afterwards because it needs the final list.
    settings->sunLight = sun >= 0 && sun <= lights->lastIndex ? static_cast<std::int16_t>(sun) : std::int16_t{-1};
    ValidateSunLight(lights, settings);
  }
  return 0;
}

std::int16_t WriteLight(std::FILE* stream, void* light) {
  if (!gJournalRecordHooks->transferLightRecord) return kNoRecordFormats;
  return gJournalRecordHooks->transferLightRecord(light, kJournalFileVersion, kPackBytePlanes, stream, WriteStream);
}

// Reads one light into a byte buffer and leaves the list alone. Index must name an existing item,
// as that item is copied first.
std::int16_t ReadLight(std::FILE* stream, const NamedList* lights, std::int16_t index, std::vector<std::uint8_t>* out) {
  out->assign(static_cast<std::size_t>(lights->itemSize), 0);
  // Starts from the live item, so any bytes the transfer does not fill keep their current values.
  std::memcpy(out->data(), NamedItemAt(lights, index), out->size());
  if (!gJournalRecordHooks->transferLightRecord) return kNoRecordFormats;
  if (std::int16_t err =
          gJournalRecordHooks->transferLightRecord(out->data(), kJournalFileVersion, 0, stream, ReadStream))
    return err;
  auto* header = reinterpret_cast<NamedItemHeader*>(out->data());
  // Ends the name within its field even if the stream held no terminator.
  header->name[kNamedItemNameLimit] = 0;
  // Previous and next may be -1 or an item of the present list, so a light put back cannot link
  // outside it.
  if (!Among(header->previous, lights->lastIndex + 1) || !Among(header->next, lights->lastIndex + 1))
    return kDamagedDataCode;
  return 0;
}

}  // namespace undo_detail
