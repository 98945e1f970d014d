#include "toolbox/dialogs.h"

namespace {

std::string gParamTexts[4];

}  // namespace

std::vector<AlertCall>& RecordedAlerts() {
  static std::vector<AlertCall> calls;
  return calls;
}

std::deque<std::int16_t>& ScriptedAlertItems() {
  static std::deque<std::int16_t> items;
  return items;
}

void ParamText(const unsigned char* p0, const unsigned char* p1, const unsigned char* p2, const unsigned char* p3) {
  const unsigned char* texts[4] = {p0, p1, p2, p3};
  for (int i = 0; i < 4; ++i)
    gParamTexts[i] = texts[i] ? std::string(reinterpret_cast<const char*>(texts[i] + 1), texts[i][0]) : std::string();
}

std::int16_t RunAlert(std::int16_t alertId, void*, std::int16_t) {
  AlertCall call{alertId, {gParamTexts[0], gParamTexts[1], gParamTexts[2], gParamTexts[3]}};
  RecordedAlerts().push_back(call);
  std::int16_t item = 1;
  if (!ScriptedAlertItems().empty()) {
    item = ScriptedAlertItems().front();
    ScriptedAlertItems().pop_front();
  }
  return item;
}
