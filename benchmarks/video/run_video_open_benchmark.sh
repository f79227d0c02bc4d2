#!/usr/bin/env bash
# Opening a local 1080p H.264 film to its first rendered frame, beside
# `mpv --vo=null --ao=null --frames=1 FILE` in the same run (alternating, so
# both see the same machine load and the same warm file cache).
# Usage: benchmarks/video/run_video_open_benchmark.sh PROBE [RUNS (default 15)]
#   PROBE: the video_open_probe program of a release build.
set -euo pipefail
probe=$(realpath "${1:?usage: $0 PROBE [RUNS]}")
runs=${2:-15}
for tool in mpv ffmpeg python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }
done

work=$(mktemp -d /tmp/harkwell-video-open-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
film="$work/film-1080p.mkv"
ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=20" \
  -f lavfi -i "sine=frequency=440:duration=20" -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$film"

mpv_times=()
first_times=()
again_times=()
# One unmeasured round of each, so the file and the libraries are in the cache.
mpv --no-config --really-quiet --vo=null --ao=null --frames=1 "$film" >/dev/null 2>&1
"$probe" "$film" >/dev/null
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  mpv --no-config --really-quiet --vo=null --ao=null --frames=1 "$film" >/dev/null 2>&1
  end=$(date +%s%N)
  mpv_times+=("$(( (end - start) / 1000 ))")
  output=$("$probe" "$film" 2>/dev/null)
  first_times+=("$(awk '/^first/ {print $2}' <<<"$output")")
  again_times+=("$(awk '/^again/ {print $2}' <<<"$output")")
done

python3 - "${mpv_times[*]}" "${first_times[*]}" "${again_times[*]}" <<'PY'
import statistics, sys
mpv = [int(v) / 1000 for v in sys.argv[1].split()]
first = [float(v) for v in sys.argv[2].split()]
again = [float(v) for v in sys.argv[3].split()]
def line(name, values):
    return "%-58s median %6.1f ms (min %6.1f, max %6.1f)" % (name, statistics.median(values), min(values), max(values))
print(line("Harkwell, first video of the session (libmpv loaded):", first))
print(line("Harkwell, a later video (player in place):", again))
print(line("mpv --vo=null --ao=null --frames=1 (whole process):", mpv))
PY
