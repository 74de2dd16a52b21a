#!/usr/bin/env bash
# The viewer in its SDL window (one native window showing its composed
# screen) under Xvfb with a large TCP table: its resident memory, whether a
# GL library was loaded, its native windows, and the X requests it sends
# while it refreshes a table that does not change (so nothing changes on
# screen), and for a change that shows (the selection moves down a row).
# Then, when the build has it, display_frame_bench: the time to compose and
# send a frame at scale 2.
# The X requests are counted by bench/x_request_counter.py, a pass-through
# between the viewer and Xvfb.
#
# Usage: bench/sdl_viewer.sh [entries (10000)] [seconds measured (10)]
# Programs come from $BUILD_DIR/bin, else build/bin (targets tallyport_viewer,
# ceinspect and tcp_fetch_bench; display_frame_bench if present). Needs root
# (or the right to unshare a network namespace), Xvfb, xdotool and python3.
# SCALE (2) is the display scale.
set -euo pipefail

entries=${1:-10000}
seconds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
bin=${BUILD_DIR:-$here/../build}/bin
for program in Tallyport.exe ceinspect tcp_fetch_bench; do
  [ -x "$bin/$program" ] || { echo "sdl_viewer: no $bin/$program; build it first" >&2; exit 1; }
done

# Everything below runs again inside a fresh network namespace.
if [ -z "${SDL_VIEWER_INSIDE:-}" ]; then
  exec unshare --net env SDL_VIEWER_INSIDE=1 BUILD_DIR="${BUILD_DIR:-$here/../build}" "$0" "$entries" "$seconds"
fi
ip link set lo up

work=$(mktemp -d)
pids=()
cleanup() {
  # The viewer first, then the X server it talks to.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work" "${proxy_socket:-}"
}
trap cleanup EXIT

coproc HOLDER { exec "$bin/tcp_fetch_bench" --hold="$entries"; }
pids+=("$HOLDER_PID")
read -r word _ <&"${HOLDER[0]}" || { echo "sdl_viewer: could not hold $entries entries" >&2; exit 1; }
[ "$word" = ready ] || { echo "sdl_viewer: holder said: $word" >&2; exit 1; }

# A free pair of display numbers: Xvfb on the first, the counter on the next.
number=120
while [ -e /tmp/.X11-unix/X$number ] || [ -e /tmp/.X11-unix/X$((number + 1)) ] || [ -e /tmp/.X$number-lock ]; do
  number=$((number + 2))
done
Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -S /tmp/.X11-unix/X$number ] && break; sleep 0.05; done
proxy_socket=/tmp/.X11-unix/X$((number + 1))
python3 "$here/x_request_counter.py" "$proxy_socket" /tmp/.X11-unix/X$number "$work/requests" &
pids+=($!)
for _ in $(seq 100); do [ -S "$proxy_socket" ] && break; sleep 0.05; done

# The viewer's refreshes are counted by the header each writes.
CE_DEVICE_ROOT="$work/device" DISPLAY=":$((number + 1))" CE_DISPLAY=sdl CE_DISPLAY_SCALE=${SCALE:-2} \
  "$bin/Tallyport.exe" >"$work/output" &
viewer=$!
pids+=("$viewer")

requests() { awk '$1 == "total" { print $2 }' "$work/requests"; }
refreshes() { grep -c "^TCP TABLE" "$work/output" || true; }
status() { awk -v k="$1:" '$1 == k { print int($2 / 1024) }' "/proc/$viewer/status"; }

# Settled: two refreshes have passed since the first full table.
for _ in $(seq 600); do [ "$(refreshes)" -ge 3 ] && break; sleep 0.1; done
[ "$(refreshes)" -ge 3 ] || { echo "sdl_viewer: the viewer never refreshed" >&2; exit 1; }
sleep 1
start_requests=$(requests) start_refreshes=$(refreshes)
sleep "$seconds"
end_requests=$(requests) end_refreshes=$(refreshes)

# Something that changes on screen: the selection moves down a row.
CE_DEVICE_ROOT="$work/device" "$bin/ceinspect" key "$viewer" 40 >/dev/null
CE_DEVICE_ROOT="$work/device" "$bin/ceinspect" idle "$viewer" >/dev/null
sleep 1
moved=$(($(requests) - end_requests))

refreshed=$((end_refreshes - start_refreshes))
sent=$((end_requests - start_requests))
gl=$(grep -cE 'libGL|libEGL|_dri\.so|swrast' "/proc/$viewer/maps" || true)
echo "TCP table entries: $entries"
printf '%-40s %s\n' "resident now (MB)" "$(status VmRSS)"
printf '%-40s %s\n' "resident peak (MB)" "$(status VmHWM)"
printf '%-40s %s\n' "GL libraries mapped" "$gl"
# The viewer's mapped top-level windows (there is no window manager here).
native=0
for window in $(xwininfo -display ":$number" -root -children | awk '$1 ~ /^0x/ { print $1 }'); do
  xprop -display ":$number" -id "$window" _NET_WM_PID 2>/dev/null | grep -q "= $viewer\$" || continue
  xwininfo -display ":$number" -id "$window" | grep -q IsViewable && native=$((native + 1))
done
printf '%-40s %s\n' "native windows of the viewer" "$native"
printf '%-40s %s\n' "X requests up to the settled table" "$start_requests"
printf '%-40s %s\n' "refreshes in ${seconds} s" "$refreshed"
printf '%-40s %s\n' "X requests in those refreshes" "$sent"
awk -v s="$sent" -v r="$refreshed" 'BEGIN { printf "%-40s %.2f\n", "X requests per refresh", r ? s / r : 0 }'
printf '%-40s %s\n' "X requests for a selection moved" "$moved"
if [ -x "$bin/display_frame_bench" ]; then
  DISPLAY=":$number" "$bin/display_frame_bench" 2>/dev/null | awk '/^BM_/ { printf "%-40s %s %s\n", $1 " (time)", $2, $3 }'
fi
