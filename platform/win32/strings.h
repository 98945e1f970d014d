// KERNEL32 string routines over Windows-1252 text.
//
// Collation of lstrcmpA and lstrcmpiA: one fixed table, the same on every machine and in
// every locale, modelled on the Windows word order:
//   1. Primary: every byte that is neither a digit nor a letter (controls, blanks,
//      punctuation, symbols) sorts first, in code order; then the digits 0-9; then the
//      letters a-z, where an accented letter counts as its base letter (é as e, ß as s,
//      æ as a, œ as o, ð as d, ƒ as f, š as s, ž as z, ÿ and ý as y), and þ after z.
//      A string that is a prefix of another sorts first.
//   2. Secondary, when the primary weights are equal: the plain letter before its
//      accented forms, accented forms in the code order of their lower-case byte.
//   3. Tertiary, lstrcmpA only: lower case before upper case ("a" < "A" < "b").
// lstrcmpA answers 0 only for identical strings; lstrcmpiA also for strings that differ
// only in case. A null pointer counts as the empty string. Results are -1, 0 or 1.
#pragma once

#include "platform/win32/types.h"

namespace win32 {

LPSTR lstrcpyA(LPSTR dst, LPCSTR src);
// Copies at most max - 1 bytes and always terminates (max > 0).
LPSTR lstrcpynA(LPSTR dst, LPCSTR src, int max);
LPSTR lstrcatA(LPSTR dst, LPCSTR src);
int lstrlenA(LPCSTR text);
int lstrcmpA(LPCSTR a, LPCSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);

// Case mapping of one Windows-1252 byte (ASCII and the accented letters); bytes
// without a case partner come back unchanged.
unsigned char LowerCp1252(unsigned char c);
unsigned char UpperCp1252(unsigned char c);

}  // namespace win32
