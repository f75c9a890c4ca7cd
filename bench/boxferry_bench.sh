#!/usr/bin/env bash
# Copy speed of boxferry: a large file PC to PC against cp (wall time, target within 10 %),
# and both ways through the emulated receiver (CPU time of the boxferry process per MiB,
# target under 2 ms/MiB). Arguments: the build folder (default build/plain), the size in MiB
# (default 1024). Not part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/plain}
mib=${2:-1024}
bin="$build/bin/boxferry"
[ -x "$bin" ] || { echo "boxferry_bench: $bin not built" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/boxferry_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pc" "$work/out" "$work/back" "$work/disk/DataFiles"
export PVRSIM_DISK="$work/disk"
unset PVRSIM_FAULTS PVRSIM_TRACE

echo "boxferry_bench: making a $mib MiB file"
head -c "$((mib * 1024 * 1024))" /dev/urandom > "$work/pc/big.rec"

# Runs a command, prints "wall user sys" in seconds.
measure() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" > /dev/null; } 2>&1
}

# Best wall time of three runs; the destination is removed and the disk synced before each,
# because write-back of the previous run otherwise dominates the numbers.
best_wall() {  # destination, command...
  local dest=$1 best="" t
  shift
  for _ in 1 2 3; do
    rm -f "$dest"
    sync
    t=$(measure "$@" | awk '{print $1}')
    best=$(awk -v a="$best" -v b="$t" 'BEGIN { print (a == "" || b < a ? b : a) }')
  done
  echo "$best"
}

cp_wall=$(best_wall "$work/out/cp.rec" cp "$work/pc/big.rec" "$work/out/cp.rec")
dd_wall=$(best_wall "$work/out/dd.rec" dd if="$work/pc/big.rec" of="$work/out/dd.rec" bs=2M status=none)
bf_wall=$(best_wall "$work/out/bf.rec" "$bin" "$work/pc/big.rec" "$work/out/bf.rec")
cmp "$work/pc/big.rec" "$work/out/bf.rec"
rm -f "$work/out/"*
awk -v c="$cp_wall" -v d="$dd_wall" -v b="$bf_wall" -v m="$mib" 'BEGIN {
  printf "PC to PC:        cp %.3f s, dd bs=2M %.3f s, boxferry %.3f s (%.0f MiB/s)\n", c, d, b, (b > 0 ? m / b : 0)
  printf "                 boxferry/cp = %.2f (target <= 1.10), boxferry/dd = %.2f\n", (c > 0 ? b / c : 0), (d > 0 ? b / d : 0) }'

through() {  # label, source, destination
  local t
  sync
  t=$(measure "$bin" "$2" "$3")
  awk -v l="$1" -v t="$t" -v m="$mib" 'BEGIN { split(t, x, " "); cpu = (x[2] + x[3]) * 1000;
    printf "%-16s wall %.3f s, CPU %.0f ms, %.3f ms/MiB (target < 2)\n", l, x[1], cpu, cpu / m }'
}

through "PC to receiver:" "$work/pc/big.rec" '#:\DataFiles\'
cmp "$work/pc/big.rec" "$work/disk/DataFiles/big.rec"
through "receiver to PC:" '#:\DataFiles\big.rec' "$work/back/"
cmp "$work/pc/big.rec" "$work/back/big.rec"
echo "boxferry_bench: all copies identical"
