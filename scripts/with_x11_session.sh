#!/usr/bin/env bash
# Runs a command in an X session of its own: Xvfb on a display no one else uses, with openbox as
# the window manager, both ended afterwards; the command gets DISPLAY, Qt's xcb platform and the
# server's process ID in KELVARION_X_SERVER_PID.
# Usage: with_x11_session.sh [--size WIDTHxHEIGHT] command [arguments...]
set -euo pipefail

size=1280x800
if [[ "${1:-}" == --size ]]; then
    size="$2"
    shift 2
fi
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/deps.sh installs it" >&2; exit 1; }
done

xvfb= wm= display=
log="$(mktemp)"
cleanup() {
    [[ -n "$wm" ]] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
    [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -f "$log"
    return 0
}
trap cleanup EXIT

# Waits up to ten seconds for the command to succeed.
wait_for() {
    for _ in $(seq 1 200); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

# The server on display n is ours: its lock file names our process.
ours() { [[ "$(tr -d ' ' <"/tmp/.X$1-lock" 2>/dev/null)" == "$xvfb" ]] && xprop -display ":$1" -root; }

# A display with neither a lock file nor a socket. Another session may take the same number at
# the same moment; the server's lock file settles who has it, and a server that is not ours is
# never used: another number is tried.
for _ in $(seq 1 20); do
    n=$((200 + RANDOM % 700))
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    # Without -noreset the server starts over each time its last client leaves, and a client
    # that connects in that moment is refused.
    Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb=$!
    if wait_for ours "$n"; then
        display=":$n"
        break
    fi
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=
done
[[ -n "$display" ]] || { echo "no X server could be started" >&2; exit 1; }

DISPLAY="$display" openbox --sm-disable >"$log" 2>&1 &
wm=$!
wm_runs() {
    kill -0 "$wm" 2>/dev/null || return 2
    xprop -display "$display" -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}
wait_for wm_runs || { echo "openbox did not start:" >&2; cat "$log" >&2; exit 1; }

DISPLAY="$display" QT_QPA_PLATFORM=xcb KELVARION_X_SERVER_PID="$xvfb" "$@"
