#!/usr/bin/env bash
# Builds kelvQ with the sanitizers and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/buildtools/install-packages.sh"
source "$root/buildtools/ccache-env.sh"
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVQ_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build "$root/build/test"
cd "$root/build/test"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"
