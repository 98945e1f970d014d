#include "ui/numericfields.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/dialogs.h"
#include "toolbox/dialogs.h"
#include "toolbox/resources.h"
#include "ui/dialogextras.h"

namespace {

constexpr const char* kAllowed = " 1234567890-.";
constexpr std::int16_t kMessageAlert = 2000;
constexpr std::int16_t kCharacterAlert = 2922;

bool Allowed(char c) { return c && std::strchr(kAllowed, c); }

std::string Trimmed(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string s = text;
  if (s.find('.') != std::string::npos) {
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
  }
  return s;
}

void Message(const std::string& text, std::int16_t alert) {
  unsigned char p[256];
  std::size_t n = text.size() < 255 ? text.size() : 255;
  p[0] = static_cast<unsigned char>(n);
  std::memcpy(p + 1, text.data(), n);
  const unsigned char empty[1] = {0};
  ParamText(p, empty, empty, empty);
  ShowAlert(alert, 0);
}

}  // namespace

std::int16_t SetDialogNumber(DialogPtr dialog, std::int16_t item, const void* value, std::int16_t kind) {
  std::string text;
  if (kind == 6) text = Trimmed(*static_cast<const double*>(value));
  win32::SetDlgItemTextA(dialog, item, text.c_str());
  return 0;
}

std::int16_t FindInvalidNumericChar(const char* text) {
  for (std::int16_t i = 0; text[i]; ++i) {
    if (Allowed(text[i])) continue;
    Message("Invalid Character(s) In Numeric Field", kCharacterAlert);
    return i;
  }
  return -1;
}

std::int16_t InvalidRunEnd(const char* text, std::int16_t start) {
  std::int16_t i = start;
  while (text[i + 1] && !Allowed(text[i + 1])) ++i;
  return i;
}

void AlertValueOutOfRange(DialogPtr, const unsigned char* name, double low, double high, std::int16_t,
                          std::int16_t flags) {
  std::string n(reinterpret_cast<const char*>(name + 1), name[0]);
  std::string text = "Invalid Value. " + n + " Must Be ";
  if (flags & 1) text += ((flags & 2) ? "Greater Than Or Equal To " : "Greater Than ") + Trimmed(low);
  if ((flags & 1) && (flags & 4)) text += " And ";
  if (flags & 4) text += ((flags & 8) ? "Less Than Or Equal To " : "Less Than ") + Trimmed(high);
  Message(text + ".", kMessageAlert);
}
