// Font runs of a 3D text and the project's font table, in their least form
// until the text code lands: the runs record with its copy and release, and
// the font-table calls recorded so that tests can see them.
#pragma once

#include <cstdint>

struct TextObjectRecord;

struct TextRun {
  std::int16_t first;
  std::int16_t style;
};

struct TextStyle {
  std::int16_t font;
  std::uint8_t style;
  std::int16_t size;
};

struct TextStyleRuns {
  std::int16_t lastRun;  // -1 empty
  std::int16_t runCapacity;
  TextRun* runs;
  std::int16_t lastStyle;  // -1 empty
  std::int16_t styleCapacity;
  TextStyle* styles;
};

void FreeTextStyleData(TextStyleRuns** style);
// A new copy, or null on failure.
TextStyleRuns* DuplicateTextStyleData(const TextStyleRuns* style);
void FreeProjectFontTable(std::int16_t window, std::int16_t flag);
void CopyTextFontOfObject(std::int16_t sourceSlot, std::int16_t targetSlot, const TextObjectRecord* text);

extern std::int32_t gFontTableResets;

// A 3D text's projection record (its screen points and rectangle); until the text
// code lands it projects to nothing and draws nothing.
struct ProjectionRecord;
void ProjectTextObject(std::int16_t slot, std::int32_t object, std::int16_t point, ProjectionRecord* record,
                       std::int16_t flag);
void DrawTextObject(std::int16_t slot, std::int32_t object, std::int16_t color, ProjectionRecord* record);
extern std::int32_t gTextFontCopies;
