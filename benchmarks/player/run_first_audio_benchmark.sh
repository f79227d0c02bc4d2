#!/usr/bin/env bash
# Start of the program with a file argument to its first audible sample,
# measured beside `mpv --no-video FILE` in the same run, on a private
# PulseAudio null sink under a private Xvfb and D-Bus session.
# Usage: benchmarks/player/run_first_audio_benchmark.sh PROGRAM [RUNS (default 10)]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:?usage: $0 PROGRAM [RUNS]}")
runs=${2:-10}
for tool in pulseaudio parec Xvfb dbus-run-session mpv ffmpeg python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d /tmp/harkwell-first-audio-bench-XXXXXX)
pulse_pid=
xvfb_pid=
cleanup() {
  set +e
  for pid in $xvfb_pid $pulse_pid; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The sound: a tone that is loud from its first sample on, as MP3.
media="$work/tone.mp3"
ffmpeg -nostdin -loglevel error -f lavfi -i "aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=20" -ac 2 \
  -c:a libmp3lame -b:a 128k "$media"

# A private PulseAudio with one null sink (norewinds: without it SDL's
# callback can starve for seconds on a null sink).
export PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse" PULSE_SERVER="unix:$work/pulse/native"
mkdir -p "$work/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=file:"$work/pulse.log" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
  --load="module-null-sink sink_name=firstaudio norewinds=1 sink_properties=device.description=FirstAudio" &
pulse_pid=$!
for _ in $(seq 100); do [ -S "$work/pulse/native" ] && break; sleep 0.05; done
[ -S "$work/pulse/native" ] || { echo "pulseaudio did not start" >&2; exit 1; }
export SDL_AUDIODRIVER=pulseaudio

display=97
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"

# Harkwell is a single-instance program: a copy already running on this
# machine would receive the file and play it. A network namespace of our own
# (root only) gives this run its own abstract-socket names.
isolate=()
if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
  isolate=(unshare -n)
else
  echo "note: no private network namespace; no other Harkwell may run meanwhile" >&2
fi
# The figures come out on descriptor 3; the session's own chatter goes to a
# log that is shown only when the measurement fails.
if ! "${isolate[@]}" dbus-run-session -- python3 "$here/first_audio_time.py" "$program" "$runs" "$media" firstaudio \
  3>&1 >"$work/session.log" 2>&1; then
  grep -v '^dbus-daemon' "$work/session.log" | tail -20 >&2
  exit 1
fi
