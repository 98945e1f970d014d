// A project's font table as the model keeps it: its entries, the table record in
// the window's font-table block, and the upkeep the readers and the model's own
// freeing need; resolving against installed fonts stays with the text engine.
#pragma once

#include <cstdint>

struct ProjectTrueTypeFont {
  std::int16_t family;      // in the TrueType list when the entry was made
  std::int16_t styleIndex;
  std::int16_t fontNumber;  // updated when the table is brought up to date
  std::int16_t styleBits;   // 1 bold, 2 italic, 4 underline
  char familyName[32];      // NUL-terminated
  char styleName[32];
  std::int16_t listIndex;  // of the current TrueType list, -1 when the font is not present
};

struct ProjectType1Font {
  std::int16_t tableIndex;  // in the Type 1 font table, -1 when not present
  char name[64];
};

struct ProjectOtherFont {
  std::int16_t index;  // -1 after reading
  char name[32];
};

// Sizes of the entries in a project file.
constexpr std::int32_t kProjectTrueTypeFontSize = 74;
constexpr std::int32_t kProjectType1FontSize = 66;
constexpr std::int32_t kProjectOtherFontSize = 34;

// Held in the window's 32-byte font-table block, shared by the windows of a project.
struct ProjectFontTable {
  std::int16_t state;  // 0 not built, 1 built and resolved, 2 to be brought up to date
  std::int16_t trueTypeCount;
  std::int16_t type1Count;
  std::int16_t otherCount;
  ProjectTrueTypeFont* trueTypeFonts;
  ProjectType1Font* type1Fonts;
  ProjectOtherFont* otherFonts;
};
static_assert(sizeof(ProjectFontTable) <= 32);
inline ProjectFontTable* FontTableOf(std::uint8_t* block) { return reinterpret_cast<ProjectFontTable*>(block); }
ProjectFontTable* ProjectFontTableOf(std::int16_t window);

// Font kinds of a text record.
constexpr std::uint8_t kFontKindTrueType = 0;
constexpr std::uint8_t kFontKindType1 = 1;
constexpr std::uint8_t kFontKindOther = 2;
// The style byte of a stored style: its font reference is a table entry.
constexpr std::uint8_t kProjectFontStyle = 255;

// Appends entries read from a file (their runtime indices -1); state 1. 0 or -1,
// the table as it was on failure.
std::int16_t MergeProjectFontTable(std::int16_t window, std::int16_t ttCount, const ProjectTrueTypeFont* ttFonts,
                                   std::int16_t t1Count, const ProjectType1Font* t1Fonts, std::int16_t otherCount,
                                   const ProjectOtherFont* otherFonts);
// Shifts the font references of the text objects from firstObject on.
void OffsetTextFontRefs(std::int16_t window, std::int32_t firstObject, std::int16_t ttOffset, std::int16_t t1Offset,
                        std::int16_t otherOffset);
// Frees the three lists; with clear set the table record is zeroed (state 0).
void FreeProjectFontTable(std::int16_t window, std::int16_t clear);
