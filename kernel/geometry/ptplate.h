// Vertex variables and the templates that lay them out in vertex records.
#pragma once

#include "kernel/geometry.h"

// Built-in variable identifiers.
enum {
    kLwVarP = 0,
    kLwVarN = 1,
    kLwVarCs = 2,
    kLwVarTs = 3,
    kLwVarSt = 4,
    kLwVarUv = 5,
    kLwVarDerivatives = 6,
    kLwVarDudv = 7,
};

// A template holds P and at most this many further variables.
constexpr int kLwMaxTemplateIdentifiers = 10;
// Bytes of the fixed part of every vertex record; variables follow.
constexpr int kLwVertexHeaderBytes = 32;

// Results of LwMakeVertexTemplate.
enum {
    kLwTemplateMade = 0,
    kLwTemplateUnknownVariable = 1,
    kLwTemplateTooMany = 2,
    kLwTemplateNoPosition = 3,
    kLwTemplateNoMemory = 4,
};

// ---- Variable registry ----
void LwInitVertexVariables();
void LwTermVertexVariables();
LwVertexVariable* LwDeclareVertexVariableNamed(int identifier, int type, int count,
                                               const char* name);
int LwValidVertexVariableType(int type);
int LwDeclareVertexVariable(int type, int count);
LwVertexVariable* LwFindVertexVariable(int identifier);
LwVertexVariable* LwFindVertexVariableByName(const char* name);
int LwVertexVariableSize(const LwVertexVariable* declaration);

// ---- Templates ----
void LwInitVertexTemplates();
void LwTermVertexTemplates();
// `declarations` and `offsets` get one entry per identifier (room for
// kLwMaxTemplateIdentifiers).
int LwMakeVertexTemplate(int n, const int* identifiers, int* value,
                         LwVertexVariable** declarations, int* offsets, LwVertexTemplate** result);
int LwCreateVertexTemplate(int n, const int* identifiers, int* value,
                           LwVertexVariable** declarations, int* offsets,
                           LwVertexTemplate** result);
int LwGetVertexTemplate(int n, const int* identifiers, LwVertexTemplate** result);
// Byte size of one vertex record of the template.
int LwVertexRecordSize(const LwVertexTemplate* format);

// Variable `offset` of a vertex record as floats.
inline float* LwVertexFloats(LwVertexHeader* vertex, int offset) {
    return reinterpret_cast<float*>(reinterpret_cast<char*>(vertex) + offset);
}
