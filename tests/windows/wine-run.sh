#!/bin/sh
# wine-run.sh WINE PROGRAM [ARGS...]: runs a Windows program under Wine for ctest (the cross
# build's emulator) and passes on its output and exit status. Why the output goes through
# files and why randomisation is off: see the top of wintest in this folder.
wine=$1
shift
norand="setarch $(uname -m) -R"
dir=$(mktemp -d "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 125
$norand "$wine" "$@" >"$dir/out" 2>"$dir/err" </dev/null
status=$?
cat "$dir/out"
cat "$dir/err" >&2
if [ "$status" -ne 0 ] && [ ! -s "$dir/out" ] && [ ! -s "$dir/err" ]; then
  # A program that fails without a word (a crash takes its unflushed output with it) is run
  # once more with Wine's error and exception traces, to show what happened. The first
  # status stands, whatever the second run does.
  echo "wine-run: $1 ended with status $status and printed nothing; again with Wine's traces:" >&2
  WINEDEBUG=err+all,+seh $norand "$wine" "$@" >"$dir/out" 2>&1 </dev/null
  echo "wine-run: the second run ended with status $?; its last lines:" >&2
  tail -n 40 "$dir/out" >&2
fi
rm -rf "$dir"
exit $status
