#!/usr/bin/env bash
# Runs inside the rig's guest, chrooted into the host root: for each endpoint kind, starts the
# camera emulator, attaches it with usbip, runs the hardware tests and collects their results
# and the logs in the run's output folder ($1). With RIG_SELF_TEST=1 it also runs the emulator
# with its deliberate fault and checks that the tests catch it. Writes the overall result to
# $1/rc: 0 passed, 1 failed.
set -euo pipefail
out="$1"
source "$out/rig.env"

log() { echo "guest: $*"; }
note() { echo "$*" | tee -a "$out/summary.txt"; }

export HOME=/tmp QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime
# For sanitizer builds: leaks at exit belong to the libraries, not to what is tested here.
export ASAN_OPTIONS=detect_leaks=0
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# vhci-hcd logs every unlink; keep the console for the rig's own lines.
echo 1 >/proc/sys/kernel/printk

# libusb learns of arrivals and removals from udevd.
if [ -x /lib/systemd/systemd-udevd ]; then
    /lib/systemd/systemd-udevd --daemon --resolve-names=never >/dev/null 2>&1 ||
        log "systemd-udevd did not start: hot-plug events will be missing"
else
    log "no systemd-udevd in the host root: hot-plug events will be missing"
fi

# The USB device the vhci controller holds ("1-1"), once the kernel has bound its interfaces.
attached_device() {
    local d
    for d in /sys/bus/usb/devices/[0-9]*-[0-9]*; do
        case "$d" in *:*) continue ;; esac
        [ -e "$d:1.0" ] || continue
        echo "${d##*/}"
        return 0
    done
    return 1
}

since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }

wait_for() { # seconds, command...
    local limit=$(($1 * 10)) i
    shift
    for ((i = 0; i < limit; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

server_listening() { : </dev/tcp/127.0.0.1/3240; }

# One emulator session: round NAME KIND [emulator options...]; runs the tests given in
# $round_filter and leaves their exit code in $round_rc.
round() {
    local name="$1" kind="$2" dir="$out/$1" emu_pid device port t0
    # The tests hold the camera's capture button down by creating this file.
    local button="/tmp/kelvarion-button-$1"
    shift 2
    mkdir -p "$dir"
    rm -f "$button"
    t0=$EPOCHREALTIME
    timeout 170 "$RIG_EMULATOR" --transfer "$kind" --transcript "$dir/transcript.txt" \
        --button-file "$button" "$@" >"$dir/emulator.log" 2>&1 &
    emu_pid=$!
    round_rc=1
    if ! wait_for 10 server_listening; then
        note "$name: the emulator did not start listening (see $dir/emulator.log)"
        cat "$dir/emulator.log"
        kill "$emu_pid" 2>/dev/null || true
        return 0
    fi
    if ! timeout 20 usbip attach -r 127.0.0.1 -b 1-1 >"$dir/attach.log" 2>&1; then
        note "$name: usbip attach failed: $(cat "$dir/attach.log")"
        kill "$emu_pid" 2>/dev/null || true
        return 0
    fi
    if ! wait_for 15 attached_device; then
        note "$name: the attached camera did not appear in sysfs"
        kill "$emu_pid" 2>/dev/null || true
        return 0
    fi
    device="$(attached_device)"
    wait_for 10 test -e "/sys/bus/usb/devices/$device:1.0/driver" ||
        log "$name: no driver bound to $device:1.0"
    timeout 10 udevadm settle >/dev/null 2>&1 || true
    log "$name: camera attached as $device after $(since "$t0") s"

    set +e
    KELVARION_HW_KIND="$kind" KELVARION_HW_TRANSCRIPT="$dir/transcript.txt" \
        KELVARION_HW_SERVER_PORT=3240 KELVARION_HW_BUSID=1-1 KELVARION_HW_BUTTON_FILE="$button" \
        KELVARION_HW_STOPS_ANSWERING="$round_stops_answering" \
        timeout --kill-after=5 60 $debugger "$RIG_HW_TEST" \
        --gtest_output="xml:$dir/results.xml" $round_filter $RIG_GTEST_ARGS >"$dir/test.log" 2>&1
    round_rc=$?
    set -e
    log "$name: tests finished with exit code $round_rc after $(since "$t0") s"

    port="$(usbip port 2>/dev/null | sed -n 's/^Port \([0-9]*\): <Port in Use>.*/\1/p' | head -n 1)"
    [ -n "$port" ] && timeout 10 usbip detach -p "$port" >/dev/null 2>&1 || true
    kill -TERM "$emu_pid" 2>/dev/null || true
    wait "$emu_pid" 2>/dev/null || true
    busybox dmesg >"$dir/dmesg.txt" 2>&1 || true
    return 0
}

# The failed tests of a log for the summary; for a test binary that died, the test it died in
# and its last words.
failures() {
    local log="$1" running
    grep '^\[  FAILED  \] [A-Za-z]' "$log" | sort -u | sed 's/^/  /' | tee -a "$out/summary.txt" || true
    running="$(grep -E '^\[ (RUN|      OK|  FAILED) ' "$log" | tail -n 1)"
    case "$running" in
    "[ RUN "*)
        note "  died in ${running#*] }:"
        grep -v '^\[' "$log" | tail -n 2 | sed 's/^/    /' | tee -a "$out/summary.txt"
        ;;
    esac
}

debugger=""
if [ "$RIG_GDB" = 1 ]; then
    debugger="gdb -q -batch -return-child-result -ex run -ex bt --args"
fi

overall=0
round_stops_answering=0
for kind in $RIG_KINDS; do
    round_filter=""
    round "$kind" "$kind"
    if [ "$round_rc" -eq 0 ]; then
        note "$kind: $(grep -c '^\[       OK \]' "$out/$kind/test.log") tests passed"
    else
        overall=1
        note "$kind: FAILED (exit code $round_rc)"
        failures "$out/$kind/test.log"
        cat "$out/$kind/test.log"
    fi
done

# A camera that stops answering in the middle of the microcontroller's initialisation: the
# kernel times the request out, and the initialisation must end there.
kind="${RIG_KINDS%% *}"
round_filter="--gtest_filter=*StopsAnswering*"
round_stops_answering=1
round stops-answering "$kind" --stop-answering-after 20
round_stops_answering=0
if [ "$round_rc" -eq 0 ] && grep -q '^\[       OK \] .*StopsAnswering' "$out/stops-answering/test.log"; then
    note "stops-answering: $(grep -o 'initialisation ended after [0-9.]* s' \
        "$out/stops-answering/test.log")"
else
    overall=1
    note "stops-answering: FAILED (exit code $round_rc)"
    failures "$out/stops-answering/test.log"
    cat "$out/stops-answering/test.log"
fi

if [ "$RIG_SELF_TEST" = 1 ]; then
    kind="${RIG_KINDS%% *}"
    round_filter="--gtest_filter=*MicrocontrollerInitialisation*"
    round self-test "$kind" --fault reply-byte
    if [ "$round_rc" -ne 0 ] && grep -q 'first difference at request' "$out/self-test/test.log"; then
        note "self-test: the deliberate fault (wrong reply byte) was caught:"
        sed -n '/first difference at request/,/in process:/p' "$out/self-test/test.log" |
            head -n 4 | tee -a "$out/summary.txt"
    else
        overall=1
        note "self-test: FAILED: the emulator's deliberate fault went unnoticed"
        cat "$out/self-test/test.log"
    fi
fi

echo "$overall" >"$out/rc"
