// The render tests share one run of the program's start-up: a headless screen
// with the toolbox on it and the rendering kernel started once (as the shell
// does), before any test runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernel/kernel.h"
#include "toolbox/types.h"

// What InitRenderKernel answered at start-up.
extern std::int16_t gInitRenderKernelResult;

// The library holds the unit of (type, kind) (the project colour reads "plain2"'s).
bool LibraryHolds(std::int16_t type, std::int16_t kind);

// Clears the recorded reports, the latch and the driver state around each test.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// Pixels of a 24-bit world as 0xRRGGBB, top row first.
std::vector<std::uint32_t> WorldPixels(WindowPtr world, int* width, int* height);
