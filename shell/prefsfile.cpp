/*
 * Saves a project window's settings as the preferences file and reads that file back into the
 * defaults new projects start from. Both directions run through the same Transfer routines in one
 * fixed order: header, settings blocks, window setup, colours, units, underlay, lights, styles; a
 * change to one side has to be made on the other, behind a version test. The globals for byte
 * order, real format and long coordinates must agree with the header while the sections are
 * transferred. Writing first copies the window's settings into the defaults, so a save changes
 * these as well. Reading collects colours, units, underlay and lists in local copies and puts each
 * in place once it is complete.
 */
#include "shell/prefsfile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/busy.h"
#include "base/byteorder.h"
#include "base/errors.h"
#include "base/streams.h"
#include "base/units.h"
#include "base/unitsystems.h"
#include "files/fieldtransfer.h"
#include "files/namedlistrecords.h"
#include "files/objectrecords.h"
#include "files/projectsections.h"
#include "files/underlay.h"
#include "files/windowsetup.h"
#include "materials/styles.h"
#include "model/colors.h"
#include "model/namedlists.h"
#include "model/unitsystems.h"
#include "model/windows.h"
#include "platform/win32/paths.h"
#include "render/renderscene.h"
#include "shell/defaultsfile.h"
#include "shell/mainoptions.h"
#include "shell/settingsfile.h"
#include "shell/startup.h"
#include "shell/windowsetup.h"
#include "toolbox/files.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"
#include "tools/options/prefsdialogs.h"
#include "tools/options/unitsystems.h"
#include "ui/colorpalette.h"
#include "ui/stylepalettes.h"

namespace {

using Byte = std::uint8_t;

constexpr std::int16_t kSavePreferencesFailed = 33;
constexpr std::int16_t kLoadPreferencesFailed = 34;
// The smallest light and surface style a list section can hold.
constexpr std::int64_t kSmallestLight = 82;
constexpr std::int64_t kSmallestStyle = 1024;

// The default lists new projects copy; made here while their owners keep none.
NamedList* DefaultList(NamedList*& list, std::int32_t itemSize) {
  // The two lists are static, so a pointer handed out stays valid for the whole run, and later
  // calls return the same list. The item size alone tells them apart: whatever is not a light
  // counts as styles.
  if (!list) {
    static NamedList lights{}, styles{};
    list = itemSize == kLightItemSize ? &lights : &styles;
    InitNamedList(list, itemSize, nullptr);
  }
  return list;
}
NamedList* DefaultLights() { return DefaultList(gDefaultLightList, kLightItemSize); }
NamedList* DefaultStyles() { return DefaultList(gDefaultSurfaceStyleList, kSurfaceStyleItemSize); }

// The project file's record, as the settings section of this version stores it.
std::int16_t TransferProjectUnits(FieldTransfer& t, ModelingDefaults* units) {
  // Direction and stream come from t, so the one call serves saving and loading and the two can't
  // drift apart.
  return TransferModelingDefaults(units, kSettingsProjectVersion, t.op, t.stream);
}

bool UnitFormatSound(const UnitFormat& u) {
  // The finite tests refuse infinities and NaN, and an accuracy of 0 is refused too. Decimals may
  // run from 0 to 16, both ends included, so 17 fails.
  return u.unitType <= 1 && std::isfinite(u.accuracy) && u.accuracy > 0 && std::isfinite(u.angleAccuracy) &&
         u.angleAccuracy > 0 && u.lengthDecimals >= 0 && u.lengthDecimals <= 16 && u.angleDecimals >= 0 &&
         u.angleDecimals <= 16;
}

struct WriteContext {
  std::int16_t slot;
};

// Gathers the settings blocks with each unit system's defaults current in turn.
struct Blocks {
  Byte main[kMainOptionBlockSize];
  Byte render[kRenderDefaultsBlockSize];
  Byte english[kUnitSettingsBlockSize];
  Byte metric[kUnitSettingsBlockSize];
  Byte unitFormat[kUnitFormatRecordSize];
};

void GatherBlocks(Blocks* b) {
  PackUnitFormat(gDefaultUnitFormat, b->unitFormat);
  GatherMainOptionBlock(b->main);
  GatherBothUnitSettingsBlocks(b->english, b->metric);
  GatherRenderDefaultsBlock(b->render);
}

void ReplaceList(NamedList* target, NamedList* copy);

// A default list becomes a copy of the window's: made whole beside it first, then put in
// its place. 0, or the memory code with the default list as it was.
std::int16_t CopiedInto(const NamedList* source, NamedList* defaults) {
  NamedList copy;
  InitNamedList(&copy, defaults->itemSize, &defaults->callbacks);
  // A copy that ran out of memory may hold part of the items, so it is disposed of before
  // returning; the defaults have not been touched yet.
  if (CopyNamedList(source, &copy) != 0) {
    DisposeNamedList(&copy);
    return kReadMemoryCode;
  }
  ReplaceList(defaults, &copy);
  return 0;
}

std::int16_t WritePreferences(std::FILE* stream, void* context) {
  const std::int16_t slot = static_cast<WriteContext*>(context)->slot;
  WindowRecord& w = gWindowRecords[slot];
  // These three have to say the same as the header written next, because a reader sets them from
  // that header.
  gFileRealFormat = kRealFormatDouble;
  gFileByteOrder = kLittleEndianFile;
  gFileLongCoordinates = 1;
  std::int16_t err = WriteSettingsFileHeader(stream, kSettingsFileVersion, kRealFormatDouble, kSettingsProjectVersion,
                                             kLittleEndianFile, 1);
  if (err) return err;
  // Has to precede GatherBlocks, which packs gDefaultUnitFormat and not the window's format.
  if (w.unitFormat) gDefaultUnitFormat = *w.unitFormat;
  auto blocks = std::make_unique<Blocks>();
  GatherBlocks(blocks.get());
  err = TransferSettingsBlocks(blocks->main, blocks->render, blocks->english, blocks->metric, blocks->unitFormat,
                               WriteStream, stream, kSettingsFileVersion, kRealFormatDouble);
  if (err) return err;
  if (w.window) {
    // LocalToGlobal converts by the current port, so the window's port is made current for the two
    // corners and the former one is put back. The rectangle is stored in screen coordinates.
    GrafPtr saved = CurrentPort();
    Rect port{};
    GetPortRect(&port, w.window);
    SetPort(w.window);
    Point a{port.left, port.top}, b{port.right, port.bottom};
    LocalToGlobal(&a);
    LocalToGlobal(&b);
    w.defaultWindowRect = win32::RECT{a.h, a.v, b.h, b.v};
    SetPort(saved);
  }
  CopyViewSetupToTemplate(&w, gWindowTemplate);
  FieldTransfer t(WriteStream, stream);
  // Written ahead of the window setup so that a reader knows its layout; ReadProjectOptions
  // expects it from file version 23 on.
  std::int32_t setupVersion = kPrefsSetupVersion;
  if ((err = t.I32(&setupVersion))) return err;
  if ((err = TransferWindowSetup(slot, WriteStream, stream, kSettingsFileVersion, kPrefsSetupVersion,
                                 kSettingsProjectVersion, kRealFormatDouble)))
    return err;
  if (w.colorTable && gDefaultColorTable) CopyColorTable(w.colorTable, gDefaultColorTable);
  // Without a default colour table an empty one is written, which keeps the sections after it
  // where a reader looks for them.
  WindowColorTable empty{};
  WindowColorTable* table = gDefaultColorTable ? gDefaultColorTable : &empty;
  // The table goes out twice because the reader takes two from files above version 15.
  for (int i = 0; i < 2; ++i)
    if ((err = TransferColorTable(table, kRealFormatDouble, stream, WriteStream))) return err;
  if (w.project.unitSettings) gProjectUnitDefaults = *w.project.unitSettings;
  if ((err = TransferProjectUnits(t, &gProjectUnitDefaults))) return err;
  // The window's underlay becomes the defaults' record, without the image it holds.
  if (w.underlay && gGlobalUnderlay) {
    UnderlayRecord* defaults = WindowUnderlay(gGlobalUnderlay);
    *defaults = *WindowUnderlay(w.underlay);
    // The structure copy also copied the image pointer. Clearing it leaves the image to the
    // window's record alone.
    defaults->image = nullptr;
    defaults->state = 0;
  }
  UnderlayRecord underlay{};
  if (gGlobalUnderlay) {
    underlay = *WindowUnderlay(gGlobalUnderlay);
  } else {
    // InitUnderlay takes the address of a pointer to the record, hence the extra variable.
    void* fresh = &underlay;
    InitUnderlay(&fresh);
  }
  underlay.image = nullptr;
  if ((err = TransferUnderlayRecord(&underlay, WriteStream, stream))) return err;
  // Lights, then styles, each copied into the defaults first: copied whole into a new
  // list before it takes the old one's place, so that memory running out keeps the old.
  NamedList* lights = DefaultLights();
  // lastIndex is the highest index and not a number of items: 2 means three lights.
  std::int16_t count = w.lights ? static_cast<std::int16_t>(w.lights->lastIndex + 1) : 0;
  if ((err = t.I16(&count))) return err;
  if (w.lights && (err = CopiedInto(w.lights, lights))) return err;
  if (w.lightSettings) gDefaultLightSettings = *w.lightSettings;
  if ((err = WriteNamedList(lights, kCurrentObjectVersion, 0, stream, TransferLightRecord))) return err;
  // Only the three values and the level are stored; the sun is not, and ReadProjectOptions settles
  // it after loading.
  if ((err = t.I32s(gDefaultLightSettings.values, 3))) return err;
  if ((err = t.F32(&gDefaultLightSettings.level))) return err;
  NamedList* styles = DefaultStyles();
  count = w.surfaceStyles ? static_cast<std::int16_t>(w.surfaceStyles->lastIndex + 1) : 0;
  if ((err = t.I16(&count))) return err;
  // The length of the styles is known only after they are written, so a 0 holds its place and is
  // overwritten later. It is counted from the length field itself, four bytes included: a field at
  // 5000 and an end at 7052 give 2052.
  const long lengthAt = std::ftell(stream);
  std::int32_t length = 0;
  if ((err = t.I32(&length))) return err;
  if (w.surfaceStyles && (err = CopiedInto(w.surfaceStyles, styles))) return err;
  if ((err = WriteNamedList(styles, kCurrentObjectVersion, 0, stream, TransferSurfaceStyle))) return err;
  const long end = std::ftell(stream);
  if (lengthAt < 0 || end < 0) return ioErr;
  length = static_cast<std::int32_t>(end - lengthAt);
  if (std::fseek(stream, lengthAt, SEEK_SET) != 0 || (err = t.I32(&length))) return err ? err : ioErr;
  // Writing the length left the stream just behind that field; this moves it back to the end of
  // the data.
  if (std::fseek(stream, 0, SEEK_END) != 0) return ioErr;
  return 0;
}

// Reads a list of count items into a copy (made like the target) that the caller
// puts in place once everything that goes with it was read.
std::int16_t ReadListCopy(const NamedList* target, std::int16_t count, std::int32_t projectVersion,
                          std::FILE* stream, NamedItemRoutine item, std::int64_t smallest, NamedList* copy) {
  // Comes before the first return, so the caller can dispose of the copy after any error.
  InitNamedList(copy, target->itemSize, &target->callbacks);
  if (count < 0) return kDamagedDataCode;
  const std::int64_t remaining = StreamBytesRemaining(stream);
  // A damaged count is caught before memory is asked for: 1000 lights need at least 82000 bytes,
  // and fewer left in the file means damage. The product is formed in 64 bits, so it can't
  // overflow. A negative remainder skips the test.
  if (remaining >= 0 && count * smallest > remaining) return kDamagedDataCode;
  if (count > 0 && GrowNamedListStorage(copy, count, 1) != 0) return kReadMemoryCode;
  return ReadNamedList(copy, static_cast<std::int16_t>(projectVersion), count, 0, stream, item);
}

void ReplaceList(NamedList* target, NamedList* copy) {
  // The target keeps its address, so pointers to the list stay good, while its old items are
  // released.
  DisposeNamedList(target);
  *target = *copy;
  // The items now belong to the target. The copy is made empty so that disposing of it later can't
  // release them a second time.
  InitNamedList(copy, target->itemSize, &target->callbacks);
}

void StylesFromColors() {
  NamedList* styles = DefaultStyles();
  // The old styles go first; without a default colour table the list is left disposed of and no
  // styles are made.
  DisposeNamedList(styles);
  if (gDefaultColorTable) CreatePaletteSurfaceStyles(gDefaultColorTable, styles);
}

// Applies each section as soon as it has been read. An error ends the reading there, and sections
// already taken over stay in force: damaged lights, for example, don't bring back the former
// colours.
std::int16_t ReadProjectOptions(std::FILE* stream, const SettingsFileHeader& h, const Blocks& b) {
  const std::int32_t v = h.version;
  FieldTransfer t(ReadStream, stream);
  UnitFormat format = gDefaultUnitFormat;
  UnpackUnitFormat(b.unitFormat, &format);
  // An unsound format is passed over without an error: the default stays and reading goes on,
  // since the block was already read in full.
  if (UnitFormatSound(format)) {
    gDefaultUnitFormat = format;
    InstallUnitSystem(format.unitType);
  }
  std::int32_t setupVersion = kPrefsSetupDefaultVersion;
  std::int16_t err = 0;
  // Files before version 23 hold no setup version, so the default one set above stands for them.
  if (v >= 23 && (err = t.I32(&setupVersion))) return err;
  if ((err = TransferWindowSetup(-1, ReadStream, stream, v, setupVersion, h.secondWord, gFileRealFormat))) return err;
  if (gDefaultColorTable) {
    WindowColorTable table = *gDefaultColorTable;
    // Versions above 15 hold two tables, both read into the same record, so the second lands over
    // the first. Versions 14 and 15 hold one, and older files use the layout ReadOldColorTable
    // knows.
    if (v > 15) {
      err = TransferColorTable(&table, gFileRealFormat, stream, ReadStream);
      if (!err) err = TransferColorTable(&table, gFileRealFormat, stream, ReadStream);
    } else if (v >= 14) {
      err = TransferColorTable(&table, gFileRealFormat, stream, ReadStream);
    } else {
      err = ReadOldColorTable(&table, gFileRealFormat, stream, v);
    }
    if (err) return err;
    *gDefaultColorTable = table;
    if (gDefaultColorTable->palette) LoadBaseColors(gDefaultColorTable);
    UpdateColorsPalette();
  } else {
    return kParameterError;
  }
  ModelingDefaults units = gProjectUnitDefaults;
  if ((err = TransferProjectUnits(t, &units))) return err;
  gProjectUnitDefaults = units;
  // Read into a record of its own; the defaults take it only when it can be used.
  UnderlayRecord underlay{};
  void* fresh = &underlay;
  InitUnderlay(&fresh);
  if ((err = TransferUnderlayRecord(&underlay, ReadStream, stream))) return err;
  // An underlay that fails the check is dropped without ending the load, as its bytes have been
  // read and the next section can follow.
  if (gGlobalUnderlay && CheckUnderlayRead(&underlay) == 0) *WindowUnderlay(gGlobalUnderlay) = underlay;
  if (v <= 5) CreateGlobalUnderlay();
  // Files before version 16 end here for this routine: styles are made from the colours just read,
  // and the default lights stay as they are.
  if (v < 16) {
    StylesFromColors();
    return 0;
  }
  std::int32_t projectVersion = h.secondWord;
  // Versions 16 to 22 store the version of their list records here; from 23 on the header's value
  // is used.
  if (v < 23 && (err = t.I32(&projectVersion))) return err;
  // Checked before use, because ReadListCopy narrows the number to 16 bits.
  if (projectVersion < 0 || projectVersion > kCurrentObjectVersion) return kDamagedDataCode;
  std::int16_t count = 0;
  if ((err = t.I16(&count))) return err;
  NamedList lights{};
  err = ReadListCopy(DefaultLights(), count, projectVersion, stream, TransferLightRecord, kSmallestLight, &lights);
  // Starts from the settings in force, so the sun, which the file doesn't hold, is carried along
  // until ValidateSunLight looks at it.
  LightListSettings settings = gDefaultLightSettings;
  if (!err) err = t.I32s(settings.values, 3);
  if (!err) err = t.F32(&settings.level);
  // List and settings are judged together: an error in either leaves both defaults unchanged.
  if (err) {
    DisposeNamedList(&lights);
    return err;
  }
  ReplaceList(DefaultLights(), &lights);
  // The file keeps no sun: the one in force stays when it names a distant light of the
  // list read, else the first such light.
  ValidateSunLight(DefaultLights(), &settings);
  gDefaultLightSettings = settings;
  std::int32_t length = 0;
  // The length is read only to get past it; the count and the item routine decide how far the
  // styles reach.
  if ((err = t.I16(&count)) || (err = t.I32(&length))) return err;
  if (count <= 0) {
    StylesFromColors();
    return 0;
  }
  NamedList styles{};
  err = ReadListCopy(DefaultStyles(), count, projectVersion, stream, TransferSurfaceStyle, kSmallestStyle, &styles);
  if (err) {
    DisposeNamedList(&styles);
    return err;
  }
  ReplaceList(DefaultStyles(), &styles);
  return 0;
}

void ApplySystemOptions(const SettingsFileHeader& h, const Blocks& b) {
  // The first byte of the packed unit format tells the unit system: here and below, nonzero means
  // metric.
  ApplyMainOptionBlock(b.main, b.unitFormat[0]);
  if (h.version > 15) ApplyRenderDefaultsBlock(b.render);
  // The unit settings need the defaults of both systems to exist, so the step is left out before
  // they are built.
  if (UnitDefaultsBuilt()) {
    // Up to version 10 the file's settings are stored for one system only, the one its unit format
    // names; the other keeps its own. Later files fill both from their two blocks.
    if (h.version <= 10) {
      StoreUnitSettings(b.unitFormat[0] ? kMetricUnits : kEnglishUnits);
    } else {
      ApplyBothUnitSettingsBlocks(b.english, b.metric);
    }
    const UnitFormat* current = gCurrentUnitFormat ? gCurrentUnitFormat : &gDefaultUnitFormat;
    InstallUnitDefaults(current->unitType ? kMetricUnits : kEnglishUnits, 0);
  }
}

}  // namespace

std::string SettingsFilePath(std::int16_t folder, const char* name) {
  char path[512];
  // An empty string tells both callers that there is no usable path, either for want of a name or
  // because the folder couldn't be resolved. Folder and name are joined as they are, so the
  // folder's path has to end with its separator.
  if (!name || !name[0] || GetWorkingDirPath(path, folder) != noErr) return std::string();
  return win32::HostPath(std::string(path) + name);
}

std::int16_t SaveSettingsFile(std::int16_t folder, const char* name, SettingsWriter write, void* context) {
  const std::string target = SettingsFilePath(folder, name);
  if (target.empty()) return nsvErr;
  // The old file stays until the new one is complete.
  const std::string temporary = target + ".saving";
  errno = 0;
  // Everything is written to a file beside the target, in the same folder, which lets the rename
  // at the end put it in place without copying. The "+" allows reading too; the writer may seek
  // back, as WritePreferences does for its length.
  std::FILE* stream = std::fopen(temporary.c_str(), "wb+");
  if (!stream) return errno == ENOENT ? nsvErr : CodeOfErrno(errno);
  KeepReplacedFileMode(fileno(stream), target.c_str());
  std::setvbuf(stream, nullptr, _IOFBF, 32768);
  std::int16_t err = write(stream, context);
  // The first error is the one returned. Flush and close stand to the left of the tests of err, so
  // they run even after a failed write and the stream doesn't stay open.
  if (std::fflush(stream) != 0 && !err) err = CodeOfErrno(errno);
  if (std::ferror(stream) && !err) err = ioErr;
  if (std::fclose(stream) != 0 && !err) err = CodeOfErrno(errno);
  if (!err && std::rename(temporary.c_str(), target.c_str()) != 0) err = CodeOfErrno(errno);
  // Covers a failed rename as well, so no half-finished file is left beside the target.
  if (err) std::remove(temporary.c_str());
  return err;
}

std::int16_t OpenSettingsFile(std::int16_t folder, const char* name, std::FILE** stream) {
  *stream = nullptr;
  const std::string path = SettingsFilePath(folder, name);
  if (path.empty()) return kNotFoundCode;
  // Cleared so that a value from an earlier call isn't taken for this one's; an open that fails
  // without setting it counts as not found. On success the caller has to close the stream.
  errno = 0;
  *stream = std::fopen(path.c_str(), "rb");
  // Only a file that is not there is missing; one that is there but cannot be opened is an error.
  if (!*stream) return errno == ENOENT || errno == ENOTDIR || errno == 0 ? kNotFoundCode : CodeOfErrno(errno);
  std::setvbuf(*stream, nullptr, _IOFBF, 32768);
  return 0;
}

std::int16_t WritePreferencesFile(std::int16_t slot, DefaultsRecord* record) {
  // Wrong arguments return without a message; errors met after this point are reported to the
  // user.
  if (!record || !gWindowRecords || slot < 0 || slot >= gWindowSlotCount) return kParameterError;
  SpinBusyCursor(0);
  SetFileRefStandardFolder(record->preferencesFolder, &record->preferencesFile);
  char name[kFileRefBufferSize + 1] = {};
  std::int16_t err = GetFileRefName(&record->preferencesFile, name);
  if (!err) {
    WriteContext context{slot};
    err = SaveSettingsFile(record->preferencesFolder, name, WritePreferences, &context);
  }
  if (err) {
    // A folder the user may not write is named: it is what the user has to change.
    char folder[kFullPathLimit + 1] = {};
    if (GetWorkingDirPath(folder, record->preferencesFolder) != noErr) folder[0] = 0;
    ReportFileError(kSavePreferencesFailed, err, folder);
  }
  SpinBusyCursor(2);
  return err;
}

void InstallPreferencesFiles() {
  // Lets code that knows only gPreferencesFiles read, write and apply preferences through these
  // three routines.
  gPreferencesFiles.Install(
      {.read = ReadPreferencesFile, .write = WritePreferencesFile, .applyChoices = ApplyPreferencesChoices});
}

std::int16_t ReadPreferencesFile(DefaultsRecord* record) {
  if (!record) return kParameterError;
  SpinBusyCursor(0);
  char name[kFileRefBufferSize + 1] = {};
  std::int16_t err = GetFileRefName(&record->preferencesFile, name);
  std::FILE* stream = nullptr;
  if (!err) err = OpenSettingsFile(record->preferencesFolder, name, &stream);
  if (!err) {
    SettingsFileHeader h{};
    auto blocks = std::make_unique<Blocks>();
    err = ReadSettingsFileHeader(stream, &h);
    if (!err) {
      // Set from the header before the blocks are read, because the file may have another byte
      // order or real format than the one written today.
      gFileByteOrder = h.byteOrder;
      gFileRealFormat = h.firstWord;
      gFileLongCoordinates = h.secondFlag;
      std::memset(blocks.get(), 0, sizeof(Blocks));
      err = TransferSettingsBlocks(blocks->main, blocks->render, blocks->english, blocks->metric, blocks->unitFormat,
                                   ReadStream, stream, h.version, h.firstWord);
    }
    // The record decides separately whether system and project options come from this file. The
    // blocks are read in either case, since they lie before the project sections in the stream.
    if (!err && record->systemOptions == kOptionsPreferenceFile) ApplySystemOptions(h, *blocks);
    if (!err && record->projectOptions == kOptionsPreferenceFile) err = ReadProjectOptions(stream, h, *blocks);
    std::fclose(stream);
    // Put back to the current format after success and failure alike, so that no later transfer
    // inherits an old file's layout.
    gFileByteOrder = kLittleEndianFile;
    gFileRealFormat = kRealFormatDouble;
    gFileLongCoordinates = 1;
  }
  // A missing file is returned to the caller but not reported; other errors are shown.
  if (err && err != kNotFoundCode) ReportFileError(kLoadPreferencesFailed, err);
  return err;
}

std::int16_t ReadOldColorTable(WindowColorTable* table, std::int32_t realFormat, std::FILE* stream,
                               std::int32_t version) {
  const std::int32_t savedFormat = gFileRealFormat;
  // TransferColorTable gets the real format as an argument, but here the field transfer works by
  // the global, so it is set for this read and restored before the error is looked at.
  gFileRealFormat = realFormat;
  FieldTransfer t(ReadStream, stream);
  WindowColorTable read = *table;
  std::int16_t words[4];
  std::int16_t err = t.I16s(words, 4);
  double span = 0;
  if (!err) err = t.Real(&span);
  // Up to version 2 the file holds 46 entries, later 256, fixed colours first. Entries past the
  // table's room are still read and then dropped, so the stream stands at the next section
  // afterwards.
  const int entries = version <= 2 ? 46 : 256;
  for (int i = 0; !err && i < entries; ++i) {
    RGBColor c{};
    err = t.U16(&c.red);
    if (!err) err = t.U16(&c.green);
    if (!err) err = t.U16(&c.blue);
    if (!err) {
      if (i < kFixedColorCount)
        read.fixedColors[i] = c;
      else if (i - kFixedColorCount < kMaxColors)
        read.colors[i - kFixedColorCount] = c;
    }
  }
  gFileRealFormat = savedFormat;
  if (err) return err;
  const std::int16_t mode = words[1], count = words[2];
  // Mode, count and shades are taken together or not at all. When one is out of range, say a count
  // of 0, the table keeps its former settings and still receives the colours read.
  if ((mode == 4 || mode == 8 || mode == 16 || mode == 30 || mode == kExtendedColorMode) && count >= 1 &&
      count <= kMaxColors && span >= 0 && span <= 65535) {
    read.currentColor = words[0], read.colorMode = mode, read.colorCount = count, read.shades = words[3];
    read.shadeSpan = span;
  }
  *table = read;
  return 0;
}
