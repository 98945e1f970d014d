/*
 * Moves window set-ups between WindowRecord and a stream, in the layout of a given record version.
 * The transfer methods serve both directions, and the order of their calls is the file layout, so
 * a step moved or added without a version test breaks stored files. WriteWindowSetups walks the
 * ring of windows; ReadWindowSetups fills the given window first and takes a free slot for a
 * further record. Render settings pass through a byte image with fixed offsets. A record that was
 * read is checked against a Fallback taken from the window beforehand.
 */
#include "files/windowsetup.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "base/busy.h"
#include "base/errors.h"
#include "base/filerefs.h"
#include "base/windowservices.h"
#include "files/fieldtransfer.h"
#include "files/objectrecords.h"
#include "files/readchecks.h"
#include "files/storedstyles.h"
#include "files/underlay.h"
#include "model/colors.h"
#include "model/projection.h"
#include "model/redrawsettings.h"
#include "model/stripstate.h"
#include "model/windows.h"
#include "toolbox/quickdraw.h"
#include "toolbox/windows.h"

namespace {

using Byte = std::uint8_t;

// Offsets in the render settings' stored image.
constexpr int kRulerFlagsAt = 678;
// The ruler parts follow each other without a gap: four bytes of flags end at 682, two reals at
// 698, two more at 714 and four 16-bit words at 722. As 682 is no multiple of eight, the reals are
// copied with memcpy and not reached through a double pointer.
constexpr int kRulerOriginAt = 682;  // horizontal, vertical
constexpr int kRulerModuleAt = 698;
constexpr int kRulerDivisionsAt = 714;  // four 16-bit
constexpr int kRulerEnd = 722;
constexpr int kShaderLayerAt = 38;
// The stored size counts what follows it in the head: 12 bytes, 14 bytes and the shader layer.
// That is 12 + 14 + 606 = 632, or 12 + 14 + 134 = 160 in the older form, so head and layer sizes
// have to change together.
constexpr std::int32_t kHeadSize = 632;
constexpr std::int32_t kOldHeadSize = 160;
constexpr std::int32_t kOldShaderLayerSize = 134;
constexpr int kShaderLayerSize = 606;


constexpr double kOldSmoothingAngle = 2.443460952792061;  // 140 degrees
constexpr double kTinyRect = 0.0001;
// The file-error alert's operation "reading/writing to data file".
constexpr std::int16_t kUnderlayReadOperation = 9;

WindowRecord& Win(std::int16_t slot) { return gWindowRecords[slot]; }

bool Positive(double v) { return std::isfinite(v) && v > 0; }

// The window's ruler settings are the render settings' ruler part, field by field.
void RulerFieldsToImage(const WindowRecord& w, Byte* image) {
  const RulerSettings& r = w.rulers;
  std::memcpy(image + kRulerFlagsAt, &r.flags, 4);
  std::memcpy(image + kRulerOriginAt, r.origin, 16);
  std::memcpy(image + kRulerModuleAt, r.module, 16);
  std::memcpy(image + kRulerDivisionsAt, r.divisions, 4);
  std::memcpy(image + kRulerDivisionsAt + 4, r.subdivisions, 4);
}

// The mirror of RulerFieldsToImage: an offset or length changed in one must change in the other,
// or a window reads back different rulers from those it wrote.
void RulerFieldsFromImage(WindowRecord& w, const Byte* image) {
  RulerSettings& r = w.rulers;
  std::memcpy(&r.flags, image + kRulerFlagsAt, 4);
  std::memcpy(r.origin, image + kRulerOriginAt, 16);
  std::memcpy(r.module, image + kRulerModuleAt, 16);
  std::memcpy(r.divisions, image + kRulerDivisionsAt, 4);
  std::memcpy(r.subdivisions, image + kRulerDivisionsAt + 4, 4);
}

// The render fields of window set-up records before record version 17.
struct OldRenderFields {
  double reals[2];
  std::int16_t word;
  std::int16_t words[2];
  double smoothingAngle;  // radians
};

// What a record's fields that index or divide fall back to.
struct Fallback {
  std::int16_t kind;
  std::int16_t inputPlane;
  std::int16_t projectionKind;
  std::int16_t standardView;
  double viewRect[4];
  Rect frame;
  double gridModule[3];
  double gridDivisions[3];
  double snapModule[3];
  double displayScale;
  double rulerModule[2];
  std::int32_t redrawInterval;
};

// Has to run before TransferWindowSetup, which overwrites the record in place. Kind and input
// plane are brought into range here; the other values are copied as the window holds them. Without
// redraw settings the interval falls back to 1.
Fallback TakeFallback(const WindowRecord& w) {
  Fallback f{};
  f.kind = w.kind == kSecondWindowKind ? kSecondWindowKind : kModelWindowKind;
  f.inputPlane = w.inputPlane >= 0 && w.inputPlane <= 3 ? w.inputPlane : 0;
  f.projectionKind = w.projectionKind;
  f.standardView = w.standardView;
  std::memcpy(f.viewRect, w.viewRect, sizeof f.viewRect);
  f.frame = w.defaultWindowRect;
  std::memcpy(f.gridModule, w.gridModule, sizeof f.gridModule);
  std::memcpy(f.gridDivisions, w.gridDivisions, sizeof f.gridDivisions);
  std::memcpy(f.snapModule, w.snapModule, sizeof f.snapModule);
  f.displayScale = w.displayScale;
  std::memcpy(f.rulerModule, w.rulers.module, sizeof f.rulerModule);
  f.redrawInterval = w.redrawSettings ? w.redrawSettings->interval : 1;
  return f;
}

bool RectMeetsScreen(const Rect& r) {
  // Stored corners can be anything: a window lies within the 16-bit coordinates of the
  // screen, and its size is taken only then.
  for (const std::int32_t c : {r.left, r.top, r.right, r.bottom})
    if (c < INT16_MIN || c > INT16_MAX) return false;
  // With all corners inside 16 bits these differences cannot overflow. A window under 32 units
  // wide or high is refused, as is one whose corners are swapped, since its size comes out
  // negative.
  if (r.right - r.left < 32 || r.bottom - r.top < 32) return false;
  Rect screen{};
  GetMainScreenRect(&screen);
  // When the screen has no usable size there is nothing to compare with, and the rectangle is
  // accepted.
  if (screen.right <= screen.left || screen.bottom <= screen.top) return true;
  return r.left < screen.right && r.right > screen.left && r.top < screen.bottom && r.bottom > screen.top;
}

// Repairs a record just read, field by field, so one bad value costs only that value and not the
// whole window. It relies on the Fallback from the same slot, taken before the read.
void CheckRecordFields(WindowRecord& w, const Fallback& f) {
  if (w.kind != kModelWindowKind && w.kind != kSecondWindowKind) w.kind = f.kind;
  if (w.inputPlane < 0 || w.inputPlane > 3) w.inputPlane = f.inputPlane;
  // An unknown view number becomes -1, which is outside the projection views numbered from 0.
  if (w.standardView < -1 || w.standardView > 3) w.standardView = -1;
  const std::int16_t p = w.projectionKind;
  if (p != 0 && p != 1 && p != 2 && p != 4) w.projectionKind = f.projectionKind;
  for (int i = 0; i < 8; ++i) {
    // The stream fills only seven of these eight entries; the eighth is checked along with them.
    if (w.stripChoices[i] < 0 || w.stripChoices[i] > 15) w.stripChoices[i] = 0;
    if (w.stripStates[i] < -2 || w.stripStates[i] > 2) w.stripStates[i] = 1;
  }
  const double* r = w.viewRect;
  bool rectSound = true;
  for (int i = 0; i < 4; ++i) rectSound = rectSound && std::isfinite(r[i]);
  // The rectangle is replaced as a whole, since mixing stored and former sides could again give
  // one without width or height. The negated comparisons treat equal sides as bad too.
  if (!rectSound || !(r[2] > r[0]) || !(r[3] > r[1])) std::memcpy(w.viewRect, f.viewRect, sizeof w.viewRect);
  if (!RectMeetsScreen(w.defaultWindowRect)) w.defaultWindowRect = f.frame;
  for (int i = 0; i < 3; ++i) {
    // Zero, negative, infinite and NaN steps are all refused, and each axis falls back on its own.
    if (!Positive(w.gridModule[i])) w.gridModule[i] = f.gridModule[i];
    if (!Positive(w.gridDivisions[i])) w.gridDivisions[i] = f.gridDivisions[i];
    if (!Positive(w.snapModule[i])) w.snapModule[i] = f.snapModule[i];
  }
  if (!Positive(w.displayScale)) w.displayScale = f.displayScale;
  for (int i = 0; i < 2; ++i)
    if (!Positive(w.rulers.module[i])) w.rulers.module[i] = f.rulerModule[i];
  if (w.redrawSettings && w.redrawSettings->interval < 1) w.redrawSettings->interval = f.redrawInterval;
  // A plane's code is its index in the array, whatever the file said.
  for (std::int16_t k = 0; k < 4; ++k) w.planes[k].planeCode = k;
  // The kept view blocks: one without width or height switches the display option off.
  for (const double* block : w.viewBlocks)
    if (!(block[2] - block[0] >= kTinyRect) || !(block[3] - block[1] >= kTinyRect)) w.setupKept.displayOption = 0;
}

// The first record into the given window, every further one into a window of the same project.
void AfterRecord(std::int16_t slot, bool first) {
  WindowRecord& w = Win(slot);
  // Nothing the window projected before holds for the file's objects. The project's
  // counters were emptied by the opener before the read: reset here they would drop
  // objects or nodes of a file that lists them before its window set-ups.
  FreeProjectionCache(slot);
  SpinBusyCursor(0);
  w.displayMode = kDisplayWireFrame;
  // Only the first record loads the base colours: the further windows belong to the same project,
  // and need no second load.
  if (first && w.colorTable && w.colorTable->palette) LoadBaseColors(w.colorTable);
  w.recomputeDisplay = 2;
}

std::int32_t Get32(const Byte* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
double GetF64(const Byte* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}

// An axis line as stored, at its place in a record read whole.
std::int16_t ReadStoredAxisLine(StoredRecord& s, std::size_t at) {
  // Two window points of 8 bytes each and twelve reals make 16 + 96 = 112 bytes.
  std::int16_t err = s.WindowPoint(at);
  if (!err) err = s.WindowPoint(at + 8);
  if (!err) err = s.Reals(at + 16, 12);
  return err;
}

void AxisLineFromImage(const Byte* p, AxisLineRecord* line) {
  line->windowStart = Point{Get32(p), Get32(p + 4)};
  line->windowEnd = Point{Get32(p + 8), Get32(p + 12)};
  // The twelve reals are four points of three coordinates, 24 bytes apart, in this order.
  ModelPoint* points[4] = {&line->viewStart, &line->viewEnd, &line->worldStart, &line->worldEnd};
  for (int i = 0; i < 4; ++i) std::memcpy(points[i], p + 16 + 24 * i, 24);
}

}  // namespace

// A read collects the line in a local image and fills *line only after all the fields have come
// in, so a failure leaves the line unchanged. Writing takes the fields straight from the record,
// in the same order.
std::int16_t TransferAxisLine(AxisLineRecord* line, StreamOperation op, std::FILE* stream) {
  FieldTransfer t(op, stream);
  if (t.reading) {
    Byte image[kStoredAxisLineSize] = {};
    StoredRecord s(t, image, sizeof image);
    if (std::int16_t err = ReadStoredAxisLine(s, 0)) return err;
    s.Finish(SwapAxisLineRecord);
    AxisLineFromImage(image, line);
    return 0;
  }
  std::int16_t err = t.WindowPoint(&line->windowStart);
  if (!err) err = t.WindowPoint(&line->windowEnd);
  if (!err) err = t.Point3(&line->viewStart);
  if (!err) err = t.Point3(&line->viewEnd);
  if (!err) err = t.Point3(&line->worldStart);
  if (!err) err = t.Point3(&line->worldEnd);
  return err;
}

// The stored plane is a 2-byte code, two blocks of 16 reals at 2 and 130, three axis lines from
// 258, and two sets of 6 reals at 594 and 642. The lines take 3 * 112 = 336 bytes, which leads
// from 258 exactly to 594. As with an axis line, the plane is filled only after the whole read
// succeeded.
std::int16_t TransferReferencePlane(ReferencePlane* plane, StreamOperation op, std::FILE* stream) {
  FieldTransfer t(op, stream);
  if (t.reading) {
    Byte image[kStoredReferencePlaneSize] = {};
    StoredRecord s(t, image, sizeof image);
    std::int16_t err = s.Bytes(0, 2);
    if (!err) err = s.Reals(2, 16);
    if (!err) err = s.Reals(130, 16);
    for (int k = 0; !err && k < 3; ++k) err = ReadStoredAxisLine(s, 258 + kStoredAxisLineSize * k);
    if (!err) err = s.Reals(594, 6);
    if (!err) err = s.Reals(642, 6);
    if (err) return err;
    s.Finish(SwapReferencePlaneRecord);
    std::memcpy(&plane->planeCode, image, 2);
    std::memcpy(&plane->equations[0][0], image + 2, 128);
    std::memcpy(&plane->planeToWorld.m[0][0], image + 130, 128);
    for (int k = 0; k < 3; ++k) AxisLineFromImage(image + 258 + kStoredAxisLineSize * k, &plane->axes[k]);
    std::memcpy(plane->workingGridExtents, image + 594, 48);
    std::memcpy(plane->gridExtents, image + 642, 48);
    return 0;
  }
  std::int16_t err = t.I16(&plane->planeCode);
  if (!err) err = t.Reals(&plane->equations[0][0], 16);
  if (!err) err = t.Reals(&plane->planeToWorld.m[0][0], 16);
  for (int k = 0; !err && k < 3; ++k) err = TransferAxisLine(&plane->axes[k], op, stream);
  if (!err) err = t.Reals(plane->workingGridExtents, 6);
  if (!err) err = t.Reals(plane->gridExtents, 6);
  return err;
}

std::int16_t TransferPerspectiveFields(WindowRecord* w, StreamOperation op, std::FILE* stream) {
  FieldTransfer t(op, stream);
  if (t.reading) {
    // The camera block without its spin, which the records keep apart.
    Byte image[kStoredCameraBlockSize] = {};
    StoredRecord s(t, image, sizeof image);
    // Sixteen reals: four single values, then four points of three coordinates starting at byte
    // 32. The write branch sends the same sixteen in the same order.
    if (std::int16_t err = s.Reals(0, 16)) return err;
    s.Finish(SwapCameraBlock);
    w->hither = GetF64(image);
    w->yon = GetF64(image + 8);
    w->viewAngle = GetF64(image + 16);
    w->verticalAngle = GetF64(image + 24);
    ModelPoint* points[4] = {&w->centreOfInterest, &w->viewPoint, &w->perspectivePoints[0], &w->perspectivePoints[1]};
    for (int i = 0; i < 4; ++i) std::memcpy(points[i], image + 32 + 24 * i, 24);
    return 0;
  }
  std::int16_t err = t.Real(&w->hither);
  if (!err) err = t.Real(&w->yon);
  if (!err) err = t.Real(&w->viewAngle);
  if (!err) err = t.Real(&w->verticalAngle);
  if (!err) err = t.Point3(&w->centreOfInterest);
  if (!err) err = t.Point3(&w->viewPoint);
  if (!err) err = t.Point3(&w->perspectivePoints[0]);
  if (!err) err = t.Point3(&w->perspectivePoints[1]);
  return err;
}

// Transfers the part of the render settings that comes before the head, chiefly the rulers. The
// leading word and two reals have no place in the image: they are written as zeros and dropped on
// reading, but must be passed to keep the stream in step.
std::int16_t TransferRenderValues(RenderSettingsImage* settings, std::int16_t r, StreamOperation op, std::FILE* stream) {
  FieldTransfer t(op, stream);
  Byte* image = settings->image;
  std::int16_t word = 0;
  double reals[2] = {0, 0};
  std::int16_t err = t.I16(&word);
  if (!err) err = t.Reals(reals, 2);
  if (err) return err;
  if (t.reading) {
    StoredRecord s(t, image, kRenderSettingsImageSize);
    // The flags are a 16-bit value in records before version 18 and take four bytes from then on.
    err = r >= 18 ? s.Bytes(kRulerFlagsAt, 4) : s.Short32(kRulerFlagsAt);
    if (!err) err = s.Reals(kRulerOriginAt, 2);
    if (!err && r >= 21) {
      // The stream holds the divisions before the module, although the module comes first in the
      // image. The write branch below follows the same order.
      err = s.Bytes(kRulerDivisionsAt, 8);
      if (!err) err = s.Reals(kRulerModuleAt, 2);
    }
    if (!err) s.Finish(SwapRenderSettingsRecord);
    return err;
  }
  {
    if (r >= 18) {
      err = t.At<std::int32_t>(image, kRulerFlagsAt);
    } else {
      std::int32_t flags;
      std::memcpy(&flags, image + kRulerFlagsAt, 4);
      err = t.I16Into32(&flags);
      if (!err) std::memcpy(image + kRulerFlagsAt, &flags, 4);
    }
  }
  if (!err) err = t.RealAt(image, kRulerOriginAt);
  if (!err) err = t.RealAt(image, kRulerOriginAt + 8);
  if (!err && r >= 21) {
    for (int i = 0; !err && i < 4; ++i) err = t.At<std::int16_t>(image, kRulerDivisionsAt + 2 * i);
    if (!err) err = t.RealAt(image, kRulerModuleAt);
    if (!err) err = t.RealAt(image, kRulerModuleAt + 8);
  }
  return err;
}

// Runs after TransferRenderValues, whose rulers are already in the image and must survive here.
// The size in the stream tells whether the head has the form this version expects; if it differs,
// the head is passed over and the read still succeeds.
std::int16_t TransferRenderSettingsHead(RenderSettingsImage* settings, std::int16_t r, StreamOperation op,
                                        std::FILE* stream) {
  FieldTransfer t(op, stream);
  Byte* image = settings->image;
  const std::int32_t expected = r >= 21 ? kHeadSize : kOldHeadSize;
  std::int32_t size = expected;
  // A head of another size is skipped and the settings start fresh; the ruler part read
  // before the head stays.
  auto otherHead = [&]() -> std::int16_t {
    // A negative size cannot be skipped, so it counts as damage.
    if (size < 0) return kDamagedDataCode;
    if (std::int16_t err = t.Skip(size)) return err;
    Byte rulers[kRulerEnd - kRulerFlagsAt];
    std::memcpy(rulers, image + kRulerFlagsAt, sizeof rulers);
    InitRenderSettingsImage(settings);
    std::memcpy(image + kRulerFlagsAt, rulers, sizeof rulers);
    return 0;
  };
  if (t.reading) {
    StoredRecord s(t, image, kRenderSettingsImageSize);
    std::int16_t err = s.Bytes(0, 8);
    if (!err) err = t.I32(&size);
    if (err) return err;
    if (size != expected) return otherHead();
    const std::int32_t stored = r >= 21 ? kShaderLayerSize : kOldShaderLayerSize;
    // Bytes 20 to 23 of the image are not in the stream, hence the jump from 8 + 12 = 20 to 24.
    // They keep the value they had.
    err = s.Bytes(8, 12);
    if (!err) err = s.Bytes(24, 14);
    if (!err) err = s.Bytes(kShaderLayerAt, static_cast<std::size_t>(stored));
    if (err) return err;
    // An older layer fills 134 of 606 bytes. The other 472 are cleared, so that nothing from the
    // former settings is left behind the data just read.
    s.Zero(kShaderLayerAt + stored, static_cast<std::size_t>(kShaderLayerSize - stored));
    s.Finish(SwapRenderSettingsRecord);
    UpgradeShaderLayer(image + kShaderLayerAt);
    return 0;
  }
  std::int16_t err = t.At<std::int32_t>(image, 0);
  if (!err) err = t.At<std::int16_t>(image, 4);
  if (!err) err = t.At<std::int16_t>(image, 6);
  if (!err) err = t.I32(&size);
  if (err) return err;
  if (size != expected) return otherHead();
  err = t.At<std::int32_t>(image, 8);
  if (!err) err = t.At<std::int16_t>(image, 12);
  if (!err) err = t.At<std::int16_t>(image, 14);
  if (!err) err = t.At<std::int32_t>(image, 16);
  for (int i = 0; !err && i < 3; ++i) err = t.At<std::int16_t>(image, 24 + 2 * i);
  if (!err) err = t.At<std::int32_t>(image, 30);
  if (!err) err = t.At<std::int32_t>(image, 34);
  if (err) return err;
  return t.Bytes(image + kShaderLayerAt, kShaderLayerSize);
}

namespace {

// The extras as this system writes them, field by field.
std::int16_t WriteRenderExtras(FieldTransfer& t, Byte* image, std::int16_t r) {
  // The six fields from 658 take 20 bytes and end at 678, where the rulers begin; those were
  // already sent by TransferRenderValues, so the next field is at 722.
  std::int16_t err = t.At<std::int32_t>(image, 658);
  if (!err) err = t.At<std::int32_t>(image, 662);
  if (!err) err = t.At<std::int32_t>(image, 666);
  if (!err) err = t.At<std::int16_t>(image, 670);
  if (!err) err = t.At<std::int16_t>(image, 672);
  if (!err) err = t.At<std::int32_t>(image, 674);
  if (!err) err = t.At<std::int32_t>(image, 722);
  for (int i = 0; !err && i < 3; ++i) err = t.At<std::int16_t>(image, 726 + 2 * i);
  // The nine reals at 766 go out before the fields at 748, because the stream follows the order in
  // which versions 19 and 20 added them and not the image's offsets.
  for (int i = 0; !err && r >= 19 && i < 9; ++i) err = t.RealAt(image, 766 + 8 * i);
  if (!err && r >= 20) {
    err = t.At<std::int16_t>(image, 748);
    if (!err) err = t.RealAt(image, 750);
    if (!err) err = t.RealAt(image, 758);
  }
  return err;
}

}  // namespace

std::int16_t TransferRenderExtras(RenderSettingsImage* settings, std::int16_t r, StreamOperation op, std::FILE* stream) {
  FieldTransfer t(op, stream);
  Byte* image = settings->image;
  if (t.reading) {
    StoredRecord s(t, image, kRenderSettingsImageSize);
    std::int16_t err = s.Bytes(658, 20);
    if (!err) err = s.Bytes(722, 4);
    if (!err) err = s.Bytes(726, 6);
    if (!err && r >= 19) err = s.Reals(766, 9);
    if (!err && r >= 20) {
      err = s.Bytes(748, 2);
      if (!err) err = s.Reals(750, 2);
    }
    if (err) return err;
    s.Finish(SwapRenderSettingsRecord);
    // From version 20 on the fields at 748, 750 and 758 came from the stream. Older records go on
    // to have them derived below.
    if (r >= 20) return 0;
  } else {
    std::int16_t err = WriteRenderExtras(t, image, r);
    if (err || r >= 20) return err;
  }
  // The words at 726 and 728 are divided by 72 to give the reals at 750 and 758, and the 72 is
  // kept beside them at 748: a word of 144 becomes 2.0. On reading this must follow Finish, so
  // that the words are used as swapped.
  std::int16_t a, b;
  std::memcpy(&a, image + 726, 2);
  std::memcpy(&b, image + 728, 2);
  const std::int16_t dots = 72;
  const double x = a / 72.0, y = b / 72.0;
  std::memcpy(image + 748, &dots, 2);
  std::memcpy(image + 750, &x, 8);
  std::memcpy(image + 758, &y, 8);
  return 0;
}

namespace {

// Offsets in the underlay record as stored.
constexpr std::size_t kUnderlayScaleAt = 10;
// Three reals from 10 end at 34, yet the extent starts at 38. That gap, and those at 70 and 588,
// are not in the stream and stay zero in the image.
constexpr std::size_t kUnderlayExtentAt = 38;
constexpr std::size_t kUnderlayFileAt = 72;
constexpr std::size_t kUnderlayTypeAt = 584;
constexpr std::size_t kUnderlayViewsAt = 590;

// The stored record in the file's order: the fields at their places, then one swap.
std::int16_t ReadStoredUnderlay(FieldTransfer& t, UnderlayRecord* u) {
  // Fields arrive in stream order, which differs from their order in the image: type and views
  // come before the file reference and the reals. The record's image, folder and state are not set
  // here; CheckUnderlayRead sees to them.
  Byte image[kStoredUnderlaySize] = {};
  StoredRecord s(t, image, sizeof image);
  std::int16_t err = s.Bytes(0, 10);
  if (!err) err = s.Bytes(kUnderlayTypeAt, 4);
  if (!err) err = s.Bytes(kUnderlayViewsAt, 2);
  if (!err) err = s.Bytes(kUnderlayFileAt, 6 + kFileRefBufferSize);
  if (!err) err = s.Reals(kUnderlayScaleAt, 3);
  if (!err) err = s.Reals(kUnderlayExtentAt, 4);
  if (err) return err;
  s.Finish(SwapUnderlayRecord);
  std::int16_t words[5];
  std::memcpy(words, image, sizeof words);
  u->onTop = words[0], u->show = words[1], u->centred = words[2], u->panScrolls = words[3], u->spareWord = words[4];
  double reals[3];
  std::memcpy(reals, image + kUnderlayScaleAt, sizeof reals);
  u->scale = reals[0], u->originH = reals[1], u->originV = reals[2];
  std::memcpy(u->extent, image + kUnderlayExtentAt, sizeof u->extent);
  std::memcpy(&u->file.kind, image + kUnderlayFileAt, 2);
  std::memcpy(&u->file.folder, image + kUnderlayFileAt + 2, 4);
  std::memcpy(u->file.buffer, image + kUnderlayFileAt + 6, kFileRefBufferSize);
  std::memcpy(&u->type, image + kUnderlayTypeAt, 4);
  u->views = image[kUnderlayViewsAt];
  u->match = image[kUnderlayViewsAt + 1];
  return 0;
}

}  // namespace

std::int16_t TransferUnderlayRecord(UnderlayRecord* u, StreamOperation op, std::FILE* stream) {
  FieldTransfer t(op, stream);
  if (t.reading) return ReadStoredUnderlay(t, u);
  // The file reference is what gets stored, not the folder number, so it is brought up to date
  // with the record's folder before it is written.
  SetFileRefStandardFolder(u->folder, &u->file);
  std::int16_t err = t.I16(&u->onTop);
  if (!err) err = t.I16(&u->show);
  if (!err) err = t.I16(&u->centred);
  if (!err) err = t.I16(&u->panScrolls);
  if (!err) err = t.I16(&u->spareWord);
  if (!err) err = t.U32(&u->type);
  if (!err) err = t.U8(&u->views);
  if (!err) err = t.U8(&u->match);
  if (!err) err = t.I16(&u->file.kind);
  if (!err) err = t.I32(&u->file.folder);
  if (!err) err = t.Bytes(u->file.buffer, sizeof u->file.buffer);
  if (!err) err = t.Real(&u->scale);
  if (!err) err = t.Real(&u->originH);
  if (!err) err = t.Real(&u->originV);
  if (!err) err = t.Reals(u->extent, 4);
  return err;
}

std::int16_t CheckUnderlayRead(UnderlayRecord* u) {
  // A scale or a place that cannot be is damage.
  if (!UnderlayValuesSound(u)) {
    ReportFileError(kUnderlayReadOperation, kDamagedDataCode);
    return kDamagedDataCode;
  }
  // An image and a loaded state never come from the file; LoadUnderlay has to load the picture
  // anew.
  u->image = nullptr;
  u->state = 0;
  std::int16_t folder = 0;
  // If the stored folder cannot be resolved, the record keeps the folder it already has, which for
  // a new record is the support folder.
  if (CheckFileRefFolder(&u->file, &folder) == 0) u->folder = folder;
  return 0;
}

std::int16_t TransferUnderlay(std::int16_t slot, StreamOperation op, std::FILE* stream) {
  WindowRecord& w = Win(slot);
  FieldTransfer t(op, stream);
  if (!t.reading) {
    // One byte tells whether a record follows, so a window without an underlay takes just that
    // byte.
    Byte present = w.underlay ? 1 : 0;
    std::int16_t err = t.U8(&present);
    if (err || !present) return err;
    return TransferUnderlayRecord(WindowUnderlay(w.underlay), op, stream);
  }
  Byte present = 0;
  // A flag that cannot be read, or is not 1, means no underlay and leaves the window's present one
  // alone. It is not passed on as an error.
  if (t.U8(&present) || present != 1) return 0;
  FreeUnderlay(slot);
  CreateUnderlayRecord(&Win(slot).underlay);
  UnderlayRecord* u = WindowUnderlay(Win(slot).underlay);
  if (!u) return 0;
  // The window opens without an underlay it cannot use.
  if (TransferUnderlayRecord(u, op, stream) || CheckUnderlayRead(u)) FreeUnderlay(slot);
  return 0;
}

// Transfers one complete set-up, where r is the version of the record and each test on r says
// since when, or until when, a field exists. The window must already have its project, named views
// and named planes, since some fields go through those pointers. A failure part way leaves the
// fields transferred so far in the record.
std::int16_t TransferWindowSetup(std::int16_t slot, std::int16_t r, StreamOperation op, std::FILE* stream) {
  WindowRecord& w = Win(slot);
  FieldTransfer t(op, stream);
  std::int16_t err = 0;
// Leaves the method at the first error. It expands to a bare if, so an else after an unbraced STEP
// would bind to that if and not to the version test.
#define STEP(call) \
  if ((err = (call))) return err
  STEP(t.I16(&w.kind));
  STEP(t.I16s(w.stripChoices, 7));
  STEP(t.I16s(w.stripStates, 7));
  STEP(t.Reals(w.viewRect, 4));
  STEP(t.Reals(w.worldExtent, 6));
  if (r < 7) STEP(t.Skip(216));
  STEP(t.WindowRect(&w.drawingRect));
  STEP(t.WindowRect(&w.defaultWindowRect));
  STEP(t.Reals(w.gridModule, 3));
  STEP(t.Reals(w.gridDivisions, 3));
  STEP(t.Reals(w.snapModule, 3));
  STEP(t.Reals(w.viewAngles, 3));
  if (r < 7) STEP(t.Skip(1440));
  STEP(t.I16s(w.planeDisplay, 4));
  STEP(t.I16(&w.inputPlane));
  STEP(t.I16(&w.activePlane));
  STEP(t.I16(&w.planeWord));
  STEP(t.I16(&w.gridSnap));
  STEP(t.I16(&w.gridSnap));
  STEP(t.I16(&w.objectSnap));
  STEP(t.I16(&w.directionSnap));
  STEP(t.I16(&w.projectionKind));
  if (r < 9) STEP(t.Skip(2));
  STEP(t.I16(&w.standardView));
  // Three words with no field of their own: written as zeros, and dropped when read.
  std::int16_t zeros[3] = {0, 0, 0};
  STEP(t.I16s(zeros, 3));
  STEP(t.I16(&w.viewWords[0]));
  if (r < 4) STEP(t.Skip(7));
  STEP(t.Real(&w.displayScale));
  if (r < 9) STEP(t.Skip(12));
  if (r < 7) STEP(t.Skip(36));
  STEP(TransferPerspectiveFields(&w, op, stream));
  if (r >= 1) STEP(t.Real(&w.spin));
  // Five words are passed over to stay in step, but only the first two are used. They go to the
  // project, which the windows share.
  if (r < 2 && t.reading) {
    std::int16_t counters[5];
    STEP(t.I16s(counters, 5));
    *w.project.currentGroup = counters[0];
    *w.project.workingGroup = counters[1];
  }
  if (r >= 3) {
    STEP(t.U8(&w.clipHitherYon));
    STEP(t.U8(&w.modeOptions[2]));
  }
  std::uint8_t ignored = 0;
  if (r >= 4) {
    STEP(t.U8(&w.setupKept.displayOption));
    STEP(t.U8(&w.negativeSide));
    if (r < 16) STEP(t.U8(&ignored));
  }
  OldRenderFields old{};
  // Records before version 13 carry no smoothing angle, so this value stands for them in the
  // conversion below.
  old.smoothingAngle = kOldSmoothingAngle;
  if (r >= 5) {
    if (r < 16) {
      STEP(t.Reals(old.reals, 2));
      STEP(t.I16(&old.word));
      STEP(t.U8(&w.modeOptions[0]));
      STEP(t.I16s(old.words, 2));
    } else {
      STEP(t.U8(&w.modeOptions[0]));
    }
    STEP(t.Reals(&w.viewBlocks[0][0], 12));
  }
  if (r >= 6) {
    STEP(t.Bytes(w.setupKept.displayOptions, 2));
    if (r < 16) STEP(t.U8(&ignored));
  }
  if (r >= 7) {
    for (AxisLineRecord& line : w.worldAxes) STEP(TransferAxisLine(&line, op, stream));
    for (ReferencePlane& plane : w.planes) STEP(TransferReferencePlane(&plane, op, stream));
  }
  if (r >= 8) STEP(t.U8(&w.hideGhosted));
  if (r >= 10) {
    WindowSetupKept& k = w.setupKept;
    STEP(t.I16(&k.settingA));
    STEP(t.U8(&k.byteA));
    STEP(t.Reals(k.realsA, 2));
    STEP(t.I16(&k.settingB));
    STEP(t.Bytes(k.bytesB, 2));
  }
  if (r >= 11) STEP(t.U8(&w.setupKept.displayOptionC));
  if (r >= 12) STEP(t.I16(&w.arbitraryPlaneFlag));
  if (r >= 13) {
    WindowSetupKept& k = w.setupKept;
    STEP(t.I16(&k.settingC));
    STEP(t.Bytes(k.bytesC, 2));
    STEP(t.I32(&k.valueC));
    STEP(t.Real(&k.realC));
    double smoothing = 0;
    STEP(t.Real(&smoothing));
    // The real is present from version 13 on, but only versions 13 to 16 use it here. From 17 on
    // the render settings come from their own blocks.
    if (r < 17) old.smoothingAngle = smoothing;
  }
  if (r >= 14) {
    // The two selections go through a local pair, because they lie in separate lists but are
    // stored side by side. Whether they fit the lists is checked later, in CheckReadWindowLists.
    std::int16_t current[2] = {w.namedViews->currentItem, w.namedPlanes->currentItem};
    STEP(t.I16s(current, 2));
    w.namedViews->currentItem = current[0];
    w.namedPlanes->currentItem = current[1];
  }
  if (r >= 15 && w.redrawSettings) {
    STEP(t.I16(&w.redrawSettings->flags));
    STEP(t.I32(&w.redrawSettings->interval));
  } else if (r >= 15) {
    // Without redraw settings the fields still have to pass, or everything after them would shift.
    // Reading throws them away, and writing sends 0 and 1.
    RedrawSettings none{0, 1};
    STEP(t.I16(&none.flags));
    STEP(t.I32(&none.interval));
  }
  RenderSettingsImage* settings = WindowRenderSettingsImage(slot);
  if (!settings) return kParameterError;
  if (r >= 17) {
    if (!t.reading) {
      // The window's own fields are the current values, so the image is refreshed from them before
      // it is written. After a read the copy goes the other way.
      RulerFieldsToImage(w, settings->image);
      StoreRenderSettingsInImage(slot);
    }
    STEP(TransferRenderValues(settings, r, op, stream));
    STEP(TransferRenderSettingsHead(settings, r, op, stream));
    STEP(TransferRenderExtras(settings, r, op, stream));
    if (t.reading) {
      RulerFieldsFromImage(w, settings->image);
      LoadRenderSettingsFromImage(slot);
    }
  } else if (t.reading) {
    // Versions below 17 have no render blocks. Both settings start from their initial values, and
    // the conversion then applies the few old fields gathered above, some of them still at zero or
    // the default angle in early versions.
    InitRenderSettings(&w.renderSettings);
    InitShadedRenderSettings(&w.shadedSettings);
    ConvertOldRenderSettings(old.words[0], old.word, old.words[1], old.smoothingAngle, old.reals[0], old.reals[1], 4, 4,
                             &w.renderSettings, &w.shadedSettings);
    StoreRenderSettingsInImage(slot);
    // These versions store no rulers either, so the image takes the window's present ones and the
    // two agree.
    RulerFieldsToImage(w, settings->image);
  }
  if (r >= 22) TransferUnderlay(slot, op, stream);
#undef STEP
  return 0;
}

std::int16_t WriteWindowSetups(std::int16_t window, std::FILE* stream, std::int32_t* count) {
  FieldTransfer t(WriteStream, stream);
  std::int32_t version = kWindowSetupVersion;
  *count = 0;
  if (std::int16_t err = t.I32(&version)) return err;
  // The walk starts at the window before the given one and follows previousWindow round the ring,
  // so the given window is written last. A window alone in its ring is its own predecessor and is
  // written once.
  const std::int16_t stop = Win(window).previousWindow;
  std::int16_t slot = stop;
  // The slot count bounds the walk, so a ring that never returns to its start cannot loop forever.
  for (std::int16_t n = 0; n < gWindowSlotCount; ++n) {
    WindowRecord& w = Win(slot);
    ++*count;
    if (w.window) {
      Rect frame{};
      GetPortRect(&frame, w.window);
      // LocalToGlobal converts from the current port's coordinates, so the window's port must be
      // set first. The stored rectangle thus follows where the window stands on the screen now.
      SetPort(w.window);
      Point topLeft{frame.left, frame.top}, bottomRight{frame.right, frame.bottom};
      LocalToGlobal(&topLeft);
      LocalToGlobal(&bottomRight);
      w.defaultWindowRect = Rect{topLeft.h, topLeft.v, bottomRight.h, bottomRight.v};
    }
    if (std::int16_t err = TransferWindowSetup(slot, kWindowSetupVersion, WriteStream, stream)) return err;
    SpinBusyCursor(0);
    slot = w.previousWindow;
    if (slot == stop) break;
  }
  // The loop changed the port for the windows it measured; the current window gets it back. An
  // error return above skips this.
  if (gCurrentWindow >= 0 && gCurrentWindow < gWindowSlotCount && Win(gCurrentWindow).window)
    SetPort(Win(gCurrentWindow).window);
  return 0;
}

// Takes a window out of its ring by joining its two neighbours, then makes it a ring of its own
// before it is detached from the project. With windows 1, 2 and 3, releasing 2 leaves 1 and 3
// pointing at each other.
void ReleaseReadWindow(std::int16_t slot) {
  WindowRecord& w = Win(slot);
  const std::int16_t previous = w.previousWindow, next = w.nextWindow;
  if (previous != slot) {
    Win(previous).nextWindow = next;
    Win(next).previousWindow = previous;
  }
  w.previousWindow = w.nextWindow = slot;
  DetachProjectWindow(slot);
}

// Reads count set-ups, the first into window and the others into newly taken slots, which are
// listed in made. On an error the windows made so far remain, and the list tells the caller which
// they are; made must not be null when more than one record can be read.
std::int16_t ReadWindowSetups(std::int16_t window, std::int16_t windowsMode, bool withVersion, std::int32_t count,
                              std::FILE* stream, std::vector<std::int16_t>* made) {
  FieldTransfer t(ReadStream, stream);
  if (!withVersion) {
    // Without a version there is no set-up in the stream. The window keeps its present values and
    // gets only the steps that follow a first record.
    Win(window).slotState = kSlotHidden;
    AfterRecord(window, true);
    return 0;
  }
  std::int32_t r = 0;
  if (std::int16_t err = t.I32(&r)) return err;
  // A record newer than this code knows cannot be split into fields, so nothing more is read.
  if (r > kWindowSetupVersion) return -2;
  // The smallest record (version 0) holds well over 300 bytes.
  if (r < 0 || count < 0 || !t.Fits(static_cast<std::int64_t>(count) * 300)) return kDamagedDataCode;
  // In this mode only the first record is taken, and the stream is left standing behind it.
  if (windowsMode == 1 && count > 1) count = 1;
  std::int16_t previous = window;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int16_t slot = window;
    if (i > 0) {
      slot = FindFreeWindowSlot();
      // Running out of slots is reported but is no failure: the method still returns 0, with the
      // windows read so far.
      if (slot < 0) {
        ReportFileError(12, kReadMemoryCode);
        break;
      }
      // The new window shares its project with the one read just before, which is why previous
      // moves on with every record.
      if (InitSharedWindowRecord(previous, slot) != 0) return kReadMemoryCode;
      // Listed before its record is read, so that a failing read does not lose track of the slot.
      made->push_back(slot);
    }
    Win(slot).slotState = kSlotHidden;
    // Taken for each slot by itself: for a further window these are the values
    // InitSharedWindowRecord gave it.
    const Fallback fallback = TakeFallback(Win(slot));
    if (std::int16_t err = TransferWindowSetup(slot, static_cast<std::int16_t>(r), ReadStream, stream)) return err;
    WindowRecord& w = Win(slot);
    ValidateWindowViewSettings(&w);
    InitWindowStripState(slot);
    CheckRecordFields(w, fallback);
    AfterRecord(slot, i == 0);
    previous = slot;
  }
  return 0;
}

// A selection is an index into its list, or -1 for none. As it is compared with lastIndex, the
// lists have to be filled first; called too early, this would drop good selections.
void CheckReadWindowLists(std::int16_t window) {
  WindowRecord& w = Win(window);
  for (ViewListHeader* list : {w.namedViews, w.namedPlanes})
    if (list && (list->currentItem < -1 || list->currentItem > list->lastIndex)) list->currentItem = -1;
}
