// A project's font table: text objects refer to fonts by index into it, never by
// font number (numbers differ between systems). TrueType fonts are named by family
// and style, Type 1 fonts by font name; a third list, of texts that use neither,
// is read, written, merged and freed with the others. The table is saved with the
// project (section 13), merged on import, resolved against the installed fonts
// whenever a project is read or the font map is rebuilt, and consulted whenever
// text is built or drawn. Missing fonts are replaced by the default of their kind.
#pragma once

#include <cstdint>

#include "model/projectfonts.h"

struct TextObjectRecord;
struct TextStyleRuns;

// state 0: one entry per TrueType list entry and per Type 1 font; state 1. 0 or -1.
std::int16_t CreateProjectFontTable(std::int16_t window);
// state 2: the list's fonts looked up (found ones take the current font number,
// others appended), missing Type 1 fonts appended; state 1. 0 or -1.
std::int16_t SyncProjectFontTable(std::int16_t window);
// Every entry's list or table index; missing fonts that plain texts use are
// reported with alert 168. -1 when the font tables cannot be made ready, else 0.
std::int16_t ResolveProjectFonts(std::int16_t window);
// A text record copied between projects made to refer to the target's table.
std::int16_t CopyTextFonts(std::int16_t sourceWindow, std::int16_t targetWindow, TextObjectRecord* record);

std::int16_t FindType1FontIndex(const char* name);
std::int16_t FindTrueTypeEntry(const char* name, std::int16_t styleBits);
// kind 0: the TrueType entry with the bits and family name; kind 1: the Type 1 entry of the name; -1 none.
std::int16_t FindProjectFontEntry(const ProjectFontTable* table, std::int16_t kind, std::int16_t styleBits,
                                  const char* name);
std::int16_t StyleRunsUseFont(const TextStyleRuns* runs, std::int16_t reference);
// 1 when a text object of the font kind refers to the entry; flags 1 admits plain
// texts, 2 object texts.
std::int16_t IsFontInUse(std::int16_t window, std::int16_t kind, std::int16_t reference, std::int16_t flags);

// The entry's font (or the default when missing) made the current port's font.
void SelectProjectFont(const ProjectFontTable* table, std::int16_t index);
// The Type 1 table index of the entry, or the table's default font when missing.
std::int16_t ResolveType1Font(const ProjectFontTable* table, std::int16_t index);
void StylesToFontNumbers(const ProjectFontTable* table, TextStyleRuns* runs);
void StylesToProjectFonts(const ProjectFontTable* table, TextStyleRuns* runs);
// Styles whose font is missing are offered the default font (alert 160): 1 when
// any was replaced, 0 when none, -1 when the user cancelled.
std::int16_t CheckTextFonts(ProjectFontTable* table, TextStyleRuns* runs);
// Alert 168 (substitute 0) or 160 (substitute 1) for an entry of kind 0 or 1; 1 unless Cancel.
std::int16_t FontMissingAlert(const ProjectFontTable* table, std::int16_t kind, std::int16_t entry,
                              std::int16_t substitute);
