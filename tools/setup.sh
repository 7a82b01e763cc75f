#!/usr/bin/env bash
# Installs what building, running and testing the program need on Debian 12.
# Does nothing when everything is there already, so it is cheap to re-run.
set -euo pipefail

packages=(
    # build
    cmake ninja-build pkg-config g++ clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev
    qt6-base-dev qt6-qpa-plugins libxcb1-dev libpulse-dev libturbojpeg0-dev
    # run: Chinese and Latin faces
    fonts-noto-cjk fonts-liberation2
    # end-to-end tests: a display, window managers (fluxbox answers frame requests
    # late, twm knows no desktop conventions), a sound sink, tools to drive them,
    # and independent decoders to compare pictures with
    xvfb xauth openbox fluxbox twm xdotool wmctrl x11-utils pulseaudio pulseaudio-utils libjpeg-turbo-progs imagemagick
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
"${sudo[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
