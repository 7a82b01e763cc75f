#!/usr/bin/env bash
# Lists every include from one of the program's folders into another, with
# how often it occurs, and fails if any of them is not an allowed arrow:
#
#   app -> windows -> resources
#     |       '-----> runtime ----> description
#     '-> runtime/qt ---^  ^   ^
#           |---> runtime/x11  |
#           '---> runtime/pulse
#
# (app may include any folder; windows: runtime, resources, description;
# runtime/qt: runtime/x11, runtime/pulse, runtime, description; runtime/x11
# and runtime/pulse: runtime, description; runtime: description; resources
# and description: nothing of ours.)  The build refuses such an include too;
# this says at a glance what the folders depend on.
#
# The folders that need no toolkit or system library include none of those
# that the project links: Qt, xcb, PulseAudio's client library, libjpeg-turbo.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
    [app]="windows runtime/qt runtime/x11 runtime/pulse runtime resources description"
    [windows]="runtime resources description"
    [runtime/qt]="runtime/x11 runtime/pulse runtime description"
    [runtime/x11]="runtime description"
    [runtime/pulse]="runtime description"
    [runtime]="description"
    [resources]=""
    [description]=""
)

folder_of() {
    case $1 in
        runtime/*/*) echo "${1%/*}" ;;
        *) echo "${1%%/*}" ;;
    esac
}

declare -A count=()
status=0
for from in "${!allowed[@]}"; do
    while IFS= read -r line; do
        file=${line%%:*}
        target=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
        [[ $(folder_of "$file") == "$from" ]] || continue
        # A bare file name is one beside the includer.
        [[ $target == */* ]] || continue
        to=$(folder_of "$target")
        [[ $to == "$from" ]] && continue
        count["$from -> $to"]=$((${count["$from -> $to"]:-0} + 1))
        if [[ " ${allowed[$from]} " != *" $to "* ]]; then
            echo "not allowed: $file includes $target" >&2
            status=1
        fi
    done < <(grep -rHE '^\s*#\s*include "' "$from" --include='*.h' --include='*.cpp' --include='*.S' --include='*.def' || true)
done
while IFS= read -r line; do
    echo "not allowed: ${line%%:*} includes a system header: ${line#*:}" >&2
    status=1
done < <(grep -HE '^\s*#\s*include <(Q|xcb/|X11/|pulse/|turbojpeg)' runtime/*.h runtime/*.cpp description/* windows/* || true)
for edge in "${!count[@]}"; do printf '%-30s %3d\n' "$edge" "${count[$edge]}"; done | sort
exit $status
