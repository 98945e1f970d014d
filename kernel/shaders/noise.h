// Lattice gradient noise with period 512 on every axis, and its fractal
// sums over octaves. The tables are drawn from the kernel's generator with
// a fixed seed, so a scene shades the same way in every run.
#pragma once

#include <cstdint>

// Builds the tables once (reseeding the generator with 1); frees them.
void LwInitialiseNoise();
void LwTerminateNoise();

// Noise of one, two or three coordinates. A coordinate that is not finite,
// or tables that could not be built, give 0.
float LwNoise1(double x);
float LwNoise2(double x, double y);
float LwNoise3(const float p[3]);

// Weighted means of |noise| over `octaves` doublings of the frequency
// (at most 10); 0 for no octaves. The caller's point is not changed.
float LwTurbulence1(double x, int octaves);
float LwTurbulence2(double x, double y, int octaves);
float LwTurbulence3(const float p[3], int octaves);

// Lattice coordinates (0 .. 513) to a position in the noise table, and one
// corner's weighted contribution for the offsets from the corner.
int LwNoiseHash1(int i);
int LwNoiseHash2(int i, int j);
int LwNoiseHash3(int i, int j, int k);
float LwNoiseCorner1(int position, float dx);
float LwNoiseCorner2(int position, float dx, float dy);
float LwNoiseCorner3(int position, float dx, float dy, float dz);

// The tables while they are built (null otherwise): 2048 floats and a
// permutation of 0 .. 511.
const float* LwNoiseTable();
const int32_t* LwNoisePermutation();
