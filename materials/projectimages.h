// The quiet search for the image files of styles brought in from another project
// (imported or pasted), with that project's folder standing in for this one's.
#pragma once

#include <cstdint>

// The image, transparency and bump maps of every live style from firstStyle on, in
// user order, looked for without asking; found files update their references.
void ResolveProjectImageFiles(std::int16_t window, std::int16_t folder, std::int16_t firstStyle);

// Hands the project reader the materials' part of a read and an import
// (ProjectFileMaterials, files/projectmaterials.h).
void InstallProjectFileMaterials();
