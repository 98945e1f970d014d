/*
 * Runs alerts and one question dialog whose wording travels through the four shared ParamText
 * slots. A run empties the slots once it is answered, so the text has to be set again before the
 * next alert.
 */
#include "base/alerts.h"

#include "base/busy.h"
#include "base/dialogrunner.h"
#include "base/strings.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"


namespace {

constexpr std::int16_t kDubiousResultQuestions = 142;
constexpr std::int16_t kQuestionAlert = 2001;

}  // namespace

void SetAlertText(const char* text) {
  Str255 first;
  CToPascalString(text ? text : "", first);
  const unsigned char empty[1] = {0};
  ParamText(first, empty, empty, empty);
}

void EmptyParamTexts() {
  const unsigned char empty[1] = {0};
  ParamText(empty, empty, empty, empty);
}

std::int16_t ShowAlert(std::int16_t id, std::int16_t kind) {
  std::int16_t style;
  switch (kind) {
    case 0:
      style = 2;
      break;
    case 1:
      style = 1;
      break;
    case 2:
      style = 0;
      break;
    // Leaves before the cursor or the slots are touched, so a text set with SetAlertText stays in
    // place.
    default:
      return 0;
  }
  std::int16_t savedKind = gCursorKind;
  gCursorKind = -1;
  SetCursorKind(0);
  if (auto position = gDialogKit->positionAlert) position(id);
  std::int16_t item = RunAlert(id, nullptr, style);
  EmptyParamTexts();
  gCursorKind = -1;
  SetCursorKind(savedKind);
  return item;
}

std::int16_t AskKeepDubiousResult(std::int16_t index) {
  unsigned char question[256];
  GetIndString(question, kDubiousResultQuestions, index);
  const unsigned char empty[1] = {0};
  ParamText(question, empty, empty, empty);
  std::int32_t answer = RunDialog(kQuestionAlert);
  EmptyParamTexts();
  // Any answer other than item 1 counts as cancel.
  return answer == 1 ? ok : cancel;
}
