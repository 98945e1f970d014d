// Memory Manager: nonrelocatable blocks, handles and the memory result code.
//
// Blocks never move once allocated: a pointer block changes address only when
// ResizePtr grows it, and a handle's master pointer is rewritten only when
// SetHandleSize grows its data block. Locking therefore has nothing to do.
#pragma once

#include <cstdint>

using Ptr = char*;
using Handle = char**;
using Size = std::int32_t;
using OSErr = std::int16_t;

constexpr OSErr noErr = 0;
constexpr OSErr memFullErr = -108;  // not enough memory (pointer routines)
constexpr OSErr memWZErr = -111;    // not a block of ours
constexpr OSErr memHandleErr = 1;   // a handle routine failed

// The last result of a memory routine; MemError reads and clears it.
extern OSErr MemErr;

Ptr NewPtr(std::uint32_t size);
Ptr NewPtrClear(std::uint32_t size);
void DisposePtr(Ptr p);
// Resizes the block held in *variable (it may move) and stores the new address
// there; on failure the old block and the variable stay. Answers the new MemErr.
OSErr ResizePtr(Ptr* variable, std::int32_t size);
// Blocks are never resized in place: always -108, callers allocate and copy.
void SetPtrSize(Ptr p, Size size);

Handle NewHandle(std::uint32_t size);
Handle NewHandleClear(std::uint32_t size);
void SetHandleSize(Handle h, Size size);
Size GetHandleSize(Handle h);
void DisposeHandle(Handle h);
void HLock(Handle h);
void HUnlock(Handle h);
void MoveHHi(Handle h);
std::int8_t HGetState(Handle h);

void BlockMove(const void* source, void* destination, std::int32_t count);
OSErr MemError();
std::int32_t FreeMem();
std::int32_t GetFreeMemoryFigure();
