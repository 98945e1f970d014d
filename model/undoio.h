// Helpers shared by the journal files, the step writer and undo and redo.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/streams.h"
#include "model/arrays.h"
#include "model/attributes.h"
#include "model/groups.h"
#include "model/namedlists.h"
#include "model/objects.h"
#include "model/picklist.h"
#include "model/windows.h"
#include "toolbox/files.h"

namespace undo_detail {

// Remembers the current folder by path and puts it back on leaving, so that a
// folder that cannot be entered never leaves another folder current.
class FolderScope {
 public:
  FolderScope();
  ~FolderScope();
  FolderScope(const FolderScope&) = delete;
  FolderScope& operator=(const FolderScope&) = delete;
  // 0, or -35 when the folder cannot be made current.
  std::int16_t Enter(std::int16_t folder);

 private:
  std::string saved_;
};

inline bool ValidWindow(std::int16_t window) {
  return gWindowRecords && window >= 0 && window < gWindowSlotCount;
}

// Little-endian 32-bit values: 0 or the short transfer's code.
std::int16_t WriteInt32(std::FILE* stream, std::int32_t value);
std::int16_t ReadInt32(std::FILE* stream, std::int32_t* value);
std::int16_t Seek(std::FILE* stream, std::int32_t position);
// The stream's position, -1 when it cannot be told or does not fit 31 bits.
std::int32_t Tell(std::FILE* stream);

// Byte order 1, 8-byte reals, 32-bit coordinates: the project file's settings of this system.
void SetJournalFileFormat();
// After a journal access: the free space of the scratch folder's volume goes to the warning.
void CheckDiskSpace();

// The journal's payloads. Writers answer 0 or the short transfer's code;
// readers read into scratch records and check every count and index against
// the live arrays, so that nothing of the model changes until a whole piece has
// been read and found to fit. A violation is damage (-62).

// Object index lists (types 1 and 2).
[[nodiscard]] std::int16_t WriteObjectList(std::FILE* stream, const std::vector<std::int32_t>& objects);
std::int16_t ReadObjectList(std::FILE* stream, std::int32_t count, std::int16_t window,
                            std::vector<std::int32_t>* objects);
// The distinct objects of the window's pick list, in order.
std::vector<std::int32_t> PickedObjects(std::int16_t window);

// Object records read into scratch records that free their data unless placed.
class SavedObjects {
 public:
  SavedObjects() = default;
  ~SavedObjects();
  SavedObjects(const SavedObjects&) = delete;
  SavedObjects& operator=(const SavedObjects&) = delete;
  std::int16_t Read(std::FILE* stream, std::int16_t window);
  std::size_t size() const { return records_.size(); }
  // Moves record k into the object's slot, whose old data are freed first.
  void Place(std::size_t k, std::int16_t window, std::int32_t object);

 private:
  std::vector<ObjectRecord*> records_;
};
[[nodiscard]] std::int16_t WriteObject(std::FILE* stream, const ObjectRecord* object);

struct SavedTree {
  SavedTree();
  ~SavedTree();
  SavedTree(const SavedTree&) = delete;
  SavedTree& operator=(const SavedTree&) = delete;
  std::vector<GroupNode> nodes;
  std::int32_t nameCounter = 0;
  AttributeStore store;
};
[[nodiscard]] std::int16_t WriteGroupTree(std::int16_t window, std::int32_t nodeCount, std::FILE* stream);
std::int16_t ReadGroupTree(std::int16_t window, std::int32_t nodeCount, std::FILE* stream, SavedTree* tree);
// Puts the tree in place; the project's last node becomes the last one read.
void PlaceGroupTree(std::int16_t window, SavedTree* tree);

struct SavedCoordinates {
  std::vector<std::vector<ModelPoint>> blocks;
  double textSize = 0;
  std::int16_t symbolReference = -1;
  std::int32_t symbolFlags = 0;
};
[[nodiscard]] std::int16_t WriteCoordinates(std::FILE* stream, const ObjectRecord* object);
std::int16_t ReadCoordinates(std::FILE* stream, const ObjectRecord* object, SavedCoordinates* saved);
void PlaceCoordinates(ObjectRecord* object, const SavedCoordinates& saved);

[[nodiscard]] std::int16_t WritePickEntries(std::FILE* stream, const PickList* list);
std::int16_t ReadPickEntries(std::FILE* stream, std::int32_t lastIndex, std::int16_t window,
                             std::vector<PickEntry>* entries);
// Replaces the window's pick list by the entries and shows them.
std::int16_t PlacePickEntries(std::int16_t window, const std::vector<PickEntry>& entries, std::int16_t redraw);

[[nodiscard]] std::int16_t WriteLights(std::FILE* stream, NamedList* lights);
// Reads count lights into a scratch list of the same item size.
std::int16_t ReadLights(std::FILE* stream, std::int32_t count, const NamedList* lights, NamedList* scratch);
// Empties the window's lights list (no item disposed) and takes the scratch list's items;
// the sun becomes the light it was when the list was saved (sun), or when that is no
// distant light of the list, the first distant light.
std::int16_t PlaceLights(std::int16_t window, NamedList* scratch, std::int32_t sun);
[[nodiscard]] std::int16_t WriteLight(std::FILE* stream, void* light);
// One light record read over a copy of the live item.
std::int16_t ReadLight(std::FILE* stream, const NamedList* lights, std::int16_t index, std::vector<std::uint8_t>* out);

// Undo and Replay, Redo and Redo All are enabled together.
void EnableUndoItems(bool enable);
void EnableRedoItems(bool enable);

}  // namespace undo_detail
