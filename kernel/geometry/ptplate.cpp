// Vertex templates: the layout of a vertex record for one ordered set of
// variables, shared by every polygon that asks for the same layout.
#include "kernel/geometry/ptplate.h"
#include "kernel/hooks.h"

namespace {

// Turns an ordered list of variable identifiers into byte offsets within a vertex record and keeps
// one template per distinct layout. A request is first laid out in local arrays, then compared
// with the existing templates, and only a new layout allocates a template and its record pool.
// Variables are looked up in the variable registry, so that must be filled first.
bool gInitialised = false;
LwLinkList gTemplates = {nullptr, nullptr, 0};
// The free-list service refuses larger items.
constexpr int kLargestRecord = 1008;

// Order counts, since the same variables in another order get other offsets. Declarations are
// compared by address, which relies on the registry handing out the same record for an identifier.
bool SameLayout(const LwVertexTemplate* t, const LwTemplateEntry* entries, int count) {
    if (t->entryCount != count) return false;
    for (int i = 0; i < count; ++i)
        if (t->entries[i].declaration != entries[i].declaration ||
            t->entries[i].offset != entries[i].offset)
            return false;
    return true;
}

}  // namespace

void LwInitVertexTemplates() {
    if (gInitialised) return;
    LwLinkListClear(&gTemplates);
    gInitialised = true;
}

void LwTermVertexTemplates() {
    while (auto* t = static_cast<LwVertexTemplate*>(LwLinkListPop(&gTemplates))) {
        LwFreeRenderMemory(t->entries);
        LwFreeRenderMemory(t);
    }
    gInitialised = false;
}

// P sits in the fixed header at byte 4 and gets no entry; the others are packed from byte 32 in
// the order given. For P, N, st the offsets are 4, 32 and 44, and the record takes 52 bytes. P's
// place in the list does not matter, so N, P and P, N share a template.
int LwMakeVertexTemplate(int n, const int* identifiers, int* value,
                         LwVertexVariable** declarations, int* offsets, LwVertexTemplate** result) {
    if (value) *value = 0;
    // The output arrays hold one entry per identifier; no valid layout has
    // more identifiers than P and its nine companions.
    if (n > kLwMaxTemplateIdentifiers) return kLwTemplateTooMany;
    LwTemplateEntry entries[kLwMaxTemplateIdentifiers];
    int count = 0;
    int offset = kLwVertexHeaderBytes;
    bool has_position = false;
    for (int i = 0; i < n; ++i) {
        LwVertexVariable* declaration = LwFindVertexVariable(identifiers[i]);
        if (!declaration) return kLwTemplateUnknownVariable;
        if (declaration->identifier == kLwVarP) {
            has_position = true;
            declarations[i] = declaration;
            offsets[i] = 4;
            continue;
        }
        declarations[i] = declaration;
        offsets[i] = offset;
        entries[count].declaration = declaration;
        entries[count].offset = offset;
        // Reached with ten identifiers none of which is P; the result is then kLwTemplateTooMany,
        // not kLwTemplateNoPosition.
        if (++count == kLwMaxTemplateIdentifiers) return kLwTemplateTooMany;
        const int size = LwVertexVariableSize(declaration);
        // Comparing with the space left avoids overflow in offset + size. Right after the header
        // 976 bytes still fit, 977 do not.
        if (size > kLargestRecord - offset) return kLwTemplateTooMany;
        offset += size;
    }
    if (!has_position) return kLwTemplateNoPosition;

    for (auto* t = static_cast<LwVertexTemplate*>(gTemplates.first); t; t = t->next) {
        if (SameLayout(t, entries, count)) {
            *result = t;
            return kLwTemplateMade;
        }
    }

    auto* t = static_cast<LwVertexTemplate*>(LwAllocateRenderMemory(sizeof(LwVertexTemplate)));
    if (!t) return kLwTemplateNoMemory;
    t->entries = nullptr;
    if (count > 0) {
        t->entries = static_cast<LwTemplateEntry*>(
            LwAllocateRenderMemory(static_cast<long>(count * sizeof(LwTemplateEntry))));
        if (!t->entries) {
            LwFreeRenderMemory(t);
            return kLwTemplateNoMemory;
        }
        for (int i = 0; i < count; ++i) t->entries[i] = entries[i];
    }
    t->entryCount = count;
    t->pool = LwNewFreeList("vertex block", offset);
    if (!t->pool) {
        LwFreeRenderMemory(t->entries);
        LwFreeRenderMemory(t);
        return kLwTemplateNoMemory;
    }
    // Ordered by built-in identifier, so identifier 1 fills the first slot and 7 the last.
    // Changing either order alone would mix up the offsets. A slot left at -1 means the layout
    // lacks that variable.
    int* slots[7] = {&t->offsetN,  &t->offsetCs,          &t->offsetTs,  &t->offsetSt,
                     &t->offsetUv, &t->offsetDerivatives, &t->offsetDudv};
    for (int* slot : slots) *slot = -1;
    for (int i = 0; i < count; ++i) {
        const int id = entries[i].declaration->identifier;
        if (id >= 1 && id <= 7) *slots[id - 1] = entries[i].offset;
    }
    // Linked in only once complete, so a failed allocation never leaves a partial template for
    // later searches to find.
    LwLinkListAppend(&gTemplates, t);
    *result = t;
    return kLwTemplateMade;
}

// Reports unknown variables and oversized layouts. A missing P or a lack of memory returns 0
// without a message.
int LwCreateVertexTemplate(int n, const int* identifiers, int* value,
                           LwVertexVariable** declarations, int* offsets,
                           LwVertexTemplate** result) {
    switch (LwMakeVertexTemplate(n, identifiers, value, declarations, offsets, result)) {
    case kLwTemplateMade:
        return 1;
    case kLwTemplateUnknownVariable:
        LwReport(kLwMsgGeneral, kLwError,
                 "encountered undefined token type during parameter template creation");
        return 0;
    case kLwTemplateTooMany:
        LwReport(kLwMsgGeneral, kLwError, "too may variables during parameter template creation");
        return 0;
    default:
        return 0;
    }
}

// Same result as LwCreateVertexTemplate but without any message, and the per-identifier output
// goes to scratch arrays. A larger n is refused before anything is written to them.
int LwGetVertexTemplate(int n, const int* identifiers, LwVertexTemplate** result) {
    LwVertexVariable* declarations[kLwMaxTemplateIdentifiers];
    int offsets[kLwMaxTemplateIdentifiers];
    int value;
    return LwMakeVertexTemplate(n, identifiers, &value, declarations, offsets, result) ==
                   kLwTemplateMade
               ? 1
               : 0;
}

int LwVertexRecordSize(const LwVertexTemplate* format) {
    return format->pool->element_size;
}
