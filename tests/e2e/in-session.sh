#!/bin/bash
# Runs COMMAND inside the desktop that desktop-session.sh started in STATE_DIR.
#   in-session.sh STATE_DIR COMMAND [ARG...]
set -eu
state=${1:?usage: in-session.sh STATE_DIR COMMAND...}
shift
if [ ! -f "$state/session.env" ]; then
    echo "in-session: no desktop session in $state (run desktop-session.sh start first)" >&2
    exit 1
fi
. "$state/session.env"
exec "$@"
