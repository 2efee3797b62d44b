#!/usr/bin/env bash
# Sourced by rig.sh: installing the rig's packages, fetching the guest kernel, building the
# initramfs. Every step is bounded by a timeout so that the rig can never hang.

rig_packages=(qemu-system-x86 busybox-static usbip udev cpio)

# The kernel modules the guest loads, in load order: there is no modules.dep in the initramfs.
rig_modules=(
    virtio_ring virtio virtio_pci_modern_dev virtio_pci_legacy_dev virtio_pci
    netfs fscache 9pnet 9pnet_virtio 9p
    usb-common usbcore usbip-core vhci-hcd
    mc videodev videobuf2-common videobuf2-memops videobuf2-v4l2 videobuf2-vmalloc uvcvideo
)

rig_log() { echo "rig: $*" >&2; }
rig_die() {
    echo "rig: error: $*" >&2
    exit 2
}

rig_install_packages() {
    local missing=() p
    for p in "${rig_packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        rig_die "the rig needs these Debian packages: sudo apt-get install ${missing[*]}"
    fi
    rig_log "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    timeout 300 apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1 ||
        { timeout 120 apt-get update -qq && timeout 300 apt-get install -y -qq \
            --no-install-recommends "${missing[@]}" >/dev/null; } ||
        rig_die "could not install ${missing[*]}"
}

# The package name of Debian's current kernel image, without signature: linux-image-amd64
# depends on linux-image-<version>-amd64, whose unsigned build is <that>-unsigned.
rig_kernel_package() {
    local pkg
    pkg="$(apt-cache depends linux-image-amd64 2>/dev/null |
        sed -n 's/^ *Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -n 1)"
    if [ -z "$pkg" ] && [ "$(id -u)" -eq 0 ]; then
        timeout 120 apt-get update -qq >/dev/null 2>&1 || true
        pkg="$(apt-cache depends linux-image-amd64 2>/dev/null |
            sed -n 's/^ *Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -n 1)"
    fi
    [ -n "$pkg" ] || rig_die "apt-cache knows no linux-image-amd64 (run apt-get update)"
    echo "${pkg}-unsigned"
}

# Fetches the kernel and the modules the guest needs into $1 (once) and prints the directory
# that holds vmlinuz and modules/.
rig_fetch_kernel() {
    local cache="$1" pkg dir tmp deb m ko
    pkg="$(rig_kernel_package)"
    dir="$cache/$pkg"
    if [ -f "$dir/ready" ]; then
        echo "$dir"
        return 0
    fi
    rig_log "fetching $pkg into $cache"
    mkdir -p "$cache"
    tmp="$(mktemp -d "$cache/fetch.XXXXXX")"
    (cd "$tmp" && timeout 300 apt-get download "$pkg" >/dev/null 2>&1) ||
        { rm -rf "$tmp"; rig_die "apt-get download $pkg failed"; }
    deb="$(ls "$tmp"/*.deb)"
    mkdir -p "$tmp/x"
    timeout 120 dpkg-deb --fsys-tarfile "$deb" |
        tar -x -C "$tmp/x" --wildcards './boot/vmlinuz-*' './lib/modules/*/kernel/*' ||
        { rm -rf "$tmp"; rig_die "could not unpack $deb"; }
    rm -rf "$dir"
    mkdir -p "$dir/modules"
    cp "$tmp"/x/boot/vmlinuz-* "$dir/vmlinuz"
    for m in "${rig_modules[@]}"; do
        ko="$(find "$tmp/x/lib/modules" -name "$m.ko" -o -name "$m.ko.xz" | head -n 1)"
        [ -n "$ko" ] || { rm -rf "$tmp"; rig_die "$pkg has no module $m"; }
        case "$ko" in
        *.xz) xz -dc "$ko" >"$dir/modules/$m.ko" ;;
        *) cp "$ko" "$dir/modules/$m.ko" ;;
        esac
    done
    rm -rf "$tmp"
    touch "$dir/ready"
    # Older kernels are of no further use once Debian has moved on.
    find "$cache" -mindepth 1 -maxdepth 1 -name 'linux-image-*' ! -name "$pkg" -exec rm -rf {} +
    echo "$dir"
}

# Builds the guest's initramfs into $3 from the kernel directory $1 and the run's settings
# file $2: busybox, the modules and an /init that mounts the host root over virtio-9p and
# runs guest_run.sh from it.
rig_build_initramfs() {
    local kdir="$1" settings="$2" out="$3" root m
    root="$(mktemp -d)"
    mkdir -p "$root"/{bin,dev,proc,sys,host,modules}
    cp /bin/busybox "$root/bin/busybox"
    for m in "${rig_modules[@]}"; do
        cp "$kdir/modules/$m.ko" "$root/modules/"
    done
    printf '%s\n' "${rig_modules[@]}" >"$root/modules/order"
    cp "$settings" "$root/rig.env"
    cat >"$root/init" <<'INIT'
#!/bin/busybox sh
# First process of the guest (busybox, before the host's binaries are reachable): load the
# modules, mount the host root read-only and the run's output folder writable, then run the
# rig's guest script chrooted into the host root. The guest powers off when it returns.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
. /rig.env
fail() { echo "guest: $*"; poweroff -f; }
while read -r m; do
    insmod "/modules/$m.ko" || fail "insmod $m failed"
done </modules/order
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 hostroot /host ||
    fail "cannot mount the host root"
# The guest gets its own /tmp; a repository or build folder of the host's /tmp stays visible.
kept=0
for p in "$RIG_REPO" "$RIG_BUILD"; do
    case "$p" in /tmp/*)
        kept=$((kept + 1))
        mkdir -p "/keep$kept" && mount --bind "/host$p" "/keep$kept"
        ;;
    esac
done
mount -t proc proc /host/proc
mount -t sysfs sysfs /host/sys
mount -t devtmpfs devtmpfs /host/dev
mount -t tmpfs tmpfs /host/run
mount -t tmpfs tmpfs /host/tmp
kept=0
for p in "$RIG_REPO" "$RIG_BUILD"; do
    case "$p" in /tmp/*)
        kept=$((kept + 1))
        mkdir -p "/host$p" && mount --bind "/keep$kept" "/host$p"
        ;;
    esac
done
mkdir -p "/host$RIG_OUT" 2>/dev/null || true
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 rigout "/host$RIG_OUT" ||
    fail "cannot mount the output folder"
mkdir -p /host/dev/shm /host/dev/pts
mount -t tmpfs tmpfs /host/dev/shm
ip link set lo up
echo "guest: up after $(cut -d' ' -f1 /proc/uptime) s"
chroot /host /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp \
    /bin/bash "$RIG_REPO/tests/hw/guest_run.sh" "$RIG_OUT" >/dev/console 2>&1
echo "guest: done after $(cut -d' ' -f1 /proc/uptime) s"
sync
poweroff -f
INIT
    chmod +x "$root/init"
    (cd "$root" && find . | cpio -o -H newc --quiet) >"$out" || rig_die "cpio failed"
    rm -rf "$root"
}
