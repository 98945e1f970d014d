// The snap settings a window record keeps, by their names: they live in the record's
// general word, option byte and double blocks, where files and settings store them.
#pragma once

#include <cstdint>

#include "model/windows.h"

constexpr std::int16_t kXYZSnapLock = 0x20;
constexpr std::int16_t kMatchGridModule = 0x80;
inline std::int16_t& SnapFlags(WindowRecord& w) { return w.viewWords[0]; }
inline std::int16_t& RadialSnapDivisions(WindowRecord& w) { return w.viewWords[1]; }
inline std::int16_t& ObjectSnapTolerance(WindowRecord& w) { return w.viewWords[2]; }
inline std::uint8_t& RadialSnapMode(WindowRecord& w) { return w.modeOptions[11]; }  // bit 0 by divisions, bit 1 distance
inline std::uint8_t& ExtendedIntersections(WindowRecord& w) { return w.modeOptions[12]; }
inline std::uint8_t& ShowSnapPreview(WindowRecord& w) { return w.modeOptions[13]; }
inline double& AngleSnapAngle(WindowRecord& w) { return w.displayDoubles[0]; }
inline double& AngleSnapRise(WindowRecord& w) { return w.displayDoubles[1]; }
inline double& AngleSnapRun(WindowRecord& w) { return w.displayDoubles[2]; }
inline double& RadialSnapAngle(WindowRecord& w) { return w.displayDoubles[3]; }

// Set while a snap holds (the busy cursor shows it: cursor 211, else 210).
extern std::int16_t gSnapTargetUnderCursor;
// The tool cursor of the current window while it snaps to objects: 211 while a snap
// holds, else 210; 0 when the window does not snap to objects (or none is current).
std::int16_t ObjectSnapCursor();
