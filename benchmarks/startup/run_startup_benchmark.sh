#!/usr/bin/env bash
# Measures Harkwell's start-up time under a private Xvfb and D-Bus session.
# Usage: benchmarks/startup/run_startup_benchmark.sh [PROGRAM] [REFERENCE] [RUNS]
# (REFERENCE: the bare frame built by -DHARKWELL_BENCHMARKS=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-$root/build/release/bin/harkwell}
reference=${2:-$root/build/bench/benchmarks/startup/startup_reference_frame}
runs=${3:-10}
# No sound server is needed: the output goes to a file.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-disk} SDL_DISKAUDIOFILE=${SDL_DISKAUDIOFILE:-/dev/null}
display=97
while [ -e "/tmp/.X${display}-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
DISPLAY=":$display" dbus-run-session -- python3 "$root/benchmarks/startup/startup_time.py" "$program" "$reference" "$runs"
