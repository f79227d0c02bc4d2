#!/usr/bin/env bash
# Runs the Podcasts dialog benchmark on a private Xvfb display.
# Usage: run_dialog_benchmark.sh build/bench/benchmarks/podcasts/podcasts_dialog_benchmark
set -euo pipefail
program=$1
display=99
while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
DISPLAY=":$display" NO_AT_BRIDGE=1 "$program"
