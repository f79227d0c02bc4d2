#!/usr/bin/env bash
# Builds every libFuzzer target with clang in a build folder of its own and
# runs each for a bounded time on a copy of its seed corpus, two at a time.
# Fails when a target crashes, leaks, hangs or breaks a promise it checks, and
# prints the input that did it (kept under <build>/fuzz-artifacts/).
#
# Usage: tests/fuzz/run_fuzzers.sh BUILD_DIR [SECONDS_PER_TARGET]
# (HARKWELL_FUZZ_SECONDS also sets the time; default 40.)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: $0 BUILD_DIR [SECONDS_PER_TARGET]}
seconds=${2:-${HARKWELL_FUZZ_SECONDS:-40}}
parallel=2
fuzz_sources="$root/tests/fuzz"

# One target per *_fuzz.cpp; its seeds are in corpus/<name without _fuzz>.
targets=()
for source in "$fuzz_sources"/*_fuzz.cpp; do
  targets+=("$(basename "$source" .cpp)")
done

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DHARKWELL_FUZZ=ON -DHARKWELL_GUI=OFF -DHARKWELL_TESTS=ON -DHARKWELL_SANITIZE=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

# Undefined behaviour must stop the run like a crash does, not just print.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"

run_target() {
  local name=$1
  local corpus="$work/$name-corpus"
  mkdir -p "$corpus"
  if [ -d "$fuzz_sources/corpus/${name%_fuzz}" ]; then
    cp -R "$fuzz_sources/corpus/${name%_fuzz}/." "$corpus/"
  fi
  local status=0
  "$build/tests/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/$name-" -print_final_stats=1 "$corpus" >"$work/$name.log" 2>&1 || status=$?
  echo "$status" >"$work/$name.status"
}

rm -f "$artifacts"/*
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$name" &
  running=$((running + 1))
done
wait || true

failed=0
for name in "${targets[@]}"; do
  status=$(cat "$work/$name.status" 2>/dev/null || echo "no result")
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || echo "?")
  if [ "$status" = "0" ]; then
    echo "fuzz $name: ok, $runs inputs in ${seconds} s"
    continue
  fi
  failed=1
  echo "fuzz $name: FAILED (exit $status)"
  tail -n 60 "$work/$name.log"
  for input in "$artifacts/$name"-*; do
    [ -e "$input" ] || continue
    echo "--- failing input $input ($(wc -c <"$input") bytes):"
    od -A x -t x1z -v "$input" | head -n 64
  done
done
exit "$failed"
