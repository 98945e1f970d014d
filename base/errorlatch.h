// The render error latch: the error of the current render or rendering
// operation, kept until it is reported once after the kernel has returned.
// Codes: -999 stopped by the user, -1 out of memory (reported when latched),
// -2 failed without a message, 1-1000 entry n of list 8098, above 1000 entry
// n - 1000 of list 8099.
#pragma once

#include <cstdint>

constexpr std::int16_t kLatchClear = 0;
constexpr std::int16_t kLatchSet = 1;
constexpr std::int16_t kLatchQuery = 2;
constexpr std::int16_t kLatchFatal = 3;
constexpr std::int16_t kLatchReport = 4;
constexpr std::int16_t kLatchFileError = 5;

constexpr std::int16_t kRenderStopped = -999;
constexpr std::int16_t kRenderNoMemory = -1;
constexpr std::int16_t kRenderSilentFailure = -2;

constexpr std::int16_t kRenderErrorList = 8098;
constexpr std::int16_t kRenderWarningList = 8099;

// Set: (1, code, fatal flag); file error: (5, code, operation text index).
std::int16_t RenderErrorLatch(std::int16_t operation, std::int16_t a, std::int16_t b);
// What the latched error is about (the image file that could not be read): named in its
// message when it is reported; cleared with the latch.
void RenderErrorLatchSubject(const char* subject);

constexpr std::uint32_t kTargaFileType = 0x54504943;  // 'TPIC'
constexpr std::uint32_t kBmpFileType = 0x424D4150;    // 'BMAP'

// Reports the result of loading an image parameter's file, named when given.
void ReportImageFileError(std::uint32_t fileType, std::int16_t result, const char* name = nullptr);
