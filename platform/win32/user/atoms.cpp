// The global atom table: class names, registered messages and property names share it.
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/user.h"
#include "platform/win32/user/internal.h"

namespace win32 {
namespace {

// Keeps a reference-counted table of strings in which a name's atom is its slot index plus 0xC000,
// so slot 2 is atom 0xC002. Adding a name again raises its count, and deleting lowers it until the
// slot is free for another name. Slots are reused but never removed, since that would shift the
// index behind each later atom. Integer names skip the table: their value is the atom and nothing
// is counted. Names match without regard to ASCII case.
struct AtomEntry {
  std::string name;
  int references = 0;
};

constexpr ATOM kFirstStringAtom = 0xC000;

std::vector<AtomEntry>& Table() {
  static std::vector<AtomEntry> table;
  return table;
}

// "#123" names an integer atom.
bool IntegerName(LPCSTR name, ATOM* atom) {
  if (IS_INTRESOURCE(name)) {
    *atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name));
    return true;
  }
  if (name[0] != '#' || !name[1]) return false;
  unsigned long value = 0;
  for (const char* p = name + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<unsigned long>(*p - '0');
    // The test runs after each digit, so a long digit string stops before the value can overflow.
    // "#49151" is an integer atom, while "#49152" reaches 0xC000 and is handled as an ordinary
    // string.
    if (value >= kFirstStringAtom) return false;
  }
  *atom = static_cast<ATOM>(value);
  return true;
}

}  // namespace

ATOM GlobalFindAtomA(LPCSTR name) {
  if (!name) return 0;
  ATOM atom = 0;
  if (IntegerName(name, &atom)) return atom;
  auto& table = Table();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].references > 0 && user::SameNameNoCase(table[i].name, name)) return static_cast<ATOM>(kFirstStringAtom + i);
  return 0;
}

ATOM GlobalAddAtomA(LPCSTR name) {
  if (!name) return 0;
  ATOM atom = 0;
  if (IntegerName(name, &atom)) return atom;
  if (!*name || std::strlen(name) > 255) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& table = Table();
  // table.size() stands for "no free slot yet". The scan goes on after finding one, because the
  // name may still be live in a later slot.
  std::size_t freeSlot = table.size();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].references > 0 && user::SameNameNoCase(table[i].name, name)) {
      ++table[i].references;
      return static_cast<ATOM>(kFirstStringAtom + i);
    }
    if (table[i].references == 0 && freeSlot == table.size()) freeSlot = i;
  }
  // Atoms are 16 bits wide, so there is room for 0x4000 strings: slot 0x3FFF gives 0xFFFF and the
  // next would wrap.
  if (freeSlot >= 0x10000u - kFirstStringAtom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if (freeSlot == table.size()) table.emplace_back();
  table[freeSlot].name = name;
  table[freeSlot].references = 1;
  return static_cast<ATOM>(kFirstStringAtom + freeSlot);
}

ATOM GlobalDeleteAtom(ATOM atom) {
  if (atom < kFirstStringAtom) return 0;
  auto& table = Table();
  std::size_t i = atom - kFirstStringAtom;
  // An atom that isn't live is returned unchanged to signal failure; success is 0.
  if (i >= table.size() || table[i].references == 0) return atom;
  if (--table[i].references == 0) table[i].name.clear();
  return 0;
}

UINT GlobalGetAtomNameA(ATOM atom, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::string name;
  if (atom == 0) return 0;
  if (atom < kFirstStringAtom) {
    name = "#" + std::to_string(atom);
  } else {
    auto& table = Table();
    std::size_t i = atom - kFirstStringAtom;
    if (i >= table.size() || table[i].references == 0) return 0;
    name = table[i].name;
  }
  // One byte is kept for the terminator: with size 4, "#123" comes back as "#12" and the result is
  // 3.
  std::size_t n = name.size() < static_cast<std::size_t>(size - 1) ? name.size() : static_cast<std::size_t>(size - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

}  // namespace win32

namespace win32::user {

bool SameNameNoCase(const std::string& a, const char* b) {
  std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace win32::user
