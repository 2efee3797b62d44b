#!/usr/bin/env bash
# The application's live view at 2592 x 1944 and 10 frames a second with the colour chain on,
# beside a GStreamer pipeline (jpegdec ! videoconvert ! ximagesink) showing the same JPEGs of
# the simulated camera at the same rate, each on Xvfb with openbox: frames shown and CPU time per
# frame shown. GStreamer's start (plugin loading, the first frame) is taken off by running it
# twice, with COUNT and with COUNT/3 frames, and dividing the difference; the application is
# measured after its start and a warm-up. The X server's CPU is given apart for both.
# Usage: bench/liveview/live_view_display.sh [BUILD_DIR] [COUNT]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build}"
count="${2:-150}"
short=$((count / 3))
bench="$build/bench/liveview/live_view_display"
session="$root/scripts/with_x11_session.sh"
kelvarion_root="$root"
source "$root/scripts/deps.sh"
kelvarion_install_deps gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good \
    gstreamer1.0-x
[[ -x "$bench" ]] || { echo "build $bench first (cmake --build $build --target live_view_display)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$bench" --write-jpegs "$work/frames" "$count"

# Inside an X session: the pipeline over the first N frames; prints "cpu_ms x_server_cpu_ms shown".
cat > "$work/gst.sh" <<'GST'
#!/usr/bin/env bash
set -euo pipefail
frames="$1" n="$2" log="$1/../gst-$2.log"
x_cpu_ms() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) * 1000 / hz }' \
    "/proc/$KELVARION_X_SERVER_PID/stat"; }
x0=$(x_cpu_ms)
gst-launch-1.0 -m multifilesrc location="$frames/frame_%04d.jpg" index=0 stop-index=$((n - 1)) \
    caps="image/jpeg,framerate=10/1" ! jpegdec ! videoconvert ! ximagesink sync=true >"$log" 2>&1
x1=$(x_cpu_ms)
# The CPU of the finished children (user and system) from this shell's times: "0m1.234s 0m0.5s".
times >"$log.times" # in this shell: a subshell has no children
children=$(sed -n 2p "$log.times")
cpu_ms=$(echo "$children" | awk '{ split($1, u, "m"); split($2, s, "m");
    print ((u[1] * 60 + u[2]) + (s[1] * 60 + s[2])) * 1000 }')
# A buffer the sink drops for lateness is told by a QoS message.
dropped=$(grep -c '(qos)' "$log" || true)
echo "$cpu_ms $(awk -v a="$x0" -v b="$x1" 'BEGIN { print b - a }') $((n - dropped))"
GST
chmod +x "$work/gst.sh"

size=2700x2100 # the pipeline's window has the frame's size
echo "== the application (Kelvarion's controller, main window and live view; the camera fed from files)"
"$session" --size "$size" env HOME="$work/home" "$bench" "$work/frames" "$count" | tee "$work/app.txt"
result=$(grep '^RESULT' "$work/app.txt")
field() { echo "$result" | sed -n "s/.* $1=\([0-9.]*\).*/\1/p"; }
app_shown=$(echo "$result" | sed -n 's/^RESULT shown=\([0-9]*\).*/\1/p')
app_fed=$(field fed)
app_ms=$(field cpu_per_frame_ms)
app_x_ms=$(field x_per_frame_ms)

echo "== gst-launch-1.0 multifilesrc ! jpegdec ! videoconvert ! ximagesink, $count and $short frames"
read -r gst_cpu gst_x gst_shown < <("$session" --size "$size" "$work/gst.sh" "$work/frames" "$count")
read -r gst_cpu_s gst_x_s gst_shown_s < <("$session" --size "$size" "$work/gst.sh" "$work/frames" "$short")
echo "gst: $gst_shown of $count frames shown in ${gst_cpu} ms of CPU; $gst_shown_s of $short in ${gst_cpu_s} ms"

awk -v as="$app_shown" -v af="$app_fed" -v am="$app_ms" -v ax="$app_x_ms" \
    -v gs="$gst_shown" -v n="$count" -v m="$short" \
    -v gc="$gst_cpu" -v gcs="$gst_cpu_s" -v gx="$gst_x" -v gxs="$gst_x_s" 'BEGIN {
    gm = (gc - gcs) / (n - m); gxm = (gx - gxs) / (n - m)
    printf "\n%-40s %14s %14s\n", "", "now (app)", "reference (gst)"
    printf "%-40s %14s %14s\n", "frames shown / fed", as "/" af, gs "/" n
    printf "%-40s %14.2f %14.2f\n", "CPU per frame shown, ms (process)", am, gm
    printf "%-40s %14.2f %14.2f\n", "X server CPU per frame shown, ms", ax, gxm
    printf "%-40s %14.2f\n", "ratio now / reference (process CPU)", am / gm
}'
