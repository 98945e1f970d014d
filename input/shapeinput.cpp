#include "input/shapeinput.h"

#include "shell/toolinput.h"

std::int16_t TrackShapeInput(std::int16_t window, std::int32_t h, std::int32_t v, ModelPoint* points,
                             std::int16_t max) {
  if (max < 1) return 0;
  TrackCursorPoint(window, h, v, 1, nullptr, nullptr, &points[0]);
  std::int16_t n = 1;
  while (n < max) {
    const std::int16_t r = TrackToolInput(window, 1, 1, 0, nullptr, nullptr, &points[n]);
    if (r == kInputCancelled) return 0;
    if (r == kInputPoint || r == kInputTyped) ++n;
  }
  return n;
}
