// Lights shown in model windows: each visible light of the window's list drawn as a
// wire symbol over the model (a dot with a cross at its position, a line to its
// centre of interest ending in an arrowhead, three circles for a point light's radius,
// two cones for a cone light), the rectangle a symbol covers and the invalidation of
// symbol areas. Picking, selecting and editing the lights: display/lightpicking.h.
#pragma once

#include <cstdint>

#include "display/lightpicking.h"
#include "model/sun.h"
#include "model/points.h"
#include "model/sun.h"
#include "toolbox/types.h"

struct LightRecord;
struct WindowRecord;

// A light's position or centre of interest: the record is packed, so its doubles are
// copied out and back rather than reached through pointers.
ModelPoint LightPosition(const LightRecord* light);
ModelPoint LightTarget(const LightRecord* light);
void SetLightPosition(LightRecord* light, const ModelPoint& point);
void SetLightTarget(LightRecord* light, const ModelPoint& point);

// The scratch block of 33 points shared by every symbol computation.
constexpr int kLightCirclePoints = 33;
extern ModelPoint* gLightSymbolPoints;
// Start-up, step "Initalizing Lights": failure is fatal.
void AllocLightSymbolBuffer();
void FreeLightSymbolBuffer();

// Every light of the window's list into the current port, automatic colours.
void DrawLightsInWindow(std::int16_t window);
// colour -1 automatic; allViews 0 this window's current port only, else every modeling
// window of the project through its redraw buffer.
void DrawLightSymbol(std::int16_t window, std::int16_t colour, const LightRecord* light, std::int16_t allViews);
// 1 when the line from the position to the centre of interest is in view, with the end
// pixels and whether each end is visible; 0 otherwise (both flags 0).
std::int16_t ProjectLightLine(WindowRecord* record, std::int16_t window, const LightRecord* light, std::int16_t draw,
                              std::int16_t perspective, Point* positionPixel, Point* targetPixel,
                              std::int16_t* positionVisible, std::int16_t* targetVisible);
// The position symbol at pixel (x, y) turned towards the target pixel; draw non-zero
// draws it; rect, when given, gets the rectangle it covers. The pen ends at (x, y).
void DrawLightPositionSymbol(std::int16_t window, std::int32_t x, std::int32_t y, std::int32_t targetX,
                             std::int32_t targetY, std::int16_t draw, Rect* rect);
// The arrowhead with its apex on the target pixel, its base 14 pixels back toward (x, y).
void DrawLightTargetArrow(std::int16_t window, std::int32_t x, std::int32_t y, std::int32_t targetX,
                          std::int32_t targetY, std::int16_t draw, Rect* rect);
// 33 points (the last repeats the first).
void ComputeConeBaseCircle(const double position[3], const double target[3], double angle, ModelPoint* points);
// axisIndex 0 the circle in the xy plane, 1 yz, 2 zx.
void ComputeAxisCircle(const double centre[3], double radius, ModelPoint* points, std::int16_t axisIndex);
void DrawLightCone(std::int16_t window, const LightRecord* light, double angle, std::int16_t perspective);
void DrawPointLightCircles(std::int16_t window, const LightRecord* light, double radius, std::int16_t perspective);
// Grows rect by the symbol's pixel rectangle (starts it while *startFlag is set).
void LightSymbolRect(std::int16_t window, const LightRecord* light, Rect* rect, std::int16_t* startFlag);
// light: the record, or null to use the index (negative: nothing).
void InvalidateLightInViews(std::int16_t window, const void* light, std::int16_t index);
void InvalidateLightsInViews(std::int16_t window);
// Every modeling window of the project: the main loop's pending light redraw.
void InvalidateProjectLights(std::int16_t window);
