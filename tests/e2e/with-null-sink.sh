#!/bin/bash
# Runs COMMAND with a private sound server whose default and only output is a
# null sink named viewer_sink, then stops the server.
#   with-null-sink.sh COMMAND [ARG...]
# The command finds the server through PULSE_SERVER and can record what
# reaches the sink from viewer_sink.monitor.  It can also kill the server
# (SIGKILL, as a crash would) and start it again on the same socket:
#   $NULL_SINK_CONTROL --kill-server
#   $NULL_SINK_CONTROL --start-server [--closed]
#   $NULL_SINK_CONTROL --open-server
# A server started --closed answers only on NULL_SINK_RECORDING_SERVER, a
# socket of its own for recorders, until --open-server opens PULSE_SERVER:
# a recorder takes a good second to deliver its first samples, and can be
# made ready before a player finds the server again.
set -u

if [ $# -eq 0 ]; then
    echo "usage: with-null-sink.sh COMMAND [ARG...]" >&2
    exit 2
fi

wait_until_gone() {
    for _ in $(seq 50); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -9 "$1" 2>/dev/null
}

kill_server() {
    local pid
    [ -f "$state/server.pid" ] || return 0
    pid=$(cat "$state/server.pid")
    rm -f "$state/server.pid"
    kill -9 "$pid" 2>/dev/null
    wait_until_gone "$pid"
}

open_server() {
    PULSE_SERVER="unix:$state/record.sock" pactl load-module \
        module-native-protocol-unix "socket=$state/pulse.sock" auth-anonymous=1 >/dev/null
}

# Its own session and log file, so that the server holds none of the
# caller's pipes open.
start_server() {
    HOME="$state/home" XDG_RUNTIME_DIR="$state/runtime" XDG_CONFIG_HOME="$state/config" \
        setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false \
        --use-pid-file=false --disable-shm=true \
        -L "module-native-protocol-unix socket=$state/record.sock auth-anonymous=1" \
        -L "module-null-sink sink_name=viewer_sink" \
        </dev/null >>"$state/pulseaudio.log" 2>&1 &
    local pid=$!
    # A server killed on purpose is no news to report.
    disown "$pid"
    echo "$pid" >"$state/server.pid"
    local deadline=$((SECONDS + 20))
    until PULSE_SERVER="unix:$state/record.sock" pactl info >/dev/null 2>&1; do
        if [ $SECONDS -ge $deadline ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "with-null-sink: the sound server did not come up" >&2
            cat "$state/pulseaudio.log" >&2
            return 1
        fi
        sleep 0.05
    done
    PULSE_SERVER="unix:$state/record.sock" pactl set-default-sink viewer_sink
    [ "${1:-}" = --closed ] || open_server
}

case $1 in
    --kill-server | --start-server | --open-server)
        state=${NULL_SINK_STATE:?with-null-sink: no server of ours runs here}
        case $1 in
            --kill-server) kill_server ;;
            --start-server) start_server "${2:-}" ;;
            --open-server) open_server ;;
        esac
        exit
        ;;
esac

state=$(mktemp -d "${TMPDIR:-/tmp}/null-sink.XXXXXX")
mkdir -p "$state/home" "$state/runtime" "$state/config"
chmod 700 "$state/runtime"

stop_server() {
    local pid
    if [ -f "$state/server.pid" ]; then
        pid=$(cat "$state/server.pid")
        kill "$pid" 2>/dev/null
        wait_until_gone "$pid"
    fi
    rm -rf "$state"
}
trap stop_server EXIT

start_server || exit 1
export PULSE_SERVER="unix:$state/pulse.sock"
export NULL_SINK_RECORDING_SERVER="unix:$state/record.sock"
export NULL_SINK_STATE="$state"
NULL_SINK_CONTROL=$(realpath "$0")
export NULL_SINK_CONTROL

"$@"
