// The group tree of a project: node 0 is the root ("Group Root"); every object
// has one node holding its index; a group holds its first child and its
// children form a ring of siblings. The node array grows in chunks of 128 and
// moves when it grows, so callers keep node indices, not pointers.
#pragma once

#include <cstdint>

#include "model/attributes.h"

struct ShortList;

constexpr std::uint8_t kNodeObject = 0;
constexpr std::uint8_t kNodeGroup = 1;
constexpr std::uint8_t kNodeGroup2 = 2;  // made by the Group tool
constexpr std::uint8_t kNodeFree = 255;

constexpr std::uint8_t kNodePicked = 0x01;     // pick mark in the groups list
constexpr std::uint8_t kNodeCollapsed = 0x04;  // collapsed in the groups list

constexpr std::int32_t kGroupNodeChunk = 128;

struct GroupNode {
  std::uint8_t kind;
  std::uint8_t flags;
  std::int32_t item;      // object index, or a group's first child (-1 none)
  std::int32_t previous;  // ring of the parent's children; an only child points to itself
  std::int32_t next;
  std::int32_t parent;  // -1 for the root
  AttributeRing ring;   // into the window's group-node store
};

// InsertGroupNode flags: bit 0 makes the node the parent's first child.
constexpr std::int16_t kInsertAsFirst = 1;

void FreeGroupNode(GroupNode* node);
std::int16_t GrowGroupNodes(std::int16_t window, std::int32_t n);
void InsertGroupNode(std::int16_t slot, GroupNode* nodes, std::int32_t index, std::uint8_t kind,
                     std::int32_t parent, std::int32_t item, std::int32_t before, std::int16_t flags);
void RemoveGroupNode(GroupNode* nodes, std::int32_t index);
std::int32_t UnlinkGroupNode(GroupNode* nodes, std::int32_t index);
std::int32_t TopLevelGroupOf(const GroupNode* nodes, std::int32_t index);
std::int32_t InnermostOpenAncestor(const GroupNode* nodes, std::int32_t index);
std::int16_t HasNoNestedGroups(const GroupNode* nodes, std::int32_t index);
std::int16_t CollectGroupObjects(const GroupNode* nodes, ShortList* list, std::int32_t index);
// The object array is updated for moved object nodes.
void CompactGroupNodes(GroupNode* nodes, struct ObjectRecord* objects, std::int32_t start, std::int32_t* last,
                       std::int32_t* indexA, std::int32_t* indexB);
void AssignPickedObjectGroups(std::int16_t window);
void LinkPickedObjectsToGroupPicks(std::int16_t window);
// The group entry of the top group holding the object, or -1.
std::int16_t GroupPickEntry(std::int16_t window, std::int32_t object);
