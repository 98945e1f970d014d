/*
 * Checks a proposed view name against the fixed-size records of a views list; at the first match
 * it builds a message from two list strings around the name, shows it and reports the clash.
 */
#include "views/viewnames.h"

#include <cstring>
#include <string>

#include "base/alerts.h"
#include "base/dialogrunner.h"
#include "model/windows.h"
#include "toolbox/resources.h"
#include "views/namedviews.h"

std::uint8_t* gEditedNamedView = nullptr;

namespace {

constexpr std::int16_t kValueMessages = 1041;
constexpr std::int16_t kAlreadyExists = 24;
constexpr std::int16_t kTheView = 26;
constexpr std::int16_t kMessageAlert = 2000;

std::string ListText(std::int16_t index) {
  // The text is a Pascal string: byte 0 holds the length and the characters follow.
  unsigned char text[256];
  GetIndString(text, kValueMessages, index);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

std::int16_t CheckViewNameUnique(const ViewListHeader* list, char* name, std::int16_t except) {
  if (!name) return 1;
  // The cut is made in the caller's buffer before comparing, so a long name is matched in its
  // shortened form.
  if (std::strlen(name) >= kNamedViewNameSize) name[kNamedViewNameSize - 1] = 0;
  if (!list || !list->items) return 1;
  const auto* items = static_cast<const std::uint8_t*>(list->items);
  for (std::int16_t i = 0; i <= list->lastIndex; ++i) {
    // A view may keep its own name; a negative except skips none.
    if (i == except) continue;
    const char* other = reinterpret_cast<const char*>(items + static_cast<std::ptrdiff_t>(i) * kNamedViewSize +
                                                      kNamedViewNameOffset);
    if (strncmp(other, name, kNamedViewNameSize) != 0) continue;
    const std::string message = ListText(kTheView) + name + ListText(kAlreadyExists);
    SetAlertText(message.c_str());
    RunDialog(kMessageAlert);
    EmptyParamTexts();
    return 0;
  }
  return 1;
}
