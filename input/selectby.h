// Edit > Select By...: the current model window's selection criteria are edited in
// dialog 2991, then every object of the window meeting them is added to the pick
// list or taken out of it; by name, groups of the group tree are selected too, with
// their members.
#pragma once

#include <cstdint>

struct SymbolInstanceCriteria;

// 1 when the criteria were applied; 0 when the dialog was cancelled or the pick list
// could not grow (it is then emptied).
std::int16_t SelectByCriteria(std::int16_t window);
// Bytes compared as they are (callers lower-case both for "Ignore Case"). Modes: 0
// contains, 1 starts with, 2 ends with, 3 is, 4 is not, 5 does not contain.
std::int16_t NameMatches(const char* pattern, const char* name, std::int16_t matchMode, std::int32_t patternLength,
                         std::int32_t nameLength);
// Mode 2 adds, 1 removes; matched: an ancestor's name matched already.
void SelectGroupsByName(std::int16_t window, std::int32_t node, std::int16_t mode, std::int16_t matched,
                        std::int16_t matchMode, const char* pattern, std::int32_t patternLength,
                        std::int16_t ignoreCase, std::int16_t ghostChoice);
std::int16_t InstanceMatchesCriteria(std::int16_t window, std::int32_t instance, const SymbolInstanceCriteria* criteria);
