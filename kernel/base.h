// Kernel infrastructure shared by every module: singly and doubly linked
// lists, named free lists, messages, strings, the version text, the
// shadow-testing switch and the scanline output routine.
#pragma once

#include <cstdint>

// ---- Singly linked list: items begin with their `next` link. ----
struct LwLinkList {
    void* first;
    void* last;
    int32_t count;
};

LwLinkList* LwLinkListClear(LwLinkList* list);
void LwLinkListPush(LwLinkList* list, void* item);
void LwLinkListAppend(LwLinkList* list, void* item);
void LwLinkListInsertAfter(LwLinkList* list, void* after, void* item);
void LwLinkListJoin(LwLinkList* list, LwLinkList* other);
void* LwLinkListPop(LwLinkList* list);
void* LwLinkListRemoveAfter(LwLinkList* list, void* previous);

// ---- Doubly linked list: elements begin with `prev` and `next`. ----
struct LwListLink {
    LwListLink* prev;
    LwListLink* next;
};

struct LwList {
    LwListLink* first;
    LwListLink* last;
    int32_t count;
};

void LwListInit(LwList* list);
void LwListPushFront(LwList* list, void* element);
void LwListPushBack(LwList* list, void* element);
void LwListInsertAfter(LwList* list, void* after, void* element);
void* LwListAppendList(LwList* list, LwList* other);
void* LwListPopFront(LwList* list);
void* LwListPopBack(LwList* list);
void* LwListRemove(LwList* list, void* element);

// ---- Free lists ----
constexpr int kLwBlockBytes = 1016;  // one block from the memory hook
constexpr int kLwBlockPayload = 1012;  // bytes that may hold elements

struct LwFreeList {
    LwFreeList* next;  // list of all free lists (an LwLinkList item)
    const char* name;  // the creator's constant text, never copied
    int32_t element_size;
    int32_t per_block;
    void* free_chain;
    int32_t in_use;
    void* blocks;  // block obtained last; each block links to the one before
    int32_t block_count;
};

LwFreeList* LwNewFreeList(const char* name, int element_size);
void* LwFreeListGet(LwFreeList* list);
void LwFreeListPut(LwFreeList* list, void* element);
// Gives back every record of the list at once, for an owner that holds none
// any more; the next records taken follow one another in memory.
void LwFreeListPutAll(LwFreeList* list);
// Every record of the list back at once; the caller holds none of them any more.
void LwFreeListDropAll(LwFreeList* list);
void LwReleaseFreeLists();
void LwDestroyFreeLists();
// For tests and memory estimates.
const LwLinkList* LwAllFreeLists();
int LwSpareBlockCount();

// ---- Messages ----
enum LwSeverity { kLwNotice = 0, kLwError = 1, kLwFatal = 2 };

enum LwMessageType {
    kLwMsgRender = 0,
    kLwMsgNoShadowKind = 1,
    kLwMsgMemory = 7,
    kLwMsgShadowMemory = 8,
    kLwMsgInvalidHandle = 9,
    kLwMsgGeneral = 10,
    kLwMsgShadowBegin = 11,
    kLwMsgShadowEnd = 12,
    kLwMsgEnvironmentBegin = 13,
    kLwMsgEnvironmentEnd = 14,
    kLwMsgEnvironmentMemory = 15,
    kLwMsgTextureBegin = 16,
    kLwMsgTextureEnd = 17,
    kLwMsgTextureMemory = 18,
    kLwMsgShaderVersion = 19,
};

constexpr int kLwMessageBufferSize = 128;

int LwReport(int type, int severity, const char* text);
int LwReportInt(int type, int severity, const char* format, int value);
int LwReportTwo(int type, int severity, const char* format, int a, int b);
// Any printf arguments; the text is cut to fit the message buffer.
int LwReportFormat(int type, int severity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// ---- Strings ----
char* LwStringCopy(const char* text);
char* LwStringReplace(char* block, const char* text);
int LwStringBeginsWith(const char* text, const char* prefix);
int LwStringContains(const char* pattern, const char* text);
void LwStringToUpper(char* text);
void LwStringToLower(char* text);
// Splits `line` in place at any of `delimiters` (a newline ends the line);
// at most `max_words` pointers are stored.
void LwSplitWords(char* line, const char* delimiters, int* count, char** words, int max_words);

// ---- Version, shadows, scanline output ----
constexpr const char* kLwVersionText = "VUDE 1.5 12 Oct 1993";
const char* LiGetVersion();

extern int gLwShadowsEnabled;
void LwEnableShadows(int flag);

typedef void (*LwScanlineOutput)(int row, const void* pixels);
void LwSetScanlineOutput(LwScanlineOutput routine);
void LwResetScanlineOutput();
void LwWriteScanline(int row, const void* pixels);
