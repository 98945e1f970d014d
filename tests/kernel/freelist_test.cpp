/*
 * Exercises small kernel utilities: fixed-size free lists, doubly and singly linked lists,
 * formatted messages, strings, the word splitter and scanline output. Tests on FreeListTest read
 * the harness object h, whose counters and fail_after switch show what the kernel asked of its
 * allocator and driver; the linked list and splitter tests run without that fixture on stack data.
 * The free list tests follow elements back to their list, and idle blocks on to a spare pool that
 * other lists draw from.
 */
#include <cstring>

#include "harness.h"

namespace {

using FreeListTest = KernelTest;

TEST_F(FreeListTest, SizesRoundToEightAndLargeOnesAreRefused) {
    struct Case {
        int size;
        bool made;
        int element_size;
        int per_block;
    };
    // Sizes round up to a multiple of 8, and 1008 bytes of a block hold elements: 9 becomes 16 and
    // 1008 / 16 gives 63, while 1001 becomes 1008 and leaves room for one. 1009 would round past
    // that limit.
    const Case cases[] = {
        {1, true, 8, 126},   {8, true, 8, 126},      {9, true, 16, 63},
        {1008, true, 1008, 1}, {1001, true, 1008, 1}, {1009, false, 0, 0},
        {0, false, 0, 0},    {-4, false, 0, 0},
    };
    for (const Case& c : cases) {
        LwFreeList* list = LwNewFreeList("test", c.size);
        ASSERT_EQ(list != nullptr, c.made) << c.size;
        if (!list) continue;
        EXPECT_EQ(list->element_size, c.element_size) << c.size;
        EXPECT_EQ(list->per_block, c.per_block) << c.size;
        // A new list owns no block; blocks come with the first LwFreeListGet.
        EXPECT_EQ(list->block_count, 0);
    }
}

TEST_F(FreeListTest, OneMoreThanABlockTakesTwoBlocksAndReleasedBlocksAreReused) {
    LwFreeList* list = LwNewFreeList("grow", 100);  // 104 bytes, 9 per block
    ASSERT_NE(list, nullptr);
    std::vector<void*> elements;
    for (int i = 0; i < list->per_block + 1; i++) {
        void* e = LwFreeListGet(list);
        ASSERT_NE(e, nullptr);
        std::memset(e, 0xAB, 104);  // the whole element is usable
        elements.push_back(e);
    }
    EXPECT_EQ(list->block_count, 2);
    EXPECT_EQ(list->in_use, list->per_block + 1);
    for (void* e : elements) LwFreeListPut(list, e);
    EXPECT_EQ(list->in_use, 0);

    // Taken before the release, so the checks below can tell reuse of spare blocks from real
    // allocations.
    long before = h.allocations;
    LwReleaseFreeLists();
    EXPECT_EQ(list->block_count, 0);
    EXPECT_EQ(LwSpareBlockCount(), 2);

    // Another list grows from the spare pool before asking for memory.
    LwFreeList* other = LwNewFreeList("other", 16);
    long after_record = h.allocations;
    EXPECT_EQ(after_record, before + 1);  // only the list record itself
    // 16-byte elements come 63 to a block, so these 126 use up exactly the two spare blocks.
    for (int i = 0; i < other->per_block * 2; i++) ASSERT_NE(LwFreeListGet(other), nullptr);
    EXPECT_EQ(h.allocations, after_record);
    EXPECT_EQ(LwSpareBlockCount(), 0);
    EXPECT_EQ(other->block_count, 2);
}

// Release works on whole lists: with two of three elements put back, the one still out keeps both
// blocks away from the pool.
TEST_F(FreeListTest, ListWithAnElementInUseKeepsItsBlocks) {
    LwFreeList* list = LwNewFreeList("busy", 500);  // 2 per block
    void* a = LwFreeListGet(list);
    void* b = LwFreeListGet(list);
    void* c = LwFreeListGet(list);
    ASSERT_EQ(list->block_count, 2);
    LwFreeListPut(list, a);
    LwFreeListPut(list, b);
    LwReleaseFreeLists();
    EXPECT_EQ(list->block_count, 2);
    EXPECT_EQ(LwSpareBlockCount(), 0);
    LwFreeListPut(list, c);
}

TEST_F(FreeListTest, PutOnIdleListIsIgnored) {
    LwFreeList* list = LwNewFreeList("idle", 24);
    void* e = LwFreeListGet(list);
    LwFreeListPut(list, e);
    void* chain = list->free_chain;
    alignas(8) char stranger[24];
    LwFreeListPut(list, stranger);
    EXPECT_EQ(list->free_chain, chain);
    EXPECT_EQ(list->in_use, 0);
}

TEST_F(FreeListTest, NoBlockGivesNullAndLeavesListUnchanged) {
    LwFreeList* list = LwNewFreeList("short", 64);
    // Zero refuses the coming requests and -1 below lifts that. The get fails only while the spare
    // pool is empty, because spare blocks are used before memory is asked for.
    h.fail_after = 0;
    EXPECT_EQ(LwFreeListGet(list), nullptr);
    EXPECT_EQ(list->block_count, 0);
    EXPECT_EQ(list->in_use, 0);
    EXPECT_EQ(LwNewFreeList("no record", 8), nullptr);
    h.fail_after = -1;
}

TEST_F(FreeListTest, AllFreeListsAreKeptInCreationOrder) {
    const LwLinkList* all = LwAllFreeLists();
    // Lists may exist before the test starts, so the count is compared with this one and not with
    // zero.
    int before = all->count;
    LwFreeList* a = LwNewFreeList("a", 8);
    LwFreeList* b = LwNewFreeList("b", 8);
    EXPECT_EQ(all->count, before + 2);
    EXPECT_EQ(all->last, b);
    EXPECT_EQ(a->next, b);
    EXPECT_STREQ(a->name, "a");
}

// ---- doubly linked lists ----
struct Node {
    // Has to stay the first member: Values casts a link pointer straight back to its Node.
    LwListLink link;
    int value;
};

// Follows next only, so prev and last need checks of their own.
std::vector<int> Values(const LwList& list) {
    std::vector<int> out;
    for (LwListLink* l = list.first; l; l = l->next) out.push_back(reinterpret_cast<Node*>(l)->value);
    return out;
}

TEST(KernelLists, DoublyLinkedOperations) {
    Node n[5];
    for (int i = 0; i < 5; i++) n[i].value = i;
    LwList list;
    LwListInit(&list);
    EXPECT_EQ(LwListPopFront(&list), nullptr);
    EXPECT_EQ(LwListPopBack(&list), nullptr);
    EXPECT_EQ(list.count, 0);

    LwListPushBack(&list, &n[1]);
    LwListPushFront(&list, &n[0]);
    LwListInsertAfter(&list, &n[1], &n[2]);  // after the last: a push back
    EXPECT_EQ(list.last, &n[2].link);
    LwListInsertAfter(&list, &n[0], &n[3]);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 3, 1, 2}));
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(n[1].link.prev, &n[3].link);

    EXPECT_EQ(LwListRemove(&list, &n[3]), &n[3]);
    // Removing the last node has to move last back to n[1]. The pop and the final removal then
    // empty the list, which must leave both ends null.
    EXPECT_EQ(LwListRemove(&list, &n[2]), &n[2]);
    EXPECT_EQ(list.last, &n[1].link);
    EXPECT_EQ(LwListPopBack(&list), &n[1]);
    EXPECT_EQ(LwListRemove(&list, &n[0]), &n[0]);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    EXPECT_EQ(list.count, 0);
}

TEST(KernelLists, AppendList) {
    Node n[4];
    for (int i = 0; i < 4; i++) n[i].value = i;
    LwList a, b;
    LwListInit(&a);
    LwListInit(&b);
    LwListPushBack(&a, &n[0]);
    EXPECT_EQ(LwListAppendList(&a, &b), nullptr);
    EXPECT_EQ(Values(a), std::vector<int>{0});

    LwListPushBack(&b, &n[1]);
    LwListPushBack(&b, &n[2]);
    LwListAppendList(&a, &b);
    EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(a.count, 3);
    // Nodes are relinked, not copied: the joint needs its prev set, and the source is emptied so
    // that two lists never share nodes.
    EXPECT_EQ(n[1].link.prev, &n[0].link);
    EXPECT_EQ(b.count, 0);
    EXPECT_EQ(b.first, nullptr);

    LwList empty;
    LwListInit(&empty);
    // An empty target has no last node to link from, so it must take over both ends of the source.
    LwListAppendList(&empty, &a);
    EXPECT_EQ(Values(empty), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(empty.last, &n[2].link);
}

// ---- singly linked lists ----
struct Item {
    // The list keeps untyped pointers and knows nothing of Item, so the link sits at the start of
    // the record.
    Item* next;
    char name;
};

std::string Names(const LwLinkList& list) {
    std::string out;
    for (auto* i = static_cast<Item*>(list.first); i; i = i->next) out += i->name;
    return out;
}

TEST(KernelLists, SinglyLinkedOperations) {
    Item a{nullptr, 'A'}, b{nullptr, 'B'}, c{nullptr, 'C'}, d{nullptr, 'D'};
    LwLinkList l;
    LwLinkListClear(&l);
    LwLinkListAppend(&l, &a);
    LwLinkListAppend(&l, &b);
    LwLinkListAppend(&l, &c);
    EXPECT_EQ(LwLinkListRemoveAfter(&l, &c), &a);  // the follower of the last is the first
    EXPECT_EQ(Names(l), "BC");
    LwLinkListPush(&l, &a);
    EXPECT_EQ(LwLinkListRemoveAfter(&l, &b), &c);
    // C was the last item; unless last moves back to B, the next append would link from a removed
    // item.
    EXPECT_EQ(l.last, &b);
    EXPECT_EQ(l.count, 2);

    LwLinkList other;
    LwLinkListClear(&other);
    LwLinkListJoin(&l, &other);
    EXPECT_EQ(Names(l), "AB");
    LwLinkListAppend(&other, &c);
    LwLinkListInsertAfter(&other, &c, &d);
    LwLinkListJoin(&l, &other);
    EXPECT_EQ(Names(l), "ABCD");
    EXPECT_EQ(other.count, 0);
    EXPECT_EQ(other.first, nullptr);

    for (int i = 0; i < 4; i++) LwLinkListPop(&l);
    EXPECT_EQ(LwLinkListPop(&l), nullptr);
    EXPECT_EQ(l.last, nullptr);
    EXPECT_EQ(l.count, 0);
}

// ---- messages and strings ----
TEST_F(FreeListTest, FormattedMessagesAreCutToTheBuffer) {
    LwReportInt(10, 0, "cannot render primitive type %d", 77);
    // Uncut, the text would have 516 characters: 15 before the name, 500 of name and a closing
    // quote. Only 127 are kept.
    std::string long_name(500, 'x');
    LwReportFormat(19, 1, "%s shader \"%s\"", "colour", long_name.c_str());
    ASSERT_EQ(h.messages.size(), 2u);
    EXPECT_TRUE(h.HasMessage(10, 0, "cannot render primitive type 77"));
    EXPECT_EQ(h.messages[1].text.size(), 127u);
    EXPECT_EQ(h.messages[1].text.substr(0, 16), "colour shader \"x");
}

TEST_F(FreeListTest, Strings) {
    char* copy = LwStringCopy("plain");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "plain");
    copy = LwStringReplace(copy, "a much longer text than before");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "a much longer text than before");
    h.fail_after = 0;
    // The result is not assigned to copy: after a refusal the old block still belongs to the test,
    // which frees it below.
    EXPECT_EQ(LwStringReplace(copy, "x"), nullptr);  // the old block stays
    EXPECT_EQ(LwStringCopy("y"), nullptr);
    h.fail_after = -1;
    EXPECT_STREQ(copy, "a much longer text than before");
    LwFreeRenderMemory(copy);

    EXPECT_EQ(LwStringBeginsWith("VUDE 1.5", "VUDE"), 1);
    EXPECT_EQ(LwStringBeginsWith("VUD", "VUDE"), 0);
    // The part sought comes first here, whereas LwStringBeginsWith takes the whole text first.
    EXPECT_EQ(LwStringContains("ain", "plain"), 1);
    EXPECT_EQ(LwStringContains("", "plain"), 1);
    EXPECT_EQ(LwStringContains("", ""), 0);
    EXPECT_EQ(LwStringContains("x", "plain"), 0);
    char text[] = "Mixed Case 1.5";
    LwStringToUpper(text);
    EXPECT_STREQ(text, "MIXED CASE 1.5");
    LwStringToLower(text);
    EXPECT_STREQ(text, "mixed case 1.5");
    EXPECT_STREQ(LiGetVersion(), "VUDE 1.5 12 Oct 1993");
}

TEST(KernelStrings, WordSplitter) {
    char line[] = "  one,two  three\nfour";
    char* words[8];
    int count = 0;
    // Runs of separators count as one and leading ones give no empty word. The newline ends the
    // line, so "four" is not a word of it.
    LwSplitWords(line, " ,", &count, words, 8);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(words[0], "one");
    EXPECT_STREQ(words[1], "two");
    EXPECT_STREQ(words[2], "three");
    char blank[] = " , \n";
    // count still holds 3 from the first call, so this also shows that it is set afresh and not
    // added to.
    LwSplitWords(blank, " ,", &count, words, 8);
    EXPECT_EQ(count, 0);
}

TEST_F(FreeListTest, ScanlineOutputDefaultsToTheDriver) {
    // WriteScanline in the harness copies width times bytes_per_pixel bytes, so two pixels match
    // the six bytes of row.
    h.width = 2;
    const uint8_t row[6] = {1, 2, 3, 4, 5, 6};
    LwWriteScanline(7, row);
    ASSERT_EQ(h.rows.count(7), 1u);
    // Static because the output is a plain function pointer, and a lambda with captures does not
    // convert to one.
    static int captured = -1;
    LwSetScanlineOutput([](int r, const void*) { captured = r; });
    LwWriteScanline(8, row);
    EXPECT_EQ(captured, 8);
    EXPECT_EQ(h.rows.count(8), 0u);
    LwResetScanlineOutput();
    LwWriteScanline(9, row);
    EXPECT_EQ(h.rows.count(9), 1u);
}

}  // namespace
