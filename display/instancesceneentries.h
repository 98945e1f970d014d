// The scene entries of a symbol instance's objects, in its least form until the
// hidden-surface scene composes symbol instances: the composer's per-object routines
// for instance entries are not there yet, so an instance adds nothing to the scene.
#pragma once

#include <cstdint>

// 0, or nonzero on failure.
std::int16_t BuildInstanceSceneObjects(std::int16_t window, std::int32_t object);
