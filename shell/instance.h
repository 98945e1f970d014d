// One running copy per user. The first start listens on a Unix socket in the
// per-user runtime folder, named after the frame class; a later start sends it
// "come forward" and ends. Tests turn the check off.
#pragma once

#include <cstdint>
#include <string>

extern bool gSingleInstanceEnabled;

constexpr std::int16_t kInstanceFirst = 0;
constexpr std::int16_t kInstanceRunning = 1;
constexpr std::int16_t kInstanceUnchecked = -1;

// The socket's path for the frame class ("" when there is no usable runtime folder).
std::string SingleInstancePath(const char* frameClassName);
// kInstanceRunning when another copy runs (it has been asked to come forward),
// kInstanceFirst when this copy now listens, kInstanceUnchecked when no socket could
// be made (the program runs anyway).
std::int16_t ClaimSingleInstance(const char* frameClassName);
// Takes the waiting requests; 1 when a later start asked this copy to come forward.
std::int16_t PollSingleInstance();
// Stops listening and removes the socket.
void ReleaseSingleInstance();
// Brings the frame window forward (restored when minimised).
void BringFrameForward();
