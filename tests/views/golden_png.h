// A picture against the committed one in tests/data/<folder>/<name>.png: written first
// to `written` (in the test's folder) for a person to look at, rewritten as the golden
// one when KELVQ_UPDATE_GOLDEN=1 and rewrite allows, and compared with at most
// `allowed` pixels whose channels differ by more than 2.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testpaths.h"
#include "tests/views/rgb_png.h"

namespace testpng {

inline void ExpectGoldenPng(const std::string& folder, const std::string& name, const std::string& written,
                            const std::vector<std::uint32_t>& pixels, int width, int height, std::size_t allowed,
                            bool rewrite = true) {
  ASSERT_TRUE(WritePng(written, pixels, width, height));
  const std::string dir = std::string(KELVQ_TEST_DATA_DIR) + "/" + folder;
  const std::string golden = dir + "/" + name + ".png";
  const char* update = std::getenv("KELVQ_UPDATE_GOLDEN");
  if (rewrite && update && update[0] == '1') {
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(WritePng(golden, pixels, width, height));
  }
  int gw = 0, gh = 0;
  const std::vector<std::uint32_t> expected = ReadPng(golden, &gw, &gh);
  ASSERT_FALSE(expected.empty()) << "no golden image " << golden << "; the picture is in " << written;
  ASSERT_EQ(gw, width);
  ASSERT_EQ(gh, height);
  EXPECT_LE(CountDifferentPixels(pixels, expected, 2), allowed) << "see " << written;
}

}  // namespace testpng
