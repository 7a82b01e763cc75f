#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the release
# build, the same tests under AddressSanitizer and UBSan, and a short run of
# each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
jobs=$(nproc)
# The leak checker's own thread now and then crashes while it stops a
# process's threads at exit ("Tracer caught signal 11"), after every check of
# the run has passed.  Under the sanitizers a test may therefore run a second
# time; a real failure fails both runs.  The release build gets one run.
for preset in default asan fuzz; do
    echo "== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    if [[ $preset == default ]]; then
        ctest --preset "$preset"
    else
        ctest --preset "$preset" --repeat until-pass:2
    fi
done
