#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test once: the release
# build, the same tests under AddressSanitizer and UBSan and under
# ThreadSanitizer, and a short run of each fuzz target.  Nothing is run a
# second time, so a test that fails now and then fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)
for preset in default asan tsan fuzz; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset"
done
