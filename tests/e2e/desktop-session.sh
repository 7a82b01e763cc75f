#!/bin/bash
# Starts or stops a private desktop for the end-to-end tests: an X server
# without a screen, a window manager, and a sound server whose only output
# is a null sink that the tests can record from.
#
#   desktop-session.sh start STATE_DIR [WM]   writes STATE_DIR/session.env
#   desktop-session.sh stop STATE_DIR
#
# WM is the window manager's command line (openbox when not given), or
# "none" for a desktop without one.
#
# The sound server alone can be killed (SIGKILL, as a crash would) and
# started again; started --closed, it answers only recorders, on
# $VIEWER_RECORDING_SERVER, until open-sound lets players in on PULSE_SERVER.
#   desktop-session.sh kill-sound STATE_DIR
#   desktop-session.sh start-sound STATE_DIR [--closed]
#   desktop-session.sh open-sound STATE_DIR
#
# Every process runs in its own session with its output in STATE_DIR, so the
# caller (ctest) is not left waiting on pipes they hold open.
set -eu

action=${1:?usage: desktop-session.sh start|stop STATE_DIR}
state=${2:?usage: desktop-session.sh start|stop STATE_DIR}
wm=${3:-openbox --sm-disable}
timeout_s=${DESKTOP_SESSION_TIMEOUT:-20}

# A process that has ended but is not yet reaped by init still answers kill -0.
alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

stop_all() {
    local name pid pids=()
    for name in pulseaudio wm xvfb; do
        [ -f "$state/$name.pid" ] || continue
        pid=$(cat "$state/$name.pid")
        rm -f "$state/$name.pid"
        kill "$pid" 2>/dev/null && pids+=("$pid")
    done
    for pid in "${pids[@]}"; do
        for _ in $(seq 50); do
            alive "$pid" || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -f "$state/session.env"
}

# Polls COMMAND until it succeeds or the time runs out.
wait_for() {
    local what=$1
    shift
    local deadline=$((SECONDS + timeout_s))
    until "$@" >/dev/null 2>&1; do
        if [ $SECONDS -ge $deadline ]; then
            echo "desktop-session: $what did not come up within ${timeout_s}s" >&2
            return 1
        fi
        sleep 0.05
    done
}

kill_sound() {
    local pid
    [ -f "$state/pulseaudio.pid" ] || return 0
    pid=$(cat "$state/pulseaudio.pid")
    rm -f "$state/pulseaudio.pid"
    kill -9 "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
        alive "$pid" || break
        sleep 0.1
    done
}

open_sound() {
    PULSE_SERVER="unix:$state/record.sock" pactl load-module module-native-protocol-unix \
        "socket=$state/pulse.sock" auth-anonymous=1 >/dev/null
}

start_sound() {
    kill_sound
    HOME="$state/home" XDG_RUNTIME_DIR="$state/runtime" XDG_CONFIG_HOME="$state/config" \
        setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false \
        --use-pid-file=false --disable-shm=true \
        -L "module-native-protocol-unix socket=$state/record.sock auth-anonymous=1" \
        -L "module-null-sink sink_name=viewer_sink" \
        -L "module-always-sink" \
        </dev/null >>"$state/pulseaudio.log" 2>&1 &
    echo $! >"$state/pulseaudio.pid"
    local recording="unix:$state/record.sock"
    wait_for "pulseaudio" env PULSE_SERVER="$recording" pactl info
    PULSE_SERVER="$recording" pactl set-default-sink viewer_sink
    [ "${1:-}" = --closed ] || open_sound
}

start_all() {
    stop_all
    mkdir -p "$state/home" "$state/runtime" "$state/config"
    chmod 700 "$state/runtime"
    rm -f "$state/display" "$state/pulse.sock" "$state/record.sock"

    # -displayfd makes the server pick a free display and write its number
    # once it accepts connections.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$state/display" </dev/null >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    wait_for "Xvfb" grep -q '[0-9]' "$state/display"
    local display=":$(tr -d '[:space:]' <"$state/display")"
    wait_for "Xvfb" env DISPLAY="$display" xdpyinfo

    if [ "$wm" != none ]; then
        # Word splitting of $wm is wanted: it is a command line.
        # shellcheck disable=SC2086
        HOME="$state/home" XDG_CONFIG_HOME="$state/config" DISPLAY="$display" \
            setsid $wm </dev/null >"$state/wm.log" 2>&1 &
        echo $! >"$state/wm.pid"
        # A manager that follows the desktop conventions announces itself on
        # the root window; twm does not, but makes windows of its own there.
        if [ "${wm%% *}" = twm ]; then
            wait_for "twm" sh -c "DISPLAY=$display xwininfo -root -children | grep -q '[1-9][0-9]* child'"
        else
            wait_for "${wm%% *}" sh -c "DISPLAY=$display xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
        fi
    fi

    start_sound

    cat >"$state/session.env" <<ENV
export DISPLAY=$display
export PULSE_SERVER=unix:$state/pulse.sock
export VIEWER_RECORDING_SERVER=unix:$state/record.sock
export VIEWER_DESKTOP_SESSION="$(realpath "$0")"
export VIEWER_DESKTOP_STATE="$(realpath "$state")"
export XDG_RUNTIME_DIR=$state/runtime
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
ENV
}

case $action in
    start) start_all || { stop_all; exit 1; } ;;
    stop) stop_all ;;
    kill-sound) kill_sound ;;
    start-sound) start_sound "${3:-}" ;;
    open-sound) open_sound ;;
    *) echo "usage: desktop-session.sh start|stop|kill-sound|start-sound|open-sound STATE_DIR" >&2; exit 2 ;;
esac
