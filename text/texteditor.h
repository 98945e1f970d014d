// The 3D Text Editor (dialog 2964), in its least form until the 3D Text Editor
// lands: nothing is shown, the record in hand stays as it is and the answer is OK.
// The call is recorded (shell/leastcalls.h).
#pragma once

#include <cstdint>

// 1 OK, 2 Cancel.
std::int16_t RunTextEditor(std::int16_t window, std::int32_t object);
