#!/usr/bin/env bash
# Runs the Podcasts dialog benchmark on a private Xvfb display.
# Usage: run_dialog_benchmark.sh build/bench/benchmarks/podcasts/podcasts_dialog_benchmark
set -euo pipefail
program=$1
work=$(mktemp -d /tmp/harkwell-dialog-bench.XXXXXX)
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# The server picks a free display itself and writes its number to a file.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=$(tr -d '[:space:]' <"$work/display")
# No accessibility bus: the figure is the dialog's, not the screen reader's.
DISPLAY=":$display" NO_AT_BRIDGE=1 "$program" 2> >(grep -v "gtk_box_gadget_distribute\|^$" >&2)
