#!/usr/bin/env bash
# Runs the test programs that show or depend on the date again under
# faketime, at moments around month, year and daylight-saving changes in
# several zones, so that a test leaning on the real calendar fails here.
#
#   dates_under_faketime.sh QUICK... -- WHOLE...
#
# QUICK programs run at every moment in every zone; WHOLE programs (whole
# screens, tens of seconds each) run side by side at a few of them. The
# monotonic clock stays real, so timers and bounds keep their pace.
set -uo pipefail

quick=()
whole=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  quick+=("$1")
  shift
done
[ $# -gt 0 ] && shift
whole=("$@")

if ! command -v faketime >/dev/null; then
  echo "faketime is missing: scripts/setup installs it" >&2
  exit 1
fi

# Local times, each read in the zone it runs in.
moments=(
  "2027-01-02 12:00:00"
  "2027-02-28 23:59:50"
  "2028-02-29 23:59:50"
  "2027-03-28 01:59:50"
  "2027-10-31 02:59:50"
  "2027-12-31 23:59:50"
)
zones=(UTC Europe/Berlin America/New_York Pacific/Kiritimati)
# The whole screens' moments: Berlin as it springs forward, and the first
# zone into a new year.
whole_runs=(
  "Europe/Berlin|2027-03-28 01:59:50"
  "Pacific/Kiritimati|2027-12-31 23:59:50"
)

export CE_DISPLAY=headless
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

# Font caches written at a faked time would look stale, or newer than their
# fonts, to every later program on the machine (as root, the system's own
# caches): fontconfig writes its caches here instead, into the first cache
# folder it may write, and reads the machine's as before.
mkdir "$logs/fontconfig"
cat >"$logs/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>$logs/fontconfig</cachedir>
  <include ignore_missing="yes">${FONTCONFIG_FILE:-/etc/fonts/fonts.conf}</include>
</fontconfig>
EOF
export FONTCONFIG_FILE="$logs/fonts.conf"
failed=0

# Runs one program at one moment; its output is shown only when it fails.
run() {
  local zone="$1" moment="$2" program="$3" log="$4"
  if ! TZ="$zone" faketime -m --exclude-monotonic "$moment" "$program" --gtest_brief=1 >"$log" 2>&1; then
    echo "FAILED: $(basename "$program") at $moment in $zone" >&2
    cat "$log" >&2
    return 1
  fi
}

for zone in "${zones[@]}"; do
  for moment in "${moments[@]}"; do
    for program in "${quick[@]}"; do
      run "$zone" "$moment" "$program" "$logs/quick.log" || failed=1
    done
  done
done

for entry in "${whole_runs[@]}"; do
  zone="${entry%%|*}"
  moment="${entry#*|}"
  pids=()
  index=0
  for program in "${whole[@]}"; do
    run "$zone" "$moment" "$program" "$logs/whole$index.log" &
    pids+=($!)
    index=$((index + 1))
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
  done
done

[ "$failed" -eq 0 ] && echo "every program passed at ${#moments[@]} moments in ${#zones[@]} zones"
exit "$failed"
