// The unit systems over every tool's settings: where each unit-dependent default lives
// while its system is installed, and installing, storing and converting the two
// systems' values as the user moves between English and metric projects. The records
// themselves are base/unitsystems.h.
#pragma once

#include <array>
#include <cstdint>

#include "base/unitsystems.h"

// Where each field's value lives while its system is installed: the setting of its
// owner. Rows of fields that InstallUnitDefaults does not copy (0-6, 12-18, 39, 95-102)
// are null, and so is field 93's: it feeds the default underlay record, which exists
// only from start-up on.
extern std::array<double*, kUnitDefaultFields> gUnitSettingAddress;
constexpr int kUnderlayScaleField = 93;
// The setting a field feeds while its system is installed (field 93 through the default
// underlay record), null for none.
double* UnitFieldSetting(int field);
// Three further render defaults that installing a system clears; none in this build.
extern std::array<double*, 3> gUnitRenderExtraAddress;

// The start-up "units" step; a failed allocation is fatal (codes 15 and 16).
void BuildUnitDefaults();
// Makes a system's values the ones in use; withLists rebuilds both Heights lists.
void InstallUnitDefaults(std::int16_t system, std::int16_t withLists);
// Copies the values in use back into the system's record.
void StoreUnitSettings(std::int16_t system);
void ApplyUnitDefaultsToProject(std::int16_t window, std::int16_t system);
void ResetWindowAccuracy(std::int16_t window);
// Scales the settings that were saved in the other system (system: the target).
void ConvertUnitSettings(std::int16_t system);
// The working-units change of a project (the "Project Working Units" dialog).
void ChangeProjectUnitType(std::int16_t window, std::int16_t system);

// A window becomes current: when its system differs from the one in use, the values in
// use are stored and the other system's installed; the current format follows the
// window (the default format for -1).
void SwitchUnitSystemForWindow(std::int16_t window);
