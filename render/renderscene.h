// Render scenes of model windows and the default lights, in their least form until
// the render scene translation lands: no scene is ever prepared (a shaded or
// LumenField window falls back to wire frame) and the calls are recorded
// (shell/leastcalls.h).
#pragma once

#include <cstdint>

#include "toolbox/types.h"

struct NamedList;
struct WindowRecord;

// The lights that new projects copy; none in this form.
extern NamedList* gDefaultLightList;

// Low 16 bits 0 when the scene is ready, else an error code (-999 aborted).
std::int32_t PrepareRenderScene(std::int16_t slot, std::int16_t lumenField, Rect* rect, std::int16_t flag);
// Code 0 renders the prepared scene; any other only tidies up and reports it.
void FinishShadedRender(std::int16_t slot, const Rect* rect, std::int32_t code);
void FinishLumenFieldRender(std::int16_t slot, const Rect* rect, std::int32_t code);
bool SceneHasRenderData(const WindowRecord* window);
void InitDefaultLights();
// Copies a light list with its settings into another; 0 or an error.
std::int16_t CopyLightList(const NamedList* source, NamedList* destination);

// Appends a light with zeroed parameters, named (name, or "Light"),
// linked last in list order and made current: its index, or -1 when the list
// cannot grow. Lights have no defaults of their own in this form.
std::int16_t AddLightRecord(NamedList* list, const char* name);
