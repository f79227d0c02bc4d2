#!/usr/bin/env bash
# The whole program's cost beside mpv's, each with the sound server counted:
# CPU while playing a 320 kbps MP3, wake-ups while idle and paused. A private
# PulseAudio with a null sink, a private Xvfb and D-Bus session.
# Usage: benchmarks/audio_output/run_program_cpu_benchmark.sh PROGRAM [PLAY_SECONDS (60)] [ROUNDS (2)] [EARLIER_PROGRAM]
# EARLIER_PROGRAM: another build of Harkwell (an older commit) measured alongside.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:?usage: $0 PROGRAM [PLAY_SECONDS] [ROUNDS]}")
seconds=${2:-60}
rounds=${3:-2}
earlier=()
[ -n "${4:-}" ] && earlier=("$(realpath "$4")")
for tool in pulseaudio Xvfb dbus-run-session mpv ffmpeg xdotool python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d /tmp/harkwell-program-cpu-bench-XXXXXX)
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

# Music-like content (two tones and noise per channel), long enough for the
# start-up pause and the measured window.
media="$work/music.mp3"
length=$(python3 -c "print(int($seconds) + 15)")
ffmpeg -nostdin -loglevel error -f lavfi \
  -i "aevalsrc=0.3*sin(2*PI*440*t)+0.2*sin(2*PI*1234*t)+0.05*random(0)|0.3*sin(2*PI*660*t)+0.2*sin(2*PI*2345*t)+0.05*random(1):s=44100:d=$length" \
  -c:a libmp3lame -b:a 320k "$media"

# A private PulseAudio with one null sink in the server's default format, as
# on a desktop (norewinds, as PLATFORM.md's recipe has it).
export PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse" PULSE_SERVER="unix:$work/pulse/native"
mkdir -p "$work/pulse"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=file:"$work/pulse.log" \
  --load="module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
  --load="module-null-sink sink_name=cpubench norewinds=1 sink_properties=device.description=CpuBench" &
pulse_pid=$!
for _ in $(seq 100); do [ -S "$work/pulse/native" ] && break; sleep 0.05; done
[ -S "$work/pulse/native" ] || { echo "pulseaudio did not start" >&2; exit 1; }
# The program chooses its output itself; SDL, if it came to that, would use the server too.
unset SDL_AUDIODRIVER

display=97
while [ -e "/tmp/.X${display}-lock" ] || [ -e "/tmp/.X11-unix/X${display}" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
export DISPLAY=":$display"

# Harkwell is a single-instance program: another copy running on this machine
# would receive the file. A network namespace of our own (root only) gives
# this run its own abstract-socket names.
isolate=()
if [ "$(id -u)" = 0 ] && unshare -n true 2>/dev/null; then
  isolate=(unshare -n)
else
  echo "note: no private network namespace; no other Harkwell may run meanwhile" >&2
fi
if ! "${isolate[@]}" dbus-run-session -- python3 "$here/program_cpu.py" "$program" "$media" "$seconds" "$rounds" \
  "$pulse_pid" "${earlier[@]}" 3>&1 >"$work/session.log" 2>&1; then
  grep -v '^dbus-daemon' "$work/session.log" | tail -20 >&2
  exit 1
fi
