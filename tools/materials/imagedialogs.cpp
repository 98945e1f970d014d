/*
 * Runs the dialog that edits one image map, either in a shader layer's parameter block or as one
 * face of a cube. Opening it takes a snapshot, works out where the mode's values lie in the block
 * and decodes the picture into an offscreen world. Controls and fields then write straight into
 * the caller's memory, so OK has only the current field left to take, while Cancel copies the
 * snapshot back. The state is a single global, so one such dialog can be open at a time. Drawing,
 * the event filter and the load function do nothing useful until the state is marked open.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/dialogrunner.h"
#include "base/errorlatch.h"
#include "base/filetypes.h"
#include "base/stringlists.h"
#include "files/filedialogs.h"
#include "files/bmpfile.h"
#include "files/images.h"
#include "materials/styles.h"
#include "materials/textures.h"
#include "model/arrays.h"
#include "model/shaderlayer.h"
#include "platform/checkedcasts.h"
#include "render/kernelstart.h"
#include "toolbox/dialogending.h"
#include "toolbox/dialogs.h"
#include "toolbox/events.h"
#include "toolbox/files.h"
#include "toolbox/resources.h"
#include "toolbox/shapes.h"
#include "toolbox/stdfile.h"
#include "toolbox/windows.h"
#include "tools/materials/imageviewer.h"
#include "tools/materials/optionsdialogs.h"
#include "tools/materials/shaderdialogs.h"
#include "tools/materials/stylepreviews.h"
#include "ui/dialogkit.h"
#include "ui/numericfields.h"
#include "ui/slider.h"
#include "views/drawhelpers.h"

// Must point at the face's scale, with gEditedImageMapReference set as well, before the dialog
// opens for a cube face. If either is null the dialog ends at once with result 0. The float is
// edited in place.
float* gEditedImageFaceScale = nullptr;

namespace {

// The mode decides which offsets are set, which items are filled and what Cancel answers. Only
// kImageFace works without a layer.
enum ImageDialogMode : std::uint8_t { kImageStyleLayer, kImageBackground, kImageEnvironment, kImageFace };

constexpr std::int16_t kImagePicture = 6;
constexpr std::int16_t kImageLoad = 7;
constexpr std::int16_t kImageView = 8;
// One item number serves two controls, so code that handles item 21 first asks whether the layer
// is a transparency or a bump map.
constexpr std::int16_t kImageBlackOnly = 21;  // or the amplitude slider of the bump map
constexpr std::int16_t kImagePointSample = 22;
constexpr std::int16_t kImageInfiniteH = 23;
constexpr std::int16_t kImageFiniteH = 24;
constexpr std::int16_t kImageCountH = 25;
constexpr std::int16_t kImageKeepSize = 26;
constexpr std::int16_t kImageRotation = 27;
constexpr std::int16_t kImageFit = 28;
constexpr std::int16_t kImageInfiniteV = 29;
constexpr std::int16_t kImageFiniteV = 30;
constexpr std::int16_t kImageCountV = 31;
constexpr std::int16_t kImageScaleImage = 32;
constexpr std::int16_t kImageRepeatEdges = 33;
constexpr std::int16_t kImagePlainEdges = 34;
constexpr std::int16_t kImagePlainSwatch = 35;
constexpr std::int16_t kImageCenterH = 36;
constexpr std::int16_t kImageCenterV = 37;
constexpr std::int16_t kImageProportions = 38;
constexpr std::int16_t kImageScale = 39;
constexpr std::int16_t kImageApplyAll = 40;
constexpr std::int16_t kImageAlpha = 41;
constexpr std::int16_t kImageAmplitude = 45;
constexpr std::int16_t kImageMatch = 48;

// These meanings hold for a style's layer. A background keeps its placement in the two lowest bits
// instead: 0 fits, 1 keeps the size, 2 scales the image.
constexpr std::uint32_t kImagePointSampleFlag = 1;
constexpr std::uint32_t kImageInfiniteHFlag = 2;
constexpr std::uint32_t kImageInfiniteVFlag = 4;
// For a style's layer this bit chooses plain edges; for a background the same bit is the
// proportions box.
constexpr std::uint32_t kImagePlainFlag = 8;
constexpr std::uint32_t kImageAlphaFlag = 0x10;
constexpr std::uint32_t kImageBlackFlag = 0x20;
constexpr std::uint32_t kImageCenterHFlag = 0x40;
constexpr std::uint32_t kImageCenterVFlag = 0x80;

// Everything the open dialog knows. WM_INITDIALOG assigns a fresh value, so nothing carries over
// from the dialog before it, and the pointers to the layer, reference and face scale are borrowed,
// not owned.
struct ImageDialogState {
  bool open = false;
  DialogPtr dialog = nullptr;
  ImageDialogMode mode = kImageStyleLayer;
  ShaderLayer* layer = nullptr;
  std::uint8_t* reference = nullptr;
  float* faceScale = nullptr;
  // Byte offsets into the layer's parameters; -1 means that the current mode has no such value.
  // ImageFlags and HasImageScale test for it, while ImageInt and ImageReal rely on their callers.
  std::int32_t flagsAt = -1, countHAt = -1, countVAt = -1, scaleAt = -1, amplitudeAt = -1, rotationAt = -1,
               colourAt = -1;
  std::uint8_t savedBlock[kShaderParameterBlockSize] = {};
  // Kept apart from savedBlock because a cube face has a reference but no layer block to save.
  std::uint8_t savedReference[kImageMapReferenceSize] = {};
  float savedScale = 1;
  // The decoded picture, owned here and freed through DisposeImageWorld. Null means that nothing
  // could be loaded, and the picture item then shows a cross.
  GWorldPtr image = nullptr;
  // The item number of the field whose text has yet to be taken, or 0 for none. OK checks this
  // field alone, since the others are checked as the user leaves them.
  std::int16_t currentField = 0;
  SliderControl* amplitude = nullptr;
  bool swatchActive = false;
  std::int32_t result = 2;
};
ImageDialogState gImageDialog;
// True only while ImageDialogProc passes on WM_INITDIALOG. A call made straight to ImageDialogCore
// finds it false and opens for a cube face.
bool gImageFromLayer = false;
}  // namespace

// The file information items (9 to 18) from the reference; drawing leaves them alone.
void ShowImageFileInfo(DialogPtr dialog);

namespace {

ImageDialogState& ID() { return gImageDialog; }

// Null for a cube face. The accessors below add their offset without a test, so they must be
// reached only when a layer is set.
std::uint8_t* ImageBlock() { return ID().layer ? ID().layer->parameters : nullptr; }
// Gives 0 when the mode has no flags, so callers can test bits in any mode. The bytes are copied
// because offsets such as 538 are not multiples of four, and reading through a cast pointer would
// be misaligned.
std::uint32_t ImageFlags() {
  std::uint32_t f = 0;
  if (ID().flagsAt >= 0) std::memcpy(&f, ImageBlock() + ID().flagsAt, 4);
  return f;
}
void SetImageFlags(std::uint32_t f) {
  if (ID().flagsAt >= 0) std::memcpy(ImageBlock() + ID().flagsAt, &f, 4);
}
std::int32_t ImageInt(std::int32_t at) {
  std::int32_t v = 0;
  std::memcpy(&v, ImageBlock() + at, 4);
  return v;
}
void SetImageInt(std::int32_t at, std::int32_t v) { std::memcpy(ImageBlock() + at, &v, 4); }
float ImageReal(std::int32_t at) {
  float f = 0;
  std::memcpy(&f, ImageBlock() + at, 4);
  return f;
}
void SetImageReal(std::int32_t at, float f) { std::memcpy(ImageBlock() + at, &f, 4); }
// A face's scale lives outside any block, behind its own pointer, so the three scale functions
// branch on the mode. Ask this before calling the other two.
bool HasImageScale() { return ID().mode == kImageFace ? ID().faceScale != nullptr : ID().scaleAt >= 0; }
float ImageScale() { return ID().mode == kImageFace ? *ID().faceScale : ImageReal(ID().scaleAt); }
void SetImageScale(float f) {
  if (ID().mode == kImageFace)
    *ID().faceScale = f;
  else
    SetImageReal(ID().scaleAt, f);
}

bool ImageIsTransparency() { return ID().layer && ID().layer->component == kShaderTransparency; }
bool ImageIsBump() { return ID().layer && ID().layer->component == kShaderDisplacement; }

// 255 is the Toolbox highlight state of an inactive control and 0 that of an active one. The -1
// stands in the place of the value, which this call has no business with; ImageCheck does the
// reverse.
void ImageEnable(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, -1, on ? 0 : 255); }
void ImageCheck(DialogPtr d, std::int16_t item, bool on) { SetDialogControl(d, item, on ? 1 : 0, -1); }

// Clearing the pointer makes a second call harmless, which matters because reset, match and
// closing all come through here.
void DisposeImageWorld() {
  if (ID().image) DisposeGWorld(ID().image);
  ID().image = nullptr;
}

// Loads the reference's file with or without its alpha channel; a failure is reported.
std::int16_t LoadReferenceImage(DialogPtr d, bool alpha) {
  // A draw argument of 0 makes DrawImageInItem decode the file instead of painting. The result is
  // kept in the state only if the dialog is already marked open.
  return DrawImageInItem(d, kImagePicture, ID().reference, 0, alpha ? 1 : 0);
}

// The alpha bit counts only for transparency and bump layers. For other components the image is
// loaded without alpha even if the bit is set.
bool ImageAlphaWanted() { return (ImageIsTransparency() || ImageIsBump()) && (ImageFlags() & kImageAlphaFlag); }

// The plain colour shows only beyond the edge of a finite repetition, so with both directions
// infinite the swatch is off whatever the edge rule says. DrawImageFileInfo reads swatchActive,
// hence the invalidation.
void ShowImageSwatchState(DialogPtr d) {
  const std::uint32_t f = ImageFlags();
  const bool bothInfinite = (f & kImageInfiniteHFlag) && (f & kImageInfiniteVFlag);
  ID().swatchActive = (f & kImagePlainFlag) && !bothInfinite;
  InvalidateDialogItem(d, kImagePlainSwatch);
}

// The repetition radios and what hangs on them: the counts, the centre boxes, the edge
// rules and the plain colour's swatch. No field's text is touched.
void ShowImageRepetition(DialogPtr d) {
  const std::uint32_t f = ImageFlags();
  const bool infH = f & kImageInfiniteHFlag, infV = f & kImageInfiniteVFlag;
  ImageCheck(d, kImageInfiniteH, infH);
  ImageCheck(d, kImageFiniteH, !infH);
  ImageCheck(d, kImageInfiniteV, infV);
  ImageCheck(d, kImageFiniteV, !infV);
  ImageEnable(d, kImageCenterH, !infH);
  ImageEnable(d, kImageCenterV, !infV);
  // Edge rules matter as soon as one direction is finite. With flags 2 only the horizontal
  // repetition is infinite and both radios stay enabled; with flags 6 both directions are infinite
  // and they are disabled.
  ImageEnable(d, kImageRepeatEdges, !(infH && infV));
  ImageEnable(d, kImagePlainEdges, !(infH && infV));
  if (infH)
    DisableDialogField(d, kImageCountH);
  else
    EnableDialogField(d, kImageCountH);
  if (infV)
    DisableDialogField(d, kImageCountV);
  else
    EnableDialogField(d, kImageCountV);
  ShowImageSwatchState(d);
}

// Copies the stored values into the controls, overwriting whatever is typed in the fields. The
// first call creates the bump slider; later calls, after a reset, match or change of placement,
// only move it.
void FillImageItems(DialogPtr d, bool first) {
  ImageDialogState& s = ID();
  // Stays 0 for a background that is not scaled, as its scale field is disabled; OK then has no
  // field to check.
  s.currentField = 0;
  if (s.mode == kImageStyleLayer) {
    const std::uint32_t f = ImageFlags();
    ImageCheck(d, kImagePointSample, f & kImagePointSampleFlag);
    if (ImageIsTransparency() || ImageIsBump()) ImageCheck(d, kImageAlpha, f & kImageAlphaFlag);
    if (ImageIsTransparency()) ImageCheck(d, kImageBlackOnly, f & kImageBlackFlag);
    ImageCheck(d, kImageCenterH, f & kImageCenterHFlag);
    ImageCheck(d, kImageCenterV, f & kImageCenterVFlag);
    ImageCheck(d, kImageRepeatEdges, !(f & kImagePlainFlag));
    ImageCheck(d, kImagePlainEdges, f & kImagePlainFlag);
    if (ImageIsTransparency() || ImageIsBump()) {
      // Matching copies from the surface's colour image, so the button is live only when the
      // colour is of kind 1. The command handler tests the same condition.
      const bool imageColour = gEditedSurfaceStyle && gEditedSurfaceStyle->colour.kind == 1;
      ImageEnable(d, kImageMatch, imageColour);
    }
    const std::int32_t h = ImageInt(s.countHAt), v = ImageInt(s.countVAt);
    SetDialogNumber(d, kImageCountH, &h, kValueLong);
    SetDialogNumber(d, kImageCountV, &v, kValueLong);
    ShowImageRepetition(d);
    if (ImageIsBump()) {
      // Stored as a fraction and shown in percent: 0.25 in the block reads 25 in the field.
      const double amplitude = ImageReal(s.amplitudeAt) * 100.0;
      SetDialogNumber(d, kImageAmplitude, &amplitude, kValueRealTrimmed);
      if (first) {
        const double lo = -100, hi = 100;
        s.amplitude = NewSliderControl(d, kImageBlackOnly, 0, &lo, &hi, &amplitude, nullptr, nullptr, nullptr,
                                       BumpAmplitudeChanged, 1);
      } else if (s.amplitude) {
        // The slider covers -100 to 100 but the field may go beyond. A stored 2.5 shows 250 in the
        // field while the slider stands at 100.
        s.amplitude->realValue = std::clamp(amplitude, -100.0, 100.0);
        InvalidateDialogItem(d, kImageBlackOnly);
      }
    }
    s.currentField = kImageScale;
  } else if (s.mode == kImageBackground) {
    const std::uint32_t f = ImageFlags();
    // Flags of 10 split into placement 2, scale the image, and bit 8, keep the proportions. That
    // box and the scale field are enabled for placement 2 alone.
    const std::uint32_t placement = f & 3;
    ImageCheck(d, kImageKeepSize, placement == 1);
    ImageCheck(d, kImageFit, placement == 0);
    ImageCheck(d, kImageScaleImage, placement == 2);
    ImageCheck(d, kImageProportions, f & kImagePlainFlag);
    ImageEnable(d, kImageProportions, placement == 2);
    if (placement == 2) {
      EnableDialogField(d, kImageScale);
      s.currentField = kImageScale;
    } else {
      DisableDialogField(d, kImageScale);
    }
  } else if (s.mode == kImageEnvironment) {
    const double rotation = ImageReal(s.rotationAt);
    SetDialogNumber(d, kImageRotation, &rotation, kValueAngle);
    s.currentField = kImageScale;
  } else {
    s.currentField = kImageScale;
  }
  if (HasImageScale()) {
    const double shown = ImageScale() * 100.0;
    SetDialogNumber(d, kImageScale, &shown, kValueRealTrimmed);
  }
  // The large end position reaches past any text, so the whole field is selected and typing
  // replaces it.
  if (s.currentField) SelIText(d, s.currentField, 0, 32767);
  ShowImageFileInfo(d);
}

// The one way out for every ending. The world and the slider are freed first, and open is cleared
// before the dialog ends, so that WM_DESTROY does not take the ending for an interrupted one and
// cancel on top of it. It also serves an opening that failed, when the pointers are still null.
void FinishImageDialog(DialogPtr d, std::int16_t item, std::int32_t result) {
  ImageDialogState& s = ID();
  DisposeImageWorld();
  if (s.amplitude) DisposeSliderControl(&s.amplitude);
  s.open = false;
  s.reference = nullptr;
  SetDialogResult(FindDialogLevel(d), result);
  EndDialogOnItem(d, item);
}

// Cancel: the image reference and the layer's or face's values as the dialog found them.
void CancelImageDialog(DialogPtr d) {
  ImageDialogState& s = ID();
  // In the layer modes the reference is the start of the parameter block, so this restores that
  // part and the copy below takes only the bytes after it.
  std::memcpy(s.reference, s.savedReference, kImageMapReferenceSize);
  if (s.mode == kImageFace)
    *s.faceScale = s.savedScale;
  else if (s.layer)
    std::memcpy(s.layer->parameters + kImageMapReferenceSize, s.savedBlock + kImageMapReferenceSize,
                sizeof s.savedBlock - kImageMapReferenceSize);
  // A cube face's options answer 0 for Cancel: 2 is its "Apply To All".
  FinishImageDialog(d, cancel, s.mode == kImageFace ? 0 : 2);
}

// The right and bottom edges are outside, as in QuickDraw, so touching items never both claim a
// point.
bool ImagePointIn(DialogPtr d, std::int16_t item, Point p) {
  const Rect r = ShaderDialogItemBox(d, item);
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// Resets the reference to the default image map, the block to a default, and loads.
void ResetImageDialog(DialogPtr d, std::int16_t item) {
  // Item 4 takes the table entry's layer 1 and the other reset item its layer 0. For a style's
  // layer the copied block begins with an image reference of its own, which replaces the default
  // written just before. The old picture is dropped first, so if the new file cannot be loaded the
  // cross appears rather than a stale image.
  ImageDialogState& s = ID();
  DisposeImageWorld();
  ResetImageMapReference(s.reference, 1);
  // Only a style's layer takes its remembered or default parameters: a background or
  // environment image keeps its scale, placement and rotation.
  if (s.mode == kImageStyleLayer && s.layer) {
    ShaderTableEntry* entry = nullptr;
    if (GetShaderEntry(s.layer->component, s.layer->kind, &entry) >= 0 && entry)
      std::memcpy(s.layer->parameters, entry->layers[item == 4 ? 1 : 0].parameters, sizeof s.layer->parameters);
  }
  LoadReferenceImage(d, ImageAlphaWanted());
  win32::InvalidateRect(d, nullptr, win32::TRUE);
  FillImageItems(d, false);
}

void ToggleImageFlag(DialogPtr d, std::int16_t item, std::uint32_t bit) {
  SetImageFlags(ImageFlags() ^ bit);
  // The flags are read back, so the box shows what is stored: in a mode without flags it stays
  // unchecked.
  ImageCheck(d, item, ImageFlags() & bit);
}

}  // namespace

// Puts a chosen file into the open dialog, or leaves the reference as it was. Returns 0 on
// success, -1 when no dialog is open or the name is null, 1001 when the file cannot be probed, and
// otherwise the loader's code.
std::int16_t LoadImageIntoDialog(DialogPtr dialog, const char* name, std::int16_t folder, std::uint32_t type) {
  ImageDialogState& s = ID();
  if (!s.open || !name) return -1;
  std::uint8_t kept[kImageMapReferenceSize];
  // The raw bytes are kept, not the decoded form, so a failed load can put back exactly what was
  // there.
  std::memcpy(kept, s.reference, sizeof kept);
  ImageMapReference r{};
  ReadImageMapReference(s.reference, &r);
  r.folder = folder;
  r.type = type;
  SetFileRefStandardFolder(folder, &r.file);
  SetFileRefName(&r.file, name);
  // Zero stands for an unknown file. It remains if the times cannot be read, and the information
  // items then show their "not known" text.
  r.date = 0;
  std::time_t modified = 0, created = 0;
  // Turns seconds since 1970 into the Mac's seconds since 1904, so a Unix time of 0 becomes
  // 2082844800. The sum fits an unsigned 32-bit value until 2040.
  if (GetFileTimesInFolder(name, folder, &modified, &created) == noErr)
    r.date = static_cast<std::uint32_t>(modified + 2082844800);
  std::int32_t width = 0, height = 0;
  std::int16_t failure = ProbeImageFile(nullptr, name, folder, type, &width, &height);
  if (failure != 0 || width <= 0 || height <= 0) {
    // The latch gets a code for the message: -1 passes through, an unsupported BMP becomes 1016,
    // and the rest, an empty image included, 1001. It is cleared after the report so that later
    // code does not find an old error.
    RenderErrorLatch(kLatchSet, failure == -1 ? -1 : failure == kBmpFormatUnsupported ? 1016 : 1001, 0);
    RenderErrorLatchSubject(name);
    RenderErrorLatch(kLatchReport, 0, 0);
    RenderErrorLatch(kLatchClear, 0, 0);
    std::memcpy(s.reference, kept, sizeof kept);
    win32::InvalidateRect(dialog, nullptr, win32::TRUE);
    return 1001;
  }
  r.width = static_cast<std::int16_t>(width);
  r.height = static_cast<std::int16_t>(height);
  // The crop runs top, left, bottom, right and starts as the whole image: 640 by 480 gives 0, 0,
  // 480, 640.
  r.crop[0] = 0, r.crop[1] = 0, r.crop[2] = r.height, r.crop[3] = r.width;
  // Must come before the load, which finds the file through the reference's bytes.
  WriteImageMapReference(r, s.reference);
  if ((ImageIsTransparency() || ImageIsBump()) && s.mode == kImageStyleLayer) ImageEnable(dialog, kImageAlpha, true);
  // Taking the old picture out of the state stops a successful load from freeing it. Its fate is
  // decided below: it goes back together with the old reference if the load fails, and is freed if
  // it succeeds.
  GWorldPtr keptImage = s.image;
  s.image = nullptr;
  failure = LoadReferenceImage(dialog, ImageAlphaWanted());
  if (failure != 0) {
    std::memcpy(s.reference, kept, sizeof kept);
    s.image = keptImage;
  } else if (keptImage) {
    DisposeGWorld(keptImage);
  }
  ShowImageFileInfo(dialog);
  win32::InvalidateRect(dialog, nullptr, win32::TRUE);
  return failure;
}

// The text must have room for size bytes; longer output is cut. The dimensions come from the
// reference, so the file itself is not opened.
void FormatImageResolution(const std::uint8_t* reference, char* text, std::int32_t size) {
  ImageMapReference r{};
  ReadImageMapReference(reference, &r);
  // Without a file date nothing is known of the file.
  if (r.date == 0) {
    std::snprintf(text, static_cast<std::size_t>(size), "%s", GetIndCString(8040, 10));
    return;
  }
  const std::int32_t cropWidth = r.crop[3] - r.crop[1], cropHeight = r.crop[2] - r.crop[0];
  // A crop is mentioned only when it is not empty and is smaller than the image in at least one
  // direction. For 640 by 480 with crop 0, 0, 240, 320 the last two numbers are 320 and 240.
  const bool cropped = cropWidth > 0 && cropHeight > 0 && (cropWidth < r.width || cropHeight < r.height);
  if (cropped)
    std::snprintf(text, static_cast<std::size_t>(size), GetIndCString(8040, 29), r.width, r.height, cropWidth,
                  cropHeight);
  else
    std::snprintf(text, static_cast<std::size_t>(size), GetIndCString(8040, 14), r.width, r.height);
}

// Two jobs in one: draw 0 decodes the reference's file and paints nothing, other values paint the
// world already decoded. A value of 2 stretches an image too large for the item over the whole box
// instead of keeping its proportions. A null reference counts as success.
std::int16_t DrawImageInItem(DialogPtr dialog, std::int16_t item, std::uint8_t* reference, std::int16_t draw,
                             std::int16_t alpha) {
  ImageDialogState& s = ID();
  if (!reference) return 0;
  ImageMapReference r{};
  ReadImageMapReference(reference, &r);
  if (draw == 0) {
    char name[kFileRefBufferSize + 1] = {};
    // -43 is the Toolbox's "file not found".
    if (GetFileRefName(&r.file, name) != 0) return -43;
    GWorldPtr world = nullptr;
    const std::int16_t failure = LoadImageFile(&world, nullptr, name, r.folder, r.type, alpha);
    if (failure != 0) {
      ReportImageFileError(r.type, failure, name);
      return failure;
    }
    // Only the dialog's own reference has a place to keep the picture. For another one the load
    // merely tells whether the file can be read, and the world is freed again.
    if (s.open && reference == s.reference) {
      DisposeImageWorld();
      s.image = world;
    } else if (world) {
      DisposeGWorld(world);
    }
    return 0;
  }
  const Rect box = ShaderDialogItemBox(dialog, item);
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(dialog);
  // A reference that is not the dialog's own has no world here and gets the cross, as does an
  // image that failed to load.
  GWorldPtr world = s.open && reference == s.reference ? s.image : nullptr;
  if (!world) {
    EraseRect(&box);
    ForeColor(33);
    HookMoveTo(box.left, box.top);
    // The QuickDraw pen hangs below and to the right of its point, so the lines end one pixel
    // early to stay inside the box.
    HookLineTo(box.right - 1, box.bottom - 1);
    HookMoveTo(box.right - 1, box.top);
    HookLineTo(box.left, box.bottom - 1);
    SetPort(saved);
    return 0;
  }
  Rect whole{};
  GetPortRect(&whole, world);
  const std::int32_t ww = whole.right - whole.left, wh = whole.bottom - whole.top;
  Rect source = whole;
  const std::int32_t cw = r.crop[3] - r.crop[1], ch = r.crop[2] - r.crop[0];
  // The crop is used only if it is not empty, lies within the image and really cuts something off.
  // Otherwise the whole world is drawn.
  const bool proper = r.width > 0 && r.height > 0 && cw > 0 && ch > 0 && r.crop[0] >= 0 && r.crop[1] >= 0 &&
                      r.crop[2] <= r.height && r.crop[3] <= r.width && (cw < r.width || ch < r.height);
  if (proper) {
    // The crop is measured in the reference's size, which need not be the world's. A left edge of
    // 160 in a width of 640 becomes 80 in a world 320 wide. The products of two 16-bit values fit
    // in 32 bits.
    source.left = static_cast<std::int16_t>(r.crop[1] * ww / r.width);
    source.right = static_cast<std::int16_t>(r.crop[3] * ww / r.width);
    source.top = static_cast<std::int16_t>(r.crop[0] * wh / r.height);
    source.bottom = static_cast<std::int16_t>(r.crop[2] * wh / r.height);
  }
  const std::int32_t sw = source.right - source.left, sh = source.bottom - source.top;
  Rect dest = box;
  const std::int32_t bw = box.right - box.left, bh = box.bottom - box.top;
  // An image that fits is centred at its own size and never enlarged, even for draw 2: one 40 wide
  // in a box of 100 starts 30 pixels in.
  if (sw <= bw && sh <= bh) {
    dest.left = static_cast<std::int16_t>(box.left + (bw - sw) / 2);
    dest.top = static_cast<std::int16_t>(box.top + (bh - sh) / 2);
    dest.right = static_cast<std::int16_t>(dest.left + sw);
    dest.bottom = static_cast<std::int16_t>(dest.top + sh);
  } else if (draw != 2 && sw > 0 && sh > 0) {
    // Compares the proportions of box and source. A source of 200 by 100 in a box of 100 by 100
    // gives 1 against 2, so the width fills the box, the height becomes 50 and the image starts 25
    // down. Near-equal ratios just fill the box.
    const double a = static_cast<double>(bw) / bh, b = static_cast<double>(sw) / sh;
    if (std::fabs(a - b) >= 0.001) {
      if (b > a) {
        const std::int32_t h = ClampToInteger<std::int32_t>(bw / b);
        dest.top = static_cast<std::int16_t>(box.top + (bh - h) / 2);
        dest.bottom = static_cast<std::int16_t>(dest.top + h);
      } else {
        const std::int32_t w = ClampToInteger<std::int32_t>(bh * b);
        dest.left = static_cast<std::int16_t>(box.left + (bw - w) / 2);
        dest.right = static_cast<std::int16_t>(dest.left + w);
      }
    }
  }
  // The pattern covers the whole box, so it has to be laid down before the image. It is skipped
  // when the image leaves no margin.
  if (dest.left != box.left || dest.top != box.top || dest.right != box.right || dest.bottom != box.bottom) {
    ForeColor(33);
    Pattern grey{};
    GetIndPattern(&grey, 0, 4);
    FillRect(&box, &grey);
  }
  CopyBits(GetPortBitMap(world), GetPortBitMap(dialog), &source, &dest, ditherCopy, nullptr);
  SetPort(saved);
  return 0;
}

namespace {

// A name wider than item 10 less 4 pixels, in the dialog's font, is cut after the
// characters that fit less one and ends in "..".
void ShortenImageFileName(DialogPtr dialog, const char* name, char* shown) {
  // The output needs room for the name with its final null and never less than three bytes, which
  // the two dots with theirs take.
  Rect item{};
  GetDialogItemRect(dialog, 10, &item);
  const std::int32_t room = item.right - item.left - 4;
  GrafPtr saved = nullptr;
  GetPort(&saved);
  // StringWidth measures in the current port's font, so the dialog's port must be set for all the
  // measuring and the old one restored after it.
  SetPort(dialog);
  const auto width = [](const char* text, std::size_t n) {
    unsigned char pascal[256];
    // A Pascal string holds its length in one byte, so no more than 255 characters are measured.
    n = std::min<std::size_t>(n, 255);
    pascal[0] = static_cast<unsigned char>(n);
    std::memcpy(pascal + 1, text, n);
    return static_cast<std::int32_t>(StringWidth(pascal));
  };
  const std::size_t length = std::strlen(name);
  std::size_t fit = length;
  if (width(name, length) > room) {
    fit = 0;
    while (fit < length && width(name, fit + 1) <= room) ++fit;
  }
  SetPort(saved);
  if (fit == length) {
    std::memcpy(shown, name, length + 1);
    return;
  }
  // One character more than necessary is given up to make way for the dots: if 10 fit, 9 are kept.
  // With none fitting only the dots remain.
  const std::size_t kept = fit > 0 ? fit - 1 : 0;
  std::memcpy(shown, name, kept);
  std::memcpy(shown + kept, "..", 3);
}

}  // namespace

// Fills each label and its value from the reference as it stands, so it must be called again after
// the reference or its crop changes.
void ShowImageFileInfo(DialogPtr dialog) {
  ImageDialogState& s = ID();
  if (!s.open) return;
  ImageMapReference r{};
  ReadImageMapReference(s.reference, &r);
  const bool known = r.date != 0;
  // A copy: the strings come back in one buffer that the next one overwrites.
  char na[64] = {};
  std::snprintf(na, sizeof na, "%s", GetIndCString(8040, 10));
  char text[512];
  SetDialogItemTitle(dialog, 9, GetIndCString(8040, 8));
  char name[kFileRefBufferSize + 1] = {};
  GetFileRefName(&r.file, name);
  char shown[kFileRefBufferSize + 4] = {};
  ShortenImageFileName(dialog, name, shown);
  SetDialogItemTitle(dialog, 10, shown);
  SetDialogItemTitle(dialog, 17, GetIndCString(8040, 9));
  char folder[kFileRefBufferSize + 1] = {};
  // The folder falls back to the "not known" text both when the date is missing and when the
  // folder cannot be read from the reference.
  if (!known || GetFileRefFolder(&r.file, folder) != 0) std::snprintf(folder, sizeof folder, "%s", na);
  SetDialogItemTitle(dialog, 18, folder);
  SetDialogItemTitle(dialog, 13, GetIndCString(8040, 11));
  if (known) {
    // Leading spaces in the formatted size are skipped so that the value lines up with the other
    // items.
    FormatMemorySize(GetFileSizeInFolder(r.folder, name), text);
    const char* t = text;
    while (*t == ' ') ++t;
    SetDialogItemTitle(dialog, 14, t);
  } else {
    SetDialogItemTitle(dialog, 14, na);
  }
  SetDialogItemTitle(dialog, 15, GetIndCString(8040, 12));
  FormatImageResolution(s.reference, text, sizeof text);
  SetDialogItemTitle(dialog, 16, text);
  SetDialogItemTitle(dialog, 11, GetIndCString(8040, 13));
  char label[256] = {};
  GetLabelOfType(r.type, label);
  SetDialogItemTitle(dialog, 12, label);
}

// The paint routine that ImageDialogFilter hands to the update handler. It reads only the state
// and the block, so a change becomes visible by storing it and invalidating the item.
void DrawImageFileInfo(DialogPtr dialog) {
  ImageDialogState& s = ID();
  DrawDialogTitleRule(dialog);
  if (!s.open) return;
  if (s.amplitude) DrawSliderControl(dialog, s.amplitude);
  if (s.mode == kImageStyleLayer && s.colourAt >= 0 && !ImageIsBump()) {
    const float grey[3] = {0.75f, 0.75f, 0.75f};
    // While the plain colour has no effect the swatch shows a neutral grey; the layer's own colour
    // stays untouched in the block.
    DrawColourSwatch(dialog, s.swatchActive ? static_cast<const void*>(ImageBlock() + s.colourAt) : grey,
                     kImagePlainSwatch, 0);
  }
  DrawImageInItem(dialog, kImagePicture, s.reference, 1, 0);
  const Rect r6 = ShaderDialogItemBox(dialog, kImagePicture);
  // One pixel larger on each side, so the frame surrounds the picture without covering its edge.
  Rect frame{static_cast<std::int16_t>(r6.left - 1), static_cast<std::int16_t>(r6.top - 1),
             static_cast<std::int16_t>(r6.right + 1), static_cast<std::int16_t>(r6.bottom + 1)};
  GrafPtr saved = nullptr;
  GetPort(&saved);
  SetPort(dialog);
  ForeColor(33);
  FrameRect(&frame);
  SetPort(saved);
}

// Takes a field's text into the block or the face's scale. 0 means accepted or nothing to check, 1
// means refused, and the caller then keeps the user in the field. An accepted value is written
// back to the field, so the text shows the value in its standard form.
std::int16_t CheckImageDialogField(DialogPtr dialog, std::int16_t item) {
  ImageDialogState& s = ID();
  if (!s.open) return 0;
  const char* name = GetIndCString(8040, 7);
  switch (item) {
    case kImageCountH:
    case kImageCountV: {
      // The reader hands back 16 bits: larger counts are refused, never wrapped.
      std::int16_t v = 0;
      if (GetDialogInteger(dialog, item, &v, name, 1, 32767) != kFieldStored) return 1;
      const std::int32_t count = v;
      SetImageInt(item == kImageCountH ? s.countHAt : s.countVAt, count);
      SetDialogNumber(dialog, item, &count, kValueLong);
      return 0;
    }
    case kImageRotation: {
      double a = 0;
      // The bound of -1e30 leaves negative angles open in practice; the amplitude below uses the
      // same one.
      if (GetDialogAngleAbove(dialog, item, &a, name, -1e30, 0) != kFieldStored) return 1;
      SetImageReal(s.rotationAt, static_cast<float>(a));
      SetDialogNumber(dialog, item, &a, kValueAngle);
      return 0;
    }
    case kImageScale: {
      if (!HasImageScale()) return 0;
      double v = 0;
      if (GetDialogRealAbove(dialog, item, &v, name, 0) != kFieldStored) return 1;
      // The field is in percent and the stored scale is a factor, so 150 is kept as 1.5.
      // FillImageItems makes the opposite step.
      SetImageScale(static_cast<float>(v * 0.01));
      SetDialogNumber(dialog, item, &v, kValueRealTrimmed);
      return 0;
    }
    case kImageAmplitude: {
      if (s.amplitudeAt < 0) return 0;
      double v = 0;
      if (GetDialogRealAbove(dialog, item, &v, name, -1e30) != kFieldStored) return 1;
      SetImageReal(s.amplitudeAt, static_cast<float>(v * 0.01));
      SetDialogNumber(dialog, item, &v, kValueRealTrimmed);
      if (s.amplitude) {
        // The block takes the typed value in full; only the slider's position is limited to its
        // range.
        s.amplitude->realValue = std::clamp(v, -100.0, 100.0);
        InvalidateDialogItem(dialog, kImageBlackOnly);
      }
      return 0;
    }
    default:
      return 0;
  }
}

// Called by the slider given to NewSliderControl. It goes the other way from the field check: the
// slider's value is made a whole number of percent, stored as a fraction and shown in the field,
// so 37 is kept as 0.37.
void BumpAmplitudeChanged(DialogPtr dialog, SliderControl* slider) {
  ImageDialogState& s = ID();
  if (!s.open || s.amplitudeAt < 0) return;
  const auto whole = ClampToInteger<std::int32_t>(SliderValue(slider));
  SetImageReal(s.amplitudeAt, static_cast<float>(whole * 0.01));
  SetDialogNumber(dialog, kImageAmplitude, &whole, kValueLong);
  // Set before the selection, so a focus message that follows finds this field already current.
  // From here on OK checks the amplitude.
  s.currentField = kImageAmplitude;
  SelIText(dialog, kImageAmplitude, 0, 32767);
}

// Returns 1 with an item number for a click it has dealt with and 0 to let the dialog go on with
// the event. Updates and keys are passed to the shared handlers.
std::int16_t ImageDialogFilter(DialogPtr dialog, EventRecord* event, std::int16_t* item) {
  if (!event) return 0;
  if (event->what == updateEvt) return MaterialDialogUpdate(dialog, event, item, DrawImageFileInfo);
  if (event->what == keyDown || event->what == autoKey) return DialogKeyFilter(dialog, event, item);
  // The dialog counts its own clicks: a double click on the picture views it.
  if (event->what == mouseUp) RecordMouseUp(event);
  if (event->what != mouseDown || !ID().open) return 0;
  // Has to run before gClickCount is read, otherwise the second press of a double click would not
  // be counted yet.
  RecordMouseDown(event);
  const Point p = DialogEventPoint(dialog, event);
  // Without a decoded picture there is nothing to view, so the click goes on as an ordinary one.
  if (ImagePointIn(dialog, kImagePicture, p) && ID().image && gClickCount >= 2) {
    if (item) *item = kImageView;
    return 1;
  }
  if (ID().amplitude && ImagePointIn(dialog, kImageBlackOnly, p)) {
    TrackSliderControl(dialog, ID().amplitude, p);
    // The slider has already stored its value through its callback. No command case answers to -1,
    // so nothing more happens.
    if (item) *item = -1;
    return 1;
  }
  if (ImagePointIn(dialog, kImagePlainSwatch, p) && ID().mode == kImageStyleLayer && !ImageIsBump()) {
    if (item) *item = kImagePlainSwatch;
    return 1;
  }
  return 0;
}

win32::INT_PTR ImageDialogProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  // The flag is raised only for the opening and lowered after each message, so a later cube face
  // dialog, which reaches ImageDialogCore by itself, does not open on a layer.
  if (message == win32::WM_INITDIALOG) gImageFromLayer = true;
  const win32::INT_PTR answer = ImageDialogCore(dialog, message, wParam, lParam);
  gImageFromLayer = false;
  return answer;
}

// The message handler shared by the layer and cube face dialogs. Commands act at once on the
// caller's memory and then refresh just the items that depend on the change.
win32::INT_PTR ImageDialogCore(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM) {
  ImageDialogState& s = ID();
  switch (message) {
    case win32::WM_INITDIALOG: {
      s = ImageDialogState{};
      // Read before any item is touched: a message sent to the dialog meanwhile would pass through
      // ImageDialogProc and lower the flag.
      if (gImageFromLayer) {
        ShaderLayer* layer = gEditedShaderLayer;
        if (!layer) {
          // The state is not yet open, so the WM_DESTROY that follows does not try to restore from
          // an empty snapshot.
          FinishImageDialog(dialog, cancel, 2);
          return win32::TRUE;
        }
        s.layer = layer;
        s.reference = layer->parameters;
        std::memcpy(s.savedBlock, layer->parameters, sizeof s.savedBlock);
        if (layer->component == kShaderBackground || layer->component == kShaderEnvironment) {
          s.mode = layer->component == kShaderBackground ? kImageBackground : kImageEnvironment;
          // The layout after the reference depends on the component. Backgrounds and environments
          // share the scale at 546 but use 550 for the flags or the rotation.
          s.scaleAt = 546;
          if (s.mode == kImageBackground)
            s.flagsAt = 550;
          else
            s.rotationAt = 550;
        } else if (layer->component == kShaderDisplacement) {
          s.scaleAt = 546, s.amplitudeAt = 550, s.flagsAt = 554, s.countHAt = 558, s.countVAt = 562;
        } else {
          // The three floats of the plain colour fill 550 to 561, which is why the scale comes at
          // 562. A bump map has its amplitude and flags in that range and so no colour offset.
          s.flagsAt = 538, s.countHAt = 542, s.countVAt = 546, s.colourAt = 550, s.scaleAt = 562;
        }
      } else {
        if (!gEditedImageMapReference || !gEditedImageFaceScale) {
          FinishImageDialog(dialog, cancel, 0);
          return win32::TRUE;
        }
        s.mode = kImageFace;
        s.reference = gEditedImageMapReference;
        s.faceScale = gEditedImageFaceScale;
        s.savedScale = *s.faceScale;
      }
      // Taken before the size check below can rewrite the reference, so that Cancel undoes that
      // correction too.
      std::memcpy(s.savedReference, s.reference, sizeof s.savedReference);
      s.dialog = dialog;
      // Must precede the load, as DrawImageInItem throws the decoded world away unless the dialog
      // is open.
      s.open = true;
      // The file's size is read again: it may have changed since the project was saved.
      ImageMapReference r{};
      ReadImageMapReference(s.reference, &r);
      char name[kFileRefBufferSize + 1] = {};
      std::int32_t width = 0, height = 0;
      // Sizes beyond 32767 do not fit the reference's 16-bit fields and are ignored. If the file
      // is missing or its size is the same, the reference's bytes stay as they are.
      if (GetFileRefName(&r.file, name) == 0 && ProbeImageFile(nullptr, name, r.folder, r.type, &width, &height) == 0 &&
          width > 0 && height > 0 && width <= 32767 && height <= 32767 && (width != r.width || height != r.height)) {
        // The crop follows the file's new size, and so does the size it is measured in.
        RescaleImageCrop(&r, width, height);
        r.width = static_cast<std::int16_t>(width);
        r.height = static_cast<std::int16_t>(height);
        std::uint8_t loaded[4];
        // The four bytes at 534 are carried across the rewrite unchanged; the image viewer's
        // command does the same.
        std::memcpy(loaded, s.reference + 534, 4);
        WriteImageMapReference(r, s.reference);
        std::memcpy(s.reference + 534, loaded, 4);
      }
      LoadReferenceImage(dialog, ImageAlphaWanted());
      FillImageItems(dialog, true);
      PositionDialog(dialog);
      return win32::TRUE;
    }
    case win32::WM_DESTROY:
      // Ended by another road than OK or Cancel (a quit, the memory guard's end): as Cancel.
      if (s.open && !DialogEndingOnOk(dialog)) CancelImageDialog(dialog);
      return win32::FALSE;
    case win32::WM_COMMAND: {
      // Filling and focusing fields while the dialog opens sends commands too. They are dropped
      // here so that they do not act as the user's choices.
      if (gDialogOpening || !s.open) return win32::TRUE;
      const auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      const auto code = win32::HIWORD(wParam);
      switch (item) {
        case ok:
        case kImageApplyAll:
          // A refused value keeps the dialog open with the text selected. With no current field
          // the check passes.
          if (CheckImageDialogField(dialog, s.currentField) != 0) {
            SelIText(dialog, s.currentField, 0, 32767);
            return win32::TRUE;
          }
          // Answers 1 for OK and 2 for applying to every face. Cancel's answer depends on the
          // mode, so the caller must read the result by the kind of dialog it ran.
          FinishImageDialog(dialog, ok, item == kImageApplyAll ? 2 : 1);
          return win32::TRUE;
        case cancel:
          CancelImageDialog(dialog);
          return win32::TRUE;
        case 4:
        case 5:
          ResetImageDialog(dialog, item);
          return win32::TRUE;
        case kImageLoad: {
          SFReply reply{};
          ImageMapReference r{};
          ReadImageMapReference(s.reference, &r);
          std::int16_t folder = r.folder;
          AskImageFile(&reply, &folder);
          if (!reply.good || reply.fName[0] == 0) return win32::TRUE;
          char name[256];
          // The name comes as a Pascal string whose first byte is its length. At most 255
          // characters and the final null fit the 256 bytes exactly.
          std::memcpy(name, reply.fName + 1, reply.fName[0]);
          name[reply.fName[0]] = 0;
          LoadImageIntoDialog(dialog, name, reply.vRefNum, reply.fType);
          return win32::TRUE;
        }
        case kImageView: {
          if (!s.image) return win32::TRUE;
          ImageMapReference r{};
          ReadImageMapReference(s.reference, &r);
          // The Rect runs left, top, right, bottom while the reference's crop runs top, left,
          // bottom, right, so the values change places here and again on the way back.
          Rect crop{r.crop[1], r.crop[0], r.crop[3], r.crop[2]};
          std::int16_t aspect[2] = {1, 1};
          if (s.mode == kImageStyleLayer && gEditedSurfaceStyle && gEditedSurfaceStyle->textureSizeT > 0) {
            // The texture's proportions go to the viewer as whole numbers over 1000: S of 2 and T
            // of 1 give 2000 to 1000. The clamp keeps the first number in 16 bits and above zero.
            const double a = gEditedSurfaceStyle->textureSizeS / gEditedSurfaceStyle->textureSizeT;
            aspect[0] = ClampToInteger<std::int16_t>(std::clamp(a * 1000.0, 1.0, 32767.0));
            aspect[1] = 1000;
          }
          char name[kFileRefBufferSize + 1] = {};
          GetFileRefName(&r.file, name);
          // The viewer gets the address of crop and changes it there. If it cannot be created the
          // crop is still the old one, and writing it back alters nothing.
          if (NewImageViewer(s.image, name, r.folder, &crop, aspect, -1) == 0) RunDialog(6501);
          r.crop[0] = crop.top, r.crop[1] = crop.left, r.crop[2] = crop.bottom, r.crop[3] = crop.right;
          std::uint8_t loaded[4];
          std::memcpy(loaded, s.reference + 534, 4);
          WriteImageMapReference(r, s.reference);
          std::memcpy(s.reference + 534, loaded, 4);
          ShowImageFileInfo(dialog);
          win32::InvalidateRect(dialog, nullptr, win32::TRUE);
          return win32::TRUE;
        }
        case kImagePointSample:
          ToggleImageFlag(dialog, item, kImagePointSampleFlag);
          return win32::TRUE;
        case kImageBlackOnly:
          // For a bump map this item is the slider, whose clicks must not flip a flag.
          if (ImageIsTransparency()) ToggleImageFlag(dialog, item, kImageBlackFlag);
          return win32::TRUE;
        case kImageCenterH:
          ToggleImageFlag(dialog, item, kImageCenterHFlag);
          return win32::TRUE;
        case kImageCenterV:
          ToggleImageFlag(dialog, item, kImageCenterVFlag);
          return win32::TRUE;
        case kImageProportions:
          // In the background dialog this bit is the proportions box, not the edge rule.
          ToggleImageFlag(dialog, item, kImagePlainFlag);
          return win32::TRUE;
        case kImageAlpha:
          ToggleImageFlag(dialog, item, kImageAlphaFlag);
          // Alpha decides how the file is decoded, so changing the flag means loading again;
          // repainting alone would show the old picture.
          LoadReferenceImage(dialog, ImageAlphaWanted());
          InvalidateDialogItem(dialog, kImagePicture);
          return win32::TRUE;
        case kImageInfiniteH:
        case kImageFiniteH:
        case kImageInfiniteV:
        case kImageFiniteV: {
          const bool horizontal = item == kImageInfiniteH || item == kImageFiniteH;
          const bool infinite = item == kImageInfiniteH || item == kImageInfiniteV;
          const std::uint32_t bit = horizontal ? kImageInfiniteHFlag : kImageInfiniteVFlag;
          const std::int16_t count = horizontal ? kImageCountH : kImageCountV;
          // A click on the radio that is already on must stop here, since the flag is flipped
          // further down and would otherwise be reversed.
          if (((ImageFlags() & bit) != 0) == infinite) return win32::TRUE;
          // Turning a direction infinite disables its count field, so text still in it has to be
          // taken first. If the value is refused, the radios return to finite and the user stays
          // in the field; otherwise the scale becomes the current field.
          if (infinite && s.currentField == count) {
            if (CheckImageDialogField(dialog, count) != 0) {
              ImageCheck(dialog, horizontal ? kImageInfiniteH : kImageInfiniteV, false);
              ImageCheck(dialog, horizontal ? kImageFiniteH : kImageFiniteV, true);
              SelIText(dialog, count, 0, 32767);
              return win32::TRUE;
            }
            s.currentField = kImageScale;
            SelIText(dialog, kImageScale, 0, 32767);
          }
          // A value typed into another field stays there for OK to take.
          SetImageFlags(ImageFlags() ^ bit);
          ShowImageRepetition(dialog);
          return win32::TRUE;
        }
        case kImageRepeatEdges:
        case kImagePlainEdges:
          if (((ImageFlags() & kImagePlainFlag) != 0) == (item == kImagePlainEdges)) return win32::TRUE;
          SetImageFlags(ImageFlags() ^ kImagePlainFlag);
          ImageCheck(dialog, kImageRepeatEdges, !(ImageFlags() & kImagePlainFlag));
          ImageCheck(dialog, kImagePlainEdges, ImageFlags() & kImagePlainFlag);
          ShowImageSwatchState(dialog);
          return win32::TRUE;
        case kImagePlainSwatch:
          if (s.swatchActive && s.colourAt >= 0) {
            // The colour editor works directly on the layer's bytes. They lie inside the saved
            // block, so Cancel of this dialog still undoes the edit.
            gShaderColor = (ImageBlock() + s.colourAt);
            if (EditShaderColor()) InvalidateDialogItem(dialog, kImagePlainSwatch);
          }
          return win32::TRUE;
        case kImageKeepSize:
        case kImageFit:
        case kImageScaleImage: {
          if (s.mode != kImageBackground) return win32::TRUE;
          // FillImageItems below rewrites the scale field from the stored value, so the typed
          // scale has to be taken before the placement changes.
          if (CheckImageDialogField(dialog, s.currentField) != 0) {
            // The placement stays, and the scale as typed for the user to mend.
            const std::uint32_t kept = ImageFlags() & 3;
            ImageCheck(dialog, kImageKeepSize, kept == 1);
            ImageCheck(dialog, kImageFit, kept == 0);
            ImageCheck(dialog, kImageScaleImage, kept == 2);
            SelIText(dialog, kImageScale, 0, 32767);
            return win32::TRUE;
          }
          const std::uint32_t placement = item == kImageKeepSize ? 1 : item == kImageFit ? 0 : 2;
          // Only the two placement bits are replaced. From flags 9, keep the size with proportions
          // on, choosing to scale gives 10.
          SetImageFlags((ImageFlags() & ~3u) | placement);
          FillImageItems(dialog, false);
          return win32::TRUE;
        }
        // Makes a transparency or bump layer repeat like the surface's colour image. The values
        // are copied one by one because the colour block's offsets, 538, 542, 546 and 562, are not
        // those of a bump map.
        case kImageMatch: {
          SurfaceStyle* style = gEditedSurfaceStyle;
          if (!style || style->colour.kind != 1 || !s.layer) return win32::TRUE;
          DisposeImageWorld();
          const std::uint8_t* colour = style->colour.parameters;
          std::memcpy(s.reference, colour, kImageMapReferenceSize);
          std::memset(s.reference + 534, 0, 4);
          std::uint32_t colourFlags = 0;
          std::memcpy(&colourFlags, colour + 538, 4);
          const std::uint32_t alpha = ImageFlags() & kImageAlphaFlag;
          // The layer keeps its own choice of alpha. Colour flags of 0x12 with the layer's alpha
          // off give 0x02.
          SetImageFlags((colourFlags & ~kImageAlphaFlag) | alpha);
          std::int32_t h = 0, v = 0;
          float scale = 1;
          std::memcpy(&h, colour + 542, 4);
          std::memcpy(&v, colour + 546, 4);
          std::memcpy(&scale, colour + 562, 4);
          SetImageInt(s.countHAt, h);
          SetImageInt(s.countVAt, v);
          SetImageReal(s.scaleAt, scale);
          // A transparency block has its plain colour at the same place as the colour block. In a
          // bump map these 12 bytes hold the amplitude, flags and horizontal count, so copying
          // them there would destroy values.
          if (ImageIsTransparency()) std::memcpy(ImageBlock() + 550, colour + 550, 12);
          LoadReferenceImage(dialog, ImageAlphaWanted());
          win32::InvalidateRect(dialog, nullptr, win32::TRUE);
          FillImageItems(dialog, false);
          return win32::TRUE;
        }
        case kImageCountH:
        case kImageRotation:
        case kImageCountV:
        case kImageScale:
        case kImageAmplitude:
          // Gaining the focus is the moment to check the field being left, with currentField
          // telling which one that is. Other notifications, such as those for each typed
          // character, are ignored.
          if (code == win32::EN_SETFOCUS) MoveToDialogField(dialog, &s.currentField, item, CheckImageDialogField);
          return win32::TRUE;
        default:
          return win32::TRUE;
      }
    }
    default:
      return win32::FALSE;
  }
}
