#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the release
# build, the same tests under AddressSanitizer and UBSan, and a short run of
# each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)
for preset in default asan fuzz; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset"
done
