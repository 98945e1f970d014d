// Included ahead of every source of the program (kelvq_module): the C library's stream
// writes are declared again as results that must be looked at, so that a write whose
// count nobody checks does not build. A write that may fail unseen says so with a cast
// to void and a comment why.
#pragma once

#include <cstdio>

extern "C" {
[[nodiscard]] std::size_t fwrite(const void* __restrict buffer, std::size_t size, std::size_t count,
                                 std::FILE* __restrict stream);
[[nodiscard]] int fputs(const char* __restrict text, std::FILE* __restrict stream);
[[nodiscard]] int fputc(int c, std::FILE* stream);
[[nodiscard]] int fflush(std::FILE* stream);
}
