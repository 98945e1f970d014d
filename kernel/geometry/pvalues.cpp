// The registry of vertex variables: the built-ins and any the caller
// declares, each with its type and count.
#include <cstring>

#include "kernel/geometry/ptplate.h"
#include "kernel/hooks.h"

namespace {

// Keeps a linked list of variable records, each with an identifier, a type, a count and an
// optional name. Initialisation adds the built-ins under fixed identifiers, and later declarations
// get fresh numbers. Lookups walk the list from the front, and the size function turns type and
// count into bytes for the template code.
bool gInitialised = false;
LwLinkList gVariables = {nullptr, nullptr, 0};
// Identifiers of declared variables; never reset.
int gNextIdentifier = 100;

}  // namespace

void LwInitVertexVariables() {
    if (gInitialised) return;
    LwLinkListClear(&gVariables);
    gInitialised = true;
    LwDeclareVertexVariableNamed(kLwVarP, 1, 1, "P");
    LwDeclareVertexVariableNamed(kLwVarN, 2, 1, "N");
    LwDeclareVertexVariableNamed(kLwVarCs, 3, 1, "Cs");
    LwDeclareVertexVariableNamed(kLwVarTs, 3, 1, "Ts");
    LwDeclareVertexVariableNamed(kLwVarSt, 0, 2, "st");
    LwDeclareVertexVariableNamed(kLwVarUv, 0, 2, "uv");
    LwDeclareVertexVariableNamed(kLwVarDerivatives, 2, 2, "dPdu_dPdv");
    LwDeclareVertexVariableNamed(kLwVarDudv, 0, 2, "dudv");
}

// Vertex templates point at these records, so no template may be used after this call.
void LwTermVertexVariables() {
    while (auto* v = static_cast<LwVertexVariable*>(LwLinkListPop(&gVariables))) {
        LwFreeRenderMemory(v->name);
        LwFreeRenderMemory(v);
    }
    gInitialised = false;
}

LwVertexVariable* LwDeclareVertexVariableNamed(int identifier, int type, int count,
                                               const char* name) {
    auto* v = static_cast<LwVertexVariable*>(LwAllocateRenderMemory(sizeof(LwVertexVariable)));
    if (!v) return nullptr;
    v->name = nullptr;
    // An empty name is stored as null, so such a variable can be found by identifier only.
    if (name && *name) {
        v->name = LwStringCopy(name);
        if (!v->name) {
            LwFreeRenderMemory(v);
            return nullptr;
        }
    }
    // Passing -1 draws the next number, 100 first and then 101, well clear of the built-ins 0 to
    // 7. Other identifiers are taken as given with no check for duplicates, and a search returns
    // the one added first.
    v->identifier = identifier == -1 ? gNextIdentifier++ : identifier;
    v->type = type;
    v->count = count;
    LwLinkListAppend(&gVariables, v);
    return v;
}

int LwValidVertexVariableType(int type) {
    return type >= 0 && type <= 3;
}

// Returns -1 for a type outside 0 to 3, a count below 1 or a failed allocation.
int LwDeclareVertexVariable(int type, int count) {
    if (!LwValidVertexVariableType(type) || count <= 0) return -1;
    LwVertexVariable* v = LwDeclareVertexVariableNamed(-1, type, count, nullptr);
    return v ? v->identifier : -1;
}

LwVertexVariable* LwFindVertexVariable(int identifier) {
    for (auto* v = static_cast<LwVertexVariable*>(gVariables.first); v; v = v->next)
        if (v->identifier == identifier) return v;
    return nullptr;
}

LwVertexVariable* LwFindVertexVariableByName(const char* name) {
    if (!name) return nullptr;
    for (auto* v = static_cast<LwVertexVariable*>(gVariables.first); v; v = v->next)
        if (v->name && std::strcmp(v->name, name) == 0) return v;
    return nullptr;
}

// Type 0 takes one four-byte value per count and types 1 to 3 take three. So st needs 8 bytes and
// dPdu_dPdv 24; an unknown type needs 0.
int LwVertexVariableSize(const LwVertexVariable* declaration) {
    if (declaration->type == 0) return 4 * declaration->count;
    if (declaration->type >= 1 && declaration->type <= 3) return 12 * declaration->count;
    return 0;
}
