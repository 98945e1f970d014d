#include "ui/toolprompts.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/eventstate.h"
#include "base/stringlists.h"
#include "base/stripicons.h"
#include "model/activetool.h"
#include "model/readout.h"
#include "model/toolinput.h"
#include "model/windows.h"
#include "toolbox/quickdraw.h"
#include "toolbox/textedit.h"
#include "ui/coordinates.h"
#include "ui/palettewindows.h"
#include "ui/prompts.h"
#include "ui/toolservices.h"

std::int32_t gPromptStep = 1;
std::uint8_t gPromptLine = 0;
std::int32_t gPromptEntryShown = 0;
std::int16_t gPromptPointNumber = 1;
std::int16_t gEditAction = 0;

namespace {

constexpr std::int32_t kMostSkips = 8;

// Without the application's prompt table a step shows an empty line.
PromptChoice ChoosePrompt(std::int32_t step) {
  if (gToolServices->chooseToolPrompt) return gToolServices->chooseToolPrompt(step);
  return PromptChoice{kToolPromptList, {0, 0, 0}, 0, 0};
}

// The readout that follows the cursor is off for relative distances and factors and
// on for the base point of a repeated transformation.
void OverrideReadout(const PromptChoice& p) {
  if (p.list != kToolPromptList) return;
  const std::int16_t item = p.items[0];
  switch (item) {
    case 126: case 225: case 227: case 231: case 232: case 134: case 135: case 138:
      gPromptTracking = 0;
      break;
    case 131:
      if (gActiveToolId == 291) gPromptTracking = 0;
      break;
    case 147:
      gPromptTracking = 1;
      break;
    default:
      break;
  }
  if (gActiveToolId == 313 && gViewKeyTool == -1) gPromptTracking = 0;
}

std::string PromptText(const PromptChoice& p) {
  std::string text;
  for (std::int16_t item : p.items) {
    if (!item) continue;
    std::string part = GetIndCString(p.list, item);
    if (p.list == kToolPromptList && item == kPointPromptItem) {
      const std::size_t at = part.find("%d");
      if (at != std::string::npos) part.replace(at, 2, std::to_string(gPromptPointNumber));
    }
    text += part;
  }
  return text;
}

// The entry field after the prompt's text, emptied and active; or closed.
void PlaceEntryField(bool open) {
  FloatingPalette* palette = FloatingPaletteAt(kPromptsPalette);
  if (!gPromptField || !palette || !palette->window) return;
  GrafPtr saved = CurrentPort();
  SetPort(palette->window);
  TESetText("", 0, gPromptField);
  if (open) {
    Rect view{};
    TEGetViewRect(gPromptField, &view);
    TEUpdate(&view, gPromptField);
    // The caret shows where the keys go: a field of another palette being typed into keeps it.
    if (gKeyFocus == -1 || gKeyFocus == 2) TEActivate(gPromptField);
  } else {
    TEDeactivate(gPromptField);
    const Rect none{0, 0, 0, 0};
    TESetViewRect(gPromptField, &none);
    TESetDestRect(gPromptField, &none);
  }
  if (saved && saved != palette->window) SetPort(saved);
}

}  // namespace

void ShowToolPrompt(std::int32_t step, std::int32_t line) {
  if (gCurrentWindow < 0) return;
  if (step == -3) {
    ++gPromptStep;
    return;
  }
  if (gCoordinateReadout != 0) ShowTypedInput(nullptr, 0, nullptr);
  ForgetEntryClick();
  // A new prompt asks in the Prompts palette: the keys come back to it. The same prompt
  // shown again (a hover, a changed format) leaves them where the user put them.
  if (step != -2 || line != -2) ReleaseCoordinateField();
  if (step == -1) step = gPromptStep + 1;
  else if (step == -2) step = gPromptStep;
  if (step < 1) step = 1;
  switch (line) {
    case -1: line = gPromptLine + 1; break;
    case -2: line = gPromptLine; break;
    case -4: line = gPromptLine - 1; break;
    case -5: line = gPromptLine - 2; break;
    default: break;
  }
  // Below 1 counts as 1: a prompt never replaces the title or older lines.
  line = std::clamp<std::int32_t>(line, 1, 255);
  gPromptTracking = gPromptTrackingDefault;
  PromptChoice p = ChoosePrompt(step);
  for (std::int32_t skips = 0; p.skipTo > step && skips < kMostSkips; ++skips) {
    step = p.skipTo;
    line = 1;
    p = ChoosePrompt(step);
  }
  gPromptStep = step;
  OverrideReadout(p);
  const std::int32_t replace = line <= gPromptLine ? gPromptLine - line + 1 : 0;
  char text[kTitleTextSize] = {};
  std::snprintf(text, sizeof text, "%s", PromptText(p).c_str());
  ExpandTitlePlaceholders(text);
  AppendPromptLine(text, 0, 1, 0, static_cast<std::int16_t>(replace));
  gPromptLine = static_cast<std::uint8_t>(line);
  if (p.kind != 0) {
    PlaceEntryField(true);
    gPromptEntryShown = 1;
    gLastCursorPoint.h += 1;
  } else {
    PlaceEntryField(false);
    gPromptEntryShown = 0;
  }
  gCoordinateReadout = p.kind;
}
