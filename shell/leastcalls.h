// Calls into subsystems that stand in their least form, recorded in order so that
// tests can see what the shell asked of them and in which order.
#pragma once

#include <string>
#include <vector>

std::vector<std::string>& RecordedLeastCalls();
void RecordLeastCall(const char* name);
