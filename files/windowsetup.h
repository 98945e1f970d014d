// Window set-up records: for every window of a project, the state that makes it
// look as it was (view, reference planes, grid, snapping and display settings,
// perspective camera, render and ruler settings, underlay). Each record's layout
// follows its own record version (this system writes 22); every part routine
// serves both directions.
//
// After each record the fields that index or divide are checked and fall back
// to what the window had before the record was read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/streams.h"
#include "files/rendersettingsimage.h"

struct WindowRecord;
struct ReferencePlane;
struct AxisLineRecord;
struct RenderSettingsImage;

constexpr std::int32_t kWindowSetupVersion = 22;

// One axis line: its two window points, then its view and world points.
std::int16_t TransferAxisLine(AxisLineRecord* line, StreamOperation op, std::FILE* stream);
// A reference plane (690 bytes in its current form): code, four equations, the
// matrix, three axis lines and both grid extents.
std::int16_t TransferReferencePlane(ReferencePlane* plane, StreamOperation op, std::FILE* stream);

// The perspective camera: hither, yon, both view angles, the centre of interest,
// the view point and the two further points.
std::int16_t TransferPerspectiveFields(WindowRecord* w, StreamOperation op, std::FILE* stream);

// The render part of a set-up record (record version 17 and later) over the
// settings' stored image: the ruler settings, the head with its shader layer,
// then the values and extras. A head of another size is passed over and the
// settings get their defaults (the ruler settings stay as read).
std::int16_t TransferRenderValues(RenderSettingsImage* settings, std::int16_t recordVersion, StreamOperation op,
                                  std::FILE* stream);
std::int16_t TransferRenderSettingsHead(RenderSettingsImage* settings, std::int16_t recordVersion, StreamOperation op,
                                        std::FILE* stream);
std::int16_t TransferRenderExtras(RenderSettingsImage* settings, std::int16_t recordVersion, StreamOperation op,
                                  std::FILE* stream);
// An underlay record's stored fields; writing points the file reference at the
// record's folder first.
struct UnderlayRecord;
std::int16_t TransferUnderlayRecord(UnderlayRecord* record, StreamOperation op, std::FILE* stream);
// A record just read: 0 when its values can be used (no image held, its folder found
// again), else the damaged-file report and an error.
std::int16_t CheckUnderlayRead(UnderlayRecord* record);
// The window's underlay (record version 22): a presence byte, then the record's
// stored fields. A read that fails leaves the window without an underlay.
std::int16_t TransferUnderlay(std::int16_t window, StreamOperation op, std::FILE* stream);

// One window's record.
std::int16_t TransferWindowSetup(std::int16_t window, std::int16_t recordVersion, StreamOperation op,
                                 std::FILE* stream);

// The record version, then one record per window of the project, the given
// window last; count is the number written.
[[nodiscard]] std::int16_t WriteWindowSetups(std::int16_t window, std::FILE* stream, std::int32_t* count);
// Reads the section into the given window and, with windowsMode 2 or more,
// further windows of its project (made is given every slot made, which the caller
// releases when the reading fails). withVersion: the file's version text sorts
// at or after "0.9b10" and its records carry a record version.
std::int16_t ReadWindowSetups(std::int16_t window, std::int16_t windowsMode, bool withVersion, std::int32_t count,
                              std::FILE* stream, std::vector<std::int16_t>* made);
// Releases a window made by the reader: out of its project's ring, its own blocks freed.
void ReleaseReadWindow(std::int16_t slot);
// After the whole file: a window's current named view and plane lie in the lists.
void CheckReadWindowLists(std::int16_t window);
