#!/usr/bin/env bash
# Runs one desktop test of the real program: a private X server, a private
# D-Bus session (which starts the accessibility bus), a fresh HOME, and a copy
# of the program in a folder of its own so its settings file is the test's.
# Usage: run_under_xvfb.sh PROGRAM TEST_SCRIPT [ARGS...]
set -euo pipefail

# Each run gets a network namespace of its own, with only loopback: the
# single-instance channel is an abstract socket, and abstract sockets (the X
# server's and D-Bus's too) belong to a network namespace, so desktop tests
# run side by side without meeting. Root makes one directly; otherwise a user
# namespace is tried; where neither is allowed the run shares the machine's.
if [ -z "${HARKWELL_TEST_NETNS:-}" ]; then
  export HARKWELL_TEST_NETNS=1
  for isolate in "unshare --net" "unshare --map-root-user --net"; do
    if $isolate true 2>/dev/null; then
      exec $isolate -- bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
    fi
  done
fi

program=$1; shift
script=$1; shift

work=$(mktemp -d /tmp/harkwell-ui.XXXXXX)
cleanup() {
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/home" "$work/program/docs"
cp "$program" "$work/program/harkwell"
# The program's shared modules sit beside the launcher.
for part in "$(dirname "$program")"/harkwell-*.so; do
  [ -e "$part" ] && ln -s "$part" "$work/program/"
done
cp "$(dirname "$program")/docs/readme.txt" "$work/program/docs/" 2>/dev/null || true

# The server picks a free display number itself and writes it to a file, so
# runs that start together never race for one. -noreset: by default the
# server resets when its last client leaves, and a program connecting during
# that reset fails to start (at-spi connects briefly).
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=$(tr -d '[:space:]' <"$work/display")
[ -n "$display" ] || { echo "FAIL: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }

export DISPLAY=":$display"
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_STATE_HOME="$work/home/.local/state" XDG_CACHE_HOME="$work/home/.cache"
export HARKWELL_TEST_WORK="$work" HARKWELL_PROGRAM="$work/program/harkwell"
export NO_AT_BRIDGE=0 GTK_A11Y=atspi
# No sound server here: the output goes to a file, as SDL's disk driver writes it.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/output.raw"
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8
# GTK and fontconfig keep caches for the life of the process: not leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
dbus-run-session -- /usr/bin/python3 "$script" "$@"
