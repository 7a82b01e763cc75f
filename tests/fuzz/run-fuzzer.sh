#!/bin/bash
# Runs a fuzz target once, with what it finds written to ARTEFACTS, and
# shows each input it wrote there in this run: its path, a hex dump of its
# head and, if it is small, the whole of it in base64, so that a CI log
# alone is enough to rebuild the input.  The target's status is the result.
#   run-fuzzer.sh ARTEFACTS TARGET [libFuzzer argument...]
set -u
artefacts=${1:?usage: run-fuzzer.sh ARTEFACTS TARGET [ARG...]}
target=${2:?usage: run-fuzzer.sh ARTEFACTS TARGET [ARG...]}
shift 2
mkdir -p "$artefacts"
started=$(mktemp)
trap 'rm -f "$started"' EXIT

"$target" -artifact_prefix="$artefacts/" "$@"
status=$?

find "$artefacts" -type f -newer "$started" -print0 | while IFS= read -r -d '' found; do
    size=$(stat -c %s "$found")
    echo "== fuzz input kept: $found ($size bytes)"
    od -A x -t x1z -N 256 "$found"
    if [ "$size" -le 4096 ]; then
        echo "== base64:"
        base64 -w 76 "$found"
    fi
done
exit "$status"
