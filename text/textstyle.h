// Font runs of a 3D text and the project's font table, in their least form
// until the text code lands: the runs record with its copy and release, the
// font table's lists kept as a project file holds them, and the font-table
// calls counted so that tests can see them.
#pragma once

#include <cstdint>

struct TextObjectRecord;
struct ObjectRecord;
struct ModelPoint;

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

// A project's font table (the window's 32-byte font-table block): its state (0
// not loaded, 1 loaded, 2 resolved) and three lists, each entry beginning with
// a 16-bit field that is set while the program runs.
constexpr std::int32_t kFontEntrySize = 74;       // four 16-bit fields, a 64-byte name, a runtime field at 72
constexpr std::int32_t kFontNameEntrySize = 66;   // a runtime field, a 64-byte name
constexpr std::int32_t kShortFontNameEntrySize = 34;  // a runtime field, a 32-byte name
struct ProjectFontTable {
  std::int16_t state;
  std::int16_t fontCount;
  std::int16_t nameCount;
  std::int16_t shortNameCount;
  std::uint8_t* fonts;
  std::uint8_t* names;
  std::uint8_t* shortNames;
};
static_assert(sizeof(ProjectFontTable) <= 32);
inline ProjectFontTable* FontTableOf(std::uint8_t* block) { return reinterpret_cast<ProjectFontTable*>(block); }
// Appends read lists to the project's table, their runtime fields -1: 0, or -1
// when memory runs out (the table is then as it was).
std::int16_t MergeFontTable(std::int16_t window, std::int16_t fontCount, const std::uint8_t* fonts,
                            std::int16_t nameCount, const std::uint8_t* names, std::int16_t shortCount,
                            const std::uint8_t* shortNames);

void FreeTextStyleData(TextStyleRuns** style);
// A new copy, or null on failure.
TextStyleRuns* DuplicateTextStyleData(const TextStyleRuns* style);
// Frees the window's font lists and marks the table not loaded (counted).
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

// Matches the font table's entries with the installed fonts; recorded in this form.
std::int16_t ResolveProjectFonts(std::int16_t window);
// Adds the three counts of the font tables before an import to the font indices of
// the text objects the import added; recorded in this form.
void OffsetImportedTextFonts(std::int16_t window, std::int32_t firstObject, std::int16_t unused,
                             const std::int16_t counts[3]);

// The four corners of a text object's frame in world coordinates: 1, or 0 when it has
// none, which in this form it never has.
std::int16_t TextFrameCorners(const ObjectRecord* object, ModelPoint corners[4], std::int16_t world);
