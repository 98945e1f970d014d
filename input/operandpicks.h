// Gathering a tool's operands from clicks: the entity under the click that
// started the tool, then further entities from later clicks, added to the
// window's pick list through picking under the cursor.
#pragma once

#include <cstdint>

// 1 when the entity under the click was picked and n further picks were made
// (or a double or triple click ended the loop when the click kind allows it);
// 0 when nothing was under the click or the user cancelled. A negative pick
// kind picks at the pick tool's level.
std::int16_t PickEntitiesFromClick(std::int16_t window, std::int32_t clickH, std::int32_t clickV, std::int16_t n,
                                   std::int16_t clickKind, std::int16_t pickKind);
// 1 when n entities were picked (or a double or triple click ended the loop);
// 0 when the user cancelled or a pick emptied a modeling window's pick list.
std::int16_t PickMoreEntities(std::int16_t window, std::int16_t n, std::int16_t clickKind, std::int16_t pickKind);

struct ObjectRecord;
struct ProjectionRecord;
// The segment of the face's first outline whose projected edge passes nearest
// the window point; -1 when the object has not been projected.
std::int32_t NearestFaceSegmentToClick(const ObjectRecord* object, const ProjectionRecord* projection,
                                       std::int32_t face, std::int32_t h, std::int32_t v);
