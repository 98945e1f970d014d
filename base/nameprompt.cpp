/*
 * Runs the shared name prompt: the label goes in as a parameter text, while the proposal goes in
 * and the entered name comes back through gPromptedName.
 */
#include "base/nameprompt.h"

#include "base/alerts.h"
#include "base/dialogrunner.h"
#include "base/stringlists.h"
#include "base/strings.h"
#include "toolbox/dialogs.h"

unsigned char gPromptedName[256] = {};

namespace {

constexpr std::int32_t kNamePrompt = 2919;

}  // namespace

std::string AskItemName(std::int16_t list, std::int16_t index, const std::string& proposal, std::size_t maxLength) {
  unsigned char label[256] = {}, empty[1] = {0};
  CToPascalString(GetIndCString(list, index), label);
  ParamText(label, empty, empty, empty);
  CToPascalString(proposal.c_str(), gPromptedName);
  const std::int32_t answer = RunDialog(kNamePrompt);
  EmptyParamTexts();
  if (answer != 1) return {};
  char name[256];
  PascalToCString(gPromptedName, name);
  std::string out = name;
  // The dialog is not given maxLength, so a longer entry is cut here.
  if (out.size() > maxLength) out.resize(maxLength);
  return out;
}
