// The pixel size of a dialog template and where the file dialogs open: kept below the
// dialog toolkit so the file formats' own dialogs can place themselves.
#pragma once

#include <cstdint>

#include "toolbox/types.h"

// The pixel size of a dialog resource, from its dialog units and the system font's.
bool TemplateSize(std::int32_t id, int* width, int* height);
std::int16_t GetFileDialogOrigin(std::int32_t id, Point* point);
void AfterFileDialog();
