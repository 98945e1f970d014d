// Group trees of files before version 61. Their nodes carried no flags, no
// attribute ring and so no names: the conversion gives every node read the
// default name a node of today's tree carries.
#pragma once

#include <cstdint>

// Brings the nodes from firstNode up to date. Object nodes of a merge still
// count their objects from the file's first (firstObject in the project).
void ConvertOldGroupTree(std::int16_t window, std::int32_t firstNode, std::int32_t firstObject, std::int16_t merge);
