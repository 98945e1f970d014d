// Underlay images: a BMP or TARGA image lying in a window's view plane behind (or
// over) its grid, at a scale and origin in model units, or filling the drawing area
// of a 3D view. One record per window (the window record's underlay, null when
// none); a global record is the Underlay dialog's starting point for windows without.
#pragma once

#include <cstdint>

#include "base/filerefs.h"
#include "platform/win32/types.h"
#include "toolbox/quickdraw.h"
#include "toolbox/types.h"

struct WindowRecord;
struct EventRecord;

struct UnderlayRecord {
  std::int16_t onTop;       // 1 drawn after the grid and axes
  std::int16_t show;
  std::int16_t centred;     // the origin is the image's centre, else its top-left corner
  std::int16_t panScrolls;  // 0 with the underlay shown: a pan redraws the whole drawing area
  std::int16_t spareWord;   // only stored
  double scale;             // model length per image length
  double originH;
  double originV;
  GWorldPtr image;  // null when not loaded
  double extent[4];  // left, bottom, right, top in view-plane model units
  std::int16_t folder;
  FileRef file;
  OSType type;
  std::int16_t state;  // 0 not loaded, 2 loaded
  std::uint8_t views;  // 0 In Projection Views, 1 In 3D Views
  std::uint8_t match;  // Match Image Size To Underlay Size
};

constexpr std::int16_t kUnderlayLoaded = 2;
constexpr std::uint8_t kUnderlayInProjection = 0;
constexpr std::uint8_t kUnderlayIn3D = 1;

inline UnderlayRecord* WindowUnderlay(void* cell) { return static_cast<UnderlayRecord*>(cell); }

// Allocates the record when *record is null, then sets the initial values (the scale
// by the current unit system). 0 when there is no memory, else 1.
std::int16_t InitUnderlay(void** record);
// A record with its initial values at *place (null when memory is short).
void CreateUnderlayRecord(void** place);
// Frees the image world (state 0); nothing when none is held.
void UnloadUnderlayImage(UnderlayRecord* record);
// Unloads and frees the window's record.
void FreeUnderlay(std::int16_t slot);
// Width and height in model units from the image's pixels, the window's device
// resolution and the scale (each truncated to a whole number), placed by the origin.
void ComputeUnderlayExtent(const WindowRecord* window, UnderlayRecord* record);

// The largest scale or origin a stored record may hold, in model units.
constexpr double kUnderlayValueLimit = 1e15;
// An extent reaches past an origin at the limit by the widest image, whole units in 32 bits.
constexpr double kUnderlayExtentLimit = kUnderlayValueLimit + 4294967296.0;
// Whether a record read from a file holds a finite, positive scale and origins and an
// extent within the limit; one that does not is damage.
bool UnderlayValuesSound(const UnderlayRecord* record);

// The image dialog in the record's folder: 0, or -43 when cancelled.
std::int16_t SelectUnderlayFile(UnderlayRecord* record);
// Loads the image when the record exists and Show is on (0 otherwise), looking for a
// moved file in the project's folder and the support folder, then asking. 0 or the
// read error; imageRect, when given, gets the image's pixel rectangle.
std::int16_t LoadUnderlay(WindowRecord* window, void* record, Rect* imageRect);
// The file error alert for an image LoadUnderlay could not read (nothing for 0 or a
// user's stop).
void ReportUnderlayLoadError(const UnderlayRecord* record, std::int16_t err);
// Puts the extent into box (left, bottom, right, top), or grows box to hold it; 1
// when the underlay took part.
std::int16_t UnderlayExtents(std::int16_t slot, double box[4], std::int16_t replace);
