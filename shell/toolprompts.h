// The text of each step of every tool, chosen under the tools' options: the prompt line
// (ShowToolPrompt, ui/toolprompts.h) asks for it through ToolServices.
#pragma once

#include <cstdint>

#include "ui/toolprompts.h"

PromptChoice ChooseToolPrompt(std::int32_t step);
