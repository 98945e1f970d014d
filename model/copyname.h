// Deep copies of objects and group subtrees, and the naming of objects and
// groups by their 'NAME' attribute: default names from a per-project counter,
// copies within a project made unique with "Copy" and a number.
#pragma once

#include <cstdint>

struct ObjectRecord;
struct GroupNode;
struct TextObjectRecord;

constexpr int kNameSize = 32;  // a NAME value, terminator included

extern char gDefaultObjectName[kNameSize];  // "Object"
extern char gDefaultGroupName[kNameSize];   // "Group"

// 1 on success, 0 after reporting (report false: the caller tells the failure in its
// own words). The target is an empty record.
std::int16_t CopyObject(const ObjectRecord* source, ObjectRecord* target, bool report = true);
std::int16_t CopyControlData(const ObjectRecord* source, ObjectRecord* target);
std::int16_t CopyTextObjectRecord(const ObjectRecord* source, ObjectRecord* target);
std::int16_t CopyRoundingRecord(const ObjectRecord* source, ObjectRecord* target);

std::int16_t CopyGroupNodeTo(std::int16_t sourceWindow, std::int32_t node, std::int16_t targetSlot,
                             std::int16_t targetWindow, std::int32_t* parent, std::int16_t styleFlag);
std::int16_t CopyGroupSubtree(std::int16_t sourceWindow, std::int32_t node, std::int16_t targetSlot,
                              std::int16_t targetWindow, std::int32_t parent, std::int16_t styleFlag);
std::int16_t RegroupNode(std::int16_t slot, std::int32_t node, std::int32_t* parent, const std::int32_t* objectMap);
std::int16_t RegroupSubtree(std::int16_t slot, std::int32_t node, std::int32_t parent, const std::int32_t* objectMap,
                            std::int32_t* newNode);

// Cuts a trailing " Copy" or " Copy n" off the name: 1 and next = n + 1 (2 without
// a number); else 0 and next = 1.
std::int16_t SplitCopySuffix(char* name, std::int32_t* next);
void NameObject(std::int16_t window, std::int32_t object, const char* name, std::int16_t unique);
void NameGroupNode(std::int16_t window, std::int32_t node, const char* name, std::int16_t unique);
// The number the next default group name takes ("Group n"): past the counter and past
// every group name already taken.
std::int32_t NextDefaultGroupNumber(std::int16_t window);
// The object name counter as it stood before the object took its default name: one less
// than the counter when the object holds the default name the counter last gave.
std::int32_t ObjectNameCounterBefore(std::int16_t window, std::int32_t object);
// No file keeps the two name counters: a project read from a file starts each past the
// highest default name ("Object n", "Group n") it holds.
void StartNameCountersPastDefaults(std::int16_t window);
void NameUnnamedNodes(std::int16_t slot, std::int32_t firstNode, std::int32_t objectOffset);
void FixUpLoadedGroupNodes(std::int16_t slot, std::int32_t firstNode, std::int32_t objectOffset,
                           std::int16_t shiftRings);
void SwapSiblingNodes(GroupNode* nodes, std::int32_t a, std::int32_t b);
void SortGroupByName(std::int16_t window, GroupNode* nodes, std::int32_t group);
std::int16_t IsDescendantOf(const GroupNode* nodes, std::int32_t node, std::int32_t group);
