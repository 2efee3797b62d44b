#!/usr/bin/env bash
# The crash test: the application on the simulated camera, taking pictures and recording movies,
# killed with SIGKILL at random moments and started again, then once more to quit in order; the
# files it left are checked (check_files.py): every picture has its record, every movie plays up
# to about a second before its run ended, nothing temporary is left. The second stage does the
# same with the media folders on tiny file systems that fill up (needs root for tmpfs).
#
#   tests/survival/crash_test.sh BUILD_DIR [KILLS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
kills="${2:-30}"
driver="$build/tests/survival/survival_driver"
work="$(mktemp -d /tmp/kelvarion-crash.XXXXXX)"
mounts=()
# KEEP=1 keeps the logs and the files (the full disks' as copies) for a look afterwards.
cleanup() {
    local m
    for m in "${mounts[@]}"; do
        [ -z "${KEEP:-}" ] || cp -a "$m" "$m.kept" 2>/dev/null || true
        umount "$m" 2>/dev/null || true
    done
    [ -n "${KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

now_ms() { date +%s%3N; }

# A fresh account for one stage.
make_home() {
    home="$work/$1"
    mkdir -p "$home/.config-test" "$home/.runtime"
    chmod 700 "$home/.runtime"
    export HOME="$home" XDG_CONFIG_HOME="$home/.config-test" XDG_RUNTIME_DIR="$home/.runtime"
    export QT_QPA_PLATFORM=offscreen DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent
    unset XDG_CONFIG_DIRS
}

# Waits (at most 30 s) for a line of the run's log that matches.
wait_for() {
    local log="$1" pattern="$2" pid="$3" i
    for ((i = 0; i < 300; i++)); do
        grep -q -- "$pattern" "$log" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# One run killed at a random moment: mostly while it works, sometimes during its start.
killed_run() {
    local stage="$1" n="$2" log pid delay
    log="$work/$stage-run$n.log"
    "$driver" --act "$RANDOM" >"$log" 2>>"$work/$stage-stderr.log" &
    pid=$!
    if ((RANDOM % 5 == 0)); then
        delay="0.$((RANDOM % 10))"
    else
        wait_for "$log" " ready" "$pid" || { echo "run $n did not start"; cat "$log"; return 1; }
        delay="$((RANDOM % 7)).$((RANDOM % 10))"
    fi
    sleep "$delay"
    echo "$(now_ms) killed" >>"$log"
    kill -9 "$pid"
    wait "$pid" 2>/dev/null || true
}

settle_and_check() {
    local stage="$1"
    shift
    local log="$work/$stage-settle.log"
    if ! timeout 60 "$driver" --settle >"$log" 2>>"$work/$stage-stderr.log"; then
        echo "the start after the kills did not end in order"
        cat "$log"
        return 1
    fi
    python3 "$here/check_files.py" "$HOME" "$work/$stage"-run*.log "$log" "$@"
}

echo "-- $kills kills while taking pictures and recording"
make_home kills
for ((n = 1; n <= kills; n++)); do killed_run kills "$n"; done
settle_and_check kills

echo "-- a full disk: movies and pictures on tiny file systems"
make_home full
for folder in Videos Pictures; do
    mkdir -p "$HOME/$folder"
    mount -t tmpfs -o size=1m tmpfs "$HOME/$folder"
    mounts+=("$HOME/$folder")
    # Room for a few seconds of movie and a few pictures only.
    head -c $((1024 * 1024 - 300 * 1024)) /dev/zero >"$HOME/$folder/.filler" || true
done
log="$work/full-run1.log"
# A time-lapse movie fills it within seconds.
"$driver" --act "$RANDOM" time-lapse >"$log" 2>>"$work/full-stderr.log" &
pid=$!
wait_for "$log" "s of the movie were kept" "$pid" || true
echo "$(now_ms) killed" >>"$log"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
for ((n = 2; n <= 5; n++)); do killed_run full "$n"; done
# Room again: the next start catches up.
for folder in Videos Pictures; do
    rm -f "$HOME/$folder/.filler"
    mount -o remount,size=64m "$HOME/$folder"
done
settle_and_check full --expect-full-disk "s of the movie were kept"
