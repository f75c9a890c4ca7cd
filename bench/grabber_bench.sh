#!/usr/bin/env bash
# Full kavreltoxml runs of 70 channels over the default nine days against the sample guide
# site on loopback, pauses scaled to 0: titles only, then with every detail page. Records wall
# time, CPU time and peak memory of the grabber process (targets for titles only: under 2 s
# CPU, under 50 MB). Argument: the build folder (default build/plain). Not part of the test
# suite.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/plain}
bin="$build/bin/kavreltoxml"
[ -x "$bin" ] || { echo "grabber_bench: $bin not built" >&2; exit 1; }
bin=$(realpath "$bin")
[ -x /usr/bin/time ] || { echo "grabber_bench: /usr/bin/time missing (package time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/grabber_bench.XXXXXX")
site_pid=""
cleanup() {
  [ -n "$site_pid" ] && kill "$site_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/days" "$work/start"

python3 testsite/guidesite.py --port 0 --port-file "$work/port" > /dev/null 2>&1 &
site_pid=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")

# One settings file per kind of run: titles only (FastMode=1), and with every programme's
# detail page (FastMode=0 and all detail switches on), about 11,000 more requests on the
# kept-alive connection.
write_ini() {  # file fastmode
  {
    printf '[SETUP]\r\nBaseURL=http://127.0.0.1:%s/\r\n' "$port"
    printf 'SingleDayFilePath=%s/days/\r\nTotalEpgFileName=%s/Kavrel.xml\r\nTimezone=+0100\r\n' "$work" "$work"
    printf 'FastMode=%s\r\n' "$2"
    printf '[PROGRAM_DETAILS]\r\nEpisode=1\r\nCategory=1\r\nDescription=1\r\nKijkwijzer=1\r\n'
    printf '[CHANNEL_ID]\r\n'
    for i in $(seq 1 70); do printf 'Zender %d=z%d\r\n' "$i" "$i"; done
  } > "$1"
}
write_ini "$work/titles.INI" 1
write_ini "$work/details.INI" 0

# Fills the site's page cache of the Python side once, so the run measures the grabber.
(cd "$work/start" && KAVREL_PAUSE_SCALE=0 "$bin" --ini "$work/titles.INI" > /dev/null 2>&1) || true

measure() {  # label ini cpu-target-seconds
  rm -rf "$work/days"/* "$work/Kavrel.xml"
  (cd "$work/start" && KAVREL_PAUSE_SCALE=0 /usr/bin/time -v "$bin" --ini "$2") \
    > /dev/null 2> "$work/time.txt" || { cat "$work/time.txt" >&2; exit 1; }
  local wall user sys rss programmes cpu
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
  user=$(awk -F': ' '/User time/ {print $2}' "$work/time.txt")
  sys=$(awk -F': ' '/System time/ {print $2}' "$work/time.txt")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
  programmes=$(grep -c '<programme' "$work/Kavrel.xml")
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  echo "grabber_bench: $1: 70 channels, 9 days, $programmes programmes in the total file"
  echo "grabber_bench: $1: wall $wall, CPU ${cpu} s (user $user, sys $sys), peak memory $((rss / 1024)) MB"
  if [ -n "$3" ]; then
    awk -v c="$cpu" -v r="$rss" -v t="$3" -v l="$1" 'BEGIN {
      ok = (c < t && r < 50 * 1024)
      print "grabber_bench: " l ": targets CPU < " t " s and memory < 50 MB: " (ok ? "met" : "NOT met")
    }'
  fi
}
measure "titles only" "$work/titles.INI" 2.0
measure "with details" "$work/details.INI" ""

# The pauses of a titles-only run at the default pause lengths, without waiting them out: the
# run at KAVREL_PAUSE_SCALE=$scale less the run without pauses, divided by the scale. The
# pauses stand only before real requests (the first page of each channel once; later days
# come from the run's cache), besides the five-second start and the second after the
# temporary total file.
pause_wall() {  # scale -> seconds of wall time of a titles-only run from empty day files
  rm -rf "$work/days"/* "$work/Kavrel.xml"
  local started ended
  started=$(date +%s.%N)
  (cd "$work/start" && KAVREL_PAUSE_SCALE=$1 "$bin" --ini "$work/titles.INI" > /dev/null 2>&1)
  ended=$(date +%s.%N)
  awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.3f", b - a }'
}
scale=0.05
without=$(pause_wall 0)
with=$(pause_wall "$scale")
awk -v w="$with" -v z="$without" -v s="$scale" 'BEGIN {
  printf "grabber_bench: pauses: titles only, 70 channels, 9 days: %.0f s of pauses at the default lengths", (w - z) / s
  printf " (measured at scale %s: %.2f s against %.2f s); expected 70 x 2 s + 5 s + 1 s = 146 s\n", s, w, z
}'
