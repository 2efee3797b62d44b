#!/usr/bin/env bash
# Second starts under a real X server and window manager (Xvfb + openbox): a second start of the
# same program brings the running window back from the task bar and to the front, says so and
# succeeds; the other program refuses to start while one runs; a running instance that does not
# answer (stopped) makes the second start fail within seconds; SIGHUP quits in order.
#
#   tests/survival/second_start_test.sh BUILD_DIR [SCREENSHOT_FOLDER]
set -euo pipefail
build="$(cd "${1:?build folder}" && pwd)"
shots="${2:-}"
app="$build/src/app/kelvarion"
earlier="$build/src/app/kelvarion-earlier"
work="$(mktemp -d /tmp/kelvarion-second.XXXXXX)"
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null || true; kill -9 "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
passes=0
check() { # check NAME CONDITION...
    local name="$1"
    shift
    if "$@"; then
        passes=$((passes + 1))
        echo "ok: $name"
    else
        failures=$((failures + 1))
        echo "FAILED: $name"
    fi
}
# Polls a condition for at most $1 seconds.
within() {
    local seconds="$1" i
    shift
    for ((i = 0; i < seconds * 10; i++)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

mkdir -p "$work/home/.config" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent QT_QPA_PLATFORM=xcb
unset XDG_CONFIG_DIRS WAYLAND_DISPLAY

# A display no one else uses: neither its lock file nor its socket exists, and the server that
# takes it names this one's process in its lock file.
display=""
for _ in $(seq 1 20); do
    n=$((200 + RANDOM % 700))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    # -noreset: a client that connects while the server starts over is refused.
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    server=$!
    ours() { [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$server" ] && xdpyinfo -display ":$n"; }
    if within 10 ours >/dev/null 2>&1; then
        display=":$n"
        pids+=("$server")
        break
    fi
    kill "$server" 2>/dev/null || true
done
[ -n "$display" ] || { echo "no X server could be started" >&2; exit 2; }
export DISPLAY="$display"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
within 10 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window

"$app" --demo >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
window=""
find_window() { window="$(xdotool search --onlyvisible --name '^Kelvarion' 2>/dev/null | head -1)"; [ -n "$window" ]; }
within 20 find_window
hidden() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
active() { xprop -root _NET_ACTIVE_WINDOW | grep -qi "$(printf '0x%x' "$window")"; }
shown() { ! hidden && active; }

xdotool windowminimize "$window"
check "the window is minimised" within 5 hidden
set +e
"$app" "$work/handed.png" >"$work/second.out" 2>"$work/second.err"
status=$?
set -e
check "a second start succeeds" test "$status" -eq 0
check "a second start says so" grep -q "already running" "$work/second.err"
check "the running window comes back and to the front" within 5 shown
if [ -n "$shots" ]; then
    mkdir -p "$shots"
    import -window root "$shots/second-start.png"
fi

set +e
"$earlier" --demo >"$work/earlier.out" 2>"$work/earlier.err"
status=$?
set -e
check "the other program refuses to start" test "$status" -ne 0
check "and says why" grep -q "Quit it before" "$work/earlier.err"

kill -STOP "$first"
begin=$(date +%s)
set +e
"$app" >"$work/stuck.out" 2>"$work/stuck.err"
status=$?
set -e
kill -CONT "$first"
check "a running instance that does not answer fails the second start" test "$status" -ne 0
check "which says so" grep -q "does not answer" "$work/stuck.err"
check "within seconds" test $(($(date +%s) - begin)) -le 10

kill -HUP "$first"
set +e
within 15 bash -c "! kill -0 $first 2>/dev/null"
wait "$first"
status=$?
set -e
check "SIGHUP quits in order" test "$status" -eq 0
check "and the settings were saved" test -f "$XDG_CONFIG_HOME/kelvarion/settings.plist"

"$earlier" --demo >"$work/earlier2.log" 2>&1 &
second=$!
pids+=("$second")
check "once it has quit the other program starts" within 20 find_window
kill -TERM "$second"
set +e
wait "$second"
status=$?
set -e
check "and quits in order on SIGTERM" test "$status" -eq 0

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
