/*
 * Finds support files by name index, and carries the user's height lists, macros, custom view
 * angles and profiles between the program's global tables and two kinds of file. Names resolve
 * against the current folder, so the code that opens or renames a file makes its folder current
 * first and puts the old one back afterwards. Reading goes through a header that settles version,
 * byte order and real format, then through the sections in a fixed order, with gFileByteOrder set
 * for that time and restored. Writing uses the newest layout in little-endian order, into a
 * temporary file that is renamed over the old one once complete.
 */
#include "files/supportfiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/alerts.h"
#include "base/appsettings.h"
#include "base/errors.h"
#include "base/menuupdates.h"
#include "base/stringlists.h"
#include "base/byteorder.h"
#include "files/filedialogs.h"
#include "base/filetypes.h"
#include "base/folders.h"
#include "base/streams.h"
#include "model/activetool.h"
#include "model/heights.h"
#include "model/macrotable.h"
#include "model/operationsettings.h"
#include "model/profiletable.h"
#include "platform/win32/paths.h"
#include "toolbox/files.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "toolbox/stdfile.h"

std::int16_t gSupportFolder = -1;

namespace {

// Tables counted in 16 bits hold indices 0 .. 32766.
constexpr std::int16_t kLastIndexLimit = 32767;

// Number of the alert shown when a support file is missing; its text is set just before the alert
// is shown.
constexpr std::int16_t kMessageAlert = 2000;

// A folder found by the search is not stored in gSupportFolder, so the search is repeated on each
// call for as long as that variable is negative.
std::int16_t SupportFolder() {
  if (gSupportFolder >= 0) return gSupportFolder;
  std::int16_t folder = 0;
  if (FindSubFolder("support", 0, &folder) == noErr) return folder;
  return 0;
}

// The name is taken relative to the current folder, so callers set that first. Null on failure,
// with the reason in errno.
std::FILE* OpenHere(const std::string& name, const char* mode) {
  return std::fopen(win32::HostPath(name).c_str(), mode);
}

// Length byte first, then the text: "abc" gives 3, 'a', 'b', 'c' and zeros after. Text beyond 255
// bytes is cut, because the length must fit one byte.
std::array<unsigned char, 256> Pascal(const std::string& text) {
  std::array<unsigned char, 256> out{};
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  out[0] = static_cast<unsigned char>(n);
  std::memcpy(out.data() + 1, text.data(), n);
  return out;
}

// Changes the letters a to z and leaves other bytes as they are, whatever the locale, so accented
// letters keep their case.
std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool SameName(const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); }

// The open dialog that locates a missing support file. The file is taken when its
// extension gives the row's type, or when it bears the program's own name for it: the
// long names carry no extension, so the file the alert names would otherwise never be
// shown nor taken.
bool LocateSupportFile(std::int16_t rowId, const std::string* names, int count, SFReply* reply) {
  SetFileDialogTypes(0, 0, 0, 0, rowId);
  const FileTypeRow* row = GetFileTypeRow(-1, rowId);
  // Without a row, or with a row that has no extension, the pattern list starts empty and is built
  // from the names alone.
  std::string patterns = row && row->extension[0] ? std::string("*.") + row->extension : std::string();
  // Steps by two because each odd entry is the upper-case twin of the one before. A name whose
  // extension already leads to the row is left out; otherwise it is added, so extension "xyz" and
  // the name "Long Name" give "*.xyz;Long Name".
  for (int i = 0; i < count; i += 2)
    if (!names[i].empty() && !(row && FindFileTypeByExtension(Pascal(names[i]).data(), 0, FindRowById(rowId), 0, 1) >= 0))
      patterns += (patterns.empty() ? "" : ";") + names[i];
  // The filter is made of pairs of description and pattern, each ended by a bar; the second pair
  // lets the user see files the first one hides.
  const std::string filter = names[0] + " (" + patterns + ")|" + patterns + "|All Files (*.*)|*.*|";
  SetFileDialogFilter(filter.c_str());
  SetFileDialogName(names[0].c_str());
  unsigned char prompt[256];
  GetIndString(prompt, 2048, 57);
  Point where{80, 80};
  SFGetFile(where, prompt, nullptr, -1, nullptr, nullptr, reply);
  if (!reply->good) return false;
  const std::string chosen(reinterpret_cast<const char*>(reply->fName + 1), reply->fName[0]);
  // The name is compared before the type is looked up, because a file without an extension could
  // fail the type test although it is the very file asked for. Here the upper-case twins make no
  // difference, as SameName ignores case.
  for (int i = 0; i < count; ++i)
    if (!names[i].empty() && SameName(chosen, names[i])) return true;
  OSType type = 0, creator = 0;
  return GetFileTypeAndCreator(chosen.c_str(), reply->vRefNum, &creator, &type, 0) == noErr && row &&
         type == row->type;
}

}  // namespace

// Tries the candidate names in turn, and goes on to the alert and the dialog if none opens and ask
// is set. Both outcomes pass the line that restores the current folder, so an early return must
// not be added between the two folder changes.
std::int16_t OpenSupportFile(std::int16_t rowId, std::int16_t nameIndex, std::int16_t folder, std::int16_t messageList,
                             std::int16_t messageIndex, std::FILE** stream, const char* mode, std::int16_t* folderOut,
                             char* nameOut, std::int16_t ask) {
  const std::string name = GetIndCString(gSupportNameList, nameIndex);
  if (folder < 0) folder = SupportFolder();
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  SetCurrentFolder(folder);
  if (folderOut) *folderOut = folder;
  // Entries come in pairs of a name and its upper-case form; LocateSupportFile relies on this
  // order, and on the wanted name being first.
  std::string candidates[4] = {name, UpperCase(name)};
  int count = 2;
  if (gSupportNameList == kLongSupportNames) {
    candidates[2] = GetIndCString(kShortSupportNames, nameIndex);
    candidates[3] = UpperCase(candidates[2]);
    count = 4;
  }
  // Cleared so that an error left by earlier work is not reported. If no candidate is tried
  // because the names are empty, it stays 0 and the result becomes -43.
  errno = 0;
  std::FILE* file = nullptr;
  std::string found;
  for (int i = 0; i < count && !file; ++i)
    if (!candidates[i].empty() && (file = OpenHere(candidates[i], mode))) found = candidates[i];
  // After several failed attempts this is the error of the last one, not of the first.
  int error = file ? 0 : errno;
  if (!file && ask) {
    char message[512];
    std::snprintf(message, sizeof message, GetIndCString(messageList, messageIndex), name.c_str());
    SetAlertText(message);
    ShowAlert(kMessageAlert, 2);
    SFReply reply{};
    if (LocateSupportFile(rowId, candidates, count, &reply)) {
      const std::string chosen(reinterpret_cast<const char*>(reply.fName + 1), reply.fName[0]);
      // The chosen file may lie in another folder, so that one becomes current before the open;
      // folderOut follows only if the open succeeds.
      SetCurrentFolder(reply.vRefNum);
      errno = 0;
      if ((file = OpenHere(chosen, mode))) {
        found = chosen;
        if (folderOut) *folderOut = reply.vRefNum;
      } else {
        // Replaces the error of the first search, so the caller learns why the chosen file did not
        // open. After a cancelled dialog the earlier error stands.
        error = errno;
      }
    }
  }
  SetCurrentFolder(saved);
  if (!file) return static_cast<std::int16_t>(error ? error : -43);
  if (nameOut) std::strcpy(nameOut, found.c_str());
  if (stream)
    *stream = file;
  else
    std::fclose(file);
  return 0;
}

// ---------------------------------------------------------------------------
// The extensions file

namespace {

constexpr std::int16_t kExtensionsRow = -1;
constexpr std::int16_t kExtensionsNameIndex = 2;
// Both the newest version accepted in reading and the one written. The writer stores it in the
// last byte of a four-byte word, so it must stay below 256.
constexpr std::int32_t kExtensionsVersion = 12;
constexpr char kLegacyExtensionsName[] = "kelvQ.pref";
constexpr std::int32_t kMacroNameSize = 40;
constexpr std::int32_t kProfileNameSize = 48;
constexpr std::int32_t kStoredMacroSize = 196;
constexpr std::int32_t kStoredMacroStepSize = 50;
constexpr std::int32_t kStoredProfileSize = 4 + 16 + kProfileNameSize + 8;

// Fields of an extensions file in its byte order and real format; the first
// short read, or a count the rest of the file cannot hold, stops every later read.
class ExtensionsReader {
 public:
  ExtensionsReader(std::FILE* stream, bool bigEndian, bool extended)
      : stream_(stream), big_(bigEndian), extended_(extended) {}
  bool ok() const { return ok_; }
  // Lets a section reader treat a bad value just as a short read: later reads do nothing, and ok()
  // tells the caller.
  void Stop() { ok_ = false; }
  std::int32_t RealSize() const { return extended_ ? kExtendedRealSize : 8; }

  // Once reading has stopped, p is left untouched. The read that fails may already have filled
  // part of it, so callers check the result before using the data.
  bool Bytes(void* p, std::size_t n) {
    if (ok_ && n > 0 && std::fread(p, 1, n, stream_) != n) ok_ = false;
    return ok_;
  }
  // Gives 0 after a failure, so several fields can be read in a row and ok() checked once behind
  // them. A 0 alone does not tell whether it was stored.
  std::int16_t I16() {
    std::int16_t v = 0;
    if (Bytes(&v, 2) && big_) SwapInt16(&v);
    return ok_ ? v : 0;
  }
  std::int32_t I32() {
    std::int32_t v = 0;
    if (Bytes(&v, 4) && big_) SwapInt32(&v);
    return ok_ ? v : 0;
  }
  std::uint8_t U8() {
    std::uint8_t v = 0;
    Bytes(&v, 1);
    return v;
  }
  // A count of 0 or less reads nothing and returns the present state, which lets empty lists pass
  // through without a special case.
  bool Reals(double* out, std::int32_t n) {
    if (!ok_ || n <= 0) return ok_;
    if (extended_) {
      if (ReadExtendedReals(out, n, stream_)) ok_ = false;
    } else {
      Bytes(out, static_cast<std::size_t>(n) * 8);
    }
    if (ok_ && big_) SwapReal8Array(out, n);
    return ok_;
  }
  double Real() {
    double v = 0;
    return Reals(&v, 1) ? v : 0;
  }
  // A fixed-size name, always terminated.
  bool Name(char* name, std::int32_t size) {
    // The last byte is overwritten with 0, so a stored macro name keeps at most 39 characters and
    // a profile name at most 47.
    if (!Bytes(name, static_cast<std::size_t>(size))) return false;
    name[size - 1] = 0;
    return true;
  }
  // Whether n more bytes lie in the file; a count beyond it stops the reading.
  bool Holds(std::int64_t n) {
    // Called before tables are grown, so that a false count cannot ask for a huge amount of
    // memory. When the remaining length comes back negative the count passes, and a later short
    // read does the stopping.
    if (!ok_) return false;
    const std::int64_t remaining = StreamBytesRemaining(stream_);
    if (n < 0 || (remaining >= 0 && n > remaining)) ok_ = false;
    return ok_;
  }
  // Reads the bytes away in pieces of at most 64, so that a file ending too early is noticed: 160
  // bytes go as 64, 64 and 32. Zero or a negative count does nothing.
  void Skip(std::int64_t n) {
    std::uint8_t scratch[64];
    while (ok_ && n > 0) {
      const std::int64_t step = std::min<std::int64_t>(n, sizeof scratch);
      Bytes(scratch, static_cast<std::size_t>(step));
      n -= step;
    }
  }

 private:
  std::FILE* stream_;
  bool big_;
  bool extended_;
  bool ok_ = true;
};

void GrowthFailed() { SysBeep(2); }

// A height list: at most 100 values are kept, the rest skipped.
void ReadExtensionsHeights(ExtensionsReader& r, HeightList* list) {
  // A last index of -1 is an empty list. The room check covers the whole stored list, including
  // values that will not be kept.
  const std::int16_t last = r.I16();
  if (!r.ok() || last < -1 || !r.Holds(static_cast<std::int64_t>(last + 1) * r.RealSize())) return r.Stop();
  // With a stored last index of 119, kept is 99: 100 values are read and the other 20 skipped,
  // which leaves the stream at the next field.
  const std::int16_t kept = std::min<std::int16_t>(last, kHeightListSize - 1);
  double values[kHeightListSize];
  if (!r.Reals(values, kept + 1)) return;
  r.Skip(static_cast<std::int64_t>(last - kept) * r.RealSize());
  // The values were read into a local array first, so a failed read leaves the list as it was. A
  // missing list still has its values consumed, which keeps the following sections in step.
  if (!r.ok() || !list || !list->values) return;
  std::memcpy(list->values, values, sizeof(double) * static_cast<std::size_t>(kept + 1));
  list->last = kept;
  // A selection beyond the new end would point at no value, so it is dropped.
  if (list->current > kept) list->current = -1;
}

// The macro section starts with a count, unlike the height and profile sections, which start with
// a last index. Macros read whole before a fault remain in the table.
void ReadExtensionsMacros(ExtensionsReader& r, std::int32_t version) {
  const std::int16_t count = r.I16();
  // The smallest size of one macro: 16 matrix reals, 3 origin reals and the 40-byte name, then
  // from version 3 four bytes for style, filler and last step index. With 8-byte reals that is 152
  // + 44 = 196.
  const std::int64_t least = version < 3 ? 19 * r.RealSize() + kMacroNameSize : 19 * r.RealSize() + 44;
  // Checked before the table is freed, so a bad count leaves the present macros in place.
  if (!r.ok() || count < 0 || !r.Holds(count * least)) return r.Stop();
  FreeMacroTable(&gMacroTable);
  if (count > 0 && GrowMacroTable(&gMacroTable, count)) {
    GrowthFailed();
    return r.Stop();
  }
  for (std::int16_t i = 0; i < count && r.ok(); ++i) {
    TransformationMacro& m = gMacroTable.macros[i];
    r.Reals(&m.matrix.m[0][0], 16);
    // Fills x, y and z as one run of three reals, so the point must keep them next to each other
    // in that order. The step points and the profile points are read in the same way.
    r.Reals(&m.origin.x, 3);
    r.Name(m.name, kMacroNameSize);
    if (version < 3) {
      m.style = 0;
    } else {
      m.style = r.U8();
      // A filler byte that the writer stores as 0; its value is ignored.
      r.U8();
      const std::int16_t lastStep = r.I16();
      // A last index of 32767 would wrap the 16-bit count the steps are grown by.
      if (!r.ok() || lastStep < -1 || lastStep >= kLastIndexLimit ||
          !r.Holds((lastStep + 1) * (2 + 6 * static_cast<std::int64_t>(r.RealSize()))))
        return r.Stop();
      if (lastStep >= 0 && GrowMacroSteps(&m, static_cast<std::int16_t>(lastStep + 1))) {
        GrowthFailed();
        return r.Stop();
      }
      for (std::int16_t k = 0; k <= lastStep && r.ok(); ++k) {
        MacroStep& step = m.steps[k];
        step.type = r.I16();
        r.Reals(&step.point.x, 3);
        r.Reals(step.values, 3);
        // Moved on only after the whole step is in, so a step cut short is not counted. The
        // table's last index below follows the same rule for macros.
        if (r.ok()) m.lastStep = k;
      }
    }
    if (r.ok()) gMacroTable.last = i;
  }
  if (!r.ok()) return;
  // Files before version 11 hold no unit system here and get 0.
  const std::int16_t unitSystem = version >= 11 ? r.I16() : 0;
  if (!r.ok() || (unitSystem != 0 && unitSystem != 1)) return r.Stop();
  gMacroTable.unitSystem = unitSystem;
  std::int16_t slots[3];
  for (std::int16_t& slot : slots) slot = r.I16();
  if (!r.ok()) return;
  // A slot must be -1 or the index of a macro in this file; with two macros, 1 is kept and 2
  // becomes -1. Nothing is assigned until all three have been read.
  for (int i = 0; i < 3; ++i) gMacroIconTable[i] = slots[i] >= -1 && slots[i] < count ? slots[i] : -1;
}

void ReadExtensionsProfiles(ExtensionsReader& r, std::int32_t version) {
  const std::int16_t last = r.I16();
  const std::int16_t counter = r.I16();
  const std::int16_t current = r.I16();
  const std::int16_t unitSystem = version >= 10 ? r.I16() : 0;
  // The smallest size of one profile: two 16-bit fields, the reals and the name, plus two 32-bit
  // words before version 2, which has no aspect. In version 12 with 8-byte reals that is 4 + 24 +
  // 48 = 76.
  const std::int64_t least = (version < 2 ? 8 : 0) + 4 + (version >= 2 ? 3 : 2) * r.RealSize() + kProfileNameSize;
  // All header fields are judged before the old table is freed, so a bad header leaves the present
  // profiles alone. A last index of 32767 is refused because adding 1 would not fit the 16-bit
  // count passed on for growth.
  if (!r.ok() || last < -1 || last >= kLastIndexLimit || current < -1 || current > last ||
      (unitSystem != 0 && unitSystem != 1) || !r.Holds((last + 1) * least))
    return r.Stop();
  FreeProfileTable(&gProfileTable);
  gProfileTable.nameCounter = counter;
  gProfileTable.unitSystem = unitSystem;
  if (last >= 0 && GrowProfileTable(&gProfileTable, static_cast<std::int16_t>(last + 1))) {
    GrowthFailed();
    return r.Stop();
  }
  for (std::int16_t i = 0; i <= last && r.ok(); ++i) {
    ProfileRecord& p = gProfileTable.profiles[i];
    // Versions before 2 have a 32-bit word on each side of the two 16-bit fields; both are read
    // only to get past them.
    if (version < 2) r.I32();
    const std::int16_t lastPoint = r.I16();
    p.kind = r.I16();
    if (version < 2) r.I32();
    r.Reals(&p.width, 1);
    r.Reals(&p.height, 1);
    r.Name(p.name, kProfileNameSize);
    if (version >= 2) r.Reals(&p.aspect, 1);
    if (!r.ok() || lastPoint < -1 || !r.Holds((lastPoint + 1) * 2 * static_cast<std::int64_t>(r.RealSize())))
      return r.Stop();
    if (lastPoint >= 0) {
      p.points =
          reinterpret_cast<ProfilePoint*>(NewPtr(static_cast<std::uint32_t>((lastPoint + 1) * sizeof(ProfilePoint))));
      if (!p.points) {
        GrowthFailed();
        return r.Stop();
      }
      // Each point is two reals, so a last index of 3 reads 8 values straight into the new block.
      if (!r.Reals(&p.points[0].x, 2 * (lastPoint + 1))) return;
    }
    // Set after the points are in memory, so the index does not describe points that failed to
    // load.
    p.lastPoint = lastPoint;
    // Files before version 2 store no aspect. The call comes after the points and their last index
    // are set, so that it finds the record filled.
    if (version < 2) ComputeProfileSize(&p);
    gProfileTable.last = i;
  }
  // The selection is taken over only if every profile was read, since after a fault it could lie
  // beyond the shortened table.
  if (r.ok()) gProfileTable.current = current;
}

// The user's own folder: the extensions file is written there, never beside the program.
std::int16_t UserFolder() {
  std::int16_t folder = -1;
  return GetSystemFolderNumber(&folder) == noErr ? folder : -1;
}

// Opens the extensions file: the user's copy, else the one installed with the
// program, else a legacy file adopted under the new name. Version 0 for a legacy file.
std::FILE* OpenExtensionsFile(std::int32_t* version) {
  *version = -1;
  std::FILE* stream = nullptr;
  const std::int16_t user = UserFolder();
  if (user >= 0 &&
      OpenSupportFile(kExtensionsRow, kExtensionsNameIndex, user, 0, 0, &stream, "rb", nullptr, nullptr, 0) == 0)
    return stream;
  if (OpenSupportFile(kExtensionsRow, kExtensionsNameIndex, -1, 0, 0, &stream, "rb", nullptr, nullptr, 0) == 0)
    return stream;
  // Without a user folder there is no place to look for the legacy file.
  if (user < 0) return nullptr;
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  SetCurrentFolder(user);
  const std::string name = GetIndCString(gSupportNameList, kExtensionsNameIndex);
  // Both names are resolved while the user's folder is current, so the rename stays inside it.
  // Version 0 then tells the reader that there is no version word at the start.
  if (std::rename(win32::HostPath(kLegacyExtensionsName).c_str(), win32::HostPath(name).c_str()) == 0) {
    stream = OpenHere(name, "rb");
    if (stream) *version = 0;
  }
  SetCurrentFolder(saved);
  return stream;
}

void ReadExtensionsSections(ExtensionsReader& r, std::int32_t version);

}  // namespace

// Any version other than 0 passed in means that the word is to be read from the stream, and its
// own value is dropped. Files before version 12 are taken as big-endian, and files before version
// 9 as holding extended reals.
void ReadExtensionsFileStream(std::FILE* stream, std::int32_t version) {
  bool big = true;
  bool extended = true;
  if (version != 0) {
    std::int32_t stored = 0;
    if (std::fread(&stored, 4, 1, stream) != 1) return;
    SwapInt32(&stored);  // always big-endian
    version = stored;
    if (version < 1 || version > kExtensionsVersion) return;
    if (version >= 12) {
      std::uint8_t flag = 0;
      if (std::fread(&flag, 1, 1, stream) != 1) return;
      big = flag != kLittleEndianFile;
    }
    if (version >= 9) {
      std::int32_t format = 0;
      if (std::fread(&format, 4, 1, stream) != 1) return;
      // The format word is in the file's own byte order, so the order flag has to be read before
      // it.
      if (big) SwapInt32(&format);
      extended = format != kRealFormatDouble;
    }
  }
  // Extended reals come out of their conversion in the file's byte order.
  const std::uint8_t savedOrder = gFileByteOrder;
  gFileByteOrder = big ? 0 : kLittleEndianFile;
  ExtensionsReader r(stream, big, extended);
  ReadExtensionsSections(r, version);
  // The section readers return normally after a fault, so this line is reached in that case too
  // and the global does not keep the file's order.
  gFileByteOrder = savedOrder;
}

namespace {

// The sections have no tags or lengths, so their order here is the format. Once one of them stops
// the reader, all later ones are skipped, while values already taken over stay.
void ReadExtensionsSections(ExtensionsReader& r, std::int32_t version) {
  // The oldest layouts have a 16-bit field and ten reals in this place. They are skipped, and the
  // height lists keep their present values.
  if (version < 4) {
    r.I16();
    r.Skip(10 * r.RealSize());
  } else if (version <= 6) {
    // Versions 4 to 6 store one list, and the byte telling which of the two it is follows the
    // values. The list therefore waits in a local array until that byte is known.
    HeightList single{nullptr, -1, -1};
    double values[kHeightListSize];
    single.values = values;
    ReadExtensionsHeights(r, &single);
    const bool metric = r.U8() == 1;
    HeightList& list = gHeightLists[metric ? 1 : 0];
    if (r.ok() && list.values) {
      std::memcpy(list.values, values, sizeof(double) * static_cast<std::size_t>(single.last + 1));
      list.last = single.last;
      if (list.current > list.last) list.current = -1;
    }
  } else {
    ReadExtensionsHeights(r, &gHeightLists[0]);
    ReadExtensionsHeights(r, &gHeightLists[1]);
  }
  const double custom = r.Real();
  if (!r.ok()) return;
  gCustomHeight = custom;
  ReadExtensionsMacros(r, version);
  double angles[3];
  // Read into a local array so that a short read cannot leave the three view angles half replaced.
  if (!r.Reals(angles, 3)) return;
  std::memcpy(gCustomViewAngles, angles, sizeof angles);
  // A legacy file ends with the view angles; it has no profile section.
  if (version == 0) return;
  ReadExtensionsProfiles(r, version);
}

}  // namespace

// When no file is found, the tables keep their present values and no message is shown.
void ReadExtensionsFile() {
  std::int32_t version = -1;
  std::FILE* stream = OpenExtensionsFile(&version);
  if (!stream) return;
  ReadExtensionsFileStream(stream, version);
  std::fclose(stream);
}

namespace {

// Fields in this machine's (little-endian) order; the first short write stops the rest.
class ExtensionsWriter {
 public:
  explicit ExtensionsWriter(std::FILE* stream) : stream_(stream) {}
  bool ok() const { return ok_; }
  // After a failure the remaining calls do nothing, so the writer can run through all sections and
  // test ok() once at the end.
  void Bytes(const void* p, std::size_t n) {
    if (ok_ && n > 0 && std::fwrite(p, 1, n, stream_) != n) ok_ = false;
  }
  void I16(std::int16_t v) { Bytes(&v, 2); }
  void I32(std::int32_t v) { Bytes(&v, 4); }
  void U8(std::uint8_t v) { Bytes(&v, 1); }
  void Reals(const double* v, std::int32_t n) { Bytes(v, static_cast<std::size_t>(n) * 8); }
  // The size may be at most 48, the room of the local copy, and name must have that many readable
  // bytes, since the full size is copied whatever the text's length.
  void Name(const char* name, std::int32_t size) {
    char stored[kProfileNameSize] = {};
    std::memcpy(stored, name, static_cast<std::size_t>(size));
    stored[size - 1] = 0;
    Bytes(stored, static_cast<std::size_t>(size));
  }

 private:
  std::FILE* stream_;
  bool ok_ = true;
};

void WriteHeights(ExtensionsWriter& w, const HeightList& list) {
  // A list without storage is written as last index -1, which the reader takes as empty.
  const std::int16_t last = list.values ? std::min<std::int16_t>(list.last, kHeightListSize - 1) : -1;
  w.I16(last);
  if (last >= 0) w.Reals(list.values, last + 1);
}

}  // namespace

// Field order must match what the section readers expect of the newest version. A change to either
// side needs the same change in the other, and a new version number so that older files are still
// read by their own layout.
std::int16_t WriteExtensionsFileStream(std::FILE* stream) {
  ExtensionsWriter w(stream);
  // The version word is big-endian in every file, so its bytes are laid out by hand; the fields
  // after the order flag are little-endian.
  const std::uint8_t version[4] = {0, 0, 0, kExtensionsVersion};
  w.Bytes(version, 4);
  w.U8(kLittleEndianFile);
  w.I32(kRealFormatDouble);
  WriteHeights(w, gHeightLists[0]);
  WriteHeights(w, gHeightLists[1]);
  w.Reals(&gCustomHeight, 1);
  // Stored as a count, so a last index of 4 is written as 5; the profile section below stores the
  // last index itself.
  const std::int16_t macros = gMacroTable.macros ? static_cast<std::int16_t>(gMacroTable.last + 1) : 0;
  w.I16(macros);
  for (std::int16_t i = 0; i < macros; ++i) {
    const TransformationMacro& m = gMacroTable.macros[i];
    const std::int16_t lastStep = m.steps ? m.lastStep : -1;
    w.Reals(&m.matrix.m[0][0], 16);
    w.Reals(&m.origin.x, 3);
    w.Name(m.name, kMacroNameSize);
    w.U8(m.style);
    w.U8(0);
    w.I16(lastStep);
    for (std::int16_t k = 0; k <= lastStep; ++k) {
      w.I16(m.steps[k].type);
      w.Reals(&m.steps[k].point.x, 3);
      w.Reals(m.steps[k].values, 3);
    }
  }
  w.I16(gMacroTable.unitSystem);
  for (std::int16_t slot : gMacroIconTable) w.I16(slot);
  w.Reals(gCustomViewAngles, 3);
  const std::int16_t profiles = gProfileTable.profiles ? gProfileTable.last : -1;
  w.I16(profiles);
  w.I16(gProfileTable.nameCounter);
  // The reader refuses the whole profile section when the selection lies beyond the last profile,
  // so such a selection is written as -1.
  w.I16(gProfileTable.current <= profiles ? gProfileTable.current : -1);
  w.I16(gProfileTable.unitSystem);
  for (std::int16_t i = 0; i <= profiles; ++i) {
    const ProfileRecord& p = gProfileTable.profiles[i];
    const std::int16_t lastPoint = p.points ? p.lastPoint : -1;
    w.I16(lastPoint);
    w.I16(p.kind);
    w.Reals(&p.width, 1);
    w.Reals(&p.height, 1);
    w.Name(p.name, kProfileNameSize);
    w.Reals(&p.aspect, 1);
    if (lastPoint >= 0) w.Reals(&p.points[0].x, 2 * (lastPoint + 1));
  }
  return w.ok() ? 0 : -36;
}

std::int16_t WriteExtensionsFileNamed(const char* name) {
  const std::string final = win32::HostPath(name);
  const std::string temporary = final + ".tmp";
  errno = 0;
  std::FILE* stream = std::fopen(temporary.c_str(), "wb");
  if (!stream) return errno ? CodeOfErrno(errno) : kNotFoundCode;
  // Done while the old file is still at its final path, before the rename replaces it.
  KeepReplacedFileMode(fileno(stream), final.c_str());
  std::int16_t err = WriteExtensionsFileStream(stream);
  // Writes may sit in the stream's buffer, so a full disk may show only at the flush or the close;
  // both are checked before the rename.
  if (std::fflush(stream) != 0 || std::ferror(stream)) err = -36;
  if (std::fclose(stream) != 0 && !err) err = -36;
  // Runs after the close and only without an error, so until then the old file is untouched. On
  // any error the temporary file is removed.
  if (!err && std::rename(temporary.c_str(), final.c_str()) != 0) err = CodeOfErrno(errno);
  if (err) std::remove(temporary.c_str());
  return err;
}

void WriteExtensionsFile() {
  const std::int16_t folder = UserFolder();
  // There is no falling back to the program's folder: without a user folder the failure is
  // reported as file not found.
  if (folder < 0) return ReportFileErrorForFile(kExtensionsRow, 1, -43);
  // An existing copy keeps the name it was found under.
  char name[256] = "";
  // With a null stream this only tests whether the file exists and fetches the spelling it was
  // found under; the file is closed again.
  if (OpenSupportFile(kExtensionsRow, kExtensionsNameIndex, folder, 0, 0, nullptr, "rb", nullptr, name, 0) != 0)
    std::snprintf(name, sizeof name, "%s", GetIndCString(gSupportNameList, kExtensionsNameIndex));
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  SetCurrentFolder(folder);
  const std::int16_t err = WriteExtensionsFileNamed(name);
  FlushVol(nullptr, folder);
  SetCurrentFolder(saved);
  if (err) ReportFileErrorForFile(kExtensionsRow, 1, err);
}

namespace {

constexpr std::int16_t kHeightsRow = -4;
constexpr std::int16_t kHeightsNameIndex = 4;
constexpr std::int32_t kHeightsVersion = 5;
constexpr double kInchesToCentimetres = 2.54000508;

bool ReadBytes(void* p, std::size_t n, std::FILE* stream) { return std::fread(p, 1, n, stream) == n; }

// A last index of -1 gives an empty range, which the sort leaves alone.
void SortDescending(double* values, std::int16_t last) {
  std::sort(values, values + last + 1, [](double a, double b) { return a > b; });
}

}  // namespace

// The index is checked before anything goes into list: 99 is accepted and 100 refused, where the
// extensions reader would skip the surplus. On a later failure list may be partly filled while
// *last is unchanged, so callers should pass a scratch array.
std::int16_t ReadHeightList(std::FILE* stream, std::int32_t realFormat, double* list, std::int16_t* last) {
  std::int16_t index = 0;
  if (!ReadBytes(&index, 2, stream)) return -39;
  if (gFileByteOrder != kLittleEndianFile) SwapInt16(&index);
  if (index < -1 || index >= kHeightListSize) return -1;
  const std::int32_t count = index + 1;
  if (realFormat == kRealFormatDouble) {
    if (!ReadBytes(list, static_cast<std::size_t>(count) * 8, stream)) return -39;
  } else if (std::int16_t err = ReadExtendedReals(list, count, stream)) {
    return err;
  }
  if (gFileByteOrder != kLittleEndianFile) SwapReal8Array(list, count);
  *last = index;
  return 0;
}

// Both lists are read into local arrays and copied over only when the whole file was sound, so a
// bad file changes nothing.
std::int16_t ReadHeightsFile(const unsigned char* name, std::int16_t folder) {
  const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  SetCurrentFolder(folder);
  std::FILE* stream = OpenHere(text, "rb");
  SetCurrentFolder(saved);
  if (!stream) return 0;
  const std::uint8_t savedOrder = gFileByteOrder;
  double lists[2][kHeightListSize];
  std::int16_t lasts[2] = {-1, -1};
  bool keep[2] = {false, false};
  bool ok = false;
  std::int32_t version = 0;
  std::int32_t format = kRealFormatExtended;
  std::uint8_t flag = 0;
  if (ReadBytes(&version, 4, stream)) {
    SwapInt32(&version);  // always big-endian
    // Files before version 5 have no order flag and are read as big-endian. From version 5 the
    // flag replaces this value before the format word and the lists are read.
    gFileByteOrder = 0;
    ok = version >= 1 && version <= kHeightsVersion;
    if (ok && version >= 5) {
      ok = ReadBytes(&flag, 1, stream);
      gFileByteOrder = flag;
    }
    if (ok && version >= 4) {
      ok = ReadBytes(&format, 4, stream);
      if (gFileByteOrder != kLittleEndianFile) SwapInt32(&format);
    }
    if (ok && version >= 3) {
      ok = ReadHeightList(stream, format, lists[0], &lasts[0]) == 0 &&
           ReadHeightList(stream, format, lists[1], &lasts[1]) == 0;
      keep[0] = keep[1] = ok;
    } else if (ok) {
      // Versions 1 and 2 hold a single list; version 2 puts a byte before it telling which one,
      // and version 1 is always the first list. The other list is not marked in keep and stays as
      // it is.
      std::uint8_t metric = 0;
      if (version == 2) ok = ReadBytes(&metric, 1, stream);
      const int which = metric == 1 ? 1 : 0;
      ok = ok && ReadHeightList(stream, format, lists[which], &lasts[which]) == 0;
      keep[which] = ok;
      // Only version 2 can get here, as metric stays 0 in version 1. A stored 10 becomes
      // 25.4000508.
      if (ok && which == 1)
        for (std::int16_t i = 0; i <= lasts[1]; ++i) lists[1][i] *= kInchesToCentimetres;
    }
  }
  gFileByteOrder = savedOrder;
  std::fclose(stream);
  if (!ok) return 0;
  for (int i = 0; i < 2; ++i) {
    if (!keep[i] || !gHeightLists[i].values) continue;
    std::memcpy(gHeightLists[i].values, lists[i], sizeof(double) * static_cast<std::size_t>(lasts[i] + 1));
    gHeightLists[i].last = lasts[i];
    if (gHeightLists[i].current > lasts[i]) gHeightLists[i].current = -1;
    SortDescending(gHeightLists[i].values, lasts[i]);
  }
  if (auto fn = gMenuUpdates->rebuildHeightsMenu) fn();
  return 1;
}

// A result of 0 stands for a cancelled dialog as well as for a file that could not be read.
std::int16_t AskReadHeightsFile() {
  SFReply reply{};
  AskOpenFileOfType(&reply, 0, nullptr, gSupportNameList, kHeightsNameIndex, nullptr, 2048, 13, kHeightsRow, -4000);
  if (!reply.good) return 0;
  return ReadHeightsFile(reply.fName, reply.vRefNum);
}

std::int16_t WriteHeightsFileNamed(const char* name) {
  const std::string final = win32::HostPath(name);
  const std::string temporary = final + ".tmp";
  errno = 0;
  std::FILE* stream = std::fopen(temporary.c_str(), "wb");
  if (!stream) return errno ? CodeOfErrno(errno) : kNotFoundCode;
  KeepReplacedFileMode(fileno(stream), final.c_str());
  // The version is big-endian and the format word after the order flag little-endian, which is why
  // the small number comes last in one and first in the other.
  const std::uint8_t header[9] = {0, 0, 0, kHeightsVersion, kLittleEndianFile, kRealFormatDouble, 0, 0, 0};
  bool ok = std::fwrite(header, 1, sizeof header, stream) == sizeof header;
  for (int i = 0; i < 2 && ok; ++i) {
    const HeightList& list = gHeightLists[i];
    const std::int16_t last = list.values ? list.last : -1;
    ok = std::fwrite(&last, 2, 1, stream) == 1;
    if (ok && last >= 0)
      ok =
          std::fwrite(list.values, 8, static_cast<std::size_t>(last + 1), stream) == static_cast<std::size_t>(last + 1);
  }
  // The call stands before "&& ok" so that it runs even after a failed write; the close below must
  // likewise happen in every case.
  ok = std::fflush(stream) == 0 && !std::ferror(stream) && ok;
  ok = std::fclose(stream) == 0 && ok;
  std::int16_t denied = 0;
  if (ok && std::rename(temporary.c_str(), final.c_str()) != 0) ok = false, denied = CodeOfErrno(errno);
  if (!ok) {
    std::remove(temporary.c_str());
    // An error from the rename is passed on as it is; any other failure is given as -36.
    return denied ? denied : -36;
  }
  return 0;
}

std::int16_t WriteHeightsFile() {
  SFReply reply{};
  AskSaveFileName(&reply, 0, nullptr, gSupportNameList, kHeightsNameIndex, nullptr, 2048, 14, kHeightsRow);
  if (!reply.good) return 0;
  std::int16_t saved = 0;
  GetCurrentFolder(&saved);
  SetCurrentFolder(reply.vRefNum);
  const std::string name(reinterpret_cast<const char*>(reply.fName + 1), reply.fName[0]);
  const std::int16_t err = WriteHeightsFileNamed(name.c_str());
  FlushVol(nullptr, reply.vRefNum);
  SetCurrentFolder(saved);
  // Reported after the folder is restored, so the report does not run with the chosen folder
  // current.
  if (err) {
    ReportFileErrorForFile(kHeightsRow, 1, err);
    return 0;
  }
  return 1;
}
