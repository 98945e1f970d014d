#!/usr/bin/env bash
# Builds kelvQ optimised and starts it; arguments are passed on (files to open).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$root/buildtools/install-packages.sh"
source "$root/buildtools/ccache-env.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build "$root/build/release" --target kelvq
exec "$root/build/release/kelvq" "$@"
