/*
 * Tests the harness itself, so that kernel tests can rely on its records. One test sends a small
 * picture through the kernel's driver calls, then compares the rows the harness kept with those
 * decoded from the PNG it writes. The other removes the hooks and checks what kernel calls answer
 * without them.
 */
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "harness.h"

namespace {

using HarnessTest = KernelTest;

// Reads an 8-bit PNG back as rows of bytes.
bool ReadPng(const std::string& path, int* width, int* height, int* channels,
             std::vector<std::vector<uint8_t>>* rows) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    *channels = (image.format & PNG_FORMAT_FLAG_ALPHA) ? 4 : 3;
    // Must precede the buffer's allocation: PNG_IMAGE_SIZE depends on the format, which also tells
    // libpng what layout to convert to.
    image.format = *channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> buffer(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which the slicing below relies on.
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return false;
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    rows->clear();
    for (int y = 0; y < *height; y++) {
        auto* start = buffer.data() + static_cast<size_t>(y) * *width * *channels;
        rows->emplace_back(start, start + static_cast<size_t>(*width) * *channels);
    }
    return true;
}

TEST_F(HarnessTest, DriverKeepsRowsAndWritesThemAsPng) {
    LiCreateStandardBackgrounds();
    LiBackground* plain = LiCreateBackground("plain");
    // A small picture: each row takes the plain background's colour.
    LwDriverBeginImage(1, 0, 0, 4, 3, 1.0, 0);
    for (int y = 0; y < 3; y++) {
        // Red rises 0, 0.5, 1 down the rows while blue falls, so swapped rows or channels would
        // show. Green stays 0.5, stored as 0.5 * 255 + 0.5 = 128.
        const float colour[3] = {y / 2.0f, 0.5f, 1.0f - y / 2.0f};
        LiSetBackgroundParameter(plain, "colour", colour);
        float cb[3];
        LiGetBackgroundColour(plain, cb);
        std::vector<uint8_t> row;
        for (int x = 0; x < 4; x++)
            for (float c : cb) row.push_back(static_cast<uint8_t>(c * 255.0f + 0.5f));
        LwWriteScanline(y, row.data());
    }
    LwDriverEndImage(1);
    LiSetBackground(nullptr);
    LiDeleteBackground(plain);
    EXPECT_EQ(h.images_begun, 1);
    EXPECT_EQ(h.images_ended, 1);
    ASSERT_EQ(h.rows.size(), 3u);
    EXPECT_EQ(h.rows[2][0], 255);
    EXPECT_EQ(h.rows[2][2], 0);

    auto path = std::filesystem::temp_directory_path() / "kelvq_kernel_harness.png";
    ASSERT_TRUE(h.WritePng(path.string()));
    int width = 0, height = 0, channels = 0;
    std::vector<std::vector<uint8_t>> rows;
    ASSERT_TRUE(ReadPng(path.string(), &width, &height, &channels, &rows));
    std::filesystem::remove(path);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(rows[0], h.rows[0]);
    EXPECT_EQ(rows[1][1], 128);
}

TEST_F(HarnessTest, UnhookedKernelFailsSafely) {
    LiInstallHooks(nullptr);
    EXPECT_EQ(LwAllocateRenderMemory(16), nullptr);
    EXPECT_EQ(LwPollDisplayDriver(), 0);
    EXPECT_EQ(LwReport(10, 1, "nobody listens"), 0);
    LwDriverWriteScanline(0, nullptr);
    EXPECT_EQ(LiCreateState(), nullptr);
    // The hooks must be back before TearDown, which expects the blocks taken in SetUp to be
    // returned through them.
    h.Install();
    EXPECT_TRUE(h.messages.empty());
}

}  // namespace
