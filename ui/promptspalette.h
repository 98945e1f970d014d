// The prompts palette's window procedures, which the palette code calls; built in
// ui/prompts.cpp beside the transcript they draw.
#pragma once

#include <cstdint>

#include "toolbox/controls.h"

struct EventRecord;
struct FloatingPalette;

void CreatePromptFields(FloatingPalette* palette);
void LayoutPromptsPalette(FloatingPalette* palette);
// The transcript, the input field and the column separator; the palette code draws
// the check boxes' labels.
void DrawPromptsPalette(std::int16_t mode);
// The four check boxes (absolute, world, cartesian, track), none before the palette has a window.
const ControlHandle* PromptCheckBoxes();
void ClickPromptsPalette(const EventRecord* event);
