// Removing records from an object's topology. Editing tools first mark faces,
// outlines and segments deleted (and unlink them from their neighbours), then
// CompactObjectTopology squeezes out what is marked or no longer referenced and
// renumbers every link; the mates are paired again afterwards. One object at a
// time can be backed up around an edit that may fail.
#pragma once

#include <cstdint>

struct ObjectRecord;

// Marks: a face by first outline and ring -1, an outline by all its words -1, a
// segment by all its words -1 (a first segment of its outline hands that role to
// its next first). Neighbours are not unlinked. DeleteSegmentRecord answers -1.
void DeleteFaceRecord(ObjectRecord* object, std::int32_t face);
void DeleteOutlineRecord(ObjectRecord* object, std::int32_t outline);
std::int16_t DeleteSegmentRecord(ObjectRecord* object, std::int32_t segment);
// Takes the segment out of its outline, joining its neighbours; a neighbour left
// with zero length goes too.
void RemoveSegmentFromOutline(ObjectRecord* object, std::int32_t segment);

// 1, or 0 when fewer than two points remain (then only the points are compacted).
std::int16_t CompactObjectTopology(ObjectRecord* object);
// Every mate cleared and paired again: 1 when every segment found one.
std::int16_t RelinkAllMateSegments(ObjectRecord* object);
// Closes each closed chain of free edges with a face of its own, running against
// them. 1 when done or nothing is free; 0 with nothing added when one free edge
// exists, the free edges do not form closed chains, or memory runs short.
std::int16_t CloseFreeEdgesWithFace(ObjectRecord* object);
// Faces bordered by free edges all round get a reversed twin, then the remaining
// free edges are closed as above.
std::int16_t CloseOpenTopology(ObjectRecord* object);

// The single object backup.
extern ObjectRecord* gObjectBackup;
// 1 backed up; -1 no record could be allocated (no backup); 0 the copy failed.
std::int16_t SaveObjectBackup(ObjectRecord* object);
// 1 restored, or nothing held; 0 the copy failed. The backup is gone afterwards.
std::int16_t RestoreObjectBackup(ObjectRecord* object);
std::int16_t DiscardObjectBackup();
