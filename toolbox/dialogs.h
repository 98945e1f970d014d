// Dialog Manager, in its least form until the dialogs land: the texts for
// ^0 to ^3 and alerts. An alert is recorded with the texts it would show and
// answers the next scripted item (1, OK, when none is scripted).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Four length-prefixed strings; none may be absent.
void ParamText(const unsigned char* p0, const unsigned char* p1, const unsigned char* p2, const unsigned char* p3);
// The item that ended the alert.
std::int16_t RunAlert(std::int16_t alertId, void* filter, std::int16_t iconType);

struct AlertCall {
  std::int16_t id;
  std::string texts[4];  // ^0 to ^3 when the alert ran
};
std::vector<AlertCall>& RecordedAlerts();
std::deque<std::int16_t>& ScriptedAlertItems();
