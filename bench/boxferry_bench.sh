#!/usr/bin/env bash
# Copy speed of boxferry. Not part of the test suite.
#
# PC to PC: a large file copied by cp, by dd bs=2M (a stream copy through one 2 MiB buffer)
# and by boxferry, which lets the kernel copy PC files as cp does; wall time, target within
# 2 % of cp. Every copy of a place (these three and the two through the receiver) takes turns
# run by run, so a busy moment of the machine meets all of them.
# Through the emulated receiver, both ways: CPU time (user + system) of the boxferry process,
# which includes the emulator library loaded into it, per MiB; target under 2 ms/MiB. Beside
# it the CPU time of dd bs=2M on the same file (the floor of a copy through a buffer) and the
# ratio of the two; target: each direction within 1.3 times dd.
#
# Every measurement is the best of RUNS runs, in two places: a memory file system (/dev/shm),
# where the copy itself is measured, and a folder on the disk (BENCH_DISK_DIR, default
# /var/tmp), where the disk is part of it. Before each run the destination is removed and
# the disk synced, because write-back of the previous run otherwise dominates the numbers;
# when run as root the page cache is dropped too, so every copy reads its source from the
# disk (cold); the programs are loaded again before each run (see settle). Without root the disk numbers are for a warm cache, and the output says so.
#
# Arguments: the build folder (default build/plain), the size in MiB (default 1024), the
# number of runs (default 7). Ends with markdown tables of the results. BENCH_ONLY=folders
# runs only the folder-size figures.
#
# BENCH_ONLY=compare puts this build beside baselines: CPU time (user + system, the emulator
# included) per MiB of both directions through the emulated receiver, one file on tmpfs, the
# two builds taking turns run by run, the median of the runs, the ratio this/baseline and each
# build's medians as times dd's.
# BENCH_BASELINE names the baselines, separated by spaces: each a build folder holding
# bin/boxferry, or a commit (default: the merge base of HEAD and main), which is checked out as
# a detached git worktree in build/baseline/<commit>/src and built (boxferry and the library
# only) in build/baseline/<commit>/build with the plain build's flags; both stay for the next
# run. All builds take turns run by run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/plain}
mib=${2:-1024}
runs=${3:-7}
bin="$build/bin/boxferry"
[ -x "$bin" ] || { echo "boxferry_bench: $bin not built" >&2; exit 1; }
bin=$(cd "$(dirname "$bin")" && pwd)/boxferry

cold=no
if [ "$(id -u)" = 0 ] && [ -w /proc/sys/vm/drop_caches ]; then cold=yes; fi

unset PVRSIM_FAULTS PVRSIM_TRACE PVRSIM_LIST_PART
works=()
trap 'rm -rf "${works[@]}"' EXIT

# Runs a command, prints "wall user sys" in seconds.
measure() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" > /dev/null; } 2>&1
}

# Dropping the page cache drops the programs too; they are read in again before the run, so
# the data is cold but the programs start as they do when used (boxferry and its library are
# a few MiB, cp a few hundred KiB, and reading them from a cold disk would be measured as copy
# time).
settle() {
  sync
  if [ "$cold" = yes ]; then
    echo 3 > /proc/sys/vm/drop_caches
    "$bin" /? > /dev/null
    cp --version > /dev/null
    dd --version > /dev/null
  fi
}

# Best of the runs: prints "wall cpu" of the run with the least wall time and the least CPU
# time (each minimum taken on its own). The destination is removed before every run.
best_of() {  # destination, command...
  local dest=$1 t best_wall="" best_cpu=""
  shift
  for ((i = 0; i < runs; i++)); do
    rm -rf "$dest"
    settle
    t=$(measure "$@")
    read -r best_wall best_cpu < <(awk -v w="$best_wall" -v c="$best_cpu" -v t="$t" 'BEGIN {
      split(t, x, " "); cpu = x[2] + x[3];
      if (w == "" || x[1] < w) w = x[1]; if (c == "" || cpu < c) c = cpu; print w, c }')
  done
  echo "$best_wall $best_cpu"
}

# best_of for several commands run in turns (each run of the first, then of the second, ...),
# so a slow or quick moment of the machine meets all of them: prints "wall cpu" of each, one
# line each, in the order given. Each command is a function; its destination is removed
# before each of its runs, so the last run's result stays for the checks that follow.
best_of_turns() {  # destination function [destination function ...]
  local -a dest=() fn=() wall=() cpu=()
  local k t
  while [ $# -gt 0 ]; do dest+=("$1"); fn+=("$2"); shift 2; done
  for ((i = 0; i < runs; i++)); do
    for k in "${!fn[@]}"; do
      rm -rf "${dest[$k]}"
      settle
      t=$(measure "${fn[$k]}")
      read -r "wall[$k]" "cpu[$k]" < <(awk -v w="${wall[$k]:-}" -v c="${cpu[$k]:-}" -v t="$t" 'BEGIN {
        split(t, x, " "); cpu = x[2] + x[3];
        if (w == "" || x[1] < w) w = x[1]; if (c == "" || cpu < c) c = cpu; print w, c }')
    done
  done
  for k in "${!fn[@]}"; do echo "${wall[$k]} ${cpu[$k]}"; done
}

rows=()

bench_place() {  # label, parent folder
  local label=$1 parent=$2 work cp dd bf p2r r2p
  work=$(mktemp -d "$parent/boxferry_bench.XXXXXX")
  works+=("$work")
  mkdir -p "$work/pc" "$work/out" "$work/back" "$work/disk/DataFiles"
  export PVRSIM_DISK="$work/disk"
  local fs
  fs=$(stat -f -c %T "$work")
  echo "boxferry_bench: $label ($work, $fs), $mib MiB, best of $runs, cold cache: $cold"
  head -c "$((mib * 1024 * 1024))" /dev/urandom > "$work/pc/big.rec"

  # Every copy of the place in turns: PC to PC by cp, boxferry and dd, then PC to receiver and
  # back (the copy back reads what the copy to the receiver wrote in the same turn).
  run_cp() { cp "$work/pc/big.rec" "$work/out/cp.rec"; }
  run_bf() { "$bin" "$work/pc/big.rec" "$work/out/bf.rec"; }
  run_dd() { dd if="$work/pc/big.rec" of="$work/out/dd.rec" bs=2M status=none; }
  run_p2r() { "$bin" "$work/pc/big.rec" '#:\DataFiles\'; }
  run_r2p() { "$bin" '#:\DataFiles\big.rec' "$work/back/"; }
  { read -r cp; read -r bf; read -r dd; read -r p2r; read -r r2p; } < <(best_of_turns \
    "$work/out/cp.rec" run_cp "$work/out/bf.rec" run_bf "$work/out/dd.rec" run_dd \
    "$work/disk/DataFiles/big.rec" run_p2r "$work/back/big.rec" run_r2p)
  cmp "$work/pc/big.rec" "$work/out/bf.rec"
  cmp "$work/pc/big.rec" "$work/disk/DataFiles/big.rec"
  cmp "$work/pc/big.rec" "$work/back/big.rec"
  rm -rf "$work"

  local lines
  lines=$(awk -v l="$label" -v cp="$cp" -v dd="$dd" -v bf="$bf" -v p="$p2r" -v r="$r2p" -v m="$mib" 'BEGIN {
    split(cp, c, " "); split(dd, d, " "); split(bf, b, " "); split(p, pr, " "); split(r, rp, " ");
    printf "PC to PC:        cp %.3f s, dd bs=2M %.3f s, boxferry %.3f s (%.0f MiB/s)\n",
      c[1], d[1], b[1], (b[1] > 0 ? m / b[1] : 0);
    printf "                 boxferry/cp = %.3f (target <= 1.02), boxferry/dd = %.2f; CPU boxferry %.0f ms, cp %.0f ms\n",
      (c[1] > 0 ? b[1] / c[1] : 0), (d[1] > 0 ? b[1] / d[1] : 0), b[2] * 1000, c[2] * 1000;
    printf "PC to receiver:  wall %.3f s, CPU %.0f ms, %.3f ms/MiB (target < 2), %.2f times dd (target <= 1.3)\n",
      pr[1], pr[2] * 1000, pr[2] * 1000 / m, (d[2] > 0 ? pr[2] / d[2] : 0);
    printf "receiver to PC:  wall %.3f s, CPU %.0f ms, %.3f ms/MiB (target < 2), %.2f times dd (target <= 1.3)\n",
      rp[1], rp[2] * 1000, rp[2] * 1000 / m, (d[2] > 0 ? rp[2] / d[2] : 0);
    printf "| %s | PC to PC | %.3f s | %.0f ms | %.3f | cp %.3f s (CPU %.0f ms), dd %.3f s; boxferry/cp %.3f, boxferry/dd %.2f |\n",
      l, b[1], b[2] * 1000, b[2] * 1000 / m, c[1], c[2] * 1000, d[1], (c[1] > 0 ? b[1] / c[1] : 0), (d[1] > 0 ? b[1] / d[1] : 0);
    printf "| %s | PC to receiver | %.3f s | %.0f ms | %.3f | dd bs=2M CPU %.0f ms (%.3f ms/MiB); boxferry/dd %.2f (target <= 1.3) |\n",
      l, pr[1], pr[2] * 1000, pr[2] * 1000 / m, d[2] * 1000, d[2] * 1000 / m, (d[2] > 0 ? pr[2] / d[2] : 0);
    printf "| %s | receiver to PC | %.3f s | %.0f ms | %.3f | dd bs=2M CPU %.0f ms (%.3f ms/MiB); boxferry/dd %.2f (target <= 1.3) |\n",
      l, rp[1], rp[2] * 1000, rp[2] * 1000 / m, d[2] * 1000, d[2] * 1000 / m, (d[2] > 0 ? rp[2] / d[2] : 0) }')
  echo "$lines" | grep -v '^|'
  rows+=("$(echo "$lines" | grep '^|')")
}

# Receiver to PC from a folder of 1 and of 2,000 recordings (tmpfs): a block must cost the same
# in both, so wall time and CPU should match and the listing bytes (the emulator's trace of
# listing parts, 0x1003) should stay near one listing of the folder per file copied: 114
# bytes per entry, for the search and for the opening of the file.
folder_rows=()
bench_folders() {  # buffer switch or ""
  local buf=$1 work entries t bytes cmds
  for entries in 1 2000; do
    work=$(mktemp -d /dev/shm/boxferry_bench_folder.XXXXXX)
    works+=("$work")
    mkdir -p "$work/disk/Many" "$work/back"
    export PVRSIM_DISK="$work/disk"
    head -c "$((mib * 1024 * 1024))" /dev/urandom > "$work/disk/Many/big.rec"
    for ((i = 1; i < entries; i++)); do : > "$work/disk/Many/rec$i.rec"; done
    t=$(best_of "$work/back/big.rec" "$bin" ${buf:+"$buf"} '#:\Many\big.rec' "$work/back/")
    cmp "$work/disk/Many/big.rec" "$work/back/big.rec"
    rm -f "$work/back/big.rec" "$work/trace"
    PVRSIM_TRACE="$work/trace" "$bin" ${buf:+"$buf"} '#:\Many\big.rec' "$work/back/" > /dev/null
    read -r cmds bytes < <(awk '$2 == "0x1002" { n++ } $2 == "0x1003" { b += $3 } END { print n + 0, b + 0 }' "$work/trace")
    rm -rf "$work"
    folder_rows+=("$(awk -v e="$entries" -v buf="${buf:-default buffer}" -v t="$t" -v c="$cmds" -v b="$bytes" -v m="$mib" 'BEGIN {
      split(t, x, " ");
      printf "| %d | %s | %.3f s | %.0f ms | %d | %d (%.0f a listing) |", e, buf, x[1], x[2] * 1000, c, b, (c > 0 ? b / c : 0) }')")
    echo "boxferry_bench: folder of $entries, ${buf:-default buffer}: ${folder_rows[-1]}"
  done
}

# The bin folder of one baseline: a build folder given, or a commit checked out and built.
baseline_bin() {  # build folder, commit or "" (the merge base with main)
  local base=$1 commit dir
  if [ -n "$base" ] && [ -x "$base/bin/boxferry" ]; then
    (cd "$base/bin" && pwd)
    return
  fi
  commit=$(git rev-parse --short "${base:-$(git merge-base HEAD main)}^{commit}")
  dir=build/baseline/$commit
  if [ ! -d "$dir/src" ]; then
    git worktree add --detach "$dir/src" "$commit" >&2
  fi
  if [ ! -x "$dir/build/bin/boxferry" ]; then
    cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKB_WERROR=OFF -DKB_TESTS=OFF \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >&2
    cmake --build "$dir/build" --target boxferry pvrusb >&2
  fi
  (cd "$dir/build/bin" && pwd)
}

# CPU milliseconds (user + system) of one run of a command.
cpu_ms() {
  local TIMEFORMAT='%U %S' t
  t=$({ time "$@" > /dev/null 2> /dev/null; } 2>&1)
  awk -v t="$t" 'BEGIN { split(t, x, " "); printf "%.0f", (x[1] + x[2]) * 1000 }'
}

median() { tr ' ' '\n' | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
lowest() { tr ' ' '\n' | grep . | sort -n | head -1; }

# BENCH_BASELINE may name several baselines, separated by spaces: all builds take turns.
bench_compare() {
  local -a names=() bins=() p2r=() r2p=()
  local name b i k p r work dd_ms="" load
  for name in ${BENCH_BASELINE:-""}; do
    names+=("$name")
    bins+=("$(baseline_bin "$name")")
  done
  [ ${#names[@]} -gt 0 ] || { names+=("merge base"); bins+=("$(baseline_bin "")"); }
  names+=("this build")
  bins+=("$(dirname "$bin")")
  work=$(mktemp -d /dev/shm/boxferry_bench_compare.XXXXXX)
  works+=("$work")
  mkdir -p "$work/pc" "$work/back" "$work/disk/DataFiles"
  export PVRSIM_DISK="$work/disk"
  head -c "$((mib * 1024 * 1024))" /dev/urandom > "$work/pc/big.rec"
  load=$(cut -d ' ' -f 1-3 /proc/loadavg)
  echo "boxferry_bench: compare ${bins[*]}, $mib MiB on tmpfs, $runs runs each, builds in turns, load average $load"
  for ((i = 0; i < runs; i++)); do
    for k in "${!bins[@]}"; do
      b=${bins[$k]}
      rm -f "$work/disk/DataFiles/big.rec" "$work/back/big.rec"
      sync
      p=$(cpu_ms "$b/boxferry" "$work/pc/big.rec" '#:\DataFiles\')
      cmp "$work/pc/big.rec" "$work/disk/DataFiles/big.rec"
      r=$(cpu_ms "$b/boxferry" '#:\DataFiles\big.rec' "$work/back/")
      cmp "$work/pc/big.rec" "$work/back/big.rec"
      p2r[$k]+="$p "
      r2p[$k]+="$r "
    done
    # The floor of a copy through a buffer: the kernel reads the file into it and writes it out.
    rm -f "$work/back/dd.rec"
    sync
    dd_ms+="$(cpu_ms dd if="$work/pc/big.rec" of="$work/back/dd.rec" bs=2M status=none) "
  done
  rm -rf "$work"
  unset PVRSIM_DISK
  for k in "${!bins[@]}"; do
    echo "${names[$k]} (${bins[$k]}), CPU ms: PC to receiver ${p2r[$k]}; receiver to PC ${r2p[$k]}"
  done
  echo "dd bs=2M, CPU ms: $dd_ms"
  load=$(cut -d ' ' -f 1-3 /proc/loadavg)
  echo
  echo "$mib MiB file on tmpfs, CPU time (user + system, emulator included) in ms/MiB, median of $runs runs,"
  echo "builds in turns, load average at the end $load; in brackets: this build / that one:"
  echo
  local head="| Copy |" rule="|---|" row
  for k in "${!bins[@]}"; do head+=" ${names[$k]} |"; rule+="---|"; done
  echo "$head"
  echo "$rule"
  local -a medians_p=() medians_r=()
  for k in "${!bins[@]}"; do
    medians_p[$k]=$(echo "${p2r[$k]}" | median)
    medians_r[$k]=$(echo "${r2p[$k]}" | median)
  done
  local last=$((${#bins[@]} - 1))
  for dir in p r; do
    if [ $dir = p ]; then row="| PC to receiver |"; else row="| receiver to PC |"; fi
    for k in "${!bins[@]}"; do
      local m this
      if [ $dir = p ]; then m=${medians_p[$k]}; this=${medians_p[$last]}; else m=${medians_r[$k]}; this=${medians_r[$last]}; fi
      row+=$(awk -v m="$m" -v t="$this" -v n="$mib" -v me=$((k == last)) 'BEGIN {
        if (me) printf " %.3f |", m / n; else printf " %.3f (%.2f) |", m / n, (m > 0 ? t / m : 0) }')
    done
    echo "$row"
  done
  awk -v m="$mib" -v dm="$(echo "$dd_ms" | median)" 'BEGIN {
    printf "\nYardstick: dd bs=2M of the same file (the kernel reads it into a buffer and writes it out) %.3f ms/MiB\n", dm / m }'
  # Each build's medians as times dd's (goal: at most 1.3 each way).
  local dm
  dm=$(echo "$dd_ms" | median)
  for k in "${!bins[@]}"; do
    awk -v n="${names[$k]}" -v p="${medians_p[$k]}" -v r="${medians_r[$k]}" -v d="$dm" 'BEGIN {
      if (d > 0) printf "%s / dd: PC to receiver %.2f, receiver to PC %.2f (target <= 1.3)\n", n, p / d, r / d }'
  done
  # A run the machine disturbed only takes longer, and on a shared virtual machine a third or
  # more of them may be: the lowest runs, as the best-of tables use them, beside the medians.
  dm=$(echo "$dd_ms" | lowest)
  for k in "${!bins[@]}"; do
    awk -v n="${names[$k]}" -v p="$(echo "${p2r[$k]}" | lowest)" -v r="$(echo "${r2p[$k]}" | lowest)" -v d="$dm" 'BEGIN {
      if (d > 0) printf "%s / dd, lowest runs: PC to receiver %.2f, receiver to PC %.2f (dd %d ms)\n", n, p / d, r / d, d }'
  done
}

if [ "${BENCH_ONLY:-}" = compare ]; then
  bench_compare
  exit 0
fi

if [ "${BENCH_ONLY:-}" != folders ]; then
  bench_place "tmpfs" /dev/shm
  bench_place "disk" "${BENCH_DISK_DIR:-/var/tmp}"
fi
bench_folders ""
bench_folders "/B:262144"
unset PVRSIM_DISK
echo "boxferry_bench: all copies identical"
if [ "${BENCH_ONLY:-}" != folders ]; then
echo
echo "$mib MiB file, best of $runs runs$([ "$cold" = yes ] && echo ", page cache dropped before each run" || echo ", warm page cache"):"
echo
echo "| Place | Copy | Wall | CPU | CPU ms/MiB | Yardsticks |"
echo "|---|---|---|---|---|---|"
for r in "${rows[@]}"; do echo "$r"; done
fi
echo
echo "Receiver to PC, $mib MiB from a folder of N files (tmpfs, best of $runs runs; listing bytes of one traced run):"
echo
echo "| Files in the folder | Buffer | Wall | CPU | Listing commands | Listing bytes |"
echo "|---|---|---|---|---|---|"
for r in "${folder_rows[@]}"; do echo "$r"; done
