// The quiet search for the image files of styles brought in from another project,
// in its least form until the resolution of a project's image files lands: the
// call is recorded (shell/leastcalls.h) and the references stay as they are.
#pragma once

#include <cstdint>

// ResolveProjectImageFiles: the styles from firstStyle on, folder standing in for
// the project's.
void LocateImportedStyleTextures(std::int16_t slot, std::int16_t folder, std::int16_t firstStyle);
