// The dialog dispatch table: which procedures serve each dialog id. The dialog
// procedures live with the code whose settings they edit; an id without a row has
// no procedure, and the runner refuses it.
#include <algorithm>
#include <array>

#include "base/dialogrunner.h"
#include "base/errors.h"
#include "files/underlay.h"
#include "input/selectcriteria.h"
#include "model/namedlists.h"
#include "platform/checkedcasts.h"
#include "shell/dialogtable.h"
#include "shell/errors.h"
#include "shell/help.h"
#include "shell/keyhelp.h"
#include "shell/startup.h"
#include "toolbox/resources.h"
#include "toolbox/windows.h"
#include "tools/edit/macrodialogs.h"
#include "tools/generate/profiles.h"
#include "tools/generate/sweepdialog.h"
#include "tools/materials/imageviewer.h"
#include "tools/options/attributedialogs.h"
#include "tools/options/colordialogs.h"
#include "tools/options/curvedialogs.h"
#include "tools/options/deformoptions.h"
#include "tools/options/editoptions.h"
#include "tools/options/generationdialogs.h"
#include "tools/options/heightsdialogs.h"
#include "tools/options/inputdialogs.h"
#include "tools/options/modelingdialogs.h"
#include "tools/options/namedialogs.h"
#include "tools/options/objectattributes.h"
#include "tools/options/prefsdialogs.h"
#include "tools/options/queryobject.h"
#include "tools/options/querytool.h"
#include "tools/options/sectiondialogs.h"
#include "tools/options/snapdialogs.h"
#include "tools/options/snappickdialogs.h"
#include "tools/options/sphereoptions.h"
#include "tools/options/unitdialogs.h"
#include "tools/options/viewdialogs.h"
#include "tools/solids/roundingdialogs.h"
#include "tools/symbols/definitiondialog.h"
#include "tools/symbols/instancedialog.h"
#include "tools/symbols/instancedialogs.h"
#include "tools/symbols/librariesdialog.h"
#include "tools/symbols/overviewdialog.h"
#include "tools/text/texteditor.h"
#include "tools/views/dialogprocs.h"
#include "tools/views/imageoptionsdialog.h"
#include "tools/views/lightdialogs.h"
#include "tools/views/optiondialogs.h"
#include "tools/views/planesdialog.h"
#include "tools/views/redrawdialog.h"
#include "tools/views/rulerdialog.h"
#include "tools/views/smalldialogs.h"
#include "tools/views/sundialogs.h"
#include "tools/views/underlaydialog.h"
#include "tools/views/viewsdialog.h"
#include "ui/dialogkit.h"
#include "ui/layerlist.h"
#include "ui/objectslist.h"
#include "views/namedviews.h"
#include "views/planespalette.h"
#include "views/redraw.h"

namespace {

// Ids in this closed range are handed to GetRenderDialogProcs before the table is searched: 8000
// and 8999 both go there, while 7999 and 9000 are looked up in kTable. A row of kTable with an id
// inside the range would never be reached.
constexpr std::int32_t kFirstRenderDialog = 8000;
constexpr std::int32_t kLastRenderDialog = 8999;
// MessageAlertProc beeps for this id and for 2000, but not for 5217, the third id it serves.
constexpr std::int16_t kQuestionAlert = 2001;

// GetDialogProcs answers such a row with a null procedure and leaves the filter alone, exactly as
// it does for an id without a row. The difference shows in DialogTableEntries, which lists the
// row.
constexpr DialogProcEntry Empty(std::int32_t id) { return {id, nullptr, FilterChoice::keepDefault, nullptr}; }
// With keepDefault, GetDialogProcs does not write to the filter at all, so whatever the caller
// stored there before the call stays in force.
constexpr DialogProcEntry Served(std::int32_t id, DialogProcPtr procedure) {
  return {id, procedure, FilterChoice::keepDefault, nullptr};
}
// The row's filter replaces the caller's. The pointer is handed on as it is, so a null one here
// would act like Unfiltered.
constexpr DialogProcEntry Filtered(std::int32_t id, DialogProcPtr procedure, DialogFilterProc filter) {
  return {id, procedure, FilterChoice::own, filter};
}
// Not the same as Served: the choice none makes GetDialogProcs overwrite the caller's filter with
// null, so the default filter is switched off. The null in the last member does not do that by
// itself, because it is read for FilterChoice::own alone.
constexpr DialogProcEntry Unfiltered(std::int32_t id, DialogProcPtr procedure) {
  return {id, procedure, FilterChoice::none, nullptr};
}

// Built and sorted by the compiler, so rows may be written by subject here and still be searched
// by id. The row count is part of the type: one row too many does not compile, while a missing one
// leaves a zero-filled row with id 0, which sorts to the front. Change the number together with
// the rows. Ids must be unique, since a search returns a single row and the sort does not fix the
// order of equal ids.
constexpr auto kTable = [] {
  std::array<DialogProcEntry, 183> table = {{
      // Plain messages and questions.
      Unfiltered(2000, MessageAlertProc), Unfiltered(2001, MessageAlertProc), Unfiltered(5217, MessageAlertProc),
      // Name conflicts of merged named items.
      Unfiltered(6100, NameConflictDialogProc), Unfiltered(6101, NameConflictDialogProc),
      // The name prompt and the OK/Cancel question; the preferences file question; the
      // symbol definition question; the question about a file without its extension.
      Served(2919, NameDialogProc), Unfiltered(2922, ConfirmDialogProc), Unfiltered(2941, MissingPreferencesDialogProc),
      Unfiltered(5087, KeepHandleDialogProc), Served(6102, RenamePromptProc),
      // Project files: file types, the image viewer, underlays.
      Empty(6506), Filtered(6501, ImageViewerDialogProc, ImageViewerEventFilter),
      Filtered(2926, UnderlayDialogProc, UnderlayDialogFilter),
      // Views: redraw buffers, named views, reference planes, rulers.
      Filtered(2999, RedrawBuffersDialogProc, RedrawBuffersDialogFilter), Filtered(2958, ViewsDialogProc, ViewsDialogFilter),
      Filtered(2959, PlanesDialogProc, PlanesDialogFilter),
      Filtered(5300, RulerOptionsDialogProc, RulerOptionsFilter),
      // Core model: layers, objects.
      Filtered(2937, LayersDialogProc, LayersDialogFilter),
      Filtered(3006, ObjectsDialogProc, ObjectsDialogFilter),
      // Application shell: help and messages.
      Filtered(2905, IntroductoryHelpDialogProc, HelpDialogFilter), Filtered(2907, MainHelpDialogProc, HelpDialogFilter),
      Filtered(2908, ToolHelpDialogProc, HelpDialogFilter), Filtered(2909, MenuHelpDialogProc, HelpDialogFilter),
      Filtered(2910, WindowToolsHelpDialogProc, HelpDialogFilter),
      Filtered(2920, MessagesDialogProc, MessagesDialogFilter), Filtered(2955, ToolHelpDialogProc, HelpDialogFilter),
      Filtered(2956, MenuHelpDialogProc, HelpDialogFilter),
      Filtered(2957, KeyCommandsDialogProc, KeyCommandsDialogFilter),
      // Display modes, sun and lights.
      Filtered(2900, SplashDialogProc, SplashDialogItems), Filtered(2949, GeographicPositionDialogProc, GeographicPositionFilter),
      Filtered(2950, SunDialogProc, SunDialogFilter), Served(2951, AddCityDialogProc),
      Filtered(3020, CountryDialogProc, CountryDialogFilter), Served(5019, SurfaceRenderOptionsProc), Filtered(5020, WireFrameOptionsProc, WireFrameOptionsItems),
      Served(5021, ModelingDisplayOptionsProc),
      Served(5025, HiddenLineOptionsProc), Served(5065, QuickPaintOptionsProc), Filtered(5200, ShadedRenderOptionsProc, ShadedRenderOptionsItems), Served(5215, QueryOptionsProc), Empty(5216),
      Filtered(6504, ImageOptionsDialogProc, ImageOptionsDialogFilter),
      // Input and selection.
      Filtered(2991, SelectionCriteriaDialogProc, SelectionCriteriaDialogFilter),
      Served(2992, SymbolCriteriaDialogProc),
      // Object generation tools.
      Filtered(2938, ProfilesDialogProc, ProfilesDialogFilter), Filtered(2982, SweepPreviewDialogProc, SweepPreviewFilter), Served(5114, SphericalOptionsDialogProc),
      Served(5120, DeformationOptionsDialogProc), Served(5122, DisturbOptionsDialogProc),
      // Editing tools: transformation macros.
      Filtered(2927, MacroListDialogProc, MacroListFilter), Filtered(5056, MacroDefinitionDialogProc, MacroDefinitionFilter),
      // Tool options and object query.
      Filtered(2930, ClipboardDialogProc, ClipboardDialogFilter), Served(2935, UnitConversionDialogProc), Served(2939, ColorPaletteDialogProc), Served(2940, PreferencesDialogProc), Served(2944, WindowSetupDialogProc), Served(2945, SnapOptionsDialogProc),
      Served(3002, WarningsDialogProc), Filtered(3010, FontOptionsDialogProc, FontOptionsFilter), Filtered(3021, SystemColorsDialogProc, SystemColorsFilter), Served(5016, WindowSetupDialogProc), Served(5022, WorkingUnitsDialogProc),
      Served(5023, NumericDisplayDialogProc), Served(5024, AngleDisplayDialogProc), Empty(5039), Served(5055, MoveMeshOptionsDialogProc),
      Served(5060, TrimSplitStitchDialogProc),
      Empty(5111), Empty(5113), Served(5202, AttributeOptionDialogProc), Served(5203, AttributeOptionDialogProc),
      Served(5204, AttributeOptionDialogProc), Served(5205, SmoothShadingOptionsDialogProc),
      Filtered(5206, SetAttributesOptionsDialogProc, SetAttributesOptionsFilter), Served(5207, GetAttributesOptionsDialogProc),
      Served(6001, QueryPointDialogProc), Served(6002, QuerySegmentDialogProc), Filtered(6003, QueryOutlineDialogProc, QuerySurfaceFilter),
      Filtered(6004, QueryFaceDialogProc, QuerySurfaceFilter), Filtered(6005, QueryObjectDialogProc, QueryObjectFilter), Served(6006, ObjectAttributesDialogProc),
      // Tool options: heights, input, enclosure, attach, copy, placement and terrain.
      Served(2902, InputOptionsDialogProc), Filtered(2923, HeightsMenuDialogProc, HeightsMenuFilter),
      Filtered(2953, PlaceOptionsDialogProc, PlaceOptionsFilter), Served(2981, CustomHeightDialogProc),
      Served(5000, MultiCopyDialogProc), Served(5001, CircleResolutionDialogProc),
      Served(5002, StreamResolutionDialogProc), Served(5003, PolygonOptionsDialogProc),
      Served(5007, AttachOptionsDialogProc), Served(5012, TerrainOptionsDialogProc),
      Served(5038, DuplicationOffsetDialogProc), Served(5041, EnclosureOptionsDialogProc),
      Served(5042, EnclosureOptionsDialogProc), Served(5043, EnclosureOptionsDialogProc),
      Served(5044, EnclosureOptionsDialogProc), Served(5066, SmoothResolutionDialogProc),
      // Tool options: generation, modeling, section, snap, zoom and view dialogs.
      Served(2931, CustomViewAnglesDialogProc), Served(2946, DisplayScaleDialogProc),
      Served(5004, RevolutionOptionsDialogProc), Served(5005, SweepOptionsDialogProc),
      Served(5008, SplitOptionsDialogProc), Served(5009, SectionOptionsDialogProc),
      Served(5010, MeshOptionsDialogProc), Served(5015, GridSnapDialogProc), Served(5017, AngleSnapDialogProc),
      Served(5029, TriangulationOptionsDialogProc), Served(5030, ZoomOptionsDialogProc),
      Served(5032, ObjectSnapDialogProc), Served(5045, ExtrusionOptionsDialogProc),
      Served(5046, ViewParametersDialogProc), Served(5047, ConeOfVisionDetailDialogProc),
      Served(5048, ProjectionTypeDialogProc), Served(5051, ObjectStatusDialogProc),
      Served(5059, RadialSnapDialogProc), Served(5071, ObjectStatusDialogProc),
      Served(5072, ExtrusionOptionsDialogProc), Served(5073, ParallelObjectsDialogProc),
      Served(5077, ReflectionOptionsDialogProc), Served(5115, DerivativeSurfaceDialogProc),
      Served(5116, SeparateOptionsDialogProc), Served(5117, HelixOptionsDialogProc),
      Served(5118, SpiralStairDialogProc), Served(5119, ScrewBoltDialogProc),
      Served(5212, ViewParametersDialogProc),
      // Tool options: line editing, extended cursor, isometric and oblique views, text placement.
      Served(2969, TextPlacementOptionsDialogProc), Served(3000, IsometricViewParametersDialogProc),
      Served(3001, ObliqueViewParametersDialogProc), Served(3022, IsometricViewParametersDialogProc),
      Served(3023, ObliqueViewParametersDialogProc), Served(5074, LineEditingOptionsDialogProc),
      Served(5210, ExtendedCursorOptionsDialogProc), Filtered(5075, PlainTextDisplayDialogProc, PlainTextDisplayFilter),
      Served(5052, PickOptionsDialogProc), Served(5057, PointTypeDialogProc), Served(5061, ObjectDirectionsDialogProc),
      Served(5067, DeleteOptionsDialogProc),
      // Controlled curves and meshes.
      Served(5049, MeshCurveOptionsDialogProc), Served(5053, CurveOptionsDialogProc),
      Served(5054, MeshSmoothingDialogProc), Served(5058, MeshObjectTypeDialogProc),
      Served(5062, QueryCurveOptionsDialogProc), Served(5063, QueryMeshOptionsDialogProc),
      Served(5064, QueryMeshSmoothingDialogProc),
      Served(5213, ViewParametersDialogProc),
      Served(5214, ViewParametersDialogProc),
      // Rounding.
      Filtered(2983, RoundingPreviewDialogProc, RoundingPreviewFilter), Served(5028, RoundingOptionsDialogProc),
      // Fonts and 3D text.
      Served(2964, TextEditorDialogProc), Served(2968, SolidTextOptionsProc), Served(2970, CustomTextSizeProc),
      Served(2971, CustomTextHeightProc), Served(2979, PathTextOptionsProc),
      // Symbols.
      Served(5079, DefinitionOptionsDialogProc), Filtered(5080, PlacementOptionsDialogProc, PlacementOptionsFilter), Filtered(5081, SymbolLibrariesDialogProc, SymbolLibrariesDialogFilter), Filtered(5082, DefinitionDialogProc, DefinitionDialogFilter), Filtered(5083, InstanceParametersDialogProc, InstanceParametersFilter), Filtered(5084, InstanceParametersDialogProc, InstanceParametersFilter), Served(5085, InstanceEditOptionsDialogProc), Served(5086, DefinitionObjectsStatusDialogProc),
      Empty(5088), Empty(5089), Empty(5090), Empty(5091), Served(5093, LibraryInformationDialogProc), Empty(5094), Served(5099, MoveOriginDialogProc), Filtered(5100, DefinitionDialogProc, DefinitionDialogFilter),
      Empty(5101), Filtered(5108, OverviewDialogProc, OverviewDialogFilter), Served(5109, CompactOptionsDialogProc), Served(5110, CustomDisplayScaleDialogProc), Empty(5112),
      // Render set-up: lights.
      Filtered(3004, LightsDialogProc, LightsDialogFilter), Filtered(3005, LightParametersDialogProc, LightParametersFilter),
      // In the table without any procedure.
      Empty(2904), Empty(2947), Empty(2948), Empty(5006), Empty(5014), Empty(5026), Empty(5027),
  }};
  // The binary search in GetDialogProcs depends on this ascending order, and so does the promise
  // of DialogTableEntries to list the rows by id.
  std::sort(table.begin(), table.end(), [](const DialogProcEntry& a, const DialogProcEntry& b) { return a.id < b.id; });
  return table;
}();

// The level under which a dialog's result is stored. A negative answer from GetDialogLevel means
// that no level is known for this window, and the current gDialogDepth is taken instead, so
// SetDialogResult is not given a negative level.
std::int16_t LevelOf(win32::HWND dialog) {
  std::int16_t level = GetDialogLevel(dialog);
  return level >= 0 ? level : gDialogDepth;
}

}  // namespace

// Gives out a pointer into the constant table itself, so nothing is copied or has to be freed, and
// it stays valid for the whole run. A caller that does not need the size may pass null for count.
const DialogProcEntry* DialogTableEntries(std::int32_t* count) {
  if (count) *count = static_cast<std::int32_t>(kTable.size());
  return kTable.data();
}

// Hands this layer's functions to gDialogKit, through which code below the shell reaches them
// without including shell headers. The names before the values are designated initializers, which
// must follow the order of the members in the struct; a member added there in between has to be
// placed likewise here.
void InstallDialogKit() {
  gDialogKit.Install({.dialogProcs = GetDialogProcs,
                      .defaultFilter = DefaultDialogFilter,
                      .releasePosition = ReleaseDialogPosition,
                      .positionAlert = PositionAlert,
                      .noteAlertDuringStartup = NoteAlertDuringStartup});
}

// Looks the id up and writes the answers through the two pointers, either of which may be null
// when the caller does not want that part. The filter is an in-out value: the caller fills it with
// its default first, and it is changed just for rows whose choice is none or own. For 5021 the
// caller's filter survives, for 2001 it becomes null, and for 2926 it becomes
// UnderlayDialogFilter.
void GetDialogProcs(std::int32_t id, DialogProcPtr* procedure, DialogFilterProc* filter) {
  // Both limits belong to the range. The return keeps the table search from overwriting what the
  // other function answered.
  if (id >= kFirstRenderDialog && id <= kLastRenderDialog) {
    GetRenderDialogProcs(id, procedure, filter);
    return;
  }
  // Finds the first row whose id is not below the wanted one, which is not yet a match: 2903 has
  // no row and lands on 2904, and 7000 lies above the last row and gives end().
  auto it = std::lower_bound(kTable.begin(), kTable.end(), id,
                             [](const DialogProcEntry& e, std::int32_t wanted) { return e.id < wanted; });
  // The end test has to come first, because the end iterator must not be dereferenced to read its
  // id.
  if (it == kTable.end() || it->id != id) {
    // The procedure is cleared explicitly, so a caller cannot go on with a pointer left from an
    // earlier lookup. The filter is deliberately not touched on this path.
    if (procedure) *procedure = nullptr;
    return;
  }
  // May still be null, for the rows made with Empty; finding a row does not prove that the dialog
  // can run.
  if (procedure) *procedure = it->procedure;
  if (!filter) return;
  // keepDefault has no branch: falling through both tests is what leaves the caller's filter in
  // place. A new FilterChoice value would behave the same way until it gets a branch here.
  if (it->filterChoice == FilterChoice::none)
    *filter = nullptr;
  else if (it->filterChoice == FilterChoice::own)
    *filter = it->filter;
}

// Serves message alerts whose buttons are ok and cancel. The result is stored first as 1 or 0
// under the dialog's level, and the dialog is ended afterwards, so the value is already there when
// the code that started the dialog goes on.
win32::INT_PTR MessageAlertProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam) {
  switch (message) {
    case win32::WM_INITDIALOG: {
      // The code that creates the dialog must pass the dialog id as the creation parameter, since
      // one procedure serves several ids and has no other way here to tell them apart.
      auto id = static_cast<std::int32_t>(lParam);
      InitDialogStore(dialog, id, 0);
      // Beep waits until the sound has finished, so for these two ids the positioning below comes
      // after it. The sound lasts twice gBeepLength, in milliseconds.
      if (id == 2000 || id == kQuestionAlert)
        win32::Beep(static_cast<win32::DWORD>(gBeepFrequency), ClampToInteger<win32::DWORD>(2 * gBeepLength));
      PositionDialog(dialog);
      NoOpDialogHook(dialog, 1);
      EndDialogOnItem(dialog, 0);
      // FALSE tells Windows not to set the keyboard focus to the default control itself.
      return win32::FALSE;
    }
    case win32::WM_COMMAND: {
      // The low word of wParam holds the control's id; the high word, the notification code, is
      // not looked at.
      auto item = static_cast<std::int16_t>(win32::LOWORD(wParam));
      // While commands are ignored the item becomes -1, which matches neither button, so a click
      // can neither store a result nor end the dialog. The message still counts as handled.
      if (gIgnoreDialogCommands) item = -1;
      if (item == ok || item == cancel) {
        // Stored before EndDialogOnItem, while the dialog's level can still be asked for. Cancel
        // gives 0, the same value as a plain no.
        SetDialogResult(LevelOf(dialog), item == ok ? 1 : 0);
        EndDialogOnItem(dialog, item);
      }
      // Commands from other controls are also reported as handled, although nothing is done for
      // them.
      return win32::TRUE;
    }
    default:
      // FALSE leaves the message to the default dialog handling.
      return win32::FALSE;
  }
}
