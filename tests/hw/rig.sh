#!/usr/bin/env bash
# The hardware rig: boots Debian's kernel under QEMU (software emulation) with the host root
# shared read-only over virtio-9p, runs the camera emulator inside the guest as a USB/IP
# server, attaches it to the guest's virtual host controller and runs the hardware tests on
# the guest's real USB stack (usbcore, usbfs, libusb, libuvc), once per endpoint kind.
# The exit code is the tests' result: 0 passed, 1 failed, 2 the rig itself could not run.
#
#   tests/hw/rig.sh [--build-dir DIR] [--kinds bulk,iso] [--no-build] [--no-self-test]
#                   [--keep] [--gdb] [--timeout SECONDS] [-- GTEST-ARGUMENTS...]
#
# The kernel is fetched once into $KELVARION_RIG_CACHE (default ~/.cache/kelvarion-rig).
set -euo pipefail
rig_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$rig_root/tests/hw/rig_lib.sh"

build_dir="$rig_root/build"
kinds="bulk,iso"
do_build=1
self_test=1
keep=0
gdb=0
limit=200
gtest_args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --build-dir) build_dir="$(realpath -m "$2")" && shift ;;
    --kinds) kinds="$2" && shift ;;
    --no-build) do_build=0 ;;
    --no-self-test) self_test=0 ;;
    --keep) keep=1 ;;
    --gdb) gdb=1 ;;
    --timeout) limit="$2" && shift ;;
    --) shift && gtest_args=("$@") && break ;;
    -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0" && exit 0 ;;
    *) rig_die "unknown argument $1 (see --help)" ;;
    esac
    shift
done
for k in ${kinds//,/ }; do
    case "$k" in bulk | iso) ;; *) rig_die "unknown endpoint kind $k (bulk or iso)" ;; esac
done

start=$(date +%s)
rig_install_packages
kernel_dir="$(rig_fetch_kernel "${KELVARION_RIG_CACHE:-$HOME/.cache/kelvarion-rig}")"

if [ "$do_build" -eq 1 ]; then
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        timeout 600 cmake -S "$rig_root" -B "$build_dir" -G Ninja \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || rig_die "cmake failed"
    fi
    timeout 1200 cmake --build "$build_dir" --target camera_emulator kelvarion_hw_test ||
        rig_die "building the emulator and the hardware tests failed"
fi
emulator="$build_dir/tools/camera_emulator/camera_emulator"
hw_test="$build_dir/tests/hw/kelvarion_hw_test"
[ -x "$emulator" ] || rig_die "no emulator at $emulator"
[ -x "$hw_test" ] || rig_die "no hardware test binary at $hw_test"

out="$(mktemp -d "$build_dir/rig-run.XXXXXX")"
{
    printf 'RIG_OUT=%q\n' "$out"
    printf 'RIG_REPO=%q\n' "$rig_root"
    printf 'RIG_BUILD=%q\n' "$build_dir"
    printf 'RIG_EMULATOR=%q\n' "$emulator"
    printf 'RIG_HW_TEST=%q\n' "$hw_test"
    printf 'RIG_KINDS=%q\n' "${kinds//,/ }"
    printf 'RIG_SELF_TEST=%q\n' "$self_test"
    printf 'RIG_GDB=%q\n' "$gdb"
    printf 'RIG_GTEST_ARGS=%q\n' "${gtest_args[*]:-}"
} >"$out/rig.env"
rig_build_initramfs "$kernel_dir" "$out/rig.env" "$out/initramfs.cpio"

# One emulated CPU per host core, leaving two for QEMU's own threads; four to six are plenty.
cpus=$(($(nproc) - 2))
[ "$cpus" -gt 6 ] && cpus=6
[ "$cpus" -lt 2 ] && cpus=2

rig_log "booting the guest with $cpus CPUs (limit ${limit} s; output in $out)"
touch "$out/console.log"
tail -n +1 -f "$out/console.log" &
tail_pid=$!
qemu_rc=0
timeout --kill-after=5 "$limit" qemu-system-x86_64 \
    -nodefaults -no-user-config -no-reboot -display none -bios qboot.rom \
    -accel tcg,thread=multi -cpu Nehalem -smp "$cpus" -m 2048 \
    -kernel "$kernel_dir/vmlinuz" -initrd "$out/initramfs.cpio" \
    -append "console=ttyS0 loglevel=3 panic=-1 edd=off rdinit=/init" \
    -serial "file:$out/console.log" \
    -fsdev local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap \
    -device virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot \
    -fsdev "local,id=rigout,path=$out,security_model=none" \
    -device virtio-9p-pci,fsdev=rigout,mount_tag=rigout \
    </dev/null >"$out/qemu.log" 2>&1 || qemu_rc=$?
sleep 0.2
kill "$tail_pid" 2>/dev/null || true
wait "$tail_pid" 2>/dev/null || true

rc=2
if [ "$qemu_rc" -eq 124 ] || [ "$qemu_rc" -eq 137 ]; then
    rig_log "the guest did not finish within ${limit} s"
elif [ ! -f "$out/rc" ]; then
    rig_log "the guest ended without a result (qemu exit $qemu_rc): see $out/console.log"
    cat "$out/qemu.log" >&2
else
    rc="$(cat "$out/rc")"
fi
[ -f "$out/summary.txt" ] && cat "$out/summary.txt"
rig_log "took $(($(date +%s) - start)) s"
if [ "$rc" -eq 0 ] && [ "$keep" -eq 0 ]; then
    rm -rf "$out"
else
    rig_log "guest logs and results kept in $out"
fi
exit "$rc"
