#!/usr/bin/env bash
# Times `ss -tan` and `netstat -tan` against the IP Helper's two-call TCP
# table fetch and a bare sock_diag dump, with the same number of TCP table
# entries held open in a private network namespace. Wall time suffers on a
# busy machine, so CPU time (user + system, the kernel's dump work included)
# is shown beside it.
#
# Usage: bench/compare_ss.sh [entries (50000)] [rounds (20)]
# The bench binary is $BENCH, else $BUILD_DIR/bin/tcp_fetch_bench, else
# build/bin/tcp_fetch_bench. Needs root (or the right to unshare a network
# namespace), ss and netstat.
set -euo pipefail

entries=${1:-50000}
rounds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
bench=${BENCH:-${BUILD_DIR:-$here/../build}/bin/tcp_fetch_bench}
[ -x "$bench" ] || { echo "compare_ss: no $bench; build the tcp_fetch_bench target" >&2; exit 1; }

# Everything below runs again inside a fresh network namespace.
if [ -z "${COMPARE_SS_INSIDE:-}" ]; then
  exec unshare --net env COMPARE_SS_INSIDE=1 BENCH="$bench" "$0" "$entries" "$rounds"
fi

ip link set lo up
coproc HOLDER { exec "$bench" --hold="$entries"; }
holder_pid=$HOLDER_PID
trap 'kill "$holder_pid" 2>/dev/null || true' EXIT
read -r word held <&"${HOLDER[0]}" || { echo "compare_ss: could not hold $entries entries" >&2; exit 1; }
[ "$word" = ready ] || { echo "compare_ss: holder said: $word $held" >&2; exit 1; }

shown=$(ss -tan | tail -n +2 | wc -l)
[ "$shown" -eq "$entries" ] || echo "compare_ss: ss shows $shown entries, expected $entries" >&2

# Mean wall and CPU milliseconds of one run of the command.
per_run() {
  local TIMEFORMAT='%R %U %S' spent i
  spent=$( { time for ((i = 0; i < rounds; i++)); do "$@" >/dev/null; done; } 2>&1 )
  awk -v r="$rounds" '{ printf "%.2f %.2f\n", $1 * 1000 / r, ($2 + $3) * 1000 / r }' <<<"$spent"
}

read -r ss_wall ss_cpu < <(per_run ss -tan)
read -r netstat_wall netstat_cpu < <(per_run netstat -tan)
timing=$("$bench" --time="$rounds")
value() { awk -v k="$1" '$1 == k { print $2 }' <<<"$timing"; }
fetch_wall=$(value fetch_wall_ms) fetch_cpu=$(value fetch_cpu_ms)
dump_wall=$(value dump_wall_ms) dump_cpu=$(value dump_cpu_ms)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf '%-26s %9.2f %9.2f %12s %12s\n' "$1" "$2" "$3" "$(ratio "$fetch_wall" "$2")" "$(ratio "$fetch_cpu" "$3")"; }
echo "TCP table entries: $entries, $rounds rounds"
printf '%-26s %9s %9s %12s %12s\n' "" "wall ms" "cpu ms" "fetch/wall" "fetch/cpu"
row "two-call fetch (sorted)" "$fetch_wall" "$fetch_cpu"
row "bare sock_diag dump" "$dump_wall" "$dump_cpu"
row "ss -tan" "$ss_wall" "$ss_cpu"
row "netstat -tan" "$netstat_wall" "$netstat_cpu"
