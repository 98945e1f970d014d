// A test implementation of the application's kernel hooks: malloc-backed
// memory with failure injection and leak counting, a message log, a display
// driver that keeps rows in memory (and writes them as PNG), and a
// scriptable poll.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "kernel/kernel.h"

struct KernelMessage {
    int type;
    int severity;
    std::string text;
};

struct KernelHarness {
    // Memory.
    long live_blocks = 0;
    long allocations = 0;
    long fail_after = -1;  // allocations that still succeed; -1: never fail
    // Messages.
    std::vector<KernelMessage> messages;
    // Display.
    int frame = -1, x0 = 0, y0 = 0, width = 0, height = 0;
    int bytes_per_pixel = 3;
    int images_begun = 0, images_ended = 0;
    std::map<int, std::vector<uint8_t>> rows;
    // Poll: answers taken from the script, then `poll_default`.
    std::deque<int> poll_script;
    int poll_default = 0;
    int current_row = 0;  // set by the test's loop; recorded at each poll
    std::vector<int> poll_rows;

    static KernelHarness& Get();
    void Reset();
    void Install();
    // Messages of the given type (all when type < 0).
    std::vector<KernelMessage> MessagesOf(int type) const;
    bool HasMessage(int type, int severity, const std::string& text) const;
    // Writes the rows 0..height-1 of the last image as an RGB(A) PNG.
    bool WritePng(const std::string& path) const;
};

// Starts the kernel (LiInitialise) on settings reset for the test; Stop
// shuts it down (LiTerminate), which destroys every free list.
void StartKernelCore();
void StopKernelCore();

#include <gtest/gtest.h>

// Each test starts the core modules on fresh hooks and checks that every
// block went back to the application at the end.
class KernelTest : public ::testing::Test {
protected:
    KernelHarness& h = KernelHarness::Get();
    void SetUp() override {
        h.Reset();
        h.Install();
        StartKernelCore();
    }
    void TearDown() override {
        StopKernelCore();
        EXPECT_EQ(h.live_blocks, 0) << "blocks not given back";
    }
};
