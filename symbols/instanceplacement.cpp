/*
 * Holds the current placement options and converts them to and from a fixed 54-byte block. Storing
 * writes the global as it stands. Loading replaces out-of-range fields with defaults in a local
 * copy, then assigns the global in one step. Values are split into bytes by shifting, so struct
 * padding does not enter the block.
 */
#include "symbols/instanceplacement.h"

#include <cmath>
#include <cstring>

InstancePlacementOptions gInstancePlacementOptions = {0, 0, 0, 0, 0, {1.0, 1.0, 1.0}, {0.0, 0.0, 0.0}};
std::uint8_t gKeepExistingHandle = 0;

namespace {

constexpr double kSmallestScale = 1e-6;

void PutPlacementDouble(std::uint8_t* at, double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double GetPlacementDouble(const std::uint8_t* at) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(at[i]) << (8 * i);
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace

void StorePlacementOptions(std::uint8_t out[kPlacementBlockSize]) {
  const InstancePlacementOptions& o = gInstancePlacementOptions;
  out[0] = o.method;
  out[1] = o.colorDisplay;
  out[2] = static_cast<std::uint8_t>(o.layerDisplay & 0xFF);
  out[3] = static_cast<std::uint8_t>((o.layerDisplay >> 8) & 0xFF);
  out[4] = o.scaleLock;
  out[5] = o.spare;
  for (int i = 0; i < 3; ++i) PutPlacementDouble(out + 6 + 8 * i, o.scale[i]);
  // The rotations start at 30 = 6 + 3 * 8 and end at 54, the block's size.
  for (int i = 0; i < 3; ++i) PutPlacementDouble(out + 30 + 8 * i, o.rotation[i]);
}

void LoadPlacementOptions(const std::uint8_t in[kPlacementBlockSize]) {
  InstancePlacementOptions o{};
  o.method = in[0] <= 2 ? in[0] : 0;
  o.colorDisplay = in[1] <= 2 ? in[1] : 0;
  // Bytes 1, 0 give 1; bytes 0, 1 give 256, which falls back to 0.
  o.layerDisplay = static_cast<std::int16_t>(in[2] | (in[3] << 8)) == 1 ? 1 : 0;
  o.scaleLock = in[4] ? 1 : 0;
  o.spare = in[5];
  for (int i = 0; i < 3; ++i) {
    // The sign is kept: -2.0 passes, while 1e-7 becomes 1.0.
    const double s = GetPlacementDouble(in + 6 + 8 * i);
    // A stored scale of (nearly) zero or not a number would place nothing.
    o.scale[i] = std::isfinite(s) && std::fabs(s) >= kSmallestScale ? s : 1.0;
    const double r = GetPlacementDouble(in + 30 + 8 * i);
    o.rotation[i] = std::isfinite(r) ? r : 0.0;
  }
  gInstancePlacementOptions = o;
}
