// What the palettes, the prompts and the point input ask of the tool dispatcher and the
// main loop above them, installed at start-up (InstallToolServices, shell/tooldispatch.h).
#pragma once

#include <cstdint>
#include <string>

#include "toolbox/upward.h"
#include "ui/toolprompts.h"

struct EventRecord;

struct ToolServices {
  // SelectTool (shell/tooldispatch.h): a palette entry chosen becomes the active tool or
  // applies its option through the tool dispatcher.
  void (*selectTool)(std::int16_t id);
  // ChooseToolPrompt (shell/toolprompts.h): the table of the steps' texts over every
  // tool's options.
  PromptChoice (*chooseToolPrompt)(std::int32_t step);
  // ActiveToolTitle (shell/tooltitles.h), the title under the active tool's options.
  std::string (*activeToolTitle)();
  // GetTransformMacroName (tools/edit/macros.h), for the macro icons' titles.
  void (*getTransformMacroName)(std::int16_t macro, char* name);
  // AppendToPromptsText (shell/tooltitles.h): each transcript line saved when the
  // preferences ask.
  void (*appendToPromptsText)(const std::string& line);
  // DoEvent (shell/mainloop.h): the events that come while a tool waits for input go to
  // the program's dispatcher when no other handler is installed.
  void (*doEvent)(const EventRecord* event);
};
extern UpwardInterface<ToolServices> gToolServices;
