// Drawing objects in every view of a project, in its least form until the
// views land: each call is recorded so that tests can see it.
#pragma once

#include <cstdint>
#include <vector>

// An object brought back: projected again and drawn (or its area invalidated).
void DrawRestoredObjectInViews(std::int16_t window, std::int32_t object, std::int16_t drawNow);
// An object changed: erased and drawn again.
void RedrawObjectInViews(std::int16_t window, std::int32_t object, std::int16_t mode);
// A new object appears in every view of its project.
void DrawNewObjectInViews(std::int16_t window, std::int32_t object);

enum class ObjectDrawKind : std::uint8_t { kRedrawn, kRestored, kNew };

struct ObjectDrawCall {
  std::int16_t window;
  std::int32_t object;
  bool restored;  // DrawRestoredObjectInViews, else RedrawObjectInViews or DrawNewObjectInViews
  ObjectDrawKind kind = ObjectDrawKind::kRedrawn;
  std::int16_t mode = 0;  // RedrawObjectInViews' mode
};
std::vector<ObjectDrawCall>& RecordedObjectDraws();
