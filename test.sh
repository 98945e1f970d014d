#!/usr/bin/env bash
# Builds kelvQ with the sanitizers and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/buildtools/install-packages.sh"
source "$root/buildtools/ccache-env.sh"
# The benchmarks are the release build's (cmake --build build/release): they measure optimised
# code, and here they would only be compiled.
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVQ_SANITIZE=ON -DKELVQ_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$root/build/test"
cd "$root/build/test"
# Allocation stacks of 8 frames and a 64 MB quarantine still name the place of a fault,
# for four fifths of the processor time the defaults (30 frames, 256 MB) cost.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:malloc_context_size=8:quarantine_size_mb=64
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"
