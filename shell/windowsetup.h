// The window set-up of the preferences file: the view set-up that new windows
// start with (view angles and grid, snaps and projection, display options, the
// perspective block, reference planes, redraw and selection defaults, render
// settings). Saving copies the saved window's set-up into the window template and
// writes it; reading puts it into the template.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/streams.h"
#include "model/setupdefaults.h"

struct WindowRecord;
struct RenderSettingsImage;

constexpr std::int32_t kPrefsSetupVersion = 22;
// The set-up version of files that carry none.
constexpr std::int32_t kPrefsSetupDefaultVersion = 20;

// The render settings of the window template.
RenderSettingsImage* TemplateRenderSettings();

// Copies into the template the source window's fields of the set-up record but the
// view extents and the redraw, selection and render settings; and the display mode
// and the render scene defaults.
void CopyViewSetupToTemplate(const WindowRecord* source, WindowRecord* templ);

// Writes (op WriteStream: the window of the slot, version 22) or reads (into the
// template; the template changes only when the whole record was read) one record.
// fileVersion, projectVersion and realFormat are those of the file.
std::int16_t TransferWindowSetup(std::int16_t slot, StreamOperation op, std::FILE* stream,
                                 std::int32_t fileVersion, std::int32_t recordVersion, std::int32_t projectVersion,
                                 std::int32_t realFormat);
