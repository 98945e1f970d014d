/*
 * Serves the Win32 resource calls from tables compiled into the program. RegisterResourceTable
 * fills one index, keyed by type and name, and FindResourceA and LoadStringA search it. The
 * handles are plain pointers: an HRSRC is the table entry itself, and LoadResource and
 * LockResource pass on the address of its data without copying. The index has no lock, so
 * registering must be finished before lookups run on other threads.
 */
#include "platform/win32/resources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

namespace win32 {
namespace {

// A type or a name: a number, or a string compared without regard to case.
struct Key {
  bool isString = false;
  WORD id = 0;
  std::string upper;

  // Numbers sort before strings, and the default Key, number 0, is the smallest of all;
  // FindResourceA relies on that.
  bool operator<(const Key& o) const { return std::tie(isString, id, upper) < std::tie(o.isString, o.id, o.upper); }
};

// Only a to z are folded; bytes above 127 must match exactly.
std::string UpperAscii(const char* s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

Key MakeKey(WORD id, const char* name) {
  if (name == nullptr) return Key{false, id, {}};
  return Key{true, 0, UpperAscii(name)};
}

Key KeyFromArgument(LPCSTR p) {
  if (IS_INTRESOURCE(p)) return Key{false, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p)), {}};
  return Key{true, 0, UpperAscii(p)};
}

using Index = std::map<std::pair<Key, Key>, const ResourceEntry*>;

// Built on first use: the generated tables register themselves during static
// initialisation, in no fixed order relative to this file.
Index& Registry() {
  static Index index;
  return index;
}

// Only the address matters: it gives the program a unique handle that is not null.
char gModuleTag;

HMODULE ProgramModule() { return reinterpret_cast<HMODULE>(&gModuleTag); }

bool IsProgramModule(HMODULE module) { return module == nullptr || module == ProgramModule(); }

const ResourceEntry* Find(const Key& type, const Key& name) {
  const Index& index = Registry();
  auto it = index.find({type, name});
  return it == index.end() ? nullptr : it->second;
}

}  // namespace

// The index keeps pointers into entries, not copies. The constant result lets a table register
// itself through the initialiser of a static variable.
bool RegisterResourceTable(const ResourceEntry* entries, std::size_t count) {
  Index& index = Registry();
  for (std::size_t i = 0; i < count; ++i) {
    const ResourceEntry& e = entries[i];
    // The first table registered keeps a resource that two tables both define.
    index.emplace(std::make_pair(MakeKey(e.typeId, e.typeName), MakeKey(e.nameId, e.name)), &e);
  }
  return true;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (moduleName == nullptr) return ProgramModule();
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!IsProgramModule(module)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  if (name == nullptr || type == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  Key typeKey = KeyFromArgument(type);
  const ResourceEntry* e = Find(typeKey, KeyFromArgument(name));
  if (e == nullptr) {
    const Index& index = Registry();
    // Pairing the type with the smallest name lands on the first entry of that type, if it has
    // one. The two comparisons below test for equal types, as Key defines only the less-than
    // operator. This decides whether the name or the type is reported as missing.
    auto it = index.lower_bound({typeKey, Key{}});
    bool typeExists = it != index.end() && !(typeKey < it->first.first) && !(it->first.first < typeKey);
    SetLastError(typeExists ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(e));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  if (resource == nullptr || !IsProgramModule(module)) return nullptr;
  return const_cast<void*>(reinterpret_cast<const ResourceEntry*>(resource)->data);
}

LPVOID LockResource(HGLOBAL resourceData) { return resourceData; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  if (resource == nullptr || !IsProgramModule(module)) return 0;
  return reinterpret_cast<const ResourceEntry*>(resource)->size;
}

// LoadResource allocates nothing, so there is nothing to release.
BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  buffer[0] = '\0';
  const ResourceEntry* e = nullptr;
  // Each string is an entry of its own under its id. Larger ids are refused because the cast would
  // wrap them: 0x10001 would find string 1.
  if (IsProgramModule(instance) && id <= 0xFFFF) e = Find(Key{false, kRtString, {}}, Key{false, static_cast<WORD>(id), {}});
  if (e == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // Leaves room for the final zero: "Hello" with a size of 5 gives "Hell" and the result 4. A size
  // of 1 gives an empty string and 0.
  std::size_t n = std::min<std::size_t>(e->size, static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, e->data, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace win32
