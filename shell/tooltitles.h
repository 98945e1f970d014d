// The tool titles the prompts palette shows, chosen under every tool's options, and the
// prompts text file the transcript's lines are also saved to when the preferences ask:
// the prompts palette (ui/prompts.h) reaches them through its hooks.
#pragma once

#include <string>

// The active tool's title before its placeholders are expanded.
std::string ActiveToolTitle();
// The active tool's title as the palette shows it.
std::string ActiveToolName();
// Appends a transcript line to the prompts text file when Save Prompts In TEXT File is on.
void AppendToPromptsText(const std::string& line);
