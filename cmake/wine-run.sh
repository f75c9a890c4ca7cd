#!/bin/sh
# wine-run.sh WINE PROGRAM [ARGS...]: runs a Windows program under Wine for ctest and for the
# test discovery of the build, and passes on its output and exit status.
# The output goes through files, not straight to the caller's pipes: the Wine processes a
# program starts on the way (the server, its services, a desktop that fails to come up
# without a display) inherit its stdout and stderr, and a caller reading a pipe would wait
# for them to close it, which is when the Wine server ends, long after the program.
wine=$1
shift
# Address-space randomisation off (setarch -R): Wine maps the system's shared data page at a
# fixed address, and now and then a randomly placed mapping already sits there; the program
# then ends at once with status 1 and, with traces off, not a word ("failed to map the shared
# user data"). We saw that about once in a few thousand starts under load.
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
