// A project's redraw-buffer settings as its window records hold them and its file
// stores them: data the project reader transfers, so it sits in the model.
#pragma once

#include <cstdint>

// Settings of a project, shared by its windows (6 bytes as stored).
struct RedrawSettings {
  std::int16_t flags;
  std::int32_t interval;  // ticks between progress copies, at least 1
};

constexpr std::int16_t kRedrawBuffersActive = 1;
constexpr std::int16_t kRedrawUpdateScreen = 2;
constexpr std::int16_t kRedrawMatchDepth = 4;
