/*
 * Keeps the program's defaults between runs: LoadStartupDefaults fills the global records at
 * start-up, SaveStartupDefaults gathers the live settings back into them and writes them out, and
 * ApplyPreferencesChoices carries out a change of choices in between. Reading and writing go
 * through the same transfer helpers, so both directions share one field order. ReadDefaultsFile
 * works on copies and replaces the caller's records only after the whole file was read.
 * LoadStartupDefaults has to run first, since the others use the records it allocates, and
 * FreeStartupDefaults releases them with the font folder list.
 */
#include "shell/defaultsfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/busy.h"
#include "base/byteorder.h"
#include "base/dialogrunner.h"
#include "base/errors.h"
#include "base/filetypes.h"
#include "base/folders.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "files/fieldtransfer.h"
#include "files/objectrecords.h"
#include "materials/styles.h"
#include "model/colors.h"
#include "model/windows.h"
#include "render/renderscene.h"
#include "render/rendersettings.h"
#include "shell/mainoptions.h"
#include "shell/prefsfile.h"
#include "shell/startup.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/resources.h"
#include "toolbox/sound.h"
#include "tools/options/unitsystems.h"
#include "ui/colorpalette.h"
#include "ui/dialogkit.h"
#include "ui/palettewindows.h"
#include "ui/stylepalettes.h"
#include "ui/toolpalettes.h"

FolderSpec* gScratchFolderSpec = nullptr;
// The spec SaveStartupDefaults writes. It takes over the working spec only after a successful
// read; otherwise it keeps the start-up folder it was made with.
FolderSpec* gSavedScratchFolderSpec = nullptr;
// The option settings as they stood before the defaults file was read. ApplyPreferencesChoices
// goes back to them when the system choice changes to kOptionsDefaults.
std::uint8_t* gSystemOptionBlock = nullptr;
std::uint8_t* gSystemRenderDefaults = nullptr;

namespace {

using Byte = std::uint8_t;

constexpr std::int16_t kDefaultsFileRow = -10;
constexpr std::int16_t kStartupFailure = 911;
constexpr std::int16_t kShiftKey = 32;
constexpr std::int16_t kOptionKey = 34;
constexpr std::int64_t kFileRefStoredSize = 512;

// Set when start-up found a defaults file it could not read: Quit keeps that file
// under a backup name before writing a new one.
bool gDefaultsFileUnreadable = false;

// The resource string carries its length in the first byte, so 256 bytes hold the longest one, 255
// characters. The characters start at text + 1 and need no ending zero.
std::string SupportName(std::int16_t entry) {
  unsigned char text[256] = {};
  GetIndString(text, gSupportNameList, entry);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Each key is one bit: the number over 8 gives the byte, the remainder the bit. Key 34 is bit 2 of
// byte 4, key 32 is bit 0 of the same byte.
bool KeyDown(const KeyMap keys, std::int16_t key) { return (keys[key >> 3] >> (key & 7)) & 1; }


// Falls back to the default unit format while there is no current one, so a change to
// gDefaultUnitFormat can change the answer.
std::int16_t CurrentUnitSystem() {
  const UnitFormat* current = gCurrentUnitFormat ? gCurrentUnitFormat : &gDefaultUnitFormat;
  return current->unitType ? kMetricUnits : kEnglishUnits;
}

// The reset matters as much as the free: lastIndex -1 means no entries, and the null pointer lets
// the next realloc act as a first allocation.
void FreeFontFolders() {
  std::free(gFontFolders.entries);
  gFontFolders = FontFolderList{-1, 0, nullptr};
}

// Room for n entries; false without memory.
bool GrowFontFolders(FontFolderList* list, std::int16_t n) {
  if (n <= list->capacity) return true;
  // The result goes to a local pointer first because a failed realloc leaves the old block valid;
  // the list then still owns it. New entries are not initialised, so the caller must fill them
  // before raising lastIndex.
  auto* entries = static_cast<FontFolderEntry*>(std::realloc(list->entries, sizeof(FontFolderEntry) * n));
  if (!entries) return false;
  list->entries = entries;
  list->capacity = n;
  return true;
}

// The record head, the scratch spec and the font folder list, both directions.
std::int16_t TransferHead(FieldTransfer& t, DefaultsRecord* r) {
  // The order of these calls is the layout of the file. After the first error the remaining fields
  // are skipped and that error is returned.
  std::int16_t err = t.I32(&r->head);
  if (!err) err = t.FileReference(&r->preferencesFile);
  if (!err) err = t.I16(&r->systemOptions);
  if (!err) err = t.U8(&r->startupAction);
  if (!err) err = t.U8(&r->projectOptions);
  return err;
}

// The folder number and the allowed mask are not stored. After a read they still hold the caller's
// values until ResolveScratchFolder works out the folder again.
std::int16_t TransferFolderSpec(FieldTransfer& t, FolderSpec* s) {
  std::int16_t err = t.I32(&s->head);
  if (!err) err = t.I16(&s->choice);
  if (!err) err = t.FileReference(&s->ref);
  return err;
}

// Carries both records through the single context pointer that the writer callback receives.
struct WriteContext {
  DefaultsRecord* record;
  FolderSpec* scratch;
};

std::int16_t WriteDefaults(std::FILE* stream, void* context) {
  auto* c = static_cast<WriteContext*>(context);
  // These globals must agree with the header written just below; ReadDefaultsFile sets the same
  // three from the header it finds.
  gFileByteOrder = kLittleEndianFile;
  gFileRealFormat = kRealFormatDouble;
  gFileLongCoordinates = 1;
  FieldTransfer t(WriteStream, stream);
  std::int16_t err = WriteSettingsFileHeader(stream, kSettingsFileVersion, kSettingsProjectVersion,
                                             kRealFormatDouble, kLittleEndianFile, 1);
  if (!err) err = TransferHead(t, c->record);
  if (!err) err = TransferFolderSpec(t, c->scratch);
  // lastIndex is the index of the last entry, not a count: -1 gives 0 entries, 2 gives 3.
  std::int16_t count = static_cast<std::int16_t>(gFontFolders.lastIndex + 1);
  if (!err) err = t.I16(&count);
  for (std::int16_t i = 0; !err && i < count; ++i)
    err = t.FileReference(&gFontFolders.entries[i].ref);
  DefaultsRecord* r = c->record;
  if (!err)
    err = TransferSettingsBlocks(r->mainBlock, r->renderBlock, r->englishBlock, r->metricBlock, r->unitFormat,
                                 WriteStream, stream, kSettingsFileVersion, kRealFormatDouble);
  // The palette state goes last; ReadDefaultsFile looks for it only when the header's version is
  // 24.
  if (!err) err = WritePaletteState(stream);
  return err;
}

std::int16_t DataFolder(std::int16_t* folder) { return GetSystemFolder(folder); }

// Dialog 2941: the preferences file the choices name is missing; the user falls back
// to the defaults or picks another file.
void OfferSystemDefaults(DefaultsRecord* record) {
  char name[kFileRefBufferSize + 1] = {};
  GetFileRefName(&record->preferencesFile, name);
  unsigned char text[256] = {};
  // ParamText takes a string with a one-byte length, so a longer name is cut at 255 characters.
  const std::size_t n = std::strlen(name) < 255 ? std::strlen(name) : 255;
  text[0] = static_cast<unsigned char>(n);
  std::memcpy(text + 1, name, n);
  ParamText(text, nullptr, nullptr, nullptr);
  // The record is handed over through a global, and the earlier value is put back so that no
  // pointer to this record outlasts the dialog.
  DefaultsRecord* const saved = gMissingPreferencesRecord;
  gMissingPreferencesRecord = record;
  RunDialog(kUseSystemDefaultsDialog);
  gMissingPreferencesRecord = saved;
  EmptyParamTexts();
}

}  // namespace

// The caller owns the result and releases it with free. Without memory *out is null.
std::int16_t NewFolderSpec(FolderSpec** out, std::int16_t folder) {
  *out = static_cast<FolderSpec*>(std::calloc(1, sizeof(FolderSpec)));
  if (!*out) return memFullErr;
  FolderSpec& s = **out;
  s.head = 1;
  s.choice = 1;
  // One bit for each choice: 7 is binary 111, so choices 0, 1 and 2 are all allowed.
  // ResolveScratchFolder gives them their meaning: 0 the folder in the reference, 1 the start-up
  // folder, 2 the system folder.
  s.allowed = 7;
  s.folder = folder;
  InitFileRef(&s.ref);
  SetFileRefStandardFolder(folder, &s.ref);
  return 0;
}

// *out is set only on success; on a failure the half-built record is freed here and the caller's
// pointer stays as it was.
std::int16_t SetDefaultPreferencesFileSpec(DefaultsRecord** out, std::int16_t folder) {
  auto* r = static_cast<DefaultsRecord*>(std::calloc(1, sizeof(DefaultsRecord)));
  if (!r) return memFullErr;
  r->head = 1;
  r->systemOptions = kOptionsDefaults;
  r->projectOptions = kOptionsDefaults;
  r->startupAction = 0;
  r->preferencesFolder = folder;
  InitFileRef(&r->preferencesFile);
  char name[300] = {};
  std::string base = SupportName(kSupportPreferencesFile);
  // The buffer is zeroed and longer than the 250 characters copied, which leaves an ending zero
  // and room for the extension.
  std::strncpy(name, base.c_str(), 250);
  AppendFileTypeExtension(name, -1, -9);
  std::int16_t err = SetFileRefName(&r->preferencesFile, name);
  if (!err) err = SetFileRefStandardFolder(folder, &r->preferencesFile);
  if (err) {
    std::free(r);
    return err;
  }
  *out = r;
  return 0;
}

// Only a lack of memory is an error. When no font folder is found the list is simply empty, with
// room for four entries, and the result is still 0.
std::int16_t BuildFontFolderList(std::int16_t addDefault) {
  FreeFontFolders();
  if (!GrowFontFolders(&gFontFolders, 4)) return memFullErr;
  if (!addDefault) return 0;
  std::int16_t system = 0, fonts = 0;
  if (GetSystemFolder(&system) != noErr) return 0;
  if (FindSubFolder("FONTS", system, &fonts) != noErr && FindSubFolder("PSFONTS", system, &fonts) != noErr) return 0;
  FontFolderEntry& e = gFontFolders.entries[0];
  InitFileRef(&e.ref);
  SetFileRefStandardFolder(fonts, &e.ref);
  e.folder = fonts;
  gFontFolders.lastIndex = 0;
  return 0;
}

void ResolveScratchFolder(FolderSpec* spec) {
  const auto allowed = [spec](int choice) { return (spec->allowed >> choice) & 1; };
  // The choice is checked before it is used as a shift count.
  if (spec->choice < 0 || spec->choice > 2 || !allowed(spec->choice)) spec->choice = allowed(1) ? 1 : allowed(2) ? 2 : 0;
  // The user's own folder is checked only when there is another choice to fall back to. With bit 0
  // alone allowed, the spec is left as it is.
  if (spec->choice == 0 && (allowed(1) || allowed(2))) {
    std::int16_t folder = 0;
    if (CheckFileRefFolder(&spec->ref, &folder) == 0) {
      spec->folder = folder;
      return;
    }
    ShowAlert(kCustomScratchAlert, 1);
    spec->choice = allowed(1) ? 1 : 2;
  }
  if (spec->choice == 0) return;
  std::int16_t folder = gStartupFolder;
  // The start-up folder is assigned again on failure, whatever the failed call left in the
  // variable.
  if (spec->choice == 2 && GetSystemFolder(&folder) != noErr) folder = gStartupFolder;
  spec->folder = folder;
  SetFileRefStandardFolder(folder, &spec->ref);
}

std::int16_t ReadDefaultsFile(DefaultsRecord* record, FolderSpec* scratch, const char* name, std::int16_t folder) {
  SpinBusyCursor(0);
  std::FILE* stream = nullptr;
  std::int16_t err = OpenSettingsFile(folder, name, &stream);
  // Nothing was opened, so there is nothing to close and the caller's records are untouched.
  if (err) return err;
  SettingsFileHeader h{};
  err = ReadSettingsFileHeader(stream, &h);
  // Everything is read into copies that replace the live records only when whole.
  auto r = std::make_unique<DefaultsRecord>(*record);
  FolderSpec s = *scratch;
  FontFolderList fonts{-1, 0, nullptr};
  if (!err) {
    // The fields that follow are read in the format the header announces, not in the one this
    // program writes.
    gFileByteOrder = h.byteOrder;
    gFileRealFormat = h.secondWord;
    gFileLongCoordinates = h.secondFlag;
    FieldTransfer t(ReadStream, stream);
    err = TransferHead(t, r.get());
    if (!err) err = TransferFolderSpec(t, &s);
    std::int16_t count = 0;
    if (!err) err = t.I16(&count);
    // Checks the count against what is left in the file before allocating for it: 3 entries need
    // 1536 bytes. The stored size is 64 bits wide, so the product cannot overflow.
    if (!err && (count < 0 || !t.Fits(count * kFileRefStoredSize))) err = kDamagedDataCode;
    if (!err && count > 0 && !GrowFontFolders(&fonts, count)) err = memFullErr;
    for (std::int16_t i = 0; !err && i < count; ++i) {
      InitFileRef(&fonts.entries[i].ref);
      // -1 marks a folder not found yet. If it is still -1 at the next write, WriteDefaultsFile
      // stores the reference just as it was read.
      fonts.entries[i].folder = -1;
      err = t.FileReference(&fonts.entries[i].ref);
      if (!err) fonts.lastIndex = i;
    }
    if (!err)
      err = TransferSettingsBlocks(r->mainBlock, r->renderBlock, r->englishBlock, r->metricBlock, r->unitFormat,
                                   ReadStream, stream, h.version, h.secondWord);
    // Unlike the records, the palette state has no copy here, which is why the error path below
    // counts the tools again for this version.
    if (!err && h.version == 24) err = ReadPaletteState(-1, stream);
  }
  std::fclose(stream);
  // Put back on success and on error alike, because these globals outlast the call.
  gFileByteOrder = kLittleEndianFile;
  gFileRealFormat = kRealFormatDouble;
  gFileLongCoordinates = 1;
  if (err) {
    std::free(fonts.entries);
    if (h.version == 24) CountAllPaletteTools();
    return err;
  }
  // Out-of-range choices become the defaults. The project choice has only two valid values, so
  // anything but the preferences file counts as defaults.
  if (r->systemOptions < 0 || r->systemOptions > 2) r->systemOptions = kOptionsDefaults;
  if (r->projectOptions != kOptionsPreferenceFile) r->projectOptions = kOptionsDefaults;
  // A reference keeps its name at the buffer's end, after the zero that ends its folder:
  // one without that zero names nothing.
  for (FileRef* ref : {&r->preferencesFile, &s.ref})
    if (!std::memchr(ref->buffer, 0, sizeof ref->buffer)) InitFileRef(ref);
  *record = *r;
  *scratch = s;
  FreeFontFolders();
  // The global list takes over the entries, so they must not be freed here; the old ones went just
  // before.
  gFontFolders = fonts;
  CountAllPaletteTools();
  EnsureVisiblePopoutChoices();
  std::int16_t number = 0;
  // The folder number is not in the file. When the folder cannot be found, the record keeps the
  // number it had before the read.
  if (CheckFileRefFolder(&record->preferencesFile, &number) == 0) record->preferencesFolder = number;
  for (std::int16_t i = 0; i <= gFontFolders.lastIndex; ++i)
    if (CheckFileRefFolder(&gFontFolders.entries[i].ref, &number) == 0) gFontFolders.entries[i].folder = number;
  ResolveScratchFolder(scratch);
  return 0;
}

std::int16_t WriteDefaultsFile(DefaultsRecord* record, FolderSpec* scratch, const char* name, std::int16_t folder) {
  SpinBusyCursor(0);
  SetFileRefStandardFolder(record->preferencesFolder, &record->preferencesFile);
  // Choice 0 is the user's own folder, and its reference is written unchanged; for the others it
  // is rebuilt from the folder number.
  if (scratch->choice != 0) SetFileRefStandardFolder(scratch->folder, &scratch->ref);
  for (std::int16_t i = 0; i <= gFontFolders.lastIndex; ++i)
    if (gFontFolders.entries[i].folder >= 0) SetFileRefStandardFolder(gFontFolders.entries[i].folder, &gFontFolders.entries[i].ref);
  WriteContext context{record, scratch};
  const std::int16_t err = SaveSettingsFile(folder, name, WriteDefaults, &context);
  SpinBusyCursor(2);
  return err;
}

void ApplyDefaultsRecordBlocks(const DefaultsRecord* record) {
  ApplyMainOptionBlock(record->mainBlock, record->unitFormat[0]);
  ApplyRenderDefaultsBlock(record->renderBlock);
  // The unit settings can be applied only once the unit defaults exist; before that, only the main
  // and render blocks take effect.
  if (!UnitDefaultsBuilt()) return;
  ApplyBothUnitSettingsBlocks(record->englishBlock, record->metricBlock);
  // A current unit format decides the system; without one, the first byte of the stored format
  // does, nonzero meaning 1.
  InstallUnitDefaults(gCurrentUnitFormat ? CurrentUnitSystem() : (record->unitFormat[0] ? 1 : 0), 0);
}

// The reverse of ApplyDefaultsRecordBlocks, except that unitFormat is not filled here;
// LoadStartupDefaults packs it separately.
void GatherDefaultsRecordBlocks(DefaultsRecord* record) {
  GatherMainOptionBlock(record->mainBlock);
  GatherRenderDefaultsBlock(record->renderBlock);
  GatherBothUnitSettingsBlocks(record->englishBlock, record->metricBlock);
}

void LoadStartupDefaults() {
  FreeStartupDefaults();
  gSystemOptionBlock = static_cast<Byte*>(std::calloc(1, kMainOptionBlockSize));
  gSystemRenderDefaults = static_cast<Byte*>(std::calloc(1, kRenderDefaultsBlockSize));
  if (!gSystemOptionBlock || !gSystemRenderDefaults) FatalError(memFullErr, kStartupFailure);
  // Must come before the defaults file is read and applied, or the way back to the initial
  // settings would be lost.
  GatherMainOptionBlock(gSystemOptionBlock);
  GatherRenderDefaultsBlock(gSystemRenderDefaults);
  std::int16_t data = gStartupFolder;
  if (DataFolder(&data) != noErr) data = gStartupFolder;
  std::int16_t err = NewFolderSpec(&gScratchFolderSpec, gStartupFolder);
  if (!err) err = NewFolderSpec(&gSavedScratchFolderSpec, gStartupFolder);
  if (!err) err = BuildFontFolderList(1);
  if (!err) err = SetDefaultPreferencesFileSpec(&gDefaultsRecord, data);
  if (err) FatalError(err, kStartupFailure);
  DefaultsRecord* record = gDefaultsRecord;
  bool read = false, preferencesMissing = false;
  gDefaultsFileUnreadable = false;
  KeyMap keys{};
  GetKeys(keys);
  // Holding both keys skips the defaults file, with two beeps as a sign. The record is then filled
  // from the live settings, and since the file does not count as unreadable, Quit writes over it
  // without a backup.
  if (KeyDown(keys, kShiftKey) && KeyDown(keys, kOptionKey)) {
    SysBeep(2);
    SysBeep(2);
  } else if (DataFolder(&data) == noErr) {
    err = ReadDefaultsFile(record, gScratchFolderSpec, SupportName(kSupportDefaultsFile).c_str(), data);
    read = err == 0;
    // A missing file is no error: the program goes on with its initial settings and reports
    // nothing.
    if (err && err != kNotFoundCode) {
      // It is there but cannot be used: say so, and keep it at Quit.
      gDefaultsFileUnreadable = true;
      ReportFileErrorNamed(kDefaultsFileRow, SupportName(kSupportDefaultsFile).c_str(), 0, err);
    }
  }
  if (read) {
    *gSavedScratchFolderSpec = *gScratchFolderSpec;
    if (record->systemOptions == kOptionsPreferenceFile || record->projectOptions == kOptionsPreferenceFile) {
      std::int16_t folder = 0;
      const bool folderFound = CheckFileRefFolder(&record->preferencesFile, &folder) == 0;
      // Set beforehand so that a missing folder takes the same path as a missing file.
      err = kNotFoundCode;
      if (folderFound) {
        record->preferencesFolder = folder;
        err = ReadPreferencesFile(record);
        SpinBusyCursor(2);
      }
      // Other read errors were reported by the reader.
      if (err == kNotFoundCode) {
        preferencesMissing = true;
        OfferSystemDefaults(record);
      }
    }
    // The stored blocks go live only for this choice; otherwise they just stay in the record.
    if (record->systemOptions == kOptionsPreviousRun) ApplyDefaultsRecordBlocks(record);
  }
  // Here the record follows the live settings, not the other way round, so that it does not hold
  // blocks that are not in effect.
  if (!read || preferencesMissing) {
    PackUnitFormat(gDefaultUnitFormat, record->unitFormat);
    GatherDefaultsRecordBlocks(record);
  }
  gStartupAction = record->startupAction;
  SelectBusyCursorSet();
}

std::int16_t SaveStartupDefaults() {
  DefaultsRecord* record = gDefaultsRecord;
  // Fails before LoadStartupDefaults has run or after FreeStartupDefaults, so saving has to come
  // before freeing.
  if (!record || !gSavedScratchFolderSpec) return kParameterError;
  GatherDefaultsRecordBlocks(record);
  record->startupAction = gStartupAction;
  std::int16_t folder = 0;
  if (std::int16_t err = DataFolder(&folder)) return err;
  const std::string name = SupportName(kSupportDefaultsFile);
  if (gDefaultsFileUnreadable) {
    // The file that could not be read is kept aside; when it cannot be, it is not written over.
    const std::string path = SettingsFilePath(folder, name.c_str());
    std::error_code ignored;
    // Looks at the entry itself, so a link whose target is gone still counts as there. Without an
    // entry there is nothing to rename, and the write goes ahead.
    const bool there = std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
    if (!path.empty() && there && std::rename(path.c_str(), (path + ".bak").c_str()) != 0) {
      const std::int16_t err = CodeOfErrno(errno);
      ReportFileErrorNamed(kDefaultsFileRow, name.c_str(), 1, err);
      return err;
    }
    // Cleared once the old file is out of the way, so a second save does not rename the newly
    // written file over the backup.
    gDefaultsFileUnreadable = false;
  }
  const std::int16_t err = WriteDefaultsFile(record, gSavedScratchFolderSpec, name.c_str(), folder);
  // The program is ending: a defaults file it could not write is said now or never.
  if (err) ReportFileErrorNamed(kDefaultsFileRow, name.c_str(), 1, err);
  return err;
}

void ApplyPreferencesChoices(DefaultsRecord* record, std::int16_t reload, std::int16_t oldSystem,
                             std::int16_t oldProject) {
  if (!record) return;
  const bool fromFile =
      record->systemOptions == kOptionsPreferenceFile || record->projectOptions == kOptionsPreferenceFile;
  // The file is read again on request or when a choice has just changed to it. If both choices
  // already named it and reload is 0, nothing is read.
  if (fromFile && (reload || (record->systemOptions == kOptionsPreferenceFile && oldSystem != kOptionsPreferenceFile) ||
                   (record->projectOptions == kOptionsPreferenceFile && oldProject != kOptionsPreferenceFile))) {
    const std::int16_t err = ReadPreferencesFile(record);
    SpinBusyCursor(2);
    if (err == kNotFoundCode) OfferSystemDefaults(record);
  }
  if (record->systemOptions != oldSystem) {
    if (record->systemOptions == kOptionsDefaults) {
      if (gSystemOptionBlock) ApplyMainOptionBlock(gSystemOptionBlock, record->unitFormat[0]);
      if (gSystemRenderDefaults) ApplyRenderDefaultsBlock(gSystemRenderDefaults);
      UnitFormat format = gDefaultUnitFormat;
      UnpackUnitFormat(record->unitFormat, &format);
      // The stored format replaces the default only if its values are usable; an accuracy of 0,
      // for instance, leaves gDefaultUnitFormat alone.
      if (format.unitType <= 1 && format.accuracy > 0 && format.angleAccuracy > 0) gDefaultUnitFormat = format;
      // The unit-dependent settings of both systems come back to their built-in values too.
      BuildUnitDefaults();
      // Has to follow the assignment above, since CurrentUnitSystem may answer from
      // gDefaultUnitFormat.
      InstallUnitSystem(CurrentUnitSystem());
    } else if (record->systemOptions == kOptionsPreviousRun) {
      // Any answer but 1 leaves the live settings alone, though the choice in the record stays
      // changed.
      if (ShowAlert(kRestoreOptionsAlert, 1) == 1) ApplyDefaultsRecordBlocks(record);
    }
  }
  if (record->projectOptions != oldProject) {
    if (record->projectOptions == kOptionsDefaults) {
      InitWindowTemplate();
      InitTemplateRenderRecords();
      ResetGlobalUnderlay();
      if (gDefaultColorTable) LoadDefaultColorPalette(gDefaultColorTable);
      MakeDefaultLights();
      LoadDefaultSurfaceStyles();
    }
    RefreshAllListPalettes();
    SelectBusyCursorSet();
  }
  UpdateColorsPalette();
}

// Freeing null does nothing and the pointers are cleared, so this can run twice, and
// LoadStartupDefaults can call it before the first allocation.
void FreeStartupDefaults() {
  std::free(gDefaultsRecord);
  std::free(gScratchFolderSpec);
  std::free(gSavedScratchFolderSpec);
  std::free(gSystemOptionBlock);
  std::free(gSystemRenderDefaults);
  gDefaultsRecord = nullptr;
  gScratchFolderSpec = gSavedScratchFolderSpec = nullptr;
  gSystemOptionBlock = gSystemRenderDefaults = nullptr;
  FreeFontFolders();
}
