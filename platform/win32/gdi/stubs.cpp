#include "platform/win32/gdi_internal.h"

// Placeholders of calls not written yet.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace win32 {
}
namespace win32 {
}
namespace win32::gdi {
}

namespace win32::gdi {
}
