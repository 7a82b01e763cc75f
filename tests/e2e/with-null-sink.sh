#!/bin/bash
# Runs COMMAND with a private sound server whose default and only output is a
# null sink named viewer_sink, then stops the server.
#   with-null-sink.sh COMMAND [ARG...]
# The command finds the server through PULSE_SERVER and can record what
# reaches the sink from viewer_sink.monitor.
set -u

if [ $# -eq 0 ]; then
    echo "usage: with-null-sink.sh COMMAND [ARG...]" >&2
    exit 2
fi

state=$(mktemp -d "${TMPDIR:-/tmp}/null-sink.XXXXXX")
mkdir -p "$state/home" "$state/runtime" "$state/config"
chmod 700 "$state/runtime"
server_pid=

stop_server() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null
        for _ in $(seq 50); do
            kill -0 "$server_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$server_pid" 2>/dev/null
    fi
    rm -rf "$state"
}
trap stop_server EXIT

# Its own session and log file, so that the server holds none of the
# caller's pipes open.
HOME="$state/home" XDG_RUNTIME_DIR="$state/runtime" XDG_CONFIG_HOME="$state/config" \
    setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false \
    --use-pid-file=false --disable-shm=true \
    -L "module-native-protocol-unix socket=$state/pulse.sock auth-anonymous=1" \
    -L "module-null-sink sink_name=viewer_sink" \
    </dev/null >"$state/pulseaudio.log" 2>&1 &
server_pid=$!

export PULSE_SERVER="unix:$state/pulse.sock"
deadline=$((SECONDS + 20))
until pactl info >/dev/null 2>&1; do
    if [ $SECONDS -ge $deadline ] || ! kill -0 "$server_pid" 2>/dev/null; then
        echo "with-null-sink: the sound server did not come up" >&2
        cat "$state/pulseaudio.log" >&2
        exit 1
    fi
    sleep 0.05
done
pactl set-default-sink viewer_sink

"$@"
