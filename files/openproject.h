// Importing projects' settings: one category of settings imported from another
// project; and the snapshot of what a read may append to, which the opening of a
// project file (shell/opendocument.h) takes as well.
#pragma once

#include <cstdint>

#include "model/colors.h"

struct FileStreamRecord;
struct WindowRecord;

// Lets the user choose a project file and imports the kinds of settings the bits
// ask (1 colours, 2 named views, 4 layers, 8 named planes, 16 surface styles, 32
// lights) into the window; 1 when imported, 0 cancelled or failed.
std::int16_t ImportProjectSettings(std::int16_t window, std::int16_t bits);
// The import of a chosen file (name length-prefixed, in the folder).
std::int16_t ImportSettingsFromFile(std::int16_t window, std::int16_t bits, std::int16_t folder,
                                    const unsigned char* name);
// The section mask of a settings import's categories.
std::uint32_t SettingsImportMask(std::int16_t bits);

// What a read may append to, taken before it.
struct OpenSnapshot {
  std::int32_t lastObject, lastNode, currentGroup, secondGroup, lastGroupAttribute;
  std::int16_t lastView, lastPlane, lastStyle, lastLight, lastLayer;
  std::int16_t fontCounts[3];
  WindowColorTable colors;
};
OpenSnapshot TakeOpenSnapshot(const WindowRecord& w);
// 1 metric, 0 English.
std::int16_t UnitSystemOfWindow(const WindowRecord& w);
// The record's file: the length-prefixed name in the folder.
void SetRecordFile(FileStreamRecord* out, std::int16_t folder, const unsigned char* name);
