// Messages, small string routines, the version text, the shadow-testing
// switch and the scanline output routine.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kernel/base.h"
#include "kernel/hooks.h"

namespace {
// Formatted messages are cut to fit; the kernel's own texts are well below.
char gMessageBuffer[kLwMessageBufferSize];
// Never null: it starts as the driver's routine and the setter swaps null for that routine, so
// LwWriteScanline calls it untested.
LwScanlineOutput gScanlineOutput = LwDriverWriteScanline;
}  // namespace

int gLwShadowsEnabled = 0;

int LwReport(int type, int severity, const char* text) {
    return LwReportRenderMessage(type, severity, text);
}

// The format must take exactly one int. The text lives in the shared buffer and lasts only until
// the next formatted message.
int LwReportInt(int type, int severity, const char* format, int value) {
    std::snprintf(gMessageBuffer, sizeof gMessageBuffer, format, value);
    return LwReport(type, severity, gMessageBuffer);
}

int LwReportTwo(int type, int severity, const char* format, int a, int b) {
    std::snprintf(gMessageBuffer, sizeof gMessageBuffer, format, a, b);
    return LwReport(type, severity, gMessageBuffer);
}

int LwReportFormat(int type, int severity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(gMessageBuffer, sizeof gMessageBuffer, format, args);
    va_end(args);
    return LwReport(type, severity, gMessageBuffer);
}

// Returns null for null text or when memory runs out. The size counts the terminator, so "abc"
// takes 4 bytes.
char* LwStringCopy(const char* text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(LwAllocateRenderMemory(static_cast<long>(n)));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

char* LwStringReplace(char* block, const char* text) {
    // Null text returns early and leaves the block as it was, neither resized nor freed.
    if (!text) return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* resized = static_cast<char*>(LwResizeRenderMemory(block, static_cast<long>(n)));
    if (resized) std::memcpy(resized, text, n);
    return resized;
}

// An empty prefix matches every text.
int LwStringBeginsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0 ? 1 : 0;
}

// The pattern comes first, unlike in LwStringBeginsWith. An empty pattern is found in any text
// except an empty one, where the loop never runs.
int LwStringContains(const char* pattern, const char* text) {
    size_t plen = std::strlen(pattern);
    size_t tlen = std::strlen(text);
    for (size_t i = 0; i < tlen; i++)
        if (std::strncmp(text + i, pattern, plen) == 0) return 1;
    return 0;
}

void LwStringToUpper(char* text) {
    for (; *text; text++) {
        // The character routines are undefined for negative values, which a plain char above 127
        // may be.
        auto c = static_cast<unsigned char>(*text);
        if (std::islower(c)) *text = static_cast<char>(std::toupper(c));
    }
}

void LwStringToLower(char* text) {
    for (; *text; text++) {
        auto c = static_cast<unsigned char>(*text);
        if (std::isupper(c)) *text = static_cast<char>(std::tolower(c));
    }
}

// Cuts the line in place, so the words point into it and last only as long as it does. With
// delimiters ", " the line "a, b\n" gives "a" and "b" and a count of 2.
void LwSplitWords(char* line, const char* delimiters, int* count, char** words, int max_words) {
    *count = 0;
    char* p = line;
    while (*p && *p != '\n' && *p != '\r') {
        while (*p && std::strchr(delimiters, *p)) p++;
        if (!*p || *p == '\n' || *p == '\r') break;
        char* start = p;
        while (*p && *p != '\n' && *p != '\r' && !std::strchr(delimiters, *p)) p++;
        // Must be read before the terminator overwrites the character that ended the word.
        bool end = !*p || *p == '\n' || *p == '\r';
        if (*p) *p++ = '\0';
        // Words past max_words are still cut off in the line but are neither stored nor counted.
        if (*count < max_words) words[(*count)++] = start;
        if (end) break;
    }
}

const char* LiGetVersion() {
    return kLwVersionText;
}

void LwEnableShadows(int flag) {
    gLwShadowsEnabled = flag;
}

void LwSetScanlineOutput(LwScanlineOutput routine) {
    // Passing null restores the driver's routine, just as LwResetScanlineOutput does.
    gScanlineOutput = routine ? routine : LwDriverWriteScanline;
}

void LwResetScanlineOutput() {
    gScanlineOutput = LwDriverWriteScanline;
}

void LwWriteScanline(int row, const void* pixels) {
    gScanlineOutput(row, pixels);
}
