/*
 * Keeps a project's group tree as nodes in one array, linked by index: a group names its first
 * child, siblings form a ring, and each node names its parent. Insertion, removal and compaction
 * change those links together with the objects' own node indices. The climbing functions find
 * which ancestor stands for an object. The pick functions use them in two steps:
 * AssignPickedObjectGroups stores a node index in a pick entry's link, then
 * LinkPickedObjectsToGroupPicks replaces it with the position of the matching group entry.
 */
#include "model/groups.h"

#include <vector>

#include "model/arrays.h"
#include "model/objects.h"
#include "model/picks.h"
#include "model/projectarrays.h"
#include "model/windows.h"

namespace {

// Walks of parents and rings stop after this many steps, so a damaged tree
// can never hold the program in a loop.
constexpr std::int32_t kWalkLimit = 1 << 24;

// Both group kinds hold a child index in item, while an object node holds an object index there,
// so item may be followed as a link only after this test.
bool isGroup(const GroupNode& n) { return n.kind == kNodeGroup || n.kind == kNodeGroup2; }

bool ValidSlot(std::int16_t slot) { return gWindowRecords && slot >= 0 && slot < gWindowSlotCount; }

// The children of a group in ring order, starting at the first child.
std::vector<std::int32_t> childrenOf(const GroupNode* nodes, std::int32_t group) {
  std::vector<std::int32_t> out;
  if (group < 0 || !isGroup(nodes[group])) return out;
  std::int32_t first = nodes[group].item;
  std::int32_t c = first;
  // A whole ring ends at the break below, when next leads back to the first child. The tests here
  // end a broken ring: a negative link, a freed node or too many steps.
  while (c >= 0 && nodes[c].kind != kNodeFree && static_cast<std::int32_t>(out.size()) < kWalkLimit) {
    out.push_back(c);
    c = nodes[c].next;
    if (c == first) break;
  }
  return out;
}

// Frees a node and everything below it. The node is marked free before its
// children are visited, so a child that leads back to it ends the walk.
void freeSubtree(GroupNode* nodes, std::int32_t index) {
  GroupNode& n = nodes[index];
  bool group = isGroup(n);
  n.kind = kNodeFree;
  n.flags = 0;
  n.ring = 0;
  // An object node ends here, because its item is an object index and not a child to descend to.
  if (!group) return;
  // Each pass takes the group's first child out of the ring before descending into it, so the ring
  // shrinks until item is -1. With children A, B, C the order is A, C, B, since the previous
  // sibling becomes first.
  for (std::int32_t steps = 0; steps < kWalkLimit; ++steps) {
    std::int32_t c = n.item;
    // A child that is this node or is already free means the links lead back into nodes being
    // freed.
    if (c < 0 || c == index || nodes[c].kind == kNodeFree) break;
    GroupNode& child = nodes[c];
    if (child.next == c || child.previous == c) {
      n.item = -1;
    } else {
      n.item = child.previous;
      nodes[child.previous].next = child.next;
      nodes[child.next].previous = child.previous;
    }
    freeSubtree(nodes, c);
  }
  n.item = -1;
}

}  // namespace

// Clears only kind, flags and ring. The links and item keep their old values, so a node's kind has
// to be tested before its links are followed.
void FreeGroupNode(GroupNode* node) {
  node->kind = kNodeFree;
  node->flags = 0;
  node->ring = 0;
}

// Makes room through the shared project-array growth, in steps of kGroupNodeChunk. The initialiser
// marks each node it is given as free and without links, so the walks don't take it for a used
// one.
std::int16_t GrowGroupNodes(std::int16_t window, std::int32_t n) {
  ProjectModel& project = gWindowRecords[window].project;
  return GrowSharedProjectArray(window, &ProjectModel::groupNodes, *project.lastGroupNode, project.groupNodeCapacity,
                                n, kGroupNodeChunk, [](GroupNode& node) { node = {kNodeFree, 0, -1, -1, -1, -1, 0}; });
}

// Writes a node into the slot at index, which the caller has already chosen, and links it into the
// parent's ring. Without a parent, or as a first child, it becomes a ring of one.
void InsertGroupNode(std::int16_t slot, GroupNode* nodes, std::int32_t index, std::uint8_t kind,
                     std::int32_t parent, std::int32_t item, std::int32_t before, std::int16_t flags) {
  GroupNode& n = nodes[index];
  n.kind = kind;
  n.flags = 0;
  // A reused slot may still hold the ring of the node it held before, whose attributes
  // an undo has taken away: a new node starts without attributes.
  n.ring = 0;
  n.parent = parent;
  n.item = item;
  if (parent < 0) {
    n.previous = n.next = index;
  } else if (nodes[parent].item < 0) {
    n.previous = n.next = index;
    nodes[parent].item = index;
  } else {
    // Without a before node the new one goes ahead of the first child, which in a ring is the end
    // of the list. With A, B and A first, it gives A, B, new; kInsertAsFirst then moves the
    // parent's item and the same ring reads new, A, B.
    std::int32_t next = before < 0 ? nodes[parent].item : before;
    std::int32_t previous = nodes[next].previous;
    n.previous = previous;
    n.next = next;
    nodes[previous].next = index;
    nodes[next].previous = index;
    if (flags & kInsertAsFirst) nodes[parent].item = index;
  }
  // The object record points back to its node, and both directions have to agree, since the climbs
  // from an object start at groupNode.
  if (kind == kNodeObject && parent >= 0) gWindowRecords[slot].project.objects[item].groupNode = index;
}

// Frees the node with everything below it, then its parent too if that is left empty, and so on
// upwards. UnlinkGroupNode, in contrast, takes out one node only.
void RemoveGroupNode(GroupNode* nodes, std::int32_t index) {
  // Climbs instead of recursing: each pass removes one node whose removal may
  // leave its parent group empty.
  for (std::int32_t steps = 0; steps < kWalkLimit; ++steps) {
    if (index < 0 || nodes[index].kind == kNodeFree) return;
    GroupNode& n = nodes[index];
    std::int32_t parent = n.parent;
    bool alone = n.previous == index && n.next == index;
    if (alone && parent < 0) {
      // A node without parent (the root) loses its children but stays.
      if (isGroup(n)) {
        // freeSubtree also marks the node it is given as free, so the root is copied first and put
        // back without children.
        GroupNode kept = n;
        freeSubtree(nodes, index);
        n = kept;
        n.item = -1;
      }
      return;
    }
    if (alone) {
      // The parent is emptied before the climb, so the next pass sees a group without children and
      // frees only that group.
      nodes[parent].item = -1;
      freeSubtree(nodes, index);
      index = parent;  // a group left without children goes too
      continue;
    }
    if (parent >= 0 && nodes[parent].item == index) nodes[parent].item = n.previous;
    nodes[n.previous].next = n.next;
    nodes[n.next].previous = n.previous;
    freeSubtree(nodes, index);
    return;
  }
}

// Takes one node out of its ring and returns its previous sibling, which is the node's own index
// if it was alone, or -1 if there was nothing to unlink. Children are not touched and still name
// this index as parent, so the caller has to remove them first or fill the same slot again.
std::int32_t UnlinkGroupNode(GroupNode* nodes, std::int32_t index) {
  if (index < 0 || nodes[index].kind == kNodeFree) return -1;
  GroupNode& n = nodes[index];
  std::int32_t previous = n.previous;
  if (n.previous == index && n.next == index) {
    if (n.parent >= 0) nodes[n.parent].item = -1;
  } else {
    if (n.parent >= 0 && nodes[n.parent].item == index) nodes[n.parent].item = n.next;
    nodes[n.previous].next = n.next;
    nodes[n.next].previous = n.previous;
  }
  FreeGroupNode(&n);
  return previous;
}

// Climbs until the parent is the root. With root 0, group 3, group 7 inside it and object node 9
// inside that, 9 gives 3. A node directly below the root gives itself, even if it is an object
// node, and a negative index comes back unchanged.
std::int32_t TopLevelGroupOf(const GroupNode* nodes, std::int32_t index) {
  if (index < 0) return index;
  for (std::int32_t steps = 0; steps < kWalkLimit; ++steps) {
    std::int32_t parent = nodes[index].parent;
    if (parent < 0 || nodes[parent].parent < 0) return index;
    index = parent;
  }
  return index;
}

// Climbs until the parent is a kNodeGroup2 and returns the node just below it, which may be the
// starting node. If no ancestor is of that kind, the result is the node without a parent.
std::int32_t InnermostOpenAncestor(const GroupNode* nodes, std::int32_t index) {
  if (index < 0) return index;
  for (std::int32_t steps = 0; steps < kWalkLimit; ++steps) {
    std::int32_t parent = nodes[index].parent;
    if (parent < 0 || nodes[parent].kind == kNodeGroup2) return index;
    index = parent;
  }
  return index;
}

// Looks exactly two levels down: the answer is 0 only if a child group itself holds a group. A
// group whose child groups hold nothing but objects still gives 1, as does an object node.
std::int16_t HasNoNestedGroups(const GroupNode* nodes, std::int32_t index) {
  if (nodes[index].kind == kNodeObject) return 1;
  for (std::int32_t c : childrenOf(nodes, index)) {
    if (!isGroup(nodes[c])) continue;
    for (std::int32_t g : childrenOf(nodes, c))
      if (isGroup(nodes[g])) return 0;
  }
  return 1;
}

// Appends the object indices below a node depth first, in ring order. The first append that
// answers 0 stops the whole walk, and what was added before it stays in the list.
std::int16_t CollectGroupObjects(const GroupNode* nodes, ShortList* list, std::int32_t index) {
  if (index < 0) return 0;
  const GroupNode& n = nodes[index];
  if (n.kind == kNodeObject) return AppendShortToList(list, static_cast<std::int16_t>(n.item));
  for (std::int32_t c : childrenOf(nodes, index))
    if (!CollectGroupObjects(nodes, list, c)) return 0;
  return 1;
}

// Slides the used nodes from start onwards down over the free ones. With node 1 free and 2 and 3
// used, 2 moves to 1 and 3 to 2. Node indices held elsewhere go stale, apart from the two passed
// in as indexA and indexB, which follow their nodes.
void CompactGroupNodes(GroupNode* nodes, ObjectRecord* objects, std::int32_t start, std::int32_t* last,
                       std::int32_t* indexA, std::int32_t* indexB) {
  std::int32_t write = start;
  for (std::int32_t read = start; read <= *last; ++read) {
    if (nodes[read].kind == kNodeFree) continue;
    if (read != write) {
      nodes[write] = nodes[read];
      // Links to the old index may sit in any node, also below start, so the whole array is
      // searched. A link is not changed twice, because it now holds write, which is below every
      // later read.
      for (std::int32_t k = 0; k <= *last; ++k) {
        GroupNode& other = nodes[k];
        if (other.kind == kNodeFree) continue;
        if (other.previous == read) other.previous = write;
        if (other.next == read) other.next = write;
        if (other.parent == read) other.parent = write;
        if (isGroup(other) && other.item == read) other.item = write;
      }
      if (indexA && *indexA == read) *indexA = write;
      if (indexB && *indexB == read) *indexB = write;
    }
    if (nodes[write].kind == kNodeObject && objects) objects[nodes[write].item].groupNode = write;
    ++write;
  }
  // The slots past the last kept node still hold copies of moved nodes and would otherwise count
  // as used.
  for (std::int32_t i = write; i <= *last; ++i) FreeGroupNode(&nodes[i]);
  *last = write - 1;
}

// Only objects whose top-level node is itself picked as a group get a link. It names the top node,
// or, if groups are nested deeper, the node that InnermostOpenAncestor finds.
void AssignPickedObjectGroups(std::int16_t window) {
  WindowRecord& w = gWindowRecords[window];
  PickList* list = w.pickList;
  if (!list || !list->entries) return;
  const GroupNode* nodes = w.project.groupNodes;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    PickEntry& e = list->entries[i];
    if (e.kind != kPickObject || e.object < 0) continue;
    std::int32_t node = w.project.objects[e.object].groupNode;
    if (node < 0) continue;
    std::int32_t top = TopLevelGroupOf(nodes, node);
    bool picked = false;
    for (std::int16_t j = 0; j <= list->last && !picked; ++j)
      picked = list->entries[j].kind == kPickGroup && list->entries[j].subEntity == top;
    if (!picked) continue;
    std::int32_t link = HasNoNestedGroups(nodes, top) ? top : InnermostOpenAncestor(nodes, node);
    e.link = static_cast<std::int16_t>(link);
  }
}

// Runs after AssignPickedObjectGroups and overwrites each link in place: link 7 becomes 4 if entry
// 4 is the group pick of node 7, and -1 if no entry matches. A second run would take those
// positions for node indices.
void LinkPickedObjectsToGroupPicks(std::int16_t window) {
  PickList* list = gWindowRecords[window].pickList;
  if (!list || !list->entries) return;
  for (std::int16_t i = 0; i <= list->last; ++i) {
    PickEntry& e = list->entries[i];
    if (e.kind != kPickObject || e.link < 0) continue;
    std::int16_t found = -1;
    for (std::int16_t j = 0; j <= list->last; ++j) {
      if (list->entries[j].kind == kPickGroup && list->entries[j].subEntity == e.link) {
        found = j;
        break;
      }
    }
    e.link = found;
  }
}

std::int16_t GroupPickEntry(std::int16_t window, std::int32_t object) {
  if (!ValidSlot(window) || object < 0) return -1;
  const WindowRecord& w = gWindowRecords[window];
  if (!w.pickList || !w.project.lastObject || object > *w.project.lastObject || !w.project.groupNodes) return -1;
  // An object without a node has a negative groupNode, which TopLevelGroupOf hands back and the
  // next test turns into -1.
  const std::int32_t top = TopLevelGroupOf(w.project.groupNodes, w.project.objects[object].groupNode);
  if (top < 0) return -1;
  const PickList* list = w.pickList;
  for (std::int16_t i = 0; i <= list->last; ++i)
    if (list->entries[i].kind == kPickGroup && list->entries[i].subEntity == top) return i;
  return -1;
}
