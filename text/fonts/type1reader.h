// The PostScript Type 1 font reader: font files (segmented PFB, or one file with
// a binary eexec part) are read on demand, the clear-text dictionary parsed, the
// eexec part decrypted, and the charstrings of the characters some text asked for
// interpreted into path records kept in the font's record. Every offset, length
// and count taken from a file is checked against the text before it is used.
#pragma once

#include <cstdint>

#include "base/filerefs.h"

struct Type1PathRecord;

struct Type1GlyphRecord {
  std::int16_t sbx;
  std::int16_t sby;
  std::int16_t wx;
  std::int16_t wy;
  std::int32_t firstPath;  // -1 none
  std::int16_t pathCount;
  std::int32_t pendingOffset;  // of the charstring after its random bytes; 0 interpreted or not located
  std::int32_t pendingLength;  // without the random bytes
};

// A subroutine: where its bytes lie in the decrypted file text, random bytes left out.
struct Type1SubrEntry {
  std::int32_t offset;
  std::int32_t length;
};

struct Type1FontRecord {
  std::uint8_t state;  // 0 only named, 1 first full read under way, 2 read at least once
  char fontName[65];
  FileRef file;
  std::int16_t folderNumber;
  Type1GlyphRecord* glyphs;
  std::int16_t codeToGlyph[256];  // -1 no glyph
  std::int16_t glyphCount;        // -1 before the first read
  double fontMatrix[6];           // a b c d tx ty
  Type1SubrEntry* subrs;
  std::int16_t subrCount;
  std::uint8_t standardFlex;  // subroutine 0 is the standard flex end
  Type1PathRecord* paths;
  std::int32_t lastPath;  // -1 none
  std::int32_t pathCapacity;
  std::int32_t dictEnd;  // where later reads resume, -1 before the first read
  std::int16_t lenIV;    // -1: charstrings are not encrypted
};

// A glyph name and its character code, while /CharStrings is read.
struct EncodingEntry {
  char name[16];
  std::int16_t code;
  std::int16_t length;
};

struct Type1FontTable;

// Results of the reader.
constexpr std::int16_t kType1Malformed = -1;
constexpr std::int16_t kType1NoMemory = -2;
constexpr std::int16_t kType1Unreadable = -3;
constexpr std::int16_t kType1NotType1 = -4;

// Bytes read to check a file's header, and to find its /FontName (which lies
// beyond the first 512 bytes in common fonts).
constexpr std::int32_t kType1HeaderBytes = 512;
constexpr std::int32_t kType1NameBytes = 16384;

// The file's bytes (segment headers left out) in a new block, and their count;
// null (size 0) on any failure. headerBytes 0 reads everything, else at most that
// many bytes of the first segment.
char* ReadType1FontFile(const char* name, std::int16_t folderNumber, std::int32_t headerBytes, std::int32_t* size);
std::int16_t IsType1FontHeader(const char* text, std::int32_t size);
std::int16_t CheckType1FontFile(const char* name, std::int16_t folderNumber);
// mode 1: reads only /FontName into the record; mode 0: makes the glyphs of the
// text's characters available. 0 or one of the results above.
std::int16_t LoadType1Glyphs(Type1FontTable* table, std::int16_t fontIndex, std::int16_t mode, const char* text,
                             std::int32_t length);
// wx and sbx of the code's glyph; a code without a glyph gives 1 and 0.
void GetType1GlyphMetrics(const Type1FontRecord* font, std::uint8_t code, double* advance, double* sideBearing);
void ReleaseType1FontRecord(Type1FontRecord* record);

// The next token from pos (blanks skipped; a leading '/', '[' or ']' is kept; the
// token ends at a blank or one of them). skipAfter 0 passes exactly one character
// after it, 1 every blank and delimiter; a passed '/' is given back. -1 at the end.
std::int16_t NextType1Token(const char* text, std::int32_t* pos, std::int32_t end, std::int32_t* start,
                            std::int32_t* length, std::int16_t skipAfter);

// Files opened by the reader, for the tests.
extern std::int32_t gType1FileReads;

// Used by the charstring interpreter while a font is read: the glyph of a seac
// component, interpreted first when its charstring is still pending. 0 or a result.
std::int16_t InterpretPendingType1Glyph(Type1FontRecord* font, std::int16_t glyph, std::int16_t* depth);
// The glyph a seac code names: codes above 127 go through the translation table. -1 none.
std::int16_t SeacGlyphOfCode(const Type1FontRecord* font, std::int32_t code);
